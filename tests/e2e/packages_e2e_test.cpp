// The package folder typed under "Paczka z katalogu ..." in the real zux on a
// demo installation: a folder that is not there yet is made on the user's
// word when it lies on the data drive, and refused when it leads elsewhere.
#include "e2e/zux_fixture.hpp"
#include "platform/eval/format.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

// "1 Dowody księgowe", "1 Wprowadzanie dowodów", "Paczka z katalogu ...", the folder.
std::string typedFolder(const std::string& folder) { return "ADMIN{Enter}11{Enter}" + folder + "{Enter}"; }

TEST_F(Zux, AMissingPackageFolderIsMadeOnlyWhenTheUserSaysSo) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // The question names the folder.
  EXPECT_EQ(run(typedFolder("\\NOWA\\PK")), 0) << errors();
  EXPECT_TRUE(shows("Katalog \\NOWA\\PK\\ nie istnieje.")) << dump();
  EXPECT_TRUE(shows("Czy utworzyć ten katalog ?"_cp)) << dump();
  EXPECT_FALSE(fs::exists(root_.path() / "NOWA")) << dump();

  // "NIE": back in the choice, nothing made.
  EXPECT_EQ(run(typedFolder("\\NOWA\\PK") + "{Right}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Wybierz rodzaj paczki PK")) << dump();
  EXPECT_FALSE(fs::exists(root_.path() / "NOWA")) << dump();

  // "TAK": the folder (and the folder above it) made, then the package in it
  // as for any folder without one ("TAK" again), and the entry run goes on.
  EXPECT_EQ(run(typedFolder("\\NOWA\\PK") + "{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Brak zbioru PACZKA.DBF w tym katalogu.")) << dump();
  EXPECT_TRUE(fs::is_directory(root_.path() / "NOWA" / "PK")) << dump();
  EXPECT_EQ(run(typedFolder("\\NOWA\\PK2") + "{Enter}{Enter}{Enter}P1{Enter}D1{Enter}{Enter}{Enter}{Enter}D{Enter}100{Enter}700"
                                             "{Enter}{Ctrl+Y}5{Enter}{Enter}{Enter}{Enter}Dokument{Enter}{Esc}{Esc}"),
            0)
      << errors();
  const fs::path package = root_.path() / "NOWA" / "PK2";
  std::string lines;
  for (const auto& e : fs::directory_iterator(package))
    if (zux::eval::upper(e.path().filename().string()) == "PACZKA.DBF") lines = e.path().string();
  ASSERT_FALSE(lines.empty()) << dump();
  EXPECT_EQ(tableRows(lines, "nrdow,konto").size(), 2u) << dump();
}

// A folder whose way leads off the data drive (here through a link to a folder
// elsewhere) is refused with what to type, and nothing is made there.
TEST_F(Zux, AMissingPackageFolderOffTheDataDriveIsRefused) {
  ASSERT_FALSE(startUpMissing()) << errors();
  zux::testing::TempDir elsewhere;
  fs::create_directory_symlink(elsewhere.path(), root_.path() / "LACZE");
  EXPECT_EQ(run(typedFolder("\\LACZE\\PK")), 0) << errors();
  EXPECT_TRUE(shows("Katalog \\LACZE\\PK\\ leży poza katalogiem danych."_cp)) << dump();
  EXPECT_TRUE(shows("Podaj katalog na dysku danych, np. \\PACZKI\\NOWA\\")) << dump();
  EXPECT_EQ(run(typedFolder("\\LACZE\\PK") + "{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Wybierz rodzaj paczki PK")) << dump();
  EXPECT_FALSE(fs::exists(elsewhere.path() / "PK")) << dump();
}

}  // namespace
