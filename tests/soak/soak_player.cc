/*
 * Plays whole games against the real model and stops at the first failure. Run starts a game and
 * repeats step, which picks an input by the model's mode; the input goes through send, which
 * updates, draws, plays out animations and automatic activity, and ends in check. The shared
 * result gathers inputs, counts and the failure text, and a non-empty failure ends the loops. The
 * policy draws from its own generator, so a seed fixes both the game and the choices made in it.
 */
#include "tests/soak/soak_player.h"

#include <algorithm>
#include <array>
#include <exception>
#include <set>
#include <utility>

#include "fmt/format.h"
#include "sundrelin/dungeon/cells.h"
#include "sundrelin/interface/actions.h"
#include "sundrelin/persist/encoding.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/pos.h"
#include "sundrelin/rules/settings.h"
#include "tests/soak/invariants.h"

namespace soak {

namespace {

using sundrelin::action;
using tessera::Point;

constexpr int32_t roundTripEvery = 100;
// Steps without a new turn after which purposeful play gives way to a random move.
constexpr int32_t stallLimit = 40;
// Animation frames played out after one message at most: an animation never has that many.
constexpr int animationLimit = 1000;

// Runs parallel to moveSteps: the same index must mean the same direction in both, because
// towardsStairs searches with the steps and answers with the action.
constexpr std::array<action, 4> moves = {sundrelin::ActionW, sundrelin::ActionS, sundrelin::ActionN,
                                         sundrelin::ActionE};
constexpr std::array<Point, 4> moveSteps = {{{-1, 0}, {0, 1}, {0, -1}, {1, 0}}};

// Keys that no table binds but that menus, pagers and confirmations read.
constexpr std::array<const char*, 20> extraKeys = {
    "y", "Y",       "n",         "N",      "a",        "b",    "c",   "d",   "1",         "2",
    "3", "ArrowUp", "ArrowDown", "PageUp", "PageDown", "Home", "End", "Tab", "Backspace", " "};

}  // namespace

SoakPlayer::SoakPlayer(uint64_t seed) : rd(seed ^ 0x5a5a5a5a5a5a5a5aULL) {
  sundrelin::SetNoAnimations(true);
  sundrelin::SeedGenerators(seed);
  // The set drops keys bound in both tables and puts the names in a fixed order, so an index drawn
  // from rd picks the same key on each run.
  std::set<std::string> names;
  for (const sundrelin::keyTable* table :
       {&sundrelin::DefaultNormalModeKeys(), &sundrelin::DefaultTargetModeKeys()}) {
    for (const auto& entry : *table) names.insert(entry.first.String());
  }
  for (const char* k : extraKeys) names.insert(k);
  for (const std::string& name : names) allKeys.emplace_back(name);
}

SoakResult SoakPlayer::Run(int64_t turns) {
  try {
    newGame();
    while (result.Turns < turns && result.Failure.empty()) step();
  } catch (const std::exception& e) {
    // The inputs gathered so far stay in the result, so a thrown exception is reported with the
    // messages that led to it.
    result.Failure = std::string("exception: ") + e.what();
  }
  return std::move(result);
}

void SoakPlayer::newGame() {
  md = std::make_unique<sundrelin::model>(tessera::NewGrid(80, 24));
  send(tessera::MsgInit{}, "init");
  // A resumed game goes on where it was saved; a new one begins at turn 0.
  if (md->g.Turn == 0) ++result.Games;
  // Starting from the loaded turn keeps the turns of a resumed game from being counted twice.
  lastTurn = md->g.Turn;
  lastRoundTrip = md->g.Turn;
}

void SoakPlayer::send(const tessera::Msg& msg, std::string description) {
  // Recorded before Update, so that a message which throws is still the last one in the list.
  result.Inputs.push_back(std::move(description));
  md->Update(msg);
  md->Draw();
  for (int i = 0; i < animationLimit && !md->anims.frames.empty(); ++i) {
    md->Update(sundrelin::msgAnim{md->anims.idx});
    md->Draw();
  }
  // Automatic activities go on without their timer's delay.
  while (md->automatic && md->mode == sundrelin::modeNormal && result.Failure.empty()) {
    // Each automatic step is recorded and checked by itself, so a failure is pinned to the step
    // that caused it.
    result.Inputs.push_back("auto");
    md->Update(sundrelin::msgAutoStep{md->g.Turn, md->automaticFree});
    md->Draw();
    check();
  }
  check();
}

void SoakPlayer::step() {
  if (md->mode == sundrelin::modeQuit) {
    gameEnded();
    return;
  }
  if (md->mode != sundrelin::modeNormal) {
    answerPrompt();
  } else if (rd.IntN(4) == 0) {
    randomInput();
  } else {
    purposefulInput();
  }
  // Round trips wait for normal mode and are spaced by turns: after one at turn 250, the next
  // comes at the first step that ends at turn 350 or later.
  if (result.Failure.empty() && md->mode == sundrelin::modeNormal &&
      md->g.Turn - lastRoundTrip >= roundTripEvery) {
    roundTrip();
  }
}

void SoakPlayer::key(const tessera::Key& k) {
  tessera::MsgKeyDown msg{.Key = k};
  std::string name = "key " + k.String();
  if (!k.IsRune() && rd.IntN(8) == 0) {
    msg.Mod = tessera::ModShift;
    name = "key Shift+" + k.String();
  }
  send(msg, std::move(name));
}

void SoakPlayer::randomInput() {
  if (rd.IntN(5) != 0) {
    key(allKeys[static_cast<size_t>(rd.IntN(static_cast<int>(allKeys.size())))]);
    return;
  }
  tessera::MsgMouse mouse;
  mouse.Action = static_cast<tessera::MouseAction>(rd.IntN(tessera::MouseMove + 1));
  const int where = rd.IntN(4);
  // A quarter of the clicks fall on row 23, the last of the grid, a quarter on any row, and half
  // on rows 2 to 22.
  mouse.P = {rd.IntN(80), where == 0 ? 23 : where == 1 ? rd.IntN(24) : 2 + rd.IntN(21)};
  send(mouse, fmt::format("mouse {} {} {}", tessera::String(mouse.Action), mouse.P.X, mouse.P.Y));
}

void SoakPlayer::answerPrompt() {
  if (rd.IntN(5) == 0) {
    randomInput();
    return;
  }
  // Mostly a refusal or a dismissal; a rare yes.
  static constexpr std::array<const char*, 4> answers = {"x", "Escape", " ", "n"};
  // This is reached four times in five, so a deliberate yes is given to about 4% of prompts,
  // besides those that randomInput happens to send.
  if (rd.IntN(20) == 0) {
    key("y");
  } else {
    key(answers[static_cast<size_t>(rd.IntN(static_cast<int>(answers.size())))]);
  }
}

tessera::Key SoakPlayer::keyFor(action a) const {
  for (const auto& [k, bound] : md->keysNormal) {
    if (bound == a) return k;
  }
  return {};
}

// Breadth-first search over passable cells, which makes the first goal taken from the queue a
// nearest one. The player's own cell is never a goal.
tessera::Key SoakPlayer::towardsStairs() const {
  const sundrelin::game& g = md->g;
  // Sealed stairs send the player to the seal stone first.
  const bool sealed = std::ranges::any_of(
      g.Objects.Stairs, [](const auto& entry) { return entry.second == sundrelin::BlockedStair; });
  const auto goal = [&](Point p) {
    if (!sealed) return sundrelin::terrain(g.Dungeon.Cell(p)) == sundrelin::StairCell;
    const auto stone = g.Objects.Stones.find(p);
    return stone != g.Objects.Stones.end() && stone->second == sundrelin::SealStone;
  };
  constexpr int32_t cells = sundrelin::DungeonWidth * sundrelin::DungeonHeight;
  // The first step of the path to each cell, by breadth-first search from the player.
  std::vector<int8_t> first(cells, -1);
  std::vector<Point> frontier{g.Player.P};
  // The array also marks visited cells: -1 is unseen, 0 to 3 index moves, and 4 marks the start.
  // The 4 never reaches moves, since the start is excluded from the goal test.
  first[static_cast<size_t>(sundrelin::idx(g.Player.P))] = 4;
  for (size_t head = 0; head < frontier.size(); ++head) {
    const Point p = frontier[head];
    const int8_t from = first[static_cast<size_t>(sundrelin::idx(p))];
    if (p != g.Player.P && goal(p)) {
      return keyFor(moves[static_cast<size_t>(from)]);
    }
    for (size_t d = 0; d < moveSteps.size(); ++d) {
      const Point q = p.Add(moveSteps[d]);
      if (!sundrelin::valid(q) || first[static_cast<size_t>(sundrelin::idx(q))] >= 0) continue;
      if (!sundrelin::IsPlayerPassable(sundrelin::terrain(g.Dungeon.Cell(q)))) continue;
      // Neighbours of the start get their own direction and later cells inherit it. From (10,5),
      // cell (11,5) gets 3 and (12,5) beyond it also 3, so a goal there answers with ActionE.
      first[static_cast<size_t>(sundrelin::idx(q))] =
          p == g.Player.P ? static_cast<int8_t>(d) : from;
      frontier.push_back(q);
    }
  }
  return {};
}

void SoakPlayer::purposefulInput() {
  const sundrelin::game& g = md->g;
  if (resting > 0) {
    --resting;
    key(keyFor(sundrelin::ActionWait));
    return;
  }
  if (g.Player.HP < g.Player.HPMax() && rd.IntN(20) == 0) {
    // Sends nothing yet; the following steps use up the count, 5 to 14 waits, unless a prompt or a
    // random input comes between.
    resting = 5 + rd.IntN(10);
    return;
  }
  const tessera::Key randomMove = keyFor(moves[static_cast<size_t>(rd.IntN(4))]);
  // An unchanged game would give the same choice again, whether interacting or walking, so this
  // test comes before both.
  if (stalled > stallLimit) {
    key(randomMove);
    return;
  }
  // Stairs are taken, and stones (the seal stone among them) activated.
  const sundrelin::cell here = sundrelin::terrain(g.Dungeon.Cell(g.Player.P));
  if ((here == sundrelin::StairCell || here == sundrelin::StoneCell) && md->interact().possible) {
    key(keyFor(sundrelin::ActionInteract));
    return;
  }
  const tessera::Key next = towardsStairs();
  key(next.Empty() ? randomMove : next);
}

void SoakPlayer::check() {
  if (!result.Failure.empty()) return;
  const sundrelin::game& g = md->g;
  if (g.Turn != lastTurn) {
    // A new game sets the counter back: going from turn 500 to 0 adds nothing, and counting
    // resumes from 0.
    if (g.Turn > lastTurn) result.Turns += g.Turn - lastTurn;
    lastTurn = g.Turn;
    stalled = 0;
    if (OnTurn) OnTurn(g);
  } else {
    ++stalled;
  }
  // Deepest spans all games of the player, so a second game reaching depth 2 again does not call
  // OnNewDepth.
  if (g.Depth > result.Deepest) {
    result.Deepest = g.Depth;
    if (OnNewDepth) OnNewDepth(g);
  }
  result.LongestGame = std::max(result.LongestGame, g.Turn);
  std::string failure = CheckInvariants(*md);
  if (!failure.empty()) {
    result.Failure = fmt::format("depth {} turn {}: {}", g.Depth, g.Turn, failure);
  }
}

void SoakPlayer::roundTrip() {
  lastRoundTrip = md->g.Turn;
  result.Inputs.push_back("save and load");
  // The encoded bytes are the measure of equality: the game is loaded over itself and must encode
  // to exactly what it did before saving.
  const std::vector<uint8_t> before = sundrelin::EncodeGame(md->g);
  if (const tessera::Error err = sundrelin::Save(md->g)) {
    result.Failure = "save: " + err.Text();
    return;
  }
  const sundrelin::LoadResult loaded = sundrelin::Load(md->g);
  if (!loaded.Loaded) {
    result.Failure = "load: " + (loaded.Err ? loaded.Err.Text() : std::string("no game loaded"));
    return;
  }
  if (sundrelin::EncodeGame(md->g) != before) {
    result.Failure = fmt::format("turn {}: the loaded game differs from the saved one", md->g.Turn);
    return;
  }
  // The load replaced the game beneath the model, so the model's map information is refreshed
  // before play goes on.
  md->UpdateMapInfo();
  check();
}

void SoakPlayer::gameEnded() {
  if (md->quitSaveError) {
    result.Failure = "save on quit: " + md->quitSaveError.Text();
    return;
  }
  // A finished game leaves no save; a saved one is resumed by the next start.
  if (md->finished) {
    // Without the removal, the next start could find a save left from the finished game.
    if (const tessera::Error err = sundrelin::RemoveDataFile(sundrelin::SaveFileName)) {
      result.Failure = "removing the save: " + err.Text();
      return;
    }
  }
  newGame();
}

}  // namespace soak
