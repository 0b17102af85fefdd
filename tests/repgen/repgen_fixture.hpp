#pragma once
// The report generator over a ledger year: the program's set-up with a
// headless screen, the dialogs answered from lists and recorded, report
// definitions and page images built by code, the chart of accounts filled by
// code or by posting, and the definition read back by Debian's python3-dbf.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/structures.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "repgen/definition.hpp"
#include "repgen/definitions.hpp"
#include "session/datasets_year.hpp"
#include "session/files.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "session/settings.hpp"
#include "startup/setup.hpp"
#include "support/frontend.hpp"
#include "support/ledger_year.hpp"
#include "support/run_command.hpp"
#include "support/temp_dir.hpp"

namespace zux::repgen::test {

using eval::Value;
using namespace zux::literals;

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};

// One account of the chart: opening balances and turnovers by period (1-based).
struct Account {
  std::string konto;
  double bown = 0, boma = 0;
  std::map<int, double> wn, ma;
};

class RepgenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eval::clearVariables();
    console::openHeadless(25, 80);
    // The screen where the keys ran out is shown with the failure.
    console::setInputEndedHandler([this]() -> int {
      if (escapesAfterScript > 0) {
        --escapesAfterScript;
        std::vector<std::string> screen;
        for (int r = 0; r < console::desktopRows(); ++r) screen.push_back(text::fromUtf8(console::shownRowUtf8(r)));
        screensAnsweredWithEsc.push_back(std::move(screen));
        return console::K_ESC;
      }
      for (int r = 0; r < console::desktopRows(); ++r) std::fprintf(stderr, "|%s\n", console::shownRowUtf8(r).c_str());
      std::fprintf(stderr, "said:\n%s", said().c_str());
      for (const std::string& c : choices) std::fprintf(stderr, "choice: %s\n", text::toUtf8(c).c_str());
      throw KeysRanOut();
    });
    startup::setUp();
    frontend.onLockPause = [] {};
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>& buttons) {
      alerts.push_back(text);
      if (answers.empty()) return buttons.empty() ? 1 : 0;
      int a = answers.front();
      answers.pop_front();
      return a;
    };
    frontend.onChoose = [this](const std::string& title, const std::vector<std::string>& items, int) {
      choices.push_back(title);
      if (choose) return choose(title, items);
      return 0;
    };
    data::setFrontend(&frontend);
    ledger.build();
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(root.path());
    settings({{"MEMMM", Value("05")}, {"MEMMC2", Value(false)}});
    std::filesystem::create_directories(testing::LedgerYear::host(definitionFolder()));
  }
  void TearDown() override {
    xbase::workspace().closeAll();
    std::filesystem::current_path(cwd);
    data::setFrontend(nullptr);
    session::resetLogin();
    console::closeConsole();
    os::setRoot("");
  }

  // The module's settings written to the data set's settings file and read as
  // the program reads them.
  void settings(const std::vector<eval::MemEntry>& entries) {
    std::string file = session::settingsFileIn(data::SETARCH("00_FIN"));
    ASSERT_TRUE(session::writeMemEntries(file, entries));
    ASSERT_TRUE(session::FKVARLOAD(file));
  }

  // A definition built by code (definitions.hpp); what the check said while
  // its rows were stored is forgotten.
  void definition(const std::string& name, const std::string& title, int width, const std::vector<Row>& rows,
                  const std::vector<std::string>& image, int formulaWidth = 128, bool header = true) {
    buildDefinition(name, title, width, rows, image, formulaWidth, header);
    alerts.clear();
  }

  // The chart of accounts: the accounts appended through its opener.
  void chart(const std::vector<Account>& accounts, bool trial = false) {
    ASSERT_TRUE(data::OPENKSO(false, std::nullopt, "P", trial));
    xbase::Area* a = xbase::workspace().find("KSO");
    ASSERT_NE(a, nullptr);
    xbase::workspace().select(a->number());
    for (const Account& acc : accounts) {
      ASSERT_TRUE(data::ADDREC(false));
      a->put("KONTO", Value(acc.konto));
      a->put("BOWN", Value(acc.bown));
      a->put("BOMA", Value(acc.boma));
      for (const auto& [p, v] : acc.wn) a->put("WN" + two(p), Value(v));
      for (const auto& [p, v] : acc.ma) a->put("MA" + two(p), Value(v));
      a->commit();
      a->unlock();
    }
    xbase::workspace().close(a->number());
  }
  static std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

  // The keys that choose the definition of this title in the list of
  // definitions (after the create entry a user with right 4 sees first); the
  // month question is answered with `month` (1 "bieżący", 2 "następny", 0 Esc).
  std::string chooseDefinition(const std::string& title, int month = 1) {
    choose = [month](const std::string& question, const std::vector<std::string>&) {
      return question == "Wybierz miesiąc:"_cp ? month : 0;
    };
    int at = session::USER_RIGHT(4) ? 1 : 0;
    for (const std::string& n : definitionNames()) {
      if (definitionTitle(n) == title) break;
      ++at;
    }
    return at == 0 ? "{Enter}" : "{Down*" + std::to_string(at) + "}{Enter}";
  }
  void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }

  // The definition's rows as python3-dbf reads them (definitions.hpp).
  std::string readBack(const std::string& name) {
    return readDefinition(root.str(), os::findNoCase(testing::LedgerYear::host(definitionFolder()) + name + ".RIF"));
  }
  bool pythonDbf() { return pythonDbfInstalled(); }
  // KWOTA of each row by LP, read back by python3-dbf (leading blanks off when
  // `trimmed`).
  std::map<int, std::string> results(const std::string& name, bool trimmed = true) {
    std::map<int, std::string> out;
    std::string all = readBack(name);
    std::size_t at = all.find('\n');
    while (at != std::string::npos && at + 1 < all.size()) {
      std::size_t end = all.find('\n', at + 1);
      std::string line = all.substr(at + 1, end - at - 1);
      std::size_t bar = line.find('|');
      std::size_t bar2 = line.find('|', bar + 1);
      if (bar != std::string::npos) {
        std::string kwota = line.substr(bar + 1, bar2 - bar - 1);
        out[std::stoi(line.substr(0, bar))] = trimmed ? text::ltrim(kwota) : kwota;
      }
      at = end;
    }
    return out;
  }
  std::string said() const {
    std::string out;
    for (const std::string& a : alerts) out += text::toUtf8(a) + "\n";
    return out;
  }
  bool saidText(const std::string& cp852) const {
    for (const std::string& a : alerts)
      if (a.find(cp852) != std::string::npos) return true;
    return false;
  }

  testing::TempDir root;
  testing::LedgerYear ledger{root};
  testing::TestFrontend<session::DataFrontend> frontend;
  std::vector<std::string> alerts, choices;
  std::deque<int> answers;
  // Waits for a key after the script has run out answered with Esc, so many times.
  int escapesAfterScript = 0;
  std::vector<std::vector<std::string>> screensAnsweredWithEsc;  // what each of them met
  std::function<int(const std::string&, const std::vector<std::string>&)> choose;
  std::filesystem::path cwd;
};

}  // namespace zux::repgen::test
