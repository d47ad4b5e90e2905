/*
 * Renders a game as plain text, in a long form for the dump file and a short one for the end
 * screen. Both are built by appending sections to one string, and they share the helpers for the
 * state, story and journey lines. The game is taken by const reference throughout, so producing a
 * report does not advance or alter it. Writing is a separate step: the caller runs WriteDump first
 * and hands its error to SimplifedDump, which then says where the text went, why it failed, or
 * appends the full dump itself.
 */
#include "sundrelin/persist/dump.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fmt/printf.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "tessera/utf8.h"

namespace sundrelin {

namespace {

constexpr int32_t dumpedMessages = 10;
// Depth columns of the statistics table exist for depths 1..11 only.
constexpr int32_t tableColumnsEnd = 12;

// The current depth counts as explored although ExploredLevels may lag behind it; after an escape
// Depth is -1 and ExploredLevels decides.
int32_t exploredLevels(const game& g) { return std::max(g.ExploredLevels, g.Depth); }

// Depth -1 means escaped only for a living player, so HP is tested along with it and everything
// with HP at 0 or below falls through to the death line.
std::string stateLine(const game& g) {
  if (g.Player.HP > 0 && g.Depth == -1) return "You escaped from Zudezazi Clan's domain alive!";
  if (g.Player.HP > 0) {
    return fmt::sprintf("You are exploring depth %d of Zudezazi Clan's domain.", g.Depth);
  }
  return fmt::sprintf("You died while exploring depth %d of Zudezazi Clan's domain.", g.Depth);
}

// The header lines shared by the dump and the summary: wizard mode, the state, and the seed that
// plays the game again (unknown in games saved before seeds were kept).
void appendState(const game& g, std::string& out) {
  if (g.Wizard) out += "**WIZARD MODE**\n";
  out += stateLine(g) + "\n";
  if (g.Seed != 0) out += fmt::sprintf("Seed: %d (play it again with -s %d).\n", g.Seed, g.Seed);
}

void appendStory(const game& g, std::string& out) {
  out += g.LiberatedRudurad ? "You rescued Rudurad.\n" : "You did not rescue Rudurad.\n";
  out += g.LiberatedArtifact ? "You recovered the Gem Portal Artifact.\n"
                             : "You did not recover the Gem Portal Artifact.\n";
}

void appendJourney(const game& g, std::string& out) {
  out += fmt::sprintf("You spent %d turns in Dizari's Underground.\n", g.Turn);
  const int32_t levels = exploredLevels(g);
  out += fmt::sprintf("You explored %d level%s out of %d.\n", levels, levels == 1 ? "" : "s",
                      MaxDepth);
}

// Looks up without inserting, which a const map requires; a key that was never counted reads as 0.
template <class Map, class Key>
int32_t countOf(const Map& m, Key k) {
  const auto it = m.find(k);
  return it == m.end() ? 0 : it->second;
}

// Counts the entries whose flag is true; an entry present with false is not part of the total.
int32_t plannedLore(const game& g) {
  return static_cast<int32_t>(std::count_if(g.Params.Lore.begin(), g.Params.Lore.end(),
                                            [](const auto& entry) { return entry.second; }));
}

// The 1 added to the turns keeps the divisor above zero in a game that ends before its first turn.
// The division truncates: 50 of 299 turns gives 5000 / 300 = 16.
int32_t percentOfTurns(const stats& st, int32_t n) { return n * 100 / (st.Turns + 1); }

// The order of the tests is the drawing priority: unexplored cells hide everything, then come
// walls, the player, monsters, clouds and the terrain. A wizard game also shows living monsters
// out of sight, but on explored cells only, while clouds need sight in either case. A terrain
// without a glyph becomes a space, so each cell yields one character and the rows stay aligned.
int32_t dungeonRune(const game& g, tessera::Point p) {
  const cell c = g.Dungeon.Cell(p);
  if (!explored(c)) return ' ';
  if (terrain(c) == WallCell) return '#';
  if (p == g.Player.P) return '@';
  const bool seen = Sees(g.Player, p);
  if (seen || g.Wizard) {
    if (const monster* m = livingMonsterAt(g, p)) return Letter(m->Kind);
  }
  if (seen && g.Clouds.contains(p)) return U'\u00a7';
  const int32_t glyph = Style(terrain(c), SiteAt(g, p)).Glyph;
  return glyph != 0 ? glyph : ' ';
}

// One line as wide as a map row: DungeonWidth dashes between two corners, matching the side bars
// that DumpDungeon adds.
std::string frameLine(std::string_view left, std::string_view right) {
  std::string line(left);
  for (int32_t i = 0; i < DungeonWidth; ++i) line += "\u2500";
  line += right;
  line += '\n';
  return line;
}

// Counts refers into the game's statistics, so a row must not outlive the game it was built from.
struct tableRow {
  std::string_view Label;
  const depthCounts& Counts;
};

// Prints a column for each finished depth. A living player at depth 5 with 4 explored levels gets
// max(4, 4) = 4 columns; a dead one gets 5, because death closes the statistics of the current
// level too.
void appendTable(const game& g, std::string& out) {
  const stats& st = g.Stats;
  int32_t n = std::max(g.Depth - 1, g.ExploredLevels);
  if (g.Player.HP <= 0) ++n;
  // From 12 on, the columns are dropped altogether and the labels stand alone. This also keeps the
  // index into Counts at 11 or below.
  const int32_t columns = n < tableColumnsEnd ? n : 0;
  out += fmt::sprintf("\n%-23s", "Quantity/Depth");
  for (int32_t d = 1; d <= columns; ++d) out += fmt::sprintf(" %3d", d);
  const tableRow rows[] = {
      {"Explored (%)", st.DExplPerc},
      {"Sleeping monsters (%)", st.DSleepingPerc},
      {"Alerted monsters (%)", st.DUSpottedPerc},
      {"Total Alerts", st.DSpotted},
      {"Rests", st.DRests},
      {"Received damage", st.DDamage},
      {"Magara uses", st.DMagaraUses},
  };
  // Labels are padded to 23 characters and numbers take a space plus three digits, the same widths
  // as the header, so the columns line up.
  for (const tableRow& row : rows) {
    out += fmt::sprintf("\n%-23s", row.Label);
    for (int32_t d = 1; d <= columns; ++d) {
      out += fmt::sprintf(" %3d", row.Counts[static_cast<size_t>(d)]);
    }
  }
  out += "\n\n";
}

}  // namespace

std::string DumpStatuses(const game& g) {
  std::vector<std::string_view> names;
  // A status that has run out may stay in the map with 0, so presence alone does not make it
  // active.
  for (const auto& [s, n] : g.Player.Statuses) {
    if (n > 0) names.push_back(String(s));
  }
  if (names.empty()) return "You are free of any status effects.";
  // Sorted by displayed name, so the text does not depend on the order of the map's keys.
  std::sort(names.begin(), names.end());
  std::string out = "Statuses:\n";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += '\n';
    out += names[i];
  }
  return out;
}

