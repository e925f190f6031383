// Trace printers: where the trace of HTTP exchanges goes. One process-wide
// printer is in use; it discards everything until NewLogger installs another.
#pragma once

#include <memory>
#include <string_view>

#include "kit/core/environment.hpp"

namespace kit::trace {

class Printer {
 public:
  virtual ~Printer() = default;
  // Writes the text, adding a line end when it lacks one.
  virtual void Print(std::string_view text) = 0;
  // Writes the text and a line end.
  virtual void Println(std::string_view text) = 0;
  // True when everything printed is dropped, so callers can skip the work.
  virtual bool Discards() const { return false; }
};

class PrinterCloser : public Printer {
 public:
  virtual void Close() = 0;
};

// Discards all output.
class NullLogger : public Printer {
 public:
  void Print(std::string_view) override {}
  void Println(std::string_view) override {}
  bool Discards() const override { return true; }
};

// A printer writing to the environment's standard error.
std::shared_ptr<PrinterCloser> NewStdLogger(Environment& env);

// A printer appending to the file `path` (created with mode 0600 when missing:
// a trace holds the user's service data, for no other user to read). When the file cannot be opened
// the printer writes to standard error instead, after printing "An error occurred when creating log
// file '<path>':\n<error>\n\n" there.
std::shared_ptr<PrinterCloser> NewFileLogger(Environment& env, std::string_view path);

// The printer for a trace setting, installed as the process-wide printer:
// "" or "false" (any letter case) discard, "true" writes to standard error,
// anything else is a file path (used in its own letter case).
std::shared_ptr<Printer> NewLogger(Environment& env, std::string_view traceSetting);

// The process-wide printer, and its replacement (nullptr: discard again).
std::shared_ptr<Printer> Logger();
void SetLogger(std::shared_ptr<Printer> printer);

}  // namespace kit::trace
