#include "data/lockreg.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/locks.hpp"
#include "data/utils.hpp"
#include "data/open.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/alive.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/file.hpp"

namespace zux::data {

using namespace zux::literals;
using eval::Value;
using xbase::Area;
using xbase::Workspace;

namespace {

constexpr int kRegArea = 500;
constexpr int kTableWidth = 128;
constexpr int kUserWidth = 8;
// Order numbers of the registry's indexes, as the catalogue lists them.
constexpr int kByTable = 1;    // LOCKTBL: conflict look-up
constexpr int kByProcess = 2;  // LOCKPRTB: rows of a process
constexpr int kByUser = 3;     // LOCKUS: removal
// The byte a live process holds in LOCKS.DBF: beyond the record, file and
// open locks of the table engine.
constexpr uint64_t kAliveBase = 3000000000ULL;
// Work areas whose locks are never registered: help, users, password history,
// error log, data-set tables and the registry itself. The users' record locks
// mark logged-in users and are not conflicts.
constexpr int kExcluded[] = {1, 3, 4, 9, 13, 20, 21, 22, 23, 24, 500};

// The registry of the process. Its table lives in a workspace of its own, which
// any thread uses under the mutex, so that the locks of every thread's work areas
// are registered.
struct State {
  std::recursive_mutex mutex;
  std::atomic<bool> open{false};  // also read without the mutex, for a quick test
  Workspace ws;                   // LOCKS in area 500
  long pid = 0;
  std::string pidText;  // 12 characters, right-aligned
  std::string user;     // 8 characters
  std::string prevDriver;
  std::string mode;
  os::AliveSign alive;  // the byte this process holds in LOCKS.DBF
  std::optional<std::string> userOverride;  // tests name the user
};

State& st() {
  // Per process, under State::mutex: one registry and one holder for all the
  // windows of the process.
  static State s;
  return s;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// Per thread: the structure upgrade suspends the bookkeeping around its own scratch
// table; the locks of the other windows stay registered meanwhile.
thread_local bool tBookkeeping = true;

// Runs a step of the registry whose failure must not stop the user's work: the
// registry only names holders. A runtime error ends the step and goes no further
// (the guarded evaluation catches it); false then.
bool registryStep(const std::function<void()>& step) {
  bool failed = false;
  eval::guarded(
      [&] {
        step();
        return Value();
      },
      &failed);
  return !failed;
}

using zux::text::trim;

std::string recText(uint32_t record) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%12u", record);
  return buf;
}

std::string pidText(long pid) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%12ld", pid);
  return buf;
}

void replaceAll(std::string& s, const std::string& what, const std::string& with) {
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
    s.replace(p, what.size(), with);
}

// True while the registry table is open in its workspace; under the mutex.
bool registryOpen() {
  State& s = st();
  return s.open && s.ws.used(kRegArea) && s.ws.area(kRegArea).alias() == "LOCKS";
}

// Whether the process of a row still runs: it holds its byte in LOCKS.DBF.
bool processAlive(long pid) {
  State& s = st();
  if (pid == s.pid) return true;
  return s.alive.alive(pid);
}

// The row functions on an area of any workspace.
bool takeRow(Workspace& ws, Area& a, bool releaseOthers) {
  if (takeDeletedRecord(ws, a, !releaseOthers)) {
    a.recall();
    blankRecord(a);
    return true;
  }
  return a.append(releaseOthers);
}

bool deleteRow(Area& a) {
  if (a.eof()) return false;
  const uint32_t r = a.recno();
  if (!a.lockRecord(r, true)) return false;
  blankRecord(a);
  a.deleteRecord();
  a.commit();
  a.unlock(r);
  return true;
}

void endRow(Area& a) {
  a.commit();
  if (!a.eof()) a.unlock(a.recno());
}

// Blanks and deletes the current row of the registry; false when another process
// has it locked for the moment or the write failed.
bool forgetRow(Area& reg) {
  bool done = false;
  // A row that cannot be deleted now stays for a later sweep; its lock goes.
  if (!registryStep([&] { done = deleteRow(reg); })) registryStep([&] { reg.unlock(); });
  return done;
}

// The row of a live holder whose LOCKTBL key starts with `key`, with the rows of
// dead processes met on the way forgotten. Leaves the registry on that row.
bool findLiveHolder(Area& reg, const std::string& key) {
  for (int guard = 0; guard < 10000; ++guard) {
    if (!reg.seek(Value(key))) return false;
    bool forgot = false;
    while (!reg.eof()) {
      std::string k = text::padRight(reg.get("TABLE").text(), kTableWidth) + recText(uint32_t(reg.get("RECORD").number()));
      if (k.compare(0, key.size(), key) != 0) return false;
      if (reg.deleted()) {  // visible only while a row is being taken
        reg.skip();
        continue;
      }
      if (processAlive(long(reg.get("PROC_ID").number()))) return true;
      if (forgetRow(reg)) {
        forgot = true;
        break;
      }
      reg.skip();
    }
    if (!forgot) return false;
  }
  return false;
}

// Forgets every row whose process has ended; rows of this process id left by an
// earlier process of the same id are stale too.
void sweepDead(Area& reg) {
  xbase::AreaScope scope(kRegArea, st().ws);
  std::map<long, bool> alive;
  reg.setOrder(0);
  reg.goTop();
  while (!reg.eof()) {
    long pid = long(reg.get("PROC_ID").number());
    auto it = alive.find(pid);
    if (it == alive.end()) it = alive.emplace(pid, pid != st().pid && processAlive(pid)).first;
    if (!it->second) forgetRow(reg);
    reg.skip();
  }
  reg.setOrder(kByTable);
}

std::optional<std::string> locksFile() {
  auto e = TAVOPREPARE(TAVOFILE(kRegArea));
  if (!e || !e->folder) return std::nullopt;
  return os::resolve(DBFNAME(*e->folder, e->dbf));
}

bool locksFileExists() {
  auto p = locksFile();
  return p && os::exists(*p);
}

void takeAliveLock() {
  if (auto p = locksFile()) st().alive.take(*p, kAliveBase);
}

void dropAliveLock() { st().alive.drop(); }

std::string osUserName() {
  struct passwd pw;
  struct passwd* res = nullptr;
  char buf[4096];
  std::string name;
  if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &res) == 0 && res) name = res->pw_name;
  return text::asciiUpper(name);
}

