#include "platform/os/secrets.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/os/files.hpp"
#include "platform/os/registry.hpp"

namespace zux::os {

namespace fs = std::filesystem;

std::string secretsFolder() { return (fs::path(registry::root()).parent_path() / "secrets").string(); }

std::string secretFile(const std::string& name) { return (fs::path(secretsFolder()) / name).string(); }

std::optional<std::string> readSecret(const std::string& name) { return readWholeFile(secretFile(name)); }

bool writeSecret(const std::string& name, const std::string& value) {
  const std::string folder = secretsFolder();
  std::error_code ec;
  // The folder is the user's alone, so the file is never readable by others, not
  // even for the moment before its own mode is set.
  fs::create_directories(folder, ec);
  if (::chmod(folder.c_str(), 0700) != 0) return false;
  const std::string file = secretFile(name);
  if (!writeFileAtomically(file, value)) return false;
  return ::chmod(file.c_str(), 0600) == 0;
}

bool removeSecret(const std::string& name) {
  std::error_code ec;
  fs::remove(secretFile(name), ec);
  return !ec && !fs::exists(secretFile(name), ec);
}

}  // namespace zux::os
