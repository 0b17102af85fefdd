// Two register windows in a real terminal: the demo program runs in a detached
// tmux session; the window-switch key shows the windows in turn and Esc closes
// each, after which the program ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/eval/text.hpp"
#include "support/capture.hpp"
#include "support/tmux.hpp"

using namespace zux::literals;

namespace {

using zux::testing::capture;

class WindowsInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!zux::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed: terminal test skipped";
    const std::string demo = std::string(ZUX_BINARY_DIR) + "/tests/registers/zux_windows_demo";
    ASSERT_TRUE(std::filesystem::exists(demo)) << demo;
    errors = std::filesystem::temp_directory_path() / ("zuxwindows" + std::to_string(getpid()) + ".err");
    ASSERT_TRUE(tmux.start("env TERM=screen ZUX_CONSOLE=terminal " + demo + " 2>" + errors.string() +
                               "; echo status $? >>" + errors.string(),
                           true));
  }
  void TearDown() override {
    tmux.kill();
    std::filesystem::remove(errors);
  }
  std::string pane() { return tmux.pane(); }
  bool waitFor(const std::string& text) { return tmux.waitFor(text); }
  bool ended() {
    for (int i = 0; i < 200; ++i) {
      if (capture("cat " + errors.string()).find("status 0") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void keys(const std::string& args) { tmux.keys(args); }

  zux::testing::TmuxSession tmux{"zuxwindows"};
  std::filesystem::path errors;
};

TEST_F(WindowsInTmux, TwoRegistersSideBySideSwitchedByTheKey) {
  // The window opened last is in front, under its menu bar.
  ASSERT_TRUE(waitFor("B: 1 pozycja 1")) << pane();
  EXPECT_NE(pane().find(zux::text::toUtf8(" Szukaj  Następny  Poprzedni"_cp)), std::string::npos) << pane();
  keys("M-Tab");
  ASSERT_TRUE(waitFor("Okno programu")) << pane();
  keys("M-Tab");
  ASSERT_TRUE(waitFor("A: 1 pozycja 1")) << pane();
  keys("Down");
  keys("Escape");
  ASSERT_TRUE(waitFor("Okno programu")) << pane();
  keys("M-Tab");
  ASSERT_TRUE(waitFor("B: 1 pozycja 1")) << pane();
  keys("Escape");
  EXPECT_TRUE(ended()) << tmux.output("list-panes -t 0 -F '#{pane_dead} #{pane_dead_status} #{pane_dead_signal}'")
                       << capture("cat " + errors.string());
}

}  // namespace
