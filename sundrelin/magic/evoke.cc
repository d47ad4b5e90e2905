/*
 * Spends and swaps the magaras in the player's slots. UseMagara runs its checks first, then hands
 * the kind to evoke, which picks the effect; only when that reports no error are the charge and
 * magic points taken and the statistics and achievements counted. EquipMagara exchanges a slot
 * with the magara on the player's cell and keeps the floor objects and the terrain in step. Both
 * find their slot through slotAt, which answers null for an index out of range.
 */
#include "sundrelin/magic/evoke.h"

#include <array>
#include <cstddef>

#include "sundrelin/magic/evocations.h"
#include "sundrelin/magic/magaras.h"
#include "sundrelin/rules/achievements.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/utils.h"

namespace sundrelin {

using tessera::Error;

namespace {

// The slot i, or none when i names no slot.
magara* slotAt(game& g, int32_t i) {
  std::vector<magara>& slots = g.Player.Magaras;
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one.
  return i >= 0 && static_cast<size_t>(i) < slots.size() ? &slots[static_cast<size_t>(i)] : nullptr;
}

// Passes on the error of the effect unchanged; the caller takes an empty error as success and then
// charges for it.
Error evoke(game& g, magaraKind k) {
  switch (k) {
    case BlinkMagara:
      return EvokeBlink(g);
    case DigMagara:
      return EvokeDig(g);
    case TeleportMagara:
      return EvokeTeleport(g);
    case SwiftnessMagara:
      return EvokeSwiftness(g);
    case LevitationMagara:
      return EvokeLevitation(g);
    case FireMagara:
      return EvokeFire(g);
    case FogMagara:
      return EvokeFog(g);
    case ShadowsMagara:
      return EvokeShadows(g);
    case NoiseMagara:
      return EvokeNoise(g);
    case ConfusionMagara:
      return EvokeConfusion(g);
    case SleepingMagara:
      return EvokeSleeping(g);
    case TeleportOtherMagara:
      return EvokeTeleportOther(g);
    case SwappingMagara:
      return EvokeSwapping(g);
    case ParalysisMagara:
      return EvokeParalysis(g);
    case ObstructionMagara:
      return EvokeObstruction(g);
    case LignificationMagara:
      return EvokeLignification(g);
    case EnergyMagara:
      return EvokeEnergyMagara(g);
    case TransparencyMagara:
      return EvokeTransparencyMagara(g);
    case DisguiseMagara:
      return EvokeDisguiseMagara(g);
    case DelayedNoiseMagara:
      return EvokeDelayedNoiseMagara(g);
    case DispersalMagara:
      return EvokeDispersalMagara(g);
    case DelayedOricExplosionMagara:
      return EvokeOricExplosionMagara(g);
    case NoMagara:
      break;
  }
  return Error("You cannot evoke an empty slot!");
}

// The three ranks of a class's achievements and the counts that give them.
struct classRanks {
  std::array<int32_t, 3> at;
  std::array<achievement, 3> names;
};

// Ranks are compared by equality after the increment, so each is given on the very use that
// reaches its count. With counts 6, 11 and 16, the use that raises the counter from 10 to 11 gives
// names[1], and the next one gives nothing. The counter must therefore grow by one at a time.
void countClassUse(game& g, int32_t& counter, const classRanks& ranks) {
  ++counter;
  for (size_t r = 0; r < ranks.at.size(); ++r) {
    if (counter == ranks.at[r]) Get(g, ranks.names[r]);
  }
}

void countEvocation(game& g, magaraKind k) {
  stats& st = g.Stats;
  ++st.MagarasUsed;
  ++st.UsedMagaras[k];
  // The totals above count at every depth; the count per depth is skipped when the depth has no
  // entry in the array.
  if (g.Depth >= 0 && static_cast<size_t>(g.Depth) < st.DMagaraUses.size()) {
    ++st.DMagaraUses[static_cast<size_t>(g.Depth)];
  }
}

void countClass(game& g, magaraKind k) {
  stats& st = g.Stats;
  switch (Class(k)) {
    case OricMagaraClass:
      countClassUse(g, st.OricMagUse,
                    {{6, 11, 16}, {OricCelmistNovice, OricCelmistInitiate, OricCelmistMaster}});
      break;
    case FireMagaraClass:
      countClassUse(g, st.FireUse,
                    {{2, 4, 6}, {PyromancerNovice, PyromancerInitiate, PyromancerMaster}});
      break;
    case HarmonicMagaraClass:
      countClassUse(g, st.HarmonicMagUse,
                    {{6, 11, 16}, {SundrelinNovice, SundrelinInitiate, SundrelinMaster}});
      break;
    case NoMagaraClass:
      break;
  }
  // The increment stands behind the test, so other kinds leave OricTelUse alone. This count is
  // separate from the class count above: one evocation can advance both.
  if (IsTeleportMagic(k) && ++st.OricTelUse == 14) Get(g, OricTeleportManiac);
}

}  // namespace

Error UseMagara(game& g, int32_t i) {
  if (playerHas(g, StatusConfusion)) return Error("You cannot use magaras while confused.");
  const magara* slot = slotAt(g, i);
  // Covers an index without a slot as well as a slot that holds nothing, so slot can be
  // dereferenced from here on.
  if (slot == nullptr || slot->Kind == NoMagara) return Error("You cannot evoke an empty slot!");
  // Copied now, because the kind is still needed after the evocation, when the slot pointer is no
  // longer relied on.
  const magaraKind k = slot->Kind;
  // The energy magara costs no magic points and so works at 0 MP, but it still needs and spends a
  // charge.
  const int32_t cost = k == EnergyMagara ? 0 : 1;
  if (g.Player.MP < cost) return Error("Not enough magic points for using this magara.");
  if (slot->Charges < 1) return Error("Not enough charges for using this magara.");
  if (Error err = evoke(g, k)) return err;
  // The evocation may have moved the player over objects: the slot is looked up anew.
  magara& used = *slotAt(g, i);
  countEvocation(g, k);
  g.Player.MP -= cost;
  --used.Charges;
  // Logged after the deductions, so the line shows what is left: 3 MP and 4 charges before the use
  // read as 2 and 3.
  StoryPrintf(g, "Evoked %s (MP: %d, Charges: %d)", used.String(), g.Player.MP, used.Charges);
  countClass(g, k);
  return {};
}

void EquipMagara(game& g, int32_t i) {
  const tessera::Point p = g.Player.P;
  const auto floor = g.Objects.Magaras.find(p);
  magara* slot = slotAt(g, i);
  if (floor == g.Objects.Magaras.end() || slot == nullptr) return;
  // Both sides are copied before either is overwritten; the messages below also need the two old
  // values.
  const magara taken = floor->second;
  const magara left = *slot;
  *slot = taken;
  Printf(g, "You take the %s.", taken.String());
  if (left.Kind == NoMagara) {
    // An empty slot leaves nothing behind.
    g.Objects.Magaras.erase(floor);
    // The cell must stop being a magara cell once its entry in Objects.Magaras is gone.
    g.Dungeon.SetCell(p, GroundCell);
    StoryPrintf(g, "Took %s (%d)", taken.String(), taken.Charges);
    return;
  }
  // The entry is reused in place, so the terrain of the cell needs no change.
  floor->second = left;
  Printf(g, "You leave the %s.", left.String());
  StoryPrintf(g, "Took %s (%d), left %s (%d)", taken.String(), taken.Charges, left.String(),
              left.Charges);
}

}  // namespace sundrelin
