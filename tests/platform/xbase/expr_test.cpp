// The engine under the evaluator: reference indexes opened from their stored key
// texts (Polish collation, conditional, descending), field references and table
// functions in expressions, filters and relations given as text.
#include <gtest/gtest.h>

#include "helpers.hpp"
#include "ntx_walker.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"

using namespace zux::literals;
using namespace zux::xbase;
using zux::eval::Value;

namespace {

// Collects record numbers in the order of the controlling index. The walk moves the area's record
// pointer and leaves it at eof, so callers must position the area again before reading fields.
std::vector<uint32_t> engineOrder(Area& a) {
  std::vector<uint32_t> v;
  ShowDeleted show;  // deleted records stay in the reference indexes
  for (a.goTop(); !a.eof(); a.skip()) v.push_back(a.recno());
  return v;
}

TEST(Expr, ReferenceIndexesWalkAndSeekExactly) {
  xbtest::TempDir d;
  xbtest::copyFixtures(d);
  Area& a = workspace().use(d / "U.DBF", {.share = Share::Shared});
  for (const char* f : {"U1.ntx", "U3.ntx", "U5.ntx", "U6.ntx"}) {
    // With the previous index closed, the one added next is the only one open and so sets the
    // order of the walk.
    a.clearIndexes();
    a.addIndex(d / f);
    std::vector<uint32_t> want;
    // The expected order comes from ntxwalk reading the index file itself, so the engine's
    // navigation isn't compared with its own result.
    for (auto& it : ntxwalk::read(d / f).items) want.push_back(it.recno);
    EXPECT_EQ(engineOrder(a), want) << f;
    auto chk = a.checkIndex();
    EXPECT_TRUE(chk.ok) << f << ": " << chk.problem;
  }
  a.clearIndexes();
  a.addIndex(d / "U3.ntx");
  EXPECT_EQ(a.orderKey(), "UPPER(FIELD->TRESC)");
  // The Polish collation: every key starting with Ą sorts between A and B.
  EXPECT_TRUE(a.seek(Value("\xA4")));
  EXPECT_EQ(a.get("TRESC").text().substr(0, 1), "\xA4");
  // One step back from the first Ą key must land on the last A key. An Ą sorted by its byte value,
  // 0xA4, would come after Z instead.
  a.skip(-1);
  EXPECT_EQ(zux::eval::evaluate("UPPER(LEFT(TRESC,1))").text(), "A");
  EXPECT_TRUE(a.seek(Value("\xBD"), false, true));  // the last key starting with Ż
  uint32_t last = a.recno();
  a.skip();
  // Reaching eof after one skip shows that the seek took the last Ż entry, not the first, and that
  // nothing sorts behind it.
  EXPECT_TRUE(a.eof());
  EXPECT_EQ(last, ntxwalk::read(d / "U3.ntx").items.back().recno);
  a.clearIndexes();
  a.addIndex(d / "U5.ntx");
  EXPECT_EQ(a.orderFor(), "FIELD->ZNAK");
  EXPECT_FALSE(a.seek(Value("D000004")));  // record 4 does not meet the condition
  EXPECT_TRUE(a.seek(Value("D000006")));
  EXPECT_EQ(a.recno(), 6u);
  a.clearIndexes();
  a.addIndex(d / "U1.ntx");
  a.goTo(1);
  // The key is joined from field texts that keep their padding, so the parts line up with the
  // stored key.
  std::string key = a.get("KONTO").text() + a.get("MM").text();
  EXPECT_TRUE(a.seek(Value(key)));
  EXPECT_EQ(a.recno(), 1u);
}

TEST(Expr, ChangesThroughAllReferenceIndexesKeepThemReadableAndRight) {
  xbtest::TempDir d;
  xbtest::copyFixtures(d);
  Area& a = workspace().use(d / "U.DBF", {.share = Share::Exclusive});
  // All four indexes are open at once, so each append and put below has to maintain every one of
  // them.
  for (const char* f : {"U1.ntx", "U3.ntx", "U5.ntx", "U6.ntx"}) a.addIndex(d / f);
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(a.append());
    a.put("KONTO", "5" + std::to_string(i));
    a.put("TRESC", "żółw "_cp + std::to_string(i));
    a.put("NRDOW", "X" + std::to_string(i));
    a.put("ZNAK", Value(i % 2 == 0));
    // The day runs from 1 to 28, so the date is valid in every month: i = 27 gives month 4, day
    // 28.
    a.put("DATA_K", Value(zux::eval::makeDate(2025, 1 + i % 12, 1 + i % 28)));
  }
  a.goTo(3);
  a.put("ZNAK", Value(false));  // leaves the conditional index
  a.goTo(7);
  // Deletion only marks the record; its entries stay in the indexes, which is why the count at the
  // end subtracts nothing for record 7.
  a.deleteRecord();
  a.commit();
  // Closing ends the use of `a`. The checks below work on a freshly opened table and the index
  // files as written.
  workspace().close();
  Area& b = workspace().use(d / "U.DBF", {.share = Share::Shared});
  for (const char* f : {"U1.ntx", "U3.ntx", "U5.ntx", "U6.ntx"}) {
    b.clearIndexes();
    b.addIndex(d / f);
    auto chk = b.checkIndex();
    EXPECT_TRUE(chk.ok) << f << ": " << chk.problem;
    std::vector<uint32_t> want;
    for (auto& it : ntxwalk::read(d / f).items) want.push_back(it.recno);
    EXPECT_EQ(engineOrder(b), want) << f;
  }
  // Of the 1666 entries at the start, record 3 drops out when its ZNAK turns false, and the 150
  // new records with an even i join: 1815.
  EXPECT_EQ(ntxwalk::read(d / "U5.ntx").items.size(), std::size_t(1666 - 1 + 150));
}

