// The report of an error that ends the program: the scene taken where it was
// raised, the ten blocks, the record of ERRORLOG.DBF and the text file ERRORS.TXT.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "data/areas.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/utils.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/registry.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/errdos.hpp"
#include "session/errorsys.hpp"
#include "session/launcher.hpp"
#include "session/login.hpp"
#include "session/session.hpp"
#include "ui/support.hpp"

namespace zux::session {

using namespace zux::literals;
using eval::Value;
using zux::text::trim;
using ui::padRight;

namespace {

// The highest work area number the snapshot looks at; a table open in a higher area would be
// missing from the report.
constexpr int kLastArea = 512;
const char* const kRegistryRoot = "HKCU\\Software\\WINTAVO\\";

// Widens but never cuts: width 3 turns "7" into "  7" and leaves "1234" as it is, so a long number
// shifts its column instead of losing digits.
std::string padLeft(const std::string& s, std::size_t n) {
  return s.size() >= n ? s : std::string(n - s.size(), ' ') + s;
}
std::string num(long n, std::size_t width = 0) { return padLeft(std::to_string(n), width); }

std::string stars() { return std::string(70, '*'); }


// Each block is written as far as it goes: a block that fails leaves a line
// saying so, and the other blocks still come.
template <class F>
void block(std::vector<std::string>& out, F f) {
  out.push_back(stars());
  try {
    f();
  } catch (const std::exception& e) {
    out.push_back(std::string("??? ") + e.what());
  }
}

std::string textOf(const Value& v) { return v.isText() ? v.text() : std::string(); }

// Walks the digits from the right and puts a comma before every further group of three: 1234567
// gives "1,234,567" and 999 stays "999". A fraction is cut off and a negative number counts as 0.
std::string withThousands(double n) {
  std::string digits = std::to_string(static_cast<long long>(n < 0 ? 0 : n));
  std::string out;
  int count = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (count && count % 3 == 0) out.insert(out.begin(), ',');
    out.insert(out.begin(), *it);
    ++count;
  }
  return out;
}

std::string osReleaseName() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      // 12 is the length of "PRETTY_NAME=". The quotes are taken off only when both are there, so
      // an unquoted value passes unchanged.
      std::string v = line.substr(12);
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      return v;
    }
  }
  return "Linux";
}

// The first two numbers of the kernel release become major and minor: "5.15.0" gives " 5" and
// "15". When uname fails the release is empty, sscanf sets nothing and both stay 0.
std::string systemLine() {
  struct utsname u {};
  std::string release = ::uname(&u) == 0 ? u.release : "";
  int major = 0, minor = 0;
  std::sscanf(release.c_str(), "%d.%d", &major, &minor);
  return "Major: " + num(major, 2) + " Minor: " + num(minor, 2) + " " + release + " " + osReleaseName() + " " +
         (GETARCHOS() == 1 ? "64-bity" : "32-bity");
}

std::string memoryFigures() {
  std::ifstream in("/proc/self/status");
  std::string line;
  // The order here is the order of the output, not that of the status file. A figure that is not
  // found prints as "?", so the line still has five parts between its slashes.
  std::vector<std::pair<std::string, std::string>> wanted = {
      {"VmPeak:", ""}, {"VmSize:", ""}, {"VmHWM:", ""}, {"VmRSS:", ""}, {"VmData:", ""}};
  while (std::getline(in, line))
    for (auto& [key, value] : wanted)
      if (line.rfind(key, 0) == 0) value = trim(line.substr(key.size()));
  std::string out;
  for (const auto& [key, value] : wanted) out += (out.empty() ? "" : "/") + (value.empty() ? "?" : value);
  return out;
}

// Takes the soft limit on descriptors less the entries of /proc/self/fd. When that folder cannot
// be opened, none count as open.
long filesStillOpenable() {
  struct rlimit rl {};
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return 0;
  long open = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++open;
    ::closedir(d);
    --open;  // the listing's own handle
  }
  // An unlimited setting counts as 255 and the result is held within 0 to 255: a limit of 1024
  // with 20 open gives 1004, reported as 255, while a limit of 64 with 20 open gives 44.
  long left = long(rl.rlim_cur == RLIM_INFINITY ? 255 : rl.rlim_cur) - open;
  return std::clamp(left, 0L, 255L);
}

