#include "booking/closes/close_month.hpp"

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "accounts/structure.hpp"
#include "booking/closes/close_internal.hpp"
#include "booking/closes/close_print.hpp"
#include "booking/numbering/numbering.hpp"
#include "booking/packages/choose.hpp"
#include "booking/posting/posting_intent.hpp"
#include "booking/posting/posting_steps.hpp"
#include "booking/posting/posting_trial.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/utils.hpp"
#include "data/widths.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets_year.hpp"
#include "session/login.hpp"
#include "session/module.hpp"
#include "session/settings.hpp"
#include "ui/frame.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;
using xbase::Money;
using namespace closes;

namespace {

constexpr const char* kTables[] = {"OBRMC", "RRR", "ROZLICZ", "OBRROCZ", "KSO", "NOWEKONT"};

void closeTables() {
  for (const char* alias : kTables)
    if (xbase::Area* a = areaOf(alias)) xbase::workspace().close(a->number());
}

// The fields a posting carries into the year's postings.
constexpr const char* kMoved[] = {"KONTO",   "MM",       "NRDOW",  "TRESC",  "TRANS",    "FAKTURA",
                                  "DOSTAWA", "STR",      "WARTOSC", "DATA_K", "NR_UZYTK", "NR_POZ",
                                  "KOL_POZ", "DATA_DOW", "DZIENNIK", "LP",    "DATA_OP",  "KONTOP"};

// Removes the records of month `mm` from the month's postings open in `a` and
// packs the table. Held exclusively (as the close holds it), the table is
// written anew without the month's records and renamed over: no deletion marks
// are written first, a kill leaves it as it was or packed, and the pack builds
// every index anew over the records kept. Packed in place (another program may
// have it open), the month's records are marked first; a deletion mark changes
// no key of an index without a condition: such indexes are set aside while the
// records are marked (no keys worked out for each of them) and taken up again,
// as the marks left them, for the pack, which builds them anew.
void clearMonth(xbase::Area& a, const std::string& mm) {
  const int mmAt = needField(a, "MM");
  if (!a.shared()) {
    os::crashPoint("month_close.inside_clear");
    a.setOrder(0);
    a.packWithout(mmAt, mm);
    return;
  }
  std::vector<std::string> aside;
  bool plain = true;
  for (int i = 1; i <= a.orderCount(); ++i) {
    aside.push_back(a.orderFile(i));
    plain = plain && text::trim(a.orderFor(i)).empty();
  }
  if (plain) a.clearIndexes();
  else aside.clear();
  a.setOrder(0);
  for (a.goTop(); !a.eof(); a.skip())
    if (!a.deleted() && a.raw(mmAt) == mm) a.deleteRecord();
  a.commit();
  os::crashPoint("month_close.inside_clear");
  for (const std::string& file : aside) a.addIndex(file);
  a.setOrder(0);
  a.pack();
}

// The chart's month turnovers of the accounts posted in the month against the
// year's postings of that month (the month just appended); wrong ones are
// rewritten, missing accounts added.
// `moved`: the month's sums per account as the move summed them, when the
// year's postings held nothing of the month before it (then they are its sums).
using AccountSums = std::map<std::string, std::pair<Money, Money>, std::less<>>;
bool compareTurnovers(const std::set<std::string, std::less<>>& accounts, const std::string& mm, const AccountSums* moved) {
  xbase::Area* kso = areaOf("KSO");
  xbase::Area* year = areaOf("OBRROCZ");
  if (!kso || !year) return false;
  ui::KOMENT("Aktualizacja kartoteki sald i obrotów. Proszę czekać..."_cp);
  kso->setOrder(1);
  year->setOrder(1);
  const std::string wn = "WN" + mm, ma = "MA" + mm;
  // The postings' fields read as stored: a month's accounts cover most of its lines.
  const PostingFields f(*year);
  if (!f.konto || !f.mm || !f.str || !f.wartosc) {
    for (const char* name : {"KONTO", "MM", "STR", "WARTOSC"}) year->get(name);  // the missing one raises
  }
  bool first = true;
  for (const std::string& konto : accounts) {
    Money sumWn, sumMa;
    if (moved) {
      if (auto it = moved->find(konto); it != moved->end()) std::tie(sumWn, sumMa) = it->second;
    } else {
      for (year->seek(Value(konto + mm)); !year->eof() && year->raw(f.konto) == konto && year->raw(f.mm) == mm;
           year->skip()) {
        if (year->deleted()) continue;
        if (PostingFields::debitSide(year->raw(f.str))) sumWn += year->money(f.wartosc);
        else sumMa += year->money(f.wartosc);
      }
    }
    if (kso->seek(Value(konto))) {
      if (kso->money(wn) != sumWn || kso->money(ma) != sumMa) {
        console::tone(440, 3);
        data::alert("Rozbieżność obrotów w zbiorach:;  KSO i Obrotów Miesięcznych.;dla konta: "_cp + konto);
        data::uiCmt("Odtwarzanie obrotów na podstawie zbioru Obrotów Miesięcznych."_cp);
        kso->put(wn, Value(sumWn.number()));
        kso->put(ma, Value(sumMa.number()));
        kso->commit();
      }
    } else {
      data::alert("W zbiorze Obrotów Miesięcznych ;istnieje konto, którego brak w ;Kartotece Sald i Obrotów.;KONTO: "_cp +
                  konto + ";Obroty WN=" + text::trim(sumWn.text()) + ";Obroty MA=" + text::trim(sumMa.text()) +
                  ";Dopisanie konta.");
      if (!append(*kso)) return false;
      kso->put("KONTO", Value(konto));
      kso->put(wn, Value(sumWn.number()));
      kso->put(ma, Value(sumMa.number()));
      kso->commit();
    }
    if (first) os::crashPoint("month_close.inside_chart");
    first = false;
  }
  return true;
}

// The intent of a close: the year's postings' count and the chart's count and
// month columns before the first append.
Intent closeIntent(const std::string& mm) {
  Intent in;
  in.operation = "month close";
  in.month = mm;
  std::string folder = yearFolder();
  in.tables.push_back(markTable(*areaOf("OBRROCZ"), 134, folder));
  in.tables.push_back(markTable(*areaOf("KSO"), 131, folder, {"WN" + mm, "MA" + mm}));
  return in;
}

// The new accounts of the month listed and offered for printing.
void newAccountsList() {
  xbase::Area* n = areaOf("NOWEKONT");
  if (!n) return;
  std::vector<std::string> accounts;
  n->setOrder(0);
  for (n->goTop(); !n->eof(); n->skip())
    if (!n->deleted()) accounts.push_back(textOf(*n, "KONTO"));
  if (accounts.empty()) return;
  ui::KOMENT("Ilość nowych kont w OBROTACH MIESIĘCZNYCH = "_cp + text::padLeft(std::to_string(accounts.size()), 5));
  if (data::alert("Wykaz nowych kont w obrotach miesięcznych"_cp, {"Rezygnacja", "Wydruk"}) != 2) return;
  // The list goes to the grouped writer on every destination; the screen shows
  // its page file.
  auto print = [accounts] { return printNewAccounts(accounts); };
  offerOutput("WYKAZ NOWYCH KONT W OBROTACH MIESIĘCZNYCH"_cp, [print] { previewPrintout(print); }, print);
}

// The settings the close changes, written into the settings files with their
// other entries kept.
// False when the settings file (or a control file that is there) could not be written.
bool saveSettings() {
  eval::varSet("ARCHROK", Value(data::memmc()));
  std::string folder = data::SETARCH("00_FIN");
  bool ok = session::writeMemEntries(session::settingsFileIn(folder),
                                     {{"MEMMM", Value(data::memmm())}, {"ARCHROK", Value(data::memmc())}});
  eval::varSet("CHK_MM", Value(data::memmm()));
  const std::string control = session::controlFileIn(folder);
  if (!session::writeMemEntries(control, {{"CHK_MM", Value(data::memmm())}}) && data::dataFileExists(control))
    ok = false;
  return ok;
}

const std::string kTwelfthClosed = "Zamknięto miesiąc 12, należy teraz wykonać zamknięcie roku."_cp;

// Book month 12 already closed: none of its postings wait in the month's
// postings and the year's postings hold them. Another close would move nothing.
bool twelfthClosed() {
  if (data::memmm() != "12") return false;
  int selected = xbase::workspace().current();
  std::vector<int> opened;
  os::ScopeGuard back([&] {
    for (int n : opened) data::TAVOCLOSE(n);
    xbase::workspace().select(selected);
  });
  auto holds = [&](int number, const char* alias, bool (*open)()) {
    xbase::Area* a = areaOf(alias);
    if (!a) {
      if (!open() || !(a = areaOf(alias))) return std::optional<bool>();
      opened.push_back(number);
    }
    a->setOrder(2);  // MM+NRDOW+...
    return std::optional<bool>(a->seek(Value("12")));
  };
  std::optional<bool> month = holds(133, "OBRMC", [] { return data::OPENOM(std::nullopt, "H"); });
  std::optional<bool> year = holds(134, "OBRROCZ", [] { return data::OPENOR(std::nullopt, "H"); });
  return month && year && !*month && *year;
}

}  // namespace

