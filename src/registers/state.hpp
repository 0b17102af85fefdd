#pragma once
// The form engine's own state and helpers, shared by its source files and not
// by anyone else: the state of the form of the calling thread, the parts, the
// scope tests, the event runner and the variables the form declares.
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/eval.hpp"
#include "platform/eval/value.hpp"
#include "platform/os/scope_guard.hpp"
#include "registers/form.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::registers::detail {

using eval::Value;

using os::ScopeGuard;

// Thrown by the exit action: the form is left at once; caught by the form.
struct FormAborted {};

// One part of a form: P (the list) or N (the header box).
struct Part {
  bool defined = false;
  int table = 0;   // catalogue number
  int area = 0;    // work area the table is open in
  int order = 1;
  int top = 0, left = 0, bottom = 0, right = 0;
  int fullTop = 0, fullBottom = 0;  // the rows as defined (a box may hide some)
  int rows = 0;                     // screen rows per record; 0: a one-record form
  int position = 0;                 // of the current record within the page
  int shown = 0;                    // records drawn on the page
  Value scope;                      // a block, or NIL for the whole table
  bool reuse = true;
  bool repeat = true;
  bool empty = false;
  Value columns;                    // the part's column array
  std::string markTop, markBottom;  // the cells under the scroll marks
  bool marksSaved = false;
  // The page drawn last: its first and last records, the current record and its
  // position, and the scope it was drawn in (a page movement starts from its edge).
  struct Drawn {
    uint32_t top = 0, bottom = 0, current = 0;
    int position = -1, shown = 0;
    std::string prefix;
    const void* condition = nullptr;
  } drawn;

  int perPage() const { return rows > 0 ? std::max(1, (bottom - top + 1) / rows) : 1; }
  int rowOf(int pos) const { return rows > 0 ? top + pos * rows : top; }
};

// An event slot: prolog, default, epilog.
struct Slot {
  Value prolog, def, epilog;
};
inline constexpr int kEvents = 33;

struct FormState {
  FormDefinition def;
  Part p, n;
  bool nActive = false;       // part N is the active part
  Value working;              // the working column copy of the active part
  bool refresh = false;       // P is redrawn when N's record changes
  bool stdPrint = false;      // "Wydrukuj" runs event 26
  std::optional<int> exit;    // how the last form of this thread ended
  bool nform = false;         // a form engine (not the callback register) runs
  bool slaveFromP = false;    // the last switch started from part P
  bool running = false;
  bool leave = false;         // the form is to be left (handed over to another register)
  // The bar labels as the form started (rights applied).
  std::array<std::string, 10> barStart{};
  int barVersion = 0;
  int clickDistance = 0;      // of the last click on a record row (bar codes 20, 21)
  std::array<Slot, kEvents + 1> slots{};
  bool slotsReady = false;
  // What the running form has set up for itself as of its last step (its start,
  // each turn of its bar): a register opened within it sets its own slots and
  // columns (BLCHANGE, SETPCARGO ...) before it starts, over these.
  struct Own {
    std::array<Slot, kEvents + 1> slots{};
    Value p, n, working;
  } own;
};
FormState& state();

Part& activePart();
// The part whose work area is the current one (the active part when neither is).
Part& partOfCurrentArea();
bool isP(const Part& part);
bool hasN();
// The columns a part's events work on: the working copy for the active part.
Value columnsOf(const Part& part);
// Makes a part the active one (its area selected, its columns the working copy);
// nothing is drawn.
void activate(Part& part);

// Column cells (1-based, as the column arrays hold them).
enum Cell : int {
  C_VALUE = 1, C_SHOW = 2, C_STORE = 3, C_LABEL = 4, C_PICTURE = 5,
  C_ROW = 6, C_COL = 7, C_FIELD = 8, C_VALID = 9, C_WHEN = 10,
};
std::vector<eval::ArrayPtr> columnList(const Value& columns);
Value cell(const eval::ArrayPtr& column, int c);
void setCell(const eval::ArrayPtr& column, int c, Value v);
std::string textCell(const eval::ArrayPtr& column, int c);
int numberCell(const eval::ArrayPtr& column, int c);
// Columns with a screen column above 0.
bool displayed(const eval::ArrayPtr& column);
// Fills missing cells with their defaults (label "", row offset 0, the value
// from the field) and an always-true VALID and WHEN where there are none.
void completeColumns(const Value& columns);
// The text a displayed column shows: its value (its display block's result,
// given the part's column array, when it has one) under its picture.
std::string shownText(const eval::ArrayPtr& column, const Value& columns);

// ---------------------------------------------------------------------------
// Scopes: a text scope (key prefix of the controlling order, compared without
// exact matching) or a logical one (a condition per record).
class Scope {
 public:
  // Evaluates the scope once, in the current work area.
  explicit Scope(const Value& scope);
  bool logical() const { return logical_; }
  const std::string& prefix() const { return prefix_; }
  // Which condition a logical scope is (null for a text scope).
  const void* conditionId() const { return cond_.get(); }
  // Whether the current record of the current area belongs to the scope.
  bool contains();
  // Positions on the first / last record; false (on the phantom record past the
  // end) when the scope holds none.
  bool first();
  bool last();
  // Moves up to n records (negative: back) over records in scope only and
  // returns how many it moved; at an end it stays on the last record reached.
  long skip(long n);

