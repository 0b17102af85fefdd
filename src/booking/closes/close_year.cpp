/*
 * Closes a fiscal year by archiving its tables, turning closing balances into opening balances,
 * emptying the yearly tables and moving the settings to the new start month. FKPR_ZAR makes the
 * checks, KOPKATAL decides between a first and a repeat close and has the archive copy made, and
 * closeTheYear does the rest; all of them share gRun. A first close writes its progress to a phase
 * file after each finished step, so that a later FKPR_ZAR or recoverYearClose can go on where a
 * killed one stopped. The year hold must be taken before the phase file is touched, and nothing
 * may be cleared before the copy is complete.
 */
#include "booking/closes/close_year.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <sstream>

#include "booking/closes/close_internal.hpp"
#include "booking/packages/choose.hpp"
#include "booking/posting/posting_intent.hpp"
#include "booking/posting/posting_steps.hpp"
#include "booking/posting/posting_trial.hpp"
#include "data/areas.hpp"
#include "data/by_name.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "reports/register_prints.hpp"
#include "reports/report_parts.hpp"
#include "session/datasets.hpp"
#include "session/datasets_year.hpp"
#include "session/login.hpp"
#include "session/module.hpp"
#include "session/reporting.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;
using xbase::Money;
using namespace closes;

namespace {

// Only the existence of this file counts: it is written empty, and together with KSO.DBF in the
// archive it tells KOPKATAL that the first close was completed.
constexpr const char* kMarker = "fkarch.mem";
// The order is the order of execution, and reached() compares positions in it. A new phase has to
// go in at the point where its step runs, and the loop bound in rank() has to grow with the list.
constexpr const char* kPhases[] = {"copying", "copied", "chart", "cleared", "settings"};

// The progress of a first close, kept in the archive folder.
struct Phase {
  std::string phase;   // one of kPhases
  std::string start;   // the closed year's start, YYYYMM
  std::string next;    // the new year's start, YYYYMM
  std::string answer;  // the opening-balance question's answer: "T", "N" or "" (not asked yet)
};

// Position of the phase in kPhases; -1 for an unknown name, which readPhase treats as damage.
int rank(const std::string& phase) {
  for (int i = 0; i < 5; ++i)
    if (phase == kPhases[i]) return i;
  return -1;
}

// The run of one close. Per process: one close runs at a time.
struct Run {
  bool first = false;    // the first close of the year (else the repeat close)
  bool go = true;        // false when the repeat close keeps the opening balances
  bool resumed = false;  // a first close killed after its copy, taken up again
  // File names are appended to it directly, so it has to end with its separator; bare() takes that
  // off where the folder itself is meant.
  std::string archive;   // the archive folder
  // The last phase known to be on disk: writePhase changes it only after the file has been
  // written.
  Phase phase;
};
// Reset by FKPR_ZAR and recoverYearClose before use, so that no flag of an earlier close in the
// same process carries over.
Run gRun;

// A header line, four key-and-value lines parted by a tab, and a closing "end" line. The last line
// lets readPhase tell a complete file from one that was cut short.
std::string phaseText(const Phase& p) {
  return "ZUX-YEARCLOSE 1\nphase\t" + p.phase + "\nstart\t" + p.start + "\nnext\t" + p.next + "\nanswer\t" + p.answer +
         "\nend\n";
}

// The length test is what refuses an empty string, for which find_first_not_of also returns npos.
bool yearMonth(const std::string& s) { return s.size() == 6 && s.find_first_not_of("0123456789") == std::string::npos; }

// The phase file of the folder: nullopt when there is none; `damaged` when it
// is there and cannot be read whole.
std::optional<Phase> readPhase(const std::string& folder, bool& damaged) {
  // Cleared first, because nullopt alone is ambiguous: with the flag false it means no phase file,
  // with the flag true an unusable one.
  damaged = false;
  if (!data::dataFileExists(folder + kPhaseFile)) return std::nullopt;
  // A file that exists but cannot be read becomes empty text, fails the header test below and so
  // counts as damaged, not as absent.
  std::optional<std::string> text = os::readWholeFile(os::findNoCase(data::dataFilePath(folder + kPhaseFile)));
  Phase p;
  std::istringstream in(text.value_or(""));
  std::string line;
  int seen = 0;
  bool ended = false;
  if (!std::getline(in, line) || line != "ZUX-YEARCLOSE 1") damaged = true;
  while (!damaged && std::getline(in, line)) {
    if (line == "end") {
      ended = true;
      break;
    }
    std::size_t tab = line.find('\t');
    std::string key = line.substr(0, tab), value = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    if (tab == std::string::npos) damaged = true;
    else if (key == "phase") p.phase = value, ++seen;
    else if (key == "start") p.start = value, ++seen;
    else if (key == "next") p.next = value, ++seen;
    else if (key == "answer") p.answer = value, ++seen;
    else damaged = true;
  }
  // `seen` counts the recognised lines, so a file with three or five of them is refused even if
  // each value is valid. An empty answer is allowed: it is the normal state until AKT_KART has
  // asked its question.
  if (damaged || !ended || seen != 4 || rank(p.phase) < 0 || !yearMonth(p.start) || !yearMonth(p.next) ||
      (p.answer != "" && p.answer != "T" && p.answer != "N")) {
    damaged = true;
    return std::nullopt;
  }
  return p;
}

// The file is replaced atomically and the copy in gRun follows only on success, so memory never
// runs ahead of the disk. On failure the user has already been told, and the caller just stops.
bool writePhase(const Phase& p) {
  std::string path = data::dataFilePath(gRun.archive + kPhaseFile);
  if (path.empty() || !os::writeFileAtomically(path, phaseText(p))) {
    data::alert("Nie można zapisać zbioru "_cp + gRun.archive + kPhaseFile + ".;Zamknięcie roku niemożliwe."_cp);
    return false;
  }
  gRun.phase = p;
  return true;
}

// Start, next and answer are carried over unchanged, since a resumed close takes them from the
// file instead of working them out again.
bool advance(const char* phase) {
  Phase p = gRun.phase;
  p.phase = phase;
  return writePhase(p);
}

// True only in a resumed close, so a fresh one runs every step. Resumed at "cleared" (3),
// reached("chart") is 3 >= 2 and the chart is skipped, while reached("settings") is 3 >= 4 and the
// settings are still written.
bool reached(const char* phase) { return gRun.resumed && rank(gRun.phase.phase) >= rank(phase); }

std::string bare(const std::string& folder) {
  return !folder.empty() && folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder;
}

std::string settingsFile() { return session::settingsFileIn(data::SETARCH("00_FIN")); }

// "YYYY/MM" of the calendar month after the book month, and its YYYYMM.
std::string nextStartShown() {
  // Counts on from the book month, not from the year's first month: with book month 12 the period
  // passed on is 13. ZAM1RAZ removes the slash from the result before storing it.
  return data::MCNUMPRAWD(Value(data::periodDigits(number(data::memmm()) + 1)), true);
}
std::string withoutSlash(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '/') out += c;
  return out;
}
// "202401" is shown as "2024/01"; a shorter string is returned as it is, which keeps substr within
// its range.
std::string shownYearMonth(const std::string& ym) { return ym.size() >= 6 ? ym.substr(0, 4) + "/" + ym.substr(4, 2) : ym; }

