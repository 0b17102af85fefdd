#include "reports/unsettled.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/areas.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "output/myprint.hpp"
#include "output/nodata.hpp"
#include "output/services.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "reports/document_lines.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection.hpp"
#include "reports/selection_forms.hpp"
#include "reports/settlement_balance.hpp"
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

std::string fieldText(xbase::Area& a, int pos) {
  if (pos == 0) return {};
  Value v = a.get(pos);
  return v.isText() ? v.text() : std::string();
}

// What the range form gave.
struct Selection {
  std::string from, to, mask;
  bool skipZero = false;
  int months = 0;                   // "N": the month count
  std::array<int, 4> bounds{};      // the age summary's day bounds
};

// A numeric entry field over a slot, refusing negative values with the message.
Value numberField(int row, int col, std::shared_ptr<int> value, const std::string& name, const std::string& prompt,
                  const std::string& picture, const std::string& refusal) {
  auto g = ui::GETNEW(row, col, eval::makeBlock([value](Args& a) {
                        if (a.size() > 0 && a[0].isNumber()) *value = int(a[0].number());
                        return Value(double(*value), int(3), 0);
                      }),
                      name, picture);
  ui::GETCARGOPREPARE(g, {}, prompt);
  g->postBlock = eval::makeBlock([value, refusal](Args&) {
    if (*value >= 0) return Value(true);
    ui::alert(refusal);
    return Value(false);
  });
  return Value(std::static_pointer_cast<eval::Object>(g));
}

// The range and group form of a report, with the zero-balance box of the
// listings, the month count of "N" or the four day bounds of the age summary.
std::optional<Selection> askSelection(bool listing, bool months, bool ages) {
  Value form = Value::array({}), specs = Value::array({});
  ODDOKONTA(form, specs, kChartTable, true);
  auto skip = std::make_shared<bool>(settingOn("MEMWYDN1"));
  if (listing) W_SALDAR0(form, specs, skip);
  auto n = std::make_shared<int>(0);
  if (months)
    form.array()->items.push_back(numberField(rowBelow(form), 7, n, "nn", "Podaj liczbę miesięcy "_cp, "99",
                                              "Liczba miesięcy nie może być;wartością ujemną !"_cp));
  std::array<std::shared_ptr<int>, 4> bounds;
  if (ages) {
    const int row = rowBelow(form);
    const int defaults[] = {14, 30, 90, 180};
    for (int i = 0; i < 4; ++i) {
      bounds[std::size_t(i)] = std::make_shared<int>(defaults[i]);
      form.array()->items.push_back(numberField(row + i, 4, bounds[std::size_t(i)],
                                                "atab[" + std::to_string(i + 1) + "]",
                                                "Liczba dni " + std::to_string(i + 1) + "-go okresu opóźnień: "_cp,
                                                "999", "Liczba dni nie może być;wartością ujemną !"_cp));
    }
  }
  ui::AlertRequest q;
  q.text = "Podaj zakres wydruku";
  q.options = form;
  if (ui::alertBox(q) == 0) return std::nullopt;
  Selection s;
  const AccountRange& r = accountRange();
  s.from = text::trim(r.from);
  s.to = text::trim(r.to);
  s.mask = text::trim(r.group);
  s.skipZero = *skip;
  s.months = *n;
  if (ages)
    for (std::size_t i = 0; i < 4; ++i) s.bounds[i] = std::max(0, *bounds[i]);
  if (s.months < 0) return std::nullopt;
  return s;
}

// The screen box while a report runs.
void showBox(const Selection& s, bool withMonths) {
  if (!console::isOpen()) return;
  ui::WINDOW(4, 42, 14, 79, Value(), std::nullopt);
  std::string range = "ZAKRES KONT:";
  if (!s.from.empty()) range += " OD " + K2S(s.from);
  else if (!s.to.empty()) range += " DO " + K2S(s.to);
  else range += " WSZYSTKIE";
  console::say(5, 44, range);
  if (!s.from.empty() && !s.to.empty()) console::say(6, 56, " DO " + K2S(s.to));
  console::say(7, 44, "SYMBOL GRUPY KONT: " + (s.mask.empty() ? std::string("WSZYSTKIE") : K2S(s.mask)));
  if (!s.mask.empty()) console::say(8, 64, SKOK_NAZ(s.mask, "").substr(0, 13));
  if (withMonths && s.months > 0) {
    char nn[12];
    std::snprintf(nn, sizeof nn, "%2d", s.months);
    console::say(10, 44, "PODANA LICZBA MIESIĘCY: "_cp + nn);
  }
}
void showAccount(AccountTexts& shown, const std::string& account, const std::string& name) {
  if (!console::isOpen()) return;
  console::say(12, 44, text::padRight(shown(account), 34));
  console::say(13, 44, text::padRight(name.substr(0, std::min<std::size_t>(30, name.size())), 30));
}

