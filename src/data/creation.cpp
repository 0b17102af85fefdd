/*
 * Creates the finance tables and checks the months and years typed by the user. A creator joins a
 * folder to a file name, takes the matching structure and passes both to the local create(), which
 * counts only a file that exists afterwards as success. The folder comes from SETARCH, from
 * workTableFolder() or from the global DIR_PACZ, so that global and the archive state decide where
 * a table lands. The entry checks turn an entry into a code, where a negative code means accepted,
 * and show the message for it. Both take their archive folder list from archiveFolders().
 */
#include "data/creation.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cmath>
#include <vector>

#include "data/by_name.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"
#include "data/structures.hpp"
#include "data/workdir.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"

namespace zux::data {

using namespace zux::literals;

namespace {

bool exists(const std::string& file) { return dataFileExists(file); }
bool removeFile(const std::string& file) { return deleteDataFile(file); }

// The common steps: enough handles, a structure, then the table; true when it exists.
bool create(const std::string& file, const Structure& s) {
  // Both refusals come before createDataTable, so a call turned down here has not touched the
  // file.
  if (!canOpen(2) || s.empty()) return false;
  if (!createDataTable(file, s)) return false;
  return exists(file);
}

// An empty folder stays empty, so the file name joined to it stays bare. A folder ending in ':'
// gets no separator either, because "C:" and "C:\" are different places.
std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/' && folder.back() != ':') folder += '\\';
  return folder;
}

// TRANSFORM(n, "9,999,999"): digits into the picture's places, separators kept
// only between digits; a number that does not fit becomes asterisks.
std::string picture(double value, std::string_view pic) {
  // Negative values count as 0 and fractions are rounded to the nearest whole number before the
  // digits are taken.
  std::string digits = std::to_string(static_cast<long long>(std::llround(std::max(0.0, value))));
  std::size_t places = 0;
  for (char c : pic) places += c == '9';
  // Only the '9' places hold digits: "9,999,999" has seven, so 12345678 comes back as nine
  // asterisks, the full width of the picture.
  if (digits.size() > places) return std::string(pic.size(), '*');
  std::string out(pic.size(), ' ');
  int di = static_cast<int>(digits.size()) - 1;
  // Filling runs from the right, so the number is right-aligned and a separator appears only while
  // digits remain to its left. With "9,999,999", 12345 gives "   12,345": the second comma is
  // placed, the first stays blank.
  for (int i = static_cast<int>(pic.size()) - 1; i >= 0; --i) {
    if (pic[i] == '9') {
      if (di >= 0) out[i] = digits[di--];
    } else if (di >= 0) {
      out[i] = pic[i];
    }
  }
  return out;
}

}  // namespace

// The probe holds n descriptors on /dev/null at the same time, since opening and closing them one
// by one would not show that n fit together. The answer describes that moment only; the handles
// are free again on return and can be taken by others.
bool canOpen(int n) {
  if (n <= 0) return true;
  std::vector<int> fds;
  bool ok = true;
  for (int i = 0; i < n; ++i) {
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      ok = false;
      break;
    }
    fds.push_back(fd);
  }
  // Reached after a failed open too, so a probe that stops halfway still gives back what it took.
  for (int fd : fds) ::close(fd);
  return ok;
}

// For "09_FIN", or while fkarchiwum() is true, the requested class plays no part: the path is the
// "09_FIN" folder, archrok() and a backslash. Otherwise the class folder is returned just as
// classFolder gives it, and "" when there is none. Callers append a file name directly.
std::string SETARCH(std::string_view cls) {
  if (fkarchiwum() || cls == "09_FIN") return withSlash(classFolder("09_FIN").value_or("")) + archrok() + "\\";
  return classFolder(cls).value_or("");
}

// The package folder is the global DIR_PACZ, the process's (the evaluator's
// public variables are read and written under their lock): the catalogue's
// folder variable of the package tables and every reader see the one value.
std::string packageFolder() { return globals::text("DIR_PACZ").value_or(""); }

