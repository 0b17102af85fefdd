// Register windows: each in a thread of its own with its own window, work
// areas (re-opened from the starting thread's snapshot), action lists, hot
// keys and stack; the list of open windows that refuses the end of work and
// the data-set change; the menu bar with its rights and changes. Built and run
// under ThreadSanitizer too (label "threads").
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "callback_fixture.hpp"
#include "data/trace.hpp"
#include "platform/os/scope_guard.hpp"
#include "registers/windows.hpp"
#include "session/datasets.hpp"
#include "session/program.hpp"
#include "startup/entry.hpp"
#include "startup/setup.hpp"
#include "support/signal.hpp"

namespace zux::registers::test {
namespace {

using namespace std::chrono_literals;

// A gate the register blocks wait at until the test opens it.
using Gate = zux::testing::Signal;

class Windows : public CallbackTest {
 protected:
  void SetUp() override {
    CallbackTest::SetUp();
    lineTable(5);
    eval::varSet("FLAGMTEWID", Value(true));
    console::setInputEndedHandler([this]() -> int {
      std::lock_guard lock(m);
      for (int r = 0; r < console::desktopRows(); ++r) said += text::fromUtf8(console::shownRowUtf8(r)) + "\n";
      return console::K_ESC;
    });
  }
  void TearDown() override {
    for (auto& g : gates) g->set();
    joinRegisterWindows();
    eval::varSet("FLAGMTEWID", Value(false));
    CallbackTest::TearDown();
  }
  // A register whose block counts its starts and waits at its own gate.
  Gate& waitingRegister(int id, const std::string& label) {
    gates.push_back(std::make_unique<Gate>());
    Gate* g = gates.back().get();
    EWGRADD(id, Value(eval::makeBlock([this, g](eval::Args&) {
              {
                std::lock_guard lock(m);
                ++starts;
              }
              g->wait();
              return Value();
            })),
            Value(label), std::nullopt, Value(), std::nullopt);
    return *g;
  }
  std::vector<std::string> open() { return CHECKMTEWID(); }
  // Waits (bounded) until the open windows are as given.
  bool openBecomes(const std::vector<std::string>& want) {
    for (int i = 0; i < 500 && open() != want; ++i) std::this_thread::sleep_for(10ms);
    return open() == want;
  }
  int startCount() {
    std::lock_guard lock(m);
    return starts;
  }

