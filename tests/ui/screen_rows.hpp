#pragma once
// Reading the shown screen back as text rows (code page 852), and catching it
// while a dialog is open: a key bound to a snapshot is typed where the test
// wants to look.
#include <string>
#include <vector>

#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"

namespace zux::ui::test {

// One shown row, cut to [col, col + width) and with trailing blanks removed.
inline std::string shownRow(int row, int col = 0, int width = 1000) {
  std::string r = text::fromUtf8(console::shownRowUtf8(row));
  r = col < static_cast<int>(r.size()) ? r.substr(static_cast<std::size_t>(col), static_cast<std::size_t>(width)) : "";
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

inline std::vector<std::string> shownRows(int top, int bottom, int col = 0, int width = 1000) {
  std::vector<std::string> out;
  for (int r = top; r <= bottom; ++r) out.push_back(shownRow(r, col, width));
  return out;
}

// The key that takes a snapshot of the whole screen while a dialog waits.
constexpr int kSnapKey = console::K_ALT_F12;
constexpr const char* kSnap = "{Alt+F12}";

struct Snapshots {
  std::vector<std::vector<std::string>> shots;
  void install() {
    console::setKey(kSnapKey, eval::Value(eval::makeBlock([this](eval::Args&) {
                      shots.push_back(shownRows(0, console::desktopRows() - 1));
                      return eval::Value();
                    })));
  }
  // Rows top..bottom of the last snapshot, cut like shownRow.
  std::vector<std::string> rows(int top, int bottom, int col = 0, int width = 1000) const {
    std::vector<std::string> out;
    if (shots.empty()) return out;
    for (int r = top; r <= bottom; ++r) {
      std::string s = shots.back()[static_cast<std::size_t>(r)];
      s = col < static_cast<int>(s.size()) ? s.substr(static_cast<std::size_t>(col), static_cast<std::size_t>(width)) : "";
      while (!s.empty() && s.back() == ' ') s.pop_back();
      out.push_back(s);
    }
    return out;
  }
};

}  // namespace zux::ui::test
