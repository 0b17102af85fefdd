#pragma once
// The cell screen: a grid of code page 852 bytes with colour attributes, and the
// classic colour texts ("W+/B", "N/W,W+/R,...").
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zux::console {

// Colour attribute: low nibble the foreground (0..15), high nibble the background
// (0..15; the blink mark "*" gives the bright background).
using Attr = uint8_t;

struct Cell {
  uint8_t ch = ' ';
  Attr attr = 0x07;
  friend bool operator==(Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; }
};

// Colour slots of a colour text.
enum ColorSlot : int {
  CLR_STANDARD = 0,
  CLR_ENHANCED = 1,
  CLR_BORDER = 2,
  CLR_BACKGROUND = 3,
  CLR_UNSELECTED = 4,
};

// One colour pair ("W+/B", "N/W", "GR+*/R", "7/1", "I", "X"); *ok tells whether the
// text was understood (an unknown text gives `fallback`).
Attr parseColorPair(std::string_view pair, Attr fallback, bool* ok = nullptr);
// The text of an attribute, as a pair ("W+/B").
std::string colorPairText(Attr a);

// A colour text: up to five comma-separated pairs; an empty or missing
// pair keeps the slot of `base`.
struct ColorSpec {
  std::array<Attr, 5> slot{0x07, 0x70, 0x00, 0x00, 0x70};
  static ColorSpec parse(std::string_view spec, const ColorSpec& base);
  Attr operator[](int i) const { return slot[static_cast<std::size_t>(i < 0 || i > 4 ? 0 : i)]; }
};

// Frames of box(): eight border characters (top-left, top, top-right, right,
// bottom-right, bottom, bottom-left, left), optionally a ninth to fill with.
extern const char* const B_SINGLE;         // single line
extern const char* const B_DOUBLE;         // double line
extern const char* const B_SINGLE_DOUBLE;  // single horizontal, double vertical
extern const char* const B_DOUBLE_SINGLE;  // double horizontal, single vertical

// A rectangular grid of cells with a cursor. Every operation clips to the grid:
// nothing is ever written outside it.
class Grid {
 public:
  Grid(int rows = 25, int cols = 80);
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool inside(int r, int c) const { return r >= 0 && c >= 0 && r < rows_ && c < cols_; }
  const Cell& at(int r, int c) const { return cells_[static_cast<std::size_t>(r) * cols_ + c]; }
  Cell& at(int r, int c) { return cells_[static_cast<std::size_t>(r) * cols_ + c]; }
  const std::vector<Cell>& cells() const { return cells_; }

  // Writes text from (r, c); returns the column after the last character written
  // (as if nothing had been clipped).
  int put(int r, int c, std::string_view text, Attr a);
  void fill(int top, int left, int bottom, int right, uint8_t ch, Attr a);
  void box(int top, int left, int bottom, int right, std::string_view frame, Attr a);
  // Scrolls the rectangle up by `v` rows (down when negative) and left by `h`
  // columns (right when negative), filling with blanks; v = h = 0 clears it.
  void scroll(int top, int left, int bottom, int right, int v, int h, Attr a);
  // Image of a rectangle: two bytes (character, attribute) per cell, row by row;
  // cells outside the grid are saved as blanks.
  std::string save(int top, int left, int bottom, int right) const;
  void restore(int top, int left, int bottom, int right, std::string_view image);
  // Changes the size, keeping the cells that still fit.
  void resize(int rows, int cols);
  // Row r as text (code page 852 bytes).
  std::string rowText(int r) const;

  int curRow = 0;
  int curCol = 0;

 private:
  int rows_;
  int cols_;
  std::vector<Cell> cells_;
};

}  // namespace zux::console
