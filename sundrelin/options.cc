/*
 * Turns the command line into a filled options record or into a text to print instead. One table
 * of single-letter options drives both the parser and part of the usage text, so a letter's value
 * type decides how it is read and how it is listed. The parser walks the arguments from left to
 * right, handles whole-word options first, then looks up the letter after the dash. Help and
 * errors return at once with fresh options, dropping what was parsed before them.
 */
#include "sundrelin/options.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "fmt/format.h"

namespace sundrelin {

namespace {

struct optionEntry {
  char name;
  std::string_view valueType;  // empty for a flag without a value
  std::string_view description;
};

// Rows appear in the usage text in this order. A new row also needs its case in setFlag, which
// ignores unknown letters, or in valueOf, which sends them to LogFile.
constexpr optionEntry optionTable[] = {
    {'F', "", "fullscreen"},
    {'c', "string", "export the replay (-r) to this asciicast v2 file instead of playing it"},
    {'n', "", "no animations"},
    {'o', "string", "log to output file"},
    {'r', "string", "path to replay file (_ means default location)"},
    {'s', "uint", "seed of the game's random generators (decimal; default from the clock)"},
    {'v', "", "print version number"},
};

const optionEntry* find(char name) {
  for (const optionEntry& entry : optionTable) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

void setFlag(Options& opts, char name) {
  switch (name) {
    case 'v':
      opts.Version = true;
      break;
    case 'n':
      opts.NoAnimations = true;
      break;
    case 'F':
      opts.Fullscreen = true;
      break;
    default:
      break;
  }
}

// The field an option with a value fills.
std::string& valueOf(Options& opts, char name) {
  switch (name) {
    case 'r':
      return opts.Replay;
    case 'c':
      return opts.Cast;
    default:
      return opts.LogFile;
  }
}

// A decimal number that fits 64 bits, nothing else.
std::optional<uint64_t> parseSeed(std::string_view text) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Requiring ptr to reach the end rejects trailing text: "12x" stops at the x and gives nullopt.
  // A number above 64 bits fails through ec.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

ParsedOptions usageError(const std::string& program, const std::string& problem) {
  return {{}, true, 2, problem + "\n" + Usage(program)};
}

}  // namespace

std::string Usage(const std::string& program) {
  std::string text = fmt::format("Usage of {}:\n", program);
  for (const optionEntry& entry : optionTable) {
    if (!entry.valueType.empty()) {
      text += fmt::format("  -{} {}\n    \t{}\n", entry.name, entry.valueType, entry.description);
    } else {
      text += fmt::format("  -{}\t{}\n", entry.name, entry.description);
    }
  }
  text += "  --runs\n    \tprint the hall of fame and the most recent games, and exit\n";
  text += "  --version\n    \tprint version number (as -v)\n";
  text += "  -h, --help\n    \tshow this help\n";
  text += "  --serve [HOST:]PORT\n    \tserve the game to browsers (HOST defaults to 127.0.0.1)\n";
  text += "  --max-games N\n    \twith --serve, the most games at once (default 64)\n";
  text += "  --max-replays N\n    \twith --serve, the most replays at once (default 16)\n";
  return text;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  const std::string program = args.empty() ? "sundrelin" : args[0];
  ParsedOptions parsed;
  // Options end at the first argument that is not one, or after "--".
  for (size_t i = 1; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") return {{}, true, 0, Usage(program)};
    if (arg == "--runs") {
      parsed.Opts.Runs = true;
      continue;
    }
    if (arg == "--version") {
      parsed.Opts.Version = true;
      continue;
    }
    // The loop condition guarantees a second character here. Only this first letter can take a
    // value: "-rv" sets Replay to "v", while "-vr" is read as a group and fails at r.
    const optionEntry* entry = find(arg[1]);
    if (entry != nullptr && !entry->valueType.empty()) {
      // The value follows, attached or as the next argument.
      if (arg.size() == 2 && i + 1 == args.size()) {
        return usageError(program, "flag needs an argument: " + arg);
      }
      // Advancing i consumes the next argument, so the loop does not read it as an option, even
      // when it starts with a dash.
      std::string value = arg.size() > 2 ? arg.substr(2) : args[++i];
      // The seed is a number, so it must be handled before valueOf, which returns only string
      // fields.
      if (entry->name == 's') {
        parsed.Opts.Seed = parseSeed(value);
        if (!parsed.Opts.Seed) {
          return usageError(program,
                            fmt::format("invalid value \"{}\" for flag -s: parse error", value));
        }
        continue;
      }
      valueOf(parsed.Opts, entry->name) = std::move(value);
      continue;
    }
    // Boolean options, alone or grouped; anything else names the argument as it was typed.
    for (const char c : std::string_view(arg).substr(1)) {
      entry = find(c);
      if (entry == nullptr || !entry->valueType.empty()) {
        return usageError(program, "flag provided but not defined: " + arg);
      }
      setFlag(parsed.Opts, c);
    }
  }
  // Checked after the loop because -c and -r may come in either order.
  if (!parsed.Opts.Cast.empty() && parsed.Opts.Replay.empty()) {
    return usageError(program, "flag -c needs a replay to export: -r FILE -c OUT.cast");
  }
  return parsed;
}

}  // namespace sundrelin
