/*
 * Tests the application loop by running Start to its end with a scripted model and a test driver,
 * then comparing the messages the model logged, the frames the driver received and the number of
 * closes. Keys posted to the driver become messages whose names select what the model does, and
 * "q" makes it return End. Hooks in the model and the recorder add commands, subscriptions and
 * further posts. A run without "q" needs another way to end, such as an error or a stop.
 */
#include "tessera/app.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tessera/testdriver.h"

namespace tessera {
namespace {

constexpr Point pt(int32_t x, int32_t y) { return {x, y}; }

using testing::ElementsAre;

// Turns a message into the name the script goes by. A string message is its own name, so commands
// can post any word.
std::string name(const Msg& msg) {
  if (msg.type() == typeid(MsgInit)) return "init";
  if (msg.type() == typeid(MsgScreen)) return "screen";
  if (const auto* key = std::any_cast<MsgKeyDown>(&msg)) return key->Key.String();
  if (const auto* s = std::any_cast<std::string>(&msg)) return *s;
  return "?";
}

MsgKeyDown key(const char* k) { return MsgKeyDown{k, ModNone, {}}; }

// Logs every message; "q" ends the program, "x" writes an 'x' at (3,2), "n" draws nothing new,
// "grow" enlarges the grid storage; extra behaviour comes through onUpdate.
class scriptModel : public Model {
 public:
  // The name is logged before anything can throw, so a failing message still counts as seen. A
  // null effect from onUpdate falls through, which keeps "q" working in tests that set a hook.
  Effect Update(const Msg& msg) override {
    const std::string n = name(msg);
    seen.push_back(n);
    drawNothing = n == "n";
    if (n == "x") gd.Set({3, 2}, Cell{'x', {}});
    if (n == "grow") {
      gd = gd.Resize(100, 30);
      gd.Set({90, 25}, Cell{'g', {}});
    }
    if (n == "boom") throw std::out_of_range("invalid index 99");
    if (onUpdate) {
      if (Effect eff = onUpdate(msg)) return eff;
    }
    return n == "q" ? End() : nullptr;
  }

  Grid Draw() override {
    ++draws;
    return drawNothing ? gd.Slice({}) : gd;
  }

