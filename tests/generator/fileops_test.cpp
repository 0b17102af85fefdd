// The file operations of the generator's menu, driven by keys from the menu:
// "5 Kopiowanie zbiorów" with its name checks and the copy byte for byte, and
// "6 Kasowanie zbiorów", which asks first, takes only the copy's names and
// leaves a file another program holds.
#include <fstream>

#include "generator_fixture.hpp"
#include "support/fork_child.hpp"

namespace zux::generator::test {
namespace {

class GeneratorFiles : public GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    PKSTART(true);
    logIn("0004");
  }
  void menu(const std::string& script) {
    console::headless()->script(console::parseKeyScript(script));
    try {
      MENUPK(false, 0, 0, 0);
    } catch (const KeysRanOut&) {
    }
  }
  bool told(const std::string& text) const { return std::find(alerts.begin(), alerts.end(), text) != alerts.end(); }
  std::string table(const std::string& name) {
    const std::string path = file("\\PACZKI\\GEN\\", name);
    xbase::Workspace::create(path, {{"NUMER", 'C', 10, 0}});
    return path;
  }
};

TEST_F(GeneratorFiles, DeletingAsksFirstAndTakesOnlyTheCopysNames) {
  const std::string kopia = table("KOPIA.DBF");
  const std::string typed = "\\PACZKI\\GEN\\KOPIA";
  // "Nie" keeps the file.
  answers = {2};
  menu("6" + typed + "{Enter}{Esc}");
  EXPECT_TRUE(told("Czy skasować zbiór \\PACZKI\\GEN\\KOPIA.DBF ?"_cp));
  EXPECT_TRUE(fs::exists(kopia));
  // A file another program holds open is refused.
  {
    testing::Holder other([&] {
      static xbase::Workspace ws;
      ws.use(kopia, {.share = xbase::Share::Shared});
      return true;
    });
    ASSERT_TRUE(other.took());
    alerts.clear();
    answers = {1, 1};
    menu("6" + typed + "{Enter}{Esc}");
    EXPECT_TRUE(told("Błąd kasowania zbioru \\PACZKI\\GEN\\KOPIA.DBF"_cp));
    EXPECT_TRUE(fs::exists(kopia));
  }
  // "Tak" erases it; then it is missing.
  alerts.clear();
  answers = {1, 1};
  menu("6" + typed + "{Enter}" + typed + "{Enter}{Esc}");
  EXPECT_TRUE(told("Zbiór \\PACZKI\\GEN\\KOPIA.DBF skasowany"_cp));
  EXPECT_TRUE(told("Brak zbioru \\PACZKI\\GEN\\KOPIA.DBF"));
  EXPECT_FALSE(fs::exists(kopia));
  // Names the copy never makes.
  const std::string other = table("X.TXT");
  table("ABCDEFGHI.DBF");
  for (const char* name : {"\\PACZKI\\GEN\\X.TXT", "\\PACZKI\\GEN\\ABCDEFGHI"}) {
    SCOPED_TRACE(name);
    alerts.clear();
    menu(std::string("6") + name + "{Enter}{Esc}");
    EXPECT_TRUE(told("Błędna nazwa zbioru."_cp));
    EXPECT_FALSE(told("Czy skasować zbiór "_cp + name));
  }
  EXPECT_TRUE(fs::exists(other));
  // An empty name.
  alerts.clear();
  menu("6{Enter}{Esc}");
  EXPECT_TRUE(told("Proszę podać nazwę zbioru "_cp));
}

// A package deleted goes whole: its four indexes, its headers and its settings
// with its lines, so that a package made there later never meets an index of
// this one. Another table's files stay.
TEST_F(GeneratorFiles, DeletingAPackageTakesItsIndexesAndSettings) {
  const std::string folder = "\\PACZKI\\GEN\\";
  oldPackage(folder);
  ASSERT_TRUE(eval::writeMemFile(file(folder, "PACZKA.MEM"), {{"PACZ_NR", Value("STARA   ")}}));
  const std::vector<std::string> packageFiles = {"PACZKA.DBF",  "PACZKA.NTX",  "PACZKA1.NTX", "PACZKA2.NTX",
                                                 "PACZKA3.NTX", "PACZKA.MEM"};
  for (const std::string& f : packageFiles) ASSERT_TRUE(has(folder, f)) << f;
  table("KOPIA.DBF");
  std::ofstream(file(folder, "KOPIA1.NTX")) << "x";
  alerts.clear();
  answers = {1, 1};
  menu("6" + folder + "PACZKA{Enter}{Esc}");
  EXPECT_TRUE(told("Zbiór \\PACZKI\\GEN\\PACZKA.DBF skasowany"_cp));
  for (const std::string& f : packageFiles) EXPECT_FALSE(has(folder, f)) << f;
  EXPECT_TRUE(has(folder, "KOPIA.DBF"));
  EXPECT_TRUE(has(folder, "KOPIA1.NTX"));
}

TEST_F(GeneratorFiles, TheCopyChecksItsNamesAndCopiesByteForByte) {
  invoiceData();
  algorithm("FAKTURY", invoiceHeader(), {row("W", "\"1000000000000\"", "NETTO"), row("M", "\"7000000000000\"", "NETTO")});
  std::string error;
  ASSERT_TRUE(batch("FAKTURY", error, day(1), day(31))) << text::toUtf8(error);
  fs::create_directories(root.path() / "PACZKI" / "KOPIA");
  struct Case {
    const char* input;
    const char* output;
    std::string message;
  } cases[] = {
      {"\\PACZKI\\GEN\\PACZKA", "\\PACZKI\\GEN\\PACZKA.DBF", "Zbiór wejściowy powinien być inny niż wyjściowy."_cp},
      {"\\PACZKI\\GEN\\PACZKA", "\\PACZKI\\KOPIA\\ABCDEFGHI", "Błędna nazwa zbioru."_cp},
      {"\\PACZKI\\GEN\\PACZKA", "\\PACZKI\\KOPIA\\X.TXT", "Błędna nazwa zbioru."_cp},
      {"\\PACZKI\\GEN\\PACZKA", "", "Proszę podać nazwy zbiorów "_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    alerts.clear();
    menu(std::string("5") + c.input + "{Enter}" + c.output + "{Enter}{Esc}");
    EXPECT_TRUE(told(c.message)) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
    EXPECT_FALSE(fs::exists(root.path() / "PACZKI" / "KOPIA" / "PACZKA.DBF"));
  }
  alerts.clear();
  menu("5\\PACZKI\\GEN\\PACZKA{Enter}\\PACZKI\\KOPIA\\PACZKA{Enter}{Esc}");
  EXPECT_TRUE(told("Zbiór \\PACZKI\\GEN\\PACZKA.DBF skopiowany"_cp));
  const std::string from = file("\\PACZKI\\GEN\\", "PACZKA.DBF"), to = file("\\PACZKI\\KOPIA\\", "PACZKA.DBF");
  ASSERT_TRUE(fs::exists(to));
  int rc = 0;
  testing::runCommand("cmp -s '" + from + "' '" + to + "'", &rc);
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace zux::generator::test
