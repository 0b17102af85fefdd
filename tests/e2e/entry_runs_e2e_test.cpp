// Entry runs of the real zux on a demo installation, walked by keys as a user
// walks them: a package opened again in the same run of the program, a run
// after the package was posted, a switch to another package; the packages'
// lines read back with Debian's python3-dbf, their settings files with the
// program's own reader.
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/eval/format.hpp"
#include "platform/os/crash.hpp"
#include "support/run_command.hpp"

#include <sstream>

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

// One live record a line: "NRDOW NR_POZ/KOL_POZ STR", in that order; a record
// without a document number is "BLANK".
const char* const kLines = R"PY(
import dbf, os, sys
folder = sys.argv[1]
for f in os.listdir(folder):
    if f.upper() == 'PACZKA.DBF':
        t = dbf.Table(os.path.join(folder, f), codepage='cp852')
        t.open(dbf.READ_ONLY)
        out = []
        for r in t:
            if dbf.is_deleted(r):
                continue
            if not r.nrdow.strip():
                out.append('BLANK')
            else:
                out.append('%s %d/%d %s' % (r.nrdow.strip(), r.nr_poz, r.kol_poz, r.str))
        print('\n'.join(sorted(out)))
)PY";

class EntryRuns : public Zux {
 protected:
  // Empty folders for packages under the root.
  void folders(std::initializer_list<const char*> names) {
    for (const char* n : names) fs::create_directories(root_.path() / n);
  }
  // The demo installation built again, with the empty folders.
  void afresh(std::initializer_list<const char*> names) {
    freshInstallation();
    folders(names);
  }
  // A position of a debit and a credit account typed into the box.
  static std::string pair(const std::string& debit, const std::string& credit, const std::string& amount) {
    return "{Enter}" + debit + "{Enter}" + credit + "{Enter}{Ctrl+Y}" + amount + "{Enter}{Enter}{Enter}{Enter}Opis{Enter}";
  }
  // "1 Dowody księgowe", "1 Wprowadzanie dowodów", "Paczka z katalogu ..." (the
  // last entry, below the folders entered before) with a new package in the folder ("TAK"), its month and identifier, and the
  // header of a document with the first journal and the offered dates.
  static std::string newPackage(const std::string& folder, const std::string& id, const std::string& nrdow) {
    return "11{End}{Enter}\\" + folder + "{Enter}{Enter}{Enter}" + id + "{Enter}" + nrdow + "{Enter}{Enter}{Enter}{Enter}";
  }
  // The live lines of the folder's package; "" with no package there.
  std::string lines(const std::string& folder) {
    const std::string script = (work_ / "lines.py").string();
    std::ofstream(script) << kLines;
    int rc = 0;
    std::string out = zux::testing::runCommand("/usr/bin/python3 '" + script + "' '" +
                                                   (root_.path() / folder).string() + "' 2>&1",
                                               &rc);
    EXPECT_EQ(rc, 0) << out;
    return out;
  }
  bool pythonDbf() {
    int rc = 0;
    zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
    return rc == 0;
  }
  // The package identifier in the folder's PACZKA.MEM ("" when none).
  std::string packageId(const std::string& folder) {
    for (const auto& e : fs::directory_iterator(root_.path() / folder)) {
      std::string n = e.path().filename().string();
      for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
      if (n != "PACZKA.MEM") continue;
      auto stored = zux::eval::readMemFile(e.path().string());
      if (!stored) return "";
      for (const auto& v : *stored)
        if (zux::eval::upper(v.name) == "PACZ_NR") return zux::text::trim(v.value.text());
    }
    return "";
  }
  // A row of the last screen (UTF-8), "" past its end.
  std::string row(std::size_t n) {
    std::istringstream in(dump());
    std::string line;
    for (std::size_t i = 0; std::getline(in, line); ++i)
      if (i == n) return line;
    return "";
  }
  // Another program appends a line of document `nrdow` to PK1's package through
  // the table code, as a station of its own.
  void otherStationAppends(const std::string& nrdow) {
    zux::os::setRoot(root_.str());
    zux::data::ERASECHECKED();
    zux::tools::setUpForDemo();
    ASSERT_TRUE(zux::tools::chooseDemoSet(std::stoi(demoYearFolder().filename().string())));
    ASSERT_TRUE(zux::data::OPENPACZ(false, std::nullopt, "E", "\\PK1\\"));
    zux::xbase::Area& a = *zux::xbase::workspace().find("PACZKA");
    zux::xbase::workspace().select(a.number());
    ASSERT_TRUE(zux::data::ADDREC(false));
    a.put("NRDOW", zux::eval::Value(nrdow));
    a.put("NR_POZ", zux::eval::Value(1.0));
    a.put("KOL_POZ", zux::eval::Value(1.0));
    a.put("STR", zux::eval::Value("W"));
    a.put("KONTO", zux::eval::Value("100"));
    a.put("WARTOSC", zux::eval::Value(5.0));
    a.put("TRESC", zux::eval::Value("Inne stanowisko"));
    a.commit();
    a.unlock();
    zux::xbase::workspace().closeAll();
    zux::console::closeConsole();
    zux::os::setRoot("");
  }
  bool hasPackage(const std::string& folder) {
    for (const auto& e : fs::directory_iterator(root_.path() / folder)) {
      std::string n = e.path().filename().string();
      for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
      if (n == "PACZKA.DBF") return true;
    }
    return false;
  }
};

