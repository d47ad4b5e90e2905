// The short visual effects over the map: the rules record frames into the model's pictures during
// an action, and the model plays them once the action is over. With the no-animations flag every
// effect returns before it draws anything, so it neither records frames nor draws random numbers.
#include <array>
#include <chrono>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "sundrelin/interface/colors.h"
#include "sundrelin/interface/draw.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/perception/neighbors.h"
#include "sundrelin/perception/path.h"
#include "sundrelin/rules/pos.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "tessera/rl/grid.h"

namespace sundrelin {

namespace {

using std::chrono::milliseconds;
using tessera::Color;
using tessera::Effect;
using tessera::Msg;
using tessera::Point;

constexpr tessera::AttrMask attrReverse = 2;

constexpr int32_t runePhi = U'\u03a6';
constexpr int32_t runeTimes = U'\u00d7';
constexpr int32_t runeNotes = U'\u266b';

// Wave colours by variant: noise and the queen stone, wandering, confusion, paralysis, the tree
// stone, the night stone.
constexpr std::array<Color, 6> waveColors = {
    ColorFgMagicPlace,       ColorFgWanderingMonster, ColorFgTree,
    ColorFgParalysedMonster, ColorFgLignifiedMonster, ColorFgSleepingMonster,
};

// The debris of an explosion by a draw in 0..8.
constexpr std::array<int32_t, 9> debrisRunes = {',', '}', '%', ':', '\\', '~', ',', ':', ';'};

// The part of the screen that shows the level.
tessera::Grid mapArea(const tessera::Grid& gd) {
  // Two rows above and one below are left out: of a screen of 80 by 24 cells, rows 2 to 22 remain,
  // 80 by 21 cells.
  const Point size = gd.Size();
  return gd.Slice({{0, 2}, {size.X, size.Y - 1}});
}

// The rune of a thrown javelin by its direction from the player.
int32_t javelinRune(Point d) {
  // Rows grow downwards, so (1, 1) and (-1, -1) lie on the falling diagonal and give the
  // backslash, (1, -1) the slash. The straight directions have to be tested first, since the last
  // line takes whatever is left.
  if (d.Y == 0) return U'\u2014';
  if (d.X == 0) return '|';
  if (d.X == d.Y) return '\\';
  return '/';
}

}  // namespace

// The attributes come from the working picture, so a cell that drawMap or DrawReverse has reversed
// stays reversed here; drawing the map again is what brings its plain attributes back.
void Animations::Draw(Point p, int32_t rune, Color fg, Color bg) {
  const tessera::AttrMask attrs = grid.At(p).Style.Attrs;
  grid.Set(p, {rune, {fg, bg, attrs}});
}

void Animations::DrawReverse(Point p, int32_t rune, Color fg, Color bg) {
  const tessera::AttrMask attrs = grid.At(p).Style.Attrs | attrReverse;
  grid.Set(p, {rune, {fg, bg, attrs}});
}

// Records the cells that differ between grid, the working picture, and pgrid, the picture as of
// the last frame, row by row. A frame without changes is still recorded and keeps its duration, so
// it works as a pause.
void Animations::Frame(std::chrono::nanoseconds duration) {
  AnimFrame frame{.Cells = {}, .Duration = duration};
  const Point size = grid.Size();
  for (int32_t y = 0; y < size.Y; ++y) {
    for (int32_t x = 0; x < size.X; ++x) {
      const tessera::Cell c = grid.At({x, y});
      if (c != pgrid.At({x, y})) frame.Cells.push_back({c, {x, y}});
    }
  }
  frames.push_back(std::move(frame));
  // The next frame is measured from this one; without the copy it would record the same changes
  // again.
  pgrid.Copy(grid);
}

void model::initAnimations() {
  const Point size = mapArea(gd).Size();
  anims.grid = tessera::NewGrid(size.X, size.Y);
  anims.pgrid = tessera::NewGrid(size.X, size.Y);
  resetAnimations();
}

void model::resetAnimations() {
  anims.grid.Copy(mapArea(gd));
  anims.pgrid.Copy(mapArea(gd));
}

// With no frames waiting, the pictures start from the screen; otherwise a further effect goes on
// from the last recorded one. The level is then drawn into the working picture alone, so whatever
// the action changed on the map goes into the effect's first frame.
void model::startAnimSeq() {
  if (anims.frames.empty()) resetAnimations();
  drawMap(g, targ.ex.p, anims.grid);
}

// The command holds a copy of the index and does not touch the model. A message that arrives after
// the animation was cut carries the old index and can be told apart from a current one.
Effect model::animCmd() const {
  if (anims.frames.empty()) return nullptr;
  const int32_t idx = anims.idx;
  return [idx] { return Msg(msgAnim{idx}); };
}

// Needs at least one waiting frame, as front() of an empty vector is undefined. The sleep happens
// when the command runs, not in this call.
Effect model::animNext() const {
  const std::chrono::nanoseconds delay = anims.frames.front().Duration;
  const int32_t idx = anims.idx;
  return [delay, idx] {
    std::this_thread::sleep_for(delay);
    return Msg(msgAnim{idx});
  };
}

void model::SwappingAnimation(Point a, Point b) {
  if (NoAnimations()) return;
  startAnimSeq();
  const posLook la = positionDrawing(g, a);
  const posLook lb = positionDrawing(g, b);
  anims.Frame(milliseconds(25));
  anims.Draw(a, runePhi, la.Fg, lb.Bg);
  anims.Draw(b, runePhi, ColorFgPlayer, la.Bg);
  anims.Frame(milliseconds(75));
  anims.Draw(a, runePhi, ColorFgPlayer, lb.Bg);
  anims.Draw(b, runePhi, la.Fg, la.Bg);
  anims.Frame(milliseconds(75));
}

// Without both, the destination is not marked and to goes unused.
void model::TeleportAnimation(Point from, Point to, bool both) {
  if (NoAnimations()) return;
  startAnimSeq();
  if (both) {
    anims.Draw(from, runePhi, 5, positionDrawing(g, from).Bg);
    anims.Draw(to, runePhi, 7, positionDrawing(g, to).Bg);
  } else {
    anims.Draw(from, runePhi, 7, positionDrawing(g, from).Bg);
  }
  anims.Frame(milliseconds(100));
}

// Putting a cell back belongs to the next frame: for two points, the second frame restores the
// first cell and lights the second. The last cell is put back in the working picture without a
// frame of its own.
void model::MonsterProjectileAnimation(std::span<const Point> points, char32_t rune, int fg) {
  if (NoAnimations()) return;
  startAnimSeq();
  for (const Point p : points) {
    const posLook look = positionDrawing(g, p);
    anims.Draw(p, static_cast<int32_t>(rune), static_cast<Color>(fg), look.Bg);
    anims.Frame(milliseconds(25));
    anims.Draw(p, look.Rune, look.Fg, look.Bg);
  }
}

void model::MonsterJavelinAnimation(std::span<const Point> points) {
  if (NoAnimations()) return;
  startAnimSeq();
  anims.Frame(milliseconds(25));
  for (const Point p : points) {
    const posLook look = positionDrawing(g, p);
    anims.Draw(p, javelinRune(dirnorm(g.Player.P, p)), ColorFgMonster, look.Bg);
    anims.Frame(milliseconds(25));
    anims.Draw(p, look.Rune, look.Fg, look.Bg);
  }
}

void model::ExplosionAnimation(int kind, Point p) {
  if (NoAnimations()) return;
  startAnimSeq();
  anims.Frame(milliseconds(25));
  const std::array<Color, 2> colors =
      kind == 0 ? std::array<Color, 2>{ColorFgExplosion1, ColorFgExplosion2}
                : std::array<Color, 2>{ColorFgWallExplosion1, ColorFgWallExplosion2};
  tessera::Rand& rd = ProcessRand();
  for (int i = 0; i < 3; ++i) {
    const std::span<const Point> nbs = playerPassableNeighbors(g, p);
    std::vector<Point> blast(nbs.begin(), nbs.end());
    // Kind 2 leaves the centre out, so the blast shows around it.
    if (kind != 2) blast.push_back(p);
    for (const Point q : blast) {
      // The colour is drawn before the test of sight, and the debris before the test for a monster
      // or the player. An unseen cell thus takes one random number and a seen one two, whatever
      // stands there; another order would give other frames for the same seed.
      const Color fg = colors[static_cast<size_t>(rd.IntN(2))];
      if (!Sees(g.Player, q)) continue;
      int32_t rune = debrisRunes[static_cast<size_t>(rd.IntN(9))];
      if (livingMonsterAt(g, q) != nullptr || g.Player.P == q) rune = U'\u221a';
      anims.DrawReverse(q, rune, fg, positionDrawing(g, q).Bg);
    }
    anims.Frame(milliseconds(100));
  }
}

void model::WallExplosionAnimation(Point p) {
  if (NoAnimations()) return;
  startAnimSeq();
  const Color bg = positionDrawing(g, p).Bg;
  anims.DrawReverse(p, '%', ColorFgWallExplosion1, bg);
  anims.Frame(milliseconds(25));
  anims.DrawReverse(p, '%', ColorFgWallExplosion2, bg);
  anims.Frame(milliseconds(25));
}

void model::NoiseAnimation(std::span<const Point> points) {
  if (NoAnimations()) return;
  LOSWavesAnimation(12, 0, g.Player.P);
  const Color playerBg = positionDrawing(g, g.Player.P).Bg;
  // The map is not redrawn after the waves, so the last front stays lit under these two frames.
  // The player is drawn after the points and wins a shared cell.
  for (const Color fg : {ColorFgSleepingMonster, ColorFgMagicPlace}) {
    for (const Point p : points) anims.DrawReverse(p, runeNotes, fg, positionDrawing(g, p).Bg);
    anims.DrawReverse(g.Player.P, '@', fg, playerBg);
    anims.Frame(milliseconds(50));
  }
}

// Spreads from p by path cost up to radius and hands each group of equal cost to WaveAnimation.
// Variant 0 walks the grid with its walls; the other variants keep to the cells that noisePath
// allows.
void model::LOSWavesAnimation(int radius, int variant, Point p) {
  if (NoAnimations()) return;
  std::vector<tessera::paths::Node> reached;
  if (variant == 0) {
    gridPath pather(g.Dungeon);
    const auto nodes = g.PR.DijkstraMap(pather, {&p, 1}, radius);
    reached.assign(nodes.begin(), nodes.end());
  } else {
    noisePath pather(g);
    const auto nodes = g.PR.DijkstraMap(pather, {&p, 1}, radius);
    reached.assign(nodes.begin(), nodes.end());
  }
  // The map lists its positions by non-decreasing cost: each run of one cost is one front.
  std::vector<Point> front;
  for (size_t i = 0; i < reached.size(); ++i) {
    front.push_back(reached[i].P);
    // The end of the list closes the last front, which would be lost otherwise. Costs 0, 1, 1, 2
    // give three waves of one, two and one cells.
    if (i + 1 == reached.size() || reached[i + 1].Cost != reached[i].Cost) {
      WaveAnimation(front, variant);
      front.clear();
    }
  }
}

// The call to startAnimSeq redraws the level, so the front before goes dark in the same frame that
// lights this one. A variant outside 0 to 5 has no colour and is dropped before anything is drawn.
void model::WaveAnimation(std::span<const Point> cells, int variant) {
  if (NoAnimations() || variant < 0 || variant >= static_cast<int>(waveColors.size())) return;
  startAnimSeq();
  const Color fg = waveColors[static_cast<size_t>(variant)];
  for (const Point p : cells) {
    const posLook look = positionDrawing(g, p);
    anims.DrawReverse(p, look.Rune, fg, look.Bg);
  }
  anims.Frame(milliseconds(25));
}

void model::BeamsAnimation(std::span<const Point> points, int variant) {
  if (NoAnimations()) return;
  startAnimSeq();
  anims.Frame(milliseconds(25));
  Color fg = 0;
  if (variant == 1) fg = ColorFgLignifiedMonster;
  if (variant == 2) fg = ColorFgMagicPlace;
  tessera::Rand& rd = ProcessRand();
  for (int i = 0; i < 3; ++i) {
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
      // A round may repeat the runes of the one before; its frame is then empty but still holds
      // the picture for 50 ms.
      const int32_t rune = rd.IntN(2) != 0 ? '*' : runeTimes;
      anims.DrawReverse(*it, rune, fg, positionDrawing(g, *it).Bg);
    }
    anims.Frame(milliseconds(50));
  }
}

