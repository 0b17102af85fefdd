// The bulk generation from the generator's menu: three algorithms, one of
// which fails; the two packages made are posted (the ledger read back by
// python3-dbf), the report lists all three, and the module code and the
// posting month are as before the run.
#include <filesystem>

#include "booking/ledger_reader.hpp"
#include "booking/packages/folders.hpp"
#include "booking/posting/posting_steps.hpp"
#include "data/locks.hpp"
#include "data/periods.hpp"
#include "generator_fixture.hpp"
#include "session/session.hpp"
#include "support/fork_child.hpp"
#include "ui/screen_rows.hpp"

namespace zux::generator::test {
namespace {

class BulkGeneration : public PostingGeneratorTest {
 protected:
  void SetUp() override {
    PostingGeneratorTest::SetUp();
    booking::SETCMCDOP("");
    PKSTART(true);
    logIn("0000", " 0");
    snaps.install();
  }
  ui::test::Snapshots snaps;
};

TEST_F(BulkGeneration, OneOfThreeFailsAndTheOtherTwoArePosted) {
  const std::string year = data::SETARCH("01_BA1");
  const std::string before = booking::test::readLedger(root, host(year));
  if (before.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  invoiceData();
  for (const char* f : {"A", "B", "C"}) fs::create_directories(root.path() / "PACZKI" / f);
  auto header = [](const std::string& folder, const std::string& index) {
    AlgHeader h = invoiceHeader();
    h.output = "\\PACZKI\\" + folder + "\\PACZKA";
    h.inputIndex = index;
    h.preselected = true;
    return h;
  };
  const std::vector<AlgRow> rows = {row("W", "\"1000000000000\"", "NETTO"), row("M", "\"7000000000000\"", "NETTO")};
  algorithm("ALFA", header("A", ""), rows);
  // Its own document numbers: a number posted once is refused the second time.
  std::vector<AlgRow> own = rows;
  for (AlgRow& r : own) r.columns[1] = "\"B\"+NUMER";
  algorithm("BETA", header("B", ""), own);
  algorithm("GAMMA", header("C", "F:\\RV\\SOT\\BRAK.NTX"), rows);
  session::GCFGNS("PK");
  booking::SETCMCDOP("");
  // "Dopisanie" to the new accounts of the first package (their list passed by
  // Enter), then the generation report shown: the keys end in its browse.
  answers = {2, 1};
  std::vector<std::string> shown;
  console::setInputEndedHandler([&]() -> int {
    shown = ui::test::shownRows(0, console::desktopRows() - 1);
    throw KeysRanOut();
  });
  console::headless()->script(console::parseKeyScript("4 {Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Enter}"));
  try {
    MENUPK(false, 0, 0, 0);
  } catch (const KeysRanOut&) {
  }
  auto line = [&](const std::string& text, const std::string& also = "") {
    for (const std::string& r : shown)
      if (r.find(text) != std::string::npos && r.find(also) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(line("Raport zbiorczego generowania paczek"));
  EXPECT_TRUE(line("ALFA", "Generowanie zakończone."_cp));
  EXPECT_TRUE(line("BETA", "Generowanie zakończone."_cp));
  EXPECT_TRUE(line("GAMMA", "Brak zbioru indeksowego F:\\RV\\SOT\\BRAK.NTX"));
  // Both packages posted: their eight lines in the month's postings.
  EXPECT_EQ(booking::test::readLedger(root, host(year)),
            "counts OBRMC=8 KOSZTY=0 ROZLICZ=0 NOWEKONT=2 DEFPLK=7 KSO=9\n");
  EXPECT_FALSE(has("\\PACZKI\\A\\", "PACZKA.DBF"));
  EXPECT_FALSE(has("\\PACZKI\\B\\", "PACZKA.DBF"));
  // The module code and the posting month as before the run.
  EXPECT_EQ(session::GCFGNS(), "PK");
  EXPECT_EQ(booking::SETCMCDOP(), "");
}

// Without a default and without a choice nothing runs and it is said; the
// choice list's "Wszystkie" chooses every algorithm, whose packages are made
// (without posting, and no posting report asked about).
TEST_F(BulkGeneration, TheChoiceOfAlgorithms) {
  invoiceData();
  for (const char* f : {"A", "B"}) fs::create_directories(root.path() / "PACZKI" / f);
  const std::vector<AlgRow> rows = {row("W", "\"1000000000000\"", "NETTO"), row("M", "\"7000000000000\"", "NETTO")};
  for (const auto& [name, folder] : {std::pair{"ALFA", "A"}, std::pair{"BETA", "B"}}) {
    AlgHeader h = invoiceHeader();
    h.output = std::string("\\PACZKI\\") + folder + "\\PACZKA";
    algorithm(name, h, rows);
  }
  auto menu = [](const std::string& keys) {
    console::headless()->script(console::parseKeyScript(keys));
    try {
      MENUPK(false, 0, 0, 0);
    } catch (const KeysRanOut&) {
    }
  };
  menu("4{Down}{Down}{Down}{Down}{Down}{Enter}");
  EXPECT_EQ(alerts.back(), "Nie wybrano algorytmów do przetwarzania."_cp);
  alerts.clear();
  choices = {3, 0};  // "Wszystkie", then Esc
  answers = {2};     // no generation report
  menu("4{Down}{Down}{Down}{Down} {Down}{Enter}");
  EXPECT_NE(std::find(chooses.begin(), chooses.end(), "Wybór algorytmów"_cp), chooses.end());
  EXPECT_EQ(alerts, (std::vector<std::string>{"Wyświetlić raport z generowania ?"_cp}));
  EXPECT_EQ(packageLines("\\PACZKI\\A\\").size(), 4u);
  EXPECT_EQ(packageLines("\\PACZKI\\B\\").size(), 4u);
}

// An algorithm whose package came out empty is reported on one line, its
// text as the run's alert says it without the alert's line break.
TEST_F(BulkGeneration, TheReportShowsAnEmptyPackagesTextOnOneLine) {
  invoiceData();
  for (const char* f : {"A", "B"}) fs::create_directories(root.path() / "PACZKI" / f);
  const std::vector<AlgRow> rows = {row("W", "\"1000000000000\"", "NETTO"), row("M", "\"7000000000000\"", "NETTO")};
  const std::vector<AlgRow> none = {row("W", "\"1000000000000\"", "0")};
  for (const auto& [name, folder] : {std::pair{"ALFA", "A"}, std::pair{"PUSTY", "B"}}) {
    AlgHeader h = invoiceHeader();
    h.output = std::string("\\PACZKI\\") + folder + "\\PACZKA";
    algorithm(name, h, std::string(name) == "ALFA" ? rows : none);
  }
  std::vector<std::string> shown;
  console::setInputEndedHandler([&]() -> int {
    shown = ui::test::shownRows(0, console::desktopRows() - 1);
    throw KeysRanOut();
  });
  choices = {3, 0};  // "Wszystkie", then Esc
  answers = {1};     // the generation report shown: the keys end in its browse
  console::headless()->script(console::parseKeyScript("4{Down}{Down}{Down}{Down} {Down}{Enter}"));
  try {
    MENUPK(false, 0, 0, 0);
  } catch (const KeysRanOut&) {
  }
  std::string report, empty;
  for (const std::string& r : shown) {
    report += r + "\n";
    if (r.find("PUSTY") != std::string::npos) empty = r;
  }
  EXPECT_NE(report.find("ALFA"), std::string::npos) << report;
  EXPECT_NE(empty.find("Zbiór \\PACZKI\\B\\PACZKA.DBF powstał pusty i zostanie"_cp), std::string::npos) << report;
  EXPECT_EQ(empty.find(";"), std::string::npos) << report;
  EXPECT_EQ(packageLines("\\PACZKI\\A\\").size(), 4u);
  EXPECT_FALSE(has("\\PACZKI\\B\\", "PACZKA.DBF"));
}

// A package folder another program holds gets no package, so nothing is
// posted from it (the others are), and the module code and the posting month
// come back all the same.
TEST_F(BulkGeneration, AFolderHeldElsewhereIsLeftAndTheStateComesBack) {
  invoiceData();
  for (const char* f : {"A", "B"}) fs::create_directories(root.path() / "PACZKI" / f);
  std::vector<AlgRow> rows = {row("W", "\"1000000000000\"", "NETTO"), row("M", "\"7000000000000\"", "NETTO")};
  for (const auto& [name, folder] : {std::pair{"ALFA", "A"}, std::pair{"BETA", "B"}}) {
    AlgHeader h = invoiceHeader();
    h.output = std::string("\\PACZKI\\") + folder + "\\PACZKA";
    h.preselected = true;
    for (AlgRow& r : rows) r.columns[1] = std::string("\"") + folder + "\"+NUMER";
    algorithm(name, h, rows);
  }
  session::GCFGNS("PK");
  booking::SETCMCDOP("");
  testing::Holder other([] {
    static data::PathLock held;
    return data::LOCKPATH("\\PACZKI\\A\\", held);
  });
  ASSERT_TRUE(other.took());
  answers = {2, 2, 2};  // "Dopisanie" of B's new accounts, no reports
  console::headless()->script(console::parseKeyScript("4 {Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Enter}"));
  try {
    MENUPK(false, 0, 0, 0);
  } catch (const KeysRanOut&) {
  }
  // A's package is not made in the held folder (so not posted); B's is posted.
  EXPECT_FALSE(has("\\PACZKI\\A\\", "PACZKA.DBF"));
  EXPECT_FALSE(has("\\PACZKI\\B\\", "PACZKA.DBF"));
  EXPECT_TRUE(has("\\PACZKI\\B\\", "BETA.DBF"));
  EXPECT_EQ(session::GCFGNS(), "PK");
  EXPECT_EQ(booking::SETCMCDOP(), "");
}

// An algorithm whose package comes out empty: the report's line says so in
// words, the message's line break shown as a space, not as the raw ";".
TEST_F(BulkGeneration, AnEmptyPackageIsReportedInWords) {
  invoiceData();
  fs::create_directories(root.path() / "PACZKI" / "D");
  AlgHeader h = invoiceHeader();
  h.output = "\\PACZKI\\D\\PACZKA";
  h.preselected = true;
  algorithm("DELTA", h, {row("W", "\"1000000000000\"", "NETTO", "\"opis\"", "1", ".F."),
                         row("M", "\"7000000000000\"", "NETTO", "\"opis\"", "1", ".F.")});
  session::GCFGNS("PK");
  booking::SETCMCDOP("");
  answers = {1};  // the generation report shown: the keys end in its browse
  std::vector<std::string> shown;
  console::setInputEndedHandler([&]() -> int {
    shown = ui::test::shownRows(0, console::desktopRows() - 1);
    throw KeysRanOut();
  });
  console::headless()->script(console::parseKeyScript("4{Down}{Down}{Down}{Down}{Down}{Enter}"));
  try {
    MENUPK(false, 0, 0, 0);
  } catch (const KeysRanOut&) {
  }
  std::string screen;
  for (const std::string& r : shown) screen += r + "\n";
  EXPECT_NE(screen.find("DELTA"), std::string::npos) << screen;
  EXPECT_NE(screen.find("powstał pusty i zostanie skasowan"_cp), std::string::npos) << text::toUtf8(screen);
  EXPECT_EQ(screen.find(";"), std::string::npos) << text::toUtf8(screen);
  EXPECT_FALSE(has("\\PACZKI\\D\\", "PACZKA.DBF"));
}

}  // namespace
}  // namespace zux::generator::test
