#pragma once
// A headless screen with a fresh folder for tables and the alert box replaced by a
// recorder of its texts, for tests of browses and look-ups over tables.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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
    zux::eval::registerFunction("MYALERT", [this](zux::eval::Args& a) {
      told.push_back(a[0].text());
      return zux::eval::Value(1);
    });
  }
  void TearDown() override {
    zux::eval::registerFunction("MYALERT", nullptr);
    zux::xbase::workspace().closeAll();
    std::filesystem::remove_all(dir);
    Screen::TearDown();
  }
  // KOD "K0001".."Knnnn" with NAZWA "nazwa n", ordered by KOD.
  zux::xbase::Area& table(int n) { return zux::testing::codeTable(dir, n); }

  std::filesystem::path dir;
  std::vector<std::string> told;  // texts the alert box was given
};

}  // namespace uitest
