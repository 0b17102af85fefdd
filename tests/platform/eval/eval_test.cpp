// The evaluator: operators, fields through the data provider, variables, functions,
// errors. Tables of (expression, expected value).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/functions.hpp"
#include "platform/eval/fake_provider.hpp"
#include "platform/eval/text.hpp"

using namespace zux::eval;
using namespace zux::literals;
using zux::eval::testing::FakeProvider;

namespace {

Value D(int y, int m, int d) { return Value(makeDate(y, m, d)); }
Value N(double n) { return Value(n); }

// Readable form of a value for comparisons in tables.
std::string show(const Value& v) {
  switch (v.type()) {
    case Type::Nil: return "NIL";
    case Type::Text: return "C:" + v.text();
    case Type::Number: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "N:%.10g", v.number());
      return buf;
    }
    case Type::Date: return "D:" + dtos(v.date());
    case Type::Logical: return v.logical() ? "L:T" : "L:F";
    case Type::Array: return "A:" + std::to_string(v.array()->items.size());
    case Type::Block: return "B";
    case Type::Object: return "O";
  }
  return "?";
}

struct Case {
  std::string expr;
  Value expected;
};

class EvalTest : public ::testing::Test {
 protected:
  FakeProvider dp;
  int ks = 0, bb = 0;
  void SetUp() override {
    clearVariables();
    settings() = Settings{};
    ks = dp.add("KS", {{"KONTO", Value("201-01       ")},
                       {"DATA_K", D(2024, 1, 31)},
                       {"NR_POZ", Value(42.0, 6, 0)},
                       {"WARTOSC", Value(1234.5, 17, 2)},
                       {"ZNAK", Value(true)},
                       {"TRESC", Value("zażółć"_cp)}});
    bb = dp.add("BB", {{"KONTO", Value("300")}, {"ILOSC", Value(7.0, 5, 0)}});
    setDataProvider(&dp);
  }
  void TearDown() override {
    setDataProvider(nullptr);
    clearVariables();
    settings() = Settings{};
  }
  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.expr);
      Value v;
      try {
        v = evaluate(c.expr);
      } catch (const RuntimeError& e) {
        ADD_FAILURE() << "error: " << e.what();
        continue;
      }
      EXPECT_EQ(show(v), show(c.expected));
    }
  }
};

TEST_F(EvalTest, Operators) {
  check({
      {"1+2", N(3)},
      {"7-10", N(-3)},
      {"2*3.5", N(7)},
      {"7/2", N(3.5)},
      {"7%3", N(1)},
      {"2**3", N(8)},
      {"2^3", N(8)},
      {"-5+2", N(-3)},
      {"- -5", N(5)},
      {"+4", N(4)},
      {"2+3*4", N(14)},
      {"(2+3)*4", N(20)},
      {"007+1", N(8)},
      {"'ab'+\"cd\"", Value("abcd")},
      {"'ab  '-'cd'", Value("abcd  ")},
      {"STOD('20240131')+1", D(2024, 2, 1)},
      {"1+STOD('20240131')", D(2024, 2, 1)},
      {"STOD('20240131')-31", D(2023, 12, 31)},
      {"STOD('20240301')-STOD('20240228')", N(2)},
      {"'ABC'='AB'", Value(true)},
      {"'AB'='ABC'", Value(false)},
      {"'ABC'=''", Value(true)},
      {"'ABC'=='AB'", Value(false)},
      {"'AB'=='AB'", Value(true)},
      {"'AB '=='AB'", Value(false)},
      {"'ABC'<>'AB'", Value(false)},
      {"'ABC'!='ABD'", Value(true)},
      {"'A'#'B'", Value(true)},
      {"1<2", Value(true)},
      {"2<=2", Value(true)},
      {"3>2", Value(true)},
      {"3>=4", Value(false)},
      {"'B'>'A'", Value(true)},
      {"'AB'<'ABC'", Value(true)},
      {"STOD('20240101')<STOD('20240102')", Value(true)},
      {".F.<.T.", Value(true)},
      {"NIL==NIL", Value(true)},
      {"NIL=1", Value(false)},
      {"'bc'$'abcd'", Value(true)},
      {"'x'$'abcd'", Value(false)},
      {".T. .and. .f.", Value(false)},
      {".t. .OR. .F.", Value(true)},
      {".NOT. .T.", Value(false)},
      {"!.F.", Value(true)},
      {".y. .And. !.n.", Value(true)},
      {"!1=2", Value(true)},
      {".F. .AND. 1/0=1", Value(false)},
      {".T. .OR. 1/0=1", Value(true)},
      {"IIF(.T., 'y', 1/0)", Value("y")},
      {"if(.F., 1/0, 2)", N(2)},
      {"(1, 2, 3)", N(3)},
      {"{1,2,3}[2]", N(2)},
      {"{{1,2},{3,4}}[2,1]", N(3)},
      {"{{1,2},{3,4}}[2][2]", N(4)},
      {"LEN({1,,3})", N(3)},
      {"EVAL({|a,b| a*b}, 6, 7)", N(42)},
      {"EVAL({|x| x := x+1, x*2}, 4)", N(10)},
      {"EVAL({|a| EVAL({|b| a+b}, 2)}, 1)", N(3)},
      {"EVAL({|| 5})", N(5)},
      {"substr ('abcdef',2,3\n)", Value("bcd")},
      {"\"a'b\"", Value("a'b")},
      {"[brack]", Value("brack")},
      {"NIL", Value()},
      {"x := 5, x*2", N(10)},
      {"(n := 1, n += 4, n *= 2, n -= 1, n /= 3, n)", N(3)},
      {"(n := 1, n++, ++n, n--, n)", N(2)},
      {"(a := {1,2}, a[2] := 9, a[2])", N(9)},
      {".T.", Value(true)},
  });
}

TEST_F(EvalTest, TextLiteralsKeepControlAndNulBytes) {
  std::string src = std::string("'a") + '\0' + "\x01" + "b'";
  Value v = evaluate(src);
  EXPECT_EQ(v.text(), std::string("a") + '\0' + "\x01" + "b");
}

TEST_F(EvalTest, TextComparisonsFollowTheInstalledCollation) {
  EXPECT_FALSE(evaluate("'Ą' < 'B'"_cp).logical());  // byte order: 0xA4 > 'B'
  uint8_t w[256];
  for (int i = 0; i < 256; ++i) w[i] = static_cast<uint8_t>(i);
  w[0xA4] = 'A';  // Ą sorts with A
  setCollation(w);
  EXPECT_TRUE(evaluate("'Ą' < 'B'"_cp).logical());
  EXPECT_TRUE(evaluate("'A' < 'Ą'"_cp).logical());
  EXPECT_FALSE(evaluate("'Ą' = 'A'"_cp).logical());
  setCollation(nullptr);
}

