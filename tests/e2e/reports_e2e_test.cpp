// The account turnover ledger in the real zux on a demo installation, reached
// through the reports mode (zux WY) with a key script: the year's postings of
// the closed months and the open months' postings printed together for an
// account range, with every total set against the sums Debian's python3-dbf
// makes of the two tables.
#include <map>

#include "data/areas.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/datasets_year.hpp"
#include "support/ledger_year.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;
using zux::eval::Value;
using zux::testing::Posting;

namespace {

// Sums per account of the year's and the open months' postings, by python3-dbf:
// "account wn ma" per account of the range (a bound empty: none), then "RAZEM wn ma".
const char* const kSums = R"PY(
import dbf, os, sys
folder, low, high = sys.argv[1], sys.argv[2], sys.argv[3]
sums = {}
for f in os.listdir(folder):
    if f.upper() in ('OBRROCZ.DBF', 'OBRMC.DBF'):
        t = dbf.Table(os.path.join(folder, f), codepage='cp852')
        t.open(dbf.READ_ONLY)
        for r in t:
            if dbf.is_deleted(r):
                continue
            k = r['konto'].strip()
            if (low and k < low) or (high and k[:len(high)] > high):
                continue
            s = sums.setdefault(k, [0.0, 0.0])
            s[0 if r['str'].strip() == 'W' else 1] += r['wartosc']
# The demo's accounts are synthetic (structure ###): printed by their three digits.
for k in sorted(sums):
    print('%s %.2f %.2f' % (k[:3] if not k[3:].strip('0') else k, sums[k][0], sums[k][1]))
print('RAZEM %.2f %.2f' % (sum(s[0] for s in sums.values()), sum(s[1] for s in sums.values())))
)PY";

class LedgerReports : public Zux {
 protected:
  fs::path year_;
  int yearNo_ = 0;

  std::map<std::string, std::string> accounts_;  // the demo chart's account of a synthetic one

  void SetUp() override {
    Zux::SetUp();
    year_ = demoYearFolder();
    ASSERT_FALSE(year_.empty());
    yearNo_ = std::stoi(year_.filename().string());
    ASSERT_NO_FATAL_FAILURE(enterDemoYear());
    ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "P"));
    zux::xbase::Area& k = *zux::xbase::workspace().find("KSO");
    for (k.goTop(); !k.eof(); k.skip()) {
      const std::string konto = zux::text::trim(k.get("KONTO").text());
      accounts_.emplace(konto.substr(0, 3), konto);
    }
    leaveDemo();
  }

  // The demo chart's (first) account of a synthetic account, as the chart holds it.
  std::string account(const std::string& synthetic) const {
    auto at = accounts_.find(synthetic);
    return at == accounts_.end() ? synthetic : at->second;
  }

  // The book month with two months open, the postings of the year's table and of
  // the open months, and the chart's month turnovers agreeing with them.
  void ledger(const std::string& bookMonth, const std::vector<Posting>& year, const std::vector<Posting>& month) {
    ASSERT_NO_FATAL_FAILURE(enterDemoYear());
    ASSERT_NO_FATAL_FAILURE(writeLedger(bookMonth, year, month));
    leaveDemo();
  }
  void writeLedger(const std::string& bookMonth, const std::vector<Posting>& year, const std::vector<Posting>& month) {
    {
      const std::string fin = zux::data::SETARCH("00_FIN");
      ASSERT_TRUE(zux::session::writeMemEntries(zux::session::settingsFileIn(fin),
                                                {{"MEMMM", Value(bookMonth)}, {"MEMMC2", Value(true)}}));
      ASSERT_TRUE(zux::session::writeMemEntries(zux::session::controlFileIn(fin), {{"CHK_MM", Value(bookMonth)}}));
      zux::testing::LedgerYear book(root_);
      book.postings(true, year);
      book.postings(false, month);
      ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "P"));
      zux::xbase::Area& k = *zux::xbase::workspace().find("KSO");
      k.setOrder(1);
      for (const std::vector<Posting>* rows : {&year, &month})
        for (const Posting& p : *rows) {
          ASSERT_TRUE(k.seek(Value(p.konto))) << p.konto;
          ASSERT_TRUE(k.lockRecord(k.recno()));
          const std::string field = std::string(p.side == 'W' ? "WN" : "MA") + p.mm;
          k.put(field, Value(k.get(field).number() + p.amount));
          k.commit();
          k.unlock();
        }
    }
  }

  // A posting on the demo chart's account of a synthetic account.
  Posting line(const char* mm, const char* synthetic, char side, double amount, int lp, const char* user = " 0") const {
    Posting p;
    p.mm = mm;
    p.konto = account(synthetic);
    p.side = side;
    p.amount = amount;
    p.lp = lp;
    p.nrdow = "FV/" + std::to_string(lp);
    p.tresc = "Dokument";
    p.user = user;
    return p;
  }

  // "3 Wydruki", "1 Wydruki ze zbiorów miesięcznych", "3 Obroty dla wybranego
  // konta", the destination `to` picks and what its dialogs take, the account
  // form written as it opens, then what is asked after the report.
  int spreadsheet(const std::string& to, const std::string& dialogs, const std::string& after = {}) {
    return run("ADMIN{Enter}313" + to + dialogs + "{PgDn}" + after);
  }

  std::string pythonSums(const std::string& low, const std::string& high) {
    int rc = 0;
    std::string script = root_.write("sums.py", kSums);
    std::string out = zux::testing::runCommand(
        "/usr/bin/python3 " + script + " '" + year_.string() + "' '" + low + "' '" + high + "' 2>&1", &rc);
    return rc == 0 ? out : std::string();
  }
};

