// One private print server for a whole test program.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "support/cupsd.hpp"

namespace zux::testing {

// Starts a private cupsd before the program's first test, with the queues
// `addQueues` makes, and stops it after the last; `cups` points at it meanwhile.
class CupsEnvironment : public ::testing::Environment {
 public:
  CupsEnvironment(PrivateCups*& cups, std::function<bool(PrivateCups&)> addQueues)
      : cups_(cups), addQueues_(std::move(addQueues)) {}
  void SetUp() override {
    cups_ = new PrivateCups;
    ASSERT_TRUE(cups_->ready()) << "cupsd did not start";
    ASSERT_TRUE(addQueues_(*cups_)) << "the test queues could not be made";
  }
  void TearDown() override {
    delete cups_;
    cups_ = nullptr;
  }

 private:
  PrivateCups*& cups_;
  std::function<bool(PrivateCups&)> addQueues_;
};

}  // namespace zux::testing
