// The start and the clean-up of trial posting: the copies of the ledger tables in
// the trial folder, the question before earlier results are lost, the
// verification, and the real ledger left as it was.
#include "booking/posting/posting_trial.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "booking_fixture.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "support/temp_dir.hpp"

namespace zux::booking::test {
namespace {

namespace fs = std::filesystem;

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class TrialPosting : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    // The month's postings, the costs and the journals' totals as a year has them.
    ASSERT_TRUE(data::OPENOM(std::nullopt, "P"));
    ASSERT_TRUE(data::OPENKOSZ(false, "P"));
    xbase::workspace().closeAll();
  }
  std::string year() const { return data::SETARCH("01_BA1"); }
  std::string hostTrial() const { return testing::LedgerYear::host(trialFolder()); }
  // Every file of a folder with its bytes.
  static std::map<std::string, std::string> files(const std::string& dir) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.is_regular_file()) out[e.path().filename().string()] = zux::testing::readFile(e.path().string());
    return out;
  }
};

TEST_F(TrialPosting, TheStartCopiesTheLedgerAndAsksTheSecondTime) {
  std::map<std::string, std::string> before = files(testing::LedgerYear::host(year()));
  eval::varSet("MEMMM", Value("03"));
  EXPECT_TRUE(POCZ_PR_KS());
  ASSERT_EQ(alerts.size(), 1u);  // no question the first time
  EXPECT_EQ(alerts[0], "Początek próbnego księgowania-kopiowanie zbiorów; przebiegł pomyślnie."_cp);
  std::map<std::string, std::string> copies = files(hostTrial());
  for (const char* f : {"KSO.DBF", "OBRMC.DBF", "KOSZTY.DBF", "RDZIENN.DBF", "KSO.NTX", "OBRMC.NTX"}) {
    ASSERT_TRUE(copies.count(f)) << f;
    EXPECT_EQ(copies[f], before[f]) << f;
  }
  EXPECT_FALSE(copies.count("ROZLICZ.DBF"));
  EXPECT_FALSE(copies.count("DEFPLK.DBF"));
  EXPECT_EQ(files(testing::LedgerYear::host(year())), before);  // the real ledger untouched
  EXPECT_TRUE(data::PROBAOK());  // the trial folder's check finds what it needs, PROMM included

  // The second start asks; "Rezygnacja" keeps the earlier trial results.
  std::string marked = hostTrial() + "/KOSZTY.DBF";
  writeFile(marked, "earlier trial");
  alerts.clear();
  answers = {1};
  EXPECT_FALSE(POCZ_PR_KS());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("Wyniki wcześniejszych próbnych księgowań zostaną więc utracone."_cp), std::string::npos);
  EXPECT_EQ(zux::testing::readFile(marked), "earlier trial");
  answers = {2};
  EXPECT_TRUE(POCZ_PR_KS());
  EXPECT_EQ(zux::testing::readFile(marked), before["KOSZTY.DBF"]);
}

TEST_F(TrialPosting, AMissingTableOfTheYearFailsTheStart) {
  struct Case {
    const char* removed;
    std::string says;
  } cases[] = {
      {"OBRMC.DBF", "Brak zbioru "_cp + year() + "OBRMC.DBF"},
      {"KOSZTY.DBF", "Brak zbioru "_cp + trialFolder() + "KOSZTY.DBF !; Należy jeszcze raz wykonać funkcję !"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    fs::remove_all(hostTrial());
    std::string file = testing::LedgerYear::file(year(), c.removed);
    std::string saved = zux::testing::readFile(file);
    fs::remove(file);
    alerts.clear();
    EXPECT_FALSE(POCZ_PR_KS());
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back(), c.says);
    writeFile(file, saved);
  }
}

TEST_F(TrialPosting, TheCleanUpEmptiesTheFolderOnlyWhenAsked) {
  ASSERT_TRUE(POCZ_PR_KS());
  std::size_t n = files(hostTrial()).size();
  ASSERT_GT(n, 4u);
  alerts.clear();
  answers = {2};
  KAS_PR_KS();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[1], "Katalog próbnego księgowania nie został wyczyszczony !"_cp);
  EXPECT_EQ(files(hostTrial()).size(), n);

  alerts.clear();
  answers = {1};
  KAS_PR_KS();
  EXPECT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(files(hostTrial()).empty());
  EXPECT_TRUE(fs::is_directory(hostTrial()));
  EXPECT_FALSE(data::PROBAOK());
}

}  // namespace
}  // namespace zux::booking::test
