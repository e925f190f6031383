// Passwords this run has sent or received. The masking rules of Sanitize find
// secrets by the names around them; a password the run knows is hidden
// wherever it appears, whatever surrounds it (REDISCLI_AUTH=..., user:...,
// --password ...), once the trace has seen it in a body.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace kit::trace {

class KnownSecrets {
 public:
  KnownSecrets();
  ~KnownSecrets();
  KnownSecrets(const KnownSecrets&) = delete;
  KnownSecrets& operator=(const KnownSecrets&) = delete;

  // Remembers the text value of every member named "password" (any letter
  // case, any depth) of a JSON body: a password sent, or the authentication
  // password of a connection record received. Other bodies teach nothing.
  void Learn(std::string_view body);
  // Remembers one secret (ignored when empty).
  void Add(std::string_view secret);

  // The text with every remembered secret replaced by "[PRIVATE DATA HIDDEN]",
  // as it stands or in the encodings it takes on the wire: JSON escapes,
  // percent-encoding (as in a URI's user information) and single-quoted shell
  // words.
  std::string Hide(std::string text) const;

 private:
  struct Secret {
    std::string text;
    std::unique_ptr<re2::RE2> pattern;  // its encodings; none when it cannot be compiled
  };
  mutable std::mutex mutex_;
  std::vector<Secret> secrets_;
};

}  // namespace kit::trace
