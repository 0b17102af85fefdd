#pragma once
// One event that threads of a test wait for and another thread sets; once set
// it stays set.
#include <condition_variable>
#include <mutex>

namespace zux::testing {

class Signal {
 public:
  void set() {
    std::lock_guard lock(m_);
    on_ = true;
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return on_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool on_ = false;
};

}  // namespace zux::testing
