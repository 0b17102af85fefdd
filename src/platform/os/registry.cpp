/*
 * Keeps a registry of keys and named values on the disk under one root: a key is a folder, a value
 * a file in it. Each call splits the key text, encodes its parts into file names and works on the
 * files directly, with nothing cached between calls. The mutex guards only the root override;
 * root() takes it, and so do the path helpers through root(), so none of them may be called with
 * it held.
 */
#include "platform/os/registry.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/os/files.hpp"

namespace fs = std::filesystem;

namespace zux::os::registry {
namespace {

std::mutex g_mu;
std::string g_root;  // empty: the default

// Worked out afresh at each call while no root is set; a variable that is set but empty counts as
// unset.
std::string defaultRoot() {
  if (const char* r = std::getenv("ZUX_REGISTRY"); r && *r) return r;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/zux/registry";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/zux/registry";
  return "/tmp/zux-registry-" + std::to_string(getuid());
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// A key part or value name as a file name: upper-cased (so that look-ups ignore
// case), bytes outside a safe set percent-encoded, and long names shortened to a
// prefix and a hash so that any name fits the file system.
std::string encode(std::string_view name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char c0 : name) {
    unsigned char c = static_cast<unsigned char>(upper(c0));
    if (std::isalnum(c) || c == '_' || c == '-' || c == ' ' || c == '$') {
      out.push_back(static_cast<char>(c));
    } else {
      // "Dane.1" becomes "DANE%2E1"; with dots encoded, a part ".." cannot name the parent folder.
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  // 160 characters, "#" and 16 hex digits make 177. The cut may split a %XX group, which does no
  // harm: encoded names are never decoded.
  if (out.size() > 180) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a of the whole encoded name
    for (unsigned char c : out) h = (h ^ c) * 1099511628211ull;
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    out = out.substr(0, 160) + "#" + buf;
  }
  return out;
}

// Splits "HKCU\Software\X" into its non-empty parts.
std::vector<std::string> parts(std::string_view key) {
  std::vector<std::string> out;
  std::string cur;
  // Either slash separates, and doubled or outer ones add no part: "\HKCU\\X/" gives HKCU and X,
  // "\" gives nothing.
  for (char c : key) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The "k" here and the "v" of valuePath keep a sub-key and a value of the same name apart in one
// folder.
fs::path keyPath(std::string_view key) {
  fs::path p = root();
  for (auto& part : parts(key)) p /= "k" + encode(part);
  return p;
}

fs::path valuePath(std::string_view key, std::string_view name) {
  return keyPath(key) / ("v" + encode(name));
}

// A value file holds the name as first written, a newline, then the value bytes.
bool readFile(const fs::path& p, std::string* name, std::string* value) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  std::string all = ss.str();
  // Only the first newline divides, so a value may hold newlines of its own.
  auto nl = all.find('\n');
  if (nl == std::string::npos) return false;
  if (name) *name = all.substr(0, nl);
  if (value) *value = all.substr(nl + 1);
  return true;
}

// The name as stored in the directory of a sub-key.
std::string keyNameFile(const fs::path& dir) { return (dir / ".name").string(); }

}  // namespace

std::string root() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_root.empty() ? defaultRoot() : g_root;
}

void setRoot(std::string path) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_root = std::move(path);
}

bool write(std::string_view key, std::string_view name, std::string_view value) {
  auto ps = parts(key);
  if (ps.empty()) return false;
  std::error_code ec;
  fs::path p = root();
  fs::create_directories(p, ec);
  if (ec) return false;
  // The .name file is written only when the folder is made here, so a key keeps its first spelling
  // when a later write uses another case.
  for (auto& part : ps) {
    p /= "k" + encode(part);
    if (!fs::is_directory(p)) {
      fs::create_directories(p, ec);
      if (ec) return false;
      writeFileAtomically(keyNameFile(p), part);
    }
  }
  return bool(writeFileAtomically((p / ("v" + encode(name))).string(), std::string(name) + "\n" + std::string(value)));
}

std::optional<std::string> read(std::string_view key, std::string_view name) {
  if (parts(key).empty()) return std::nullopt;
  std::string value;
  // An empty stored value comes back as an empty string, distinct from nullopt.
  if (!readFile(valuePath(key, name), nullptr, &value)) return std::nullopt;
  return value;
}

bool removeValue(std::string_view key, std::string_view name) {
  if (parts(key).empty()) return false;
  std::error_code ec;
  return fs::remove(valuePath(key, name), ec);
}

bool removeKey(std::string_view key) {
  // A key without parts maps to the root itself: going on would delete the whole registry.
  if (parts(key).empty()) return false;
  std::error_code ec;
  return fs::remove_all(keyPath(key), ec) > 0;
}

bool keyExists(std::string_view key) {
  if (parts(key).empty()) return false;
  std::error_code ec;
  return fs::is_directory(keyPath(key), ec);
}

std::vector<std::string> valueNames(std::string_view key) {
  std::vector<std::string> out;
  if (!keyExists(key)) return out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(keyPath(key), ec)) {
    auto fn = e.path().filename().string();
    // Dots are encoded as %2E, so this test cannot drop a value's own file.
    if (fn.empty() || fn[0] != 'v' || fn.find(".tmp") != std::string::npos) continue;
    std::string name;
    if (readFile(e.path(), &name, nullptr)) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> subKeys(std::string_view key) {
  std::vector<std::string> out;
  if (!keyExists(key)) return out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(keyPath(key), ec)) {
    auto fn = e.path().filename().string();
    if (fn.empty() || fn[0] != 'k' || !e.is_directory()) continue;
    std::ifstream f(keyNameFile(e.path()), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    // Without a stored spelling the encoded, upper-cased name stands in, less its "k".
    out.push_back(ss.str().empty() ? fn.substr(1) : ss.str());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace zux::os::registry
