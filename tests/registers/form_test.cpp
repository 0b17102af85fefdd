// The form engine end to end on the headless console: a register of document
// lines under their headers (tables built by code), driven by key scripts and
// read back from the screen and the tables.
#include <gtest/gtest.h>

#include "form_fixture.hpp"

namespace zux::registers::test {
namespace {

class Form : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    tables({{"D001", "Faktura pierwsza"}, {"D002", "Faktura druga"}, {"D003", "Bez pozycji"}},
           {{"D001", 1, "Towar A", 10}, {"D001", 2, "Towar B", 20}, {"D002", 1, "Usługa X"_cp, 30}});
    snaps.install();
  }
  int runTwoParts(const std::string& script, bool refresh = true) {
    SETPCARGO(lineColumns());
    SETNCARGO(headerColumns());
    afterStart([refresh] { SETREFRESH(refresh); });
    keys(script);
    return NFORM(twoParts());
  }
  Snaps snaps;
};

TEST_F(Form, NextMovesTheHeaderAndTheListShowsItsLinesWhicheverPartIsActive) {
  int exit = runTwoParts(std::string(kSnap) + "N" + kSnap + "{F2}N" + kSnap + "P" + kSnap + "{Esc}");
  EXPECT_EQ(exit, 1);
  ASSERT_EQ(snaps.shots.size(), 4u);
  // At the start: the first header and its two lines, the first highlighted.
  EXPECT_EQ(snaps.at(0, 5), "  Dokument: D001    Opis: Faktura pierwsza");
  EXPECT_EQ(snaps.at(0, 10), " >  1  Towar A                    10.00");
  EXPECT_EQ(snaps.at(0, 11), "    2  Towar B                    20.00");
  EXPECT_EQ(snaps.at(0, 12), "");
  // "Następny" with the list active: the next header, its line.
  EXPECT_EQ(snaps.at(1, 5), "  Dokument: D002    Opis: Faktura druga");
  EXPECT_EQ(snaps.at(1, 10), " >  1  Usługa X                   30.00"_cp);
  EXPECT_EQ(snaps.at(1, 11), "");
  // With the header active: a header without lines leaves the list empty.
  EXPECT_EQ(snaps.at(2, 5), "  Dokument: D003    Opis: Bez pozycji");
  EXPECT_EQ(snaps.at(2, 10), "");
  EXPECT_EQ(snaps.at(3, 5), "  Dokument: D002    Opis: Faktura druga");
  EXPECT_EQ(snaps.at(3, 10), "    1  Usługa X                   30.00"_cp);
  // The bar on row 2, all ten items for a user with right level 4.
  EXPECT_EQ(snaps.at(0, 2), "Szukaj Następny Poprzedni Dopisz Aktualizuj Kasuj Różne Wydrukuj F-spec Zakończ"_cp);
}

}  // namespace
}  // namespace zux::registers::test
