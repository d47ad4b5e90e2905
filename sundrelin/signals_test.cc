#include "sundrelin/signals.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <typeinfo>

#include "gtest/gtest.h"

namespace sundrelin {
namespace {

// Runs the subscription on its own thread, as the App's effects task does.
struct running {
  tessera::MsgQueue queue{4};
  std::stop_source stop;
  std::jthread task;
  explicit running(tessera::Effect sub)
      : task([this, s = *sub.AsSub()] { s(stop.get_token(), queue); }) {}
};

TEST(SignalsTest, OneSignalGivesOneQuitRequest) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    running sub(subSig());
    // Signals raised before the handler is installed would end the test binary: retry until the
    // subscription has taken over.
    std::optional<tessera::Msg> msg;
    for (int i = 0; i < 500 && !msg; ++i) {
      struct sigaction current {};
      sigaction(sig, nullptr, &current);
      if (current.sa_handler != SIG_DFL) {
        std::raise(sig);
        msg = sub.queue.Receive(sub.stop.get_token());
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    ASSERT_TRUE(msg.has_value());
    const auto* quit = std::any_cast<tessera::MsgQuit>(&*msg);
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->Time, tessera::Time{});
    // The game ends after its save.
    sub.stop.request_stop();
    sub.task.join();
    EXPECT_EQ(sub.queue.Size(), 0u);
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction restored {};
    sigaction(sig, nullptr, &restored);
    EXPECT_EQ(restored.sa_handler, SIG_DFL) << sig;
  }
}

// Waits until the subscription's handler replaced the default one; false after two seconds.
bool installed(int sig) {
  for (int i = 0; i < 1000; ++i) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    if (current.sa_handler != SIG_DFL) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A burst of termination requests: the first asks for the save, the others wait for the game to
// end instead of killing it in the middle of its save.
TEST(SignalsDeathTest, FurtherSignalsWaitForTheSave) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        running sub(subSig());
        if (!installed(SIGTERM)) ::_exit(3);
        for (int i = 0; i < 3; ++i) std::raise(SIGTERM);
        const std::optional<tessera::Msg> msg = sub.queue.Receive(sub.stop.get_token());
        if (!msg || msg->type() != typeid(tessera::MsgQuit)) ::_exit(4);
        // The save takes its time.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sub.stop.request_stop();
        sub.task.join();
        ::_exit(sub.queue.Size() == 0 ? 0 : 5);
      },
      testing::ExitedWithCode(0), "");
}

// A game that does not end once asked (its save hangs) is ended by a further signal after the
// bound.
TEST(SignalsDeathTest, AFurtherSignalEndsAGameThatHangsAfterTheBound) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        running sub(subSigWithin(std::chrono::milliseconds(200)));
        if (!installed(SIGTERM)) ::_exit(3);
        std::raise(SIGTERM);
        std::raise(SIGTERM);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        ::_exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}

TEST(SignalsTest, StopEndsTheSubscription) {
  running sub(subSig());
  sub.stop.request_stop();
  sub.task.join();
  EXPECT_EQ(sub.queue.Size(), 0u);
}

}  // namespace
}  // namespace sundrelin
