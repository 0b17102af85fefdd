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

#include "data/globals.hpp"
#include "data/lockreg.hpp"
#include "data/table_hooks.hpp"
#include "data/ui.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/file.hpp"

namespace zux::data {

using namespace zux::literals;
using xbase::Area;
using xbase::Share;
using xbase::Structure;
using xbase::Workspace;

namespace {

constexpr int kScratchArea = 8;
constexpr int kCheckedSlots = 512;

std::array<std::string, kCheckedSlots>& checked() {
  static std::array<std::string, kCheckedSlots> slots;
  return slots;
}

KeyWaitFn& keyWait() {
  static KeyWaitFn fn;
  return fn;
}
ProgressFn& progressHook() {
  static ProgressFn fn;
  return fn;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\0')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\0')) --e;
  return std::string(s.substr(b, e - b));
}

bool has(std::string_view mode, char c) { return mode.find(c) != std::string_view::npos; }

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

std::string describe(const eval::ErrorPtr& e) {
  if (!e) return {};
  std::string s = e->description;
  if (!e->operation.empty()) s += " " + e->operation;
  if (!e->filename.empty()) s += ": " + e->filename;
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

// A failure of one step of the open: its text and the error at hand.
struct OpenFailure {
  std::string text;
  eval::ErrorPtr error;
};

[[noreturn]] void failStep(std::string text, eval::ErrorPtr e) { throw OpenFailure{std::move(text), std::move(e)}; }

// ---------------------------------------------------------------------------
// The status line (bottom row) and progress.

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

void status(const std::string& text) {
  int row = console::maxRow();
  int width = console::maxCol() + 1;
  std::string line = text.substr(0, std::size_t(std::max(width, 0)));
  line.resize(std::size_t(std::max(width, 0)), ' ');
  console::say(row, 0, line);
}

void progress(const std::string& what, long done, long total) {
  if (progressHook()) progressHook()(what, done, total);
  long pct = total > 0 ? done * 100 / total : 100;
  status(what + " " + std::to_string(pct) + "%");
}

int waitKey(double seconds) {
  if (keyWait()) return keyWait()(seconds);
  return console::inkeyWait(seconds);
}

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

// Reserves a temporary base name "$" + seconds since midnight in a folder, by
// creating base + ext exclusively (another process may pick the same second).
// Returns the base; *err is errno when the folder is not writable.
std::optional<std::string> reserveTemp(const std::string& dir, const std::string& ext, int* err) {
  long secs = secondsSinceMidnight();
  for (int i = 0; i < 1000; ++i) {
    std::string base = dir + "$" + std::to_string(secs + i);
    int fd = ::open((base + ext).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return base;
    }
    if (errno != EEXIST) {
      *err = errno;
      return std::nullopt;
    }
  }
  *err = EEXIST;
  return std::nullopt;
}

// Deletes every file of the folder named base + "." + anything.
void removeTempFiles(const std::string& base) {
  std::string dir = os::folderOf(base);
  std::string prefix = base.substr(dir.size()) + ".";
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > prefix.size() && upper(n.substr(0, prefix.size())) == upper(prefix)) names.push_back(n);
  }
  ::closedir(d);
  for (const auto& n : names) ::unlink((dir + n).c_str());
}

std::string withoutExt(const std::string& path) {
  auto dot = path.find_last_of('.');
  auto slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

bool copyFile(const std::string& from, const std::string& to, int* err) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *err = errno;
    return false;
  }
  int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0666);
  if (out < 0) {
    *err = errno;
    ::close(in);
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0 || ::write(out, buf, std::size_t(n)) != n) {
      *err = errno ? errno : EIO;
      ok = false;
      break;
    }
  }
  if (ok && ::fsync(out) != 0) {
    *err = errno;
    ok = false;
  }
  ::close(in);
  ::close(out);
  return ok;
}

