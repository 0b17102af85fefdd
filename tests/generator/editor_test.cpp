// The algorithm editor on the program's set-up, driven by keys: a new
// algorithm's name, its copy, the header form by the user's rights, the header
// written into the list, and the rows register on the legacy kernel.
#include "generator_fixture.hpp"
#include "generator/editor.hpp"
#include "session/session.hpp"
#include "support/print_file.hpp"
#include "ui/screen_rows.hpp"

namespace zux::generator::test {
namespace {

class AlgorithmEditor : public GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    snaps.install();
    PKSTART(true);
    logIn("0004");
  }
  // The editor run over the keys until they run out.
  void edit(const std::string& script) {
    console::headless()->script(console::parseKeyScript(script));
    console::setInputEndedHandler([this]() -> int {
      last = ui::test::shownRows(0, console::desktopRows() - 1);
      throw KeysRanOut();
    });
    try {
      PKALG();
    } catch (const KeysRanOut&) {
      ended = true;
    }
  }
  std::string listRecords() {
    const std::string par = host(algFolder() + "PAR.WZO");
    if (!fs::exists(par)) return "";
    std::string out;
    for (const auto& r : rows(par, {"NAZWA", "WEJ", "WYJ", "KOM", "DEFAULT"})) {
      for (const std::string& c : r) out += c + "|";
      out += "\n";
    }
    return out;
  }
  ui::test::Snapshots snaps;
  std::vector<std::string> last;
  bool ended = false;
};

// A new algorithm left without input, output and related tables is not put
// in the list, while its rows file stays; its rows typed with the ordinals 10,
// 15 and 40 are numbered 10, 20, 30 when the register is closed; a document
// number directive other than "#GENDOW" is told and made "#GENDOW".
TEST_F(AlgorithmEditor, ANewAlgorithmsRowsAreNumberedOnClose) {
  algorithm("FAKTURY", invoiceHeader(), {row("W", "\"1000000000000\"", "NETTO")});
  answers = {2, 1};  // "NIE" to the copy, then the directive message
  edit("{Ins}TEST1{Enter}{Ctrl+W}"
       "D{Ctrl+W}{Enter}"
       "15{Down}{Down}{Down}{Down}{Down}{Down}{Down}#GEN{Enter}{Ctrl+W}{Enter}"
       "40{Ctrl+W}{Enter}{Esc}Z");
  EXPECT_EQ(listRecords(), "FAKTURY|F:\\RV\\SOT\\FAKTURY.DBF|\\PACZKI\\GEN\\PACZKA|N||\n");
  const std::string rowsFile = host(algFolder() + "TEST1.ALG");
  ASSERT_TRUE(fs::exists(rowsFile));
  // python3-dbf reads a table by the name ".dbf": a copy of the rows file.
  const std::string copy = (root.path() / "TEST1.DBF").string();
  fs::copy_file(rowsFile, copy, fs::copy_options::overwrite_existing);
  std::optional<std::string> seen = python(copy, {"lp", "a2"});
  if (seen) {
    EXPECT_EQ(*seen, "    10|\n    20|#GENDOW\n    30|\n");
  }
  EXPECT_NE(std::find(alerts.begin(), alerts.end(), "Błędna dyrektywa: #GEN;Dozwolona forma to: #GENDOW"_cp), alerts.end());
}

