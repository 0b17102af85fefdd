// The change audit trail on real tables in a fresh root: the lists of watched
// tables, the snapshot and the differences, additions and deletions, the record
// identification, the texts of values, a trail that cannot be written, and the
// records read back with python3-dbf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/audit.hpp"
#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "support/capture.hpp"
#include "support/frontend.hpp"
#include "support/temp_dir.hpp"

namespace zux::data {
namespace {

namespace fs = std::filesystem;
using eval::Value;
using namespace zux::literals;

// The area table() uses unless a test names another one.
constexpr int kArea = 10;

// Each test gets a fresh root with an empty trail table and a list for 'A' that names just kso.
// The usual course is to open a table, take a snapshot with REJZMIA_START, change fields, collect
// the differences with REJZMIA_END, write them with REJZMIA_ZAP and read them back through
// trail(). The frontend, audit user, root and evaluator variables are global, so a test changes
// what later calls see.
class Audit : public ::testing::Test {
 protected:
  zux::testing::TestFrontend<> frontend;
  // The order matters: the folders must exist before files are written into them, and the trail
  // table and the list before ZMIAINI, which reads no list when the table is absent.
  void SetUp() override {
    fs::create_directories(root.path() / "RV" / "INSTAL");
    fs::create_directories(root.path() / "DANE");
    os::setRoot(root.str());
    console::openHeadless(25, 80);
    installOpenService();
    registerDataFunctions();
    // Messages are kept instead of shown, so a test can assert that a failure stayed silent.
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>&) {
      alerts.push_back(text);
      return 0;
    };
    setFrontend(&frontend);
    eval::varSet("PRNTR", Value(0));
    eval::varSet("BLAD", Value(0));
    // The leading blank is deliberate: trail() leaves the user untrimmed, so the tests see whether
    // the two characters arrive unchanged.
    setAuditUser([] { return std::string(" 7"); });
    xbase::Workspace::create(root.str() + "/RV/INSTAL/REJZMIA.dbf", auditTableStructure());
    list("listaZbA.txt", "kso\r\n");
    ZMIAINI();
  }
  // The tables are closed before the temporary folder goes, and the frontend is unset because the
  // global pointer refers to a member of this fixture.
  void TearDown() override {
    xbase::workspace().closeAll();
    setFrontend(nullptr);
    setAuditUser(nullptr);
    resetAudit();
    console::closeConsole();
  }
  // Binary mode keeps line ends and control bytes exactly as given, which the list cases depend
  // on.
  void list(const std::string& name, const std::string& text) {
    std::ofstream(root.path() / "RV" / "INSTAL" / name, std::ios::binary) << text;
  }
  // A table of the folder \DANE\ opened through an entry in a catalogue area.
  xbase::Area& table(const std::string& alias, const std::string& file, const xbase::Structure& s, int area = kArea) {
    xbase::Workspace::create(root.str() + "/DANE/" + file, s);
    CatalogueEntry e;
    e.number = area;
    e.alias = alias;
    e.folder = "\\DANE\\";
    e.dbf = file;
    EXPECT_TRUE(DBFOPEN(&e, "E"));
    // The area is selected explicitly because the audit calls that follow take no area and work on
    // the current one.
    xbase::workspace().select(area);
    return xbase::workspace().area(area);
  }
  // Builds three records, KONTO 200, 201, 202 with KWOTA 0, 10, 20 and DATA left empty, and stops
  // on record 2. Tests therefore expect 201 and 10 as the values before a change, and 2 as the
  // record number.
  xbase::Area& kso() {
    xbase::Area& a = table("KS", "KSO.DBF", {{"KONTO", 'C', 5, 0}, {"KWOTA", 'N', 12, 2}, {"DATA", 'D', 8, 0}});
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(a.append());
      a.put("KONTO", Value("20" + std::to_string(i)));
      a.put("KWOTA", Value(10.0 * i, 12, 2));
    }
    a.commit();
    a.goTo(2);
    return a;
  }
  struct Row {
    std::string table, symbol, field, before, after, user;
    long record;
  };
  // Reads the whole trail in the order it was written. Texts are trimmed except the user, so
  // padding in the other columns is not checked here.
  std::vector<Row> trail() {
    std::vector<Row> rows;
    // A workspace of its own leaves the selected area and record of the tested one alone, which
    // the tests check after calling this.
    xbase::Workspace ws;
    xbase::UseOptions u;
    u.share = xbase::Share::Shared;
    u.readOnly = true;
    xbase::Area& a = ws.use(os::findNoCase(root.str() + "/RV/INSTAL/REJZMIA.dbf"), u);
    for (a.goTop(); !a.eof(); a.skip(1))
      rows.push_back({text::trim(a.get("NAZWAZB").text()), text::trim(a.get("SYMBOL").text()),
                      text::trim(a.get("POLE").text()), text::trim(a.get("PRZED").text()),
                      text::trim(a.get("PO").text()), a.get("UZYTKC").text(), long(a.get("NRREK").number())});
    return rows;
  }

