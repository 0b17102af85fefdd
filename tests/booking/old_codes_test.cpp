// The conversion of a closed year's folder that still holds the old table of
// codes (KODY.DBF, built here with the program's own table code): the headings
// into the folder's settings, the settlement accounts into its plan, the cost
// matrix's accounts completed, the journals brought in and the old table
// deleted; the failures that keep the old table for a run that gives the same
// result. Then the structure picture of a new plan account and the heading cells.
#include <gtest/gtest.h>

#include <filesystem>

#include "booking/parameters/old_codes.hpp"
#include "booking_fixture.hpp"
#include "data/structures.hpp"
#include "data/widths.hpp"
#include "session/datasets_year.hpp"
#include "session/session.hpp"
#include "support/fork_child.hpp"

namespace zux::booking::test {
namespace {

namespace fs = std::filesystem;

// Works on ARCH, a closed year's folder that SetUp copies from the ledger's data folder and sets
// back to its state before conversion. A test plants the old table with oldCodes, runs FK_KONW on
// the folder, and reads the result back from the files through plan, costs and heading;
// expectConverted bundles the checks of a complete run.
class OldCodes : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    session::UST_ZEST();
    // The closed year: a copy of the year's folder, its settlement account 201
    // not yet marked in the plan, two cost rows and a posting without its line number.
    fs::copy(testing::LedgerYear::host(ledger.dataFolder()), testing::LedgerYear::host(ledger.packageFolder("ARCH")),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    archive = ledger.packageFolder("ARCH");
    ASSERT_TRUE(data::TAVOOPEN(122, {}, "P", nullptr, archive));
    xbase::Area& plan = *xbase::workspace().find("DEFPLK");
    plan.setOrder(1);
    // The key is padded to the full account width, so it can match only account 201 and not a
    // longer account beginning with 201.
    ASSERT_TRUE(plan.seek(Value(text::padRight("201", data::dlK()))));
    ASSERT_TRUE(plan.lockRecord());
    // With the mark blanked here, the "R" that expectConverted looks for can come only from the
    // conversion.
    plan.put("TYP_K", Value(" "));
    plan.commit();
    ASSERT_TRUE(data::TAVOOPEN(130, {}, "P", nullptr, archive));
    xbase::Area& costs = *xbase::workspace().find("KOSZTY");
    // One row has no KONTO5 and the other a short one. The conversion has to fill 4011 and 5 with
    // zeros to the field widths, while the blank KONTO5 must stay blank.
    for (auto [k4, k5] : {std::pair{"4011", ""}, std::pair{"401", "5"}}) {
      ASSERT_TRUE(costs.append());
      costs.put("KONTO4", Value(k4));
      costs.put("KONTO5", Value(k5));
      costs.put("MM", Value("03"));
      costs.commit();
    }
    ASSERT_TRUE(data::TAVOOPEN(133, "OBRMC", "P", nullptr, archive));
    xbase::Area& month = *xbase::workspace().find("OBRMC");
    // The two sides of one position, 10.0 on W and 10.0 on M, so the document balances. LP is not
    // set; the conversion must fill it.
    for (const char* side : {"W", "M"}) {
      ASSERT_TRUE(month.append());
      month.put("MM", Value("03"));
      month.put("DZIENNIK", Value("DZ "));
      month.put("NRDOW", Value("FV/1"));
      month.put("NR_POZ", Value(1));
      month.put("KOL_POZ", Value(1));
      month.put("STR", Value(side));
      month.put("KONTO", Value(*side == 'W' ? "100" : "700"));
      month.put("WARTOSC", Value(10.0));
      month.put("TRANS", Value("1"));
      month.commit();
    }
    xbase::workspace().closeAll();
    // A closed year's settings book its last month.
    const Value booked = eval::varValue("MEMMM").value_or(Value("01"));
    // FKVARSAVE writes the session's current variables, so the month is switched to 12 just for
    // the save and put back afterwards. Otherwise the tests would go on with the archive's month.
    eval::varSet("MEMMM", Value("12"));
    ASSERT_TRUE(session::FKVARSAVE(session::settingsFileIn(archive), "mem*"));
    eval::varSet("MEMMM", booked);
  }

