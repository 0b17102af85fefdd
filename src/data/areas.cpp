/*
 * Closes numbered work areas singly, by list or nearly all at once, and carries a caller's place
 * in a table across code that moves it. The closing calls all end in closeArea, which ignores a
 * number out of range or without a table. SAREA and RAREA form a pair around such code, and the
 * two value converters pass the saved place through the evaluator as a three-item array.
 */
#include "data/areas.hpp"

#include "data/catalogue.hpp"
#include "platform/eval/eval.hpp"
#include "platform/xbase/area.hpp"

namespace zux::data {

namespace {
constexpr int kHelpArea = 1;
constexpr int kUsersArea = 3;
constexpr int kLockArea = 500;
constexpr int kLastArea = 512;

void closeArea(int area) {
  auto& ws = xbase::workspace();
  if (area > 0 && area < xbase::Workspace::kMaxAreas && ws.used(area)) ws.close(area);
}
}  // namespace

int FIRSTWORKAREA() {
  auto& ws = xbase::workspace();
  for (int a = 5; a < 501; ++a) {
    if (!ws.used(a)) return a;
  }
  return 501;
}

void TAVOCLOSE(int number) {
  if (GETOPENMODE()) {
    // The area is looked up before the record goes, because afterwards the number no longer leads
    // to it.
    auto area = SELDICTSCAN(number);
    SELDICTREMOVE(number);
    if (area) closeArea(*area);
    return;
  }
  closeArea(number);
}

void TAVOCLOSE(std::string_view alias) {
  int area = xbase::workspace().areaOf(alias);
  if (area) closeArea(area);
}

void TAVOCLOSEALL(const std::vector<int>& numbers) {
  for (int n : numbers) TAVOCLOSE(n);
}

void DBCLOSEANY() {
  for (int a = 1; a <= kLastArea; ++a) {
    if (a == kHelpArea || a == kUsersArea || a == kLockArea) continue;
    closeArea(a);
  }
  SELDICTINIT();
}

SavedArea SAREA() {
  auto& ws = xbase::workspace();
  SavedArea s;
  s.area = ws.current();
  if (ws.used(s.area)) {
    s.recno = ws.area().recno();
    s.order = ws.area().order();
  }
  return s;
}

void RAREA(const SavedArea& s) {
  auto& ws = xbase::workspace();
  // Selected even when it holds no table, so the caller gets its selection back in either case.
  ws.select(s.area);
  if (!ws.used(s.area)) return;
  auto& a = ws.area();
  a.goTo(s.recno);
  // The table may have been reopened with fewer orders since SAREA: a saved order 3 is left out
  // when only 2 exist.
  if (s.order >= 0 && s.order <= a.orderCount()) a.setOrder(s.order);
}

eval::Value savedAreaValue(const SavedArea& s) {
  // savedAreaFrom reads the items by these positions: area, record, order.
  return eval::Value::array({eval::Value(s.area), eval::Value(static_cast<double>(s.recno), -1, 0),
                             eval::Value(s.order)});
}

SavedArea savedAreaFrom(const eval::Value& v) {
  SavedArea s;
  // A value that is no array, or a shorter one, leaves the zeros of SavedArea in place.
  if (auto a = v.array()) {
    if (a->items.size() > 0) s.area = static_cast<int>(a->items[0].number());
    if (a->items.size() > 1) s.recno = static_cast<uint32_t>(a->items[1].number());
    if (a->items.size() > 2) s.order = static_cast<int>(a->items[2].number());
  }
  return s;
}

using eval::Args;
using eval::Value;

constexpr eval::FnRow kAreaFunctions[] = {
    {"FIRSTWORKAREA", [](Args&) { return Value(FIRSTWORKAREA()); }},
    {"TAVOCLOSE",
     [](Args& a) {
       if (a[0].isText()) TAVOCLOSE(std::string_view(a[0].text()));
       else TAVOCLOSE(static_cast<int>(a[0].number()));
       return Value();
     }},
    {"TAVOCLOSEALL",
     [](Args& a) {
       std::vector<int> numbers;
       if (auto list = a[0].array()) {
         for (const auto& n : list->items) numbers.push_back(static_cast<int>(n.number()));
       }
       TAVOCLOSEALL(numbers);
       return Value();
     }},
    {"DBCLOSEANY",
     [](Args&) {
       DBCLOSEANY();
       return Value();
     }},
    {"SAREA", [](Args&) { return savedAreaValue(SAREA()); }},
    {"RAREA",
     [](Args& a) {
       RAREA(savedAreaFrom(a[0]));
       return Value();
     }},
};

void registerAreaFunctions() {
  eval::registerFunctions(kAreaFunctions);
}

}  // namespace zux::data