TEST_F(EvalTest, OneCompiledTextRunsInManyThreads) {
  setDataProvider(nullptr);
  publicVar("V", Value("abc"));
  ExprPtr e = compile("UPPER(V) + STR(LEN(V), 3) + EVAL({|x| x + 'z'}, 'y')");
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i)
        if (e->eval().text() != "ABC  3yz") ++wrong;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(EvalTest, ExactSetting) {
  settings().exact = true;
  check({{"'ABC'='AB'", Value(false)}, {"'AB '='AB'", Value(true)}, {"'AB'='AB  '", Value(true)}});
}

TEST_F(EvalTest, Functions) {
  check({
      {"DTOS(DATA_K)", Value("20240131")},
      {"DTOS(CTOD(''))", Value("        ")},
      {"DTOC(DATA_K)", Value("24.01.31")},
      {"DTOC(CTOD(''))", Value("  .  .  ")},
      {"CTOD('24.01.31')", D(2024, 1, 31)},
      {"CTOD('39.12.31')", D(2039, 12, 31)},
      {"CTOD('40.01.01')", D(1940, 1, 1)},
      {"CTOD('24.02.30')", Value(Date{})},
      {"YEAR(DATA_K)", N(2024)},
      {"MONTH(DATA_K)", N(1)},
      {"DAY(DATA_K)", N(31)},
      {"DOW(DATA_K)", N(4)},
      {"YEAR(CTOD(''))", N(0)},
      {"VALTYPE(DATE())", Value("D")},
      {"STR(NR_POZ,6)", Value("    42")},
      {"STR(NR_POZ)", Value("    42")},
      {"STR(WARTOSC)", Value("          1234.50")},
      {"STR(2.675,4,2)", Value("2.68")},
      {"STR(-2.5)", Value("        -2.5")},
      {"STR(5)", Value("         5")},
      {"STR(1/3)", Value("         0.33")},
      {"STR(123.456,6,1)", Value(" 123.5")},
      {"STR(12345,3)", Value("***")},
      {"STR(3.7,4)", Value("   4")},
      {"STR(-0.004,5,2)", Value(" 0.00")},
      {"VAL('12.34')", N(12.34)},
      {"VAL(' -5x')", N(-5)},
      {"VAL('abc')", N(0)},
      {"STR(VAL('12.340'))", Value("12.340")},
      {"LEN('abc')", N(3)},
      {"LEN({1,2})", N(2)},
      {"SUBSTR('abcdef',2)", Value("bcdef")},
      {"SUBSTR('abcdef',-2)", Value("ef")},
      {"SUBSTR('abc',5)", Value("")},
      {"SUBSTR('abcdef',0,2)", Value("ab")},
      {"LEFT('abc',2)", Value("ab")},
      {"LEFT('abc',-1)", Value("")},
      {"RIGHT('abc',2)", Value("bc")},
      {"RIGHT('abc',9)", Value("abc")},
      {"UPPER(TRESC)", Value("ZAŻÓŁĆ"_cp)},
      {"LOWER('ĄĆĘŁŃÓŚŹŻ AB')"_cp, Value("ąćęłńóśźż ab"_cp)},
      {"TRIM('ab  ')", Value("ab")},
      {"RTRIM(' ab  ')", Value(" ab")},
      {"LTRIM('  ab ')", Value("ab ")},
      {"ALLTRIM(' ab ')", Value("ab")},
      {"PADR('ab',4)", Value("ab  ")},
      {"PADR('abcdef',3)", Value("abc")},
      {"PADL('ab',4,'*')", Value("**ab")},
      {"PADC('ab',5)", Value(" ab  ")},
      {"PADR(12,4)", Value("12  ")},
      {"SPACE(3)", Value("   ")},
      {"REPLICATE('ab',3)", Value("ababab")},
      {"AT('b','abcb')", N(2)},
      {"AT('','abc')", N(0)},
      {"RAT('b','abcb')", N(4)},
      {"NUMAT('#','##')", N(2)},
      {"NUMAT('#',' #.## ')", N(3)},
      {"NUMAT('aa','aaaaa')", N(2)},
      {"NUMAT('ab','abcab',1)", N(1)},
      {"NUMAT('ab','abcab',9)", N(0)},
      {"NUMAT('x','abc')", N(0)},
      {"NUMAT('','abc')", N(0)},
      {"NUMAT('#','')", N(0)},
      {"STRTRAN('aXbXc','X','-')", Value("a-b-c")},
      {"STRTRAN('aXbXc','X')", Value("abc")},
      {"STRTRAN('aXbXcX','X','-',2,1)", Value("aXb-cX")},
      {"STUFF('abcdef',2,3,'XY')", Value("aXYef")},
      {"CHR(65)", Value("A")},
      {"ASC('A')", N(65)},
      {"ASC('')", N(0)},
      {"EMPTY('  ')", Value(true)},
      {"EMPTY(0)", Value(true)},
      {"EMPTY(CTOD(''))", Value(true)},
      {"EMPTY(.F.)", Value(true)},
      {"EMPTY({})", Value(true)},
      {"EMPTY(NIL)", Value(true)},
      {"EMPTY('a')", Value(false)},
      {"MAX(1,2)", N(2)},
      {"MIN(1,2)", N(1)},
      {"MAX(DATA_K, CTOD('24.02.01'))", D(2024, 2, 1)},
      {"ABS(-3)", N(3)},
      {"INT(-3.7)", N(-3)},
      {"ROUND(2.675,2)", N(2.68)},
      {"ROUND(-2.5,0)", N(-3)},
      {"ROUND(1234.5,-2)", N(1200)},
      {"MOD(7,3)", N(1)},
      {"MOD(-1,3)", N(2)},
      {"DESCEND('AB')", Value("\xBF\xBE")},
      {"DESCEND(CHR(0))", Value(std::string(1, '\0'))},
      {"DESCEND(5)", N(-5)},
      {"DESCEND(DATA_K)", N(-2460341)},
      {"TRANSFORM(1234.5,'@E 99,999,999,999.99')", Value("         1.234,50")},
      {"TRANSFORM(1234.5,'9,999.99')", Value("1,234.50")},
      {"TRANSFORM(-1234.5,'99,999.99')", Value("-1,234.50")},
      {"TRANSFORM(-5,'999')", Value(" -5")},
      {"TRANSFORM(12345,'999')", Value("***")},
      {"TRANSFORM(2.675,'9.99')", Value("2.68")},
      {"TRANSFORM(0,'@Z 999')", Value("   ")},
      {"TRANSFORM(-5,'@( 999')", Value(" (5)")},
      {"TRANSFORM(5,'@C 99')", Value(" 5 CR")},
      {"TRANSFORM(-5,'@X 99')", Value("-5 DB")},
      {"TRANSFORM(5,'@B 999')", Value("5  ")},
      {"TRANSFORM('abc','@!')", Value("ABC")},
      {"TRANSFORM('1234','@R 99-99')", Value("12-34")},
      {"TRANSFORM('abcd','!X')", Value("Ab")},
      {"TRANSFORM(.T.,'Y')", Value("Y")},
      {"TRANSFORM(DATA_K,'@D')", Value("24.01.31")},
      {"TRANSFORM(5,'')", Value("         5")},
      {"VALTYPE('a')+VALTYPE(1)+VALTYPE(.T.)+VALTYPE(NIL)+VALTYPE({})+VALTYPE({||1})+VALTYPE(DATA_K)", Value("CNLUABD")},
      {"TYPE('1+1')", Value("N")},
      {"TYPE('1+')", Value("UE")},
      {"TYPE('undefinedvar')", Value("U")},
      {"LEN(ARRAY(2,3)[1])", N(3)},
      {"(a := {}, AADD(a, 5), LEN(a))", N(1)},
      {"LEN(ASIZE({1},3))", N(3)},
      {"(a := {{1}}, b := ACLONE(a), b[1][1] := 2, a[1][1])", N(1)},
      {"(s := 0, AEVAL({1,2,3}, {|x| s := s + x}), s)", N(6)},
      {"(s := 0, AEVAL({1,2,3}, {|x, i| s := s + i}, 2), s)", N(5)},
      {"ASCAN({1,2,3},2)", N(2)},
      {"ASCAN({'ABC'},'AB')", N(1)},
      {"ASCAN({1,'2',3},3)", N(3)},
      {"ASCAN({1,2,3},{|x| x > 1})", N(2)},
      {"EVAL({|x| x}, 'a')", Value("a")},
      {"XROUND(2.675,2)", N(2.68)},
      {"XROUND(-2.5,0)", N(-3)},
      {"XROUND(1234.5,-2)", N(1200)},
      {"XROUND(1.005,2)", N(1.01)},
      {"EQ(0.004,0,2)", Value(true)},
      {"EQ(0.005,0,2)", Value(false)},
      {"GT(0.006,0)", Value(true)},
      {"GT(1.004,1)", Value(false)},
      {"GE(1.004,1.0)", Value(true)},
      {"EQ(1.4,1,0)", Value(true)},
  });
}

