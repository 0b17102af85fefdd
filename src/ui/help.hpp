#pragma once
// Context help: the help table TAVOHELP (catalogue entry 1, kept open in work
// area 1) gives each help name a one-line summary for the bottom row and a long
// text for the F1 window; authors edit both on Shift+F1 when the environment
// sets RMAKE. Long texts pull in other help texts ("#" and a name of ten
// characters) and texts built at run time ("$" and a key of the help
// dictionary). The module whose texts are looked up first is the application's
// (ui/application.hpp).
//
// A help item is {summary, record number of the long text or 0}; NIL when the
// name has no help.
#include <optional>
#include <string>

#include "platform/eval/value.hpp"

namespace zux::ui {

// Puts the help table on the record of the name for the module, else on the
// general one (module 0); false when neither exists or the table is not open.
bool FINDHELPRECORD(const std::string& name, int module);
// The help item of a name (a text) for the current module.
eval::Value GETHELPITEM(const eval::Value& name);
// The bottom-row text of an item: the summary centred, " F1-POMOC " after it
// when there is a long text.
std::string GETHELPLINE(const eval::Value& item);
// Writes it on the bottom row (not inside a dialog window).
void DISPHELPLINE(const eval::Value& item);
// The long text in a window over the bottom of the screen; true when shown.
bool DISPHELPTEXT(const eval::Value& item);
// The help editor of a name (only with RMAKE set).
bool EDITHELP(const std::string& name);
// Edits the current record of the help table: the summary, then the text.
void EDITXTHELP(const std::string& name);

// The help dictionary: {key, text} pairs for the whole process.
eval::Value HLPPUT(const eval::Value& key, const eval::Value& text);
eval::Value HLPGET(const eval::Value& key);
eval::Value HLPDEL(const eval::Value& key);
void HLPINIT();
// The help switch: sets it when a value is given; returns the previous one.
bool SETHELPING(std::optional<bool> on = std::nullopt);

// The long text of an item as the window shows it: includes and dictionary
// entries expanded, soft breaks kept (for the window and its tests).
std::string helpWindowText(const eval::Value& item);

void registerHelpFunctions();

}  // namespace zux::ui
