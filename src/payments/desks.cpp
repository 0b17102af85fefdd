/*
 * Decides which cash desks and bank accounts the current user may use, and lets a contractor be
 * picked from a list. Each lookup opens its table for the length of the call and hands back copied
 * text. The check of a single desk and the listing of bank accounts share one permission test, so
 * both apply the same rules.
 */
#include "payments/desks.hpp"

#include <cctype>

#include "data/catalogue.hpp"
#include "payments/words.hpp"
#include "ui/lookups.hpp"
#include "data/open.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/xbase/area.hpp"
#include "session/login.hpp"

namespace zux::payments {

using eval::Value;
using namespace zux::literals;

namespace {

std::string textField(xbase::Area& a, const char* name) {
  if (a.fieldPos(name) == 0) return {};
  Value v = a.get(name);
  return v.isText() ? v.text() : std::string();
}

// A missing column (an older table) counts as set: the desk is active.
bool activeDesk(xbase::Area& a) { return a.fieldPos("AKTYWNY") == 0 || a.get("AKTYWNY").logical(); }

// The user's number among the desk's allowed users: the numbers written in the
// column, whatever separates them.
bool allowedUser(xbase::Area& a) {
  // Whole numbers are compared, so in a list such as "1;12" user 2 is not found, and "012" still
  // means 12. An empty list allows no one.
  std::string list = textField(a, "UZYTK");
  int me = std::atoi(text::trim(session::currentUser().number).c_str());
  for (std::size_t i = 0; i < list.size();) {
    if (!std::isdigit(static_cast<unsigned char>(list[i]))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < list.size() && std::isdigit(static_cast<unsigned char>(list[j]))) ++j;
    if (std::atoi(list.substr(i, j - i).c_str()) == me) return true;
    i = j;
  }
  return false;
}

// The desk's record in KASY (ordered by kind and code), current on success.
bool seekDesk(xbase::Area& a, const std::string& desk) {
  if (a.orderCount() == 0) return false;
  a.setOrder(1);
  int width = 3;
  // The key is padded to at least the width of the KASA column, so that a short code is not met by
  // a longer one beginning with it. fieldPos counts from 1, structure from 0.
  if (int pos = a.fieldPos("KASA")) width = std::max(width, a.structure()[std::size_t(pos - 1)].width);
  std::string code = text::padRight(text::trim(desk), width);
  return a.seek(Value("B" + code)) || a.seek(Value("K" + code));
}

bool deskAllowed(xbase::Area& a, std::string& message) {
  // The USER_RMOD right replaces only the entry in the user list; an inactive desk is refused even
  // then.
  if (!session::USER_RMOD(3, 3) && !allowedUser(a)) {
    message = "Brak uprawnień do kasy"_cp;
    return false;
  }
  if (!activeDesk(a)) {
    message = "Nieaktywna kasa lub rachunek bankowy";
    return false;
  }
  message.clear();
  return true;
}

}  // namespace

bool ALLOWKAMOD(const std::string& desk, std::string& message) {
  SuiteTable desks(kDesksNumber, "KA");
  if (!desks.area() || !seekDesk(*desks.area(), desk)) {
    message = "Brak kasy w kartotece";
    return false;
  }
  return deskAllowed(*desks.area(), message);
}

std::optional<std::vector<BankAccount>> usableBankAccounts() {
  SuiteTable desks(kDesksNumber, "KA");
  xbase::Area* a = desks.area();
  if (!a) return std::nullopt;
  std::vector<BankAccount> out;
  std::string message;
  for (a->goTop(); !a->eof(); a->skip()) {
    // A table without the CZYBANK column gives an empty list, which differs from nullopt for an
    // unreadable table.
    if (a->fieldPos("CZYBANK") == 0 || !a->get("CZYBANK").logical()) continue;
    if (!deskAllowed(*a, message)) continue;
    out.push_back({text::trim(textField(*a, "KASA")), text::trim(textField(*a, "NAZWA")),
                   text::trim(textField(*a, "WALUTA")), text::trim(textField(*a, "NRRACHB"))});
  }
  return out;
}

std::optional<Contractor> chooseContractor() {
  SuiteTable contractors(kContractorsNumber, "KL");
  xbase::Area* a = contractors.area();
  if (!a) return std::nullopt;
  xbase::AreaScope in(a->number());
  ui::DbList l;
  l.title = "Wykaz kontrahentów"_cp;
  l.header = text::padRight("Symbol", 15) + " " + text::padRight("Nazwa", 40) + " Numer";
  l.order = Value(1);
  // The block keeps a bare pointer to the area, valid because `contractors` outlives the list.
  l.bLine = Value(eval::makeBlock([a](eval::Args&) {
    return Value(text::padRight(textField(*a, "KLIENT"), 15) + " " +
                 text::padRight(text::trim(textField(*a, "NAZWA1")), 40) + " " +
                 text::trim(textField(*a, "NUMER_K")));
  }));
  l.alwaysAsk = true;
  int taken = ui::MYDBLIST(l);
  // Any other result counts as no choice. After 1 or 2 the fields are read from the record the
  // list left current, before the table is released.
  if (taken != 1 && taken != 2) return std::nullopt;
  Contractor c;
  c.symbol = text::trim(textField(*a, "KLIENT"));
  // Blank names are kept, so the vector has three entries in column order.
  for (const char* n : {"NAZWA1", "NAZWA2", "NAZWA3"}) c.names.push_back(text::trim(textField(*a, n)));
  c.account = SEEKACCOUNT(textField(*a, "KONTO")).account;
  return c;
}

namespace {

bool allowkamodFn(const std::string& desk, std::string& message) { return ALLOWKAMOD(desk, message); }

constexpr eval::FnRow kDeskFunctions[] = {
    {"ALLOWKAMOD", eval::typed<&allowkamodFn>},
};

}  // namespace

void registerDeskFunctions() { eval::registerFunctions(kDeskFunctions); }

}  // namespace zux::payments
