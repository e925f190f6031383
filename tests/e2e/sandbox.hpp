// A fresh, empty home directory for one end-to-end case, and runs of the built
// plug-in program inside it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/process.hpp"

namespace e2e {

// The built plug-in program (build/quillstone).
std::string QuillstoneBinary();
// The source tree, for expected outputs kept in files.
std::string SourceDir();
// The whole contents of a file, "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

class Sandbox {
 public:
  // Creates a new empty directory under the temporary directory.
  Sandbox();
  // Removes it with everything in it.
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& Home() const { return home_; }

  // The environment of every run: PATH, HOME and NORVALECLOUD_HOME (both the
  // sandbox), nothing else of the test's own environment. Add or change
  // entries before a run.
  std::map<std::string, std::string> env;

  // Runs the plug-in program with `args` in the sandbox (also its working
  // directory), feeding `input` to its standard input.
  ProcessResult Run(const std::vector<std::string>& args, const std::string& input = "") const;

  // Every path under the sandbox, relative to it, sorted.
  std::vector<std::string> Files() const;

 private:
  std::filesystem::path home_;
};

}  // namespace e2e
