/*
 * Connects an application loop to a text terminal: Init opens the screen, PollMsgs turns its
 * events into queued messages, and Flush draws frames or, on a terminal below minSize, a notice.
 * PollMsgs blocks until it is stopped, the screen is finished or an error event arrives, so it
 * runs on a thread of its own beside Flush and Close. The init and noQuit flags decide whether
 * Close ends the screen or leaves it for the next Init.
 */
#include "tessera-term/driver.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "tessera/utf8.h"

namespace tessera::term {

namespace {
// Attempts at posting the interrupt once the stop token fires: the first and 10 more.
constexpr int interruptAttempts = 11;
}  // namespace

Driver::Driver(StyleManager* sm, RuneManager* rm, bool mouse, int fd)
    : sm(sm), rm(rm), mouse(mouse), fd(fd) {}

Driver::~Driver() {
  // Close keeps the Screen object, so this may call Fini a second time; Fini has to stand that. A
  // moved-from driver holds no screen and does nothing here.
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
    // This destroys the screen of an earlier run, so a PollMsgs still using its raw pointer must
    // have returned before Init is called again.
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
    // The screen stayed open, so no resize is due; posting one tells the next App its size.
    screen->PostEvent(ResizeEvent{size.X, size.Y, std::chrono::system_clock::now()});
  }
  init = true;
  return {};
}

Error Driver::PollMsgs(std::stop_token stop, MsgQueue& queue) {
  Screen* s = screen.get();
  if (s == nullptr) return Error("screen was finished");
  // If the token has already fired, the callback runs right here, and the interrupt is posted
  // before the first wait.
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
    // A return inside the visitor leaves only the lambda, so the outcome is carried out in these
    // variables. An event that sets none of them is dropped.
    bool interrupted = false;
    std::visit(
        [&](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<T, KeyEvent>) {
            if (tooSmall(*s)) return;
            if (auto key = TranslateKey(e)) msg = std::move(*key);
          } else if constexpr (std::is_same_v<T, MouseEvent>) {
            if (tooSmall(*s)) return;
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

std::vector<std::string> TooSmallNotice(Point need, Point now) {
  const std::string text = "The terminal is too small: " + std::to_string(need.X) + "\u00d7" +
                           std::to_string(need.Y) + " is needed (now " + std::to_string(now.X) +
                           "\u00d7" + std::to_string(now.Y) + ").";
  const size_t width = static_cast<size_t>(std::max(now.X, 1));
  std::vector<std::string> lines;
  std::string line;
  size_t lineWidth = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const size_t wordWidth = RuneCount(word);
    // Widths count runes, as × is two bytes but one column. At width 20, "The terminal is too" has
    // 19, and 19 + 1 + 6 for "small:" breaks the line. The test for a non-empty line keeps an
    // overlong word from leaving a blank one before it.
    if (lineWidth > 0 && lineWidth + 1 + wordWidth > width) {
      lines.push_back(std::move(line));
      line.clear();
      lineWidth = 0;
    }
    if (lineWidth > 0) {
      line += ' ';
      ++lineWidth;
    }
    line += word;
    lineWidth += wordWidth;
    start = end + 1;
  }
  lines.push_back(std::move(line));
  return lines;
}

bool Driver::tooSmall(Screen& s) const {
  const Point size = s.Size();
  return size.X < minSize.X || size.Y < minSize.Y;
}

void Driver::drawNotice(Point size) {
  const std::vector<std::string> lines = TooSmallNotice(minSize, size);
  Screen::Canvas canvas = screen->Draw();
  canvas.Clear();
  // One line of 55 runes on a 60×20 terminal starts at column 2, row 9. The lower bound of 0
  // matters when the text has more lines than the screen or a word is wider than it.
  const int top = std::max(0, (size.Y - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int width = static_cast<int>(RuneCount(lines[i]));
    Point p{std::max(0, (size.X - width) / 2), top + static_cast<int>(i)};
    for (std::string_view rest = lines[i]; !rest.empty(); ++p.X) {
      const DecodedRune r = DecodeUTF8(rest);
      canvas.SetContent(p, rm != nullptr ? rm->GetRune(Cell{r.Rune, {}}) : r.Rune, TermStyle{});
      rest.remove_prefix(r.Size);
    }
  }
  canvas.Show();
}

void Driver::Flush(const Frame& frame) {
  if (!screen || sm == nullptr) return;
  if (tooSmall(*screen)) {
    const Point size = screen->Size();
    drawNotice(size);
    noticeShown = true;
    return;
  }
  Screen::Canvas canvas = screen->Draw();
  // The frame after the notice is a whole one, but the terminal may be larger than it.
  if (std::exchange(noticeShown, false)) canvas.Clear();
  for (const FrameCell& fc : frame.Cells) {
    // Rune 0 leaves what the screen shows at that position, and neither manager is asked.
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
  // PreventQuit covers one Close: init stays true, which sends the next Init down its reuse
  // branch, and a second Close without it ends the screen.
  noQuit = false;
}

}  // namespace tessera::term
