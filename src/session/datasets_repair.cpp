// The repair of a table whose structure names one column twice (written so by
// older tools): the user picks which of the two goes, and the table is rebuilt
// without it, the old file kept as a ".BAK" copy until the user lets it go.
#include <cstdio>
#include <filesystem>

#include "data/frontend.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/files.hpp"

namespace zux::session {

using namespace zux::literals;
namespace fs = std::filesystem;

namespace {

// Right-aligned to five characters, so the column numbers line up on the buttons: 12 becomes three
// blanks and "12".
std::string fivePlaces(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5d", n);
  return buf;
}

std::string withoutExtension(const std::string& path) {
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.find_last_of('/');
  // A dot counts only after the last slash: "/a.b/T" has no extension and stays whole, while
  // "/a/T.DBF" becomes "/a/T".
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// A column of type M keeps its contents in a second file, which then has to be renamed along with
// the table.
bool hasMemo(const xbase::Structure& s) {
  for (const auto& f : s)
    if (f.type == 'M') return true;
  return false;
}

}  // namespace

// Returns 0 when there was no duplicate or the repair succeeded, 1 when the user gave up, and -1
// on failure. With open the table is opened here by name; otherwise the one in the current area is
// used. The original file stays untouched until the new table is complete.
int CHKDUPLSTR(const std::string& table, bool open) {
  auto& ws = xbase::workspace();
  const int keepArea = ws.current();
  os::ScopeGuard selectBack([&ws, keepArea] { ws.select(keepArea); });
  std::string path, alias;
  int area = 0;
  try {
    if (open) {
      std::string name = table;
      EXTENSION(name, "DBF");
      path = hostPath(name);
      area = ws.freeArea();
      ws.select(area);
      xbase::UseOptions o;
      o.alias = "SOURCE";
      // No one else may write to the table while it is copied, or their changes would be missing
      // from the rebuilt one.
      o.share = xbase::Share::Exclusive;
      ws.use(path, o);
    } else {
      area = ws.current();
      if (!ws.used(area)) return -1;
    }
  } catch (const std::exception&) {
    return -1;
  }
  xbase::Area& src = ws.area(area);
  path = src.path();
  alias = src.alias();
  // A copy, because the source area is closed before the work is finished.
  xbase::Structure s = src.structure();

  // The choices: which of each pair of equal names goes.
  std::vector<bool> removed(s.size(), false);
  bool any = false;
  // Each column is compared with those after it. If columns 2, 5 and 7 share a name and 2 is
  // dropped, the next question is about 5 and 7; if 5 is dropped, it is about 2 and 7. One column
  // of the name remains.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (removed[i]) continue;
    for (std::size_t j = i + 1; j < s.size(); ++j) {
      // Letter case makes no difference, so "Kwota" and "KWOTA" are duplicates.
      if (removed[j] || eval::upper(s[i].name) != eval::upper(s[j].name)) continue;
      int k = data::alert("W tabeli występuje duplikat kolumny: "_cp + s[i].name + ";Wskaż, którą usunąć."_cp,
                          {fivePlaces(int(i) + 1), fivePlaces(int(j) + 1), "Rezygnacja"});
      // Giving up at any question drops the earlier answers as well; nothing has been written at
      // this point.
      if (k != 1 && k != 2) {
        if (open) ws.close(area);
        return 1;
      }
      removed[k == 1 ? i : j] = true;
      any = true;
      // Column i itself is gone, so it must not be compared with the rest.
      if (k == 1) break;
    }
  }
  // Brings the table back into its old area under its old alias. Errors are swallowed, as the
  // callers are already returning a result of their own.
  auto reopen = [&] {
    try {
      ws.select(area);
      if (!ws.used(area)) {
        xbase::UseOptions o;
        o.alias = alias;
        ws.use(path, o);
      }
    } catch (const std::exception&) {
    }
  };
  if (!any) {
    if (open) ws.close(area);
    return 0;
  }

