// Frames as an asciicast v2 file, the JSON-lines format of timed terminal output that terminal
// session players read: a header line, then one [seconds, "o", text] event per frame whose text
// draws the frame's cells with cursor moves and SGR codes on a terminal of the given size.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tessera/app.h"
#include "tessera/error.h"
#include "tessera/grid.h"
#include "tessera/stream.h"

namespace tessera {

// How a style appears on the terminal: palette entries 0-255, or -1 for the terminal's default.
struct CastStyle {
  int16_t Fg = -1;
  int16_t Bg = -1;
  bool Reverse = false;

  friend constexpr bool operator==(const CastStyle&, const CastStyle&) = default;
};

struct CastOptions {
  int Width = 80;
  int Height = 24;
  std::string Title;
  std::string Term = "xterm-256color";
  // Longer pauses between frames are shortened to this.
  std::chrono::nanoseconds MaxPause = std::chrono::seconds(2);
  // The terminal look of each style; without it every cell has the default look.
  std::function<CastStyle(Style)> Styles;
};

// Writes the cast of a frame stream. The first event clears the screen and hides the cursor;
// every event ends with the attributes reset, and a last one, at the time of the last frame,
// shows the cursor again, so that the watcher's terminal is left as it was found. Cells outside
// Width × Height and cells of rune 0 are not drawn; a rune that is not a printable character is
// drawn as "?", so no recording can send control sequences of its own to a terminal.
class CastWriter {
 public:
  // The writer must outlive this.
  CastWriter(Writer& out, CastOptions options);

  // Writes the frame's event, the header first (timed at the first frame). Times run from the
  // first frame and never go back, whatever the recorded times do.
  Error Add(const Frame& frame);
  // Writes the closing event, or the header if no frame came, so that even an empty stream gives
  // a valid cast.
  Error Finish();

 private:
  Error writeHeader(const Time* start);
  // Writes text as an event at the current time.
  Error writeEvent();
  void advanceClock(Time t);
  void drawCell(const FrameCell& fc);
  void moveTo(Point p);
  void setPen(Style style);

  Writer& out;
  CastOptions options;
  bool headerWritten = false;
  bool finished = false;
  bool anyFrame = false;
  Time last{};
  int64_t elapsedNanos = 0;
  // The terminal after the last byte written: the cursor (its row and column, each when certain)
  // and the pen.
  Point cursor;
  bool rowKnown = false;
  bool columnKnown = false;
  CastStyle pen;
  // The last style looked up, since runs of cells share one.
  Style looked;
  CastStyle lookedUp;
  bool lookedKnown = false;
  // Reused buffers: the event's output, its line, and the parameters of one SGR code.
  std::string text;
  std::string line;
  std::string params;
};

// Appends text as a JSON string, quotes included. Text must be valid UTF-8; non-ASCII stays as
// it is.
void AppendJSONString(std::string& out, std::string_view text);

}  // namespace tessera
