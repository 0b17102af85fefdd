/*
 * Turns posting result codes into report texts and settles what FKPR_DOP must know before it
 * changes the ledger: the user's right, the package's identifier and month, and the way journals
 * are numbered. REST_IDP has to run before KTR_MCPACZ, because it reads the package's settings and
 * makes the folder current. Results pass between the steps through program variables such as
 * PACZ_NR and MEMNUMDZ, and through the month kept by SETCMCDOP. Refused rights and closed months
 * are told to the user here, so the caller needs only to return its code.
 */
#include "booking/posting/posting_steps.hpp"

#include <mutex>

#include "booking/packages/deletion.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking/posting/posting_internal.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/periods.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "session/datasets_year.hpp"
#include "session/files.hpp"
#include "session/globals.hpp"
#include "session/login.hpp"
#include "ui/frame.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;
using namespace posting;

namespace {

std::string shownMonth(const std::string& mm) { return data::MCNUMPRAWD(Value(mm)); }

}  // namespace

// A number outside the enumeration, such as the deletion's 14 or 15, gives an empty text.
std::string postingCodeText(int code) {
  switch (code) {
    case kPosted: return "Paczka dopisana.";
    case kNoRight: return "Brak wystarczających uprawnień do księgowania"_cp;
    case kFinallyClosed: return "Rok jest już ostatecznie zamknięty"_cp;
    case kBadYearStart: return "Niepoprawny początek roku rachunkowego"_cp;
    case kNoAccess: return "Brak dostępu do zbiorów"_cp;
    case kPackageOpen: return "Błąd podczas otwarcia paczki"_cp;
    case kNoIdentifier: return "Błędny identyfikator paczki"_cp;
    case kBadMonth: return "Błędny miesiąc księgowania"_cp;
    case kEmpty: return "Paczka jest pusta";
    case kFaults: return "Paczka zawiera błędy"_cp;
    case kNoPlan: return "Błąd otwarcia definicji planu kont"_cp;
    case kDuplicate: return "Duplikat numeru dowodu";
    case kNoPackage: return "Brak podanej paczki.";
    default: return {};
  }
}

bool MA_UPRAWN(const std::string& level) {
  if (session::USER_RIGHT(number(level))) return true;
  data::alert("Nie można wykonać tej funkcji.;Musisz mieć wyższy poziom uprawnień."_cp);
  return false;
}

// The value outlives a single posting, so the packages of one run share the month chosen for the
// first. With nothing remembered, SETCMCDOP("05") returns "" and the next plain call returns "05".
// Passing no value only reads.
std::string SETCMCDOP(std::optional<std::string> month) {
  static std::mutex m;  // process-wide: one posting run at a time
  static std::string remembered;
  std::lock_guard lock(m);
  std::string before = remembered;
  if (month) remembered = *month;
  return before;
}

bool REST_IDP(const std::string& folder) {
  if (text::trim(folder).empty()) ui::KOMENT("System używa zbioru PACZKA.DBF z bieżącego katalogu."_cp, 5.0);
  SettingsRead read = restorePackageSettings(folder);
  // A settings file that was read but holds a blank identifier is treated like a missing one; only
  // the wording of the question differs.
  if (read != SettingsRead::Restored || text::trim(packageId()).empty()) {
    std::optional<std::string> id = askPackageId(read == SettingsRead::Restored
                                                     ? "Nieprawidłowy identyfikator paczki. "_cp
                                                     : std::string("Brak zbioru z identyfikatorem paczki. "));
    if (!id) return false;
    eval::varSet("PACZ_NR", Value(*id));
  }
  // Reached only once there is an identifier, so giving up the question neither switches the
  // current folder nor writes settings here.
  setCurrentFolder(folder);
  savePackageSettings(folder);
  return true;
}

bool KTR_MCPACZ() {
  // Only the year directly before the current one may still be posted into: 2022 against 2023
  // gives 2023 < 2023 and passes, 2021 gives 2022 < 2023 and is refused.
  if (data::fkarchiwum() && data::parseFiscalStart(data::memmc()).year + 1 < data::parseFiscalStart(data::fkmc()).year) {
    data::alert("Jest to rok wcześniejszy od; ostatniego roku archiwalnego.; Księgowanie jest niemożliwe."_cp);
    return false;
  }
  std::string mine = packageMonth(), book = data::memmm();
  int p = number(mine), b = number(book);
  if (flag("MEMMC2")) {
    // With two months open, booking month 5 accepts packages of 5 and 6. For others the user may
    // go on, but the month is not changed here; postingMonth deals with it later.
    if (p >= b && p <= b + 1) return true;
    return data::alert("Uwaga ! Miesiąc księgowania paczki "_cp + shownMonth(mine) +
                           " jest;niezgodny z obecnie przetwarzanymi miesiącami."_cp,
                       {"Zmień miesiąc"_cp, "Rezygnacja"}) == 1;
  }
  if (p == b) return true;
  // As p < b, openMonth is bound to refuse; it is called for its message. A later month, below, is
  // only asked about.
  if (p < b) return openMonth(mine);
  return data::alert("Uwaga ! Miesiąc księgowania paczki jest różny;od bieżącego miesiąca księgowania.;Miesiąc w paczce: "_cp +
                         shownMonth(mine) + " ;Miesiąc bieżący : "_cp + shownMonth(book) + ".",
                     {"Księgowanie"_cp, "Rezygnacja"}) == 1;
}

bool openMonth(const std::string& mm) {
  const std::string book = data::memmm();
  if (number(mm) >= number(book)) return true;
  data::alert("Uwaga ! Miesiąc księgowania paczki "_cp + shownMonth(mm) + " jest wcześniejszy;od bieżącego miesiąca księgowania "_cp +
              shownMonth(book) + ".;Miesiąc ten został już zamknięty - księgowanie jest niemożliwe."_cp);
  return false;
}

bool WEZ_SP_NUM() {
  std::string file = session::settingsFileIn(data::SETARCH("00_FIN"));
  std::string path = session::hostPath(file);
  auto entries = path.empty() ? std::nullopt : eval::readMemFile(path);
  if (!entries) {
    data::alert("Brak zbioru "_cp + file + " !; Prawdopodobnie błędnie ustawiony rok !"_cp);
    return false;
  }
  for (const eval::MemEntry& e : *entries)
    if (eval::upper(e.name) == "MEMNUMDZ") {
      // The program's variable is refreshed from the file as well. When the file has no such
      // entry, the variable stays as it was and the answer is false without a message.
      eval::varSet("MEMNUMDZ", e.value);
      return e.value.isText() && text::trim(eval::upper(e.value.text())) == "R";
    }
  return false;
}

}  // namespace zux::booking
