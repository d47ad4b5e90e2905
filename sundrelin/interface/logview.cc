#include "sundrelin/interface/logview.h"

#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "fmt/format.h"
#include "sundrelin/rules/game.h"
#include "tessera/utf8.h"

namespace sundrelin {

namespace {

// Wider than this, the log label would spill into the screen's last column.
constexpr int32_t logWidth = 79;
constexpr int32_t logLines = 2;

// Cuts one line of markup text into pieces of at most width drawn code points (a word longer
// than a line, such as a path, is cut too); each piece starts in the style where the previous
// one stopped, beginning with style.
std::vector<std::string> cutLine(std::string_view line, int32_t width, std::string style) {
  std::vector<std::string> pieces(1);
  int32_t column = 0;
  while (!line.empty()) {
    const tessera::DecodedRune r = tessera::DecodeUTF8(line);
    size_t size = r.Size;
    if (r.Rune == '@' && line.size() > 1) {
      size += tessera::DecodeUTF8(line.substr(1)).Size;
      if (line[1] != '@') {
        style = std::string(line.substr(0, size));
        pieces.back() += style;
        line.remove_prefix(size);
        continue;
      }
    }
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
  const std::string text = LogMarkupText(e.String()).Format(width).Text();
  // The style a line starts in: the wrapping may have split the entry's style code from it.
  const std::string style = fmt::format("@{}", MarkupLetter(e.Style));
  std::vector<tessera::ui::StyledText> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    const std::string_view line = std::string_view(text).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    std::vector<std::string> pieces = cutLine(line, width, lines.empty() ? "@N" : style);
    if (!lines.empty()) pieces.front().insert(0, style);
    for (std::string& piece : pieces) lines.push_back(LogMarkupText(std::move(piece)));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

tessera::ui::StyledText DrawLog(const game& g) {
  tessera::ui::StyledText shown = LogMarkupText("");
  for (auto it = g.Log.rbegin(); it != g.Log.rend(); ++it) {
    std::string text = it->MText.Text();
    if (it != g.Log.rbegin() && !shown.Text().empty()) {
      // The entry added in the previous step is the one right after this one.
      text += std::prev(it)->Tick ? '\n' : ' ';
      text += shown.Text();
    }
    tessera::ui::StyledText candidate = shown.WithText(std::move(text)).Format(logWidth);
    if (candidate.Size().Y > logLines) break;
    shown = std::move(candidate);
  }
  return shown;
}

}  // namespace sundrelin
