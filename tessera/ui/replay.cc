/*
 * Plays a recorded series of frames on a grid, forwards and backwards, with speed control and a
 * help page. Frames are decoded one at a time and kept; fidx counts those applied, so frames[fidx
 * - 1] is on screen and frames[fidx] comes next. Applying a frame pushes the cells it replaced
 * onto undo, and stepping back pops them, so both must change together with fidx. Update turns a
 * message into an action, carries it out and, while playing, returns a timed tick that brings the
 * next frame. While help is open, messages other than a quit request go to the pager.
 */
#include "tessera/ui/replay.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>

#include "fmt/printf.h"
#include "tessera/ui/box.h"
#include "tessera/ui/defaultkeys.h"
#include "tessera/ui/styledtext.h"

namespace tessera::ui {

namespace {

using std::chrono::nanoseconds;
using namespace std::chrono_literals;

// A longer pause in the recording is cut to this before the speed is applied.
constexpr nanoseconds longestDelay = 2s;
// About 1/240 s: faster than any screen refreshes.
constexpr nanoseconds shortestDelay{4166666};
// The speed doubles and halves between 1 and this limit, so it stays a power of two if it starts
// as one.
constexpr int fastest = 64;

std::string joined(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& k : keys) {
    if (!text.empty()) text += " or ";
    // A space would read as a gap in the list.
    text += k == " " ? "Space" : k.String();
  }
  return text;
}

// Recorded times come from outside: their differences and sums saturate instead of overflowing.
constexpr nanoseconds::rep saturated(bool towardsMax) {
  return towardsMax ? std::numeric_limits<nanoseconds::rep>::max()
                    : std::numeric_limits<nanoseconds::rep>::min();
}

nanoseconds since(Time later, Time earlier) {
  const nanoseconds::rep a = nanoseconds(later.time_since_epoch()).count();
  const nanoseconds::rep b = nanoseconds(earlier.time_since_epoch()).count();
  nanoseconds::rep d = 0;
  // a - b can only pass the maximum when b is negative, and only pass the minimum when b is
  // positive, so the sign of b picks the limit.
  if (__builtin_sub_overflow(a, b, &d)) d = saturated(b < 0);
  return nanoseconds(d);
}

nanoseconds::rep plus(Time t, nanoseconds d) {
  const nanoseconds::rep a = nanoseconds(t.time_since_epoch()).count();
  nanoseconds::rep sum = 0;
  // Here the sign of d gives the direction of the overflow.
  if (__builtin_add_overflow(a, d.count(), &sum)) sum = saturated(d.count() > 0);
  return sum;
}

nanoseconds::rep at(const Frame& f) { return nanoseconds(f.Time.time_since_epoch()).count(); }

}  // namespace

Replay NewReplay(Grid grid, FrameDecoder decoder, ReplayKeys keys) {
  DefaultKeys(keys.Quit, {"Escape", "Q", "q"});
  DefaultKeys(keys.Pause, {" ", "P", "p"});
  DefaultKeys(keys.SpeedMore, {"+", "}"});
  DefaultKeys(keys.SpeedLess, {"-", "{"});
  DefaultKeys(keys.FrameNext, {"ArrowRight", "l"});
  DefaultKeys(keys.FramePrev, {"ArrowLeft", "h"});
  DefaultKeys(keys.Forward, {"ArrowUp", "k"});
  DefaultKeys(keys.Backward, {"ArrowDown", "j"});
  DefaultKeys(keys.Help, {"?"});
  Replay rp;
  rp.Wait = [](nanoseconds d) { std::this_thread::sleep_for(d); };
  rp.decoder = std::move(decoder);
  // The size is needed for the help page below and must be read before the grid is moved away.
  const Point size = grid.Size();
  rp.grid = std::move(grid);
  // The pointers refer to the local lists, so these must not be moved into the replay until the
  // help text is built.
  const std::pair<const char*, const std::vector<Key>*> groups[] = {
      {"Quit", &keys.Quit},
      {"Pause", &keys.Pause},
      {"Increase speed", &keys.SpeedMore},
      {"Decrease speed", &keys.SpeedLess},
      {"Go to next frame", &keys.FrameNext},
      {"Go to previous frame", &keys.FramePrev},
      {"Go 1 minute forward", &keys.Forward},
      {"Go 1 minute backward", &keys.Backward},
  };
  std::vector<StyledText> lines;
  for (const auto& [description, list] : groups) {
    lines.push_back(Text(fmt::sprintf("%-30s %s", description, joined(*list))));
  }
  Box box;
  box.Title = Text("Help");
  PagerKeys pagerKeys;
  // "?" both opens and closes the help page.
  pagerKeys.Quit = {"Escape", "q", "Q", "x", "X", "?"};
  // The help page has a grid of its own, so showing it leaves the replayed cells untouched.
  rp.pager = NewPager(NewGrid(size.X, size.Y), box, std::move(lines), {}, std::move(pagerKeys));
  rp.keys = std::move(keys);
  return rp;
}

