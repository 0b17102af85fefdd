/*
 * Links a module process to the launcher that started it, and gives the evaluator its registry,
 * geometry, process and key functions. In the launcher, SETSHELL takes the lock and makes the
 * instance flag, and WRITEMSGTOCHLD sends flag and user to a child. In the child, READMSGFROMPRNT
 * checks the parent and stores both, after which KEYWINTAVO names the same key in the two
 * processes. The shared values sit behind gMutex, which is not recursive: a function must not call
 * one that locks it while holding it. Registry functions cut their paths with split and
 * withoutSlash, and those that report a failure do so through CHKREGRESULT.
 */
#include "session/launcher.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "data/frontend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/process.hpp"
#include "platform/os/registry.hpp"
#include "session/children.hpp"
#include "session/login.hpp"
#include "session/menu_script.hpp"
#include "session/program.hpp"
#include "session/session.hpp"

namespace zux::session {

using namespace zux::literals;
namespace con = zux::console;
namespace reg = zux::os::registry;
using eval::Args;
using eval::Value;

namespace {

// Per process, under gMutex: the launcher link, the instance and the times are the
// process's, one for all windows.
std::mutex gMutex;
// Sixteen characters once SETSHELL or a handshake has set it; empty before that, when KEYWINTAVO
// gives a key ending in plain "SHELL\".
std::string gFlag;
// Tells of this process alone, whereas IS_SHELL is true whichever process holds the lock.
bool gIAmShell = false;
int gEnvKind = 0;
int gArch = 0;
Value gIdentProg;
std::string gRunTime, gLoggedTime;
std::string gLauncherUser;  // named by the launcher's handshake

constexpr int kNoMoreItems = 259;  // what Windows answers past the last item
constexpr int kKeyNotFound = 2;  // and for a key that cannot be opened

// "HKCU\A\B\C" -> key "HKCU\A\B", value "C".
void split(const std::string& path, std::string& key, std::string& value) {
  // The cut is at the last backslash, so "HKCU\A\" gives the key "HKCU\A" and an empty value name,
  // which stands for the key's unnamed value.
  std::size_t p = path.rfind('\\');
  // Without a backslash the whole text is the value name and the key is empty.
  if (p == std::string::npos) {
    key.clear();
    value = path;
    return;
  }
  key = path.substr(0, p);
  value = path.substr(p + 1);
}

// Strips all trailing backslashes, not just one, so a path made of nothing else becomes empty.
// Works on its own copy; the caller's path stays as it was.
std::string withoutSlash(std::string s) {
  while (!s.empty() && s.back() == '\\') s.pop_back();
  return s;
}

using zux::text::trim;

// One key serves all windows: each geometry is a value in it, named after its window.
std::string windowsKey() { return std::string(kWintavoKey) + "WINDOWS"; }

}  // namespace

// ---------------------------------------------------------------------------
bool IS_SHELL() { return os::launcherHolder().has_value(); }

bool IAMSHELL() {
  std::lock_guard lock(gMutex);
  return gIAmShell;
}

// The text has 4 + 2 + 2 + 8 = 16 characters, with nothing between day and hour. Together with the
// 11 of kHandshakeMark that makes kHandshakeSize, 27, so a change of format must change that size
// too. The printed widths are minimums: a field out of range would lengthen the text and the
// handshake would no longer fit.
std::string makeInstanceFlag(int year, int month, int day, int hour, int minute, int second) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d:%02d:%02d", year, month, day, hour, minute, second);
  return buf;
}

void setInstanceFlag(const std::string& flag) {
  std::lock_guard lock(gMutex);
  gFlag = flag;
}

std::string GETINSTANCEFLAG() {
  std::lock_guard lock(gMutex);
  // The copy is made before the guard unlocks, so a later setInstanceFlag cannot change the text
  // the caller holds.
  return gFlag;
}