namespace {

// Effects that do not redraw the level still start from the picture on the screen, which has
// changed since the last animation: a stale picture would hide some of their changes.
void continueFromScreen(model& md) {
  if (md.anims.frames.empty()) md.resetAnimations();
}

// The player's own rune and background in another colour, for one frame.
void flashPlayer(model& md, Color fg, milliseconds duration) {
  // The colour stays in the working picture afterwards; the next startAnimSeq draws the player's
  // normal look over it.
  const posLook look = positionDrawing(md.g, md.g.Player.P);
  md.anims.Draw(md.g.Player.P, look.Rune, fg, look.Bg);
  md.anims.Frame(duration);
}

}  // namespace

void model::WoundedAnimation() {
  if (NoAnimations()) return;
  startAnimSeq();
  flashPlayer(*this, ColorFgHPwounded, milliseconds(50));
  // At 16 HP there is one flash, at 15 there are two.
  if (g.Player.HP <= 15) flashPlayer(*this, ColorFgHPcritical, milliseconds(50));
}

void model::PlayerGoodEffectAnimation() {
  if (NoAnimations()) return;
  startAnimSeq();
  anims.Frame(milliseconds(25));
  flashPlayer(*this, 3, milliseconds(50));
  flashPlayer(*this, 4, milliseconds(50));
}

