// Reports saved as spreadsheets through the dispatcher's destinations: the XML
// file read back with xmllint, the CSV bytes in Windows-1250, the workbook
// unzipped, the numeric-cell test, the viewer started without a shell, the date
// format put back, and the export settings kept in DODPAR.MEM.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "output/dispatcher.hpp"
#include "output/dodpar.hpp"
#include "output/exporters.hpp"
#include "output/textout.hpp"
#include "output/workbook.hpp"
#include "output_fixture.hpp"
#include "platform/eval/error.hpp"

using namespace zux::literals;
using namespace zux::output;
using zux::eval::Args;
using zux::eval::Value;
namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::string shq(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The value an XPath gives on the file (local names, so that no namespace needs binding).
std::string xpath(const std::string& file, const std::string& expr) {
  std::string out = run("xmllint --xpath " + shq(expr) + " " + shq(file) + " 2>/dev/null");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}
std::string cell(int row, int col) {
  return "string(//*[local-name()='Row'][" + std::to_string(row) + "]/*[local-name()='Cell'][" + std::to_string(col) +
         "]/*[local-name()='Data'])";
}
std::string cellType(int row, int col) {
  return "string(//*[local-name()='Row'][" + std::to_string(row) + "]/*[local-name()='Cell'][" + std::to_string(col) +
         "]/*[local-name()='Data']/@*[local-name()='Type'])";
}

class SpreadsheetExport : public outtest::OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    outtest::table(3);
    zux::eval::publicVar("NT", Value("EXP"));
    virtualPrinter();
    // The report: a plain heading, then one OUTLINE line per row of `lines`.
    zux::eval::publicVar("CZYM_DRUK", Value(zux::eval::makeBlock([this](Args&) {
                           WINDEVOUT(Value("ZESTAWIENIE NAGLOWEK"));
                           if (raise) zux::eval::raise(zux::eval::EG_ARG, "blad w raporcie");
                           for (const auto& l : lines) {
                             Layout layout;
                             std::vector<Value> values;
                             for (const std::string& c : l) {
                               layout.push_back({static_cast<int>(c.size()), false});
                               values.emplace_back(c);
                             }
                             WINDEVOUT(YOUTLINE(layout, Value::array(values), " "));
                           }
                           return Value();
                         })));
    zux::eval::publicVar("DODASKFRM", Value(false));
    zux::eval::publicVar("DODCALCFRM", Value("yy-mm-dd"));
    zux::eval::publicVar("DODCSVCOMA", Value(false));
    zux::eval::publicVar("DODXMLOPEN", Value(false));
    zux::eval::publicVar("DODEXCOPEN", Value(true));
    zux::eval::publicVar("DODEXCDIR", Value(""));
  }
  // The keys that pick a destination of the dispatcher's menu.
  static std::string destination(int code) {
    auto menu = destinationMenu(false, "");
    for (std::size_t i = 0; i < menu.size(); ++i)
      if (menu[i].code == code) return "{Right*" + std::to_string(i) + "}{Enter}";
    ADD_FAILURE() << "no destination " << code;
    return {};
  }
  bool report() {
    answerWith(zux::console::K_ESC);
    return WYDRUK(Value(), "", Value("TEST"));
  }
  std::vector<std::vector<std::string>> lines;
  bool raise = false;
};

TEST(SpreadsheetNumbers, WhatCountsAsANumberAndHowItIsWritten) {
  struct Case {
    const char* text;
    bool numeric;
    const char* point;  // the number with a decimal point
  };
  const Case cases[] = {
      {"1234,50", true, "1234.50"},  {"12.5", true, "12.5"},      {"-12,50", true, "-12.50"},
      {"0,50", true, "0.50"},        {"1.234,56", true, "1234.56"}, {" 1234.56 ", true, "1234.56"},
      {"1.234.567", true, "1234567"}, {"+7", true, "7"},           {"0", true, "0"},
      {"2018.05.31", false, ""},     {"31.05.18", false, ""},     {"1-", false, ""},
      {"+-1", false, ""},            {"1,2,3", false, ""},        {"", false, ""},
      {"010", false, ""},            {"000123", false, ""},       {"A1", false, ""},
      {"1,234.56", false, ""},       {"-", false, ""},            {"1 000", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ISVALUENUMERIC(c.text), c.numeric) << c.text;
    if (c.numeric) {
      EXPECT_EQ(plainNumber(c.text, '.'), c.point) << c.text;
    }
  }
  EXPECT_EQ(plainNumber("1.234,56", ','), "1234,56");
  EXPECT_EQ(COMADOT("1.234,56"), "1,234.56");
  EXPECT_EQ(DELSEP("1,234,56", ','), "123456");
}