// The real path of a folder or file text, or a failure naming the text.
std::string realPath(const std::string& text) {
  auto p = os::resolve(text);
  if (!p) eval::raise(makeError(eval::EG_OPEN, "Niedozwolona ścieżka zbioru"_cp, text, 0));
  return *p;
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

// ---------------------------------------------------------------------------
// Structures.

int scanStru(const Structure& s, std::string_view name) {
  std::string n = upper(trim(name));
  for (std::size_t i = 0; i < s.size(); ++i)
    if (upper(trim(s[i].name)) == n) return int(i);
  return -1;
}

// The template as a structure for a new table: a width naming another field
// takes that field's width in the template itself.
Structure templateStructure(const FieldTemplate& tpl, std::string* error) {
  Structure s;
  auto resolve = [&](const WidthSpec& w, const char* which, int& out) {
    if (!w.named()) {
      out = w.value;
      return true;
    }
    for (const auto& f : tpl) {
      if (upper(trim(f.name)) == upper(trim(w.field))) {
        const WidthSpec& o = std::string_view(which) == " (LEN)" ? f.width : f.decimals;
        if (!o.named()) {
          out = o.value;
          return true;
        }
      }
    }
    *error = "Błędne odwołanie do pola "_cp + w.field + which;
    return false;
  };
  for (const auto& f : tpl) {
    xbase::FieldDef d;
    d.name = upper(trim(f.name));
    d.type = char(std::toupper(static_cast<unsigned char>(f.type)));
    if (!resolve(f.width, " (LEN)", d.width) || !resolve(f.decimals, " (DEC)", d.decimals)) return {};
    s.push_back(d);
  }
  return s;
}

}  // namespace

StructureCheck COMPARESTRU(const Structure& present, const FieldTemplate& tpl, bool exact) {
  StructureCheck r;
  r.structure = present;
  auto fillAt = [&](std::size_t pos, const std::string& fill) {
    if (fill.empty()) return;
    for (auto& f : r.fills)
      if (f.first == pos) {
        f.second = fill;
        return;
      }
    r.fills.emplace_back(pos, fill);
  };
  for (const auto& t : tpl) {
    int w = t.width.value, d = t.decimals.value;
    if (t.width.named()) {
      int p = scanStru(r.structure, t.width.field);
      if (p < 0) {
        r.ok = false;
        r.error = "Błędne odwołanie do pola "_cp + t.width.field + " (LEN)";
        return r;
      }
      w = r.structure[std::size_t(p)].width;
    }
    if (t.decimals.named()) {
      int p = scanStru(r.structure, t.decimals.field);
      if (p < 0) {
        r.ok = false;
        r.error = "Błędne odwołanie do pola "_cp + t.decimals.field + " (DEC)";
        return r;
      }
      d = r.structure[std::size_t(p)].decimals;
    }
    char type = char(std::toupper(static_cast<unsigned char>(t.type)));
    int pos = scanStru(r.structure, t.name);
    if (pos < 0) {
      r.structure.push_back({upper(trim(t.name)), type, w, d});
      r.changed = true;
      fillAt(r.structure.size() - 1, t.fill);
      continue;
    }
    auto& f = r.structure[std::size_t(pos)];
    if (char(std::toupper(static_cast<unsigned char>(f.type))) != type) {
      r.ok = false;
      r.error = "Niezgodność typu pola "_cp + trim(t.name) + " z wzorcem";
      return r;
    }
    if (exact) {
      if ((w != 0 && f.width != w) || f.decimals != d) {
        f.width = w == 0 ? f.width : w;
        f.decimals = d;
        r.changed = true;
      }
    } else if ((w != 0 && f.width < w) || f.decimals < d) {
      // Both take the template's, even when one of them was larger.
      f.width = w == 0 ? f.width : w;
      f.decimals = d;
      r.changed = true;
      fillAt(std::size_t(pos), t.fill);
    }
  }
  if (!r.changed) r.structure.clear();
  return r;
}

namespace {

// ---------------------------------------------------------------------------
// One opening.

struct Opening {
  explicit Opening(Workspace& w) : ws(w) {}
  Workspace& ws;
  int area = 0;
  std::string mode;
  std::string alias;
  std::string name;  // DBFNAME
  std::string real;  // its real path
  std::string folderText;
  std::string folderReal;
  Share share = Share::Default;
  CatalogueEntry entry;

