#pragma once
// This process's own work folder: work tables and temporary indexes that other
// programs keep in "the current folder" live here, so that two sessions started
// in one folder never share or delete each other's files. Private to the user,
// unique to the process, made on first use.
#include <string>

namespace zux::data {

// The host path of the folder (no trailing separator).
std::string workFolder();
// The host path of a file in it.
std::string workFile(const std::string& name);

}  // namespace zux::data
