/*
 * Tests that a ScopeGuard runs its callable when the scope ends, by return or exception, unless
 * dismissed.
 */
#include "platform/os/scope_guard.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using zux::os::ScopeGuard;

TEST(ScopeGuard, RunsOnReturnAndOnExceptionInReverseOrder) {
  std::vector<int> ran;
  auto work = [&](bool fail) {
    ScopeGuard first([&] { ran.push_back(1); });
    // Locals are destroyed in reverse order, so this guard pushes 2 before the first pushes 1,
    // giving {2, 1}.
    ScopeGuard second([&] { ran.push_back(2); });
    if (fail) throw std::runtime_error("step failed");
    return 0;
  };
  EXPECT_EQ(work(false), 0);
  EXPECT_EQ(ran, (std::vector<int>{2, 1}));
  ran.clear();
  EXPECT_THROW(work(true), std::runtime_error);
  EXPECT_EQ(ran, (std::vector<int>{2, 1}));
}

TEST(ScopeGuard, ADismissedGuardLeavesTheWorkInPlace) {
  int undone = 0;
  {
    ScopeGuard undo([&] { ++undone; });
    undo.dismiss();
  }
  EXPECT_EQ(undone, 0);
}
