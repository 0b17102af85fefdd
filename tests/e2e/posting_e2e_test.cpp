// Posting in the real zux on a demo installation: several packages chosen in the
// multiple choice of "5 Księgowanie dowodów" (one posted, one with faults, a
// folder without a package) with the report of the run, the run stopped by a
// ledger table another process holds, and the start of trial posting twice.
// The ledger is read back from the disk by Debian's python3-dbf.

#include <map>

#include "booking/ledger_reader.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "data/areas.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets_year.hpp"
#include "session/files.hpp"
#include "session/settings.hpp"
#include "support/fork_child.hpp"
#include "support/ledger_year.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;
using zux::eval::Value;
using zux::testing::PackageLine;

namespace {

class PostingInZux : public Zux {
 protected:
  fs::path year_;     // the year's folder on the disk
  std::string month_; // the book month of the demo settings
  zux::eval::Date day_;

  void SetUp() override {
    Zux::SetUp();
    year_ = demoYearFolder();
    ASSERT_FALSE(year_.empty());
    zux::os::setRoot(root_.str());
    zux::data::ERASECHECKED();  // the tables of an earlier test's root are not these
    zux::tools::setUpForDemo();
    ASSERT_TRUE(zux::tools::chooseDemoSet(std::stoi(year_.filename().string())));
    // Posted packages are kept under their identifiers; one month open.
    std::string settings = zux::session::settingsFileIn(zux::data::SETARCH("00_FIN"));
    ASSERT_TRUE(zux::session::writeMemEntries(
        settings, {{"MEMRENAM", Value(true)}, {"MEMMC2", Value(false)}, {"MEMAUTO", Value(true)}}));
    ASSERT_TRUE(zux::session::FKVARLOAD(settings));
    month_ = zux::data::memmm();
    int y = 0, m = 0;
    zux::data::periodMonth(zux::data::periodOf(Value(month_)), zux::data::fiscalStart(), y, m);
    day_ = zux::eval::makeDate(y, m, 10);
  }
  void TearDown() override {
    zux::xbase::workspace().closeAll();
    zux::console::closeConsole();
    zux::os::setRoot("");
  }

  PackageLine line(const char* nrdow, int kol, char side, const char* konto, double amount) {
    return packageLine(nrdow, kol, side, konto, amount, day_);
  }
  std::string package(const std::string& name, const std::vector<PackageLine>& lines) {
    return makePackage(name, lines, month_);
  }
  // Module settings written into the data set's settings file, as the
  // parameter dialogs leave them.
  void settings(const std::vector<zux::eval::MemEntry>& entries) {
    std::string file = zux::session::settingsFileIn(zux::data::SETARCH("00_FIN"));
    ASSERT_TRUE(zux::session::writeMemEntries(file, entries));
    ASSERT_TRUE(zux::session::FKVARLOAD(file));
  }
  // The book month set (with its control copy, so that the year guard keeps
  // quiet); the lines' dates follow it.
  void bookMonth(const std::string& mm) {
    settings({{"MEMMM", Value(mm)}});
    ASSERT_TRUE(zux::session::writeMemEntries(zux::session::controlFileIn(zux::data::SETARCH("00_FIN")),
                                              {{"CHK_MM", Value(mm)}}));
    month_ = mm;
    int y = 0, m = 0;
    zux::data::periodMonth(zux::data::periodOf(Value(month_)), zux::data::fiscalStart(), y, m);
    day_ = zux::eval::makeDate(y, m, 10);
  }
  // The variables of a package's settings file as stored.
  std::map<std::string, Value> packageSettings(const std::string& folder) {
    std::map<std::string, Value> out;
    std::string file = zux::testing::LedgerYear::file(folder, "PACZKA.MEM");
    if (auto entries = zux::eval::readMemFile(file))
      for (const auto& e : *entries) out[zux::eval::upper(e.name)] = e.value;
    return out;
  }
  std::string host(const std::string& folder) { return zux::testing::LedgerYear::host(folder); }
  bool has(const std::string& folder, const std::string& name) {
    return zux::os::exists(zux::testing::LedgerYear::file(folder, name));
  }
  std::string reader(const fs::path& folder) { return zux::booking::test::readLedger(root_, folder.string()); }
};

// Accounts of full length new to the demo chart (their synthetic accounts are in its plan).
const char* kCash = "1000000000001";
const char* kSale = "7000000000001";

}  // namespace

