// The open service's index check and rebuild, and the index functions of the
// current work area.
#include "data/open.hpp"

#include <algorithm>

#include "data/frontend.hpp"
#include "data/open_internal.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/file.hpp"
#include "platform/xbase/ntx.hpp"

namespace zux::data {

using namespace zux::literals;
using namespace opening;
using xbase::Area;
using xbase::Workspace;

// ---------------------------------------------------------------------------
// The check and rebuild while a table opens.

namespace opening {

// Throws through realPath when the text names no real path, so callers need not test for an empty
// result.
std::string indexPath(const Opening& o, const IndexDef& d) { return realPath(NTXNAME(o.folderText, d.file)); }

bool anyIndexMissing(const Opening& o) {
  for (const auto& d : o.entry.indexes)
    if (!os::exists(indexPath(o, d))) return true;
  return false;
}

// Missing files are passed over here because anyIndexMissing reports them; only files that exist
// are examined.
std::string indexProblems(Opening& o) {
  std::string out;
  // An index left from a table since made anew points past its end.
  uint32_t records = areaOf(o).recCount();
  for (const auto& d : o.entry.indexes) {
    std::string file = indexPath(o, d);
    if (!os::exists(file)) continue;
    std::string why = xbase::indexProblem(file, records);
    // Another station may have appended after the count was read and before
    // the index was: the index is blamed only against a count read after it.
    for (int again = 0; again < 3 && !why.empty(); ++again) {
      uint32_t now = areaOf(o).recCount();
      // The count has not moved since the check, so the problem lies in the index itself and
      // stands.
      if (now == records) break;
      records = now;
      why = xbase::indexProblem(file, records);
    }
    if (!why.empty()) out += (out.empty() ? "" : ";") + why;
  }
  return out;
}

// Builds the indexes but leaves none open; openIndexes must follow before the table is used with
// them. The table's own indexes are closed first, so that the in-use test below does not meet
// them.
void makeIndex(Opening& o, const std::string& endText) {
  const std::string fail = "Błąd tworzenia indeksów zbioru "_cp + o.name + endText;
  Area& a = areaOf(o);
  try {
    a.clearIndexes();
    long count = long(a.recCount());
    // Progress runs over all indexes as one bar: 1000 records and 3 indexes give a total of 3000,
    // with the indexes starting at 0, 1000 and 2000.
    long total = count * long(o.entry.indexes.size());
    // Every index from one read of the table; each new file is renamed over its
    // old one when whole, so a build cut short leaves each index old or new.
    std::vector<std::pair<std::string, xbase::IndexOptions>> list;
    long before = 0;
    for (const auto& d : o.entry.indexes) {
      std::string file = indexPath(o, d);
      if (os::exists(file) && xbase::fileInUse(file)) {
        // OpenFailure is not a RuntimeError, so this failure passes the catch below and keeps its
        // own text. It is raised before any index is built.
        failStep(fail, makeError(eval::EG_CREATE,
                                 "Skasowanie starego zbioru indeksowego;"_cp + trim(d.file) +
                                     " nie jest możliwe;Prawdopodobnie zbiór w użyciu;z innego stanowiska."_cp,
                                 file, eval::kOsSharingViolation));
      }
      xbase::IndexOptions io;
      io.key = xbase::compileExpression(d.key);
      if (!trim(d.condition).empty()) io.forCond = xbase::compileExpression(d.condition);
      io.unique = d.unique;
      // The work tables of this process's own folder are made anew for each
      // piece of work and never read after a crash.
      io.scratch = os::inOwnFolder(file);
      // About 40 reports per index: 1000 records report every 25. Below 40 records the division
      // gives 0, which is raised to 1.
      io.every = std::max<long>(1, count / 40);
      std::string what = "Indeksowanie zbioru: "_cp + o.name + " Indeks: " + trim(d.file);
      // The read is shown as the first index's part, each index then as written.
      io.progress = [what, before, total](long done, long) { progress(what, before + done, total); };
      list.emplace_back(file, std::move(io));
      before += count;
    }
    a.createIndexes(list);
    a.clearIndexes();
  } catch (const eval::RuntimeError& e) {
    failStep(fail, e.error());
  }
}

// Indexes are added in the entry's order, so order i + 1 belongs to entry index i; indexesMatch
// relies on this.
void openIndexes(Opening& o, const std::string& endText) {
  Area& a = areaOf(o);
  try {
    a.clearIndexes();
    for (const auto& d : o.entry.indexes) a.addIndex(indexPath(o, d));
    // An entry without indexes has no order 1 to select, and the table stays in record order.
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
    // Orders count from 1 and the entry's list from 0. Case and outer blanks do not matter, so "nr
    // " matches "NR".
    if (asciiUpper(trim(a.orderKey(int(i) + 1))) != asciiUpper(trim(d.key))) return false;
    if (!trim(d.condition).empty() && asciiUpper(trim(a.orderFor(int(i) + 1))) != asciiUpper(trim(d.condition))) return false;
  }
  return true;
}

}  // namespace opening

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

// Replaces the whole set of open indexes and makes the first file the controlling order. An empty
// list leaves the table without any. Errors of a file are not caught here and reach the caller.
bool RESTIND(const std::vector<std::string>& files) {
  Workspace& ws = xbase::workspace();
  if (!ws.used(ws.current())) return false;
  Area& a = ws.area();
  a.clearIndexes();
  for (const auto& f : files) a.addIndex(realPath(f));
  if (a.orderCount() > 0) a.setOrder(1);
  return true;
}

// Takes the index out of the open set by reopening the others; the file itself stays on disk.
// Order 1 of the remaining ones then controls.
bool DELINDEX(std::string_view name) {
  std::vector<std::string> files = INFOIND();
  std::string want = asciiUpper(trim(name));
  auto real = os::mapPath(name);
  std::string wantReal = real ? asciiUpper(*real) : want;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string f = asciiUpper(files[i]);
    // Only the beginning has to match, so a name given without its extension finds the file. Both
    // the text as given and its mapped path are tried, and the first match alone is dropped.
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
  // The guard puts the screen back on every way out, including the early returns and errors.
  os::ScopeGuard restoreScreen([&] { console::restScreen(0, 0, row, console::maxCol(), image); });
  status("");
  Workspace& ws = xbase::workspace();
  try {
    std::string file = realPath(std::string(fileText));
    Area& a = ws.area();
    // An index open in this area must be closed before its file can be removed. All the area's
    // indexes close with it, which is why ADDINDEX keeps a list of them.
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
      return false;
    }
    xbase::IndexOptions io;
    io.key = xbase::compileExpression(key);
    // A blank condition is left unset and never compiled as an expression.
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
    // The conditions are shown before the error, since they are texts from the caller and a likely
    // cause; the semicolon starts a new line in the box.
    if (!trim(forText).empty()) text += "Warunek for: " + std::string(forText) + " ";
    if (!trim(whileText).empty()) text += "Warunek while: " + std::string(whileText);
    if (!text.empty()) text += ";";
    alert(text + describe(e.error()), {"   Naciśnij ENTER lub ESC   "_cp});
    return false;
  }
  return true;
}

bool ADDINDEX(std::string_view file, std::string_view key, std::string_view whileText, std::string_view forText,
              long next, bool rest, bool descending, bool unique) {
  Workspace& ws = xbase::workspace();
  if (!ws.used(ws.current())) return false;
  Area& a = ws.area();
  // The index list, order and record are noted before CRTINDEX, which may close indexes and move
  // the record pointer.
  std::vector<std::string> before = INFOIND();
  int order = a.order();
  uint32_t recno = a.recno();
  bool ok = CRTINDEX(file, key, whileText, forText, next, rest, descending, unique);
  if (ok) {
    // Read before RESTIND: the index just built is the current order here, and its real path is
    // needed to open it again.
    std::string made = a.orderFile(a.order());
    std::vector<std::string> all = before;
    all.push_back(made);
    RESTIND(all);
    // The new index was added last, so the highest order number selects it, over the order 1 that
    // RESTIND chose.
    a.setOrder(a.orderCount());
    a.goTop();
    return true;
  }
  // After a failure the former indexes, record and order are put back. The record goes first, so
  // that the order is selected with the pointer already in place.
  RESTIND(before);
  a.goTo(recno);
  if (order <= a.orderCount()) a.setOrder(order);
  return false;
}

}  // namespace zux::data
