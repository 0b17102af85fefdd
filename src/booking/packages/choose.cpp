/*
 * Lets the user pick the folder of a posting package and decides whether that folder may be used.
 * CHOSEPPK shows the list from choiceEntries, sends the last entry through askFolder and
 * typedFolder, and leaves the result in the global IN. ZMPC_CHECK takes a folder text, offers to
 * create a missing package, and registers a folder whose tables are free. CONTROLPPK and CHOSEMPPK
 * work on the catalogue of folders instead, one to list unfinished packages, the other to return
 * marked record numbers. Code that opens a table restores the selected work area through a scope
 * guard.
 */
#include "booking/packages/choose.hpp"

#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking/packages/register.hpp"
#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/module.hpp"
#include "ui/alert.hpp"
#include "ui/browse.hpp"
#include "ui/form.hpp"

#include <filesystem>
#include <system_error>

namespace zux::booking {

using eval::Value;
using namespace zux::literals;

namespace {

// Serves both as the width of the edit field in askFolder and as the longest trimmed text
// typedFolder accepts.
constexpr std::size_t kFolderWidth = 40;

// The path window: the typed text, nullopt on Esc.
std::optional<std::string> askFolder() {
  auto value = std::make_shared<Value>(Value(std::string(kFolderWidth, ' ')));
  // Called with an argument the block stores it, without one it only reads; the shared pointer
  // lets the field and this function see the same value.
  auto block = eval::makeBlock([value](eval::Args& a) {
    if (a.size() > 0) *value = a[0];
    return *value;
  });
  auto g = ui::GETNEW(0, 0, block, "cPath");
  ui::AlertRequest q;
  q.text = "Podaj ścieżkę dostępu do zbioru PACZKA"_cp;
  q.options = Value::array({Value(std::static_pointer_cast<eval::Object>(g))});
  // The edit field is the box's only option, so any result but 0 means the text was confirmed. A
  // confirmed blank field returns an empty string, not nullopt, and typedFolder deals with it.
  if (ui::alertBox(q) == 0) return std::nullopt;
  return text::trim(value->text());
}

// Whether the lines table of the folder can be opened for reading and writing
// now: not while another run holds it exclusively or holds the folder's lock.
bool linesFree(const std::string& folder) {
  std::optional<data::CatalogueEntry> e = data::TAVOFILE(135);
  if (!e) return false;
  // The entry is changed to a free area and its own alias, so the trial open does not take the
  // place of a PACZKA table already in use. Indexes are dropped because only the table itself is
  // tried.
  e->number = data::FIRSTWORKAREA();
  e->alias = "PACZKATEST";
  e->folder = folder;
  e->indexes.clear();
  int selected = xbase::workspace().current();
  os::ScopeGuard back([selected] { xbase::workspace().select(selected); });
  if (!data::DBFOPEN(&*e, "HENS")) return false;
  data::TAVOCLOSE("PACZKATEST");
  return true;
}

// The local folder of a folder text when it lies under the data root (the
// drive every station shares); nullopt for a folder elsewhere, such as one
// relative to a current folder outside the root.
std::optional<std::filesystem::path> underDataRoot(const std::string& folder) {
  namespace fs = std::filesystem;
  std::optional<std::string> mapped = os::mapPath(folder);
  if (!mapped) return std::nullopt;
  std::error_code ec;
  fs::path local = fs::absolute(os::findNoCase(*mapped), ec).lexically_normal();
  fs::path root = fs::weakly_canonical(fs::absolute(os::root(), ec), ec).lexically_normal();
  if (ec) return std::nullopt;
  // weakly_canonical resolves the part of the path that exists and keeps the rest, so a folder
  // still to be made can be compared with the root.
  fs::path inside = fs::weakly_canonical(local, ec).lexically_relative(root);
  // With root /data, /data/PACZKI/NOWA gives PACZKI/NOWA and passes, while /other/X gives
  // ../other/X and is refused by its first component. A plain "." is the root itself, which is
  // refused too.
  if (ec || inside.empty() || *inside.begin() == ".." || inside == ".") return std::nullopt;
  return local;
}

// A typed folder that does not exist: made on the user's word when it lies
// under the data root, refused with what to type otherwise. True when the
// folder is there now.
bool offerFolder(const std::string& folder) {
  std::optional<std::filesystem::path> local = underDataRoot(folder);
  if (!local) {
    data::alert("Katalog "_cp + folder + " leży poza katalogiem danych.;Podaj katalog na dysku danych, np. \\PACZKI\\NOWA\\"_cp);
    return false;
  }
  if (data::alert("Katalog "_cp + folder + " nie istnieje.;Czy utworzyć ten katalog ?"_cp, {"TAK", "NIE"}) != 1)
    return false;
  std::error_code ec;
  std::filesystem::create_directories(*local, ec);
  // create_directories returns false when it made nothing new, so its result is ignored and ec
  // decides. The folder must then also pass the same folderTest that typedFolder applies.
  if (ec || folderTest(folder) != 0) {
    data::alert("Nie można utworzyć katalogu "_cp + folder);
    return false;
  }
  return true;
}

}  // namespace

std::vector<ChoiceEntry> choiceEntries() {
  std::vector<ChoiceEntry> entries;
  for (const FolderEntry& f : catalogueFolders()) entries.push_back({f.name, f.path});
  // Removable media stand for a folder this machine names for the letter.
  for (const char* letter : {"A", "B"}) {
    std::optional<std::string> folder = data::frontend().parameter(std::string("PACZKA_") + letter);
    // A parameter that is unset or blank adds no entry for its letter.
    if (folder && !text::trim(*folder).empty())
      entries.push_back({std::string("Paczka z dyskietki ") + letter + ":", folderText(*folder)});
  }
  // Must stay last: the loop below leaves it unmarked by its position, and CHOSEPPK recognises it
  // by the same position.
  entries.push_back({"Paczka z katalogu ...", ""});
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ChoiceEntry& e = entries[i];
    // The cheap tests stand first, so folderHas is not called for a removable or empty path.
    bool marked = i + 1 < entries.size() && !removableMedia(e.folder) && !e.folder.empty() &&
                  folderHas(e.folder, kLines);
    e.label = text::trim(e.label) + (marked ? " >" : " ");
  }
  return entries;
}