std::vector<monsterKind> SortedKilledMonsters(const game& g) {
  std::vector<monsterKind> kinds;
  for (const auto& [kind, n] : g.Stats.KilledMons) {
    if (n != 0) kinds.push_back(kind);
  }
  // A stable sort leaves equally dangerous kinds in the order in which KilledMons yields them,
  // which keeps the dump reproducible.
  std::stable_sort(kinds.begin(), kinds.end(), [](monsterKind a, monsterKind b) {
    return Dangerousness(a) > Dangerousness(b);
  });
  return kinds;
}

std::string DumpedKilledMonsters(const game& g) {
  std::string out = "Killed Monsters:\n";
  for (monsterKind k : SortedKilledMonsters(g)) {
    out += fmt::sprintf("- %s: %d\n", String(k), countOf(g.Stats.KilledMons, k));
  }
  return out;
}

// Adds the side bars only; Dump puts the top and bottom lines around the result.
std::string DumpDungeon(const game& g) {
  std::string out;
  for (int32_t y = 0; y < DungeonHeight; ++y) {
    out += "\u2502";
    for (int32_t x = 0; x < DungeonWidth; ++x) out += tessera::EncodeUTF8(dungeonRune(g, {x, y}));
    out += "\u2502\n";
  }
  return out;
}