TEST_F(PostingInZux, SeveralPackagesChosenTogetherArePostedAndReported) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::string before = reader(year_);
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  std::string posted = package("PIERWSZA", {line("FV/1", 1, 'W', kCash, 100), line("FV/1", 2, 'M', kSale, 100)});
  std::string faulty = package("DRUGA", {line("FV/2", 1, 'W', kCash, 10), line("FV/2", 2, 'M', kSale, 9)});
  std::string none = package("TRZECIA", {});
  zux::xbase::workspace().closeAll();

  // Documents, "5 Księgowanie dowodów": the three folders marked; the first
  // package's new accounts read in their window (Enter) and "Dopisanie"; the
  // report of the run is left on the screen.
  EXPECT_EQ(run("ADMIN{Enter}15{Space}{Down}{Space}{Down}{Space}{Enter}{Enter}D"), 0) << errors();
  EXPECT_TRUE(shows("Raport z księgowania"_cp)) << dump();
  EXPECT_TRUE(shows("Paczka dopisana.")) << dump();
  EXPECT_TRUE(shows("Paczka zawiera błędy"_cp)) << dump();
  EXPECT_TRUE(shows("Brak podanej paczki.")) << dump();

  // Only the first package is in the ledger, whole; it is kept under its identifier.
  EXPECT_EQ(reader(year_), "counts OBRMC=2 KOSZTY=0 ROZLICZ=0 NOWEKONT=2 DEFPLK=12 KSO=14\n");
  EXPECT_FALSE(has(posted, "PACZKA.DBF"));
  EXPECT_TRUE(has(posted, "PIERWSZA.DBF"));
  EXPECT_TRUE(has(faulty, "PACZKA.DBF"));
  for (const std::string& f : {posted, faulty, none}) EXPECT_FALSE(has(f, "BLPOL.DBF")) << f;
}

// Another process holds a table of the year exclusively: the run goes past a
// folder without a package, stops on the first package it cannot post and never
// tries the folder after it. Once the table is free, the same choice posts both.
TEST_F(PostingInZux, ALedgerTableHeldElsewhereStopsTheRunOfSeveralPackages) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::string before = reader(year_);
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  std::string none = package("PUSTA", {});
  std::string stopped = package("PIERWSZA", {line("FV/1", 1, 'W', kCash, 100), line("FV/1", 2, 'M', kSale, 100)});
  std::string untried = package("DRUGA", {line("FV/2", 1, 'W', kCash, 20), line("FV/2", 2, 'M', kSale, 20)});
  zux::xbase::workspace().closeAll();
  // Documents, "5 Księgowanie dowodów": the three folders marked, in the order of the run.
  const std::string marked = "ADMIN{Enter}15{Space}{Down}{Space}{Down}{Space}{Enter}";

  {
    // The month turnovers of the year held by another process for as long as this block lasts.
    const std::string year = zux::data::SETARCH("01_BA1");
    zux::testing::Holder other([&] { return zux::data::TAVOOPEN(133, {}, "XE", nullptr, year); });
    ASSERT_TRUE(other.took());
    // Each screen of the stop in turn: Esc gives up the wait for the held table,
    // Esc closes the engine's message, the posting's refusal and the run's stop
    // follow, then the report of the run.
    struct Screen {
      const char* keys;
      std::vector<std::string> texts;
    };
    const Screen screens[] = {
        {"{Esc}",
         {"Zbiór używany przez inny program lub obszar"_cp, "OBRMC.DBF",
          "Błąd systemu 32: zbiór używany przez inny program"_cp}},
        {"{Esc}{Esc}", {"Brak dostępu do zbiorów. Dopisanie paczki niemożliwe."_cp}},
        {"{Esc}{Esc}{Enter}", {"Błąd Brak dostępu do zbiorów."_cp, "Dalsze przetwarzanie nie jest możliwe."_cp}},
        {"{Esc}{Esc}{Enter}{Enter}",
         {"Raport z księgowania"_cp, "PUSTA         Brak podanej paczki.",
          "PIERWSZA      Brak dostępu do zbiorów"_cp}},
    };
    for (const Screen& s : screens) {
      SCOPED_TRACE(s.keys);
      EXPECT_EQ(run(marked + s.keys), 0) << errors();
      for (const std::string& t : s.texts) EXPECT_TRUE(shows(t)) << utf8(t) << "\n" << dump();
      // Nothing reached the ledger and neither package was disposed of.
      EXPECT_EQ(reader(year_), before);
      EXPECT_TRUE(has(stopped, "PACZKA.DBF"));
      EXPECT_TRUE(has(untried, "PACZKA.DBF"));
    }
    // The report has a row for each folder tried: none for the one after the stop.
    EXPECT_FALSE(shows("DRUGA")) << dump();
    for (const std::string& f : {none, stopped, untried}) EXPECT_FALSE(has(f, "BLPOL.DBF")) << f;
  }

  // The table free again: the first package's new accounts read in their window
  // (Enter) and "Dopisanie"; both packages posted, each kept under its identifier.
  EXPECT_EQ(run(marked + "{Enter}D"), 0) << errors();
  EXPECT_TRUE(shows("PUSTA         Brak podanej paczki.")) << dump();
  EXPECT_TRUE(shows("PIERWSZA      Paczka dopisana.")) << dump();
  EXPECT_TRUE(shows("DRUGA         Paczka dopisana.")) << dump();
  EXPECT_EQ(reader(year_), "counts OBRMC=4 KOSZTY=0 ROZLICZ=0 NOWEKONT=2 DEFPLK=12 KSO=14\n");
  EXPECT_FALSE(has(stopped, "PACZKA.DBF"));
  EXPECT_FALSE(has(untried, "PACZKA.DBF"));
  EXPECT_TRUE(has(stopped, "PIERWSZA.DBF"));
  EXPECT_TRUE(has(untried, "DRUGA.DBF"));
}

