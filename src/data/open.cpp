#include "data/open.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/locks.hpp"
#include "data/open_internal.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/file.hpp"

namespace zux::data {

using namespace zux::literals;
using namespace opening;
using xbase::Area;
using xbase::Share;
using xbase::Workspace;

namespace {

constexpr int kCheckedSlots = 512;

// The memory of checked tables belongs to a workspace: the table file last
// structure-checked in each of its work areas.
using CheckedTables = std::array<std::string, kCheckedSlots>;
CheckedTables& checkedIn(const Workspace& ws) {
  // Per thread, keyed by workspace: a thread's workspace is its own, so two threads
  // using the same area number never see each other's marks.
  thread_local std::map<const Workspace*, CheckedTables> memory;
  return memory[&ws];
}

KeyWaitFn& keyWait() {
  // Per process: installed at start-up (tests: in their set-up) before any other
  // thread runs; only read afterwards.
  static KeyWaitFn fn;
  return fn;
}
ProgressFn& progressHook() {
  // Per process: installed at start-up (tests: in their set-up) before any other
  // thread runs; only read afterwards.
  static ProgressFn fn;
  return fn;
}

// Per thread: while positive, an open whose countdown is over asks whether to
// wait again.
thread_local int tRetryAsked = 0;

// What the table engine tells of its own accord (a table header it mended) is
// shown in a box, except while a silent open runs.
thread_local int tQuiet = 0;

struct QuietNotices {
  bool on;
  explicit QuietNotices(bool quiet) : on(quiet) { tQuiet += on; }
  ~QuietNotices() { tQuiet -= on; }
  QuietNotices(const QuietNotices&) = delete;
  QuietNotices& operator=(const QuietNotices&) = delete;
};

// ---------------------------------------------------------------------------
// Globals this service reads and writes.
void setBlad() {
  if (eval::varExists("BLAD")) globals::set("BLAD", eval::Value(1));
}
double waitBudget() { return globals::number("PRNTF").value_or(5.0); }

}  // namespace

// ---------------------------------------------------------------------------
// Texts of failures.
std::string osText(int code) {
  switch (code) {
    case 0: return {};
    case eval::kOsSharingViolation: return "zbiór używany przez inny program"_cp;
    case ENOENT: return "brak pliku lub katalogu"_cp;
    case EACCES:
    case EPERM: return "brak uprawnień"_cp;
    case EROFS: return "dysk tylko do odczytu"_cp;
    case ENOSPC: return "brak miejsca na dysku"_cp;
    case EEXIST: return "plik już istnieje"_cp;
    case ENOTDIR: return "element ścieżki nie jest katalogiem"_cp;
    case EISDIR: return "to jest katalog"_cp;
    case EAGAIN: return "zasób chwilowo niedostępny"_cp;
    case EIO: return "błąd wejścia-wyjścia"_cp;
    case EMFILE:
    case ENFILE: return "zbyt wiele otwartych plików"_cp;
    default: return "błąd systemu"_cp;
  }
}

namespace {

// ---------------------------------------------------------------------------
// The bottom row, kept across an opening, and the key wait.

class BottomRow {
 public:
  BottomRow() : row_(console::maxRow()), image_(console::saveScreen(row_, 0, row_, console::maxCol())) {}
  ~BottomRow() { console::restScreen(row_, 0, row_, console::maxCol(), image_); }
  BottomRow(const BottomRow&) = delete;
  BottomRow& operator=(const BottomRow&) = delete;

 private:
  int row_;
  std::string image_;
};

std::string budgetText(double budget) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", budget);
  return buf;
}

// ---------------------------------------------------------------------------
// Files.

long secondsSinceMidnight() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec;
}

// ---------------------------------------------------------------------------
// The folder lock.

bool lockByte(int fd, bool wait) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(xbase::kOpenLockOffset);
  fl.l_len = 1;
  return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0;
}