void DetailedStatistics(const game& g, std::string& out) {
  const stats& st = g.Stats;
  out += "\nStatistics:\n";
  // What is neither oric nor harmonic is derived, not counted: both are subsets of MagarasUsed and
  // must be raised together with it.
  const int32_t others = st.MagarasUsed - st.OricMagUse - st.HarmonicMagUse;
  out += fmt::sprintf("You evoked magaras %d times (%d oric magaras, %d harmonic, %d others).\n",
                      st.MagarasUsed, st.OricMagUse, st.HarmonicMagUse, others);
  out += fmt::sprintf("You activated %d magical stones.\n", st.UsedStones);
  out += fmt::sprintf("You rested %d times.\n", st.Rest);
  out += fmt::sprintf("You were spotted by %d monsters, %d times.\n", st.NUSpotted, st.NSpotted);
  out += fmt::sprintf("You got hit %d times.\n", st.ReceivedHits);
  out += fmt::sprintf("You endured %d damage.\n", st.Damage);
  out += fmt::sprintf("You were confused %d times.\n", countOf(st.Statuses, StatusConfusion));
  // Lines for rare events vanish at 0, unlike the unconditional ones around them. The format is
  // used with a single argument, so it must hold exactly one integer conversion and no newline of
  // its own.
  const auto optional = [&out](std::string_view format, int32_t n) {
    if (n != 0) out += fmt::sprintf(format, n) + "\n";
  };
  optional("You were illuminated by an harmonic celmist %d times.",
           countOf(st.Statuses, StatusIllumination));
  optional("You were blocked by an oric celmist barrier %d times.", st.TimesBlocked);
  optional("You were pushed %d times by monsters.", st.TimesPushed);
  optional("You were blinked %d times by blinking frogs.", st.TimesBlinked);
  optional("You were stolen %d bananas by harpies.", st.StolenBananas);
  out += fmt::sprintf("You jumped %d times over monsters.\n", st.Jumps);
  out += fmt::sprintf("You jumped %d times by propelling yourself against walls.\n", st.WallJumps);
  out += fmt::sprintf("You hid in %d barrels.\n", st.BarrelHides);
  out += fmt::sprintf("You crawled through %d holed walls.\n", st.HoledWallsCrawled);
  out += fmt::sprintf("You climbed %d trees.\n", st.ClimbedTree);
  out += fmt::sprintf("You hid under %d tables.\n", st.TableHides);
  out += fmt::sprintf("You opened %d doors.\n", st.DoorsOpened);
  out += fmt::sprintf("You moved %d times.\n", st.Moves);
  out += fmt::sprintf("You waited %d times.\n", st.Waits);
  optional("You extinguished %d campfires.", st.Extinguishments);
  out += fmt::sprintf("You read %d lore messages out of %d.\n",
                      static_cast<int32_t>(st.Lore.size()), plannedLore(g));
  optional("There were %d fires.", st.Burns);
  optional("There were %d destroyed walls.", st.Digs);
  out += fmt::sprintf("You spent %d%% turns wounded.\n", percentOfTurns(st, st.TWounded));
  out += fmt::sprintf("You spent %d%% turns with monsters in sight.\n",
                      percentOfTurns(st, st.TMonsLOS));
  out += fmt::sprintf("You spent %d%% turns wounded with monsters in sight.\n",
                      percentOfTurns(st, st.TMWounded));
  appendTable(g, out);
  out += "Achievements:\n";
  for (const auto& [name, turn] : st.Achievements) {
    out += fmt::sprintf("- %s (turn %d)\n", name, turn);
  }
}

