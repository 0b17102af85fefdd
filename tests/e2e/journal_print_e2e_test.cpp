// The journal printout ("Dziennik za miesiąc") in the real zux on a demo
// installation, reached through the reports mode (zux WY) with a key script:
// a journal of the open month printed to a file, its page sums, its closing
// block from the journals table, and the totals set against the sums Debian's
// python3-dbf makes of the postings.

#include "data/areas.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/datasets_year.hpp"
#include "output/printers.hpp"
#include "platform/os/registry.hpp"
#include "session/settings.hpp"
#include "support/cupsd.hpp"
#include "support/ledger_year.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;
using zux::eval::Value;
using zux::testing::Posting;

namespace {

// The Wn and Ma of a month's journal in the open months' postings, by
// python3-dbf: "all wn ma" over every line, "posted wn ma" over the lines with
// TRANS not "0".
const char* const kJournalSums = R"PY(
import dbf, os, sys
folder, month, journal = sys.argv[1], sys.argv[2], sys.argv[3]
all_, posted = [0.0, 0.0], [0.0, 0.0]
for f in os.listdir(folder):
    if f.upper() == 'OBRMC.DBF':
        t = dbf.Table(os.path.join(folder, f), codepage='cp852')
        t.open(dbf.READ_ONLY)
        for r in t:
            if dbf.is_deleted(r) or r['mm'] != month or r['dziennik'].strip() != journal:
                continue
            side = 0 if r['str'].strip() == 'W' else 1
            all_[side] += r['wartosc']
            if r['trans'].strip() != '0':
                posted[side] += r['wartosc']
print('all %.2f %.2f' % tuple(all_))
print('posted %.2f %.2f' % tuple(posted))
)PY";

// The last two amounts of a line as "wn ma".
std::string pair(const std::vector<double>& v) {
  char buf[80];
  if (v.size() < 2) return "?";
  std::snprintf(buf, sizeof buf, "%.2f %.2f", v[v.size() - 2], v[v.size() - 1]);
  return buf;
}

// The print server's variables of the test process, put back when the test
// ends: the later tests of this process see the ones they had.
struct KeepPrintServer {
  std::vector<std::pair<const char*, std::optional<std::string>>> vars;
  KeepPrintServer() {
    for (const char* v : {"CUPS_SERVER", "CUPS_SERVERROOT"}) {
      const char* now = std::getenv(v);
      vars.emplace_back(v, now ? std::optional<std::string>(now) : std::nullopt);
    }
  }
  ~KeepPrintServer() {
    for (const auto& [v, old] : vars)
      if (old) ::setenv(v, old->c_str(), 1);
      else ::unsetenv(v);
  }
};

class JournalPrintInZux : public Zux {
 protected:
  fs::path year_;
  int yearNo_ = 0;

  void SetUp() override {
    Zux::SetUp();
    year_ = demoYearFolder();
    ASSERT_FALSE(year_.empty());
    yearNo_ = std::stoi(year_.filename().string());
  }

  // The demo chart's account of a synthetic one: completed with "0".
  static std::string account(const std::string& synthetic) { return zux::text::padRight(synthetic, 13, '0'); }

  Posting line(const char* synthetic, char side, double amount, int lp, const char* trans = "1") const {
    Posting p;
    p.mm = "05";
    p.konto = account(synthetic);
    p.side = side;
    p.amount = amount;
    p.lp = lp;
    p.nrdow = "FV/" + std::to_string(lp);
    p.tresc = "Dokument";
    p.trans = trans;
    p.dataK = zux::eval::makeDate(yearNo_, 5, 10);
    p.dataDow = zux::eval::makeDate(yearNo_, 5, 9);
    return p;
  }

