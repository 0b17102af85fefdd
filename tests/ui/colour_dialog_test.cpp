// The colour picker and the colour set-up dialog: the grid's edges and start,
// the answers to the save question, the colour file written and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "support/temp_dir.hpp"
#include "ui/colours.hpp"
#include "ui/setup.hpp"
#include "ui/ui_fixture.hpp"

using namespace zux;
using namespace zux::literals;

namespace {

class ColourPickerInZux : public uitest::Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    ui::setupUi();
    ui::setColourRoles(ui::defaultColourRoles());
    ui::UST_KOLORC();
  }
  void TearDown() override {
    ui::setColourRoles(ui::defaultColourRoles());
    std::filesystem::current_path(old_);
    Screen::TearDown();
  }
  // Captures the screen when the keys run out, then goes on with `more`.
  void thenLook(const std::string& more) {
    console::setInputEndedHandler([this, more]() -> int {
      for (int r = 0; r < 25; ++r) seen_.push_back(row(r));
      console::setInputEndedHandler([]() -> int { throw uitest::KeysRanOut(); });
      console::headless()->script(console::parseKeyScript(more));
      return console::inkeyWait(0);
    });
  }
  zux::testing::TempDir dir_;
  std::filesystem::path old_;
  std::vector<std::string> seen_;
};

TEST_F(ColourPickerInZux, TheGridStartEdgesAndEnds) {
  struct Case {
    const char* start;
    const char* keys;
    bool blinking;
    const char* result;
  } cases[] = {
      {"N+/W*", "{Left*2}{Enter}", false, "N+/GR*"},
      {"w+/n ", "{Up}{Esc}", false, "W+/N "},  // Esc: the given colour upper-cased
      {"X/Y", "{Enter}", false, "W/N"},        // not in the grid: white on black
      {" w+/n  ", "{Enter}", false, "W/N"},
      {"n+/w*  ", "{Enter}", false, "N+/W*"},  // trailing blanks do not count
      {"N/N", "{Up}{Left}{Enter}", false, "N/N"},
      {"W+/W*", "{Down}{Right}{Enter}", false, "W+/W*"},
      {"N/W", "{Right}{Enter}", true, "N/W"},  // eight columns when blinking
      {"N/N", "{F1}{Right}{Down}{Enter}", false, "N+/N*"},
  };
  for (const Case& c : cases) {
    keys(c.keys);
    EXPECT_EQ(ui::MYCOLOR(3, 0, c.start, "Tekst", c.blinking), c.result) << c.start << " " << c.keys;
  }
}

TEST_F(ColourPickerInZux, TheCurrentCellIsMarked) {
  std::string before = row(10);
  keys("{Left*2}");
  thenLook("{Enter}");
  EXPECT_EQ(ui::MYCOLOR(3, 0, "N+/W*", "Tekst normalny"), "N+/GR*");
  ASSERT_EQ(seen_.size(), 25u);
  // The title on the top border, the cell of N+ (row 2) and GR* (column 14)
  // marked, the triangles, the rule and the names.
  EXPECT_NE(seen_[3].find(" TEKST NORMALNY "), std::string::npos) << seen_[3];
  EXPECT_EQ(seen_[6].substr(0, 6), "\xBA \x10 X ");
  EXPECT_EQ(seen_[6].substr(42, 3), "[\xFE]") << seen_[6];
  EXPECT_EQ(seen_[6][2], '\x10');
  EXPECT_EQ(seen_[4][43], '\x1F');
  EXPECT_EQ(seen_[21].substr(1, 51), std::string(50, '\xC4') + " ");
  EXPECT_EQ(text::trim(seen_[22].substr(3, 48)), "szary/żółty"_cp);
  // The area comes back.
  EXPECT_EQ(row(10), before);
}

TEST_F(ColourPickerInZux, TheDialogSavesOnlyOnTak) {
  const std::string file = "COLOR.CFG";
  // "Nie": the colour stays for the process, nothing is written.
  keys("{Enter}{Left*2}{Enter}{Esc}{Right}{Enter}");
  ui::KOLOR();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(ui::colourRoles()[0], "N+/GR*");
  EXPECT_EQ(eval::varGet("C_S").text().substr(0, 8), "N+/GR*, ");
  // Esc on the question goes back to the list; "Tak" writes the line.
  ui::setColourRoles(ui::defaultColourRoles());
  keys("{Down*6}{Enter}{Left*8}{Enter}{Esc}{Esc}{Esc}{Enter}");
  ui::KOLOR();
  EXPECT_EQ(zux::testing::readFile(file), "N+/W*, B+/W*, W+/N, N/BG*, B+/BG, B/GR*, N/W, B+/W, \r\n");
  // Read back at the next start.
  ui::setColourRoles(ui::defaultColourRoles());
  ui::UST_KOLORC();
  EXPECT_EQ(ui::colourRoles()[4], "B+/BG");
  // The one item of RUNCOLORS; Esc on its question counts as "Nie".
  keys("{Left*12}{Enter}{Esc}");
  ui::RUNCOLORS("1");
  EXPECT_EQ(ui::colourRoles()[0], "N+/B*");
  EXPECT_EQ(zux::testing::readFile(file), "N+/W*, B+/W*, W+/N, N/BG*, B+/BG, B/GR*, N/W, B+/W, \r\n");
}

TEST_F(ColourPickerInZux, AFailedWriteRestoresTheColours) {
  std::filesystem::create_directory("COLOR.CFG");  // a file that cannot be replaced
  uitest::Told told;
  told.install();
  keys("{Enter}{Left}{Enter}{Esc}{Enter}" + std::string(uitest::kTold));
  ui::KOLOR();
  ASSERT_EQ(told.count(), 1u);
  EXPECT_TRUE(told.shows(0, "Błąd zapisu zbioru COLOR.CFG"_cp));
  EXPECT_TRUE(told.shows(0, "Definicje kolorów nie zostały zapisane !"_cp));
  EXPECT_EQ(ui::colourRoles(), ui::defaultColourRoles());
  EXPECT_EQ(eval::varGet("C_S").text().substr(0, 7), "N+/W*, ");
}

TEST_F(ColourPickerInZux, TheSettersReturnThePreviousColour) {
  struct Case {
    const char* name;
    const char* variable;
  } cases[] = {{"KOLORS", "C_S"},          {"KOLOR1", "C_1"},          {"KOLORI", "C_I"},
               {"KOLORR", "C_R"},          {"KOLORR1", "C_R1"},        {"KOLORUW", "C_K"},
               {"KOLORPODP", "C_H"},       {"COLSTANDARD", "C_S"},     {"COLENHANCED", "C_1"},
               {"COLGETINACTIVE", "C_I"},  {"COLGETACTIVE", "C_I1"},   {"COLMENUINACTIVE", "C_R"},
               {"COLMENUACTIVE", "C_R1"},  {"COLCOMMENT", "C_K"},      {"COLHELP", "C_H"}};
  for (const Case& c : cases) {
    console::setColor("W/B");
    eval::Args none;
    EXPECT_EQ(eval::callFunction(c.name, none).text(), "W/B") << c.name;
    EXPECT_EQ(console::getColor(), eval::varGet(c.variable).text()) << c.name;
  }
}

}  // namespace
