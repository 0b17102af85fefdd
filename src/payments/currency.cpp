/*
 * Converts amounts between currencies by bringing each side to złoty through dated rates, and
 * keeps the currency used for printing. A lookup opens the rates table for its own scope, seeks
 * the latest entry not after the date and reduces it to a rate for one unit. KURSPOBIERZ, and
 * WALPOLICZ through it, prompt for a missing rate and store it, while the FRM functions, READKURS
 * and WARTDOKUMENTU go on without one. KURS_KURS scales money by integers instead of binary
 * fractions. The print currency is process-wide state behind a mutex, filled on first use.
 */
#include "payments/currency.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "data/locks.hpp"
#include "data/utils.hpp"
#include "payments/desks.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/program.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

namespace zux::payments {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace {

constexpr int kCurrencies = 15;
constexpr int kRates = 16;
constexpr int kByCurrency = 1;  // KURS_KOD.NTX: currency, newest first

// Eight places hold the quotient exactly for what the entry form accepts: four decimals over a
// unit of at most 10000, as in 1.2345 / 10000 = 0.00012345.
double round8(double v) { return std::round(v * 1e8) / 1e8; }
double orOne(double v) { return v == 0 ? 1.0 : v; }

std::string code3(const std::string& currency) { return text::padRight(eval::upper(text::trim(currency)), 3); }

// descend() of the index key: each byte turned into 256 minus it.
std::string descending(std::string s) {
  // A later date gets a smaller key: '9' (57) becomes 199 and '0' (48) becomes 208. The mask keeps
  // a zero byte at 0, since 256 does not fit in a byte.
  for (char& c : s) c = static_cast<char>((256 - static_cast<unsigned char>(c)) & 0xFF);
  return s;
}

eval::Date todayDate() { return data::clockNow().date; }

double number(xbase::Area& a, const char* field) {
  if (a.fieldPos(field) == 0) return 0;
  Value v = a.get(field);
  return v.isNumber() ? v.number() : 0;
}

struct RateEntry {
  eval::Date date;
  std::string table;
  double buy = 0, sell = 0, mean = 0, unit = 1;
  // Rates are stored for `unit` units of the currency, so 2.7345 for 100 gives 0.027345 for one.
  // With a unit of 1 the stored figure goes out unrounded.
  double of(RateKind kind) const {
    const double r = !kind ? mean : *kind ? sell : buy;
    return unit == 1 ? r : round8(r / unit);
  }
};

RateEntry entryOf(xbase::Area& a) {
  RateEntry e;
  e.date = a.get("DATA").date();
  Value t = a.get("TABELA_KUR");
  e.table = t.isText() ? text::trim(t.text()) : std::string();
  e.buy = number(a, "KURS_ZAKUP");
  e.sell = number(a, "KURS_SPRZE");
  e.mean = number(a, "KURS_SRED");
  e.unit = orOne(number(a, "JEDNOSTKA"));
  return e;
}

bool sameCurrency(xbase::Area& a, const std::string& code) {
  Value v = a.get("WALUTA");
  return v.isText() && code3(v.text()) == code;
}

// The currency's entry with the latest date not after the date: a positioning
// search on the currency and the descending date.
std::optional<RateEntry> validRate(xbase::Area& a, const std::string& currency, eval::Date date) {
  const std::string code = code3(currency);
  a.setOrder(kByCurrency);
  // With true the seek stops at the first key not below the one sought. For 15 March with entries
  // of 20 and 10 March, the 20th has the smaller descending key and is passed, so the search lands
  // on the 10th.
  a.seek(Value(code + descending(eval::dtos(date))), true);
  while (!a.eof() && a.deleted()) a.skip();
  if (a.eof() || !sameCurrency(a, code)) return std::nullopt;
  return entryOf(a);
}

// The currency's entry nearest to the date from after it (the entry form's hint).
std::optional<RateEntry> nearestLater(xbase::Area& a, const std::string& currency, eval::Date date) {
  const std::string code = code3(currency);
  a.setOrder(kByCurrency);
  // The same search as in validRate stops just past the later entries, so one step back is the
  // nearest of them. At the end of the file there is no record to step back from, and the last one
  // is taken.
  a.seek(Value(code + descending(eval::dtos(date))), true);
  if (a.eof())
    a.goBottom();
  else
    a.skip(-1);
  while (!a.bof() && a.deleted()) a.skip(-1);
  if (a.bof() || a.eof() || !sameCurrency(a, code)) return std::nullopt;
  return entryOf(a);
}

bool validUnit(double u) { return u == 1 || u == 10 || u == 100 || u == 1000 || u == 10000; }

Value item(const console::GetPtr& g) { return Value(std::static_pointer_cast<eval::Object>(g)); }

// The form of a missing rate: true when a rate was stored.
bool enterRate(xbase::Area& rates, const std::string& currency, eval::Date date) {
  struct Entry {
    Value date, buy, sell, mean, unit;
  };
  auto e = std::make_shared<Entry>();
  e->date = Value(date);
  e->buy = e->sell = e->mean = Value(0.0, 11, 4);
  e->unit = Value(1.0, 5, 0);
  std::string text = "UWAGA - brak kursu waluty: " + text::trim(currency) + ";na dzień: "_cp + eval::dtoc(date) +
                     ";;Podaj kursy tej waluty;w stosunku do nowego złotego!"_cp;
  if (std::optional<RateEntry> hint = nearestLater(rates, currency, date)) {
    text += ";(podpowiedz kursów z dnia: "_cp + eval::dtoc(hint->date) + ")";
    e->buy = Value(hint->buy, 11, 4);
    e->sell = Value(hint->sell, 11, 4);
    e->mean = Value(hint->mean, 11, 4);
    e->unit = Value(hint->unit, 5, 0);
  }
  // One block both reads and writes a member: called with a value it stores it, and either way it
  // returns the current one. A nil argument counts as a read.
  auto slot = [e](Value Entry::*m) {
    return eval::makeBlock([e, m](Args& a) {
      if (a.size() > 0 && !a[0].isNil()) (*e).*m = a[0];
      return (*e).*m;
    });
  };
  auto field = [&](int row, Value Entry::*m, const char* name, const std::string& prompt, const char* picture) {
    auto g = ui::GETNEW(row, 0, slot(m), name, picture);
    ui::GETCARGOPREPARE(g, {}, prompt);
    return g;
  };
  auto d = field(0, &Entry::date, "DATA", "kursy na dzień: "_cp, "@D");
  d->postBlock = eval::makeBlock([e, date](Args&) { return Value(e->date.isDate() && e->date.date().jd >= date.jd); });
  std::vector<Value> fields = {item(d)};
  const std::pair<Value Entry::*, std::string> rateFields[] = {
      {&Entry::buy, "   kurs zakupu: "}, {&Entry::sell, "kurs sprzedaży: "_cp}, {&Entry::mean, "   kurs średni: "_cp}};
  int row = 1;
  // Buying, selling and mean rate must all be above zero, because the kind the caller wants is not
  // known here.
  for (const auto& [m, prompt] : rateFields) {
    auto g = field(row++, m, "KURS", prompt, "999999.9999");
    g->postBlock = eval::makeBlock([e, m](Args&) { return Value(((*e).*m).isNumber() && ((*e).*m).number() > 0); });
    fields.push_back(item(g));
  }
  auto u = field(row, &Entry::unit, "JEDNOSTKA", "     jednostka: ", "99999");
  u->postBlock = eval::makeBlock([e](Args&) {
    if (e->unit.isNumber() && validUnit(e->unit.number())) return Value(true);
    ui::alert("Wprowadzono złą jednostkę! Jednostka może mieć wartość 1,10,100,1000,10000."_cp);
    return Value(false);
  });
  fields.push_back(item(u));
  ui::AlertRequest q;
  q.text = text;
  q.options = Value::array(std::move(fields));
  q.align = 2;
  if (ui::alertBox(q) == 0) return false;
  // The form's checks again: a field never entered is checked here.
  if (!e->date.isDate() || e->date.date().jd < date.jd || !validUnit(e->unit.number()) || e->buy.number() <= 0 ||
      e->sell.number() <= 0 || e->mean.number() <= 0)
    return false;
  xbase::Workspace& ws = xbase::workspace();
  // ADDRECALL is given no area and works on the current one, so the rates are selected for it. The
  // guard gives the caller's area back on the failing path too.
  const int caller = ws.current();
  os::ScopeGuard back([&] { ws.select(caller); });
  ws.select(rates.number());
  if (!data::ADDRECALL(false)) return false;
  rates.put("WALUTA", Value(code3(currency)));
  rates.put("DATA", e->date);
  rates.put("KURS_ZAKUP", Value(e->buy.number(), 11, 4));
  rates.put("KURS_SPRZE", Value(e->sell.number(), 11, 4));
  rates.put("KURS_SRED", Value(e->mean.number(), 11, 4));
  rates.put("JEDNOSTKA", Value(e->unit.number(), 5, 0));
  rates.commit();
  rates.unlock();
  return true;
}

// Asks until a rate is stored or the user gives up ("Zaniechaj"), the calling
// screen's hot keys off meanwhile.
bool askRate(xbase::Area& rates, const std::string& currency, eval::Date date) {
  session::program().registerKeysOff();
  Value keys = Value::array({Value(con::K_F2), Value(con::K_F3), Value(con::K_F4), Value(con::K_F5), Value(con::K_F6),
                             Value(con::K_F7), Value(con::K_F8), Value(con::K_F9), Value(con::K_F10)});
  Value saved = ui::SAVESETKEY(keys, Value());
  os::ScopeGuard back([&] {
    ui::RESTSETKEY(saved);
    session::program().registerKeysOn();
  });
  for (;;) {
    if (enterRate(rates, currency, date)) return true;
    if (ui::alert("UWAGA - brak kursu spowoduje;przeliczenie na nowe złote;może spowodować to niepoprawność obliczeń!;;"_cp +
                      "Zaleca się powtórzenie dopisywania!"_cp,
                  {"Powtórz"_cp, "Zaniechaj"}) != 1)
      return false;
  }
}

// The rate valid on the date without asking.
std::optional<RateEntry> lookUp(const std::string& currency, eval::Date date) {
  SuiteTable t(kRates, "WKR");
  if (!t.area()) return std::nullopt;
  return validRate(*t.area(), currency, date.jd == 0 ? todayDate() : date);
}

std::mutex gPrintMutex;
std::optional<std::string> gPrintCurrency;

}  // namespace

bool KURSPOBIERZ(double& rate, const std::string& currency, eval::Date date, RateKind kind) {
  const std::string code = text::trim(eval::upper(currency));
  // Set first, so that each failing return leaves a rate the caller can still multiply by.
  rate = 1;
  if (code.empty() || code == "ZLN") return true;
  if (code == "ZLS") {
    rate = 0.0001;
    return true;
  }
  if (date.jd == 0) date = todayDate();
  SuiteTable t(kRates, "WKR");
  if (!t.area()) return false;
  // At most two rounds: after a rate was entered the search is repeated, so the result comes from
  // the stored record with its unit and the wanted kind applied. A second miss returns false
  // instead of asking again.
  for (bool asked = false;; asked = true) {
    if (std::optional<RateEntry> e = validRate(*t.area(), code, date)) {
      rate = e->of(kind);
      return true;
    }
    if (asked || !askRate(*t.area(), code, date)) return false;
  }
}

double VALKURSKURS(double amount, double rate1, double rate2, double unit1, double unit2) {
  return amount * (orOne(rate1) / orOne(unit1)) / (orOne(rate2) / orOne(unit2));
}

namespace {

// A rate or a unit as its decimal to eight places (a rate divided by its unit
// is rounded to eight), in units of 10^-8.
__int128 eighths(double v) { return static_cast<__int128>(std::llround(eval::xround(orOne(v), 8) * 1e8)); }

}  // namespace

// The 10^8 scale stands twice in the numerator and twice in the denominator and cancels out:
// 10000.00 at 0.0001 into złoty is scaled by 10^12 / 10^16 and gives 1.00. A zero rate or unit has
// become 10^8 in eighths, so it does not make the divisor zero.
Money KURS_KURS(Money amount, double rate1, double rate2, double unit1, double unit2) {
  // In decimal: a binary product such as 6958.44 x 5.125 lands just below the
  // half grosz it really is and would round down.
  return amount.scaled(eighths(rate1) * eighths(unit2), eighths(unit1) * eighths(rate2));
}

bool WALPOLICZ(const std::string& from, Money amount, const std::string& to, Money& result, eval::Date date,
               RateKind kind) {
  // Equal codes skip the rates altogether: nothing is asked and no rounding touches the amount.
  if (code3(from) == code3(to)) {
    result = amount;
    return true;
  }
  double r1 = 1, r2 = 1;
  // Both rates are fetched before either outcome is judged, so the user is asked for each missing
  // one in a single call. They are already for one unit, which is why KURS_KURS gets no units:
  // 100.00 at 4.00 into a currency at 2.50 gives 160.00.
  const bool ok1 = KURSPOBIERZ(r1, from, date, kind);
  const bool ok2 = KURSPOBIERZ(r2, to, date, kind);
  result = KURS_KURS(amount, r1, r2);
  return ok1 && ok2;
}

Money WARTDOKUMENTU(Money amount, double rate, eval::Date date, bool& found) {
  const std::string print = text::trim(WALWYDRUKU());
  double r2 = 1;
  found = true;
  if (!print.empty() && print != "ZLN") {
    if (print == "ZLS") {
      r2 = 0.0001;
    } else {
      // lookUp does not prompt: a missing rate leaves the amount in złoty and is reported through
      // `found` alone.
      std::optional<RateEntry> e = lookUp(print, date);
      found = e.has_value();
      r2 = e ? e->mean / e->unit : 1;
    }
  }
  return KURS_KURS(amount, rate, r2);
}

std::string WALDOKUMENTU(eval::Date date) {
  if (date.jd == 0) date = todayDate();
  // The new złoty came in on 1 January 1995, and that day itself already counts as new.
  return date.jd < eval::makeDate(1995, 1, 1).jd ? "ZLS" : "ZLN";
}

std::string WALDOMYSLNA() {
  Value v = session::SETDRVRPAR(21);
  if (v.isText() && !text::trim(v.text()).empty()) return text::trim(v.text());
  return WALDOKUMENTU();
}

std::string WALWYDRUKU(const std::optional<std::string>& newCurrency) {
  std::lock_guard lock(gPrintMutex);
  // The default is worked out while the lock is held, so WALDOMYSLNA must not call back into here:
  // the mutex is not recursive.
  if (!gPrintCurrency) gPrintCurrency = WALDOMYSLNA();
  // Taken before the change, so a caller can switch the currency and later put the old one back. A
  // blank new code changes nothing.
  const std::string before = *gPrintCurrency;
  if (newCurrency && !text::trim(*newCurrency).empty()) gPrintCurrency = text::trim(*newCurrency);
  return before;
}

void resetPrintCurrency() {
  std::lock_guard lock(gPrintMutex);
  gPrintCurrency.reset();
}

void DISPWALWYDRUKU() {
  const std::string s = "Waluta: " + WALWYDRUKU();
  // The text ends at the right edge: on 80 columns the 11 characters of "Waluta: ZLN" start in
  // column 69.
  con::say(0, std::max(0, con::maxCol() + 1 - static_cast<int>(s.size())), s);
}

namespace {

// The dictionary's record of the code, the area positioned on it.
template <typename F>
auto withCurrency(const std::string& code, F f) -> decltype(f(std::declval<xbase::Area&>())) {
  // The table is held only while `f` runs, so `f` has to return copies. An unopenable table or an
  // unknown code yields the empty value of the type `f` returns.
  SuiteTable t(kCurrencies, "WKD");
  if (!t.area()) return {};
  xbase::Area& a = *t.area();
  a.setOrder(1);
  a.seek(Value(code3(code)));
  if (!a.found()) return {};
  return f(a);
}

}  // namespace

std::string NAZWAWALUTY(const std::string& code) {
  std::optional<std::string> name = withCurrency(code, [](xbase::Area& a) -> std::optional<std::string> {
    Value v = a.get("SKROT");
    std::string s = v.isText() ? text::trim(v.text()) : std::string();
    if (s.empty()) return std::nullopt;
    return s;
  });
  return name.value_or(code);
}

double GETEUROP(const std::string& code) {
  std::optional<double> p = withCurrency(code, [](xbase::Area& a) -> std::optional<double> { return number(a, "P_EURO"); });
  return p.value_or(0);
}

CurrencyList WALUTYLISTA(const std::string& code, bool withoutTable) {
  CurrencyList l;
  if (!withoutTable) {
    SuiteTable t(kCurrencies, "WKD");
    if (xbase::Area* a = t.area()) {
      a->setOrder(1);
      for (a->goTop(); !a->eof(); a->skip()) {
        if (a->deleted()) continue;
        const std::string c = text::trim(a->get("WALUTA").text());
        if (c.empty()) continue;
        l.codes.push_back(c);
        l.texts.push_back(c + " " + text::trim(a->get("NAZWA").text()));
      }
    }
  }
  if (l.codes.empty()) {
    l.codes = {"ZLS", "ZLN"};
    l.texts = {"ZLS Stary złoty"_cp, "ZLN Nowy złoty"_cp};
  }
  const std::string given = text::trim(code);
  // A given code that the list lacks is appended with a question mark, so the caller's present
  // value can still be shown. Case counts in the comparison.
  if (!given.empty() && std::find(l.codes.begin(), l.codes.end(), given) == l.codes.end()) {
    l.codes.push_back(given);
    l.texts.push_back(given + " ?");
  }
  // The position follows the default currency, not the given code, and counts from 1. With the two
  // built-in entries and ZLN as default it is 2.
  const std::string deflt = WALDOMYSLNA();
  for (std::size_t i = 0; i < l.codes.size(); ++i)
    if (l.codes[i] == deflt) {
      l.defaultPosition = static_cast<int>(i) + 1;
      break;
    }
  return l;
}

double FRMKURS(const std::string& currency, eval::Date date, RateKind kind) {
  // Zero tells the caller that there is no rate, where KURSPOBIERZ would prompt and fall back to
  // 1.
  std::optional<RateEntry> e = lookUp(currency, date);
  return e ? e->of(kind) : 0;
}

std::optional<std::string> FRMNRTBL(const std::string& currency, eval::Date date) {
  std::optional<RateEntry> e = lookUp(currency, date);
  if (!e) return std::nullopt;
  return e->table;
}

std::optional<eval::Date> FRMDATETBL(const std::string& currency, eval::Date date) {
  std::optional<RateEntry> e = lookUp(currency, date);
  if (!e) return std::nullopt;
  return e->date;
}

bool READKURS(double& value, const std::string& currency, eval::Date date) {
  auto unit = std::make_shared<Value>(Value(1.0, 5, 0));
  auto rate = std::make_shared<Value>(Value(value, 12, 4));
  // Reads both fields at the moment of the call, so the label and the final result agree: 2.7345
  // with unit 100 gives 0.027345.
  auto per = [unit, rate]() { return round8(rate->number() / orOne(unit->number())); };
  auto slot = [](const std::shared_ptr<Value>& v) {
    return eval::makeBlock([v](Args& a) {
      if (a.size() > 0 && a[0].isNumber()) *v = a[0];
      return *v;
    });
  };
  const bool dated = !text::trim(currency).empty() && date.jd != 0;
  auto u = ui::GETNEW(0, 0, slot(unit), "JEDNOSTKA", "99999");
  ui::GETCARGOPREPARE(u, {}, "      Jednostka: ");
  eval::BlockPtr lookupRate;
  if (dated)
    lookupRate = eval::makeBlock([rate, unit, currency, date](Args&) {
      // The mean rate is taken together with its unit, since the quotient needs both. When no rate
      // is found the typed figures stay.
      if (std::optional<RateEntry> e = lookUp(currency, date)) {
        *rate = Value(e->mean, 12, 4);
        *unit = Value(e->unit, 5, 0);
      }
      return Value(true);
    });
  auto r = ui::GETNEW(1, 0, slot(rate), "KURS", "9999999.9999");
  ui::GETCARGOPREPARE(r, {}, "           Kurs: ", {}, nullptr, lookupRate);
  ui::ButtonSpec b;
  b.caption = Value(eval::makeBlock([per](Args&) { return Value("Po przeliczeniu: " + eval::transform(Value(per(), 16, 8), "9999999.99999999")); }));
  b.kind = ui::BT_LABEL;
  b.row = 2;
  auto shown = ui::BUTTONNEW(b);
  ui::AlertRequest q;
  q.text = dated ? "Kurs na dzień: "_cp + eval::dtoc(date) : std::string("Kurs");
  q.options = Value::array({item(u), item(r), item(shown)});
  q.align = 2;
  if (ui::alertBox(q) == 0) return false;
  value = per();
  return true;
}

namespace {

// A missing argument or one of another type becomes the empty value of its kind; for the date that
// means today, for the rate kind the mean.
eval::Date dateArg(Args& a, std::size_t i) { return a.size() > i && a[i].isDate() ? a[i].date() : eval::Date{}; }
std::string textArg(Args& a, std::size_t i) { return a.size() > i && a[i].isText() ? a[i].text() : std::string(); }
RateKind kindArg(Args& a, std::size_t i) {
  return a.size() > i && a[i].isLogical() ? RateKind(a[i].logical()) : std::nullopt;
}
Money moneyArg(Args& a, std::size_t i) {
  return a.size() > i && a[i].isNumber() ? Money::fromNumber(a[i].number()) : Money();
}
double numArg(Args& a, std::size_t i) { return a.size() > i && a[i].isNumber() ? a[i].number() : 0; }

constexpr eval::FnRow kCurrencyFunctions[] = {
    {"KURSPOBIERZ",
     [](Args& a) {
       double rate = 1;
       const bool ok = KURSPOBIERZ(rate, textArg(a, 1), dateArg(a, 2), kindArg(a, 3));
       // The first argument is output only, and it is set on failure as well, holding 1 then.
       if (a.size() > 0) a.set(0, Value(rate, -1, 8));
       return Value(ok);
     }},
    {"KURS_KURS",
     [](Args& a) {
       return Value(KURS_KURS(moneyArg(a, 0), numArg(a, 1), numArg(a, 2), numArg(a, 3), numArg(a, 4)).number(), -1, 2);
     }},
    {"VALKURSKURS",
     [](Args& a) { return Value(VALKURSKURS(numArg(a, 0), numArg(a, 1), numArg(a, 2), numArg(a, 3), numArg(a, 4))); }},
    {"WALPOLICZ",
     [](Args& a) {
       Money result;
       const bool ok = WALPOLICZ(textArg(a, 0), moneyArg(a, 1), textArg(a, 2), result, dateArg(a, 4), kindArg(a, 5));
       // Argument 3 receives the result, which is why the date and the kind are read from 4 and 5.
       if (a.size() > 3) a.set(3, Value(result.number(), -1, 2));
       return Value(ok);
     }},
    {"WALDOKUMENTU", [](Args& a) { return Value(WALDOKUMENTU(dateArg(a, 0))); }},
    {"WALDOMYSLNA", [](Args&) { return Value(WALDOMYSLNA()); }},
    {"WALWYDRUKU",
     [](Args& a) {
       return Value(WALWYDRUKU(a.size() > 0 && a[0].isText() ? std::optional<std::string>(a[0].text()) : std::nullopt));
     }},
    {"DISPWALWYDRUKU", [](Args&) { DISPWALWYDRUKU(); return Value(); }},
    {"NAZWAWALUTY", [](Args& a) { return Value(NAZWAWALUTY(textArg(a, 0))); }},
    {"GETEUROP", [](Args& a) { return Value(GETEUROP(textArg(a, 0))); }},
    {"WALUTYLISTA",
     [](Args& a) {
       const CurrencyList l = WALUTYLISTA(textArg(a, 0), a.size() > 1 && a[1].logical());
       std::vector<Value> texts(l.texts.begin(), l.texts.end()), codes(l.codes.begin(), l.codes.end());
       return Value::array({Value::array(std::move(texts)), Value::array(std::move(codes)), Value(l.defaultPosition)});
     }},
    {"FRMKURS", [](Args& a) { return Value(FRMKURS(textArg(a, 0), dateArg(a, 1), kindArg(a, 2)), -1, 8); }},
    {"FRMNRTBL",
     [](Args& a) {
       std::optional<std::string> t = FRMNRTBL(textArg(a, 0), dateArg(a, 1));
       // Nil tells that no rate exists; a rate with a blank table number gives an empty text
       // instead.
       return t ? Value(*t) : Value();
     }},
    {"FRMDATETBL",
     [](Args& a) {
       std::optional<eval::Date> d = FRMDATETBL(textArg(a, 0), dateArg(a, 1));
       return d ? Value(*d) : Value();
     }},
};

}  // namespace

void registerCurrencyFunctions() { eval::registerFunctions(kCurrencyFunctions); }

}  // namespace zux::payments
