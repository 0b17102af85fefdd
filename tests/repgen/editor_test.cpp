// The page editor from the generator's menu ("2 Definiowanie raportu"): an
// older definition converted into a page image, leaving without saving putting
// every file back byte for byte, leaving with saving dropping the work copies
// and backups, the definition held by another process, and the row form's
// proposal, pictures and checks. Tables are read back by python3-dbf.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "data/openers.hpp"
#include "repgen/computation.hpp"
#include "repgen/language.hpp"
#include "repgen/list.hpp"
#include "repgen/menu.hpp"
#include "repgen/rows.hpp"
#include "repgen_fixture.hpp"
#include "support/fork_child.hpp"

namespace zux::repgen::test {
namespace {

namespace fs = std::filesystem;

std::string bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Editing : public RepgenTest {
 protected:
  std::string folder() const { return testing::LedgerYear::host(definitionFolder()); }
  std::string file(const std::string& name) const { return os::findNoCase(folder() + name); }
  bool has(const std::string& name) const { return fs::exists(file(name)); }

  // "2 Definiowanie raportu", the first definition of the list (after the
  // create entry), the editor's keys, Esc and the way out (1 saving, 2 not),
  // then the generator left.
  void edit(const std::string& editorKeys, int leave = 1, const std::string& listKeys = "{Down}{Enter}") {
    auto outer = choose;
    choose = [this, leave, outer](const std::string& title, const std::vector<std::string>& items) {
      if (title == "Koniec redagowania raportu"_cp) return leave + 1;
      return outer ? outer(title, items) : 0;
    };
    keys("2" + listKeys + editorKeys + "{Esc}0");
    FKGRA(false, -1, 0, 0, false);
    choose = outer;
  }

  // The generator run from its menu by the keys; where they run out, what is
  // open is left with `escapes` times Esc (the editor with saving).
  void runLeavingWithEsc(const std::string& script, int escapes) {
    choose = [](const std::string& title, const std::vector<std::string>&) {
      return title == "Koniec redagowania raportu"_cp ? 2 : 0;
    };
    keys(script);
    escapesAfterScript = escapes;
    FKGRA(false, -1, 0, 0, false);
  }

  // Where the keys run out, the screen is kept (UTF-8 rows) in
  // screensAnsweredWithEsc and `then` (given how many are kept) gives the key
  // that follows, and may queue more.
  void keepScreens(std::function<int(std::size_t)> then) {
    console::setInputEndedHandler([this, then]() -> int {
      std::vector<std::string> shown;
      for (int r = 0; r < console::desktopRows(); ++r) shown.push_back(console::shownRowUtf8(r));
      screensAnsweredWithEsc.push_back(shown);
      return then(screensAnsweredWithEsc.size());
    });
  }

  // A table read by python3-dbf: what `each` prints for every live record
  // `r`, in the order `order` sorts them.
  std::vector<std::string> readTable(const std::string& path, const std::string& each, const std::string& order) {
    std::string script = root.str() + "/read_table.py";
    {
      std::ofstream f(script);
      f << "import dbf, shutil, sys, os\n"
           "copy = os.path.join(os.path.dirname(sys.argv[0]), 'table.dbf')\n"
           "shutil.copy(sys.argv[1], copy)\n"
           "t = dbf.Table(copy, codepage='cp852', dbf_type='clp')\n"
           "t.open(dbf.READ_ONLY)\n"
           "rows = [r for r in t if not dbf.is_deleted(r)]\n"
        << (order.empty() ? "" : "rows.sort(key=lambda r: " + order + ")\n")
        << "for r in rows:\n"
           "    print("
        << each << ")\n";
    }
    int rc = 0;
    std::string out = testing::runCommand("/usr/bin/python3 '" + script + "' '" + path + "' 2>&1", &rc);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // The page image: "NR|ZPS|LINIA" (trailing blanks off) in number order.
  std::vector<std::string> image(const std::string& name) {
    return readTable(file(name + ".EDY"), "'%d|%s|%s' % (int(r.nr), 'T' if r.zps else 'F', r.linia.rstrip())",
                     "int(r.nr)");
  }
  // The rows: "LP|TYP|STRONA|WIERSZ|KOLUMNA|MNEMONIK" in record order.
  std::vector<std::string> rows(const std::string& name) {
    return readTable(file(name + ".RIF"),
                     "'%d|%s|%d|%d|%d|%s' % (int(r.lp), r.typ.strip(), int(r.strona), int(r.wiersz), "
                     "int(r.kolumna), r.mnemonik.strip())",
                     "");
  }
  std::string screen() const {
    std::string s;
    for (int r = 0; r < console::desktopRows(); ++r) s += console::shownRowUtf8(r) + "\n";
    return s;
  }
};

TEST_F(Editing, AnOlderDefinitionBecomesAPageImage) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  definition("STARY", "", 80,
             {{.lp = 1, .formula = "Bilans", .kind = 'T', .page = 1, .line = 3, .column = 10, .storing = Row::Typed},
              {.lp = 2, .formula = "BOWN(201)", .page = 1, .line = 3, .column = 40, .picture = "999,999.99",
               .storing = Row::Typed}},
             {}, 128, false);
  fs::remove(file("STARY.EDY"));
  fs::remove(file("STARY.EX1"));
  // The title asked after the conversion.
  edit("Stary bilans{Enter}");
  const std::vector<std::string> img = image("STARY");
  ASSERT_EQ(img.size(), 3u) << screen() << said();
  EXPECT_EQ(img[0], "1|F|");
  EXPECT_EQ(img[1], "2|F|");
  EXPECT_EQ(img[2], "3|F|" + std::string(9, ' ') + "Bilans" + std::string(24, ' ') + "999,999.99");
  const std::vector<std::string> r = rows("STARY");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], "2|W|1|3|40|RUB00002");
  EXPECT_EQ(r[1], "0|N|999|999|140|RUB00000");
  // The formula is stored parsed; the title is the one typed.
  EXPECT_NE(readBack("STARY").find("2||T|"), std::string::npos) << readBack("STARY");
  EXPECT_EQ(definitionTitle("STARY"), "Stary bilans");
}

