/*
 * Turns a text into rows no wider than the field, lets the keys change them in a dialog window and
 * joins the rows again on Ctrl+W. editText opens the window and then repeats three steps: draw,
 * wait for a key, hand it to Field. Field keeps the rows, the cursor and the first row on show; it
 * has at least one row, and the cursor column stays between 0 and the row's length.
 */
#include "statutory/text_editor.hpp"

#include <algorithm>
#include <vector>

#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "ui/alert.hpp"
#include "ui/support.hpp"

namespace zux::statutory {

namespace con = zux::console;

namespace {

constexpr int kRows = 20, kCols = 76;
// Gives 16 text rows of 72 columns; draw puts them on window rows 2 to 17, and the key hint stands
// on row 19.
constexpr int kTextRows = kRows - 4, kWidth = kCols - 4;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') lines.emplace_back();
    else if (c != '\r') lines.back() += c == '\t' ? ' ' : c;
  }
  // A line longer than the field goes on in the next one.
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    std::size_t at = 0;
    // Tested at the end so that an empty line still gives a row. The cut goes by width alone: 72
    // characters make one row, 73 make two.
    do {
      out.push_back(l.substr(at, std::size_t(kWidth)));
      at += std::size_t(kWidth);
    } while (at < l.size());
  }
  return out;
}

std::string joined(std::vector<std::string> lines) {
  // Trailing blanks go first, so that a row of blanks counts as empty when the end is cut; one row
  // is kept even if it is empty.
  for (std::string& l : lines) l = text::rtrim(l);
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
  return out;
}

class Field {
 public:
  explicit Field(const std::string& text) : lines_(linesOf(text)) {}

  // One key; false when it is not the field's.
  bool key(int k) {
    std::string& l = lines_[row_];
    switch (k) {
      case con::K_LEFT:
        if (col_ > 0) --col_;
        else if (row_ > 0) col_ = int(lines_[--row_].size());
        return true;
      case con::K_RIGHT:
        if (col_ < int(l.size())) ++col_;
        else if (row_ + 1 < lines_.size()) ++row_, col_ = 0;
        return true;
      case con::K_UP:
        if (row_ > 0) --row_;
        return clampColumn();
      case con::K_DOWN:
        if (row_ + 1 < lines_.size()) ++row_;
        return clampColumn();
      case con::K_PGUP:
        // row_ is unsigned, so the step is held to row_ itself: from row 3 it is 3, not 16.
        row_ -= std::min<std::size_t>(row_, kTextRows);
        return clampColumn();
      case con::K_PGDN:
        row_ = std::min(lines_.size() - 1, row_ + kTextRows);
        return clampColumn();
      case con::K_HOME:
        col_ = 0;
        return true;
      case con::K_END:
        col_ = int(l.size());
        return true;
      case con::K_ENTER: {
        std::string rest = l.substr(std::size_t(col_));
        l.erase(std::size_t(col_));
        // The insertion may move the rows in memory, so l must not be used after it.
        lines_.insert(lines_.begin() + long(row_) + 1, rest);
        ++row_;
        col_ = 0;
        return true;
      }
      case con::K_BS:
        if (col_ > 0) {
          l.erase(std::size_t(--col_), 1);
        } else if (row_ > 0 && lines_[row_ - 1].size() + l.size() <= std::size_t(kWidth)) {
          col_ = int(lines_[row_ - 1].size());
          lines_[row_ - 1] += l;
          // Erases the row whose text moved up and leaves row_ on the one above.
          lines_.erase(lines_.begin() + long(row_--));
        }
        return true;
      case con::K_DEL:
        if (col_ < int(l.size())) {
          l.erase(std::size_t(col_), 1);
        } else if (row_ + 1 < lines_.size() && l.size() + lines_[row_ + 1].size() <= std::size_t(kWidth)) {
          l += lines_[row_ + 1];
          lines_.erase(lines_.begin() + long(row_) + 1);
        }
        return true;
      default:
        break;
    }
    if (k < 32 || k > 255) return false;
    if (l.size() >= std::size_t(kWidth)) {
      // A full line goes on in a new one.
      if (col_ < int(l.size())) return true;
      lines_.insert(lines_.begin() + long(row_) + 1, std::string());
      ++row_;
      col_ = 0;
    }
    // Looks the row up again: after the insertion above, l may no longer refer to a live string,
    // and row_ has changed.
    lines_[row_].insert(std::size_t(col_++), 1, static_cast<char>(k));
    return true;
  }

  void draw() {
    if (row_ < top_) top_ = row_;
    // Scrolls just far enough: with the cursor on row 16 and top_ at 0, top_ becomes 1.
    if (row_ >= top_ + kTextRows) top_ = row_ - kTextRows + 1;
    for (int r = 0; r < kTextRows; ++r) {
      const std::size_t i = top_ + std::size_t(r);
      con::say(2 + r, 2, text::padRight(i < lines_.size() ? lines_[i] : std::string(), kWidth), ui::C_I());
    }
    con::setPos(2 + int(row_ - top_), 2 + col_);
  }

  std::string text() const { return joined(lines_); }

 private:
  bool clampColumn() {
    col_ = std::min(col_, int(lines_[row_].size()));
    return true;
  }

  std::vector<std::string> lines_;
  std::size_t row_ = 0, top_ = 0;
  int col_ = 0;
};

}  // namespace

std::optional<std::string> editText(const std::string& title, const std::string& text) {
  ui::DLGALERTPROLOG(-1, -1, kRows, kCols, std::nullopt, true, title, false, true, false, false);
  os::ScopeGuard close([] { ui::DLGALERTEPILOG(); });
  const int cursor = con::setCursor(con::SC_NORMAL);
  // Guards run in reverse order, so the cursor shape is given back while the window is still open.
  os::ScopeGuard cursorBack([cursor] { con::setCursor(cursor); });
  con::say(0, 2, text::padRight(title, kWidth).substr(0, std::size_t(kWidth)));
  con::say(kRows - 1, 2, "Ctrl+W - Zapis Esc - Rezygnacja");
  Field field(text);
  for (;;) {
    field.draw();
    const int k = con::inkeyWait(0);
    if (k == con::K_ESC) return std::nullopt;
    if (k == con::K_CTRL_W) return field.text();
    field.key(k);
  }
}

}  // namespace zux::statutory
