// The dictionary editors in the real zux on a demo installation: the
// administration's "Obsługa kodów" with "3 Definicje słowników" (a new
// definition, Shift+F2) and "2 Słowniki-ewidencja " (two entries, their codes
// proposed), the tables read back by Debian's python3-dbf.
#include "e2e/zux_fixture.hpp"

using namespace zux::literals;
using namespace e2e;

namespace {

class DictionariesInZux : public Zux {
 protected:
  std::vector<std::string> rows(const std::string& file, const std::string& fields) { return tableRows(file, fields); }
  // The name of the file in \PK2 whatever its case, upper-cased; "" when it is not there.
  std::string inPk2(const std::string& upperName) {
    for (const auto& e : fs::directory_iterator(root_.path() / "PK2")) {
      std::string n = e.path().filename().string();
      for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (n == upperName) return e.path().filename().string();
    }
    return "";
  }
};

TEST_F(DictionariesInZux, ANewDictionaryTakesTwoEntries) {
  // The new definition's row is the only one: "Dopisz" is pressed for the user.
  EXPECT_EQ(run("ADMIN{Enter}A93{Enter}Klienci{Enter}kli{Enter}KOD{Enter}3{Enter}Nazwa{Enter}Miasto{Enter}"
                "{Enter}{Enter}{Enter}"),
            0)
      << errors();
  EXPECT_EQ(rows("SLOWDEF.DBF", "ident,slownik,nazwas,dlug,nagl1,pole1,pole2,pole3"),
            std::vector<std::string>{"KLI|KLI|KLIENCI|3|NAZWA|SLOWNIKI->OPIS1|SLOWNIKI->OPIS2|"})
      << dump();
  EXPECT_EQ(run("ADMIN{Enter}A92{Enter}D{Enter}Firma A{Enter}Gdynia{Enter}{Enter}Firma B{Enter}Sopot{Enter}"), 0)
      << errors();
  EXPECT_EQ(rows("SLOWNIKI.DBF", "ident,subkonto,opis1,opis2"),
            (std::vector<std::string>{"KLI|001|Firma A|Gdynia", "KLI|002|Firma B|Sopot"}))
      << dump();
  EXPECT_TRUE(shows("SŁOWNIKI - EWIDENCJA"_cp)) << dump();
  // No account uses it: Shift+F2 says so.
  EXPECT_EQ(run("ADMIN{Enter}A93{Enter}{Shift+F2}"), 0) << errors();
  EXPECT_TRUE(shows("Brak kont do których słownik KLI jest dołączony !"_cp)) << dump();
}

// "1 Dowody księgowe", "4 Przeksięgowania", "1 Obroty miesięczne": the posted
// debit on 100 moved to 131 into a new package, whose document headers go;
// a re-booking given up at its first header leaves no package.
TEST_F(DictionariesInZux, TheMonthsTurnoverIsRebookedIntoANewPackage) {
  ASSERT_FALSE(startUpMissing()) << errors();
  fs::create_directories(root_.path() / "PK1");
  fs::create_directories(root_.path() / "PK2");
  // A document of 5000 from 800 to 100, posted.
  EXPECT_EQ(run("ADMIN{Enter}11{Enter}\\PK1{Enter}{Enter}{Enter}P1{Enter}D1{Enter}{Enter}{Enter}{Enter}D"
                "{Enter}100{Enter}800{Enter}{Ctrl+Y}5000{Enter}{Enter}{Enter}{Enter}Kapital{Enter}{Esc}"),
            0)
      << errors();
  EXPECT_EQ(run("ADMIN{Enter}16\\PK1\\PACZKA.DBF{Enter}{Enter}"), 0) << errors();
  ASSERT_TRUE(shows("Paczka dopisana.")) << dump();
  // A re-booking (the months' choice, "Paczka z katalogu ...", the folder,
  // "TAK") into a new package in \PK2, document R1 (the first journal, the
  // dates offered), 100 to 131; Esc at the next header.
  EXPECT_EQ(run("ADMIN{Enter}141{Enter}{Down}{Enter}{Down}{Enter}\\PK2{Enter}{Enter}{Enter}{Enter}"
                "R1{Enter}{Enter}{Enter}{Enter}100{Enter}131{Enter}{Esc}"),
            0)
      << errors();
  ASSERT_NE(inPk2("PACZKA.DBF"), "") << dump();
  EXPECT_EQ(tableRows((root_.path() / "PK2" / inPk2("PACZKA.DBF")).string(),
                      "nrdow,nr_poz,kol_poz,konto,str,wartosc"),
            (std::vector<std::string>{"R1|1|1|1000000000000|W|-5000.0", "R1|1|2|1310000000000|W|5000.0"}))
      << dump();
  EXPECT_EQ(inPk2("DOW_PK.DBF"), "");
  // Given up at the first header, a new package in \PK3 leaves no file.
  fs::create_directories(root_.path() / "PK3");
  EXPECT_EQ(run("ADMIN{Enter}141{Enter}{Down}{Enter}{Down}{Enter}\\PK3{Enter}{Enter}{Enter}{Enter}{Esc}"), 0)
      << errors();
  EXPECT_TRUE(fs::is_empty(root_.path() / "PK3")) << dump();
}

}  // namespace
