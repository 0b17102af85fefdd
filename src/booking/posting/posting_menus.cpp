/*
 * Runs an operation on one package or on a marked series of packages and reports how each run
 * ended. FKPRZE starts the series or shows the menu of period operations, while KSPACZDIR asks for
 * a path first and runs a single package. Both package routes pass through JAKAPACZKA, which gives
 * the run its own package variables and restores the current folder afterwards. A series gathers
 * one row per package in GENONEPK, and RAPKS then joins the packages' fault lists and shows the
 * rows. A single run reports straight from the operation's code. The current folder has to be set
 * before the operation is called, since the operation takes no arguments.
 */
#include "booking/posting/posting_menus.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "booking/check/check.hpp"
#include "booking/closes/close_month.hpp"
#include "booking/closes/close_year.hpp"
#include "booking/numbering/numbering.hpp"
#include "booking/packages/choose.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking/posting/posting_internal.hpp"
#include "booking/posting/posting_run.hpp"
#include "booking/posting/posting_steps.hpp"
#include "data/areas.hpp"
#include "data/by_name.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "output/dispatcher.hpp"
#include "output/files.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets_year.hpp"
#include "session/login.hpp"
#include "session/session.hpp"
#include "ui/alert.hpp"
#include "ui/browse.hpp"
#include "ui/form.hpp"
#include "ui/menu_loop.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;

namespace {

std::mutex gRememberedLock;
// Empty until a folder is first remembered. It is read and written under gRememberedLock through
// the two accessors below, and readers get a copy.
std::string gRemembered;

constexpr const char* kModuleTitle = "RV - F I N A N S E";

// The long title and the parameter kind of a run, put back when it ends.
class ModuleTitle {
 public:
  // NS_R is read after the title is set and before "O" overwrites it, so kind_ holds the value the
  // destructor has to put back.
  explicit ModuleTitle(const std::string& title) {
    session::GCFGNSSS(title);
    std::optional<Value> kind = eval::varValue("NS_R");
    kind_ = kind ? *kind : Value();
    eval::varSet("NS_R", Value("O"));
  }
  // The title returns to the module's fixed one, not to whatever was shown before. NS_R is written
  // back when it had a value at the start.
  ~ModuleTitle() {
    session::GCFGNSSS(kModuleTitle);
    if (!kind_.isNil()) eval::varSet("NS_R", kind_);
  }

