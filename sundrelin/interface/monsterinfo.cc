/*
 * Composes the description of a monster kind's danger, attack and perception as marked-up text.
 * MonsterAbilities joins the three parts; the attack part is assembled from two switch tables that
 * hold the exceptions, with an empty string standing for nothing special. The figures and effects
 * are written out in the texts here, so they have to be kept in step with the rules they describe.
 */
#include "sundrelin/interface/monsterinfo.h"

#include <algorithm>

#include "fmt/format.h"

namespace sundrelin {

namespace {

// What a hit of the kind does besides its 1 damage; empty for a plain hit.
std::string_view hitEffect(monsterKind k) {
  // The results start with a blank and have no full stop, because attackText inserts them before
  // its own: a blinking frog gives "Next to you it hits for 1 damage and makes you blink away."
  switch (k) {
    case MonsYack:
      return " and pushes you up to 5 cells away";
    case MonsBlinkingFrog:
      return " and makes you blink away";
    case MonsTinyHarpy:
      return " and steals a banana, after which it leaves you alone for 40 turns";
    case MonsSpider:
      return " and confuses you";
    case MonsWingedMilfid:
      return " and swaps places with you";
    case MonsAcidMound:
      return " and corrodes your magaras, which lose charges";
    default:
      return "";
  }
}

// The attack that the kind makes from afar; empty for kinds that only hit.
std::string_view distantAttack(monsterKind k) {
  switch (k) {
    case MonsSatowalgaPlant:
      return "Throws acid (1 damage) that corrodes your magaras, even at point-blank range.";
    case MonsMadNixe:
      return "Lures you to the cell next to her.";
    case MonsHighGuard:
      return "Throws javelins (1 damage).";
    case MonsVampire:
      return "Spits at you, which confuses you.";
    case MonsTreeMushroom:
      return "Releases spores that root you to the ground.";
    case MonsMirrorSpecter:
      return "Absorbs one of your magic points.";
    case MonsOricCelmist:
      return "Raises a magical barrier beside or behind you.";
    case MonsHarmonicCelmist:
      return "Casts harmonies that light you up for 7 turns, with noise.";
    default:
      return "";
  }
}

std::string attackText(monsterKind k) {
  // Kinds that never attack, and below them the exploding one, return early so that the general
  // sentence about a hit for 1 damage is not added to them.
  if (Peaceful(k)) {
    if (k == MonsEarthDragon) {
      return "Never attacks. You cannot swap places with it: jumping over it confuses you.";
    }
    std::string s = "Never attacks; bump into it to swap places.";
    if (k == MonsCrazyImp) s += " Its songs make loud noise.";
    return s;
  }
  if (k == MonsExplosiveNadre) {
    return "Explodes next to you instead of hitting: 1 damage if you stand beside it, loud "
           "noise, broken walls and confused monsters around.";
  }
  std::string s;
  const std::string_view far = distantAttack(k);
  if (!far.empty()) {
    s = fmt::format(
        "From afar, once it sees you and you see it: {} It takes aim first (at once within 3 "
        "cells) and is exhausted afterwards. ",
        far);
  }
  // Leaves out the sentence about hitting, since the plant's throw already covers point-blank
  // range.
  if (k == MonsSatowalgaPlant) return s + "It never moves.";
  s += fmt::format("Next to you it hits for 1 damage{}.", hitEffect(k));
  if (CanAttackOnTree(k)) s += " It can reach you on a tree.";
  return s;
}

std::string perceptionText(monsterKind k) {
  if (k == MonsEarthDragon || k == MonsKerejat || k == MonsCrazyImp) {
    return "Does not look out for you.";
  }
  const std::string cone = k == MonsSpider ? "all around it" : "in a cone in front of it";
  // A haze cat's text gives 12 cells in the dark, that of other kinds 4.
  const int dark = k == MonsHazeCat ? 12 : 4;
  std::string s = fmt::format(
      "Sees {}: in lit places as far as its sight goes, in the dark within {} cells; asleep, only "
      "next to it. Hears noise around walls.",
      cone, dark);
  if (GoodFlair(k)) s += " Sees through a disguise up close.";
  return s;
}

// Computed from the table, so the "of" figure follows when a kind is added or changed; an empty
// table would give 0.
int32_t maxDangerousness() {
  int32_t most = 0;
  for (const monsterKindData& row : monsterKinds) most = std::max(most, row.Dangerousness);
  return most;
}

}  // namespace

std::string MonsterAbilities(monsterKind k) {
  // "@h" switches to the label's style and "@N" back to normal. The lines are separated by breaks,
  // with none after the last.
  return fmt::format("@hDanger:@N {} of {}\n@hAttack:@N {}\n@hPerception:@N {}", Dangerousness(k),
                     maxDangerousness(), attackText(k), perceptionText(k));
}

}  // namespace sundrelin
