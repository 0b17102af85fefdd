// The open service's structure check and the rewrite of a table whose structure
// is out of date.
#include "data/open.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "data/lockreg.hpp"
#include "data/open_internal.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/dbf.hpp"

namespace zux::data {

using namespace zux::literals;
using namespace opening;
using xbase::Area;
using xbase::Share;
using xbase::Structure;

namespace {

int scanStru(const Structure& s, std::string_view name) {
  std::string n = asciiUpper(trim(name));
  for (std::size_t i = 0; i < s.size(); ++i)
    if (asciiUpper(trim(s[i].name)) == n) return int(i);
  return -1;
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
    char type = asciiUpper(t.type);
    int pos = scanStru(r.structure, t.name);
    if (pos < 0) {
      r.structure.push_back({asciiUpper(trim(t.name)), type, w, d});
      r.changed = true;
      fillAt(r.structure.size() - 1, t.fill);
      continue;
    }
    auto& f = r.structure[std::size_t(pos)];
    if (asciiUpper(f.type) != type) {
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

// Per thread: the rewrite a thread runs is its own; the numbers are the process's.
thread_local std::optional<unsigned long> tRewrite;
std::atomic<unsigned long> rewrites{0};

}  // namespace

std::optional<unsigned long> currentRewrite() { return tRewrite; }

namespace opening {

namespace {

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

using Fills = std::vector<std::pair<std::size_t, std::string>>;

// Which old field feeds a new one, and whether its bytes can be copied as they are.
struct FieldFeed {
  const xbase::Field* from = nullptr;
  const xbase::Field* to = nullptr;
  bool raw = false;
};

std::vector<FieldFeed> fieldFeeds(const xbase::Dbf& od, const xbase::Dbf& nd) {
  std::vector<FieldFeed> feeds;
  for (const auto& f : nd.fields()) {
    int p = od.fieldPos(f.name);
    if (!p) continue;
    const auto& of = od.fields()[std::size_t(p - 1)];
    feeds.push_back({&of, &f, of.type == f.type && of.width == f.width && (of.decimals == f.decimals || f.type == 'C')});
  }
  return feeds;
}

// The new record of an old one: memo fields keep their block numbers, other
// fields are converted where their type or width changed.
void convertRecord(const std::vector<FieldFeed>& feeds, const char* ob, char* nb, const std::string& table) {
  std::string why;
  for (const auto& m : feeds) {
    char* dst = nb + m.to->offset;
    const char* src = ob + m.from->offset;
    if (m.raw || m.to->type == 'M') {
      std::memcpy(dst, src, std::size_t(std::min(m.from->width, m.to->width)));
    } else if (!xbase::encodeField(*m.to, xbase::decodeField(*m.from, src), dst, &why)) {
      eval::raise(makeError(eval::EG_DATAWIDTH, why, table, 0));
    }
  }
}

// Appends the live records of the old table to the new one, in record order;
// the fill expressions compute the new fields of each, with the old table, under
// its alias, standing on the record being copied (a fill may read it there).
void copyRecords(const Opening& o, Area& old, Area& na, const Fills& fills) {
  xbase::Dbf& od = *old.dbf();
  xbase::Dbf* nd = na.dbf();
  std::vector<xbase::Expression> fillExpr;
  std::vector<int> fillPos;
  for (const auto& [pos, text] : fills) {
    fillExpr.push_back(xbase::compileExpression(text));
    fillPos.push_back(int(pos) + 1);
  }
  const std::vector<FieldFeed> feeds = fieldFeeds(od, *nd);
  uint32_t count = od.recCount();
  long every = std::max<long>(1, long(count) / 40);
  std::vector<char> ob(std::size_t(od.recordLength())), nb(std::size_t(nd->recordLength()));
  for (uint32_t r = 1; r <= count; ++r) {
    od.readRecord(r, ob.data());
    if (ob[0] != '*') {
      std::fill(nb.begin(), nb.end(), ' ');
      convertRecord(feeds, ob.data(), nb.data(), o.name);
      uint32_t nr = nd->appendRecord(nb.data());
      if (!fillExpr.empty()) {
        old.goTo(r);
        na.goTo(nr);
        for (std::size_t i = 0; i < fillExpr.size(); ++i) na.put(fillPos[i], na.evalHere(fillExpr[i]));
      }
    }
    if (r % every == 0 || r == count) progress("Reorganizacja zbioru. "_cp + o.name, long(r), long(count));
  }
  na.commit();
}

// The new table under the temporary names beside the old one, written in the
// scratch area: the new memo file starts as a copy of the old one.
void writeNewTable(Opening& o, Area& old, const Structure& newStru, const Fills& fills, const std::string& newDbf,
                   const std::string& newDbt, const std::string& oldDbt) {
  int err = 0;
  xbase::Dbf::create(newDbf, newStru);
  if (os::exists(newDbt) && !oldDbt.empty() && !copyFile(oldDbt, newDbt, &err))
    eval::raise(makeError(eval::EG_WRITE, "Błąd kopiowania zbioru memo"_cp, oldDbt, err));
  o.ws.close(kScratchArea);
  o.ws.select(kScratchArea);
  xbase::UseOptions u;
  u.alias = "S_DBFOPEN";
  u.share = Share::Exclusive;
  copyRecords(o, old, o.ws.use(newDbf, u), fills);
  o.ws.close(kScratchArea);
}

// The new memo file and table renamed over the old ones, the memo file first.
void swapIn(Opening& o, const std::string& fail, const std::string& newDbf, const std::string& newDbt,
            const std::string& oldDbt) {
  if (!os::syncFile(newDbf)) {
    int err = errno;
    failStep(fail, makeError(eval::EG_WRITE, "Błąd zarządzania zbiorami roboczymi"_cp, newDbf, err));
  }
  bool newMemo = os::exists(newDbt);
  std::string memoTarget = oldDbt.empty() ? withoutExt(o.real) + ".DBT" : oldDbt;
  if (newMemo) {
    os::syncFile(newDbt);
    if (::rename(newDbt.c_str(), memoTarget.c_str()) != 0) {
      int err = errno;
      failStep(fail, makeError(eval::EG_WRITE, "Błąd zarządzania zbiorami roboczymi"_cp, memoTarget, err));
    }
  }
  if (::rename(newDbf.c_str(), o.real.c_str()) != 0) {
    int err = errno;
    // The old table is whole with the new memo file too; a memo file the old
    // table did not have goes away.
    if (newMemo && oldDbt.empty()) ::unlink(memoTarget.c_str());
    failStep(fail, makeError(eval::EG_WRITE, "Błąd zarządzania zbiorami roboczymi"_cp, o.real, err));
  }
  os::syncFolder(o.folderReal);
}

}  // namespace

// Rewriting a table with a new structure. The table is held exclusively in its
// area. The new table is written beside the old one and renamed over it: until
// that rename the old table is whole under its name, after it the new one. The
// new memo file starts as a copy of the old one and memo fields keep their block
// numbers, so the old table is whole with either memo file.
void regenerate(Opening& o, const Structure& newStru, const Fills& fills) {
  const std::string fail = "Błąd aktualizacj zbioru "_cp + o.name + ";";
  const std::optional<unsigned long> outer = tRewrite;
  tRewrite = ++rewrites;
  os::ScopeGuard rewriteEnds([outer] { tRewrite = outer; });
  // The scratch table is nobody's lock: the registry stays out of the rewrite.
  os::ScopeGuard registryBack([wasOn = SETONLOCK(false)] { SETONLOCK(wasOn); });
  Area& old = areaOf(o);
  old.commit();
  xbase::Dbf* od = old.dbf();
  // The files of rewrites killed half way (here or on another station) go
  // before this one makes its own.
  removeAbandonedWork(o.folderReal);
  int err = 0;
  auto base = reserveTemp(o.folderReal, ".DBF", &err);
  if (!base) failStep(fail, makeError(eval::EG_CREATE, "Nie można utworzyć zbioru w katalogu"_cp, o.folderReal, err));
  // What is left under the temporary names goes on every way out.
  os::ScopeGuard dropTemporaries([&] { removeTempFiles(*base); });
  const std::string newDbf = *base + ".DBF", newDbt = *base + ".DBT";
  std::string oldDbt = od->memo() ? od->memo()->file().path() : std::string();
  int prev = o.ws.current();
  try {
    writeNewTable(o, old, newStru, fills, newDbf, newDbt, oldDbt);
  } catch (const eval::RuntimeError& e) {
    try {
      o.ws.close(kScratchArea);
    } catch (...) {
    }
    o.ws.select(prev);
    failStep(fail, e.error());
  }
  o.ws.select(prev);
  swapIn(o, fail, newDbf, newDbt, oldDbt);
}

}  // namespace opening

}  // namespace zux::data
