/*
 * Creates the process's work folder on the first request and builds every work path from it.
 */
#include "data/workdir.hpp"

#include <stdlib.h>

#include <filesystem>

#include "platform/os/paths.hpp"
#include "platform/os/process.hpp"

namespace zux::data {

std::string workFolder() {
  // Made once per process (a thread-safe static).
  static const std::string dir = [] {
    std::string base = os::runtimeDir();
    if (base.empty()) base = std::filesystem::temp_directory_path().string();
    std::string templ = base + "/zux-idx-XXXXXX";
    // mkdtemp writes the final name into templ itself; on failure the base folder is used and not
    // registered as our own.
    if (!::mkdtemp(templ.data())) return base;
    os::setOwnFolder(templ);
    return templ;
  }();
  return dir;
}

std::string workFile(const std::string& name) { return workFolder() + "/" + name; }

std::string workTableFolder() { return workFolder() + "/"; }

}  // namespace zux::data