void Replay::decodeNext() {
  // Keeps one frame in hand beyond the next. After fidx goes up, the following frame is then
  // already there, and its delay can be computed. One call adds at most one frame, and none when
  // Decode reports a failure or the end.
  if (static_cast<size_t>(fidx) + 1 < frames.size()) return;
  Frame f;
  if (!decoder.Decode(&f)) frames.push_back(std::move(f));
}

void Replay::next() {
  // The caller has already raised fidx, so the frame to apply is the one before it.
  const Frame& f = frames[static_cast<size_t>(fidx - 1)];
  std::vector<FrameCell>& replaced = undo.emplace_back();
  const Point size = grid.Size();
  // Grows only: cells already shown stay in view.
  if (size.X < f.Width || size.Y < f.Height) {
    grid = grid.Resize(std::max(size.X, f.Width), std::max(size.Y, f.Height));
  }
  replaced.reserve(f.Cells.size());
  for (const FrameCell& fc : f.Cells) {
    // The old cell must be saved before it is overwritten; previous() depends on it.
    replaced.push_back({grid.At(fc.P), fc.P});
    grid.Set(fc.P, fc.Cell);
  }
}

void Replay::previous() {
  // Latest first: a frame that wrote one position twice gets the oldest cell back.
  const std::vector<FrameCell>& replaced = undo.back();
  for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) grid.Set(it->P, it->Cell);
  // Last, because replaced refers to this element.
  undo.pop_back();
}

Effect Replay::tick() const {
  nanoseconds delay{0};
  if (fidx >= 1 && static_cast<size_t>(fidx) < frames.size()) {
    delay =
        since(frames[static_cast<size_t>(fidx)].Time, frames[static_cast<size_t>(fidx - 1)].Time);
  }
  // The order matters: a gap of 10 s at speed 4 is first cut to 2 s and then divided to 500 ms. A
  // zero or negative gap from odd time stamps ends up at the shortest delay.
  delay = std::max(std::min(delay, longestDelay) / speed, shortestDelay);
  // Takes copies of what it needs, including fidx, so the tick can later be matched with the frame
  // it was meant for.
  return [wait = Wait, delay, n = fidx]() -> Msg {
    wait(delay);
    return msgTick{n};
  };
}

// Only notes the request; Update carries it out. Stepping by hand and opening help stop the
// playback, while seeking and speed changes let it go on.
void Replay::handleKey(const Key& key) {
  if (key.In(keys.Pause)) {
    action = repTogglePause;
  } else if (key.In(keys.SpeedMore)) {
    action = repSpeedMore;
  } else if (key.In(keys.SpeedLess)) {
    action = repSpeedLess;
  } else if (key.In(keys.FrameNext)) {
    action = repNext;
    autoPlay = false;
  } else if (key.In(keys.FramePrev)) {
    action = repPrevious;
    autoPlay = false;
  } else if (key.In(keys.Forward)) {
    action = repForward;
  } else if (key.In(keys.Backward)) {
    action = repBackward;
  } else if (key.In(keys.Help)) {
    help = true;
    dirty = true;
    autoPlay = false;
  }
}

