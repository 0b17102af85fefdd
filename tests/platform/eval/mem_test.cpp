// .mem files, the typed text form and the typed function adapter.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "support/temp_dir.hpp"

using namespace zux::eval;
using namespace zux::literals;
namespace fs = std::filesystem;
using zux::testing::readFile;

namespace {

// Variables live in one process-wide table, so it is cleared on both sides of each test; otherwise
// a value left by one test would be seen by the next. Each test also gets a folder of its own.
class MemTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    clearVariables();
    // mkdtemp writes the final name over the X characters in place, so it needs this writable
    // string; dir is set only once the folder exists.
    std::string tmpl = (fs::temp_directory_path() / "zux_mem_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    clearVariables();
    fs::remove_all(dir);
  }
};

const std::string kFixture = std::string(ZUX_FIXTURES_DIR) + "/xbase/FKMEM.mem";

TEST_F(MemTest, ReadsTheFixture) {
  std::string err;
  ASSERT_TRUE(restoreMem(kFixture, &err)) << err;
  EXPECT_EQ(varGet("MEMTXT").text(), "Zażółć gęślą jaźń"_cp);
  EXPECT_EQ(varGet("MEMMM").text(), "03");
  EXPECT_EQ(varGet("MEMMC").number(), 202401);
  // The width is restored with the value: six digits are padded with four spaces to the stored
  // width of ten.
  EXPECT_EQ(evaluate("STR(MEMMC)").text(), "    202401");
  EXPECT_TRUE(varGet("MEMFLAG").logical());
  EXPECT_EQ(varGet("MEMDAT").date(), makeDate(2024, 1, 31));
}

TEST_F(MemTest, WritesTheFixtureByteForByte) {
  ASSERT_TRUE(restoreMem(kFixture));
  fs::path out = dir / "FKmem.mem";
  // The lower-case mask has to match the upper-case variable names. Equal bytes also require the
  // order of the variables and the widths of the numbers to survive the restore.
  ASSERT_TRUE(saveMem(out.string(), "mem*"));
  EXPECT_EQ(readFile(out), readFile(kFixture));
}

TEST_F(MemTest, RoundTripByMaskAddsAndReplaces) {
  // The explicit length keeps the zero byte inside the text; built from a plain literal, the value
  // would end after "a".
  varSet("MEMA", Value(std::string("a\0b", 3)));
  varSet("MEMN", Value(-12.345, 10, 3));
  varSet("MEMD", Value(Date{}));
  varSet("MEML", Value(false));
  varSet("MEMARR", Value::newArray(1));  // no place in the layout: skipped
  varSet("CHK_MC", Value(1));
  fs::path f = dir / "x.mem";
  ASSERT_TRUE(saveMem(f.string(), "MEM*"));
  // MEMA is given another value and OTHER is absent from the file, so the restore must replace the
  // first and leave the second alone.
  clearVariables();
  varSet("MEMA", Value("old"));
  varSet("OTHER", Value("kept"));
  ASSERT_TRUE(restoreMem(f.string()));
  EXPECT_EQ(varGet("MEMA").text(), std::string("a\0b", 3));
  EXPECT_EQ(varGet("MEMN").number(), -12.345);
  EXPECT_EQ(evaluate("STR(MEMN)").text(), "   -12.345");
  EXPECT_TRUE(varGet("MEMD").date().empty());
  EXPECT_TRUE(varGet("MEML").isLogical());
  EXPECT_FALSE(varExists("MEMARR"));
  EXPECT_FALSE(varExists("CHK_MC"));
  EXPECT_EQ(varGet("OTHER").text(), "kept");
}

TEST_F(MemTest, LongNamesAreCutToTenCharacters) {
  varSet("DLUGANAZWA_ZMIENNEJ", Value(1));
  fs::path f = dir / "x.mem";
  ASSERT_TRUE(saveMem(f.string(), "*"));
  clearVariables();
  ASSERT_TRUE(restoreMem(f.string()));
  EXPECT_EQ(varGet("DLUGANAZWA").number(), 1);
  // Look-ups ignore case and compare ten characters only, so a different long name with the same
  // start finds the same variable.
  EXPECT_EQ(varGet("dluganazwa_inna").number(), 1);
}