  zux::testing::TempDir root;
  std::vector<std::string> alerts;
};

TEST_F(Audit, TwoChangedFieldsWriteTwoRecordsOfOneRecordNumber) {
  xbase::Area& a = kso();
  std::optional<AuditSnapshot> snap;
  // The snapshot has to precede the puts: it holds the old values that REJZMIA_END compares with
  // the record.
  ASSERT_TRUE(REJZMIA_START(snap, 'A'));
  ASSERT_TRUE(snap);
  ASSERT_TRUE(a.lockRecord());
  a.put("KONTO", Value("999"));
  a.put("KWOTA", Value(12.5, 12, 2));
  std::vector<AuditChange> changes;
  REJZMIA_END(snap, changes);
  ASSERT_EQ(changes.size(), 2u);
  // One trail record is written for each change: KONTO and KWOTA give two, and the untouched DATA
  // gives none.
  REJZMIA_ZAP(changes, 'A');
  // The caller's work area and record are as they were.
  EXPECT_EQ(xbase::workspace().current(), kArea);
  EXPECT_EQ(a.recno(), 2u);
  auto rows = trail();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].table, "kso");
  EXPECT_EQ(rows[0].field, "KONTO");
  EXPECT_EQ(rows[0].before, "201");
  EXPECT_EQ(rows[0].after, "999");
  EXPECT_EQ(rows[1].field, "KWOTA");
  // Numbers enter the trail with four decimals whatever the field has: KWOTA is stored with two,
  // yet 10.00 reads 10.0000.
  EXPECT_EQ(rows[1].before, "10.0000");
  EXPECT_EQ(rows[1].after, "12.5000");
  EXPECT_EQ(rows[0].record, 2);
  EXPECT_EQ(rows[1].record, 2);
  EXPECT_EQ(rows[0].user, " 7");
  EXPECT_TRUE(alerts.empty());
}

TEST_F(Audit, NoChangeWritesNothingAndAdditionsAndDeletionsWriteOneRecord) {
  xbase::Area& a = kso();
  std::optional<AuditSnapshot> snap;
  REJZMIA_START(snap, 'A');
  std::vector<AuditChange> changes;
  REJZMIA_END(snap, changes);
  EXPECT_TRUE(changes.empty());
  REJZMIA_ZAP(changes, 'A');
  EXPECT_TRUE(trail().empty());
  // An empty list of changes means nothing to write for 'A', but an addition or a deletion has no
  // field differences, so 'D' and 'K' still write one record each. Its number is that of the
  // current record, hence 2 here and 3 after the move.
  REJZMIA_ZAP({}, 'D');
  a.goTo(3);
  REJZMIA_ZAP({}, 'K');
  auto rows = trail();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].field, "DOPISANO");
  EXPECT_EQ(rows[0].record, 2);
  EXPECT_EQ(rows[1].field, "SKASOWANO");
  EXPECT_EQ(rows[1].record, 3);
}

TEST_F(Audit, AnUnwatchedTableOrAnAreaAbove501TakesNoSnapshot) {
  // The list holds kso alone, so INNE is not found in it and the snapshot stays unset.
  xbase::Area& other = table("IN", "INNE.DBF", {{"X", 'C', 3, 0}});
  ASSERT_TRUE(other.append());
  std::optional<AuditSnapshot> snap;
  REJZMIA_START(snap, 'A');
  EXPECT_FALSE(snap);
  table("K2", "KSO2.DBF", {{"X", 'C', 3, 0}}, 600);
  REJZMIA_START(snap, 'A');  // kso2 is watched by name, but area 600 is not a catalogue area
  EXPECT_FALSE(snap);
}

