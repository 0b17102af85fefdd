#include "data/lockreg.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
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
#include "data/open.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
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

struct State {
  std::recursive_mutex mutex;
  bool open = false;
  Workspace* ws = nullptr;  // the workspace that holds the registry in area 500
  long pid = 0;
  std::string pidText;  // 12 characters, right-aligned
  std::string user;     // 8 characters
  bool bookkeeping = true;
  std::string prevDriver;
  std::string mode;
  int aliveFd = -1;
};

State& st() {
  static State s;
  return s;
}

std::optional<std::string>& userOverride() {
  static std::optional<std::string> u;
  return u;
}


using zux::text::trim;

std::string padTo(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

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

// True in the thread whose workspace holds the open registry table.
bool registryHere() {
  State& s = st();
  if (!s.open || s.ws != &xbase::workspace()) return false;
  return s.ws->used(kRegArea) && s.ws->area(kRegArea).alias() == "LOCKS";
}

// Whether the process of a row still runs: it holds its byte in LOCKS.DBF.
bool processAlive(long pid) {
  State& s = st();
  if (pid == s.pid) return true;
  if (pid <= 0) return false;
  if (s.aliveFd < 0) return true;  // cannot tell: keep the row
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(kAliveBase + uint64_t(pid));
  fl.l_len = 1;
  if (::fcntl(s.aliveFd, F_OFD_GETLK, &fl) != 0) return true;
  return fl.l_type != F_UNLCK;
}

// Blanks and deletes the current row of the registry; false when another
// process has it locked for the moment.
bool forgetRow(Area& reg) {
  try {
    return BDBDELE();
  } catch (const eval::RuntimeError&) {
    reg.unlock();
    return false;
  }
}

// The row of a live holder whose LOCKTBL key starts with `key`, with the rows of
// dead processes met on the way forgotten. Leaves the registry on that row.
bool findLiveHolder(Area& reg, const std::string& key) {
  for (int guard = 0; guard < 10000; ++guard) {
    if (!reg.seek(Value(key))) return false;
    bool forgot = false;
    while (!reg.eof()) {
      std::string k = padTo(reg.get("TABLE").text(), kTableWidth) + recText(uint32_t(reg.get("RECORD").number()));
      if (k.compare(0, key.size(), key) != 0) return false;
      if (reg.deleted()) {  // visible while a caller shows deleted records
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
  xbase::AreaScope scope(kRegArea, *st().ws);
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
  State& s = st();
  auto p = locksFile();
  if (!p) return;
  int fd = ::open(p->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(kAliveBase + uint64_t(s.pid));
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    ::close(fd);
    return;
  }
  s.aliveFd = fd;
}

void dropAliveLock() {
  State& s = st();
  if (s.aliveFd >= 0) ::close(s.aliveFd);
  s.aliveFd = -1;
}

std::string osUserName() {
  struct passwd pw;
  struct passwd* res = nullptr;
  char buf[4096];
  std::string name;
  if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &res) == 0 && res) name = res->pw_name;
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string nowText() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

eval::Date today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return eval::makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// The text of an open wait's conflict is shown once per wait, not on every
// attempt of the countdown.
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

bool active(const Area& a) { return st().bookkeeping && TOLOCKS(a.number()) && registryHere(); }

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
      if (!probeOpen(real, exclusive && !o.readOnly)) {
        std::lock_guard<std::recursive_mutex> g(st().mutex);
        reportConflict(a.number(), registryPath(real), std::nullopt, true);
      }
    }
    Driver::open(a, path, o);
    tOpenConflictShown.clear();
    if (active(a) && !a.shared() && !a.readOnly()) {
      std::lock_guard<std::recursive_mutex> g(st().mutex);
      BSETLOCKS(false, a.number(), registryPath(a.path()), std::nullopt);
    }
  }

  void close(Area& a) override {
    const bool track = a.used() && active(a);
    const std::string path = track ? registryPath(a.path()) : std::string();
    const int n = a.number();
    Driver::close(a);
    if (track) {
      std::lock_guard<std::recursive_mutex> g(st().mutex);
      BUNSETLOCKS(n, path, 0);
    }
  }

  bool rawLock(Area& a, xbase::RawLock op, uint32_t recno) override {
    const bool ok = Driver::rawLock(a, op, recno);
    // An exclusive table has no other users: its whole-table row says it all.
    if (!a.shared() || !active(a)) return ok;
    std::lock_guard<std::recursive_mutex> g(st().mutex);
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
  if (userOverride()) {
    id = *userOverride();
  } else {
    id = trim(frontend().userIdent());
  }
  if (id.empty()) id = osUserName();
  return padTo(id, kUserWidth);
}

void setLockUserOverride(std::optional<std::string> ident) { userOverride() = std::move(ident); }

bool TOLOCKS(int area) { return std::find(std::begin(kExcluded), std::end(kExcluded), area) == std::end(kExcluded); }

bool ISOPENLOCKS() { return st().open; }

bool SETONLOCK(std::optional<bool> on) {
  std::lock_guard<std::recursive_mutex> g(st().mutex);
  bool old = st().bookkeeping;
  if (on) st().bookkeeping = *on;
  return old;
}

bool flagLocks() { return globals::logical("FLAGLOCKS").value_or(false); }
void setFlagLocks(bool on) { globals::set("FLAGLOCKS", Value(on)); }

void initFlagLocks() {
  std::optional<std::string> v = frontend().parameter("LOGLOCKS");
  setFlagLocks(v && (trim(*v) == "T" || trim(*v) == "t"));
}

// ---------------------------------------------------------------------------
bool INITLOCKSDBF() {
  if (locksFileExists()) return true;
  bool dynamic = GETOPENMODE(true);
  bool ok = false;
  try {
    ok = TAVOOPEN(kRegArea, {}, "A");
    TAVOCLOSE(kRegArea);
  } catch (const eval::RuntimeError&) {
    ok = false;
  }
  GETOPENMODE(dynamic);
  if (!ok || !locksFileExists()) {
    alert("Brak rejestru blokowań - LOCKS.DBF"_cp);
    return false;
  }
  return true;
}

bool OPENLOCKS(std::string_view mode) {
  State& s = st();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  if (s.open) return false;
  ensureDriver();
  s.prevDriver = xbase::defaultDriver().name();
  xbase::setDefaultDriver("LOGRDD");
  Workspace& ws = xbase::workspace();
  if (!locksFileExists()) INITLOCKSDBF();
  if (locksFileExists()) {
    // The registry always takes work area 500, whatever the open mode is.
    bool dynamic = GETOPENMODE(false);
    try {
      int prev = ws.select(kRegArea);
      TAVOOPEN(kRegArea, {}, mode);
      ws.select(prev);
    } catch (const eval::RuntimeError&) {
    }
    GETOPENMODE(dynamic);
  }
  if (!ws.used(kRegArea) || ws.area(kRegArea).alias() != "LOCKS") {
    alert("Błąd otwarcia rejestru blokad."_cp);
    xbase::setDefaultDriver(s.prevDriver);
    return false;
  }
  s.open = true;
  s.ws = &ws;
  s.mode = std::string(mode);
  s.pid = long(::getpid());
  s.pidText = pidText(s.pid);
  s.user = lockUserId();
  takeAliveLock();
  try {
    sweepDead(ws.area(kRegArea));
  } catch (const eval::RuntimeError&) {
  }
  return true;
}

void CLOSELOCKS() {
  State& s = st();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  if (!s.open) return;
  if (registryHere()) {
    try {
      xbase::AreaScope scope(kRegArea, *s.ws);
      Area& reg = s.ws->area(kRegArea);
      reg.setOrder(kByProcess);
      for (int guard = 0; guard < 100000 && reg.seek(Value(s.pidText)); ++guard) {
        if (!forgetRow(reg)) break;
      }
      reg.setOrder(kByTable);
    } catch (const eval::RuntimeError&) {
    }
    try {
      s.ws->close(kRegArea);
    } catch (const eval::RuntimeError&) {
    }
  }
  dropAliveLock();
  s.open = false;
  s.ws = nullptr;
  if (!s.prevDriver.empty()) xbase::setDefaultDriver(s.prevDriver);
}

void CLEARLOCKS(bool emptyFirst) {
  const bool wasOpen = ISOPENLOCKS();
  const std::string mode = st().mode;
  CLOSELOCKS();
  bool reorganise = true;
  if (emptyFirst) {
    bool ok = OPENLOCKS("X");
    if (ok) {
      try {
        Area& reg = st().ws->area(kRegArea);
        if (reg.shared()) ok = false;
        else reg.zap();
      } catch (const eval::RuntimeError&) {
        ok = false;
      }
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
  Area& a = xbase::workspace().area();
  if (takeDeletedRecord(a, !releaseOthers)) {
    a.recall();
    CZYSCREK();
    return true;
  }
  return a.append(releaseOthers);
}

bool BDBDELE() {
  Area& a = xbase::workspace().area();
  if (a.eof()) return false;
  const uint32_t r = a.recno();
  if (!a.lockRecord(r, true)) return false;
  CZYSCREK();
  a.deleteRecord();
  a.commit();
  a.unlock(r);
  return true;
}

void QRDBENDREC() {
  Area& a = xbase::workspace().area();
  a.commit();
  if (!a.eof()) a.unlock(a.recno());
}

bool BSETLOCKS(bool failed, int area, const std::string& table, std::optional<uint32_t> record, std::string* text) {
  State& s = st();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  if (!s.bookkeeping || !TOLOCKS(area) || table.empty() || !registryHere()) return false;
  xbase::AreaScope scope(kRegArea, *s.ws);
  Area& reg = s.ws->area(kRegArea);
  const std::string padded = padTo(table, kTableWidth);
  if (!failed) {
    try {
      reg.setOrder(kByTable);  // blank rows sort first here
      if (!BDBAPPE(false)) return false;
      reg.put("PROC_ID", Value(double(s.pid), 12, 0));
      reg.put("TABLE", Value(padded));
      if (record) reg.put("RECORD", Value(double(*record), 12, 0));
      reg.put("USER_ID", Value(s.user));
      reg.put("DATE_L", Value(today()));
      reg.put("TIME_L", Value(nowText()));
      QRDBENDREC();
      return true;
    } catch (const eval::RuntimeError&) {
      // A registration that fails is dropped; the work goes on.
      try {
        reg.unlock(reg.recno());
      } catch (const eval::RuntimeError&) {
      }
      return false;
    }
  }
  std::string message = record ? "Rekord %r w tabeli %t;jest blokowany przez %u" : "Tabela %t;jest blokowana przez %u";
  bool found = false;
  try {
    reg.setOrder(kByTable);
    found = findLiveHolder(reg, padded + recText(record.value_or(0))) || findLiveHolder(reg, padded);
  } catch (const eval::RuntimeError&) {
    found = false;
  }
  if (!found) return false;
  const std::string holder = trim(reg.get("USER_ID").text());
  replaceAll(message, "%t", trim(table));
  if (record) replaceAll(message, "%r", std::to_string(*record));
  replaceAll(message, "%u", holder);
  if (text) {
    *text = message;
    setLockMessage(message);
  } else {
    alert(message);
  }
  return true;
}

void BUNSETLOCKS(int area, const std::string& table, std::optional<uint32_t> record) {
  State& s = st();
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  if (!TOLOCKS(area) || !s.bookkeeping || !registryHere()) return;
  std::string name = table;
  if (name.empty()) {
    Area& cur = s.ws->area();
    if (!cur.used()) return;
    name = registryPath(cur.path());
  }
  xbase::AreaScope scope(kRegArea, *s.ws);
  Area& reg = s.ws->area(kRegArea);
  const std::string key = s.user + s.pidText + padTo(name, kTableWidth) + recText(record.value_or(0));
  try {
    reg.setOrder(kByUser);
    for (int guard = 0; guard < 100000 && reg.seek(Value(key)); ++guard) {
      if (!forgetRow(reg)) break;
    }
    reg.setOrder(kByTable);
  } catch (const eval::RuntimeError&) {
  }
}

// ---------------------------------------------------------------------------
void TAVOPARSFL() {
  std::optional<bool> chosen = frontend().lockTracking(flagLocks());
  if (!chosen) {
    alert("Rezygnacja");
    return;
  }
  setFlagLocks(*chosen);
  frontend().storeParameter("LOGLOCKS", trim(lockUserId()), *chosen ? "T" : "F");
  if (*chosen) OPENLOCKS();
  else CLOSELOCKS();
}

// ---------------------------------------------------------------------------
void registerLockRegistryFunctions() {
  using eval::Args;
  ensureDriver();
  auto text = [](const Args& a, std::size_t i) { return a.has(i) && a[i].isText() ? a[i].text() : std::string(); };
  auto recordArg = [](const Args& a, std::size_t i) -> std::optional<uint32_t> {
    if (!a.has(i) || !a[i].isNumber()) return std::nullopt;
    return uint32_t(std::max(0.0, a[i].number()));
  };
  eval::registerFunction("OPENLOCKS", [text](Args& a) { return Value(OPENLOCKS(text(a, 0))); });
  eval::registerFunction("CLOSELOCKS", [](Args&) {
    CLOSELOCKS();
    return Value();
  });
  eval::registerFunction("CLEARLOCKS", [](Args& a) {
    CLEARLOCKS(a.has(0) && a[0].isLogical() && a[0].logical());
    return Value();
  });
  eval::registerFunction("SETONLOCK", [](Args& a) {
    return Value(SETONLOCK(a.has(0) && a[0].isLogical() ? std::optional<bool>(a[0].logical()) : std::nullopt));
  });
  eval::registerFunction("ISOPENLOCKS", [](Args&) { return Value(ISOPENLOCKS()); });
  eval::registerFunction("TOLOCKS", [](Args& a) {
    int area = a.has(0) && a[0].isNumber() ? int(a[0].number()) : xbase::workspace().current();
    return Value(TOLOCKS(area));
  });
  eval::registerFunction("INITLOCKSDBF", [](Args&) { return Value(INITLOCKSDBF()); });
  eval::registerFunction("TAVOPARSFL", [](Args&) {
    TAVOPARSFL();
    return Value();
  });
  eval::registerFunction("BSETLOCKS", [text, recordArg](Args& a) {
    bool failed = a.has(0) && a[0].isLogical() && a[0].logical();
    int area = a.has(1) && a[1].isNumber() ? int(a[1].number()) : xbase::workspace().current();
    if (!a.has(2) || !a[2].isText()) return Value(false);
    std::string out;
    bool r = BSETLOCKS(failed, area, text(a, 2), recordArg(a, 3), a.byRef(4) ? &out : nullptr);
    if (a.byRef(4) && r) a.set(4, Value(out));
    return Value(r);
  });
  eval::registerFunction("BUNSETLOCKS", [text, recordArg](Args& a) {
    int area = a.has(0) && a[0].isNumber() ? int(a[0].number()) : xbase::workspace().current();
    BUNSETLOCKS(area, text(a, 1), recordArg(a, 2));
    return Value();
  });
  eval::registerFunction("BDBAPPE", [](Args& a) { return Value(BDBAPPE(a.has(0) && a[0].isLogical() && a[0].logical())); });
  eval::registerFunction("BDBDELE", [](Args&) { return Value(BDBDELE()); });
  eval::registerFunction("QRDBENDREC", [](Args&) {
    QRDBENDREC();
    return Value();
  });
}

}  // namespace zux::data
