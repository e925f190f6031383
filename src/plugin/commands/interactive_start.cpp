/*
 * Finds and starts a database's client program for a connection. StartCommand runs the steps in
 * order: it checks the argument list, resolves the binary with LookPath, writes the certificate
 * with WriteCert, builds argv, and merges the environment with MergeEnvironment. It then runs the
 * process and waits for it. Any failure before the launch stops the command, so nothing is
 * started. The helpers in the anonymous namespace test a candidate file with stat and access, and
 * shape the error text.
 */
#include "plugin/commands/interactive_start.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "kit/encoding/base64.hpp"
#include "plugin/commands/certificate_file.hpp"

namespace qst::commands {

namespace {

// strerror text has its first letter lowered so it reads as the tail of a sentence after ": ".
// Only that one character changes.
std::string reasonText(int error) {
  std::string reason = std::strerror(error);
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
  return reason;
}

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// 0 when `file` is an executable regular file, else the errno that says why not.
int executableFile(const std::string& file) {
  // stat follows symbolic links, so a link to an executable regular file passes. A directory is
  // refused with EACCES, because access with X_OK would accept it for its search permission.
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EACCES;
  if (::access(file.c_str(), X_OK) != 0) return errno;
  return 0;
}

std::string entryName(std::string_view entry) {
  // The text before the first "="; an entry without "=" yields its whole text, since find returns
  // npos and substr keeps everything.
  return std::string(entry.substr(0, entry.find('=')));
}

}  // namespace

kit::Result<std::string> LookPath(std::string_view bin, std::string_view path) {
  // A name with a slash, relative or absolute, is checked as given and never searched for.
  if (bin.find('/') != std::string_view::npos) {
    const std::string file(bin);
    if (const int error = executableFile(file); error != 0) {
      return kit::Fail("exec: " + quoted(bin) + ": stat " + file + ": " + reasonText(error));
    }
    return file;
  }
  if (!bin.empty()) {
    std::string_view rest = path;
    for (;;) {
      const auto colon = rest.find(':');
      const std::string_view directory = rest.substr(0, colon);
      // Empty and relative entries are skipped, so "::/usr/bin" only ever tries /usr/bin.
      if (!directory.empty() && directory.front() == '/') {
        std::string file(directory);
        // The slash is added only when missing: "/usr/bin" and "/usr/bin/" with "psql" both give
        // "/usr/bin/psql".
        if (file.back() != '/') file += '/';
        file += bin;
        if (executableFile(file) == 0) return file;
      }
      // The segment after the last colon is tried before the loop ends. A trailing colon leaves an
      // empty last segment, which is skipped.
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  // An empty bin reaches this point without any search.
  return kit::Fail("exec: " + quoted(bin) + ": executable file not found in $PATH");
}

kit::Status WriteCert(kit::Environment& env, const std::string& certRoot, std::string_view name,
                      std::string_view base64) {
  // The certificate is decoded and its path resolved before the root is made, so bad input creates
  // nothing on disk.
  KIT_TRY_ASSIGN(const auto bytes, kit::encoding::Base64Decode(base64));
  KIT_TRY_ASSIGN(const auto path, CertificatePath(certRoot, name));
  MakeCertificateRoot(certRoot);
  kit::WriteOptions options;
  // Never replaces anything, a symbolic link (dangling or not) included.
  options.existing = kit::WriteOptions::Existing::CreateOnly;
  options.mode = 0600;
  options.keepOwnerAndMode = true;
  auto written = env.WriteFile(path, bytes, options);
  // EEXIST means something is already at the path. That counts as success, so a rerun reuses the
  // certificate already written.
  if (!written && written.error().status == EEXIST) return {};
  return written;
}

std::vector<std::string> MergeEnvironment(std::vector<std::string> inherited,
                                          const std::map<std::string, std::string>& added) {
  for (const auto& [name, value] : added) {
    // A name that cannot stand left of "=" would set some other variable.
    if (name.empty() || name.find('=') != std::string::npos) continue;
    // Every inherited entry of that name is dropped, duplicates included, before one is appended.
    // For example, {"A=1","B=2","A=3"} plus {A:"x"} gives {"B=2","A=x"}. Added entries end up in
    // the map's name order.
    std::erase_if(inherited,
                  [&name](const std::string& entry) { return entryName(entry) == name; });
    inherited.push_back(name + "=" + value);
  }
  return inherited;
}

kit::Status StartCommand(kit::Environment& env, const models::CLIConnection& cli,
                         const std::vector<std::string>& positional, const std::string& certRoot) {
  // Checked before the lookup and the certificate write, so a bad section leaves no file behind.
  if (cli.Arguments.empty()) {
    return kit::Fail("The connection's command-line section has no argument list to start " +
                     cli.Bin + " with");
  }
  auto program = LookPath(cli.Bin, env.Variable("PATH"));
  if (!program) {
    return kit::Fail("Could not find " + cli.Bin + " on path - Reason: " + program.error().message);
  }
  if (cli.Certificate) {
    if (auto written =
            WriteCert(env, certRoot, cli.Certificate->Name, cli.Certificate->CertificateBase64);
        !written) {
      return kit::Fail("Could not write certificate " + cli.Certificate->Name +
                       " - Reason: " + written.error().message);
    }
  }
  kit::ProcessSpec launch;
  launch.path = *program;
  // argv[0] is the resolved path, not cli.Bin as written.
  launch.argv.push_back(*program);
  const auto& first = cli.Arguments.front();
  // Only the first argument list is used; any later lists are ignored.
  launch.argv.insert(launch.argv.end(), first.begin(), first.end());
  // Only the arguments after the first "--" are passed on. For example, {"mydb","--","-c","select
  // 1"} appends "-c" and "select 1". Without a "--", nothing is appended.
  const auto dashes = std::find(positional.begin(), positional.end(), "--");
  if (dashes != positional.end())
    launch.argv.insert(launch.argv.end(), dashes + 1, positional.end());
  launch.env = MergeEnvironment(env.Environ(), cli.Environment);
  KIT_TRY_ASSIGN(const auto exit, env.RunProcess(launch));
  // Any unsuccessful exit becomes an error whose text is ExitText's description of it.
  if (!exit.Succeeded()) return kit::Fail(kit::ExitText(exit));
  return {};
}

}  // namespace qst::commands
