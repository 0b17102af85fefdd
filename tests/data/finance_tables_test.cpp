// Every finance table: its catalogue row, the structure its builder creates, its
// minimum field list and its index files, against values typed from the table
// descriptions (not from the code).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "data/catalogue.hpp"
#include "data/structures.hpp"
#include "data/widths.hpp"
#include "finance_cases.hpp"
#include "render.hpp"

namespace zux::data {
namespace {

using test::render;

using test::Case;
using test::cases;
using test::sampleWidths;
using test::seq;

TEST(FinanceTables, CatalogueRowStructureTemplateAndIndexes) {
  // These two names end up in the expected file names of cases(), such as BILANS.RIF and
  // AMORT.ALG, so they must change together with those rows.
  LookupNames names;
  names.nazwadbf = "BILANS";
  names.azb = "AMORT";
  const Widths w = sampleWidths();
  for (const Case& c : cases()) {
    SCOPED_TRACE("entry " + std::to_string(c.number));
    // The entry is optional and is dereferenced below, so its presence is asserted first. A
    // missing entry ends the whole test, not just its own row.
    auto e = lookupEntry(c.number, names);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->number, c.number);
    EXPECT_EQ(e->alias, c.alias);
    EXPECT_EQ(e->dbf, c.dbf);
    EXPECT_EQ(e->dbt, "");
    EXPECT_EQ(e->folderVar, c.folderVar);
    EXPECT_EQ(e->defaultFolder, c.defaultFolder);
    EXPECT_EQ(e->folderClass, c.cls);
    EXPECT_EQ(render(e->fields), c.fields);
    EXPECT_EQ(render(e->indexes), c.indexes);
    // Rows without a builder hold an empty std::function, and calling that would throw.
    if (c.build) {
      EXPECT_EQ(render(c.build(w)), c.structure);
    }
  }
}

TEST(FinanceTables, OnlyTheFinanceNumbersAreFinanceEntries) {
  LookupNames names;
  std::vector<int> known;
  // Asks financeEntry directly, so a number in this range that belongs to no finance table must
  // give nothing.
  for (int n = 100; n <= 300; ++n) {
    if (financeEntry(n, names)) known.push_back(n);
  }
  // 117 to 149 without 127 gives 32 numbers, and the four added below make 36, the same set that
  // cases() describes. The vectors are compared in order, so this list has to ascend like the
  // scan.
  std::vector<int> expected;
  for (int n = 117; n <= 149; ++n) {
    if (n != 127) expected.push_back(n);
  }
  expected.insert(expected.end(), {231, 256, 257, 258});
  EXPECT_EQ(known, expected);
}

// Builders of tables without a catalogue row of their own and the variants.
TEST(FinanceTables, OtherStructureBuilders) {
  // The variants called with true must add NAZWA C41 as their last column and leave the others as
  // they are with false.
  const Widths w = sampleWidths();
  struct Row {
    const char* name;
    Structure s;
    std::string expected;
  } rows[] = {
      {"STRUC_ROB", STRUC_ROB(w),
       "FAKTURA C15|DOSTAWA C16|KONTO C12|MM C2|NRDOW C11|STR C1|TRESC C31|TRANS C1|WARTOSC N18.3|DATA_K D8|"
       "DATA_DOW D8|NR_UZYTK C2|NR_POZ N6"},
      {"STRUC_KODY", STRUC_KODY(w), "NRKODU C5|DANE C50"},
      {"STRUC_PACZ with name", STRUC_PACZ(true, w),
       "NRDOW C11|KONTO C12|STR C1|WARTOSC N18.3|FAKTURA C15|TRESC C31|DATA_K D8|NR_UZYTK C2|DATA_DOW D8|"
       "DZIENNIK C3|DATA_OP D8|KONTO4 C12|NR_POZ N6|KOL_POZ N4|RODZ_POZ C1|KOL_POZP N4|DOSTAWA C16|DAT_ZMIANA D8|"
       "NAZWA C41"},
      {"STRUC_KORBO with name", STRUC_KORBO(true, w),
       "NRDOW C11|KONTO C12|STR C1|WARTOSC N18.3|FAKTURA C15|DOSTAWA C16|TRESC C31|DATA_K D8|NR_UZYTK C2|NAZWA C41"},
      {"STRUC_RMC with name", STRUC_RMC(true, w),
       "FAKTURA C15|DOSTAWA C16|KONTO C12|KONTO4 C9|MM C2|NRDOW C11|STR C1|TRANS C1|TRESC C31|WARTOSC N17.2|"
       "DATA_K D8|NR_UZYTK C2|NR_POZ N6|KOL_POZ N4|DATA_DOW D8|DZIENNIK C3|LP C6|DATA_OP D8|RODZ_POZ C1|"
       "KOL_POZP N4|KONTOP C12|DAT_ZMIANA D8|NAZWA C41"},
  };
  for (const auto& r : rows) EXPECT_EQ(render(r.s), r.expected) << r.name;
}

// A zero width refuses every structure that needs it and no other.
TEST(FinanceTables, ZeroDeliveryWidthEmptiesOnlyTheStructuresWithDelivery) {
  Widths w = sampleWidths();
  // The width has to be zero before the rows are set up, because the structures are built while
  // that array is initialised.
  w[Width::DOST] = 0;
  struct Row {
    const char* name;
    Structure s;
    bool empty;
  } rows[] = {
      {"OM", STRUC_OM(w), true},         {"OR", STRUC_OR(w), true},       {"ROZL", STRUC_ROZL(w), true},
      {"PACZ", STRUC_PACZ(false, w), true}, {"KORBO", STRUC_KORBO(false, w), true},
      {"RMC", STRUC_RMC(false, w), true}, {"ROB", STRUC_ROB(w), true},
      {"KONP", STRUC_KONP(w), false},    {"NOWEKONT", STRUC_NOWEKONT(w), false},
      {"FROB", STRUC_FROB(w), false},    {"RRR", STRUC_RRR(w), false},    {"ROBFK", STRUC_ROBFK(w), false},
      {"KSO", STRUC_KSO(w), false},      {"GROZ", STRUC_GROZ(w), false},
  };
  // Only emptiness is compared. GROZ has a FAKTURA column but no DOSTAWA, so it must survive,
  // while KORBO and RMC have one and must come back with no columns at all, not with that column
  // left out.
  for (const auto& r : rows) EXPECT_EQ(r.s.empty(), r.empty) << r.name;
  // The old code table needs widths that the template normally lacks.
  Widths noCodes = sampleWidths();
  // The other widths keep their sample values, so this one alone must empty the structure.
  noCodes[Width::KD] = 0;
  EXPECT_TRUE(STRUC_KODY(noCodes).empty());
}

// Fill rules of the templates: the values existing records get when a column is added.
TEST(FinanceTables, FillRules) {
  // Empty names are enough here, since the rows look only at fields and not at file names.
  LookupNames names;
  struct Row {
    int number;
    const char* field;
    const char* fill;
  } rows[] = {
      {133, "NR_UZYTK", "\" 0\""},        {133, "KOL_POZ", "1"},
      {133, "DATA_DOW", "FIELD->DATA_K"}, {133, "DZIENNIK", "\"DZ \""},
      {134, "DZIENNIK", "\"DZ \""},       {133, "DATA_OP", "WST_DATA(LEFT(FIELD->TRESC,6))"},
      {135, "DZIENNIK", ""},              {138, "DATA_K", "ROZL_DATA_K(FIELD->RRMM)"},
      {130, "KOL_POZ", "1"},              {129, "KOL_POZ", ""},
      {141, "ZERO", ".F."},               {142, "ZERO", ".F."},
      {143, "ZERO", ".F."},               {123, "NR_UZYTK", "\" 0\""},
  };
  // The fills are expression texts, so the inner quotes belong to them: "\" 0\"" is a literal of a
  // blank and a zero, which fills NR_UZYTK C2 exactly. An empty fill states that the field has no
  // rule, as for DZIENNIK in 135, although the same column in 133 has one.
  for (const auto& r : rows) {
    auto e = financeEntry(r.number, names);
    ASSERT_TRUE(e);
    auto it = std::find_if(e->fields.begin(), e->fields.end(), [&](auto& f) { return f.name == r.field; });
    // The search gives the end iterator for an unknown field, so this must stop the test before
    // the fill is read.
    ASSERT_NE(it, e->fields.end()) << r.number << " " << r.field;
    EXPECT_EQ(it->fill, r.fill) << r.number << " " << r.field;
  }
}

}  // namespace
}  // namespace zux::data