// An older definition whose second formula fails to parse: the conversion keeps
// its text as typed, unparsed, and says how to find it. The backups are taken
// before the conversion changes anything: leaving without saving gives the
// older form back byte for byte, to be converted again at the next opening.
TEST_F(Editing, AConversionKeepsAFailingFormulaAndLeavingWithoutSavingUndoesIt) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  auto older = [this] {
    definition("STARY", "", 80,
               {{.lp = 1, .formula = "Bilans", .kind = 'T', .page = 1, .line = 3, .column = 10, .storing = Row::Typed},
                {.lp = 2, .formula = "BOWN(201)", .page = 1, .line = 3, .column = 40, .picture = "999,999.99",
                 .storing = Row::Typed},
                {.lp = 3, .formula = "BOWN(201", .page = 1, .line = 4, .column = 40, .picture = "999,999.99",
                 .storing = Row::Typed}},
               {}, 128, false);
    fs::remove(file("STARY.EDY"));
    fs::remove(file("STARY.EX1"));
  };
  older();
  const char* const files[] = {"STARY.RIF", "STARY.RX1", "STARY.RX2", "STARY.RX3"};
  std::map<std::string, std::string> before;
  for (const char* f : files) before[f] = bytes(file(f));
  edit("Stary bilans{Enter}", 2);
  for (const char* f : files) EXPECT_TRUE(bytes(file(f)) == before[f]) << f;
  EXPECT_TRUE(image("STARY").empty());
  EXPECT_FALSE(has("STARY.{RI"));

  alerts.clear();
  edit("Stary bilans{Enter}", 1);
  EXPECT_TRUE(saidText("Po konwersji w celu wyłapania błędów wcisnąć klawisz F5."_cp)) << said();
  ASSERT_EQ(image("STARY").size(), 4u);
  const std::string back = readBack("STARY");
  EXPECT_NE(back.find("2||T|"), std::string::npos) << back;
  EXPECT_NE(back.find("3||F|BOWN(201\n"), std::string::npos) << back;
}