std::string Dump(const game& g) {
  const player& pl = g.Player;
  std::string out = fmt::sprintf(" -- Sundrelin version %s character file --\n\n", Version);
  appendState(g, out);
  out += "\n";
  appendStory(g, out);
  out += "\n";
  out += fmt::sprintf("You have %d/%d HP, %d/%d MP and %d/%d bananas.\n\n", pl.HP, pl.HPMax(),
                      pl.MP, pl.MPMax(), pl.Bananas, MaxBananas);
  out += DumpStatuses(g) + "\n\n";

  out += "Magaras:\n";
  for (const magara& m : pl.Magaras) {
    // Empty slots stay in the list of magaras and are passed over.
    if (m.Kind == NoMagara) continue;
    out += fmt::sprintf("- %s (used %d times, charges: %d)\n", m.String(),
                        countOf(g.Stats.UsedMagaras, m.Kind), m.Charges);
  }
  out += "\nInventory:\n";
  if (pl.Inventory.Body != NoItem) out += fmt::sprintf("- %s (body)\n", String(pl.Inventory.Body));
  if (pl.Inventory.Neck != NoItem) out += fmt::sprintf("- %s (neck)\n", String(pl.Inventory.Neck));

  out += "\nMiscellaneous:\n";
  if (g.Stats.Killed > 0) out += fmt::sprintf("%d monsters died.\n", g.Stats.Killed);
  appendJourney(g, out);

  out += "\nLast messages:\n";
  // Taking the smaller number first keeps the unsigned start from wrapping: with 5 messages the
  // loop starts at 5 - 5 = 0, with 25 at 15.
  const size_t shown = std::min(g.Log.size(), static_cast<size_t>(dumpedMessages));
  for (size_t i = g.Log.size() - shown; i < g.Log.size(); ++i) {
    out += g.Log[i].dumpString() + "\n";
  }

  out += "\nDungeon:\n";
  out += frameLine("\u250c", "\u2510");
  out += DumpDungeon(g);
  out += frameLine("\u2514", "\u2518");
  out += "\n";
  // The total Killed decides whether the section appears, while its lines come from KilledMons, so
  // the two must be kept in step.
  if (g.Stats.Killed > 0) out += DumpedKilledMonsters(g) + "\n";

  out += "Timeline:\n";
  for (size_t i = 0; i < g.Stats.Story.size(); ++i) {
    if (i > 0) out += '\n';
    out += g.Stats.Story[i];
  }
  out += "\n";
  DetailedStatistics(g, out);
  return out;
}

std::string DeathCause(const game& g) {
  if (g.Player.HP > 0) return "";
  // The last blow recorded is the one that killed; one that also crossed the critical threshold
  // is recorded as a critical hit.
  constexpr std::array<std::string_view, 3> blows = {"| Killed by ", "| Critical hit by ",
                                                     "| Hit by "};
  // Searched from the newest entry back, since entries such as "You died" may follow the blow. The
  // first entry that holds one of the phrases settles the answer.
  for (auto it = g.Stats.Story.rbegin(); it != g.Stats.Story.rend(); ++it) {
    for (const std::string_view blow : blows) {
      const size_t at = it->find(blow);
      if (at == std::string::npos) continue;
      std::string name = it->substr(at + blow.size());
      // Cuts the hit points off: "yack (HP: -1)" becomes "yack". Without that suffix find gives
      // npos and the name stays whole.
      name = name.substr(0, name.find(" (HP:"));
      // The timeline holds just the displayed name, so it is matched back to its kind for
      // Indefinite to choose the article. A name that matches no kind is used as it stands,
      // without one.
      for (int32_t k = 0; k < MonsterKindCount; ++k) {
        const auto kind = static_cast<monsterKind>(k);
        if (String(kind) == name) return "You were killed by " + Indefinite(kind, false) + ".";
      }
      return "You were killed by " + name + ".";
    }
  }
  return "";
}

std::string SimplifedDump(const game& g, const tessera::Error& err) {
  std::string out = fmt::sprintf(" \u2663 Sundrelin version %s game summary \u2663\n\n", Version);
  appendState(g, out);
  if (const std::string cause = DeathCause(g); !cause.empty()) out += cause + "\n";
  appendStory(g, out);
  appendJourney(g, out);
  out += "\n";
  // The error is tested before the path, because the path is known even when the write to it
  // failed.
  if (err) return out + fmt::sprintf("Error writing dump: %s.", err.Text());
  const std::string path = DumpPath();
  if (!path.empty())
    return out + fmt::sprintf("Full game statistics dump written to:\n    %s", path);
  // Without a file to point to, the statistics follow in the summary itself.
  return out + std::string(StatisticsBelow) + "\n\n" + Dump(g);
}

tessera::Error WriteDump(const game& g) {
  const std::string text = Dump(g);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // The span views text without owning it, so the string has to live until SaveFile returns.
  if (tessera::Error err = SaveFile(DumpFileName, std::span(bytes, text.size()))) {
    return tessera::Error("writing dump statistics: " + err.Text());
  }
  return {};
}

// Must name the same file as WriteDump, hence the shared DumpFileName. An error and an empty
// directory path both end in an empty string, which SimplifedDump takes as the sign to append the
// whole dump.
std::string DumpPath() {
  const DataDirResult dir = DataDir();
  if (dir.Err || dir.Path.empty()) return "";
  return dir.Path + "/" + DumpFileName;
}

}  // namespace sundrelin
