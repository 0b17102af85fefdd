#pragma once
// A detached tmux session on a socket of its own, for the tests that run a
// program in a real terminal: the command runs in a pane (100x30 unless told),
// keys are typed
// with send-keys and the pane is read back. The server goes with the object.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/capture.hpp"

namespace zux::testing {

// The text as one word of the shell.
inline std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class TmuxSession {
 public:
  // Whether tmux is installed (without it the terminal tests are skipped).
  static bool available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

  // `name` and the process id name the socket.
  explicit TmuxSession(const std::string& name) : sock_(name + std::to_string(::getpid())) {}
  ~TmuxSession() { kill(); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Runs the shell command in a new session; with `keepPane` the pane stays
  // when its process has ended, so that its state can be read. True when the
  // session started.
  bool start(const std::string& command, bool keepPane = false, int cols = 100, int rows = 30) {
    // The option is set before the pane exists: set afterwards, a program that
    // ends at once dies before it and tmux keeps no exit status for the pane.
    const std::string keep = keepPane ? " start-server \\; set-option -g remain-on-exit on \\;" : "";
    return std::system((tmux() + " -f /dev/null" + keep + " new-session -d -x " + std::to_string(cols) + " -y " +
                        std::to_string(rows) + " " + shellQuoted(command))
                           .c_str()) == 0;
  }
  // Ends the server and whatever runs in it.
  void kill() { run("kill-server >/dev/null 2>&1"); }

  // A tmux command on this session's server; its exit status / its output.
  int run(const std::string& args) const { return std::system((tmux() + " " + args).c_str()); }
  std::string output(const std::string& args) const { return capture(tmux() + " " + args); }

  // The pane's text (UTF-8), with the colour escapes when asked.
  std::string pane(bool escapes = false) const {
    return output(std::string("capture-pane -p ") + (escapes ? "-e " : "") + "-t 0");
  }
  // Waits (up to thirty seconds: a sanitizer build on a busy machine starts
  // slowly) until the pane shows the UTF-8 text.
  bool waitFor(const std::string& text) const {
    for (int i = 0; i < 600; ++i) {
      if (pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Types keys: send-keys arguments ("Enter", "M-Tab", "-l text").
  void keys(const std::string& args) const { run("send-keys -t 0 " + args); }

 private:
  std::string tmux() const { return "tmux -u -L " + sock_; }
  std::string sock_;
};

}  // namespace zux::testing