// The hold of a first close on the year: a write lock on the lock file of the
// year's folder, taken before the phase file is read or written and kept to the
// end of the close. The system drops it when the process ends, however it ends:
// a station that finds the phase file and can take the hold knows that the
// close which wrote it no longer runs.
class YearHold {
 public:
  YearHold() = default;
  // Closing the descriptor releases the lock; the lock file itself stays in the folder, as its
  // existence means nothing.
  ~YearHold() {
    if (fd_ >= 0) ::close(fd_);
  }
  YearHold(const YearHold&) = delete;
  YearHold& operator=(const YearHold&) = delete;
  // Does not wait: when another station holds the lock the call fails at once. A second call on an
  // object that already has the hold simply succeeds.
  bool take() {
    if (fd_ >= 0) return true;
    std::string path = data::dataFilePath(data::SETARCH("01_BA1") + kHoldFile);
    if (path.empty()) return false;
    // O_CREAT makes the file on first use. O_CLOEXEC keeps a program started from here from
    // inheriting the descriptor and holding the lock after the close has ended.
    int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // Zeroed because the open-file-description lock commands require l_pid to be 0.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_len = 1;
    // This kind of lock belongs to the open file description. Unlike a classic POSIX lock, it is
    // not lost when some other descriptor for the same file is closed in this process.
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
      ::close(fd);
      return false;
    }
    fd_ = fd;
    return true;
  }

 private:
  static constexpr const char* kHoldFile = "ZAMROK.LCK";
  int fd_ = -1;
};

const std::string kYearCloseElsewhere = "Zamknięcie roku jest wykonywane na innym stanowisku."_cp;

// Aliases that are not open are passed over, so it can be called early on an error path and again
// by the scope guard.
void closeAll() {
  for (const char* alias : {"KSO", "NOWEKSO", "KOSZTY", "PLANB", "OBRROCZ", "OBRMC", "RDZN", "DEFPLK", "PACZKA", "PP"})
    if (xbase::Area* a = areaOf(alias)) xbase::workspace().close(a->number());
}

// What a close changes of its caller's state, given back on every way out:
// the close's tables closed, the caller's work area and default open mode.
auto givenBack(int selected, bool exclusive) {
  // Captures by value: what is restored is the state at the moment the guard was made, whatever
  // the close selects or switches afterwards.
  return [selected, exclusive] {
    closeAll();
    xbase::setExclusiveDefault(exclusive);
    xbase::workspace().select(selected);
  };
}

// Looks for a record not marked as deleted, so a table holding only deleted ones counts as empty.
// It moves the record pointer and leaves the table in natural order; a caller that seeks
// afterwards must set its index order again.
bool hasRecords(xbase::Area& a) {
  a.setOrder(0);
  for (a.goTop(); !a.eof(); a.skip())
    if (!a.deleted()) return true;
  return false;
}

// BO written into the current record of the area from the balance b.
void putBalance(xbase::Area& a, Money b) {
  // The sign decides the side and the other side is zeroed: -250 gives BOWN 0 and BOMA 250. A zero
  // balance clears both, which AKT_KART uses to blank a whole chart.
  Value zero(0.0);
  a.put("BOWN", b > Money() ? Value(b.number()) : zero);
  a.put("BOMA", b < Money() ? Value((-b).number()) : zero);
}

Money closingBalance(xbase::Area& a) {
  // Opening balance plus the turnovers of periods 1 to 13, positive when the WN side prevails.
  // BOWN 100, WN 50 in one period and MA 30 in another give 120. It must be read before CLEARKSO
  // zeroes the period columns.
  Money b = a.money("BOWN") - a.money("BOMA");
  for (int i = 1; i <= 13; ++i) b += a.money("WN" + data::periodDigits(i)) - a.money("MA" + data::periodDigits(i));
  return b;
}

// Begins with ";", the line break of alert texts, because it is appended to a finished sentence.
const std::string kAlreadyClosed = ";Ponowne zamknięcie roku jest możliwe tylko z katalogu archiwalnego tego roku."_cp;

// One file copied whole into the archive (a temporary name, synced, renamed).
bool copyInto(const std::string& from, const std::string& name) {
  std::string src = os::findNoCase(data::dataFilePath(from + name));
  std::string dst = data::dataFilePath(gRun.archive + name);
  // When the archive already holds the file under another letter case, that spelling is used, so
  // copying again replaces it instead of leaving two files whose names differ only in case.
  if (os::exists(os::findNoCase(dst))) dst = os::findNoCase(dst);
  if (src.empty() || dst.empty() || os::copyFileAtomically(src, dst) != 0) {
    data::alert("Podczas kopiowania wystąpił błąd związany z tabelą:;"_cp + from + name);
    return false;
  }
  return true;
}

}  // namespace

