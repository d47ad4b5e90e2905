/*
 * Turns a terrain cell and its cellSite into what the player reads and sees: a bare name, a name
 * with an article, a long description, and a glyph with its colour. Each entry point that takes a
 * cell drops the explored bit before choosing by kind, so seen and unseen cells give the same
 * result. Kinds that hold an object also read site.Object, and a value outside the family's range
 * gives an empty text or an empty style. Desc joins the text of the kind with sentences derived
 * from the property predicates. The functions keep no state, so they can be called in any order.
 */
#include "sundrelin/dungeon/cells.h"

#include <string_view>

#include "sundrelin/interface/colors.h"

namespace sundrelin {
namespace {

// Object values of each family that stand for a real object.
constexpr int stairKinds = 3;
constexpr int stoneKinds = 10;
constexpr int magaraKinds = 23;
// This is an object value, not a count: it is the last of the four scroll values. Values 0 to 2
// are the story messages.
constexpr int loreScroll = 3;
constexpr int scrollKinds = 4;
constexpr int storyKinds = 5;
constexpr int itemKinds = 14;
constexpr int potionKinds = 2;

// From here on the constants are single values inside their families, used to pick a name or a
// look. Values without a constant, such as stone 2 or story object 3, go through the default
// branches, which rely on an earlier range check.
constexpr int emptiedStory = 0;
constexpr int sealedArtifact = 4;
constexpr int monolithPortal = 1;
constexpr int sealedStairs = 2;
constexpr int inertStone = 0;
constexpr int barrelStone = 1;
constexpr int mappingStone = 7;
constexpr int sensingStone = 8;
constexpr int sealStone = 9;

// Valid values run from 0 to kinds - 1, so with stoneKinds = 10 a stone of 9 is accepted and 10 is
// not. The default Object of -1 fails for every family, which is how a position without an object
// ends up with no name and no glyph.
bool objectIn(const cellSite& site, int kinds) { return site.Object >= 0 && site.Object < kinds; }

// Chasms are deep at two depths but stairs at only one: at depth 11 a chasm is deep while stairs
// still read as ordinary. Keep the two tests separate.
bool deepChasm(int depth) { return depth == 8 || depth == 11; }
bool deepStairs(int depth) { return depth == 8; }

std::string stairsName(int depth) {
  return deepStairs(depth) ? "deep stairs downwards" : "stairs downwards";
}

// Sealed stairs keep the depth wording behind the prefix: value 2 at depth 8 gives "blocked deep
// stairs downwards", and at depth 3 "blocked stairs downwards". After the range check the default
// branch can only mean value 0.
std::string stairName(const cellSite& site) {
  if (!objectIn(site, stairKinds)) return "";
  switch (site.Object) {
    case monolithPortal:
      return "monolith portal";
    case sealedStairs:
      return "blocked " + stairsName(site.Depth);
    default:
      return stairsName(site.Depth);
  }
}

std::string scrollName(const cellSite& site) {
  if (!objectIn(site, scrollKinds)) return "";
  return site.Object == loreScroll ? "message" : "story message";
}

// An emptied story position looks and reads like the paved ground it stands on.
bool emptiedStoryAt(const cellSite& site) { return site.Object == emptiedStory; }

// Looks at the first letter only, and only at lower-case vowels: "elixir" becomes "an elixir",
// "wall" becomes "a wall". The empty name is returned as it is, otherwise an object outside its
// family would be shown as a lone "a ".
std::string withArticle(const std::string& name) {
  if (name.empty()) return name;
  const std::string_view vowels = "aeiou";
  return (vowels.find(name[0]) != std::string_view::npos ? "an " : "a ") + name;
}

// Shared by the ground kind and by emptied story positions, so that the two descriptions cannot
// drift apart.
constexpr std::string_view groundText =
    "Paved ground is a way built of small stones. Patrols often use it between buildings.";
constexpr std::string_view potionNote =
    "\n\nYou cannot carry around potions, you drink them when you move onto them.";

// Expects a kind already stripped of the explored bit, since the cases compare against bare kinds.
// A value that matches no case falls out of the switch to the empty string.
std::string kindText(cell kind, const cellSite& site) {
  switch (kind) {
    case WallCell:
      return "A wall is an obstructing pile of rocks.";
    case GroundCell:
      return std::string(groundText);
    case DoorCell:
      return "A closed door blocks the line of sight. Doors open by themselves when you or a "
             "creature stand on them.";
    case FoliageCell:
      return "Blue dense foliage of the underground. It is difficult to see through.";
    case BarrelCell:
      return "A barrel. You can hide inside it when no creature sees you. It is a safe place "
             "to rest and recover.";
    case StairCell:
      return objectIn(site, stairKinds) ? StairDesc(site.Object, site.Depth) : "";
    case StoneCell:
      return objectIn(site, stoneKinds) ? site.ObjectDesc : "";
    case MagaraCell:
      return objectIn(site, magaraKinds) ? site.ObjectDesc : "";
    case ItemCell:
      return objectIn(site, itemKinds) ? site.ObjectDesc : "";
    case StoryCell:
      // Has to come before the range check: 0 is also a valid story value, so the next line would
      // otherwise return the object's own description.
      if (emptiedStoryAt(site)) return std::string(groundText);
      return objectIn(site, storyKinds) ? site.ObjectDesc : "";
    case BananaCell:
      return "A gawalt monkey cannot enter a healthy sleep without eating one of those bananas "
             "first.";
    case CampfireCell:
      return "A campfire lights the cells around it. Creatures spot you from further away in "
             "lit cells.";
    case ExtinguishedCampfireCell:
      return "An extinguished campfire. Some creatures can light it again.";
    case TableCell:
      return "You can hide under a table, so that only adjacent creatures can see you. Most "
             "creatures cannot walk across a table.";
    case TreeCell:
      return "A banana tree grows with almost no light. Its rare bananas attract creatures, "
             "harpies above all, and some of them are found dropped on the floor. You can "
             "climb the tree to see further. Only big, flying or jumping creatures can attack "
             "you on a tree. Its top is never lit.";
    case HoledWallCell:
      return "Only very small creatures can pass there. It is difficult to see through.";
    case ScrollCell:
      return "A message. It can be read.";
    case BarrierCell:
      return "A temporary barrier of oric energies, made by an oric magara, an oric celmist, "
             "or natural oric energies in unstable areas.";
    case WindowCell:
      return "A transparent window in the wall.";
    case ChasmCell:
      if (deepChasm(site.Depth)) return "A deep chasm. If you jump into it, you'll be dead.";
      return "A chasm. Jumping into it takes you to the next level, but leaves you seriously "
             "injured.";
    case WaterCell:
      return "This is shallow water. Only monsters that can swim will follow you there.";
    case RubbleCell:
      return "Rubblestone: rocks broken into smaller stones. It is never well lit.";
    case CavernCell:
      return "This is natural cave ground.";
    case FakeStairCell:
      // Fake stairs don't consult site.Object. They always use kind 0, so they read exactly like
      // ordinary stairs at the same depth.
      return StairDesc(0, site.Depth);
    case PotionCell:
      // The note is added only to a valid potion, so an invalid one stays empty instead of showing
      // the note alone.
      return objectIn(site, potionKinds) ? site.ObjectDesc + std::string(potionNote) : "";
    case QueenRockCell:
      return "Queen rock amplifies sounds: monsters may hear your otherwise silent footsteps "
             "on it.";
  }
  return "";
}

// Each sentence starts with a space, so they can be appended in any combination without
// separators; Desc removes the leading one. The predicates ignore the explored bit themselves, so
// the cell can be passed unstripped.
std::string propertySentences(cell c) {
  std::string s;
  if (!IsPlayerPassable(c)) s += " It is impassable.";
  if (Flammable(c)) s += " It is flammable.";
  // Every passable kind is also levitate-passable. Excluding the passable ones leaves just the
  // chasm here, and in the same way just water in the swimming test below.
  if (IsLevitatePassable(c) && !IsPassable(c)) s += " It can be traversed with levitation.";
  if (IsDiggable(c)) s += " It is diggable by oric destructive magic.";
  if (IsSwimPassable(c) && !IsPassable(c)) s += " It is possible to traverse by swimming.";
  if (BlocksRange(c)) s += " It blocks ranged attacks from foes.";
  if (Hides(c)) s += " You can hide just behind it.";
  if (IsJumpPropulsion(c)) s += " You can use it to propel yourself with a jump.";
  return s;
}

// The result is a view into the argument, so the caller's string must outlive it. For " It is
// flammable." the first kept index is 1 and the last is 16, which gives a length of 16 - 1 + 1 =
// 16.
std::string_view trimSpace(std::string_view s) {
  constexpr std::string_view space = " \t\n\v\f\r";
  const size_t first = s.find_first_not_of(space);
  // An empty or all-blank input has no first character to keep. Going on would pass npos to
  // substr, which throws.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

cellStyle stairStyle(const cellSite& site) {
  if (!objectIn(site, stairKinds)) return {};
  if (site.Object == monolithPortal) return {U'Δ', ColorFgMagicPlace};
  // Sealed stairs keep the stairs glyph and differ by colour alone. This is tested before the
  // depth, so they look the same on every level.
  if (site.Object == sealedStairs) return {'>', ColorFgMagicPlace};
  return {'>', deepStairs(site.Depth) ? ColorPalette13 : ColorFgPlace};
}

cellStyle stoneStyle(const cellSite& site) {
  // This check must come first, because the default branch below would give a value such as 10 the
  // look of a real stone. With it, the default covers only values 2 to 6.
  if (!objectIn(site, stoneKinds)) return {};
  switch (site.Object) {
    case inertStone:
      return {U'∩', ColorFgPlace};
    case barrelStone:
      return {U'∩', ColorFgObject};
    case mappingStone:
    case sensingStone:
      return {U'∩', ColorPalette13};
    case sealStone:
      return {U'∩', ColorFgPlayer};
    default:
      return {U'∩', ColorFgMagicPlace};
  }
}

cellStyle storyStyle(const cellSite& site) {
  if (!objectIn(site, storyKinds)) return {};
  switch (site.Object) {
    case emptiedStory:
      // The same glyph and colour as GroundCell in Style, so the map does not give away an emptied
      // position.
      return {'.', ColorFgLOS};
    case 1:
      return {'S', ColorFgPlayer};
    case 2:
      return {'M', ColorFgPlayer};
    case sealedArtifact:
      return {'=', ColorFgMagicPlace};
    default:
      return {'=', ColorFgPlayer};
  }
}

// Ranges are inclusive: 5 gives '[' and 12 gives '='. The remaining item values, 0 and 13, get the
// empty style although the name and description functions accept them, as do values outside the
// family. No separate range check is needed.
cellStyle itemStyle(const cellSite& site) {
  constexpr int firstCloak = 1, lastCloak = 7, firstAmulet = 8, lastAmulet = 12;
  if (site.Object >= firstCloak && site.Object <= lastCloak) return {'[', ColorFgObject};
  if (site.Object >= firstAmulet && site.Object <= lastAmulet) return {'=', ColorFgObject};
  return {};
}

}  // namespace

std::string ShortString(cell c, const cellSite& site) {
  // Without terrain() an explored door, 128 + 2 = 130, would match no case and come back nameless.
  switch (terrain(c)) {
    case WallCell:
      return "wall";
    case GroundCell:
      return "paved ground";
    case DoorCell:
      return "door";
    case FoliageCell:
      return "foliage";
    case BarrelCell:
      return "barrel";
    case StairCell:
      return stairName(site);
    case StoneCell:
      return objectIn(site, stoneKinds) ? site.ObjectName : "";
    case MagaraCell:
      return objectIn(site, magaraKinds) ? site.ObjectName : "";
    case BananaCell:
      return "banana";
    case CampfireCell:
      return "campfire";
    case ExtinguishedCampfireCell:
      return "extinguished campfire";
    case TableCell:
      return "table";
    case TreeCell:
      return "banana tree";
    case HoledWallCell:
      return "holed wall";
    case ScrollCell:
      return scrollName(site);
    case StoryCell:
      if (emptiedStoryAt(site)) return "paved ground";
      return objectIn(site, storyKinds) ? site.ObjectName : "";
    case ItemCell:
      return objectIn(site, itemKinds) ? site.ObjectName : "";
    case BarrierCell:
      return "magical barrier";
    case WindowCell:
      return "closed window";
    case ChasmCell:
      return deepChasm(site.Depth) ? "deep chasm" : "chasm";
    case WaterCell:
      return "shallow water";
    case RubbleCell:
      return "rubblestone";
    case CavernCell:
      return "cave ground";
    case FakeStairCell:
      return stairsName(site.Depth);
    case PotionCell:
      return objectIn(site, potionKinds) ? site.ObjectName : "";
    case QueenRockCell:
      return "queen rock";
  }
  return "";
}

// Only names that take an indefinite article go through withArticle. Stones and magaras bring a
// short description of their own, and the kinds left to the default, such as foliage, water or
// story objects, read as their bare name.
std::string ShortDesc(cell c, const cellSite& site) {
  switch (terrain(c)) {
    case WallCell:
    case DoorCell:
    case BarrelCell:
    case BananaCell:
    case CampfireCell:
    case ExtinguishedCampfireCell:
    case TableCell:
    case TreeCell:
    case HoledWallCell:
    case ScrollCell:
    case BarrierCell:
    case WindowCell:
    case ChasmCell:
    case PotionCell:
      return withArticle(ShortString(c, site));
    case StairCell:
      // Only the portal is singular; the other names speak of "stairs" and take no article.
      return site.Object == monolithPortal ? "a monolith portal" : stairName(site);
    case StoneCell:
      return objectIn(site, stoneKinds) ? site.ObjectShortDesc : "";
    case MagaraCell:
      return objectIn(site, magaraKinds) ? site.ObjectShortDesc : "";
    default:
      return ShortString(c, site);
  }
}

std::string Desc(cell c, const cellSite& site) {
  const std::string text = kindText(terrain(c), site);
  // An emptied story position borrows the text of the ground but is still asked for the properties
  // of StoryCell, so it still says that it blocks ranged attacks.
  const std::string sentences = propertySentences(c);
  // Returning here keeps a kind without sentences, such as cave ground, from ending in a blank
  // line.
  if (sentences.empty()) return text;
  return text + "\n\n" + std::string(trimSpace(sentences));
}

// The empty style has glyph 0, which means nothing to draw. It is returned for objects outside
// their family and for kinds outside the table.
cellStyle Style(cell c, const cellSite& site) {
  switch (terrain(c)) {
    case WallCell:
      return {'#', ColorFgLOS};
    case GroundCell:
      return {'.', ColorFgLOS};
    case DoorCell:
      return {'+', ColorFgPlace};
    case FoliageCell:
      return {'"', ColorFgLOS};
    case BarrelCell:
      return {'&', ColorFgObject};
    case StairCell:
      return stairStyle(site);
    case StoneCell:
      return stoneStyle(site);
    case MagaraCell:
      // Both branches name cellStyle because the conditional operator does not accept bare braced
      // lists.
      return objectIn(site, magaraKinds) ? cellStyle{'/', ColorFgObject} : cellStyle{};
    case BananaCell:
      return {')', ColorFgObject};
    case CampfireCell:
      return {U'☼', ColorFgObject};
    case ExtinguishedCampfireCell:
      return {U'○', ColorFgLOS};
    case TableCell:
      return {U'π', ColorFgObject};
    case TreeCell:
      return {U'♣', ColorFgTree};
    case HoledWallCell:
      return {U'Π', ColorPalette13};
    case ScrollCell:
      if (!objectIn(site, scrollKinds)) return {};
      return {'?', site.Object == loreScroll ? ColorPalette13 : ColorFgMagicPlace};
    case StoryCell:
      return storyStyle(site);
    case ItemCell:
      return itemStyle(site);
    case BarrierCell:
      return {U'Ξ', ColorFgMagicPlace};
    case WindowCell:
      return {U'Θ', ColorPalette13};
    case ChasmCell:
      return {U'◊', deepChasm(site.Depth) ? ColorPalette13 : ColorFgLOS};
    case WaterCell:
      return {U'≈', ColorFgLOS};
    case RubbleCell:
      return {'^', ColorFgLOS};
    case CavernCell:
      return {',', ColorFgLOS};
    case FakeStairCell:
      return {'>', deepStairs(site.Depth) ? ColorPalette13 : ColorFgPlace};
    case PotionCell:
      if (!objectIn(site, potionKinds)) return {};
      // The range check leaves only 0 and 1, so the second colour stands for potion 1.
      return {'!', site.Object == 0 ? ColorFgHPok : ColorFgMPok};
    case QueenRockCell:
      return {U'‗', ColorFgLOS};
  }
  return {};
}

// Only kind 0 depends on the depth. The texts of the portal and of sealed stairs are the same on
// every level.
std::string StairDesc(int stairKind, int depth) {
  switch (stairKind) {
    case 0:
      if (deepStairs(depth)) {
        return "Deep stairs downwards. They lead further down to the deepest levels, where the "
               "stolen Gem Portal Artifact is kept.";
      }
      return "Stairs downwards. Taking them brings you one level deeper.";
    case monolithPortal:
      return "A monolith portal opened by Zurezod Dazudu. Taking it brings you and Rudurad out "
             "of the Zudezazi Clan's levels.";
    case sealedStairs:
      return "Stairs downwards sealed by oric energies. A seal stone somewhere on this level "
             "can release them.";
    default:
      return "";
  }
}

}  // namespace sundrelin
