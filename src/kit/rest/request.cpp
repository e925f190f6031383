/*
 * Turns the builder's recorded state into a WireRequest. The setters only record values. Build
 * merges any query parameters into the URL, then takes the body from one source in priority order.
 * Files produce a multipart body that also carries the form fields; form fields alone are
 * URL-encoded; otherwise a string body or a non-null JSON body is used. JSON is validated first,
 * so values the encoding cannot carry fail before anything is sent.
 */
#include "kit/rest/request.hpp"

#include <cmath>
#include <random>

namespace kit::rest {
namespace {

// The JSON writer renders what it is given; values the encoding cannot carry
// are refused here, before anything is sent.
Status checkSerialisable(const json::Value& value) {
  // A raw value is checked only as text; its contents are not descended into.
  if (json::IsRaw(value)) {
    std::string text = json::RawText(value);
    if (!json::Value::accept(text)) {
      return Fail("json: error calling MarshalJSON for raw value: invalid JSON " +
                  json::Quote(text));
    }
    return {};
  }
  if (value.is_number_float()) {
    double number = value.get<double>();
    if (std::isnan(number) || std::isinf(number)) {
      return Fail("json: unsupported value: " + std::string(std::isnan(number) ? "NaN"
                                                            : number > 0       ? "+Inf"
                                                                               : "-Inf"));
    }
  }
  if (value.is_binary()) return Fail("json: unsupported type: binary");
  if (value.is_structured()) {
    // Recursion covers array elements and object values, so a NaN nested at any depth fails the
    // whole body.
    for (const auto& element : value) KIT_TRY(checkSerialisable(element));
  }
  return {};
}

// Backslash and double quote escaped, as in a quoted-string of a part header.
std::string escapeQuotes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string randomBoundary() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::string boundary;
  // Thirty random bytes give a 60-character lowercase hex boundary.
  for (int i = 0; i < 30; ++i) {
    unsigned byte = device() & 0xFF;
    boundary.push_back(kHex[byte >> 4]);
    boundary.push_back(kHex[byte & 0xF]);
  }
  return boundary;
}

}  // namespace

Request::Request(std::string url, std::string method)
    : method_(std::move(method)), rawUrl_(std::move(url)) {}

Request& Request::Method(std::string method) {
  method_ = std::move(method);
  return *this;
}

Request& Request::Add(std::string_view name, std::string value) {
  header_.Add(name, std::move(value));
  return *this;
}

Request& Request::Set(std::string_view name, std::string value) {
  header_.Set(name, std::move(value));
  return *this;
}

Request& Request::Query(std::string name, std::string value) {
  queryParams_[std::move(name)].push_back(std::move(value));
  return *this;
}

Request& Request::Field(std::string name, std::string value) {
  formParams_[std::move(name)].push_back(std::move(value));
  return *this;
}

Request& Request::File(std::string field, rest::File file) {
  files_[std::move(field)].push_back(std::move(file));
  return *this;
}

Request& Request::Body(std::string bytes) {
  body_ = std::move(bytes);
  return *this;
}

Request& Request::Body(const char* text) {
  body_ = std::string(text);
  return *this;
}

Request& Request::Body(json::Value value) {
  body_ = std::move(value);
  return *this;
}

Result<WireRequest> Request::Build() const {
  WireRequest wire;
  // An empty method, set through Method(""), is sent as GET.
  wire.method = method_.empty() ? "GET" : method_;
  wire.header = header_;

  wire.url = rawUrl_;
  if (!rawUrl_.empty() && !queryParams_.empty()) {
    KIT_TRY_ASSIGN(auto url, ParseURL(rawUrl_));
    // Added parameters are appended after the URL's own values for the same name, so "?a=1" plus
    // Query("a", "2") encodes as "a=1&a=2".
    Values query = ParseQuery(url.rawQuery);
    for (const auto& [name, values] : queryParams_) {
      auto& merged = query[name];
      merged.insert(merged.end(), values.begin(), values.end());
    }
    url.rawQuery = EncodeValues(query);
    url.forceQuery = false;
    wire.url = url.String();
  }

  if (!files_.empty()) {
    std::string boundary = randomBoundary();
    std::string body;
    // Only the first delimiter has no leading CRLF. Each later one is preceded by CRLF so that it
    // ends the previous part's content.
    auto beginPart = [&] { body += (body.empty() ? "--" : "\r\n--") + boundary + "\r\n"; };
    for (const auto& [field, files] : files_) {
      for (const auto& file : files) {
        beginPart();
        body += "Content-Disposition: form-data; name=\"" + escapeQuotes(field) +
                "\"; filename=\"" + escapeQuotes(file.name) + "\"\r\n";
        body += "Content-Type: " + (file.type.empty() ? "application/octet-stream" : file.type) +
                "\r\n\r\n";
        body += file.content;
      }
    }
    for (const auto& [name, values] : formParams_) {
      for (const auto& value : values) {
        beginPart();
        body += "Content-Disposition: form-data; name=\"" + escapeQuotes(name) + "\"\r\n\r\n";
        body += value;
      }
    }
    // File parts come first and form fields after them, each group in the name order of its map,
    // and the closing delimiter ends with "--".
    body += "\r\n--" + boundary + "--\r\n";
    wire.body = std::move(body);
    // Set replaces any Content-Type the caller added, since the boundary in the header must match
    // the one in the body.
    wire.header.Set("Content-Type", "multipart/form-data; boundary=" + boundary);
  } else if (!formParams_.empty()) {
    wire.body = EncodeValues(formParams_);
    wire.header.Set("Content-Type", "application/x-www-form-urlencoded");
  } else if (const auto* bytes = std::get_if<std::string>(&body_)) {
    wire.body = *bytes;
  } else if (const auto* value = std::get_if<json::Value>(&body_); value && !value->is_null()) {
    // Validation runs before Write, so a NaN or an invalid raw value yields an error instead of
    // output.
    if (auto checked = checkSerialisable(*value); !checked) {
      return Fail("Invalid JSON request: " + checked.error().message);
    }
    wire.body = json::Write(*value);
  }
  return wire;
}

// Relies on the constructor's default method, GET.
Request NewRequest(std::string url) {
  return Request(std::move(url));
}
Request GetRequest(std::string url) {
  return Request(std::move(url), "GET");
}
Request PostRequest(std::string url) {
  return Request(std::move(url), "POST");
}
Request PatchRequest(std::string url) {
  return Request(std::move(url), "PATCH");
}
Request DeleteRequest(std::string url) {
  return Request(std::move(url), "DELETE");
}

}  // namespace kit::rest
