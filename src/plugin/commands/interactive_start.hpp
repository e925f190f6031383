// Starting a database's own client program with the command line, environment
// and certificate that the data service composed for a connection.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/environment.hpp"
#include "kit/core/result.hpp"
#include "plugin/models/records.hpp"

namespace qst::commands {

// The program `bin` as the search path `path` (a PATH value) finds it: a name
// with a "/" is taken as it is; otherwise the first executable regular file of
// that name in the absolute directories of `path` (empty and relative entries
// are skipped, so nothing is picked up from the working directory). The error
// reads like: exec: "psql": executable file not found in $PATH
kit::Result<std::string> LookPath(std::string_view bin, std::string_view path);

// Decodes the Base64 certificate and writes it under `certRoot` as the last
// path component of `name` (creating the root, mode 0744, when missing),
// through the environment. The file is created with mode 0600 and only when
// nothing exists at that path: an existing file, or a symbolic link, is left
// untouched and is no error.
kit::Status WriteCert(kit::Environment& env, const std::string& certRoot, std::string_view name,
                      std::string_view base64);

// The inherited entries followed by the added ones; an added name replaces an
// inherited (or earlier added) entry of the same name.
std::vector<std::string> MergeEnvironment(std::vector<std::string> inherited,
                                          const std::map<std::string, std::string>& added);

// Runs the client of the command-line section: looked up on the environment's
// PATH, its certificate written (WriteCert), the first argument list followed
// by every positional argument after the first "--" of `positional`, the
// merged environment and the inherited standard streams, and waits for it. A
// section without an argument list, a client that cannot be found or started,
// or one that ends with a status other than 0 is an error.
kit::Status StartCommand(kit::Environment& env, const models::CLIConnection& cli,
                         const std::vector<std::string>& positional, const std::string& certRoot);

}  // namespace qst::commands