void setPackageFolder(const std::string& folder) { globals::set("DIR_PACZ", eval::Value(folder)); }

// Posting's work tables are this process's own.
bool CREATE_RMC(bool withName) { return create(workTableFolder() + "ROBMC.DBF", STRUC_RMC(withName)); }
bool CREATE_FROB() { return create(workTableFolder() + "FROB.DBF", STRUC_FROB()); }
bool CREATE_RRR() { return create(workTableFolder() + "RRR.DBF", STRUC_RRR()); }
// A bare name, with no work table folder in front as the three above have.
bool CREATE_ROBFK() { return create("ROBFK.DBF", STRUC_ROBFK()); }

// A folder passed in is joined to the name as it stands, so it must end with its separator.
bool CREATE_NOWEKONT(std::optional<std::string> folder) {
  return create((folder ? *folder : SETARCH("01_BA1")) + "NOWEKONT.DBF", STRUC_NOWEKONT());
}
bool CREATE_KONP() { return create(SETARCH("01_BA1") + "KONTAP.DBF", STRUC_KONP()); }
bool CREATE_KODY() { return create(SETARCH("01_BA1") + "KODY.DBF", STRUC_KODY()); }
bool CREATE_KOSZ() { return create(SETARCH("01_BA1") + "KOSZTY.DBF", STRUC_KOSZ()); }
bool CREATE_KSO() { return create(SETARCH("01_BA1") + "KSO.DBF", STRUC_KSO()); }
bool CREATE_OM() { return create(SETARCH("01_BA1") + "OBRMC.DBF", STRUC_OM()); }
bool CREATE_OR() { return create(SETARCH("01_BA1") + "OBRROCZ.DBF", STRUC_OR()); }
bool CREATE_ROZL() { return create(SETARCH("01_BA1") + "ROZLICZ.DBF", STRUC_ROZL()); }
bool CREATE_DEFP() { return create(SETARCH("01_BA1") + "DEFPLK.DBF", STRUC_DEFP()); }
bool CREATE_SLOW() { return create(SETARCH("01_BA1") + "SLOWNIKI.DBF", STRUC_SLOW()); }
bool CREATE_FS() { return create(SETARCH("01_BA1") + "SLOWDEF.DBF", STRUC_SDEF()); }
bool CREATE_SS() { return create(SETARCH("01_BA1") + "SLOWSPEC.DBF", STRUC_SSPE()); }

bool CREATGRAP(const std::string& name) {
  std::string file = text::trim(name);
  if (file.empty()) return false;
  // A dot anywhere in the name counts as an extension: "abc" becomes "abc.DBF", while "abc.rif" is
  // kept.
  if (file.find('.') == std::string::npos) file += ".DBF";
  if (file.find('\\') == std::string::npos && file.find(':') == std::string::npos)
    file = withSlash(classFolder("01_RA1").value_or("")) + file;
  // The test needs the finished path, so it follows the steps that add extension and folder. An
  // existing definition is refused without a question.
  if (exists(file)) return false;
  return create(file, STRUC_GRAP(static_cast<int>(globals::number("LENWYR").value_or(128))));
}

// NEDY is taken as the complete file name: neither folder nor extension is added, and a blank one
// creates nothing. Without a number in KMAX the lines are 140 wide.
bool CREATRAP() {
  std::string file = text::trim(globals::text("NEDY").value_or(""));
  if (file.empty()) return false;
  return create(file, STRUC_RAP(static_cast<int>(globals::number("KMAX").value_or(140))));
}

bool CREATE_KORBO() { return create(SETARCH("01_DO1") + "KORBO.DBF", STRUC_KORBO(false)); }
bool CREATE_KBODOW() { return create(SETARCH("01_DO1") + "DOW_KBO.DBF", STRUC_KBODOW()); }

