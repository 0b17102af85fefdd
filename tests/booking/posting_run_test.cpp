// Posting a package end to end: the result codes as a table, and one package
// (a pair, a cost position, a settlement line with an empty identifier, a new
// account) checked by the independent reader, kept under its identifier, a
// second package of the same identifier asking for another name.
#include "booking/posting_run.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "booking/folders.hpp"
#include "booking/package.hpp"
#include "booking/posting_intent.hpp"
#include "booking/posting_steps.hpp"
#include "booking_fixture.hpp"
#include "data/periods.hpp"
#include "ledger_reader.hpp"
#include "session/datasets_year.hpp"
#include "session/files.hpp"
#include "session/settings.hpp"
#include "support/fork_child.hpp"

namespace zux::booking::test {
namespace {

using testing::PackageLine;

// Accounts of full length (DL_K 13 in the demo installation), new to the chart:
// their synthetic accounts are in the plan but for the last one.
const char* kCash = "1000000000001";
const char* kSettle = "2010000000001";
const char* kCost = "4010000000001";
const char* kSale = "7000000000001";
const char* kNew = "7020000000001";

PackageLine line(const char* nrdow, int poz, int kol, int kolp, char side, const char* konto, double amount,
                 char kind = ' ', const char* konto4 = "") {
  PackageLine l;
  l.nrdow = nrdow;
  l.nrPoz = poz;
  l.kolPoz = kol;
  l.kolPozp = kolp;
  l.side = side;
  l.konto = konto;
  l.amount = amount;
  l.dataK = day(10);
  l.dataDow = day(9);
  l.tresc = "opis";
  l.kind = kind;
  l.konto4 = konto4;
  return l;
}

// A pair on a settlement account, a cost position (its class-4 account on the
// first line), and a line on an account new to the chart.
std::vector<PackageLine> goodPackage() {
  return {line("FV/1", 1, 1, 2, 'W', kSettle, 100), line("FV/1", 1, 2, 1, 'M', kSale, 100),
          line("FV/1", 2, 1, 2, 'W', kCost, 30.5, 'K', kCost), line("FV/1", 2, 2, 1, 'M', kCash, 30.5, 'K'),
          line("FV/2", 1, 1, 2, 'W', kCash, 12.25), line("FV/2", 1, 2, 1, 'M', kNew, 12.25)};
}

class Posting : public BookingTest {
 public:
  void SetUp() override {
    BookingTest::SetUp();
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(root.path());
    settings({{"MEMMM", Value("03")}, {"MEMAUTO", Value(true)}, {"MEMRENAM", Value(true)}, {"MEMMC2", Value(false)},
              {"MEMNUMDZ", Value("M")}, {"MEMKTRSUM", Value(false)}, {"MEMKOSZ", Value(false)}});
    std::string control = session::controlFileIn(data::SETARCH("00_FIN"));
    if (!session::writeMemEntries(control, {{"CHK_MC", Value(data::memmc())}, {"CHK_MM", Value("03")}})) {
      ASSERT_TRUE(session::WEZ_MEM());
    }
    eval::varSet("CHK_MC", Value(data::memmc()));
    eval::varSet("CHK_MM", Value("03"));
    eval::varSet("MEMM14", Value(false));
    SETCMCDOP("");
  }
  void TearDown() override {
    std::filesystem::current_path(cwd);
    BookingTest::TearDown();
  }
  void settings(const std::vector<eval::MemEntry>& entries) {
    std::string file = session::settingsFileIn(data::SETARCH("00_FIN"));
    ASSERT_TRUE(session::writeMemEntries(file, entries));
    ASSERT_TRUE(session::FKVARLOAD(file));
  }
  // A package folder with the lines and its settings (identifier, month).
  std::string package(const std::string& name, const std::vector<PackageLine>& lines, const std::string& id = "ABC",
                      const std::string& month = "03") {
    std::string folder = ledger.packageFolder(name);
    ledger.package(folder, lines);
    eval::varSet("PACZ_NR", Value(text::padRight(id, 8)));
    eval::varSet("PACZ_MCKS", Value(month));
    eval::varSet("PACZ_SUM", Value(0.0));
    savePackageSettings(folder);
    setCurrentFolder(folder);
    return folder;
  }
  std::string year() const { return data::SETARCH("01_BA1"); }
  void answer(std::deque<int> a) { answers = std::move(a); }
  std::string reader() { return readLedger(root, testing::LedgerYear::host(year())); }
  std::string said() const {
    std::string out;
    for (const std::string& a : alerts) out += text::toUtf8(a) + "\n";
    return out;
  }
  std::filesystem::path cwd;
};

TEST_F(Posting, APackageIsPostedWholeAndKeptUnderItsIdentifier) {
  std::string before = reader();
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  std::string folder = package("A", goodPackage());
  answers = {1, 2};  // the new-accounts list, then "Dopisanie"
  ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
  EXPECT_EQ(reader(), "counts OBRMC=6 KOSZTY=1 ROZLICZ=1 NOWEKONT=5 DEFPLK=6 KSO=10\n");
  auto posted = rows(year(), "OBRMC.DBF", {"NRDOW", "NR_POZ", "KONTO", "KONTOP", "LP", "TRANS", "MM"});
  ASSERT_EQ(posted.size(), 6u);
  std::map<std::string, std::string> lpOf, contraOf;
  for (const auto& r : posted) {
    EXPECT_EQ(r[5], "1");
    EXPECT_EQ(r[6], "03");
    lpOf[text::trim(r[0]) + "/" + r[1] + text::trim(r[2])] = text::trim(r[4]);
    contraOf[text::trim(r[2])] = text::trim(r[3]);
  }
  // One number per position of the journal, the next position the next number.
  EXPECT_EQ(lpOf["FV/1/1" + std::string(kSettle)], lpOf["FV/1/1" + std::string(kSale)]);
  EXPECT_NE(lpOf["FV/1/1" + std::string(kSettle)], lpOf["FV/1/2" + std::string(kCost)]);
  EXPECT_EQ(contraOf[kSettle], kSale);
  EXPECT_EQ(contraOf[kNew], kCash);
  EXPECT_FALSE(has(folder, kLines));
  EXPECT_TRUE(has(folder, "ABC.DBF"));
  EXPECT_FALSE(has(folder, "DOW_PK.DBF"));
  EXPECT_FALSE(has(year(), kIntentFile));

  // A second package of the identifier cannot take the name: the user is asked.
  package("A", {line("FV/3", 1, 1, 2, 'W', kCash, 5), line("FV/3", 1, 2, 1, 'M', kSale, 5)});
  alerts.clear();
  answers = {2};  // "Skasować paczkę"
  ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
  EXPECT_NE(said().find(text::toUtf8("Paczce nie można nadać nazwy ABC"_cp)), std::string::npos) << said();
  EXPECT_TRUE(has(folder, "ABC.DBF"));  // the earlier one kept
  EXPECT_FALSE(has(folder, kLines));
  EXPECT_EQ(reader(), "counts OBRMC=8 KOSZTY=1 ROZLICZ=1 NOWEKONT=5 DEFPLK=6 KSO=10\n");
}

TEST_F(Posting, EachRefusalHasItsCodeAndLeavesTheLedger) {
  std::string before = reader();
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  auto balanced = [] {
    return std::vector<PackageLine>{line("D/1", 1, 1, 2, 'W', kCash, 7), line("D/1", 1, 2, 1, 'M', kSale, 7)};
  };
  struct Case {
    const char* name;
    int code;
    std::function<void(Posting&)> arrange;
  } cases[] = {
      {"no right", kNoRight, [&](Posting& t) {
         t.package("C1", balanced());
         session::UserRecord u = session::currentUser();
         u.rights = std::string(25, '5');
         session::setCurrentUser(u);
       }},
      {"finally closed", kFinallyClosed, [&](Posting& t) {
         t.package("C2", balanced());
         t.settings({{"MEMM14", Value(true)}});
       }},
      {"year start", kBadYearStart, [&](Posting& t) {
         t.package("C3", balanced());
         t.settings({{"MEMMM", Value("04")}});
         console::headless()->script(console::parseKeyScript("{Esc}"));
       }},
      {"no identifier", kNoIdentifier, [&](Posting& t) {
         std::string f = t.package("C6", balanced());
         std::filesystem::remove(testing::LedgerYear::file(f, kSettings));
         console::headless()->script(console::parseKeyScript("{Esc}"));
       }},
      {"month before the book month", kBadMonth, [&](Posting& t) { t.package("C7", balanced(), "ABC", "02"); }},
      {"empty", kEmpty, [&](Posting& t) { t.package("C8", {}); }},
      {"faults", kFaults, [&](Posting& t) {
         t.package("C11", {line("D/1", 1, 1, 2, 'W', kCash, 7), line("D/1", 1, 2, 1, 'M', kSale, 6)});
       }},
      {"the new accounts refused", kNoPlan, [&](Posting& t) {
         t.package("C12", balanced());
         t.answer({1, 1});  // the list, then "Rezygnacja"
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session::UserRecord admin = session::currentUser();
    c.arrange(*this);
    alerts.clear();
    EXPECT_EQ(FKPR_DOP("pk"), c.code) << said();
    answers.clear();
    session::setCurrentUser(admin);
    settings({{"MEMMM", Value("03")}, {"MEMM14", Value(false)}});
    EXPECT_EQ(reader(), before);
    EXPECT_TRUE(has(currentFolder(), kLines));
    EXPECT_FALSE(has(year(), kIntentFile));
  }

  // A table held by another program: 4; the duplicate of a posted document: 13.
  std::string folder = package("C4", balanced());
  {
    zux::testing::Holder other([&] { return data::TAVOOPEN(133, {}, "E", nullptr, year()); });
    ASSERT_TRUE(other.took());
    EXPECT_EQ(FKPR_DOP("pk"), kNoAccess);
  }
  EXPECT_EQ(reader(), before);
  answers = {1, 2};
  ASSERT_EQ(FKPR_DOP("pk"), kPosted) << said();
  std::string after = reader();
  package("C13", balanced());
  EXPECT_EQ(FKPR_DOP("pk"), kDuplicate);
  EXPECT_EQ(reader(), after);
  auto faults = rows(currentFolder(), "BLPOL.DBF", {"POZOS", "NRDOW"});
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0][0], "6");
}

}  // namespace
}  // namespace zux::booking::test
