/*
 * Parses the top-level command line, dispatches to a command's action, and builds the help texts.
 * Run first consumes the application's own leading flags, then resolves the command name through
 * Find. When Find fails, Run falls back to a built-in help command that helpCommand builds on
 * demand, or offers close names from Suggestions when nothing matches. The command's own arguments
 * go through Parse. A rejected line is reported with CommandHelp, on standard error when the
 * boolean flag named by documentFlag is on the line. CommandHelp and AppHelp lay out their rows
 * with AlignColumns, which pads by character count rather than by bytes.
 */
#include "kit/cli/app.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "kit/cli/quote.hpp"
#include "kit/core/text.hpp"

namespace kit::cli {

namespace {

constexpr std::string_view kHelpUsage = "Shows a list of commands or help for one command";

// Characters, not bytes: every byte that does not continue a UTF-8 sequence.
std::size_t displayLength(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Bytes of the form 10xxxxxx continue a sequence, so "é" (two bytes) counts as one and padding
    // stays aligned for non-ASCII cells.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string prefixedNames(const Flag& flag) {
  std::string cell;
  for (const auto& name : flag.Names()) {
    if (!cell.empty()) cell += ", ";
    // One-letter names get one dash, longer names two; names {"user","u"} on a value flag give
    // "--user value, -u value".
    cell += (name.size() == 1 ? "-" : "--") + name;
    if (flag.TakesValue()) cell += " value";
  }
  return cell;
}

enum class GlobalFlag { Help, Version, Unknown, BadSyntax };

// A leading argument of the application: "-h"/"--help", "-v"/"--version".
GlobalFlag classifyGlobal(const std::string& arg, std::string& name) {
  std::string_view rest(arg);
  // Run only calls this for arguments of at least two bytes that start with '-', so arg[1] exists;
  // "--x" and "-x" both reduce to "x".
  rest.remove_prefix(arg[1] == '-' ? 2 : 1);
  // For example, "---x" and "-=x" are bad syntax.
  if (rest.empty() || rest[0] == '-' || rest[0] == '=') return GlobalFlag::BadSyntax;
  // Any "=value" part is dropped, so "--help=false" still shows help.
  name = std::string(rest.substr(0, rest.find('=')));
  if (name == "help" || name == "h") return GlobalFlag::Help;
  if (name == "version" || name == "v") return GlobalFlag::Version;
  return GlobalFlag::Unknown;
}

// Whether the arguments before any "--" set the boolean flag `flagName` of
// `command` (the last mention counts), read without a full parse because they
// may not parse at all.
bool boolFlagGiven(const Command& command, std::string_view flagName,
                   const std::vector<std::string>& args) {
  // Only a bool flag counts: a string flag with that name makes the result false.
  const auto flag = std::find_if(command.flags.begin(), command.flags.end(), [&](const Flag& f) {
    return f.kind == FlagKind::Bool && f.HasName(flagName);
  });
  if (flagName.empty() || flag == command.flags.end()) return false;
  bool given = false;
  for (const auto& arg : args) {
    if (arg == "--") break;
    // Positional arguments and a lone "-" are skipped, not treated as the end of the flags.
    if (arg.size() < 2 || arg[0] != '-') continue;
    std::string_view rest(arg);
    rest.remove_prefix(arg[1] == '-' ? 2 : 1);
    const auto equals = rest.find('=');
    if (!flag->HasName(rest.substr(0, equals))) continue;
    if (equals == std::string_view::npos) {
      given = true;
      continue;
    }
    const auto value = rest.substr(equals + 1);
    // Only these spellings mean true; any other value counts as false. For example, "--json=true
    // --json=0" gives false, because the last mention wins.
    given = value == "1" || value == "t" || value == "T" || value == "TRUE" || value == "true" ||
            value == "True";
  }
  return given;
}

// Levenshtein distance of two byte strings.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // Uses a single row of the distance table: row[j] is the distance from a's first i bytes to b's
  // first j, and diagonal saves the old row[j-1]. For example, "lst" and "list" are at distance 1.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // The three terms are deletion, insertion and substitution.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> Suggestions(const std::vector<Command>& commands, std::string_view word) {
  constexpr std::size_t kMaxDistance = 2;
  constexpr std::size_t kMinPrefix = 3;
  // A prefix match ranks after every near miss.
  constexpr std::size_t kPrefixScore = kMaxDistance + 1;
  std::vector<std::pair<std::size_t, std::string>> close;
  for (const auto& command : commands) {
    std::optional<std::pair<std::size_t, std::string>> best;
    // Both the name and the short name are tried; ties keep the name, because it comes first and
    // only a strictly lower score replaces it.
    for (const std::string& candidate : {command.name, command.shortName}) {
      if (candidate.empty()) continue;
      std::size_t score = editDistance(word, candidate);
      if (score > kMaxDistance) {
        // A distant word counts only as a prefix of at least three characters: "dep" matches
        // "deployments" with score 3, "de" does not.
        if (word.size() < kMinPrefix || !candidate.starts_with(word)) continue;
        score = kPrefixScore;
      }
      if (!best || score < best->first) best.emplace(score, candidate);
    }
    if (best) close.push_back(std::move(*best));
  }
  // The stable sort keeps command order among equal scores.
  std::stable_sort(close.begin(), close.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (auto& entry : close) names.push_back(std::move(entry.second));
  return names;
}

FlagHelp DescribeFlag(const Flag& flag) {
  std::string defaultText;
  // An empty string default shows no hint, an int default always shows one (0 included), and bool
  // flags never show one.
  if (flag.kind == FlagKind::String && !flag.stringDefault.empty()) {
    defaultText = " (default: " + Quote(flag.stringDefault) + ")";
  } else if (flag.kind == FlagKind::Int) {
    defaultText = " (default: " + std::to_string(flag.intDefault) + ")";
  }
  // Trim removes the leading space when usage is empty: usage "" with int default 5 gives
  // "(default: 5)".
  std::string usage(Trim(flag.usage + defaultText));
  if (!flag.envVar.empty()) usage += " [%" + flag.envVar + "%]";
  return {prefixedNames(flag), usage};
}

std::string AlignColumns(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, displayLength(row.first));
  std::string text;
  for (const auto& [cell, rest] : rows) {
    text += cell;
    // Width is the largest display length, so the subtraction cannot underflow and every cell gets
    // at least two spaces.
    text.append(width + 2 - displayLength(cell), ' ');
    text += rest;
    text += '\n';
  }
  return text;
}

std::string CommandHelp(const Command& command) {
  std::string text = "NAME:\n   " + command.name + " - " + command.description + "\n\nUSAGE:\n   " +
                     command.usage + "\n";
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& flag : command.flags) {
    if (flag.hidden) continue;
    auto help = DescribeFlag(flag);
    // The three-space indent belongs to the cell, so it counts toward the column width.
    rows.emplace_back("   " + help.names, help.usage);
  }
  if (!rows.empty()) text += "\nOPTIONS:\n" + AlignColumns(rows);
  text += "\n";
  return text;
}