std::string nowText() { return clockNow().time; }

eval::Date today() { return clockNow().date; }

// Per thread: the text of an open wait's conflict is shown once per wait, not on
// every attempt of the countdown, and each thread waits for itself.
thread_local std::string tOpenConflictShown;

// A refused lock: the conflict text goes back to a waiting retry loop, or is
// shown at once.
void reportConflict(int area, const std::string& table, std::optional<uint32_t> record, bool open = false) {
  CLEARLOCKMESSAGE();
  std::string text;
  if (!BSETLOCKS(true, area, table, record, &text)) return;
  if (conflictCaptured()) return;
  if (open) {
    if (text == tOpenConflictShown) return;
    tOpenConflictShown = text;
  }
  alert(text);
}

// Whether the driver registers the area's locks; the registration checks again
// under the mutex.
bool active(const Area& a) { return tBookkeeping && TOLOCKS(a.number()) && st().open; }

// A plain open of the table file in the asked sharing, as another program would
// try it: false when a holder's open lock refuses it.
bool probeOpen(const std::string& path, bool exclusive) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;  // the open itself reports a missing file
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(xbase::kOpenLockOffset);
  fl.l_len = 1;
  bool free = ::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK;
  ::close(fd);
  return free;
}

// The table driver of the registry: the standard driver does the work, this
// layer writes down who holds what.
class LogDriver : public xbase::Driver {
 public:
  std::string name() const override { return "LOGRDD"; }

