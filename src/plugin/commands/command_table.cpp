/*
 * Lists the address of each command's New function, in the order of the header's QST_COMMANDS
 * list; unlike the inline overload there, no command is built until a caller invokes a factory.
 */
#include "plugin/commands/command_table.hpp"

namespace qst {

std::vector<CommandFactory> CommandTable() {
  using namespace commands;
  // Keep these entries in the same order as QST_COMMANDS so that both forms of the table agree.
  return {
      &NewBackupShow,
      &NewDeploymentBackupNow,
      &NewDeploymentBackupsList,
      &NewDeployablesGroupsShow,
      &NewDeployablesShow,
      &NewDeploymentAbout,
      &NewDeploymentCacert,
      &NewDeploymentConnections,
      &NewDeploymentGroupsSet,
      &NewDeploymentGroups,
      &NewDeploymentTasksList,
      &NewDeploymentUserCreate,
      &NewDeploymentUserDelete,
      &NewDeploymentUserPassword,
      &NewDeploymentWhitelistAdd,
      &NewDeploymentWhitelistDelete,
      &NewDeploymentWhitelistList,
      &NewDeploymentConfiguration,
      &NewDeployments,
      &NewTaskShow,
  };
}

}  // namespace qst
