// A small program on the console layer: a coloured double box with Polish text,
// and every key read shown with its code. The terminal test drives it in tmux;
// it is also a quick way to see what a terminal sends (ZUX_CONSOLE=terminal).
#include <cstdio>
#include <string>

#include "platform/console/console.hpp"
#include "platform/eval/text.hpp"

using namespace zux::console;
using namespace zux::literals;

int main() {
  std::string err;
  if (!openFromEnvironment(&err)) {
    std::fprintf(stderr, "console: %s\n", err.c_str());
    return 1;
  }
  setColor("W+/B,N/W");
  clearScreen();
  boxDouble(1, 2, 8, 60);
  say(2, 4, "Zażółć gęślą jaźń ŻÓŁW"_cp);
  boxSingle(4, 4, 6, 30, "GR+/R");
  say(5, 6, "Esc - koniec"_cp, "GR+/R");
  say(10, 2, "Klawisz:");
  say(11, 2, "Tekst:");
  say(12, 2, "GOTOWE");
  setPos(11, 9);
  std::string typed;
  setEventMask(INKEY_ALL);
  for (;;) {
    int k = inkeyWait(0);
    if (k == K_ESC) break;
    dispBegin();
    scroll(10, 11, 10, 79);
    std::string desc = std::to_string(k);
    if (ctrlHeld()) desc += " Ctrl";
    if (altHeld()) desc += " Alt";
    if (shiftHeld()) desc += " Shift";
    if (isMouseEvent(k)) desc += " @" + std::to_string(mouseRow()) + "," + std::to_string(mouseCol());
    say(10, 11, desc);
    if (k >= 32 && k <= 255) {
      typed += static_cast<char>(k);
      say(11, 9, typed);
    }
    dispEnd();
  }
  closeConsole();
  return 0;
}
