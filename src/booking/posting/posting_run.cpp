#include "booking/posting/posting_run.hpp"
#include "booking/entry/entry_positions.hpp"

#include <memory>
#include <vector>

#include "booking/check/check.hpp"
#include "booking/entry/entry_documents.hpp"
#include "booking/numbering/numbering.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking/posting/posting_copy.hpp"
#include "booking/posting/posting_intent.hpp"
#include "booking/posting/posting_internal.hpp"
#include "booking/posting/posting_ledger.hpp"
#include "booking/posting/posting_steps.hpp"
#include "booking/posting/posting_trial.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "output/files.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "session/datasets_year.hpp"
#include "session/module.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

namespace zux::booking {

using namespace zux::literals;
using namespace posting;
using eval::Value;

namespace {

// The month a run's package is posted into (the run's first choice is kept):
// with two months open, the month choice of the document entry without the
// identifier (the package's month asked about when it differs).
std::optional<std::string> postingMonth(const std::string& folder) {
  std::string remembered = SETCMCDOP();
  if (!text::trim(remembered).empty()) return remembered;
  std::string book = data::memmm();
  std::string mm = packageMonth();
  if (flag("MEMMC2") && number(book) > 0 && number(book) < 13) {
    std::vector<std::pair<int, std::string>> months = offeredMonths();
    std::vector<std::string> labels;
    int preset = 1;
    for (std::size_t i = 0; i < months.size(); ++i) {
      labels.push_back(months[i].second);
      if (months[i].first == number(mm)) preset = int(i) + 1;
    }
    int pick = data::uiChoose("Miesiąc księgowania:"_cp, labels, preset);
    if (pick < 1 || pick > int(months.size())) return std::nullopt;
    int period = months[std::size_t(pick - 1)].first;
    if (!setPackageMonth(folder, period, std::nullopt)) return std::nullopt;
    mm = data::periodDigits(period);
  }
  SETCMCDOP(mm);
  return mm;
}

// A book month asked when the settings hold none: two digits 01 to 12, asked
// until given.
std::string askBookMonth() {
  for (;;) {
    auto value = std::make_shared<Value>(Value(std::string("  ")));
    eval::BlockPtr block = output::valueBlock(value);
    ui::AlertRequest q;
    q.text = "Brak daty księgowania !;Paczka nie może zostać dopisana;do obrotów miesięcznych;Podaj rok i miesiąc ksiegowania"_cp;
    q.options = Value::array({Value(std::static_pointer_cast<eval::Object>(ui::ALERTGET(block, "cMies", "99")))});
    ui::alertBox(q);
    std::string typed = text::trim(value->isText() ? value->text() : std::string());
    int m = number(typed);
    if (typed.size() == 2 && m >= 1 && m <= 12) return typed;
  }
}

int packageLines() {
  xbase::Area* p = areaOf("PACZKA");
  if (!p) return 0;
  int n = 0;
  p->setOrder(0);
  for (p->goTop(); !p->eof(); p->skip())
    if (!p->deleted()) ++n;
  return n;
}

}  // namespace

int FKPR_DOP(const std::string& kind, const std::optional<std::string>& trialFolder, bool trial, bool deleteFaultList) {
  (void)kind;
  if (!MA_UPRAWN("4")) return kNoRight;
  if (!session::MC_NIE14(false)) return kFinallyClosed;
  // A package another station is posting is told at once rather than waited
  // for with the ledger: given up, that wait would count as this run's refusal
  // and its fault list would be taken for this run's.
  const std::string folder = folderText(currentFolder());
  if (os::resolve(folder) && !data::ISPATHFREE(folder)) {
    data::alert("Paczka jest używana przez innego użytkownika."_cp);
    return kPackageOpen;
  }
  // Stations post one after the other: the ledger's lock is held until the
  // package is dealt with; the wait for it can be given up with nothing changed.
  LedgerLock ledger(data::SETARCH("01_BA1"));
  if (!ledger.take()) {
    data::alert("Brak dostępu do zbiorów. Dopisanie paczki niemożliwe."_cp);
    return kNoAccess;
  }
  // The settings and their control copies as another station may have left
  // them (a month closed meanwhile).
  session::FKVARLOAD(session::settingsFileIn(data::SETARCH("00_FIN")));
  session::WEZ_MEM();
  if (!session::yearGuard()) return kBadYearStart;
  // A change killed half way is dealt with first; a record that cannot be dealt with refuses.
  Recovery r = recoverLedger();
  if (r == Recovery::Damaged || r == Recovery::Busy || r == Recovery::Failed) return kNoAccess;
  // A table another station reads is waited for as long as the user wants.
  data::RetryAsked waitForReaders;

  bool exclusive = xbase::setExclusiveDefault(true);
  std::string screen = console::saveScreen(0, 0, console::maxRow(), console::maxCol());
  int selected = xbase::workspace().current();
  data::PathLock lock;
  os::ScopeGuard back([&] {
    ZAMIKAS_ROB();
    for (const char* alias : {"PACZKA", "KSO", "OBRMC", "OBRROCZ", "KOSZTY", "ROZLICZ", "NOWEROZL", "RDZN", "BLPOL",
                              "NOWEKONT", "DEFPLK", "SLOWNIKI", "SLOWDEF", "SLOWSPEC", "DOW_PK"})
      if (xbase::Area* a = areaOf(alias)) xbase::workspace().close(a->number());
    if (lock.handle >= 0) data::closePathLock(lock);
    xbase::setExclusiveDefault(exclusive);
    console::restScreen(0, 0, console::maxRow(), console::maxCol(), screen);
    xbase::workspace().select(selected);
  });
  // The package is held until its files are dealt with: another station's new
  // documents never go with it.
  if (!data::LOCKPATH(folder, lock)) {
    // Another station holds the package (it posts it): told here, for the
    // one-package run has no fault list to show for it.
    if (!data::ISPATHFREE(folder)) data::alert("Paczka jest używana przez innego użytkownika."_cp);
    else folderError(folder, kLines);
    return kPackageOpen;
  }
  // Posted by another station while this one waited for the ledger.
  if (!folderHas(folder, kLines)) return kNoPackage;
  if (!data::OPENPACZ(true, std::nullopt, "XL", folder)) return kPackageOpen;
  // A position change a killed entry left half done is settled before any
  // line of the package is checked or posted: half a position never posts.
  if (!finishPositionChange(*areaOf("PACZKA"))) return kPackageOpen;
  if (!REST_IDP(folder)) return kNoIdentifier;
  if (!KTR_MCPACZ()) return kBadMonth;
  ui::RAMA(Value("DOPISANIE PACZKI POLECEŃ KSIĘGOWANIA"_cp), Value());
  int lines = packageLines();
  ui::KOMENT("Dopisywany zbiór PACZKA z katalogu : "_cp + folder + "  Identyfikator paczki: " + packageId() +
             "   liczba pozycji : " + std::to_string(lines));
  std::optional<std::string> mm = postingMonth(folder);
  if (!mm) return kBadMonth;
  // The month the run chose for its first package may have been closed since.
  if (!openMonth(*mm)) return kBadMonth;
  if (lines == 0) return kEmpty;
  std::string book = data::memmm();
  if (text::trim(book).empty()) {
    book = askBookMonth();
    if (text::trim(*mm).empty()) {
      mm = book;
      SETCMCDOP(book);
    }
  }
  bool withNames = areaOf("PACZKA")->fieldPos("NAZWA") > 0;
  if (!OTWRZ_ZB(withNames, trialFolder)) {
    data::alert("Brak dostępu do zbiorów. Dopisanie paczki niemożliwe."_cp);
    return kNoAccess;
  }
  bool passed = false;
  FKKONTR("pk", passed, folder, deleteFaultList, false);
  if (!passed) return kFaults;
  if (!areaOf("PACZKA") && !data::OPENPACZ(false, std::nullopt, "XL", folder)) return kPackageOpen;
  ui::KOMENT("DOPISYWANIE PACZKI POLECEŃ KSIĘGOWANIA  Proszę czekać. Kontrola paczki."_cp);
  bool yearly = WEZ_SP_NUM() && *mm == book;
  if (!ROB_ROBMC(*mm, yearly) || !NOWEK() || !areaOf("DEFPLK")) return kNoPlan;
  // The fault list open again for the refusal of posted documents ("L": the folder's lock is ours).
  if (!areaOf("BLPOL")) data::TAVOOPEN(121, {}, "SL", nullptr, folder);
  if (!KONTR_NRDOW(*mm, false)) return kDuplicate;
  if (!AKT_OBROTY(withNames, book, trial, *mm)) return kNoAccess;
  ZAMIKAS_ROB();
  for (const char* alias : {"KSO", "OBRMC", "OBRROCZ", "KOSZTY", "ROZLICZ", "NOWEROZL", "RDZN", "BLPOL", "NOWEKONT",
                            "DEFPLK"})
    if (xbase::Area* a = areaOf(alias)) xbase::workspace().close(a->number());
  KAS_PACZ(trialFolder, book);
  os::crashPoint("posting.after_disposal");
  // Only the booking month of the settings is written back; the rest of the file stays as others left it.
  session::writeMemEntries(session::settingsFileIn(data::SETARCH("00_FIN")), {{"MEMMM", Value(data::memmm())}});
  if (!trial) removeOwnIntent(data::SETARCH("01_BA1"));
  return kPosted;
}

int PROBNE_KS(const std::optional<std::string>&, bool deleteFaultList) {
  eval::varSet("PACZ_NR", Value(std::string(8, ' ')));
  eval::varSet("PACZ_SUM", Value(0.0));
  eval::varSet("PACZ_MCKS", Value(data::memmm()));
  data::ERASECHECKED();
  if (!data::PROBAOK()) {
    if (data::alert("Czy wykonać procedure \"Rozpoczęcie próbnego księgowania\" ?"_cp, {"Rozpocznij", "Rezygnacja"}) != 1 ||
        !POCZ_PR_KS())
      return kNoAccess;
  }
  return FKPR_DOP("pk", trialFolder(), true, deleteFaultList);
}

}  // namespace zux::booking