// Ends in a backslash so that a value name can be appended directly; calls that need the key
// itself strip it. Locks gMutex through GETINSTANCEFLAG, so it must be called without the lock.
std::string KEYWINTAVO() { return std::string(kWintavoKey) + "SHELL" + GETINSTANCEFLAG() + "\\"; }

bool SETSHELL() {
  // The lock comes before the flag, so only the process that holds it goes on to choose a flag and
  // write a key.
  if (!os::holdLauncher()) return false;
  // A flag is exact only to the second, so a key of the same second may still exist. The loop then
  // waits 200 ms and builds the flag from the clock again, until it finds one without a key.
  for (;;) {
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    // std::tm counts years from 1900 and months from 0, hence the two additions.
    setInstanceFlag(makeInstanceFlag(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec));
    if (!reg::keyExists(withoutSlash(KEYWINTAVO()))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  bool ok = reg::write(withoutSlash(KEYWINTAVO()), "SHELL", "1");
  CHKREGRESULT(ok);
  // Locked only now, because KEYWINTAVO and setInstanceFlag above take the same mutex themselves.
  std::lock_guard lock(gMutex);
  gIAmShell = true;
  return ok;
}

bool CLEARSHELL() {
  std::string key = withoutSlash(KEYWINTAVO());
  // The key goes while the lock is still held, before another launcher can take over. A missing
  // key makes the result false, but the lock is released and the state reset all the same.
  bool ok = reg::keyExists(key) && reg::removeKey(key);
  os::releaseLauncher();
  std::lock_guard lock(gMutex);
  gIAmShell = false;
  return ok;
}

bool PARENTCALL(int& code) {
  int own = int(::getpid());
  if (own <= 0) {
    code = -2;
    return false;
  }
  auto parent = os::parentOfPid(own);
  if (!parent || *parent <= 0) {
    code = -3;
    return false;
  }
  auto holder = os::launcherHolder();
  // Only the direct parent counts. With the lock held by process 100, a module whose parent is 100
  // gets code 0; one started by a child of 100 gets -4.
  if (holder && *holder == *parent) {
    code = 0;
    return true;
  }
  code = -4;
  return false;
}

namespace {

// Appends up to `size` bytes read from the descriptor within `timeoutMs`: 0 when
// they came or the writer closed its end (fewer came), else the error.
int readUpTo(int fd, std::string& got, std::size_t size, int timeoutMs) {
  // One deadline covers the whole read, so bytes that trickle in cannot stretch the wait. The
  // steady clock is used because it does not jump when the system time is set.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Counted from what the text already holds, since the bytes are appended.
  const std::size_t want = got.size() + size;
  while (got.size() < want) {
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) return ETIMEDOUT;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, left);
    if (r < 0) {
      // A signal only interrupts the wait; the next round works out the time left anew.
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) return ETIMEDOUT;
    char buf[64];
    // Never asks for more than is missing, because bytes read too far would be lost to the next
    // call. With 20 of 27 handshake bytes in hand it asks for 7, and the user block stays in the
    // pipe.
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, want - got.size()));
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errno;
    }
    if (n == 0) break;  // the launcher closed the pipe early
    got.append(buf, std::size_t(n));
  }
  return 0;
}

// The identifier of a user block; "" when the block is not one.
std::string userOfBlock(const std::string& block) {
  // rfind with position 0 tests the beginning only. A block of "ZUX_USER", "ABC" and five blanks
  // gives "ABC"; one with blanks alone after the mark gives "", just like a block that does not
  // fit.
  if (int(block.size()) != kUserBlockSize || block.rfind(kUserMark, 0) != 0) return {};
  std::string ident = trim(block.substr(std::strlen(kUserMark)));
  // The bytes are taken as unsigned: as signed chars, letters above 0x7F could come out negative
  // and be refused as control characters.
  for (unsigned char c : ident)
    if (c < 0x20 || c == 0x7F) return {};
  return ident;
}

}  // namespace