  Grid gd = NewGrid(80, 24);
  std::vector<std::string> seen;
  std::function<Effect(const Msg&)> onUpdate;
  int draws = 0;
  bool drawNothing = false;
};

TEST(AppTest, FramesHoldOnlyWhatChanged) {
  scriptModel model;
  model.gd.Set({0, 0}, Cell{'@', {1, 0, 0}});
  TestDriver driver;
  for (const char* k : {"x", "n", "x"}) driver.Post(key(k));
  driver.Post(MsgScreen{80, 24, {}});
  driver.Post(key("q"));
  App app = NewApp(model, driver, nullptr);
  ASSERT_FALSE(app.Start());

  EXPECT_THAT(model.seen, ElementsAre("init", "x", "n", "x", "screen", "q"));
  const std::vector<Frame> frames = driver.Frames();
  // Six messages give three frames: init shows the '@', the first "x" its own cell and the screen
  // message the whole grid; "q" changes nothing.
  ASSERT_EQ(frames.size(), 3u);
  // The copy starts blank: the first frame holds only the cell that is not blank.
  EXPECT_THAT(frames[0].Cells, ElementsAre(FrameCell{{'@', {1, 0, 0}}, {0, 0}}));
  EXPECT_EQ(frames[0].Width, 80);
  EXPECT_EQ(frames[0].Height, 24);
  EXPECT_THAT(frames[1].Cells, ElementsAre(FrameCell{{'x', {}}, {3, 2}}));
  // The second "x" changes nothing and "n" returns an empty view: neither is flushed.
  EXPECT_EQ(frames[2].Cells.size(), 80u * 24u);
  // Cells come row by row, so (3,2) is at 2 * 80 + 3 = 163.
  EXPECT_EQ(frames[2].Cells[2 * 80 + 3].Cell.Rune, 'x');
  EXPECT_EQ(frames[2].Cells[2 * 80 + 3].P, pt(3, 2));
  EXPECT_EQ(driver.Inits, 1);
  EXPECT_EQ(driver.Closes, 1);
}

TEST(AppTest, GrowingStorageResizesTheFrame) {
  scriptModel model;
  TestDriver driver;
  driver.Post(key("grow"));
  driver.Post(key("q"));
  App app = NewApp(model, driver, nullptr);
  ASSERT_FALSE(app.Start());
  const std::vector<Frame> frames = driver.Frames();
  // The blank grid drawn for init makes no frame. The area added by "grow" is blank too, so only
  // the 'g' is sent.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Width, 100);
  EXPECT_EQ(frames[0].Height, 30);
  EXPECT_THAT(frames[0].Cells, ElementsAre(FrameCell{{'g', {}}, {90, 25}}));
}

TEST(AppTest, EndLetsQueuedMessagesThroughAndBatchesSkipUpdate) {
  scriptModel model;
  // Atomic because each command runs on a thread of its own.
  std::atomic<int> ran = 0;
  model.onUpdate = [&](const Msg& msg) -> Effect {
    const std::string n = name(msg);
    if (n == "b") {
      return Batch(Cmd([&] {
                     ++ran;
                     return Msg(std::string("first"));
                   }),
                   Cmd([&] {
                     ++ran;
                     return Msg(std::string("second"));
                   }));
    }
    if (n == "first" || n == "second") {
      // Update logs a message before calling this hook, so a size of four means that init, "b" and
      // both replies are in.
      if (ran == 2 && model.seen.size() == 4) return End();
    }
    return nullptr;
  };
  TestDriver driver;
  driver.Post(key("b"));
  App app = NewApp(model, driver, nullptr);
  ASSERT_FALSE(app.Start());
  ASSERT_EQ(model.seen.size(), 4u);
  EXPECT_EQ(model.seen[0], "init");
  EXPECT_EQ(model.seen[1], "b");
  // The two threads may post in either order.
  EXPECT_THAT((std::vector<std::string>{model.seen[2], model.seen[3]}),
              testing::UnorderedElementsAre("first", "second"));
  EXPECT_EQ(model.draws, 4);  // no Update or Draw for the batch message itself
}

// End does not cut the run short: it comes back as a message behind the keys, so they reach the
// model first. The sleep holds up the main loop but not the input task.
TEST(AppTest, MessagesQueuedBeforeEndAreHandled) {
  scriptModel model;
  model.onUpdate = [](const Msg& msg) -> Effect {
    if (name(msg) != "init") return nullptr;
    // Give the input task time to queue the keys ahead of the end message.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return End();
  };
  TestDriver driver;
  for (const char* k : {"a", "b", "c"}) driver.Post(key(k));
  App app = NewApp(model, driver, nullptr);
  ASSERT_FALSE(app.Start());
  EXPECT_THAT(model.seen, ElementsAre("init", "a", "b", "c"));
}

TEST(AppTest, SubscriptionsPostUntilStopped) {
  scriptModel model;
  std::atomic<bool> subEnded = false;
  model.onUpdate = [&](const Msg& msg) -> Effect {
    if (name(msg) == "init") {
      // Both messages come from one thread, so "tick" is handled before "q". The loop after them
      // ends only when the run's stop token fires.
      return Sub([&](std::stop_token stop, MsgQueue& q) {
        q.Send(std::string("tick"), stop);
        q.Send(key("q"), stop);
        while (!stop.stop_requested()) std::this_thread::yield();
        subEnded = true;
      });
    }
    return nullptr;
  };
  TestDriver driver;
  App app = NewApp(model, driver, nullptr);
  ASSERT_FALSE(app.Start());
  EXPECT_THAT(model.seen, ElementsAre("init", "tick", "q"));
  // Start does not wait for the detached thread, which still refers to subEnded, so the test gives
  // it up to 1000 pauses of 1 ms.
  for (int i = 0; i < 1000 && !subEnded; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(subEnded);
}

TEST(AppTest, DriverErrors) {
  {
    scriptModel model;
    TestDriver driver;
    driver.InitErr = Error("no terminal");
    App app = NewApp(model, driver, nullptr);
    EXPECT_EQ(app.Start(), Error("no terminal"));
    EXPECT_TRUE(model.seen.empty());
    // A driver whose Init failed is not closed.
    EXPECT_EQ(driver.Closes, 0);
  }
  {
    scriptModel model;
    TestDriver driver;
    driver.Post(key("x"));
    driver.FailWith(Error("screen was finished"));
    App app = NewApp(model, driver, nullptr);
    EXPECT_EQ(app.Start(), Error("screen was finished"));
    // The main loop takes an error only when no message is waiting, so "x" still gets through.
    EXPECT_THAT(model.seen, ElementsAre("init", "x"));
    EXPECT_EQ(driver.Closes, 1);
  }
}

TEST(AppTest, FailuresInTheModel) {
  {
    scriptModel model;
    TestDriver driver;
    driver.Post(key("boom"));
    App app = NewApp(model, driver, nullptr);
    // Capturing has to begin before Start, which prints the trace before it returns.
    testing::internal::CaptureStderr();
    const Error err = app.Start();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, Error("invalid index 99"));
    EXPECT_EQ(driver.Closes, 1);
    EXPECT_THAT(stderrText, testing::HasSubstr("Caught panic: invalid index 99\nStack Trace:\n"));
  }
  {
    scriptModel model;
    TestDriver driver;
    driver.Post(key("boom"));
    App app = NewApp(model, driver, nullptr);
    // With catching off the exception leaves Start, yet the scope guard there still closes the
    // driver, once.
    app.CatchPanics = false;
    EXPECT_THROW(app.Start(), std::out_of_range);
    EXPECT_EQ(driver.Closes, 1);
  }
}

TEST(AppTest, ParentStopEndsTheRun) {
  scriptModel model;
  TestDriver driver;
  std::stop_source parent;
  App app = NewApp(model, driver, nullptr);
  // Start blocks this thread and no "q" is posted, so the stop has to come from another thread.
  // Such a stop is not an error.
  std::jthread stopper([&] {
    driver.WaitFrames(1, std::chrono::milliseconds(100));
    parent.request_stop();
  });
  EXPECT_FALSE(app.Start(parent.get_token()));
  EXPECT_EQ(driver.Closes, 1);
}

struct recorded {
  std::vector<Frame> frames;
  int flushes = 0;
  int closes = 0;
  // Called inside Flush, on the main loop's thread; the tests use it to post the "q" that ends the
  // run.
  std::function<void()> onFlush;
};

// Keeps what it sees outside itself: the App destroys its recorder once closed.
class countingRecorder : public FrameRecorder {
 public:
  explicit countingRecorder(recorded& out) : out(out) {}
  // Each method notes the call and then fails, so the tests can tell the errors that are only
  // logged (encode, flush) from the one that can become the result (close).
  Error Encode(const Frame& frame) override {
    out.frames.push_back(frame);
    return Error("disk full");
  }
  Error Flush() override {
    ++out.flushes;
    if (out.onFlush) out.onFlush();
    return Error("flush failed");
  }
  Error Close() override {
    ++out.closes;
    return Error("close failed");
  }

