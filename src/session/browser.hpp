#pragma once
// The folder browser: walks folders in a pick list and returns the chosen file.
#include <string>
#include <string_view>
#include <vector>

namespace zux::session {

// Whether a file name matches a mask of "*" and "?" (case does not matter); an empty
// mask matches everything.
bool maskMatches(std::string_view mask, std::string_view name);
// The entries the browser lists for a folder: sub-folders and files matching the mask,
// sorted together by name, with ".." except at the root.
std::vector<std::string> browserEntries(const std::string& folder, std::string_view mask);
// The parent of a folder written with a final separator ("/a/b/" -> "/a/").
std::string parentFolder(const std::string& folder);

// `SZPERACZ`: the full name of the file chosen, "" when cancelled; the start folder
// itself when it does not exist. With useLast the folder of the last choice is used.
std::string SZPERACZ(std::string_view mask, const std::string& startFolder, bool useLast);
// The folder of the last successful choice of this thread ("" at start).
std::string& browserLastFolder();

}  // namespace zux::session