  bool E() const { return has(mode, 'E'); }
};

// USE with the sharing retries: a table another workstation holds is waited
// for within the PRNTF budget, with the countdown on the status line.
void useTable(Opening& o, Share share) {
  double budget = waitBudget();
  for (;;) {
    o.ws.select(o.area);
    try {
      xbase::UseOptions u;
      u.alias = o.alias;
      u.share = share;
      o.ws.use(o.real, u);
      return;
    } catch (const eval::RuntimeError& e) {
      const auto& err = e.error();
      o.ws.close(o.area);
      bool sharing = err && err->osCode == eval::kOsSharingViolation && err->canDefault;
      if (!sharing) failStep("", err);
      status("Proszę czekać na dostęp do zbioru "_cp + o.name + " ... (" + budgetText(budget) +
             " s., ESC-rezygnacja)");
      if (waitKey(0.5) == console::K_ESC) failStep("", err);
      budget -= 0.5;
      if (budget < 0) failStep("", err);
    }
  }
}

Area& areaOf(Opening& o) { return o.ws.area(o.area); }

// Holds the table exclusively for a rebuild; true when it had to be reopened.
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

// ---------------------------------------------------------------------------
// Creating a missing table: written under a temporary name and linked into
// place, so that nobody ever sees half a table and two workstations creating
// it at once end with one table.
bool createTable(Opening& o) {
  int err = 0;
  // The write test: reserving the temporary name creates a file in the folder.
  auto base = reserveTemp(o.folderReal, ".DBF", &err);
  if (!base) {
    failStep("Błąd tworzenia zbioru roboczego "_cp + o.name + ";",
             makeError(eval::EG_CREATE, "Nie można utworzyć zbioru w katalogu"_cp, o.folderReal, err));
  }
  std::string terror;
  Structure s = templateStructure(o.entry.fields, &terror);
  if (s.empty()) {
    removeTempFiles(*base);
    failStep("Błąd tworzenia zbioru "_cp + o.name + ";", makeError(eval::EG_CREATE, terror, "", 0));
  }
  std::string tmp = *base + ".DBF";
  try {
    xbase::Dbf::create(tmp, s);
  } catch (const eval::RuntimeError& e) {
    removeTempFiles(*base);
    failStep("Błąd tworzenia zbioru "_cp + o.name + ";", e.error());
  }
  os::syncFile(tmp);
  bool memo = os::exists(*base + ".DBT");
  if (memo) os::syncFile(*base + ".DBT");
  if (::link(tmp.c_str(), o.real.c_str()) != 0) {
    int e = errno;
    removeTempFiles(*base);
    if (e == EEXIST) return false;  // another workstation created it meanwhile
    failStep("Błąd tworzenia zbioru "_cp + o.name + ";", makeError(eval::EG_CREATE, "Błąd tworzenia zbioru"_cp, o.real, e));
  }
  if (memo) ::rename((*base + ".DBT").c_str(), (withoutExt(o.real) + ".DBT").c_str());
  removeTempFiles(*base);
  os::syncFolder(o.folderReal);
  return true;
}

// ---------------------------------------------------------------------------
// Rewriting a table with a new structure. The table is held exclusively in its
// area. The new table is written beside the old one and renamed over it: until
// that rename the old table is whole under its name, after it the new one. The
// new memo file starts as a copy of the old one and memo fields keep their block
// numbers, so the old table is whole with either memo file.
void regenerate(Opening& o, const Structure& newStru, const std::vector<std::pair<std::size_t, std::string>>& fills) {
  const std::string fail = "Błąd aktualizacj zbioru "_cp + o.name + ";";
  // The scratch table is nobody's lock: the registry stays out of the rewrite.
  struct RegistryOff {
    bool prev = SETONLOCK(false);
    ~RegistryOff() { SETONLOCK(prev); }
  } registryOff;
  Area& old = areaOf(o);
  old.commit();
  xbase::Dbf* od = old.dbf();
  int err = 0;
  auto base = reserveTemp(o.folderReal, ".DBF", &err);
  if (!base) failStep(fail, makeError(eval::EG_CREATE, "Nie można utworzyć zbioru w katalogu"_cp, o.folderReal, err));
  const std::string newDbf = *base + ".DBF", newDbt = *base + ".DBT";
  std::string oldDbt = od->memo() ? od->memo()->file().path() : std::string();
  int prev = o.ws.current();
  try {
    xbase::Dbf::create(newDbf, newStru);
    if (os::exists(newDbt) && !oldDbt.empty() && !copyFile(oldDbt, newDbt, &err))
      eval::raise(makeError(eval::EG_WRITE, "Błąd kopiowania zbioru memo"_cp, oldDbt, err));
    o.ws.close(kScratchArea);
    o.ws.select(kScratchArea);
    xbase::UseOptions u;
    u.alias = "S_DBFOPEN";
    u.share = Share::Exclusive;
    Area& na = o.ws.use(newDbf, u);
    xbase::Dbf* nd = na.dbf();
    std::vector<xbase::Expression> fillExpr;
    std::vector<int> fillPos;
    for (const auto& [pos, text] : fills) {
      fillExpr.push_back(xbase::compileExpression(text));
      fillPos.push_back(int(pos) + 1);
    }
    // Which old field feeds each new one, and whether its bytes can be copied.
    struct Map {
      const xbase::Field* from = nullptr;
      const xbase::Field* to = nullptr;
      bool raw = false;
    };
    std::vector<Map> map;
    for (const auto& f : nd->fields()) {
      int p = od->fieldPos(f.name);
      if (!p) continue;
      const auto& of = od->fields()[std::size_t(p - 1)];
      map.push_back({&of, &f, of.type == f.type && of.width == f.width && (of.decimals == f.decimals || f.type == 'C')});
    }
    uint32_t count = od->recCount();
    long every = std::max<long>(1, long(count) / 40);
    std::vector<char> ob(std::size_t(od->recordLength())), nb(std::size_t(nd->recordLength()));
    std::string why;
    for (uint32_t r = 1; r <= count; ++r) {
      od->readRecord(r, ob.data());
      if (ob[0] != '*') {
        std::fill(nb.begin(), nb.end(), ' ');
        for (const auto& m : map) {
          char* dst = nb.data() + m.to->offset;
          const char* src = ob.data() + m.from->offset;
          if (m.raw || m.to->type == 'M') {
            std::memcpy(dst, src, std::size_t(std::min(m.from->width, m.to->width)));
          } else if (!xbase::encodeField(*m.to, xbase::decodeField(*m.from, src), dst, &why)) {
            eval::raise(makeError(eval::EG_DATAWIDTH, why, o.name, 0));
          }
        }
        uint32_t nr = nd->appendRecord(nb.data());
        if (!fillExpr.empty()) {
          na.goTo(nr);
          for (std::size_t i = 0; i < fillExpr.size(); ++i) na.put(fillPos[i], na.evalHere(fillExpr[i]));
        }
      }
      if (r % every == 0 || r == count) progress("Reorganizacja zbioru. "_cp + o.name, long(r), long(count));
    }
    na.commit();
    o.ws.close(kScratchArea);
    o.ws.select(prev);
  } catch (const eval::RuntimeError& e) {
    try {
      o.ws.close(kScratchArea);
    } catch (...) {
    }
    o.ws.select(prev);
    removeTempFiles(*base);
    failStep(fail, e.error());
  }
  // Swap.
  if (!os::syncFile(newDbf)) {
    err = errno;
    removeTempFiles(*base);
    failStep(fail, makeError(eval::EG_WRITE, "Błąd zarządzania zbiorami roboczymi"_cp, newDbf, err));
  }
  bool newMemo = os::exists(newDbt);
  std::string memoTarget = oldDbt.empty() ? withoutExt(o.real) + ".DBT" : oldDbt;
  if (newMemo) {
    os::syncFile(newDbt);
    if (::rename(newDbt.c_str(), memoTarget.c_str()) != 0) {
      err = errno;
      removeTempFiles(*base);
      failStep(fail, makeError(eval::EG_WRITE, "Błąd zarządzania zbiorami roboczymi"_cp, memoTarget, err));
    }
  }
  if (::rename(newDbf.c_str(), o.real.c_str()) != 0) {
    err = errno;
    // The old table is whole with the new memo file too; a memo file the old
    // table did not have goes away.
    if (newMemo && oldDbt.empty()) ::unlink(memoTarget.c_str());
    removeTempFiles(*base);
    failStep(fail, makeError(eval::EG_WRITE, "Błąd zarządzania zbiorami roboczymi"_cp, o.real, err));
  }
  os::syncFolder(o.folderReal);
  removeTempFiles(*base);
}

// ---------------------------------------------------------------------------
// Indexes.

std::string indexPath(const Opening& o, const IndexDef& d) { return realPath(NTXNAME(o.folderText, d.file)); }

bool anyIndexMissing(const Opening& o) {
  for (const auto& d : o.entry.indexes)
    if (!os::exists(indexPath(o, d))) return true;
  return false;
}

void makeIndex(Opening& o, const std::string& endText) {
  const std::string fail = "Błąd tworzenia indeksów zbioru "_cp + o.name + endText;
  Area& a = areaOf(o);
  try {
    a.clearIndexes();
    long count = long(a.recCount());
    long total = count * long(o.entry.indexes.size());
    long before = 0;
    for (const auto& d : o.entry.indexes) {
      std::string file = indexPath(o, d);
      std::string why;
      if (os::exists(file) && !xbase::removeFile(file, &why)) {
        failStep(fail, makeError(eval::EG_CREATE,
                                 "Skasowanie starego zbioru indeksowego;"_cp + trim(d.file) +
                                     " nie jest możliwe;Prawdopodobnie zbiór w użyciu;z innego stanowiska."_cp,
                                 file, eval::kOsSharingViolation));
      }
      xbase::IndexOptions io;
      io.key = xbase::compileExpression(d.key);
      if (!trim(d.condition).empty()) io.forCond = xbase::compileExpression(d.condition);
      io.unique = d.unique;
      io.every = std::max<long>(1, count / 40);
      std::string what = "Indeksowanie zbioru: "_cp + o.name + " Indeks: " + trim(d.file);
      io.progress = [&, what](long done, long) { progress(what, before + done, total); };
      a.createIndex(file, io);
      a.clearIndexes();
      before += count;
    }
  } catch (const eval::RuntimeError& e) {
    failStep(fail, e.error());
  }
}

void openIndexes(Opening& o, const std::string& endText) {
  Area& a = areaOf(o);
  try {
    a.clearIndexes();
    for (const auto& d : o.entry.indexes) a.addIndex(indexPath(o, d));
    if (a.orderCount() > 0) a.setOrder(1);
    a.goTop();
  } catch (const eval::RuntimeError& e) {
    failStep("Błąd otwarcia indeksów zbioru "_cp + o.name + endText, e.error());
  }
}

bool indexesMatch(Opening& o) {
  Area& a = areaOf(o);
  for (std::size_t i = 0; i < o.entry.indexes.size(); ++i) {
    const auto& d = o.entry.indexes[i];
    if (upper(trim(a.orderKey(int(i) + 1))) != upper(trim(d.key))) return false;
    if (!trim(d.condition).empty() && upper(trim(a.orderFor(int(i) + 1))) != upper(trim(d.condition))) return false;
  }
  return true;
}

// Steps 6 to 16 of the open; throws OpenFailure.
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