TEST_F(Editing, LeavingWithoutSavingPutsEveryFileBack) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  definition("ZMIANY", "Zmiany", 80,
             {{.lp = 1, .formula = "BOWN(201)", .page = 1, .line = 2, .column = 5, .picture = "999.99"},
              {.lp = 2, .formula = "BOWN(202)", .page = 1, .line = 4, .column = 5, .picture = "999.99"}},
             {"Naglowek", "    999.99", "tekst", "    999.99"});
  const char* const files[] = {"ZMIANY.RIF", "ZMIANY.RX1", "ZMIANY.RX2", "ZMIANY.RX3", "ZMIANY.EDY", "ZMIANY.EX1"};
  std::map<std::string, std::string> before;
  for (const char* f : files) {
    ASSERT_TRUE(has(f)) << f;
    before[f] = bytes(file(f));
  }
  // Typing, a line deleted, a page start on the last line and the placeholder
  // there taken off (Down on the last line would add a line).
  edit("abc{Down}{Ctrl+Y}{Down}{Ctrl+Enter}{Right*4}{Del}", 2);
  for (const char* f : files) {
    ASSERT_TRUE(has(f)) << f;
    EXPECT_TRUE(bytes(file(f)) == before[f]) << f;
  }
  for (const char* f : {"ZMIANY.{ED", "ZMIANY.{EX", "ZMIANY.{RI", "ZMIANY.{X1", "ZMIANY.{X2", "ZMIANY.{X3"})
    EXPECT_FALSE(has(f)) << f;

  // The same with saving: the changes stay, no work copy or backup is left.
  edit("{Ins}abc{Down}{Ctrl+Y}{Down}{Ctrl+Enter}{Right*4}{Del}", 1);
  for (const char* f : {"ZMIANY.{ED", "ZMIANY.{EX", "ZMIANY.{RI", "ZMIANY.{X1", "ZMIANY.{X2", "ZMIANY.{X3"})
    EXPECT_FALSE(has(f)) << f;
  EXPECT_EQ(image("ZMIANY"), (std::vector<std::string>{"1|F|abcNaglowek", "2|F|tekst", "3|T|"}));
  // Row 1 on the deleted line came off; row 2 (line 4, then 3, then page 2
  // line 2) taken off with Del.
  EXPECT_EQ(rows("ZMIANY"), (std::vector<std::string>{"0|N|999|999|80|RUB00000", "1|W|0|0|0|RUB00001",
                                                      "2|W|0|0|0|RUB00002"}));
}

TEST_F(Editing, AFormulaIsPlacedAtTheCursor) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  std::vector<Row> seven;
  for (int lp = 1; lp <= 7; ++lp) seven.push_back({.lp = lp, .formula = "1"});
  definition("NOWY", "Nowy", 80, seven, {"", "", ""});
  answers = {1};  // "Dopisz"
  // At line 3, column 40: the form proposes LP 8 and RUB00008; the formula typed.
  escapesAfterScript = 0;
  edit("{Down*2}{Right*39}{Tab}{Down*4}BOWN(201){Enter}{Enter}");
  const std::vector<std::string> r = rows("NOWY");
  ASSERT_EQ(r.size(), 9u) << said() << screen();
  EXPECT_EQ(r.back(), "8|W|1|3|40|RUB00008");
  EXPECT_EQ(image("NOWY")[2], "3|F|" + std::string(39, ' ') + "999,999,999,999.99");
}

TEST_F(Editing, PictureRules) {
  struct Case {
    const char* picture;
    char kind;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"999,999.99", 'W', ""},
      {"@9", 'W', ""},
      {"999,999.", 'W', "Błędny ostatni znak."_cp},
      {"999,99,", 'W', "Błędny ostatni znak."_cp},
      {"@Z", 'W', "Niedozwolony obraz. Dozwolony znak po @:  9 "_cp},
      {"99A", 'W', "Niedozwolony znak. Dozwolone znaki:  9.,"_cp},
      {"", 'W', " Obraz nie może być pusty !"_cp},
      {"999999999999999999999", 'W', " Za długi obraz wyrażenia ! "_cp},
      {"@S20 XXX", 'K', ""},
      {"@S21 XXX", 'K', "Liczba po \"S\" musi byc <= 20. "},
      {"@SX", 'K', "Niedozwolony znak. PO \"S\" może być liczba <=20. "_cp},
      {"@Q", 'K', "Niedozwolony znak. Dozwolone znaki po @: ABCDEKRXZ()! lub S<n> gdzie n <=20"},
      {"XXQ", 'K', "Niedozwolony znak. Dozwolone znaki:  ANX9#LY$*., "},
  };
  for (const Case& c : cases) EXPECT_EQ(pictureFault(c.picture, c.kind), c.fault) << c.picture;
}

