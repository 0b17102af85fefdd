// The ledger checks and repairs over small fixtures that show each fault: the
// chart against the year's postings, the sum checks, the re-sort, the chart
// rebuild (and a kill at its swap), the duplicate accounts and the duplicate
// check of the posting tables.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <map>

#include "booking/service/chart_repair.hpp"
#include "booking/service/service_checks.hpp"
#include "booking_fixture.hpp"
#include "close_fixture.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "platform/console/keys.hpp"
#include "platform/os/crash.hpp"
#include "support/run_command.hpp"
#include "ui/form.hpp"
#include "ui/screen_rows.hpp"

namespace zux::booking::test {
namespace {

using testing::Posting;

// The date is day(10) whatever mm says, so a posting's period in these tests comes from mm alone.
// Side 'W' counts in the chart's WN columns and 'M' in its MA columns.
Posting post(const char* mm, const char* nrdow, int kol, char side, const char* konto, double amount) {
  return posting(mm, nrdow, kol, side, konto, amount, day(10));
}

// Runs each test inside the fixture's root folder with 03 as the book month. The tests prepare the
// chart with chart() and the postings with ledger.postings(), then call the service functions and
// read the tables back.
class Service : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    // Taken before the change of folder, so that TearDown can put the process back where it was;
    // the current folder is shared by all tests of the process.
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(root.path());
    eval::varSet("MEMMM", Value("03"));
  }
  void TearDown() override {
    std::filesystem::current_path(cwd);
    BookingTest::TearDown();
  }
  // Updates or adds accounts. Just the fields given are written, so what the fixture or an earlier
  // call stored in other fields and accounts stays, and a test can build up its chart in several
  // calls.
  void chart(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, Value>>>>& rows) {
    ASSERT_TRUE(data::OPENKSO(false, std::nullopt, "P"));
    xbase::Area& k = *xbase::workspace().find("KSO");
    // ADDREC and LOCKREC are given no area and work on the selected one, so the chart must be
    // selected before the loop.
    xbase::workspace().select(k.number());
    k.setOrder(1);
    for (const auto& [konto, values] : rows) {
      // An account already in the chart is locked and changed in place; adding it again would
      // create a duplicate, which is a fault other tests make on purpose.
      if (!k.seek(Value(konto))) {
        ASSERT_TRUE(data::ADDREC(false));
        k.put("KONTO", Value(konto));
      } else {
        ASSERT_TRUE(data::LOCKREC(false));
      }
      for (const auto& [f, v] : values) k.put(f, v);
      // Written out while the record is still locked, and released after that.
      k.commit();
      k.unlock();
    }
    xbase::workspace().closeAll();
  }
  std::string year() const { return data::SETARCH("01_BA1"); }
  std::filesystem::path cwd;
};

TEST_F(Service, TheChartAgainstThePostingsGivesExactlyTheFaultyAccounts) {
  // 700's chart turnover is wrong, 201 has turnover but no postings, 702 has postings but no chart record.
  ledger.postings(true, {post("02", "FV/1", 1, 'W', "100", 50), post("02", "FV/1", 2, 'M', "700", 50),
                         post("02", "FV/2", 1, 'W', "100", 5), post("02", "FV/2", 2, 'M', "702", 5)});
  // Account 100 is the control: its 55 equals the postings 50 + 5, so it must not be reported.
  // Account 700 holds 40 against 50 posted.
  chart({{"100", {{"WN02", Value(55.0)}}}, {"700", {{"MA02", Value(40.0)}}}, {"201", {{"WN02", Value(5.0)}}}});
  // The second pass adds to the tables of the first, so the three faults stay and only the sums of
  // 700 grow.
  for (bool closedBookMonth : {false, true}) {
    SCOPED_TRACE(closedBookMonth);
    if (closedBookMonth) {
      // The book month in both tables and in the chart: it counts on both sides and agrees.
      ledger.postings(true, {post("03", "FV/3", 1, 'W', "100", 7), post("03", "FV/3", 2, 'M', "700", 7)});
      // The first argument picks the table: true is OBRROCZ, false is OBRMC. Month 03 is therefore
      // split, 7 in one and 1 in the other, and the chart's 8 agrees only if both are counted.
      ledger.postings(false, {post("03", "FV/4", 1, 'W', "100", 1), post("03", "FV/4", 2, 'M', "700", 1)});
      chart({{"100", {{"WN03", Value(8.0)}}}, {"700", {{"MA03", Value(8.0)}}}});
    }
    std::vector<Disagreement> rows;
    ASSERT_TRUE(chartAgainstPostings(rows));
    std::vector<std::string> got;
    for (const Disagreement& d : rows)
      got.push_back(text::trim(d.konto) + " " + text::trim(d.nazwa) + " " + text::trim(d.obrwn.text()) + " " +
                    text::trim(d.obrma.text()));
    // The amounts are those of the postings, not of the chart: 700 shows 50.00 although the chart
    // says 40, and 201 shows zeros although the chart says 5. In the second pass 700 has 50 + 7 +
    // 1 = 58.00.
    EXPECT_EQ(got, (std::vector<std::string>{"201 Brak konta w OBRROCZ 0.00 0.00",
                                             "700 Sprzedaz " + std::string(closedBookMonth ? "0.00 58.00" : "0.00 50.00"),
                                             "702 Brak konta w zb. KSO 0.00 5.00"}));
  }
  // Emptied so that the last alert read below can only come from K_SP2.
  alerts.clear();
  answers = {2};  // "NIE": no printout
  // True even though the tables disagree: the disagreement is told through the alert, not through
  // the result.
  EXPECT_TRUE(K_SP2());
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back(), "Zbiory KSO i OBRROCZ są NIEZGODNE !!!Drukować niezgodności ?"_cp);
  // Declining the printout must leave no RORKSO.DBF in the year's folder.
  EXPECT_FALSE(has(year(), "RORKSO.DBF"));
}