  std::mutex m;
  std::string said;
  int starts = 0;
  std::vector<std::unique_ptr<Gate>> gates;
};

TEST_F(Windows, SideBySideRaisedWhenAskedAgainAndOpenedAnewOnceClosed) {
  Gate& a = waitingRegister(-11, "Pozycje.....");
  waitingRegister(-12, "Drugie");
  MTEWGRDO(-11);
  const int first = console::shownTopWindow();
  MTEWGRDO(-12);
  const int second = console::shownTopWindow();
  EXPECT_NE(first, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(open(), (std::vector<std::string>{"Pozycje", "Drugie"}));
  // Asked again: its window comes forward, no second one.
  MTEWGRDO(-11);
  EXPECT_EQ(console::shownTopWindow(), first);
  EXPECT_EQ(console::topWindows().size(), 3u);
  // Closed, it opens anew.
  a.set();
  ASSERT_TRUE(openBecomes({"Drugie"}));
  waitingRegister(-11, "Pozycje");
  MTEWGRDO(-11);
  EXPECT_EQ(open(), (std::vector<std::string>{"Pozycje", "Drugie"}));
  EXPECT_GE(startCount(), 2);
}

TEST_F(Windows, TheEndOfWorkAndTheDataSetChangeAreRefusedWhileOneIsOpen) {
  // The program's answers to the session (its set-up installs them) tell the
  // data-set change about the register windows.
  startup::install();
  os::ScopeGuard back([this] {
    session::setProgram(nullptr);
    ui::setApplication(&application);
  });
  waitingRegister(-11, "Pozycje");
  MTEWGRDO(-11);
  console::showTopWindow(0);
  keys("");
  EXPECT_FALSE(startup::KONIECPRACY());
  EXPECT_NE(said.find("Przed wyjściem z programu należy zamknąć nastepujące ewidencje:"_cp), std::string::npos);
  EXPECT_NE(said.find("Pozycje"), std::string::npos);
  said.clear();
  console::showTopWindow(0);
  keys("");
  EXPECT_FALSE(session::SETDRVRGET("00_FIN", true));
  EXPECT_NE(said.find("Przed zmianą zestawu należy zamknąć wszystkie ewidencje"_cp), std::string::npos);
}

// The window re-opens the starting thread's tables by their catalogue numbers,
// each on its record and order, up to the first that cannot be opened; the
// register still runs.
TEST_F(Windows, TheSnapshotReopensTablesUpToTheFirstThatCannotBeOpened) {
  ASSERT_TRUE(data::TAVOOPEN(kHeaders));
  ASSERT_TRUE(data::TAVOOPEN(kLines));
  xbase::Workspace& ws = xbase::workspace();
  ws.area(kLines).setOrder(1);
  ws.area(kLines).goTo(3);
  ws.area(kHeaders).goTo(2);
  // Area 250 holds a table the catalogue does not know; 251 comes after it.
  ws.select(250);
  ws.use(file("NAGL.DBF"), {.alias = "OBCA", .share = xbase::Share::Shared, .readOnly = true});
  ws.select(251);
  ws.use(file("NAGL.DBF"), {.alias = "OBCA2", .share = xbase::Share::Shared, .readOnly = true});
  ws.select(kLines);
  std::string seen;
  bool ran = false;
  EWGRADD(-11, Value(eval::makeBlock([&](eval::Args&) {
            xbase::Workspace& mine = xbase::workspace();
            ran = true;
            seen = std::to_string(mine.used(kHeaders)) +
                   std::to_string(mine.used(kLines)) + std::to_string(mine.used(250)) + std::to_string(mine.used(251));
            if (mine.used(kLines)) seen += " " + std::to_string(mine.area(kLines).recno());
            if (mine.used(kHeaders)) seen += " " + std::to_string(mine.area(kHeaders).recno());
            seen += MTRESTAREA(Value("POZ")) ? " POZ" : "";
            seen += MTRESTAREA(Value(999)) ? " 999" : "";
            return Value();
          })),
          Value("Pozycje"), std::nullopt, Value(), std::nullopt);
  MTEWGRDO(-11);
  joinRegisterWindows();
  EXPECT_TRUE(ran);
  // Stopped at 250: the current area is not selected again, 251 is not opened.
  EXPECT_EQ(seen, "1100 3 2 POZ") << seen;
}

// Leaving a window's register empties that window's hot keys, label width and
// stack, never those of the main thread or of the session's trace.
TEST_F(Windows, AWindowsRegisterLeavesTheOthersStateAlone) {
  HKEYADD(-3, Value(eval::makeBlock([](eval::Args&) { return Value(); })), Value("Saldo"), std::nullopt, Value(),
          std::nullopt);
  data::TR35SET("241", Value("D001  3"));
  std::vector<std::string> inThread;
  EWGRADD(-13, Value(eval::makeBlock([&](eval::Args&) {
            // Each register adds its hot keys; the thread has its own copy of the lists.
            inThread.push_back(std::to_string(GETHOTKEYS().array()->items.size()));
            HKEYADD(-4, Value(), Value("Inny klawisz bardzo dlugi"), std::nullopt, Value(), std::nullopt);
            return Value();
          })),
          Value("Wewnętrzna"_cp), std::nullopt, Value(), std::nullopt);
  EWGRADD(-11, Value(eval::makeBlock([&](eval::Args&) {
            EWGRDO(-13);
            inThread.push_back(std::to_string(GETHOTKEYS().array()->items.size()) + " " +
                               std::to_string(labelWidth()));
            return Value();
          })),
          Value("Pozycje"), std::nullopt, Value(), std::nullopt);
  const int width = labelWidth();
  MTEWGRDO(-11);
  joinRegisterWindows();
  EXPECT_EQ(inThread, (std::vector<std::string>{"1", "0 0"}));
  EXPECT_EQ(GETHOTKEYS().array()->items.size(), 1u);
  EXPECT_EQ(labelWidth(), width);
  EXPECT_TRUE(data::TR35EXIST("241"));
}

// Two windows on one record: the one that holds it keeps the other out.
TEST_F(Windows, TwoWindowsEditingOneRecordExcludeEachOther) {
  ASSERT_TRUE(data::TAVOOPEN(kLines));
  Gate held, done;
  bool firstLocked = false, secondLocked = true, secondAfter = false;
  auto body = [](std::function<void()> f) {
    return Value(eval::makeBlock([f](eval::Args&) {
      xbase::workspace().select("POZ");
      xbase::workspace().area().goTo(1);
      f();
      return Value();
    }));
  };
  EWGRADD(-11, body([&] {
            firstLocked = data::LOCKREC(false);
            held.set();
            done.wait();
            xbase::workspace().area().unlock();
          }),
          Value("Pierwsze"), std::nullopt, Value(), std::nullopt);
  EWGRADD(-12, body([&] {
            held.wait();
            secondLocked = data::LOCKREC(false);
            done.set();
          }),
          Value("Drugie"), std::nullopt, Value(), std::nullopt);
  EWGRADD(-13, body([&] { secondAfter = data::LOCKREC(false); }), Value("Trzecie"), std::nullopt, Value(),
          std::nullopt);
  MTEWGRDO(-11);
  MTEWGRDO(-12);
  joinRegisterWindows();
  MTEWGRDO(-13);
  joinRegisterWindows();
  EXPECT_TRUE(firstLocked);
  EXPECT_FALSE(secondLocked);
  EXPECT_TRUE(secondAfter);
}

// ---------------------------------------------------------------------------
// The menu bar (in the calling thread's window).

TEST_F(Windows, WithoutRightFourAddChangeAndDeleteAreDimmed) {
  rights('5');
  std::vector<bool> enabled;
  std::string bar;
  Snaps snaps;
  snaps.install();
  snaps.probe = [&] {
    for (const auto& it : runningMenu()->items()) enabled.push_back(it.enabled);
    bar = snaps.shots.back()[0];
  };
  keys(std::string(kSnap) + "{esc}");
  ASSERT_TRUE(data::TAVOOPEN(kLines));
  xbase::workspace().select("POZ");
  MTEWIDENGR(definition());
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, false, false, false, true, true}));
  EXPECT_EQ(bar.substr(0, 40), " Szukaj  Następny  Poprzedni  Dopisz  Ak"_cp);
}

