// Positions of a document as line records: saving an entered position as one,
// two or four records (added, changed, a credit added later, a cleared debit or
// credit, a position joined by its number), loading a position from any of its
// records with the checks of a cost position's layout, deleting, renumbering;
// every multi-record change under one lock of the whole lines table.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "booking/entry/entry.hpp"
#include "booking/entry/entry_dialogs.hpp"
#include "booking/entry/entry_positions.hpp"
#include "booking_fixture.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "package_links.hpp"
#include "platform/os/crash.hpp"
#include "support/fork_child.hpp"

namespace zux::booking::test {
namespace {

// NR_POZ, KOL_POZ, STR, KONTO, KOL_POZP, RODZ_POZ, KONTO4.
using Rec = std::tuple<long, int, std::string, std::string, int, std::string, std::string>;
using Recs = std::vector<Rec>;

class Positions : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    folder = ledger.packageFolder("POZ");
    eval::varSet("MEMAUTO", Value(true));
  }
  // A package of the lines, its lines table open in order 1.
  xbase::Area& open(const std::vector<testing::PackageLine>& lines) {
    ledger.package(folder, lines);
    EXPECT_TRUE(data::OPENPACZ(false, std::nullopt, "", folder));
    xbase::Area* p = xbase::workspace().find("PACZKA");
    p->setOrder(1);
    return *p;
  }
  // The live records of document D1 in key order.
  Recs records(xbase::Area& a) {
    Recs out;
    a.commit();
    int order = a.order();
    a.setOrder(1);
    for (a.goTop(); !a.eof(); a.skip()) {
      if (text::trim(a.get("NRDOW").text()) != "D1") continue;
      out.emplace_back(long(a.get("NR_POZ").number()), int(a.get("KOL_POZ").number()), a.get("STR").text(),
                       text::rtrim(a.get("KONTO").text()), int(a.get("KOL_POZP").number()),
                       text::trim(a.get("RODZ_POZ").text()), text::rtrim(a.get("KONTO4").text()));
    }
    a.setOrder(order);
    return out;
  }
  // The package opened again by the entry run, which settles a change a killed
  // process left: D1's records then, the change's note gone, the links sound to
  // python3-dbf (its summary into `links` when the reader is installed).
  Recs reopenedByEntry(std::string* links = nullptr) {
    xbase::workspace().closeAll();
    if (!DOFKOPEN(folder)) {
      ADD_FAILURE() << "the entry run did not open the package";
      return {};
    }
    Recs r = records(*xbase::workspace().find("PACZKA"));
    EXPECT_FALSE(has(folder, "POZYCJA.ZUX"));
    xbase::workspace().closeAll();
    if (pythonDbf()) {
      int rc = 0;
      std::string out = packageLinks(root, testing::LedgerYear::file(folder, "PACZKA.DBF"), rc);
      EXPECT_EQ(rc, 0) << out;
      if (links) *links = out;
    }
    return r;
  }
  uint32_t recordOf(xbase::Area& a, long nrPoz, int kolPoz) {
    a.setOrder(1);
    for (a.goTop(); !a.eof(); a.skip())
      if (long(a.get("NR_POZ").number()) == nrPoz && int(a.get("KOL_POZ").number()) == kolPoz) return a.recno();
    return 0;
  }
  static testing::PackageLine line(long nrPoz, int kol, char side, const std::string& konto, int kolp = 0,
                                   char kind = ' ', const std::string& konto4 = "") {
    testing::PackageLine l;
    l.nrdow = "D1";
    l.nrPoz = int(nrPoz);
    l.kolPoz = kol;
    l.side = side;
    l.konto = konto;
    l.kolPozp = kolp;
    l.kind = kind;
    l.konto4 = konto4;
    l.amount = 50;
    l.dataK = day(10);
    l.dataDow = day(9);
    return l;
  }
  static PositionValues values(long nrPoz, const std::string& d, const std::string& c, const std::string& k4 = "") {
    PositionValues v;
    v.nrdow = "D1";
    v.nrPoz = nrPoz;
    v.debit = d;
    v.credit = c;
    v.konto4 = k4;
    v.cost = !k4.empty();
    v.amount = 125.5;
    v.tresc = "Faktura \"A\"";
    v.dataOp = day(8);
    v.dataK = day(10);
    v.dataDow = day(9);
    v.changed = day(11);
    v.journal = "DZ ";
    v.user = " 3";
    return v;
  }
  static std::vector<testing::PackageLine> costPosition(bool withCredit) {
    std::vector<testing::PackageLine> l = {line(1, 1, 'W', "501", withCredit ? 4 : 0, 'K', "401"),
                                           line(1, 2, 'W', "401", 0, 'K'), line(1, 3, 'M', a490(), 0, 'K')};
    if (withCredit) l.push_back(line(1, 4, 'M', "201", 1, 'K'));
    return l;
  }
  static std::string a490() { return account490(); }

