// The functions the suite tables' keys and fills call, as stored texts reach
// them: the key functions compiled as stored texts (restricted: pure functions
// only), the currency read from the customer module's settings, and the
// revenue book's settings.
#include "catalogue/functions.hpp"

#include "platform/eval/format.hpp"
#include "suite_fixture.hpp"

namespace zux::catalogue::test {
namespace {

using namespace zux::literals;

using Functions = Suite;

// Compiles the text anew with the parameters bound by name and returns its value. Errors are not
// caught here, so a refused function reaches the caller as an exception, which the end of the next
// test relies on.
Value stored(const std::string& text, std::vector<std::pair<std::string, Value>> params = {}) {
  eval::CompileOptions opt;
  opt.mode = eval::Mode::Restricted;
  opt.params = std::move(params);
  return eval::compile(text, opt)->eval();
}

TEST_F(Functions, KeyFunctionsAsStoredTexts) {
  // The cases fix these rules. CYFRY keeps the digits and pads to the original length: 7
  // characters in, "12345" and two blanks out. RK1DOBR joins the year, three characters of the
  // identifier and the type, with four blanks for an empty date. SETIDENT drops trailing blanks
  // and fills up to six with zero bytes. TOUE ignores a trailing blank but not the case of the
  // letters.
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, Value>> params;
    // Results with zero bytes are built with an explicit length, since a plain C text would end at
    // the first of them.
    Value want;
  } cases[] = {
      {"CYFRY(T)", {{"T", Value("12-34 5")}}, Value("12345  ")},
      {"cyfry(T)", {{"T", Value("PL 527-10-20-303")}}, Value("5271020303      ")},
      {"CYFRY(T)", {{"T", Value("")}}, Value("")},
      {"RK1DOBR(D, I, K)", {{"D", Value(eval::makeDate(2024, 3, 5))}, {"I", Value("K1")}, {"K", Value("KP")}},
       Value("2024K1 KP")},
      {"RK1DOBR(D, I, K)", {{"D", Value(eval::makeDate(2023, 12, 31))}, {"I", Value("KAS001")}, {"K", Value("KW")}},
       Value("2023KASKW")},
      {"RK1DOBR(D, I, K)", {{"D", Value(eval::Date{})}, {"I", Value("BK1")}, {"K", Value("PP")}}, Value("    BK1PP")},
      {"SETIDENT(I)", {{"I", Value("KA15")}}, Value(std::string("KA15\0\0", 6))},
      {"SETIDENT(I)", {{"I", Value("KA1123")}}, Value("KA1123")},
      {"SETIDENT(I)", {{"I", Value("KA17  ")}}, Value(std::string("KA17\0\0", 6))},
      {"SETIDENT(I)", {{"I", Value("KA1")}}, Value(std::string("KA1\0\0\0", 6))},
      {"TOUE(C)", {{"C", Value("PL")}}, Value(true)},
      {"TOUE(C)", {{"C", Value("GB")}}, Value(true)},
      {"TOUE(C)", {{"C", Value("NO")}}, Value(false)},
      {"TOUE(C)", {{"C", Value("pl")}}, Value(false)},
      {"TOUE(C)", {{"C", Value("DE ")}}, Value(true)},
      {"TOUE(C)", {{"C", Value("")}}, Value(false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + text::toUtf8(c.params[0].second.isText() ? c.params[0].second.text() : ""));
    Value v = stored(c.text, c.params);
    // The type is checked first because it decides which accessor may be used below; the expected
    // results are either text or logical.
    ASSERT_EQ(v.typeLetter(), c.want.typeLetter());
    if (v.isText()) {
      EXPECT_EQ(v.text(), c.want.text());
    } else {
      EXPECT_EQ(v.logical(), c.want.logical());
    }
  }
  // The settings readers are no key functions.
  EXPECT_THROW(stored("WALKL()"), eval::RuntimeError);
  // Refused because of the restricted mode: the next test calls WALKL() through eval::evaluate and
  // gets a value.
  EXPECT_THROW(stored("RABKL(1)"), eval::RuntimeError);
}

TEST_F(Functions, TheCustomersCurrencyComesFromTheirModulesSettings) {
  struct Case {
    const char* name;
    // An empty content stands for a valid file holding MKLWAL and "other" for a valid file without
    // it; anything else except "-" is written as raw bytes.
    std::string content;  // written as klmem.mem; "-": no file
    const char* want;
  } cases[] = {
      {"value", "", "EUR"},
      {"missing", "-", ""},
      {"damaged", std::string("\x02\x00zepsuty", 9), ""},
      {"without MKLWAL", "other", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the case before, without which the "missing" case would still find one.
    fs::remove(folder("04_BA0") / "klmem.mem");
    if (c.content.empty())
      ASSERT_TRUE(eval::writeMemFile(file("04_BA0", "klmem.mem"), {{"MKLWAL", Value("EUR")}}));
    else if (c.content == "other")
      ASSERT_TRUE(eval::writeMemFile(file("04_BA0", "klmem.mem"), {{"MKLINNE", Value("EUR")}}));
    else if (c.content != "-")
      std::ofstream(file("04_BA0", "klmem.mem"), std::ios::binary) << c.content;
    EXPECT_EQ(eval::evaluate("WALKL()").text(), c.want);
    // Reading the setting must not leave it behind as a variable of the program.
    EXPECT_FALSE(eval::varExists("MKLWAL"));
  }
  // Outside a rewrite nothing is kept: the file as it is now.
  ASSERT_TRUE(eval::writeMemFile(file("04_BA0", "klmem.mem"), {{"MKLWAL", Value("ZLN")}}));
  EXPECT_EQ(WALKL(), "ZLN");
  // No folder of the class: the current folder's file.
  classes.erase("04_BA0");
  // The current folder has no such file yet, so the result is empty; the ZLN written in the
  // class's own folder must no longer be seen.
  EXPECT_EQ(WALKL(), "");
  // Written in capitals here and in small letters above: the file is found either way.
  ASSERT_TRUE(eval::writeMemFile((root.path() / "work" / "KLMEM.MEM").string(), {{"MKLWAL", Value("CHF")}}));
  EXPECT_EQ(WALKL(), "CHF");
}

TEST_F(Functions, TheRevenueBooksSettings) {
  fs::create_directories(root.path() / "KPR");
  eval::varSet("MEMMM", Value("03"));
  // A variable that the file will also contain but that is not one of the settings, used at the
  // end to show that it is not loaded.
  eval::varSet("INNA", Value("bez zmian"));
  // Without the file: declared, values kept.
  INITKPRMEM("\\KPR\\");
  EXPECT_TRUE(eval::varExists("MEMCHNGBK"));
  EXPECT_TRUE(eval::varExists("MEMCHNGKBR"));
  EXPECT_EQ(eval::varGet("MEMMM").text(), "03");
  // The odd mix of capitals checks that the file is found whatever the case of its name.
  ASSERT_TRUE(eval::writeMemFile((root.path() / "KPR" / "QoRKPRMe.mem").string(),
                                 {{"MEMCHNGBK", Value("")},
                                  {"MEMCHNGKBR", Value("202401")},
                                  {"MEMMC", Value("202501")},
                                  {"MEMMM", Value("07")},
                                  {"INNA", Value("z pliku")}}));
  // Called as an expression and without the closing backslash, where the first call was direct and
  // had one; both forms must find the folder.
  eval::evaluate("INITKPRMEM('\\KPR')");
  EXPECT_EQ(eval::varGet("MEMCHNGBK").text(), "");
  EXPECT_EQ(eval::varGet("MEMCHNGKBR").text(), "202401");
  EXPECT_EQ(eval::varGet("MEMMC").text(), "202501");
  // The file's 07 replaces the 03 set at the start, which the call without a file had left alone.
  EXPECT_EQ(eval::varGet("MEMMM").text(), "07");
  // Only the four settings.
  EXPECT_EQ(eval::varGet("INNA").text(), "bez zmian");
}

}  // namespace
}  // namespace zux::catalogue::test
