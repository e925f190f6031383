// The twenty commands of the "qst" namespace: one factory per command (each
// defined in the command's own file) and the command table that lists them in
// the order of the metadata, the parser and the general help.
#pragma once

#include <memory>
#include <vector>

#include "plugin/core/command.hpp"

namespace qst::commands {

std::unique_ptr<Command> NewBackupShow(const CommandDefaults& defaults);  // backup-show
std::unique_ptr<Command> NewDeploymentBackupNow(
    const CommandDefaults& defaults);  // deployment-backup-now
std::unique_ptr<Command> NewDeploymentBackupsList(
    const CommandDefaults& defaults);  // deployment-backups-list
std::unique_ptr<Command> NewDeployablesGroupsShow(
    const CommandDefaults& defaults);  // deployables-groups-show
std::unique_ptr<Command> NewDeployablesShow(const CommandDefaults& defaults);   // deployables-show
std::unique_ptr<Command> NewDeploymentAbout(const CommandDefaults& defaults);   // deployment-about
std::unique_ptr<Command> NewDeploymentCacert(const CommandDefaults& defaults);  // deployment-cacert
std::unique_ptr<Command> NewDeploymentConnections(
    const CommandDefaults& defaults);  // deployment-connections
std::unique_ptr<Command> NewDeploymentGroupsSet(
    const CommandDefaults& defaults);  // deployment-groups-set
std::unique_ptr<Command> NewDeploymentGroups(const CommandDefaults& defaults);  // deployment-groups
std::unique_ptr<Command> NewDeploymentTasksList(
    const CommandDefaults& defaults);  // deployment-tasks-list
std::unique_ptr<Command> NewDeploymentUserCreate(
    const CommandDefaults& defaults);  // deployment-user-create
std::unique_ptr<Command> NewDeploymentUserDelete(
    const CommandDefaults& defaults);  // deployment-user-delete
std::unique_ptr<Command> NewDeploymentUserPassword(
    const CommandDefaults& defaults);  // deployment-user-password
std::unique_ptr<Command> NewDeploymentWhitelistAdd(
    const CommandDefaults& defaults);  // deployment-whitelist-add
std::unique_ptr<Command> NewDeploymentWhitelistDelete(
    const CommandDefaults& defaults);  // deployment-whitelist-delete
std::unique_ptr<Command> NewDeploymentWhitelistList(
    const CommandDefaults& defaults);  // deployment-whitelist-list
std::unique_ptr<Command> NewDeploymentConfiguration(
    const CommandDefaults& defaults);  // deployment-configuration
std::unique_ptr<Command> NewDeployments(const CommandDefaults& defaults);  // deployments
std::unique_ptr<Command> NewTaskShow(const CommandDefaults& defaults);     // task-show

}  // namespace qst::commands

namespace qst {

// The factories of the twenty commands, in table order.
std::vector<CommandFactory> CommandTable();

}  // namespace qst
