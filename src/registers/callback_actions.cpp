// The callback register's actions: add, change and delete with their locks and
// the change log, search, group and print.
#include <algorithm>

#include "data/audit.hpp"
#include "data/locks.hpp"
#include "output/dispatcher.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/xbase/area.hpp"
#include "registers/callback.hpp"
#include "registers/callback_internal.hpp"
#include "registers/form.hpp"
#include "registers/state.hpp"
#include "ui/menu.hpp"
#include "ui/support.hpp"

namespace zux::registers {

using namespace zux::literals;
using namespace cb;
namespace con = zux::console;

namespace {

// Looks at the last key read, so it tells something only right after the entry it is meant to
// judge.
bool escaped() { return con::lastKey() == con::K_ESC; }

// NIL or any other value that is not logical counts as no, so a check callback must return an
// explicit true to let the action go on.
bool truthy(const Value& v) { return v.isLogical() && v.logical(); }

void clearBottom() { con::scroll(con::maxRow(), 0, con::maxRow(), con::maxCol()); }

// The bottom row alone, saved and put back.
class BottomKept {
 public:
  // The image is taken on construction, so the object has to exist before clearBottom() runs.
  BottomKept() : image_(con::saveScreen(con::maxRow(), 0, con::maxRow(), con::maxCol())) {}
  ~BottomKept() { con::restScreen(con::maxRow(), 0, con::maxRow(), con::maxCol(), image_); }
  BottomKept(const BottomKept&) = delete;
  BottomKept& operator=(const BottomKept&) = delete;

