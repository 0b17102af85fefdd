// A data-set installation: the data-set tables with one branch, one set and its
// classes and folders, for new installations and for tests.
#include <algorithm>
#include <cstdio>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/globals.hpp"

namespace zux::session {

using eval::Value;

namespace {

using zux::text::rtrim;

// Closes the tables on each way out, early returns included. A number goes in only after its table
// has opened, so a failed open closes just those before it.
struct Opened {
  std::vector<int> numbers;
  ~Opened() {
    for (int n : numbers) data::TAVOCLOSE(n);
  }
};

int maxOf(xbase::Area& a, const char* field) {
  int m = 0;
  // Order 0 walks the table by record number, so an active index cannot change which rows are
  // seen. The walk leaves the area at its end.
  a.setOrder(0);
  for (a.goTop(); !a.eof(); a.skip()) m = std::max(m, int(a.get(field).number()));
  // An empty table gives 0, so the first number handed out by the callers is 1.
  return m;
}

bool append(xbase::Area& a) {
  // ADDREC is not told which area to use, so the right one has to be selected first. The callers
  // put back the selection with their guards.
  xbase::workspace().select(a.number());
  return data::ADDREC(false);
}

// A class of the set: its folder (made when missing), its row numbered after
// the highest class and its item; the class number, 0 on failure.
int appendClass(xbase::Area& cls, xbase::Area& item, int set, const std::string& type, const std::string& folder) {
  std::string path = PATHSLASH(folder);
  // The folder comes first: if it cannot be made, no row has been written that would point to it.
  if (!PATHPREPARE(path)) return 0;
  // Numbers follow the highest one and gaps are not filled: with classes 1, 2 and 5 the next is 6.
  int number = maxOf(cls, "CLASS") + 1;
  if (!append(cls)) return 0;
  cls.put("CLASS", Value(number));
  // The name joins type and set number, for example "00_FIN 3" for set 3.
  cls.put("NAME", Value(type + " " + std::to_string(set)));
  cls.put("TYPE", Value(type));
  cls.put("PATH", Value(path));
  // The row is written out before its lock is released, so another station does not get at it half
  // filled.
  cls.commit();
  cls.unlock();
  if (!append(item)) return 0;
  item.put("SET", Value(set));
  item.put("CLASS", Value(number));
  item.put("TYPE", Value(type));
  item.commit();
  item.unlock();
  return number;
}

}  // namespace

// Types and folders of a finance set. For base "\DANE" and year 2024, "00_FIN" and "01_BA1" share
// "\DANE\FK\2024\", and "01_DO1" gets "\DANE\FK\2024\KBO\". The other folders do not depend on the
// year.
std::vector<std::pair<std::string, std::string>> financeClasses(const std::string& base, int year) {
  std::string b = PATHSLASH(base);
  char y[16];
  std::snprintf(y, sizeof y, "%04d", year);
  std::string fk = b + "FK\\";
  std::string yearDir = fk + y + "\\";
  return {{"00_FIN", yearDir},       {"01_BA1", yearDir},       {"01_DO1", yearDir + "KBO\\"},
          {"01_RA1", fk + "RAP\\"}, {"01_RA5", fk + "ALG\\"}, {"05_WAL", b + "WAL\\"},
          {"09_FIN", fk + "ARCH\\"}};
}

int createDataSet(const DataSetSpec& spec) {
  int keep = xbase::workspace().current();
  // This guard is declared before opened and so runs after it: the tables are closed first, then
  // the caller's area is selected again.
  os::ScopeGuard restore([keep] { xbase::workspace().select(keep); });
  // The data-set tables live in the install folder, made here on a new installation.
  std::string install = globals::DIRINST();
  if (!PATHPREPARE(install)) return 0;
  Opened opened;
  for (int n : {20, 21, 22, 23, 24}) {
    // All five tables must open; if one does not, nothing has been added yet.
    if (!data::TAVOOPEN(n, {}, "AP")) return 0;
    opened.numbers.push_back(n);
  }
  auto& ws = xbase::workspace();
  xbase::Area* head = ws.find("HEAD");
  xbase::Area* item = ws.find("ITEM");
  xbase::Area* cls = ws.find("CLASS");
  xbase::Area* group = ws.find("GROUP");
  xbase::Area* depts = ws.find("DEPTS");
  if (!head || !item || !cls || !group || !depts) return 0;

  // The branch: found by its code, else added with its number the record number.
  std::string code = rtrim(spec.groupCode);
  bool found = false;
  // The search reads the rows one by one in record order and compares without trailing blanks, as
  // the code to look for has had its own cut off.
  group->setOrder(0);
  for (group->goTop(); !group->eof(); group->skip())
    if (rtrim(group->get("SETGROUP").text()) == code) {
      found = true;
      break;
    }
  if (!found) {
    if (!append(*group)) return 0;
    group->put("SETGROUP", Value(code));
    group->put("NAME", Value(spec.groupName));
    // The record number exists only once the row has been appended, so it can be read here and not
    // before.
    group->put("GROUP", Value(int(group->recno())));
    group->put("NAZWA1", Value(code));
    group->put("NAZWAF1", Value(code));
    group->put("WALUTA", Value("ZLN"));
    group->commit();
    group->unlock();
  }

  // A set number above 0 is taken as given. With 0 or less the next free one is used: if the
  // highest set is 4, the new one is 5.
  int set = spec.set > 0 ? spec.set : maxOf(*head, "SET") + 1;
  if (!append(*head)) return 0;
  head->put("SET", Value(set));
  head->put("NAME", Value(spec.setName.empty() ? std::string("Finanse") : spec.setName));
  head->put("SYSTEMS", Value(spec.systems));
  head->put("SYMBOL", Value(spec.symbol));
  head->put("SETGROUP", Value(code));
  head->commit();
  head->unlock();

  // Remembers which class number each type received, since the departments below name their class
  // by type.
  std::vector<std::pair<std::string, int>> numbers;
  for (const auto& [type, folder] : spec.classes) {
    int number = appendClass(*cls, *item, set, type, folder);
    if (number == 0) return 0;
    numbers.emplace_back(type, number);
  }
  for (const auto& [dept, type] : spec.departments) {
    auto it = std::find_if(numbers.begin(), numbers.end(), [&](auto& p) { return p.first == type; });
    // A department whose type is not among the classes just made is left out without failing the
    // installation.
    if (it == numbers.end()) continue;
    if (!append(*depts)) return 0;
    depts->put("DEPT", Value(dept));
    depts->put("NAME", Value(dept));
    depts->put("CLASS", Value(it->second));
    depts->commit();
    depts->unlock();
  }
  return set;
}

// Adds one class to a set by the same steps as a new installation, but opens only the item and
// class tables. The set number is written as given.
bool addDataSetClass(int set, const std::string& type, const std::string& folder) {
  int keep = xbase::workspace().current();
  os::ScopeGuard restore([keep] { xbase::workspace().select(keep); });
  Opened opened;
  for (int n : {21, 22}) {
    if (!data::TAVOOPEN(n, {}, "P")) return false;
    opened.numbers.push_back(n);
  }
  xbase::Area* item = xbase::workspace().find("ITEM");
  xbase::Area* cls = xbase::workspace().find("CLASS");
  // The pointer tests stand first, so appendClass is reached only when both areas were found. Its
  // class number is above 0 on success.
  return item && cls && appendClass(*cls, *item, set, type, folder) != 0;
}

}  // namespace zux::session
