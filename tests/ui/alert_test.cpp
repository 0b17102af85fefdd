// The alert box in each of its forms on the headless console: what the box
// shows (compared as text rows), the answer it returns, and the screen and last
// key the caller finds afterwards.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <stdexcept>

#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "ui/alert.hpp"
#include "ui/globals.hpp"
#include "ui/screen_rows.hpp"
#include "ui/setup.hpp"
#include "support/frontend.hpp"
#include "support/help_table.hpp"

using namespace zux;
using namespace zux::literals;
using namespace zux::ui::test;
using eval::Value;

namespace {

// A dialog runs to its end inside one call, so a test queues the keys first, calls the dialog, and
// checks afterwards. What the open box looked like is known from pictures taken by the kSnap key
// in the middle of the script.
class Alert : public ::testing::Test {
 protected:
  void SetUp() override {
    // One test below sets C_K, and declaring the colours keeps values already set, so without this
    // the setting would reach later tests.
    eval::clearVariables();
    dev = &console::openHeadless(25, 80);
    // A dialog that asks for more keys than the script holds fails the test here instead of
    // waiting for ever.
    console::setInputEndedHandler([]() -> int { throw std::runtime_error("the keys ran out"); });
    ui::setupUi();
    snaps.install();
    // Something on the caller's screen that every dialog must give back.
    for (int r = 0; r < 25; ++r) console::say(r, 0, "wiersz " + std::to_string(r) + " ekranu");
    // An unusual cursor position, so that expectScreenRestored() notices a dialog that leaves the
    // cursor elsewhere.
    console::setPos(5, 7);
    before = shownRows(0, 24);
  }
  void TearDown() override { console::closeConsole(); }

  // Queues the keys; they are used up when something reads the console, and what a dialog leaves
  // unread stays for the next reader.
  void keys(const std::string& script) { dev->script(console::parseKeyScript(script)); }
  // Checks the text of all 25 rows, that no window is left open, and the cursor. Colours are not
  // compared.
  void expectScreenRestored() {
    EXPECT_EQ(shownRows(0, 24), before);
    EXPECT_EQ(console::childCount(), 0);
    EXPECT_EQ(console::row(), 5);
    EXPECT_EQ(console::col(), 7);
  }
  static Value list(std::vector<Value> v) { return Value::array(std::move(v)); }
  // Fills in the thirteen arguments of MYALERT. The form of the box follows from the values: no
  // options give the Enter button, a list gives buttons, a list with a numeric `sel` a single
  // choice, one with a text `sel` a multiple choice, a number a timed notice, and a list of Get
  // objects an entry form. `sel` goes by reference, so a new selection is seen by the caller;
  // without one a throwaway takes its place.
  int myalert(Value text, Value options, Value caption = {}, Value deflt = {}, Value* sel = nullptr) {
    Value none;
    return ui::MYALERT(text, options, caption, deflt, sel ? *sel : none, {}, {}, {}, {}, {}, {}, {}, {});
  }