  // Book month May, one month open; the lines in the month's postings, a few
  // in the year's, and journal "DZ " with the month totals of the journals
  // table per month {mm, wn, ma}.
  struct JournalMonth {
    const char* mm;
    double wn, ma;
  };
  void journal(const std::vector<Posting>& month, const std::vector<Posting>& year,
               const std::vector<JournalMonth>& totals) {
    ASSERT_NO_FATAL_FAILURE(enterDemoYear());
    [&] {
      const std::string fin = zux::data::SETARCH("00_FIN");
      ASSERT_TRUE(zux::session::writeMemEntries(zux::session::settingsFileIn(fin),
                                                {{"MEMMM", Value("05")}, {"MEMMC2", Value(false)}}));
      ASSERT_TRUE(zux::session::writeMemEntries(zux::session::controlFileIn(fin), {{"CHK_MM", Value("05")}}));
      zux::testing::LedgerYear book(root_);
      book.postings(false, month);
      if (!year.empty()) book.postings(true, year);
      ASSERT_TRUE(zux::data::OPENRDZN("P"));
      zux::xbase::Area& j = *zux::xbase::workspace().find("RDZN");
      for (j.goTop(); !j.eof() && j.get("DZIENNIK").text() != "DZ "; j.skip()) {
      }
      ASSERT_FALSE(j.eof());
      ASSERT_TRUE(j.lockRecord(j.recno()));
      for (int m = 1; m <= 13; ++m) {
        const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
        j.put("MIESWN" + mm, Value(0.0));
        j.put("MIESMA" + mm, Value(0.0));
      }
      for (const JournalMonth& t : totals) {
        j.put(std::string("MIESWN") + t.mm, Value(t.wn));
        j.put(std::string("MIESMA") + t.mm, Value(t.ma));
      }
      j.commit();
      j.unlock();
    }();
    leaveDemo();
  }

  // "1 Wydruki ze zbiorów miesięcznych", "2 Wydruki z dzienników", "1 Dziennik
  // za miesiąc " to the print file under the name offered, the journal "DZ "
  // chosen, then the answer to the working/final question.
  int printJournal(const std::string& answer = "{Enter}N") {
    return run("ADMIN{Enter}1Z{Enter}" + journalKey() + answer, "WY KEYB=12");
  }
  // The user's printer, as the demo stores its own: a dot-matrix definition of
  // the demo's driver on the queue BIURO, the default.
  void userPrinterOnBiuro() {
    zux::os::setRoot(root_.str());
    zux::os::registry::setRoot(registry());
    zux::session::INITDEFPRMS();
    zux::session::INITVALPRMS("");
    zux::output::PrinterDef d;
    d.name = d.device = "BIURO";
    d.driver = "TEKST";
    d.type = zux::output::PRN_DOT;
    d.charSet = 255;  // the letters in code page 852, as the print file has them
    d.isDefault = true;
    EXPECT_TRUE(zux::session::UPDATEVALPRM("PRINTERS", "", Value::array({zux::output::definitionValue(d)})));
    zux::os::registry::setRoot("");
    zux::os::setRoot("");
  }
  // The keys that choose journal "DZ " in the journal chooser.
  std::string journalKey() { return "{Down}{Enter}"; }

  // python3-dbf's sums of month "05" of journal "DZ": {all, posted}.
  std::vector<std::string> pythonSums() {
    int rc = 0;
    std::string script = root_.write("journal.py", kJournalSums);
    std::string out =
        zux::testing::runCommand("/usr/bin/python3 " + script + " '" + year_.string() + "' 05 DZ 2>&1", &rc);
    std::vector<std::string> lines;
    if (rc != 0) return lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(l.find(' ') + 1));
    return lines;
  }
};

}  // namespace

