/*
 * Judges a game record and answers with text: empty when it is sound, else the first thing found
 * wrong. RecordRanges passes one rangeCheck through the helpers for the player, monsters, events,
 * objects, statistics, starting plan and log; the first failure sticks and later checks leave it
 * alone. PlayInvariants looks at how the parts of a level agree with each other, such as monsters
 * against the position cache. CheckSavedGame runs the ranges first and goes on to the invariants
 * when those pass and the grid has the full level size. The game is taken as const throughout, so
 * event queues are copied before they are popped.
 */
#include "sundrelin/persist/savecheck.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "fmt/format.h"
#include "sundrelin/dungeon/cells.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/story.h"

namespace sundrelin {

namespace {

using tessera::Point;

// A rest in a barrel ends when its counter reaches this.
constexpr int32_t longestRest = 25;
// The starting plan moves a depth's extra bananas by at most two either way.
constexpr int32_t extraBananaSwing = 2;
constexpr int32_t hundredPercent = 100;

// The first failure of a run of range checks, named by the field.
class rangeCheck {
 public:
  // Both ends are allowed. The arguments are 64-bit so that callers can pass sums which would not
  // fit 32 bits. A value of 101 against 0..100 gives "Stats.DExplPerc 101 outside 0..100".
  void value(std::string_view field, int64_t v, int64_t lo, int64_t hi) {
    if (failure.empty() && (v < lo || v > hi)) {
      failure = fmt::format("{} {} outside {}..{}", field, v, lo, hi);
    }
  }
  // A counter may fit its type and still be refused: 2,147,483,647 lies above the bound of
  // 1,000,000,000.
  void count(std::string_view field, int64_t v) { value(field, v, 0, MaxPlayCount); }
  // The text is copied into failure because callers may pass a temporary string that is gone once
  // the call's statement ends.
  void holds(bool ok, std::string_view what) {
    if (failure.empty() && !ok) failure = std::string(what);
  }
  // A direction: a step to one of the eight neighbours, or none.
  void dir(std::string_view field, Point d) {
    // Testing both ends, rather than an absolute value, also works for the most negative integer,
    // which has no positive counterpart. {0, 0} passes as no direction.
    if (failure.empty() && (d.X < -1 || d.X > 1 || d.Y < -1 || d.Y > 1)) {
      failure = fmt::format("{} ({}, {}) is not a unit step", field, d.X, d.Y);
    }
  }
  void placeOrNone(std::string_view field, Point p) {
    if (failure.empty() && !valid(p) && p != noPosition) {
      failure = fmt::format("{} ({}, {}) off the level", field, p.X, p.Y);
    }
  }
  // Looks at the keys alone, so it serves sets and maps of depths whatever their values are.
  // Depths start at 1, so a key of 0 fails.
  void depthKeys(std::string_view field, const auto& byDepth) {
    for (const auto& entry : byDepth) value(field, entry.first, 1, MaxDepth);
  }
  // The values are checked and the keys are not; the failure names the field but not the entry.
  template <class K>
  void counts(std::string_view field, const std::map<K, int32_t>& m) {
    for (const auto& entry : m) count(field, entry.second);
  }
  void counts(std::string_view field, const depthCounts& c) {
    for (const int32_t v : c) count(field, v);
  }
  void percentages(std::string_view field, const depthCounts& c) {
    for (const int32_t v : c) value(field, v, 0, hundredPercent);
  }
  // A magara in a slot or on the floor: no charges in an empty slot, never more than a new one of
  // its kind holds (or the one Rudurad gives).
  void magaraCharges(std::string_view field, const magara& m) {
    // An empty slot gets the range 0..0, so NoMagara with 2 charges fails. For a real kind the
    // larger of the two amounts is the limit, since either may be what it started with.
    const int32_t most =
        m.Kind == NoMagara ? 0 : std::max(DefaultCharges(m.Kind), RescueMagaraCharges);
    value(field, m.Charges, 0, most);
  }