// The range line of the titles.
std::string rangeTitle(const Selection& s) {
  std::string t = "Zakres kont:";
  if (s.from.empty() && s.to.empty()) t += " WSZYSTKIE";
  if (!s.from.empty()) t += " od " + text::trim(K2S(s.from));
  if (!s.to.empty()) t += " do " + text::trim(K2S(s.to));
  if (!s.mask.empty()) t += "     Grupa kont: " + s.mask;
  return t;
}

// The chart's name of an account, and whether the chart holds it.
std::string chartName(const std::string& account, bool* found = nullptr) {
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (found) *found = false;
  if (!kso) return {};
  kso->setOrder(1);
  if (!kso->seek(Value(account))) return {};
  if (found) *found = true;
  return text::trim(fieldText(*kso, kso->fieldPos("NAZWA")));
}

// The chart balance of the current chart record at the period.
Money chartBalance(std::optional<int> period) { return Money::fromNumber(data::KSOSALDO(period)); }

// The posting period whose balance the rest is measured against: the booking
// month, or the one after it while two months are open.
int restPeriod() {
  const std::string mm = data::memmm();
  int p = std::atoi(mm.c_str());
  if (settingOn("MEMMC2") && mm != "13") ++p;
  return p;
}

// A line of the register that qualifies for a listing.
struct Row {
  std::string account, invoice, rrmm, document, description, user;
  std::string name;  // the chart's name, on an account's first line
  eval::Date date;
  bool debit = false;
  Money amount;
  bool itemEnd = false;
  Money itemWn, itemMa;  // on an item's last line
  Money restWn, restMa;  // on an account's last line
  Money old;             // the amount in old units (conversion)
  bool settled = false;  // of a settled item: neither printed nor summed
};

// The register walked line by line for a listing.
class RegisterWalk {
 public:
  RegisterWalk(xbase::Area& reg, const Selection& s, const std::string& cutOff)
      : reg_(reg), s_(s), cutOff_(cutOff),
        group_(xbase::compileExpression(groupMask(s.mask, "KONTO").condition)),
        pK_(reg.fieldPos("KONTO")), pR_(reg.fieldPos("RRMM")) {}

  // SKIPER: the register on its first (or next) line that qualifies: within
  // the range, meeting the group condition, not later than the cut-off, of an
  // account that is listed (one the chart lacks, one with a year-end balance,
  // any with the zero-balance box off, or one whose lines do not net to zero).
  // A line failing the condition is passed over, not an end: later accounts of
  // the range may match a mask again. False past the to-account or at the end.
  // The chart's name of the account of the line the walk stands on.
  const std::string& name() const { return name_; }

  bool SKIPER(bool first) {
    if (!first) reg_.skip();
    else if (s_.from.empty()) reg_.goTop();
    else reg_.seek(Value(s_.from), true);
    for (; !reg_.eof(); reg_.skip()) {
      const std::string account = fieldText(reg_, pK_);
      if (!s_.to.empty() && account.substr(0, s_.to.size()) > s_.to) return false;
      if (qualifies(account)) return true;
    }
    return false;
  }

 private:
  bool qualifies(const std::string& account) {
    if (!listed(account)) return false;
    const Value g = reg_.evalHere(group_);
    if (g.isLogical() && !g.logical()) return false;
    return cutOff_.empty() || fieldText(reg_, pR_) <= cutOff_;
  }
  // Whether the account's lines are listed, asked once per account.
  bool listed(const std::string& account) {
    if (account == lastAccount_) return accountListed_;
    lastAccount_ = account;
    bool inChart = false;
    name_ = chartName(account, &inChart);
    if (account != shown_) {
      showAccount(texts_, account, name_);
      shown_ = account;
    }
    // An account the chart lacks is always listed; a zero year-end balance
    // passes it over only when its lines net to zero too.
    accountListed_ = !inChart || !chartBalance(std::nullopt).zero() || !s_.skipZero;
    if (!accountListed_) {
      auto [at, fresh] = netZero_.try_emplace(account, false);
      if (fresh) at->second = SALDOROZ(account);
      accountListed_ = !at->second;
    }
    return accountListed_;
  }