// The list of all rows (F3): "Rozsuń" on row 3 of rows 1, 2, 3, 4, 6 makes
// them 1, 2, 4, 5, 6 and a new row 3.
TEST_F(Editing, SpreadingMakesRoomBeforeARow) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  std::vector<Row> rowsIn;
  for (int lp : {1, 2, 3, 4, 6}) rowsIn.push_back({.lp = lp, .formula = "1"});
  definition("ROZSUN", "Rozsun", 80, rowsIn, {""});
  edit("{F3}{Down*2}R{Esc}");
  std::vector<std::string> r = rows("ROZSUN");
  std::vector<std::string> lps;
  for (const std::string& l : r) lps.push_back(l.substr(0, l.find('|')) + l.substr(l.rfind('|')));
  EXPECT_EQ(lps, (std::vector<std::string>{"0|RUB00000", "1|RUB00001", "2|RUB00002", "4|RUB00003", "5|RUB00004",
                                           "6|RUB00006", "3|RUB00003"}))
      << said() << screen();
}

// A row placed on the image cannot be deleted from the list; taken off the
// image with Del first, it can.
TEST_F(Editing, APlacedRowIsDeletedOnlyAfterTakingItOff) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  definition("USUN", "Usun", 80, {{.lp = 1, .formula = "1", .page = 1, .line = 1, .column = 1, .picture = "99"}},
             {"99"});
  edit("{F3}U{Up}{Enter}{Esc}");
  EXPECT_TRUE(saidText("Nie można skasować wyrażenia istniejącego na ekranie, gdzie str,wie,kol#0"_cp)) << said();
  EXPECT_EQ(rows("USUN").size(), 2u);
  alerts.clear();
  edit("{Del}{F3}U{Up}{Enter}{Esc}");
  EXPECT_FALSE(saidText("Nie można skasować"_cp)) << said();
  EXPECT_EQ(rows("USUN"), std::vector<std::string>{"0|N|999|999|80|RUB00000"}) << said() << screen();
}

// The printout of the rows from the list of all rows (F3, "Wydrukuj", "Zbiór"):
// each row's place, its formula as text (a long one in pieces), its picture.
TEST_F(Editing, TheRowsArePrintedFromTheList) {
  std::string longFormula;
  for (int i = 0; i < 5; ++i) longFormula += "MAX(RUB00001,BOWN(201 DO 299))+";
  longFormula += "1";  // 131 characters as the definition shows it
  definition("WYDRUK", "Bilans firmy", 80,
             {{.lp = 1, .formula = "BOWN(201)+BOWN(202)", .page = 1, .line = 2, .column = 5, .picture = "999,999.99"},
              {.lp = 2, .symbol = "UWAGA", .formula = "do sprawdzenia", .kind = 'K', .picture = ""},
              {.lp = 3, .formula = longFormula}},
             {"Bilans", "    999,999.99"}, 512);
  // Nothing typed ahead of the printing (it would take it for an Esc of its
  // own): the destinations, the list, the editor and the menu left with Esc.
  runLeavingWithEsc("2{Down}{Enter}{F3}W{Right*2}{Enter}{Ctrl+Y}EGR{Enter}", 4);
  EXPECT_EQ(escapesAfterScript, 0);
  std::ifstream in(root.path() / "EGR.PRN", std::ios::binary);
  std::string printed((std::istreambuf_iterator<char>(in)), {});
  // The date, the time and the user of the day are not the test's.
  printed = std::regex_replace(printed, std::regex("[0-9]{2,4}[.-][0-9]{2}[.-][0-9]{2,4}"), "DATA");
  printed = std::regex_replace(printed, std::regex("[0-9]{2}:[0-9]{2}(:[0-9]{2})?"), "CZAS");
  const std::string dashes(80, '-');
  EXPECT_EQ(printed,
            "\r\n"
            "DATA DATA                                                             Str. 1\r\n" +
                std::string(80, '=') +
                "\r\n"
                "|           DEFINICJA RAPORTU :            |                                   |\r\n"
                "|               Bilans firmy               |                                   |\r\n"
                "|                                          |                                   |\r\n" +
                dashes + "\r\n" + "LP.  MNEM.    TYP STRONA WIERSZ KOL. WYRAŻENIE\r\n"_cp + dashes +
                "\r\n"
                "   1 RUB00001  W       1      2    5\r\n"
                "BOWN(201)+BOWN(202)\r\n"
                "ATR. 999,999.99\r\n"
                "\r\n"
                "   2 UWAGA     K       0      0    0\r\n"
                "do sprawdzenia\r\n"
                "\r\n"
                "   3 RUB00003  W       0      0    0\r\n"
                "MAX(RUB00001,BOWN(201 DO 299))+MAX(RUB00001,BOWN(201 DO 299))+MAX(RUB00001,BOWN(201 DO 299))+"
                "MAX(RUB00001,BOWN(201 DO 299))+MAX(\r\n"
                "RUB00001,BOWN(201 DO 299))+1\r\n"
                "ATR. 999,999,999,999.99\r\n"
                "\r\n"
                "\r\n"
                "KONIEC ZESTAWIENIA   DATA: DATA GODZ:CZAS  WYKONAŁ: Administrator"_cp)
      << said() << screen();
}

