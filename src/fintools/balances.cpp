#include "fintools/balances.hpp"

#include <chrono>
#include <map>
#include <unordered_map>

#include "data/areas.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "fintools/forms.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/files.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/collate.hpp"
#include "ui/support.hpp"

namespace zux::data {

using namespace zux::literals;
using eval::BlockPtr;
using eval::Value;

namespace {

std::string two(int n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); }

// Blocks are compiled once per text and kept for the run of the thread.
BlockPtr blockOf(const std::string& text) {
  thread_local std::map<std::string, BlockPtr> cache;
  auto it = cache.find(text);
  if (it != cache.end()) return it->second;
  BlockPtr b = eval::compileBlock(text);
  cache.emplace(text, b);
  return b;
}

double run(const BlockPtr& b) {
  eval::Args none;
  return b->call(none).number();
}

int bookingPeriod() { return periodOf(Value(memmm())); }

std::string side(char s) { return s == 'W' ? "WN" : "MA"; }

// The KSO work area; a runtime error (as any field reference would raise) when it is not open.
xbase::Area& ksoArea() {
  xbase::Area* a = xbase::workspace().find("KSO");
  if (!a) eval::evaluate("KSO->KONTO");  // raises the standard "no such alias" error
  return *xbase::workspace().find("KSO");
}

}  // namespace

std::string turnoverText(char s, int period) {
  if (period < 1 || period > 13) return "0";
  return "KSO->" + side(s) + two(period);
}

std::string turnoverBeforeText(char s, int period) {
  period = std::min(period, 14);
  if (period <= 1) return "0";
  std::string t;
  for (int i = 1; i < period; ++i) t += (i > 1 ? "+KSO->" : "KSO->") + side(s) + two(i);
  return t;
}

std::string balanceText(int period) {
  period = std::min(period, 13);
  std::string t = "KSO->BOWN-KSO->BOMA";
  for (int i = 1; i <= period; ++i) t += "+KSO->WN" + two(i) + "-KSO->MA" + two(i);
  return t;
}

BlockPtr DAJ_BOWN() { return blockOf("KSO->BOWN"); }
BlockPtr DAJ_BOMA() { return blockOf("KSO->BOMA"); }
BlockPtr DAJ_MIESWN(std::optional<int> p) { return blockOf(turnoverText('W', p.value_or(bookingPeriod()))); }
BlockPtr DAJ_MIESMA(std::optional<int> p) { return blockOf(turnoverText('M', p.value_or(bookingPeriod()))); }
BlockPtr DAJ_NARWN(std::optional<int> p) { return blockOf(turnoverBeforeText('W', p.value_or(bookingPeriod()))); }
BlockPtr DAJ_NARMA(std::optional<int> p) { return blockOf(turnoverBeforeText('M', p.value_or(bookingPeriod()))); }
BlockPtr DAJ_SALDO(std::optional<int> p) { return blockOf(balanceText(p.value_or(bookingPeriod()))); }

double KSONARWN(std::optional<int> p) { return run(DAJ_NARWN(p.value_or(14))); }
double KSONARMA(std::optional<int> p) { return run(DAJ_NARMA(p.value_or(14))); }
double KSOALLWN(std::optional<int> p) { return run(DAJ_BOWN()) + KSONARWN(p); }
double KSOALLMA(std::optional<int> p) { return run(DAJ_BOMA()) + KSONARMA(p); }
double KSOMIESWN(std::optional<int> p) { return run(DAJ_MIESWN(p)); }
double KSOMIESMA(std::optional<int> p) { return run(DAJ_MIESMA(p)); }
double KSOPOPWN() { return run(DAJ_NARWN(bookingPeriod())); }
double KSOPOPMA() { return run(DAJ_NARMA(bookingPeriod())); }
double KSOSALDO(std::optional<int> p) { return run(DAJ_SALDO(p.value_or(13))); }

