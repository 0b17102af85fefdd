/*
 * Answers questions about the current records of open tables and about a customer's bank accounts.
 * IDDOKUM reads the current DOBR record, and the two seeks work on whichever area is current,
 * putting its order back but leaving the record pointer where the search ended. GETNRRACH and
 * DISPNRRACH share CustomerAccounts, which opens the table and stands on the customer's first
 * account.
 */
#include "payments/lookups.hpp"

#include "data/open.hpp"
#include "payments/desks.hpp"
#include "payments/fields.hpp"
#include "payments/turnover.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/xbase/area.hpp"
#include "session/login.hpp"
#include "data/frontend.hpp"
#include "ui/lookups.hpp"

namespace zux::payments {

using eval::Value;
using namespace zux::literals;

// Item 42 of ident "KAS0000012" gives "KAS/0000012/000042", padded to 21 or 47 characters. Other
// kinds give the ident's first six characters, a blank and the number. The result is empty when
// DOBR is not open.
std::string IDDOKUM(bool original) {
  xbase::Area* d = fields::openArea("DOBR");
  if (!d) return {};
  const std::string ident = fields::text(*d, "IDENT");
  if (kindIn(fields::text(*d, "RODZAJ"), kCashBankKinds)) {
    const long item = d->fieldPos("RAPORTLP") ? long(d->get("RAPORTLP").number()) : 0;
    std::string lp = std::to_string(item);
    // An item number longer than six digits is kept whole.
    if (lp.size() < 6) lp = std::string(6 - lp.size(), '0') + lp;
    return text::padRight(console::transform(Value(ident), "@R !!!/!!!!!!!/") + lp, original ? 47 : 21);
  }
  return ident.substr(0, 6) + " " + fields::text(*d, original ? "ORYGINAL" : "DOKUMENT");
}

// The level is read under system 3, and the former system must be put back before returning
// because the switch outlasts this call.
int RKB_USER_LEVEL() {
  const int was = session::USER_SYSTEM(3);
  const int level = session::USER_LEVEL();
  session::USER_SYSTEM(was);
  return level;
}

namespace {

// Both modes make the same search and differ in the answer: with keys "A" and "C", looking for "B"
// stops at "C", which is true for the soft mode and false for the hard one. An order that is not a
// number or a key that is not text gives false without moving.
bool seekIn(const Value& order, const Value& key, bool last, bool hard) {
  if (!order.isNumber() || !key.isText()) return false;
  xbase::Area& a = xbase::workspace().area();
  if (!a.used()) return false;
  const int was = a.order();
  a.setOrder(int(order.number()));
  const bool found = a.seek(key, true, last);
  // The end of file is tested before the former order returns, while the area still stands as the
  // search left it.
  const bool result = hard ? found : !a.eof();
  a.setOrder(was);
  return result;
}

}  // namespace

bool SOFTSEEK(const Value& order, const Value& key, bool last) { return seekIn(order, key, last, false); }
bool HARDSEEK(const Value& order, const Value& key, bool last) { return seekIn(order, key, last, true); }

namespace {

// IMPKL in its order by customer, on the customer's first account; none with
// the alert when it cannot be opened.
struct CustomerAccounts {
  explicit CustomerAccounts(const std::string& customer) : table(kCustomerAccountsNumber, "IMPKL") {
    a = table.area();
    if (!a) {
      data::alert("Błąd otwarcia słownika rachunków kontrahentów."_cp);
      return;
    }
    a->setOrder(2);
    // The key is padded or cut to the field's width because inRange compares it with the whole
    // field, blanks included. Field positions count from 1, hence the - 1.
    const int width = a->fieldPos("KLIENT") ? int(a->structure()[a->fieldPos("KLIENT") - 1].width) : 15;
    key = text::padRight(customer, width).substr(0, std::size_t(width));
    a->seek(Value(key));
  }
  // A failed opening gives an empty range. Stopping at the first other customer finds every
  // account only because order 2 keeps a customer's records together.
  bool inRange() { return a && !a->eof() && fields::text(*a, "KLIENT") == key; }

  SuiteTable table;
  xbase::Area* a = nullptr;
  std::string key;
};

}  // namespace

// Nothing is returned both for a customer without accounts and when the table could not be opened.
// The numbers keep the field's blanks, unlike those of DISPNRRACH.
std::optional<std::vector<std::string>> GETNRRACH(const std::string& customer) {
  CustomerAccounts c(customer);
  std::vector<std::string> out;
  for (; c.inRange(); c.a->skip()) out.push_back(fields::text(*c.a, "RACHUNEK"));
  if (out.empty()) return std::nullopt;
  return out;
}

std::string DISPNRRACH(const std::string& customer) {
  CustomerAccounts c(customer);
  // The failed opening has already been reported, so this leaves before the second alert.
  if (!c.a) return {};
  if (!c.inRange()) {
    data::alert("Brak rachunków dla "_cp + customer);
    return {};
  }
  xbase::AreaScope in(c.a->number());
  ui::DbList l;
  l.title = "Rachunki "_cp + customer;
  l.order = Value(2);
  l.prefix = c.key;
  xbase::Area* a = c.a;
  // The block holds a bare pointer into `c`, which is declared before the list and so outlives it.
  l.bLine = Value(eval::makeBlock([a](eval::Args&) { return Value(text::trim(fields::text(*a, "RACHUNEK"))); }));
  l.alwaysAsk = true;
  const int taken = ui::MYDBLIST(l);
  // The account is read from the record the list leaves current; any result but 1 or 2 gives an
  // empty text.
  return taken == 1 || taken == 2 ? text::trim(fields::text(*a, "RACHUNEK")) : std::string();
}

namespace {

std::string iddokumFn(std::optional<bool> original) { return IDDOKUM(original.value_or(false)); }
// Order and key go on as raw values, so wrong types end as false in seekIn; a third argument that
// is not logical counts as false.
Value softseekFn(eval::Args& a) { return Value(SOFTSEEK(a[0], a[1], a[2].isLogical() && a[2].logical())); }
Value hardseekFn(eval::Args& a) { return Value(HARDSEEK(a[0], a[1], a[2].isLogical() && a[2].logical())); }
Value getnrrachFn(const std::string& customer) {
  std::optional<std::vector<std::string>> accounts = GETNRRACH(customer);
  if (!accounts) return Value();
  return Value::array(std::vector<Value>(accounts->begin(), accounts->end()));
}
std::string dispnrrachFn(const std::string& customer) { return DISPNRRACH(customer); }

constexpr eval::FnRow kTurnoverLookups[] = {
    {"IDDOKUM", eval::typed<&iddokumFn>},
    {"RKB_USER_LEVEL", eval::typed<&RKB_USER_LEVEL>},
    {"SOFTSEEK", softseekFn},
    {"HARDSEEK", hardseekFn},
    {"GETNRRACH", eval::typed<&getnrrachFn>},
    {"DISPNRRACH", eval::typed<&dispnrrachFn>},
};

}  // namespace

void registerTurnoverLookups() { eval::registerFunctions(kTurnoverLookups); }

}  // namespace zux::payments
