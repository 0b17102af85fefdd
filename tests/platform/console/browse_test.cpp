// The browse object: movement over an array and over a table of many rows,
// columns, panning with frozen columns, headings, footings and the highlight.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/console/browse.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"

using namespace zux::console;
using zux::eval::Value;

namespace {

// A table seen only through skip / top / bottom, as the table engine offers it.
struct FakeTable {
  long rows;
  long recno = 1;
  long travelled = 0;  // rows moved over in all: the cost of the browse's work
  // Moves by n rows and returns the signed number of rows really moved, which falls short at
  // either end: with rows 10 and recno 8, skip(5) stops at 10 and returns 2. There must be at
  // least one row, since std::clamp needs its lower bound no greater than its upper one.
  long skip(long n) {
    long target = std::clamp(recno + n, 1L, rows);
    long moved = target - recno;
    travelled += std::labs(moved);
    recno = target;
    return moved;
  }
};

class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    openHeadless(25, 80);
    setColor("W/N,N/W");
  }
  void TearDown() override { closeConsole(); }

  // Item i holds the number i and a text, so the value shown in column 1 equals the one-based
  // array position.
  static zux::eval::ArrayPtr numbers(int n) {
    auto a = std::make_shared<zux::eval::Array>();
    for (int i = 1; i <= n; ++i) a->items.push_back(Value::array({Value(i), Value("row " + std::to_string(i))}));
    return a;
  }
  // The numbers shown in column 1 of the rows, top to bottom.
  static std::vector<int> shown(const Browse& b) {
    std::vector<int> out;
    // Counting to rowsShown rather than rowCount leaves unfilled rows out, so short data gives a
    // shorter vector. std::atoi passes over the blanks before a number.
    for (int r = 1; r <= b.rowsShown(); ++r) out.push_back(std::atoi(b.cellText(r, 1).c_str()));
    return out;
  }
};