bool folderFree(const std::string& dir) {
  std::string file = os::findNoCase(dir + "PATHLOCK.$$$");
  int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR || !os::exists(file);
  // Held open (locked) by another program: the folder is locked.
  if (!lockByte(fd, false)) {
    ::close(fd);
    return false;
  }
  bool gone = ::unlink(file.c_str()) == 0;
  ::close(fd);
  return gone;
}

}  // namespace

namespace opening {

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\0')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\0')) --e;
  return std::string(s.substr(b, e - b));
}

bool has(std::string_view mode, char c) { return mode.find(c) != std::string_view::npos; }

// ---------------------------------------------------------------------------
// Texts of failures.

std::string describe(const eval::ErrorPtr& e) {
  if (!e) return {};
  std::string s = e->description;
  if (!e->operation.empty()) s += " " + e->operation;
  if (!e->filename.empty()) s += ": " + os::dataDriveText(e->filename);
  if (e->osCode) s += ";" + std::string("Błąd systemu "_cp) + std::to_string(e->osCode) + ": " + osText(e->osCode);
  return s;
}

eval::ErrorPtr makeError(int genCode, std::string description, std::string file, int osCode) {
  auto e = std::make_shared<eval::ErrorObject>();
  e->genCode = genCode;
  e->subsystem = "ZUX";
  e->description = std::move(description);
  e->filename = std::move(file);
  e->osCode = osCode;
  return e;
}

[[noreturn]] void failStep(std::string text, eval::ErrorPtr e) { throw OpenFailure{std::move(text), std::move(e)}; }

// ---------------------------------------------------------------------------
// The status line and progress.

void status(const std::string& text) {
  int row = console::maxRow();
  console::say(row, 0, zux::text::padRight(text, console::maxCol() + 1));
}

void progress(const std::string& what, long done, long total) {
  if (progressHook()) progressHook()(what, done, total);
  long pct = total > 0 ? done * 100 / total : 100;
  status(what + " " + std::to_string(pct) + "%");
}

std::string withoutExt(const std::string& path) {
  auto dot = path.find_last_of('.');
  auto slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string realPath(const std::string& text) {
  auto p = os::resolve(text);
  if (!p) eval::raise(makeError(eval::EG_OPEN, "Niedozwolona ścieżka zbioru"_cp, text, 0));
  return *p;
}

// ---------------------------------------------------------------------------
// One opening.

void useTable(Opening& o, Share share) {
  const double full = waitBudget();
  double budget = full;
  eval::ErrorPtr held;  // why the last attempt was refused
  // One attempt: true when the table is open; false while another program or
  // area holds it; any other failure ends the opening.
  auto attempt = [&]() -> bool {
    o.ws.select(o.area);
    try {
      xbase::UseOptions u;
      u.alias = o.alias;
      u.share = share;
      o.ws.use(o.real, u);
      if (o.ws.used(o.area)) return true;
      // The error handler failed the open quietly (NETERR): the table is held
      // by another program, waited for as below.
      if (!xbase::netErr()) failStep("", nullptr);
      held = makeError(eval::EG_OPEN, "Zbiór używany przez inny program lub obszar"_cp, o.real,
                       eval::kOsSharingViolation);
      held->canRetry = held->canDefault = true;
    } catch (const eval::RuntimeError& e) {
      const auto& err = e.error();
      o.ws.close(o.area);
      if (!(err && err->osCode == eval::kOsSharingViolation && err->canDefault)) failStep("", err);
      held = err;
    }
    return false;
  };
  if (attempt()) return;
  for (;;) {
    status("Proszę czekać na dostęp do zbioru "_cp + o.name + " ... (" + budgetText(budget) +
           " s., ESC-rezygnacja)");
    bool got = false;
    const int key = keyWait() ? keyWait()(0.5) : pauseTrying(0.5, attempt, got);
    if (got) return;
    if (key == console::K_ESC) failStep("", held);
    budget -= 0.5;
    if (budget < 0) {
      // A change of the ledger waits for the readers to let go, as long as its user wants.
      if (!tRetryAsked || o.E()) failStep("", held);
      status("");
      if (alert("UWAGA!;Zbiór chwilowo niedostępny;"_cp + o.name, {"Ponowić dostęp"_cp, "Rezygnacja"}) != 1)
        failStep("", held);
      budget = full;
    }
    if (attempt()) return;
  }
}

Area& areaOf(Opening& o) { return o.ws.area(o.area); }

bool takeExclusive(Opening& o) {
  if (!areaOf(o).shared()) return false;
  o.ws.close(o.area);
  useTable(o, Share::Exclusive);
  return true;
}

void reopenAsAsked(Opening& o) {
  o.ws.close(o.area);
  useTable(o, o.share);
}

}  // namespace opening

