// Table maintenance on real files: every index back and a missing table created
// by "W. Wszystkie zbiory", deleted rows gone after reorganising, a table another
// process holds reported while the rest is done; the strict structure check and
// the default keys.
#include "fintools/maintenance.hpp"

#include <fstream>

#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/openers.hpp"
#include "data/structures.hpp"
#include "fixture.hpp"
#include "support/fork_child.hpp"

namespace zux::data {
namespace {

using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;

// File names that must all exist once the choice for all tables has run; a new index of a yearly
// table belongs here too, or its loss goes unnoticed.
const char* const kIndexes[] = {"KSO.NTX",      "KSON.NTX",    "KSOB.NTX",   "KSONB.NTX", "KSOP.NTX",
                                "KSONP.NTX",    "ROZLICZ.NTX", "OBRROCZ.NTX", "OBRMC.NTX", "KOSZTY.NTX",
                                "KONTAP.NTX",   "DEFPLK1.NTX", "DEFPLK2.NTX", "SLOWNIK1.NTX", "SLOWDEF1.NTX",
                                "SLOWSPE1.NTX", "RDZIEN1.NTX"};

// Each test starts from freshly created tables, two of them filled, with every work area closed
// and no alerts pending, so whatever it finds afterwards comes from its own maintenance run.
class Maintenance : public fintest::Tools {
 protected:
  void SetUp() override {
    Tools::SetUp();
    for (auto create : {&CREATE_KSO, &CREATE_KOSZ, &CREATE_OM, &CREATE_OR, &CREATE_ROZL, &CREATE_DEFP})
      ASSERT_TRUE(create());
    ASSERT_TRUE(OPENOR());
    // Accounts repeat on purpose: 30 rows share the seven values 100 to 106, so the rebuilt
    // indexes have to cope with equal keys.
    for (int i = 0; i < 30; ++i)
      add({{"KONTO", Value(std::to_string(100 + i % 7))}, {"MM", Value("03")}, {"NRDOW", Value("D" + std::to_string(i))}});
    ASSERT_TRUE(OPENROZL());
    // Accounts fall as record numbers rise: record 1 holds 900 and record 10 holds 891. The
    // reorganising test relies on this to tell record order from key order.
    for (int i = 0; i < 10; ++i) add({{"KONTO", Value(std::to_string(900 - i))}, {"FAKTURA", Value("F")}});
    // Maintenance leaves a table alone while this run has it open, so the tables must be closed
    // before a test starts it.
    DBCLOSEANY();
    alerts.clear();
  }
  // The name is looked up without regard to case, as the files on disk may be in upper or lower
  // case.
  bool has(const char* file) const { return fs::exists(os::findNoCase((year() / file).string())); }
  void dropIndexes() const {
    for (const auto& e : fs::directory_iterator(year()))
      if (e.path().extension() == ".NTX" || e.path().extension() == ".ntx") fs::remove(e.path());
  }
};

TEST_F(Maintenance, AllTablesGetTheirIndexesBackAndAMissingTableIsCreated) {
  ASSERT_TRUE(INI1("I"));  // every table of the year exists before
  dropIndexes();
  fs::remove(year() / "KONTAP.DBF");
  // The choice counts from 0, so 13 is the fourteenth entry, "W. Wszystkie zbiory"; "I" rebuilds
  // indexes and "R" reorganises.
  runMaintenanceChoice(13, "I");
  EXPECT_TRUE(has("KONTAP.DBF"));
  for (const char* ntx : kIndexes) EXPECT_TRUE(has(ntx)) << ntx;
  ASSERT_TRUE(OPENOR());
  auto& a = xbase::workspace().area();
  // Orders count from 1; 0 means plain record order and has no index to check.
  for (int o = 1; o <= a.orderCount(); ++o) EXPECT_TRUE(a.checkIndex(o).ok) << a.checkIndex(o).problem;
  EXPECT_EQ(a.recCount(), 30u);
}

TEST_F(Maintenance, ReorganisingDropsDeletedRowsAndKeepsTheOthersInOrder) {
  ASSERT_TRUE(OPENROZL());
  auto& r = xbase::workspace().area();
  // Record order keeps the walk independent of any index while rows are being deleted.
  r.setOrder(0);
  for (r.goTop(); !r.eof(); r.skip())
    if (r.recno() % 3 == 0) {
      // The row is locked before it is marked. Records 3, 6 and 9 go, which are accounts 898, 895
      // and 892.
      ASSERT_TRUE(LOCKREC(false));
      r.deleteRecord();
    }
  r.commit();
  r.unlock();
  // Without this the table would still be open in this run and the reorganisation would pass it
  // by.
  DBCLOSEANY();
  runMaintenanceChoice(5, "R");
  ASSERT_TRUE(OPENROZL());
  auto& a = xbase::workspace().area();
  EXPECT_EQ(a.recCount(), 7u);
  // Read in record order, since an index order would hide a reshuffling of the rows themselves.
  a.setOrder(0);
  std::vector<std::string> kept;
  for (a.goTop(); !a.eof(); a.skip()) kept.push_back(text::trim(a.get("KONTO").text()));
  EXPECT_EQ(kept, (std::vector<std::string>{"900", "899", "897", "896", "894", "893", "891"}));
  // Rows move up when others go (897 was record 4 and is now 3), so an index still holding the old
  // record numbers would fail here.
  EXPECT_TRUE(a.checkIndex(1).ok);
}

TEST_F(Maintenance, ATableOpenInThisRunIsLeftAsItIs) {
  ASSERT_TRUE(OPENROZL());
  auto& r = xbase::workspace().area();
  r.goTop();
  ASSERT_TRUE(LOCKREC(false));
  r.deleteRecord();
  r.unlock();
  // The table is deliberately still open here; the call nevertheless returns true.
  ASSERT_TRUE(INI6("R"));
  xbase::ShowDeleted all;
  ASSERT_TRUE(OPENROZL());
  // Ten rows mean the deleted one was not removed; nine would mean the table had been reorganised
  // under its user.
  EXPECT_EQ(xbase::workspace().area().recCount(), 10u);
}

TEST_F(Maintenance, ATableHeldByAnotherProcessIsReportedAndTheRestDone) {
  dropIndexes();
  std::string obrmc = os::findNoCase((year() / "OBRMC.DBF").string());
  // The holder has to be another process, because a table open in this one is a different case,
  // tested above. The path is captured by value.
  testing::Child holder({[obrmc] {
    xbase::UseOptions u;
    u.share = xbase::Share::Exclusive;
    xbase::workspace().use(obrmc, u);
    return true;
  }});
  // The exclusive hold must be in place before maintenance starts, or OBRMC would be reindexed
  // like the rest.
  ASSERT_TRUE(holder.step());
  runMaintenanceChoice(13, "I");
  EXPECT_FALSE(has("OBRMC.NTX"));
  EXPECT_FALSE(alerts.empty());
  for (const char* ntx : {"KSO.NTX", "ROZLICZ.NTX", "OBRROCZ.NTX", "KOSZTY.NTX", "DEFPLK1.NTX", "RDZIEN1.NTX"})
    EXPECT_TRUE(has(ntx)) << ntx;
}

TEST_F(Maintenance, MenuEntriesAndTheirKeys) {
  auto items = maintenanceMenu();
  ASSERT_EQ(items.size(), 14u);
  // 32 characters exactly fill the space between the frame's columns 45 and 78 (78 - 45 - 1).
  for (const auto& s : items) EXPECT_EQ(s.size(), 32u) << s;
  EXPECT_EQ(text::trim(items[13]), "W. Wszystkie zbiory");
  // "1" reindexes KSO, PgDn runs every table, then the menu is left.
  dropIndexes();
  keys("1{PgDn}{Esc}");
  OBSL_ZB("I");
  EXPECT_TRUE(has("KSO.NTX"));
  EXPECT_TRUE(has("OBRROCZ.NTX"));
  // The menu must not leave the tables it worked on open.
  EXPECT_EQ(xbase::workspace().find("KSO"), nullptr);
}

// The menu in its double frame at rows 7-22, columns 45-78, shown again after a
// choice; PgUp takes the choice back to the first entry.
TEST_F(Maintenance, TheMenuStandsInItsFrameAndPgUpGoesToTheFirstEntry) {
  std::vector<std::string> rows;
  bool firstCurrent = false;
  // Called when the script has no more keys: the menu is then waiting with its screen complete, so
  // the screen is copied, and the throw is the way out of the waiting loop.
  console::setInputEndedHandler([&]() -> int {
    for (int r = 0; r < console::desktopRows(); ++r) {
      std::string row;
      for (int c = 0; c < console::desktopCols(); ++c) row += char(console::shownCell(r, c).ch);
      rows.push_back(row);
    }
    // The current entry is drawn in its own colour: " 0. Powrót" against " 2. Zbiór KOSZTY".
    firstCurrent = console::shownCell(8, 47).attr != console::shownCell(10, 47).attr;
    throw fintest::KeysRanOut();
  });
  keys("2{PgUp}");
  EXPECT_THROW(OBSL_ZB("I"), fintest::KeysRanOut);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[7].substr(45, 1), "\xc9");   // ╔
  EXPECT_EQ(rows[7].substr(78, 1), "\xbb");   // ╗
  EXPECT_EQ(rows[22].substr(45, 1), "\xc8");  // ╚
  EXPECT_EQ(rows[22].substr(78, 1), "\xbc");  // ╝
  // Both frame sides and 32 characters between them: 10 of text and 22 blanks. The text is
  // converted to the code page first, where "ó" is a single byte, so bytes and columns agree.
  EXPECT_EQ(rows[8].substr(45, 34), "\xba" + " 0. Powrót"_cp + std::string(22, ' ') + "\xba");
  // The fourteen entries take rows 8 to 21, so the last one stands just above the bottom frame.
  EXPECT_EQ(rows[21].substr(46, 32), " W. Wszystkie zbiory" + std::string(12, ' '));
  EXPECT_TRUE(firstCurrent);
  keys("{PgUp}{Enter}");  // from the first entry already: " 0. Powrót" leaves
  OBSL_ZB("I");
}

TEST_F(Maintenance, StrictStructureCheck) {
  using xbase::FieldDef;
  xbase::Structure want = {{"KOD", 'C', 5, 0}, {"KWOTA", 'N', 12, 2}};
  // A table passes with its fields in another order or letter case. A wrong count, a wrong length
  // and an unknown name have their own texts; a wrong type and wrong decimals share one.
  struct Case {
    xbase::Structure table;
    std::string fault;
  } cases[] = {
      {want, ""},
      {{{"kwota", 'N', 12, 2}, {"KOD", 'C', 5, 0}}, ""},
      {{{"KOD", 'C', 5, 0}}, ";Zła ilość pól.;"_cp},
      {{{"KOD", 'C', 6, 0}, {"KWOTA", 'N', 12, 2}}, ";Zła dlugość pola KOD.;"_cp},
      {{{"KOD", 'C', 5, 0}, {"SUMA", 'N', 12, 2}}, ";Brak we wzorcu pola SUMA.;"_cp},
      {{{"KOD", 'N', 5, 0}, {"KWOTA", 'N', 12, 2}}, ";Nieobsługiwany rodzaj wady.;"_cp},
      {{{"KOD", 'C', 5, 0}, {"KWOTA", 'N', 12, 0}}, ";Nieobsługiwany rodzaj wady.;"_cp},
  };
  for (const Case& c : cases) EXPECT_EQ(structureFault(c.table, want), c.fault) << c.fault;

  // A package with the account-name field passes; a changed type is refused in a box.
  xbase::Workspace::create("PACZKA.DBF", STRUC_PACZ(true));
  xbase::workspace().select(0);
  xbase::workspace().use("PACZKA.DBF");
  EXPECT_TRUE(SPR_STRU("PACZKA", STRUC_PACZ(false), 0));
  EXPECT_TRUE(alerts.empty()) << text::toUtf8(alerts.empty() ? "" : alerts[0]);
  xbase::Structure changed = STRUC_KODY();
  changed[0].type = 'N';
  xbase::Workspace::create("KODY.DBF", changed);
  xbase::workspace().select(0);
  xbase::workspace().use("KODY.DBF");
  EXPECT_FALSE(SPR_STRU("KODY", STRUC_KODY(), 0));
  ASSERT_EQ(alerts.size(), 1u);
  // The fault's own semicolons meet those of the box text, hence the doubled ones on both sides.
  EXPECT_EQ(alerts[0], "   Struktura zbioru: KODY jest nieprawidłowa.   ;;Nieobsługiwany rodzaj wady.;;"_cp
                       "Jego użycie przez system nie jest możliwe."_cp);
  // The same check called from an expression, on the KODY table still selected, with the pattern
  // given as an array of name, type, length and decimals.
  EXPECT_TRUE(eval::evaluate("SPR_STRU('KODY', {{'NRKODU','N',5,0},{'DANE','C',50,0}}, 2)").logical());
}

TEST_F(Maintenance, DefaultKeysOfAnAlias) {
  std::string file, k1, k2, k3, k4, k5;
  UST_POLI("DEFPLK", file, k1, k2, k3, k4, k5);
  EXPECT_EQ(file, "DEFPLK.DBF");
  EXPECT_EQ(k1, "KONTO");
  EXPECT_EQ(k3, "UPPER(SKROT)");
  // A name given with its extension keeps it and is put in upper case, while a bare alias gets
  // ".DBF".
  UST_POLI("genrap.rif", file, k1, k2, k3, k4, k5);
  EXPECT_EQ(file, "GENRAP.RIF");
  EXPECT_EQ(k3, "(STRONA*1000000)+(WIERSZ*1000)+KOLUMNA+LP");
  // An unknown alias ends the program with code 1, so the call runs in a child process and the
  // test itself goes on.
  EXPECT_EXIT(UST_POLI("NIEZNANY", file, k1, k2, k3, k4, k5), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace zux::data
