// Two register windows in a real terminal: the demo program runs in a detached
// tmux session; the window-switch key shows the windows in turn and Esc closes
// each, after which the program ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/eval/text.hpp"
#include "support/capture.hpp"

using namespace zux::literals;

namespace {

using zux::testing::capture;

class WindowsInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed: terminal test skipped";
    demo = std::string(ZUX_BINARY_DIR) + "/tests/registers/zux_windows_demo";
    ASSERT_TRUE(std::filesystem::exists(demo)) << demo;
    sock = "zuxwindows" + std::to_string(getpid());
    errors = std::filesystem::temp_directory_path() / (sock + ".err");
    std::string cmd = tmux() + " -f /dev/null new-session -d -x 100 -y 30 'env TERM=screen ZUX_CONSOLE=terminal " + demo +
                      " 2>" + errors.string() + "; echo status $? >>" + errors.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::system((tmux() + " set-option -t 0 remain-on-exit on >/dev/null 2>&1").c_str());
  }
  void TearDown() override {
    if (!sock.empty()) std::system((tmux() + " kill-server >/dev/null 2>&1").c_str());
    std::filesystem::remove(errors);
  }
  std::string tmux() const { return "tmux -u -L " + sock; }
  std::string pane() { return capture(tmux() + " capture-pane -p -t 0"); }
  bool waitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool ended() {
    for (int i = 0; i < 200; ++i) {
      if (capture("cat " + errors.string()).find("status 0") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void keys(const std::string& args) { std::system((tmux() + " send-keys -t 0 " + args).c_str()); }

  std::string demo, sock;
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
  EXPECT_TRUE(ended()) << capture(tmux() + " list-panes -t 0 -F '#{pane_dead} #{pane_dead_status} #{pane_dead_signal}'")
                       << capture("cat " + errors.string());
}

}  // namespace
