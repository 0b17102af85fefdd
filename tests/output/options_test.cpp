/*
 * Checks the report options without their window: conditions turned into filter text and printed
 * description, bracket and relation checks, choices saved and loaded as standards, and choices
 * applied to a table. Conditions are built by hand with cond() and point into a field list by
 * position. The first two tests call plain functions, while the others need the fixture because
 * they use variables, files and a table that outlive a single call. Hooks such as the write fault
 * are global too, so the order of setting and clearing them matters.
 */
#include "output/options.hpp"

#include <filesystem>
#include <map>

#include "output/dispatcher.hpp"
#include "output_fixture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/files.hpp"

using namespace zux::output;
using namespace zux::literals;
using outtest::OutputTest;
using zux::eval::Value;
namespace fs = std::filesystem;

namespace {

using Options = OutputTest;

// The field is a 1-based position in the field list, and the relation is two characters wide,
// padded with a blank. Connector 'U' means or, '&' means and, and a blank means none; open and
// close count brackets before and after the condition.
Condition cond(int field, const char* relation, Value value, char connector = ' ', int open = 0, int close = 0) {
  Condition c;
  c.field = field;
  c.relation = relation;
  c.value = std::move(value);
  c.connector = connector;
  c.open = open;
  c.close = close;
  return c;
}

// The order matters: cond(1, ...) means KWOTA and cond(3, ...) means DATA. The third value is the
// picture that lays out a number in the description, the fourth the type that decides how a value
// is compared.
const std::vector<FilterField> kFields = {
    {"KWOTA", "Kwota", "9999999.99", 'N'},
    {"NAZWA", "Nazwa", "", 'C'},
    {"DATA", "Data", "", 'D'},
};

TEST(OptionsText, FilterTextsAndDescriptions) {
  struct Case {
    std::vector<Condition> conditions;
    bool caseSensitive;
    std::string text;
    std::vector<std::string> description;
  };
  // Trailing blanks of a text go, so "sp  " becomes "sp", and ignoring case wraps both sides in
  // upper(). On a date field "$ " compares the month. The picture is ten wide, so 5 prints as six
  // blanks and 5.00 after "<=".
  const Case cases[] = {
      {{cond(1, "> ", Value(100), 'U'), cond(2, "$ ", Value("sp  "))},
       false,
       "KWOTA>100.or.upper(\"sp\")$upper(NAZWA)",
       {" Kwota>     100.00  lub ", " Nazwa$ \"sp\" "}},
      {{cond(3, "$ ", Value(3))}, false, "3=month(DATA)", {" Data$  3 "}},
      {{cond(2, "= ", Value("O'Brien"), '&', 1), cond(1, "<=", Value(5), ' ', 0, 1)},
       true,
       "(NAZWA=\"O'Brien\".and.KWOTA<=5)",
       {"( Nazwa= \"O'Brien\"  i ", " Kwota<=      5.00 )"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(filterText(c.conditions, kFields, c.caseSensitive), c.text);
    EXPECT_EQ(filterDescription(c.conditions, kFields), c.description) << c.text;
  }
}

TEST(OptionsText, BracketAndRelationChecks) {
  struct Case {
    std::vector<Condition> conditions;
    bool brackets, relations;
  };
  // The third case has one opening and one closing bracket, so the totals agree; it is refused
  // because the closing one comes first.
  const Case cases[] = {
      {{cond(1, "> ", Value(1), '&', 2, 2)}, true, true},                                // "((" ... "))" cancel
      {{cond(1, "> ", Value(1), '&', 1), cond(1, "< ", Value(9))}, false, true},           // never closed
      {{cond(1, "> ", Value(1), '&', 0, 1), cond(1, "< ", Value(9), ' ', 1)}, false, true},  // closed first
      {{cond(1, "> ", Value(1), ' '), cond(1, "  ", Value(9))}, true, false},             // no relation
  };
  for (const Case& c : cases) {
    // Both checks change the list they are given, so each gets its own copy of the const case.
    std::vector<Condition> v = c.conditions;
    EXPECT_EQ(checkBrackets(v), c.brackets) << encodeCondition(c.conditions[0]);
    std::vector<Condition> r = c.conditions;
    EXPECT_EQ(checkRelations(r), c.relations);
    if (c.relations) {
      // With a single condition the first is also the last, so the '&' given in the first case has
      // to come back blank.
      EXPECT_EQ(r.front().connector, r.size() > 1 ? '&' : ' ') << "a missing connector is and, the last cleared";
      EXPECT_EQ(r.back().connector, ' ');
    }
  }
  std::vector<Condition> both = {cond(1, "> ", Value(1), '&', 2, 2)};
  checkBrackets(both);
  EXPECT_EQ(both[0].open + both[0].close, 0);
}

TEST_F(Options, TypedValuesMatchLiterallyAndRunNothing) {
  std::ofstream("a") << "keep";
  // The second text would end its literal and call FERASE on the file "a" if pasted in raw. The
  // third holds ], ' and \", so no single kind of string delimiter can enclose it.
  for (const char* typed : {"O'Brien", "x\")+FERASE(\"a\")+(\"", "a]'\"*"}) {
    zux::eval::varSet("NAZWA", Value(std::string(typed)));
    std::string text = filterText({cond(2, "= ", Value(std::string(typed)))}, kFields, true);
    zux::xbase::Expression e = filterExpression(text, "");
    ASSERT_TRUE(e) << text;
    EXPECT_TRUE(e.fn().logical()) << text;
    // The same compiled expression must now be false, which proves that it compares NAZWA and is
    // not simply true for everything.
    zux::eval::varSet("NAZWA", Value("inna"));
    EXPECT_FALSE(e.fn().logical()) << text;
  }
  EXPECT_TRUE(fs::exists("a"));
  // A master filter is a program piece: compiled apart (ZROB has effects) and joined.
  zux::eval::registerFunction("ZROB", [](zux::eval::Args&) { return Value(true); });
  zux::eval::varSet("NAZWA", Value("O'Brien"));
  zux::xbase::Expression joined = filterExpression("NAZWA=\"O'Brien\"", "ZROB()");
  EXPECT_EQ(joined.text, "(ZROB()).and.(NAZWA=\"O'Brien\")");
  EXPECT_TRUE(joined.fn().logical());
  // ZROB is still registered and has just run as a master filter, so the refusal depends on which
  // argument carries the text, not on an unknown name.
  EXPECT_THROW(filterExpression("ZROB()", ""), zux::eval::RuntimeError) << "typed texts compile restricted";
  zux::eval::registerFunction("ZROB", nullptr);
}

TEST_F(Options, StandardsKeepConditionsNotTheirStoredFilter) {
  zux::eval::varSet("TTYP", Value::array({Value("A"), Value("B")}));
  ReportChoices c;
  c.type = "B";
  c.order = 2;
  c.conditions = {cond(1, "> ", Value(100), 'U'), cond(2, "$ ", Value("sp"))};
  ASSERT_TRUE(saveStandard("ZBABC.DEW", c, kFields));
  auto read = zux::eval::readMemFile("ZBABC.DEW");
  ASSERT_TRUE(read);
  std::vector<zux::eval::MemEntry> vars = *read;
  std::map<std::string, Value> byName;
  for (const auto& e : vars) byName[e.name] = e.value;
  // Two conditions fill the first two slots; the third holds the "!" end mark and no fourth is
  // written.
  EXPECT_EQ(byName["DEW_FIL3"].text(), "!");
  EXPECT_EQ(byName["DEW_SORT"].text(), "2");
  EXPECT_EQ(byName.count("DEW_FIL4"), 0u);
  auto loaded = loadStandard("ZBABC.DEW", kFields);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->type, "B");
  EXPECT_EQ(loaded->order, 2);
  ASSERT_EQ(loaded->conditions.size(), 2u);
  EXPECT_EQ(encodeCondition(loaded->conditions[0]), encodeCondition(c.conditions[0]));
  EXPECT_EQ(filterText(loaded->conditions, kFields, false), "KWOTA>100.or.upper(\"sp\")$upper(NAZWA)");
  EXPECT_EQ(standardNames("ZB"), std::vector<std::string>{"ABC"});

  // Standards a listing must not take: its defaults apply instead.
  auto with = [&](const std::string& name, const Value& v) {
    // Each call starts from the good variables and changes one entry, so a refusal can be put down
    // to that entry. A name not in the list would change nothing.
    auto copy = vars;
    for (auto& e : copy)
      if (e.name == name) e.value = v;
    zux::eval::writeMemFile("ZBBAD.DEW", copy);
    return loadStandard("ZBBAD.DEW", kFields).has_value();
  };
  EXPECT_TRUE(with("DEW_FILTR", Value("FERASE('a')"))) << "the stored filter is ignored, not refused";
  EXPECT_FALSE(with("DEW_WERS", Value("X")));
  EXPECT_FALSE(with("DEW_FIL1", Value("    9 > N100")));
  EXPECT_FALSE(with("DEW_FIL1", Value("     1U?? N100")));
  // Read from the right: 100 is the value, C marks it as text, "> " is the relation, U the
  // connector and 1 the field, KWOTA, which is of type N.
  EXPECT_FALSE(with("DEW_FIL1", Value("     1U> C100"))) << "a text value on a number field";
  std::ofstream("ZBBAD.DEW") << "garbage";
  EXPECT_FALSE(loadStandard("ZBBAD.DEW", kFields));

  // A save that fails keeps the old standard.
  zux::os::setWriteFault([](zux::os::WriteStep s) { return s == zux::os::WriteStep::rename ? EIO : 0; });
  ReportChoices other = c;
  other.type = "A";
  EXPECT_FALSE(saveStandard("ZBABC.DEW", other, kFields));
  // The fault stays set until cleared and would fail later saves as well.
  zux::os::setWriteFault(nullptr);
  EXPECT_EQ(loadStandard("ZBABC.DEW", kFields)->type, "B");
}

TEST_F(Options, ApplyingSetsTheOrderTheFilterAndItsDescription) {
  zux::xbase::Area& a = outtest::table(30);
  // The description lines checked below are kept for printer output, which "D" selects.
  zux::eval::varSet("T", Value("D"));
  zux::eval::varSet("TSORT", Value::array({Value("Kod")}));
  std::vector<FilterField> fields = {{"NAZWA", "Nazwa", "", 'C'}, {"KOD", "Kod", "", 'C'}};
  ReportChoices c;
  c.type = "A";
  c.conditions = {cond(1, "$ ", Value("A 1"), 'U'), cond(2, "= ", Value("k0007"))};
  applyChoices(c, fields, "KOD < 'K0015'");
  std::vector<std::string> seen;
  for (a.goTop(); !a.eof(); a.skip(1)) seen.push_back(a.get("KOD").text());
  // K0007 comes from the second condition, its lower-case value matching because case is ignored
  // by default; the others come from the first. The master filter bounds both sides of the or, so
  // nothing from K0015 on gets in.
  EXPECT_EQ(seen, (std::vector<std::string>{"K0001", "K0007", "K0010", "K0011", "K0012", "K0013", "K0014"}));
  EXPECT_EQ(filterLines(), (std::vector<std::string>{" Nazwa$ \"A 1\"  lub ", " Kod= \"k0007\" "}));
  EXPECT_EQ(zux::eval::varGet("NZ").text(), "A");
  EXPECT_FALSE(WYDLIBSUM());
  JAKIFILTR(Value(false));
}

}  // namespace
