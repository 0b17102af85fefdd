#pragma once
// Typed access to the global variables these routines read and write. The variables
// live in the evaluator's table (stored texts and .mem files reach them by name); a
// missing variable or one of another type reads as the given default.
#include <string>
#include <string_view>
#include <vector>

namespace zux::session::globals {

std::string text(std::string_view name, std::string_view fallback = "");
double number(std::string_view name, double fallback = 0);
bool logical(std::string_view name, bool fallback = false);
// True when the variable exists and holds text.
bool isText(std::string_view name);

// The fiscal-year settings (MEMMC, MEMMM, FKMC, MEMM14) are read through the data
// layer's accessors (data/periods.hpp).
inline int MEMSYNT() { return int(number("MEMSYNT", 3)); }
// Seconds that timed messages stay on screen.
inline double PRNPRZER() { return number("PRNPRZER", 2); }
// The suite's install folder, with its closing backslash ("\\RV\\INSTAL\\" unless
// DIRINST names another).
std::string DIRINST();
// Colours.
inline std::string C_I() { return text("C_I", "W/N"); }
inline std::string C_1() { return text("C_1", "W/N"); }

// The year list and the year chosen in it.
std::vector<std::string> TT();
void setTT(const std::vector<std::string>& tt);
inline std::string R_ROK() { return text("R_ROK"); }
void setR_ROK(const std::string& start);
void setFKPREVIOUS(bool previous);

}  // namespace zux::session::globals
