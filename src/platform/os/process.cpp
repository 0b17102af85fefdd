#include "platform/os/process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace zux::os {

namespace {

std::mutex gMutex;
int gLauncherFd = -1;
pid_t gLauncherPid = 0;  // a forked child inherits the descriptor but not the lock

bool allDigits(const char* s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

bool privateFolder(const std::string& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT || ::mkdir(dir.c_str(), 0700) != 0) return false;
    if (::lstat(dir.c_str(), &st) != 0) return false;
  }
  // A folder someone else made in /tmp under our name must not receive our lock.
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

}  // namespace

std::vector<ProcessInfo> processes() {
  std::vector<ProcessInfo> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (dirent* e = ::readdir(d))
    if (allDigits(e->d_name)) {
      int pid = std::atoi(e->d_name);
      out.push_back({pid, exeOfPid(pid)});
    }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
  return out;
}

std::string exeOfPid(int pid) {
  if (pid <= 0) return {};
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  char buf[4096];
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, std::size_t(n));
  // A program replaced on disk while it runs is shown with this mark.
  static const std::string kDeleted = " (deleted)";
  if (exe.size() > kDeleted.size() && exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    exe.resize(exe.size() - kDeleted.size());
  return exe;
}

bool parentHoldsPipe(int fd) {
  struct stat own {};
  if (::fstat(fd, &own) != 0 || !S_ISFIFO(own.st_mode)) return false;
  const std::string dir = "/proc/" + std::to_string(::getppid()) + "/fd";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  bool held = false;
  while (dirent* e = ::readdir(d)) {
    if (!allDigits(e->d_name)) continue;
    struct stat st {};
    // The descriptor's link leads to the pipe itself: the same pipe has the same inode.
    if (::stat((dir + "/" + e->d_name).c_str(), &st) == 0 && st.st_dev == own.st_dev && st.st_ino == own.st_ino) {
      held = true;
      break;
    }
  }
  ::closedir(d);
  return held;
}

std::optional<int> parentOfPid(int pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!f || !std::getline(f, line)) return std::nullopt;
  // The program name in parentheses may itself hold blanks and parentheses.
  std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(close + 1));
  std::string state;
  int ppid = -1;
  if (!(rest >> state >> ppid)) return std::nullopt;
  return ppid;
}

std::string runtimeDir() {
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) {
    struct stat st {};
    if (::stat(x, &st) == 0 && S_ISDIR(st.st_mode)) return std::string(x);
  }
  std::string dir = "/tmp/zux-" + std::to_string(::getuid());
  return privateFolder(dir) ? dir : std::string();
}

std::string launcherLockPath() {
  std::string dir = runtimeDir();
  return dir.empty() ? std::string() : dir + "/zux-launcher.lock";
}

std::optional<int> launcherHolder() {
  {
    // Opening and closing the file in the holding process would drop its lock
    // (classic locks belong to the process, not to the descriptor).
    std::lock_guard lock(gMutex);
    if (gLauncherFd >= 0 && gLauncherPid == ::getpid()) return int(::getpid());
  }
  std::string path = launcherLockPath();
  if (path.empty()) return std::nullopt;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  // Classic record locks tell the holder's process id; a test through them never
  // takes the lock, so asking does not disturb the launcher.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  int rc = ::fcntl(fd, F_GETLK, &fl);
  ::close(fd);
  if (rc != 0 || fl.l_type == F_UNLCK || fl.l_pid <= 0) return std::nullopt;
  return int(fl.l_pid);
}

bool holdLauncher() {
  std::lock_guard lock(gMutex);
  if (gLauncherFd >= 0 && gLauncherPid == ::getpid()) return true;
  std::string path = launcherLockPath();
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  if (::fcntl(fd, F_SETLK, &fl) != 0) {
    ::close(fd);
    return false;
  }
  gLauncherFd = fd;
  gLauncherPid = ::getpid();
  return true;
}

void releaseLauncher() {
  std::lock_guard lock(gMutex);
  if (gLauncherFd < 0) return;
  ::close(gLauncherFd);  // closing the descriptor releases the lock
  gLauncherFd = -1;
}

bool launcherHeld() {
  std::lock_guard lock(gMutex);
  return gLauncherFd >= 0 && gLauncherPid == ::getpid();
}

bool is64BitSystem() {
  struct utsname u {};
  if (::uname(&u) != 0) return sizeof(void*) == 8;
  std::string m = u.machine;
  return m.find("64") != std::string::npos || m == "s390x";
}

}  // namespace zux::os
