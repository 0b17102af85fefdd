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
#include "ui/alert.hpp"
#include "output/myprint.hpp"
#include "data/locks.hpp"

using namespace zux::literals;
using namespace reptest;
namespace reports = zux::reports;
namespace xbase = zux::xbase;
namespace ui = zux::ui;
namespace console = zux::console;

namespace {

// Checks the builders that append entry fields to a shared form array and matching filter specs to
// a second array, then drives those fields without a user. The helpers reach into a field's
// extension slots and blocks, so a test can press a button or leave a field directly and read the
// effect. Results come back through shared state: the account range, the group walk, the chosen
// months, evaluator variables such as NMC, and pointers handed to a builder. Variables therefore
// have to be set before the builder that reads them runs. The last test goes the whole way: keys
// fill a joined form in an alert box, and the chosen values steer a grouped report whose printed
// text is compared.
class SelectionForms : public ReportsTest {
 protected:
  static std::shared_ptr<console::Get> get(const Value& form, std::size_t i) {
    return form.array()->items.at(i).as<console::Get>();
  }
  // A field without a text prompt gives an empty string, which lets the kind buttons be compared
  // in the same table as the prompted fields.
  static std::string prompt(const console::Get& g) {
    Value p = ui::ext(g, ui::EXT_PROMPT);
    return p.isText() ? p.text() : std::string();
  }
  // Runs the action block with the field itself as the only argument, as a choice would, with no
  // key loop involved.
  static void press(console::Get& g) {
    Args a{g.self()};
    ui::ext(g, ui::EXT_ACTION).block()->call(a);
  }
  // The answer is whether the field lets go: a field with no post-block counts as accepted,
  // otherwise its block decides and its side effects happen here.
  static bool leave(console::Get& g) {
    Args a{g.self()};
    return !g.postBlock || g.postBlock->call(a).logical();
  }
  // The condition is the ninth item of a spec, and a shorter spec yields an empty value. A block
  // is evaluated on every call, so the result follows what the fields hold now, not what they held
  // when the form was built.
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
  // Starts on order 1 so that the later switch to order 5 can be seen.
  kso->setOrder(1);
  // Given in lower case on purpose: the form is expected to hold "B".
  zux::eval::varSet("MEMCZYBILA", Value("b"));
  // Leftover text from an earlier form, which building the new one must blank out.
  reports::accountRange().from = "stale";
  // The form starts as an empty value and the builder makes the array itself, while the specs are
  // passed as an array because their type changes what the builder does with them.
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
  // Index 4 is the second of the three buttons sharing the name CzyBilans; it carries the mark
  // because the kind is "B".
  EXPECT_EQ(get(form, 4)->varGet().text(), "(■) Drukować konta bilansowe"_cp);
  // The bounds narrow order 1; the group and the buttons are fixed conditions.
  ASSERT_EQ(specs.array()->items.size(), 6u);
  EXPECT_EQ(column(specs, 0), "FIELD->KONTO");
  // The third item separates the two bounds on the same column: true for the lower one, false for
  // the upper.
  EXPECT_TRUE(specs.array()->items[0].array()->items[2].logical());
  EXPECT_FALSE(specs.array()->items[1].array()->items[2].logical());
  // Set after the form was built, so the match below shows that the condition is worked out when
  // asked for.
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
  // An empty value in place of the specs comes back as a block. The group is changed only after
  // this call, so the block has to read it when evaluated.
  reports::ODDOKONTA(form, none, reports::kChartTable, true);
  reports::accountRange().group = "4";
  ASSERT_TRUE(none.isBlock());
  EXPECT_EQ(zux::eval::evalValue(none).text(), reports::maskCondition("4"));
}

TEST_F(SelectionForms, MonthButtonsWhileTwoMonthsAreOpen) {
  zux::eval::varSet("MEMMC2", Value(true));
  zux::eval::varSet("MEMNUMDZ", Value("R"));
  zux::eval::PrivateScope vars;
  // The builder and the buttons report the choice through this variable: 1 is the current month, 2
  // the next one.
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
  // The next month is selected as whatever differs from the current one, not by its own number.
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
  // The book month is March, so "03" means the current month (1), any other month such as "04" the
  // next (2), and an empty text gives 3. No field is added to the form in these cases.
  for (const Case& c : cases) {
    // A scope for each pass removes XMC again; left behind, it would also decide the one-month
    // case after the loop.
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
  // The same builder gives two year/month fields instead of buttons for this table, even with a
  // single month open.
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
  // Only the month part of the bound reaches the condition: "2025/01" becomes '01'.
  EXPECT_EQ(condition(specs, 0).text(), "FIELD->mm>='01'");
  EXPECT_EQ(condition(specs, 1).text(), "FIELD->mm<='02'");
  // A month typed with one digit is padded as the field is left; one beyond
  // the book month is refused.
  to->varPut(Value("2025/3 "));
  // The padding happens in the post-block, so the stored text is "2025/03" only after leaving.
  // March is the book month itself and is still accepted.
  EXPECT_TRUE(leave(*to));
  EXPECT_EQ(reports::chosenToMonth(), "2025/03");
  to->varPut(Value("2025/05"));
  EXPECT_FALSE(leave(*to));
  // A bound cleared under its picture holds only the slash: it is empty, and refused.
  to->varPut(Value("    /  "));
  EXPECT_FALSE(leave(*to));
  EXPECT_EQ(zux::text::trim(reports::chosenToMonth()), "");
  // The look-up puts back the value the form opened with.
  Args a{to->self(), Value(false)};
  // The field was just cleared, so getting "2025/02" back shows that the opening value is kept
  // apart from the edited one.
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
  // Declared beforehand because leaving the first box writes the choice to this variable.
  vars.declare("NMEMZERO", Value(false));
  // The boxes keep these pointers, so the caller reads the ticks through them without going back
  // to the form.
  auto empty = std::make_shared<bool>(false), zero = std::make_shared<bool>(false);
  Value form = Value::array({}), specs = Value::array({});
  // With the last argument true the kind buttons are left out. Three fields remain, which puts the
  // boxes at indexes 3 and 4.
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
  // The boxes add specs that let every record through; skipping empty accounts is left to whoever
  // reads the flags.
  EXPECT_EQ(condition(specs, 3).text(), ".T.");
  EXPECT_EQ(condition(specs, 4).text(), ".T.");
  // Setting the first sets the second, which then cannot be entered.
  press(*first);
  EXPECT_TRUE(*empty && *zero);
  Args self{second->self()};
  // A false pre-block is what keeps the cursor out of the second box while the first is ticked.
  EXPECT_FALSE(second->preBlock->call(self).logical());
  EXPECT_TRUE(leave(*first));
  EXPECT_TRUE(zux::eval::varGet("NMEMZERO").logical());
  EXPECT_TRUE(reports::fieldValue(form, "sMemZero")->logical());
  // A second press unticks the first box, and the other can be entered again.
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
  // The first two levels are equal on purpose, to provoke the clash message.
  auto levels = std::make_shared<reports::Levels>(reports::Levels{5, 5, 0, 0, 0});
  Value form;
  reports::GETSPRSTK0(form, 3, 2, levels);
  ASSERT_EQ(form.array()->items.size(), 5u);
  // The first field's column counts from its prompt, hence the wide step from 2 to 24; the others
  // follow four columns apart.
  const int cols[] = {2, 24, 28, 32, 36};
  for (std::size_t i = 0; i < 5; ++i) {
    auto g = get(form, i);
    // Field names count from 1, while the levels array counts from 0.
    EXPECT_EQ(g->name, "skkon[" + std::to_string(i + 1) + "]");
    EXPECT_EQ(g->row, 3);
    EXPECT_EQ(g->col, cols[i]);
  }
  EXPECT_EQ(prompt(*get(form, 0)), "Stopnie kontroli: ");
  answerWith(console::K_ENTER);
  EXPECT_FALSE(leave(*get(form, 0)));
  EXPECT_TRUE(saw("Stopień kontroli pokrywa się ze stopniem 2"_cp));
  get(form, 1)->varPut(Value(3.0));
  // Writing to the field changes the shared levels directly, so the first field's check now
  // compares 5 with 3 and passes.
  EXPECT_EQ((*levels)[1], 3);
  EXPECT_TRUE(leave(*get(form, 0)));
}

TEST_F(SelectionForms, LevelPictureAndItsLevels) {
  const int k = zux::data::dlK();
  // A level is the number of "X" characters before a separator, counted from the start: "XXX-XX-"
  // gives 3 and then 3 + 2 = 5. Corrected pictures follow the same rule, so "X--X" read as "X-X-X"
  // gives 1 and 2.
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
    // The picture has a fixed size: the account's width plus room for five separators, one for
    // each level.
    EXPECT_EQ(int(shown.size()), k + 5);
    EXPECT_EQ(reports::RETSTOPNIE(shown), c.levels);
  }
}

TEST_F(SelectionForms, TheOlderWalkAsksItsMaskAndPrintsItsRange) {
  zux::eval::varSet("RO_KOM", Value("Grupa: "));
  keys("20?1{Enter}");
  // The first argument is expression text, here a literal of eight blanks in its own quotes where
  // a field name could stand.
  ASSERT_TRUE(reports::POCZ_GRUP("\"" + std::string(8, ' ') + "\"", "kont "));
  reports::GroupWalk w = reports::groupWalk();
  EXPECT_EQ(w.group, "20?1");
  // The prefix stops at the first "?", so the "1" after it is left to the condition.
  EXPECT_EQ(w.prefix, "20");
  EXPECT_EQ(w.condition, reports::groupMask("20?1", w.field).condition);
  keys("{Esc}");
  EXPECT_FALSE(reports::POCZ_GRUP("\"" + std::string(8, ' ') + "\"", ""));

  w.from = "201";
  w.to = "209";
  // The walk was fetched as a copy, so the changed range counts only once it is set back.
  reports::setGroupWalk(w);
  reports::EZAKRES(10, 5, 40);
  EXPECT_EQ(row(10, 5, 40), "Zakres od 201");
  EXPECT_EQ(row(11, 5, 40), "       do 209");
  w.from.clear();
  reports::setGroupWalk(w);
  reports::EZAKRES(10, 5, 40);
  EXPECT_EQ(row(10, 5, 40), "Zakres do 209");
  // Without a lower bound the upper one moves up a line, and the second line from the previous
  // call has to be wiped.
  EXPECT_EQ(row(11, 5, 40), "");
  // Ending the walk clears its range, so the next call prints nothing and blanks the old line.
  reports::KON_GRUP();
  reports::EZAKRES(10, 5, 40);
  EXPECT_EQ(row(10, 5, 40), "");
}

// The forms together, filled by keys over a chart of 30 accounts, choose what a
// grouped report prints: the account range, the months, the empty accounts and
// the control levels reach the report, which prints its account and month
// groups exactly as written here.
TEST_F(SelectionForms, TheFormsFilledByKeysChooseWhatAGroupedReportPrints) {
  createYearTables();
  ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "P"));
  xbase::Area* kso = xbase::workspace().find("KSO");
  // The append below names no area, so the chart has to be the selected one.
  xbase::workspace().select(kso->number());
  for (int n = 201; n <= 230; ++n) {
    ASSERT_TRUE(zux::data::ADDREC(false));
    kso->put("KONTO", Value(std::to_string(n)));
    kso->put("NAZWA", Value("Konto " + std::to_string(n)));
    // Account 206 has no turnover: left out unless empty accounts are printed.
    for (int m = 1; m <= 3 && n != 206; ++m) {
      // Account 205 gets debits of 5, 10 and 15 for the three months and credits of 0.25, 0.50 and
      // 0.75. Quarters are exact in a double, so the sums carry no rounding.
      kso->put("WN0" + std::to_string(m), Value(double(n - 200) * m));
      kso->put("MA0" + std::to_string(m), Value(double(m) / 4));
    }
    kso->commit();
    kso->unlock();
  }
  // The report's seek and its stop at the upper bound both rely on the accounts coming in
  // ascending order.
  kso->setOrder(1);
  zux::eval::varSet("MEMMC2", Value(false));
  zux::eval::varSet("MEMGRDEN", Value("T"));  // amounts with grosze
  zux::eval::PrivateScope vars;
  vars.declare("NMEMZERO", Value(false));
  vars.declare("IL", Value(0.0));
  Value form = Value::array({}), specs = Value::array({});
  auto printEmpty = std::make_shared<bool>(false), zero = std::make_shared<bool>(false);
  auto levels = std::make_shared<reports::Levels>(reports::Levels{0, 0, 0, 0, 0});
  reports::ODDOKONTA(form, specs, reports::kChartTable, true);
  reports::WYBORMIES(form, specs, reports::kYearPostingsTable, false);
  reports::W_SALDA0(form, specs, printEmpty, zero);
  // Goes last because its row is worked out from the fields already in the form.
  reports::GETSPRSTK0(form, reports::rowBelow(form), 2, levels);
  // Accounts 205 to 207, the months from the year's start to the month before
  // the book month (as offered), empty accounts left out, control level 3.
  keys("205{Enter}207{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}3{PgDn}");
  // After 207 is confirmed, five more Enters pass the group, both months and both boxes unchanged,
  // so the "3" lands in the first control level.
  ui::AlertRequest q;
  q.text = "Określ zakres wydruku:"_cp;
  q.options = form;
  ASSERT_NE(ui::alertBox(q), 0);
  // The fields hold values padded to the account's width; trimmed, they can be compared with the
  // trimmed account texts below.
  const std::string from = zux::text::trim(reports::accountRange().from);
  const std::string to = zux::text::trim(reports::accountRange().to);
  EXPECT_EQ(from, "205");
  EXPECT_EQ(to, "207");
  EXPECT_EQ(reports::chosenFromMonth(), "2025/01");
  EXPECT_EQ(reports::chosenToMonth(), "2025/02");
  EXPECT_FALSE(*printEmpty);
  EXPECT_EQ((*levels)[0], 3);

  // The report: account groups with their months, each month a line of its turnovers.
  const int lastMonth = std::stoi(reports::chosenToMonth().substr(5, 2));
  // The source does not move on its first call, so the table must already stand on the first
  // account.
  kso->seek(Value(from), true);
  int month = 0;
  zux::output::GroupedReport r;
  // Yields one record per account and month, keeping its place in the table position and in month
  // between calls. From 205 in February the month becomes 3, past the last one, so it skips to
  // 206, passes over it as empty and restarts at 207 with month 1. It captures by reference, so
  // the locals above must outlive the printing.
  r.source = [&](bool first, zux::output::RecordValues& v) {
    if (!first && ++month <= lastMonth) {
    } else {
      if (!first) kso->skip();
      for (; !kso->eof() && zux::text::trim(kso->get("KONTO").text()) <= to; kso->skip())
        if (*printEmpty || !kso->money("WN01").zero() || !kso->money("MA01").zero()) break;
      // The loop also stops at the end of the table or past the upper bound, and this check tells
      // those apart from an account found.
      if (kso->eof() || zux::text::trim(kso->get("KONTO").text()) > to) return false;
      month = 1;
    }
    // One zero in front is enough only for months 1 to 9.
    const std::string mm = "0" + std::to_string(month);
    v[0] = Value(zux::text::trim(kso->get("KONTO").text()));
    v[1] = Value("2025/" + mm);
    v[2] = reports::moneySumsValue({kso->money("WN" + mm), kso->money("MA" + mm)});
    return true;
  };
  // Both sums travel in one value, so a single function serves the report total and both group
  // levels.
  auto add = [](const Value& acc, zux::output::RecordValues& v) {
    std::vector<zux::xbase::Money> s = reports::moneySums(acc, 2), a = reports::moneySums(v[2], 2);
    return reports::moneySumsValue({s[0] + a[0], s[1] + a[1]});
  };
  auto line = [](const std::string& label, const Value& sums) {
    std::vector<zux::xbase::Money> s = reports::moneySums(sums, 2);
    std::string l = label;
    // A label of 20, two amounts of 18 and one blank between them make 57, the report's width.
    l.resize(20, ' ');
    return Value(l + reports::moneyText(s[0]) + " " + reports::moneyText(s[1]));
  };
  r.detail = [line](const Value&, zux::output::RecordValues& v) { return line("  obroty", v[2]); };
  r.accumulate = add;
  zux::output::GroupLevel account, months;
  account.key = [](const Value&, zux::output::RecordValues& v) { return v[0]; };
  account.header = [](const Value& key, zux::output::RecordValues&) { return Value("Konto " + key.text()); };
  account.footer = [line](const Value& key, const Value& acc, zux::output::RecordValues&) {
    return line("razem konto " + key.text(), acc);
  };
  account.accumulate = add;
  // The account is part of the key so that two accounts printed for one and the same month still
  // get different keys.
  months.key = [](const Value&, zux::output::RecordValues& v) { return Value(v[0].text() + v[1].text()); };
  months.header = [](const Value&, zux::output::RecordValues& v) { return Value(" " + v[1].text()); };
  // The label comes from the record, because this level's key has the account joined to the month.
  months.footer = [line](const Value&, const Value& acc, zux::output::RecordValues& v) {
    return line(" razem " + v[1].text(), acc);
  };
  months.accumulate = add;
  // Listed from the outer group to the inner one. The levels are copied here, so their functions
  // must be set before this line.
  r.levels = {account, months};
  r.closing = [line](const Value& acc, zux::output::RecordValues&) { return line("RAZEM", acc); };
  r.columnHeader = [](int, zux::output::RecordValues&) {
    return Value("                            Obroty Wn          Obroty Ma");
  };
  r.width = 57;
  const std::string file = dir.file("FORMY.PRN");
  usePrintFile(file);
  // Two accounts with two months each make four records.
  EXPECT_EQ(zux::output::MYPRINT(r), 4);
  std::vector<std::string> printed = printedLines(file);
  std::string body;
  bool on = false;
  for (const std::string& l : printed) {
    // Collecting starts at the first account heading, which leaves out the page's own heading;
    // blank lines and rules are dropped after that.
    on = on || l.rfind("Konto ", 0) == 0;
    if (on && !l.empty() && l.find_first_not_of("-=") != std::string::npos) body += l + "\n";
  }
  // Account 205 adds up to 5 + 10 = 15 and 207 to 7 + 14 = 21, together 36; the credits are 0.75
  // twice. March amounts would show here if the month bound were lost, and 206 if the empty
  // account were kept.
  EXPECT_EQ(body, R"(Konto 205
 2025/01
  obroty                          5.00               0.25
 razem 2025/01                    5.00               0.25
 2025/02
  obroty                         10.00               0.50
 razem 2025/02                   10.00               0.50
razem konto 205                  15.00               0.75
Konto 207
 2025/01
  obroty                          7.00               0.25
 razem 2025/01                    7.00               0.25
 2025/02
  obroty                         14.00               0.50
 razem 2025/02                   14.00               0.50
razem konto 207                  21.00               0.75
RAZEM                            36.00               1.50
)");
}

}  // namespace
