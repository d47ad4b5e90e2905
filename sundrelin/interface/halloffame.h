// The hall of fame screen: the best runs of the record of games, then the most recent games; the
// chosen game's character file is read in a pager and its recording watched in the replay viewer,
// both from the morgue.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sundrelin/persist/runs.h"
#include "tessera/app.h"
#include "tessera/grid.h"
#include "tessera/messages.h"
#include "tessera/ui/menu.h"
#include "tessera/ui/pager.h"

namespace sundrelin {

// How many games each part of the screen lists.
inline constexpr size_t HallOfFameShown = 10;

class hallOfFame {
 public:
  // The record of the data directory dataDir; an empty path is a directory that could not be
  // found, whose record is empty.
  explicit hallOfFame(std::string dataDir);
  ~hallOfFame();
  hallOfFame(hallOfFame&&) noexcept;
  hallOfFame& operator=(hallOfFame&&) noexcept;

  // Keys and the mouse, and the replay viewer's own ticks while a recording is watched.
  tessera::Effect Update(const tessera::Msg& msg);
  // The screen left.
  bool Closed() const { return closed; }
  tessera::Grid Draw();

  // The game of each entry of the list; none for the headings.
  const std::vector<std::optional<runEntry>>& Rows() const { return rows; }
  // The line under the list: the chosen game's seed, or what could not be shown.
  const std::string& Notice() const { return notice; }

 private:
  struct watching;

  void choose();
  void readCharacterFile(const runEntry& e);
  tessera::Effect watch(const runEntry& e);
  const runEntry* active() const;
  tessera::Effect updateWatching(const tessera::Msg& msg);
  void drawList();

  std::string dataDir;
  std::vector<std::optional<runEntry>> rows;
  tessera::ui::Menu menu;
  std::optional<tessera::ui::Pager> file;  // the character file being read
  std::unique_ptr<watching> replay;        // the recording being watched
  std::string notice;
  tessera::Grid screen;
  bool closed = false;
};

}  // namespace sundrelin
