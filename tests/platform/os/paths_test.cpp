// Folder texts of the data mapped under the root, and file names found whatever
// their case.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/os/paths.hpp"

namespace zux::os {
namespace {

namespace fs = std::filesystem;

class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / (std::string("zux_os_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    setRoot(dir.string());
  }
  void TearDown() override {
    setRoot("");
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(Paths, TextsMapUnderTheRootOrStayRelative) {
  const std::string r = dir.string();
  struct Case {
    const char* text;
    std::optional<std::string> want;
  } cases[] = {
      {"\\RV\\INSTAL\\", r + "/RV/INSTAL/"},
      {"\\RV\\INSTAL\\UZYTK.DBF", r + "/RV/INSTAL/UZYTK.DBF"},
      {"F:\\RV\\FK\\", r + "/RV/FK/"},
      {"c:dane\\", r + "/dane/"},
      {"/etc/passwd", r + "/etc/passwd"},  // an absolute path is a path on the data drive
      {".\\", std::string("./")},
      {".\\ROBMC.DBF", std::string("ROBMC.DBF")},
      {"ROBMC.DBF", std::string("ROBMC.DBF")},
      {"  \\RV\\FK\\  ", r + "/RV/FK/"},
      {"\\RV\\..\\..\\etc\\", std::nullopt},
      {"..\\X.DBF", std::nullopt},
      {"C:\\..", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(mapPath(c.text), c.want) << c.text;
  // A path already inside the root is kept (index names handed back and forth).
  EXPECT_EQ(mapPath(r + "/RV/X.NTX"), r + "/RV/X.NTX");
  EXPECT_EQ(mapPath(std::string("A\0B", 3)), std::nullopt);
}

// The process's own folder (work tables) is kept as it is; any other absolute
// path still lies on the data drive, and ".." is refused inside it too.
TEST_F(Paths, TheProcesssOwnFolderIsKept) {
  const std::string own = "/tmp/zux-own-test";
  EXPECT_EQ(mapPath(own + "/ROBMC.DBF"), dir.string() + own + "/ROBMC.DBF");
  setOwnFolder(own + "/");
  EXPECT_EQ(mapPath(own + "/ROBMC.DBF"), own + "/ROBMC.DBF");
  // Catalogue texts come in upper case.
  EXPECT_EQ(mapPath("\\TMP\\ZUX-OWN-TEST\\ROBMC.DBF"), own + "/ROBMC.DBF");
  EXPECT_EQ(mapPath(own + "x/ROBMC.DBF"), dir.string() + own + "x/ROBMC.DBF");
  EXPECT_EQ(mapPath(own + "/../etc/passwd"), std::nullopt);
  setOwnFolder("");
  EXPECT_EQ(mapPath(own + "/ROBMC.DBF"), dir.string() + own + "/ROBMC.DBF");
}

TEST_F(Paths, RootComesFromTheEnvironment) {
  setRoot("");
  ::setenv("ZUX_ROOT", "/srv/dane/", 1);
  EXPECT_EQ(root(), "/srv/dane");
  EXPECT_EQ(mapPath("\\RV\\FK\\KSO.DBF"), "/srv/dane/RV/FK/KSO.DBF");
  ::unsetenv("ZUX_ROOT");
  EXPECT_EQ(root(), "/var/lib/zux");
}

TEST_F(Paths, FilesAreFoundWhateverTheCase) {
  fs::create_directories(dir / "rv" / "Instal");
  std::ofstream(dir / "rv" / "Instal" / "uzytk.dbf") << "x";
  EXPECT_EQ(resolve("\\RV\\INSTAL\\UZYTK.DBF"), (dir / "rv" / "Instal" / "uzytk.dbf").string());
  // A file not there yet keeps its name, in the folder that exists.
  EXPECT_EQ(resolve("\\RV\\INSTAL\\NOWY.DBF"), (dir / "rv" / "Instal" / "NOWY.DBF").string());
  EXPECT_EQ(resolve("\\RV\\INSTAL\\"), (dir / "rv" / "Instal").string() + "/");
  // A missing folder: the rest as given.
  EXPECT_EQ(resolve("\\RV\\BRAK\\X.DBF"), (dir / "rv" / "BRAK" / "X.DBF").string());
}

// Another program's step on the folder, in a process of its own.
void byAnotherProgram(const std::function<bool()>& step) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(step() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The folder lock is looked for under any case at every table open, and is
// almost never there: a name looked for in vain must still be found once
// another program makes, renames or removes it, whether that comes at once or
// after the folder has stood still long enough for its listing to be kept.
TEST_F(Paths, ChangesByAnotherProgramAreSeenByLaterLookUps) {
  for (int pause : {0, 40}) {
    SCOPED_TRACE(pause);
    const fs::path folder = dir / ("dane" + std::to_string(pause));
    fs::create_directories(folder);
    for (int i = 0; i < 40; ++i) std::ofstream(folder / ("T" + std::to_string(i) + ".DBF")) << "x";
    const std::string wanted = (folder / "PATHLOCK.$$$").string();
    const std::string lower = (folder / "pathlock.$$$").string(), mixed = (folder / "PathLock.$$$").string();
    struct Step {
      std::function<bool()> change;
      std::string found;
    } steps[] = {
        {[] { return true; }, wanted},
        {[&] { return ::close(::open(lower.c_str(), O_CREAT | O_WRONLY, 0666)) == 0; }, lower},
        {[&] { return ::rename(lower.c_str(), mixed.c_str()) == 0; }, mixed},
        {[&] { return ::unlink(mixed.c_str()) == 0; }, wanted},
        {[&] { return ::close(::open(lower.c_str(), O_CREAT | O_WRONLY, 0666)) == 0; }, lower},
    };
    for (const Step& s : steps) {
      byAnotherProgram(s.change);
      std::this_thread::sleep_for(std::chrono::milliseconds(pause));
      // Twice: the second may come from the listing the first made.
      EXPECT_EQ(findNoCase(wanted), s.found);
      EXPECT_EQ(findNoCase(wanted), s.found);
      EXPECT_EQ(resolve(wanted), s.found);
    }
    // Another folder under the same name, even with the same time of change.
    fs::rename(folder, dir / "stara");
    fs::create_directories(folder);
    struct stat old;
    ASSERT_EQ(::stat((dir / "stara").c_str(), &old), 0);
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    EXPECT_EQ(findNoCase(wanted), wanted);
    fs::remove_all(dir / "stara");
  }
}

}  // namespace
}  // namespace zux::os