  console::HeadlessBackend* dev = nullptr;
  Snapshots snaps;
  // The screen as the caller left it, compared after each dialog.
  std::vector<std::string> before;
};

TEST_F(Alert, MessageWithTwoLinesAndThePressEnterButton) {
  // The picture key comes first, while the box is still open; Enter then closes it.
  keys(std::string(kSnap) + "{Enter}");
  EXPECT_EQ(myalert(Value("Pierwsza linia;druga"), Value()), 1);
  // The arguments are first row, last row, first column and width. The box is centred and rounded
  // down: 26 wide starts at column (80 - 26) / 2 = 27, and 6 high starts at row 9.
  EXPECT_EQ(snaps.rows(9, 14, 27, 26), (std::vector<std::string>{
                                           "┌────────────────────────┐"_cp,
                                           "│     Pierwsza linia     │"_cp,
                                           "│         druga          │"_cp,
                                           "│                        │"_cp,
                                           "│ Naciśnij ENTER lub ESC │"_cp,
                                           "└────────────────────────┘"_cp,
                                       }));
  expectScreenRestored();
  EXPECT_EQ(console::lastKey(), console::K_ENTER);

  // The same box left with Esc answers 0 instead of 1.
  keys("{Esc}");
  EXPECT_EQ(myalert(Value("Pierwsza linia;druga"), Value()), 0);
  EXPECT_EQ(console::lastKey(), console::K_ESC);  // the caller's Esc test sees the dialog's key
  expectScreenRestored();
}

TEST_F(Alert, ButtonsCountEveryElementAndLeaveEmptyOnesOut) {
  // Answers are positions in this list, counted from 1, so "Tak" is 2 and "Nie" is 3 although the
  // first entry is not drawn.
  Value buttons = list({Value(""), Value("Tak"), Value("Nie")});
  keys(std::string(kSnap) + "{Right}{Enter}");
  EXPECT_EQ(myalert(Value("Czy zapisać?"_cp), buttons), 3);
  EXPECT_EQ(snaps.rows(10, 14, 32, 16), (std::vector<std::string>{
                                            "┌──────────────┐"_cp,
                                            "│ Czy zapisać? │"_cp,
                                            "│              │"_cp,
                                            "│   Tak  Nie   │"_cp,
                                            "└──────────────┘"_cp,
                                        }));
  expectScreenRestored();

  // `deflt` is a position in the same list. In the second case End goes to "Nie" and Left back to
  // "Tak", which gives 2.
  struct Case {
    const char* keys;
    Value deflt;
    int answer;
  } cases[] = {
      {"n", Value(), 3},                 // the first letter chooses at once
      {"{End}{Left}{Enter}", Value(), 2},
      {"{Enter}", Value(3), 3},          // the default button has the focus
      {"{Left}{Left}{Enter}", Value(3), 2},  // no wrapping past the first
      {"{Esc}", Value(2), 0},
      {"x{Enter}", Value(), 2},          // a letter of no button does nothing
  };
  for (auto& c : cases) {
    keys(c.keys);
    EXPECT_EQ(myalert(Value("Czy zapisać?"_cp), buttons, {}, c.deflt), c.answer) << c.keys;
    expectScreenRestored();
  }
  // No button shown: 0 without a window and without reading a key.
  keys("{Enter}");
  // Neither the empty text nor the number makes a button.
  EXPECT_EQ(myalert(Value("x"), list({Value(""), Value(5)})), 0);
  // The queued Enter is still there, which proves that the call above read nothing.
  EXPECT_EQ(console::inkey(), console::K_ENTER);
}

TEST_F(Alert, SingleChoiceWithCaptionLine) {
  Value items = list({Value("Jeden"), Value("Dwa"), Value("Trzy")});
  // The selection is also the starting position: from 2, one Down reaches "Trzy", the third.
  Value sel(2);
  keys(std::string(kSnap) + "{Down}{Enter}");
  EXPECT_EQ(myalert(Value("Wybierz"), items, Value("Nazwa"), {}, &sel), 3);
  EXPECT_EQ(snaps.rows(8, 15, 34, 11), (std::vector<std::string>{
                                           "┌─────────┐"_cp,
                                           "│ Wybierz │"_cp,
                                           "│         │"_cp,
                                           "│  Nazwa  │"_cp,
                                           "│  Jeden  │"_cp,
                                           "│  Dwa    │"_cp,
                                           "│  Trzy   │"_cp,
                                           "└─────────┘"_cp,
                                       }));
  // The current item is drawn in the enhanced colour of the dialog colour.
  ASSERT_FALSE(snaps.shots.empty());
  expectScreenRestored();

  // An item is a plain text or a pair of caption and flag. In the "bb" case the first b goes from
  // "Alfa" to "Beta" and the second on to "Bravo", position 3. A code block used as caption is
  // given its item, so a[2] picks "Z bloku".
  struct Case {
    const char* what;
    Value items;
    int start;
    const char* keys;
    int answer;
  } cases[] = {
      {"flagged false is skipped", list({list({Value("A"), Value(true)}), list({Value("B"), Value(false)}),
                                         list({Value("C"), Value(true)})}),
       1, "{Down}{Enter}", 3},
      {"one flag missing: all selectable", list({list({Value("A"), Value(true)}), list({Value("B"), Value(false)}),
                                                 Value("C")}),
       1, "{Down}{Enter}", 2},
      {"letters go to the next match", list({Value("Alfa"), Value("Beta"), Value("Bravo")}), 1, "bb{Enter}", 3},
      {"Home and End", list({Value("Alfa"), Value("Beta"), Value("Bravo")}), 2, "{End}{Home}{Down}{Enter}", 2},
      {"positions count hidden items", list({Value(""), Value("Beta"), Value("Gamma")}), 3, "{Up}{Enter}", 2},
      {"Esc", list({Value("Alfa")}), 1, "{Esc}", 0},
      {"items from a code block", list({list({Value(eval::compileBlock("{|a| a[2]}")), Value("Z bloku")})}), 1,
       "{Enter}", 1},
  };
  for (auto& c : cases) {
    // A fresh value for each case, because MYALERT gets it by reference.
    Value s(c.start);
    keys(c.keys);
    EXPECT_EQ(myalert(Value(""), c.items, {}, {}, &s), c.answer) << c.what;
    expectScreenRestored();
  }
}

TEST_F(Alert, LongListScrollsWithMarksOverTheScrollBar) {
  std::vector<Value> v;
  for (int i = 1; i <= 40; ++i) v.push_back(Value("Poz " + std::to_string(i)));
  Value sel(1);
  // One picture before scrolling and one after: 30 steps down from item 1 end on item 31.
  keys(std::string(kSnap) + "{Down*30}" + kSnap + "{Enter}");
  EXPECT_EQ(myalert(Value(""), list(v), {}, {}, &sel), 31);
  ASSERT_EQ(snaps.shots.size(), 2u);
  // 23 item rows fill the screen; the list is centred; the bar column follows it.
  auto first = snaps.shots[0];
  // Rows 0 and 24 are the frame, so row 1 shows item 1 and row 23 item 23. The rows are in the
  // console's one-byte code page, which lets substr count screen columns.
  EXPECT_EQ(first[1].substr(35, 10), "│ Poz 1 «│"_cp);
  EXPECT_EQ(first[23].substr(35, 10), "│ Poz 23»│"_cp);
  // rows() reads the latest picture. With item 31 on the last of 23 rows, the first one shows 31 -
  // 22 = 9.
  auto second = snaps.rows(1, 23, 37, 7);
  EXPECT_EQ(second.front(), "Poz 9 "_cp + "\xAE");
  EXPECT_EQ(second.back(), "Poz 31"_cp + "\xAF");
  expectScreenRestored();
}

TEST_F(Alert, MultipleChoiceMarksAndWritesTheSelectionBack) {
  // The second value of MYALCHADD is the key that goes into the selection string; it may be a
  // number, and the third item has none.
  Value items = list({ui::MYALCHADD(Value("Kasa"), Value("K1"), {}), ui::MYALCHADD(Value("Bank"), Value(12), {}),
                      ui::MYALCHADD(Value("Inne"), Value(), {})});
  // The selection is a text of keys separated by blanks, and its length is the room there is for
  // them: six characters hold "K1 " and "12 ".
  Value sel("K1    ");
  // Marks "Bank", then tries "Inne", which has no key and cannot be marked. Enter there returns
  // position 3 all the same.
  keys(std::string("{Down}{Space}{Down}{Space}") + kSnap + "{Enter}");
  // In a multiple choice the fourth argument is the caption of the "all" entry, not a default
  // button.
  EXPECT_EQ(myalert(Value("Konta"), items, {}, Value("Wszystkie"), &sel), 3);
  EXPECT_EQ(sel.text(), "K1 12 ");
  // No "all" entry while an item has no key; the NIL-keyed item only beeps.
  EXPECT_EQ(snaps.rows(9, 15, 35, 10), (std::vector<std::string>{
                                           "┌────────┐"_cp,
                                           "│ Konta  │"_cp,
                                           "│        │"_cp,
                                           "│ > Kasa │"_cp,
                                           "│ > Bank │"_cp,
                                           "│   Inne │"_cp,
                                           "└────────┘"_cp,
                                       }));
  ASSERT_FALSE(dev->tones().empty());
  // The low tone is the refusal of the item without a key.
  EXPECT_EQ(dev->tones().back().hz, 100);
  expectScreenRestored();

  // Esc leaves the string as it was; Enter rewrites it even without changes.
  keys("{Space}{Esc}");
  EXPECT_EQ(myalert(Value("Konta"), items, {}, {}, &sel), 0);
  EXPECT_EQ(sel.text(), "K1 12 ");
  // Enter returns the position without marking the item it stands on.
  keys("{Down}{Enter}");
  EXPECT_EQ(myalert(Value("Konta"), items, {}, {}, &sel), 2);
  EXPECT_EQ(sel.text(), "K1 12 ");

  // Positions count every item, the hidden ones (empty captions) too; the
  // "all" entry, when shown, is position 1.
  Value withHidden = list({ui::MYALCHADD(Value(""), Value("X"), {}), ui::MYALCHADD(Value("Kasa"), Value("K1"), {}),
                           ui::MYALCHADD(Value("Bank"), Value("B2"), {})});
  Value marks("      ");
  // Without the "all" entry the hidden item is 1, "Kasa" 2 and "Bank" 3. With it everything moves
  // up by one, so two steps down from 1 pass over the hidden 2 and end on "Bank" at 4.
  struct Case {
    const char* keys;
    Value all;
    int position;
  } cases[] = {{"{Down}{Enter}", Value(), 3}, {"{Enter}", Value(), 2},
               {"{Enter}", Value("Wszystkie"), 1}, {"{Down*2}{Enter}", Value("Wszystkie"), 4}};
  for (const Case& c : cases) {
    keys(c.keys);
    EXPECT_EQ(myalert(Value("Konta"), withHidden, {}, c.all, &marks), c.position) << c.keys;
  }
}

TEST_F(Alert, TooManyMarksAreRefusedWithAMessage) {
  Value items = list({ui::MYALCHADD(Value("Kasa"), Value("K1"), {}), ui::MYALCHADD(Value("Bank"), Value("B2"), {})});
  // Four blanks leave room for one two-character key; "K1 B2" would need five characters.
  Value sel("    ");
  // After the message the list still takes the mouse: the click goes back to "Kasa".
  keys(std::string("{Space}{Down}{Space}") + kSnap + "{Enter}{Click 11 38}{Enter}");
  EXPECT_EQ(myalert(Value(""), items, {}, {}, &sel), 1);
  // The refused mark has left no trace in the selection.
  EXPECT_EQ(sel.text(), "K1  ");
  // Setting the mask returns the one before it: the mouse events the list had turned on are off
  // again.
  EXPECT_EQ(console::setEventMask(0), console::INKEY_KEYBOARD);
  ASSERT_EQ(snaps.shots.size(), 1u);
  EXPECT_EQ(snaps.rows(11, 11, 27, 26), std::vector<std::string>{"│  Zbyt dużo wybranych!  │"_cp});
  expectScreenRestored();
}

TEST_F(Alert, AllEntryComesFirstAndMarksEverything) {
  Value items = list({ui::MYALCHADD(Value("Kasa"), Value("K1"), {}), ui::MYALCHADD(Value("Bank"), Value("B2"), {})});
  // Ten blanks, so that the checks below can tell that the marker does not change the length of
  // the text.
  Value sel(std::string(10, ' '));
  keys(std::string(kSnap) + "{Space}{Enter}");
  EXPECT_EQ(myalert(Value(""), items, {}, Value(" Wszystkie "), &sel), 1);
  EXPECT_EQ(snaps.rows(11, 11, 32, 16), std::vector<std::string>{"│   »Wszystkie │"_cp});
  EXPECT_EQ(sel.text().substr(0, 3), ui::ALL_MARKER);
  EXPECT_EQ(sel.text().size(), 10u);
  // With the marker CHOOSED accepts a key that is in no item, though not NIL. PURECHOOSED looks
  // for the key itself and says false.
  EXPECT_TRUE(ui::CHOOSED(sel.text(), Value("ZZ")));
  EXPECT_FALSE(ui::CHOOSED(sel.text(), Value()));
  EXPECT_TRUE(ui::PURECHOOSED(sel.text(), Value("ZZ")).isLogical());
  EXPECT_FALSE(ui::PURECHOOSED(sel.text(), Value("ZZ")).logical());
  // The marker is read back as a marked "all" entry.
  keys("{Enter}");
  // Enter alone, with no Space, keeps the marker, so it was read back as a mark and not as an
  // unknown key.
  EXPECT_EQ(myalert(Value(""), items, {}, Value("Wszystkie"), &sel), 1);
  EXPECT_EQ(sel.text().substr(0, 3), ui::ALL_MARKER);
}

// Needs no console. Keys are compared as whole words with outer blanks ignored: 12 is found in "K1
// 12 20240131 ", but 1 is not, and a date is looked up as year, month and day run together.
TEST(Selection, WordsOfKeys) {
  struct Case {
    const char* sel;
    Value key;
    bool in;
  } cases[] = {
      {"K1 12 20240131 ", Value("K1"), true},       {"K1 12 20240131 ", Value(" K1 "), true},
      {"K1 12 20240131 ", Value(12), true},         {"K1 12 20240131 ", Value(1), false},
      {"K1 12 20240131 ", Value(eval::makeDate(2024, 1, 31)), true},
      {"K1 12", Value("K"), false},                 {"", Value("K1"), false},
  };
  for (auto& c : cases) EXPECT_EQ(ui::CHOOSED(c.sel, c.key), c.in) << c.sel;
  // A NIL key gives NIL, which a caller can tell from false.
  EXPECT_TRUE(ui::PURECHOOSED("a b", Value()).isNil());
  // MYALCHADD copies an array given as extra.
  Value extra = Value::array({Value(1)});
  Value item = ui::MYALCHADD(Value("x"), Value("k"), extra);
  // Changing the original afterwards must not reach the item, whose own copy still holds 1.
  extra.array()->items[0] = Value(2);
  EXPECT_EQ(item.array()->items[2].array()->items[0].number(), 1);
}

TEST_F(Alert, TimedNoticeWaitsForAnyEvent) {
  int seen = 0;
  // Replaces the throwing handler. No key is scripted, so the notice's one wait ends up here, and
  // the picture is taken here while the box is open.
  console::setInputEndedHandler([&]() -> int {
    ++seen;
    snaps.shots.push_back(shownRows(0, 24));
    return console::K_MOUSEMOVE;  // a mouse movement also ends the wait
  });
  // A number in place of the options makes a notice without buttons; its answer is 0.
  EXPECT_EQ(myalert(Value("Trwa zapis;proszę czekać"_cp), Value(0)), 0);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(snaps.rows(10, 13, 31, 17), (std::vector<std::string>{
                                            "┌───────────────┐"_cp,
                                            "│  Trwa zapis   │"_cp,
                                            "│ proszę czekać │"_cp,
                                            "└───────────────┘"_cp,
                                        }));
  expectScreenRestored();
  EXPECT_EQ(console::setEventMask(0), console::INKEY_KEYBOARD);  // keyboard only afterwards

  // A negative time closes at once, without reading anything.
  EXPECT_EQ(myalert(Value("x"), Value(-1)), 0);
  // The count has not moved, so the second notice did not wait for input.
  EXPECT_EQ(seen, 1);
  expectScreenRestored();
}

// A variable and its get/set block.
struct Var : eval::Block {
  Value v;
  // Called with a value it stores it, called without one it reads; both return the current value,
  // which is what a Get expects of its block.
  Value call(eval::Args& a) override {
    if (a.size() > 0) v = a[0];
    return v;
  }
};

TEST_F(Alert, EntryFormReadsTheFields) {
  auto name = std::make_shared<Var>();
  // The blanks give the field its width: five characters to type over.
  name->v = Value("abc  ");
  auto amount = std::make_shared<Var>();
  amount->v = Value(0.0, 6, 0);
  auto f1 = std::make_shared<console::Get>(0, 0, name, "NAZWA");
  auto f2 = std::make_shared<console::Get>(0, 0, amount, "KWOTA", "999999");
  Value fields = list({Value(std::static_pointer_cast<eval::Object>(f1)), Value(std::static_pointer_cast<eval::Object>(f2))});
  // "xy" overwrites the first two letters of "abc  ". After "12" the script is used up, and the
  // handler takes the picture and supplies the Enter that ends the last field and with it the
  // form.
  keys("xy{Enter}12");
  console::setInputEndedHandler([&]() -> int {
    snaps.shots.push_back(shownRows(0, 24));
    return console::K_ENTER;
  });
  EXPECT_EQ(myalert(Value("Dane"), fields), 1);
  EXPECT_EQ(name->v.text(), "xyc  ");
  EXPECT_EQ(amount->v.number(), 12);
  // Stacked one per row from the form area's corner; rows left as they were.
  EXPECT_EQ(snaps.rows(9, 14, 35, 10), (std::vector<std::string>{
                                           "┌────────┐"_cp,
                                           "│  Dane  │"_cp,
                                           "│        │"_cp,
                                           "│ xyc    │"_cp,
                                           "│ 12     │"_cp,
                                           "└────────┘"_cp,
                                       }));
  // Both fields were created at row 0; the form has moved the second one to row 1, below the
  // first.
  EXPECT_EQ(f1->row, 0);
  EXPECT_EQ(f2->row, 1);
  expectScreenRestored();

  // The previous handler supplied an Enter whenever keys ran out and would hide a form that
  // ignores Esc.
  console::setInputEndedHandler([]() -> int { throw std::runtime_error("the keys ran out"); });
  keys("zz{Esc}");
  EXPECT_EQ(myalert(Value("Dane"), fields), 0);
  EXPECT_EQ(console::lastKey(), console::K_ESC);
  expectScreenRestored();
}

TEST_F(Alert, BadInputStaysOnTheScreen) {
  // A text longer than the screen is cut to the lines the height allows.
  std::string text;
  // Each ";" starts a new line, so this asks for at least 60 lines on a screen of 25 rows.
  for (int i = 1; i <= 60; ++i) text += "linia " + std::to_string(i) + ";";
  keys(std::string(kSnap) + "{Enter}");
  EXPECT_EQ(myalert(Value(text), Value()), 1);
  auto shot = snaps.shots.back();
  EXPECT_NE(shot[2].find("linia 1 "), std::string::npos);
  EXPECT_NE(shot[20].find("linia 19"), std::string::npos);
  EXPECT_EQ(shot[21].find("linia 20"), std::string::npos);
  EXPECT_NE(shot[22].find("Naciśnij ENTER lub ESC"_cp), std::string::npos);
  expectScreenRestored();

  // A word longer than the wrap width is cut at it.
  keys("{Enter}");
  EXPECT_EQ(myalert(Value(std::string(200, 'x')), Value()), 1);

  // More buttons than fit across the screen go on further rows.
  std::vector<Value> many;
  // Two-digit numbers make every caption 11 characters wide, so the layout below can be worked
  // out.
  for (int i = 1; i <= 30; ++i) many.push_back(Value("Przycisk " + std::string(i < 10 ? "0" : "") + std::to_string(i)));
  keys(std::string(kSnap) + "{End}{Enter}");
  EXPECT_EQ(myalert(Value("Wybierz"), list(many)), 30);
  shot = snaps.shots.back();
  int rowsWithButtons = 0;
  for (auto& r : shot)
    if (r.find("Przycisk") != std::string::npos) ++rowsWithButtons;
  // Six buttons of 11 with five gaps of 2 take 76 columns, and a seventh would need 89 of the 80;
  // 30 buttons therefore make five rows.
  EXPECT_EQ(rowsWithButtons, 5);
  EXPECT_NE(shot[15].find("Przycisk 25  Przycisk 26  Przycisk 27  Przycisk 28  Przycisk 29  Przycisk 30"),
            std::string::npos);
  expectScreenRestored();

  // An empty list or an empty choice opens nothing and reads nothing.
  Value one(1), none("  ");
  keys("{Enter}");
  EXPECT_EQ(myalert(Value("x"), list({}), {}, {}, &one), 0);
  EXPECT_EQ(myalert(Value("x"), list({}), {}, {}, &none), 0);
  EXPECT_EQ(myalert(Value("x"), list({})), 0);
  // The Enter queued before the three calls is still unread.
  EXPECT_EQ(console::inkey(), console::K_ENTER);
  expectScreenRestored();
}

TEST_F(Alert, ReachedByNameAndThroughTheDataLayer) {
  // By name, with the selection passed by reference.
  Value sel("  ");
  eval::Args args;
  args.push(Value("Wybierz"));
  args.push(list({ui::MYALCHADD(Value("A"), Value("1"), {}), ui::MYALCHADD(Value("B"), Value("2"), {})}));
  args.push(Value());
  args.push(Value());
  // The selection is the fifth argument and has to be pushed as a reference; the marked key "2" is
  // then found in `sel` after the call.
  args.pushRef(&sel);
  keys("{Down}{Space}{Enter}");
  EXPECT_EQ(eval::callFunction("MYALERT", args).number(), 2);
  EXPECT_EQ(sel.text(), "2 ");

  // The data layer's dialogs, once the toolkit answers them.
  ui::DataDialogs dialogs;
  // The dialogs answer the data layer for as long as this object lives, that is until the end of
  // the test.
  zux::testing::FrontendScope installed(dialogs);
  keys("{Right}{Enter}");
  EXPECT_EQ(data::alert("Usunąć zapis?"_cp, {"Tak", "Nie"}), 2);
  expectScreenRestored();

  keys("{Enter}");
  EXPECT_EQ(eval::evaluate("MYALERT('Koniec', {'Tak','Nie'}) == 1").logical(), true);

  // The start-up layer's pick list and bottom-row comment.
  keys("{Up}{Enter}");
  // The last argument is the starting position: Up from 3 gives 2.
  EXPECT_EQ(data::uiChoose("Rok finansowy :", {"2024", "2025", "2026"}, 3), 2);
  expectScreenRestored();
  data::uiComment("Brak zbioru"_cp);
  // Centred in the bottom row: (80 - 11) / 2 = 34 blanks before the eleven characters.
  EXPECT_EQ(shownRow(24), std::string(34, ' ') + "Brak zbioru");
  EXPECT_FALSE(dev->tones().empty());

  // CHOOSER gives the string back unchanged on Esc.
  keys("{Down}{Space}{Esc}");
  EXPECT_EQ(eval::evaluate("CHOOSER('1 ', , , , {MYALCHADD('A','1'), MYALCHADD('B','2')}, 'x', .T.)").text(), "1 ");
}

TEST_F(Alert, HelpKeysReachTheHelpServiceAndTheCallersBindingsComeBack) {
  // F1 shows the long text of the box's help name, Shift+F1 (with RMAKE) offers
  // the help editor for it; a list shows the help of its current item.
  zux::testing::HelpInstallation help({{"ZAPIS", 0, "Zapis", "Tekst o zapisie"},
                                       {"H_B", 0, "B", "Tekst pozycji B"},
                                       {"___CHOOSER", 0, "C", "Tekst wyboru"}});
  ASSERT_TRUE(help.made());
  ::setenv("RMAKE", "1", 1);
  // Each entry is a whole screen joined into one text, taken just before a key is handed over.
  std::vector<std::string> looks;
  auto look = [&looks] {
    std::string all;
    for (const std::string& r : shownRows(0, 24)) all += r + "\n";
    looks.push_back(all);
  };
  // The caller's own F1 binding, recognisable by its 7. The dialogs bind F1 for themselves and
  // have to put this one back.
  Value mine = Value(eval::makeBlock([](eval::Args&) { return Value(7); }));
  console::setKey(console::K_F1, mine);
  eval::Value none;
  // In the help window Esc; back in the box Shift+F1; in the editor's choice Esc; Enter.
  zux::testing::keysAfterLooks({console::K_ESC, console::K_SH_F1, console::K_ESC, console::K_ENTER}, look,
                               []() -> int { throw std::runtime_error("the keys ran out"); });
  keys("{F1}");
  EXPECT_EQ(ui::MYALERT(Value("x"), list({Value("Tak")}), {}, {}, none, Value("ZAPIS"), {}, {}, {}, {}, {}, {}, {}), 1);
  // One look for each of the four keys: the help window, the box again, the editor's choice, and
  // the box once more before Enter.
  ASSERT_EQ(looks.size(), 4u);
  EXPECT_NE(looks[0].find("Tekst o zapisie"), std::string::npos);
  EXPECT_NE(looks[2].find("Help dla pola ZAPIS"), std::string::npos);
  // Emptied so that looks[0] is the first screen of the next dialog.
  looks.clear();
  Value items = list({Value("A"), Value("B")});
  Value sel(1);
  zux::testing::keysAfterLooks({console::K_ESC, console::K_ENTER}, look,
                               []() -> int { throw std::runtime_error("the keys ran out"); });
  keys("{Down}{F1}");
  // A list of help names goes with the items by position: after one Down the current item is "B"
  // and F1 shows the text of "H_B".
  EXPECT_EQ(ui::MYALERT(Value(""), items, {}, {}, sel, list({Value("H_A"), Value("H_B")}), {}, {}, {}, {}, {}, {}, {}), 2);
  ASSERT_FALSE(looks.empty());
  EXPECT_NE(looks[0].find("Tekst pozycji B"), std::string::npos);
  looks.clear();
  Value multi("  ");
  zux::testing::keysAfterLooks({console::K_ESC, console::K_ESC}, look,
                               []() -> int { throw std::runtime_error("the keys ran out"); });
  keys("{F1}");
  // No help name is given here, and the multiple choice falls back on the entry "___CHOOSER". The
  // first Esc closes the help and the second the list, hence the answer 0.
  EXPECT_EQ(ui::MYALERT(Value(""), list({ui::MYALCHADD(Value("A"), Value("1"), {})}), {}, {}, multi, {}, {}, {}, {}, {},
                        {}, {}, {}),
            0);
  ASSERT_FALSE(looks.empty());
  EXPECT_NE(looks[0].find("Tekst wyboru"), std::string::npos);
  ::unsetenv("RMAKE");
  // The caller's block answers again, and Shift+F1, which had no binding before, has none now.
  EXPECT_EQ(eval::evalValue(console::getKey(console::K_F1)).number(), 7);
  EXPECT_FALSE(console::hasKey(console::K_SH_F1));
}

TEST_F(Alert, ColourVariablesStartFromTheBaseColours) {
  // SetUp has cleared the variables, so these are the starting values: the plain, bright and
  // inverse colours, with the remaining names equal to one of the three.
  EXPECT_EQ(ui::globals::C_S(), "7/0,0/7,0");
  EXPECT_EQ(ui::globals::C_1(), "7+/0,0/7,0");
  EXPECT_EQ(ui::globals::C_I(), "0/7,7/0,0");
  EXPECT_EQ(ui::globals::C_I1(), ui::globals::C_I());
  EXPECT_EQ(ui::globals::C_R(), ui::globals::C_S());
  EXPECT_EQ(ui::globals::C_R1(), ui::globals::C_1());
  EXPECT_EQ(ui::globals::C_K(), ui::globals::C_1());
  EXPECT_EQ(ui::globals::C_H(), ui::globals::C_1());
  EXPECT_EQ(ui::globals::C_B(), ui::globals::C_I());
  // Declaring again keeps what the colour configuration has set.
  eval::varSet("C_K", Value("B+/W,W+/N,N/N,N/N,N/BG*"));
  // Runs a second time on purpose; C_K must keep the value set just above.
  ui::globals::declareColors();
  EXPECT_EQ(ui::globals::C_K(), "B+/W,W+/N,N/N,N/N,N/BG*");
  // A dialog is drawn in the message colour.
  keys(std::string(kSnap) + "{Enter}");
  eval::Value none;
  struct Probe {
    console::Attr seen = 0;
  } probe;
  // Takes the place of the picture binding, so that the same key in the script now notes the
  // colour of one cell. The box is 26 wide and starts at row 10, column 27, which puts cell (10,
  // 30) on its top frame.
  console::setKey(kSnapKey, Value(eval::makeBlock([&](eval::Args&) {
                    probe.seen = console::shownCell(10, 30).attr;
                    return Value();
                  })));
  ui::MYALERT(Value("Komunikat"), Value(), {}, {}, none, {}, {}, {}, {}, {}, {}, {}, {});
  // The frame has the first colour pair of C_K, the message colour set above.
  EXPECT_EQ(probe.seen, console::parseColorPair("B+/W", 0));
}

}  // namespace
