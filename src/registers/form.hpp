#pragma once
// The form engine every register runs on. A register shows the records of one
// table (part P, the list) in an index order and within a scope, optionally
// under a header box over a second table (part N) whose current record scopes
// the list; a fixed bar of actions sits on the bar row. Everything the engine
// does is an event with a slot of three blocks (prolog, default, epilog) that a
// register fills with BLCHANGE before it calls NFORM. The state of the running
// form belongs to the calling thread: one form per thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::registers {

// The 25 arguments of NFORM, by name.
struct FormDefinition {
  // Part P.
  int top = 0, left = 0, bottom = 0, right = 0;
  int table = 0;
  int order = 1;
  eval::Value scope;       // a block, the text of an expression, or NIL
  bool reuse = true;       // appending reuses deleted, blanked records
  int rows = 0;            // screen rows per record; 0: a one-record form
  eval::Value help;        // help names of the ten bar items (array)
  bool repeat = true;      // "Dopisz" repeats until Esc
  // Part N (the header box); no table: a register without one.
  int nTop = 0, nLeft = 0, nBottom = 0, nRight = 0;
  std::optional<int> nTable;
  int nOrder = 1;
  eval::Value nScope;
  bool nReuse = true;
  int nRows = 0;
  bool nRepeat = true;
  int startMode = 1;       // 2: start with part N active
  std::optional<std::array<int, 4>> box;  // N's box over P {top, left, bottom, right}
  eval::Value stored24;    // kept for the windowed variant
  bool hotActions = true;  // the windowed variant's "F-Spec" sub-menu
};
// The definition from the evaluator's arguments, with the defaults.
FormDefinition definitionFrom(const eval::Args& a);

// Runs the register until it is left; returns the exit code (GETEXIT).
int NFORM(const FormDefinition& def);
// The form in a register window (MTNFORM) when FLAGMTEWID is on, else NFORM.
int MTANFORM(const FormDefinition& def);

// ---------------------------------------------------------------------------
// Event slots 1..33 (there is no 3). BLCHANGE replaces the given blocks (NIL
// leaves one as it is) and returns the previous {prolog, default, epilog};
// CLEARBLOCK puts every slot back to its starting blocks.
eval::Value BLCHANGE(int event, const eval::Value& prolog, const eval::Value& def, const eval::Value& epilog);
void CLEARBLOCK();

// The runners: each runs one event on the part whose work area is current (the
// active part) and returns lOk.
bool F_OPEN(int table, std::optional<int> order);
bool F_ASSIGN();
bool F_LOAD();
bool F_CURRENT();
bool F_DRAW();
bool F_DISP(int row);
bool F_SUPDISP(int row);
bool F_REKDISP(int row);
bool F_GET(int row, int mode);
bool F_NEXT();
bool F_PREVIOUS();
bool F_UP();
bool F_DOWN();
bool F_APPE();
bool F_UPDATE();
bool F_REPLACE(int mode);
bool F_DELE();
bool F_HOME();
bool F_END();
// The saved place; the start mode comes back by reference.
bool F_IMAGE(eval::Value& startMode);
// Saves the place into the register stack (a fixed action).
bool F_SETIMAGE();
bool F_CLOSE();
bool F_NREDISP();
bool F_SWITCH();
bool F_TSWITCH();
bool F_REDISP();
bool F_PRINT();
bool F_FIND();
bool F_MISCELL();
bool F_GROUP(const eval::Value& prompt = {});
bool F_FILTER();
bool F_ORDER(const eval::Value& orders = {});
bool F_GETTRACE();
bool F_SETTRACE();
// Leaves the form at once (exit code 1); does not return while a form runs.
bool F_EXIT();
// Hands over to another register: the place saved, exit code 2, the form left.
bool F_TOEWID();
// Whether part N is the running form's active part (the work area selected may
// be the other part's while an event of it runs).
bool F_NACTIVE();

