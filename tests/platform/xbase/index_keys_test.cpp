// Index keys read from the record's bytes and written by the evaluator into
// kept room: byte for byte the keys and conditions the evaluator gives as values.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>

#include "helpers.hpp"
#include "index_helpers.hpp"
#include "ntx_walker.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/collate.hpp"

using namespace zux::literals;
using namespace zux::xbase;
using namespace idxtest;
using zux::eval::makeDate;
using zux::eval::Value;
using xbtest::fx;

namespace {

// Keys that join fields are read from the record bytes without the evaluator; they
// must come out byte for byte as the evaluator gives them, impossible and blank
// dates included (those read as the empty date, whose DTOS() is blanks).
TEST(Index, KeysReadFromTheRecordEqualTheEvaluatedKeys) {
  xbtest::TempDir d;
  std::string p = d / "J.DBF";
  Workspace::create(p, {{"K", 'C', 4, 0}, {"D", 'D', 8, 0}, {"N", 'N', 3, 0}});
  const char* dates[] = {"20241231", "20240230", "00000101", "2024 101", "        ", "19000229", "20000229", "2024013A"};
  const std::string texts[] = {"Ąb"_cp, "ab", "Żż"_cp, "  x", "", "zz", "A", "ł"_cp};
  {
    Area& a = workspace().use(p, {.share = Share::Exclusive});
    for (int i = 0; i < 8; ++i) {
      ASSERT_TRUE(a.append());
      a.put("K", Value(texts[i]));
      a.put("N", Value(i));
    }
    workspace().closeAll();
  }
  {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    for (int i = 0; i < 8; ++i) {
      f.seekp(std::streamoff(32 + 3 * 32 + 1 + i * 16 + 1 + 4));
      f.write(dates[i], 8);
    }
  }
  Area& a = workspace().use(p, {.share = Share::Exclusive});
  a.createIndex(d / "J1.NTX", {.key = compileExpression("DTOS(FIELD->D)+FIELD->K")});
  a.createIndex(d / "J2.NTX", {.key = compileExpression("dtos( d ) + k")});
  // The same through the evaluator: a text that cannot be read from the record.
  a.createIndex(d / "J3.NTX", {.key = evaluatorOnly("DTOS(FIELD->D)+FIELD->K+''")});
  auto evaluated = walked(d / "J3.NTX");
  ASSERT_EQ(evaluated.size(), 8u);
  EXPECT_EQ(walked(d / "J1.NTX"), evaluated);
  EXPECT_EQ(walked(d / "J2.NTX"), evaluated);
  // Kept current on changes too.
  a.clearIndexes();
  a.addIndex(d / "J1.NTX");
  a.addIndex(d / "J3.NTX");
  for (uint32_t r : {2u, 5u}) {
    a.goTo(r);
    a.put("K", Value("Źz"_cp));
  }
  a.commit();
  EXPECT_EQ(walked(d / "J1.NTX"), walked(d / "J3.NTX"));
  for (int n : {1, 2}) {
    auto chk = a.checkIndex(n);
    EXPECT_TRUE(chk.ok) << chk.problem;
  }
}

// A key read from the record is copied piece by piece, each piece by its length:
// fields and literals of every length up to past sixteen, joined, with bytes of
// every value in the fields, must come out as the evaluator gives them.
TEST(Index, KeyPiecesOfEveryShortLengthComeOutWhole) {
  xbtest::TempDir d;
  const int widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24};
  Structure s;
  std::string key, viaEvaluator;
  for (int w : widths) {
    std::string name = "F" + std::to_string(w);
    s.push_back({name, 'C', w, 0});
    // A literal of another length after each field.
    std::string lit = std::string("LMNOPQRSTUVWXYZlmnopqrstuvwxyz").substr(0, std::size_t(w % 9 + 1 + (w > 8 ? 8 : 0)));
    key += (key.empty() ? "" : "+") + name + "+'" + lit + "'";
  }
  Workspace::create(d / "P.DBF", s);
  Area& a = workspace().use(d / "P.DBF", {.share = Share::Exclusive});
  std::mt19937 rng(3);
  for (int r = 0; r < 300; ++r) {
    ASSERT_TRUE(a.append());
    for (int w : widths) {
      std::string v;
      for (int j = 0; j < w; ++j) v += char(1 + rng() % 255);
      if (r % 11 == 0) v = "";  // blank
      a.put("F" + std::to_string(w), Value(v));
    }
  }
  a.commit();
  a.createIndex(d / "P1.NTX", {.key = compileExpression(key)});
  a.createIndex(d / "P2.NTX", {.key = evaluatorOnly((key + "+''").c_str())});
  auto evaluated = walked(d / "P2.NTX");
  ASSERT_EQ(evaluated.size(), 300u);
  EXPECT_EQ(walked(d / "P1.NTX"), evaluated);
}