TEST_F(Service, SumChecksNameTheFaultAndABadPeriodNeverPasses) {
  // An opening debit of 100 against an opening credit of 90, each on its own account.
  chart({{"100", {{"BOWN", Value(100.0)}}}, {"201", {{"BOMA", Value(90.0)}}}});
  std::string m = chartSumsMessage();
  // The opening balances disagree, and so do the balances summed.
  EXPECT_NE(m.find(";;BŁĘDNE DANE: BO suma sald."_cp), std::string::npos) << text::toUtf8(m);
  // rfind with position 0 can match only at the start, so this checks that the message begins with
  // the heading.
  EXPECT_EQ(m.rfind("Sumy w KSO : ;", 0), 0u);
  // Raises the credit of 201 to 100; the debit of 100 stored by the first call is still there, so
  // the two sides now agree.
  chart({{"201", {{"BOMA", Value(100.0)}}}});
  EXPECT_NE(chartSumsMessage().find("Sumy w KSO są POPRAWNE."_cp), std::string::npos);

  ledger.postings(true, {post("02", "FV/1", 1, 'W', "100", 50), post("02", "FV/1", 2, 'M', "700", 50)});
  EXPECT_EQ(yearSums().verdict, "OBROTY POPRAWNE.");
  // Period 15 is outside the year's periods. The good posting after it is there to show where the
  // summing stops.
  ledger.postings(true, {post("15", "FV/2", 1, 'W', "100", 1), post("02", "FV/3", 1, 'W', "100", 9)});
  YearSums s = yearSums();
  EXPECT_FALSE(s.complete);
  EXPECT_NE(s.verdict, "OBROTY POPRAWNE.");
  EXPECT_NE(s.verdict.find("NIEPEŁNA"_cp), std::string::npos);
  // Index 1 is period 02, and 5000 grosze are the 50.00 of FV/1. Had the summing gone on past the
  // bad record, the 9.00 of FV/3 would have made it 5900.
  EXPECT_EQ(s.wn[1].grosze(), 5000);  // the sums before the bad record
}

