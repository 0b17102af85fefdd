// An independent reader: Debian's python3-dbf reads back what the engine wrote,
// memos included. Skipped with a message when python3 or the module is missing.
#include <gtest/gtest.h>

#include <fstream>

#include "helpers.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
using namespace zux::xbase;
using zux::eval::makeDate;
using zux::eval::Value;

namespace {


const char* kPython = "/usr/bin/python3";

TEST(PythonDbf, ReadsBackWhatTheEngineWrote) {
  int rc = 0;
  zux::testing::runCommand(std::string(kPython) + " -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  xbtest::TempDir d;
  Workspace::create(d / "P.DBF", {{"NAZWA", 'C', 12, 0},
                                   {"KWOTA", 'N', 12, 2},
                                   {"DATA", 'D', 8, 0},
                                   {"ZNAK", 'L', 1, 0},
                                   {"OPIS", 'M', 10, 0}});
  {
    Area& a = workspace().use(d / "P.DBF", {.share = Share::Shared});
    struct Row {
      std::string name;
      double amount;
      int day;
      bool mark;
      std::string memo;
    };
    std::vector<Row> rows = {{"Łódź"_cp, -12.5, 3, true, "notatka ąę"_cp},
                             {"", 0, 0, false, ""},
                             {"trzeci", 1234567.89, 31, false, std::string(1500, 'x')}};
    for (auto& r : rows) {
      ASSERT_TRUE(a.append());
      a.put("NAZWA", r.name);
      a.put("KWOTA", Value(r.amount));
      if (r.day) a.put("DATA", Value(makeDate(2024, 12, r.day)));
      a.put("ZNAK", Value(r.mark));
      a.put("OPIS", r.memo);
    }
    a.goTo(2);
    ASSERT_TRUE(a.lockRecord());
    a.deleteRecord();
    workspace().closeAll();
  }
  std::string script = d / "read.py";
  std::ofstream(script) << "import dbf, sys\n"
                           "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                           "t.open(dbf.READ_ONLY)\n"
                           "print(len(t), ','.join(t.field_names))\n"
                           "for r in t:\n"
                           "    print(repr(r.nazwa.rstrip()), '%.2f' % r.kwota, r.data, r.znak, len(r.opis), "
                           "repr(r.opis[:12]), dbf.is_deleted(r))\n"
                           "t.close()\n";
  std::string out = zux::testing::runCommand(std::string(kPython) + " " + script + " " + (d / "P.DBF") + " 2>&1", &rc);
  ASSERT_EQ(rc, 0) << out;
  std::string want =
      "3 nazwa,kwota,data,znak,opis\n"
      "'\xC5\x81\xC3\xB3" "d\xC5\xBA' -12.50 2024-12-03 True 10 'notatka \xC4\x85\xC4\x99' False\n"
      "'' 0.00 None False 0 '' True\n"
      "'trzeci' 1234567.89 2024-12-31 False 1500 'xxxxxxxxxxxx' False\n";
  EXPECT_EQ(out, want);
}

// A table held alone is written through a cache. Changes in the file's first
// records and a run of appends far past them, each flushed on its own and
// together: every change reaches the file, the header counts every record.
TEST(PythonDbf, ReadsBackChangesNearTheHeaderAmongAppends) {
  int rc = 0;
  zux::testing::runCommand(std::string(kPython) + " -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  xbtest::TempDir d;
  Workspace::create(d / "H.DBF", {{"NAZWA", 'C', 90, 0}, {"NR", 'N', 6, 0}});
  std::vector<std::string> want;
  {
    Area& a = workspace().use(d / "H.DBF", {.share = Share::Exclusive});
    auto add = [&](int n) {
      for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(a.append());
        a.put("NAZWA", "r" + std::to_string(want.size() + 1));
        a.put("NR", Value(double(want.size() + 1)));
        want.push_back("r" + std::to_string(want.size() + 1));
      }
    };
    auto change = [&](uint32_t rec, const std::string& name) {
      a.goTo(rec);
      a.put("NAZWA", name);
      want[rec - 1] = name;
    };
    add(400);  // some 38 kB: the first records lie in the first block only
    a.commit();
    add(3);  // only the header changes near the start
    a.commit();
    change(1, "pierwszy");  // only a record near the start
    a.commit();
    add(2);
    change(2, "drugi");  // both together
    a.commit();
    add(1);
    a.commit();
    change(3, "trzeci");  // left for the close
    workspace().closeAll();
  }
  std::string script = d / "read.py";
  std::ofstream(script) << "import dbf, sys\n"
                           "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                           "t.open(dbf.READ_ONLY)\n"
                           "print(len(t))\n"
                           "for r in t:\n"
                           "    print(r.nazwa.rstrip(), r.nr)\n"
                           "t.close()\n";
  std::string out = zux::testing::runCommand(std::string(kPython) + " " + script + " " + (d / "H.DBF") + " 2>&1", &rc);
  ASSERT_EQ(rc, 0) << out;
  std::string expect = std::to_string(want.size()) + "\n";
  for (std::size_t i = 0; i < want.size(); ++i) expect += want[i] + " " + std::to_string(i + 1) + "\n";
  EXPECT_EQ(out, expect);
}

}  // namespace
