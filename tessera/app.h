// The application loop: one model receives one message at a time, returns an effect and draws
// itself into a grid; only the cells that changed since the last frame reach the driver (and the
// recording).
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tessera/error.h"
#include "tessera/grid.h"
#include "tessera/messages.h"
#include "tessera/stream.h"

namespace tessera {

struct FrameCell {
  tessera::Cell Cell{};
  Point P{};

  friend bool operator==(const FrameCell&, const FrameCell&) = default;
};

// What the driver receives and what is recorded.
struct Frame {
  tessera::Time Time{};
  std::vector<FrameCell> Cells;
  int Width = 0;  // size of the model's whole grid storage
  int Height = 0;

  friend bool operator==(const Frame&, const Frame&) = default;
};

class Model {
 public:
  virtual ~Model() = default;
  virtual Effect Update(const Msg& msg) = 0;
  // The whole grid, or an empty view of it when nothing changed.
  virtual Grid Draw() = 0;
};

class Driver {
 public:
  virtual ~Driver() = default;
  virtual Error Init() = 0;
  // Reads input into queue until stop fires, then returns soon.
  virtual Error PollMsgs(std::stop_token stop, MsgQueue& queue) = 0;
  virtual void Flush(const Frame& frame) = 0;
  virtual void Close() = 0;
};

struct PolledMsg {
  Msg Message;  // empty when nothing is pending
  Error Err;
};

// An optional extra interface of a driver: a driver that has it is run in polling mode.
class DriverPollMsg {
 public:
  virtual ~DriverPollMsg() = default;
  // At most one pending message, without waiting.
  virtual PolledMsg PollMsg() = 0;
};

// Records flushed frames: the frame encoder of a recording.
class FrameRecorder {
 public:
  virtual ~FrameRecorder() = default;
  virtual Error Encode(const Frame& frame) = 0;
  // Writes what is pending so that every frame recorded so far can be read back, and has the
  // writer keep it (Writer::Sync); the recording goes on. With no frame since the last flush it
  // does nothing. The App flushes on request (FlushRecording) and when it has been idle a while.
  virtual Error Flush() = 0;
  // Writes what is pending; the underlying writer stays open.
  virtual Error Close() = 0;
};

// An effect for a model whose state has just been made to outlast the process (a saved game,
// say): the App flushes its recording, so that it holds every frame up to there as well.
Effect FlushRecording();

// The message FlushRecording posts, which the App handles itself.
struct msgFlushRecording {};

using Logger = std::function<void(const std::string&)>;

class frameDiff;

class App {
 public:
  App(Model& model, Driver& driver, std::unique_ptr<FrameRecorder> enc, Logger logger);
  App(App&&) = default;
  ~App();

  // Runs the program until it ends and returns its outcome; parent may be a stop token to obey.
  Error Start(std::stop_token parent = {});

  // When true, a failure that aborts the main loop is caught and becomes the returned error.
  bool CatchPanics = true;

 private:
  struct queues;

  Error mainLoop();
  Error mainLoopPolling();
  // Handles one message; false when it stopped before drawing.
  void handle(Msg msg);
  void runEffects(std::stop_token stop);
  void recordFrame(const Frame& frame);
  void flushRecorder();
  void closeRecorder(Error& result);

  Driver* driver;
  Model* model;
  std::unique_ptr<FrameRecorder> enc;
  Logger logger;
  std::unique_ptr<frameDiff> diff;
  std::shared_ptr<queues> q;
  DriverPollMsg* poller = nullptr;
  std::stop_source stopSource;
};

// With a frame writer, the App records every frame it flushes into it.
App NewApp(Model& model, Driver& driver, Writer* frameWriter, Logger logger = nullptr);

}  // namespace tessera