 private:
  std::string image_;
};

}  // namespace

void PFDOPISZ() {
  detail::RowsKept rows;
  xbase::Workspace& ws = xbase::workspace();
  if (!selectArea()) return;
  xbase::Area& a = ws.area();
  // The record to return to if nothing is added; each successful pass replaces it with the new
  // record.
  NUREK.set(Value(static_cast<double>(a.recno()), -1, 0));
  detail::vars::setF("D");
  rows.hint("- rezygnacja z dopisywania ");
  // Points PR at the first free row, counted from 0: 5 records on a page of 10 give row 5, and a
  // full page gives 10, which makes the loop scroll first.
  if (IL_REK() != 0) PR.set(std::min(PEL_STR(), X_IL()));
  Value tabs = SETTABKLAW();
  const bool once = eval::varExists(kDopi);
  const int lin = std::max(1, X_LIN());
  do {
    if (PR() > X_IL() - 1) {
      // The page is full: the list moves up by one record.
      con::scroll(X_WP(), X_KP(), X_WKL(), X_KK(), lin);
      PR.set(X_IL() - 1);
      // The mark goes in the column right of the list and is left out when the list reaches the
      // screen edge.
      if (X_KK() + 1 <= con::maxCol()) ui::put(X_WP(), X_KK() + 1, "\xae", ui::C_I());
    }
    const int row = rowOf(PR());
    BLAD.set(Value(0));
    CONTROL(7, Value("D"));
    CONTROL(8, Value(row), Value("D"));
    WSK_REPL.set(false);
    if (escaped()) break;
    // A refused check or a failed append leaves PR alone and jumps to the loop condition, so the
    // same row is offered again unless kDopi exists or the last key was Esc.
    if (!truthy(CONTROL(9, Value("D")))) continue;
    if (!DODAJREK(Value(RECAL()))) continue;
    // Kept at once, because the callbacks that follow may move the area to another record.
    const uint32_t added = a.recno();
    IL_REK.set(1);
    CONTROL(6, Value("D"));
    std::optional<data::AuditSnapshot> snapshot;
    data::REJZMIA_START(snapshot, 'D');
    a.unlock(added);
    ws.commitAll();
    if (snapshot) data::REJZMIA_ZAP({}, 'D');
    WSK_REPL.set(true);
    CONTROL(1, Value(row), Value("D"), Value(false));
    PR.set(PR() + 1);
    // The count of rows in use grows with the new record but never beyond the page: PR 6 after
    // PEL_STR 5 gives 6.
    PEL_STR.set(std::min(X_IL(), std::max(PEL_STR(), PR())));
    NUREK.set(Value(static_cast<double>(added), -1, 0));
  } while (!once && !escaped());
  SETTABKLAW(tabs);
  clearBottom();
  // PR had moved on to the next free row, so it steps back, but not below 0 when nothing was
  // added.
  PR.set(std::max(PR() - 1, 0));
  Value nurek = NUREK();
  WYSW_STR(nurek.isNumber() ? nurek.number() : 0);
}

void PFAKTUAL() {
  detail::RowsKept rows;
  if (!selectArea()) return;
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area& a = ws.area();
  detail::vars::setF("A");
  rows.hint("- rezygnacja z aktualizacji");
  BLAD.set(Value(0));
  if (!data::LOCKREC(true, true)) return;
  const uint32_t recno = a.recno();
  // Releases the lock on Esc or an exception. The record number is fixed beforehand, so a callback
  // that moves the area does not change which record is unlocked.
  detail::ScopeGuard unlock([&a, recno] { a.unlock(recno); });
  CONTROL(7, Value("A"));
  Value tabs = SETTABKLAW();
  detail::ScopeGuard tabsBack([&tabs] { SETTABKLAW(tabs); });
  const int row = rowOf(PR());
  for (;;) {
    // Callback 7 ran once before the loop, so a refused entry comes back without the cargo being
    // filled again. Esc is tested before the check and leaves without reaching callback 6.
    CONTROL(8, Value(row), Value("A"));
    if (escaped()) return;
    // A refused check returns to the entry form.
    if (!truthy(CONTROL(9, Value("A")))) continue;
    std::optional<data::AuditSnapshot> snapshot;
    // The snapshot has to precede callback 6 so that REJZMIA_END can work out the changes against
    // the earlier state.
    data::REJZMIA_START(snapshot, 'A');
    CONTROL(6, Value("A"));
    std::vector<data::AuditChange> changes;
    data::REJZMIA_END(snapshot, changes);
    // The record is unlocked by hand on the next line, so the guard must not do it again.
    unlock.dismiss();
    a.unlock(recno);
    ws.commitAll();
    if (snapshot) data::REJZMIA_ZAP(changes, 'A');
    WSK_REPL.set(true);
    CZPOL();
    drawPage();
    return;
  }
}

void PFKASUJ() {
  detail::vars::setF("K");
  if (!selectArea()) return;
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area& a = ws.area();
  if (!data::LOCKREC(true, true)) return;
  const uint32_t here = a.recno();
  detail::ScopeGuard unlock([&a, here] { a.unlock(here); });
  int choice = ui::VACHOICE(3, 65, Value::array({Value("Kasowanie"), Value("Rezygnacja")}), 2);
  if (choice != 1) return;
  // The following record is found before the deletion, while there is still a place to step from.
  // At the end of the scope it is 0, and B_STRDEL falls back to the record before.
  uint32_t next = stepScope(1) ? a.recno() : 0;
  a.goTo(here);
  if (!truthy(CONTROL(10, Value(rowOf(PR())), Value("K")))) return;
  // The callback may have moved the area, so the record is made current again before it is
  // removed.
  a.goTo(here);
  unlock.dismiss();
  detail::removeWithTrail(a, here);
  ws.commitAll();
  WSK_REPL.set(true);
  B_STRDEL(static_cast<double>(next));
}

void PFSZUKAJ() {
  BottomKept bottom;
  detail::vars::setF("S");
  // Where this variable exists, the SZUK_EW hook replaces the whole search, and the bottom row is
  // still restored on return.
  if (eval::varExists(kSzuk)) {
    hook("SZUK_EW");
    return;
  }
  clearBottom();
  CONTROL(2, Value(rowOf(PR())), Value("S"));
  selectArea();
  PR.set(0);
  // A search that ends outside the scope falls back to the scope's first record; only when there
  // is none is the empty page shown.
  if (!ISE_F() && !SCOPEHOME(S_F())) {
    emptyPage();
    return;
  }
  CZPOL();
  drawPage();
}

void PFGRUPA() {
  detail::vars::setF("G");
  CONTROL(3);
  if (!selectArea()) return;
  xbase::Area& a = xbase::workspace().area();
  // If the record the callback left current fails the area's filter, the area steps back one
  // record before the page is drawn. At end of file there is no record to test.
  if (a.filter() && !a.eof()) {
    Value pass = a.evalHere(a.filter());
    if (pass.isLogical() && !pass.logical()) a.skip(-1);
  }
  drawPageInScope(false);
}

void PFWYDRUK() {
  // The size is read once, so saving and restoring cover the same rectangle. The guard puts the
  // screen back even if printing ends with an exception.
  const int rows = con::maxRow(), cols = con::maxCol();
  const std::string screen = con::saveScreen(0, 0, rows, cols);
  detail::ScopeGuard back([&] { con::restScreen(0, 0, rows, cols, screen); });
  detail::vars::setF("W");
  output::WYDRUK(Value(), "", Value());
}

}  // namespace zux::registers
