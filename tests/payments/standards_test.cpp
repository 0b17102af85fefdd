// The bank standards table kept in STDBANK.CFG of the install folder, its
// maintenance screen, and the export file every writer opens with OTWZBEL and
// writes with ZAPLIN.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fintools/packages.hpp"
#include "payments/exportfile.hpp"
#include "payments/standards.hpp"
#include "payments_fixture.hpp"
#include "session/settings.hpp"
#include "support/temp_dir.hpp"

using namespace zux::literals;
using namespace zux::payments;
namespace fs = std::filesystem;
using zux::eval::Value;

namespace {

// Checks the table that pairs bank keys with export standards and folders, and then the export
// file itself. ABANKINIT loads the table from STDBANK.CFG into memory, ABANKPUT and ABANKREMOVE
// change it there, and ABANKWRITE saves it; the table outlives a test, so tests that use it first
// set up or remove the file and call ABANKINIT. The export tests go through OTWZBEL, which settles
// name and folder with the user, ZAPLIN for each line, and finish, which keeps or drops the
// result.
class BankStandards : public paytest::PaymentsTest {
 protected:
  void SetUp() override {
    PaymentsTest::SetUp();
    fs::create_directories(fs::path(zux::session::installFile("")));
    zux::data::setClock([] { return zux::data::Moment{2024, 3, 7, 14, 32, 5}; });
  }
  void TearDown() override {
    zux::data::setClock(nullptr);
    // The fault is static and hits every ExportFile, so it is cleared here even when the test that
    // set it has failed.
    ExportFile::setLineFault(nullptr);
    PaymentsTest::TearDown();
  }
  static std::string cfg() { return zux::session::installFile("STDBANK.CFG"); }
  static void writeCfg(const std::string& bytes) {
    std::ofstream f(cfg(), std::ios::binary | std::ios::trunc);
    f << bytes;
  }
  // Shows each pair as key=standard@folder, so a pair without a folder ends in "@".
  static std::vector<std::string> keysOf() {
    std::vector<std::string> out;
    for (const BankPair& p : bankPairs()) out.push_back(p.key + "=" + p.standard + "@" + p.folder);
    return out;
  }
};

// Three ways to fail give the same single pair: no file, bytes that are no stored value, and a
// stored number where a list is expected.
TEST_F(BankStandards, AnUnreadableFileGivesThePlaceholder) {
  const std::vector<std::string> placeholder = {"Bez   =konwersji@"};
  fs::remove(cfg());
  ABANKINIT();
  EXPECT_EQ(keysOf(), placeholder);
  writeCfg("A2 garbage");
  ABANKINIT();
  EXPECT_EQ(keysOf(), placeholder);
  writeCfg("N1 5");  // not a list
  ABANKINIT();
  EXPECT_EQ(keysOf(), placeholder);
}

TEST_F(BankStandards, OldPairsGainAnEmptyFolderAndTheTableRoundTrips) {
  // The first pair has the old shape, key and standard only; the second holds standard and folder
  // as a nested list. Both must load.
  zux::eval::WRITEARRAY(cfg(), Value::array({Value::array({Value("102010"), Value("Multicash")}),
                                             Value::array({Value("114020"), Value::array({Value("KB24"), Value("C:\\BANK")})})}));
  ABANKINIT();
  EXPECT_EQ(keysOf(), (std::vector<std::string>{"102010=Multicash@", "114020=KB24@C:\\BANK"}));
  ABANKPUT("105000", "NetBank", "D:\\NET");
  ASSERT_TRUE(ABANKWRITE());
  // Loading again replaces the table in memory, so the third pair can only have come from the
  // file.
  ABANKINIT();
  EXPECT_EQ(keysOf(), (std::vector<std::string>{"102010=Multicash@", "114020=KB24@C:\\BANK", "105000=NetBank@D:\\NET"}));
  // The "?" tells a key that was not found from one whose folder is empty.
  EXPECT_EQ(ABANKPATHSCAN("114020").value_or("?"), "C:\\BANK");
  EXPECT_FALSE(ABANKSCAN("999999"));
}

TEST_F(BankStandards, TheFirstPairRemovesThePlaceholderTheLastRemovalRestoresIt) {
  fs::remove(cfg());
  ABANKINIT();
  ABANKPUT("102010", "Zorba", "");
  EXPECT_EQ(keysOf(), (std::vector<std::string>{"102010=Zorba@"}));
  ABANKPUT("102010", "KB24", "X");  // the key's pair replaced
  EXPECT_EQ(keysOf(), (std::vector<std::string>{"102010=KB24@X"}));
  ABANKREMOVE("102010");
  EXPECT_EQ(keysOf(), (std::vector<std::string>{"Bez   =konwersji@"}));
}

TEST_F(BankStandards, StandardsAreFoundByNameOrPrefixAndOnlyRealKeysConvert) {
  ASSERT_EQ(standards().size(), 34u);
  // A stored name may lack the padding of the table's name: "WBK place" finds "WBK place   ". The
  // longer "Multicash 1250" must not stop at "Multicash", and "konwersji" from the placeholder
  // finds nothing.
  struct Case {
    std::string stored;
    std::string found;
  } cases[] = {{"Multicash", "Multicash"},     {"Multicash 1250", "Multicash 1250"}, {"DefCOM2000", "DefCOM2000 "},
               {"WBK place", "WBK place   "}, {"INTEGRUM", "INTEGRUM"},             {"konwersji", ""},
               {"", ""}};
  for (const Case& c : cases) {
    const Standard* s = findStandard(c.stored);
    EXPECT_EQ(s ? s->name : std::string(), c.found) << c.stored;
  }
  fs::remove(cfg());
  ABANKINIT();
  Transfer t;
  // This account begins with the placeholder's own key, "Bez   ", and must still not count as a
  // bank with a conversion.
  t.payerAccount = "Bez   konwersji";
  EXPECT_FALSE(ISCONVER(std::span<const Transfer>(&t, 1)));
  ABANKPUT("121020", "KB24", "");
  // Its first six digits are the key 121020 put in just above.
  t.payerAccount = "12102010260000000000000001";
  EXPECT_TRUE(ISCONVER(std::span<const Transfer>(&t, 1)));
  EXPECT_EQ(ABANKBLSCAN("121020")->writer, Writer::Kb24);
}

TEST_F(BankStandards, TheScreenAddsAPairAndWritesTheFileOnEnter) {
  fs::remove(cfg());
  ABANKINIT();
  // Ins, the key, the standard chosen from the list (F2 is the look-up), the folder.
  keys("{Ins}102010Multicash{Enter}C:\\BANK{Enter}{Enter}");
  answerWith(zux::console::K_ESC);
  ABANKEWID();
  // Read back from the file, so the pair shows that the screen saved it and did not only change
  // the memory.
  ABANKINIT();
  EXPECT_EQ(keysOf(), (std::vector<std::string>{"102010=Multicash@C:\\BANK"}));
}

// ---------------------------------------------------------------------------
// The export file.

TEST_F(BankStandards, TheDefaultNameFollowsTheClock) { EXPECT_EQ(defaultExportName(), "C0714320"); }

// Binary mode keeps CR LF as written, so the comparisons see the exact bytes.
std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST_F(BankStandards, TheFormProposesTheClocksNameInTheBanksFolder) {
  fs::create_directories(dir.file("BANK"));
  ExportFile f;
  ExportTarget t{"", "PLI", "BANK", true, true, true};
  keys("{Enter}{Enter}{Enter}");
  answerWith(zux::console::K_ESC);
  ASSERT_TRUE(OTWZBEL(f, t));
  // With 1 as the last argument the Polish letters are converted: the four after "za" become BF F3
  // B3 E6, their Windows-1250 codes. ZAPLIN also ends the line with CR LF.
  EXPECT_TRUE(ZAPLIN(f, "zażółć"_cp, 1));
  EXPECT_TRUE(f.finish(true));
  EXPECT_EQ(readAll(dir.file("BANK/C0714320.PLI")), "za\xBF\xF3\xB3\xE6\r\n");
}

TEST_F(BankStandards, AnExistingFileIsReplacedOrAppendedTo) {
  // button counts from 1 along the question's buttons: 3 becomes two steps right and Enter. With 0
  // no key is scripted and the question gets Esc.
  auto write = [&](const std::string& line, int button) {
    ExportFile f;
    ExportTarget t{"WYCIAG", "TXT", "", true, true, false};
    answerWith(zux::console::K_ESC);
    if (button > 1) keys("{Right*" + std::to_string(button - 1) + "}{Enter}");
    if (button == 1) keys("{Enter}");
    if (!OTWZBEL(f, t)) return false;
    return ZAPLIN(f, line, 0) && f.finish(true);
  };
  // No file is there yet, so nothing is asked and the call succeeds without a key.
  ASSERT_TRUE(write("pierwszy", 0));
  ASSERT_TRUE(write("drugi", 3));  // "Dopisanie"
  EXPECT_EQ(readAll(dir.file("WYCIAG.TXT")), "pierwszy\r\ndrugi\r\n");
  ASSERT_TRUE(write("trzeci", 1));  // "Kasowanie"
  EXPECT_EQ(readAll(dir.file("WYCIAG.TXT")), "trzeci\r\n");
  EXPECT_FALSE(write("czwarty", 2));  // "Rezygnacja"
  EXPECT_FALSE(write("czwarty", 0));  // Esc
  EXPECT_TRUE(saw("Zbiór WYCIAG.TXT istnieje"_cp));
  EXPECT_EQ(readAll(dir.file("WYCIAG.TXT")), "trzeci\r\n");
}

TEST_F(BankStandards, AWriteFailingHalfWayLeavesNoFileOrTheOldBytes) {
  ExportFile::setLineFault([](long line) { return line == 2; });
  auto write = [&](bool append) {
    ExportFile f;
    ExportTarget t{"A", "TXT", "", true, true, false};
    answerWith(zux::console::K_ESC);
    if (append) keys("{Right*2}{Enter}");
    EXPECT_TRUE(OTWZBEL(f, t));
    bool ok = ZAPLIN(f, "jeden", 0);
    ok = ok && ZAPLIN(f, "dwa", 0);
    // Passing false makes finish drop what was written: a new file does not appear, and an
    // appended one keeps its old bytes.
    return f.finish(ok);
  };
  EXPECT_FALSE(write(false));
  EXPECT_FALSE(fs::exists(dir.file("A.TXT")));
  {
    std::ofstream(dir.file("A.TXT"), std::ios::binary) << "stary\r\n";
  }
  EXPECT_FALSE(write(true));
  EXPECT_EQ(readAll(dir.file("A.TXT")), "stary\r\n");
  // The folder must not be empty, or the loop below would pass without looking at a single name.
  EXPECT_EQ(fs::directory_iterator(dir.path()) == fs::directory_iterator(), false);
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(BankStandards, BadNamesAndFoldersAreRefused) {
  // Names that hold a path or step out of the folder; each must be refused with the message on
  // screen.
  for (const char* name : {"../A", "X/Y", ".."}) {
    ExportFile f;
    ExportTarget t{name, "TXT", "", true, false, false};
    answerWith(zux::console::K_ESC);
    EXPECT_FALSE(OTWZBEL(f, t)) << name;
    EXPECT_TRUE(saw("Nie można utworzyć zbioru"_cp)) << name;
  }
}

}  // namespace
