/*
 * Prints each group of a deployment as a small head table with label, id and count, followed by
 * allocation blocks for memory, CPU and disk. PrintGroupTable walks the list and printGroup
 * decides which blocks appear. addBlockRows fills each block with the same six rows, using
 * PerMember to split the allocation across the group's count. Memory and disk blocks appear
 * whenever present, but the CPU block appears only when it is adjustable.
 */
#include "plugin/commands/group_table.hpp"

#include <limits>

namespace qst::commands {

namespace {

// The disk block's heading is padded to nineteen characters.
constexpr std::string_view kDiskHeading = "Disk               ";

// The six rows of a memory, CPU or disk block. `units` follows every number
// ("" for the CPU block).
void addBlockRows(kit::terminal::Table& table, const std::string& groupID, std::int64_t count,
                  std::int64_t allocation, std::int64_t minimum, std::int64_t stepSize,
                  bool adjustable, const std::string& units) {
  // With count 0, PerMember gives "-" and the units are left off that row only. For example,
  // allocation 4096, count 2 and units "MB" give "2048MB".
  const std::string perMember = PerMember(allocation, count);
  table.Add({"|", "Allocation", std::to_string(allocation) + units});
  table.Add({"|", "Allocation per " + groupID, perMember == "-" ? perMember : perMember + units});
  table.Add({"|", "Minimum", std::to_string(minimum) + units});
  table.Add({"|", "Step Size", std::to_string(stepSize) + units});
  table.Add({"|", "Adjustable", adjustable ? "true" : "false"});
  // An empty row closes every block as a spacer.
  table.Add({"|", "", ""});
}

void printGroup(kit::terminal::UI& ui, const models::Group& group, std::string_view label) {
  auto head = ui.Table({"", ""});
  head->Add({std::string(label), group.ID});
  head->Add({"Count", std::to_string(group.Count)});
  head->Add({"|", ""});
  head->Print();

  if (group.Memory) {
    const auto& memory = *group.Memory;
    auto table = ui.Table({"+", "Memory", ""});
    addBlockRows(*table, group.ID, group.Count, memory.AllocationMB, memory.MinimumMB,
                 memory.StepSizeMB, memory.IsAdjustable, memory.Units);
    table->Print();
  }
  // A CPU block that is present but not adjustable is not printed at all, whereas memory and disk
  // blocks still print with Adjustable false.
  if (group.CPU && group.CPU->IsAdjustable) {
    const auto& cpu = *group.CPU;
    auto table = ui.Table({"+", "CPU", ""});
    addBlockRows(*table, group.ID, group.Count, cpu.AllocationCount, cpu.MinimumCount,
                 cpu.StepSizeCount, cpu.IsAdjustable, "");
    table->Print();
  }
  if (group.Disk) {
    const auto& disk = *group.Disk;
    auto table = ui.Table({"+", std::string(kDiskHeading), ""});
    addBlockRows(*table, group.ID, group.Count, disk.AllocationMB, disk.MinimumMB, disk.StepSizeMB,
                 disk.IsAdjustable, disk.Units);
    table->Print();
    // Only a disk block adds this extra blank line, before the one that ends every group.
    ui.Say("");
  }
  ui.Say("");
}

}  // namespace

std::string PerMember(std::int64_t allocation, std::int64_t count) {
  // A zero count yields "-" instead of dividing by zero.
  if (count == 0) return "-";
  // The one quotient that does not fit: the smallest value shared by -1.
  if (count == -1 && allocation == std::numeric_limits<std::int64_t>::min()) {
    // Dividing the minimum by -1 would overflow int64_t, so its true result, 2^63, is returned as
    // text.
    return "9223372036854775808";
  }
  // Integer division truncates toward zero: 4096 / 3 gives 1365, and -7 / 2 gives -3.
  return std::to_string(allocation / count);
}

void PrintGroupTable(kit::terminal::UI& ui, const std::vector<models::Group>& groups,
                     std::string_view label) {
  // Groups print in the order given, each ending with its blank line or lines.
  for (const auto& group : groups) printGroup(ui, group, label);
}

}  // namespace qst::commands