// Taken from the first folder of TWORZTAB; names not found there are skipped. KSO.DBF has to stay
// in the list, since KOPKATAL recognises a completed archive by it.
const std::vector<std::string>& archivedFiles() {
  static const std::vector<std::string> files = {
      "ATRYB.DBF",    "DEFPLK.DBF",  "FKWZOR.DBF",   "KODY.DBF",    "KONTAP.DBF",  "KOSZTY.DBF",  "PLANB.DBF",
      "KSO.DBF",      "NOWEKONT.DBF", "OBRMC.DBF",   "OBRROCZ.DBF", "SLOWNIKI.DBF", "SLOWDEF.DBF", "SLOWSPEC.DBF",
      "PPK.DBF",      "RDZIENN.DBF", "ROZLICZ.DBF", "PAR.WZO",     "ALG.WZO"};
  return files;
}

// Taken from the last folder of TWORZTAB, which is the data folder itself when both kinds of files
// live together.
const std::vector<std::string>& archivedSettingsFiles() {
  static const std::vector<std::string> files = {"FKMEM.MEM", "FKPASW.MEM", "PACZKA.MEM", "FKMEM2.MEM"};
  return files;
}

// alert returns the number of the chosen button, or 0 for Esc, so only an explicit choice of the
// second button confirms.
bool POTWZR() {
  return data::alert("   PROCEDURA ZAMKNIĘCIA ROKU;   -------------------------;Program   zrealizuje    procedurę;"_cp
                     "zamknięcia   roku.    Na życzenie;użytkownika zostanie wyprowadzone;zestawienie BO oraz BZ.  "_cp
                     "Zostanie;też zaktualizowana kartoteka sald;i obrotów KSO tworząc nowy bilans;otwarcia.  Zbiory "_cp
                     "KOSZTY,  OBROTY;ROCZNE i  PLAN  WYDATKÓW  zostaną;przygotowane   do   przetwarzania;następnego  "_cp
                     "roku.  Zbiory zostaną;przeniesione do archiwum.;Przed zamknięciem roku wskazane ;jest wykonanie "_cp
                     "kopii zbiorów."_cp,
                     {"Rezygnacja", "Zamknięcie"_cp}) == 2;
}

// One folder or two: data first, settings last. Equal paths are merged regardless of letter case,
// so ZAM1RAZ does not try to lock the same folder twice.
std::vector<std::string> TWORZTAB() {
  std::vector<std::string> out{data::SETARCH("01_BA1")};
  std::string settings = data::SETARCH("00_FIN");
  if (!settings.empty() && eval::upper(settings) != eval::upper(out[0])) out.push_back(settings);
  return out;
}

// Works on the archive's own copy of PPK.DBF, hence it runs after the copying. A missing file, a
// failed open or a lock not obtained leaves the records concerned as they were and does not stop
// the close.
void ZWIEKSZPPK(const std::string& archive) {
  if (!data::dataFileExists(archive + "PPK.DBF")) return;
  int selected = xbase::workspace().current();
  os::ScopeGuard back([&] {
    data::TAVOCLOSE(136);
    xbase::workspace().select(selected);
  });
  if (!data::TAVOOPEN(136, {}, "SE", nullptr, archive)) return;
  xbase::Area& a = xbase::workspace().area(136);
  xbase::workspace().select(136);
  // Natural order makes goTop land on the first physical record, the one that gets the archive's
  // name and path.
  a.setOrder(0);
  a.goTop();
  if (a.eof()) return;
  std::string name = text::trim(a.get("NAME").text());
  if (name.size() > 33) name = name.substr(0, 33) + "-rok " + data::archrok().substr(0, 4);
  if (data::LOCKREC(false)) {
    a.put("NAME", Value(text::padRight(name.substr(0, 40), 40)));
    a.put("PATH", Value(archive));
    a.commit();
    a.unlock();
  }
  if (data::LOCKFILE(false)) {
    // The loop starts with a skip, so MUST is blanked from the second record on and the first
    // keeps its value.
    for (a.skip(); !a.eof(); a.skip()) a.put("MUST", Value(" "));
    a.commit();
    a.unlock();
  }
}

bool ZAM2RAZ() {
  std::string ar = data::archrok();
  // The index is tested before the character is read, so an ARCHROK that is empty or too short is
  // refused instead of being read past its end.
  auto digit = [&](std::size_t i) { return i < ar.size() && ar[i] >= '0' && ar[i] <= '9'; };
  if (!digit(0) || !digit(3)) {
    data::alert("Nieprawidłowa nazwa podkatalogu !!!; Powinny to być cztery cyfry roku i 2 cyfry miesiąca "_cp
                "początkowego!;Zamknięcie roku niemożliwe!"_cp);
    return false;
  }
  if (data::fkarchiwum() && !flag("FKPREVIOUS")) {
    data::alert("Wolno zamykać tylko rok bieżący i poprzedni! ; Zamknięcie tego roku niemożliwe!"_cp);
    return false;
  }
  return true;
}

