/*
 * Fills and empties the trial folder that PROBNE_KS posts into. POCZ_PR_KS makes sure the folder
 * exists, asks before earlier results are lost, checks the disk space, copies the tables with
 * their indexes, drops the old list of new accounts, records the booking month and finally
 * verifies the tables. Two lists drive it, kCopies for the copying and kChecks for the
 * verification. Any step that fails ends the start with false, and copies already made stay in the
 * folder.
 */
#include "booking/posting/posting_trial.hpp"

#include <filesystem>

#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "session/datasets.hpp"

namespace zux::booking {

using namespace zux::literals;
namespace fs = std::filesystem;

namespace {

std::string yearFolder() { return data::SETARCH("01_BA1"); }

// The files of a folder whose names begin with one of the stems and a dot.
double sizeOf(const std::string& folder, const std::vector<std::string>& stems) {
  std::string dir = data::dataFilePath(folder);
  double total = 0;
  // With the error code a folder that cannot be opened counts as zero bytes instead of throwing.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string name = eval::upper(e.path().filename().string());
    // No stems means that every regular file counts.
    bool counted = stems.empty();
    // The dot must follow the stem directly: OBRMC takes in OBRMC.DBF and OBRMC.NTX but not
    // OBRMC1.NTX. Names are compared in upper case, so the case on disk does not matter.
    for (const std::string& s : stems) counted = counted || name.rfind(s + ".", 0) == 0;
    if (counted) total += double(e.file_size(ec));
  }
  return total;
}

// The copies in their order: each table with its indexes; the first two are required.
struct Copy {
  const char* table;
  std::vector<const char*> indexes;
  // When true, a table missing from the year folder stops the start with a message; when false,
  // the table is passed over together with its indexes.
  bool required;
};
const std::vector<Copy> kCopies = {
    {"KSO.DBF", {"KSO.NTX", "KSOB.NTX", "KSON.NTX", "KSONB.NTX", "KSONP.NTX", "KSOP.NTX"}, true},
    {"OBRMC.DBF", {"OBRMC.NTX", "OBRMC1.NTX", "OBRMC2.NTX"}, true},
    {"KOSZTY.DBF", {"KOSZTY.NTX"}, false},
    {"RDZIENN.DBF", {"RDZIEN1.NTX", "RDZIEN2.NTX"}, false},
};

// The verification order, with the year folder's indexes deleted when a copy is missing.
struct Check {
  const char* table;
  std::vector<const char*> indexes;
};
const std::vector<Check> kChecks = {
    {"KSO.DBF", {"KSO.NTX", "KSON.NTX"}},
    {"OBRMC.DBF", {"OBRMC.NTX", "OBRMC1.NTX", "OBRMC2.NTX"}},
    {"RDZIENN.DBF", {"RDZIENN.NTX", "RDZIEN1.NTX", "RDZIEN2.NTX"}},
    {"KOSZTY.DBF", {"KOSZTY.NTX"}},
};

// One file copied whole over its earlier copy; false after the message.
bool copyOne(const std::string& from, const std::string& to, const std::string& shown) {
  std::string src = os::findNoCase(data::dataFilePath(from));
  std::string dst = data::dataFilePath(to);
  // An existing target is written under the name it already has, so a file differing only in case
  // is replaced rather than joined by a second one.
  if (!dst.empty() && os::exists(os::findNoCase(dst))) dst = os::findNoCase(dst);
  if (src.empty() || dst.empty() || os::copyFileAtomically(src, dst) != 0) {
    data::alert("Podczas kopiowania wystąpił błąd związany z tabelą:;"_cp + shown);
    return false;
  }
  return true;
}

}  // namespace

// Ends in a backslash, so callers append file names directly.
std::string trialFolder() { return yearFolder() + "PROBA\\"; }

bool SPR_DISKSPACE(int mode) {
  std::string folder = yearFolder();
  // Any mode other than 1 and 2 leaves the stems empty, which makes sizeOf count the whole folder.
  std::vector<std::string> stems = mode == 1   ? std::vector<std::string>{"OBRMC"}
                                   : mode == 2 ? std::vector<std::string>{"OBRMC", "KSO", "RDZIENN"}
                                               : std::vector<std::string>{};
  // With 5,000,000 bytes free and 4,500,000 counted, the result is -500,000: refused, with a
  // shortfall of 500 kB shown, a kB being 1000 bytes here.
  double left = os::freeBytes(data::dataFilePath(folder)) - sizeOf(folder, stems) - 1000000.0;
  if (left >= 0) return true;
  data::alert("Za mało miejsca na dysku dla wykonania kopii.;Brakuje "_cp + std::to_string(long(-left / 1000)) +
              " kB przy założonym zapasie 1MB."_cp);
  return false;
}

