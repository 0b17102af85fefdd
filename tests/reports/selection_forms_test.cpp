// The pieces of the reports' selection forms: the account range with the kind
// buttons, the month part in its three shapes, the empty-account boxes, the
// control-level fields, the "X" level picture, the older walk's mask question
// and the range it prints.
#include "reports/selection_forms.hpp"

#include <gtest/gtest.h>

#include "data/openers.hpp"
#include "data/widths.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/text.hpp"
#include "reports/selection.hpp"
#include "reports_fixture.hpp"
#include "ui/form.hpp"

using namespace zux::literals;
using namespace reptest;
namespace reports = zux::reports;
namespace xbase = zux::xbase;
namespace ui = zux::ui;
namespace console = zux::console;

namespace {

class SelectionForms : public ReportsTest {
 protected:
  static std::shared_ptr<console::Get> get(const Value& form, std::size_t i) {
    return form.array()->items.at(i).as<console::Get>();
  }
  static std::string prompt(const console::Get& g) {
    Value p = ui::ext(g, ui::EXT_PROMPT);
    return p.isText() ? p.text() : std::string();
  }
  static void press(console::Get& g) {
    Args a{g.self()};
    ui::ext(g, ui::EXT_ACTION).block()->call(a);
  }
  static bool leave(console::Get& g) {
    Args a{g.self()};
    return !g.postBlock || g.postBlock->call(a).logical();
  }
  static Value condition(const Value& specs, std::size_t i) {
    const auto& items = specs.array()->items.at(i).array()->items;
    if (items.size() < 9) return Value();
    return items[8].isBlock() ? zux::eval::evalValue(items[8]) : items[8];
  }
  static std::string column(const Value& specs, std::size_t i) { return specs.array()->items.at(i).array()->items[0].text(); }
};

TEST_F(SelectionForms, AccountRangeFieldsAndKindButtons) {
  createYearTables();
  ASSERT_TRUE(zux::data::OPENKSO());
  xbase::Area* kso = xbase::workspace().find("KSO");
  kso->setOrder(1);
  zux::eval::varSet("MEMCZYBILA", Value("b"));
  reports::accountRange().from = "stale";
  Value form, specs = Value::array({});
  reports::ODDOKONTA(form, specs, reports::kChartTable, false);
  ASSERT_EQ(form.array()->items.size(), 6u);
  struct Field {
    const char* name;
    int row, col;
    std::string prompt;
  } const fields[] = {{"OdKonta", 1, 2, "Konta: od "}, {"DoKonta", 1, 28, "do "}, {"GrKont", 2, 1, "Grupa kont "},
                      {"CzyBilans", 4, 4, ""}, {"CzyBilans", 5, 4, ""}, {"CzyBilans", 6, 4, ""}};
  for (std::size_t i = 0; i < 6; ++i) {
    auto g = get(form, i);
    EXPECT_EQ(g->name, fields[i].name);
    EXPECT_EQ(g->row, fields[i].row);
    EXPECT_EQ(g->col, fields[i].col);
    EXPECT_EQ(prompt(*g), fields[i].prompt);
  }
  // Every value starts blank, as wide as the account; the kind from MEMCZYBILA.
  EXPECT_EQ(reports::accountRange().from, std::string(std::size_t(zux::data::dlK()), ' '));
  EXPECT_EQ(reports::fieldValue(form, "CzyBilans")->text(), "B");
  EXPECT_EQ(get(form, 4)->varGet().text(), "(■) Drukować konta bilansowe"_cp);
  // The bounds narrow order 1; the group and the buttons are fixed conditions.
  ASSERT_EQ(specs.array()->items.size(), 6u);
  EXPECT_EQ(column(specs, 0), "FIELD->KONTO");
  EXPECT_TRUE(specs.array()->items[0].array()->items[2].logical());
  EXPECT_FALSE(specs.array()->items[1].array()->items[2].logical());
  reports::accountRange().group = "20?-1";
  EXPECT_EQ(condition(specs, 2).text(), reports::maskCondition("20?-1"));
  EXPECT_EQ(condition(specs, 5).text(), ".T.");
  // The off-balance button, chosen and left, puts the chart on order 5.
  press(*get(form, 5));
  EXPECT_TRUE(leave(*get(form, 5)));
  EXPECT_EQ(kso->order(), 5);
  EXPECT_EQ(reports::accountRange().kind, "P");
  // Without a scan list the group's condition stands in for it.
  Value none;
  reports::ODDOKONTA(form, none, reports::kChartTable, true);
  reports::accountRange().group = "4";
  ASSERT_TRUE(none.isBlock());
  EXPECT_EQ(zux::eval::evalValue(none).text(), reports::maskCondition("4"));
}

TEST_F(SelectionForms, MonthButtonsWhileTwoMonthsAreOpen) {
  zux::eval::varSet("MEMMC2", Value(true));
  zux::eval::varSet("MEMNUMDZ", Value("R"));
  zux::eval::PrivateScope vars;
  vars.declare("NMC", Value(0.0));
  Value form = Value::array({}), specs = Value::array({});
  reports::WYBORMIES(form, specs, reports::kMonthPostingsTable, false);
  ASSERT_EQ(form.array()->items.size(), 2u);
  auto now = get(form, 0), next = get(form, 1);
  EXPECT_EQ(now->name, "nMc");
  EXPECT_EQ(now->row, 1);
  EXPECT_EQ(now->col, 4);
  EXPECT_EQ(prompt(*now), "Miesiąc: "_cp);
  EXPECT_EQ(now->varGet().text(), "(■) bieżący (marzec/2025)"_cp);
  EXPECT_EQ(next->row, 2);
  EXPECT_EQ(next->col, 13);
  EXPECT_EQ(next->varGet().text(), "( ) następny (kwiecień/2025)"_cp);
  EXPECT_EQ(zux::eval::varGet("NMC").number(), 1);
  EXPECT_EQ(column(specs, 0), "(Memmm==FIELD->mm)");
  EXPECT_EQ(column(specs, 1), "(Memmm<>FIELD->mm)");
  // The next month under yearly journal numbers is warned about.
  answerWith(console::K_ENTER);
  press(*next);
  EXPECT_EQ(zux::eval::varGet("NMC").number(), 2);
  EXPECT_TRUE(saw("UWAGA: miesiąc następny posiada miesięczną numerację"_cp));
  EXPECT_EQ(reports::fieldValue(form, "nMc")->number(), 2);
  // Without filters both buttons give ".t.".
  Value f2 = Value::array({}), s2 = Value::array({});
  reports::WYBORMIES(f2, s2, reports::kMonthPostingsTable, true);
  EXPECT_EQ(column(s2, 0), ".t.");
  EXPECT_EQ(column(s2, 1), ".t.");
  // A caller's XMC replaces the buttons.
  struct Case {
    const char* xmc;
    double nmc;
  } const cases[] = {{"03", 1}, {"", 3}, {"04", 2}};
  for (const Case& c : cases) {
    zux::eval::PrivateScope x;
    x.declare("XMC", Value(c.xmc));
    Value f = Value::array({}), s = Value::array({});
    reports::WYBORMIES(f, s, reports::kMonthPostingsTable, false);
    EXPECT_TRUE(f.array()->items.empty()) << c.xmc;
    EXPECT_EQ(zux::eval::varGet("NMC").number(), c.nmc) << c.xmc;
  }
  // One open month: nothing to choose.
  zux::eval::varSet("MEMMC2", Value(false));
  Value f3 = Value::array({}), s3 = Value::array({});
  reports::WYBORMIES(f3, s3, reports::kMonthPostingsTable, false);
  EXPECT_TRUE(f3.array()->items.empty());
}

TEST_F(SelectionForms, MonthBoundsOfTheYearlyPostings) {
  zux::eval::varSet("MEMMC2", Value(false));
  Value form = Value::array({}), specs = Value::array({});
  reports::WYBORMIES(form, specs, reports::kYearPostingsTable, false);
  ASSERT_EQ(form.array()->items.size(), 2u);
  auto from = get(form, 0), to = get(form, 1);
  EXPECT_EQ(from->name, "OdRRRRMc");
  EXPECT_EQ(prompt(*from), "Od rok/miesiąc: "_cp);
  EXPECT_EQ(to->name, "DoRRRRMc");
  EXPECT_EQ(to->col, 28);
  EXPECT_EQ(prompt(*to), "Do rok/miesiąc: "_cp);
  // From the fiscal year's start up to the month before the book month.
  EXPECT_EQ(from->varGet().text(), "2025/01");
  EXPECT_EQ(to->varGet().text(), "2025/02");
  EXPECT_EQ(condition(specs, 0).text(), "FIELD->mm>='01'");
  EXPECT_EQ(condition(specs, 1).text(), "FIELD->mm<='02'");
  // A month typed with one digit is padded as the field is left; one beyond
  // the book month is refused.
  to->varPut(Value("2025/3 "));
  EXPECT_TRUE(leave(*to));
  EXPECT_EQ(reports::chosenToMonth(), "2025/03");
  to->varPut(Value("2025/05"));
  EXPECT_FALSE(leave(*to));
  // The look-up puts back the value the form opened with.
  Args a{to->self(), Value(false)};
  ui::ext(*to, ui::EXT_VALUE).block()->call(a);
  EXPECT_EQ(reports::chosenToMonth(), "2025/02");
  // Without filters both bounds are ".t.".
  Value f2 = Value::array({}), s2 = Value::array({});
  reports::WYBORMIES(f2, s2, reports::kBothPostingsTable, true);
  EXPECT_EQ(condition(s2, 0).text(), ".t.");
  EXPECT_EQ(condition(s2, 1).text(), ".t.");
}

TEST_F(SelectionForms, EmptyAccountBoxes) {
  zux::eval::PrivateScope vars;
  vars.declare("NMEMZERO", Value(false));
  auto empty = std::make_shared<bool>(false), zero = std::make_shared<bool>(false);
  Value form = Value::array({}), specs = Value::array({});
  reports::ODDOKONTA(form, specs, reports::kChartTable, true);
  reports::W_SALDA0(form, specs, empty, zero);
  ASSERT_EQ(form.array()->items.size(), 5u);
  auto first = get(form, 3), second = get(form, 4);
  EXPECT_EQ(first->name, "sMemZero");
  EXPECT_EQ(first->row, 4);
  EXPECT_EQ(first->col, 4);
  EXPECT_EQ(second->name, "sMemSZero");
  EXPECT_EQ(second->row, 5);
  EXPECT_EQ(first->varGet().text(), "[ ] Wydruk kont z zerowym saldem, obrotami i BO");
  EXPECT_EQ(condition(specs, 3).text(), ".T.");
  EXPECT_EQ(condition(specs, 4).text(), ".T.");
  // Setting the first sets the second, which then cannot be entered.
  press(*first);
  EXPECT_TRUE(*empty && *zero);
  Args self{second->self()};
  EXPECT_FALSE(second->preBlock->call(self).logical());
  EXPECT_TRUE(leave(*first));
  EXPECT_TRUE(zux::eval::varGet("NMEMZERO").logical());
  EXPECT_TRUE(reports::fieldValue(form, "sMemZero")->logical());
  press(*first);
  EXPECT_TRUE(second->preBlock->call(self).logical());
  // The settlements' box.
  auto skip = std::make_shared<bool>(true);
  reports::W_SALDAR0(form, specs, skip);
  auto box = get(form, 5);
  EXPECT_EQ(box->name, "sMemWydN1");
  EXPECT_EQ(box->row, 7);
  EXPECT_EQ(box->col, 0);
  EXPECT_EQ(box->varGet().text(), "[X] Pomijanie kont z zerowym saldem w rozrachunkach");
}

TEST_F(SelectionForms, ControlLevelFieldsOfAnotherForm) {
  zux::eval::varSet("IL", Value(0.0));
  auto levels = std::make_shared<reports::Levels>(reports::Levels{5, 5, 0, 0, 0});
  Value form;
  reports::GETSPRSTK0(form, 3, 2, levels);
  ASSERT_EQ(form.array()->items.size(), 5u);
  const int cols[] = {2, 24, 28, 32, 36};
  for (std::size_t i = 0; i < 5; ++i) {
    auto g = get(form, i);
    EXPECT_EQ(g->name, "skkon[" + std::to_string(i + 1) + "]");
    EXPECT_EQ(g->row, 3);
    EXPECT_EQ(g->col, cols[i]);
  }
  EXPECT_EQ(prompt(*get(form, 0)), "Stopnie kontroli: ");
  answerWith(console::K_ENTER);
  EXPECT_FALSE(leave(*get(form, 0)));
  EXPECT_TRUE(saw("Stopień kontroli pokrywa się ze stopniem 2"_cp));
  get(form, 1)->varPut(Value(3.0));
  EXPECT_EQ((*levels)[1], 3);
  EXPECT_TRUE(leave(*get(form, 0)));
}

TEST_F(SelectionForms, LevelPictureAndItsLevels) {
  const int k = zux::data::dlK();
  struct Case {
    std::string typed;
    reports::Levels levels;
  } const cases[] = {
      {"XXX-XX-", {3, 5, 0, 0, 0}},
      {"-X", {1, 0, 0, 0, 0}},        // an "X" goes before a leading separator
      {"X--X", {1, 2, 0, 0, 0}},      // and between two
      {"X-X-X-X-X-X-X", {1, 2, 3, 4, 5}},  // a sixth separator is dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string shown = reports::levelPicture(c.typed);
    EXPECT_EQ(int(shown.size()), k + 5);
    EXPECT_EQ(reports::RETSTOPNIE(shown), c.levels);
  }
}

TEST_F(SelectionForms, TheOlderWalkAsksItsMaskAndPrintsItsRange) {
  zux::eval::varSet("RO_KOM", Value("Grupa: "));
  keys("20?1{Enter}");
  ASSERT_TRUE(reports::POCZ_GRUP("\"" + std::string(8, ' ') + "\"", "kont "));
  reports::GroupWalk w = reports::groupWalk();
  EXPECT_EQ(w.group, "20?1");
  EXPECT_EQ(w.prefix, "20");
  EXPECT_EQ(w.condition, reports::groupMask("20?1", w.field).condition);
  keys("{Esc}");
  EXPECT_FALSE(reports::POCZ_GRUP("\"" + std::string(8, ' ') + "\"", ""));

  w.from = "201";
  w.to = "209";
  reports::setGroupWalk(w);
  reports::EZAKRES(10, 5, 40);
  EXPECT_EQ(row(10, 5, 40), "Zakres od 201");
  EXPECT_EQ(row(11, 5, 40), "       do 209");
  w.from.clear();
  reports::setGroupWalk(w);
  reports::EZAKRES(10, 5, 40);
  EXPECT_EQ(row(10, 5, 40), "Zakres do 209");
  EXPECT_EQ(row(11, 5, 40), "");
  reports::KON_GRUP();
  reports::EZAKRES(10, 5, 40);
  EXPECT_EQ(row(10, 5, 40), "");
}

}  // namespace
