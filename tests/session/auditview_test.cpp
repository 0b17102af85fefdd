// The browse of the audit trail: the order choice and the columns on a headless
// screen, the temporary index of each browsing process, and the boxes of the
// watched lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "data/audit.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/auditview.hpp"
#include "support/fork_child.hpp"
#include "support/temp_dir.hpp"
#include "ui/register.hpp"
#include "ui/setup.hpp"

namespace zux::session {
namespace {

namespace fs = std::filesystem;
using eval::Value;
using namespace zux::literals;

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};

// Each test gets a fresh temporary root with its own three-record trail. SetUp builds it in a
// fixed order: folders and environment first, then the headless console, the data services and the
// UI functions, and the audit table last. Tests drive the code through key scripts and read the
// result from the captured screen, the work areas and the run folder.
class AuditView : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root.path() / "RV" / "INSTAL");
    // The runtime directory is pointed here, so the browses' temporary indexes land in a folder
    // that starts empty and can be counted.
    fs::create_directories(root.path() / "run");
    ::setenv("XDG_RUNTIME_DIR", (root.path() / "run").c_str(), 1);
    os::setRoot(root.str());
    console::openHeadless(25, 80);
    data::installOpenService();
    data::registerDataFunctions();
    ui::setupUi();
    ui::registerMenuFormBrowseFunctions();
    registerAuditViewFunctions();
    // Called when code waits for a key and the script has none left. It keeps a picture of the
    // screen as it stands at that moment, then answers Esc so the waiting browse or box ends
    // instead of hanging. Each call overwrites the picture, so only the last one remains.
    console::setInputEndedHandler([this]() -> int {
      screen.clear();
      for (int r = 0; r < console::desktopRows(); ++r) screen += text::fromUtf8(console::shownRowUtf8(r)) + "\n";
      ++screens;
      return console::K_ESC;
    });
    xbase::Workspace::create(root.str() + "/RV/INSTAL/REJZMIA.dbf", data::auditTableStructure());
    data::ZMIAINI();
    // The symbols go in as SYM-kso, SYM-faktury, SYM-abc, the reverse of their sorted order, so a
    // browse that ignored its index could not pass the check by symbol.
    for (const char* t : {"kso", "faktury", "abc"})
      data::ZAPRZ({{"KONTO", Value("1"), Value("2")}}, t, std::string("SYM-") + t, "", "", "", 5);
    // A known area is selected so that a test can see whether the browse restores the caller's
    // selection.
    xbase::workspace().select(3);
  }
  // Runs before the root member is destroyed, so the tables are closed while their folder still
  // exists.
  void TearDown() override {
    xbase::workspace().closeAll();
    data::resetAudit();
    console::closeConsole();
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  static std::size_t ntxFiles(const fs::path& dir) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ".ntx";
    return n;
  }
  zux::testing::TempDir root;
  std::string screen;
  int screens = 0;
};

TEST_F(AuditView, TheBrowseShowsTheTrailInTheChosenOrderAndLeavesNothingBehind) {
  // The third order (by date), then the browse; Esc leaves it.
  console::headless()->script(console::parseKeyScript("{Down}{Down}{Enter}"));
  // The three scripted keys are used up by the order choice. The browse itself therefore waits on
  // an empty script, which is when the handler takes the picture and sends Esc.
  POKAZZMIA();
  EXPECT_GE(screens, 1);
  for (const char* heading : {"Zb", "Uz", "Symbol", "Mag.", "Poz.", "Pole", "Data"})
    EXPECT_NE(screen.find(heading), std::string::npos) << heading << "\n" << screen;
  EXPECT_NE(screen.find("SYM-faktury"), std::string::npos) << screen;
  EXPECT_EQ(ntxFiles(root.path() / "run"), 0u);
  EXPECT_EQ(xbase::workspace().current(), 3);
  EXPECT_EQ(xbase::workspace().find("RZ"), nullptr);
}

TEST_F(AuditView, EscapeAtTheOrderChoiceGivesNoBrowse) {
  console::headless()->script(console::parseKeyScript("{Esc}"));
  POKAZZMIA();
  EXPECT_EQ(xbase::workspace().find("RZ"), nullptr);
  EXPECT_EQ(ntxFiles(root.path() / "run"), 0u);
}

// The child runs its two lambdas one step() at a time, so both browses are open together in
// between. The browse is held in a static because it must outlive the first lambda and be released
// by the second.
TEST_F(AuditView, TwoProcessesBrowsingAtOnceKeepTheirOwnIndex) {
  static std::unique_ptr<AuditBrowse> held;
  static std::string childIndex;
  zux::testing::Child other({[] {
                               held = std::make_unique<AuditBrowse>(1);
                               return held->ok();
                             },
                             [] {
                               held.reset();
                               return true;
                             }});
  ASSERT_TRUE(other.step());
  {
    AuditBrowse mine(5);  // by symbol
    ASSERT_TRUE(mine.ok());
    EXPECT_EQ(ntxFiles(root.path() / "run"), 2u);
    EXPECT_EQ(fs::path(mine.indexFile()).parent_path(), root.path() / "run");
    xbase::Area& a = xbase::workspace().area(mine.area());
    std::vector<std::string> symbols;
    for (a.goTop(); !a.eof(); a.skip(1)) symbols.push_back(text::trim(a.get("SYMBOL").text()));
    EXPECT_EQ(symbols, (std::vector<std::string>{"SYM-abc", "SYM-faktury", "SYM-kso"}));
    ASSERT_TRUE(other.step());  // the other browse ends: its index goes, ours stays
    EXPECT_EQ(ntxFiles(root.path() / "run"), 1u);
    EXPECT_TRUE(fs::exists(mine.indexFile()));
    // Moving to the top again after the other browse has gone shows that this index still serves
    // its order, not merely that its file exists.
    a.goTop();
    EXPECT_EQ(text::trim(a.get("SYMBOL").text()), "SYM-abc");
  }
  EXPECT_EQ(ntxFiles(root.path() / "run"), 0u);
}

TEST_F(AuditView, WatchedListBoxes) {
  // 70 letters and "kso" make 73 characters, shown as rows of 60 and 13 with the line end dropped.
  // The 200 letters of the other list are cut to three rows of 60, 180 in all. No file is written
  // for 'D', which gives WSZYSTKIE.
  std::ofstream(root.path() / "RV" / "INSTAL" / "listaZbA.txt", std::ios::binary) << std::string(70, 'a') + "kso\r\n";
  std::ofstream(root.path() / "RV" / "INSTAL" / "listaZbK.txt", std::ios::binary) << std::string(200, 'k');
  // SetUp has already called this once, before the list files existed, so it runs again to take
  // them in.
  data::ZMIAINI();
  EXPECT_EQ(watchedListText('D'), "Zbiory monitorowane podczas dopisywania;;WSZYSTKIE");
  EXPECT_EQ(watchedListText('A'), "Zbiory monitorowane podczas aktualizacji;;" + std::string(60, 'a') + ";" +
                                      std::string(10, 'a') + "kso");
  EXPECT_EQ(watchedListText('K'), "Zbiory monitorowane podczas kasowania;;" + std::string(60, 'k') + ";" +
                                      std::string(60, 'k') + ";" + std::string(60, 'k'));
  console::headless()->script(console::parseKeyScript(""));
  LZBD();
  EXPECT_NE(screen.find("WSZYSTKIE"), std::string::npos) << screen;
}

}  // namespace
}  // namespace zux::session