 private:
  recorded& out;
};

// "s" asks for the recording to be flushed, which the App does itself; the flush posts "q".
TEST(AppTest, RecorderSeesEveryFlushedFrameAndFlushesOnRequest) {
  scriptModel model;
  model.onUpdate = [](const Msg& msg) { return name(msg) == "s" ? FlushRecording() : nullptr; };
  TestDriver driver;
  driver.Post(key("x"));
  driver.Post(key("n"));
  driver.Post(key("s"));
  recorded rec;
  // Nothing else posts "q", so the run ends only if a flush reached the recorder.
  rec.onFlush = [&] { driver.Post(key("q")); };
  std::vector<std::string> logged;
  App app(model, driver, std::make_unique<countingRecorder>(rec),
          [&](const std::string& s) { logged.push_back(s); });
  // A closing error becomes the result of a run that had none.
  EXPECT_EQ(app.Start(), Error("close failed"));
  EXPECT_EQ(rec.frames, driver.Frames());
  // Only "x" changes a cell: init draws a blank grid and the other messages bring nothing new.
  EXPECT_EQ(rec.frames.size(), 1u);
  EXPECT_EQ(rec.flushes, 1);
  EXPECT_EQ(rec.closes, 1);
  // The flush message itself is absent, because the App handles it without calling Update.
  EXPECT_THAT(model.seen, ElementsAre("init", "x", "n", "s", "q"));
  // The close error is not logged, since it became the result.
  EXPECT_THAT(logged, ElementsAre("frame encoding: disk full", "frame encoding: flush failed"));
}

// A player who stops after a key: with no message for a while, the App flushes the recording.
TEST(AppTest, AnIdleAppFlushesItsRecording) {
  scriptModel model;
  TestDriver driver;
  driver.Post(key("x"));
  recorded rec;
  rec.onFlush = [&] { driver.Post(key("q")); };
  // Without a logger the encode and flush errors are dropped and the run goes on.
  App app(model, driver, std::make_unique<countingRecorder>(rec), nullptr);
  EXPECT_EQ(app.Start(), Error("close failed"));
  // Not exactly one: another idle wait may pass before the posted "q" is handled.
  EXPECT_GE(rec.flushes, 1);
  EXPECT_THAT(model.seen, ElementsAre("init", "x", "q"));
}

// Delivers scripted messages one at a time without waiting, as a polling driver does.
class pollingDriver : public TestDriver, public DriverPollMsg {
 public:
  PolledMsg PollMsg() override {
    std::lock_guard lock(mu);
    // An empty result tells the loop that nothing is pending, and it pauses before asking again.
    if (script.empty()) return {};
    Msg m = script.front();
    script.erase(script.begin());
    return {m, {}};
  }
  // Start has to find the DriverPollMsg base and poll instead; a call here would end the run with
  // this error and fail the test.
  Error PollMsgs(std::stop_token, MsgQueue&) override { return Error("not used"); }
  std::mutex mu;
  std::vector<Msg> script;
};

TEST(AppTest, PollingDriver) {
  scriptModel model;
  pollingDriver driver;
  driver.script = {key("x"), key("y"), key("q")};
  App app = NewApp(model, driver, nullptr);
  ASSERT_FALSE(app.Start());
  EXPECT_THAT(model.seen, ElementsAre("init", "x", "y", "q"));
  // Only "x" changes a cell; "y" and "q" draw the same grid again.
  ASSERT_EQ(driver.Frames().size(), 1u);
}

}  // namespace
}  // namespace tessera
