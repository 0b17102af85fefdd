// Context help and the function-key macros in the real zux on a demo
// installation whose help table holds the texts of the administration's key
// definitions: the bottom row on the menu entry, F1 in the definition form
// with an included text and the form's key list, a macro defined, saved and
// typed in a second run, and a help text written with Shift+F1 when RMAKE is
// set (read back by python3-dbf), which Shift+F1 cannot reach without it.
#include <fstream>

#include "e2e/zux_fixture.hpp"
#include "platform/eval/format.hpp"
#include "support/help_table.hpp"
#include "demo_install.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class HelpInZux : public Zux {
 protected:
  void SetUp() override {
    Zux::SetUp();
    zux::os::setRoot(root_.str());
    zux::tools::setUpForDemo();
    made_ = zux::testing::makeHelpTable(
        {{"_A_KLAWISZ", 4, "Definicje klawiszy funkcyjnych użytkownika"_cp, "Tekst o definicjach"},
         {"_KLAWFUN", 4, "Tekst klawisza", "Klawisze F2..F12:\r\n#_KLAWINC  \r\n$KLAWISZEGETA"},
         {"_KLAWINC", 0, "Wstawka", "Tekst dołączony do pomocy"_cp}});
    leaveDemo();
  }
  // The administration menu from the login.
  static constexpr const char* kAdmin = "ADMIN{Enter}A";

  bool made_ = false;
};

TEST_F(HelpInZux, TheMenuEntryShowsItsSummaryAndTheFormItsHelpWindow) {
  ASSERT_TRUE(made_);
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run(std::string(kAdmin) + "{Down*4}"), 0) << errors();
  EXPECT_TRUE(shows("Definicje klawiszy funkcyjnych użytkownika"_cp)) << dump();
  EXPECT_TRUE(shows(" F1-POMOC")) << dump();
  EXPECT_EQ(run(std::string(kAdmin) + "4{F1}"), 0) << errors();
  EXPECT_TRUE(shows("P O M O C")) << dump();
  EXPECT_TRUE(shows("Tekst dołączony do pomocy"_cp)) << dump();
  EXPECT_FALSE(shows("$KLAWISZEGETA")) << dump();
  EXPECT_FALSE(shows("#_KLAWINC")) << dump();
}

TEST_F(HelpInZux, AMacroDefinedInTheFormIsTypedInTheNextRun) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run(std::string(kAdmin) + "4{Down}ABC{Ctrl+W}"), 0) << errors();
  std::vector<zux::eval::MemEntry> saved;
  if (auto entries = zux::eval::readMemFile((work_ / "FKDEF.MEM").string())) saved = *entries;
  std::string f3;
  for (const auto& e : saved)
    if (zux::eval::upper(e.name) == "DEFMEM3") f3 = e.value.text();
  EXPECT_EQ(f3, "ABC") << dump();
  EXPECT_EQ(run(std::string(kAdmin) + "4{F3}"), 0) << errors();
  EXPECT_TRUE(shows(" F2: ABC")) << dump();
}

TEST_F(HelpInZux, ShiftF1WritesAHelpTextOnlyWithRmake) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // Without RMAKE Shift+F1 on "5 Ustawianie hasła" changes nothing.
  EXPECT_EQ(run(std::string(kAdmin) + "{Down*5}"), 0) << errors();
  const std::string before = dump();
  EXPECT_EQ(run(std::string(kAdmin) + "{Down*5}{Shift+F1}"), 0) << errors();
  EXPECT_EQ(dump(), before);
  runEnv_ = "RMAKE=1";
  EXPECT_EQ(run(std::string(kAdmin) + "{Down*5}{Shift+F1}{Down}{Enter}" + utf8("Zmiana hasła{Enter}Jak zmienić hasło"_cp) + "{Ctrl+W}{F1}"),
            0)
      << errors();
  EXPECT_TRUE(shows("Jak zmienić hasło"_cp)) << dump();
  std::vector<std::string> rows = tableRows("TAVOHELP.DBF", "POLE,SYSTEM,LINIA");
  EXPECT_NE(std::find(rows.begin(), rows.end(), utf8("AD_ZMHAS|0|Zmiana hasła"_cp)), rows.end())
      << ::testing::PrintToString(rows);
}

}  // namespace
