// The package check: fixture packages and the fault rows they leave in the
// fault list, the cost balance, the control sum and the refusal of documents
// already posted.
#include <gtest/gtest.h>

#include <algorithm>

#include "booking/check/check.hpp"
#include "booking/packages/folders.hpp"
#include "booking_fixture.hpp"
#include "data/openers.hpp"
#include "data/structures.hpp"
#include "support/print_file.hpp"
#include "ui/screen_rows.hpp"

namespace zux::booking::test {
namespace {

using testing::PackageLine;

// Accounts of full length (DL_K 13 in the demo installation).
const std::string kCash = "1000000000001";
const std::string kSale = "7000000000001";
const std::string kCost = "4010000000001";
const std::string kOff = "9760000000001";

class Check : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    folder = ledger.packageFolder("P1");
    setCurrentFolder(folder);
    eval::varSet("PACZ_NR", Value("PK1     "));
    eval::varSet("PACZ_MCKS", Value("03"));
    eval::varSet("PACZ_SUM", Value(0.0));
    eval::varSet("MEMDEKR0", Value(false));
    eval::varSet("MEMEMPTRE", Value(false));
    eval::varSet("MEMKOSZ", Value(false));
    eval::varSet("MEMKTRSUM", Value(false));
  }
  // A balanced two-line document of March.
  static std::vector<PackageLine> doc(const std::string& nr, double amount = 100, eval::Date date = day(5)) {
    return {{nr, 1, 1, 2, 'W', kCash, amount, date, date, "DZ ", " 0", "opis"},
            {nr, 1, 2, 1, 'M', kSale, amount, date, date, "DZ ", " 0", "opis"}};
  }
  // Runs the full check without dialogs, keeping the fault list; the verdict.
  bool check(const std::vector<PackageLine>& lines, bool archive = false) {
    fresh();
    ledger.package(folder, lines);
    EXPECT_TRUE(data::OPENPACZ(false, std::string("PACZKA"), "", folder));
    // The journals of this year, open before the archive year is chosen.
    eval::varSet("FKARCHIWUM", Value(false));
    EXPECT_TRUE(data::OPENRDZN());
    eval::varSet("FKARCHIWUM", Value(archive));
    bool result = false;
    FKKONTR("", result, folder, false, false);
    xbase::workspace().closeAll();
    return result;
  }
  // The work table as posting fills it, with the lines' documents, positions and
  // sub-positions; then the check for positions posted in month 03, which must
  // refuse, speaking of nothing else. The fault list's rows come back sorted.
  struct WorkLine {
    std::string nrdow;
    int poz, kol = 1;
  };
  std::vector<std::string> postedFaults(const std::vector<WorkLine>& lines) {
    std::string work = testing::LedgerYear::host(folder) + "ROBMC.DBF";
    std::filesystem::remove(work);
    xbase::Workspace::create(work, data::STRUC_OM());
    xbase::workspace().select(137);  // the work table's area in posting
    xbase::Area& w = xbase::workspace().use(work, {.alias = "ROBMC", .share = xbase::Share::Exclusive});
    for (const WorkLine& l : lines) {
      EXPECT_TRUE(w.append());
      w.put("NRDOW", Value(l.nrdow));
      w.put("NR_POZ", Value(l.poz));
      w.put("KOL_POZ", Value(l.kol));
    }
    w.commit();
    EXPECT_TRUE(data::DEL_BLPOL(folder));
    EXPECT_TRUE(data::CREATE_BLPOL(folder));
    EXPECT_TRUE(data::OPENBLPOL(false, folder));
    EXPECT_TRUE(data::OPENOM());
    EXPECT_FALSE(KONTR_NRDOW("03"));
    for (const auto& a : alerts) ADD_FAILURE() << text::toUtf8(a);
    xbase::workspace().closeAll();
    std::vector<std::string> out = faults();
    std::sort(out.begin(), out.end());
    return out;
  }
  // An empty package folder.
  void fresh() {
    std::filesystem::remove_all(testing::LedgerYear::host(folder));
    folder = ledger.packageFolder("P1");
  }
  // The fault rows: document|account|journal|position|date kind|line kind.
  std::vector<std::string> faults() {
    std::vector<std::string> out;
    if (!has(folder, "BLPOL.DBF")) return out;
    for (const auto& r : rows(folder, "BLPOL.DBF", {"NRDOW", "KONTO", "DZIENNIK", "NR_POZ", "DATA_DD", "POZOS"})) {
      std::string s;
      for (std::size_t i = 0; i < r.size(); ++i) s += (i ? "|" : "") + text::rtrim(r[i]);
      out.push_back(s);
    }
    return out;
  }
  static void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }
  std::string folder;
};

