// The statistics file on request and the end-of-game summary.
#include <sstream>
#include <string>
#include <vector>

#include "sundrelin/interface/log.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/persist/dump.h"
#include "tessera/ui/box.h"

namespace sundrelin {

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

// A failed dump does not stop the summary: the error is handed to SimplifedDump, whose text is cut
// at newlines into one pager line each.
void model::showGameSummary() {
  const tessera::Error err = WriteDump(g);
  std::vector<tessera::ui::StyledText> lines;
  std::istringstream summary(SimplifedDump(g, err));
  for (std::string line; std::getline(summary, line);) lines.push_back(tessera::ui::Text(line));
  pager.SetBox(tessera::ui::Box{});
  pager.SetLines(std::move(lines));
  pager.SetCursor(0, 0);
}

}  // namespace sundrelin
