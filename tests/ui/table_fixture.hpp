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
  Told told;  // the message boxes shown
};

}  // namespace uitest
