/*
 * Adds documents to the turnover table DOBR and keeps their settlements in DZAP up to date. The
 * adders check the kind, list the field values and leave the allocating, undoing, stamping and
 * logging to addDocument; a cash document also passes a join step that ties it to its report.
 * OK_ZAPL only tests amounts against the documents' values, and DZ_ZAPL writes them without
 * repeating that test, so a caller that wants it must ask first. The functions share the open work
 * areas, which is why orders, positions and the selected area are put back after use. The last
 * part adapts all this to evaluator arguments.
 */
#include "payments/documents.hpp"

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "data/audit.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "payments/cashreports.hpp"
#include "payments/desks.hpp"
#include "payments/fields.hpp"
#include "payments/turnover.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/xbase/area.hpp"
#include "session/login.hpp"
#include "session/module.hpp"

namespace zux::payments {

using eval::Value;
using fields::moneyValue;
using fields::put;
using fields::putMoney;
using namespace zux::literals;

namespace {

using Fields = std::vector<std::pair<const char*, Value>>;

void putAll(xbase::Area& a, const Fields& values) {
  for (const auto& [name, v] : values) put(a, name, v);
}

// Works on the current record and comes before its commit, so the stamp is written together with
// the change.
void stampChange(xbase::Area& a) {
  put(a, "UZ_ZMIANA", Value(session::USER_USER()));
  put(a, "DAT_ZMIANA", Value(session::today()));
}

// A missing variable and one that is not logical both count as off; the test for existence comes
// before the value is read.
bool settingOn(const char* name) {
  if (!eval::varExists(name)) return false;
  const Value v = eval::varGet(name);
  return v.isLogical() && v.logical();
}

// A new document of the turnover: its identifier allocated, the fields put,
// then `join` (when given) places it, e.g. in its cash report; when that fails
// the record is blanked, given the empty identifier and deleted, and its
// identifier taken back out of IDOBROT, so that the two tables still hold the
// same identifiers. A document that stays is stamped, committed, logged as an
// addition and unlocked.
bool addDocument(const Fields& values, const std::function<bool(xbase::Area&)>& join = {}) {
  xbase::Area* d = fields::openArea("DOBR");
  if (!d) return false;
  // The steps below are not told an area, so DOBR has to be the selected one while they run.
  xbase::AreaScope in(d->number());
  // In the allocation's own order the new record stays unwritten until its
  // fields are in: its keys go into the indexes once.
  const int order = d->order();
  d->setOrder(1);
  // When no record could be allocated there is nothing to take back; only the order is restored.
  if (!DO_NEW(true)) {
    d->setOrder(order);
    return false;
  }
  // Remembered because a join step may move DOBR to other records or select other tables; the
  // record is found again by this number.
  const uint32_t self = d->recno();
  putAll(*d, values);
  const bool joined = !join || join(*d);
  if (join) {
    xbase::workspace().select(d->number());
    d->goTo(self);
  }
  if (!joined) {
    // Read before the record is blanked, since DELIDOBR still needs the identifier at the end.
    const std::string id = d->get("DOKID").text();
    data::blankRecord(*d);
    d->put("DOKID", Value(DocId{}.text()));
    d->deleteRecord();
    d->commit();
    d->unlock(self);
    d->setOrder(order);
    DELIDOBR(id);
    return false;
  }
  stampChange(*d);
  d->commit();
  std::optional<data::AuditSnapshot> snapshot;
  data::REJZMIA_START(snapshot, 'D');
  // Logged only when a snapshot was made, after the commit and while the record is still locked.
  if (snapshot) data::REJZMIA_ZAP({}, 'D');
  d->unlock(self);
  d->setOrder(order);
  return true;
}

// The customer exists in KLIENCI (by its first 15 characters).
bool customerExists(const std::string& customer) {
  // The previous order of the table is put back after the search; a table without an index cannot
  // be searched and counts as having no such customer.
  SuiteTable customers(kContractorsNumber, "KL");
  xbase::Area* k = customers.area();
  if (!k || k->orderCount() == 0) return false;
  const int order = k->order();
  k->setOrder(1);
  // The key is brought to exactly 15 characters: "ABC" gets 12 blanks, a longer text is cut.
  const bool found = k->seek(Value(text::padRight(customer, 15).substr(0, 15)));
  k->setOrder(order);
  return found;
}

// The identifier is stored twice, as text and as a number. Both are made from the same DocId, so
// an adder must put both or the two fields disagree.
Value relatedIdValue(const DocId& id) { return Value(id.text()); }
Value relatedIdNumber(const DocId& id) { return Value(KONWERTID(id.text()), 13, 0); }

}  // namespace

bool DOFADD(const Invoice& doc) {
  // DO_STRONA is tested for having an answer, not for which one: either side will do, but a kind
  // and value with no side are refused before a record is allocated.
  if (!kindIn(doc.kind, kInvoiceKinds) || !DO_STRONA(doc.kind, doc.value.number())) return false;
  // The customer a purchase invoice is paid to may be a payer of another one.
  const bool payer = !settingOn("MOBNAKL") && kindIn(doc.kind, "FA.KF.FW") && !text::trim(doc.customer2).empty() &&
                     customerExists(doc.customer2);
  const DocId related = DocId::fromText(doc.relatedId);
  // With customer "A" and a known second customer "B" the document is B's, and A goes into
  // PLATNIK. Otherwise KLIENT is A and PLATNIK stays empty, whatever customer2 holds.
  return addDocument({{"IDENT", Value(doc.ident)},
                      {"DOKUMENT", Value(doc.number)},
                      {"KLIENT", Value(payer ? doc.customer2 : doc.customer)},
                      {"PLATNIK", Value(payer ? doc.customer : std::string())},
                      {"RODZAJ", Value(doc.kind)},
                      {"DATA", Value(doc.date)},
                      {"TERMIN", Value(doc.due)},
                      {"WARTOSC", moneyValue(doc.value)},
                      {"WALUTA", Value(doc.currency)},
                      {"KURS", Value(doc.rate, 15, 8)},
                      {"ORYGINAL", Value(doc.original)},
                      {"ORYGDATA", Value(doc.originalDate)},
                      {"TRESC", Value(doc.text)},
                      {"RODZOP", Value(doc.operation)},
                      {"KONTO_P", Value(doc.account)},
                      {"KONTO_4", Value(doc.account4)},
                      {"DOKIDZAL", relatedIdValue(related)},
                      {"NDOKIDZAL", relatedIdNumber(related)},
                      {"UMOWA", Value(doc.contract)},
                      {"NRZAMOW", Value(doc.order)},
                      {"R_ODS", Value(doc.interest)},
                      {"NIP", Value(doc.nip)},
                      {"VAT", moneyValue(doc.vat)},
                      {"VAT_MPP", moneyValue(doc.vatSplit)}});
}

namespace {

// The next item number of the report: one more than the last document's of the
// same report in the year (the new record aside).
long nextItem(xbase::Area& d, const std::string& year, const std::string& ident, uint32_t self) {
  const int order = d.order();
  d.setOrder(4);
  long last = 0;
  // Starts at the first entry for the year and report and stops at the first record of another
  // one. If the report has no documents yet, the loop ends at once and the result is 1.
  for (d.seek(Value(year + ident), true);
       !d.eof() && fields::text(d, "IDENT") == ident && eval::dtos(fields::date(d, "DATA")).substr(0, 4) == year;
       d.skip())
    if (d.recno() != self) last = std::max(last, long(fields::number(d, "RAPORTLP")));
  // The order and the record are put back, because the caller goes on writing to the new document.
  d.setOrder(order);
  d.goTo(self);
  return last + 1;
}

}  // namespace

namespace {

// The IDENT of a report of the desk: the report number zero-padded, as reports
// are numbered, to the rest of the field.
std::string reportIdent(const std::string& desk, const std::string& report) {
  std::string number = text::trim(report);
  xbase::Area* r = fields::openArea("RKASOWY");
  // The width is taken from the table itself, with 6 when it cannot be read. fieldPos counts from
  // 1 and the structure from 0, hence the minus one.
  const std::size_t width =
      r && r->fieldPos("IDENT") ? std::size_t(r->structure()[r->fieldPos("IDENT") - 1].width) : 6;
  const bool digits = !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  // The desk takes 3 characters and the number the rest. With width 6, desk "K1" and report "7"
  // give "K1 007". A number with other characters than digits is not padded, so "12A" gives "K1
  // 12A".
  if (digits && number.size() + 3 < width) number = std::string(width - 3 - number.size(), '0') + number;
  return text::padRight(desk, 3).substr(0, 3) + number;
}

}  // namespace

bool DOKADD(const CashDocument& doc) {
  // The report's turnovers count the document's amount on its side.
  const std::optional<bool> debit = DO_STRONA(doc.kind, doc.value.number());
  // The report gets the size of the amount, since its sign already went into the choice of the
  // side. The document itself keeps the signed value in WARTOSC.
  const Money amount = doc.value < Money() ? -doc.value : doc.value;
  // Runs inside addDocument, on the new record while it is still locked. False makes addDocument
  // withdraw the document, so a cash document never stays without its report.
  auto join = [&](xbase::Area& d) {
    const uint32_t self = d.recno();
    std::string ident, message;
    bool ok = false;
    // A report given by the caller is used as it is, and its IDENT built from the desk and the
    // number. Without one, a report is looked for by desk and date, which also needs a known side.
    if (!text::trim(doc.report).empty()) {
      ok = WYRAMODIFY(doc.statement, debit ? Value(*debit) : Value(), doc.date, Money(), amount, 0, doc.rate, message);
      ident = reportIdent(doc.desk, doc.report);
    } else {
      ok = debit && RK1FIND(doc.desk, doc.date, ident, *debit, amount, false);
      message = "Błąd podczas wyszukiwania raportu kasowego"_cp;
    }
    // The report functions may have left another area or record current; the fields below must go
    // into the new document.
    xbase::workspace().select(d.number());
    d.goTo(self);
    if (!ok) {
      data::alert(message);
      return false;
    }
    put(d, "IDENT", Value(ident));
    // A positive item number from the caller is kept; zero or less asks for the next free one.
    // With items 1, 2 and 5 already in the report the document gets 6.
    const long item = doc.item > 0 ? doc.item : nextItem(d, eval::dtos(doc.date).substr(0, 4), fields::text(d, "IDENT"), self);
    put(d, "RAPORTLP", Value(double(item), 5, 0));
    return true;
  };
  // A cash document has a single number and a single date, so the original's fields and the due
  // date repeat them. IDENT and RAPORTLP are missing here because the join puts them.
  return addDocument({{"DOKUMENT", Value(doc.number)},
                      {"ORYGINAL", Value(doc.number)},
                      {"KLIENT", Value(doc.customer)},
                      {"RODZAJ", Value(doc.kind)},
                      {"DATA", Value(doc.date)},
                      {"TERMIN", Value(doc.date)},
                      {"ORYGDATA", Value(doc.date)},
                      {"TRESC", Value(doc.text)},
                      {"NAZWA", Value(doc.name)},
                      {"WARTOSC", moneyValue(doc.value)},
                      {"WALUTA", Value(doc.currency)},
                      {"KURS", Value(doc.rate, 15, 8)},
                      {"RODZOP", Value(doc.operation)},
                      {"KONTO_P", Value(doc.account)},
                      {"KONTO_4", Value(doc.account4)},
                      {"DOKIDZAL", relatedIdValue(DocId{})},
                      {"NDOKIDZAL", relatedIdNumber(DocId{})},
                      {"DATA_WPL", Value(doc.paymentDate.empty() ? session::today() : doc.paymentDate)},
                      {"VAT", moneyValue(doc.vat)}},
                     join);
}

bool DONADD(const InterestNote& doc) {
  // The only test before the record is made. There is no join: the caller gives IDENT, and the
  // related identifier is empty in both its forms.
  if (!kindIn(doc.kind, kInterestNoteKinds)) return false;
  return addDocument({{"IDENT", Value(doc.ident)},
                      {"DOKUMENT", Value(doc.number)},
                      {"RODZAJ", Value(doc.kind)},
                      {"KLIENT", Value(doc.customer)},
                      {"DATA", Value(doc.date)},
                      {"TERMIN", Value(doc.due)},
                      {"TRESC", Value(doc.text)},
                      {"NAZWA", Value(doc.name)},
                      {"WARTOSC", moneyValue(doc.value)},
                      {"WALUTA", Value(doc.currency)},
                      {"KURS", Value(doc.rate, 15, 8)},
                      {"ORYGDATA", Value(doc.originalDate)},
                      {"DOKIDZAL", relatedIdValue(DocId{})},
                      {"NDOKIDZAL", relatedIdNumber(DocId{})}});
}

// Sets a new value and today's date on the interest note that belongs to a settlement, given by
// its record number in DZAP. True only when the note was changed.
bool DONMODI(uint32_t settlement, Money value) {
  xbase::Area* z = fields::openArea("DZAP");
  xbase::Area* d = fields::openArea("DOBR");
  if (!z || !d) {
    data::alert("Brak noty odsetkowej."_cp);
    return false;
  }
  z->goTo(settlement);
  const std::string note = fields::text(*z, "DOKIDNOTY");
  xbase::AreaScope in(d->number());
  const int order = d->order();
  d->setOrder(1);
  // The order of the tests matters: an empty identifier is not searched for, and only a record
  // that was found is locked. A note that cannot be locked is reported like a missing one.
  const bool found = !DocId::fromText(note).empty() && d->seek(Value(note)) && data::LOCKREC(false, true, true);
  d->setOrder(order);
  if (!found) {
    data::alert("Brak noty odsetkowej."_cp);
    return false;
  }
  // Read under the lock, so no other station can settle the note between this test and the write.
  // Any amount settled, even a part, blocks the change.
  const bool settled = !fields::money(*d, "ROZLICZONE").zero();
  if (!settled) {
    putMoney(*d, "WARTOSC", value);
    put(*d, "DATA", Value(session::today()));
    stampChange(*d);
    d->commit();
  }
  // Unlocked before the message, so the note is not held while the user reads it.
  d->unlock(d->recno());
  if (settled) data::alert("Dokument rozliczony, zmiana noty niemożliwa."_cp);
  return !settled;
}

namespace {

Money absolute(Money m) { return m < Money() ? -m : m; }

// The records of the turnover a change writes, each locked before any is
// changed (through the lock functions, with their wait); those this holder
// locked are let go at its end, those the caller held stay held.
class HeldRecords {
 public:
  HeldRecords() : selected_(xbase::workspace().current()) {}
  // Runs on every way out of the function, so an early return lets go of the locks too and gives
  // back the area that was selected.
  ~HeldRecords() {
    for (const auto& [area, recno] : taken_) area->unlock(recno);
    xbase::workspace().select(selected_);
  }
  // A copy would unlock the same records a second time.
  HeldRecords(const HeldRecords&) = delete;
  HeldRecords& operator=(const HeldRecords&) = delete;
  // False when another station holds the record (and the user gave up waiting).
  bool take(xbase::Area& a, uint32_t recno) {
    xbase::workspace().select(a.number());
    a.goTo(recno);
    // A record that is locked already, or lies in a locked file, is not noted in taken_, so the
    // destructor leaves that lock alone. This also covers the same document given twice: the
    // second call finds the lock of the first.
    if (a.lockedRecords().count(recno) || a.fileLocked()) return true;
    if (!data::LOCKREC(true, false, true)) return false;
    taken_.push_back({&a, recno});
    return true;
  }

