#include "payments/documents.hpp"

#include <vector>

#include "data/audit.hpp"
#include "data/locks.hpp"
#include "payments/cashreports.hpp"
#include "payments/desks.hpp"
#include "payments/turnover.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/xbase/area.hpp"
#include "session/login.hpp"
#include "session/module.hpp"
#include "data/frontend.hpp"

namespace zux::payments {

using eval::Value;
using namespace zux::literals;

namespace {

xbase::Area* used(const char* alias) {
  xbase::Area* a = xbase::workspace().find(alias);
  return a && a->used() ? a : nullptr;
}

// Writes only the fields the table has: the suite's tables differ by version.
void put(xbase::Area& a, const char* name, const Value& v) {
  if (a.fieldPos(name)) a.put(name, v);
}
void putMoney(xbase::Area& a, const char* name, Money m) { put(a, name, Value(m.number(), 17, 2)); }
Money moneyOf(xbase::Area& a, const char* name) { return a.fieldPos(name) ? a.money(name) : Money(); }
std::string textOf(xbase::Area& a, const char* name) {
  if (!a.fieldPos(name)) return {};
  Value v = a.get(name);
  return v.isText() ? v.text() : std::string();
}

void stampChange(xbase::Area& a) {
  put(a, "UZ_ZMIANA", Value(session::USER_USER()));
  put(a, "DAT_ZMIANA", Value(session::today()));
}

bool settingOn(const char* name) { return eval::varExists(name) && eval::varGet(name).isLogical() && eval::varGet(name).logical(); }

// A new document of the turnover (current, locked, its identifier allocated),
// filled, stamped, committed, logged as an addition and unlocked.
bool addDocument(const std::function<void(xbase::Area&)>& fill) {
  xbase::Area* d = used("DOBR");
  if (!d) return false;
  xbase::AreaScope in(d->number());
  if (!DO_NEW(true)) return false;
  fill(*d);
  stampChange(*d);
  d->commit();
  std::optional<data::AuditSnapshot> snapshot;
  data::REJZMIA_START(snapshot, 'D');
  if (snapshot) data::REJZMIA_ZAP({}, 'D');
  d->unlock(d->recno());
  return true;
}

// The customer exists in KLIENCI (by its first 15 characters).
bool customerExists(const std::string& customer) {
  SuiteTable customers(kContractorsNumber, "KL");
  xbase::Area* k = customers.area();
  if (!k || k->orderCount() == 0) return false;
  const int order = k->order();
  k->setOrder(1);
  const bool found = k->seek(Value(text::padRight(customer, 15).substr(0, 15)));
  k->setOrder(order);
  return found;
}

}  // namespace

bool DOFADD(const Invoice& doc) {
  if (!kindIn(doc.kind, kInvoiceKinds) || !DO_STRONA(doc.kind, doc.value.number())) return false;
  // The customer a purchase invoice is paid to may be a payer of another one.
  const bool payer = !settingOn("MOBNAKL") && kindIn(doc.kind, "FA.KF.FW") && !text::trim(doc.customer2).empty() &&
                     customerExists(doc.customer2);
  return addDocument([&](xbase::Area& d) {
    put(d, "IDENT", Value(doc.ident));
    put(d, "DOKUMENT", Value(doc.number));
    put(d, "KLIENT", Value(payer ? doc.customer2 : doc.customer));
    put(d, "PLATNIK", Value(payer ? doc.customer : std::string()));
    put(d, "RODZAJ", Value(doc.kind));
    put(d, "DATA", Value(doc.date));
    put(d, "TERMIN", Value(doc.due));
    putMoney(d, "WARTOSC", doc.value);
    put(d, "WALUTA", Value(doc.currency));
    put(d, "KURS", Value(doc.rate, 15, 8));
    put(d, "ORYGINAL", Value(doc.original));
    put(d, "ORYGDATA", Value(doc.originalDate));
    put(d, "TRESC", Value(doc.text));
    put(d, "RODZOP", Value(doc.operation));
    put(d, "KONTO_P", Value(doc.account));
    put(d, "KONTO_4", Value(doc.account4));
    const DocId related = DocId::fromText(doc.relatedId);
    put(d, "DOKIDZAL", Value(related.text()));
    put(d, "NDOKIDZAL", Value(KONWERTID(related.text()), 13, 0));
    put(d, "UMOWA", Value(doc.contract));
    put(d, "NRZAMOW", Value(doc.order));
    put(d, "R_ODS", Value(doc.interest));
    put(d, "NIP", Value(doc.nip));
    putMoney(d, "VAT", doc.vat);
    putMoney(d, "VAT_MPP", doc.vatSplit);
  });
}

namespace {

// The next item number of the report: one more than the last document's of the
// same report in the year (the new record aside).
long nextItem(xbase::Area& d, const std::string& year, const std::string& ident, uint32_t self) {
  const int order = d.order();
  d.setOrder(4);
  long last = 0;
  for (d.seek(Value(year + ident), true);
       !d.eof() && textOf(d, "IDENT") == ident && eval::dtos(d.get("DATA").date()).substr(0, 4) == year; d.skip())
    if (d.recno() != self) last = std::max(last, long(d.get("RAPORTLP").number()));
  d.setOrder(order);
  d.goTo(self);
  return last + 1;
}

}  // namespace

bool DOKADD(const CashDocument& doc) {
  xbase::Area* d = used("DOBR");
  if (!d) return false;
  xbase::AreaScope in(d->number());
  if (!DO_NEW(true)) return false;
  const uint32_t self = d->recno();
  put(*d, "DOKUMENT", Value(doc.number));
  put(*d, "ORYGINAL", Value(doc.number));
  put(*d, "KLIENT", Value(doc.customer));
  put(*d, "RODZAJ", Value(doc.kind));
  put(*d, "DATA", Value(doc.date));
  put(*d, "TERMIN", Value(doc.date));
  put(*d, "ORYGDATA", Value(doc.date));
  put(*d, "TRESC", Value(doc.text));
  put(*d, "NAZWA", Value(doc.name));
  putMoney(*d, "WARTOSC", doc.value);
  put(*d, "WALUTA", Value(doc.currency));
  put(*d, "KURS", Value(doc.rate, 15, 8));
  put(*d, "RODZOP", Value(doc.operation));
  put(*d, "KONTO_P", Value(doc.account));
  put(*d, "KONTO_4", Value(doc.account4));
  put(*d, "DOKIDZAL", Value(DocId{}.text()));
  put(*d, "NDOKIDZAL", Value(0.0, 13, 0));
  put(*d, "DATA_WPL", Value(doc.paymentDate.empty() ? session::today() : doc.paymentDate));
  putMoney(*d, "VAT", doc.vat);
  // The report's turnovers count the document's amount on its side.
  const std::optional<bool> debit = DO_STRONA(doc.kind, doc.value.number());
  const Money amount = doc.value < Money() ? -doc.value : doc.value;
  std::string ident, message;
  bool ok = false;
  if (!text::trim(doc.report).empty()) {
    ok = WYRAMODIFY(doc.statement, debit ? Value(*debit) : Value(), doc.date, Money(), amount, 0, doc.rate, message);
    ident = text::padRight(doc.desk, 3).substr(0, 3) + doc.report;
  } else {
    ok = debit && RK1FIND(doc.desk, doc.date, ident, *debit, amount, false);
    message = "Błąd podczas wyszukiwania raportu kasowego"_cp;
  }
  xbase::workspace().select(d->number());
  d->goTo(self);
  if (!ok) {
    data::alert(message);
    data::blankRecord(*d);
    d->put("DOKID", Value(DocId{}.text()));
    d->deleteRecord();
    d->commit();
    d->unlock(self);
    return false;
  }
  put(*d, "IDENT", Value(ident));
  const long item = doc.item > 0 ? doc.item : nextItem(*d, eval::dtos(doc.date).substr(0, 4), textOf(*d, "IDENT"), self);
  put(*d, "RAPORTLP", Value(double(item), 5, 0));
  stampChange(*d);
  d->commit();
  std::optional<data::AuditSnapshot> snapshot;
  data::REJZMIA_START(snapshot, 'D');
  if (snapshot) data::REJZMIA_ZAP({}, 'D');
  d->unlock(self);
  return true;
}

bool DONADD(const InterestNote& doc) {
  if (!kindIn(doc.kind, kInterestNoteKinds)) return false;
  return addDocument([&](xbase::Area& d) {
    put(d, "IDENT", Value(doc.ident));
    put(d, "DOKUMENT", Value(doc.number));
    put(d, "RODZAJ", Value(doc.kind));
    put(d, "KLIENT", Value(doc.customer));
    put(d, "DATA", Value(doc.date));
    put(d, "TERMIN", Value(doc.due));
    put(d, "TRESC", Value(doc.text));
    put(d, "NAZWA", Value(doc.name));
    putMoney(d, "WARTOSC", doc.value);
    put(d, "WALUTA", Value(doc.currency));
    put(d, "KURS", Value(doc.rate, 15, 8));
    put(d, "ORYGDATA", Value(doc.originalDate));
    put(d, "DOKIDZAL", Value(DocId{}.text()));
  });
}

bool DONMODI(uint32_t settlement, Money value) {
  xbase::Area* z = used("DZAP");
  xbase::Area* d = used("DOBR");
  if (!z || !d) {
    data::alert("Brak noty odsetkowej."_cp);
    return false;
  }
  z->goTo(settlement);
  const std::string note = textOf(*z, "DOKIDNOTY");
  xbase::AreaScope in(d->number());
  const int order = d->order();
  d->setOrder(1);
  const bool found = !DocId::fromText(note).empty() && d->seek(Value(note)) && data::LOCKREC(false, true, true);
  d->setOrder(order);
  if (!found) {
    data::alert("Brak noty odsetkowej."_cp);
    return false;
  }
  const bool settled = !moneyOf(*d, "ROZLICZONE").zero();
  if (!settled) {
    putMoney(*d, "WARTOSC", value);
    put(*d, "DATA", Value(session::today()));
    stampChange(*d);
    d->commit();
  }
  d->unlock(d->recno());
  if (settled) data::alert("Dokument rozliczony, zmiana noty niemożliwa."_cp);
  return !settled;
}

namespace {

Money absolute(Money m) { return m < Money() ? -m : m; }

// A document record of the turnover for the time of a change: locked when the
// caller did not hold it, unlocked again afterwards.
class HeldDocument {
 public:
  HeldDocument(xbase::Area& d, uint32_t recno) : d_(d), recno_(recno) {
    d_.goTo(recno);
    held_ = d_.lockedRecords().count(recno) || d_.fileLocked();
    ok_ = held_ || d_.lockRecord(recno, true);
  }
  ~HeldDocument() {
    if (ok_ && !held_) d_.unlock(recno_);
  }
  bool ok() const { return ok_; }

