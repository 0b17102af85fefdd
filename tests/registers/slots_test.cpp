// The event slots (prolog, default, epilog and lOk), BLCHANGE and CLEARBLOCK,
// SETEXIT, and the keys of the bar menu.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <stdexcept>
#include <thread>

#include "form_fixture.hpp"
#include "support/help_table.hpp"

namespace zux::registers::test {
namespace {

using eval::Args;

// Checks which blocks of an event run, and in what order, by installing recording blocks and
// comparing the shared log with the expected names. A test installs recorders with BLCHANGE, calls
// the matching F_ function and then reads both its result and the log. CLEARBLOCK resets the slots
// but not the log, so the log is cleared by hand before each new round. The tests of SETEXIT and
// the bar menu queue their keys before the call that will read them, then look at return values,
// by-reference arguments and screen rows.
class Slots : public FormTest {
 protected:
  // A block that logs its name and, when told, sets lOk (at `okAt`, or the last argument).
  Value recorder(const std::string& name, std::optional<bool> setOk = std::nullopt, int okAt = -1) {
    // The block keeps a pointer to the fixture and appends to its log, so it must not run once the
    // test object is gone. The name and flags are copied.
    return Value(eval::makeBlock([this, name, setOk, okAt](Args& a) {
      log.push_back(name);
      // `okAt` counts from zero: with four arguments, -1 means index 3. The size check comes first
      // because size() - 1 would wrap around on an empty list. Without `setOk` the incoming lOk
      // stays as it was.
      if (setOk && a.size() > 0) a.set(okAt >= 0 ? std::size_t(okAt) : a.size() - 1, Value(*setOk));
      return Value();
    }));
  }
  std::vector<std::string> log;
};

TEST_F(Slots, APrologRefusingSkipsTheDefaultAndTheEpilogStillRuns) {
  tables({{"D001", "Faktura"}}, {{"D001", 1, "Towar A", 10}});
  ASSERT_TRUE(data::TAVOOPEN(kLines));
  struct Case {
    int event;
    std::function<bool()> run;
    // Event 29 names index 3 because a write to the last argument would miss its lOk.
    int okAt = -1;  // where lOk stands in the prolog's arguments (-1 last)
  } cases[] = {
      {1, [] { return F_OPEN(kLines, 1); }},
      {2, [] { return F_ASSIGN(); }},
      {4, [] { return F_LOAD(); }},
      {5, [] { return F_CURRENT(); }},
      {6, [] { return F_DRAW(); }},
      {7, [] { return F_DISP(3); }},
      {9, [] { return F_GET(3, 1); }},
      {10, [] { return F_NEXT(); }},
      {11, [] { return F_PREVIOUS(); }},
      {12, [] { return F_APPE(); }},
      {13, [] { return F_UPDATE(); }},
      {14, [] { return F_REPLACE(2); }},
      {15, [] { return F_DELE(); }},
      {16, [] { return F_HOME(); }},
      {17, [] { return F_END(); }},
      {18, [] {
         Value mode(1);
         return F_IMAGE(mode);
       }},
      {19, [] { return F_CLOSE(); }},
      {20, [] { return F_NREDISP(); }},
      {21, [] { return F_SWITCH(); }},
      {22, [] { return F_UP(); }},
      {23, [] { return F_DOWN(); }},
      {24, [] { return F_TSWITCH(); }},
      {25, [] { return F_REDISP(); }},
      {26, [] { return F_PRINT(); }},
      {28, [] { return F_MISCELL(); }},
      {29, [] { return F_GROUP(); }, 3},
      {30, [] { return F_FILTER(); }},
      {31, [] { return F_ORDER(); }},
      {32, [] { return F_GETTRACE(); }},
      {33, [] { return F_SETTRACE(); }},
  };
  // Every event is run twice with the same three recorders. Only the prolog differs, so a change
  // in result or log comes from lOk alone.
  for (const Case& c : cases) {
    SCOPED_TRACE("event " + std::to_string(c.event));
    // Takes out the recorders of the previous row, which would otherwise stay on their event and
    // could add names to this row's log.
    CLEARBLOCK();
    log.clear();
    BLCHANGE(c.event, recorder("prolog", false, c.okAt), recorder("default"), recorder("epilog"));
    EXPECT_FALSE(c.run());
    EXPECT_EQ(log, (std::vector<std::string>{"prolog", "epilog"}));
    CLEARBLOCK();
    log.clear();
    // This prolog never touches lOk, yet the default runs and the call gives true: for these
    // events lOk starts out true.
    BLCHANGE(c.event, recorder("prolog"), recorder("default"), recorder("epilog"));
    EXPECT_TRUE(c.run());
    EXPECT_EQ(log, (std::vector<std::string>{"prolog", "default", "epilog"}));
  }
  // After a record is displayed (event 8) the epilog runs only while lOk holds.
  CLEARBLOCK();
  log.clear();
  // The nil default leaves that part of the slot alone. The expected log is the reverse of the
  // events above, where a refusal still let the epilog run.
  BLCHANGE(8, recorder("prolog", false), Value(), recorder("epilog"));
  EXPECT_FALSE(F_SUPDISP(3));
  EXPECT_EQ(log, (std::vector<std::string>{"prolog"}));
}

TEST_F(Slots, TheSearchDefaultRunsOnlyWhenThePrologSetsLOkTrue) {
  for (bool agree : {false, true}) {
    CLEARBLOCK();
    log.clear();
    // Here a prolog that leaves lOk alone gets false back and no default, so lOk starts out false
    // for event 27, unlike the events in the table above.
    BLCHANGE(27, agree ? recorder("prolog", true) : recorder("prolog"), recorder("default"), recorder("epilog"));
    EXPECT_EQ(F_FIND(), agree);
    EXPECT_EQ(log, agree ? (std::vector<std::string>{"prolog", "default", "epilog"})
                         : (std::vector<std::string>{"prolog", "epilog"}));
  }
}

TEST_F(Slots, BlchangeGivesThePreviousSlotAndLeavesNilPartsAndClearblockRestoresTheStart) {
  CLEARBLOCK();
  Value p1 = recorder("p1"), d2 = recorder("d2"), e1 = recorder("e1"), p3 = recorder("p3");
  // Each call returns the slot as it stood before that call, so `start` holds the initial blocks
  // and the effect of a change shows only in the next result. They are kept for the comparison
  // after CLEARBLOCK.
  Value start = BLCHANGE(10, p1, Value(), e1);
  ASSERT_TRUE(start.isArray());
  const auto& s = start.array()->items;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_TRUE(s[0].isBlock());
  EXPECT_TRUE(s[1].isBlock());
  EXPECT_TRUE(s[2].isBlock());
  Value second = BLCHANGE(10, Value(), d2, Value());
  EXPECT_EQ(second.array()->items[0].block(), p1.block());
  EXPECT_EQ(second.array()->items[1].block(), s[1].block());  // the default as it was
  EXPECT_EQ(second.array()->items[2].block(), e1.block());
  // The three blocks as one array.
  Value third = BLCHANGE(10, Value::array({p3, Value(), Value()}), Value(), Value());
  EXPECT_EQ(third.array()->items[1].block(), d2.block());
  // With nil in every part the call changes nothing and serves as a plain read: p3 from the array,
  // d2 and e1 from the earlier calls.
  Value now = BLCHANGE(10, Value(), Value(), Value());
  EXPECT_EQ(now.array()->items[0].block(), p3.block());
  EXPECT_EQ(now.array()->items[1].block(), d2.block());
  EXPECT_EQ(now.array()->items[2].block(), e1.block());
  CLEARBLOCK();
  Value back = BLCHANGE(10, Value(), Value(), Value());
  // Compares the blocks themselves, not what they do, so the very same initial blocks have to come
  // back.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(back.array()->items[i].block(), s[i].block()) << i;
  // There is no event 3.
  EXPECT_TRUE(BLCHANGE(3, p1, Value(), Value()).isNil());
}

TEST_F(Slots, SetexitTakesZeroToThreeAndSaysWhatElseIsWrong) {
  Snaps snaps;
  snaps.install();
  struct Case {
    Value code;
    bool ok;
  } cases[] = {{Value(0), true},   {Value(1), true},  {Value(2), true},      {Value(3), true},     {Value(4), false},
               {Value(-1), false}, {Value(1.5), false}, {Value("1"), false}, {Value(), false}};
  for (const Case& c : cases) {
    // Starts each row from a known code, so that a refused value can be shown to have left 3 in
    // place.
    SETEXIT(Value(3));
    snaps.shots.clear();
    // A refusal shows a message that waits for a key. The queued keys first take a picture of it
    // and then close it; an accepted code needs none.
    keys(c.ok ? std::string() : std::string(kSnap) + "{Enter}");
    EXPECT_EQ(SETEXIT(c.code), c.ok) << eval::A2S(c.code);
    if (c.ok) {
      EXPECT_EQ(GETEXIT().number(), c.code.number());
      EXPECT_TRUE(snaps.shots.empty());
    } else {
      EXPECT_EQ(GETEXIT().number(), 3);  // unchanged
      ASSERT_EQ(snaps.shots.size(), 1u);
      bool told = false;
      for (const std::string& r : snaps.shots[0]) told |= r.find("Błędny parametr"_cp) != std::string::npos;
      EXPECT_TRUE(told);
    }
  }
}

TEST_F(Slots, TheBarMenuKeys) {
  Value items = Value::array({Value("Szukaj"), Value("Następny"_cp), Value("Poprzedni"), Value("Dopisz"),
                              Value("Aktualizuj"), Value("Kasuj"), Value("Różne"_cp), Value("Wydrukuj"),
                              Value("F-spec"), Value("Zakończ"_cp)});
  Value help = Value::array({Value("_L_SZUKAJ"), Value("_L_NAST")});
  // A hot key hands the form over by the bar code it gets by reference.
  console::setKey(console::K_F5, Value(eval::makeBlock([](Args& a) {
                    // Index 3 is the fourth argument. The 23 written there becomes the result of
                    // EWCHOICE, as the {F5} row below expects.
                    a.set(3, Value(23));
                    return Value();
                  })));
  // Left from item 1 wraps to 10, and ten steps right through ten items end on 1 again. A first
  // letter chooses at once, in either case. On the bar "Szukaj" fills columns 0-5, "Następny" 7-14
  // and "Poprzedni" 16-24, so column 7 hits item 2 and column 17 item 3. A single click only
  // highlights, hence its {Enter}; a double click chooses.
  struct Case {
    const char* keys;
    int code;
    int current;  // the highlighted item afterwards
  } cases[] = {
      {"{Enter}", 1, 1},          {"{Left}{Enter}", 10, 10},   {"{Right*10}{Enter}", 1, 1}, {"{Right}{Right}{Enter}", 3, 3},
      {"n", 2, 2},                {"Z", 10, 10},               {"{F2}", 19, 1},            {"{Right}{Up}", 11, 2},
      {"{Down}", 12, 1},          {"{Home}", 13, 1},           {"{End}", 14, 1},           {"{PgUp}", 18, 1},
      {"{PgDn}", 17, 1},          {"{Esc}", 0, 1},             {"{DblClick 2 7}", 2, 2},   {"{Click 2 17}{Enter}", 3, 3},
      {"{Key 1007}", 0, 1},       {"{F5}", 23, 1},
  };
  for (const Case& c : cases) {
    // Passed by reference and moved by the keys, so it is set back to the first item for each row.
    int current = 1;
    keys(c.keys);
    EXPECT_EQ(EWCHOICE(2, 0, 1, items, current, std::nullopt, help), c.code) << c.keys;
    EXPECT_EQ(current, c.current) << c.keys;
  }
  // The bar row: every item, one blank apart, the current one in its colour.
  EXPECT_EQ(row(2), "Szukaj Następny Poprzedni Dopisz Aktualizuj Kasuj Różne Wydrukuj F-spec Zakończ"_cp);
  // F1 shows the help of the current item, Shift+F1 (with RMAKE) offers its editor.
  zux::testing::HelpInstallation helpTable({{"_L_NAST", 0, "Następny"_cp, "Przejście do następnego rekordu"_cp}});
  ASSERT_TRUE(helpTable.made());
  ::setenv("RMAKE", "1", 1);
  std::vector<std::string> looks;
  // One look is taken before each key: the help (0), the bar again (1), the editor's offer (2) and
  // the bar before the last Esc (3). Asking for a fifth key throws, so a changed dialogue fails
  // instead of waiting forever.
  zux::testing::keysAfterLooks(
      {console::K_ESC, console::K_SH_F1, console::K_ESC, console::K_ESC},
      [&looks] {
        std::string all;
        for (int r = 0; r < 25; ++r) all += row(r) + "\n";
        looks.push_back(all);
      },
      []() -> int { throw std::runtime_error("the keys ran out"); });
  // Item 2 pairs with the second help name, _L_NAST, the one entry in the help table.
  int current = 2;
  keys("{F1}");
  EXPECT_EQ(EWCHOICE(2, 0, 1, items, current, std::nullopt, help), 0);
  ::unsetenv("RMAKE");
  ASSERT_EQ(looks.size(), 4u);
  EXPECT_NE(looks[0].find("Przejście do następnego rekordu"_cp), std::string::npos);
  EXPECT_NE(looks[2].find("Help dla pola _L_NAST"), std::string::npos);
  // Removes the hot key so that F5 does not reach later tests.
  console::setKey(console::K_F5, Value());
}

TEST_F(Slots, TheBarRowIsKeptPerThread) {
  MW_LINIA(2);
  // With an argument the call sets the row and returns the previous one; without, it only reads.
  EXPECT_EQ(MW_LINIA(5), 2);
  EXPECT_EQ(MW_LINIA(), 5);
  int inThread = -1;
  // A new thread starts from 0 although this one holds 5. The join comes before `inThread` is
  // read.
  std::thread([&] { inThread = MW_LINIA(); }).join();
  EXPECT_EQ(inThread, 0);
  EXPECT_EQ(MW_LINIA(2), 5);
}

}  // namespace
}  // namespace zux::registers::test
