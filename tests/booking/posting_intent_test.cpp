// The intent record of a ledger change: read back whole or refused as damaged,
// and a change killed half way put back to the ledger as it was before it, or,
// once the ledger was done, finished by the package's disposal.
#include "booking/posting/posting_intent.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>

#include "booking/packages/package.hpp"
#include "booking/posting/posting_dispose.hpp"
#include "booking_fixture.hpp"
#include "data/openers.hpp"
#include "platform/os/crash.hpp"
#include "support/fork_child.hpp"

namespace zux::booking::test {
namespace {

// The tables a posting writes, by catalogue number, alias and the columns it rewrites (month 03).
struct Table {
  int number;
  const char* alias;
  std::vector<std::string> fields;
};
const std::vector<Table> kTables = {
    {131, "KSO", {"WN03", "MA03"}}, {133, "OBRMC", {}},  {130, "KOSZTY", {}},
    {138, "ROZLICZ", {}},           {122, "DEFPLK", {}}, {132, "NOWEKONT", {}},
    {117, "RDZN", {"MIESWN03", "MIESMA03"}},
};

class Intents : public BookingTest {
 protected:
  std::string folder() const { return data::SETARCH("01_BA1"); }

  // Opens the ledger tables exclusively (created when missing).
  void openLedger() {
    for (const Table& t : kTables) ASSERT_TRUE(data::TAVOOPEN(t.number, {}, "APX", nullptr, folder())) << t.alias;
  }
  xbase::Area& area(const char* alias) {
    xbase::Area* a = xbase::workspace().find(alias);
    if (!a) throw std::runtime_error(std::string("not open: ") + alias);
    xbase::workspace().select(a->number());
    return *a;
  }
  void append(const char* alias, const std::vector<std::pair<std::string, Value>>& values) {
    xbase::Area& a = area(alias);
    ASSERT_TRUE(data::ADDREC(false));
    for (const auto& [f, v] : values) a.put(f, v);
    a.commit();
  }
  Intent mark(const std::string& packageFolder) {
    Intent in;
    in.operation = "posting";
    in.packageFolder = packageFolder;
    in.packageId = "ABC     ";
    in.month = "03";
    in.renamePackage = true;
    for (const Table& t : kTables) in.tables.push_back(markTable(area(t.alias), t.number, folder(), t.fields));
    return in;
  }
  // What a posting changes: a posting, a cost row, an open item, a new account
  // in the chart and the plan, the chart's and the journal's month columns.
  void postSomething() {
    append("OBRMC", {{"MM", Value("03")}, {"NRDOW", Value("FV/9")}, {"KONTO", Value("100")}, {"STR", Value("W")},
                     {"WARTOSC", Value(50.0)}});
    append("KOSZTY", {{"MM", Value("03")}, {"KONTO5", Value("401")}, {"WARTOSC", Value(50.0)}});
    append("ROZLICZ", {{"KONTO", Value("201")}, {"WARTOSC", Value(50.0)}});
    append("DEFPLK", {{"KONTO", Value("999")}});
    append("NOWEKONT", {{"KONTO", Value("999")}});
    append("KSO", {{"KONTO", Value("999")}, {"WN03", Value(1.0)}});
    xbase::Area& k = area("KSO");
    k.goTop();
    k.put("WN03", Value(k.get("WN03").number() + 50));
    k.commit();
    xbase::Area& j = area("RDZN");
    j.goTop();
    j.put("MIESWN03", Value(j.get("MIESWN03").number() + 50));
    j.commit();
  }
  // Record counts and the summed month columns of every table, read independently.
  std::vector<std::string> snapshot() {
    std::vector<std::string> out;
    for (const Table& t : kTables) {
      std::string file = t.number == 117 ? "RDZIENN.DBF" : std::string(t.alias) + ".DBF";
      if (t.fields.empty()) {
        out.push_back(std::string(t.alias) + " " + std::to_string(rowsOf(file).size()));
      } else {
        auto rs = rows(folder(), file, t.fields);
        std::string s = std::string(t.alias) + " " + std::to_string(rs.size());
        for (auto& r : rs)
          for (auto& v : r) s += " " + v;
        out.push_back(s);
      }
    }
    return out;
  }
  std::vector<std::vector<std::string>> rowsOf(const std::string& file) { return rows(folder(), file, {}); }
  // Every index of every table agrees with its table.
  void indexesHold() {
    openLedger();
    for (const Table& t : kTables) {
      xbase::Area& a = area(t.alias);
      for (int n = 1; n <= a.orderCount(); ++n) EXPECT_TRUE(a.checkIndex(n).ok) << t.alias << " " << n;
    }
    xbase::workspace().closeAll();
  }
  void seed() {
    openLedger();
    append("OBRMC", {{"MM", Value("03")}, {"NRDOW", Value("FV/1")}, {"KONTO", Value("100")}, {"STR", Value("W")},
                     {"WARTOSC", Value(10.25)}});
    xbase::Area& k = area("KSO");
    k.goTop();
    k.put("WN03", Value(10.25));
    k.commit();
    xbase::workspace().closeAll();
  }
};

TEST_F(Intents, TheRecordReadsBackWholeAndADamagedOneIsRefused) {
  Intent in;
  in.operation = "posting";
  in.packageFolder = "\\PACZKI\\A\\";
  in.packageId = "ABC     ";
  in.month = "03";
  in.tables.push_back({131, "KSO", "\\RV\\FK\\2026\\", 2, {"WN03", "MA03"}, {{0.1, 1e15 + 0.07}, {-2.5, 0}}});
  in.tables.push_back({133, "OBRMC", "\\RV\\FK\\2026\\", 7, {}, {}});
  std::string text = intentText(in);
  std::optional<Intent> back = parseIntent(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(intentText(*back), text);
  EXPECT_EQ(back->tables[0].values[0][1], 1e15 + 0.07);

  std::string flipped = text;
  flipped[flipped.find("OBRMC\t") + 8] ^= 1;
  std::string phaseless = text;
  phaseless.erase(phaseless.find("phase"), phaseless.find('\n', phaseless.find("phase")) - phaseless.find("phase") + 1);
  const std::string damaged[] = {"", text.substr(0, text.size() / 2), flipped, text + "x", phaseless,
                                 "ZUX-INTENT 2" + text.substr(12)};
  for (const std::string& d : damaged) EXPECT_FALSE(parseIntent(d)) << d;

  ASSERT_TRUE(writeIntent(folder(), in));
  Intent read;
  EXPECT_EQ(readIntent(folder(), read), IntentState::Present);
  std::filesystem::resize_file(testing::LedgerYear::file(folder(), kIntentFile), text.size() - 3);
  EXPECT_EQ(readIntent(folder(), read), IntentState::Damaged);
  bool finished = false;
  EXPECT_EQ(recoverIntent(folder(), [&](const Intent&) { return finished = true; }), Recovery::Damaged);
  EXPECT_FALSE(finished);
  ASSERT_FALSE(alerts.empty());
  EXPECT_NE(alerts.back().find(intentFile(folder())), std::string::npos) << alerts.back();
  EXPECT_TRUE(has(folder(), kIntentFile));  // kept for the administrator
}

// A station that ends its change removes its record only while it is its own:
// another station that finished the change for it may have begun its own since,
// and that record must stay for a kill of that station to be taken back.
TEST_F(Intents, AStationRemovesOnlyItsOwnRecord) {
  Intent mine;
  mine.operation = "posting";
  mine.packageFolder = "\\PACZKI\\A\\";
  mine.packageId = "A";
  mine.month = "03";
  ASSERT_TRUE(writeIntent(folder(), mine));
  Intent theirs = mine;
  theirs.packageFolder = "\\PACZKI\\B\\";
  theirs.packageId = "B";
  // The other station's record, written as another process writes it.
  const std::string file = testing::LedgerYear::file(folder(), kIntentFile);
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << intentText(theirs); }
  EXPECT_TRUE(removeOwnIntent(folder()));
  Intent read;
  ASSERT_EQ(readIntent(folder(), read), IntentState::Present);
  EXPECT_EQ(read.packageId, "B");
  // Its own record it removes.
  ASSERT_TRUE(writeIntent(folder(), mine));
  EXPECT_TRUE(removeOwnIntent(folder()));
  EXPECT_EQ(readIntent(folder(), read), IntentState::None);
}

TEST_F(Intents, AChangeBeforeTheLedgerWasDoneIsTakenBack) {
  seed();
  std::vector<std::string> before = snapshot();
  openLedger();
  ASSERT_TRUE(writeIntent(folder(), mark("\\PACZKI\\A\\")));
  postSomething();
  xbase::workspace().closeAll();
  ASSERT_NE(snapshot(), before);

  EXPECT_EQ(recoverIntent(folder(), nullptr), Recovery::RolledBack);
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(has(folder(), kIntentFile));
  ASSERT_FALSE(alerts.empty());
  EXPECT_NE(alerts.back().find("Paczkę można zaksięgować ponownie."_cp), std::string::npos);
  indexesHold();
  EXPECT_EQ(recoverIntent(folder(), nullptr), Recovery::None);
}

// The plan is held shared by a posting, which marks the synthetic accounts it
// adds: a killed append leaves a blank record behind, which goes with them.
TEST_F(Intents, APlanRecordAppendedBlankByAKilledChangeGoes) {
  seed();
  std::vector<std::string> before = snapshot();
  openLedger();
  Intent in = mark("\\PACZKI\\A\\");
  for (TableMark& t : in.tables)
    if (t.alias == "DEFPLK") t.added = {"999"};
  ASSERT_TRUE(writeIntent(folder(), in));
  postSomething();
  xbase::Area& plan = area("DEFPLK");
  ASSERT_TRUE(data::ADDREC(false));  // appended, its values never written
  plan.commit();
  xbase::workspace().closeAll();
  ASSERT_NE(snapshot(), before);

  EXPECT_EQ(recoverIntent(folder(), nullptr), Recovery::RolledBack);
  // Deleted records do not count for the independent reader.
  EXPECT_EQ(snapshot(), before);
}

// A real kill: the child writes the record, changes the tables and dies at the
// crash point with its exclusive tables' changes half on the disk.
TEST_F(Intents, AKilledChangeIsTakenBackAtTheNextStart) {
  seed();
  std::vector<std::string> before = snapshot();
  for (const char* point : {"test.after_record", "test.after_changes"}) {
    SCOPED_TRACE(point);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv(os::kCrashPointVariable, point, 1);
      openLedger();
      if (!writeIntent(folder(), mark("\\PACZKI\\A\\"))) ::_exit(3);
      os::crashPoint("test.after_record");
      postSomething();
      os::crashPoint("test.after_changes");
      ::_exit(4);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st)) << st;
    EXPECT_EQ(recoverIntent(folder(), nullptr), Recovery::RolledBack);
    EXPECT_EQ(snapshot(), before);
    indexesHold();
  }
}

