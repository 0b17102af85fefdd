/*
 * Checks three ini readers on real files in a temporary folder: TIniFile, its typed-array
 * companion TExtIniFile, and the older INIFILE. The usual path is to write a file, load it, change
 * the object in memory, save it, and then compare the bytes on disk or load them into a second
 * object. TIniFile ignores the case of names and creates a missing file, while INIFILE wants exact
 * names, has to be opened first and takes a mode that decides whether it may write. The last test
 * repeats the main steps through the evaluator, where the readers are made by name and their
 * members are sent as messages.
 */
#include "session/iniFile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/eval/error.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "support/temp_dir.hpp"
#include "support/frontend.hpp"

using namespace zux::session;
using namespace zux::literals;
using zux::eval::Value;
using zux::testing::readFile;
using zux::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// The irregular parts are deliberate: the blanks around "Name =", the space after Kowalski, the
// unclosed "[Beta" and the tab before 12 each back an expectation below, so tidying this text
// breaks the tests.
const char* const kSample =
    "top=1\r\n"
    "; heading comment\r\n"
    "[Alpha]\r\n"
    "  Name = Jan Kowalski \r\n"
    "; inside alpha\r\n"
    "flag\r\n"
    "path=a=b\r\n"
    "\r\n"
    "[Beta\r\n"
    "count=\t12\r\n";

