// The query form: wildcard matching, the value texts of fields and buttons, the
// index field, seek, WHILE and FOR conditions built from a form (typed values
// only as literals, compiled restricted), the description of a range, and whole
// searches over a small table: one hit taken, none told, a printout's range.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "data/workdir.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "screen_rows.hpp"
#include "table_fixture.hpp"
#include "ui/form.hpp"
#include "ui/query.hpp"

using namespace zux;
using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;

namespace {

Value arr(std::vector<Value> v) { return Value::array(std::move(v)); }
Value spec(const std::string& column, int order, bool range, double weight) {
  return arr({Value(column), Value(double(order)), Value(range), Value(weight)});
}
ui::QueryValue text(const std::string& t) { return ui::QueryValue{t, 'C', Value()}; }

class Query : public uitest::TableScreen {
 protected:
  void SetUp() override {
    TableScreen::SetUp();
    ui::registerQueryFunctions();
  }
  // KOD, NAZWA (120) and FLAG, ordered by KOD (1) and NAZWA (2).
  xbase::Area& people(const std::vector<std::pair<std::string, bool>>& names) {
    std::string path = (dir / "LUDZIE.DBF").string();
    xbase::Workspace::create(path, {{"KOD", 'C', 5, 0}, {"NAZWA", 'C', 120, 0}, {"FLAG", 'L', 1, 0}});
    xbase::Area& a = xbase::workspace().use(path, {.alias = "LUDZIE", .share = xbase::Share::Exclusive});
    int n = 0;
    for (const auto& [name, flag] : names) {
      char kod[16];
      std::snprintf(kod, sizeof kod, "K%04d", ++n);
      a.append();
      a.put("KOD", Value(std::string(kod)));
      a.put("NAZWA", Value(name));
      a.put("FLAG", Value(flag));
    }
    a.createIndex((dir / "LUD1.NTX").string(), {.key = xbase::compileExpression("KOD")});
    a.createIndex((dir / "LUD2.NTX").string(), {.key = xbase::compileExpression("NAZWA")});
    a.clearIndexes();
    a.addIndex((dir / "LUD1.NTX").string());
    a.addIndex((dir / "LUD2.NTX").string());
    a.setOrder(1);
    a.goTop();
    return a;
  }
  // The codes of the records a FOR text selects, in record order.
  static std::vector<std::string> selected(xbase::Area& a, const std::string& typedFor) {
    xbase::Expression e = ui::queryCondition(typedFor, {});
    std::vector<std::string> out;
    a.evalEach([&] { out.push_back(a.get(a.fieldPos("KOD")).text()); }, e);
    return out;
  }
  static std::vector<std::string> walk(xbase::Area& a) {
    std::vector<std::string> out;
    for (a.goTop(); !a.eof(); a.skip()) out.push_back(a.get(a.fieldPos("KOD")).text());
    return out;
  }
  static Value field(const std::string& name, const std::string& prompt, int row, std::shared_ptr<uitest::Var> v) {
    ui::BGetPtr g = ui::GETNEW(row, 0, v, name);
    ui::GETCARGOPREPARE(g, {}, prompt);
    return g->self();
  }
  static std::vector<std::string> workIndexes() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(data::workFolder()))
      if (e.path().extension() == ".ntx") out.push_back(e.path().filename().string());
    return out;
  }
};

