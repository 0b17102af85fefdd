/*
 * Keeps a trail of record changes as rows of an audit table. For an edit, REJZMIA_START copies the
 * fields, the caller writes, REJZMIA_END lists those that differ, and REJZMIA_ZAP passes the list
 * to ZAPRZ with the identity WSTAWRZ reads; the same area and record must stay current throughout.
 * Additions and deletions need only REJZMIA_ZAP, and memo texts have REJMEMO. ZMIAINI has to run
 * first, since the switch it sets, guarded by a mutex with the lists and the user function,
 * decides whether these calls record anything. ZAPRZ itself does not consult the switch.
 */
#include "data/audit.hpp"

#include <fstream>
#include <mutex>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/globals.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/utils.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"

namespace zux::data {

using eval::Value;
using zux::text::trim;

namespace {

constexpr int kLastCatalogueArea = 501;
constexpr std::size_t kListChars = 1000;

// The lists are kept as the raw text of their files and searched as text, not split into names.
// The mutex covers every other member.
struct AuditState {
  std::mutex mu;
  bool active = false;
  std::string added, changed, deleted;  // lower case
  AuditUserFn user;
};
AuditState& state() {
  static AuditState s;
  return s;
}

std::string lowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// An unresolvable path becomes an empty string, which the callers treat like a file that is not
// there.
std::string localPath(const std::string& text) {
  auto p = os::resolve(text);
  return p ? *p : std::string();
}

// The first 1000 characters of a list file without its line end, trimmed. The
// files are written by hand: a last line may end in CR LF, LF or nothing (and an
// editor of old may add an end-of-file mark), so only such characters are taken
// off the end, never a letter of the last name.
std::string readList(const std::string& name) {
  std::string path = localPath(std::string(kAuditFolder) + name);
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  // A missing file gives an empty list, which auditWatched reads as every table being watched, not
  // as none.
  if (!in) return {};
  std::string text(kListChars, '\0');
  in.read(text.data(), static_cast<std::streamsize>(kListChars));
  // The buffer starts at its full 1000 characters; cutting it to the count read keeps the unused
  // zero bytes out of the list.
  text.resize(static_cast<std::size_t>(in.gcount()));
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '\x1a')) text.pop_back();
  return lowerAscii(trim(text));
}

// The bare lower-case name, in the case the lists are kept in: a path ending in "/FAKTURY.DBF"
// gives "faktury".
std::string tableNameOf(const xbase::Area& a) {
  std::string p = a.path();
  auto slash = p.find_last_of('/');
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  auto dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return lowerAscii(name);
}

// A field of an area as text: texts as they are, numbers with their own width
// (or the given one), dates as yyyymmdd; "" when the table has no such field.
std::string fieldText(xbase::Area& a, const char* name, int width = -1, int decimals = 0) {
  int pos = a.fieldPos(name);
  if (pos == 0) return {};
  Value v = a.get(pos);
  if (v.isNumber()) return width > 0 ? eval::strNumber(v.number(), width, decimals) : eval::strValue(v);
  if (v.isDate()) return eval::dtos(v.date());
  if (v.isLogical()) return v.logical() ? "T" : "F";
  return v.isText() ? v.text() : std::string();
}

std::string fieldOfAlias(const char* alias, const char* name) {
  xbase::Area* a = xbase::workspace().find(alias);
  return a && a->used() ? fieldText(*a, name) : std::string();
}

std::string variableText(const char* name) {
  if (!eval::varExists(name)) return {};
  Value v = eval::varGet(name);
  if (v.isNumber()) return eval::strValue(v);
  return v.isText() ? v.text() : auditText(v);
}

bool oneOf(const std::string& s, std::initializer_list<const char*> list) {
  for (const char* x : list)
    if (s == x) return true;
  return false;
}

// Null means there is nothing to audit: no table is open in the current area, or its number is
// above 501.
xbase::Area* currentCatalogueArea() {
  xbase::Workspace& ws = xbase::workspace();
  int n = ws.current();
  if (n < 1 || n > kLastCatalogueArea || !ws.used(n)) return nullptr;
  return &ws.area(n);
}

