// The start-up service, the logged-in mark in the key-value store and the login logs.
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include <filesystem>

#include "data/areas.hpp"
#include "data/by_name.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/lockreg.hpp"
#include "data/locks.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/alive.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/registry.hpp"
#include "session/finish.hpp"
#include "session/globals.hpp"
#include "session/iniFile.hpp"
#include "session/launcher.hpp"
#include "session/login_internal.hpp"
#include "session/menu_script.hpp"
#include "session/utils.hpp"
#include "session/mail.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"
#include "ui/menu.hpp"

namespace zux::session {

using namespace zux::literals;
using eval::Value;
using namespace login_detail;
namespace fs = std::filesystem;

namespace {

// Per process, under gStartMutex: the program starts and logs in once, for all
// its windows.
std::mutex gStartMutex;
std::string gMode;
bool gStarted = false;
std::string gLoginTime;
std::string gStamp;      // date and time of the first log entry
std::string gLogIdent;   // identifier written by the login entries

using zux::text::trim;

// "HKCU\Software\WINTAVO\SHELL\" -> the key without its final backslash.
std::string keyOf(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}
std::string usersKey() { return keyOf(launcherKey()) + "\\USERS"; }

std::string exeName() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return eval::upper(ec ? std::string("ZUX") : p.filename().string());
}
std::string moduleName() { return trim(GCFGNSS()); }
std::string stampNow() {
  LoginClock c = now();
  return eval::dtoc(c.date) + " " + c.time;
}
std::string installPath(const std::string& text) {
  auto p = os::resolve(text);
  return p ? *p : std::string();
}
std::string monthLog(eval::Date d) {
  int y = 0, m = 0, day = 0;
  eval::splitDate(d, y, m, day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "RejLog%04d%02d.ini", y, m);
  std::string folder = installPath("\\RV\\INSTAL\\LOGS\\");
  std::error_code ec;
  fs::create_directories(folder, ec);
  return os::findNoCase(folder + (folder.empty() || folder.back() == '/' ? "" : "/") + buf);
}

}  // namespace

std::string loggedTimeText() {
  std::string t = GETLOGGEDTIME();
  if (!t.empty()) return t;
  std::lock_guard lock(gStartMutex);
  return gLoginTime;
}

// ---------------------------------------------------------------------------
// The logged-in mark.

bool REGADDUSER(const std::string& text) { return os::registry::write(usersKey(), "DATA", text); }

std::string REGREADUSER() { return os::registry::read(usersKey(), "DATA").value_or(""); }

namespace {

// The byte a running module holds in the users table (beyond the table engine's
// record, file and open locks): what it left behind (its logged-in mark, its
// entry of the running modules) is forgotten once its process has ended.
constexpr uint64_t kAliveBase = 3000000000ULL;
// Per process: taken once, at the login.
os::AliveSign gAlive;

// The value beside a mark that names its process.
std::string pidName(const std::string& mark) { return mark + "-PID"; }

bool keyEmpty(const std::string& key) {
  return os::registry::valueNames(key).empty() && os::registry::subKeys(key).empty();
}

}  // namespace

void login_detail::takeAliveSign(const std::string& usersTable) {
  if (!gAlive.held()) gAlive.take(usersTable, kAliveBase);
}

void login_detail::forgetEndedMarks() {
  if (!gAlive.held()) return;  // cannot tell who runs
  for (const std::string& ident : os::registry::subKeys(usersKey())) {
    std::string key = usersKey() + "\\" + ident;
    for (const std::string& name : os::registry::valueNames(key)) {
      if (name.size() <= 4 || name.compare(name.size() - 4, 4, "-PID") != 0) continue;
      long pid = std::atol(os::registry::read(key, name).value_or("0").c_str());
      if (gAlive.alive(pid)) continue;
      os::registry::removeValue(key, name.substr(0, name.size() - 4));
      os::registry::removeValue(key, name);
    }
    if (keyEmpty(key)) os::registry::removeKey(key);
  }
}

bool REGADDLOGGEDUSER(const std::string& ident, int system) {
  std::string t = loggedTimeText();
  std::string key = usersKey() + "\\" + trim(ident), mark = std::to_string(system) + "-" + t;
  return os::registry::write(key, mark, t) && os::registry::write(key, pidName(mark), std::to_string(::getpid()));
}