TEST_F(Query, WildcardsMatchOneCharacterOrAnyRun) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"a?c", "abc", true},  {"a?c", "ac", false},   {"a*c", "ac", true},      {"a*c", "abxc", true},
      {"a*c", "abcd", false}, {"*", "", true},        {"", "", true},           {"", "a", false},
      {"???1", "4011", true}, {"???1", "40111", false}, {"*x*y", "axbxy", true}, {"*x*y", "axbx", false},
      {"a*b*c", "aXbYbZc", true},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::MYLIKE(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

TEST_F(Query, SmallFunctions) {
  EXPECT_EQ(ui::CZYSTE("  \x01" "ab c\xA8 "), "ab c");
  EXPECT_EQ(ui::CZYSTE("\xFE\xFF"), "");
  EXPECT_DOUBLE_EQ(ui::PR_WYP(Value("ab  ")), 0.5);
  EXPECT_DOUBLE_EQ(ui::PR_WYP(Value("")), 0);
  EXPECT_DOUBLE_EQ(ui::PR_WYP(Value(5.0)), 0);
  EXPECT_EQ(ui::MAXTRIM(Value(eval::Date{})).date(), eval::makeDate(2099, 12, 31));
  EXPECT_EQ(ui::MAXTRIM(Value("x")).text(), "x");
}

TEST_F(Query, IndexFieldSeekWhileAndForOfAForm) {
  const std::string kod = "FIELD->KOD", nazwa = "FIELD->NAZWA";
  struct Case {
    const char* what;
    Value descriptors;
    std::vector<ui::QueryValue> values;
    int index;
    bool forced;
    std::string seek, whileText, forText;
  } cases[] = {
      // The caller's order for a range whose upper bound weighs 999999: seek the
      // lower bound, stop after the upper.
      {"forced range", arr({spec(kod, 1, true, 1), spec(kod, 1, false, 999999)}), {text("K0002"), text("K0004")}, 2,
       true, "K0002", kod + " <= " + eval::literal("K0004"), ".t."},
      // The lower bound as the index field seeks the lower bound.
      {"lower bound indexed", arr({spec(kod, 1, true, 1), spec(kod, 0, false, 0)}), {text("K0002"), text("K0004")},
       1, false, "K0002", kod + " <= " + eval::literal("K0004"), ".t."},
      // A wildcard value is not used for the index.
      {"wildcard", arr({spec(nazwa, 2, false, 1)}), {text("Ko*ski")}, 0, false, "", ".t.",
       "MYLIKE(" + eval::literal("Ko*ski") + ",RTRIM(" + nazwa + "))"},
      // A prefix on the index; a check box and a radio button beside it.
      {"prefix with boxes", arr({spec(nazwa, 2, false, 1), spec("FIELD->FLAG", 0, false, 0), spec(".T.", 0, false, 0)}),
       {text("Ko"), text(".t."), text("")}, 1, false, "Ko", nazwa + " = " + eval::literal("Ko"),
       "FIELD->FLAG = .t."},
      // A range off the index, filled on both ends, and an empty one.
      {"ranges off the index", arr({spec(kod, 0, true, 0), spec(kod, 0, false, 0), spec(nazwa, 0, true, 0), spec(nazwa, 0, false, 0)}),
       {text("K0002"), text("K0003"), text(""), text("M")}, 0, false, "", ".t.",
       kod + " >= " + eval::literal("K0002") + ".and." + kod + " <= " + eval::literal("K0003") + ".and." + nazwa +
           " <= " + eval::literal("M")},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool forced = false;
    int index = ui::MAKS_WAGA(c.descriptors, c.values, forced);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(forced, c.forced);
    std::string seek;
    EXPECT_EQ(ui::UST_WH(c.values, c.descriptors, seek, index), c.whileText);
    EXPECT_EQ(seek, c.seek);
    EXPECT_EQ(ui::UST_FOR(c.values, c.descriptors, index), c.forText);
  }
}

TEST_F(Query, TypedValuesMatchLiterallyAndRunNothing) {
  fs::path victim = dir / "a";
  std::ofstream(victim) << "keep";
  const std::string attack = "x\")+FERASE(\"" + victim.string() + "\")+(\"";
  xbase::Area& a = people({{"O'Brien", false}, {attack, false}, {"Kowalski", true}});
  Value d = arr({spec("FIELD->NAZWA", 0, false, 0)});
  struct Case {
    std::string typed;
    std::vector<std::string> codes;
  } cases[] = {{"O'Brien", {"K0001"}}, {attack, {"K0002"}}, {"Kow", {"K0003"}}, {"*'B*", {"K0001"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(selected(a, ui::UST_FOR({text(c.typed)}, d, 0)), c.codes);
  }
  EXPECT_TRUE(fs::exists(victim));
  // A typed text compiles restricted: a function with effects is refused.
  EXPECT_THROW(ui::queryCondition("FERASE(\"" + victim.string() + "\")", {}), eval::RuntimeError);
  EXPECT_TRUE(fs::exists(victim));
  // The program's own pieces compile apart and join as predicates.
  xbase::Expression both = ui::queryCondition("FIELD->FLAG = .t.", {"RECNO() > 1"});
  EXPECT_EQ(both.text, "FIELD->FLAG = .t..and.RECNO() > 1");
  std::vector<std::string> out;
  a.evalEach([&] { out.push_back(a.get(a.fieldPos("KOD")).text()); }, both);
  EXPECT_EQ(out, std::vector<std::string>{"K0003"});
}

TEST_F(Query, ButtonsAndFieldsGiveTheirValueTexts) {
  auto check = [](bool on) {
    ui::ButtonSpec b;
    b.caption = Value(std::string(on ? "[X]" : "[ ]"));
    b.kind = ui::BT_CHECK;
    ui::BGetPtr g = ui::BUTTONNEW(b);
    g->block = eval::makeBlock([on](eval::Args&) { return Value(std::string(on ? "[X] a" : "[ ] a")); });
    return g;
  };
  auto radio = [](bool on) {
    ui::ButtonSpec b;
    b.kind = ui::BT_RADIO;
    ui::BGetPtr g = ui::BUTTONNEW(b);
    g->block = eval::makeBlock([on](eval::Args&) { return Value((on ? "(■)"_cp : std::string("( )")) + " a"); });
    return g;
  };
  Value d = arr({spec("FIELD->FLAG", 0, false, 0), spec("FIELD->FLAG", 0, false, 0), spec(".T.", 0, false, 0),
                 spec(".T.", 0, false, 0), spec("FIELD->D", 0, true, 0), spec("FIELD->D", 0, false, 0),
                 spec("FIELD->NAZWA", 2, false, 1)});
  std::vector<console::GetPtr> gets{check(true), check(false), radio(true), radio(false),
                                    ui::GETNEW(0, 0, uitest::var(Value(eval::Date{})), "od"),
                                    ui::GETNEW(0, 0, uitest::var(Value(eval::Date{})), "do"),
                                    ui::GETNEW(0, 0, uitest::var(Value("Ko  ")), "nazwa")};
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < gets.size(); ++i) texts.push_back(ui::UST_WYJ(*gets[i], i, d).text);
  const std::string farDate = eval::dtoc(eval::makeDate(2099, 12, 31));
  EXPECT_EQ(texts, (std::vector<std::string>{".t.", ".f.", ".t.", "", "", farDate, "Ko  "}));
  // The filled fraction weighs the field: 1 * (1 + 2/4).
  EXPECT_DOUBLE_EQ(d.array()->items[6].array()->items[3].number(), 1.5);
}

TEST_F(Query, TheRangeDescriptionBreaksLongLines) {
  Value fields = arr({field("a", "Konto od ", 0, uitest::var(Value(""))), field("b", "Nazwa ", 1, uitest::var(Value(""))),
                      field("c", "Znacznik ", 2, uitest::var(Value("")))});
  // Each prompt and value cleaned of outer blanks, a blank after the value.
  EXPECT_EQ(ui::UST_CZAKRES({text("201"), text(""), text(".t.")}, fields).text(), "Konto od201 ");
  Value lines = ui::UST_CZAKRES({text(std::string(45, 'x')), text("Kowalski"), text(".f.")}, fields);
  ASSERT_TRUE(lines.isArray());
  ASSERT_EQ(lines.array()->items.size(), 2u);
  EXPECT_EQ(lines.array()->items[1].text(), "NazwaKowalski Znacznik.f. ");
}

TEST_F(Query, ASearchWithOneHitTakesItAndGivesTheOrdersBack) {
  xbase::Area& a = people({{"Adamski", false}, {"Kowalski", false}, {"Nowak", false}, {"Kowalczyk", false}});
  a.setOrder(2);
  auto nazwa = uitest::var(Value(std::string(40, ' ')));
  ui::QueryRequest q;
  q.fields = arr({field("nazwa", "Nazwa ", 0, nazwa)});
  q.descriptors = arr({spec("FIELD->NAZWA", 2, false, 1)});
  q.captions = arr({Value("Kod"), Value("Nazwa")});
  q.keys = arr({Value("KOD"), Value("NAZWA")});
  nazwa->v = Value("Now");
  keys("{PgDn}");
  EXPECT_TRUE(ui::SZUKAJ_OG(q));
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_EQ(a.orderCount(), 2);
  EXPECT_EQ(a.order(), 2);
  EXPECT_TRUE(workIndexes().empty());
  // The ordering drop-down was appended after the last field, two rows below.
  auto drop = q.fields.array()->items.back().as<console::Get>();
  ASSERT_TRUE(drop);
  EXPECT_EQ(drop->name, "drop_get");
  EXPECT_EQ(drop->row, 2);
}

TEST_F(Query, NoHitIsToldAndTheFormShownAgain) {
  people({{"Adamski", false}, {"Kowalski", false}});
  auto nazwa = uitest::var(Value("Zzz"));
  ui::QueryRequest q;
  q.fields = arr({field("nazwa", "Nazwa ", 0, nazwa)});
  q.descriptors = arr({spec("FIELD->NAZWA", 2, false, 1)});
  q.captions = arr({Value("Kod")});
  q.keys = arr({Value("KOD")});
  keys(std::string("{PgDn}") + uitest::kTold + "{Esc}");
  EXPECT_FALSE(ui::SZUKAJ_OG(q));
  EXPECT_TRUE(told.shows(0, "Brak rekordów spełniających warunki."_cp));
  EXPECT_TRUE(workIndexes().empty());
}

TEST_F(Query, ARangeOfAPrintoutLeavesItsOrderInPlace) {
  xbase::Area& a = people({{"Adamski", true}, {"Kowalski", false}, {"Nowak", true}, {"Kowalczyk", true}, {"Zieliński"_cp, true}});
  auto od = uitest::var(Value("K0002")), doo = uitest::var(Value("K0004"));
  ui::ButtonSpec b;
  b.caption = Value(eval::makeBlock([](eval::Args&) { return Value(std::string("[X] Znacznik")); }));
  b.kind = ui::BT_CHECK;
  ui::BGetPtr box = ui::BUTTONNEW(b);
  box->row = 2;
  ui::QueryRequest q;
  q.fields = arr({field("od", "Kod od ", 0, od), field("do", "do ", 1, doo), box->self()});
  q.descriptors = arr({spec("FIELD->KOD", 1, true, 1), spec("FIELD->KOD", 1, false, 999999), spec("FIELD->FLAG", 0, false, 0)});
  q.captions = arr({Value("Kod"), Value("Nazwa")});
  q.keys = arr({Value("KOD"), Value("NAZWA")});
  q.mode = ui::QueryRequest::Mode::Range;
  q.order = 2;
  Value range;
  q.rangeText = &range;
  keys("{PgDn}");
  EXPECT_TRUE(ui::SZUKAJ_OG(q));
  // K0002..K0004 with the flag, in name order.
  EXPECT_EQ(walk(a), (std::vector<std::string>{"K0004", "K0003"}));
  // "szukrob" with the process number: a forked process shares the work folder.
  EXPECT_EQ(fs::path(a.orderFile()).filename().string(), "szukrob_" + std::to_string(::getpid()) + ".ntx");
  EXPECT_EQ(fs::path(a.orderFile()).parent_path().string(), data::workFolder());
  // Its file is gone already: the open order keeps it until the order closes.
  EXPECT_TRUE(workIndexes().empty());
  EXPECT_EQ(walk(a), (std::vector<std::string>{"K0004", "K0003"}));
  // The prompts carry the mark of an indexed column.
  EXPECT_EQ(range.text(), ">Kod odK0002 >doK0004 ");
}

// A search on a second copy: the condition's pieces naming the table's alias
// read the copy's records (the caller's table stays on its record and orders,
// which would otherwise give every record the flag of the caller's record), the
// one hit is taken in the caller's table, and the copy is closed.
TEST_F(Query, ASearchOnASecondCopyReadsTheCopysRecords) {
  os::setRoot(dir.string());
  os::ScopeGuard rootBack([] { os::setRoot(""); });
  people({{"Adamski", true}, {"Kowalski", false}, {"Nowak", false}, {"Kowalczyk", true}});
  // Shared, as the program's tables are.
  xbase::Area& a = xbase::workspace().use((dir / "LUDZIE.DBF").string(), {.alias = "LUDZIE", .share = xbase::Share::Shared});
  a.addIndex((dir / "LUD1.NTX").string());
  a.addIndex((dir / "LUD2.NTX").string());
  a.setOrder(1);
  a.goTop();
  const int caller = xbase::workspace().current();
  auto nazwa = uitest::var(Value("Kowal"));
  ui::QueryRequest q;
  q.fields = arr({field("nazwa", "Nazwa ", 0, nazwa)});
  q.descriptors = arr({spec("FIELD->NAZWA", 2, false, 1)});
  q.captions = arr({Value("Kod"), Value("Nazwa")});
  // The key notes the area the work index is built in.
  std::set<std::string> builtIn;
  eval::registerFunction("BUILTIN", [&builtIn](eval::Args&) {
    builtIn.insert(xbase::workspace().area().alias());
    return Value("");
  });
  os::ScopeGuard unregister([] { eval::registerFunction("BUILTIN", nullptr); });
  q.keys = arr({Value("LUDZIE->KOD+BUILTIN()"), Value("NAZWA")});
  q.extraFor = "ludzie->FLAG";
  q.separateArea = true;
  keys("{PgDn}");
  EXPECT_TRUE(ui::SZUKAJ_OG(q));
  EXPECT_EQ(builtIn, (std::set<std::string>{"TTMMPP"}));
  EXPECT_EQ(xbase::workspace().current(), caller);
  EXPECT_EQ(a.get(a.fieldPos("KOD")).text(), "K0004");
  EXPECT_EQ(a.order(), 1);
  EXPECT_EQ(a.orderCount(), 2);
  EXPECT_EQ(xbase::workspace().find("ttmmpp"), nullptr);
  EXPECT_TRUE(workIndexes().empty());
  EXPECT_EQ(told.count(), 0u);
}

// A field whose column the result browse shows looks its value up in a browse
// of the table with that column first, from the typed text in the column's
// order; the table's order and record come back.
TEST_F(Query, AColumnOfTheBrowseLooksItsValueUpInTheTable) {
  xbase::Area& a = people({{"Adamski", false}, {"Kowalski", false}, {"Nowak", false}, {"Kowalczyk", false}});
  auto nazwa = uitest::var(Value(std::string(20, ' ')));
  ui::QueryRequest q;
  q.fields = arr({field("nazwa", "Nazwa ", 0, nazwa)});
  q.descriptors = arr({spec("FIELD->NAZWA", 2, false, 1)});
  q.captions = arr({Value("Kod")});
  q.keys = arr({Value("KOD")});
  q.cols = arr({arr({Value("Kod"), Value("FIELD->KOD"), Value("@!")}), arr({Value("Nazwa"), Value("FIELD->NAZWA"), Value("@S20")})});
  // "Kow": the browse starts at Kowalczyk; one down is Kowalski.
  keys("Kow{Tab}{Down}{Enter}{PgDn}");
  EXPECT_TRUE(ui::SZUKAJ_OG(q));
  EXPECT_EQ(zux::text::trim(nazwa->v.text()), "Kowalski");
  EXPECT_EQ(a.get(a.fieldPos("KOD")).text(), "K0002");
  EXPECT_EQ(a.order(), 1);
}

// A condition that cannot be built is told and the form comes back.
TEST_F(Query, AConditionThatCannotBeBuiltShowsTheFormAgain) {
  people({{"Adamski", false}, {"Kowalski", false}});
  auto nazwa = uitest::var(Value("Kow"));
  ui::QueryRequest q;
  q.fields = arr({field("nazwa", "Nazwa ", 0, nazwa)});
  Value broken = spec("FIELD->NAZWA", 0, false, 0);
  broken.array()->items.resize(9);
  broken.array()->items[8] = Value("FIELD->NAZWA == ");
  q.descriptors = arr({broken});
  q.captions = arr({Value("Kod")});
  q.keys = arr({Value("KOD")});
  int forms = 0;
  q.beforeSeek = eval::makeBlock([&forms](eval::Args&) {
    ++forms;
    return Value();
  });
  keys(std::string("{PgDn}") + uitest::kTold + "{PgDn}" + uitest::kTold + "{Esc}");
  EXPECT_FALSE(ui::SZUKAJ_OG(q));
  ASSERT_EQ(told.count(), 2u);
  EXPECT_TRUE(told.shows(0, "Nie można zbudować warunku wyszukiwania."_cp));
  EXPECT_TRUE(told.shows(1, "Nie można zbudować warunku wyszukiwania."_cp));
  EXPECT_EQ(forms, 2);
  EXPECT_TRUE(workIndexes().empty());
}

// More than one hit: the result browse, titled "Wybierz pozycję", has the
// chosen ordering's column first; Esc there shows the form again.
TEST_F(Query, SeveralHitsAreBrowsedWithTheOrderingsColumnFirst) {
  people({{"Adamski", false}, {"Kowalski", false}, {"Nowak", false}, {"Kowalczyk", false}});
  auto nazwa = uitest::var(Value("Kowal"));
  ui::QueryRequest q;
  q.fields = arr({field("nazwa", "Nazwa ", 0, nazwa)});
  q.descriptors = arr({spec("FIELD->NAZWA", 2, false, 1)});
  q.captions = arr({Value("Kod"), Value("Nazwa")});
  q.keys = arr({Value("KOD"), Value("NAZWA")});
  q.cols = arr({arr({Value("Kod"), Value("KOD"), Value("@!")}), arr({Value("Nazwa"), Value("NAZWA"), Value("@S20")})});
  q.order = 2;
  std::string shown;
  int waits = 0;
  console::setInputEndedHandler([&]() -> int {
    if (waits++ == 0) shown = rows(0, 25);
    return console::K_ESC;
  });
  keys("{PgDn}");
  EXPECT_FALSE(ui::SZUKAJ_OG(q));
  EXPECT_EQ(waits, 2);  // the browse, then the form again
  EXPECT_NE(shown.find("Wybierz pozycję"_cp), std::string::npos) << shown;
  // The heading line under the title begins with the name (the code follows,
  // past the window's width here).
  std::size_t title = shown.find("Wybierz pozycję"_cp);
  ASSERT_NE(title, std::string::npos);
  std::size_t heading = shown.find("Nazwa", title);
  ASSERT_NE(heading, std::string::npos) << shown;
  std::string line = shown.substr(heading, shown.find('\n', heading) - heading);
  EXPECT_EQ(shown.substr(title, heading - title).find("Kod"), std::string::npos) << shown;
  EXPECT_EQ(line.rfind("Nazwa", 0), 0u) << line;
  EXPECT_NE(shown.find("Kowalczyk"), std::string::npos) << shown;
  EXPECT_TRUE(workIndexes().empty());
}

}  // namespace