// Values that must not go into a shared log: the password check value in the
// shared user record and anything named like a password or a secret.
bool secretValue(const std::string& key, const std::string& name) {
  // Both names are compared in upper case, and trailing backslashes go first because registryBlock
  // passes its subkeys with one; without that the test for "\USERS" at the end would miss them.
  std::string k = eval::upper(key), n = eval::upper(name);
  while (!k.empty() && k.back() == '\\') k.pop_back();
  if (n == "DATA" && (k.size() >= 6 && k.compare(k.size() - 6, 6, "\\USERS") == 0)) return true;
  // A word counts anywhere in the value's name, so "PASS" also covers "DbPassword". A new kind of
  // secret value needs its word in this list, or registryBlock prints it in full.
  for (const char* word : {"HASLO", "HAS\xA3O", "PASS", "PWD", "SECRET", "TOKEN", "APIKEY"})
    if (n.find(word) != std::string::npos) return true;
  return false;
}

// Writes the key, its values, then each subkey in the same way, depth first. A hidden value keeps
// its name and shows "***"; one that cannot be read shows "?".
void registryBlock(std::vector<std::string>& out, const std::string& key, int depth) {
  out.push_back(key);
  for (const std::string& name : os::registry::valueNames(key)) {
    std::optional<std::string> v = os::registry::read(key, name);
    out.push_back(name + "=" + (secretValue(key, name) ? std::string("***") : v.value_or("?")));
  }
  // Bounds the recursion: a key at depth 17 still lists its own values, but its subkeys are left
  // out.
  if (depth > 16) return;
  // Adds the separator only when it is missing, since the root and the keys built below already
  // end with a backslash.
  std::string base = key.empty() || key.back() == '\\' ? key : key + "\\";
  for (const std::string& sub : os::registry::subKeys(key)) registryBlock(out, base + sub + "\\", depth + 1);
}

// One line for each argument: its number right-aligned in ten places, its type, then the value.
// Texts are cut to 40 characters and arrays show only their length, so a large argument cannot
// flood the report.
std::string argumentLine(std::size_t i, const Value& v) {
  std::string n = num(long(i), 10);
  switch (v.type()) {
    case eval::Type::Nil: return n + "       NIL";
    case eval::Type::Array: return n + "     Array  (" + std::to_string(v.array()->items.size()) + ")";
    case eval::Type::Block: return n + "     Block";
    case eval::Type::Text: return n + " Character: " + v.text().substr(0, 40);
    case eval::Type::Date: return n + "      Date: " + eval::dtos(v.date());
    case eval::Type::Logical: return n + "   Logical  (." + (v.logical() ? "T" : "F") + ".)";
    case eval::Type::Number: return n + "   Numeric: " + trim(eval::strValue(v));
    case eval::Type::Object: return n + "    Object: " + v.object()->className();
  }
  return n + "   Unknown";
}

std::string severityText(int s) {
  switch (s) {
    case 1: return "Warning";
    case 2: return "Error";
    case 3: return "Catastrophic Error";
    default: return "Condition";
  }
}

}  // namespace

// Copies the screen, the open tables and the folder into an object that no longer depends on them.
// It has to run before the handler draws a dialog or opens a table, otherwise the report would
// show the handler's own state.
std::shared_ptr<const ErrorSnapshot> takeSnapshot() {
  auto s = std::make_shared<ErrorSnapshot>();
  if (console::isOpen()) {
    s->console = true;
    s->lastKey = console::lastKey();
    s->row = console::row();
    s->col = console::col();
    // maxRow and maxCol are the last valid positions, not sizes, hence the <= in both loops.
    int rows = console::maxRow(), cols = console::maxCol();
    for (int r = 0; r <= rows; ++r) {
      std::string line;
      for (int c = 0; c <= cols; ++c) line += char(console::charAt(r, c));
      s->screen.push_back(std::move(line));
    }
  }
  xbase::Workspace& ws = xbase::workspace();
  s->tables.push_back("Databases:    (current: " + std::to_string(ws.current()) + ")");
  for (int a = 1; a <= kLastArea; ++a) {
    if (!ws.used(a)) continue;
    xbase::Area& area = ws.area(a);
    // An area that cannot tell its record position still gets its line, with "?" in place of, for
    // example, "12/340[1]" for record 12 of 340 under order 1.
    std::string where;
    try {
      where = std::to_string(area.recno()) + "/" + std::to_string(area.recCount()) + "[" +
              std::to_string(area.order()) + "]";
    } catch (const eval::RuntimeError&) {
      where = "?";
    }
    s->tables.push_back(std::string(a == ws.current() ? "-->" : "   ") + num(a, 3) + ". " + area.alias() + " " +
                        padRight(where, 25) + area.path());
  }
  char buf[4096];
  // When the folder cannot be read, this stays unset and errorReport measures the free space of
  // "." instead.
  if (::getcwd(buf, sizeof buf)) s->folder = buf;
  return s;
}

