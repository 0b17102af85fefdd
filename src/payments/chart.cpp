/*
 * Lets the user pick an account from the chart in KSO for an input field, in a list by account or
 * by name and, if wanted, with a balance column. STARTFK opens the chart and loads the finance
 * variables, noting the values they replace; ENDFK closes it and puts those values back. KSOKONTO
 * calls this pair itself when the chart is not open yet. Picture and month are kept in one shared
 * state, from which the column layout and the balance expression are built.
 */
#include "payments/chart.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/openers.hpp"
#include "fintools/balances.hpp"
#include "payments/fields.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/settings.hpp"
#include "ui/lookups.hpp"

namespace zux::payments {

using eval::Value;
using namespace zux::literals;

namespace {

// What STARTFK read and what it replaced, until ENDFK.
struct FinanceState {
  // Empty when the settings were not read, and then the list has no balance column.
  std::string picture;
  std::string month;
  std::vector<eval::MemEntry> replaced;  // the caller's variables as they were
};
FinanceState& state() {
  static FinanceState s;
  return s;
}

xbase::Area* chart() { return fields::openArea("KSO"); }

std::string textVar(const char* name) {
  if (!eval::varExists(name)) return {};
  Value v = eval::varGet(name);
  return v.isText() ? v.text() : std::string();
}

}  // namespace

std::string financePicture() { return state().picture; }
std::string financeMonth() { return state().month; }

// False may also mean that the chart was opened but the settings could not be read. KSOKONTO
// therefore ignores the result and checks whether the chart is there, showing the list without
// balances if need be.
bool STARTFK() {
  FinanceState& s = state();
  // Nothing is known of the finance settings until they are read again: a
  // picture of another data set would make the list show balances anyway.
  s = FinanceState{};
  const data::SavedArea caller = data::SAREA();
  const bool opened = data::OPENKSO();
  data::RAREA(caller);
  if (!opened) return false;
  const std::string file = session::PATHSLASH(data::SETARCH("00_FIN")) + "fkmem.mem";
  const std::optional<std::string> path = os::resolve(file);
  std::optional<std::vector<eval::MemEntry>> entries;
  if (path) entries = eval::readMemFile(*path);
  if (!entries) return false;
  // Has to run before FKVARLOAD, which would overwrite the values to be kept.
  for (const eval::MemEntry& e : *entries)
    if (eval::varExists(e.name)) s.replaced.push_back({e.name, eval::varGet(e.name)});
  if (!session::FKVARLOAD(file)) return false;
  s.picture = textVar("MEMWAR");
  s.month = textVar("MEMMM");
  return true;
}

// Clearing the list keeps a second call from restoring old values over newer ones. The picture and
// the month stay until the next STARTFK.
void ENDFK() {
  FinanceState& s = state();
  data::TAVOCLOSE("KSO");
  for (const eval::MemEntry& e : s.replaced) eval::varSet(e.name, e.value);
  s.replaced.clear();
}

// Code, name and balance share 63 characters: a code of 13 and a picture 14 wide leave 36 for the
// name, and at least 1 is always left. The picture's width is measured by formatting a zero with
// it, and is set aside even when `balance` is off.
ChartListLayout chartListLayout(int codeWidth, const std::string& picture, bool balance) {
  ChartListLayout l;
  l.codeWidth = codeWidth;
  const int pictureWidth = picture.empty() ? 0 : int(console::transform(Value(0.0), picture).size());
  l.nameWidth = std::max(1, 63 - codeWidth - pictureWidth);
  if (balance) l.picture = picture;
  return l;
}

// The minimum widths 7 and 5 are the lengths of the two titles, so a narrow column does not cut
// them.
std::string chartListHeader(const ChartListLayout& l) {
  std::string h = text::padRight("Kolumna", std::max(l.codeWidth, 7)) + " " + text::padRight("Nazwa", std::max(l.nameWidth, 5));
  if (l.picture.empty()) return text::rtrim(h);
  const int width = int(console::transform(Value(0.0), l.picture).size());
  return h + " " + text::padLeft("Saldo", width);
}

// A name that is too long ends in three dots within its width: at 10 characters "Rachunek bankowy"
// becomes "Rachune...".
std::string chartListLine(const ChartListLayout& l, const std::string& code, const std::string& name, double saldo) {
  std::string shown = text::rtrim(name);
  if (int(shown.size()) > l.nameWidth) shown = shown.substr(0, std::max(0, l.nameWidth - 3)) + "...";
  std::string line = text::padRight(code, l.codeWidth) + " " + text::padRight(shown, l.nameWidth);
  if (!l.picture.empty()) line += " " + console::transform(Value(saldo), l.picture);
  return line;
}

bool KSOKONTO(console::Get& field, bool balance) {
  // True when this call opens the chart itself and so has to call ENDFK on every way out; a chart
  // opened by the caller is left open.
  const bool opened = !chart();
  if (opened) STARTFK();
  xbase::Area* kso = chart();
  if (!kso) {
    if (opened) ENDFK();
    return false;
  }
  const data::SavedArea caller = data::SAREA();
  xbase::workspace().select(kso->number());
  const int order = kso->order();
  const uint32_t recno = kso->recno();
  const std::string picture = financePicture();
  const int codeWidth = kso->fieldPos("KONTO") ? int(kso->structure()[kso->fieldPos("KONTO") - 1].width) : 13;
  const ChartListLayout layout = chartListLayout(codeWidth, picture, balance);
  // The balance up to the finance month, one expression for the whole list.
  eval::BlockPtr saldo;
  // Compiled once but evaluated for each line drawn, on the account that is current then. A month
  // text of "03" is passed as 3.
  if (!layout.picture.empty()) saldo = eval::compileBlock(data::balanceText(std::atoi(financeMonth().c_str())));
  ui::DbList l;
  l.bLine = Value(eval::makeBlock([kso, layout, saldo](eval::Args&) {
    const double s = saldo ? eval::evalValue(Value(saldo)).number() : 0;
    return Value(chartListLine(layout, kso->get("KONTO").text(), kso->get("NAZWA").text(), s));
  }));
  l.header = chartListHeader(layout);
  l.alwaysAsk = true;
  l.tabEnds = true;
  const Value takeCode(eval::makeBlock([kso](eval::Args&) { return Value(text::trim(kso->get("KONTO").text())); }));
  bool byName = false;
  bool taken = false;
  // Tab closes the list without a choice, switches the order and opens it again; a choice or any
  // other key ends the loop.
  for (;;) {
    l.order = Value(byName ? 2 : 1);
    l.title = byName ? "Tab zmiana uporządkowania;»Nazwa«"_cp : "Tab zmiana uporządkowania;»Konto«"_cp;
    l.searchLen = byName ? layout.nameWidth : layout.codeWidth;
    // By name the search column lies behind the code and the space after it: with a code of 13 it
    // is 15.
    l.searchCol = byName ? layout.codeWidth + 2 : 1;
    // By account the field's text starts the list; by name the whole chart.
    const Value start = byName ? Value(eval::makeBlock([](eval::Args&) { return Value(std::string()); }))
                               : Value(std::string());
    taken = ui::MYDBDEFAULT(field, takeCode, l, start);
    if (taken || console::lastKey() != console::K_TAB) break;
    byName = !byName;
  }
  kso->setOrder(order);
  // After a choice the chart stays on the chosen account; otherwise it returns to the record it
  // was on.
  if (!taken) kso->goTo(recno);
  data::RAREA(caller);
  if (opened) ENDFK();
  return taken;
}

namespace {

// An argument that is not an input field gives false without showing a list.
Value ksokontoFn(eval::Args& a) {
  console::Get* g = nullptr;
  if (a[0].isObject()) g = dynamic_cast<console::Get*>(a[0].object().get());
  if (!g) return Value(false);
  return Value(KSOKONTO(*g, a[1].isLogical() && a[1].logical()));
}
void endfkFn() { ENDFK(); }

constexpr eval::FnRow kChartFunctions[] = {
    {"STARTFK", eval::typed<&STARTFK>},
    {"ENDFK", eval::typed<&endfkFn>},
    {"KSOKONTO", ksokontoFn},
};

}  // namespace

void registerChartFunctions() { eval::registerFunctions(kChartFunctions); }

}  // namespace zux::payments