// STR() of a whole-number field is read from the record when the stored text is
// the number's own; other texts (blank, zero-led, left-aligned, "-0", wider than
// the key's part) go through the evaluator. Either way the keys are the evaluator's.
TEST(Index, NumberPartsReadFromTheRecordEqualTheEvaluatedKeys) {
  xbtest::TempDir d;
  std::string p = d / "S.DBF";
  Workspace::create(p, {{"K", 'C', 2, 0}, {"N", 'N', 4, 0}});
  const char* numbers[] = {"   7", "  -3", "    ", "0012", "12  ", " -0 ", "9999", "-999", "   0", "  1 "};
  {
    Area& a = workspace().use(p, {.share = Share::Exclusive});
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
      ASSERT_TRUE(a.append());
      a.put("K", Value(i % 2 ? "b" : "a"));
    }
    workspace().closeAll();
  }
  {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
      f.seekp(std::streamoff(32 + 2 * 32 + 1 + i * 7 + 1 + 2));
      f.write(numbers[i], 4);
    }
  }
  Area& a = workspace().use(p, {.share = Share::Exclusive});
  struct Case {
    const char *planned, *evaluated;
  } cases[] = {{"FIELD->K+STR(FIELD->N,4)", "FIELD->K+STR(FIELD->N,4)+''"},
               {"STR(N, 6)+K", "STR(N,6)+K+''"},
               {"K+str(FIELD->N,3)", "K+STR(N,3)+''"}};
  int n = 0;
  for (const Case& c : cases) {
    std::string planned = d / ("P" + std::to_string(n) + ".NTX"), evaluated = d / ("E" + std::to_string(n) + ".NTX");
    ++n;
    a.createIndex(planned, {.key = compileExpression(c.planned)});
    a.createIndex(evaluated, {.key = evaluatorOnly(c.evaluated)});
    auto want = walked(evaluated);
    ASSERT_EQ(want.size(), std::size(numbers)) << c.planned;
    EXPECT_EQ(walked(planned), want) << c.planned;
  }
  // Kept current on appends and changes too.
  a.clearIndexes();
  a.addIndex(d / "P0.NTX");
  a.addIndex(d / "E0.NTX");
  ASSERT_TRUE(a.append());
  a.put("K", Value("c"));
  a.put("N", Value(-42));
  a.goTo(3);
  a.put("N", Value(5));
  a.commit();
  EXPECT_EQ(walked(d / "P0.NTX"), walked(d / "E0.NTX"));
}

