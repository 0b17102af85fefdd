// The legacy register kernel on the headless screen with a test type "TST"
// whose functions the test registers, as the booking generator registers its
// own: the questions, the refusals, the index built on request, the register
// over ALG with the generator's callback names, its texts at the ends and on a
// deleted record, the required field and the numbering check.
#include <gtest/gtest.h>

#include <filesystem>

#include "callback_fixture.hpp"
#include "data/areas.hpp"
#include "registers/legacy.hpp"
#include "ui/globals.hpp"

namespace zux::registers::test {
namespace {

namespace fs = std::filesystem;

class LegacyKernel : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    EWGRCLEAR();
    cwd = fs::current_path();
    fs::create_directories(root.path() / "praca");
    fs::current_path(root.path() / "praca");
    // A register of the booking generator.
    eval::varSet("NS_R", Value("PK"));
    for (const char* suffix : {"START", "KAS", "UST", "WYSW", "ZGAS", "szuk", "ekr", "zapi", "wczyt"})
      eval::registerFunction(std::string("TST") + suffix, [this, suffix](eval::Args&) {
        calls.push_back(suffix);
        if (std::string(suffix) == "WYSW") {
          xbase::Area* a = xbase::workspace().find("ALG");
          console::say(10, 2, a ? text::rtrim(a->get("NAZWA").text()) : std::string("?"));
        }
        if (onCall) onCall(suffix);
        return Value(true);
      });
    eval::registerFunction("INDTST", [this](eval::Args&) {
      calls.push_back("IND");
      return Value(data::CRTINDEX("TST.NTX", "NAZWA"));
    });
    console::setInputEndedHandler([this]() -> int {
      screens.push_back(screen());
      return console::K_ESC;
    });
  }
  void TearDown() override {
    fs::current_path(cwd);
    FormTest::TearDown();
  }
  // TST.DBF of the current folder with the names, and its index when asked.
  static void table(const std::vector<std::string>& names, bool index = true) {
    xbase::Workspace ws;
    xbase::Workspace::create("TST.DBF", {{"NR", 'N', 6, 0}, {"NAZWA", 'C', 20, 0}});
    xbase::Area& a = ws.use("TST.DBF", {.alias = "TST", .share = xbase::Share::Exclusive});
    int nr = 0;
    for (const std::string& n : names) {
      a.append();
      a.put("NR", Value(++nr, 6, 0));
      a.put("NAZWA", Value(n));
    }
    fs::remove("TST.NTX");
    if (index) a.createIndex("TST.NTX", {.key = xbase::compileExpression("NAZWA")});
    ws.closeAll();
  }
  static std::string screen() {
    std::string s;
    for (int r = 0; r < console::desktopRows(); ++r) s += text::fromUtf8(console::shownRowUtf8(r)) + "\n";
    return s;
  }
  bool called(const std::string& name) const { return std::find(calls.begin(), calls.end(), name) != calls.end(); }
  std::string said() const {
    std::string s;
    for (const std::string& sh : screens) s += sh;
    return s;
  }

  fs::path cwd;
  std::vector<std::string> calls, screens;
  std::function<void(const std::string&)> onCall;
};

