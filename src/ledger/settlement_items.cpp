// The items of the settlements register: their totals, the edit form and the
// write of a debit and a credit item.
#include "ledger/settlement_items.hpp"

#include <functional>
#include <utility>
#include <vector>

#include "accounts/checks.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/periods.hpp"
#include "fintools/forms.hpp"
#include "ledger/chart_form.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "reports/document_lines.hpp"
#include "session/login.hpp"

namespace zux::ledger {

using namespace zux::literals;
using eval::Value;
using xbase::Money;
namespace forms = data::forms;

namespace {

// Pads a value to its field's width, so that the form's entry has room for a full field; without
// such a field the text keeps its own length.
std::string padded(const std::string& s, xbase::Area& a, const char* field) {
  return text::padRight(s, std::size_t(widthOf(a, field, int(s.size()))));
}

double numberOf(const forms::Slot& s) { return s->isNumber() ? s->number() : 0; }

// The fields the credit item takes over from the debit item it is added with.
constexpr const char* kShared[] = {"KONTO", "FAKTURA", "DOSTAWA", "RRMM", "NRDOW", "TRESC",
                                   "DATA_K", "DATA_DOW", "DATA_OP", "NR_UZYTK"};

}  // namespace

int widthOf(xbase::Area& a, const char* field, int fallback) {
  for (const auto& f : a.structure())
    if (f.name == field) return f.width;
  return fallback;
}

// Seeks the account's first item and adds up until the first item of another account, so the cost
// follows the number of its items. Items of 100.00 on "W" and 30.00 on "M" give debit 100.00,
// credit 30.00 and a balance of 70.00. A blank account or a missing field gives zero totals, with
// the table not moved.
ItemTotals itemTotals(xbase::Area& items, const std::string& account) {
  ItemTotals t;
  const int konto = items.fieldPos("KONTO"), str = items.fieldPos("STR"), wartosc = items.fieldPos("WARTOSC");
  const std::string code = text::rtrim(account);
  if (!konto || !str || !wartosc || code.empty()) return t;
  // The account as the field holds it: the loop compares the stored bytes.
  const std::string key = text::padRight(code, items.raw(konto).size());
  const int order = items.order();
  const uint32_t recno = items.recno();
  const bool eof = items.eof();
  items.setOrder(1);
  {
    xbase::Area::Scan scan(items);
    // The soft seek may land on a later account when this one has no items; the key test then ends
    // the loop at once and the totals stay 0.
    for (items.seek(Value(code), true); !items.eof(); items.skip()) {
      if (items.raw(konto) != key) break;
      const char side = items.raw(str).front();
      // An item with any other side letter counts in neither total.
      if (side == 'W') t.debit += items.money(wartosc);
      else if (side == 'M') t.credit += items.money(wartosc);
    }
  }
  // The order goes back before the record, so that going to the bottom and skipping past it run in
  // the caller's order.
  items.setOrder(order);
  if (eof) {
    items.goBottom();
    if (!items.eof()) items.skip();
  } else {
    items.goTo(recno);
  }
  return t;
}

// Splits the text by position, without a separator: "202414" gives year 2024 and month 14 and is
// refused. Six blanks are refused too, since their year counts as 0.
bool MC_KONTR(const std::string& rrmm) {
  const std::string year = rrmm.substr(0, 4), month = rrmm.size() > 4 ? rrmm.substr(4, 2) : std::string();
  if (eval::val(month).number() > 13 || eval::val(year).number() < 1900) {
    data::alert("Data ma być w formacie: RRRR.MM"_cp);
    return false;
  }
  return true;
}

bool OK_DOWOD(const std::string& nrdow) {
  if (!text::trim(nrdow).empty()) return true;
  data::alert("Numer dowodu musi być wypełniony."_cp);
  return false;
}

ItemValues newItem() {
  ItemValues v;
  const Value book(data::memmm());
  const std::string month = data::MCNUMPRAWD(book);  // "RRRR/MM"
  // "2024/05" becomes "202405". A shorter text gives six blanks, which MC_KONTR refuses until the
  // user types a month.
  v.rrmm = month.size() >= 7 ? month.substr(0, 4) + month.substr(5, 2) : std::string(6, ' ');
  v.dataK = v.dataDow = v.dataOp = data::WEZ_DATA(book);
  return v;
}

// Runs the form in a loop over `v`: each round builds the slots from `v`, asks, and copies the
// slots back, so a refused form comes up again with what was typed. Nothing is written to the
// table here; the caller stores `v`.
bool RO_GET(xbase::Area& items, const std::string& account, bool adding, ItemValues& v) {
  if (text::trim(account).empty()) {
    data::alert("Brak konta rozrachunkowego");
    return false;
  }
  if (session::USER_LEVEL() > 2) {
    data::alert("Nie masz uprawnień do wykonywania zmian."_cp);
    return false;
  }
  const std::string amount = amountPicture();
  for (;;) {
    forms::Slot faktura = forms::slot(Value(padded(v.faktura, items, "FAKTURA")));
    forms::Slot dostawa = forms::slot(Value(padded(v.dostawa, items, "DOSTAWA")));
    forms::Slot rrmm = forms::slot(Value(text::padRight(v.rrmm, 6)));
    forms::Slot nrdow = forms::slot(Value(padded(v.nrdow, items, "NRDOW")));
    forms::Slot dataK = forms::slot(Value(v.dataK)), dataDow = forms::slot(Value(v.dataDow)),
                dataOp = forms::slot(Value(v.dataOp));
    forms::Slot debit = forms::slot(Value(v.debit, -1, 2)), credit = forms::slot(Value(v.credit, -1, 2));
    forms::Slot tresc = forms::slot(Value(padded(v.tresc, items, "TRESC")));
    // Wraps a rule on text as a validation block: the block takes the entry being left as its
    // first argument and hands its value to the rule. A missing entry or a value that is not text
    // reaches the rule as "".
    auto check = [](std::function<bool(const std::string&)> rule) {
      return eval::makeBlock([rule = std::move(rule)](eval::Args& a) {
        auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr;
        const Value typed = g ? g->varGet() : Value();
        return Value(rule(typed.isText() ? typed.text() : std::string()));
      });
    };
    std::vector<forms::Field> fields = {
        forms::entry(0, faktura, "cFaktura", "Identyfikator           :", "@!"),
        forms::entry(1, dostawa, "cDostawa", "Numer dostawy           :", "@!"),
        forms::entry(2, rrmm, "cRrmm", "Rok/miesiąc księgowania :"_cp, "@R 9999.99"),
        forms::entry(3, nrdow, "cNrdow", "Numer dowodu            :", "@!"),
        forms::entry(4, dataK, "dDataK", "Data księgowania        :"_cp),
        forms::entry(5, dataDow, "dDataDow", "Data dowodu             :"),
        forms::entry(6, dataOp, "dDataOp", "Data operacji           :"),
        forms::entry(7, debit, "nWn", "Wartość winien          :"_cp, amount),
        forms::entry(8, credit, "nMa", "Wartość ma              :"_cp, amount),
        forms::entry(9, tresc, "cTresc", "Treść                   :"_cp, "@!"),
    };
    fields[0].valid = check([account](const std::string& s) { return accounts::WYP_FAK(s, account, ""); });
    fields[2].valid = check([](const std::string& s) { return MC_KONTR(s); });
    fields[3].valid = check([](const std::string& s) { return OK_DOWOD(s); });
    const int answer = forms::ask(adding ? "DOPISYWANIE POZYCJI ROZRACHUNKU" : "AKTUALIZACJA POZYCJI ROZRACHUNKU", fields);
    // The slots are copied back before the answer is looked at, so `v` is changed on Esc as well
    // and a caller must go by the result.
    v.faktura = reports::slotText(faktura);
    v.dostawa = reports::slotText(dostawa);
    v.rrmm = reports::slotText(rrmm);
    v.nrdow = reports::slotText(nrdow);
    v.dataK = reports::slotDate(dataK);
    v.dataDow = reports::slotDate(dataDow);
    v.dataOp = reports::slotDate(dataOp);
    v.debit = numberOf(debit);
    v.credit = numberOf(credit);
    v.tresc = reports::slotText(tresc);
    if (answer == 0) return false;
    // The checks again: a form confirmed before a field was reached.
    if (accounts::WYP_FAK(v.faktura, account, "") && MC_KONTR(v.rrmm) && OK_DOWOD(v.nrdow)) return true;
  }
}

// Turns one form into one or two records: debit 100.00 with credit 30.00 makes the current record
// "W" 100.00 and adds a second, "M" 30.00. When only one record is needed it is neither committed
// nor unlocked here, which is left to the caller.
bool RO_AREPLACE(xbase::Area& items, const std::string& account, double debit, double credit) {
  items.put("KONTO", Value(account));
  items.put("NR_UZYTK", Value(session::currentUser().number));
  const Money wn = Money::fromNumber(debit), ma = Money::fromNumber(credit);
  // Only a debit of exactly zero makes a credit item; a negative debit is still written on side
  // "W".
  if (wn.zero()) {
    items.put("STR", Value("M"));
    items.put("WARTOSC", Value(ma.number(), -1, 2));
    return true;
  }
  items.put("STR", Value("W"));
  items.put("WARTOSC", Value(wn.number(), -1, 2));
  if (ma.zero()) return true;
  std::vector<std::pair<const char*, Value>> shared;
  // The values are read into memory now because adding a record moves `items` off the debit item.
  // KONTO and NR_UZYTK are among them, so they must already have been put above.
  for (const char* f : kShared)
    if (items.fieldPos(f)) shared.emplace_back(f, items.get(f));
  const uint32_t first = items.recno();
  // The debit item is on the disk before the credit item is asked for.
  items.commit();
  // ADDRECALL is given no area while the puts after it go to `items`, so `items` has to be the
  // selected area when this is called.
  if (!data::ADDRECALL(true, true)) {
    // The debit item is already committed and is not taken back; the message gives the credit
    // amount so that the user can enter that item by hand.
    items.goTo(first);
    data::alert("Nie dopisano pozycji Ma "_cp + text::trim(eval::transform(Value(ma.number(), -1, 2), amountPicture())) +
                ". Należy ją wprowadzić ponownie."_cp);
    return false;
  }
  for (const auto& [f, v] : shared) items.put(f, v);
  items.put("STR", Value("M"));
  items.put("WARTOSC", Value(ma.number(), -1, 2));
  items.commit();
  // The unlock names the current record, so it must come before the move back to the debit item;
  // otherwise the added record would stay locked and the debit item would lose its lock.
  items.unlock(items.recno());
  items.goTo(first);
  return true;
}

}  // namespace zux::ledger
