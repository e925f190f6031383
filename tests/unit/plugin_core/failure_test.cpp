/*
 * Checks how ShowFailure writes an error for each way an error can be shown, in plain and JSON
 * mode. A helper builds a UI over string streams, sets JSON mode, calls ShowFailure with the help
 * text HELP, and returns what reached each stream. Every test error carries a note, so each case
 * also shows where the note lands.
 */
#include "plugin/core/failure.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "kit/terminal/ui.hpp"

namespace qst {
namespace {

using Shown = kit::Error::Shown;

// Compared with a defaulted ==, and printable through operator<< so a failed expectation shows
// both streams.
struct Streams {
  std::string out;
  std::string err;
  bool operator==(const Streams&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Streams& s) {
  return os << "out: \"" << s.out << "\" err: \"" << s.err << "\"";
}

Streams show(const kit::Error& error, bool json) {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  auto ui = kit::terminal::NewUI(in, out, &err);
  ui->SetJSONOutput(json);
  ShowFailure(*ui, error, "HELP\n");
  return {out.str(), err.str()};
}

kit::Error failure(Shown shown, kit::Error::Kind kind = kit::Error::Kind::Generic, int status = 0) {
  kit::Error error("boom", kind, status);
  error.note = "follow it";
  error.shown = shown;
  return error;
}

// In JSON mode, anything that would reach standard output moves to standard error; for
// PrintedThenFailed the note then comes before FAILED instead of after it. Configuration errors go
// to standard error with a prefix in both modes. Interrupted, Rejected and UnknownCommand write
// nothing, and the log-in hint appears only for a 401 of kind Http.
TEST(ShowFailure, EachWayOfShowingWithAndWithoutJSON) {
  const std::string refused = "boom\nLog in again with 'norvalecloud login'.\n";
  const struct {
    const char* name;
    kit::Error error;
    Streams plain;
    Streams json;  // standard output carries only the JSON document
  } cases[] = {
      {"failed",
       failure(Shown::Failed),
       {"FAILED\nboom\n\n", "follow it\n"},
       {"", "FAILED\nboom\n\nfollow it\n"}},
      {"usage",
       failure(Shown::Usage),
       {"FAILED\nboom\n\nHELP\n", "follow it\n"},
       {"", "FAILED\nboom\n\nHELP\nfollow it\n"}},
      {"printed", failure(Shown::Printed), {"boom\n", "follow it\n"}, {"", "boom\nfollow it\n"}},
      {"printed then failed",
       failure(Shown::PrintedThenFailed),
       {"boom\nFAILED\n\n\n", "follow it\n"},
       {"", "boom\nfollow it\nFAILED\n\n\n"}},
      {"configuration",
       failure(Shown::Configuration),
       {"", "configuration error: boom\nfollow it\n"},
       {"", "configuration error: boom\nfollow it\n"}},
      {"interrupted", failure(Shown::Interrupted), {"", ""}, {"", ""}},
      {"rejected by the parser", failure(Shown::Rejected), {"", ""}, {"", ""}},
      {"unknown command", failure(Shown::UnknownCommand), {"", ""}, {"", ""}},
      {"refused token, failed",
       failure(Shown::Failed, kit::Error::Kind::Http, 401),
       {"FAILED\n" + refused + "\n", "follow it\n"},
       {"", "FAILED\n" + refused + "\nfollow it\n"}},
      {"refused token, printed",
       failure(Shown::Printed, kit::Error::Kind::Http, 401),
       {refused, "follow it\n"},
       {"", refused + "follow it\n"}},
      {"other status, printed",
       failure(Shown::Printed, kit::Error::Kind::Http, 403),
       {"boom\n", "follow it\n"},
       {"", "boom\nfollow it\n"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(c.error, false), c.plain) << c.name;
    EXPECT_EQ(show(c.error, true), c.json) << c.name << " (JSON)";
  }
}

// Control bytes in a message are written as backslash-u escapes with four hex digits, so service
// text cannot send control sequences to the terminal.
TEST(ShowFailure, ServiceTextCannotDriveTheTerminal) {
  kit::Error error("bad\x1b]0;title\x07", kit::Error::Kind::Http, 500);
  error.shown = Shown::Printed;
  EXPECT_EQ(show(error, false).out, "bad\\u001b]0;title\\u0007\n");
}

}  // namespace
}  // namespace qst
