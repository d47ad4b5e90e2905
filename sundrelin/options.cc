#include "sundrelin/options.h"

#include <getopt.h>

#include <string_view>

#include "fmt/format.h"

namespace sundrelin {

namespace {

struct optionEntry {
  char name;
  bool takesValue;
  std::string_view description;
};

constexpr optionEntry optionTable[] = {
    {'F', false, "fullscreen"},
    {'c', true, "export the replay (-r) to this asciicast v2 file instead of playing it"},
    {'n', false, "no animations"},
    {'o', true, "log to output file"},
    {'r', true, "path to replay file (_ means default location)"},
    {'v', false, "print version number"},
};

ParsedOptions usageError(const std::string& program, const std::string& problem) {
  return {{}, true, 2, problem + "\n" + Usage(program)};
}

}  // namespace

std::string Usage(const std::string& program) {
  std::string text = fmt::format("Usage of {}:\n", program);
  for (const optionEntry& entry : optionTable) {
    if (entry.takesValue) {
      text += fmt::format("  -{} string\n    \t{}\n", entry.name, entry.description);
    } else {
      text += fmt::format("  -{}\t{}\n", entry.name, entry.description);
    }
  }
  text += "  -h, --help\n    \tshow this help\n";
  return text;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  const std::string program = args.empty() ? "sundrelin" : args[0];
  std::vector<std::string> storage = args.empty() ? std::vector<std::string>{program} : args;
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  static const option longOptions[] = {{"help", no_argument, nullptr, 'h'},
                                       {nullptr, 0, nullptr, 0}};
  ParsedOptions parsed;
  optind = 0;  // start a fresh scan, also when called more than once
  // "+" stops at the first non-option argument; ":" lets us word the errors ourselves.
  for (int c; (c = getopt_long(static_cast<int>(storage.size()), argv.data(), "+:vnr:o:Fc:h",
                               longOptions, nullptr)) != -1;) {
    switch (c) {
      case 'v':
        parsed.Opts.Version = true;
        break;
      case 'n':
        parsed.Opts.NoAnimations = true;
        break;
      case 'r':
        parsed.Opts.Replay = optarg;
        break;
      case 'o':
        parsed.Opts.LogFile = optarg;
        break;
      case 'F':
        parsed.Opts.Fullscreen = true;
        break;
      case 'c':
        parsed.Opts.Cast = optarg;
        break;
      case 'h':
        return {{}, true, 0, Usage(program)};
      case ':':
        return usageError(program, fmt::format("flag needs an argument: -{}", char(optopt)));
      default:
        return usageError(
            program,
            optopt ? fmt::format("flag provided but not defined: -{}", char(optopt))
                   : "flag provided but not defined: " + storage[static_cast<size_t>(optind - 1)]);
    }
  }
  if (!parsed.Opts.Cast.empty() && parsed.Opts.Replay.empty()) {
    return usageError(program, "flag -c needs a replay to export: -r FILE -c OUT.cast");
  }
  return parsed;
}

}  // namespace sundrelin