int readHandshake(int fd, int timeoutMs) {
  std::string got;
  if (int err = readUpTo(fd, got, std::size_t(kHandshakeSize), timeoutMs)) return err;
  // A pipe closed early or another program's opening is not an error: the result is 0 and the flag
  // stays as it was. A caller that must know whether a handshake came has to look at the flag.
  if (int(got.size()) != kHandshakeSize || got.rfind(kHandshakeMark, 0) != 0) return 0;
  // 11 is the length of kHandshakeMark; the remaining 16 characters are the flag.
  setInstanceFlag(got.substr(11));
  // The user block comes in the same write as the handshake, so it is there at
  // once or not at all; a launcher of the suite that sends none costs a moment.
  std::string block;
  // The result is not needed: after a timeout or an error the block is too short, userOfBlock
  // gives "" and the stored user stays unchanged.
  readUpTo(fd, block, std::size_t(kUserBlockSize), 200);
  std::string ident = userOfBlock(block);
  // Only bytes of the pipe the launcher made count: a program the launcher
  // started could start this one with a pipe or file of its own as input.
  if (!ident.empty() && os::parentHoldsPipe(fd)) {
    std::lock_guard lock(gMutex);
    gLauncherUser = ident;
  }
  return 0;
}

std::string launcherUser() {
  std::lock_guard lock(gMutex);
  return gLauncherUser;
}

int READMSGFROMPRNT() {
  int code = 0;
  // Without a launcher as parent, standard input is left untouched, so a module started by hand
  // neither waits for a handshake nor loses typed input. These codes are negative and errno values
  // positive, which keeps the two kinds of result apart.
  if (!PARENTCALL(code)) return code;
  return readHandshake(STDIN_FILENO);
}