TEST_F(Intents, ATableHeldElsewhereLeavesTheRecordForLater) {
  seed();
  openLedger();
  ASSERT_TRUE(writeIntent(folder(), mark("\\PACZKI\\A\\")));
  postSomething();
  xbase::workspace().closeAll();
  std::vector<std::string> changed = snapshot();
  {
    zux::testing::Holder other([&] { return data::TAVOOPEN(133, {}, "E", nullptr, folder()); });
    ASSERT_TRUE(other.took());
    EXPECT_EQ(recoverIntent(folder(), nullptr, true), Recovery::Busy);
    EXPECT_TRUE(has(folder(), kIntentFile));
    other.release();
  }
  EXPECT_EQ(recoverIntent(folder(), nullptr), Recovery::RolledBack);
  EXPECT_NE(snapshot(), changed);
}

TEST_F(Intents, AfterTheLedgerWasDoneThePackageIsDisposedOf) {
  std::string pkg = ledger.packageFolder("A");
  ledger.package(pkg, {});
  std::string other = ledger.packageFolder("B");
  ledger.package(other, {});
  ASSERT_TRUE(keepPackageAs(other, "ABC"));
  ledger.package(other, {});

  Intent in;
  in.operation = "posting";
  in.packageId = "ABC     ";
  in.month = "03";
  in.renamePackage = true;
  in.ledgerDone = true;
  for (const std::string& f : {pkg, other}) {
    in.packageFolder = f;
    ASSERT_TRUE(writeIntent(folder(), in));
    EXPECT_EQ(recoverIntent(folder(), [](const Intent& i) {
                return disposeWithoutQuestions(i.packageFolder, i.packageId, i.renamePackage);
              }),
              Recovery::Finished);
    EXPECT_FALSE(has(f, kLines));
    EXPECT_FALSE(has(folder(), kIntentFile));
  }
  EXPECT_TRUE(has(pkg, "ABC.DBF"));
  // The second folder already kept an ABC: the new one took a generated name.
  int kept = 0;
  for (const auto& e : std::filesystem::directory_iterator(testing::LedgerYear::host(other)))
    if (e.path().extension() == ".DBF") ++kept;
  EXPECT_EQ(kept, 2);
}

TEST(KeepableName, LettersDigitsUnderscoreAndDashOnly) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"ABC", true},  {"A_1-b", true}, {"", false},     {"A/B", false}, {"..", false},
               {"A B", false}, {"A.B", false},  {"\x86", false}, {"A\\B", false}};
  for (const Case& c : cases) EXPECT_EQ(keepableName(c.name), c.ok) << c.name;
}

}  // namespace
}  // namespace zux::booking::test
