/*
 * Checks reading text by descriptor, field splitting, the callback reader, default extensions,
 * existence and creation tests, the check behind an entry field and the numbering of print files,
 * mostly on real files in temporary directories. Cases that expect messages install a
 * DialogRecorder as the front end, so the texts land in vectors instead of on a screen. The
 * recorder and the program object of the print file case are installed by pointer and have to be
 * taken out before they are destroyed. Steps within a case often depend on their order, because
 * they share a descriptor, a recorder or a counter.
 */
#include "session/files.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/eval/text.hpp"
#include "session/errdos.hpp"
#include "session/program.hpp"
#include "support/frontend.hpp"
#include "support/temp_dir.hpp"

using namespace zux::session;
using namespace zux::literals;
using zux::eval::Value;
using zux::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Records what the dialogs would show.
struct DialogRecorder {
  // One vector per channel, so a case can tell not only what was said but by which route: alert,
  // comment or bottom row.
  std::vector<std::string> alerts, comments, cmts;
  zux::testing::TestFrontend<> frontend;
  // The callbacks capture this and the front end is registered by address, so a recorder must stay
  // where it was built; a copy would still write to the first one.
  DialogRecorder() {
    frontend.onAlert = [this](const std::string& t, const std::vector<std::string>&) { alerts.push_back(t); return 1; };
    frontend.onComment = [this](const std::string& t) { comments.push_back(t); };
    frontend.onBottomRow = [this](const std::string& t) { cmts.push_back(t); };
    zux::data::setFrontend(&frontend);
  }
  // The destructor body runs before the members are destroyed, so the pointer is withdrawn while
  // the front end still exists.
  ~DialogRecorder() { zux::data::setFrontend(nullptr); }
};

// Needs an array value. Comment lines reach the callback as plain text, so a caller whose file may
// hold them has to test isArray first.
std::vector<std::string> texts(const Value& v) {
  std::vector<std::string> out;
  for (auto& i : v.array()->items) out.push_back(i.text());
  return out;
}

}  // namespace

TEST(FReadLine, ReadsLinesAndPieces) {
  TempDir dir;
  std::string path = dir.write("a.txt", "first\r\nsecond line\r\nabcdefghij\r\nlast\x1A");
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::optional<std::string> line;
  EXPECT_EQ(FREADLINE(fd, line), 0);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(FREADLINE(fd, line), 0);
  EXPECT_EQ(line, "second line");
  // A line longer than the maximum comes back in pieces of maximum + 1 bytes.
  EXPECT_EQ(FREADLINE(fd, line, 3), 0);
  EXPECT_EQ(line, "abcd");
  EXPECT_EQ(FREADLINE(fd, line, 3), 0);
  EXPECT_EQ(line, "efgh");
  // The ten letters come as 4 + 4 + 2: the third piece stops at the line end, which is consumed
  // but not returned.
  EXPECT_EQ(FREADLINE(fd, line, 3), 0);
  EXPECT_EQ(line, "ij");
  // No line end before the end of the file: all that was read, less the final Ctrl+Z.
  EXPECT_EQ(FREADLINE(fd, line), 0);
  EXPECT_EQ(line, "last");
  // The end of the file is not an error: the code stays 0 and only the missing value tells it, so
  // a reading loop has to test the line as well as the code.
  EXPECT_EQ(FREADLINE(fd, line), 0);
  EXPECT_FALSE(line.has_value());
  ::close(fd);
}

TEST(FReadLine, CtrlZAfterBlanksEndsTheText) {
  TempDir dir;
  std::string path = dir.write("z.txt", "  \x1Arest");
  int fd = ::open(path.c_str(), O_RDONLY);
  // Preset so that the case proves the value is cleared, not merely left alone. The blanks before
  // the Ctrl+Z do not count as a last line.
  std::optional<std::string> line = "x";
  EXPECT_EQ(FREADLINE(fd, line), 0);
  EXPECT_FALSE(line.has_value());
  ::close(fd);
}

TEST(FReadLine, ReadErrorGivesItsCode) {
  std::optional<std::string> line = "x";
  EXPECT_NE(FREADLINE(-1, line), 0);
  EXPECT_FALSE(line.has_value());
}