int WRITEMSGTOCHLD(int fd) {
  // The reader expects a flag of exactly 16 characters, so SETSHELL has to come before the first
  // child is served.
  std::string msg = std::string(kHandshakeMark) + GETINSTANCEFLAG();
  const std::string ident = trim(currentUser().ident);
  // The identifier is padded to 16 - 8 = 8 characters, which makes a message of 27 + 16 = 43
  // bytes. The block joins the same text because the reader waits only 200 ms for it once it has
  // the handshake.
  if (!ident.empty()) msg += kUserMark + text::padRight(ident, kUserBlockSize - int(std::strlen(kUserMark)));
  std::size_t done = 0;
  // write may take only part of the text; the loop goes on from the first byte not yet sent.
  while (done < msg.size()) {
    ssize_t n = ::write(fd, msg.data() + done, msg.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += std::size_t(n);
  }
  return 0;
}

// This and the accessors down to GETLOGGEDTIME just keep values for other code. The getters return
// by value, so nobody holds a reference into data guarded by the mutex.
void SETIDENTPROG(const Value& v) {
  std::lock_guard lock(gMutex);
  gIdentProg = v;
}
Value GETIDENTPROG() {
  std::lock_guard lock(gMutex);
  return gIdentProg;
}
void SETRUNTIME(const std::string& time) {
  std::lock_guard lock(gMutex);
  gRunTime = time;
}
std::string GETRUNTIME() {
  std::lock_guard lock(gMutex);
  return gRunTime;
}
void SETLOGGEDTIME(const std::string& time) {
  std::lock_guard lock(gMutex);
  gLoggedTime = time;
}
std::string GETLOGGEDTIME() {
  std::lock_guard lock(gMutex);
  return gLoggedTime;
}

// ---------------------------------------------------------------------------
std::string registryMessage() {
  return "Wystąpił błąd podczas próby zapisu do rejestru.;Proszę sprawdzić i ewentualnie skorygować uprawnienia;"_cp +
         "użytkownika do klucza:;HKCU\\Software\\WINTAVO\\"_cp;
}

void CHKREGRESULT(bool ok) {
  // The environment kind 2 asked for a Windows message box; the alert serves both.
  if (!ok) data::alert(registryMessage());
}

// Returns the kind in force before the call, so a caller can put it back later. At first
// SETENVIR(2) returns 0; a following call without a kind returns 2 and changes nothing.
int SETENVIR(std::optional<int> kind) {
  std::lock_guard lock(gMutex);
  int old = gEnvKind;
  if (kind) gEnvKind = *kind;
  return old;
}

std::string regRead(const std::string& path) {
  std::string key, value;
  split(path, key, value);
  // A missing value and a stored empty text look the same to the caller.
  return reg::read(key, value).value_or("");
}

bool regWrite(const std::string& path, const std::string& text) {
  std::string key, value;
  split(path, key, value);
  // Shows no message on failure; a caller that wants one passes the result to CHKREGRESULT.
  return reg::write(key, value, text);
}

bool WIN_REGDELETEKEY(const std::string& path) {
  std::string parent, name;
  // Here the last part names a key, not a value: "HKCU\A\B\" gives the parent "HKCU\A" and the
  // name "B".
  split(withoutSlash(path), parent, name);
  // No parent means nothing to delete, which counts as success. If the parent exists but the key
  // does not, the result is false and the message appears.
  if (!reg::keyExists(parent)) return true;
  std::string key = parent + "\\" + name;
  // removeKey takes sub-keys along, as WIN_REGCLEARKEY relies on, so the test for sub-keys has to
  // come before it. Values in the key do not prevent the deletion.
  bool ok = reg::keyExists(key) && reg::subKeys(key).empty() && reg::removeKey(key);
  CHKREGRESULT(ok);
  return ok;
}

bool WIN_REGCLEARKEY(const std::string& path) {
  std::string parent, name;
  if (!path.empty() && path.back() == '\\') {
    split(withoutSlash(path), parent, name);
  } else {
    split(path, parent, name);
  }
  if (!reg::keyExists(parent)) return true;
  std::string key = parent + "\\" + name;
  // No test for sub-keys, unlike WIN_REGDELETEKEY: the key goes with everything below it.
  bool ok = reg::keyExists(key) && reg::removeKey(key);
  CHKREGRESULT(ok);
  return ok;
}

bool WIN_REGDELVALUE(const std::string& path) {
  std::string key, value;
  split(path, key, value);
  // A missing key is answered with a silent false; the message is kept for a removal that fails.
  if (!reg::keyExists(key)) return false;
  bool ok = reg::removeValue(key, value);
  CHKREGRESULT(ok);
  return ok;
}

bool WIN_REGKEYEMPTY(const std::string& path) {
  std::string key = withoutSlash(path);
  // A missing key counts as empty, so true does not prove that the key exists.
  if (!reg::keyExists(key)) return true;
  return reg::subKeys(key).empty() && reg::valueNames(key).empty();
}

bool WIN_REGKEYEXIST(const std::string& path) { return reg::keyExists(withoutSlash(path)); }

int WIN_REGCOUNTKEYS(const std::string& path) {
  std::string key = withoutSlash(path);
  // A missing key and one without sub-keys both give 0; SDREGCOUNTKEYS tells them apart with -1.
  return reg::keyExists(key) ? int(reg::subKeys(key).size()) : 0;
}

int WIN_REGCOUNTVALUES(const std::string& path) {
  std::string key = withoutSlash(path);
  return reg::keyExists(key) ? int(reg::valueNames(key).size()) : 0;
}

namespace {

// The native enumeration (SDREGENUMKEYEX, SDREGENUMVALUE): 0 and the name (at
// most 256 characters) of the sub-key or value at the index, kNoMoreItems past
// the last, kKeyNotFound when the key cannot be opened.
int nativeEnumerate(const std::string& path, int index, std::string& name, bool keys) {
  std::string key = withoutSlash(path);
  if (!reg::keyExists(key)) return kKeyNotFound;
  // The names are listed anew on each call, so an index holds only while the key stays unchanged.
  // Deleting items while counting upwards can skip some.
  auto names = keys ? reg::subKeys(key) : reg::valueNames(key);
  // With three names, indexes 0 to 2 are valid and 3 gives kNoMoreItems, as does a negative one.
  // The caller's name is then left as it was.
  if (index < 0 || index >= int(names.size())) return kNoMoreItems;
  name = names[std::size_t(index)].substr(0, 256);
  return 0;
}

// The same with the registry message whenever the result is not 0; nothing when
// the key cannot be opened.
Value enumerate(const std::string& path, int index, std::string& name, bool keys) {
  int code = nativeEnumerate(path, index, name, keys);
  if (code != 0) CHKREGRESULT(false);
  return code == kKeyNotFound ? Value() : Value(code);
}

// The flag is a template parameter so that the function table gets two plain handlers from one
// body. The third argument carries the name in and out: it is written back on failure too, with
// its old text, or "" if it held no text. An index that is not a number becomes -1 and so ends as
// kNoMoreItems, provided the key exists.
template <bool Keys>
Value sdEnum(Args& a) {
  std::string name = a[2].isText() ? a[2].text() : std::string();
  int code = nativeEnumerate(a[0].isText() ? a[0].text() : std::string(), a[1].isNumber() ? int(a[1].number()) : -1,
                             name, Keys);
  a.set(2, Value(name));
  return Value(code);
}

}  // namespace

Value WIN_REGENUMKEY(const std::string& path, int index, std::string& name) { return enumerate(path, index, name, true); }
Value WIN_REGENUMVALUE(const std::string& path, int index, std::string& name) {
  return enumerate(path, index, name, false);
}

bool REGADDKEY(const std::string& key, const Value& value) {
  // Values of other types leave this empty, and the empty text is written. Logicals become "1" or
  // "0", and numbers lose their surrounding blanks.
  std::string text;
  if (value.isText()) text = value.text();
  else if (value.isNumber()) text = trim(eval::strValue(value));
  else if (value.isLogical()) text = value.logical() ? "1" : "0";
  bool ok = reg::write(std::string(kWintavoKey) + key, "", text);
  CHKREGRESULT(ok);
  return ok;
}

std::string REGREADKEY(const std::string& key) { return reg::read(std::string(kWintavoKey) + key, "").value_or(""); }

// Removes the key itself with its sub-keys, not just the unnamed value that REGADDKEY writes.
bool REGCLEARKEY(const std::string& key) { return WIN_REGCLEARKEY(std::string(kWintavoKey) + key); }

// ---------------------------------------------------------------------------
void desktopPixels(int& width, int& height) {
  winsize ws{};
  // A terminal may answer the call and still report 0 pixels, so both sizes must be positive
  // before they are used.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
    width = ws.ws_xpixel;
    height = ws.ws_ypixel;
    return;
  }
  // Without a console the size is taken as 80 by 25 cells, which gives 640 by 400 pixels.
  int cols = con::isOpen() ? con::desktopCols() : 80;
  int rows = con::isOpen() ? con::desktopRows() : 25;
  width = cols * 8;
  height = rows * 16;
}

