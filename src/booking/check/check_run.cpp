// The full package check around the form check: the cost-balance question, the
// control sum, the package settings written; the refusal of documents already
// posted; the entry hot key.
#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "booking/check/check.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking/posting/posting_copy.hpp"
#include "booking/values.hpp"
#include "data/areas.hpp"
#include "data/by_name.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "fintools/balances.hpp"
#include "fintools/forms.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/byte_hash.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "ui/support.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;

namespace {

using values::amountPicture;
using values::flag;
using values::textOf;

std::string shown(Money m) { return eval::transform(Value(m.number(), 17, 2), amountPicture()); }

// The calendar month (two digits) of the package's fiscal month.
std::string calendarMonth() {
  auto v = eval::varValue("PACZ_MCKS");
  std::string mcks = v && v->isText() ? text::trim(v->text()) : std::string();
  if (mcks.empty()) mcks = data::memmm();
  int period = std::atoi(mcks.c_str());
  int year = 0, month = 0;
  data::periodMonth(period < 1 ? 1 : period, data::fiscalStart(), year, month);
  return data::periodDigits(month);
}

bool packageEmpty() {
  xbase::Area* p = xbase::workspace().find("PACZKA");
  if (!p) return true;
  data::SavedArea caller = data::SAREA();
  uint32_t rec = p->recno();
  int order = p->order();
  p->setOrder(0);
  p->goTop();
  bool empty = p->eof();
  p->setOrder(order);
  p->goTo(rec);
  data::RAREA(caller);
  return empty;
}

// The control sum compared with the package sum until they agree or the user
// gives up; true when they agree (the accepted sum in PACZ_SUM).
bool controlSum(Money packageSum) {
  for (;;) {
    auto stored = eval::varValue("PACZ_SUM");
    double control = stored && stored->isNumber() ? stored->number() : 0;
    if (control == 0) {
      data::forms::Slot sum = data::forms::slot(Value(0.0, 17, 2));
      data::forms::ask(shown(packageSum),
                       {data::forms::entry(0, sum, "PACZ_SUM", "Podaj sumę kontrolną :"_cp, amountPicture())});
      control = sum->isNumber() ? sum->number() : 0;
    }
    data::uiComment("Trwa sprawdzanie sumy kontrolnej");
    Money c = Money::fromNumber(control);
    if (c == packageSum) {
      eval::varSet("PACZ_SUM", Value(c.number()));
      return true;
    }
    std::string q = "      Suma paczki     Suma kontrolna;" + shown(packageSum) + "  #  " + shown(c) +
                    ";Niezgodność z sumą kontrolną;Czy chcesz wprowadzić nową wartość sumy kontrolnej ?"_cp;
    if (data::alert(q, {"Tak", "Nie"}) == 2) return false;
    eval::varSet("PACZ_SUM", Value(0.0));
  }
}

// The full check; `formRan` tells whether the form check ran to its end.
bool fullCheck(const std::string& kind, bool& result, const std::string& folder, bool deleteList, bool interactive,
               bool& formRan) {
  formRan = false;
  data::frontend().frame("KONTROLA PACZKI POLECEŃ KSIĘGOWANIA"_cp, std::string());
  if (kind.empty() && packageEmpty()) {
    if (interactive) data::alert("Brak transakcji w paczce poleceń księgowania."_cp);
    result = true;
    return true;
  }
  bool passed = false;
  Money packageSum;
  CheckTotals totals;
  formRan = FKSPRPK(passed, folder, kind.empty(), packageSum, totals, calendarMonth(), deleteList, interactive);
  if (!formRan && !passed) {
    result = false;
    return false;
  }
  bool sums = true;
  if (flag("MEMKOSZ") && !KTRKOSZ()) {
    if (kind == "pk") xbase::workspace().closeAll();
    result = false;
    return false;
  }
  if (flag("MEMKTRSUM")) sums = controlSum(packageSum);
  eval::varSet("PACZ_NR", Value(packageId()));
  if (!savePackageSettings(folder) && interactive) data::alert("Błąd zapisu parametrów."_cp);
  result = passed && sums;
  return result;
}

bool within(const std::string& k3, const char* above, const char* below) { return k3 > above && k3 < below; }

}  // namespace

bool FKKONTR(const std::string& kind, bool& result, const std::string& folder, bool deleteList, bool interactive) {
  bool formRan = false;
  return fullCheck(kind, result, folder, deleteList, interactive, formRan);
}