  // The old table in the archive with the codes {NRKODU, DANE}.
  void oldCodes(const std::vector<std::pair<std::string, std::string>>& rows, bool index = true) {
    ASSERT_TRUE(data::createDataTable(archive + "KODY.DBF", data::STRUC_KODY()));
    data::CatalogueEntry e = oldCodesEntry(archive);
    ASSERT_TRUE(data::DBFOPEN(&e, "P"));
    xbase::Area& k = *xbase::workspace().find("KODY");
    for (const auto& [code, dane] : rows) {
      ASSERT_TRUE(k.append());
      k.put("NRKODU", Value(code));
      k.put("DANE", Value(dane));
      k.commit();
    }
    xbase::workspace().closeAll();
    // Removed only after closeAll, when the table is filled and its files are no longer open here.
    // FK_KONW then meets KODY.DBF without its index.
    if (!index) fs::remove(testing::LedgerYear::file(archive, "KODY.NTX"));
  }
  // The base's name has to be qualified, because this one-argument overload hides the two-argument
  // one.
  bool has(const std::string& name) const { return BookingTest::has(archive, name); }
  // Gives "?" for an account the plan does not hold, which keeps a missing account apart from one
  // whose field is blank and comes back as "".
  std::string plan(const std::string& konto, const char* field) {
    for (const auto& r : rows(archive, "DEFPLK.DBF", {"KONTO", field}))
      if (text::trim(r[0]) == konto) return text::rtrim(r[1]);
    return "?";
  }
  // The fields are joined untrimmed and in row order, so the comparison also tells zero filling
  // from blank filling and notices an extra row.
  std::vector<std::string> costs() {
    std::vector<std::string> out;
    for (const auto& r : rows(archive, "KOSZTY.DBF", {"KONTO4", "KONTO5"})) out.push_back(r[0] + "|" + r[1]);
    return out;
  }
  // Reads the settings file itself, not the session's variables, so only what the conversion
  // stored counts. An unreadable file or a missing name gives an empty Value.
  Value heading(int n) {
    auto entries = eval::readMemFile(testing::LedgerYear::host(session::settingsFileIn(archive)));
    if (entries)
      for (const eval::MemEntry& e : *entries)
        if (eval::upper(e.name) == "MEMKNAG" + std::to_string(n)) return e.value;
    return Value();
  }
  // What a whole conversion leaves.
  void expectConverted() {
    EXPECT_EQ(plan("201", "TYP_K"), "R");
    // An account already in the plan keeps its name and gets only the mark; 202, which the
    // conversion adds, is named from its number and takes the structure picture.
    EXPECT_EQ(plan("201", "NAZWA"), "Rozrachunki z odbiorcami");
    EXPECT_EQ(plan("202", "TYP_K"), "R");
    EXPECT_EQ(plan("202", "NAZWA"), "Konto 202");
    EXPECT_EQ(plan("202", "STRUKT"), text::rtrim(WEZ_STRU(data::dlK())));
    EXPECT_EQ(heading(1).text(), "401/402");
    EXPECT_EQ(heading(2).text(), "501");
    const int w4 = data::dlK4(), w5 = data::dlK5();
    EXPECT_EQ(costs(), (std::vector<std::string>{text::padRight("401100", w4, '0') + "|" + std::string(std::size_t(w5), ' '),
                                                 text::padRight("401", w4, '0') + "|" + text::padRight("5", w5, '0')}));
    // Covers the two postings appended in SetUp without a line number; a blank LP here means the
    // numbering step was left out.
    for (const auto& r : rows(archive, "OBRMC.DBF", {"LP"})) EXPECT_NE(text::trim(r[0]), "");
    EXPECT_FALSE(has("KODY.DBF"));
    EXPECT_FALSE(has("KODY.NTX"));
  }
  // Code 01 is the slash-separated list of settlement accounts. The codes after it are headings,
  // stored one number lower: 02 goes to MEMKNAG1 and 03 to MEMKNAG2. The blank after 401/402 must
  // not reach the settings.
  const std::vector<std::pair<std::string, std::string>> kCodes = {
      {"01", "201/202/"}, {"02", "401/402 "}, {"03", "501"}};
  // The folder in the program's own spelling, ending with its separator, because file names are
  // appended to it directly. LedgerYear::host and LedgerYear::file turn it into a path for the
  // file system calls.
  std::string archive;
};

TEST_F(OldCodes, TheOldTableIsConvertedAndDeleted) {
  // The second pass plants the table again in a folder that is already converted, so besides the
  // missing index it shows that repeating the conversion changes nothing: the accounts stay marked
  // and the cost rows are not filled twice.
  for (bool index : {true, false}) {
    SCOPED_TRACE(index);
    oldCodes(kCodes, index);
    EXPECT_TRUE(FK_KONW(archive)) << alerts.size();
    expectConverted();
    EXPECT_TRUE(alerts.empty()) << alerts.front();
  }
}

TEST_F(OldCodes, AFolderWithoutTheOldTableIsLeftAsItIs) {
  const auto before = rows(archive, "DEFPLK.DBF", {"KONTO", "TYP_K"});
  // Having nothing to convert counts as success, not as a failure.
  EXPECT_TRUE(FK_KONW(archive));
  EXPECT_EQ(rows(archive, "DEFPLK.DBF", {"KONTO", "TYP_K"}), before);
  EXPECT_EQ(plan("201", "TYP_K"), "");
}

TEST_F(OldCodes, AnEmptySettlementListChangesNoPlanAccount) {
  // Only the settlement step has nothing to do here: the heading is still stored and the old table
  // still deleted.
  oldCodes({{"01", ""}, {"02", "401"}});
  const auto before = rows(archive, "DEFPLK.DBF", {"KONTO", "TYP_K"});
  EXPECT_TRUE(FK_KONW(archive));
  EXPECT_EQ(rows(archive, "DEFPLK.DBF", {"KONTO", "TYP_K"}), before);
  EXPECT_EQ(heading(1).text(), "401");
  EXPECT_FALSE(has("KODY.DBF"));
}

// Each failure keeps the old table; the next run, with the cause gone, gives
// what a clean run gives.
TEST_F(OldCodes, AFailedRunKeepsTheOldTableAndTheNextRunFinishesIt) {
  // One character more than an account may have, so this account cannot be added to the plan and
  // the message must name it.
  const std::string longer(std::size_t(data::dlK() + 1), '2');
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> codes;
    std::function<bool()> station;  // what another station holds
    std::string said;
  } cases[] = {
      {"an account wider than the plan's", {{"01", "201/" + longer}}, nullptr, "Nie zostało dopisane konto "_cp + longer},
      {"a cost row locked elsewhere", kCodes,
       [this] {
         if (!data::TAVOOPEN(130, {}, "P", nullptr, archive)) return false;
         // Record 1 is the 4011 row, which the conversion has to rewrite. The lock belongs to
         // another process, so FK_KONW cannot take it.
         return xbase::workspace().find("KOSZTY")->lockRecord(1);
       },
       "Błąd aktualizacji archiwalnego zbioru KOSZTY."_cp},
      {"the old table open elsewhere", kCodes,
       [this] {
         data::CatalogueEntry e = oldCodesEntry(archive);
         // An open table cannot be deleted, so the message expected is the one about the deletion.
         return data::DBFOPEN(&e, "P");
       },
       "Błąd w kasowaniu zbioru "_cp + archive + "KODY."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    oldCodes(c.codes);
    alerts.clear();
    {
      // The station lives only inside this block. Leaving it releases the lock or the open table
      // before the second run below, which would otherwise fail in the same way.
      std::optional<testing::Child> station;
      if (c.station) {
        station.emplace(std::vector<std::function<bool()>>{c.station});
        ASSERT_TRUE(station->step());
      }
      EXPECT_FALSE(FK_KONW(archive));
    }
    EXPECT_TRUE(has("KODY.DBF"));
    // Searched for in the whole list, since the run may give other messages around it.
    EXPECT_NE(std::find(alerts.begin(), alerts.end(), c.said), alerts.end()) << (alerts.empty() ? "" : alerts.back());
    // Only a cause from outside goes away by itself. The account that is too wide stays in the
    // table, so that case removes the files by hand to let the next one start with a new table.
    if (c.codes == kCodes) {
      EXPECT_TRUE(FK_KONW(archive));
      expectConverted();
    } else {
      fs::remove(testing::LedgerYear::file(archive, "KODY.DBF"));
      fs::remove(testing::LedgerYear::file(archive, "KODY.NTX"));
    }
  }
}

// An end inside the width puts a dash after that many characters: ends 3, 5 and 8 at width 13 give
// groups of 3, 2, 3 and the remaining 5. The order of the ends does not matter, a repeated 5 gives
// two dashes, and an end of 0, at the width or beyond it gives none.
TEST_F(OldCodes, TheStructurePictureOfANewAccount) {
  struct Case {
    std::array<int, 5> ends;
    int width;
    std::string picture;
  } cases[] = {
      {{3, 5, 8, 13, 13}, 13, "###-##-###-#####  "},
      {{3, 5, 8, 10, 10}, 10, "###-##-###-##  "},
      {{8, 3, 5, 10, 10}, 10, "###-##-###-##  "},
      {{3, 5, 5, 13, 13}, 13, "###-##--########  "},
      {{3, 20, 0, 13, 13}, 13, "###-##########   "},
      {{1, 1, 1, 1, 1}, 2, "#----"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // WEZ_STRU is given only the width and takes the ends from these session variables.
    for (int i = 0; i < 5; ++i) eval::varSet("MEMK" + std::to_string(i + 1), Value(c.ends[std::size_t(i)]));
    // The result has room for the account and four dashes. At width 13 the expected text is cut to
    // 17 characters, here 16 of picture and one blank.
    EXPECT_EQ(WEZ_STRU(c.width), c.picture.substr(0, std::size_t(c.width + 4)));
  }
}

// A heading is split at the slashes into nine cells of three characters. An empty part keeps its
// place, so 501 in 401/402//501 lands in the fourth cell; 4011 is cut to 401, 5 is padded with
// blanks, and the tenth part, 608, is dropped. A heading that is empty or absent from the file
// gives nine blank cells and still succeeds.
TEST_F(OldCodes, TheCellsOfAHeading) {
  const std::string file = session::settingsFileIn(data::SETARCH("01_BA1"));
  ASSERT_TRUE(session::writeMemEntries(file, {{"MEMKNAG1", Value("401/402//501")},
                                              {"MEMKNAG2", Value("4011/5/601/602/603/604/605/606/607/608")},
                                              {"MEMKNAG3", Value("")}}));
  struct Case {
    int n;
    std::vector<std::string> cells;
  } cases[] = {
      {1, {"401", "402", "   ", "501", "   ", "   ", "   ", "   ", "   "}},
      {2, {"401", "5  ", "601", "602", "603", "604", "605", "606", "607"}},
      {3, std::vector<std::string>(9, "   ")},
      {8, std::vector<std::string>(9, "   ")},
  };
  for (const Case& c : cases) {
    std::vector<std::string> cells;
    EXPECT_TRUE(INIC_NK(cells, c.n));
    EXPECT_EQ(cells, c.cells) << c.n;
  }
  // Only the missing file makes INIC_NK fail, with exactly one message that names the file.
  fs::remove(testing::LedgerYear::host(file));
  std::vector<std::string> cells;
  alerts.clear();
  EXPECT_FALSE(INIC_NK(cells, 1));
  EXPECT_EQ(alerts, std::vector<std::string>{"Brak zbioru "_cp + file + " !; Prawdopodobnie błędnie ustawiony rok !"_cp});
}

}  // namespace
}  // namespace zux::booking::test
