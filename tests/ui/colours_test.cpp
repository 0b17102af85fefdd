// The colour roles: the colour file over the defaults, and the colour variables
// the screens draw with, built from the roles.
#include "ui/colours.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "support/temp_dir.hpp"

using namespace zux;

namespace {

TEST(Colours, TheColourFileOverTheRoles) {
  struct Case {
    const char* what;
    std::string file;
    ui::ColourRoles expected;
  } cases[] = {
      {"a line of the dialog, ended by a comma", "; kolory\r\nW/B, W+/B, GR+/R, N/W, W+/N, N/G, B/W, N/W, \r\n",
       {"W/B", "W+/B", "GR+/R", "N/W", "W+/N", "N/G", "B/W", "N/W"}},
      {"seven fields: ignored", "W/B, W+/B, GR+/R, N/W, W+/N, N/G, B/W\r\n", ui::defaultColourRoles()},
      {"an empty field keeps the role", "W/B, W+/B, , N/W, W+/N, N/G, B/W, N/W\r\n",
       {"W/B", "W+/B", "W+/N", "N/W", "W+/N", "N/G", "B/W", "N/W"}},
      {"the current field stays visible", "W/B, W+/B, N/W, N/W, W+/N, N/G, B/W, N/W\r\n",
       {"W/B", "W+/B", "W+/W", "N/W", "W+/N", "N/G", "B/W", "N/W"}},
      {"the last line of eight counts", "W/B,W/B,W/B,W/B,W/B,W/B,W/B,W/B\nN/W,N/W,W+/N,N/G,B/W,B/W,B/W,B/W\n",
       {"N/W", "N/W", "W+/N", "N/G", "B/W", "B/W", "B/W", "B/W"}},
  };
  for (const Case& c : cases) {
    ui::ColourRoles roles = ui::defaultColourRoles();
    ui::readColourFile(c.file, roles);
    EXPECT_EQ(roles, c.expected) << c.what;
  }
}

// The variables combine the roles (standard, enhanced, border, background,
// unselected); start-up makes them from the defaults when there is no file, and
// from the file of the current folder when there is one.
TEST(Colours, StartUpBuildsTheVariablesFromTheRoles) {
  zux::testing::TempDir dir;
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  eval::clearVariables();
  console::openHeadless(25, 80);
  ui::setColourRoles(ui::defaultColourRoles());
  ui::UST_KOLORC();
  std::map<std::string, std::string> expected = {
      {"C_S", "N+/W*, W+/N, N/N, N/N, N/BG*"}, {"C_1", "B+/W*, W+/N, N/N, N/N, N/BG*"},
      {"C_I", "N/BG*, N+/W*, N/N, N/N, N+/W*"}, {"C_I1", "W+/N, N+/W*, N/N, N/N, N+/W*"},
      {"C_R", "B+/W, W+/N, N/N, N/N, N/BG*"},  {"C_R1", "N/W, W+/N, N/N, N/N, N/BG*"},
      {"C_K", "B+/W, W+/N, N/N, N/N, N/BG*"},  {"C_H", "B/GR*, W+/N, N/N, N/N, N/BG*"}};
  for (const auto& [name, colour] : expected) EXPECT_EQ(eval::varGet(name).text(), colour) << name;
  EXPECT_EQ(console::getColor(), expected["C_S"]);
  std::ofstream("COLOR.CFG") << "W/B, W+/B, GR+/R, N/W, W+/N, N/G, B/W, N/W, \r\n";
  ui::UST_KOLORC();
  EXPECT_EQ(eval::varGet("C_K").text(), "W+/N, GR+/R, N/N, N/N, N/W");
  EXPECT_EQ(ui::COLORGET(), "N/W, GR+/R");
  ui::setColourRoles(ui::defaultColourRoles());
  console::closeConsole();
  std::filesystem::current_path(old);
}

}  // namespace
