// The REST client: sends a built request through a transport with the client's
// default headers and decodes the answer into the caller's record or an error.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/core/json_writer.hpp"
#include "kit/core/result.hpp"
#include "kit/rest/header.hpp"
#include "kit/rest/request.hpp"
#include "kit/rest/transport.hpp"

namespace kit::rest {

// A failure status whose body did not fill an error record.
struct ErrorResponse {
  int statusCode = 0;
  std::string message{};  // the whole response body, undecoded

  // "Error response from server. Status code: <code>; message: <body>"
  std::string Text() const;
  // The error value carrying Text(), kind Http and the status.
  Error ToError() const;
};

// The ErrorResponse an error was made from, if it was.
std::optional<ErrorResponse> AsErrorResponse(const Error& error);

// "empty response body": a success answer without a JSON value where a record
// was expected.
inline constexpr std::string_view kEmptyResponseBody = "empty response body";
bool IsEmptyResponseBody(const Error& error);

// Receives a decoded JSON body and fills the caller's record from it; an error
// means the value does not fit the record.
using Decoder = std::function<Status(const json::Value&)>;

// A decoder storing the whole value.
Decoder Into(json::Value& out);

// A decoder filling `record` through its from_json (nlohmann conventions). A
// null value leaves the record untouched; a conversion failure is an error.
template <class T>
Decoder Into(T& record) {
  return [&record](const json::Value& value) -> Status {
    if (value.is_null()) return {};
    try {
      value.get_to(record);
    } catch (const std::exception& e) {
      return Fail(e.what(), Error::Kind::Decode);
    }
    return {};
  };
}

class Client {
 public:
  // A client over the process-wide default transport: no time limit, redirects
  // followed, certificates verified against the system's store.
  Client();
  explicit Client(std::shared_ptr<Transport> transport, Header defaultHeader = {});

  // Sends the request:
  // 1. Build it (a build error is returned as is).
  // 2. Add the default headers whose name the request lacks or whose first
  //    value is empty there; "Accept" and "Content-Type" default to
  //    "application/json".
  // 3. A transport error is returned as is.
  // 4. Status outside 200..299: a body that broke off is "Error reading
  //    response: <cause>"; when the body is not empty, `errorRecord` is
  //    given and the body is JSON that fits it, the response comes back without
  //    error (the caller inspects the record); otherwise an ErrorResponse.
  // 5. Status 200..299: a body that broke off is a transport error; with
  //    `result`, the first JSON value of the body is
  //    decoded into it ("empty response body" when there is none, the
  //    decoder's error for malformed JSON).
  // The response always carries the whole body.
  Result<Response> Do(const Request& request, const Decoder& result = nullptr,
                      const Decoder& errorRecord = nullptr) const;

  Transport& HTTPClient() const { return *transport_; }
  const Header& DefaultHeader() const { return defaultHeader_; }

 private:
  std::shared_ptr<Transport> transport_;
  Header defaultHeader_;
};

Client NewClient();

// The process-wide default transport (libcurl, created on first use).
std::shared_ptr<Transport> DefaultTransport();

}  // namespace kit::rest
