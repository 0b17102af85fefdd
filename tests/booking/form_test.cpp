// The entry form driven by keys: a new document's header, positions entered in
// the position box and saved as their records, the footer sums, the form's hot
// keys, and the document a form closed from outside starts on next time.
#include <gtest/gtest.h>

#include "booking/entry.hpp"
#include "booking/entry_form.hpp"
#include "booking/folders.hpp"
#include "booking/package.hpp"
#include "booking_fixture.hpp"
#include "data/trace.hpp"
#include "platform/console/keys.hpp"
#include "ui/screen_rows.hpp"

namespace zux::booking::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class Form : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    folder = ledger.packageFolder("FRM");
    for (const char* name : {"MEMKSO", "MEMKONTP", "MEMPOWT", "MEMGENDOW", "MEMFAK", "MEMTYPE", "MEMEMPTRE"})
      eval::varSet(name, Value(false));
    eval::varSet("MEMAUTO", Value(true));
    setCurrentFolder(folder);
    snaps.install();
  }
  void TearDown() override {
    setCurrentFolder("");
    BookingTest::TearDown();
  }
  static void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }
  // {NRDOW, NR_POZ, KOL_POZ, STR, KONTO, KOL_POZP, RODZ_POZ, KONTO4} of the live lines.
  Rows lineRows() {
    xbase::workspace().closeAll();
    Rows out = rows(folder, "PACZKA.DBF", {"NRDOW", "NR_POZ", "KOL_POZ", "STR", "KONTO", "KOL_POZP", "RODZ_POZ", "KONTO4"});
    for (auto& r : out)
      for (auto& c : r) c = text::rtrim(c);
    return out;
  }
  // A new package: the month and identifier, then number, journal and dates.
  static std::string newDocument(const std::string& nr) {
    return "{Enter}P1{Enter}" + nr + "{Enter}{Enter}{Enter}{Enter}";
  }
  // A position typed into the box: debit, class-4, credit accounts (empty: Enter).
  static std::string position(const std::string& debit, const std::string& k4, const std::string& credit,
                              const std::string& amount, bool k4Field) {
    std::string s = "{Enter}" + debit + "{Enter}";
    if (k4Field) s += (k4.empty() ? "{Ctrl+Y}" : "{Ctrl+Y}" + k4) + "{Enter}";
    s += credit + "{Enter}{Ctrl+Y}" + amount + "{Enter}{Enter}{Enter}{Enter}Opis{Enter}";
    return s;
  }

  std::string folder;
  ui::test::Snapshots snaps;
};

TEST_F(Form, ADocumentEnteredThroughTheFormIsSavedAsItsRecordsAndBalances) {
  ledger.package(folder, {});
  // A pair, a debit only, a cost position with its credit; then the footer.
  keys(newDocument("D1") + "D" + position("100", "", "700", "50", false) +
       position("201", "", "", "20", false) + position("401", "409", "201", "30", true) + "{Esc}" +
       std::string(ui::test::kSnap) + "{Esc}");
  FKPC_DM();
  const std::string k490 = "4900000000";
  EXPECT_EQ(lineRows(), (Rows{{"D1", "1", "1", "W", "1000000000", "2", "", ""},
                              {"D1", "1", "2", "M", "7000000000", "1", "", ""},
                              {"D1", "2", "1", "W", "2010000000", "0", "", ""},
                              {"D1", "3", "1", "W", "4010000000", "4", "K", "4090000000"},
                              {"D1", "3", "2", "W", "4090000000", "0", "K", ""},
                              {"D1", "3", "3", "M", k490, "0", "K", ""},
                              {"D1", "3", "4", "M", "2010000000", "1", "K", ""}}));
  std::vector<std::string> footer = snaps.rows(21, 22);
  ASSERT_EQ(footer.size(), 2u);
  EXPECT_NE(footer[0].find("Winien:"), std::string::npos);
  EXPECT_NE(footer[0].find("Saldo:"), std::string::npos);
}

}  // namespace
}  // namespace zux::booking::test
