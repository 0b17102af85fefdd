#include "reports/cost_sheets.hpp"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <memory>
#include <vector>

#include "data/globals.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "fintools/forms.hpp"
#include "output/myprint.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/collate.hpp"
#include "reports/document_lines.hpp"
#include "reports/kernel.hpp"
#include "reports/pickers.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection.hpp"
#include "reports/selection_forms.hpp"
#include "reports/work_index.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using output::RecordValues;
using xbase::Money;

namespace {

constexpr int kCell = 14;   // the width of each of the eleven columns
constexpr int kLead = 15;   // the class-4 account's place before them
constexpr int kWidth = kLead + 11 * kCell;


bool hundreds() { return eval::upper(text::trim(data::globals::text("MEMKALK").value_or(""))) == "T"; }

std::string line(char c) { return std::string(std::size_t(kWidth), c); }

// The columns in use: up to the first empty prefix.
int columnsInUse(const CostColumns& columns) {
  for (int i = 0; i < 9; ++i)
    if (columns[std::size_t(i)].empty()) return i;
  return 9;
}

// The eleven cells of a row: the total, the columns in use (the others empty)
// and the rest.
std::string sumsRow(const std::string& lead, const std::vector<Money>& s, int used) {
  std::string out = text::padRight(lead, kLead);
  out += text::padLeft(FKSUMQ(s[0]), kCell);
  Money rest = s[0];
  for (int i = 0; i < 9; ++i) {
    if (i >= used) {
      out += std::string(kCell, ' ');
      continue;
    }
    out += text::padLeft(FKSUMQ(s[std::size_t(i + 1)]), kCell);
    rest -= s[std::size_t(i + 1)];
  }
  return out + text::padLeft(FKSUMQ(rest), kCell);
}

// Which columns a class-5 account counts in, as bits; each account's worked
// out once for a run.
class ColumnMatches {
 public:
  ColumnMatches(const CostColumns& columns, int used) : columns_(columns), used_(used) {}
  unsigned operator()(std::string_view account) {
    if (last_ && account == *last_) return lastMask_;
    auto [it, added] = known_.try_emplace(std::string(account), 0u);
    if (added)
      for (int i = 0; i < used_; ++i)
        if (startsWith(account, columns_[std::size_t(i)])) it->second |= 1u << i;
    last_ = &it->first;  // the map's keys stay where they are
    lastMask_ = it->second;
    return lastMask_;
  }

 private:
  CostColumns columns_;
  int used_;
  std::unordered_map<std::string, unsigned> known_;
  const std::string* last_ = nullptr;
  unsigned lastMask_ = 0;
};

void addAmount(std::vector<Money>& s, Money amount, unsigned mask) {
  s[0] += amount;
  for (std::size_t i = 0; mask != 0; ++i, mask >>= 1)
    if (mask & 1u) s[i + 1] += amount;
}

// The sums of one class-4 account's cost records from the current one on:
// the total and every column whose prefix the class-5 account begins with
// (a record may count in several). The table is left on the next account.
struct CostFields {
  int konto4, konto5, wartosc;
};
std::vector<Money> accountSums(xbase::Area& k, const CostFields& f, ColumnMatches& matches) {
  std::vector<Money> s(10);
  const std::string key(rawField(k, f.konto4));
  for (; !k.eof() && rawField(k, f.konto4) == key; k.skip())
    addAmount(s, k.money(f.wartosc), matches(rawField(k, f.konto5)));
  return s;
}

// The sums of every class-4 account of the table read in record order, the
// accounts in the order of the table's own index on them.
std::vector<std::pair<std::string, std::vector<Money>>> tableSums(xbase::Area& k, const CostFields& f,
                                                                   ColumnMatches& matches) {
  std::unordered_map<std::string, std::size_t> at;
  std::vector<std::pair<std::string, std::vector<Money>>> out;
  const std::string* last = nullptr;  // a key of the map, which stays where it is
  std::size_t lastAt = 0;
  for (k.goTop(); !k.eof(); k.skip()) {
    const std::string_view four = rawField(k, f.konto4);
    if (!last || four != *last) {
      auto [it, added] = at.try_emplace(std::string(four), out.size());
      if (added) out.emplace_back(it->first, std::vector<Money>(10));
      last = &it->first;
      lastAt = it->second;
    }
    addAmount(out[lastAt].second, k.money(f.wartosc), matches(rawField(k, f.konto5)));
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return xbase::collate(a.first, b.first) < 0; });
  return out;
}