TEST_F(MemTest, DamagedOrMissingFilesChangeNothing) {
  std::string good = readFile(kFixture);
  varSet("MEMMM", Value("12"));
  // The cuts leave 10 bytes, 40 bytes, and all but the last five. MEMMM must stay "12" after each,
  // not become the fixture's "03", so a restore may set nothing before the whole file has proved
  // readable.
  for (std::size_t cut : {std::size_t(10), std::size_t(40), good.size() - 5}) {
    SCOPED_TRACE(cut);
    fs::path f = dir / "bad.mem";
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // restoreMem opens it.
    std::ofstream(f, std::ios::binary) << good.substr(0, cut);
    std::string err;
    EXPECT_FALSE(restoreMem(f.string(), &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(varGet("MEMMM").text(), "12");
  }
  std::string err;
  EXPECT_FALSE(restoreMem((dir / "none.mem").string(), &err));
  EXPECT_NE(err.find("Brak zbioru"), std::string::npos);
}

TEST_F(MemTest, FailedSaveLeavesTheOldFile) {
  fs::path f = dir / "keep.mem";
  std::ofstream(f, std::ios::binary) << "old";
  varSet("MEMT", Value(std::string(70000, 'x')));  // too long for the layout
  std::string err;
  EXPECT_FALSE(saveMem(f.string(), "*", &err));
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(readFile(f), "old");
  EXPECT_FALSE(saveMem((dir / "no" / "such.mem").string(), "*", &err));
}

TEST(TypedText, WritesAndReads) {
  Value arr = Value::array({Value(5), Value("AB"), Value(true)});
  // A type letter is followed by a count or length, a space and then exactly that much content,
  // with nothing between items: N1 takes "5", C2 takes "AB", and a logical is just L and its
  // letter.
  EXPECT_EQ(A2S(arr), "A3 N1 5C2 ABLT");
  // Numbers keep their decimals but not their width: 1234.5 with width 17 and two decimals becomes
  // the seven characters 1234.50.
  const std::pair<Value, std::string> cases[] = {
      {Value(1234.5, 17, 2), "N7 1234.50"},
      {Value(-3), "N2 -3"},
      {Value(""), "C0 "},
      {Value(makeDate(2024, 1, 31)), "D2024.01.31"},
      {Value(Date{}), "D    .  .  "},
      {Value(false), "LF"},
      {Value(), "U"},
      {Value(makeBlock([](Args&) { return Value(); })), "B"},
      {Value::array({Value::array({}), Value("x y")}), "A2 A0 C3 x y"},
  };
  for (auto& [v, s] : cases) {
    SCOPED_TRACE(s);
    EXPECT_EQ(A2S(v), s);
    Value back = S2A(s);
    // A block is written as a bare B with no code in it, so it can only come back as Nil.
    if (v.isBlock()) EXPECT_TRUE(back.isNil());
    else EXPECT_EQ(A2S(back), s);
  }
  Value d = S2A("A2 D2024.01.31LF");
  ASSERT_TRUE(d.isArray());
  EXPECT_EQ(d.array()->items[0].date(), makeDate(2024, 1, 31));
  EXPECT_FALSE(d.array()->items[1].logical());
  EXPECT_EQ(S2A("N4 1.50").decimals(), 2);
  // Each text breaks the form in its own way, such as C5 with two characters left or A3 with one
  // item. The result is Nil, never a partly filled value.
  for (const char* bad : {"", "C5 ab", "A3 N1 5", "Nx 1", "A999999999999 ", "C-1 ", "D2024"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(S2A(bad).isNil());
  }
  // A reader that called itself for each level without a limit would run out of stack on 100000
  // nested arrays; this must end in Nil instead.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "A1 ";
  EXPECT_TRUE(S2A(deep).isNil());
  int ticks = 0;
  A2S(arr, makeBlock([&](Args&) { ++ticks; return Value(); }));
  // One call for the array itself and one for each of its three items.
  EXPECT_EQ(ticks, 4);
}

TEST_F(MemTest, TypedFilesAndRegisteredForms) {
  std::string path = (dir / "LAST_TRC.CFG").string();
  varSet("P", Value(path));
  EXPECT_TRUE(evaluate("WRITEARRAY(P, {1, 'a', {.T.}})").logical());
  EXPECT_EQ(readFile(path), "A3 N1 1C1 aA1 LT");
  EXPECT_TRUE(evaluate("READARRAY(P, @R)").logical());
  EXPECT_EQ(evaluate("A2S(R)").text(), "A3 N1 1C1 aA1 LT");
  EXPECT_FALSE(evaluate("READARRAY(P + 'x', @R2)").logical());
  EXPECT_EQ(evaluate("S2A('C2 ab')").text(), "ab");
  // Two values one after another in one open file.
  int fd = ::open((dir / "two").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  varSet("H", Value(fd));
  // Both values go through the same descriptor, the second starting where the first ended; the
  // seek then rewinds it for reading.
  EXPECT_TRUE(evaluate("A2F(H, {'x', 2}) .AND. A2F(H, 'tail')").logical());
  ::lseek(fd, 0, SEEK_SET);
  // The first read must stop exactly at the end of its value. Reading ahead would move the shared
  // file position past the start of 'tail'.
  EXPECT_TRUE(evaluate("F2A(H, @V1) .AND. F2A(H, @V2)").logical());
  EXPECT_EQ(evaluate("A2S(V1) + '|' + V2").text(), "A2 C1 xN1 2|tail");
  // Both values are used up, so a read at the end of the file reports failure.
  EXPECT_FALSE(evaluate("F2A(H, @V3)").logical());
  ::close(fd);
}

// A function of the system with real parameter types.
bool tstTyped(const std::string& s, int n, std::optional<double> opt, std::string& out, Date d) {
  // The result shows how each argument arrived: the text, the whole number, + or - for the
  // optional one, and e or d for an empty or given date.
  out = s + std::to_string(n) + (opt ? "+" : "-") + (d.empty() ? "e" : "d");
  return true;
}
double tstStack(Args& a) { return static_cast<double>(procStack().size() + a.size()); }

TEST(TypedAdapter, ConvertsArgumentsAndWritesBackReferences) {
  clearVariables();
  registerTyped("TST_TYPED", &tstTyped);
  registerTyped("TST_STACK", &tstStack, FnPure);
  varSet("OUT", Value("before"));
  // 7.9 is cut to 7, the skipped third argument becomes an empty optional and the missing date an
  // empty Date, which gives "a7-e".
  EXPECT_TRUE(evaluate("TST_TYPED('a', 7.9, , @OUT)").logical());
  EXPECT_EQ(varGet("OUT").text(), "a7-e");
  EXPECT_TRUE(evaluate("TST_TYPED('b', 1, 2, OUT, DATE())").logical());
  EXPECT_EQ(varGet("OUT").text(), "a7-e");  // not by reference: unchanged
  try {
    // Control reaches ADD_FAILURE only if the call fails to throw.
    evaluate("TST_TYPED(1)");
    ADD_FAILURE();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.error()->genCode, EG_ARG);
    EXPECT_EQ(e.error()->operation, "TST_TYPED");
  }
  EXPECT_EQ(evaluate("TST_STACK(1, 2)").number(), 3);  // its own frame + two arguments
  clearVariables();
}

// Rows of a registration table: each keeps its flags; a typed row is called by
// the name of its row (two rows may share a function), a plain one as it is.
constexpr FnRow kTestRows[] = {
    {"TST_ROWTYPED", typed<&tstTyped>},
    {"TST_ROWSTACK", typed<&tstStack>, FnPure},
    {"TST_ROWALIAS", typed<&tstTyped>},
    {"TST_ROWPLAIN", [](Args& a) { return Value(static_cast<double>(procStack().size() + a.size())); }, FnPure},
};

TEST(TypedAdapter, RegistrationTableRows) {
  registerFunctions(kTestRows);
  varSet("OUT", Value(""));
  EXPECT_TRUE(evaluate("TST_ROWTYPED('c', 2, 1, @OUT)").logical());
  EXPECT_EQ(varGet("OUT").text(), "c2+e");
  // Both names are twelve characters long, which is what the substr below relies on. The rows
  // share tstTyped, yet each error must carry the name that was called.
  for (const char* call : {"TST_ROWTYPED(1)", "TST_ROWALIAS(2)"}) {
    try {
      evaluate(call);
      ADD_FAILURE() << call;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.error()->genCode, EG_ARG);
      EXPECT_EQ(e.error()->operation, std::string(call).substr(0, 12)) << call;
    }
  }
  EXPECT_EQ(evaluate("TST_ROWSTACK(1, 2)").number(), 3);
  EXPECT_EQ(evaluate("TST_ROWPLAIN(1, 2)").number(), 2);  // no frame of its own
  CompileOptions restricted;
  restricted.mode = Mode::Restricted;
  // Without arguments the typed row counts only its own frame and the plain one counts nothing: 1
  // + 0.
  EXPECT_EQ(evaluate("TST_ROWSTACK() + TST_ROWPLAIN()", restricted).number(), 1);
  // This row lacks FnPure, so restricted mode refuses it while compiling, before any call.
  EXPECT_THROW(compile("TST_ROWALIAS()", restricted), RuntimeError);
  clearVariables();
}

}  // namespace