std::string OTW_ROZR() {
  if (xbase::Area* a = areaOf("RRR")) xbase::workspace().close(a->number());
  if (!data::deleteDataFile("RRR.DBF") || !data::deleteDataFile("RRR.NTX")) return "n";
  if (!data::CREATE_RRR() || !data::OPENRRR()) return "n";
  return data::OPENROZL(false, false, "AP") ? "t" : "n";
}

std::string OTW_ZBM() {
  std::string year = yearFolder();
  if (!data::deleteDataFile(year + "NOWEKONT.NTX")) return "n";
  if (!data::OPENOM(std::nullopt, "AP")) return "n";
  if (OTW_ROZR() != "t") return "n";
  if (!data::dataFileExists(year + "OBRROCZ.DBF") && !data::CREATE_OR()) return "n";
  if (!data::OPENOR(std::nullopt, "P")) return "n";
  if (!data::OPENKSO(false, std::nullopt, "P")) return "n";
  if (!data::dataFileExists(year + "NOWEKONT.DBF") && !data::CREATE_NOWEKONT()) return "n";
  if (!data::OPENNOWEKONT()) return "n";
  return "t";
}

bool KAS_R_ROZ() {
  xbase::Area* roz = areaOf("ROZLICZ");
  xbase::Area* rrr = areaOf("RRR");
  if (!roz || !rrr) return true;
  const bool byAccount = flag("MEMSPROZ");
  auto keyOf = [&](xbase::Area& a) { return textOf(a, "KONTO") + (byAccount ? std::string() : textOf(a, "FAKTURA")); };
  const std::string box = "Usunięcie faktur rozliczonych ze zbioru rozrachunków : "_cp;
  roz->setOrder(1);
  // Groups of items whose debit and credit balance are settled.
  std::string key, konto, faktura;
  Money wn, other;
  bool open = false;
  auto closeGroup = [&]() -> bool {
    if (!open || wn != other) return true;
    select(*rrr);
    if (!data::ADDREC(false)) return false;
    rrr->put("KONTO", Value(konto));
    rrr->put("FAKTURA", Value(faktura));
    rrr->commit();
    return true;
  };
  for (; !roz->eof(); roz->skip()) {
    if (roz->deleted()) continue;
    std::string k = keyOf(*roz);
    if (!open || k != key) {
      if (!closeGroup()) break;
      key = k;
      konto = textOf(*roz, "KONTO");
      faktura = textOf(*roz, "FAKTURA");
      wn = other = Money();
      open = true;
      data::uiCmt(box + text::trim(konto));
    }
    if (debit(*roz)) wn += roz->money("WARTOSC");
    else other += roz->money("WARTOSC");
  }
  closeGroup();
  std::set<std::string> settled;
  rrr->setOrder(0);
  for (rrr->goTop(); !rrr->eof(); rrr->skip())
    if (!rrr->deleted()) settled.insert(keyOf(*rrr));
  if (!settled.empty()) {
    select(*roz);
    for (roz->goTop(); !roz->eof(); roz->skip()) {
      if (roz->deleted() || !settled.count(keyOf(*roz))) continue;
      data::uiCmt(box + text::trim(textOf(*roz, "KONTO")) + " " + text::trim(textOf(*roz, "FAKTURA")));
      roz->deleteRecord();
      roz->commit();
    }
  }
  data::uiCmt("Proszę czekać. Pakowanie zbioru rozrachunków."_cp);
  select(*roz);
  roz->pack();
  xbase::workspace().close(rrr->number());
  data::deleteDataFile("RRR.DBF");
  data::deleteDataFile("RRR.NTX");
  return true;
}