TEST_F(Audit, WatchedListsAreReadOnceAsASubstringText) {
  // The table's name is sought inside the list's text, not the other way round: "dost" is found
  // within "dostawy". Letter case does not matter, and a list with no names, be it empty or a bare
  // line end, watches everything.
  struct Case {
    std::string file;
    std::string table;
    bool watched;
  } cases[] = {
      {"kso\r\n", "kso", true},
      {"kso", "kso", true},  // no line end: the last name keeps its letters
      {"kso\n", "KSO", true},
      {"faktury dostawy\r\n", "dost", true},
      {"faktury dostawy\r\n", "kso", false},
      {"księgi, kso\r\n\x1a"_cp, "kso", true},
      {"", "cokolwiek", true},  // an empty list watches everything
      {"\r\n", "cokolwiek", true},
  };
  for (const auto& c : cases) {
    list("listaZbA.txt", c.file);
    // The list is held in memory after reading, so a rewritten file takes effect through another
    // ZMIAINI.
    ZMIAINI();
    EXPECT_EQ(auditWatched(c.table, 'A'), c.watched) << c.file << " / " << c.table;
  }
  // The text is 990 + 4 + 12 = 1006 characters and is cut to 1000. The name kso stands at
  // characters 991 to 993, inside the part that is kept.
  list("listaZbA.txt", std::string(990, 'x') + "kso,abcdefghijkl");
  ZMIAINI();
  EXPECT_EQ(auditList('A').size(), 1000u);
  EXPECT_TRUE(auditWatched("kso", 'A'));
  // A missing list watches everything.
  fs::remove(root.path() / "RV" / "INSTAL" / "listaZbD.txt");
  // The fixture never writes this list, so it was already missing when ZMIAINI ran.
  EXPECT_TRUE(auditWatched("anything", 'D'));
}

TEST_F(Audit, WithoutTheTableNothingIsRecordedAndNoListRead) {
  fs::remove(root.path() / "RV" / "INSTAL" / "REJZMIA.dbf");
  list("listaZbA.txt", "kso\r\n");
  // SetUp has already started the audit with the table present; running ZMIAINI again makes it
  // notice the removal.
  ZMIAINI();
  EXPECT_FALSE(auditActive());
  EXPECT_EQ(auditList('A'), "");
  kso();
  std::optional<AuditSnapshot> snap;
  // An empty list by itself would watch everything, so it is the missing table that prevents the
  // snapshot here.
  REJZMIA_START(snap, 'A');
  EXPECT_FALSE(snap);
  REJZMIA_ZAP({}, 'D');
  // Writing must not bring the table back: its absence is what keeps the audit off.
  EXPECT_FALSE(os::exists(root.str() + "/RV/INSTAL/REJZMIA.dbf"));
}

TEST_F(Audit, AnUnopenableTrailLeavesTheChangeUnrecordedWithoutAWord) {
  xbase::Area& a = kso();
  // Another program holds the audit table for itself.
  xbase::Workspace holder;
  xbase::UseOptions u;
  u.share = xbase::Share::Exclusive;
  // The second workspace takes the file exclusively without occupying an area of the workspace
  // under test.
  holder.use(os::findNoCase(root.str() + "/RV/INSTAL/REJZMIA.dbf"), u);
  eval::varSet("PRNTF", Value(0));
  // ZAPRZ reports the failure through its result alone: no alert, BLAD still 0, and the caller's
  // area and record unchanged.
  EXPECT_FALSE(ZAPRZ({{"KONTO", Value("1"), Value("2")}}, "kso", "", "", "", "", 2));
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(eval::varGet("BLAD").number(), 0);
  EXPECT_EQ(xbase::workspace().current(), kArea);
  EXPECT_EQ(a.recno(), 2u);
}

TEST_F(Audit, ValuesAsText) {
  eval::settings().dateFormat = "yy.mm.dd";
  // Numbers are right-aligned in 15 characters with four decimals, so 12.5 has eight blanks before
  // its seven characters.
  EXPECT_EQ(auditText(Value(12.5)), "        12.5000");
  EXPECT_EQ(auditText(Value(-3)), "        -3.0000");
  EXPECT_EQ(auditText(Value(eval::makeDate(2026, 3, 9))), "26.03.09");
  EXPECT_EQ(auditText(Value(true)), "T");
  EXPECT_EQ(auditText(Value(false)), "N");
  EXPECT_EQ(auditText(Value("ab ")), "ab ");
  EXPECT_EQ(auditText(Value()), "");
}

