/*
 * Clears a package folder after posting: the extra files go, then the lines file is either deleted
 * or renamed to stay in the same folder as a .DBF. The whole sequence runs under the folder's path
 * lock and can be repeated, since a folder without its lines file counts as done.
 */
#include "booking/posting/posting_dispose.hpp"

#include <cctype>
#include <random>

#include "booking/packages/package.hpp"
#include "data/creation.hpp"
#include "data/open.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"

namespace zux::booking {

bool keepableName(const std::string& name) {
  if (name.empty()) return false;
  // The unsigned type matters: a negative char passed to isalnum is undefined behaviour.
  for (unsigned char c : name)
    if (!(c < 128 && std::isalnum(c)) && c != '_' && c != '-') return false;
  return true;
}

bool keepPackageAs(const std::string& folder, const std::string& name, bool checked) {
  // Unchecked names may hold spaces or dots, but no separator that would lead out of the folder.
  if (checked ? !keepableName(name) : (name.empty() || name.find_first_of("/\\") != std::string::npos || name == ".."))
    return false;
  std::string dir = folderText(folder);
  std::string from = os::findNoCase(data::dataFilePath(dir + kLines));
  std::string to = data::dataFilePath(dir + name + ".DBF");
  if (from.empty() || to.empty() || !os::exists(from) || xbase::fileInUse(from)) return false;
  // Another case of the same name is the same name to the suite.
  if (os::exists(os::findNoCase(to))) return false;
  return os::renameNoReplace(from, to) == 0;
}

bool removePostedExtras(const std::string& folder) {
  bool gone = true;
  // The removal stands left of && so that one failure does not stop the rest.
  for (const char* f : {"DOW_PK.DBF", "DOW_PK.NTX", "PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX",
                        "PACZKA.MEM"})
    gone = removePackageFile(folder, f) && gone;
  return gone;
}

bool removePackageLines(const std::string& folder) {
  bool gone = removePackageFile(folder, kLines);
  for (const char* ntx : kLineIndexes) gone = removePackageFile(folder, ntx) && gone;
  return gone;
}

bool disposeWithoutQuestions(const std::string& folder, const std::string& id, bool keep) {
  data::PathLock lock;
  if (!data::LOCKPATH(folder, lock)) return false;
  os::ScopeGuard release([&lock] { data::closePathLock(lock); });
  // The result is ignored: a leftover extra does not fail the disposal.
  removePostedExtras(folder);
  // The fault list of the posting's check goes as a posting run's report
  // leaves it: nothing of it is told once the posting is finished.
  data::DEL_BLPOL(folder);
  if (!folderHas(folder, kLines)) return true;  // disposed before the kill
  if (!keep) return removePackageLines(folder);
  // A generated name is tried only when the id is refused, for instance because that file exists.
  return keepPackageAs(folder, text::trim(id)) || keepUnderGeneratedName(folder);
}

bool keepUnderGeneratedName(const std::string& folder) {
  std::mt19937 rng(std::random_device{}());
  // A refusal unrelated to the name, such as lines still in use, also uses up the tries and ends
  // in false.
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = "PK";
    for (int i = 0; i < 6; ++i) name += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[rng() % 36];
    if (keepPackageAs(folder, name)) return true;
  }
  return false;
}

}  // namespace zux::booking
