// Small bounded queues whose blocking operations also watch a stop token. The queues of one
// application share a hub (one mutex and condition variable) so that a consumer can wait on
// several queues at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace tessera {

struct QueueHub {
  std::mutex mu;
  std::condition_variable_any cv;
};

template <class T>
class Queue {
 public:
  // A capacity of 0 makes every send wait until a receiver has taken the value.
  explicit Queue(size_t capacity, std::shared_ptr<QueueHub> hub = std::make_shared<QueueHub>())
      : capacity(capacity), hub(std::move(hub)) {}

  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  // Waits while the queue is full; returns false, without sending, when stop fires first.
  bool Send(T value, std::stop_token stop) {
    std::unique_lock lock(hub->mu);
    if (!hub->cv.wait(lock, stop, [&] { return hasRoomLocked(); })) return false;
    items.push_back(std::move(value));
    const uint64_t ticket = ++sent;
    hub->cv.notify_all();
    if (capacity > 0) return true;
    if (hub->cv.wait(lock, stop, [&] { return taken >= ticket; })) return true;
    // Stopped before anyone took it: withdraw the value, as if it was never sent.
    if (taken < ticket) {
      items.pop_back();
      --sent;
      hub->cv.notify_all();
      return false;
    }
    return true;
  }

  // Sends without waiting; false when the queue is full (or, with capacity 0, always).
  bool TrySend(T value) {
    std::lock_guard lock(hub->mu);
    if (capacity == 0 || !hasRoomLocked()) return false;
    items.push_back(std::move(value));
    ++sent;
    hub->cv.notify_all();
    return true;
  }

  // Waits for a value; nothing when stop fires first.
  std::optional<T> Receive(std::stop_token stop) {
    std::unique_lock lock(hub->mu);
    if (!hub->cv.wait(lock, stop, [&] { return !items.empty(); })) return std::nullopt;
    return TakeLocked();
  }

  std::optional<T> TryReceive() {
    std::lock_guard lock(hub->mu);
    if (items.empty()) return std::nullopt;
    return TakeLocked();
  }

  size_t Size() const {
    std::lock_guard lock(hub->mu);
    return items.size();
  }

  bool Full() const {
    std::lock_guard lock(hub->mu);
    return !hasRoomLocked();
  }

  QueueHub& Hub() const { return *hub; }

  // For consumers that wait on several queues under the hub's lock.
  bool HasValueLocked() const { return !items.empty(); }
  std::optional<T> TakeLocked() {
    T value = std::move(items.front());
    items.pop_front();
    ++taken;
    hub->cv.notify_all();
    return value;
  }

 private:
  bool hasRoomLocked() const { return items.size() < (capacity == 0 ? 1 : capacity); }

  const size_t capacity;
  std::shared_ptr<QueueHub> hub;
  std::deque<T> items;
  uint64_t sent = 0;
  uint64_t taken = 0;
};

}  // namespace tessera
