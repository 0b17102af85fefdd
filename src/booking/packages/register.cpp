/*
 * Lets the user edit the catalogue of package folders in the form engine, and enters a folder in
 * it without the form. MODIPPK makes sure the table exists, draws the screen, then sets the
 * columns and blocks NFORM works with, so NFORM comes last. A typed path is checked by
 * folderAccepted. registerPackageFolder bypasses the form but writes the same kind text "PACZ ",
 * by which catalogueFolders recognises an entry.
 */
#include "booking/packages/register.hpp"

#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "data/by_name.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/form.hpp"
#include "reports/register_prints.hpp"
#include "reports/report_parts.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"
#include "ui/support.hpp"

namespace zux::booking {

using eval::Args;
using eval::Value;
using namespace zux::literals;

namespace {

constexpr int kCatalogue = 136;
// The headings stand one row above the form, on row 4, and the two legend lines two and three rows
// below it, on 21 and 22.
constexpr int kTop = 5, kBottom = 19;
constexpr int kNameCol = 2, kPathCol = 44, kMustCol = 76, kDefaultCol = 78;

// The value typed into the field a VALID block checks.
Value typed(Args& a) {
  // The block's first argument is the field being edited; any other object gives an undefined
  // value.
  if (auto g = std::dynamic_pointer_cast<console::Get>(a[0].object())) return g->varGet();
  return Value();
}

Value block(std::function<Value(Args&)> fn) { return Value(eval::makeBlock(std::move(fn))); }

// A column {value, display, store, label, picture, row offset, column, field, VALID}.
Value column(const char* field, int col, const char* picture, Value store = {}, Value valid = {}) {
  return Value::array({Value(), Value(), std::move(store), Value(""), *picture ? Value(picture) : Value(), Value(0),
                       Value(col), Value(field), std::move(valid)});
}

Value columns() {
  auto flag = [](int index) {
    // The block gets the array of columns and normalises one cell: the first item of the column at
    // index, where blank or missing becomes " " and anything else "*". The indexes 2 and 3 passed
    // below are the places of MUST and DEFAULT in the returned array, counted from 0, so moving a
    // column means changing them.
    return block([index](Args& a) {
      Value cols = a.size() > 0 ? a[0] : Value();
      std::string v;
      if (auto arr = cols.array(); arr && std::size_t(index) < arr->items.size())
        if (auto c = arr->items[std::size_t(index)].array(); c && !c->items.empty()) v = c->items[0].text();
      return Value(text::trim(v).empty() ? " " : "*");
    });
  };
  Value name = block([](Args& a) {
    if (!text::trim(typed(a).text()).empty()) return Value(true);
    data::uiComment("Nazwa paczki nie może być pusta."_cp);
    return Value(false);
  });
  Value path = block([](Args& a) { return Value(folderAccepted(typed(a).text())); });
  Value type = block([](Args&) { return Value("PACZ "); });
  return Value::array({column("NAME", kNameCol, "", {}, name), column("PATH", kPathCol, "@S31", {}, path),
                       column("MUST", kMustCol, "X", flag(2)), column("DEFAULT", kDefaultCol, "X", flag(3)),
                       column("TYPE", 0, "", type)});
}

void drawHeadings() {
  std::string colour = ui::C_S();
  ui::put(kTop - 1, kNameCol, "RODZAJ PACZKI", colour);
  ui::put(kTop - 1, kPathCol, "ŚCIEŻKA DOSTĘPU"_cp, colour);
  ui::put(kTop - 1, kMustCol - 1, "ZM", colour);
  ui::put(kTop - 1, kDefaultCol, "DK", colour);
  ui::put(kBottom + 2, 1, "ZM - czy paczka musi być zaksięgowana przed Zamknięciem Miesiąca"_cp, colour);
  ui::put(kBottom + 3, 1, "DK - czy paczka Domyślnie zaznaczona do Księgowania"_cp, colour);
}

}  // namespace

bool folderAccepted(const std::string& typedFolder) {
  std::string folder = text::trim(typedFolder);
  // An empty folder skips the access test and goes straight to the question, like one that fails
  // it; only the second answer, "Tak", accepts.
  if (!folder.empty() && folderTest(folderText(folder)) == 0) return true;
  return data::alert("Brak dostępu do "_cp + folder + ";;Czy ścieżka poprawna ?"_cp, {"Nie", "Tak"}) == 2;
}

bool registerPackageFolder(const std::string& chosen) {
  const std::string folder = folderText(chosen);
  // Having nothing to enter counts as success.
  if (folder.empty() || removableMedia(folder)) return true;
  // Both sides get their trailing separator and upper case first, so "c:\pk" matches a stored
  // "C:\PK\" and no second entry is made.
  for (const FolderEntry& e : catalogueFolders())
    if (eval::upper(folderText(e.path)) == eval::upper(folder)) return true;
  if (!ensureCatalogue()) return false;
  int selected = xbase::workspace().current();
  bool wasOpen = xbase::workspace().used(kCatalogue);
  os::ScopeGuard back([&] {
    if (!wasOpen) data::TAVOCLOSE(kCatalogue);
    xbase::workspace().select(selected);
  });
  if (!wasOpen && !data::TAVOOPEN(kCatalogue, {}, "H", nullptr, data::SETARCH("01_BA1"))) return false;
  // ADDREC is told no table and works on the selected area, so the selection comes first.
  xbase::workspace().select(kCatalogue);
  if (!data::ADDREC(false)) return false;
  xbase::Area& a = xbase::workspace().area(kCatalogue);
  // The name is the path without its trailing separator: "C:\PK\" gives "C:\PK"; a one-character
  // folder is kept whole.
  std::string name = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
  a.put("TYPE", Value("PACZ "));
  a.put("NAME", Value(name));
  a.put("PATH", Value(folder));
  a.put("MUST", Value("*"));
  os::crashPoint("package_folder.register");
  a.commit();
  a.unlock();
  return true;
}

void MODIPPK() {
  if (!ensureCatalogue()) {
    data::alert("Nie można utworzyć zbioru "_cp + data::SETARCH("01_BA1") + "PPK.DBF");
    return;
  }
  ui::RAMA(Value("USTAWIANIE KATALOGÓW DLA PACZEK PK"_cp), Value());
  drawHeadings();
  registers::SETPCARGO(columns());
  // The register's printout lists the catalogue.
  registers::BLCHANGE(4, Value(), Value(), block([](Args&) {
                        registers::SETSTDPRINT(true);
                        return Value();
                      }));
  registers::BLCHANGE(26, Value(), block([](Args& a) {
                        reports::runContract([](bool preview) { return reports::DRUKPP(preview); });
                        // Besides its result the block sets its last argument true, when that was
                        // passed by reference.
                        if (a.size() > 0 && a.byRef(a.size() - 1)) a.set(a.size() - 1, Value(true));
                        return Value(true);
                      }),
                      Value());
  registers::FormDefinition d;
  d.top = kTop, d.left = 1, d.bottom = kBottom, d.right = 79;
  d.table = kCatalogue;
  d.order = 1;
  d.scope = Value("'PACZ'");
  d.rows = 1;
  registers::NFORM(d);
}

}  // namespace zux::booking