  // A missing table.
  bool isNew = false;
  if (!os::exists(o.real) && !o.entry.fields.empty() && has(m, 'A')) {
    bool create = has(m, 'P') || o.E() || alert("Stworzyć brakujący zbiór "_cp + o.name, {"Tak", "Nie"}) == 1;
    if (create) {
      isNew = createTable(o);
      o.real = realPath(o.name);
    }
  }

  useTable(o, o.share);

  // The structure.
  bool remember = false;
  if ((ERRRETFILE(o.area) != o.name || has(m, 'R') || has(m, 'T')) && !has(m, 'S')) {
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
    if (all || anyIndexMissing(o)) {
      reopen = takeExclusive(o) || reopen;
      if (all || anyIndexMissing(o)) makeIndex(o, ";");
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

  if (remember && o.area > 0 && o.area < kCheckedSlots) checked()[std::size_t(o.area)] = o.name;
}

}  // namespace

// ---------------------------------------------------------------------------

std::string DBFNAME(std::string_view folder, std::string_view file) {
  return upper(trim(std::string(folder) + std::string(file)));
}

std::string DBTNAME(std::string_view dbfName) {
  std::string s(dbfName);
  if (s.size() >= 3) s.replace(s.size() - 3, 3, "DBT");
  return s;
}

std::string NTXNAME(std::string_view folder, std::string_view file) { return DBFNAME(folder, file); }

std::string ERRRETFILE(int area) {
  if (area <= 0 || area >= kCheckedSlots) return {};
  return checked()[std::size_t(area)];
}

void ERASECHECKED() {
  for (auto& s : checked()) s.clear();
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

bool DBFOPEN(CatalogueEntry* entry, std::string_view modeIn) {
  std::string mode = upper(modeIn);
  if (entry && GETOPENMODE()) {
    auto a = SELDICTSCAN(entry->number);
    if (!a) {
      a = FIRSTWORKAREA();
      SELDICTPUT(entry->number, *a, entry->dbf);
    }
    entry->number = *a;
  }
  if ((has(mode, 'R') || has(mode, 'I')) && !has(mode, 'X')) mode += 'X';
  if (!entry) {
    if (!has(mode, 'E')) alert("Próba otwarcia nieznanego zbioru !"_cp, {"Naciśnij ENTER lub ESC"_cp});
    return false;
  }
  Workspace& ws = xbase::workspace();
  BottomRow row;
  Opening o(ws);
  o.entry = *entry;
  o.area = entry->number;
  o.mode = mode;
  o.alias = upper(trim(entry->alias));
  o.folderText = entry->folder.value_or(entry->folderVar);
  o.name = DBFNAME(o.folderText, entry->dbf);
  o.share = has(mode, 'X') ? Share::Exclusive : has(mode, 'H') ? Share::Shared : Share::Default;
  bool refused = false;
  try {
    ws.select(o.area);
    if (has(mode, 'O') && ws.used(o.area) && ws.area(o.area).alias() == o.alias && ERRRETFILE(o.area) == o.name) {
      if (has(mode, 'C')) ws.close(o.area);
      return true;
    }
    o.real = realPath(o.name);
    o.folderReal = os::folderOf(o.real);
    if (o.alias.empty()) o.alias = upper(withoutExt(o.real.substr(o.folderReal.size())));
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
  auto e = TAVOPREPARE(TAVOFILE(number), alias, files, std::move(path));
  BottomRow row;
  return DBFOPEN(e ? &*e : nullptr, mode);
}

bool TAVOOPENALL(const std::vector<int>& numbers, std::string_view modeIn) {
  std::string mode = std::string(modeIn) + "O";
  std::vector<CatalogueEntry> entries;
  int handles = 0;
  for (int n : numbers) {
    auto e = TAVOPREPARE(TAVOFILE(n));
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

// ---------------------------------------------------------------------------
// Index functions.

std::vector<std::string> INFOIND() {
  Workspace& ws = xbase::workspace();
  std::vector<std::string> out;
  if (!ws.used(ws.current())) return out;
  Area& a = ws.area();
  for (int i = 1; i <= a.orderCount(); ++i) out.push_back(a.orderFile(i));
  return out;
}

int LASTINDEX() {
  Workspace& ws = xbase::workspace();
  return ws.used(ws.current()) ? ws.area().orderCount() : 0;
}

bool RESTIND(const std::vector<std::string>& files) {
  Workspace& ws = xbase::workspace();
  if (!ws.used(ws.current())) return false;
  Area& a = ws.area();
  a.clearIndexes();
  for (const auto& f : files) a.addIndex(realPath(f));
  if (a.orderCount() > 0) a.setOrder(1);
  return true;
}

bool DELINDEX(std::string_view name) {
  std::vector<std::string> files = INFOIND();
  std::string want = upper(trim(name));
  auto real = os::mapPath(name);
  std::string wantReal = real ? upper(*real) : want;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string f = upper(files[i]);
    if (f.rfind(want, 0) == 0 || f.rfind(wantReal, 0) == 0) {
      files.erase(files.begin() + std::ptrdiff_t(i));
      return RESTIND(files);
    }
  }
  return false;
}

bool CRTINDEX(std::string_view fileText, std::string_view key, std::string_view whileText, std::string_view forText,
              long next, bool rest, bool descending, bool unique) {
  int row = console::maxRow();
  std::string image = console::saveScreen(0, 0, row, console::maxCol());
  status("");
  Workspace& ws = xbase::workspace();
  try {
    std::string file = realPath(std::string(fileText));
    Area& a = ws.area();
    for (int i = 1; i <= a.orderCount(); ++i)
      if (a.orderFile(i) == file) {
        a.clearIndexes();
        break;
      }
    std::string why;
    if (os::exists(file) && !xbase::removeFile(file, &why)) {
      alert("Skasowanie starego zbioru indeksowego;"_cp + trim(fileText) +
                " nie jest możliwe;Prawdopodobnie zbiór w użyciu;z innego stanowiska."_cp + ";" + why,
            {"   Naciśnij ENTER lub ESC   "_cp});
      console::restScreen(0, 0, row, console::maxCol(), image);
      return false;
    }
    xbase::IndexOptions io;
    io.key = xbase::compileExpression(key);
    if (!trim(whileText).empty()) io.whileCond = xbase::compileExpression(whileText);
    if (!trim(forText).empty()) io.forCond = xbase::compileExpression(forText);
    io.next = next;
    io.rest = rest;
    io.descending = descending;
    io.unique = unique;
    long count = long(a.recCount());
    io.every = std::max<long>(1, count / 40);
    std::string what = "Indeksowanie bieżącego zbioru Indeks: "_cp + trim(fileText);
    io.progress = [what](long done, long total) { progress(what, done, total); };
    a.createIndex(file, io);
  } catch (const eval::RuntimeError& e) {
    std::string text;
    if (!trim(forText).empty()) text += "Warunek for: " + std::string(forText) + " ";
    if (!trim(whileText).empty()) text += "Warunek while: " + std::string(whileText);
    if (!text.empty()) text += ";";
    alert(text + describe(e.error()), {"   Naciśnij ENTER lub ESC   "_cp});
    console::restScreen(0, 0, row, console::maxCol(), image);
    return false;
  }
  console::restScreen(0, 0, row, console::maxCol(), image);
  return true;
}

bool ADDINDEX(std::string_view file, std::string_view key, std::string_view whileText, std::string_view forText,
              long next, bool rest, bool descending, bool unique) {
  Workspace& ws = xbase::workspace();
  if (!ws.used(ws.current())) return false;
  Area& a = ws.area();
  std::vector<std::string> before = INFOIND();
  int order = a.order();
  uint32_t recno = a.recno();
  bool ok = CRTINDEX(file, key, whileText, forText, next, rest, descending, unique);
  if (ok) {
    std::string made = a.orderFile(a.order());
    std::vector<std::string> all = before;
    all.push_back(made);
    RESTIND(all);
    a.setOrder(a.orderCount());
    a.goTop();
    return true;
  }
  RESTIND(before);
  a.goTo(recno);
  if (order <= a.orderCount()) a.setOrder(order);
  return false;
}

void setKeyWait(KeyWaitFn fn) { keyWait() = std::move(fn); }
void setProgressHook(ProgressFn fn) { progressHook() = std::move(fn); }

}  // namespace zux::data
