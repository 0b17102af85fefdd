#include "platform/os/paths.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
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
      matching = false;
      if (DIR* d = ::opendir(cur.empty() ? "." : cur.c_str())) {
        while (dirent* e = ::readdir(d)) {
          if (sameNoCase(e->d_name, part)) {
            cand = join(cur, e->d_name);
            matching = true;
            break;
          }
        }
        ::closedir(d);
      }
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
