/*
 * Finds, starts and reaps child processes with plain fork, exec and waitpid. startChild resolves
 * the program through findProgram, forks, and learns over a second pipe whether the exec worked;
 * it hands back the process id and the write end of the child's input, which the caller then owns.
 * The caller polls with childStatus or blocks in waitForChild. Either one reaps the child, so its
 * status can be had only once. runOnTerminal forks a shell and waits for it in one call.
 */
#include "platform/os/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/os/paths.hpp"

namespace zux::os {

namespace fs = std::filesystem;

namespace {

// A directory also passes the X_OK test when it may be searched, so the regular-file check is
// needed too.
bool runnable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A child killed by signal 9 gives 137.
int statusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

// Quotes mean nothing here: a "b c" gives three words. Runs of blanks give no empty words.
std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> out;
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) out.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

std::string findProgram(const std::string& name, const std::string& folder) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) {
    std::string path = name[0] == '/' || folder.empty() ? name : folder + "/" + name;
    return runnable(path) ? path : std::string();
  }
  if (!folder.empty()) {
    std::string found = findNoCase(folder + "/" + name);
    if (runnable(found)) return found;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The <= lets a trailing colon give one last empty entry, which, like any empty entry, means the
  // current folder.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (runnable(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

std::optional<StartedChild> startChild(const std::vector<std::string>& argv, const std::string& folder,
                                       const std::string& logPath) {
  if (argv.empty()) return std::nullopt;
  std::string program = findProgram(argv[0], folder);
  if (program.empty()) return std::nullopt;
  int in[2], report[2];
  // Close-on-exec keeps the pipe ends out of the started program; only the copies dup2 makes on
  // descriptors 0 to 2 survive. A leaked write end would keep the child's input from ever reaching
  // its end.
  if (::pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
  if (::pipe2(report, O_CLOEXEC) != 0) {
    closeQuietly(in[0]);
    closeQuietly(in[1]);
    return std::nullopt;
  }
  int log = logPath.empty() ? -1 : ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log < 0) log = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Built before the fork, since allocating memory in the child is not async-signal-safe. The
  // pointers borrow from argv.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    int err = 0;
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) err = errno;
    if (err == 0) {
      ::execv(program.c_str(), args.data());
      err = errno;
    }
    ssize_t ignored = ::write(report[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  closeQuietly(in[0]);
  // The parent's own copy must go, or the read below would never see the end of the pipe.
  closeQuietly(report[1]);
  closeQuietly(log);
  if (pid < 0) {
    closeQuietly(in[1]);
    closeQuietly(report[0]);
    return std::nullopt;
  }
  // The report pipe closes at the exec: nothing read means the program runs.
  int err = 0;
  ssize_t n;
  do n = ::read(report[0], &err, sizeof err);
  while (n < 0 && errno == EINTR);
  closeQuietly(report[0]);
  if (n > 0) {
    closeQuietly(in[1]);
    int raw = 0;
    // The child has failed and is about to exit; it is reaped here so that no zombie stays behind.
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
  }
  // A child that ends before reading its handshake must not end the launcher.
  ::signal(SIGPIPE, SIG_IGN);
  return StartedChild{int(pid), in[1]};
}

std::optional<int> childStatus(int pid) {
  int raw = 0;
  pid_t r;
  do r = ::waitpid(pid, &raw, WNOHANG);
  while (r < 0 && errno == EINTR);
  // With WNOHANG, 0 means the child has not ended yet.
  if (r == 0) return std::nullopt;
  if (r < 0) return -1;
  return statusOf(raw);
}

int waitForChild(int pid) {
  int raw = 0;
  pid_t r;
  do r = ::waitpid(pid, &raw, 0);
  while (r < 0 && errno == EINTR);
  return r < 0 ? -1 : statusOf(raw);
}

int runOnTerminal(const std::string& line, const std::string& shell) {
  std::string sh = shell.empty() ? "/bin/sh" : shell;
  pid_t pid = ::fork();
  if (pid == 0) {
    if (line.empty()) ::execl(sh.c_str(), sh.c_str(), static_cast<char*>(nullptr));
    else ::execl(sh.c_str(), sh.c_str(), "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) return -1;
  return waitForChild(int(pid));
}

}  // namespace zux::os
