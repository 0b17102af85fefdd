// Generation runs on the program's set-up: which rows of an algorithm produce
// lines for an input record, the lines as written, the document number and
// dates of a run, the booking-month marks, the line cap, the messages of
// expressions of a wrong type in both modes, texts that would have a run write
// or delete files, and the runs the input refuses.
#include <fstream>

#include "data/globals.hpp"
#include "generator_fixture.hpp"
#include "platform/xbase/file.hpp"
#include "platform/os/crash.hpp"
#include "support/fork_child.hpp"
#include "ui/screen_rows.hpp"
#include "data/workdir.hpp"

namespace zux::generator::test {
namespace {

using Runs = GeneratorTest;

// Only the first row whose conditions hold selects a group; the rows of that
// group that follow it and hold produce lines, up to the first row of another group.
TEST_F(Runs, TheFirstMatchingRowSelectsItsGroup) {
  invoices({{"FV/1", "K1", 100, 23, day(5), "2601", ""}});
  customers({{"K1", "2010000000001", "Alfa"}});
  struct Rule {
    const char* group;
    const char* condition;
  };
  struct Case {
    const char* name;
    std::vector<Rule> rules;
    std::vector<std::string> produced;
    std::string error;
  } cases[] = {
      {"G1", {{"1", ".T."}, {"1", ".F."}, {"1", ".T."}, {"2", ".T."}}, {"R1", "R3"}, ""},
      {"G2", {{"1", ".F."}, {"2", "NETTO > 50"}, {"2", ".T."}, {"3", ".T."}}, {"R2", "R3"}, ""},
      {"G3", {{"1", ".T."}, {"2", ".T."}, {"1", ".T."}}, {"R1"}, ""},
      {"G4", {{"1", "\"T\""}, {"1", ".T."}}, {}, "Błędne wyrażenie logiczne: nr war./rekord/wyrażenie 1/10/\"T\""_cp},
      {"G5", {{"1", ".F."}, {"2", "NETTO"}}, {}, "Błędne wyrażenie logiczne: nr war./rekord/wyrażenie 1/20/NETTO"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case makes its package in an empty folder: a failed run keeps the package there.
    fs::remove(file("\\PACZKI\\GEN\\", "PACZKA.DBF"));
    std::vector<AlgRow> rows;
    for (std::size_t i = 0; i < c.rules.size(); ++i)
      rows.push_back(row("W", "\"1000000000000\"", "NETTO", "\"R" + std::to_string(i + 1) + "\"", c.rules[i].group,
                         c.rules[i].condition));
    algorithm(c.name, invoiceHeader(), rows);
    std::string error;
    EXPECT_EQ(batch(c.name, error, day(1), day(31)), c.error.empty());
    EXPECT_EQ(text::toUtf8(error), text::toUtf8(c.error));
    EXPECT_EQ(column("TRESC"), c.produced);
  }
}

// The lines as written: an amount of 0.00 at two decimals makes no line, the
// account keeps its digits, amounts round half away from zero, an empty
// document number is stars, a cost line with the automat on becomes three.
TEST_F(Runs, TheLinesAsWritten) {
  invoices({{"FV/1", "K1", 100, 23, day(5), "2601", ""}});
  customers({{"K1", "2010000000001", "Alfa"}});
  AlgRow noNumber = row("W", "\"1000000000000\"", "10");
  noNumber.columns[1] = "\"\"";
  AlgRow cost = row("W", "\"5010000000000\"", "10");
  cost.columns[7] = "\"401-0000000000\"";
  // The accounts as an accountant writes them.
  AlgRow shortCost = row("W", "\"501\"", "10");
  shortCost.columns[7] = "\"401\"";
  struct Case {
    const char* name;
    bool automat;
    std::vector<AlgRow> rows;
    std::vector<std::string> lines;
  } cases[] = {
      {"L1", true, {row("W", "\"1000000000000\"", "100"), row("M", "\"7000000000000\"", "0.004")},
       {"FV/1|1|1|W|1000000000000|100.00||"}},
      {"L2", true, {row("M", "\"201-01\"", "1")}, {"FV/1|1|1|M|2010100000000|1.00||"}},
      {"L3", true, {row("W", "\"1000000000000\"", "0.125"), row("M", "\"7000000000000\"", "-0.125")},
       {"FV/1|1|1|W|1000000000000|0.13||", "FV/1|2|1|M|7000000000000|-0.13||"}},
      {"L4", true, {noNumber}, {"**********|1|1|W|1000000000000|10.00||"}},
      {"L5", true, {cost},
       {"FV/1|1|1|W|5010000000000|10.00|K|4010000000000", "FV/1|1|2|W|4010000000000|10.00|K|",
        "FV/1|1|3|M|4900000000000|10.00|K|"}},
      {"L6", false, {cost}, {"FV/1|1|1|W|5010000000000|10.00||"}},
      {"L7", true, {shortCost},
       {"FV/1|1|1|W|5010000000000|10.00|K|4010000000000", "FV/1|1|2|W|4010000000000|10.00|K|",
        "FV/1|1|3|M|4900000000000|10.00|K|"}},
      {"L8", true, {row("W", "\"100\"", "100"), row("M", "\"700\"", "0.004")}, {"FV/1|1|1|W|1000000000000|100.00||"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings({{"MEMAUTO", Value(c.automat)}});
    algorithm(c.name, invoiceHeader(), c.rows);
    std::string error;
    EXPECT_TRUE(batch(c.name, error, day(1), day(31))) << text::toUtf8(error);
    EXPECT_EQ(packageLines(), c.lines);
  }
}

// "#GENDOW" gives the run one new number, the last one remembered plus one,
// for every row and record; the settings remember it.
TEST_F(Runs, OneGeneratedDocumentNumberPerRun) {
  invoiceData();
  settings({{"MEMGENDOW", Value(true)}, {"MEMLASTNR", Value(41.0)}});
  AlgRow w = row("W", "\"1000000000000\"", "NETTO"), m = row("M", "\"7000000000000\"", "NETTO");
  w.columns[1] = m.columns[1] = "#GENDOW";
  algorithm("GEN", invoiceHeader(), {w, m});
  std::string error;
  ASSERT_TRUE(batch("GEN", error, day(1), day(31))) << text::toUtf8(error);
  std::vector<std::string> numbers;
  for (const auto& r : rows(file("\\PACZKI\\GEN\\", "PACZKA.DBF"), {"NRDOW"})) numbers.push_back(r[0]);
  EXPECT_EQ(numbers, (std::vector<std::string>{"42", "42", "42", "42"}));
  auto stored = eval::readMemFile(os::findNoCase(host(session::settingsFileIn(data::SETARCH("00_FIN")))));
  ASSERT_TRUE(stored);
  double last = 0;
  for (const auto& e : *stored)
    if (text::asciiUpper(e.name) == "MEMLASTNR") last = e.value.number();
  EXPECT_EQ(last, 42);
  // The next run takes the next number.
  ASSERT_TRUE(batch("GEN", error, day(1), day(31))) << text::toUtf8(error);
  EXPECT_EQ(rows(file("\\PACZKI\\GEN\\", "PACZKA.DBF"), {"NRDOW"})[0][0], "43");
}

// A document keeps the date its first line gave: silently in batch, after the
// question interactively, each button as it says.
TEST_F(Runs, ADocumentKeepsItsFirstDate) {
  invoiceData();
  AlgRow first = row("W", "\"1000000000000\"", "NETTO"), second = row("M", "\"7000000000000\"", "NETTO");
  second.columns[9] = "DATA+1";
  algorithm("DATY", invoiceHeader(), {first, second});
  std::string error;
  ASSERT_TRUE(batch("DATY", error, day(1), day(31))) << text::toUtf8(error);
  auto dates = rows(file("\\PACZKI\\GEN\\", "PACZKA.DBF"), {"NRDOW", "DATA_DOW"});
  EXPECT_EQ(dates, (std::vector<std::vector<std::string>>{
                       {"FV/1", "20260105"}, {"FV/1", "20260105"}, {"FV/2", "20260106"}, {"FV/2", "20260106"}}));
  EXPECT_TRUE(alerts.empty());

  struct Case {
    int button;
    std::size_t questions;
    bool made;
  } cases[] = {{1, 2, true}, {2, 1, true}, {3, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    alerts.clear();
    answers = {1, c.button, c.button};  // "Skasowanie" of the package there, then the buttons
    console::headless()->script(console::parseKeyScript("{Enter}"));
    std::string e;
    EXPECT_EQ(PKTWORZ("DATY", false, e), c.made);
    std::size_t asked = 0;
    for (const std::string& a : alerts) asked += a.rfind("Błąd w dowodzie nr : "_cp, 0) == 0;
    EXPECT_EQ(asked, c.questions);
    if (c.made) {
      EXPECT_EQ(rows(file("\\PACZKI\\GEN\\", "PACZKA.DBF"), {"NRDOW", "DATA_DOW"}), dates);
    } else {
      EXPECT_EQ(text::toUtf8(alerts.back()),
                text::toUtf8("Różne daty dowodu w ramach tego samego numeru:; data dowodu - rekord 20;DATA+1"_cp));
      // The package there stays as it was.
      EXPECT_EQ(rows(file("\\PACZKI\\GEN\\", "PACZKA.DBF"), {"NRDOW", "DATA_DOW"}), dates);
    }
  }
}

// An empty booking date is the last day of the book month; "#DATA_OST" the
// last day of the month the run books into (13 counts as 12); "#DATA_AKT" today.
TEST_F(Runs, BookingDatesOfTheDirectives) {
  invoices({{"FV/1", "K1", 100, 23, day(5), "2601", ""}});
  customers({{"K1", "2010000000001", "Alfa"}});
  AlgRow empty = row("W", "\"1000000000000\"", "1"), last = row("W", "\"1000000000000\"", "2"),
         now = row("W", "\"1000000000000\"", "3");
  empty.columns[10] = "";
  last.columns[10] = "#DATA_OST";
  now.columns[10] = "#data_akt";
  algorithm("DK", invoiceHeader(), {empty, last, now});
  struct Case {
    const char* book;
    int choice;
    std::vector<std::string> dates;
  } cases[] = {
      {"01", 1, {"20260131", "20260131", "20260120"}},
      {"01", 2, {"20260131", "20260228", "20260120"}},
      {"13", 2, {"20261231", "20261231", "20260120"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.book) + "/" + std::to_string(c.choice));
    settings({{"MEMMM", Value(c.book)}, {"MEMMC2", Value(true)}});
    BatchInput in;
    in.from = day(1);
    in.to = day(31);
    in.monthChoice = c.choice;
    std::string error;
    ASSERT_TRUE(PKTWORZ("DK", true, error, in)) << text::toUtf8(error);
    std::vector<std::string> got;
    for (const auto& r : rows(file("\\PACZKI\\GEN\\", "PACZKA.DBF"), {"DATA_K"})) got.push_back(r[0]);
    EXPECT_EQ(got, c.dates);
  }
}

// With only new records, the run marks what it booked and a second run over
// the same input makes no lines.
TEST_F(Runs, OnlyNewRecordsAreBookedOnce) {
  invoiceData();
  AlgHeader h = invoiceHeader();
  h.onlyNew = "T";
  algorithm("NOWE", h, {row("W", "\"1000000000000\"", "NETTO"), row("M", "\"7000000000000\"", "NETTO")});
  std::string error;
  ASSERT_TRUE(batch("NOWE", error, day(1), day(31))) << text::toUtf8(error);
  EXPECT_EQ(packageLines().size(), 4u);
  const std::string input = (root.path() / "RV" / "SOT" / "FAKTURY.DBF").string();
  if (auto seen = python(input, {"numer", "ksieg"})) {
    EXPECT_EQ(*seen, "FV/1|2601\nFV/2|2601\n");
  }
  EXPECT_FALSE(batch("NOWE", error, day(1), day(31)));
  // The batch run's text on one line; the package of the first run stays whole.
  EXPECT_EQ(text::toUtf8(error), text::toUtf8("Zbiór \\PACZKI\\GEN\\PACZKA.DBF powstał pusty i zostanie skasowany"_cp));
  EXPECT_EQ(packageLines().size(), 4u);
}

// A record whose lines would pass the cap writes none of them and stays
// unmarked; the next run starts with it.
TEST_F(Runs, ARecordPastTheCapIsLeftWholeForTheNextRun) {
  invoices({{"FV/1", "K1", 10, 0, day(5), "2601", ""},
            {"FV/2", "K1", 20, 0, day(6), "2601", ""},
            {"FV/3", "K1", 30, 0, day(7), "2601", ""}});
  customers({{"K1", "2010000000001", "Alfa"}});
  AlgHeader h = invoiceHeader();
  h.onlyNew = "T";
  algorithm("CAP", h,
            {row("W", "\"1000000000000\"", "NETTO"), row("M", "\"7000000000000\"", "NETTO"),
             row("W", "\"1000000000001\"", "NETTO"), row("M", "\"7000000000001\"", "NETTO")});
  setLineCap(10);
  std::string error;
  ASSERT_TRUE(batch("CAP", error, day(1), day(31)));
  EXPECT_EQ(text::toUtf8(error),
            text::toUtf8("W paczce zapisano 999 999 pozycji; Aby zapisać pozostałe pozycje wykonaj ponownie generowanie paczki; następne pozycje zostaną zapisane do nowej paczki"_cp));
  std::vector<std::string> numbers;
  for (const auto& r : rows(file("\\PACZKI\\GEN\\", "PACZKA.DBF"), {"NRDOW"})) numbers.push_back(r[0]);
  EXPECT_EQ(numbers, (std::vector<std::string>{"FV/1", "FV/1", "FV/1", "FV/1", "FV/2", "FV/2", "FV/2", "FV/2"}));
  const std::string input = (root.path() / "RV" / "SOT" / "FAKTURY.DBF").string();
  EXPECT_EQ(rows(input, {"NUMER", "KSIEG"}),
            (std::vector<std::vector<std::string>>{{"FV/1", "2601"}, {"FV/2", "2601"}, {"FV/3", ""}}));
  ASSERT_TRUE(batch("CAP", error, day(1), day(31))) << text::toUtf8(error);
  numbers.clear();
  for (const auto& r : rows(file("\\PACZKI\\GEN\\", "PACZKA.DBF"), {"NRDOW"})) numbers.push_back(r[0]);
  EXPECT_EQ(numbers, (std::vector<std::string>{"FV/3", "FV/3", "FV/3", "FV/3"}));
}

// An expression of the wrong type ends the run with its column's message, as
// the box shows it and as a batch run gives it back.
TEST_F(Runs, TypeErrorsInBothModes) {
  invoiceData();
  struct Case {
    int column;  // -1: the first condition
    std::string expression;
    std::string interactive;
    std::string batchText;
  } cases[] = {
      {4, "\"x\"", "Błędne wyrażenie numeryczne:; wartość - rekord 10;\"x\""_cp,
       "Błędne wyrażenie numeryczne: nr war./rekord/wyrażenie wartość/10/\"x\""_cp},
      {0, "1", "Błędne wyrażenie znakowe:; strona - rekord 10;1"_cp, "Błędne wyrażenie znakowe: pole/rekord/wyrażenie strona/10/1"_cp},
      {2, "NETTO", "Błędne wyrażenie znakowe:; ident.rozrachunków - rekord 10;NETTO"_cp,
       "Błędne wyrażenie znakowe: pole/rekord/wyrażenie ident. rozrachunkó/10/NETTO"_cp},
      {9, "\"05.01.2026\"", "Błędne wyrażenie typu data:; data dowodu - rekord 10;\"05.01.2026\""_cp,
       "Błędne wyrażenie typu data: pole/rekord/wyrażenie data dowodu/10/\"05.01.2026\""_cp},
      {8, "5", "Błędne wyrażenie typu data:; data operacji - rekord 10;5"_cp,
       "Błędne wyrażenie typu data: pole/rekord/wyrażenie data operacji/10/5"_cp},
      {11, "3", "Błędne wyrażenie znakowe:; dziennik - rekord 10;3"_cp,
       "Błędne wyrażenie znakowe: pole/rekord/wyrażenie dziennik/10/3"_cp},
      {-1, "1", "Błędne wyrażenie logiczne:; warunek 1 - rekord 10;1"_cp,
       "Błędne wyrażenie logiczne: nr war./rekord/wyrażenie 1/10/1"_cp},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    AlgRow r = row("W", "\"1000000000000\"", "NETTO");
    if (c.column < 0) r.conditions[0] = c.expression;
    else r.columns[std::size_t(c.column)] = c.expression;
    const std::string name = "T" + std::to_string(++n);
    algorithm(name, invoiceHeader(), {r});
    std::string error;
    EXPECT_FALSE(batch(name, error, day(1), day(31)));
    EXPECT_EQ(text::toUtf8(error), text::toUtf8(c.batchText));
    alerts.clear();
    console::headless()->script(console::parseKeyScript("{Enter}"));
    EXPECT_FALSE(PKTWORZ(name, false, error));
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(text::toUtf8(alerts.back()), text::toUtf8(c.interactive));
    EXPECT_FALSE(has("\\PACZKI\\GEN\\", "PACZKA.DBF"));
  }
}

// The texts of an algorithm cannot make a run write or delete files: a
// function with side effects is refused, the run ends with the column's
// message and the evaluator's reason, and the files stay.
TEST_F(Runs, AnAlgorithmCannotDeleteFiles) {
  invoiceData();
  const std::string victim = (root.path() / "RV" / "SOT" / "KLIENCI.DBF").string();
  const std::string call = "KILL_FILE(\"\\RV\\SOT\\KLIENCI.DBF\")";
  struct Case {
    const char* name;
    int column;  // -1 the condition, -2 the relation
    std::string message;
  } cases[] = {
      {"K1", -1, "Błędne wyrażenie logiczne: nr war./rekord/wyrażenie 1/10/"_cp},
      {"K2", 4, "Błędne wyrażenie numeryczne: nr war./rekord/wyrażenie wartość/10/"_cp},
      {"K3", -2, "Błędna relacja zbioru pomocniczego nr 1;"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AlgHeader h = invoiceHeader();
    AlgRow r = row("W", "\"1000000000000\"", "NETTO");
    if (c.column == -1) r.conditions[0] = call;
    else if (c.column == -2) h.related[0][2] = call;
    else r.columns[std::size_t(c.column)] = call;
    algorithm(c.name, h, {r});
    std::string error;
    EXPECT_FALSE(batch(c.name, error, day(1), day(31)));
    const std::string want = c.message + call;
    EXPECT_EQ(error.rfind(want, 0), 0u) << text::toUtf8(error);
    EXPECT_NE(error.find("KILL_FILE jest tu niedozwolona"_cp), std::string::npos) << text::toUtf8(error);
    EXPECT_TRUE(os::exists(victim));
  }
}

// Runs the input or the algorithm refuses, each with its message.
TEST_F(Runs, BadInputEndsTheRunWithItsMessage) {
  invoiceData();
  AlgRow ok = row("W", "\"1000000000000\"", "NETTO");
  auto with = [](std::function<void(AlgHeader&)> change) {
    AlgHeader h = invoiceHeader();
    change(h);
    return h;
  };
  algorithm("B1", with([](AlgHeader& h) { h.related[0][1] = ""; }), {ok});
  algorithm("B2", with([](AlgHeader& h) { h.related[1] = {"", "", "KLIENT"}; }), {ok});
  algorithm("B3", with([](AlgHeader& h) { h.inputIndex = "F:\\RV\\SOT\\FAKTURY.NTX"; }), {ok});
  algorithm("B4", with([](AlgHeader& h) { h.related[0][1] = "F:\\RV\\SOT\\BRAK.NTX"; }), {ok});
  algorithm("B5", with([](AlgHeader& h) { h.monthField = "MIES"; }), {ok});
  algorithm("B6", invoiceHeader(), {row("W", "\"1000000000000\"", "NETTO*1000000000000")});
  algorithm("B7", with([](AlgHeader& h) { h.input = "f:\\rv\\sot\\Faktury.dbf"; h.related[0] = {"f:\\Rv\\sot\\klienci", "F:\\rv\\SOT\\Klienci", "klient"}; }), {ok});
  // A rows file without its record in the list.
  algorithm("B8", invoiceHeader(), {ok});
  {
    ASSERT_TRUE(data::TAVOOPEN(143, "PAR", "P"));
    xbase::Area& par = *xbase::workspace().find("PAR");
    for (par.goTop(); !par.eof(); par.skip())
      if (text::trim(par.get("NAZWA").text()) == "B8") {
        xbase::workspace().select(par.number());
        ASSERT_TRUE(data::REMOVEREC(false));
        par.unlock();
      }
    data::TAVOCLOSE("PAR");
  }
  struct Case {
    std::string text;
    std::string error;  // "" made
  } cases[] = {
      {"B1", "Brak zbioru indeksowego zbioru pomocniczego nr 1."},
      {"B2", "Brak zbioru pomocniczego nr 2."},
      {"B3", "Brak zbioru indeksowego F:\\RV\\SOT\\FAKTURY.NTX"},
      {"B4", "Brak zbioru F:\\RV\\SOT\\BRAK.NTX"},
      {"B5", "Brak pola MIES w zbiorze F:\\RV\\SOT\\FAKTURY.DBF"},
      {"B6", "Wartość przekracza wielkość pola: nr dow./konto/ident.rozr. FV/1/1000000000000/"_cp},
      {"B7", ""},
      {"B8", "Brak zbioru wejściowego lub wyjściowego w algorytmie."_cp},
      {"B8,F:\\RV\\SOT\\FAKTURY.DBF,\\PACZKI\\GEN\\PACZKA", ""},
      {"BRAK", "Brak zbioru \\RV\\FK\\ALG\\BRAK.ALG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::string& want = c.error;
    EXPECT_EQ(batch(c.text, error, day(1), day(31)), want.empty());
    EXPECT_EQ(text::toUtf8(error), text::toUtf8(want));
    EXPECT_EQ(has("\\PACZKI\\GEN\\", "PACZKA.DBF"), want.empty());
    if (want.empty()) {
      EXPECT_EQ(packageLines().size(), 2u);
      ASSERT_TRUE(fs::remove(file("\\PACZKI\\GEN\\", "PACZKA.DBF")));
    }
  }
  // A finally closed year: nothing is generated.
  settings({{"MEMM14", Value(true)}});
  std::string error;
  EXPECT_FALSE(batch("B7", error, day(1), day(31)));
  EXPECT_NE(error.find("ostatecznie zamknięty"_cp), std::string::npos) << text::toUtf8(error);
}


// A package made anew in a folder leaves none of the old package's index files
// or headers behind: opened through its opener, every order shows every line.
TEST_F(Runs, ANewPackageLeavesNoIndexOfTheOldOne) {
  invoiceData();
  const std::string folder = "\\PACZKI\\GEN\\";
  oldPackage(folder);
  for (const char* f : {"PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"}) ASSERT_TRUE(has(folder, f)) << f;
  algorithm("NOWA", invoiceHeader(),
            {row("W", "\"1000000000000\"", "NETTO"), row("M", "\"7000000000000\"", "NETTO"),
             row("M", "\"7000000000001\"", "VAT")});
  std::string error;
  ASSERT_TRUE(batch("NOWA", error, day(1), day(31))) << text::toUtf8(error);
  for (const char* f : {"PACZKA.NTX", "PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"}) EXPECT_FALSE(has(folder, f)) << f;
  alerts.clear();
  ASSERT_TRUE(data::OPENPACZ(false, std::string("PACZKA"), "", folder));
  xbase::Area& p = *xbase::workspace().find("PACZKA");
  for (int order = 1; order <= 4; ++order) {
    p.setOrder(order);
    int n = 0;
    for (p.goTop(); !p.eof(); p.skip()) ++n;
    EXPECT_EQ(n, 6) << order;
  }
  xbase::workspace().closeAll();
  EXPECT_TRUE(alerts.empty()) << text::toUtf8(alerts.front());
}

// "Skasowanie" of the package there replaces it only once the new package is
// whole: a run stopped at the month question, or killed just before its
// package is put in place, leaves the old package as it was (its lines, its
// settings, its indexes) and no file of the new one under the package's names;
// a run to its end replaces it, with new settings and no index of the old one.
TEST_F(Runs, TheOldPackageStaysUntilTheNewOneIsWhole) {
  invoiceData();
  const std::string folder = "\\PACZKI\\GEN\\";
  oldPackage(folder);
  ASSERT_TRUE(eval::writeMemFile(file(folder, "PACZKA.MEM"),
                                 {{"PACZ_NR", Value("STARA   ")}, {"PACZ_SUM", Value(2.0)}, {"PACZ_MCKS", Value("01")}}));
  algorithm("NOWA", invoiceHeader(), {row("W", "\"1000000000000\"", "NETTO"), row("M", "\"7000000000000\"", "NETTO")});
  auto package = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(host(folder))) {
      const std::string n = text::asciiUpper(e.path().filename().string());
      if (n.rfind("PACZKA", 0) == 0 || n.rfind("DOW_PK", 0) == 0) files[n] = testing::readFile(e.path());
    }
    return files;
  };
  const std::map<std::string, std::string> before = package();
  ASSERT_EQ(before.count("PACZKA1.NTX"), 1u);
  // "Skasowanie", then Esc at the month question.
  answers = {1};
  console::headless()->script(console::parseKeyScript("{Esc}"));
  std::string error;
  EXPECT_FALSE(PKTWORZ("NOWA", false, error));
  EXPECT_EQ(package(), before);
  EXPECT_FALSE(has(folder, "FKTMP0.$$$"));
  EXPECT_FALSE(has(folder, "PKROB.DBF"));
  // A batch run, which replaces the package there, killed before it puts its own in place.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv(os::kCrashPointVariable, "generator.before_rename", 1);
    batch("NOWA", error);
    ::_exit(0);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFSIGNALED(st)) << st;
  EXPECT_EQ(package(), before);
  // To its end: the new package, its settings, the old indexes gone.
  alerts.clear();
  answers = {1};
  console::headless()->script(console::parseKeyScript("{Enter}"));
  ASSERT_TRUE(PKTWORZ("NOWA", false, error)) << text::toUtf8(error);
  EXPECT_EQ(column("NRDOW"), (std::vector<std::string>{"FV/1", "FV/1", "FV/2", "FV/2"}));
  auto stored = eval::readMemFile(file(folder, "PACZKA.MEM"));
  ASSERT_TRUE(stored);
  std::map<std::string, Value> held;
  for (const auto& e : *stored) held[text::asciiUpper(e.name)] = e.value;
  EXPECT_EQ(held["PACZ_NR"].text(), "NOWA    ");
  EXPECT_EQ(held["PACZ_SUM"].number(), 0);
  EXPECT_FALSE(has(folder, "PACZKA1.NTX"));
  EXPECT_FALSE(has(folder, "FKTMP0.$$$"));
  EXPECT_FALSE(has(folder, "PKROB.DBF"));
}

// Esc at the date a run asks for ends it with the column's message; Esc while
// the records are walked ends the walk where it stands.
TEST_F(Runs, EscapeEndsTheRun) {
  invoiceData();
  AlgRow asked = row("W", "\"1000000000000\"", "NETTO");
  asked.columns[9] = "#DATA=";
  AlgHeader h = invoiceHeader();
  h.onlyNew = "T";
  algorithm("PYTA", h, {asked});
  algorithm("ZWYKLY", h, {row("W", "\"1000000000000\"", "NETTO")});
  // The document month confirmed, Esc at "Wprowadź datę przetwarzania:".
  console::headless()->script(console::parseKeyScript("{Enter}{Esc}"));
  std::string error;
  EXPECT_FALSE(PKTWORZ("PYTA", false, error));
  ASSERT_GE(alerts.size(), 2u);
  EXPECT_EQ(alerts[alerts.size() - 2], "Nie wprowadzono daty."_cp);
  EXPECT_EQ(alerts.back(), "Błąd w polu DATA DOWODU"_cp);
  EXPECT_FALSE(has("\\PACZKI\\GEN\\", "PACZKA.DBF"));
  // A date given serves every row of the run.
  console::headless()->script(console::parseKeyScript("{Enter}{Ctrl+Y}260115"));
  ASSERT_TRUE(PKTWORZ("PYTA", false, error)) << text::toUtf8(error);
  EXPECT_EQ(column("DATA_DOW"), (std::vector<std::string>{"20260115", "20260115"}));
  // In batch the date is the one given to it; without one the run fails.
  std::optional<eval::Date> date;
  BatchInput in;
  in.from = day(1);
  in.to = day(31);
  in.processingDate = &date;
  EXPECT_FALSE(PKTWORZ("PYTA", true, error, in));
  EXPECT_EQ(error, "Błąd w polu DATA DOWODU"_cp);
  date = day(17);
  fs::remove(root.path() / "RV" / "SOT" / "FAKTURY.DBF");
  invoiceData();
  ASSERT_TRUE(PKTWORZ("PYTA", true, error, in)) << text::toUtf8(error);
  EXPECT_EQ(column("DATA_DOW"), (std::vector<std::string>{"20260117", "20260117"}));

  // Esc waiting when the walk begins: no record is taken, nothing is marked.
  fs::remove(root.path() / "RV" / "SOT" / "FAKTURY.DBF");
  invoiceData();
  alerts.clear();
  answers = {1};  // "Skasowanie" of the package there
  console::headless()->script(console::parseKeyScript("{Enter}{Esc}"));
  EXPECT_FALSE(PKTWORZ("ZWYKLY", false, error));
  EXPECT_EQ(alerts.back(), "Zbiór \\PACZKI\\GEN\\PACZKA.DBF powstał pusty;i zostanie skasowany"_cp);
  EXPECT_EQ(rows((root.path() / "RV" / "SOT" / "FAKTURY.DBF").string(), {"KSIEG"}),
            (std::vector<std::vector<std::string>>{{""}, {""}}));
}

// Another program holding the package, or a record of the input whose marks
// are due, refuses the run; nothing is written.
TEST_F(Runs, FilesHeldElsewhereRefuseTheRun) {
  invoiceData();
  algorithm("ZAJETY", invoiceHeader(), {row("W", "\"1000000000000\"", "NETTO")});
  std::string error;
  ASSERT_TRUE(batch("ZAJETY", error, day(1), day(31))) << text::toUtf8(error);
  const std::string package = file("\\PACZKI\\GEN\\", "PACZKA.DBF");
  const std::string input = (root.path() / "RV" / "SOT" / "FAKTURY.DBF").string();
  {
    testing::Holder other([&] {
      static xbase::Workspace ws;
      ws.use(package, {.share = xbase::Share::Shared});
      return true;
    });
    ASSERT_TRUE(other.took());
    EXPECT_FALSE(batch("ZAJETY", error, day(1), day(31)));
    EXPECT_EQ(error, "Błąd kasowania pliku \\PACZKI\\GEN\\PACZKA.DBF"_cp);
    EXPECT_EQ(packageLines().size(), 2u);
  }
  fs::remove(input);
  invoiceData();
  {
    testing::Holder other([&] { return testing::lockByte(input, 1000000000 + 1); });
    ASSERT_TRUE(other.took());
    EXPECT_FALSE(batch("ZAJETY", error, day(1), day(31)));
    EXPECT_EQ(error, "Brak dostępu do zbioru F:\\RV\\SOT\\FAKTURY.DBF"_cp);
    // The package there stays as it was.
    EXPECT_EQ(packageLines().size(), 2u);
  }
  EXPECT_EQ(rows(input, {"KSIEG"}), (std::vector<std::vector<std::string>>{{""}, {""}}));
}


// A related table of the year's finance folder may be read from the last closed
// year instead: the interactive run asks, a batch run takes the current one.
TEST_F(Runs, TheArchiveChoiceOfRelatedTables) {
  invoices({{"FV/1", "K1", 100, 23, day(5), "2601", ""}});
  const std::string year = data::classFolder("01_BA1").value_or("");
  const std::string archive = data::classFolder("09_FIN").value_or("");
  ASSERT_FALSE(year.empty());
  ASSERT_FALSE(archive.empty());
  customers({{"K1", "2010000000001", "Alfa"}}, host(year));
  customers({{"K1", "2019999999999", "Alfa"}}, fs::path(host(archive)) / "202501");
  fs::create_directories(fs::path(host(archive)) / "202401");
  AlgHeader h = invoiceHeader();
  h.related[0] = {year + "KLIENCI.DBF", year + "KLIENCI.NTX", "KLIENT"};
  algorithm("ARCH", h, {row("W", "D1->KONTO", "NETTO")});
  struct Case {
    bool batch;
    int answer;
    std::string account;
  } cases[] = {{true, 0, "2010000000001"}, {false, 1, "2010000000001"}, {false, 2, "2019999999999"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.batch) + "/" + std::to_string(c.answer));
    alerts.clear();
    std::string error;
    if (c.batch) {
      ASSERT_TRUE(batch("ARCH", error, day(1), day(31))) << text::toUtf8(error);
    } else {
      answers = {c.answer, 1};  // the archive question, then "Skasowanie" of the package there
      console::headless()->script(console::parseKeyScript("{Enter}"));
      ASSERT_TRUE(PKTWORZ("ARCH", false, error)) << text::toUtf8(error);
      ASSERT_FALSE(alerts.empty());
      EXPECT_EQ(alerts.front(),
                "W algorytmie występują tabele systemu FK.;Jako źródło danych można wybrać bazę bieżącą;lub bazę archiwalną."_cp);
      EXPECT_EQ(buttonSets.front(), (std::vector<std::string>{"Bieżąca"_cp, "Archiwalna"}));
    }
    EXPECT_EQ(column("KONTO"), (std::vector<std::string>{c.account}));
  }
}

// A run by dates (the month field a date of the input, no input index) takes
// the records of the dates given; its temporary index goes with it, also when
// the run fails; the package settings hold the algorithm and the booking month.
TEST_F(Runs, ARunByDatesLeavesNoTemporaryIndex) {
  invoiceData();
  AlgHeader h = invoiceHeader();
  h.monthField = "DATA";
  algorithm("DATY", h, {row("W", "\"1000000000000\"", "NETTO")});
  algorithm("ZLE", h, {row("W", "\"1000000000000\"", "NUMER")});
  auto temporary = [] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(data::workFolder()))
      n += e.path().extension() == ".NTX" || e.path().extension() == ".ntx";
    return n;
  };
  std::string error;
  ASSERT_TRUE(batch("DATY", error, day(6), day(31))) << text::toUtf8(error);
  EXPECT_EQ(column("NRDOW"), (std::vector<std::string>{"FV/2"}));
  EXPECT_EQ(temporary(), 0);
  EXPECT_FALSE(batch("ZLE", error, day(1), day(31)));
  EXPECT_EQ(temporary(), 0);
  // The package settings of the run.
  settings({{"MEMMC2", Value(true)}});
  BatchInput in;
  in.from = day(1);
  in.to = day(31);
  in.monthChoice = 2;
  ASSERT_TRUE(PKTWORZ("DATY", true, error, in)) << text::toUtf8(error);
  auto stored = eval::readMemFile(file("\\PACZKI\\GEN\\", "PACZKA.MEM"));
  ASSERT_TRUE(stored);
  std::map<std::string, Value> held;
  for (const auto& e : *stored) held[text::asciiUpper(e.name)] = e.value;
  EXPECT_EQ(held["PACZ_NR"].text(), "DATY    ");
  EXPECT_EQ(held["PACZ_MCKS"].text(), "02");
  EXPECT_EQ(held["PACZ_SUM"].number(), 0);
  EXPECT_EQ(rows((root.path() / "RV" / "SOT" / "FAKTURY.DBF").string(), {"KSIEG"}),
            (std::vector<std::vector<std::string>>{{"2602"}, {"2602"}}));
}

// An amount beyond the amount field: interactively the line is listed, the
// others written, and the list offered through the output dispatcher.
TEST_F(Runs, AnAmountBeyondTheFieldIsListed) {
  invoiceData();
  algorithm("DUZO", invoiceHeader(), {row("W", "\"1000000000000\"", "NETTO*1000000000000")});
  std::vector<std::string> shown;
  console::setInputEndedHandler([&]() -> int {
    shown = ui::test::shownRows(0, console::desktopRows() - 1);
    throw KeysRanOut();
  });
  console::headless()->script(console::parseKeyScript("{Enter}{Enter}"));
  std::string error;
  EXPECT_THROW(PKTWORZ("DUZO", false, error), KeysRanOut);
  console::setInputEndedHandler([]() -> int { throw KeysRanOut(); });
  ASSERT_GE(alerts.size(), 2u);
  EXPECT_EQ(alerts[0], "Wartość przekracza wielkość pola.;100000000000000.00;Błąd w pozycji z nr. dow:FV/1;konto 1000000000000.;ident. rozr.."_cp);
  EXPECT_EQ(alerts[1], "Podczas generowania paczki, wystąpiły błędy.;Nastąpi teraz wydrukowanie informacji ułatwiających zlokalizowanie nieprawidłowych pozycji."_cp);
  std::string screen;
  for (const std::string& r : shown) screen += r + "\n";
  EXPECT_NE(screen.find("Wydruk błędów generowania"_cp), std::string::npos) << text::toUtf8(screen);
  EXPECT_NE(screen.find("FV/1   1000000000000    W"), std::string::npos) << text::toUtf8(screen);
  EXPECT_EQ(screen.find("FV/2   "), std::string::npos) << text::toUtf8(screen);
}


// A run that makes no package leaves no record marked as booked: neither when
// it fails on a later record nor when its lines compensate to nothing.
TEST_F(Runs, ARunWithoutAPackageLeavesNoMark) {
  settings({{"MEMDEKR0", Value(false)}});
  AlgHeader h = invoiceHeader();
  h.onlyNew = "T";
  algorithm("ZLY", h, {row("W", "\"1000000000000\"", "IIF(NUMER=\"FV/2\", \"x\", NETTO)")});
  h.compensation = "T";
  algorithm("ZERO", h, {row("W", "\"1000000000000\"", "NETTO"), row("W", "\"1000000000000\"", "-NETTO")});
  const std::string input = (root.path() / "RV" / "SOT" / "FAKTURY.DBF").string();
  for (const char* name : {"ZLY", "ZERO"}) {
    SCOPED_TRACE(name);
    fs::remove(input);
    invoiceData();
    std::string error;
    EXPECT_FALSE(batch(name, error, day(1), day(31)));
    EXPECT_FALSE(has("\\PACZKI\\GEN\\", "PACZKA.DBF"));
    EXPECT_EQ(rows(input, {"KSIEG"}), (std::vector<std::vector<std::string>>{{""}, {""}}));
  }
}


// An algorithm without its input or output: the editor's header form is shown
// until both are given; Esc in it ends the run.
TEST_F(Runs, TheHeaderFormIsShownUntilTheFilesAreGiven) {
  invoiceData();
  AlgHeader h = invoiceHeader();
  h.input = "";
  algorithm("FORMA", h, {row("W", "\"1000000000000\"", "NETTO")});
  ui::test::Snapshots snaps;
  snaps.install();
  // Confirmed as it is, then the input typed; the document month confirmed.
  console::headless()->script(console::parseKeyScript("{Alt+F12}{Ctrl+W}{Down}F:\\RV\\SOT\\FAKTURY{Ctrl+W}{Enter}"));
  std::string error;
  EXPECT_TRUE(PKTWORZ("FORMA", false, error)) << text::toUtf8(error);
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.front(), "Proszę podać nazwy zbiorów "_cp);
  bool titled = false;
  for (const auto& shot : snaps.shots)
    for (const std::string& r : shot)
      if (r.find(" PARAMETRY ALGORYTMU  FORMA ") != std::string::npos) titled = true;
  EXPECT_TRUE(titled);
  EXPECT_EQ(packageLines().size(), 2u);
  // Esc in the form ends the run.
  fs::remove(root.path() / "PACZKI" / "GEN" / "PACZKA.DBF");
  alerts.clear();
  console::headless()->script(console::parseKeyScript("{Esc}"));
  EXPECT_FALSE(PKTWORZ("FORMA", false, error));
  EXPECT_TRUE(alerts.empty());
  EXPECT_FALSE(has("\\PACZKI\\GEN\\", "PACZKA.DBF"));
}

}  // namespace
}  // namespace zux::generator::test
