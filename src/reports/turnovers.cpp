#include "reports/turnovers.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "data/areas.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/posting_walk.hpp"
#include "data/widths.hpp"
#include "fintools/packages.hpp"
#include "output/dispatcher.hpp"
#include "output/myprint.hpp"
#include "output/nodata.hpp"
#include "output/textout.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/form.hpp"
#include "reports/chart_figures.hpp"
#include "reports/document_lines.hpp"
#include "reports/journals.hpp"
#include "reports/kernel.hpp"
#include "reports/pickers.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection.hpp"
#include "reports/selection_forms.hpp"
#include "reports/work_index.hpp"
#include "ui/alert.hpp"
#include "ui/query.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using output::RecordValues;

namespace {

Value setting(const char* name) { return eval::varExists(name) ? eval::varGet(name) : Value(); }
std::string settingText(const char* name) {
  Value v = setting(name);
  return v.isText() ? v.text() : std::string();
}
int bookingPeriod() { return std::atoi(data::memmm().c_str()); }

double number(xbase::Area& a, int field) {
  Value v = a.get(field);
  return v.isNumber() ? v.number() : 0;
}

// "RRRR/MM" of a period; the closing period as the fiscal-year start and "/13".
std::string periodText(int period) { return data::MCNUMPRAWD(Value(data::periodDigits(period))); }
// The period of a "RRRR/MM" text ("13" for the ten-character closing period).
int periodOfText(const std::string& t) {
  if (t.size() >= 10) return 13;
  if (t.size() < 7) return 0;
  return data::mcfin(t.substr(0, 4) + t.substr(5, 2), data::fiscalStart());
}
std::string padded(std::string s, std::size_t w) {
  s.resize(std::max(s.size(), w), ' ');
  return s;
}

// The amounts in the settings' amount picture, as the screens show them (a
// posting's in its 15-character form, LineTexts).
std::string amountText(xbase::Money m) { return europeanMoney(m, data::amountPicture()); }

// The account in the module's account format.
std::string accountText(const std::string& account) { return K2S(account); }

// The chart's order of the accounts of the chosen kind: all 1, balance-sheet 3,
// off-balance 5 (an account of another kind is missing from it).
int kindOrder(char kind) { return kind == 'B' ? 3 : kind == 'P' ? 5 : 1; }

// Finds the account in the chart's current order when it goes by account (the
// order of the chosen kind), else in the account order.
bool seekAccount(xbase::Area& kso, const std::string& account) {
  if (kso.order() == 0 || eval::upper(kso.orderKey()).find("KONTO") == std::string::npos) kso.setOrder(1);
  return kso.seek(Value(account)) && text::trim(kso.get("KONTO").text()) == text::trim(account);
}

// The amount fields an account's figures up to `last` are read from: the
// opening balance, then each month's debit and credit (the closing period's
// for the periods past it).
using Amount = EmptyAccounts::Amount;
std::vector<Amount> figureFields(xbase::Area& chart, int last) {
  const ChartFields fields(chart);
  std::vector<Amount> at;
  auto add = [&](int pos) {
    if (pos > 0) at.push_back({pos, chart.dbf()->fields()[std::size_t(pos - 1)].type == 'N'});
  };
  add(fields.openingPos(true));
  add(fields.openingPos(false));
  for (int m = 1; m <= std::min(last, 14); ++m) {
    add(fields.monthPos(std::min(m, 13), true));
    add(fields.monthPos(std::min(m, 13), false));
  }
  return at;
}
// Whether any of the amounts of the current record is not nought.
bool anyFigure(xbase::Area& chart, const std::vector<Amount>& amounts) {
  for (const Amount& a : amounts) {
    if (a.numeric) {
      // Blanks, noughts and the point read as nought without parsing: a byte
      // at a time, the set being too small for a search to pay.
      const std::string_view t = chart.raw(a.pos);
      if (std::all_of(t.begin(), t.end(), [](char c) { return c == ' ' || c == '0' || c == '.'; })) continue;
    }
    if (!chart.money(a.pos).zero()) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Empty accounts.

bool EmptyAccounts::printed(std::string_view account) {
  if (asked_ && asked_->first == account) return asked_->second;
  auto hit = cache_.find(account);
  if (hit != cache_.end()) {
    asked_ = &*hit;
    return hit->second;
  }
  ++lookups_;
  bool print = false;
  if (xbase::Area* kso = xbase::workspace().find("KSO")) {
    // The chart's amounts have two decimals: read as amounts, without a value
    // made for each.
    auto figures = [&] {
      if (printEmpty_) {
        print = true;
        return;
      }
      if (amountsOf_ != kso) {
        amounts_ = figureFields(*kso, last_);
        amountsOf_ = kso;
      }
      print = anyFigure(*kso, amounts_);
    };
    auto trimmed = [](std::string_view t) {
      const std::size_t from = t.find_first_not_of(' ');
      return from == std::string_view::npos ? std::string_view() : t.substr(from, t.find_last_not_of(' ') - from + 1);
    };
    // On the account's own record (a query form over the chart itself) it is
    // read in place: the chart's order and position stay untouched.
    if (!kso->eof() && trimmed(kso->raw(kso->fieldPos("KONTO"))) == trimmed(account)) {
      figures();
    } else {
      uint32_t recno = kso->recno();
      if (seekAccount(*kso, std::string(account))) figures();
      kso->goTo(recno);
    }
  }
  asked_ = &*cache_.emplace(std::string(account), print).first;
  return print;
}

int lastCheckedPeriod(const LedgerChoice& c) {
  if (c.table == kMonthPostings) return bookingPeriod() + (c.nMc >= 2 ? 1 : 0);
  int p = periodOfText(c.toMonth);
  return p > 0 ? p : bookingPeriod();
}

void defaultMonths(LedgerChoice& c, const std::optional<std::string>& xmc) {
  const MonthBounds b = defaultMonthBounds(c.table == kBothPostings ? kBothPostingsTable : c.table);
  c.fromMonth = b.from;
  c.toMonth = b.to;
  if (xmc) c.toMonth = periodText(bookingPeriod());
}

namespace {

// The run's empty-account check, for the condition the query form evaluates.
thread_local EmptyAccounts* t_empty = nullptr;
thread_local const Value* t_form = nullptr;
thread_local int t_table = kBothPostings;

}  // namespace

EmptyAccountsScope::EmptyAccountsScope(const Value& form, int table) : outerForm_(t_form), outerTable_(t_table) {
  t_form = &form;
  t_table = table;
}
EmptyAccountsScope::~EmptyAccountsScope() {
  t_form = outerForm_;
  t_table = outerTable_;
}

namespace {

// The value of a field of the run's form by its name.
std::optional<Value> formValue(const Value& form, const std::string& name) {
  return fieldValue(form, name);
}

// The last period of a check outside a run: the scope's table and form.
int scopedLastPeriod(const Value& nMc) {
  LedgerChoice c;
  c.table = t_table;
  c.nMc = nMc.isNumber() ? static_cast<int>(nMc.number()) : 1;
  if (t_form)
    if (auto to = formValue(*t_form, "DoRRRRMc"); to && to->isText()) c.toMonth = to->text();
  return lastCheckedPeriod(c);
}

bool bezZerowych(const std::string& account, const Value& nMc, bool printEmpty) {
  if (t_empty) return t_empty->printed(account);
  return EmptyAccounts(scopedLastPeriod(nMc), printEmpty).printed(account);
}

}  // namespace

std::function<bool()> emptyAccountsCheck(xbase::Area& area) {
  if (t_empty || xbase::workspace().find("KSO") != &area || area.fieldPos("KONTO") <= 0) return {};
  // A field of the same name would be read in place of the variable.
  if (area.fieldPos("NMC") > 0 || area.fieldPos("NMEMZERO") > 0) return {};
  const std::optional<Value> nMc = eval::varValue("NMC");
  const std::optional<Value> printEmpty = eval::varValue("NMEMZERO");
  if (!nMc || !printEmpty || !printEmpty->isLogical()) return {};
  if (printEmpty->logical()) return [] { return true; };
  return [&area, amounts = figureFields(area, scopedLastPeriod(*nMc))] { return anyFigure(area, amounts); };
}

namespace {

// ---------------------------------------------------------------------------
// The walk: one area, or two on the same key merged (the first wins a tie),
// each while its account begins with the scope.

std::shared_ptr<data::PostingWalk> walkOf(const LedgerSource& s) {
  auto walk = std::make_shared<data::PostingWalk>();
  data::PostingWalk::Settle inScope;
  if (!s.scope.empty())
    inScope = [scope = s.scope](xbase::Area& a) {
      return !a.eof() && a.get("KONTO").text().compare(0, scope.size(), scope) == 0;
    };
  for (xbase::Area* a : {s.first, s.second})
    if (a) walk->add(*a, inScope);
  return walk;
}

// The columns of the ledger and the positions of the ones the totals use.
struct Layout {
  std::vector<int> widths;
  std::size_t identifier = 0, description = 0, wn = 0;
  bool monthInJournal = false;
  bool contra = false;
  int width = 0;
};

Layout layoutFor(const LedgerChoice& c, bool sheet) {
  Layout l;
  l.monthInJournal = c.table == kMonthPostings && c.nMc == 3 && eval::upper(settingText("MEMNUMDZ")) == "M";
  l.contra = settingOn("MEMKONTOP");
  const int money = static_cast<int>(amountText({}).size());
  l.widths = {5, 3 + 7 + (l.monthInJournal ? 11 : 0) + (sheet ? 10 : 0), data::dlD() + (sheet ? 25 : 0), -6, 8, 8, 8};
  l.identifier = l.widths.size();
  l.widths.push_back(data::dlF());
  l.description = l.widths.size();
  l.widths.push_back(data::dlT());
  l.widths.push_back(10);
  if (l.contra) l.widths.push_back(data::dlK() + 5);
  l.wn = l.widths.size();
  l.widths.push_back(-money);
  l.widths.push_back(-money);
  l.width = -1;
  for (int w : l.widths) l.width += std::abs(w) + 1;
  return l;
}

// Lays a row's texts out in one line: each column as wide as its width or its
// text, right-aligned where the width is negative, one blank between columns;
// a column of no width with no text is left out, texts past the last column too.
class LineBuilder {
 public:
  LineBuilder(const Layout& l, std::string& line) : l_(l), line_(line) {
    line_.clear();
    line_.reserve(std::size_t(std::max(0, l.width)));
  }
  void operator()(std::string_view text) {
    if (i_ >= l_.widths.size()) return;
    const int w = l_.widths[i_++];
    const std::size_t width = std::max(std::size_t(std::abs(w)), text.size());
    if (width == 0) return;
    // The separator, the column's blanks and its text in one growth of the line.
    const std::size_t at = line_.size() + (first_ ? 0 : 1);
    first_ = false;
    line_.resize(at + width, ' ');
    if (!text.empty()) std::memcpy(line_.data() + at + (w < 0 ? width - text.size() : 0), text.data(), text.size());
  }
  // The columns after the last text given, blank.
  void finish() {
    while (i_ < l_.widths.size()) (*this)({});
  }

 private:
  const Layout& l_;
  std::string& line_;
  std::size_t i_ = 0;
  bool first_ = true;
};

Value row(const Layout& l, std::vector<std::string> cells) {
  if (!output::exportPresent()) {
    std::string line;
    LineBuilder b(l, line);
    for (const std::string& c : cells) b(c);
    b.finish();
    return Value(std::move(line));
  }
  output::Layout out;
  for (std::size_t i = 0; i < l.widths.size(); ++i) {
    const std::size_t size = i < cells.size() ? cells[i].size() : 0;
    out.push_back({std::max(std::abs(l.widths[i]), static_cast<int>(size)), l.widths[i] < 0});
  }
  cells.resize(l.widths.size());
  std::vector<Value> values;
  for (std::string& c : cells) values.emplace_back(std::move(c));
  return output::YOUTLINE(out, Value::array(std::move(values)), " ");
}
// The Wn and Ma totals in their columns with the label from column `at`.
Value totals(const Layout& l, std::size_t at, const std::string& label, xbase::Money wn, xbase::Money ma) {
  std::vector<std::string> cells(l.widths.size());
  cells[l.wn] = amountText(wn);
  cells[l.wn + 1] = amountText(ma);
  return labelledColumns(l.widths, at, label, std::move(cells));
}
// An amount as a spreadsheet's number cell.
Value sheetNumber(xbase::Money m) { return Value(m.number(), 20, 2); }
std::string rightRule(const Layout& l, int length) {
  length = std::min(length, l.width);
  return std::string(std::size_t(l.width - length), ' ') + std::string(std::size_t(length), '-');
}

std::vector<Value> titleLines(const LedgerChoice& c) {
  std::vector<Value> t;
  if (c.table == kMonthPostings) {
    int current = bookingPeriod();
    std::string title = "Wydruk obrotów miesięcznych - "_cp + data::MCPRAWD(Value(data::periodDigits(c.nMc == 2 ? current + 1 : current)));
    if (c.nMc == 3) title += ", " + data::MCPRAWD(Value(data::periodDigits(current + 1)));
    t.emplace_back(title);
  } else {
    t.emplace_back("Wydruk obrotów roku księgowego "_cp + periodText(1));
    t.emplace_back("Od: " + c.fromMonth + "    Do: " + c.toMonth);
  }
  std::string range = "Zakres kont:";
  if (c.fromAccount.empty() && c.toAccount.empty()) range += " WSZYSTKIE";
  if (!c.fromAccount.empty()) range += " OD " + accountShown(c.fromAccount);
  if (!c.toAccount.empty()) range += " DO " + accountShown(c.toAccount);
  if (!c.group.empty()) range += "    Grupa kont: " + c.group;
  t.emplace_back(range);
  std::string kind = c.kind == 'B' ? "BILANSOWE" : c.kind == 'P' ? "POZABILANSOWE" : "WSZYSTKIE";
  t.emplace_back("Drukowane konta: " + kind + (c.trial ? "     Próbne księgowanie"_cp : std::string()) + "    " +
                 (c.printEmpty ? "Niep" : "P") + "omijanie kont z zerowym saldem, obrotami i BO");
  return t;
}

// The field positions of the postings (both tables have the same fields) and
// which of them are character fields, read as stored.
struct Fields {
  int konto, mm, str, wartosc, dziennik, lp, nrdow, nrPoz, dataK, dataDow, dataOp, faktura, tresc, user, kontop;
  std::vector<char> types;
};
Fields fieldsOf(xbase::Area& a) {
  Fields f{a.fieldPos("KONTO"),    a.fieldPos("MM"),       a.fieldPos("STR"),     a.fieldPos("WARTOSC"),
           a.fieldPos("DZIENNIK"), a.fieldPos("LP"),       a.fieldPos("NRDOW"),   a.fieldPos("NR_POZ"),
           a.fieldPos("DATA_K"),   a.fieldPos("DATA_DOW"), a.fieldPos("DATA_OP"), a.fieldPos("FAKTURA"),
           a.fieldPos("TRESC"),    a.fieldPos("NR_UZYTK"), a.fieldPos("KONTOP"),  {}};
  for (const xbase::FieldDef& d : a.structure()) f.types.push_back(d.type);
  return f;
}
// The text of a field: a character field's bytes where they stand, anything
// else as get() gives it, kept in `hold`.
std::string_view fieldText(xbase::Area& a, const Fields& f, int pos, std::string& hold) {
  if (pos > 0 && std::size_t(pos) <= f.types.size() && f.types[std::size_t(pos - 1)] == 'C') return a.raw(pos);
  hold = a.get(pos).text();
  return hold;
}

// The joined texts as the value `v`, its text's buffer kept from record to record.
void setText(Value& v, std::string_view text, std::string_view more = {}) {
  if (!v.isText()) v = Value(std::string());
  v.textRef().assign(text).append(more);
}

// What stays the same for every line of a run: the amounts' picture, the
// users' logins, each number looked up once, and the dates' texts, each stored
// date written once.
struct LineTexts {
  std::string picture = data::n2sfkkPicture(data::amountPicture());
  AmountFormat amounts = AmountFormat::brief();
  std::map<std::string, std::string, std::less<>> logins;
  std::unordered_map<uint64_t, std::string> dates;
  std::string journal, hold, amount;
  const std::string& login(std::string_view number) {
    auto it = logins.find(number);
    if (it == logins.end()) it = logins.emplace(std::string(number), USERID(std::string(number))).first;
    return it->second;
  }
  // A date field's text in the session's date format, kept by its stored bytes
  // (a year has few distinct dates); a field of another width is written each time.
  std::string_view date(xbase::Area& a, int pos) {
    const std::string_view stored = pos > 0 ? a.raw(pos) : std::string_view();
    if (stored.size() != sizeof(uint64_t)) return hold = eval::dtoc(a.get(pos).date());
    uint64_t key;
    std::memcpy(&key, stored.data(), sizeof key);
    auto it = dates.find(key);
    if (it == dates.end()) {
      if (dates.size() >= 4096) dates.clear();
      it = dates.emplace(key, eval::dtoc(a.get(pos).date())).first;
    }
    return it->second;
  }
  // An amount in the picture, blank when zero.
  std::string_view money(xbase::Money m) {
    if (m.zero()) return {};
    if (!amounts.laid(amount, m)) amount = europeanMoney(m, picture);
    return amount;
  }
};

// The texts of a posting's line, column by column, to `put`.
template <class Put>
void postingTexts(xbase::Area& a, const Fields& f, const Layout& l, const Value& amounts, LineTexts& t, Put&& put) {
  std::string& journal = t.journal;
  journal.assign(fieldText(a, f, f.dziennik, t.hold));
  journal += '/';
  const std::string_view lp = fieldText(a, f, f.lp, t.hold);
  journal.append(lp);
  if (lp.size() < 6) journal.append(6 - lp.size(), ' ');
  if (l.monthInJournal) journal += " " + periodText(std::atoi(std::string(fieldText(a, f, f.mm, t.hold)).c_str()));
  // "%6d" of the entry's number.
  char poz[24];
  char* end = std::to_chars(poz + 6, poz + sizeof poz, static_cast<int>(number(a, f.nrPoz))).ptr;
  char* from = poz + 6;
  if (end - from < 6) {
    from = end - 6;
    std::fill(from, poz + 6, ' ');
  }
  put(std::string_view());
  put(journal);
  put(fieldText(a, f, f.nrdow, t.hold));
  put(std::string_view(from, std::size_t(end - from)));
  put(t.date(a, f.dataK));
  put(t.date(a, f.dataDow));
  put(t.date(a, f.dataOp));
  put(fieldText(a, f, f.faktura, t.hold));
  put(fieldText(a, f, f.tresc, t.hold));
  put(t.login(fieldText(a, f, f.user, t.hold)));
  if (l.contra) {
    const std::string kontop(fieldText(a, f, f.kontop, t.hold));
    put(text::trim(kontop).empty() ? std::string() : accountText(kontop));
  }
  put(t.money(moneySum(amounts, 0)));
  put(t.money(moneySum(amounts, 1)));
}

}  // namespace

double turnoverLedger(const LedgerChoice& c, const LedgerSource& src, bool preview) {
  const bool sheet = output::exportPresent();
  const Layout l = layoutFor(c, sheet);
  const bool months = c.table != kMonthPostings;
  EmptyAccounts empty(lastCheckedPeriod(c), c.printEmpty);
  EmptyAccounts* outer = t_empty;
  t_empty = &empty;
  os::ScopeGuard back([outer] { t_empty = outer; });
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (kso) kso->setOrder(kindOrder(c.kind));
  auto walk = walkOf(src);
  auto fields = std::make_shared<std::map<int, Fields>>();
  auto at = [walk, fields]() -> std::pair<xbase::Area*, const Fields*> {
    xbase::Area& a = walk->area();
    auto it = fields->find(a.number());
    if (it == fields->end()) it = fields->emplace(a.number(), fieldsOf(a)).first;
    return {&a, &it->second};
  };

  output::GroupedReport r;
  // Values: 0 account, 1 account + month, 2 the amounts Wn and Ma in grosze.
  r.source = [walk, at, &empty](bool first, RecordValues& v) {
    std::string holdKonto, hold;
    for (bool step = first;; step = false) {
      if (!walk->next(step)) return false;
      auto [a, f] = at();
      const std::string_view konto = fieldText(*a, *f, f->konto, holdKonto);
      if (!empty.printed(konto)) continue;
      const std::string_view side = fieldText(*a, *f, f->str, hold);
      const std::size_t lead = side.find_first_not_of(' ');
      const bool debit = lead != std::string_view::npos && eval::upperChar(static_cast<unsigned char>(side[lead])) == 'W';
      xbase::Money amount = a->money(f->wartosc);
      setText(v[1], konto, fieldText(*a, *f, f->mm, hold));
      setText(v[0], konto);
      v[2] = debit ? moneySumsValue({amount, {}}) : moneySumsValue({{}, amount});
      return true;
    }
  };
  auto texts = std::make_shared<LineTexts>();
  r.detail = [at, l, sheet, texts](const Value&, RecordValues& v) {
    auto [a, f] = at();
    if (sheet) {
      std::vector<std::string> cells;
      postingTexts(*a, *f, l, v[2], *texts, [&cells](std::string_view t) { cells.emplace_back(t); });
      return row(l, std::move(cells));
    }
    std::string line;
    LineBuilder put(l, line);
    postingTexts(*a, *f, l, v[2], *texts, put);
    put.finish();
    return Value(std::move(line));
  };
  auto add = [](const Value& acc, RecordValues& v) { return addedSums(acc, v[2], 2); };
  auto sums = [](const Value& acc) {
    std::vector<xbase::Money> s = moneySums(acc, 2);
    return std::pair<xbase::Money, xbase::Money>{s[0], s[1]};
  };
  r.accumulate = add;

  output::GroupLevel account;
  auto running = std::make_shared<int>(0);
  account.key = [](const Value&, RecordValues& v) { return v[0]; };
  account.accumulate = add;
  account.header = [running, kso, l, sheet](const Value& key, RecordValues&) {
    ++*running;
    std::string konto = key.text();
    std::string name;
    bool off = false;
    xbase::Money bown, boma;
    if (kso) {
      uint32_t recno = kso->recno();
      if (seekAccount(*kso, konto)) {
        name = text::trim(kso->get("NAZWA").text());
        off = eval::upper(kso->get("POZABILANS").text()) == "T";
        bown = kso->money("BOWN");
        boma = kso->money("BOMA");
      }
      kso->goTo(recno);
    }
    std::string lp = padded(std::to_string(*running) + ".", 5);
    if (sheet)
      return Value::array({Value::array({Value(lp), Value(accountText(konto) + (off ? "(P)" : "   ")), Value(name),
                                         Value(""), Value(""), Value(""), Value(""), Value(""),
                                         Value("BILANS OTWARCIA:"), Value(""), Value(""), sheetNumber(bown),
                                         sheetNumber(boma)})});
    return Value(lp + accountText(konto) + " " + (off ? "(P)" : "   ") + " " + name + std::string(20, ' ') +
                 "BILANS OTWARCIA:      " + amountText(bown) + "   " + amountText(boma));
  };
  if (!sheet)
    account.footer = [l, sums](const Value& key, const Value& acc, RecordValues&) {
      auto [wn, ma] = sums(acc);
      return lines({Value(rightRule(l, 90 + (l.contra ? data::dlK() + 6 : 0))),
                    totals(l, l.identifier, "razem konto " + accountShown(key.text()) + ": ", wn, ma)});
    };
  r.levels.push_back(std::move(account));
  if (months && !sheet) {
    output::GroupLevel month;
    month.key = [](const Value&, RecordValues& v) { return v[1]; };
    month.accumulate = add;
    month.header = [](const Value& key, RecordValues&) {
      std::string k = key.text();
      return Value(data::MCPRAWD(Value(k.substr(k.size() - 2))));
    };
    month.footer = [l, sums](const Value& key, const Value& acc, RecordValues&) {
      auto [wn, ma] = sums(acc);
      std::string k = key.text();
      return lines({Value(rightRule(l, 75 + (l.contra ? data::dlK() + 6 : 0))),
                    totals(l, l.description, "razem " + data::MCPRAWD(Value(k.substr(k.size() - 2))), wn, ma)});
    };
    r.levels.push_back(std::move(month));
  }
  if (!sheet) {
    r.closing = [l, sums](const Value& acc, RecordValues&) {
      auto [wn, ma] = sums(acc);
      return lines({Value(std::string(std::size_t(l.width), '-')), totals(l, l.description, "RAZEM: ", wn, ma),
                    Value(std::string(std::size_t(l.width), '='))});
    };
    r.titles = [c](RecordValues&) { return lines(titleLines(c)); };
    // The same lines on every page, laid out once.
    auto header = std::make_shared<Value>();
    r.columnHeader = [l, header](int, RecordValues&) {
      if (!header->isNil()) return *header;
      std::vector<std::string> h = {"", "Dziennik" + std::string(l.monthInJournal ? "   RRRR/MM " : ""),
                                    "Dowód"_cp, "Nr poz", "Data ks.", "Data dow", "Data op.", "Identyfikator",
                                    "Treść"_cp, "Wprow."};
      if (l.contra) h.push_back("Konto przeciwst.");
      h.push_back("Wartość WN"_cp);
      h.push_back("Wartość MA"_cp);
      *header = lines({Value(" LP  Konto                Nazwa"), row(l, h), Value(std::string(std::size_t(l.width), '-'))});
      return *header;
    };
  }
  r.width = l.width;
  Value body(eval::makeBlock([&r](Args&) { return Value(static_cast<double>(output::MYPRINT(r))); }));
  double n = registers::CALLPRINT(body, preview, Value());
  if (n == 0) output::tellNoData();
  return n;
}

// ---------------------------------------------------------------------------
// The body and the entry.

namespace {

const char* const kOrderKeys[] = {
    "FIELD->Konto+FIELD->MM+dtos(FIELD->Data_k)+FIELD->Dziennik+FIELD->Lp",
    "FIELD->Konto+FIELD->MM+FIELD->NRDOW+str(FIELD->NR_POZ,6)+str(FIELD->KOL_POZ,4)",
};

// The order chosen last, kept between runs.
thread_local int t_order = 1;

// The open months' postings on a work index that chooses them as the query form
// chose the year's (the same seek and walk, key and conditions), in this
// process's work folder.
class MatchingIndex {
 public:
  MatchingIndex(xbase::Area& month, const ui::QueryScope& scope) {
    file_ = output::workFileName("obrtymc", ".ntx");
    try {
      ok_ = scope.buildOver(month, file_);
    } catch (const eval::RuntimeError&) {
    }
  }
  ~MatchingIndex() {
    std::error_code ec;
    std::filesystem::remove(file_, ec);
  }
  bool ok() const { return ok_; }

 private:
  std::string file_;
  bool ok_ = false;
};

xbase::Area* postingsArea(int table) {
  return xbase::workspace().find(table == kMonthPostings ? "OBRMC" : "OBRROCZ");
}

// Reads the form's answers into the choice.
void readForm(const Value& form, LedgerChoice& c) {
  auto text = [&](const char* name) {
    std::optional<Value> v = formValue(form, name);
    return v && v->isText() ? text::trim(v->text()) : std::string();
  };
  c.fromAccount = text("OdKonta");
  c.toAccount = text("DoKonta");
  c.group = text("GrKont");
  std::string kind = text("CzyBilans");
  c.kind = kind.empty() ? ' ' : kind[0];
  if (std::string f = text("OdRRRRMc"); !f.empty()) c.fromMonth = f;
  if (std::string t = text("DoRRRRMc"); !t.empty()) c.toMonth = t;
  if (std::optional<Value> zero = formValue(form, "sMemZero"); zero && zero->isLogical()) c.printEmpty = zero->logical();
  Value nmc = setting("NMC");
  if (nmc.isNumber()) c.nMc = static_cast<int>(nmc.number());
}

}  // namespace

double DRUKOBR1(bool trial, int table, bool preview) {
  eval::ProcFrame frame("DRUKOBR1");
  if (table == kYearPostings && bookingPeriod() < 2) {
    ui::alert("Zestawienie działa dla miesięcy następnych;po miesiącu początkowym danego roku finansowego"_cp);
    return 0;
  }
  xbase::Area* postings = postingsArea(table);
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (!postings || !kso) return 0;
  SavedOrders keepPostings(postings);
  SavedOrders keepChart(kso);
  xbase::Area* month = table == kBothPostings ? xbase::workspace().find("OBRMC") : nullptr;
  SavedOrders keepMonth(month);

  LedgerChoice c;
  c.table = table;
  c.trial = trial;
  std::optional<std::string> xmc;
  if (eval::varExists("XMC")) {
    Value x = eval::varGet("XMC");
    xmc = x.isText() ? x.text() : std::string();
  }
  // A caller's preset month makes the booking month the to-month when the table holds it.
  defaultMonths(c, xmc && holdsBookMonth(*postings) ? xmc : std::nullopt);
  kso->setOrder(kindOrder(eval::upper(settingText("MEMCZYBILA")) == "B" ? 'B' : ' '));

  // The form: the account range, the months and the empty accounts, then the query form.
  eval::PrivateScope vars;
  vars.declare("NMC", Value(1));
  vars.declare("NMEMZERO", Value(settingOn("MEMZERO")));
  Value form = Value::array({});
  Value specs = Value::array({});
  ODDOKONTA(form, specs, kChartTable, false);
  WYBORMIES(form, specs, table == kBothPostings ? kBothPostingsTable : table, false);
  W_SALDA0(form, specs, std::make_shared<bool>(settingOn("MEMZERO")));
  std::string extra = "BezZerowych(FIELD->Konto,nMc,nMemZero)";
  if (table == kMonthPostings && xmc && !xmc->empty())
    extra += *xmc == data::memmm() ? ".and.Memmm==FIELD->mm" : ".and.Memmm#FIELD->mm";
  Value captions = Value::array({Value("Numer konta+Data księgowania"_cp), Value("Numer konta+Numer dowodu")});
  Value keys = Value::array({Value(kOrderKeys[0]), Value(kOrderKeys[1])});
  Value rangeText;
  EmptyAccountsScope emptyScope(form, table);
  ui::QueryRequest q;
  q.fields = form;
  q.descriptors = specs;
  q.captions = captions;
  q.keys = keys;
  q.mode = ui::QueryRequest::Mode::Range;
  q.area = postings->number();
  q.rangeText = &rangeText;
  q.extraFor = extra;
  q.order = t_order;
  ui::QueryScope scope;
  q.scope = &scope;
  if (!ui::SZUKAJ_OG(q)) return 0;
  form = q.fields;
  t_order = q.order;
  readForm(form, c);

  LedgerSource src;
  src.first = postings;
  std::optional<MatchingIndex> monthIndex;
  if (table == kBothPostings) {
    if (!month) {
      ui::alert("Nie można połączyć obrotów rocznych z obrotami miesięcy otwartych. Wydruk przerwany."_cp);
      return 0;
    }
    monthIndex.emplace(*month, scope);
    if (!monthIndex->ok()) {
      ui::alert("Nie można połączyć obrotów rocznych z obrotami miesięcy otwartych. Wydruk przerwany."_cp);
      return 0;
    }
    src.second = month;
  }
  return turnoverLedger(c, src, preview);
}

bool DRUKOBR(bool trial, int table) {
  eval::ProcFrame frame("DRUKOBR");
  if (!trialFolderReady(trial)) return false;
  os::ScopeGuard closeAll([] { data::DBCLOSEANY(); });
  const std::string data = dataFolder(trial);
  if (!data::OPENKSO(false, std::nullopt, {}, trial) || !data::OPENDEFP()) return false;
  if (table == kMonthPostings || table == kBothPostings)
    if (!data::OPENOM(std::nullopt, {}, data)) return false;
  if (table == kYearPostings || table == kBothPostings)
    if (!data::TAVOOPEN(134, {}, {}, nullptr, yearFolder())) return false;
  eval::PrivateScope contract;
  contract.declare("CZYM_DRUK", Value(eval::makeBlock([trial, table](Args&) { return Value(DRUKOBR1(trial, table, false)); })));
  contract.declare("CZYM_PRZEG", Value(eval::makeBlock([trial, table](Args&) { return Value(DRUKOBR1(trial, table, true)); })));
  contract.declare("NT", Value(""));
  contract.declare("ZBS", Value(""));
  output::WYDRUK(Value(), {}, Value());
  return true;
}

namespace {

bool drukobrFn(bool trial, std::optional<double> table) {
  return DRUKOBR(trial, table ? static_cast<int>(*table) : kBothPostings);
}
double drukobr1Fn(bool trial, double table, bool preview) { return DRUKOBR1(trial, static_cast<int>(table), preview); }
bool bezZerowychFn(const std::string& account, const Value& nMc, bool printEmpty) {
  return bezZerowych(account, nMc, printEmpty);
}

constexpr eval::FnRow kTurnoverFunctions[] = {
    {"DRUKOBR", eval::typed<&drukobrFn>},
    {"DRUKOBR1", eval::typed<&drukobr1Fn>},
    {"BEZZEROWYCH", eval::typed<&bezZerowychFn>},
};

}  // namespace

void registerTurnoverFunctions() { eval::registerFunctions(kTurnoverFunctions); }

}  // namespace zux::reports
