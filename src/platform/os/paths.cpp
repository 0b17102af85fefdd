#include "platform/os/paths.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace zux::os {

namespace {

std::mutex& rootMutex() {
  static std::mutex m;
  return m;
}
std::string& rootOverride() {
  static std::string r;
  return r;
}

std::string& ownFolder() {
  static std::string f;
  return f;
}

std::string stripSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool sameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string foldedName(std::string_view name) {
  std::string k(name);
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

// The names of a folder as last listed, by their upper-case form (the first
// listed of names differing only in case). Every table open asks for the
// suite's folder lock under any case, a name that is almost never there: the
// folder is listed again only when it may have changed since.
//
// A change of a folder's entries (a file made, renamed or removed, by any
// program) sets the folder's time of change to the clock of that moment. A
// listing is therefore kept only when it was taken once the clock had moved
// past the folder's time by the granularity of the file system's times: a
// change after it then gives the folder another time. Times on a network
// drive come from another machine's clock and its caches, so only folders on
// local file systems are kept.
struct FolderNames {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec changed {};
  std::unordered_map<std::string, std::string> byFolded;
  uint64_t used = 0;
};

constexpr std::size_t kKeptFolders = 16;

std::mutex& foldersMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<std::string, FolderNames>& keptFolders() {
  static std::unordered_map<std::string, FolderNames> f;
  return f;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether a listing taken after the clock read `now` may be kept for a folder
// changed at `changed`. The granularity of the file system's times is not
// known: it is taken as the largest power of ten the nanoseconds are a
// multiple of (whole seconds as two, for the two-second times of FAT).
bool settled(const struct timespec& changed, const struct timespec& now) {
  int64_t step = 1;
  if (changed.tv_nsec == 0) {
    step = 2'000'000'000;
  } else {
    while (step < 1'000'000'000 && changed.tv_nsec % (step * 10) == 0) step *= 10;
  }
  const int64_t c = int64_t(changed.tv_sec) * 1'000'000'000 + changed.tv_nsec;
  const int64_t n = int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  return n >= c + step;
}

bool localFileSystem(const std::string& dir) {
  struct statfs fs;
  if (::statfs(dir.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0x794C7630:  // overlay
      return true;
    default:
      return false;
  }
}

// The name in the folder matching `part` without regard to case; nullopt when
// there is none (or the folder cannot be read).
std::optional<std::string> nameInFolder(const std::string& dir, const std::string& part) {
  // The clock is read before the folder: a change after this moment stamps
  // the folder with this time or a later one.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  const std::string key = foldedName(part);
  static uint64_t uses = 0;
  std::lock_guard g(foldersMutex());
  auto& kept = keptFolders();
  auto it = kept.find(dir);
  if (it != kept.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
      sameTime(it->second.changed, st.st_mtim)) {
    it->second.used = ++uses;
    auto n = it->second.byFolded.find(key);
    if (n == it->second.byFolded.end()) return std::nullopt;
    return n->second;
  }
  FolderNames names;
  names.dev = st.st_dev;
  names.ino = st.st_ino;
  names.changed = st.st_mtim;
  names.used = ++uses;
  std::optional<std::string> found;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  const bool keep = settled(st.st_mtim, now) && localFileSystem(dir);
  while (dirent* e = ::readdir(d)) {
    if (!found && sameNoCase(e->d_name, part)) found = e->d_name;
    if (keep) names.byFolded.try_emplace(foldedName(e->d_name), e->d_name);
  }
  ::closedir(d);
  if (keep) {
    if (kept.size() >= kKeptFolders && it == kept.end()) {
      auto oldest = std::min_element(kept.begin(), kept.end(),
                                     [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
      kept.erase(oldest);
    }
    kept.insert_or_assign(dir, std::move(names));
  } else if (it != kept.end()) {
    kept.erase(it);
  }
  return found;
}

}  // namespace

std::string root() {
  {
    std::lock_guard g(rootMutex());
    if (!rootOverride().empty()) return rootOverride();
  }
  const char* env = std::getenv("ZUX_ROOT");
  if (env && *env) return stripSlashes(env);
  return "/var/lib/zux";
}

void setRoot(std::string dir) {
  std::lock_guard g(rootMutex());
  rootOverride() = dir.empty() ? std::string() : stripSlashes(std::move(dir));
}

void setOwnFolder(std::string dir) {
  std::lock_guard g(rootMutex());
  ownFolder() = dir.empty() ? std::string() : stripSlashes(std::move(dir));
}

bool inOwnFolder(const std::string& path) {
  std::lock_guard g(rootMutex());
  const std::string& own = ownFolder();
  return !own.empty() && path.size() > own.size() && path.compare(0, own.size(), own) == 0 && path[own.size()] == '/';
}

std::string dataDriveText(const std::string& path) {
  const std::string r = root() + "/";
  if (path.size() < r.size() || path.compare(0, r.size(), r) != 0) return path;
  std::string s = path.substr(r.size() - 1);
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

std::optional<std::string> mapPath(std::string_view text) {
  // Blanks around a folder text are padding of the fields that hold it.
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::string s(text);
  for (char& c : s) {
    if (c == '\\') c = '/';
    if (c == '\0') return std::nullopt;
  }
  const std::string r = root();
  auto inside = [&s](const std::string& dir) {
    return s.size() > dir.size() && s.compare(0, dir.size(), dir) == 0 && s[dir.size()] == '/';
  };
  std::string own;
  {
    std::lock_guard g(rootMutex());
    own = ownFolder();
  }
  // The data layer hands folder texts over in upper case: the own folder is
  // recognised whatever the case and written as it is on the disk.
  bool insideOwn = !own.empty() && s.size() > own.size() && s[own.size()] == '/' &&
                   sameNoCase(std::string_view(s).substr(0, own.size()), own);
  if (insideOwn) s.replace(0, own.size(), own);
  bool insideRoot = inside(r) || insideOwn;
  if (!insideRoot && s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) {
    s.erase(0, 2);
    if (s.empty() || s[0] != '/') s.insert(0, "/");  // "C:DANE" is taken as "C:\DANE"
  }
  // Refuse any ".." part: a text of the data never climbs out of its folder.
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find('/', start);
    if (end == std::string::npos) end = s.size();
    if (s.compare(start, end - start, "..") == 0 && end - start == 2) return std::nullopt;
    start = end + 1;
  }
  if (insideRoot) return s;
  if (!s.empty() && s[0] == '/') {
    std::size_t b = s.find_first_not_of('/');
    return r + "/" + (b == std::string::npos ? std::string() : s.substr(b));
  }
  // "./X" and "X" are the current folder's.
  while (s.size() >= 2 && s[0] == '.' && s[1] == '/') s.erase(0, 2);
  if (s.empty() || s == ".") return std::string("./");
  return s;
}

bool matchesNoCase(std::string_view mask, std::string_view name) {
  if (mask.empty()) return name.empty();
  if (mask[0] == '*') {
    for (std::size_t i = 0; i <= name.size(); ++i)
      if (matchesNoCase(mask.substr(1), name.substr(i))) return true;
    return false;
  }
  if (name.empty()) return false;
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
  if (mask[0] != '?' && up(mask[0]) != up(name[0])) return false;
  return matchesNoCase(mask.substr(1), name.substr(1));
}

std::vector<std::string> listNoCase(const std::string& dir, std::string_view mask) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(dir.empty() ? "." : dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      if (matchesNoCase(mask, name)) out.emplace_back(name);
    }
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string findNoCase(const std::string& path) {
  if (path.empty() || ::access(path.c_str(), F_OK) == 0) return path;
  auto join = [](const std::string& cur, const std::string& p) {
    if (cur.empty()) return p;
    return cur.back() == '/' ? cur + p : cur + "/" + p;
  };
  std::string cur = path[0] == '/' ? "/" : "";
  bool matching = true;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    std::string cand = join(cur, part);
    if (matching && part != "." && ::access(cand.c_str(), F_OK) != 0) {
      std::optional<std::string> found = nameInFolder(cur.empty() ? "." : cur, part);
      matching = found.has_value();
      if (matching) cand = join(cur, *found);
    }
    cur = cand;
  }
  if (path.back() == '/' && (cur.empty() || cur.back() != '/')) cur += '/';
  return cur;
}

std::optional<std::string> resolve(std::string_view text) {
  auto p = mapPath(text);
  if (!p) return p;
  return findNoCase(*p);
}

std::string folderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool syncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

bool syncFolder(const std::string& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

double freeBytes(const std::string& path) {
  struct statvfs st;
  if (::statvfs(path.empty() ? "." : path.c_str(), &st) != 0) return -1;
  return double(st.f_bavail) * double(st.f_frsize);
}

}  // namespace zux::os
