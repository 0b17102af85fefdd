// The callback register end to end on the headless screen (key script in,
// screen rows out), its scope rules, the mouse tests and the pick list.
#include <gtest/gtest.h>

#include "callback_fixture.hpp"
#include "platform/console/picture.hpp"
#include "platform/xbase/area.hpp"

namespace zux::registers::test {
namespace {

// The fixture's suffix TP answers all ten names the helper can ask for. XX starts with only the
// five that need no right to change data, so the helper reports the other five in the order it
// asks for them.
TEST_F(CallbackTest, EveryCallbackTheBarReachesIsRegistered) {
  EXPECT_TRUE(unregisteredCallbacks("TP").empty());
  for (const char* name : {"Ds_XX", "nagXX", "Str_XX", "grupXX", "SzukXX"})
    eval::registerFunction(name, [](eval::Args&) { return Value(); });
  EXPECT_EQ(unregisteredCallbacks("XX"), (std::vector<std::string>{"Us_XX", "Gt_XX", "Sp_XX", "Rp_XX", "Kas_XX"}));
  // A lower digit grants more: SetUp's '0' passes the level 4 test, '5' fails it, and the helper
  // then leaves the five names out of its list.
  rights('5');  // without right 4 the register adds, changes and deletes nothing
  EXPECT_TRUE(unregisteredCallbacks("XX").empty());
}

TEST_F(CallbackTest, StartsOnTheScopesFirstPageWithTheMarks) {
  lineTable(8);
  // The snapshot key comes before Esc, so the rows are captured while the list is still open and
  // waiting for a key.
  keys(std::string(kSnap) + "{esc}");
  Snaps snaps;
  snaps.install();
  run();
  ASSERT_EQ(snaps.shots.size(), 1u);
  // Column 0 is blank, the current record's mark stands at the box's left edge in column 1, and
  // Ds_TP writes from column 2.
  EXPECT_EQ(snaps.at(0, 10).substr(0, 9), " >1 poz 1");
  EXPECT_EQ(snaps.at(0, 14).substr(0, 8), "  5 poz ");
  // Column 61 is just right of the box, whose right edge is 60. Snapshot rows lose their trailing
  // blanks, so the mark must also be the last character of the row.
  EXPECT_EQ(snaps.at(0, 14).substr(61), "\xaf");  // more below
  EXPECT_EQ(snaps.at(0, 2).substr(0, 6), "Szukaj");
  EXPECT_EQ(calls.front(), "nag");
  EXPECT_EQ(count("Str_:M"), 1);
}

TEST_F(CallbackTest, AddRepeatsUntilEscAndOnceWithDopi) {
  lineTable(3);
  // D opens the first entry, each Enter saves one line and opens another, the first Esc gives up
  // the third entry and the second closes the register.
  keys("D{enter}{enter}{esc}{esc}");
  run();
  int added = 0;
  for (const std::string& c : calls)
    if (c.size() > 2 && c.substr(c.size() - 2) == ":D" && c.rfind("Ds_", 0) == 0) ++added;
  EXPECT_EQ(added, 2);
  // Three lines of D001, two of D002 and two added. The table is not rebuilt before the second
  // run, so its line adds to these seven.
  EXPECT_EQ(lines().size(), 3u + 2u + 2u);

  calls.clear();
  eval::varSet("Dopi", Value(true));
  // With Dopi set, the entry form does not come back after the save, so a single Esc already
  // closes the register.
  keys("D{enter}{esc}");
  run();
  EXPECT_EQ(count("Gt_:D"), 1);
  EXPECT_EQ(lines().size(), 3u + 2u + 2u + 1u);
  eval::releaseVar("Dopi");
}

TEST_F(CallbackTest, DeletePreselectsRezygnacja) {
  lineTable(3);
  // Enter takes the preselected answer, which keeps the record. In the second script one step up
  // reaches the answer that deletes.
  keys("K{enter}{esc}");
  run();
  EXPECT_EQ(count("Kas_"), 0);
  EXPECT_EQ(lines().size(), 5u);
  keys("K{up}{enter}{esc}");
  run();
  EXPECT_EQ(count("Kas_"), 1);
  std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "D001 2 poz 2 2.00");
}

TEST_F(CallbackTest, AFailingCheckReturnsToTheEntryForm) {
  lineTable(3);
  // Sp_TP hands these out from the front: false sends the first Enter back to Gt_TP, true lets the
  // second one through to Rp_TP, which therefore writes once.
  checks = {false, true};
  keys("A{enter}{enter}{esc}");
  run();
  EXPECT_EQ(count("Gt_:A"), 2);
  EXPECT_EQ(count("Rp_:A"), 1);
  EXPECT_EQ(lines()[0], "D001 1 zmieniony 1.00");
}

TEST_F(CallbackTest, AnEmptyScopeChangesAndDeletesNothing) {
  lineTable(3);
  CallbackDefinition d = definition();
  d.scope = Value(eval::compileBlock("{|| 'D009'}"));
  // No key begins with D009, so neither letter may open anything. Us_ would be a sign of an edit
  // begun, Kas_ of a deletion.
  keys("AK{esc}");
  run(d);
  EXPECT_EQ(count("Us_"), 0);
  EXPECT_EQ(count("Kas_"), 0);
  EXPECT_GE(count("nag"), 1);
  EXPECT_EQ(lines().size(), 5u);
}

// "F-spec" offers the special functions the user's level allows, and says so
// when there is none.
TEST_F(CallbackTest, SpecialFunctionsFollowTheUsersLevel) {
  lineTable(3);
  rights('5');
  bool ran = false;
  std::string said;
  // This replaces the fixture's handler, which throws when the script runs out. After the lone F
  // it collects the screen text and answers Esc until the message and the register are closed.
  console::setInputEndedHandler([&]() -> int {
    for (int r = 0; r < console::desktopRows(); ++r) said += text::fromUtf8(console::shownRowUtf8(r));
    return console::K_ESC;
  });
  // An entry holds its label, the block to run and the level it needs. Level 3 shuts out a user
  // with digit 5 and admits one with digit 3.
  eval::varSet("FUNSPECX", Value::array({Value::array({Value("Przelicz"), Value(eval::makeBlock([&ran](eval::Args&) {
                                                           ran = true;
                                                           return Value();
                                                         })),
                                                       Value(3)})}));
  keys("F");
  run();
  EXPECT_FALSE(ran);
  EXPECT_NE(said.find("Nie posiadasz uprawnień do funkcji specjalnych!"_cp), std::string::npos);
  rights('3');
  keys("F{enter}{esc}");
  run();
  EXPECT_TRUE(ran);
  eval::releaseVar("FUNSPECX");
}

TEST_F(CallbackTest, WithoutRightFourTheBarHasNoChanges) {
  lineTable(3);
  rights('5');
  keys(std::string(kSnap) + "{esc}");
  Snaps snaps;
  snaps.install();
  run();
  ASSERT_EQ(snaps.shots.size(), 1u);
  EXPECT_EQ(snaps.at(0, 2).find("Dopisz"), std::string::npos);
  EXPECT_EQ(snaps.at(0, 2).find("Kasuj"), std::string::npos);
  // Finding "Grupa" shows that row 2 really holds the bar, so the two missing items are not just
  // the result of an empty row.
  EXPECT_NE(snaps.at(0, 2).find("Grupa"), std::string::npos);
}

TEST_F(CallbackTest, PgDnMovesFifteenWithOneRecordPerPage) {
  lineTable(40);
  keys("{pgdn}{esc}");
  // Five rows per record in a box of five rows leave one record on a page, yet the step is fifteen
  // records: 1 to 16.
  run(definition(10, 14, 5));
  EXPECT_EQ(current(), "D001 16");
  keys("{pgdn}{pgdn}{pgdn}{esc}");  // the third meets the end: "Koniec zbioru."
  run(definition(10, 14, 5));
  EXPECT_EQ(current(), "D001 40");
}

TEST_F(CallbackTest, EndAndHomeStayInTheKeyPrefixScope) {
  lineTable(12);
  keys("{end}{esc}");
  run();
  // The last key in the index is D002 2, so this result shows that End stops at the end of the
  // prefix and not of the file.
  EXPECT_EQ(current(), "D001 12");
  keys("{end}{home}{down}{esc}");
  run();
  EXPECT_EQ(current(), "D001 2");
}

TEST_F(CallbackTest, AClickOnTheEscHintLeavesTheEdit) {
  lineTable(3);
  // With a real entry field open, the click goes through the toolkit's reader. It ends the entry
  // as Esc would, so neither Sp_ nor a write follows.
  readField = true;
  keys("A{click 2 5}{esc}");
  run();
  EXPECT_EQ(count("Gt_:A"), 1);
  EXPECT_EQ(count("Sp_:A"), 0);
  EXPECT_EQ(lines()[0], "D001 1 poz 1 1.00");
}

TEST_F(CallbackTest, AClickOnAListRowMovesThere) {
  lineTable(8);
  keys("{click 13 5}{esc}");
  run();
  EXPECT_EQ(current(), "D001 4");
}

// The scope reads two ways: a block scope is a key prefix (the filter only with
// SETCONJ on), a text scope is decided by the filter alone.
TEST_F(CallbackTest, ScopeRules) {
  lineTable(4);
  ASSERT_TRUE(data::TAVOOPEN(kLines));
  xbase::workspace().select("POZ");
  // ISE_F takes no arguments and judges the current record by S_F and E_F, so both must be set
  // before it is called.
  eval::PrivateScope vars;
  vars.declare("S_F", Value(eval::compileBlock("{|| 'D001'}")));
  vars.declare("E_F", Value("LP > 2"));
  xbase::Area& a = xbase::workspace().area();
  struct Case {
    const char* name;
    Value scope;
    bool conj;
    std::string first;
  };
  const Case cases[] = {
      {"block, prefix only", Value(eval::compileBlock("{|| 'D001'}")), false, "D001 1"},
      {"block with the filter", Value(eval::compileBlock("{|| 'D001'}")), true, "D001 3"},
      {"text: the filter decides", Value("'D001'"), false, "D001 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eval::varSet("S_F", c.scope);
    SETCONJ(c.conj);
    ASSERT_TRUE(SCOPEHOME(c.scope));
    EXPECT_EQ(current(), c.first);
    // The index key is NRDOK+STR(LP,3), so the number is padded to three characters: "D002" and "
    // 1".
    a.seek(Value("D002  1"));
    // D002 1 has LP 1: outside every scope but the filter-free block scope of another prefix.
    EXPECT_FALSE(ISE_F());
    a.seek(Value("D002  2"));
    EXPECT_FALSE(ISE_F()) << "LP 2";
  }
  // With the text scope a record of another document that passes the filter belongs.
  eval::varSet("E_F", Value("LP = 2"));
  eval::varSet("S_F", Value("'D001'"));
  SETCONJ(false);
  a.seek(Value("D002  2"));
  // The record belongs to D002 although the scope text names D001. Only LP = 2 counts here, even
  // with SETCONJ off.
  EXPECT_TRUE(ISE_F());
}

TEST(MouseTests, HitTest) {
  struct Case {
    int row, pos, rows, want;
  };
  // List rows 10..19, a click at `row`.
  const Case cases[] = {
      {12, 2, 1, 0},   // on the current record
      {13, 2, 1, 1},   // the next one
      {10, 2, 1, -2},  // two above
      {14, 1, 2, 1},   // the next record's first row with two rows per record
      {15, 1, 2, 1},   // its second row
      {13, 1, 2, 0},   // the current record's second row
      {25, 1, 1, 0},   // outside the box
  };
  // The result is (row - top) / rows per record, rounded down, minus the zero-based position: row
  // 15 with two rows gives 5 / 2 = 2, less 1 is 1. Zero means either the current record or a click
  // outside the box.
  for (const Case& c : cases)
    EXPECT_EQ(HITTEST(10, 1, 19, 60, c.row, 5, c.pos, c.rows), c.want) << c.row << " " << c.pos << " " << c.rows;
  EXPECT_EQ(MOUSEINLIST(10, 1, 19, 60, 10, 1), 1);
  EXPECT_EQ(MOUSEINLIST(10, 1, 19, 60, 10, 0), 0);
  EXPECT_TRUE(MOUSEINDOWN(19, 61, 19, 61));
  EXPECT_FALSE(MOUSEINUP(19, 61, 10, 61));
}

// ---------------------------------------------------------------------------
// The pick list.

class PickListTest : public CallbackTest {
 protected:
  // 5,000 accounts with Polish letters, indexed by name.
  void accounts() {
    static const std::string stems[] = {"Ąbc"_cp,    "Ćwik"_cp,   "Łódź"_cp, "Śląsk"_cp, "Żabka"_cp,
                                        "Źródło"_cp, "Ósemka"_cp, "Abc",     "Zet",      "Mąka"_cp};
    // A workspace of its own builds the table in exclusive mode and closes it, so that the shared
    // workspace can then open the same file.
    xbase::Workspace ws;
    xbase::Workspace::create(file("KONTA.DBF"), {{"NAZWA", 'C', 20, 0}});
    xbase::Area& k = ws.use(file("KONTA.DBF"), {.alias = "KONTA", .share = xbase::Share::Exclusive});
    for (int i = 0; i < 5000; ++i) {
      char num[8];
      std::snprintf(num, sizeof num, "%04d", i);
      std::string name = stems[i % 10];
      // Names are stored in capitals, byte by byte in code page 852. The cast keeps letters above
      // 127 from turning into negative values.
      for (char& ch : name) ch = static_cast<char>(console::upper852(static_cast<unsigned char>(ch)));
      name += std::string(" ") + num;
      k.append();
      k.put("NAZWA", Value(name));
    }
    k.createIndex(file("KONTA.NTX"), {.key = xbase::compileExpression("NAZWA")});
    ws.closeAll();
    xbase::Workspace& mine = xbase::workspace();
    mine.select(50);
    xbase::Area& a = mine.use(file("KONTA.DBF"), {.alias = "KONTA", .share = xbase::Share::Shared});
    a.addIndex(file("KONTA.NTX"));
    // Makes the name index the active order, which the incremental search moves through.
    a.setOrder(1);
    eval::registerFunction("Ds_KT", [](eval::Args& a) {
      console::say(int(a[0].number()), 10, xbase::workspace().area().get("NAZWA").text());
      return Value();
    });
  }
  static eval::Args pickArgs(const Value& scope) {
    return eval::Args{Value(5), Value(10), Value(15), Value(40), scope, Value(), Value("KT"), Value(), Value(0),
                      Value(true), Value("Nazwa"), Value(false), Value(true), Value(10), Value(10)};
  }
};

TEST_F(PickListTest, IncrementalSearchInCodePage852) {
  accounts();
  // No name begins with ŻAX, so the x must not move the list away from the ŻA match that Enter
  // then picks.
  keys(text::toUtf8("żax{enter}"_cp));
  EXPECT_EQ(EWIDTAB(pickListFrom(pickArgs(Value("")))), 1);
  std::string name = xbase::workspace().area().get("NAZWA").text();
  // Two bytes are two letters in code page 852. In UTF-8 the Ż alone would take both.
  EXPECT_EQ(name.substr(0, 2), "ŻA"_cp) << text::toUtf8(name);
  keys(text::toUtf8("łó{esc}"_cp));
  EXPECT_EQ(EWIDTAB(pickListFrom(pickArgs(Value("")))), 0);
}

TEST_F(PickListTest, AnEmptyScopeSaysBrakPozycji) {
  accounts();
  bool told = false;
  console::setInputEndedHandler([&]() -> int {
    for (int r = 0; r < console::desktopRows(); ++r)
      if (console::shownRowUtf8(r).find("Brak pozycji.") != std::string::npos) told = true;
    return console::K_ESC;
  });
  // With an empty script the first wait for a key already calls the handler, which looks for the
  // message on the screen and answers Esc.
  keys("");
  EXPECT_EQ(EWIDTAB(pickListFrom(pickArgs(Value(eval::compileBlock("{|| 'QQQ'}"))))), 0);
  EXPECT_TRUE(told);
}

}  // namespace
}  // namespace zux::registers::test