TEST_F(EvalTest, IndexKeyOfFields) {
  ExprPtr key = compile("KONTO+DTOS(DATA_K)+STR(NR_POZ,6)");
  EXPECT_EQ(key->eval().text(), "201-01       20240131    42");
  dp.area(ks).values[2] = Value(7.0, 6, 0);
  EXPECT_EQ(key->eval().text(), "201-01       20240131     7");
  EXPECT_EQ(key->text(), "KONTO+DTOS(DATA_K)+STR(NR_POZ,6)");
  EXPECT_EQ(evaluate("DESCEND(DTOS(FIELD->DATA_K))+FIELD->KONTO").text(),
            std::string("\xCE\xD0\xCE\xCC\xD0\xCF\xCD\xCF") + "201-01       ");
}

// The outcome of an evaluation for comparisons: the value (with a number's width
// and decimals when `formats`), or the error's code, operation and arguments.
std::string outcome(const std::function<Value()>& run, bool formats = false) {
  try {
    Value v = run();
    if (formats && v.isNumber()) return show(v) + "/" + std::to_string(v.width()) + "," + std::to_string(v.decimals());
    return show(v);
  } catch (const RuntimeError& e) {
    std::string s = "E" + std::to_string(e.error()->genCode) + ":" + e.error()->operation;
    for (const Value& a : e.error()->args) s += "," + show(a);
    return s;
  }
}

// What the table engine's key call gives, as a value: the text it wrote into
// the room, or the value of another type.
Value keyCall(const Expr& key, TextBuffer& room) {
  Value other;
  if (key.evalText(room, other)) return Value(std::string(room.view()));
  EXPECT_FALSE(other.isText());
  return other;
}

// A provider that shows its record as bytes has the key texts of the usual forms
// written straight from them (its fields not asked), from the bytes as laid out
// in the table at hand; any other text, or one whose names are bound to values,
// is evaluated field by field.
TEST_F(EvalTest, KeysAreWrittenFromTheRecordBytesWhereTheProviderShowsThem) {
  dp.reopen(ks, {{"KONTO", Value("XY")}, {"NR_POZ", Value(5.0, 3, 0)}});
  dp.bytes = " AB  7";
  dp.layout = {{"KONTO", 'C', 2, 0, 1}, {"NR_POZ", 'N', 3, 0, 3}};
  TextBuffer room;
  ExprPtr key = compile("KONTO+STR(NR_POZ,3)");
  dp.fieldLookups = 0;
  EXPECT_EQ(keyCall(*key, room).text(), "AB  7");
  EXPECT_EQ(dp.fieldLookups, 0);
  EXPECT_EQ(key->eval().text(), "XY  5");  // a value: the fields as values
  EXPECT_EQ(keyCall(*compile("TRIM(KONTO)+STR(NR_POZ,3)"), room).text(), "XY  5");
  EXPECT_EQ(keyCall(*compile("KONTO+STR(NR_POZ,3)", {.params = {{"Q", Value(1.0)}}}), room).text(), "XY  5");
  // A record the bytes cannot answer for (a number not written as the field
  // writes it): the fields as the provider shows them.
  dp.bytes = " AB007";
  EXPECT_EQ(keyCall(*key, room).text(), "XY  5");
  // Another table in the area: the same text over its layout.
  dp.reopen(ks, {{"NR_POZ", Value(9.0, 3, 0)}, {"KONTO", Value("ZZ")}});
  dp.bytes = "   9CD";
  dp.layout = {{"NR_POZ", 'N', 3, 0, 1}, {"KONTO", 'C', 2, 0, 4}};
  EXPECT_EQ(keyCall(*key, room).text(), "CD  9");
}

