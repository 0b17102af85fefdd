// The open service's creation of a missing table from its field template.
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>

#include "data/open_internal.hpp"
#include "data/workdir.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/dbf.hpp"

namespace zux::data::opening {

using namespace zux::literals;
using xbase::Structure;

namespace {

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
      if (asciiUpper(trim(f.name)) == asciiUpper(trim(w.field))) {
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
    d.name = asciiUpper(trim(f.name));
    d.type = asciiUpper(f.type);
    if (!resolve(f.width, " (LEN)", d.width) || !resolve(f.decimals, " (DEC)", d.decimals)) return {};
    s.push_back(d);
  }
  return s;
}

// A key or condition over the blank record of a table: a key gives text (not
// empty), a number or a date, a condition a logical value.
bool evaluatesHere(xbase::Area& a, const std::string& text, bool condition) {
  try {
    eval::Value v = a.evalHere(xbase::compileExpression(text));
    if (condition) return v.isLogical();
    return (v.isText() && !v.text().empty()) || v.isNumber() || v.isDate();
  } catch (const eval::RuntimeError&) {
    return false;
  }
}

}  // namespace

bool keysFitTemplate(const Opening& o) {
  if (o.entry.indexes.empty()) return true;
  std::string error;
  Structure s = templateStructure(o.entry.fields, &error);
  // A width taken from a field the template lacks: no record to try the keys on.
  if (s.empty()) return false;
  // A template that makes no table is refused by the creation, with its reason.
  try {
    xbase::checkStructure(o.name, s);
  } catch (const eval::RuntimeError&) {
    return true;
  }
  // The blank record is that of an empty table of the template, written in the
  // process's own work folder: nothing is written beside the table.
  static std::atomic<unsigned> serial{0};
  const std::string path =
      workFile("$KEYS" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + ".DBF");
  os::ScopeGuard drop([&] {
    ::unlink(path.c_str());
    ::unlink((withoutExt(path) + ".DBT").c_str());
  });
  xbase::Workspace ws;
  xbase::Area* a = nullptr;
  try {
    xbase::Workspace::create(path, s);
    xbase::UseOptions u;
    u.alias = o.alias;
    u.share = xbase::Share::Exclusive;
    u.driver = "DBFNTX";
    ws.select(1);
    a = &ws.use(path, u);
    a->goTo(a->recCount() + 1);
  } catch (const eval::RuntimeError&) {
    // The work folder failed, not the template: the creation goes on as always.
    return true;
  }
  for (const IndexDef& d : o.entry.indexes) {
    if (!evaluatesHere(*a, d.key, false)) return false;
    if (!d.condition.empty() && !evaluatesHere(*a, d.condition, true)) return false;
  }
  return true;
}

// Creating a missing table: written under a temporary name and linked into
// place, so that nobody ever sees half a table and two workstations creating
// it at once end with one table. A table with memo fields is in place only with
// its memo file: when that cannot join it, the new table goes again and the
// creation has failed.
bool createTable(Opening& o) {
  const std::string fail = "Błąd tworzenia zbioru "_cp + o.name + ";";
  int err = 0;
  // The write test: reserving the temporary name creates a file in the folder.
  auto base = reserveTemp(o.folderReal, ".DBF", &err);
  if (!base) {
    failStep("Błąd tworzenia zbioru roboczego "_cp + o.name + ";",
             makeError(eval::EG_CREATE, "Nie można utworzyć zbioru w katalogu"_cp, o.folderReal, err));
  }
  os::ScopeGuard dropTemporaries([&] { removeTempFiles(*base); });
  std::string terror;
  Structure s = templateStructure(o.entry.fields, &terror);
  if (s.empty()) failStep(fail, makeError(eval::EG_CREATE, terror, "", 0));
  const std::string tmp = *base + ".DBF", tmpMemo = *base + ".DBT";
  try {
    xbase::Dbf::create(tmp, s);
  } catch (const eval::RuntimeError& e) {
    failStep(fail, e.error());
  }
  os::syncFile(tmp);
  bool memo = os::exists(tmpMemo);
  if (memo) os::syncFile(tmpMemo);
  if (::link(tmp.c_str(), o.real.c_str()) != 0) {
    int e = errno;
    if (e == EEXIST) return false;  // another workstation created it meanwhile
    failStep(fail, makeError(eval::EG_CREATE, "Błąd tworzenia zbioru"_cp, o.real, e));
  }
  const std::string memoPath = withoutExt(o.real) + ".DBT";
  if (memo && ::rename(tmpMemo.c_str(), memoPath.c_str()) != 0) {
    int e = errno;
    ::unlink(o.real.c_str());
    failStep(fail, makeError(eval::EG_CREATE, "Błąd tworzenia zbioru"_cp, memoPath, e));
  }
  // The temporary names go before the folder is synced, so that the sync keeps
  // their removal too.
  dropTemporaries.dismiss();
  removeTempFiles(*base);
  os::syncFolder(o.folderReal);
  return true;
}

}  // namespace zux::data::opening