double DODAJ(const std::string& to, const BlockPtr& block) {
  xbase::Area& a = ksoArea();
  int konto = a.fieldPos("KONTO");
  double sum = 0;
  xbase::Area::Scan scan(a);
  for (; !a.eof(); a.skip()) {
    std::string account = a.get(konto).text();
    account.resize(to.size(), ' ');
    if (xbase::collateN(account.data(), to.data(), to.size()) > 0) break;
    eval::Args none;
    sum += block->call(none).number();
  }
  return sum;
}

double SUMYKSO(const std::string& from, std::optional<std::string> to, const Value&, const BlockPtr& block) {
  xbase::Area& a = ksoArea();
  uint32_t recno = a.recno();
  int order = a.order();
  double sum = 0;
  a.setOrder(1);
  // A partial key finds the first account beginning with the text, and only such.
  if (a.seek(Value(from)) && block) sum = DODAJ(to.value_or(from), block);
  a.setOrder(order);
  a.goTo(recno);
  return sum;
}

namespace {

// The plan's synthetic accounts with their two flags, read once and read again
// when the table's file changes. A look-up checks the file at most every 50 ms
// (a plan edited on another station is seen within that time) and on every
// call that had to open the plan; a file changed in the last two seconds is
// checked on every call, since its time stamp may not yet tell two changes apart.
struct PlanFlags {
  bool cost = false;
  bool offBalance = false;
};
struct PlanCache {
  std::string path;
  os::FileStamp file;
  std::chrono::steady_clock::time_point checked;
  bool racy = true;
  std::unordered_map<std::string, PlanFlags> accounts;
  std::size_t longest = 0;
};

void readPlan(xbase::Area& plan, PlanCache& c) {
  c.accounts.clear();
  c.longest = 0;
  uint32_t recno = plan.recno();
  int order = plan.order();
  int konto = plan.fieldPos("KONTO"), koszt = plan.fieldPos("KOSZT"), pozab = plan.fieldPos("POZABILANS");
  plan.setOrder(0);
  for (plan.goTop(); !plan.eof(); plan.skip()) {
    std::string code = text::trim(plan.get(konto).text());
    if (code.empty()) continue;
    PlanFlags f;
    f.cost = koszt && plan.get(koszt).text() == "T";
    f.offBalance = pozab && plan.get(pozab).text() == "T";
    c.accounts.emplace(code, f);
    c.longest = std::max(c.longest, code.size());
  }
  plan.setOrder(order);
  plan.goTo(recno);
}

// A write within the file system's timestamp step after the read could leave
// the file's time as it was: the cache is trusted once the stamp is settled
// (a rewrite of the plan, as posting's new synthetic accounts make it, would
// otherwise have the plan read again for every account asked for 2 s).
PlanCache& planCache(xbase::Area& plan, bool opened) {
  // Per thread: each window reads the plan in its own work area.
  thread_local PlanCache c;
  auto now = std::chrono::steady_clock::now();
  if (c.path == plan.path() && !opened && !c.racy && now - c.checked < std::chrono::milliseconds(50)) return c;
  os::FileStamp st = os::fileStamp(plan.path());
  if (c.path != plan.path() || c.racy || !(st == c.file)) {
    SavedArea caller = SAREA();
    readPlan(plan, c);
    RAREA(caller);
    c.path = plan.path();
    c.file = st;
    c.racy = !st.settled;
  }
  c.checked = now;
  return c;
}

// The flags of the longest leading part of the account that the plan defines.
// DEFPLK is opened for the call when it was not open; the caller's work area and
// DEFPLK's order and record are kept.
bool planFlag(const std::string& account, bool cost) {
  xbase::Area* plan = xbase::workspace().find("DEFPLK");
  bool opened = false;
  if (!plan) {
    SavedArea caller = SAREA();
    opened = OPENDEFP();
    RAREA(caller);
    plan = opened ? xbase::workspace().find("DEFPLK") : nullptr;
    if (!plan) return false;
  }
  bool result = false;
  const PlanCache& c = planCache(*plan, opened);
  std::string code = text::trim(account);
  for (std::size_t n = std::min(code.size(), c.longest); n > 0; --n) {
    auto it = c.accounts.find(code.substr(0, n));
    if (it != c.accounts.end()) {
      result = cost ? it->second.cost : it->second.offBalance;
      break;
    }
  }
  if (opened) {
    SavedArea caller = SAREA();
    TAVOCLOSE(122);
    RAREA(caller);
  }
  return result;
}

}  // namespace