  // Runs `step` on the package's lines in a forked child killed at the crash
  // point `point`; the note of the change is left beside the lines.
  void killedAt(const char* point, const std::function<bool(xbase::Area&)>& step) {
    xbase::workspace().closeAll();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setenv(os::kCrashPointVariable, point, 1);
      bool ok = data::OPENPACZ(false, std::nullopt, "", folder);
      if (ok) {
        xbase::Area& lines = *xbase::workspace().find("PACZKA");
        lines.setOrder(1);
        ok = step(lines);
      }
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_TRUE(has(folder, "POZYCJA.ZUX"));
  }

  std::string folder;
};

TEST_F(Positions, SavingGivesTheRecordsOfTheLayout) {
  const std::string n = a490();
  struct Case {
    const char* what;
    std::vector<testing::PackageLine> before;
    std::optional<std::pair<long, int>> changed;  // the record the change starts on; none: added
    PositionValues v;
    Recs after;
  } cases[] = {
      {"debit only", {}, std::nullopt, values(1, "100", ""), {{1, 1, "W", "100", 0, "", ""}}},
      {"credit only", {}, std::nullopt, values(1, "", "700"), {{1, 1, "M", "700", 0, "", ""}}},
      {"pair", {}, std::nullopt, values(1, "100", "700"), {{1, 1, "W", "100", 2, "", ""}, {1, 2, "M", "700", 1, "", ""}}},
      {"cost position with a credit",
       {},
       std::nullopt,
       values(1, "501", "201", "401"),
       {{1, 1, "W", "501", 4, "K", "401"},
        {1, 2, "W", "401", 0, "K", ""},
        {1, 3, "M", n, 0, "K", ""},
        {1, 4, "M", "201", 1, "K", ""}}},
      {"cost position without a credit",
       {},
       std::nullopt,
       values(1, "501", "", "401"),
       {{1, 1, "W", "501", 0, "K", "401"}, {1, 2, "W", "401", 0, "K", ""}, {1, 3, "M", n, 0, "K", ""}}},
      {"a new position typed with an existing number joins it",
       {line(1, 1, 'W', "100", 2), line(1, 2, 'M', "700", 1)},
       std::nullopt,
       values(1, "101", ""),
       {{1, 1, "W", "100", 2, "", ""}, {1, 2, "M", "700", 1, "", ""}, {1, 3, "W", "101", 0, "", ""}}},
      {"a credit added later moves the later records up",
       {line(1, 1, 'W', "100"), line(1, 2, 'W', "101", 3), line(1, 3, 'M', "700", 2)},
       std::pair<long, int>{1, 1},
       values(1, "100", "201"),
       {{1, 1, "W", "100", 2, "", ""},
        {1, 2, "M", "201", 1, "", ""},
        {1, 3, "W", "101", 4, "", ""},
        {1, 4, "M", "700", 3, "", ""}}},
      {"the debit of a pair cleared",
       {line(1, 1, 'W', "100", 2), line(1, 2, 'M', "700", 1)},
       std::pair<long, int>{1, 2},
       values(1, "", "700"),
       {{1, 1, "M", "700", 0, "", ""}}},
      {"the credit of a four-record cost position cleared",
       costPosition(true),
       std::pair<long, int>{1, 3},
       values(1, "501", "", "401"),
       {{1, 1, "W", "501", 0, "K", "401"}, {1, 2, "W", "401", 0, "K", ""}, {1, 3, "M", n, 0, "K", ""}}},
      {"a credit added to a three-record cost position",
       [&] {
         auto l = costPosition(false);
         l.push_back(line(1, 4, 'W', "100"));
         return l;
       }(),
       std::pair<long, int>{1, 2},
       values(1, "501", "201", "401"),
       {{1, 1, "W", "501", 4, "K", "401"},
        {1, 2, "W", "401", 0, "K", ""},
        {1, 3, "M", n, 0, "K", ""},
        {1, 4, "M", "201", 1, "K", ""},
        {1, 5, "W", "100", 0, "", ""}}},
      {"a changed number takes the position after the other one's records",
       {line(1, 1, 'W', "100"), line(2, 1, 'W', "101", 2), line(2, 2, 'M', "700", 1)},
       std::pair<long, int>{1, 1},
       values(2, "100", ""),
       {{2, 1, "W", "101", 2, "", ""}, {2, 2, "M", "700", 1, "", ""}, {2, 3, "W", "100", 0, "", ""}}},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder = ledger.packageFolder("POZ" + std::to_string(++i));
    xbase::Area& a = open(c.before);
    std::optional<LoadedPosition> loaded;
    if (c.changed) loaded = WEZ_1POZ(a, recordOf(a, c.changed->first, c.changed->second));
    SaveResult r = PACZ_BREPLACE(a, c.v, loaded);
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(records(a), c.after);
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    // A save that ended leaves no note for the next opening to roll back.
    EXPECT_FALSE(has(folder, "POZYCJA.ZUX"));
    // Every record written carries the position's shared values.
    for (a.goTop(); !a.eof(); a.skip()) {
      if (a.get("NR_UZYTK").text() != " 3") continue;
      EXPECT_EQ(a.get("WARTOSC").number(), 125.5);
      EXPECT_EQ(text::rtrim(a.get("TRESC").text()), "Faktura \"A\"");
      EXPECT_EQ(a.get("DAT_ZMIANA").date().jd, day(11).jd);
      EXPECT_EQ(a.get("DATA_OP").date().jd, day(8).jd);
    }
    xbase::workspace().closeAll();
    alerts.clear();
  }
}