// Keys and FOR conditions worked out from the record's bytes are the
// evaluator's on odd records: blank and Polish texts, a tab, blank, impossible
// and unreadable dates, negative, zero-led, blank, left-aligned and too wide
// numbers, amounts written otherwise than the field writes them (-0.00, 1.5),
// odd logicals, deleted records; `=` under both SET EXACT settings.
TEST(Index, KeysAndConditionsFromTheRecordEqualTheEvaluators) {
  xbtest::TempDir d;
  const std::string p = d / "W.DBF";
  Workspace::create(p, {{"K", 'C', 8, 0}, {"R", 'C', 2, 0}, {"D", 'D', 8, 0}, {"N", 'N', 5, 0},
                        {"A", 'N', 9, 2}, {"B", 'N', 11, 2}, {"L", 'L', 1, 0}});
  struct Row {
    std::string k;
    const char *r, *d, *n, *a, *b, *l;
    bool deleted;
  };
  const Row rows[] = {
      {"Łódź 12"_cp, "KP", "20240229", "    7", "   100.50", "     100.50", "T", false},
      {"", "  ", "        ", "     ", "         ", "           ", " ", false},
      {"ąę"_cp, "KW", "20230229", "  -42", "     0.00", "           ", "F", true},
      {"  x", "K ", "2024 101", "00012", "    -0.00", "       0.00", "Y", false},
      {"abcdefgh", "FU", "00000101", "99999", "    1.5  ", "       1.50", "t", false},
      {"Żż"_cp, "PO", "19000229", "-9999", "  -12.34 ", "     -12.34", "N", true},
      {"ab\tc", "SO", "20000229", "12   ", "123456.78", "  123456.79", "?", false},
      {"ab", "kp", "2024013A", "    0", "     0.01", "       0.02", "T", false},
      {"ó"_cp, "P.", "20240101", "    1", "     1.00", "       1.00", "F", false},
  };
  {
    Area& a = workspace().use(p, {.share = Share::Exclusive});
    for (const Row& row : rows) {
      ASSERT_TRUE(a.append());
      a.put("K", Value(row.k));
      if (row.deleted) a.deleteRecord();
    }
    a.commit();
    workspace().closeAll();
  }
  {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    const int header = 32 + 7 * 32 + 1, length = 1 + 8 + 2 + 8 + 5 + 9 + 11 + 1;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      f.seekp(std::streamoff(header + int(i) * length + 1 + 8));
      for (const char* bytes : {rows[i].r, rows[i].d, rows[i].n, rows[i].a, rows[i].b, rows[i].l})
        f.write(bytes, std::streamsize(std::strlen(bytes)));
    }
  }
  struct Case {
    const char *key, *cond;
  } cases[] = {
      {"LEFT(DTOS(FIELD->D),4)+FIELD->K+STR(FIELD->N,5)", "FIELD->R$\"KP.KW.PP.PO.IP\""},
      {"LEFT(FIELD->K,3)+LEFT(DTOS(FIELD->D),4)+RIGHT(FIELD->K,3)+STR(FIELD->N,5)", ".not.FIELD->R$\"KP.KW\""},
      {"LEFT(K,3)+LEFT(DTOS(D),4)+RIGHT(K,3)+DTOS(D)", "!DELETED()"},
      {"SUBSTR(K,2,3)+SUBSTR(DTOS(D),5)+SUBSTR(K,7)+SUBSTR(R,9,2)", "!EQ(FIELD->A,FIELD->B)"},
      {"STR(N,3)+R", "R$\"KP.PO.IP.SO.VO\".and.!EQ(A,B)"},
      {"K+R", "EMPTY(D) .or. EMPTY(K) .or. EMPTY(N)"},
      {"R+K", "EMPTY(A) .or. L"},
      {"K", "R = \"K\" .or. R <> \"FU\" .and. !EMPTY(L)"},
      {"DTOS(D)", "(K = \"ab\") .or. ('x' $ K)"},
      {"RIGHT(DTOS(D),4)+LEFT(R,1)", "EQ(A, B) .and. !EMPTY(B) .or. DELETED()"},
      {"UPPER(K)+UPPER(LEFT(R,1))", "UPPER(R) <> \"KP\""},
      {"R+K", "LEFT(R,1)$\"KPS.\" .and. !DELETED()"},
  };
  Area& a = workspace().use(p, {.share = Share::Exclusive});
  const bool exactWas = zux::eval::settings().exact;
  for (bool exact : {false, true}) {
    zux::eval::settings().exact = exact;
    int n = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.key) + " FOR " + c.cond + (exact ? " (exact)" : ""));
      // Worked out from the bytes, not left to the evaluator.
      auto key = zux::eval::RecordExpr::plan(c.key, a.dbf()->fields());
      ASSERT_TRUE(key && key->isText());
      auto cond = zux::eval::RecordExpr::plan(c.cond, a.dbf()->fields());
      ASSERT_TRUE(cond && cond->isLogical());
      const std::string planned = d / ("P" + std::to_string(n) + ".NTX"), evaluated = d / ("E" + std::to_string(n) + ".NTX");
      ++n;
      a.createIndex(planned, {.key = compileExpression(c.key), .forCond = compileExpression(c.cond)});
      a.createIndex(evaluated, {.key = evaluatorOnly(c.key), .forCond = evaluatorOnly(c.cond)});
      auto want = walked(evaluated);
      EXPECT_FALSE(want.empty());
      EXPECT_LT(want.size(), std::size(rows));
      EXPECT_EQ(walked(planned), want);
      EXPECT_EQ(xbtest::readFile(planned), xbtest::readFile(evaluated));
    }
  }
  zux::eval::settings().exact = exactWas;
}

