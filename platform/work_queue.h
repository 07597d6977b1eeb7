#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>

namespace vexmora {

// Items handed from one thread to another in order. A queue with a capacity
// makes a producer that finds it full wait until a consumer took an item, so
// that a fast producer runs at most `capacity` items ahead. Closing ends the
// hand-over at once: waiting producers and consumers return, and whatever was
// still queued is dropped.
template <typename TItem>
class TWorkQueue {
 public:
  static constexpr size_t Unbounded = std::numeric_limits<size_t>::max();

  explicit TWorkQueue(size_t capacity = Unbounded) : FCapacity(capacity < 1 ? 1 : capacity) {}
  TWorkQueue(const TWorkQueue&) = delete;
  TWorkQueue& operator=(const TWorkQueue&) = delete;

  // Waits for room; false when the queue is closed (the item is dropped).
  bool Push(TItem item) {
    std::unique_lock<std::mutex> guard(FLock);
    FRoom.wait(guard, [this] { return FClosed || FItems.size() < FCapacity; });
    if (FClosed) return false;
    FItems.push_back(std::move(item));
    FReady.notify_one();
    return true;
  }

  // Waits for an item; none once the queue is closed.
  std::optional<TItem> Pop() {
    std::unique_lock<std::mutex> guard(FLock);
    FReady.wait(guard, [this] { return FClosed || !FItems.empty(); });
    return TakeFront();
  }

  // The next item when one is waiting, without waiting.
  std::optional<TItem> TryPop() {
    std::lock_guard<std::mutex> guard(FLock);
    return TakeFront();
  }

  void Close() {
    std::lock_guard<std::mutex> guard(FLock);
    FClosed = true;
    FItems.clear();
    FReady.notify_all();
    FRoom.notify_all();
  }

 private:
  std::optional<TItem> TakeFront() {
    if (FClosed || FItems.empty()) return std::nullopt;
    std::optional<TItem> item(std::move(FItems.front()));
    FItems.pop_front();
    FRoom.notify_one();
    return item;
  }

  const size_t FCapacity;
  std::mutex FLock;
  std::condition_variable FReady;
  std::condition_variable FRoom;
  std::deque<TItem> FItems;
  bool FClosed = false;
};

}  // namespace vexmora
