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
#include "session/mail.hpp"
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

// Runs the real startup::setUp over an empty temporary root and a headless console of 25 rows by
// 80 columns, then checks what it has put in place. The first tests ask whether functions and
// services are registered and call a few of them; the last two build tables on disk and let the
// report window and the catalogue work on them. For those, SETDRVRNEW must name the data set's
// folders before TAVOOPEN looks for a table. The workspace, the console and the root are shared by
// the process, so TearDown gives them up after each test.
class RealSetUp : public ::testing::Test {
 protected:
  void SetUp() override {
    zux::eval::clearVariables();
    zux::os::setRoot(dir.str());
    zux::console::openHeadless(25, 80);
    zux::startup::setUp();
  }
  void TearDown() override {
    // Tables are closed while their files still exist: dir is a member, so the temporary folder
    // outlives TearDown.
    zux::xbase::workspace().closeAll();
    // The contractors test registers this provider; taking it away here keeps its entry 33 out of
    // the tests that follow.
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
  // A registered name could still lead to the wrong function, so one is run: 21 is spelled in
  // words and the 01 grosze stay as 01/100.
  EXPECT_EQ(zux::eval::evaluate("SLOWNIE(21.01)").text(), "dwadzieścia jeden    01/100"_cp);
}

TEST_F(RealSetUp, TheMailServiceIsInstalledForTheSession) {
  EXPECT_TRUE(zux::session::mail().send);
  EXPECT_TRUE(zux::session::mail().readSettings);
  // An ASSERT, unlike the two checks before it, because the next lines call codePassword.
  ASSERT_TRUE(zux::session::mail().codePassword);
  std::string scrambled = zux::session::mail().codePassword("haslo");
  // The cast matters where char is signed: a byte of 200 would compare as -56 and fail.
  EXPECT_GE(static_cast<unsigned char>(scrambled[0]), 128);
  // The same function scrambles and restores, so a second pass must give back the password.
  EXPECT_EQ(zux::session::mail().codePassword(scrambled), "haslo");
  for (const char* name : {"TAVOSENDMAIL", "TAVOPARSMAIL", "READMAILPARAMS", "CODEPASSWD", "VERYNIP", "GETFROMBIR",
                           "GETIDOCLIENT", "VERYVIESAPI", "GETFROMCEIDG"})
    EXPECT_TRUE(zux::data::canCallByText(name)) << name;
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
  // Compared exactly: 100 at the rate 4.30 must be 430.0, with no rounding remainder.
  EXPECT_EQ(zux::eval::evaluate("KURS_KURS(100, 4.30, 1)").number(), 430.0);
}

// The report options window of a listing: "Waluta" lists the data set's
// currency dictionary, and the window then shows the currency chosen.
TEST_F(RealSetUp, TheReportOptionsWindowListsTheCurrencyDictionary) {
  fs::create_directories(dir.path() / "DANE" / "WAL");
  zux::session::Descriptor d;
  // The class path has to match the folder made above, as TAVOOPEN finds WALUTY.DBF through it.
  d.classes = {{"05_WAL", {"\\DANE\\WAL\\", 1, "", "05_WAL"}}};
  d.waluta = "ZLN";
  zux::session::SETDRVRNEW(d);
  zux::xbase::Workspace::create((dir.path() / "DANE" / "WAL" / "WALUTY.DBF").string(),
                                {{"WALUTA", 'C', 3, 0}, {"NAZWA", 'C', 20, 0}, {"SKROT", 'C', 10, 0},
                                 {"KRAJ", 'C', 20, 0}, {"KURS", 'N', 11, 4}, {"DATA", 'D', 8, 0},
                                 {"P_EURO", 'N', 16, 8}, {"TYP_WAL", 'C', 1, 0}, {"JEDNOSTKA", 'N', 5, 0}});
  // Catalogue number 15 opens the table just created under the alias WKD, which the block below
  // looks up.
  ASSERT_TRUE(zux::data::TAVOOPEN(15, {}, "P"));
  {
    zux::xbase::Area* a = zux::xbase::workspace().find("WKD");
    for (const char* c : {"ZLN", "EUR"}) {
      ASSERT_TRUE(a->append());
      a->put("WALUTA", Value(c));
      a->put("NAZWA", Value(std::string(c) == "EUR" ? "Euro" : "Nowy zloty"));
    }
    a->commit();
    // Closed again so that the report window has to open the dictionary from the disk itself.
    zux::xbase::workspace().closeAll();
  }
  const std::string table = (dir.path() / "POZ.DBF").string();
  zux::xbase::Workspace::create(table, {{"KOD", 'C', 5, 0}, {"KWOTA", 'N', 10, 2}});
  zux::xbase::workspace().use(table, {.alias = "POZ"});
  using zux::eval::varSet;
  varSet("T", Value("D"));
  // TNAZ, TNAE and TPIK run in parallel, one element for each column: KWOTA has the heading
  // "Kwota" and the picture "9999999.99".
  varSet("TNAZ", Value::array({Value("KOD"), Value("KWOTA")}));
  varSet("TNAE", Value::array({Value("Kod"), Value("Kwota")}));
  varSet("TPIK", Value::array({Value(""), Value("9999999.99")}));
  varSet("TTYP", Value::array({Value("A")}));
  varSet("TOPTYP", Value::array({Value("Zwykly")}));
  varSet("TINF", Value::array({Value("Lista")}));
  varSet("TSORT", Value::array({Value("Kod")}));
  std::vector<std::string> screens;
  // Runs when the scripted keys are used up. It copies the whole screen, row after row, into one
  // string of 2000 characters and answers Esc, so the window closes instead of waiting. It holds
  // screens by reference, so the vector must outlive both OBWYDR calls.
  zux::console::setInputEndedHandler([&screens]() -> int {
    std::string s;
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) s += static_cast<char>(zux::console::shownCell(r, c).ch);
    screens.push_back(s);
    return zux::console::K_ESC;
  });
  // "Waluta" on the bar: the list shown, then EUR chosen (the list stands on ZLN).
  zux::console::headless()->script(zux::console::parseKeyScript("{Right*7}{Enter}"));
  zux::output::OBWYDR("ZB", "");
  bool listed = false;
  for (const std::string& s : screens) listed |= s.find("EUR Euro") != std::string::npos;
  EXPECT_TRUE(listed);
  // Without this, screens of the first run would be searched again in the second check.
  screens.clear();
  // EUR was appended after ZLN but stands above it in the list, hence Up.
  zux::console::headless()->script(zux::console::parseKeyScript("{Right*7}{Enter}{Up}{Enter}"));
  zux::output::OBWYDR("ZB", "");
  // With 80 characters to a row, adding 80 to a position gives the cell just below: a label at row
  // 5, column 10 is at 410, and the code under it at 490. The label must stand above the last row,
  // or substr would start past the end.
  bool shown = false;
  // The panel's "Waluta:" with the code on the row below.
  for (const std::string& s : screens)
    if (std::size_t at = s.find("Waluta:"); at != std::string::npos) shown |= s.substr(at + 80, 3) == "EUR";
  EXPECT_TRUE(shown);
}