TEST_F(BrowseTest, MovesOverAnArray) {
  Browse b(0, 0, 6, 39);  // heading + separator + 5 rows
  b.headSep = "\xC4";
  b.setArray(numbers(10));
  b.addColumn(Column{"Nr", "", b.arrayColumn(1), 4, "9999"});
  b.addColumn(Column{"Nazwa", "", b.arrayColumn(2), 0, ""});
  b.stabilize();
  EXPECT_EQ(b.rowCount(), 5);
  EXPECT_EQ(shown(b), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(screenRow(0).substr(0, 10), "Nr   Nazwa");
  EXPECT_EQ(screenRow(1).substr(0, 3), "\xC4\xC4\xC4");
  EXPECT_EQ(attrAt(2, 0), 0x70);  // current cell highlighted
  EXPECT_EQ(attrAt(3, 0), 0x07);

  // The steps run in order on one browse, so each expects what the last one left. From position 6,
  // PgDn would reach 11 and stops at 10 without hitBottom, because it still moved; the next PgDn
  // cannot move and sets the flag. PgUp from 5 stops at 1 in the same way, and the Up after it
  // sets hitTop.
  struct Step {
    int key;
    long pos;
    int rowPos;
    int top;
    bool hitTop, hitBottom;
  } steps[] = {
      {K_DOWN, 2, 2, 1, false, false},     {K_DOWN, 3, 3, 1, false, false},   {K_DOWN, 4, 4, 1, false, false},
      {K_DOWN, 5, 5, 1, false, false},     {K_DOWN, 6, 5, 2, false, false},   {K_PGDN, 10, 5, 6, false, false},
      {K_PGDN, 10, 5, 6, false, true},     {K_DOWN, 10, 5, 6, false, true},   {K_PGUP, 5, 5, 1, false, false},
      {K_PGUP, 1, 1, 1, false, false},     {K_UP, 1, 1, 1, true, false},      {K_CTRL_PGDN, 10, 5, 6, false, false},
      {K_UP, 9, 4, 6, false, false},       {K_CTRL_PGUP, 1, 1, 1, false, false}, {K_MWBACKWARD, 2, 2, 1, false, false},
      {K_MWFORWARD, 1, 1, 1, false, false},
  };
  for (auto& s : steps) {
    b.applyKey(s.key);
    b.stabilize();
    EXPECT_EQ(b.arrayPos(), s.pos) << s.key;
    EXPECT_EQ(b.rowPos(), s.rowPos) << s.key;
    EXPECT_EQ(shown(b).front(), s.top) << s.key;
    EXPECT_EQ(b.hitTop(), s.hitTop) << s.key;
    EXPECT_EQ(b.hitBottom(), s.hitBottom) << s.key;
    EXPECT_EQ(std::atoi(b.cellText(b.rowPos(), 1).c_str()), b.arrayPos()) << s.key;
  }
}

TEST_F(BrowseTest, MovesOverAMillionRowTableWithoutScanning) {
  FakeTable t{1000000};
  Browse b(2, 0, 22, 79);
  // The blocks hold t by reference; it is declared before b, so it outlives the browse. The two
  // jumps set recno directly and add nothing to travelled.
  b.skipBlock = [&](long n) { return t.skip(n); };
  b.goTopBlock = [&] { t.recno = 1; };
  b.goBottomBlock = [&] { t.recno = t.rows; };
  // The block reads whichever row the table stands on when it is called, so the browse has to move
  // the table to each row it draws and then back to the cursor's row.
  b.addColumn(Column{"Rekord", "", [&] { return Value(static_cast<double>(t.recno), 7, 0); }});
  b.stabilize();
  int rows = b.rowCount();
  // Screen rows 2 to 22 make 21, and one heading line leaves 20 for data.
  EXPECT_EQ(rows, 20);
  for (int i = 0; i < 3; ++i) {
    t.travelled = 0;
    b.pageDown();
    b.stabilize();
    EXPECT_LE(t.travelled, 3L * rows);  // a page costs a few pages of skips, never a scan
  }
  EXPECT_EQ(t.recno, 1 + 3 * rows);
  EXPECT_EQ(shown(b).front(), 1 + 3 * rows);
  b.goBottom();
  b.stabilize();
  EXPECT_EQ(t.recno, 1000000);
  EXPECT_EQ(b.rowPos(), rows);
  EXPECT_EQ(shown(b).back(), 1000000);
  EXPECT_EQ(shown(b).front(), 1000000 - rows + 1);
  b.pageDown();
  // The flag is read before stabilize, so pageDown itself has to find out that no row follows.
  EXPECT_TRUE(b.hitBottom());
  b.up();
  b.stabilize();
  EXPECT_EQ(t.recno, 999999);
  EXPECT_EQ(b.rowPos(), rows - 1);
}

TEST_F(BrowseTest, ShortAndEmptyData) {
  Browse b(0, 0, 4, 20);
  b.setArray(numbers(3));
  b.addColumn(Column{"", "", b.arrayColumn(1), 3, "999"});
  b.stabilize();
  // rowCount is the room in the box, 5 here because no heading takes a row, though just three rows
  // are filled.
  EXPECT_EQ(b.rowCount(), 5);
  EXPECT_EQ(shown(b), (std::vector<int>{1, 2, 3}));
  b.goBottom();
  b.stabilize();
  EXPECT_EQ(b.rowPos(), 3);
  b.down();
  EXPECT_TRUE(b.hitBottom());
  EXPECT_EQ(screenRow(4).substr(0, 3), "   ");

  Browse e(0, 0, 4, 20);
  e.setArray(std::make_shared<zux::eval::Array>());
  e.addColumn(Column{"X", "", e.arrayColumn(1), 3});
  e.stabilize();
  EXPECT_EQ(e.rowsShown(), 0);
  e.down();
  EXPECT_TRUE(e.hitBottom());
  e.pageUp();
  EXPECT_TRUE(e.hitTop());
  e.goBottom();
  e.stabilize();
  EXPECT_EQ(e.rowsShown(), 0);
}

TEST_F(BrowseTest, PansWithFrozenColumns) {
  Browse b(0, 0, 5, 34);  // 35 cells: three columns of 10 with separators
  b.setArray(numbers(3));
  // c is captured by value because the blocks run after the loop has ended.
  for (int c = 1; c <= 6; ++c)
    b.addColumn(Column{"K" + std::to_string(c), "", [c] { return Value("c" + std::to_string(c)); }, 10});
  b.freeze = 1;
  b.stabilize();
  EXPECT_EQ(b.leftVisible(), 2);
  EXPECT_EQ(b.rightVisible(), 3);
  EXPECT_EQ(screenRow(0).substr(0, 24), "K1         K2         K3");
  // The steps build on each other. Right from column 3 pans by one to show column 4. Ctrl+Left
  // pans from 5-6 to 4-5 and pulls the cursor from 6 to 5, the last column still visible. Home
  // goes to the frozen column without panning, while Ctrl+Home pans back too. Ctrl+Right then pans
  // under a cursor that stays at 1, since a frozen column cannot scroll away.
  struct Step {
    int key;
    int colPos, left, right;
    const char* heading;
  } steps[] = {
      {K_RIGHT, 2, 2, 3, "K1         K2         K3"}, {K_RIGHT, 3, 2, 3, "K1         K2         K3"},
      {K_RIGHT, 4, 3, 4, "K1         K3         K4"}, {K_CTRL_END, 6, 5, 6, "K1         K5         K6"},
      {K_RIGHT, 6, 5, 6, "K1         K5         K6"}, {K_CTRL_LEFT, 5, 4, 5, "K1         K4         K5"},
      {K_HOME, 1, 4, 5, "K1         K4         K5"}, {K_END, 5, 4, 5, "K1         K4         K5"},
      {K_CTRL_HOME, 1, 2, 3, "K1         K2         K3"}, {K_CTRL_RIGHT, 1, 3, 4, "K1         K3         K4"},
      {K_LEFT, 1, 3, 4, "K1         K3         K4"},
  };
  for (auto& s : steps) {
    b.applyKey(s.key);
    b.stabilize();
    EXPECT_EQ(b.colPos(), s.colPos) << s.key;
    EXPECT_EQ(b.leftVisible(), s.left) << s.key;
    EXPECT_EQ(b.rightVisible(), s.right) << s.key;
    EXPECT_EQ(screenRow(0).substr(0, 24), s.heading) << s.key;
  }
  // The highlight follows the cell cursor.
  b.setColPos(3);
  b.stabilize();
  // The last step left K1, K3 and K4 on screen, so column 3 starts after ten cells and a
  // separator, at cell 11.
  EXPECT_EQ(attrAt(1, 11), 0x70);
  EXPECT_EQ(attrAt(1, 0), 0x07);
}

TEST_F(BrowseTest, FootingsSeparatorsAndClicks) {
  Browse b(5, 10, 12, 40);
  b.colSep = " \xB3 ";
  b.headSep = "\xCD\xD1\xCD";
  b.footSep = "\xC4\xC1\xC4";
  b.setArray(numbers(20));
  b.addColumn(Column{"Nr;kol.", "Suma", b.arrayColumn(1), 4, "9999"});
  b.addColumn(Column{"Opis", "", b.arrayColumn(2), 8});
  b.stabilize();
  // 8 rows: two heading lines, a separator, 3 data rows, a separator, a footing
  EXPECT_EQ(b.rowCount(), 3);
  EXPECT_EQ(screenRow(5).substr(10, 11), "Nr     Opis");
  EXPECT_EQ(screenRow(6).substr(10, 4), "kol.");
  EXPECT_EQ(static_cast<unsigned char>(screenRow(7)[15]), 0xD1);
  EXPECT_EQ(screenRow(8).substr(10, 13), "   1 \xB3 row 1 ");
  EXPECT_EQ(static_cast<unsigned char>(screenRow(11)[15]), 0xC1);
  EXPECT_EQ(screenRow(12).substr(10, 4), "Suma");
  int r = 0, c = 0;
  // Data rows are 8 to 10 and the second column starts at 17, after four cells and a separator of
  // three, so this point is row 3, column 2.
  EXPECT_TRUE(b.hitTest(10, 18, r, c));
  EXPECT_EQ(r, 3);
  EXPECT_EQ(c, 2);
  // A heading line is no hit. c is used again below, so the test counts on the miss leaving it at
  // 2.
  EXPECT_FALSE(b.hitTest(6, 18, r, c));
  b.moveToRow(3);
  b.setColPos(c);
  b.stabilize();
  EXPECT_EQ(b.arrayPos(), 3);
  EXPECT_EQ(attrAt(10, 17), 0x70);
}

}  // namespace