  void open(Area& a, const std::string& path, const xbase::UseOptions& o) override {
    if (active(a)) {
      bool exclusive = o.share == xbase::Share::Exclusive ||
                       (o.share == xbase::Share::Default && xbase::exclusiveDefault());
      std::string real = os::findNoCase(path);
      if (!probeOpen(real, exclusive && !o.readOnly)) reportConflict(a.number(), registryPath(real), std::nullopt, true);
    }
    Driver::open(a, path, o);
    tOpenConflictShown.clear();
    // An open the error handler failed quietly leaves the area empty.
    if (active(a) && a.used() && !a.shared() && !a.readOnly()) BSETLOCKS(false, a.number(), registryPath(a.path()), std::nullopt);
  }

  void close(Area& a) override {
    const bool track = a.used() && active(a);
    const std::string path = track ? registryPath(a.path()) : std::string();
    const int n = a.number();
    Driver::close(a);
    if (track) BUNSETLOCKS(n, path, 0);
  }

  bool rawLock(Area& a, xbase::RawLock op, uint32_t recno) override {
    const bool ok = Driver::rawLock(a, op, recno);
    // An exclusive table has no other users: its whole-table row says it all.
    if (!a.shared() || !active(a)) return ok;
    const std::string path = registryPath(a.path());
    const int n = a.number();
    using xbase::RawLock;
    switch (op) {
      case RawLock::Record:
        if (ok) BSETLOCKS(false, n, path, recno);
        else reportConflict(n, path, recno);
        break;
      case RawLock::RecordUnlock:
        BUNSETLOCKS(n, path, recno);
        break;
      case RawLock::File:
        if (ok) BSETLOCKS(false, n, path, std::nullopt);
        else reportConflict(n, path, std::nullopt);
        break;
      case RawLock::FileUnlock:
        BUNSETLOCKS(n, path, 0);
        break;
      case RawLock::Append:
        // The append semaphore is held for a moment only; the new record is
        // registered by its record lock. Refused, it is a whole-table conflict.
        if (!ok) reportConflict(n, path, std::nullopt);
        break;
      case RawLock::AppendUnlock:
        break;
    }
    return ok;
  }
};

void ensureDriver() {
  if (!xbase::findDriver("LOGRDD")) xbase::registerDriver(std::make_shared<LogDriver>());
}

}  // namespace

// ---------------------------------------------------------------------------
std::string registryPath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec);
  if (ec) return path;
  return p.lexically_normal().string();
}

std::string lockUserId() {
  std::string id;
  std::optional<std::string> named;
  {
    Guard g(st().mutex);
    named = st().userOverride;
  }
  if (named) {
    id = *named;
  } else {
    // Without the login layer's answer the operating system's user stands in.
    registryStep([&] { id = trim(frontend().userIdent()); });
  }
  if (id.empty()) id = osUserName();
  return text::padRight(id, kUserWidth);
}

void setLockUserOverride(std::optional<std::string> ident) {
  Guard g(st().mutex);
  st().userOverride = std::move(ident);
}

bool TOLOCKS(int area) { return std::find(std::begin(kExcluded), std::end(kExcluded), area) == std::end(kExcluded); }

bool ISOPENLOCKS() { return st().open; }

bool SETONLOCK(std::optional<bool> on) {
  bool old = tBookkeeping;
  if (on) tBookkeeping = *on;
  return old;
}

bool flagLocks() { return globals::logical("FLAGLOCKS").value_or(false); }
void setFlagLocks(bool on) { globals::set("FLAGLOCKS", Value(on)); }

void initFlagLocks() {
  bool on = false;
  // A parameter that cannot be read leaves tracking off, as when it is not set.
  registryStep([&] {
    std::optional<std::string> v = frontend().parameter("LOGLOCKS");
    on = v && (trim(*v) == "T" || trim(*v) == "t");
  });
  setFlagLocks(on);
}