std::vector<PackageLine> operator+(std::vector<PackageLine> a, const std::vector<PackageLine>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Check, FixturePackagesAndTheirFaultRows) {
  auto with = [](std::vector<PackageLine> lines, const std::function<void(std::vector<PackageLine>&)>& change) {
    change(lines);
    return lines;
  };
  struct Case {
    const char* what;
    std::vector<PackageLine> lines;
    bool archive;
    bool passes;
    std::vector<std::string> faults;
  } cases[] = {
      {"a right package", doc("D1") + doc("D2", 50), false, true, {}},
      {"only out-of-month document dates pass", doc("D1", 100, day(5, 4)) + doc("D2"), false, true,
       {"D1|||1|2|0"}},
      {"one more zero line fails",
       doc("D1", 100, day(5, 4)) + with(doc("D2"), [](auto& l) { l.push_back({"D2", 2, 1, 0, 'W', kCash, 0, day(5), day(5), "DZ ", " 0", "x"}); }),
       false, false, {"D1|||1|2|0", "D2|" + kCash + "||2||1"}},
      {"cents summed exactly", with(doc("D1", 0.3), [](auto& l) {
         l[0].amount = 0.1;
         l.insert(l.begin() + 1, {"D1", 1, 3, 0, 'W', kCash, 0.2, day(5), day(5), "DZ ", " 0", "opis"});
       }), false, true, {}},
      {"a short account is padded with stars", with(doc("D1"), [](auto& l) { l[1].konto = "70000"; }), false, false,
       {"D1|70000********||1||"}},
      {"an account with a blank", with(doc("D1"), [](auto& l) { l[1].konto = "700 000000001"; }), false, false,
       {"D1|700 000000001||1||"}},
      {"no number gives only its own fault", doc(""), false, false, {"|" + kCash + "||1||0"}},
      {"an unknown journal of the first line: one fault",
       with(doc("D1"), [](auto& l) { l[0].journal = l[1].journal = "XX "; }), false, false, {"D1||***|1||"}},
      {"an unknown journal of a later line", with(doc("D1"), [](auto& l) { l[1].journal = "XX "; }), false, false,
       {"D1||  *|1||"}},
      // A booking-date fault stops the package: only document dates are asked
      // about when posting.
      {"an empty booking date is a date fault", with(doc("D1"), [](auto& l) { l[1].dataK = {}; }), false, false,
       {"D1|||1|1|0"}},
      {"a booking date of another year is a booking-date fault",
       with(doc("D1"), [](auto& l) { l[0].dataK = l[1].dataK = day(28, 2, 2013); }), false, false, {"D1|||1|1|0"}},
      {"a booking date past the year's end, the document date empty",
       with(doc("D1"), [](auto& l) {
         l[1].dataK = day(1, 1, 2027);
         l[1].dataDow = {};
       }), false, false, {"D1|||1|4|0", "D1|||1|3|0"}},
      {"a booking date of another month of the year passes",
       with(doc("D1"), [](auto& l) { l[0].dataK = l[1].dataK = day(31, 12); }), false, true, {}},
      {"a second document date in the document", with(doc("D1"), [](auto& l) { l[1].dataDow = day(6); }), false,
       true, {"D1|||1|4|0"}},
      {"an unbalanced document", with(doc("D1"), [](auto& l) { l[1].amount = 99.99; }), false, false,
       {"D1|***||0||"}},
      {"off-balance lines are not in the balance",
       doc("D1") + std::vector<PackageLine>{{"D1", 2, 1, 0, 'W', kOff, 10, day(5), day(5), "DZ ", " 0", "poza"}},
       false, true, {}},
      {"line faults", with(doc("D1"), [](auto& l) {
         l[0].tresc = "";
         l[1].nrPoz = 0;
         l[1].kolPoz = 0;
         l[1].kind = 'X';
       }), false, false,
       // Position 0 comes first in the package's order.
       {"D1|" + kSale + "||0||3", "D1|" + kSale + "||0||4", "D1|" + kSale + "||0||5", "D1|" + kCash + "||1||7"}},
      {"a cost line needs a class-4 account", with(doc("D1"), [](auto& l) {
         l[0].konto = kCost;
         l[0].kind = 'K';
         l[0].konto4 = "5000000000001";
       }), false, false, {"D1|5000000000001||1||2"}},
      {"the cost rule asks each line's own account", with(doc("D1"), [](auto& l) {
         l[0].konto = kCost;
         l[0].kind = l[1].kind = 'K';
         l[0].konto4 = l[1].konto4 = "5000000000001";
       }), false, false, {"D1|5000000000001||1||2"}},
      {"an archive year wants December", doc("D1"), true, true, {"D1|||1|2|0"}},
      {"an archive year in December", doc("D1", 100, day(5, 12)), true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check(c.lines, c.archive), c.passes);
    EXPECT_EQ(faults(), c.faults);
  }
}

