/*
 * Keeps the character screens of one or more top-level windows in memory and exchanges them with a
 * device: changed cells go out, key, mouse and menu events come in. Output calls write a grid of
 * the calling thread's session and mark the state dirty; compose builds a frame of the shown
 * session and present sends the runs that differ from the frame before. Incoming events are queued
 * on a session, and readEvent takes them from there. A pumped device has a thread that draws and
 * polls; otherwise the reading thread does both. The state's mutex guards sessions, frames and
 * queues, and gOpenMu guards the swap of the state.
 */
#include "platform/console/console.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/eval/text.hpp"

namespace zux::console {
namespace {

// Main grids never get smaller than this, so a device of 20 by 60 still has a main grid of 24 by
// 80 and shows its upper left part.
constexpr int kMinRows = 24;
constexpr int kMinCols = 80;

// A grid placed on the device at top, left. The position may lie partly off the device, as compose
// clips it; the main window stays at 0, 0.
struct Window {
  int id = 0;
  Grid grid;
  int top = 0;
  int left = 0;
  std::string tag;
  std::string title;
};

// Everything one top-level window owns. Threads find their session through tlsSession, and only
// the one named by State::shown reaches the device.
struct Session {
  int id = 0;
  std::string title;
  Window main;
  // In order of opening: the last one is drawn on top and is the one output and cursor calls work
  // on.
  std::vector<std::unique_ptr<Window>> children;
  std::deque<KeyEvent> queue;
  KeyEvent last;
  std::map<int, eval::Value> bindings;
  // Event classes taken by reads that bring no mask of their own; other events are dropped when
  // they reach the front of the queue.
  int mask = INKEY_KEYBOARD;
  ColorSpec color;
  std::string colorText = "W/N,N/W,N,N,N/W";
  int cursor = SC_NORMAL;
  // Depth of nested dispBegin calls. While it is above zero, neither the pump nor a waiting
  // headless reader draws this session.
  int disp = 0;
  int menuItem = 0;   // item of the last menu event read
  int pendingMenuItem = 0;
  int mouseRow = -1;  // device cells
  int mouseCol = -1;
  // Waited on with State::mu. It is notified when events are queued, when input ends and when
  // showTopWindow brings the session up.
  std::condition_variable cv;

