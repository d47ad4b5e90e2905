// The comparison of the benchmark programs against libtcod: they run interleaved repetitions by
// default and end with a table of ours / libtcod, one line per pair of benchmarks named
// "kind/ours/shape..." and "kind/tcod/shape..." (or "kind.part/ours/shape..." for a part of our
// work against the peer's whole), from the medians of the repetitions. The table says how each
// side was built and what else a reader needs to weigh it, on lines beginning "note ".
#pragma once

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "benchmark/benchmark.h"

namespace bench {

// How the two sides were built: ours by this build's compiler and flags (BENCH_OUR_BUILD, set by
// the build), libtcod as Debian builds its packages.
inline std::vector<std::string> BuildNotes(const std::string& tcodVersion) {
  return {std::string("ours: built by ") + BENCH_OUR_BUILD,
          "libtcod " + tcodVersion + ": Debian 12's package, built -O2 (Debian's default flags)"};
}

// The console report, then the ratio of every pair's median times. CPU time is compared, which
// a busy machine disturbs less than wall time when the program is pinned to one core.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<std::string> notes)
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular),
        notes(std::move(notes)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nours / libtcod, median CPU time of the repetitions\n");
    for (const std::string& note : notes) std::printf("note %s\n", note.c_str());
    for (const auto& [name, ours] : medians) {
      const size_t at = name.find("/ours/");
      if (at == std::string::npos) continue;
      // A part of a kind ("kind.part") is compared with the peer's whole kind.
      const std::string kind = name.substr(0, at);
      const std::string peer = kind.substr(0, kind.find('.')) + "/tcod/" + name.substr(at + 6);
      if (auto it = medians.find(peer); it != medians.end() && it->second > 0) {
        std::printf("ratio %-36s %.3f\n", name.c_str(), ours / it->second);
      }
    }
  }

 private:
  std::vector<std::string> notes;
  std::map<std::string, double> medians;
};

// Initializes Google Benchmark with interleaved repetitions, aggregates only and the given
// further defaults; flags given on the command line come later and win. Returns false on flags
// it does not know.
inline bool InitializeInterleaved(int argc, char** argv, int repetitions,
                                  std::vector<std::string> defaults = {}) {
  defaults.insert(defaults.begin(), {"--benchmark_repetitions=" + std::to_string(repetitions),
                                     "--benchmark_enable_random_interleaving=true",
                                     "--benchmark_report_aggregates_only=true"});
  static std::vector<std::string> kept;
  kept = std::move(defaults);
  std::vector<char*> args = {argv[0]};
  for (std::string& flag : kept) args.push_back(flag.data());
  args.insert(args.end(), argv + 1, argv + argc);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  return !benchmark::ReportUnrecognizedArguments(n, args.data());
}

}  // namespace bench
