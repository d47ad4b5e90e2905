/*
 * Answers questions about a kind of magara from one constant table indexed by the kind's number,
 * and draws random kinds for new magaras. The lookups and the two description methods go through
 * kindData, which also absorbs numbers outside the table. The random choices share one routine
 * that picks from a separate list, so a kind can have a table entry and yet not be drawn. Nothing
 * here keeps state: callers pass in the generator and the kinds already generated, and must record
 * the new kind themselves.
 */
#include "sundrelin/magic/magaras.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "fmt/format.h"

namespace sundrelin {

namespace {

// The defaults double as the answer for unknown kinds, so they have to stay neutral: no name, no
// charges, no class and no duration.
struct magaraKindData {
  std::string_view Name;
  int32_t DefaultCharges = 0;
  magaraClass Class = NoMagaraClass;
  bool Teleport = false;
  int32_t Duration = 0;
  bool Delayed = false;  // the duration is a delay before the effect, not the effect's length
  std::string_view Desc;
};

// Position is the key: row 0 must describe NoMagara and row 22 DelayedOricExplosionMagara. A
// surplus row does not compile, but a missing one shifts whatever follows the gap and leaves a
// zero entry at the end, and swapped rows go unnoticed by the compiler.
constexpr std::array<magaraKindData, MagaraKindCount> magaraKinds = {{
    {"empty slot", 0, NoMagaraClass, false, 0, false, "can be used for a new magara."},
    {"magara of blinking", 4, OricMagaraClass, true, 0, false,
     "makes you blink to a random place in your line of sight, usually far from where you "
     "stand. It cannot be used while lignified."},
    {"magara of digging", 4, OricMagaraClass, false, 8, false,
     "lets you walk into walls and windows as an earth dragon would, turning them into "
     "rubblestone."},
    {"magara of teleportation", 4, OricMagaraClass, true, 0, false,
     "teleports you far away from where you stand. It cannot be used while lignified."},
    {"magara of swiftness", 4, NoMagaraClass, false, 4, false,
     "makes you swift: you can move several times in a row without monsters acting."},
    {"magara of levitation", 6, OricMagaraClass, false, 18, false,
     "makes you levitate, so that you can fly over chasms and oric barriers."},
    {"magara of fire", 6, FireMagaraClass, false, 0, false,
     "sets on fire the flammable terrain next to you: doors, foliage, barrels, tables and banana "
     "trees. The fire spreads to nearby flammable terrain and leaves night fog behind."},
    {"magara of fog", 6, HarmonicMagaraClass, false, 0, false,
     "surrounds you with a dense fog that monsters cannot see through."},
    {"magara of shadows", 5, HarmonicMagaraClass, false, 15, false,
     "surrounds you with shadows: only adjacent monsters can see you on dark cells. It cannot be "
     "used while illuminated."},
    {"magara of noise", 6, HarmonicMagaraClass, false, 0, false,
     "produces magical sounds that lure the monsters around you away, unless they already see "
     "you."},
    {"magara of confusion", 4, HarmonicMagaraClass, false, 12, false,
     "releases a luminous wave that confuses the monsters in your line of sight, so that they "
     "cannot attack you."},
    {"magara of sleeping", 4, HarmonicMagaraClass, false, 0, false,
     "releases beams that put to sleep up to three monsters that you see in a straight line "
     "along your row or column."},
    {"magara of teleport other", 4, OricMagaraClass, true, 0, false,
     "teleports away up to two monsters that you see in a straight line along your row or "
     "column. Blinking frogs partially reflect the energies back at you."},
    {"magara of swapping", 4, OricMagaraClass, true, 0, false,
     "makes you swap positions with the farthest monster in your line of sight that is not "
     "lignified. It cannot be used while lignified."},
    {"magara of paralysis", 5, HarmonicMagaraClass, false, 6, false,
     "releases a luminous wave that paralyses the monsters in your line of sight."},
    {"magara of obstruction", 5, OricMagaraClass, false, 15, false,
     "creates temporary magical barriers between you and the monsters in your line of sight, "
     "except those next to you."},
    {"magara of lignification", 4, NoMagaraClass, false, 15, false,
     "roots to the ground up to two monsters in your line of sight. Satowalga plants and tree "
     "mushrooms are unaffected."},
    {"magara of energy", 1, NoMagaraClass, false, 0, false,
     "restores your magic points and your health to their maximum. Evoking it costs no magic "
     "points."},
    {"magara of transparency", 5, HarmonicMagaraClass, false, 15, false,
     "makes you transparent: only adjacent monsters can see you on lighted cells."},
    {"magara of disguise", 4, HarmonicMagaraClass, false, 9, false,
     "makes you look like a normal guard: most monsters ignore you, except those with good flair "
     "that come close."},
    {"magara of delayed noise", 6, HarmonicMagaraClass, false, 13, true,
     "produces, after a delay, a loud magical noise at the place where you evoked it."},
    {"magara of dispersal", 5, OricMagaraClass, true, 0, false,
     "makes you unstable for 12 turns: monsters that attempt to hit you blink away."},
    {"magara of oric explosion", 5, OricMagaraClass, false, 8, true,
     "triggers, after a delay, a loud oric explosion at the place where you evoked it, turning "
     "the walls around into rubblestone."},
}};

// The entry of k; values outside the enumeration read as an entry of zero values.
const magaraKindData& kindData(magaraKind k) {
  // Static, because the function returns a reference that must outlive the call.
  static constexpr magaraKindData unknown{};
  return ValidMagaraKind(k) ? magaraKinds[static_cast<size_t>(k)] : unknown;
}

// A draw is an index into this list, so its order decides which kind a given seed yields: index 17
// is DelayedNoiseMagara although its kind number is 20. EnergyMagara has to stay last, since the
// starting choice leaves it out by stopping one short.
constexpr std::array<magaraKind, 20> randomKinds = {
    BlinkMagara,        DigMagara,          TeleportMagara,    SwiftnessMagara,
    LevitationMagara,   FireMagara,         FogMagara,         ShadowsMagara,
    NoiseMagara,        ConfusionMagara,    SleepingMagara,    TeleportOtherMagara,
    SwappingMagara,     ParalysisMagara,    ObstructionMagara, LignificationMagara,
    TransparencyMagara, DelayedNoiseMagara, DisguiseMagara,    EnergyMagara,
};

bool contains(std::span<const magaraKind> kinds, magaraKind k) {
  return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

// Draws over the first n kinds of randomKinds until one is not yet generated. When every one is,
// the first draw is kept: only a damaged saved game gets there, and it must not hang the game.
magara randomMagara(tessera::Rand& rd, std::span<const magaraKind> generated, size_t n) {
  // The span does not check n, which must lie between 1 and the 20 entries of randomKinds.
  const std::span<const magaraKind> kinds(randomKinds.data(), n);
  const bool exhausted =
      std::all_of(kinds.begin(), kinds.end(), [&](magaraKind k) { return contains(generated, k); });
  magaraKind k = kinds[static_cast<size_t>(rd.IntN(static_cast<int>(n)))];
  // Redrawing keeps the choice even among the kinds still free, but takes a varying number of
  // values from rd. With 18 of 19 kinds gone it needs 19 draws on average.
  while (!exhausted && contains(generated, k)) {
    k = kinds[static_cast<size_t>(rd.IntN(static_cast<int>(n)))];
  }
  return {k, DefaultCharges(k)};
}

}  // namespace

// The view refers to a string literal, or is empty for an unknown kind, so it stays valid for as
// long as the program runs.
std::string_view String(magaraKind k) { return kindData(k).Name; }

int32_t DefaultCharges(magaraKind k) { return kindData(k).DefaultCharges; }

magaraClass Class(magaraKind k) { return kindData(k).Class; }

bool IsTeleportMagic(magaraKind k) { return kindData(k).Teleport; }

int32_t Duration(magaraKind k) { return kindData(k).Duration; }

std::string_view DescText(magaraKind k) { return kindData(k).Desc; }

std::string magara::ShortDesc() const { return fmt::format("{} ({})", String(), Charges); }

std::string magara::Desc() const {
  // String() is the member here, giving the name, and the kind's text supplies the rest of the
  // sentence, including its final period.
  std::string s = fmt::format("The {} {}", String(), DescText(Kind));
  const magaraKindData& d = kindData(Kind);
  // DigMagara with 8 turns adds " Effect lasts for 8 turns." and DelayedNoiseMagara with 13 adds "
  // Delay lasts for 13 turns." DispersalMagara states its 12 turns in its text and has 0 in the
  // table, so nothing is added.
  if (d.Duration > 0) {
    s += fmt::format(" {} lasts for {} turns.", d.Delayed ? "Delay" : "Effect", d.Duration);
  }
  s += fmt::format("\n\nIt currently has {} charges.", Charges);
  return s;
}

// Passing 19 cuts the list before EnergyMagara; adding a kind to randomKinds means revisiting this
// count and the 20 below.
magara RandomStartingMagara(tessera::Rand& rd, std::span<const magaraKind> generated) {
  return randomMagara(rd, generated, 19);
}

magara RandomMagara(tessera::Rand& rd, std::span<const magaraKind> generated) {
  return randomMagara(rd, generated, 20);
}

}  // namespace sundrelin