TEST_F(PostingInZux, TheTrialStartAsksBeforeItReplacesEarlierResults) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::string before = reader(year_);
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const fs::path trial = year_ / "PROBA";
  // Documents, "7 Próbne księgowanie", "1 Rozpoczęcie próbnego księgowania": the first start copies without asking.
  EXPECT_EQ(run("ADMIN{Enter}171"), 0) << errors();
  EXPECT_TRUE(shows("Początek próbnego księgowania-kopiowanie zbiorów"_cp)) << dump();
  EXPECT_EQ(reader(trial), "counts OBRMC=0 KOSZTY=0 ROZLICZ=0 NOWEKONT=0 DEFPLK=0 KSO=12\n");

  // A package trial-posted into the copies ("2 Próbne księgowanie dowodów", the folder marked).
  std::string folder = package("PROBNA", {line("FV/7", 1, 'W', kCash, 70), line("FV/7", 2, 'M', kSale, 70)});
  EXPECT_EQ(run("ADMIN{Enter}172{Space}{Enter}{Enter}D"), 0) << errors();
  EXPECT_TRUE(shows("Paczka dopisana.")) << dump();
  EXPECT_EQ(reader(trial), "counts OBRMC=2 KOSZTY=0 ROZLICZ=0 NOWEKONT=2 DEFPLK=0 KSO=14\n");
  EXPECT_TRUE(has(folder, "PACZKA.DBF"));

  // The second start asks first; "Rezygnacja" keeps the trial results ...
  EXPECT_EQ(run("ADMIN{Enter}171"), 0) << errors();
  EXPECT_TRUE(shows("Wyniki wcześniejszych próbnych księgowań zostaną więc utracone."_cp)) << dump();
  EXPECT_EQ(run("ADMIN{Enter}171R"), 0) << errors();
  EXPECT_EQ(reader(trial), "counts OBRMC=2 KOSZTY=0 ROZLICZ=0 NOWEKONT=2 DEFPLK=0 KSO=14\n");
  // ... "Kontynuacja" copies the real ledger again.
  EXPECT_EQ(run("ADMIN{Enter}171K"), 0) << errors();
  EXPECT_TRUE(shows("Początek próbnego księgowania-kopiowanie zbiorów"_cp)) << dump();
  // The copies as the real ledger is (the plan is not copied), the trial's new accounts gone.
  EXPECT_EQ(reader(trial), "counts OBRMC=0 KOSZTY=0 ROZLICZ=0 NOWEKONT=0 DEFPLK=0 KSO=12\n");
  EXPECT_EQ(reader(year_), before);  // the real ledger never changed
  EXPECT_TRUE(has(folder, "PACZKA.DBF"));
}

