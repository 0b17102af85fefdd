#pragma once
// One input event as the console delivers it: the inkey code, the modifier keys
// held with it (as far as the terminal tells), the physical key it came from, and
// for mouse events the cell it happened at.
#include <cstdint>

namespace zux::console {

enum Mod : uint8_t {
  MOD_SHIFT = 1,
  MOD_CTRL = 2,
  MOD_ALT = 4,
};

struct KeyEvent {
  int code = 0;
  uint8_t mods = 0;
  // The key the event came from, in base form: K_END for Ctrl+End (code 23) but 'W'
  // for Ctrl+W (also 23); the button event for mouse events. 0 when not known.
  int phys = 0;
  int row = -1;  // mouse events: the terminal cell (0-based); -1 otherwise
  int col = -1;
};

}  // namespace zux::console
