/*
 * Turns the game's messages into log entries and keeps them in g.Log. Print and PrintStyled wrap a
 * text in an entry and hand it to PrintEntry, which numbers it, merges it with the last one or
 * appends it, and renders its markup through String and LogMarkupText. The turn bullet depends on
 * g.LogNextTick matching g.LogIndex at that moment. StoryPrint writes to the statistics instead
 * and leaves the log alone.
 */
#include "sundrelin/rules/log.h"

#include <array>
#include <string_view>
#include <utility>

#include "fmt/format.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "tessera/log.h"

namespace sundrelin {

namespace {

std::string withRepeats(const logEntry& e) {
  // Dups leaves out the first occurrence, so Dups 1 shows as (2×).
  return e.Dups > 0 ? fmt::format("{} ({}×)", e.Text, e.Dups + 1) : e.Text;
}

// Text in colour c on the terminal's default background.
constexpr tessera::Style foreground(tessera::Color c) { return tessera::Style{.Fg = c}; }

}  // namespace

tessera::ui::StyledText LogMarkupText(std::string s) {
  return tessera::ui::Text(std::move(s)).WithMarkups(LogMarkups());
}

const std::shared_ptr<const tessera::ui::MarkupTable>& LogMarkups() {
  static const std::shared_ptr<const tessera::ui::MarkupTable> table =
      std::make_shared<const tessera::ui::MarkupTable>(tessera::ui::MarkupTable{
          {'r', foreground(10)},
          {'t', foreground(4)},
          {'g', foreground(3)},
          {'o', foreground(2)},
          {'m', foreground(6)},
          {'v', foreground(13)},
          {'e', foreground(10)},
          {'c', foreground(7)},
      });
  return table;
}

std::string logEntry::String() const {
  // Only the text and its count go through EscapeMarkup; the letters around them must stay live
  // markup.
  return fmt::format("{}@{}{}@N", Tick ? "@t•@N " : "", MarkupLetter(Style),
                     tessera::ui::EscapeMarkup(withRepeats(*this)));
}

std::string logEntry::dumpString() const { return (Tick ? "• " : "") + withRepeats(*this); }

void PrintEntry(game& g, logEntry e) {
  e.Index = g.LogIndex;
  e.Tick = g.LogNextTick == e.Index;
  // Only the text is compared, not the style. A repeat leaves LogIndex as it was, so indexes
  // number entries rather than messages.
  if (!e.Tick && !g.Log.empty() && g.Log.back().Text == e.Text) {
    logEntry& last = g.Log.back();
    ++last.Dups;
    last.MText = LogMarkupText(last.String());
    return;
  }
  e.MText = LogMarkupText(e.String());
  if (LoggingToFile()) {
    tessera::LogLine(fmt::format("Depth {}:Turn {}:{}", g.Depth, g.Turn, e.dumpString()));
  }
  g.Log.push_back(std::move(e));
  ++g.LogIndex;
  // Growing to 100001 entries leaves 90001, so the shift of the whole vector comes once per 10000
  // new entries.
  if (g.Log.size() > LogCapacity) {
    g.Log.erase(g.Log.begin(), g.Log.begin() + static_cast<std::ptrdiff_t>(LogTrimmed));
  }
}

void Print(game& g, std::string_view text) { PrintStyled(g, text, logNormal); }

void PrintStyled(game& g, std::string_view text, logStyle style) {
  logEntry e;
  e.Text = text;
  e.Style = style;
  PrintEntry(g, std::move(e));
}

void StoryPrint(game& g, std::string_view text) {
  g.Stats.Story.push_back(fmt::sprintf("Depth %2d|Turn %5d| %s", g.Depth, g.Turn, text));
}

std::string_view CrackSound() {
  constexpr std::array<std::string_view, 4> sounds = {"Crack!", "Crash!", "Crunch!", "Creak!"};
  return sounds[static_cast<size_t>(ProcessRand().IntN(static_cast<int>(sounds.size())))];
}

std::string_view ExplosionSound() {
  constexpr std::array<std::string_view, 3> sounds = {"Bang!", "Pop!", "Boom!"};
  return sounds[static_cast<size_t>(ProcessRand().IntN(static_cast<int>(sounds.size())))];
}

}  // namespace sundrelin
