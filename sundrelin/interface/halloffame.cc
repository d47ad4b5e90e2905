/*
 * Builds a list of finished games from the record of runs and lets the player open a game's
 * character file or recording. Update and Draw test the same states in the same order: a recording
 * being watched, then an open character file, then the list, so the view that is drawn is also the
 * one that gets the messages. The rows vector runs parallel to the menu's entries, and active()
 * turns the menu's index into a game. The model creates the screen on H in its dump mode, passes
 * messages to it while it is open and destroys it once it reports that it is closed.
 */
#include "sundrelin/interface/halloffame.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "fmt/format.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/persist/morgue.h"
#include "tessera/log.h"
#include "tessera/recording.h"
#include "tessera/stream.h"
#include "tessera/ui/box.h"
#include "tessera/ui/replay.h"
#include "tessera/ui/styledtext.h"

namespace sundrelin {

namespace {

// The rows of the screen are 0 for the title, 1 for the column names, 2 to 21 for the list, 22 for
// the notice and 23 for the key help. fameListBottom is past the end of the list, which gets 22 -
// 2 = 20 rows.
constexpr int32_t fameWidth = 80;
constexpr int32_t fameHeight = 24;
constexpr int32_t fameListTop = 2;
constexpr int32_t fameListBottom = 22;  // the notice's row
constexpr tessera::Color fameTitleColor = 4;
constexpr tessera::Color fameHelpColor = 7;
// A character file is a few dozen kilobytes; a larger file in the morgue is not one.
constexpr size_t maxCharacterFileSize = size_t{4} << 20;

// Shared by the list and the character file's pager; in the pager they lead back to the list, in
// the list they close the screen.
const std::vector<tessera::Key>& fameLeaveKeys() {
  static const std::vector<tessera::Key> keys = {"Escape", "q", "Q", "x", "X"};
  return keys;
}

// The replay viewer's quit keys.
const std::vector<tessera::Key>& fameStopKeys() {
  static const std::vector<tessera::Key> keys = {"Escape", "q", "Q"};
  return keys;
}

// Disabled, so that it stands in the list without being a game; an empty text gives the blank line
// between the two parts.
tessera::ui::MenuEntry fameHeading(std::string text) {
  return {.Text = tessera::ui::NewStyledText(std::move(text), {.Fg = fameTitleColor}),
          .Disabled = true,
          .Keys = {}};
}

tessera::ui::MenuEntry fameGameEntry(std::string text) {
  return {.Text = tessera::ui::Text(std::move(text)), .Disabled = false, .Keys = {}};
}

// A count of exactly 1 drops the plural s: "1 banana", but "0 bananas" and "2 bananas".
std::string fameDetails(const runEntry& e) {
  std::string s =
      fmt::format("Seed {} · {} achievement{} · {} banana{} · {} magara use{}", e.Seed,
                  e.Achievements.size(), e.Achievements.size() == 1 ? "" : "s", e.Bananas,
                  e.Bananas == 1 ? "" : "s", e.MagarasUsed, e.MagarasUsed == 1 ? "" : "s");
  if (e.Wizard) s += " · wizard";
  return s;
}

// A failed read is told by a non-empty Err, not by empty Lines: an empty file has no lines and no
// error.
struct characterText {
  std::vector<tessera::ui::StyledText> Lines;
  std::string Err;
};

// Splits at newlines and keeps blank lines inside the text: "a\n\nb\n" gives "a", "" and "b". The
// final newline opens no fourth line, because start then equals the size and the loop ends.
characterText readCharacterText(const std::string& path) {
  const FileBytes read = ReadRegularFile(path, maxCharacterFileSize);
  if (read.Err) return {{}, read.Err.Text()};
  const std::string text(read.Bytes.begin(), read.Bytes.end());
  characterText out;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Control characters would reach the terminal as they stand.
    for (char& c : line) {
      // Without the cast, a platform with signed char would see the bytes of UTF-8 text as
      // negative, hence below 0x20, and turn them into question marks. Tabs and carriage returns
      // are replaced too.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    out.Lines.push_back(tessera::ui::Text(std::move(line)));
    start = end + 1;
  }
  return out;
}

}  // namespace

// A recording open in the replay viewer: the viewer decodes from the file as it plays.
struct hallOfFame::watching {
  // Takes ownership of fd, which the destructor closes; copying is deleted because two copies
  // would close the same descriptor twice.
  explicit watching(int fd) : fd(fd), reader(fd) {}
  ~watching() { ::close(fd); }
  watching(const watching&) = delete;
  watching& operator=(const watching&) = delete;

