// Look-up lists of the document entry in the real zux on a demo installation:
// the package's documents listed by the look-up key of the change-document
// number (Ctrl+F6), a document picked there standing in the field, and the
// position entered next saved under it, read back with Debian's python3-dbf.
#include "e2e/zux_fixture.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

// A position of a pair typed into the box.
std::string position(const std::string& debit, const std::string& credit, const std::string& amount) {
  return "{Enter}" + debit + "{Enter}" + credit + "{Enter}{Ctrl+Y}" + amount + "{Enter}{Enter}{Enter}{Enter}Opis{Enter}";
}

// "1 Dowody księgowe", "1 Wprowadzanie dowodów", a new package in \PK1 with the
// documents D1 and D2 (Alt+F6), one position each; the form stands on D2.
std::string twoDocuments() {
  return "ADMIN{Enter}11{Enter}\\PK1{Enter}{Enter}{Enter}P1{Enter}D1{Enter}{Enter}{Enter}{Enter}D" +
         position("100", "700", "50") + "{Esc}{Alt+F6}D2{Enter}{Enter}{Enter}{Enter}D" + position("100", "700", "7") +
         "{Esc}";
}

TEST_F(Zux, ADocumentPickedFromTheLookUpListReachesItsField) {
  ASSERT_FALSE(startUpMissing()) << errors();
  fs::create_directories(root_.path() / "PK1");
  // Ctrl+F6, Tab lists the documents from the field's D2; Up and Enter pick D1.
  // The script ends in the field: the last screen shows what it holds.
  EXPECT_EQ(run(twoDocuments() + "{Ctrl+F6}{Tab}{Up}{Enter}"), 0) << errors();
  const std::string shown = dump();
  const std::size_t at = shown.find("Dow:");
  ASSERT_NE(at, std::string::npos) << shown;
  EXPECT_EQ(shown.substr(at, 7), "Dow:D1 ") << shown;
}

TEST_F(Zux, APositionEnteredAfterThePickIsSavedUnderThePickedDocument) {
  ASSERT_FALSE(startUpMissing()) << errors();
  fs::create_directories(root_.path() / "PK1");
  EXPECT_EQ(run(twoDocuments() + "{Ctrl+F6}{Tab}{Up}{Enter}{Enter}D" + position("130", "700", "3") + "{Esc}"), 0)
      << errors();
  std::string table;
  for (const auto& e : fs::directory_iterator(root_.path() / "PK1")) {
    std::string n = e.path().filename().string();
    for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (n == "PACZKA.DBF") table = e.path().string();
  }
  ASSERT_FALSE(table.empty());
  int rc = 0;
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::string script = (work_ / "lines.py").string();
  std::ofstream(script) << "import dbf, sys\n"
                           "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                           "t.open(dbf.READ_ONLY)\n"
                           "recs = sorted((r for r in t if not dbf.is_deleted(r)),\n"
                           "              key=lambda r: (r.nrdow.strip(), r.nr_poz, r.kol_poz))\n"
                           "for r in recs:\n"
                           "    print(r.nrdow.strip(), r.nr_poz, r.kol_poz, r.str, r.konto.strip(), '%.2f' % r.wartosc)\n";
  std::string out = zux::testing::runCommand("/usr/bin/python3 '" + script + "' '" + table + "' 2>&1", &rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out,
            "D1 1 1 W 1000000000000 50.00\n"
            "D1 1 2 M 7000000000000 50.00\n"
            "D1 2 1 W 1300000000000 3.00\n"
            "D1 2 2 M 7000000000000 3.00\n"
            "D2 1 1 W 1000000000000 7.00\n"
            "D2 1 2 M 7000000000000 7.00\n");
}

}  // namespace
