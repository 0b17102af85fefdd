/*
 * Deletes the package in the current folder once login, user right and a final question have been
 * passed. FKPR_KAS opens the tables, takes the identifier from the settings file or from
 * askPackageId, counts the lines and shows all this before anything is removed. The tables are
 * closed before their files are deleted, and a scope guard closes them and reselects the earlier
 * work area on the other exits too.
 */
#include "booking/packages/deletion.hpp"

#include "booking/entry/entry.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "data/areas.hpp"
#include "data/frontend.hpp"
#include "data/openers.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/login.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

namespace zux::booking {

using eval::Value;
using namespace zux::literals;

namespace {

// Returned when the run stops before the final question; kDone covers everything after it,
// including a declined deletion and files that could not be removed.
constexpr int kRefused = 15;
constexpr int kDone = 14;

long liveLines(xbase::Area& p) {
  long n = 0;
  int order = p.order();
  // Order 0 is the natural record order, so the count does not depend on an index. The caller's
  // order is put back, but the record pointer stays at the end.
  p.setOrder(0);
  for (p.goTop(); !p.eof(); p.skip())
    if (!p.deleted()) ++n;
  p.setOrder(order);
  return n;
}

}  // namespace

std::optional<std::string> askPackageId(const std::string& reason) {
  int row = console::maxRow();
  std::string prompt = reason + "Podaj nowy:           ";
  console::say(row, 0, std::string(std::size_t(console::maxCol() + 1), ' '));
  console::say(row, 1, prompt);
  auto value = std::make_shared<Value>(Value(std::string(8, ' ')));
  auto var = eval::makeBlock([value](eval::Args& a) {
    if (a.size() > 0) *value = a[0];
    return *value;
  });
  ui::BGetPtr g = ui::GETNEW(row, 1 + int(prompt.size()), var, "PACZ_NR", "!!!!!!!!");
  // Refuses to leave the field while it is blank. Esc bypasses this, which is why the key and the
  // text are tested again after READMODAL.
  g->postBlock = eval::makeBlock([](eval::Args& a) {
    auto get = std::dynamic_pointer_cast<console::Get>(a[0].object());
    return Value(get && !text::trim(get->varGet().text()).empty());
  });
  ui::READMODAL({g});
  console::say(row, 0, std::string(std::size_t(console::maxCol() + 1), ' '));
  if (console::lastKey() == console::K_ESC || text::trim(value->text()).empty()) return std::nullopt;
  // Always eight characters: "ab1" becomes "AB1" followed by five blanks.
  return text::padRight(eval::upper(text::trim(value->text())), 8);
}

int FKPR_KAS(const std::string& kind) {
  if (text::asciiUpper(text::trim(kind)) != "PK") {
    ui::notAvailable();
    return kRefused;
  }
  if (!session::SPRHASLO() || !session::USER_RIGHT(4)) return kRefused;
  // Without a chosen package there is nothing to delete (never the files of
  // the program's own folder).
  std::string folder = folderText(currentFolder());
  if (folder.empty()) return kRefused;
  int selected = xbase::workspace().current();
  // Set before OPENPACZ, so tables left by a partly failed open are closed as well.
  os::ScopeGuard back([selected] {
    closeRunTables();
    xbase::workspace().select(selected);
  });
  if (!data::OPENPACZ(false, std::nullopt, "", folder)) return kRefused;
  if (folderHas(folder, kSettings)) {
    restorePackageSettings(folder);
  } else {
    std::optional<std::string> id = askPackageId("Brak zbioru z identyfikatorem paczki. ");
    if (!id) return kRefused;
    eval::varSet("PACZ_NR", Value(*id));
  }
  ui::RAMA(Value("KASOWANIE PACZKI POLECEŃ KSIĘGOWANIA"_cp), Value());
  long n = liveLines(*xbase::workspace().find("PACZKA"));
  // Only a notice: an empty package can still be deleted.
  if (n == 0) data::alert("Brak transakcji w paczce POLECEŃ KSIĘGOWANIA."_cp);
  int answer = data::alert("Kasowany zbiór PACZKA z katalogu : "_cp + folder + ";Identyfikator paczki: " +
                               packageId() + "   liczba pozycji : " + std::to_string(n),
                           {"Kasowanie", "Rezygnacja"});
  if (answer != 1) return kDone;
  closeRunTables();
  bool removed = true;
  for (const char* f : {"PACZKA.ntx", "PACZKA.DBF", "DOW_PK.ntx", "DOW_PK.DBF", "PACZKA.MEM"})
    removed = removePackageFile(folder, f) && removed;
  // Runs whether or not all the files were removed.
  session::FKVARSAVE(session::PATHMEM("00_FIN"), "mem*");
  data::alert(removed ? "Zbiór PACZKA.DBF został usunięty."_cp : "Zbiór PACZKA.DBF NIE ZOSTAŁ usunięty."_cp);
  return kDone;
}

}  // namespace zux::booking