// The fiscal-year guard after the data-set choice: control copies that differ
// from the settings are corrected by typing the month twice; the next start goes
// straight to the menu.
TEST_F(PostingInZux, TheYearGuardAsksForTheMonthTwiceAndStoresIt) {
  ASSERT_FALSE(startUpMissing()) << errors();
  std::string control = zux::session::controlFileIn(zux::data::SETARCH("00_FIN"));
  std::string other = month_ == "01" ? "02" : "01";
  ASSERT_TRUE(zux::session::writeMemEntries(control, {{"CHK_MM", Value(other)}}));
  EXPECT_EQ(run("ADMIN{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Uwaga ! Prawdopodobnie zmieniono numer miesiąca rachunkowego."_cp)) << dump();
  EXPECT_TRUE(shows(".....wg sumy kontrolnej: " + other)) << dump();
  EXPECT_EQ(run("ADMIN{Enter}{Enter}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("1 Dowody księgowe"_cp)) << dump();
  auto stored = zux::eval::readMemFile(zux::session::hostPath(control));
  ASSERT_TRUE(stored.has_value());
  std::string chk;
  for (const auto& e : *stored)
    if (zux::eval::upper(e.name) == "CHK_MM") chk = e.value.text();
  EXPECT_EQ(chk, month_);
  EXPECT_EQ(run("ADMIN{Enter}"), 0) << errors();
  EXPECT_FALSE(shows("Prawdopodobnie zmieniono"_cp)) << dump();
  EXPECT_TRUE(shows("1 Dowody księgowe"_cp)) << dump();
}

// Ctrl+F2 in the entry form checks the package of the form's folder: the
// control sum typed at the check goes into that package's settings, nothing of
// the check into the program's own folder, and the form comes back without the
// check's title or its message on the bottom row. Posted afterwards with the
// control sum on, the package is not asked for it again.
TEST_F(PostingInZux, TheCheckInTheEntryFormKeepsItsControlSumWithThePackage) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::string before = reader(year_);
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  settings({{"MEMKTRSUM", Value(true)}, {"MEMKOSZ", Value(false)}});
  std::string folder = package("SUMA", {line("FV/1", 1, 'W', kCash, 125.5), line("FV/1", 2, 'M', kSale, 125.5)});
  zux::xbase::workspace().closeAll();

  // "1 Dowody księgowe", "1 Wprowadzanie dowodów", the package from the list,
  // (its month and identifier not asked again), the document FV/1; Ctrl+F2, the
  // control sum typed, "Paczka poprawna" closed.
  const std::string entry = "ADMIN{Enter}11{Enter}FV/1{Enter}";
  EXPECT_EQ(run(entry + "{Ctrl+F2}{Ctrl+Y}125.50{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Paczka poprawna")) << dump();
  EXPECT_EQ(run(entry + "{Ctrl+F2}{Ctrl+Y}125.50{Enter}{Enter}"), 0) << errors();
  // The form as it was: its document and sums, nothing of the check.
  EXPECT_TRUE(shows("Dow:FV/1")) << dump();
  EXPECT_TRUE(shows("Saldo:             0,00")) << dump();
  EXPECT_FALSE(shows("KONTROLA PACZKI POLECEŃ KSIĘGOWANIA"_cp)) << dump();
  EXPECT_FALSE(shows("Trwa kontrola paczki")) << dump();
  std::map<std::string, Value> stored = packageSettings(folder);
  ASSERT_TRUE(stored.count("PACZ_SUM")) << folder;
  EXPECT_EQ(stored["PACZ_SUM"].number(), 125.5);
  EXPECT_EQ(zux::text::trim(stored["PACZ_NR"].text()), "SUMA");
  for (const char* name : {"PACZKA.MEM", "BLPOL.DBF", "BLPOL.NTX"}) EXPECT_FALSE(fs::exists(work_ / name)) << name;
  EXPECT_FALSE(has(folder, "BLPOL.DBF"));

  // "5 Księgowanie dowodów" with the package marked: the control sum is the
  // one typed at the check; the new accounts read and "Dopisanie".
  EXPECT_EQ(run("ADMIN{Enter}15{Space}{Enter}{Enter}D"), 0) << errors();
  EXPECT_TRUE(shows("SUMA          Paczka dopisana.")) << dump();
  EXPECT_EQ(reader(year_), "counts OBRMC=2 KOSZTY=0 ROZLICZ=0 NOWEKONT=2 DEFPLK=12 KSO=14\n");
}

// A document posted before comes again in another package: the run's report
// prints the fault under that package's folder and the month of the run.
TEST_F(PostingInZux, TheReportPrintsAFaultUnderItsPackagesFolderAndMonth) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::string before = reader(year_);
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  bookMonth("03");
  package("PIERWSZA", {line("FV/1", 1, 'W', kCash, 100), line("FV/1", 2, 'M', kSale, 100)});
  zux::xbase::workspace().closeAll();
  EXPECT_EQ(run("ADMIN{Enter}15{Space}{Enter}{Enter}D"), 0) << errors();
  ASSERT_TRUE(shows("PIERWSZA      Paczka dopisana.")) << dump();
  std::string again = package("DRUGA", {line("FV/1", 1, 'W', kCash, 100), line("FV/1", 2, 'M', kSale, 100)});
  zux::xbase::workspace().closeAll();

  // DRUGA, first in the list, marked; the report's row, Enter: the printout on the screen.
  EXPECT_EQ(run("ADMIN{Enter}15{Space}{Enter}{Enter}{Enter}N"), 0) << errors();
  int y = 0, m = 0;
  zux::data::periodMonth(3, zux::data::fiscalStart(), y, m);
  EXPECT_TRUE(shows("MIESIĄC: "_cp + std::to_string(y) + "/03")) << dump();
  EXPECT_TRUE(shows("Paczka z folderu: " + again + " Ident.: DRUGA")) << dump();
  EXPECT_TRUE(shows("Dowód o tym numerze jest już zaksięgowany."_cp)) << dump();
}

