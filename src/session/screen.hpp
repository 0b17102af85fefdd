#pragma once
// The finance module's screen routines: its warning box, small boxes, the bottom-row
// savers and a yes/no answer at the cursor.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::session {

// The lines of the warning box: the text split at ";" (empty pieces skipped), each cut
// to the width and centred in it.
std::vector<std::string> warningLines(const std::string& text, int width);

// The module's warning box over the bottom rows. `frame`: 0 or NIL none, 1 single,
// 2 double, or a text of frame characters. Waits for a key when `wait`, otherwise at
// most `PRNPRZER` + 0.1 seconds.
void TB_UWAGA(const std::string& text, bool wait, const eval::Value& frame = eval::Value(0));
// Clears the area, puts the cursor at its top-left corner and frames it.
void BOXC(int top, int left, int bottom, int right);
// The text at (row, col) in a cleared, framed area around it.
void PROMPT(const std::string& text, int row, int col, int extraWidth = 0);
// Two lines in a box with a tone and the pause after an error; the box then goes away.
void INFORM1(const std::string& line1, const std::string& line2);
// Saves and returns the last row, clears the row (default the last) in the colour
// (default the current one) and leaves the cursor at its start.
std::string CLEAR24(const std::optional<std::string>& colour = std::nullopt, std::optional<int> row = std::nullopt);
// Returns the row's contents (default the last row) and puts the saved text back.
std::string LINIA24(const std::optional<std::string>& saved = std::nullopt, std::optional<int> row = std::nullopt);
// A yes/no answer at the cursor; true when ended with Enter.
bool GET_TN();
// The text at a position of the current window in colour `C_I`.
void INVER(int row, int col, const std::string& text);
// The hint for choosing a menu function, on the bottom row.
void KOMWYB();

// Resets the colour, clears the screen, puts the cursor at (0, 0) and ends the process.
[[noreturn]] void QUITPROGRAM();

}  // namespace zux::session
