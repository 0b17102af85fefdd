// An independent reader: Debian's python3-dbf reads back the catalogue of
// package folders and the rebuilt headers as the module wrote them. Skipped with
// a message when python3 or the module is missing.
#include <gtest/gtest.h>

#include <fstream>

#include "booking/entry/entry.hpp"
#include "booking/entry/entry_positions.hpp"
#include "booking/packages/package.hpp"
#include "booking_fixture.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "package_links.hpp"
#include "support/run_command.hpp"

namespace zux::booking::test {
namespace {

using PythonDbf = BookingTest;

// Each half writes its tables through the program's own data layer and calls closeAll() before the
// script runs, so the reader in its own process sees files that this process no longer holds open.
TEST_F(PythonDbf, ReadsTheCatalogueAndTheRebuiltHeaders) {
  int rc = 0;
  // The import is tried in a process of its own; its exit status alone decides the skip, and its
  // error text is thrown away.
  zux::testing::runCommand(std::string(kPython) + " -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";

  ASSERT_TRUE(ensureCatalogue());
  ASSERT_TRUE(data::TAVOOPEN(136, {}, "P", nullptr, data::SETARCH("01_BA1")));
  xbase::workspace().select(136);
  xbase::Area& a = xbase::workspace().area(136);
  ASSERT_TRUE(data::ADDREC(false));
  // The blank at the end of the type does not show in the expected output, because the script
  // strips trailing blanks from each value.
  a.put("TYPE", Value("PACZ "));
  a.put("NAME", Value("Księgowość bieżąca"_cp));
  a.put("PATH", Value("\\PACZKI\\BIEZ\\"));
  a.put("MUST", Value("*"));
  a.commit();
  a.unlock();
  xbase::workspace().closeAll();

  std::string folder = ledger.packageFolder("PY");
  testing::PackageLine l1, l2, l3;
  l1.nrdow = "FV/1";
  l1.dataK = day(10);
  l1.dataDow = day(9);
  l1.journal = "KP ";
  // Copied after l1 is filled, so both lines agree on document, dates and journal and differ in
  // line number and side.
  l2 = l1;
  l2.kolPoz = 2;
  l2.side = 'M';
  l3.nrdow = "FV/2";
  l3.dataK = day(11);
  l3.dataDow = day(11);
  l3.user = " 1";
  ledger.package(folder, {l1, l2, l3});
  ASSERT_TRUE(LICZ_DOW(folder));
  xbase::workspace().closeAll();

  // For each table the script prints the record count with the field names, then one line per
  // record. Just the right end of a value is stripped, so the user " 1" keeps its leading blank.
  // Opening with cp852 is what turns the stored Polish letters back into the expected UTF-8.
  std::string script = root.write("read.py",
                                  "import dbf, sys\n"
                                  "for name in sys.argv[1:]:\n"
                                  "    t = dbf.Table(name, codepage='cp852')\n"
                                  "    t.open(dbf.READ_ONLY)\n"
                                  "    print(len(t), ','.join(t.field_names))\n"
                                  "    for r in t:\n"
                                  "        print('|'.join(str(v).rstrip() for v in r))\n"
                                  "    t.close()\n");
  // Error output is joined to the normal output, so a Python traceback appears in the message of
  // the status check.
  std::string out = zux::testing::runCommand(std::string(kPython) + " " + script + " " +
                            testing::LedgerYear::file(ledger.dataFolder(), "PPK.DBF") + " " +
                            testing::LedgerYear::file(folder, "DOW_PK.DBF") + " 2>&1",
                        &rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out,
            std::string("1 type,name,path,must,default\n") +
            "PACZ|" + text::toUtf8("Księgowość bieżąca"_cp) + "|\\PACZKI\\BIEZ\\|*|\n" +
            "2 nrdow,data_k,nr_uzytk,dziennik,data_dow\n"
            "FV/1|2026-03-10| 0|KP|2026-03-09\n"
            "FV/2|2026-03-11| 1|DZ|2026-03-11\n");
}

// Positions saved by the entry read back by python3-dbf: every link points at a
// record of the same position whose link points back, and each document
// balances.
TEST_F(PythonDbf, SavedPositionsAreLinkedBothWaysAndDocumentsBalance) {
  int rc = 0;
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";

  eval::varSet("MEMAUTO", Value(true));
  std::string folder = ledger.packageFolder("PYL");
  ledger.package(folder, {});
  ASSERT_TRUE(data::OPENPACZ(false, std::nullopt, "", folder));
  xbase::Area& a = *xbase::workspace().find("PACZKA");
  a.setOrder(1);
  // The four dates are the same day throughout, so positions differ in document, number, accounts
  // and amount, and in the cost flag that follows from konto4.
  auto v = [](const char* doc, long nr, const char* d, const char* c, const char* k4, double amount) {
    PositionValues p;
    p.nrdow = doc;
    p.nrPoz = nr;
    p.debit = d;
    p.credit = c;
    p.konto4 = k4;
    // Looks at the first character: "" gives false, "401" gives true.
    p.cost = *k4 != 0;
    p.amount = amount;
    p.dataK = p.dataDow = p.dataOp = p.changed = day(10);
    p.journal = "DZ ";
    p.user = " 0";
    return p;
  };
  // With std::nullopt there is no earlier state to replace, so the position is saved as a new one.
  // Position 1 has both sides, 2 a debit alone, 3 a credit alone.
  ASSERT_TRUE(PACZ_BREPLACE(a, v("D1", 1, "100", "700", "", 100), std::nullopt).saved);
  ASSERT_TRUE(PACZ_BREPLACE(a, v("D1", 2, "201", "", "", 30), std::nullopt).saved);
  ASSERT_TRUE(PACZ_BREPLACE(a, v("D1", 3, "", "700", "", 30), std::nullopt).saved);
  ASSERT_TRUE(PACZ_BREPLACE(a, v("D2", 1, "501", "201", "401", 12.5), std::nullopt).saved);
  // A credit added to the debit-only position afterwards.
  a.setOrder(1);
  // The key is the document padded to ten characters followed by the position number right-aligned
  // in six, so it must be built to exactly 16 characters.
  ASSERT_TRUE(a.seek(Value(text::padRight("D1", 10) + "     2")));
  LoadedPosition p = WEZ_1POZ(a, a.recno());
  // Passing the loaded position makes this a change of position 2. Before it D1 has 130 on both
  // sides; the added credit makes it 130 against 160, hence the -30.00 below.
  ASSERT_TRUE(PACZ_BREPLACE(a, v("D1", 2, "201", "702", "", 30), p).saved);
  xbase::workspace().closeAll();

  std::string out = packageLinks(root, testing::LedgerYear::file(folder, "PACZKA.DBF"), rc);
  ASSERT_EQ(rc, 0) << out;
  // D1 is out by its credit-only position 3; D2, the cost position, balances.
  EXPECT_EQ(out, "9 D1=-30.00 D2=0.00\n");
}

}  // namespace
}  // namespace zux::booking::test