// "Ekran": the same printout shown in the viewer, no paper asked for.
TEST_F(Editing, TheRowsPrintoutIsPreviewed) {
  definition("PODGLAD", "Podglad", 80, {{.lp = 1, .formula = "BOWN(201)", .page = 1, .line = 1, .column = 1}},
             {"999,999,999,999.99"});
  runLeavingWithEsc("2{Down}{Enter}{F3}W{Enter}", 6);
  ASSERT_FALSE(screensAnsweredWithEsc.empty());
  std::string shown;
  for (const std::string& row : screensAnsweredWithEsc[0]) shown += text::toUtf8(row) + "\n";
  EXPECT_NE(shown.find(text::toUtf8("Przeglądanie zbioru"_cp)), std::string::npos) << shown;
  EXPECT_NE(shown.find("DEFINICJA RAPORTU :"), std::string::npos) << shown;
  EXPECT_NE(shown.find("   1 RUB00001  W       1      1    1"), std::string::npos) << shown;
  EXPECT_FALSE(saidText("Proszę założyć papier na drukarkę"_cp)) << said();
}

// A longer printout: each page has the page header and the column heads, and
// a row's lines never part at a page break.
TEST_F(Editing, TheRowsPrintoutKeepsARowOnOnePage) {
  std::vector<Row> many;
  for (int lp = 1; lp <= 30; ++lp) many.push_back({.lp = lp, .formula = std::to_string(lp)});
  definition("DLUGI", "Dlugi", 80, many, {""});
  runLeavingWithEsc("2{Down}{Enter}{F3}W{Right*2}{Enter}{Ctrl+Y}DLUGI{Enter}", 4);
  std::ifstream in(root.path() / "DLUGI.PRN", std::ios::binary);
  const std::string printed((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> pages;
  for (std::size_t at = 0, ff; at <= printed.size(); at = ff + 1) {
    ff = printed.find('\f', at);
    if (ff == std::string::npos) ff = printed.size();
    pages.push_back(printed.substr(at, ff - at));
  }
  ASSERT_GE(pages.size(), 2u) << printed;
  const std::string heads = "LP.  MNEM.    TYP STRONA WIERSZ KOL. WYRAŻENIE"_cp;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    EXPECT_NE(pages[p].find("Str. " + std::to_string(p + 1)), std::string::npos) << pages[p];
    EXPECT_NE(pages[p].find(heads), std::string::npos) << pages[p];
    // A page ends after a row's empty line, or with the end of the printout.
    if (p + 1 < pages.size()) {
      const std::string page = pages[p].substr(0, pages[p].find_last_not_of("\r\n") + 1);
      EXPECT_EQ(page.substr(page.rfind('\n') + 1), "ATR. 999,999,999,999.99") << pages[p];
    }
  }
  for (int lp = 1; lp <= 30; ++lp) {
    char row[64];
    std::snprintf(row, sizeof row, "%4d RUB%05d  W       0      0    0\r\n%d\r\nATR. ", lp, lp, lp);
    EXPECT_NE(printed.find(row), std::string::npos) << row;
  }
}

// The formula built in the row form with its helpers: F2 a function, its
// accounts with "," and ")", an operator; F3 an earlier symbol and an
// operator; F6 an account of the plan of accounts in the order of short names.
TEST_F(Editing, TheFormulaIsBuiltWithTheHelpersKeys) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  ASSERT_TRUE(data::OPENDEFP());
  xbase::Area* plan = xbase::workspace().find("DEFPLK");
  ASSERT_NE(plan, nullptr);
  xbase::workspace().select(plan->number());
  const std::map<std::string, std::string> shortNames = {
      {"100", "KASA"}, {"201", "ODBIORCY"}, {"401", "MATER"}, {"700", "SPRZED"}, {"976", "WARUNK"}};
  for (plan->goTop(); !plan->eof(); plan->skip(1)) {
    ASSERT_TRUE(data::LOCKREC(false));
    plan->put("SKROT", Value(shortNames.at(text::trim(plan->get("KONTO").text()))));
    plan->commit();
    plan->unlock();
  }
  xbase::workspace().close(plan->number());
  definition("BUDOWA", "Budowa", 80, {{.lp = 1, .formula = "1"}, {.lp = 2, .formula = "2"}}, {"", "", ""});
  // "Dopisz"; F2: "," after the first account, ")" after the second, "+";
  // F3: "-".
  answers = {1, 1, 2, 1, 2};
  edit("{Down*2}{Right*39}{Tab}{Down*4}"
       "{F2}{Down}{Enter}{Down}{Enter}{Down*3}{Enter}"  // BOWN, 201, 700
       "{F3}{Down}{Enter}"                             // RUB00002
       "SALDO({F6}{Tab}{Down*2}{Enter})"               // the third by short name: 201
       "{Enter}{Enter}");
  SymbolTable symbols;
  symbols.add("RUB00001", 1);
  symbols.add("RUB00002", 2);
  std::optional<Value> parsed = parseAndCheck("BOWN(201,700)+RUB00002-SALDO(201)", symbols, 3);
  ASSERT_TRUE(parsed);
  EXPECT_NE(readBack("BUDOWA").find("\n3||T|" + storedForm(*parsed) + "\n"), std::string::npos)
      << readBack("BUDOWA") << said() << screen();
  EXPECT_EQ(alerts.size(), 5u) << said();
  if (alerts.size() >= 3) {
    EXPECT_EQ(alerts[1], "Wybierz : ");
  }
}