 private:
  bool step(int dir);
  xbase::Area* area_ = nullptr;
  bool logical_ = false;
  std::string prefix_;
  eval::BlockPtr cond_;
};
// The key of the current record in the controlling order (NIL without one).
Value currentKey();
// A key value as the index compares it (text, "YYYYMMDD", STR(), "T"/"F").
std::string keyText(const Value& key);
// A scope value as the form keeps it: a text is compiled into a block.
Value scopeValue(const Value& given);
// The phantom record past the end of the current area.
void toPhantom();

// ---------------------------------------------------------------------------
// Events. An argument is a value, or a pointer to the caller's variable when it
// is passed by reference.
struct EvArg {
  EvArg(Value v) : value(std::move(v)) {}
  EvArg(Value* r) : ref(r) {}
  // Where lOk stands when it is not the last argument.
  static EvArg ok() {
    EvArg a{Value()};
    a.isOk = true;
    return a;
  }
  Value value;
  Value* ref = nullptr;
  bool isOk = false;
};
enum class Epilog { WithOk, NoOk, OnlyIfOk };
// Runs one slot: the prolog with (pre, @lOk), the default with (def, @lOk) when
// lOk is still true, the epilog as `epilog` says. Returns lOk.
bool fire(int event, const std::vector<EvArg>& pre, const std::vector<EvArg>& def, bool ok = true,
          Epilog epilog = Epilog::WithOk);
// The engine's own default of an event, as a block.
Value defaultBlock(int event);
// The standard arguments: (part, columns) and (columns).
std::vector<EvArg> partArgs(const Part& part, std::vector<EvArg> more = {});
std::vector<EvArg> columnArgs(const Part& part, std::vector<EvArg> more = {});

// The defaults the engine implements (events.cpp dispatches to these).
bool openDefault(int table, int order);
bool assignDefault(const Value& columns);
bool startDefault();
bool loadDefault(const Value& columns);
bool drawDefault(const Value& columns);
bool dispDefault(int row, const Value& columns);
bool editDefault(int row, int mode, const Value& columns);
bool nextDefault(const Value& columns);
bool previousDefault(const Value& columns);
bool appendDefault(const Value& columns);
bool updateDefault(const Value& columns);
bool replaceDefault(const Value& columns);
bool deleteDefault(const Value& columns);
// Where the part stands after a delete: on `next`, else on `previous` (a row
// higher), else on the phantom record with the part empty; loaded and drawn.
void standAfterDelete(Part& part, uint32_t next, uint32_t previous, const Value& columns);
bool homeDefault(const Value& columns);
bool endDefault(const Value& columns);
void imageDefault(Value& startMode);
bool closeDefault(int area);
bool nRedispDefault(const Value& columns);
bool switchDefault(const Value& columns, const Value& box);
// The inner switch itself (the body slot 24 stands around).
bool switchBody(const Value& box);
bool redispDefault(const Value& columns);
bool printDefault();
bool findDefault(const Value& columns);
bool miscellDefault(Value& scope, const Value& columns);
bool groupDefault(Value& scope, const Value& columns, const Value& prompt);
bool filterDefault(Value& scope, const Value& columns);
bool orderDefault(Value& scope, const Value& orders, const Value& columns);
bool getTraceDefault(int area, const Value& scope);
bool setTraceDefault(int area);

// ---------------------------------------------------------------------------
// Screen helpers.
// Draws the page of a part (the event 25 default for a list).
void displayPage(Part& part);
// Puts part P back in its scope after N's record changed: its current record
// when that is still in scope, else the scope's first; redrawn when asked.
void rescopeP(bool draw, bool toFirst = false);
// The scroll-mark cells of a part: remembered, and put back.
void rememberMarks(Part& part);
void clearMarks(Part& part);
// The last screen row (messages) and the bar row.
int lastRow();
int barRow();
// "Koniec zbioru." / "Początek zbioru."
void endNotice(bool end);
// The bar row and the bottom row, saved and put back on every way out.
class RowsKept {
 public:
  RowsKept();
  ~RowsKept();
  RowsKept(const RowsKept&) = delete;
  RowsKept& operator=(const RowsKept&) = delete;
  // Row 24 and the bar row cleared, the bar row telling how to give up.
  void hint(const std::string& text);

 private:
  int last_, bar_, width_;
  std::string bottomImage_, barImage_;
};
// The work area the open service puts a catalogue table in.
int areaOfTable(int table);
// Acts on a bar code of the form (its items 1..10, the navigation codes);
// false when the form is to be left.
bool runCode(int code);
// The form from its start to its end around a main loop (the bar's, or the
// menu bar's of a register window, which also starts at the remembered records).
int runForm(const FormDefinition& d, const std::function<void()>& loop, bool windowed);
// Deletes the current record (locked, at recno) with its deletion in the change
// trail and releases its lock.
void removeWithTrail(xbase::Area& a, uint32_t recno);
// The help names of the ten bar items.
const std::array<std::string, 10>& barHelpNames();
// The standard colour, and a colour for the time of a scope.
class Colour {
 public:
  explicit Colour(const std::string& spec);
  ~Colour();
  Colour(const Colour&) = delete;
  Colour& operator=(const Colour&) = delete;

 private:
  std::string saved_;
};

// ---------------------------------------------------------------------------
// The variables of the form (private variables of the running form).
namespace vars {
void declare(eval::PrivateScope& scope);
void setF(const std::string& mode);
void setBLAD(int v);
void setNUREK(double recno);
void setWSK_REPL(bool v);
bool UCIECZKA();
}  // namespace vars

}  // namespace zux::registers::detail
