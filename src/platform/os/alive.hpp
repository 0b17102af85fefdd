#pragma once
// A process's sign of life on a shared file: a shared lock on the byte
// base + process id, held while the process runs (the system drops it when the
// process ends, however it ends). Other processes, here or on another machine
// over the network file system, test for it before they forget what a process
// left behind (rows, marks, log entries).
#include <cstdint>
#include <string>

namespace zux::os {

class AliveSign {
 public:
  AliveSign() = default;
  ~AliveSign();
  AliveSign(const AliveSign&) = delete;
  AliveSign& operator=(const AliveSign&) = delete;

  // Takes this process's byte on the file (read-only opening); false when the
  // file cannot be opened or the lock not taken.
  bool take(const std::string& path, uint64_t base);
  // Gives it up.
  void drop();
  bool held() const { return fd_ >= 0; }
  // Whether the process still holds its byte. True for this process, and
  // whenever it cannot be told (no sign of our own taken, the test fails), so
  // that nothing of a live process is forgotten.
  bool alive(long pid) const;

 private:
  int fd_ = -1;
  uint64_t base_ = 0;
  long pid_ = 0;
};

}  // namespace zux::os