// An expression evaluated the plain way: its value made and turned into the key.
Expression asValue(const char* text) {
  Expression e = evaluatorOnly(text);
  e.compiled = nullptr;
  return e;
}

// Keys the evaluator writes into the room the engine keeps, with the fields read
// where the record holds them, leave the index files byte for byte as keys made
// as values do: built and then kept current through changes and appends, for
// texts, numbers, dates and logicals, blank, negative, zero-led, too wide,
// unreadable and deleted records, Polish bytes, a memo, keys shorter or longer
// than the first record's, aliases, FIELD->, DESCEND and a function between the
// pieces that selects another area.
TEST(Index, KeysWrittenIntoKeptRoomLeaveTheFilesOfKeysMadeAsValues) {
  xbtest::TempDir d;
  const std::string p = d / "W.DBF", other = d / "V.DBF";
  Workspace::create(p, {{"K", 'C', 13, 0}, {"NAZWA", 'C', 200, 0}, {"D", 'D', 8, 0}, {"N", 'N', 6, 0},
                        {"A", 'N', 9, 2}, {"L", 'L', 1, 0}, {"M", 'M', 10, 0}});
  Workspace::create(other, {{"K", 'C', 5, 0}});
  struct Row {
    std::string k, nazwa;
    const char *d, *n, *a, *l;
    std::string memo;
    bool deleted;
  };
  const std::string polish = "Źdźbło łąki, żółć gęsi"_cp;
  const Row rows[] = {
      {"201-01", polish + std::string(150, '\xA5'), "20240131", "    42", "   100.50", "T", "notatka", false},
      {"", "", "        ", "      ", "         ", " ", "", false},
      {"  -7", "ąę"_cp, "20230229", "   -42", "    -0.00", "F", std::string(300, 'm'), true},
      {"007", std::string(200, 'z'), "00000101", "000012", "    1.5  ", "Y", "ó"_cp, false},
      {"Łódź"_cp, polish, "2024 101", "999999", "-12345.67", "?", "x", true},
      {"201-01", "a", "20000229", "12    ", "123456.78", "t", "", false},
      {std::string(13, 'x'), "\x01\xFF", "99991231", "-99999", "     0.01", "N", "ż"_cp, false},
  };
  {
    Area& a = workspace().use(p, {.share = Share::Exclusive});
    for (const Row& row : rows) {
      ASSERT_TRUE(a.append());
      a.put("K", Value(row.k));
      a.put("NAZWA", Value(row.nazwa));
      a.put("M", Value(row.memo));
      if (row.deleted) a.deleteRecord();
    }
    a.commit();
    workspace().closeAll();
    Area& v = workspace().use(other, {.share = Share::Exclusive});
    ASSERT_TRUE(v.append());
    v.put("K", Value("INNY"));
    workspace().closeAll();
  }
  {
    // The odd bytes straight into the file, as other programs may write them.
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    const int header = 32 + 7 * 32 + 1, length = 1 + 13 + 200 + 8 + 6 + 9 + 1 + 10;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      f.seekp(std::streamoff(header + int(i) * length + 1 + 13 + 200));
      for (const char* bytes : {rows[i].d, rows[i].n, rows[i].a, rows[i].l})
        f.write(bytes, std::streamsize(std::strlen(bytes)));
    }
  }
  Area& v = workspace().use(other, {.share = Share::Exclusive});
  v.createIndex(d / "V.NTX", {.key = evaluatorOnly("K+DESCEND(K)")});
  workspace().select(0);
  Area& a = workspace().use(p, {.share = Share::Exclusive});
  int calls = 0;
  // Registered as pure, so that the index files may name it when opened again.
  zux::eval::registerFunction(
      "XBTEST_INNY",
      [&](zux::eval::Args&) {
        ++calls;
        workspace().select(workspace().areaOf("V"));
        return Value("|");
      },
      zux::eval::FnPure);
  // One that changes the other table's record, whose index key is evaluated
  // meanwhile: a key within a key.
  zux::eval::registerFunction(
      "XBTEST_ZMIEN",
      [&](zux::eval::Args&) {
        ++calls;
        v.goTo(1);
        v.put("K", Value(std::to_string(calls % 7)));
        v.commit();
        return Value("|");
      },
      zux::eval::FnPure);
  const char* keys[] = {
      "K+DTOS(D)+STR(N,6)",
      "NAZWA+K",
      "FIELD->K+DESCEND(DTOS(FIELD->D))",
      "W->K+STR(W->A,12,3)+DTOS(W->D)",
      "STR(N)+STR(A)+STR(N,2)",
      "TRIM(K)+'|'+TRIM(LEFT(NAZWA,30))",
      "LEFT(M,20)+K+M",
      "K+XBTEST_INNY()+K",
      "NAZWA+XBTEST_ZMIEN()+K",
      "K",
      "DTOS(D)",
      "STR(FIELD->A,7,1)",
      "N",
      "A",
      "-N",
      "D",
      "D+1",
      "L",
  };
  const auto same = [&](const std::string& kept, const std::string& made) {
    EXPECT_FALSE(walked(made).empty());
    EXPECT_EQ(walked(kept), walked(made));
    EXPECT_EQ(xbtest::readFile(kept), xbtest::readFile(made));
  };
  int n = 0;
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const std::string kept = d / ("K" + std::to_string(n) + ".NTX"), made = d / ("V" + std::to_string(n) + ".NTX");
    ++n;
    calls = 0;
    a.createIndex(kept, {.key = evaluatorOnly(key)});
    a.createIndex(made, {.key = asValue(key)});
    // Once a record, and once more for the type of each index.
    if (std::strstr(key, "XBTEST_")) {
      EXPECT_EQ(calls, 2 * (int(a.recCount()) + 1));
    }
    same(kept, made);
    // Kept current: records changed, deleted, appended (the table grows by one a key).
    a.clearIndexes();
    a.addIndex(kept);
    a.addIndex(made);
    a.goTo(2);
    a.put("K", Value("ŻÓŁW"_cp));
    a.put("N", Value(-3));
    a.goTo(4);
    a.put("NAZWA", Value(std::string(199, '\xBE')));
    a.put("D", Value(makeDate(2025, 2, 28)));
    a.deleteRecord();
    ASSERT_TRUE(a.append());
    a.put("K", Value("nowy"));
    a.put("A", Value(-0.5));
    a.put("L", Value(true));
    a.commit();
    same(kept, made);
    a.clearIndexes();
  }
  zux::eval::registerFunction("XBTEST_INNY", nullptr);
  zux::eval::registerFunction("XBTEST_ZMIEN", nullptr);
  EXPECT_TRUE(v.checkIndex(1).ok);
}