// Assembles the report from the error and the scene taken earlier; users, registry, memory and
// disk figures are read only now. Each part that calls into other modules runs inside block(), so
// one failing there costs only the rest of its own part.
std::vector<std::string> errorReport(const eval::ErrorObject& e, const ErrorSnapshot& scene) {
  std::vector<std::string> out;
  block(out, [&] {
    for (int n = 7; n <= 9; ++n) {
      std::string line = trim(textOf(SETDRVRPAR(n)));
      // The first of the three lines is kept even when empty, the other two only when they hold
      // text.
      if (n == 7 || !line.empty()) out.push_back(line);
    }
    out.push_back("TAVO:" + GCFGVER() + ", Uprawnienia:" + std::to_string(USER_LEVEL()));
  });
  block(out, [&] {
    out.push_back(std::string("Compiler:    C++20 ") + __VERSION__);
    out.push_back("Date:        " + eval::dtoc(data::clockNow().date) + " " + data::clockNow().time);
    out.push_back("Module:      " + GCFGNS() + "/" + GCFGNSS() + "/" + GCFGNSSS());
    out.push_back("Mod.version: " + GCFGINTERNAL() + " " + GCFGDATETIME());
    out.push_back("Lib.version: " + GCFGLIBINTERNAL() + " " + GCFGLIBDATETIME());
    out.push_back("Severity:    " + severityText(e.severity));
    out.push_back("Subsystem:   " + e.subsystem);
    out.push_back("subCode:     " + std::to_string(e.subCode));
    out.push_back("genCode:     " + std::to_string(e.genCode));
    out.push_back("fileName:     " + e.filename);
    out.push_back("osCode:      " + std::to_string(e.osCode) + " " + ERRDOSDESC(e.osCode));
  });
  block(out, [&] { out.push_back(systemLine()); });
  // These two lines stand outside block(), so no line of stars parts them from the system line
  // above.
  out.push_back("Desctiption: " + e.description);
  out.push_back("Operation:   " + e.operation);
  block(out, [&] {
    out.push_back("Arguments:");
    for (std::size_t i = 0; i < e.args.size(); ++i) out.push_back(argumentLine(i + 1, e.args[i]));
  });
  block(out, [&] {
    out.push_back("Pracujący użytkownicy:"_cp);
    Value users = AKTUZ(true);
    if (users.isArray())
      for (const Value& u : users.array()->items) {
        if (!u.isArray()) continue;
        const auto& it = u.array()->items;
        // A row may have fewer than three columns, or some that are not text; these come out
        // empty, so {"A", "B"} prints as "A*B*".
        auto at = [&](std::size_t i) { return i < it.size() ? trim(textOf(it[i])) : std::string(); };
        out.push_back(at(0) + "*" + at(1) + "*" + at(2));
      }
    out.push_back(stars());
  });
  block(out, [&] {
    out.push_back("CallStack:");
    for (std::size_t i = 0; i < e.stack.size(); ++i)
      out.push_back(num(long(i + 1), 3) + ". " + padRight(e.stack[i].name, 12) +
                    padRight("(" + std::to_string(e.stack[i].line) + ")", 6));
  });
  block(out, [&] { out.insert(out.end(), scene.tables.begin(), scene.tables.end()); });
  block(out, [&] {
    out.push_back("curDir:      " + scene.folder);
    out.push_back("diskSpace:   " + withThousands(os::freeBytes(scene.folder.empty() ? "." : scene.folder)));
    out.push_back("Memory:      " + memoryFigures());
    const char* root = std::getenv("ZUX_ROOT");
    out.push_back(std::string("ZUX_ROOT=") + (root ? root : ""));
    out.push_back("canOpen:     " + std::to_string(filesStillOpenable()));
    out.push_back("lastKey:     " + (scene.console ? std::to_string(scene.lastKey) : std::string("Unknown")));
    out.push_back("cursorPos:   " + std::to_string(scene.row) + "," + std::to_string(scene.col));
  });
  block(out, [&] { out.insert(out.end(), scene.screen.begin(), scene.screen.end()); });
  block(out, [&] {
    out.push_back("Rjestr");
    registryBlock(out, kRegistryRoot, 0);
  });
  return out;
}