bool sameValue(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  if (a.isText()) return a.text() == b.text();
  if (a.isNumber()) return a.number() == b.number();
  if (a.isDate()) return a.date() == b.date();
  if (a.isLogical()) return a.logical() == b.logical();
  // Two empty values are equal; values of a type not handled above, such as arrays, count as
  // different.
  return a.isNil();
}

std::string cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

}  // namespace

// ZAPRZ cuts its texts to these widths, so a width changed here has to be changed there too.
xbase::Structure auditTableStructure() {
  return {{"NAZWAZB", 'C', 8, 0}, {"SYMBOL", 'C', 20, 0}, {"MAG", 'C', 3, 0},    {"POZYCJA", 'C', 5, 0},
          {"DATA_ZM", 'D', 8, 0}, {"GODZ_ZM", 'C', 8, 0}, {"UZYTKC", 'C', 2, 0}, {"POLE", 'C', 20, 0},
          {"INFO", 'C', 40, 0},   {"PRZED", 'C', 40, 0},  {"PO", 'C', 40, 0},    {"NRREK", 'N', 8, 0}};
}

void ZMIAINI() {
  AuditState& s = state();
  bool active = auditTableExists();
  std::string a, d, k;
  // Without the table no list is read.
  if (active) {
    // The file letters are the kinds used everywhere below: A fills the changed list, D the added
    // one, K the deleted one.
    a = readList("listaZbA.txt");
    d = readList("listaZbD.txt");
    k = readList("listaZbK.txt");
  }
  // Taken only after the files are read, so other threads wait for the assignments and not for the
  // disk.
  std::lock_guard lock(s.mu);
  s.active = active;
  s.changed = std::move(a);
  s.added = std::move(d);
  s.deleted = std::move(k);
}

bool auditActive() {
  std::lock_guard lock(state().mu);
  return state().active;
}

// Returns a copy, so the caller can search the list after the lock is released. An unknown kind
// gives an empty text.
std::string auditList(char kind) {
  AuditState& s = state();
  std::lock_guard lock(s.mu);
  switch (std::toupper(static_cast<unsigned char>(kind))) {
    case 'A': return s.changed;
    case 'D': return s.added;
    case 'K': return s.deleted;
    default: return {};
  }
}

void resetAudit() {
  AuditState& s = state();
  std::lock_guard lock(s.mu);
  s.active = false;
  s.added.clear();
  s.changed.clear();
  s.deleted.clear();
}

// The name is sought anywhere in the list's text, so it does not matter how names are separated,
// and a list holding "fakturyp" covers "faktury" as well.
bool auditWatched(const std::string& table, char kind) {
  std::string list = auditList(kind);
  return list.empty() || list.find(lowerAscii(trim(table))) != std::string::npos;
}

// The form written to PRZED and PO. A logical false is "N" here, while fieldText gives "F" for the
// identity columns.
std::string auditText(const Value& v) {
  switch (v.type()) {
    case eval::Type::Text: return v.text();
    case eval::Type::Number: return eval::strNumber(v.number(), 15, 4);
    case eval::Type::Date: return eval::dtoc(v.date());
    case eval::Type::Logical: return v.logical() ? "T" : "N";
    default: return {};
  }
}

// The result is true on every path, so auditing does not hold up the caller's edit. With the trail
// off or the table not watched the snapshot is not touched, and one left unset makes REJZMIA_END
// do nothing.
bool REJZMIA_START(std::optional<AuditSnapshot>& snapshot, char kind) {
  if (!auditActive()) return true;
  xbase::Area* a = currentCatalogueArea();
  if (!a || !auditWatched(tableNameOf(*a), kind)) return true;
  AuditSnapshot values;
  values.reserve(std::size_t(a->fieldCount()));
  for (int i = 1; i <= a->fieldCount(); ++i) values.push_back(a->get(i));
  snapshot = std::move(values);
  return true;
}

