/*
 * Keeps a screen as a grid of character cells with colour attributes, and translates colour texts
 * into those attributes. ColorSpec::parse() cuts a list at its commas and passes the parts to
 * parseColorPair(), which reads the two sides with parseColour(). The drawing methods of Grid clip
 * to its bounds, so callers may pass rectangles that reach outside. save() and restore() exchange
 * a rectangle as a byte string whose layout depends on both using the same corners.
 */
#include "platform/console/screen.hpp"

#include <algorithm>
#include <cctype>

#include "platform/eval/text.hpp"

namespace zux::console {

// The eight characters stand in the order box() reads them: clockwise from the top left corner,
// with sides between corners.
const char* const B_SINGLE = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
const char* const B_DOUBLE = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
const char* const B_SINGLE_DOUBLE = "\xD6\xC4\xB7\xBA\xBD\xC4\xD3\xBA";
const char* const B_DOUBLE_SINGLE = "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3";

namespace {

// One side of a pair: "W+", "GR*", "7", "" ... Returns -1 when not understood.
int parseColour(std::string_view s, bool& bright, bool& blink) {
  // Letters are combined as bits, so their order is free: GR and RG are both 2 | 4 = 6. A number
  // from 0 to 15 may replace them but not mix with them. The flags are set here but not cleared,
  // so the caller starts them as false.
  std::string letters;
  int number = -1;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (ch == '+') bright = true;
    else if (ch == '*') blink = true;
    else if (ch == ' ') continue;
    else if (std::isdigit(c)) number = (number < 0 ? 0 : number * 10) + (ch - '0');
    else if (std::isalpha(c)) letters += text::asciiUpper(ch);
    else return -1;
  }
  if (number >= 0) {
    if (!letters.empty() || number > 15) return -1;
    return number;
  }
  int v = 0;
  for (char ch : letters) {
    switch (ch) {
      case 'N': break;
      case 'B': v |= 1; break;
      case 'G': v |= 2; break;
      case 'R': v |= 4; break;
      case 'W': v |= 7; break;
      case 'U': v |= 1; break;  // underline: shown as blue on a colour screen
      default: return -1;
    }
  }
  return v;
}

}  // namespace

Attr parseColorPair(std::string_view pair, Attr fallback, bool* ok) {
  auto fail = [&] {
    if (ok) *ok = false;
    return fallback;
  };
  if (ok) *ok = true;
  std::string up;
  for (char c : pair)
    if (c != ' ') up += text::asciiUpper(c);
  if (up.empty()) return fail();
  if (up == "I") return 0x70;
  if (up == "X") return 0x00;
  auto slash = up.find('/');
  std::string_view fg = std::string_view(up).substr(0, slash);
  std::string_view bg = slash == std::string::npos ? std::string_view() : std::string_view(up).substr(slash + 1);
  bool bright = false, blink = false;
  // A missing side is black, so "/W" gives 0x70 and "W" gives 0x07.
  int f = fg.empty() ? 0 : parseColour(fg, bright, blink);
  bool bb = false, bblink = false;
  int b = bg.empty() ? 0 : parseColour(bg, bb, bblink);
  if (f < 0 || b < 0) return fail();
  if (bright) f |= 8;
  if (blink || bblink || bb) b |= 8;
  return static_cast<Attr>((b & 15) << 4 | (f & 15));
}

std::string colorPairText(Attr a) {
  static const char* names[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};
  std::string s = names[a & 7];
  if (a & 8) s += '+';
  s += '/';
  s += names[(a >> 4) & 7];
  // The star is written after the background, though parseColorPair() accepts it on either side;
  // the text reads back to the same attribute.
  if (a & 0x80) s += '*';
  return s;
}

ColorSpec ColorSpec::parse(std::string_view spec, const ColorSpec& base) {
  // Starting from base lets empty, unreadable or left-out parts keep their colours: "W/N,,GR+/B"
  // changes slots 0 and 2. Parts after the fifth are ignored.
  ColorSpec r = base;
  std::size_t start = 0;
  for (int i = 0; i < 5 && start <= spec.size(); ++i) {
    std::size_t comma = spec.find(',', start);
    std::string_view part = spec.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    bool ok = false;
    Attr a = parseColorPair(part, r.slot[i], &ok);
    if (ok) r.slot[i] = a;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return r;
}

// The cells are sized from the clamped members, not the arguments, so rows_ and cols_ must be
// declared ahead of cells_.
Grid::Grid(int rows, int cols)
    : rows_(std::max(rows, 1)), cols_(std::max(cols, 1)), cells_(static_cast<std::size_t>(rows_) * cols_) {}

int Grid::put(int r, int c, std::string_view text, Attr a) {
  // The returned column counts clipped text too, so a caller can go on from it. "hello" at column
  // -2 writes "llo" from column 0 and returns 3.
  const int end = c + static_cast<int>(text.size());
  if (r < 0 || r >= rows_) return end;
  // The part of the text inside the row, its cells written without a check
  // of each (a report shows a line or two of every account it prints).
  const int from = std::max(c, 0), to = std::min(end, cols_);
  Cell* row = &at(r, 0);
  for (int cc = from; cc < to; ++cc) row[cc] = Cell{static_cast<uint8_t>(text[static_cast<std::size_t>(cc - c)]), a};
  return end;
}

void Grid::fill(int top, int left, int bottom, int right, uint8_t ch, Attr a) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, cols_ - 1);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) at(r, c) = Cell{ch, a};
}

