#pragma once
// The suite's folder texts ("\RV\INSTAL\", "F:\RV\FK\", ".\", "KSO.DBF") name
// places on the shared data drive. Here every drive-rooted text is mapped under
// one root folder, relative texts stay relative to the current folder, and no
// text can name anything outside: ".." is refused, and an absolute path is
// taken as a path on the data drive, i.e. under the root.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zux::os {

// The root of the data drive: the environment variable ZUX_ROOT when set and not
// empty, else "/var/lib/zux". Without a trailing slash.
std::string root();
// Replaces the root for this process (tests); an empty text goes back to the
// environment's.
void setRoot(std::string dir);

// This process's own folder (its work tables and temporary indexes): a path
// inside it is kept as it is, like a path inside the root.
void setOwnFolder(std::string dir);
// Whether a local path lies inside this process's own folder (false while it
// has none).
bool inOwnFolder(const std::string& path);

// Maps a folder or file text to a local path: backslashes become slashes, a drive
// ("C:") is dropped, a leading slash means the root, anything else the current
// folder. A path already inside the root or the process's own folder is kept
// as it is. nullopt when the text
// holds "..", a NUL byte, or is empty.
std::optional<std::string> mapPath(std::string_view text);

// The existing file or folder whose name matches each part of the path without
// regard to case; where a part matches nothing the rest is kept as given (a file
// about to be created). Exact matches win.
std::string findNoCase(const std::string& path);

// Whether the name matches the mask ("*" any run, "?" one character) without
// regard to case.
bool matchesNoCase(std::string_view mask, std::string_view name);
// The names of the files in a folder ("" the current one) that match the mask
// ("*" any run, "?" one character) without regard to case, sorted.
std::vector<std::string> listNoCase(const std::string& dir, std::string_view mask);

// The text the suite names a path by: a path under the root as a folder of the
// data drive ("/root/RV/FK/KSO.DBF" is "\RV\FK\KSO.DBF"); any other path as it is.
std::string dataDriveText(const std::string& path);

// mapPath followed by findNoCase.
std::optional<std::string> resolve(std::string_view text);

// The folder part of a path ("" for a bare name), with its trailing slash.
std::string folderOf(const std::string& path);

bool exists(const std::string& path);
bool isDirectory(const std::string& path);
// Writes a file's data to the disk; false with errno on failure.
bool syncFile(const std::string& path);
// Writes a folder's entries (renames, new names) to the disk.
bool syncFolder(const std::string& dir);
// Free bytes of the file system holding the path (-1 when unknown).
double freeBytes(const std::string& path);

}  // namespace zux::os
