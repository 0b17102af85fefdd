/*
 * Plain forwards from the booking module to the data layer's package-folder services; no state is
 * kept here, and the code value filled in by the folder check is dropped.
 */
#include "booking/packages/folders.hpp"

#include "data/creation.hpp"
#include "fintools/packages.hpp"

namespace zux::booking {

std::string currentFolder() { return data::packageFolder(); }

void setCurrentFolder(const std::string& folder) { data::PUTDIRPACZ(folder); }

std::optional<std::string> chooseFolder() { return data::SETDIRPACZ(); }

int folderTest(const std::string& folder) { return data::XPATHEXIST(folder); }

bool folderError(const std::string& folder, const std::string& file) {
  eval::Value code;
  return data::PATH_BLAD(folder, file, code);
}

}  // namespace zux::booking
