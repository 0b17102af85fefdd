#pragma once
// The ledger registers over a ledger year under the program's own set-up: the
// keys are typed into the headless screen, the registers menu (what "2 Księgi
// rachunkowe" runs) is run with them, the data layer's dialogs are answered
// from a list and recorded, and the chart is read back by Debian's python3-dbf.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "ledger/menu.hpp"
#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/datasets_year.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "session/settings.hpp"
#include "startup/setup.hpp"
#include "support/frontend.hpp"
#include "support/ledger_year.hpp"
#include "support/run_command.hpp"
#include "support/temp_dir.hpp"

namespace zux::ledger::test {

using eval::Value;
using namespace zux::literals;

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};

inline const char* kPython = "/usr/bin/python3";

// An account code as the program writes it: completed with "0" to the width.
inline std::string code(const std::string& c) { return text::padRight(c, 13, '0'); }

// The plan the tests use: three-digit synthetic accounts under the structure
// "###" (as the demo's), 976 off-balance, 201 a settlement account; the chart
// holds an account of each but 976, which has an analytic account only.
inline testing::LedgerSpec ledgerSpec() {
  testing::LedgerSpec s;
  s.plan = {{"100", "Kasa", false, false, false, "###"},
            {"201", "Rozrachunki z odbiorcami", true, false, false, "###"},
            {"700", "Sprzedaz", false, false, false, "###"},
            {"976", "Zobowiazania warunkowe", false, false, true, "###"}};
  s.chart = std::vector<testing::ChartAccount>{{code("100"), "Kasa"},
                                               {code("201"), "Rozrachunki z odbiorcami"},
                                               {code("700"), "Sprzedaz"},
                                               {code("97601"), "Zobowiazania warunkowe", true}};
  return s;
}

class LedgerTest : public ::testing::Test {
 protected:
  static constexpr int kRows = 25;
  // The year the test builds; a test fixture may give another.
  virtual testing::LedgerSpec spec() { return ledgerSpec(); }

  void SetUp() override {
    eval::clearVariables();
    console::openHeadless(kRows, 80);
    console::setInputEndedHandler([this]() -> int { return keysRanOut(); });
    startup::setUp();
    frontend.onLockPause = [] {};
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>&) {
      alerts.push_back(text);
      if (answers.empty()) return 0;
      int a = answers.front();
      answers.pop_front();
      return a;
    };
    data::setFrontend(&frontend);
    ledger = std::make_unique<testing::LedgerYear>(root, spec());
    ledger->build();
    // The postings as a year in use holds them: opened once, up to date.
    ASSERT_TRUE(data::OPENOM(std::nullopt, "P") && data::OPENOR(std::nullopt, "P"));
    xbase::workspace().closeAll();
    // The book month is March, as the tables of the tests assume.
    settings({{"MEMMM", Value("03")}});
  }
  void TearDown() override {
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
    session::resetLogin();
    console::closeConsole();
    os::setRoot("");
  }

  // Module settings stored in the data set's settings file and loaded again,
  // as the program loads them.
  static void settings(const std::vector<eval::MemEntry>& values) {
    const std::string file = session::settingsFileIn(data::SETARCH("00_FIN"));
    ASSERT_TRUE(session::writeMemEntries(file, values));
    ASSERT_TRUE(session::FKVARLOAD(file));
  }

  // What happens when the keys have run out: the screen is kept as the last
  // screen, then Esc is typed until everything is left (a screen that does not
  // go away with Esc ends the test).
  int keysRanOut() {
    if (escapes == 0) lastScreen = screen();
    if (++escapes > 25) throw KeysRanOut();
    return console::K_ESC;
  }
  static std::vector<std::string> screen() {
    console::refresh();
    std::vector<std::string> rows;
    // The whole screen, whatever window (a dialog) is the current one.
    for (int r = 0; r < kRows; ++r) rows.push_back(console::shownRowUtf8(r));
    return rows;
  }
  // Whether the last screen shows the text (code page 852).
  bool shown(const std::string& cp852) const {
    const std::string t = text::toUtf8(cp852);
    for (const std::string& r : lastScreen)
      if (r.find(t) != std::string::npos) return true;
    return false;
  }
  std::string lastScreenText() const {
    std::string s;
    for (const std::string& r : lastScreen) s += r + "\n";
    return s;
  }

  // Runs the registers menu with the keys; when they run out the menu is left.
  void run(const std::string& keys) { runWith(keys, [] { FKEWID(false, -1, 3, 2); }); }
  void runWith(const std::string& keys, const std::function<void()>& body) {
    escapes = 0;
    lastScreen.clear();
    console::headless()->script(console::parseKeyScript(keys));
    try {
      body();
    } catch (const KeysRanOut&) {
      ADD_FAILURE() << "the screen did not go away with Esc:\n" << text::toUtf8(lastScreenText());
    }
    xbase::workspace().closeAll();
  }

  // The chart's live records as Debian's python3-dbf reads them, each as its
  // fields joined by "|" (trimmed), in record order; deleted records apart.
  std::vector<std::string> chartRows(const std::string& fields) { return tableRows("KSO.DBF", fields); }
  // The same for another table of the year's data folder.
  std::vector<std::string> tableRows(const std::string& file, const std::string& fields) {
    int rc = 0;
    zux::testing::runCommand(std::string(kPython) + " -c 'import dbf' 2>/dev/null", &rc);
    if (rc != 0) {
      ADD_FAILURE() << "python3 with the dbf module (Debian python3-dbf) is not installed";
      return {};
    }
    const std::string script = root.write("chart.py",
                                          "import dbf, sys\n"
                                          "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                                          "t.open(dbf.READ_ONLY)\n"
                                          "for r in t:\n"
                                          "    if dbf.is_deleted(r):\n"
                                          "        continue\n"
                                          "    print('|'.join(str(r[f]).strip() for f in sys.argv[2].split(',')))\n");
    const std::string table = testing::LedgerYear::file(ledger->dataFolder(), file);
    std::string out = zux::testing::runCommand(std::string(kPython) + " " + script + " '" + table + "' " + fields, &rc);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::string> rows;
    std::size_t from = 0;
    for (std::size_t nl; (nl = out.find('\n', from)) != std::string::npos; from = nl + 1)
      rows.push_back(out.substr(from, nl - from));
    return rows;
  }

  zux::testing::TempDir root;
  std::unique_ptr<testing::LedgerYear> ledger;
  zux::testing::TestFrontend<session::DataFrontend> frontend;
  std::vector<std::string> alerts;
  std::deque<int> answers;
  std::vector<std::string> lastScreen;
  int escapes = 0;
};

}  // namespace zux::ledger::test