TEST_F(Audit, RecordIdentificationByAliasAndTableName) {
  // The alias and table name decide which fields identify a record, not the fields it happens to
  // have: XYZ has SWW just as KC does, yet yields nothing. In the DEKR case, positions 7 and 2 are
  // padded to the field widths 6 and 4, with a blank before the first and a slash between them.
  struct Case {
    std::string alias, file;
    xbase::Structure s;
    std::vector<std::pair<const char*, Value>> values;
    AuditIdentity want;
  } cases[] = {
      {"DEKR", "DEKR.DBF", {{"NRDOW", 'C', 6, 0}, {"NR_POZ", 'N', 6, 0}, {"KOL_POZ", 'N', 4, 0}},
       {{"NRDOW", Value("000123")}, {"NR_POZ", Value(7)}, {"KOL_POZ", Value(2)}},
       {"000123      7/   2", "", "", "", ""}},
      {"OBP", "OBROTP.DBF",
       {{"RODZDOK", 'C', 2, 0}, {"PRZYROZ", 'C', 1, 0}, {"NRDOK", 'C', 6, 0}, {"MAGAZYN", 'C', 3, 0}, {"POZYCJA", 'C', 5, 0}},
       {{"RODZDOK", Value("WZ")}, {"PRZYROZ", Value("-")}, {"NRDOK", Value("000042")}, {"MAGAZYN", Value("M01")},
        {"POZYCJA", Value("00003")}},
       {"WZ- 000042", "M01", "00003", "", ""}},
      {"KC", "KARTY.DBF", {{"SWW", 'C', 6, 0}, {"STANAKT", 'N', 12, 4}},
       {{"SWW", Value("ABC123")}, {"STANAKT", Value(5.25)}},
       {"ABC123", "", "", "", "    5.2500"}},
      {"FP", "FAKTURYP.DBF", {{"FAKTURA", 'C', 8, 0}, {"POZYCJA", 'C', 3, 0}, {"INDEKS", 'C', 5, 0}},
       {{"FAKTURA", Value("FV000001")}, {"POZYCJA", Value("001")}, {"INDEKS", Value("IX-01")}},
       {"FV000001", "", "001", "IX-01", ""}},
      {"XYZ", "XYZ.DBF", {{"SWW", 'C', 6, 0}}, {{"SWW", Value("nic")}}, {"", "", "", "", ""}},
  };
  int area = 20;
  for (const auto& c : cases) {
    // Every case gets its own area, and table() leaves it selected for WSTAWRZ, which reads the
    // current record.
    xbase::Area& a = table(c.alias, c.file, c.s, area++);
    ASSERT_TRUE(a.append());
    for (const auto& [name, v] : c.values) a.put(name, v);
    AuditIdentity id = WSTAWRZ();
    EXPECT_EQ(id.symbol, c.want.symbol) << c.alias;
    EXPECT_EQ(id.kind2, c.want.kind2) << c.alias;
    EXPECT_EQ(id.position, c.want.position) << c.alias;
    EXPECT_EQ(id.extra, c.want.extra) << c.alias;
    EXPECT_EQ(id.info, c.want.info) << c.alias;
  }
}

TEST_F(Audit, MemoEditsAndNewRecordsOfTheirAreas) {
  // An emptied list watches everything, so the tables below need not be named in it.
  list("listaZbA.txt", "");
  ZMIAINI();
  xbase::Area& kl = table("KL", "KLIENCI.DBF", {{"KLIENT", 'C', 6, 0}, {"OPIS", 'M', 10, 0}}, 33);
  ASSERT_TRUE(kl.append());
  kl.put("KLIENT", Value("K00001"));
  kl.put("OPIS", Value("stary opis"));
  kl.commit();
  // The memo field still holds the old text at this point; the argument is the edited text it is
  // compared with.
  REJMEMO(33, "stary opis");  // unchanged: nothing
  REJMEMO(33, "nowy opis");
  REJMEMO(40, "inny obszar");  // not a memo area of the trail
  xbase::Area& kmp = table("KMP", "KMP.DBF", {{"SWW", 'C', 6, 0}}, 50);
  ASSERT_TRUE(kmp.append());
  kmp.put("SWW", Value("SWW-01"));
  xbase::Area& n = table("NW", "NOWE.DBF", {{"X", 'C', 3, 0}}, 73);
  ASSERT_TRUE(n.append());
  // Area 73 is selected, yet the row written carries SWW-01 from KMP in area 50, and 73 must still
  // be selected afterwards.
  REJZMIA_NOWY();
  auto rows = trail();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].field, "OPIS-memo");
  EXPECT_EQ(rows[0].symbol, "K00001");
  EXPECT_EQ(rows[0].before, "stary opis");
  EXPECT_EQ(rows[0].after, "nowy opis");
  EXPECT_EQ(rows[1].field, "NOWY");
  EXPECT_EQ(rows[1].before, "REKORD");
  EXPECT_EQ(rows[1].symbol, "SWW-01");
  EXPECT_EQ(xbase::workspace().current(), 73);
}