// Opened again in the same run of the program, a package with documents
// offers its first document's number and asks no month or identifier again;
// a new number typed there opens that new document, and positions go into it.
TEST_F(EntryRuns, APackageOpenedAgainGoesToTheDocumentTyped) {
  ASSERT_FALSE(startUpMissing()) << errors();
  folders({"PK1"});
  const std::string first = "ADMIN{Enter}" + newPackage("PK1", "P1", "D1") + "D" + pair("100", "700", "50") + "{Esc}{Esc}";
  EXPECT_EQ(run(first + "1"), 0) << errors();
  EXPECT_TRUE(shows("Id.pacz:P1      Dow:D1")) << dump();
  EXPECT_FALSE(shows("Mc[")) << dump();

  afresh({"PK1"});
  EXPECT_EQ(run(first + "1D2{Enter}{Enter}{Enter}{Enter}D" + pair("131", "700", "20") + "{Esc}"), 0) << errors();
  EXPECT_TRUE(shows("Dow:D2")) << dump();
  EXPECT_EQ(packageId("PK1"), "P1");
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  EXPECT_EQ(lines("PK1"), "D1 1/1 W\nD1 1/2 M\nD2 1/1 W\nD2 1/2 M\n");
}

// Once the package of the last run was posted, the next entry run asks which
// package, so a new folder typed there gets the new package.
TEST_F(EntryRuns, AfterPostingTheNextRunAsksForThePackage) {
  ASSERT_FALSE(startUpMissing()) << errors();
  folders({"PK1", "PK2"});
  // "6 Księgowanie dowodu z katalogu" with the folder, the month and the
  // run's message; then "1 Wprowadzanie dowodów" again, where the package
  // choice lists the posted folder first and "Paczka z katalogu ..." below it.
  const std::string posted = "ADMIN{Enter}" + newPackage("PK1", "P1", "D1") + "D" + pair("100", "700", "50") +
                             "{Esc}{Esc}6\\PK1{Enter}{Enter}{Enter}1";
  EXPECT_EQ(run(posted), 0) << errors();
  EXPECT_TRUE(shows("Wybierz rodzaj paczki PK")) << dump();

  afresh({"PK1", "PK2"});
  EXPECT_EQ(run(posted + "{Down}{Enter}\\PK2{Enter}{Enter}{Enter}P2{Enter}E1{Enter}{Enter}{Enter}{Enter}D" +
                pair("131", "700", "20") + "{Esc}"),
            0)
      << errors();
  EXPECT_FALSE(hasPackage("PK1"));
  EXPECT_EQ(packageId("PK2"), "P2");
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  EXPECT_EQ(lines("PK2"), "E1 1/1 W\nE1 1/2 M\n");
}

// "Zmiana paczki" (Ctrl+F7) to a package with documents shows its first
// document at once; the next position goes into it.
TEST_F(EntryRuns, SwitchingToAPackageWithDocumentsShowsItsFirst) {
  ASSERT_FALSE(startUpMissing()) << errors();
  folders({"PK1", "PK2"});
  EXPECT_EQ(run("ADMIN{Enter}" + newPackage("PK2", "P2", "E1") + "D" + pair("100", "700", "50") + "{Esc}{Esc}"), 0)
      << errors();
  const std::string switched = "ADMIN{Enter}" + newPackage("PK1", "P1", "D1") + "D" + pair("100", "700", "50") +
                               "{Esc}{Ctrl+F7}{End}{Enter}\\PK2{Enter}";
  EXPECT_EQ(run(switched), 0) << errors();
  EXPECT_TRUE(shows("Id.pacz:P2      Dow:E1")) << dump();
  EXPECT_FALSE(shows("Mc[")) << dump();

  // The same walk on to a position, from the packages as they were.
  fs::remove_all(root_.path() / "PK1");
  folders({"PK1"});
  EXPECT_EQ(run(switched + "D" + pair("131", "700", "20") + "{Esc}"), 0) << errors();
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  EXPECT_EQ(lines("PK1"), "D1 1/1 W\nD1 1/2 M\n");
  EXPECT_EQ(lines("PK2"), "E1 1/1 W\nE1 1/2 M\nE1 2/1 W\nE1 2/2 M\n");
}