// The "razem konto" and "RAZEM:" totals of a printout as python3-dbf's lines.
std::string totalsOf(const std::vector<std::string>& lines) {
  std::string got;
  char buf[160];
  for (const std::string& l : lines) {
    std::size_t at = l.find("razem konto ");
    bool report = l.find("RAZEM:") != std::string::npos;
    if (at == std::string::npos && !report) continue;
    std::vector<double> v = amountsOf(l);
    if (v.size() < 2) continue;
    std::string name = report ? "RAZEM" : l.substr(at + 12, l.find(':', at) - at - 12);
    std::snprintf(buf, sizeof buf, "%s %.2f %.2f\n", name.c_str(), v[v.size() - 2], v[v.size() - 1]);
    got += buf;
  }
  return got;
}

}  // namespace

// Months 1 to 4 closed into the year's table, 5 and 6 open: "1 Obroty dla
// wybranego konta" of both tables, printed to a file for a range from, to and
// from-to; each account's and the report's totals are the sums of both tables
// within the range, and no account outside it is printed.
TEST_F(LedgerReports, BothTablesKeepTheAccountRangeInTheOpenMonths) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (pythonSums("", "").empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  ledger("05",
         {line("01", "100", 'W', 10, 1), line("02", "201", 'W', 25, 2), line("02", "201", 'M', 5.5, 3),
          line("03", "100", 'M', 2.25, 4), line("03", "010", 'W', 7, 5), line("04", "700", 'M', 40, 6),
          line("04", "202", 'M', 3, 7)},
         {line("05", "100", 'W', 1, 1), line("06", "201", 'W', 1, 1), line("06", "100", 'M', 0.75, 2),
          line("05", "202", 'W', 2.5, 3), line("06", "010", 'M', 4, 4), line("05", "700", 'W', 9, 5)});
  struct Case {
    const char* form;  // typed into "Konta: od " and "do "
    std::string low, high;
    std::vector<std::string> in, out;  // accounts printed and not
  } cases[] = {
      {"200", "200", "", {"201", "202", "700"}, {"010", "100"}},
      {"{Enter}201", "", "201", {"010", "100", "201"}, {"202", "700"}},
      {"100{Enter}201", "100", "201", {"100", "201"}, {"010", "202", "700"}},
  };
  for (const Case& c : cases) {
    // "3 Wydruki ze zb.rocznych i miesięcznych", "1 Obroty dla wybranego konta",
    // to the print file under the name offered; the range typed, the form written.
    EXPECT_EQ(run(std::string("ADMIN{Enter}1Z{Enter}") + c.form + "{PgDn}", "WY KEYB=3"), 0) << errors();
    std::vector<std::string> p = printed();
    ASSERT_FALSE(p.empty()) << c.form << "\n" << dump();
    EXPECT_EQ(totalsOf(p), pythonSums(c.low, c.high)) << c.form << "\n" << joined(p);
    for (const std::string& k : c.in)
      EXPECT_EQ(having(p, "razem konto " + k + ":").size(), 1u) << c.form << " " << k;
    for (const std::string& k : c.out)
      EXPECT_EQ(having(p, "razem konto " + k + ":").size(), 0u) << c.form << " " << k;
  }
}