// An existing table is replaced only after answer 1 ("Tak") and a successful delete. Any other
// answer, or a failed delete, sets FL_ZMIANY and returns false with no new table made.
bool CREATE_PKDOW(std::optional<std::string> folder) {
  std::string file = folder.value_or(packageFolder()) + "DOW_PK.DBF";
  if (exists(file)) {
    bool ok = false;
    if (alert("Zbiór roboczy "_cp + file + " istnieje.;Skasować go ?"_cp, {"Tak", "Nie"}) == 1) {
      ok = removeFile(file);
      if (!ok) alert("Zbioru roboczego " + file + " nie można usunąć."_cp);
    }
    if (!ok) {
      globals::set("FL_ZMIANY", eval::Value(true));
      return false;
    }
  }
  return create(file, STRUC_PKDOW());
}

// A given name must come without an extension, because ".dbf" is added to it. The folder is joined
// without a separator being added.
bool CREATE_BLPOL(std::optional<std::string> folder, std::optional<std::string> name) {
  std::string file = folder.value_or(packageFolder()) + (name ? *name + ".dbf" : std::string("BLPOL.DBF"));
  return create(file, STRUC_BLPOL());
}

bool DEL_BLPOL(std::optional<std::string> folder, std::optional<std::string> name) {
  std::string dir = folder.value_or(packageFolder());
  std::string base = dir + name.value_or("BLPOL");
  bool ok = removeFile(base + ".dbf");
  // The delete stands to the left of &&, so each of the three files is tried even after an earlier
  // failure. The result is true only when all three calls succeeded.
  ok = removeFile(base + ".ntx") && ok;
  ok = removeFile(base + "1.ntx") && ok;
  return ok;
}

bool CREATE_PACZ(std::optional<std::string> folder) {
  std::string dir = folder.value_or(packageFolder());
  // Only drives A and B get the free space message. It informs and never stops the creation.
  if (dir.size() >= 2 && dir[1] == ':') {
    char drive = text::asciiUpper(dir[0]);
    if (drive == 'A' || drive == 'B') {
      double free = DISKFREE(dir);
      alert("Na dysku " + std::string(1, drive) + " jest " + picture(free, "9,999,999") + " bajtów wolnych. "_cp);
    }
  }
  std::string file = dir + "PACZKA.DBF";
  // A package that exists belongs to someone's work: never overwritten.
  if (exists(file)) {
    alert("Paczka " + file + " istnieje.;Prawdopodobnie ktoś pracuje na tej paczce"_cp);
    return false;
  }
  // Old index files would describe the records of an earlier package, so they go before the new
  // table is made. The first one that cannot be deleted ends the call with no table created.
  for (const char* ntx : {"PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"}) {
    if (!removeFile(dir + ntx)) {
      alert("Próba skasowania starych zbiorów indeksowych; dla zbioru "_cp + dir +
            "PACZKA.DBF nie powiodła się!; Paczka nie została utworzona."_cp);
      return false;
    }
  }
  // The result is ignored: a PACZKA.MEM that cannot be deleted does not hold up the package.
  removeFile(dir + "PACZKA.MEM");
  return create(file, STRUC_PACZ(false));
}

// Trial posting may go on only when all five files are in the PROBA folder and the month saved
// there matches memmm(), or the user accepts the difference.
bool PROBAOK() {
  std::string folder = SETARCH("01_BA1") + "PROBA\\";
  for (const char* f : {"KSO.DBF", "OBRMC.DBF", "KOSZTY.DBF", "RDZIENN.DBF", "PRO.MEM"}) {
    if (!exists(folder + f)) {
      alert("Brak zbiorów wymaganych podczas obsługi próbnego księgowania.;"_cp +
            "Proszę wykonać funkcję \"Rozpoczęcie próbnego księgowania\"."_cp);
      return false;
    }
  }
  std::string mem = folder + "PRO.MEM";
  mem = dataFilePath(mem);
  // The restore comes before PROMM is read, so the comparison uses the month saved in PRO.MEM.
  eval::restoreMem(mem);
  if (globals::text("PROMM").value_or("") != memmm()) {
    // Only the second button, "Kontynuacja", gives true; any other result counts as giving up.
    return alert("Miesiąc księgowania w folderze próbnego księgowania jest;"_cp +
                     "niezgodny z miesiącem księgowania w systemie.;"_cp +
                     "Prawdopodobnie wykonano zamknięcie miesiąca.;"_cp +
                     "Wskazane jest wykonanie procedury \"Rozpoczęcie próbnego księgowania\"."_cp,
                 {"Rezygnacja", "Kontynuacja"}) == 2;
  }
  return true;
}

