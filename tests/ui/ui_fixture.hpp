#pragma once
// Headless screens for the toolkit's tests: keys go in as a key script, rows come
// back as code page 852 text, and a script that runs out ends the test instead of
// waiting for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "ui/screen_rows.hpp"

namespace uitest {

// A block over one value, as a field's get/set block: called with an argument it
// stores it; it always returns the value.
struct Var : zux::eval::Block {
  zux::eval::Value v;
  zux::eval::Value call(zux::eval::Args& a) override {
    if (a.size() > 0) v = a[0];
    return v;
  }
};
inline std::shared_ptr<Var> var(zux::eval::Value v) {
  auto p = std::make_shared<Var>();
  p->v = std::move(v);
  return p;
}
inline zux::eval::BlockPtr fn(std::function<zux::eval::Value(zux::eval::Args&)> f) {
  return zux::eval::makeBlock(std::move(f));
}

// The message boxes shown while keys are typed: kTold in a key script takes a
// snapshot of the screen while the box waits and closes it with Enter.
inline constexpr const char* kTold = "{Alt+F12}{Enter}";
struct Told {
  zux::ui::test::Snapshots snaps;
  void install() { snaps.install(); }
  std::size_t count() const { return snaps.shots.size(); }
  // Whether the i-th snapshot shows the text.
  bool shows(std::size_t i, const std::string& text) const {
    if (i >= snaps.shots.size()) return false;
    const auto& rows = snaps.shots[i];
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(text) != std::string::npos; });
  }
};

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    zux::console::openHeadless(25, 80);
    zux::console::setInputEndedHandler([]() -> int { throw KeysRanOut(); });
    zux::eval::clearVariables();
  }
  void TearDown() override { zux::console::closeConsole(); }

  static void keys(const std::string& script) {
    zux::console::headless()->script(zux::console::parseKeyScript(script));
  }
  // Row r of the shown screen as code page 852 text without trailing blanks.
  static std::string row(int r, int from = 0, int to = -1) {
    int cols = zux::console::desktopCols();
    if (to < 0 || to >= cols) to = cols - 1;
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(zux::console::shownCell(r, c).ch);
    std::size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
  }
  // Rows top.. of the shown screen (columns from..to), one line each.
  static std::string rows(int top, int count, int from = 0, int to = -1) {
    std::string out;
    for (int r = top; r < top + count; ++r) out += row(r, from, to) + "\n";
    return out;
  }
  static int tones() { return static_cast<int>(zux::console::headless()->tones().size()); }
};

}  // namespace uitest