// Ends every line with CR LF, the last one too, so that a further report can follow directly.
std::string reportText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Adds one record to the error log and puts the previously selected area back on every way out.
// Run-time errors become false, since a log that cannot be written must not stop the handling of
// the error being reported.
bool writeErrorLog(const eval::ErrorObject& e, const std::string& report) {
  xbase::Workspace& ws = xbase::workspace();
  const int previous = ws.current();
  try {
    // Only an existing log is written to: a missing, held or unwritable one is
    // passed over without a word.
    if (!data::TAVOOPEN(13, "", "E")) {
      // The guard below does not exist yet at this point, so the previous area is selected by
      // hand.
      ws.select(previous);
      return false;
    }
    // Closes the log on every exit after the open, including the early returns and an exception
    // from put or commit. The close comes first and the selection after it, so that the earlier
    // area is the one left current.
    struct Close {
      xbase::Workspace& ws;
      int previous;
      ~Close() {
        // Destructors are noexcept by default: an error leaving this one would end the process at
        // once, before the user sees the report.
        try {
          data::TAVOCLOSE("ERR");
        } catch (const eval::RuntimeError&) {
        }
        ws.select(previous);
      }
    } close{ws, previous};
    xbase::Area* log = ws.find("ERR");
    if (!log) return false;
    ws.select(log->number());
    if (!data::ADDREC(false)) return false;
    // Subsystem, subCode, genCode and, when set, the system code with its text. "DBF/5 (21) 2
    // DOS(Nie znaleziono zbioru.)" is cut to "DBF/5 (21) 2 DOS(Nie" in the ERROR field; the full
    // text is in MEMO.
    std::string error = e.subsystem + "/" + std::to_string(e.subCode) + " (" + std::to_string(e.genCode) + ")";
    if (e.osCode != 0) error += " " + std::to_string(e.osCode) + " DOS(" + ERRDOSDESC(e.osCode) + ")";
    std::string location;
    if (!e.stack.empty()) location = padRight(e.stack[0].name, 11) + "(" + std::to_string(e.stack[0].line) + ")";
    log->put("NS", Value(GCFGNS().substr(0, 3)));
    // One stamp serves both fields, so date and time belong together even at midnight.
    const data::ClockStamp now = data::clockNow();
    log->put("DATE", Value(now.date));
    log->put("TIME", Value(now.time));
    log->put("ERROR", Value(error.substr(0, 20)));
    log->put("LOCATION", Value(location.substr(0, 20)));
    log->put("OPERATION", Value((e.operation + " " + e.description).substr(0, 40)));
    log->put("MEMO", Value(report));
    // The record is written out before its lock is given up, so it is complete when another
    // station can take it.
    log->commit();
    log->unlock();
    return true;
  } catch (const eval::RuntimeError&) {
    ws.select(previous);
    return false;
  }
}

bool appendErrorsFile(const std::string& report) {
  // A name that does not resolve is used as it is, so the stream can create the file in the
  // current folder.
  std::string path = os::resolve("ERRORS.TXT").value_or("ERRORS.TXT");
  // Append keeps earlier reports, and binary leaves the CR LF of reportText unchanged.
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) return false;
  out << report << '\f';
  // The data may still sit in the stream's buffer; flushing before the test lets a full disk show
  // up as false rather than be lost in the destructor.
  out.flush();
  return bool(out);
}

}  // namespace zux::session
