/*
 * Tests the status line through a real model on a small level, reading text and colours back from
 * the bottom row of the drawn grid. Most tests change the player or the game directly, call
 * updateStatusInfo and then compare what is drawn; without that call the line would still show the
 * old state. The last two send mouse events through the model's Update and check the label and the
 * turn that a click runs.
 */
#include "sundrelin/interface/statusline.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/perception/los.h"
#include "sundrelin/testing/testhome.h"
#include "sundrelin/testing/testlevel.h"
#include "tessera/rl/events.h"
#include "tessera/utf8.h"

namespace sundrelin {
namespace {

using tessera::MsgMouse;

// The last row of the 24-row grid that the fixture's model draws on.
constexpr int32_t statusLineRow = 23;
constexpr std::string_view statusHeart = "\u2665";
constexpr std::string_view statusEmptyHeart = "\u2661";

std::string statusRepeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Starts each test with the player in a barrel, so that there is something to interact with and
// the "[E]" button shows.
class StatusLineTest : public testing::Test {
 protected:
  void SetUp() override {
    tessera::Rand rd(1);
    md.g = game{};
    // Assigning a new game has replaced the whole value, so the pointer back to the model must be
    // set again.
    md.g.md = &md;
    InitFirstLevel(md.g, rd);
    ASSERT_FALSE(BuildTestLevel(md.g, "\n#######\n#@&...#\n#######"));
    // Starts from an empty queue, so no event queued by InitFirstLevel can run on the level that
    // has replaced its own.
    md.g.Events = tessera::rl::NewEventQueue<event>();
    md.g.Depth = 1;
    md.g.Player.P = {2, 1};  // in the barrel
    // Comes after the player's move, since what is seen depends on the position.
    ComputeLOS(md.g);
    md.mode = modeNormal;
    md.updateStatusInfo();
  }
  void TearDown() override { GameConfig() = config{}; }

