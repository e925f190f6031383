/*
 * Serves the program's embedded gzip files by name. AssetStore searches its span of EmbeddedFile
 * records in order, and Asset inflates the first match through Gunzip, wrapping any inflate
 * failure in a message that names the file. The resources functions build a fresh AssetStore over
 * EmbeddedFiles() on each call, so nothing is cached and every lookup decompresses again.
 */
#include "kit/i18n/resources.hpp"

#include <zlib.h>

#include <algorithm>

namespace kit::i18n {

namespace {

// Go-style %q of a file name.
std::string quoted(std::string_view text) {
  // Only double quotes and backslashes are escaped, e.g. a"b becomes "a\"b"; every other byte,
  // control bytes included, passes through unchanged.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

Result<std::string> Gunzip(const unsigned char* data, std::size_t size) {
  z_stream stream{};
  // 16 + MAX_WBITS: expect a gzip header and trailer.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return Fail("gzip: cannot initialise");
  stream.next_in = const_cast<unsigned char*>(data);
  stream.avail_in = static_cast<uInt>(size);
  std::string out;
  char buffer[16384];
  int rc = Z_OK;
  // Each pass refills the 16 KiB buffer and appends what inflate produced; the loop ends on any
  // code but Z_OK, such as Z_STREAM_END after the trailer.
  while (rc == Z_OK) {
    stream.next_out = reinterpret_cast<unsigned char*>(buffer);
    stream.avail_out = sizeof buffer;
    rc = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    // No progress with all input consumed: the data ends too early.
    if (rc == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  const std::string reason = stream.msg ? stream.msg : "";
  inflateEnd(&stream);
  if (rc == Z_STREAM_END) return out;
  if (rc == Z_OK || rc == Z_BUF_ERROR) return Fail("unexpected EOF");
  // Any other code, e.g. Z_DATA_ERROR, carries zlib's own message when it set one.
  return Fail("gzip: " + (reason.empty() ? std::string("invalid data") : reason));
}

Result<std::string> AssetStore::Asset(std::string_view name) const {
  auto file = std::find_if(files_.begin(), files_.end(),
                           [&](const EmbeddedFile& f) { return f.name == name; });
  // Names must match exactly; when two files share a name, the first one wins.
  if (file == files_.end()) return Fail("Asset " + std::string(name) + " not found");
  auto content = Gunzip(file->data, file->size);
  if (!content) {
    return Fail("Asset " + std::string(name) + " can't read by error: Read " + quoted(name) + ": " +
                content.error().message);
  }
  return content;
}

std::vector<std::string> AssetStore::AssetNames() const {
  std::vector<std::string> names;
  for (const auto& file : files_) names.emplace_back(file.name);
  return names;
}

namespace resources {

Result<std::string> Asset(std::string_view name) {
  return AssetStore(EmbeddedFiles()).Asset(name);
}

std::vector<std::string> AssetNames() {
  return AssetStore(EmbeddedFiles()).AssetNames();
}

}  // namespace resources

}  // namespace kit::i18n
