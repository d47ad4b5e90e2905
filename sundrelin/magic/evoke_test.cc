/*
 * Checks the rules around evoking and equipping magaras: which refusal comes first, what a success
 * costs and which statistics it raises. Each scene calls UseMagara on a slot and then compares the
 * player, the slot, the log and the event queue. The recurring rule is that a refused evocation
 * leaves charges and magic points as they were, while a success takes a charge. Energy is the
 * exception on magic points, as it can be used with none. The last test covers EquipMagara, which
 * trades a slot with the magara on the floor.
 */
#include "sundrelin/magic/evoke.h"

#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "sundrelin/magic/evoke_testing.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/settings.h"
#include "sundrelin/rules/utils.h"
#include "tessera/paths/distance.h"

namespace sundrelin {
namespace {

using tessera::Point;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

// The player stands in the centre at (2, 2), with a ring of eight free floor cells inside the
// walls.
const std::vector<std::string_view> evokeRoom = {
    "#####", "#...#", "#.@.#", "#...#", "#####",
};

// The cases are ordered so that each one passes the previous check and fails the next. The first
// is confused, has an empty slot and no magic points, yet only the confusion is reported.
TEST(UseMagaraTest, ChecksComeInOrderAndCostNothing) {
  struct tc {
    bool confused;
    magara slot;
    int32_t mp;
    std::string want;
  };
  for (const tc& c : {
           tc{true, {}, 0, "You cannot use magaras while confused."},
           tc{false, {}, 0, "You cannot evoke an empty slot!"},
           tc{false, {FogMagara, 0}, 0, "Not enough magic points for using this magara."},
           tc{false, {FogMagara, 0}, 1, "Not enough charges for using this magara."},
       }) {
    magicScene s(evokeRoom, c.slot);
    if (c.confused) s.g.Player.Statuses[StatusConfusion] = 3;
    s.g.Player.MP = c.mp;
    EXPECT_EQ(s.Evoke().Text(), c.want);
    EXPECT_EQ(s.g.Player.MP, c.mp);
    // The whole slot is compared, so neither the kind nor the charges may change on a refusal.
    EXPECT_EQ(s.Slot(), c.slot);
    EXPECT_EQ(s.g.Stats.MagarasUsed, 0);
    EXPECT_TRUE(s.g.Stats.Story.empty());
    EXPECT_TRUE(s.g.Clouds.empty());
  }
  magicScene s(evokeRoom);
  // An index beyond the slots that the scene fills is answered like an empty slot.
  EXPECT_EQ(UseMagara(s.g, 7).Text(), "You cannot evoke an empty slot!");
}

TEST(UseMagaraTest, ASuccessSpendsACharge_OneMagicPoint_AndIsCounted) {
  magicScene s(evokeRoom, {FogMagara, 6});
  s.g.Depth = 3;
  ASSERT_FALSE(s.Evoke());
  EXPECT_EQ(s.g.Player.MP, DefaultMPmax - 1);
  EXPECT_EQ(s.Slot().Charges, 5);
  EXPECT_EQ(s.g.Stats.MagarasUsed, 1);
  EXPECT_EQ(s.g.Stats.UsedMagaras[FogMagara], 1);
  // Uses are also counted per depth, hence the depth of 3 set before evoking.
  EXPECT_EQ(s.g.Stats.DMagaraUses[3], 1);
  // Fog counts as harmonic magic and not as oric.
  EXPECT_EQ(s.g.Stats.HarmonicMagUse, 1);
  EXPECT_EQ(s.g.Stats.OricMagUse, 0);
  ASSERT_FALSE(s.g.Stats.Story.empty());
  // The story line is written after the cost is taken: six charges have become five, and the magic
  // points shown are those left.
  EXPECT_THAT(s.g.Stats.Story.back(),
              testing::EndsWith("Evoked magara of fog (MP: 5, Charges: 5)"));
}

TEST(UseMagaraTest, EnergyNeedsNoMagicAndRefillsBoth) {
  magicScene s(evokeRoom, {EnergyMagara, 1});
  s.g.Player.MP = 0;
  s.g.Player.HP = 2;
  // The cloak raises the maximum by two, so the refill must go past DefaultMPmax and not stop at
  // it.
  s.g.Player.Inventory.Body = CloakMagic;
  ASSERT_FALSE(s.Evoke());
  // Evoked with no magic points and left at the full maximum: no point is taken after the refill
  // either.
  EXPECT_EQ(s.g.Player.MP, DefaultMPmax + 2);
  EXPECT_EQ(s.g.Player.HP, DefaultHealth);
  EXPECT_EQ(s.Slot().Charges, 0);
  EXPECT_EQ(s.LastLog(), "The magara glows.");
  EXPECT_EQ(s.ui.effectsAtPlayer, 1);

  // The only charge has been spent. Without a new one the check on charges would answer before the
  // evocation could refuse.
  s.g.Player.Magaras[0].Charges = 1;
  EXPECT_EQ(s.Evoke().Text(), "You are already full of energy.");
  EXPECT_EQ(s.Slot().Charges, 1);

  s.g.Player.Magaras[1] = {FogMagara, 3};
  s.g.Player.MP = 0;
  // The exemption from magic points belongs to the energy magara: fog in the next slot, with
  // charges left, is still refused at zero.
  EXPECT_EQ(UseMagara(s.g, 1).Text(), "Not enough magic points for using this magara.");
}

TEST(UseMagaraTest, ClassCountersGiveTheirAchievements) {
  ProcessRand().Seed(3);
  magicScene s(evokeRoom, {BlinkMagara, 20});
  for (int i = 1; i <= 14; ++i) {
    // Each blink costs one point, so it is given back before each round; the 20 charges are enough
    // for the 14 uses.
    s.g.Player.MP = 1;
    ASSERT_FALSE(s.Evoke());
    // Comparing with i >= 6 tests both sides of the threshold: the achievement must be absent
    // after five uses and present after six. The next two lines do the same for 11 and 14.
    EXPECT_EQ(s.g.Stats.Achievements.contains(std::string(OricCelmistNovice)), i >= 6) << i;
    EXPECT_EQ(s.g.Stats.Achievements.contains(std::string(OricCelmistInitiate)), i >= 11) << i;
    EXPECT_EQ(s.g.Stats.Achievements.contains(std::string(OricTeleportManiac)), i >= 14) << i;
  }
  EXPECT_EQ(s.g.Stats.OricMagUse, 14);
  // A blink raises the oric count and the teleport count together, so one series of uses can reach
  // all three achievements.
  EXPECT_EQ(s.g.Stats.OricTelUse, 14);
  EXPECT_EQ(s.g.Stats.HarmonicMagUse, 0);

  // Fire: doors and foliage on both sides of two places.
  magicScene f({"\"@\"..+.+"}, {FireMagara, 6});
  ASSERT_FALSE(f.Evoke());
  EXPECT_FALSE(f.g.Stats.Achievements.contains(std::string(PyromancerNovice)));
  // The first fire used up the foliage at (0, 0) and (2, 0). At (6, 0) the player has fresh fuel,
  // the doors at (5, 0) and (7, 0).
  f.g.Player.P = {6, 0};
  ASSERT_FALSE(f.Evoke());
  EXPECT_TRUE(f.g.Stats.Achievements.contains(std::string(PyromancerNovice)));
  // The second use is the one that gives the achievement, and fire is not counted as oric magic.
  EXPECT_EQ(f.g.Stats.FireUse, 2);
  EXPECT_EQ(f.g.Stats.OricMagUse, 0);
}

// Each kind is evoked twice in a new scene: the first use must give the status with its full
// length, the second must be refused because the status is still running.
TEST(UseMagaraTest, StatusMagarasGiveTheirStatusOnce) {
  struct tc {
    magaraKind kind;
    status st;
    int32_t turns;
    std::string given;
    std::string refused;
  };
  for (const tc& c : {
           tc{DigMagara, StatusDig, 8, "You feel like an earth dragon.",
              "You are already digging."},
           tc{LevitationMagara, StatusLevitation, 18, "You feel light.",
              "You are already levitating."},
           tc{ShadowsMagara, StatusShadows, 15, "You are surrounded by shadows.",
              "You are already surrounded by shadows."},
           tc{TransparencyMagara, StatusTransparency, 15, "Light makes you diaphanous.",
              "You are already transparent."},
           tc{DisguiseMagara, StatusDisguise, 9, "You look now like a normal guard.",
              "You are already disguised."},
           tc{DispersalMagara, StatusDispersal, 12, "You feel unstable.",
              "You are already dispersing."},
           tc{SwiftnessMagara, StatusSwiftness, 4, "You feel swift.", "You are already swift."},
       }) {
    magicScene s(evokeRoom, {c.kind, 4});
    ASSERT_FALSE(s.Evoke()) << c.given;
    EXPECT_EQ(s.LastLog(), c.given);
    EXPECT_EQ(s.g.Player.Statuses[c.st], c.turns) << c.given;
    EXPECT_EQ(s.ui.goodEffects, 1);
    // Swiftness is used up by moves: it has no event of its own.
    EXPECT_EQ(s.Queued().size(), c.kind == SwiftnessMagara ? 0u : 1u) << c.given;
    EXPECT_EQ(s.Evoke().Text(), c.refused);
    // Four charges less one: the refused second use took neither a charge nor a magic point.
    EXPECT_EQ(s.Slot().Charges, 3);
    EXPECT_EQ(s.g.Player.MP, DefaultMPmax - 1);
  }
  magicScene s(evokeRoom, {ShadowsMagara, 4});
  s.g.Player.Statuses[StatusIllumination] = 5;
  EXPECT_EQ(s.Evoke().Text(), "You cannot surround yourself by shadows while illuminated.");
  // The illumination refusal comes before the status is put, so the player has no shadows at all.
  EXPECT_EQ(s.g.Player.Statuses[StatusShadows], 0);
}

TEST(UseMagaraTest, DelayedMagicStartsItsCountdownOnTheNextTurn) {
  for (const auto& [kind, action, delay] :
       {std::tuple{DelayedNoiseMagara, DelayedNoiseEvent, 13},
        std::tuple{DelayedOricExplosionMagara, DelayedOricExplosionEvent, 8}}) {
    magicScene s(evokeRoom, {kind, 5});
    s.g.Turn = 40;
    ASSERT_FALSE(s.Evoke());
    EXPECT_EQ(s.LastLog(), "Timer activated.");
    EXPECT_EQ(s.g.Player.Statuses[StatusDelay], delay);
    EXPECT_EQ(s.g.Stats.Statuses[StatusDelay], 1);
    // Exactly one event, due on turn 41 after evoking on turn 40. Its Timer holds the whole delay,
    // so the countdown has not yet lost a turn.
    EXPECT_THAT(s.Queued(),
                ElementsAre(std::pair<event, int>{
                    posEvent{.P = s.g.Player.P, .Action = action, .Timer = delay}, 41}));
    // Refused while the first countdown runs, so the slot stays at four charges.
    EXPECT_EQ(s.Evoke().Text(), "You are already using delayed magic.");
    EXPECT_EQ(s.Slot().Charges, 4);
  }
}

TEST(UseMagaraTest, MovesRefusedWhileLignified) {
  for (const auto& [kind, text] :
       {std::pair{BlinkMagara, "You cannot blink while lignified."},
        std::pair{TeleportMagara, "You cannot teleport while lignified."},
        std::pair{SwappingMagara, "You cannot use this magara while lignified."}}) {
    // The row has free floor to move to and a monster to swap with, so the refusals are down to
    // the lignification.
    magicScene s({"@.g"}, {kind, 4});
    s.g.Player.Statuses[StatusLignification] = 2;
    EXPECT_EQ(s.Evoke().Text(), text);
    EXPECT_EQ(s.g.Player.P, (Point{0, 0}));
    EXPECT_EQ(s.Slot().Charges, 4);
  }
}

TEST(UseMagaraTest, ABlinkWithoutPlaceStillSpendsTheCharge) {
  // Levitating over a chasm, with monsters on every visible floor cell.
  magicScene s({"@g", "gg"}, {BlinkMagara, 4});
  // Set after the scene is built, since the player must float over the chasm; the other three
  // cells are held by monsters.
  s.g.Dungeon.SetCell(s.g.Player.P, ChasmCell);
  s.g.Player.Statuses[StatusLevitation] = 5;
  ASSERT_FALSE(s.Evoke());
  EXPECT_EQ(s.LastLog(), "You could not blink.");
  EXPECT_EQ(s.g.Player.P, (Point{0, 0}));
  // Failing to find a place is not an error to UseMagara, so the cost is taken as for any success,
  // though no teleport animation is asked for.
  EXPECT_EQ(s.Slot().Charges, 3);
  EXPECT_EQ(s.g.Player.MP, DefaultMPmax - 1);
  EXPECT_EQ(s.ui.teleports, 0);
}

TEST(UseMagaraTest, TeleportGoesFarAway) {
  ProcessRand().Seed(5);
  magicScene s({"@...........................", "............................"},
               {TeleportMagara, 4});
  ASSERT_FALSE(s.Evoke());
  // The seed fixes the random choice, but the check only asks for a minimum distance from the
  // starting cell (0, 0), not for a given place.
  EXPECT_GE(tessera::paths::DistanceManhattan(s.g.Player.P, {0, 0}), 15);
  EXPECT_EQ(s.ui.teleports, 1);
}

TEST(EquipMagaraTest, SwapsTheSlotWithTheFloor) {
  magicScene s({"@."}, {FogMagara, 0});
  s.g.Dungeon.SetCell({0, 0}, MagaraCell);
  // The floor magara needs both parts: the cell's terrain set above and the entry with its kind
  // and charges here.
  s.g.Objects.Magaras[{0, 0}] = {SleepingMagara, 3};
  EquipMagara(s.g, 0);
  EXPECT_EQ(s.Slot(), (magara{SleepingMagara, 3}));
  // The old magara lies where the new one was, charges included, so even an empty one is not
  // recharged by being dropped.
  EXPECT_EQ(s.g.Objects.Magaras.at({0, 0}), (magara{FogMagara, 0}));
  EXPECT_EQ(terrain(s.g.Dungeon.Cell({0, 0})), MagaraCell);
  EXPECT_THAT(logTexts(s.g),
              ElementsAre("You take the magara of sleeping.", "You leave the magara of fog."));
  EXPECT_THAT(s.g.Stats.Story.back(),
              testing::EndsWith("Took magara of sleeping (3), left magara of fog (0)"));

  // An empty slot leaves nothing on the floor.
  EquipMagara(s.g, 1);
  // This call picks up the fog magara that the first one left. With nothing to put back, the
  // object entry goes and the cell turns to ground.
  EXPECT_EQ(s.g.Player.Magaras[1], (magara{FogMagara, 0}));
  EXPECT_FALSE(s.g.Objects.Magaras.contains({0, 0}));
  EXPECT_EQ(terrain(s.g.Dungeon.Cell({0, 0})), GroundCell);
  EXPECT_THAT(logTexts(s.g), Not(Contains("You leave the empty slot.")));

  // Nothing under the player: nothing happens.
  EquipMagara(s.g, 2);
  // The cell is plain ground by now, so the third slot stays empty.
  EXPECT_EQ(s.g.Player.Magaras[2], magara{});
}

}  // namespace
}  // namespace sundrelin
