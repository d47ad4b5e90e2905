// The replay viewer: a model that plays a frame recording back at its recorded pace, decoding one
// frame ahead of what it shows, with pause, speed, frame steps (undone through a stack of the
// cells each frame replaced), one-minute jumps and a help page.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "tessera/app.h"
#include "tessera/grid.h"
#include "tessera/messages.h"
#include "tessera/recording.h"
#include "tessera/ui/pager.h"

namespace tessera::ui {

// An empty list stands for the default keys.
struct ReplayKeys {
  std::vector<Key> Quit{};
  std::vector<Key> Pause{};
  std::vector<Key> SpeedMore{};
  std::vector<Key> SpeedLess{};
  std::vector<Key> FrameNext{};
  std::vector<Key> FramePrev{};
  std::vector<Key> Forward{};
  std::vector<Key> Backward{};
  std::vector<Key> Help{};
};

enum repAction : int {
  repNone,
  repNext,
  repPrevious,
  repTogglePause,
  repSpeedMore,
  repSpeedLess,
  repForward,
  repBackward,
};

// What the viewer posts to itself to show the frame after frame Frame - 1; a tick for any other
// frame is stale and ignored.
struct msgTick {
  int Frame = 0;
};

class Replay : public Model {
 public:
  // Handles MsgInit, MsgQuit (which ends it), keys, the mouse and its own ticks.
  Effect Update(const Msg& msg) override;
  // The help page while it is shown, otherwise the replay grid (an empty view of it when the
  // shown frame did not change).
  Grid Draw() override;
  // Moves through the frames by d, forward when d is positive.
  void Seek(std::chrono::nanoseconds d);

  // How a tick command waits before posting its tick; tests replace it to see the pacing
  // without sleeping.
  std::function<void(std::chrono::nanoseconds)> Wait;

 private:
  friend Replay NewReplay(Grid grid, FrameDecoder decoder, ReplayKeys keys);

  void decodeNext();
  void next();
  void previous();
  Effect tick() const;
  void handleKey(const Key& key);
  void handleMouse(const MsgMouse& mouse);

  FrameDecoder decoder;
  std::vector<Frame> frames;
  Grid grid;
  std::vector<std::vector<FrameCell>> undo;
  int fidx = 0;
  bool autoPlay = true;
  int speed = 1;
  repAction action = repNone;
  bool init = false;
  ReplayKeys keys;
  bool dirty = true;
  bool help = false;
  Pager pager;
};

// A viewer showing the recording of decoder in grid (80×24 in this system); absent key lists get
// the defaults.
Replay NewReplay(Grid grid, FrameDecoder decoder, ReplayKeys keys = {});

}  // namespace tessera::ui
