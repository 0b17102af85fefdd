#pragma once
// The package-folder services of the finance tools as this package uses them:
// the current package folder, its choice, and the folder test with its error box.
#include <optional>
#include <string>

namespace zux::booking {

std::string currentFolder();
void setCurrentFolder(const std::string& folder);
// The choice repeated until a folder passes the test; nullopt on Esc.
std::optional<std::string> chooseFolder();
// 0 when a test file can be made in the folder, else the error code.
int folderTest(const std::string& folder);
// The folder error box for a failed test; true when the folder is usable.
bool folderError(const std::string& folder, const std::string& file);

}  // namespace zux::booking