// ---------------------------------------------------------------------------
// Temporary files.

namespace {

// The owner file of a base: it marks the files of the base as this program's
// (other programs of the suite name their work files the same way) and carries
// the reserving process's sign of life until removeTempFiles.
constexpr const char* kOwnerExt = ".ZUX";

// Per process, under its mutex: the owner files this process holds open, by base.
std::mutex gOwnersMutex;
std::map<std::string, int>& heldOwners() {
  static std::map<std::string, int> owners;
  return owners;
}

// The names of a folder's files of the base ("$" and digits) before their
// extension, by base: "$123" for "$123.DBF".
std::map<std::string, std::vector<std::string>> dollarBases(const std::string& dir) {
  std::map<std::string, std::vector<std::string>> bases;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return bases;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    std::size_t dot = n.find('.');
    if (n.size() < 3 || n[0] != '$' || dot == std::string::npos || dot < 2) continue;
    if (!std::all_of(n.begin() + 1, n.begin() + long(dot), [](char c) { return c >= '0' && c <= '9'; })) continue;
    bases[n.substr(0, dot)].push_back(n);
  }
  ::closedir(d);
  return bases;
}

}  // namespace

std::optional<std::string> reserveTemp(const std::string& dir, const std::string& ext, int* err) {
  long secs = secondsSinceMidnight();
  for (int i = 0; i < 1000; ++i) {
    std::string base = dir + "$" + std::to_string(secs + i);
    const std::string owner = base + kOwnerExt;
    int held = ::open(owner.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (held < 0) {
      if (errno == EEXIST) continue;
      *err = errno;
      return std::nullopt;
    }
    if (os::holdTemporary(held, owner) == os::HoldResult::lost) {
      ::close(held);
      continue;
    }
    int fd = ::open((base + ext).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      std::lock_guard<std::mutex> lock(gOwnersMutex);
      heldOwners()[base] = held;
      return base;
    }
    int e = errno;
    ::unlink(owner.c_str());
    ::close(held);
    if (e != EEXIST) {
      *err = e;
      return std::nullopt;
    }
  }
  *err = EEXIST;
  return std::nullopt;
}

void removeTempFiles(const std::string& base) {
  std::string dir = os::folderOf(base);
  std::string prefix = base.substr(dir.size()) + ".";
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  const std::string owner = base.substr(dir.size()) + kOwnerExt;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != owner && n.size() > prefix.size() && asciiUpper(n.substr(0, prefix.size())) == asciiUpper(prefix))
      names.push_back(n);
  }
  ::closedir(d);
  for (const auto& n : names) ::unlink((dir + n).c_str());
  // The owner file last: a process killed on the way leaves it with what is left.
  ::unlink((dir + owner).c_str());
  std::lock_guard<std::mutex> lock(gOwnersMutex);
  auto held = heldOwners().find(base);
  if (held != heldOwners().end()) {
    ::close(held->second);
    heldOwners().erase(held);
  }
}

void removeAbandonedWork(const std::string& dir) {
  os::removeAbandonedTemporaries(dir);
  for (const auto& [base, names] : dollarBases(dir)) {
    const std::string owner = base + kOwnerExt;
    if (std::find(names.begin(), names.end(), owner) == names.end()) continue;  // not this program's
    std::vector<std::string> with;
    for (const std::string& n : names)
      if (n != owner) with.push_back(dir + n);
    os::removeIfAbandoned(dir + owner, with);
  }
}

