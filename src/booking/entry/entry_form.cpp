/*
 * Runs the entry form for a package's documents: a header box, a list of the current document's
 * lines, a footer with its sums, and a box for adding or changing a position. FKPC_DM opens the
 * tables, settles on a first document, puts its own blocks into the slots of the register engine
 * and hands control to NFORM. From then on the engine calls the blocks, which share one FormRun
 * through t_run; run().header names the current document and the list's scope follows it. A
 * position travels from PACZ_GET in slot 9 to PACZ_BREPLACE in slot 14, and for a new one the
 * append must be prepared in between.
 */
#include "booking/entry/entry_form.hpp"

#include <algorithm>
#include <map>

#include "accounts/checks.hpp"
#include "accounts/places.hpp"
#include "accounts/searches.hpp"
#include "accounts/window.hpp"
#include "booking/check/check.hpp"
#include "booking/entry/entry.hpp"
#include "booking/entry/entry_dialogs.hpp"
#include "booking/entry/entry_headers.hpp"
#include "booking/entry/entry_helpers.hpp"
#include "booking/entry/form_internal.hpp"
#include "booking/entry/lines_internal.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "data/account_code.hpp"
#include "data/by_name.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/periods.hpp"
#include "data/trace.hpp"
#include "fintools/balances.hpp"
#include "fintools/searches.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/form.hpp"
#include "registers/stack.hpp"
#include "session/login.hpp"
#include "session/module.hpp"
#include "session/plan.hpp"
#include "session/reporting.hpp"
#include "session/session.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/support.hpp"

