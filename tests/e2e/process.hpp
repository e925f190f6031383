// Runs a program as a child process with a given argument list, environment,
// working directory and standard input, and captures its standard output,
// standard error and exit status. For end-to-end tests of the built binaries.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct ProcessOptions {
  std::string program;                       // path of the executable
  std::vector<std::string> args;             // arguments after the program name
  std::map<std::string, std::string> env;    // the child's whole environment
  std::string input;                         // written to its standard input, then closed
  std::string workingDirectory;              // "" keeps the current one
  std::chrono::milliseconds timeout{30000};  // the child is killed after it
};

struct ProcessResult {
  std::string out;
  std::string err;
  // The exit status; 128 + the signal number when the child was killed.
  int status = -1;
  bool timedOut = false;
};

// Never throws for a failing child; a program that cannot be started gives
// status 127 and the reason on `err`.
ProcessResult RunProcess(const ProcessOptions& options);

}  // namespace e2e
