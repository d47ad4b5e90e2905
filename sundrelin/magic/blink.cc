/*
 * Picks a random cell in the player's sight, with a leaning towards distant ones, and moves the
 * player there. BlinkPos only chooses and changes no position, so it can serve other callers;
 * Blink adds the refusals, the message and the move.
 */
#include "sundrelin/magic/blink.h"

#include <vector>

#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "tessera/paths/distance.h"

namespace sundrelin {

using tessera::Point;
using tessera::paths::DistanceManhattan;

namespace {

bool blinkable(const game& g, Point p, bool passableOnly) {
  const cell c = g.Dungeon.Cell(p);
  switch (terrain(c)) {
    case WallCell:
    case BarrierCell:
    case WindowCell:
    case ChasmCell:
    case StoryCell:
      return false;
    default:
      // Only monsters count as occupants, so the player's own cell passes.
      return livingMonsterAt(g, p) == nullptr && (!passableOnly || IsPassable(c));
  }
}

}  // namespace

Point BlinkPos(game& g, bool passableOnly) {
  std::vector<Point> candidates;
  for (const auto& [p, seen] : g.Player.LOS) {
    if (seen && blinkable(g, p, passableOnly)) candidates.push_back(p);
  }
  if (candidates.empty()) return {-1, -1};
  tessera::Rand& rd = ProcessRand();
  // Draws are made with replacement: the same cell may come up twice, and a single candidate is
  // enough.
  const auto draw = [&] {
    return candidates[static_cast<size_t>(rd.IntN(static_cast<int>(candidates.size())))];
  };
  Point best = draw();
  for (int i = 0; i < 4; ++i) {
    const Point q = draw();
    // Ties keep the earlier draw. With distances 3, 5, 5, 2, 4 the second draw wins.
    if (DistanceManhattan(q, g.Player.P) > DistanceManhattan(best, g.Player.P)) best = q;
  }
  return best;
}

bool Blink(game& g) {
  if (playerHas(g, StatusLignification)) return false;
  const Point p = BlinkPos(g, false);
  if (!valid(p)) {
    Print(g, "You could not blink.");
    return false;
  }
  // Copied before the move, because PlacePlayerAt changes g.Player.P.
  const Point from = g.Player.P;
  Print(g, p == from ? "You blink in-place." : "You blink away.");
  UI(g).TeleportAnimation(from, p, false);
  PlacePlayerAt(g, p);
  return true;
}

}  // namespace sundrelin
