#pragma once
// What the form engine uses of parts of the system that are not in this version
// yet, in one place. Each is reached by its function name (data/by_name.hpp lists
// them with their parts) and does nothing (or says "Funkcja niedostępna w tej
// wersji programu.") until a function of that name is registered:
//   SET_T, UNSET_T             the register stack's navigation and hot keys
//   EWGRMACTIONS               the action menu ("F-spec")
//   ENDEWID                    saving the place into the register stack
//   F_PGETIMAGE, F_NGETIMAGE   restoring the saved place (event 18)
//   PFWYDRUK                   the callback register's print action (bar code 8)
//   ZER_DEF_KLAW, CZYT_DEF_KLAW  the user's function-key macros off and on
//   SPRINTSUM                  the page-sum report writer of the standard printout
//   MTNFORM                    the form in a register window of its own
//   HLPGET                     a text of the help dictionary
#include <string>

#include "platform/eval/value.hpp"

namespace zux::registers::pending {

void setKeys();
void unsetKeys();
void macrosOff();
void macrosOn();
void actionMenu();
bool savePlace();
// Part P's saved place (the start mode by reference) and part N's.
void restorePlaceP(eval::Value& startMode);
void restorePlaceN();
void registerPrint();
// The standard printout through the page-sum writer; the lines printed.
double pageSumReport(const eval::Value& layout, const eval::Value& report);
bool windowedFormThere();
eval::Value windowedForm(eval::Args& args);
// The help dictionary's text of a key ("" when none).
std::string helpText(const std::string& key);

}  // namespace zux::registers::pending