namespace {

// Per process, under its mutex: the folders whose abandoned work files were
// removed at their first open.
std::mutex gSweptMutex;
std::set<std::string>& sweptFolders() {
  static std::set<std::string> swept;
  return swept;
}

void sweepOnce(const std::string& dir) {
  {
    std::lock_guard<std::mutex> lock(gSweptMutex);
    if (!sweptFolders().insert(dir).second) return;
  }
  removeAbandonedWork(dir);
}

}  // namespace

namespace {

// The open once the names are known: folder lock, creation, structure, indexes;
// throws OpenFailure.
void openSteps(Opening& o, bool* refused) {
  Workspace& ws = o.ws;
  const std::string& m = o.mode;
  // Another area holding the alias gives it up.
  if (int other = ws.areaOf(o.alias)) ws.close(other);
  ws.close(o.area);
  ws.select(o.area);

  // The folder lock of the suite's other programs.
  if (!has(m, 'L')) {
    while (!folderFree(o.folderReal)) {
      if (o.E() || alert("Brak dostępu do katalogu zbioru: "_cp + o.name, {"Powtórz"_cp, "Przerwij"}) != 1)
        failStep("", nullptr);
    }
  }

  // What killed processes left in the folder (the work files of an upgrade, a
  // half-built index) goes at the first open there.
  sweepOnce(o.folderReal);

  // A missing table. One its own indexes could not be built on is not made: the
  // open then fails as when the creation is refused.
  bool isNew = false;
  if (!os::exists(o.real) && !o.entry.fields.empty() && has(m, 'A') && keysFitTemplate(o)) {
    bool create = has(m, 'P') || o.E() || alert("Stworzyć brakujący zbiór "_cp + o.name, {"Tak", "Nie"}) == 1;
    if (create) {
      isNew = createTable(o);
      o.real = realPath(o.name);
    }
  }

  useTable(o, o.share);

  // The structure.
  bool remember = false;
  CheckedTables& checked = checkedIn(ws);
  const bool known = o.area > 0 && o.area < kCheckedSlots && checked[std::size_t(o.area)] == o.name;
  if ((!known || has(m, 'R') || has(m, 'T')) && !has(m, 'S')) {
    auto check = [&] {
      StructureCheck r = COMPARESTRU(areaOf(o).structure(), o.entry.fields, has(m, 'T'));
      if (!r.ok)
        failStep("Błąd kontroli struktury zbioru "_cp + o.name + ";", makeError(eval::EG_CORRUPTION, r.error, "", 0));
      if (has(m, 'R') && !r.changed) {
        r.changed = true;
        r.structure = areaOf(o).structure();
        r.fills.clear();
      }
      return r;
    };
    StructureCheck r = check();
    remember = true;
    if (r.changed) {
      if (!o.E() && !has(m, 'R') && !has(m, 'P') &&
          alert("Nieaktualna struktura zbioru "_cp + o.name, {"Aktualizacja", "Rezygnacja"}) != 1) {
        ws.close(o.area);
        *refused = true;
        return;
      }
      // The rewrite needs the table to itself; another workstation may have
      // upgraded it while we waited.
      if (takeExclusive(o)) r = check();
      if (r.changed) {
        regenerate(o, r.structure, r.fills);
        isNew = true;
        // The indexes no longer fit the rewritten table: they are rebuilt before
        // anyone else may open it, or, when no index is wanted now, removed so
        // that the next open builds them.
        o.ws.close(o.area);
        useTable(o, Share::Exclusive);
        if (has(m, 'N'))
          for (const auto& d : o.entry.indexes) xbase::removeFile(indexPath(o, d));
      } else {
        reopenAsAsked(o);
      }
    }
  }

  // The indexes. A rebuild holds the table exclusively; it is opened again as
  // asked afterwards.
  bool reopen = !areaOf(o).shared() && o.share != Share::Exclusive &&
                !(o.share == Share::Default && xbase::exclusiveDefault());
  if (!has(m, 'N') && !o.entry.indexes.empty()) {
    bool all = has(m, 'I') || isNew;
    // A stale or damaged index is never used: it is built again, and the user told.
    std::string problems = all ? std::string() : indexProblems(o);
    if (!problems.empty() && !o.E())
      alert("Uszkodzony lub nieaktualny indeks zbioru "_cp + o.name + ";" + problems +
            ";Indeksy zostaną zbudowane od nowa."_cp);
    if (all || anyIndexMissing(o) || !problems.empty()) {
      reopen = takeExclusive(o) || reopen;
      // Another workstation may have built them meanwhile.
      if (all || anyIndexMissing(o) || !indexProblems(o).empty()) makeIndex(o, ";");
    }
    openIndexes(o, ";");
    if (!indexesMatch(o)) {
      if (takeExclusive(o)) {
        reopen = true;
        openIndexes(o, " (KLUCZ);");
      }
      if (!indexesMatch(o)) makeIndex(o, " (KLUCZ);");
      openIndexes(o, " (KLUCZ);");
    }
  }
  if (reopen) {
    reopenAsAsked(o);
    if (!has(m, 'N') && !o.entry.indexes.empty()) openIndexes(o, ";");
  }

  if (remember && o.area > 0 && o.area < kCheckedSlots) checked[std::size_t(o.area)] = o.name;
}

}  // namespace