// A key text the evaluator writes into kept room (an index of a key the engine
// does not read itself, a key a program asks for) is written from the record's
// bytes where it can be: byte for byte the evaluator's value on odd records, and
// the evaluator's own answer for a text that cannot be so written or is no text.
TEST(Index, KeysEvaluatedFromTheRecordBytesEqualTheEvaluatorsValues) {
  xbtest::TempDir d;
  const std::string p = d / "Q.DBF";
  // N lies at the very start of the record, W is eight bytes wide, V wider.
  Workspace::create(p, {{"N", 'N', 3, 0}, {"K", 'C', 8, 0}, {"R", 'C', 2, 0}, {"D", 'D', 8, 0}, {"W", 'N', 8, 0},
                        {"V", 'N', 10, 0}, {"A", 'N', 9, 2}, {"L", 'L', 1, 0}});
  struct Row {
    std::string k;
    const char *n, *r, *d, *w, *v, *a, *l;
  };
  const Row rows[] = {
      {"Łódź 12"_cp, "  7", "KP", "20240229", "       7", "         7", "   100.50", "T"},
      {"", "   ", "  ", "        ", "        ", "          ", "         ", " "},
      {"ąę"_cp, "-42", "KW", "20230229", "-1234567", "-123456789", "    -0.00", "F"},
      {"  x", "012", "K ", "2024 101", "00000012", "0000000012", "    1.5  ", "Y"},
      {"abcdefgh", "999", "FU", "00000101", "99999999", "9999999999", "123456.78", "t"},
      {"Żż"_cp, " -0", "PO", "19000229", "      -0", "        -0", "  -12.34 ", "?"},
      {"ab\tc", "0  ", "SO", "20241231", "1       ", "1         ", "     0.01", "N"},
      {"ŚĆŃ"_cp, "  0", "kp", "2024013A", "12345678", "       -12", "     1.00", "T"},
      {"ó"_cp, " 1-", "P.", "00000000", "       0", " 123456789", "     0.00", "F"},
      {"zzzzzzzz", "-1 ", "ZZ", "20240131", "-     12", "-        1", "-99999.99", "T"},
  };
  {
    Area& a = workspace().use(p, {.share = Share::Exclusive});
    for (const Row& row : rows) {
      ASSERT_TRUE(a.append());
      a.put("K", Value(row.k));
    }
    a.commit();
    workspace().closeAll();
  }
  {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    const int header = 32 + 8 * 32 + 1, length = 1 + 3 + 8 + 2 + 8 + 8 + 10 + 9 + 1;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      f.seekp(std::streamoff(header + int(i) * length + 1));
      f.write(rows[i].n, 3);
      f.seekp(std::streamoff(header + int(i) * length + 1 + 3 + 8));
      for (const char* bytes : {rows[i].r, rows[i].d, rows[i].w, rows[i].v, rows[i].a, rows[i].l})
        f.write(bytes, std::streamsize(std::strlen(bytes)));
    }
  }
  const char* keys[] = {
      "K+DTOS(D)+STR(W,8)", "STR(N,3)+K", "STR(N,5)+R", "DTOS(D)+STR(V,10)+R", "STR(V,12)", "STR(W,10)+'|'+R",
      "STR(W,6)+K", "R+UPPER(K)+DTOS(D)", "LEFT(K,3)+SUBSTR(DTOS(D),5)+RIGHT(R,1)", "K+'-'+R+\"|\"",
      "FIELD->K+FIELD->R+STR(FIELD->N,3)", "UPPER(SUBSTR(K,2,4))+STR(N,4)", "R+K+DTOS(D)+STR(W,8)+STR(V,10)",
      // Not written from the bytes: the evaluator's answer.
      "TRIM(K)+R", "STR(A,9,2)+K", "DESCEND(K)", "K+DTOC(D)", "N", "D", "W+1", "L"};
  Area& a = workspace().use(p, {.share = Share::Exclusive});
  zux::eval::TextBuffer room;
  for (const char* text : keys) {
    zux::eval::ExprPtr key = zux::eval::compile(text);
    for (uint32_t r = 1; r <= std::size(rows); ++r) {
      SCOPED_TRACE(std::string(text) + " record " + std::to_string(r));
      a.goTo(r);
      // Twice: the first key of a table works out how, the next ones use it.
      for (int round = 0; round < 2; ++round) {
        const Value want = key->eval();
        Value other;
        const bool isText = key->evalText(room, other);
        ASSERT_EQ(isText, want.isText());
        if (isText) EXPECT_EQ(std::string(room.view()), want.text());
        else EXPECT_TRUE(other.exactlyEquals(want)) << other.typeLetter();
      }
    }
  }
  // Indexes of such keys kept up to date through changes of the records are
  // the evaluator's.
  const char* kept[] = {"R+UPPER(K)+DTOS(D)", "UPPER(SUBSTR(K,2,4))+STR(N,4)", "K+DTOS(D)+STR(W,8)", "STR(V,12)"};
  for (std::size_t i = 0; i < std::size(kept); ++i) {
    a.createIndex(d / ("P" + std::to_string(i) + ".NTX"), {.key = compileExpression(kept[i])});
    a.createIndex(d / ("E" + std::to_string(i) + ".NTX"), {.key = evaluatorOnly(kept[i])});
  }
  const std::string texts[] = {"żółw"_cp, "Ab", "", "ĄĘ x"_cp};
  for (uint32_t r = 1; r <= std::size(rows); ++r) {
    a.goTo(r);
    a.put("K", Value(texts[r % std::size(texts)]));
    if (r % 3 == 0) a.put("W", Value(double(r) * -7));
    a.commit();
  }
  for (std::size_t i = 0; i < std::size(kept); ++i) {
    SCOPED_TRACE(kept[i]);
    EXPECT_EQ(xbtest::readFile(d / ("P" + std::to_string(i) + ".NTX")), xbtest::readFile(d / ("E" + std::to_string(i) + ".NTX")));
  }
  workspace().closeAll();
}

}  // namespace