TEST_F(Service, ReSortKeepsEveryFieldInPostingOrder) {
  ledger.postings(false, {post("04", "B", 1, 'W', "100", 4), post("03", "B", 2, 'M', "700", 3),
                          post("03", "A", 1, 'W', "100", 1), post("03", "B", 1, 'W', "100", 2)});
  // The columns start with period, document and line number, so comparing the rows as lists of
  // texts puts them in posting order.
  auto before = rows(year(), "OBRMC.DBF", {"MM", "NRDOW", "KOL_POZ", "STR", "KONTO", "WARTOSC", "DATA_K"});
  ASSERT_TRUE(SORT_ZB("OBRMC"));
  xbase::workspace().closeAll();
  auto after = rows(year(), "OBRMC.DBF", {"MM", "NRDOW", "KOL_POZ", "STR", "KONTO", "WARTOSC", "DATA_K"});
  // Only the rows read before are sorted here. The rows read after are compared as they come, so
  // the match proves their order as well as their content: 03 A 1, 03 B 1, 03 B 2, 04 B 1.
  std::sort(before.begin(), before.end());
  EXPECT_EQ(after, before);  // the same records, now in period, document, line order
  // The work table of the sort must be gone once it has succeeded.
  EXPECT_FALSE(has(year(), "SORTOM.DBF"));
  ASSERT_TRUE(data::OPENOM(std::nullopt, "P"));
  xbase::Area& a = *xbase::workspace().find("OBRMC");
  // Orders are numbered from 1. The table was rewritten, so each index has to match the records in
  // their new places.
  for (int n = 1; n <= a.orderCount(); ++n) EXPECT_TRUE(a.checkIndex(n).ok) << n;
}

TEST_F(Service, RebuildKeepsNamesAndBalancesAndRecomputesTurnovers) {
  // The 999 is a wrong turnover that the rebuild must replace with the 50 posted below, while the
  // opening balance of 100 must survive.
  chart({{"100", {{"BOWN", Value(100.0)}, {"WN02", Value(999.0)}}}});
  ledger.postings(true, {post("02", "FV/1", 1, 'W', "100", 50), post("02", "FV/1", 2, 'M', "702", 50)});
  ledger.postings(false, {post("03", "FV/2", 1, 'W', "100", 2), post("03", "FV/2", 2, 'M', "700", 2)});
  // Starts as false, so a true below can only have been set by the rebuild.
  bool ok = false;
  std::vector<std::string> report = rebuildChart(ok);
  EXPECT_TRUE(ok);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(text::trim(report[0]), "Przepisywanie kont do nowej KSO");
  auto kso = rows(year(), "KSO.DBF", {"KONTO", "NAZWA", "BOWN", "WN02", "WN03", "MA02", "MA03"});
  std::vector<std::string> got;
  for (const auto& r : kso) got.push_back(text::trim(r[0]) + "|" + text::trim(r[1]) + "|" + r[2] + "|" + r[3] + "|" +
                                          r[4] + "|" + r[5] + "|" + r[6]);
  // Account 702 has a posting but no chart record, so it is added after the existing accounts with
  // an empty name. Month 02 comes from OBRROCZ and month 03 from OBRMC, which shows that both
  // tables are counted.
  EXPECT_EQ(got, (std::vector<std::string>{"100|Kasa|100|50|2|0|0", "201|Rozrachunki z odbiorcami|0|0|0|0|0",
                                           "401|Zuzycie materialow|0|0|0|0|0", "700|Sprzedaz|0|0|0|0|2",
                                           "976|Zobowiazania warunkowe|0|0|0|0|0", "702||0|0|0|50|0"}));
  EXPECT_FALSE(has(year(), "NOWEKSO.DBF"));
  ASSERT_TRUE(data::OPENKSO(false, std::nullopt, "P"));
  xbase::Area& a = *xbase::workspace().find("KSO");
  for (int n = 1; n <= a.orderCount(); ++n) EXPECT_TRUE(a.checkIndex(n).ok) << n;
}