  int fd;
  tessera::FileReader reader;
  // Declared after reader, so it is destroyed before the reader that its decoder was made from.
  tessera::ui::Replay viewer;
};

hallOfFame::hallOfFame(std::string dataDir)
    : dataDir(std::move(dataDir)), screen(tessera::NewGrid(fameWidth, fameHeight)) {
  std::vector<runEntry> entries;
  // The parameter of the same name has been moved from, so the member must be named through this.
  if (!this->dataDir.empty()) {
    readRuns read = ReadRuns(this->dataDir + "/" + RunsFileName);
    // A failed read or a bad record is logged and does not stop the screen: it lists whatever
    // entries were returned.
    if (read.Err) tessera::LogLine(read.Err.Text());
    for (const std::string& problem : read.Runs.Problems) tessera::LogLine(problem);
    entries = std::move(read.Runs.Entries);
  }
  std::vector<tessera::ui::MenuEntry> list;
  // Grows list and rows together. A push to one alone would shift the indexes, and active() would
  // return the wrong game.
  const auto add = [&](tessera::ui::MenuEntry entry, std::optional<runEntry> row) {
    list.push_back(std::move(entry));
    rows.push_back(std::move(row));
  };
  if (entries.empty()) {
    add(fameHeading("No finished game recorded yet."), std::nullopt);
  } else {
    add(fameHeading("Best runs (wizard games are not ranked)"), std::nullopt);
    const std::vector<runEntry> best = BestRuns(entries);
    for (size_t i = 0; i < best.size() && i < HallOfFameShown; ++i) {
      // The rank takes three columns and ". " two, so "  1. " is as wide as the five spaces that
      // start a recent game and the column names.
      add(fameGameEntry(fmt::format("{:>3}. {}", i + 1, RunRow(best[i]))), best[i]);
    }
    add(fameHeading(""), std::nullopt);
    add(fameHeading("Most recent games"), std::nullopt);
    for (const runEntry& e : RecentRuns(entries, HallOfFameShown)) {
      add(fameGameEntry(fmt::format("     {}{}", RunRow(e), e.Wizard ? " W" : "")), e);
    }
  }
  tessera::ui::MenuKeys keys;
  keys.Quit = fameLeaveKeys();
  // A full list has 1 + 10 + 2 + 10 = 23 entries for 20 rows, so it cannot be shown whole at once.
  menu = tessera::ui::NewMenu(tessera::NewGrid(fameWidth, fameListBottom - fameListTop),
                              std::move(list), std::nullopt,
                              {.Layout = {}, .Active = {.Attrs = 2}, .PageNum = {}}, keys);
  if (const runEntry* e = active()) notice = fameDetails(*e);
}

// Defined here and not in the header, because the unique_ptr to watching needs the complete type
// to destroy it.
hallOfFame::~hallOfFame() = default;
hallOfFame::hallOfFame(hallOfFame&&) noexcept = default;
hallOfFame& hallOfFame::operator=(hallOfFame&&) noexcept = default;

// Null when the menu's index is out of range or belongs to a heading. The pointer is into rows,
// which the methods leave unchanged after construction.
const runEntry* hallOfFame::active() const {
  const int i = menu.Active();
  if (i < 0 || static_cast<size_t>(i) >= rows.size() || !rows[static_cast<size_t>(i)]) {
    return nullptr;
  }
  return &*rows[static_cast<size_t>(i)];
}

tessera::Effect hallOfFame::Update(const tessera::Msg& msg) {
  if (replay) return updateWatching(msg);
  if (file) {
    file->Update(msg);
    // Drops the pager alone: closed stays false, so the next Draw shows the list again.
    if (file->Action() == tessera::ui::PagerQuit) file.reset();
    return nullptr;
  }
  // Taken before the menu sees the key; with no game chosen it does nothing.
  if (const auto* key = std::any_cast<tessera::MsgKeyDown>(&msg); key && key->Key == "r") {
    if (const runEntry* e = active()) return watch(*e);
    return nullptr;
  }
  menu.Update(msg);
  switch (menu.Action()) {
    case tessera::ui::MenuQuit:
      closed = true;
      break;
    case tessera::ui::MenuInvoke:
      if (const runEntry* e = active()) readCharacterFile(*e);
      break;
    case tessera::ui::MenuMove:
      // The notice is rewritten when the choice moves, so a message about a file that could not be
      // shown stays until then or until another replaces it.
      if (const runEntry* e = active()) notice = fameDetails(*e);
      break;
    default:
      break;
  }
  return nullptr;
}

// Sets file only once the text has been read; on failure the list stays up and the notice gives
// the reason.
void hallOfFame::readCharacterFile(const runEntry& e) {
  if (e.Morgue.empty() || dataDir.empty()) {
    notice = "No character file was kept for this game.";
    return;
  }
  const std::string path = MorgueDumpPath(dataDir, e.Morgue);
  characterText text = readCharacterText(path);
  if (!text.Err.empty()) {
    notice = fmt::format("The character file cannot be read: {}.", text.Err);
    return;
  }
  tessera::ui::Box box;
  box.Title = tessera::ui::NewStyledText(fmt::format(" {}.txt ", e.Morgue), {.Fg = fameTitleColor});
  tessera::ui::PagerKeys keys;
  keys.Quit = fameLeaveKeys();
  file = tessera::ui::NewPager(tessera::NewGrid(fameWidth, fameHeight), box, std::move(text.Lines),
                               {}, keys);
}

tessera::Effect hallOfFame::watch(const runEntry& e) {
  if (e.Morgue.empty() || dataDir.empty()) {
    notice = "No recording was kept for this game.";
    return nullptr;
  }
  const std::string path = MorgueReplayPath(dataDir, e.Morgue);
  const OpenedFile opened = OpenRegularFile(path, O_RDONLY);
  // A missing recording is an ordinary case with its own words; other failures show the error.
  if (opened.Fd < 0) {
    notice = opened.Missing ? "No recording was kept for this game."
                            : fmt::format("The recording cannot be read: {}.", opened.Err.Text());
    return nullptr;
  }
  // Owns the descriptor from here on, so the early return below closes it. Being on the heap, the
  // reader also keeps its address when w is moved into replay.
  auto w = std::make_unique<watching>(opened.Fd);
  tessera::FrameDecoderResult dec = tessera::NewFrameDecoder(w->reader);
  if (dec.Err) {
    notice = fmt::format("The recording cannot be read: {}.", dec.Err.Text());
    return nullptr;
  }
  w->viewer =
      tessera::ui::NewReplay(tessera::NewGrid(fameWidth, fameHeight), std::move(dec.Decoder));
  replay = std::move(w);
  // The viewer starts in the middle of the program, so its init message is sent by hand; the
  // effect it returns has to reach the caller to be run.
  return replay->viewer.Update(tessera::Msg(tessera::MsgInit{}));
}

tessera::Effect hallOfFame::updateWatching(const tessera::Msg& msg) {
  // The viewer's own quit keys would end the whole program: here they end the watching.
  if (const auto* key = std::any_cast<tessera::MsgKeyDown>(&msg);
      key && key->Key.In(fameStopKeys())) {
    // Destroys the viewer and closes the recording's descriptor.
    replay.reset();
    return nullptr;
  }
  return replay->viewer.Update(msg);
}

void hallOfFame::drawList() {
  // The same grid serves the pager and earlier frames, whose text would otherwise remain behind
  // shorter lines.
  screen.Fill({' ', {}});
  tessera::ui::NewStyledText(" Hall of fame", {.Fg = fameTitleColor})
      .Draw(screen.Slice({{0, 0}, {fameWidth, 1}}));
  tessera::ui::Text(fmt::format("     {:<40} {:>5} {:>6}  {}", "outcome", "depth", "turns", "date"))
      .Draw(screen.Slice({{0, 1}, {fameWidth, 2}}));
  screen.Slice({{0, fameListTop}, {fameWidth, fameListBottom}}).Copy(menu.Draw());
  tessera::ui::Text(" " + notice)
      .Draw(screen.Slice({{0, fameListBottom}, {fameWidth, fameListBottom + 1}}));
  tessera::ui::NewStyledText(" (Enter) character file  (r) replay  (Esc) back",
                             {.Fg = fameHelpColor})
      .Draw(screen.Slice({{0, fameHeight - 1}, {fameWidth, fameHeight}}));
}

tessera::Grid hallOfFame::Draw() {
  if (replay) return replay->viewer.Draw();
  if (file) {
    screen.Fill({' ', {}});
    screen.Copy(file->Draw());
    return screen;
  }
  drawList();
  return screen;
}

// Without a data directory the screen still opens, with an empty path and so no games.
void model::openHallOfFame() {
  const DataDirResult dir = DataDir();
  fame.emplace(dir.Err ? std::string() : dir.Path);
}

// Returns nullopt when the message is not for this screen, and an effect, perhaps null, when it
// was handled here. The H that opens the screen counts as handled and is not passed on to it.
std::optional<tessera::Effect> model::updateHallOfFame(const tessera::Msg& msg) {
  if (!fame) {
    const auto* key = std::any_cast<tessera::MsgKeyDown>(&msg);
    if (mode != modeDump || key == nullptr || key->Key != "H") return std::nullopt;
    openHallOfFame();
    return nullptr;
  }
  tessera::Effect eff = fame->Update(msg);
  if (fame->Closed()) fame.reset();
  return eff;
}

}  // namespace sundrelin
