/*
 * Parse copies the command's flags and appends the help flag, builds an Invocation with every slot
 * at its default, applies environment values, then walks the arguments, filling slots and
 * collecting positionals. At the end it moves the help slot's value into help_ and drops that
 * slot. Every lookup, whether from Parse or the typed getters, is a linear search of the slots
 * through Flag::HasName, so the first flag defining a name wins.
 */
#include "kit/cli/invocation.hpp"

#include <charconv>
#include <limits>
#include <optional>
#include <utility>

#include "kit/cli/quote.hpp"

namespace kit::cli {

namespace {

Flag helpFlag() {
  return BoolFlag("help, h", "show help");
}

std::optional<bool> parseBool(std::string_view text) {
  // Only these exact spellings are accepted. Anything else, including "" or "yes", gives nullopt
  // for the caller to report.
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == no) return false;
  }
  return std::nullopt;
}

// A decimal integer with an optional sign; the error is "parse error" or
// "value out of range".
Result<std::int64_t> parseInt(std::string_view text) {
  bool negative = false;
  // At most one sign is stripped. With "+-1" the second sign stops from_chars at once, and the end
  // check below turns that into a parse error.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return Fail("parse error");
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // Every character must be consumed, so "12x" fails here even though from_chars read 12.
  if (end != text.data() + text.size()) return Fail("parse error");
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
  // A negative value may reach one past INT64_MAX. "-9223372036854775808" has magnitude 2^63 and
  // passes, while "9223372036854775808" is out of range.
  if (ec == std::errc::result_out_of_range || magnitude > kMaxPositive + (negative ? 1 : 0)) {
    return Fail("value out of range");
  }
  if (ec != std::errc()) return Fail("parse error");
  if (!negative) return static_cast<std::int64_t>(magnitude);
  // Negating 2^63 as int64 would overflow, so that magnitude maps straight to the minimum.
  return magnitude == kMaxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                       : -static_cast<std::int64_t>(magnitude);
}

tl::unexpected<Error> usageError(std::string message) {
  return Fail(std::move(message), Error::Kind::Usage);
}

}  // namespace

Invocation::Invocation(std::string commandName, const std::vector<Flag>& flags)
    : commandName_(std::move(commandName)) {
  for (const auto& flag : flags) {
    Slot slot;
    slot.flag = flag;
    slot.stringValue = flag.stringDefault;
    slot.intValue = flag.intDefault;
    slots_.push_back(std::move(slot));
  }
}

std::string Invocation::Arg(std::size_t index) const {
  return index < args_.size() ? args_[index] : std::string();
}

const Invocation::Slot* Invocation::find(std::string_view name) const {
  for (const auto& slot : slots_) {
    if (slot.flag.HasName(name)) return &slot;
  }
  return nullptr;
}

Invocation::Slot* Invocation::find(std::string_view name) {
  // The mutable overload reuses the const search. Casting the result back is sound because *this
  // is not const here.
  return const_cast<Slot*>(std::as_const(*this).find(name));
}

bool Invocation::Bool(std::string_view name) const {
  const auto* slot = find(name);
  // A name that belongs to a string or integer flag also gives false, not an error.
  return slot != nullptr && slot->flag.kind == FlagKind::Bool && slot->boolValue;
}

std::string Invocation::String(std::string_view name) const {
  const auto* slot = find(name);
  return slot != nullptr && slot->flag.kind == FlagKind::String ? slot->stringValue : std::string();
}

std::int64_t Invocation::Int(std::string_view name) const {
  const auto* slot = find(name);
  return slot != nullptr && slot->flag.kind == FlagKind::Int ? slot->intValue : 0;
}

bool Invocation::IsSet(std::string_view name) const {
  const auto* slot = find(name);
  return slot != nullptr && slot->set;
}

