// Service text carrying terminal control sequences is shown, never obeyed, on
// every path the UI writes it: tables and messages.
#include "kit/terminal/visible.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "kit/terminal/ui.hpp"
#include "kit/terminal/width.hpp"
#include "terminal_test_support.hpp"

namespace kit::terminal {
namespace {

struct Hostile {
  std::string raw, shown;
};

// Window title, clipboard write, cursor movement, hidden text, a C1 control
// introducer, DEL, carriage return and a NUL byte.
const std::vector<Hostile>& HostileTexts() {
  static const std::vector<Hostile> texts = {
      {"db\x1b]0;owned\x07", R"(db\u001b]0;owned\u0007)"},
      {"\x1b]52;c;cm0gLXJmIH4=\x1b\\x", R"(\u001b]52;c;cm0gLXJmIH4=\u001b\x)"},
      {"a\x1b[2J\x1b[1;1Hb", R"(a\u001b[2J\u001b[1;1Hb)"},
      {"x\x1b[8my\x1b[1;30mz", R"(x\u001b[8my\u001b[1;30mz)"},
      {"c1\xc2\x9b"
       "31m\xc2\x85\xc2\xa0",
       "c1\\u009b31m\\u0085\xc2\xa0"},
      {"del\x7f\r\x01", R"(del\u007f\u000d\u0001)"},
      {std::string("nul\0!", 5), R"(nul\u0000!)"},
  };
  return texts;
}

TEST(Visible, EscapesControlsAndKeepsTabsLineFeedsAndText) {
  ScopedColors off(false);
  for (const auto& text : HostileTexts()) EXPECT_EQ(Visible(text.raw), text.shown) << text.shown;
  for (const std::string plain : {"", "tab\there\nnext", "Größe 東京 ✓", "100% \\u001b"}) {
    EXPECT_FALSE(NeedsVisibleEscapes(plain)) << plain;
    EXPECT_EQ(Visible(plain), plain);
  }
}

TEST(Visible, OwnColourSequencesPassOnlyWhileColourIsOn) {
  const std::string own = ColorizeBold("a", 33) + Colorize("b", 36) + "\x1b[0m";
  {
    ScopedColors on(true);
    EXPECT_EQ(Visible(own), own);
    EXPECT_EQ(Visible(own + "\x1b[1;30m\x1b[1;3m"), own + R"(\u001b[1;30m\u001b[1;3m)");
  }
  ScopedColors off(false);
  EXPECT_EQ(Visible("\x1b[1;33ma\x1b[0m"), R"(\u001b[1;33ma\u001b[0m)");
}

TEST(Visible, TablesAndMessagesShowHostileServiceText) {
  for (bool colour : {false, true}) {
    ScopedColors scoped(colour);
    for (const auto& text : HostileTexts()) {
      std::istringstream in;
      std::ostringstream out;
      UI ui(in, out);
      auto table = ui.Table({"Name", "Description"});
      table->Add({text.raw, "d " + text.raw});
      table->Add({ColorizeBold("own", 33), "x"});
      table->Print();
      ui.Say("Deleting " + ColorizeBold(text.raw, EntityNameColor));
      ui.Warn(text.raw);
      ui.Failed("Error response from server. Status code: 500; message: " + text.raw);
      const std::string written = out.str();
      EXPECT_EQ(written.find_first_of(std::string("\x07\x7f\r\0", 4)), std::string::npos)
          << text.shown;
      EXPECT_EQ(written.find("\xc2\x9b"), std::string::npos) << text.shown;
      for (std::size_t at = written.find('\x1b'); at != std::string::npos;
           at = written.find('\x1b', at + 1)) {
        ASSERT_TRUE(colour) << "raw ESC without colour: " << text.shown;
        const std::string_view rest = std::string_view(written).substr(at);
        EXPECT_TRUE(rest.starts_with("\x1b[0m") || rest.starts_with("\x1b[1;3"))
            << "ESC that is not an own colour: " << text.shown;
      }
      // Each path shows the escaped text: two table cells and three messages.
      std::size_t shown = 0;
      for (std::size_t at = written.find(text.shown); at != std::string::npos;
           at = written.find(text.shown, at + 1)) {
        ++shown;
      }
      EXPECT_EQ(shown, 5u) << text.shown << "\n" << written;
      // Columns line up on the escaped text's width.
      if (!colour) {
        EXPECT_TRUE(written.starts_with("Name" + std::string(VisibleWidth(text.shown) - 4, ' ') +
                                        "   Description   \n" + text.shown + "   d "))
            << written;
      }
    }
  }
}

}  // namespace
}  // namespace kit::terminal