 private:
  Value kind_;
};

// The package variables of one package, fresh for it.
void freshPackageVariables() {
  // Eight blanks keep PACZ_NR a text and 0.0 keeps PACZ_SUM a number. PACZ_MCKS is left alone
  // here.
  eval::varSet("PACZ_NR", Value(std::string(8, ' ')));
  eval::varSet("PACZ_SUM", Value(0.0));
}

// The run's posting month as a package's month is kept (the fiscal month,
// two digits): the fault printout turns it into year/month.
std::string runMonth() {
  // The run functions blank this month before they start, so a blank here means nothing has set
  // one since, and the booking month stands in.
  std::string mm = SETCMCDOP();
  return text::trim(mm).empty() ? data::memmm() : mm;
}

// The fault list open in `area` printed through the output dispatcher by the
// package check's printout; the identifier and the month as the heading shows them.
void printFaultList(xbase::Area& list, bool multi, const std::string& id) {
  // The caller's work area is saved because the list's area is selected for printing below. The
  // private scope keeps the heading's values and the two print blocks to this one request.
  data::SavedArea caller = data::SAREA();
  eval::PrivateScope request;
  request.declare("PACZ_NR", Value(id));
  request.declare("PACZ_MCKS", Value(runMonth()));
  // The rows are read once and each block carries its own copy, so printing and preview work from
  // the same lines whatever happens to the table's position.
  std::vector<FaultRow> rows = faultRows(list);
  auto body = [multi, rows](bool preview) {
    return [multi, preview, rows](eval::Args&) { return Value(printFaultRows(rows, preview, multi)); };
  };
  request.declare("CZYM_DRUK", Value(eval::makeBlock(body(false))));
  request.declare("CZYM_PRZEG", Value(eval::makeBlock(body(true))));
  xbase::workspace().select(list.number());
  list.goTop();
  output::WYDRUK(Value(), "", Value());
  data::RAREA(caller);
}

// Moves the table's position: it ends on the first undeleted record, or at the end when there is
// none. A table holding nothing but deleted records counts as empty.
bool hasRecords(xbase::Area& a) {
  for (a.goTop(); !a.eof(); a.skip())
    if (!a.deleted()) return true;
  return false;
}

// Whether the fault list in a package's folder is this run's: not when the
// run could not open the package (the list is the holder's), nor while another
// station holds the folder (it took the package while this run waited).
bool faultListOurs(int code, const std::string& folder) { return code != kPackageOpen && data::ISPATHFREE(folder); }

// What the one-package run shows for an operation's code: the package folder's
// fault list printed and deleted for a refusal.
void reportOne(int code, const std::string& folder) {
  if (code == kPosted) {
    data::alert("Paczka dopisana.");
    return;
  }
  // Codes 14 and 15 return before the fault list is looked at, so a BLPOL.DBF in the folder is
  // neither printed nor deleted for them.
  if (code == 14) return;
  if (code == 15) {
    data::alert("Paczka nie została skasowana."_cp);
    return;
  }
  // This check guards the deletion below as well as the printing: a list that belongs to another
  // holder must stay in its folder.
  if (!faultListOurs(code, folder) || !data::dataFileExists(folder + "BLPOL.DBF")) return;
  if (data::OPENBLPOL(false, folder)) {
    xbase::Area* list = xbase::workspace().find("BLPOL");
    if (list && hasRecords(*list)) printFaultList(*list, false, packageId());
    if (list) xbase::workspace().close(list->number());
  }
  // Reached also when the list was empty or could not be opened. An opened list has been closed by
  // now, so this program no longer holds the file it deletes.
  data::DEL_BLPOL(folder);
}

// The catalogue entries of the record numbers, in their order.
std::vector<FolderEntry> markedEntries(const std::vector<unsigned>& marked) {
  // The outer loop follows the marks, so the packages run in the order marked and not in catalogue
  // order. A record number the catalogue no longer has is dropped silently.
  std::vector<FolderEntry> all = catalogueFolders(), out;
  for (unsigned recno : marked)
    for (const FolderEntry& e : all)
      if (e.recno == recno) out.push_back(e);
  return out;
}

void runMany(const PackageOperation& operation) {
  if (catalogueFolders().empty()) {
    data::alert("Brak paczek do zaksięgowania."_cp);
    return;
  }
  std::vector<FolderEntry> entries = markedEntries(CHOSEMPPK());
  if (entries.empty()) return;
  // Blanked once for the whole series, not per package, so a month set during one package's
  // operation is not cleared here before the next.
  SETCMCDOP("");
  std::vector<RunRow> rows;
  for (const FolderEntry& e : entries) {
    std::string folder = folderText(e.path);
    rememberPackageFolder(folder);
    // False ends the series, yet the rows gathered so far, including the one that stopped it,
    // still reach the report below.
    if (!GENONEPK(folder, "paczka.dbf", e.name, rows, operation)) break;
  }
  RAPKS(data::SETARCH("01_BA1"), "BLALLP", rows);
  data::TAVOCLOSE(136);
}

// An empty folder makes the run ask until a folder with package lines is chosen or the choice is
// given up. A folder passed in by the caller skips that check and goes straight to the operation.
void runOne(const PackageOperation& operation, std::string folder) {
  while (folder.empty()) {
    Value chosen = CHOSEPPK(rememberedPackageFolder());
    if (!chosen.isText()) return;
    std::string f = folderText(chosen.text());
    if (folderHas(f, kLines)) {
      folder = f;
      break;
    }
    data::alert("Brak podanej paczki !");
    // The rejected folder is remembered too, so the chooser is handed it on the next round.
    rememberPackageFolder(f);
  }
  folder = folderText(folder);
  rememberPackageFolder(folder);
  setCurrentFolder(folder);
  SETCMCDOP("");
  reportOne(operation(), folder);
}

// The folder and file picker behind Tab: the sub-folders of the folder and its
// PACZKA.DBF; the path picked, nullopt on Esc.
std::optional<std::string> pickPackageFile(std::string folder) {
  folder = folderText(folder);
  // A typed path that does not resolve to an existing folder starts the picker at the root instead
  // of failing.
  if (folder.empty() || !os::isDirectory(os::resolve(folder).value_or(""))) folder = "\\";
  for (;;) {
    std::string dir = os::resolve(folder).value_or("");
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives no names instead of
    // throwing, and the user can still go up from it.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
      if (e.is_directory(ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> items;
    if (folder != "\\") items.push_back("..");
    // The trailing backslash marks a folder and also keeps a folder named like the package file
    // from matching kLines below.
    for (const std::string& n : names) items.push_back(n + "\\");
    bool withPackage = folderHas(folder, kLines);
    if (withPackage) items.push_back(kLines);
    if (items.empty()) return std::nullopt;
    int pick = data::uiChoose(folder, items, 1);
    if (pick < 1 || pick > int(items.size())) return std::nullopt;
    const std::string& item = items[std::size_t(pick - 1)];
    if (item == kLines) return folder + kLines;
    if (item == "..") {
      // Drops the last backslash, then cuts after the one before it: "A\B\" becomes "A\B" and then
      // "A\". For "A\" no backslash is left, rfind gives npos, npos + 1 wraps to 0, and the empty
      // result turns into the root.
      std::string up = folder.substr(0, folder.size() - 1);
      folder = up.substr(0, up.rfind('\\') + 1);
      if (folder.empty()) folder = "\\";
    } else {
      folder += item;
    }
  }
}

}  // namespace

std::string rememberedPackageFolder() {
  std::lock_guard lock(gRememberedLock);
  return gRemembered;
}
void rememberPackageFolder(const std::string& folder) {
  std::lock_guard lock(gRememberedLock);
  gRemembered = folder;
}

// Mode 1 posts a marked series of packages and returns 0; other modes open the period menu and
// return its result. The title object lives until the return, so it covers the whole run or menu.
int FKPRZE(int mode, bool info, int pos, int row, int col) {
  if (mode == 1) {
    ModuleTitle title("KSIĘGOWANIE DOWODÓW"_cp);
    JAKAPACZKA([] { return FKPR_DOP("pk"); }, false);
    return 0;
  }
  ModuleTitle title("OPERACJE OKRESOWE");
  // User " 0", with its leading blank, passes every level without a rights check.
  auto allowed = [](int level) { return session::USER_STR() == " 0" || session::USER_RIGHT(level); };
  return ui::runMenu(info, pos, row, col, [allowed] {
    return ui::withBack(
        session::longTitle(),
        {
            ui::onlyIf(allowed(5), ui::entry("1 Koniec miesiąca"_cp, "PC_KON_MC", ui::run(&FKPR_ZAM))),
            ui::onlyIf(allowed(5), ui::entry("2 Koniec roku", "PC_KON_RO", ui::run([] { FKPR_ZAR(); }))),
            ui::onlyIf(allowed(1), ui::entry("3 Ostateczne zamknięcie roku"_cp, "PC_OSTZ_RO", ui::run(&Z_R))),
            ui::onlyIf(allowed(5), ui::entry("4 Nowy rok finansowy", "PC_NOWY_R", ui::run([] { NOWYROKF(); }))),
            ui::onlyIf(allowed(5), ui::entry("5 Przenumerowanie dzienników obr. mies."_cp, "FK_NUMDZM",
                                             ui::run([] { PRZ_DZ_MIES(true); }))),
        });
  });
}

void JAKAPACZKA(const PackageOperation& operation, bool single, const std::string& folder) {
  eval::PrivateScope scope;
  for (const char* name : {"PACZ_NR", "PACZ_MCKS", "PACZ_SUM"}) scope.declare(name);
  declarePackageVariables();
  // The guard holds a reference to this string, so it must be declared before the guard and
  // outlive it. The folder is then restored on early returns and exceptions too.
  std::string before = currentFolder();
  os::ScopeGuard back([&before] { setCurrentFolder(before); });
  if (single)
    runOne(operation, folder);
  else
    runMany(operation);
}

// The result says whether the series may go on, not whether the package succeeded. A missing file
// or an ordinary refusal is recorded as a row and returns true.
bool GENONEPK(const std::string& folder, const std::string& file, const std::string& name, std::vector<RunRow>& rows,
              const PackageOperation& operation) {
  if (!folderHas(folder, file)) {
    rows.push_back({name, folder, postingCodeText(kNoPackage), kNoPackage});
    return true;
  }
  setCurrentFolder(folder);
  freshPackageVariables();
  int code = operation();
  rows.push_back({name, folder, postingCodeText(code), code});
  // Codes from kNoRight to kNoAccess, both included, stop the series; the row is added first so
  // that the report shows the cause.
  if (code >= kNoRight && code <= kNoAccess) {
    data::alert("Błąd "_cp + postingCodeText(code) + ".;Dalsze przetwarzanie nie jest możliwe."_cp);
    return false;
  }
  return true;
}

void RAPKS(const std::string& folder, const std::string& listName, const std::vector<RunRow>& rows) {
  data::SavedArea caller = data::SAREA();
  // Runs on every way out, so the joint list is closed and deleted and the caller's area selected
  // again even when creating or opening the list failed.
  os::ScopeGuard back([&] {
    data::TAVOCLOSE(listName);
    data::DEL_BLPOL(folder, listName);
    data::RAREA(caller);
  });
  if (!data::DEL_BLPOL(folder, listName) || !data::CREATE_BLPOL(folder, listName) ||
      !data::OPENBLPOL(false, folder, listName)) {
    data::alert("Brak dostępu do zbioru roboczego"_cp);
    return;
  }
  xbase::Area* joint = xbase::workspace().find(listName);
  if (!joint) return;
  // The fault lists of the packages posted or refused by this run; another
  // station's stay in their folders.
  auto ours = [](const RunRow& r) { return faultListOurs(r.code, r.folder); };
  for (const RunRow& r : rows) {
    if (r.code <= 0 || !ours(r) || !data::dataFileExists(r.folder + "BLPOL.DBF") || !data::OPENBLPOL(false, r.folder))
      continue;
    xbase::Area* one = xbase::workspace().find("BLPOL");
    if (!one) continue;
    // Order 0 walks the records as they were written, without an index.
    one->setOrder(0);
    for (one->goTop(); !one->eof(); one->skip()) {
      // The test for deletion comes first, so no blank record is appended for a deleted line. A
      // line whose append fails is skipped and the walk goes on.
      if (one->deleted() || !posting::append(*joint)) continue;
      posting::copyByName(*one, *joint);
      joint->commit();
      joint->unlock();
    }
    xbase::workspace().close(one->number());
  }
  // The lists go only after they were copied. When the joint list could not be made, the return
  // above leaves them in their folders.
  for (const RunRow& r : rows)
    if (ours(r)) data::DEL_BLPOL(r.folder);
  // Closed before the browse; each detailed printout opens it again and closes it afterwards.
  data::TAVOCLOSE(listName);
  if (rows.empty()) return;

  // Each column as wide as its longest text: a browse sizes a column by its first row otherwise.
  std::vector<Value> items;
  // The headings set the least width. "Nazwa folderu" has 13 characters, so a longest name of 8
  // gives 13 and one of 20 gives 20.
  std::size_t nameWidth = std::string("Nazwa folderu").size(), textWidth = std::string("Komentarz").size();
  for (const RunRow& r : rows) {
    items.push_back(Value::array({Value(r.name), Value(r.text)}));
    nameWidth = std::max(nameWidth, r.name.size());
    textWidth = std::max(textWidth, r.text.size());
  }
  Value aRows = Value::array(std::move(items));
  auto column = [](const char* heading, const char* index, std::size_t width) {
    return Value::array({Value(heading), Value(index), Value(), Value(false), Value(false), Value(double(width))});
  };
  const Value cols = Value::array({column("Nazwa folderu", "1", nameWidth), column("Komentarz", "2", textWidth)});
  const Value titles =
      Value::array({Value("Raport z księgowania"_cp), Value(""), Value("Enter - raport szczegółowy;Esc - wyjście"_cp)});
  // Whichever row is chosen, the printout covers the joint list of the whole series; the browse
  // then comes back until it returns 0 or less.
  while (ui::TAVOABROWSE(Value(), Value(), Value(), Value(), cols, Value(), titles, aRows) > 0) {
    if (!data::OPENBLPOL(false, folder, listName)) {
      data::alert("Błąd otwarcia tabeli zawierającej szczegółowy raport z księgowania."_cp);
      continue;
    }
    xbase::Area* list = xbase::workspace().find(listName);
    if (list && hasRecords(*list)) printFaultList(*list, true, "******");
    data::TAVOCLOSE(listName);
  }
}

// Gives the path of a package file, or an empty text when the typed one is blank, does not
// resolve, has another file name or does not exist. The file name matches in either case, and the
// path comes back as typed, not as resolved.
std::string packagePathOf(const std::string& typed) {
  std::string path = text::trim(typed);
  if (path.empty()) return {};
  std::optional<std::string> host = os::resolve(path);
  if (!host) return {};
  // A folder is accepted without looking for the package file in it.
  if (os::isDirectory(*host)) return folderText(path) + kLines;
  std::size_t cut = path.find_last_of("\\/");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (eval::upper(name) != kLines || !os::exists(*host)) return {};
  return path;
}

void KSPACZDIR(const PackageOperation& operation) {
  freshPackageVariables();
  // Shared by the entry field and the Tab block, so a path picked with Tab appears in the field.
  // The text is kept 64 characters wide in both places.
  auto value = std::make_shared<Value>(Value(std::string(64, ' ')));
  eval::BlockPtr block = output::valueBlock(value);
  // Tab: the picker from the typed text; the picked path goes into the field.
  Value tab(eval::makeBlock([value](eval::Args&) {
    if (std::optional<std::string> picked = pickPackageFile(text::trim(value->text())))
      *value = Value(text::padRight(*picked, 64));
    return Value();
  }));
  Value previous = console::setKey(console::K_TAB, tab);
  os::ScopeGuard restoreKey([&previous] { console::setKey(console::K_TAB, previous); });
  std::string path;
  for (;;) {
    auto g = ui::ALERTGET(block, "cPath", "@!S48", nullptr, nullptr, "Ścieżka i plik: "_cp);
    ui::AlertRequest q;
    q.text = "Wskazanie nowego pliku PACZKA.DBF (pełna ścieżka);<TAB - wybór folderu>"_cp;
    q.options = Value::array({Value(std::static_pointer_cast<eval::Object>(g))});
    if (ui::alertBox(q) == 0 || console::lastKey() == console::K_ESC) return;
    path = packagePathOf(value->text());
    if (!path.empty()) break;
    data::alert("Niepoprawne wskazanie paczki PACZKA.DBF");
  }
  // Tab gets its former meaning back before the operation starts, so the picker cannot open during
  // it. The guard covers the earlier exits and here merely sets the same handler again.
  console::setKey(console::K_TAB, previous);
  // "X\PACZKA.DBF" gives "X\". A bare file name gives an empty folder, replaced by ".\" below
  // because an empty one would make runOne ask for a package.
  std::string folder = path.substr(0, path.find_last_of("\\/") + 1);
  JAKAPACZKA(operation, true, folder.empty() ? ".\\" : folder);
}

}  // namespace zux::booking
