// The colour set-up of the administration menu in the real program: the colour
// chosen in the picker is written to COLOR.CFG of the current folder on "Tak"
// and shown by the next run; on "Nie" the file stays as it was.
#include "zux_fixture.hpp"

namespace {

using namespace e2e;

class ColourSetupInZux : public Zux {};

TEST_F(ColourSetupInZux, TheChosenColourIsSavedAndShownNextTime) {
  const fs::path file = work_ / "COLOR.CFG";
  // "A Administracja", "3 Ustawianie kolorów", "Tekst normalny", two columns
  // left, Enter, Esc on the list, "Tak".
  EXPECT_EQ(run("ADMIN{Enter}A3{Enter}{Left*2}{Enter}{Esc}{Enter}"), 0) << errors();
  std::string saved = readFile(file);
  EXPECT_EQ(saved.substr(0, 8), "N+/GR*, ") << saved;
  EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");
  // The next run opens the picker for "Tekst normalny" on the saved colour.
  EXPECT_EQ(run("ADMIN{Enter}A3{Enter}"), 0) << errors();
  EXPECT_TRUE(shows(" TEKSTNORMALNY ")) << dump();
  EXPECT_TRUE(shows("szary/żółty"_cp)) << dump();
  // Answered "Nie", the file stays as it was.
  EXPECT_EQ(run("ADMIN{Enter}A3{Enter}{Left*4}{Enter}{Esc}{Right}{Enter}"), 0) << errors();
  EXPECT_EQ(readFile(file), saved);
}

}  // namespace