bool KONTOKOSZT(const std::string& account) { return planFlag(account, true); }
bool POZABILANS(const std::string& account) { return planFlag(account, false); }

void TESTSUM() {
  forms::Slot from = forms::slot(Value(std::string(10, ' ')));
  forms::Slot to = forms::slot(Value(std::string(10, ' ')));
  forms::Slot period = forms::slot(Value(double(bookingPeriod()), 2, 0));
  for (;;) {
    int ok = forms::ask("Sumy kont KSO", {forms::entry(0, from, "cOd", "Konto od: ", "@K"),
                                          forms::entry(1, to, "cDo", "Konto do: ", "@K"),
                                          forms::entry(2, period, "nMc", "  Miesiąc: "_cp, "99")});
    if (ok == 0) return;
    std::string f = text::trim(from->text()), t = text::trim(to->text());
    int p = int(period->number());
    struct Row {
      const char* label;
      BlockPtr block;
    } rows[] = {{"daj_saldo", DAJ_SALDO(p)},   {"daj_narWN", DAJ_NARWN(p)},   {"daj_narMA", DAJ_NARMA(p)},
                {"daj_miesWN", DAJ_MIESWN(p)}, {"daj_miesMA", DAJ_MIESMA(p)}, {"daj_BOWN", DAJ_BOWN()},
                {"daj_BOMA", DAJ_BOMA()}};
    std::string text;
    for (const Row& r : rows)
      text += std::string(r.label) + ": " + eval::strNumber(SUMYKSO(f, t, Value(p), r.block), 17, 2) + ";";
    ui::alertBox(text);
  }
}

namespace {

// Stored texts give the period as a number or, as the booking period MEMMM
// holds it, as a text ("04").
template <auto F>
Value periodArg(eval::Args& a, const char* name) {
  if (!a.has(0) || !a[0].isText()) return eval::typed<F>(a, name);
  eval::Args number{Value(periodOf(a[0]))};
  return eval::typed<F>(number, name);
}

constexpr eval::FnRow kBalanceFunctions[] = {
    {"DAJ_BOWN", eval::typed<&DAJ_BOWN>},
    {"DAJ_BOMA", eval::typed<&DAJ_BOMA>},
    {"DAJ_MIESWN", periodArg<&DAJ_MIESWN>},
    {"DAJ_MIESMA", periodArg<&DAJ_MIESMA>},
    {"DAJ_NARWN", periodArg<&DAJ_NARWN>},
    {"DAJ_NARMA", periodArg<&DAJ_NARMA>},
    {"DAJ_SALDO", periodArg<&DAJ_SALDO>},
    {"KSONARWN", periodArg<&KSONARWN>},
    {"KSONARMA", periodArg<&KSONARMA>},
    {"KSOALLWN", periodArg<&KSOALLWN>},
    {"KSOALLMA", periodArg<&KSOALLMA>},
    {"KSOMIESWN", periodArg<&KSOMIESWN>},
    {"KSOMIESMA", periodArg<&KSOMIESMA>},
    {"KSOPOPWN", eval::typed<&KSOPOPWN>},
    {"KSOPOPMA", eval::typed<&KSOPOPMA>},
    {"KSOSALDO", periodArg<&KSOSALDO>},
    {"SUMYKSO", eval::typed<&SUMYKSO>},
    {"DODAJ", eval::typed<&DODAJ>},
    {"KONTOKOSZT", eval::typed<&KONTOKOSZT>},
    {"POZABILANS", eval::typed<&POZABILANS>},
    {"TESTSUM", eval::typed<&TESTSUM>},
};

}  // namespace

void registerBalanceFunctions() { eval::registerFunctions(kBalanceFunctions); }

}  // namespace zux::data
