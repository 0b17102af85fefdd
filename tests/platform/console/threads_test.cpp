// Top-level windows owned by threads on a device that needs one owner: the
// console's own thread draws and reads, the other threads only write cells and
// wait for their keys.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "platform/console/console.hpp"

using namespace zux::console;

namespace {

class OwnedDevice : public Backend {
 public:
  void size(int& rows, int& cols) override {
    rows = 25;
    cols = 80;
  }
  void draw(const Frame& f, const std::vector<Run>&, bool) override {
    std::lock_guard lk(mu_);
    EXPECT_EQ(std::this_thread::get_id(), owner_ == std::thread::id() ? (owner_ = std::this_thread::get_id()) : owner_);
    last_ = f;
    cv_.notify_all();
  }
  bool poll(std::vector<KeyEvent>& out, int) override {
    std::unique_lock lk(mu_);
    EXPECT_EQ(std::this_thread::get_id(), owner_ == std::thread::id() ? (owner_ = std::this_thread::get_id()) : owner_);
    cv_.wait(lk, [&] { return !in_.empty() || woken_; });
    woken_ = false;
    for (auto& e : in_) out.push_back(e);
    in_.clear();
    return true;
  }
  void wake() override {
    std::lock_guard lk(mu_);
    woken_ = true;
    cv_.notify_all();
  }
  bool needsPump() const override { return true; }

  void type(int code) {
    std::lock_guard lk(mu_);
    KeyEvent e;
    e.code = code;
    in_.push_back(e);
    cv_.notify_all();
  }
  // Waits until row r of the drawn screen begins with text.
  bool shows(int r, const std::string& text) {
    std::unique_lock lk(mu_);
    return cv_.wait_for(lk, std::chrono::seconds(10), [&] {
      if (last_.rows <= r) return false;
      std::string row;
      for (int c = 0; c < static_cast<int>(text.size()) && c < last_.cols; ++c) row += static_cast<char>(last_.at(r, c).ch);
      return row == text;
    });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<KeyEvent> in_;
  bool woken_ = false;
  Frame last_;
  std::thread::id owner_;
};

TEST(Threads, EachThreadWritesToItsOwnWindowAndGetsItsKeys) {
  auto dev = std::make_unique<OwnedDevice>();
  OwnedDevice& d = *dev;
  openConsole(std::move(dev));
  say(0, 0, "main window");
  ASSERT_TRUE(d.shows(0, "main window"));

  std::mutex m;
  std::condition_variable cv;
  bool opened = false;
  int got = 0;
  std::thread worker([&] {
    openTopWindow("Rejestr");
    say(0, 0, "register window");
    {
      std::lock_guard lk(m);
      opened = true;
      cv.notify_all();
    }
    got = inkeyWait(0);  // waits for the key routed to this window
    say(1, 0, "got " + std::string(1, static_cast<char>(got)));
    int second = inkeyWait(0);
    say(2, 0, "second " + std::to_string(second));
    closeTopWindow();
  });
  {
    std::unique_lock lk(m);
    cv.wait(lk, [&] { return opened; });
  }
  ASSERT_TRUE(d.shows(0, "register window"));
  d.type('x');
  ASSERT_TRUE(d.shows(1, "got x"));
  EXPECT_EQ(inkey(), 0);  // the key went to the shown window, not to the main one
  // Switch to the main window with the switch key and back with the menu call.
  d.type(K_ALT_TAB);
  ASSERT_TRUE(d.shows(0, "main window"));
  d.type('m');
  EXPECT_EQ(inkeyWait(0), 'm');
  int regId = topWindows().back();
  EXPECT_TRUE(postKey(regId, K_F2));
  worker.join();
  EXPECT_EQ(got, 'x');
  ASSERT_TRUE(d.shows(0, "main window"));
  EXPECT_EQ(topWindows().size(), 1u);
  closeConsole();
}

// On the headless device the reader of the shown window reads the script. When
// a thread's window closes, the main window is shown again and its reader,
// waiting for its turn, goes on with the script's next key.
TEST(Threads, TheMainWindowReadsTheScriptOnWhenAThreadsWindowCloses) {
  HeadlessBackend& dev = openHeadless(25, 80);
  dev.script(parseKeyScript("rm"));
  std::promise<void> opened;
  int got = 0;
  std::thread worker([&] {
    openTopWindow("Rejestr");
    opened.set_value();
    got = inkeyWait(0);
    closeTopWindow();
  });
  opened.get_future().wait();
  // Should the main window never get its turn, a key posted to it after ten
  // seconds ends the wait and the test tells.
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done) postKey(0, K_F10);
  });
  const int main = inkeyWait(0);
  done = true;
  watchdog.join();
  worker.join();
  EXPECT_EQ(got, 'r');
  EXPECT_EQ(main, 'm');
  EXPECT_EQ(shownTopWindow(), 0);
  closeConsole();
}

}  // namespace
