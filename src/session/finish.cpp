#include "session/finish.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "data/trace.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "session/errorsys.hpp"

namespace zux::session {

namespace {

// Unwinds a register thread whose end was asked for; caught by runThreadBody.
struct ThreadEnd {};

struct FinishState {
  std::mutex mu;
  std::set<std::string> files;
  FinishHook hook;
  std::thread::id main;
  bool mainMarked = false;
};
// Per process, under FinishState::mu: used up to the last moment of the process.
FinishState& state() {
  static FinishState* s = new FinishState;
  return *s;
}
// Per process: the status of an end asked for by any thread (-1: none).
std::atomic<int> gRequested{-1};
// Per process: set once, when the start-up has logged the user in.
std::atomic<bool> gStarted{false};

// Commits and closes every table of the calling thread; a table that cannot be
// written any more must not stop the end.
void closeThreadTables() {
  xbase::Workspace& ws = xbase::workspace();
  for (int i = 1; i < xbase::Workspace::kMaxAreas; ++i) {
    if (!ws.used(i)) continue;
    try {
      ws.area(i).commit();
    } catch (...) {
    }
    try {
      ws.close(i);
    } catch (...) {
    }
  }
}

}  // namespace

void markMainThread() {
  FinishState& s = state();
  std::lock_guard lock(s.mu);
  s.main = std::this_thread::get_id();
  s.mainMarked = true;
}

bool isMainThread() {
  FinishState& s = state();
  std::lock_guard lock(s.mu);
  return !s.mainMarked || s.main == std::this_thread::get_id();
}

void setFinishHook(FinishHook hook) {
  std::lock_guard lock(state().mu);
  state().hook = std::move(hook);
}

void removeOnFinish(const std::string& path) {
  std::lock_guard lock(state().mu);
  state().files.insert(path);
}

void forgetOnFinish(const std::string& path) {
  std::lock_guard lock(state().mu);
  state().files.erase(path);
}

namespace {
// Per process: set once, just before the program ends.
std::mutex gLeftMu;
std::string gLeft;
std::string leftMessage() {
  std::lock_guard lock(gLeftMu);
  return gLeft;
}
}  // namespace

void leaveMessage(const std::string& cp852) {
  std::lock_guard lock(gLeftMu);
  gLeft = cp852;
}
bool messageLeft() { return !leftMessage().empty(); }

void markStarted() { gStarted = true; }

std::optional<int> endRequested() {
  int r = gRequested.load();
  return r < 0 ? std::nullopt : std::optional<int>(r);
}

void finishProgram(int status, const std::string& message) {
  closeThreadTables();
  if (!isMainThread()) {
    // Other threads still run: this one only leaves, the main thread ends the process.
    int none = -1;
    gRequested.compare_exchange_strong(none, status);
    throw ThreadEnd{};
  }
  FinishHook hook;
  std::set<std::string> files;
  {
    FinishState& s = state();
    std::lock_guard lock(s.mu);
    hook = s.hook;
    files.swap(s.files);
  }
  for (const std::string& f : files) ::unlink(f.c_str());
  if (gStarted) data::TRACEWRITE();
  const std::string left = leftMessage();
  const std::string shown = message.empty() ? left : message;
  if (console::isOpen() && left.empty()) {
    console::setColor("W/N");
    console::clearScreen();
    console::setPos(0, 0);
  }
  if (hook) hook(status, shown);
  console::closeConsole();
  if (!shown.empty()) std::fprintf(stderr, "zux: %s\n", text::toUtf8(shown).c_str());
  std::fflush(nullptr);
  std::exit(status);
}

void runThreadBody(const std::function<void()>& body) {
  try {
    try {
      body();
    } catch (const eval::RuntimeError& e) {
      fatalError(e.error());
    } catch (const std::exception& e) {
      fatalError(errorOfException(e));
    }
  } catch (const ThreadEnd&) {
  }
}

}  // namespace zux::session