bool KTRKOSZ() {
  xbase::Area* p = xbase::workspace().find("PACZKA");
  if (!p) return false;
  const bool automatic = flag("MEMAUTO");
  Money a, b, c;
  {
    data::SavedArea caller = data::SAREA();
    uint32_t rec = p->recno();
    int order = p->order();
    p->setOrder(0);
    int kontoPos = p->fieldPos("KONTO"), strPos = p->fieldPos("STR"), valuePos = p->fieldPos("WARTOSC");
    xbase::Area::Scan scan(*p);
    for (p->goTop(); !p->eof(); p->skip()) {
      if (p->deleted()) continue;
      std::string konto = textOf(p->get(kontoPos));
      std::string k3 = konto.substr(0, 3);
      Money v = p->money(valuePos);
      if (textOf(p->get(strPos)) == "W") {
        bool cost = automatic ? data::KONTOKOSZT(konto) : (konto.starts_with("5") || (k3 > "600" && konto < "7"));
        if (cost) a += v;
        if (automatic ? !cost && within(k3, "399", "490") : within(k3, "399", "470")) b += v;
      } else if (konto.starts_with("490")) {
        c += v;
      }
    }
    p->setOrder(order);
    p->goTo(rec);
    data::RAREA(caller);
  }
  bool balanced = a == b && b == c;
  std::string q = "1) KONTA 400 - 489 (WN):" + shown(b) + "   KOSZTY" +
                  (balanced ? " ZBILANSOWANE   " : " NIEZBILANSOWANE") + ";2) KONTO 490       (MA):" + shown(c) +
                  ";3) KONTA KOSZTOWE  (WN):" + shown(a) + ";";
  std::vector<std::string> buttons = {"KONTYNUACJA KONTROLI"};
  if (!balanced) buttons.push_back("REZYGNACJA");
  if (data::alert(q, buttons) == 1) return true;
  ui::refuse();
  return false;
}

namespace {

// The distinct keys of `width` bytes of a buffer, found by hash: slots that
// hold a key's place in the buffer, where a set of views would allocate a node
// for each of a large package's lines.
class KeySet {
 public:
  KeySet(const std::string& keys, std::size_t width) : keys_(keys), width_(width) {
    const std::size_t n = width ? keys.size() / width : 0;
    std::size_t size = 16;
    while (size < 2 * n) size *= 2;
    slots_.assign(size, kEmpty);
    for (std::size_t i = 0; i < n; ++i) {
      const char* k = keys_.data() + i * width_;
      for (std::size_t s = hash(k) & (size - 1);; s = (s + 1) & (size - 1)) {
        if (slots_[s] == kEmpty) {
          slots_[s] = uint32_t(i);
          unique_.push_back(uint32_t(i));
          break;
        }
        if (std::memcmp(k, keys_.data() + std::size_t(slots_[s]) * width_, width_) == 0) break;
      }
    }
  }
  std::size_t size() const { return unique_.size(); }
  std::string_view at(std::size_t i) const { return std::string_view(keys_).substr(std::size_t(unique_[i]) * width_, width_); }
  bool contains(std::string_view key) const {
    if (key.size() != width_) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash(key.data()) & mask; slots_[s] != kEmpty; s = (s + 1) & mask)
      if (std::memcmp(key.data(), keys_.data() + std::size_t(slots_[s]) * width_, width_) == 0) return true;
    return false;
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  std::size_t hash(const char* k) const { return std::size_t(os::hashBytes(k, width_)); }
  const std::string& keys_;
  std::size_t width_;
  std::vector<uint32_t> slots_, unique_;
};

}  // namespace

