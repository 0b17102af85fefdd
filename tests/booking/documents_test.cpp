// Whole documents of a package: the numerator's proposal, a header change
// carried to every line, a deleted document, the footer sums with off-balance
// accounts, and a posted document copied back after the positions already there.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "booking/entry/entry.hpp"
#include "booking/entry/entry_documents.hpp"
#include "booking/entry/entry_helpers.hpp"
#include "booking/entry/entry_positions.hpp"
#include "booking_fixture.hpp"
#include "data/creation.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "fintools/packages.hpp"
#include "support/fork_child.hpp"

namespace zux::booking::test {
namespace {

// The tests build lines with line(), store and open them with open(), and then run the document
// functions on the areas that lines() and headers() look up. Both look-ups dereference what find()
// returns, so open() has to come first. lineRows() closes the areas before it reads the table, so
// references taken earlier must not be used after it.
class Documents : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    folder = ledger.packageFolder("DOK");
  }
  // Sets the fields these tests vary and leaves the rest at their defaults. The untouched journal
  // shows up as "DZ " in the expected rows, and day(10) as 20260310.
  static testing::PackageLine line(const std::string& nrdow, long nrPoz, int kol, char side, const std::string& konto,
                                   double amount = 50) {
    testing::PackageLine l;
    l.nrdow = nrdow;
    l.nrPoz = int(nrPoz);
    l.kolPoz = kol;
    l.side = side;
    l.konto = konto;
    l.amount = amount;
    l.dataK = day(10);
    // One document date for all lines: lines of a document that differ here would raise the date
    // question when the headers are built.
    l.dataDow = day(9);
    return l;
  }
  // The package's lines and headers open.
  void open(const std::vector<testing::PackageLine>& lines) {
    // The package has to be stored before its tables can be opened. The function must return void,
    // because ASSERT_TRUE leaves it with a plain return.
    ledger.package(folder, lines);
    ASSERT_TRUE(data::OPENPACZ(false, std::nullopt, "", folder));
    ASSERT_TRUE(OTW_DOW(folder));
  }
  xbase::Area& lines() { return *xbase::workspace().find("PACZKA"); }
  xbase::Area& headers() { return *xbase::workspace().find("DOWOD"); }
  // {NRDOW, NR_POZ, DZIENNIK, DATA_K} of the live lines in record order.
  std::vector<std::vector<std::string>> lineRows() {
    xbase::workspace().closeAll();
    return rows(folder, "PACZKA.DBF", {"NRDOW", "NR_POZ", "DZIENNIK", "DATA_K"});
  }

  std::string folder;
};

// With MEMGENDOW on and MEMLASTNR 41 the offer is 41 + 1 = 42, padded to the ten characters asked
// for. A MEMLASTNR that is text gives an empty string and an alert.
TEST_F(Documents, TheNumeratorOffersTheNextNumberOrSaysWhyNot) {
  eval::varSet("MEMGENDOW", Value(true));
  eval::varSet("MEMLASTNR", Value(41));
  EXPECT_EQ(proposedNumber(10), "42        ");
  eval::varSet("MEMLASTNR", Value("x"));
  EXPECT_EQ(proposedNumber(10), "");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Numer dowodu nie jest liczbą.;Proszę go poprawnie zainicjować w administracji systemu."_cp);
  eval::varSet("MEMGENDOW", Value(false));
  // A usable number is put back, so the empty result below can come only from MEMGENDOW being off.
  eval::varSet("MEMLASTNR", Value(41));
  EXPECT_EQ(proposedNumber(10), "");
}

TEST_F(Documents, AHeaderChangeReachesEveryLineAndRefusesAnotherDocumentsNumber) {
  // D1's lines lie on both sides of D2's, so a change that stopped at the first foreign line would
  // miss the last two records.
  open({line("D1", 1, 1, 'W', "100"), line("D2", 1, 1, 'W', "100"), line("D1", 1, 2, 'M', "700"),
        line("D1", 2, 1, 'W', "101")});
  DocumentHeader h{"D2", day(12), day(11), "KP ", " 0"};
  // D2 belongs to the other document: the change is refused with one alert, and D1 must still be
  // there for the second attempt.
  EXPECT_FALSE(changeHeader(lines(), headers(), "D1", h));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Nr dowodu D2 już istnieje !"_cp);
  // The quotes and the space must be stored and found again as plain characters. These five
  // characters are padded with five spaces in the ten-character field.
  h.nrdow = "D \"3\"";
  ASSERT_TRUE(changeHeader(lines(), headers(), "D1", h));
  EXPECT_TRUE(headerExists(headers(), "D \"3\""));
  EXPECT_FALSE(headerExists(headers(), "D1"));
  // The three D1 lines take the new number, journal and date but keep their positions 1, 1 and 2
  // and their place in the table; D2's line keeps its old values.
  EXPECT_EQ(lineRows(), (std::vector<std::vector<std::string>>{{"D \"3\"     ", "1", "KP ", "20260312"},
                                                               {"D2        ", "1", "DZ ", "20260310"},
                                                               {"D \"3\"     ", "1", "KP ", "20260312"},
                                                               {"D \"3\"     ", "2", "KP ", "20260312"}}));
}

