#include "tessera/ui/styledtext.h"

#include <algorithm>

namespace tessera::ui {

StyledText Text(std::string s) { return StyledText(std::move(s), {}); }

StyledText NewStyledText(std::string s, tessera::Style style) {
  return StyledText(std::move(s), style);
}

std::string EscapeMarkup(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    out += c;
    if (c == '@') out += '@';
  }
  return out;
}

StyledText StyledText::WithText(std::string s) const {
  StyledText st = *this;
  st.text = std::move(s);
  return st;
}

StyledText StyledText::WithStyle(tessera::Style s) const {
  StyledText st = *this;
  st.style = s;
  return st;
}

StyledText StyledText::WithMarkups(std::shared_ptr<const MarkupTable> table) const {
  StyledText st = *this;
  st.markups = std::move(table);
  return st;
}

StyledText StyledText::WithMarkups(MarkupTable table) const {
  return WithMarkups(std::make_shared<const MarkupTable>(std::move(table)));
}

StyledText StyledText::WithMarkup(int32_t letter, tessera::Style s) const {
  if (letter == ' ' || letter == '\n') return *this;
  // Copies may share the old table, so it is copied, never changed.
  auto table = markups ? std::make_shared<MarkupTable>(*markups) : std::make_shared<MarkupTable>();
  StyledText st = *this;
  if (letter == 'N') {
    st.style = s;
  } else {
    (*table)[letter] = s;
  }
  st.markups = std::move(table);
  return st;
}

tessera::Style StyledText::styleOf(int32_t letter) const {
  if (letter == 'N') return style;
  const auto it = markups->find(letter);
  return it == markups->end() ? style : it->second;
}

Point StyledText::Size() const {
  sizeCounter size;
  scan(
      [&](int32_t, tessera::Style) {
        size.Rune();
        return true;
      },
      [&] {
        size.Newline();
        return true;
      });
  return size.Size();
}

namespace {

// Builds the wrapped text word by word.
class wrapper {
 public:
  explicit wrapper(int32_t width) : width(width) {}

  void Space() {
    if (lineStarted) {
      endWord();
    } else {
      out += ' ';
      ++n;
    }
  }
  void Newline() {
    endWord();
    out += '\n';
    n = 0;
    lineStarted = false;
    wordsOnLine = 0;
  }
  // A drawn code point of a word; "@@" comes here as one column of two bytes.
  void WordRune(std::string_view bytes) {
    word += bytes;
    ++k;
    lineStarted = true;
  }
  // A markup code is part of the word it stands in; between words it is written at once.
  void Markup(std::string_view bytes) {
    if (k > 0) {
      word += bytes;
    } else {
      out += bytes;
    }
  }
  std::string Finish() {
    endWord();
    const size_t end = out.find_last_not_of(" \n");
    out.erase(end == std::string::npos ? 0 : end + 1);
    return std::move(out);
  }

 private:
  void endWord() {
    if (k == 0) return;
    if (wordsOnLine > 0) {
      if (n + 1 + k > width) {
        out += '\n';
        n = 0;
      } else {
        out += ' ';
        ++n;
      }
    }
    out += word;
    n += k;
    ++wordsOnLine;
    word.clear();
    k = 0;
  }

  int32_t width;
  std::string out;
  std::string word;
  int32_t n = 0;  // columns on the current output line
  int32_t k = 0;  // columns of the word being collected
  int32_t wordsOnLine = 0;
  bool lineStarted = false;  // a word character was seen on this source line
};

}  // namespace

StyledText StyledText::Format(int32_t width) const {
  wrapper wrap(width);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::string_view at = rest;
    const DecodedRune r = DecodeUTF8(rest);
    rest.remove_prefix(r.Size);
    if (r.Rune == ' ') {
      wrap.Space();
    } else if (r.Rune == '\n') {
      wrap.Newline();
    } else if (r.Rune == '@' && markups) {
      const DecodedRune letter = DecodeUTF8(rest);
      rest.remove_prefix(letter.Size);
      const std::string_view code = at.substr(0, r.Size + letter.Size);
      if (letter.Rune == '@') {
        wrap.WordRune(code);
      } else {
        wrap.Markup(code);
      }
    } else {
      wrap.WordRune(at.substr(0, r.Size));
    }
  }
  return WithText(wrap.Finish());
}

Grid StyledText::Draw(Grid gd) const {
  const Point max = gd.Size();
  if (max.X <= 0 || max.Y <= 0) return gd;
  Point pos;
  sizeCounter size;
  scan(
      [&](int32_t rune, tessera::Style current) {
        size.Rune();
        if (pos.X >= max.X) return true;
        gd.Set(pos, tessera::Cell{rune, current});
        ++pos.X;
        // Past the grid's last cell nothing more can be drawn.
        return pos.X < max.X || pos.Y < max.Y - 1;
      },
      [&] {
        size.Newline();
        pos = {0, pos.Y + 1};
        return pos.Y < max.Y;
      });
  return gd.Slice({{0, 0}, size.Size()});
}

}  // namespace tessera::ui