// F1 shows the help text of the field being edited: the symbol's, the
// formula language's.
TEST_F(Editing, EachFieldOfTheFormHasItsHelp) {
  definition("POMOC", "Pomoc", 80, {{.lp = 1, .formula = "1"}}, {""});
  answers = {1};  // "Dopisz"
  choose = [](const std::string& title, const std::vector<std::string>&) {
    return title == "Koniec redagowania raportu"_cp ? 2 : 0;
  };
  // The symbol's help; its list left, the formula's help.
  keys("2{Down}{Enter}{Tab}{Down}{F1}");
  keepScreens([this](std::size_t kept) {
    if (kept == 1) keys("{Down*3}{F1}");
    return int(console::K_ESC);
  });
  FKGRA(false, -1, 0, 0, false);
  ASSERT_GE(screensAnsweredWithEsc.size(), 2u);
  auto shows = [](const std::vector<std::string>& screen, const std::string& text) {
    for (const std::string& row : screen)
      if (row.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(shows(screensAnsweredWithEsc[0], text::toUtf8("Symbol wyrażenia: do 8 znaków"_cp))) << screen();
  std::string second;
  for (const std::string& row : screensAnsweredWithEsc[1]) second += row + "\n";
  EXPECT_TRUE(shows(screensAnsweredWithEsc[1], text::toUtf8("MIESWN    1-3        obroty miesiąca Wn"_cp))) << second;
}

// The list's search by print position (in the page editor): the first row
// from the page, line and column sought; past the last one nothing is found.
TEST_F(Editing, TheListIsSearchedByPrintPosition) {
  definition("SZUKAJ", "Szukaj", 80,
             {{.lp = 1, .formula = "1", .page = 1, .line = 3, .column = 5, .picture = "9"},
              {.lp = 2, .formula = "2", .page = 1, .line = 1, .column = 1, .picture = "9"},
              {.lp = 3, .formula = "3", .page = 2, .line = 1, .column = 1, .picture = "9"},
              {.lp = 4, .formula = "4"}},
             {"9", "", "    9", "\f9"});
  choose = [](const std::string& title, const std::vector<std::string>& items) {
    if (title == "Szukaj") return items.size() == 3 && items[2] == "Wg. kolejności drukowania"_cp ? 3 : 0;
    return title == "Koniec redagowania raportu"_cp ? 2 : 0;
  };
  keys("2{Down}{Enter}{F3}S2{Enter}0{Enter}0{Enter}");
  keepScreens([this](std::size_t kept) {
    if (kept > 1) return int(console::K_ESC);
    keys("5{Enter}0{Enter}0{Enter}");
    return int('S');
  });
  FKGRA(false, -1, 0, 0, false);
  ASSERT_GE(screensAnsweredWithEsc.size(), 1u);
  // The page drawn from the row found: row 3 first.
  EXPECT_EQ(screensAnsweredWithEsc[0][4].substr(0, 40), ">   3 RUB00003 W   2   1   1 3          ")
      << said() << screen();
  EXPECT_TRUE(saidText("Informacja nie została znaleziona."_cp)) << said();
}

// Alt+F9: the screen 50 rows high with as many lines of the image; back to
// 25 rows when the editor is left.
TEST_F(Editing, AltF9SwitchesTheScreenHeight) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 60; ++i) lines.push_back("linia " + std::to_string(i));
  definition("WYSOKI", "Wysoki", 80, {}, lines);
  runLeavingWithEsc("2{Down}{Enter}{Alt+F9}", 3);
  ASSERT_FALSE(screensAnsweredWithEsc.empty());
  const std::vector<std::string>& high = screensAnsweredWithEsc[0];
  ASSERT_EQ(high.size(), 50u);
  EXPECT_NE(text::toUtf8(high[2 + 46]).find("linia 47"), std::string::npos) << text::toUtf8(high[48]);
  EXPECT_EQ(console::desktopRows(), 25);

  // Twice: 25 rows again, 22 lines of the image on them.
  screensAnsweredWithEsc.clear();
  runLeavingWithEsc("2{Down}{Enter}{Alt+F9}{Alt+F9}", 3);
  ASSERT_FALSE(screensAnsweredWithEsc.empty());
  const std::vector<std::string>& low = screensAnsweredWithEsc[0];
  ASSERT_EQ(low.size(), 25u);
  EXPECT_NE(text::toUtf8(low[2 + 21]).find("linia 22"), std::string::npos) << text::toUtf8(low[23]);
}

