// The document turnover's kinds and identifiers over the program's own set-up:
// the side of each kind with the user's kinds of DEROD, the identifier count,
// two processes allocating identifiers on one data folder, and IDOBROT built
// again from the documents (read back with python3-dbf).
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "data/by_name.hpp"
#include "support/fork_child.hpp"
#include "turnover_fixture.hpp"

namespace paytest {
namespace {

using namespace zux::literals;
namespace pay = zux::payments;

class Kinds : public TurnoverTest {
 protected:
  // The user's kinds: XW of side "W", XN of another side.
  void userKinds() {
    ASSERT_TRUE(open({pay::kCashKindsNumber}));
    add("DEROD", {{"RODZAJ", Value("XW")}, {"STRONA", Value("W")}});
    add("DEROD", {{"RODZAJ", Value("XN")}, {"STRONA", Value("N")}});
    zux::data::TAVOCLOSE(pay::kCashKindsNumber);
    pay::INITDRDLIST();
  }
};

TEST_F(Kinds, TheUserKindsCloseTheirSideLists) {
  userKinds();
  EXPECT_EQ(pay::GETDRDLIST(), "XN.XW.");  // in the table's order by kind
  EXPECT_EQ(pay::GETDRDMALIST(), "XW.");
  EXPECT_EQ(pay::GETDRDWNLIST(), "XN.");
  // Read by name too, and the table was closed again.
  EXPECT_EQ(zux::eval::evaluate("GETDRDMALIST()").text(), "XW.");
  EXPECT_EQ(xbase::workspace().find("DEROD"), nullptr);
  pay::EMPTYDRDLIST();
  EXPECT_EQ(pay::GETDRDLIST(), "");
}

TEST_F(Kinds, WithoutTheTableThereAreNoUserKinds) {
  pay::INITDRDLIST();
  EXPECT_EQ(pay::GETDRDLIST(), "");
  EXPECT_FALSE(zux::data::dataFileExists("\\DANE\\06_BA6\\DEROD.DBF"));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(Kinds, TheSideOfEachKind) {
  userKinds();
  std::optional<bool> none;
  struct Case {
    const char* kind;
    double value;
    std::optional<bool> strona, rstrona, akt, aktBank;
  } cases[] = {
      {"FU", 100, true, false, false, false},      {"FU", -0.01, false, false, false, false},
      {"FU", -0.004, true, false, false, false},   {"FU", 0, true, false, false, false},
      {"FA", 100, false, true, true, true},        {"FA", -0.01, true, true, true, true},
      {"KP", 5, true, false, false, false},        {"KW", 5, false, true, true, true},
      {"AM", 1, true, false, none, none},          {"AW", 1, false, true, none, none},
      {"BM", 1, true, false, none, true},          {"BW", -0.01, true, true, none, true},
      {"XW", 1, false, true, true, true},          {"XW", -0.004, false, true, true, true},
      {"XN", 1, true, false, false, false},        {"XN", -0.01, false, false, false, false},
      {"ZZ", 1, none, none, none, none},           {"", 1, none, none, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.value));
    EXPECT_EQ(pay::DO_STRONA(c.kind, c.value), c.strona);
    EXPECT_EQ(pay::DO_RSTRONA(c.kind, c.value), c.rstrona);
    EXPECT_EQ(pay::DO_AKTSTRONA(c.kind, c.value, false), c.akt);
    EXPECT_EQ(pay::DO_AKTSTRONA(c.kind, c.value, true), c.aktBank);
  }
  EXPECT_TRUE(zux::eval::evaluate("DO_STRONA(\"ZZ\", 1)").isNil());
}

TEST_F(Kinds, SignsAndSettlementKinds) {
  userKinds();
  struct Sign {
    const char *k1;
    double v1;
    const char* k2;
    double v2;
    int sign;
  } signs[] = {
      {"FA", 100, "KW", 100, -1},   // the same side, the same sign
      {"FU", 100, "KW", 100, 1},    // other sides, the same sign
      {"FU", 100, "KP", -100, -1},  // other sides and other signs
      {"FU", 100, "FA", -100, 1},   // the same side, other signs
  };
  for (const Sign& s : signs)
    EXPECT_EQ(pay::DZ_SIGN(s.k1, s.v1, s.k2, s.v2), s.sign) << s.k1 << s.v1 << s.k2 << s.v2;
  struct Kind {
    const char *k1, *k2, *result;
  } kinds[] = {{"KP", "FA", "N"}, {"FU", "KW", "N"}, {"KP", "NW", "N"}, {"XN", "BW", "K"}, {"KP", "XW", "N"},
               {"KP", "KW", "K"}, {"FA", "FU", "K"}, {"AM", "KP", "K"}};
  for (const Kind& k : kinds) EXPECT_EQ(pay::UST_RODZ(k.k1, k.k2), k.result) << k.k1 << k.k2;
}

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += char(c);
  return s;
}

TEST_F(TurnoverTest, TheIdentifierCount) {
  struct Case {
    std::string id;
    std::optional<std::string> next;
  } cases[] = {
      {bytes({0, 0, 0, 0, 0}), bytes({0, 0, 0, 0, 1})},
      {bytes({0, 0, 0, 0, 31}), bytes({0, 0, 0, 0, 33})},
      {bytes({0, 0, 0, 0, 33}), bytes({0, 0, 0, 0, 35})},
      {bytes({0, 0, 0, 0, 38}), bytes({0, 0, 0, 0, 40})},
      {bytes({0, 0, 0, 5, 127}), bytes({0, 0, 0, 6, 0})},
      {bytes({0, 0, 0, 31, 127}), bytes({0, 0, 0, 33, 0})},
      {bytes({9, 9, 9, 9, 8}), bytes({9, 9, 9, 9, 11})},  // tabs and line feeds only are passed over
      {bytes({127, 127, 127, 127, 127}), std::nullopt},
  };
  ASSERT_TRUE(open({pay::kIdentifiersNumber}));
  for (const Case& c : cases) {
    std::optional<pay::DocId> next = pay::NEXTDOKID(pay::DocId::fromText(c.id));
    EXPECT_EQ(next ? std::optional(next->text()) : std::nullopt, c.next);
  }
  EXPECT_EQ(pay::KONWERTID(bytes({0, 0, 0, 1, 0})), 128);
  EXPECT_EQ(pay::KONWERTID(bytes({0, 0, 0, 0, 0})), 0);
  EXPECT_EQ(pay::KONWERTID(bytes({1, 0, 0, 0, 2})), 268435458);
  EXPECT_TRUE(alerts.empty());
  // Without the identifier table, nothing.
  zux::data::TAVOCLOSE(pay::kIdentifiersNumber);
  EXPECT_FALSE(pay::NEXTDOKID(pay::DocId{}));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Nie udało się wygenerować identyfikatora."_cp);
}

// Allocations in a forked process on the data folder; its exit code 0 when all
// of them succeeded.
pid_t allocator(int count, zux::testing::TestFrontend<>& frontend) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  // A busy record is tried again every millisecond, for as long as it takes.
  frontend.onLockPause = [] { ::usleep(1000); };
  zux::eval::varSet("PRNTR", Value(100000));
  int failed = 0;
  if (!zux::data::TAVOOPEN(pay::kTurnoverNumber) || !zux::data::TAVOOPEN(pay::kIdentifiersNumber)) ::_exit(2);
  for (int i = 0; i < count; ++i)
    if (!pay::DO_NEW()) ++failed;
  xbase::workspace().closeAll();
  ::_exit(failed ? 1 : 0);
}

