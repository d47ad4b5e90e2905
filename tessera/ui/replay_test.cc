/*
 * Plays short encoded recordings through a Replay and checks the screens, waits and commands that
 * come out. The viewer fixture encodes the frames, decodes them again and hands the replay a grid
 * that it keeps, so a test can read the cells directly. Nothing is scheduled: Send delivers a
 * message and draws, and Run executes a returned command and delivers its tick. A test must run
 * each returned effect to keep playing, and may hold one back to deliver a stale tick.
 */
#include "tessera/ui/replay.h"

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tessera/recording.h"

namespace tessera::ui {
namespace {

using std::chrono::nanoseconds;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;

Time at(nanoseconds t) { return Time(std::chrono::duration_cast<Time::duration>(t)); }

// Frame i writes its digit, in colour i, over (0,0) and (1,0), and a mark at (i+2, 0), so that
// each screen tells which frames are applied and undoing must restore what a frame covered.
Frame numberedFrame(int i, nanoseconds t) {
  // The character is a digit up to i = 9. The colour differs too, so a cell restored with the
  // right digit but the wrong colour is noticed.
  const Cell digit{'0' + i, {Color(i), 0, 0}};
  return {at(t), {{digit, {0, 0}}, {digit, {1, 0}}, {{'#', {}}, {i + 2, 0}}}, 80, 24};
}

std::vector<Frame> numberedFrames(const std::vector<nanoseconds>& times) {
  std::vector<Frame> frames;
  for (size_t i = 0; i < times.size(); ++i) {
    frames.push_back(numberedFrame(static_cast<int>(i), times[i]));
  }
  return frames;
}

// A viewer over a recording of the given frames, with every wait recorded instead of slept.
struct viewer {
  explicit viewer(const std::vector<nanoseconds>& times) : viewer(numberedFrames(times)) {}
  explicit viewer(const std::vector<Frame>& frames) {
    auto enc = newFrameEncoder(recorded);
    for (const Frame& f : frames) EXPECT_FALSE(enc->Encode(f));
    EXPECT_FALSE(enc->Close());
    reader = std::make_unique<BytesReader>(recorded.Bytes);
    // The decoder is given the reader by reference, so the reader is a member rather than a local
    // of this constructor.
    FrameDecoderResult dec = NewFrameDecoder(*reader);
    EXPECT_FALSE(dec.Err);
    rp = NewReplay(screen, std::move(dec.Decoder));
    // The callback holds this, so a viewer must stay where it was built; after a move it would
    // still record into the old object.
    rp.Wait = [this](nanoseconds d) { waits.push_back(d); };
  }