  std::vector<tessera::Cell> statusCells() {
    tessera::Grid gd = md.Draw();
    std::vector<tessera::Cell> cells;
    for (int32_t x = 0; x < 80; ++x) cells.push_back(gd.At({x, statusLineRow}));
    return cells;
  }
  // The status line's text, trailing blanks removed.
  std::string statusText() {
    std::string s;
    for (const tessera::Cell& c : statusCells()) tessera::AppendUTF8(s, c.Rune);
    // On an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an
    // empty string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // The column where text starts on the status line, -1 when it does not show.
  int32_t statusColumn(std::string_view text) {
    // Compares characters cell by cell instead of searching the text's bytes: a heart takes one
    // cell but three bytes, so a byte offset after the gauges would not be a column.
    const std::vector<tessera::Cell> cells = statusCells();
    std::vector<int32_t> want;
    for (std::string_view rest = text; !rest.empty();) {
      const tessera::DecodedRune r = tessera::DecodeUTF8(rest);
      want.push_back(r.Rune);
      rest.remove_prefix(r.Size);
    }
    // The sum on the left avoids a subtraction of unsigned sizes, which would wrap around for a
    // text longer than the row.
    for (size_t x = 0; x + want.size() <= cells.size(); ++x) {
      bool match = true;
      for (size_t i = 0; i < want.size() && match; ++i) match = cells[x + i].Rune == want[i];
      if (match) return static_cast<int32_t>(x);
    }
    return -1;
  }
  // The foreground colours of n cells from column x.
  std::vector<tessera::Color> colours(int32_t x, int32_t n) {
    const std::vector<tessera::Cell> cells = statusCells();
    std::vector<tessera::Color> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(cells[static_cast<size_t>(x + i)].Style.Fg);
    return out;
  }
  tessera::Effect point(tessera::MouseAction a, int32_t x) {
    return md.Update(MsgMouse{a, {x, statusLineRow}, {}, {}});
  }

  testHome home;
  model md{tessera::NewGrid(80, 24)};
};

TEST_F(StatusLineTest, ShowsDepthTurnGaugesBananasAndButtons) {
  md.g.Turn = 42;
  md.g.Player.Bananas = 2;
  md.updateStatusInfo();
  EXPECT_EQ(statusText(), " D:1 T:42 HP:" + statusRepeat(statusHeart, 5) +
                              " MP:" + statusRepeat(statusHeart, 6) + " ):2/4 [M][I][V][E]");
  // The column found is that of ")", the one character that the markup colours as the banana.
  const int32_t banana = statusColumn("):");
  EXPECT_EQ(statusCells()[static_cast<size_t>(banana)].Style,
            (tessera::Style{.Fg = 4, .Attrs = 1}));

  md.g.Depth = -1;
  md.g.Player.P = {3, 1};  // off the barrel: nothing to interact with
  md.updateStatusInfo();
  // "D: Out! T:42" is exactly 12 characters, so this also checks that no blank comes before the
  // "D".
  EXPECT_EQ(statusText().substr(0, 12), "D: Out! T:42");
  EXPECT_EQ(statusColumn("[E]"), -1);
}

TEST_F(StatusLineTest, HealthAndMagicByLevelAsHeartsAndNumbers) {
  // One state of the gauges with the text and the cell colours expected for it.
  struct gaugeCase {
    int32_t hp, bonus, mp;
    bool numbers;
    std::string hpText, mpText;
    std::vector<tessera::Color> hpColours, mpColours;  // of the cells after "HP:" / "MP:"
  };
  const std::string h = std::string(statusHeart);
  // Kept and lost points differ in shape as well as in colour.
  auto gauge = [&](int kept, int lost) {
    return statusRepeat(h, kept) + statusRepeat(statusEmptyHeart, lost);
  };
  // The colour lists run cell by cell. For 3 health and 1 bonus of 5 the level is 4: three hearts
  // in the wounded colour 4, the bonus heart in 7 and the lost one in the default 0. In numbers
  // the whole text takes the colour of the level.
  const gaugeCase cases[] = {
      {5, 0, 6, false, statusRepeat(h, 5), statusRepeat(h, 6), {3, 3, 3, 3, 3}, {5, 5, 5, 5, 5, 5}},
      {3, 0, 4, false, gauge(3, 2), gauge(4, 2), {4, 4, 4, 0, 0}, {13, 13, 13, 13, 0, 0}},
      {2, 0, 1, false, gauge(2, 3), gauge(1, 5), {10, 10, 0, 0, 0}, {6, 0, 0, 0, 0, 0}},
      {3, 1, 0, false, gauge(4, 1), gauge(0, 6), {4, 4, 4, 7, 0}, {0, 0, 0, 0, 0, 0}},
      {5, 0, 6, true, "5/5", "6/6", {3, 3, 3}, {5, 5, 5}},
      {4, 1, 3, true, "4+1/5", "3/6", {3, 3, 3, 3, 3}, {13, 13, 13}},
      {1, 0, 2, true, "1/5", "2/6", {10, 10, 10}, {6, 6, 6}},
      {-2, 0, 6, true, "0/5", "6/6", {10, 10, 10}, {5, 5, 5}},
  };
  for (const gaugeCase& c : cases) {
    GameConfig().ShowNumbers = c.numbers;
    md.g.Player.HP = c.hp;
    md.g.Player.HPbonus = c.bonus;
    md.g.Player.MP = c.mp;
    md.updateStatusInfo();
    const std::string text = statusText();
    SCOPED_TRACE(text);
    // The blank after each gauge belongs to the search, so extra hearts or digits at its end would
    // fail the test.
    EXPECT_NE(text.find("HP:" + c.hpText + " MP:" + c.mpText + " "), std::string::npos);
    const int32_t hp = statusColumn("HP:") + 3;
    const int32_t mp = statusColumn("MP:") + 3;
    EXPECT_EQ(colours(hp, static_cast<int32_t>(c.hpColours.size())), c.hpColours);
    EXPECT_EQ(colours(mp, static_cast<int32_t>(c.mpColours.size())), c.mpColours);
  }
}

TEST_F(StatusLineTest, StatusesSortedWithFlamesInFireAndTheirLastTurnColoured) {
  player& pl = md.g.Player;
  md.g.Turn = 10;
  // The values tell apart order and filtering: the delay is listed first here but has the highest
  // number of those shown, and the dig status with 0 must not appear at all.
  pl.Statuses = {{StatusDelay, 4},
                 {StatusSwiftness, 3},
                 {StatusExhaustion, 2},
                 {StatusHidden, 1},
                 {StatusDig, 0}};
  // One turn after the current turn 10, which makes this the last turn of swiftness.
  pl.Expire = {{StatusSwiftness, 11}};
  md.g.Clouds[pl.P] = CloudFire;
  md.updateStatusInfo();
  const std::string text = statusText();
  const size_t bar = text.find("| ");
  // Must stop the test on failure, because substr throws when given npos.
  ASSERT_NE(bar, std::string::npos) << text;
  EXPECT_EQ(text.substr(bar), "| Ex(2) Sw(3) Fl H+ Del(4)");
  EXPECT_EQ(sortedStatuses(md.g), (std::vector<status>{StatusExhaustion, StatusSwiftness,
                                                       StatusFlames, StatusHidden, StatusDelay}));
  EXPECT_EQ(pl.Statuses[StatusFlames], 0) << "the listing leaves the status itself alone";
  EXPECT_EQ(colours(statusColumn("Ex("), 1)[0], ColorFgStatusOther);
  EXPECT_EQ(colours(statusColumn("Sw("), 1)[0], ColorFgStatusExpire);
  EXPECT_EQ(colours(statusColumn("H+"), 1)[0], ColorFgStatusGood);

  // Two turns ahead of turn 10, so swiftness goes back to the colour of good statuses. Clearing
  // the clouds ends the fire and with it the entry for flames.
  pl.Expire[StatusSwiftness] = 12;
  md.g.Clouds.clear();
  md.updateStatusInfo();
  EXPECT_EQ(colours(statusColumn("Sw("), 1)[0], ColorFgStatusGood);
  EXPECT_EQ(statusColumn("Fl"), -1);

  pl.Statuses.clear();
  md.updateStatusInfo();
  EXPECT_EQ(statusColumn("|"), -1) << "no separator without statuses";
}

TEST_F(StatusLineTest, PointingDescribesTheEntryAboveTheLine) {
  md.g.Player.Statuses[StatusSwiftness] = 3;
  md.updateStatusInfo();
  struct pointCase {
    std::string entry;
    std::string title, text;
  };
  const pointCase cases[] = {
      {"D:", "Depth", "Dungeon depth."},
      {"HP:", "Health", "Your hit points."},
      {"[M]", "Menu (M)", "Click to open menu."},
      {"[E]", "Interact (e)", "Click to rest."},
      {"Sw(", "Swiftness (for 3 turns)", "Allows for moving several times in a row."},
  };
  // Each round moves the pointer from one entry to the next without a key press between, so the
  // label has to change while it is already up.
  for (const pointCase& c : cases) {
    SCOPED_TRACE(c.entry);
    point(tessera::MouseMove, statusColumn(c.entry));
    EXPECT_TRUE(md.statusFocus);
    EXPECT_EQ(md.statusDesc.Box->Title.Text(), c.title);
    EXPECT_EQ(md.statusDesc.Content.Text(), c.text);
    tessera::Grid gd = md.Draw();
    std::string shown;
    // The label's box starts at row 20, so its single line of text is on row 21, between the two
    // edges.
    for (int32_t x = 0; x < 80; ++x) tessera::AppendUTF8(shown, gd.At({x, 21}).Rune);
    EXPECT_NE(shown.find(c.text), std::string::npos) << shown;
  }

  // Past the last entry the focus goes, and a key press takes it away too.
  point(tessera::MouseMove, 79);
  EXPECT_FALSE(md.statusFocus);
  point(tessera::MouseMove, statusColumn("[I]"));
  EXPECT_TRUE(md.statusFocus);
  md.Update(tessera::MsgKeyDown{"Z", {}, {}});
  EXPECT_FALSE(md.statusFocus);

  // Where nothing can be done there is no button to describe.
  md.g.Player.P = {3, 1};
  md.g.Player.Statuses.clear();
  md.updateStatusInfo();
  // With the statuses gone and the interaction entry empty, the column right after "[V]" lies past
  // the last visible entry. This is where "[E]" would otherwise begin.
  point(tessera::MouseMove, statusColumn("[V]") + 3);
  EXPECT_FALSE(md.statusFocus);
}

TEST_F(StatusLineTest, ClickingTheInteractionButtonRunsItsTurn) {
  md.g.Player.HP = 3;
  // Resting in the barrel uses up a banana, which the check for 0 below relies on.
  md.g.Player.Bananas = 1;
  md.updateStatusInfo();
  const int32_t turn = md.g.Turn;
  // One column in from the bracket, on the letter of the button.
  point(tessera::MouseMain, statusColumn("[E]") + 1);
  EXPECT_TRUE(md.g.Resting);
  EXPECT_EQ(md.g.Player.Bananas, 0);
  EXPECT_EQ(md.g.Turn, turn + 1);
  EXPECT_FALSE(md.statusFocus);

  // A click on an inactive entry does nothing.
  const int32_t after = md.g.Turn;
  // The turn counter is a disabled entry, so the click must not spend a turn.
  point(tessera::MouseMain, statusColumn("T:"));
  EXPECT_EQ(md.g.Turn, after);
}

}  // namespace
}  // namespace sundrelin
