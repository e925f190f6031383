// The flag definitions of the command table, built afresh on every call.
#pragma once

#include <string>

#include "kit/cli/flag.hpp"

namespace qst::flags {

// Short names are unique only within one command. -s means --scheduled, --stable, --save or
// --start depending on which command lists the flag, and -c means --certroot or --cpu.
inline kit::cli::Flag Json() {
  return kit::cli::BoolFlag("json, j", "Results as JSON");
}
inline kit::cli::Flag Nowait() {
  return kit::cli::BoolFlag("nowait, n", "Do not wait for command completion");
}
inline kit::cli::Flag Scheduled() {
  return kit::cli::BoolFlag("scheduled, s", "Show only scheduled backups");
}
inline kit::cli::Flag First() {
  return kit::cli::BoolFlag("first, f", "Show only first/most recent backup");
}
inline kit::cli::Flag Stable() {
  return kit::cli::BoolFlag("stable, s", "Only stable versions");
}
inline kit::cli::Flag Preferred() {
  return kit::cli::BoolFlag("preferred, p", "Only Preferred versions");
}
// AllAbout, AllConnections and AllDeployments share the name all/-a and differ only in help text;
// each command in the table lists at most one of them.
inline kit::cli::Flag AllAbout() {
  return kit::cli::BoolFlag("all, a", "All results");
}
inline kit::cli::Flag AllConnections() {
  return kit::cli::BoolFlag("all, a", "List all connection data");
}
inline kit::cli::Flag AllDeployments() {
  return kit::cli::BoolFlag("all, a", "Show CRNs");
}
inline kit::cli::Flag User() {
  return kit::cli::StringFlag("user, u", "User id");
}
inline kit::cli::Flag Password() {
  return kit::cli::StringFlag("password, p", "Password");
}
// The command line's value, else CERTROOT when defined (even empty), else
// `defaultRoot`.
inline kit::cli::Flag CertRoot(const std::string& defaultRoot) {
  return kit::cli::StringFlag("certroot, c", "Certificate Root", defaultRoot, "CERTROOT");
}
inline kit::cli::Flag Only() {
  return kit::cli::StringFlag("only, o", "Show only (cli or app)");
}
inline kit::cli::Flag Save() {
  return kit::cli::BoolFlag("save, s", "Save cert using its name in certroot");
}
inline kit::cli::Flag Start() {
  return kit::cli::BoolFlag("start, s", "Starts an interactive connection.");
}
// Memory, Cpu and Disk are integer flags. deployment-groups-set tests them with IsSet, so an
// explicit 0 still counts as given and is sent.
inline kit::cli::Flag Memory() {
  return kit::cli::IntFlag("memory, m", "Memory size in MB");
}
inline kit::cli::Flag Cpu() {
  return kit::cli::IntFlag("cpu, c", "CPU count");
}
// Disk has only a long name; -d is not defined here.
inline kit::cli::Flag Disk() {
  return kit::cli::IntFlag("disk", "Disk size in MB");
}

}  // namespace qst::flags