 private:
  int selected_;
  std::vector<std::pair<xbase::Area*, uint32_t>> taken_;
};

// The document a refusal names: its kind and number.
std::string documentNamed(xbase::Area& d, uint32_t recno) {
  // Moves the area to the record; the caller has to restore the position.
  d.goTo(recno);
  return text::trim(fields::text(d, "RODZAJ") + " " + text::trim(fields::text(d, "DOKUMENT")));
}

}  // namespace

// Tells whether the amounts may be added to the two documents, and writes nothing. The settlement
// is the current record of DZAP, so it must be positioned before the call.
bool OK_ZAPL(uint32_t first, uint32_t second, Money firstAmount, Money secondAmount) {
  xbase::Area* d = fields::openArea("DOBR");
  xbase::Area* z = fields::openArea("DZAP");
  // A full reversal of the settlement is always allowed.
  if (z && !z->eof() && ((fields::money(*z, "WARTOSC") + firstAmount).zero() ||
                         (fields::money(*z, "WARTOSCDO") + secondAmount).zero()))
    return true;
  bool ok = true;
  if (d) {
    const uint32_t was = d->recno();
    for (const auto& [rec, amount] : {std::pair{first, firstAmount}, {second, secondAmount}}) {
      d->goTo(rec);
      if (d->eof()) continue;
      // Sizes are compared, so documents with negative values follow the same rule. With a value
      // of 100.00 and 60.00 settled, 40.00 more passes and 50.00 more is refused; exactly full is
      // allowed.
      if (absolute(fields::money(*d, "ROZLICZONE") + amount) > absolute(fields::money(*d, "WARTOSC"))) ok = false;
    }
    // The caller's position in DOBR is kept.
    d->goTo(was);
  }
  if (!ok) data::alert("Zapłata przekracza wartość dokumentu.;Prawdopodobnie dokument został już rozliczony."_cp);
  return ok;
}

// Adds the amounts to the current settlement in DZAP and to what is settled on both documents;
// negative amounts take a settlement back. False means that nothing was written. A number that
// names no document is passed over.
bool DZ_ZAPL(uint32_t first, uint32_t second, Money firstAmount, Money secondAmount, Money rateDifference,
             const Value& accounts, const SettlementText& text) {
  xbase::Area* d = fields::openArea("DOBR");
  xbase::Area* z = fields::openArea("DZAP");
  if (!d || !z || z->eof()) return false;
  // Both positions are noted at once, because taking the locks moves the areas.
  const uint32_t settlement = z->recno();
  const uint32_t was = d->recno();
  // A record number that names no document (none given) has nothing to record.
  auto document = [&](uint32_t r) { return r >= 1 && r <= d->recCount(); };
  // The settlement and both documents change together: all three are held
  // before any is written, and a refusal writes none.
  HeldRecords held;
  // Refusals here and below need no unlocking of their own: held frees what it took when the
  // function returns.
  if (!held.take(*z, settlement)) {
    data::alert("Rozliczenie jest używane na innym stanowisku.;Rozliczenie nie zostało zapisane."_cp);
    return false;
  }
  for (uint32_t doc : {first, second}) {
    if (!document(doc) || held.take(*d, doc)) continue;
    data::alert("Dokument "_cp + documentNamed(*d, doc) +
                " jest używany na innym stanowisku.;Rozliczenie nie zostało zapisane."_cp);
    d->goTo(was);
    return false;
  }
  // 1. The settlement.
  z->goTo(settlement);
  putMoney(*z, "WARTOSC", fields::money(*z, "WARTOSC") + firstAmount);
  putMoney(*z, "WARTOSCDO", fields::money(*z, "WARTOSCDO") + secondAmount);
  putMoney(*z, "ROZNICAKUR", fields::money(*z, "ROZNICAKUR") + rateDifference);
  stampChange(*z);
  z->commit();
  // 2. The first document.
  if (document(first)) {
    d->goTo(first);
    // Read only now, with the record locked, so an amount another station added before is counted.
    const Money settled = fields::money(*d, "ROZLICZONE") + firstAmount;
    putMoney(*d, "ROZLICZONE", settled);
    std::optional<std::string> newText = text.text;
    // Nothing is settled any more, for example 100.00 plus -100.00: the text given by the caller
    // is replaced by the one that means clearing, and the old D_CARGO goes.
    if (settled.zero()) {
      newText = "ZA";
      put(*d, "D_CARGO", Value(std::string()));
    }
    // Comes after the reset above, so a value given by the caller wins over the emptied one.
    if (text.cargo) put(*d, "D_CARGO", Value(*text.cargo));
    // 3. The text of a cash or bank document.
    if (kindIn(fields::text(*d, "RODZAJ"), kCashBankKinds) && newText) {
      // "ZA" with nothing after it, in any case and with blanks around it, stands for an empty
      // text: " za " clears the field, "ZA 15" is written as it is.
      const bool clear = text::asciiUpper(text::trim(*newText)) == "ZA";
      const std::string wanted = clear ? std::string() : text::trim(*newText);
      const std::string current = text::trim(fields::text(*d, "TRESC"));
      bool set = false;
      // Mode 2 writes without asking. Mode 3 asks, and only if the text would change. Any other
      // mode fills an empty field and leaves an existing text alone.
      if (text.mode == 2) set = true;
      else if (text.mode == 3)
        set = current != wanted &&
              data::alert(clear ? "Wyczyścić pole treść"_cp : "Zmienić pole treść na:;"_cp + wanted, {"Tak", "Nie"}) == 1;
      else set = current.empty();
      if (set) put(*d, "TRESC", Value(wanted));
    }
    // 4. The accounts.
    if (accounts.isArray()) {
      // The items are matched by position. A shorter array leaves the later fields alone, and an
      // item that is not a text leaves its own field as it was.
      const char* names[] = {"RODZOP", "KONTO_P", "KONTO_4"};
      const std::vector<Value>& items = accounts.array()->items;
      for (std::size_t i = 0; i < 3 && i < items.size(); ++i)
        if (items[i].isText()) put(*d, names[i], items[i]);
    }
    stampChange(*d);
    d->commit();
  }
  // 5. The second document.
  if (document(second)) {
    d->goTo(second);
    // Read after the first document's commit, so if both numbers name the same record the two
    // amounts add up. Only the settled amount changes here; text and accounts belong to the first
    // document.
    putMoney(*d, "ROZLICZONE", fields::money(*d, "ROZLICZONE") + secondAmount);
    stampChange(*d);
    d->commit();
  }
  d->goTo(was);
  return true;
}

namespace {

// Anything but a number counts as zero, so a missing amount adds nothing.
Money moneyArg(const Value& v) { return Money::fromNumber(v.isNumber() ? v.number() : 0); }

// The arguments of an adder by name, in the suite's order, each into its member
// (nullptr: an argument without effect). A text, date, number or logical of
// another type leaves the member's default.
template <class T>
using ArgMember = std::variant<std::nullptr_t, std::string T::*, eval::Date T::*, Money T::*, double T::*, long T::*,
                               bool T::*>;

// Fills a T from the arguments by a table of member pointers, where the place in the table is the
// position of the argument. The table's length sets how many are read.
template <class T, std::size_t N>
T fromArgs(eval::Args& a, const ArgMember<T> (&members)[N]) {
  T out;
  for (std::size_t i = 0; i < N; ++i) {
    const Value& v = a[i];
    // The branch is chosen by the type of the member, and the value is taken only if its own type
    // fits. A nullptr entry matches no branch, so its argument is skipped.
    std::visit(
        [&](auto m) {
          using M = decltype(m);
          if constexpr (std::is_same_v<M, std::string T::*>) {
            if (v.isText()) out.*m = v.text();
          } else if constexpr (std::is_same_v<M, eval::Date T::*>) {
            if (v.isDate()) out.*m = v.date();
          } else if constexpr (std::is_same_v<M, Money T::*>) {
            // Set without a test, unlike the others: an argument that is no number gives zero and
            // not the member's default.
            out.*m = moneyArg(v);
          } else if constexpr (std::is_same_v<M, double T::*>) {
            if (v.isNumber()) out.*m = v.number();
          } else if constexpr (std::is_same_v<M, long T::*>) {
            if (v.isNumber()) out.*m = long(v.number());
          } else if constexpr (std::is_same_v<M, bool T::*>) {
            if (v.isLogical()) out.*m = v.logical();
          }
        },
        members[i]);
  }
  return out;
}

Value dofaddFn(eval::Args& a) {
  using I = Invoice;
  // The order is the calling convention of DOFADD: adding or moving an entry shifts the meaning of
  // every argument after it. The same holds for the tables below.
  static const ArgMember<I> members[] = {
      &I::ident,   &I::number,     &I::customer, &I::customer2, &I::kind,     &I::date,     &I::due,   &I::value,
      &I::currency, &I::rate,      &I::original, &I::originalDate, &I::text,  &I::operation, &I::account,
      &I::account4, &I::relatedId, &I::contract, &I::order,     &I::interest, &I::nip,      &I::vat,   &I::vatSplit};
  return Value(DOFADD(fromArgs(a, members)));
}

Value dokaddFn(eval::Args& a) {
  using C = CashDocument;
  static const ArgMember<C> members[] = {&C::number,   &C::customer, &C::kind,      &C::date,   &C::desk,   &C::text,
                                         &C::name,     &C::value,    &C::currency,  &C::rate,   &C::item,   &C::statement,
                                         &C::report,   &C::operation, &C::account,  &C::account4, &C::paymentDate, &C::vat};
  CashDocument c = fromArgs(a, members);
  // The report may also come as a number, which the table ignores because the member is a text. A
  // 7 becomes "7", and reportIdent then pads it with zeros.
  if (a[12].isNumber()) c.report = std::to_string(long(a[12].number()));
  return Value(DOKADD(c));
}

Value donaddFn(eval::Args& a) {
  using N = InterestNote;
  // The nullptr holds the place of the argument without effect, so that the original date is still
  // read from the one after it.
  static const ArgMember<N> members[] = {&N::ident, &N::number, &N::kind,     &N::customer, &N::date,
                                         &N::due,   &N::text,   &N::name,     &N::value,    &N::currency,
                                         &N::rate,  nullptr,    &N::originalDate};
  return Value(DONADD(fromArgs(a, members)));
}

// The evaluator's numbers are doubles, so the record number and the amount are converted here.
bool donmodiFn(double settlement, double value) { return DONMODI(uint32_t(settlement), Money::fromNumber(value)); }
Value okZaplFn(eval::Args& a) {
  return Value(OK_ZAPL(uint32_t(a[0].number()), uint32_t(a[1].number()), moneyArg(a[2]), moneyArg(a[3])));
}
Value dzZaplFn(eval::Args& a) {
  // Arguments of another type leave these members at their defaults. Without a cargo text D_CARGO
  // is touched only when the document's settled amount returns to zero.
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

// Makes the table's functions known to the evaluator; it has to run before an expression calls
// them by name.
void registerDocumentFunctions() { eval::registerFunctions(kDocumentFunctions); }

}  // namespace zux::payments