TEST_F(Positions, AFormerBlankRecordBecomesTheFirstRecordOfANewPosition) {
  xbase::Area& a = open({});
  xbase::workspace().select(a.number());
  ASSERT_TRUE(data::ADDREC(false));
  uint32_t blank = a.recno();
  a.unlock(0);
  SaveResult r = PACZ_BREPLACE(a, values(1, "100", "700"), std::nullopt, blank);
  ASSERT_TRUE(r.saved);
  a.goTo(blank);
  EXPECT_EQ(text::rtrim(a.get("KONTO").text()), "100");
  EXPECT_EQ(records(a).size(), 2u);
}

TEST_F(Positions, RefusalsWriteNothing) {
  struct Case {
    const char* what;
    std::vector<testing::PackageLine> before;
    PositionValues v;
    std::string message;
  } cases[] = {
      {"amount above 10^14", {}, [] {
         auto v = values(1, "100", "700");
         v.amount = 2e14;
         return v;
       }(),
       "Wartość pozycji przekracza"_cp},
      {"sub-position beyond 9995", {line(1, 9995, 'W', "100")}, values(1, "101", "700"),
       "Za duży nr kolejny w ramach pozycji!"_cp},
      {"no account", {}, values(1, "", ""), "Niewypełnione konto !"_cp},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder = ledger.packageFolder("REF" + std::to_string(++i));
    xbase::Area& a = open(c.before);
    Recs before = records(a);
    EXPECT_FALSE(PACZ_BREPLACE(a, c.v, std::nullopt).saved);
    EXPECT_EQ(records(a), before);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind(c.message, 0), 0u) << alerts[0];
    alerts.clear();
    xbase::workspace().closeAll();
  }
}

TEST_F(Positions, WithoutTheWholeTableNothingOfThePositionIsWritten) {
  xbase::Area& a = open({line(1, 1, 'W', "100")});
  std::string dbf = testing::LedgerYear::file(folder, "PACZKA.DBF");
  // Another program holds a record of the lines.
  zux::testing::Holder other([dbf] { return zux::testing::lockByte(dbf, 1000000000 + 1); });
  ASSERT_TRUE(other.took());
  Recs before = records(a);
  LoadedPosition p = WEZ_1POZ(a, recordOf(a, 1, 1));
  EXPECT_FALSE(PACZ_BREPLACE(a, values(1, "100", "700"), p).saved);
  EXPECT_FALSE(renumberPositions(a, "D1", 10, 10));
  EXPECT_FALSE(deletePosition(a, p));
  other.release();
  EXPECT_EQ(records(a), before);
}

