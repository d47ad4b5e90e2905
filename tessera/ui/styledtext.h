// Text with a default style and an optional inline markup ("@x" switches to the style of letter x,
// "@N" back to the default, "@@" is a literal "@"), measured, word-wrapped and drawn into grids.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "fmt/printf.h"
#include "tessera/grid.h"
#include "tessera/utf8.h"

namespace tessera::ui {

// Styles by markup letter.
using MarkupTable = std::map<int32_t, tessera::Style>;

// A value: every operation returns a new text. The markup table is shared between copies and
// never changed once shared.
class StyledText {
 public:
  StyledText() = default;
  StyledText(std::string text, tessera::Style style) : text(std::move(text)), style(style) {}

  const std::string& Text() const { return text; }
  tessera::Style Style() const { return style; }
  // The markup table, null when the text has no markup.
  const std::shared_ptr<const MarkupTable>& Markups() const { return markups; }

  StyledText WithText(std::string s) const;
  // The text is printf-shaped ("%d/%d").
  template <class... Args>
  StyledText WithTextf(std::string_view format, const Args&... values) const {
    return WithText(fmt::sprintf(format, values...));
  }
  StyledText WithStyle(tessera::Style s) const;
  // Shares the given table; a null table turns markup off.
  StyledText WithMarkups(std::shared_ptr<const MarkupTable> table) const;
  StyledText WithMarkups(MarkupTable table) const;
  // Activates markup and adds one letter; "N" sets the default style instead. A space or a
  // newline cannot be a markup letter: the text is returned unchanged.
  StyledText WithMarkup(int32_t letter, tessera::Style s) const;

  // Calls fn(Point{column, line}, Cell) for every drawn code point in order; returns Size().
  template <class Fn>
  Point Iter(Fn&& fn) const {
    Point pos;
    sizeCounter size;
    scan(
        [&](int32_t rune, tessera::Style current) {
          fn(pos, tessera::Cell{rune, current});
          ++pos.X;
          size.Rune();
          return true;
        },
        [&] {
          pos = {0, pos.Y + 1};
          size.Newline();
          return true;
        });
    return size.Size();
  }

  // (width, height): the most drawn code points on one line and the number of lines; (0,0) for
  // a text with neither a drawn code point nor a newline.
  Point Size() const;
  // Word-wrapped to lines of at most width columns; words longer than that are kept whole.
  StyledText Format(int32_t width) const;
  // Draws into the top-left corner of gd, cutting lines at its right edge, and returns the part
  // of gd that the text covers.
  Grid Draw(Grid gd) const;

 private:
  // Counts lines and columns the way Size does while the text is read.
  class sizeCounter {
   public:
    void Rune() {
      ++column;
      any = true;
      if (column > width) width = column;
    }
    void Newline() {
      ++lines;
      column = 0;
      any = true;
    }
    Point Size() const { return any ? Point{width, lines + 1} : Point{}; }

   private:
    int32_t width = 0;
    int32_t column = 0;
    int32_t lines = 0;
    bool any = false;
  };

  // Reads the text with the markup rules: onRune(rune, style) for a drawn code point,
  // onNewline() for a newline; either returns false to stop.
  template <class OnRune, class OnNewline>
  void scan(OnRune&& onRune, OnNewline&& onNewline) const {
    std::string_view rest = text;
    tessera::Style current = style;
    while (!rest.empty()) {
      const DecodedRune r = DecodeUTF8(rest);
      rest.remove_prefix(r.Size);
      if (r.Rune == '\n') {
        if (!onNewline()) return;
        continue;
      }
      if (r.Rune == '@' && markups) {
        const DecodedRune letter = DecodeUTF8(rest);
        rest.remove_prefix(letter.Size);
        if (letter.Rune != '@') {
          // A lone "@" at the very end is an unfinished code and is dropped like one.
          if (letter.Size > 0) current = styleOf(letter.Rune);
          continue;
        }
      }
      if (!onRune(r.Rune, current)) return;
    }
  }

  tessera::Style styleOf(int32_t letter) const;

  std::shared_ptr<const MarkupTable> markups;
  std::string text;
  tessera::Style style;
};

// A text without markup in the default style.
StyledText Text(std::string s);
// Text of a printf-shaped format ("%s (for %d turns)").
template <class... Args>
StyledText Textf(std::string_view format, const Args&... values) {
  return Text(fmt::sprintf(format, values...));
}
StyledText NewStyledText(std::string s, tessera::Style style);

// s as marked-up text shows it: every "@" doubled, so that a value put into a marked-up text (a
// key, a name, a path, an error) is drawn as it stands instead of switching styles.
std::string EscapeMarkup(std::string_view s);

}  // namespace tessera::ui