// A key joining fields, DTOS() and STR() is written in place; it must give what
// the functions themselves and the binary additions give, for every odd value
// of the fields (blank date, zero, negative zero, negative, wider than the
// width, rounding halves, too big, not a number, the wrong type) and for the
// wrong types of the sum. The table engine's key call, writing into room kept
// from key to key with the fields as the provider shows them (or as values,
// when it shows none), gives the same.
TEST_F(EvalTest, KeysWrittenInPlaceAgreeWithTheFunctionsTheyStandFor) {
  const Value dates[] = {Value(Date{}), D(2024, 2, 29), D(1, 1, 1), D(9999, 12, 31), Value(Date{1}), N(5), Value("20240101"), Value()};
  // Account texts short and empty, about the room a key is joined in on the
  // stack (with Polish letters), longer than it, and not text at all.
  const Value kontos[] = {Value("201-01       "), Value(""), Value(std::string(191, 'k')),
                          Value(std::string(120, '\xBE') + std::string(80, ' ')), Value(std::string(300, 'x') + "ż"_cp),
                          Value(5.0, 6, 0), Value()};
  const Value numbers[] = {Value(), Value(-7.0, 24, 0), Value(-7.0, 25, 0), Value(12345.0, 3, -1), Value(0.0, 6, 0), Value(-0.0, 6, 0), Value(-5.0, 6, 0), Value(123456789.0, 6, 0),
                           Value(2.675, 10, 2), Value(-2.675, 10, 2), Value(999999.5, 8, 1), Value(1e20),
                           Value(0.005), Value(NAN), Value(INFINITY), Value(4e15, 20, 0), Value("7"), Value(Date{}),
                           Value(10.0, 6, 0), Value(-100.0, 6, 0), Value(3999999999999999.0, 20, 0)};
  auto call = [](const char* fn, std::vector<Value> args) {
    Args a(std::move(args));
    return callFunction(fn, a);
  };
  // The same sums through the functions and additions of two.
  // Two texts are simply joined; anything else goes to the addition's own rules
  // and errors.
  auto plus = [](Value a, Value b) {
    if (a.isText() && b.isText()) return Value(a.text() + b.text());
    ExprPtr add = compile("A + B", {.params = {{"A", a}, {"B", b}}});
    return add->eval();
  };
  auto minus = [](Value a, Value b) {
    ExprPtr sub = compile("A - B", {.params = {{"A", a}, {"B", b}}});
    return sub->eval();
  };
  struct Key {
    const char* text;
    std::function<Value()> plain;
  };
  // Left to right, each step its own statement: the order the errors come in.
  const Value& konto = dp.area(ks).values[0];
  const Value& date = dp.area(ks).values[1];
  const Value& number = dp.area(ks).values[2];
  const Key keys[] = {
      {"KONTO+DTOS(DATA_K)+STR(NR_POZ,6)",
       [&] {
         Value s = plus(konto, call("DTOS", {date}));
         return plus(s, call("STR", {number, N(6)}));
       }},
      // Keys of one piece, of any type.
      {"KONTO", [&] { return konto; }},
      {"KS->KONTO", [&] { return konto; }},
      {"NR_POZ", [&] { return number; }},
      {"FIELD->DATA_K", [&] { return date; }},
      {"DTOS(DATA_K)", [&] { return call("DTOS", {date}); }},
      {"STR(KS->NR_POZ,6)", [&] { return call("STR", {number, N(6)}); }},
      {"STR(NR_POZ)", [&] { return call("STR", {number}); }},
      {"DESCEND(KONTO)", [&] { return call("DESCEND", {konto}); }},
      {"FIELD->KONTO+DESCEND(DTOS(FIELD->DATA_K))", [&] { return plus(konto, call("DESCEND", {call("DTOS", {date})})); }},
      {"DTOS(DATA_K)+STR(NR_POZ,10,2)+KONTO",
       [&] {
         Value s = call("DTOS", {date});
         s = plus(s, call("STR", {number, N(10), N(2)}));
         return plus(s, konto);
       }},
      {"STR(NR_POZ)+STR(NR_POZ,1)+STR(NR_POZ,3,40)",
       [&] {
         Value s = call("STR", {number});
         s = plus(s, call("STR", {number, N(1)}));
         return plus(s, call("STR", {number, N(3), N(40)}));
       }},
      {"NR_POZ+1+KONTO", [&] { return plus(plus(number, N(1)), konto); }},
      {"DATA_K+1+DTOS(DATA_K)",
       [&] {
         Value s = plus(date, N(1));
         return plus(s, call("DTOS", {date}));
       }},
      // A bare name that is no field is a variable, first or later in the sum.
      {"PREFIKS+KONTO+PREFIKS", [&] { return plus(plus(varGet("PREFIKS"), konto), varGet("PREFIKS")); }},
      {"LICZBA+KONTO", [&] { return plus(varGet("LICZBA"), konto); }},
      {"BRAK+KONTO", [&] { return plus(evaluate("BRAK"), konto); }},
      {"KONTO+BRAK", [&] { return plus(konto, evaluate("BRAK")); }},
      // Fields named through an alias or FIELD->, literals, another area's field.
      {"KS->KONTO+DTOS(FIELD->DATA_K)+STR(KS->NR_POZ,6)",
       [&] {
         Value s = plus(konto, call("DTOS", {date}));
         return plus(s, call("STR", {number, N(6)}));
       }},
      {"'<'+KONTO+DTOS(DATA_K)+KONTO+BB->KONTO+'>'",
       [&] {
         Value s = plus(Value("<"), konto);
         s = plus(s, call("DTOS", {date}));
         s = plus(plus(s, konto), Value("300"));
         return plus(s, Value(">"));
       }},
      // A subtraction of texts (which moves the blanks) inside a chain of additions.
      {"KONTO-STR(NR_POZ,6)+DTOS(DATA_K)+KONTO-'|'+STR(NR_POZ,6,2)",
       [&] {
         Value s = minus(konto, call("STR", {number, N(6)}));
         s = plus(plus(s, call("DTOS", {date})), konto);
         s = minus(s, Value("|"));
         return plus(s, call("STR", {number, N(6), N(2)}));
       }},
  };
  varSet("PREFIKS", Value("P-"));
  varSet("LICZBA", Value(3));
  std::vector<ExprPtr> compiled;
  for (const Key& k : keys) compiled.push_back(compile(k.text));
  TextBuffer room;
  for (const Value& a : kontos)
    for (const Value& d : dates)
      for (const Value& n : numbers) {
        dp.area(ks).values[0] = a;
        dp.area(ks).values[1] = d;
        dp.area(ks).values[2] = n;
        for (std::size_t i = 0; i < std::size(keys); ++i) {
          SCOPED_TRACE(std::string(keys[i].text) + " with " + show(a) + " " + show(d) + " " + show(n));
          const std::string plain = outcome(keys[i].plain, true);
          EXPECT_EQ(outcome([&] { return compiled[i]->eval(); }, true), plain);
          for (bool views : {true, false}) {
            SCOPED_TRACE(views ? "fields shown" : "fields as values");
            dp.views = views;
            EXPECT_EQ(outcome([&] { return keyCall(*compiled[i], room); }, true), plain);
          }
          dp.views = true;
        }
      }
}