GeometryCheck checkGeometry(const Value& record, int desktopWidth, int desktopHeight) {
  GeometryCheck c;
  if (!record.isArray()) return c;
  const auto& items = record.array()->items;
  c.record = true;
  // A record may be shorter than seven items; an index past its end yields an empty value, which
  // fails the type tests instead of reading outside the array.
  auto at = [&](std::size_t i) { return i < items.size() ? items[i] : Value(); };
  c.font = at(2).isText() && at(3).isNumber() && at(4).isNumber() && at(6).isNumber();
  Value left = at(0), top = at(1);
  // The right and bottom limits are exclusive: on a desktop 640 wide, a left of 639 passes and 640
  // does not.
  c.position = left.isNumber() && top.isNumber() && left.number() >= 0 && left.number() < desktopWidth &&
               top.number() >= 0 && top.number() < desktopHeight;
  return c;
}

Value currentGeometry() {
  int width = 0, height = 0;
  desktopPixels(width, height);
  int cols = con::isOpen() ? con::desktopCols() : 80;
  int rows = con::isOpen() ? con::desktopRows() : 25;
  // A terminal's window sits where its user put it; the cell size stands for the font.
  return Value::array({Value(0), Value(0), Value("Terminal"), Value(rows > 0 ? height / rows : 16),
                       Value(cols > 0 ? width / cols : 8), Value(400), Value(0)});
}

