#pragma once
// The callback register: a list of the current work area's records with the
// same ten-item bar as the form engine, where everything a register knows of
// its table is done by callback functions named after the register ("Ds_" +
// NT, "Szuk" + NT, ...) and found by name. Its variables (X_WP ... AM_K) are
// private variables of the running register, visible to the callbacks, so a
// register opened from within another gets its own and the outer ones come
// back. Also the pick list EWIDTAB with its loop POMTAB and the incremental
// search SZUKLIT, the list movements both share, and the mouse tests of lists.
#include <optional>
#include <string>

#include "platform/eval/value.hpp"

namespace zux::registers {

// The twelve arguments of EWIDENGR.
struct CallbackDefinition {
  int top = 0, left = 0, bottom = 0, right = 0;
  eval::Value area;    // alias or work-area number
  eval::Value scope;   // a block or the text of an expression giving a key prefix
  eval::Value filter;  // the text of a logical expression
  std::string name;    // NT, the suffix of the callback names
  eval::Value reuse;   // appending reuses deleted records (true unless a logical)
  eval::Value funcC;   // an expression text handling the other actions
  eval::Value rowsPerRecord;
  eval::Value help;    // help names of the ten bar items
};
CallbackDefinition callbackDefinitionFrom(const eval::Args& a);

// Runs the register until "Zakończ" or Esc.
void EWIDENGR(const CallbackDefinition& def);

// The callbacks by number (1 "Ds_" ... 10 "Kas_"): called with a, b, c and the
// register's cargo by reference.
eval::Value CONTROL(int n, const eval::Value& a = {}, const eval::Value& b = {}, const eval::Value& c = {});
// An expression text evaluated with the cargo by reference (compiled once per text).
eval::Value EVALFUNC_C(const std::string& expr);
// Fills the cargo through the "Us_" callback (with x) and returns it.
eval::Value GETSELFCARGO(const eval::Value& x);

// ---------------------------------------------------------------------------
// Movements of the current register (its variables), each drawn.
void LHOME();
void LEND();
void LUP();
void LDOWN();
void LPGUP();
void LPGDN();
// Skips nSkip records in the scope, then draws up to nCount records from page
// row nRow down; the number drawn.
int WYSCAL(int nSkip, int nRow, int nCount);
// Moves n records and redraws the page with the row kept.
void ZM_EKR(int n);
// The scope's last / first record (nothing drawn).
bool SKEND();
bool SKBEGIN();
// Moves in steps of nStep records while they stay in the scope (to the first
// record when lToFirst and nStep is negative); the records moved.
long SKOKI(long nStep, bool lToFirst);
// The page redrawn around the current record at row PR.
void ODTW_STR();
// After a deletion: record nNextRec, else the one before, else an empty scope.
void B_STRDEL(double nNextRec);
// The page redrawn so that record nRec shows.
void WYSW_STR(double nRec);
// Clears the list.
void CZPOL();
// The start of a page: header, scroll-mark cells, page size, first page.
void USTZERO();
// The highlight of the current record.
void ZAPL_REK();
void ZGAS_REK();
// The scroll marks: "»" below, "«" above (or the saved cells back).
void STRZ_D();
void STRZ_G();
// Whether records of the scope lie above the page's first / below its last.
bool SPRGORA();
bool SPRDOL();
// Appends a record (reusing a deleted one when lReuse); whether it was added.
bool DODAJREK(const eval::Value& lReuse);

// ---------------------------------------------------------------------------
// Scope: whether the current record belongs to the register.
bool ISE_F();
bool ISINSCOPE(const eval::Value& scope);
// The scope's first record; whether there is one.
bool SCOPEHOME(const eval::Value& scope);
// When on, the filter is also required by the scope tests; the previous value.
bool SETCONJ(std::optional<bool> on);
// The text of a key as the index compares it.
std::string scopeKeyText(const eval::Value& key);

// ---------------------------------------------------------------------------
// Keys.
void SETT();
void UNSETT();
void SECUNSETT();
void SECSETT();
// Binds Tab, Ctrl+F1 and Alt+F1 to TABKLAW and returns what they were bound
// to; given that, puts it back.
eval::Value SETTABKLAW(const eval::Value& old = {});
// The another-register flag: another register was chosen from the action menu.
bool SETMWEWID(std::optional<bool> on);

// ---------------------------------------------------------------------------
// Actions other screens use too.
void PFSZUKAJ();
void PFDOPISZ();
void PFAKTUAL();
void PFKASUJ();
void PFGRUPA();
void PFWYDRUK();
// The special functions of "F-spec" (FUNSPECX); the bar item it leaves.
int specialFunctions(int item);

// ---------------------------------------------------------------------------
// The pick list.
struct PickList {
  int top = 0, left = 0, bottom = 0, right = 0;
  eval::Value scope, filter;
  std::string name;
  eval::Value handler;      // expression text evaluated after every event, or NIL
  int row = 0;
  bool frame = true;
  std::string header;
  bool keyHint = false;
  bool search = false;
  int searchLen = 0, searchCol = 0;
  int rowsPerRecord = 1;
  std::string helpName;
  eval::Value tabAction;
  bool ownWindow = false;
};
PickList pickListFrom(const eval::Args& a);
// 1 when a record was chosen (it is current), 0 otherwise.
int EWIDTAB(const PickList& def);
int POMTAB(const PickList& def);
// The incremental search handler: 1 choose, 0 cancel, 2 go on.
int SZUKLIT(int pr);

// ---------------------------------------------------------------------------
// Mouse tests.
int MOUSEINLIST(int top, int left, int bottom, int right, int row, int col);
int HITTEST(int top, int left, int bottom, int right, int row, int col, int pos, int rowsPerRecord);
bool MOUSEINDOWN(int row, int col, std::optional<int> markRow = {}, std::optional<int> markCol = {});
bool MOUSEINUP(int row, int col, std::optional<int> markRow = {}, std::optional<int> markCol = {});
bool MOUSEINESC(int row, int col);

// Registers the functions above and the empty hooks (STARTFUN ... LOCALUNSET)
// with the evaluator.
void setupCallbackRegister();

}  // namespace zux::registers
