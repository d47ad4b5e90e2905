// The evocations that act on the player alone: moves, statuses, energy and delayed magic.
#include <string_view>

#include "sundrelin/magic/blink.h"
#include "sundrelin/magic/evocations.h"
#include "sundrelin/magic/magaras.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/player.h"
#include "sundrelin/rules/status.h"
#include "sundrelin/rules/utils.h"

namespace sundrelin {

using tessera::Error;

namespace {

// The dispersal magara's length, which its description states in its own words.
constexpr int32_t dispersalTurns = 12;

// One status evocation: the status, its length and its two messages. The texts are views that own
// nothing, so they must outlive the call to give; the callers here pass string literals.
struct statusGift {
  status Status;
  int32_t Turns;
  std::string_view Given;
  std::string_view Refused;  // the status is already running
};

// Shared path of the evocations that put one status on the player. PutStatus decides first, so a
// refusal returns before any message or animation, and the error text is copied out of the view
// into its own string.
Error give(game& g, const statusGift& gift) {
  if (!PutStatus(g, gift.Status, gift.Turns)) return Error(std::string(gift.Refused));
  Print(g, gift.Given);
  UI(g).PlayerGoodEffectAnimation();
  return {};
}

// The countdown of a delayed magara starts at the player's position on the next turn.
Error startDelay(game& g, magaraKind k, posAction action) {
  // Both delayed magaras use this one status, so a running noise countdown also refuses an
  // explosion, and the other way round.
  if (playerHas(g, StatusDelay)) return Error("You are already using delayed magic.");
  const int32_t delay = Duration(k);
  // The status is set directly and not through PutStatus, so the statistics count and the event
  // that runs the countdown have to be supplied by the next two lines.
  g.Player.Statuses[StatusDelay] = delay;
  ++g.Stats.Statuses[StatusDelay];
  // The event keeps the position at the time of evoking. Evoked on turn 40 with a delay of 13, it
  // comes out on turn 41 with Timer 13.
  PushEventD(g, posEvent{.P = g.Player.P, .Action = action, .Timer = delay}, 1);
  Print(g, "Timer activated.");
  UI(g).EffectAtPPAnimation();
  return {};
}

}  // namespace

Error EvokeBlink(game& g) {
  // This is the one refusal made here. Blink reports nothing back, so a blink that finds no place
  // still counts as a success and costs its charge.
  if (playerHas(g, StatusLignification)) return Error("You cannot blink while lignified.");
  Blink(g);
  return {};
}

Error EvokeTeleport(game& g) {
  if (playerHas(g, StatusLignification)) return Error("You cannot teleport while lignified.");
  Teleportation(g);
  return {};
}

Error EvokeDig(game& g) {
  return give(g, {StatusDig, Duration(DigMagara), "You feel like an earth dragon.",
                  "You are already digging."});
}

Error EvokeSwiftness(game& g) {
  // Swiftness runs out with the player's moves, not with time: no status event.
  if (playerHas(g, StatusSwiftness)) return Error("You are already swift.");
  // The check above has already turned away a player who is swift, so durations do not pile up.
  g.Player.Statuses[StatusSwiftness] += Duration(SwiftnessMagara);
  Print(g, "You feel swift.");
  UI(g).PlayerGoodEffectAnimation();
  return {};
}

Error EvokeLevitation(game& g) {
  return give(g, {StatusLevitation, Duration(LevitationMagara), "You feel light.",
                  "You are already levitating."});
}

Error EvokeShadows(game& g) {
  // Tested before give, so an illuminated player gets this refusal whether or not shadows are
  // already running.
  if (playerHas(g, StatusIllumination)) {
    return Error("You cannot surround yourself by shadows while illuminated.");
  }
  return give(g, {StatusShadows, Duration(ShadowsMagara), "You are surrounded by shadows.",
                  "You are already surrounded by shadows."});
}

Error EvokeTransparencyMagara(game& g) {
  return give(g, {StatusTransparency, Duration(TransparencyMagara), "Light makes you diaphanous.",
                  "You are already transparent."});
}

Error EvokeDisguiseMagara(game& g) {
  return give(g, {StatusDisguise, Duration(DisguiseMagara), "You look now like a normal guard.",
                  "You are already disguised."});
}

Error EvokeDispersalMagara(game& g) {
  return give(
      g, {StatusDispersal, dispersalTurns, "You feel unstable.", "You are already dispersing."});
}

Error EvokeEnergyMagara(game& g) {
  player& pl = g.Player;
  // Refused only when both are full: a player with full health but one magic point missing may
  // still use it.
  if (pl.MP >= pl.MPMax() && pl.HP >= pl.HPMax()) return Error("You are already full of energy.");
  Print(g, "The magara glows.");
  UI(g).EffectAtPPAnimation();
  // The maxima come from the player's methods, not constants, since worn items can raise them, as
  // a magic cloak does for MP.
  pl.MP = pl.MPMax();
  pl.HP = pl.HPMax();
  return {};
}

Error EvokeDelayedNoiseMagara(game& g) {
  return startDelay(g, DelayedNoiseMagara, DelayedNoiseEvent);
}

Error EvokeOricExplosionMagara(game& g) {
  return startDelay(g, DelayedOricExplosionMagara, DelayedOricExplosionEvent);
}

}  // namespace sundrelin