bool KONTR_NRDOW(const std::string& mm, bool interactive) {
  (void)interactive;
  xbase::Area* work = xbase::workspace().find("ROBMC");
  if (!work) return false;
  data::SavedArea caller = data::SAREA();
  xbase::Area* month = xbase::workspace().find("OBRMC");
  bool opened = false;
  if (!month && data::OPENOM()) {
    opened = true;
    month = xbase::workspace().find("OBRMC");
  }
  if (!month || month->orderCount() < 2) {
    if (opened && month) xbase::workspace().close(month->number());
    data::RAREA(caller);
    return false;
  }
  std::set<std::pair<std::string, int>> posted;
  {
    const int nrdowPos = work->fieldPos("NRDOW"), nrPozPos = work->fieldPos("NR_POZ");
    const int monthNrdow = month->fieldPos("NRDOW");
    // A line's document and position as one key of fixed width: the document's
    // bytes padded with blanks to the wider of the two tables' fields (so that
    // equal keys are equal documents with trailing blanks dropped), then the
    // position. Kept in one buffer: no text made per line.
    const std::size_t textWidth =
        std::max(work->raw(nrdowPos).size(), monthNrdow > 0 ? month->raw(monthNrdow).size() : std::size_t(0));
    const std::size_t width = textWidth + sizeof(int);
    auto keyInto = [&](std::string_view nrdow, int nrPoz, char* out) {
      nrdow = nrdow.substr(0, textWidth);
      std::memcpy(out, nrdow.data(), nrdow.size());
      std::memset(out + nrdow.size(), ' ', textWidth - nrdow.size());
      std::memcpy(out + textWidth, &nrPoz, sizeof nrPoz);
    };
    auto keyText = [&](const char* k) { return text::rtrim(std::string_view(k, textWidth)); };
    auto keyNumber = [&](const char* k) {
      int n = 0;
      std::memcpy(&n, k + textWidth, sizeof n);
      return n;
    };
    std::string keys;
    uint32_t rec = work->recno();
    int workOrder = work->order();
    {
      // In stored order: the records are read in one run.
      xbase::Area::Scan scan(*work);
      work->setOrder(0);
      keys.reserve(std::size_t(work->recCount()) * width);
      for (work->goTop(); !work->eof(); work->skip()) {
        const std::size_t from = keys.size();
        keys.resize(from + width);
        keyInto(work->raw(nrdowPos), values::rawNumber(work->raw(nrPozPos)), keys.data() + from);
        // The lines of a position lie together: most repeats go here.
        if (from > 0 && std::memcmp(keys.data() + from - width, keys.data() + from, width) == 0) keys.resize(from);
      }
    }
    work->setOrder(workOrder);
    work->goTo(rec);
    // Each key once, looked up by hash without sorting them.
    KeySet lines(keys, width);
    int monthOrder = month->order();
    uint32_t monthRec = month->recno();
    month->setOrder(2);
    if (lines.size() * 16 < month->recCount()) {
      // A few documents against a large month: each sought, in order.
      std::vector<std::pair<std::string, int>> wanted;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view k = lines.at(i);
        wanted.emplace_back(keyText(k.data()), keyNumber(k.data()));
      }
      std::sort(wanted.begin(), wanted.end());
      for (auto& [nrdow, nrPoz] : wanted) {
        std::string key = mm + text::padRight(nrdow, int(month->raw(monthNrdow).size())) +
                          eval::strNumber(double(nrPoz), 6, 0);
        if (month->seek(Value(key))) posted.insert({std::move(nrdow), nrPoz});
      }
    } else {
      // Many: the month's postings read once in stored order, the period's kept.
      const int mmPos = month->fieldPos("MM"), monthPoz = month->fieldPos("NR_POZ");
      std::string probe(width, ' ');
      xbase::Area::Scan scan(*month);
      month->setOrder(0);
      for (month->goTop(); !month->eof(); month->skip()) {
        if (month->raw(mmPos) != mm) continue;
        keyInto(month->raw(monthNrdow), values::rawNumber(month->raw(monthPoz)), probe.data());
        if (lines.contains(probe)) posted.insert({keyText(probe.data()), keyNumber(probe.data())});
      }
    }
    month->setOrder(monthOrder);
    month->goTo(monthRec);
  }
  if (opened) xbase::workspace().close(month->number());
  if (!posted.empty()) {
    // The folder as the check wrote its faults: a multi-package report groups by it.
    std::string folder = folderText(currentFolder());
    xbase::Area* list = xbase::workspace().find("BLPOL");
    bool listOpened = false;
    if (!list && data::OPENBLPOL(false, folder)) {
      listOpened = true;
      list = xbase::workspace().find("BLPOL");
    }
    if (list) {
      xbase::workspace().select(list->number());
      std::string id = packageId();
      for (const auto& [nrdow, nrPoz] : posted) {
        if (!data::ADDREC(false)) continue;
        list->put("NRDOW", Value(nrdow));
        list->put("NR_POZ", Value(double(nrPoz)));
        list->put("POZOS", Value("6"));
        list->put("PATH", Value(folder));
        list->put("ID_PACZ", Value(id));
        list->commit();
        list->unlock();
      }
      if (listOpened) xbase::workspace().close(list->number());
    }
  }
  data::RAREA(caller);
  return posted.empty();
}

bool KONTR_PA() {
  data::SavedArea start = data::SAREA();
  xbase::Area* p = xbase::workspace().find("PACZKA");
  uint32_t rec = p ? p->recno() : 0;
  // The check's title and its messages on the bottom row go with it: the form
  // the key was pressed in comes back as it was.
  const int bottom = console::maxRow(), right = console::maxCol();
  std::string screen = console::saveScreen(0, 0, bottom, right);
  os::ScopeGuard back([&] { console::restScreen(0, 0, bottom, right, screen); });
  std::string folder = folderText(currentFolder());
  bool result = false, formRan = false;
  fullCheck("", result, folder, true, true, formRan);
  bool ok = result;
  // The new accounts are checked whenever the form check ran to its end, also
  // after faults the user chose to go on past.
  if (formRan) ok = SPR_KONSL() && ok;
  if (ok) data::alert("Paczka poprawna");
  if ((p = xbase::workspace().find("PACZKA"))) p->goTo(rec);
  data::RAREA(start);
  return ok;
}

}  // namespace zux::booking
