#pragma once
// Diagnostic hot keys and the screen-height toggle.
#include <string>
#include <vector>

namespace zux::data {

// Alt+F5: module version, special notes and memory figures in a box.
void DISP_LAY_W();
// Alt+F6: the calling procedures, from the caller of the key handler outwards.
void DISP_LAY_S();
// Alt+F7: how many files the process may still open.
void DISP_LAY_C();
// Binds the three keys for the rest of the session.
void INST_BAJERY();
// Switches the screen between 25 and 50 rows of 80 columns.
void SWITCH5025();

// The rows of the call-stack box: at most 10, each name padded to 12, ":" and the
// line in 5 positions, stopping at the first empty name.
std::vector<std::string> callStackRows(const std::vector<std::pair<std::string, int>>& frames);
// The memory figures of DISP_LAY_W, in KB: this process's resident size
// ("Ogólnie"), its virtual size ("Najw. blok") and the limit of its address
// space ("DOS="; 0 when there is none).
struct MemoryFigures {
  long long resident = 0, virtualSize = 0, limit = 0;
};
MemoryFigures processMemory();
// A figure as the box shows it: in KB while it has at most seven digits, else in
// MB, GB or TB, with its unit.
std::string memoryFigure(long long kb);
// The text of DISP_LAY_C's alert for a number of files.
std::string filesMessage(int files);
// The rows SWITCH5025 sets for a screen of `rows` rows.
int switchedRows(int rows);

}  // namespace zux::data
