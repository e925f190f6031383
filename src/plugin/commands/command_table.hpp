// The twenty commands of the "qst" namespace, in the order of the metadata,
// the parser and the general help. Each name N of the list is a command file
// that defines `Command NewN(const CommandDefaults&)`, its row of the table: a
// new command is its own file and one line here.
#pragma once

#include <vector>

#include "plugin/core/command.hpp"

#define QST_COMMANDS(X)        \
  X(BackupShow)                \
  X(DeploymentBackupNow)       \
  X(DeploymentBackupsList)     \
  X(DeployablesGroupsShow)     \
  X(DeployablesShow)           \
  X(DeploymentAbout)           \
  X(DeploymentCacert)          \
  X(DeploymentConnections)     \
  X(DeploymentGroupsSet)       \
  X(DeploymentGroups)          \
  X(DeploymentTasksList)       \
  X(DeploymentUserCreate)      \
  X(DeploymentUserDelete)      \
  X(DeploymentUserPassword)    \
  X(DeploymentWhitelistAdd)    \
  X(DeploymentWhitelistDelete) \
  X(DeploymentWhitelistList)   \
  X(DeploymentConfiguration)   \
  X(Deployments)               \
  X(TaskShow)

namespace qst::commands {

#define QST_DECLARE_COMMAND(name) Command New##name(const CommandDefaults& defaults);
QST_COMMANDS(QST_DECLARE_COMMAND)
#undef QST_DECLARE_COMMAND

}  // namespace qst::commands

namespace qst {

// The rows of the twenty commands, in table order.
inline std::vector<Command> CommandTable(const CommandDefaults& defaults) {
#define QST_COMMAND_ROW(name) commands::New##name(defaults),
  return {QST_COMMANDS(QST_COMMAND_ROW)};
#undef QST_COMMAND_ROW
}

}  // namespace qst
