/*
 * Checks the text of MonsterAbilities from two sides. The first test looks for phrases that must
 * and must not occur in the raw text of chosen kinds. The second joins that text to the traits,
 * wraps it as the information box does and bounds its height. Neither needs a game or a model,
 * only the monster kind.
 */
#include "sundrelin/interface/monsterinfo.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tessera/ui/styledtext.h"

namespace sundrelin {
namespace {

TEST(MonsterInfoTest, SaysHowDangerousAMonsterIsHowItAttacksAndPerceives) {
  struct infoCase {
    monsterKind kind;
    std::vector<std::string> says;
    std::vector<std::string> never;
  };
  // The raw string is searched before any markup is applied, so the codes belong to the phrase:
  // "Danger:@N 5 of 19" here would read "Danger: 5 of 19" on the screen.
  const std::vector<infoCase> cases = {
      {MonsGuard,
       {"@hDanger:@N 3 of 19", "hits for 1 damage.", "in a cone in front of it",
        "in the dark within 4 cells"},
       {"From afar", "Never attacks", "disguise", "on a tree"}},
      {MonsYack, {"Danger:@N 5 of 19", "pushes you up to 5 cells away"}, {"From afar"}},
      {MonsSatowalgaPlant,
       {"Throws acid", "point-blank", "It never moves.", "takes aim first"},
       {"hits for 1"}},
      {MonsHighGuard, {"Throws javelins (1 damage).", "exhausted afterwards", "hits for 1"}, {}},
      {MonsMirrorSpecter, {"Absorbs one of your magic points.", "It can reach you on a tree."}, {}},
      {MonsSpider, {"confuses you", "Sees all around it"}, {"cone"}},
      {MonsHazeCat, {"within 12 cells", "disguise up close", "on a tree"}, {}},
      {MonsKerejat,
       {"Danger:@N 2 of 19", "Never attacks; bump into it to swap places.",
        "Does not look out for you."},
       {"hits"}},
      {MonsEarthDragon, {"jumping over it confuses you"}, {"swap places.", "hits"}},
      {MonsCrazyImp, {"Danger:@N 19 of 19", "songs make loud noise"}, {}},
      {MonsExplosiveNadre, {"Explodes next to you", "1 damage"}, {"hits for"}},
      {MonsTinyHarpy, {"steals a banana"}, {}},
  };
  for (const infoCase& c : cases) {
    const std::string text = MonsterAbilities(c.kind);
    for (const std::string& s : c.says) {
      EXPECT_NE(text.find(s), std::string::npos) << String(c.kind) << ": " << s << "\n" << text;
    }
    for (const std::string& s : c.never) {
      EXPECT_EQ(text.find(s), std::string::npos) << String(c.kind) << ": " << s << "\n" << text;
    }
  }
}

// The monster block, alone on its page of the information box (rows 2 to 22, boxed, 37 columns),
// keeps a line for the statuses besides the traits and the abilities.
TEST(MonsterInfoTest, EveryKindFitsThePageOfTheInformationBox) {
  // Walks the kind numbers from 0 up to the count, so a kind added below MonsterKindCount is
  // measured without a change here.
  for (int32_t k = 0; k < MonsterKindCount; ++k) {
    const auto kind = static_cast<monsterKind>(k);
    const std::string text = "@hTraits:@N " + Traits(kind) + "\n" + MonsterAbilities(kind);
    const tessera::Point size = tessera::ui::Text(text)
                                    .WithMarkups(tessera::ui::MarkupTable{{'h', {.Fg = 7}}})
                                    .Format(37)
                                    .Size();
    // Rows 2 to 22 are 21 rows, less two for the box's edges leaves 19. With the one reserved line
    // added, 18 wrapped rows still pass and 19 fail.
    EXPECT_LE(size.Y + 1, 19) << String(kind) << "\n" << text;
  }
}

}  // namespace
}  // namespace sundrelin