// A document of two dates, one outside the posting month, left out at the
// question: none of its lines is posted, the other document is, and its
// journal number is the first.
TEST_F(PostingInZux, ADocumentLeftOutAtTheDateQuestionLeavesNoLineNorNumber) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::string before = reader(year_);
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  bookMonth("03");
  PackageLine late = line("FV/1", 2, 'M', kSale, 100);
  late.dataDow = late.dataK = zux::eval::Date{day_.jd + 30};  // the next month
  PackageLine other1 = line("FV/2", 1, 'W', kCash, 40), other2 = line("FV/2", 2, 'M', kSale, 40);
  other1.dataDow = other2.dataDow = zux::eval::Date{day_.jd + 1};
  std::string folder = package("DATY", {line("FV/1", 1, 'W', kCash, 100), late, other1, other2});
  zux::xbase::workspace().closeAll();
  // The package marked; "Pominięcie dowodu" for FV/1; the new accounts read and "Dopisanie".
  EXPECT_EQ(run("ADMIN{Enter}15{Space}{Enter}P{Enter}D"), 0) << errors();
  EXPECT_TRUE(shows("DATY          Paczka dopisana.")) << dump();
  EXPECT_EQ(reader(year_), "counts OBRMC=2 KOSZTY=0 ROZLICZ=0 NOWEKONT=2 DEFPLK=12 KSO=14\n");
  int rc = 0;
  const std::string script = (work_ / "postings.py").string();
  std::ofstream(script) << "import dbf, sys\n"
                           "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                           "t.open(dbf.READ_ONLY)\n"
                           "for r in sorted((r for r in t if not dbf.is_deleted(r)), key=lambda r: r.kol_poz):\n"
                           "    print(r.nrdow.strip(), r.nr_poz, r.kol_poz, r.lp.strip())\n";
  std::string out = zux::testing::runCommand(
      "/usr/bin/python3 '" + script + "' '" + (year_ / "OBRMC.DBF").string() + "' 2>&1", &rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "FV/2 1 1 1\nFV/2 1 2 1\n");
}

// "5 Księgowanie dowodów" with no package folder in the catalogue says so.
TEST_F(PostingInZux, PostingWithNoPackageFolderSaysSo) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}15"), 0) << errors();
  EXPECT_TRUE(shows("Brak paczek do zaksięgowania."_cp)) << dump();
}