  xbase::Area& reg_;
  const Selection& s_;
  const std::string& cutOff_;
  xbase::Expression group_;
  int pK_, pR_;
  std::map<std::string, bool> netZero_;  // SALDOROZ per account, asked once
  std::string shown_, lastAccount_ = std::string(1, '\0'), name_;
  AccountTexts texts_;
  bool accountListed_ = true;
};

// The register's lines of the range that qualify, in the register's order.
std::vector<Row> qualifyingRows(const Selection& s, const std::string& cutOff) {
  std::vector<Row> rows;
  xbase::Area* reg = xbase::workspace().find("ROZLICZ");
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (!reg || !kso) return rows;
  KeepPlace back(*reg);
  reg->setOrder(1);
  const int pK = reg->fieldPos("KONTO"), pF = reg->fieldPos("FAKTURA"), pR = reg->fieldPos("RRMM"),
            pN = reg->fieldPos("NRDOW"), pD = reg->fieldPos("DATA_DOW"), pT = reg->fieldPos("TRESC"),
            pS = reg->fieldPos("STR"), pW = reg->fieldPos("WARTOSC"), pU = reg->fieldPos("NR_UZYTK"),
            pOld = reg->fieldPos("STWARTOSC");
  RegisterWalk walk(*reg, s, cutOff);
  xbase::Area::Scan scan(*reg);
  for (bool first = true; walk.SKIPER(first); first = false) {
    Row r;
    r.account = fieldText(*reg, pK);
    if (rows.empty() || rows.back().account != r.account) r.name = walk.name();
    r.invoice = fieldText(*reg, pF);
    r.rrmm = fieldText(*reg, pR);
    r.document = fieldText(*reg, pN);
    const Value d = pD ? reg->get(pD) : Value();
    r.date = d.isDate() ? d.date() : eval::Date{};
    r.description = fieldText(*reg, pT);
    r.user = fieldText(*reg, pU);
    r.debit = eval::upper(text::trim(fieldText(*reg, pS))) == "W";
    r.amount = reg->money(pW);
    if (pOld) r.old = reg->money(pOld);
    rows.push_back(std::move(r));
  }
  return rows;
}

// NRSKIPER's sums over the rows: each item's balance on its last line and,
// without a cut-off, each account's rest against the chart on its last line.
// The account sums start afresh at every account, whatever its rest.
void itemAndRestSums(std::vector<Row>& rows, bool withRest, bool conversion) {
  Money itemD, itemC, accD, accC;
  const int period = restPeriod();
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (!kso) withRest = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Row& r = rows[i];
    const bool accountEnd = i + 1 == rows.size() || rows[i + 1].account != r.account;
    r.itemEnd = accountEnd || conversion || rows[i + 1].invoice != r.invoice;
    (r.debit ? itemD : itemC) += r.amount;
    (r.debit ? accD : accC) += r.amount;
    if (r.itemEnd) {
      r.itemWn = itemD > itemC ? itemD - itemC : Money();
      r.itemMa = itemC > itemD ? itemC - itemD : Money();
      itemD = itemC = Money();
    }
    if (accountEnd) {
      // An account the chart lacks has no balance to measure a rest against.
      if (withRest) kso->setOrder(1);
      if (withRest && kso->seek(Value(r.account))) {
        const Money b = chartBalance(period);
        if (b != accD - accC) {
          const Money abs = b < Money() ? Money() - b : b;
          if (b < Money()) r.restMa = abs - (accC - accD);
          else r.restWn = abs - (accD - accC);
        }
      }
      accD = accC = Money();
    }
    // Conversion: every line is its own item; the rest is what the conversion
    // lost against the old units (10 000 old units make one new).
    if (conversion) {
      const Money oldD = r.debit ? r.old : Money(), oldC = r.debit ? Money() : r.old;
      r.restWn = Money::grosze((r.debit ? r.amount : Money()).grosze() * 10000) - oldD;
      r.restMa = Money::grosze((r.debit ? Money() : r.amount).grosze() * 10000) - oldC;
    }
  }
}

