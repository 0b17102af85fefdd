// Creating the suite's tables in an empty data set: a table is made only when
// every key and condition of its entry works over a blank record of its
// template (most templates hold only the columns a module added later, so their
// keys name columns the template lacks); a table that qualifies is made exactly
// as its template and its index files hold the entry's keys and conditions.
#include <algorithm>

#include "catalogue/providers.hpp"
#include "suite_fixture.hpp"

namespace zux::catalogue::test {
namespace {

using namespace zux::literals;

struct Known {
  int number;
  bool contracts;  // the invoicing or contracts provider: only while OPUM is on
  data::CatalogueEntry entry;
};

// Every entry of the fourteen providers.
std::vector<Known> suiteEntries() {
  using P = std::optional<data::CatalogueEntry> (*)(int, const data::LookupNames&);
  struct {
    P provider;
    bool contracts;
  } providers[] = {{TA_CENNIK, false},  {TA_KLIENCI, false}, {TA_ZAPLATY, false},   {TA_KOREKTY, false},
                   {TA_FAKTURY, true},  {TA_UMOWY, true},    {TA_MAGAZYN, false},   {TA_OBROTY, false},
                   {TA_PRODUKCJA, false}, {TA_KADPLA, false}, {TA_ST, false},       {TA_KPR, false},
                   {TA_KSI, false},     {TA_EPP, false}};
  std::vector<Known> out;
  for (const auto& p : providers)
    for (int n = 1; n < 502; ++n)
      if (auto e = p.provider(n, data::LookupNames{})) out.push_back({n, p.contracts, *e});
  return out;
}

using Creation = Suite;

TEST_F(Creation, OnlyTablesTheirIndexesCanBeBuiltOnAreMade) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  // The tables whose template holds every column their keys and conditions use.
  // Of the warehouse, production, payroll, fixed-asset, revenue-book, equipment and
  // mileage tables none: their keys name columns their templates lack, or their
  // templates are empty.
  const std::set<std::string> qualifying = {"IMPKL.DBF",   "KASY.DBF",    "IDOBROT.DBF", "DOKZAPLA.DBF", "RKASOWY.DBF",
                                            "DEROD.DBF",   "UMOWYN.DBF",  "OFERTYN.DBF", "PROFORN.DBF",  "ZAMOWN.DBF"};
  std::vector<Known> entries = suiteEntries();
  ASSERT_GT(entries.size(), 200u);
  int made = 0;
  for (const Known& k : entries) {
    SCOPED_TRACE("entry " + std::to_string(k.number) + " " + k.entry.dbf);
    data::OPUM(k.contracts);
    // The numbers the fixed-asset provider shares are its own while OPUM is
    // off: looked up through the catalogue, this is the entry tried.
    auto looked = data::TAVOFILE(k.number);
    ASSERT_TRUE(looked);
    ASSERT_EQ(looked->dbf, k.entry.dbf);
    const std::set<std::string> before = files();
    alerts.clear();
    eval::varSet("BLAD", Value(0));
    bool opened = data::TAVOOPEN(k.number, "", "AP");
    EXPECT_EQ(opened, qualifying.count(k.entry.dbf) == 1);
    if (!opened) {
      // Fails as a refused creation does: the missing file named, nothing written.
      EXPECT_EQ(files(), before);
      EXPECT_EQ(blad(), 1);
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_NE(alerts[0].find("Brak zbioru"), std::string::npos) << text::toUtf8(alerts[0]);
      EXPECT_NE(alerts[0].find(text::asciiUpper(k.entry.dbf)), std::string::npos) << text::toUtf8(alerts[0]);
      continue;
    }
    ++made;
    EXPECT_TRUE(alerts.empty()) << text::toUtf8(alerts[0]);
    const std::string table = xbase::workspace().area(k.number).path();
    data::TAVOCLOSE(k.number);
    EXPECT_EQ(pyFields(table), rendered(k.entry.fields));
    for (const auto& ix : k.entry.indexes) {
      SCOPED_TRACE(ix.file);
      EXPECT_EQ(pyIndex((fs::path(table).parent_path() / ix.file).string()), ix.key + "|" + ix.condition);
    }
  }
  EXPECT_EQ(made, int(qualifying.size()));
}

TEST_F(Creation, AClassTheDataSetLacksIsTheCurrentFolder) {
  classes.erase("06_KAS");
  ASSERT_TRUE(data::TAVOOPEN(58, "", "AP"));
  EXPECT_EQ(fs::absolute(xbase::workspace().area(58).path()).parent_path(), root.path() / "work");
  EXPECT_TRUE(fs::exists(root.path() / "work" / "KASY.DBF"));
  EXPECT_FALSE(fs::exists(folder("06_KAS") / "KASY.DBF"));
}

}  // namespace
}  // namespace zux::catalogue::test