// Serves a new first close and one killed while copying. In both cases it starts from the
// beginning, asks its questions and copies the files over whatever the archive already holds.
bool ZAM1RAZ() {
  if (!areaOf("OBRROCZ") && !data::OPENOR(std::nullopt, "P")) return false;
  if (!SPR_DISKSPACE(3)) {
    data::alert("Przerwano procedurę zamknięcia roku."_cp);
    return false;
  }
  const std::string start = data::memmc();
  // The warning is shown only when there are no yearly turnovers, and anything but the second
  // button, Esc included, ends the close before a file has been touched.
  if (!hasRecords(*areaOf("OBRROCZ")) &&
      data::alert("Brak obrotów rocznych. Czy na pewno chcesz zamknąć;rok obrachunkowy rozpoczynający się od "_cp +
                      start.substr(0, 4) + "/" + start.substr(std::min<std::size_t>(4, start.size())) + " ?",
                  {"NIE", "TAK"}) != 2)
    return false;
  const std::string next = nextStartShown();
  if (data::alert("Czy chcesz otworzyć nowy rok obrachunkowy ;rozpoczynający się od "_cp + next, {"NIE", "TAK"}) != 2)
    return false;
  std::string a = gRun.archive;
  // The outcome is judged by whether the folder exists afterwards.
  session::PATHPREPARE(bare(a));
  if (!os::isDirectory(os::findNoCase(data::dataFilePath(bare(a))))) {
    data::alert("Brak katalogu  " + bare(a) + "!!!");
    return false;
  }
  // Written before the first file is copied. A kill during the copy then leaves a "copying" phase,
  // which KOPKATAL reads before it looks at KSO.DBF and the marker; without it a half-filled
  // archive would be refused as incomplete.
  if (!writePhase({"copying", start, withoutSlash(next), ""})) return false;
  os::crashPoint("year_close.after_phase");
  eval::varSet("ARCHROK", Value(start));
  session::writeMemEntries(settingsFile(), {{"ARCHROK", Value(start)}});
  // Closed because their files are copied below; closeTheYear opens both again.
  for (const char* alias : {"OBRROCZ", "RDZN"})
    if (xbase::Area* t = areaOf(alias)) xbase::workspace().close(t->number());

  // The copy, with every source folder held so that nobody writes a file while it is copied.
  std::vector<std::string> sources = TWORZTAB();
  std::vector<data::PathLock> locks(sources.size());
  // A lock not taken keeps a negative handle, so leaving after only the first of two folders was
  // locked releases just that one.
  os::ScopeGuard unlock([&] {
    for (data::PathLock& l : locks)
      if (l.handle >= 0) data::closePathLock(l);
  });
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (!data::LOCKPATH(sources[i], locks[i])) {
      data::alert("Katalog "_cp + sources[i] + " jest używany na innym stanowisku.;Zamknięcie roku niemożliwe."_cp);
      return false;
    }
  ui::KOMENT("Trwa kopiowanie zbiorów do katalogu archiwalnego"_cp);
  bool first = true;
  for (const std::string& f : archivedFiles()) {
    if (!data::dataFileExists(sources[0] + f)) continue;
    // A failed copy leaves the phase at "copying". The live tables are unchanged, so the next
    // close can copy everything again.
    if (!copyInto(sources[0], f)) return false;
    if (first) os::crashPoint("year_close.inside_copy");
    first = false;
  }
  const std::string& settingsFolder = sources.back();
  for (const std::string& f : archivedSettingsFiles())
    if (data::dataFileExists(settingsFolder + f) && !copyInto(settingsFolder, f)) return false;
  // The archived year's settings carry book month 13, and so does the control
  // copy the year guard compares them with; the live ones are not touched.
  const std::pair<std::string, const char*> month13[] = {{session::settingsFileIn(a), "MEMMM"},
                                                         {session::controlFileIn(a), "CHK_MM"}};
  for (const auto& [file, name] : month13)
    if (data::dataFileExists(file) && !session::writeMemEntries(file, {{name, Value("13")}})) {
      data::alert("Nie można zapisać zbioru "_cp + file + ".;Zamknięcie roku niemożliwe."_cp);
      return false;
    }
  ZWIEKSZPPK(a);
  // From here on a restart no longer copies. That is essential: the following steps change the
  // live tables, and another copy would overwrite the archived year with cleared data.
  if (!advance("copied")) return false;
  os::crashPoint("year_close.after_copy");
  return true;
}

// Sets up gRun and tells whether the close may go on. An existing phase file comes first;
// otherwise KSO.DBF together with the marker means a repeat close, neither of them a first close,
// and only one of them an incomplete archive, which is refused.
bool KOPKATAL() {
  // The archive a first close names in the settings (ARCHROK, saved before its
  // copy) may hold the phase of that close, killed after it had already moved
  // the year start on; otherwise the current year's archive.
  if (!data::fkarchiwum() && !data::dataFileExists(data::SETARCH("09_FIN") + kPhaseFile))
    eval::varSet("ARCHROK", Value(data::memmc()));
  gRun.archive = data::SETARCH("09_FIN");
  const std::string& a = gRun.archive;
  bool damaged = false;
  std::optional<Phase> phase = readPhase(a, damaged);
  if (damaged) {
    data::alert("Uszkodzony zbiór "_cp + a + kPhaseFile + " przerwanego zamknięcia roku.;Zamknięcie roku niemożliwe.;"_cp
                "Skontaktuj się z administratorem systemu."_cp);
    return false;
  }
  if (phase) {
    // A first close that was killed: taken up again from its phase, never as a repeat close.
    if (data::fkarchiwum()) {
      data::alert("Pierwsze zamknięcie tego roku zostało przerwane.;Należy je dokończyć funkcją Koniec roku;"_cp
                  "w bieżącym roku obrachunkowym."_cp);
      return false;
    }
    gRun.first = true;
    gRun.phase = *phase;
    // `resumed` stays false on this path, so every step after the new copy runs as in a fresh
    // close.
    if (phase->phase == "copying") return ZAM1RAZ();
    gRun.resumed = true;
    data::alert("Zamknięcie roku obrachunkowego rozpoczynającego się w "_cp + shownYearMonth(phase->start) +
                " zostało przerwane.;Zostanie dokończone."_cp);
    return true;
  }
  // Looked at only when there is no phase file, since a close under way has KSO.DBF in the archive
  // before it has the marker.
  bool kso = data::dataFileExists(a + "KSO.DBF"), marker = data::dataFileExists(a + kMarker);
  if (kso && marker) {
    if (!data::fkarchiwum()) {
      data::alert("Rok obrachunkowy rozpoczynający się w "_cp + shownYearMonth(data::archrok()) +
                  " został już zamknięty."_cp + kAlreadyClosed);
      return false;
    }
    // No copy is made here: the archive already holds the year, and ZAM2RAZ only checks that it
    // may be closed again.
    gRun.first = false;
    return ZAM2RAZ();
  }
  if (!kso && !marker) {
    gRun.first = true;
    return ZAM1RAZ();
  }
  data::alert(std::string(kso ? "Brak zbioru \"FKARCH.MEM\" w katalogu " : "Brak zbioru \"KSO.DBF\" w katalogu ") + a +
              ".;" + "Proszę dokładnie sprawdzić katalog archiwalny.;"_cp + "Zamknięcie roku niemożliwe."_cp);
  return false;
}

