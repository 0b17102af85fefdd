#pragma once
// The program entry and the full module's start-up loop: the command words, the
// session's global variables, the end of work, the change of data set from the
// menu, the print-file tool, the width-template repair and the program
// information box.
#include <functional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"
#include "session/finish.hpp"

namespace zux::startup {

// Exit status of the program after the error box of an unknown command word.
inline constexpr int kBadParameterStatus = session::kExitBadParameter;

// What the command words ask for: the mode ("FKADM" the full module, "FKWYDR"
// the reports mode, "PK" the booking generator; empty for an unknown word) and
// the KEYB= word handed to it.
struct EntryMode {
  std::string mode;
  eval::Value keyWord;
};
EntryMode entryMode(const eval::Value& first, const eval::Value& second);

// The entry: dispatches by the first command word. Returns the exit status when
// the chosen mode returns (the full module never does).
int FK(const eval::Value& first, const eval::Value& second);
int MAIN(const eval::Value& first, const eval::Value& second);

// The full finance module: identity, login, data set, settings, main menu; ends
// the process.
[[noreturn]] void FKADM(const eval::Value& install, const eval::Value& unused, const eval::Value& keyWord);

// Declares the global variables of the module's start-up (kept when present).
void declareEntryGlobals(bool install);

// End of work: true when the module may end.
bool KONIECPRACY();
// Change of branch or data set from the menu.
bool WYB_ZEST();
// The external print-file tool on the current folder's print files.
bool WYD_ZB();
// Rebuilds the width template table from the width variables.
bool POPRAW_WZOR();
// Points the folders of an entry's index list at the archival year's "00_FIN".
bool MODYARCH(eval::Value& entry);

// The program information box and its lines.
std::vector<std::string> infoLines();
void INFOPROGRAMU();

// The end of the program with the status: the quit handler when one is
// installed (tests; it must not return), otherwise the one end of the program
// (session::finishProgram: the trace slots written, the tables closed, the
// screen cleared, the terminal restored, the process ended).
using FinishHandler = std::function<void(int status)>;
void setFinishHandler(FinishHandler handler);
[[noreturn]] void finishProgram(int status);

// Rights as the menus read them from the login service: the current user's
// level is at most n (USER_RIGHT), the user is the administrator (USER_STR " 0").
bool userRight(int n);
bool isAdministrator();

// Registers FK, MAIN, FKADM, KONIECPRACY ... and every menu with the evaluator.
void registerEntryFunctions();

}  // namespace zux::startup