  // Empty while every check so far has passed. It is written once, and checkEventRanges also reads
  // it to stop early.
  std::string failure;
};

void checkPlayerRanges(rangeCheck& c, const game& g) {
  const player& pl = g.Player;
  // The bonus comes before HP because it is part of HP's upper limit: a bonus of -1 is then
  // reported under its own name, not as HP above its maximum.
  c.count("Player.HPbonus", pl.HPbonus);
  // HP below 1 is let through here, as the record of a finished game may hold it; PlayInvariants
  // asks for at least 1 while the game is not over.
  c.value("Player.HP", pl.HP, -MaxPlayCount, pl.HPMax() + pl.HPbonus);
  c.value("Player.MP", pl.MP, 0, pl.MPMax());
  c.value("Player.Bananas", pl.Bananas, 0, MaxBananas);
  // Four slots from the start (none before it), a fifth in the artifact's place once Rudurad is
  // rescued.
  const size_t slots = pl.Magaras.size();
  c.holds(slots == 0 || slots == 4 || (slots == 5 && pl.Inventory.Misc == NoItem),
          fmt::format("Player.Magaras: {} slots", slots));
  for (const magara& m : pl.Magaras) c.magaraCharges("Player.Magaras charges", m);
  c.dir("Player.Dir", pl.Dir);
  for (const auto& [st, turns] : pl.Statuses) c.value("Player.Statuses", turns, 0, MaxTurnsAhead);
  // Expire holds a turn of the game, where Statuses holds a number of turns, so its limit moves
  // with the clock: at turn 500 it is 10,500. Widening Turn before the addition keeps the sum from
  // overflowing.
  for (const auto& [st, turn] : pl.Expire) {
    c.value("Player.Expire", turn, 0, int64_t{g.Turn} + MaxTurnsAhead);
  }
  c.placeOrNone("Player.Target", pl.Target);
  const inventory& inv = pl.Inventory;
  c.holds(inv.Body == NoItem || IsCloak(inv.Body), "Player.Inventory.Body is not a cloak");
  c.holds(inv.Neck == NoItem || IsAmulet(inv.Neck), "Player.Inventory.Neck is not an amulet");
  c.holds(inv.Misc == NoItem || inv.Misc == MoonPortalArtifact,
          "Player.Inventory.Misc is not the artifact");
}

void checkMonsterRanges(rangeCheck& c, const game& g) {
  for (const monster& m : g.Monsters) {
    c.dir("Monsters.Dir", m.Dir);
    c.value("Monsters.Attack", m.Attack, 0, 1);
    for (const int32_t turns : m.Statuses) c.value("Monsters.Statuses", turns, 0, MaxTurnsAhead);
    c.count("Monsters.Watching", m.Watching);
    c.count("Monsters.Waiting", m.Waiting);
    // Looser than monsterInvariants, which wants each living monster on the level: here noPosition
    // passes too, and a dead monster may be anywhere.
    c.holds(valid(m.P) || m.Dead || m.P == noPosition, "Monsters.P off the level");
  }
  for (const bandInfo& b : g.Bands) {
    // The size is made signed before 1 is taken off, so an empty path gives -1, raised to 0,
    // instead of a huge unsigned number. A path of 5 steps allows 0..4, an empty one just 0.
    c.value("Bands.I", b.I, 0, std::max<int64_t>(0, static_cast<int64_t>(b.Path.size()) - 1));
  }
}

// Every queued event: due within the rules' horizon, naming a monster of the level, its countdown
// not negative.
void checkEventRanges(rangeCheck& c, const game& g) {
  // Popping is the way through the queue and empties it, so the walk uses a copy.
  auto queue = g.Events;
  const auto monsters = static_cast<int64_t>(g.Monsters.size());
  while (!queue.Empty() && c.failure.empty()) {
    const auto [ev, rank] = queue.PopR();
    // The rank is the turn the event is due. One that is already past still fits this range;
    // eventInvariants refuses it.
    c.value("Events rank", rank, 0, int64_t{g.Turn} + MaxTurnsAhead);
    std::visit(
        [&](const auto& e) {
          using kind = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<kind, monsterTurnEvent> ||
                        std::is_same_v<kind, monsterStatusEvent>) {
            // On a level without monsters the upper end is -1, so any index fails.
            c.value("Events monster index", e.Index, 0, monsters - 1);
          } else if constexpr (std::is_same_v<kind, posEvent>) {
            c.value("Events timer", e.Timer, 0, MaxTurnsAhead);
          }
        },
        ev);
  }
}

void checkObjectRanges(rangeCheck& c, const game& g) {
  const objects& o = g.Objects;
  for (const auto& [p, m] : o.Magaras) {
    // Comes before the charges, because an empty slot with 0 charges would pass that check.
    c.holds(m.Kind != NoMagara, "Objects.Magaras holds an empty slot");
    c.magaraCharges("Objects.Magaras charges", m);
  }
  for (const auto& [p, text] : o.Lore) c.value("Objects.Lore", text, 0, LoreTextCount - 1);
  for (const auto& [p, it] : o.Items) {
    c.holds(IsCloak(it) || IsAmulet(it), "Objects.Items holds neither a cloak nor an amulet");
  }
  for (const auto& [text, placed] : g.GeneratedLore) {
    c.value("GeneratedLore", text, 0, LoreTextCount - 1);
  }
  for (const magaraKind k : g.GeneratedMagaras) {
    c.holds(k != NoMagara, "GeneratedMagaras holds an empty slot");
  }
  for (const item it : g.GeneratedCloaks) c.holds(IsCloak(it), "GeneratedCloaks holds no cloak");
  for (const item it : g.GeneratedAmulets) {
    c.holds(IsAmulet(it), "GeneratedAmulets holds no amulet");
  }
}

void checkStatsRanges(rangeCheck& c, const game& g) {
  const stats& s = g.Stats;
  // Each row pairs a counter with the name to report, and the first bad row in this order is the
  // one named. A new plain counter needs its own row to be covered.
  const std::pair<const char*, int32_t> counters[] = {
      {"Stats.Killed", s.Killed},
      {"Stats.Moves", s.Moves},
      {"Stats.Waits", s.Waits},
      {"Stats.Jumps", s.Jumps},
      {"Stats.WallJumps", s.WallJumps},
      {"Stats.ReceivedHits", s.ReceivedHits},
      {"Stats.Dodges", s.Dodges},
      {"Stats.MagarasUsed", s.MagarasUsed},
      {"Stats.UsedStones", s.UsedStones},
      {"Stats.Damage", s.Damage},
      {"Stats.Burns", s.Burns},
      {"Stats.Digs", s.Digs},
      {"Stats.Rest", s.Rest},
      {"Stats.Turns", s.Turns},
      {"Stats.TWounded", s.TWounded},
      {"Stats.TMWounded", s.TMWounded},
      {"Stats.TMonsLOS", s.TMonsLOS},
      {"Stats.NSpotted", s.NSpotted},
      {"Stats.NUSpotted", s.NUSpotted},
      {"Stats.HarmonicMagUse", s.HarmonicMagUse},
      {"Stats.OricMagUse", s.OricMagUse},
      {"Stats.FireUse", s.FireUse},
      {"Stats.DestructionUse", s.DestructionUse},
      {"Stats.OricTelUse", s.OricTelUse},
      {"Stats.ClimbedTree", s.ClimbedTree},
      {"Stats.TableHides", s.TableHides},
      {"Stats.HoledWallsCrawled", s.HoledWallsCrawled},
      {"Stats.DoorsOpened", s.DoorsOpened},
      {"Stats.BarrelHides", s.BarrelHides},
      {"Stats.Extinguishments", s.Extinguishments},
      {"Stats.StolenBananas", s.StolenBananas},
      {"Stats.TimesPushed", s.TimesPushed},
      {"Stats.TimesBlinked", s.TimesBlinked},
      {"Stats.TimesBlocked", s.TimesBlocked},
  };
  for (const auto& [field, v] : counters) c.count(field, v);
  c.counts("Stats.KilledMons", s.KilledMons);
  c.counts("Stats.UsedMagaras", s.UsedMagaras);
  c.counts("Stats.Statuses", s.Statuses);
  c.counts("Stats.DMagaraUses", s.DMagaraUses);
  c.counts("Stats.DDamage", s.DDamage);
  c.counts("Stats.DRests", s.DRests);
  c.counts("Stats.DSpotted", s.DSpotted);
  c.counts("Stats.DUSpotted", s.DUSpotted);
  c.percentages("Stats.DExplPerc", s.DExplPerc);
  c.percentages("Stats.DSleepingPerc", s.DSleepingPerc);
  c.percentages("Stats.DKilledPerc", s.DKilledPerc);
  c.percentages("Stats.DUSpottedPerc", s.DUSpottedPerc);
  // An achievement cannot be dated later than the current turn: at turn 300, 300 passes and 301
  // fails.
  for (const auto& [name, turn] : s.Achievements)
    c.value("Stats.Achievements turn", turn, 0, g.Turn);
  for (const int32_t text : s.Lore) c.value("Stats.Lore", text, 0, LoreTextCount - 1);
}

void checkParamsRanges(rangeCheck& c, const startParams& sp) {
  const std::pair<const char*, const depthSet*> sets[] = {
      {"Params.Lore", &sp.Lore},
      {"Params.Blocked", &sp.Blocked},
      {"Params.Windows", &sp.Windows},
      {"Params.Trees", &sp.Trees},
      {"Params.Holes", &sp.Holes},
      {"Params.Stones", &sp.Stones},
      {"Params.Tables", &sp.Tables},
      {"Params.NoMagara", &sp.NoMagara},
      {"Params.FakeStair", &sp.FakeStair},
      {"Params.HealthPotion", &sp.HealthPotion},
      {"Params.MappingStone", &sp.MappingStone},
  };
  // The sets are held by pointer, so the table copies none of them.
  for (const auto& [field, set] : sets) c.depthKeys(field, *set);
  c.depthKeys("Params.Event depth", sp.Event);
  c.depthKeys("Params.ExtraBanana depth", sp.ExtraBanana);
  for (const auto& [depth, extra] : sp.ExtraBanana) {
    c.value("Params.ExtraBanana", extra, -extraBananaSwing, extraBananaSwing);
  }
  // Unlike the depth keys above, this one may be 0.
  c.value("Params.CrazyImp", sp.CrazyImp, 0, MaxDepth);
}

void checkLogRanges(rangeCheck& c, const game& g) {
  // The entries carry the numbers just below LogIndex, so an index smaller than their count would
  // make the first number negative: 3 entries with index 2 would start at -1.
  c.value("LogIndex", g.LogIndex, static_cast<int64_t>(g.Log.size()), MaxPlayCount);
  // May equal LogIndex, one past the last entry, but not go beyond it.
  c.value("LogNextTick", g.LogNextTick, 0, g.LogIndex);
  for (const logEntry& e : g.Log) c.count("Log.Dups", e.Dups);
}

std::string playerInvariants(const game& g, bool over) {
  const player& pl = g.Player;
  // Has to come first, since the cell at this position is read next.
  if (!valid(pl.P)) return fmt::format("player off the map at ({}, {})", pl.P.X, pl.P.Y);
  const cell c = terrain(g.Dungeon.Cell(pl.P));
  const auto lev = pl.Statuses.find(StatusLevitation);
  // A levitation entry left in the map at 0 turns does not count.
  const bool levitating = lev != pl.Statuses.end() && lev->second > 0;
  // In wizard mode a fatal fall into a deep chasm revives the player where he fell.
  const bool revivedOverChasm = g.Wizard && c == ChasmCell;
  if (!IsPlayerPassable(c) && !(levitating && IsLevitatePassable(c)) && !revivedOverChasm) {
    return fmt::format("player on impassable cell {} at ({}, {})", static_cast<int>(c), pl.P.X,
                       pl.P.Y);
  }
  const int32_t hpMax = pl.HPMax() + pl.HPbonus;
  // Once the game is over just the upper limit applies; before that, HP 0 fails. The bounds
  // repeated here from RecordRanges matter because PlayInvariants can be called on its own.
  if (pl.HP > hpMax || (pl.HP < 1 && !over)) {
    return fmt::format("HP {} outside 1..{}", pl.HP, hpMax);
  }
  if (pl.HPbonus < 0) return fmt::format("HP bonus {} below 0", pl.HPbonus);
  if (pl.MP < 0 || pl.MP > pl.MPMax()) return fmt::format("MP {} outside 0..{}", pl.MP, pl.MPMax());
  for (const auto& [st, turns] : pl.Statuses) {
    if (turns < 0) return fmt::format("player status {} at {}", static_cast<int>(st), turns);
  }
  return {};
}

// Rebuilds the position cache from the living monsters and compares it with the stored one. A cell
// holds the monster's index plus one, and 0 means nobody: monster 4 is stored as 5.
std::string monsterInvariants(const game& g) {
  std::vector<int32_t> expected(g.MonstersPosCache.size(), 0);
  // Both caches are indexed by cell below, so the size must be right before anything else is done.
  if (expected.size() != static_cast<size_t>(DungeonNCells)) {
    return fmt::format("position cache of {} cells", expected.size());
  }
  for (size_t i = 0; i < g.Monsters.size(); ++i) {
    const monster& m = g.Monsters[i];
    // The cache and the events refer to monsters by number, so each must sit in the list at its
    // own index.
    if (m.Index != static_cast<int32_t>(i)) {
      return fmt::format("monster {} has index {}", i, m.Index);
    }
    for (const int32_t st : m.Statuses) {
      if (st < 0) return fmt::format("monster {} has a status at {}", i, st);
    }
    if (m.Dead) continue;
    if (!valid(m.P)) return fmt::format("monster {} off the map", i);
    if (m.P == g.Player.P) return fmt::format("monster {} on the player's cell", i);
    int32_t& at = expected[static_cast<size_t>(idx(m.P))];
    // A filled cell means an earlier living monster already stands there; at - 1 gives back its
    // index.
    if (at != 0) {
      return fmt::format("monsters {} and {} both at ({}, {})", at - 1, i, m.P.X, m.P.Y);
    }
    at = m.Index + 1;
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    // A dead monster's index may stay behind in the cache (moves exchange the entries of two
    // cells); the rules read the cache through the living.
    const int32_t held = g.MonstersPosCache[i];
    // The bounds on held are tested before it is used to look up a monster, as a damaged cache may
    // hold any number.
    const bool deadLeftover = held > 0 && static_cast<size_t>(held) <= g.Monsters.size() &&
                              g.Monsters[static_cast<size_t>(held - 1)].Dead;
    // The leftover is excused just where no living monster stands. If monster 4 is dead, a 5 on an
    // empty cell passes, but on the cell of living monster 2, where 3 is expected, it fails.
    if (expected[i] == 0 && deadLeftover) continue;
    if (expected[i] != held) {
      // Cells are numbered row by row, so the remainder gives the column and the quotient the row.
      return fmt::format("position cache at ({}, {}) holds {}, monsters say {}",
                         static_cast<int32_t>(i) % DungeonWidth,
                         static_cast<int32_t>(i) / DungeonWidth, held, expected[i]);
    }
  }
  return {};
}

std::string eventInvariants(const game& g) {
  if (g.Events.Empty()) return {};
  // The first queued event has the smallest rank.
  auto queue = g.Events;
  const int rank = queue.PopR().second;
  // An event due on the current turn is still in time.
  if (rank < g.Turn) {
    return fmt::format("an event due at turn {} is queued at turn {}", rank, g.Turn);
  }
  return {};
}

std::string logInvariants(const game& g) {
  if (g.Log.size() > LogCapacity) return fmt::format("log of {} entries", g.Log.size());
  if (g.Log.empty()) return {};
  // Entries are numbered one after the other up to the next index.
  const auto size = static_cast<int32_t>(g.Log.size());
  // Compares the two ends of the log with the next index: 3 entries and LogIndex 10 must run from
  // 7 to 9.
  if (g.Log.back().Index != g.LogIndex - 1 || g.Log.front().Index != g.LogIndex - size) {
    return fmt::format("log entries {}..{} with next index {}", g.Log.front().Index,
                       g.Log.back().Index, g.LogIndex);
  }
  return {};
}

}  // namespace

