// Printing through a private CUPS scheduler: the installed printers and the
// user's default, a report on a dot-matrix definition whose codes reach the
// queue's file, the destination memory, queues whose names begin alike, the
// queue state, two threads printing at once, "Zbiór" refused, and a scheduler
// that cannot be reached.
#include <gtest/gtest.h>
#include <cups/cups.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "output/dispatcher.hpp"
#include "output/dotprn.hpp"
#include "output/prnfiles.hpp"
#include "output/prnsetup.hpp"
#include "output/forms.hpp"
#include "form_fixture.hpp"
#include "output/textout.hpp"
#include "output_fixture.hpp"
#include "platform/os/spool.hpp"
#include "support/cups_environment.hpp"
#include "support/fork_child.hpp"

using namespace zux::literals;
using namespace zux::output;
using zux::eval::Args;
using zux::eval::Value;

namespace {

zux::testing::PrivateCups* gCups = nullptr;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new zux::testing::CupsEnvironment(gCups, [](zux::testing::PrivateCups& c) {
      return c.addQueue("BIURO", "biuro.out") && c.addQueue("BIURO-2", "biuro2.out");
    }));

const char* const kDrivers =
    "1,2,3,4,5,6,7,8,9,10\r\n"
    "Sterownik,Opis,Init,Reset,Nowy wiersz,Nowa strona,10 CPI,12 CPI,17 CPI,20 CPI\r\n"
    "EPSON,Epson LQ,27 64,27 82 48,13 10,12,18,27 77,15,\r\n";

class Cups : public outtest::OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    std::filesystem::create_directories(dir.path() / "RV" / "INSTAL");
    dir.write("RV/INSTAL/PRINTERS.CFG", kDrivers);
    std::filesystem::remove(gCups->outFile("biuro.out"));
    std::filesystem::remove(gCups->outFile("biuro2.out"));
    zux::eval::publicVar("NT", Value("TST"));
    zux::eval::registerFunction("WNAGTST", [](Args&) {
      N_POCZ(60, "RAPORT", "", "");
      return Value();
    });
    zux::eval::registerFunction("WLINTST", [](Args&) {
      zux::xbase::Area& a = zux::xbase::workspace().area();
      int lw = vars::LW();
      WINDEVPOS(lw, 0);
      WINDEVOUT(Value(a.alias() + ":" + a.get("KOD").text() + " Łódź"_cp));
      vars::setLW(lw + 1);
      return Value();
    });
    answerWith(zux::console::K_ESC);
  }
  void TearDown() override {
    zux::eval::registerFunction("WNAGTST", nullptr);
    zux::eval::registerFunction("WLINTST", nullptr);
    OutputTest::TearDown();
  }
  // Both queues defined as dot-matrix printers with the test driver.
  void defineQueues(const std::string& defaultQueue = "BIURO") {
    std::vector<PrinterDef> list;
    for (const char* q : {"BIURO-2", "BIURO"}) {
      PrinterDef d;
      d.name = d.device = q;
      d.type = PRN_DOT;
      d.driver = "EPSON";
      d.charSet = 255;
      d.eject = false;
      d.isDefault = q == defaultQueue;
      list.push_back(d);
    }
    setDefinitions(list);
    saveDefinitions();
  }
};

TEST_F(Cups, InstalledPrintersDefinitionsAndTheUsersDefault) {
  auto d = zux::os::spool::destinations();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->names, (std::vector<std::string>{"BIURO", "BIURO-2"}));
  ASSERT_TRUE(SETDEFPRINTER("BIURO-2"));
  EXPECT_EQ(zux::os::spool::destinations()->defaultName, "BIURO-2");
  // No definitions yet: one for each installed printer, the default marked.
  EXPECT_TRUE(PRNGETCONFIG());
  std::vector<PrinterDef> list = definitions();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].device, "BIURO-2");
  EXPECT_TRUE(list[1].isDefault);
  EXPECT_FALSE(list[0].isDefault);
  EXPECT_EQ(currentPrinterName(), "BIURO-2");
  EXPECT_GT(ISPRNDEVICE("biuro-2"), 0);
  EXPECT_EQ(ISPRNDEVICE(kPdfEmulator), 3);
  EXPECT_TRUE(WINCHKPRINTER("BIURO"));
  EXPECT_FALSE(WINCHKPRINTER("BIU"));
  // Stored: a new start reads them back without building.
  EXPECT_TRUE(namedParameter("PRINTERS").isArray());
}

