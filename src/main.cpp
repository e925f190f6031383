// The plug-in's program: the host tool starts it once per request.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ios>
#include <iostream>

#include "kit/context/plugin_context.hpp"
#include "kit/core/environment.hpp"
#include "kit/core/process_guard.hpp"
#include "kit/plugin/plugin.hpp"
#include "kit/trace/trace_transport.hpp"
#include "metadata_document.inc"
#include "plugin/commands/command_table.hpp"
#include "plugin/core/cert_root.hpp"
#include "plugin/core/plugin.hpp"

namespace {

// The metadata answer, as built: the host asks for it often, and nothing of
// the program needs to be set up to give it. A failed write is ignored.
void writeMetadataDocument() {
  const unsigned char* next = kMetadataDocument;
  std::size_t left = sizeof kMetadataDocument;
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    next += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Answers the metadata request and ends the process; any other command line
// returns to the start-up.
void answerMetadataRequest(int argc, char** argv, char** /*envp*/) {
  if (argc != 2 || std::strcmp(argv[1], "SendMetadata") != 0) return;
  kit::GuardProcess();
  writeMetadataDocument();
  ::_exit(0);
}

// The C library calls the functions of this section before any static
// constructor (the C++ streams and locale among them), so the metadata answer
// costs little more than starting the program. Not under the address
// sanitizer, whose runtime starts from the same section.
#if !defined(__SANITIZE_ADDRESS__)
[[gnu::section(".preinit_array"),
  gnu::used]] void (*const kEarlyMetadataAnswer)(int, char**, char**) = answerMetadataRequest;
#endif

}  // namespace

int main(int argc, char** argv) {
  answerMetadataRequest(argc, argv, nullptr);
  kit::GuardProcess();
  // The standard streams keep their own buffers, so an answer reaches the
  // host in as few writes as possible.
  std::ios::sync_with_stdio(false);
  kit::RealEnvironment env;
  // libcurl transports (loaded on first use) with request tracing.
  env.transports = kit::trace::DefaultTransports(env);
  qst::QSTPlugin plugin(env, qst::CommandTable({.certRoot = qst::DefaultCertRoot(env)}));
  const int status = kit::Start(plugin, env, argc, argv);
#if !defined(__SANITIZE_ADDRESS__)
  // The run is over: its token writes have finished and what it printed is
  // flushed here. What is left, freeing memory and closing libraries and
  // connections, the end of the process does at once. (The leak checker needs
  // the normal way out.)
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::_exit(status);
#endif
  return status;
}