// The lines of settled items are not unsettled: they are neither printed nor
// summed. An account whose lines are all settled is left out, unless the chart
// holds a rest its register does not explain: then its rest stays listed.
void leaveOutSettled(std::vector<Row>& rows) {
  xbase::Area* reg = xbase::workspace().find("ROZLICZ");
  if (!reg || rows.empty()) return;
  const SettledItems settled(*reg);
  for (Row& r : rows) r.settled = settled.settled(r.account, r.invoice);
  std::vector<Row> kept;
  kept.reserve(rows.size());
  for (std::size_t first = 0, next = 0; first < rows.size(); first = next) {
    bool open = false;
    for (next = first; next < rows.size() && rows[next].account == rows[first].account; ++next)
      open = open || !rows[next].settled;
    const Row& last = rows[next - 1];
    if (!open && last.restWn.zero() && last.restMa.zero()) continue;
    for (std::size_t i = first; i < next; ++i) kept.push_back(std::move(rows[i]));
  }
  rows = std::move(kept);
}

std::string rrmmText(const std::string& rrmm) {
  return rrmm.size() >= 6 ? rrmm.substr(0, 4) + "/" + rrmm.substr(4, 2) : rrmm;
}

}  // namespace

std::string cutOffMonth(int n, int year, int month) {
  if (n <= 0) return {};
  const int y = n / 12;
  int m = month - (n - 12 * y);
  int yy = year - y;
  if (m < 0) {
    --yy;
    m += 12;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d", yy, m);
  return buf;
}

namespace {

// The conversion listing: the old units, the new ones and the difference.
double conversionListing(std::shared_ptr<std::vector<Row>> rows, const Selection& s, bool preview) {
  const int dlD = data::dlD();
  const std::vector<int> widths = {14, 5, dlD, 27, -18, -18, -18, -18, -18, -18};
  const int width = totalWidth(widths);
  output::GroupedReport r;
  r.source = rowSource(rows, [](const Row& x) { return x.account; });
  auto den = [](Money m) { return N2DEN(m.number()); };
  auto str = [](Money m) { return N2STR(m.number()); };
  r.detail = [rows, widths, den, str](const Value&, RecordValues& v) {
    const Row& x = (*rows)[std::size_t(v[1].number())];
    const std::string rrmm = x.rrmm.size() >= 6 ? x.rrmm.substr(2, 2) + "/" + x.rrmm.substr(4, 2) : x.rrmm;
    // The description in its column: a longer one (the field's own width is
    // more) would push the amounts off the columns of the sums.
    return columns(widths, {x.invoice, rrmm, x.document, text::rtrim(x.description).substr(0, 27),
                            str(x.debit ? x.old : Money()),
                            str(x.debit ? Money() : x.old), den(x.debit ? x.amount : Money()),
                            den(x.debit ? Money() : x.amount), den(x.restWn), den(x.restMa)});
  };
  // The six sums: old units, new units, difference.
  auto add = [rows](const Value& acc, RecordValues& v) {
    const Row& x = (*rows)[std::size_t(v[1].number())];
    std::vector<Money> s = moneySums(acc, 6);
    s[x.debit ? 0 : 1] += x.old;
    s[x.debit ? 2 : 3] += x.amount;
    s[4] += x.restWn;
    s[5] += x.restMa;
    return moneySumsValue(std::move(s));
  };
  // The sums under the amounts they add up, whatever the document number's width.
  auto sums = [den, str, widths](const std::string& label, const std::vector<Money>& s) {
    return labelledColumns(widths, 0, label, {"", "", "", "", str(s[0]), str(s[1]), den(s[2]), den(s[3]), den(s[4]),
                                              den(s[5])});
  };
  const int amountsAt = totalWidth({14, 5, dlD, 27}) + 1;
  r.accumulate = add;
  output::GroupLevel whole;
  whole.key = [](const Value&, RecordValues&) { return Value("*"); };
  whole.accumulate = add;
  whole.footer = [sums](const Value&, const Value& acc, RecordValues&) {
    return lines({Value(""), sums("RAZEM", moneySums(acc, 6))});
  };
  r.levels.push_back(std::move(whole));
  output::GroupLevel account;
  account.key = [](const Value&, RecordValues& v) { return v[0]; };
  account.accumulate = add;
  // The conversion register keeps no names: the chart's name is printed.
  auto shown = std::make_shared<AccountTexts>();
  account.header = [rows, shown, width](const Value& key, RecordValues& v) {
    const Row& x = (*rows)[std::size_t(v[1].number())];
    return lines({Value(""), Value("KONTO: " + (*shown)(key.text()) + "   NAZWA KONTA: " + x.name),
                  Value(std::string(std::size_t(width), '='))});
  };
  account.footer = [sums, amountsAt, width](const Value&, const Value& acc, RecordValues&) {
    return lines({Value(std::string(std::size_t(amountsAt), ' ') + dashes(width - amountsAt)),
                  sums("RAZEM KONTO: ", moneySums(acc, 6))});
  };
  r.levels.push_back(std::move(account));
  const std::string t1 = "PRZEKSZTAŁCENIA ROZRACHUNKÓW NIEROZLICZONYCH W REJESTRZE ROZRACHUNKÓW"_cp;
  const std::string t2 = rangeTitle(s);
  const std::string t3 = std::string(s.skipZero ? "P" : "Niep") + "omijanie kont z zerowym saldem w rozrachunkach";
  r.titles = [t1, t2, t3](RecordValues&) { return lines({Value(t1), Value(t2), Value(t3)}); };
  r.columnHeader = [widths, width](int, RecordValues&) {
    return lines({Value(std::string(44, ' ') + "|          WARTOŚĆ W STARYCH ZŁ      |"_cp +
                        "        WARTOŚĆ W NOWYCH ZŁ          |        "_cp + "RÓŻNICA W STARYCH ZŁ"_cp),
                  columns(widths, {"Ident.rozrach.", "RR/MM", "Nr.Dow.", "Treść"_cp, "Obr.  Winien", "Obr.  Ma",
                                   "Obr.  Winien", "Obr.  Ma", "Wn", "Ma"}),
                  Value(std::string(std::size_t(width), '-'))});
  };
  r.width = width;
  return runGrouped(r, preview);
}

}  // namespace

double WNIEROZLICZONE(const std::string& codeText, bool conversion, bool preview) {
  eval::ProcFrame frame("WNIEROZLICZONE");
  const std::string code = eval::upper(text::trim(codeText));
  const bool older = code == "N";
  std::optional<Selection> s = askSelection(true, older, false);
  if (!s) return 0;
  std::string cutOff;
  if (older && s->months > 0) {
    int y = 0, m = 0, d = 0;
    eval::splitDate(output::now().date, y, m, d);
    cutOff = cutOffMonth(s->months, y, m);
  }
  showBox(*s, older);
  auto rows = std::make_shared<std::vector<Row>>(qualifyingRows(*s, cutOff));
  itemAndRestSums(*rows, cutOff.empty() && !conversion, conversion);
  if (conversion) return conversionListing(rows, *s, preview);
  leaveOutSettled(*rows);

  const int dlD = data::dlD();
  const std::vector<int> widths = {17, 10, dlD, 8, 27, -18, -18, -18, -18, 6};
  const int width = totalWidth(widths);
  const AmountFormat money = AmountFormat::brief();
  output::GroupedReport r;
  r.source = rowSource(rows, [](const Row& x) { return x.account; });
  r.detail = [rows, widths, money](const Value&, RecordValues& v) {
    const Row& x = (*rows)[std::size_t(v[1].number())];
    if (x.settled) return Value();
    const std::string amount = money(x.amount), zero = money(Money());
    // The description in its column of 27: a longer one would push the
    // amounts off the columns of the totals.
    return columns(widths, {x.invoice, rrmmText(x.rrmm), x.document, eval::dtoc(x.date),
                            text::rtrim(x.description).substr(0, 27),
                            x.debit ? amount : zero, x.debit ? zero : amount, x.itemEnd ? money(x.itemWn) : "",
                            x.itemEnd ? money(x.itemMa) : "", x.user});
  };
  // The four sums: turnovers with the rest, balances of the items with the rest.
  auto add = [rows](const Value& acc, RecordValues& v) {
    const Row& x = (*rows)[std::size_t(v[1].number())];
    std::vector<Money> s = moneySums(acc, 4);
    if (!x.settled) {
      (x.debit ? s[0] : s[1]) += x.amount;
      s[2] += x.itemWn;
      s[3] += x.itemMa;
    }
    s[0] += x.restWn;
    s[1] += x.restMa;
    s[2] += x.restWn;
    s[3] += x.restMa;
    return moneySumsValue(std::move(s));
  };
  auto sums = [widths, money](const std::string& label, const std::vector<Money>& s) {
    return columns(widths, {label, "", "", "", "", money(s[0]), money(s[1]), money(s[2]), money(s[3]), ""});
  };
  r.accumulate = add;
  output::GroupLevel whole;
  whole.key = [](const Value&, RecordValues&) { return Value("*"); };
  whole.accumulate = add;
  whole.footer = [sums](const Value&, const Value& acc, RecordValues&) {
    return lines({Value(""), sums("RAZEM", moneySums(acc, 4))});
  };
  r.levels.push_back(std::move(whole));
  output::GroupLevel account;
  account.key = [](const Value&, RecordValues& v) { return v[0]; };
  account.accumulate = add;
  auto shown = std::make_shared<AccountTexts>();
  account.header = [rows, shown, width](const Value& key, RecordValues& v) {
    const Row& x = (*rows)[std::size_t(v[1].number())];
    return lines({Value("KONTO: " + (*shown)(key.text()) + "   NAZWA KONTA: " + x.name),
                  Value(std::string(std::size_t(width), '='))});
  };
  const bool rest = settingOn("MEMROZ");
  account.footer = [rows, sums, widths, money, rest, dlD](const Value&, const Value& acc, RecordValues& v) {
    const Row& x = (*rows)[std::size_t(v[1].number())];
    std::vector<Value> out;
    if (rest && x.restWn != x.restMa)
      out.push_back(columns(widths, {"POZOSTAŁE (SALDO)"_cp, "", "", "", "", money(x.restWn), money(x.restMa),
                                     money(x.restWn), money(x.restMa), ""}));
    out.emplace_back(std::string(std::size_t(70 + dlD), ' ') + std::string(75, '-'));
    out.push_back(sums("RAZEM KONTO:", moneySums(acc, 4)));
    return lines(std::move(out));
  };
  r.levels.push_back(std::move(account));
  char nn[8];
  std::snprintf(nn, sizeof nn, "%2d", s->months);
  const std::string t1 = older ? "WYKAZ NIEZREALIZOWANYCH NALEŻNOŚCI I ZOBOWIAZAŃ POWYŻEJ "_cp + nn + " MIESIĘCY"_cp
                               : "ZESTAWIENIE ROZRACHUNKÓW NIEROZLICZONYCH"_cp;
  const std::string t2 = rangeTitle(*s);
  const std::string t3 = std::string(s->skipZero ? "P" : "Niep") + "omijanie kont z zerowym saldem w rozrachunkach";
  r.titles = [t1, t2, t3](RecordValues&) { return lines({Value(t1), Value(t2), Value(t3)}); };
  r.columnHeader = [widths, width](int, RecordValues&) {
    return lines({columns(widths, {"Ident.rozrach.", "RRRR/MM", "Nr.Dow.", "Data d.", "Treść"_cp, "Obr.Winien",
                                   "Obr.Ma", "Saldo Winien", "Saldo Ma", "Użyt."_cp}),
                  Value(std::string(std::size_t(width), '-'))});
  };
  r.width = width;
  return runGrouped(r, preview);
}

namespace {

// The last day of the book month: the date the ledger is made for.
eval::Date bookMonthEnd() { return data::wezData(std::atoi(data::memmm().c_str()), data::fiscalStart()); }

// An open item of the age summary: its debit and credit and the earliest
// operation date of each side.
struct AgedItem {
  Money wn, ma;
  eval::Date firstWn, firstMa;
};

}  // namespace

double ZWIEK_ROZR(bool preview) {
  eval::ProcFrame frame("ZWIEK_ROZR");
  // The ages are counted to the date the summary is made for: the end of the
  // book month unless another is typed.
  const std::optional<eval::Date> asOf =
      settlementDate("dDataWiek", "Podaj datę, na którą liczyć wiek należności/zobowiązań:"_cp, bookMonthEnd());
  if (!asOf) return 0;
  std::optional<Selection> s = askSelection(false, false, true);
  if (!s) return 0;
  std::array<int, 4> bounds = s->bounds;
  std::sort(bounds.begin(), bounds.end());
  std::string boundText;
  for (int b : bounds)
    if (b != 0) boundText += (boundText.empty() ? "" : ", ") + std::to_string(b);
  showBox(*s, false);
  if (!boundText.empty() && console::isOpen()) {
    console::say(10, 44, "PODANY WIEK NALEŻNOŚCI/ZOBOWIĄZAŃ: "_cp);
    console::say(11, 44, boundText + " DNI");
  }
  // Five classes of {debit, credit}: one per bound, one past the last.
  auto classes = std::make_shared<std::array<std::array<Money, 2>, 5>>();
  const eval::Date today = *asOf;
  // WISKIPER: a line failing the group condition is passed over, not an end:
  // later accounts of the range may match the mask again. The lines of the
  // date are gathered into their items; a settled item has no age.
  xbase::Area* reg = xbase::workspace().find("ROZLICZ");
  long read = 0;
  if (reg) {
    const SettledItems settled(*reg, today);
    KeepPlace back(*reg);
    reg->setOrder(1);
    const GroupMask mask = groupMask(s->mask, "KONTO");
    xbase::Expression group = xbase::compileExpression(mask.condition.empty() ? ".T." : mask.condition);
    const int pK = reg->fieldPos("KONTO"), pF = reg->fieldPos("FAKTURA"), pO = reg->fieldPos("DATA_OP"),
              pS = reg->fieldPos("STR"), pW = reg->fieldPos("WARTOSC");
    if (s->from.empty()) reg->goTop();
    else reg->seek(Value(s->from), true);
    std::map<std::pair<std::string, std::string>, AgedItem> items;
    xbase::Area::Scan scan(*reg);
    for (; !reg->eof(); reg->skip()) {
      const std::string account = fieldText(*reg, pK);
      if (!s->to.empty() && account.substr(0, s->to.size()) > s->to) break;
      const Value g = reg->evalHere(group);
      if (g.isLogical() && !g.logical()) continue;
      ++read;
      const Value op = reg->get(pO);
      const eval::Date d = op.isDate() ? op.date() : eval::Date{};
      if (!d.empty() && d > today) continue;
      const std::string identifier = fieldText(*reg, pF);
      if (settled.settled(account, identifier)) continue;
      AgedItem& it = items[{account, identifier}];
      const bool debit = eval::upper(text::trim(fieldText(*reg, pS))) == "W";
      (debit ? it.wn : it.ma) += reg->money(pW);
      eval::Date& first = debit ? it.firstWn : it.firstMa;
      if (first.empty() || (!d.empty() && d < first)) first = d;
    }
    // Each open item's balance is as old as the earliest line of its side.
    for (const auto& [key, it] : items) {
      if (it.wn == it.ma) continue;
      const bool debit = it.wn > it.ma;
      const Money balance = debit ? it.wn - it.ma : it.ma - it.wn;
      const eval::Date d = debit ? it.firstWn : it.firstMa;
      const long age = d.empty() ? 0 : long(today.jd) - long(d.jd);
      int previous = 0;
      std::optional<std::size_t> cls;
      for (std::size_t i = 0; i < 4 && !cls; ++i) {
        if (bounds[i] > 0 && age > previous && age <= bounds[i]) cls = i;
        previous = bounds[i];
      }
      if (!cls && age > bounds[3]) cls = 4;
      if (cls) (*classes)[*cls][debit ? 0 : 1] += balance;
    }
  }
  if (read == 0) {
    output::tellNoData();
    return 0;
  }
  const std::vector<int> widths = {42, -18, -18};
  const int width = totalWidth(widths);
  const AmountFormat money = AmountFormat::brief();
  auto once = std::make_shared<bool>(false);
  output::GroupedReport r;
  r.source = [once](bool first, RecordValues&) {
    if (first) *once = false;
    if (*once) return false;
    *once = true;
    return true;
  };
  r.detail = [](const Value&, RecordValues&) { return Value(); };
  output::GroupLevel whole;
  whole.key = [](const Value&, RecordValues&) { return Value("*"); };
  whole.footer = [classes, bounds, widths, width, money](const Value&, const Value&, RecordValues&) {
    std::vector<Value> out;
    std::array<Money, 2> total{};
    auto row = [&](const std::string& label, const std::array<Money, 2>& c) {
      out.push_back(columns(widths, {label, money(c[0]), money(c[1])}));
      total[0] += c[0];
      total[1] += c[1];
    };
    int previous = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      if (bounds[i] != 0) row(text::padLeft(std::to_string(previous), 7) + " - " + text::padLeft(std::to_string(bounds[i]), 3),
                              (*classes)[i]);
      previous = bounds[i];
    }
    row("powyżej   "_cp + text::padLeft(std::to_string(bounds[3]), 3), (*classes)[4]);
    out.emplace_back(std::string(std::size_t(width), '-'));
    out.push_back(columns(widths, {"RAZEM", money(total[0]), money(total[1])}));
    out.emplace_back(std::string(std::size_t(width), '='));
    return lines(std::move(out));
  };
  r.levels.push_back(std::move(whole));
  const std::string t1 = "ZBIORCZY WYDRUK WIEKU NALEŻNOŚCI/ZOBOWIĄZAŃ"_cp, t2 = rangeTitle(*s),
                    t3 = "Liczba dni opóźnień w poszczeg. okresach:"_cp;
  const std::string t4 = boundText + " dni";
  r.titles = [t1, t2, t3, t4](RecordValues&) { return lines({Value(t1), Value(t2), Value(t3), Value(t4)}); };
  r.columnHeader = [widths, width](int, RecordValues&) {
    return lines({columns(widths, {"Wiek (dni)", "Wartość WN"_cp, "Wartość MA"_cp}),
                  Value(std::string(std::size_t(width), '-'))});
  };
  r.width = width;
  const double n = runGrouped(r, preview);
  return n > 0 ? double(read) : n;
}

