// Checks of the number of positional arguments, done first in every command's
// Run, before any prompt or service request, with the commands' exact texts.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "kit/cli/invocation.hpp"
#include "kit/core/result.hpp"

namespace qst {

namespace usage {
inline constexpr std::string_view kNeedInstance = "Need a name or id for the instance";
inline constexpr std::string_view kNeedInstanceAndGroup =
    "Need a name or id for the instance and id for group";
inline constexpr std::string_view kNeedInstanceAndUser =
    "Need a name or id for the instance and a username";
inline constexpr std::string_view kNeedInstanceIpAndDescription =
    "Need a name or id for the instance, an ip address, and a description";
inline constexpr std::string_view kNeedInstanceAndIp =
    "Need a name or id for the instance and an ip address";
inline constexpr std::string_view kNeedDatabaseType = "Need a database type";
inline constexpr std::string_view kDeployablesShowTakesNoArguments =
    "The deployables-show command does not take arguments, just flags";
inline constexpr std::string_view kConfigurationTakesTwoArguments =
    "Incorrect usage. This command takes two arguments: instance name or ID and settings JSON.";
inline constexpr std::string_view kBackupIdRequired = "Incorrect usage. Backup ID is required.";
inline constexpr std::string_view kTaskIdRequired = "Incorrect usage. Task ID is required.";
inline constexpr std::string_view kOnlyOneArgument =
    "Incorrect usage. Command only accepts one argument.";
}  // namespace usage

// A command-line error with `message`; the texts that begin "Incorrect usage."
// are shown with the command's help.
tl::unexpected<kit::Error> UsageError(std::string_view message);

// Each returns UsageError(message) when the count does not fit.
kit::Status RequireExactly(const kit::cli::Invocation& invocation, std::size_t count,
                           std::string_view message);
kit::Status RequireAtLeast(const kit::cli::Invocation& invocation, std::size_t count,
                           std::string_view message);
kit::Status RequireOneOf(const kit::cli::Invocation& invocation,
                         std::initializer_list<std::size_t> counts, std::string_view message);
// Exactly one identifier: `missing` without one, kOnlyOneArgument with more.
kit::Status RequireOneId(const kit::cli::Invocation& invocation, std::string_view missing);

}  // namespace qst
