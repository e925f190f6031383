// Where the host tool keeps its files. Every function computes its answer
// afresh from the environment and the file system; nothing is cached.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "kit/core/environment.hpp"

namespace kit::configuration {

// The shortest equivalent of a slash-separated path: repeated separators, "."
// and resolvable ".." components removed; "" becomes ".".
std::string CleanPath(std::string_view path);
// The non-empty parts joined with "/" and cleaned; "" when every part is empty.
std::string JoinPath(std::initializer_list<std::string_view> parts);

// The home setting (NORVALECLOUD_HOME, STRATOS_HOME) when not empty; otherwise
// HOMEDRIVE followed by HOMEPATH when that is not empty; otherwise USERPROFILE;
// otherwise HOME.
std::string UserHomeDir(const Environment& env);
// home/.norvalecloud when that path exists (file or directory), else home/.stratos.
std::string ConfigDir(const Environment& env);
std::string ConfigFilePath(const Environment& env);  // ConfigDir/config.json
std::string PluginRepoDir(const Environment& env);   // ConfigDir/plugins
std::string PluginDir(const Environment& env, std::string_view pluginName);
std::string CFHome(const Environment& env);            // ConfigDir
std::string CFConfigDir(const Environment& env);       // CFHome/.cf
std::string CFConfigFilePath(const Environment& env);  // CFConfigDir/config.json

}  // namespace kit::configuration
