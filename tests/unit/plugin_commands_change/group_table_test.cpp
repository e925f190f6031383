/*
 * Checks the text table that PrintGroupTable writes for each group, and the PerMember division
 * behind its per-member rows. The render helper turns colour off, decodes a JSON groups document,
 * prints it through a terminal UI into a string stream and returns that text, so each test
 * compares the whole output. In the expected text every cell is followed by three spaces, and each
 * group ends with its own empty lines. A memory, CPU or disk block appears only when the decoded
 * group carries it. A CPU block marked not adjustable is left out, while a fixed disk block is
 * still shown.
 */
#include "plugin/commands/group_table.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "kit/core/fake_environment.hpp"
#include "kit/terminal/color.hpp"
#include "plugin/models/models.hpp"

namespace {

namespace commands = qst::commands;
namespace models = qst::models;

// Colour support is set up before printing so that no escape codes reach the compared text. A
// failed decode records a test failure and then prints an empty list, so the test sees empty
// output instead of dereferencing an empty result.
std::string render(std::string_view groupsJSON, std::string_view label) {
  kit::FakeEnvironment env;
  env.variables["NORVALECLOUD_COLOR"] = "false";
  kit::terminal::InitColorSupport(env);
  auto groups = models::DecodeJSON<models::Groups>(groupsJSON);
  EXPECT_TRUE(groups.has_value()) << groups.error().message;
  std::istringstream in;
  std::ostringstream out;
  auto ui = kit::terminal::NewUI(in, out);
  commands::PrintGroupTable(*ui, groups ? groups->Groups : models::List<models::Group>{}, label);
  return out.str();
}

TEST(GroupTable, ShowsHeadMemoryCpuAndDiskBlocks) {
  const std::string out = render(R"({"groups": [{
      "id": "member", "count": 3,
      "memory": {"units": "GB", "allocation_mb": 10, "minimum_mb": 2, "step_size_mb": 1,
                 "is_adjustable": true},
      "cpu": {"units": "count", "allocation_count": 6, "minimum_count": 3, "step_size_count": 3,
              "is_adjustable": true},
      "disk": {"units": "MB", "allocation_mb": 30720, "minimum_mb": 15360, "step_size_mb": 3072,
               "is_adjustable": false}}]})",
                                 commands::kGroupLabel);
  // Per-member rows divide each allocation by the count of 3: memory 10/3 shows 3GB, CPU 6/3 shows
  // 2 and disk 30720/3 shows 10240MB. The label after "per" is the group's id.
  EXPECT_EQ(out,
            "           \n"
            "Group   member   \n"
            "Count   3   \n"
            "|          \n"
            "+   Memory                     \n"
            "|   Allocation              10GB   \n"
            "|   Allocation per member   3GB   \n"
            "|   Minimum                 2GB   \n"
            "|   Step Size               1GB   \n"
            "|   Adjustable              true   \n"
            "|                              \n"
            "+   CPU                        \n"
            "|   Allocation              6   \n"
            "|   Allocation per member   2   \n"
            "|   Minimum                 3   \n"
            "|   Step Size               3   \n"
            "|   Adjustable              true   \n"
            "|                              \n"
            "+   Disk                       \n"
            "|   Allocation              30720MB   \n"
            "|   Allocation per member   10240MB   \n"
            "|   Minimum                 15360MB   \n"
            "|   Step Size               3072MB   \n"
            "|   Adjustable              false   \n"
            "|                              \n"
            "\n"
            "\n");
}

// Group a carries only a CPU block marked not adjustable, and none of that block is printed. Group
// bi_connector has count 0, so its per-member memory is a dash, and its memory without
// is_adjustable prints false.
TEST(GroupTable, HidesAFixedCpuAndEndsEachGroupWithItsEmptyLines) {
  const std::string out = render(R"({"groups": [
      {"id": "a", "count": 2,
       "cpu": {"allocation_count": 4, "minimum_count": 2, "step_size_count": 2,
               "is_adjustable": false}},
      {"id": "bi_connector", "count": 0,
       "memory": {"units": "mb", "allocation_mb": 1024, "minimum_mb": 0, "step_size_mb": 256}}]})",
                                 commands::kDefaultsGroupLabel);
  // The first column widens to fit kDefaultsGroupLabel, so the Count row is padded to that width
  // too.
  EXPECT_EQ(out,
            "                        \n"
            "Defaults for Group   a   \n"
            "Count                2   \n"
            "|                       \n"
            "\n"
            "                        \n"
            "Defaults for Group   bi_connector   \n"
            "Count                0   \n"
            "|                       \n"
            "+   Memory                           \n"
            "|   Allocation                    1024mb   \n"
            "|   Allocation per bi_connector   -   \n"
            "|   Minimum                       0mb   \n"
            "|   Step Size                     256mb   \n"
            "|   Adjustable                    false   \n"
            "|                                    \n"
            "\n");
}

// A disk block with no figures still prints its heading, and an empty group list prints nothing at
// all.
TEST(GroupTable, DiskHeadingIsNineteenCharacters) {
  const std::string out =
      render(R"({"groups": [{"id": "m", "count": 1, "disk": {"units": "x"}}]})", "Group");
  // The heading is the widest cell of its column here: 19 characters, then the
  // separators of the heading and of the empty third column.
  const std::string heading = "+   Disk" + std::string(15, ' ') + "   " + "   \n";
  EXPECT_NE(out.find("\n" + heading), std::string::npos) << out;
  EXPECT_EQ(render(R"({"groups": []})", "Group"), "");
}

// PerMember truncates toward zero: 10/3 gives 3, and both -10/3 and 10/-3 give -3. A count of zero
// gives a dash instead of a division. The smallest int64 divided by -1 is expected as
// 9223372036854775808, one more than the int64 maximum, so the result is only ever compared as
// text.
TEST(PerMember, DividesTowardZeroAndShowsDashWithoutMembers) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t allocation, count;
    const char* expected;
  } cases[] = {
      {12, 3, "4"},
      {10, 3, "3"},
      {-10, 3, "-3"},
      {10, -3, "-3"},
      {7, 0, "-"},
      {0, 0, "-"},
      {kMin, -1, "9223372036854775808"},
      {kMin, 1, "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commands::PerMember(c.allocation, c.count), c.expected)
        << c.allocation << " / " << c.count;
  }
}

}  // namespace