TEST_F(Positions, ACostPositionIsLoadedFromAnyOfItsRecordsAndABrokenOneIsReported) {
  xbase::Area& a = open(costPosition(true));
  for (int kol = 1; kol <= 4; ++kol) {
    LoadedPosition p = WEZ_1POZ(a, recordOf(a, 1, kol));
    EXPECT_TRUE(p.cost && p.sound) << kol;
    EXPECT_EQ(p.lrec, 3);
    EXPECT_EQ(p.debit, "501");
    EXPECT_EQ(p.credit, "201");
    EXPECT_EQ(p.konto4, "401");
    EXPECT_EQ(a.recno(), recordOf(a, 1, 1));
  }
  EXPECT_TRUE(alerts.empty());
  xbase::workspace().closeAll();

  struct Case {
    const char* what;
    int brokenKol;
    char side;
    std::string member;
  } cases[] = {{"second", 2, 'M', "(2-gi człon)"_cp},
               {"third", 3, 'W', "(3-ci człon)"_cp},
               {"fourth", 4, 'W', "(4-ty człon)"_cp}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder = ledger.packageFolder("BRK" + std::to_string(++i));
    auto lines = costPosition(true);
    lines[std::size_t(c.brokenKol - 1)].side = c.side;
    xbase::Area& b = open(lines);
    uint32_t at = recordOf(b, 1, c.brokenKol);
    alerts.clear();
    LoadedPosition p = WEZ_1POZ(b, at);
    EXPECT_FALSE(p.sound);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find(c.member), std::string::npos) << alerts[0];
    EXPECT_EQ(b.recno(), at);  // the record at hand stays current
    xbase::workspace().closeAll();
  }
}

TEST_F(Positions, APairIsLoadedFromItsCreditAsItsDebitAndDeletedWhole) {
  xbase::Area& a = open({line(1, 1, 'W', "100", 2), line(1, 2, 'M', "700", 1), line(2, 1, 'W', "101")});
  LoadedPosition p = WEZ_1POZ(a, recordOf(a, 1, 2));
  EXPECT_EQ(p.first, recordOf(a, 1, 1));
  EXPECT_EQ(p.debit, "100");
  EXPECT_EQ(p.credit, "700");
  EXPECT_EQ(p.lrec, 1);
  ASSERT_TRUE(deletePosition(a, p));
  EXPECT_EQ(records(a), (Recs{{2, 1, "W", "101", 0, "", ""}}));
  // A second station's attempt finds it gone.
  EXPECT_FALSE(deletePosition(a, p));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Pozycja już została skasowana z innego stanowiska."_cp);
}

TEST_F(Positions, DeletingACostPositionAsksAndDeletesItWhole) {
  auto lines = costPosition(true);
  lines.push_back(line(2, 1, 'W', "100"));
  xbase::Area& a = open(lines);
  Recs before = records(a);
  answers = {1};
  EXPECT_FALSE(KAS_PA(a, recordOf(a, 1, 4)));
  EXPECT_EQ(records(a), before);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "CZY SKASOWAĆ POZYCJĘ KOSZTOWĄ ?"_cp);
  EXPECT_EQ(buttonSets[0], (std::vector<std::string>{"Nie", "Tak"}));
  answers = {2};
  std::vector<uint32_t> going;
  EXPECT_TRUE(KAS_PA(a, recordOf(a, 1, 4), [&](const std::vector<uint32_t>& r) { going = r; }));
  EXPECT_EQ(going.size(), 4u);
  EXPECT_EQ(records(a), (Recs{{2, 1, "W", "100", 0, "", ""}}));
  EXPECT_FALSE(has(folder, "POZYCJA.ZUX"));
}

