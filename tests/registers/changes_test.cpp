// Writes of the form engine as other programs see them: a write its event 14
// refuses leaves no record and no trail, a change of two fields leaves two trail
// records (both read back with python3-dbf), and a record another process holds
// is left as it is.
#include <gtest/gtest.h>

#include <cstdlib>

#include "data/audit.hpp"
#include "form_fixture.hpp"
#include "support/capture.hpp"
#include "support/fork_child.hpp"

namespace zux::registers::test {
namespace {

class Changes : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    tables({{"D001", "Faktura"}}, {{"D001", 1, "Towar A", 10}, {"D001", 2, "Towar B", 20}});
    xbase::Workspace::create(root.str() + "/RV/INSTAL/REJZMIA.dbf", data::auditTableStructure());
    data::setAuditUser([] { return std::string(" 7"); });
    data::ZMIAINI();
  }
  void TearDown() override {
    data::setAuditUser(nullptr);
    data::resetAudit();
    FormTest::TearDown();
  }
  static bool pythonDbf() { return std::system("/usr/bin/python3 -c 'import dbf' 2>/dev/null") == 0; }
  // Every record of a table as python3-dbf reads it: "*" for a deleted one, then the fields.
  std::string readBack(const std::string& path, const std::string& fields) {
    std::string script = root.write("read.py",
                                    "import dbf, sys\n"
                                    "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                                    "t.open(dbf.READ_ONLY)\n"
                                    "for r in t:\n"
                                    "    vals = [str(r[f]).strip() for f in sys.argv[2].split(',')]\n"
                                    "    print(('*' if dbf.is_deleted(r) else ' ') + '|'.join(vals))\n"
                                    "t.close()\n");
    return zux::testing::capture("/usr/bin/python3 " + script + " '" + path + "' " + fields + " 2>&1");
  }
  std::string linesPath() { return file("POZ.DBF"); }
  std::string trailPath() { return os::findNoCase(root.str() + "/RV/INSTAL/REJZMIA.dbf"); }
};

TEST_F(Changes, AWriteTheRegisterRefusesLeavesNoRecordAndNoTrail) {
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const std::string before = readBack(linesPath(), "nrdok,lp,tresc,kwota");
  // The register's write prolog refuses every new record.
  BLCHANGE(14, Value(eval::makeBlock([](eval::Args& a) {
             a.set(a.size() - 1, Value(false));
             return Value();
           })),
           Value(), Value());
  SETPCARGO(lineColumns(false));
  Snaps snaps;
  snaps.install();
  int position = -1;
  snaps.probe = [&] { position = GETPOSITION(); };
  keys("{Down}" + std::string(kSnap) + "D9{Enter}Nowy{Enter}{Enter}{Esc}" + kSnap + "{Esc}");
  NFORM(oneList());
  // The blank record that was appended is deleted again, blank: the live
  // records are those of before.
  EXPECT_EQ(readBack(linesPath(), "nrdok,lp,tresc,kwota"), before + "*|0||0.0\n");
  EXPECT_EQ(readBack(trailPath(), "pole"), "");
  // The form is as it was: the same list, the second line current.
  ASSERT_EQ(snaps.shots.size(), 2u);
  EXPECT_EQ(snaps.shots[1], snaps.shots[0]);
  EXPECT_EQ(snaps.at(1, 11), " >  2  Towar B                    20.00");
  EXPECT_EQ(position, 1);

  // A change of two fields writes one trail record for each.
  SETPCARGO(lineColumns(false));
  keys("A{Enter}Towar Z{Enter}99{Enter}{Esc}");
  NFORM(oneList());
  EXPECT_EQ(lines(), (std::vector<std::string>{"D001 1 Towar Z 99.00", "D001 2 Towar B 20.00"}));
  EXPECT_EQ(readBack(trailPath(), "nazwazb,pole,przed,po,uzytkc,nrrek"),
            " poz|TRESC|Towar A|Towar Z|7|1\n"
            " poz|KWOTA|10.0000|99.0000|7|1\n");
}

TEST_F(Changes, AnAddThatIsWrittenLeavesOneAddedRecordInTheTrail) {
  SETPCARGO(lineColumns(false));
  keys("D3{Enter}Towar C{Enter}{Enter}{Esc}{Esc}");
  NFORM(oneList());
  EXPECT_EQ(lines(), (std::vector<std::string>{"D001 1 Towar A 10.00", "D001 2 Towar B 20.00", "D001 3 Towar C 10.00"}));
  xbase::Workspace ws;
  xbase::Area& t = ws.use(trailPath(), {.share = xbase::Share::Shared, .readOnly = true});
  t.goTop();
  ASSERT_FALSE(t.eof());
  EXPECT_EQ(text::trim(t.get("POLE").text()), "DOPISANO");
  EXPECT_EQ(t.get("NRREK").number(), 3);
  t.skip(1);
  EXPECT_TRUE(t.eof());
}

TEST_F(Changes, ARecordAnotherProcessHoldsIsLeftAsItIs) {
  const std::string path = linesPath();
  zux::testing::Holder other([path] {
    static xbase::Workspace ws;
    xbase::Area& a = ws.use(path, {.share = xbase::Share::Shared});
    a.goTo(1);
    return a.lockRecord(1);
  });
  ASSERT_TRUE(other.took());
  // "Aktualizuj" and "Kasuj" on the first line: the lock is refused and neither
  // the entry form nor the question opens, so the keys after it reach the bar.
  for (const char* action : {"A", "K"}) {
    SCOPED_TRACE(action);
    Snaps snaps;
    snaps.install();
    SETPCARGO(lineColumns(false));
    keys(std::string(action) + kSnap + "{Esc}");
    NFORM(oneList());
    ASSERT_EQ(snaps.shots.size(), 1u);
    EXPECT_EQ(snaps.at(0, 2).substr(0, 6), "Szukaj");
    EXPECT_EQ(snaps.at(0, 10), " >  1  Towar A                    10.00");
    EXPECT_EQ(lines(), (std::vector<std::string>{"D001 1 Towar A 10.00", "D001 2 Towar B 20.00"}));
  }
  other.release();
}

TEST_F(Changes, AnAppendAnotherProcessBlocksWritesNothing) {
  const std::string path = linesPath();
  zux::testing::Holder other([path] {
    static xbase::Workspace ws;
    xbase::Area& a = ws.use(path, {.share = xbase::Share::Shared});
    return a.lockFile();
  });
  ASSERT_TRUE(other.took());
  SETPCARGO(lineColumns(false));
  // The new line is typed, its append refused; the next one is given up with Esc.
  keys("D9{Enter}Nowy{Enter}{Enter}{Esc}{Esc}");
  NFORM(oneList());
  other.release();
  EXPECT_EQ(lines(), (std::vector<std::string>{"D001 1 Towar A 10.00", "D001 2 Towar B 20.00"}));
  xbase::Workspace ws;
  EXPECT_EQ(ws.use(path, {.share = xbase::Share::Shared, .readOnly = true}).recCount(), 2u);
}

}  // namespace
}  // namespace zux::registers::test