// Call it after the new values are in the record and before the area or record changes.
// Differences are appended, so entries already in the list stay.
void REJZMIA_END(const std::optional<AuditSnapshot>& snapshot, std::vector<AuditChange>& changes) {
  if (!snapshot) return;
  xbase::Area* a = currentCatalogueArea();
  if (!a) return;
  // Fields are paired by position, field 3 with snapshot item 2; the smaller count keeps the index
  // inside both when the structures differ in length.
  int n = std::min(a->fieldCount(), int(snapshot->size()));
  for (int i = 1; i <= n; ++i) {
    Value now = a->get(i);
    const Value& was = (*snapshot)[std::size_t(i - 1)];
    if (!sameValue(was, now)) changes.push_back({a->fieldName(i), was, now});
  }
}

// Works out how the current record is named in the trail. The first matching branch wins, with
// some branches going by the upper-case alias and others by the lower-case table name, so moving a
// branch can change the result. A record that fits none gets an empty identity.
AuditIdentity WSTAWRZ() {
  AuditIdentity r;
  xbase::Workspace& ws = xbase::workspace();
  if (!ws.used(ws.current())) return r;
  xbase::Area& a = ws.area();
  std::string al = eval::upper(a.alias());
  std::string nm = tableNameOf(a);
  auto f = [&](const char* name, int width = -1, int decimals = 0) { return fieldText(a, name, width, decimals); };
  if (oneOf(al, {"KC", "HP"})) {
    r.symbol = f("SWW");
    if (al == "KC") r.info = f("STANAKT", 10, 4);
  } else if (oneOf(al, {"KM", "KMR"})) {
    r.symbol = f("SWW");
    r.kind2 = f("MAGAZYN");
  } else if (al == "SUBI") {
    r.symbol = f("SWW") + " " + f("SUBSTYTUT");
  } else if (oneOf(al, {"OB", "DO", "OBP", "DOP"})) {
    r.symbol = f("RODZDOK") + f("PRZYROZ") + " " + f("NRDOK");
    r.kind2 = f("MAGAZYN");
    if (oneOf(al, {"OBP", "DOP"})) r.position = f("POZYCJA");
  } else if (oneOf(al, {"KL", "RO", "HI"})) {
    r.symbol = f("KLIENT");
  } else if (al == "KLOS") {
    r.symbol = f("KLIENT") + " " + f("NAZWISKO");
  } else if (oneOf(al, {"ZP", "ZPP"})) {
    r.symbol = f("NRZP");
  } else if (oneOf(nm, {"faktury", "fakturyp"})) {
    r.symbol = f("FAKTURA");
    // Alias FP occurs in this branch and the next, so the table name has to choose between them
    // before the alias is tested.
    if (al == "FP") {
      r.position = f("POZYCJA");
      r.extra = f("INDEKS");
    }
  } else if (oneOf(nm, {"dostawy", "dostawyp"})) {
    r.symbol = f("DOSTAWA");
    if (al == "FP") {
      r.position = f("POZYCJA");
      r.extra = f("SWW");
    }
  } else if (oneOf(nm, {"umowy", "umowyp", "zamow", "zamowp", "profor", "proforp"})) {
    r.symbol = f("UMOWA");
    if (oneOf(al, {"UMOWYP", "PROFORP"})) {
      r.position = f("POZYCJA");
      r.extra = f("INDEKS");
    }
  } else if (oneOf(al, {"PRACOW", "RODZINA", "POPS", "POPI", "POPZ", "KZP", "ABSENC", "URLOP", "PLASUM"})) {
    r.symbol = f("NREWID");
  } else if (al == "PLKARTAP") {
    r.symbol = f("NRRAP") + " " + f("NREWID");
    r.info = f("DATAW") + " " + f("NRNAP") + " " + f("NRKAWY");
  } else if (nm == "kasy" && al == "KA") {
    r.symbol = f("KASA");
  } else if (oneOf(nm, {"rapp", "rapn", "rapm", "rape"}) && oneOf(al, {"PRORAPS", "PRORAP", "PRORAPM", "PRORAPE"})) {
    r.symbol = f("NRRAP");
    if (nm == "rapm") {
      r.position = f("NRPOZ");
      r.extra = f("NRMAG") + " " + f("NRDOK");
    } else if (nm == "rapp") {
      r.extra = f("NRMAG") + " " + f("SYMBOL");
    } else if (nm == "rape") {
      r.extra = f("SYMBOL");
    }
  } else if (oneOf(nm, {"techn", "technp", "techncz"})) {
    r.symbol = f("NRTECH") + " " + f("SWW");
    if (nm == "technp") {
      r.kind2 = f("MAGW");
      // The width applies only to a number, which then always takes 4 characters; a text field
      // comes back as it is.
      r.position = f("POZYCJA", 4);
      r.extra = f("SWWE");
    } else if (nm == "techncz") {
      r.extra = f("SYMBOLCZ");
    }
  } else if (al == "DOBR") {
    r.symbol = f("IDENT") + f("DOKUMENT");
    r.kind2 = f("RODZAJ");
  } else if (al == "DEKR") {
    r.symbol = f("NRDOW") + " " + f("NR_POZ", 6) + "/" + f("KOL_POZ", 4);
  } else if (al == "KL_CEN") {
    r.symbol = f("INDEKS");
    r.extra = f("KLIENT");
  } else if (al == "SNA") {
    // The symbol comes from the record current in another open table and the position from an
    // evaluator variable, so both must be set before the call; whichever is absent gives an empty
    // text.
    r.symbol = fieldOfAlias("NA", "NRNAP");
    r.position = variableText("R_NRPOZ");
  } else if (al == "NA") {
    r.symbol = variableText("R_NRNAP");
  } else if (al == "KUK") {
    r.symbol = f("SYMBKUK");
    r.extra = f("NAZWA");
    r.info = f("NRSERKUK");
  } else if (al == "KLIMIT") {
    r.symbol = f("KLIENT");
  }
  return r;
}

