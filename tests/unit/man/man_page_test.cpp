#include "man/man_page.hpp"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "plugin/commands/command_table.hpp"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// What `man -l` prints on standard error while rendering `page` 80 columns
// wide (the rendered page itself is discarded).
std::string manWarnings(const std::string& page) {
  const std::string command = "MANWIDTH=80 man -l '" + page + "' 2>&1 >/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string out;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    out.append(buffer.data(), n);
  ::pclose(pipe);
  return out;
}

bool manInstalled() {
  return std::system("command -v man >/dev/null 2>&1") == 0;
}

// The page the build installs documents every command of the table: its
// name, short name, usage line and every flag with each of its names.
TEST(ManPage, TheBuiltPageDocumentsEveryCommandOfTheTable) {
  const std::string page = readFile(QST_MAN_PAGE);
  ASSERT_FALSE(page.empty()) << QST_MAN_PAGE;
  const auto table = qst::CommandTable(qst::CommandDefaults{});
  ASSERT_EQ(table.size(), 20u);
  for (const qst::Command& command : table) {
    const qst::Metadata& row = command.metadata;
    SCOPED_TRACE(row.Name);
    EXPECT_TRUE(contains(page, ".SS \"" + qst::man::Escape(row.Name) + "\"\n"));
    EXPECT_TRUE(contains(page, qst::man::Escape(row.Description) + "\n"));
    EXPECT_TRUE(contains(page, "Usage: \\fB" + qst::man::Escape(row.Usage) + "\\fR"));
    if (!row.ShortName.empty()) {
      EXPECT_TRUE(contains(page, "Short name: \\fB" + qst::man::Escape(row.ShortName) + "\\fR"));
    }
    for (const kit::cli::Flag& flag : row.Flags) {
      for (const std::string& name : flag.Names()) {
        const std::string dashes = name.size() == 1 ? "\\-" : "\\-\\-";
        EXPECT_TRUE(contains(page, "\\fB" + dashes + qst::man::Escape(name) + "\\fR")) << name;
      }
      EXPECT_TRUE(contains(page, qst::man::Escape(flag.usage))) << flag.usage;
    }
  }
}

// Each command's section holds its own flags and no other command's: a
// section is cut at the next heading.
TEST(ManPage, EachSectionListsTheFlagsOfItsCommand) {
  const std::string page = readFile(QST_MAN_PAGE);
  auto section = [&](const std::string& name) {
    const std::size_t start = page.find(".SS \"" + qst::man::Escape(name) + "\"\n");
    const std::size_t end = page.find("\n.S", start + 1);
    return start == std::string::npos ? std::string() : page.substr(start, end - start);
  };
  const std::string connections = section("deployment-connections");
  for (const char* flag : {"\\-\\-user", "\\-\\-password", "\\-\\-certroot", "\\-\\-only",
                           "\\-\\-all", "\\-\\-start", "\\-\\-json"}) {
    EXPECT_TRUE(contains(connections, flag)) << flag;
  }
  EXPECT_TRUE(contains(connections, "(default: \\fB$CERTROOT\\fR when set"));
  EXPECT_FALSE(contains(connections, "\\-\\-nowait"));
  EXPECT_TRUE(contains(section("deployment-groups-set"), "\\fB\\-\\-disk\\fR \\fInumber\\fR"));
  EXPECT_FALSE(contains(section("backup-show"), "Short name"));
}

TEST(ManPage, EscapeKeepsTextLiteral) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"deployment-about", "deployment\\-about"},
      {".hidden request", "\\&.hidden request"},
      {"'quoted", "\\&'quoted"},
      {"C:\\path", "C:\\epath"},
      {"two\nlines", "two lines"},
      {"<deploymentid> [--save]", "<deploymentid> [\\-\\-save]"},
  };
  for (const Case& c : cases) EXPECT_EQ(qst::man::Escape(c.in), c.out) << c.in;
}

// man renders the page without a single warning at 80 columns; a page with a
// word too long for a line shows that the check sees warnings.
TEST(ManPage, ManRendersThePageWithoutWarnings) {
  if (!manInstalled()) GTEST_SKIP() << "man is not installed (scripts/install-deps test)";
  EXPECT_EQ(manWarnings(QST_MAN_PAGE), "");

  const std::filesystem::path faulty = std::filesystem::temp_directory_path() /
                                       ("quillstone-faulty-" + std::to_string(::getpid()) + ".1");
  std::ofstream(faulty) << ".TH FAULTY 1\n.SH NAME\nfaulty\n.SH DESCRIPTION\n"
                        << std::string(120, 'x') << "\n";
  EXPECT_NE(manWarnings(faulty.string()), "");
  std::filesystem::remove(faulty);
}

}  // namespace
