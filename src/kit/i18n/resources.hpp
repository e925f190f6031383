// Files carried inside the program: the message catalogues, stored gzip-
// compressed by scripts/embed-catalogues.py and decompressed when asked for.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/result.hpp"

namespace kit::i18n {

struct EmbeddedFile {
  std::string_view name;  // e.g. "i18n/resources/de_DE.all.json"
  const unsigned char* data;
  std::size_t size;
};

// One message of a catalogue kept as plain strings in the program.
struct EmbeddedMessage {
  std::string_view id;
  std::string_view translation;
};

// The decompressed content of gzip data.
Result<std::string> Gunzip(const unsigned char* data, std::size_t size);

// Looks embedded files up by name.
class AssetStore {
 public:
  explicit AssetStore(std::span<const EmbeddedFile> files) : files_(files) {}

  // The decompressed content of the file `name`. Errors: "Asset <name> not
  // found"; "Asset <name> can't read by error: Read \"<name>\": <cause>".
  Result<std::string> Asset(std::string_view name) const;
  // Every file name, in the store's order.
  std::vector<std::string> AssetNames() const;

 private:
  std::span<const EmbeddedFile> files_;
};

// The kit's own catalogues; en_US is also kept as plain strings.
namespace resources {
std::span<const EmbeddedFile> EmbeddedFiles();
std::span<const EmbeddedMessage> BuiltinMessages();
Result<std::string> Asset(std::string_view name);
std::vector<std::string> AssetNames();
}  // namespace resources

}  // namespace kit::i18n