// Writes the trail for the current record, so it must run while that record is still the one
// selected. An unknown kind writes nothing, and so does kind A without differences.
void REJZMIA_ZAP(std::vector<AuditChange> changes, char kind) {
  if (!auditActive()) return;
  xbase::Area* a = currentCatalogueArea();
  if (!a) return;
  kind = char(std::toupper(static_cast<unsigned char>(kind)));
  if (kind == 'A' && changes.empty()) return;
  if (kind != 'A' && kind != 'D' && kind != 'K') return;
  AuditIdentity id = WSTAWRZ();
  // An addition or a deletion is one marker row, whatever list the caller passed: the marker
  // stands in the field column and the identity's extra text in the before column.
  if (kind == 'D') changes = {{"DOPISANO", Value(id.extra), Value("")}};
  if (kind == 'K') changes = {{"SKASOWANO", Value(id.extra), Value("")}};
  ZAPRZ(changes, tableNameOf(*a), id.symbol, id.kind2, id.position, id.info, double(a->recno()));
}

void REJZMIA_NOWY() {
  if (!auditActive()) return;
  xbase::Workspace& ws = xbase::workspace();
  int n = ws.current();
  // Only work areas 37 and 73 record new rows this way; for 73 the symbol is read from the table
  // open as KMP instead of the record itself.
  if ((n != 37 && n != 73) || !ws.used(n)) return;
  xbase::Area& a = ws.area();
  std::string symbol = n == 73 ? fieldOfAlias("KMP", "SWW") : WSTAWRZ().symbol;
  ZAPRZ({{"NOWY", Value("REKORD"), Value("")}}, tableNameOf(a), symbol, "", "", "", double(a.recno()));
}

