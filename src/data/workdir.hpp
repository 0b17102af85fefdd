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
// The folder text the openers and creation routines of the work tables (ROBMC,
// FROB, RRR, BLDEK) take: the work folder with its trailing separator.
std::string workTableFolder();

}  // namespace zux::data