// The depth is settled first. All four results are then computed before the loop looks at them, so
// each check must cope with faults that another one reports; the order of the list decides which
// is returned.
std::string PlayInvariants(const game& g, bool over) {
  if (g.Depth < 1 || g.Depth > MaxDepth) return fmt::format("depth {}", g.Depth);
  for (std::string failure :
       {playerInvariants(g, over), monsterInvariants(g), eventInvariants(g), logInvariants(g)}) {
    if (!failure.empty()) return failure;
  }
  return {};
}

std::string RecordRanges(const game& g) {
  rangeCheck c;
  c.count("Turn", g.Turn);
  c.count("DepthPlayerTurn", g.DepthPlayerTurn);
  c.value("ExploredLevels", g.ExploredLevels, 0, MaxDepth);
  // The limit itself is allowed: 25 passes and 26 fails.
  c.value("RestingTurns", g.RestingTurns, 0, longestRest);
  c.placeOrNone("AutoTarget", g.AutoTarget);
  c.dir("AutoDir", g.AutoDir);
  // These must lie on the level; there is no allowance for noPosition as there is for AutoTarget.
  for (const Point p : {g.Places.Rudurad, g.Places.Monolith, g.Places.Zurezod, g.Places.Artifact}) {
    c.holds(valid(p), "Places off the level");
  }
  checkPlayerRanges(c, g);
  checkMonsterRanges(c, g);
  checkEventRanges(c, g);
  checkObjectRanges(c, g);
  checkStatsRanges(c, g);
  checkParamsRanges(c, g.Params);
  checkLogRanges(c, g);
  return c.failure;
}

std::string CheckSavedGame(const game& g) {
  std::string failure = RecordRanges(g);
  if (failure.empty() && g.Dungeon.Grid.Size() == Point{DungeonWidth, DungeonHeight}) {
    // A save is a game still being played, so over is false and HP 0 is refused. A record without
    // a full-size grid is judged by its ranges alone.
    failure = PlayInvariants(g, false);
  }
  return failure;
}

}  // namespace sundrelin