TEST_F(Cups, ReportOnADotMatrixPrinterReachesTheQueueWithTheDriversCodes) {
  outtest::table(3);
  defineQueues();
  PRNGETCONFIG();
  keys("{Right}{Enter}");  // "Drukarka"
  EXPECT_TRUE(WYDRUK(Value(), "", Value("TEST")));
  ASSERT_TRUE(gCups->waitIdle());
  std::string out = gCups->read("biuro.out");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.substr(0, 2), "\x1b@");                              // initialisation
  EXPECT_NE(out.find("KONTR:K0002 \x9D\xA2" "d\xAB"), std::string::npos);  // code page 852 as set
  EXPECT_NE(out.find("\r\nKONTR:K0003"), std::string::npos);          // the driver's new line
  EXPECT_EQ(out.substr(out.size() - 4), "\x12\x1bR0");               // 10 CPI, then the reset
  EXPECT_TRUE(gCups->read("biuro2.out").empty());
  EXPECT_EQ(currentPrinter(), nullptr);
}

TEST_F(Cups, FormLinesFieldsAndCodesReachTheQueue) {
  using formtest::code;
  outtest::table(3);
  defineQueues();
  PRNGETCONFIG();
  zux::eval::registerFunction("LSPEC", [](Args& a) { return Value("S" + std::to_string(int(a[2].number()))); });
  formtest::writeForm(dir.path() / "FORMY", "TEST", 8,
                      {{"ABCDEFGH", code(3, 7) + code(6, 9)},
                       {"", ""},
                       {"LINIA3", ""},
                       {"", ""},
                       {"STRONA", code(1, 6)},
                       {"PO", ""},
                       {"NASTEPNA", ""}},
                      {{"\"xy\"", "", 1, 5},
                       {"", "", 2, 1, "EMP"},
                       {"NIEMA_ZMIENNEJ+1", "", 3, 1},
                       {"", "", 4, 1, "SPE"},
                       {"", "", 4, 4, "SPE"},
                       {"KOD", "", 6, 3}},
                      {{"F_MAR", Value(2)}, {"F_WYS", Value(1)}, {"F_LW", Value(8)}});
  // Init; rows 2-4 of the first page from column 2 (the empty line takes no row);
  // the line with the new-page code on row 8, one more line, the page code; then
  // the last line on row 2 of the next page; reset and new line.
  const std::string page1 = std::string("\x1b@\x1b@") + "\r\n\r\n  AB\x12" "CDx\x0fyGH" + "\r\n  NIEMA_ZM" +
                            "\r\n  S1 S2" + "\r\n\r\n\r\n\r\n  STRONA" + "\r\n  POK0001";
  const std::string full = page1 + "\x0c" + "\r\n\r\n  NASTEPNA" + "\x1bR0\r\n";
  struct Case {
    std::string keys;
    std::string out;
    bool escaped;
  };
  const Case cases[] = {
      {"", full, false},
      {"{Esc}{Enter}", full, false},                                   // "Nie": on as before
      {"{Esc}{Right}{Enter}", "\x1b@\x1b@\x1bR0\r\n", true},  // "Tak": stopped
  };
  for (const Case& c : cases) {
    std::filesystem::remove(gCups->outFile("biuro.out"));
    zux::eval::publicVar("UCIECZKA", Value(false));
    keys(c.keys);
    W_FORM("\\FORMY\\TEST", Value(), false, "FORMULARZ");
    ASSERT_TRUE(gCups->waitIdle());
    std::string out = gCups->read("biuro.out");
    // The driver's end of the document follows: 10 CPI and the reset.
    EXPECT_EQ(out.substr(0, c.out.size()), c.out) << c.keys;
    EXPECT_EQ(zux::eval::varGet("UCIECZKA").logical(), c.escaped) << c.keys;
    EXPECT_EQ(currentPrinter(), nullptr);
    EXPECT_EQ(zux::xbase::workspace().area().alias(), "KONTR");
    EXPECT_FALSE(zux::xbase::workspace().used(10));
  }
  zux::eval::registerFunction("LSPEC", nullptr);
}

