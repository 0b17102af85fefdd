// Forms and the page editor as a new user meets them in the real zux on a demo
// installation: a name typed past the end of its field, the page editor's
// second line begun with Down and its way out chosen by digit, and the row
// form's titles standing apart from their values.
#include "e2e/zux_fixture.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class FormsInZux : public Zux {
 protected:
  // The rows of a table whose file has another extension, read as a copy.
  std::vector<std::string> rowsOf(const std::string& upperName, const std::string& fields) {
    const std::string file = findNoCase(upperName);
    if (file.empty()) return {};
    const fs::path copy = work_ / "copy.dbf";
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    return tableRows(copy.string(), fields);
  }
};

}  // namespace

TEST_F(FormsInZux, ANameTypedPastItsFieldAndTheEditorsSecondLine) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // "4 Raporty finansowe", "2 Definiowanie raportu", a new definition named
  // ZOIS_ANAL in a field of eight, not copied, width 80, its title; in the
  // editor "abc", Down below the last line (the column kept), "def"; Esc and
  // "1" saving; "0".
  EXPECT_EQ(run("ADMIN{Enter}42{Enter}ZOIS_ANAL{Enter}{Right}{Enter}{Ctrl+Y}80{Enter}Analiza{Enter}"
                "abc{Down}def{Esc}10"),
            0)
      << errors();
  EXPECT_FALSE(findNoCase("ZOIS_ANA.RIF").empty()) << dump();
  EXPECT_TRUE(findNoCase("ZOIS_ANL.RIF").empty()) << dump();
  EXPECT_TRUE(findNoCase("ZOIS_ANA.{ED").empty()) << "left without saving";
  int rc = 0;
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>&1", &rc);
  if (rc != 0)
    GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  EXPECT_EQ(rowsOf("ZOIS_ANA.EDY", "nr,linia"), (std::vector<std::string>{"1|abc", "2|def"}));
  // The definition again, Tab on its second line and "Dopisz": the row form.
  EXPECT_EQ(run("ADMIN{Enter}42{Down}{Enter}{Down}{End}{Tab}{Enter}"), 0) << errors();
  for (const std::string& shown : {"Kolejność:    1"_cp, std::string("Symbol   : RUB00001"), std::string("Typ      : W"),
                                   std::string("Wiersz   :   2"), std::string("Kolumna  :   7"),
                                   std::string("Obraz    : 999,999,999,999.99")})
    EXPECT_TRUE(shows(shown)) << utf8(shown) << "\n" << dump();
}

namespace {

// The open pop-up menu of a screen dump (its double frame): whether all of it
// is on the screen, with what was seen.
bool wholeMenuShown(const std::string& dump, std::string& seen) {
  std::vector<std::u32string> rows;
  {
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
      std::u32string r;
      for (std::size_t i = 0; i < line.size();) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n && i + k < line.size(); ++k) cp = cp << 6 | (line[i + k] & 0x3F);
        r += cp;
        i += n;
      }
      rows.push_back(r);
    }
  }
  for (std::size_t top = 0; top < rows.size(); ++top) {
    const std::size_t left = rows[top].find(U'\u2554');
    if (left == std::u32string::npos) continue;
    const std::size_t right = rows[top].find(U'\u2557', left);
    if (right == std::u32string::npos) {
      seen = "the right edge of the top row is off the screen";
      return false;
    }
    for (std::size_t r = top + 1; r < rows.size(); ++r) {
      const std::u32string& row = rows[r];
      if (row.size() > right && row[left] == U'\u255A' && row[right] == U'\u255D') return true;
      if (row.size() <= right || row[left] != U'\u2551' || (row[right] != U'\u2551' && row[right] != U'\u00AB' &&
                                                         row[right] != U'\u00BB' && row[right] != U'\u2591' &&
                                                         row[right] != U'\u2588' && row[right] != U'*')) {
        seen = "row " + std::to_string(r) + " does not go on with the frame";
        return false;
      }
    }
    seen = "the bottom edge is off the screen";
    return false;
  }
  seen = "no open menu";
  return false;
}

}  // namespace

// Every menu of the program, opened by its keys on the smallest screen the
// program takes (80 columns, 24 rows), is drawn whole: its frame closes on the
// screen, scrolling where the rows do not hold all its entries.
TEST_F(FormsInZux, EveryMenuFitsTheSmallestScreen) {
  ASSERT_FALSE(startUpMissing()) << errors();
  runEnv_ = "ZUX_CONSOLE_SIZE=24x80";
  // Each path of keys ends in a menu: the main menu and every sub-menu of the
  // full module, the trial posting's own printouts among them.
  const char* const paths[] = {
      "",     "1",     "12",     "14",    "17",    "176",   "1761", "17611", "176111", "17612", "17616",
      "1762", "17621", "176211", "17622", "1763",  "17635", "1764", "2",    "3",     "31",     "311",   "3111",
      "312",  "316",   "32",     "321",   "3211",  "322",  "33",    "34",   "345",   "35",     "36",    "3E",
      "3E1",  "3E11",  "3E2",    "3E21",  "3E3",   "3E31", "4",     "41",   "5",     "A",      "A1",    "A8",
      "A9"};
  // The trial posting begun ("1 Rozpoczęcie próbnego księgowania",
  // "Kontynuacja"), so that its printouts can be opened.
  ASSERT_EQ(run("ADMIN{Enter}171{Right}{Enter}"), 0) << errors();
  for (const char* keys : paths) {
    ASSERT_EQ(run(std::string("ADMIN{Enter}") + keys), 0) << keys << "\n" << errors();
    std::string seen;
    EXPECT_TRUE(wholeMenuShown(dump(), seen)) << "keys " << keys << ": " << seen << "\n" << dump();
  }
}
