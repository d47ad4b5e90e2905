// The cost of an ordinary move from key to screen: the model's Update (the action and the end of
// the turn), its Draw and the frame computation of the application loop, on a generated level;
// and, through the terminal driver on a pseudo-terminal, the bytes that one move sends to the
// terminal. Heap allocations per move are counted too.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/alloc_counter.h"
#include "bench/living_player.h"
#include "benchmark/benchmark.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/interface/terminal.h"
#include "sundrelin/persist/settings.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/testing/testhome.h"
#include "tessera-term/driver.h"
#include "tessera/framediff.h"

using benchsupport::allocations;

namespace sundrelin {
namespace {

// A model playing a generated first level, and the two keys that walk the player to a
// neighbouring floor cell and back. The player's health is put back before every move (one
// store), so that the blows of a monster that came near never add up to a death.
struct walker {
  model md{tessera::NewGrid(80, 24)};
  tessera::Key there;
  tessera::Key back;

  walker() {
    ProcessRand().Seed(42);
    InitLevel(md.g, 42);
    md.mode = modeNormal;
    struct step {
      tessera::Point d;
      const char* key;
      const char* opposite;
    };
    constexpr std::array<step, 4> steps = {
        {{{-1, 0}, "h", "l"}, {{1, 0}, "l", "h"}, {{0, -1}, "k", "j"}, {{0, 1}, "j", "k"}}};
    for (const step& s : steps) {
      if (terrain(md.g.Dungeon.Cell(md.g.Player.P.Add(s.d))) == GroundCell) {
        there = s.key;
        back = s.opposite;
        return;
      }
    }
  }

  const tessera::Frame& move(tessera::frameDiff& diff, int64_t i) {
    md.g.Player.HP = DefaultHealth;
    md.Update(tessera::MsgKeyDown{i % 2 == 0 ? there : back, {}, {}});
    return diff.computeFrame(md.Draw(), false);
  }

  // Whether the last key was a move of a living player; if not, the benchmark ends with an error.
  bool Moving(benchmark::State& state) const {
    if (!benchsupport::PlayerLives(state, md.g)) return false;
    if (md.mode == modeNormal) return true;
    state.SkipWithError("the moves left the map's normal mode");
    return false;
  }
};

void BM_MoveKeyToFrame(benchmark::State& state) {
  const testHome home;
  walker w;
  if (w.there.Empty()) state.SkipWithError("no floor next to the player");
  tessera::frameDiff diff;
  diff.computeFrame(w.md.Draw(), true);
  int64_t i = 0;
  double cells = 0;
  const long before = allocations.load();
  for (auto _ : state) {
    cells += static_cast<double>(w.move(diff, i++).Cells.size());
    if (!w.Moving(state)) break;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["cells/move"] = cells / n;
  state.counters["allocs/move"] = static_cast<double>(allocations.load() - before) / n;
}

// Everything the terminal has received so far.
size_t drain(int fd) {
  size_t total = 0;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) total += static_cast<size_t>(n);
  return total;
}

void BM_MoveTerminalBytes(benchmark::State& state) {
  const testHome home;
  ::setenv("TERM", "xterm-256color", 1);
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  const winsize size{24, 80, 0, 0};
  ::ioctl(slave, TIOCSWINSZ, &size);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  styler styles;
  tessera::term::Driver driver = tessera::term::NewDriverOn(slave, &styles, nullptr, false);
  if (driver.Init()) {
    state.SkipWithError("the driver could not start");
    return;
  }
  walker w;
  tessera::frameDiff diff;
  driver.Flush(diff.computeFrame(w.md.Draw(), true));
  drain(master);
  int64_t i = 0;
  double bytes = 0;
  for (auto _ : state) {
    driver.Flush(w.move(diff, i++));
    bytes += static_cast<double>(drain(master));
    if (!w.Moving(state)) break;
  }
  state.counters["bytes/move"] = bytes / static_cast<double>(state.iterations());
  driver.Close();
  drain(master);
  ::close(slave);
  ::close(master);
}

BENCHMARK(BM_MoveKeyToFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveTerminalBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sundrelin

BENCHMARK_MAIN();
