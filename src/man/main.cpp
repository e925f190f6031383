// Writes the manual page quillstone(1) from the command table:
//   quillstone-man OUTPUT
#include <fstream>
#include <iostream>

#include "man/man_page.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/core/plugin.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quillstone-man OUTPUT\n";
    return 2;
  }
  if (qst::kPluginVersion.String() != QST_PROJECT_VERSION) {
    std::cerr << "quillstone-man: the plug-in is version " << qst::kPluginVersion.String()
              << " but the project (and so the package) is " << QST_PROJECT_VERSION << "\n";
    return 1;
  }
  // The page names the default certificate root by its place under the
  // configuration directory, as its FILES section describes it.
  const qst::CommandDefaults defaults{.certRoot = "CONFIG/plugins/qst/qstcerts"};
  std::vector<qst::Metadata> commands;
  for (const qst::Command& command : qst::CommandTable(defaults)) {
    commands.push_back(command.metadata);
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << qst::man::RenderManPage(commands, qst::kPluginVersion);
  out.close();
  if (!out) {
    std::cerr << "quillstone-man: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