// ---------------------------------------------------------------------------
// Page movement of the active part, each redrawn.
void F_DPHOME();
void F_DPEND();
void F_DPDN();
void F_DPUP();
void F_DPNEXT();
void F_DPPREV();
void FRM_NUP(int n);
void FRM_NDOWN(int n);
void F_LUP();
void F_LDOWN();
// Within a scope (default the active part's), without drawing.
long F_SKIP(long n, const eval::Value& scope = {});
bool F_SCOPEHOME(const eval::Value& scope = {});
// For a delete slot whose own default removed records of the active part: the
// part stands where the engine's delete would leave it, on `next` (the first
// record after the removed ones in the scope), else on `previous` (the last one
// before them), else on the phantom record; its columns loaded, the page drawn.
void standAfterDelete(uint32_t next, uint32_t previous);
bool F_ISINSCOPE(const eval::Value& scope = {});
// The highlight of the current record.
void F_FRMZAPL();
void F_FRMZGAS();
// The screen row where a new record is edited (the page scrolls when full).
int GETGETPOS();

// ---------------------------------------------------------------------------
// The running bar: item n removed, put back, or relabelled (the old label).
void DELMENU(int n);
void RESTMENU(int n);
std::string PUTMENU(int n, const std::string& label);

// The bar menu of a form (see bar.cpp for the keys). Returns the chosen item's
// position in aItems, 0 for Esc, or a navigation code (11..21, a hot key's code,
// 99 when a hot key ran); nCurrent is the highlighted item's position.
int EWCHOICE(int nRow, int nCol, int nGap, const eval::Value& aItems, int& nCurrent, std::optional<int> nStart,
             const eval::Value& aHelp);
// The bar row: the previous one; sets it when a row is given (starts at 0).
int MW_LINIA(std::optional<int> row = std::nullopt);

// ---------------------------------------------------------------------------
// Accessors of the running form.
eval::Value GETCARGO();
eval::Value SETCARGO(const eval::Value& columns);
eval::Value GETCARGOP();
eval::Value SETPCARGO(const eval::Value& columns);
eval::Value GETCARGON();
eval::Value SETNCARGO(const eval::Value& columns);
int GETPOSITION();
int SETPOSITION(int position);
eval::Value GETS_F();
eval::Value SETS_F(const eval::Value& scope);
eval::Value GETS_FP();
eval::Value SETS_FP(const eval::Value& scope);
eval::Value GETS_FN();
eval::Value SETS_FN(const eval::Value& scope);
// NIL before the first form of the thread has ended.
eval::Value GETEXIT();
// 0..3; anything else says "Błędny parametr" and gives false.
bool SETEXIT(const eval::Value& code);
bool GETNFORM();
bool SETNFORM(bool on);
bool SETREFRESH(bool on);
bool SETSTDPRINT(bool on);
eval::Value GETXY();
eval::Value SETXY(const eval::Value& rect);
eval::Value GETXYP();
eval::Value SETXYP(const eval::Value& rect);
eval::Value GETXYN();
eval::Value SETXYN(const eval::Value& rect);
int GETXIL();
int GETXILP();
int GETXILN();
int GETXWP();
int GETXWK();
int GETXWPP();
int GETXWKP();
int GETXWPN();
int GETXWKN();
int GETPAREA();
int SETPAREA(int area);
int GETNAREA();
int SETNAREA(int area);
bool GETSLAVEAREA();

// ---------------------------------------------------------------------------
// Printing. CALLPRINT runs the report blocks with xArg while UCIECZKA stays
// false and returns the sum of their numeric results; with lPreview their
// printer output goes to a temporary file of this process's own, shown in the
// text viewer when the sum is above 0 and removed on every way out (-1 when the
// file cannot be made).
double CALLPRINT(const eval::Value& blocks, bool preview, const eval::Value& arg);
// The standard register printout of part P's displayed columns.
double F_FRMSTDPRINT(const eval::Value& report, bool preview);

// The layout of the standard printout: one column per displayed column of P
// whose formatted value has a length.
struct PrintColumn {
  std::string heading;  // the label, else the field name, else empty
  int width = 0;
  eval::Value show;     // the display block (called with the column array)
  std::string picture;
  eval::Value column;   // the column array
};
struct PrintLayout {
  std::string title;  // "Wydruk ewidencji "
  int width = 0;      // the columns and the blanks between them
  std::vector<PrintColumn> columns;
};
PrintLayout standardPrintLayout();

// For tests: the folder preview files are made in ("" the process's own).
void setPreviewFolder(const std::string& folder);

// Registers the register engine (the form engine, the callback register, the
// register stack and the register windows) with the evaluator. Call once at
// start-up; the toolkit's answers are RegisterApplication's
// (registers/application.hpp).
void setupRegisters();

}  // namespace zux::registers
