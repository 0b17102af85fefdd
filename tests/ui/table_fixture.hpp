#pragma once
// A headless screen with a fresh folder for tables and the message boxes read
// off the screen (kTold), for tests of browses and look-ups over tables.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console/keys.hpp"
#include "platform/xbase/area.hpp"
#include "support/code_table.hpp"
#include "ui_fixture.hpp"

namespace uitest {

class TableScreen : public Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    zux::xbase::bindEvaluator();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("zux_ui_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    told.install();
  }
  void TearDown() override {
    zux::xbase::workspace().closeAll();
    std::filesystem::remove_all(dir);
    Screen::TearDown();
  }
  // Reads the rows into `shown` when the key script has run out and the next
  // key is awaited; that wait then gets Esc.
  static void readAtTheEnd(std::string& shown, int top, int count, int from = 0, int to = -1) {
    zux::console::setInputEndedHandler([&shown, top, count, from, to]() -> int {
      shown = rows(top, count, from, to);
      zux::console::setInputEndedHandler([]() -> int { throw KeysRanOut(); });
      return zux::console::K_ESC;
    });
  }

  // KOD "K0001".."Knnnn" with NAZWA "nazwa n", ordered by KOD.
  zux::xbase::Area& table(int n) { return zux::testing::codeTable(dir, n); }

  std::filesystem::path dir;
  Told told;  // the message boxes shown
};

}  // namespace uitest
