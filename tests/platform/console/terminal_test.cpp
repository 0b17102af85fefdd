// The terminal device in a real terminal: the demo program runs in a detached
// tmux session; keys are typed with send-keys and the pane is read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/eval/text.hpp"
#include "support/tmux.hpp"

using namespace zux::literals;

namespace {


// Each test gets its own tmux session with the demo running in it. The environment is set on the
// command line through env, so the demo sees a fixed TERM and terminal mode whatever the caller's
// shell has.
class Tmux : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed ASSERT in SetUp keeps the test body from running, so the body can rely on
    // a started session.
    if (!zux::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed: terminal test skipped";
    const std::string demo = std::string(ZUX_BINARY_DIR) + "/tools/zux_console_demo";
    ASSERT_TRUE(std::filesystem::exists(demo)) << demo;
    ASSERT_TRUE(tmux.start("env TERM=screen ZUX_CONSOLE=terminal " + demo));
  }
  std::string pane(bool escapes = false) { return tmux.pane(escapes); }
  bool waitFor(const std::string& text) { return tmux.waitFor(text); }
  void keys(const std::string& args) { tmux.keys(args); }

  zux::testing::TmuxSession tmux{"zuxconsole"};
};

TEST_F(Tmux, ShowsPolishLettersColoursAndBoxesAndReadsKeys) {
  ASSERT_TRUE(waitFor("GOTOWE")) << pane();
  std::string p = pane();
  EXPECT_NE(p.find(zux::text::toUtf8("Zażółć gęślą jaźń ŻÓŁW"_cp)), std::string::npos) << p;
  EXPECT_NE(p.find(zux::text::toUtf8("\xC9\xCD\xCD\xCD")), std::string::npos) << p;  // double box corner
  EXPECT_NE(p.find(zux::text::toUtf8("\xDA\xC4\xC4")), std::string::npos) << p;      // single box corner
  std::string colours = pane(true);
  EXPECT_NE(colours.find("44m"), std::string::npos) << "no blue background";
  EXPECT_NE(colours.find("41m"), std::string::npos) << "no red background";

  // A Polish letter typed in UTF-8 arrives as its code page 852 code (0xA5 = 165).
  keys("-l " + zux::text::toUtf8("\xA5"));
  EXPECT_TRUE(waitFor("Klawisz: 165")) << pane();
  // The first letter is still in the text line, so this wait needs both letters in the order they
  // were typed.
  keys("-l " + zux::text::toUtf8("\xBE"));
  EXPECT_TRUE(waitFor(zux::text::toUtf8("Tekst: \xA5\xBE"))) << pane();
  keys("F2");
  EXPECT_TRUE(waitFor("Klawisz: -1")) << pane();
  keys("F12");
  EXPECT_TRUE(waitFor("Klawisz: -41")) << pane();
  keys("C-End");
  EXPECT_TRUE(waitFor("Klawisz: 23 Ctrl")) << pane();
  keys("Down");
  EXPECT_TRUE(waitFor("Klawisz: 24")) << pane();
  // "Klawisz: 24" would also match "Klawisz: 24 Ctrl", so this check proves that the Ctrl of the
  // key before did not stick.
  EXPECT_EQ(pane().find("Klawisz: 24 Ctrl"), std::string::npos);
  keys("M-x");
  EXPECT_TRUE(waitFor("Klawisz: 301 Alt")) << pane();
  // Garbage from the terminal leaves the program running.
  keys("-l $'\\e[99;99;99~\\e[<999;1;1M\\xff\\xfe'");
  // 113 is the ASCII code of q: the key after the garbage must still be read as itself.
  keys("-l q");
  EXPECT_TRUE(waitFor("Klawisz: 113")) << pane();
  // A tiny window and back: the program keeps running and redraws.
  tmux.run("resize-window -t 0 -x 20 -y 5 >/dev/null 2>&1");
  keys("-l r");
  // Only the first three letters are looked for, because the full 22-character greeting cannot fit
  // in 20 columns.
  EXPECT_TRUE(waitFor(zux::text::toUtf8("Za\xBE"))) << pane();
  tmux.run("resize-window -t 0 -x 100 -y 30 >/dev/null 2>&1");
  keys("-l s");
  EXPECT_TRUE(waitFor("Klawisz: 115")) << pane();
  EXPECT_TRUE(waitFor("GOTOWE")) << pane();
  keys("Escape");
  // Waits for the demo to end after Escape, at most 100 rounds of 50 ms, about 5 seconds. The loop
  // stops early when the tmux server is gone or no pane reports pane_dead as 0.
  for (int i = 0; i < 100 && tmux.output("has-session 2>&1").find("no server") == std::string::npos &&
                  tmux.output("list-panes -F '#{pane_dead}' 2>/dev/null").find('0') != std::string::npos;
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace

namespace {

// A whole session without a terminal: keys from a script file, the last screen
// left in a file.
class HeadlessSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the XXXXXX, so the template must be a writable array,
    // and dir is copied from it afterwards.
    char tmpl[] = "/tmp/zuxconsoleXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  int runDemo(const std::string& script) {
    {
      // The file is closed before the demo starts, so the buffered bytes are on disk when it reads
      // them. Binary mode keeps the script's bytes as given.
      FILE* f = std::fopen((dir + "/keys.txt").c_str(), "wb");
      std::fwrite(script.data(), 1, script.size(), f);
      std::fclose(f);
    }
    // The cd lets the relative file names land in the test's own directory, and env -u drops a
    // ZUX_CONSOLE inherited from the caller.
    std::string cmd = "cd " + dir + " && env -u ZUX_CONSOLE ZUX_KEYS=keys.txt ZUX_SCREEN_DUMP=dump.txt " +
                      std::string(ZUX_BINARY_DIR) + "/tools/zux_console_demo </dev/null >/dev/null 2>&1";
    // This is a wait status, not the plain exit code (exit 1 comes back as 256 on Linux), so
    // callers compare it only with 0.
    return std::system(cmd.c_str());
  }
  std::string dump() {
    std::string out;
    FILE* f = std::fopen((dir + "/dump.txt").c_str(), "rb");
    // A missing dump gives an empty string, so the caller's text search fails as an ordinary
    // expectation.
    if (!f) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
  }
  std::string dir;
};

TEST_F(HeadlessSession, ScriptEndedByTheProgramLeavesTheDump) {
  EXPECT_EQ(runDemo(zux::text::toUtf8("Ma\xA9ka{F2}{Esc}")), 0);
  std::string d = dump();
  EXPECT_NE(d.find(zux::text::toUtf8("Tekst: Ma\xA9ka")), std::string::npos) << d;
  EXPECT_NE(d.find("Klawisz: -1"), std::string::npos) << d;
}

// There is no {Esc} here: the end of the script alone must finish the demo with status 0 and still
// write the screen.
TEST_F(HeadlessSession, ScriptRunningOutEndsTheSessionWithTheDump) {
  EXPECT_EQ(runDemo("abc{Alt+F1}"), 0);
  std::string d = dump();
  EXPECT_NE(d.find("Tekst: abc"), std::string::npos) << d;
  EXPECT_NE(d.find("Klawisz: -30 Alt"), std::string::npos) << d;
}

TEST_F(HeadlessSession, BadScriptIsRefused) {
  EXPECT_NE(runDemo("{NoSuchKey}"), 0);
}

}  // namespace
