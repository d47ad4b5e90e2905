#include "sundrelin/signals.h"

#include <csignal>
#include <thread>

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
    sub.task.join();
    EXPECT_EQ(sub.queue.Size(), 0u);
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction restored {};
    sigaction(sig, nullptr, &restored);
    EXPECT_EQ(restored.sa_handler, SIG_DFL) << sig;
  }
}

TEST(SignalsTest, StopEndsTheSubscription) {
  running sub(subSig());
  sub.stop.request_stop();
  sub.task.join();
  EXPECT_EQ(sub.queue.Size(), 0u);
}

}  // namespace
}  // namespace sundrelin
