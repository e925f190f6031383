#include "kit/terminal/table.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "kit/terminal/visible.hpp"
#include "kit/terminal/width.hpp"
#include "terminal_test_support.hpp"

namespace kit::terminal {
namespace {

std::string render(std::vector<std::string> headers, std::vector<std::vector<std::string>> rows) {
  std::ostringstream out;
  auto table = NewTable(out, std::move(headers));
  for (auto& row : rows) table->Add(std::move(row));
  table->Print();
  return out.str();
}

TEST(Table, AlignsColumnsWithThreeSpaceSeparators) {
  ScopedColors off(false);
  EXPECT_EQ(render({"Name", "Location", "State"}, {{"a", "us-south", "active"}}),
            "Name   Location   State   \n"
            "a      us-south   active   \n");
}

TEST(Table, PrintsHeaderAloneWithoutRowsAndNothingWithoutPrint) {
  ScopedColors off(false);
  EXPECT_EQ(render({"ID", "Status"}, {}), "ID   Status   \n");
  std::ostringstream out;
  auto table = NewTable(out, {"ID"});
  table->Add({"x"});
  EXPECT_EQ(out.str(), "");
}

TEST(Table, SpreadsMultiLineCellsOverRows) {
  ScopedColors off(false);
  EXPECT_EQ(render({"A", "B"}, {{"x\ny", "z"}}),
            "A   B   \n"
            "x   z   \n"
            "y      \n");
  EXPECT_EQ(render({"Key", "Value", "Note"}, {{"k", "", "one\ntwo\nthree"}, {}}),
            "Key   Value   Note   \n"
            "k             one   \n"
            "              two   \n"
            "              three   \n");
}

TEST(Table, PadsByDisplayWidth) {
  ScopedColors off(false);
  EXPECT_EQ(render({"Name", "X"},
                   {
                       {"\xe4\xb8\xad\xe6\x96\x87", "wide"},  // two East Asian wide characters
                       {"e\xcc\x81", "combining"},            // e + combining acute accent
                       {"\xf0\x9f\x98\x80", "emoji"},         // grinning face
                       {"\xc2\xb1", "ambiguous"},             // plus-minus sign
                       {"\xef\xbc\xa1", "fullwidth"},         // fullwidth A
                   }),
            "Name   X   \n"
            "\xe4\xb8\xad\xe6\x96\x87   wide   \n"
            "e\xcc\x81      combining   \n"
            "\xf0\x9f\x98\x80     emoji   \n"
            "\xc2\xb1      ambiguous   \n"
            "\xef\xbc\xa1     fullwidth   \n");
}

// Plain printable ASCII cells skip escaping and width measurement; every cell
// must still come out as the general path shows and pads it.
TEST(Table, PlainCellsAlignAsTheGeneralPathWould) {
  const std::vector<std::string> cells = {
      "",
      "deployment-00042",
      " ~!\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}",
      "tab\there",
      "del\x7f",
      "bell\x07",
      "esc\x1b[2J",
      "\x1b[1;36mown\x1b[0m",
      "c1\xc2\x9b",
      "\xe4\xb8\xad\xe6\x96\x87",
      "e\xcc\x81",
      "\xc2\xb1",
      "\xff",
  };
  for (bool colour : {false, true}) {
    ScopedColors scoped(colour);
    for (const auto& cell : cells) {
      const std::string shown = Visible(cell);
      if (PrintableASCII(cell)) {
        EXPECT_EQ(DisplayWidth(cell), cell.size()) << cell;
        EXPECT_EQ(shown, cell);
      }
      std::ostringstream out;
      auto table = NewTable(out, {"N", "V"});
      table->Add({cell, "v"});
      table->Add({"x", "w"});
      table->Print();
      const std::size_t width = std::max<std::size_t>(VisibleWidth(shown), 1);
      const std::string first = colour ? ColorizeBold(shown, TableContentHeaderColor) : shown;
      const std::string other = colour ? ColorizeBold("x", TableContentHeaderColor) : "x";
      const std::string header = colour ? ColorizeBold("N", HeaderColor) +
                                              std::string(width - 1, ' ') + "   " +
                                              ColorizeBold("V", HeaderColor)
                                        : "N" + std::string(width - 1, ' ') + "   V";
      EXPECT_EQ(out.str(), header + "   \n" + first +
                               std::string(width - VisibleWidth(shown), ' ') + "   v   \n" + other +
                               std::string(width - 1, ' ') + "   w   \n")
          << cell;
    }
  }
}

TEST(DisplayWidth, CountsTerminalColumns) {
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"", 0},
      {"abc", 3},
      {"a\tb\x7f", 2},
      {"\xe4\xb8\xad", 2},
      {"e\xcc\x81", 1},
      {"\xf0\x9f\x98\x80", 2},
      {"a\xe2\x80\x8b"
       "b",
       2},              // zero-width space
      {"\xcd\xb8", 0},  // unassigned
      {"\xff\xfe", 2},  // invalid bytes count one each
      {"\xe4\xb8", 2},  // truncated sequence
  };
  for (const auto& [text, width] : cases) EXPECT_EQ(DisplayWidth(text), width) << text;
  EXPECT_EQ(VisibleWidth("\x1b[1;36m\xe4\xb8\xad\x1b[0m"), 2u);
}

TEST(Table, ColoursHeaderAndFirstCellAndAlignsColouredCells) {
  ScopedColors on(true);
  const std::string red = "\x1b[1;31mno\x1b[0m";
  EXPECT_EQ(render({"Name", "Ok", "Z"}, {{"abc", red, "z"}}),
            "\x1b[1;39mName\x1b[0m   \x1b[1;39mOk\x1b[0m   \x1b[1;39mZ\x1b[0m   \n"
            "\x1b[1;36mabc\x1b[0m    " +
                red + "   z   \n");
}

TEST(Table, PrintsExtraCellsUnpaddedAfterTheColumns) {
  ScopedColors off(false);
  EXPECT_EQ(render({"A", "B"}, {{"aaaa", "b", "extra", "x"}, {"a", "bbb"}}),
            "A      B   \n"
            "aaaa   b   extra   x   \n"
            "a      bbb   \n");
  EXPECT_EQ(render({}, {{"a", "b"}}), "\na   b   \n");
}

TEST(Table, LaterPrintsWriteOnlyNewRowsWithGrownWidths) {
  ScopedColors off(false);
  std::ostringstream out;
  auto table = NewTable(out, {"N", "V"});
  table->Add({"a", "1"});
  table->Print();
  table->Add({"long", "2"});
  table->Add({});
  table->Print();
  EXPECT_EQ(out.str(),
            "N   V   \n"
            "a   1   \n"
            "long   2   \n");
}

}  // namespace
}  // namespace kit::terminal