// A deletion killed after its first record: the next opening of the package
// finishes it, so the position is gone whole and no link points at a deleted
// record.
TEST_F(Positions, ADeletionKilledHalfWayIsFinishedByTheNextOpening) {
  struct Case {
    const char* what;
    std::vector<testing::PackageLine> lines;
    std::pair<long, int> at;
  } cases[] = {
      {"pair", {line(1, 1, 'W', "100", 2), line(1, 2, 'M', "700", 1), line(2, 1, 'W', "101")}, {1, 2}},
      {"cost position", [] {
         auto l = costPosition(true);
         l.push_back(line(2, 1, 'W', "101"));
         return l;
       }(), {1, 3}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder = ledger.packageFolder("KIL" + std::to_string(++n));
    xbase::Area& a = open(c.lines);
    const uint32_t at = recordOf(a, c.at.first, c.at.second);
    ASSERT_NO_FATAL_FAILURE(
        killedAt("position_delete.inside", [&](xbase::Area& lines) { return deletePosition(lines, WEZ_1POZ(lines, at)); }));
    // Half of it is on the disk until the entry run opens the package again.
    ASSERT_TRUE(data::OPENPACZ(false, std::nullopt, "", folder));
    EXPECT_LT(records(*xbase::workspace().find("PACZKA")).size(), c.lines.size());
    EXPECT_GT(records(*xbase::workspace().find("PACZKA")).size(), 1u);
    EXPECT_EQ(reopenedByEntry(), (Recs{{2, 1, "W", "101", 0, "", ""}}));
  }
}

// A save killed after its first record: the next opening of the package rolls
// it back, so the document holds the position as it was (records, amounts and
// links) and nothing of the new one.
TEST_F(Positions, ASaveKilledHalfWayIsRolledBackByTheNextOpening) {
  struct Case {
    const char* what;
    std::optional<std::pair<long, int>> changed;  // the record the change starts on; none: added
    PositionValues v;
  } cases[] = {
      {"new cost position", std::nullopt, values(2, "501", "201", "401")},
      {"pair changed into a cost position", std::pair<long, int>{1, 2}, values(1, "501", "201", "401")},
      {"pair changed into a debit only", std::pair<long, int>{1, 1}, values(1, "101", "")},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder = ledger.packageFolder("ZAP" + std::to_string(++n));
    xbase::Area& a = open({line(1, 1, 'W', "100", 2), line(1, 2, 'M', "700", 1)});
    const Recs before = records(a);
    const uint32_t at = c.changed ? recordOf(a, c.changed->first, c.changed->second) : 0;
    ASSERT_NO_FATAL_FAILURE(killedAt("position_save.inside", [&](xbase::Area& lines) {
      std::optional<LoadedPosition> loaded;
      if (at) loaded = WEZ_1POZ(lines, at);
      return PACZ_BREPLACE(lines, c.v, loaded).saved;
    }));
    ASSERT_TRUE(data::OPENPACZ(false, std::nullopt, "", folder));
    EXPECT_NE(records(*xbase::workspace().find("PACZKA")), before);
    std::string links;
    EXPECT_EQ(reopenedByEntry(&links), before);
    if (pythonDbf()) {
      EXPECT_EQ(links, "2 D1=0.00\n");
    }
  }
}

// Another station saving a position (its note written, the table locked) while
// this one opens the package: the opening waits for the lock, and the note,
// gone once the save is whole, is not taken for a killed one: the other
// station's position stays.
TEST_F(Positions, ASaveAnotherStationIsMakingIsLeftWhole) {
  open({line(1, 1, 'W', "100", 2), line(1, 2, 'M', "700", 1)});
  xbase::workspace().closeAll();
  // The other station: a new position prepared (lock and note), then saved.
  testing::Child other({[&] {
                          if (!data::OPENPACZ(false, std::nullopt, "", folder)) return false;
                          xbase::Area& lines = *xbase::workspace().find("PACZKA");
                          lines.setOrder(1);
                          return prepareAppend(lines, values(2, "101", "201"));
                        },
                        [&] {
                          xbase::Area& lines = *xbase::workspace().find("PACZKA");
                          return PACZ_BREPLACE(lines, values(2, "101", "201"), std::nullopt).saved;
                        }});
  ASSERT_TRUE(other.step());
  ASSERT_TRUE(has(folder, "POZYCJA.ZUX"));
  // This station's wait for the table lets the other finish its save.
  bool finished = false;
  frontend.onLockPause = [&] {
    if (!finished) finished = other.step();
  };
  ASSERT_TRUE(data::OPENPACZ(false, std::nullopt, "", folder));
  xbase::Area& lines = *xbase::workspace().find("PACZKA");
  lines.setOrder(1);
  EXPECT_TRUE(finishPositionChange(lines));
  EXPECT_TRUE(finished);
  EXPECT_EQ(records(lines), (Recs{{1, 1, "W", "100", 2, "", ""},
                                  {1, 2, "M", "700", 1, "", ""},
                                  {2, 1, "W", "101", 2, "", ""},
                                  {2, 2, "M", "201", 1, "", ""}}));
  EXPECT_FALSE(has(folder, "POZYCJA.ZUX"));
}

TEST_F(Positions, RenumberingKeepsSubPositionsAndRefusesNumbersBeyondTheLast) {
  xbase::Area& a = open({line(1, 1, 'W', "100", 2), line(1, 2, 'M', "700", 1), line(2, 1, 'W', "101"),
                         line(5, 1, 'M', "700")});
  Recs before = records(a);
  EXPECT_FALSE(renumberPositions(a, "D1", 999990, 10));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Zbyt wiele pozycji do przenumerowania lub;zbyt wysoki numer początkowy."_cp);
  EXPECT_EQ(records(a), before);
  ASSERT_TRUE(renumberPositions(a, "D1", 10, 10));
  EXPECT_EQ(records(a), (Recs{{10, 1, "W", "100", 2, "", ""},
                              {10, 2, "M", "700", 1, "", ""},
                              {20, 1, "W", "101", 0, "", ""},
                              {30, 1, "M", "700", 0, "", ""}}));
  EXPECT_EQ(lastPositionNumber(a, "D1"), 30);
  EXPECT_EQ(lastPositionNumber(a, "D2"), 0);
}

}  // namespace
}  // namespace zux::booking::test