TEST(Expr, FieldsAliasesAndTableFunctionsInExpressions) {
  xbtest::TempDir d;
  Workspace& ws = workspace();
  Workspace::create(d / "A.DBF", {{"KOD", 'C', 4, 0}, {"ILE", 'N', 5, 0}});
  Workspace::create(d / "B.DBF", {{"KOD", 'C', 4, 0}, {"NAZWA", 'C', 10, 0}});
  // A table opens in the selected area, so B gets area 5, the number the relation and SELECT('B')
  // rely on.
  ws.select(5);
  Area& b = ws.use(d / "B.DBF", {.share = Share::Exclusive});
  for (const char* k : {"X1", "X2"}) {
    b.append();
    b.put("KOD", k);
    b.put("NAZWA", std::string("nazwa ") + k);
  }
  b.createIndex(d / "B.NTX", {.key = compileExpression("KOD")});
  ws.select(4);
  Area& a = ws.use(d / "A.DBF", {.share = Share::Exclusive});
  for (int i = 1; i <= 4; ++i) {
    a.append();
    // Records 1 and 3 get X1, records 2 and 4 get X2, and ILE equals the record number.
    a.put("KOD", i % 2 ? "X1" : "X2");
    a.put("ILE", Value(i));
  }
  a.goTo(2);
  a.deleteRecord();
  a.setRelation(5, "FIELD->KOD");
  // Moving A makes the relation seek its KOD in B's index: record 2 holds X2, so B stands on its
  // record 2.
  a.goTo(2);
  EXPECT_EQ(zux::eval::evaluate("B->NAZWA").text(), "nazwa X2  ");
  EXPECT_EQ(zux::eval::evaluate("FIELD->ILE * 10").number(), 20);
  EXPECT_TRUE(zux::eval::evaluate("DELETED()").logical());
  EXPECT_EQ(zux::eval::evaluate("RECNO()").number(), 2);
  EXPECT_EQ(zux::eval::evaluate("LASTREC()").number(), 4);
  EXPECT_EQ(zux::eval::evaluate("ALIAS()").text(), "A");
  EXPECT_EQ(zux::eval::evaluate("SELECT('B')").number(), 5);
  EXPECT_EQ(zux::eval::evaluate("B->(RECNO())").number(), 2);
  // The seek runs inside B and moves only B's pointer; area 4 is still the current one afterwards.
  EXPECT_TRUE(zux::eval::evaluate("B->(DBSEEK('X1'))").logical());
  EXPECT_EQ(zux::eval::evaluate("B->(RECNO())").number(), 1);
  EXPECT_EQ(ws.current(), 4);
  a.setFilter("ILE > 1 .AND. B->NAZWA = 'nazwa X1'");
  EXPECT_EQ(a.filterText(), "ILE > 1 .AND. B->NAZWA = 'nazwa X1'");
  std::vector<uint32_t> seen;
  for (a.goTop(); !a.eof(); a.skip()) seen.push_back(a.recno());
  // ILE > 1 leaves records 2, 3 and 4, and only 3 relates to X1. The relation must therefore move
  // B before the filter is tested on each record.
  EXPECT_EQ(seen, (std::vector<uint32_t>{3}));
  a.clearFilter();
  // The condition holds for records 1 and 3, and they are counted although the walk above ended at
  // eof.
  long n = a.evalEach([&] {}, compileExpression("KOD = 'X1'"), {}, 0, false);
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(a.locate(compileExpression("ILE = 4")));
  EXPECT_EQ(a.recno(), 4u);
  // A field written through an expression.
  zux::eval::evaluate("FIELD->ILE := 44");
  EXPECT_EQ(a.get("ILE").number(), 44);
  EXPECT_THROW(zux::eval::evaluate("FIELD->BRAK"), zux::eval::RuntimeError);
  // The alias followed to wherever its table is open now.
  ws.close(5);
  EXPECT_EQ(ws.areaOf("B"), 0);
  EXPECT_THROW(zux::eval::evaluate("B->NAZWA"), zux::eval::RuntimeError);
  ws.select(7);
  ws.use(d / "B.DBF", {.share = Share::Exclusive});
  EXPECT_EQ(ws.areaOf("B"), 7);
  // Alias lookup ignores case and surrounding spaces.
  EXPECT_EQ(ws.areaOf(" b "), 7);
  EXPECT_EQ(zux::eval::evaluate("B->(RECNO())").number(), 1);
  ws.close(7);
  // A.DBF is held exclusively here, so it has to be closed before it can be opened again as
  // shared.
  ws.close(4);
  ws.select(7);
  ws.use(d / "A.DBF", {.alias = "B", .share = Share::Shared});
  // The alias B now names A.DBF, whose first record has ILE 1; B.DBF has no such field.
  EXPECT_EQ(zux::eval::evaluate("B->ILE").number(), 1);
  ws.close(7);
}