TEST_F(SpreadsheetExport, XmlCellsAreTypedEscapedAndTheFileWellFormed) {
  lines = {{"Konto 201", "1234,50", "a<b"}, {"12.5", "010", "Zażółć"_cp, "x\x1by\x0c", "1.234,56"}};
  keys(destination(DEST_XML) + "{Ctrl+Y}OBR{Enter}");
  report();
  std::string file = dir.file("OBR.XML");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(run("xmllint --noout " + shq(file) + " 2>&1; echo $?"), "0\n");
  EXPECT_EQ(xpath(file, "count(//*[local-name()='Row'])"), "2");  // the plain heading is no row
  EXPECT_EQ(xpath(file, cellType(1, 1)), "String");
  EXPECT_EQ(xpath(file, cellType(1, 2)), "Number");
  EXPECT_EQ(xpath(file, cell(1, 2)), "1234.50");
  EXPECT_EQ(xpath(file, cell(1, 3)), "a<b");
  EXPECT_EQ(xpath(file, cell(2, 1)), "12.5");
  EXPECT_EQ(xpath(file, cellType(2, 2)), "String");
  EXPECT_EQ(xpath(file, cell(2, 2)), "010");
  EXPECT_EQ(xpath(file, cell(2, 3)), zux::text::toUtf8("Zażółć"_cp));
  EXPECT_EQ(xpath(file, cell(2, 4)), "xy");
  EXPECT_EQ(xpath(file, cell(2, 5)), "1234.56");
  EXPECT_EQ(xpath(file, "string(//*[local-name()='Worksheet']/@*[local-name()='Name'])"), "Arkusz1");
  std::string bytes = zux::testing::readFile(file);
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n", 0), 0u);
  EXPECT_FALSE(ISXML());
  EXPECT_EQ(device(), Device::Screen);
}