bool SETWINPROPERTY(const std::string& window) {
  std::string name = window.empty() ? GCFGNSS() : window;
  // The record is stored as text by A2S; GETWINPROPERTY turns it back with S2A, so the two must
  // stay a pair.
  return reg::write(windowsKey(), name, eval::A2S(currentGeometry()));
}

Value GETWINPROPERTY(const std::string& window) {
  std::string name = window.empty() ? GCFGNSS() : window;
  auto text = reg::read(windowsKey(), name);
  if (!text || text->empty()) return Value();  // the full-desktop default: the terminal is already that
  Value record = eval::S2A(*text);
  int width = 0, height = 0;
  desktopPixels(width, height);
  checkGeometry(record, width, height);
  // Neither the font nor the window position is the program's to set in a terminal;
  // what is left of the restoring is a clean screen with the cursor at its corner.
  if (con::isOpen()) {
    con::clearScreen();
    con::setPos(0, 0);
  }
  // Text that does not turn into an array gives nothing, though an open console has been cleared
  // by then.
  return record.isArray() ? record : Value();
}

// ---------------------------------------------------------------------------
void CHECKREG() {
  std::lock_guard lock(gMutex);
  gArch = os::is64BitSystem() ? 1 : 2;
}

int GETARCHOS() {
  std::lock_guard lock(gMutex);
  return gArch;
}

void KBDSLEEP(const Value& seconds) {
  if (!seconds.isNumber()) return;
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds.number());
  // The end is fixed in advance, so a key does not shorten the pause: with 2 seconds asked for and
  // a key after 0.5, the next round waits the other 1.5. Zero or a negative number returns at
  // once.
  for (;;) {
    double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    con::inkeyWait(left);  // a key typed meanwhile is taken and dropped
  }
}

int GETKEYSTATE(int virtualKey) {
  bool held = false;
  switch (virtualKey) {
    case 16: held = con::shiftHeld(); break;
    case 17: held = con::ctrlHeld(); break;
    case 35: held = con::keyHeld(con::K_END); break;
    default: break;
  }
  // -32768 is a 16-bit number with only its top bit set, so a caller can test the result for being
  // negative. Key codes without a case above give 0.
  return held ? -32768 : 0;
}

void INITPLSET() {
  // Text is code page 852 throughout the program already.
}

Value GETPROCESSESNT() {
  std::vector<Value> list;
  // Processes without a program name are listed too, whereas pidsOf passes over them.
  for (const auto& p : os::processes()) list.push_back(Value::array({Value(p.pid), Value(p.exe)}));
  return Value::array(std::move(list));
}

namespace {
std::vector<int> pidsOf(const std::string& program) {
  std::vector<int> out;
  // Both sides are put in upper case, so the comparison ignores case. The full name must match,
  // not a part of it.
  std::string want = eval::upper(program);
  for (const auto& p : os::processes())
    if (!p.exe.empty() && eval::upper(p.exe) == want) out.push_back(p.pid);
  return out;
}
}  // namespace

int GETPID(const std::string& program) {
  auto pids = pidsOf(program);
  // 0 means that no such process was found; among several, the first in the order of os::processes
  // is given.
  return pids.empty() ? 0 : pids.front();
}

Value GETPIDS(const std::string& program) {
  std::vector<Value> list;
  for (int pid : pidsOf(program)) list.push_back(Value(pid));
  return Value::array(std::move(list));
}

std::string GETEXENAMEBYPID(int pid) { return eval::upper(os::exeOfPid(pid)); }

// -1 stands for a parent that cannot be determined.
int GETPARENTPID(int pid) { return os::parentOfPid(pid).value_or(-1); }

