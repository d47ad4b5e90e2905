/*
 * Runs a model against a driver: the thread that called Start takes one message at a time, lets
 * the model update and draw, and passes the changed cells to the driver and then to the recorder.
 * A second task feeds input into the message queue, and a third starts effects on threads of their
 * own, whose messages come back through the same queue. One stop source ends the loop and both
 * tasks. The driver is closed only after the input task has ended.
 */
#include "tessera/app.h"

#include <chrono>
#include <cstdio>
#include <typeinfo>

#include "tessera/framediff.h"
#include "tessera/log.h"
#include "tessera/recording.h"

namespace tessera {

// The queues share one hub, so a single lock and condition variable let the main loop wait for a
// message or an error at once. Detached effect threads hold a share of this struct and may outlive
// the App.
struct App::queues {
  std::shared_ptr<QueueHub> hub = std::make_shared<QueueHub>();
  MsgQueue msgs{4, hub};
  Queue<Error> errs{0, hub};
  Queue<Effect> effects{4, hub};
  MsgQueue inputs{4, hub};
};

App::App(Model& model, Driver& driver, std::unique_ptr<FrameRecorder> enc, Logger logger)
    : driver(&driver),
      model(&model),
      enc(std::move(enc)),
      logger(std::move(logger)),
      diff(std::make_unique<frameDiff>()) {}

App::~App() = default;

App NewApp(Model& model, Driver& driver, Writer* frameWriter, Logger logger) {
  return App(model, driver, frameWriter ? newFrameEncoder(*frameWriter) : nullptr,
             std::move(logger));
}

// The request goes out as an effect and comes back as a message, so the flush runs on the main
// loop's thread, after the frame of the update that returned it has been recorded.
Effect FlushRecording() {
  return Cmd([] { return Msg(msgFlushRecording{}); });
}

namespace {
struct failure {
  bool caught = false;
  std::string text;
  std::string trace;
};

// Runs fn at the end of the scope, also while an exception unwinds it.
template <class Fn>
struct atExit {
  Fn fn;
  ~atExit() { fn(); }
};
template <class Fn>
atExit(Fn) -> atExit<Fn>;
}  // namespace

Error App::Start(std::stop_token parent) {
  q = std::make_shared<queues>();
  poller = dynamic_cast<DriverPollMsg*>(driver);
  if (Error err = driver->Init()) {
    closeRecorder(err);
    return err;
  }
  // A stop source cannot be reset, so each run takes a new one.
  stopSource = std::stop_source();
  std::stop_callback onParentStop(parent, [this] { stopSource.request_stop(); });
  const std::stop_token stop = stopSource.get_token();
  q->msgs.TrySend(MsgInit{});

  std::jthread input([this, stop, qs = q] {
    if (poller) {
      while (auto msg = qs->inputs.Receive(stop)) {
        if (!qs->msgs.Send(std::move(*msg), stop)) break;
      }
      return;
    }
    Error err = driver->PollMsgs(stop, qs->msgs);
    if (err && !stop.stop_requested()) qs->errs.Send(std::move(err), stop);
  });
  std::jthread effectsTask([this, stop] { runEffects(stop); });

  bool shutDown = false;
  // Does its work once, whether called below or by the guard. Stop is requested before the join,
  // or the input task would not know to end, and the driver is closed last because that task may
  // still be using it.
  auto shutdown = [&] {
    if (shutDown) return;
    shutDown = true;
    stopSource.request_stop();
    if (input.joinable()) input.join();  // the input task has ended: polldone
    driver->Close();
  };
  // Without CatchPanics the failure unwinds through here: the terminal is still given back.
  atExit guard{[&] { shutdown(); }};

  Error result;
  failure failed;
  if (!CatchPanics) {
    result = poller ? mainLoopPolling() : mainLoop();
  } else {
    try {
      result = poller ? mainLoopPolling() : mainLoop();
    } catch (const PanicError& e) {
      failed = {true, e.what(), e.Trace()};
    } catch (const std::exception& e) {
      failed = {true, e.what(), StackTrace()};
    } catch (...) {
      failed = {true, "unknown failure", StackTrace()};
    }
  }
  // The driver is closed before the trace is printed, so the text does not land on the open
  // screen.
  shutdown();
  if (failed.caught) {
    result = Error(failed.text);
    LogLine("Caught panic: " + failed.text + "\nStack Trace:\n");
    std::fputs(failed.trace.c_str(), stderr);
  }
  if (effectsTask.joinable()) effectsTask.join();
  closeRecorder(result);
  return result;
}

Error App::mainLoop() {
  const std::stop_token stop = stopSource.get_token();
  for (;;) {
    Msg msg;
    {
      std::unique_lock lock(q->hub->mu);
      const auto ready = [&] { return q->errs.HasValueLocked() || q->msgs.HasValueLocked(); };
      // A player who stops to think would otherwise leave the last frames unflushed.
      if (!q->hub->cv.wait_for(lock, stop, RecordingFlushInterval, ready)) {
        if (stop.stop_requested()) return {};
        lock.unlock();
        flushRecorder();
        continue;
      }
      // The wait also succeeds when a message is ready although stop was requested; what is still
      // queued is then dropped.
      if (stop.stop_requested()) return {};
      // Messages queued before an input error are still handled.
      if (!q->msgs.HasValueLocked()) {
        Error err = *q->errs.TakeLocked();
        lock.unlock();
        stopSource.request_stop();
        return err;
      }
      msg = std::move(*q->msgs.TakeLocked());
    }
    if (!msg.has_value()) continue;
    if (msg.type() == typeid(msgEnd)) {
      stopSource.request_stop();
      return {};
    }
    handle(std::move(msg));
  }
}

Error App::mainLoopPolling() {
  using namespace std::chrono_literals;
  const std::stop_token stop = stopSource.get_token();
  for (;;) {
    Msg msg;
    bool got = false;
    {
      std::unique_lock lock(q->hub->mu);
      if (stop.stop_requested()) return {};
      if (q->msgs.HasValueLocked()) {
        msg = std::move(*q->msgs.TakeLocked());
        got = true;
      } else if (q->errs.HasValueLocked()) {
        Error err = *q->errs.TakeLocked();
        lock.unlock();
        stopSource.request_stop();
        return err;
      }
    }
    if (got) {
      if (!msg.has_value()) continue;
      if (msg.type() == typeid(msgEnd)) {
        stopSource.request_stop();
        return {};
      }
      handle(std::move(msg));
      continue;
    }
    // With inputs full, the Send below would block the very loop that empties msgs, so nothing is
    // polled until the input task has moved something on.
    if (q->inputs.Full()) continue;
    PolledMsg polled = poller->PollMsg();
    if (polled.Err) {
      stopSource.request_stop();
      return polled.Err;
    }
    if (polled.Message.has_value()) {
      if (q->msgs.TrySend(polled.Message)) continue;
      if (q->inputs.Send(std::move(polled.Message), stop)) continue;
    }
    if (q->msgs.Size() > 0 || q->inputs.Size() > 0) continue;
    std::unique_lock lock(q->hub->mu);
    // The predicate is never true, so only a stop cuts the 2 ms short; a message that arrives
    // meanwhile waits for the rest.
    q->hub->cv.wait_for(lock, stop, 2ms, [] { return false; });
  }
}

void App::handle(Msg msg) {
  const std::stop_token stop = stopSource.get_token();
  if (const auto* batch = std::any_cast<msgBatch>(&msg)) {
    for (const Effect& eff : *batch->Effects) q->effects.Send(eff, stop);
    return;
  }
  if (msg.type() == typeid(msgFlushRecording)) {
    flushRecorder();
    return;
  }
  Effect eff = model->Update(msg);
  if (eff && !q->effects.Send(std::move(eff), stop)) return;
  const Grid gd = model->Draw();
  // A screen message asks for every cell, changed or not: a grid of 80 by 24 gives 1920.
  const Frame& frame = diff->computeFrame(gd, msg.type() == typeid(MsgScreen));
  if (frame.Cells.empty()) return;
  driver->Flush(frame);
  recordFrame(frame);
}

void App::runEffects(std::stop_token stop) {
  while (auto eff = q->effects.Receive(stop)) {
    if (const Cmd* cmd = eff->AsCmd()) {
      // Commands are not waited for at the end: one still running owns a share of the queues.
      std::thread([cmd = *cmd, qs = q, stop] { qs->msgs.Send(cmd(), stop); }).detach();
    } else if (const Sub* sub = eff->AsSub()) {
      std::thread([sub = *sub, qs = q, stop] { sub(stop, qs->msgs); }).detach();
    }
  }
}

void App::recordFrame(const Frame& frame) {
  if (!enc) return;
  if (Error err = enc->Encode(frame); err && logger) logger("frame encoding: " + err.Text());
}

void App::flushRecorder() {
  if (!enc) return;
  if (Error err = enc->Flush(); err && logger) logger("frame encoding: " + err.Text());
}

// The first failure wins: a close error becomes the result only of a run that had none, and is
// otherwise just logged. The recorder is gone afterwards, so a later call does nothing.
void App::closeRecorder(Error& result) {
  if (!enc) return;
  Error err = enc->Close();
  enc.reset();
  if (!err) return;
  if (!result) {
    result = err;
  } else if (logger) {
    logger("error closing gzip encoder: " + err.Text());
  }
}

}  // namespace tessera
