#pragma once
// Processes and the launcher link as Linux gives them: the process list from /proc,
// the user's runtime folder, and the launcher's lock file in it.
//
// The suite's launcher (the menu program that starts the modules) marks that it runs
// by holding a write lock on one file in the user's runtime folder. A module asks
// whether a process holds that lock, and which one: a window title or a file's
// content can be faked by anyone, a lock is held only while its process lives.
#include <optional>
#include <string>
#include <vector>

namespace zux::os {

struct ProcessInfo {
  int pid = 0;
  std::string exe;  // full program file name; "" when it cannot be read
};

// Every process of /proc, in pid order; a process whose program cannot be read
// (another user's, a kernel thread) keeps an empty name.
std::vector<ProcessInfo> processes();
// The full program file name of a process, "" when unknown.
std::string exeOfPid(int pid);
// The parent of a process; nullopt when the process is not found.
std::optional<int> parentOfPid(int pid);
// True when the descriptor is a pipe whose other end this process's parent
// holds: the bytes read from it were written by the parent (or by what the
// parent handed the pipe to), not by a program that put its own pipe or file
// in its place before starting this one.
bool parentHoldsPipe(int fd);

// The user's runtime folder: $XDG_RUNTIME_DIR when set to an existing folder, else
// /tmp/zux-<uid> (created private to the user; refused when another user owns it).
// "" when there is none to be had.
std::string runtimeDir();
// The launcher's lock file in it ("" when there is no runtime folder).
std::string launcherLockPath();

// The process that holds the launcher's lock, nullopt when no process does (the file
// missing, or left behind by a launcher that ended); this process's id while it
// holds the lock itself.
std::optional<int> launcherHolder();

// Takes the launcher's lock for this process; false when another process holds it or
// the file cannot be made. Released by releaseLauncher() or the end of the process.
bool holdLauncher();
void releaseLauncher();
bool launcherHeld();

// True when the operating system runs 64-bit programs.
bool is64BitSystem();

}  // namespace zux::os