// ---------------------------------------------------------------------------

std::string DBFNAME(std::string_view folder, std::string_view file) {
  return asciiUpper(trim(std::string(folder) + std::string(file)));
}

std::string DBTNAME(std::string_view dbfName) {
  std::string s(dbfName);
  if (s.size() >= 3) s.replace(s.size() - 3, 3, "DBT");
  return s;
}

std::string NTXNAME(std::string_view folder, std::string_view file) { return DBFNAME(folder, file); }

std::string ERRRETFILE(int area) {
  if (area <= 0 || area >= kCheckedSlots) return {};
  return checkedIn(xbase::workspace())[std::size_t(area)];
}

void ERASECHECKED() {
  for (auto& s : checkedIn(xbase::workspace())) s.clear();
}

bool LOCKPATH(std::string_view folder, PathLock& lock) {
  auto dir = os::resolve(folder);
  if (!dir) return false;
  std::string d = *dir;
  if (!d.empty() && d.back() != '/') d += '/';
  std::string file = os::findNoCase(d + "PATHLOCK.$$$");
  int fd = ::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (!lockByte(fd, false)) {
    ::close(fd);
    return false;
  }
  lock.handle = fd;
  lock.file = file;
  return true;
}

void closePathLock(PathLock& lock) {
  if (lock.handle >= 0) ::close(lock.handle);
  lock.handle = -1;
}

bool ISPATHFREE(std::string_view folder) {
  auto dir = os::resolve(folder);
  if (!dir) return false;
  std::string d = *dir;
  if (!d.empty() && d.back() != '/') d += '/';
  return folderFree(d);
}

double DISKFREE(std::string_view path) {
  auto p = os::resolve(path.empty() ? std::string_view(".\\") : path);
  if (!p) return 0;
  std::string dir = os::isDirectory(*p) ? *p : os::folderOf(*p);
  double n = os::freeBytes(dir.empty() ? "." : dir);
  return n < 0 ? 0 : n;
}

void engineNotice(const std::string& text) {
  if (!tQuiet) alert(text);
}

bool DBFOPEN(CatalogueEntry* entry, std::string_view modeIn) {
  ZUX_PROCEDURE("DBFOPEN");
  if (entry && GETOPENMODE()) {
    auto a = SELDICTSCAN(entry->number);
    if (!a) {
      a = FIRSTWORKAREA();
      SELDICTPUT(entry->number, *a, entry->dbf);
    }
    entry->number = *a;
  }
  if (!entry) {
    if (!has(asciiUpper(modeIn), 'E')) alert("Próba otwarcia nieznanego zbioru !"_cp, {"Naciśnij ENTER lub ESC"_cp});
    return false;
  }
  return openEntryIn(xbase::workspace(), *entry, modeIn);
}