Value addSums(const Value& acc, const Value& sums) {
  std::vector<Money> s = moneySums(acc, 10);
  const std::vector<Money> add = moneySums(sums, 10);
  for (std::size_t i = 0; i < 10; ++i) s[i] += add[i];
  return moneySumsValue(std::move(s));
}

}  // namespace

std::optional<CostSheetKind> costSheetKind(std::string_view code) {
  std::string c = eval::upper(text::trim(code));
  if (c.empty()) return CostSheetKind{false, true};
  CostSheetKind k;
  if (c[0] == 'M') {
    if (c.size() < 2) return std::nullopt;
    k.monthly = true;
    c.erase(0, 1);
  }
  k.general = c[0] == '2';
  return k;
}

CostColumns columnSet(const std::string& t) {
  CostColumns out;
  for (std::size_t i = 0; i < 9; ++i) {
    const std::size_t at = i * 4;
    out[i] = at < t.size() ? text::trim(t.substr(at, 3)) : std::string();
  }
  return out;
}

std::string FKSUMQ(Money amount) {
  int64_t g = amount.grosze();
  if (hundreds()) {
    // Hundreds of złoty to the grosz, half away from zero.
    const int64_t a = g < 0 ? -g : g;
    g = (a + 50) / 100 * (g < 0 ? -1 : 1);
  }
  // Whole units print a whole amount whole; one with grosze keeps them, in the
  // width of the whole picture.
  if (hundreds() || withGrosze() || g % 100 != 0)
    return text::padLeft(eval::transform(Value(double(g) / 100.0), "99,999,999.99"), hundreds() || withGrosze() ? 13 : 14);
  return eval::transform(Value(double(g) / 100.0), "99,999,999,999");
}

double DRUKKOST(bool trial, const CostSheetKind& kind, const std::string& month, const CostColumns& columns,
                const std::string& titleSuffix, bool preview) {
  eval::ProcFrame frame("DRUKKOST");
  xbase::Area* costs = xbase::workspace().find("KOSZTY");
  if (!costs) return 0;
  xbase::Area& k = *costs;
  std::optional<SavedOrders> keep;
  std::optional<WorkIndex> index;
  if (kind.monthly) {
    // The month's records alone, on the table's own key.
    const int mm = k.fieldPos("MM");
    xbase::IndexOptions io;
    io.key = xbase::compileExpression("FIELD->KONTO4+FIELD->KONTO5+FIELD->MM");
    io.forCond.text = "FIELD->MM==\"" + month + "\"";
    io.forCond.fn = [&k, mm, month] { return Value(rawField(k, mm) == month); };
    index.emplace(k, "szukrob", io);
    if (!index->built()) {
      ui::alert("Nie można utworzyć indeksu roboczego."_cp);
      return 0;
    }
  } else {
    // The whole table: read once in record order, faster than through its index.
    keep.emplace(&k);
    k.setOrder(0);
  }
  const int used = columnsInUse(columns);
  const CostFields f{k.fieldPos("KONTO4"), k.fieldPos("KONTO5"), k.fieldPos("WARTOSC")};

  output::GroupedReport r;
  // One value set per class-4 account, its records added up as the table is
  // read (no line per record): 0 the account, 1 its sums.
  auto table = std::make_shared<std::vector<std::pair<std::string, std::vector<Money>>>>();
  auto next = std::make_shared<std::size_t>(0);
  const bool monthly = kind.monthly;
  auto matches = std::make_shared<ColumnMatches>(columns, used);
  r.source = [&k, f, monthly, table, next, matches](bool first, RecordValues& v) {
    if (!monthly) {
      if (first) {
        *table = tableSums(k, f, *matches);
        *next = 0;
      }
      if (*next >= table->size()) return false;
      auto& [account, sums] = (*table)[(*next)++];
      v[0] = Value(account);
      v[1] = moneySumsValue(std::move(sums));
      return true;
    }
    if (first) k.goTop();
    if (k.eof()) return false;
    v[0] = Value(std::string(rawField(k, f.konto4)));
    v[1] = moneySumsValue(accountSums(k, f, *matches));
    return true;
  };
  r.detail = [](const Value&, RecordValues&) { return Value(); };
  auto add = [](const Value& acc, RecordValues& v) { return addSums(acc, v[1]); };
  r.accumulate = add;

  output::GroupLevel whole;
  whole.key = [](const Value&, RecordValues&) { return Value("*"); };
  whole.accumulate = add;
  whole.footer = [used, columns](const Value&, const Value& acc, RecordValues&) {
    std::vector<Value> out{Value(line('-')), Value(sumsRow("OGÓŁEM: "_cp, moneySums(acc, 10), used)),
                           Value(line('=')), Value(""), Value(""), Value(line('=')),
                           Value(text::padRight("Konto 5", 13) + text::padRight("Nazwa", 40)), Value(line('-'))};
    for (int i = 0; i < used; ++i) {
      const std::string& prefix = columns[std::size_t(i)];
      // A typed account the chart holds only in full is named by the plan.
      out.emplace_back(text::padRight(text::rtrim(K2S(prefix)), 12) + " " + SKOK_NKSO(prefix, SKOK_NAZ(prefix, "")));
    }
    out.emplace_back(line('='));
    return lines(std::move(out));
  };
  r.levels.push_back(std::move(whole));
  output::GroupLevel account;
  account.key = [](const Value&, RecordValues& v) { return v[0]; };
  account.accumulate = add;
  account.header = [](const Value& key, RecordValues&) {
    return Value(K2S(key.text()) + " " + SKOK_NKSO(key.text(), ""));
  };
  account.footer = [used](const Value&, const Value& acc, RecordValues&) {
    return Value(sumsRow("", moneySums(acc, 10), used));
  };
  r.levels.push_back(std::move(account));

  r.titles = [titleSuffix, trial](RecordValues&) {
    std::vector<Value> t{Value("ARKUSZ KOSZTÓW "_cp + titleSuffix)};
    if (trial) t.emplace_back("Próbne księgowanie"_cp);
    return lines(std::move(t));
  };
  r.columnHeader = [columns](int, RecordValues&) {
    std::string heads = std::string(kLead, ' ') + text::padLeft("OGÓŁEM"_cp, kCell);
    for (const std::string& c : columns) heads += text::padLeft(c, kCell);
    heads += text::padLeft("POZOSTAŁE"_cp, kCell);
    return lines({Value(text::padRight("ZESPÓŁ 4"_cp, kLead) +
                        text::padCentre("K O N T A  K O S Z T O W E", kWidth - 30)),
                  Value(heads), Value(line('-'))});
  };
  r.width = kWidth;
  xbase::Area::Scan scan(k);
  return runGrouped(r, preview);
}