TEST_F(Documents, ADeletedDocumentLeavesNoLineAndNoHeader) {
  // D2's line stands between the two of D1, so the deletion has to go on past it and still spare
  // it.
  open({line("D1", 1, 1, 'W', "100"), line("D2", 1, 1, 'W', "100"), line("D1", 2, 1, 'M', "700")});
  ASSERT_TRUE(deleteDocument(lines(), headers(), "D1"));
  EXPECT_FALSE(headerExists(headers(), "D1"));
  EXPECT_TRUE(headerExists(headers(), "D2"));
  EXPECT_EQ(lineRows(), (std::vector<std::vector<std::string>>{{"D2        ", "1", "DZ ", "20260310"}}));
}

TEST_F(Documents, WithoutTheWholeTableNoDocumentChangeIsWritten) {
  open({line("D1", 1, 1, 'W', "100"), line("D1", 1, 2, 'M', "700")});
  std::string dbf = testing::LedgerYear::file(folder, "PACZKA.DBF");
  // Holder keeps the byte locked until release(). took() has to confirm the lock first, or the two
  // calls below would meet a free table.
  zux::testing::Holder other([dbf] { return zux::testing::lockByte(dbf, 1000000000 + 2); });
  ASSERT_TRUE(other.took());
  EXPECT_FALSE(changeHeader(lines(), headers(), "D1", {"D9", day(12), day(11), "KP ", " 0"}));
  EXPECT_FALSE(deleteDocument(lines(), headers(), "D1"));
  EXPECT_TRUE(headerExists(headers(), "D1"));
  other.release();
  // Both lines still carry the old number, journal and date, so the refused calls did not leave a
  // half-made change behind.
  EXPECT_EQ(lineRows(), (std::vector<std::vector<std::string>>{{"D1        ", "1", "DZ ", "20260310"},
                                                               {"D1        ", "1", "DZ ", "20260310"}}));
}

TEST_F(Documents, FooterSumsKeepOffBalanceAccountsApart) {
  // For D1 the debit is 120.5 and the credit 120.5 + 20 = 140.5. The 7 on account 976 goes to the
  // off-balance debit, and D2's 1000 must not be counted at all.
  open({line("D1", 1, 1, 'W', "100", 120.5), line("D1", 1, 2, 'M', "700", 120.5), line("D1", 2, 1, 'W', "976", 7),
        line("D1", 3, 1, 'M', "201", 20), line("D2", 1, 1, 'W', "100", 1000)});
  DocumentSums s = documentSums(lines(), "D1");
  EXPECT_DOUBLE_EQ(s.debit, 120.5);
  EXPECT_DOUBLE_EQ(s.credit, 140.5);
  EXPECT_DOUBLE_EQ(s.offDebit, 7);
  EXPECT_DOUBLE_EQ(s.offCredit, 0);
}