TEST(TIniFile, ParsesCommentsTopKeysBareKeysAndSections) {
  TempDir dir;
  auto ini = TIniFile::New(dir.write("a.ini", kSample));
  ASSERT_TRUE(ini);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"", "TOP", "1"},                 // key before the first section, any case
      {"alpha", "name", "Jan Kowalski "},  // key right-trimmed, value left-trimmed
      {"ALPHA", "Flag", ""},            // a line without "=" is a key with an empty value
      {"Alpha", "path", "a=b"},         // split at the first "="
      {"beta", "count", "12"},          // open bracket alone starts a section; tabs dropped
      {"Alpha", "missing", "dflt"},
      {"Gamma", "x", "dflt"},
  };
  // The default "dflt" differs from every stored value, so the empty result for Flag proves that
  // the key was found and not defaulted.
  for (const Case& c : cases) EXPECT_EQ(ini->ReadString(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
  // Sections come back in file order with their original spelling; the keys above the first
  // section are not listed here and are reached through the empty name instead.
  EXPECT_EQ(ini->ReadSections(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(ini->ReadSection("alpha"), (std::vector<std::string>{"Name", "flag", "path"}));
  EXPECT_EQ(ini->ReadSection(""), (std::vector<std::string>{"top"}));
}

TEST(TIniFile, RewriteKeepsCommentsAndUsesTheFileFormat) {
  TempDir dir;
  std::string path = dir.write("a.ini", kSample);
  auto ini = TIniFile::New(path);
  ASSERT_TRUE(ini);
  ini->WriteString("alpha", "NAME", "Anna");  // replaced in place, original spelling kept
  ini->WriteString("Gamma", "k", "v");        // new section at the end
  ini->WriteString("", "first", "0");         // new top key inserted at the top
  ini->WriteNumber("Beta", "count", 13);
  ini->WriteBool("Beta", "on", true);
  ini->WriteDate("Beta", "day", zux::eval::makeDate(2024, 1, 31));
  ini->DeleteKey("ALPHA", "flag");
  ASSERT_TRUE(ini->UpdateFile());
  // The rewrite normalises what it keeps: indentation and blanks around "=" go, "[Beta" gets its
  // closing bracket, and each named section ends with one blank line. Comments stay at their place
  // among the keys.
  EXPECT_EQ(readFile(path),
            "first=0\r\ntop=1\r\n; heading comment\r\n"
            "[Alpha]\r\nName=Anna\r\n; inside alpha\r\npath=a=b\r\n\r\n"
            "[Beta]\r\ncount=13\r\non=.t.\r\nday=20240131\r\n\r\n"
            "[Gamma]\r\nk=v\r\n\r\n");
  // A second object has to read the file, so the typed values below come from the saved text and
  // not from the first object's memory.
  auto again = TIniFile::New(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->ReadNumber("beta", "count"), 13);
  EXPECT_TRUE(again->ReadBool("beta", "ON"));
  EXPECT_EQ(again->ReadDate("beta", "day"), zux::eval::makeDate(2024, 1, 31));
  again->EraseSection("alpha");
  // The empty name erases the keys above the first section. Nothing is saved after this, so both
  // erasures are seen in memory only.
  again->EraseSection("");
  EXPECT_EQ(again->ReadSections(), (std::vector<std::string>{"Beta", "Gamma"}));
  EXPECT_TRUE(again->ReadSection("").empty());
}

TEST(TIniFile, MissingFileIsCreatedEmptyAndBadNamesGiveNoObject) {
  TempDir dir;
  std::string path = dir.file("new.ini");
  auto ini = TIniFile::New(path);
  ASSERT_TRUE(ini);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(ini->Contents.empty());
  ini->WriteString("S", "", "x");  // no identifier: nothing stored
  EXPECT_TRUE(ini->Contents.empty());
  EXPECT_FALSE(TIniFile::New(""));
  // The file cannot be created without its folder, so New gives an empty pointer; callers have to
  // test the result before using it.
  EXPECT_FALSE(TIniFile::New(dir.file("no/such/folder/x.ini")));
}

TEST(TIniFile, FailedRewriteLeavesTheOldFile) {
  TempDir dir;
  std::string path = dir.write("a.ini", "[S]\r\nk=1\r\n");
  auto ini = TIniFile::New(path);
  ASSERT_TRUE(ini);
  // The change stays in memory until UpdateFile, which is why the file can still hold k=1 at the
  // end.
  ini->WriteString("S", "k", "2");
  // UpdateFile takes its target from FileName when it is called, so a path in a folder that does
  // not exist makes the save fail.
  ini->FileName = dir.file("gone/a.ini");
  EXPECT_FALSE(ini->UpdateFile());
  EXPECT_EQ(readFile(path), "[S]\r\nk=1\r\n");
}

TEST(TExtIniFile, ArraysRoundTripAsTypedText) {
  TempDir dir;
  std::string path = dir.file("e.ini");
  auto ini = TExtIniFile::New(path);
  ASSERT_TRUE(ini);
  ini->WriteArray("P", "a", Value::array({Value(5), Value("AB"), Value(true)}));
  // Each item is a type letter followed by its data. A3 opens an array of three, "N1 5" is a
  // number one character long, "C2 AB" a text of two characters, and "LT" a true logical without a
  // length. The lengths let items follow one another without separators.
  EXPECT_EQ(ini->ReadString("P", "a"), "A3 N1 5C2 ABLT");
  ASSERT_TRUE(ini->UpdateFile());
  auto again = TExtIniFile::New(path);
  Value v = again->ReadArray("p", "A");
  ASSERT_TRUE(v.isArray());
  ASSERT_EQ(v.array()->items.size(), 3u);
  EXPECT_EQ(v.array()->items[1].text(), "AB");
  // The default comes back as it is, here a number, so a caller that needs an array must check the
  // type.
  EXPECT_TRUE(again->ReadArray("p", "missing", Value(7)).isNumber());
}

TEST(INI_FILE, ReadsExactNamesReportsKeysWithoutSectionAndWritesTabbedKeys) {
  TempDir dir;
  std::string path = dir.write("log.ini", "stray=1\r\n[Sec]\r\nKey = v1\r\njunk line\r\n; note\r\nlost=2\r\n");
  std::vector<std::string> shown;
  zux::testing::TestFrontend<> frontend;
  frontend.onAlert = [&](const std::string& t, const std::vector<std::string>&) {
    shown.push_back(t);
    return 1;
  };
  auto ini = INIFILE(path, 1);
  {
    // The frontend is installed for the opening only, as that is where the structure message is
    // expected.
    zux::testing::FrontendScope installed(frontend);
    ASSERT_TRUE(ini->OPENFILE());
  }
  // Only the key before any section is reported; "junk line", which has no "=", raises no message.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Błędna struktura pliku ini "_cp + path + ".;Brak elementu \"sekcja\";linia 1 :stray=1");
  EXPECT_EQ(ini->GETVALUE("Sec", "Key"), "v1");
  EXPECT_EQ(ini->GETVALUE("SEC", "Key", "d"), "d");  // exact names
  EXPECT_EQ(ini->SECTIONS(), 1);
  EXPECT_EQ(ini->PARNAM(1, 1), "Key");
  EXPECT_TRUE(ini->SETVALUE("New", "a", "b"));
  ASSERT_TRUE(ini->CLOSE());
  // This reader has its own layout: a blank line before each section, and keys indented by a tab
  // with spaces around "=".
  EXPECT_EQ(readFile(path), "\r\n[Sec]\r\n\tKey = v1\r\n; note\r\n\r\n[New]\r\n\ta = b\r\n");

  auto ro = INIFILE(path, 0);
  ASSERT_TRUE(ro->OPENFILE());
  EXPECT_FALSE(ro->SETVALUE("Sec", "Key", "x"));
  // Sections and keys are counted from 1, so (2, 1) is the first key of [New], which also shows
  // that the earlier CLOSE saved it.
  EXPECT_EQ(ro->value(2, 1), "b");
  EXPECT_FALSE(INIFILE(dir.file("missing.ini"), 0)->OPENFILE());
}

}  // namespace

namespace {

// The readers by name: stored texts make them and send them their members.
TEST(IniReaders, ReachableByNameAndTheirMembersAsMessages) {
  TempDir dir;
  zux::eval::clearVariables();
  registerIniFunctions();
  auto run = [](const std::string& text) { return zux::eval::evaluate(text); };
  // Each run is a separate evaluation, so the object has to live in a public variable for the
  // later texts to find it.
  zux::eval::publicVar("OINI", Value());
  const std::string file = dir.write("a.ini", kSample);
  run("OINI := TINIFILE():NEW('" + file + "')");
  EXPECT_EQ(run("OINI:READSTRING('ALPHA', 'name', '?')").text(), "Jan Kowalski ");
  // A field is read like a message, without parentheses.
  EXPECT_EQ(run("OINI:FILENAME").text(), file);
  EXPECT_EQ(run("LEN(OINI:READSECTIONS())").number(), 2);
  run("OINI:WRITESTRING('Gamma', 'Klucz', 'wartosc')");
  EXPECT_TRUE(run("OINI:UPDATEFILE()").logical());
  EXPECT_NE(readFile(file).find("[Gamma]\r\nKlucz=wartosc\r\n"), std::string::npos);
  EXPECT_TRUE(run("TINIFILE():NEW('') == NIL").logical());  // no name: no object

  // The extended reader keeps arrays as typed text.
  run("OINI := TEXTINIFILE():NEW('" + dir.file("b.ini") + "')");
  run("OINI:WRITEARRAY('S', 'A', {1, 'x', .T.})");
  // Arrays in stored texts count from 1, so [2] is 'x'. It is read from the object's memory, as no
  // UPDATEFILE came before.
  EXPECT_EQ(run("OINI:READARRAY('S', 'A')[2]").text(), "x");

  // The older reader: made with its mode, opened, read by exact names.
  run("OINI := INIFILE('" + dir.write("c.ini", "[Sekcja]\r\nklucz=5\r\n") + "', 0)");
  EXPECT_TRUE(run("OINI:OPENFILE()").logical());
  EXPECT_EQ(run("OINI:GETVALUE('Sekcja', 'klucz', '')").text(), "5");
  EXPECT_EQ(run("OINI:SECNAME(1)").text(), "Sekcja");
  EXPECT_TRUE(run("OINI:CLOSE()").logical());

  // A message the object does not know is a runtime error, as is a message to a
  // value that is not an object.
  EXPECT_THROW(run("OINI:NOSUCH()"), zux::eval::RuntimeError);
  EXPECT_THROW(run("'text':READSTRING('a', 'b')"), zux::eval::RuntimeError);
}

}  // namespace
