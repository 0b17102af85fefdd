#pragma once
// What the tests of the closes and the ledger checks share: a posted line
// built from its few fields, a run killed at a named crash point in a child
// process, and folders kept aside and put back between the rounds of a kill table.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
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