Command App::helpCommand(std::string_view programName) const {
  Command help;
  help.name = "help";
  help.shortName = "h";
  help.usage = std::string(programName) + " help [command]";
  help.description = std::string(kHelpUsage);
  return help;
}

const Command* App::Find(std::string_view name) const {
  for (const auto& command : commands) {
    // Commands are searched in order and the first match wins; only the entries of `commands` are
    // searched, so callers match "help" and "h" themselves.
    if (command.HasName(name)) return &command;
  }
  return nullptr;
}

int App::ShowCommandHelp(std::ostream& out, std::ostream& err, std::string_view name,
                         std::string_view programName) const {
  if (const auto* command = Find(name)) {
    out << CommandHelp(*command);
    out.flush();
    return kExitOk;
  }
  // This branch is reached only when no user command has these names, because Find runs first.
  if (name == "help" || name == "h") {
    // An empty programName falls back to the application's own name.
    out << CommandHelp(helpCommand(programName.empty() ? this->name : programName));
    out.flush();
    return kExitOk;
  }
  err << "No help topic for '" << name << "'\n";
  err.flush();
  return kExitUnknownCommand;
}

std::string App::AppHelp(std::string_view programName) const {
  std::string text = "NAME:\n   " + name + " - " + usage + "\n\nUSAGE:\n   " +
                     std::string(programName) +
                     " [global options] command [command options] [arguments...]\n\nVERSION:\n   " +
                     version + "\n\nCOMMANDS:\n";
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& command : commands) {
    std::string names = command.name;
    if (!command.shortName.empty()) names += ", " + command.shortName;
    rows.emplace_back("   " + names, command.usage);
  }
  // Help is listed last, after every user command.
  rows.emplace_back("   help, h", std::string(kHelpUsage));
  text += AlignColumns(rows);
  text += "\nGLOBAL OPTIONS:\n";
  text += AlignColumns({{"   --help, -h", "show help"}, {"   --version, -v", "print the version"}});
  return text;
}