// A function called between the pieces of a key runs once, in its place, and
// what it changes holds for the pieces after it: another area selected, another
// table opened in the area (fields in other places), an error after it.
TEST_F(EvalTest, AFunctionBetweenThePiecesOfAKeyRunsOnceAndTheFieldsAfterItFollowIt) {
  int calls = 0;
  registerFunction("NASTEPNY", [&](Args&) {
    ++calls;
    dp.selectArea(dp.currentArea() == ks ? bb : ks);
    return Value("|");
  });
  registerFunction("ZMIANA", [&](Args&) {
    ++calls;
    dp.reopen(ks, {{"DATA_K", D(2025, 3, 1)}, {"NR_POZ", Value(9.0, 3, 0)}, {"KONTO", Value("NOWE")}});
    return Value("|");
  });
  struct Step {
    const char* text;
    bool fromKs;  // KS selected before, otherwise BB
    std::string expected;
  };
  const Step steps[] = {
      {"KONTO+NASTEPNY()+KONTO+STR(ILOSC,4)", true, "C:201-01       |300   7"},
      {"KONTO+NASTEPNY()+DTOS(DATA_K)+KONTO", false, "C:300|20240131201-01       "},
      {"DTOS(DATA_K)+STR(NR_POZ,3)+ZMIANA()+KONTO+DTOS(DATA_K)+STR(NR_POZ,3)", true, "C:20240131 42|NOWE20250301  9"},
      // Errors after the function: it has run once all the same.
      {"KONTO+NASTEPNY()+NR_POZ", true, "E" + std::to_string(EG_NOVAR) + ":NR_POZ"},
      {"NASTEPNY()+KONTO+5", true, "E" + std::to_string(EG_ARG) + ":+,C:|300,N:5"},
  };
  TextBuffer room;
  for (const Step& st : steps)
    for (bool keyRoom : {false, true}) {
      SCOPED_TRACE(std::string(st.text) + (keyRoom ? " into kept room" : ""));
      dp.reopen(ks, {{"KONTO", Value("201-01       ")}, {"DATA_K", D(2024, 1, 31)}, {"NR_POZ", Value(42.0, 6, 0)}});
      calls = 0;
      dp.selectArea(st.fromKs ? ks : bb);
      ExprPtr key = compile(st.text);
      EXPECT_EQ(outcome([&] { return keyRoom ? keyCall(*key, room) : key->eval(); }), st.expected);
      EXPECT_EQ(calls, 1);
    }
  registerFunction("NASTEPNY", nullptr);
  registerFunction("ZMIANA", nullptr);
  // A sum may not outgrow the longest text, however it is joined.
  dp.selectArea(ks);
  ExprPtr huge = compile("KONTO+REPLICATE('a', 8388608)+REPLICATE('b', 8388608)");
  EXPECT_EQ(outcome([&] { return huge->eval(); }), "E" + std::to_string(EG_STROVERFLOW) + ":+");
  EXPECT_EQ(outcome([&] { return keyCall(*huge, room); }), "E" + std::to_string(EG_STROVERFLOW) + ":+");
}

// The texts of days already written are kept by the day's number: a day written
// again after others that share its place (days 1024 apart), days back and forth
// across the years, the blank date and days far outside the calendar's years
// give, through an index key and through DTOS() itself, what the calendar gives,
// on two threads at once.
TEST_F(EvalTest, DaysWrittenAgainAfterOthersGiveTheirOwnText) {
  std::vector<int> days;
  const int base = makeDate(2024, 1, 1).jd;
  for (int round = 0; round < 3; ++round)
    for (int k : {0, 256, 512, 1, 257, 0, 256 * 40, -256, 255, 0, 1, 1024, 2048, 0, 1025, 1, -1024})
      days.push_back(base + k + round * 7);
  for (int jd : {makeDate(1, 1, 1).jd, makeDate(9999, 12, 31).jd, makeDate(1, 1, 1).jd + 256, 1, 257, 0, 1721120 + 39999000,
                 1721120 + 39999000 - 256 * 1000, base, base + 65536, base, -5, -5 + 256})
    days.push_back(jd);
  auto calendar = [](int jd) {
    if (jd == 0) return std::string(8, ' ');
    int y, m, d;
    splitDate(Date{jd}, y, m, d);
    if (y < 0) y = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y % 10000, m, d);
    std::string t = buf;
    if (m < 0 || m > 99 || d < 0 || d > 99)  // far outside: each place its own digit
      t = {char('0' + y / 1000 % 10), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10),
           char('0' + m / 10),       char('0' + m % 10),       char('0' + d / 10),       char('0' + d % 10)};
    return t;
  };
  ExprPtr key = compile("KONTO+DTOS(DATA_K)");
  for (int jd : days) {
    SCOPED_TRACE(jd);
    dp.area(ks).values[1] = Value(Date{jd});
    EXPECT_EQ(key->eval().text(), "201-01       " + calendar(jd));
    EXPECT_EQ(dtos(Date{jd}), calendar(jd));
  }
  std::atomic<int> wrong{0};
  auto writeAll = [&](int shift) {
    for (int i = 0; i < 20000; ++i) {
      const int jd = base + (i * 37 + shift) % 3000;
      if (dtos(Date{jd}) != calendar(jd)) ++wrong;
    }
  };
  std::thread other(writeAll, 128);
  writeAll(0);
  other.join();
  EXPECT_EQ(wrong.load(), 0);
}

// STR's digits are those of printf for the rounded number, DTOS's those of the
// calendar date, for every day of the calendar's years.
TEST(Format, InPlaceDigitsAgreeWithPrintf) {
  const double values[] = {0, -0.0, 1, -1, 7, 42, -42, 999999, 1e15, -1e15, 2.675, -2.675, 0.5, -0.5,
                           1.005, 123.456, -0.004, 1e-7, 3999999999999.99,
                           // Whole numbers go out two digits at a time: each count of digits,
                           // on both sides of the pairs, and about the largest counted exactly.
                           9, 10, 99, 100, 101, -9, -10, -99, -100, 1000, 12345, -1234567, 3999999999999999.0, 4e15,
                           -3999999999999999.0, 12345678901234567890.0};
  for (double v : values)
    for (int width : {1, 3, 6, 10, 16, 17, 20, 24, 25, 70})
      for (int dec : {0, 1, 2, 4}) {
        SCOPED_TRACE(std::to_string(v) + " " + std::to_string(width) + " " + std::to_string(dec));
        int d = dec >= width ? (width > 1 ? width - 2 : 0) : dec;
        char buf[128];
        std::snprintf(buf, sizeof buf, "%*.*f", width, d, xround(v, d) == 0 ? 0.0 : xround(v, d));
        std::string expected = std::strlen(buf) > std::size_t(width) ? std::string(std::size_t(width), '*') : buf;
        EXPECT_EQ(strNumber(v, width, dec), expected);
      }
  // Whole numbers of every length, with and without a sign.
  uint64_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const int digits = 1 + i % 16;
    double v = double((seed >> 11) % 10000000000000000ull);
    for (int k = digits; k < 16; ++k) v = std::floor(v / 10);
    if (i % 3 == 0) v = -v;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.0f", 20, v == 0 ? 0.0 : v);
    ASSERT_EQ(strNumber(v, 20, 0), buf) << v;
  }
  for (int jd = makeDate(1, 1, 1).jd; jd <= makeDate(9999, 12, 31).jd; ++jd) {
    int y, m, d;
    splitDate(Date{jd}, y, m, d);
    ASSERT_EQ(makeDate(y, m, d).jd, jd);
    if (d == 1 || jd % 997 == 0) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
      ASSERT_EQ(dtos(Date{jd}), buf);
    }
  }
}

