/*
 * Keeps the game's message log and draws it. Print and PrintStyled build an entry and pass it to
 * PrintEntry, which numbers it, marks it if it opens a turn, folds a repeat into the last entry
 * and trims a log grown too long. Each stored entry carries its markup form in MText, which
 * DrawLog joins from the newest backwards, while WrappedLines formats the entry anew. MText is
 * derived from the other fields, so a change to an entry's text, style, tick or count must rebuild
 * it. StoryPrint writes to a list in the statistics and leaves the log alone.
 */
#include "sundrelin/interface/log.h"

#include <array>
#include <iterator>
#include <string_view>
#include <utility>

#include "fmt/format.h"
#include "sundrelin/interface/colors.h"
#include "sundrelin/persist/settings.h"
#include "sundrelin/rules/game.h"
#include "tessera/log.h"
#include "tessera/utf8.h"

namespace sundrelin {

namespace {

// Wider than this, the log label would spill into the screen's last column.
constexpr int32_t logWidth = 79;
constexpr int32_t logLines = 2;

// Dups counts the repeats after the first message, so Dups = 1 reads "(2×)".
std::string withRepeats(const logEntry& e) {
  return e.Dups > 0 ? fmt::format("{} ({}×)", e.Text, e.Dups + 1) : e.Text;
}

tessera::ui::StyledText markupText(std::string s) {
  return tessera::ui::Text(std::move(s)).WithMarkups(LogMarkups());
}

}  // namespace

const std::shared_ptr<const tessera::ui::MarkupTable>& LogMarkups() {
  static const std::shared_ptr<const tessera::ui::MarkupTable> table =
      std::make_shared<const tessera::ui::MarkupTable>(tessera::ui::MarkupTable{
          {'r', ForegroundStyle(10)},
          {'t', ForegroundStyle(4)},
          {'g', ForegroundStyle(3)},
          {'o', ForegroundStyle(2)},
          {'m', ForegroundStyle(6)},
          {'v', ForegroundStyle(13)},
          {'e', ForegroundStyle(10)},
          {'c', ForegroundStyle(7)},
      });
  return table;
}

// Only the message is escaped, not the codes around it, so an '@' that a message contains is drawn
// and not read as a style. The bullet's own @N ends its colour before the space.
std::string logEntry::String() const {
  return fmt::format("{}@{}{}@N", Tick ? "@t•@N " : "", MarkupLetter(Style),
                     tessera::ui::EscapeMarkup(withRepeats(*this)));
}

std::string logEntry::dumpString() const { return (Tick ? "• " : "") + withRepeats(*this); }

void PrintEntry(game& g, logEntry e) {
  e.Index = g.LogIndex;
  e.Tick = g.LogNextTick == e.Index;
  // Only the text is compared, so a repeat in another style keeps the first one's style. An entry
  // that opens a turn is never folded, even if its text is the same. A repeat uses up no index and
  // writes nothing to the log file.
  if (!e.Tick && !g.Log.empty() && g.Log.back().Text == e.Text) {
    logEntry& last = g.Log.back();
    ++last.Dups;
    last.MText = markupText(last.String());
    return;
  }
  e.MText = markupText(e.String());
  if (LoggingToFile()) {
    tessera::LogLine(fmt::format("Depth {}:Turn {}:{}", g.Depth, g.Turn, e.dumpString()));
  }
  g.Log.push_back(std::move(e));
  ++g.LogIndex;
  // A whole batch goes at once, so the entries are not shifted for each new message. Index keeps
  // counting, so after the first trim it is no longer a position in Log.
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

namespace {

// Cuts one line of markup text into pieces of at most width drawn code points (a word longer
// than a line, such as a path, is cut too); each piece starts in the style where the previous
// one stopped, beginning with style.
std::vector<std::string> cutLine(std::string_view line, int32_t width, std::string style) {
  std::vector<std::string> pieces(1);
  int32_t column = 0;
  while (!line.empty()) {
    const tessera::DecodedRune r = tessera::DecodeUTF8(line);
    size_t size = r.Size;
    // '@' and the next code point form one unit. A style code takes no column; "@@" is drawn as a
    // single '@' and takes one. A lone '@' at the end is drawn as it is.
    if (r.Rune == '@' && line.size() > 1) {
      size += tessera::DecodeUTF8(line.substr(1)).Size;
      if (line[1] != '@') {
        style = std::string(line.substr(0, size));
        pieces.back() += style;
        line.remove_prefix(size);
        continue;
      }
    }
    // The cut waits for a further code point to draw: at width 3, "abcd" gives "abc" and "d", but
    // "abc" gives no empty second piece.
    if (column == width) {
      pieces.push_back(style);
      column = 0;
    }
    pieces.back() += line.substr(0, size);
    ++column;
    line.remove_prefix(size);
  }
  return pieces;
}

}  // namespace

std::vector<tessera::ui::StyledText> WrappedLines(const logEntry& e, int32_t width) {
  const std::string text = markupText(e.String()).Format(width).Text();
  // The style a line starts in: the wrapping may have split the entry's style code from it.
  const std::string style = fmt::format("@{}", MarkupLetter(e.Style));
  std::vector<tessera::ui::StyledText> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    const std::string_view line = std::string_view(text).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    // The first line brings its own style codes, after the bullet if there is one, so it starts
    // from @N. For later lines the style is put before the first piece only, since cutLine has
    // already begun the others with it.
    std::vector<std::string> pieces = cutLine(line, width, lines.empty() ? "@N" : style);
    if (!lines.empty()) pieces.front().insert(0, style);
    for (std::string& piece : pieces) lines.push_back(markupText(std::move(piece)));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

tessera::ui::StyledText DrawLog(const game& g) {
  tessera::ui::StyledText shown = markupText("");
  for (auto it = g.Log.rbegin(); it != g.Log.rend(); ++it) {
    std::string text = it->MText.Text();
    if (it != g.Log.rbegin() && !shown.Text().empty()) {
      // The entry added in the previous step is the one right after this one.
      text += std::prev(it)->Tick ? '\n' : ' ';
      text += shown.Text();
    }
    // The joined text is formatted as a whole, since an older message in front can move every line
    // break after it. The first entry that needs a third row ends the search, so older, shorter
    // ones are not tried; if the newest alone is too long, nothing is shown.
    tessera::ui::StyledText candidate = shown.WithText(std::move(text)).Format(logWidth);
    if (candidate.Size().Y > logLines) break;
    shown = std::move(candidate);
  }
  return shown;
}

}  // namespace sundrelin