// Must run before the new memo text is stored, because the old text is read from the table here.
// The area number selects the memo field, and any area not listed is ignored.
void REJMEMO(int area, const std::string& newText) {
  if (!auditActive()) return;
  const char* field = nullptr;
  const char* symbolField = "KLIENT";
  switch (area) {
    case 33: field = "OPIS"; break;
    case 34:
    case 35: field = "TRESC"; break;
    case 89:
      field = "TRESC";
      symbolField = "SWW";
      break;
    default: return;
  }
  xbase::Workspace& ws = xbase::workspace();
  if (!ws.used(area)) return;
  xbase::Area& a = ws.area(area);
  if (!auditWatched(tableNameOf(a), 'A')) return;
  Value old = a.fieldPos(field) ? a.get(field) : Value("");
  // Saving a memo without altering it leaves no row.
  if (old.isText() && old.text() == newText) return;
  xbase::AreaScope scope(area);
  ZAPRZ({{std::string(field) + "-memo", old, Value(newText)}}, tableNameOf(a), fieldText(a, symbolField), "", "", "",
        double(a.recno()));
}

bool auditTableExists() {
  std::string table = localPath(std::string(kAuditFolder) + kAuditTable);
  return !table.empty() && os::exists(table);
}

// Returns the work area of the opened table, or 0 on failure; the two cannot be confused, since
// FIRSTWORKAREA starts at 5.
int openAuditTable() {
  // The caller's error flag is its own: a trail that cannot be opened says nothing.
  std::optional<Value> blad;
  if (eval::varExists("BLAD")) blad = eval::varGet("BLAD");
  // The entry names its work area itself, also in the dynamic work-area mode.
  bool dynamic = GETOPENMODE();
  if (dynamic) GETOPENMODE(false);
  CatalogueEntry e;
  e.number = FIRSTWORKAREA();
  e.alias = "RZ";
  e.folder = kAuditFolder;
  e.dbf = kAuditTable;
  bool opened = DBFOPEN(&e, "EP");
  if (dynamic) GETOPENMODE(true);
  // Put back only if the variable existed before the opening.
  if (blad) globals::set("BLAD", *blad);
  return opened ? e.number : 0;
}

// Adds one row per change, opening the audit table for this call alone. No changes count as
// success and open nothing. False means that the table did not open or a row could not be added;
// rows written before that stay.
bool ZAPRZ(const std::vector<AuditChange>& changes, const std::string& table, const std::string& symbol,
           const std::string& kind2, const std::string& position, const std::string& info, double record) {
  if (changes.empty()) return true;
  xbase::Workspace& ws = xbase::workspace();
  const int previous = ws.current();
  int area = openAuditTable();
  if (!area) {
    ws.select(previous);
    return false;
  }
  // Closes the table and reselects the caller's area on every way out, exceptions included. The
  // error from closing is caught because one leaving a destructor would end the program, and the
  // selection stands after the try block so that it happens even then.
  struct Back {
    xbase::Workspace& ws;
    int area;
    int previous;
    ~Back() {
      try {
        ws.close(area);
      } catch (const eval::RuntimeError&) {
      }
      ws.select(previous);
    }
  } back{ws, area, previous};
  std::string user;
  {
    AuditState& s = state();
    std::lock_guard lock(s.mu);
    // Called with the mutex held, so the user function must not call back into anything here that
    // locks it, such as auditActive. With no function set the user column stays blank.
    if (s.user) user = s.user();
  }
  // Read once, so all rows of one call carry the same date and time.
  const ClockStamp now = clockNow();
  xbase::Area& rz = ws.area(area);
  bool all = true;
  for (const AuditChange& c : changes) {
    if (!ADDREC(false)) {
      all = false;
      break;
    }
    rz.put("NAZWAZB", Value(cut(table, 8)));
    rz.put("SYMBOL", Value(cut(symbol, 20)));
    rz.put("MAG", Value(cut(kind2, 3)));
    rz.put("POZYCJA", Value(cut(position, 5)));
    rz.put("DATA_ZM", Value(now.date));
    rz.put("GODZ_ZM", Value(now.time));
    rz.put("UZYTKC", Value(cut(user, 2)));
    rz.put("POLE", Value(cut(c.field, 20)));
    rz.put("INFO", Value(cut(info, 40)));
    rz.put("PRZED", Value(cut(auditText(c.before), 40)));
    rz.put("PO", Value(cut(auditText(c.after), 40)));
    rz.put("NRREK", Value(record, 8, 0));
    // Each row is committed while its lock is still held and released before the next is added.
    rz.commit();
    rz.unlock();
  }
  return all;
}