namespace {

TEST_F(BrowseTest, OddGeometryStaysInsideTheScreen) {
  // In turn: a single cell, corners the wrong way round, a start above and left of the screen, an
  // end far past it, the whole screen, and one cell again away from the corner.
  struct Box {
    int t, l, b, r;
  } boxes[] = {{0, 0, 0, 0}, {5, 5, 4, 4}, {-3, -3, 2, 2}, {20, 70, 40, 120}, {0, 0, 24, 79}, {3, 10, 3, 10}};
  for (auto& g : boxes) {
    Browse b(g.t, g.l, g.b, g.r);
    b.headSep = "\xC4";
    b.footSep = "-";
    b.setArray(numbers(50));
    // Three heading lines, two separators and a footing need six rows, more than several of the
    // boxes have, and rowCount must still not fall below zero.
    b.addColumn(Column{"A;B;C", "Stopka", b.arrayColumn(2), 30});
    b.addColumn(Column{"X", "", b.arrayColumn(1), 200});
    b.freeze = 5;  // more than there are columns
    b.stabilize();
    for (int key : {K_PGDN, K_RIGHT, K_CTRL_END, K_DOWN, K_CTRL_PGDN, K_CTRL_LEFT, K_PGUP, K_HOME, K_UP, K_CTRL_HOME})
      b.applyKey(key), b.stabilize();
    EXPECT_GE(b.rowCount(), 0);
    EXPECT_LE(b.rowsShown(), std::max(0, b.rowCount()));
  }
  EXPECT_EQ(maxRow(), 24);
}

}  // namespace
