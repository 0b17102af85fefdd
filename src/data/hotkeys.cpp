/*
 * Offers three diagnostic displays on Alt+F5, Alt+F6 and Alt+F7: version notes with memory
 * figures, the procedure call stack, and the number of files that can be opened. INST_BAJERY binds
 * them to the keys. The first two gather their text and draw it through showBox, which restores
 * the screen afterwards, while the third uses the frontend's alert. A separate function switches
 * the height of a headless screen.
 */
#include "data/hotkeys.hpp"

#include <sys/resource.h>

#include <cstdio>
#include <fstream>

#include "data/frontend.hpp"
#include "data/utils.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"

namespace zux::data {

using namespace zux::literals;
namespace con = zux::console;
using eval::Value;

namespace {

std::string colourVar(const char* name, const char* fallback) {
  const auto v = eval::varValue(name);
  return v && v->isText() ? v->text() : std::string(fallback);
}

// Keeps a missing variable apart from an empty text, so DISP_LAY_W can skip a line or choose its
// fallback text.
std::optional<Value> textVar(const char* name) {
  auto v = eval::varValue(name);
  return v && v->isText() ? v : std::nullopt;
}

// Shows a box drawn by `draw`, waits for a key and puts the screen back.
template <class Draw>
void showBox(int top, int left, int bottom, int right, Draw draw) {
  // Has to come before scroll and the frame, which overwrite the area; restScreen needs the same
  // four coordinates.
  std::string saved = con::saveScreen(top, left, bottom, right);
  std::string colour = colourVar("C_1", "W/N");
  std::string previous = con::setColor(colour);
  con::scroll(top, left, bottom, right);
  con::boxDouble(top, left, bottom, right, colour);
  draw(colour);
  con::setColor(previous);
  con::inkeyWait(0);
  con::restScreen(top, left, bottom, right, saved);
}

}  // namespace

// Sizes are in kilobytes. If the status file cannot be read, the loop does not run and the sizes
// keep their defaults. An unlimited address space leaves limit at its default too; a finite one is
// converted from bytes.
MemoryFigures processMemory() {
  MemoryFigures m;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    long long kb = 0;
    if (std::sscanf(line.c_str(), "VmRSS: %lld kB", &kb) == 1) m.resident = kb;
    else if (std::sscanf(line.c_str(), "VmSize: %lld kB", &kb) == 1) m.virtualSize = kb;
  }
  struct rlimit lim {};
  if (::getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) m.limit = (long long)(lim.rlim_cur / 1024);
  return m;
}

// Moves to the next unit only above seven digits: 9999999 stays in KB, 10000000 becomes "9765 MB"
// with the remainder dropped. The test on u stops at TB, the last unit in the table.
std::string memoryFigure(long long kb) {
  const char* units[] = {" KB", " MB", " GB", " TB"};
  int u = 0;
  while (kb > 9999999 && u < 3) {
    kb /= 1024;
    ++u;
  }
  return std::to_string(kb) + units[u];
}

// Stops at the first nameless frame or after ten rows, which is what the box of DISP_LAY_S is laid
// out for: rows 3 to 12 inside a frame from 2 to 14. A frame "ABC" at 42 gives the name padded to
// 12 characters, then ":   42".
std::vector<std::string> callStackRows(const std::vector<std::pair<std::string, int>>& frames) {
  std::vector<std::string> rows;
  for (const auto& [name, line] : frames) {
    if (name.empty() || rows.size() == 10) break;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5d", line);
    rows.push_back(text::padRight(name, 12) + ":" + buf);
  }
  return rows;
}

std::string filesMessage(int files) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3d", files);
  return "   W systemie można otworzyć "_cp + buf + " zbiorow.";
}

// Works as a toggle: 50 rows become 25, and 25 become 50.
int switchedRows(int rows) { return rows > 25 ? 25 : 50; }

void DISP_LAY_W() {
  ZUX_PROCEDURE("DISP_LAY_W");
  showBox(2, 2, 9, 77, [](const std::string& colour) {
    if (const auto v = textVar("WERSJA_TB")) con::say(3, 4, "Szczegółowa wersja modułu : "_cp + v->text(), colour);
    // The second and third remarks are shown only if the first exists; without it the fallback
    // line appears even when they are set.
    if (const auto u1 = textVar("UWAGI1_TB")) {
      con::say(4, 4, u1->text(), colour);
      if (const auto u2 = textVar("UWAGI2_TB")) con::say(5, 4, u2->text(), colour);
      if (const auto u3 = textVar("UWAGI3_TB")) con::say(6, 4, u3->text(), colour);
    } else {
      con::say(5, 5, "Brak specjalnych informacji.", colour);
    }
    // The process's own figures: its resident size, its virtual size and the
    // limit of its address space ("brak": none).
    MemoryFigures m = processMemory();
    con::say(8, 4,
             "Pamięć :  Ogólnie "_cp + memoryFigure(m.resident) + "   Najw. blok " + memoryFigure(m.virtualSize) +
                 "   DOS=" + (m.limit > 0 ? memoryFigure(m.limit) : std::string("brak")),
             colour);
  });
}

void DISP_LAY_S() {
  ZUX_PROCEDURE("DISP_LAY_S");
  std::vector<std::pair<std::string, int>> frames;
  auto stack = eval::procStack();
  // Starts at 1, leaving out the first entry of the stack. The rows are built before the box is
  // drawn.
  for (std::size_t i = 1; i < stack.size(); ++i) frames.push_back({stack[i].name, stack[i].line});
  std::vector<std::string> rows = callStackRows(frames);
  showBox(2, 5, 14, 27, [&](const std::string& colour) {
    for (std::size_t i = 0; i < rows.size(); ++i) con::say(3 + int(i), 7, rows[i], colour);
  });
}

void DISP_LAY_C() {
  ZUX_PROCEDURE("DISP_LAY_C");
  alert(filesMessage(probeFileHandles(255)), {"     Naciśnij ENTER      "_cp});
}

void INST_BAJERY() {
  auto bind = [](int key, void (*fn)()) {
    // The block captures the function pointer by value, so it stays valid after bind returns.
    con::setKey(key, Value(eval::makeBlock([fn](eval::Args&) {
      fn();
      return Value();
    })));
  };
  bind(con::K_ALT_F5, DISP_LAY_W);
  bind(con::K_ALT_F6, DISP_LAY_S);
  bind(con::K_ALT_F7, DISP_LAY_C);
}

void SWITCH5025() {
  // Only a screen the program owns can change its height: the headless device does,
  // a real terminal keeps the size its user gave it.
  if (con::HeadlessBackend* device = con::headless()) {
    device->resize(switchedRows(con::desktopRows()), 80);
    con::nextKey();  // lets the console take the new size in
  }
}

}  // namespace zux::data
