#pragma once
// The finance module's month routines as the rest of the program calls them: they read
// and set the session's globals and use the data layer's period conversions.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::session {

// Today's date from the clock.
eval::Date today();

std::string DATE2RRRRMM();
// The entries of the current data set's archive root.
std::vector<std::string> WEZ_KAT();
// `TT` := the year list (with the current year when asked, then setting *flag). True.
bool TWORZTT(bool withCurrent, bool* flag = nullptr);
// The year list, shown when the current year is in it. True.
bool SPRKAT(bool withCurrent);
// Shows the year list and applies the choice (`R_ROK`, the closing-period label,
// `FKPREVIOUS`). True.
bool LISTKAT();
// The last month of the current fiscal year as "yyyy/mm"; nothing when not found.
std::optional<std::string> DAJ_OSTMC();
// The month-range check of a report dialog; shows the message and gives false.
bool OK_MC(const std::string& from, const std::string& to, int which, const std::string& lastMonth, bool allowEqual);
// False (with the message unless quiet) when the fiscal year is finally closed.
bool MC_NIE14(bool quiet);

// The module's warning box for a message (";" breaks lines), waiting for a key.
void showWarning(const std::string& text);

// The data layer's services these routines use.
namespace periods {
int MCFIN(const std::string& yearMonth);
std::string MCNUMPRAWD(const eval::Value& period);
void MC13(const std::string& yearMonth);
// The folder of the current data set's archive root ("09_FIN").
std::string archiveRoot();
}  // namespace periods

}  // namespace zux::session
