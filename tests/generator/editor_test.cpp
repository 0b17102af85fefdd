// The algorithm editor on the program's set-up, driven by keys: a new
// algorithm's name, its copy, the header form by the user's rights, the header
// written into the list, and the rows register on the legacy kernel.
#include <iostream>

#include "generator_fixture.hpp"
#include "generator/editor.hpp"
#include "session/session.hpp"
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
  void logIn(const std::string& rights) {
    session::UserRecord u;
    u.number = " 7";
    u.ident = "JAN";
    u.name = "Jan";
    u.rights = rights;
    session::setCurrentUser(u);
    session::USER_SYSTEM(4);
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
  void dump() {
    for (const std::string& r : last) std::cerr << text::toUtf8(r) << "\n";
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

}  // namespace
}  // namespace zux::generator::test
