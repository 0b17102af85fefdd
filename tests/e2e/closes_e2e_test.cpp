// The month close and the year close in the real zux on a demo installation,
// reached through "5 Operacje okresowe" with a key script; the tables are read
// back by an independent reader (Debian's python3-dbf).
#include "booking/ledger_reader.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "data/creation.hpp"
#include "data/widths.hpp"
#include "platform/eval/format.hpp"
#include "session/datasets_year.hpp"
#include "support/fork_child.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;
using zux::eval::Value;

namespace {

// "field|field..." per live record of a table, by python3-dbf.
const char* const kRows = R"PY(
import dbf, os, sys
folder, name, fields = sys.argv[1], sys.argv[2].upper(), sys.argv[3].split(',')
for f in os.listdir(folder):
    if f.upper() == name:
        t = dbf.Table(os.path.join(folder, f), codepage='cp852')
        t.open(dbf.READ_ONLY)
        for r in t:
            if not dbf.is_deleted(r):
                out = []
                for x in fields:
                    v = r[x.lower()]
                    out.append(('%.2f' % v) if isinstance(v, float) else str(v).strip())
                print('|'.join(out))
)PY";

class ClosesInZux : public Zux {
 protected:
  fs::path year_;
  int yearNo_ = 0;

  void SetUp() override {
    Zux::SetUp();
    for (auto& e : fs::recursive_directory_iterator(root_.path() / "RV" / "FK"))
      if (e.path().filename() == "FKWZOR.DBF") year_ = e.path().parent_path();
    ASSERT_FALSE(year_.empty());
    yearNo_ = std::stoi(year_.filename().string());
  }

