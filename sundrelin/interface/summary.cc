// The statistics file on request, the end-of-game summary, and the record of the ended game.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "sundrelin/interface/log.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/persist/dump.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/persist/morgue.h"
#include "tessera/log.h"
#include "tessera/ui/box.h"

namespace sundrelin {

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
  for (std::string line; std::getline(summary, line);) lines.push_back(tessera::ui::Text(line));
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
