// The statistics file on request, the end-of-game summary, and the record of the ended game.
#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sundrelin/interface/model.h"
#include "sundrelin/persist/dump.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/persist/morgue.h"
#include "sundrelin/rules/log.h"
#include "tessera/log.h"
#include "tessera/ui/box.h"
#include "tessera/utf8.h"

namespace sundrelin {

namespace {

// The big pager's columns inside its box.
constexpr size_t summaryWidth = 78;

// line in pieces of at most width code points, broken at the last space that fits, or within a
// word (a long path) that is wider than width on its own.
std::vector<std::string> wrapLine(std::string_view line, size_t width) {
  std::vector<std::string_view> runes;
  for (std::string_view rest = line; !rest.empty();) {
    const size_t size = tessera::DecodeUTF8(rest).Size;
    runes.push_back(rest.substr(0, size));
    rest.remove_prefix(size);
  }
  std::vector<std::string> out;
  auto join = [&](size_t from, size_t to) {
    std::string piece;
    for (size_t i = from; i < to; ++i) piece += runes[i];
    return piece;
  };
  // The indent of the line is not a place to break it.
  size_t indent = 0;
  while (indent < runes.size() && runes[indent] == " ") ++indent;
  size_t start = 0;
  while (runes.size() - start > width) {
    const size_t floor = std::max(start, indent);
    size_t cut = start + width;
    while (cut > floor && runes[cut] != " ") --cut;
    if (cut == floor) {
      out.push_back(join(start, start + width));
      start += width;
    } else {
      out.push_back(join(start, cut));
      start = cut + 1;
    }
  }
  out.push_back(join(start, runes.size()));
  return out;
}

}  // namespace

// An error from WriteDump ends the action with a styled log line, so the success message is
// reached only after a clean write. An empty DumpPath leaves the destination out of that message.
actionResult model::dumpAction() {
  if (tessera::Error err = WriteDump(g)) {
    PrintStyled(g, "Error: " + err.Text(), logError);
    return {};
  }
  const std::string path = DumpPath();
  if (path.empty()) {
    Print(g, "Game statistics written.");
  } else {
    Printf(g, "Game statistics written to %s.", path);
  }
  return {};
}

void model::showGameSummary() {
  const tessera::Error err = WriteDump(g);
  std::vector<tessera::ui::StyledText> lines;
  recordRun();
  std::istringstream summary(SimplifedDump(g, err) + "\n\n" + runSummary());
  // The summary's sentences and paths wrap; the statistics that may follow keep the columns of
  // their tables and of the level's picture (the pager scrolls sideways).
  bool verbatim = false;
  for (std::string line; std::getline(summary, line);) {
    if (verbatim) {
      lines.push_back(tessera::ui::Text(std::move(line)));
      continue;
    }
    verbatim = line == StatisticsBelow;
    for (std::string& piece : wrapLine(line, summaryWidth)) {
      lines.push_back(tessera::ui::Text(std::move(piece)));
    }
  }
  pager.SetBox(tessera::ui::Box{});
  pager.SetLines(std::move(lines));
  pager.SetCursor(0, 0);
}

void model::recordRun() {
  if (run) return;
  run = RecordRun(g, std::chrono::system_clock::now());
  if (run->Err) tessera::LogLine("Error recording the game: " + run->Err.Text());
}

std::string model::runSummary() const {
  if (!run) return "";
  std::string out;
  if (run->Err) out += "Error recording the game: " + run->Err.Text() + ".\n";
  if (run->Entry.Wizard) {
    out += "Wizard games are recorded but kept out of the hall of fame.\n";
  } else if (const std::string rank = RankLine(run->Rank); !rank.empty()) {
    out += rank + "\n";
  }
  if (const DataDirResult dir = DataDir(); !dir.Err && !run->Entry.Morgue.empty()) {
    out += "Character file kept in:\n    " + MorgueDumpPath(dir.Path, run->Entry.Morgue) + "\n";
  }
  return out + "Press H for the hall of fame.";
}

}  // namespace sundrelin