// A program's own DTOS() registered under the name is called instead of the
// in-place text; with the built-in one back the key is as before.
TEST_F(EvalTest, AFunctionRegisteredOverABuiltInOneIsCalled) {
  ExprPtr key = compile("KONTO+DTOS(DATA_K)");
  const std::string before = key->eval().text();
  // Code that works DTOS out itself (index keys from the record's bytes) asks first.
  EXPECT_TRUE(firstRegistered("dtos"));
  std::vector<std::string> seen;
  registerFunction("DTOS", [&](Args& a) {
    seen.push_back(show(a[0]));
    return Value("own");
  }, FnPure);
  EXPECT_EQ(key->eval().text(), "201-01       own");
  EXPECT_EQ(compile("KONTO+DTOS(DATA_K)")->eval().text(), "201-01       own");
  EXPECT_EQ(seen, (std::vector<std::string>{"D:20240131", "D:20240131"}));
  // DTOS as the built-in one gives it, registered again.
  registerFunction("DTOS", [](Args& a) {
    if (!a[0].isDate()) raise(EG_ARG, "Nieprawidłowy typ argumentu"_cp, "DTOS", {a[0]});
    return Value(dtos(a[0].date()));
  }, FnPure);
  EXPECT_EQ(key->eval().text(), before);
  EXPECT_FALSE(firstRegistered("DTOS"));  // still a program's own
  EXPECT_TRUE(firstRegistered("LEFT"));
  EXPECT_FALSE(firstRegistered("NO_SUCH_FUNCTION"));
}

TEST_F(EvalTest, FieldsAliasesAndVariables) {
  varSet("KONTO", Value("zmienna"));
  varSet("OTHER", Value("v"));
  check({
      {"KONTO", Value("201-01       ")},  // the field of the current area wins
      {"M->KONTO", Value("zmienna")},
      {"MEMVAR->konto", Value("zmienna")},
      {"FIELD->KONTO", Value("201-01       ")},
      {"_FIELD->KONTO", Value("201-01       ")},
      {"BB->KONTO", Value("300")},
      {"bb->ILOSC + 1", N(8)},
      {"BB->(KONTO + STR(ILOSC,2))", Value("300 7")},
      {"FIELD->BB->KONTO", Value("300")},
      {"OTHER", Value("v")},
  });
  EXPECT_EQ(dp.currentArea(), ks);  // ALIAS->(...) restores the area
  setDataProvider(nullptr);
  EXPECT_EQ(evaluate("KONTO").text(), "zmienna");  // no tables: every name is a variable
}

TEST_F(EvalTest, FieldLookupIsCachedUntilTheLayoutChanges) {
  ExprPtr e = compile("ILOSC");
  dp.selectArea(bb);
  dp.fieldLookups = 0;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(e->eval().number(), 7);
  EXPECT_EQ(dp.fieldLookups, 1);
  dp.reopen(bb, {{"X", Value("a")}, {"ILOSC", Value(9.0, 5, 0)}});
  EXPECT_EQ(e->eval().number(), 9);
  dp.selectArea(ks);  // same text, another area
  varSet("ILOSC", Value(1));
  EXPECT_EQ(e->eval().number(), 1);
}

TEST_F(EvalTest, AssignmentToFieldsAndVariables) {
  evaluate("KONTO := 'nowe'");
  EXPECT_EQ(dp.area(ks).values[0].text(), "nowe");
  evaluate("BB->ILOSC := 3");
  EXPECT_EQ(dp.area(bb).values[1].number(), 3);
  evaluate("ZMIENNA := 4");
  EXPECT_EQ(varGet("zmienna").number(), 4);
  evaluate("M->KONTO := 'v'");
  EXPECT_EQ(varGet("KONTO").text(), "v");
  EXPECT_EQ(dp.area(ks).values[0].text(), "nowe");
}

TEST_F(EvalTest, ByReferenceArgumentsAndRegisteredFunctions) {
  registerFunction("TST_INC", [](Args& a) {
    int n = static_cast<int>(a.size());
    a.set(0, Value(a[0].number() + 1));
    return Value(n);
  });
  varSet("CNT", Value(1));
  EXPECT_EQ(evaluate("TST_INC(@CNT)").number(), 1);
  EXPECT_EQ(varGet("CNT").number(), 2);
  EXPECT_EQ(evaluate("TST_INC(CNT)").number(), 1);  // by value: unchanged
  EXPECT_EQ(varGet("CNT").number(), 2);
  EXPECT_EQ(evaluate("TST_INC(,)").number(), 2);  // empty arguments count
  EXPECT_EQ(evaluate("TST_INC()").number(), 0);
  EXPECT_EQ(evaluate("(a := {1}, TST_INC(@a[1]), a[1])").number(), 2);
  EXPECT_EQ(evaluate("EVAL({|x| x := 5}, @{1}[1])").number(), 5);  // the element's array stays alive
  EXPECT_EQ(evaluate("EVAL({|x| x := 10}, @CNT)").number(), 10);
  EXPECT_EQ(varGet("CNT").number(), 10);
  Args args{Value(5)};
  EXPECT_EQ(callFunction("tst_inc", args).number(), 1);
  EXPECT_EQ(args[0].number(), 6);
  EXPECT_TRUE(functionExists("Tst_Inc"));
  EXPECT_FALSE(functionExists("TST_NONE"));
  // A function registered after a text was compiled is found when the text runs.
  ExprPtr later = compile("TST_LATER(2)");
  registerFunction("TST_LATER", [](Args& a) { return Value(a[0].number() * 2); });
  EXPECT_EQ(later->eval().number(), 4);
}

struct ErrCase {
  const char* expr;
  int genCode;
};