// The twelfth month closed through the menus (the book month stays December
// while the year waits for its close): the yearly ledger's form offers the year
// through December, and a month typed over a bound keeps its slash. After the
// year's close, the closed year viewed again offers its closing period.
TEST_F(LedgerReports, TheMonthBoundsFollowTheBookMonthThroughTheClosesOfTheYear) {
  ASSERT_FALSE(startUpMissing()) << errors();
  std::vector<Posting> year;
  for (int m = 1; m <= 11; ++m) {
    const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
    year.push_back(line(mm.c_str(), "100", 'W', m, m));
    year.push_back(line(mm.c_str(), "700", 'M', m, m));
  }
  ledger("12", year, {line("12", "100", 'W', 12, 12), line("12", "700", 'M', 12, 12)});
  // "5 Operacje okresowe", "1 Koniec miesiąca": "Zamknięcie", the notice of the
  // twelfth month, December again as the book month, the notices.
  EXPECT_EQ(run("ADMIN{Enter}51{Enter}{Enter}{Enter}{Enter}{Enter}"), 0) << errors();
  const std::string y = std::to_string(yearNo_);

  // "2 Wydruki ze zbiorów rocznych", "3 Obroty dla wybranego konta", to a file.
  EXPECT_EQ(run("ADMIN{Enter}3Z{Enter}", "WY KEYB=2"), 0) << errors();
  EXPECT_TRUE(shows("Od rok/miesiąc: "_cp + y + "/01 Do rok/miesiąc: "_cp + y + "/12")) << dump();
  // The totals of accounts 100 (Wn) and 700 (Ma) of months 1 to n.
  auto totals = [this](int n) {
    const std::string s = std::to_string(n * (n + 1) / 2) + ".00";
    return "100 " + s + " 0.00\n700 0.00 " + s + "\nRAZEM " + s + " " + s + "\n";
  };
  struct Case {
    std::string typed;  // over the "to" bound, the form then written
    std::string to;
    int months;
  } cases[] = {
      {"", y + "/12", 12},
      {"{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}" + std::string("202610"), y + "/10", 10},
  };
  printed();  // the file the form's run opened
  for (const Case& c : cases) {
    EXPECT_EQ(run("ADMIN{Enter}3Z{Enter}" + c.typed + "{PgDn}", "WY KEYB=2"), 0) << errors();
    std::vector<std::string> p = printed();
    EXPECT_EQ(having(p, "Od: " + y + "/01    Do: " + c.to).size(), 1u) << c.typed << "\n" << joined(p) << dump();
    EXPECT_EQ(totalsOf(p), totals(c.months)) << c.typed << "\n" << joined(p);
  }

  // "5 Operacje okresowe", "2 Koniec roku", answered as the year close asks.
  EXPECT_EQ(run("ADMIN{Enter}52{Right}{Enter}{Right}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"), 0) << errors();
  // The archive's control copy carries the book month 13 of its settings, as
  // the year close leaves it for the year guard (not yet in this program's close).
  ASSERT_NO_FATAL_FAILURE(enterDemoYear());
  std::string archiveRoot = zux::session::SETDRVRPATH("09_FIN");
  if (!archiveRoot.empty() && archiveRoot.back() != '\\') archiveRoot += '\\';
  EXPECT_TRUE(zux::session::writeMemEntries(zux::session::controlFileIn(archiveRoot + y + "01\\"),
                                            {{"CHK_MM", Value("13")}}));
  leaveDemo();
  // "A Administracja", "7 Wybór roku-bieżący/archiwalny": the closed year; then
  // "3 Wydruki", "2", "3", to a file.
  const std::string archive = "ADMIN{Enter}A7{Down}{Enter}{Esc}323Z{Enter}";
  EXPECT_EQ(run(archive), 0) << errors();
  EXPECT_TRUE(shows("Od rok/miesiąc: "_cp + y + "/01    Do rok/miesiąc: "_cp + y + "/01/13")) << dump();
  printed();
  EXPECT_EQ(run(archive + "{PgDn}"), 0) << errors();
  std::vector<std::string> p = printed();
  EXPECT_EQ(having(p, "Od: " + y + "/01    Do: " + y + "/01/13").size(), 1u) << joined(p) << dump();
  EXPECT_EQ(totalsOf(p), totals(12)) << joined(p);
}

