// Reading the game's screen as tmux captures it: its rows, their code points, the two message
// rows and the player on the map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tessera/grid.h"
#include "tessera/utf8.h"
#include "tests/e2e/tmux.h"

namespace e2e {

// The 24 rows of a capture, empty ones included.
inline std::vector<std::string> ScreenLines(const std::string& screen) {
  std::vector<std::string> out;
  std::istringstream in(screen);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  out.resize(24);
  return out;
}

// The code points of a screen row.
inline std::vector<int32_t> Runes(std::string_view line) {
  std::vector<int32_t> out;
  while (!line.empty()) {
    const tessera::DecodedRune r = tessera::DecodeUTF8(line);
    out.push_back(r.Rune);
    line.remove_prefix(r.Size);
  }
  return out;
}

// The code point at screen cell p; a blank past the end of its row.
inline int32_t RuneAt(const std::string& screen, tessera::Point p) {
  const std::vector<int32_t> r = Runes(ScreenLines(screen)[static_cast<size_t>(p.Y)]);
  return static_cast<size_t>(p.X) < r.size() ? r[static_cast<size_t>(p.X)] : ' ';
}

// The two message rows as one text: the log wraps its words there.
inline std::string LogText(const std::string& screen) {
  const std::vector<std::string> ls = ScreenLines(screen);
  return ls[0] + " " + ls[1];
}

// Whether every one of texts is on the screen.
inline bool ShowsAll(const std::string& screen, const std::vector<std::string>& texts) {
  for (const std::string& t : texts) {
    if (screen.find(t) == std::string::npos) return false;
  }
  return true;
}

// Waits until the message rows show text.
inline bool WaitForMessage(const TmuxSession& s, std::string_view text) {
  return s.WaitUntil(
      [&](const std::string& screen) { return LogText(screen).find(text) != std::string::npos; });
}

// The screen cell of the player on the map rows (2 to 22), if shown. The welcome picture has a
// monkey of its own.
inline std::optional<tessera::Point> PlayerAt(const std::string& screen) {
  if (screen.find("SUNDRELIN") != std::string::npos) return std::nullopt;
  const std::vector<std::string> ls = ScreenLines(screen);
  for (int32_t y = 2; y <= 22; ++y) {
    const std::vector<int32_t> r = Runes(ls[static_cast<size_t>(y)]);
    for (size_t x = 0; x < r.size(); ++x) {
      if (r[x] == '@') return tessera::Point{static_cast<int32_t>(x), y};
    }
  }
  return std::nullopt;
}

}  // namespace e2e