TEST_F(Cups, DestinationMemoryPrintsWithoutTheMenuOnTheExactQueue) {
  outtest::table(2);
  defineQueues();
  PRNGETCONFIG();
  Value memory = Value::array({Value(2), Value("BIURO")});
  EXPECT_TRUE(WYDRUK(Value(), "", Value("TEST"), &memory));
  EXPECT_TRUE(seen.empty());  // no menu was shown
  ASSERT_TRUE(gCups->waitIdle());
  EXPECT_NE(gCups->read("biuro.out").find("KONTR:K0002"), std::string::npos);
  EXPECT_TRUE(gCups->read("biuro2.out").empty());
  EXPECT_EQ(memory.array()->items[1].text(), "BIURO");
}

TEST_F(Cups, QueueStateAsksToPrepareThePrinter) {
  EXPECT_TRUE(PRNREADY("BIURO"));
  ASSERT_EQ(gCups->run("/usr/sbin/cupsdisable BIURO"), 0);
  EXPECT_TRUE(zux::os::spool::queueState("BIURO").stopped);
  EXPECT_FALSE(PRNREADY("BIURO"));  // Esc: given up
  EXPECT_TRUE(saw("Proszę przygotować drukarkę"_cp));
  ASSERT_EQ(gCups->run("/usr/sbin/cupsenable BIURO"), 0);
  EXPECT_TRUE(PRNREADY("BIURO"));
}

TEST_F(Cups, TwoThreadsPrintingAtOnceKeepTheirOwnJobs) {
  defineQueues();
  PRNGETCONFIG();
  auto print = [](std::string name, std::string queue) {
    zux::xbase::bindEvaluator();
    zux::eval::PrivateScope scope;
    scope.declare("NT", Value("TST"));
    outtest::table(200, name);
    Value memory = Value::array({Value(2), Value(queue)});
    WYDRUK(Value(), "", Value(name), &memory);
    zux::xbase::workspace().closeAll();
  };
  std::thread a(print, "PIERWSZA", "BIURO");
  std::thread b(print, "DRUGA", "BIURO-2");
  a.join();
  b.join();
  ASSERT_TRUE(gCups->waitIdle());
  std::string one = gCups->read("biuro.out"), two = gCups->read("biuro2.out");
  EXPECT_NE(one.find("PIERWSZA:K0200"), std::string::npos);
  EXPECT_NE(two.find("DRUGA:K0200"), std::string::npos);
  EXPECT_EQ(one.find("DRUGA:"), std::string::npos);
  EXPECT_EQ(two.find("PIERWSZA:"), std::string::npos);
}

TEST_F(Cups, FileNameRefusedClosesThePrinterWithoutAJob) {
  outtest::table(2);
  defineQueues();
  PRNGETCONFIG();
  int before = 0;
  {
    cups_job_t* jobs = nullptr;
    before = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(before, jobs);
  }
  keys("{Right*2}{Enter}{Esc}");  // "Zbiór", then Esc in the name form
  WYDRUK(Value(), "", Value("TEST"));
  EXPECT_EQ(currentPrinter(), nullptr);
  cups_job_t* jobs = nullptr;
  int after = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  cupsFreeJobs(after, jobs);
  EXPECT_EQ(after, before);
}

