/*
 * Runs the look-up lists behind entry fields and hands the chosen key back. SZUKIDEN gathers the
 * distinct keys of PACZKA into the temporary table IDFAK, browses it and drops it; TAB_DOW browses
 * DOWOD; TAB_KONT shows KSO accounts through the callback register, which draws its rows by
 * calling accountListRow. The lists work on shared work areas and restore the caller's area when
 * done. IDFAK's folder and the account list's left column are kept per thread, since the helpers
 * reach them without parameters.
 */
#include "fintools/lookups.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "data/areas.hpp"
#include "data/by_name.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "fintools/packages.hpp"
#include "registers/callback.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "ui/alert.hpp"
#include "ui/browse.hpp"

namespace zux::data {

using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;

namespace {

// IDFAK lives in a folder of this process alone, under the current folder: two
// stations (or two runs in one folder) never share it, and no file of the package
// folder is touched. Per thread: each window's look-up has a folder of its own.
thread_local std::string gIdfakFolder;  // as the catalogue names it (".\IDF...\")
thread_local std::string gIdfakLocal;   // local path

// Reuses the folder while it still exists, otherwise tries numbered names until mkdir makes a new
// one. For process 123456 the first is IDF23456_0, then IDF23456_1. Only a name already taken
// moves on to the next number; another error gives up at once.
bool makeIdfakFolder() {
  if (!gIdfakLocal.empty() && fs::is_directory(gIdfakLocal)) return true;
  for (int i = 0; i < 1000; ++i) {
    std::string name = "IDF" + std::to_string(::getpid() % 100000) + "_" + std::to_string(i);
    if (::mkdir(name.c_str(), 0700) == 0) {
      gIdfakFolder = ".\\" + name + "\\";
      gIdfakLocal = name + "/";
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Reads gIdfakFolder, so makeIdfakFolder must have succeeded first. The field is at least one
// character wide even if dlF gives 0.
std::optional<CatalogueEntry> idfakEntry() {
  AdHoc a;
  a.alias = "IDFAK";
  a.folder = gIdfakFolder;
  a.dbf = "IDFAK.DBF";
  a.indexes = std::vector<IndexDef>{{"IDFAK.NTX", "FIELD->FAKTURA"}};
  a.fields = FieldTemplate{{"FAKTURA", 'C', WidthSpec(std::max(1, dlF())), WidthSpec(0), ""}};
  return TAVOFILE(503, &a);
}

// The left column of TAB_KONT's list, where its rows are drawn.
thread_local int t_accountListLeft = 0;

// One row of TAB_KONT's list (the pick list finds its rows' callback as "Ds_"
// and the list's name): the account, its name and its balance at the end of the
// booking period, under the list's heading.
Value accountListRow(eval::Args& a) {
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (!kso || !a[0].isNumber()) return Value(false);
  const std::string balance = text::trim(N2SFK(KSOSALDO(periodOf(Value(memmm())))));
  console::say(int(a[0].number()), t_accountListLeft,
               " " + text::padRight(text::trim(kso->get("KONTO").text()), std::max(1, dlK())) +
                   text::padRight(kso->get("NAZWA").text(), 41) + text::padLeft(balance, 14));
  return Value(true);
}

std::string trimmedBuffer(const Value& field) {
  auto g = field.as<console::Get>();
  return g ? text::trim(g->buffer()) : std::string();
}

}  // namespace

std::string idfakFolder() { return gIdfakLocal; }

bool OPENIDFA(const std::string& mode) {
  if (!makeIdfakFolder()) return false;
  auto e = idfakEntry();
  return e && DBFOPEN(&*e, mode);
}

// The table is closed before its files go. Clearing both names makes the next OPENIDFA look for a
// new folder; if the removal failed, the numbering passes over the leftover name.
void dropIdfak() {
  TAVOCLOSE(std::string_view("IDFAK"));
  if (gIdfakLocal.empty()) return;
  std::error_code ec;
  fs::remove_all(gIdfakLocal, ec);
  gIdfakLocal.clear();
  gIdfakFolder.clear();
}

std::set<std::string> packageSettlementKeys() {
  std::set<std::string> keys;
  xbase::Area* p = xbase::workspace().find("PACZKA");
  if (!p) return keys;
  uint32_t recno = p->recno();
  int order = p->order();
  int pos = p->fieldPos("FAKTURA");
  // Order 0 visits the records without an index; sorting and dropping duplicates is left to the
  // set. Keys are stored with their padding, and only blank ones are left out.
  p->setOrder(0);
  if (pos)
    for (p->goTop(); !p->eof(); p->skip()) {
      std::string key = p->get(pos).text();
      if (!text::trim(key).empty()) keys.insert(key);
    }
  p->setOrder(order);
  p->goTo(recno);
  return keys;
}

bool buildIdfak(const std::set<std::string>& keys) {
  SavedArea caller = SAREA();
  dropIdfak();
  if (!OPENIDFA("AIOPX")) {
    RAREA(caller);
    return false;
  }
  xbase::workspace().select("IDFAK");
  for (const std::string& key : keys) {
    if (!ADDREC(false)) break;
    xbase::workspace().area().put("FAKTURA", Value(key));
  }
  xbase::workspace().area().commit();
  xbase::workspace().area().unlock();
  xbase::workspace().area().goTop();
  RAREA(caller);
  return true;
}

Value SZUKIDEN(const Value& field, const Value& scope) {
  if (!globals::logical("MEMFAK").value_or(false)) return Value("");
  if (!xbase::workspace().find("PACZKA")) return Value("");
  SavedArea caller = SAREA();
  uiCmt("Proszę czekać. Zakładanie indeksu roboczego"_cp);
  bool built = buildIdfak(packageSettlementKeys());
  uiCmt("");
  Value picked("");
  if (built) {
    xbase::workspace().select("IDFAK");
    int width = std::max(13, dlF());
    Value cols = Value::array({Value::array({Value("Ident.faktury"), Value("FAKTURA"), Value("@X"), Value(false),
                                             Value(), Value(width)})});
    Value seek = Value::array({Value(""), Value(trimmedBuffer(field)), Value(1), scope});
    long recno = ui::TAVOBROWSE(Value(), Value(), Value(), Value(), cols, seek);
    if (recno > 0) {
      xbase::Area& a = xbase::workspace().area();
      a.goTo(uint32_t(recno));
      picked = a.get("FAKTURA");
    }
  }
  // The pick had to be read above, because this closes the table and deletes its files.
  dropIdfak();
  RAREA(caller);
  return picked;
}

Value TAB_DOW(const Value& field, const Value& scope) {
  SavedArea caller = SAREA();
  // Remembers whether this call opened DOWOD, so that a table the caller already had open is not
  // closed at the end.
  bool opened = false;
  if (!xbase::workspace().find("DOWOD")) {
    if (!OPENDOW_PK()) {
      RAREA(caller);
      return Value("");
    }
    opened = true;
  }
  xbase::workspace().select("DOWOD");
  Value cols = Value::array(
      {Value::array({Value("DOWÓD"_cp), Value("NRDOW"), Value("@X"), Value(false), Value(), Value(std::max(6, dlD()))}),
       Value::array({Value("DATA D."), Value("DTOC(DATA_DOW)"), Value("@X"), Value(false), Value(), Value(10)})});
  Value seek = Value::array({Value(""), Value(trimmedBuffer(field)), Value(1), scope});
  long recno = ui::TAVOBROWSE(Value(), Value(), Value(), Value(), cols, seek);
  Value picked("");
  if (recno > 0) {
    xbase::Area& a = xbase::workspace().area();
    a.goTo(uint32_t(recno));
    picked = a.get("NRDOW");
    // A field over an element of the register's field array: the array's own
    // number gets the pick when it is still empty.
    auto g = field.as<console::Get>();
    if (g && eval::upper(g->name) == "PA") {
      // The array is shared, as the register holds it: its element is set in place.
      const auto pa = eval::varValue("PA");
      if (pa && pa->isArray() && !pa->array()->items.empty() && text::trim(pa->array()->items[0].text()).empty())
        pa->array()->items[0] = picked;
    }
  }
  if (opened) TAVOCLOSE(std::string_view("DOWOD"));
  RAREA(caller);
  return picked;
}

eval::BlockPtr lookupInto(LookupList list) {
  // a[0] is the field being edited. If its variable is a text of 10 characters, a pick "FV1" is
  // stored with seven blanks after it; a variable of another type takes the pick as it is.
  return eval::makeBlock([list](eval::Args& a) {
    Value picked = list(a[0], Value());
    auto g = a[0].as<console::Get>();
    if (g && picked.isText() && !text::trim(picked.text()).empty()) {
      // The pick fills the field as typed text would: to the field's width.
      Value now = g->varGet();
      g->varPut(now.isText() ? Value(text::padRight(picked.text(), int(now.text().size()))) : picked);
      g->reset();
      g->display();
    }
    return picked;
  });
}

// Fills elements 7 to 10 of the array in place, growing it to ten when shorter, from the record
// that the document's number finds in the selected area. When none is found only the two dates are
// set, both to WEZ_DATA's result, and the other two elements keep what they held. The area then
// goes back to its record.
bool POB_NAG(const Value& fields, const std::string& document) {
  if (!fields.isArray()) return true;
  auto& f = fields.array()->items;
  if (f.size() < 10) f.resize(10);
  xbase::Area& a = xbase::workspace().area();
  if (!a.used()) return true;
  uint32_t recno = a.recno();
  if (a.seek(Value(document))) {
    f[6] = a.get("DATA_K");
    f[8] = a.get("DATA_DOW");
    f[7] = a.get("NR_UZYTK");
    f[9] = a.get("DZIENNIK");
  } else {
    Value last(WEZ_DATA(Value(memmm())));
    f[6] = last;
    f[8] = last;
  }
  a.goTo(recno);
  return true;
}

void TAB_KONT(const Value& field) {
  // The list is the pick-list window of the callback register.
  auto g = field.as<console::Get>();
  if (!g || !xbase::workspace().find("KSO")) return;
  SavedArea caller = SAREA();
  bool exact = eval::settings().exact;
  // With exact off, the filter's = accepts the accounts that begin with r_kont; the guard below
  // restores the setting.
  eval::settings().exact = false;
  std::string buffer = g->buffer();
  std::string account = text::trim(buffer);
  bool costField = false;
  std::string name = eval::upper(g->name);
  bool fieldTakesCost = name.rfind("SK", 0) == 0 || name == "R_KONTOW";
  Value rk = eval::varExists("R_KONTOW") ? eval::varGet("R_KONTOW") : Value();
  if (globals::logical("FL_WZOR").value_or(false) && globals::logical("MEMAUTO").value_or(false) &&
      ((fieldTakesCost && KONTOKOSZT(account)) || (rk.isText() && KONTOKOSZT(rk.text())))) {
    std::size_t k5 = std::size_t(std::max(0, dlK5()));
    // The size test comes first because it guards both the index and the substr. With dlK5 3, dlK4
    // 3 and the buffer "501411", a cursor past position 3 makes "411" the text searched for.
    if (buffer.size() > k5 && buffer[k5] == '4' && g->pos() > int(k5)) {
      account = text::trim(buffer.substr(k5, std::size_t(std::max(0, dlK4()))));
      costField = true;
    }
  }
  xbase::workspace().select("KSO");
  xbase::Area& kso = xbase::workspace().area();
  uint32_t recno = kso.recno();
  // Restores the record, the exact setting and the caller's area on every way out, including the
  // early return without accounts.
  os::ScopeGuard back([&] {
    kso.setOrder(1);
    kso.goTo(recno);
    eval::settings().exact = exact;
    RAREA(caller);
  });
  kso.setOrder(1);
  kso.seek(Value(account), true);
  // The list shows the accounts beginning with the text (for the class-4 part,
  // none of the 490 ones); without any there is no list.
  bool any = false;
  const uint32_t first = kso.recno();
  // Order 1 sorts by KONTO, so accounts with the prefix stand together and the first one without
  // it ends the search: for "40", 401 matches and 411 stops it.
  for (; !kso.eof() && kso.get("KONTO").text().compare(0, account.size(), account) == 0; kso.skip())
    if (!costField || kso.get("KONTO").text().compare(0, 3, "490") != 0) {
      any = true;
      break;
    }
  kso.goTo(first);
  if (!any) {
    alert("Brak konta w KSO");
    return;
  }
  // The filter is a text evaluated while the list runs and it names r_kont, so the variable must
  // hold the prefix before the list opens.
  eval::varSet("R_KONT", Value(account));
  std::string filter = costField ? "KSO->konto=r_kont .AND. !(LEFT(KSO->konto,3)==\"490\")" : "KSO->konto=r_kont";
  int dlk = dlK();
  // The heading's parts are as wide as those of accountListRow: with dlk 12 they take 6 + 7 = 13
  // for the account, 5 + 36 = 41 for the name and 14 for the balance. Change both together.
  std::string header = " Konto" + std::string(std::size_t(std::max(0, dlk - 5)), ' ') + "Nazwa" + std::string(36, ' ') +
                       "         Saldo";
  registers::PickList list;
  list.top = 7;
  list.left = 20 - dlk;
  // accountListRow takes its column from this variable, so it must be set before EWIDTAB draws the
  // rows.
  t_accountListLeft = list.left;
  list.bottom = 20;
  list.right = 78;
  list.scope = Value(account);
  list.filter = Value(filter);
  list.name = "KONT";
  list.header = header;
  list.helpName = costField ? "FKP_KO4" : "";
  if (registers::EWIDTAB(list) == 1) {
    std::string picked = text::trim(kso.get("KONTO").text());
    if (costField) {
      std::string b = g->buffer();
      // Only the part from dlK5 on is overwritten: with dlK5 3, "5014   " and the pick "411" give
      // "501411 ".
      b.replace(std::size_t(std::max(0, dlK5())), picked.size(), picked);
      g->setBuffer(b);
    } else {
      g->setBuffer(picked);
    }
    g->assign();
  }
}

namespace {

// Ds_KONT is formed from the list name KONT set in TAB_KONT, so the two must change together.
constexpr eval::FnRow kLookupListFunctions[] = {
    {"OPENIDFA", eval::typed<&OPENIDFA>},
    {"SZUKIDEN", eval::typed<&SZUKIDEN>},
    {"TAB_DOW", eval::typed<&TAB_DOW>},
    {"POB_NAG", eval::typed<&POB_NAG>},
    {"TAB_KONT", eval::typed<&TAB_KONT>},
    {"Ds_KONT", accountListRow},
};

}  // namespace

void registerLookupListFunctions() { eval::registerFunctions(kLookupListFunctions); }

}  // namespace zux::data