bool POCZ_PR_KS() {
  std::string trial = trialFolder();
  std::string bare = trial.substr(0, trial.size() - 1);
  if (!data::PROBAEXIST(trial)) {
    // The result is judged by looking for the folder again, not by what the preparation reports.
    session::PATHPREPARE(bare);
    if (!data::PROBAEXIST(trial)) {
      data::alert("Brak katalogu  " + bare + "!!!");
      return false;
    }
  }
  // Asked only when both main tables are already there. Any answer but the second leaves the
  // earlier trial untouched, since nothing has been copied yet.
  if (data::dataFileExists(trial + "KSO.DBF") && data::dataFileExists(trial + "OBRMC.DBF") &&
      data::alert("Rozpoczęcie próbnego księgowania spowoduje pobranie; aktualnych danych z kartoteki Sald i Obrotów;"_cp
                  " oraz z Obrotów Miesięcznych.;Wyniki wcześniejszych próbnych księgowań zostaną więc utracone."_cp,
                  {"Rezygnacja", "Kontynuacja"}) != 2)
    return false;
  if (!SPR_DISKSPACE(2)) return false;
  std::string year = yearFolder();
  for (const Copy& c : kCopies) {
    if (!data::dataFileExists(year + c.table)) {
      if (!c.required) continue;
      data::alert("Brak zbioru "_cp + year + c.table);
      return false;
    }
    if (!copyOne(year + c.table, trial + c.table, c.table)) return false;
    // An index missing from the year folder is no error; one that exists but cannot be copied is.
    for (const char* ntx : c.indexes)
      if (data::dataFileExists(year + ntx) && !copyOne(year + ntx, trial + ntx, ntx)) return false;
  }
  // The trial's list of new accounts goes with the results it replaces: it
  // would name accounts the fresh copy of the chart does not have.
  for (const char* f : {"NOWEKONT.DBF", "NOWEKONT.NTX"})
    if (data::dataFileExists(trial + f) && !data::deleteDataFile(trial + f)) {
      data::alert("Podczas kopiowania wystąpił błąd związany z tabelą:;"_cp + f);
      return false;
    }
  // Stored beside the copies once they are complete, so the trial folder carries the booking month
  // they were taken in.
  eval::varSet("PROMM", eval::Value(data::memmm()));
  eval::saveMem(data::dataFilePath(trial + "pro.mem"), "pro*");
  // The first missing table ends the check, so only that table's indexes are deleted from the year
  // folder; the tables there stay.
  for (const Check& c : kChecks) {
    if (data::dataFileExists(trial + c.table)) continue;
    data::alert("Brak zbioru "_cp + trial + c.table + " !; Należy jeszcze raz wykonać funkcję !"_cp);
    for (const char* ntx : c.indexes) data::deleteDataFile(year + ntx);
    return false;
  }
  data::alert("Początek próbnego księgowania-kopiowanie zbiorów; przebiegł pomyślnie."_cp);
  return true;
}

void KAS_PR_KS() {
  // The flag first holds the user's answer and then the outcome of the deletions, so declining
  // also ends with the message that the folder was not cleared.
  bool cleared = data::alert("Uwaga ! Wszystkie zbiory z katalogu;próbnego księgowania zostaną usunięte."_cp,
                             {"Usuwanie", "Rezygnacja"}) == 1;
  if (cleared) {
    std::string trial = trialFolder();
    std::error_code ec;
    // The names are gathered first, so that the folder is not changed while it is being walked.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data::dataFilePath(trial), ec))
      if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
    // The deletion stands before the &&, so one file that cannot be deleted does not keep the rest
    // from being tried.
    for (const std::string& n : names) cleared = data::deleteDataFile(trial + n) && cleared;
  }
  if (!cleared) data::alert("Katalog próbnego księgowania nie został wyczyszczony !"_cp);
}

}  // namespace zux::booking