TEST_F(TurnoverTest, TwoProcessesAllocateDistinctIdentifiers) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  ASSERT_TRUE(open({pay::kTurnoverNumber, pay::kIdentifiersNumber}));
  xbase::workspace().closeAll();
  const int each = 2000;
  pid_t a = allocator(each, frontend), b = allocator(each, frontend);
  for (pid_t p : {a, b}) {
    int status = 0;
    ASSERT_EQ(::waitpid(p, &status, 0), p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::string docs = pyRows(path("DOKOBROT.DBF"), "dokid,ndokid");
  std::set<std::string> ids;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < docs.size();) {
    std::size_t end = docs.find('\n', at);
    if (end == std::string::npos) end = docs.size();
    ids.insert(docs.substr(at, end - at));
    ++lines;
    at = end + 1;
  }
  EXPECT_EQ(lines, 2u * each);
  EXPECT_EQ(ids.size(), 2u * each);
  // Read back as the table holds them: none with a blank, a quote or an apostrophe.
  ASSERT_TRUE(open({pay::kTurnoverNumber, pay::kIdentifiersNumber}));
  std::set<double> numbers;
  xbase::Area& d = area("DOBR");
  for (d.goTop(); !d.eof(); d.skip()) {
    const std::string id = d.get("DOKID").text();
    for (char c : id) EXPECT_TRUE(c != ' ' && c != '"' && c != '\'') << int(c);
    EXPECT_EQ(d.get("NDOKID").number(), pay::KONWERTID(id));
    numbers.insert(d.get("NDOKID").number());
  }
  EXPECT_EQ(numbers.size(), 2u * each);
  EXPECT_TRUE(pay::OBSPRCHECKID());
  xbase::workspace().closeAll();
  const std::string before = pyRows(path("IDOBROT.DBF"), "dokid");
  EXPECT_EQ(pay::REBUILDID({pay::kIdentifiersNumber, pay::kTurnoverNumber}, true), 0);
  std::multiset<std::string> was, now;
  auto split = [](const std::string& s, std::multiset<std::string>& out) {
    for (std::size_t at = 0; at < s.size();) {
      std::size_t end = s.find('\n', at);
      if (end == std::string::npos) end = s.size();
      out.insert(s.substr(at, end - at));
      at = end + 1;
    }
  };
  split(before, was);
  split(pyRows(path("IDOBROT.DBF"), "dokid"), now);
  EXPECT_EQ(now, was);
  EXPECT_EQ(now.size(), 2u * each);
}

