// Files made for the user by an output: the print file is written beside its
// name and takes it only whole (at the end of a held output, or when the device
// goes back to the screen); nothing is made for an output that writes nothing;
// an output that says "Brak danych do wydruku" leaves an older file as it was;
// a process killed half way leaves the older file or none; the dispatcher's
// "Zbiór" and "Zbiór XML" hold to it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "output/dispatcher.hpp"
#include "output/nodata.hpp"
#include "output/sink.hpp"
#include "output/textout.hpp"
#include "output_fixture.hpp"

using namespace zux::literals;
using namespace zux::output;
using zux::eval::Value;
namespace fs = std::filesystem;

namespace {

class UserFile : public outtest::OutputTest {
 protected:
  void TearDown() override {
    setPrintFile("");
    OutputTest::TearDown();
  }
  static void print(const std::string& text) {
    Device was = setDevice(Device::Printer);
    devOut(text);
    setDevice(was);
  }
  // The names in the folder beginning with `prefix`.
  std::vector<std::string> named(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
    return out;
  }
};

TEST_F(UserFile, AHeldOutputThatHasNothingToPrintLeavesTheNameAsItFoundIt) {
  const std::string file = dir.file("X.PRN");
  struct Case {
    const char* what;
    bool old;      // a file of the name is there before
    bool append;   // "Dopisywanie"
    bool keep;     // the output ended with something to print
    const char* printed;
    const char* expected;  // nullptr: no file
  } cases[] = {
      {"new, printed", false, false, true, "nowy", "nowy"},
      {"new, nothing to print", false, false, false, "nowy", nullptr},
      {"new, nothing written", false, false, true, "", nullptr},
      {"replaced, printed", true, false, true, "nowy", "nowy"},
      {"replaced, nothing to print", true, false, false, "nowy", "stary"},
      {"replaced, nothing written", true, false, true, "", "stary"},
      {"appended, printed", true, true, true, "nowy", "starynowy"},
      {"appended, nothing to print", true, true, false, "nowy", "stary"},
  };
  for (const Case& c : cases) {
    fs::remove(file);
    if (c.old) std::ofstream(file, std::ios::binary) << "stary";
    setPrintFile(file, c.append);
    {
      PrintFileHold hold;
      print(c.printed);
      ASSERT_TRUE(flushPrintFile()) << c.what;
      // The printout is under the name once the device is back on the screen.
      if (*c.printed) {
        EXPECT_EQ(zux::testing::readFile(file), c.append ? "starynowy" : "nowy") << c.what;
      }
      EXPECT_TRUE(hold.release(c.keep)) << c.what;
    }
    if (c.expected) EXPECT_EQ(zux::testing::readFile(file), c.expected) << c.what;
    else EXPECT_FALSE(fs::exists(file)) << c.what;
    // No file of its own is left beside it.
    EXPECT_TRUE(named("X.PRN.").empty()) << c.what;
    setPrintFile("");
  }
  // "Brak danych do wydruku" said while the hold lasts puts the older file back
  // at once.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "stary";
  setPrintFile(file);
  {
    PrintFileHold hold;
    print("nowy");
    flushPrintFile();
    answerWith(zux::console::K_ESC);
    tellNoData();
    EXPECT_EQ(zux::testing::readFile(file), "stary");
    EXPECT_TRUE(hold.release(true));
  }
  EXPECT_EQ(zux::testing::readFile(file), "stary");
  EXPECT_TRUE(named("X.PRN.").empty());
}

// A writer that takes the print file over (the page writers) writes where the
// file's bytes go, beside its name; the runtime's later bytes follow its own.
TEST_F(UserFile, AClaimedPrintFileIsTheOneBesideTheName) {
  const std::string file = dir.file("X.PRN");
  setPrintFile(file);
  {
    PrintFileHold hold;
    print("a");
    bool ok = false;
    const std::string claimed = claimPrintFile(&ok);
    ASSERT_TRUE(ok);
    EXPECT_NE(claimed, file);
    EXPECT_EQ(fs::path(claimed).parent_path(), fs::path(file).parent_path());
    std::ofstream(claimed, std::ios::binary | std::ios::app) << "b";
    print("c");
    EXPECT_TRUE(hold.release(true));
  }
  EXPECT_EQ(zux::testing::readFile(file), "abc");
}

// A process killed while its output to the print file runs (SIGKILL at the
// writer's named points) leaves the older file whole, or none.
TEST_F(UserFile, AKilledOutputLeavesTheOldFileOrNone) {
  const std::string file = dir.file("X.PRN");
  auto killedWhilePrinting = [&](const char* point) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("ZUX_CRASH_POINT", point, 1);
      setPrintFile(file);
      PrintFileHold hold;
      print(std::string(1 << 20, 'n'));
      flushPrintFile();
      hold.release(true);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  };
  for (const char* point : {"staged_file.first_piece", "staged_file.before_rename"}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "stary";
    EXPECT_TRUE(killedWhilePrinting(point)) << point;
    EXPECT_EQ(zux::testing::readFile(file), "stary") << point;
    fs::remove(file);
    EXPECT_TRUE(killedWhilePrinting(point)) << point;
    EXPECT_FALSE(fs::exists(file)) << point;
  }
}

