/*
 * Gives each end-to-end case a home directory of its own, made with mkdtemp under TMPDIR or /tmp
 * and removed with all its contents when the Sandbox is destroyed. Run starts the built program
 * with the sandbox's `env` and with the sandbox as its working directory. Files lists what a run
 * left behind, so a test can compare listings taken before and after.
 */
#include "e2e/sandbox.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

std::string QuillstoneBinary() {
  return QST_BINARY;
}

std::string SourceDir() {
  return QST_SOURCE_DIR;
}

// A file that cannot be opened gives an empty string here, not an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

Sandbox::Sandbox() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quillstone-e2e-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  home_ = pattern;
  const char* path = std::getenv("PATH");
  // This map replaces the test's whole environment, so a run sees only PATH and the two home
  // variables.
  env = {{"PATH", path != nullptr ? path : "/usr/bin:/bin"},
         {"HOME", home_.string()},
         {"NORVALECLOUD_HOME", home_.string()}};
}

Sandbox::~Sandbox() {
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

ProcessResult Sandbox::Run(const std::vector<std::string>& args, const std::string& input) const {
  ProcessOptions options;
  options.program = QuillstoneBinary();
  options.args = args;
  options.env = env;
  options.input = input;
  options.workingDirectory = home_.string();
  return RunProcess(options);
}

std::vector<std::string> Sandbox::Files() const {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_)) {
    files.push_back(std::filesystem::relative(entry.path(), home_).string());
  }
  // Sorted so that two listings compare equal whatever order the directory walk returns.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace e2e