// Each posting's period is read from its two bytes: "02", " 2" and "2 " are
// month 2, "1 " month 1; "14", "00", "21", blank and "1A" add nothing. Periods
// sharing a first or a last byte, accounts met again after others, and both
// postings tables: the rebuilt chart read back by python3-dbf.
TEST_F(Service, RebuildTakesEachPostingsPeriodFromItsOwnBytes) {
  int rc = 0;
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "python3-dbf is not installed";
  // The amounts are different powers of two, so a sum tells which postings went into it: wn01=20
  // is 16 + 4, from "1 " and "01", and wn02=3 is 1 + 2, from "02" and " 2". A period wrongly
  // accepted would show as its own bit.
  const std::pair<const char*, int> periods[] = {{"02", 1}, {" 2", 2},   {"12", 8},    {"1 ", 16},  {"1A", 32},
                                              {"14", 64}, {"00", 128}, {"  ", 256}, {"21", 512}, {"01", 4}};
  std::vector<Posting> rows;
  int n = 0;
  for (const auto& [mm, amount] : periods) {
    std::string doc = "FV/" + std::to_string(++n);
    rows.push_back(post(mm, doc.c_str(), 1, 'W', "100", amount));
    // Odd documents credit 201 and even ones 700, so successive postings keep changing the account
    // while the debit stays on 100.
    rows.push_back(post(mm, doc.c_str(), 2, 'M', n % 2 ? "201" : "700", amount));
  }
  rows.push_back(post("2 ", "FV/99", 1, 'M', "100", 1024));
  // Period 13 is valid and has columns of its own, unlike 14 in the list above.
  rows.push_back(post("13", "FV/99", 2, 'W', "201", 1024));
  ledger.postings(true, rows);
  // In the month table "3 " counts as month 3 but "3A" adds nothing, so the 4096 appears once, as
  // wn03 of account 100, and 201 gets none of it.
  ledger.postings(false, {post("02", "FV/50", 1, 'W', "201", 2048), post(" 2", "FV/50", 2, 'M', "100", 2048),
                          post("3 ", "FV/51", 1, 'W', "100", 4096), post("3A", "FV/51", 2, 'M', "201", 4096)});
  bool ok = false;
  rebuildChart(ok);
  ASSERT_TRUE(ok);
  // Prints one line per account with its non-zero turnovers only. The months run from 1 to 13, an
  // empty field counts as 0, and deleted records and other accounts are passed over.
  const std::string script = root.write("turnovers.py", R"PY(
import dbf, sys
t = dbf.Table(sys.argv[1], codepage='cp852')
t.open(dbf.READ_ONLY)
for r in t:
    if dbf.is_deleted(r) or r.konto.strip() not in ('100', '201', '700'):
        continue
    out = [r.konto.strip()]
    for side in ('wn', 'ma'):
        for m in range(1, 14):
            v = int(round(float(r['%s%02d' % (side, m)] or 0)))
            if v:
                out.append('%s%02d=%d' % (side, m, v))
    print(' '.join(out))
)PY");
  const std::string kso = testing::LedgerYear::file(year(), "KSO.DBF");
  std::string got = zux::testing::runCommand("/usr/bin/python3 " + script + " '" + kso + "' 2>&1", &rc);
  EXPECT_EQ(rc, 0) << got;
  EXPECT_EQ(got,
            "100 wn01=20 wn02=3 wn03=4096 wn12=8 ma02=3072\n"
            "201 wn02=2048 wn13=1024 ma02=1 ma12=8\n"
            "700 ma01=20 ma02=2\n");
}

// The year's postings are many more than one read of the table takes at a time,
// accounts coming back after others, every tenth one deleted: each posting not
// deleted counts once, in both tables, and the posting indexes are whole after.
TEST_F(Service, RebuildCountsEveryPostingOfALongTableOnceAndNoDeletedOne) {
  const char* accounts[] = {"100", "201", "700", "401"};
  std::vector<Posting> list;
  long wn[4] = {}, ma[4] = {};
  constexpr int kRows = 6000;
  for (int i = 0; i < kRows; ++i) {
    // Mixes the accounts so that they return after others: i = 0, 1, 2, 3 gives the indexes 0, 3,
    // 2, 2.
    const int a = (i * 7 + i / 3) % 4;
    const char side = i % 3 ? 'W' : 'M';
    const int amount = i % 97 + 1;
    list.push_back(post("02", ("FV/" + std::to_string(i / 2)).c_str(), i % 2 + 1, side, accounts[a], amount));
    if (i % 10 == 9) continue;  // deleted below
    (side == 'W' ? wn : ma)[a] += amount;
  }
  ledger.postings(true, list);
  ledger.postings(false, {post("02", "FV/M", 1, 'W', "100", 5), post("02", "FV/M", 2, 'M', "700", 5)});
  // The month table's two postings: 5 on the debit of 100 (index 0) and 5 on the credit of 700
  // (index 2).
  wn[0] += 5;
  ma[2] += 5;
  ASSERT_TRUE(data::OPENOR(std::nullopt, "PX"));
  {
    xbase::Area& a = *xbase::workspace().find("OBRROCZ");
    a.setOrder(0);
    // Record numbers start at 1, so record 10 is the posting with i = 9. These are exactly the
    // postings left out of the expected sums above, and the two steps must be changed together.
    for (uint32_t r = 10; r <= kRows; r += 10) {
      a.goTo(r);
      a.deleteRecord();
    }
    a.commit();
  }
  xbase::workspace().closeAll();
  bool ok = false;
  rebuildChart(ok);
  ASSERT_TRUE(ok);
  std::map<std::string, std::pair<long, long>> got, want;
  // Turnovers are whole amounts here, so rounding the text to a long loses nothing and allows an
  // exact comparison.
  for (const auto& r : rows(year(), "KSO.DBF", {"KONTO", "WN02", "MA02"}))
    got[text::trim(r[0])] = {std::lround(std::stod(r[1])), std::lround(std::stod(r[2]))};
  for (int a = 0; a < 4; ++a) want[accounts[a]] = {wn[a], ma[a]};
  for (int a = 0; a < 4; ++a) EXPECT_EQ(got[accounts[a]], want[accounts[a]]) << accounts[a];
  ASSERT_TRUE(data::OPENOR(std::nullopt, "P"));
  xbase::Area& a = *xbase::workspace().find("OBRROCZ");
  for (int n = 1; n <= a.orderCount(); ++n) EXPECT_TRUE(a.checkIndex(n).ok) << n;
}