bool ISUSERLOGGED(const std::string& ident) {
  if (trim(ident).empty()) return false;
  return !os::registry::valueNames(usersKey() + "\\" + trim(ident)).empty();
}

bool REGCLEARLOGGEDUSER(const eval::Value& ident, const eval::Value& system) {
  if (!system.isNumber() || !ident.isText() || trim(ident.text()).empty()) return false;
  std::string userKey = usersKey() + "\\" + trim(ident.text());
  std::string name = std::to_string(static_cast<int>(system.number())) + "-" + loggedTimeText();
  bool ok = true;
  os::registry::removeValue(userKey, pidName(name));
  if (os::registry::read(userKey, name)) {
    if (!os::registry::removeValue(userKey, name)) {
      data::alert("Wystąpił błąd podczas usuwania informacji o zalogowanym użytkowniku;Nie udało się usunąć zapisu o użytkowniku."_cp);
      ok = false;
    }
  }
  for (const std::string& key : {userKey, usersKey(), keyOf(launcherKey())}) {
    if (!os::registry::keyExists(key) || !keyEmpty(key)) break;
    if (!os::registry::removeKey(key)) {
      data::alert("Wystąpił błąd podczas usuwania informacji o zalogowanym użytkowniku;Nie udało się usunąć klucza użytkownika."_cp);
      ok = false;
      break;
    }
  }
  data::CLOSELOCKS();
  return ok;
}

bool CHNGUSER(const std::string& ident) { return REGCLEARLOGGEDUSER(Value(ident), Value(USER_SYSTEM())); }

// ---------------------------------------------------------------------------
// Login logs.

bool STARTREJMOD() {
  std::string stamp, ident = USER_IDENT();
  {
    std::lock_guard lock(gStartMutex);
    if (gStamp.empty()) gStamp = stampNow();
    gLogIdent = ident;
    stamp = gStamp;
  }
  std::string pid = std::to_string(::getpid());
  bool ok = true;
  if (auto ini = TExtIniFile::New(installPath("\\RV\\INSTAL\\RejStart.ini"))) {
    // The entries of modules whose process has ended (killed, crashed) go.
    if (gAlive.held())
      for (const std::string& section : ini->ReadSections()) {
        for (const std::string& key : ini->ReadSection(section))
          if (!gAlive.alive(std::atol(key.c_str()))) ini->DeleteKey(section, key);
        if (ini->ReadSection(section).empty()) ini->EraseSection(section);
      }
    ini->WriteString(exeName() + "*" + moduleName(), pid + "-" + stamp, ident);
    ok = ini->UpdateFile() && ok;
  } else {
    ok = false;
  }
  if (auto ini = TExtIniFile::New(monthLog(now().date))) {
    ini->WriteString(ident, exeName() + "*" + moduleName() + "*" + pid, "Login-" + stamp);
    ok = ini->UpdateFile() && ok;
  } else {
    ok = false;
  }
  return ok;
}

bool ENDREJMOD() {
  std::string stamp, ident;
  {
    std::lock_guard lock(gStartMutex);
    stamp = gStamp;
    ident = gLogIdent;
  }
  if (stamp.empty()) return false;
  std::string pid = std::to_string(::getpid());
  bool ok = true;
  if (auto ini = TExtIniFile::New(installPath("\\RV\\INSTAL\\RejStart.ini"))) {
    ini->DeleteKey(exeName() + "*" + moduleName(), pid + "-" + stamp);
    ok = ini->UpdateFile() && ok;
  }
  if (auto ini = TExtIniFile::New(monthLog(now().date))) {
    std::string key = exeName() + "*" + moduleName() + "*" + pid;
    std::string old = ini->ReadString(ident, key, "");
    ini->WriteString(ident, key, old + "-Logout-" + stampNow());
    ok = ini->UpdateFile() && ok;
  } else {
    ok = false;
  }
  return ok;
}


// ---------------------------------------------------------------------------
// The monthly logs as CSV.

