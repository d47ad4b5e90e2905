// Plays games from each seed given for a number of turns each, checking the game record as it
// goes, and prints a line per seed. On a failure it prints the seed and the messages given to the
// game, and writes them to soak-failure-SEED.txt in the working directory.
//   soak --turns N SEED...
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "tessera/log.h"
#include "tests/soak/soak_player.h"

namespace {

namespace fs = std::filesystem;

// The game's data directory in a fresh folder of this process.
fs::path freshHome() {
  char tmpl[] = "/tmp/sundrelin-soak-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return {};
  ::unsetenv("LOCALAPPDATA");
  ::setenv("HOME", tmpl, 1);
  return tmpl;
}

void reportFailure(uint64_t seed, const soak::SoakResult& r) {
  const std::string file = fmt::format("soak-failure-{}.txt", seed);
  std::ofstream out(file);
  out << "seed " << seed << "\n" << r.Failure << "\n";
  for (const std::string& input : r.Inputs) out << input << "\n";
  std::fprintf(stderr, "seed %llu FAILED: %s\n  the %zu inputs that reproduce it are in %s\n",
               static_cast<unsigned long long>(seed), r.Failure.c_str(), r.Inputs.size(),
               file.c_str());
}

int usage() {
  std::fputs("usage: soak --turns N SEED...\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t turns = 0;
  std::vector<uint64_t> seeds;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    try {
      if (arg == "--turns" && i + 1 < argc) {
        turns = std::stoll(argv[++i]);
      } else {
        seeds.push_back(std::stoull(arg));
      }
    } catch (const std::exception&) {
      return usage();
    }
  }
  if (turns <= 0 || seeds.empty()) return usage();
  tessera::LogDiscard();
  int status = 0;
  for (const uint64_t seed : seeds) {
    const fs::path home = freshHome();
    if (home.empty()) {
      std::perror("mkdtemp");
      return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    soak::SoakPlayer player(seed);
    const soak::SoakResult r = player.Run(turns);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "seed %llu: %lld turns in %d games, deepest %d, longest game %d turns, %.0f turns/s%s\n",
        static_cast<unsigned long long>(seed), static_cast<long long>(r.Turns), r.Games, r.Deepest,
        r.LongestGame, seconds > 0 ? static_cast<double>(r.Turns) / seconds : 0.0,
        r.Failure.empty() ? "" : ", FAILED");
    std::fflush(stdout);
    if (!r.Failure.empty()) {
      reportFailure(seed, r);
      status = 1;
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }
  return status;
}
