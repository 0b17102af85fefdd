#pragma once
// What the tests of the closes and the ledger checks share: a posted line
// built from its few fields, a run killed at a named crash point in a child
// process, and folders kept aside and put back between the rounds of a kill table.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/os/crash.hpp"
#include "session/login.hpp"
#include "support/ledger_year.hpp"

namespace zux::booking::test {

inline testing::Posting posting(const char* mm, const char* nrdow, int kol, char side, const char* konto, double amount,
                                eval::Date dataK = {}, const char* journal = "DZ ") {
  testing::Posting p;
  p.mm = mm;
  p.journal = journal;
  p.nrdow = nrdow;
  p.kolPoz = kol;
  p.side = side;
  p.konto = konto;
  p.amount = amount;
  p.dataK = dataK;
  p.dataDow = dataK;
  return p;
}

// Runs `run` in a child process that the crash point `point` kills; true when
// the child died by the signal.
inline bool killedAt(const char* point, const std::function<void()>& run) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv(os::kCrashPointVariable, point, 1);
    run();
    ::_exit(3);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFSIGNALED(st);
}

// Kills at random moments of a run in a child process: a quarter of
// ZUX_KILL_ROUNDS rounds (at least three; four by default), ZUX_KILL_SEED
// repeats a run. The moments fall within the length of one run to its end.
class RandomKills {
 public:
  explicit RandomKills(std::function<void()> run) : run_(std::move(run)) {
    const char* roundsText = std::getenv("ZUX_KILL_ROUNDS");
    const char* seedText = std::getenv("ZUX_KILL_SEED");
    rounds_ = roundsText ? std::max(3, std::atoi(roundsText) / 4) : 4;
    seed_ = seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    random_.seed(seed_);
    std::cout << "kill rounds " << rounds_ << ", ZUX_KILL_SEED=" << seed_ << std::endl;
  }
  int rounds() const { return rounds_; }
  // One run in a child to its end, timed; false when it did not end by itself.
  bool measure() {
    const auto start = std::chrono::steady_clock::now();
    int st = 0;
    ::waitpid(inChild(), &st, 0);
    length_ = long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    return WIFEXITED(st);
  }
  // The moment of the next kill, in microseconds, and a trace naming the round.
  long next() { return std::uniform_int_distribution<long>(0, length_)(random_); }
  std::string trace(int round, long delay) const {
    return "round " + std::to_string(round) + ", kill after " + std::to_string(delay) + " us, seed " +
           std::to_string(seed_);
  }
  // A run in a child killed after `delay` microseconds (or ended before).
  void killAfter(long delay) {
    pid_t pid = inChild();
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(pid, SIGKILL);
    int st = 0;
    ::waitpid(pid, &st, 0);
  }

 private:
  pid_t inChild() {
    pid_t pid = ::fork();
    if (pid == 0) {
      run_();
      ::_exit(0);
    }
    return pid;
  }
  std::function<void()> run_;
  int rounds_ = 4;
  unsigned seed_ = 0;
  long length_ = 0;
  std::mt19937 random_;
};

// The logged-in user's password from now on ("" none), and the keys the
// password box will read.
inline void userPassword(const std::string& password, const std::string& typed = {}) {
  session::UserRecord u = session::currentUser();
  u.check = session::H_CHKSUM(password, u.number);
  session::setCurrentUser(u);
  if (!typed.empty()) console::headless()->script(console::parseKeyScript(typed));
}

// Folders (texts of the data root) copied aside, put back by restore().
class KeptFolders {
 public:
  KeptFolders(const std::filesystem::path& scratch, std::vector<std::string> folders) : folders_(std::move(folders)) {
    namespace fs = std::filesystem;
    for (const std::string& f : folders_) {
      aside_.push_back(scratch / "aside" / std::to_string(aside_.size()));
      fs::create_directories(aside_.back());
      fs::create_directories(testing::LedgerYear::host(f));
      fs::copy(testing::LedgerYear::host(f), aside_.back(), fs::copy_options::recursive);
    }
  }
  void restore() const {
    namespace fs = std::filesystem;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
      fs::path live = testing::LedgerYear::host(folders_[i]);
      fs::remove_all(live);
      fs::create_directories(live);
      fs::copy(aside_[i], live, fs::copy_options::recursive);
    }
  }

 private:
  std::vector<std::string> folders_;
  std::vector<std::filesystem::path> aside_;
};

}  // namespace zux::booking::test
