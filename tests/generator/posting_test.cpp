// A generated package goes the way of any package: the package check passes
// it, posting books it, and the independent reader of the ledger (python3-dbf)
// finds the chart, the journals and the postings in agreement.
#include <filesystem>

#include "booking/check/check.hpp"
#include "booking/ledger_reader.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking/posting/posting_run.hpp"
#include "booking/posting/posting_steps.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "generator_fixture.hpp"

namespace zux::generator::test {
namespace {

class Posting : public PostingGeneratorTest {
 protected:
  void SetUp() override {
    PostingGeneratorTest::SetUp();
    booking::SETCMCDOP("");
  }
};

TEST_F(Posting, AGeneratedPackageIsCheckedAndPosted) {
  const std::string year = data::SETARCH("01_BA1");
  const std::string before = booking::test::readLedger(root, host(year));
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  invoiceData();
  AlgRow settle = row("W", "D1->KONTO", "NETTO+VAT"), sale = row("M", "\"7000000000000\"", "NETTO+VAT"),
         cost = row("W", "\"5010000000000\"", "VAT"), cash = row("M", "\"1000000000000\"", "VAT");
  settle.columns[2] = "NUMER";
  cost.columns[7] = "\"4010000000000\"";
  algorithm("KSIEG", invoiceHeader(), {settle, sale, cost, cash});
  std::string error;
  ASSERT_TRUE(batch("KSIEG", error, day(1), day(31))) << text::toUtf8(error);
  const std::string folder = "\\PACZKI\\GEN\\";
  ASSERT_EQ(packageLines().size(), 12u);

  // The package check passes it: no fault listed.
  booking::restorePackageSettings(folder);
  ASSERT_TRUE(data::OPENPACZ(false, std::string("PACZKA"), "", folder));
  bool passed = false;
  booking::FKKONTR("", passed, folder, false, false);
  EXPECT_TRUE(passed);
  EXPECT_TRUE(booking::faultRows(folder).empty());
  xbase::workspace().closeAll();
  // Posted: the new accounts accepted ("Dopisanie" after their list).
  booking::setCurrentFolder(folder);
  answers = {2};
  console::headless()->script(console::parseKeyScript("{Enter}"));
  std::string said;
  ASSERT_EQ(booking::FKPR_DOP("pk"), booking::kPosted) << [&] {
    for (const std::string& a : alerts) said += text::toUtf8(a) + "\n";
    return said;
  }();
  EXPECT_EQ(booking::test::readLedger(root, host(year)),
            "counts OBRMC=12 KOSZTY=2 ROZLICZ=2 NOWEKONT=7 DEFPLK=7 KSO=14\n");
  EXPECT_FALSE(has(folder, "PACZKA.DBF"));
  EXPECT_TRUE(has(folder, "KSIEG.DBF"));
}

}  // namespace
}  // namespace zux::generator::test