namespace {

// The tables of a report over the register, closed again when it ends.
void runOverRegister(const std::string& frameTitle, std::function<double(bool)> body) {
  os::ScopeGuard close([] { data::DBCLOSEANY(); });
  data::RAMKA(frameTitle);
  if (!data::OPENDEFP() || !data::OPENROZL() || !data::OPENKSO()) return;
  runContract(std::move(body));
}

}  // namespace

void FKW_WNRO(const std::string& codeText) {
  eval::ProcFrame frame("FKW_WNRO");
  const std::string code = eval::upper(text::trim(codeText));
  runOverRegister(code == "R" ? "ZESTAWIENIE ROZRACHUNKÓW NIEROZLICZONYCH"_cp
                              : "NIEZREAL. NALEŻNOŚCI I ZOBOW. POWYŻEJ NN M-CY"_cp,
                  [code](bool preview) { return WNIEROZLICZONE(code, false, preview); });
}

void ROB_WDENROZ() {
  eval::ProcFrame frame("ROB_WDENROZ");
  os::ScopeGuard close([] {
    data::TAVOCLOSE("DEFPLK");
    data::TAVOCLOSE("ROZLICZ");
  });
  if (!data::OPENDEFP() || !data::TAVOOPEN(119, "ROZLICZ", "ASX") || !data::OPENKSO()) return;
  data::RAMKA("PRZEKSZTAŁCENIA ROZRACHUNKÓW NIEROZLICZONYCH W REJESTRZE ROZRACHUNKÓW"_cp);
  runContract([](bool preview) { return WNIEROZLICZONE("D", true, preview); });
}