// A new algorithm's name: letters, digits and "_" up to eight; a name that
// would put the rows file elsewhere or never match its list record is refused.
TEST_F(AlgorithmEditor, TheNameOfANewAlgorithm) {
  algorithm("FAKTURY", invoiceHeader(), {row("W", "\"1000000000000\"", "NETTO")});
  struct Case {
    const char* typed;
    bool accepted;
  } cases[] = {{"A_1", true},         {"ABCDEFGH", true}, {"ABCDEFGHI", false}, {"A.B", false},
               {"A B", false},        {"..\\X", false},  {"C:X", false},       {"A/B", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    alerts.clear();
    answers = {2};  // "NIE" to the copy
    edit(std::string("{Ins}") + c.typed + "{Enter}{Esc}{Esc}");
    const bool refused = std::find(alerts.begin(), alerts.end(), "Błędna nazwa zbioru"_cp) != alerts.end();
    EXPECT_EQ(refused, !c.accepted);
    EXPECT_EQ(std::find(alerts.begin(), alerts.end(), "Czy skopiować istniejący algorytm pod podaną nazwę ?"_cp) !=
                  alerts.end(),
              c.accepted);
  }
}

// A copy ("TAK") takes the source's rows; its header starts empty (and, left
// so, is not put in the list).
TEST_F(AlgorithmEditor, ACopyTakesTheRowsAndNotTheHeader) {
  algorithm("FAKTURY", invoiceHeader(),
            {row("W", "\"1000000000000\"", "NETTO"), row("M", "\"7000000000000\"", "NETTO+VAT")});
  answers = {1};  // "TAK"
  edit("{Ins}KOPIA{Enter}{Enter}{Ctrl+W}Z");
  const std::string folder = host(algFolder());
  ASSERT_TRUE(fs::exists(folder + "KOPIA.ALG"));
  auto rowsOf = [&](const std::string& name) {
    return rows(folder + name + ".ALG", {"LP", "A1", "A4", "A5"});
  };
  EXPECT_EQ(rowsOf("KOPIA"), rowsOf("FAKTURY"));
  EXPECT_EQ(listRecords(), "FAKTURY|F:\\RV\\SOT\\FAKTURY.DBF|\\PACZKI\\GEN\\PACZKA|N||\n");
}

// The header form: right level 4 edits it and the header is written; level 5
// sees it, its keys change nothing, and OK goes on.
TEST_F(AlgorithmEditor, TheHeaderFormByTheRights) {
  invoiceData();
  algorithm("FAKTURY", invoiceHeader(), {row("W", "\"1000000000000\"", "NETTO")});
  edit("{Enter}Nowy opis{Ctrl+W}Z");
  const std::string par = host(algFolder() + "PAR.WZO");
  EXPECT_EQ(rows(par, {"NAZWA", "OPIS_M", "WYJ"}),
            (std::vector<std::vector<std::string>>{{"FAKTURY", "Nowy opis", "\\PACZKI\\GEN\\PACZKA.DBF"}}));
  logIn("0005");
  snaps.shots.clear();
  edit("{Enter}{Alt+F12}Inny{Down}XYZ{Enter}Z");
  EXPECT_EQ(rows(par, {"NAZWA", "OPIS_M", "WYJ"}),
            (std::vector<std::vector<std::string>>{{"FAKTURY", "Nowy opis", "\\PACZKI\\GEN\\PACZKA.DBF"}}));
  ASSERT_FALSE(snaps.shots.empty());
  bool ok = false, cancel = false;
  for (const std::string& r : snaps.shots.back()) {
    ok = ok || r.find("[OK]") != std::string::npos;
    cancel = cancel || r.find("[Przerwij]") != std::string::npos;
  }
  EXPECT_TRUE(ok);
  EXPECT_FALSE(cancel);
}

// A duplicate ordinal is refused with its message; the search finds 20 and
// says so of 25, the position kept.
TEST_F(AlgorithmEditor, DuplicateOrdinalsAndTheSearch) {
  invoiceData();
  algorithm("FAKTURY", invoiceHeader(),
            {row("W", "\"1000000000000\"", "NETTO", "\"R1\""), row("M", "\"7000000000000\"", "NETTO", "\"R2\""),
             row("M", "\"7000000000001\"", "VAT", "\"R3\"")});
  answers = {1, 1};
  edit("{Enter}{Ctrl+W}D20{Enter}{Esc}S20{Enter}{Alt+F12}S25{Enter}{Alt+F12}");
  EXPECT_NE(std::find(alerts.begin(), alerts.end(), "Istnieje rekord z wprowadzonym numerem porządkowym."_cp),
            alerts.end());
  EXPECT_EQ(alerts.back(), "Brak szukanego elementu");
  ASSERT_GE(snaps.shots.size(), 2u);
  for (const auto& shot : {snaps.shots[snaps.shots.size() - 2], snaps.shots.back()})
    EXPECT_NE(shot[20].find("\"R2\""), std::string::npos) << text::toUtf8(shot[20]);
  EXPECT_EQ(rows(host(algFolder() + "FAKTURY.ALG"), {"LP"}).size(), 3u);
}

// The list keys of the row form put the directives: "#GENDOW" in the document
// number, the date chosen ("Data generowania PK": "#DATA_AKT") in the booking
// date; a date directive of another name is told and refused, an empty
// document date becomes "#DATA_OST".
TEST_F(AlgorithmEditor, TheListKeysAndTheDateDirectives) {
  answers = {2};  // "NIE" to the copy
  edit("{Ins}KLUCZE{Enter}{Ctrl+W}"
       "D{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Tab}"
       "{Down}{Down}{Down}{Down}{Down}{Tab}{Ctrl+W}{Enter}"
       "{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}#DATA_X{Enter}{Esc}Z");
  EXPECT_NE(std::find(alerts.begin(), alerts.end(),
                      "  Dla  pól  zawierających  daty można określić sposób ich;automatycznego wypełniania poprzez podanie jednej z opcji;#DATA_AKT - dla aktualnej daty systemowej                ;#DATA_OST - dla ostatniego dnia miesiąca księgowego      ;#DATA=    - dla daty wprowadzanej podczas generowania PK"_cp),
            alerts.end());
  EXPECT_EQ(rows(host(algFolder() + "KLUCZE.ALG"), {"LP", "A2", "A11", "A10"}),
            (std::vector<std::vector<std::string>>{{"10", "#GENDOW", "#DATA_AKT", "#DATA_OST"}}));
}

// The printout of an algorithm to a print file: the header's items, a row's
// condition of 250 characters in three parts of 110, the zero flag off as
// "Niedopuszczalne", the expressions in their column.
TEST_F(AlgorithmEditor, ThePrintoutOfAnAlgorithm) {
  AlgRow r = row("W", "\"1000000000000\"", "NETTO");
  std::string condition;
  while (condition.size() < 250) condition += "NETTO > " + std::to_string(condition.size()) + " .AND. ";
  condition.resize(250);
  r.conditions[0] = condition;
  algorithm("DRUK", invoiceHeader(), {r});
  eval::varSet("AZB", Value("DRUK"));
  ASSERT_TRUE(data::TAVOOPEN(141, "ALG", "H"));
  const std::string printed = zux::testing::printedTo((root.path() / "DRUK.PRN").string(), [] { DRUKPKK(); });
  xbase::workspace().closeAll();
  const std::string pad(19, ' ');
  EXPECT_EQ(zux::testing::missingInOrder(printed, {"PARAMETRY TWORZENIA PACZKI PK", "ALGORYTM \"DRUK\"", "Algorytm DRUK",
                                                   "    Pole do kontr.mies.dokum MIESIAC",
                                                   "Numer kolejny: 10   Poziom: 1",
                                                   "Niedopuszczalne dekrety z zerow",
                                                   "    Warunek:       " + condition.substr(0, 110),
                                                   pad + condition.substr(110, 110), pad + condition.substr(220),
                                                   "    Strona:        \"W\"", "    Konto:         \"1000000000000\""}),
            "")
      << printed;
}

}  // namespace
}  // namespace zux::generator::test
