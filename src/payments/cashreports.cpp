/*
 * Books cash and bank documents into the reports of RKASOWY and keeps the chain of opening
 * balances consistent. RK1FIND finds or creates a report, adds an amount to one side and shifts
 * the opening balance of the later reports; WYRAMODIFY spreads a changed amount the same way, as a
 * difference. Both lock the reports concerned before booking anything and release them on return.
 * Many functions work on the current record of RKASOWY or DOBR, so the position of those tables is
 * part of their input. The table of functions near the end makes them callable by name from
 * evaluated expressions.
 */
#include "payments/cashreports.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "data/areas.hpp"
#include "data/audit.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "payments/currency.hpp"
#include "payments/desks.hpp"
#include "payments/fields.hpp"
#include "payments/turnover.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/xbase/area.hpp"

namespace zux::payments {

using eval::Value;
using namespace zux::literals;

namespace {

// The report orders of RKASOWY.
constexpr int kByYearIdent = 1;  // year of the first date + IDENT
constexpr int kByYearDesk = 2;   // year + desk + first date
constexpr int kByDesk = 4;       // desk + year + number
constexpr int kByDeskDate = 6;   // desk + first date + number
// The documents of a report in DOKOBROT: year of the date + IDENT + item.
constexpr int kDocumentsOfReport = 4;

// The first four characters of the yyyymmdd form: 15 March 2024 gives "20240315" and so "2024".
std::string yearOf(eval::Date d) { return eval::dtos(d).substr(0, 4); }

// Opening balance plus the debit side less the credit side: BILANS 100.00, WINIEN 50.00 and MA
// 30.00 close at 120.00, which is what the next report has to open with.
Money closing(xbase::Area& r) { return fields::money(r, "BILANS") + fields::money(r, "WINIEN") - fields::money(r, "MA"); }
Money closingConverted(xbase::Area& r) { return fields::money(r, "BILANSS") + fields::money(r, "WINIENS") - fields::money(r, "MAS"); }

// The number part of a report's IDENT.
long reportNumber(const std::string& ident) { return ident.size() > 3 ? std::atol(ident.c_str() + 3) : 0; }

// Locks held on the report table for the time of an operation.
struct HeldReports {
  xbase::Area& a;
  std::vector<uint32_t> records;
  // Runs on every way out of the owning function, so an early return releases the locks as well.
  // The area is held by reference and has to outlive this object.
  ~HeldReports() {
    for (uint32_t r : records) a.unlock(r);
  }
};

}  // namespace

// A missing, non-text or blank MOBWALSYST gives 1, and so does a rate that is not above zero, so
// callers always convert with a positive number.
double systemCurrencyRate(eval::Date date) {
  if (!eval::varExists("MOBWALSYST")) return 1;
  Value v = eval::varGet("MOBWALSYST");
  if (!v.isText() || text::trim(v.text()).empty()) return 1;
  double rate = 1;
  KURSPOBIERZ(rate, text::trim(v.text()), date);
  return rate > 0 ? rate : 1;
}

// Walks the documents with the current report's year and IDENT, starting from a soft seek and
// stopping at the first one that differs. A report starting on 5 March with documents of 3 and 9
// March gives 3 March and 9 March. Without documents the earliest date is ODDATY, the latest stays
// empty and `record` stays 0. The order and record of DOBR are put back; RKASOWY is not moved.
ReportDates MAXMINDOKDATE(uint32_t& record) {
  record = 0;
  ReportDates out;
  xbase::Area* r = fields::openArea("RKASOWY");
  xbase::Area* d = fields::openArea("DOBR");
  if (!r) return out;
  out.earliest = fields::date(*r, "ODDATY");
  if (!d) return out;
  const std::string key = yearOf(out.earliest) + fields::text(*r, "IDENT");
  const int order = d->order();
  const uint32_t was = d->recno();
  d->setOrder(kDocumentsOfReport);
  for (d->seek(Value(key), true); !d->eof() && fields::text(*d, "IDENT") == fields::text(*r, "IDENT") &&
                                   yearOf(fields::date(*d, "DATA")) == key.substr(0, 4);
       d->skip()) {
    const eval::Date date = fields::date(*d, "DATA");
    if (out.earliest.empty() || date < out.earliest) out.earliest = date;
    // Strictly later, so among documents of the same date the first one read keeps its place in
    // `record`.
    if (date > out.latest) {
      out.latest = date;
      record = d->recno();
    }
  }
  d->setOrder(order);
  d->goTo(was);
  return out;
}

// Works in two phases: first the reports are locked and the target is chosen or made, then the
// amounts are written. A refusal in the first phase goes through `fail`, which puts the order and
// record back. On success the table stays on the target report, not on the caller's former record.
bool RK1FIND(const std::string& desk, eval::Date date, std::string& ident, bool debit, Money amount, bool monthly) {
  xbase::Area* found = fields::openArea("RKASOWY");
  if (!found || date.empty()) return false;
  xbase::Area& r = *found;
  // ADDRECALL below is not told which area to use, so the report table has to be the selected one.
  xbase::AreaScope in(r.number());
  int y = 0, m = 0, dd = 0;
  // With `monthly` the day is replaced by 1: 17 March 2024 looks for the report of 1 March 2024,
  // so all documents of a month lead to the same one.
  eval::splitDate(date, y, m, dd);
  // 1. The reference date.
  const eval::Date ref = monthly ? eval::makeDate(y, m, 1) : date;
  const std::string year = yearOf(ref);
  // Exactly three characters, as the start of IDENT is compared with it for equality: a shorter
  // code is padded and a longer one cut.
  const std::string deskKey = text::padRight(desk, 3).substr(0, 3);
  const int order = r.order();
  HeldReports held{r, {}};
  const uint32_t was = r.recno();
  auto fail = [&] {
    r.setOrder(order);
    r.goTo(was);
    return false;
  };
  // 2. The desk's reports of the year from the reference date on, locked (and
  // so read as they are now).
  struct Taken {
    // What step 3 needs to know of each locked report, read after its lock was obtained.
    eval::Date first;
    bool closed;
  };
  std::vector<Taken> taken;
  r.setOrder(kByYearDesk);
  // The soft seek lands on the desk's first report starting on or after the reference date, so the
  // one that can match in step 3 starts exactly on that date.
  for (r.seek(Value(year + deskKey + eval::dtos(ref)), true);
       !r.eof() && yearOf(fields::date(r, "ODDATY")) == year && fields::text(r, "IDENT").substr(0, 3) == deskKey; r.skip()) {
    if (!r.lockRecord(r.recno(), true)) return fail();
    // Both lists grow together: index i means the same report in `held.records` and in `taken`.
    held.records.push_back(r.recno());
    taken.push_back({fields::date(r, "ODDATY"), !text::trim(fields::text(r, "UZ_ZAMYK")).empty()});
  }
  // 3. The target, walking back; a closed later report refuses the date.
  std::size_t target = held.records.size();
  // With a reference date of 10 March and reports starting on 10, 12 and 15 March, the walk passes
  // the 15th and the 12th and stops at index 0. The closed test comes first, so a closed target is
  // refused too. With no match `target` keeps the size of the list, which means that a report has
  // to be made.
  for (std::size_t i = taken.size(); i-- > 0;) {
    if (taken[i].closed) return fail();
    if (yearOf(taken[i].first) == year && taken[i].first <= ref) {
      target = i;
      break;
    }
  }
  uint32_t targetRec = 0;
  if (target < held.records.size()) {
    targetRec = held.records[target];
  } else {
    // 4. A new report: the next number of the desk in the year, the closing
    // balances of the desk's previous report.
    r.setOrder(kByYearIdent);
    // "~" sorts after the digits, so the soft seek lands just past the desk's last number of the
    // year and one step back is the highest: "2024ABC~" stops behind "2024ABC007".
    r.seek(Value(year + deskKey + "~"), true);
    if (r.eof()) r.goBottom();
    else r.skip(-1);
    // The record stepped back to may belong to another desk or year, or not exist. The number then
    // stays 1; after "ABC007" it becomes 8.
    long number = 1;
    if (!r.bof() && !r.eof() && yearOf(fields::date(r, "ODDATY")) == year && fields::text(r, "IDENT").substr(0, 3) == deskKey)
      number = reportNumber(fields::text(r, "IDENT")) + 1;
    // Both stay zero when the desk has no earlier report.
    Money bilans, bilansS;
    r.setOrder(kByDeskDate);
    // The record before this key is the desk's last report starting before the reference date. The
    // year is not tested here as it is for the number: numbering starts again each year, but the
    // balance carries over, so the first report of January opens with the closing balance of
    // December.
    r.seek(Value(deskKey + eval::dtos(ref)), true);
    if (r.eof()) r.goBottom();
    else r.skip(-1);
    if (!r.bof() && !r.eof() && fields::text(r, "IDENT").substr(0, 3) == deskKey && fields::date(r, "ODDATY") <= ref) {
      bilans = closing(r);
      bilansS = closingConverted(r);
    }
    r.setOrder(kByYearIdent);
    if (!data::ADDRECALL(false, true)) return fail();
    targetRec = r.recno();
    // Field positions count from 1, and 0 means there is no such field; the structure counts from
    // 0. A width of 6 leaves three digits after the desk code, so number 8 is stored as "008".
    const int width = r.fieldPos("IDENT") ? int(r.structure()[r.fieldPos("IDENT") - 1].width) : 6;
    std::string num = std::to_string(number);
    if (int(num.size()) < width - 3) num = std::string(std::size_t(width - 3) - num.size(), '0') + num;
    r.put("IDENT", Value(deskKey + num));
    // Every report order begins with the year of the first date: a report
    // without one would never be found again.
    r.put("ODDATY", Value(ref));
    // MAXMINDOKDATE reads IDENT and ODDATY from the current record, so both have to be written
    // before this call. Documents that already carry this IDENT in the same year then extend
    // DODATY.
    uint32_t latestRec = 0;
    const eval::Date latest = MAXMINDOKDATE(latestRec).latest;
    r.put("DODATY", Value(latest > date ? latest : date));
    fields::putMoney(r, "BILANS", bilans);
    fields::putMoney(r, "BILANSS", bilansS);
    for (const char* turnover : {"WINIEN", "MA", "WINIENS", "MAS"}) fields::putMoney(r, turnover, Money());
    r.commit();
    // Every report taken starts after the reference date: all of them follow
    // the new one.
    target = 0;
    // The new report goes to the front, so that everything behind `target` is a later report, and
    // its lock is released with the others. From here on the indexes of `taken` no longer match,
    // and it is not read again.
    held.records.insert(held.records.begin(), targetRec);
  }
  // 5. The amount booked to the target.
  r.goTo(targetRec);
  ident = fields::text(r, "IDENT");
  const char* side = debit ? "WINIEN" : "MA";
  // Only the turnover changes on the target itself. Its opening balance must stay, or closing()
  // would count the amount twice.
  fields::putMoney(r, side, fields::money(r, side) + amount);
  // 6. The later reports open with it; all of them held, the table is brought
  // up to date once at the end.
  for (std::size_t i = target + 1; i < held.records.size(); ++i) {
    r.goTo(held.records[i]);
    // A debit of 50.00 turns a later opening balance of 120.00 into 170.00, a credit of 50.00
    // turns it into 70.00.
    fields::putMoney(r, "BILANS", fields::money(r, "BILANS") + (debit ? amount : -amount));
  }
  r.commit();
  // 7. Left on the target.
  r.setOrder(order);
  r.goTo(targetRec);
  return true;
}

namespace {

// Every report of the desk from the current one on (in desk, year and number
// order) locked, waiting with the countdown while one is held elsewhere;
// false when the user gives up.
bool lockLaterReports(xbase::Area& r, const std::string& word, std::vector<uint32_t>& held) {
  // The walk starts at the current report, which therefore is the first entry of the list, and is
  // not limited to one year: reports of following years depend on the same balance. The order and
  // the record are put back before any lock is tried.
  const uint32_t current = r.recno();
  const std::string desk = fields::text(r, "IDENT").substr(0, 3);
  std::vector<uint32_t> wanted;
  const int order = r.order();
  r.setOrder(kByDesk);
  r.goTo(current);
  for (; !r.eof() && fields::text(r, "IDENT").substr(0, 3) == desk; r.skip()) wanted.push_back(r.recno());
  r.setOrder(order);
  r.goTo(current);
  // All or nothing: one refusal releases what was already taken, so two stations cannot each keep
  // a part of the same chain and wait for the other.
  auto attempt = [&] {
    for (uint32_t rec : wanted) {
      if (r.lockRecord(rec, true)) {
        held.push_back(rec);
        continue;
      }
      for (uint32_t h : held) r.unlock(h);
      held.clear();
      return false;
    }
    return true;
  };
  data::ConflictCapture quiet;
  if (attempt()) return true;
  const int row = console::maxRow(), col = console::maxCol();
  const std::string saved = console::saveScreen(row, 0, row, col);
  Value budgetVar = eval::varExists("PRNTF") ? eval::varGet("PRNTF") : Value();
  // Each round takes off 0.5, so the default of 5 allows ten further attempts before the user is
  // asked.
  const double full = budgetVar.isNumber() ? budgetVar.number() : 5;
  const std::string waitText = "Proszę czekać na dostęp do zbioru "_cp + word + "ów ..."_cp;
  bool ok = false;
  for (double left = full;;) {
    char num[32];
    std::snprintf(num, sizeof num, "%.1f", left);
    console::say(row, 0, text::padRight(waitText + " " + num, col + 1));
    // Esc skips the pause and leads to the question, though only after one more attempt, which may
    // still succeed.
    const bool esc = console::inkey() == console::K_ESC;
    if (!esc) data::frontend().lockPause();
    left -= 0.5;
    if ((ok = attempt())) break;
    if (!esc && left > 0) continue;
    console::say(row, 0, std::string(std::size_t(col + 1), ' '));
    const int answer = data::alert("Aktualny lub jeden z kolejnych "_cp + word + "ów;"_cp +
                                     "jest aktualnie używany z innego stanowiska.;"_cp +
                                     "Kontynuować próbę zablokowania "_cp + word + "u,;" +
                                     "czy zrezygnować - rezygnacja spowoduje,;"_cp +
                                     "przerwanie wykonywanej operacji."_cp,
                                 {"Kontynuacja", "Rezygnacja"});
    // Answer 1 is the first button, to go on with a full countdown. Any other answer leaves with
    // `ok` false and `held` empty, since the failed attempt has cleared it.
    if (answer != 1) break;
    left = full;
  }
  console::restScreen(row, 0, row, col, saved);
  return ok;
}

}  // namespace

// The checks and the locking come before the first write, so a refusal leaves the amounts as they
// were. The current record of RKASOWY is the report to change, and it is current again on return.
bool WYRAMODIFY(bool statement, const Value& debitFlag, eval::Date date, Money oldValue, Money newValue,
                double oldRate, double newRate, std::string& message, bool closedAllowed) {
  xbase::Area* found = fields::openArea("RKASOWY");
  if (!found) return false;
  xbase::Area& r = *found;
  // 1. What may not be changed.
  const std::string word = statement ? "wyciąg"_cp : "raport";
  const std::string refused = "Operacja niewykonywalna, ponieważ aktualny;"_cp + word;
  if (!text::trim(fields::text(r, "UZ_KSIE")).empty()) {
    message = refused + " jest zaksięgowany !"_cp;
    return false;
  }
  // `closedAllowed` lifts this refusal only; a report with UZ_KSIE filled has already been turned
  // away above.
  if (!closedAllowed && !text::trim(fields::text(r, "UZ_ZAMYK")).empty()) {
    message = refused + " jest zamknięty !"_cp;
    return false;
  }
  if (debitFlag.isNil()) {
    message = "Nierozpoznany dokument!";
    return false;
  }
  if (!debitFlag.isLogical()) {
    message = "Błędny typ parametru"_cp;
    return false;
  }
  const bool debit = debitFlag.logical();
  // 2. The report and the desk's later ones locked.
  const uint32_t current = r.recno();
  std::vector<uint32_t> held;
  if (!lockLaterReports(r, word, held)) {
    message = "Błąd blokady "_cp + word + "ów!"_cp;
    return false;
  }
  // Made only after the locking has succeeded, as a failed attempt releases its own locks. It owns
  // a copy of the list, and the loop below reads `held`.
  HeldReports release{r, held};
  // 3. The differences.
  const double system = systemCurrencyRate(date);
  const Money diff = newValue - oldValue;
  // Each value is converted at its own rate before the subtraction. When only the rate has
  // changed, `diff` is zero while `diffS` need not be, so the two cannot be derived from each
  // other.
  const Money diffS = KURS_KURS(newValue, newRate, system) - KURS_KURS(oldValue, oldRate, system);
  r.goTo(current);
  fields::putMoney(r, debit ? "WINIEN" : "MA", fields::money(r, debit ? "WINIEN" : "MA") + diff);
  fields::putMoney(r, debit ? "WINIENS" : "MAS", fields::money(r, debit ? "WINIENS" : "MAS") + diffS);
  // 4. The dates covered.
  uint32_t latestRec = 0;
  // Reads the current report, so it has to come before the loop below moves the table.
  const ReportDates dates = MAXMINDOKDATE(latestRec);
  // With no document found the date passed in becomes the last date; otherwise the later of the
  // two is kept.
  r.put("DODATY", Value(latestRec == 0 || date > dates.latest ? date : dates.latest));
  // ODDATY is only ever moved back here, never forward.
  if (date < dates.earliest) r.put("ODDATY", Value(date));
  // 5. The payout rate; the later reports open with the change.
  SETKURSWYPL();
  r.commit();
  for (uint32_t rec : held) {
    // The list contains the changed report itself, whose opening balance does not depend on its
    // own documents.
    if (rec == current) continue;
    r.goTo(rec);
    // A debit lowered from 100.00 to 80.00 gives a difference of -20.00 and lowers the later
    // opening balances by 20.00; the same change on the credit side raises them by 20.00.
    fields::putMoney(r, "BILANS", fields::money(r, "BILANS") + (debit ? diff : -diff));
    fields::putMoney(r, "BILANSS", fields::money(r, "BILANSS") + (debit ? diffS : -diffS));
    // The payout rate is computed from the closing balances, which include the opening ones just
    // written, so it has to follow them and precede the commit.
    SETKURSWYPL();
    r.commit();
  }
  r.goTo(current);
  return true;
}

// The code is looked up with the prefix "K" first, then "B". `currency` is filled as soon as the
// desk is found, even when no rate is obtained and the result is false; SETRKKURS relies on that.
bool WALUTAKASY(const std::string& desk, eval::Date date, std::string& currency, double& rate) {
  SuiteTable desks(kDesksNumber, "KA");
  xbase::Area* k = desks.area();
  if (!k || k->orderCount() == 0) return false;
  const std::string code = text::padRight(desk, 3).substr(0, 3);
  const int order = k->order();
  k->setOrder(1);
  bool found = k->seek(Value("K" + code)) || k->seek(Value("B" + code));
  if (found) currency = text::trim(fields::text(*k, "WALUTA"));
  k->setOrder(order);
  return found && KURSPOBIERZ(rate, currency, date);
}

// The converted closing balance divided by the plain one, rounded to eight decimals: 432.10 over
// 100.00 gives 4.321. A zero closing balance cannot be divided by and yields -1, which sends it to
// the fallback below.
double SETRKKURS() {
  xbase::Area* found = fields::openArea("RKASOWY");
  if (!found) return 0;
  xbase::Area& r = *found;
  const Money close = closing(r);
  double rate = close.zero() ? -1
                             : std::round(closingConverted(r).number() / close.number() * 1e8) / 1e8;
  // The upper limit is the largest number that fits the 16 characters with 8 decimals in which
  // SETKURSWYPL stores the rate. A ratio of zero or below, as from balances of opposite sign, is
  // replaced by the desk's rate on the report's first date.
  if (rate <= 0 || rate > 9999999.99999999) {
    std::string currency;
    double deskRate = 0;
    rate = WALUTAKASY(fields::text(r, "IDENT").substr(0, 3), fields::date(r, "ODDATY"), currency, deskRate) ? deskRate : 0;
    // Applies even when the lookup returned false, as the currency may be known without a rate.
    if (currency == "ZLN") rate = 1;
  }
  return rate;
}

// Does nothing on a table without the field, and does not commit: the caller does that together
// with its other changes.
void SETKURSWYPL() {
  xbase::Area* r = fields::openArea("RKASOWY");
  if (r && r->fieldPos("KURS_WYPL")) r->put("KURS_WYPL", Value(SETRKKURS(), 16, 8));
}

// Without `recount` the four stored sums are returned and `lastDate` is not touched. With it the
// documents are read again, which changes the order and the record of DOBR and leaves them
// changed; OBROTY is the variant that puts them back.
Turnovers LICZOBROTY(bool recount, eval::Date* lastDate) {
  Turnovers t;
  xbase::Area* found = fields::openArea("RKASOWY");
  if (!found) return t;
  xbase::Area& r = *found;
  if (!recount) {
    t.debit = fields::money(r, "WINIEN");
    t.credit = fields::money(r, "MA");
    t.debitConverted = fields::money(r, "WINIENS");
    t.creditConverted = fields::money(r, "MAS");
    return t;
  }
  xbase::Area* d = fields::openArea("DOBR");
  if (!d) return t;
  const std::string ident = fields::text(r, "IDENT");
  const std::string year = yearOf(fields::date(r, "ODDATY"));
  d->setOrder(kDocumentsOfReport);
  for (d->seek(Value(year + ident), true);
       !d->eof() && fields::text(*d, "IDENT") == ident && yearOf(fields::date(*d, "DATA")) == year; d->skip()) {
    const Money value = fields::money(*d, "WARTOSC");
    const std::optional<bool> side = DO_STRONA(fields::text(*d, "RODZAJ"), value.number());
    // Set before the side is tested, so a document that counts on neither side moves it too.
    // Documents come in item order, so this is the date of the last one and not necessarily the
    // latest date.
    if (lastDate) *lastDate = fields::date(*d, "DATA");
    if (!side) continue;
    // The sign has served to choose the side and is dropped: a value of -50.00 adds 50.00 to the
    // side chosen.
    const Money plain = value < Money() ? -value : value;
    Money converted = KURS_KURS(plain, d->fieldPos("KURS") ? d->get("KURS").number() : 1);
    (*side ? t.debit : t.credit) += plain;
    (*side ? t.debitConverted : t.creditConverted) += converted;
  }
  return t;
}

Turnovers OBROTY(bool recount, eval::Date* lastDate) {
  // The selected area and the position in DOBR are noted before the count and restored after it,
  // so this can be called while the caller is walking the documents.
  const data::SavedArea caller = data::SAREA();
  xbase::Area* d = fields::openArea("DOBR");
  const int order = d ? d->order() : 0;
  const uint32_t recno = d ? d->recno() : 0;
  Turnovers t = LICZOBROTY(recount, lastDate);
  if (d) {
    d->setOrder(order);
    d->goTo(recno);
  }
  data::RAREA(caller);
  return t;
}

namespace {

// The report of the current cash or bank document, current in RKASOWY; false
// when the document is not one or its report is not there.
bool reportOfDocument(xbase::Area& d, xbase::Area& r) {
  // Moves RKASOWY whether or not the report is found and restores only its order; a caller that
  // needs its record has to note it first, as OK_DO_RAP does.
  if (!kindIn(fields::text(d, "RODZAJ"), kCashBankKinds)) return false;
  const int order = r.order();
  r.setOrder(kByYearIdent);
  const bool found = r.seek(Value(yearOf(fields::date(d, "DATA")) + fields::text(d, "IDENT")));
  r.setOrder(order);
  return found;
}

}  // namespace

// Answers true when there is nothing to object to: a table that cannot be opened, a document of
// another kind, or a report that is not found.
bool OK_DO_RAP() {
  xbase::Area* d = fields::openArea("DOBR");
  xbase::Area* r = fields::openArea("RKASOWY");
  if (!d || !r || !kindIn(fields::text(*d, "RODZAJ"), kCashBankKinds)) return true;
  const uint32_t was = r->recno();
  bool ok = true;
  if (reportOfDocument(*d, *r))
    ok = text::trim(fields::text(*r, "UZ_KSIE")).empty() && text::trim(fields::text(*r, "UZ_ZAMYK")).empty();
  r->goTo(was);
  return ok;
}

// Without `id` the current document is judged, otherwise the one found by it. DOBR returns to its
// order and record in both cases.
int ALLOWKOBR(const std::optional<std::string>& id) {
  xbase::Area* d = fields::openArea("DOBR");
  if (!d) return 0;
  const uint32_t was = d->recno();
  const int order = d->order();
  bool here = true;
  if (id) {
    d->setOrder(1);
    // A failed seek makes `here` false, and the test below then stops before it reads any field.
    here = d->seek(Value(DocId::fromText(*id).text()));
  }
  const bool allowed = here && kindIn(fields::text(*d, "RODZAJ"), kCashBankKinds) &&
                       text::trim(fields::text(*d, "UZ_EMISJA")).empty() && text::trim(fields::text(*d, "UZ_ZAMYK")).empty();
  d->setOrder(order);
  d->goTo(was);
  return allowed ? 3 : 0;
}

// The key is the desk's letter, the year, IDENT and the item number padded to six characters, so
// for a "B" desk, 2024 and "ABC007" it starts with "B2024ABC007". A code listed under both letters
// counts as "B". Without a document table or a listed desk the answer is the bare "M", which
// KAS_STPOZ treats as nothing to delete.
std::string UST_FILTR() {
  xbase::Area* d = fields::openArea("DOBR");
  if (!d) return "M";
  const std::string desk = fields::text(*d, "IDENT").substr(0, 3);
  SuiteTable desks(kDesksNumber, "KA");
  xbase::Area* k = desks.area();
  std::string letter;
  if (k && k->orderCount()) {
    const int order = k->order();
    k->setOrder(1);
    if (k->seek(Value("B" + desk))) letter = "B";
    else if (k->seek(Value("K" + desk))) letter = "K";
    k->setOrder(order);
  }
  if (letter.empty()) return "M";
  const long item = d->fieldPos("RAPORTLP") ? long(d->get("RAPORTLP").number()) : 0;
  return letter + yearOf(fields::date(*d, "DATA")) + fields::text(*d, "IDENT") + text::padLeft(std::to_string(item), 6);
}

// Deletes the entries one at a time, finding each through the table's active order. Without such
// an order they cannot be found, and the result is false.
bool KAS_STPOZ() {
  const std::string key = UST_FILTR();
  // A document of neither a cash desk nor a bank account has no entries of its
  // own: the bare letter would match the entries of every other document.
  if (key == "M") return true;
  xbase::Area* l = fields::openArea("DEKR");
  if (!l) return false;
  xbase::AreaScope in(l->number());
  if (!data::LOCKFILE(false)) return false;
  bool ok = true;
  if (l->orderCount() && l->order()) {
    // Compiled once, then evaluated on each record to see whether it still belongs to the
    // document.
    const xbase::Expression orderKey = xbase::compileExpression(l->orderKey());
    for (l->seek(Value(key), true); !l->eof();) {
      const Value k = l->evalHere(orderKey);
      // Only the beginning is compared, since the order's key may go on after the document's part.
      if (!k.isText() || k.text().compare(0, key.size(), key) != 0) break;
      std::optional<data::AuditSnapshot> snapshot;
      // The snapshot has to be taken while the record still has its contents, that is before it is
      // blanked and deleted.
      data::REJZMIA_START(snapshot, 'K');
      if (snapshot) data::REJZMIA_ZAP({}, 'K');
      data::blankRecord(*l);
      l->deleteRecord();
      l->commit();
      // The blanked record has left the order: the next one is at the key again.
      l->seek(Value(key), true);
    }
  } else {
    ok = false;
  }
  l->unlock();
  return ok;
}

namespace {

// Expressions pass the amount as a plain number and may leave out the last argument, which then
// means not monthly.
bool rk1findFn(const std::string& desk, eval::Date date, std::string& ident, bool debit, double amount,
               std::optional<bool> monthly) {
  return RK1FIND(desk, date, ident, debit, Money::fromNumber(amount), monthly.value_or(false));
}
// The debit flag is handed on as it came, because WYRAMODIFY tells a missing one from one of the
// wrong type. The message goes back through the eighth argument when that was passed by reference,
// and is empty on success.
Value wyramodifyFn(eval::Args& a) {
  std::string message;
  const bool ok = WYRAMODIFY(a[0].isLogical() && a[0].logical(), a[1], a[2].date(), Money::fromNumber(a[3].number()),
                             Money::fromNumber(a[4].number()), a[5].number(), a[6].number(), message,
                             a[8].isLogical() && a[8].logical());
  if (a.byRef(7)) a.set(7, Value(message));
  return Value(ok);
}
double setrkkursFn() { return SETRKKURS(); }
void setkurswyplFn() { SETKURSWYPL(); }
bool walutakasyFn(const std::string& desk, eval::Date date, std::string& currency, double& rate) {
  return WALUTAKASY(desk, date, currency, rate);
}
// Returns the two dates as an array and the record number through the first argument, if that was
// passed by reference.
Value maxmindokdateFn(eval::Args& a) {
  uint32_t record = 0;
  const ReportDates d = MAXMINDOKDATE(record);
  if (a.byRef(0)) a.set(0, Value(double(record), -1, 0));
  return Value::array({Value(d.earliest), Value(d.latest)});
}
Value turnoversValue(const Turnovers& t) {
  return Value::array({Value(t.debit.number(), 17, 2), Value(t.credit.number(), 17, 2),
                       Value(t.debitConverted.number(), 17, 2), Value(t.creditConverted.number(), 17, 2)});
}
Value obrotyOf(eval::Args& a, bool save) {
  eval::Date last;
  const bool recount = a[1].isLogical() && a[1].logical();
  const Turnovers t = save ? OBROTY(recount, &last) : LICZOBROTY(recount, &last);
  // Only a recount reads documents, so otherwise the caller's variable is left alone.
  if (recount && a.byRef(2)) a.set(2, Value(last));
  return turnoversValue(t);
}
Value liczobrotyFn(eval::Args& a) { return obrotyOf(a, false); }
Value obrotyFn(eval::Args& a) { return obrotyOf(a, true); }
int allowkobrFn(std::optional<std::string> id) { return ALLOWKOBR(id); }

// Functions with plain parameters go through eval::typed; those that return arrays or handle the
// raw arguments themselves take eval::Args directly.
constexpr eval::FnRow kCashReportFunctions[] = {
    {"RK1FIND", eval::typed<&rk1findFn>},
    {"WYRAMODIFY", wyramodifyFn},
    {"SETRKKURS", eval::typed<&setrkkursFn>},
    {"SETKURSWYPL", eval::typed<&setkurswyplFn>},
    {"WALUTAKASY", eval::typed<&walutakasyFn>},
    {"MAXMINDOKDATE", maxmindokdateFn},
    {"LICZOBROTY", liczobrotyFn},
    {"OBROTY", obrotyFn},
    {"OK_DO_RAP", eval::typed<&OK_DO_RAP>},
    {"ALLOWKOBR", eval::typed<&allowkobrFn>},
    {"UST_FILTR", eval::typed<&UST_FILTR>},
    {"KAS_STPOZ", eval::typed<&KAS_STPOZ>},
};

}  // namespace

void registerCashReportFunctions() { eval::registerFunctions(kCashReportFunctions); }

}  // namespace zux::payments