TEST_F(Check, TheCostRuleLooksThreeRecordsBack) {
  // The second cost line of a cost position takes KONTO4 from the position's first record.
  auto cost = [](int kol, const std::string& k4) {
    return PackageLine{"D1", 1, kol, 0, 'W', kCost, 10, day(5), day(5), "DZ ", " 0", "k", 'K', k4};
  };
  std::vector<PackageLine> lines = {cost(1, "4900000000001"), cost(2, ""), cost(3, ""), cost(4, "")};
  lines.push_back({"D1", 2, 1, 0, 'M', kSale, 40, day(5), day(5), "DZ ", " 0", "s"});
  // Too few records before the second line: its rule fails; the fourth looks at the first.
  EXPECT_FALSE(check(lines));
  EXPECT_EQ(faults(), (std::vector<std::string>{"D1|||1||2", "D1|||1||2"}));
}

TEST_F(Check, CostBalanceBothVariants) {
  struct Case {
    bool automatic;
    std::vector<std::pair<std::string, double>> debit;  // account, amount
    double credit490;
    bool balanced;
  } cases[] = {
      {true, {{kCost, 10}, {"4500000000001", 10}}, 10, true},    // A cost account, B 400-489 not cost
      {true, {{kCost, 10}, {"4500000000001", 20}}, 10, false},
      {false, {{"5000000000001", 10}, {"4500000000001", 10}}, 10, true},
      {false, {{"6500000000001", 7}, {"4600000000001", 7}}, 7, true},
      {false, {{"5000000000001", 10}, {"4800000000001", 10}}, 10, false},  // 480 is not in 400-469
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.automatic << ' ' << c.debit[1].first);
    eval::varSet("MEMAUTO", Value(c.automatic));
    std::vector<PackageLine> lines;
    for (const auto& [k, v] : c.debit) lines.push_back({"D1", 1, 1, 0, 'W', k, v, day(5), day(5)});
    lines.push_back({"D1", 1, 2, 0, 'M', "4900000000001", c.credit490, day(5), day(5)});
    fresh();
    ledger.package(folder, lines);
    ASSERT_TRUE(data::OPENPACZ(false, std::string("PACZKA"), "", folder));
    alerts.clear();
    buttonSets.clear();
    answers = {1};
    EXPECT_TRUE(KTRKOSZ());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].find(c.balanced ? "KOSZTY ZBILANSOWANE   ;" : "KOSZTY NIEZBILANSOWANE;") != std::string::npos,
              true)
        << alerts[0];
    EXPECT_EQ(buttonSets[0].size(), c.balanced ? 1u : 2u);
    answers = {2};
    if (!c.balanced) {
      EXPECT_FALSE(KTRKOSZ());
    }
    xbase::workspace().closeAll();
  }
}