void CLEARKSO() {
  xbase::Area* k = areaOf("KSO");
  if (!k) return;
  // Works on the current record only and leaves the opening balance alone. It does not commit, so
  // the caller can send the new balance and the emptied columns out together.
  for (int i = 1; i <= 13; ++i) {
    k->put("WN" + data::periodDigits(i), Value(0.0));
    k->put("MA" + data::periodDigits(i), Value(0.0));
  }
}

// A first close rewrites the open KSO in place. A repeat close only reads that table and puts the
// balances into a second chart, opened under the alias NOWEKSO. Returning true with gRun.go false
// means that the user kept the existing balances.
bool AKT_KART() {
  xbase::Area* kso = areaOf("KSO");
  if (!kso) return false;
  ui::KOMENT("Aktualizacja kartoteki  sald i obrotów (KSO). Proszę czekać..."_cp);
  if (gRun.first) {
    // A resumed close finds the earlier answer here and does not ask again, so one chart is never
    // handled half one way and half the other.
    std::string answer = gRun.phase.answer;
    if (answer.empty()) {
      // Esc is neither answer: one key must not zero the opening balances of a whole chart.
      int choice = 0;
      while ((choice = data::alert("Czy wyliczać bilans otwarcia dla nowego roku finansowego ?"_cp, {"TAK", "NIE"})) == 0) {
      }
      answer = choice == 1 ? "T" : "N";
      Phase p = gRun.phase;
      p.answer = answer;
      // Saved before the first account is changed, so the answer survives a kill in the middle of
      // the chart.
      if (!writePhase(p)) return false;
    }
    kso->setOrder(0);
    bool first = true;
    for (kso->goTop(); !kso->eof(); kso->skip()) {
      if (kso->deleted()) continue;
      // Doing an account twice changes nothing, so a resumed close may start from the top. Opening
      // 100 with turnovers of 50 and 30 becomes opening 120 with zero turnovers, and the next pass
      // works out 120 + 0 = 120.
      Money b = answer == "T" ? closingBalance(*kso) : Money();
      // writeOpeningBalance is given only the amount, so the chart has to be the selected area
      // when it is called.
      select(*kso);
      if (!session::reporting().writeOpeningBalance(b.number())) {
        data::alert("Nie można zapisać bilansu otwarcia konta "_cp + text::trim(kso->get("KONTO").text()) +
                    ".;Zamknięcie roku przerwane."_cp);
        return false;
      }
      CLEARKSO();
      kso->commit();
      if (first) os::crashPoint("year_close.inside_chart");
      first = false;
    }
    // The chart must reach the disk before closeTheYear records the phase "chart"; otherwise a
    // restart could skip a step whose data was lost.
    kso->sync();
    if (answer != "T")
      data::alert("Uwaga. Na życzenie użytkownika pominięto;procedurę wyliczania BO w nowym roku finansowym."_cp);
    return true;
  }
  const std::string start = data::memmc();
  if (data::alert("Uwaga. Rok rozpoczynający się w "_cp + start.substr(0, 4) + "/" +
                      start.substr(std::min<std::size_t>(4, start.size())) + ";" +
                      "będzie zamykany po raz kolejny. Program standardowo;"_cp +
                      "wylicza ponownie bilans otwarcia roku.;" +
                      "Ewentualne ręczne dotychczasowe zmiany w BO zostaną usunięte.;"_cp +
                      "Czy wyliczać bilans otwarcia na nowo ?"_cp,
                  {"TAK", "NIE"}) != 1) {
    data::alert("Uwaga ! Bilans otwarcia bieżącego roku pozostał bez zmian !"_cp);
    // Keeps closeTheYear from offering the opening-balance printout; the close still ends as
    // completed.
    gRun.go = false;
    return true;
  }
  std::string current = session::PATHSLASH(session::SETDRVRPATH("01_BA1"));
  if (!data::TAVOOPEN(145, "NOWEKSO", "P", nullptr, current)) {
    closeAll();
    return false;
  }
  xbase::Area* now = areaOf("NOWEKSO");
  select(*now);
  // The lock on the whole file covers both the zeroing pass and the refill, and is released only
  // after the last account.
  if (!data::LOCKFILE(false)) {
    closeAll();
    return false;
  }
  now->setOrder(0);
  // Zeroing first matters for accounts that exist only in the current chart: the loop below never
  // visits them, and they would keep a stale opening balance.
  for (now->goTop(); !now->eof(); now->skip()) putBalance(*now, Money());
  now->commit();
  // The zeroing pass ran in natural order; seek needs the index on the account number.
  now->setOrder(1);
  kso->setOrder(0);
  for (kso->goTop(); !kso->eof(); kso->skip()) {
    if (kso->deleted()) continue;
    Money b = closingBalance(*kso);
    Value konto = kso->get("KONTO");
    // An account missing from the current chart is appended with its number and name, while one
    // that is found has only its opening balance replaced.
    if (!now->seek(konto)) {
      select(*now);
      if (!data::ADDREC(false)) {
        data::alert("Nie można dopisać konta "_cp + text::trim(konto.text()) + " do kartoteki bieżącego roku."_cp);
        closeAll();
        return false;
      }
      now->put("KONTO", konto);
      now->put("NAZWA", kso->get("NAZWA"));
    }
    putBalance(*now, b);
    now->commit();
  }
  now->unlock();
  xbase::workspace().close(now->number());
  return true;
}

