// The data-set service on the suite's data-set tables (catalogue 20 to 24): the
// descriptor of the chosen set, the class resolution, the choice with the
// last-choice file, and the module settings of the chosen set.
#include "session/datasets.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <mutex>

#include "data/areas.hpp"
#include "data/by_name.hpp"
#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/files.hpp"
#include "session/globals.hpp"
#include "session/login.hpp"
#include "session/module.hpp"
#include "session/printing.hpp"
#include "session/program.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"

namespace zux::session {

using namespace zux::literals;
using eval::Value;

namespace {

using zux::text::rtrim;
using zux::text::trim;

// What the service keeps beside the descriptor.
struct Departments {
  // The blanks stand until resolveClasses finds a department for the class. A set without
  // departments therefore keeps six blanks as identifiers and one blank as states.
  std::string identFa = "      ", identDo = "      ";
  std::string stateFa = " ", stateDo = " ";
};

// Everything known about the current set. The descriptor and the departments can be replaced
// separately: SETDRVRNEW writes only the first, SETDRVRREAD only the second, makeCurrent both.
struct State {
  Descriptor d;
  Departments depts;
  bool single = false;
};
// Per process, under gDataSetMutex: the data set is the process's, one for every
// window (it is not changed while register windows are open).
std::mutex gDataSetMutex;
State gDataSet;

// A copy of the data set's state.
State dataSet() {
  // Returning a copy lets callers search it and hold pointers into it, as readConfig does with the
  // previous class, after the mutex is released.
  std::lock_guard lock(gDataSetMutex);
  return gDataSet;
}
// Runs f on the data set's state under its mutex.
template <class F>
auto withDataSet(F f) {
  // The mutex is not recursive, so f must not call dataSet() or withDataSet() again. The plain
  // auto return type makes the result a copy, but a pointer into the state would still outlive the
  // lock.
  std::lock_guard lock(gDataSetMutex);
  return f(gDataSet);
}

// ---------------------------------------------------------------------------
// Table access.

xbase::Area* areaOf(const char* alias) { return xbase::workspace().find(alias); }

// A field the table does not have reads as empty text instead of being fetched. Text comes back
// untrimmed, so comparisons elsewhere trim where padding could differ.
std::string fText(xbase::Area& a, const char* field) {
  return a.fieldPos(field) ? a.get(field).text() : std::string();
}
// Fractions are cut off by the conversion to int, and a missing field gives 0.
int fNumber(xbase::Area& a, const char* field) { return a.fieldPos(field) ? int(a.get(field).number()) : 0; }

// Opens the catalogue tables not open yet and closes those it opened.
class Tables {
 public:
  // Stops at the first table that fails. Those opened before it are already recorded and are
  // closed by the destructor, so a caller can simply return on false.
  bool open(std::initializer_list<std::pair<int, const char*>> tables) {
    for (auto [number, alias] : tables) {
      // A table already open under its alias is used as it is and not recorded. This lets
      // functions holding a Tables call each other: the inner one closes nothing the outer one
      // still needs.
      if (areaOf(alias)) continue;
      if (!data::TAVOOPEN(number)) return false;
      opened_.push_back(number);
    }
    return true;
  }
  ~Tables() {
    for (int n : opened_) data::TAVOCLOSE(n);
  }