// ---------------------------------------------------------------------------
bool INITLOCKSDBF() {
  if (locksFileExists()) return true;
  bool dynamic = GETOPENMODE(true);
  bool ok = false;
  // A creation that fails is reported by the alert below.
  registryStep([&] {
    ok = TAVOOPEN(kRegArea, {}, "A");
    TAVOCLOSE(kRegArea);
  });
  GETOPENMODE(dynamic);
  if (!ok || !locksFileExists()) {
    alert("Brak rejestru blokowań - LOCKS.DBF"_cp);
    return false;
  }
  return true;
}

bool OPENLOCKS(std::string_view mode) {
  State& s = st();
  {
    Guard g(s.mutex);
    if (s.open) return false;
    ensureDriver();
    s.prevDriver = xbase::defaultDriver().name();
    xbase::setDefaultDriver("LOGRDD");
    if (!locksFileExists()) INITLOCKSDBF();
    if (locksFileExists()) {
      // The registry always takes work area 500 of its own workspace, whatever the
      // open mode is. A failed open is reported below, by the alias test.
      registryStep([&] {
        if (auto e = TAVOPREPARE(TAVOFILE(kRegArea))) openEntryIn(s.ws, *e, mode);
      });
    }
    if (s.ws.used(kRegArea) && s.ws.area(kRegArea).alias() == "LOCKS") {
      s.mode = std::string(mode);
      s.pid = long(::getpid());
      s.pidText = pidText(s.pid);
      s.user = lockUserId();
      takeAliveLock();
      // Rows of dead processes left now are forgotten when a conflict look-up meets them.
      registryStep([&] { sweepDead(s.ws.area(kRegArea)); });
      s.open = true;
      return true;
    }
    xbase::setDefaultDriver(s.prevDriver);
  }
  alert("Błąd otwarcia rejestru blokad."_cp);
  return false;
}

void CLOSELOCKS() {
  State& s = st();
  Guard g(s.mutex);
  if (!s.open) return;
  if (registryOpen()) {
    // Rows left behind lose their holder's alive byte below: the next sweep forgets them.
    registryStep([&] {
      xbase::AreaScope scope(kRegArea, s.ws);
      Area& reg = s.ws.area(kRegArea);
      reg.setOrder(kByProcess);
      for (int guard = 0; guard < 100000 && reg.seek(Value(s.pidText)); ++guard) {
        if (!forgetRow(reg)) break;
      }
      reg.setOrder(kByTable);
    });
  }
  // A table that fails to close now is closed when the next registry opens in its area.
  registryStep([&] { s.ws.close(kRegArea); });
  dropAliveLock();
  s.open = false;
  if (!s.prevDriver.empty()) xbase::setDefaultDriver(s.prevDriver);
}

void CLEARLOCKS(bool emptyFirst) {
  const bool wasOpen = ISOPENLOCKS();
  std::string mode;
  {
    Guard g(st().mutex);
    mode = st().mode;
  }
  CLOSELOCKS();
  bool reorganise = true;
  if (emptyFirst) {
    bool ok = OPENLOCKS("X");
    if (ok) {
      Guard g(st().mutex);
      Area& reg = st().ws.area(kRegArea);
      // Another process has the registry open when it is not ours alone, or the
      // emptying failed: both are reported below.
      ok = !reg.shared() && registryStep([&] { reg.zap(); });
    }
    CLOSELOCKS();
    if (ok) {
      alert("Czyszczenie wykonane.");
    } else {
      alert("Błąd podczas czyszczenia tabeli blokad"_cp);
      reorganise = false;
    }
  }
  if (reorganise) {
    bool ok = OPENLOCKS("R");
    CLOSELOCKS();
    alert(ok ? std::string("Reorganizacja wykonana.") : "Błąd podczas reorganizacji tabeli blokad"_cp);
  }
  if (wasOpen) OPENLOCKS(mode);
}