// Keeps the journal records and zeroes only their monthly totals, unlike the tables in CZYSC,
// which lose all their records.
void CZYSC_DZ() {
  xbase::Area* j = areaOf("RDZN");
  if (!j) return;
  ui::KOMENT("Czyszczenie dzienników"_cp);
  select(*j);
  j->setOrder(0);
  for (j->goTop(); !j->eof(); j->skip()) {
    if (!data::LOCKREC(false)) {
      data::alert("Brak dostępu bo kartoteki dzienników."_cp);
      continue;
    }
    // The journals carry fourteen period columns, one more than the thirteen summed for the chart.
    for (int i = 1; i <= 14; ++i) {
      j->put("MIESWN" + data::periodDigits(i), Value(0.0));
      j->put("MIESMA" + data::periodDigits(i), Value(0.0));
    }
    j->commit();
    j->unlock();
  }
}

// Destroys the live contents, so it may run only once the archive copy is complete. Running it
// again after a kill does no harm, as the tables are then already empty or still waiting to be
// emptied.
bool CZYSC() {
  const std::pair<const char*, std::string> tables[] = {
      {"KOSZTY", "Czyszczenie zbioru kosztów"_cp},
      {"OBRROCZ", "Czyszczenie zbioru obrotów rocznych"_cp},
      {"PLANB", "Czyszczenie zbioru planu wydatków budżetu"_cp}};
  for (const auto& [alias, shown] : tables) {
    ui::KOMENT(shown);
    if (xbase::Area* a = areaOf(alias)) {
      select(*a);
      // zap needs the table opened exclusively, which is why closeTheYear switches the default
      // open mode before opening these tables.
      a->zap();
      a->sync();
    }
  }
  CZYSC_DZ();
  data::alert("Wykonano czyszczenie kartotek."_cp);
  return true;
}

// Has to be offered before AKT_KART, which replaces the opening balances and zeroes the turnovers
// that a closing statement rests on.
void ZEST_BOZAMK() {
  if (data::alert("Wydruk BILANS ZAMKNIĘCIA;DLA KONT SYNTETYCZNYCH;na życzenie Użytkownika"_cp, {"Rezygnacja", "Wydruk"}) != 2)
    return;
  if (!data::OPENDEFP()) return;
  // The statement is a replaceable hook; when none is set the user is told that the function is
  // not available.
  if (session::reporting().closingStatement) session::reporting().closingStatement();
  else ui::notAvailable();
  data::TAVOCLOSE("DEFPLK");
}

void ZEST_BO() {
  if (data::alert("Wydruk BILANS OTWARCIA;na życzenie Użytkownika"_cp, {"Rezygnacja", "Wydruk"}) != 2) return;
  // Over the new chart: opened for the printout when the close left it closed.
  const bool opened = !xbase::workspace().find("KSO") && data::OPENKSO();
  reports::runContract([](bool preview) { return reports::DRUKBO(false, preview); });
  // Closes only what was opened here; a KSO left open by the close stays open until closeAll.
  if (opened) data::TAVOCLOSE("KSO");
}

namespace {

// The close from the opening of its tables (step 8) to its end, on the run
// KOPKATAL (or a resumed phase) set up.
bool closeTheYear() {
  const int selected = xbase::workspace().current();
  const bool exclusive = xbase::exclusiveDefault();
  os::ScopeGuard back(givenBack(selected, exclusive));
  if (!data::OPENRDZN("P")) {
    data::alert("Błąd otwarcia kartoteki dzienników."_cp);
    return false;
  }
  // Set only after the journals are open: they are cleared under record locks, while the tables
  // opened next are to be emptied with zap.
  xbase::setExclusiveDefault(true);
  if (!data::OPENKSO(false, std::nullopt, "P") || !data::OPENKOSZ(false, "AP") || !data::OPENPLANB(false, "AP") ||
      !data::OPENOR(std::nullopt, "P"))
    return false;
  ZEST_BOZAMK();
  // A close resumed past this point must not ask about or rewrite the chart again. A repeat close
  // has no phase file and always comes through here.
  if (!reached("chart")) {
    if (!AKT_KART()) return false;
    if (gRun.first) {
      if (!advance("chart")) return false;
      os::crashPoint("year_close.after_chart");
    }
  }
  // Taken before the settings change, for the final message. A first close uses the stored start,
  // because after a kill MEMMC may already name the new year.
  const std::string rmem = gRun.first ? gRun.phase.start : data::memmc();
  if (gRun.go) {
    if (gRun.first) {
      if (!reached("cleared")) {
        CZYSC();
        if (!advance("cleared")) return false;
        os::crashPoint("year_close.after_clear");
      }
      if (!reached("settings")) {
        // The file is loaded before the new values are set; the other way round, the old year
        // start would overwrite them.
        session::FKVARLOAD(settingsFile());
        // Comes from the phase file rather than being worked out from the book month. After a kill
        // between the settings write and the phase write, MEMMM is already "01", and a new
        // calculation would give a wrong year start.
        const std::string next = gRun.phase.next;
        data::alert("Nowy rok obrachunkowy rozpocznie się od "_cp + shownYearMonth(next));
        eval::varSet("MEMMC", Value(next));
        eval::varSet("MEMMM", Value("01"));
        eval::varSet("CHK_MC", Value(next));
        eval::varSet("CHK_MM", Value("01"));
        std::string folder = data::SETARCH("00_FIN");
        // The settings and their control copy must agree, so both are written before the phase
        // moves on. If one write fails the phase stays at "cleared", and a resumed close writes
        // both again.
        if (!session::writeMemEntries(session::settingsFileIn(folder), {{"MEMMC", Value(next)}, {"MEMMM", Value("01")}}) ||
            !session::writeMemEntries(session::controlFileIn(folder), {{"CHK_MC", Value(next)}, {"CHK_MM", Value("01")}})) {
          data::alert("Nie można zapisać ustawień modułu.;Zamknięcie roku przerwane."_cp);
          return false;
        }
        if (!advance("settings")) return false;
        os::crashPoint("year_close.after_settings");
      } else {
        // The new year is already on disk here, so a resumed close only needs to load it into
        // memory.
        session::FKVARLOAD(settingsFile());
      }
      // The archive is finished: its marker last, then the phase file goes.
      std::string marker = data::dataFilePath(gRun.archive + kMarker);
      // A kill between this write and the removal of the phase file only makes the next run write
      // the marker again. In the opposite order it could leave KSO.DBF without a marker, which
      // KOPKATAL refuses.
      if (!os::writeFileAtomically(marker, "")) {
        data::alert("Nie można zapisać zbioru "_cp + gRun.archive + kMarker + ".");
        return false;
      }
      data::deleteDataFile(gRun.archive + kPhaseFile);
    }
    ZEST_BO();
  }
  closeAll();
  xbase::setExclusiveDefault(exclusive);
  console::tone(880, 2);
  data::alert("Rok obrachunkowy rozpoczynający się w ;"_cp + shownYearMonth(rmem) + " został zamknięty "_cp +
              (gRun.first ? "po raz pierwszy." : "kolejny raz.;Ustawienie początku roku nie zmieni się."_cp));
  data::RAMKA("KONIEC ROKU");
  // Done last, since paths into the archive depended on ARCHROK until now. FKMC follows only when
  // the user works in the current year.
  eval::varSet("ARCHROK", Value(data::memmc()));
  if (!data::fkarchiwum()) eval::varSet("FKMC", Value(data::memmc()));
  return true;
}

}  // namespace