void Grid::box(int top, int left, int bottom, int right, std::string_view frame, Attr a) {
  if (bottom < top || right < left) return;
  std::string f(frame.substr(0, 9));
  if (f.size() < 8) f.resize(8, ' ');
  auto put1 = [&](int r, int c, char ch) {
    if (inside(r, c)) at(r, c) = Cell{static_cast<uint8_t>(ch), a};
  };
  // The interior is filled when a ninth character is given; otherwise what lies inside the box
  // stays.
  if (f.size() == 9) fill(top + 1, left + 1, bottom - 1, right - 1, static_cast<uint8_t>(f[8]), a);
  // A box one row high or one column wide is drawn as a plain line, since its corners would fall
  // on each other.
  if (top == bottom) {
    for (int c = left; c <= right; ++c) put1(top, c, f[1]);
    return;
  }
  if (left == right) {
    for (int r = top; r <= bottom; ++r) put1(r, left, f[3]);
    return;
  }
  put1(top, left, f[0]);
  put1(top, right, f[2]);
  put1(bottom, right, f[4]);
  put1(bottom, left, f[6]);
  // Bounding the loop by the grid spares steps for a far larger box; put1() still checks the other
  // coordinate.
  for (int c = std::max(left + 1, 0); c < right && c < cols_; ++c) {
    put1(top, c, f[1]);
    put1(bottom, c, f[5]);
  }
  for (int r = std::max(top + 1, 0); r < bottom && r < rows_; ++r) {
    put1(r, right, f[3]);
    put1(r, left, f[7]);
  }
}

void Grid::scroll(int top, int left, int bottom, int right, int v, int h, Attr a) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, cols_ - 1);
  if (bottom < top || right < left) return;
  int height = bottom - top + 1, width = right - left + 1;
  // Scrolling by nothing clears the area, as does a distance that would move its whole content
  // out.
  if ((v == 0 && h == 0) || v >= height || -v >= height || h >= width || -h >= width) {
    fill(top, left, bottom, right, ' ', a);
    return;
  }
  // Source and target overlap, so the move reads from a copy. Positive v moves content up: with v
  // = 1 the first row takes the second, and the last becomes blank.
  std::vector<Cell> copy;
  copy.reserve(static_cast<std::size_t>(height) * width);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) copy.push_back(at(r, c));
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      int sr = r + v, sc = c + h;
      at(top + r, left + c) = (sr >= 0 && sr < height && sc >= 0 && sc < width)
                                  ? copy[static_cast<std::size_t>(sr) * width + sc]
                                  : Cell{' ', a};
    }
}

std::string Grid::save(int top, int left, int bottom, int right) const {
  std::string img;
  if (bottom < top || right < left) return img;
  img.reserve(static_cast<std::size_t>(bottom - top + 1) * (right - left + 1) * 2);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      // Cells outside the grid are stored as default cells, two bytes like the others, so a 2 by 3
      // area gives 12 bytes wherever it lies.
      Cell cell = inside(r, c) ? at(r, c) : Cell{};
      img += static_cast<char>(cell.ch);
      img += static_cast<char>(cell.attr);
    }
  return img;
}

void Grid::restore(int top, int left, int bottom, int right, std::string_view image) {
  if (bottom < top || right < left) return;
  std::size_t i = 0;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c, i += 2) {
      // A short image ends the work and leaves the remaining cells alone. Cells outside the grid
      // still use up their two bytes, which keeps the rest in place.
      if (i + 1 >= image.size()) return;
      if (inside(r, c)) at(r, c) = Cell{static_cast<uint8_t>(image[i]), static_cast<Attr>(image[i + 1])};
    }
}

void Grid::resize(int rows, int cols) {
  rows = std::max(rows, 1);
  cols = std::max(cols, 1);
  if (rows == rows_ && cols == cols_) return;
  std::vector<Cell> next(static_cast<std::size_t>(rows) * cols);
  // The common top left part is copied while rows_ and cols_ still describe the old cells;
  // changing them first would make at() look in the wrong places.
  for (int r = 0; r < std::min(rows, rows_); ++r)
    for (int c = 0; c < std::min(cols, cols_); ++c) next[static_cast<std::size_t>(r) * cols + c] = at(r, c);
  rows_ = rows;
  cols_ = cols;
  cells_.swap(next);
  // The cursor is pulled back inside a smaller grid.
  curRow = std::min(curRow, rows_ - 1);
  curCol = std::min(curCol, cols_ - 1);
}

std::string Grid::rowText(int r) const {
  std::string s;
  if (r < 0 || r >= rows_) return s;
  for (int c = 0; c < cols_; ++c) s += static_cast<char>(at(r, c).ch);
  return s;
}

}  // namespace zux::console
