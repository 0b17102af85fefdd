// What the form shows: records loaded into the columns and drawn, the page of
// a part with its scroll marks, the highlight of the current record, and the
// movements through the scope that registers and the bar use.
#include <algorithm>
#include <vector>

#include "platform/console/console.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/state.hpp"
#include "ui/frame.hpp"
#include "ui/support.hpp"

namespace zux::registers {

using namespace zux::literals;
using namespace detail;

namespace detail {

namespace {

void loadColumns(const Value& columns) {
  xbase::Workspace& ws = xbase::workspace();
  if (!ws.used(ws.current())) return;
  xbase::Area& a = ws.area();
  for (const eval::ArrayPtr& c : columnList(columns)) {
    std::string field = text::trim(textCell(c, C_FIELD));
    if (field.empty()) continue;
    int pos = a.fieldPos(field);
    if (pos > 0) setCell(c, C_VALUE, a.get(pos));
  }
}

bool markFits(const Part& part) { return part.right + 1 <= console::maxCol(); }

// One record of a one-record part: its labels and values drawn afresh.
void showOneRecord(Part& part) {
  xbase::AreaScope in(part.area);
  console::scroll(part.top, part.left, part.bottom, part.right);
  F_DRAW();
  F_CURRENT();
  F_REKDISP(part.top);
}

}  // namespace

bool assignDefault(const Value& columns) {
  loadColumns(columns);
  return true;
}

bool loadDefault(const Value& columns) {
  loadColumns(columns);
  return true;
}

bool drawDefault(const Value& columns) {
  Part& part = partOfCurrentArea();
  for (const eval::ArrayPtr& c : columnList(columns)) {
    if (!displayed(c)) continue;
    std::string label = textCell(c, C_LABEL);
    if (!label.empty()) console::say(part.top + numberCell(c, C_ROW), numberCell(c, C_COL), label);
  }
  return true;
}

bool dispDefault(int row, const Value& columns) {
  for (const eval::ArrayPtr& c : columnList(columns)) {
    if (!displayed(c)) continue;
    int col = numberCell(c, C_COL) + static_cast<int>(textCell(c, C_LABEL).size());
    console::say(row + numberCell(c, C_ROW), col, shownText(c, columns));
  }
  return true;
}

namespace {
// One record on (dir 1) or back (-1) in the scope, told at the ends.
bool step(const Value& columns, int dir) {
  Part& part = partOfCurrentArea();
  Scope scope(part.scope);
  bool moved = scope.skip(dir) == 1;
  if (!moved) endNotice(dir > 0);
  loadColumns(columns);
  return moved;
}
// The scope's first record on the first row, or its last on the last row.
bool edge(const Value& columns, bool last) {
  Part& part = partOfCurrentArea();
  Scope scope(part.scope);
  bool found = last ? scope.last() : scope.first();
  part.empty = !found;
  part.position = found && last ? part.perPage() - 1 : 0;
  loadColumns(columns);
  return found;
}
}  // namespace

bool nextDefault(const Value& columns) { return step(columns, 1); }
bool previousDefault(const Value& columns) { return step(columns, -1); }
bool homeDefault(const Value& columns) { return edge(columns, false); }
bool endDefault(const Value& columns) { return edge(columns, true); }

bool redispDefault(const Value&) {
  FormState& s = state();
  Part& part = partOfCurrentArea();
  if (part.rows == 0) {
    if (&part == &s.n && s.nActive) rescopeP(s.refresh);
    showOneRecord(part);
    part.shown = xbase::workspace().area(part.area).eof() ? 0 : 1;
  } else {
    displayPage(part);
  }
  return true;
}

bool nRedispDefault(const Value&) {
  Part& n = state().n;
  if (!n.defined) return false;
  if (n.rows == 0) showOneRecord(n);
  else displayPage(n);
  return true;
}

void displayPage(Part& part) {
  xbase::AreaScope in(part.area);
  xbase::Area& a = xbase::workspace().area();
  console::dispBegin();
  ScopeGuard flush([] { console::dispEnd(); });
  console::scroll(part.top, part.left, part.bottom, part.right);
  const uint32_t current = a.recno();
  const bool atPhantom = a.eof();
  Scope scope(part.scope);
  const int perPage = part.perPage();
  part.position = std::clamp(part.position, 0, perPage - 1);
  bool above = false, below = false;
  int shown = 0;
  if (!scope.contains()) {
    part.position = 0;
  } else {
    // Up to the page's first record; the records passed are kept, so that the
    // page is drawn without walking the scope over them again (a sparse scope
    // may hold one record in hundreds).
    std::vector<uint32_t> upper{current};
    while (static_cast<int>(upper.size()) <= part.position && scope.skip(-1) == 1) upper.push_back(a.recno());
    part.position = static_cast<int>(upper.size()) - 1;
    above = scope.skip(-1) == 1;
    for (auto it = upper.rbegin(); it != upper.rend(); ++it) {
      a.goTo(*it);
      F_CURRENT();
      F_REKDISP(part.rowOf(shown++));
    }
    uint32_t last = current;
    while (shown < perPage && scope.skip(1) == 1) {
      last = a.recno();
      F_CURRENT();
      F_REKDISP(part.rowOf(shown++));
    }
    if (shown >= perPage) below = scope.skip(1) == 1;
    part.drawn = {upper.back(), last, current, part.position, shown, scope.prefix(), scope.conditionId()};
  }
  part.shown = shown;
  part.empty = shown == 0;
  if (shown == 0) part.drawn = {};
  if (markFits(part)) {
    if (!part.marksSaved) rememberMarks(part);
    std::string colour = ui::C_I();
    if (above) ui::put(part.top, part.right + 1, "«"_cp, colour);
    else console::restScreen(part.top, part.right + 1, part.top, part.right + 1, part.markTop);
    if (below) ui::put(part.bottom, part.right + 1, "»"_cp, colour);
    else console::restScreen(part.bottom, part.right + 1, part.bottom, part.right + 1, part.markBottom);
  }
  if (atPhantom) toPhantom();
  else a.goTo(current);
  F_CURRENT();
}

void rememberMarks(Part& part) {
  if (!markFits(part)) return;
  part.markTop = console::saveScreen(part.top, part.right + 1, part.top, part.right + 1);
  part.markBottom = console::saveScreen(part.bottom, part.right + 1, part.bottom, part.right + 1);
  part.marksSaved = true;
}

void clearMarks(Part& part) {
  if (!part.marksSaved || !markFits(part)) return;
  console::restScreen(part.top, part.right + 1, part.top, part.right + 1, part.markTop);
  console::restScreen(part.bottom, part.right + 1, part.bottom, part.right + 1, part.markBottom);
}

void rescopeP(bool draw, bool toFirst) {
  FormState& s = state();
  Part& p = s.p;
  xbase::AreaScope in(p.area);
  Scope scope(p.scope);
  if (toFirst || !scope.contains()) {
    F_HOME();
    p.position = 0;
  } else {
    p.empty = false;
  }
  if (draw) F_REDISP();
}

void endNotice(bool end) {
  std::string answer;
  ui::UWAGA(end ? "Koniec zbioru." : "Początek zbioru."_cp, true, answer);
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The highlight.

namespace {
void drawCurrent(bool lit) {
  Part& part = activePart();
  xbase::Workspace& ws = xbase::workspace();
  if (part.empty || part.area <= 0 || !ws.used(part.area) || ws.area(part.area).eof()) return;
  xbase::AreaScope in(part.area);
  int row = part.rowOf(part.position);
  if (part.perPage() > 1) console::say(row, part.left, lit ? ">" : " ");
  Colour colour(lit ? ui::C_1() : console::getColor());
  F_REKDISP(row);
}
}  // namespace

void F_FRMZAPL() { drawCurrent(true); }
void F_FRMZGAS() { drawCurrent(false); }

int GETGETPOS() {
  Part& part = activePart();
  if (part.rows == 0) return part.top;
  return part.rowOf(std::min(part.shown, part.perPage() - 1));
}

// ---------------------------------------------------------------------------
// Movements of the active part.

namespace {

void redisplay() { F_REDISP(); }

void afterMove(Part& part, long moved) {
  part.position = std::clamp(part.position + static_cast<int>(moved), 0, part.perPage() - 1);
  redisplay();
}

long skipActive(long n) {
  Part& part = activePart();
  xbase::AreaScope in(part.area);
  Scope scope(part.scope);
  long moved = scope.skip(n);
  F_CURRENT();
  return moved;
}

}  // namespace

namespace {
// One record by a runner, the page following it.
void byOne(bool (*runner)(), int dir) {
  Part& part = activePart();
  if (runner()) afterMove(part, dir);
}
}  // namespace

void F_LDOWN() { byOne(&F_DOWN, 1); }
void F_LUP() { byOne(&F_UP, -1); }
void F_DPNEXT() { byOne(&F_NEXT, 1); }
void F_DPPREV() { byOne(&F_PREVIOUS, -1); }

void FRM_NDOWN(int n) {
  Part& part = activePart();
  afterMove(part, skipActive(std::max(0, n)));
}

void FRM_NUP(int n) {
  Part& part = activePart();
  afterMove(part, -skipActive(-std::max(0, n)));
}

void F_DPHOME() {
  F_HOME();
  activePart().position = 0;
  redisplay();
}

void F_DPEND() {
  F_END();
  redisplay();
}

namespace {
// A page on (dir 1) or back (-1): one-record parts move by 15 records. A short
// move reaches the scope's end, whose record goes to the last (first) row.
// A page on or back within the scope: the records moved. When the page drawn
// last is still the one on the screen (same current record, position and scope,
// its edge still in the scope), the move starts from the page's last (first)
// record instead of walking over the page again.
long skipPage(Part& part, int dir, long size) {
  xbase::AreaScope in(part.area);
  xbase::Area& a = xbase::workspace().area();
  Scope scope(part.scope);
  const Part::Drawn& d = part.drawn;
  const uint32_t current = a.recno();
  long moved = -1;
  if (part.rows > 0 && !a.eof() && d.current == current && d.position == part.position && d.prefix == scope.prefix() &&
      d.condition == scope.conditionId()) {
    const uint32_t edge = dir > 0 ? d.bottom : d.top;
    const long toEdge = dir > 0 ? d.shown - 1 - d.position : d.position;
    if (edge && toEdge >= 0 && toEdge <= size) {
      a.goTo(edge);
      if (scope.contains()) moved = toEdge + std::labs(scope.skip(dir * (size - toEdge)));
      else a.goTo(current);
    }
  }
  if (moved < 0) moved = std::labs(scope.skip(dir * size));
  F_CURRENT();
  return moved;
}

void page(int dir) {
  Part& part = activePart();
  const long size = part.rows == 0 ? 15 : part.perPage();
  long moved = skipPage(part, dir, size);
  if (moved == 0) {
    endNotice(dir > 0);
    return;
  }
  if (moved < size) part.position = dir > 0 ? part.perPage() - 1 : 0;
  redisplay();
}
}  // namespace

void F_DPDN() { page(1); }
void F_DPUP() { page(-1); }

long F_SKIP(long n, const Value& scope) {
  Scope s(scope.isNil() ? partOfCurrentArea().scope : scope);
  return s.skip(n);
}

bool F_SCOPEHOME(const Value& scope) {
  Scope s(scope.isNil() ? partOfCurrentArea().scope : scope);
  return s.first();
}

bool F_ISINSCOPE(const Value& scope) {
  Scope s(scope.isNil() ? partOfCurrentArea().scope : scope);
  return s.contains();
}

}  // namespace zux::registers