// Fields are trimmed, and what follows the last separator counts only if it is not blank. "A, B,,"
// therefore gives A, B and one empty field, while " A ;B; " gives just two.
TEST(SplitFields, SeparatorRules) {
  struct Case {
    std::string line, sep;
    std::vector<std::string> fields;
  };
  const std::vector<Case> cases = {
      {"A, B,,", ",", {"A", "B", ""}},
      {"A,B", ",", {"A", "B"}},
      {"", ",", {}},
      {" A ;B; ", ";", {"A", "B"}},
      {",", ",", {""}},
      {"A||B", "||", {"A", "B"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitFields(c.line, c.sep), c.fields) << c.line;
}

TEST(ReadTextFile, CallbackSeesCommentsAndNumberedDataLines) {
  TempDir dir;
  std::string path = dir.write("d.csv", "; header\r\nA, B,,\r\n\r\n  ;second comment\nC,D\r\n");
  std::vector<std::pair<std::vector<std::string>, int>> seen;
  bool ok = READTEXTFILE(path, [&](const Value& item, int n) {
    // The # keeps a comment's text from comparing equal to a data line with a single field.
    seen.push_back({item.isArray() ? texts(item) : std::vector<std::string>{"#" + item.text()}, n});
    return false;
  }, true);
  EXPECT_TRUE(ok);
  const std::vector<std::pair<std::vector<std::string>, int>> expected = {
      {{"#; header"}, 0}, {{"A", "B", ""}, 1}, {{}, 2}, {{"#;second comment"}, 0}, {{"C", "D"}, 3}};
  EXPECT_EQ(seen, expected);
}

TEST(ReadTextFile, StopsWhenTheCallbackSaysSo) {
  TempDir dir;
  std::string path = dir.write("d.csv", ";c\r\n1\r\n2\r\n3\r\n");
  int calls = 0;
  EXPECT_TRUE(READTEXTFILE(path, [&](const Value&, int n) { ++calls; return n == 1; }, false));
  // The comment comes first with number 0 and lets the reading go on, then the line "1" stops it.
  // Stopping early still returns true, so the result does not tell a full read from a cut one.
  EXPECT_EQ(calls, 2);
}

TEST(ReadTextFile, OtherSeparator) {
  TempDir dir;
  std::string path = dir.write("d.txt", "a;b;c\n");
  std::vector<std::string> fields;
  READTEXTFILE(path, [&](const Value& v, int) { fields = texts(v); return false; }, false, ";");
  EXPECT_EQ(fields, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ReadTextFile, MissingFileIsReportedOnlyWhenAsked) {
  TempDir dir;
  DialogRecorder rec;
  std::string path = dir.file("none.csv");
  EXPECT_FALSE(READTEXTFILE(path, [](const Value&, int) { return false; }, false));
  EXPECT_TRUE(rec.alerts.empty());
  EXPECT_FALSE(READTEXTFILE(path, [](const Value&, int) { return false; }, true));
  ASSERT_EQ(rec.alerts.size(), 1u);
  EXPECT_EQ(rec.alerts[0], "Brak dostępu do zbioru "_cp + path + ";Nie znaleziono zbioru.");
}

// Trailing blanks stay behind the added extension, so "KSO   " grows by four characters. An empty
// extension still adds the point, and an empty or blank name is left as it is.
TEST(Extension, AddsOnlyWhenTheEndHasNoPoint) {
  struct Case {
    std::string name, ext, result;
  };
  const std::vector<Case> cases = {
      {"C:\\DATA\\KSO", "NTX", "C:\\DATA\\KSO.NTX"},
      {"KSO.DBF", "NTX", "KSO.DBF"},
      {"KSO", "", "KSO."},
      {"KSO   ", "DBF", "KSO.DBF   "},
      {"REPORT.HTML", "DBF", "REPORT.HTML.DBF"},  // only the last four characters are examined
      {"A.B\\CDEF", "DBF", "A.B\\CDEF.DBF"},
      {"DIR.X\\AB", "DBF", "DIR.X\\AB.DBF"},      // a point before the separator does not count
      {"/tmp/x.y/kso", "dbf", "/tmp/x.y/kso.dbf"},
      {"", "DBF", ""},
      {"   ", "DBF", "   "},
  };
  for (const auto& c : cases) {
    // EXTENSION rewrites its argument and also returns the result, so each case works on a copy
    // and both are compared.
    std::string n = c.name;
    EXPECT_EQ(EXTENSION(n, c.ext), c.result) << c.name;
    EXPECT_EQ(n, c.result);
  }
}

TEST(IsFile, AddsTheExtensionAndLooks) {
  TempDir dir;
  dir.write("KSO.DBF", "x");
  std::string name = dir.file("KSO");
  EXPECT_TRUE(IS_FILE(name));
  EXPECT_EQ(name, dir.file("KSO.DBF"));
  // A fresh name is needed: the first call turned the other one into KSO.DBF, which would get no
  // second extension and would be found.
  std::string other = dir.file("KSO");
  EXPECT_FALSE(IS_FILE(other, "NTX"));
  std::string folder = dir.str() + "/SUB.DBF";
  fs::create_directory(folder);
  EXPECT_FALSE(IS_FILE(folder));
}

TEST(CanCreate, MessagesAndTheTestFile) {
  TempDir dir;
  DialogRecorder rec;
  EXPECT_FALSE(CAN_CREATE("   ", true));
  EXPECT_FALSE(CAN_CREATE(" A*.TXT ", true));
  EXPECT_FALSE(CAN_CREATE(dir.file("no/such/dir/x.txt"), true));
  // The flag is off here, so this refusal adds no alert: four refusals leave three texts.
  EXPECT_FALSE(CAN_CREATE("   ", false));
  ASSERT_EQ(rec.alerts.size(), 3u);
  EXPECT_EQ(rec.alerts[0], "Nazwa zbioru nie może być pusta"_cp);
  EXPECT_EQ(rec.alerts[1], "Nazwa zbioru;A*.TXT;nie może zawierać znaków;\"*\" i \"?\""_cp);
  EXPECT_EQ(rec.alerts[2], "Utworzenie zbioru;"_cp + dir.file("no/such/dir/x.txt") + ";nie jest możliwe!!!"_cp);

  std::string fresh = dir.file("new.txt");
  EXPECT_TRUE(CAN_CREATE(fresh, true));
  EXPECT_FALSE(fs::exists(fresh));  // the test file is gone again
}

// An existing file passes the test and is lost by it, so a caller that cares about the old
// contents has to ask before calling.
TEST(CanCreate, AnExistingFileIsDeleted) {
  TempDir dir;
  std::string path = dir.write("old.txt", "keep?");
  EXPECT_TRUE(CAN_CREATE(path, false));
  EXPECT_FALSE(fs::exists(path));
}

// Mode 0 judges the name alone, 1 tries to create the file, 2 wants it to exist, and 3 creates it
// and leaves it there. Empty names and wildcards are settled before the mode matters: "*" in mode
// 2 is a wildcard, not a missing file.
TEST(CheckFileName, CodesOfEachMode) {
  TempDir dir;
  dir.write("HAVE.DBF", "x");
  struct Case {
    std::string name;
    bool required;
    int mode;
    int code;
  };
  const std::vector<Case> cases = {
      {"", false, 0, kFileAccepted},
      {"", true, 0, kFileEmpty},
      {"A?", false, 0, kFileWildcard},
      {"*", true, 2, kFileWildcard},
      {"NONE", false, 0, kFileAccepted},
      {"HAVE", false, 2, kFileAccepted},
      {"NONE", false, 2, kFileMissing},
      {"NONE", false, 1, kFileAccepted},
      {"no/dir/NONE", false, 1, kFileCannotCreate},
      {"no/dir/NONE", false, 3, kFileCannotCreate},
  };
  for (const auto& c : cases) {
    std::string value = c.name.empty() ? "" : dir.file(c.name);
    EXPECT_EQ(checkFileName(value, 0, "DBF", c.required, c.mode), c.code) << c.name << " mode " << c.mode;
  }
  EXPECT_FALSE(fs::exists(dir.file("NONE.DBF")));  // mode 1 deleted its test file

  std::string kept = dir.file("KEEP");
  EXPECT_EQ(checkFileName(kept, 0, "TXT", false, 3), kFileAccepted);
  EXPECT_TRUE(fs::exists(dir.file("KEEP.TXT")));  // mode 3 keeps the created empty file
}

TEST(CheckFileName, KeepsTheFieldWidth) {
  std::string value = "ABC       ";
  EXPECT_EQ(checkFileName(value, 10, "DBF", false, 0), kFileAccepted);
  // Seven characters and three blanks again make the width of ten.
  EXPECT_EQ(value, "ABC.DBF   ");
  std::string longName = "ABCDEFGH";
  checkFileName(longName, 8, "DBF", false, 0);
  EXPECT_EQ(longName, "ABCDEFGH");  // no room: the field keeps its width
}

TEST(ValidFile, WorksOnTheActiveFieldWithBottomRowMessages) {
  TempDir dir;
  DialogRecorder rec;
  Value field(dir.file("OUT"));
  int displays = 0;
  rec.frontend.onActiveField = [&](zux::data::FieldAccess& f) {
    f.get = [&] { return field; };
    f.set = [&](const Value& v) { field = v; };
    // Ten spare columns leave room for ".TXT"; in a full field the extension would be cut off.
    f.width = int(field.text().size()) + 10;
    f.display = [&] { ++displays; };
    return true;
  };
  EXPECT_FALSE(VALIDFILE("TXT", true, 2));
  ASSERT_EQ(rec.comments.size(), 1u);
  EXPECT_EQ(rec.comments[0], "Brak zbioru " + dir.file("OUT.TXT"));
  // Only the start is compared, because the field is padded with blanks to its width.
  EXPECT_EQ(field.text().substr(0, dir.file("OUT.TXT").size()), dir.file("OUT.TXT"));
  EXPECT_EQ(displays, 1);

  EXPECT_TRUE(VALIDFILE("TXT", true, 1));
  // Success writes an empty text to the bottom row. The single entry also shows that the refusal
  // before it wrote nothing there.
  EXPECT_EQ(rec.cmts, std::vector<std::string>{""});

  field = Value("A*");
  EXPECT_EQ(NEWVALIDFILE("TXT", true, 0), kFileWildcard);
  EXPECT_FALSE(VALIDFILE("TXT", true, 0));
  EXPECT_EQ(rec.comments.back(), "Nazwa zbioru nie może zawierać znaków \"*\" i \"?\" !!!"_cp);
  field = Value("   ");
  EXPECT_FALSE(VALIDFILE("TXT", true, 0));
  EXPECT_EQ(rec.comments.back(), "Nazwa zbioru nie może być pusta"_cp);
  // The same blank field passes once the name is not required.
  EXPECT_TRUE(VALIDFILE("TXT", false, 0));
  field = Value(dir.file("x/y/z"));
  EXPECT_FALSE(VALIDFILE("TXT", false, 1));
  EXPECT_EQ(rec.comments.back(), "Utworzenie zbioru "_cp + dir.file("x/y/z.TXT") + " nie jest możliwe!!!"_cp);
}

TEST(Handles, CanOpenAndFiles) {
  EXPECT_TRUE(CAN_OPEN(0));
  EXPECT_TRUE(CAN_OPEN(-5));
  EXPECT_TRUE(CAN_OPEN(10));
  int before = FILES();
  EXPECT_GT(before, 0);
  EXPECT_LE(before, 255);
  EXPECT_EQ(FILES(), before);  // the probe closes what it opened
}

TEST(DoUsb, MovesTheNonEmptyPrintFileToTheNextNumber) {
  TempDir dir;
  // The counter outlives a call and is shared, so it is zeroed to make the numbers below
  // predictable.
  usbCounter() = 0;
  fs::create_directory(dir.path() / "usb");
  // The output layer's print file is closed before it is looked at.
  struct ClosingProgram : Program {
    bool closed = false;
    void closePrintFile() override { closed = true; }
  } program;
  setProgram(&program);
  EXPECT_FALSE(DOUSB(dir.str()));  // no usb.prn
  EXPECT_TRUE(program.closed);
  dir.write("usb.prn", "");
  EXPECT_FALSE(DOUSB(dir.str()));  // empty
  dir.write("usb.prn", "page 1");
  // Planted ahead so that number 2 is taken: the first move uses 001, the second skips 002 and
  // lands on 003, leaving the counter at 3.
  dir.write("usb/002usb.prn", "someone else's");
  EXPECT_TRUE(DOUSB(dir.str()));
  EXPECT_TRUE(fs::exists(dir.path() / "usb" / "001usb.prn"));
  dir.write("usb.prn", "page 2");
  EXPECT_TRUE(DOUSB(dir.str()));
  EXPECT_TRUE(fs::exists(dir.path() / "usb" / "003usb.prn"));  // 002 was taken
  EXPECT_EQ(usbCounter(), 3);
  EXPECT_FALSE(fs::exists(dir.path() / "usb.prn"));
  // The program object is local to this case, so its pointer must not stay installed after it.
  setProgram(nullptr);
}

// Code 0 gives an empty text, the reserved codes keep their leading semicolon, and 99 falls to the
// text for an unrecognised error.
TEST(ErrDosDesc, Table) {
  EXPECT_EQ(ERRDOSDESC(0), "");
  EXPECT_EQ(ERRDOSDESC(2), "Nie znaleziono zbioru.");
  EXPECT_EQ(ERRDOSDESC(32), "Zbiór w użyciu z innego stanowiska (sharing)."_cp);
  EXPECT_EQ(ERRDOSDESC(40), "; Zarezerwowane.");
  EXPECT_EQ(ERRDOSDESC(81), "; Zarezerwowane.");
  EXPECT_EQ(ERRDOSDESC(99), "Nierozpoznany błąd."_cp);
}