// ---------------------------------------------------------------------------
bool BDBAPPE(bool releaseOthers) {
  Workspace& ws = xbase::workspace();
  return takeRow(ws, ws.area(), releaseOthers);
}

bool BDBDELE() { return deleteRow(xbase::workspace().area()); }

void QRDBENDREC() { endRow(xbase::workspace().area()); }

namespace {

// Writes this process's row of the table (and record); under the mutex.
bool writeRow(const std::string& padded, std::optional<uint32_t> record) {
  State& s = st();
  xbase::AreaScope scope(kRegArea, s.ws);
  Area& reg = s.ws.area(kRegArea);
  bool written = false;
  // A registration that fails is dropped with its row's lock; the work goes on.
  bool ran = registryStep([&] {
    reg.setOrder(kByTable);  // blank rows sort first here
    if (!takeRow(s.ws, reg, false)) return;
    reg.put("PROC_ID", Value(double(s.pid), 12, 0));
    reg.put("TABLE", Value(padded));
    if (record) reg.put("RECORD", Value(double(*record), 12, 0));
    reg.put("USER_ID", Value(s.user));
    reg.put("DATE_L", Value(today()));
    reg.put("TIME_L", Value(nowText()));
    endRow(reg);
    written = true;
  });
  if (!ran) registryStep([&] { reg.unlock(reg.recno()); });
  return written;
}

// The holder's user identifier of a live row of the table (and record, else the
// whole table); under the mutex.
std::optional<std::string> holderOf(const std::string& padded, std::optional<uint32_t> record) {
  State& s = st();
  xbase::AreaScope scope(kRegArea, s.ws);
  Area& reg = s.ws.area(kRegArea);
  std::optional<std::string> holder;
  // A look-up that fails names nobody: the waiting caller shows its give-up text.
  registryStep([&] {
    reg.setOrder(kByTable);
    if (findLiveHolder(reg, padded + recText(record.value_or(0))) || findLiveHolder(reg, padded))
      holder = trim(reg.get("USER_ID").text());
  });
  return holder;
}

}  // namespace

bool BSETLOCKS(bool failed, int area, const std::string& table, std::optional<uint32_t> record, std::string* text) {
  if (!tBookkeeping || !TOLOCKS(area) || table.empty()) return false;
  const std::string padded = text::padRight(table, kTableWidth);
  std::optional<std::string> holder;
  {
    Guard g(st().mutex);
    if (!registryOpen()) return false;
    if (!failed) return writeRow(padded, record);
    holder = holderOf(padded, record);
  }
  if (!holder) return false;
  // The text is shown after the registry's mutex is let go: a question waiting
  // for the user holds up no other window's locks.
  std::string message = record ? "Rekord %r w tabeli %t;jest blokowany przez %u" : "Tabela %t;jest blokowana przez %u";
  replaceAll(message, "%t", trim(table));
  if (record) replaceAll(message, "%r", std::to_string(*record));
  replaceAll(message, "%u", *holder);
  if (text) {
    *text = message;
    setLockMessage(message);
  } else {
    alert(message);
  }
  return true;
}

void BUNSETLOCKS(int area, const std::string& table, std::optional<uint32_t> record) {
  if (!TOLOCKS(area) || !tBookkeeping) return;
  std::string name = table;
  if (name.empty()) {
    Area& cur = xbase::workspace().area();
    if (!cur.used()) return;
    name = registryPath(cur.path());
  }
  State& s = st();
  Guard g(s.mutex);
  if (!registryOpen()) return;
  xbase::AreaScope scope(kRegArea, s.ws);
  Area& reg = s.ws.area(kRegArea);
  const std::string key = s.user + s.pidText + text::padRight(name, kTableWidth) + recText(record.value_or(0));
  // A row that cannot be removed now goes when the registry closes; until then a
  // conflict may still name this user.
  registryStep([&] {
    reg.setOrder(kByUser);
    for (int guard = 0; guard < 100000 && reg.seek(Value(key)); ++guard) {
      if (!forgetRow(reg)) break;
    }
    reg.setOrder(kByTable);
  });
}

