#pragma once
// The data layer as a benchmark runs it: the root of its data drive and its
// current folder, a headless screen, the open service and the data functions,
// and the answers it gives for its whole run: no pause between two attempts at
// a lock, every alert written to the error output and answered with its first
// button, every folder class in one folder.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/functions.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/os/paths.hpp"
#include "support/frontend.hpp"

namespace zux::bench {

inline void startDataLayer(const std::filesystem::path& root, const std::filesystem::path& cwd,
                           const std::string& classFolder) {
  os::setRoot(root.string());
  std::filesystem::current_path(cwd);
  console::openHeadless(25, 80);
  data::installOpenService();
  data::registerDataFunctions();
  // Per process: installed once, for the program's life.
  static zux::testing::TestFrontend<> frontend;
  frontend.onLockPause = [] {};
  frontend.onAlert = [](const std::string& t, const std::vector<std::string>&) {
    std::fprintf(stderr, "alert: %s\n", t.c_str());
    return 1;
  };
  frontend.onClassFolder = [classFolder](std::string_view) -> std::optional<std::string> { return classFolder; };
  data::setFrontend(&frontend);
}

}  // namespace zux::bench
