// Adding, changing and deleting records: the entry of a record's columns, the
// write of the columns into the record, and the three actions with their
// locks, the bar and bottom rows and the change log.
#include <algorithm>

#include "data/audit.hpp"
#include "data/locks.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/state.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/support.hpp"

namespace zux::registers {

using namespace zux::literals;
using namespace detail;
namespace con = zux::console;

namespace detail {

RowsKept::RowsKept() : last_(lastRow()), bar_(barRow()), width_(con::maxCol()) {
  bottomImage_ = con::saveScreen(last_, 0, last_, width_);
  barImage_ = con::saveScreen(bar_, 0, bar_, width_);
}

RowsKept::~RowsKept() {
  con::restScreen(bar_, 0, bar_, width_, barImage_);
  con::restScreen(last_, 0, last_, width_, bottomImage_);
}

void RowsKept::hint(const std::string& text) {
  con::scroll(last_, 0, last_, width_);
  con::scroll(bar_, 0, bar_, width_);
  ui::put(bar_, 1, "Esc", ui::C_I());
  con::say(bar_, 4, text);
}

namespace {

// A get/set block over cell 1 of a column.
eval::BlockPtr valueOf(const eval::ArrayPtr& column) {
  return eval::makeBlock([column](eval::Args& a) {
    if (a.size() > 0) setCell(column, C_VALUE, a[0]);
    return cell(column, C_VALUE);
  });
}

// The column's VALID or WHEN, called with (field, column array, check-all).
eval::BlockPtr check(const eval::ArrayPtr& column, int which, const Value& columns) {
  return eval::makeBlock([column, which, columns](eval::Args& a) {
    Value b = cell(column, which);
    if (!b.isBlock()) return Value(true);
    return Value(eval::evalValue(b, eval::Args{a[0], columns, a.size() > 1 ? a[1] : Value(false)}).logical());
  });
}

void unlockRecord(uint32_t recno) {
  xbase::Workspace& ws = xbase::workspace();
  if (ws.used(ws.current())) ws.area().unlock(recno);
}

}  // namespace

bool editDefault(int row, int mode, const Value& columns) {
  Part& part = partOfCurrentArea();
  if (mode == 1 && part.rows > 0) {
    // A new record gets the next free row; a full page scrolls up by one record.
    if (part.shown >= part.perPage()) {
      con::scroll(part.top, part.left, part.bottom, part.right, part.rows);
      row = part.rowOf(part.perPage() - 1);
    } else {
      row = part.rowOf(part.shown);
    }
  }
  std::vector<con::GetPtr> fields;
  int i = 0;
  for (const eval::ArrayPtr& c : columnList(columns)) {
    ++i;
    if (!displayed(c)) continue;
    std::string name = text::trim(textCell(c, C_FIELD));
    if (name.empty()) name = "KOLUMNA" + std::to_string(i);
    int col = numberCell(c, C_COL) + static_cast<int>(textCell(c, C_LABEL).size());
    ui::BGetPtr g = ui::GETNEW(row + numberCell(c, C_ROW), col, valueOf(c), name, textCell(c, C_PICTURE));
    g->postBlock = check(c, C_VALID, columns);
    g->preBlock = check(c, C_WHEN, columns);
    fields.push_back(g);
  }
  if (fields.empty()) return false;
  ui::READMODAL(fields, 0, 0, nullptr, true);
  return con::lastKey() != con::K_ESC;
}

bool replaceDefault(const Value& columns) {
  xbase::Workspace& ws = xbase::workspace();
  if (!ws.used(ws.current())) return false;
  xbase::Area& a = ws.area();
  for (const eval::ArrayPtr& c : columnList(columns)) {
    std::string field = text::trim(textCell(c, C_FIELD));
    if (field.empty()) continue;
    int pos = a.fieldPos(field);
    if (pos == 0) continue;
    Value store = cell(c, C_STORE);
    a.put(pos, store.isBlock() ? eval::evalValue(store, eval::Args{columns}) : cell(c, C_VALUE));
  }
  return true;
}

namespace {

// One new record from the working columns. False when nothing was added: the
// append was refused, or the write (event 14) refused it, in which case the
// blank record is taken out again and nothing is logged.
bool addOne(Part& part) {
  xbase::Area& a = xbase::workspace().area();
  const uint32_t before = a.recno();
  const bool atPhantom = a.eof();
  const bool wasEmpty = part.empty;
  const int position = part.position, shown = part.shown;
  bool appended = part.reuse ? data::ADDRECALL(true) : data::ADDREC(true);
  if (!appended) return false;
  part.empty = false;
  const uint32_t added = a.recno();
  if (!F_REPLACE(1)) {
    data::REMOVEREC(false);
    a.unlock(added);
    xbase::workspace().commitAll();
    if (atPhantom) toPhantom();
    else a.goTo(before);
    part.empty = wasEmpty;
    part.position = position;
    part.shown = shown;
    return false;
  }
  std::optional<data::AuditSnapshot> snapshot;
  data::REJZMIA_START(snapshot, 'D');
  a.unlock(added);
  xbase::workspace().commitAll();
  if (snapshot) data::REJZMIA_ZAP({}, 'D');
  vars::setWSK_REPL(true);
  part.position = 0;
  F_REDISP();
  vars::setNUREK(static_cast<double>(added));
  return true;
}

}  // namespace

bool appendDefault(const Value&) {
  FormState& s = state();
  Part& part = partOfCurrentArea();
  const bool listActive = !s.nActive;
  const int position = part.position;
  bool any = false;
  {
    RowsKept rows;
    vars::setF("D");
    rows.hint("- rezygnacja z dopisywania");
    for (;;) {
      vars::setBLAD(0);
      // A new record starts with the values of the one it is added from.
      F_CURRENT();
      bool accepted = F_GET(GETGETPOS(), 1) && con::lastKey() != con::K_ESC;
      if (!accepted) break;
      if (addOne(part)) any = true;
      if (!part.repeat || con::lastKey() == con::K_ESC) break;
    }
    con::scroll(lastRow(), 0, lastRow(), con::maxCol());
    part.position = std::clamp(position, 0, part.perPage() - 1);
    F_CURRENT();
    if (listActive) {
      F_REDISP();
      if (s.n.defined) F_NREDISP();
    } else {
      F_REDISP();
      if (s.refresh) rescopeP(true);
    }
  }
  return any;
}

bool updateDefault(const Value&) {
  Part& part = partOfCurrentArea();
  xbase::Area& a = xbase::workspace().area();
  RowsKept rows;
  vars::setF("A");
  rows.hint("- rezygnacja z aktualizacji");
  vars::setBLAD(0);
  if (!data::LOCKREC(true, true)) return false;
  const uint32_t recno = a.recno();
  ScopeGuard unlock([recno] { unlockRecord(recno); });
  F_CURRENT();
  int row = part.rows == 0 ? part.top : part.rowOf(part.position);
  bool accepted = F_GET(row, 2) && con::lastKey() != con::K_ESC;
  if (!accepted) {
    // The typed values go; the record is shown as it is.
    unlock.dismiss();
    unlockRecord(recno);
    F_CURRENT();
    F_REDISP();
    return false;
  }
  std::optional<data::AuditSnapshot> snapshot;
  data::REJZMIA_START(snapshot, 'A');
  bool written = F_REPLACE(2);
  std::vector<data::AuditChange> changes;
  data::REJZMIA_END(snapshot, changes);
  unlock.dismiss();
  unlockRecord(recno);
  xbase::workspace().commitAll();
  if (snapshot) data::REJZMIA_ZAP(changes, 'A');
  vars::setWSK_REPL(true);
  F_CURRENT();
  F_REDISP();
  return written;
}

void removeWithTrail(xbase::Area& a, uint32_t recno) {
  std::optional<data::AuditSnapshot> snapshot;
  data::REJZMIA_START(snapshot, 'K');
  if (snapshot) data::REJZMIA_ZAP({}, 'K');
  // REMOVEREC blanks every field and deletes the record.
  data::REMOVEREC(false);
  a.unlock(recno);
}

void standAfterDelete(Part& part, uint32_t next, uint32_t previous, const Value& columns) {
  xbase::Area& a = xbase::workspace().area(part.area);
  Scope scope(part.scope);
  if (next) {
    a.goTo(next);
    if (!scope.contains()) next = 0;
  }
  if (!next && previous) {
    a.goTo(previous);
    if (scope.contains()) part.position = std::max(0, part.position - 1);
    else previous = 0;
  }
  if (!next && !previous) {
    toPhantom();
    part.empty = true;
    part.position = 0;
  }
  loadDefault(columns);
  redispDefault(columns);
}

bool deleteDefault(const Value& columns) {
  Part& part = partOfCurrentArea();
  xbase::Area& a = xbase::workspace().area();
  if (!data::LOCKREC(true, true)) return false;
  const uint32_t here = a.recno();
  ScopeGuard unlock([here] { unlockRecord(here); });
  if (ui::alertChoice("", {"Kasowanie", "Rezygnacja"}, 1) != 1) return false;
  Scope scope(part.scope);
  uint32_t next = scope.skip(1) == 1 ? a.recno() : 0;
  // The record before it is found while it still stands in its place: blanked,
  // its key moves to the top of the order.
  uint32_t previous = 0;
  if (!next) {
    a.goTo(here);
    if (scope.skip(-1) == 1) previous = a.recno();
  }
  a.goTo(here);
  unlock.dismiss();
  removeWithTrail(a, here);
  standAfterDelete(part, next, previous, columns);
  return true;
}

}  // namespace detail

void standAfterDelete(uint32_t next, uint32_t previous) {
  detail::Part& part = detail::partOfCurrentArea();
  detail::standAfterDelete(part, next, previous, part.columns);
}

}  // namespace zux::registers