// ---------------------------------------------------------------------------
void TAVOPARSFL() {
  std::optional<bool> chosen = frontend().lockTracking(flagLocks());
  if (!chosen) {
    alert("Rezygnacja");
    return;
  }
  setFlagLocks(*chosen);
  // The choice holds for this run even when the parameter cannot be stored.
  registryStep([&] { frontend().storeParameter("LOGLOCKS", trim(lockUserId()), *chosen ? "T" : "F"); });
  if (*chosen) OPENLOCKS();
  else CLOSELOCKS();
}

// ---------------------------------------------------------------------------
namespace {

using eval::Args;

std::string text(const Args& a, std::size_t i) { return a.has(i) && a[i].isText() ? a[i].text() : std::string(); }

std::optional<uint32_t> recordArg(const Args& a, std::size_t i) {
  if (!a.has(i) || !a[i].isNumber()) return std::nullopt;
  return uint32_t(std::max(0.0, a[i].number()));
}

constexpr eval::FnRow kLockRegistryFunctions[] = {
    {"OPENLOCKS", [](Args& a) { return Value(OPENLOCKS(text(a, 0))); }},
    {"CLOSELOCKS",
     [](Args&) {
       CLOSELOCKS();
       return Value();
     }},
    {"CLEARLOCKS",
     [](Args& a) {
       CLEARLOCKS(a.has(0) && a[0].isLogical() && a[0].logical());
       return Value();
     }},
    {"SETONLOCK",
     [](Args& a) {
       return Value(SETONLOCK(a.has(0) && a[0].isLogical() ? std::optional<bool>(a[0].logical()) : std::nullopt));
     }},
    {"ISOPENLOCKS", [](Args&) { return Value(ISOPENLOCKS()); }},
    {"TOLOCKS",
     [](Args& a) {
       int area = a.has(0) && a[0].isNumber() ? int(a[0].number()) : xbase::workspace().current();
       return Value(TOLOCKS(area));
     }},
    {"INITLOCKSDBF", [](Args&) { return Value(INITLOCKSDBF()); }},
    {"TAVOPARSFL",
     [](Args&) {
       TAVOPARSFL();
       return Value();
     }},
    {"BSETLOCKS",
     [](Args& a) {
       bool failed = a.has(0) && a[0].isLogical() && a[0].logical();
       int area = a.has(1) && a[1].isNumber() ? int(a[1].number()) : xbase::workspace().current();
       if (!a.has(2) || !a[2].isText()) return Value(false);
       std::string out;
       bool r = BSETLOCKS(failed, area, text(a, 2), recordArg(a, 3), a.byRef(4) ? &out : nullptr);
       if (a.byRef(4) && r) a.set(4, Value(out));
       return Value(r);
     }},
    {"BUNSETLOCKS",
     [](Args& a) {
       int area = a.has(0) && a[0].isNumber() ? int(a[0].number()) : xbase::workspace().current();
       BUNSETLOCKS(area, text(a, 1), recordArg(a, 2));
       return Value();
     }},
    {"BDBAPPE", [](Args& a) { return Value(BDBAPPE(a.has(0) && a[0].isLogical() && a[0].logical())); }},
    {"BDBDELE", [](Args&) { return Value(BDBDELE()); }},
    {"QRDBENDREC",
     [](Args&) {
       QRDBENDREC();
       return Value();
     }},
};

}  // namespace

void registerLockRegistryFunctions() {
  ensureDriver();
  eval::registerFunctions(kLockRegistryFunctions);
}

}  // namespace zux::data