// The dispatcher's "Zbiór" and "Zbiór XML" of a report that says it has
// nothing to print: no file under a new name, an older one left as it was;
// and a report that prints writes its file whole.
TEST_F(UserFile, TheDispatchersFilesOfAReportWithNothingToPrint) {
  auto report = [](bool empty) {
    return Value(zux::eval::makeBlock([empty](zux::eval::Args&) {
      if (empty) {
        tellNoData();
        return Value(0);
      }
      Device was = setDevice(Device::Printer);
      if (exportPresent()) WINDEVOUT(Value::array({Value("Jedyny"), Value("wiersz")}));
      else reportLine("Jedyny wiersz");
      setDevice(was);
      return Value(1);
    }));
  };
  auto output = [&](bool empty, const std::string& script) {
    zux::eval::PrivateScope contract;
    contract.declare("CZYM_DRUK", report(empty));
    contract.declare("NT", Value(""));
    keys(script);
    answerWith(zux::console::K_ESC);
    WYDRUK(Value(), {}, Value("RAPORT"));
  };
  // "Zbiór" under the name offered (WYDRUK), then out of the menu.
  output(true, "{Right*2}{Enter}{Enter}");
  EXPECT_TRUE(saw("Brak danych do wydruku"));
  EXPECT_TRUE(named("WYDRUK").empty());
  output(false, "{Right*2}{Enter}{Enter}");
  const std::string printed = zux::testing::readFile(dir.file("WYDRUK.PRN"));
  EXPECT_NE(printed.find("Jedyny wiersz"), std::string::npos);
  // "Kasowanie" of it by a report with nothing to print.
  output(true, "{Right*2}{Enter}{Enter}{Enter}");
  EXPECT_EQ(zux::testing::readFile(dir.file("WYDRUK.PRN")), printed);
  // "Zbiór XML": the date format, the name.
  output(true, "{Right*3}{Enter}{Enter}{Ctrl+Y}R{Enter}");
  EXPECT_FALSE(fs::exists(dir.file("R.XML")));
  output(false, "{Right*3}{Enter}{Enter}{Ctrl+Y}R{Enter}");
  const std::string xml = zux::testing::readFile(dir.file("R.XML"));
  EXPECT_NE(xml.find("Jedyny"), std::string::npos);
  output(true, "{Right*3}{Enter}{Enter}{Ctrl+Y}R{Enter}{Enter}");
  EXPECT_EQ(zux::testing::readFile(dir.file("R.XML")), xml);
}

}  // namespace
