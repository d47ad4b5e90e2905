// The server's copy of a game's screen: every frame the game sends is applied to it, so that a
// new watcher (or a browser that fell behind) gets the whole screen at once. Also the messages
// that carry frames to the browser, and what the lobby reads off the status line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tessera-pipe/protocol.h"

namespace sundrelin::server {

// A frame for the browser (a binary WebSocket message): 'F', flags (FrameFull: the screen is
// cleared first), the frame's sequence number (u32), then the cells as in a pipe frame
// message (u16 count and 8 bytes a cell). Sequence numbers go up by one from frame to frame of a
// game; a full frame may skip numbers (frames were dropped for a slow browser).
inline constexpr uint8_t FrameFull = 1;
std::string EncodeBrowserFrame(uint32_t seq, uint8_t flags,
                               std::span<const tessera::pipe::WireCell> cells);

struct StatusInfo {
  int Depth = 0;
  int Turn = 0;
};

class ScreenMirror {
 public:
  ScreenMirror();
  void Apply(std::span<const tessera::pipe::WireCell> cells);
  // The whole screen as a full frame numbered seq.
  std::string Snapshot(uint32_t seq) const;
  // Depth and turn as the status line shows them (" D:3 T:120 ..."), when it shows them.
  std::optional<StatusInfo> Status() const;
  // One row as text, for tests and logs.
  std::string Row(int y) const;

 private:
  std::array<tessera::pipe::WireCell, tessera::pipe::MaxCells> cells;
};

}  // namespace sundrelin::server
