/*
 * Finds accounts, package lines and customers for the finance screens, and copies customer
 * addresses into the chart of accounts. The searches work on tables that are already open and
 * leave the record pointer on the hit; a miss puts the earlier record back. ADDKTR instead opens
 * its own tables, asks for the limits, lets copyCounterparties do the work and restores the
 * caller's area. Matching is mostly by prefix, through startsWith, while SEEKKTR demands the whole
 * customer number. Table orders are chosen by number, so the code depends on the sequence of each
 * table's indexes.
 */
#include "fintools/searches.hpp"

#include "data/account_code.hpp"
#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/widths.hpp"
#include "fintools/forms.hpp"
#include "fintools/lookups.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/account_lists.hpp"
#include "session/plan.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/support.hpp"

namespace zux::data {

using namespace zux::literals;
using eval::Value;

namespace {

// An empty prefix matches every text; findPackageLine relies on this to ignore criteria left
// blank.
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The text without its trailing zeros.
std::string ZEROTRIM(const std::string& s) { return s.substr(0, s.find_last_not_of('0') + 1); }

// The length of the synthetic part at the start of an account, 3 when the setting is missing.
int memsynt() { return int(globals::number("MEMSYNT").value_or(3)); }

// The list key of an account field: the chart's accounts (or the plan's synthetic
// accounts) from the plan of accounts, which sits above the finance tools.
eval::BlockPtr accountLookup(bool synthetic) {
  // The flag is captured by value because the block outlives this call. At run time it gets the
  // edited field as its first argument, and it reports the function as unavailable when the plan
  // module has not installed the wanted list.
  return eval::makeBlock([synthetic](eval::Args& a) {
    console::Get* field = a.size() > 0 ? a[0].as<console::Get>().get() : nullptr;
    const session::AccountLists& lists = session::accountLists();
    if (synthetic ? !lists.syntheticAccounts : !lists.chartAccounts) {
      ui::notAvailable();
      return Value(false);
    }
    if (synthetic) return Value(lists.syntheticAccounts(field));
    return Value(lists.chartAccounts(field, ""));
  });
}

}  // namespace

// ---------------------------------------------------------------------------
void SZUK_EWE(const std::string& kind) {
  auto& ws = xbase::workspace();
  int start = ws.current();
  // A current area with the alias DEFPLK is searched itself; from any other area the search goes
  // to KSO, and ends silently if that is not open.
  bool plan = ws.used(start) && ws.area().alias() == "DEFPLK";
  xbase::Area* a = plan ? &ws.area() : ws.find("KSO");
  if (!a) return;
  ws.select(a->number());
  uint32_t recno = a->recno();
  // Shift+Tab leaves the question for the next order of the table, asked anew.
  bool nextOrder = false;
  // The block refers to local variables of this function, so the key must get its old action back
  // before they disappear. The guard below does that on every way out.
  const Value saved = ui::SAVESETKEY(Value::array({Value(console::K_SH_TAB)}), Value(eval::makeBlock([&](eval::Args&) {
                                       nextOrder = true;
                                       ui::READKILL();
                                       return Value();
                                     })));
  os::ScopeGuard keyBack([&] { ui::RESTSETKEY(saved); });
  bool byAccount = false;
  forms::Slot wanted;
  int ok = 0;
  do {
    // Steps through the orders in a circle: with three orders 1 goes to 2, 2 to 3 and 3 back to 1.
    // The max keeps the division from meeting zero when the table has no orders.
    if (nextOrder) a->setOrder(a->order() % std::max(1, a->orderCount()) + 1);
    nextOrder = false;
    // The key expression of the active order decides what is asked: an account if it mentions
    // KONTO, otherwise a short name if it mentions SKROT, otherwise a name. Prompt, width, picture
    // and lookup all follow from this.
    std::string key = eval::upper(a->orderKey());
    byAccount = key.find("KONTO") != std::string::npos;
    bool byShort = key.find("SKROT") != std::string::npos;
    int width = byAccount ? dlK() : byShort ? 8 : dlN();
    wanted = forms::slot(Value(std::string(std::size_t(std::max(1, width)), ' ')));
    std::string prompt = byAccount ? "Szukane konto" : byShort ? "Szukany skrót  konta"_cp : "Szukana nazwa konta";
    std::string picture = byAccount || !byShort ? "@!" : "";
    // A name field wider than 75 characters scrolls within 75 columns, so it fits on the screen.
    if (!byAccount && !byShort && width > 75) picture = "@!S75";
    forms::Field f = forms::entry(0, wanted, "cSzuk", prompt + ": ", picture, {},
                                  byAccount ? accountLookup(false) : nullptr);
    ok = forms::ask("TAB       -lista wg;Shift+Tab -zmiana kolejności wg"_cp, {f});
  } while (nextOrder);
  std::string message = "Zbiór nie zawiera szukanej pozycji."_cp;
  if (ok != 0) {
    std::string text = eval::upper(text::trim(wanted->text()));
    // The text is trimmed and in capitals, so it is a prefix of the key. The result of the seek is
    // read from eof() below, not from the return value.
    a->seek(Value(text));
    if (kind == "RO" && !a->eof()) {
      // Settlement accounts only: past the others while they still match.
      while (!a->eof() && startsWith(a->get("KONTO").text(), text)) {
        if (session::ROZRACH(a->get("KONTO").text())) break;
        a->skip();
      }
      if (a->eof() || !startsWith(a->get("KONTO").text(), text)) {
        // Moving past the last record turns "found, but not a settlement account" into the same
        // state as "not found", so the branch below warns and goes back to the old record for
        // both.
        a->goTo(a->recCount() + 1);
        message = "Konto nie jest rozrachunkowe.";
      }
    }
    if (a->eof()) {
      warning(message);
      a->goTo(recno);
    }
  }
  // The table returns to order 1, whichever order it had on entry or was reached with Shift+Tab,
  // also after Esc.
  a->setOrder(1);
  // These kinds get their own area back; for other kinds the searched table stays selected.
  if (kind == "RO" || kind == "OR1" || kind == "OM1") ws.select(start);
}

// ---------------------------------------------------------------------------
bool findPackageLine(const std::string& account, const std::string& settlement, const std::string& document) {
  // Without this check three empty criteria would match the first line tried.
  if (account.empty() && settlement.empty() && document.empty()) return false;
  auto& ws = xbase::workspace();
  xbase::Area* lines = ws.find("PACZKA");
  if (!lines) return false;
  xbase::Area* headers = ws.find("DOWOD");
  uint32_t lineRec = lines->recno(), headRec = headers ? headers->recno() : 0;
  int lineOrder = lines->order();
  // The document is the leading criterion when given, through order 1; otherwise the account leads
  // through order 2. The remaining criteria are tested line by line.
  lines->setOrder(document.empty() ? 2 : 1);
  lines->seek(Value(document.empty() ? account : document));
  bool found = false;
  for (; !lines->eof(); lines->skip()) {
    std::string nr = lines->get("NRDOW").text(), konto = lines->get("KONTO").text();
    // Lines with the same leading prefix stand together in the chosen order, so the first one that
    // no longer matches ends the search.
    if (!(document.empty() ? startsWith(konto, account) : startsWith(nr, document))) break;
    if (startsWith(nr, document) && startsWith(konto, account) && startsWith(lines->get("FAKTURA").text(), settlement)) {
      found = true;
      break;
    }
  }
  if (found) {
    // On success the header table follows to the line's document, and PACZKA keeps the order used
    // for the search.
    if (headers) headers->seek(lines->get("NRDOW"));
    return true;
  }
  // A miss leaves no trace: the order is put back first, then the records of both tables.
  lines->setOrder(lineOrder);
  lines->goTo(lineRec);
  if (headers) headers->goTo(headRec);
  return false;
}

// True means that PACZKA now stands on the found line. Esc and an entirely blank form both give
// false without a message; only a real miss shows the box.
bool SZUK_EWP() {
  forms::Slot account = forms::slot(Value(std::string(std::size_t(std::max(1, dlK())), ' ')));
  forms::Slot settlement = forms::slot(Value(std::string(std::size_t(std::max(1, dlF())), ' ')));
  forms::Slot document = forms::slot(Value(std::string(std::size_t(std::max(1, dlD())), ' ')));
  int ok = forms::ask("Parametry wyszukiwania",
                      {forms::entry(0, account, "cKonto", "  Podaj numer konta: ", "@!", "FK_KONTO",
                                    accountLookup(false)),
                       forms::entry(1, settlement, "cFakt", "i/lub identyf.rozr.: ", "@!", "FK_SFAKT",
                                    lookupInto(&SZUKIDEN)),
                       forms::entry(2, document, "cDow", "i/lub symbol dowodu: ", "@!", "FK_NRDOW",
                                    lookupInto(&TAB_DOW))});
  if (ok == 0) return false;
  std::string a = data::AccountCode::given(account->text()).characters(), s = text::trim(settlement->text()),
              d = text::trim(document->text());
  if (a.empty() && s.empty() && d.empty()) return false;
  if (findPackageLine(a, s, d)) return true;
  ui::alertBox("Brak pozycji");
  return false;
}

// ---------------------------------------------------------------------------
bool SEEKKTR(xbase::Area& customers, const std::string& analyticIn) {
  // The customer's number is the analytic part without its trailing zeros:
  // the account ...0001500 names the customer 00015.
  const std::string number = ZEROTRIM(text::trim(analyticIn));
  if (number.empty()) return false;
  // The key is padded to the full field width, so the seek for 00015 cannot stop at 000151. The
  // comparison after the seek confirms the whole number again. The customers table must already be
  // in the order keyed by NUMER_K, since no order is set here.
  int width = 0;
  for (const auto& f : customers.structure())
    if (f.name == "NUMER_K") width = f.width;
  std::string key = number;
  if (width > 0) key.resize(std::size_t(width), ' ');
  return customers.seek(Value(key)) && text::trim(customers.get("NUMER_K").text()) == number;
}

namespace {
constexpr const char* kCounterpartyFields[] = {"NAZWA1", "NAZWA2", "NAZWA3", "KOD_POCZ", "MIASTO", "ULICA"};
}  // namespace

// Fields missing from the table are left out of the list, so customer tables with fewer address
// fields work too.
std::vector<std::pair<std::string, Value>> counterpartyAddress(xbase::Area& customers) {
  std::vector<std::pair<std::string, Value>> address;
  for (const char* f : kCounterpartyFields)
    if (customers.fieldPos(f)) address.emplace_back(f, customers.get(f));
  return address;
}

// Returns the number of accounts written, or -1 when a table is not open or no account starts with
// the synthetic one. Accounts without a customer, outside the range or not lockable are passed
// over without being counted.
long copyCounterparties(const CounterpartyCopy& c) {
  auto& ws = xbase::workspace();
  xbase::Area* kso = ws.find("KSO");
  xbase::Area* kl = ws.find("KL");
  if (!kso || !kl) return -1;
  std::string synt = text::trim(c.synthetic);
  kso->setOrder(1);
  // SEEKKTR searches in the order it finds, so this one has to be set before the loop. Both tables
  // keep these orders afterwards.
  kl->setOrder(7);
  if (!kso->seek(Value(synt))) return -1;
  std::string from = text::trim(c.from), to = text::trim(c.to);
  std::size_t cut = std::size_t(std::max(0, memsynt()));
  long count = 0;
  for (; !kso->eof() && startsWith(kso->get("KONTO").text(), synt); kso->skip()) {
    std::string account = text::trim(kso->get("KONTO").text());
    // With a synthetic length of 3, account 2010001500 gives the analytic part 0001500, which
    // SEEKKTR reduces to customer 00015. An account no longer than the synthetic part gives an
    // empty text and is skipped.
    std::string analytic = account.size() > cut ? account.substr(cut) : std::string();
    uiCmt("Szukanie konta: " + account);
    if (!SEEKKTR(*kl, analytic)) continue;
    std::string code = text::trim(kl->get("KLIENT").text());
    // The limits are inclusive and compared as text: up to "D" takes "D" but not "DA", and "10"
    // comes before "9". An empty limit leaves that side open.
    if (!from.empty() || !to.empty())
      if (code < from || (!to.empty() && code > to)) continue;
    uiCmt("Kontrahent: " + code);
    // LOCKREC is given no table, so KSO has to be the selected area when it is called.
    ws.select(kso->number());
    if (!LOCKREC(false)) continue;
    // A single filled address field makes the account count as filled, and it is then left alone
    // unless replacing was asked for.
    bool empty = true;
    for (const char* f : kCounterpartyFields)
      if (kso->fieldPos(f) && !text::trim(kso->get(f).text()).empty()) empty = false;
    if (c.replace || empty) {
      for (const auto& [f, v] : counterpartyAddress(*kl))
        if (kso->fieldPos(f)) kso->put(f, v);
      // Written out before the lock is released, so another station that locks the record next
      // finds the new address.
      kso->commit();
      ++count;
    }
    kso->unlock(kso->recno());
  }
  uiCmt("");
  return count;
}

void ADDKTR() {
  // The customers table belongs to the suite's customer module.
  if (!TAVOFILE(33)) {
    ui::notAvailable();
    return;
  }
  // The caller's area is saved before the tables are opened, and RAREA brings it back on both the
  // failed and the normal path.
  SavedArea caller = SAREA();
  if (!TAVOOPENALL({131, 33})) {
    RAREA(caller);
    return;
  }
  int synt = std::max(1, memsynt());
  forms::Slot account = forms::slot(Value(std::string(std::size_t(synt), ' ')));
  forms::Slot from = forms::slot(Value(std::string(15, ' ')));
  forms::Slot to = forms::slot(Value(std::string(15, ' ')));
  forms::Slot replace = forms::slot(Value(false));
  int ok = forms::ask("Parametry przetwarzania",
                      {forms::entry(0, account, "cKonto", "     Ograniczenie do konta: ", "@!", {},
                                    accountLookup(true)),
                       forms::entry(1, from, "cOd", "                Od klienta: ", "@!"),
                       forms::entry(2, to, "cDo", "                Do klienta: ", "@!"),
                       forms::checkBox(3, replace, "lZast", " Zastępować istniejące dane: "_cp)});
  // Esc skips only the copying; the tables are still closed and the area restored below.
  if (ok != 0) {
    long n = copyCounterparties({account->text(), from->text(), to->text(), replace->logical()});
    if (n < 0) ui::alertBox("Brak określonych kont syntetycznych"_cp);
    else if (n == 0) ui::alertBox("Brak kontrahentów do przeniesienia danych."_cp);
    else ui::alertBox("Wykonano przenoszenie danych dla "_cp + eval::strNumber(double(n), 8, 0) + " kontrahentów."_cp);
  }
  TAVOCLOSEALL({131, 33});
  RAREA(caller);
}

namespace {
// The form callable by name works on the open KL table in its current order, gives false when KL
// is not open, and leaves KL on the record found.
bool seekktrFn(const std::string& analytic) {
  xbase::Area* kl = xbase::workspace().find("KL");
  return kl && SEEKKTR(*kl, analytic);
}
}  // namespace

namespace {

constexpr eval::FnRow kSearchFunctions[] = {
    {"SZUK_EWE", eval::typed<&SZUK_EWE>},
    {"SZUK_EWP", eval::typed<&SZUK_EWP>},
    {"ADDKTR", eval::typed<&ADDKTR>},
    {"SEEKKTR", eval::typed<&seekktrFn>},
};

}  // namespace

// Must run before a menu or an expression calls these searches by name.
void registerSearchFunctions() { eval::registerFunctions(kSearchFunctions); }

}  // namespace zux::data
