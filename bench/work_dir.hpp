#pragma once
// A benchmark's own folder under the system's temporary folder, removed when the
// program ends.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace zux::bench {

inline std::filesystem::path workDir(const std::string& name) {
  namespace fs = std::filesystem;
  static fs::path dir = [&name] {
    fs::path d = fs::temp_directory_path() / ("zux-bench-" + name + "-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  static struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{dir};
  return dir;
}

}  // namespace zux::bench