// Another process holds the definition (its editor): editing it is refused;
// and while this session edits it, computing it elsewhere is refused.
TEST_F(Editing, ADefinitionHeldElsewhereIsNotEdited) {
  definition("ZAJETY", "Zajety", 80, {{.lp = 1, .formula = "1", .page = 1, .line = 1, .column = 1}}, {"x"});
  {
    testing::Child other({[] {
      if (!openDefinitionQuietly("ZAJETY")) return false;
      return definitionArea()->lockFile();
    }});
    ASSERT_TRUE(other.step());
    edit("", 1, "{Down}{Enter}");
    EXPECT_TRUE(saidText("Definicja raportu jest używana na innym stanowisku.;Redagowanie raportu jest niemożliwe."_cp))
        << said();
  }
  // While this session edits it, another one can neither compute it nor
  // choose it (which would back it up over the editor's backups).
  alerts.clear();
  testing::Child other({[] {
                          xbase::workspace().closeAll();
                          if (!OPENGRAP("ZAJETY")) return false;
                          DefinitionLock lock;
                          return !lock.held();
                        },
                        [] {
                          xbase::workspace().closeAll();
                          return definitionBusy("ZAJETY", false);
                        }});
  int waits = 0;
  bool computingRefused = false, choosingRefused = false;
  console::setInputEndedHandler([&]() -> int {
    if (++waits == 1) {
      computingRefused = other.step();
      choosingRefused = other.step();
      return console::K_ESC;  // the editor's way out
    }
    return '0';
  });
  choose = [](const std::string& title, const std::vector<std::string>&) {
    return title == "Koniec redagowania raportu"_cp ? 2 : 0;
  };
  keys("2{Down}{Enter}");
  FKGRA(false, -1, 0, 0, false);
  EXPECT_TRUE(computingRefused);
  EXPECT_TRUE(choosingRefused);
  EXPECT_GE(waits, 2);
}

}  // namespace
}  // namespace zux::repgen::test