std::optional<std::string> typedFolder(const std::string& typed) {
  std::string folder = folderText(typed);
  // Exactly 40 characters still pass. Two dots are refused anywhere in the text, even inside a
  // name such as A..B, so a typed path cannot climb to a parent folder.
  if (text::trim(typed).size() > kFolderWidth || folder.find("..") != std::string::npos) {
    folderError(folder, "");
    return std::nullopt;
  }
  // A folder that is not there yet: a user in a terminal makes it here.
  if (int code = folderTest(folder); code == 3 && !text::trim(typed).empty()) {
    if (!offerFolder(folder)) return std::nullopt;
  } else if (code != 0) {
    folderError(folder, "");
    return std::nullopt;
  }
  return folder;
}

Value CHOSEPPK(const std::string& current) {
  std::vector<ChoiceEntry> entries = choiceEntries();
  std::vector<std::string> labels;
  int preselected = 1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    labels.push_back(entries[i].label);
    // Both sides pass through folderText so that they are compared in one form. If several entries
    // match, the last one wins; with no match the first entry stays preselected.
    if (!entries[i].folder.empty() && folderText(entries[i].folder) == folderText(current))
      preselected = int(i) + 1;
  }
  for (;;) {
    int pick = data::uiChoose("Wybierz rodzaj paczki PK", labels, preselected);
    // Leaves IN untouched, so a caller has to look at the returned NIL and not at the global.
    if (pick < 1 || pick > int(entries.size())) return Value();
    // Keeps the cursor on the same entry when a cancelled or refused folder brings the list back.
    preselected = pick;
    std::string folder = entries[std::size_t(pick - 1)].folder;
    if (std::size_t(pick) == entries.size()) {
      std::optional<std::string> typed = askFolder();
      if (!typed) continue;
      std::optional<std::string> checked = typedFolder(*typed);
      if (!checked) continue;
      folder = *checked;
    }
    eval::varSet("IN", Value(folder));
    return Value(folder);
  }
}