void CZYTMM() {
  const std::string book = data::memmm();
  const int b = number(book);
  if (data::fkarchiwum() && b >= 13) return;
  std::vector<std::string> items{data::MCPRAWD(Value(book), true)};
  if (b < 12) items.push_back(data::MCPRAWD(Value(data::periodDigits(b + 1)), true));
  // The next month is offered first: Enter moves the book month on.
  int pick = data::uiChoose("Wybierz nowy miesiąc księgowy"_cp, items, int(items.size()));
  if (pick > 0) eval::varSet("MEMMM", Value(data::periodDigits(b + pick - 1)));
}

namespace {

// The steps after the postings reached the year's table, in order; the intent
// record names the last one done, so that a close killed among them is taken
// up at the next.
constexpr const char* kStages[] = {"", "cleared", "settled", "listed", "month"};

int stageRank(const std::string& stage) {
  for (int i = 0; i < int(std::size(kStages)); ++i)
    if (stage == kStages[i]) return i;
  return -1;
}

// The rest of a close from the step after the one the record names: the closed
// month's postings deleted from the month's table, the settled items removed,
// the new-accounts list offered and discarded, the new book month chosen, the
// settings saved and the new month's journals renumbered. Each step is recorded
// once done. The month's postings stay held exclusively (opened here when the
// caller has not) until the renumbering, so another station finishing the same
// close waits. False when a table cannot be had or a step fails (said); the
// record then stays for the next start.
bool completeMonthClose(Intent in) {
  const std::string folder = in.tables.empty() ? yearFolder() : in.tables.front().folder;
  const int from = stageRank(in.stage);
  if (from < 0) {
    data::alert(damagedIntentMessage(folder));
    return false;
  }
  const bool exclusive = xbase::setExclusiveDefault(true);
  const int selected = xbase::workspace().current();
  os::ScopeGuard back([&] {
    closeTables();
    xbase::setExclusiveDefault(exclusive);
    xbase::workspace().select(selected);
  });
  auto done = [&](const char* stage) {
    in.stage = stage;
    if (writeIntent(folder, in)) return true;
    data::alert("Nie można zapisać zbioru "_cp + intentFile(folder) + ".;Zamknięcie miesiąca przerwane."_cp);
    return false;
  };
  xbase::Area* month = areaOf("OBRMC");
  if (!month && (!data::TAVOOPEN(133, "OBRMC", "XE", nullptr, folder) || !(month = areaOf("OBRMC")))) return false;

  if (from < stageRank("cleared")) {
    ui::KOMENT("Czyszczenie zbioru obrotów miesięcznych"_cp);
    select(*month);
    clearMonth(*month, in.month);
    os::crashPoint("month_close.after_clear");
    if (!done("cleared")) return false;
  }
  if (from < stageRank("settled")) {
    if ((!areaOf("ROZLICZ") || !areaOf("RRR")) && OTW_ROZR() != "t") return false;
    select(*areaOf("ROZLICZ"));
    areaOf("ROZLICZ")->goTop();
    KAS_R_ROZ();
    if (xbase::Area* a = areaOf("ROZLICZ")) xbase::workspace().close(a->number());
    os::crashPoint("month_close.after_settlements");
    if (!done("settled")) return false;
  }
  if (from < stageRank("listed")) {
    if (!areaOf("NOWEKONT") && data::dataFileExists(folder + "NOWEKONT.DBF")) {
      data::deleteDataFile(folder + "NOWEKONT.NTX");
      if (!data::OPENNOWEKONT(false, folder)) return false;
    }
    newAccountsList();
    for (const char* alias : {"KSO", "NOWEKONT"})
      if (xbase::Area* a = areaOf(alias)) xbase::workspace().close(a->number());
    if (!data::deleteDataFile(folder + "NOWEKONT.DBF") || !data::deleteDataFile(folder + "NOWEKONT.NTX")) {
      data::alert("Nie można skasować zbioru "_cp + folder + "NOWEKONT.DBF.;Zamknięcie miesiąca przerwane."_cp);
      return false;
    }
    if (in.month == "12") data::alert(kTwelfthClosed);
    os::crashPoint("month_close.after_accounts");
    if (!done("listed")) return false;
  }
  if (from < stageRank("month")) {
    // The choice starts from the month closed, whatever another station left in the settings.
    eval::varSet("MEMMM", Value(in.month));
    CZYTMM();
    in.chosen = data::memmm();
    if (!done("month")) return false;
    os::crashPoint("month_close.after_month");
  }
  eval::varSet("MEMMM", Value(in.chosen));
  if (!saveSettings()) {
    data::alert("Nie można zapisać ustawień modułu.;Zamknięcie miesiąca przerwane."_cp);
    return false;
  }
  os::crashPoint("month_close.after_settings");
  closeTables();
  xbase::setExclusiveDefault(exclusive);
  if (!PRZ_DZ_MIES(false)) {
    data::alert("Nie udało się przenumerować dzienników miesiąca "_cp + in.chosen +
                ".;Zamknięcie miesiąca zostanie dokończone przy następnym uruchomieniu."_cp);
    return false;
  }
  os::crashPoint("month_close.after_renumbering");
  return true;
}

}  // namespace