  std::string reader(const fs::path& folder) { return zux::booking::test::readLedger(root_, folder.string()); }
  std::vector<std::string> rows(const fs::path& folder, const char* table, const char* fields) {
    int rc = 0;
    std::string script = root_.write("rows.py", kRows);
    std::string out = zux::testing::runCommand("/usr/bin/python3 " + script + " '" + folder.string() + "' " + table +
                                                   " " + fields + " 2>&1",
                                               &rc);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::string setting(const fs::path& file, const char* name) {
    auto entries = zux::eval::readMemFile(file.string());
    if (entries)
      for (const zux::eval::MemEntry& e : *entries)
        if (zux::eval::upper(e.name) == name) return e.value.isText() ? e.value.text() : "?";
    return {};
  }
  fs::path settingsFile() { return findNoCase("FKMEM.MEM"); }
  bool pythonDbf() { return !reader(year_).empty(); }

  // Document entry ("1 Dowody księgowe", "1 Wprowadzanie dowodów") of one
  // document of a debit and a credit position in a new package of the folder
  // typed under "Paczka z katalogu ..." (the last entry of the choice), left
  // for the documents menu.
  std::string enterPackage(const std::string& folder, const std::string& id, const std::string& amount) {
    fs::create_directories(root_.path() / folder);
    return "11{End}{Enter}\\" + folder + "{Enter}{Enter}{Enter}" + id + "{Enter}" + id +
           "{Enter}{Enter}{Enter}{Enter}D{Enter}100{Enter}700{Enter}{Ctrl+Y}" + amount +
           "{Enter}{Enter}{Enter}{Enter}Dokument{Enter}{Esc}{Esc}";
  }
  // A year posted and closed through the menus up to its twelfth month, in two
  // runs (an entry run keeps its folder for the rest of the program's run). A
  // January package is entered and posted (its new accounts added) and eleven
  // months are closed with the month offered first; then a December package is
  // entered and posted, and December is closed.
  void yearClosedToDecember() {
    std::string keys = "ADMIN{Enter}" + enterPackage("PK1", "P1", "150") + "5{Space}{Enter}{Enter}{Enter}D{Esc}{Esc}";
    // January: the closing, the list of new accounts not printed, the month, the
    // renumbering's notice, the end; the other months without the list.
    keys += "51{Enter}{Enter}{Enter}{Enter}{Enter}";
    for (int month = 2; month <= 11; ++month) keys += "1{Enter}{Enter}{Enter}{Enter}";
    ASSERT_EQ(run(keys), 0) << errors();
    ASSERT_EQ(setting(settingsFile(), "MEMMM"), "12") << dump();
    // December: the closing, the notice of the twelfth month, its only month, the renumbering, the end.
    ASSERT_EQ(run("ADMIN{Enter}" + enterPackage("PK12", "P12", "40") +
                  "5{Down}{Space}{Enter}{Enter}{Esc}{Esc}51{Enter}{Enter}{Enter}{Enter}{Enter}"),
              0)
        << errors();
    ASSERT_EQ(rows(year_, "OBRROCZ.DBF", "MM").size(), 4u) << dump();
  }
  // The year closed a first time from the main menu: "Zamknięcie", "TAK" to the
  // new year, no closing-balance printout, then `balances` at the opening-balance
  // question, the notices, no opening-balance printout, the closing notice.
  static std::string yearClose(const std::string& balances) {
    return "52{Right}{Enter}{Right}{Enter}{Enter}" + balances + "{Enter}{Enter}{Enter}{Enter}{Esc}";
  }
  // The closed year chosen in "A Administracja", "7 Wybór roku-bieżący/archiwalny".
  static std::string archiveYear() { return "A7{Down}{Enter}{Esc}"; }
  std::vector<std::string> screenRows() {
    std::vector<std::string> lines;
    std::istringstream in(dump());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  fs::path archive() {
    for (auto& e : fs::recursive_directory_iterator(root_.path() / "RV"))
      if (e.is_directory() && e.path().filename() == std::to_string(yearNo_) + "01") return e.path();
    return {};
  }
  // "equal" when every account's opening balance in the year of `opened` is the
  // closing balance of the archived chart, then the non-zero opening balances.
  std::string openingAgainstClosing(const fs::path& archived, const fs::path& opened) {
    const char* script = R"PY(
import dbf, os, sys
def table(folder, name):
    for f in os.listdir(folder):
        if f.upper() == name:
            t = dbf.Table(os.path.join(folder, f), codepage='cp852')
            t.open(dbf.READ_ONLY)
            return [r for r in t if not dbf.is_deleted(r)]
n = lambda x: x or 0
closing = {r.konto.strip(): round(n(r.bown) - n(r.boma) + sum(n(r['wn%02d' % i]) - n(r['ma%02d' % i])
                                                                for i in range(1, 14)), 2)
           for r in table(sys.argv[1], 'KSO.DBF')}
opening = {r.konto.strip(): round(n(r.bown) - n(r.boma), 2) for r in table(sys.argv[2], 'KSO.DBF')}
print('equal' if closing == opening else 'differ')
print(' '.join('%s=%.2f' % (k, v) for k, v in sorted(opening.items()) if v))
)PY";
    int rc = 0;
    std::string file = root_.write("balances.py", script);
    return zux::testing::runCommand("/usr/bin/python3 " + file + " '" + archived.string() + "' '" + opened.string() +
                                        "' 2>&1",
                                    &rc);
  }
};

TEST_F(ClosesInZux, TheMonthCloseMovesTheBookMonthIntoTheYear) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  // March the book month; April already open with a document of its own.
  ledger("03", {{"03", "100", "700", 150}, {"03", "201", "700", 80.5}, {"04", "100", "700", 10}},
         {{"02", "100", "700", 20}});
  // "5 Operacje okresowe", "1 Koniec miesiąca": "Zamknięcie", the new book month
  // April, the closing notice.
  EXPECT_EQ(run("ADMIN{Enter}51{Enter}{Down}{Enter}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("5 Operacje okresowe")) << dump();
  EXPECT_EQ(reader(year_), "counts OBRMC=2 KOSZTY=0 ROZLICZ=0 NOWEKONT=0 DEFPLK=12 KSO=12\n") << dump();
  EXPECT_EQ(rows(year_, "OBRROCZ.DBF", "MM"), (std::vector<std::string>{"02", "02", "03", "03", "03", "03"}));
  EXPECT_EQ(rows(year_, "OBRMC.DBF", "MM,LP"), (std::vector<std::string>{"04|1", "04|1"}));
  EXPECT_EQ(setting(settingsFile(), "MEMMM"), "04");
}

// A close killed while the month's postings are cleared: the next start says
// that the close was interrupted and finishes it (the new book month asked, the
// settings saved, the new month's journals renumbered), and only then that it
// has been finished; the tables are those of a close never interrupted.
TEST_F(ClosesInZux, AMonthCloseKilledWhileClearingIsFinishedAtTheNextStart) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  ledger("03", {{"03", "100", "700", 150}, {"03", "201", "700", 80.5}, {"04", "100", "700", 10}},
         {{"02", "100", "700", 20}});
  runEnv_ = "ZUX_CRASH_POINT=month_close.inside_clear";
  EXPECT_NE(run("ADMIN{Enter}51{Enter}{Down}{Enter}{Enter}"), 0) << errors();
  runEnv_.clear();
  EXPECT_EQ(setting(settingsFile(), "MEMMM"), "03");
  EXPECT_TRUE(fs::exists(year_ / "ZMIANA.ZUX"));
  // The next start: the notice, then the month's choice (April offered first).
  EXPECT_EQ(run("ADMIN{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Zamknięcie miesiąca 03 zostało przerwane."_cp)) << dump();
  EXPECT_FALSE(shows("Dokończono"_cp)) << dump();
  EXPECT_EQ(run("ADMIN{Enter}{Enter}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Dokończono przerwane zamknięcie miesiąca 03."_cp)) << dump();
  EXPECT_EQ(reader(year_), "counts OBRMC=2 KOSZTY=0 ROZLICZ=0 NOWEKONT=0 DEFPLK=12 KSO=12\n") << dump();
  EXPECT_EQ(rows(year_, "OBRROCZ.DBF", "MM"), (std::vector<std::string>{"02", "02", "03", "03", "03", "03"}));
  EXPECT_EQ(rows(year_, "OBRMC.DBF", "MM,LP"), (std::vector<std::string>{"04|1", "04|1"}));
  EXPECT_EQ(setting(settingsFile(), "MEMMM"), "04");
  EXPECT_EQ(setting(findNoCase("FKMEM2.MEM"), "CHK_MM"), "04");
  EXPECT_FALSE(fs::exists(year_ / "ZMIANA.ZUX"));
  EXPECT_TRUE(findNoCase("NOWEKONT.DBF").empty());
  // Nothing is left to finish at the start after.
  EXPECT_EQ(run("ADMIN{Enter}"), 0) << errors();
  EXPECT_FALSE(shows("przerwane"_cp)) << dump();
}

// What killed processes left in the year's folder goes at the next start, at
// its first open there: the files of an upgrade under a base whose owner file
// nobody holds, the temporary of an index build. What a live process holds (here
// or on another station) stays, and so do the work files of the suite's other
// programs, which carry no owner file.
TEST_F(ClosesInZux, TheNextStartRemovesWhatKilledProcessesLeft) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::vector<std::string> dead = {"$4242.DBF", "$4242.DBT", "$4242.ZUX", "KSO.NTX.tmp-abcdefghij"};
  const std::vector<std::string> kept = {"$4343.DBF", "$4343.ZUX", "OBRMC.NTX.tmp-klmnopqrst", "$4444.DBF",
                                         "$4444.$$F"};
  for (const std::string& f : dead) std::ofstream(year_ / f) << "x";
  for (const std::string& f : kept) std::ofstream(year_ / f) << "x";
  // A process alive elsewhere holds its owner file and its index's temporary.
  zux::testing::Holder live([&] {
    return zux::testing::lockByte((year_ / "$4343.ZUX").string(), 5000000000LL) &&
           zux::testing::lockByte((year_ / "OBRMC.NTX.tmp-klmnopqrst").string(), 5000000000LL);
  });
  ASSERT_TRUE(live.took());
  EXPECT_EQ(run("ADMIN{Enter}"), 0) << errors();
  for (const std::string& f : dead) EXPECT_FALSE(fs::exists(year_ / f)) << f;
  for (const std::string& f : kept) EXPECT_TRUE(fs::exists(year_ / f)) << f;
}

