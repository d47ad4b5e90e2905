#include "tessera-term/driver.h"

#include <chrono>
#include <type_traits>
#include <utility>
#include <variant>

namespace tessera::term {

namespace {
// Attempts at posting the interrupt once the stop token fires: the first and 10 more.
constexpr int interruptAttempts = 11;
}  // namespace

Driver::Driver(StyleManager* sm, RuneManager* rm, bool mouse, int fd)
    : sm(sm), rm(rm), mouse(mouse), fd(fd) {}

Driver::~Driver() {
  if (screen) screen->Fini();
}

Driver NewDriver(StyleManager* sm, RuneManager* rm, bool disableMouse) {
  return Driver(sm, rm, !disableMouse, -1);
}

Driver NewDriverOn(int fd, StyleManager* sm, RuneManager* rm, bool disableMouse) {
  return Driver(sm, rm, !disableMouse, fd);
}

Error Driver::Init() {
  if (sm == nullptr) return Error("no style manager provided");
  if (!init) {
    Screen::Opened opened = Screen::Open(fd);
    if (opened.Err) return opened.Err;
    screen = std::move(opened.S);
    if (Error err = screen->Init()) {
      screen->Fini();
      return err;
    }
    screen->SetDefaultStyle(TermStyle{});
    screen->EnableMouse(mouse);
    screen->HideCursor();
  } else {
    const Point size = screen->Size();
    screen->PostEvent(ResizeEvent{size.X, size.Y, std::chrono::system_clock::now()});
  }
  init = true;
  return {};
}

Error Driver::PollMsgs(std::stop_token stop, MsgQueue& queue) {
  Screen* s = screen.get();
  if (s == nullptr) return Error("screen was finished");
  std::stop_callback watcher(stop, [s] {
    for (int i = 0; i < interruptAttempts; ++i) {
      const Error full = s->PostEvent(InterruptEvent{});
      if (!full) return;
    }
  });
  for (;;) {
    std::optional<Event> ev = s->WaitEvent();
    if (!ev) return Error("screen was finished");
    Msg msg;
    Error failure;
    bool interrupted = false;
    std::visit(
        [&](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<T, KeyEvent>) {
            if (auto key = TranslateKey(e)) msg = std::move(*key);
          } else if constexpr (std::is_same_v<T, MouseEvent>) {
            if (auto mouseMsg = TranslateMouse(e, drag)) msg = *mouseMsg;
          } else if constexpr (std::is_same_v<T, ResizeEvent>) {
            msg = TranslateResize(e);
          } else if constexpr (std::is_same_v<T, QuitEvent>) {
            msg = MsgQuit{};
          } else if constexpr (std::is_same_v<T, InterruptEvent>) {
            interrupted = true;
          } else {
            failure = Error(e.Text);
          }
        },
        *ev);
    if (interrupted) return {};
    if (failure) return failure;
    if (msg.has_value()) queue.Send(std::move(msg), stop);
  }
}

void Driver::Flush(const Frame& frame) {
  if (!screen || sm == nullptr) return;
  Screen::Canvas canvas = screen->Draw();
  for (const FrameCell& fc : frame.Cells) {
    if (fc.Cell.Rune == 0) continue;
    const int32_t rune = rm != nullptr ? rm->GetRune(fc.Cell) : fc.Cell.Rune;
    canvas.SetContent(fc.P, rune, sm->GetStyle(fc.Cell.Style));
  }
  canvas.Show();
}

void Driver::Close() {
  if (!init) return;
  if (!noQuit) {
    screen->Fini();
    init = false;
  }
  noQuit = false;
}

}  // namespace tessera::term
