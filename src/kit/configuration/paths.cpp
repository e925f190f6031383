/*
 * Derives the tool's file locations from environment variables and the file system, keeping no
 * state between calls. CleanPath normalizes a path purely as text, and JoinPath relies on it.
 * Every location starts from UserHomeDir, picks the configuration directory by whether the
 * current-name entry exists, and then appends fixed components.
 */
#include "kit/configuration/paths.hpp"

#include <sys/stat.h>

#include <vector>

#include "kit/configuration/env.hpp"

namespace kit::configuration {

std::string CleanPath(std::string_view path) {
  bool rooted = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The `<=` also visits the text after the last slash, which is empty when the path ends in one;
  // for example, "a//b/./../c" gives a, then b, then ".." removes b, then c, so the result is
  // "a/c".
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == ".") {
      // dropped
    } else if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
    } else {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back('/');
    out.append(parts[i]);
  }
  return out.empty() ? "." : out;
}

std::string JoinPath(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (auto part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined.push_back('/');
    joined.append(part);
  }
  // An all-empty list gives "" rather than CleanPath's "."; {"", "x/"} gives "x".
  return joined.empty() ? "" : CleanPath(joined);
}

std::string UserHomeDir(const Environment& env) {
  if (std::string home = EnvHome.Get(env); !home.empty()) return home;
  // The concatenation is empty only when both variables are empty.
  if (std::string home = env.Variable("HOMEDRIVE") + env.Variable("HOMEPATH"); !home.empty())
    return home;
  if (std::string home = env.Variable("USERPROFILE"); !home.empty()) return home;
  // The variables above describe other platforms; here the user's home is HOME.
  return env.Variable("HOME");
}

std::string ConfigDir(const Environment& env) {
  std::string home = UserHomeDir(env);
  std::string current = JoinPath({home, ".norvalecloud"});
  struct stat status {};
  // stat succeeds for anything at that path, so a plain file with that name selects it too.
  if (::stat(current.c_str(), &status) == 0) return current;
  return JoinPath({home, ".stratos"});
}

std::string ConfigFilePath(const Environment& env) {
  return JoinPath({ConfigDir(env), "config.json"});
}

std::string PluginRepoDir(const Environment& env) {
  return JoinPath({ConfigDir(env), "plugins"});
}

std::string PluginDir(const Environment& env, std::string_view pluginName) {
  return JoinPath({PluginRepoDir(env), pluginName});
}

std::string CFHome(const Environment& env) {
  return ConfigDir(env);
}

std::string CFConfigDir(const Environment& env) {
  return JoinPath({CFHome(env), ".cf"});
}

std::string CFConfigFilePath(const Environment& env) {
  return JoinPath({CFConfigDir(env), "config.json"});
}

}  // namespace kit::configuration