// Another workstation changes the identifier table between two allocations of
// this one, which keeps both tables open (with what it has read of them): an
// identifier appended above the highest, the highest raised in place (the count
// unchanged), one given back (emptied and deleted: first in the order now, to be
// taken up again).
// Each allocation still counts on from the highest identifier there is.
TEST_F(TurnoverTest, AllocationsSeeWhatAnotherWorkstationChanged) {
  ASSERT_TRUE(open({pay::kTurnoverNumber, pay::kIdentifiersNumber}));
  struct Case {
    const char* what;
    std::function<bool(xbase::Area&)> change;
    std::string next;
    int moreRecords;  // in IDOBROT after the allocation
  } cases[] = {
      {"appended",
       [](xbase::Area& o) {
         if (!o.append()) return false;
         o.put("DOKID", Value(bytes({0, 0, 0, 9, 0})));
         o.commit();
         return true;
       },
       bytes({0, 0, 0, 9, 1}), 2},
      {"highest raised",
       [](xbase::Area& o) {
         o.goBottom();
         if (!o.lockRecord()) return false;
         o.put("DOKID", Value(bytes({0, 0, 1, 0, 0})));
         o.commit();
         return true;
       },
       bytes({0, 0, 1, 0, 1}), 1},
      {"one given back",
       [](xbase::Area& o) {
         o.goTo(2);
         if (!o.lockRecord()) return false;
         o.put("DOKID", Value(bytes({0, 0, 0, 0, 0})));
         o.deleteRecord();
         o.commit();
         return true;
       },
       bytes({0, 0, 1, 0, 3}), 0},
  };
  xbase::Area& d = area("DOBR");
  xbase::Area& ids = area("IDOBR");
  for (const Case& c : cases) {
    // This workstation's tables and pages are fresh from an allocation.
    ASSERT_TRUE(pay::DO_NEW()) << c.what;
    d.unlock();
    const uint32_t before = ids.recCount();
    zux::testing::Holder other([&] {
      xbase::workspace().select(700);
      xbase::UseOptions u;
      u.share = xbase::Share::Shared;
      u.alias = "OTHER";
      xbase::Area& o = xbase::workspace().use(path("IDOBROT.DBF"), u);
      o.addIndex(path("ID.NTX"));
      o.setOrder(1);
      return c.change(o);
    });
    ASSERT_TRUE(other.took()) << c.what;
    other.release();
    ASSERT_TRUE(pay::DO_NEW()) << c.what;
    EXPECT_EQ(d.get("DOKID").text(), c.next) << c.what;
    d.unlock();
    EXPECT_EQ(ids.recCount(), before + uint32_t(c.moreRecords)) << c.what;
  }
  EXPECT_TRUE(alerts.empty());
}

TEST_F(TurnoverTest, AnAllocationLeavesTheNewDocumentLockedAndCurrent) {
  ASSERT_TRUE(open({pay::kIdentifiersNumber}));
  zux::data::TAVOCLOSE(pay::kIdentifiersNumber);
  ASSERT_TRUE(open({pay::kTurnoverNumber}));
  xbase::Area& d = area("DOBR");
  d.setOrder(3);
  // The identifier table is opened for the allocation and closed again.
  ASSERT_TRUE(pay::DO_NEW());
  EXPECT_EQ(xbase::workspace().find("IDOBR"), nullptr);
  EXPECT_EQ(d.order(), 3);
  EXPECT_EQ(d.get("DOKID").text(), bytes({0, 0, 0, 0, 1}));
  EXPECT_EQ(d.get("NDOKID").number(), 1);
  EXPECT_TRUE(d.lockedRecords().count(d.recno()));
  ASSERT_TRUE(pay::DO_NEW());
  EXPECT_EQ(d.get("DOKID").text(), bytes({0, 0, 0, 0, 2}));
  // A deleted identifier is gone from the table; another is not there.
  EXPECT_TRUE(pay::DELIDOBR(bytes({0, 0, 0, 0, 1})));
  EXPECT_FALSE(pay::DELIDOBR(bytes({0, 0, 0, 0, 1})));
  EXPECT_FALSE(pay::DELIDOBR(bytes({0, 0, 0, 0, 9})));
  // The next allocation reuses the deleted record and counts on.
  ASSERT_TRUE(pay::DO_NEW());
  EXPECT_EQ(d.get("DOKID").text(), bytes({0, 0, 0, 0, 3}));
  ASSERT_TRUE(open({pay::kIdentifiersNumber}));
  EXPECT_EQ(area("IDOBR").recCount(), 2u);
  // Every document's identifier is there but the deleted one: the check fails.
  EXPECT_FALSE(pay::OBSPRCHECKID());
}

