/*
 * Resolves a package's files under its folder text, moves the three PACZ_ variables between the
 * evaluator and the settings file, and reads the catalogue table. The settings have no object of
 * their own: declaring, restoring, saving and packageId meet in evaluator variables found by name.
 * Declaring comes before restoring, which ends by filling in defaults. Catalogue area 136 may be
 * open already, so the reader gives back its order and record and the caller's selection.
 */
#include "booking/packages/package.hpp"

#include <algorithm>
#include <filesystem>

#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"

namespace zux::booking {

using eval::Value;
using namespace zux::literals;

namespace {

const char* const kId = "PACZ_NR";
const char* const kMonth = "PACZ_MCKS";
const char* const kSum = "PACZ_SUM";
const char* const kCatalogue = "PPK.DBF";
constexpr int kCatalogueNumber = 136;

std::string settingsPath(const std::string& folder) { return data::dataFilePath(folderText(folder) + kSettings); }

// The defaults where the file left a variable without a usable value.
void completeSettings() {
  std::optional<Value> id = eval::varValue(kId);
  // A blank identifier counts as unusable, like one of another type, and becomes exactly 8 blanks.
  if (!id || !id->isText() || text::trim(id->text()).empty()) eval::varSet(kId, Value(std::string(8, ' ')));
  std::optional<Value> month = eval::varValue(kMonth);
  if (!month || !month->isText()) eval::varSet(kMonth, Value(data::memmm()));
  std::optional<Value> sum = eval::varValue(kSum);
  if (!sum || !sum->isNumber()) eval::varSet(kSum, Value(0.0));
}

std::string catalogueFolder() { return data::SETARCH("01_BA1"); }

}  // namespace

std::string folderText(const std::string& folder) {
  std::string f = text::trim(folder);
  // No folder is the current one, not the root.
  if (!f.empty() && f.back() != '\\' && f.back() != ':' && f.back() != '/') f += "\\";
  return f;
}

bool folderHas(const std::string& folder, const std::string& file) {
  return data::dataFileExists(folderText(folder) + file);
}

bool removePackageFile(const std::string& folder, const std::string& file) {
  return data::deleteDataFile(folderText(folder) + file);
}

bool removableMedia(const std::string& folder) {
  std::string f = text::trim(folder);
  // Only the first two characters after trimming decide: "a:\pk" is removable, "C:\A" is not.
  return f.size() >= 2 && f[1] == ':' && (text::asciiUpper(f[0]) == 'A' || text::asciiUpper(f[0]) == 'B');
}

bool headersHeld(const std::string& folder) {
  // The headers of this thread's own entry run are no other run's.
  const xbase::Area* own = xbase::workspace().find("DOWOD");
  for (const char* file : {kHeaders, kHeadersBeingBuilt}) {
    const std::string path = data::dataFilePath(folderText(folder) + file);
    if (path.empty() || !os::exists(path)) continue;
    std::error_code ec;
    // The file this thread has open would itself show as in use, so it is passed over. With the
    // error code a failed comparison gives false instead of throwing, and the in-use test then
    // decides.
    if (own && std::filesystem::equivalent(own->path(), path, ec)) continue;
    if (xbase::fileInUse(path)) return true;
  }
  return false;
}

SettingsRead restorePackageSettings(const std::string& folder) {
  std::string path = settingsPath(folder);
  SettingsRead result = SettingsRead::Restored;
  if (path.empty() || !os::exists(path)) {
    // The month is left alone here: completeSettings takes it from the data layer when it is not
    // text, as after declarePackageVariables.
    eval::varSet(kId, Value(std::string(8, ' ')));
    eval::varSet(kSum, Value(0.0));
    result = SettingsRead::Missing;
  } else {
    std::string error;
    if (!eval::restoreMem(path, &error)) {
      // Nothing of a damaged file is taken: the package starts from the defaults.
      eval::varSet(kId, Value(std::string(8, ' ')));
      eval::varSet(kSum, Value(0.0));
      data::warning(error.empty() ? "Uszkodzony zbiór "_cp + folderText(folder) + kSettings : error);
      result = SettingsRead::Damaged;
    }
  }
  completeSettings();
  return result;
}

bool savePackageSettings(const std::string& folder) {
  std::string path = settingsPath(folder);
  return !path.empty() && eval::saveMem(path, "PACZ_*");
}

std::string packageId() {
  std::optional<Value> id = eval::varValue(kId);
  std::string s = id && id->isText() ? id->text() : std::string();
  // "ab1" gives "AB1" and five blanks; a variable that is missing or not text gives 8 blanks.
  return text::padRight(eval::upper(s), 8);
}

void declarePackageVariables() {
  eval::varSet(kId, Value(std::string(8, ' ')));
  eval::varSet(kMonth, Value());
  eval::varSet(kSum, Value(0.0));
}

// ---------------------------------------------------------------------------
bool ensureCatalogue() {
  std::string file = catalogueFolder() + kCatalogue;
  if (data::dataFileExists(file)) return true;
  // The open service creates it from the catalogue entry's structure.
  return xbase::workspace().used(kCatalogueNumber) ||
         data::TAVOOPEN(kCatalogueNumber, {}, "APC", nullptr, catalogueFolder());
}

std::vector<FolderEntry> catalogueFolders() {
  std::vector<FolderEntry> out;
  if (!data::dataFileExists(catalogueFolder() + kCatalogue)) return out;
  int selected = xbase::workspace().current();
  bool wasOpen = xbase::workspace().used(kCatalogueNumber);
  // Set before the open, so a failed open is closed too and the caller's selection comes back; a
  // table that was open stays open.
  os::ScopeGuard back([&] {
    if (!wasOpen) data::TAVOCLOSE(kCatalogueNumber);
    xbase::workspace().select(selected);
  });
  if (!wasOpen && !data::TAVOOPEN(kCatalogueNumber, {}, "H", nullptr, catalogueFolder())) return out;
  xbase::Area& a = xbase::workspace().area(kCatalogueNumber);
  uint32_t recno = a.recno();
  int order = a.order();
  // Without an index order the walk takes the records in table order, whatever order a caller had
  // set.
  a.setOrder(0);
  for (a.goTop(); !a.eof(); a.skip()) {
    // The kind is compared untrimmed, with its trailing blank.
    if (a.deleted() || a.get("TYPE").text() != "PACZ ") continue;
    out.push_back({text::trim(a.get("NAME").text()), text::trim(a.get("PATH").text()),
                   text::trim(a.get("MUST").text()) == "*", a.recno()});
  }
  a.setOrder(order);
  a.goTo(recno);
  // Folders with equal names keep their table order.
  std::stable_sort(out.begin(), out.end(), [](const FolderEntry& x, const FolderEntry& y) { return x.name < y.name; });
  return out;
}

}  // namespace zux::booking
