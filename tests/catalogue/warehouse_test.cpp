// The warehouse's tables through the catalogue: the item code of the names in
// other languages is as wide as the item cards' (read from their header alone:
// the item cards are neither checked, upgraded, indexed nor left open), columns
// whose width is another column's take it from the existing table, and the
// index of one language's names holds the code 1 character in its condition.
#include <filesystem>
#include <fstream>
#include <functional>

#include "catalogue/providers.hpp"
#include "support/fork_child.hpp"
#include "suite_fixture.hpp"

namespace zux::catalogue::test {
namespace {

using namespace zux::literals;
using xbase::Structure;

class Warehouse : public Suite {
 protected:
  // KC.DBF of an older warehouse module: its item code of that width, a few
  // columns of the template, two items.
  std::string itemCards(int codeWidth) {
    xbase::Area& a = makeTable("05_BA1", "KC.DBF",
                               {{"SWW", 'C', codeWidth, 0},
                                {"NAZWA", 'C', 40, 0},
                                {"TOWAR", 'C', 1, 0},
                                {"STANAKT", 'N', 15, 3},
                                {"SIGP", 'C', 25, 0},
                                {"WSK_OP", 'L', 1, 0}});
    append(a, {{"SWW", Value("A-100")}, {"NAZWA", Value("Śruba"_cp)}, {"STANAKT", Value(12.5)}});
    append(a, {{"SWW", Value("B-200")}, {"NAZWA", Value("Nakrętka"_cp)}, {"TOWAR", Value("N")}});
    xbase::workspace().close(900);
    return file("05_BA1", "KC.DBF");
  }
  // The width of the item code in entry 18, as the catalogue builds it.
  int itemCodeWidth() {
    auto e = data::TAVOFILE(18);
    EXPECT_TRUE(e);
    if (!e) return -1;
    for (const auto& f : e->fields)
      if (f.name == "SWW") return f.width.value;
    ADD_FAILURE() << "no SWW in entry 18";
    return -1;
  }
};

TEST_F(Warehouse, TheItemCodeIsAsWideAsTheItemCardsAndTheirFilesStayAsTheyWere) {
  struct Case {
    const char* name;
    int width;  // of SWW in KC.DBF; 0: no KC.DBF
    std::function<void(const std::string&)> spoil;
    int want;
  } cases[] = {
      {"SWW C20", 20, nullptr, 20},
      {"SWW C8", 8, nullptr, 8},
      {"no KC.DBF", 0, nullptr, 5},
      {"cut short", 20, [](const std::string& p) { fs::resize_file(p, 20); }, 5},
      {"header length past the end", 20,
       [](const std::string& p) {
         std::string b = zux::testing::readFile(p);
         b[8] = '\xff';
         b[9] = '\x7f';
         std::ofstream(p, std::ios::binary | std::ios::trunc) << b;
       },
       5},
      {"no SWW", 20,
       [](const std::string& p) {
         std::string b = zux::testing::readFile(p);
         b.replace(32, 3, "XYZ");  // the first column's name
         std::ofstream(p, std::ios::binary | std::ios::trunc) << b;
       },
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder("05_BA1"));
    fs::create_directories(folder("05_BA1"));
    std::string path = file("05_BA1", "KC.DBF");
    if (c.width) itemCards(c.width);
    if (c.spoil) c.spoil(path);
    const std::set<std::string> before = files();
    const std::string bytes = c.width ? zux::testing::readFile(path) : std::string();
    const auto stamp = c.width ? fs::last_write_time(path) : fs::file_time_type{};
    alerts.clear();
    EXPECT_EQ(itemCodeWidth(), c.want);
    // Nothing written, nothing built, nothing said, nothing left open.
    EXPECT_EQ(files(), before);
    if (c.width) {
      EXPECT_EQ(zux::testing::readFile(path), bytes);
      EXPECT_EQ(fs::last_write_time(path), stamp);
    }
    EXPECT_TRUE(alerts.empty()) << text::toUtf8(alerts[0]);
    EXPECT_FALSE(xbase::workspace().used(71));
  }
}

TEST_F(Warehouse, ItemCardsOpenHereOrHeldElsewhereAreReadAsTheyAre) {
  const std::string path = itemCards(20);
  // Open in this program: still open afterwards, where it stood.
  ASSERT_TRUE(data::TAVOOPEN(71, "", "P")) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
  xbase::Area& kc = xbase::workspace().area(71);
  kc.goTo(2);
  EXPECT_EQ(itemCodeWidth(), 20);
  ASSERT_TRUE(xbase::workspace().used(71));
  EXPECT_EQ(xbase::workspace().area(71).alias(), "KC");
  EXPECT_EQ(xbase::workspace().area(71).recno(), 2u);
  EXPECT_EQ(text::trim(xbase::workspace().area(71).get("SWW").text()), "B-200");
  data::TAVOCLOSE(71);
  // Held exclusively by another program: read at once, nothing waited for.
  zux::testing::Child other({holdExclusively(path)});
  ASSERT_TRUE(other.step());
  int waits = 0;
  data::setKeyWait([&](double) {
    ++waits;
    return 0;
  });
  alerts.clear();
  EXPECT_EQ(itemCodeWidth(), 20);
  EXPECT_EQ(waits, 0);
  EXPECT_TRUE(alerts.empty()) << text::toUtf8(alerts[0]);
  other.end();
}

TEST_F(Warehouse, ColumnsAsWideAsAnotherTakeItsWidthFromTheTable) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  struct Case {
    int number;
    const char* cls;
    const char* dbf;
    Structure structure;
    std::vector<std::pair<const char*, Value>> record;
    std::string fields;  // what follows the columns given, as python3-dbf lists them
    const char* columns;
    std::string values;
  } cases[] = {
      // The reserved quantities as the stock: N15.3 (REZFA widened, REZFD added).
      {72, "05_BA2", "KM.DBF",
       {{"MAGAZYN", 'C', 3, 0}, {"SWW", 'C', 10, 0}, {"STANAKT", 'N', 15, 3}, {"REZFA", 'N', 8, 3},
        {"REZUM", 'N', 15, 3}, {"REZWZ", 'N', 15, 3}, {"REZIN", 'N', 15, 3}, {"REZPZ", 'N', 15, 3}},
       {{"MAGAZYN", Value("M01")}, {"SWW", Value("A-100")}, {"STANAKT", Value(1234567.125)}, {"REZFA", Value(2.5)}},
       "MAGAZYN C3|SWW C10|STANAKT N15.3|REZFA N15.3|REZUM N15.3|REZWZ N15.3|REZIN N15.3|REZPZ N15.3|REZFD N15.3",
       "stanakt,rezfa,rezfd", "1234567.125|2.5|None"},
      // The cost account as the contra account.
      {108, "08_KOP", "RODZOP.DBF",
       {{"RODZOP", 'C', 2, 0}, {"RODZDOK", 'C', 2, 0}, {"PRZYROZ", 'C', 1, 0}, {"KONTOPRZEC", 'C', 20, 0}},
       {{"RODZOP", Value("01")}, {"KONTOPRZEC", Value("330-01")}},
       "RODZOP C2|RODZDOK C2|PRZYROZ C1|KONTOPRZEC C20|KONTO4 C20", "rodzop,kontoprzec,konto4", "'01'|'330-01'|''"},
      // A line number widened is right-aligned; the cost account as the contra account.
      {79, "05_DO1", "DOKP.DBF",
       {{"WYR", 'C', 3, 0}, {"MAGAZYN", 'C', 3, 0}, {"RODZDOK", 'C', 2, 0}, {"PRZYROZ", 'C', 1, 0},
        {"NRDOK", 'C', 10, 0}, {"WYR1", 'C', 3, 0}, {"MAG1", 'C', 3, 0}, {"SWW", 'C', 10, 0}, {"DATAD", 'D', 8, 0},
        {"LOKALIZ", 'C', 10, 0}, {"POZYCJA", 'C', 4, 0}, {"KONTOPRZEC", 'C', 9, 0}},
       {{"RODZDOK", Value("WZ")}, {"NRDOK", Value("1")}, {"POZYCJA", Value("  12")}},
       "WYR C3|MAGAZYN C3|RODZDOK C2|PRZYROZ C1|NRDOK C10|WYR1 C3|MAG1 C3|SWW C10|DATAD D8|LOKALIZ C10|POZYCJA C5|"
       "KONTOPRZEC C9|KONTO4 C9",
       "nrdok,pozycja", "'1'|'   12'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dbf);
    xbase::Area& a = makeTable(c.cls, c.dbf, c.structure);
    append(a, c.record);
    xbase::workspace().close(900);
    data::ERASECHECKED();
    ASSERT_TRUE(data::TAVOOPEN(c.number, "", "P")) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
    data::TAVOCLOSE(c.number);
    EXPECT_EQ(pyFields(file(c.cls, c.dbf)), c.fields);
    EXPECT_EQ(pyRows(file(c.cls, c.dbf), c.columns), c.values);
  }
  // The item cards' packaging code as their item code.
  itemCards(20);
  ASSERT_TRUE(data::TAVOOPEN(71, "", "P")) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
  data::TAVOCLOSE(71);
  const std::string fields = pyFields(file("05_BA1", "KC.DBF"));
  EXPECT_EQ(fields.rfind("SWW C20|NAZWA C40|TOWAR C1|STANAKT N15.3|SIGP C25|WSK_OP L1|RODZT C10|", 0), 0u) << fields;
  EXPECT_NE(fields.find("|K_MAM C2|OPAK C20|IL_OPAK N4|"), std::string::npos) << fields;
}

TEST_F(Warehouse, OneLanguagesNamesStandUnderTheCode1Character) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  itemCards(20);
  xbase::Area& a = makeTable("05_BA2", "KCNAZWY.DBF",
                             {{"SWW", 'C', 20, 0}, {"KRAJP", 'C', 2, 0}, {"NR", 'C', 1, 0}, {"NAZWA", 'C', 40, 0}});
  append(a, {{"SWW", Value("A-100")}, {"KRAJP", Value("EN")}, {"NR", Value("\x01")}, {"NAZWA", Value("Screw")}});
  append(a, {{"SWW", Value("A-100")}, {"KRAJP", Value("DE")}, {"NR", Value("2")}, {"NAZWA", Value("Schraube")}});
  append(a, {{"SWW", Value("B-200")}, {"KRAJP", Value("EN")}, {"NR", Value("\x01")}, {"NAZWA", Value("Nut")}});
  xbase::workspace().close(900);
  ASSERT_TRUE(data::TAVOOPEN(18)) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
  EXPECT_TRUE(alerts.empty()) << text::toUtf8(alerts[0]);
  // Only the names under the code 1 character stand in the conditional order.
  xbase::Area& names = xbase::workspace().area(18);
  names.setOrder(1);
  std::vector<std::string> seen;
  for (names.goTop(); !names.eof(); names.skip()) seen.push_back(text::trim(names.get("NAZWA").text()));
  EXPECT_EQ(seen, (std::vector<std::string>{"Screw", "Nut"}));
  data::TAVOCLOSE(18);
  EXPECT_EQ(pyIndex(file("05_BA2", "KCNAZWY.NTX")), "FIELD->SWW+KRAJP+NR|FIELD->NR==\"\x01\"");
  EXPECT_EQ(pyIndex(file("05_BA2", "KCNAZW2.NTX")), "FIELD->SWW+KRAJP+NR|");
  // The stored condition is the entry's: the next opens build nothing.
  for (bool newRun : {false, true}) {
    SCOPED_TRACE(newRun ? "next run" : "same run");
    if (newRun) data::ERASECHECKED();
    indexing.clear();
    ASSERT_TRUE(data::TAVOOPEN(18));
    EXPECT_TRUE(indexing.empty()) << *indexing.begin();
    data::TAVOCLOSE(18);
  }
}

}  // namespace
}  // namespace zux::catalogue::test
