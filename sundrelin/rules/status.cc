/*
 * Starts a player status unless its count is already nonzero, and tells whether a status outside
 * Info is running.
 */
#include "sundrelin/rules/status.h"

#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"

namespace sundrelin {

bool PutStatus(game& g, status s, int32_t n) {
  int32_t& count = g.Player.Statuses[s];
  // Leaving here keeps the event, statistic and expiry untouched.
  if (count != 0) return false;
  count = n;
  PushEvent(g, statusEvent{s}, g.Turn + 1);
  ++g.Stats.Statuses[s];
  if (Good(s)) g.Player.Expire[s] = g.Turn + n;
  return true;
}

bool StatusRest(const game& g) {
  for (const auto& [s, count] : g.Player.Statuses) {
    if (!Info(s) && count > 0) return true;
  }
  return false;
}

}  // namespace sundrelin