// "3 Obroty dla wybranego konta" printed twice in one session, the second
// printout appended to the first's file: first for the accounts from 200 in the
// order of document numbers, then with the form accepted as it opens. The order
// chosen stays for the next run; the account range starts blank again, as every
// account-range form starts.
TEST_F(LedgerReports, TheOrderChosenStaysForTheNextRunAndTheRangeStartsBlank) {
  ASSERT_FALSE(startUpMissing()) << errors();
  Posting late = line("05", "100", 'W', 1, 1), early = line("05", "100", 'W', 2, 2);
  late.nrdow = "FV/9";
  late.dataK = zux::eval::makeDate(yearNo_, 5, 2);
  early.nrdow = "FV/1";
  early.dataK = zux::eval::makeDate(yearNo_, 5, 20);
  ledger("05", {}, {late, early, line("05", "700", 'M', 3, 3)});
  // To the print file; "200", nine fields on to "Uporządkowanie", its second
  // order; written. Again to the same file, appended ("Dopisywanie"), written.
  const std::string toOrder = "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
  EXPECT_EQ(run("ADMIN{Enter}3Z{Enter}200" + toOrder + "{Space}{Down}{Enter}{PgDn}Z{Enter}D{PgDn}", "WY KEYB=1"), 0)
      << errors();
  std::vector<std::string> p = printed();
  std::vector<std::string> ranges = having(p, "Zakres kont:");
  ASSERT_EQ(ranges.size(), 2u) << joined(p) << dump();
  EXPECT_NE(ranges[0].find("Zakres kont: OD 200"), std::string::npos) << ranges[0];
  EXPECT_NE(ranges[1].find("Zakres kont: WSZYSTKIE"), std::string::npos) << ranges[1];
  // The first printout holds account 700 alone, the second both, account 100's
  // lines by document number.
  std::vector<std::string> accounts = having(p, "razem konto ");
  ASSERT_EQ(accounts.size(), 3u) << joined(p);
  EXPECT_NE(accounts[0].find("razem konto 700:"), std::string::npos) << joined(p);
  std::vector<std::string> lines = having(p, "DZ /");
  ASSERT_EQ(lines.size(), 4u) << joined(p);
  EXPECT_NE(lines[1].find("FV/1 "), std::string::npos) << joined(p);
  EXPECT_NE(lines[2].find("FV/9 "), std::string::npos) << joined(p);
}

// Reports saved as spreadsheets: the account turnovers of the month to an XML
// file, a CSV file and a workbook through the destination menu, and the export
// settings of the administration menu kept across a restart.
namespace {
std::string shell(const std::string& command) {
  int rc = 0;
  std::string out = zux::testing::runCommand(command, &rc);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}
// "Excel": the workbook is under its name in the current folder before the
// first question, which says where; "Nie" and "Porzucenie zmian" remove it.
TEST_F(LedgerReports, TheFirstWorkbookQuestionNamesTheFileInItsPlace) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ledger("01", {}, {line("01", "100", 'W', 1234.5, 1), line("01", "700", 'M', 1234.5, 2)});
  auto books = [&] {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(root_.path()))
      if (zux::eval::upper(e.path().extension().string()) == ".XLSX") found.push_back(e.path());
    return found;
  };
  EXPECT_EQ(spreadsheet("{Home}{Right*5}{Enter}", "{Enter}"), 0) << errors() << dump();
  EXPECT_TRUE(shows("Raport został zapisany do arkusza:"_cp)) << dump();
  EXPECT_TRUE(shows("Otworzyć MS Excel ?"_cp)) << dump();
  const std::vector<fs::path> placed = books();
  ASSERT_EQ(placed.size(), 1u) << dump();
  EXPECT_EQ(placed[0].parent_path(), work_) << placed[0];
  EXPECT_TRUE(shows("\\praca\\" + placed[0].filename().string())) << dump();
  EXPECT_EQ(shell("unzip -t '" + placed[0].string() + "' >/dev/null 2>&1; echo $?"), "0");
  fs::remove(placed[0]);

  EXPECT_EQ(spreadsheet("{Home}{Right*5}{Enter}", "{Enter}", "{Right}{Enter}{Right*2}{Enter}"), 0) << errors() << dump();
  EXPECT_TRUE(books().empty()) << dump();
}

}  // namespace