// A kill on either side of the swap leaves a chart that opens: the old one or the new.
TEST_F(Service, AKillAtTheSwapLeavesAChart) {
  ledger.postings(true, {post("02", "FV/1", 1, 'W', "100", 50), post("02", "FV/1", 2, 'M', "700", 50)});
  // The second pass starts from whatever chart the first kill left behind, so that chart must also
  // be good enough to rebuild from.
  for (const char* point : {"chart_rebuild.before_swap", "chart_rebuild.after_swap"}) {
    SCOPED_TRACE(point);
    xbase::workspace().closeAll();
    // The rebuild runs in a child process that dies at the named point; the parent has closed its
    // tables and then examines the files left on disk.
    ASSERT_TRUE(killedAt(point, [] {
      bool ok = false;
      rebuildChart(ok);
    })) << "the child was not killed";
    EXPECT_TRUE(has(year(), "KSO.DBF"));
    // The postings use only accounts the chart already has, so the old and the new chart both hold
    // five records and the check fits either outcome.
    EXPECT_EQ(rows(year(), "KSO.DBF", {"KONTO"}).size(), 5u);
    ASSERT_TRUE(data::OPENKSO(false, std::nullopt, "P"));
    xbase::Area& a = *xbase::workspace().find("KSO");
    for (int n = 1; n <= a.orderCount(); ++n) EXPECT_TRUE(a.checkIndex(n).ok) << n;
    xbase::workspace().closeAll();
  }
}

TEST_F(Service, DuplicateAccountsAreCountedAndRepaired) {
  // The untouched chart gives the baseline: nothing is found before the duplicates are added.
  EXPECT_EQ(text::trim(duplicateAccounts(false).back()), "Nie znaleziono duplikatów"_cp);
  ASSERT_TRUE(data::OPENKSO(false, std::nullopt, "P"));
  xbase::Area& k = *xbase::workspace().find("KSO");
  xbase::workspace().select(k.number());
  // Two more records of account 100, one without an opening balance and one with 12.50. They are
  // added directly because chart() would find the existing account and change it instead.
  for (double bo : {0.0, 12.5}) {
    ASSERT_TRUE(data::ADDREC(false));
    k.put("KONTO", Value("100"));
    k.put("BOWN", Value(bo));
    k.commit();
    k.unlock();
  }
  xbase::workspace().closeAll();
  std::vector<std::string> check = duplicateAccounts(false);
  ASSERT_EQ(check.size(), 3u);
  EXPECT_EQ(text::trim(check.back()), "Znaleziono     2 duplikatów"_cp);
  EXPECT_EQ(check[0].size(), 80u);
  // The check before this changed nothing, so the repair still finds both duplicates.
  std::vector<std::string> repair = duplicateAccounts(true);
  ASSERT_EQ(repair.size(), 3u);
  EXPECT_EQ(text::trim(repair.back()), "Skasowano     2 duplikatów"_cp);
  bool named = false;
  // The balance may stand in any line of the report, so all of them are searched.
  for (const std::string& l : repair) named = named || l.find("BO Wn:12.50") != std::string::npos;
  EXPECT_TRUE(named);  // the opening balance a deleted duplicate held is reported
  // Back to the five accounts of the fixture: one record of 100 is kept and the two extra ones are
  // gone.
  EXPECT_EQ(rows(year(), "KSO.DBF", {"KONTO"}).size(), 5u);
}

