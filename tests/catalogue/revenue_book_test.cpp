// The revenue book's tables through the catalogue: the book columns of the
// yearly postings' conditional order follow the book's settings (restored by
// INITKPRMEM), a change of them rebuilds that order once, and the plan's
// structure pictures are completed to five positions.
#include "catalogue/functions.hpp"
#include "catalogue/providers.hpp"
#include "suite_fixture.hpp"

namespace zux::catalogue::test {
namespace {

using namespace zux::literals;

class RevenueBook : public Suite {
 protected:
  // Only the variables a run starts with: the book's settings not declared.
  void freshVariables() {
    eval::clearVariables();
    eval::varSet("PRNTF", Value(1));
    eval::publicVar("BLAD", Value(0));
  }
  // The book's settings file in the book's folder, then restored as the book does.
  void settings(const std::vector<eval::MemEntry>& vars) {
    fs::create_directories(root.path() / "RV" / "KPR");
    if (!vars.empty()) {
      ASSERT_TRUE(eval::writeMemFile((root.path() / "RV" / "KPR" / "QoRKPRMe.mem").string(), vars));
    }
    INITKPRMEM("\\RV\\KPR\\");
  }
  // The year's postings, one per column given, in this order of their numbers.
  void postings(const std::vector<const char*>& columns) {
    xbase::Area& a = makeTable("15_KPR", "KPRROCZ.DBF",
                               {{"KONTO", 'C', 5, 0},
                                {"MM", 'C', 2, 0},
                                {"DATA_K", 'D', 8, 0},
                                {"DZIENNIK", 'C', 3, 0},
                                {"LP", 'C', 6, 0},
                                {"NRDOW", 'C', 10, 0},
                                {"NR_POZ", 'N', 6, 0},
                                {"KOL_POZ", 'N', 4, 0},
                                {"DATA_OP", 'D', 8, 0},
                                {"NAZWA", 'C', 40, 0}});
    int lp = 0;
    for (const char* column : columns) {
      ++lp;
      append(a, {{"KONTO", Value(std::string(column) + "1")},
                 {"MM", Value("03")},
                 {"DATA_OP", Value(eval::makeDate(2024, 3, 4))},
                 {"LP", Value(text::padLeft(std::to_string(lp), 6))},
                 {"NR_POZ", Value(lp)},
                 {"KOL_POZ", Value(1)}});
    }
    xbase::workspace().close(900);
  }
  // The columns of the postings in the conditional order.
  std::vector<std::string> listed() {
    xbase::Area& a = xbase::workspace().area(115);
    a.setOrder(4);
    std::vector<std::string> out;
    for (a.goTop(); !a.eof(); a.skip()) out.push_back(a.get("KONTO").text().substr(0, 2));
    return out;
  }
};

TEST_F(RevenueBook, TheBookColumnsFollowTheBooksSettings) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  postings({"07", "14", "15", "16", "20"});
  struct Case {
    const char* name;
    std::vector<eval::MemEntry> settings;  // none: no settings file
    const char* columns;
    std::vector<std::string> listed;
  } cases[] = {
      {"no settings", {}, "00;07;08;10;11;12;13;15", {"07", "15"}},
      {"column 14 kept (MEMCHNGBK empty)",
       {{"MEMCHNGBK", Value("")}, {"MEMCHNGKBR", Value("202401")}, {"MEMMC", Value("202401")}, {"MEMMM", Value("03")}},
       "00;07;08;10;11;12;13;14;16", {"07", "14", "16"}},
      {"columns changed before this month",
       {{"MEMCHNGBK", Value("N")}, {"MEMCHNGKBR", Value("202403")}, {"MEMMC", Value("202401")}, {"MEMMM", Value("03")}},
       "00;07;08;10;11;12;13;15;16", {"07", "15", "16"}},
      {"columns changing after this month",
       {{"MEMCHNGBK", Value("N")}, {"MEMCHNGKBR", Value("202404")}, {"MEMMC", Value("202401")}, {"MEMMM", Value("03")}},
       "00;07;08;10;11;12;13;15", {"07", "15"}},
      {"change without a book setting of column 14",
       {{"MEMCHNGKBR", Value("2024")}, {"MEMMC", Value("202401")}, {"MEMMM", Value("03")}},
       "00;07;08;10;11;12;13;15;16", {"07", "15", "16"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshVariables();
    fs::remove(root.path() / "RV" / "KPR" / "QoRKPRMe.mem");
    settings(c.settings);
    const std::string condition = std::string("left(FIELD->KONTO,2) $ \"") + c.columns + "\"";
    auto e = data::TAVOFILE(115);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->indexes[3].condition, condition);
    // Each case changes the condition of the one before: the first open builds
    // the indexes again, the next one (in this run or the next) does not.
    for (int open = 0; open < 3; ++open) {
      SCOPED_TRACE(open);
      if (open == 2) data::ERASECHECKED();
      indexing.clear();
      alerts.clear();
      ASSERT_TRUE(data::TAVOOPEN(115)) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
      EXPECT_EQ(indexing.empty(), open > 0) << (indexing.empty() ? "" : *indexing.begin());
      EXPECT_EQ(listed(), c.listed);
      data::TAVOCLOSE(115);
    }
    EXPECT_EQ(pyIndex(file("15_KPR", "KPRROCZ3.NTX")), "FIELD->MM+DTOS(FIELD->DATA_OP)+FIELD->LP|" + condition);
  }
}

TEST_F(RevenueBook, ThePlansStructurePicturesHaveFivePositions) {
  if (!havePython()) GTEST_SKIP() << "python3-dbf is not installed";
  struct Case {
    int width;  // of STRUKT; 0: no STRUKT
    std::vector<const char*> pictures;
    std::string want;
  } cases[] = {
      {2, {"##", "#", ""}, "'#####'\n'#####'\n'#####'"},
      {6, {"#-##", "#####", "#.#.#."}, "'#-####'\n'#####'\n'#.#.#.##'"},
      {0, {"", ""}, "'#####'\n'#####'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    xbase::Structure s = {{"KONTO", 'C', 5, 0}, {"NAZWA", 'C', 40, 0}};
    if (c.width) s.push_back({"STRUKT", 'C', c.width, 0});
    xbase::Area& a = makeTable("15_KPR", "DEFPLK.DBF", s);
    int n = 0;
    for (const char* p : c.pictures)
      append(a, {{"KONTO", Value(std::to_string(++n))}, {"STRUKT", Value(p)}});
    xbase::workspace().close(900);
    data::ERASECHECKED();
    ASSERT_TRUE(data::TAVOOPEN(168, "", "P")) << (alerts.empty() ? "" : text::toUtf8(alerts.back()));
    data::TAVOCLOSE(168);
    EXPECT_EQ(pyRows(file("15_KPR", "DEFPLK.DBF"), "strukt"), c.want);
    EXPECT_EQ(pyFields(file("15_KPR", "DEFPLK.DBF")), "KONTO C5|NAZWA C40|STRUKT C9");
  }
  // The fill's assignment went to the column: no variable was made.
  EXPECT_FALSE(eval::varExists("STRUKT"));
}

}  // namespace
}  // namespace zux::catalogue::test
