/*
 * Tests the registry store through its public calls, with its root pointed at a folder of the
 * test's own. SetUp() must set that root before the first write, and forked writers inherit it, so
 * they all work on the same files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/os/registry.hpp"

namespace fs = std::filesystem;
namespace reg = zux::os::registry;

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and test name keep runs going on side by side apart; a leftover folder of the same
    // name is cleared first.
    dir_ = fs::temp_directory_path() / ("zux-reg-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    reg::setRoot(dir_.string());
  }
  void TearDown() override {
    reg::setRoot("");
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(Registry, KeysIgnoreCaseAndHoldNamedAndUnnamedValues) {
  ASSERT_TRUE(reg::write("HKCU\\Software\\WINTAVO\\PRINTERS", "", "A1 C3 abc"));
  ASSERT_TRUE(reg::write("HKCU\\Software\\WINTAVO\\PRINTERS", "Kowalski", "x"));
  EXPECT_EQ(reg::read("hkcu\\software\\wintavo\\printers", ""), "A1 C3 abc");
  EXPECT_EQ(reg::read("HKCU\\SOFTWARE\\WINTAVO\\PRINTERS", "KOWALSKI"), "x");
  EXPECT_EQ(reg::read("HKCU\\Software\\WINTAVO\\PRINTERS", "other"), std::nullopt);
  // Lookup ignores case, but listing gives the spelling that was written, with the unnamed value
  // as an empty name.
  EXPECT_EQ(reg::valueNames("HKCU\\Software\\WINTAVO\\PRINTERS"), (std::vector<std::string>{"", "Kowalski"}));
  EXPECT_EQ(reg::subKeys("HKCU\\Software\\WINTAVO"), (std::vector<std::string>{"PRINTERS"}));
}

TEST_F(Registry, AwkwardNamesStayApartAndReadBack) {
  // Report names become key parts: slashes, dots, Polish bytes and very long names.
  const std::string names[] = {"a/b", "a%2Fb", "..", "Raport \x88\xA5", std::string(300, 'r') + "1",
                               std::string(300, 'r') + "2"};
  // All names are written before any is read, so two that shared a place, such as "a/b" and
  // "a%2Fb" or the long pair differing in the last character, would show an overwritten value.
  for (auto& n : names) ASSERT_TRUE(reg::write("HKCU\\Software\\WINTAVO\\" + n, "", n)) << n;
  for (auto& n : names) EXPECT_EQ(reg::read("HKCU\\Software\\WINTAVO\\" + n, ""), n) << n;
  for (auto& e : fs::recursive_directory_iterator(dir_))
    EXPECT_TRUE(e.path().lexically_normal().string().rfind(dir_.string(), 0) == 0);
}

TEST_F(Registry, RemovingValuesAndKeys) {
  reg::write("HKCU\\A\\B", "", "1");
  reg::write("HKCU\\A\\B", "n", "2");
  EXPECT_TRUE(reg::removeValue("HKCU\\A\\B", ""));
  EXPECT_FALSE(reg::removeValue("HKCU\\A\\B", ""));
  EXPECT_EQ(reg::read("HKCU\\A\\B", "n"), "2");
  // Removing the parent, spelled in the other case, must take subkey B and its remaining value
  // along.
  EXPECT_TRUE(reg::removeKey("hkcu\\a"));
  EXPECT_FALSE(reg::keyExists("HKCU\\A\\B"));
  EXPECT_EQ(reg::read("HKCU\\A\\B", "n"), std::nullopt);
}

TEST_F(Registry, AnUnwritableStoreSaysSo) {
  // Permission bits do not stop root, so each branch needs its own way to make the write fail.
  if (geteuid() == 0) {
    // root writes anywhere: make the store's folder a file instead.
    fs::create_directories(dir_.parent_path());
    std::ofstream(dir_.string()) << "x";
  } else {
    fs::create_directories(dir_);
    chmod(dir_.c_str(), 0500);
  }
  EXPECT_FALSE(reg::write("HKCU\\Software\\WINTAVO\\X", "", "v"));
  chmod(dir_.c_str(), 0700);
  fs::remove_all(dir_);
}

TEST_F(Registry, ConcurrentWritersNeverLeaveAHalfValue) {
  // Two processes rewrite one value many times while a third reads it: every
  // read sees one whole value or the other.
  const std::string a(20000, 'a'), b(30000, 'b');
  // Written before the forks, so a read that finds no value counts as bad too.
  reg::write("HKCU\\K", "", a);
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    if (writers[w] == 0) {
      for (int i = 0; i < 200; ++i) reg::write("HKCU\\K", "", w ? b : a);
      _exit(0);
    }
  }
  int bad = 0;
  for (int i = 0; i < 400; ++i) {
    auto v = reg::read("HKCU\\K", "");
    if (!v || (*v != a && *v != b)) ++bad;
  }
  // The writers must have ended before TearDown() removes the folder, or they could write into it
  // again.
  for (pid_t p : writers) waitpid(p, nullptr, 0);
  EXPECT_EQ(bad, 0);
}

}  // namespace
