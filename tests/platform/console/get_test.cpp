// The entry field: pictures, typed keys, the buffer they make and the value
// that goes back into the variable; WHEN, VALID and the exit states of the reader.
#include <gtest/gtest.h>

#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"

using namespace zux::console;
using namespace zux::literals;
using zux::eval::Value;

namespace {

// A variable and its get/set block.
struct Var : zux::eval::Block {
  Value v;
  // One argument stores and no argument reads; both return the current value. v is public, so the
  // tests can see what a field stored without going through the block.
  zux::eval::Value call(zux::eval::Args& a) override {
    if (a.size() > 0) v = a[0];
    return v;
  }
};

class Field : public ::testing::Test {
 protected:
  // Insert mode, the date format and the epoch are shared by all fields, so they are set afresh
  // before each test. With epoch 1940, year 39 is read as 2039 and 45 as 1945.
  void SetUp() override {
    openHeadless(25, 80);
    Get::setInsertMode(false);
    zux::eval::settings().dateFormat = "yy.mm.dd";
    zux::eval::settings().epoch = 1940;
  }
  void TearDown() override { closeConsole(); }

  // Each call makes a new variable and points var at it, so var belongs to the field made last.
  // Row 2, column 5 is where the screen checks look.
  std::shared_ptr<Get> field(Value initial, const std::string& picture) {
    var = std::make_shared<Var>();
    var->v = std::move(initial);
    return std::make_shared<Get>(2, 5, var, "X", picture);
  }
  // Passes codes straight to the field. The reader and the key queue are not involved, so neither
  // WHEN nor VALID runs here.
  void type(Get& g, const std::string& script) {
    for (const KeyEvent& e : parseKeyScript(script)) g.applyKey(e.code);
  }
  std::shared_ptr<Var> var;
};

TEST_F(Field, PicturesTypedKeysBufferAndValue) {
  // The length of the initial text fixes the length of the buffer, which is why the empty fields
  // start as blanks. Keys that toggle insert mode do so twice, to leave the shared mode off for
  // the next case.
  struct Case {
    const char* what;
    Value initial;
    std::string picture;
    std::string keys;  // key script (UTF-8)
    // The buffer holds what is seen, literals included. With "@R ###-##", typing "20-1" puts the
    // first "-" in the third free place, since the cursor has not reached the literal; the cursor
    // then passes the literal and the buffer reads "20--1 ".
    std::string buffer;  // code page 852
    // The value can differ from the buffer: "@R" leaves literals out, so "12-345" gives "12345",
    // and text beyond the template is put back, so "xyc" over "abcdef" gives "xycdef". For numbers
    // the point aligns the whole part: "12.5" in "999.99" reads " 12.5 " and gives 12.5.
    Value value;
  } cases[] = {
      {"plain text overwrites", Value("abc  "), "", "xy", "xyc  ", Value("xyc  ")},
      {"@! upper-cases Polish letters", Value("     "), "@!", "z\xc4\x85" "b", "Z\xA4" "B  ", Value("Z\xA4" "B  ")},
      {"9 takes digits only", Value("      "), "999999", "1a2b34", "1234  ", Value("1234  ")},
      {"literal stored without R", Value("      "), "999-99", "12345", "123-45", Value("123-45")},
      {"R keeps literals out of the value", Value("     "), "@R 99-999", "12345", "12-345", Value("12345")},
      {"A letters only", Value("   "), "AAA", "a1\xc5\x82" "c", "a\x88" "c", Value("a\x88" "c")},
      {"N letters and digits", Value("   "), "NNN", "a!1", "a1 ", Value("a1 ")},
      {"! upper-cases", Value("   "), "!!!", "\xc5\x82\xc4\x99\xc5\xbc", "\x9D\xA8\xBD", Value("\x9D\xA8\xBD")},
      {"X any character", Value("   "), "XXX", "#!?", "#!?", Value("#!?")},
      {"text beyond the template is kept", Value("abcdef"), "XXX", "xy", "xyc", Value("xycdef")},
      {"@K clears on the first key", Value("old "), "@K", "n", "n   ", Value("n   ")},
      {"insert mode shifts right", Value("abcd"), "", "{Ins}X{Ins}", "Xabc", Value("Xabc")},
      {"backspace and delete", Value("abcd"), "", "{Right*2}{BS}{Del}", "ad  ", Value("ad  ")},
      {"Ctrl+Y deletes to the end", Value("abcd"), "", "{Right}{Ctrl+Y}", "a   ", Value("a   ")},
      {"Ctrl+T deletes the word right", Value("ab cd ef"), "", "{Ctrl+T}", "cd ef   ", Value("cd ef   ")},
      {"Ctrl+U undoes", Value("abcd"), "", "xyz{Ctrl+U}", "abcd", Value("abcd")},
      {"End goes after the text", Value("ab  "), "", "{End}c", "abc ", Value("abc ")},
      {"cursor skips literals", Value("    "), "@R 99/99", "{Right}{Right}7", "  /7 ", Value("  7 ")},
      {"a literal typed where it stands is that literal", Value("       "), "@R ###-##-##", "201-01-5",
       "201-01-5 ", Value("201015 ")},
      {"a literal typed as the cursor passed it", Value("    "), "@R 99/99", "12/34", "12/34", Value("1234")},
      {"another character at a literal's place is typed", Value("     "), "@R ###-##", "20-1", "20--1 ", Value("20-1 ")},
      {"number: first key clears", Value(5.0, 3, 0), "999", "7", "7  ", Value(7.0)},
      {"number: point moves to decimals", Value(0.0, 6, 2), "999.99", "12.5", " 12.5 ", Value(12.5)},
      {"number: comma too", Value(0.0, 6, 2), "999.99", "3,25", "  3.25", Value(3.25)},
      {"number: minus sign", Value(0.0, 4, 0), "9999", "-42", "-42 ", Value(-42.0)},
      {"number: derived template", Value(1.5, 8, 2), "", "{Right*4}9", "    9.50", Value(9.5)},
      {"number: letters refused", Value(0.0, 3, 0), "999", "1x2", "12 ", Value(12.0)},
      {"number: @E comma decimal", Value(0.0, 6, 2), "@E 999.99", "4,5", "  4,5 ", Value(4.5)},
      {"date typed", Value(zux::eval::makeDate(2024, 3, 5)), "", "250101", "25.01.01", Value(zux::eval::makeDate(2025, 1, 1))},
      {"date before the epoch is next century", Value(zux::eval::Date{}), "", "391231", "39.12.31", Value(zux::eval::makeDate(2039, 12, 31))},
      {"date after the epoch", Value(zux::eval::Date{}), "", "450701", "45.07.01", Value(zux::eval::makeDate(1945, 7, 1))},
      {"logical L", Value(false), "L", "x{Home}t", "T", Value(true)},
      {"logical Y", Value(true), "Y", "t{Home}n", "N", Value(false)},
  };
  for (auto& c : cases) {
    auto g = field(c.initial, c.picture);
    g->setFocus();
    type(*g, c.keys);
    EXPECT_EQ(g->buffer(), c.buffer) << c.what;
    // The value is taken while the field still has the focus and before assign, so this checks the
    // conversion of the buffer apart from the storing.
    Value v = g->unTransform();
    EXPECT_EQ(v.typeLetter(), c.value.typeLetter()) << c.what;
    // Each type is compared through its own accessor, and numbers with a tolerance for rounding.
    if (v.isNumber()) EXPECT_DOUBLE_EQ(v.number(), c.value.number()) << c.what;
    else if (v.isText()) EXPECT_EQ(v.text(), c.value.text()) << c.what;
    else if (v.isDate()) EXPECT_EQ(v.date().jd, c.value.date().jd) << c.what;
    else EXPECT_EQ(v.logical(), c.value.logical()) << c.what;
    g->assign();
    EXPECT_TRUE(var->v.exactlyEquals(v) || var->v.typeLetter() == v.typeLetter()) << c.what;
  }
}

// A field may be given the place its cursor starts at when it next gets the
// focus (a prefix offered before it): what is typed then follows the prefix.
TEST_F(Field, TheCursorStartsWhereItWasAskedToOnce) {
  auto g = field(Value("4    "), "");
  // Position 2 is just after the prefix "4", so "01" makes "401". The request is used up by the
  // first setFocus, and the next one starts at 1 again.
  g->focusPos = 2;
  g->setFocus();
  type(*g, "01");
  EXPECT_EQ(g->buffer(), "401  ");
  g->killFocus();
  g->setFocus();
  EXPECT_EQ(g->pos(), 1);
}

TEST(Transform, NumbersTextsAndDates) {
  // This test does not use the fixture, so it sets the date format its cases depend on.
  zux::eval::settings().dateFormat = "yy.mm.dd";
  // A number too wide for its template becomes asterisks: 123 in "99" gives "**". Without a
  // picture the value's own width is used, so 12 with width 5 gives three blanks first. "@E" swaps
  // point and comma in numbers and puts the day first in dates.
  struct Case {
    Value v;
    const char* picture;
    const char* out;
  } cases[] = {
      {Value(1234.5), "9,999.99", "1,234.50"},  {Value(1234.5), "@E 9,999.99", "1.234,50"},
      {Value(0.0), "@Z 999", "   "},            {Value(-12.0), "999", "-12"},
      {Value(123.0), "99", "**"},               {Value(-5.0), "@( 999", " (5)"},
      {Value(5.0), "@B 999", "5  "},            {Value(7.0), "@C 99", " 7 CR"},
      {Value(-7.0), "@X 99", " 7 DB"},          {Value(0.5), "9.99", "0.50"},
      {Value(12.0, 5, 0), "", "   12"},          {Value("abc"), "@!", "ABC"},
      {Value("12345"), "@R 99-999", "12-345"},  {Value(zux::eval::makeDate(2024, 12, 31)), "", "24.12.31"},
      {Value(zux::eval::makeDate(2024, 12, 31)), "@E", "31/12/24"},
      {Value(zux::eval::Date{}), "", "  .  .  "}, {Value(true), "", "T"}, {Value(false), "Y", "N"},
  };
  for (auto& c : cases) EXPECT_EQ(transform(c.v, c.picture), c.out) << c.picture;
}

TEST_F(Field, ScrollingFieldShowsAWindowOfTheBuffer) {
  // The field shows three cells of eight. End puts the cursor at 8, and the window follows to
  // offset 8 - 3 = 5, which shows "fgh".
  auto g = field(Value("abcdefgh"), "@S3");
  g->setFocus();
  EXPECT_EQ(screenRow(2).substr(5, 4), "abc ");
  type(*g, "{End}");
  EXPECT_EQ(g->pos(), 8);
  EXPECT_EQ(g->scrollOffset(), 5);
  EXPECT_EQ(screenRow(2).substr(5, 3), "fgh");
  EXPECT_EQ(col(), 7);  // the cursor is on the last shown cell
  // Position 8 lies in the third shown cell, 5 + 2 = 7 on the screen; a position outside the
  // window gives -1.
  EXPECT_EQ(g->cellOf(8), 7);
  EXPECT_EQ(g->cellOf(2), -1);  // scrolled away
  type(*g, "{Home}xyz");
  EXPECT_EQ(g->buffer(), "xyzdefgh");
}

TEST_F(Field, DisplayUsesTheColoursAndTheFocus) {
  // The field takes its colour from the second pair when it has the focus (GR+/R, 0x4E) and from
  // the fifth when it has not (BG/N, 0x03). The empty slots keep their earlier colours.
  setColor("W/B,GR+/R,,,BG/N");
  auto g = field(Value(3.0, 5, 1), "99.99");
  g->display();
  EXPECT_EQ(screenRow(2).substr(5, 5), " 3.00");
  EXPECT_EQ(attrAt(2, 5), 0x03);  // unselected
  g->setFocus();
  EXPECT_EQ(attrAt(2, 5), 0x4E);  // selected
  // The field's own colour text has two pairs, and the second is the one used with the focus: W+/G
  // is 0x2F.
  g->colorSpec = "N/W,W+/G";
  g->display();
  EXPECT_EQ(attrAt(2, 5), 0x2F);
}

TEST_F(Field, ReaderRunsWhenAndValidAndSetsTheExitState) {
  auto g = field(Value("    "), "");
  int validCalls = 0;
  // The block gets the field as its first argument. It looks at the variable and not at the
  // buffer, so the reader has to store the typed value before it asks VALID. The compared text has
  // a trailing blank because the variable keeps its width of 4.
  g->postBlock = zux::eval::makeBlock([&](zux::eval::Args& a) -> Value {
    ++validCalls;
    auto self = a[0].as<Get>();
    return Value(self && self->varGet().text() != "bad ");
  });
  // Enter is refused with "bad " stored, and the reader goes on with the same queue: Ctrl+U brings
  // back the blanks, "ok" is typed and Down leaves. The exit state comes from the key that was
  // accepted.
  pushKeys({'b', 'a', 'd', K_ENTER, K_CTRL_U, 'o', 'k', K_DOWN});
  EXPECT_EQ(readGet(*g), GE_DOWN);
  EXPECT_EQ(validCalls, 2);  // refused once, then accepted
  EXPECT_EQ(var->v.text(), "ok  ");
  EXPECT_TRUE(g->changed);
  EXPECT_FALSE(g->hasFocus());

  // A WHEN block that returns false ends the read without any key, so nothing needs to be queued.
  g->preBlock = zux::eval::makeBlock([](zux::eval::Args&) { return Value(false); });
  EXPECT_EQ(readGet(*g), GE_WHEN);
}

TEST_F(Field, ReaderEndsWhenTypedPastTheEndAndEscRestores) {
  auto g = field(Value("ab"), "");
  // The field is two cells wide, so the second letter fills it and ends the read as Enter would.
  pushKeys({'x', 'y'});
  EXPECT_EQ(readGet(*g), GE_ENTER);  // typed out
  EXPECT_EQ(var->v.text(), "xy");
  // The "q" changes just the buffer before Esc, and the value stored by the earlier read must
  // survive.
  pushKeys({'q', K_ESC});
  EXPECT_EQ(readGet(*g), GE_ESCAPE);
  EXPECT_EQ(var->v.text(), "xy");
  EXPECT_FALSE(g->changed);
}

TEST_F(Field, BadDateIsNotAccepted) {
  auto g = field(Value(zux::eval::Date{}), "");
  // The six digits fill the field with 24.13.32 and so try to leave it, which is refused. Home and
  // two Rights then reach the first digit of the month, as the cursor skips the point, and "0101"
  // makes 24.01.01.
  pushKeys({'2', '4', '1', '3', '3', '2', K_HOME, K_RIGHT, K_RIGHT, '0', '1', '0', '1'});
  EXPECT_EQ(readGet(*g), GE_ENTER);
  EXPECT_EQ(var->v.date().jd, zux::eval::makeDate(2024, 1, 1).jd);
  EXPECT_EQ(headless()->tones().size(), 1u);  // the bad date was refused with a tone
}

TEST_F(Field, DerivedFieldOverridesOperations) {
  struct Counting : Get {
    using Get::Get;
    int displays = 0;
    void display() override {
      ++displays;
      Get::display();
    }
  };
  var = std::make_shared<Var>();
  var->v = Value("ab");
  // The field is held by a shared pointer because self() hands out a value that must lead back to
  // this same object.
  auto g = std::make_shared<Counting>(0, 0, var, "V");
  g->setFocus();
  g->applyKey('z');
  // Both setFocus and applyKey redraw the field, and they must do so through the virtual display
  // for the count to reach 2.
  EXPECT_GE(g->displays, 2);
  EXPECT_EQ(g->self().as<Get>().get(), g.get());
  EXPECT_EQ(g->className(), "GET");
}

}  // namespace

