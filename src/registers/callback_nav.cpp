// The callback register's scope, its page with the highlight and the scroll
// marks, the movements through the list, and the mouse tests of lists.
#include <algorithm>
#include <cmath>
#include <map>

#include "data/by_name.hpp"
#include "data/locks.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/callback.hpp"
#include "registers/callback_internal.hpp"
#include "registers/form.hpp"
#include "registers/state.hpp"
#include "ui/support.hpp"

namespace zux::registers {

using namespace zux::literals;
namespace con = zux::console;

namespace cb {

namespace {

// Set through SETCONJ and read by ruleOf, so it changes every scope test made on this thread until
// it is set back.
thread_local bool t_conj = false;

// A compiled expression text, kept per text.
eval::BlockPtr compiled(const std::string& text) {
  // Entries stay for the life of the thread, so scope and filter texts tested on record after
  // record are compiled once. The key is the exact text, spaces included.
  thread_local std::map<std::string, eval::BlockPtr> cache;
  auto it = cache.find(text);
  if (it != cache.end()) return it->second;
  eval::BlockPtr b = eval::compileBlock(text);
  cache.emplace(text, b);
  return b;
}

// How the register's scope decides: a block scope by the key prefix (and the
// filter too when SETCONJ is on), a text scope by the filter alone; the first
// record is found by seeking the prefix either way.
struct Rule {
  bool block = false;
  bool text = false;
  std::string prefix;
  bool filter = false;  // the filter decides too
};

// The scope's block or text is evaluated here, at the moment of the call, and the prefix is then
// fixed. Walks over several records therefore build one Rule first and pass it along. A scope that
// is neither a block nor a non-blank text gives an empty prefix, which admits every key.
Rule ruleOf(const Value& scope) {
  Rule r;
  Value v;
  if (scope.isBlock()) {
    r.block = true;
    v = eval::evalValue(scope);
  } else if (scope.isText() && !text::trim(scope.text()).empty()) {
    r.text = true;
    eval::Args none;
    v = compiled(scope.text())->call(none);
  }
  if (!v.isNil()) r.prefix = detail::keyText(v);
  r.filter = r.text || t_conj;
  return r;
}

// A missing, blank or ".T." filter lets the record through. A filter whose result is not logical
// refuses it.
bool filterPasses() {
  Value f = E_F();
  if (!f.isText()) return true;
  std::string t = text::trim(f.text());
  if (t.empty() || t == ".T.") return true;
  eval::Args none;
  Value r = compiled(t)->call(none);
  return r.isLogical() && r.logical();
}

// Compares the start of the current key: prefix "AB" accepts "ABC" but refuses "AC" and the
// shorter "A".
bool prefixMatches(const Rule& r) {
  if (r.prefix.empty()) return true;
  std::string key = detail::keyText(detail::currentKey());
  return key.size() >= r.prefix.size() && key.compare(0, r.prefix.size(), r.prefix) == 0;
}

xbase::Area* here() {
  xbase::Workspace& ws = xbase::workspace();
  return ws.used(ws.current()) ? &ws.area() : nullptr;
}

// The key and deleted tests apply to block scopes alone; a text scope rests on the filter, its
// prefix serving just to find a starting place.
bool contains(const Rule& r) {
  xbase::Area* a = here();
  if (!a || a->eof()) return false;
  if (r.block && (!prefixMatches(r) || a->deleted())) return false;
  return !r.filter || filterPasses();
}

// One record on or back; records the filter refuses are passed over, the
// prefix's end stops.
bool step(const Rule& r, int dir) {
  xbase::Area* a = here();
  if (!a || a->eof()) return false;
  const uint32_t from = a->recno();
  for (;;) {
    a->skip(dir);
    if (dir > 0 ? a->eof() : a->bof()) break;
    if (r.block && !prefixMatches(r)) break;
    if (contains(r)) return true;
    if (!r.filter) break;
  }
  // A failed step leaves the record where it was, which skipScope and the movements count on when
  // they stop at the scope's end.
  a->goTo(from);
  return false;
}

bool first(const Rule& r) {
  xbase::Area* a = here();
  if (!a) return false;
  if (!r.prefix.empty() && a->order() > 0) a->seek(Value(r.prefix));
  else a->goTop();
  if (a->eof()) return false;
  if (contains(r)) return true;
  if (step(r, 1)) return true;
  // The failed step has put the refused record back as current, so the area must be moved off it,
  // or callers would go on with a record outside the scope.
  detail::toPhantom();
  return false;
}

bool last(const Rule& r) {
  xbase::Area* a = here();
  if (!a) return false;
  // The last key with the prefix is found in the index at once (a soft seek
  // past the prefix and one step back), not by walking.
  if (r.block && !r.prefix.empty() && a->order() > 0) a->seek(Value(r.prefix), true, true);
  else a->goBottom();
  if (a->eof()) return false;
  if (contains(r)) return true;
  if (step(r, -1)) return true;
  detail::toPhantom();
  return false;
}

// The marks stand one column right of the page and are dropped when that column is off the screen.
// Switching a mark off puts back the cell saved by USTZERO.
void putMark(int row, bool on, const char* mark, const AnyVar& saved) {
  const int col = X_KK() + 1;
  if (col > con::maxCol()) return;
  if (on) {
    ui::put(row, col, mark, ui::C_I());
  } else {
    Value cellImage = saved();
    if (cellImage.isText()) con::restScreen(row, col, row, col, cellImage.text());
  }
}

}  // namespace

// SELS may be an area number or an alias. Zero, a blank text or another type keeps the current
// area, which must still be open for a true result.
bool selectArea() {
  Value s = SELS();
  xbase::Workspace& ws = xbase::workspace();
  if (s.isNumber()) {
    int n = static_cast<int>(s.number());
    if (n > 0) ws.select(n);
  } else if (s.isText() && !text::trim(s.text()).empty()) {
    if (!ws.select(text::trim(s.text()))) return false;
  }
  return ws.used(ws.current());
}

// With X_WP 5 and X_LIN 2, page row 3 is screen row 5 + 3 * 2 = 11. An unset X_LIN reads as 0 and
// counts as 1.
int rowOf(int pr) { return X_WP() + pr * std::max(1, X_LIN()); }

bool stepScope(int dir) { return step(ruleOf(S_F()), dir); }

// The count is positive in both directions, so callers compare it with the absolute value of what
// they asked for.
long skipScope(long n) {
  Rule r = ruleOf(S_F());
  int dir = n > 0 ? 1 : -1;
  long moved = 0;
  for (long i = 0; i < std::labs(n); ++i) {
    if (!step(r, dir)) break;
    ++moved;
  }
  return moved;
}

bool lastInScope() { return last(ruleOf(S_F())); }

void drawRecord(int pr, const char* mode, bool highlighted) {
  CONTROL(1, Value(rowOf(pr)), Value(mode), Value(highlighted));
}

// Three records drawn on a page of ten give 2; an empty page gives 0, not -1.
int lastPageRow() { return std::max(0, std::min(PEL_STR(), X_IL()) - 1); }

void emptyPage() {
  CZPOL();
  IL_REK.set(0);
  PEL_STR.set(0);
  PR.set(0);
  CONTROL(4);
}

void drawPageInScope(bool fromHome) {
  // A current record inside the scope keeps its PR, so the page is redrawn around it without
  // moving the highlight.
  if (fromHome || !ISE_F()) {
    PR.set(0);
    if (!SCOPEHOME(S_F())) {
      emptyPage();
      return;
    }
  }
  drawPage();
}

void drawPage() {
  xbase::Area* a = here();
  Rule r = ruleOf(S_F());
  if (!a || !contains(r)) {
    emptyPage();
    return;
  }
  IL_REK.set(1);
  const uint32_t current = a->recno();
  const int perPage = std::max(1, X_IL());
  // PR is a wish that the scope may cut down: with PR 4 and two records above the current one, the
  // walk back stops after two and PR becomes 2. The walk also leaves the area on the page's first
  // record, where drawing starts.
  int pr = std::clamp(PR(), 0, perPage - 1);
  int above = 0;
  while (above < pr && step(r, -1)) ++above;
  PR.set(above);
  CZPOL();
  con::dispBegin();
  int drawn = 0;
  bool more = true;
  while (more && drawn < perPage) {
    drawRecord(drawn, "S", false);
    ++drawn;
    more = drawn < perPage ? step(r, 1) : false;
  }
  PEL_STR.set(drawn);
  con::dispEnd();
  // The marks come last because SPRGORA and SPRDOL count from the current record, using PR and
  // PEL_STR, so all three must be right by now.
  a->goTo(current);
  STRZ_G();
  STRZ_D();
}

Value hook(const char* name, eval::Args args) { return data::callByText(name, std::move(args)).value_or(Value()); }

}  // namespace cb

using namespace cb;

// ---------------------------------------------------------------------------
// Scope.

bool ISE_F() { return cb::contains(cb::ruleOf(S_F())); }
bool ISINSCOPE(const Value& scope) { return cb::contains(cb::ruleOf(scope)); }
bool SCOPEHOME(const Value& scope) { return cb::first(cb::ruleOf(scope)); }
// Returns the setting that was in force, so a caller can restore it; without an argument it just
// reports.
bool SETCONJ(std::optional<bool> on) {
  bool prev = cb::t_conj;
  if (on) cb::t_conj = *on;
  return prev;
}

// ---------------------------------------------------------------------------
// The page.

void CZPOL() { con::scroll(X_WP(), X_KP(), X_WKL(), X_KK()); }

void ODTW_STR() { drawPage(); }

void WYSW_STR(double nRec) {
  xbase::Area* a = cb::here();
  if (!a) return;
  if (nRec > 0) a->goTo(static_cast<uint32_t>(nRec));
  // When the fallback to the scope's first record is taken, PR needs no reset: drawPage finds
  // nothing above that record and brings PR to 0.
  if (!ISE_F() && !SCOPEHOME(S_F())) {
    emptyPage();
    return;
  }
  drawPage();
}

// nRow is a page row, not a screen row. The area is left on the last record drawn, and PR and
// PEL_STR are not updated. If the initial skip falls short, nothing is drawn and the result is 0.
int WYSCAL(int nSkip, int nRow, int nCount) {
  xbase::Area* a = cb::here();
  if (!a || !ISE_F()) return 0;
  if (nSkip != 0 && skipScope(nSkip) != std::labs(nSkip)) return 0;
  int drawn = 0;
  while (drawn < nCount) {
    drawRecord(nRow + drawn, "S", false);
    ++drawn;
    if (drawn < nCount && !stepScope(1)) break;
  }
  return drawn;
}

void ZM_EKR(int n) {
  if (n != 0) skipScope(n);
  drawPage();
}

bool SKBEGIN() { return SCOPEHOME(S_F()); }
bool SKEND() { return lastInScope(); }

// Repeats whole strides until one falls short, ending at the scope's edge. With 25 records ahead
// and nStep 10, the strides make 10, 10 and 5, and 25 is returned.
long SKOKI(long nStep, bool lToFirst) {
  if (nStep == 0) return 0;
  long moved = 0;
  for (;;) {
    long m = skipScope(nStep);
    moved += m;
    if (m != std::labs(nStep)) break;
  }
  if (lToFirst && nStep < 0) SCOPEHOME(S_F());
  return moved;
}

void B_STRDEL(double nNextRec) {
  xbase::Area* a = cb::here();
  if (!a) return;
  if (nNextRec > 0) {
    a->goTo(static_cast<uint32_t>(nNextRec));
    // The following record takes the row of the deleted one, since PR is unchanged.
    if (ISE_F()) {
      drawPage();
      return;
    }
  }
  // None follows: the one before, one row up.
  if (lastInScope()) {
    PR.set(std::max(0, PR() - 1));
    drawPage();
    return;
  }
  emptyPage();
}

void USTZERO() {
  PEL_STR.set(0);
  CONTROL(4);
  const int col = X_KK() + 1;
  const int lin = std::max(1, X_LIN());
  // Rows 5 to 20 with three lines a record give 16 / 3 = 5 records, and X_WKL becomes 5 + 15 - 1 =
  // 19; the leftover row 20 stays outside the page. X_WKL must be set before anything clears or
  // scrolls the page.
  X_IL.set(std::max(1, (X_WK() - X_WP() + 1) / lin));
  X_WKL.set(X_WP() + X_IL() * lin - 1);
  if (col <= con::maxCol()) {
    // The cells under the marks are saved before the first page is drawn, while no mark of this
    // page covers them.
    POD_S1.set(Value(con::saveScreen(X_WP(), col, X_WP(), col)));
    POD_S2.set(Value(con::saveScreen(X_WKL(), col, X_WKL(), col)));
  }
  if (!selectArea()) {
    emptyPage();
    return;
  }
  drawPageInScope(GO_TOP() || xbase::workspace().area().eof());
}

bool SPRGORA() {
  xbase::Area* a = cb::here();
  if (!a || a->eof()) return false;
  const uint32_t current = a->recno();
  // Walks up to the page's top record and tries one step more. With PR 2, two steps reach the top
  // and a third that succeeds means records lie above; the current record is then restored.
  long back = skipScope(-PR());
  bool more = back == PR() && stepScope(-1);
  a->goTo(current);
  return more;
}

bool SPRDOL() {
  xbase::Area* a = cb::here();
  if (!a || a->eof()) return false;
  const uint32_t current = a->recno();
  // With ten records drawn and PR 3, six steps reach the last one shown, and a seventh tells
  // whether more follow.
  int toLast = std::max(0, PEL_STR() - 1 - PR());
  bool more = skipScope(toLast) == toLast && stepScope(1);
  a->goTo(current);
  return more;
}

void STRZ_G() { putMark(X_WP(), SPRGORA(), "\xae", POD_S1); }
void STRZ_D() { putMark(X_WKL(), SPRDOL(), "\xaf", POD_S2); }

void ZAPL_REK() {
  if (IL_REK() == 0) return;
  xbase::Area* a = cb::here();
  if (!a || a->eof()) return;
  const int row = rowOf(PR());
  // WS_WYS is on just while the highlighted record is drawn, so code run by CONTROL can tell this
  // drawing from others.
  WS_WYS.set(true);
  {
    detail::Colour lit(ui::C_1());
    if (X_IL() > 1) con::say(row, X_KP(), ">");
    drawRecord(PR(), "Z", true);
  }
  WS_WYS.set(false);
}

void ZGAS_REK() {
  if (IL_REK() == 0) return;
  xbase::Area* a = cb::here();
  if (!a || a->eof()) return;
  const int row = rowOf(PR());
  if (X_IL() > 1) con::say(row, X_KP(), " ");
  drawRecord(PR(), "Z", false);
}

// ---------------------------------------------------------------------------
// Movements.

void LDOWN() {
  if (IL_REK() == 0 || !stepScope(1)) return;
  const int lin = std::max(1, X_LIN());
  if (PR() < X_IL() - 1) {
    PR.set(PR() + 1);
    // The step reached a record below those drawn so far, so its row is still blank: it is drawn
    // and the page grows by one.
    if (PR() >= PEL_STR()) {
      PEL_STR.set(PR() + 1);
      drawRecord(PR(), "S", false);
    }
  } else {
    // On the last row PR stays put; the page scrolls by one record's lines and just the new record
    // is drawn.
    con::scroll(X_WP(), X_KP(), X_WKL(), X_KK(), lin);
    drawRecord(PR(), "S", false);
  }
  STRZ_G();
  STRZ_D();
}

void LUP() {
  if (IL_REK() == 0 || !stepScope(-1)) return;
  const int lin = std::max(1, X_LIN());
  if (PR() > 0) {
    PR.set(PR() - 1);
  } else {
    con::scroll(X_WP(), X_KP(), X_WKL(), X_KK(), -lin);
    drawRecord(0, "S", false);
    // The scroll pushes the rows down: a page with 7 of 10 drawn now has 8, while a full one loses
    // its last record and stays at 10.
    PEL_STR.set(std::min(X_IL(), PEL_STR() + 1));
  }
  STRZ_G();
  STRZ_D();
}

namespace {
// One page on or back; fifteen records when the page shows one.
void page(int dir) {
  if (IL_REK() == 0) return;
  const int perPage = std::max(1, X_IL());
  if (perPage == 1) {
    long moved = skipScope(dir * 15L);
    if (moved == 0) {
      detail::endNotice(dir > 0);
      return;
    }
    drawPage();
    if (moved < 15) detail::endNotice(dir > 0);
    return;
  }
  const int edgeRow = dir > 0 ? lastPageRow() : 0;
  // The first call goes to the page's edge, whose record is already on the screen, so nothing is
  // redrawn; a further call turns the page.
  if (PR() != edgeRow) {
    // From inside the page to its edge.
    skipScope(edgeRow - PR());
    PR.set(edgeRow);
    return;
  }
  long moved = skipScope(static_cast<long>(dir) * perPage);
  if (moved == 0) {
    detail::endNotice(dir > 0);
    return;
  }
  // On a page of ten with four records left, the move makes 4 and the last record lands on the
  // bottom row, so six records of the old page remain in view.
  PR.set(dir > 0 ? perPage - 1 : 0);
  drawPage();
  if (moved < perPage) detail::endNotice(dir > 0);
}
}  // namespace

void LPGDN() { page(1); }
void LPGUP() { page(-1); }

void LHOME() { drawPageInScope(true); }

void LEND() {
  if (!lastInScope()) {
    emptyPage();
    return;
  }
  // Asks for the bottom row; for a scope of three records drawPage lowers PR to 2.
  PR.set(std::max(1, X_IL()) - 1);
  drawPage();
}

bool DODAJREK(const Value& lReuse) {
  // A logical argument overrides the register's RECAL setting; any other value defers to it.
  bool reuse = lReuse.isLogical() ? lReuse.logical() : RECAL();
  return reuse ? data::ADDRECALL(true) : data::ADDREC(true);
}

// ---------------------------------------------------------------------------
// Mouse tests.

int MOUSEINLIST(int top, int left, int bottom, int right, int row, int col) {
  // The borders belong to the box and the result counts from 1, which leaves 0 free to mean
  // outside.
  if (row < top || row > bottom || col < left || col > right) return 0;
  return row - top + 1;
}

int HITTEST(int top, int left, int bottom, int right, int row, int col, int pos, int rowsPerRecord) {
  int inBox = MOUSEINLIST(top, left, bottom, right, row, col);
  if (inBox == 0) return 0;
  int lin = std::max(1, rowsPerRecord);
  // Gives the clicked record's distance from page row pos. With two lines a record, pos 3 and the
  // fourth line clicked, (4 - 6 - 1) / 2 = -1.5 is floored to -2, the second record; plain integer
  // division would give -1. A click on record pos itself also gives 0, as does one outside the
  // box.
  return static_cast<int>(std::floor(static_cast<double>(inBox - lin * pos - 1) / lin));
}

// Without explicit coordinates the test uses the cell where STRZ_D puts its mark, so the two must
// stay in step.
bool MOUSEINDOWN(int row, int col, std::optional<int> markRow, std::optional<int> markCol) {
  return row == markRow.value_or(X_WKL()) && col == markCol.value_or(X_KK() + 1);
}

bool MOUSEINUP(int row, int col, std::optional<int> markRow, std::optional<int> markCol) {
  return row == markRow.value_or(X_WP()) && col == markCol.value_or(X_KK() + 1);
}

bool MOUSEINESC(int row, int col) { return row == MW_LINIA() && col >= 1 && col <= 29; }

}  // namespace zux::registers
