// Folder and file-name functions of the suite. Folder texts are the suite's own
// ("\DANE\FK\"); they reach the disk through the data root (session/files.hpp).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "data/frontend.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "session/datasets.hpp"
#include "session/files.hpp"
#include "session/globals.hpp"
#include "session/session.hpp"

namespace zux::session {

namespace fs = std::filesystem;
using namespace zux::literals;

namespace {

using zux::text::trim;
bool isSep(char c) { return c == '\\' || c == '/'; }

bool isDir(const std::string& folderText) {
  std::string p = hostPath(folderText);
  std::error_code ec;
  // The error_code form makes a missing or unreadable path answer false instead of throwing.
  return !p.empty() && fs::is_directory(p, ec);
}

}  // namespace

std::string PATHSLASH(std::string_view p) {
  std::string s = trim(p);
  // Empty text stays empty and "C:" stays "C:", since a backslash there would turn the drive's
  // current folder into its root. "\DANE\FK" becomes "\DANE\FK\".
  if (!s.empty() && s.back() != '\\' && s.back() != ':') s += '\\';
  return s;
}

std::string PATHNOTSLASH(std::string_view p) {
  std::string s = trim(p);
  // One backslash at most is removed, so the text "\" alone becomes empty.
  if (!s.empty() && s.back() == '\\') s.pop_back();
  return s;
}

std::string SPRSCIEZKA(std::string_view p) { return PATHSLASH(p); }

bool PATHEXIST(std::string_view p) {
  std::string s = PATHNOTSLASH(p);
  if (s.empty()) return false;
  if (s.size() == 2 && s[1] == ':') s += "\\";  // a bare drive: its folder
  return isDir(s);
}

// Tries the folder out by creating a file in it and deleting it again, which proves write access
// where a look at the permissions may not.
bool PATHACCESIBLE(std::string_view p) {
  std::string dir = PATHSLASH(p);
  auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  char name[32];
  // The name is the second of the day: at 13:05:09 it is $47109.TMP.
  std::snprintf(name, sizeof name, "$%d.TMP", tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
  std::string file = hostPath(dir + name);
  if (file.empty()) return false;
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  std::fclose(f);
  // Being able to create the file is not enough; it must also be possible to delete it.
  return ::unlink(file.c_str()) == 0;
}

bool PATH_EXIST(std::string_view p) { return PATHACCESIBLE(p); }

bool PATHPREPARE(std::string_view p) {
  std::string s = PATHNOTSLASH(p);
  if (s.empty()) return false;
  std::string host = hostPath(s);
  if (host.empty()) return false;
  std::error_code ec;
  // The result is not used, because it is false for a folder that was already there. The test
  // below decides, and it also refuses a plain file of that name.
  fs::create_directories(host, ec);
  return fs::is_directory(host, ec);
}

bool ISREADABLE(std::string_view drive) {
  std::string d = trim(drive);
  if (d.empty()) return false;
  char letter = char(eval::upperChar(static_cast<unsigned char>(d[0])));
  // Only the first letter counts, in either case, and only C to Z pass; A and B are turned down
  // before the disk is touched.
  return letter > 'B' && letter <= 'Z' && isDir(std::string(1, letter) + ":\\");
}

bool ISWRITEABLE(std::string_view) { return true; }

bool SPR_SC(bool check) {
  data::FieldAccess field;
  // Without an active field there is nothing to check, and the answer is true so that the caller
  // can go on.
  if (!data::uiActiveField(field) || !field.get) return true;
  std::string folder = PATHSLASH(field.get().text());
  std::string shown = folder;
  // The text is padded with blanks to the field's width but not cut when it is longer. The check
  // below uses the unpadded folder.
  if (field.width > 0 && int(shown.size()) < field.width) shown.resize(std::size_t(field.width), ' ');
  if (field.set) field.set(eval::Value(shown));
  if (field.display) field.display();
  if (check && !PATHACCESIBLE(folder)) {
    data::alert("Brak dostępu do katalogu: "_cp + folder);
    return false;
  }
  return true;
}

std::string PATHDIR(int n) {
  char ext[8];
  // 0 gives the extension MEM, other numbers three digits: 7 gives 007 and 1007 gives 007 as well.
  if (n == 0) std::snprintf(ext, sizeof ext, "MEM");
  else std::snprintf(ext, sizeof ext, "%03d", n % 1000);
  // The name part is limited to eight characters, so a module code of six letters keeps only "DI"
  // of the ending.
  return (moduleCode() + "DIR").substr(0, 8) + "." + ext;
}

std::string PATHDEF() { return moduleCode() + "DEF.MEM"; }

std::string PATHPASW() { return globals::text("DIRSYS") + moduleCode() + "PASW.MEM"; }

std::string PATHMEM(const std::string& cls) { return PATHSLASH(SETDRVRPATH(trim(cls))) + moduleSettingsFile(); }

// Gives the folders from the innermost outwards: "C:\DANE\FK\" becomes FK, DANE, C:. Empty parts
// from leading or doubled separators are left out.
std::vector<std::string> PATHTODIR(std::string_view p) {
  std::vector<std::string> parts;
  std::string s = trim(p), cur;
  for (char c : s) {
    if (isSep(c)) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return {parts.rbegin(), parts.rend()};
}

std::string EXTRACTPATH(std::string_view p) {
  std::string s = trim(p);
  // A colon ends the folder part too, so "C:A.DBF" splits into "C:" and "A.DBF".
  std::size_t cut = s.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
}

std::string EXTRACTFILE(std::string_view p) {
  std::string s = trim(p);
  std::size_t cut = s.find_last_of("\\/:");
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

std::string EXTRACTNAME(std::string_view f) {
  std::string s = trim(f);
  // Cuts at the first dot while EXTRACTEXT takes what follows the last: "A.B.C" gives the name "A"
  // and the extension "C". A folder in front is not removed, so a bare file name is expected.
  return s.substr(0, s.find('.'));
}

std::string EXTRACTEXT(std::string_view f) {
  std::string s = trim(f);
  std::size_t dot = s.rfind('.');
  return dot == std::string::npos ? std::string() : s.substr(dot + 1);
}

std::string PATHFILE(std::string_view folder, std::string_view file, bool slash) {
  // Without slash the two texts are joined as they are, so the folder must then bring its own
  // separator.
  return (slash ? PATHSLASH(folder) : trim(folder)) + trim(file);
}

}  // namespace zux::session
