#pragma once
// Registers calling each other. The action dictionary holds, for the session,
// the registers that may be opened from within others (each bound to a key, its
// id) and the hot keys of the register now open (each bound to an action), both
// in the order they were added. EWGRDO runs a register by its id and keeps a
// stack of at most 8 open registers with the place each was left at, so that
// Esc returns to the previous one there. The lists, the stack and the hot keys
// belong to the thread: a register window's thread has its own.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::registers {

// An entry of either list.
struct ActionEntry {
  eval::Value block;
  eval::Value label;  // padded with dots; NIL for a hot key without one
  int level = 6;      // 6: always allowed
  eval::Value condition;
  std::string keyText;
};
enum class ActionList { Registers, HotKeys };

// ---------------------------------------------------------------------------
// The dictionary.
void EWGRADD(int id, const eval::Value& block, const eval::Value& label, std::optional<int> level,
             const eval::Value& condition, const std::optional<std::string>& keyText);
void HKEYADD(int key, const eval::Value& block, const eval::Value& label, std::optional<int> level,
             const eval::Value& condition, const std::optional<std::string>& keyText);
eval::Value EWGRCHANGE(int oldKey, int newKey, const eval::Value& block, const eval::Value& label,
                       std::optional<int> level, const std::optional<std::string>& keyText);
eval::Value HKEYCHANGE(int oldKey, int newKey, const eval::Value& block, const eval::Value& label,
                       std::optional<int> level, const std::optional<std::string>& keyText);
eval::Value EWGRDEL(int key);
eval::Value HKEYDEL(int key);
void EWGRCLEAR();
void AEWGRDEL();
void AHKEYDEL();
// The lists as association lists {{key, {block, label, level, condition, key text}}, ...}.
eval::Value EWGRGET();
eval::Value HKEYGET();
eval::Value GETACTIONS();
eval::Value GETHOTKEYS();
void EWGRSET(const eval::Value& list);
void HKEYSET(const eval::Value& list);
// One entry as an array, NIL when absent.
eval::Value GETEWID(int key);
eval::Value GETFUNC(int key);
std::optional<ActionEntry> actionEntry(ActionList list, int key);
bool EVALCONDEWID(int key);
bool EVALCONDFUNC(int key);
// Whether the session defines any register or hot key.
bool actionsDefined();
// The width every label is padded to (the longest so far).
int labelWidth();

// ---------------------------------------------------------------------------
// Running registers.
void EWGRDO(int id, bool ownThread = false);
// The action menu ("F-spec").
void EWGRMACTIONS();
// A choice among the registers on the stack: the id, or nullopt.
std::optional<int> EWGRAKTY();
void EWGRDESCRIPT(const std::string& helpName = {});
std::string FKEYDESC(const eval::Value& key);
// Whether the entry may run: "Błędny opis ewidencji/funkcji" when there is
// none, silence for a false condition, "Brak uprawnień do wykonania funkcji"
// for a missing right.
bool CONDRIGHT(int key, ActionList list);
// A hot key pressed: its action run with the navigation keys unbound.
void CONDHOTKEY(int key);
// A register key pressed inside a register: it is asked for next and the
// running register is handed over (the bar code set by reference).
void CONDRUNACT(int key, eval::Value* barCode);

// Binding the keys of the lists (while a bar waits).
void SET_T();
void UNSET_T();
void HKKEYSET();
void HKKEYUNSET();
void EGKEYSET();
void EGKEYUNSET();

// ---------------------------------------------------------------------------
// Places.
bool ENDEWID(int code, const eval::Value& save);
void STARTGREWID();
void F_PGETIMAGE(eval::Value& startMode);
void F_NGETIMAGE();
void F_PSETIMAGE();
void F_NSETIMAGEEPILOG();
void EWGRPROLOG();
void EWGREPILOG();
// The row of the current record when no place is saved: the callback
// register's, and a form part's of the given rows.
int POZYCJA();
int F_POZYCJA(int top, int bottom, int perPage);
bool ISACTIV(int id);
bool ISONTOP(int id);
// The top entry; it is replaced by a copy of the given one (when given).
eval::Value SETIMAGE(const eval::Value& entry);
// Removes bar items of the running register when the user lacks the level.
void OFF_MODI(int level, const eval::Value& items);
eval::Value SS_AREA();
void SR_AREA(const eval::Value& snapshot);

// The stack's depth and ids, bottom first (for tests and the windows).
std::vector<int> stackIds();
// Marks the calling thread as a register window's: EWGRDO's closing steps
// then leave the session's trace dictionaries to the other windows.
void setRegisterThread(bool on);
bool registerThread();
// The lists of the calling thread, copied into a new register thread.
struct ActionLists {
  eval::Value registers, hotKeys;
  int width = 0;
};
ActionLists actionLists();
void adoptActionLists(const ActionLists& lists);

void setupRegisterStack();

}  // namespace zux::registers