// The turnover's fifteen orders as the identifier rebuild leaves them (keys and
// conditions mostly taken from the records' bytes) hold exactly the keys the
// evaluator gives each document: cash and other kinds, a lower-case and a blank
// kind, Polish letters, blank dates, settled, unsettled and blank amounts, a
// report number filling its five places and a negative one, a deleted document.
TEST_F(TurnoverTest, TheRebuiltOrdersHoldTheEvaluatorsKeys) {
  ASSERT_TRUE(open({pay::kTurnoverNumber, pay::kIdentifiersNumber}));
  struct Doc {
    const char* kind;
    std::string client, ident;
    int year;  // 0: a blank date
    double value, settled, fifo;
    int report;
    bool deleted;
  };
  const Doc docs[] = {
      {"KP", "Łódź"_cp, "K01001", 2024, 100, 100, 0, 1, false},
      {"FU", "ŻABA"_cp, "FZ0001", 2024, 50.5, 20, 0, 0, false},
      {"KW", "", "K02003", 0, 0, 0, 0, 12, false},
      {"PO", "X", "K01002", 2025, 10, 0, 10, -3, false},
      {"kp", "x", "K01", 2024, 5, 5, 5, 99999, false},
      {"  ", "ąę"_cp, "", 2023, -7.25, 0, 0, 0, true},
      {"SO", "Y", "B05007", 2024, 1.01, 1.01, 1, 4, false},
      {"FA", "Z", "", 2024, 0, 0, 0, 0, false},
  };
  int n = 0;
  for (const Doc& d : docs) {
    ASSERT_TRUE(pay::DO_NEW());
    xbase::Area& a = area("DOBR");
    a.put("RODZAJ", Value(d.kind));
    a.put("KLIENT", Value(d.client));
    a.put("IDENT", Value(d.ident));
    a.put("DOKUMENT", Value("D" + std::to_string(++n)));
    a.put("DATA", d.year ? Value(zux::eval::makeDate(d.year, 1 + n, 2 * n)) : Value(zux::eval::Date{}));
    a.put("WARTOSC", Value(d.value, 17, 2));
    if (d.settled != 0 || n % 2) a.put("ROZLICZONE", Value(d.settled, 17, 2));
    a.put("DOFIFO", Value(d.fifo, 17, 2));
    a.put("RAPORTLP", Value(double(d.report), 5, 0));
    if (d.deleted) a.deleteRecord();
    a.commit();
    a.unlock();
  }
  xbase::workspace().closeAll();
  EXPECT_EQ(pay::REBUILDID({pay::kIdentifiersNumber, pay::kTurnoverNumber}, false), 0);
  ASSERT_TRUE(open({pay::kTurnoverNumber}));
  xbase::Area& a = area("DOBR");
  ASSERT_EQ(a.orderCount(), 15);
  long keys = 0;
  for (int i = 1; i <= a.orderCount(); ++i) {
    xbase::IndexCheck c = a.checkIndex(i);
    EXPECT_TRUE(c.ok) << zux::text::toUtf8(c.problem);
    keys += c.keys;
  }
  EXPECT_GT(keys, 30);
  EXPECT_LT(keys, long(15 * std::size(docs)));
}

TEST_F(TurnoverTest, NothingIsRebuiltInAnArchive) {
  ASSERT_TRUE(open({pay::kTurnoverNumber, pay::kIdentifiersNumber}));
  ASSERT_TRUE(pay::DO_NEW());
  EXPECT_TRUE(pay::ADDIDOBR(bytes({0, 0, 0, 0, 7})));
  xbase::workspace().closeAll();
  std::filesystem::create_directories(root.path() / "RV" / "INSTAL");
  std::ofstream(root.path() / "RV" / "INSTAL" / "ARCDEF.DBF") << "";
  EXPECT_TRUE(pay::ISARC());
  EXPECT_EQ(pay::REBUILDID(), 1);
  ASSERT_TRUE(open({pay::kTurnoverNumber, pay::kIdentifiersNumber}));
  EXPECT_EQ(area("IDOBR").recCount(), 1u);
  // In an archive the identifier table may hold more; each document's must be there.
  EXPECT_FALSE(pay::OBSPRCHECKID());
  area("IDOBR").append();
  area("IDOBR").put("DOKID", Value(bytes({0, 0, 0, 0, 7})));
  area("IDOBR").commit();
  EXPECT_TRUE(pay::OBSPRCHECKID());
}

}  // namespace
}  // namespace paytest
