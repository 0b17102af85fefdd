// The catalogue of package folders on the screen: its register (a folder added
// after "Brak dostępu do", the flags stored as "*"), the packages still to be
// posted, the multiple choice with its premarked entries, and the choice list's
// labels.
#include <gtest/gtest.h>

#include "booking/packages/choose.hpp"
#include "booking/packages/package.hpp"
#include "booking/packages/register.hpp"
#include "booking_fixture.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "ui/screen_rows.hpp"

namespace zux::booking::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class Folders : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    snaps.install();
  }
  static void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }
  ui::test::Snapshots snaps;
};

TEST_F(Folders, TheRegisterAddsAFolderTheUserConfirmsAndStoresTheFlagsAsStars) {
  catalogue({{"PACZ ", "Bank", "\\PACZKI\\BANK\\", "", ""}});
  // "Dopisz": the name, a folder nobody can reach ("Nie" keeps the field,
  // "Tak" takes it), the must flag typed as "x", the default left empty; Esc
  // ends the adding and "Zakończ" the register.
  answers = {1, 2};
  // A new record starts from the one before: each field is cleared (Ctrl+Y) first.
  keys(std::string("D") + "{Ctrl+Y}Zakupy{Enter}" + "{Ctrl+Y}\\NIEMA\\{Enter}{Enter}" + "x{Enter}{Ctrl+Y}{Enter}" +
       ui::test::kSnap + "{Esc}" + ui::test::kSnap + "Z");
  MODIPPK();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0], "Brak dostępu do \\NIEMA\\;;Czy ścieżka poprawna ?"_cp);
  EXPECT_EQ(buttonSets[0], (std::vector<std::string>{"Nie", "Tak"}));
  EXPECT_EQ(rows(ledger.dataFolder(), "PPK.DBF", {"TYPE", "NAME", "PATH", "MUST", "DEFAULT"}),
            (Rows{{"PACZ ", std::string("Bank") + std::string(36, ' '), "\\PACZKI\\BANK\\" + std::string(27, ' '), " ", " "},
                  {"PACZ ", "Zakupy" + std::string(34, ' '), "\\NIEMA\\" + std::string(33, ' '), "*", " "}}));
  // The frame, the headings and both legends.
  ASSERT_FALSE(snaps.shots.empty());
  const std::vector<std::string>& shot = snaps.shots.back();
  bool title = false;
  for (const auto& r : shot) title |= r.find("USTAWIANIE KATALOGÓW DLA PACZEK PK"_cp) != std::string::npos;
  EXPECT_TRUE(title);
  EXPECT_NE(shot[4].find("RODZAJ PACZKI"), std::string::npos) << text::toUtf8(shot[4]);
  EXPECT_NE(shot[4].find("ŚCIEŻKA DOSTĘPU"_cp), std::string::npos);
  EXPECT_NE(shot[21].find("ZM - czy paczka musi być zaksięgowana przed Zamknięciem Miesiąca"_cp), std::string::npos);
  EXPECT_NE(shot[22].find("DK - czy paczka Domyślnie zaznaczona do Księgowania"_cp), std::string::npos);
}

TEST_F(Folders, MustPostPackagesWaitingAreListedExceptOnRemovableMedia) {
  std::string zak = ledger.packageFolder("ZAK"), bank = ledger.packageFolder("BANK"),
              pusta = ledger.packageFolder("PUSTA");
  ledger.package(zak, {});
  ledger.package(bank, {});
  catalogue({{"PACZ ", "Zakupy", zak, "*", ""},
             {"PACZ ", "Bank", bank, "", ""},       // not a must
             {"PACZ ", "Pusta", pusta, "*", ""},    // no package there
             {"PACZ ", "Dyskietka", "A:\\", "*", ""},
             {"INNE ", "Obca", zak, "*", ""}});
  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> lists;
  frontend.onChoose = [&](const std::string& title, const std::vector<std::string>& items, int) {
    titles.push_back(title);
    lists.push_back(items);
    return 0;
  };
  EXPECT_FALSE(CONTROLPPK());
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0], "Nie dokończone przetwarzanie poleceń księgowania !;(naciśnij Esc)"_cp);
  EXPECT_EQ(lists[0], (std::vector<std::string>{"Zakupy"}));
  // Posted (the lines gone), nothing waits.
  std::filesystem::remove(testing::LedgerYear::file(zak, "PACZKA.DBF"));
  EXPECT_TRUE(CONTROLPPK());
  EXPECT_EQ(titles.size(), 1u);
}

TEST_F(Folders, TheChoiceListMarksFoldersHoldingAPackage) {
  std::string zak = ledger.packageFolder("ZAK"), pusta = ledger.packageFolder("PUSTA");
  ledger.package(zak, {});
  catalogue({{"PACZ ", "Zakupy  ", zak, "", ""}, {"PACZ ", "Pusta", pusta, "", ""}});
  std::vector<std::string> labels;
  for (const ChoiceEntry& e : choiceEntries()) labels.push_back(e.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Pusta ", "Zakupy >", "Paczka z katalogu ... "}));
  // A removable-media entry shows only where this machine names its folder.
  frontend.onParameter = [&](const std::string& name) -> std::optional<std::string> {
    if (name == "PACZKA_B") return zak;
    return std::nullopt;
  };
  labels.clear();
  std::vector<std::string> folders;
  for (const ChoiceEntry& e : choiceEntries()) {
    labels.push_back(e.label);
    folders.push_back(e.folder);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Pusta ", "Zakupy >", "Paczka z dyskietki B: >", "Paczka z katalogu ... "}));
  EXPECT_EQ(folders[2], zak);
}

TEST_F(Folders, TheMultipleChoiceStartsWithTheDefaultEntriesMarked) {
  std::string zak = ledger.packageFolder("ZAK"), bank = ledger.packageFolder("BANK");
  ledger.package(zak, {});
  EXPECT_TRUE(CHOSEMPPK().empty());  // no catalogue
  catalogue({{"PACZ ", "Zakupy", zak, "", "*"},
             {"PACZ ", "Bank", bank, "", ""},
             {"PACZ ", "Kasa", "\\PACZKI\\KASA\\", "", "*"}});
  // The list as it waits for the first key; Enter takes the marks as they are.
  std::vector<std::string> shot;
  console::setInputEndedHandler([&]() -> int {
    shot = ui::test::shownRows(0, console::desktopRows() - 1);
    return console::K_ENTER;
  });
  std::vector<unsigned> marked = CHOSEMPPK();
  EXPECT_EQ(marked, (std::vector<unsigned>{1, 3}));
  std::string screen;
  for (const auto& r : shot) screen += r + "\n";
  EXPECT_NE(screen.find("Nazwa"), std::string::npos) << text::toUtf8(screen);
  EXPECT_NE(screen.find("Scieżka"_cp), std::string::npos);
  EXPECT_NE(screen.find("Zaz:"), std::string::npos);
  // The "Jest" column: ">" only where the folder holds a package.
  for (const auto& r : shot) {
    if (r.find("Zakupy") != std::string::npos) {
      EXPECT_NE(r.find(">"), std::string::npos) << text::toUtf8(r);
    }
    if (r.find("Bank") != std::string::npos) {
      EXPECT_EQ(r.find(">"), std::string::npos) << text::toUtf8(r);
    }
  }
}

}  // namespace
}  // namespace zux::booking::test
