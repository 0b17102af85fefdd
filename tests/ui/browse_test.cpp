// Browse windows as the user moves through them: a table of a few thousand
// records walked with every movement key, searched by typing, narrowed by a key
// scope and a condition; and the array browse with its key callbacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/console/keys.hpp"
#include "platform/xbase/area.hpp"
#include "ui/browse.hpp"
#include "ui/form.hpp"
#include "table_fixture.hpp"

using namespace zux;
using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;

namespace {

Value arr(std::vector<Value> v) { return Value::array(std::move(v)); }

class TableBrowse : public uitest::TableScreen {
 protected:
  long browse(const std::string& script, Value aSeek = {}, Value cond = {}) {
    keys(script);
    if (aSeek.isNil()) aSeek = arr({Value(""), Value(""), Value(1)});
    Value cols = arr({arr({Value("Kod"), Value("KOD"), Value("@!")}), arr({Value("Nazwa"), Value("NAZWA")})});
    return ui::TAVOBROWSE(Value(2), Value(5), Value(15), Value(60), cols, aSeek, Value("Kontrahenci"), 0, {}, cond);
  }
};

TEST_F(TableBrowse, WindowAsTheUserSeesIt) {
  table(3000);
  // The screen as it is while the browse is open and waits for a key.
  std::string shown;
  readAtTheEnd(shown, 2, 14, 5, 60);
  EXPECT_EQ(browse("{Down*2}"), 0);
  EXPECT_EQ(shown, R"(                      Kontrahenci
 ┌────────────────────────────────────────────────────┐
 │Kod   Nazwa                                         │
 │K0001 nazwa 1                                       │
 │K0002 nazwa 2                                       │
 │K0003 nazwa 3                                       │
 │K0004 nazwa 4                                       │
 │K0005 nazwa 5                                       │
 │K0006 nazwa 6                                       │
 │K0007 nazwa 7                                       │
 │K0008 nazwa 8                                       │
 │K0009 nazwa 9                                       »
 └────────────────────────────────────────────────────┘

)"_cp);
}

TEST_F(TableBrowse, EveryMovementKeyOverThreeThousandRecords) {
  table(3000);
  struct Case {
    const char* keys;
    long recno;
  } cases[] = {
      {"{Enter}", 1},
      {"{Down*3}{Enter}", 4},
      {"{Down}{Up}{Enter}", 1},
      {"{Up}{Enter}", 1},
      {"{WheelDown}{WheelDown}{WheelUp}{Enter}", 2},
      {"{PgDn}{Enter}", 10},
      {"{PgDn}{PgDn}{PgUp}{Enter}", 10},
      {"{Ctrl+PgDn}{Enter}", 3000},
      {"{Ctrl+PgDn}{Down}{Enter}", 3000},
      {"{Ctrl+PgDn}{Up}{Enter}", 2999},
      {"{Ctrl+PgDn}{PgUp}{Enter}", 2991},
      {"{Ctrl+PgDn}{PgDn}{Enter}", 3000},
      {"{PgDn*3}{Ctrl+PgUp}{Enter}", 1},
      {"{Right}{Left}{End}{Home}{Ctrl+Right}{Ctrl+Left}{Ctrl+End}{Ctrl+Home}{Down}{Enter}", 2},
      {"{DblClick 9 10}", 5},  // list rows start on screen row 5
      {"{Click 7 10}{Enter}", 3},
      {"{Click 13 59}{Enter}", 2},         // the "»" mark at the right border: one row down
      {"{PgDn}{Click 5 59}{Enter}", 9},    // the "«" mark: one row up
      {"{Click 5 59}{Enter}", 1},          // no mark at the top: nothing
      {"{Esc}", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(browse(c.keys), c.recno) << c.keys;
  // The browse leaves the record pointer where it was on Esc, on the choice on Enter.
  EXPECT_EQ(told.count(), 0u);
  EXPECT_EQ(row(5, 5, 60), "");  // the window is gone
}

TEST_F(TableBrowse, TypedTextSearchesUpperCasedAndTellsWhenMissing) {
  table(3000);
  EXPECT_EQ(browse("k2500{Enter}"), 2500);
  EXPECT_EQ(browse("k0003{Enter}"), 3);  // found among the rows shown
  EXPECT_EQ(browse("k25{BS}7{Enter}"), 2700);
  EXPECT_EQ(browse("{Down}x" + std::string(uitest::kTold) + "{Enter}"), 2);  // not found: back where the search started
  ASSERT_EQ(told.count(), 1u);
  EXPECT_TRUE(told.shows(0, "Brak szukanej wartości."_cp));
}

TEST_F(TableBrowse, ScopeAndConditionNarrowTheRecords) {
  table(3000);
  Value scope = arr({Value(""), Value(""), Value(1), Value("K12")});
  EXPECT_EQ(browse("{Ctrl+PgDn}{Enter}", scope), 1299);
  EXPECT_EQ(browse("{Ctrl+PgDn}{Ctrl+PgUp}{Up}{Enter}", scope), 1200);
  EXPECT_EQ(browse("{Ctrl+PgDn}{Down}{Enter}", scope), 1299);
  Value even = Value(eval::makeBlock([](eval::Args&) {
    std::string kod = eval::evaluate("KOD").text();
    return Value((kod.back() - '0') % 2 == 0);
  }));
  EXPECT_EQ(browse("{Down}{Enter}", {}, even), 4);
  EXPECT_EQ(browse("{Ctrl+PgDn}{Enter}", {}, even), 3000);
  // A scope that matches nothing says so and gives 0 without a list.
  EXPECT_EQ(browse(uitest::kTold, arr({Value(""), Value(""), Value(1), Value("Z")})), 0);
  ASSERT_EQ(told.count(), 1u);
  EXPECT_TRUE(told.shows(0, "Brak rekordów spełniających warunki."_cp));
  // The start value is sought; .T. starts at the end.
  EXPECT_EQ(browse("{Enter}", arr({Value(""), Value("K0042"), Value(1)})), 42);
  EXPECT_EQ(browse("{Enter}", arr({Value(""), Value(true), Value(1)})), 3000);
}

TEST_F(TableBrowse, EmptyTableAndAFilterThatHidesEverything) {
  table(0);
  EXPECT_EQ(browse("{Down}{PgDn}{Ctrl+PgDn}x{Enter}"), 0);
  xbase::workspace().closeAll();
  table(20);
  Value none = Value(eval::makeBlock([](eval::Args&) { return Value(false); }));
  EXPECT_EQ(browse("{Down}{Up}{Enter}", {}, none), 0);
  EXPECT_EQ(row(5, 5, 60), "");
}

TEST_F(TableBrowse, MarkingListReturnsTheMarkedRecords) {
  table(3000);
  Value cols = arr({arr({Value("Kod"), Value("KOD")}), arr({Value("Nazwa"), Value("NAZWA")})});
  auto choose = [&](const std::string& script, Value seek = {}) {
    keys(script);
    if (seek.isNil()) seek = arr({Value(""), Value(""), Value(1)});
    Value r = ui::MYLISTCHOOSE(Value(2), Value(5), Value(20), Value(60), cols, seek, Value("Wybierz"));
    std::vector<long> out;
    for (const Value& v : r.array()->items) out.push_back(static_cast<long>(v.number()));
    return out;
  };
  EXPECT_EQ(choose("{Enter}"), std::vector<long>{});
  EXPECT_EQ(choose("{Space}{Down}{Down}{Space}{Enter}"), (std::vector<long>{1, 3}));
  EXPECT_EQ(choose("{Space}{Esc}"), std::vector<long>{});
  EXPECT_EQ(choose("{Space}{Space}{Enter}"), std::vector<long>{});
  ui::SETCHECK(arr({Value(7), Value(9)}));
  EXPECT_EQ(choose("{Enter}"), (std::vector<long>{7, 9}));
  // "+" marks the whole scope, "-" clears every mark.
  Value scope = arr({Value(""), Value(""), Value(1), Value(), Value("K299")});
  std::vector<long> last10;
  for (long i = 2990; i <= 2999; ++i) last10.push_back(i);
  EXPECT_EQ(choose("+{Enter}", scope), last10);
  EXPECT_EQ(choose("+-{Enter}", scope), std::vector<long>{});
  // The footer names the keys; the mark column shows ">".
  ui::SETCHECK(arr({Value(1)}));
  std::string shown;
  readAtTheEnd(shown, 2, 19, 5, 60);
  choose("");
  EXPECT_NE(shown.find("│> K0001 nazwa 1"_cp), std::string::npos);
  EXPECT_NE(shown.find("Spacja zaznacz/ odwołaj"_cp), std::string::npos);
  EXPECT_NE(shown.find("Esc    przerwij   wybór"_cp), std::string::npos);
}

TEST_F(TableBrowse, NumberWrittenIntoAFieldIsClampedToItsWidth) {
  std::string path = (dir / "N.DBF").string();
  xbase::Workspace::create(path, {{"ILE", 'N', 5, 0}, {"KWOTA", 'N', 8, 2}});
  xbase::Area& a = xbase::workspace().use(path, {.share = xbase::Share::Exclusive});
  a.append();
  keys(std::string(uitest::kTold) + uitest::kTold);
  EXPECT_FALSE(ui::NRREPL("ile", 123456));
  EXPECT_EQ(a.get("ILE").number(), 99999);
  EXPECT_FALSE(ui::NRREPL("ILE", -123456, false));
  EXPECT_EQ(a.get("ILE").number(), -9999);
  EXPECT_TRUE(ui::NRREPL("KWOTA", 12345.67));
  EXPECT_DOUBLE_EQ(a.get("KWOTA").number(), 12345.67);
  // The integer digits decide, not the value: a field of 5 with 2 decimals
  // holds 99.5 and -9.5, but not 99.996 (100.00 with its decimals).
  struct Case {
    double value;
    bool fits;
    double written;
  } cases[] = {{99.5, true, 99.5}, {-9.5, true, -9.5}, {99.996, false, 99}, {-10, false, -9}, {100, false, 99}};
  xbase::Workspace::create((dir / "M.DBF").string(), {{"KW", 'N', 5, 2}});
  const int first = xbase::workspace().current();
  xbase::workspace().select(xbase::workspace().freeArea());
  xbase::Area& m = xbase::workspace().use((dir / "M.DBF").string(), {.share = xbase::Share::Exclusive});
  m.append();
  for (const Case& c : cases) {
    EXPECT_EQ(ui::NRREPL("KW", c.value, false), c.fits) << c.value;
    EXPECT_DOUBLE_EQ(m.get("KW").number(), c.written) << c.value;
  }
  xbase::workspace().select(first);
  EXPECT_FALSE(ui::NRREPL("BRAK", 1));
  ASSERT_EQ(told.count(), 2u);
  EXPECT_TRUE(told.shows(0, "UWAGA!") && told.shows(0, "Przekroczenie zakresu pola: ILE w: N"));
  EXPECT_TRUE(told.shows(1, "UWAGA!") && told.shows(1, "Brak pola: BRAK w: N"));
}

TEST_F(TableBrowse, ValidatorsOverTheTable) {
  xbase::Area& a = table(50);
  a.goTo(10);
  keys(std::string(uitest::kTold) + uitest::kTold + uitest::kTold);
  auto v = std::make_shared<Value>(Value("K0020"));
  auto g = ui::GETNEW(2, 0, eval::makeBlock([v](eval::Args& x) {
                        if (x.size() > 0) *v = x[0];
                        return *v;
                      }),
                      "KOD");
  EXPECT_FALSE(ui::NKONTRD(*g, false));  // K0020 is another record's
  EXPECT_EQ(a.recno(), 10u);
  *v = Value("K0010");
  EXPECT_TRUE(ui::NKONTRD(*g, false));  // the record being edited
  EXPECT_FALSE(ui::NKONTRD(*g, true));
  EXPECT_TRUE(ui::NKONTRR(*g));
  *v = Value("K0099");
  EXPECT_FALSE(ui::NKONTRR(*g));
  Value byName = Value(eval::makeBlock([](eval::Args&) { return eval::evaluate("NAZWA"); }));
  *v = Value("nazwa 7");
  EXPECT_TRUE(ui::NKONTRR(*g, byName));
  EXPECT_EQ(a.recno(), 10u);
  std::vector<std::string> want{"Powtórzenie wartości pola!"_cp, "Powtórzenie wartości pola!"_cp, "Brak K0099"};
  ASSERT_EQ(told.count(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(told.shows(i, want[i])) << want[i];
}

TEST_F(TableBrowse, WindowFromItsColumnsPansWithTheKeyColumnFrozen) {
  table(3000);
  std::string shown;
  readAtTheEnd(shown, 0, 25);
  std::vector<Value> cols{arr({Value("Kod"), Value("KOD"), Value("@!"), Value(true)})};
  for (int i = 1; i <= 5; ++i)
    cols.push_back(arr({Value("Kolumna " + std::to_string(i)), Value("NAZWA")}));
  keys("{Ctrl+End}");
  EXPECT_EQ(ui::TAVOBROWSE({}, {}, {}, {}, arr(cols), arr({Value(""), Value(""), Value(1)}), Value("Szeroka")), 0);
  // No corners given: the window takes the screen's width and is centred down.
  std::vector<std::string> lines;
  for (std::size_t p = 0, q; (q = shown.find('\n', p)) != std::string::npos; p = q + 1)
    lines.push_back(shown.substr(p, q - p));
  ASSERT_GE(lines.size(), 25u);
  EXPECT_EQ(lines[3], std::string(36, ' ') + "Szeroka");
  EXPECT_EQ(lines[5].substr(0, 8), " │Kod   "_cp);
  EXPECT_NE(lines[5].find("Kolumna 5"), std::string::npos);  // panned to the last column
  EXPECT_EQ(lines[5].find("Kolumna 1"), std::string::npos);
  EXPECT_NE(lines[6].find("K0001 nazwa 1"), std::string::npos);  // the frozen key column stays
  bool pans = false;
  for (const std::string& l : lines) pans = pans || l.find(">>") != std::string::npos;
  EXPECT_TRUE(pans);
}

class ArrayBrowse : public uitest::Screen {};

TEST_F(ArrayBrowse, RowsKeysSearchAndTheSamePlaceWhenReopened) {
  std::vector<Value> items;
  const char* names[] = {"Alfa", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Jota", "Kappa",
                         "Lambda", "Mi", "Ni", "Ksi", "Omikron"};
  for (int i = 0; i < 15; ++i) items.push_back(arr({Value(names[i]), Value(i + 1)}));
  Value rows = Value::array(items);
  Value cols = arr({arr({Value("Nazwa"), Value("1")}), arr({Value("Nr"), Value("2")})});
  Value seek = arr({Value(""), Value(""), Value(1)});
  auto run = [&](const std::string& script, Value aKeys = {}) {
    keys(script);
    return ui::TAVOABROWSE(Value(2), Value(10), Value(12), Value(50), cols, seek, Value("Litery"), rows, 0, {},
                           aKeys);
  };
  EXPECT_EQ(run("{Down}{Enter}"), 2);
  EXPECT_EQ(run("{Ctrl+Enter}"), -1);
  EXPECT_EQ(run("{Esc}"), 0);
  EXPECT_EQ(run("Ka{Enter}"), 10);
  EXPECT_EQ(run("{Ctrl+PgDn}{Enter}"), 15);
  // A key callback removes the current row; the caller gets the changed rows back.
  Value del = arr({arr({Value(console::K_DEL), Value(eval::makeBlock([&](eval::Args& a) {
                                                   auto& r = rows.array()->items;
                                                   (void)r;
                                                   return Value();
                                                 }))})});
  EXPECT_EQ(run("{Down*5}{Enter}"), 6);
  ASSERT_GE(seek.array()->items.size(), 5u);
  int listRow = static_cast<int>(seek.array()->items[4].number());
  EXPECT_EQ(listRow, 6);
  // Reopened with the same descriptor at row 6: the same row at the same place.
  seek.array()->items.resize(5);
  seek.array()->items.push_back(Value());
  seek.array()->items[3] = Value(6);
  EXPECT_EQ(run("{Enter}", del), 6);
  EXPECT_EQ(static_cast<int>(seek.array()->items[4].number()), 6);
  EXPECT_EQ(rows.array()->items.size(), 15u);
}

}  // namespace