namespace {

// Code page 852 to Windows-1250, as the spreadsheet files want it.
std::string toWin1250(const std::string& cp852) { return recode(cp852, "CP852", "CP1250"); }

// The n-th (1-based) "-"-separated part of a text; "" when there is none.
std::string part(const std::string& s, int n) {
  std::size_t from = 0;
  for (int i = 1; i < n; ++i) {
    from = s.find('-', from);
    if (from == std::string::npos) return "";
    ++from;
  }
  std::size_t to = s.find('-', from);
  return s.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

}  // namespace

bool rejLogToCsv(const std::string& iniPath) {
  auto ini = TExtIniFile::New(iniPath);
  if (!ini) return false;
  std::string csv = iniPath;
  std::size_t dot = csv.find_last_of('.');
  std::size_t slash = csv.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) csv.resize(dot);
  csv += ".CSV";
  std::string sep = ",";
  std::string body = toWin1250("Użytkownik"_cp) + sep + "Exe*Nazwa*PID" + sep + "LogIn" + sep + "LogOut\r\n";
  for (const std::string& section : ini->ReadSections())
    for (const std::string& key : ini->ReadSection(section)) {
      std::string value = ini->ReadString(section, key, "");
      body += toWin1250(section) + sep + toWin1250(key) + sep + toWin1250(part(value, 2)) + sep +
              toWin1250(part(value, 4)) + "\r\n";
    }
  // Put in place whole: a failure half way leaves an earlier CSV as it was.
  return static_cast<bool>(os::writeFileAtomically(csv, body));
}

// The Windows file dialog of the suite is a pick list of the monthly logs here.
void REJLOG2CSV() {
  std::string folder = installPath("\\RV\\INSTAL\\LOGS\\");
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    std::string up = eval::upper(name);
    if (up.rfind("REJLOG", 0) == 0 && up.size() > 4 && up.substr(up.size() - 4) == ".INI") files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) return;
  std::vector<Value> items;
  for (const std::string& f : files) items.push_back(ui::MYALCHADD(Value(f), Value(f), Value()));
  std::string chosen = ui::CHOOSER("", Value(), Value(), Value(), Value::array(std::move(items)),
                                   Value("Wybór plików do konwersji"_cp), false);
  for (const std::string& f : files)
    if (ui::CHOOSED(chosen, Value(f))) rejLogToCsv(os::findNoCase(folder + (folder.back() == '/' ? "" : "/") + f));
}

// ---------------------------------------------------------------------------
// Start-up.

std::string GETSTARTERMODE() {
  std::lock_guard lock(gStartMutex);
  return gMode;
}

namespace {

void upper(std::string& s) { s = eval::upper(s); }

// Takes the user the launcher named through its handshake pipe; the record is read
// from the users table, rights and all. The shared record in the key-value store
// is never read for this: any program of the user can write it.
bool userFromLauncher(xbase::Area& a, int system) {
  const std::string ident = launcherUser();
  if (ident.empty()) return false;
  uint32_t rec = findIdent(a, ident);
  if (!rec) return false;
  setCurrentUser(readUser(a));
  return USER_RMOD(5, system);
}

}  // namespace

bool UZYTKOWNIK(bool forced, int system, const std::string& mode) {
  ZUX_PROCEDURE("UZYTKOWNIK");
  bool opened = false;
  xbase::Area* a = usersArea(&opened);
  if (!a) endProgram(kExitStartFailed);
  takeAliveSign(a->path());
  forgetEndedMarks();
  USER_SYSTEM(system);
  bool ok = false;
  if (!forced && launcherLive() && !launcherUser().empty()) {
    if (!userFromLauncher(*a, system)) {
      if (!H_CHECK(false, true, system, std::nullopt, std::nullopt)) {
        console::setColor("W/N");
        console::clearScreen();
        endProgram(kExitStartFailed);
      }
    }
    ok = true;
  } else {
    bool adminDone = false;
    if (system == 9) {
      int order = a->order();
      a->setOrder(0);
      for (a->goTop(); !a->eof(); a->skip(1))
        if (a->get("NR_UZYTK").text() == " 0") {
          if (isEmptyPassword(a->get("HASLO").number(), " 0")) {
            setCurrentUser(readUser(*a));
            adminDone = true;
          }
          break;
        }
      a->setOrder(order);
    }
    // The module's own menus gate every entry by the rights, so a user without
    // access may log in and is offered nothing but the end of work.
    ok = adminDone || H_CHECK(true, true, system, std::nullopt, std::nullopt);
  }
  if (!ok) return false;

  const UserRecord user = currentUser();
  bool marked = ISUSERLOGGED(user.ident);
  if (launcherLive()) {
    UserRecord shared = user;
    shared.check = 0;  // the check value stays in this process
    REGADDUSER(eval::A2S(userRecordValue(shared)));
  }
  INITVALPRMS(user.ident);
  if (!REGADDLOGGEDUSER(user.ident, system)) {
    CHKREGRESULT(false);
    if (user.recno) a->unlock(user.recno);
    resetLogin();
    return false;
  }
  if (user.recno && a->lockedRecords().count(user.recno) == 0) {
    a->goTo(user.recno);
    if (a->lockRecord(user.recno, true)) {
      a->put("NRMOD", Value(static_cast<double>(system), 2, 0));
      a->commit();
    } else if (!marked) {
      data::alert("Błąd podczas logowania. Prawdopodobnie użytkownik już pracuje."_cp);
      REGCLEARLOGGEDUSER(Value(user.ident), Value(system));
      resetLogin();
      return false;
    }
  }
  (void)mode;
  return true;
}