Result<Invocation> Parse(std::string commandName, const std::vector<Flag>& flags,
                         const std::vector<std::string>& args, const Environment& env) {
  // The help flag goes last, after the command's flags, so the pop at the end removes exactly it.
  // A command flag also named "h" or "help" is found first and shadows it.
  auto withHelp = flags;
  withHelp.push_back(helpFlag());
  Invocation invocation(std::move(commandName), withHelp);

  // The environment pass runs before the arguments, so the command line overrides it. Values taken
  // from here never mark a slot as set.
  for (auto& slot : invocation.slots_) {
    if (slot.flag.envVar.empty()) continue;
    const auto value = env.Getenv(slot.flag.envVar);
    if (!value) continue;
    switch (slot.flag.kind) {
      case FlagKind::String:
        // A defined but empty variable does replace a string default with "".
        slot.stringValue = *value;
        break;
      case FlagKind::Int: {
        auto parsed = parseInt(*value);
        if (!parsed) {
          return usageError("could not parse " + Quote(*value) + " as int value for flag " +
                            slot.flag.Names().front() + ": " + parsed.error().message);
        }
        slot.intValue = *parsed;
        break;
      }
      case FlagKind::Bool: {
        // An empty variable leaves a boolean flag at its default. For an integer flag, the same
        // empty value reaches parseInt and fails as a parse error.
        if (value->empty()) break;
        auto parsed = parseBool(*value);
        if (!parsed) {
          return usageError("could not parse " + Quote(*value) + " as bool value for flag " +
                            slot.flag.Names().front() + ": parse error");
        }
        slot.boolValue = *parsed;
        break;
      }
    }
  }

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // With {"a", "--", "-x"} the positionals become {"a", "--", "-x"}. With {"--", "-x"} they
    // become {"-x"}, because no positional came before.
    if (arg == "--") {
      if (!invocation.args_.empty()) invocation.args_.push_back(arg);
      invocation.args_.insert(invocation.args_.end(), args.begin() + i + 1, args.end());
      break;
    }
    // A lone "-" and any word without a leading dash are positional, and flags may follow them.
    if (arg.size() < 2 || arg[0] != '-') {
      invocation.args_.push_back(arg);
      continue;
    }
    std::string_view name(arg);
    // One or two dashes are stripped. "---x" leaves "-x" and "-=v" leaves "=v", and both are
    // rejected just below.
    name.remove_prefix(arg[1] == '-' ? 2 : 1);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return usageError("bad flag syntax: " + arg);
    }
    std::optional<std::string> value;
    // The split is at the first '=', so "--opt=a=b" gives the value "a=b" and "--opt=" gives "".
    if (const auto eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    auto* slot = invocation.find(name);
    if (slot == nullptr) {
      // The message shows one dash whatever was typed.
      return usageError("flag provided but not defined: -" + std::string(name));
    }
    // A boolean flag never consumes the next argument. With "-v false", v is true and "false"
    // becomes a positional.
    if (slot->flag.kind == FlagKind::Bool) {
      bool on = true;
      if (value) {
        auto parsed = parseBool(*value);
        if (!parsed) {
          return usageError("invalid boolean value " + Quote(*value) + " for -" +
                            std::string(name) + ": parse error");
        }
        on = *parsed;
      }
      slot->boolValue = on;
      slot->set = true;
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        return usageError("flag needs an argument: -" + std::string(name));
      }
      // The next argument is taken as it is, even when it starts with a dash: "-o -x" sets o to
      // "-x".
      value = args[++i];
    }
    if (slot->flag.kind == FlagKind::Int) {
      auto parsed = parseInt(*value);
      if (!parsed) {
        return usageError("invalid value " + Quote(*value) + " for flag -" + std::string(name) +
                          ": " + parsed.error().message);
      }
      slot->intValue = *parsed;
    } else {
      slot->stringValue = *value;
    }
    // A repeated flag overwrites the value of its earlier occurrence.
    slot->set = true;
  }

  // The help slot is still last here. Once it is popped, Bool("help") gives false and only
  // HelpRequested reports it.
  invocation.help_ = invocation.slots_.back().boolValue;
  invocation.slots_.pop_back();
  return invocation;
}

}  // namespace kit::cli