// 250 lines of one journal, four of them opening-balance corrections, on
// several pages: every page sums its own lines, brings forward the previous
// page's carried total and carries forward the sum of both; the last carried
// total is python3-dbf's sum of the journal's month, corrections included,
// while the balance-sheet and off-balance totals leave the corrections out.
// The two lines of a document (one journal line number) print its data once.
TEST_F(JournalPrintInZux, PageSumsCarryForwardToTheJournalsTotal) {
  ASSERT_FALSE(startUpMissing()) << errors();
  std::vector<Posting> month;
  for (int n = 1; n <= 125; ++n) {
    const double amount = n * 10.01;
    const char* trans = n % 40 == 0 ? "0" : "1";
    month.push_back(line("100", 'W', amount, n, trans));
    month.push_back(line("700", 'M', amount, n, trans));
  }
  ASSERT_NO_FATAL_FAILURE(journal(month, {}, {{"05", 1, 1}}));
  std::vector<std::string> sums = pythonSums();
  if (sums.size() != 2) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";

  EXPECT_EQ(printJournal(), 0) << errors();
  std::vector<std::string> p = printed();
  ASSERT_FALSE(p.empty()) << dump();
  std::vector<std::string> page = having(p, "Obroty strony"), brought = having(p, "Obroty z przeniesienia"),
                           carried = having(p, "Obroty do przeniesienia");
  ASSERT_GE(page.size(), 5u) << joined(p);
  ASSERT_EQ(carried.size(), page.size()) << joined(p);
  ASSERT_EQ(brought.size(), page.size()) << joined(p);
  for (std::size_t i = 0; i < page.size(); ++i) {
    const std::vector<double> pg = amountsOf(page[i]), br = amountsOf(brought[i]), ca = amountsOf(carried[i]);
    ASSERT_GE(pg.size(), 2u) << page[i];
    ASSERT_GE(ca.size(), 2u) << carried[i];
    const double broughtWn = br.size() >= 2 ? br[br.size() - 2] : 0, broughtMa = br.size() >= 2 ? br.back() : 0;
    if (i == 0) {
      EXPECT_EQ(broughtWn, 0) << brought[i];
    } else {
      EXPECT_EQ(pair(br), pair(amountsOf(carried[i - 1]))) << "page " << i + 1;
    }
    EXPECT_NEAR(ca[ca.size() - 2], broughtWn + pg[pg.size() - 2], 0.001) << "page " << i + 1;
    EXPECT_NEAR(ca.back(), broughtMa + pg.back(), 0.001) << "page " << i + 1;
  }
  EXPECT_EQ(pair(amountsOf(carried.back())), sums[0]) << joined(p);

  const std::vector<double> balance = amountsOf(having(p, "RAZEM KONTA BILANSOWE:").at(0));
  const std::vector<double> off = amountsOf(having(p, "RAZEM KONTA POZABILANSOWE:").at(0));
  ASSERT_EQ(balance.size(), 2u);
  ASSERT_EQ(off.size(), 2u);
  char both[80];
  std::snprintf(both, sizeof both, "%.2f %.2f", balance[0] + off[0], balance[1] + off[1]);
  EXPECT_EQ(both, sums[1]) << joined(p);

  EXPECT_EQ(having(p, "FV/7 ").size(), 1u) << joined(p);
  EXPECT_EQ(having(p, "Dokument").size(), 250u);
}

// The closing block: the journals table's month, the months before it and the
// cumulative total (even where the printed lines differ), and the year's
// turnover of the month when the year's postings hold it; a month of
// opening-balance corrections alone prints them and then says there is no
// data, with no count of posted lines.
TEST_F(JournalPrintInZux, ClosingBlockFromTheJournalsTable) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(journal({line("100", 'W', 12.5, 1), line("700", 'M', 12.5, 1)},
                                  {line("100", 'W', 3.25, 7), line("700", 'M', 3.25, 7)},
                                  {{"01", 100, 90}, {"03", 20.5, 30}, {"05", 40, 41}}));
  EXPECT_EQ(printJournal(), 0) << errors();
  std::vector<std::string> p = printed();
  ASSERT_FALSE(p.empty()) << dump();
  auto amounts = [&](const std::string& label) {
    std::vector<std::string> l = having(p, label);
    return l.size() == 1 ? pair(amountsOf(l[0])) : "lines: " + std::to_string(l.size());
  };
  const std::string period = "maj/" + std::to_string(yearNo_);
  EXPECT_EQ(amounts(utf8("RAZEM MIESIĄC "_cp) + period + ": "), "40.00 41.00") << joined(p);
  EXPECT_EQ(amounts(utf8("OBROTY POPRZEDNICH MIESIĘCY:"_cp)), "120.50 120.00") << joined(p);
  EXPECT_EQ(amounts(utf8("OBROTY NARASTAJĄCE:"_cp)), "160.50 161.00") << joined(p);
  EXPECT_EQ(amounts(utf8("RAZEM MIESIĄC "_cp) + period + utf8(" Z OBROTÓW ROCZNYCH: "_cp)), "3.25 3.25") << joined(p);
  EXPECT_EQ(amounts("RAZEM KONTA BILANSOWE:"), "12.50 12.50") << joined(p);
  EXPECT_EQ(having(p, "DZIENNIK \"").size(), 1u) << joined(p);
  EXPECT_NE(having(p, "DZIENNIK \"").at(0).find(utf8("roboczy za miesiąc "_cp) + period), std::string::npos) << joined(p);

  // Only corrections: they print, the block follows, and the end says so.
  freshInstallation();
  ASSERT_NO_FATAL_FAILURE(journal({line("100", 'W', 5, 1, "0"), line("700", 'M', 5, 1, "0")}, {}, {{"05", 5, 5}}));
  EXPECT_EQ(printJournal(), 0) << errors();
  EXPECT_TRUE(shows("Brak danych do wydruku")) << dump();
  p = printed();
  EXPECT_EQ(having(p, "Dokument").size(), 2u) << joined(p);
  EXPECT_EQ(amounts("RAZEM KONTA BILANSOWE:"), "0.00 0.00") << joined(p);
}