TEST_F(EvalTest, RuntimeErrors) {
  const ErrCase cases[] = {
      {"1/0", EG_ZERODIV},
      {"1%0", EG_ZERODIV},
      {"MOD(1,0)", EG_ZERODIV},
      {"1+'a'", EG_ARG},
      {"'a'-1", EG_ARG},
      {"'a'*2", EG_ARG},
      {"-'a'", EG_ARG},
      {".T. .AND. 1", EG_ARG},
      {"1 .OR. .T.", EG_ARG},
      {"!1", EG_ARG},
      {"'a'<1", EG_ARG},
      {"'a'=1", EG_ARG},
      {"'a'==1", EG_ARG},
      {"1$'a'", EG_ARG},
      {"{1}[3]", EG_BOUND},
      {"{1}['a']", EG_ARG},
      {"NOFUNC()", EG_NOFUNC},
      {"NOVAR", EG_NOVAR},
      {"XX->KONTO", EG_NOALIAS},
      {"XX->(1)", EG_NOALIAS},
      {"FIELD->NOFIELD", EG_NOVAR},
      {"SUBSTR(1,1)", EG_ARG},
      {"EVAL(1)", EG_ARG},
      {"IIF(1,2,3)", EG_ARG},
      {"REPLICATE('ab', 1000000000)", EG_STROVERFLOW},
      {"(b := {|| EVAL(b)}, EVAL(b))", EG_LIMIT},
      {"ARRAY(10000000)", EG_LIMIT},
      {"STR('a')", EG_ARG},
      {"DTOS('a')", EG_ARG},
  };
  for (const ErrCase& c : cases) {
    SCOPED_TRACE(c.expr);
    try {
      evaluate(c.expr);
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.error()->genCode, c.genCode) << e.what();
      EXPECT_FALSE(e.error()->description.empty());
    }
  }
}

TEST_F(EvalTest, SyntaxErrorsNamePositionAndText) {
  const std::pair<const char*, int> cases[] = {
      {"1+", 3}, {"(1", 3}, {"'abc", 1}, {"1 2", 3}, {"a :=", 5}, {"{|a| a", 7}, {"F(,", 4},
      {"1 + * 2", 5}, {"&x", 1}, {"5 := 1", 3}, {"a.b", 2}, {"IIF(1,2)", 1}, {"{|1| 2}", 3}, {"\x01", 1},
  };
  for (auto& [text, pos] : cases) {
    SCOPED_TRACE(text);
    try {
      compile(text);
      ADD_FAILURE() << "compiled";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.error()->genCode, EG_SYNTAX);
      EXPECT_EQ(e.error()->operation, text);
      EXPECT_NE(e.error()->description.find("pozycji "_cp + std::to_string(pos) + ":"), std::string::npos)
          << e.error()->description;
    }
  }
  // Nesting is bounded: no stack exhaustion.
  std::string deep(100000, '(');
  EXPECT_THROW(compile(deep), RuntimeError);
  std::string deepMinus(100000, '-');
  EXPECT_THROW(compile(deepMinus + "1"), RuntimeError);
}

TEST_F(EvalTest, TypeOfNeverThrows) {
  varSet("V", Value("x"));
  EXPECT_EQ(typeOf("V"), "C");
  EXPECT_EQ(typeOf("DATA_K"), "D");
  EXPECT_EQ(typeOf("NOVAR"), "U");
  EXPECT_EQ(typeOf("1/0"), "U");
  EXPECT_EQ(typeOf("(1"), "UE");
  EXPECT_EQ(typeOf("NIL"), "U");
}

TEST_F(EvalTest, GuardedEvaluationAndErrorHandler) {
  bool failed = false;
  Value v = guarded([] { return evaluate("1/0"); }, &failed);
  EXPECT_TRUE(failed);
  auto e = v.as<ErrorObject>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->genCode, EG_ZERODIV);
  EXPECT_EQ(e->operation, "/");
  ASSERT_EQ(e->args.size(), 2u);
  v = guarded([] { return evaluate("2+2"); }, &failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(v.number(), 4);
  // The installed handler substitutes 0 for a division by zero; guarded() bypasses it.
  setErrorHandler([](const ErrorPtr& err) -> Answer {
    if (err->genCode == EG_ZERODIV) return {Verdict::Substitute, Value(0)};
    return {};
  });
  EXPECT_EQ(evaluate("1 + 5/0").number(), 1);
  guarded([] { return evaluate("5/0"); }, &failed);
  EXPECT_TRUE(failed);
  // Any other answer lets the error be raised.
  setErrorHandler([](const ErrorPtr&) -> Answer { return {Verdict::Fail, Value()}; });
  EXPECT_THROW(evaluate("5/0"), RuntimeError);
  setErrorHandler(nullptr);
  EXPECT_THROW(evaluate("5/0"), RuntimeError);
}

TEST_F(EvalTest, AnErrorRaisedOutsideAGuardTakesTheStackAndTheSceneBeforeUnwinding) {
  struct Scene : ErrorScene {
    int taken = 0;
  };
  int calls = 0;
  setSceneTaker([&](const ErrorObject&) {
    auto s = std::make_shared<Scene>();
    s->taken = ++calls;
    return s;
  });
  ErrorPtr err;
  try {
    ProcFrame outer("OUTER", 10);
    ProcFrame inner("INNER", 20);
    evaluate("1/0");
  } catch (const RuntimeError& e) {
    err = e.error();
  }
  ASSERT_TRUE(err);
  ASSERT_GE(err->stack.size(), 2u);
  EXPECT_EQ(err->stack[0].name, "INNER");
  EXPECT_EQ(err->stack[0].line, 20);
  EXPECT_EQ(err->stack[1].name, "OUTER");
  ASSERT_TRUE(std::dynamic_pointer_cast<const Scene>(err->scene));
  EXPECT_EQ(calls, 1);
  // Raised again, the error keeps what it took the first time; inside guarded()
  // nothing is taken at all.
  EXPECT_THROW(raise(err), RuntimeError);
  EXPECT_EQ(calls, 1);
  bool failed = false;
  Value v = guarded([] { return evaluate("1/0"); }, &failed);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(v.as<ErrorObject>()->captured);
  EXPECT_EQ(calls, 1);
  // A scene hook that fails itself leaves the scene out and the error intact.
  setSceneTaker([](const ErrorObject&) -> std::shared_ptr<const ErrorScene> { raise(EG_ARG, "scene"); });
  try {
    evaluate("1/0");
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.error()->genCode, EG_ZERODIV);
    EXPECT_FALSE(e.error()->scene);
  }
  setSceneTaker(nullptr);
}

TEST_F(EvalTest, Blocks) {
  BlockPtr b = compileBlock("{|a, b| a + b}");
  Args args{Value(2), Value(3)};
  EXPECT_EQ(b->call(args).number(), 5);
  EXPECT_EQ(b->text(), "{|a, b| a + b}");
  BlockPtr cond = compileBlock("ZNAK .AND. KONTO = '201'");
  Args none;
  EXPECT_TRUE(cond->call(none).logical());
  EXPECT_EQ(cond->text(), "ZNAK .AND. KONTO = '201'");
  // A block outlives the text it was compiled in, and its captured parameters.
  Value made = evaluate("EVAL({|x| {|y| x + y}}, 10)");
  Args one{Value(5)};
  EXPECT_EQ(made.block()->call(one).number(), 15);
  EXPECT_EQ(evalValue(Value(7)).number(), 7);
  EXPECT_EQ(evalValue(Value(makeBlock([](Args& a) { return Value(a[0].number() * 3); })), {Value(2)}).number(), 6);
}