TEST_F(Audit, ByNameTheArraysGoInAndComeBack) {
  kso();
  // The same sequence runs through the expression evaluator: the snapshot comes back in s by
  // reference, and the changes in zm, where the first element of a change is the field's name.
  eval::evaluate("REJZMIA_START(@s, 'A')");
  xbase::workspace().area(kArea).lockRecord();
  xbase::workspace().area(kArea).put("KONTO", Value("555"));
  eval::varSet("ZM", Value::array({}));
  eval::evaluate("REJZMIA_END(s, @zm)");
  EXPECT_EQ(eval::evaluate("LEN(zm)").number(), 1);
  EXPECT_EQ(eval::evaluate("zm[1][1]").text(), "KONTO");
  eval::evaluate("REJZMIA_ZAP(zm, 'A')");
  // ZAPRZ takes the table name and symbol from its arguments and does not consult the list: FKmem
  // is not in it and is still recorded.
  eval::evaluate("ZAPRZ({{'Zapisano parametry', '', ''}}, 'FKmem', '\\RV\\FK\\FKmem.mem', '', '', '', 0)");
  auto rows = trail();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].field, "Zapisano parametry");
  EXPECT_EQ(rows[1].table, "FKmem");
  EXPECT_EQ(rows[1].symbol, "\\RV\\FK\\FKmem.mem");
  EXPECT_TRUE(eval::evaluate("REJZMIA() == NIL .AND. REJKAS() == NIL").logical());
}

TEST_F(Audit, TheRecordsAsAnotherProgramReadsThem) {
  // The import's exit status shows whether the module is there; without it the test is skipped
  // instead of failing.
  if (std::system("/usr/bin/python3 -c 'import dbf' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  xbase::Area& a = kso();
  std::optional<AuditSnapshot> snap;
  REJZMIA_START(snap, 'A');
  ASSERT_TRUE(a.lockRecord());
  a.put("KONTO", Value("Łódź"_cp));
  a.put("DATA", Value(eval::makeDate(2026, 1, 31)));
  std::vector<AuditChange> changes;
  REJZMIA_END(snap, changes);
  REJZMIA_ZAP(changes, 'A');
  std::string script = root.write("read.py",
                                  "import dbf, sys\n"
                                  "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                                  "t.open(dbf.READ_ONLY)\n"
                                  "print(len(t), ','.join(t.field_names))\n"
                                  "for r in t:\n"
                                  "    print(r.nazwazb.strip(), r.pole.strip(), repr(r.przed.strip()), "
                                  "repr(r.po.strip()), r.uzytkc, int(r.nrrek))\n"
                                  "t.close()\n");
  // Error output is merged in, so a Python failure shows up in the comparison below.
  std::string out = zux::testing::capture("/usr/bin/python3 " + script + " '" +
                                          os::findNoCase(root.str() + "/RV/INSTAL/REJZMIA.dbf") + "' 2>&1");
  // The first line gives the record count and field names, then one line follows per change in
  // field order. The name comes back as UTF-8 bytes after Python decodes cp852. The literal is
  // split before "d" because that letter would otherwise be read as another digit of the hex
  // escape.
  EXPECT_EQ(out,
            "2 nazwazb,symbol,mag,pozycja,data_zm,godz_zm,uzytkc,pole,info,przed,po,nrrek\n"
            "kso KONTO '201' '\xC5\x81\xC3\xB3" "d\xC5\xBA'  7 2\n"
            "kso DATA '.  .' '26.01.31'  7 2\n");  // the empty date in the session's format
}

}  // namespace
}  // namespace zux::data
