#pragma once
// The callback register's variables (private variables of the running
// register, read and written by name because its callbacks reach them so) and
// the helpers its source files share.
#include <optional>
#include <string>

#include "platform/eval/eval.hpp"
#include "platform/eval/value.hpp"
#include "registers/callback.hpp"

namespace zux::registers::cb {

using eval::Value;

// A variable of the register, by family.
struct NumVar {
  const char* name;
  int operator()() const {
    std::optional<Value> v = eval::varValue(name);
    return v && v->isNumber() ? static_cast<int>(v->number()) : 0;
  }
  void set(int n) const { eval::varSet(name, Value(n)); }
};
struct FlagVar {
  const char* name;
  bool operator()() const {
    std::optional<Value> v = eval::varValue(name);
    return v && v->isLogical() && v->logical();
  }
  void set(bool on) const { eval::varSet(name, Value(on)); }
};
struct AnyVar {
  const char* name;
  Value operator()() const { return eval::varValue(name).value_or(Value()); }
  void set(Value v) const { eval::varSet(name, std::move(v)); }
};

inline constexpr NumVar X_WP{"X_WP"}, X_KP{"X_KP"}, X_WK{"X_WK"}, X_KK{"X_KK"}, X_LIN{"X_LIN"}, PR{"PR"},
    IL_REK{"IL_REK"}, X_IL{"X_IL"}, X_WKL{"X_WKL"}, PEL_STR{"PEL_STR"}, MW_K{"MW_K"}, MW_POCZ{"MW_POCZ"},
    MW_ODST{"MW_ODST"};
inline constexpr FlagVar RECAL{"RECAL"}, WS_WYS{"WS_WYS"}, WSK_REPL{"WSK_REPL"}, WSK_KON{"WSK_KON"},
    GO_TOP{"GO_TOP"};
inline constexpr AnyVar SELS{"SELS"}, S_F{"S_F"}, E_F{"E_F"}, NT{"NT"}, FUNC_C{"FUNC_C"}, EWGRHELP{"EWGRHELP"},
    POD_S1{"POD_S1"}, POD_S2{"POD_S2"}, F{"F"}, AM_P{"AM_P"}, AM_K{"AM_K"}, BLAD{"BLAD"}, NUREK{"NUREK"};

// The names the register tests for existence (a register defines them to
// change an action).
inline constexpr const char* kDopi = "Dopi";
inline constexpr const char* kPgDn = "PgDn";
inline constexpr const char* kPgUp = "PgUp";
inline constexpr const char* kPgDnUp = "PGDNUP";
inline constexpr const char* kSzuk = "SZUK";
inline constexpr const char* kFunSpecX = "FUNSPECX";
inline constexpr const char* kPodTab = "PodTab";
inline constexpr const char* kUpper = "UPPER";

// Declares every variable of a register (or of a pick list) in the scope.
void declareVariables(eval::PrivateScope& scope);
// Selects the register's work area (SELS); false when it is not open.
bool selectArea();
// The screen row of page row pr.
int rowOf(int pr);
// One step (+1 / -1) within the scope; false (the record kept) at its end.
bool stepScope(int dir);
// Up to n steps; the number made.
long skipScope(long n);
// The scope's last record; whether there is one.
bool lastInScope();
// Draws the current record at page row pr (mode "S", "Z" or "D").
void drawRecord(int pr, const char* mode, bool highlighted);
// The page from the current record at PR, marks and PEL_STR set; the header
// (and IL_REK 0) when the scope is empty.
void drawPage();
// The page, from the scope's first record on the first row when `fromHome` or
// when the current record is outside the scope.
void drawPageInScope(bool fromHome);
// Empties the list and shows the header: the scope holds nothing.
void emptyPage();
// The page-row limit: the records drawn or the page, whichever is less.
int lastPageRow();
// Runs a hook by name (a registered empty function a module may replace).
Value hook(const char* name, eval::Args args = {});
// The first letter of a bar label (or of a bar item by number).
std::string itemLetter(int item);
// The callback register's cargo of the running register; a register pushes
// its own while it runs.
Value& cargo();
void pushCargo();
void popCargo();
// The start of a register from its definition: its variables set, the start
// hook, the place restored, the first page and the frame drawn.
void start(const CallbackDefinition& d);
// Acts on a bar item (1..10); the item the bar continues with (0 leaves).
int act(int item);
// A select click on the running register's list or its scroll marks.
bool listClick(const int area[4], int row, int col);

}  // namespace zux::registers::cb