namespace {

// The general sheet's columns: one of the eight column sets, shown in the box.
std::optional<CostColumns> generalColumns() {
  std::vector<std::string> sets;
  bool any = false;
  for (int i = 1; i <= 8; ++i) {
    std::string t = data::globals::text("MEMKNAG" + std::to_string(i)).value_or("");
    any = any || !text::trim(t).empty();
    sets.push_back(text::padRight(t, 35));
  }
  if (!any) {
    ui::alert("Brak zdefiniowanych nagłówków arkuszy kosztów."_cp);
    return std::nullopt;
  }
  const int chosen = ui::alertChoice("Wybierz wersję"_cp, sets, 1);
  if (chosen < 1 || chosen > 8) return std::nullopt;
  CostColumns columns = columnSet(sets[std::size_t(chosen - 1)]);
  console::boxSingle(18, 53, 22, 77);
  for (int i = 0; i < 9; ++i) console::say(19 + i / 3, 54 + 10 * (i % 3), columns[std::size_t(i)]);
  return columns;
}

// The detailed sheet's columns: up to nine cost accounts typed or picked.
std::optional<CostColumns> detailedColumns() {
  bool openedHere = false;
  if (!xbase::workspace().find("KSO")) {
    if (!data::OPENKSO(false)) return std::nullopt;
    openedHere = true;
  }
  os::ScopeGuard close([openedHere] {
    if (openedHere)
      if (xbase::Area* a = xbase::workspace().find("KSO")) xbase::workspace().close(a->number());
  });
  const int dlK = data::dlK();
  std::array<data::forms::Slot, 9> slots;
  for (auto& s : slots) s = data::forms::slot(Value(std::string(std::size_t(dlK), ' ')));
  auto textOf = [](const data::forms::Slot& s) { return s->isText() ? text::trim(s->text()) : std::string(); };
  // The check of field i; the message said when it fails.
  auto check = [slots, textOf](int i) {
    const std::string account = textOf(slots[std::size_t(i)]);
    if (account.empty()) {
      if (i > 0) return true;
      ui::alert("Proszę podać przynajmniej jedno;konto kosztowe"_cp);
      return false;
    }
    for (int j = 0; j < 9; ++j)
      if (j != i && textOf(slots[std::size_t(j)]) == account) {
        ui::alert("To konto już zostało wybrane"_cp);
        return false;
      }
    if (!data::KONTOKOSZT(account)) {
      ui::alert("Podane konto " + account + ";nie jest kosztowe");
      return false;
    }
    return true;
  };
  auto lookup = eval::makeBlock([](Args& a) {
    if (a.size() > 0)
      if (auto g = a[0].as<console::Get>()) return Value(groupAccountLookup(*g, "5", true));
    return Value(false);
  });
  std::vector<data::forms::Field> fields;
  for (int i = 0; i < 9; ++i) {
    data::forms::Field f;
    f.row = i / 3;
    f.col = 15 * (i % 3);
    f.value = slots[std::size_t(i)];
    f.name = "sk[" + std::to_string(i + 1) + "]";
    f.picture = "@9";
    f.lookup = lookup;
    f.valid = eval::makeBlock([check, i](Args&) { return Value(check(i)); });
    if (i > 0)
      f.when = eval::makeBlock([prev = slots[std::size_t(i - 1)], textOf](Args&) { return Value(!textOf(prev).empty()); });
    fields.push_back(std::move(f));
  }
  for (;;) {
    Value form = data::forms::fieldGets(fields);
    form.array()->items.push_back(ui::BUTTONOK(nullptr, {}, 4, 10)->self());
    form.array()->items.push_back(ui::BUTTONCANCEL(nullptr, {}, 4, 22)->self());
    ui::AlertRequest q;
    q.text = "Podaj konto kosztowe";
    q.options = form;
    if (ui::alertBox(q) == 0) return std::nullopt;
    // A field the form left without leaving it is checked now; a field after
    // an empty one does not count.
    bool fine = true;
    for (int i = 0; i < 9 && fine; ++i) {
      if (i > 0 && textOf(slots[std::size_t(i - 1)]).empty()) break;
      fine = check(i);
    }
    if (fine) break;
  }
  CostColumns columns;
  for (int i = 0; i < 9; ++i) {
    if (i > 0 && columns[std::size_t(i - 1)].empty()) break;
    columns[std::size_t(i)] = textOf(slots[std::size_t(i)]);
  }
  console::boxSingle(19, 31, 23, 77);
  for (int i = 0; i < 9; ++i) console::say(20 + i / 3, 33 + 15 * (i % 3), columns[std::size_t(i)]);
  return columns;
}

}  // namespace

