#pragma once
// A second real process for lock tests: a forked child that runs its steps one at
// a time when the parent asks, reports each result, and ends (its locks go with
// it) when told to or killed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zux::testing {

class Child {
 public:
  explicit Child(std::vector<std::function<bool()>> steps) {
    if (::pipe(toChild_) != 0 || ::pipe(toParent_) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      std::size_t next = 0;
      char c = 0;
      while (::read(toChild_[0], &c, 1) == 1 && c == 's') {
        bool ok = false;
        if (next < steps.size()) {
          try {
            ok = steps[next++]();
          } catch (...) {
          }
        }
        c = ok ? 'L' : 'F';
        (void)!::write(toParent_[1], &c, 1);
      }
      ::_exit(0);
    }
  }
  ~Child() { end(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // Runs the child's next step; true when it succeeded.
  bool step() {
    char c = 's';
    if (::write(toChild_[1], &c, 1) != 1) return false;
    return ::read(toParent_[0], &c, 1) == 1 && c == 'L';
  }
  // Lets the child end normally (without any clean-up of its own).
  void end() { finish(false); }
  // Ends the child at once, as a crash would.
  void kill() { finish(true); }

 private:
  void finish(bool hard) {
    if (pid_ <= 0) return;
    if (hard) ::kill(pid_, SIGKILL);
    char c = 'g';
    (void)!::write(toChild_[1], &c, 1);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
    for (int fd : {toChild_[0], toChild_[1], toParent_[0], toParent_[1]}) ::close(fd);
  }

  int toChild_[2]{}, toParent_[2]{};
  pid_t pid_ = -1;
};

// A child that does one piece of work at once (taking a lock, logging a user in)
// and keeps what it took until released.
class Holder {
 public:
  explicit Holder(std::function<bool()> take) : child_({std::move(take)}), took_(child_.step()) {}
  bool took() const { return took_; }
  void release() { child_.end(); }

 private:
  Child child_;
  bool took_;
};

// For a Holder's child: a write lock on the one byte at `at` of the file, taken as
// another program takes it (a semaphore, a record); it lasts until the child ends.
inline bool lockByte(const std::string& path, off_t at) {
  int fd = ::open(path.c_str(), O_RDWR);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Runs body(i) for i = 0 .. n-1 in n forked processes at once and waits for them
// all; true when each ended normally (an error the body throws is printed and
// counts as a failure).
inline bool inProcesses(int n, const std::function<void(int)>& body) {
  std::vector<pid_t> kids;
  for (int i = 0; i < n; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      int rc = 0;
      try {
        body(i);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "process %d: %s\n", i, e.what());
        rc = 2;
      }
      ::_exit(rc);
    }
    kids.push_back(pid);
  }
  bool ok = true;
  for (pid_t k : kids) {
    int st = 0;
    ::waitpid(k, &st, 0);
    ok = ok && WIFEXITED(st) && WEXITSTATUS(st) == 0;
  }
  return ok;
}

}  // namespace zux::testing