TEST_F(SpreadsheetExport, CsvNumbersQuotingFormulasAndWindows1250) {
  lines = {{"Kowalski, Jan", "1.234,56", "=SUM(A1)", "-12,50"}, {"Zażółć"_cp, "say \"hi\"", "010"}};
  struct Case {
    bool comma;
    std::string separatorKeys;  // a one-letter field is confirmed as it is typed
    std::string expected;
  };
  const std::string polish = "Za\xbf\xf3\xb3\xe6";  // Windows-1250
  const Case cases[] = {
      {false, "{Enter}", "\"Kowalski, Jan\",1234.56,'=SUM(A1),-12.50\r\n" + polish + ",\"say \"\"hi\"\"\",010\r\n"},
      {true, "{Enter}", "\"Kowalski, Jan\",\"1234,56\",'=SUM(A1),\"-12,50\"\r\n" + polish + ",\"say \"\"hi\"\"\",010\r\n"},
      {true, "{Ctrl+Y};", "Kowalski, Jan;1234,56;'=SUM(A1);-12,50\r\n" + polish + ";\"say \"\"hi\"\"\";010\r\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    zux::eval::varSet("DODCSVCOMA", Value(c.comma));
    std::string name = "OBR" + std::to_string(++n);
    keys(destination(DEST_CSV) + "{Ctrl+Y}" + name + "{Enter}" + c.separatorKeys);
    report();
    EXPECT_EQ(zux::testing::readFile(dir.file(name + ".CSV")), c.expected) << n;
  }
  // Esc on the separator: "Rezygnacja" and no file.
  seen.clear();
  keys(destination(DEST_CSV) + "{Ctrl+Y}NIC{Enter}{Esc}");
  report();
  EXPECT_FALSE(fs::exists(dir.file("NIC.CSV")));
  EXPECT_TRUE(saw("Rezygnacja"));
  // A digit is no separator: refused, asked again.
  seen.clear();
  keys(destination(DEST_CSV) + "{Ctrl+Y}DIG{Enter}{Ctrl+Y}5");
  report();
  EXPECT_TRUE(saw("Niedozwolony separator: 5"));
  EXPECT_FALSE(fs::exists(dir.file("DIG.CSV")));
}

TEST_F(SpreadsheetExport, TheDateFormatComesBackAfterAFailedExport) {
  zux::eval::settings().dateFormat = "dd.mm.yy";
  zux::eval::varSet("DODASKFRM", Value(true));
  lines = {{"a", "1"}};
  raise = true;
  std::string seenFormat;
  keys(destination(DEST_XML) + "{Ctrl+Y}yyyy-mm-dd{Enter}{Ctrl+Y}ZLE{Enter}");
  EXPECT_THROW(report(), zux::eval::RuntimeError);
  EXPECT_EQ(zux::eval::settings().dateFormat, "dd.mm.yy");
  EXPECT_FALSE(fs::exists(dir.file("ZLE.XML")));  // no half-written file
  EXPECT_EQ(device(), Device::Screen);
  EXPECT_FALSE(ISXML());
}

TEST_F(SpreadsheetExport, TheViewerGetsTheFileNameAsOneArgumentWithoutAShell) {
  std::string script = dir.file("viewer.sh");
  {
    std::ofstream s(script);
    s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << dir.file("args.txt") << ".tmp\nmv "
      << dir.file("args.txt") << ".tmp " << dir.file("args.txt") << "\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  zux::eval::varSet("DODXMLOPEN", Value(true));
  zux::eval::varSet("DODXMLEXE", Value(script));
  struct Case {
    const char* parameters;
    std::string expected;
  };
  std::string file = dir.file("a\"$(touch x).xml");
  const Case cases[] = {{"-v %F%", "-v\n" + file + "\n"}, {"-n", "-n\n" + file + "\n"}};
  for (const Case& c : cases) {
    fs::remove(dir.file("args.txt"));
    zux::eval::varSet("DODXMLPAR", Value(c.parameters));
    OPENXML(file);
    for (int i = 0; i < 100 && !fs::exists(dir.file("args.txt")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(zux::testing::readFile(dir.file("args.txt")), c.expected) << c.parameters;
  }
  EXPECT_FALSE(fs::exists(dir.file("x")));
  // A viewer that does not exist: the message with the error number.
  seen.clear();
  answerWith(zux::console::K_ESC);
  zux::eval::varSet("DODXMLEXE", Value(dir.file("nie-ma-takiego")));
  OPENXML(file);
  EXPECT_TRUE(saw("Wywołanie programu:"_cp));
  EXPECT_TRUE(saw("zakończyło sie błędem o numerze: 2"_cp)) << (seen.empty() ? std::string() : seen.back());
}

// The workbook: rows in order, numbers as numbers, "=" never a formula; "Nie"
// then "Zapis" keeps it under the chosen name, "Porzucenie zmian" leaves nothing.
TEST_F(SpreadsheetExport, WorkbookRowsSavedOrDropped) {
  lines = {{"Konto 201", "1234,50"}, {"=A1", "010"}, {"Zażółć"_cp, "-7"}};
  // "Excel", "Nie", "Zapis", the name.
  keys(destination(DEST_EXCEL) + "{Right}{Enter}{Right}{Enter}{Ctrl+Y}OBR{Enter}");
  report();
  std::string file = dir.file("OBR.xlsx");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_NE(run("unzip -t " + shq(file) + " >/dev/null 2>&1; echo $?"), "1\n");
  EXPECT_EQ(run("unzip -t " + shq(file) + " >/dev/null 2>&1; echo $?"), "0\n");
  std::string sheet = dir.file("sheet1.xml");
  run("unzip -p " + shq(file) + " xl/worksheets/sheet1.xml > " + shq(sheet));
  auto c = [&](const char* ref) {
    return xpath(sheet, std::string("string(//*[local-name()='c'][@r='") + ref + "'])");
  };
  auto type = [&](const char* ref) {
    return xpath(sheet, std::string("string(//*[local-name()='c'][@r='") + ref + "']/@t)");
  };
  EXPECT_EQ(c("A1"), "Konto 201");
  EXPECT_EQ(c("B1"), "1234.5");
  EXPECT_EQ(type("B1"), "");  // a number
  EXPECT_EQ(c("A2"), " A1");
  EXPECT_EQ(xpath(sheet, "count(//*[local-name()='f'])"), "0");
  EXPECT_EQ(c("B2"), "010");
  EXPECT_EQ(c("A3"), zux::text::toUtf8("Zażółć"_cp));
  EXPECT_EQ(c("B3"), "-7");
  EXPECT_EQ(xpath(sheet, "count(//*[local-name()='row'])"), "3");
  auto workFiles = [] {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(workFolder(), ec))
      if (e.path().extension() == ".xlsx") ++n;
    return n;
  };
  EXPECT_EQ(workFiles(), 0);
  EXPECT_FALSE(ISPUREEXCEL());

  // "Nie", "Porzucenie zmian": nothing anywhere.
  fs::remove(file);
  keys(destination(DEST_EXCEL) + "{Right}{Enter}{Right*2}{Enter}");
  report();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(workFiles(), 0);
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_NE(e.path().extension(), ".xlsx") << e.path();
}

TEST_F(SpreadsheetExport, TheSettingsDialogKeepsItsValuesInDodpar) {
  CZYT_DOD_PAR();
  // "Otwierać arkusz" off, the folder, the viewer, its parameters, the CSV comma on.
  // (a one-letter field goes on to the next by itself)
  keys("N{Ctrl+Y}/tmp/arkusze{Enter}Y{Ctrl+Y}gnumeric{Enter}{Ctrl+Y}--x %F%{Enter}Y"
       "{Ctrl+Y}dd.mm.yyyy{Enter}N{Ctrl+W}");
  answerWith(zux::console::K_ESC);
  ASSERT_TRUE(TAVOPARSEXC());
  zux::eval::clearVariables();
  CZYT_DOD_PAR();
  EXPECT_FALSE(zux::eval::varGet("DODEXCOPEN").logical());
  EXPECT_EQ(zux::eval::varGet("DODEXCDIR").text(), "/tmp/arkusze");
  EXPECT_TRUE(zux::eval::varGet("DODXMLOPEN").logical());
  EXPECT_EQ(zux::eval::varGet("DODXMLEXE").text(), "gnumeric");
  EXPECT_EQ(zux::eval::varGet("DODXMLPAR").text(), "--x %F%");
  EXPECT_TRUE(zux::eval::varGet("DODCSVCOMA").logical());
  EXPECT_EQ(zux::eval::varGet("DODCALCFRM").text(), "dd.mm.yyyy");
  EXPECT_FALSE(zux::eval::varGet("DODASKFRM").logical());
}

}  // namespace

namespace {

// The save dialog asks before it overwrites and refuses what it cannot write;
// the open dialog lists the matching files whatever their letter case.
TEST_F(SpreadsheetExport, FileDialogs) {
  std::ofstream(dir.file("STARY.XML")) << "old";
  // "Nie" to overwriting asks again; then a file in a folder that is not there
  // is refused; then a new name.
  keys("{Ctrl+Y}STARY{Enter}{Right}{Enter}{Ctrl+Y}brak/NOWY{Enter}{Enter}{Ctrl+Y}NOWY{Enter}");
  answerWith(zux::console::K_ESC);
  std::string chosen = WIN_GETSAVEFILENAME("", "", {{"Pliki XML", "*.XML"}}, "", "XML");
  EXPECT_EQ(fs::path(chosen).filename(), "NOWY.XML");
  EXPECT_EQ(zux::testing::readFile(dir.file("STARY.XML")), "old");
  EXPECT_FALSE(fs::exists(dir.file("NOWY.XML")));  // the dialog makes no file
  // "Tak" overwrites.
  keys("{Ctrl+Y}stary{Enter}{Enter}");
  EXPECT_EQ(fs::path(WIN_GETSAVEFILENAME("", "", {{"Pliki XML", "*.XML"}}, "", "XML")).filename(), "STARY.XML");

  std::ofstream(dir.file("b.xml")) << "";
  std::ofstream(dir.file("c.txt")) << "";
  keys("{Down}{Enter}");
  EXPECT_EQ(WIN_GETOPENFILENAME("", {{"Pliki XML", "*.XML"}}), "b.xml");
  keys("{Esc}");
  EXPECT_EQ(WIN_GETOPENFILENAME("", {{"Pliki XML", "*.XML"}}), "");
}

// A cell of 40,000 characters: the workbook takes the first 32,767 and the
// export goes on; XML keeps it whole.
TEST_F(SpreadsheetExport, ALongCell) {
  lines = {{std::string(40000, 'x'), "1"}};
  keys(destination(DEST_EXCEL) + "{Right}{Enter}{Right}{Enter}{Ctrl+Y}DLUGI{Enter}");
  report();
  std::string sheet = dir.file("sheet1.xml");
  run("unzip -p " + shq(dir.file("DLUGI.xlsx")) + " xl/worksheets/sheet1.xml > " + shq(sheet));
  EXPECT_EQ(xpath(sheet, "string-length(string(//*[local-name()='c'][@r='A1']))"), "32767");
  EXPECT_EQ(xpath(sheet, "string(//*[local-name()='c'][@r='B1'])"), "1");
  keys(destination(DEST_XML) + "{Ctrl+Y}DLUGI{Enter}");
  report();
  EXPECT_EQ(xpath(dir.file("DLUGI.XML"), "string-length(" + cell(1, 1) + ")"), "40000");
}

}  // namespace