// Pages of a print file, from the manager, on the dot-matrix queue: the width
// code, then exactly the pages asked for; a file without a page break is one page.
TEST_F(Cups, PagesOfAPrintFileFromTheManager) {
  defineQueues();
  PRNGETCONFIG();
  std::string five;
  for (int p = 1; p <= 5; ++p) {
    if (p > 1) five += "\f\r";
    five += "Strona " + std::to_string(p) + " linia 1\r\nStrona " + std::to_string(p) + " linia 2\r\n";
  }
  std::ofstream("PIEC.PRN", std::ios::binary) << five;
  keys("{Enter}{Right*2}{Enter}2{Enter}3{Enter}");  // the file, "Drukuj strony", pages 2 to 3
  answerWith(zux::console::K_ESC);
  PRNVIEWPRN("*.prn");
  ASSERT_TRUE(gCups->waitIdle());
  std::string out = gCups->read("biuro.out");
  EXPECT_NE(out.find("\x12Strona 2 linia 1\r\nStrona 2 linia 2\r\n\x0c\r\nStrona 3 linia 1\r\nStrona 3 linia 2\r\n"),
            std::string::npos)
      << out;
  for (const char* absent : {"Strona 1", "Strona 4", "Strona 5"}) EXPECT_EQ(out.find(absent), std::string::npos) << absent;

  std::filesystem::remove(gCups->outFile("biuro.out"));
  std::ofstream("JEDNA.PRN", std::ios::binary) << "Bez podziału\r\nna strony\r\n"_cp;
  keys("2{Enter}{PgDn}");
  EXPECT_FALSE(PRNPAGES("JEDNA.PRN"));  // page 2 of a one-page file: nothing printed
  ASSERT_TRUE(gCups->waitIdle());
  EXPECT_EQ(gCups->read("biuro.out").find("na strony"), std::string::npos);
  EXPECT_TRUE(PRNPAGES("JEDNA.PRN", true));
  ASSERT_TRUE(gCups->waitIdle());
  EXPECT_NE(gCups->read("biuro.out").find("Bez podzia"), std::string::npos);

  // Lines ended by CR alone: still exactly the pages asked for.
  std::string cr;
  for (int p = 1; p <= 5; ++p) {
    if (p > 1) cr += "\f\r";
    cr += "Strona " + std::to_string(p) + " linia 1\rStrona " + std::to_string(p) + " linia 2\r";
  }
  std::ofstream("CR.PRN", std::ios::binary) << cr;
  keys("2{Enter}3{Enter}");
  EXPECT_TRUE(PRNPAGES("CR.PRN"));
  ASSERT_TRUE(gCups->waitIdle());
  out = gCups->read("biuro.out");
  EXPECT_NE(out.find("Strona 2 linia 1\rStrona 2 linia 2\r\x0c"), std::string::npos) << out;
  EXPECT_NE(out.find("Strona 3 linia 1\rStrona 3 linia 2\r"), std::string::npos) << out;
  for (const char* absent : {"Strona 1", "Strona 4", "Strona 5"}) EXPECT_EQ(out.find(absent), std::string::npos) << absent;
}

// The test page on the dot-matrix queue from the definitions dialog.
TEST_F(Cups, TestPageOnTheRawQueue) {
  defineQueues();
  PRNGETCONFIG();
  keys("{Down*6}{Enter}{Esc}");  // "Test raportu", then Esc
  SETUP();
  ASSERT_TRUE(gCups->waitIdle());
  std::string out = gCups->read("biuro.out");
  EXPECT_NE(out.find("001) Pocz"), std::string::npos) << out;
  EXPECT_NE(out.find("\x0f" "011) wydruk w trybie 17 CPI"), std::string::npos) << out;
  EXPECT_NE(out.find(") Koniec testu"), std::string::npos);
}

TEST_F(Cups, AnUnreachableSchedulerLeavesNoPrinters) {
  zux::testing::Child child({[this] {
    cupsSetServer((dir.str() + "/brak.sock").c_str());
    seen.clear();
    if (zux::os::spool::destinations()) return false;
    PRNGETCONFIG();
    PRNGETCONFIG();  // loaded again after the data-set choice: told once
    std::size_t told = 0;
    for (const std::string& shot : seen) told += shot.find("Brak drukarek zainstalowanych w systemie."_cp) != std::string::npos;
    return told == 1 && definitions().empty();
  }});
  EXPECT_TRUE(child.step());
}

}  // namespace