 private:
  xbase::Area& d_;
  uint32_t recno_;
  bool held_ = false;
  bool ok_ = false;
};

}  // namespace

bool OK_ZAPL(uint32_t first, uint32_t second, Money firstAmount, Money secondAmount) {
  xbase::Area* d = used("DOBR");
  xbase::Area* z = used("DZAP");
  // A full reversal of the settlement is always allowed.
  if (z && !z->eof() && ((moneyOf(*z, "WARTOSC") + firstAmount).zero() ||
                         (moneyOf(*z, "WARTOSCDO") + secondAmount).zero()))
    return true;
  bool ok = true;
  if (d) {
    const uint32_t was = d->recno();
    for (const auto& [rec, amount] : {std::pair{first, firstAmount}, {second, secondAmount}}) {
      d->goTo(rec);
      if (d->eof()) continue;
      if (absolute(moneyOf(*d, "ROZLICZONE") + amount) > absolute(moneyOf(*d, "WARTOSC"))) ok = false;
    }
    d->goTo(was);
  }
  if (!ok) data::alert("Zapłata przekracza wartość dokumentu.;Prawdopodobnie dokument został już rozliczony."_cp);
  return ok;
}

bool DZ_ZAPL(uint32_t first, uint32_t second, Money firstAmount, Money secondAmount, Money rateDifference,
             const Value& accounts, const SettlementText& text) {
  xbase::Area* d = used("DOBR");
  xbase::Area* z = used("DZAP");
  if (!d || !z) return false;
  // 1. The settlement.
  {
    HeldDocument held(*z, z->recno());
    if (!held.ok()) return false;
    putMoney(*z, "WARTOSC", moneyOf(*z, "WARTOSC") + firstAmount);
    putMoney(*z, "WARTOSCDO", moneyOf(*z, "WARTOSCDO") + secondAmount);
    putMoney(*z, "ROZNICAKUR", moneyOf(*z, "ROZNICAKUR") + rateDifference);
    stampChange(*z);
    z->commit();
  }
  const uint32_t was = d->recno();
  {
    // 2. The first document.
    HeldDocument held(*d, first);
    if (!held.ok()) return false;
    const Money settled = moneyOf(*d, "ROZLICZONE") + firstAmount;
    putMoney(*d, "ROZLICZONE", settled);
    std::optional<std::string> newText = text.text;
    if (settled.zero()) {
      newText = "ZA";
      put(*d, "D_CARGO", Value(std::string()));
    }
    if (text.cargo) put(*d, "D_CARGO", Value(*text.cargo));
    // 3. The text of a cash or bank document.
    if (kindIn(textOf(*d, "RODZAJ"), kCashBankKinds) && newText) {
      const bool clear = text::asciiUpper(text::trim(*newText)) == "ZA";
      const std::string wanted = clear ? std::string() : text::trim(*newText);
      const std::string current = text::trim(textOf(*d, "TRESC"));
      bool set = false;
      if (text.mode == 2) set = true;
      else if (text.mode == 3)
        set = current != wanted &&
              data::alert(clear ? "Wyczyścić pole treść"_cp : "Zmienić pole treść na:;"_cp + wanted, {"Tak", "Nie"}) == 1;
      else set = current.empty();
      if (set) put(*d, "TRESC", Value(wanted));
    }
    // 4. The accounts.
    if (accounts.isArray()) {
      const char* fields[] = {"RODZOP", "KONTO_P", "KONTO_4"};
      const std::vector<Value>& items = accounts.array()->items;
      for (std::size_t i = 0; i < 3 && i < items.size(); ++i)
        if (items[i].isText()) put(*d, fields[i], items[i]);
    }
    stampChange(*d);
    d->commit();
  }
  {
    // 5. The second document.
    HeldDocument held(*d, second);
    if (held.ok()) {
      putMoney(*d, "ROZLICZONE", moneyOf(*d, "ROZLICZONE") + secondAmount);
      stampChange(*d);
      d->commit();
    }
  }
  d->goTo(was);
  return true;
}

namespace {

Money moneyArg(const Value& v) { return Money::fromNumber(v.isNumber() ? v.number() : 0); }
std::string textArg(const Value& v) { return v.isText() ? v.text() : std::string(); }
eval::Date dateArg(const Value& v) { return v.isDate() ? v.date() : eval::Date{}; }

Value dofaddFn(eval::Args& a) {
  Invoice i;
  i.ident = textArg(a[0]);
  i.number = textArg(a[1]);
  i.customer = textArg(a[2]);
  i.customer2 = textArg(a[3]);
  i.kind = textArg(a[4]);
  i.date = dateArg(a[5]);
  i.due = dateArg(a[6]);
  i.value = moneyArg(a[7]);
  i.currency = textArg(a[8]);
  i.rate = a[9].number();
  i.original = textArg(a[10]);
  i.originalDate = dateArg(a[11]);
  i.text = textArg(a[12]);
  i.operation = textArg(a[13]);
  i.account = textArg(a[14]);
  i.account4 = textArg(a[15]);
  i.relatedId = textArg(a[16]);
  i.contract = textArg(a[17]);
  i.order = textArg(a[18]);
  if (a[19].isText()) i.interest = a[19].text();
  i.nip = textArg(a[20]);
  i.vat = moneyArg(a[21]);
  i.vatSplit = moneyArg(a[22]);
  return Value(DOFADD(i));
}

Value dokaddFn(eval::Args& a) {
  CashDocument c;
  c.number = textArg(a[0]);
  c.customer = textArg(a[1]);
  c.kind = textArg(a[2]);
  c.date = dateArg(a[3]);
  c.desk = textArg(a[4]);
  c.text = textArg(a[5]);
  c.name = textArg(a[6]);
  c.value = moneyArg(a[7]);
  c.currency = textArg(a[8]);
  c.rate = a[9].number();
  c.item = long(a[10].number());
  c.statement = a[11].isLogical() && a[11].logical();
  c.report = a[12].isNumber() ? std::to_string(long(a[12].number())) : textArg(a[12]);
  c.operation = textArg(a[13]);
  c.account = textArg(a[14]);
  c.account4 = textArg(a[15]);
  c.paymentDate = dateArg(a[16]);
  c.vat = moneyArg(a[17]);
  return Value(DOKADD(c));
}

Value donaddFn(eval::Args& a) {
  InterestNote n;
  n.ident = textArg(a[0]);
  n.number = textArg(a[1]);
  n.kind = textArg(a[2]);
  n.customer = textArg(a[3]);
  n.date = dateArg(a[4]);
  n.due = dateArg(a[5]);
  n.text = textArg(a[6]);
  n.name = textArg(a[7]);
  n.value = moneyArg(a[8]);
  n.currency = textArg(a[9]);
  n.rate = a[10].number();
  n.originalDate = dateArg(a[12]);
  return Value(DONADD(n));
}

bool donmodiFn(double settlement, double value) { return DONMODI(uint32_t(settlement), Money::fromNumber(value)); }
Value okZaplFn(eval::Args& a) {
  return Value(OK_ZAPL(uint32_t(a[0].number()), uint32_t(a[1].number()), moneyArg(a[2]), moneyArg(a[3])));
}
Value dzZaplFn(eval::Args& a) {
  SettlementText t;
  if (a[6].isText()) t.text = a[6].text();
  if (a[7].isNumber()) t.mode = int(a[7].number());
  if (a[8].isText()) t.cargo = a[8].text();
  return Value(DZ_ZAPL(uint32_t(a[0].number()), uint32_t(a[1].number()), moneyArg(a[2]), moneyArg(a[3]),
                       moneyArg(a[4]), a[5], t));
}

constexpr eval::FnRow kDocumentFunctions[] = {
    {"DOFADD", dofaddFn},   {"DOKADD", dokaddFn},   {"DONADD", donaddFn},
    {"DONMODI", eval::typed<&donmodiFn>}, {"OK_ZAPL", okZaplFn}, {"DZ_ZAPL", dzZaplFn},
};

}  // namespace

void registerDocumentFunctions() { eval::registerFunctions(kDocumentFunctions); }

}  // namespace zux::payments