TEST_F(Check, TheControlSumIsComparedAndStored) {
  eval::varSet("MEMKTRSUM", Value(true));
  ledger.package(folder, doc("D1", 125.5));
  struct Case {
    double stored;
    std::deque<int> answers;  // to the mismatch question
    bool passes;
    std::size_t questions;
  } cases[] = {
      {125.5, {}, true, 0},
      {125.49, {2}, false, 1},  // "Nie"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(data::OPENPACZ(false, std::string("PACZKA"), "", folder));
    eval::varSet("PACZ_SUM", Value(c.stored));
    alerts.clear();
    answers = c.answers;
    bool result = false;
    FKKONTR("", result, folder, true, false);
    EXPECT_EQ(result, c.passes);
    EXPECT_EQ(alerts.size(), c.questions);
    xbase::workspace().closeAll();
    eval::varSet("PACZ_SUM", Value(0.0));
    ASSERT_EQ(restorePackageSettings(folder), SettingsRead::Restored);
    EXPECT_EQ(eval::varValue("PACZ_SUM")->number(), c.stored);
  }
}

// With no control sum stored the user types it into the form that shows the
// package sum; a wrong one is asked about, and "Tak" opens the form again.
TEST_F(Check, TheControlSumIsTypedThroughItsForm) {
  eval::varSet("MEMKTRSUM", Value(true));
  ledger.package(folder, doc("D1", 125.5));
  ui::test::Snapshots snaps;
  snaps.install();
  struct Case {
    const char* what;
    std::string keys;
    std::deque<int> answers;  // to the mismatch question
    bool passes;
    double stored;
  } cases[] = {
      {"typed right", std::string(ui::test::kSnap) + "{Ctrl+Y}125.50{Enter}", {}, true, 125.5},
      {"typed wrong, given up", "{Ctrl+Y}125.49{Enter}", {2}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(data::OPENPACZ(false, std::string("PACZKA"), "", folder));
    eval::varSet("PACZ_SUM", Value(0.0));
    alerts.clear();
    answers = c.answers;
    keys(c.keys);
    bool result = false;
    FKKONTR("", result, folder, true, false);
    EXPECT_EQ(result, c.passes);
    if (c.answers.empty()) {
      EXPECT_TRUE(alerts.empty());
    } else {
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_NE(alerts[0].find("125,50  #"), std::string::npos) << text::toUtf8(alerts[0]);
      EXPECT_NE(alerts[0].find(" 125,49;Niezgodność z sumą kontrolną"_cp), std::string::npos) << text::toUtf8(alerts[0]);
    }
    xbase::workspace().closeAll();
    eval::varSet("PACZ_SUM", Value(-1.0));
    ASSERT_EQ(restorePackageSettings(folder), SettingsRead::Restored);
    EXPECT_EQ(eval::varValue("PACZ_SUM")->number(), c.stored);
  }
  // The form: the prompt with the package sum above it.
  ASSERT_EQ(snaps.shots.size(), 1u);
  std::string shown;
  for (const auto& r : snaps.shots[0]) shown += r + "\n";
  EXPECT_NE(shown.find("Podaj sumę kontrolną :"_cp), std::string::npos) << text::toUtf8(shown);
  EXPECT_NE(shown.find("125,50"), std::string::npos) << text::toUtf8(shown);
}

// The fault list a check left goes through the page-strip writer into the print
// file: the title, the month and package, the column heads and each fault's line.
TEST_F(Check, TheFaultListIsPrintedIntoThePrintFile) {
  auto lines = doc("D1") + doc("D2", 50);
  lines[1].konto = "70000";
  lines.push_back({"D2", 2, 1, 0, 'W', kCash, 0, day(5), day(5), "DZ ", " 0", "x"});
  EXPECT_FALSE(check(lines));
  std::vector<FaultRow> rows = faultRows(folder);
  ASSERT_EQ(rows.size(), 2u);
  std::vector<std::string> expected = faultListLines(rows, false, "2026/03", "PK1     ");
  double printed = 0;
  std::string held = testing::printedTo(root.file("BLEDY.PRN"), [&] { printed = DRUKBD(false, false); });
  EXPECT_EQ(printed, 2);
  EXPECT_EQ(testing::missingInOrder(held, expected), "") << text::toUtf8(held);
  EXPECT_NE(held.find("MIESIĄC: 2026/03 ID. PACZKI: PK1"_cp), std::string::npos) << text::toUtf8(held);
  EXPECT_NE(held.find("1/70000********"), std::string::npos) << text::toUtf8(held);
  EXPECT_NE(held.find("2/" + kCash), std::string::npos) << text::toUtf8(held);
  EXPECT_NE(held.find("Wartość powinna być różna od zera!"_cp), std::string::npos) << text::toUtf8(held);
  // Nothing to print: the message, nothing in the file.
  fresh();
  ui::test::Snapshots snaps;
  snaps.install();
  keys(std::string(ui::test::kSnap) + "{Enter}");
  EXPECT_EQ(testing::printedTo(root.file("PUSTY.PRN"), [&] { EXPECT_EQ(DRUKBD(false, false), 0); }).find("WYKAZ"),
            std::string::npos);
  ASSERT_EQ(snaps.shots.size(), 1u);
  std::string shown;
  for (const auto& r : snaps.shots[0]) shown += r + "\n";
  EXPECT_NE(shown.find("Brak danych do wydruku"), std::string::npos) << text::toUtf8(shown);
}

TEST_F(Check, APostedPositionIsOneFaultHoweverManyLines) {
  ledger.postings(false, {{"03", "DZ ", 1, "D1", 2, 1}, {"03", "DZ ", 1, "D1", 2, 2}, {"03", "DZ ", 1, "D1", 2, 3},
                          {"03", "DZ ", 2, "D2", 1, 1}, {"04", "DZ ", 1, "D3", 1, 1}});
  // A package as large as the month walks the month; a small one against a
  // large month seeks each document: the same fault either way.
  for (bool largeMonth : {false, true}) {
    SCOPED_TRACE(largeMonth);
    if (largeMonth) ledger.postings(false, std::vector<testing::Posting>(80, {"02", "DZ ", 1, "F1", 1, 1}));
    // The work table as posting fills it: three lines of position 2 of D1, D3 of another month.
    EXPECT_EQ(postedFaults({{"D1", 2, 1}, {"D1", 2, 2}, {"D1", 2, 3}, {"D1", 3, 1}, {"D3", 1, 1}}),
              std::vector<std::string>{"D1|||2||6"});
  }
}

// A posted position is found by its document text as stored (blanks at its end
// aside: the work table's and the month's fields may differ in width) and its
// number, whatever the order of the lines; a document differing in a leading
// blank, in case or in a Polish letter, or a number sharing the low byte, is
// another one.
TEST_F(Check, APostedPositionIsMatchedByItsTextAndNumberOnly) {
  ledger.postings(false, {{"03", "DZ ", 1, "FV/1", 300, 1}, {"03", "DZ ", 2, "fv/2", 1, 1},
                          {"03", "DZ ", 3, "Żółw"_cp, 7, 1}, {"03", "DZ ", 4, "B 9", 2, 1},
                          {"04", "DZ ", 1, "N/4", 1, 1}});
  for (bool largeMonth : {false, true}) {
    SCOPED_TRACE(largeMonth);
    if (largeMonth) ledger.postings(false, std::vector<testing::Posting>(120, {"02", "DZ ", 1, "F1", 1, 1}));
    EXPECT_EQ(postedFaults({{"FV/1", 44}, {"FV/1", 300}, {"FV/2", 1}, {" fv/2", 1}, {"B 9", 2}, {"N/4", 1},
                            {"Zolw", 7}, {"Żółw"_cp, 7}, {"FV/1", 300}, {"B 9  ", 2}}),
              (std::vector<std::string>{"B 9|||2||6", "FV/1|||300||6", "Żółw|||7||6"_cp}));
  }
}

}  // namespace
}  // namespace zux::booking::test