TEST_F(Windows, MenuChangesOnlyOnTheirStandardPositions) {
  std::vector<std::string> captions;
  std::vector<bool> enabled;
  Snaps snaps;
  snaps.install();
  snaps.probe = [&] {
    NMDELMENU(3);
    NMADISABLEMENU(4);  // position 4 holds "~Kasuj" now: nothing
    NMDISABLEMENU(9);   // never item 9
    NMADISABLEMENU(2);
    for (const auto& it : runningMenu()->items()) {
      captions.push_back(it.caption);
      enabled.push_back(it.enabled);
    }
  };
  keys(std::string(kSnap) + "{esc}");
  ASSERT_TRUE(data::TAVOOPEN(kLines));
  xbase::workspace().select("POZ");
  MTEWIDENGR(definition(), false);
  ASSERT_EQ(captions.size(), 8u);
  EXPECT_EQ(captions[2], "~Dopisz");
  EXPECT_EQ(captions[3], "~Aktualizuj");
  EXPECT_EQ(enabled, (std::vector<bool>{true, false, true, true, true, true, true, true}));
  EXPECT_FALSE(runningMenu());
}

TEST_F(Windows, AMenuBarFromDescriptions) {
  bool ran = false;
  Value run(eval::makeBlock([&ran](eval::Args&) {
    ran = true;
    return Value();
  }));
  rights('5');
  Value items = Value::array({Value::array({Value("~Pierwsza"), Value::array({Value(int('P'))}), run}),
                              Value::array({Value("~Druga"), Value(), run, Value(4)}),
                              Value::array({Value("~Więcej"_cp), Value(),
                                            Value::array({Value::array({Value("~Trzecia"), Value(), run})})})});
  MenuPtr m = SETMENU(items);
  ASSERT_TRUE(m);
  ASSERT_EQ(m->items().size(), 3u);
  EXPECT_TRUE(m->items()[0].enabled);
  EXPECT_FALSE(m->items()[1].enabled);
  ASSERT_TRUE(m->items()[2].sub);
  EXPECT_EQ(m->FindItembyCaption(run), 1);
  EXPECT_TRUE(console::hasKey('P'));
  m->DisableItem(1);
  EXPECT_FALSE(console::hasKey('P'));
  // A click on the sub-menu opens its drop-down; its entry comes as a menu event.
  drawMenuBar(*m);
  keys("{enter}");
  ASSERT_TRUE(menuClick(*m, 0, 20));
  EXPECT_EQ(console::inkeyWait(1, console::INKEY_ALL), console::K_MENUEVENT);
  ACTIVATEMENU(m);
  EXPECT_TRUE(ran);
  keys("");
  EXPECT_FALSE(SETMENU(Value::newArray()));
  EXPECT_NE(said.find("Błędne parametry."_cp), std::string::npos);
  EXPECT_EQ(REMOVEDOT("  Konta ....  "), "Konta");
}

}  // namespace
}  // namespace zux::registers::test