bool finishMonthClose(const Intent& in) {
  data::alert("Zamknięcie miesiąca "_cp + in.month + " zostało przerwane.;Zostanie dokończone."_cp);
  return completeMonthClose(in);
}

void FKPR_ZAM() {
  if (!session::MC_NIE14(false)) return;
  if (twelfthClosed()) {
    data::alert(kTwelfthClosed);
    return;
  }
  if (data::alert("  PROCEDURA ZAMKNIĘCIA MIESIĄCA;;  -----------------------------;Program zrealizuje procedurę "_cp
                  "zamknięcia miesiąca, dane;ze zbioru obrotów miesięcznych pochodzące z zamykanego;miesiąca zostaną "_cp
                  "dopisane do obrotów rocznych oraz;skontrolowane z kartoteką sald i obrotów, zbiór obrotów;miesięcznych "_cp
                  "zostanie przygotowany do przetwarzania;następnego m-ca. Wykonane też zostanie usunięcie faktur;"_cp
                  "rozliczonych ze zbioru rozrachunków.;UWAGA;ze zbioru OBRMC zostaną usunięte obroty pochodzące z;"_cp
                  "zamykanego miesiąca! Przed zamknięciem miesiąca;wskazane jest wykonanie kopii zbiorów."_cp,
                  {"Zamknięcie"_cp, "Rezygnacja"}) != 1) {
    data::alert("Rezygnacja z zamknięcia miesiąca."_cp);
    return;
  }
  if (!session::SPRHASLO()) {
    data::alert("Błędne hasło."_cp);
    return;
  }
  if (!MA_UPRAWN("2")) return;
  if (!CONTROLPPK()) return;
  std::string kbo = data::SETARCH("01_DO1");
  if (data::dataFileExists(kbo + "KORBO.DBF")) {
    bool lines = true;
    if (data::OPENKORBO(false)) {
      xbase::Area* k = xbase::workspace().find("PACZKA");
      lines = k && k->recCount() > 0;
      if (k) xbase::workspace().close(k->number());
    }
    if (lines) {
      data::alert("Nie zostało zakończone przetwarzanie bieżące.;Istnieje zbiór "_cp + kbo + "KORBO.DBF.;.");
      return;
    }
  }
  // One change of the ledger at a time: a posting of another station is waited
  // for, and none begins before the new book month is stored.
  const std::string shown = data::memmm();
  LedgerLock ledger(yearFolder());
  if (!ledger.take()) {
    data::alert("Rezygnacja z zamknięcia miesiąca."_cp);
    return;
  }
  // The settings as another station may have left them: a month it has closed
  // meanwhile is not closed again, nor the next one in its place.
  session::FKVARLOAD(session::settingsFileIn(data::SETARCH("00_FIN")));
  if (data::memmm() != shown) {
    data::alert("Miesiąc księgowy "_cp + data::MCNUMPRAWD(Value(shown)) +
                " został w międzyczasie zamknięty na innym stanowisku.;Bieżący miesiąc księgowy: "_cp +
                data::MCNUMPRAWD(Value(data::memmm())) + ".;Zamknięcie miesiąca przerwane."_cp);
    return;
  }
  // A change killed half way is dealt with first; one that cannot be refuses the close.
  Intent pending;
  const bool interrupted = readIntent(yearFolder(), pending) == IntentState::Present &&
                           pending.operation == "month close" && pending.ledgerDone;
  Recovery r = recoverLedger();
  if (r == Recovery::Damaged || r == Recovery::Busy || r == Recovery::Failed) return;
  // The close asked for was the one just finished: the next month waits for its own.
  if (interrupted && r == Recovery::Finished) return;
  // A table another station reads is waited for as long as the user wants.
  data::RetryAsked waitForReaders;

  bool exclusive = xbase::setExclusiveDefault(true);
  int selected = xbase::workspace().current();
  os::ScopeGuard back([&] {
    closeTables();
    xbase::setExclusiveDefault(exclusive);
    xbase::workspace().select(selected);
  });
  if (OTW_ZBM() != "t" || !SPR_DISKSPACE(1)) return;

  const std::string mm = data::memmm();
  xbase::Area* month = areaOf("OBRMC");
  xbase::Area* year = areaOf("OBRROCZ");
  std::string folder = yearFolder();
  if (!writeIntent(folder, closeIntent(mm))) {
    data::alert("Nie można zapisać zbioru "_cp + intentFile(folder) + ".;Zamknięcie miesiąca niemożliwe."_cp);
    return;
  }
  os::crashPoint("month_close.after_intent");

  // The book month's postings appended to the year's postings.
  ui::KOMENT("Dopisywanie obrotów miesięcznych do obrotów rocznych"_cp);
  const Value today(data::clockNow().date);
  std::set<std::string, std::less<>> accounts;
  uint32_t appended = 0;
  bool failed = false;
  // The moved fields' positions in both tables, found once for the walk: a
  // field the year's table lacks is read and passed over, one the month's
  // table lacks raises its error when read, as by name.
  std::vector<std::pair<int, int>> moved;  // {month's position, year's position}
  const char* lacking = nullptr;           // the first moved field the month's table lacks
  for (const char* f : kMoved) {
    const int from = month->fieldPos(f), to = year->fieldPos(f);
    if (!from && !lacking) lacking = f;
    if (from && to) moved.emplace_back(from, to);
  }
  const int changedAt = year->fieldPos("DAT_ZMIANA");
  const int mmAt = needField(*month, "MM"), transAt = needField(*month, "TRANS"), kontoAt = needField(*month, "KONTO");
  const auto inMonth = [&] { return month->raw(mmAt) == mm; };
  // The year's postings of the month are the moved ones alone when the year held
  // none of the month before (its posting order leads with the month) and the
  // fields the chart's sums read are alike in both tables: their sums are then
  // taken in the move instead of read back from the year's postings.
  AccountSums sums;
  const PostingFields yf(*year), mf(*month);
  bool summed = yf.konto && yf.mm && yf.str && yf.wartosc && mf.konto && mf.str && mf.wartosc &&
                year->orderCount() >= 2 && eval::upper(year->orderKey(2)).rfind("FIELD->MM+", 0) == 0;
  if (summed) {
    const xbase::Structure ys = year->structure(), ms = month->structure();
    for (auto [y, m] : {std::pair{yf.konto, mf.konto}, {yf.str, mf.str}, {yf.wartosc, mf.wartosc}, {yf.mm, mmAt}}) {
      const xbase::FieldDef &a = ys[std::size_t(y - 1)], &b = ms[std::size_t(m - 1)];
      summed = summed && a.type == b.type && a.width == b.width && a.decimals == b.decimals;
    }
  }
  if (summed) {
    year->setOrder(2);
    summed = !year->seek(Value(mm));
  }
  // Every record of the month, counted apart from the walk that moves them.
  uint32_t expected = 0;
  month->setOrder(0);
  for (month->goTop(); !month->eof(); month->skip())
    if (!month->deleted() && inMonth()) ++expected;
  {
    // The year's indexes take the month's keys in one sorted run at the sync.
    xbase::Area::AppendRun run(*year, expected);
    // The month's records put together in the year's layout, a batch at a time,
    // each batch appended at once: one write, the header's count after it. A
    // batch is small enough to stay in the processor's cache. No commit per
    // batch: the table is held exclusively and synced once after the walk; a
    // kill before that is undone from the intent record's count.
    xbase::Area::AppendBatch batch(*year, 1024);
    const xbase::Area::CopyPlan plan = year->copyPlan(*month, moved);
    // The kill point once the first records are in the file.
    bool killPointPassed = false;
    const auto passKillPoint = [&] {
      if (killPointPassed || batch.appended() == 0) return;
      killPointPassed = true;
      os::crashPoint("month_close.inside_append");
    };
    select(*year);
    month->setOrder(2);
    for (month->seek(Value(mm), true); !month->eof() && inMonth(); month->skip()) {
      if (month->deleted()) continue;
      if (lacking) month->get(lacking);  // raises the table's error, as reading it by name
      char* rec = batch.next();
      passKillPoint();
      if (!rec) {
        failed = true;
        break;
      }
      year->copyFieldsInto(rec, *month, plan);
      if (changedAt) year->putInto(rec, changedAt, today);
      // Most lines name an account met before: looked up as stored, no text made.
      if (text::trim(month->raw(transAt)) != "0")
        if (const std::string_view konto = month->raw(kontoAt); accounts.find(konto) == accounts.end())
          accounts.emplace(konto);
      if (summed) {
        auto it = sums.find(month->raw(mf.konto));
        if (it == sums.end()) it = sums.emplace(std::string(month->raw(mf.konto)), std::pair<Money, Money>{}).first;
        (PostingFields::debitSide(month->raw(mf.str)) ? it->second.first : it->second.second) += month->money(mf.wartosc);
      }
    }
    if (!failed) failed = !batch.write();
    passKillPoint();
    appended = uint32_t(batch.appended());
    year->sync();
  }
  os::crashPoint("month_close.after_append");
  if (failed || appended != expected) {
    closeTables();
    recoverLedgerChange(true);
    data::alert("Nie udało się dopisać wszystkich obrotów miesiąca "_cp + mm + " do obrotów rocznych ("_cp +
                std::to_string(appended) + " z " + std::to_string(expected) +
                ").;Zbiory przywrócono do stanu sprzed zamknięcia.;Zamknięcie miesiąca przerwane."_cp);
    return;
  }
  if (!compareTurnovers(accounts, mm, summed ? &sums : nullptr)) {
    closeTables();
    recoverLedgerChange(true);
    data::alert("Nie udało się zaktualizować kartoteki sald i obrotów.;Zamknięcie miesiąca przerwane."_cp);
    return;
  }
  areaOf("KSO")->sync();
  Intent done = closeIntent(mm);
  done.tables.clear();
  done.tables.push_back(TableMark{134, "OBRROCZ", folder});
  done.ledgerDone = true;
  if (!writeIntent(folder, done)) {
    data::alert("Nie można zapisać zbioru "_cp + intentFile(folder) + ".;Zamknięcie miesiąca niemożliwe."_cp);
    return;
  }
  os::crashPoint("month_close.after_ledger");
  if (!completeMonthClose(done)) return;
  removeOwnIntent(folder);
  console::tone(880, 2);
  data::RAMKA("ZAMKNIĘCIE MIESIĄCA"_cp);
  data::alert("KONIEC PROCEDURY ZAMKNIĘCIA MIESIĄCA"_cp);
}

}  // namespace zux::booking
