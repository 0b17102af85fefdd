#pragma once
// Several stations on one demo installation: each a real zux in a terminal of
// its own (a tmux session), as a user at another machine: its own key-value
// store (a copy of the installer's, so that it has his printer), its own
// current folder and its own login, all on the one ZUX_ROOT. The test types
// into each, reads its screen while it runs, and can hold a station at a
// point of a change (ZUX_HOLD_POINT, ZUX_HOLD_FILE) and let it go on.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "e2e/zux_fixture.hpp"
#include "support/tmux.hpp"

namespace e2e {

class Station {
 public:
  // `registry`: the key-value store copied for the station (the installer's).
  Station(const std::string& name, const fs::path& root, const fs::path& registry, const std::string& zux)
      : tmux_("zuxst" + name), root_(root), zux_(zux), cwd_(root / ("stanowisko-" + name)),
        registry_(root / ("rejestr-" + name)) {
    fs::create_directories(cwd_);
    if (!fs::exists(registry_)) fs::copy(registry, registry_, fs::copy_options::recursive);
  }
  ~Station() { tmux_.kill(); }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Starts zux in the station's terminal; `holdAt`: the point of a change
  // where it holds (ZUX_HOLD_POINT). False when the terminal did not start.
  bool start(const std::string& holdAt = "") {
    const std::string hold =
        holdAt.empty() ? "" : "ZUX_HOLD_POINT=" + holdAt + " ZUX_HOLD_FILE='" + holdFile().string() + "' ";
    const std::string run = "env TERM=screen HOME='" + (root_ / "home").string() +
                            "' ZUX_CONSOLE=terminal ZUX_ESC_DELAY=50 ZUX_ROOT='" + root_.string() + "' ZUX_REGISTRY='" +
                            registry_.string() + "' " + hold + "'" + zux_ + "'";
    return tmux_.start("cd '" + cwd_.string() + "' && exec " + run, true, 100, 30);
  }
  // The folder the station works in (its print files).
  const fs::path& folder() const { return cwd_; }
  // How long the station's waits for a table or the ledger last before they
  // ask (its additional parameters, DODPAR.MEM of its folder).
  void waitBudget(double seconds) {
    zux::eval::PrivateScope scope;
    scope.declare("DODTF", zux::eval::Value(seconds));
    ASSERT_TRUE(zux::eval::saveMem((cwd_ / "DODPAR.MEM").string(), "DOD*"));
  }

  // Literal text typed, and keys by their tmux names ("Enter", "Escape", "C-y").
  void type(const std::string& text) { tmux_.keys("-l " + zux::testing::shellQuoted(text)); }
  void keys(const std::string& names) { tmux_.keys(names); }
  // The screen as UTF-8, and a wait (thirty seconds) for a text of code page 852 on it.
  std::string screen() const { return tmux_.pane(); }
  bool waitFor(const std::string& cp852) const { return tmux_.waitFor(utf8(cp852)); }
  // Waits (thirty seconds) until the screen no longer shows the text.
  bool waitForGone(const std::string& cp852) const {
    for (int i = 0; i < 600; ++i) {
      if (screen().find(utf8(cp852)) == std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // From a sub-menu of the main menu back to the main menu.
  bool toMainMenu() {
    keys("Escape");
    return waitForGone("0 Powrót"_cp);
  }
  // Logs in and waits for the main menu.
  bool logIn(const std::string& user) {
    if (!waitFor("Podaj identyfikator"_cp)) return false;
    type(user);
    keys("Enter");
    return waitFor("0 Zakończenie pracy modułu"_cp);
  }

  // Waits (thirty seconds) until the station holds at its hold point.
  bool held() const {
    for (int i = 0; i < 600; ++i) {
      if (fs::exists(holdFile())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Lets the station held at its hold point go on.
  void resume() const { fs::remove(holdFile()); }

 private:
  fs::path holdFile() const { return cwd_ / "hold"; }

  zux::testing::TmuxSession tmux_;
  fs::path root_;
  std::string zux_;
  fs::path cwd_, registry_;
};

}  // namespace e2e