TEST_F(ClosesInZux, TheYearCloseAnsweredThroughItsQuestionsArchivesTheYearAndOpensTheNext) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  ledger("12", {}, {{"03", "100", "700", 150}, {"07", "700", "201", 80}});
  // "5 Operacje okresowe", "2 Koniec roku": "Zamknięcie", "TAK" to the new year,
  // no closing-balance printout, opening balances "TAK", the notices, no
  // opening-balance printout, the closing notice.
  EXPECT_EQ(run("ADMIN{Enter}52{Right}{Enter}{Right}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("5 Operacje okresowe")) << dump();
  const std::string start = std::to_string(yearNo_) + "01";
  fs::path archive;
  for (auto& e : fs::recursive_directory_iterator(root_.path() / "RV"))
    if (e.is_directory() && e.path().filename() == start) archive = e.path();
  ASSERT_FALSE(archive.empty()) << dump();
  EXPECT_TRUE(fs::exists(archive / "fkarch.mem"));
  // The archive holds the year as it was, with its turnovers and book month 13.
  EXPECT_EQ(reader(archive), "counts OBRMC=0 KOSZTY=0 ROZLICZ=0 NOWEKONT=0 DEFPLK=12 KSO=12\n");
  EXPECT_EQ(rows(archive, "OBRROCZ.DBF", "MM").size(), 4u);
  EXPECT_EQ(setting(archive / "FKMEM.MEM", "MEMMM"), "13");
  // The year goes on with the closing balances as opening balances, no turnovers.
  EXPECT_EQ(rows(year_, "OBRROCZ.DBF", "MM").size(), 0u);
  std::vector<std::string> chart = rows(year_, "KSO.DBF", "KONTO,BOWN,BOMA,WN03,MA03,WN07,MA07");
  // The chart's row of a synthetic account: its code followed by zeros.
  auto account = [&](const std::string& konto) {
    for (const std::string& r : chart)
      if (r.rfind(konto, 0) == 0 && r.find_first_not_of('0', konto.size()) == r.find('|')) return r;
    return std::string();
  };
  EXPECT_EQ(account("100"), "1000000000000|150.00|0.00|0.00|0.00|0.00|0.00");
  EXPECT_EQ(account("201"), "2010000000000|0.00|80.00|0.00|0.00|0.00|0.00");
  EXPECT_EQ(account("700"), "7000000000000|0.00|70.00|0.00|0.00|0.00|0.00");
  EXPECT_EQ(setting(settingsFile(), "MEMMC"), std::to_string(yearNo_ + 1) + "01");
  EXPECT_EQ(setting(settingsFile(), "MEMMM"), "01");
  EXPECT_EQ(reader(year_), "counts OBRMC=0 KOSZTY=0 ROZLICZ=0 NOWEKONT=0 DEFPLK=12 KSO=12\n");

  // The final close belongs to the archive's thirteenth month: refused here.
  EXPECT_EQ(run("ADMIN{Enter}53"), 0) << errors();
  EXPECT_TRUE(shows("Funkcja Ostateczne zamknięcie roku może"_cp)) << dump();
  EXPECT_TRUE(shows("być wykonana jedynie na 13 miesiącu"_cp)) << dump();
}

// A first year close killed after the new chart was made: the next start says
// so and finishes it (the tables cleared, the year start moved on, the archive
// marked), and the year is the one a close never interrupted leaves.
TEST_F(ClosesInZux, AYearCloseKilledAfterTheChartIsFinishedAtTheNextStart) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  ledger("12", {}, {{"03", "100", "700", 150}, {"07", "700", "201", 80}});
  runEnv_ = "ZUX_CRASH_POINT=year_close.after_chart";
  EXPECT_NE(run("ADMIN{Enter}52{Right}{Enter}{Right}{Enter}{Enter}{Enter}"), 0) << errors();
  runEnv_.clear();
  EXPECT_EQ(setting(settingsFile(), "MEMMC"), std::to_string(yearNo_) + "01");
  ASSERT_FALSE(archive().empty());
  EXPECT_FALSE(fs::exists(archive() / "fkarch.mem"));
  // The next start: the notice, no closing-balance printout, the clearing's
  // notice, the new year's start, no opening-balance printout.
  EXPECT_EQ(run("ADMIN{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("został zamknięty po raz pierwszy."_cp)) << dump();
  EXPECT_EQ(setting(settingsFile(), "MEMMC"), std::to_string(yearNo_ + 1) + "01");
  EXPECT_EQ(setting(settingsFile(), "MEMMM"), "01");
  EXPECT_TRUE(fs::exists(archive() / "fkarch.mem"));
  EXPECT_EQ(rows(year_, "OBRROCZ.DBF", "MM").size(), 0u);
  EXPECT_EQ(rows(archive(), "OBRROCZ.DBF", "MM").size(), 4u);
  EXPECT_EQ(openingAgainstClosing(archive(), year_), "equal\n1000000000000=150.00 2010000000000=-80.00 7000000000000=-70.00\n");
  EXPECT_EQ(run("ADMIN{Enter}"), 0) << errors();
  EXPECT_FALSE(shows("przerwane"_cp)) << dump();
}

// A December package left in its folder: the year close lists it and stops.
// Posted, December closed again and the year closed: every 2026 document is in
// the archive and none reaches the new year.
// The year close's closing-balance printout ("Wydruk") asks the destination
// and prints the statement "K": the closing form for the book month, asked no
// month; the close then goes on.
TEST_F(ClosesInZux, TheYearClosesPrintoutAsksTheDestinationAndPrintsTheClosingBalance) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ledger("12", {}, {{"03", "100", "700", 150}, {"07", "700", "201", 80}});
  removeNoCase(root_.path(), "WYDRUK.PRN");
  // As above, but "Wydruk" to the closing balance: "Zbiór" under the name
  // offered, the form written, the lines wider than the paper in strips, the
  // destination menu left.
  EXPECT_EQ(run("ADMIN{Enter}52{Right}{Enter}{Right}{Enter}{Right}{Enter}Z{Enter}{PgDn}{Enter}{Esc}{Enter}{Enter}{Enter}"
                "{Enter}{Enter}{Enter}"),
            0)
      << errors();
  const std::vector<std::string> p = printFileLines("WYDRUK.PRN");
  std::string all;
  for (const std::string& l : p) all += l + "\n";
  EXPECT_NE(all.find(utf8("B I L A N S   Z A M K N I Ę C I A  za miesiąc gr"_cp)), std::string::npos) << all << dump();
  EXPECT_NE(all.find(utf8("OBROTY OD POCZĄTKU ROKU"_cp)), std::string::npos) << all;
  EXPECT_NE(all.find("\n   1 100      Kasa"), std::string::npos) << all;
  EXPECT_NE(all.find(utf8("OGÓŁEM PRZEDSIĘBIORSTWO:"_cp)), std::string::npos) << all;
  EXPECT_EQ(setting(settingsFile(), "MEMMM"), "01") << dump();
}

TEST_F(ClosesInZux, APackageLeftInItsFolderStopsTheYearCloseUntilItIsPosted) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  yearClosedToDecember();
  EXPECT_EQ(run("ADMIN{Enter}" + enterPackage("PK13", "P13", "25") + "{Esc}52{Right}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Nie dokończone przetwarzanie poleceń księgowania !"_cp)) << dump();
  EXPECT_TRUE(shows("\\PK13")) << dump();
  EXPECT_EQ(setting(settingsFile(), "MEMMC"), std::to_string(yearNo_) + "01");
  EXPECT_TRUE(archive().empty());
  // The folders the user made are in the catalogue, to be posted before a close.
  EXPECT_EQ(rows(year_, "PPK.DBF", "TYPE,NAME,PATH,MUST"),
            (std::vector<std::string>{"PACZ|\\PK1|\\PK1\\|*", "PACZ|\\PK12|\\PK12\\|*", "PACZ|\\PK13|\\PK13\\|*"}));

  // "5 Księgowanie dowodów" of the third folder, December closed again, the year closed.
  EXPECT_EQ(run("ADMIN{Enter}15{Down}{Down}{Space}{Enter}{Enter}{Esc}{Esc}51{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}" +
                yearClose("{Enter}")),
            0)
      << errors();
  ASSERT_FALSE(archive().empty()) << dump();
  EXPECT_EQ(rows(archive(), "OBRROCZ.DBF", "MM,WARTOSC"),
            (std::vector<std::string>{"01|150.00", "01|150.00", "12|40.00", "12|40.00", "12|25.00", "12|25.00"}));
  for (const char* table : {"OBRMC.DBF", "OBRROCZ.DBF"}) EXPECT_TRUE(rows(year_, table, "MM").empty()) << table;
  EXPECT_EQ(openingAgainstClosing(archive(), year_), "equal\n1000000000000=215.00 7000000000000=-215.00\n");
}