void Replay::handleMouse(const MsgMouse& mouse) {
  if (!grid.Contains(mouse.P)) return;
  if (mouse.Action == MouseMain) {
    action = repTogglePause;
  } else if (mouse.Action == MouseAuxiliary) {
    action = repNext;
    autoPlay = false;
  } else if (mouse.Action == MouseSecondary) {
    action = repPrevious;
    autoPlay = false;
  }
}

Effect Replay::Update(const Msg& msg) {
  // A quit request (a signal, Control-C, the terminal going away) ends the viewer at once, help
  // page or not.
  if (msg.type() == typeid(MsgQuit)) return End();
  action = repNone;
  if (help) {
    // Ticks that arrive meanwhile are lost here. Nothing waits for them, since opening help
    // stopped the playback, and it stays paused after closing.
    pager.Update(msg);
    if (pager.Action() == PagerQuit) {
      help = false;
      dirty = true;
    }
    return nullptr;
  }
  if (msg.type() == typeid(MsgInit)) {
    init = true;
    decodeNext();
    return tick();
  }
  if (const auto* key = std::any_cast<MsgKeyDown>(&msg)) {
    if (key->Key.In(keys.Quit)) {
      if (init) return End();
    } else {
      handleKey(key->Key);
    }
  } else if (const auto* mouse = std::any_cast<MsgMouse>(&msg)) {
    handleMouse(*mouse);
  } else if (const auto* t = std::any_cast<msgTick>(&msg)) {
    // A tick counts only if fidx is still what it was when the tick was made. A speed change while
    // playing leaves two ticks for one frame: the first to arrive advances, and the other no
    // longer matches.
    if (autoPlay && t->Frame == fidx) action = repNext;
  }

  switch (action) {
    case repNext:
      decodeNext();
      if (static_cast<size_t>(fidx) < frames.size()) {
        ++fidx;
      } else {
        // At the end of the recording the action is cancelled, so no frame is applied and nothing
        // is redrawn.
        action = repNone;
      }
      break;
    case repPrevious:
      // The first frame stays: there is no recorded screen before it to go back to.
      if (fidx > 1) {
        --fidx;
      } else {
        action = repNone;
      }
      break;
    case repTogglePause:
      autoPlay = !autoPlay;
      break;
    case repSpeedMore:
      speed = std::min(speed * 2, fastest);
      break;
    case repSpeedLess:
      speed = std::max(speed / 2, 1);
      break;
    default:
      break;
  }

  // fidx has been moved above, as next() and previous() expect.
  if (action == repNext) {
    next();
  } else if (action == repPrevious) {
    previous();
  } else if (action == repForward) {
    Seek(60s);
  } else if (action == repBackward) {
    Seek(-60s);
  }
  if (action != repNone) dirty = true;

  // Ticks are scheduled after an action and not after ignored messages, which would start
  // additional ones. Nothing is scheduled once the last frame is shown.
  if (autoPlay && static_cast<size_t>(fidx) + 1 <= frames.size() && action != repNone) {
    return tick();
  }
  return nullptr;
}

void Replay::Seek(nanoseconds d) {
  decodeNext();
  if (fidx < 1) return;
  // The target is relative to the recorded time of the frame on screen, not to the time spent
  // watching.
  const nanoseconds::rep t = plus(frames[static_cast<size_t>(fidx - 1)].Time, d);
  if (d > nanoseconds::zero()) {
    // Frames hold changed cells, so each one on the way must be applied. With frames at 0, 40, 70
    // and 130 s, going 60 s forward from 40 aims at 100 and stops at 130, the first frame not
    // before it.
    while (t > at(frames[static_cast<size_t>(fidx - 1)])) {
      decodeNext();
      if (static_cast<size_t>(fidx) >= frames.size()) break;
      ++fidx;
      next();
    }
  } else {
    // Stops at the first frame that is not after the target, or at the first frame of all: from
    // 130 s back 60 s is the frame at 70.
    while (t < at(frames[static_cast<size_t>(fidx - 1)]) && fidx > 1) {
      --fidx;
      previous();
    }
  }
  dirty = true;
}

Grid Replay::Draw() {
  if (help) return pager.Draw();
  // An empty view tells the caller that nothing has changed since the last Draw.
  if (!dirty) return grid.Slice({});
  dirty = false;
  return grid;
}

}  // namespace tessera::ui
