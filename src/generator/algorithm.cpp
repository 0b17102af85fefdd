// Reading an algorithm: its header from the list PAR.WZO and its rows from
// <name>.ALG; and the chooser of algorithms.
#include <algorithm>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "generator/algorithm_internal.hpp"
#include "generator/generator.hpp"
#include "generator/internal.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/collate.hpp"
#include "ui/browse.hpp"

namespace zux::generator {

using namespace zux::literals;
using eval::Value;

namespace detail {

namespace {

// The file of a catalogue entry as the data set names it ("" when unknown).
std::string entryFile(int number) {
  std::optional<data::CatalogueEntry> e = data::TAVOPREPARE(data::TAVOFILE(number));
  if (!e) return {};
  return data::DBFNAME(e->folder.value_or(""), e->dbf);
}

// A column the table lacks and a value that is not text both read as an empty string, so callers
// may ask for a column without checking for it, but cannot tell a missing one from a blank one.
std::string field(xbase::Area& a, const std::string& name) {
  int pos = a.fieldPos(name);
  if (pos == 0) return {};
  Value v = a.get(pos);
  return v.isText() ? text::trim(v.text()) : std::string();
}

}  // namespace

// Opens the list shared; null when it is missing or cannot be opened.
xbase::Area* openList(bool silent) {
  // The file is looked for first, so a missing list gives null without an attempt to open it.
  if (!fileExists(entryFile(kListNumber))) return nullptr;
  // The silent case adds the letter E to the mode, as loadRows does for a batch run.
  std::string mode = std::string("HS") + (silent ? "E" : "");
  if (!data::TAVOOPEN(kListNumber, "PAR", mode)) return nullptr;
  return xbase::workspace().find("PAR");
}

// The current record of the list as a header.
Header headerOf(xbase::Area& a) {
  // The text members are overwritten from the record, blanks included: a record with an empty WYJ
  // gives an empty output, not the "PACZKA" of the struct. Those defaults serve only a Header made
  // without a record, as in bulkAlgorithms.
  Header h;
  h.description = field(a, "OPIS_M");
  h.input = field(a, "WEJ");
  h.inputIndex = field(a, "WEJI");
  h.monthField = field(a, "POLKMIES");
  h.markField = field(a, "POLAMIES");
  h.onlyNew = field(a, "PRZYROST");
  h.output = field(a, "WYJ");
  h.compensation = field(a, "KOM");
  // The column names count from 1 and the array from 0, so WEJ3, IND3 and REL3 land in related[2].
  for (int n = 1; n <= 7; ++n) {
    Related& r = h.related[std::size_t(n - 1)];
    r.table = field(a, "WEJ" + std::to_string(n));
    r.index = field(a, "IND" + std::to_string(n));
    r.relation = field(a, "REL" + std::to_string(n));
  }
  // Any non-blank text in DEFAULT sets the flag; what the text says does not matter.
  h.preselected = !field(a, "DEFAULT").empty();
  return h;
}

// Finds the list record of the name in the open list.
bool findName(xbase::Area& a, const std::string& name) {
  // Both sides are trimmed and put in upper case, so "abc " finds the record "ABC".
  const std::string want = text::asciiUpper(text::trim(name));
  int pos = a.fieldPos("NAZWA");
  if (pos == 0) return false;
  xbase::Area::Scan scan(a);
  // A match returns at once with the area standing on the record, because the callers go on with
  // the current record: headerOf reads it and deleteAlgorithm removes it. Records marked as
  // deleted are passed over.
  for (a.goTop(); !a.eof(); a.skip())
    if (!a.deleted() && text::asciiUpper(text::trim(a.raw(pos))) == want) return true;
  return false;
}


// Empty when the catalogue has no entry for the list or the entry has no folder. deleteAlgorithm
// joins file names straight onto the result, without adding a separator.
std::string algorithmFolder() {
  std::optional<data::CatalogueEntry> e = data::TAVOPREPARE(data::TAVOFILE(kListNumber));
  return e ? e->folder.value_or("") : std::string();
}

std::vector<std::string> algorithmNames() {
  std::string folder = localPath(algorithmFolder());
  std::vector<std::string> names;
  // An unknown or absent folder means that there are no algorithms; it is not reported as an
  // error.
  if (folder.empty() || !os::isDirectory(folder)) return names;
  // Cutting the four characters of the extension turns "sprz.alg" into "SPRZ". The upper case
  // matters beyond the sorting: descriptions compares these names with NAZWA in upper case.
  for (const std::string& f : os::listNoCase(folder, "*.ALG")) names.push_back(text::asciiUpper(f.substr(0, f.size() - 4)));
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<Header> loadHeader(const std::string& name) {
  data::SavedArea caller = data::SAREA();
  // The guard closes PAR and gives the caller's areas back on each return below. The header is
  // copied out of the record before that happens, so it does not depend on the open table.
  os::ScopeGuard back([&] {
    closeAlias("PAR");
    data::RAREA(caller);
  });
  xbase::Area* a = openList(true);
  // An unreadable list and a list without the name give the caller the same nullopt.
  if (!a || !findName(*a, name)) return std::nullopt;
  return headerOf(*a);
}

std::optional<std::vector<Row>> loadRows(const std::string& name, bool batch, std::string& error) {
  data::SavedArea caller = data::SAREA();
  // The name is passed neither to entryFile nor to TAVOOPEN, which get only the entry number. The
  // variable AZB is how it reaches them, so it has to be set before both calls.
  eval::varSet("AZB", Value(name));
  os::ScopeGuard back([&] {
    closeAlias("ALG");
    data::RAREA(caller);
  });
  const std::string file = entryFile(kRowsNumber);
  if (!fileExists(file)) {
    error = "Brak zbioru "_cp + file;
    return std::nullopt;
  }
  if (!data::TAVOOPEN(kRowsNumber, "ALG", batch ? "HSNE" : "HSN")) {
    error = "Błąd otwarcia zbioru "_cp + file;
    return std::nullopt;
  }
  xbase::Area& a = *xbase::workspace().find("ALG");
  std::vector<Row> rows;
  {
    xbase::Area::Scan scan(a);
    for (a.goTop(); !a.eof(); a.skip()) {
      if (a.deleted()) continue;
      Row r;
      // LP is kept untrimmed because the sort below compares it as stored. The row number is its
      // last four characters, trimmed: "    12" gives "12", and "100012" gives "0012".
      int lp = a.fieldPos("LP");
      r.lp = lp ? std::string(a.raw(lp)) : std::string();
      std::string last = r.lp.size() > 4 ? r.lp.substr(r.lp.size() - 4) : r.lp;
      r.number = text::trim(last);
      r.group = field(a, "GR");
      for (int i = 0; i < 3; ++i) r.conditions[std::size_t(i)] = field(a, "WAR" + std::to_string(i + 1));
      for (int i = 0; i < 12; ++i) r.columns[std::size_t(i)] = field(a, "A" + std::to_string(i + 1));
      rows.push_back(std::move(r));
    }
  }
  // The order of the rows file's index on LP.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) {
    // Both keys are padded to the longer length, so collateN can compare n characters without
    // running past the shorter one: "1" and "10" are compared as "1 " and "10". The stable sort
    // leaves rows with equal LP in file order.
    std::size_t n = std::max(x.lp.size(), y.lp.size());
    return xbase::collateN(text::padRight(x.lp, int(n)).data(), text::padRight(y.lp, int(n)).data(), n) < 0;
  });
  return rows;
}

// The header in the variables the header form edits, and back.
void headerToVariables(const std::string& name, const Header& h) {
  // Each as wide as its field of the list, so that the form can edit it whole.
  auto put = [](const std::string& n, const std::string& v, int width = 60) {
    // The width is a minimum: a text of 75 characters put with width 60 keeps its 75 and is not
    // cut.
    eval::varSet(n, Value(text::padRight(v, std::max(width, int(v.size())))));
  };
  eval::varSet("AZB", Value(name));
  put("R_OPIS_M", h.description, 40);
  put("R_WEJ", h.input);
  put("R_WEJI", h.inputIndex);
  put("R_WYJ", h.output);
  put("R_KOM", h.compensation, 1);
  put("R_POLKMIES", h.monthField, 30);
  put("R_POLAMIES", h.markField, 30);
  put("R_PRZYROST", h.onlyNew, 1);
  // Kept as a logical value, unlike the padded texts around it; headerFromVariables accepts it
  // only as such.
  eval::varSet("R_DEF", Value(h.preselected));
  for (int n = 1; n <= 7; ++n) {
    const Related& rel = h.related[std::size_t(n - 1)];
    put("R_WEJ" + std::to_string(n), rel.table);
    put("R_IND" + std::to_string(n), rel.index);
    put("R_REL" + std::to_string(n), rel.relation);
  }
}
Header headerFromVariables() {
  // Trimming undoes the padding of headerToVariables. A variable that is not set or holds no text
  // reads as empty. The names here and there must stay the same, or an item is lost on the way
  // back.
  auto get = [](const std::string& n) {
    std::optional<Value> v = eval::varValue(n);
    return v && v->isText() ? text::trim(v->text()) : std::string();
  };
  Header h;
  h.description = get("R_OPIS_M");
  h.input = get("R_WEJ");
  h.inputIndex = get("R_WEJI");
  h.output = get("R_WYJ");
  h.compensation = get("R_KOM");
  h.monthField = get("R_POLKMIES");
  h.markField = get("R_POLAMIES");
  h.onlyNew = get("R_PRZYROST");
  std::optional<Value> def = eval::varValue("R_DEF");
  h.preselected = def && def->isLogical() && def->logical();
  for (int n = 1; n <= 7; ++n) {
    Related& rel = h.related[std::size_t(n - 1)];
    rel.table = get("R_WEJ" + std::to_string(n));
    rel.index = get("R_IND" + std::to_string(n));
    rel.relation = get("R_REL" + std::to_string(n));
  }
  return h;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The chooser.

namespace {

using detail::algorithmNames;

// The descriptions of the names from the list (empty where it has none).
std::vector<std::string> descriptions(const std::vector<std::string>& names) {
  // The result runs parallel to the names, index by index, and has their length even when the list
  // cannot be read.
  std::vector<std::string> out(names.size());
  data::SavedArea caller = data::SAREA();
  os::ScopeGuard back([&] {
    detail::closeAlias("PAR");
    data::RAREA(caller);
  });
  xbase::Area* a = detail::openList(true);
  if (!a) return out;
  int name = a->fieldPos("NAZWA"), opis = a->fieldPos("OPIS_M");
  if (name == 0 || opis == 0) return out;
  xbase::Area::Scan scan(*a);
  for (a->goTop(); !a->eof(); a->skip()) {
    if (a->deleted()) continue;
    std::string n = text::asciiUpper(text::trim(a->raw(name)));
    // The names must come in upper case, as algorithmNames gives them, since only the record's
    // side is converted. When several records bear one name, the first description that is not
    // empty stays.
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == n && out[i].empty()) out[i] = text::trim(a->raw(opis));
  }
  return out;
}

// Deletes an algorithm: its list record under a record lock, then its rows
// file and index. False when the list record could not be dealt with.
bool deleteAlgorithm(const std::string& name) {
  data::SavedArea caller = data::SAREA();
  os::ScopeGuard back([&] {
    detail::closeAlias("PAR");
    data::RAREA(caller);
  });
  xbase::Area* a = detail::openList(false);
  if (!a || !detail::findName(*a, name)) {
    data::alert("W rejestrze PAR.wzo;nie znaleziono opisu algorytmu "_cp + name);
    return false;
  }
  // REMOVEREC is not told which area to work on, so the list is made the current one first.
  xbase::workspace().select(a->number());
  if (!data::REMOVEREC(false)) {
    data::alert("Zbiór PAR.wzo chwilowo niedostępny"_cp);
    return false;
  }
  // The deletion is committed while the record is still locked, and only then is the lock
  // released.
  a->commit();
  a->unlock();
  const std::string folder = detail::algorithmFolder();
  // The files go last: when the record is not found or cannot be removed, the returns above leave
  // them in place.
  detail::removeFile(folder + name + ".ALG");
  detail::removeFile(folder + name + ".NTX");
  return true;
}

// Creates the list when it is missing (the first algorithm of a folder).
bool ensureList() {
  // 143 is the same entry as kListNumber.
  if (data::TAVOOPEN(143, "PAR", "APC")) return true;
  data::alert("Błąd tworzenia zbioru algorytmów."_cp);
  return false;
}

}  // namespace

// Three outcomes: nullopt when nothing was chosen, an empty string when a new algorithm is to be
// created, otherwise the name picked.
std::optional<std::string> WYBOR(bool editKeys) {
  ZUX_PROCEDURE("WYBOR");
  std::vector<std::string> names = algorithmNames();
  if (names.empty()) {
    if (!editKeys) {
      data::alert("Brak zbiorów z algorytmami "_cp);
      return std::nullopt;
    }
    // With nothing to choose from, the editing caller is sent straight to creating an algorithm,
    // once the list to hold its header is there.
    if (!ensureList()) return std::nullopt;
    return std::string();
  }
  for (;;) {
    // Read again on each pass, so that the descriptions match the names after a deletion.
    std::vector<std::string> about = descriptions(names);
    std::vector<Value> rows;
    for (std::size_t i = 0; i < names.size(); ++i)
      rows.push_back(Value::array({Value(text::padRight(names[i], 8)), Value(text::padRight(about[i], 40))}));
    Value aRows = Value::array(rows);
    Value cols = Value::array({Value::array({Value("Nazwa"), Value("1")}), Value::array({Value("Opis"), Value("2")})});
    Value seek = Value::array({Value(""), Value(""), Value(1)});
    std::string keys = "Enter-wybór"_cp;
    if (editKeys) keys += "  Del-kasowanie  Ins-utworzenie nowego"_cp;
    keys += "  ESC- powrót"_cp;
    Value titles = Value::array({Value(" WYBÓR ALGORYTMU TWORZENIA PK "_cp), Value(""), Value(keys)});
    // What a key of the list did: 1 a new algorithm, 2 the algorithm of the row deleted.
    auto action = std::make_shared<int>(0);
    // The key blocks share these two values with the loop. They are made anew on each pass, so a
    // key pressed earlier is not acted on twice.
    auto chosenRow = std::make_shared<long>(0);
    std::vector<Value> keyList;
    if (editKeys) {
      // The block only notes the request; the work is done below, after the browse has returned.
      auto newOne = Value(eval::makeBlock([action](eval::Args& a) {
        *action = 1;
        a.set(2, Value(false));
        return Value();
      }));
      // The row comes from the first argument; anything but a number becomes 0, which the range
      // check below turns into showing the list again.
      auto del = Value(eval::makeBlock([action, chosenRow](eval::Args& a) {
        *action = 2;
        *chosenRow = a.size() > 0 && a[0].isNumber() ? long(a[0].number()) : 0;
        a.set(2, Value(false));
        return Value();
      }));
      keyList.push_back(Value::array({Value(console::K_INS), newOne}));
      // The space bar does the same as Ins.
      keyList.push_back(Value::array({Value(int(' ')), newOne}));
      keyList.push_back(Value::array({Value(console::K_DEL), del}));
    }
    long pick = ui::TAVOABROWSE(Value(), Value(), Value(), Value(), cols, seek, titles, aRows, 0, Value(),
                                Value::array(keyList));
    if (*action == 1) return std::string();
    if (*action == 2) {
      if (*chosenRow < 1 || *chosenRow > long(names.size())) continue;
      const std::string name = names[std::size_t(*chosenRow - 1)];
      // Only the second answer deletes; any other result leaves the algorithm alone.
      if (data::alert("Wciśnięto klawisz Del;Czy chcesz skasować algorytm "_cp + name + "?",
                      {"Rezygnacja", "Kasowanie"}) == 2)
        deleteAlgorithm(name);
      // The folder is read again whatever deleteAlgorithm returned, so the list shows what is
      // really there. When the last algorithm is gone the chooser ends as if nothing was picked.
      names = algorithmNames();
      if (names.empty()) return std::nullopt;
      continue;
    }
    // Rows count from 1, so row 1 is names[0]; a result outside the list counts as leaving without
    // a choice.
    if (pick < 1 || pick > long(names.size())) return std::nullopt;
    return names[std::size_t(pick - 1)];
  }
}

}  // namespace zux::generator
