/*
 * Opens the accounting tables for the rest of the program and makes the same openers callable by
 * name from the evaluator. A typical opener picks a folder, deletes index files when a rebuild is
 * asked for and hands a catalogue number to TAVOOPEN; some build or alter a CatalogueEntry and go
 * to DBFOPEN instead. A few then fill blank columns under a whole-file lock, and a refused lock
 * leaves the blanks without failing the opening. The selected work area is shared state: the
 * openers that fill columns hold a guard that leaves the new table selected on success and the
 * earlier area on failure.
 */
#include "data/openers.hpp"

#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"
#include "data/structures.hpp"
#include "data/workdir.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"

namespace zux::data {

using namespace zux::literals;
using eval::Value;

namespace {

std::string yearFolder() { return SETARCH("01_BA1"); }

// Deletes index files of a folder before an opening that rebuilds them; false when
// one stays.
bool deleteIndexes(const std::string& folder, std::initializer_list<std::string> files) {
  // Stops at the first file that cannot be deleted; those before it are already gone, and the
  // opener then returns false without opening the table. Names are joined to the folder as they
  // are, so the folder must end with its separator.
  for (const std::string& f : files)
    if (!deleteDataFile(folder + f)) return false;
  return true;
}

bool exists(const std::string& file) { return dataFileExists(file); }

// Puts the opener's own mode letters ahead of the caller's; the case of the letters is not
// changed.
std::string upperMode(const std::string& own, const std::string& mode) { return own + mode; }

// Null when no open table has this alias, so callers test the result. They pass the alias in upper
// case.
xbase::Area* areaNamed(const std::string& alias) { return xbase::workspace().find(alias); }

// A value that is not a date at all counts as empty too.
bool emptyDate(const Value& v) { return !v.isDate() || v.date().empty(); }

// Fills the empty values of a column in record order; `fill` gives the new value
// of the record (nothing: left as it is). The table must be locked whole.
template <class Fill>
void fillColumn(xbase::Area& a, const std::string& message, int every, Fill fill) {
  // Counts records walked, not records filled: with `every` at 100 the message is shown at records
  // 100, 200 and so on, and a table of 99 records shows none.
  long n = 0;
  // The walk follows the order in force. Callers set order 0 first, because writing to a key field
  // of the active index would move the record within the walk.
  for (a.goTop(); !a.eof(); a.skip()) {
    if (++n % every == 0) uiCmt(message);
    fill(a);
  }
}

// A cheap test that decides whether a whole column needs filling: only the first record in record
// order is read, so a table whose first record is filled is not walked. A missing column or an
// empty table gives false. When the column exists, the table is left in order 0 with the record
// pointer moved.
bool firstEmpty(xbase::Area& a, const char* field) {
  if (!a.fieldPos(field)) return false;
  a.setOrder(0);
  a.goTop();
  if (a.eof()) return false;
  Value v = a.get(field);
  // Text made only of spaces, or of no characters, is empty; other types go through the date test.
  return v.isText() ? v.text().find_first_not_of(' ') == std::string::npos : emptyDate(v);
}

const std::string kDateMessage = "Proszę czekać, wypełnianie pola data."_cp;

// The last day of the calendar month of the booking period.
void fillBookingDate(xbase::Area& a) {
  if (!firstEmpty(a, "DATA_K")) return;
  // LOCKFILE is given no area, so the table has to be the selected one before the call. The
  // selection stays there, and the calling opener's guard settles it.
  xbase::workspace().select(a.number());
  // Without the lock nothing is written and the opener still succeeds; the first record stays
  // blank, so the next opening tries again.
  if (!LOCKFILE(false)) return;
  // Worked out once from the current booking month, so each blank record gets the same date.
  // fillPostingDates differs: it takes the period from the record itself.
  eval::Date d = WEZ_DATA(Value(memmm()));
  a.setOrder(0);
  fillColumn(a, kDateMessage, 100, [&](xbase::Area& r) {
    if (emptyDate(r.get("DATA_K"))) r.put("DATA_K", Value(d));
  });
  // Written out before the lock is released, so that another station does not get the lock ahead
  // of the new values.
  a.commit();
  a.unlock();
}

// Copies the booking date into blank document dates, so it has to run after fillBookingDate; in
// the other order a record with both dates blank would copy a blank.
void fillDocumentDate(xbase::Area& a) {
  if (!firstEmpty(a, "DATA_DOW")) return;
  xbase::workspace().select(a.number());
  if (!LOCKFILE(false)) return;
  a.setOrder(0);
  fillColumn(a, kDateMessage, 100, [&](xbase::Area& r) {
    if (emptyDate(r.get("DATA_DOW"))) r.put("DATA_DOW", r.get("DATA_K"));
  });
  a.commit();
  a.unlock();
}

// Posting lines of old files: every empty booking date becomes the last day of the
// calendar month of the line's period, so that each line keeps a date inside its
// period; every empty document date becomes the booking date.
void fillPostingDates(xbase::Area& a) {
  // DATA_K alone decides whether the table is walked; blank document dates are filled only during
  // that walk.
  if (!firstEmpty(a, "DATA_K")) return;
  xbase::workspace().select(a.number());
  if (!LOCKFILE(false)) return;
  int order = a.order();
  a.setOrder(0);
  // Read once before the walk, since wezData needs it for each record's period.
  FiscalStart start = fiscalStart();
  fillColumn(a, kDateMessage, 50, [&](xbase::Area& r) {
    if (emptyDate(r.get("DATA_K"))) {
      // A record whose MM gives no period of 1 or more keeps its blank booking date.
      int period = periodOf(r.get("MM"));
      if (period >= 1) r.put("DATA_K", Value(wezData(period, start)));
    }
    // Reads DATA_K back after the step above, so a booking date just written is copied in the same
    // pass. The column is looked up first because a table may lack DATA_DOW.
    if (r.fieldPos("DATA_DOW") && emptyDate(r.get("DATA_DOW"))) r.put("DATA_DOW", r.get("DATA_K"));
  });
  a.commit();
  a.unlock();
  a.setOrder(order);
  a.goTop();
}

// Makes an entry for tables opened through DBFOPEN without a catalogue number of their own.
// Members not set here keep their defaults.
CatalogueEntry entryOf(int number, const std::string& alias, const std::string& folder, const std::string& dbf,
                       std::vector<IndexDef> indexes, FieldTemplate fields) {
  CatalogueEntry e;
  e.number = number;
  e.alias = alias;
  e.folder = folder;
  e.dbf = dbf;
  e.indexes = std::move(indexes);
  e.fields = std::move(fields);
  return e;
}

// The last, empty element is the fill expression. COMPARESTRU records no fill for an empty one, so
// a column added to an older table from this template stays blank.
FieldTemplate templateOf(const xbase::Structure& s) {
  FieldTemplate t;
  for (const auto& f : s) t.push_back({f.name, f.type, f.width, f.decimals, ""});
  return t;
}

}  // namespace

bool OPENKSO(bool reindex, std::optional<std::string> alias, const std::string& mode, bool trial) {
  std::string folder = yearFolder();
  // A trial set lives in a subfolder of the year's folder; index deletion and the opening without
  // an alias both use it.
  if (trial) folder += "PROBA\\";
  if (reindex) {
    std::string from = folder;
    // ZAM1 has three states here: unset and true both keep the year's folder, and only a value
    // that is set and false turns the deletion to the other folder.
    auto zam1 = globals::logical("ZAM1");
    if (!trial && zam1 && !*zam1) from = SETARCH("09_FIN");
    if (!deleteIndexes(from, {"KSO.NTX", "KSON.NTX"})) return false;
  }
  // A non-empty alias selects a different catalogue entry, 145, and passes no folder; an empty
  // alias counts as none.
  if (alias && !alias->empty()) return TAVOOPEN(145, *alias, mode);
  return TAVOOPEN(131, "KSO", mode, nullptr, folder);
}

bool OPENDEFP(bool reindex, const std::string& mode) {
  std::string folder = yearFolder();
  if (reindex && !deleteIndexes(folder, {"DEFPLK1.NTX", "DEFPLK2.NTX", "DEFPLK3.NTX"})) return false;
  return TAVOOPEN(122, {}, mode, nullptr, folder);
}

bool OPENSLOW(bool reindex, const std::string& mode) {
  std::string folder = yearFolder();
  if (reindex && !deleteIndexes(folder, {"SLOWNIK1.NTX", "SLOWNIK2.NTX"})) return false;
  return TAVOOPEN(147, {}, upperMode("A", mode), nullptr, folder);
}

bool OPENSDEF(bool reindex, const std::string& mode) {
  std::string folder = yearFolder();
  if (reindex && !deleteIndexes(folder, {"SLOWDEF1.NTX", "SLOWDEF2.NTX"})) return false;
  return TAVOOPEN(148, {}, upperMode("A", mode), nullptr, folder);
}

bool OPENSSPE(bool reindex, const std::string& mode) {
  std::string folder = yearFolder();
  if (reindex && !deleteIndexes(folder, {"SLOWSPE1.NTX", "SLOWSPE2.NTX"})) return false;
  return TAVOOPEN(149, {}, upperMode("A", mode), nullptr, folder);
}

bool OPENKOSZ(bool reindex, const std::string& mode) {
  std::string folder = yearFolder();
  if (reindex && !deleteIndexes(folder, {"KOSZTY.NTX"})) return false;
  return TAVOOPEN(130, {}, mode, nullptr, folder);
}

bool OPENPLANB(bool reindex, const std::string& mode) {
  std::string folder = yearFolder();
  if (reindex && !deleteIndexes(folder, {"PLANB.NTX"})) return false;
  return TAVOOPEN(231, {}, upperMode("A", mode), nullptr, folder);
}

bool OPENKONTAP(bool reindex, const std::string& mode) {
  std::string folder = yearFolder();
  // The index extension comes from the global IND; when that is not set the file deleted is
  // KONTAP.NTX.
  std::string ext = globals::text("IND").value_or("NTX");
  if (reindex && !deleteIndexes(folder, {"KONTAP." + ext})) return false;
  return TAVOOPEN(128, {}, upperMode("S", mode), nullptr, folder);
}

bool OPENNOWEKONT(bool reindex, std::optional<std::string> folderArg) {
  // Only an absent folder falls back to the year's; an empty string that is passed in is used as
  // it stands.
  std::string folder = folderArg ? *folderArg : yearFolder();
  if (reindex && !deleteIndexes(folder, {"NOWEKONT.NTX"})) return false;
  return TAVOOPEN(132, {}, "S", nullptr, folder);
}

bool OPENRDZN(const std::string& mode, std::optional<std::string> folder) {
  return TAVOOPEN(117, {}, upperMode("A", mode), nullptr, folder ? *folder : yearFolder());
}

bool OPENROZL(bool reindex, bool second, const std::string& mode) {
  if (second) {
    // The settlement register open a second time during posting, in the current year.
    auto e = TAVOPREPARE(TAVOFILE(138), "NOWEROZL");
    // This branch does not look at `reindex`; a second opening deletes no index files.
    if (!e) return false;
    // The changed number puts this copy in its own area, apart from the first. OPENDOW_PK,
    // OPENBLPOL with a name and OTWZB without a number use 502 as well, so do not count on two of
    // these tables being open together.
    e->number = 502;
    e->dbf = "ROZLICZ.DBF";
    return DBFOPEN(&*e, upperMode("AS", mode));
  }
  // Unlike its neighbours, this opener deletes no files for a reindex; it passes the request on as
  // the mode letter I.
  return TAVOOPEN(138, {}, reindex ? upperMode("I", mode) : mode, nullptr, yearFolder());
}

bool OPENOM(std::optional<std::string> alias, const std::string& mode, std::optional<std::string> folder) {
  int selected = xbase::workspace().current();  // selected again when the opener ends
  // The guard holds `selected` by reference, so the assignment near the end changes what it
  // selects. A return before that assignment goes back to the caller's area.
  os::ScopeGuard keep([&selected] { xbase::workspace().select(selected); });
  std::string a = alias && !alias->empty() ? *alias : std::string("OBRMC");
  if (!TAVOOPEN(133, a, mode, nullptr, folder ? *folder : yearFolder())) return false;
  // The alias is put in upper case for the lookup. If no area is found the dates are not filled,
  // but the opening still counts as done.
  if (xbase::Area* area = areaNamed(eval::upper(a))) fillPostingDates(*area);
  selected = xbase::workspace().current();
  return true;
}

// Works as OPENOM does, on entry 134 and always in the year's folder.
bool OPENOR(std::optional<std::string> alias, const std::string& mode) {
  int selected = xbase::workspace().current();  // selected again when the opener ends
  os::ScopeGuard keep([&selected] { xbase::workspace().select(selected); });
  std::string a = alias && !alias->empty() ? *alias : std::string("OBRROCZ");
  if (!TAVOOPEN(134, a, mode, nullptr, yearFolder())) return false;
  if (xbase::Area* area = areaNamed(eval::upper(a))) fillPostingDates(*area);
  selected = xbase::workspace().current();
  return true;
}

bool OPENKORBO(bool reindex) {
  std::string folder = SETARCH("01_DO1");
  // Tested before any index is deleted, so a missing table ends the call with a message and leaves
  // the folder untouched. The table is not created here.
  if (!exists(folder + "KORBO.DBF")) {
    alert("Brak dokumentów KBO."_cp);
    return false;
  }
  if (reindex && !deleteIndexes(folder, {"KORBO.NTX"})) return false;
  int selected = xbase::workspace().current();  // selected again when the opener ends
  os::ScopeGuard keep([&selected] { xbase::workspace().select(selected); });
  if (!TAVOOPEN(129, {}, {}, nullptr, folder)) return false;
  int area = xbase::workspace().current();
  fillBookingDate(xbase::workspace().area(area));
  // Set only after the fill, so on success the guard leaves this table selected.
  selected = area;
  return true;
}

bool OPENDOW_KB(bool reindex) {
  std::string folder = SETARCH("01_DO1");
  if (reindex && !deleteIndexes(folder, {"DOW_KBO.NTX"})) return false;
  return TAVOOPEN(123, {}, "AS", nullptr, folder);
}

bool OPENPACZ(bool reindex, std::optional<std::string> alias, const std::string& mode,
              std::optional<std::string> folderArg) {
  std::string folder = folderArg ? *folderArg : packageFolder();
  // Old index files go before a missing table is created, so with `reindex` a new package does not
  // meet the indexes of an earlier one.
  if (reindex && !deleteIndexes(folder, {"PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"})) return false;
  if (!exists(folder + "PACZKA.DBF") && !CREATE_PACZ(folder)) {
    warning("Nie można utworzyć zbioru - PACZKA."_cp);
    return false;
  }
  std::string a = alias && !alias->empty() ? *alias : std::string("PACZKA");
  // Shared by the two openings below, which must use the same alias, mode and folder.
  auto open = [&] { return TAVOOPEN(135, a, upperMode("O", mode), nullptr, folder); };
  int selected = xbase::workspace().current();  // selected again when the opener ends
  os::ScopeGuard keep([&selected] { xbase::workspace().select(selected); });
  if (!open()) return false;
  int number = xbase::workspace().current();
  {
    // The braces end this reference before its area is closed; after the second opening both the
    // area number and the reference are taken afresh.
    xbase::Area& p = xbase::workspace().area(number);
    // The booking dates come first because fillDocumentDate copies them.
    fillBookingDate(p);
    fillDocumentDate(p);
  }
  xbase::workspace().close(number);
  if (!open()) return false;
  number = xbase::workspace().current();
  xbase::Area& p = xbase::workspace().area(number);
  // The lock is asked for only when the first record has a blank journal. It is held while RDZN is
  // read and until the unlock at the end of this block.
  if (firstEmpty(p, "DZIENNIK") && LOCKFILE(false)) {
    // Noted before OPENRDZN, since afterwards the two cases look the same; it decides whether RDZN
    // is closed again.
    bool rdznOpen = areaNamed("RDZN") != nullptr;
    // If RDZN cannot be opened the three columns stay blank, yet the package is still unlocked and
    // the opener returns true.
    if (OPENRDZN()) {
      // The value used when no journal in RDZN begins with DZ.
      std::string journal = "DZ ";
      if (xbase::Area* r = areaNamed("RDZN")) {
        int order = r->order();
        r->setOrder(1);
        // Takes the first match in index order 1. The test is for a prefix: "DZ1" matches, "ADZ"
        // does not.
        for (r->goTop(); !r->eof(); r->skip())
          if (r->get("DZIENNIK").text().rfind("DZ", 0) == 0) {
            journal = r->get("DZIENNIK").text();
            break;
          }
        r->setOrder(order);
        // A table that was open before this call is left open, with its order put back.
        if (!rdznOpen) TAVOCLOSE(117);
      }
      // OPENRDZN moved the selection to its own table.
      xbase::workspace().select(number);
      // Record order makes the position numbers below follow the order of the records in the file.
      p.setOrder(0);
      long position = 0;
      fillColumn(p, "Proszę czekać, wypełnianie pól dziennik,nr_poz,kol_poz"_cp, 100, [&](xbase::Area& r) {
        // A line that already has a journal is skipped and uses up no number: for blank, "DZ1",
        // blank, the first and third records get NR_POZ 1 and 2.
        if (r.get("DZIENNIK").text().find_first_not_of(' ') != std::string::npos) return;
        r.put("DZIENNIK", Value(journal));
        r.put("NR_POZ", Value(int(++position)));
        r.put("KOL_POZ", Value(1));
      });
      p.commit();
    }
    p.unlock();
    p.setOrder(1);
    p.goTop();
  }
  selected = number;
  return true;
}

bool OPENDOW_PK(bool reindex, const std::string& mode, std::optional<std::string> folderArg) {
  std::string folder = folderArg ? *folderArg : packageFolder();
  if (reindex && !deleteIndexes(folder, {"DOW_PK.NTX"})) return false;
  // Columns come from STRUC_PKDOW and not from the catalogue. The FIELD-> prefix ties the key to
  // the current area and not to an alias.
  CatalogueEntry e = entryOf(502, "DOWOD", folder, "DOW_PK.DBF", {{"DOW_PK.NTX", "FIELD->NRDOW"}},
                             templateOf(STRUC_PKDOW()));
  return DBFOPEN(&e, mode + "X");
}

bool OPENBLPOL(bool reindex, std::optional<std::string> folderArg, std::optional<std::string> name) {
  std::string folder = folderArg ? *folderArg : packageFolder();
  // Chosen before the deletion so that the files deleted are those the opening below will use,
  // with or without a name.
  std::string base = name && !name->empty() ? *name : std::string("BLPOL");
  if (reindex && !deleteIndexes(folder, {base + ".ntx", base + "1.ntx"})) return false;
  if (!name || name->empty()) return TAVOOPEN(121, {}, "AS", nullptr, folder);
  // Starts from the catalogue entry to keep its columns and index keys, and replaces only number,
  // alias, folder and file names. The name "ABC" gives ABC.dbf, ABC.ntx and ABC1.ntx under the
  // alias ABC.
  auto e = TAVOFILE(121);
  if (!e) return false;
  e->number = 502;
  e->alias = *name;
  e->folder = folder;
  e->dbf = *name + ".dbf";
  if (e->indexes.size() >= 2) {
    e->indexes[0].file = *name + ".ntx";
    e->indexes[1].file = *name + "1.ntx";
  }
  return DBFOPEN(&*e, "AS");
}

// Posting's work tables live in this process's own folder.
bool OPENRMC() { return TAVOOPEN(137, {}, "IS", nullptr, workTableFolder()); }

bool OPENFROB(bool reindex) {
  if (reindex && !deleteIndexes(workTableFolder(), {"FROB.NTX"})) return false;
  return TAVOOPEN(126, {}, "IS", nullptr, workTableFolder());
}

bool OPENRRR() { return TAVOOPEN(139, {}, "S", nullptr, workTableFolder()); }

bool OPENROBFK() { return TAVOOPEN(146, {}, "SX"); }

bool OTWZB(const std::string& name, const std::string& alias, std::optional<int> number, const std::string& mode,
           const std::string& key, const xbase::Structure& structure, bool archive) {
  // When classFolder gives nothing, the folder is empty and the entry holds a bare file name.
  std::string folder = archive ? yearFolder() : classFolder("01_BA1").value_or("");
  bool hasExt = name.find('.') != std::string::npos;
  // Cut at the first dot: "ABC.DAT" keeps that name for the table and gets the index ABC.NTX,
  // while "ABC" becomes ABC.DBF with the same index.
  std::string base = hasExt ? name.substr(0, name.find('.')) : name;
  std::vector<IndexDef> indexes;
  // An empty key means a table without an index.
  if (!key.empty()) indexes.push_back({base + ".NTX", key});
  CatalogueEntry e = entryOf(number.value_or(502), alias, folder, hasExt ? name : name + ".DBF", std::move(indexes),
                             templateOf(structure));
  return DBFOPEN(&e, "A" + mode);
}

bool OPENORR(const std::string& mode) {
  // The key names the alias OBRROB, so the alias passed here cannot change without the key.
  return OTWZB("OBRROB", "OBRROB", 502, "E" + mode, "OBRROB->mm+OBRROB->nrdow", STRUC_ROB(), true);
}

// The key is bound to the alias GROSZKSO in the same way. With `archive` false the folder comes
// from classFolder and not from the year's folder.
bool OPENGKSO() { return OTWZB("GROSZKSO", "GROSZKSO", 118, "E", "GROSZKSO->KONTO", STRUC_GKSO(), false); }

bool OPENGROZ() {
  return OTWZB("GROSZROZ", "GROSZROZ", 119, "E", "FIELD->KONTO+FIELD->FAKTURA+FIELD->RRMM+FIELD->NRDOW", STRUC_GROZ(),
               false);
}

bool ARCHOPEN(int number, const std::string& alias, const std::string& mode, const PrepareFiles* files,
              std::optional<std::string> path) {
  return TAVOOPEN(number, alias, mode, files, path ? *path : yearFolder());
}

bool ARCHOPENALL(const std::vector<int>& numbers, const std::string& mode) {
  return TAVOOPENALL(numbers, mode, yearFolder());
}

// ---------------------------------------------------------------------------

namespace {

using eval::Args;

// Treats an empty text, or a value of another type, as an argument not given, so the opener's
// default applies.
std::optional<std::string> optText(const Args& a, std::size_t i) {
  return a[i].isText() && !a[i].text().empty() ? std::optional<std::string>(a[i].text()) : std::nullopt;
}
std::string textArg(const Args& a, std::size_t i) { return a[i].isText() ? a[i].text() : std::string(); }
// The reindex flag: any value that is not empty.
bool flag(const Args& a, std::size_t i) { return !a[i].empty(); }

}  // namespace

// Each row turns evaluator arguments into an opener's typed parameters and wraps the result.
// Positions are read without checking how many arguments came. OPENROZL goes by the type of its
// second argument: a logical value, true or false, asks for the second opening. OPENNOWEKONT's
// folder cannot be given from here.
constexpr eval::FnRow kOpenerFunctions[] = {
    {"OPENKSO", [](Args& a) { return Value(OPENKSO(flag(a, 0), optText(a, 1), textArg(a, 2), a[3].logical())); }},
    {"OPENDEFP", [](Args& a) { return Value(OPENDEFP(flag(a, 0), textArg(a, 1))); }},
    {"OPENSLOW", [](Args& a) { return Value(OPENSLOW(flag(a, 0), textArg(a, 1))); }},
    {"OPENSDEF", [](Args& a) { return Value(OPENSDEF(flag(a, 0), textArg(a, 1))); }},
    {"OPENSSPE", [](Args& a) { return Value(OPENSSPE(flag(a, 0), textArg(a, 1))); }},
    {"OPENKOSZ", [](Args& a) { return Value(OPENKOSZ(flag(a, 0), textArg(a, 1))); }},
    {"OPENPLANB", [](Args& a) { return Value(OPENPLANB(flag(a, 0), textArg(a, 1))); }},
    {"OPENKONTAP", [](Args& a) { return Value(OPENKONTAP(flag(a, 0), textArg(a, 1))); }},
    {"OPENNOWEKONT", [](Args& a) { return Value(OPENNOWEKONT(flag(a, 0))); }},
    {"OPENRDZN", [](Args& a) { return Value(OPENRDZN(textArg(a, 0), optText(a, 1))); }},
    {"OPENROZL", [](Args& a) { return Value(OPENROZL(flag(a, 0), a[1].isLogical(), textArg(a, 2))); }},
    {"OPENOM", [](Args& a) { return Value(OPENOM(optText(a, 0), textArg(a, 1), optText(a, 2))); }},
    {"OPENOR", [](Args& a) { return Value(OPENOR(optText(a, 0), textArg(a, 1))); }},
    {"OPENKORBO", [](Args& a) { return Value(OPENKORBO(flag(a, 0))); }},
    {"OPENDOW_KB", [](Args& a) { return Value(OPENDOW_KB(flag(a, 0))); }},
    {"OPENPACZ", [](Args& a) { return Value(OPENPACZ(flag(a, 0), optText(a, 1), textArg(a, 2), optText(a, 3))); }},
    {"OPENDOW_PK", [](Args& a) { return Value(OPENDOW_PK(flag(a, 0), textArg(a, 1), optText(a, 2))); }},
    {"OPENBLPOL", [](Args& a) { return Value(OPENBLPOL(flag(a, 0), optText(a, 1), optText(a, 2))); }},
    {"OPENRMC", [](Args&) { return Value(OPENRMC()); }},
    {"OPENFROB", [](Args& a) { return Value(OPENFROB(flag(a, 0))); }},
    {"OPENRRR", [](Args&) { return Value(OPENRRR()); }},
    {"OPENROBFK", [](Args&) { return Value(OPENROBFK()); }},
    {"OPENORR", [](Args& a) { return Value(OPENORR(textArg(a, 0))); }},
    {"OPENGKSO", [](Args&) { return Value(OPENGKSO()); }},
    {"OPENGROZ", [](Args&) { return Value(OPENGROZ()); }},
    {"ARCHOPEN",
     [](Args& a) {
       // Lives until ARCHOPEN returns, because only its address is passed on.
       PrepareFiles files;
       bool withFiles = false;
       if (auto f = a[3].array()) {
         // An array of any length sends the file names along, even an empty one; without an array
         // ARCHOPEN gets a null pointer. The expected shape is the table name, then an array of
         // index names.
         withFiles = true;
         if (!f->items.empty() && f->items[0].isText()) files.dbf = f->items[0].text();
         if (f->items.size() > 1)
           if (auto list = f->items[1].array())
             for (const auto& n : list->items) files.ntx.push_back(n.text());
       }
       return Value(
           ARCHOPEN(int(a[0].number()), textArg(a, 1), textArg(a, 2), withFiles ? &files : nullptr, optText(a, 4)));
     }},
    {"ARCHOPENALL",
     [](Args& a) {
       // Items that are not numbers are dropped, and an argument that is not an array gives an
       // empty list.
       std::vector<int> numbers;
       if (auto arr = a[0].array())
         for (const auto& v : arr->items)
           if (v.isNumber()) numbers.push_back(int(v.number()));
       return Value(ARCHOPENALL(numbers, textArg(a, 1)));
     }},
    {"OTWZB",
     [](Args& a) {
       // Each column is an array of name, type, width and optionally decimals; an item with fewer
       // than three elements is left out.
       xbase::Structure s;
       if (auto arr = a[5].array())
         for (const auto& item : arr->items)
           if (auto f = item.array(); f && f->items.size() >= 3) {
             xbase::FieldDef d;
             d.name = f->items[0].text();
             // Only the first character counts, so "Numeric" gives N; an empty type becomes C.
             d.type = f->items[1].text().empty() ? 'C' : f->items[1].text()[0];
             d.width = int(f->items[2].number());
             if (f->items.size() > 3) d.decimals = int(f->items[3].number());
             s.push_back(d);
           }
       // Without a number the opener falls back to 502.
       std::optional<int> number = a[2].isNumber() ? std::optional<int>(int(a[2].number())) : std::nullopt;
       return Value(OTWZB(textArg(a, 0), textArg(a, 1), number, textArg(a, 3), textArg(a, 4), s, a[6].logical()));
     }},
};

void registerOpenerFunctions() { eval::registerFunctions(kOpenerFunctions); }

}  // namespace zux::data
