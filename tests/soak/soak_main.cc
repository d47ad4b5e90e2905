// Plays games from each seed given for a number of turns each, checking the game record as it
// goes, and prints a line per seed. On a failure it prints the seed and the messages given to the
// game, and writes them to soak-failure-SEED.txt in the working directory. With --corpus it also
// writes the fuzz targets' seed inputs that the games make: saves and game records at several
// depths, and the configuration. With --digest it writes, for each turn, a digest of the game
// record without its search and sight workspaces to FILE-SEED, so that two builds can be shown to
// play the same games.
//   soak --turns N [--corpus DIR] [--digest FILE] SEED...
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fmt/format.h"
#include "sundrelin/persist/encoding.h"
#include "sundrelin/persist/io.h"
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
  std::fputs("usage: soak --turns N [--corpus DIR] [--digest FILE] SEED...\n", stderr);
  return 2;
}

void writeBytes(const fs::path& path, uint8_t first, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(first));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Saves at a few depths, for the game save target, which reads a compressed save after an odd first
// byte, a bare record after an even one.
void writeCorpus(const fs::path& dir, const sundrelin::game& g) {
  if (g.Depth != 1 && g.Depth != 4 && g.Depth != 8) return;
  const sundrelin::EncodedBytes save = sundrelin::GameSave(g);
  if (save.Err) return;
  const fs::path games = dir / "gamesave_fuzz";
  writeBytes(games / fmt::format("depth{}_save", g.Depth), 1, save.Bytes);
  // Bare records are several times larger: one is enough.
  if (g.Depth == 1) writeBytes(games / "depth1_record", 0, sundrelin::EncodeGame(g));
}

// FNV-1a of the game record without the workspaces of searches and sight, whose state follows
// from how the game computed rather than from what happened in it, and with the player's fresh
// data directory (which the log may name) written as "~".
uint64_t recordDigest(const sundrelin::game& g, const std::string& home) {
  sundrelin::json j = g;
  for (const char* workspace : {"PR", "PRauto", "LightFOV"}) j.erase(workspace);
  const std::string text = j.dump();
  uint64_t h = 14695981039346656037ull;
  auto add = [&h](std::string_view part) {
    for (const char c : part) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  };
  size_t from = 0;
  for (size_t at = text.find(home); at != std::string::npos; at = text.find(home, from)) {
    add(std::string_view(text).substr(from, at - from));
    add("~");
    from = at + home.size();
  }
  add(std::string_view(text).substr(from));
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t turns = 0;
  std::vector<uint64_t> seeds;
  std::string corpus;
  std::string digest;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    try {
      if (arg == "--turns" && i + 1 < argc) {
        turns = std::stoll(argv[++i]);
      } else if (arg == "--corpus" && i + 1 < argc) {
        corpus = argv[++i];
      } else if (arg == "--digest" && i + 1 < argc) {
        digest = argv[++i];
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
    if (!corpus.empty()) {
      player.OnNewDepth = [&corpus](const sundrelin::game& g) { writeCorpus(corpus, g); };
    }
    std::ofstream digests;
    if (!digest.empty()) {
      digests.open(fmt::format("{}-{}", digest, seed));
      player.OnTurn = [&digests, home = home.string()](const sundrelin::game& g) {
        digests << fmt::format("{} {} {:016x}\n", g.Depth, g.Turn, recordDigest(g, home));
      };
    }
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
    if (!corpus.empty()) {
      const sundrelin::EncodedBytes config = sundrelin::ConfigSave(sundrelin::GameConfig());
      if (!config.Err) {
        fs::create_directories(fs::path(corpus) / "config_fuzz");
        std::ofstream(fs::path(corpus) / "config_fuzz" / "default", std::ios::binary)
            .write(reinterpret_cast<const char*>(config.Bytes.data()),
                   static_cast<std::streamsize>(config.Bytes.size()));
      }
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }
  return status;
}