  Effect Send(Msg msg) {
    Effect eff = rp.Update(msg);
    drawn = rp.Draw();
    return eff;
  }
  Effect Key(const char* k) { return Send(MsgKeyDown{k, ModNone, {}}); }
  // Runs a tick command as its task would and delivers its tick.
  Effect Run(const Effect& eff) {
    EXPECT_TRUE(eff.AsCmd());
    // ASSERT macros need a function returning void, so a missing command is reported above and the
    // run stops here, before the dereference.
    if (!eff.AsCmd()) return nullptr;
    return Send((*eff.AsCmd())());
  }
  // The text of the first row, up to its last mark.
  std::string Row() const {
    std::string text = screen.String().substr(0, 80);
    // On a blank row find_last_not_of gives npos, which plus one wraps to 0 and yields an empty
    // text.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Whole cells with their styles, for what Row cannot see: colours and the other rows.
  std::vector<Cell> Cells() const {
    std::vector<Cell> out;
    screen.Range().Iter([&](Point p) { out.push_back(screen.At(p)); });
    return out;
  }

  BytesWriter recorded;
  std::unique_ptr<BytesReader> reader;
  Grid screen = NewGrid(80, 24);
  Replay rp;
  Grid drawn;
  std::vector<nanoseconds> waits;
};

TEST(ReplayTest, PacingFollowsTheRecordedTimes) {
  constexpr nanoseconds::rep lowest = std::numeric_limits<nanoseconds::rep>::min();
  constexpr nanoseconds::rep highest = std::numeric_limits<nanoseconds::rep>::max();
  struct pacingCase {
    nanoseconds First;
    nanoseconds Second;
    std::vector<const char*> Keys;
    nanoseconds Shown;
  };
  // A gap is cut to 2s before the speed divides it: 10s at speed 2 waits 1s, not 5s cut to 2s, and
  // six doublings give 2s / 64 = 31250us. The lower bound is 1s / 240 rounded down, also for
  // negative gaps. The last two gaps do not fit in nanoseconds::rep and must still end at the
  // bound on their side.
  const std::vector<pacingCase> cases = {
      {0s, 10s, {}, 2s},
      {0s, 10s, {"+"}, 1s},
      {0s, 10s, {"+", "+", "+", "+", "+", "+"}, 31250us},
      {0s, 10s, {"+", "+", "+", "+", "+", "+", "+"}, 31250us},  // 64 is the fastest
      {0s, 10s, {"-"}, 2s},                                     // 1 is the slowest
      {0s, 10s, {"}", "}", "{"}, 1s},
      {0s, 500ms, {}, 500ms},
      {0s, 1ms, {}, nanoseconds(4166666)},
      {5s, 1s, {}, nanoseconds(4166666)},  // out of order
      {nanoseconds(lowest), nanoseconds(highest), {}, 2s},
      {nanoseconds(highest), nanoseconds(lowest), {}, nanoseconds(4166666)},
  };
  for (const pacingCase& c : cases) {
    viewer v({c.First, c.Second});
    const Effect first = v.Send(MsgInit{});
    // The effects of these keys are dropped, so just the two ticks run below add to waits.
    for (const char* k : c.Keys) v.Key(k);
    const Effect second = v.Run(first);
    EXPECT_EQ(v.Row(), "00#");
    v.Run(second);
    EXPECT_EQ(v.Row(), "11##");
    ASSERT_EQ(v.waits.size(), 2u);
    EXPECT_EQ(v.waits[0], nanoseconds(4166666));  // nothing shown yet: no recorded gap
    EXPECT_EQ(v.waits[1], c.Shown) << c.Second.count() << " after " << c.First.count();
  }
}

TEST(ReplayTest, PlaysToTheEndAndStaysThere) {
  viewer v({0s, 1s, 2s});
  Effect eff = v.Send(MsgInit{});
  std::vector<std::string> rows;
  while (eff) {
    eff = v.Run(eff);
    rows.push_back(v.Row());
  }
  EXPECT_THAT(rows, ElementsAre("00#", "11##", "22###"));
  EXPECT_FALSE(v.Key("ArrowRight"));
  EXPECT_EQ(v.Row(), "22###");
}

TEST(ReplayTest, StepsBackRestoreEarlierScreens) {
  viewer v({0s, 1s, 2s, 3s});
  Effect eff = v.Run(v.Send(MsgInit{}));
  const std::vector<Cell> firstScreen = v.Cells();
  v.Run(eff);
  const std::vector<Cell> secondScreen = v.Cells();
  v.Key("ArrowRight");
  EXPECT_EQ(v.Row(), "22###");

  EXPECT_FALSE(v.Key("ArrowLeft"));  // stepping pauses
  EXPECT_EQ(v.Cells(), secondScreen);
  v.Key("h");
  EXPECT_EQ(v.Cells(), firstScreen);
  v.Key("ArrowLeft");  // at the first frame nothing happens
  EXPECT_EQ(v.Cells(), firstScreen);
  // The auxiliary button steps forward and the secondary one back, like the arrow keys.
  v.Send(MsgMouse{MouseAuxiliary, {5, 5}, ModNone, {}});
  EXPECT_EQ(v.Cells(), secondScreen);
  v.Send(MsgMouse{MouseSecondary, {80, 5}, ModNone, {}});  // outside the grid
  EXPECT_EQ(v.Cells(), secondScreen);
  v.Send(MsgMouse{MouseSecondary, {79, 23}, ModNone, {}});
  EXPECT_EQ(v.Cells(), firstScreen);
}

TEST(ReplayTest, ALargerFrameGrowsTheGrid) {
  viewer v({numberedFrame(0, 0s), {at(1s), {{{'g', {}}, {90, 25}}}, 100, 30}});
  v.Run(v.Run(v.Send(MsgInit{})));
  EXPECT_EQ(v.drawn.Size(), (Point{100, 30}));
  EXPECT_EQ(v.drawn.At({90, 25}).Rune, 'g');
  EXPECT_EQ(v.Row(), "00#");
  v.Key("ArrowLeft");
  EXPECT_EQ(v.drawn.At({90, 25}).Rune, ' ');
}

TEST(ReplayTest, UndoingAFrameThatWroteACellTwice) {
  const Cell x{'x', {}};
  const Cell y{'y', {}};
  viewer v({numberedFrame(0, 0s), {at(1s), {{x, {0, 0}}, {y, {0, 0}}}, 80, 24}});
  v.Run(v.Run(v.Send(MsgInit{})));
  EXPECT_EQ(v.Row(), "y0#");
  // The cells replaced were '0' and then 'x'. Put back in that order they would leave 'x', so
  // undoing has to go through them in reverse.
  v.Key("ArrowLeft");
  EXPECT_EQ(v.Row(), "00#");
}

TEST(ReplayTest, PauseStepAndStaleTicks) {
  viewer v({0s, 1s, 2s, 3s, 4s});
  const Effect pending = v.Run(v.Send(MsgInit{}));  // a tick for the second frame
  EXPECT_FALSE(v.Key(" "));
  EXPECT_FALSE(v.Run(pending));  // paused: the tick is ignored
  EXPECT_EQ(v.Row(), "00#");
  EXPECT_FALSE(v.Key("ArrowRight"));
  EXPECT_EQ(v.Row(), "11##");
  // Now the tick is late as well: it asks for the second frame, which the step has already shown.
  EXPECT_FALSE(v.Run(pending));
  EXPECT_EQ(v.Row(), "11##");

  // Playing again: two ticks come out for the same frame, and only the first one counts.
  const Effect resumed = v.Key("p");
  const Effect faster = v.Key("+");
  // The effect returned here is the tick for the fourth frame; faster still names the third and is
  // ignored.
  const Effect after = v.Run(resumed);
  EXPECT_EQ(v.Row(), "22###");
  EXPECT_FALSE(v.Run(faster));
  EXPECT_EQ(v.Row(), "22###");
  v.Send(MsgMouse{MouseMain, {1, 1}, ModNone, {}});  // pauses
  EXPECT_FALSE(v.Run(after));
  EXPECT_EQ(v.Row(), "22###");
}

TEST(ReplayTest, MinuteJumps) {
  // From 0s the target is 60s and the jump lands on 70s, the first frame not before it; from 70s
  // the target 130s gives 200s. Backward from 200s the target 140s gives 70s, the last frame not
  // after it. Jumps past either end stop at the end frame.
  viewer v({0s, 20s, 50s, 70s, 200s});
  v.Run(v.Send(MsgInit{}));
  EXPECT_TRUE(v.Key("ArrowUp"));  // still playing
  EXPECT_EQ(v.Row(), "33####");
  v.Key("k");
  EXPECT_EQ(v.Row(), "44#####");
  v.Key("ArrowUp");
  EXPECT_EQ(v.Row(), "44#####");
  v.Key("ArrowDown");
  EXPECT_EQ(v.Row(), "33####");
  v.Key("j");
  v.Key("j");
  EXPECT_EQ(v.Row(), "00#");
}

TEST(ReplayTest, HelpPage) {
  viewer v({0s, 1s, 2s});
  const Effect pending = v.Run(v.Send(MsgInit{}));
  v.Key("?");
  const std::string page = v.drawn.String();
  EXPECT_THAT(page, HasSubstr("Help"));
  EXPECT_THAT(page, HasSubstr("Quit                           Escape or Q or q"));
  EXPECT_THAT(page, HasSubstr("Pause                          Space or P or p"));
  EXPECT_THAT(page, HasSubstr("Go 1 minute backward           ArrowDown or j"));
  EXPECT_EQ(v.drawn.Size(), (Point{80, 10}));  // eight lines in a box
  v.Key("ArrowDown");                          // the pager's key
  EXPECT_EQ(v.drawn.Size(), (Point{80, 10}));

  // Opening the help page paused the replay and closing it does not resume, so the tick kept from
  // before has no effect.
  EXPECT_FALSE(v.Key("x"));
  EXPECT_EQ(v.drawn.Size(), (Point{80, 24}));
  EXPECT_FALSE(v.Run(pending));  // still paused
  EXPECT_EQ(v.Row(), "00#");

  v.Key("?");
  EXPECT_FALSE(v.Key("q"));  // closes the help page, not the program
  EXPECT_EQ(v.drawn.Size(), (Point{80, 24}));
  EXPECT_EQ(v.Row(), "00#");
}

TEST(ReplayTest, QuitEndsOnceInitialised) {
  viewer v({0s});
  EXPECT_FALSE(v.Key("q"));
  v.Send(MsgInit{});
  const Effect quit = v.Key("Escape");
  ASSERT_TRUE(quit.AsCmd());
  EXPECT_EQ((*quit.AsCmd())().type(), typeid(msgEnd));
}

TEST(ReplayTest, AQuitRequestEndsItAlsoOverTheHelpPage) {
  for (const bool help : {false, true}) {
    viewer v({0s, 1s});
    v.Send(MsgInit{});
    // The q key would just close the page here; MsgQuit ends the viewer from either state.
    if (help) v.Key("?");
    const Effect quit = v.Send(MsgQuit{});
    ASSERT_TRUE(quit.AsCmd()) << help;
    EXPECT_EQ((*quit.AsCmd())().type(), typeid(msgEnd));
  }
}

}  // namespace
}  // namespace tessera::ui