bool PROBAEXIST(const std::string& folder) {
  std::string path = dataFilePath(folder);
  // With an error_code the directory test reports a missing or unreadable path as false instead of
  // throwing.
  std::error_code ec;
  // A listing taken with folder entries holds the folder's own entry whenever it exists.
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::vector<std::string> archiveFolders() {
  std::vector<std::string> out;
  auto folder = classFolder("09_FIN");
  if (!folder || folder->empty()) return out;
  std::string real = dataFilePath(*folder);
  std::error_code ec;
  // A folder that cannot be opened gives an empty loop, and so an empty list, because the error
  // goes to ec.
  for (const auto& d : std::filesystem::directory_iterator(real, ec)) {
    std::string name = d.path().filename().string();
    if (!name.empty() && name[0] != '.' && d.is_directory(ec)) out.push_back(name);
  }
  // Sorting through reverse iterators gives descending order, so for names starting "yyyymm" the
  // latest comes first: "200312" before "200212".
  std::sort(out.rbegin(), out.rend());
  return out;
}

namespace {
std::string formatNotice() { return "Format zapisu miesiąca \"RRmm\", gdzie RR to rok a mm to miesiąc."_cp; }
}  // namespace

void RRMM_OPR(int code) {
  alert(formatNotice());
  alert(rrmmMessage(code, archiveFolders()));
}

void RROK_OPR(int code) {
  alert(formatNotice());
  alert(rrokMessage(code));
}

bool RRMM_OK(std::string_view entry) {
  int code = rrmmCode(entry, archiveFolders());
  if (code >= 0) {
    RRMM_OPR(code);
    return false;
  }
  return true;
}

// Accepts an entry that passes rrokCode, or else an archive folder picked from the list. The
// picked value is not checked by rrokCode again.
bool RROK_OK(std::string_view entryIn) {
  std::string entry(entryIn);
  std::string booking = fkmc();
  std::vector<std::string> folders = archiveFolders();
  int code = rrokCode(entry, booking, folders);
  if (code >= 0) {
    RROK_OPR(code);
    // Past the format checks the archive folders are offered: the one picked
    // with Enter becomes the entry ("RRmm" of its start "yyyymm").
    if (code <= 1 || folders.empty()) return false;
    // The choice is 1-based, and a result outside the list means nothing was picked, so the entry
    // is refused.
    int pick = uiChoose("", folders);
    if (pick < 1 || pick > static_cast<int>(folders.size())) return false;
    const std::string& start = folders[static_cast<std::size_t>(pick - 1)];
    if (start.size() < 6) return false;
    // Characters 3 to 6 of the folder name: "200312" gives "0312". The length test above keeps
    // substr within the name.
    entry = start.substr(2, 4);
    FieldAccess field;
    if (uiActiveField(field)) {
      // The parameter is only a view of the caller's text, so the picked value reaches the caller
      // through the active field, which is then redrawn if it can be.
      field.set(eval::Value(entry));
      if (field.display) field.display();
    }
  }
  // Compares two-digit years as text: entry "0312" against booking month "200405" is "03" < "04"
  // and brings the warning. The entry is still accepted.
  if (booking.size() >= 4 && entry.substr(0, 2) < booking.substr(2, 2)) {
    alert("UWAGA. Został wybrany rok archiwalny do przetwarzania !"_cp);
  }
  return true;
}

}  // namespace zux::data
