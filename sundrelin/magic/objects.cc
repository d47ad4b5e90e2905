/*
 * Holds the names, descriptions, glyphs and texts of stairs, stones, items, potions, scrolls and
 * story things as constant tables, and picks new cloaks and amulets at random. Table lookups go
 * through entry, which turns a value outside the table into null, so an unknown kind yields an
 * empty text or glyph 0 instead of a read past the end. The random picks keep no state: the caller
 * supplies the generator and the list of what was already generated, and has to extend that list
 * itself.
 */
#include "sundrelin/magic/objects.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "fmt/format.h"

namespace sundrelin {

namespace {

// The sign is tested before the cast, so a negative i never becomes a large index. The pointer
// leads into the table itself, so it is valid only as long as the table, which here is the whole
// program.
template <class T, size_t N>
const T* entry(const std::array<T, N>& table, int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < N ? &table[static_cast<size_t>(i)] : nullptr;
}

template <class T, size_t N>
T valueOr(const std::array<T, N>& table, int32_t i, T fallback) {
  const T* e = entry(table, i);
  return e ? *e : fallback;
}

std::string withArticle(std::string_view name) {
  // The early return also protects name[0] below, and lets an unknown kind keep an empty
  // description rather than a lone article.
  if (name.empty()) return {};
  // Judges by the first letter alone, in lower case: "inert stone" gets "an" and "fog stone" gets
  // "a". A capitalised name would get "a" whatever its letter.
  const bool vowel = std::string_view("aeiou").find(name[0]) != std::string_view::npos;
  return fmt::format("{}{}", vowel ? "an " : "a ", name);
}

// Picks uniformly from kinds until the pick is not in generated. When every kind already is, the
// first pick is kept: only a damaged saved game gets there, and it must not hang the game.
template <size_t N>
item pickNew(tessera::Rand& rd, const std::array<item, N>& kinds, std::span<const item> generated) {
  auto isGenerated = [&](item it) {
    return std::find(generated.begin(), generated.end(), it) != generated.end();
  };
  // Worked out once, as neither list changes during the loop. Without it a full generated list
  // would make the loop endless.
  const bool exhausted = std::all_of(kinds.begin(), kinds.end(), isGenerated);
  // Redraws take more values from rd, so what the generator yields after this call depends on
  // generated. With six of seven cloaks taken, seven draws are needed on average.
  item it = kinds[static_cast<size_t>(rd.IntN(static_cast<int>(N)))];
  while (!exhausted && isGenerated(it))
    it = kinds[static_cast<size_t>(rd.IntN(static_cast<int>(N)))];
  return it;
}

// Indexed by the stair value, as the other name tables are by theirs. Too many initialisers fail
// to compile, but too few leave empty entries at the end, so each table must be filled in the
// order of its enumeration.
constexpr std::array<std::string_view, StairCount> stairNames = {"stairs", "monolith portal",
                                                                 "sealed stairs"};
// Plain and sealed stairs share '>', so the glyph alone does not tell them apart.
constexpr std::array<int32_t, StairCount> stairGlyphs = {'>', 0x394, '>'};

struct stoneData {
  std::string_view Name;
  std::string_view Desc;
};

constexpr std::array<stoneData, StoneCount> stones = {{
    {"inert stone", "This stone has been depleted of its magical energies: it is inert now."},
    {"barrel stone",
     "Activating this magical stone teleports you into one of the barrels of the level."},
    {"fog stone", "Activating this magical stone releases a dense fog around you."},
    {"queenstone",
     "Activating this magical stone releases confusing sounds that confuse the awake monsters "
     "around you."},
    {"night stone",
     "Activating this magical stone releases hypnotic harmonies that put to sleep the monsters "
     "in your line of sight."},
    {"tree stone",
     "Activating this magical stone releases magical spores that lignify the monsters in your "
     "line of sight."},
    {"teleport stone",
     "Activating this magical stone releases oric energies that teleport away the monsters in "
     "your line of sight."},
    {"mapping stone",
     "Activating this magical stone makes you aware of the layout of your surroundings."},
    {"sensing stone",
     "Activating this magical stone lets you briefly sense the monsters around you."},
    {"seal stone",
     "Activating this magical stone dissipates the oric energies that seal the stairs or the "
     "artifact of the level."},
}};

constexpr int32_t stoneGlyph = 0x2229;

// Desc is the end of a sentence that starts with "The" and the name, so it begins with a
// lower-case verb and ends with a period.
struct itemData {
  std::string_view Name;
  std::string_view Desc;
};

// The empty slot can do without a text because Desc(item) answers for it before using the row.
constexpr std::array<itemData, ItemCount> items = {{
    {"empty slot", ""},
    {"cloak of magic", "increases your magical reserves."},
    {"cloak of hearing", "improves your hearing skills."},
    {"cloak of vitality", "improves your health."},
    {"cloak of acrobatics", "removes exhaustion from jumps."},
    {"cloak of shadows", "reduces the range at which foes see you in the dark."},
    {"cloak of smoking", "leaves smoke behind as you move, making you difficult to spot."},
    {"cloak of conversion", "converts lost health from wounds into magical energy."},
    {"amulet of teleport", "teleports away foes that critically hit you."},
    {"amulet of confusion", "confuses foes that critically hit you."},
    {"amulet of fog", "releases fog and makes you swift when critically hurt."},
    {"amulet of lignification", "lignifies foes that critically hit you."},
    {"amulet of obstruction",
     "uses a magical barrier to blow away monsters that critically hit you."},
    {"Moon Portal Artifact",
     "was given to you by Zurezod Dazudu, so that he can open an escape portal for you when you "
     "reach Rudurad. Its sister magara is the Gem Portal Artifact that was stolen from him. It "
     "recharges so slowly that it can be used only once."},
}};

// The draw indexes this list, not the item values, so its order fixes which cloak a seed gives.
// Smoke comes before shadows here but after it in the table above.
constexpr std::array<item, 7> randomCloaks = {
    CloakMagic, CloakHear, CloakVitality, CloakAcrobat, CloakSmoke, CloakShadows, CloakConversion};
// MoonPortalArtifact is absent, so a random pick cannot produce it.
constexpr std::array<item, 5> randomAmulets = {AmuletTeleport, AmuletConfusion, AmuletFog,
                                               AmuletLignification, AmuletObstruction};

// Names and descriptions are parallel tables: a new potion needs an entry in both at the same
// position.
constexpr std::array<std::string_view, PotionCount> potionNames = {"health potion", "magic potion"};
constexpr std::array<std::string_view, PotionCount> potionDescs = {
    "Drinking a health potion will cure 1 HP.", "Drinking a magic potion will replenish 1 MP."};

// The story scrolls share one name, so it takes their text to tell them apart.
constexpr std::array<std::string_view, ScrollCount> scrollNames = {"story message", "story message",
                                                                   "story message", "message"};

// Only the story scrolls have an entry. Text takes ScrollLore out before it looks here, so the
// lore scroll needs none.
constexpr std::array<std::string_view, 3> storyMessages = {
    "Rudurad, your ternian friend, went down into the Underground to retrieve an artifact that "
    "the Zudezazi Clan stole from Zurezod Dazudu, the magara expert. She was captured, and she "
    "is now imprisoned on the eighth floor of the clan's domain.\n\nZurezod gave you the Moon "
    "Portal Artifact: when you reach Rudurad, he will open an escape portal for you both. Stay "
    "out of sight: you are a small gawalt monkey, and you cannot fight.",
    "Rudurad is free! The Moon Portal Artifact has opened a monolith portal nearby: you can "
    "escape through it right now.\n\nYou may also go deeper instead, down to the bottom floor, "
    "and recover the Gem Portal Artifact for Zurezod. Another portal will open there once you "
    "hold his magara.",
    "Order of the foreman: a thief was caught on the lower floors and is held on the eighth "
    "floor. She did not come alone, it seems: beware of an accomplice. Anyone seen sneaking "
    "around, however small, is to be reported at once.",
};

// The position is the lore number passed to Text, so inserting or moving a text changes what an
// existing number shows; new ones belong at the end, together with a larger LoreTextCount. If the
// count exceeded the texts, the surplus numbers would show an empty message, not the notes for
// unknown lore, because entry would still find a slot.
constexpr std::array<std::string_view, LoreTextCount> loreTexts = {
    "The clan keeps its bananas in barrels. A gawalt monkey can smell them from afar, they say.",
    "Guard duty, day 12: nothing happened again. I relit the campfire twice. Who keeps putting "
    "them out?",
    "Oric magic bends space: it moves, digs and bars. Harmonic magic bends the mind: it hides, "
    "lures and soothes. A celmist masters one of them, never both.",
    "Note to the new recruits: never wake a sleeping earth dragon. It will not hurt you, but it "
    "will dig through your barracks.",
    "The satowalga plants grow where the light never comes. They spit at anything that moves, "
    "so keep your distance.",
    "Magaras do not recharge by themselves. Once its charges are spent, a magara is only a "
    "curious piece of craft.",
    "Queen rock sings under every footstep. The clan lays it around the places that matter.",
    "The blinking frogs carry a trace of oric magic. Hit one with teleport energies, and some "
    "of them come back to you.",
    "Dogs have a good nose: a disguise will not fool them when you come close.",
    "The tiny harpies steal bananas. Carry none, and they leave you alone.",
    "Report: the mist rose again on the lower floors. Nobody saw the intruders, nor anything "
    "else.",
    "The farmer worms turn cave ground into foliage as they crawl, and foliage back into cave "
    "ground. Nobody knows why.",
    "Mirror specters strike from afar at the place where you stand, without a sound.",
    "Zurezod Dazudu was a great magara maker long before he became a nakrus. Death did not stop "
    "his research.",
    "A monolith is a gate: two sister magaras bound together can open one between them.",
    "The harmonic celmists can light you up from afar, so that every guard sees you in the "
    "dark.",
    "Water keeps most creatures away. Only dogs, frogs and vampires follow you there.",
    "A gawalt monkey that hides in a barrel is invisible to every guard, provided nobody saw it "
    "jump in.",
    "Tables: good for meals, good for hiding. Check under them during rounds.",
    "Order of the day: the high guards keep their posts. Whoever leaves a post will be sent to "
    "the spiders.",
    "The kerejats flutter around the caves without harming anyone. Children love them.",
    "Explosive nadres: do not fight them near the walls. Do not fight them at all, actually.",
    "The Crazy Imp sings all day long, and wakes up half the floor. We gave up chasing it.",
    "Vampires see through disguises and swim like fish. Nothing good comes out of the water.",
    "Banana trees need almost no light. A monkey on top of one sees far and is hard to reach.",
    "The oric celmists raise barriers out of thin air. Walk around them, or wait.",
    "The acid mounds dissolve what they touch. Keep your cloaks away from them.",
    "Chasms lead down, the hard way. At the deepest places there is no bottom at all.",
    "Sealed stairs open to the matching stone only. The clan keeps such stones close.",
    "Tree mushrooms never move, but their spores reach far.",
    "Oric teleport energies scatter whoever they hit across the floor.",
    "The spiders hunt in the dark, and their bite is the worst of all.",
    "Winged milfids open doors and fly over chasms. No floor is safe from them.",
    "A mad nixe throws whatever she finds at intruders. Hide behind walls.",
    "Haze cats sleep lightly and climb trees. A monkey up a tree is no safer for it.",
    "The yacks are harmless until something startles them.",
    "The Gem Portal Artifact rests on the bottom floor, behind an oric seal.",
    "Night fog puts to sleep every creature that breathes it. The clan burns foliage to make "
    "it.",
    "A magara of oric explosion destroys the walls around it. The clan uses them for new "
    "tunnels.",
    "Whoever reads this: the treasurer counts the barrels every evening. Every single one.",
    "The campfires light the way for the patrols. In the dark, guards see only what is close.",
    "Someone reported a monkey on the third floor. A monkey! Down here!",
    "Windows let the guards watch the halls without opening the doors.",
    "Holed walls: only the smallest creatures crawl through them.",
    "Earth dragons dig their own tunnels. Many of our corridors were theirs first.",
    "An old saying of the clan: what the light shows, the guards take.",
    "Harmonic sounds can lure any creature away, unless it already sees you.",
    "Levitation lets a celmist cross chasms and oric barriers alike.",
    "The clan's domain goes down eleven floors. Few have seen the bottom.",
    "Dizari's Underground was not dug by the clan: they only took it.",
    "Last note of a guard: the swapping magara is dangerous near a chasm. I should have "
    "known.",
};

struct storyData {
  std::string_view Name;
  std::string_view Desc;
  int32_t Glyph = 0;
};

// The sealed and the released artifact share '=', so the seal shows in the name and the
// description, not in the glyph.
constexpr std::array<storyData, StoryCount> stories = {{
    {"paved ground", "A way built of small stones, often used by patrols between buildings.", '.'},
    {"Rudurad", "Rudurad is the friend you came to rescue, a ternian captured by the clan.", 'S'},
    {"Zurezod",
     "Zurezod Dazudu is an undead nakrus and a magara expert, researching the creation of "
     "monoliths.",
     'M'},
    {"Gem Portal Artifact",
     "The Gem Portal Artifact is the magara you came to retrieve, stolen from Zurezod Dazudu.",
     '='},
    {"Gem Portal Artifact (sealed)",
     "The Gem Portal Artifact is the magara you came to retrieve, stolen from Zurezod Dazudu. "
     "An oric barrier seals it: it must first be released with the matching stone.",
     '='},
}};

}  // namespace

std::string_view String(stair s) { return valueOr(stairNames, s, std::string_view{}); }
int32_t Glyph(stair s) { return valueOr(stairGlyphs, s, 0); }

std::string_view String(stone s) {
  const stoneData* d = entry(stones, s);
  return d ? d->Name : std::string_view{};
}
std::string ShortDesc(stone s) { return withArticle(String(s)); }
std::string_view Desc(stone s) {
  const stoneData* d = entry(stones, s);
  return d ? d->Desc : std::string_view{};
}
// entry serves only as a range test here: the inert stone is in the table and gets the glyph,
// while an unknown value gets 0.
int32_t Glyph(stone s) { return entry(stones, s) ? stoneGlyph : 0; }

std::string_view String(item it) {
  const itemData* d = entry(items, it);
  return d ? d->Name : std::string_view{};
}

std::string ShortDesc(item it) {
  // The artifact is one of a kind and its name is capitalised: withArticle would say "a Moon
  // Portal Artifact".
  if (it == MoonPortalArtifact) return fmt::format("the {}", String(it));
  // The empty slot is named without an article, as "empty slot"; an unknown value passes through
  // withArticle and comes out empty.
  return it == NoItem ? std::string(String(it)) : withArticle(String(it));
}

std::string Desc(item it) {
  const itemData* d = entry(items, it);
  if (!d) return {};
  // Must come before the format, which would give "The empty slot " with nothing after it.
  if (it == NoItem) return "You do not have an item equipped on this slot.";
  // CloakHear gives "The cloak of hearing improves your hearing skills."
  return fmt::format("The {} {}", d->Name, d->Desc);
}

int32_t Glyph(item it) {
  // Goes by the class of item, not by the table: whatever is neither cloak nor amulet gets 0.
  if (IsCloak(it)) return '[';
  return IsAmulet(it) ? '=' : 0;
}

// generated may mix cloaks and amulets: pickNew looks up only the kinds of its own list, so the
// others make no difference. All seven cloaks have to be generated before one can repeat.
item RandomCloak(tessera::Rand& rd, std::span<const item> generated) {
  return pickNew(rd, randomCloaks, generated);
}

item RandomAmulet(tessera::Rand& rd, std::span<const item> generated) {
  return pickNew(rd, randomAmulets, generated);
}

std::string_view String(potion p) { return valueOr(potionNames, p, std::string_view{}); }
std::string ShortDesc(potion p) { return withArticle(String(p)); }
std::string_view Desc(potion p) { return valueOr(potionDescs, p, std::string_view{}); }
int32_t Glyph(potion p) { return entry(potionNames, p) ? '!' : 0; }

std::string_view String(scroll s) { return valueOr(scrollNames, s, std::string_view{}); }
std::string ShortDesc(scroll s) { return withArticle(String(s)); }
int32_t Glyph(scroll s) { return entry(scrollNames, s) ? '?' : 0; }

std::string_view Text(scroll s, std::optional<int32_t> lore) {
  if (s == ScrollLore) {
    // A missing number and one outside loreTexts both end as null here and get the same fixed
    // reply.
    const std::string_view* text = lore ? entry(loreTexts, *lore) : nullptr;
    return text ? *text : "Some unintelligible notes.";
  }
  // A value without a story text gives an empty view, and lore plays no part on this path.
  return valueOr(storyMessages, s, std::string_view{});
}

std::string_view String(story s) {
  const storyData* d = entry(stories, s);
  return d ? d->Name : std::string_view{};
}
std::string_view Desc(story s) {
  const storyData* d = entry(stories, s);
  return d ? d->Desc : std::string_view{};
}
int32_t Glyph(story s) {
  // The glyph comes from the row, so a new story thing needs one there or it reads as 0, just like
  // an unknown value.
  const storyData* d = entry(stories, s);
  return d ? d->Glyph : 0;
}

}  // namespace sundrelin
