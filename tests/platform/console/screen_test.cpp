// Drawing, boxes, colours, save and restore, child windows, keys and bindings on
// the headless console.
#include <gtest/gtest.h>

#include <thread>

#include "platform/console/console.hpp"
#include "platform/eval/text.hpp"

using namespace zux::console;
using namespace zux::literals;

namespace {

class Headless : public ::testing::Test {
 protected:
  // dev is taken once here. A test that closes the console and opens another must not go on using
  // it.
  void SetUp() override { dev = &openHeadless(25, 80); }
  void TearDown() override { closeConsole(); }
  HeadlessBackend* dev = nullptr;
};

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(Colour, PairsAndColourTexts) {
  struct Case {
    const char* text;
    // The high four bits are the background and the low four the text, so GR+/R is 6 + 8 = 14 on
    // 4, or 0x4E. "*" adds 0x80. Case and blanks do not matter, and digits may stand for letters.
    Attr attr;
  } cases[] = {{"W/N", 0x07}, {"W+/B", 0x1F}, {"N/W", 0x70}, {"GR+/R", 0x4E}, {"BG/RB", 0x53},
               {"w+/b", 0x1F}, {"R*/N", 0x84}, {"I", 0x70},  {"7/1", 0x17},  {" W / B ", 0x17}};
  for (auto& c : cases) {
    // ok starts with the opposite of the expected result, so a call that does not set it fails the
    // test.
    bool ok = false;
    EXPECT_EQ(parseColorPair(c.text, 0, &ok), c.attr) << c.text;
    EXPECT_TRUE(ok) << c.text;
  }
  bool ok = true;
  // A text that cannot be read gives back the fallback passed in, here 0x42.
  EXPECT_EQ(parseColorPair("Q/Z", 0x42, &ok), 0x42);
  EXPECT_FALSE(ok);
  ColorSpec s = ColorSpec::parse("N/W,W+/R,,B/W,GR/N", ColorSpec{});
  EXPECT_EQ(s[CLR_STANDARD], 0x70);
  EXPECT_EQ(s[CLR_ENHANCED], 0x4F);
  EXPECT_EQ(s[CLR_BORDER], ColorSpec{}[CLR_BORDER]);  // empty slot keeps the previous
  EXPECT_EQ(s[CLR_BACKGROUND], 0x71);
  EXPECT_EQ(s[CLR_UNSELECTED], 0x06);
}

TEST_F(Headless, TextIsWrittenInTheColourAndClipped) {
  setColor("W+/B,N/W");
  say(3, 75, "Zażółć gęślą"_cp);
  // Five cells remain from column 75, so the text is cut after five letters and does not run on to
  // the next row.
  EXPECT_EQ(screenRow(3).substr(75), "Zażół"_cp);
  EXPECT_EQ(attrAt(3, 76), 0x1F);
  EXPECT_EQ(row(), 3);
  say(-1, 0, "nothing");
  say(30, 0, "nothing");
  // Text that starts left of the screen loses the characters that fall outside, here the first
  // three. Rows outside the screen take nothing at all.
  say(0, -3, "abcdef");
  EXPECT_EQ(screenRow(0).substr(0, 3), "def");
  say(1, -2, "ab" + std::string(std::size_t(maxCol()) + 1, 'x') + "yz");  // cut at both ends
  EXPECT_EQ(screenRow(1), std::string(std::size_t(maxCol()) + 1, 'x'));
  dispOutAt(5, 0, "enhanced", colorAttr(CLR_ENHANCED));
  EXPECT_EQ(attrAt(5, 0), 0x70);
  // Cutting the UTF-8 row at byte 75 works because the 75 cells before the text are blanks of one
  // byte each.
  EXPECT_EQ(shownRowUtf8(3).substr(75), zux::text::toUtf8("Zażół"_cp));
}

TEST_F(Headless, SizeIsReadFromTheDevice) {
  // The fixture has already opened a 25 by 80 console, which has to be closed before one of
  // another size is opened.
  closeConsole();
  openHeadless(50, 132);
  EXPECT_EQ(maxRow(), 49);
  EXPECT_EQ(maxCol(), 131);
  closeConsole();
  // The screen a program writes to can be larger than the device. Text at row 23 is kept and can
  // be read back, while a shown row is just 40 cells wide.
  openHeadless(10, 40);  // a small device still gives the screen the system needs: 80x24
  EXPECT_EQ(maxRow(), 23);
  EXPECT_EQ(maxCol(), 79);
  say(23, 70, "corner");
  EXPECT_EQ(trimRight(screenRow(23)).substr(70), "corner");
  EXPECT_EQ(shownRowUtf8(9).size(), 40u);
}

TEST_F(Headless, BoxesUseTheCodePageLines) {
  boxSingle(1, 1, 4, 10);
  boxDouble(6, 0, 8, 3);
  EXPECT_EQ(screenRow(1).substr(1, 10), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(screenRow(2).substr(1, 10), "\xB3        \xB3");
  EXPECT_EQ(screenRow(4).substr(1, 10), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  // Each line character takes three bytes in UTF-8, so four of them are 12 bytes. The next row has
  // two and two blanks, 8 bytes.
  EXPECT_EQ(shownRowUtf8(6).substr(0, 12), zux::text::toUtf8("\xC9\xCD\xCD\xBB"));
  EXPECT_EQ(shownRowUtf8(7).substr(0, 8), zux::text::toUtf8("\xBA  \xBA"));
  // A frame with a fill character fills the inside; a box past the edge is clipped.
  box(10, 75, 14, 90, std::string(B_SINGLE) + "\xB0");
  // The box would reach column 90. Its left side stands at 75 and the fill runs to the edge at 79,
  // with no right side or corner drawn.
  EXPECT_EQ(screenRow(11).substr(75), "\xB3\xB0\xB0\xB0\xB0");
  EXPECT_EQ(screenRow(10).substr(79), "\xC4");
}

TEST_F(Headless, ScrollMovesAndClearsARegion) {
  for (int r = 0; r < 5; ++r) say(r, 0, std::string(1, static_cast<char>('a' + r)) + "xyz");
  // A positive row count moves the text up: row 2, "cxyz", lands in row 0 and the two rows left at
  // the bottom are blanked. A negative count moves it down.
  scroll(0, 0, 4, 3, 2, 0);
  EXPECT_EQ(screenRow(0).substr(0, 4), "cxyz");
  EXPECT_EQ(screenRow(2).substr(0, 4), "exyz");
  EXPECT_EQ(screenRow(3).substr(0, 4), "    ");
  scroll(0, 0, 4, 3, -1, 0);
  EXPECT_EQ(screenRow(0).substr(0, 4), "    ");
  EXPECT_EQ(screenRow(1).substr(0, 4), "cxyz");
  // A column count of 1 moves the text left inside the region. Column 0 lies outside it, so "c"
  // stays and "xyz" becomes "yz ".
  scroll(1, 1, 1, 3, 0, 1);
  EXPECT_EQ(screenRow(1).substr(0, 4), "cyz ");
  // Without counts the whole region is cleared.
  scroll(0, 0, 24, 79);
  EXPECT_EQ(trimRight(screenRow(1)), "");
}

TEST_F(Headless, SavedAreaComesBackExactly) {
  setColor("GR+/B");
  say(2, 2, "ąęśćż"_cp);
  std::string img = saveScreen(1, 1, 3, 8);
  // Each cell takes two bytes, its character and then its attribute.
  EXPECT_EQ(img.size(), 3u * 8 * 2);
  scroll(0, 0, 24, 79);
  restScreen(1, 1, 3, 8, img);
  EXPECT_EQ(screenRow(2).substr(2, 5), "ąęśćż"_cp);
  EXPECT_EQ(attrAt(2, 2), 0x1E);
  // A short or foreign image never writes past what it holds.
  restScreen(0, 0, 24, 79, "Ab");
  // "Ab" holds one cell, the character A with attribute b, and the cells after it stay as they
  // were.
  EXPECT_EQ(charAt(0, 0), 'A');
  EXPECT_EQ(charAt(0, 1), ' ');
  std::string outside = saveScreen(24, 78, 26, 81);
  // Cells beyond the screen are counted too, so the image has the same layout when it is restored
  // to the same rectangle.
  EXPECT_EQ(outside.size(), 3u * 4 * 2);
  restScreen(24, 78, 26, 81, outside);
}

TEST_F(Headless, DisplayEndSendsOnlyChangedCells) {
  // The first refresh brings the device up to date, so the counts after it hold just the cells of
  // this test.
  refresh();
  std::size_t before = dev->cellsDrawn();
  dispBegin();
  say(5, 5, "abc");
  say(6, 5, "de");
  EXPECT_EQ(dev->cellsDrawn(), before);  // nothing shown inside the bracket
  dispEnd();
  // Three cells of "abc" and two of "de" make 5.
  EXPECT_EQ(dev->cellsDrawn(), before + 5);
  say(5, 5, "abc");  // same cells again: nothing to send
  refresh();
  EXPECT_EQ(dev->cellsDrawn(), before + 5);
}

TEST_F(Headless, ChildWindowsStackAndRestoreWhatWasUnder) {
  say(5, 10, "main screen text");
  setPos(7, 7);
  // The arguments are top, left, height and width, so the last row is 4 and the last column 19.
  // Inside the child positions start at 0: text at (1, 2) appears on the main screen at row 5,
  // column 10, over the text written there before.
  int a = openChild(4, 8, 5, 20, "ID_W_DLG");
  EXPECT_EQ(row(), 0);
  EXPECT_EQ(maxRow(), 4);
  EXPECT_EQ(maxCol(), 19);
  say(1, 2, "dialog A");
  EXPECT_EQ(trimRight(shownRowUtf8(5)).substr(8), "  dialog A");
  int b = openChild(5, 12, 3, 10, "BROWSE");
  say(0, 0, "B");
  EXPECT_EQ(childCount(), 2);
  EXPECT_EQ(currentTag(), "BROWSE");
  EXPECT_EQ(childrenWithTag("ID_W_DLG"), std::vector<int>{a});
  EXPECT_NE(a, b);
  EXPECT_EQ(shownCell(5, 12).ch, 'B');
  // Closing takes the newest child, and the one below becomes current again. With no child left it
  // returns false and the main window stays.
  EXPECT_TRUE(closeChild());
  EXPECT_EQ(currentTag(), "ID_W_DLG");
  EXPECT_EQ(trimRight(shownRowUtf8(5)).substr(8), "  dialog A");
  EXPECT_TRUE(closeChild());
  EXPECT_FALSE(closeChild());
  EXPECT_EQ(trimRight(shownRowUtf8(5)).substr(10), "main screen text");
  EXPECT_EQ(row(), 7);  // the main window's cursor is as it was
  EXPECT_EQ(col(), 7);
}

TEST_F(Headless, KeysPushedReadAndPeeked) {
  EXPECT_EQ(inkey(), 0);
  pushKeys({K_F2, K_ENTER, 'a'});
  // nextKey looks without taking, so the inkey after it returns the same key.
  EXPECT_EQ(nextKey(), K_F2);
  EXPECT_EQ(inkey(), K_F2);
  EXPECT_EQ(lastKey(), K_F2);
  EXPECT_EQ(inkeyWait(0), K_ENTER);
  keyboard("xy");  // replaces what was waiting
  EXPECT_EQ(inkey(), 'x');
  EXPECT_EQ(inkeyWait(1.5), 'y');
  EXPECT_EQ(inkeyWait(2), 0);  // time-out without keys: no real wait in memory
  // A time-out returns 0 but does not count as a key, so lastKey keeps the last real one.
  EXPECT_EQ(lastKey(), 'y');
  setLastKey(K_ESC);
  EXPECT_EQ(lastKey(), K_ESC);
}

TEST_F(Headless, ScriptKeysAndMouseEventsHonourTheMask) {
  dev->script(parseKeyScript("\xc4\x85{Click 3 4}{F12}{Alt+F1}{Ctrl+End}{RClick 2 2}{WheelDown}{Down*2}"));
  EXPECT_EQ(inkeyWait(0), 0xA5);  // ą in code page 852
  EXPECT_EQ(inkeyWait(0), K_F12);  // the click is skipped: keyboard events only
  // The mask says which events a read delivers, and setting it returns the old one. A mask passed
  // to inkeyWait holds for that call alone, and events it leaves out are dropped on the way to the
  // first match.
  int old = setEventMask(INKEY_ALL);
  EXPECT_EQ(old, INKEY_KEYBOARD);
  EXPECT_EQ(inkeyWait(0), K_ALT_F1);
  EXPECT_EQ(inkeyWait(0), K_CTRL_END);
  EXPECT_TRUE(ctrlHeld());
  EXPECT_TRUE(keyHeld(K_END));
  EXPECT_EQ(inkeyWait(0), K_RBUTTONDOWN);
  EXPECT_EQ(mouseRow(), 2);
  openChild(1, 1, 5, 5);
  // The click was at screen row 2 and the child starts at row 1, so inside the child it is row 1.
  EXPECT_EQ(mouseRow(), 1);  // relative to the current window
  closeChild();
  EXPECT_EQ(inkeyWait(0, INKEY_MWHEEL), K_MWBACKWARD);
  EXPECT_EQ(inkeyWait(0, INKEY_MWHEEL | INKEY_KEYBOARD), K_DOWN);
  // The held state follows the key delivered last, and Down came without Ctrl.
  EXPECT_FALSE(ctrlHeld());
}

TEST_F(Headless, EndedScriptCallsTheHandler) {
  dev->script(parseKeyScript("{Esc}"));
  EXPECT_EQ(inkeyWait(0), K_ESC);
  // With no handler set, waiting without a limit on an ended script throws, since no key could
  // ever come. With a handler, its return value is delivered as the key.
  EXPECT_THROW(inkeyWait(0), std::runtime_error);
  setInputEndedHandler([] { return static_cast<int>(K_ENTER); });
  EXPECT_EQ(inkeyWait(0), K_ENTER);
}

TEST(KeyScript, UnknownNamesAreRefused) {
  EXPECT_THROW(parseKeyScript("{Hyper+Q}"), std::invalid_argument);
  EXPECT_THROW(parseKeyScript("{F2"), std::invalid_argument);
  // "{{}" is a plain brace, and "{Key n}" gives the code n directly.
  auto k = parseKeyScript("{{}{Shift+Tab}{Key 1004}{Alt+x}{Ctrl+y}");
  ASSERT_EQ(k.size(), 5u);
  EXPECT_EQ(k[0].code, '{');
  EXPECT_EQ(k[1].code, K_SH_TAB);
  EXPECT_EQ(k[2].code, K_RBUTTONDOWN);
  EXPECT_EQ(k[3].code, K_ALT_X);
  EXPECT_EQ(k[4].code, K_CTRL_Y);
}

TEST_F(Headless, BindingsAreSetReadAndRemoved) {
  zux::eval::Value first("first");
  EXPECT_TRUE(setKey(K_F5, first).isNil());
  EXPECT_TRUE(hasKey(K_F5));
  EXPECT_EQ(getKey(K_F5).text(), "first");
  zux::eval::Value prev = setKey(K_F5, zux::eval::Value("second"));
  EXPECT_EQ(prev.text(), "first");
  // A nil value removes the binding, and the call still returns the one it removed.
  EXPECT_EQ(setKey(K_F5, zux::eval::Value()).text(), "second");
  EXPECT_FALSE(hasKey(K_F5));
  EXPECT_TRUE(getKey(K_F5).isNil());
}

TEST_F(Headless, ClipboardAndDefaultColours) {
  setClipboard("Księga"_cp);
  EXPECT_EQ(clipboard(), "Księga"_cp);
  setColor("GR+/B");
  // Setting colours returns the text of the old ones, and an empty text puts the defaults back.
  EXPECT_EQ(setColor(""), "GR+/B");
  EXPECT_EQ(colorAttr(CLR_STANDARD), 0x07);
  EXPECT_EQ(colorAttr(CLR_ENHANCED), 0x70);
}

TEST_F(Headless, CursorTitleAndTone) {
  EXPECT_EQ(setCursor(SC_INSERT), SC_NORMAL);
  EXPECT_EQ(cursorShape(), SC_INSERT);
  setTitle("Księga główna"_cp);
  EXPECT_EQ(title(), "Księga główna"_cp);
  EXPECT_EQ(dev->title(), "Księga główna"_cp);
  tone(100, 1);
  ASSERT_EQ(dev->tones().size(), 1u);
  EXPECT_EQ(dev->tones()[0].hz, 100);
}

TEST_F(Headless, ThreadsWriteToTheirOwnWindows) {
  say(0, 0, "main");
  int id = -1;
  std::thread t([&] {
    // The new window belongs to the thread that opens it, so the writing and key calls below go
    // there and not to the main window. The window stays open after its thread has ended.
    id = openTopWindow("Rejestr"_cp);
    say(0, 0, "register");
    pushKey('r');
    EXPECT_EQ(inkey(), 'r');
  });
  // id is written by the thread, so it may be read here only after the join.
  t.join();
  EXPECT_EQ(shownTopWindow(), id);  // a new window is shown
  EXPECT_EQ(trimRight(shownRowUtf8(0)), "register");
  EXPECT_EQ(trimRight(screenRow(0)), "main");  // this thread's own screen is untouched
  EXPECT_EQ(topWindows().size(), 2u);
  EXPECT_EQ(topWindowTitle(id), "Rejestr"_cp);
  // The switch key shows the next window; the key itself is never delivered.
  showTopWindow(0);
  EXPECT_EQ(trimRight(shownRowUtf8(0)), "main");
  dev->script(parseKeyScript("{Alt+Tab}"));
  EXPECT_EQ(inkey(), 0);
  EXPECT_EQ(shownTopWindow(), id);
  showTopWindow(0);
  pushKey('m');
  EXPECT_EQ(inkey(), 'm');
}

TEST_F(Headless, ResizeKeepsTheScreenSane) {
  say(0, 0, "top line");
  // The smaller device changes just what is shown. inkey takes in the resize on its way to the
  // next key, which is why the sizes are checked after it.
  dev->resize(3, 10);
  pushKey('k');
  EXPECT_EQ(inkey(), 'k');
  EXPECT_EQ(inkey(), 0);  // the resize event itself is not a key
  EXPECT_EQ(maxRow(), 23);  // the screen keeps 80 columns and 24 rows at least
  EXPECT_EQ(shownRowUtf8(0), "top line  ");
  dev->resize(60, 100);
  inkey();
  EXPECT_EQ(maxRow(), 59);
  EXPECT_EQ(trimRight(screenRow(0)), "top line");
}

}  // namespace

namespace {

TEST_F(Headless, MenuEventsAndPostedKeysReachTheirWindow) {
  EXPECT_TRUE(postMenuEvent(0, 4));
  // A post to a window that does not exist is refused.
  EXPECT_FALSE(postMenuEvent(99, 1));
  EXPECT_EQ(inkeyWait(0), K_MENUEVENT);
  // The key code says that a menu was used; the item number is kept apart from it.
  EXPECT_EQ(lastMenuItem(), 4);
  EXPECT_TRUE(postKey(0, K_F3));
  EXPECT_EQ(inkey(), K_F3);
}

struct Counter : zux::eval::Block {
  int calls = 0;
  // Returns the number of arguments, so a result can show what was passed as well as that the call
  // was made.
  zux::eval::Value call(zux::eval::Args& a) override {
    ++calls;
    return zux::eval::Value(static_cast<int>(a.size()));
  }
};

TEST_F(Headless, BoundBlocksAreCalled) {
  auto c = std::make_shared<Counter>();
  zux::eval::Args args{zux::eval::Value("PROC"), zux::eval::Value(12)};
  EXPECT_FALSE(callKey(K_F6, args));
  setKey(K_F6, zux::eval::Value(c));
  EXPECT_TRUE(callKey(K_F6, args));
  EXPECT_EQ(c->calls, 1);
  setKey(K_F7, zux::eval::Value("not a block"));
  // A binding may hold any value, but callKey runs blocks alone and returns false for other
  // values, as it does for a key with no binding.
  EXPECT_FALSE(callKey(K_F7, args));
}

}  // namespace
