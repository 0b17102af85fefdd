#pragma once
// The slot of a library's seam to the parts above it: the implementation the
// program's set-up installs, over the library's own answers while none is.
// Installed once at start-up (tests swap it between cases) and read from every
// thread.
#include <atomic>

namespace zux::data {

template <class Interface>
class Installed {
 public:
  Interface& get() {
    Interface* p = installed_.load(std::memory_order_acquire);
    return p ? *p : own_;
  }
  // The caller keeps the implementation alive while it is installed; null: none.
  void install(Interface* p) { installed_.store(p, std::memory_order_release); }
  bool installed() const { return installed_.load(std::memory_order_acquire) != nullptr; }

 private:
  std::atomic<Interface*> installed_{nullptr};
  Interface own_;
};

// The one slot of an interface in the process.
template <class Interface>
Installed<Interface>& slotOf() {
  static Installed<Interface> slot;  // per process: installed at start-up, read by every thread
  return slot;
}

}  // namespace zux::data
