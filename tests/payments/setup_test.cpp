// The program's own set-up (startup::setUp) gives the suite's modules the
// transfer orders by name, and with SEEKACCOUNT registered the contractors'
// table of an older installation is upgraded with its account-number column
// filled from each contractor's account text (read back by python3-dbf).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/catalogue.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "output/options_window.hpp"
#include "session/session.hpp"
#include "startup/setup.hpp"
#include "suite_tables.hpp"
#include "support/run_command.hpp"
#include "support/temp_dir.hpp"

using namespace zux::literals;
using zux::eval::Value;
namespace fs = std::filesystem;

namespace {

class RealSetUp : public ::testing::Test {
 protected:
  void SetUp() override {
    zux::eval::clearVariables();
    zux::os::setRoot(dir.str());
    zux::console::openHeadless(25, 80);
    zux::startup::setUp();
  }
  void TearDown() override {
    zux::xbase::workspace().closeAll();
    zux::data::registerProvider("TA_KLIENCI", nullptr);
    zux::console::closeConsole();
    zux::os::setRoot("");
  }
  zux::testing::TempDir dir;
};

TEST_F(RealSetUp, TheTransferFunctionsAreThereByName) {
  for (const char* name : {"ARRTOPRZ", "FRMMSGMPP", "FRMMPP", "PPMODIFY", "PRZZAPIS", "PRZODCZYT", "SLOWNIE",
                           "FORM_SLOWNIE", "TRANSFDEC", "LONG2SHORT", "SEEKACCOUNT", "ALLOWKAMOD", "ISNECHAR"})
    EXPECT_TRUE(zux::data::canCallByText(name)) << name;
  EXPECT_EQ(zux::eval::evaluate("SLOWNIE(21.01)").text(), "dwadzieścia jeden    01/100"_cp);
}

TEST_F(RealSetUp, TheSessionAndTheReportWindowGetTheBankStandardsAndCurrencies) {
  // The session's set-up reads the bank standards; the report options window
  // lists the currencies and keeps the print currency.
  EXPECT_TRUE(zux::session::bankStandardsReaderInstalled());
  EXPECT_TRUE(zux::output::printCurrencyServiceInstalled());
  for (const char* name : {"ABANKINIT", "ABANKSCAN", "ABANKPATHSCAN", "ABANKBLSCAN", "ABANKPUT", "ABANKREMOVE",
                           "ABANKWRITE", "APODPCNV", "ISCONVER", "ABANKEWID", "BEZ", "SETFPRZ4", "READFORMPRZ",
                           "GETDTAPATH", "KURSPOBIERZ", "KURS_KURS", "VALKURSKURS", "WALPOLICZ", "WALDOKUMENTU",
                           "WALDOMYSLNA", "WALWYDRUKU", "DISPWALWYDRUKU", "NAZWAWALUTY", "GETEUROP", "WALUTYLISTA",
                           "FRMKURS", "FRMNRTBL", "FRMDATETBL"})
    EXPECT_TRUE(zux::data::canCallByText(name)) << name;
  EXPECT_EQ(zux::eval::evaluate("KURS_KURS(100, 4.30, 1)").number(), 430.0);
}

TEST_F(RealSetUp, AnOlderContractorsTableGetsItsAccountNumbersFilled) {
  fs::create_directories(dir.path() / "DANE" / "FIRMA");
  zux::session::Descriptor d;
  d.classes = {{"04_BA0", {"\\DANE\\FIRMA\\", 1, "", "04_BA0"}}};
  zux::session::SETDRVRNEW(d);
  zux::data::registerProvider("TA_KLIENCI", [](int n, const zux::data::LookupNames&) {
    return n == 33 ? std::optional(paytest::contractorsEntry()) : std::nullopt;
  });
  // The table as an older installation has it: no NRRACHBANK.
  const std::string file = (dir.path() / "DANE" / "FIRMA" / "KLIENCI.DBF").string();
  zux::xbase::Workspace::create(file, {{"KLIENT", 'C', 15, 0},
                                       {"NAZWA1", 'C', 45, 0},
                                       {"NAZWA2", 'C', 45, 0},
                                       {"NAZWA3", 'C', 45, 0},
                                       {"NUMER_K", 'C', 13, 0},
                                       {"KONTO", 'C', 80, 0}});
  {
    zux::xbase::Area& a = zux::xbase::workspace().use(file);
    const char* accounts[] = {"PKO BP 12-1020-1026 Warszawa", "ING 1050 0000 12345678", "brak"};
    for (const char* konto : accounts) {
      ASSERT_TRUE(a.append());
      a.put("KLIENT", Value(std::string("K") + konto[0]));
      a.put("KONTO", Value(konto));
    }
    a.commit();
    zux::xbase::workspace().close(a.number());
  }
  ASSERT_TRUE(zux::data::TAVOOPEN(33, {}, "P"));
  zux::xbase::workspace().closeAll();
  int rc = 0;
  std::string out = zux::testing::runCommand(
      "/usr/bin/python3 -c \"import dbf,sys; t=dbf.Table(sys.argv[1], codepage='cp852'); t.open(dbf.READ_ONLY); "
      "print('|'.join(r.nrrachbank.rstrip() for r in t))\" '" + file + "'",
      &rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "12-1020-1026|12345678|\n");
}

}  // namespace