// The list after each save of a position shows the position with the lines
// above it, above the box of the next one and after the adding ends; the
// deletion box of a cost position keeps its texts inside its frame.
TEST_F(EntryRuns, TheScreenKeepsTheSavedLinesAndTheBoxesTheirFrames) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::string document = "ADMIN{Enter}" + newPackage("PK1", "P1", "D1") + "D";
  const std::string four = pair("100", "700", "1") + pair("100", "700", "2") + pair("100", "700", "3") +
                           pair("100", "700", "4");
  struct Case {
    const char* what;
    std::string keys;
    std::vector<std::pair<std::size_t, std::string>> rows;  // row, the text it begins with after the frame
  } cases[] = {
      {"the box of the next position open", four,
       {{8, "      2/1"}, {11, "      3/2"}, {13, "      4/2"}, {14, "┌─DOPISYWANIE  POZYCJI"_cp}}},
      {"the adding ended", four + "{Esc}", {{8, "      2/1"}, {13, ">     4/2"}, {14, "          "}}},
      {"a cost position's deletion asked",
       "{Enter}501{Enter}01{Enter}131{Enter}{Ctrl+Y}30{Enter}{Enter}{Enter}{Enter}Koszt{Enter}{Esc}K",
       {{17, "│ Konto 4-ki: "_cp}, {19, "│ Treść: Koszt   "_cp}, {20, "└──────────"_cp}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    afresh({"PK1"});
    EXPECT_EQ(run(document + c.keys), 0) << errors();
    for (const auto& [n, text] : c.rows) {
      // Past the screen's frame: "│" is three bytes of UTF-8.
      const std::string r = row(n);
      EXPECT_EQ(r.substr(std::min(r.size(), std::size_t(3)), utf8(text).size()), utf8(text)) << n << "\n" << dump();
    }
  }
}

// "13" typed over the year of the offered booking date makes a date of 2013:
// refused with the fiscal year's days; the date mended, the document is saved
// with it.
TEST_F(EntryRuns, ABookingDateOutsideTheFiscalYearIsRefused) {
  ASSERT_FALSE(startUpMissing()) << errors();
  folders({"PK1"});
  const std::string typed = "ADMIN{Enter}11{Enter}\\PK1{Enter}{Enter}{Enter}P1{Enter}D1{Enter}{Enter}13{Enter}";
  EXPECT_EQ(run(typed), 0) << errors();
  EXPECT_TRUE(shows("Data księgowania spoza roku obrotowego"_cp)) << dump();

  // The message closed, the year typed again: the header and a position stand.
  afresh({"PK1"});
  const std::string year = demoYearFolder().filename().string().substr(2, 2);
  EXPECT_EQ(run(typed + "{Enter}" + year + "{Enter}{Enter}D" + pair("100", "700", "50") + "{Esc}"), 0) << errors();
  EXPECT_TRUE(shows("Daty:księg./wystaw."_cp + year + ".")) << dump();
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  EXPECT_EQ(lines("PK1"), "D1 1/1 W\nD1 1/2 M\n");
}

// A position's save killed at each step from the note before the form engine
// appends its blank record to the record's last write: another station's line
// appended afterwards stays, the next opening of the package leaves neither a
// blank line nor anything of the position, and the note is gone.
TEST_F(EntryRuns, APositionSaveKilledAnywhereLeavesNoBlankLine) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::string reopened = "ADMIN{Enter}11{End}{Enter}\\PK1{Enter}{Enter}";
  struct Case {
    const char* point;
    const char* before;  // the lines on the disk after the kill, before the opening
  } cases[] = {
      {"position_add.noted", "D1 1/1 W\nD1 1/2 M\n"},
      {"position_add.appended", "BLANK\nD1 1/1 W\nD1 1/2 M\n"},
      {"position_save.noted", "BLANK\nD1 1/1 W\nD1 1/2 M\n"},
      {"position_save.inside", "D1 1/1 W\nD1 1/2 M\nD1 2/1 W\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    afresh({"PK1"});
    ASSERT_EQ(run("ADMIN{Enter}" + newPackage("PK1", "P1", "D1") + "D" + pair("100", "700", "50") + "{Esc}{Esc}"), 0)
        << errors();
    ::setenv(zux::os::kCrashPointVariable, c.point, 1);
    const int killed = run(reopened + "D" + pair("131", "700", "20"));
    ::unsetenv(zux::os::kCrashPointVariable);
    ASSERT_EQ(killed, 128 + SIGKILL) << dump();
    EXPECT_TRUE(fs::exists(root_.path() / "PK1" / "POZYCJA.ZUX"));
    EXPECT_EQ(lines("PK1"), c.before);

    otherStationAppends("D2");
    EXPECT_EQ(run(reopened), 0) << errors();
    EXPECT_TRUE(shows("Dow:D1")) << dump();
    EXPECT_EQ(lines("PK1"), "D1 1/1 W\nD1 1/2 M\nD2 1/1 W\n");
    EXPECT_FALSE(fs::exists(root_.path() / "PK1" / "POZYCJA.ZUX"));
  }
}

}  // namespace