// Esc at the opening-balance question is neither answer: it is asked again, and
// "TAK" then carries every closing balance into the new year. The closed year
// opens without the year guard's question and the header names it; its final
// close ends it, and the refusal to write into it comes in a box.
TEST_F(ClosesInZux, TheClosedYearKeepsItsBalancesAndIsFinallyClosedFromTheArchive) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  yearClosedToDecember();
  EXPECT_EQ(run("ADMIN{Enter}52{Right}{Enter}{Right}{Enter}{Enter}{Esc}"), 0) << errors();
  EXPECT_TRUE(shows("Czy wyliczać bilans otwarcia dla nowego roku finansowego ?"_cp)) << dump();
  EXPECT_FALSE(shows("pominięto"_cp)) << dump();
  // The close left at that question is taken up at the next start, which asks
  // it again: Esc, then "TAK".
  EXPECT_EQ(run("ADMIN{Enter}{Enter}{Esc}{Enter}{Enter}{Enter}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("został zamknięty po raz pierwszy."_cp)) << dump();
  ASSERT_FALSE(archive().empty()) << dump();
  EXPECT_EQ(openingAgainstClosing(archive(), year_), "equal\n1000000000000=190.00 7000000000000=-190.00\n");
  EXPECT_EQ(setting(archive() / "FKMEM.MEM", "MEMMM"), "13");
  EXPECT_EQ(setting(archive() / "FKMEM2.MEM", "CHK_MM"), "13");

  // The closed year chosen: no question of the year guard, the header names it.
  EXPECT_EQ(run("ADMIN{Enter}" + archiveYear()), 0) << errors();
  EXPECT_FALSE(shows("Prawdopodobnie zmieniono"_cp)) << dump();
  ASSERT_FALSE(screenRows().empty());
  EXPECT_NE(screenRows()[0].find(std::to_string(yearNo_) + "/01/13 (archiw.)"), std::string::npos) << dump();

  // "3 Ostateczne zamknięcie roku": "Zamknięcie roku", "Kontynuuj", the close
  // again with its questions, then the mark of the final close.
  const std::string finalClose = "ADMIN{Enter}" + archiveYear() + "53{Enter}{Enter}{Right}{Enter}{Enter}{Enter}{Enter}{Enter}";
  EXPECT_EQ(run(finalClose), 0) << errors();
  EXPECT_TRUE(shows("Zakończono ostateczne zamknięcie roku."_cp)) << dump();
  bool finallyClosed = false;
  if (auto entries = zux::eval::readMemFile((archive() / "FKMEM.MEM").string()))
    for (const zux::eval::MemEntry& e : *entries)
      if (zux::eval::upper(e.name) == "MEMM14") finallyClosed = e.value.isLogical() && e.value.logical();
  EXPECT_TRUE(finallyClosed);
  // A package typed into the finally closed year: refused in a box that waits.
  fs::create_directories(root_.path() / "PK14");
  EXPECT_EQ(run("ADMIN{Enter}" + archiveYear() + "11{End}{Enter}\\PK14{Enter}"), 0) << errors();
  std::vector<std::string> screen = screenRows();
  bool boxed = false;
  for (std::size_t i = 0; i + 2 < screen.size(); ++i)
    if (screen[i].find(utf8("ostatecznie zamknięty. Nie można już dopisać obrotów."_cp)) != std::string::npos &&
        screen[i + 2].find(utf8("Naciśnij ENTER lub ESC"_cp)) != std::string::npos)
      boxed = true;
  EXPECT_TRUE(boxed) << dump();
  EXPECT_FALSE(fs::exists(root_.path() / "PK14" / "PACZKA.DBF"));
}

// A twelfth month already closed is not closed again: the notice that the year
// close is next, before anything is asked, and the files as they were.
TEST_F(ClosesInZux, TheClosedTwelfthMonthSendsTheUserToTheYearClose) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  yearClosedToDecember();
  EXPECT_EQ(setting(settingsFile(), "MEMMM"), "12");
  const std::vector<std::string> before = rows(year_, "OBRROCZ.DBF", "MM,NRDOW,WARTOSC");
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(run("ADMIN{Enter}51"), 0) << errors();
  EXPECT_TRUE(shows("Zamknięto miesiąc 12, należy teraz wykonać zamknięcie roku."_cp)) << dump();
  EXPECT_FALSE(shows("PROCEDURA ZAMKNIĘCIA MIESIĄCA"_cp)) << dump();
  EXPECT_EQ(run("ADMIN{Enter}51{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("5 Przenumerowanie dzienników obr. mies."_cp)) << dump();  // the menu again
  EXPECT_EQ(rows(year_, "OBRROCZ.DBF", "MM,NRDOW,WARTOSC"), before);
  EXPECT_TRUE(rows(year_, "OBRMC.DBF", "MM").empty());
}

// The demo year's tables indexed all together: every table is there, none is
// reported missing.
TEST_F(ClosesInZux, IndexingEveryTableOfTheDemoYearFindsThemAll) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}", "KEYB=A81W"), 0) << errors();
  EXPECT_TRUE(shows(" W. Wszystkie zbiory")) << dump();
  EXPECT_FALSE(shows("Brak zbioru")) << dump();
  for (const char* file : {"PPK.DBF", "PPK.NTX", "PLANB.DBF", "PLANB.NTX"}) EXPECT_FALSE(findNoCase(file).empty()) << file;
}

}  // namespace
