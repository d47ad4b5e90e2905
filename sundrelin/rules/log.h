// The message log: one entry per message with its style and repetition count, the styles with the
// markup letters that show them, the operations through which every rule adds its messages, and
// the story timeline. The interface draws it (logview.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fmt/printf.h"
#include "tessera/ui/styledtext.h"

namespace sundrelin {

struct game;

enum logStyle : int32_t {
  logNormal = 0,
  logCritic = 1,
  logNotable = 2,
  logDamage = 3,
  logSpecial = 4,
  logStatus = 5,
  logError = 6,
  logConfirm = 7,
};

inline constexpr int32_t LogStyleCount = 8;

// The markup letter of a style; logNormal shows in the default style, "N".
constexpr char MarkupLetter(logStyle s) {
  constexpr std::array<char, LogStyleCount> letters = {'N', 'r', 'g', 'o', 'm', 'v', 'e', 'c'};
  return s >= 0 && s < LogStyleCount ? letters[static_cast<size_t>(s)] : 'N';
}

// The styles of the log's markup letters, shared by the log label and the message pager.
const std::shared_ptr<const tessera::ui::MarkupTable>& LogMarkups();
// Text in the log's markup.
tessera::ui::StyledText LogMarkupText(std::string s);

struct logEntry {
  std::string Text;
  tessera::ui::StyledText MText;  // Text with markup, rebuilt whenever the entry changes
  int32_t Index = 0;
  bool Tick = false;  // the first entry of a turn
  logStyle Style = logNormal;
  int32_t Dups = 0;  // repetitions right after it

  // The markup form: a bullet for the first entry of a turn, the text in its style's letter and
  // the repetition count.
  std::string String() const;
  // The plain form, for files.
  std::string dumpString() const;
};

// An entry that takes the log past its capacity drops the oldest LogTrimmed entries at once.
inline constexpr size_t LogCapacity = 100000;
inline constexpr size_t LogTrimmed = 10000;

// Adds a prepared entry (its Text and Style), numbered with the game's LogIndex; a repeat of the
// last entry within a turn only counts as a repetition.
void PrintEntry(game& g, logEntry e);
void Print(game& g, std::string_view text);
void PrintStyled(game& g, std::string_view text, logStyle style);

template <class... Args>
void Printf(game& g, std::string_view format, const Args&... values) {
  Print(g, fmt::sprintf(format, values...));
}

template <class... Args>
void PrintfStyled(game& g, std::string_view format, logStyle style, const Args&... values) {
  PrintStyled(g, fmt::sprintf(format, values...), style);
}

// Appends a line to the story timeline of the statistics (not to the log), marked with the depth
// and the turn.
void StoryPrint(game& g, std::string_view text);

template <class... Args>
void StoryPrintf(game& g, std::string_view format, const Args&... values) {
  StoryPrint(g, fmt::sprintf(format, values...));
}

// One of "Crack!", "Crash!", "Crunch!", "Creak!" by a draw of the process-wide generator.
std::string_view CrackSound();
// One of "Bang!", "Pop!", "Boom!" by a draw of the process-wide generator.
std::string_view ExplosionSound();

}  // namespace sundrelin