TEST_F(LedgerReports, TurnoversToXmlCsvAndAWorkbook) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ledger("01", {}, {line("01", "100", 'W', 1234.5, 1), line("01", "700", 'M', 1234.5, 2)});
  // The destinations: "Ekran", "Drukarka", "Zbiór", "Zbiór XML", "Zbiór CSV", "Excel".
  // The date format is asked first (the setting is on by default), then the file.
  EXPECT_EQ(spreadsheet("{Home}{Right*3}{Enter}", "{Enter}{Ctrl+Y}OBR{Enter}"), 0) << errors() << dump();
  std::string xml = findNoCase("OBR.XML");
  ASSERT_FALSE(xml.empty()) << dump();
  EXPECT_EQ(shell("xmllint --noout '" + xml + "' 2>&1; echo $?"), "0");
  std::string rows = shell("xmllint --xpath \"count(//*[local-name()='Row'])\" '" + xml + "'");
  EXPECT_GT(std::atoi(rows.c_str()), 0) << readFile(xml);
  // The posting's amount as a number cell.
  EXPECT_NE(shell("xmllint --xpath \"count(//*[local-name()='Data'][@*[local-name()='Type']='Number'][number(.)=1234.5])\" '" +
                  xml + "'"),
            "0")
      << readFile(xml);

  EXPECT_EQ(spreadsheet("{Home}{Right*4}{Enter}", "{Enter}{Ctrl+Y}OBR{Enter}{Ctrl+Y};{Enter}"), 0) << errors() << dump();
  std::string csv = findNoCase("OBR.CSV");
  ASSERT_FALSE(csv.empty()) << dump();
  std::string bytes = readFile(csv);
  EXPECT_NE(bytes.find(";1234.50"), std::string::npos) << bytes;
  // As many CSV lines as XML rows.
  EXPECT_EQ(std::to_string(std::count(bytes.begin(), bytes.end(), '\n')) , rows);

  // "Excel", "Nie", "Zapis" OBR.
  EXPECT_EQ(spreadsheet("{Home}{Right*5}{Enter}", "{Enter}", "{Right}{Enter}{Right}{Enter}{Ctrl+Y}OBR{Enter}"), 0) << errors() << dump();
  std::string book = findNoCase("OBR.XLSX");
  ASSERT_FALSE(book.empty()) << dump();
  EXPECT_EQ(shell("unzip -t '" + book + "' >/dev/null 2>&1; echo $?"), "0");
  std::string sheetRows =
      shell("unzip -p '" + book + "' xl/worksheets/sheet1.xml | xmllint --xpath \"count(//*[local-name()='row'])\" -");
  EXPECT_EQ(sheetRows, rows);
}

// A machine without libxlsxwriter (loaded at the first workbook, not at the
// start): "Excel" tells the user which library is missing and leaves no
// workbook; the CSV file is still written.
TEST_F(LedgerReports, WithoutLibxlsxwriterTheWorkbookSaysWhichLibraryIsMissing) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ledger("01", {}, {line("01", "100", 'W', 1234.5, 1), line("01", "700", 'M', 1234.5, 2)});
  withoutLibraries({"libxlsxwriter.so.4"});
  EXPECT_EQ(spreadsheet("{Home}{Right*5}{Enter}", "{Enter}"), 0) << errors() << dump();
  EXPECT_TRUE(shows("Brak biblioteki libxlsxwriter.so.4: zapis do arkusza jest niemożliwy."_cp)) << dump();
  for (const auto& e : fs::recursive_directory_iterator(root_.path()))
    EXPECT_NE(zux::eval::upper(e.path().extension().string()), ".XLSX") << e.path();
  EXPECT_EQ(spreadsheet("{Home}{Right*4}{Enter}", "{Enter}{Ctrl+Y}OBR{Enter}{Ctrl+Y};{Enter}"), 0) << errors() << dump();
  EXPECT_NE(readFile(findNoCase("OBR.CSV")).find(";1234.50"), std::string::npos) << dump();
}

TEST_F(LedgerReports, TheExportSettingsStayAfterARestart) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // "A Administracja", "E Współpraca z Excelem": the CSV comma on, the date
  // format, not asked before a printout (zux confirms each field with Enter).
  EXPECT_EQ(run("ADMIN{Enter}AE{Enter}{Enter}{Enter}{Enter}{Enter}Y{Enter}{Ctrl+Y}dd.mm.yyyy{Enter}N{Enter}"), 0)
      << errors() << dump();
  EXPECT_EQ(run("ADMIN{Enter}AE"), 0) << errors();
  EXPECT_TRUE(shows("Zamiana separatora dziesiętnego w CSV: Y"_cp)) << dump();
  EXPECT_TRUE(shows("Format daty (Excel, XML, CSV): dd.mm.yyyy")) << dump();
  EXPECT_TRUE(shows("Pytać o format daty przed wydrukiem: N"_cp)) << dump();
}