namespace zux::booking {

using eval::Args;
using eval::Value;
using namespace zux::literals;

namespace {

// The engine hands these numbers back to the opening block in slot 1, which picks the lines or the
// headers by them, so they must agree with d.table and d.nTable in FKPC_DM.
constexpr int kLinesTable = 135;
constexpr int kHeadersTable = 502;
// The entry's key among the registers.
constexpr int kStackKey = -11;
// The session dictionary key under which a form closed from outside leaves its
// document (the headers' work area).
const char* const kRememberedDocument = "502";
constexpr int kTop = 8, kBottom = 17;
// The top row of the position box, which covers the lower rows of the list.
constexpr int kBoxTop = 14;
// The footer takes four rows: 19 and 20 for the current line, 21 and 22 for the sums. The position
// box reaches down to row 20, so the sums stay visible while a position is typed.
constexpr int kFooterRow = 19;
// Six digits, as in the "999999" picture of the number field.
constexpr long kLastNrPoz = 999999;

// A setting that is missing counts as switched off.
bool setting(const char* name) { return data::globals::logical(name).value_or(false); }
std::string amountPicture() { return data::globals::text("MEMWAR").value_or("@E 99,999,999,999.99"); }
std::string money(double v) { return eval::transform(Value(v), amountPicture()); }
// A variable that is unset or holds another type reads as empty text, so callers need no type
// check of their own.
std::string textOf(const Value& v) { return v.isText() ? v.text() : std::string(); }
bool escaped() { return console::lastKey() == console::K_ESC; }

Value block(std::function<Value(Args&)> fn) { return Value(eval::makeBlock(std::move(fn))); }

using Slot = entry::Cell;
using entry::variable;
using entry::fieldRule;
void refuse(const std::string& message) { data::alert(message); }

// ---------------------------------------------------------------------------
// The running form.
struct FormRun {
  std::string folder;
  HeaderContext ctx;
  // Both pointers belong to the workspace, not to the form. They are looked up again by alias
  // after a change of package, and the lines also after reindexing.
  xbase::Area* lines = nullptr;
  xbase::Area* headers = nullptr;
  DocumentHeader header;
  // Empty while a position is being added. Slot 14 relies on this to tell an addition from a
  // change.
  std::optional<LoadedPosition> loaded;
  // Filled by slot 9 and used up by slot 14; empty means there is nothing to save.
  std::optional<PositionValues> entered;
  uint32_t opened = 0;  // the record the position box was opened on
  bool addedInRun = false;  // a position was saved since "Dopisz" began
  bool prepared = false;    // the lines locked and noted for the engine's append
};
// Points to the FormRun on the stack of the running FKPC_DM and is null when no form runs. A form
// started inside another one puts the outer pointer back when it ends.
thread_local FormRun* t_run = nullptr;

// May be called only while a form runs, as the pointer is not tested.
FormRun& run() { return *t_run; }

DocumentHeader headerOfRecord(xbase::Area& headers) {
  DocumentHeader h;
  // Only the number is trimmed, as it is compared and sought in many places; journal and user keep
  // their stored width.
  h.nrdow = text::rtrim(headers.get("NRDOW").text());
  h.dataK = headers.get("DATA_K").date();
  h.dataDow = headers.get("DATA_DOW").date();
  h.journal = headers.get("DZIENNIK").text();
  h.user = headers.get("NR_UZYTK").text();
  return h;
}

// The header record of the number made current (the headers in order 1).
bool toHeader(const std::string& nrdow) {
  xbase::Area& h = *run().headers;
  h.setOrder(1);
  // On a miss run().header and NNRDOW keep their old values although the headers have been sought,
  // so callers show the document only after true.
  if (!h.seek(Value(entry::docText(h, nrdow)))) return false;
  run().header = headerOfRecord(h);
  eval::varSet("NNRDOW", Value(run().header.nrdow));
  return true;
}

// The number of the package's first document ("" when it has none).
std::string firstDocument() {
  // An empty result also serves as the starting number when FKPC_DM asks for a first header.
  xbase::Area& h = *run().headers;
  entry::Place keep(h);
  h.setOrder(1);
  h.goTop();
  return h.eof() ? std::string() : text::rtrim(h.get("NRDOW").text());
}

// Shows the current document: its header, its lines from the first, the footer.
void showDocument() {
  showHeader(run().header);
  // The register calls below are given no table, so the lines have to be the selected area first;
  // otherwise the part of the headers would be moved and redrawn.
  xbase::workspace().select(run().lines->number());
  registers::F_HOME();
  registers::SETPOSITION(0);
  registers::F_REDISP();
}

}  // namespace

// ---------------------------------------------------------------------------
// The footer.

void showFooter(xbase::Area& lines, const std::string& nrdow) {
  const std::string colour = ui::C_S();
  const int width = entry::fieldWidth(lines, "KONTO");
  console::scroll(kFooterRow, 1, kFooterRow + 1, 78);
  std::string contra, name, delivery, k4, tresc, ident;
  eval::Date dataOp;
  // With an empty document, or the cursor on a line of another one, the line fields are shown
  // blank. The sums are still worked out from the number alone.
  const bool onLine = !lines.eof() && text::rtrim(lines.get("NRDOW").text()) == text::rtrim(nrdow);
  if (onLine) {
    long nrPoz = long(lines.get("NR_POZ").number());
    long partner = long(lines.get("KOL_POZP").number());
    // A partner of 0 means the line has no counterpart. Otherwise the contra account is that of
    // the line with the same NR_POZ and this sub-position.
    if (partner) contra = data::AccountCode::stored(GETKP(nrdow, nrPoz, partner)).shown();
    // NAZWA is optional in the lines table: without the field neither the name nor its label is
    // drawn.
    if (lines.fieldPos("NAZWA")) name = text::rtrim(lines.get("NAZWA").text());
    delivery = text::rtrim(lines.get("DOSTAWA").text());
    k4 = data::AccountCode::stored(lines.get("KONTO4").text()).shown();
    tresc = text::rtrim(lines.get("TRESC").text());
    ident = text::rtrim(lines.get("FAKTURA").text());
    dataOp = lines.get("DATA_OP").date();
  }
  ui::put(kFooterRow, 1, "K-to przec.: " + text::padRight(contra, width), colour);
  if (lines.fieldPos("NAZWA")) ui::put(kFooterRow, 15 + width, "Nazwa: " + name.substr(0, 30), colour);
  if (!k4.empty()) ui::put(kFooterRow, 56, "Konto 4-ki: " + k4.substr(0, 10), colour);
  // The footer gives what the list row leaves out: drawLineRow shows the text with MEMTYPE on, and
  // the operation date and identifier with it off.
  if (setting("MEMTYPE")) {
    ui::put(kFooterRow + 1, 1, "Data oper. " + eval::dtoc(dataOp) + "  Ident. rozr. " + ident.substr(0, 20), colour);
  } else {
    ui::put(kFooterRow + 1, 1, "Treść "_cp + tresc.substr(0, 50), colour);
  }
  ui::put(kFooterRow + 1, 60, "Dost.: " + delivery.substr(0, 11), colour);

  // Summed afresh at every movement (one buffered pass, under a millisecond for
  // thousands of lines): another station's changes to the document show at once.
  DocumentSums s = documentSums(lines, nrdow);
  console::scroll(kFooterRow + 2, 1, kFooterRow + 3, 78);
  ui::put(kFooterRow + 2, 1, "Winien:" + money(s.debit), colour);
  ui::put(kFooterRow + 2, 28, "Ma:" + money(s.credit), colour);
  // Debit less credit, without off-balance amounts: 100.00 against 150.00 shows -50.00, and a
  // document in balance shows zero.
  ui::put(kFooterRow + 2, 52, "Saldo:" + money(s.debit - s.credit), colour);
  ui::put(kFooterRow + 3, 1, "Pozabilan.:" + money(s.offDebit) + " " + money(s.offCredit), colour);
}

// ---------------------------------------------------------------------------
// Accounts of the position box.

bool F_KONTO(std::string& account) {
  // The padded form is written back into `account` before the checks, so the caller's text may
  // have changed even when the answer is false. Text that is no account code is refused at once.
  std::optional<std::string> padded = padAccount(account);
  if (!padded) return false;
  account = *padded;
  // An empty account passes here; whether one may stay empty is for the field rules and
  // positionRefusal to decide.
  if (account.empty()) return true;
  if (!accounts::SPR_KSO(account, "", accounts::accountNameQuestion())) return false;
  // Only with MEMKSO on must the account stand in the chart, and then only if the chart table can
  // be had.
  if (!setting("MEMKSO")) return true;
  xbase::Area* chart = accounts::chartTable();
  if (!chart) return true;
  entry::Place keep(*chart);
  chart->setOrder(1);
  return chart->seek(Value(account));
}

// Offers the unsettled items of the settlement accounts typed so far and returns the identifier
// picked. None comes back when neither account is a settlement one, when nothing is open or when
// the choice is left.
std::optional<std::string> settlementLookup(const std::string& debit, const std::string& credit) {
  const bool d = !text::trim(debit).empty() && session::ROZRACH(debit);
  const bool c = !text::trim(credit).empty() && session::ROZRACH(credit);
  xbase::Area* items = xbase::workspace().find("ROZLICZ");
  if (!items || (!d && !c)) return std::nullopt;
  // Both settlement accounts: the items of every account.
  const std::string account = d && c ? std::string() : text::rtrim(d ? debit : credit);
  struct Item {
    double debit = 0, credit = 0;
    std::string tresc;
  };
  std::map<std::string, Item> open;
  {
    entry::Place keep(*items);
    items->setOrder(1);
    if (account.empty()) items->goTop();
    else items->seek(Value(account), true);
    for (; !items->eof(); items->skip()) {
      // The items run in account order, so the first one that no longer begins with the account
      // ends the walk.
      if (!account.empty() && items->get("KONTO").text().rfind(account, 0) != 0) break;
      // Items are grouped by identifier alone, so in a walk over every account the same identifier
      // is summed across accounts.
      Item& i = open[items->get("FAKTURA").text()];
      (items->get("STR").text() == "W" ? i.debit : i.credit) += items->get("WARTOSC").number();
      if (i.tresc.empty()) i.tresc = text::rtrim(items->get("TRESC").text());
    }
  }
  std::vector<std::string> labels, keys;
  for (const auto& [key, i] : open) {
    // Rounding comes before the test because sums of doubles rarely cancel exactly: 0.1 + 0.2 -
    // 0.3 is not quite zero. An item of 100 with 60 paid stays in the list.
    if (eval::xround(i.debit - i.credit, 2) == 0) continue;
    // Keys and labels are filled side by side, so answer n of the 1-based choice belongs to keys[n
    // - 1].
    keys.push_back(key);
    labels.push_back(text::padRight(key, 20) + money(i.debit) + money(i.credit) + " " + i.tresc.substr(0, 20));
  }
  if (labels.empty()) return std::nullopt;
  int n = ui::alertChoice("Podpowiedź z rozrachunków dla konta "_cp + (account.empty() ? text::rtrim(debit) : account) +
                              ".",
                          labels, 1, "Ident.rozrach.      Kwota WN            Kw. MA              Treść"_cp);
  if (n < 1 || n > int(keys.size())) return std::nullopt;
  return keys[std::size_t(n - 1)];
}

// ---------------------------------------------------------------------------
// The position box.

std::optional<PositionValues> PACZ_GET(xbase::Area& lines, const DocumentHeader& header, bool adding,
                                       std::optional<LoadedPosition>& loaded) {
  // Lets the user edit a copy of the position and returns it; nothing is written to the table
  // here. `lines` is moved about to collect values but stands on record `at` again on return,
  // whether the box is confirmed or left with Esc.
  const int width = entry::fieldWidth(lines, "KONTO");
  const bool repeat = setting("MEMPOWT");
  const bool automat = setting("MEMAUTO");
  const uint32_t at = lines.recno();
  const bool onLine = !lines.eof() && text::rtrim(lines.get("NRDOW").text()) == text::rtrim(header.nrdow);

  PositionValues v;
  v.nrdow = header.nrdow;
  // Cleared first, so that a value left from an earlier change cannot make an addition look like a
  // change.
  loaded.reset();
  if (!adding) {
    loaded = WEZ_1POZ(lines, at);
    v.nrPoz = loaded->nrPoz;
  } else {
    long last = lastPositionNumber(lines, header.nrdow);
    // After position 12 the box offers 13. After 999999 the message appears and the box opens with
    // 999999 in the field.
    v.nrPoz = last + 1;
    if (v.nrPoz > kLastNrPoz) {
      refuse("Za duży nr pozycji !"_cp);
      v.nrPoz = kLastNrPoz;
    }
  }
  // Taken from the position as it was stored, not from what is typed, so the field rules keep one
  // answer for the whole box.
  const bool costChanged = loaded && loaded->cost;
  // The position the fields are filled from: the edited one on a change, the cursor's one on an
  // addition with MEMPOWT on, and none otherwise. The reads further down rely on `lines` standing
  // on its first record.
  std::optional<LoadedPosition> shown = loaded;
  if (adding && repeat && onLine) shown = WEZ_1POZ(lines, at);
  if (shown) lines.goTo(shown->first);
  // Accounts: remembered ones with MEMPOWT unless the cursor's position differs.
  std::string rw = textOf(eval::varValue("R_KONTOW").value_or(Value(""))),
              rm = textOf(eval::varValue("R_KONTOM").value_or(Value("")));
  if (!adding) {
    v.debit = loaded->debit;
    v.credit = loaded->credit;
    v.konto4 = loaded->konto4;
  } else if (repeat) {
    // If the remembered debit is 401 and the cursor's position has 402, the accounts of that
    // position are offered. The remembered pair is used when both accounts agree with it, or when
    // there is no position to look at. KONTO4 is not carried over to an addition.
    if (shown && (text::trim(rw).empty() || text::trim(rm).empty() || text::rtrim(shown->debit) != text::rtrim(rw) ||
                  text::rtrim(shown->credit) != text::rtrim(rm))) {
      v.debit = shown->debit;
      v.credit = shown->credit;
    } else {
      v.debit = rw;
      v.credit = rm;
    }
  }
  // A new position takes journal, dates and user from the header, while a change keeps what its
  // own record holds.
  if (adding) {
    v.journal = header.journal;
    v.dataK = header.dataK;
    v.dataDow = header.dataDow;
    v.user = header.user;
  } else {
    v.journal = lines.get("DZIENNIK").text();
    v.dataK = lines.get("DATA_K").date();
    v.dataDow = lines.get("DATA_DOW").date();
  }
  if ((!adding || repeat) && shown) {
    v.amount = lines.get("WARTOSC").number();
    v.faktura = lines.get("FAKTURA").text();
    v.dostawa = lines.get("DOSTAWA").text();
    v.tresc = lines.get("TRESC").text();
    v.dataOp = lines.get("DATA_OP").date();
  }
  // An empty operation date falls back to the document date, so the field normally opens filled.
  if (v.dataOp.empty()) v.dataOp = adding ? header.dataDow : v.dataDow;
  lines.goTo(at);

  // The box.
  constexpr int top = kBoxTop, left = 1, bottom = 20, right = 78;
  std::string under = console::saveScreen(top, left, bottom, right);
  // The guard puts the covered screen back on each way out, Esc included.
  os::ScopeGuard back([&] { console::restScreen(top, left, bottom, right, under); });
  const std::string colour = ui::C_S();
  console::scroll(top, left, bottom, right);
  console::boxSingle(top, left, bottom, right, colour);
  ui::put(top, left + 2,
          adding ? "DOPISYWANIE  POZYCJI"
                 : (costChanged && automat ? "AKTUALIZACJA POZYCJI KOSZTOWEJ:" : "AKTUALIZACJA POZYCJI:"),
          colour);
  ui::put(top + 1, left + 1, "         LP     KONTO WN            KONTO MA                 WARTOŚĆ"_cp, colour);
  const int row = top + 2;
  const int tWidth = entry::fieldWidth(lines, "TRESC");
  // The fields are shared pointers, so the blocks below can copy them by value and still see and
  // change the same text as the others.
  Slot nr = std::make_shared<Value>(Value(double(v.nrPoz), 6, 0));
  // The accounts stand in their fields as the books show them.
  auto shownIn = [width](const std::string& account) {
    return Value(text::padRight(data::AccountCode::stored(account).shown(), width));
  };
  Slot kw = std::make_shared<Value>(shownIn(v.debit));
  Slot k4 = std::make_shared<Value>(shownIn(v.konto4));
  Slot km = std::make_shared<Value>(shownIn(v.credit));
  // An account field's code as the ledger stores it (the text as it stands
  // when it is no code: its check refuses it).
  auto ledgerOf = [](const Slot& field) { return padAccount(textOf(*field)).value_or(text::rtrim(textOf(*field))); };
  Slot amount = std::make_shared<Value>(Value(v.amount, 17, 2));
  Slot dataOp = std::make_shared<Value>(Value(v.dataOp));
  Slot faktura = std::make_shared<Value>(Value(text::padRight(v.faktura, entry::fieldWidth(lines, "FAKTURA"))));
  Slot dostawa = std::make_shared<Value>(Value(text::padRight(v.dostawa, entry::fieldWidth(lines, "DOSTAWA"))));
  Slot tresc = std::make_shared<Value>(Value(text::padRight(v.tresc, tWidth)));

  // Worked out anew at each call, as the debit account may change while the box is open.
  auto costDebit = [=] { return data::KONTOKOSZT(ledgerOf(kw)); };
  // The values as typed so far, for the field rules.
  auto typed = [=, base = v] {
    PositionValues t = base;
    t.debit = text::rtrim(ledgerOf(kw));
    t.credit = text::rtrim(ledgerOf(km));
    t.konto4 = text::rtrim(ledgerOf(k4));
    t.amount = amount->number();
    t.dataOp = dataOp->isDate() ? dataOp->date() : eval::Date{};
    t.tresc = textOf(*tresc);
    return t;
  };
  // A field refused by its rule with the rule's message.
  auto ruled = [=](const char* field) {
    // An empty message from fieldRefusal means the field is accepted.
    std::string m = fieldRefusal(field, typed(), costChanged);
    if (m.empty()) return true;
    refuse(m);
    return false;
  };
  auto showK4Label = [&, colour](bool on) {
    // Both texts are eleven characters long, so the blank one wipes the label completely.
    ui::put(row + 1, left + 4, on ? "Konto 4-ki:" : "           ", colour);
  };
  showK4Label(!text::trim(v.konto4).empty());

  std::vector<console::GetPtr> gets;
  auto nrGet = ui::GETNEW(row, left + 9, variable(nr), "r_nrpoz", "999999");
  nrGet->postBlock = fieldRule([](console::Get& g) { return g.varGet().number() > 0; });
  ui::GETCARGOPREPARE(nrGet, "FKP_NRPOZ");
  gets.push_back(nrGet);

  auto accountCheck = [width](console::Get& g) {
    // On success the field is rewritten in the form the books show, padded to its width, and drawn
    // again, so the user sees the account that was understood.
    std::string a = textOf(g.varGet());
    if (!F_KONTO(a)) return false;
    g.varPut(Value(text::padRight(data::AccountCode::stored(a).shown(), width)));
    g.reset();
    g.display();
    return true;
  };
  auto chartList = [](Args& a) {
    if (auto g = a[0].as<console::Get>()) accounts::SZUKKONTO(g.get(), text::trim(g->buffer()));
    return Value();
  };
  auto kwGet = ui::GETNEW(row, left + 16, variable(kw), "r_kontow");
  kwGet->postBlock = fieldRule([=, &showK4Label](console::Get& g) {
    const bool cost = costDebit();
    // A stored cost position must keep a cost account as its debit side, so another account is
    // refused before the label or KONTO4 is touched.
    if (costChanged && !cost) {
      refuse("Jest to aktualizacja poz. kosztowej.;Konto WN powinno być kontem kosztowym."_cp);
      return false;
    }
    const bool label = cost && automat;
    showK4Label(label);
    // When the label goes, KONTO4 is emptied too, so a value typed for an earlier debit account is
    // not saved with the new one.
    if (!label) *k4 = Value(std::string(std::size_t(width), ' '));
    return accountCheck(g);
  });
  ui::GETCARGOPREPARE(kwGet, "FKP_KWN", {}, {}, nullptr, eval::makeBlock(chartList));
  gets.push_back(kwGet);

  auto k4Get = ui::GETNEW(row + 1, left + 16, variable(k4), "r_konto4");
  k4Get->preBlock = fieldRule([=](console::Get& g) {
    // Returning false skips the field: it is entered only for a cost debit account, and on a
    // change only if the position was a cost one already.
    if (!costDebit() || !(adding || costChanged)) return false;
    // An empty field offers the class "4", the cursor after it.
    if (text::trim(textOf(g.varGet())).empty()) {
      g.varPut(Value(text::padRight("4", width)));
      g.focusPos = 2;
    }
    return true;
  });
  k4Get->postBlock = fieldRule([=](console::Get& g) {
    // The "4" offered and left alone is no account.
    if (text::rtrim(textOf(g.varGet())) == "4" && !costChanged) g.varPut(Value(std::string(std::size_t(width), ' ')));
    // The rule is asked before the account check, because an empty field is let through below and
    // only the rule can demand a value.
    if (!ruled("r_konto4")) return false;
    return text::trim(textOf(g.varGet())).empty() || accountCheck(g);
  });
  ui::GETCARGOPREPARE(k4Get, "FKP_KO4", {}, {}, nullptr, eval::makeBlock(chartList));
  gets.push_back(k4Get);

  auto kmGet = ui::GETNEW(row, left + 36, variable(km), "r_kontom");
  kmGet->postBlock = fieldRule([=](console::Get& g) { return ruled("r_kontom") && accountCheck(g); });
  ui::GETCARGOPREPARE(kmGet, "FKP_KMA", {}, {}, nullptr, eval::makeBlock(chartList));
  gets.push_back(kmGet);

  auto amountGet = ui::GETNEW(row, left + 58, variable(amount), "r_wartosc", amountPicture());
  amountGet->postBlock = fieldRule([=](console::Get&) { return ruled("r_wartosc"); });
  ui::GETCARGOPREPARE(amountGet, "FKP_WAR");
  gets.push_back(amountGet);

  ui::put(row + 2, left + 1, "Data operacji:", colour);
  auto dateGet = ui::GETNEW(row + 2, left + 16, variable(dataOp), "r_data_op");
  dateGet->preBlock = fieldRule([](console::Get& g) {
    Value d = g.varGet();
    if (!d.isDate() || d.date().empty()) {
      // Acts only when the date has been cleared, putting in the day of the session.
      g.varPut(Value(session::today()));
      g.reset();
    }
    return true;
  });
  dateGet->postBlock = fieldRule([=](console::Get&) { return ruled("r_data_op"); });
  const eval::Date documentDate = adding ? header.dataDow : v.dataDow;
  // The help key on the date puts the document's date back in, from the header when adding and
  // from the record when changing.
  ui::GETCARGOPREPARE(dateGet, "FKP_DAT_OP", {}, {}, nullptr, eval::makeBlock([dataOp, documentDate](Args&) {
                        *dataOp = Value(documentDate);
                        return Value();
                      }));
  gets.push_back(dateGet);

  ui::put(row + 2, left + 30, "Identyfikator: ", colour);
  auto identGet = ui::GETNEW(row + 2, left + 45, variable(faktura), "r_faktura");
  // The identifier is judged together with both accounts, in their ledger form, as they stand in
  // the fields at that moment.
  identGet->postBlock = fieldRule(
      [=](console::Get& g) { return accounts::WYP_FAK(textOf(g.varGet()), ledgerOf(kw), ledgerOf(km)); });
  ui::GETCARGOPREPARE(identGet, "FKP_IDENT", {}, {}, nullptr, eval::makeBlock([faktura, kw, km, ledgerOf](Args&) {
                        // Leaving the choice without an answer keeps the identifier already typed.
                        if (auto key = settlementLookup(ledgerOf(kw), ledgerOf(km))) *faktura = Value(*key);
                        return Value();
                      }));
  gets.push_back(identGet);

  ui::put(row + 3, left + 1, "Dostawa: ", colour);
  auto deliveryGet = ui::GETNEW(row + 3, left + 10, variable(dostawa), "r_dostawa");
  gets.push_back(deliveryGet);

  ui::put(row + 3, left + 24, "Treść: "_cp, colour);
  // The width is 78 - 1 - 32 = 45: the field shows 45 columns from column 32 and scrolls sideways
  // through the full width of TRESC.
  auto trescGet = ui::GETNEW(row + 3, left + 31, variable(tresc), "r_tresc", "@S" + std::to_string(right - left - 32));
  trescGet->postBlock = fieldRule([=](console::Get&) { return ruled("r_tresc"); });
  ui::GETCARGOPREPARE(trescGet, "FKP_TRESC");
  gets.push_back(trescGet);

  // The read lets a field it refused go when it is left again unchanged: the
  // whole position is checked once more, and read again while a rule refuses it.
  std::optional<std::string> debit, credit, konto4;
  for (;;) {
    // The fields share the same slots from one round to the next, so a repeated read shows what
    // was typed before.
    ui::READMODAL(gets, 0, 0, nullptr, true);
    if (escaped()) {
      lines.goTo(at);
      return std::nullopt;
    }
    debit = padAccount(textOf(*kw));
    credit = padAccount(textOf(*km));
    konto4 = padAccount(textOf(*k4));
    // Text that has no ledger form cannot be saved, so the box is read again before the rules for
    // the whole position are asked.
    if (!debit || !credit || !konto4) continue;
    if (auto r = positionRefusal(typed(), costChanged)) {
      refuse(r->second);
      continue;
    }
    break;
  }
  v.nrPoz = long(nr->number());
  // From here on the accounts are in ledger form, no longer as shown in the fields.
  v.debit = *debit;
  v.credit = *credit;
  v.konto4 = *konto4;
  v.amount = amount->number();
  v.dataOp = dataOp->date();
  v.faktura = textOf(*faktura);
  v.dostawa = textOf(*dostawa);
  v.tresc = textOf(*tresc);
  // The current user and day replace the earlier values, so a changed position bears whoever
  // changed it last.
  v.user = session::currentUser().number;
  v.changed = session::today();
  finishPosition(v);
  // Remembered after finishPosition, so the next box with MEMPOWT on offers the accounts in the
  // form they were returned for saving.
  eval::varSet("R_KONTOW", Value(v.debit));
  eval::varSet("R_KONTOM", Value(v.credit));
  lines.goTo(at);
  return v;
}

// ---------------------------------------------------------------------------
// The form.

namespace {

// Describes the columns for the engine, each as an array of eight items with the field name last.
Value lineColumns(xbase::Area& lines) {
  static const char* const names[] = {"nrdow",   "konto",    "str",      "wartosc", "faktura", "tresc",   "data_k",
                                      "nr_uzytk", "data_dow", "dziennik", "data_op", "konto4",  "nr_poz",  "kol_poz",
                                      "rodz_poz", "kol_pozP", "dostawa",  "dat_zmiana", "nazwa"};
  std::vector<Value> cols;
  for (const char* n : names) {
    // A name the table lacks is left out.
    if (!lines.fieldPos(eval::upper(n))) continue;
    // The names are written in small letters or mixed case, and only the test above needs them in
    // capitals.
    cols.push_back(Value::array({Value(), Value(), Value(), Value(""), Value(), Value(0), Value(0), Value(n)}));
  }
  return Value::array(std::move(cols));
}

// Unlike lineColumns this tests no field: the five names are the ones headerOfRecord reads, so the
// table has to have them anyway.
Value headerColumns() {
  std::vector<Value> cols;
  for (const char* n : {"nrdow", "data_k", "nr_uzytk", "dziennik", "data_dow"})
    cols.push_back(Value::array({Value(), Value(), Value(), Value(""), Value(), Value(0), Value(0), Value(n)}));
  return Value::array(std::move(cols));
}

void drawLineRow(int row) {
  xbase::Area& l = *run().lines;
  const int width = entry::fieldWidth(l, "KONTO");
  // Position 12, sub-position 1 gives "    12/1   ": six places, the slash and four places. With
  // the blank that follows it fills the twelve columns of the "Lp" heading.
  std::string lp = eval::strNumber(l.get("NR_POZ").number(), 6, 0) + "/" +
                   text::padRight(text::ltrim(eval::strNumber(l.get("KOL_POZ").number(), 4, 0)), 4);
  std::string amount = money(l.get("WARTOSC").number());
  // Blanks of the same length hold the place of the side not used, which keeps WN and MA in their
  // columns.
  std::string blank(amount.size(), ' ');
  const bool debit = l.get("STR").text() == "W";
  std::string rest = setting("MEMTYPE")
                         ? text::rtrim(l.get("TRESC").text())
                         : eval::dtoc(l.get("DATA_OP").date()) + " " + text::rtrim(l.get("FAKTURA").text());
  const std::string account = data::AccountCode::stored(l.get("KONTO").text()).shown();
  std::string line = lp + " " + text::padRight(account, width + 4) + (debit ? amount : blank) + " " +
                     (debit ? blank : amount) + " " + rest;
  console::say(row, 2, text::padRight(line, 76).substr(0, 76));
}

void drawHeadings() {
  const std::string colour = ui::C_S();
  xbase::Area& l = *run().lines;
  const int width = entry::fieldWidth(l, "KONTO");
  // The width is measured on a formatted zero, so headings and rows follow the same MEMWAR
  // picture. A change of widths in drawLineRow has to be made here too.
  const int amountWidth = int(money(0).size());
  std::string h = text::padRight("Lp", 12) + text::padRight("Konto", std::size_t(width + 4)) +
                  text::padRight("WN", std::size_t(amountWidth + 1)) + text::padRight("MA", std::size_t(amountWidth + 1));
  h += setting("MEMTYPE") ? "Treść"_cp : "Data oper. Ident. rozr."_cp;
  ui::put(7, 1, text::padRight(h, 78).substr(0, 78), colour);
}

// Lines and header shown again after a change of the display or the document.
void redrawAll() {
  drawHeaderBox(run().ctx.month);
  showHeader(run().header);
  drawHeadings();
  // The lines are selected again because a dialog may have left another table current, and
  // F_REDISP is not told which part to draw.
  xbase::workspace().select(run().lines->number());
  registers::F_REDISP();
}

// Tells whether the engine is at work on the lines; several slots serve both parts and branch on
// it.
bool linesActive() { return xbase::workspace().current() == run().lines->number(); }

// A prepared append that came to no save: its blank record (0: none) and note
// taken back, the lock released.
void giveUpAppend(uint32_t blank) {
  FormRun& r = run();
  if (!r.prepared) return;
  // The flag is cleared before the work, so a second call does nothing. That is why slots 9 and 12
  // may call this without knowing whether an append is pending.
  r.prepared = false;
  abandonAppend(*r.lines, blank);
  xbase::workspace().select(r.lines->number());
}

void footer() {
  // The footer block may be called with no form running, so the pointer is tested before run()
  // would follow it.
  if (!t_run) return;
  xbase::Area& l = *run().lines;
  showFooter(l, run().header.nrdow);
}

// Ctrl+F6 / Alt+F6: another document, or a new one.
void chooseDocument(HeaderMode mode) {
  // The dialog works on a copy, so when it is left run().header still holds the document on the
  // screen and can be drawn again.
  DocumentHeader h = mode == HeaderMode::Change ? run().header : DocumentHeader{};
  if (mode == HeaderMode::New) h.dataK = h.dataDow = {};
  if (!READ_NAGL(run().ctx, h, mode)) {
    showHeader(run().header);
    return;
  }
  if (toHeader(h.nrdow)) showDocument();
}

// Ctrl+F9: the header change.
void changeDocumentHeader() {
  DocumentHeader old = run().header;
  bool own = false;
  // The header may be changed only by a user who has its present journal; the test uses the stored
  // journal, before any new one is typed.
  for (const JournalEntry& j : userJournals(session::currentUser().number)) own = own || j.code == old.journal;
  if (!own) {
    data::alert("Nie masz uprawnień do dziennika "_cp + old.journal, {"Naciśnij ESC"_cp});
    return;
  }
  std::string title = session::GCFGNSSS();
  session::GCFGNSSS("OBSŁUGA PK  - Zmiana nagłówka dowodu "_cp);
  // Set up before the first dialog, so title and header box are put right on each return below. It
  // reads run().header when it runs and so shows the new header after a successful change.
  os::ScopeGuard back([&] {
    session::GCFGNSSS(title);
    drawHeaderBox(run().ctx.month);
    showHeader(run().header);
  });
  std::string id = packageId();
  int month = run().ctx.month;
  if (!WEZ_NPACZ(run().folder, month, id, true)) return;
  // The month is taken over only after the dialog was confirmed; a cancelled one leaves ctx.month
  // alone.
  run().ctx.month = month;
  drawHeaderBox(month);
  DocumentHeader h = old;
  // The number: not empty; then journal and dates.
  auto number = std::make_shared<Value>(Value(text::padRight(h.nrdow, entry::fieldWidth(*run().headers, "NRDOW"))));
  auto g = ui::GETNEW(4, 33, variable(number), "NRDOW", "@K@!");
  g->postBlock = fieldRule([](console::Get& f) {
    if (!text::trim(textOf(f.varGet())).empty()) return true;
    data::alert("Numer dowodu nie może być pusty."_cp);
    return false;
  });
  ui::READMODAL({g});
  if (escaped()) return;
  h.nrdow = text::rtrim(textOf(*number));
  if (!GETDZDAT(run().ctx, h)) return;
  // A refusal leaves run().header on the old number, which the guard then shows again.
  if (!changeHeader(*run().lines, *run().headers, old.nrdow, h)) return;
  if (toHeader(h.nrdow)) showDocument();
}

// Alt+F2: the document deleted; the next one shown, else the previous, else a
// new header asked.
void deleteCurrentDocument() {
  xbase::Area& headers = *run().headers;
  const std::string nr = run().header.nrdow;
  // The neighbour is looked up before the deletion, while the number can still be sought. Of
  // documents 1, 2 and 3, deleting 2 leads to 3 and deleting 3 leads to 2; a sole document leaves
  // 0.
  uint32_t next = 0;
  {
    entry::Place keep(headers);
    headers.setOrder(1);
    headers.seek(Value(entry::docText(headers, nr)));
    headers.skip();
    if (!headers.eof()) next = headers.recno();
    else {
      headers.seek(Value(entry::docText(headers, nr)));
      headers.skip(-1);
      // Skipping back from the first record can leave the table on that same record, so both the
      // start of the table and the number are tested. Otherwise the deleted document could be
      // taken as its own neighbour.
      if (!headers.bof() && text::rtrim(headers.get("NRDOW").text()) != text::rtrim(nr)) next = headers.recno();
    }
  }
  // When the deletion is not carried out, header, lines and screen are left as they are.
  if (!PKDEL(*run().lines, headers, nr)) return;
  if (next) {
    headers.goTo(next);
    run().header = headerOfRecord(headers);
    eval::varSet("NNRDOW", Value(run().header.nrdow));
    showDocument();
    return;
  }
  console::scroll(4, 1, 5, 78);
  drawHeaderBox(run().ctx.month);
  DocumentHeader h;
  // With no document left the form has nothing to show, so it closes unless a header for a new one
  // is given.
  if (!READ_NAGL(run().ctx, h, HeaderMode::First)) {
    registers::F_EXIT();
    return;
  }
  if (toHeader(h.nrdow)) showDocument();
}

// The month of the package: PACZ_MCKS of its settings, else MEMMM.
int packageMonth() {
  // An unset or blank PACZ_MCKS counts as missing, so a package without settings falls into the
  // book month.
  Value m = eval::varValue("PACZ_MCKS").value_or(Value());
  if (m.isText() && !text::trim(m.text()).empty()) return data::periodOf(m);
  return data::periodOf(Value(data::memmm()));
}

// Ctrl+F7: the run goes on in another package, from the header of a document.
void switchPackage() {
  if (!ZMIEN_PACZ()) {
    // The dialog may have drawn over the form, so the screen is restored even when the package
    // stays the same.
    redrawAll();
    return;
  }
  FormRun& r = run();
  // Folder, both tables, the copies of them in ctx and the month all belong to the package and
  // must change together. A pointer left over would keep the form on the tables of the former
  // package.
  r.folder = folderText(currentFolder());
  r.ctx.folder = r.folder;
  r.lines = xbase::workspace().find("PACZKA");
  r.headers = xbase::workspace().find("DOWOD");
  r.ctx.headers = r.headers;
  r.ctx.month = packageMonth();
  drawHeaderBox(r.ctx.month);
  // A package with documents shows its first; an empty one asks for the
  // header of a first document.
  if (std::string first = firstDocument(); !first.empty() && toHeader(first)) {
    showDocument();
    return;
  }
  DocumentHeader h;
  if (!READ_NAGL(r.ctx, h, HeaderMode::First) || !toHeader(h.nrdow)) {
    registers::F_EXIT();
    return;
  }
  showDocument();
}

// Fits the form's blocks into the numbered slots of the engine. Each call names a slot and three
// blocks: the second does the slot's own work and the third follows it as an epilog. An empty
// Value is given where a call has no block to set.
void setSlots() {
  using registers::BLCHANGE;
  // Open: the tables are open already; standard print, "różne" disabled.
  BLCHANGE(1, Value(),
           block([](Args& a) {
             const int table = a[0].isNumber() ? int(a[0].number()) : 0;
             xbase::Area* area = table == kLinesTable ? run().lines : run().headers;
             xbase::workspace().select(area->number());
             area->setOrder(1);
             area->goTop();
             // The result goes back twice, as the return value and in the last argument if that
             // was passed by reference. Most blocks below follow the same convention.
             if (a.size() > 0 && a.byRef(a.size() - 1)) a.set(a.size() - 1, Value(true));
             return Value(true);
           }),
           Value());
  BLCHANGE(4, Value(), Value(), block([](Args&) {
             registers::SETSTDPRINT(true);
             registers::DELMENU(7);
             return Value();
           }));
  // Draw: the headings of the lines.
  BLCHANGE(6, Value(), block([](Args& a) {
             if (linesActive()) drawHeadings();
             if (a.size() > 0 && a.byRef(a.size() - 1)) a.set(a.size() - 1, Value(true));
             return Value(true);
           }),
           Value());
  // Display: a line row, or the header box.
  BLCHANGE(7, Value(), block([](Args& a) {
             // The engine passes the screen row; without a number the top row of the list is used.
             if (linesActive()) drawLineRow(a[0].isNumber() ? int(a[0].number()) : kTop);
             else showHeader(headerOfRecord(*run().headers));
             return Value(true);
           }),
           Value());
  // The header box stands on the form's document: the engine's start on the
  // first records must not take the headers to the package's first document
  // (the list follows the header record).
  BLCHANGE(16, block([](Args& a) {
             if (!linesActive() && toHeader(run().header.nrdow) && a.size() > 0 && a.byRef(a.size() - 1))
               a.set(a.size() - 1, Value(false));
             return Value();
           }),
           Value(), Value());
  // While "Dopisz" goes on, the list shows the position saved last with the
  // lines above it, above the position box of the next one (the engine would
  // put it on the top row alone).
  BLCHANGE(25, block([](Args&) {
             // Rows 8 to 13 stay free above the box, so the saved position is placed within those
             // six rows.
             if (run().addedInRun && linesActive())
               registers::SETPOSITION(registers::F_POZYCJA(kTop, kBoxTop - 1, kBoxTop - kTop));
             return Value();
           }),
           Value(), Value());
  BLCHANGE(12, Value(), Value(), block([](Args&) {
             run().addedInRun = false;
             // An append the engine could not make.
             giveUpAppend(0);
             return Value();
           }));
  // The footer after every movement and redisplay.
  auto footerEpilog = block([](Args&) {
    footer();
    return Value();
  });
  // Slots 16 and 25 already got their first block above, so only the epilog is given here.
  for (int e : {10, 11, 16, 17, 22, 23, 25}) BLCHANGE(e, Value(), Value(), footerEpilog);
  // Part N's record: the document number kept in step.
  BLCHANGE(5, Value(), Value(), block([](Args&) {
             // At the end of the headers there is no record to read, and a blank header would take
             // the place of the current one.
             if (!linesActive() && !run().headers->eof()) {
               run().header = headerOfRecord(*run().headers);
               eval::varSet("NNRDOW", Value(run().header.nrdow));
             }
             return Value();
           }));
  BLCHANGE(20, Value(), block([](Args&) {
             showHeader(run().header);
             return Value(true);
           }),
           Value());
  // Get: the position box.
  BLCHANGE(9, Value(), block([](Args& a) {
             const bool adding = a[1].isNumber() && a[1].number() == 1;
             FormRun& r = run();
             // An append prepared earlier that never reached slot 14 is taken back first, since
             // `prepared` is about to be set anew.
             giveUpAppend(0);
             r.opened = r.lines->recno();
             r.entered = PACZ_GET(*r.lines, r.header, adding, r.loaded);
             // The append that follows is covered by the save's note.
             if (r.entered && adding) {
               // This has to succeed before the engine appends its blank record. If it fails, the
               // typed values are dropped and the entry ends as if it had been cancelled.
               r.prepared = prepareAppend(*r.lines, *r.entered);
               if (!r.prepared) r.entered.reset();
             }
             // Esc is set as the last key so that a failed preparation looks the same to the
             // engine as a box the user left.
             if (!r.entered) console::setLastKey(console::K_ESC);
             bool ok = r.entered.has_value();
             if (a.size() > 0 && a.byRef(a.size() - 1)) a.set(a.size() - 1, Value(ok));
             return Value(ok);
           }),
           Value());
  // Replace: the position saved by its own rules instead of the engine's
  // writing; lOk tells whether it was (a new record not saved is removed by
  // the engine).
  BLCHANGE(14, Value(), block([](Args& a) {
             FormRun& r = run();
             // `loaded` is reset at the start of each box and filled only for a change, so its
             // absence marks an addition.
             const bool adding = !r.loaded.has_value();
             // On an addition this is the blank record the engine has just appended. It is passed
             // to the save to be filled, or to giveUpAppend to be taken back.
             const uint32_t here = r.lines->recno();
             if (adding) os::crashPoint("position_add.appended");
             bool saved = false;
             if (r.entered) {
               SaveResult s = PACZ_BREPLACE(*r.lines, *r.entered, r.loaded, adding ? here : 0);
               saved = s.saved;
               // The cursor goes where the save asks, or back to the starting record when it
               // failed or named no place.
               r.lines->goTo(saved && s.stand ? s.stand : here);
               r.addedInRun = r.addedInRun || (saved && adding);
             }
             // The save released the lock; a refused one leaves no blank record.
             if (saved) r.prepared = false;
             else giveUpAppend(adding ? here : 0);
             // Cleared so that the same values cannot be saved a second time without a new box.
             r.entered.reset();
             xbase::workspace().select(r.lines->number());
             a.set(a.size() - 1, Value(saved));
             return Value(saved);
           }),
           footerEpilog);
  // Delete: the whole position by its own question and writing in place of
  // the engine's (whose own question could leave half a position behind); the
  // lines then stand where the engine's delete would leave them. A header is
  // deleted only with its document (Alt+F2).
  BLCHANGE(15, Value(), block([](Args& a) {
             // Stays false in the headers part, so a header is never deleted from there.
             bool gone = false;
             if (linesActive()) {
               xbase::Area& lines = *run().lines;
               uint32_t next = 0, previous = 0;
               // The callback is given the records about to go and looks for the nearest ones that
               // stay. If 5 and 6 go between 4 and 7, `next` becomes 7 and `previous` 4; a side
               // without any such record keeps 0.
               gone = KAS_PA(lines, lines.recno(), [&](const std::vector<uint32_t>& going) {
                 const uint32_t start = lines.recno();
                 auto stays = [&](uint32_t r) { return std::find(going.begin(), going.end(), r) == going.end(); };
                 for (long step : {1L, -1L}) {
                   uint32_t& found = step > 0 ? next : previous;
                   // Each direction starts from the same record, and the search ends when F_SKIP
                   // can go no further in the scope.
                   lines.goTo(start);
                   while (!found && registers::F_SKIP(step) == 1)
                     if (stays(lines.recno())) found = lines.recno();
                 }
                 lines.goTo(start);
               });
               xbase::workspace().select(lines.number());
               if (gone) registers::standAfterDelete(next, previous);
             }
             a.set(a.size() - 1, Value(gone));
             return Value(gone);
           }),
           footerEpilog);
  // F2 does nothing: the handlers switch parts themselves.
  BLCHANGE(21, block([](Args& a) {
             a.set(a.size() - 1, Value(false));
             return Value();
           }),
           Value(), Value());
  // Find: the package search, which positions lines and header.
  BLCHANGE(27, Value(), block([](Args&) {
             data::SZUK_EWP();
             // The search may stop on a line of another document, so the header is brought after
             // it. If no header has that number, the box stays as it was.
             if (toHeader(text::rtrim(run().lines->get("NRDOW").text()))) showHeader(run().header);
             return Value(true);
           }),
           Value());
  // Print: the document-register printout choice.
  BLCHANGE(26, block([](Args& a) {
             // The printout is a function that may not be set; then a message appears instead of a
             // call to an empty function.
             if (const auto& print = session::reporting().printPackageRegister) print();
             else ui::notAvailable();
             a.set(a.size() - 1, Value(false));
             return Value();
           }),
           Value(), Value());
  // The engine's own block is fetched before the next call replaces it. Fetched afterwards, it
  // would be the new block, which would then call itself without end.
  const Value engineOrder = BLCHANGE(31, Value(), Value(), Value()).array()->items[1];
  BLCHANGE(31, Value(), block([engineOrder](Args& a) {
             Args named = a;
             // Only the list of order names is exchanged; the choosing itself stays with the
             // engine's block.
             named.set(1, Value::array({Value("Nr dowodu+Nr poz.+Kol poz."), Value("Konto"),
                                        Value("Data dow.+Nr dow.+Nr poz.+Kol poz."),
                                        Value("Data ks. +Nr dow.+Nr poz.+Kol poz.")}));
             return eval::evalValue(engineOrder, named);
           }),
           Value());
  // The place: the headers start on the form's document, the lines on its
  // first line; nothing is remembered by the engine itself.
  BLCHANGE(32, Value(), block([](Args& a) {
             const int area = a[0].isNumber() ? int(a[0].number()) : 0;
             // For the headers the form's document is sought again. For the lines the start of the
             // scope is enough, as the scope holds that document only.
             if (area == run().headers->number()) toHeader(run().header.nrdow);
             else registers::F_SCOPEHOME();
             return Value(true);
           }),
           Value());
  // Does nothing but report success; the document is remembered in FKPC_DM when NFORM returns 2.
  BLCHANGE(33, Value(), block([](Args&) { return Value(true); }), Value());
}

void setHotKeys() {
  // Wraps a plain function as a hot key block whose empty result tells the engine nothing. The
  // redrawing is left to each handler.
  auto hot = [](int key, const std::string& label, std::optional<int> level, std::function<void()> fn) {
    registers::HKEYADD(key, block([fn = std::move(fn)](Args&) {
                         fn();
                         return Value();
                       }),
                       Value(label), level, Value(), std::nullopt);
  };
  hot(console::K_CTRL_F8, "Parametry dotyczące paczki"_cp, 4, [] {
    if (packageParameters(run().folder)) redrawAll();
  });
  hot(console::K_CTRL_F2, "Kontrola paczki", std::nullopt, [] {
    KONTR_PA();
    redrawAll();
  });
  hot(console::K_CTRL_F4, "Indeksowanie zbioru", std::nullopt, [] {
    // After reindexing the lines are looked up again by alias, because the former pointer need not
    // be valid any more.
    if (IND_ZZB(run().folder)) run().lines = xbase::workspace().find("PACZKA");
    redrawAll();
  });
  hot(console::K_CTRL_F5, "Zmiana sposobu odświetlania"_cp, std::nullopt, [] {
    toggleDisplayVariant();
    redrawAll();
  });
  hot(console::K_CTRL_F6, "Zmiana dowodu", 4, [] { chooseDocument(HeaderMode::Change); });
  hot(console::K_ALT_F6, "Dopisanie dowodu", 4, [] { chooseDocument(HeaderMode::New); });
  hot(console::K_CTRL_F7, "Zmiana paczki", std::nullopt, [] { switchPackage(); });
  hot(console::K_CTRL_F9, "Aktualizacja nagłówka dowodu"_cp, 4, [] { changeDocumentHeader(); });
  hot(console::K_ALT_F1, "Przenumerowanie paczki", 4, [] {
    // The numbers in the list have changed, so the document is shown again from its first line.
    if (PKPRZE(*run().lines, run().header.nrdow)) showDocument();
  });
  hot(console::K_ALT_F2, "Kasowanie dowodu", 4, [] { deleteCurrentDocument(); });
}

}  // namespace

void FKPC_DM() {
  // The state lives on this stack frame and the blocks reach it through t_run, so they may run
  // only until this function returns.
  FormRun r;
  r.folder = folderText(currentFolder());
  FormRun* outer = t_run;
  t_run = &r;
  // Puts the outer form's state back on each return, including the early ones below.
  os::ScopeGuard back([outer] { t_run = outer; });
  eval::PrivateScope scope;
  // Declared in a scope of their own, so that the values set here and by toHeader do not overwrite
  // variables of the same name belonging to the caller.
  for (const char* name : {"LREC", "NNRDOW", "FL_AUTO", "P_KOM", "GPTRESC"}) scope.declare(name);
  eval::varSet("FL_AUTO", Value(setting("MEMAUTO")));
  eval::varSet("P_KOM", Value("PK "));
  {
    // The headers table and the month are not known until the package is open, and are filled in
    // below.
    r.ctx = HeaderContext{r.folder, nullptr, 0};
    console::scroll(1, 0, console::maxRow(), console::maxCol());
    data::uiCmt("Proszę czekać - trwa otwieranie i kontrola zbiorów"_cp);
    bool open = DOFKOPEN(r.folder);
    data::uiCmt("");
    if (!open) return;
    r.ctx.month = packageMonth();
    r.lines = xbase::workspace().find("PACZKA");
    r.headers = xbase::workspace().find("DOWOD");
    r.ctx.headers = r.headers;
    // A mask of X characters as long as the TRESC field, so it follows the width found in the
    // opened table.
    eval::varSet("GPTRESC", Value(std::string(std::size_t(entry::fieldWidth(*r.lines, "TRESC")), 'X')));
    drawHeaderBox(r.ctx.month);

    bool started = false;
    if (data::TR35EXIST(kRememberedDocument)) {
      std::string remembered = text::rtrim(textOf(data::TR35GET(kRememberedDocument)));
      // Cleared as soon as it is read, so the document is returned to once only. If its header is
      // gone by now, the start goes on as if nothing had been remembered.
      data::TR35CLEAR(kRememberedDocument);
      started = !remembered.empty() && toHeader(remembered);
    }
    if (!started) {
      // The package's first document is the number offered: a package that
      // has documents and an identifier is not asked its month again.
      DocumentHeader h;
      h.nrdow = firstDocument();
      if (!READ_NAGL(r.ctx, h, HeaderMode::First) || !toHeader(h.nrdow)) {
        // From here on the tables are open, so giving up has to go through KONIEC as the normal
        // end does.
        KONIEC(true, r.folder);
        return;
      }
    }
    showHeader(r.header);
    setSlots();
    setHotKeys();
    registers::SETPCARGO(lineColumns(*r.lines));
    registers::SETNCARGO(headerColumns());
    registers::FormDefinition d;
    d.top = kTop, d.left = 1, d.bottom = kBottom, d.right = 78;
    d.table = kLinesTable;
    d.order = 1;
    // A new position's first record is appended past the end, never a deleted
    // one taken again: the note of a save killed before it is filled finds it
    // there.
    d.reuse = false;
    // The lines of the header record the headers stand on.
    d.scope = block([](Args&) {
      // Each time the scope is asked for, the current header record decides: if it bears another
      // number, run().header and NNRDOW follow it before the key is built. At the end of the
      // headers the last document is kept.
      xbase::Area& h = *run().headers;
      if (!h.eof() && text::rtrim(h.get("NRDOW").text()) != run().header.nrdow) {
        run().header = headerOfRecord(h);
        eval::varSet("NNRDOW", Value(run().header.nrdow));
      }
      return Value(entry::docText(*run().lines, run().header.nrdow));
    });
    d.rows = 1;
    d.help = Value::array({Value("EW_MSZUKAJ"), Value("EW_MNASTEP"), Value("EW_MPOPRZ"), Value("EW_MDOPISZ"),
                           Value("EW_MAKTUAL"), Value("EW_MKASUJ"), Value("EW_MROZNE"), Value("EW_MWYDRUK"),
                           Value("EW_SPECYF"), Value("EW_MZAKON")});
    d.nTop = 6, d.nLeft = 1, d.nBottom = 6, d.nRight = 78;
    d.nTable = kHeadersTable;
    d.nOrder = 1;
    d.nRows = 0;
    registers::SETEXIT(Value(0));
    // Stays 1 if the form never gets to run, so nothing is remembered then.
    int code = 1;
    if (registers::stackIds().empty()) {
      // Hot keys are bound only for a register on the register stack: the form
      // goes on it alone.
      registers::EWGRADD(kStackKey, block([&](Args&) {
                           // The block refers to `code` and `d` on this stack. That holds because
                           // EWGRDO runs the form before it returns and the entry is removed right
                           // after.
                           code = registers::NFORM(d);
                           return Value();
                         }),
                         Value("Wprowadzanie dowodów"_cp), std::nullopt, Value(), std::nullopt);
      registers::EWGRDO(kStackKey);
      registers::EWGRDEL(kStackKey);
    } else {
      // Started from within another register, the form runs directly, as the stack already has an
      // entry for the hot keys.
      code = registers::NFORM(d);
    }
    registers::AHKEYDEL();
    // Code 2 keeps the current number for the next start, where the block with TR35GET picks it
    // up. Any other end leaves nothing behind.
    if (code == 2) data::TR35SET(kRememberedDocument, Value(r.header.nrdow));
    KONIEC(true, r.folder);
  }
}

}  // namespace zux::booking