// Returns true only when the close ran to its end; FKPR_OSTZAR relies on that before it makes the
// separation of the years final.
bool FKPR_ZAR() {
  gRun = Run{};
  if (!session::MC_NIE14(false)) return false;
  if (data::fkarchiwum() && !flag("FKPREVIOUS")) {
    data::alert("Można zamykać tylko rok bieżący i poprzedni !"_cp);
    return false;
  }
  ui::RAMA(Value("ZAMKNIĘCIE ROKU"_cp), Value());
  if (!POTWZR()) {
    data::alert("Rezygnacja z zamknięcia roku."_cp);
    return false;
  }
  if (!session::SPRHASLO()) {
    data::alert("Błędne hasło."_cp);
    return false;
  }
  if (!MA_UPRAWN("1")) return false;
  if (data::parseFiscalStart(data::memmc()).year == 1994) {
    session::FKVARLOAD(settingsFile());
    eval::varSet("MEMGRDEN", Value("T"));
    session::writeMemEntries(settingsFile(), {{"MEMGRDEN", Value("T")}});
  }
  // A posting or month close killed half way is dealt with first; an
  // interrupted year close is this close's own to take up (KOPKATAL).
  Recovery r = recoverLedgerChange();
  // The remaining results, nothing to recover and recovery finished, let the close go on.
  if (r == Recovery::Damaged || r == Recovery::Busy || r == Recovery::Failed) return false;
  YearHold hold;
  if (!hold.take()) {
    data::alert(kYearCloseElsewhere);
    return false;
  }

  // Declared after the hold and therefore destroyed before it: the tables are closed while this
  // station still owns the year.
  os::ScopeGuard back(givenBack(xbase::workspace().current(), xbase::exclusiveDefault()));
  // Work left unfinished, all reasons together.
  std::string reasons;
  if (!data::OPENOM(std::nullopt, "P")) return false;
  // Records still in OBRMC mean that the last month has not been closed. This is noted, not
  // returned at once, so that the user sees it together with the correction-file reason.
  if (hasRecords(*areaOf("OBRMC"))) reasons += "Nie zamknięto ostaniego miesiąca przetwarzania.;"_cp;
  data::TAVOCLOSE("OBRMC");
  if (!CONTROLPPK()) return false;
  std::string kbo = data::SETARCH("01_DO1");
  if (data::dataFileExists(kbo + "KORBO.DBF")) {
    // A correction file that cannot be read counts as one that holds lines.
    bool lines = true;
    if (data::OPENKORBO(false)) {
      lines = hasRecords(*areaOf("PACZKA"));
      data::TAVOCLOSE("PACZKA");
    }
    if (lines) reasons += "Istnieje zbiór "_cp + kbo + "KORBO.DBF.;";
  }
  if (!reasons.empty()) {
    data::alert("Nie zakończone przetwarzanie bieżące.;"_cp + reasons);
    return false;
  }
  if (!KOPKATAL()) return false;
  return closeTheYear();
}

// Finishes a first close whose copy was complete, without the confirmation and password of
// FKPR_ZAR. `quiet` silences only the message that another station is busy. Failed means that
// closeTheYear stopped early; the phase file normally remains for another attempt.
Recovery recoverYearClose(bool quiet) {
  // A first close runs in the current year only.
  if (data::fkarchiwum() || !data::dataFileExists(data::SETARCH("09_FIN") + kPhaseFile)) return Recovery::None;
  YearHold hold;
  if (!hold.take()) {
    if (!quiet) data::alert(kYearCloseElsewhere);
    return Recovery::Busy;
  }
  gRun = Run{};
  gRun.archive = data::SETARCH("09_FIN");
  bool damaged = false;
  // Read only under the hold. The file was seen before the hold was taken, and another station may
  // have finished and removed it since; the phase is then empty and there is nothing to recover.
  std::optional<Phase> phase = readPhase(gRun.archive, damaged);
  if (damaged) {
    data::alert("Uszkodzony zbiór "_cp + gRun.archive + kPhaseFile + " przerwanego zamknięcia roku.;"_cp
                "Skontaktuj się z administratorem systemu."_cp);
    return Recovery::Damaged;
  }
  // Killed while copying: the year's tables are as they were; the next close copies again.
  if (!phase || phase->phase == "copying") return Recovery::None;
  gRun.first = true;
  gRun.resumed = true;
  gRun.phase = *phase;
  data::alert("Zamknięcie roku obrachunkowego rozpoczynającego się w "_cp + shownYearMonth(phase->start) +
              " zostało przerwane.;Zostanie dokończone."_cp);
  return closeTheYear() ? Recovery::Finished : Recovery::Failed;
}