bool FKW_KOST(bool trial, const std::string& code) {
  eval::ProcFrame frame("FKW_KOST");
  const std::optional<CostSheetKind> kind = costSheetKind(code);
  if (!kind) {
    ui::alert("Błędny parametr"_cp);
    return false;
  }
  if (!trialFolderReady(trial)) return false;
  // The three tables are closed however the report ends.
  os::ScopeGuard close([] {
    for (const char* alias : {"KOSZTY", "DEFPLK", "KSO"})
      if (xbase::Area* a = xbase::workspace().find(alias)) xbase::workspace().close(a->number());
  });
  if (!data::OPENKSO(false) || !data::OPENDEFP() || !data::TAVOOPEN(130, {}, {}, nullptr, dataFolder(trial)))
    return false;
  const std::string word = kind->general ? " OGÓLNY "_cp : " SZCZEGÓŁOWY "_cp;
  const std::string inHundreds = hundreds() ? " W SETKACH ZŁ."_cp : std::string();
  ui::RAMA0(Value("ARKUSZ KOSZTÓW "_cp + word + (kind->monthly ? "ZA MIESIĄC NN"_cp : std::string()) + inHundreds),
            Value());
  std::string month;
  if (kind->monthly) {
    const Value open2 = eval::varExists("MEMMC2") ? eval::varGet("MEMMC2") : Value(false);
    const bool next = open2.isLogical() && open2.logical() && data::memmm() != "13";
    month = WYB_MC(std::atoi(data::memmm().c_str()) + (next ? 1 : 0));
    if (month == "00") return false;
  }
  const std::optional<CostColumns> columns = kind->general ? generalColumns() : detailedColumns();
  if (!columns) return false;
  const std::string suffix =
      word + (kind->monthly ? "ZA MIESIĄC "_cp + data::MCPRAWD(Value(month)) : std::string()) + inHundreds;
  runContract([trial, k = *kind, month, c = *columns, suffix](bool preview) {
    return DRUKKOST(trial, k, month, c, suffix, preview);
  });
  return true;
}

namespace {

bool fkwKostFn(bool trial, std::optional<std::string> code) { return FKW_KOST(trial, code.value_or("")); }

constexpr eval::FnRow kCostSheetFunctions[] = {
    {"FKW_KOST", eval::typed<&fkwKostFn>},
};

}  // namespace

void registerCostSheetFunctions() { eval::registerFunctions(kCostSheetFunctions); }

}  // namespace zux::reports