// The way to the printouts through the menus of the demo installation (book
// month January, two months open), and where they stop: the journal's
// questions, Esc at them printing nothing, the yearly statements refused in
// the first month, the trial menu's statements without a trial folder; and,
// after the trial start, a journal the trial's journals table lacks prints
// without the closing block and says why.
TEST_F(JournalPrintInZux, TheMenusLeadToThePrintoutsAndWhereTheyStop) {
  ASSERT_FALSE(startUpMissing()) << errors();
  struct Case {
    const char* words;
    std::string keys;
    std::vector<std::string> shown;
  } cases[] = {
      {"WY", "ADMIN{Enter}", {"1 Wydruki ze zbiorów miesięcznych"_cp, "2 Wydruki ze zbiorów rocznych"_cp}},
      {"WY KEYB=12", "ADMIN{Enter}", {"1 Dziennik za miesiąc "_cp, "2 Wydruki z dzienników"_cp}},
      {"WY KEYB=12", "ADMIN{Enter}1", {"Określ zakres wydruku:"_cp, "następny"_cp}},
      {"WY KEYB=12", "ADMIN{Enter}1{PgDn}", {"Zbiór"_cp}},
      {"WY KEYB=12", "ADMIN{Enter}1{PgDn}Z{Enter}", {"Wybierz rodzaj dziennika: ", "DZ  Dziennik główny"_cp}},
      {"WY KEYB=12", "ADMIN{Enter}1{PgDn}Z{Enter}{Down}{Enter}", {"Jest to dziennik roboczy, czy ostateczny ?", "Roboczy"}},
      {"WY KEYB=2", "ADMIN{Enter}", {"4 Obroty i salda ", "5 Zbiorcze obroty i salda "}},
      {"WY KEYB=2", "ADMIN{Enter}4Z{Enter}", {"Zestawienie działa dla miesięcy następnych"_cp}},
      {"", "ADMIN{Enter}176", {"Brak katalogu", "PROBA"}},
  };
  for (const Case& c : cases) {
    printed();  // no earlier print file to ask about
    EXPECT_EQ(run(c.keys, c.words), 0) << c.keys << errors();
    for (const std::string& s : c.shown) EXPECT_TRUE(shows(s)) << c.words << " " << c.keys << "\n" << dump();
  }
  // Esc at the journal choice and at the question: nothing printed.
  for (const char* esc : {"{Esc}", "{Down}{Enter}{Esc}"}) {
    printed();
    EXPECT_EQ(run(std::string("ADMIN{Enter}1{PgDn}Z{Enter}") + esc, "WY KEYB=12"), 0) << errors();
    EXPECT_TRUE(having(printed(), "DZIENNIK \"").empty()) << esc;
  }

  // The trial start copies the tables; then the trial's journals table loses
  // "DZ " and the trial postings get a line of it.
  EXPECT_EQ(run("ADMIN{Enter}171"), 0) << errors();
  ASSERT_NO_FATAL_FAILURE(enterDemoYear());
  [&] {
    const std::string trial = zux::session::financeClasses("\\RV\\", yearNo_)[1].second + "PROBA\\";
    ASSERT_TRUE(zux::data::OPENRDZN("P", trial));
    zux::xbase::Area& j = *zux::xbase::workspace().find("RDZN");
    for (j.goTop(); !j.eof() && j.get("DZIENNIK").text() != "DZ "; j.skip()) {
    }
    ASSERT_FALSE(j.eof());
    ASSERT_TRUE(j.lockRecord(j.recno()));
    j.put("DZIENNIK", Value("DY "));
    j.commit();
    j.unlock();
    ASSERT_TRUE(zux::data::OPENOM(std::nullopt, "P", trial));
    zux::xbase::Area& o = *zux::xbase::workspace().find("OBRMC");
    zux::xbase::workspace().select(o.number());
    ASSERT_TRUE(zux::data::ADDREC(false));
    o.put("MM", Value("01"));
    o.put("DZIENNIK", Value("DZ "));
    o.put("LP", Value("     1"));
    o.put("NRDOW", Value("FV/1"));
    o.put("STR", Value("W"));
    o.put("KONTO", Value("1000000000000"));
    o.put("WARTOSC", Value(8.0));
    o.put("TRANS", Value("1"));
    o.put("TRESC", Value("Dokument"));
    o.commit();
    o.unlock();
  }();
  leaveDemo();
  // "6 Wydruki", "1", "5 Zbiorcze obroty i salda dla grup kont" on the trial
  // data, the empty accounts printed too.
  printed();
  EXPECT_EQ(run("ADMIN{Enter}17615Z{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Space}{PgDn}{PgDn}N"), 0)
      << errors();
  std::vector<std::string> p = printed();
  EXPECT_EQ(having(p, "ZBIORCZE ZESTAWIENIE").size(), 1u) << joined(p) << dump();
  EXPECT_EQ(having(p, utf8("Próbne księgowanie"_cp)).size(), 1u) << joined(p);
  // "6 Wydruki", "1", "2 Wydruki z dzienników", "1 Dziennik za miesiąc ".
  EXPECT_EQ(run("ADMIN{Enter}176121{PgDn}Z{Enter}{Down}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Uwaga! Brak dziennika \"DZ\" !"_cp)) << dump();
  EXPECT_TRUE(shows("Należy dopisać dziennik w Administracji - rodzaje dzienników."_cp)) << dump();
  printed();
  EXPECT_EQ(run("ADMIN{Enter}176121{PgDn}Z{Enter}{Down}{Enter}{Enter}N"), 0) << errors();
  p = printed();
  EXPECT_EQ(having(p, "Dokument").size(), 1u) << joined(p);
  EXPECT_EQ(having(p, utf8("Próbne księgowanie"_cp)).size(), 1u) << joined(p);
  EXPECT_TRUE(having(p, "RAZEM KONTA").empty()) << joined(p);
}