TEST_F(Documents, APostedDocumentCopiedWithAppendingFollowsThePositionsThere) {
  // FV/7 has three lines in month 03, with FV/8 and a FV/7 of month 04 between them. The copy has
  // to match both month and number to arrive at 3.
  ledger.postings(true, {postedLine("03", "FV/7", 1, 1, 'W', "201"), postedLine("03", "FV/7", 1, 2, 'M', "700"),
                         postedLine("03", "FV/8", 1, 1, 'W', "100"), postedLine("04", "FV/7", 1, 1, 'W', "100"),
                         postedLine("03", "FV/7", 2, 1, 'W', "201")});
  ASSERT_TRUE(data::OPENOR()) << ::testing::PrintToString(warnings) << ::testing::PrintToString(alerts);
  xbase::Area& posted = *xbase::workspace().find("OBRROCZ");
  // The month's documents for the choice: each number once.
  EXPECT_EQ(postedDocuments(posted, "03"), (std::vector<std::string>{text::padRight("FV/7", 10) + " " + eval::dtoc(day(5)),
                                                                    text::padRight("FV/8", 10) + " " + eval::dtoc(day(5))}));
  EXPECT_TRUE(postedDocuments(posted, "05").empty());
  open({line("D1", 1, 1, 'W', "100"), line("D1", 3, 1, 'M', "700")});
  // D1 holds positions 1 and 3, so the offset is the highest number, 3, and not the count of
  // positions, 2.
  long offset = lastPositionNumber(lines(), "D1");
  EXPECT_EQ(offset, 3);
  DocumentHeader target{"D1", day(10), day(9), "DZ ", " 5"};
  // The offset is added to the posted positions: 1 becomes 1 + 3 = 4 and 2 becomes 5, while the
  // sub-positions stay. The copies take the number and the user " 5" from the target header, and
  // day(2) becomes their DATA_OP.
  EXPECT_EQ(copyPostedDocument(posted, lines(), "03", "FV/7", target, offset, day(2), day(15)), 3);
  xbase::workspace().closeAll();
  EXPECT_EQ(rows(folder, "PACZKA.DBF", {"NRDOW", "NR_POZ", "KOL_POZ", "STR", "KONTO", "KOL_POZP", "NR_UZYTK", "DATA_OP"}),
            (std::vector<std::vector<std::string>>{
                {"D1        ", "1", "1", "W", text::padRight("100", data::dlK()), "0", " 0", "        "},
                {"D1        ", "3", "1", "M", text::padRight("700", data::dlK()), "0", " 0", "        "},
                {"D1        ", "4", "1", "W", text::padRight("201", data::dlK()), "0", " 5", "20260302"},
                {"D1        ", "4", "2", "M", text::padRight("700", data::dlK()), "0", " 5", "20260302"},
                {"D1        ", "5", "1", "W", text::padRight("201", data::dlK()), "0", " 5", "20260302"}}));
}

TEST_F(Documents, TheOfferedMonthsFollowTheBookMonthAndTheSecondOpenMonth) {
  // A second month is offered when MEMMC2 is on and a next calendar month exists: 03 gives 3 and
  // 4, but 12 and 13 give just themselves.
  struct Case {
    const char* memmm;
    bool two;
    std::vector<std::pair<int, std::string>> months;
  } cases[] = {{"03", false, {{3, "2026/03"}}},
               {"03", true, {{3, "2026/03"}, {4, "2026/04"}}},
               {"12", true, {{12, "2026/12"}}},
               {"13", true, {{13, "2026/13"}}}};
  for (const Case& c : cases) {
    eval::varSet("MEMMM", Value(c.memmm));
    eval::varSet("MEMMC2", Value(c.two));
    EXPECT_EQ(offeredMonths(), c.months) << c.memmm << c.two;
  }
}

// Two stations offered the same next number by their stale settings: each
// header gets a number of its own, and the settings file keeps the last.
TEST_F(Documents, TwoProcessesAddingDocumentsGetDifferentNumbers) {
  // Set before the processes start, so both begin from 41 and are both offered 42.
  eval::varSet("MEMGENDOW", Value(true));
  data::SETLASTNR("41");
  std::string numbers[2] = {root.file("first"), root.file("second")};
  ASSERT_TRUE(zux::testing::inProcesses(2, [&](int i) {
    // Separate packages keep the two from meeting on the exclusive headers; what they compete for
    // is the next number.
    std::string own = ledger.packageFolder("NR" + std::to_string(i));
    ledger.package(own, {});
    // Failures are thrown, because a gtest failure recorded in a child process does not reach the
    // parent's results.
    if (!data::OPENPACZ(false, std::nullopt, "", own) || !OTW_DOW(own)) throw std::runtime_error("no package");
    std::string offered = proposedNumber(10);
    if (text::trim(offered) != "42") throw std::runtime_error("offered " + offered);
    // The number written may differ from the one offered, so the checks go on with the returned
    // value.
    auto written = writeHeader(*xbase::workspace().find("DOWOD"), {offered, day(10), day(9), "DZ ", " 0"}, true);
    if (!written || !headerExists(*xbase::workspace().find("DOWOD"), *written)) throw std::runtime_error("no header");
    // A child's memory is not shared with the parent, so the number travels back in a file.
    std::ofstream(numbers[i]) << text::trim(*written);
    xbase::workspace().closeAll();
  }));
  std::set<std::string> got;
  for (const std::string& f : numbers) {
    std::ifstream in(f);
    std::string n;
    in >> n;
    // Which process gets 42 is not fixed, hence a set; two equal numbers would shrink it to one
    // element and fail the comparison.
    got.insert(n);
  }
  EXPECT_EQ(got, (std::set<std::string>{"42", "43"}));
  // Claiming from the stale 42 has to go past the 43 already given, to 43 + 1 = 44.
  EXPECT_EQ(data::claimDocumentNumber(42), 44);
}

}  // namespace
}  // namespace zux::booking::test
