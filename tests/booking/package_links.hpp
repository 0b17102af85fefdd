#pragma once
// The independent check of a package's lines with Debian's python3-dbf: every
// link points at a record of the same position whose link points back, with
// the other side; prints the live records and each document's balance.
#include <string>

#include "support/run_command.hpp"
#include "support/temp_dir.hpp"

namespace zux::booking::test {

inline const char* kPython = "/usr/bin/python3";

// Whether python3 with the dbf module is there.
inline bool pythonDbf() {
  int rc = 0;
  zux::testing::runCommand(std::string(kPython) + " -c 'import dbf' 2>/dev/null", &rc);
  return rc == 0;
}

// "<records> <doc>=<balance> ..." for the table, or the failure's output; rc set.
inline std::string packageLinks(const zux::testing::TempDir& root, const std::string& table, int& rc) {
  std::string script = root.write("links.py",
                                  "import dbf, sys, collections\n"
                                  "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                                  "t.open(dbf.READ_ONLY)\n"
                                  "recs = [r for r in t if not dbf.is_deleted(r)]\n"
                                  "at = {(r.nrdow.strip(), r.nr_poz, r.kol_poz): r for r in recs}\n"
                                  "bal = collections.defaultdict(float)\n"
                                  "for r in recs:\n"
                                  "    bal[r.nrdow.strip()] += r.wartosc if r.str == 'W' else -r.wartosc\n"
                                  "    if r.kol_pozp:\n"
                                  "        o = at[(r.nrdow.strip(), r.nr_poz, r.kol_pozp)]\n"
                                  "        assert o.kol_pozp == r.kol_poz and o.str != r.str, (r, o)\n"
                                  "print(len(recs), ' '.join('%s=%.2f' % kv for kv in sorted(bal.items())))\n");
  return zux::testing::runCommand(std::string(kPython) + " " + script + " " + table + " 2>&1", &rc);
}

}  // namespace zux::booking::test
