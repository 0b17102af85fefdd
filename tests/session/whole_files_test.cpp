// Every writer of a whole file goes through the one atomic write: when its last
// step fails, the writer reports it, the old file stays as it was and no
// temporary file is left beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/eval/eval.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/registry.hpp"
#include "session/iniFile.hpp"
#include "session/login.hpp"
#include "session/settings.hpp"
#include "support/temp_dir.hpp"

namespace zux::session {
namespace {

namespace fs = std::filesystem;
using eval::Value;
using zux::testing::readFile;

// Every file under the folder, sub-folders included, with its contents.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    files[e.path().string()] = e.is_regular_file() ? readFile(e.path()) : std::string("<folder>");
  return files;
}

int failRename(os::WriteStep step) { return step == os::WriteStep::rename ? ENOSPC : 0; }

struct Writer {
  const char* name;
  // Writes the file once (the old version); returns its folder.
  std::function<fs::path(const zux::testing::TempDir&)> first;
  // Writes it again; false when the writer reports the failure.
  std::function<bool(const zux::testing::TempDir&)> again;
};

TEST(WholeFiles, AFailedWriteLeavesEachWritersOldFile) {
  const Writer writers[] = {
      {"key-value store",
       [](const auto& dir) {
         os::registry::setRoot(dir.file("registry"));
         EXPECT_TRUE(os::registry::write("HKCU\\Software\\X", "V", "old"));
         return dir.path() / "registry";
       },
       [](const auto&) { return os::registry::write("HKCU\\Software\\X", "V", "new"); }},
      {".mem file",
       [](const auto& dir) {
         eval::publicVar("MEMT", Value("old"));
         EXPECT_TRUE(eval::saveMem(dir.file("A.MEM"), "MEMT"));
         return dir.path();
       },
       [](const auto& dir) {
         eval::varSet("MEMT", Value("new"));
         return eval::saveMem(dir.file("A.MEM"), "MEMT");
       }},
      {"INI file",
       [](const auto& dir) {
         dir.write("A.INI", "[S]\r\nK=old\r\n");
         return dir.path();
       },
       [](const auto& dir) {
         auto ini = TIniFile::New(dir.file("A.INI"));
         ini->WriteString("S", "K", "new");
         return ini->UpdateFile();
       }},
      {"login salt",
       [](const auto& dir) {
         fs::create_directories(dir.path() / "RV" / "INSTAL");
         return dir.path() / "RV" / "INSTAL";
       },
       [](const auto&) {
         resetLogin();
         return H_CHKSUM("abc", " 1") >= 0;
       }},
  };
  setHashIterations(10);
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    zux::testing::TempDir dir;
    os::setRoot(dir.str());
    fs::path folder = w.first(dir);
    const std::map<std::string, std::string> before = snapshot(folder);
    os::setWriteFault(&failRename);
    EXPECT_FALSE(w.again(dir));
    os::setWriteFault(nullptr);
    EXPECT_EQ(snapshot(folder), before);
    // Once nothing fails the same write goes through: the writer does reach the file.
    EXPECT_TRUE(w.again(dir));
    EXPECT_NE(snapshot(folder), before);
  }
  os::registry::setRoot("");
  os::setRoot("");
  resetLogin();
  eval::clearVariables();
}

}  // namespace
}  // namespace zux::session