TEST_F(EvalTest, RestrictedMode) {
  CompileOptions r;
  r.mode = Mode::Restricted;
  varSet("LIMIT", Value(100));
  EXPECT_TRUE(compile("UPPER(KONTO) = '201' .AND. WARTOSC > LIMIT", r)->eval().logical());
  registerFunction("TST_SIDE", [](Args&) { return Value(); });
  registerFunction("TST_PURE", [](Args&) { return Value(1); }, FnPure);
  EXPECT_EQ(compile("TST_PURE()", r)->eval().number(), 1);
  for (const char* bad : {"TST_SIDE()", "AADD({}, 1)", "EVAL({||1})", "NOFUNC()", "X := 1", "X++", "UPPER(@X)",
                          "TYPE('1')", "{|| X := 1}"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(compile(bad, r), RuntimeError);
  }
  // A typed value is a bound parameter, never part of the text.
  r.params = {{"WZOR", Value("x' + TST_SIDE() + '")}};
  EXPECT_FALSE(compile("KONTO = WZOR", r)->eval().logical());
  r.params = {{"WZOR", Value("201")}};
  EXPECT_TRUE(compile("KONTO = wzor", r)->eval().logical());
}

TEST_F(EvalTest, PrivatesHidePublicsUntilTheScopeEnds) {
  publicVar("P1", Value("public"));
  publicVar("P1", Value("again"));  // kept when it exists
  EXPECT_EQ(varGet("P1").text(), "public");
  {
    PrivateScope outer;
    outer.declare("P1", Value("private"));
    EXPECT_EQ(evaluate("P1").text(), "private");
    {
      PrivateScope inner;
      EXPECT_EQ(varGet("p1").text(), "private");  // visible to what is called
      inner.declare("P1", Value(2));
      evaluate("P1 := 3");
      EXPECT_EQ(varGet("P1").number(), 3);
    }
    EXPECT_EQ(varGet("P1").text(), "private");
    varSet("P1", Value("changed"));
  }
  EXPECT_EQ(varGet("P1").text(), "public");
  EXPECT_TRUE(varExists("p1"));
  releaseVar("P1");
  EXPECT_FALSE(varExists("P1"));
  EXPECT_THROW(varGet("P1"), RuntimeError);
  EXPECT_EQ(varRef("P1"), nullptr);
}

TEST_F(EvalTest, VariableNamesAreSignificantToTenCharacters) {
  varSet("ABCDEFGHIJ_ONE", Value(1));
  EXPECT_TRUE(varExists("abcdefghij_two"));
  EXPECT_EQ(evaluate("ABCDEFGHIJKL").number(), 1);
  EXPECT_EQ(varNames("ABC*"), std::vector<std::string>{"ABCDEFGHIJ"});
}

TEST_F(EvalTest, PrivatesBelongToTheirThreadPublicsAreShared) {
  publicVar("SHARED", Value(0));
  PrivateScope scope;
  scope.declare("MINE", Value(1));
  bool sawMine = true;
  std::thread t([&] {
    sawMine = varExists("MINE");
    PrivateScope s;
    s.declare("THEIRS", Value(2));
    for (int i = 0; i < 1000; ++i) varSet("SHARED", Value(i));
    ProcFrame f("WATEK", 7);
    EXPECT_EQ(procStack().size(), 1u);
  });
  t.join();
  EXPECT_FALSE(sawMine);
  EXPECT_FALSE(varExists("THEIRS"));
  EXPECT_EQ(varGet("SHARED").number(), 999);
  EXPECT_TRUE(procStack().empty());
}

TEST_F(EvalTest, VarNamesByMask) {
  varSet("MEMA", Value(1));
  varSet("MEMB", Value(2));
  varSet("CHK_MC", Value(3));
  PrivateScope s;
  s.declare("MEMC", Value(4));
  auto names = varNames("mem*");
  EXPECT_EQ(names, (std::vector<std::string>{"MEMC", "MEMA", "MEMB"}));
  EXPECT_EQ(varNames("*_M?"), std::vector<std::string>{"CHK_MC"});
}

TEST_F(EvalTest, ProcedureStack) {
  ProcFrame a("TAVOOPEN", 10);
  {
    ProcFrame b("LOCKREC");
    b.line(42);
    auto st = procStack();
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[0].name, "LOCKREC");
    EXPECT_EQ(st[0].line, 42);
    EXPECT_EQ(st[1].name, "TAVOOPEN");
    EXPECT_EQ(st[1].line, 10);
  }
  EXPECT_EQ(procStack().size(), 1u);
}

TEST(Format, NumbersDatesAndCase) {
  EXPECT_EQ(xround(2.675, 2), 2.68);
  EXPECT_EQ(xround(-2.675, 2), -2.68);
  EXPECT_EQ(strNumber(1e300, 10, 2), "**********");
  EXPECT_EQ(strNumber(NAN, 4, 0), "****");
  EXPECT_EQ(upper("ąćęłńóśźż"_cp), "ĄĆĘŁŃÓŚŹŻ"_cp);
  settings().dateFormat = "dd-mm-yyyy";
  EXPECT_EQ(dtoc(makeDate(2024, 1, 31)), "31-01-2024");
  EXPECT_EQ(ctod("31-01-2024"), makeDate(2024, 1, 31));
  EXPECT_EQ(ctod("31-01-24"), makeDate(2024, 1, 31));
  settings() = Settings{};
}

}  // namespace

TEST(Literal, AnyTypedTextComesBackExactlyAndRunsNothing) {
  bool erased = false;
  zux::eval::registerFunction("FERASE", [&erased](zux::eval::Args&) {
    erased = true;
    return zux::eval::Value(0);
  });
  const std::string cases[] = {"",        "abc",          "O'Brien",           "x\")+FERASE(\"a\")+(\"",
                               "a\"b'c]d", "]'\"",         "[x]'y\"z]",         "x')+FERASE('a')+('",
                               "a]+FERASE([a])+[", "\"'\"'\"]]]'''"};
  for (const std::string& c : cases) {
    std::string lit = zux::eval::literal(c);
    zux::eval::CompileOptions restricted;
    restricted.mode = zux::eval::Mode::Restricted;
    EXPECT_EQ(zux::eval::evaluate(lit, restricted).text(), c) << lit;
    EXPECT_EQ(zux::eval::evaluate(lit).text(), c) << lit;
  }
  EXPECT_FALSE(erased);
  zux::eval::registerFunction("FERASE", nullptr);
}
