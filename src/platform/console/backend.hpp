#pragma once
// What the console needs of a device: its size, drawing the cells that changed,
// input events, a title and a tone. Two devices exist: the terminal (ncursesw) and
// the headless one (memory, keys from a queue or a file).
#include <memory>
#include <string>
#include <vector>

#include "platform/console/event.hpp"
#include "platform/console/screen.hpp"

namespace zux::console {

// A run of changed cells on one row.
struct Run {
  int row = 0;
  int col = 0;
  int len = 0;
};

struct Frame {
  int rows = 0;
  int cols = 0;
  std::vector<Cell> cells;
  int curRow = 0;
  int curCol = 0;
  int cursorShape = 1;
  const Cell& at(int r, int c) const { return cells[static_cast<std::size_t>(r) * cols + c]; }
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void size(int& rows, int& cols) = 0;
  // Shows the frame; `runs` are the cells that differ from the previous frame
  // (all of them after a size change or the first time).
  virtual void draw(const Frame& frame, const std::vector<Run>& runs, bool full) = 0;
  // Waits up to timeoutMs (-1: until something happens) and appends events.
  // Returns false when the input has ended for good.
  virtual bool poll(std::vector<KeyEvent>& out, int timeoutMs) = 0;
  // Interrupts a poll() waiting in another thread (to repaint).
  virtual void wake() {}
  // True when a thread of the console must own the device (draw and read);
  // false when any thread may call it under the console's lock.
  virtual bool needsPump() const = 0;
  virtual void setTitle(const std::string& cp852) {}
  virtual void tone(double hz, double ticks) {}
  virtual void setClipboard(const std::string& cp852) {}
  // Called once the pump has stopped and before the backend is destroyed.
  virtual void shutdown() {}
  // Gives the device back for another program and takes it again (the pump is
  // stopped in between); a device of no terminal has nothing to give.
  virtual void suspend() {}
  virtual void resume() {}
};

// The headless device: a frame in memory, keys from a script.
class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(int rows, int cols);
  void size(int& rows, int& cols) override;
  void draw(const Frame& frame, const std::vector<Run>& runs, bool full) override;
  bool poll(std::vector<KeyEvent>& out, int timeoutMs) override;
  bool needsPump() const override { return false; }
  void setTitle(const std::string& cp852) override { title_ = cp852; }
  void tone(double hz, double ticks) override { tones_.push_back({hz, ticks}); }

  // Keys to deliver, in order.
  void script(std::vector<KeyEvent> keys);
  void resize(int rows, int cols);
  const Frame& frame() const { return frame_; }
  const std::string& title() const { return title_; }
  struct Tone {
    double hz;
    double ticks;
  };
  const std::vector<Tone>& tones() const { return tones_; }
  std::size_t cellsDrawn() const { return cellsDrawn_; }

 private:
  int rows_, cols_;
  Frame frame_;
  std::vector<KeyEvent> keys_;
  std::size_t next_ = 0;
  std::string title_;
  std::vector<Tone> tones_;
  std::size_t cellsDrawn_ = 0;
};

// Parses a key script: text typed as it is (UTF-8, Polish letters included) and
// names in braces: {F2} {Enter} {Esc} {Alt+X} {Ctrl+End} {Shift+F1} {Down*3}
// {Click 5 10} {RClick 5 10} {DblClick 5 10} {WheelUp} {WheelDown} {Key 1004} {{}.
// Throws std::invalid_argument naming a brace it does not know.
std::vector<KeyEvent> parseKeyScript(const std::string& script);

// The terminal device (ncursesw) on the terminal of the given descriptors
// (standard input and output by default). Returns null when none can be opened.
std::unique_ptr<Backend> makeTerminalBackend(std::string* error, int inFd = 0, int outFd = 1);

}  // namespace zux::console
