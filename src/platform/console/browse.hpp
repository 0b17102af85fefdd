#pragma once
// The platform's table-browse object: columns (heading, footing, width, picture
// and a block giving the value on the current row) over a data source that moves
// through three blocks (skip n rows, go to the top, go to the bottom) or over an
// array. The browse keeps the current row at a screen row, stabilises (reads the
// rows around the current one and draws them), pans over columns wider than its
// window with frozen columns kept at the left, and highlights the current cell.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/console/screen.hpp"
#include "platform/eval/value.hpp"

namespace zux::console {

struct Column {
  Column() = default;
  Column(std::string heading_, std::string footing_, std::function<eval::Value()> block_, int width_ = 0,
         std::string picture_ = {})
      : heading(std::move(heading_)), footing(std::move(footing_)), block(std::move(block_)), width(width_),
        picture(std::move(picture_)) {}
  std::string heading;  // ";" starts a new heading line
  std::string footing;
  std::function<eval::Value()> block;
  int width = 0;        // 0: the wider of the heading and the first value
  std::string picture;
  eval::Value cargo;
};

class Browse {
 public:
  Browse(int top, int left, int bottom, int right);

  // --- the data source ---------------------------------------------------------
  // skip(n) moves up to n rows (back when negative) and returns how many it moved.
  std::function<long(long)> skipBlock;
  std::function<void()> goTopBlock;
  std::function<void()> goBottomBlock;
  // Optional: true when there is no row at all (an empty table).
  std::function<bool()> emptyBlock;
  // Browses the rows of an array (each row an array, or a single value); the
  // blocks above are set to move over it.
  void setArray(eval::ArrayPtr rows);
  long arrayPos() const { return arrayPos_; }  // 1-based current row of the array
  // A column block giving element n (1-based) of the current array row.
  std::function<eval::Value()> arrayColumn(int n) const;

  // --- columns ---------------------------------------------------------------
  void addColumn(Column c);
  void insColumn(int pos, Column c);
  void delColumn(int pos);
  Column& getColumn(int pos);
  void setColumn(int pos, Column c);
  int colCount() const { return static_cast<int>(cols_.size()); }

  // --- appearance --------------------------------------------------------------
  int nTop, nLeft, nBottom, nRight;
  std::string colorSpec;          // standard, enhanced; empty: the console's colours
  std::string colSep = " ";
  std::string headSep;            // e.g. "\xCD\xD1\xCD": fill, junction, fill
  std::string footSep;
  int freeze = 0;                 // leading columns that never pan away
  bool autoLite = true;
  eval::Value cargo;

  // --- state -------------------------------------------------------------------
  int rowPos() const { return rowPos_; }
  int colPos() const { return colPos_; }
  void setColPos(int c);
  int rowCount() const { return rowCount_; }
  int leftVisible() const { return leftVisible_; }
  int rightVisible() const { return rightVisible_; }
  bool hitTop() const { return hitTop_; }
  bool hitBottom() const { return hitBottom_; }
  bool stable() const { return stable_; }
  int rowsShown() const { return static_cast<int>(rows_.size()); }
  // The text of a shown cell (1-based row and column number), as drawn.
  std::string cellText(int row, int column) const;

  // --- movement (the data source moves at once; the screen at stabilize) -------
  void down();
  void up();
  void pageDown();
  void pageUp();
  void goTop();
  void goBottom();
  void right();
  void left();
  void home();   // leftmost shown column
  void end();    // rightmost shown column
  void panLeft();
  void panRight();
  void panHome();
  void panEnd();
  // Makes screen row r (1-based) current, moving the data source accordingly.
  void moveToRow(int r);

  // Reads and draws what changed; returns true (the browse is stable afterwards).
  bool stabilize();
  bool forceStable() { return stabilize(); }
  void refreshAll();      // re-read every row at the next stabilize
  void refreshCurrent();  // re-read the current row
  void invalidate();      // redraw everything, headings included
  void configure();       // re-measure columns and rows
  void hilite();
  void deHilite();

  // Applies a standard browse key; false when the key is not one.
  bool applyKey(int key);
  // Which shown row and column (1-based) a screen cell is in; false outside the rows.
  bool hitTest(int screenRow, int screenCol, int& row, int& column) const;

 private:
  struct Span {
    int column;  // 1-based
    int x;       // screen column
    int width;   // shown width (may be cut at the right edge)
  };
  void layout();
  std::vector<std::string> readRow();
  void drawRow(int r);
  void drawFrame();
  void drawCell(int r, int column, bool lit);
  Attr attr(int slot) const;
  void ensureColVisible();
  int widthOf(int column) const;

  std::vector<Column> cols_;
  std::vector<int> widths_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<Span> spans_;
  int headRows_ = 0, footRows_ = 0, headSepRows_ = 0, footSepRows_ = 0;
  int rowCount_ = 0;
  int rowPos_ = 1;
  int colPos_ = 1;
  int leftVisible_ = 1;
  int rightVisible_ = 0;
  bool hitTop_ = false, hitBottom_ = false;
  bool stable_ = false;
  bool configured_ = false;
  bool frameDirty_ = true;
  bool lit_ = false;
  int refreshRow_ = 0;  // 0 none, else the row to re-read alone
  eval::ArrayPtr array_;
  long arrayPos_ = 1;
};

}  // namespace zux::console