void setAuditUser(AuditUserFn fn) {
  std::lock_guard lock(state().mu);
  state().user = std::move(fn);
}

// The reverse of auditChangesValue: each item is an array of field, before and after. Items that
// are no arrays are dropped, a field name that is no text becomes empty, and absent values stay
// empty.
std::vector<AuditChange> auditChangesFrom(const Value& v) {
  std::vector<AuditChange> out;
  if (!v.isArray()) return out;
  for (const Value& item : v.array()->items) {
    if (!item.isArray()) continue;
    const auto& it = item.array()->items;
    AuditChange c;
    c.field = !it.empty() && it[0].isText() ? it[0].text() : std::string();
    if (it.size() > 1) c.before = it[1];
    if (it.size() > 2) c.after = it[2];
    out.push_back(std::move(c));
  }
  return out;
}

Value auditChangesValue(const std::vector<AuditChange>& changes) {
  std::vector<Value> items;
  for (const auto& c : changes) items.push_back(Value::array({Value(c.field), c.before, c.after}));
  return Value::array(std::move(items));
}

namespace {

// An empty text becomes a blank, a kind for which REJZMIA_ZAP writes nothing.
char kindOf(const std::string& s) { return s.empty() ? ' ' : s[0]; }

// The snapshot is a reference because the evaluator's variable carries it, as an array, from this
// call to endFn.
bool startFn(Value& snapshot, const std::string& kind) {
  std::optional<AuditSnapshot> s;
  if (snapshot.isArray()) s = snapshot.array()->items;
  bool r = REJZMIA_START(s, kindOf(kind));
  if (s) snapshot = Value::array(*s);
  return r;
}

Value endFn(const Value& snapshot, Value& changes) {
  std::optional<AuditSnapshot> s;
  if (snapshot.isArray()) s = snapshot.array()->items;
  // The list is read back first, so differences from several calls gather in one variable; it is
  // an array afterwards even when nothing differed.
  std::vector<AuditChange> list = auditChangesFrom(changes);
  REJZMIA_END(s, list);
  changes = auditChangesValue(list);
  return Value();
}

Value zapFn(const Value& changes, const std::string& kind) {
  REJZMIA_ZAP(auditChangesFrom(changes), kindOf(kind));
  return Value();
}

Value zaprzFn(const Value& changes, const std::string& table, const std::string& symbol, const std::string& kind2,
              const std::string& position, const std::string& info, double record) {
  // Success or failure is dropped here: evaluator code gets an empty value in both cases.
  ZAPRZ(auditChangesFrom(changes), table, symbol, kind2, position, info, record);
  return Value();
}

Value memoFn(int area, const std::string& text) {
  REJMEMO(area, text);
  return Value();
}

Value wstawrzFn() {
  AuditIdentity id = WSTAWRZ();
  // Extra comes before info in this array, whereas ZAPRZ takes info straight after position, so
  // the items cannot be passed on in sequence.
  return Value::array({Value(id.symbol), Value(id.kind2), Value(id.position), Value(id.extra), Value(id.info)});
}

Value nothing(eval::Args&) { return Value(); }

}  // namespace

constexpr eval::FnRow kAuditFunctions[] = {
    {"ZMIAINI", eval::typed<&ZMIAINI>},
    {"REJZMIA_START", eval::typed<&startFn>},
    {"REJZMIA_END", eval::typed<&endFn>},
    {"REJZMIA_ZAP", eval::typed<&zapFn>},
    {"REJZMIA_NOWY", eval::typed<&REJZMIA_NOWY>},
    {"REJMEMO", eval::typed<&memoFn>},
    {"ZAPRZ", eval::typed<&zaprzFn>},
    {"WSTAWRZ", eval::typed<&wstawrzFn>},
    // Hooks a module may fill in; empty here.
    {"REJZMIA", &nothing},
    {"REJKAS", &nothing},
};

void registerAuditFunctions() { eval::registerFunctions(kAuditFunctions); }

}  // namespace zux::data