// A type missing from the allowed list, or a table that is not there, stops the
// kernel with its text before anything is opened.
TEST_F(LegacyKernel, ARefusedTypeOrAMissingTableOpensNothing) {
  table({"A"});
  struct Case {
    const char* spec;
    std::string text;
  } cases[] = {
      {"XYZ", "Brak obsługi zbioru typu XYZ"_cp},
      {"tst BRAK", "Zbiór BRAK nie istnieje"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    calls.clear();
    screens.clear();
    EWIDKER1(std::string(c.spec), "AB TST ");
    EXPECT_NE(said().find(c.text), std::string::npos) << said();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(xbase::workspace().find("ALG"), nullptr);
  }
}

// Esc at any of the three questions ends the kernel before the table opens.
TEST_F(LegacyKernel, EscAtEachQuestionOpensNothing) {
  table({"A"});
  for (const char* keys : {"{Esc}", "{Enter}{Esc}", "{Enter}{Enter}{Esc}"}) {
    SCOPED_TRACE(keys);
    calls.clear();
    console::headless()->script(console::parseKeyScript(keys));
    EWIDKER1(std::nullopt, "TST ");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(xbase::workspace().find("ALG"), nullptr);
  }
}

// The questions: an unknown type is asked again; a typed file name loses its
// drive and folder (the table is the current folder's); any file, not only
// ALG.DBF, becomes the register over ALG.
TEST_F(LegacyKernel, TheQuestionsOpenTheTypedTableOfTheCurrentFolder) {
  table({"Pierwszy", "Drugi"});
  console::headless()->script(console::parseKeyScript(
      "{Ctrl+Y}XYZ{Enter}{Ctrl+Y}TST{Enter}{Ctrl+Y}C:\\INNY\\TST{Enter}{Enter}" + std::string(kSnap) + "{Esc}"));
  Snaps snaps;
  snaps.install();
  EWIDKER1(std::nullopt, "AB TST ");
  ASSERT_EQ(snaps.shots.size(), 1u) << said();
  std::string shot;
  for (const std::string& r : snaps.shots[0]) shot += r + "\n";
  EXPECT_NE(shot.find("Drugi"), std::string::npos) << shot;  // the first by the index, NAZWA
  EXPECT_EQ((std::vector<std::string>(calls.begin(), calls.begin() + 2)), (std::vector<std::string>{"START", "KAS"}));
  EXPECT_TRUE(called("ekr"));
  EXPECT_TRUE(called("UST"));
  // Its bar has no "Grupa" and no "F-spec".
  EXPECT_EQ(shot.find("Grupa"), std::string::npos) << shot;
  EXPECT_EQ(shot.find("F-spec"), std::string::npos) << shot;
  EXPECT_NE(shot.find("Szukaj"), std::string::npos) << shot;
  EXPECT_EQ(xbase::workspace().find("ALG"), nullptr);  // closed at the end
}

// A missing index: "Rezygnacja" stops with its text, "Indeksowanie" builds it
// with the type's function and opens the register.
TEST_F(LegacyKernel, AMissingIndexIsBuiltOnlyWhenAsked) {
  table({"B", "A"}, false);
  console::headless()->script(console::parseKeyScript("{Down}{Enter}"));
  EWIDKER1(std::string("TST"), "TST ");
  EXPECT_NE(said().find("Rezygnacja!!!"), std::string::npos) << said();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(fs::exists("TST.NTX"));

  screens.clear();
  console::headless()->script(console::parseKeyScript("{Enter}" + std::string(kSnap) + "{Esc}"));
  Snaps snaps;
  snaps.install();
  EWIDKER1(std::string("TST"), "TST ");
  EXPECT_TRUE(fs::exists("TST.NTX"));
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ((std::vector<std::string>(calls.begin(), calls.begin() + 3)), (std::vector<std::string>{"IND", "START", "KAS"}));
  ASSERT_EQ(snaps.shots.size(), 1u);
  EXPECT_EQ(snaps.shots[0][10].substr(2, 1), "A");
}

// Past the last record "Koniec zbioru", before the first "Początek zbioru",
// the record at that end shown; a record another station deleted shows
// "Skasowany" and is blanked by the type's function.
TEST_F(LegacyKernel, TheTextsAtTheEndsAndOnADeletedRecord) {
  table({"A", "B"});
  eval::PrivateScope scope;
  scope.declare("PGDNUP", Value(eval::makeBlock([](eval::Args& a) {
                  PGDU_PK(a[0].text());
                  return Value();
                })));
  const std::string snap(kSnap);
  console::headless()->script(
      console::parseKeyScript("N" + snap + "N" + snap + "P" + snap + "P" + snap + "{F10}" + snap + "{Esc}"));
  Snaps snaps;
  int shot = 0;
  snaps.probe = [&shot] {
    // After the fourth picture another station deletes the record shown (A).
    if (++shot != 4) return;
    xbase::Workspace ws;
    xbase::Area& a = ws.use("TST.DBF", {.share = xbase::Share::Shared});
    a.goTo(1);
    ASSERT_TRUE(a.lockRecord(1));
    a.deleteRecord();
    a.commit();
    a.unlock();
    ws.closeAll();
  };
  snaps.install();
  EWIDKER1(std::string("TST"), "TST ");
  ASSERT_EQ(snaps.shots.size(), 5u);
  auto corner = [&](int i, std::size_t n) { return snaps.shots[std::size_t(i)][4].substr(65, n); };
  auto shown = [&](int i) { return snaps.shots[std::size_t(i)][10].substr(2, 1); };
  EXPECT_EQ(shown(0), "B");
  EXPECT_EQ(corner(1, 13), "Koniec zbioru");
  EXPECT_EQ(shown(1), "B");
  EXPECT_EQ(shown(2), "A");
  EXPECT_EQ(corner(2, 13), std::string(13, ' '));
  EXPECT_EQ(corner(3, 15), "Początek zbioru"_cp);
  EXPECT_EQ(shown(3), "A");
  EXPECT_EQ(corner(4, 13), "Skasowany    ");
  EXPECT_TRUE(called("ZGAS"));
}

// The required field: asked again while empty; the clause gives its picture and
// its VALID condition, the flag "!" the picture "@!"; Esc flags the error.
TEST_F(LegacyKernel, ARequiredFieldIsAskedAgainWhileEmpty) {
  struct Case {
    const char* clause;
    const char* flag;
    const char* keys;
    std::string stored;
    bool filled;
  } cases[] = {
      {"pict '@!'", "", "ab{Enter}", "AB", true},
      {"pict \"@!\" valid len(trim(r_KOD))>2", "", "ab{Enter}{Ctrl+Y}abc{Enter}", "ABC", true},
      {"valid .f.", "!", "ab{Enter}", "AB", true},
      {"", "", "{Enter}ab{Enter}", "ab", true},
      {"pict '@!'", "", "{Esc}", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clause);
    eval::PrivateScope scope;
    scope.declare("r_KOD", Value(std::string(6, ' ')));
    scope.declare("BLAD", Value(0));
    console::setLastKey(0);
    console::headless()->script(console::parseKeyScript(c.keys));
    EXPECT_EQ(KONTRW("KOD", c.clause, c.flag, 12, 20), c.filled);
    EXPECT_EQ(text::trim(eval::varGet("r_KOD").text()), c.stored);
    EXPECT_EQ(eval::varGet("BLAD").number() != 0, !c.filled);
  }
}

// The numbering check over ALG's 100 records: the last number nStart +
// 99 x nStep must stay within 999999.
TEST_F(LegacyKernel, TheNumberingOfTheRecordsStaysWithinSixDigits) {
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) names.push_back("R" + std::to_string(1000 + i));
  table(names);
  struct Case {
    double start, step;
    bool fits;
  } cases[] = {{1, 10000, true}, {1, 11000, false}, {9999, 10000, true}, {10000, 10000, false}, {999999, 0, true}};
  std::vector<bool> results;
  onCall = [&](const std::string& suffix) {
    if (suffix != "KAS") return;
    for (const Case& c : cases) results.push_back(OKKROK(c.start, c.step));
  };
  console::headless()->script(console::parseKeyScript("{Esc}"));
  EWIDKER1(std::string("TST"), "TST ");
  ASSERT_EQ(results.size(), std::size(cases));
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], cases[i].fits) << cases[i].start << " " << cases[i].step;
}

}  // namespace
}  // namespace zux::registers::test
