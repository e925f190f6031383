/*
 * Implements the client's Do. It completes a built request's headers, sends it through the given
 * or shared transport, and turns the answer into a response or an Error. Failure statuses are
 * tried against an optional error record; success bodies are parsed and handed to the result
 * decoder. ErrorResponse and AsErrorResponse carry a failure status through an Error's message
 * text.
 */
#include "kit/rest/client.hpp"

#include <mutex>
#include <sstream>

#include "kit/core/json_text.hpp"
#include "kit/rest/curl_transport.hpp"

namespace kit::rest {
namespace {

constexpr std::string_view kErrorResponsePrefix = "Error response from server. Status code: ";
// A failure answer whose body broke off.
constexpr std::string_view kErrorReadingResponse = "Error reading response: ";

// The parser's message without its "[json.exception.parse_error.101] " tag.
std::string decoderMessage(const std::exception& e) {
  std::string message = e.what();
  if (!message.empty() && message.front() == '[') {
    std::size_t end = message.find("] ");
    if (end != std::string::npos) message.erase(0, end + 2);
  }
  return message;
}

// The body as JSON text: strings that are not valid Unicode are read with
// U+FFFD in their place, as the services' other readers do. `repaired` holds
// the repaired copy when one was needed.
const std::string& lenientText(const std::string& body, std::optional<std::string>& repaired) {
  // The returned reference may point into `repaired`, so callers keep that optional alive for as
  // long as they use the text.
  repaired = json::ReplaceInvalidText(body);
  return repaired ? *repaired : body;
}

bool onlyWhiteSpace(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

std::string ErrorResponse::Text() const {
  return std::string(kErrorResponsePrefix) + std::to_string(statusCode) + "; message: " + message;
}

Error ErrorResponse::ToError() const {
  return Error(Text(), Error::Kind::Http, statusCode);
}

std::optional<ErrorResponse> AsErrorResponse(const Error& error) {
  if (error.kind != Error::Kind::Http) return std::nullopt;
  std::string_view text = error.message;
  std::string prefix =
      std::string(kErrorResponsePrefix) + std::to_string(error.status) + "; message: ";
  // The message must begin with the prefix built from this error's own status, e.g. status 404
  // needs "...Status code: 404; message: ", so an Http error with other text is not taken for an
  // ErrorResponse.
  if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
  return ErrorResponse{error.status, std::string(text.substr(prefix.size()))};
}

bool IsEmptyResponseBody(const Error& error) {
  return error.message == kEmptyResponseBody;
}

Decoder Into(json::Value& out) {
  return [&out](const json::Value& value) -> Status {
    out = value;
    return {};
  };
}

Client::Client() : transport_(DefaultTransport()) {}

Client::Client(std::shared_ptr<Transport> transport, Header defaultHeader)
    : transport_(transport ? std::move(transport) : DefaultTransport()),
      defaultHeader_(std::move(defaultHeader)) {}

Result<Response> Client::Do(const Request& request, const Decoder& result,
                            const Decoder& errorRecord) const {
  KIT_TRY_ASSIGN(auto wire, request.Build());

  // Values are appended, so a request header whose first value is empty keeps that empty value
  // ahead of the defaults.
  for (const auto& [name, values] : defaultHeader_) {
    const auto& present = wire.header.Values(name);
    if (present.empty() || present.front().empty()) {
      for (const auto& value : values) wire.header.Add(name, value);
    }
  }
  // Runs after the defaults, so a default header that supplies either name takes precedence over
  // application/json.
  for (const char* name : {"Accept", "Content-Type"}) {
    if (wire.header.Get(name).empty()) wire.header.Set(name, "application/json");
  }

  auto response = transport_->RoundTrip(wire);
  if (!response) return response;

  if (response->statusCode < 200 || response->statusCode > 299) {
    if (!response->bodyError.empty()) {
      return Fail(std::string(kErrorReadingResponse) + response->bodyError, Error::Kind::Transport,
                  response->statusCode);
    }
    // Parsing here throws nothing: malformed JSON gives a discarded value, which falls through to
    // ErrorResponse, as does a record decoder that rejects the value.
    if (!response->body.empty() && errorRecord) {
      std::optional<std::string> repaired;
      json::Value decoded =
          json::Value::parse(lenientText(response->body, repaired), nullptr, false);
      if (!decoded.is_discarded() && errorRecord(decoded)) return response;
    }
    return Fail(ErrorResponse{response->statusCode, response->body}.ToError());
  }

  if (!response->bodyError.empty()) {
    return Fail(TransportError(wire.method, response->url, response->bodyError));
  }
  if (!result) return response;
  // Checked before parsing, so a blank body gets kEmptyResponseBody, which IsEmptyResponseBody
  // recognises, rather than a parser message.
  if (onlyWhiteSpace(response->body)) {
    return Fail(std::string(kEmptyResponseBody), Error::Kind::Decode, response->statusCode);
  }
  json::Value decoded;
  try {
    std::optional<std::string> repaired;
    std::istringstream stream(lenientText(response->body, repaired));
    stream >> decoded;
  } catch (const std::exception& e) {
    return Fail(decoderMessage(e), Error::Kind::Decode, response->statusCode);
  }
  if (auto filled = result(decoded); !filled) {
    // The decoder's error is rebuilt as a Decode error carrying the answer's status.
    return Fail(Error(filled.error().message, Error::Kind::Decode, response->statusCode));
  }
  return response;
}

Client NewClient() {
  return Client();
}

std::shared_ptr<Transport> DefaultTransport() {
  // call_once lets concurrent first calls create a single transport, which every later call
  // shares.
  static std::once_flag once;
  static std::shared_ptr<Transport> transport;
  std::call_once(once, [] {
    TransportOptions options;
    options.trace = false;
    transport = NewCurlTransport(options);
  });
  return transport;
}

}  // namespace kit::rest
