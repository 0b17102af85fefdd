// The entry's dialogs apart from the form, driven by keys: renumbering a
// document, deleting it after the question, the package's control sum, and the
// display variant saved with the module's settings.
#include <gtest/gtest.h>

#include "booking/entry/entry.hpp"
#include "booking/entry/entry_dialogs.hpp"
#include "booking/entry/entry_documents.hpp"
#include "booking/packages/package.hpp"
#include "booking_fixture.hpp"
#include "data/openers.hpp"
#include "platform/console/keys.hpp"
#include "session/datasets.hpp"
#include "ui/screen_rows.hpp"

namespace zux::booking::test {
namespace {

class Dialogs : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    folder = ledger.packageFolder("DLG");
    testing::PackageLine l;
    l.nrdow = "D1";
    l.konto = "100";
    std::vector<testing::PackageLine> lines;
    // The gap between 2 and 5 shows that renumbering counts the lines in order and does not carry
    // the old spacing over.
    for (int nr : {1, 2, 5}) {
      l.nrPoz = nr;
      lines.push_back(l);
    }
    l.nrdow = "D2";
    l.nrPoz = 1;
    lines.push_back(l);
    ledger.package(folder, lines);
    ASSERT_TRUE(data::OPENPACZ(false, std::nullopt, "", folder));
    ASSERT_TRUE(OTW_DOW(folder));
    // When a script runs out, further input reads as Esc, so a dialog that asks for more than was
    // scripted is cancelled.
    console::setInputEndedHandler([]() -> int { return console::K_ESC; });
    snaps.install();
  }
  static void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }
  // The area is looked up by name and dereferenced unchecked, so this and headers() need the areas
  // opened in SetUp to be still open.
  xbase::Area& lines() { return *xbase::workspace().find("PACZKA"); }
  xbase::Area& headers() { return *xbase::workspace().find("DOWOD"); }
  // Closes every work area before reading the table from the folder, so lines() and headers()
  // can't be used afterwards; call it last in a test.
  std::vector<std::string> numbers() {
    xbase::workspace().closeAll();
    std::vector<std::string> out;
    for (const auto& r : rows(folder, "PACZKA.DBF", {"NRDOW", "NR_POZ"})) out.push_back(text::trim(r[0]) + "/" + r[1]);
    return out;
  }

  std::string folder;
  ui::test::Snapshots snaps;
};

TEST_F(Dialogs, RenumberingAsksTheStartAndTheStep) {
  keys("{Esc}");
  EXPECT_FALSE(PKPRZE(lines(), "D1"));
  keys("{Ctrl+Y}10{Enter}{Ctrl+Y}10{Enter}");
  // Start 10 and step 10 turn D1's 1, 2, 5 into 10, 20, 30, while D2 keeps its 1.
  EXPECT_TRUE(PKPRZE(lines(), "D1"));
  EXPECT_EQ(numbers(), (std::vector<std::string>{"D1/10", "D1/20", "D1/30", "D2/1"}));
}

TEST_F(Dialogs, ADocumentIsDeletedOnlyAfterContinuing) {
  // Answers count buttons from 1: the first alert gets "Rezygnacja", and the 0 goes to the notice
  // that follows.
  answers = {1, 0};
  EXPECT_FALSE(PKDEL(lines(), headers(), "D1"));
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0], "Uwaga ! Zostanie usunięty dowód: D1;wraz ze wszystkimi zawartymi w nim dekretami."_cp);
  EXPECT_EQ(buttonSets[0], (std::vector<std::string>{"Rezygnacja", "Kontynuacja"}));
  EXPECT_EQ(alerts[1], "Rezygnacja z kasowania");
  answers = {2};
  EXPECT_TRUE(PKDEL(lines(), headers(), "D1"));
  // Has to come before numbers(), which closes the header area.
  EXPECT_FALSE(headerExists(headers(), "D1"));
  EXPECT_EQ(numbers(), (std::vector<std::string>{"D2/1"}));
}

TEST_F(Dialogs, TheControlSumIsWrittenIntoThePackageSettings) {
  declarePackageVariables();
  restorePackageSettings(folder);
  keys("{Enter}{Ctrl+Y}1234.50{Enter}");
  // The result is false although the sum is stored, so the test judges by the saved file.
  EXPECT_FALSE(packageParameters(folder));
  auto saved = eval::readMemFile(testing::LedgerYear::file(folder, "PACZKA.MEM"));
  ASSERT_TRUE(saved);
  // Starts at -1 so that a missing PACZ_SUM entry fails the comparison.
  double sum = -1;
  for (const auto& e : *saved)
    if (e.name == "PACZ_SUM") sum = e.value.number();
  EXPECT_DOUBLE_EQ(sum, 1234.5);
}

TEST_F(Dialogs, AChosenMonthOtherThanThePackagesIsAskedAboutWithCancelPreset) {
  declarePackageVariables();
  eval::varSet("PACZ_MCKS", Value("03"));
  // A text value here lets the later check for the number 0 prove that the sum was replaced.
  eval::varSet("PACZ_SUM", Value("x"));
  ASSERT_TRUE(savePackageSettings(folder));
  // Declares the variables again and restores them from the folder, so the checks see what was
  // saved and not what the call left in memory.
  auto month = [&] {
    declarePackageVariables();
    restorePackageSettings(folder);
    return eval::varValue("PACZ_MCKS")->text();
  };
  // Enter on the preset "Rezygnacja": nothing changes.
  keys(std::string(ui::test::kSnap) + "{Enter}");
  EXPECT_FALSE(setPackageMonth(folder, 4, std::nullopt));
  EXPECT_EQ(month(), "03");
  ASSERT_EQ(snaps.shots.size(), 1u);
  std::string shown;
  for (const auto& r : snaps.shots[0]) shown += r + "\n";
  EXPECT_NE(shown.find("Miesiąc w paczce: 2026/03"_cp), std::string::npos) << shown;
  EXPECT_NE(shown.find("Miesiąc wybrany : 2026/04."_cp), std::string::npos) << shown;
  // "Księgowanie": the package goes into the chosen month; its sum becomes 0.
  keys("{Left}{Enter}");
  EXPECT_TRUE(setPackageMonth(folder, 4, std::nullopt));
  EXPECT_EQ(month(), "04");
  EXPECT_EQ(eval::varValue("PACZ_SUM")->number(), 0);
  // With the identifier asked, no question: the identifier is stored.
  EXPECT_TRUE(setPackageMonth(folder, 3, std::string("NOWA    ")));
  EXPECT_EQ(month(), "03");
  // The identifier keeps its trailing blanks, eight characters in all.
  EXPECT_EQ(eval::varValue("PACZ_NR")->text(), "NOWA    ");
}

TEST_F(Dialogs, TheDisplayVariantIsFlippedAndSaved) {
  eval::varSet("MEMTYPE", Value(false));
  toggleDisplayVariant();
  EXPECT_EQ(eval::varValue("MEMTYPE")->logical(), true);
  auto saved = eval::readMemFile(os::findNoCase(testing::LedgerYear::host(session::PATHMEM("00_FIN"))));
  ASSERT_TRUE(saved) << session::PATHMEM("00_FIN");
  bool found = false;
  // Only a logical true counts; a missing entry or one of another type leaves found false.
  for (const auto& e : *saved)
    if (e.name == "MEMTYPE") found = e.value.isLogical() && e.value.logical();
  EXPECT_TRUE(found);
  EXPECT_TRUE(alerts.empty());
}

}  // namespace
}  // namespace zux::booking::test
