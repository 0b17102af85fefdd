/*
 * Builds the surroundings a finance tool needs and takes them down again after the test. SetUp
 * moves the process into a temporary folder, opens the console, registers the functions, and then
 * installs the front end and the variables the tools read. Tests feed input through keys(), write
 * records through add() and read back alerts or the screen. Root, working directory, variables and
 * front end are process-wide, so TearDown has to undo what would outlive the test.
 */
#pragma once
// A data root per test with the year's folder, the finance widths, a headless
// screen fed by key scripts and the alert texts collected; every finance tool and
// the toolkit registered as at start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/finance_cases.hpp"
#include "data/functions.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/widths.hpp"
#include "fintools/functions.hpp"
#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "support/frontend.hpp"
#include "support/temp_dir.hpp"
#include "ui/register.hpp"
#include "ui/setup.hpp"

namespace fintest {

namespace fs = std::filesystem;
using zux::eval::Value;

// Ends a form that asks for more keys than the script holds; without it the test would wait for
// input that does not come.
struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};

class Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    zux::os::setRoot(dir.str());
    oldCwd = fs::current_path();
    for (const char* d : {"work", "DANE/FK/2025", "DANE/PACZ"}) fs::create_directories(dir.path() / d);
    fs::current_path(dir.path() / "work");
    zux::console::openHeadless(25, 80);
    // The screen is saved before the throw, so atEnd shows what was displayed when input ran out.
    // The return type is spelled out because a body that only throws would be deduced as void.
    zux::console::setInputEndedHandler([this]() -> int {
      atEnd = screen();
      throw KeysRanOut();
    });
    // Drops variables left by an earlier test; the width and booking variables are set further
    // down, after this call.
    zux::eval::clearVariables();
    zux::data::installOpenService();
    zux::data::registerDataFunctions();
    zux::ui::setupUi();
    zux::ui::registerMenuFormBrowseFunctions();
    zux::data::registerFintoolsFunctions();
    frontend.onLockPause = [] {};
    // Replaces the wait for a key with an immediate 0, so a lock that is retried costs no real
    // time.
    zux::data::setKeyWait([](double) { return 0; });
    zux::data::ERASECHECKED();
    // Alerts do not stop the test: the text is kept and the first choice is answered.
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>&) {
      alerts.push_back(text);
      return 1;
    };
    // The two classes named resolve to the year's folder created above, the same one year()
    // returns; other classes have no folder.
    frontend.onClassFolder = [](std::string_view cls) -> std::optional<std::string> {
      if (cls == "01_BA1" || cls == "00_FIN") return "\\DANE\\FK\\2025\\";
      return std::nullopt;
    };
    zux::data::setFrontend(&frontend);
    zux::data::declareWidthVariables();
    zux::data::setWidthVariables(zux::data::test::sampleWidths());
    for (auto [n, v] : std::initializer_list<std::pair<const char*, Value>>{
             {"MEMMC", Value("202501")}, {"FKMC", Value("202501")},   {"MEMMM", Value("03")},
             {"ARCHROK", Value("202501")}, {"FKARCHIWUM", Value(false)}, {"MEMSYNT", Value(3)},
             {"PRNTF", Value(1)},          {"PRNTR", Value(1)}})
      zux::eval::varSet(n, v);
  }
  // Tables are closed and the working directory is moved back while the temporary folder still
  // exists, since members are destroyed only after TearDown. The front end is a member too, so its
  // pointer is cleared here.
  void TearDown() override {
    zux::xbase::workspace().closeAll();
    zux::data::setFrontend(nullptr);
    zux::data::setKeyWait(nullptr);
    zux::console::closeConsole();
    fs::current_path(oldCwd);
    zux::os::setRoot("");
  }

  static void keys(const std::string& script) {
    zux::console::headless()->script(zux::console::parseKeyScript(script));
  }
  // The whole shown screen as code page 852 text, one line a row.
  static std::string screen() {
    std::string out;
    for (int r = 0; r < zux::console::desktopRows(); ++r) {
      for (int c = 0; c < zux::console::desktopCols(); ++c) out += static_cast<char>(zux::console::shownCell(r, c).ch);
      out += "\n";
    }
    return out;
  }
  fs::path year() const { return dir.path() / "DANE/FK/2025"; }
  // Appends a record to the current area with the fields given.
  static void add(const std::vector<std::pair<const char*, Value>>& fields) {
    // ADDREC appends to the current area, so the caller has to open or select the table first.
    ASSERT_TRUE(zux::data::ADDREC(false));
    auto& a = zux::xbase::workspace().area();
    for (const auto& [name, value] : fields) a.put(name, value);
    // The record is written before its lock is given up.
    a.commit();
    a.unlock();
  }

  // Declared first and therefore destroyed last, after the members below it.
  zux::testing::TempDir dir;
  fs::path oldCwd;
  std::string atEnd;  // the screen when the key script ran out
  std::vector<std::string> alerts;
  zux::testing::TestFrontend<> frontend;
};

}  // namespace fintest