void model::StatusEndAnimation() {
  if (NoAnimations()) return;
  startAnimSeq();
  flashPlayer(*this, 13, milliseconds(50));
}

void model::EffectAtPPAnimation() {
  if (NoAnimations()) return;
  startAnimSeq();
  flashPlayer(*this, 7, milliseconds(50));
}

void model::FoundFakeStairsAnimation() {
  if (NoAnimations()) return;
  continueFromScreen(*this);
  flashPlayer(*this, 6, milliseconds(100));
}

void model::PushAnimation(std::span<const Point> points) {
  // An empty span has no front or back to read. With a single point the trail loop does nothing
  // and just the '@' is drawn.
  if (NoAnimations() || points.empty()) return;
  startAnimSeq();
  const Color bg = positionDrawing(g, points.front()).Bg;
  for (const Point p : points.first(points.size() - 1)) anims.Draw(p, runeTimes, ColorFgPlayer, bg);
  anims.Draw(points.back(), '@', ColorFgPlayer, bg);
  anims.Frame(milliseconds(100));
}

void model::MagicMappingAnimation() {
  if (NoAnimations()) return;
  startAnimSeq();
  // No symbol is drawn here: the frame holds what drawing the level changed in the picture.
  anims.Frame(milliseconds(25));
}

void model::AbyssFallAnimation() {
  if (NoAnimations()) return;
  // The level is not redrawn, so what dissolves is the picture shown so far, whatever the game
  // holds by now.
  continueFromScreen(*this);
  tessera::rl::Grid steps = tessera::rl::NewGrid(DungeonWidth, DungeonHeight);
  tessera::Rand& rd = ProcessRand();
  // Each cell gets one step from 0 to 4 up front, so it is blanked exactly once and the whole
  // level is gone after five frames, 125 ms in all.
  steps.FillFunc([&rd] { return rd.IntN(5); });
  for (int32_t i = 0; i < 5; ++i) {
    for (int32_t y = 0; y < DungeonHeight; ++y) {
      for (int32_t x = 0; x < DungeonWidth; ++x) {
        if (steps.AtU({x, y}) == i) anims.Draw({x, y}, ' ', ColorFgUnknown, ColorBgDark);
      }
    }
    anims.Frame(milliseconds(25));
  }
}

}  // namespace sundrelin