void FKW_WIEK() {
  eval::ProcFrame frame("FKW_WIEK");
  runOverRegister("ZBIORCZY WYDRUK WIEKU NALEŻNOŚCI/ZOBOWIĄZAŃ"_cp, [](bool preview) { return ZWIEK_ROZR(preview); });
}

namespace {

void fkwWnroFn(const std::string& code) { FKW_WNRO(code); }
void fkwWiekFn() { FKW_WIEK(); }
void robWdenrozFn() { ROB_WDENROZ(); }
double wnierozliczoneFn(const std::string& code, bool conversion, bool preview) {
  return WNIEROZLICZONE(code, conversion, preview);
}
double zwiekRozrFn(bool preview) { return ZWIEK_ROZR(preview); }

constexpr eval::FnRow kUnsettledFunctions[] = {
    {"FKW_WNRO", eval::typed<&fkwWnroFn>},
    {"FKW_WIEK", eval::typed<&fkwWiekFn>},
    {"ROB_WDENROZ", eval::typed<&robWdenrozFn>},
    {"WNIEROZLICZONE", eval::typed<&wnierozliczoneFn>},
    {"ZWIEK_ROZR", eval::typed<&zwiekRozrFn>},
};

}  // namespace

void registerUnsettledFunctions() { eval::registerFunctions(kUnsettledFunctions); }

}  // namespace zux::reports