bool STARTER(int system, const std::string& modeIn, const std::string& keyword) {
  ZUX_PROCEDURE("STARTER");
  std::string mode = modeIn;
  upper(mode);
  {
    std::lock_guard lock(gStartMutex);
    if (gStarted) return false;
    gStarted = true;
    gMode = mode;
  }
  // Nothing is written under the data drive's root before it is known to hold
  // an installation: a mistyped root would get the files of a new, empty one.
  const std::string install = globals::DIRINST();
  std::optional<std::string> installPath = os::resolve(install);
  if (!installPath || !os::isDirectory(*installPath)) {
    data::alert("Brak katalogu instalacji "_cp + install + " w katalogu głównym danych;"_cp + os::root() +
                ";Sprawdź zmienną środowiskową ZUX_ROOT."_cp);
    return false;
  }
  if (mode.find('W') == std::string::npos) GETWINPROPERTY();
  CHECKREG();
  if (auto p = os::resolve(install + "MSGS\\")) {
    std::error_code ec;
    fs::create_directories(*p, ec);
  }
  SAMBA(mode);
  console::setTitle(mode.find('M') != std::string::npos ? "Win TAVO Zintegrowany System Zarządzania Firmą"_cp
                                                          : moduleName());

  bool shell = IAMSHELL();
  bool forced = false;
  // The launcher's own key is live: the modules it starts take the user from it.
  setLauncherLive(shell);
  if (!shell) {
    int code = READMSGFROMPRNT();
    bool launcher = IS_SHELL();
    std::string flag = GETINSTANCEFLAG();
    if (launcher && code != 0) forced = true;
    setLauncherLive(launcher && code == 0 && !flag.empty());
  }
  LoginClock c = now();
  {
    std::lock_guard lock(gStartMutex);
    gLoginTime = c.time;
  }
  SETLOGGEDTIME(c.time);
  SETRUNTIME(c.time);
  bool ok = true;
  if (mode.find('H') == std::string::npos) ok = UZYTKOWNIK(forced, system, mode);
  // The user's mail settings, and a fresh dictionary of the work areas given
  // to catalogue numbers.
  if (mail().readSettings) mail().readSettings();
  data::SELDICTINIT();
  if (!ok) return false;
  markStarted();
  std::string kw = keyword;
  if (eval::upper(kw.substr(0, std::min<std::size_t>(5, kw.size()))) == "KEYB=") ui::SETKBUFFER(kw.substr(5));
  STARTREJMOD();
  if (eval::varExists("FLAGLOCKS") && eval::varGet("FLAGLOCKS").logical()) data::OPENLOCKS();
  // The launcher's menu: built from the script for the user who logged in, and run.
  if (mode.find('M') != std::string::npos) return MAKE_MENU(mainScriptName(), false) && START_MENU();
  return true;
}

void resetStarter() {
  std::lock_guard lock(gStartMutex);
  gStarted = false;
  gMode.clear();
  gStamp.clear();
  gLoginTime.clear();
  gLogIdent.clear();
}

}  // namespace zux::session