TEST_F(RealSetUp, AnOlderContractorsTableGetsItsAccountNumbersFilled) {
  fs::create_directories(dir.path() / "DANE" / "FIRMA");
  zux::session::Descriptor d;
  d.classes = {{"04_BA0", {"\\DANE\\FIRMA\\", 1, "", "04_BA0"}}};
  zux::session::SETDRVRNEW(d);
  // Answers for number 33 alone; for other numbers the empty optional says that this provider has
  // no entry.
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
    // Four shapes of account text: a dashed number between words, a number in blank-separated
    // groups, no number at all, and a full 26-digit account.
    const char* accounts[] = {"PKO BP 12-1020-1026 Warszawa", "ING 1050 0000 12345678", "brak",
                              "Pekao 61 1090 1014 0000 0712 1981 2874"};
    for (const char* konto : accounts) {
      ASSERT_TRUE(a.append());
      a.put("KLIENT", Value(std::string("K") + konto[0]));
      a.put("KONTO", Value(konto));
    }
    a.commit();
    // The table must be closed here, so that TAVOOPEN opens the file afresh and finds the column
    // missing.
    zux::xbase::workspace().close(a.number());
  }
  // This opening does the upgrade: it adds NRRACHBANK and fills it from KONTO.
  ASSERT_TRUE(zux::data::TAVOOPEN(33, {}, "P"));
  // Closing comes before the Python reader starts, so that it sees the finished file.
  zux::xbase::workspace().closeAll();
  int rc = 0;
  std::string out = zux::testing::runCommand(
      "/usr/bin/python3 -c \"import dbf,sys; t=dbf.Table(sys.argv[1], codepage='cp852'); t.open(dbf.READ_ONLY); "
      "print('|'.join(r.nrrachbank.rstrip() for r in t))\" '" + file + "'",
      &rc);
  ASSERT_EQ(rc, 0) << out;
  // In record order: the dashes are kept, the second text gives only its last group, "brak" gives
  // nothing between the bars, and the groups of the full account are joined without blanks.
  EXPECT_EQ(out, "12-1020-1026|12345678||61109010140000071219812874\n");
}

}  // namespace
