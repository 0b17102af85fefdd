/*
 * Supports the finance screens with package folders, booking periods, amount texts, document
 * numbers, file names and write tests. Folder texts from the user or the settings pass through
 * localFolder before a file is touched. A document number goes through updateLastNumber, which
 * reads, changes and writes the settings file under one lock and mirrors the result in MEMLASTNR.
 * The package chooser and the clock are per-process hooks: without a chooser SETDIRPACZ refuses,
 * and without a clock the system time is used. The functions listed in the table at the end become
 * callable by name once registerPackageFunctions has run.
 */
#include "fintools/packages.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>

#include "data/by_name.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/periods.hpp"
#include "data/utils.hpp"
#include "fintools/forms.hpp"
#include "fintools/user_numbers.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/errors.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/login.hpp"
#include "ui/alert.hpp"
#include "ui/support.hpp"

namespace zux::data {

using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;

namespace {


// Keeps the last two decimal digits with a leading zero: 7 gives "07" and 103 gives "03". The
// argument must not be negative, since the digits are built by adding to '0'.
std::string two(int n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); }

// Takes the last two characters of memmm(), so a longer text with something before the month still
// gives the month part; a text of two characters or fewer is returned as it is.
std::string bookingPeriodText() {
  std::string mm = memmm();
  return mm.size() > 2 ? mm.substr(mm.size() - 2) : mm;
}
int bookingPeriod() { return periodOf(Value(bookingPeriodText())); }

// An existing backslash, slash or drive colon at the end counts as the separator, so "F:" stays
// "F:" here and localFolder adds the backslash later.
std::string withSlash(std::string folder) {
  folder = text::trim(folder);
  if (folder.empty() || (folder.back() != '\\' && folder.back() != ':' && folder.back() != '/')) folder += "\\";
  return folder;
}

// A folder text as a local folder path with its slash; nullopt when it names
// nothing (".."). A bare drive ("F:") is the data root.
std::optional<std::string> localFolder(const std::string& folder) {
  std::string f = text::trim(folder);
  if (f.size() == 2 && f[1] == ':') f += "\\";
  // An empty folder text means the current directory, not an error; only a text that os::resolve
  // rejects gives nullopt.
  auto p = os::resolve(f.empty() ? std::string(".\\") : f);
  if (!p) return std::nullopt;
  std::string d = *p;
  if (d.empty()) d = ".";
  if (d.back() != '/') d += '/';
  return d;
}

// The date and the time come from one clockNow() stamp, so they cannot fall on different sides of
// midnight.
Moment systemMoment() {
  ClockStamp c = clockNow();
  Moment m;
  eval::splitDate(c.date, m.year, m.month, m.day);
  m.hour = c.hour;
  m.minute = c.minute;
  m.second = c.second;
  return m;
}

// The function-local static is built on first use, so setClock may be called at any point of the
// start-up without depending on initialisation order.
ClockFn& clockFn() {
  // Per process: a test's fixed clock, installed before the call.
  static ClockFn fn;
  return fn;
}

// Releases an OFD lock and the descriptor at the end of a scope.
struct LockFile {
  int fd = -1;
  ~LockFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
std::string GETDIRPACZ() { return packageFolder(); }

// Returns its argument rather than reading the register back, which lets SETDIRPACZ store the
// folder and hand it on in one step.
std::string PUTDIRPACZ(const std::string& folder) {
  setPackageFolder(folder);
  return folder;
}

namespace {
// Per process: installed once at set-up, before any thread runs.
PackageChooser g_chooser;
}  // namespace

void setPackageChooser(PackageChooser chooser) { g_chooser = std::move(chooser); }
// Both halves are needed: SETDIRPACZ calls choose and then check without testing them again, and
// calling an empty std::function would throw.
bool packageChooserInstalled() { return g_chooser.choose && g_chooser.check; }

std::optional<std::string> SETDIRPACZ() {
  if (!packageChooserInstalled()) {
    ui::notAvailable();
    return std::nullopt;
  }
  // A folder that fails the check brings the list up again, and the current package folder stays
  // unchanged until one passes. A non-text answer is the way out of the loop.
  for (;;) {
    Value chosen = g_chooser.choose(packageFolder());
    if (!chosen.isText()) return std::nullopt;
    std::string folder = withSlash(chosen.text());
    if (g_chooser.check(folder)) return PUTDIRPACZ(folder);
  }
}

// Both arguments are outputs. An unset variable gives blanks of the usual width, 2 for the period
// and 8 for the package, so callers get fixed-width texts either way.
void WEZMMNRP(std::string& period, std::string& packageId) {
  auto mm = globals::text("MEMMM");
  period = mm ? *mm : std::string(2, ' ');
  auto nr = globals::text("PACZ_NR");
  packageId = nr ? *nr : std::string(8, ' ');
}

std::string WEZ_MC(std::optional<std::string> folder) {
  std::string fallback = memmm();
  auto dir = localFolder(folder.value_or(packageFolder()));
  if (!dir) return fallback;
  // The file is looked up without regard to letter case, and its entries are read into a list
  // instead of being restored as variables, so the running program's own PACZ_MCKS is not
  // overwritten.
  auto entries = eval::readMemFile(os::findNoCase(*dir + "PACZKA.MEM"));
  if (!entries) return fallback;
  for (const auto& e : *entries)
    if (eval::upper(e.name) == "PACZ_MCKS" && e.value.isText()) return e.value.text();
  return fallback;
}

// ---------------------------------------------------------------------------
PeriodChoice periodChoice(const Value& preselection) {
  PeriodChoice c;
  int p = bookingPeriod();
  // Asking makes sense only with MEMMC2 on and a period up to 12. Period 12 still asks and offers
  // 13 as the next one.
  if (!globals::logical("MEMMC2").value_or(false) || p > 12) return c;
  c.ask = true;
  if (preselection.isNil()) {
    // Without a preselection both boxes start ticked. In period 5 the text "06" ticks just the
    // next period, while "05" or any other value ticks just the current one.
    c.current = c.next = true;
  } else if (preselection.isText() && preselection.text() == two(p + 1)) {
    c.next = true;
  } else {
    c.current = true;
  }
  return c;
}

int CZYT_MC(const Value& preselection, std::optional<std::string> prompt) {
  PeriodChoice c = periodChoice(preselection);
  if (!c.ask) return 1;
  int p = bookingPeriod();
  std::string first = MCPRAWD(Value(p)), second = MCPRAWD(Value(p + 1));
  // Both month names are padded to the longer one, so the two check boxes line up.
  std::size_t width = std::max(first.size(), second.size());
  first.resize(width, ' ');
  second.resize(width, ' ');
  forms::Slot current = forms::slot(Value(c.current)), next = forms::slot(Value(c.next));
  std::string text = prompt.value_or("Wybierz miesiąc do przeglądania:"_cp);
  // The slots live outside the loop, so the form works on the same two values when it is shown
  // again after the message about choosing nothing.
  for (;;) {
    if (forms::ask(text, {forms::checkBox(0, current, "lMc1", first), forms::checkBox(1, next, "lMc2", second)}) == 0)
      return 0;
    // The two ticks add up as bits: the first gives 1, the second 2, both 3. A sum of 0 would look
    // like Esc to the caller, so it is asked again.
    int result = (current->logical() ? 1 : 0) + (next->logical() ? 2 : 0);
    if (result != 0) return result;
    ui::alertBox("Wybierz conajmniej jeden miesiąc"_cp);
  }
}

Value GETUSERDZ() {
  // The two arrays run in parallel: the label at a position belongs to the code at the same
  // position. When RDZN is not open both stay empty.
  auto labels = std::make_shared<eval::Array>();
  auto codes = std::make_shared<eval::Array>();
  xbase::Area* a = xbase::workspace().find("RDZN");
  if (a) {
    std::string user = session::USER_STR();
    // The scan moves the record pointer of a table that others may be using, so the position is
    // kept and put back after the loop.
    uint32_t recno = a->recno();
    for (a->goTop(); !a->eof(); a->skip()) {
      // The user's number as a whole word: nobody when the list is empty.
      if (!ChosenUsers::parse(a->get("UZYTK").text()).contains(user)) continue;
      std::string code = a->get("DZIENNIK").text();
      labels->items.push_back(Value(code + " " + a->get("NAZWAD").text()));
      codes->items.push_back(Value(code));
    }
    a->goTo(recno);
  }
  return Value::array({Value(labels), Value(codes)});
}

// ---------------------------------------------------------------------------
std::string amountPicture() { return globals::text("MEMWAR").value_or("@E 99,999,999,999.99"); }

std::string N2SFK(double n) { return eval::transform(Value(n), amountPicture()); }
std::string FKSUM1(double n) { return N2SFK(n); }
std::string FKSUMGR(double n) { return N2SFK(n); }

// Drops the three characters "@E ", then keeps the last 15 of the rest. "@E 99,999,999,999.99"
// leaves 17 characters, the cut gives ",999,999,999.99", and the leading comma becomes a digit
// place: "@E 9999,999,999.99". Shorter pictures are first padded with blanks on the left, so the
// cut cannot run before the start.
std::string n2sfkkPicture(const std::string& memwar) {
  std::string p = memwar.size() > 3 ? memwar.substr(3) : std::string();
  if (p.size() < 17) p.insert(0, 17 - p.size(), ' ');
  p = p.substr(p.size() - 15);
  if (!p.empty() && p[0] == ',') p[0] = '9';
  return "@E " + p;
}

std::string N2SFKK(double n) { return eval::transform(Value(n), n2sfkkPicture(amountPicture())); }

// ---------------------------------------------------------------------------
std::string lastNumberFile() {
  auto dir = localFolder(SETARCH("00_FIN"));
  return dir ? os::findNoCase(*dir + "fkmem.mem") : std::string();
}

namespace {
// Changes the settings file's MEMLASTNR under the lock file beside it: `next`
// gets the file's number (0 when it has none) and gives the number to write;
// false when the file is missing, damaged or cannot be locked.
bool updateLastNumber(const std::function<double(double)>& next, double* written) {
  std::string file = lastNumberFile();
  if (file.empty()) return false;
  // Every station writes the shared file: the lock file beside it keeps two
  // read-modify-write steps apart, and only MEMLASTNR of the file changes.
  LockFile lock;
  // A separate file is locked, not the settings file itself, so the lock does not depend on how
  // writeMemFile replaces or rewrites its file. It is created on first use and left in place.
  lock.fd = ::open((os::folderOf(file) + "FKMEM.LCK").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  if (lock.fd < 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_len = 1;
  // Waits until the other holder lets go; a signal merely interrupts the wait, so EINTR tries
  // again. The lock belongs to this open descriptor, so two threads that each open the file
  // exclude each other as well. It ends when LockFile closes the descriptor.
  while (::fcntl(lock.fd, F_OFD_SETLKW, &fl) != 0)
    if (errno != EINTR) return false;
  // The read must come after the lock is held: a number read earlier could already be outdated
  // when it is written back.
  auto entries = eval::readMemFile(file);
  if (!entries) return false;  // a missing or damaged settings file is not made up here
  double inFile = 0;
  for (const auto& e : *entries)
    if (eval::upper(e.name) == "MEMLASTNR" && e.value.isNumber()) inFile = e.value.number();
  double value = next(inFile);
  bool found = false;
  // The other entries stay in the list untouched, because the whole list is written back. A file
  // without MEMLASTNR gets the entry appended.
  for (auto& e : *entries) {
    if (eval::upper(e.name) != "MEMLASTNR") continue;
    found = true;
    e.value = Value(value);
  }
  if (!found) entries->push_back({"MEMLASTNR", Value(value)});
  globals::set("MEMLASTNR", Value(value));
  eval::writeMemFile(file, *entries);
  *written = value;
  return true;
}
}  // namespace

// Does nothing unless MEMGENDOW is on and the text starts with a positive number. The variable is
// set before the file is tried, so it holds the number even when the file cannot be updated. With
// 120 given and 125 in the file, both end at 125.
void SETLASTNR(const std::string& number) {
  if (!globals::logical("MEMGENDOW").value_or(false)) return;
  double value = eval::val(number).number();
  if (!(value > 0)) return;
  globals::set("MEMLASTNR", Value(value));
  double written = 0;
  updateLastNumber([value](double inFile) { return std::max(value, inFile); }, &written);
}

// With 41 offered and 40 in the file the claim is 41; with 43 in the file it is 44. The comparison
// and the write happen under one lock, so two stations offered the same number get different ones.
// When the file cannot be used, the offered number is taken as it is and only the variable
// remembers it.
double claimDocumentNumber(double offered) {
  double written = offered;
  if (!updateLastNumber([offered](double inFile) { return std::max(offered, inFile + 1); }, &written)) {
    globals::set("MEMLASTNR", Value(offered));
    return offered;
  }
  return written;
}

// ---------------------------------------------------------------------------
void setClock(ClockFn fn) { clockFn() = std::move(fn); }

// Packs a moment into eight characters: "!", two digits of the year, then one character each for
// month, day, hour, minute and second. Letter case matters, as days from 27 and values from 36 use
// small letters. 27 March 2024, 14:05:40 gives "!24CaO5e". Two calls within the same second give
// the same name.
std::string genFileName(const Moment& m) {
  auto dayChar = [](int d) { return d <= 26 ? char('A' + d - 1) : char('a' + d - 27); };
  auto sixty = [](int n) { return n < 10 ? char('0' + n) : n < 36 ? char('A' + n - 10) : char('a' + n - 36); };
  std::string s = "!" + two(m.year % 100);
  s += char('A' + m.month - 1);
  s += dayChar(m.day);
  s += char('A' + m.hour);
  s += sixty(m.minute);
  s += sixty(m.second);
  return s;
}

Moment clockMoment() { return clockFn() ? clockFn()() : systemMoment(); }

std::string GENFILENAME() { return genFileName(clockMoment()); }

// Success means that the file is absent afterwards, so a file that never existed also gives true.
// The error-code overloads keep a failed removal from throwing.
bool KILL_FILE(const std::string& file) {
  auto p = os::resolve(text::trim(file));
  if (!p) return false;
  std::error_code ec;
  fs::remove(*p, ec);
  return !fs::exists(*p, ec);
}

// Works in the current directory and removes only empty regular files ending in .PRN in any letter
// case; a print file with content stays.
void KILL_PRN() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(".", ec)) {
    std::string name = e.path().filename().string();
    if (name.size() < 4 || eval::upper(name.substr(name.size() - 4)) != ".PRN") continue;
    if (e.is_regular_file(ec) && e.file_size(ec) == 0) fs::remove(e.path(), ec);
  }
}

// ---------------------------------------------------------------------------
int XPATHEXIST(const std::string& folder) {
  // The test really creates, closes and removes a file, so an existing folder without write
  // permission fails too.
  auto dir = localFolder(withSlash(folder));
  if (!dir) return 3;
  // A name no other writer uses: two stations testing one folder never meet.
  auto attempt = [&]() -> int {
    std::string name;
    int fd = -1;
    if (int err = os::createBeside(*dir + "ZBIOR.TST", name, fd))
      // Creating a file finds no folder: the path is wrong.
      return err == ENOENT ? 3 : os::dosCodeOfErrno(err);
    int closed = ::close(fd);
    ::unlink(name.c_str());
    return closed == 0 ? 0 : os::dosCodeOfErrno(errno);
  };
  // A first failure is not final: the test runs once more, and the code of the second try is the
  // one reported.
  if (attempt() == 0) return 0;
  return attempt();
}

std::string OPISZ_BLAD(int code) {
  switch (code) {
    case 0: return "";
    case 3: return "Niepoprawna ścieżka dostępu. "_cp;
    case 4: {
      // The message shows the process's current limit of open files, or "?" when it cannot be read
      // or is unlimited.
      struct rlimit rl {};
      std::string limit = ::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY
                              ? std::to_string(static_cast<unsigned long long>(rl.rlim_cur))
                              : std::string("?");
      return "Zbyt wiele otwartych zbiorów.;Sprawdź limit otwartych plików procesu"_cp + ";(ulimit -n, obecnie " +
             limit + ").";
    }
    case 5: return "Brak dostępu do zbioru."_cp;
    case 8: return "Zbyt mało dostępnej pamięci. "_cp;
    case 15: return "Zły identyfikator napędu. "_cp;
    case 19: return "Dysk jest zabezpieczony przed zapisem. "_cp;
    case 21: return "Napęd dysków nie jest gotowy. "_cp;
    default: return "Nierozpoznana przyczyna blędu - "_cp + eval::strNumber(code, 3, 0) + ". ";
  }
}

std::string pathErrorText(const std::string& folder, const std::string& file, int code) {
  return std::string(";") + "Ścieżka dostępu do zbioru nie jest poprawna."_cp + ";" + folder + file + ";;" + OPISZ_BLAD(code) +
         ";;" + "Do czasu usunięcia przyczyny tej usterki"_cp + ";" + "użycie zbioru, w systemie nie jest możliwe."_cp +
         ";";
}

// The code goes out through the last argument in every case. Code 4, too many open files, gives
// false without a box here, so a caller that wants to tell the user must look at the code.
bool PATH_BLAD(const std::string& folder, const std::string& file, Value& code) {
  int c = XPATHEXIST(folder);
  code = Value(c);
  if (c == 0) return true;
  if (c != 4) alert(pathErrorText(folder, file, c), {"     Naciśnij ENTER     "_cp});
  return false;
}

namespace {

// eval::typed adapts each C++ signature to an evaluator call; a function missing from this table
// is not registered by registerPackageFunctions.
constexpr eval::FnRow kPackageFunctions[] = {
    {"GETDIRPACZ", eval::typed<&GETDIRPACZ>},
    {"PUTDIRPACZ", eval::typed<&PUTDIRPACZ>},
    {"SETDIRPACZ", eval::typed<&SETDIRPACZ>},
    {"WEZMMNRP", eval::typed<&WEZMMNRP>},
    {"WEZ_MC", eval::typed<&WEZ_MC>},
    {"CZYT_MC", eval::typed<&CZYT_MC>},
    {"GETUSERDZ", eval::typed<&GETUSERDZ>},
    {"N2SFK", eval::typed<&N2SFK>},
    {"FKSUM1", eval::typed<&FKSUM1>},
    {"FKSUMGR", eval::typed<&FKSUMGR>},
    {"N2SFKK", eval::typed<&N2SFKK>},
    {"SETLASTNR", eval::typed<&SETLASTNR>},
    {"GENFILENAME", eval::typed<&GENFILENAME>},
    {"KILL_FILE", eval::typed<&KILL_FILE>},
    {"KILL_PRN", eval::typed<&KILL_PRN>},
    {"XPATHEXIST", eval::typed<&XPATHEXIST>},
    {"PATH_BLAD", eval::typed<&PATH_BLAD>},
    {"OPISZ_BLAD", eval::typed<&OPISZ_BLAD>},
};

}  // namespace

void registerPackageFunctions() { eval::registerFunctions(kPackageFunctions); }

}  // namespace zux::data
