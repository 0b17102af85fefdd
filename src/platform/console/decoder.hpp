#pragma once
// Turns the bytes a terminal sends into key and mouse events: UTF-8 text (Polish
// letters arrive as their code page 852 codes), control characters, the escape
// sequences of xterm, tmux/screen and the Linux console, SGR and X10 mouse reports,
// and Esc followed by a key within a short time as Alt+key. Any byte sequence is
// accepted: what cannot be understood is dropped, never left to grow.
//
// Time is passed in by the caller (milliseconds of any monotonic clock), so that the
// decoder itself reads no clock and behaves the same under test.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/event.hpp"

namespace zux::console {

class InputDecoder {
 public:
  // How long a lone Esc waits for a following key before it counts as Esc itself.
  void setEscDelay(int ms) { escDelay_ = ms < 0 ? 0 : ms; }
  int escDelay() const { return escDelay_; }

  // Decodes the bytes that arrived at `now`; complete events are appended to `out`.
  void feed(std::string_view bytes, int64_t now, std::vector<KeyEvent>& out);
  // Delivers what waited long enough (a lone Esc, a broken sequence is dropped).
  void tick(int64_t now, std::vector<KeyEvent>& out);
  // When tick() should be called next; -1 when nothing waits.
  int64_t deadline() const;
  // Delivers or drops everything pending, as if the wait had passed.
  void flush(std::vector<KeyEvent>& out);

 private:
  enum class Step { Done, NeedMore };
  Step decodeOne(std::size_t& pos, bool final, std::vector<KeyEvent>& out);
  Step decodeEscape(std::size_t& pos, bool final, std::vector<KeyEvent>& out);
  Step decodeCsi(std::size_t& pos, bool final, std::vector<KeyEvent>& out, uint8_t extraMods);
  void mouse(int b, int x, int y, bool release, std::vector<KeyEvent>& out);
  void run(bool final, std::vector<KeyEvent>& out);

  std::string pending_;
  int64_t since_ = 0;
  int64_t now_ = 0;
  int escDelay_ = 300;
  // Mouse state for double clicks and drags.
  int buttonsDown_ = 0;
  int lastClickButton_ = -1;
  int lastClickRow_ = -1, lastClickCol_ = -1;
  int64_t lastClickAt_ = -100000;
};

// The inkey code of a base key with modifiers: base is one of K_UP, K_DOWN, K_LEFT,
// K_RIGHT, K_HOME, K_END, K_PGUP, K_PGDN, K_INS, K_DEL, K_TAB, K_ENTER, K_BS, K_ESC or a
// function key number given as fKey(n).
int keyWithMods(int base, uint8_t mods);
// Alt+character: the Alt code of a letter or digit; 0 when it has none.
int altCode(unsigned char c);

}  // namespace zux::console