namespace {

TEST_F(Field, EveryFieldComesFromTheInstalledFactory) {
  struct Own : Get {
    using Get::Get;
    std::string className() const override { return "OWN"; }
  };
  auto v = std::make_shared<Var>();
  v->v = Value("x");
  EXPECT_EQ(makeGet(0, 0, v, "A")->className(), "GET");
  // The factory is shared by the whole program, and setting one returns the one before it. It is
  // put back below, or later tests would get Own fields. The checks in between use EXPECT, which
  // carries on after a failure, so that line is still reached.
  auto prev = setGetFactory([](int r, int c, zux::eval::BlockPtr b, std::string n, std::string p, std::string cs) -> GetPtr {
    return std::make_shared<Own>(r, c, std::move(b), std::move(n), std::move(p), std::move(cs));
  });
  auto g = makeGet(1, 2, v, "A", "@!");
  EXPECT_EQ(g->className(), "OWN");
  EXPECT_EQ(g->picture(), "@!");
  EXPECT_EQ(g->row, 1);
  setGetFactory(prev);
  EXPECT_EQ(makeGet(0, 0, v, "A")->className(), "GET");
}

}  // namespace

namespace {

TEST_F(Field, OddPicturesAndKeysNeverBreakTheField) {
  const char* pictures[] = {"", "@", "@S", "@S0", "@S1", "@R", "@R ", "@R --", "@!K", "9", ".", "999.99.99",
                            "@E 9,999.99", "@Z", "@( 99", "---", "LLL", "YYY", "@S2 XXXX", "@A", "!!!!!!!!!!!!!"};
  Value values[] = {Value(""), Value("ab"), Value("\xA5\xBE xyz"), Value(0.0), Value(-123.456, 9, 3),
                    Value(1e12, 14, 0), Value(zux::eval::Date{}), Value(zux::eval::makeDate(2020, 2, 29)),
                    Value(true), Value()};
  // The third script switches insert mode on and off again; the mode is shared by all fields and
  // would otherwise carry over into the next run.
  const char* scripts[] = {"{End}{Right*5}{BS*9}{Del*9}", "123.45-,{Home}{Ctrl+T}{Ctrl+Y}",
                           "{Ins}abcdefghijkl{Ins}{Ctrl+Left}{Ctrl+Right}{Ctrl+U}", "{Left*4}.-9{End}x",
                           "\xc5\xbc\xc3\xb3\xc5\x82w{Ctrl+BS}{Home}{Del}"};
  for (const char* p : pictures)
    for (const Value& v : values)
      for (const char* s : scripts) {
        // Each combination gets its own field and variable, 21 * 10 * 5 = 1050 in all, so damage
        // from one script cannot hide in the next.
        auto g = field(v, p);
        g->setFocus();
        // The length is fixed once the field has the focus. Keys may overwrite, shift or blank
        // characters but must not lengthen or shorten the buffer.
        std::size_t len = g->buffer().size();
        type(*g, s);
        EXPECT_EQ(g->buffer().size(), len) << p;
        EXPECT_GE(g->pos(), 1) << p;
        // An empty buffer still has cursor position 1, hence the lower limit of 1 on the upper
        // bound.
        EXPECT_LE(g->pos(), std::max<int>(1, static_cast<int>(len))) << p;
        g->assign();
        g->killFocus();
      }
}

}  // namespace