// ---------------------------------------------------------------------------
namespace {

// What the console's and the launcher's Windows-only calls answer here.
Value answerFalse(Args&) { return Value(false); }
Value answerNothing(Args&) { return Value(); }

// Links the names used in evaluated code to their handlers. eval::typed adapts a function by its
// signature; the handlers written out here check argument types themselves, hand a result back
// through an argument, or have no function of their own.
constexpr eval::FnRow kLauncherFunctions[] = {
    {"IS_SHELL", eval::typed<&IS_SHELL>},
    {"IAMSHELL", eval::typed<&IAMSHELL>},
    {"SETSHELL", eval::typed<&SETSHELL>},
    {"CLEARSHELL", eval::typed<&CLEARSHELL>},
    {"KEYWINTAVO", eval::typed<&KEYWINTAVO>},
    {"GETINSTANCEFLAG", eval::typed<&GETINSTANCEFLAG>},
    {"PARENTCALL",
     [](Args& a) {
       int code = 0;
       bool ok = PARENTCALL(code);
       // The code goes back through the first argument on success as well as on failure.
       a.set(0, Value(code));
       return Value(ok);
     }},
    {"READMSGFROMPRNT", eval::typed<&READMSGFROMPRNT>},
    {"WRITEMSGTOCHLD", eval::typed<&WRITEMSGTOCHLD>},
    {"SETIDENTPROG", eval::typed<&SETIDENTPROG>},
    {"GETIDENTPROG", eval::typed<&GETIDENTPROG>},
    {"SETRUNTIME",
     [](Args& a) {
       // An argument that is not text is ignored and the earlier time stays.
       if (a[0].isText()) SETRUNTIME(a[0].text());
       return Value();
     }},
    {"GETRUNTIME", eval::typed<&GETRUNTIME>},
    {"SETLOGGEDTIME",
     [](Args& a) {
       if (a[0].isText()) SETLOGGEDTIME(a[0].text());
       return Value();
     }},
    {"GETLOGGEDTIME", eval::typed<&GETLOGGEDTIME>},
    {"WIN_REGDELETEKEY", eval::typed<&WIN_REGDELETEKEY>},
    {"WIN_REGCLEARKEY", eval::typed<&WIN_REGCLEARKEY>},
    {"WIN_REGDELVALUE", eval::typed<&WIN_REGDELVALUE>},
    {"WIN_REGKEYEMPTY", eval::typed<&WIN_REGKEYEMPTY>},
    {"WIN_REGKEYEXIST", eval::typed<&WIN_REGKEYEXIST>},
    {"WIN_REGCOUNTKEYS", eval::typed<&WIN_REGCOUNTKEYS>},
    {"WIN_REGCOUNTVALUES", eval::typed<&WIN_REGCOUNTVALUES>},
    {"WIN_REGENUMKEY", eval::typed<&WIN_REGENUMKEY>},
    {"WIN_REGENUMVALUE", eval::typed<&WIN_REGENUMVALUE>},
    // The native operations beneath them, as the runtime's store gives them.
    {"SDREGDELETEVALUE",
     [](Args& a) {
       std::string key, value;
       split(a[0].text(), key, value);
       return Value(reg::removeValue(key, value));
     }},
    {"SDREGDELETEKEY",
     [](Args& a) {
       std::string key = withoutSlash(a[0].text());
       // Tests the key as WIN_REGDELETEKEY does, but without looking at the parent and without a
       // message: a missing key is simply false.
       return Value(reg::keyExists(key) && reg::subKeys(key).empty() && reg::removeKey(key));
     }},
    {"SDREGCLEARKEY", [](Args& a) { return Value(reg::removeKey(withoutSlash(a[0].text()))); }},
    {"SDREGENUMKEYEX", sdEnum<true>},
    {"SDREGENUMVALUE", sdEnum<false>},
    {"SDREGCOUNTKEYS",
     [](Args& a) {
       std::string key = withoutSlash(a[0].text());
       // -1 marks a missing key, so 0 is left to mean a key without sub-keys.
       return Value(reg::keyExists(key) ? int(reg::subKeys(key).size()) : -1);
     }},
    {"SDREGCOUNTVALUES",
     [](Args& a) {
       std::string key = withoutSlash(a[0].text());
       return Value(reg::keyExists(key) ? int(reg::valueNames(key).size()) : -1);
     }},
    {"REGADDKEY", [](Args& a) { return Value(REGADDKEY(a[0].text(), a[1])); }},
    {"REGREADKEY", eval::typed<&REGREADKEY>},
    {"REGCLEARKEY", eval::typed<&REGCLEARKEY>},
    {"CHKREGRESULT",
     [](Args& a) {
       CHKREGRESULT(a[0].logical());
       return Value();
     }},
    {"SETENVIR",
     [](Args& a) { return Value(SETENVIR(a[0].isNumber() ? std::optional<int>(int(a[0].number())) : std::nullopt)); }},
    {"SETWINPROPERTY", [](Args& a) { return Value(SETWINPROPERTY(a[0].isText() ? a[0].text() : "")); }},
    {"GETWINPROPERTY", [](Args& a) { return GETWINPROPERTY(a[0].isText() ? a[0].text() : ""); }},
    {"CHECKREG", eval::typed<&CHECKREG>},
    {"GETARCHOS", eval::typed<&GETARCHOS>},
    {"KBDSLEEP",
     [](Args& a) {
       KBDSLEEP(a[0]);
       return Value();
     }},
    {"GETKEYSTATE", eval::typed<&GETKEYSTATE>},
    {"INITPLSET", eval::typed<&INITPLSET>},
    {"GETPROCESSESNT", eval::typed<&GETPROCESSESNT>},
    {"GETPID", eval::typed<&GETPID>},
    {"GETPIDS", eval::typed<&GETPIDS>},
    {"GETEXENAMEBYPID", eval::typed<&GETEXENAMEBYPID>},
    {"GETPARENTPID", eval::typed<&GETPARENTPID>},
    // The console utility library is never loaded in this program; its wrappers answer
    // as an absent library does.
    {"LOADDLLUTILS", answerFalse},
    {"FREEDLLUTILS", answerNothing},
    {"SECDLLCALL",
     [](Args&) {
       data::alert("Biblioteka dynamiczna ConsoleUtils.dll nie jest załadowana."_cp);
       return Value();
     }},
    {"SETCONSSIZE", answerFalse},
    {"SETCONSTITTLE", answerFalse},
    {"SETCONSFULLSCREEN", answerFalse},
    {"SHELLEXEC", answerNothing},
    {"SETCONSATTR", answerNothing},
    {"SETCONT", answerNothing},
    {"SETKEYB", answerNothing},
    {"SETALT", answerNothing},
    {"SETDISPLAY", answerNothing},
    {"SETCLOCK", answerNothing},
    {"SETSAVER", answerNothing},
    {"NEWPROGRAM", answerFalse},
    // The window-event handler that nothing installs: the close event asks the
    // launcher's or the module's end question.
    {"TAVONOTIFIER",
     [](Args& a) {
       // Events other than 4 get 0, the same answer as a close that may go ahead; 1 is given only
       // when the end question is refused.
       if (a[0].number() != 4) return Value(0);
       bool mayEnd;
       // Without a second argument the launcher's question is asked, with one the module's.
       if (!a.has(1)) {
         mayEnd = PYT_KONIEC();
         data::alert("Zdarzenie - shell");
       } else {
         data::alert("Zdarzenie - moduł"_cp);
         mayEnd = program().endOfWork();
       }
       return Value(mayEnd ? 0 : 1);
     }},
    {"TESTNOTIF",
     [](Args& a) {
       if (a[0].number() == 5) data::alert("RS");
       return Value();
     }},
};

}  // namespace

void registerLauncherFunctions() {
  // The functions for children and menu scripts are registered in the same call, so set-up code
  // need not do it separately.
  eval::registerFunctions(kLauncherFunctions);
  registerChildrenFunctions();
  registerMenuScriptFunctions();
}

}  // namespace zux::session