TEST(Expr, StoredKeyTextsMayNotRunFunctionsWithSideEffects) {
  xbtest::TempDir d;
  Workspace::create(d / "A.DBF", {{"KOD", 'C', 4, 0}});
  Area& a = workspace().use(d / "A.DBF", {.share = Share::Exclusive});
  a.append();
  int calls = 0;
  zux::eval::registerFunction("XBTEST_SIDE", [&](zux::eval::Args&) {
    ++calls;
    return Value("");
  });
  a.createIndex(d / "A.NTX", {.key = compileExpression("KOD+XBTEST_SIDE()")});
  // The count is kept as a baseline, since creating the index may evaluate the key more than once.
  int atCreate = calls;
  EXPECT_GE(atCreate, 1);
  a.clearIndexes();
  // Here the key comes as text from the index file, and opening must refuse it before the function
  // runs; the unchanged count proves that.
  EXPECT_THROW(a.addIndex(d / "A.NTX"), zux::eval::RuntimeError);
  EXPECT_EQ(calls, atCreate);
}

// Once the engine is bound, `<` and `>` between texts follow the order of the index
// keys, Polish letters after their base letters.
TEST(Expr, TextComparisonsFollowTheOrderOfIndexKeys) {
  xbtest::TempDir d;
  Workspace::create(d / "W.DBF", {{"K", 'C', 6, 0}});
  Area& a = workspace().use(d / "W.DBF", {.share = Share::Exclusive});
  for (const std::string& w : {"Żaba"_cp, "Zorza"_cp, "Ala"_cp, "Ąb"_cp, "B"_cp, "Źle"_cp, "Łódź"_cp, "Lody"_cp,
                               "Mama"_cp, "ćma"_cp, "cma"_cp, "dom"_cp, "óma"_cp, "oma"_cp, "pies"_cp}) {
    ASSERT_TRUE(a.append());
    a.put("K", Value(w));
  }
  a.createIndex(d / "W.NTX", {.key = compileExpression("K")});
  std::vector<std::string> keys;
  for (a.goTop(); !a.eof(); a.skip()) keys.push_back(a.get("K").text());
  // An assertion that stops the test, because the lines below index into the vector.
  ASSERT_EQ(keys.size(), 15u);
  EXPECT_EQ(keys.front(), "Ala   "_cp);
  EXPECT_EQ(keys[1], "Ąb    "_cp);
  // The words are all different, so each neighbouring pair must compare strictly, in both
  // directions.
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    zux::eval::CompileOptions o;
    o.params = {{"X", Value(keys[i])}, {"Y", Value(keys[i + 1])}};
    EXPECT_TRUE(zux::eval::evaluate("X < Y", o).logical()) << i;
    o.params = {{"X", Value(keys[i + 1])}, {"Y", Value(keys[i])}};
    EXPECT_TRUE(zux::eval::evaluate("X > Y", o).logical()) << i;
  }
  // By byte value Ą (0xA4) is above B (0x42), so a plain byte comparison would lose "Ąb" from this
  // filter.
  a.setFilter("K < 'B'");
  std::vector<std::string> below;
  for (a.goTop(); !a.eof(); a.skip()) below.push_back(a.get("K").text());
  EXPECT_EQ(below, (std::vector<std::string>{"Ala   "_cp, "Ąb    "_cp}));
}

}  // namespace
