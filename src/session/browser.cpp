/*
 * Lets the user walk through folders in a pick list until a file is chosen. SZPERACZ settles the
 * start folder, then repeats one step: browserEntries lists the folder, the user picks, and the
 * pick moves up, moves down or ends the walk. Folder strings carry a final separator throughout
 * the loop, so a name can be appended directly.
 */
#include "session/browser.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "data/frontend.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "session/files.hpp"

namespace zux::session {

namespace fs = std::filesystem;

namespace {

bool isRoot(const std::string& folder) { return folder == "/" || folder.empty(); }

std::string withSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string currentFolder() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string("/") : text::fromUtf8(p.string());
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(fs::path(hostPath(path)), ec);
}

}  // namespace

bool maskMatches(std::string_view mask, std::string_view name) {
  // "*.*" is taken as everything, so names without a dot match too.
  if (mask.empty() || mask == "*.*") return true;
  return os::matchesNoCase(mask, name);
}

std::vector<std::string> browserEntries(const std::string& folder, std::string_view mask) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code in place of an exception, an unreadable folder gives an empty walk, and the
  // user still gets ".." to leave it.
  fs::directory_iterator it(fs::path(hostPath(folder)), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    std::string name = text::fromUtf8(it->path().filename().string());
    // Folders skip the mask, otherwise a mask such as "*.txt" would leave no way down.
    if (it->is_directory(ec2) || maskMatches(mask, name)) names.push_back(std::move(name));
  }
  if (!isRoot(folder)) names.push_back("..");
  std::sort(names.begin(), names.end());
  return names;
}

std::string parentFolder(const std::string& folder) {
  std::string f = folder;
  // The final separator goes first, or the search would find it and return the same folder. "/" is
  // left alone and is its own parent.
  if (f.size() > 1 && f.back() == '/') f.pop_back();
  std::size_t at = f.find_last_of('/');
  return at == std::string::npos ? std::string("/") : f.substr(0, at + 1);
}

std::string& browserLastFolder() {
  // Per thread: each window's folder browser starts where that window's last ended.
  thread_local std::string last;
  return last;
}

std::string SZPERACZ(std::string_view mask, const std::string& startFolder, bool useLast) {
  std::string folder = startFolder;
  if (useLast && !browserLastFolder().empty()) folder = browserLastFolder();
  if (folder.empty()) folder = currentFolder();
  folder = withSeparator(folder);
  if (!isFolder(folder)) return folder;
  for (;;) {
    std::vector<std::string> entries = browserEntries(folder, mask);
    int chosen = data::uiChoose("Katalog : " + folder, entries, 1);
    // The choice counts from 1. A number outside the list is a cancel and leaves the remembered
    // folder as it was.
    if (chosen < 1 || std::size_t(chosen) > entries.size()) return "";
    const std::string& name = entries[std::size_t(chosen) - 1];
    // Tested before isFolder, because ".." is a folder as well and would make the path grow to
    // "/a/b/../".
    if (name == "..") {
      folder = parentFolder(folder);
    } else if (isFolder(folder + name)) {
      folder = withSeparator(folder + name);
    } else {
      browserLastFolder() = folder;
      return folder + name;
    }
  }
}

}  // namespace zux::session
