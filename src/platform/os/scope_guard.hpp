#pragma once
// A cleanup that runs when its scope ends, however it ends (a return, an
// exception), unless the work it guards succeeded and dismissed it: the one way
// code puts back what it changed (the selected work area, a saved screen, an open
// mode, a hot-key table) or takes back a half-done step.
//
//   int keep = ws.current();
//   os::ScopeGuard restore([&] { ws.select(keep); });
//
// The cleanup must not throw: it may run while an exception unwinds.
#include <utility>

namespace zux::os {

template <class F>
class ScopeGuard {
 public:
  explicit ScopeGuard(F cleanup) : cleanup_(std::move(cleanup)) {}
  ~ScopeGuard() {
    if (active_) cleanup_();
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

  // The guarded work is complete: the cleanup does not run.
  void dismiss() noexcept { active_ = false; }

 private:
  F cleanup_;
  bool active_ = true;
};

}  // namespace zux::os