// A twelve-line journal printed to a file is the text below, line for line
// (the date and time lines aside): the document data once per journal line
// number, "(P)" on the off-balance account, the widest amount uncut in its
// column and in the sums, the corrections in the page sums but not in the
// balance-sheet total.
TEST_F(JournalPrintInZux, ATwelveLineJournalIsTheTextExpected) {
  ASSERT_FALSE(startUpMissing()) << errors();
  std::vector<Posting> month = {
      line("100", 'W', 120, 1),          line("700", 'M', 120, 1),
      line("201", 'W', 30.5, 2),         line("700", 'M', 30.5, 2),
      line("976", 'W', 15, 3),           line("976", 'M', 15, 3),
      line("131", 'W', 9999999999999.75, 4), line("800", 'M', 9999999999999.75, 4),
      line("100", 'W', 7.25, 5, "0"),    line("800", 'M', 7.25, 5, "0"),
      line("202", 'W', 0.01, 6),         line("100", 'M', 0.01, 6),
  };
  month[2].nrdow = month[3].nrdow = "FV/2/2026";
  ASSERT_NO_FATAL_FAILURE(journal(month, {}, {{"04", 1000, 2000}, {"05", 172.76, 172.76}}));
  EXPECT_EQ(printJournal(), 0) << errors();
  std::vector<std::string> p = printed();
  std::string got;
  for (const std::string& l : p)
    if (!l.empty() && l.rfind("DATA ", 0) != 0 && l.rfind("KONIEC WYDRUKU", 0) != 0) got += l + "\n";
  // "{Y}" the year, "{y}" its last two digits.
  const std::string expected = forYear(utf8(R"(------------------------------------------------------------------------------------------------------------------------------------------------------------------
|                                                  DZ  DZIENNIK "Dziennik główny" roboczy za miesiąc maj/{Y}                |       Firma Demo Sp. z o.o.       |
|                                                                                                                            |                                   |
|                                                                                                                            |                                   |
------------------------------------------------------------------------------------------------------------------------------------------------------------------
   LDz DATA KS. DATA DOW DOWÓD      NR POZ     KONTO                     WARTOŚĆ WN        WARTOŚĆ MA DATA OP. IDENTYFIKATOR  TREŚĆ                  UŻYTKOWNIK
---------------------------------------------------------------------------------------------------------------------------------------------------------------
     1 {y}.05.10 {y}.05.09 FV/1            1     100                           120,00                     .  .                  Dokument               BRAK
                                               700                                             120,00   .  .                  Dokument               BRAK
     2 {y}.05.10 {y}.05.09 FV/2/{Y}       1     201                            30,50                     .  .                  Dokument               BRAK
                                               700                                              30,50   .  .                  Dokument               BRAK
     3 {y}.05.10 {y}.05.09 FV/3            1 (P) 976                            15,00                     .  .                  Dokument               BRAK
                                           (P) 976                                              15,00   .  .                  Dokument               BRAK
     4 {y}.05.10 {y}.05.09 FV/4            1     131                9.999.999.999.999,75                     .  .                  Dokument               BRAK
                                               800                                  9.999.999.999.999,75   .  .                  Dokument               BRAK
     5 {y}.05.10 {y}.05.09 FV/5            1     100                             7,25                     .  .                  Dokument               BRAK
                                               800                                               7,25   .  .                  Dokument               BRAK
     6 {y}.05.10 {y}.05.09 FV/6            1     202                             0,01                     .  .                  Dokument               BRAK
                                               100                                               0,01   .  .                  Dokument               BRAK
Obroty strony                                                     10.000.000.000.172,51 10.000.000.000.172,51
Obroty z przeniesienia                                                         0,00              0,00
Obroty do przeniesienia                                           10.000.000.000.172,51 10.000.000.000.172,51
===============================================================================================================================================================
RAZEM KONTA BILANSOWE:                                            10.000.000.000.150,26 10.000.000.000.150,26
RAZEM KONTA POZABILANSOWE:                                                    15,00             15,00
RAZEM MIESIĄC maj/{Y}:                                                      172,76            172,76
OBROTY POPRZEDNICH MIESIĘCY:                                               1.000,00          2.000,00
OBROTY NARASTAJĄCE:                                                        1.172,76          2.172,76
===============================================================================================================================================================
)"_cp), yearNo_);
  EXPECT_EQ(got, expected);
}

// A journal sent to a printer: the user's printer a dot-matrix definition of
// the demo's driver on a raw queue of a private print server; the queue's job
// is the print file's text with the driver's new lines and new pages.
TEST_F(JournalPrintInZux, AJournalOnAPrinterIsThePrintFilesTextWithTheDriversCodes) {
  ASSERT_FALSE(startUpMissing()) << errors();
  KeepPrintServer keep;
  zux::testing::PrivateCups cups;
  ASSERT_TRUE(cups.ready()) << "cupsd did not start";
  ASSERT_TRUE(cups.addQueue("BIURO", "biuro.out"));
  ASSERT_NO_FATAL_FAILURE(journal({line("100", 'W', 12.5, 1), line("700", 'M', 12.5, 1), line("201", 'W', 3, 2),
                                   line("700", 'M', 3, 2)},
                                  {}, {{"05", 15.5, 15.5}}));
  // The user's printer, as the demo stores its own.
  userPrinterOnBiuro();

  EXPECT_EQ(printJournal(), 0) << errors();
  const std::vector<std::string> file = printed();
  ASSERT_FALSE(file.empty()) << dump();
  // "Drukarka" instead of "Zbiór".
  EXPECT_EQ(run("ADMIN{Enter}1D" + journalKey() + "{Enter}N", "WY KEYB=12"), 0) << errors();
  ASSERT_TRUE(cups.waitIdle());
  const std::string job = cups.read("biuro.out");
  ASSERT_FALSE(job.empty()) << dump();
  std::vector<std::string> queued;
  std::istringstream in(job);
  for (std::string l; std::getline(in, l);) {
    EXPECT_EQ(l.empty() ? '\r' : l.back(), '\r') << "a line without the driver's CR: " << l;
    while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
    const std::size_t feed = l.find('\f');
    if (feed != std::string::npos) l.erase(feed, 1);
    queued.push_back(utf8(l));
  }
  EXPECT_NE(job.find("\f"), std::string::npos);
  EXPECT_EQ(having(queued, "Dokument"), having(file, "Dokument"));
  EXPECT_EQ(having(queued, "RAZEM"), having(file, "RAZEM"));
  EXPECT_EQ(having(queued, "DZIENNIK"), having(file, "DZIENNIK"));
  EXPECT_EQ(having(queued, "Obroty"), having(file, "Obroty"));
}

// The journal written to the print file, then Ctrl+P at the main menu: the
// manager lists WYDRUK.PRN, prints its first page on the user's printer (a raw
// queue of a private print server) and deletes the file.
TEST_F(JournalPrintInZux, CtrlPPrintsAPageOfThePrintFileAndDeletesIt) {
  ASSERT_FALSE(startUpMissing()) << errors();
  KeepPrintServer keep;
  zux::testing::PrivateCups cups;
  ASSERT_TRUE(cups.ready()) << "cupsd did not start";
  ASSERT_TRUE(cups.addQueue("BIURO", "biuro.out"));
  ASSERT_NO_FATAL_FAILURE(journal({line("100", 'W', 12.5, 1), line("700", 'M', 12.5, 1)}, {}, {{"05", 12.5, 12.5}}));
  userPrinterOnBiuro();

  EXPECT_EQ(printJournal(), 0) << errors();
  const std::string file = findNoCase("WYDRUK.PRN");
  ASSERT_FALSE(file.empty()) << dump();
  // The file, "Drukuj strony" from 1 to 1; the file again, "Usuń".
  EXPECT_EQ(run("ADMIN{Enter}{Ctrl+P}{Enter}{Right*2}{Enter}{Enter}1{Enter}{Enter}{Right}{Enter}", "WY KEYB=12"), 0)
      << errors();
  ASSERT_TRUE(cups.waitIdle());
  const std::string job = cups.read("biuro.out");
  EXPECT_NE(job.find("DZIENNIK"), std::string::npos) << dump();
  EXPECT_TRUE(findNoCase("WYDRUK.PRN").empty()) << dump();
}

// The journal of the year's postings ("2 Wydruki ze zbiorów rocznych"): the
// month chosen from the months the year's table holds, its lines only, no
// working/final question; Esc at the month prints nothing.
TEST_F(JournalPrintInZux, TheYearsJournalOfAChosenMonth) {
  ASSERT_FALSE(startUpMissing()) << errors();
  Posting march = line("100", 'W', 3, 1), marchToo = line("700", 'M', 3, 1), april = line("100", 'W', 4, 2),
          aprilToo = line("700", 'M', 4, 2);
  march.mm = marchToo.mm = "03";
  april.mm = aprilToo.mm = "04";
  ASSERT_NO_FATAL_FAILURE(journal({line("100", 'W', 5, 1), line("700", 'M', 5, 1)}, {march, marchToo, april, aprilToo},
                                  {{"03", 3, 3}, {"04", 4, 4}}));
  // "2 Wydruki z dzienników", "1 Dziennik za miesiąc ": the third month offered.
  EXPECT_EQ(run("ADMIN{Enter}1", "WY KEYB=22"), 0) << errors();
  EXPECT_TRUE(shows("Wybierz miesiąc:"_cp)) << dump();
  EXPECT_EQ(run("ADMIN{Enter}1{Down}{Down}{Enter}Z{Enter}" + journalKey() + "N", "WY KEYB=22"), 0) << errors();
  std::vector<std::string> p = printed();
  EXPECT_EQ(having(p, utf8("DZIENNIK \"Dziennik główny\"  za miesiąc marzec/"_cp) + std::to_string(yearNo_)).size(),
            1u)
      << joined(p) << dump();
  EXPECT_EQ(having(p, "Dokument").size(), 2u) << joined(p);
  EXPECT_EQ(pair(amountsOf(having(p, "Obroty do przeniesienia").at(0))), "3.00 3.00") << joined(p);
  EXPECT_EQ(run("ADMIN{Enter}1{Esc}", "WY KEYB=22"), 0) << errors();
  EXPECT_TRUE(having(printed(), "DZIENNIK \"").empty());
}

// A journal without lines in the month (another journal has them): "Brak
// danych do wydruku", and no print file, neither a new one nor over an older
// one, instead of a page of zero sums without the journal's title.
TEST_F(JournalPrintInZux, AJournalWithoutLinesWritesNothing) {
  ASSERT_FALSE(startUpMissing()) << errors();
  Posting other = line("100", 'W', 5, 1), otherToo = line("700", 'M', 5, 1);
  other.journal = otherToo.journal = "KP ";
  ASSERT_NO_FATAL_FAILURE(journal({other, otherToo}, {}, {{"05", 0, 0}}));
  printed();
  EXPECT_EQ(printJournal("{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Brak danych do wydruku")) << dump();
  EXPECT_TRUE(findNoCase("WYDRUK.PRN").empty()) << joined(printFileLines("WYDRUK.PRN"));
  std::ofstream(work_ / "WYDRUK.PRN", std::ios::binary) << "stary\r\n";
  // An older print file of the name: "Kasowanie" (the first button) before the
  // journal is chosen.
  EXPECT_EQ(run("ADMIN{Enter}1Z{Enter}{Enter}" + journalKey() + "{Enter}", "WY KEYB=12"), 0) << errors();
  EXPECT_TRUE(shows("Brak danych do wydruku")) << dump();
  EXPECT_EQ(readFile(work_ / "WYDRUK.PRN"), "stary\r\n");
}

// The same journal sent to a printer ("Drukarka", a raw queue of a private
// print server): "Brak danych do wydruku" and no job, not a page of zero sums.
TEST_F(JournalPrintInZux, AJournalWithoutLinesSendsNoJob) {
  ASSERT_FALSE(startUpMissing()) << errors();
  KeepPrintServer keep;
  zux::testing::PrivateCups cups;
  ASSERT_TRUE(cups.ready()) << "cupsd did not start";
  ASSERT_TRUE(cups.addQueue("BIURO", "biuro.out"));
  Posting other = line("100", 'W', 5, 1), otherToo = line("700", 'M', 5, 1);
  other.journal = otherToo.journal = "KP ";
  ASSERT_NO_FATAL_FAILURE(journal({other, otherToo}, {}, {{"05", 0, 0}}));
  userPrinterOnBiuro();
  EXPECT_EQ(run("ADMIN{Enter}1D" + journalKey() + "{Enter}", "WY KEYB=12"), 0) << errors();
  EXPECT_TRUE(shows("Brak danych do wydruku")) << dump();
  ASSERT_TRUE(cups.waitIdle());
  EXPECT_EQ(cups.read("biuro.out"), "");
}
