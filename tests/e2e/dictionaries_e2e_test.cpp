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

}  // namespace
