// Look-up lists of the document entry in the real zux on a demo installation:
// the package's documents listed by the look-up key of the change-document
// number (Ctrl+F6), a document picked there standing in the field, and the
// position entered next saved under it, read back with Debian's python3-dbf.
#include "e2e/zux_fixture.hpp"
#include "booking/package_links.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

// A position typed into the box (without a credit account: a debit alone).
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
  // A debit alone, so that the document it went to stands out by its balance.
  EXPECT_EQ(run(twoDocuments() + "{Ctrl+F6}{Tab}{Up}{Enter}{Enter}D" + position("131", "", "3") + "{Esc}"), 0)
      << errors();
  const std::string table = findNoCase("PACZKA.DBF");
  ASSERT_FALSE(table.empty());
  if (!zux::booking::test::pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  int rc = 0;
  const std::string out = zux::booking::test::packageLinks(root_, table, rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "5 D1=3.00 D2=0.00\n");
}

}  // namespace
