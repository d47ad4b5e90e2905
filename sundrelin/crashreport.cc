/*
 * Formats a failure and the state of its game as plain text, then saves that text through the
 * persistence layer, whose error goes back to the caller.
 */
#include "sundrelin/crashreport.h"

#include <algorithm>
#include <span>

#include "fmt/format.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/settings.h"

namespace sundrelin {

std::string CrashReport(const game& g, uint64_t seed, const crashFailure& failure) {
  std::string out = fmt::format("Sundrelin {} stopped on an internal error.\nseed: {}\nerror: {}\n",
                                Version, seed, failure.Text);
  out += fmt::format("depth: {}\nturn: {}\n", g.Depth, g.Turn);
  if (!failure.Trace.empty()) out += "stack trace:\n" + failure.Trace;
  // A trace may lack its final newline; without a trace the text already ends in one.
  if (!out.ends_with('\n')) out += '\n';
  out += "last messages:\n";
  // The min keeps the unsigned subtraction from wrapping: 50 entries start at 30, 5 entries at 0.
  const size_t first = g.Log.size() - std::min(g.Log.size(), CrashLogLines);
  for (size_t i = first; i < g.Log.size(); ++i) out += g.Log[i].dumpString() + "\n";
  return out;
}

tessera::Error WriteCrashReport(const std::string& dir, const game& g, uint64_t seed,
                                const crashFailure& failure) {
  const std::string text = CrashReport(g, seed, failure);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  return SaveFileIn(SystemFiles(), dir, CrashFileName, std::span(bytes, text.size()));
}

}  // namespace sundrelin
