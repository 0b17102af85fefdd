// The entry run's tables: the headers rebuilt from the lines (one per document,
// dates corrected after the question, nothing left behind by a refused or a
// killed rebuild), the closing of a run, the line indexes rebuilt, and a second
// user refused on the exclusive headers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "booking/entry/entry.hpp"
#include "booking/packages/package.hpp"
#include "booking_fixture.hpp"
#include "data/areas.hpp"
#include "data/openers.hpp"
#include "support/fork_child.hpp"

namespace zux::booking::test {
namespace {

using Entry = BookingTest;
using testing::PackageLine;
using Rows = std::vector<std::vector<std::string>>;

// Three documents; the second's later lines and the third's second line carry
// other document dates than their first lines.
std::vector<PackageLine> threeDocuments() {
  // Sub-position 1 refers to 2 and the others to 1 through kolPozp, so the two lines of a pair
  // point at each other.
  auto line = [](const char* doc, int poz, int kol, char side, const char* konto, double amount, int docDay) {
    PackageLine l;
    l.nrdow = doc;
    l.nrPoz = poz;
    l.kolPoz = kol;
    l.kolPozp = kol == 1 ? 2 : 1;
    l.side = side;
    l.konto = konto;
    l.amount = amount;
    // The same for all lines, so that the document date is the one date that can disagree.
    l.dataK = day(20);
    l.dataDow = day(docDay);
    l.user = " 0";
    return l;
  };
  // D1 agrees on day 1. D2 starts on day 2 and then has 5 and 6, D3 starts on 3 and then has 7:
  // three differences, hence at most three questions.
  std::vector<PackageLine> lines = {
      line("D1", 1, 1, 'W', "100", 10, 1),  line("D1", 1, 2, 'M', "700", 10, 1),
      line("D2", 1, 1, 'W', "201", 20, 2),  line("D2", 1, 2, 'M', "700", 20, 5),
      line("D2", 2, 1, 'W', "401", 5, 6),   line("D3", 1, 1, 'W', "100", 7, 3),
      line("D3", 1, 2, 'M', "201", 7, 7),
  };
  // D3 gets another journal on both lines, which shows that a rebuilt header takes its journal
  // from the document's own lines.
  lines[5].journal = "KP ";
  lines[6].journal = "KP ";
  return lines;
}

TEST_F(Entry, HeadersAreRebuiltOnePerDocumentAfterTheQuestionOnEachDifferingDate) {
  struct Case {
    const char* what;
    // Answers are button numbers counted from 1 in the order of the button set; 0 stands for Esc.
    std::deque<int> answers;
    bool built;
    std::size_t questions;
    std::vector<std::string> lineDates;  // DATA_DOW of the lines afterwards, in record order
  } cases[] = {
      // "Kontynucja" asks again at the next difference; each is corrected.
      {"Kontynucja", {1, 1, 1}, true, 3, {"20260301", "20260301", "20260302", "20260302", "20260302", "20260303", "20260303"}},
      // "Kontynuacja bez ostrzeżeń" corrects the rest without a word.
      {"bez ostrzezen", {2}, true, 1, {"20260301", "20260301", "20260302", "20260302", "20260302", "20260303", "20260303"}},
      // "Rezygnacja" stops: what was corrected stays, the rebuild fails.
      {"Rezygnacja later", {1, 3}, false, 2, {"20260301", "20260301", "20260302", "20260302", "20260306", "20260303", "20260307"}},
      {"Rezygnacja", {3}, false, 1, {"20260301", "20260301", "20260302", "20260305", "20260306", "20260303", "20260307"}},
      {"Esc", {0}, false, 1, {"20260301", "20260301", "20260302", "20260305", "20260306", "20260303", "20260307"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, since a rebuild corrects dates in the lines and the next case
    // needs the differences back.
    std::string folder = ledger.packageFolder("R" + std::to_string(++n));
    ledger.package(folder, threeDocuments());
    alerts.clear();
    answers = c.answers;
    EXPECT_EQ(LICZ_DOW(folder), c.built);
    EXPECT_EQ(alerts.size(), c.questions);
    ASSERT_FALSE(alerts.empty());
    // The first difference met is D2's second line, day 5 against the day 2 its header took from
    // the first line.
    EXPECT_EQ(alerts[0], "Błąd w dowodzie nr : D2;Data dowodu w paczce: "_cp + eval::dtoc(day(5)) +
                             " jest różna od daty dowodu w nagłówku: "_cp + eval::dtoc(day(2)) +
                             ";Nastąpi automatyczna korekta daty w paczce."_cp);
    EXPECT_EQ(buttonSets[0], (std::vector<std::string>{"Kontynucja", "Kontynuacja bez ostrzeżeń"_cp, "Rezygnacja"}));
    // The header table appears under its final name only after a complete rebuild, and the
    // temporary one is gone whether the rebuild succeeded or was refused.
    EXPECT_EQ(has(folder, "DOW_PK.DBF"), c.built);
    EXPECT_FALSE(has(folder, "DOW_PK.TMP"));
    // Rebuilt headers are open, exclusively, under their alias.
    EXPECT_EQ(xbase::workspace().find("DOWOD") != nullptr, c.built);
    xbase::workspace().closeAll();
    Rows dates = rows(folder, "PACZKA.DBF", {"DATA_DOW"});
    std::vector<std::string> got;
    for (const auto& r : dates) got.push_back(r[0]);
    // In "Rezygnacja later" the answer 1 turns day 5 into 2, then 3 stops at day 6, so 6 and the
    // later 7 stay as they were.
    EXPECT_EQ(got, c.lineDates);
    if (c.built) {
      // Seven lines give three headers, each with the document date of its first line: D2 has day
      // 2 and D3 day 3.
      EXPECT_EQ(rows(folder, "DOW_PK.DBF", {"NRDOW", "DATA_K", "NR_UZYTK", "DZIENNIK", "DATA_DOW"}),
                (Rows{{"D1        ", "20260320", " 0", "DZ ", "20260301"},
                      {"D2        ", "20260320", " 0", "DZ ", "20260302"},
                      {"D3        ", "20260320", " 0", "KP ", "20260303"}}));
    }
  }
}

TEST_F(Entry, HeadersOfAnEmptyPackageAreAnEmptyTable) {
  std::string folder = ledger.packageFolder("E");
  ledger.package(folder, {});
  // No answer is prepared, since a package without lines has no dates to compare. The opening
  // still has to succeed and leave both the table and its index.
  ASSERT_TRUE(OTW_DOW(folder));
  xbase::workspace().closeAll();
  EXPECT_TRUE(rows(folder, "DOW_PK.DBF", {"NRDOW"}).empty());
  EXPECT_TRUE(has(folder, "DOW_PK.NTX"));
}

// The rebuild killed while it waits at the question: no header table is left
// to be trusted, and the next run rebuilds it whole.
TEST_F(Entry, ARebuildKilledHalfWayLeavesNoHeadersAndTheNextRunRebuilds) {
  std::string folder = ledger.packageFolder("K");
  ledger.package(folder, threeDocuments());
  xbase::workspace().closeAll();
  // The pipe tells the parent that the child has reached the question; a kill without it could
  // strike before the rebuild had begun.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child reports with one byte and then sleeps for good, so LICZ_DOW cannot get past the
    // question. The return is not reached and merely gives the lambda its result type.
    frontend.onAlert = [&](const std::string&, const std::vector<std::string>&) {
      char c = 'q';
      (void)!::write(ready[1], &c, 1);
      for (;;) ::pause();
      return 0;
    };
    LICZ_DOW(folder);
    ::_exit(0);
  }
  char c = 0;
  // Blocks until the child's byte arrives.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  // The first document's header is written by now.
  ::kill(pid, SIGKILL);
  // Once waitpid returns, the killed child is gone together with its open files and locks, so the
  // next run does not compete with it.
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // DOW_PK.DBF alone is checked here. A leftover DOW_PK.TMP is judged after the next run, which
  // must not leave one.
  EXPECT_FALSE(has(folder, "DOW_PK.DBF"));

  // One answer is enough: 2 corrects the remaining differences without asking again.
  answers = {2};
  ASSERT_TRUE(OTW_DOW(folder));
  xbase::workspace().closeAll();
  // D1 appears once, although the killed run had already written a header for it.
  EXPECT_EQ(rows(folder, "DOW_PK.DBF", {"NRDOW"}), (Rows{{"D1        "}, {"D2        "}, {"D3        "}}));
  EXPECT_FALSE(has(folder, "DOW_PK.TMP"));
}

TEST_F(Entry, ClosingARunRemovesAnEmptyPackageAndTheHeadersUnlessKept) {
  // The two results are independent. The line files go only if the package is empty and clean-up
  // is asked for; the headers stay exactly when MEMDOWOD is on, whatever happens to the lines.
  struct Case {
    const char* what;
    bool lines;
    bool keepHeaders;  // MEMDOWOD
    bool cleanUp;
    bool linesLeft, headersLeft;
  } cases[] = {
      {"empty package", false, false, true, false, false},
      {"empty package, headers kept", false, true, true, false, true},
      {"empty without clean-up", false, false, false, true, false},
      {"lines", true, false, true, true, false},
      {"lines, headers kept", true, true, true, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string folder = ledger.packageFolder("C" + std::to_string(++n));
    ledger.package(folder, c.lines ? threeDocuments() : std::vector<PackageLine>{});
    // PACZKA.MEM is among the files checked below, so the package settings are saved before the
    // run opens.
    eval::varSet("PACZ_NR", Value("PK1"));
    ASSERT_TRUE(savePackageSettings(folder));
    eval::varSet("MEMDOWOD", Value(c.keepHeaders));
    // Meets the date question raised while headers are built from the three documents; an empty
    // package leaves it unused.
    answers = {2};
    ASSERT_TRUE(DOFKOPEN(folder));
    ASSERT_NE(xbase::workspace().find("DOWOD"), nullptr);
    KONIEC(c.cleanUp, folder);
    for (const char* alias : {"PACZKA", "DOWOD", "RDZN", "ROZLICZ", "KSO"})
      EXPECT_EQ(xbase::workspace().find(alias), nullptr) << alias;
    // The line table, its indexes and the package settings share one fate, so no index or settings
    // file may outlive its table.
    for (const char* f : {"PACZKA.DBF", "PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX", "PACZKA.MEM"})
      EXPECT_EQ(has(folder, f), c.linesLeft) << f;
    EXPECT_EQ(has(folder, "DOW_PK.DBF"), c.headersLeft);
    EXPECT_EQ(has(folder, "DOW_PK.NTX"), c.headersLeft);
  }
}

TEST_F(Entry, TheAccountCheckIsSwitchedOffWhenItsTablesCannotBeOpened) {
  std::string folder = ledger.packageFolder("S");
  ledger.package(folder, threeDocuments());
  eval::varSet("MEMDOWOD", Value(true));
  // The headers are built and the dates corrected here, while the chart is still intact, so the
  // openings below have no date question to wait on.
  answers = {2};
  ASSERT_TRUE(OTW_DOW(folder));
  xbase::workspace().closeAll();
  // The chart of accounts is damaged.
  std::string kso = testing::LedgerYear::file(ledger.dataFolder(), "KSO.DBF");
  std::ofstream(kso, std::ios::binary | std::ios::trunc) << "broken";
  struct Case {
    bool check;
    bool opened;
  } cases[] = {{false, true}, {true, false}};
  // With the contra-account check off, the damaged chart is the one thing that can decide the two
  // cases.
  eval::varSet("MEMKONTP", Value(false));
  // With the check off the damaged chart does not matter and the run opens. With it on the opening
  // fails, MEMKSO is switched off, and neither the lines nor ROZLICZ may stay open.
  for (const Case& c : cases) {
    eval::varSet("MEMKSO", Value(c.check));
    EXPECT_EQ(DOFKOPEN(folder), c.opened) << c.check;
    EXPECT_FALSE(eval::varGet("MEMKSO").logical());
    EXPECT_EQ(xbase::workspace().find("PACZKA") != nullptr, c.opened);
    EXPECT_EQ(xbase::workspace().find("ROZLICZ") != nullptr, c.opened);
    closeRunTables();
  }
  // A contra-account table that cannot be opened switches its setting off.
  eval::varSet("MEMKSO", Value(false));
  eval::varSet("MEMKONTP", Value(true));
  // A directory under the table's name cannot be opened as a file, which makes KONTAP.DBF fail.
  std::filesystem::create_directories(testing::LedgerYear::host(ledger.dataFolder()) + "KONTAP.DBF");
  EXPECT_FALSE(DOFKOPEN(folder));
  EXPECT_FALSE(eval::varGet("MEMKONTP").logical());
  EXPECT_EQ(xbase::workspace().find("PACZKA"), nullptr);
}

TEST_F(Entry, ASecondUserEndsOnTheExclusiveHeadersAndLeavesTheFirstUsersWorkAlone) {
  std::string folder = ledger.packageFolder("U");
  ledger.package(folder, threeDocuments());
  // The headers are made ready beforehand, so neither user's opening is held up by the date
  // question.
  answers = {2};
  ASSERT_TRUE(OTW_DOW(folder));
  xbase::workspace().closeAll();
  // Holder keeps the first user's tables open until release(), and took() confirms that this
  // opening succeeded.
  zux::testing::Holder first([&] { return DOFKOPEN(folder); });
  ASSERT_TRUE(first.took());
  // The date question of the preparation is still listed; without clearing it the check for a
  // message would pass by itself.
  alerts.clear();
  EXPECT_FALSE(DOFKOPEN(folder));
  EXPECT_FALSE(alerts.empty());  // the open service's message
  // A refused opening has to give back what it had already opened, lines included.
  EXPECT_EQ(xbase::workspace().find("PACZKA"), nullptr);
  EXPECT_EQ(xbase::workspace().find("DOWOD"), nullptr);
  first.release();
  // The refusal must not run the clean-up of a normal closing: the tables and indexes remain, with
  // all 2 + 3 + 2 = 7 lines.
  for (const char* f : {"PACZKA.DBF", "DOW_PK.DBF", "DOW_PK.NTX", "PACZKA.NTX"}) EXPECT_TRUE(has(folder, f)) << f;
  EXPECT_EQ(rows(folder, "PACZKA.DBF", {"NRDOW"}).size(), 7u);
}

TEST_F(Entry, LineIndexesAreRebuiltKeepingTheRecord) {
  std::string folder = ledger.packageFolder("I");
  ledger.package(folder, threeDocuments());
  ASSERT_TRUE(data::OPENPACZ(false, std::nullopt, "", folder));
  xbase::Area* p = xbase::workspace().find("PACZKA");
  // A record other than the first, so that a rebuild which lost the place would be noticed.
  p->goTo(5);
  std::string ntx = testing::LedgerYear::file(folder, "PACZKA2.NTX");
  std::filesystem::resize_file(ntx, 1024);  // a damaged index
  ASSERT_TRUE(IND_ZZB(folder));
  // The area is looked up again, so the test does not depend on the old pointer surviving the
  // rebuild.
  p = xbase::workspace().find("PACZKA");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->recno(), 5u);
  p->setOrder(3);
  p->goTop();
  EXPECT_EQ(p->get("NRDOW").text(), "D1        ");
  // Larger than the 1024 bytes it was cut to, so the index was written anew and not merely
  // reopened.
  EXPECT_GT(std::filesystem::file_size(ntx), 1024u);
}

}  // namespace
}  // namespace zux::booking::test