int App::Run(Environment& env, const std::vector<std::string>& args) const {
  auto& out = env.Out();
  // args[0] is the program name; with empty args the application's name stands in and scanning
  // starts at index 0.
  const std::string programName = args.empty() ? name : args.front();
  std::size_t next = args.empty() ? 0 : 1;

  // Options of the application itself stand before the command name.
  while (next < args.size() && args[next].size() >= 2 && args[next][0] == '-') {
    const auto& arg = args[next];
    if (arg == "--") {
      ++next;
      // "--" ends the global options, so the next argument is the command name even when it starts
      // with '-'.
      break;
    }
    std::string flagName;
    switch (classifyGlobal(arg, flagName)) {
      case GlobalFlag::Help:
        out << AppHelp(programName);
        out.flush();
        return kExitOk;
      case GlobalFlag::Version:
        out << name << " version " << version << "\n";
        out.flush();
        return kExitOk;
      case GlobalFlag::Unknown:
        out << "Incorrect Usage: flag provided but not defined: -" << flagName << "\n\n"
            << AppHelp(programName);
        out.flush();
        return kExitFailed;
      case GlobalFlag::BadSyntax:
        out << "Incorrect Usage: bad flag syntax: " << arg << "\n\n" << AppHelp(programName);
        out.flush();
        return kExitFailed;
    }
  }
  // With no command left, the general help is printed and the status is 0.
  if (next >= args.size()) {
    out << AppHelp(programName);
    out.flush();
    return kExitOk;
  }

  const std::string& commandName = args[next];
  const std::vector<std::string> rest(args.begin() + next + 1, args.end());
  const Command* command = Find(commandName);
  // A user command named "help" or "h" shadows the built-in one.
  const bool isHelp = command == nullptr && (commandName == "help" || commandName == "h");
  // help is a local that lives to the end of Run, so the pointer set on the next line stays valid
  // through Parse and the dispatch.
  const Command help = helpCommand(programName);
  if (isHelp) command = &help;
  if (command == nullptr) {
    auto& err = env.Err();
    err << "No help topic for '" << commandName << "'\n";
    for (const auto& suggestion : Suggestions(commands, commandName)) {
      err << "Did you mean: " << suggestion << "?\n";
    }
    err.flush();
    return kExitUnknownCommand;
  }

  // Parse is given the command's full name even when the short name was typed.
  auto invocation = Parse(command->name, command->flags, rest, env);
  if (!invocation) {
    // A run that asked for a document keeps standard output for it alone.
    auto& report = boolFlagGiven(*command, documentFlag, rest) ? env.Err() : out;
    report << "Incorrect Usage: " << invocation.error().message << "\n\n" << CommandHelp(*command);
    report.flush();
    return kExitFailed;
  }
  if (invocation->HelpRequested()) {
    out << CommandHelp(*command);
    out.flush();
    return kExitOk;
  }
  // "help" alone prints the general help; otherwise the first argument names the topic and any
  // further arguments are ignored.
  if (isHelp) {
    if (invocation->NArg() == 0) {
      out << AppHelp(programName);
      out.flush();
      return kExitOk;
    }
    return ShowCommandHelp(out, env.Err(), invocation->Arg(0), programName);
  }
  // A command without an action succeeds and prints nothing.
  if (!command->action) return kExitOk;
  const auto status = command->action(*invocation);
  // Output is flushed whatever the action returns; any error maps to status 1.
  out.flush();
  return status ? kExitOk : kExitFailed;
}

}  // namespace kit::cli
