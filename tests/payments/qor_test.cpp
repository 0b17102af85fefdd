// The "QoR Druk" standard: the orders as an INI file for the form printer, in
// the folder its QRPARAM.INI names, else in the bank's export folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fintools/packages.hpp"
#include "payments/qor.hpp"
#include "payments/standards.hpp"
#include "payments/writers.hpp"
#include "payments_fixture.hpp"
#include "platform/eval/eval.hpp"
#include "session/datasets.hpp"
#include "session/iniFile.hpp"
#include "session/settings.hpp"
#include "support/temp_dir.hpp"

using namespace zux::literals;
using namespace zux::payments;
using zux::eval::Value;
using zux::xbase::Money;
namespace fs = std::filesystem;

namespace {

// Exports three fixed transfer orders through writeOrders in the "QoR Druk" standard and reads the
// resulting INI file back entry by entry. SetUp fixes what the result depends on: the clock for
// the file name, the data set for QRPARAM.INI and the bank pair for the export folder. A test
// scripts its keys before the call, since the export asks for the name and the format while it
// runs. The clock, the date format and the form format outlive a test, so TearDown puts them back
// before the base class clears up.
class QorExport : public paytest::PaymentsTest {
 protected:
  void SetUp() override {
    PaymentsTest::SetUp();
    fs::create_directories(fs::path(zux::session::installFile("")));
    fs::create_directories(dir.file("BANK"));
    // The proposed file name follows this moment: 07, 32 and 05 in BP073205.DTA are its day,
    // minute and second.
    zux::data::setClock([] { return zux::data::Moment{2024, 3, 7, 14, 32, 5}; });
    zux::session::Descriptor d = zux::session::currentDescriptor();
    // Set 4 and the path PARAMY lead to the section PARAMS_4 of PARAMY/QRPARAM.INI, which the
    // collective test writes.
    d.set = 4;
    d.path = "PARAMY";
    zux::session::SETDRVRNEW(d);
    ABANKINIT();
    // The key is the start of the payer account "12 1020 1026 ..." in orders(), which ties these
    // orders to the folder BANK.
    ABANKPUT("12 102", "QoR Druk", "BANK");
    resetFormFormat();
    dateFormat = zux::eval::settings().dateFormat;
  }
  void TearDown() override {
    zux::eval::settings().dateFormat = dateFormat;
    zux::data::setClock(nullptr);
    resetFormFormat();
    PaymentsTest::TearDown();
  }
  static std::vector<Transfer> orders() {
    std::vector<Transfer> out;
    // Amounts are in grosze: 29 must come out as 0.29 with its leading zero, and the three add up
    // to 100144, the 1001.44 of the collective order.
    const std::pair<std::string, int64_t> rows[] = {
        {"Jan Nowak", 100000}, {"Anna Wiśniewska"_cp, 29}, {"Piotr Zięba"_cp, 115}};
    for (const auto& [name, grosze] : rows) {
      Transfer t;
      t.payerBank = "Bank Polski";
      t.payerName = "Firma Testowa";
      t.payerAccount = "12 1020 1026 0000 0000 0000 0001";
      t.payeeBank = "Bank Drugi";
      t.payeeName = name;
      t.payeeAddress = "ul. Polna 1 00-001 Warszawa";
      t.payeeAccount = "34 1140 0000 0000 0000 0000 0001";
      t.amount = Money::grosze(grosze);
      t.title = "Wynagrodzenie";
      t.date = zux::eval::makeDate(2024, 3, 28);
      out.push_back(t);
    }
    return out;
  }
  std::string dateFormat;
  // Hands count back by reference: 3 for the separate orders, 1 for the collective one, still 0
  // after an export given up.
  bool exportQor(bool collective, int& count) {
    return writeOrders(*findStandard("QoR Druk"), orders(), count, ExportContext{collective, Value()});
  }
};

TEST_F(QorExport, OrdinaryOrdersGiveOneFormEachInTheBanksFolder) {
  // A setting unlike the form's own date layout: P23 must still read 28-03-2024, and the setting
  // must be unchanged after the export.
  zux::eval::settings().dateFormat = "yyyy.mm.dd";
  // The proposed name in the bank's folder (no QRPARAM.INI), then the format.
  keys("{Enter}{Enter}");
  answerWith(zux::console::K_ESC);
  int count = 0;
  ASSERT_TRUE(exportQor(false, count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(zux::eval::settings().dateFormat, "yyyy.mm.dd");
  auto ini = zux::session::TIniFile::New(dir.file("BANK/BP073205.DTA"));
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->ReadString("formularze", "count"), "3");
  EXPECT_EQ(ini->ReadString("form_2", "qor_ident"), "Anna Wiśniewska"_cp);
  EXPECT_EQ(ini->ReadString("form_3", "symbol"), "BPW4_1");
  EXPECT_EQ(ini->ReadString("form_1", "CodePage"), "CP852");
  EXPECT_EQ(ini->ReadString("form_1", "P1"), "Jan Nowak");
  EXPECT_EQ(ini->ReadString("form_1", "P4"), "34 1140 0000 0000 0000 0000 0001");
  EXPECT_EQ(ini->ReadString("form_1", "P7"), "1000.00");
  EXPECT_EQ(ini->ReadString("form_2", "P7"), "0.29");
  EXPECT_EQ(ini->ReadString("form_1", "P8"), "12 1020 1026 0000 0000 0000 0001");
  EXPECT_EQ(ini->ReadString("form_1", "P9"), "Firma Testowa");
  EXPECT_EQ(ini->ReadString("form_1", "P11"), "Wynagrodzenie");
  EXPECT_EQ(ini->ReadString("form_1", "P23"), "28-03-2024");
  EXPECT_EQ(ini->ReadString("form_1", "P99"), "ul. Polna 1 00-001 Warszawa");
  // The default "-" comes back when the entry is missing, so this shows that no fourth form was
  // written.
  EXPECT_EQ(ini->ReadString("form_4", "P1", "-"), "-");
}

TEST_F(QorExport, ACollectiveOrderIsItsSummaryAndTheAttachmentIsPrinted) {
  // DirTavo of the data set's QRPARAM.INI names the folder.
  fs::create_directories(dir.file("PARAMY"));
  fs::create_directories(dir.file("QOR"));
  {
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // GETDTAPATH reads it.
    std::ofstream(dir.file("PARAMY/QRPARAM.INI")) << "[PARAMS_4_Generator formularzy]\nDirTavo=QOR\n";
  }
  EXPECT_EQ(GETDTAPATH(), "QOR");
  // The name, the format "2 odcinki", then the attachment to the print file.
  keys("{Enter}{Up}{Enter}{Right*2}{Enter}{Ctrl+Y}WYNIK{Enter}");
  answerWith(zux::console::K_ESC);
  int count = 0;
  ASSERT_TRUE(exportQor(true, count));
  EXPECT_EQ(count, 1);
  auto ini = zux::session::TIniFile::New(dir.file("QOR/BP073205.DTA"));
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->ReadString("formularze", "count"), "1");
  EXPECT_EQ(ini->ReadString("form_1", "P7"), "1001.44");
  // The format reached with Up changes the symbol: BPW2_1 here, BPW4_1 for the format offered
  // first.
  EXPECT_EQ(ini->ReadString("form_1", "symbol"), "BPW2_1");
  EXPECT_EQ(ini->ReadString("form_2", "P1", "-"), "-");
  const std::string printed = zux::testing::readFile(dir.file("WYNIK.PRN"));
  EXPECT_NE(printed.find("Załącznik do przelewu"_cp), std::string::npos);
  EXPECT_NE(printed.find("Piotr Zięba"_cp), std::string::npos);
  EXPECT_NE(printed.find("Razem:"), std::string::npos);
}

TEST_F(QorExport, GivingUpOrAnUnwritableNameWritesNothing) {
  // Esc on the name.
  keys("{Esc}");
  answerWith(zux::console::K_ESC);
  // Shared by the attempts below, so a form counted by either of the first two would show in the
  // check for 0.
  int count = 0;
  EXPECT_FALSE(exportQor(false, count));
  EXPECT_TRUE(saw("Rezygnacja z eksportu"));
  // A folder that is not there.
  keys("{Ctrl+Y}NIEMA\\X.DTA{Enter}");
  EXPECT_FALSE(exportQor(false, count));
  EXPECT_TRUE(saw("nie istnieje i nie można jej utworzyć."_cp));
  EXPECT_EQ(count, 0);
  // The format left: nothing written.
  keys("{Enter}{Esc}");
  EXPECT_FALSE(exportQor(false, count));
  EXPECT_TRUE(saw("Zrezygnowano z ustawienia formatu przelewów."_cp));
  EXPECT_FALSE(fs::exists(dir.file("BANK/BP073205.DTA")));
}

}  // namespace
