// Error values shared by every layer: a fallible function returns Result<T>.
#pragma once

#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace kit {

// An error carries the exact user-facing message. `status` holds an HTTP status
// where one applies; `kind` lets callers tell error families apart. `note`,
// when not empty, is a line for standard error shown after the failure: what
// the user can do next (how to follow a task that may still be running).
// `shown` says how the failure reaches the user and how the run ends; one
// renderer prints it and one switch at start-up turns it into the exit status.
struct Error {
  enum class Kind { Generic, Usage, Config, Http, Transport, Decode, Io, Interrupted };

  enum class Shown {
    Failed,             // "FAILED", the message and an empty line; status 1
    Usage,              // as Failed, followed by the command's help; status 1
    Printed,            // the message alone as one line; status 1
    PrintedThenFailed,  // the message as one line, then "FAILED" and an empty line; status 1
    Configuration,      // "configuration error: " and the message on standard error; status 2
    Interrupted,        // nothing: a prompt was interrupted; status 2
    Rejected,           // nothing: the command-line parser already said why; status 1
    UnknownCommand,     // nothing: the command-line parser already said so; status 3
  };

  std::string message;
  Kind kind = Kind::Generic;
  int status = 0;
  std::string note{};
  Shown shown = Shown::Failed;

  Error() = default;
  explicit Error(std::string msg, Kind k = Kind::Generic, int st = 0)
      : message(std::move(msg)), kind(k), status(st) {}
};

template <class T>
using Result = tl::expected<T, Error>;
using Status = tl::expected<void, Error>;

inline tl::unexpected<Error> Fail(std::string message, Error::Kind kind = Error::Kind::Generic,
                                  int status = 0) {
  return tl::unexpected<Error>(Error(std::move(message), kind, status));
}
inline tl::unexpected<Error> Fail(Error error) {
  return tl::unexpected<Error>(std::move(error));
}
// The error, to be shown as `shown` says.
inline tl::unexpected<Error> Fail(Error error, Error::Shown shown) {
  error.shown = shown;
  return tl::unexpected<Error>(std::move(error));
}

}  // namespace kit

// Early return of the error of a Result/Status expression.
#define KIT_TRY(expr)                                                  \
  do {                                                                 \
    auto&& kit_try_result_ = (expr);                                   \
    if (!kit_try_result_) return ::kit::Fail(kit_try_result_.error()); \
  } while (0)

#define KIT_TRY_CONCAT_INNER_(a, b) a##b
#define KIT_TRY_CONCAT_(a, b) KIT_TRY_CONCAT_INNER_(a, b)

// Declares (or assigns) `lhs` from the value of a Result expression, or returns
// its error: KIT_TRY_ASSIGN(auto target, LookupDeployment(...));
#define KIT_TRY_ASSIGN(lhs, expr) \
  KIT_TRY_ASSIGN_IMPL_(KIT_TRY_CONCAT_(kit_try_value_, __COUNTER__), lhs, expr)
#define KIT_TRY_ASSIGN_IMPL_(tmp, lhs, expr)            \
  auto tmp = (expr);                                    \
  if (!tmp) return ::kit::Fail(std::move(tmp).error()); \
  lhs = std::move(*tmp)
