// The request builder: method, URL, headers, query parameters, form fields,
// files and a body, collected by chained calls and turned into a wire request
// by Build.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "kit/core/json_writer.hpp"
#include "kit/core/result.hpp"
#include "kit/rest/header.hpp"
#include "kit/rest/transport.hpp"
#include "kit/rest/url.hpp"

namespace kit::rest {

// A file sent as one part of a multipart body.
struct File {
  std::string name{};     // file name in the part header
  std::string content{};  // the bytes of the part
  std::string type{};     // content type of the part; "" means application/octet-stream
};

class Request {
 public:
  explicit Request(std::string url, std::string method = "GET");

  // Each call returns the request itself so that calls chain.
  Request& Method(std::string method);
  // Appends a value to a header (the name is canonicalised).
  Request& Add(std::string_view name, std::string value);
  // Replaces every value of a header with one value.
  Request& Set(std::string_view name, std::string value);
  Request& Query(std::string name, std::string value);
  Request& Field(std::string name, std::string value);
  Request& File(std::string field, rest::File file);
  // A text or byte body, sent as is.
  Request& Body(std::string bytes);
  Request& Body(const char* text);
  // Any other body is written as compact JSON; null means no body.
  Request& Body(json::Value value);

  // The wire request. The URL is used verbatim unless query parameters were
  // added: then it is parsed, the added values join the URL's own, and the
  // whole query is re-encoded (names ascending). Body, first rule that
  // applies: files -> multipart; form fields -> form encoding with
  // Content-Type application/x-www-form-urlencoded; no body; text or bytes as
  // is; JSON (failure: "Invalid JSON request: <cause>").
  Result<WireRequest> Build() const;

  const std::string& method() const { return method_; }
  const std::string& url() const { return rawUrl_; }
  const Header& header() const { return header_; }

 private:
  std::string method_;
  std::string rawUrl_;
  Header header_;
  Values queryParams_;
  Values formParams_;
  std::map<std::string, std::vector<rest::File>> files_;
  std::variant<std::monostate, std::string, json::Value> body_;
};

// A request for `url` with empty header, query, form and file maps and no body.
// Its method is GET until Method() changes it.
Request NewRequest(std::string url);
Request GetRequest(std::string url);
Request PostRequest(std::string url);
Request PatchRequest(std::string url);
Request DeleteRequest(std::string url);

}  // namespace kit::rest