TEST_F(Service, TheDuplicateCheckListsPostingKeysAcrossBothTables) {
  ledger.postings(false, {post("03", "FV/1", 1, 'W', "100", 1)});
  ledger.postings(true, {post("03", "FV/1", 1, 'W', "100", 1), post("02", "FV/0", 1, 'W', "100", 1)});
  // The flags follow the order of the dialog's boxes: KSO, OBRMC, OBRROCZ, ROZLICZ, KOSZTY. FV/1
  // is in both chosen tables and is listed with its count in each; FV/0 occurs once and is not.
  std::vector<std::string> lines = duplicateLines({false, true, true, false, false});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "OBRMC+OBRROCZ: 03 FV/1 1 1 - OBRMC 1 OBRROCZ 1");
  // With OBRMC alone the same key occurs just once, so there is nothing to list.
  EXPECT_TRUE(duplicateLines({false, true, false, false, false}).empty());
}

// The dialog read off the screen: the five boxes with their help topics, OK and
// Cancel; Space ticks a box, OK gives the ticks, Cancel and Esc give nothing.
TEST_F(Service, TheDuplicateDialogShowsTheFiveBoxesWithOkAndCancel) {
  ui::test::Snapshots snaps;
  snaps.install();
  std::vector<std::string> helps;
  // The key records the help topic of the active field while the dialog is running, or "-" when
  // there is none, so a missing topic shows in the comparison instead of being skipped.
  console::setKey(console::K_ALT_F11, Value(eval::makeBlock([&](eval::Args&) {
                    console::GetPtr g = ui::GETACTIVE();
                    Value h = g ? ui::ext(*g, ui::EXT_HELPNAME) : Value();
                    helps.push_back(h.isText() ? h.text() : "-");
                    return Value();
                  })));
  // The keys are queued before the dialog is opened, because duplicateChoice() returns only after
  // it has been answered.
  auto keys = [](const std::string& script) { console::headless()->script(console::parseKeyScript(script)); };
  // Each box is asked for its help topic in turn, and Space is pressed on the second and fourth.
  // The picture is taken on the fifth box, before the last Down reaches OK.
  keys(std::string("{Alt+F11}{Down}{Alt+F11}{Space}{Down}{Alt+F11}{Down}{Alt+F11}{Space}{Down}{Alt+F11}") +
       ui::test::kSnap + "{Down}{Enter}");
  std::optional<std::vector<bool>> chosen = duplicateChoice();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, (std::vector<bool>{false, true, false, true, false}));
  EXPECT_EQ(helps, (std::vector<std::string>{"FKS_D_SP1", "FKS_D_SP2", "FKS_D_SP3", "FKS_D_SP4", "FKS_D_SP5"}));
  ASSERT_EQ(snaps.shots.size(), 1u);
  std::string shown;
  // Joined into one text so that each label can be searched for wherever it stands on the screen.
  for (const std::string& r : snaps.shots[0]) shown += r + "\n";
  for (const char* want : {"[ ] KSO", "[X] OBRMC", "[ ] OBRROCZ", "[X] ROZLICZ", "[ ] KOSZTY", "[OK]", "[Przerwij]"})
    EXPECT_NE(shown.find(want), std::string::npos) << want << "\n" << shown;
  EXPECT_NE(shown.find("Kontrola duplikatów"_cp), std::string::npos) << shown;

  // Cancel reached from the boxes, Esc, and OK with nothing ticked.
  const std::vector<std::pair<std::string, std::optional<std::vector<bool>>>> cases = {
      {"{Space}{Down}{Down}{Down}{Down}{Down}{Right}{Enter}", std::nullopt},
      {"{Space}{Esc}", std::nullopt},
      {"{Down}{Down}{Down}{Down}{Down}{Enter}", std::vector<bool>(5, false)},
  };
  // Five Downs lead from the first box to OK, and Right from there to Cancel. Both ways of giving
  // up tick a box first, to show that the tick is dropped. OK with nothing ticked gives five false
  // values, which is not the same as no choice.
  for (const auto& [script, want] : cases) {
    keys(script);
    EXPECT_EQ(duplicateChoice(), want) << script;
  }
}

}  // namespace
}  // namespace zux::booking::test
