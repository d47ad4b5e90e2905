/*
 * Hands messages and frames between threads under one mutex: Post and FailWith wake PollMsgs and
 * Flush wakes WaitFrames through a shared condition variable, hence notify_all.
 */
#include "tessera/testdriver.h"

namespace tessera {

Error TestDriver::Init() {
  std::lock_guard lock(mu);
  ++Inits;
  return InitErr;
}

Error TestDriver::PollMsgs(std::stop_token stop, MsgQueue& queue) {
  for (;;) {
    Msg msg;
    {
      std::unique_lock lock(mu);
      if (!cv.wait(lock, stop, [&] { return !pending.empty() || pollErr; })) return {};
      // With nothing pending, the wait can only have ended because of pollErr, so messages already
      // posted go out before the error does.
      if (pending.empty()) return pollErr;
      msg = std::move(pending.front());
      pending.erase(pending.begin());
    }
    // Sent after the lock is released, so Post and Flush are not held up while Send runs.
    if (!queue.Send(std::move(msg), stop)) return {};
  }
}

void TestDriver::Flush(const Frame& frame) {
  std::lock_guard lock(mu);
  frames.push_back(frame);
  cv.notify_all();
}

void TestDriver::Close() {
  std::lock_guard lock(mu);
  ++Closes;
}

void TestDriver::Post(Msg msg) {
  std::lock_guard lock(mu);
  pending.push_back(std::move(msg));
  cv.notify_all();
}

void TestDriver::FailWith(Error err) {
  std::lock_guard lock(mu);
  pollErr = std::move(err);
  cv.notify_all();
}

bool TestDriver::WaitFrames(size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu);
  return cv.wait_for(lock, timeout, [&] { return frames.size() >= n; });
}

std::vector<Frame> TestDriver::Frames() const {
  std::lock_guard lock(mu);
  return frames;
}

}  // namespace tessera
