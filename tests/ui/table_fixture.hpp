#pragma once
// A headless screen with a fresh folder for tables and the alert box replaced by a
// recorder of its texts, for tests of browses and look-ups over tables.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/xbase/area.hpp"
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
  zux::xbase::Area& table(int n) {
    using zux::eval::Value;
    std::string path = (dir / "KONTR.DBF").string();
    zux::xbase::Workspace::create(path, {{"KOD", 'C', 5, 0}, {"NAZWA", 'C', 15, 0}});
    zux::xbase::Area& a = zux::xbase::workspace().use(path, {.share = zux::xbase::Share::Exclusive});
    for (int i = 1; i <= n; ++i) {
      char kod[16];
      std::snprintf(kod, sizeof kod, "K%04d", i);
      a.append();
      a.put("KOD", Value(std::string(kod)));
      a.put("NAZWA", Value("nazwa " + std::to_string(i)));
    }
    a.createIndex((dir / "KONTR.NTX").string(), {.key = zux::xbase::compileExpression("KOD")});
    a.goTop();
    return a;
  }

  std::filesystem::path dir;
  std::vector<std::string> told;  // texts the alert box was given
};

}  // namespace uitest