namespace zux::booking::test {
namespace {

TEST(FaultPrintout, LinesOfEachFaultKindAndTheFolderGroups) {
  eval::varSet("MEMWAR", Value("@E 99,999,999,999.99"));
  data::declareWidthVariables();
  auto w = data::currentWidths();
  w[data::Width::D] = 10;
  w[data::Width::K] = 13;
  data::setWidthVariables(w);
  auto m = [](double v) { return xbase::Money::fromNumber(v); };
  std::vector<FaultRow> rows = {
      {"\\P1\\", "A1", "D1", "***", "", "", "", 0, m(100), m(99.99)},
      {"\\P1\\", "A1", "D2", "70000********", "", "", "", 1},
      {"\\P1\\", "A1", "D3", "5000000000001", "", "", "2", 1},
      {"\\P1\\", "A1", "D4", "1000000000001", "", "", "1", 2},
      {"\\P2\\", "B2", "D5", "", "", "2", "0", 1},
      {"\\P2\\", "B2", "", "1000000000001", "", "", "0", 1},
      {"\\P2\\", "B2", "D6", "", "***", "", "", 3},
  };
  std::vector<std::string> single = faultListLines({rows[0], rows[1]}, false, "2026/03", "A1");
  std::string rule(10 + 1 + 18 + 3 * 18, '-');
  EXPECT_EQ(single, (std::vector<std::string>{
                        "WYKAZ BŁĘDNYCH POLECEŃ KSIĘGOWANIA"_cp, "MIESIĄC: 2026/03 ID. PACZKI: A1"_cp, rule,
                        "Dowód      Nr poz/Konto               Obroty Wn         Obroty Ma           Różnica"_cp, rule,
                        "D1         Niepr. dowód                  100,00             99,99              0,01"_cp,
                        "D2         1/70000********    Nieprawidłowy symbol konta"_cp, rule}));
  std::vector<std::string> multi = faultListLines(rows, true, "2026/03", "");
  EXPECT_EQ(multi[1], "MIESIĄC: 2026/03"_cp);
  EXPECT_EQ(std::vector<std::string>(multi.begin() + 5, multi.end()),
            (std::vector<std::string>{
                rule, "Paczka z folderu: \\P1\\ Ident.: A1",
                "D1         Niepr. dowód                  100,00             99,99              0,01"_cp,
                "D2         1/70000********    Nieprawidłowy symbol konta"_cp,
                "D3         1   5000000000001  Nieprawidłowe konto 4!"_cp,
                "D4         2/1000000000001    Wartość powinna być różna od zera!"_cp,
                rule, "Paczka z folderu: \\P2\\ Ident.: B2",
                "D5         1                  Nieprawidłowa data dowodu"_cp,
                "           1                  Brak numeru dowodu!",
                "D6         3                  Nieprawidłowy dziennik"_cp, rule}));
  EXPECT_EQ(faultListLines({}, false, "2026/03", "A1").back(), "Brak danych do wydruku");
}

}  // namespace
}  // namespace zux::booking::test
