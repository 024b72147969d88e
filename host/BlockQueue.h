// SPDX-License-Identifier: ISC
// A bounded queue of pointers between two threads of the pipeline. The storage is fixed when it
// is made, so pushing and popping never allocate; Close() wakes every waiter for good, which is
// how one failing thread stops the others.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace host {

template <typename T>
class BlockQueue {
  public:
    explicit BlockQueue(size_t capacity) : ring_(capacity) {}

    // Waits for room; false when the queue has been closed.
    bool Push(T* item) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || count_ < ring_.size(); });
        if (closed_) return false;
        ring_[(head_ + count_) % ring_.size()] = item;
        ++count_;
        changed_.notify_all();
        return true;
    }

    // Waits for an item; null when the queue has been closed.
    T* Pop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || count_ > 0; });
        if (closed_) return nullptr;
        T* item = ring_[head_];
        head_ = (head_ + 1) % ring_.size();
        --count_;
        changed_.notify_all();
        return item;
    }

    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<T*> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
    bool closed_ = false;
};

}  // namespace host