 private:
  std::vector<int> opened_;
};

// Keeps the selected work area across the reading of the tables.
auto keepArea() {
  // The current area is captured at the call and selected again when the guard ends. The result
  // must be kept in a named variable, since a discarded guard would restore at once.
  return os::ScopeGuard([area = xbase::workspace().current()] { xbase::workspace().select(area); });
}

// Changes the order of the area and leaves it changed, with the record pointer on the found row.
// Callers then read the fields straight from the area.
bool seekNumber(xbase::Area& a, int order, int number) {
  a.setOrder(order);
  return a.seek(Value(data::SSS(number)));
}

// Walks the whole table and leaves it at its end, so a position needed in GROUP must be sought
// after this call. A table that is not open gives an empty list.
std::vector<BranchRec> readBranches() {
  std::vector<BranchRec> out;
  xbase::Area* g = areaOf("GROUP");
  if (!g) return out;
  g->setOrder(1);
  for (g->goTop(); !g->eof(); g->skip()) out.push_back({fNumber(*g, "GROUP"), fText(*g, "SETGROUP"), fText(*g, "NAME")});
  return out;
}

std::vector<SetRec> readSets() {
  std::vector<SetRec> out;
  xbase::Area* h = areaOf("HEAD");
  if (!h) return out;
  h->setOrder(1);
  for (h->goTop(); !h->eof(); h->skip())
    out.push_back({fNumber(*h, "SET"), fText(*h, "NAME"), fText(*h, "SETGROUP"), fText(*h, "SYSTEMS")});
  return out;
}

// SETGETPATH: the classes of the set, and its departments of "03_BA1" and "03_BA2".
void resolveClasses(int set, Descriptor& d, Departments& depts) {
  // ITEM and CLASS must already be open, and the caller must guard the selected area. DEPTS is
  // opened here and is optional: without it the classes are still resolved and the departments
  // keep their blanks.
  Tables t;
  bool haveDepts = t.open({{24, "DEPTS"}});
  xbase::Area* items = areaOf("ITEM");
  xbase::Area* classes = areaOf("CLASS");
  xbase::Area* dep = haveDepts ? areaOf("DEPTS") : nullptr;
  if (!items || !classes) return;
  items->setOrder(1);
  std::string key = data::SSS(set);
  // The walk ends at the first record of another set, so it relies on order 1 keeping the items of
  // one set together.
  for (items->seek(Value(key), true); !items->eof() && fNumber(*items, "SET") == set; items->skip()) {
    std::string type = fText(*items, "TYPE");
    int cls = fNumber(*items, "CLASS");
    // An item counts only if its class number exists and that class has the same TYPE. Otherwise
    // the item is skipped and the rest of the set still resolves.
    if (!seekNumber(*classes, 1, cls) || fText(*classes, "TYPE") != type) continue;
    ClassInfo info{trim(fText(*classes, "PATH")), fNumber(*classes, "CLASS"), fText(*classes, "NAME"), type};
    std::string code = rtrim(type);
    auto it = std::find_if(d.classes.begin(), d.classes.end(), [&](auto& p) { return p.first == code; });
    if (it != d.classes.end()) it->second = info;  // a later item of the same code wins
    else d.classes.emplace_back(code, info);
    // Order 2 of DEPTS is sought by class number here, while DEPTPATH uses order 1 with department
    // and type. Class 03_BA1 fills the Fa pair and 03_BA2 the Do pair.
    if (dep && (code == "03_BA1" || code == "03_BA2") && seekNumber(*dep, 2, cls)) {
      (code == "03_BA1" ? depts.identFa : depts.identDo) = fText(*dep, "DEPT");
      (code == "03_BA1" ? depts.stateFa : depts.stateDo) = fText(*dep, "STATE");
    }
  }
}


// Only a regular file counts, so a folder of the same name gives false, as does a name for which
// hostPath returns nothing.
bool fileExists(const std::string& name) {
  std::string p = hostPath(name);
  struct stat st{};
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// READCONFIG: the module settings of the class in the new set; the set is refused
// when they are missing (the previous set's file of the class is restored then).
bool readConfig(const std::string& cls, const Descriptor& d) {
  // Without a class there are no settings to load and the set is accepted as it stands.
  if (cls.empty()) return true;
  const ClassInfo* c = d.find(cls);
  std::string file = PATHSLASH(c ? c->path : std::string()) + moduleSettingsFile();
  if (!fileExists(file)) {
    data::alert("Brak zbioru parametrów modułu: "_cp + shortName());
    // This must be the set still in force, so readConfig has to run before the new descriptor is
    // made current.
    const Descriptor current = dataSet().d;
    if (const ClassInfo* prev = current.find(cls)) {
      std::string old = PATHSLASH(prev->path) + moduleSettingsFile();
      if (fileExists(old)) FKVARLOAD(old);
    }
    return false;
  }
  if (!FKVARLOAD(file)) {
    // A file cut short changes nothing: the set is refused with the current settings kept.
    data::alert("Uszkodzony zbiór parametrów modułu: "_cp + file);
    return false;
  }
  return true;
}

// Checks a branch and set pair and builds its descriptor. The results are assigned only after
// every check has passed, so on false the caller's descriptor and departments are unchanged.
bool readSet(Descriptor& out, Departments& depts, int branch, int set, const std::string& cls,
             const BranchFilter& branchOk, const SetFilter& setOk) {
  // Declared before the tables so that it is destroyed after them: the opened tables are closed
  // first, then the earlier area is selected again.
  auto keep = keepArea();
  Tables t;
  if (!t.open({{20, "HEAD"}, {21, "ITEM"}, {22, "CLASS"}, {23, "GROUP"}})) return false;
  xbase::Area* g = areaOf("GROUP");
  xbase::Area* h = areaOf("HEAD");
  // Both records stay positioned for the field reads below. Nothing in between may move GROUP or
  // HEAD; resolveClasses moves only ITEM, CLASS and DEPTS.
  if (!g || !h || !seekNumber(*g, 2, branch) || !seekNumber(*h, 2, set)) return false;
  BranchRec b{fNumber(*g, "GROUP"), fText(*g, "SETGROUP"), fText(*g, "NAME")};
  SetRec s{fNumber(*h, "SET"), fText(*h, "NAME"), fText(*h, "SETGROUP"), fText(*h, "SYSTEMS")};
  // The set must belong to the branch. Trailing blanks are ignored because the two code fields may
  // be padded differently.
  if (rtrim(b.code) != rtrim(s.group)) return false;
  if ((branchOk && !branchOk(b)) || (setOk && !setOk(s))) return false;
  Descriptor d;
  d.set = s.number;
  d.setName = s.name;
  d.group = b.code;
  d.groupNumber = b.number;
  d.groupName = b.name;
  d.nazwa = {fText(*g, "NAZWA1"), fText(*g, "NAZWA2"), fText(*g, "NAZWA3")};
  d.kodPocz = fText(*g, "KOD_POCZ");
  d.miasto = fText(*g, "MIASTO");
  d.ulica = fText(*g, "ULICA");
  d.telefon = fText(*g, "TELEFON");
  d.fax = fText(*g, "FAX");
  d.nip = fText(*g, "NIP");
  const char* names[7] = {"NAZWAF1", "NAZWAF2", "NAZWAF3", "NAZWAF4", "NAZWAF5", "NAZWAF6", "NAZWAF7"};
  for (int i = 0; i < 7; ++i) d.nazwaf[std::size_t(i)] = fText(*g, names[i]);
  d.waluta = fText(*g, "WALUTA");
  d.systems = s.systems;
  d.path = fText(*g, "PATH");
  d.regon = fText(*g, "REGON");
  Departments dep;
  resolveClasses(d.set, d, dep);
  // Loading settings changes the module's state, so it comes last, after the filters and the
  // branch check can no longer refuse the set.
  if (!readConfig(cls, d)) return false;
  out = std::move(d);
  depts = dep;
  return true;
}

// The local calendar day of the file's last change, or nothing when the file cannot be examined.
// The tm fields need shifting: tm_year 125 and tm_mon 0 give 2025 and month 1.
std::optional<eval::Date> fileDate(const std::string& name) {
  std::string p = hostPath(name);
  struct stat st{};
  if (p.empty() || ::stat(p.c_str(), &st) != 0) return std::nullopt;
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  return eval::makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

struct UserRec {
  std::string groups, sets;
};
// Finds the logged-in user's record by number through order 1. UZ must be open already; without
// the table or the record there is no result, and the callers then offer no sets.
std::optional<UserRec> readUser() {
  xbase::Area* u = areaOf("UZ");
  if (!u) return std::nullopt;
  std::string number = USER_USER();
  u->setOrder(1);
  if (!u->seek(Value(number))) return std::nullopt;
  return UserRec{fText(*u, "GROUPS"), fText(*u, "SETS")};
}

// Both parts are replaced under one lock, so no reader can see the new descriptor beside the
// departments of the previous set.
void makeCurrent(const Descriptor& d, const Departments& depts) {
  withDataSet([&](State& s) {
    s.d = d;
    s.depts = depts;
  });
}

// Tries the remembered choice first and falls back to the dialogs. Either way the set is read,
// made current, and followed by the user's parameters and the printers.
bool takeChoice(const std::string& cls, bool autoReuse, bool extra, BranchFilter branchOk, SetFilter setOk) {
  auto keep = keepArea();
  if (!data::canOpen(20)) {
    data::alert("Wybór zestawu danych nie jest możliwy;z powodu zbyt dużej liczby otwartych zbiorów."_cp);
    return false;
  }
  Tables t;
  if (!t.open({{3, "UZ"}})) return false;
  auto user = readUser();
  if (!user) return false;
  if (!t.open({{20, "HEAD"}, {21, "ITEM"}, {22, "CLASS"}, {23, "GROUP"}})) return false;
  int system = USER_SYSTEM();
  if (!branchOk) branchOk = userBranchFilter(user->groups);
  if (!setOk) setOk = systemSetFilter(system);

  std::string lastFile = lastChoiceFile(system);
  Value content;
  eval::READARRAY(hostPath(lastFile), content);
  LastChoice last = readLastChoice(content, fileDate(lastFile), today(), autoReuse);
  const Descriptor current = dataSet().d;
  // A number missing from the file is replaced by that of the current set. The pair serves both
  // for taking the set directly and as the proposal in the dialogs.
  int branch = last.branch.value_or(current.groupNumber);
  int set = last.set.value_or(current.set);
  Descriptor d;
  Departments depts;
  // A remembered set can fail here, for instance when the user's filters no longer admit it. The
  // dialogs then open with the same numbers proposed.
  if (last.takeDirectly && readSet(d, depts, branch, set, cls, branchOk, setOk)) {
    makeCurrent(d, depts);
  } else {
    ChoiceDialogs dialogs;
    dialogs.pick = [](const std::string& title, const std::vector<std::string>& labels, int highlighted) {
      return data::uiChoose(title, labels, highlighted);
    };
    dialogs.message = [](const std::string& text) { data::alert(text); };
    ChoiceOutcome c = chooseDataSet(readBranches(), readSets(), branchOk, setOk, branch, set, dialogs);
    if (!c.chosen) return false;
    withDataSet([&](State& s) { s.single = c.single; });
    // The filters are left out because the choice above was already made with them.
    bool taken = readSet(d, depts, c.branch, c.set, cls, nullptr, nullptr);
    if (taken && c.single && !autoReuse && !extra)
      data::alert("W module: "_cp + shortName() + ";masz dostęp do jednego zestawu danych:;"_cp + trim(d.setName) +
                  " (" + trim(d.groupName) + ")");
    // Stored as two numbers, branch then set, so branch 3 with set 12 is written as {3, 12}. This
    // happens before the test below, so a set refused by readSet is remembered too.
    eval::WRITEARRAY(hostPath(lastFile), Value::array({Value(c.branch), Value(c.set)}));
    if (!taken) return false;
    makeCurrent(d, depts);
  }
  // The user's parameter values of this set, and the printers again.
  READVALPRMS(trim(USER_IDENT()), dataSet().d.set);
  if (printing().loadPrinters) eval::guarded([] { return Value(printing().loadPrinters()); });
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

const ClassInfo* Descriptor::find(std::string_view code) const {
  // Trailing blanks of the code asked for do not matter, because the stored keys were trimmed the
  // same way. The returned pointer is valid only while this descriptor lives and its class list is
  // unchanged.
  std::string c = rtrim(std::string(code));
  for (const auto& [k, v] : classes)
    if (k == c) return &v;
  return nullptr;
}

// The positions are a contract with descriptorFrom and SETDRVRPAR. The class list is element 6,
// nazwaf 1 to 5 are elements 16 to 20, and nazwaf 6 and 7 come last as 25 and 26, after regon. A
// change of order must be made in both conversions.
Value descriptorValue(const Descriptor& d) {
  std::vector<Value> dict;
  for (const auto& [code, c] : d.classes)
    dict.push_back(Value::array({Value(code), Value::array({Value(c.path), Value(c.number), Value(c.name), Value(c.code)})}));
  std::vector<Value> v{Value(d.set),      Value(d.setName), Value(d.group),    Value(d.groupNumber),
                       Value(d.groupName), Value::array(std::move(dict)),
                       Value(d.nazwa[0]), Value(d.nazwa[1]), Value(d.nazwa[2]), Value(d.kodPocz),
                       Value(d.miasto),   Value(d.ulica),    Value(d.telefon),  Value(d.fax),
                       Value(d.nip)};
  for (int i = 0; i < 5; ++i) v.push_back(Value(d.nazwaf[std::size_t(i)]));
  v.push_back(Value(d.waluta));
  v.push_back(Value(d.systems));
  v.push_back(Value(d.path));
  v.push_back(Value(d.regon));
  v.push_back(Value(d.nazwaf[5]));
  v.push_back(Value(d.nazwaf[6]));
  return Value::array(std::move(v));
}

// The inverse of descriptorValue. A value that is not an array gives an empty descriptor, and a
// shorter array leaves the fields beyond its end to an empty Value.
Descriptor descriptorFrom(const Value& v) {
  Descriptor d;
  auto a = v.array();
  if (!a) return d;
  // Positions count from 1, as in SETDRVRPAR, so at(1) reads items[0].
  auto at = [&](std::size_t n) -> Value { return n >= 1 && n <= a->items.size() ? a->items[n - 1] : Value(); };
  d.set = int(at(1).number());
  d.setName = at(2).text();
  d.group = at(3).text();
  d.groupNumber = int(at(4).number());
  d.groupName = at(5).text();
  if (auto dict = at(6).array())
    for (const Value& item : dict->items) {
      auto p = item.array();
      // An entry without a code and a second element is dropped. One whose details are incomplete
      // is kept with an empty ClassInfo, so find still reports the class, with an empty folder.
      if (!p || p->items.size() < 2) continue;
      auto c = p->items[1].array();
      ClassInfo info;
      if (c && c->items.size() >= 4)
        info = {c->items[0].text(), int(c->items[1].number()), c->items[2].text(), c->items[3].text()};
      d.classes.emplace_back(rtrim(p->items[0].text()), info);
    }
  for (int i = 0; i < 3; ++i) d.nazwa[std::size_t(i)] = at(7 + std::size_t(i)).text();
  d.kodPocz = at(10).text();
  d.miasto = at(11).text();
  d.ulica = at(12).text();
  d.telefon = at(13).text();
  d.fax = at(14).text();
  d.nip = at(15).text();
  for (int i = 0; i < 5; ++i) d.nazwaf[std::size_t(i)] = at(16 + std::size_t(i)).text();
  d.waluta = at(21).text();
  d.systems = at(22).text();
  d.path = at(23).text();
  d.regon = at(24).text();
  d.nazwaf[5] = at(25).text();
  d.nazwaf[6] = at(26).text();
  return d;
}

// The name before the dot is cut to eight characters: a code of six letters such as ABCDEF gives
// ABCDEFMEM and then ABCDEFME.MEM.
std::string moduleSettingsFile() { return (settingsCode() + "MEM").substr(0, 8) + ".MEM"; }

bool SETDRVRGET(const std::string& cls, bool autoReuse, bool extra, const BranchFilter& branchOk,
                const SetFilter& setOk) {
  ZUX_PROCEDURE("SETDRVRGET");
  // The register windows work on the data set's tables until they are closed.
  if (!program().openRegisterWindows().empty()) {
    data::alert("Przed zmianą zestawu należy zamknąć wszystkie ewidencje"_cp);
    return false;
  }
  return takeChoice(cls, autoReuse, extra, branchOk, setOk);
}

// The descriptor goes only to the caller and does not become current here; SETDRVRNEW does that.
// The departments, however, enter the shared state at once.
bool SETDRVRREAD(Descriptor& d, int branch, int set, const std::string& cls, const BranchFilter& branchOk,
                 const SetFilter& setOk) {
  Departments depts;
  if (!readSet(d, depts, branch, set, cls, branchOk, setOk)) return false;
  withDataSet([&](State& s) { s.depts = depts; });
  return true;
}

Descriptor currentDescriptor() { return dataSet().d; }

// Positions count from 1 to 26: 1 is the set number, 23 the path. Any other n gives an empty
// Value.
Value SETDRVRPAR(int n) {
  Value v = descriptorValue(currentDescriptor());
  auto a = v.array();
  return n >= 1 && std::size_t(n) <= a->items.size() ? a->items[std::size_t(n) - 1] : Value();
}

Value SETDRVRTAKE() { return descriptorValue(currentDescriptor()); }

// Replaces only the descriptor; the departments and the single flag stay as they were.
void SETDRVRNEW(const Descriptor& d) {
  withDataSet([&](State& s) { s.d = d; });
}

// The class is copied while the lock is held, because a pointer into the shared descriptor could
// be left dangling by the next change of set.
std::optional<ClassInfo> SETDRVRCLASS(const std::string& code) {
  return withDataSet([&](State& s) {
    const ClassInfo* c = s.d.find(code);
    return c ? std::optional<ClassInfo>(*c) : std::nullopt;
  });
}

// The found flag tells a missing class from one whose folder is blank, since both return empty
// text.
std::string SETDRVRPATH(const std::string& code, bool* found) {
  std::optional<ClassInfo> c = SETDRVRCLASS(code);
  if (found) *found = c.has_value();
  return c ? trim(c->path) : std::string();
}

std::string GETFILEPATH(const std::string& code, bool* found) { return SETDRVRPATH(code, found); }

bool SETDRVRSINGLETON(std::optional<bool> flag) {
  return withDataSet([&](State& s) {
    bool old = s.single;
    if (flag) s.single = *flag;
    return old;
  });
}

std::string IDENTFA() { return dataSet().depts.identFa; }
std::string IDENTDO() { return dataSet().depts.identDo; }
// The comparison is exact, blanks included. With no department found the state is one blank, so "
// " matches and "" does not.
bool REJESTRFA(const std::string& s) { return s == dataSet().depts.stateFa; }
bool REJESTRDO(const std::string& s) { return s == dataSet().depts.stateDo; }

bool ISMOD(int system) { return ui::CHOOSED(currentDescriptor().systems, Value(system)); }

// The settings are loaded first because readConfig may need the previous set's file, which it
// finds through the descriptor still current. The new descriptor is then made current even when
// the result is false.
bool WCZYTAJZESTAW(const Descriptor& d) {
  bool ok = readConfig("00_SE0", d);
  SETDRVRNEW(d);
  return ok;
}

std::optional<std::string> DEPTPATH(const std::string& dept, const std::string& type) {
  auto keep = keepArea();
  Tables t;
  if (!t.open({{22, "CLASS"}, {24, "DEPTS"}})) return std::nullopt;
  xbase::Area* dep = areaOf("DEPTS");
  xbase::Area* cls = areaOf("CLASS");
  if (!dep || !cls) return std::nullopt;
  dep->setOrder(1);
  // The key is the department in capitals, padded or cut to six characters, followed by the type:
  // "ab" with "03_BA1" gives "AB    03_BA1".
  std::string key = eval::upper(dept);
  key.resize(6, ' ');
  if (!dep->seek(Value(key + type))) return std::nullopt;
  if (!seekNumber(*cls, 1, fNumber(*dep, "CLASS"))) return std::nullopt;
  return fText(*cls, "PATH");
}

// Either filter may be empty, which lets every set through. The user filter runs after the branch
// lookup, so it can test groupNumber, which is 0 when no branch has the set's code.
std::vector<SetChoice> GETSETS(const SetFilter& setOk, const std::function<bool(const SetChoice&)>& userOk) {
  std::vector<SetChoice> out;
  auto keep = keepArea();
  Tables t;
  if (!t.open({{20, "HEAD"}, {23, "GROUP"}})) return out;
  std::vector<BranchRec> branches = readBranches();
  for (const SetRec& s : readSets()) {
    if (setOk && !setOk(s)) continue;
    SetChoice c{s.group, 0, s.name, s.number};
    for (const auto& b : branches)
      if (rtrim(b.code) == rtrim(s.group)) c.groupNumber = b.number;
    if (userOk && !userOk(c)) continue;
    out.push_back(c);
  }
  return out;
}

std::vector<SetChoice> CHOOSESETS(int system, bool preselect) {
  auto keep = keepArea();
  // Held open across the GETSETS call below, which finds HEAD and GROUP already open and so leaves
  // closing them to this function.
  Tables t;
  if (!t.open({{3, "UZ"}, {20, "HEAD"}, {21, "ITEM"}, {22, "CLASS"}, {23, "GROUP"}})) return {};
  auto user = readUser();
  if (!user) return {};
  std::string userSets = user->sets;
  std::vector<SetChoice> offered = GETSETS(systemSetFilter(system), [&](const SetChoice& c) {
    return ui::CHOOSED(userSets, Value(c.set));
  });
  // With no set or just one there is nothing to choose, so the list is returned without showing
  // the dialog.
  if (offered.size() <= 1) return offered;
  std::vector<Value> items;
  for (const auto& c : offered)
    items.push_back(ui::MYALCHADD(Value(trim(c.group) + " " + trim(c.setName)), Value(c.set), Value()));
  std::string selection = preselect ? ui::selectionWord(Value(currentDescriptor().set)) : std::string();
  // The selection string must have room for every set at once.
  std::size_t room = 4;
  // Each set needs its word and one more character: three sets with words of four characters need
  // 4 + 3 * 5 = 19. A shorter selection is filled up with blanks, a longer one is not cut.
  for (const auto& c : offered) room += ui::selectionWord(Value(c.set)).size() + 1;
  if (selection.size() < room) selection.resize(room, ' ');
  std::string chosen = ui::CHOOSER(selection, Value(), Value(), Value(), Value::array(std::move(items)),
                                   Value("Wybierz zestawy danych:"), true);
  // The result follows the order of the offered list, not the order in which the user marked the
  // sets.
  std::vector<SetChoice> out;
  for (const auto& c : offered)
    if (ui::CHOOSED(chosen, Value(c.set))) out.push_back(c);
  return out;
}

}  // namespace zux::session
