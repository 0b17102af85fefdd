#pragma once
// Folders kept aside and put back: a kill test starts each round from the
// ledger and the package as they were.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/area.hpp"

namespace zux::booking::test {

class FoldersAside {
 public:
  // Copies the host folders under `scratch`.
  void keep(const std::filesystem::path& scratch, const std::vector<std::string>& hostFolders) {
    namespace fs = std::filesystem;
    for (const std::string& live : hostFolders) {
      fs::path aside = scratch / "aside" / std::to_string(kept_.size());
      fs::create_directories(aside);
      fs::copy(live, aside, fs::copy_options::recursive);
      kept_.push_back({live, aside});
    }
  }
  // Every table closed, each folder made again from its copy.
  void restore() const {
    namespace fs = std::filesystem;
    xbase::workspace().closeAll();
    for (const auto& [live, aside] : kept_) {
      fs::remove_all(live);
      fs::create_directories(live);
      fs::copy(aside, live, fs::copy_options::recursive);
    }
  }

 private:
  std::vector<std::pair<std::string, std::filesystem::path>> kept_;
};

}  // namespace zux::booking::test
