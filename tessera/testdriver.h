// A headless driver for tests: messages posted by the test reach the App as input; flushed
// frames are kept for inspection.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "tessera/app.h"

namespace tessera {

class TestDriver : public Driver {
 public:
  Error Init() override;
  Error PollMsgs(std::stop_token stop, MsgQueue& queue) override;
  void Flush(const Frame& frame) override;
  void Close() override;

  // Delivered to the App in order, from the input task.
  void Post(Msg msg);
  // Makes the input task end with this error once the posted messages are delivered.
  void FailWith(Error err);
  // Waits until at least n frames were flushed; false on timeout.
  bool WaitFrames(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  std::vector<Frame> Frames() const;

  Error InitErr;
  int Inits = 0;
  int Closes = 0;

 private:
  mutable std::mutex mu;
  std::condition_variable_any cv;
  std::vector<Msg> pending;
  Error pollErr;
  std::vector<Frame> frames;
};

}  // namespace tessera
