// The JPK_KR audit file written by JPKFK over a ledger year, through its
// forms: the file validated against the official schema and read back, its
// sums compared with the year's postings as an independent reader
// (python3-dbf) sees them, the faults the file once had mended,
// and the bad input of each step.
#include "jpk_fixture.hpp"
#include "posting_sums.hpp"

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "platform/os/files.hpp"
#include "statutory/jpk_driver.hpp"
#include "support/fork_child.hpp"

namespace zux::statutory::test {
namespace {

class Jpk : public JpkTest {
 protected:
  // The first quarter of two journals, on accounts of the fixture's plan.
  void quarter() {
    post({line("01", "DZ ", 1, "FV/1", 1, 'W', "201", 1230.5), line("01", "DZ ", 1, "FV/1", 2, 'M', "700", 1230.5),
          line("02", "KP ", 1, "KP/1", 1, 'W', "100", 200), line("02", "KP ", 1, "KP/1", 2, 'M', "201", 200),
          line("03", "DZ ", 1, "FV/2", 1, 'W', "401", 99.99), line("03", "DZ ", 1, "FV/2", 2, 'M', "100", 99.99)});
  }
  // Writes the file of the quarter and checks that it validates; its root.
  Node written(const std::string& keysTyped, const std::string& name) {
    EXPECT_TRUE(run(keysTyped));
    EXPECT_TRUE(said("Koniec generowania JPK")) << ::testing::PrintToString(alerts) << screenText();
    SchemaCheck v = validateJpkKr(JpkTest::written(name));
    EXPECT_TRUE(v.valid) << v.errors;
    return readXml(JpkTest::written(name));
  }
  // The file's words of one section, every element in it.
  static std::vector<const Node*> section(const Node& root, const std::string& name) { return root.all(name); }
};

TEST_F(Jpk, TheFirstQuarterValidatesUnderTheSchemasNamespaces) {
  ZUX_NEED_SCHEMAS();
  quarter();
  Node root = written(keys("202601", "202603", "Q1.XML"), "Q1.XML");
  EXPECT_EQ(root.name, "tns:JPK");
  const std::string file = zux::testing::readFile(JpkTest::written("Q1.XML"));
  for (const char* ns : {"xmlns:tns=\"http://jpk.mf.gov.pl/wzor/2016/03/09/03091/\"",
                         "xmlns:etd=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/\"",
                         "xmlns:kck=\"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2013/05/23/eD/KodyCECHKRAJOW/\""})
    EXPECT_NE(file.find(ns), std::string::npos) << ns;
  // One element a line, each line ending CR LF.
  EXPECT_EQ(file.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tns:JPK ", 0), 0u);
  EXPECT_EQ(file.find("\n"), file.find("\r\n") + 1);
  EXPECT_EQ(file.find("><tns:"), std::string::npos);
  const Node& head = root.children.at(0);
  EXPECT_EQ(head["tns:DataOd"], "2026-01-01");
  EXPECT_EQ(head["tns:DataDo"], "2026-03-31");
  EXPECT_EQ(head["tns:KodUrzedu"], "1435");
  EXPECT_EQ(section(root, "tns:Dziennik").size(), 6u);
  EXPECT_EQ(section(root, "tns:KontoZapis").size(), 6u);
  // Every account of the chart: the fixture's five.
  EXPECT_EQ(section(root, "tns:ZOiS").size(), 5u);
  // Nothing left beside the file.
  EXPECT_EQ(filesInFolder(), std::vector<std::string>{"Q1.XML"});
}

// The closing period as the last month: the date is the last day of the 12th
// fiscal month, and the closing turnovers and entries are in.
TEST_F(Jpk, ARangeEndingInTheClosingPeriodEndsOnTheTwelfthMonthsLastDay) {
  ZUX_NEED_SCHEMAS();
  struct Case {
    const char* start;  // MEMMC
    const char *from, *to, *dataDo;
    const char* lastMonth;  // MM of the 12th fiscal month
    int year;
  } cases[] = {{"202601", "202601", "202613", "2026-12-31", "12", 2026},
               {"202607", "202607", "202613", "2027-06-30", "12", 2027}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    alerts.clear();
    if (n > 0) xbase::workspace().closeAll();
    settings({{"MEMMC", Value(c.start)}, {"MEMMM", Value("13")}});
    const std::string lp = std::to_string(++n);
    post({line("01", "DZ ", n, ("FV/" + lp).c_str(), 1, 'W', "100", 10), line("01", "DZ ", n, ("FV/" + lp).c_str(), 2, 'M', "700", 10),
          line(c.lastMonth, "DZ ", n, ("FV/12" + lp).c_str(), 1, 'W', "100", 5, "Grudzien", 20, c.year),
          line(c.lastMonth, "DZ ", n, ("FV/12" + lp).c_str(), 2, 'M', "700", 5, "Grudzien", 20, c.year),
          line("13", "DZ ", n, ("PK/Z" + lp).c_str(), 1, 'W', "700", 15, "Zamkniecie", 31, c.year),
          line("13", "DZ ", n, ("PK/Z" + lp).c_str(), 2, 'M', "860", 15, "Zamkniecie", 31, c.year)});
    const std::string name = "Z" + lp + ".XML";
    Node root = written(keys(c.from, c.to, name), name);
    EXPECT_EQ(root.children.at(0)["tns:DataDo"], c.dataDo);
    int closing = 0;
    for (const Node* d : section(root, "tns:Dziennik")) closing += d->operator[]("tns:NrDowoduKsiegowego") == "PK/Z" + lp;
    EXPECT_EQ(closing, 2);
    for (const Node* z : section(root, "tns:ZOiS"))
      if (z->operator[]("tns:KodKonta") == "700") {
        // Each case adds its closing debit of 15 and its credits of 10 and 5.
        EXPECT_EQ(grosze(z->operator[]("tns:ObrotyWinienNarast")), 1500 * n);
        EXPECT_EQ(grosze(z->operator[]("tns:ObrotyMaNarast")), 1500 * n);
      }
  }
}

// The ZOiS section for a one-month range: that month's turnovers, the
// cumulative ones from the first month with the opening balance, the balance
// on one side, the account's kind, and names where the tables have none.
TEST_F(Jpk, TheChartSectionOfOneMonth) {
  ZUX_NEED_SCHEMAS();
  account("100", "Kasa", {{"BOWN", 100}, {"WN01", 10}, {"WN02", 20}, {"MA02", 5}, {"WN03", 1000}});
  account("201", "Rozrachunki z odbiorcami", {{"BOMA", 50}, {"WN02", 50}});
  account("700", "Sprzedaż"_cp, {{"MA01", 0.01}, {"MA02", 300}});
  account("976", "Zobowiązania warunkowe"_cp, {{"WN02", 7}}, true);
  account("555001", "Konto spoza planu", {{"WN02", 1}});
  account("401", "", {{"MA02", 1}});
  account("", "Puste", {});
  account(" ", "Puste drugie", {});
  ledger.postings(true, {line("02", "DZ ", 1, "FV/1", 1, 'W', "100", 20), line("02", "DZ ", 1, "FV/1", 2, 'M', "700", 20)});
  Node root = written(keys("202602", "202602", "M2.XML"), "M2.XML");
  // The empty accounts are said once and left out.
  EXPECT_EQ(std::count(alerts.begin(), alerts.end(),
                       "W KSO znaleziono puste konto.;Prawdopodobnie wynika to z błędu w bazie FK.;Proszę zweryfikować dane."_cp),
            1);
  struct Row {
    const char *konto, *opis, *typ, *kategoria, *opisKategorii;
    const char *bo[2], *obroty[2], *narast[2], *saldo[2];
  } rows[] = {
      {"100", "Kasa", "Bilansowe", "100", "Kasa", {"100.00", "0.00"}, {"20.00", "5.00"}, {"130.00", "5.00"}, {"125.00", "0.00"}},
      {"201", "Rozrachunki z odbiorcami", "Bilansowe,Rozliczeniowe", "201", "Rozrachunki z odbiorcami",
       {"0.00", "50.00"}, {"50.00", "0.00"}, {"50.00", "50.00"}, {"0.00", "0.00"}},
      {"401", "401", "Bilansowe", "401", "Zuzycie materialow", {"0.00", "0.00"}, {"0.00", "1.00"}, {"0.00", "1.00"}, {"0.00", "1.00"}},
      // Named as the books name it: the default structure outside the plan.
      {"555-00-1", "Konto spoza planu", "Bilansowe", "555", "555", {"0.00", "0.00"}, {"1.00", "0.00"}, {"1.00", "0.00"}, {"1.00", "0.00"}},
      {"700", "Sprzeda\xc5\xbc", "Bilansowe", "700", "Sprzedaz", {"0.00", "0.00"}, {"0.00", "300.00"}, {"0.00", "300.01"}, {"0.00", "300.01"}},
      {"976", "Zobowi\xc4\x85zania warunkowe", "Pozabilansowe", "976", "Zobowiazania warunkowe", {"0.00", "0.00"}, {"7.00", "0.00"}, {"7.00", "0.00"}, {"7.00", "0.00"}},
  };
  std::vector<const Node*> zois = section(root, "tns:ZOiS");
  ASSERT_EQ(zois.size(), std::size(rows));
  for (std::size_t i = 0; i < zois.size(); ++i) {
    const Node& z = *zois[i];
    const Row& r = rows[i];
    SCOPED_TRACE(r.konto);
    EXPECT_EQ(z.attributes.at("typ"), "G");
    EXPECT_EQ(z["tns:KodKonta"], r.konto);
    EXPECT_EQ(z["tns:OpisKonta"], r.opis);
    EXPECT_EQ(z["tns:TypKonta"], r.typ);
    EXPECT_EQ(z["tns:KodZespolu"], std::string(1, r.konto[0]));
    EXPECT_EQ(z["tns:OpisZespolu"], std::string(1, r.konto[0]));
    EXPECT_EQ(z["tns:KodKategorii"], r.kategoria);
    EXPECT_EQ(z["tns:OpisKategorii"], r.opisKategorii);
    EXPECT_EQ(z["tns:BilansOtwarciaWinien"], r.bo[0]);
    EXPECT_EQ(z["tns:BilansOtwarciaMa"], r.bo[1]);
    EXPECT_EQ(z["tns:ObrotyWinien"], r.obroty[0]);
    EXPECT_EQ(z["tns:ObrotyMa"], r.obroty[1]);
    EXPECT_EQ(z["tns:ObrotyWinienNarast"], r.narast[0]);
    EXPECT_EQ(z["tns:ObrotyMaNarast"], r.narast[1]);
    EXPECT_EQ(z["tns:SaldoWinien"], r.saldo[0]);
    EXPECT_EQ(z["tns:SaldoMa"], r.saldo[1]);
  }
}

TEST_F(Jpk, TheEntrySectionsAddUpToTheYearsPostingsOfTheRange) {
  ZUX_NEED_SCHEMAS();
  // Months 1, 3 and 4: the range 2 to 3 begins with a month without entries.
  std::vector<zux::testing::Posting> rows;
  const double amounts[] = {0.01, 1234567.89, 0.1, 0.2, 999.99, 7};
  int lp = 0;
  for (const char* mm : {"01", "03", "04"})
    for (double a : amounts) {
      ++lp;
      const std::string nr = "D/" + std::to_string(lp);
      rows.push_back(line(mm, lp % 2 ? "DZ " : "KP ", lp, nr.c_str(), 1, 'W', "100", a));
      rows.push_back(line(mm, lp % 2 ? "DZ " : "KP ", lp, nr.c_str(), 2, 'M', "700", a));
    }
  post(rows);
  Node root = written(keys("202602", "202603", "S.XML"), "S.XML");
  const auto [n, wn, ma, chartWn, chartMa] = postingSums(root_.str(), ledger.host(ledger.dataFolder()), 2, 3);
  ASSERT_EQ(n, 12);

  std::vector<const Node*> journal = section(root, "tns:Dziennik");
  ASSERT_EQ(journal.size(), std::size_t(n));
  long long sum = 0;
  for (std::size_t i = 0; i < journal.size(); ++i) {
    EXPECT_EQ((*journal[i])["tns:LpZapisuDziennika"], std::to_string(i + 1));
    sum += grosze((*journal[i])["tns:DziennikKwotaOperacji"]);
  }
  EXPECT_EQ(sum, wn + ma);
  const Node& journalCtrl = *section(root, "tns:DziennikCtrl").at(0);
  EXPECT_EQ(journalCtrl["tns:LiczbaWierszyDziennika"], std::to_string(n));
  EXPECT_EQ(grosze(journalCtrl["tns:SumaKwotOperacji"]), wn + ma);
  // By journal: every DZ entry before the KP ones.
  EXPECT_EQ((*journal.front())["tns:OpisDziennika"], "Dziennik glowny");
  EXPECT_EQ((*journal.back())["tns:OpisDziennika"], "Kasa przyjecia");

  std::vector<const Node*> entries = section(root, "tns:KontoZapis");
  ASSERT_EQ(entries.size(), std::size_t(n));
  long long debits = 0, credits = 0;
  for (const Node* e : entries) {
    debits += grosze((*e)["tns:KwotaWinien"]);
    credits += grosze((*e)["tns:KwotaMa"]);
  }
  EXPECT_EQ(debits, wn);
  EXPECT_EQ(credits, ma);
  const Node& entriesCtrl = *section(root, "tns:KontoZapisCtrl").at(0);
  EXPECT_EQ(entriesCtrl["tns:LiczbaWierszyKontoZapisj"], std::to_string(n));
  EXPECT_EQ(grosze(entriesCtrl["tns:SumaWinien"]), wn);
  EXPECT_EQ(grosze(entriesCtrl["tns:SumaMa"]), ma);
  // The first entry is month 3's first document; a debit and a credit line.
  EXPECT_EQ((*entries[0])["tns:KodKontaWinien"], "100");
  EXPECT_EQ((*entries[0])["tns:KodKontaMa"], "");
  EXPECT_EQ((*entries[0])["tns:KwotaMa"], "0.00");
  EXPECT_EQ((*entries[1])["tns:KodKontaWinien"], "");
  EXPECT_EQ((*entries[1])["tns:KwotaWinien"], "0.00");
  EXPECT_EQ((*entries[1])["tns:KodKontaMa"], "700");
}

TEST_F(Jpk, EntryNumbersCarryTheMonthWhenJournalsAreNumberedByMonth) {
  struct Case {
    const char* numbering;
    const char* expected;
  } cases[] = {{"M", "DZ /2026/03/    12/     2"}, {"R", "DZ /    12/     2"}};
  ledger.postings(true, {line("03", "DZ ", 12, "FV/1", 1, 'W', "100", 1), line("03", "DZ ", 12, "FV/1", 2, 'M', "700", 1)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbering);
    settings({{"MEMNUMDZ", Value(c.numbering)}});
    const std::string name = std::string(c.numbering) + ".XML";
    ASSERT_TRUE(run(keys("202603", "202603", name)));
    Node root = readXml(JpkTest::written(name));
    EXPECT_EQ((*section(root, "tns:Dziennik").at(1))["tns:NrZapisuDziennika"], c.expected);
    EXPECT_EQ((*section(root, "tns:KontoZapis").at(1))["tns:NrZapisu"], c.expected);
  }
}

// "korekta" writes the one purpose JPK_KR(1) knows, 1.
TEST_F(Jpk, ACorrectionIsWrittenAsTheFirstDelivery) {
  ZUX_NEED_SCHEMAS();
  quarter();
  // The purpose's radio buttons are the 18th and 19th fields of the form.
  Node root = written("{PgDn}{Down*18}{Space}{PgDn}{Down}{Ctrl+Y}K.XML{Enter}", "K.XML");
  EXPECT_EQ(root.children.at(0)["tns:CelZlozenia"], "1");
}

TEST_F(Jpk, AnEmptyRegonIsLeftOut) {
  ZUX_NEED_SCHEMAS();
  quarter();
  Node root = written("{PgDn}{Down*4}{Ctrl+Y}{PgDn}{Down}{Ctrl+Y}R.XML{Enter}", "R.XML");
  const Node& id = *root.all("tns:Podmiot1").at(0)->all("tns:IdentyfikatorPodmiotu").at(0);
  EXPECT_FALSE(id.has("etd:REGON"));
  EXPECT_EQ(id["etd:NIP"], "5261234567");
}

// Texts and dates the schema requires are never empty: the account's code,
// the journal's code, "-", the line's other dates; an empty description of an
// account entry is left out.
TEST_F(Jpk, RequiredTextsAndDatesThatTheTablesLeaveEmptyAreFilled) {
  ZUX_NEED_SCHEMAS();
  std::vector<zux::testing::Posting> rows = {line("02", "XX ", 1, "", 1, 'W', "100", 3, ""),
                                             line("02", "XX ", 1, "", 2, 'M', "700", 3, "")};
  rows[0].dataDow = {};
  rows[1].dataDow = rows[1].dataK = {};
  ledger.postings(true, rows);
  Node root = written(keys("202602", "202602", "E.XML"), "E.XML");
  for (const Node* d : section(root, "tns:Dziennik")) {
    EXPECT_EQ((*d)["tns:OpisDziennika"], "XX");
    EXPECT_EQ((*d)["tns:NrDowoduKsiegowego"], "-");
    EXPECT_EQ((*d)["tns:OpisOperacji"], "-");
    EXPECT_EQ((*d)["tns:KodOperatora"], "-");
  }
  const std::vector<const Node*> journal = section(root, "tns:Dziennik");
  ASSERT_EQ(journal.size(), 2u);
  for (const char* date : {"tns:DataOperacji", "tns:DataDowodu", "tns:DataKsiegowania"}) {
    EXPECT_EQ((*journal[0])[date], "2026-02-10") << date;
    EXPECT_EQ((*journal[1])[date], "2026-02-28") << date;
  }
  for (const Node* e : section(root, "tns:KontoZapis")) {
    EXPECT_FALSE(e->has("tns:OpisZapisuWinien"));
    EXPECT_FALSE(e->has("tns:OpisZapisuMa"));
  }
}

// A description is trimmed of blanks and of the bytes the file drops (box
// lines, control bytes) at both ends, but not of a tab or a line end; one that
// holds nothing else is a required "-" in the journal and left out of the
// account entries.
TEST_F(Jpk, DescriptionsOfBlanksAndDroppedBytes) {
  ZUX_NEED_SCHEMAS();
  struct Case {
    std::string tresc;
    const char* shown;  // nullptr: nothing but blanks
  } cases[] = {
      {"  \xcd\xcd \xba\x01\xff", nullptr},
      {"\t", nullptr},
      {" \r\n ", nullptr},
      {"\xcd ab\xcd c \x01\x7f", "ab c \x7f"},
      {"\xb0\xfe  Zap\x88" "ata\xdf ", "Zap\xc5\x82" "ata"},
      {"\xcd\tx\xcd", "\tx"},
      {"-", "-"},
  };
  std::vector<zux::testing::Posting> rows;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string nrdow = "D" + std::to_string(i + 1);
    rows.push_back(line("02", "DZ ", int(i + 1), nrdow.c_str(), 1, 'W', "100", 3, cases[i].tresc.c_str()));
    rows.push_back(line("02", "DZ ", int(i + 1), nrdow.c_str(), 2, 'M', "700", 3, cases[i].tresc.c_str()));
  }
  ledger.postings(true, rows);
  Node root = written(keys("202602", "202602", "B.XML"), "B.XML");
  const std::vector<const Node*> journal = section(root, "tns:Dziennik");
  const std::vector<const Node*> entries = section(root, "tns:KontoZapis");
  ASSERT_EQ(journal.size(), 2 * std::size(cases));
  ASSERT_EQ(entries.size(), 2 * std::size(cases));
  for (std::size_t i = 0; i < 2 * std::size(cases); ++i) {
    const Case& c = cases[i / 2];
    SCOPED_TRACE(i);
    EXPECT_EQ((*journal[i])["tns:OpisOperacji"], c.shown ? c.shown : "-");
    const char* opis = i % 2 == 0 ? "tns:OpisZapisuWinien" : "tns:OpisZapisuMa";
    EXPECT_EQ(entries[i]->has(opis), c.shown != nullptr);
    if (c.shown) {
      EXPECT_EQ((*entries[i])[opis], c.shown);
    }
  }
}

TEST_F(Jpk, ARangeWithoutEntriesWritesNothing) {
  quarter();
  // Only the range is read: no firm form, no file name.
  EXPECT_FALSE(run("202605{Enter}202606{Enter}"));
  EXPECT_TRUE(said("Brak zapisów księgowych w wybranym zakresie miesięcy.;Plik JPK nie został utworzony."_cp));
  EXPECT_FALSE(said("Koniec generowania JPK"));
  EXPECT_TRUE(filesInFolder().empty());
}

// The n-th piece written to the file fails, or its sync or rename.
int gPieces = 0, gFailAt = 0;
os::WriteStep gFailing = os::WriteStep::write;
int failing(os::WriteStep step) {
  if (step != gFailing) return 0;
  return step != os::WriteStep::write || ++gPieces == gFailAt ? ENOSPC : 0;
}

TEST_F(Jpk, AFailedWriteLeavesNoFileAndNoEndMessage) {
  // Enough entries for the file to go out in several pieces.
  std::vector<zux::testing::Posting> rows;
  for (int i = 1; i <= 1500; ++i) {
    const std::string nr = "D/" + std::to_string(i);
    rows.push_back(line("02", "DZ ", i, nr.c_str(), 1, 'W', "100", i));
    rows.push_back(line("02", "DZ ", i, nr.c_str(), 2, 'M', "700", i));
  }
  ledger.postings(true, rows);
  struct Case {
    os::WriteStep step;
    int failAt;
  } cases[] = {{os::WriteStep::write, 2}, {os::WriteStep::sync, 0}, {os::WriteStep::rename, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.step));
    alerts.clear();
    gPieces = 0;
    gFailAt = c.failAt;
    gFailing = c.step;
    os::setWriteFault(&failing);
    const bool ok = run(keys("202602", "202602", "F.XML"));
    os::setWriteFault(nullptr);
    EXPECT_FALSE(ok);
    if (c.step == os::WriteStep::write) {
      EXPECT_GE(gPieces, 2);
    }
    EXPECT_TRUE(saidStart("Błąd zapisu zbioru \\RV\\JPK\\F.XML (kod "_cp)) << (alerts.empty() ? "" : alerts.back());
    EXPECT_FALSE(said("Koniec generowania JPK"));
    EXPECT_TRUE(filesInFolder().empty());
  }
}

TEST_F(Jpk, EachRangeMessage) {
  quarter();
  struct Case {
    const char* start;
    const char *from, *to;
    std::string message;
  } cases[] = {
      {"202601", "202603", "202602", "Miesiąc końcowy nie może być mniejszy niż miesiąc początkowy."_cp},
      {"202601", "202601", "202701", "Miesiąc końcowy przekracza rok obrachunkowy."_cp},
      {"202601", "202601", "202614", "Miesiąc końcowy przekracza rok obrachunkowy."_cp},
      {"202601", "202701", "202613", "Miesiąc początkowy przekracza rok obrachunkowy."_cp},
      {"202601", "202512", "202603",
       "Błędnie ustawiony miesiąc księgowy.;Miesiąc księgowy jest wcześniejszy od początku roku księgowego."_cp},
      {"202601", "202600", "202603",
       "Błędnie ustawiony miesiąc księgowy.;Miesiąc księgowy jest wcześniejszy od początku roku księgowego."_cp},
      // The schema's dates end with 2030.
      {"203007", "203007", "203101", "Plik JPK_KR obejmuje daty najpóźniej do 31.12.2030."_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + "-" + c.to);
    alerts.clear();
    settings({{"MEMMC", Value(c.start)}, {"MEMMM", Value("01")}});
    EXPECT_FALSE(run(std::string(c.from) + "{Enter}" + c.to + "{Enter}{Esc}"));
    EXPECT_TRUE(said(c.message)) << (alerts.empty() ? "nothing said" : text::toUtf8(alerts.front()));
    EXPECT_FALSE(said("Koniec generowania JPK"));
    EXPECT_TRUE(filesInFolder().empty());
  }
}

TEST_F(Jpk, EscInEachStepEndsWithoutAFileOrAMessage) {
  quarter();
  for (const char* typed : {"{Esc}", "{PgDn}{Esc}", "{PgDn}{PgDn}{Esc}"}) {
    SCOPED_TRACE(typed);
    alerts.clear();
    EXPECT_FALSE(run(typed));
    EXPECT_TRUE(alerts.empty()) << text::toUtf8(alerts.front());
    EXPECT_TRUE(filesInFolder().empty());
  }
}

TEST_F(Jpk, ATableThatCannotBeOpenedEndsTheExportBeforeItsForms) {
  quarter();
  zux::testing::Holder other([] { return data::OPENKSO(false, std::nullopt, "X"); });
  ASSERT_TRUE(other.took());
  // No keys: a form shown would end the test.
  EXPECT_FALSE(run(""));
  EXPECT_FALSE(said("Koniec generowania JPK"));
  EXPECT_TRUE(filesInFolder().empty());
}

// Texts with the characters XML escapes, Polish letters and box characters, in
// the firm's name typed in the form and in the entries.
TEST_F(Jpk, TextsWithMarkupCharactersPolishLettersAndBoxLines) {
  ZUX_NEED_SCHEMAS();
  const std::string tresc = "Zakup \"A&B\" <x> 'ok' ══ załóż"_cp;
  ledger.postings(true, {line("02", "DZ ", 1, "F&1", 1, 'W', "100", 3, tresc.c_str()),
                         line("02", "DZ ", 1, "F&1", 2, 'M', "700", 3, tresc.c_str())});
  Node root = written("202602{Enter}202602{Enter}{Down}{Ctrl+Y}Kowalski & Syn <\xc4\x85> \xe2\x95\x90{PgDn}{Down}{Ctrl+Y}T.XML{Enter}",
                      "T.XML");
  const std::string file = zux::testing::readFile(JpkTest::written("T.XML"));
  EXPECT_NE(file.find("<etd:PelnaNazwa>Kowalski &amp; Syn &lt;\xc4\x85&gt;"), std::string::npos);
  const Node& id = *root.all("tns:Podmiot1").at(0)->all("tns:IdentyfikatorPodmiotu").at(0);
  EXPECT_EQ(id["etd:PelnaNazwa"].substr(0, 19), "Kowalski & Syn <\xc4\x85>");
  EXPECT_EQ(id["etd:PelnaNazwa"].find("\xe2\x95\x90"), std::string::npos);
  const Node& d = *section(root, "tns:Dziennik").at(0);
  EXPECT_EQ(d["tns:OpisOperacji"], "Zakup \"A&B\" <x> 'ok'  za\xc5\x82\xc3\xb3\xc5\xbc");
  EXPECT_NE(file.find("<tns:OpisOperacji>Zakup &quot;A&amp;B&quot; &lt;x&gt; 'ok'  za\xc5\x82"), std::string::npos);
  EXPECT_EQ(d["tns:NrDowoduKsiegowego"], "F&1");
}

// Amounts with grosze and negative ones, names with the characters XML
// escapes and Polish letters, and a description as long as its field, each as
// the file's bytes hold it.
TEST_F(Jpk, AmountsNamesAndAFieldLongDescriptionAsTheFileHoldsThem) {
  ZUX_NEED_SCHEMAS();
  account("201", "Odbiorcy \"Łódź&Żary\" <kraj>"_cp, {{"BOWN", 0.05}, {"WN02", -12.34}});
  std::string longText;
  while (longText.size() < 300) longText += "Żółć & <gęś> "_cp;
  ledger.postings(true, {line("02", "DZ ", 1, "F&1", 1, 'W', "201", -12.34, longText.c_str()),
                         line("02", "DZ ", 1, "F&1", 2, 'M', "700", -12.34, longText.c_str()),
                         line("02", "DZ ", 2, "F/2", 1, 'W', "100", 1234567.89, "x"),
                         line("02", "DZ ", 2, "F/2", 2, 'M', "201", 1234567.89, "x")});
  Node root = written(keys("202602", "202602", "K.XML"), "K.XML");
  const std::string file = zux::testing::readFile(JpkTest::written("K.XML"));
  for (const char* bytes : {"<tns:OpisKonta>Odbiorcy &quot;\xc5\x81\xc3\xb3" "d\xc5\xba&amp;\xc5\xbb" "ary&quot; &lt;kraj&gt;</tns:OpisKonta>\r\n",
                            "<tns:BilansOtwarciaWinien>0.05</tns:BilansOtwarciaWinien>\r\n",
                            "<tns:ObrotyWinien>-12.34</tns:ObrotyWinien>\r\n", "<tns:SaldoMa>12.29</tns:SaldoMa>\r\n",
                            "<tns:DziennikKwotaOperacji>-12.34</tns:DziennikKwotaOperacji>\r\n",
                            "<tns:DziennikKwotaOperacji>1234567.89</tns:DziennikKwotaOperacji>\r\n",
                            "<tns:SumaKwotOperacji>2469111.10</tns:SumaKwotOperacji>\r\n",
                            "<tns:NrDowoduKsiegowego>F&amp;1</tns:NrDowoduKsiegowego>\r\n",
                            "<tns:KwotaWinien>-12.34</tns:KwotaWinien>\r\n",
                            "<tns:SumaWinien>1234555.55</tns:SumaWinien>\r\n<tns:SumaMa>1234555.55</tns:SumaMa>\r\n"})
    EXPECT_NE(file.find(bytes), std::string::npos) << bytes;
  // The description as the table holds it, whole, in both entry sections.
  ASSERT_TRUE(data::OPENOR());
  xbase::Area& postings = *xbase::workspace().find("OBRROCZ");
  postings.goTop();
  const std::string stored = text::toUtf8(text::trim(postings.get("TRESC").text()));
  xbase::workspace().closeAll();
  ASSERT_GE(stored.size(), 40u);
  EXPECT_EQ(section(root, "tns:Dziennik").at(0)->operator[]("tns:OpisOperacji"), stored);
  EXPECT_EQ(section(root, "tns:KontoZapis").at(0)->operator[]("tns:OpisZapisuWinien"), stored);
  EXPECT_NE(file.find("<tns:OpisOperacji>\xc5\xbb\xc3\xb3\xc5\x82\xc4\x87 &amp; &lt;g\xc4\x99\xc5\x9b&gt; "), std::string::npos);
}

TEST_F(Jpk, AFolderThatCannotTakeTheFileIsRefusedAndAnotherChosen) {
  quarter();
  root_.write("PLIK", "a file, not a folder");
  struct Case {
    const char* folder;
  } cases[] = {{"\\RV\\BRAK\\"}, {"\\PLIK\\"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    alerts.clear();
    // The refused folder, then the form again with the firm's folder.
    EXPECT_TRUE(run(std::string("{PgDn}{PgDn}{Ctrl+Y}") + c.folder + "{Down}{Ctrl+Y}A.XML{Enter}" +
                    "{Ctrl+Y}\\RV\\JPK\\{Down}{Ctrl+Y}A.XML{Enter}"));
    EXPECT_TRUE(said("Nie można utworzyć zbioru "_cp + c.folder +
                     "A.XML.;Sprawdź, czy katalog istnieje i czy wolno w nim zapisywać."_cp));
    EXPECT_TRUE(said("Koniec generowania JPK"));
    answers = {1};  // the next run replaces the file
  }
  EXPECT_TRUE(said("Zbiór \\RV\\JPK\\A.XML już istnieje.;Czy zastąpić go nowym?"_cp));
  EXPECT_EQ(filesInFolder(), std::vector<std::string>{"A.XML"});
}

TEST_F(Jpk, AnExistingFileIsKeptWhenTheUserSaysNo) {
  quarter();
  const std::string old = root_.write("RV/JPK/A.XML", "old");
  answers = {2};
  EXPECT_FALSE(run(keys("202601", "202603", "A.XML") + "{Esc}"));
  EXPECT_TRUE(said("Zbiór \\RV\\JPK\\A.XML już istnieje.;Czy zastąpić go nowym?"_cp));
  EXPECT_EQ(zux::testing::readFile(old), "old");
}

// What the firm's form refuses: each field's value the schema does not take.
TEST_F(Jpk, TheFirmFormRefusesWhatTheSchemaDoesNotTake) {
  quarter();
  const std::string required = "Pole musi być wypełnione!"_cp;
  const std::string nip = "Błędny NIP. Podaj 10 cyfr (myślniki są pomijane)."_cp;
  auto tooLong = [](int n) { return "Za długi tekst: najwyżej "_cp + std::to_string(n) + " znaków."_cp; };
  struct Case {
    int field;  // its position in the form
    std::string typed, message;
  } cases[] = {
      {0, "", required},
      {0, "123-456", nip},
      {0, "0123456789", nip},
      {0, "1003456789", nip},
      {1, "", required},
      {4, "12345", "Błędny REGON. Podaj 9 lub 14 cyfr (myślniki są pomijane)."_cp},
      {5, "DE", "Adres w pliku JPK_KR musi być adresem w Polsce: kod kraju PL."_cp},
      {6, std::string(37, 'w'), tooLong(36)},
      {7, std::string(37, 'p'), tooLong(36)},
      {8, "", required},
      {10, "123456789A", tooLong(9)},
      {12, std::string(57, 'm'), tooLong(56)},
      {13, "00-001 WA", tooLong(8)},
      {14, std::string(57, 'p'), tooLong(56)},
      {16, "9999", "Nieznany kod urzędu skarbowego: 9999."_cp},
      {19, "", required},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
    alerts.clear();
    // Name lines 2 and 3 are blanked with the first to leave the name empty.
    std::string typed = c.field == 1 ? "{Ctrl+Y}{Down}{Ctrl+Y}{Down}{Ctrl+Y}{Up}{Up}" : c.typed;
    const std::string down = c.field ? "{Down*" + std::to_string(c.field) + "}" : "";
    EXPECT_FALSE(run("{PgDn}" + down + "{Ctrl+Y}" + typed + "{PgDn}{Esc}"));
    EXPECT_TRUE(said(c.message)) << (alerts.empty() ? "nothing said" : text::toUtf8(alerts.front()));
    EXPECT_TRUE(filesInFolder().empty());
  }
}

// Two closed months in the year's postings and the open month in the month's:
// each entry section holds all three, the journal section journal by journal
// with the months in order, and its sums are those of both tables and of the
// chart's turnovers. The open month alone has its file too.
TEST_F(Jpk, TheOpenMonthIsInEveryEntrySection) {
  ZUX_NEED_SCHEMAS();
  std::vector<zux::testing::Posting> closed, open;
  int lp = 0;
  for (const char* mm : {"01", "02", "03"})
    for (const char* journal : {"KP ", "DZ "}) {
      ++lp;
      const std::string nr = "D/" + std::to_string(lp);
      const double amount = 100.01 * lp;
      auto& rows = std::string(mm) == "03" ? open : closed;
      rows.push_back(line(mm, journal, lp, nr.c_str(), 1, 'W', "100", amount));
      rows.push_back(line(mm, journal, lp, nr.c_str(), 2, 'M', "700", amount));
    }
  post(closed);
  post(open, false);
  Node root = written(keys("202601", "202603", "Q.XML"), "Q.XML");
  const auto [n, wn, ma, chartWn, chartMa] = postingSums(root_.str(), ledger.host(ledger.dataFolder()), 1, 3);
  ASSERT_EQ(n, 12);

  const std::vector<const Node*> journal = section(root, "tns:Dziennik");
  ASSERT_EQ(journal.size(), std::size_t(n));
  // Journal by journal (DZ before KP), each month after the one before.
  std::string order;
  long long sum = 0;
  for (const Node* e : journal) {
    order += (*e)["tns:OpisDziennika"].substr(0, 1) + (*e)["tns:DataKsiegowania"].substr(5, 2) + " ";
    sum += grosze((*e)["tns:DziennikKwotaOperacji"]);
  }
  EXPECT_EQ(order, "D01 D01 D02 D02 D03 D03 K01 K01 K02 K02 K03 K03 ");
  EXPECT_EQ(sum, wn + ma);
  EXPECT_EQ(grosze((*section(root, "tns:DziennikCtrl").at(0))["tns:SumaKwotOperacji"]), wn + ma);

  const std::vector<const Node*> entries = section(root, "tns:KontoZapis");
  ASSERT_EQ(entries.size(), std::size_t(n));
  const Node& entriesCtrl = *section(root, "tns:KontoZapisCtrl").at(0);
  EXPECT_EQ(entriesCtrl["tns:LiczbaWierszyKontoZapisj"], std::to_string(n));
  EXPECT_EQ(grosze(entriesCtrl["tns:SumaWinien"]), wn);
  EXPECT_EQ(grosze(entriesCtrl["tns:SumaMa"]), ma);

  long long turnoverWn = 0, turnoverMa = 0;
  for (const Node* z : section(root, "tns:ZOiS")) {
    turnoverWn += grosze((*z)["tns:ObrotyWinien"]);
    turnoverMa += grosze((*z)["tns:ObrotyMa"]);
  }
  EXPECT_EQ(turnoverWn, wn);
  EXPECT_EQ(turnoverMa, ma);
  EXPECT_EQ(turnoverWn, chartWn);
  EXPECT_EQ(turnoverMa, chartMa);

  // The open month alone.
  alerts.clear();
  Node month = written(keys("202603", "202603", "M.XML"), "M.XML");
  EXPECT_EQ(section(month, "tns:Dziennik").size(), open.size());
  EXPECT_EQ(section(month, "tns:KontoZapis").size(), open.size());
  EXPECT_EQ((*section(month, "tns:KontoZapis").at(0))["tns:KwotaWinien"], "500.05");
}

// A file of an export killed half way stays under its temporary name beside
// the target; the next export into the folder takes it away, whatever name
// the killed one was writing, but not the one a writer still alive (here or on
// another station) is writing.
TEST_F(Jpk, TheNextExportRemovesWhatAKilledOneLeft) {
  quarter();
  const fs::path folder = root.path() / "RV" / "JPK";
  std::ofstream(folder / "A.XML.tmp-abcdefghij") << "<?xml";
  std::ofstream(folder / "DEMO.XML.tmp-0123456789") << "<?xml";
  std::ofstream(folder / "A.XML.tmp-klmnopqrst") << "<?xml";
  zux::testing::Holder live([&] { return zux::testing::lockByte((folder / "A.XML.tmp-klmnopqrst").string(), 5000000000LL); });
  ASSERT_TRUE(live.took());
  EXPECT_TRUE(run(keys("202601", "202603", "A.XML")));
  std::vector<std::string> files = filesInFolder();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"A.XML", "A.XML.tmp-klmnopqrst"}));
}

}  // namespace
}  // namespace zux::statutory::test