bool ZMPC_CHECK(const std::string& chosen) {
  std::string folder = folderText(chosen);
  if (folderTest(folder) != 0) {
    folderError(folder, "");
    return false;
  }
  if (!folderHas(folder, kLines)) {
    // The question is reached only when MC_NIE14 returns true; any answer but the first, TAK,
    // creates nothing.
    if (!session::MC_NIE14(false)) return false;
    if (data::alert("Brak zbioru PACZKA.DBF w tym katalogu.; Czy chcesz utworzyć PACZKĘ ?"_cp, {"TAK", "NIE"}) != 1)
      return false;
    if (data::CREATE_PACZ(folder))
      data::uiComment("W podanym katalogu została utworzona nowa paczka."_cp);
    else
      data::uiComment("Nie można utworzyć paczki w podanym katalogu."_cp);
    registerPackageFolder(folder);
    return true;
  }
  // linesFree makes a trial open, so it runs only after headersHeld has answered no. The folder is
  // registered only once both agree.
  if (!headersHeld(folder) && linesFree(folder)) {
    registerPackageFolder(folder);
    return true;
  }
  data::alert("Nie możesz wybrać tego katalogu. Ktoś tam pracuje."_cp);
  return false;
}

std::vector<std::string> waitingPackages() {
  std::vector<std::string> names;
  // A package counts as waiting as long as its lines table exists in a folder flagged must; the
  // contents are not looked at.
  for (const FolderEntry& f : catalogueFolders())
    if (f.must && !removableMedia(f.path) && folderHas(f.path, kLines)) names.push_back(f.name);
  return names;
}

bool CONTROLPPK() {
  std::vector<std::string> names = waitingPackages();
  if (names.empty()) return true;
  // The list only informs: the pick is ignored and the result is false whatever the user does.
  data::uiChoose("Nie dokończone przetwarzanie poleceń księgowania !;(naciśnij Esc)"_cp, names, 1);
  return false;
}

std::vector<unsigned> CHOSEMPPK() {
  std::vector<unsigned> out;
  std::vector<FolderEntry> entries = catalogueFolders();
  // Gives up only when the catalogue is empty and its table is missing as well; an empty but
  // existing table is still shown.
  if (entries.empty() && !data::dataFileExists(data::SETARCH("01_BA1") + "PPK.DBF")) return out;
  int selected = xbase::workspace().current();
  bool wasOpen = xbase::workspace().used(136);
  // Closes area 136 only if this call found it unused, so a catalogue opened by a caller stays
  // open.
  os::ScopeGuard back([&] {
    if (!wasOpen) data::TAVOCLOSE(136);
    xbase::workspace().select(selected);
  });
  if (!wasOpen && !data::TAVOOPEN(136, {}, "H", nullptr, data::SETARCH("01_BA1"))) return out;
  xbase::workspace().select(136);
  xbase::Area& a = xbase::workspace().area(136);
  // The entries whose folder holds a package, for the "Jest" column.
  std::string present = "|";
  std::vector<Value> marks;
  for (a.goTop(); !a.eof(); a.skip()) {
    if (a.deleted()) continue;
    // Records with a non-blank DEFAULT start out marked; SETCHECK receives their record numbers
    // before the list opens.
    if (!text::trim(a.get("DEFAULT").text()).empty()) marks.emplace_back(double(a.recno()));
    std::string path = text::trim(a.get("PATH").text());
    // Records 3 and 12 give "|3|12|". The bars on both sides keep record 1 from matching inside
    // 12.
    if (!path.empty() && !removableMedia(path) && folderHas(path, kLines)) present += std::to_string(a.recno()) + "|";
  }
  // The column expression "Jest" reads PPK_JEST by name while the list is drawn, so this scope has
  // to outlive the MYLISTCHOOSE call.
  eval::PrivateScope scope;
  scope.declare("PPK_JEST", Value(present));
  ui::SETCHECK(Value::array(std::move(marks)));
  auto col = [](const std::string& heading, const char* expr, int width) {
    return Value::array({Value(heading), Value(expr), Value(), Value(false), Value(), Value(double(width))});
  };
  Value cols = Value::array({col("Nazwa", "NAME", 40), col("Scieżka"_cp, "LEFT(PATH,20)", 20),
                             col("Jest", "IIF('|'+LTRIM(STR(RECNO()))+'|' $ PPK_JEST,'>',' ')", 4)});
  Value titles = Value::array({Value(""), Value(""), Value("Zaz:")});
  Value seek = Value::array({Value("PACZ "), Value(), Value(), Value(1.0)});
  Value marked = ui::MYLISTCHOOSE(Value(), Value(), Value(), Value(), cols, seek, titles);
  // A result that is not an array leaves the vector empty, the same answer as a failed open.
  if (marked.isArray())
    for (const Value& v : marked.array()->items) out.push_back(unsigned(v.number()));
  return out;
}

}  // namespace zux::booking