  Window& current() { return children.empty() ? main : *children.back(); }
};

// All that belongs to one open device. Opening another device replaces the whole object, so
// nothing in it may be held across that.
struct State {
  std::mutex mu;
  std::unique_ptr<Backend> backend;
  // The same object as backend, not owned here; null when the device is of another kind.
  HeadlessBackend* headless = nullptr;
  bool pumped = false;
  // Id 0 is the main session. It is made before the state is installed and closeTopWindow refuses
  // to remove it, so at(0) is a valid fallback.
  std::map<int, std::unique_ptr<Session>> sessions;
  int shown = 0;
  int nextSession = 1;
  int nextWindow = 1;
  // The frame last handed to the device. It may be compared with only while prevValid is set.
  Frame prev;
  bool prevValid = false;
  bool dirty = true;
  int sizeChanges = 0;  // how often the device changed its size
  // Set by the first output call that wakes the pump and cleared by the pump before it draws, so a
  // burst of output costs one wake.
  std::atomic<bool> wakePending{false};
  std::atomic<bool> stop{false};
  std::thread pump;
  int switchKey = K_ALT_TAB;
  bool inputEnded = false;
  // Called without the lock when a read that waits for ever can get no more input; what it returns
  // is handed on as the key.
  std::function<int()> onInputEnded;
  std::string dumpPath;
  std::string clipboard;
  int generation = 0;
};

std::mutex gOpenMu;
std::unique_ptr<State> gState;
std::atomic<int> gGeneration{0};
// A session id counts only together with the generation it was set under, because ids start again
// in each new state. The initial generation of -1 matches no state, as the first one installed
// gets 1.
thread_local int tlsSession = 0;
thread_local int tlsGeneration = -1;

// Opens a console on first use: the device the environment asks for or, if that fails, a headless
// one.
State& st() {
  if (!gState) {
    std::string err;
    if (!openFromEnvironment(&err)) openHeadless();
  }
  return *gState;
}

// A thread that opened no top window, or whose window was closed or belonged to an earlier state,
// works on session 0. The caller must hold s.mu for as long as it uses the reference.
Session& sessionOf(State& s) {
  if (tlsGeneration == s.generation) {
    auto it = s.sessions.find(tlsSession);
    if (it != s.sessions.end()) return *it->second;
  }
  return *s.sessions.at(0);
}

// The preset of 25 by 80 holds if the backend leaves the values alone. The limits keep a frame
// between one cell and a million.
void deviceSize(State& s, int& rows, int& cols) {
  rows = 25;
  cols = 80;
  s.backend->size(rows, cols);
  rows = std::clamp(rows, 1, 1000);
  cols = std::clamp(cols, 1, 1000);
}

std::unique_ptr<Session> makeSession(State& s, int id, std::string_view title) {
  auto ss = std::make_unique<Session>();
  ss->id = id;
  ss->title = std::string(title);
  int rows, cols;
  deviceSize(s, rows, cols);
  ss->main.grid = Grid(std::max(rows, kMinRows), std::max(cols, kMinCols));
  ss->main.id = 0;
  ss->color = ColorSpec::parse(ss->colorText, ColorSpec{});
  return ss;
}

// Paints the main grid and then the children in order of opening, so later windows cover earlier
// ones. It reads the grids, so s.mu must be held.
Frame compose(State& s) {
  Frame f;
  deviceSize(s, f.rows, f.cols);
  f.cells.assign(static_cast<std::size_t>(f.rows) * f.cols, Cell{});
  Session& ss = *s.sessions.at(s.shown);
  auto blit = [&](const Window& w) {
    for (int r = 0; r < w.grid.rows(); ++r) {
      int fr = w.top + r;
      if (fr < 0 || fr >= f.rows) continue;
      for (int c = 0; c < w.grid.cols(); ++c) {
        int fc = w.left + c;
        if (fc < 0 || fc >= f.cols) continue;
        // Cells are stored row after row: on an 80 column device, row 2 and column 5 is cell 165.
        f.cells[static_cast<std::size_t>(fr) * f.cols + fc] = w.grid.at(r, c);
      }
    }
  };
  blit(ss.main);
  for (auto& w : ss.children) blit(*w);
  Window& cw = ss.current();
  f.curRow = cw.top + cw.grid.curRow;
  f.curCol = cw.left + cw.grid.curCol;
  f.cursorShape = ss.cursor;
  // The cursor may stand one column past the last cell, or in a part of a window that is off the
  // device; there is no cell to show it on then.
  if (f.curRow < 0 || f.curRow >= f.rows || f.curCol < 0 || f.curCol >= f.cols) f.cursorShape = SC_NONE;
  return f;
}

// Hands the shown screen to the device, only the cells that changed.
void present(State& s) {
  Frame f = compose(s);
  std::vector<Run> runs;
  // Without a previous frame of the same size there is nothing to compare with. The test of full
  // comes first below, so prev is not indexed with the wrong dimensions.
  bool full = !s.prevValid || s.prev.rows != f.rows || s.prev.cols != f.cols;
  for (int r = 0; r < f.rows; ++r) {
    int c = 0;
    while (c < f.cols) {
      if (!full && f.at(r, c) == s.prev.at(r, c)) {
        ++c;
        continue;
      }
      int start = c;
      while (c < f.cols && (full || !(f.at(r, c) == s.prev.at(r, c)))) ++c;
      // One run for each unbroken stretch of changed cells: changes in columns 3, 4, 5 and 9 give
      // a run from 3 of length 3 and one from 9 of length 1.
      runs.push_back(Run{r, start, c - start});
    }
  }
  bool cursorMoved = !s.prevValid || f.curRow != s.prev.curRow || f.curCol != s.prev.curCol ||
                     f.cursorShape != s.prev.cursorShape;
  // A cursor that only moved or changed shape is sent with an empty list of runs.
  if (!runs.empty() || cursorMoved) s.backend->draw(f, runs, full);
  s.prev = std::move(f);
  s.prevValid = true;
  s.dirty = false;
}

// Output changed the cells of session ss.
void touched(State& s, Session& ss) {
  // Output to a hidden session needs no drawing now: showing it later clears prevValid, which
  // forces a full frame.
  if (ss.id != s.shown) return;
  s.dirty = true;
  if (s.pumped && ss.disp == 0 && !s.wakePending.exchange(true)) s.backend->wake();
}

// Only the main grids follow the device; child windows keep the size they were opened with.
void resizeAll(State& s) {
  int rows, cols;
  deviceSize(s, rows, cols);
  for (auto& [id, ss] : s.sessions) ss->main.grid.resize(std::max(rows, kMinRows), std::max(cols, kMinCols));
  ++s.sizeChanges;
  s.prevValid = false;
  s.dirty = true;
}

// Steps to the next higher id and wraps to the lowest: with sessions 0, 2 and 5, showing 5 leads
// to 0.
void showNext(State& s) {
  auto it = s.sessions.upper_bound(s.shown);
  if (it == s.sessions.end()) it = s.sessions.begin();
  s.shown = it->first;
  s.prevValid = false;
  s.dirty = true;
  if (s.pumped) s.backend->setTitle(it->second->title);
}

// Routes device events to the shown session.
void deliver(State& s, const std::vector<KeyEvent>& evs) {
  for (const KeyEvent& e : evs) {
    if (e.code == K_RESIZE) {
      // The grids take the new size; the shown session learns of it (a loop that
      // redraws reads it with INKEY_RESIZE, any other drops it).
      resizeAll(s);
      Session& shown = *s.sessions.at(s.shown);
      shown.queue.push_back(e);
      shown.cv.notify_all();
      continue;
    }
    // The switch key is used up here only when there is another session to go to; with a single
    // one it is queued like an ordinary key.
    if (s.switchKey != 0 && e.code == s.switchKey && s.sessions.size() > 1) {
      showNext(s);
      continue;
    }
    // Looked up again for each event, so keys that follow a switch in the same batch go to the
    // newly shown session.
    Session& ss = *s.sessions.at(s.shown);
    ss.queue.push_back(e);
    ss.cv.notify_all();
  }
}

void pumpLoop(State* s) {
  while (!s->stop) {
    {
      std::lock_guard lk(s->mu);
      // Cleared before drawing and under the lock: output that comes after this frame then raises
      // a fresh wake and isn't left undrawn.
      s->wakePending = false;
      auto it = s->sessions.find(s->shown);
      if (s->dirty && it != s->sessions.end() && it->second->disp == 0) present(*s);
    }
    std::vector<KeyEvent> evs;
    // Polls without the lock, so other threads can write to their grids meanwhile; they call wake
    // to get the loop round to drawing again.
    bool alive = s->backend->poll(evs, -1);
    std::lock_guard lk(s->mu);
    deliver(*s, evs);
    if (!alive) {
      s->inputEnded = true;
      for (auto& [id, ss] : s->sessions) ss->cv.notify_all();
      // The terminal is gone (hang-up): nothing more can be read.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

// The thread keeps a bare pointer to the state, so it must be joined before the state is
// destroyed, as install and closeConsole do.
void startPump(State& s) {
  if (s.pumped) s.pump = std::thread(pumpLoop, &s);
}

// Puts the new state in place, then stops the old pump and shuts the old device down before the
// new pump starts, so two pumps never run side by side here.
void install(std::unique_ptr<State> next) {
  std::unique_ptr<State> old;
  {
    std::lock_guard lk(gOpenMu);
    old = std::move(gState);
    next->generation = ++gGeneration;
    gState = std::move(next);
  }
  if (old) {
    // Must be set before the wake, or the pump could go round once more and wait again while this
    // thread is stuck in join.
    old->stop = true;
    if (old->pumped) {
      old->backend->wake();
      if (old->pump.joinable()) old->pump.join();
    }
    old->backend->shutdown();
  }
  // The opening thread starts on the main session of the new state.
  tlsSession = 0;
  tlsGeneration = gState->generation;
  startPump(*gState);
}

// A variable that is set but empty counts as not set.
std::string envOr(const char* name, const char* def) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string(def);
}

bool dumpTo(State& s, const std::string& path);

bool matches(const KeyEvent& e, int mask) { return (eventClass(e.code) & mask) != 0; }

void takeEvent(Session& ss, const KeyEvent& e) {
  ss.last = e;
  // Menu events carry the item number in phys, where postMenuEvent puts it.
  if (e.code == K_MENUEVENT) ss.menuItem = e.phys;
  // Events without a screen position leave the last known mouse position as it was.
  if (e.row >= 0) {
    ss.mouseRow = e.row;
    ss.mouseCol = e.col;
  }
}

// Reads one event for the calling thread's session. timeoutMs: 0 no wait,
// -1 forever, >0 up to that long (the headless device never really waits).
int readEvent(int timeoutMs, int mask) {
  State& s = st();
  std::unique_lock lk(s.mu);
  Session* ssp = &sessionOf(s);
  int useMask = mask < 0 ? ssp->mask : mask;
  // Fixed once before the loop, so events that are dropped or wake-ups for nothing do not lengthen
  // the wait.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    Session& ss = *ssp;
    while (!ss.queue.empty() && !matches(ss.queue.front(), useMask)) ss.queue.pop_front();
    if (!ss.queue.empty()) {
      KeyEvent e = ss.queue.front();
      ss.queue.pop_front();
      takeEvent(ss, e);
      return e.code;
    }
    if (s.pumped) {
      if (s.inputEnded && timeoutMs < 0) {
        // The terminal has gone away: nothing will ever come.
        std::function<int()> handler = s.onInputEnded;
        // The handler may use the console itself, for instance to write a screen dump, which takes
        // this mutex; calling it with the lock held would deadlock.
        lk.unlock();
        int k = handler ? handler() : K_ESC;
        lk.lock();
        return k;
      }
      // Events still queued were served above. Once input has ended, a timed read returns at once
      // and does not sit out its time.
      if (s.inputEnded || timeoutMs == 0) return 0;
      if (timeoutMs < 0) ss.cv.wait(lk);
      else if (ss.cv.wait_until(lk, until) == std::cv_status::timeout && ss.queue.empty()) return 0;
      continue;
    }
    // Headless: the reading thread fetches from the script itself.
    if (ss.id != s.shown) {
      // Only the shown session reads the script, so a hidden one waits until it is shown or
      // something is posted to it.
      if (timeoutMs >= 0) return 0;
      ss.cv.wait(lk);
      continue;
    }
    // Draws before fetching the next key, so the device has the screen as it stood when the
    // program asked for input.
    if (s.dirty && ss.disp == 0) present(s);
    std::vector<KeyEvent> evs;
    s.backend->poll(evs, 0);
    if (!evs.empty()) {
      deliver(s, evs);
      // The batch may hold a switch key, so the events, or the turn to read, may now belong to a
      // session another thread waits for.
      for (auto& [id, other] : s.sessions) other->cv.notify_all();
      continue;
    }
    if (timeoutMs >= 0) return 0;
    // Nothing more will come from the script while we wait for ever.
    std::function<int()> handler = s.onInputEnded;
    lk.unlock();
    int k = handler ? handler() : K_ESC;
    lk.lock();
    // Recorded like a key that was read, so lastKey reports it too.
    KeyEvent e;
    e.code = k;
    takeEvent(*ssp, e);
    return k;
  }
}

// Runs f on the current window under the lock and then marks the session as changed. f must not
// call the public console functions: they lock the same mutex, which is not recursive.
template <class F>
auto withWindow(F f) {
  State& s = st();
  std::lock_guard lk(s.mu);
  Session& ss = sessionOf(s);
  Window& w = ss.current();
  // A void result cannot be kept in a variable while touched runs, so the two cases are separate.
  if constexpr (std::is_void_v<decltype(f(ss, w))>) {
    f(ss, w);
    touched(s, ss);
  } else {
    auto r = f(ss, w);
    touched(s, ss);
    return r;
  }
}

// The counterpart of withWindow for work that needs no redraw, which includes setters such as
// setColor. The same ban on calling back into the console applies to f.
template <class F>
auto readSession(F f) {
  State& s = st();
  std::lock_guard lk(s.mu);
  return f(sessionOf(s));
}

// Only the part before the first comma counts: "W/R,N/W" gives "W/R". Text without a comma is used
// whole, and empty text means the session's standard colour.
Attr attrFor(Session& ss, std::string_view color) {
  if (color.empty()) return ss.color[CLR_STANDARD];
  return parseColorPair(color.substr(0, color.find(',')), ss.color[CLR_STANDARD]);
}

void defaultEndedHandlerInstall(State& s, bool exitWhenEnded) {
  if (exitWhenEnded) {
    s.onInputEnded = [] {
      const char* dump = std::getenv("ZUX_SCREEN_DUMP");
      if (dump && *dump) writeScreenDump(dump);
      // _Exit runs no destructors and no exit handlers, so buffered C output has to be flushed by
      // hand first.
      std::fflush(nullptr);
      std::_Exit(0);
      return 0;
    };
  } else {
    s.onInputEnded = []() -> int { throw std::runtime_error("headless key script ended while a key was awaited"); };
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void openConsole(std::unique_ptr<Backend> backend) {
  auto s = std::make_unique<State>();
  // Both this pointer and needsPump are taken while backend still holds the device; after the move
  // below it is null.
  s->headless = dynamic_cast<HeadlessBackend*>(backend.get());
  s->pumped = backend->needsPump();
  s->backend = std::move(backend);
  // Has to exist before install, which may start the pump, and compose looks the shown session up
  // without a check.
  s->sessions[0] = makeSession(*s, 0, "");
  defaultEndedHandlerInstall(*s, false);
  install(std::move(s));
}

// The reference holds until the console is closed or replaced by another.
HeadlessBackend& openHeadless(int rows, int cols) {
  auto b = std::make_unique<HeadlessBackend>(rows, cols);
  HeadlessBackend& ref = *b;
  openConsole(std::move(b));
  return ref;
}

// Chooses the device from ZUX_CONSOLE, ZUX_KEYS and ZUX_CONSOLE_SIZE. The new console is installed
// only once the device and key script are ready, so on false a console that was open stays in
// place.
bool openFromEnvironment(std::string* error) {
  std::string kind = envOr("ZUX_CONSOLE", "");
  std::string keysFile = envOr("ZUX_KEYS", "");
  // A key script alone is enough to ask for the headless device; with ZUX_CONSOLE set to
  // "terminal" the script is not read unless the terminal fails, and then an error is returned
  // instead.
  bool wantHeadless = kind == "headless" || (kind.empty() && !keysFile.empty());
  if (!wantHeadless && kind != "" && kind != "terminal") {
    if (error) *error = "ZUX_CONSOLE: unknown device " + kind;
    return false;
  }
  if (!wantHeadless) {
    std::string err;
    // A program started with a pipe for input or a file for output (a module
    // the launcher started) still has its screen on the controlling terminal.
    int ttyFd = -1;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) ttyFd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    auto term = ttyFd >= 0 ? makeTerminalBackend(&err, ttyFd, ttyFd) : makeTerminalBackend(&err);
    if (!term && ttyFd >= 0) ::close(ttyFd);  // else the device reads it for the process's life
    if (term) {
      openConsole(std::move(term));
      defaultEndedHandlerInstall(*gState, true);
      gState->dumpPath = envOr("ZUX_SCREEN_DUMP", "");
      return true;
    }
    // Asked for, or run in a terminal that cannot be used: an error, not a screen
    // nobody sees.
    if (kind == "terminal" || (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) {
      if (error) *error = err;
      return false;
    }
  }
  int rows = 25, cols = 80;
  std::string size = envOr("ZUX_CONSOLE_SIZE", "");
  if (!size.empty()) {
    int r = 0, c = 0;
    // Rows come first: "50x132" gives 50 rows and 132 columns. Text that does not fit, such as
    // "80" or "0x80", leaves 25 by 80.
    if (std::sscanf(size.c_str(), "%dx%d", &r, &c) == 2 && r > 0 && c > 0 && r <= 1000 && c <= 1000) {
      rows = r;
      cols = c;
    }
  }
  auto b = std::make_unique<HeadlessBackend>(rows, cols);
  if (!keysFile.empty()) {
    std::ifstream in(keysFile, std::ios::binary);
    if (!in) {
      if (error) *error = "ZUX_KEYS: cannot read " + keysFile;
      return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
      b->script(parseKeyScript(ss.str()));
    } catch (const std::exception& e) {
      if (error) *error = std::string("ZUX_KEYS: ") + e.what();
      return false;
    }
  }
  openConsole(std::move(b));
  defaultEndedHandlerInstall(*gState, true);
  gState->dumpPath = envOr("ZUX_SCREEN_DUMP", "");
  return true;
}

// Stops the pump before the backend is suspended, so that no thread of the console draws or polls
// in the meantime. Sessions and grids stay as they are; without a pump this does nothing.
void suspendDevice() {
  std::lock_guard open(gOpenMu);
  if (!gState || !gState->pumped) return;
  State& s = *gState;
  s.stop = true;
  s.backend->wake();
  if (s.pump.joinable()) s.pump.join();
  s.backend->suspend();
}

void resumeDevice() {
  // A pump that can still be joined was never suspended, so an unmatched call does nothing.
  std::lock_guard open(gOpenMu);
  if (!gState || !gState->pumped || gState->pump.joinable()) return;
  State& s = *gState;
  s.backend->resume();
  {
    std::lock_guard lk(s.mu);
    // The terminal may show something else by now, so the next frame is sent whole.
    s.prevValid = false;
    s.dirty = true;
  }
  // Must be cleared before the thread starts, or its loop would end at once.
  s.stop = false;
  startPump(s);
  s.backend->wake();
}

// Takes the state out first, so a later console call opens a new one through st(). The dump comes
// after the pump has ended but before shutdown, because compose still asks the backend for its
// size.
void closeConsole() {
  std::unique_ptr<State> old;
  {
    std::lock_guard lk(gOpenMu);
    old = std::move(gState);
  }
  if (!old) return;
  old->stop = true;
  if (old->pumped) {
    old->backend->wake();
    if (old->pump.joinable()) old->pump.join();
  }
  if (!old->dumpPath.empty()) dumpTo(*old, old->dumpPath);
  old->backend->shutdown();
}

bool isOpen() { return gState != nullptr; }

HeadlessBackend* headless() { return gState ? gState->headless : nullptr; }

void setInputEndedHandler(std::function<int()> handler) {
  State& s = st();
  std::lock_guard lk(s.mu);
  s.onInputEnded = std::move(handler);
}

// Does not open a console for the sake of the dump; with none open it returns false.
bool writeScreenDump(const std::string& path) {
  if (!gState) return false;
  return dumpTo(*gState, path);
}

namespace {
bool dumpTo(State& s, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  Frame f;
  {
    // The lock covers only the copy of the screen; converting and writing to disk happen without
    // holding up the other threads.
    std::lock_guard lk(s.mu);
    f = compose(s);
  }
  for (int r = 0; r < f.rows; ++r) {
    std::string row;
    for (int c = 0; c < f.cols; ++c) row += static_cast<char>(f.at(r, c).ch);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    // Trailing blanks are cut but each row still gets its line, so line n of the file is row n of
    // the screen.
    out << text::toUtf8(row) << '\n';
  }
  return static_cast<bool>(out);
}
}  // namespace

// ---------------------------------------------------------------------------

int maxRow() {
  return readSession([](Session& ss) { return ss.current().grid.rows() - 1; });
}
int maxCol() {
  return readSession([](Session& ss) { return ss.current().grid.cols() - 1; });
}
int sizeChanges() {
  // A running count, so a caller can keep the value it last saw and compare to learn of a resize
  // without reading events.
  State& s = st();
  std::lock_guard lk(s.mu);
  return s.sizeChanges;
}

// The device's own size, unlike maxRow: on a device of 20 rows this is 20, while the main window
// still has rows 0 to 23.
int desktopRows() {
  State& s = st();
  std::lock_guard lk(s.mu);
  int r, c;
  deviceSize(s, r, c);
  return r;
}
int desktopCols() {
  State& s = st();
  std::lock_guard lk(s.mu);
  int r, c;
  deviceSize(s, r, c);
  return c;
}

void setPos(int r, int c) {
  withWindow([&](Session&, Window& w) {
    w.grid.curRow = std::clamp(r, 0, w.grid.rows() - 1);
    // The column may be one past the last cell, where text that fills the row leaves the cursor:
    // in 80 columns, 200 becomes 80.
    w.grid.curCol = std::clamp(c, 0, w.grid.cols());
  });
}
int row() {
  return readSession([](Session& ss) { return ss.current().grid.curRow; });
}
int col() {
  return readSession([](Session& ss) { return ss.current().grid.curCol; });
}

// Returns the previous text so the caller can set it again later. Cells already written keep their
// attributes; the new colours apply to later output.
std::string setColor(std::string_view spec) {
  return readSession([&](Session& ss) {
    std::string prev = ss.colorText;
    // An empty colour text puts the standard colours back.
    std::string text = spec.empty() ? std::string("W/N,N/W,N,N,N/W") : std::string(spec);
    ss.color = ColorSpec::parse(text, spec.empty() ? ColorSpec{} : ss.color);
    ss.colorText = text;
    return prev;
  });
}
std::string getColor() {
  return readSession([](Session& ss) { return ss.colorText; });
}
Attr colorAttr(int slot) {
  return readSession([&](Session& ss) { return ss.color[slot]; });
}

// Writes at the cursor and moves it behind the text, staying in the same row.
void devOut(std::string_view t, std::string_view color) {
  withWindow([&](Session& ss, Window& w) {
    int end = w.grid.put(w.grid.curRow, w.grid.curCol, t, attrFor(ss, color));
    w.grid.curCol = std::clamp(end, 0, w.grid.cols());
  });
}

void say(int r, int c, std::string_view t, std::string_view color) {
  withWindow([&](Session& ss, Window& w) {
    int end = w.grid.put(r, c, t, attrFor(ss, color));
    w.grid.curRow = std::clamp(r, 0, w.grid.rows() - 1);
    w.grid.curCol = std::clamp(end, 0, w.grid.cols());
  });
}

// Leaves the cursor where it is, unlike say.
void dispOutAt(int r, int c, std::string_view t, Attr a) {
  withWindow([&](Session&, Window& w) { w.grid.put(r, c, t, a); });
}

// Writes below open child windows: compose paints them after the main grid, so they still cover
// this text.
void dispOutAtMain(int r, int c, std::string_view t, Attr a) {
  withWindow([&](Session& ss, Window&) { ss.main.grid.put(r, c, t, a); });
}

void box(int top, int left, int bottom, int right, std::string_view frame, std::string_view color) {
  withWindow([&](Session& ss, Window& w) {
    w.grid.box(top, left, bottom, right, frame, attrFor(ss, color));
    // The cursor ends just inside the upper left corner of the box.
    w.grid.curRow = std::clamp(top + 1, 0, w.grid.rows() - 1);
    w.grid.curCol = std::clamp(left + 1, 0, w.grid.cols());
  });
}
void boxSingle(int t, int l, int b, int r, std::string_view color) { box(t, l, b, r, B_SINGLE, color); }
void boxDouble(int t, int l, int b, int r, std::string_view color) { box(t, l, b, r, B_DOUBLE, color); }

void scroll(int top, int left, int bottom, int right, int v, int h) {
  withWindow([&](Session& ss, Window& w) { w.grid.scroll(top, left, bottom, right, v, h, ss.color[CLR_STANDARD]); });
}

void clearScreen() {
  withWindow([&](Session& ss, Window& w) {
    w.grid.fill(0, 0, w.grid.rows() - 1, w.grid.cols() - 1, ' ', ss.color[CLR_STANDARD]);
    w.grid.curRow = 0;
    w.grid.curCol = 0;
  });
}

std::string saveScreen(int top, int left, int bottom, int right) {
  return readSession([&](Session& ss) { return ss.current().grid.save(top, left, bottom, right); });
}
void restScreen(int top, int left, int bottom, int right, std::string_view image) {
  withWindow([&](Session&, Window& w) { w.grid.restore(top, left, bottom, right, image); });
}

std::string screenRow(int r) {
  return readSession([&](Session& ss) { return ss.current().grid.rowText(r); });
}
uint8_t charAt(int r, int c) {
  return readSession([&](Session& ss) -> uint8_t {
    const Grid& g = ss.current().grid;
    return g.inside(r, c) ? g.at(r, c).ch : 0;
  });
}
Attr attrAt(int r, int c) {
  return readSession([&](Session& ss) -> Attr {
    const Grid& g = ss.current().grid;
    return g.inside(r, c) ? g.at(r, c).attr : 0;
  });
}

int setCursor(int shape) {
  // Goes through withWindow because the shape is part of the frame, so a change has to reach the
  // device.
  return withWindow([&](Session& ss, Window&) {
    int prev = ss.cursor;
    ss.cursor = std::clamp(shape, 0, 4);
    return prev;
  });
}
int cursorShape() {
  return readSession([](Session& ss) { return ss.cursor; });
}

void dispBegin() {
  readSession([](Session& ss) { return ++ss.disp; });
}
void dispEnd() {
  State& s = st();
  std::lock_guard lk(s.mu);
  Session& ss = sessionOf(s);
  // A call without a matching dispBegin leaves the count at zero but still brings the screen up to
  // date.
  if (ss.disp > 0) --ss.disp;
  if (ss.disp == 0 && ss.id == s.shown) {
    if (s.pumped) {
      s.dirty = true;
      if (!s.wakePending.exchange(true)) s.backend->wake();
    } else {
      present(s);
    }
  }
}
int dispCount() {
  return readSession([](Session& ss) { return ss.disp; });
}

void setTitle(std::string_view t) {
  State& s = st();
  std::lock_guard lk(s.mu);
  Session& ss = sessionOf(s);
  Window& w = ss.current();
  // Only a main window's title goes to the device, and only while its session is shown; a child's
  // title is just kept with the child.
  if (&w == &ss.main) ss.title = std::string(t);
  w.title = std::string(t);
  if (ss.id == s.shown && &w == &ss.main) s.backend->setTitle(ss.title);
}
std::string title() {
  // openTopWindow sets the title on the session and not on its main window, so the main window
  // falls back to it. A child with an empty title reports it as empty.
  return readSession([](Session& ss) { return ss.current().title.empty() && ss.children.empty() ? ss.title : ss.current().title; });
}

void tone(double hz, double ticks) {
  State& s = st();
  {
    std::lock_guard lk(s.mu);
    s.backend->tone(hz, ticks);
  }
  // Sleeps after the lock is released, so drawing goes on during the tone. There are 18.2 ticks to
  // a second: 9.1 ticks wait 500 ms, and 200 or more do not wait.
  if (s.pumped && ticks > 0 && ticks < 200)
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(ticks * 1000 / 18.2)));
}

void setClipboard(std::string_view t) {
  State& s = st();
  std::lock_guard lk(s.mu);
  s.clipboard = std::string(t);
  s.backend->setClipboard(s.clipboard);
}

std::string clipboard() {
  State& s = st();
  std::lock_guard lk(s.mu);
  // Gives back the text last set through setClipboard; the device is not asked.
  return s.clipboard;
}

std::string shownRowUtf8(int r) {
  State& s = st();
  std::lock_guard lk(s.mu);
  // Composed afresh from the shown session, whichever thread calls, so changes not yet drawn are
  // included. screenRow differs: it reads the caller's own current window.
  Frame f = compose(s);
  if (r < 0 || r >= f.rows) return {};
  std::string row;
  for (int c = 0; c < f.cols; ++c) row += static_cast<char>(f.at(r, c).ch);
  return text::toUtf8(row);
}

Cell shownCell(int r, int c) {
  State& s = st();
  std::lock_guard lk(s.mu);
  Frame f = compose(s);
  if (r < 0 || c < 0 || r >= f.rows || c >= f.cols) return Cell{};
  return f.at(r, c);
}

void refresh() {
  State& s = st();
  std::lock_guard lk(s.mu);
  if (s.pumped) {
    // Drawing is left to the pump, which still holds back while dispBegin is in force; the other
    // branch draws at once.
    s.dirty = true;
    if (!s.wakePending.exchange(true)) s.backend->wake();
  } else {
    present(s);
  }
}

// ---------------------------------------------------------------------------

int inkey() { return readEvent(0, -1); }

int inkeyWait(double seconds, int mask) {
  // Zero or less means wait for ever. Below, very short times are raised to 1 ms, because 0.0005 s
  // would be cut to 0, which readEvent takes as no wait.
  if (seconds <= 0) return readEvent(-1, mask);
  return readEvent(std::max(1, static_cast<int>(seconds * 1000)), mask);
}

int lastKey() {
  return readSession([](Session& ss) { return ss.last.code; });
}
KeyEvent lastEvent() {
  return readSession([](Session& ss) { return ss.last; });
}
void setLastKey(int code) {
  readSession([&](Session& ss) {
    // The other fields go back to their defaults, so modifiers and position of the earlier event
    // do not cling to the new code.
    ss.last = KeyEvent{};
    ss.last.code = code;
    return 0;
  });
}

// Looks at the next wanted key without taking it, though unwanted events ahead of it are dropped
// for good. With no pump running, an empty queue is first filled by one poll.
int nextKey() {
  State& s = st();
  std::lock_guard lk(s.mu);
  Session& ss = sessionOf(s);
  if (ss.queue.empty() && !s.pumped && ss.id == s.shown) {
    std::vector<KeyEvent> evs;
    s.backend->poll(evs, 0);
    deliver(s, evs);
  }
  while (!ss.queue.empty() && !matches(ss.queue.front(), ss.mask)) ss.queue.pop_front();
  return ss.queue.empty() ? 0 : ss.queue.front().code;
}

// Replaces whatever was queued, one event for each byte.
void keyboard(std::string_view cp852) {
  readSession([&](Session& ss) {
    ss.queue.clear();
    for (char c : cp852) {
      KeyEvent e;
      // Without the cast, bytes from 128 up could come out negative where char is signed: 0x82 has
      // to be 130, not -126.
      e.code = static_cast<unsigned char>(c);
      e.phys = e.code;
      ss.queue.push_back(e);
    }
    ss.cv.notify_all();
    return 0;
  });
}

void pushKey(int code) { pushKeys({code}); }

// Adds behind what is already queued, where keyboard starts afresh.
void pushKeys(const std::vector<int>& codes) {
  readSession([&](Session& ss) {
    for (int c : codes) {
      KeyEvent e;
      e.code = c;
      ss.queue.push_back(e);
    }
    ss.cv.notify_all();
    return 0;
  });
}

void clearKeys() {
  readSession([](Session& ss) {
    ss.queue.clear();
    return 0;
  });
}

int setEventMask(int mask) {
  return readSession([&](Session& ss) {
    int prev = ss.mask;
    // Zero or a negative mask changes nothing, which makes setEventMask(0) a way to read the
    // current one.
    if (mask > 0) ss.mask = mask & INKEY_ALL;
    return prev;
  });
}

// These report the modifiers of the last event read, not the state of the keyboard at this moment.
bool shiftHeld() { return lastEvent().mods & MOD_SHIFT; }
bool ctrlHeld() { return lastEvent().mods & MOD_CTRL; }
bool altHeld() { return lastEvent().mods & MOD_ALT; }
bool keyHeld(int key) {
  KeyEvent e = lastEvent();
  if (key == MOD_SHIFT || key == MOD_CTRL || key == MOD_ALT) return (e.mods & key) != 0;
  return e.phys == key && key != 0;
}

// A nil binding removes the key. The earlier binding is returned, nil if there was none, so a
// caller can put it back.
eval::Value setKey(int code, eval::Value binding) {
  return readSession([&](Session& ss) {
    eval::Value prev;
    auto it = ss.bindings.find(code);
    if (it != ss.bindings.end()) prev = it->second;
    if (binding.isNil()) {
      if (it != ss.bindings.end()) ss.bindings.erase(it);
    } else {
      ss.bindings[code] = std::move(binding);
    }
    return prev;
  });
}
eval::Value getKey(int code) {
  return readSession([&](Session& ss) {
    auto it = ss.bindings.find(code);
    return it == ss.bindings.end() ? eval::Value() : it->second;
  });
}
bool hasKey(int code) {
  return readSession([&](Session& ss) { return ss.bindings.count(code) != 0; });
}

bool callKey(int code, eval::Args& args) {
  // getKey has released the lock by the time the block runs, so the block can use the console.
  eval::Value b = getKey(code);
  if (!b.isBlock()) return false;
  b.block()->call(args);
  return true;
}

bool postKey(int topWindow, int code) {
  State& s = st();
  std::lock_guard lk(s.mu);
  // Goes straight to the named session, shown or not, and past deliver, so the switch key has no
  // special effect here.
  auto it = s.sessions.find(topWindow);
  if (it == s.sessions.end()) return false;
  KeyEvent e;
  e.code = code;
  it->second->queue.push_back(e);
  it->second->cv.notify_all();
  return true;
}

bool postMenuEvent(int topWindow, int item) {
  State& s = st();
  std::lock_guard lk(s.mu);
  auto it = s.sessions.find(topWindow);
  if (it == s.sessions.end()) return false;
  KeyEvent e;
  e.code = K_MENUEVENT;
  e.phys = item;
  it->second->queue.push_back(e);
  it->second->cv.notify_all();
  return true;
}

int lastMenuItem() {
  return readSession([](Session& ss) { return ss.menuItem; });
}

int mouseRow() {
  // Positions are stored in device cells and turned into window cells on reading: device row 12 in
  // a child whose top is 10 gives 2.
  return readSession([](Session& ss) { return ss.mouseRow < 0 ? -1 : ss.mouseRow - ss.current().top; });
}
int mouseCol() {
  return readSession([](Session& ss) { return ss.mouseCol < 0 ? -1 : ss.mouseCol - ss.current().left; });
}

// ---------------------------------------------------------------------------

int openChild(int top, int left, int rows, int cols, std::string_view tag, std::string_view t) {
  State& s = st();
  std::lock_guard lk(s.mu);
  Session& ss = sessionOf(s);
  auto w = std::make_unique<Window>();
  // Ids count up across all sessions and are not used again while this state is open.
  w->id = s.nextWindow++;
  w->grid = Grid(std::clamp(rows, 1, 1000), std::clamp(cols, 1, 1000));
  w->grid.fill(0, 0, w->grid.rows() - 1, w->grid.cols() - 1, ' ', ss.color[CLR_STANDARD]);
  w->top = top;
  w->left = left;
  w->tag = std::string(tag);
  w->title = std::string(t);
  int id = w->id;
  ss.children.push_back(std::move(w));
  touched(s, ss);
  return id;
}

bool closeChild() {
  State& s = st();
  std::lock_guard lk(s.mu);
  Session& ss = sessionOf(s);
  if (ss.children.empty()) return false;
  // Each window has its own grid, so what lay beneath shows again at the next drawing without
  // having been saved.
  ss.children.pop_back();
  touched(s, ss);
  return true;
}

int childCount() {
  return readSession([](Session& ss) { return static_cast<int>(ss.children.size()); });
}
std::string currentTag() {
  return readSession([](Session& ss) { return ss.current().tag; });
}
std::vector<int> childrenWithTag(std::string_view tag) {
  return readSession([&](Session& ss) {
    std::vector<int> ids;
    for (auto& w : ss.children)
      if (w->tag == tag) ids.push_back(w->id);
    return ids;
  });
}
int windowTop() {
  return readSession([](Session& ss) { return ss.current().top; });
}
int windowLeft() {
  return readSession([](Session& ss) { return ss.current().left; });
}

// ---------------------------------------------------------------------------

int openTopWindow(std::string_view t) {
  State& s = st();
  std::lock_guard lk(s.mu);
  int id = s.nextSession++;
  s.sessions[id] = makeSession(s, id, t);
  // Looked up before the thread is moved to the new session, so the colours come from the window
  // it was opened from.
  Session& parent = sessionOf(s);
  s.sessions[id]->colorText = parent.colorText;
  s.sessions[id]->color = parent.color;
  tlsSession = id;
  tlsGeneration = s.generation;
  s.shown = id;
  s.prevValid = false;
  s.dirty = true;
  s.backend->setTitle(std::string(t));
  if (s.pumped && !s.wakePending.exchange(true)) s.backend->wake();
  return id;
}

void closeTopWindow() {
  State& s = st();
  std::lock_guard lk(s.mu);
  Session& ss = sessionOf(s);
  // The main session stays for as long as the console is open.
  if (ss.id == 0) return;
  int id = ss.id;
  if (s.shown == id) {
    // Another session must be the shown one before this one is erased, since compose and deliver
    // look up the shown id without a check.
    s.shown = 0;
    s.prevValid = false;
    s.dirty = true;
    s.backend->setTitle(s.sessions.at(0)->title);
    // The main window's reader may be waiting for its turn: on the headless
    // device nothing else would wake it, and it alone reads the script on.
    s.sessions.at(0)->cv.notify_all();
    if (s.pumped && !s.wakePending.exchange(true)) s.backend->wake();
  }
  s.sessions.erase(id);
  tlsSession = 0;
}

int currentTopWindow() {
  return readSession([](Session& ss) { return ss.id; });
}

bool showTopWindow(int id) {
  State& s = st();
  std::lock_guard lk(s.mu);
  auto it = s.sessions.find(id);
  if (it == s.sessions.end()) return false;
  // Changes only what is on the device and who gets its input; the calling thread goes on writing
  // to its own session.
  s.shown = id;
  s.prevValid = false;
  s.dirty = true;
  s.backend->setTitle(it->second->title);
  it->second->cv.notify_all();
  if (s.pumped && !s.wakePending.exchange(true)) s.backend->wake();
  return true;
}

int shownTopWindow() {
  State& s = st();
  std::lock_guard lk(s.mu);
  return s.shown;
}

std::vector<int> topWindows() {
  State& s = st();
  std::lock_guard lk(s.mu);
  std::vector<int> ids;
  for (auto& [id, ss] : s.sessions) ids.push_back(id);
  return ids;
}

std::string topWindowTitle(int id) {
  State& s = st();
  std::lock_guard lk(s.mu);
  auto it = s.sessions.find(id);
  return it == s.sessions.end() ? std::string() : it->second->title;
}

int setSwitchKey(int code) {
  State& s = st();
  std::lock_guard lk(s.mu);
  int prev = s.switchKey;
  // Zero turns switching by key off, as deliver tests for it.
  s.switchKey = code;
  return prev;
}

}  // namespace zux::console