void UST_MC14() {
  eval::varSet("MEMM14", Value(true));
  std::string file = settingsFile();
  if (!data::dataFileExists(file)) {
    data::alert("Brak zbioru "_cp + file + " !; Prawdopodobnie błędnie ustawiony rok !"_cp);
    return;
  }
  // Written to the file as well, so that the final closing outlasts this session.
  session::writeMemEntries(file, {{"MEMM14", Value(true)}});
  data::alert("  Zakończono ostateczne zamknięcie roku.;Miesiąc  księgowania został zmieniony na;"_cp +
              data::MCNUMPRAWD(Value(data::memmm())));
}

void FKPR_OSTZAR() {
  if (data::alert("   Funkcja ostatecznie oddziela rok poprzedni;od roku bieżącego. Po  wykonaniu  tej  funkcji;nie "_cp
                  "będzie już możliwości  powtórnego  zamknię-;cia roku i aktualizacji bilansu otwarcia roku;bieżącego. "_cp
                  "Wszystkie dalsze operacje na roku;poprzednim będą miały skutki tylko dla roku; poprzedniego (w tym "_cp
                  "również rozrachunki)."_cp,
                  {"Kontynuuj", "Przerwij"}) != 1)
    return;
  // The flag is set after any completed close, including a repeat close in which the user kept the
  // opening balances.
  if (FKPR_ZAR()) UST_MC14();
}

void Z_R() {
  std::string mm = data::memmm();
  // Month "13" is what ZAM1RAZ writes into the archived settings, so this admits only a year that
  // has been through a first close. The length test keeps size() - 2 from wrapping round.
  if (!data::fkarchiwum() || mm.size() < 2 || mm.substr(mm.size() - 2) != "13") {
    data::alert("  Funkcja Ostateczne zamknięcie roku może;być wykonana jedynie na 13 miesiącu ;poprzedniego roku."_cp);
    return;
  }
  if (data::alert("", {"Zamknięcie roku"_cp, "Rezygnacja"}) != 1) return;
  FKPR_OSTZAR();
}

bool NOWYROKF() {
  if (!session::SPRHASLO()) {
    data::alert("Błędne hasło."_cp);
    return false;
  }
  if (!MA_UPRAWN("1")) return false;
  const int b = number(data::memmm());
  if (b >= 13) {
    data::alert("UWAGA ! W bieżącym okresie obrachunkowym; zostało już zamknietych 12 miesięcy.;Nowy okres "_cp
                "obrachunkowy należy utworzyć;funkcją zamknięcia roku"_cp);
    return false;
  }
  {
    int selected = xbase::workspace().current();
    // The inner block ends before FKPR_ZAR is called, so the tables opened for these checks are
    // closed by then.
    os::ScopeGuard back([&] {
      closeAll();
      xbase::workspace().select(selected);
    });
    if (!data::OPENOR(std::nullopt, "P")) return false;
    if (!hasRecords(*areaOf("OBRROCZ"))) {
      data::alert("Zbiór obrotów rocznych jest pusty!"_cp);
      return false;
    }
    // One or two periods after the book month: for 6 the choices are 07 and 08, for 12 only 13.
    // The chosen position, counted from 1, is added to the book month to get the period.
    std::vector<std::string> items{data::MCPRAWD(Value(data::periodDigits(b + 1)), true)};
    if (b < 12) items.push_back(data::MCPRAWD(Value(data::periodDigits(b + 2)), true));
    int pick = data::uiChoose("Wybierz nowy miesiąc księgowy"_cp, items, 1);
    if (pick <= 0) return false;
    const std::string chosen = data::periodDigits(b + pick);
    if (pick == 1) {
      if (!data::OPENOM(std::nullopt, "P")) return false;
      bool any = false;
      // Both the monthly and the yearly turnovers are searched, and once a match is found the
      // second seek is skipped.
      for (const char* alias : {"OBRMC", "OBRROCZ"}) {
        xbase::Area* t = areaOf(alias);
        // Needed before each seek, which looks up a period; hasRecords has also left OBRROCZ in
        // natural order.
        t->setOrder(2);
        any = any || t->seek(Value(chosen));
      }
      if (any) {
        data::alert("Istnieją obroty dla miesiąca "_cp + data::MCNUMPRAWD(Value(chosen)) + ".;" +
                    "Nie można otworzyć okresu obrachunkowego od tego miesiąca."_cp);
        return false;
      }
    }
  }
  if (data::alert("UWAGA ! Otwarcie nowego okresu obrachunkowego;spowoduje przeniesienie danych bieżącego okresu;"_cp
                  "obrachunkowego do archiwum i zostanie utworzony;nowy okres obrachunkowy, który stanie się bieżącym.;"_cp
                  "Do poprzedniego okresu można przeprowadzać;księgowania, a bilans otwarcia nowego okresu będzie;"_cp
                  "modyfikowany po zamknięciu poprzedniego okresu."_cp,
                  {"Kontynuacja", "Rezygnacja"}) != 1 ||
      data::alert("Czy naliczyć wstępny Bilans Otwarcia dla nowego okresu ?"_cp, {"TAK", "NIE"}) != 1)
    return false;
  FKPR_ZAR();
  return true;
}

}  // namespace zux::booking
