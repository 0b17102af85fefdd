// The lock-tracking dialog on the real alert box, with keys typed on a headless
// screen: the check box switches the registry on and off.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "../ui/screen_rows.hpp"
#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "data/lockreg.hpp"
#include "data/open.hpp"
#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "ui/setup.hpp"

namespace zux::data {
namespace {

namespace fs = std::filesystem;
using namespace zux::literals;
using ui::test::Snapshots;

// Drives TAVOPARSFL through the real dialogs with scripted keys and checks both what was drawn and
// the resulting state of the lock registry. SetUp builds a temporary root with a registry table
// and tracking off. keys() queues input before the call, snapshots taken by marks in the script
// land in snaps, and shown() searches them. State carries over between the calls of the test, so
// their order matters.
class LockDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "zux_lockdlg_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    fs::create_directories(root / "RV" / "INSTAL");
    os::setRoot(root.string());
    eval::clearVariables();
    dev = &console::openHeadless(25, 80);
    // A dialog asking for more keys than the script holds fails the test with an exception instead
    // of waiting for ever.
    console::setInputEndedHandler([]() -> int { throw std::runtime_error("the keys ran out"); });
    installOpenService();
    registerDataFunctions();
    ui::setupUi();
    setFrontend(&dialogs);
    snaps.install();
    GETOPENMODE(false);
    // Opening area 500 once and closing it leaves the registry table in place before tracking is
    // switched on.
    ASSERT_TRUE(TAVOOPEN(500, {}, "AP"));
    TAVOCLOSE(500);
    setLockUserOverride("JAN");
    setFlagLocks(false);
  }
  void TearDown() override {
    CLOSELOCKS();
    xbase::workspace().closeAll();
    xbase::setDefaultDriver("DBFNTX");
    setLockUserOverride(std::nullopt);
    setFrontend(nullptr);
    console::closeConsole();
    os::setRoot("");
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void keys(const std::string& script) { dev->script(console::parseKeyScript(script)); }
  // Whether a snapshot (default: the last) shows the text.
  bool shown(const std::string& text, int shot = -1) const {
    if (snaps.shots.empty()) return false;
    const auto& rows = snaps.shots[shot < 0 ? snaps.shots.size() - 1 : std::size_t(shot)];
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(text) != std::string::npos; });
  }

  fs::path root;
  ui::DataDialogs dialogs;
  console::HeadlessBackend* dev = nullptr;
  Snapshots snaps;
};

TEST_F(LockDialog, TheCheckBoxStartsAndStopsTracking) {
  // One snapshot before Space and one after, so shot 0 has the box empty and shot 1 has it ticked.
  keys(std::string(ui::test::kSnap) + "{Space}" + ui::test::kSnap + "{Enter}");
  TAVOPARSFL();
  ASSERT_EQ(snaps.shots.size(), 2u);
  EXPECT_TRUE(shown("Śledzenie blokad"_cp, 0));
  EXPECT_TRUE(shown("Śledzenie blokowań tabel i rekordów [ ]"_cp, 0));
  EXPECT_TRUE(shown("Śledzenie blokowań tabel i rekordów [X]"_cp, 1));
  EXPECT_TRUE(flagLocks());
  EXPECT_TRUE(ISOPENLOCKS());

  // Tracking is now on and the box opens ticked, so the same single Space clears it.
  keys("{Space}{Enter}");
  TAVOPARSFL();
  EXPECT_FALSE(flagLocks());
  EXPECT_FALSE(ISOPENLOCKS());

  // Esc leaves everything as it was and says so.
  keys(std::string("{Esc}") + ui::test::kSnap + "{Enter}");
  TAVOPARSFL();
  EXPECT_TRUE(shown("Rezygnacja"));
  EXPECT_FALSE(flagLocks());
  EXPECT_FALSE(ISOPENLOCKS());
}

}  // namespace
}  // namespace zux::data