bool openEntryIn(Workspace& ws, const CatalogueEntry& entry, std::string_view modeIn) {
  std::string mode = asciiUpper(modeIn);
  QuietNotices quiet(has(mode, 'E'));
  if ((has(mode, 'R') || has(mode, 'I')) && !has(mode, 'X')) mode += 'X';
  BottomRow row;
  Opening o(ws);
  o.entry = entry;
  o.area = entry.number;
  o.mode = mode;
  o.alias = asciiUpper(trim(entry.alias));
  o.folderText = entry.folder.value_or(entry.folderVar);
  o.name = DBFNAME(o.folderText, entry.dbf);
  o.share = has(mode, 'X') ? Share::Exclusive : has(mode, 'H') ? Share::Shared : Share::Default;
  bool refused = false;
  try {
    ws.select(o.area);
    if (has(mode, 'O') && ws.used(o.area) && ws.area(o.area).alias() == o.alias && o.area > 0 &&
        o.area < kCheckedSlots && checkedIn(ws)[std::size_t(o.area)] == o.name) {
      if (has(mode, 'C')) ws.close(o.area);
      return true;
    }
    o.real = realPath(o.name);
    o.folderReal = os::folderOf(o.real);
    if (o.alias.empty()) o.alias = asciiUpper(withoutExt(o.real.substr(o.folderReal.size())));
    openSteps(o, &refused);
    if (refused) return false;
    if (has(mode, 'C')) ws.close(o.area);
    return true;
  } catch (const OpenFailure& f) {
    if (!o.E() && f.error) alert(f.text + describe(f.error), {"   Naciśnij ENTER lub ESC   "_cp});
  } catch (const eval::RuntimeError& e) {
    if (!o.E()) alert(describe(e.error()), {"   Naciśnij ENTER lub ESC   "_cp});
  }
  try {
    ws.close(o.area);
  } catch (...) {
  }
  ws.select(o.area);
  setBlad();
  return false;
}

bool DBFOPENALL(std::vector<CatalogueEntry>& entries, std::string_view mode) {
  for (auto& e : entries)
    if (!DBFOPEN(&e, mode)) return false;
  return true;
}

bool TAVOOPEN(int number, std::string_view alias, std::string_view mode, const PrepareFiles* files,
              std::optional<std::string> path) {
  ZUX_PROCEDURE("TAVOOPEN");
  auto e = TAVOPREPARE(TAVOFILE(number), alias, files, std::move(path));
  BottomRow row;
  return DBFOPEN(e ? &*e : nullptr, mode);
}

bool TAVOOPENALL(const std::vector<int>& numbers, std::string_view modeIn, const std::optional<std::string>& path) {
  ZUX_PROCEDURE("TAVOOPENALL");
  std::string mode = std::string(modeIn) + "O";
  std::vector<CatalogueEntry> entries;
  int handles = 0;
  for (int n : numbers) {
    auto e = TAVOPREPARE(TAVOFILE(n), {}, nullptr, path);
    if (!e) continue;
    handles += 2 + int(e->indexes.size());
    entries.push_back(std::move(*e));
  }
  if (!canOpen(handles)) {
    Workspace& ws = xbase::workspace();
    for (int a = 4; a <= 501; ++a)
      if (std::find(numbers.begin(), numbers.end(), a) == numbers.end()) ws.close(a);
  }
  for (;;) {
    std::vector<CatalogueEntry> copy = entries;
    if (DBFOPENALL(copy, mode)) return true;
    if (alert("Niepoprawne otwarcie zbiorów danych!;;Ponowić próbę?"_cp, {"Tak", "Nie"}) != 1) return false;
  }
}

void setKeyWait(KeyWaitFn fn) { keyWait() = std::move(fn); }

RetryAsked::RetryAsked() { ++tRetryAsked; }
RetryAsked::~RetryAsked() { --tRetryAsked; }
void setProgressHook(ProgressFn fn) { progressHook() = std::move(fn); }

}  // namespace zux::data