  xbase::Structure kept;
  // Holds, for each column of the new table, its number in the old one. With column 2 of four
  // removed it is {1, 3, 4}, so new column 2 is filled from old column 3.
  std::vector<int> positions;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!removed[i]) {
      kept.push_back(s[i]);
      positions.push_back(int(i) + 1);
    }
  // The work table lies in the folder of the original, so the later renames stay on one file
  // system. A path without a slash gives an empty folder, as npos plus 1 is 0.
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  std::string tmp = folder + "tmpstr__.dbf";
  bool memo = hasMemo(s);
  try {
    xbase::Workspace::create(tmp, kept);
    int target = ws.freeArea();
    ws.select(target);
    xbase::UseOptions o;
    o.alias = "TMPSTR__";
    o.share = xbase::Share::Exclusive;
    xbase::Area& dst = ws.use(tmp, o);
    src.setOrder(0);
    // Every record in record order, the deleted ones too: nothing is lost by the repair.
    uint32_t count = src.recCount();
    for (uint32_t r = 1; r <= count; ++r) {
      src.goTo(r);
      dst.append();
      for (std::size_t p = 0; p < positions.size(); ++p) dst.put(int(p) + 1, src.get(positions[p]));
      // The deletion mark is not part of the fields and has to be carried over separately.
      if (src.deleted()) dst.deleteRecord();
    }
    // The new table must be on disk and closed before its file is renamed.
    dst.commit();
    ws.close(target);
  } catch (const std::exception&) {
    data::alert("Nie można utworzyć tabeli roboczej."_cp);
    std::error_code ec;
    fs::remove(tmp, ec);
    reopen();
    return -1;
  }
  // The source is closed too before its file is moved; src is not used after this.
  ws.close(area);

  std::string base = withoutExtension(path);
  std::string bak = base + ".BAK";
  std::error_code ec;
  // A copy left from an earlier repair is removed only with the user's consent. A refusal or a
  // failed removal ends the repair with the original still in place.
  if (fs::exists(bak, ec)) {
    if (data::alert("Kopia robocza tabeli "_cp + text::fromUtf8(fs::path(bak).filename().string()) +
                        " istnieje. Usunąć ją ?"_cp,
                    {"Tak", "Nie"}) != 1 ||
        !fs::remove(bak, ec)) {
      fs::remove(tmp, ec);
      reopen();
      return -1;
    }
  }
  // From here on the table's own name is free, and each later failure has to bring the copy back.
  fs::rename(path, bak, ec);
  if (ec) {
    data::alert("Nie można utworzyć kopii tabeli przed naprawą."_cp);
    fs::remove(tmp, ec);
    reopen();
    return -1;
  }
  // The memo file of the old table stays with its copy.
  std::string oldMemo = base + ".DBT";
  if (memo && fs::exists(oldMemo, ec)) fs::rename(oldMemo, base + ".DBK", ec);
  fs::rename(tmp, path, ec);
  if (!ec && memo) fs::rename(folder + "tmpstr__.dbt", oldMemo, ec);
  if (ec) {
    data::alert("Nie można zmienić nazwy naprawionej tabeli na nazwę oryginalną."_cp);
    // The way back uses its own error code. Renaming the copy to the old name also replaces a new
    // table that already stands there.
    std::error_code ignore;
    fs::rename(bak, path, ignore);
    if (memo) fs::rename(base + ".DBK", oldMemo, ignore);
    reopen();
    return -1;
  }
  if (data::alert("Naprawa struktury zakończyła sie sukcesem. Usunać kopię roboczą tabeli ?"_cp, {"Tak", "Nie"}) == 1) {
    // Removing a file that is not there is no error, so the memo copy needs no test.
    fs::remove(bak, ec);
    fs::remove(base + ".DBK", ec);
  }
  // A table that was in use at the start is in use again at the end. One opened here just for the
  // repair stays closed.
  if (!open) reopen();
  return 0;
}

}  // namespace zux::session
