// The utilities as stored texts reach them: by name through the evaluator.
#include "session/functions.hpp"

#include <gtest/gtest.h>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "support/temp_dir.hpp"

using namespace zux::literals;
using zux::eval::Value;
namespace ev = zux::eval;

namespace {

// The names are registered once for the suite, while the variables are emptied before and after
// each test: the evaluator keeps them between calls, so a leftover CNAME or NSUM could otherwise
// change the next result.
class Functions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zux::session::registerUtilityFunctions(); }
  void SetUp() override { ev::clearVariables(); }
  void TearDown() override { ev::clearVariables(); }
  static Value run(const std::string& text) { return ev::evaluate(text); }
};

}  // namespace

TEST_F(Functions, ResultsByName) {
  struct Case {
    std::string expr, expected;  // the value shown as text
  };
  // Text is quoted and numbers are bare, so '5' and 5 cannot pass for each other. An array shows
  // only its length: A2 for TXTDIV says that two lines came back, not which.
  auto shown = [](const Value& v) -> std::string {
    switch (v.type()) {
      case ev::Type::Text: return "'" + v.text() + "'";
      // The cast drops a fraction: 7.5 would show as 7.
      case ev::Type::Number: return std::to_string(static_cast<long long>(v.number()));
      case ev::Type::Logical: return v.logical() ? ".T." : ".F.";
      case ev::Type::Nil: return "NIL";
      case ev::Type::Array: return "A" + std::to_string(v.array()->items.size());
      default: return std::string(1, v.typeLetter());
    }
  };
  // The bit rows belong together: 5 is binary 101 and 7 is 111, so BON takes 5 to 7, BOFF takes 7
  // back to 5, and BISON finds that same bit unset in 5.
  const std::vector<Case> cases = {
      {"ISCHAR('a')", ".T."},
      {"ISNUM('a')", ".F."},
      {"ISNIL(NIL)", ".T."},
      {"PUSTE('abc')", "'   '"},
      {"XTYPE('1+2')", "'N'"},
      {"TXTDIV('ala ma kota', 6, 2)", "A2"},
      {"TXTDIV(5, 6, 2)", "A0"},
      {"MIESIAC(5)", "'MAJ'"},
      {"MIESIAC('05')", "'MAJ'"},
      {"CHKGENFNAME('A?B')", "'A_B'"},
      {"CHKGENFNAME(5)", "''"},
      {"EXTENSION('KSO', 'NTX')", "'KSO.NTX'"},
      {"EXTENSION('KSO')", "'KSO.DBF'"},
      {"WHERE_CHAR('12a')", "3"},
      {"POPRZEDNIMC('202401')", "'202312'"},
      {"NASTMC('202412')", "'202413'"},
      {"BON(5, 2)", "7"},
      {"BISON(5, 2)", ".F."},
      {"BOFF(7, 2)", "5"},
      {"BS2B(BB2S(258))", "258"},
      {"GETMED()", ".F."},
      {"CAN_OPEN(3)", ".T."},
      {"DICTSCAN({{'a', 1}, {'b', 2}}, 'b')", "2"},
      {"DICTFIND({{'a', 1}, {'b', 2}}, 'c')", "0"},
      {"DICTSCANKEY({{'a', 1}, {'b', 2}}, {|v| v > 1})", "'b'"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(run(c.expr)), c.expected) << c.expr;
}

TEST_F(Functions, ByReferenceArguments) {
  ev::varSet("CNAME", Value("KSO"));
  EXPECT_EQ(run("EXTENSION(@CNAME, 'NTX')").text(), "KSO.NTX");
  EXPECT_EQ(ev::varGet("CNAME").text(), "KSO.NTX");

  ev::varSet("CTEXT", Value("ala ma kota"));
  // "ala ma" fills the six characters exactly; the space at the cut ends up in neither part.
  EXPECT_EQ(run("TXTEXTRLINE(@CTEXT, 6)").text(), "ala ma");
  EXPECT_EQ(ev::varGet("CTEXT").text(), "kota");

  ev::varSet("ALIST", ev::evaluate("DICTNEW()"));
  // ALIST is passed without @ and still changes, because the list is an array and the callee works
  // on the same one.
  run("DICTPUT(ALIST, 'k', 1)");
  run("DICTPUT(ALIST, 'k', 2)");
  EXPECT_EQ(run("LEN(ALIST)").number(), 1);
  // With one entry in the list, 2 can only be the stored value, not a position.
  EXPECT_EQ(run("DICTSCAN(ALIST, 'k')").number(), 2);
  ev::varSet("NSUM", Value(0));
  run("DICTEVAL(ALIST, {|v, k| NSUM := NSUM + v})");
  EXPECT_EQ(ev::varGet("NSUM").number(), 2);
}

TEST_F(Functions, ReadTextFileWithABlock) {
  zux::testing::TempDir dir;
  std::string path = dir.write("a.csv", "x,y\r\n1,2\r\n3,4\r\n");
  ev::varSet("CFILE", Value(path));
  ev::varSet("NROWS", Value(0));
  // A block yields its last expression, so NROWS is set first and n == 2 is the answer that ends
  // the reading.
  EXPECT_TRUE(run("READTEXTFILE(CFILE, {|a, n| NROWS := n, n == 2})").logical());
  EXPECT_EQ(ev::varGet("NROWS").number(), 2);  // stopped after the second data line
}

TEST_F(Functions, DateInAFileName) {
  Value d = run("__DATASP('WB_99.12.31.TXT', CTOD(''))");
  ASSERT_TRUE(d.isDate());
  int y, m, day;
  ev::splitDate(d.date(), y, m, day);
  EXPECT_EQ(y, 1999);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(day, 31);
}
