// Fields that take their values from a table or from array rows: the table
// drop-down list, the combo fields, the record lists that fill a field, and the
// field lookup through the table browse.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/console/keys.hpp"
#include "platform/xbase/area.hpp"
#include "screen_rows.hpp"
#include "ui/browse.hpp"
#include "ui/form.hpp"
#include "ui/lookups.hpp"
#include "table_fixture.hpp"

using namespace zux;
using namespace zux::literals;
using console::GetPtr;
using eval::Value;
namespace fs = std::filesystem;

namespace {

using uitest::fn;
using uitest::var;
using uitest::Var;
Value blockOf(const char* text) { return Value(eval::compileBlock(text)); }
Value arr(std::vector<Value> v) { return Value::array(std::move(v)); }

class Lookup : public uitest::TableScreen {
 protected:
  void SetUp() override {
    TableScreen::SetUp();
    console::Get::setInsertMode(false);
    ui::READEXIT(false);
  }
  void TearDown() override {
    console::setKey(ui::test::kSnapKey, Value());
    TableScreen::TearDown();
  }
};

TEST_F(Lookup, TableDropDownShowsTheRecordAndListsItsScope) {
  xbase::Area& a = table(300);
  Value key = blockOf("KOD"), name = blockOf("NAZWA");
  auto v = var(Value("K0015"));
  EXPECT_EQ(ui::DDDBDISPLAY(v, key, name, Value(1), Value(1), ""), "[nazwa 15       ]v");
  // A value outside the scope takes the scope's first key; an empty scope blanks it.
  EXPECT_EQ(ui::DDDBDISPLAY(v, key, name, Value(1), Value(1), "K002"), "[nazwa 20       ]v");
  EXPECT_EQ(v->v.text(), "K0020");
  EXPECT_EQ(ui::DDDBDISPLAY(v, key, name, Value(1), Value(1), "X"), "[               ]v");
  EXPECT_EQ(v->v.text(), "     ");

  // The list: ten rows of the scope K001*, the current value in the middle.
  // The variable holds the code after the prefix (the last digit).
  Value digit = blockOf("SUBSTR(KOD, 5, 1)");
  v->v = Value("5");
  auto g = ui::GETNEW(3, 10, v, "KOD");
  keys(std::string(ui::test::kSnap) + "{Down}{Enter}");
  EXPECT_TRUE(ui::DDDBEDIT(*g, v, digit, name, Value(1), Value(1), "K001"));
  EXPECT_EQ(v->v.text(), "6");
  EXPECT_EQ(ui::ext(*g, ui::EXT_CURRENT).text(), "6");
  EXPECT_EQ(told.snaps.rows(4, 15, 10, 19), (std::vector<std::string>{
                                           "┌────────────────┐"_cp,
                                           "│nazwa 10        │"_cp,
                                           "│nazwa 11        │"_cp,
                                           "│nazwa 12        │"_cp,
                                           "│nazwa 13        │"_cp,
                                           "│nazwa 14        │"_cp,
                                           "│nazwa 15        │"_cp,
                                           "│nazwa 16        │"_cp,
                                           "│nazwa 17        │"_cp,
                                           "│nazwa 18        │"_cp,
                                           "│nazwa 19        │"_cp,
                                           "└────────────────┘"_cp,
                                       }));
  EXPECT_EQ(row(5, 10), "");  // the window is gone
  struct Case {
    const char* keys;
    const char* code;
  } cases[] = {{"{Home}{Enter}", "0"}, {"{End}{Enter}", "9"},      {"{PgUp}{Enter}", "0"},
               {"{PgDn}{Enter}", "9"}, {"{Up}{Up}{Enter}", "7"}, {"{Down}{Esc}", "7"}};
  for (const Case& c : cases) {
    keys(c.keys);
    ui::DDDBEDIT(*g, v, digit, name, Value(1), Value(1), "K001");
    EXPECT_EQ(v->v.text(), c.code) << c.keys;
  }
  // An empty scope only sounds the tone.
  int before = tones();
  EXPECT_FALSE(ui::DDDBEDIT(*g, v, digit, name, Value(1), Value(1), "X"));
  EXPECT_EQ(tones(), before + 1);
  (void)a;
}

TEST_F(Lookup, ComboOverTheTableInAForm) {
  table(300);
  auto kod = var(Value("     "));
  Value key = blockOf("KOD"), name = blockOf("NAZWA");
  auto make = [&](bool mustExist) {
    ui::ButtonSpec s;
    s.kind = ui::BT_COMBO;
    s.row = 2;
    s.col = 0;
    s.helpName = "KOMBI";
    s.caption = Value(fn([&](eval::Args&) {
      return Value(ui::CBDBDISPLAY(kod, key, key, Value(1), Value(1), "", false, name, "KOMBI"));
    }));
    s.action = fn([&, mustExist](eval::Args& a) {
      Value cols = arr({arr({Value("Kod"), Value("KOD")}), arr({Value("Nazwa"), Value("NAZWA")})});
      return Value(ui::CBDBEDIT(*a[0].as<console::Get>(), kod, key, key, cols, Value(1), "", mustExist, {}, name,
                                false));
    });
    return ui::BUTTONNEW(s);
  };
  // A typed code that exists: the variable gets the key, the description shows.
  keys("K0007{Enter}");
  ui::READMODAL({make(true)});
  EXPECT_EQ(kod->v.text(), "K0007");
  EXPECT_EQ(row(2), "K0007» nazwa 7"_cp);
  // A code outside the table is refused while it must exist; Esc leaves.
  keys("K9999{Enter}" + std::string(uitest::kTold) + "{Esc}");
  ui::READMODAL({make(true)});
  ASSERT_EQ(told.count(), 1u);
  EXPECT_TRUE(told.shows(0, "Wartość spoza listy"_cp));
  EXPECT_EQ(kod->v.text(), "K0007");
  // Tab opens the table browse at the typed code; the choice fills the field.
  kod->v = Value("     ");
  keys("K0040{Tab}{Down}{Enter}{Enter}");
  ui::READMODAL({make(true)});
  EXPECT_EQ(kod->v.text(), "K0041");
  EXPECT_EQ(row(2), "K0041» nazwa 41"_cp);
  // Not required to exist: the typed code stays as the field's value.
  kod->v = Value("     ");
  auto free = make(false);
  keys("AB{Enter}");
  ui::READMODAL({free});
  EXPECT_EQ(ui::ext(*free, ui::EXT_CURRENT).text(), "AB");
  EXPECT_EQ(kod->v.text(), "AB");
}

TEST_F(Lookup, ComboOverArrayRows) {
  Value rows = arr({arr({Value("PLN"), Value("złoty"_cp)}), arr({Value("EUR"), Value("euro")}),
                    arr({Value("USD"), Value("dolar")})});
  auto cur = var(Value("EUR"));
  EXPECT_EQ(ui::CBARDISPLAY(cur, rows, 1, {}, false, 2, ""), "EUR» euro "_cp);  // as wide as "złoty"
  cur->v = Value("CHF");
  EXPECT_EQ(ui::CBARDISPLAY(cur, rows, 1, {}, true, 2, ""), "PLN» złoty"_cp);
  EXPECT_EQ(cur->v.text(), "PLN");
  ui::ButtonSpec s;
  s.kind = ui::BT_COMBO;
  s.row = 2;
  s.caption = Value(fn([&](eval::Args&) { return Value(ui::CBARDISPLAY(cur, rows, 1, {}, false, 2, "")); }));
  s.action = fn([&](eval::Args& a) {
    Value cols = arr({arr({Value("Kod"), Value("1")}), arr({Value("Nazwa"), Value("2")})});
    return Value(ui::CBAREDIT(*a[0].as<console::Get>(), cur, rows, 1, {}, cols, true, {}, 2));
  });
  keys("USD{Enter}");
  ui::READMODAL({ui::BUTTONNEW(s)});
  EXPECT_EQ(cur->v.text(), "USD");
  keys("{Tab}{Up}{Enter}{Enter}");
  ui::READMODAL({ui::BUTTONNEW(s)});
  EXPECT_EQ(cur->v.text(), "EUR");
  EXPECT_EQ(row(2), "EUR» euro"_cp);
}

TEST_F(Lookup, RecordListForAField) {
  xbase::Area& a = table(300);
  a.goTo(200);
  ui::DbList l;
  l.bLine = blockOf("KOD + ' ' + NAZWA");
  l.header = "Kod   Nazwa";
  l.title = "Kontrahenci";
  // Nothing under the prefix, exactly one, or a list.
  l.prefix = "X";
  EXPECT_EQ(ui::MYDBLIST(l), 3);
  EXPECT_EQ(a.recno(), 200u);
  l.prefix = "K0300";
  EXPECT_EQ(ui::MYDBLIST(l), 2);
  EXPECT_EQ(a.recno(), 300u);
  l.prefix = "K00";
  l.bSum = blockOf("1");
  l.bSumText = blockOf("{|n| 'Razem: ' + LTRIM(STR(n))}");
  keys(std::string(ui::test::kSnap) + "{Down}{Down}{Enter}");
  EXPECT_EQ(ui::MYDBLIST(l), 1);
  EXPECT_EQ(a.recno(), 3u);
  auto shot = told.snaps.rows(0, 24);
  std::string all;
  for (auto& r : shot) all += r + "\n";
  EXPECT_NE(all.find("Kod   Nazwa"), std::string::npos);
  EXPECT_NE(all.find("K0001 nazwa 1"), std::string::npos);
  EXPECT_NE(all.find("K0017 nazwa 17"), std::string::npos);  // seventeen rows at most
  EXPECT_EQ(all.find("K0018 nazwa 18"), std::string::npos);
  EXPECT_NE(all.find("Razem: 99"), std::string::npos);
  // Esc gives the record back; the typed text is sought within the prefix.
  a.goTo(250);
  keys("{Down}{Esc}");
  EXPECT_EQ(ui::MYDBLIST(l), 0);
  EXPECT_EQ(a.recno(), 250u);
  l.searchLen = 2;
  keys("5{Enter}");
  EXPECT_EQ(ui::MYDBLIST(l), 1);
  EXPECT_EQ(a.recno(), 50u);
  int before = tones();
  keys("x{Enter}");  // nothing begins with K00X: refused, the list stays at its first record
  EXPECT_EQ(ui::MYDBLIST(l), 1);
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_EQ(tones(), before + 1);
  // By record number, and through the evaluator by name.
  keys("{End}{Enter}");
  EXPECT_EQ(ui::MYDBCHOOSE(l, Value("K00")), 99);
  ui::registerLookupFunctions();
  keys("{Esc}");
  EXPECT_EQ(eval::evaluate("MYDBCHOOSE({|| KOD}, '', NIL, 'K01')").number(), 0);
}

TEST_F(Lookup, ValueBlockAndSearchOfAField) {
  table(300);
  auto kod = var(Value("K002 "));
  auto g = ui::GETNEW(2, 0, kod, "KOD");
  ui::GETCARGOPREPARE(g, "", "Konto");
  ui::DbList l;
  l.bLine = blockOf("KOD + ' ' + NAZWA");
  l.alwaysAsk = true;
  keys(std::string(ui::test::kSnap) + "{Down}{Enter}");
  EXPECT_TRUE(ui::MYDBDEFAULT(*g, blockOf("KOD"), l, Value("")));
  EXPECT_EQ(kod->v.text(), "K0021");
  std::string all;
  for (auto& r : told.snaps.rows(0, 24)) all += r + "\n";
  EXPECT_NE(all.find("Podpowiedź dla Konto K002"_cp), std::string::npos) << all;
  // The search acts on Enter only; nothing in range is told.
  console::setLastKey(console::K_DOWN);
  std::size_t before = told.count();
  EXPECT_TRUE(ui::MYDBSEARCH(*g, l, Value("X")));
  console::setLastKey(console::K_ENTER);
  keys(uitest::kTold);
  EXPECT_TRUE(ui::MYDBSEARCH(*g, l, Value("X")));
  ASSERT_EQ(told.count(), before + 1);
  EXPECT_TRUE(told.shows(before, "Brak danych dla podanego zakresu Konto K0021"));
  // A record taken leaves the form.
  console::setLastKey(console::K_ENTER);
  kod->v = Value("K003 ");
  keys("{Enter}");
  EXPECT_TRUE(ui::MYDBSEARCH(*g, l, Value("")));
  EXPECT_EQ(g->exitState, console::GE_ESCAPE);
}

TEST_F(Lookup, FieldLookupThroughTheTableBrowse) {
  xbase::Area& a = table(300);
  auto kod = var(Value("K0042"));
  auto g = ui::GETNEW(2, 0, kod, "KOD");
  Value cols = arr({arr({Value("Kod"), Value("KOD")}), arr({Value("Nazwa"), Value("NAZWA")})});
  Value seek = arr({Value(""), Value(), Value(1), Value(), Value(1), blockOf("KOD")});
  keys("{Down}{Enter}");
  EXPECT_TRUE(ui::MYLISTBOX(*g, {}, {}, {}, {}, cols, seek));
  EXPECT_EQ(kod->v.text(), "K0043");
  keys("{Esc}");
  EXPECT_FALSE(ui::MYLISTBOX(*g, {}, {}, {}, {}, cols, seek));
  EXPECT_EQ(kod->v.text(), "K0043");
  EXPECT_EQ(a.order(), 1);
}

TEST_F(Lookup, WithoutATableOrRowsNothingBreaks) {
  // No table open in the work area, no rows in the array: no window, no crash.
  auto v = var(Value("AB"));
  auto g = ui::GETNEW(2, 0, v, "KOD");
  Value key = blockOf("'x'");
  EXPECT_EQ(ui::DDDBDISPLAY(v, key, key, Value(1), Value(1), ""), "[]v");
  int before = tones();
  EXPECT_FALSE(ui::DDDBEDIT(*g, v, key, key, Value(1), Value(1), ""));
  EXPECT_EQ(tones(), before + 1);
  ui::DbList l;
  l.bLine = key;
  EXPECT_EQ(ui::MYDBLIST(l), 3);
  EXPECT_EQ(ui::MYDBCHOOSE(l, Value("")), 0);
  Value none = Value::newArray();
  EXPECT_EQ(ui::CBARDISPLAY(v, none, 1, {}, true, 2, ""), "AB» "_cp);
  keys("{Down}{Enter}");
  Value cols = arr({arr({Value("Kod"), Value("1")})});
  Value seek = arr({Value(""), Value(""), Value(1)});
  EXPECT_EQ(ui::TAVOABROWSE({}, {}, {}, {}, cols, seek, Value("Pusto"), none), 0);
  EXPECT_EQ(row(10), "");
}

TEST(BrowseGeometry, CentredWindowFromContentAndRows) {
  zux::console::openHeadless(25, 80);
  int t = 0, l = 0, b = 0, r = 0;
  ui::UST_WSP(40, 5, 1, 0, t, l, b, r);
  EXPECT_EQ((std::vector<int>{t, l, b, r}), (std::vector<int>{8, 19, 21, 60}));
  ui::UST_WSP(200, 0, 0, 0, t, l, b, r);  // wider than the screen; no rows
  EXPECT_EQ((std::vector<int>{t, l, b, r}), (std::vector<int>{11, 0, 19, 79}));
  int lines = 0, width = 0;
  auto h = ui::FRMHEAD("Nagłówek;druga linia"_cp, lines, width);
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(width, 11);
  zux::console::closeConsole();
}

}  // namespace
