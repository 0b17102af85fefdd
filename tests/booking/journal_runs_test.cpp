// The journal runs over small posting tables: what each mode leaves in the line
// numbers, positions and the journals' month totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "booking/numbering/numbering.hpp"
#include "booking/posting/posting_menus.hpp"
#include "booking_fixture.hpp"
#include "data/openers.hpp"
#include "platform/console/keys.hpp"
#include "platform/xbase/collate.hpp"
#include "platform/xbase/dbf.hpp"
#include "session/datasets.hpp"
#include "session/settings.hpp"
#include "support/run_command.hpp"
#include "ui/screen_rows.hpp"

namespace zux::booking::test {
namespace {

using testing::Posting;

class JournalRuns : public BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    settings("03", "M");
  }
  // The book month and the numbering mode, in the settings file the runs read.
  void settings(const std::string& book, const std::string& numbering) {
    eval::varSet("MEMMM", Value(book));
    eval::varSet("MEMNUMDZ", Value(numbering));
    eval::varSet("MEMDZDAT", Value(false));
    ASSERT_TRUE(session::FKVARSAVE(session::PATHMEM("00_FIN"), "mem*"));
  }
  // A posting of a document and position on the 5th of the period's month.
  static Posting line(const std::string& mm, const std::string& dz, int lp, const std::string& nrdow, int poz,
                      int kol = 1, char side = 'W', double amount = 10) {
    Posting p{mm, dz, lp, nrdow, poz, kol, side};
    p.amount = amount;
    p.dataK = p.dataDow = day(5, std::atoi(mm.c_str()));
    return p;
  }
  // The year's and the month's postings in fresh tables: the indexes of a case
  // before go with them.
  void freshPostings(const std::vector<Posting>& year, const std::vector<Posting>& month) {
    for (const char* f : {"OBRMC.NTX", "OBRMC1.NTX", "OBRMC2.NTX", "OBRROCZ.NTX", "OBRROCZ1.NTX", "OBRROCZ2.NTX",
                          "OBRROCZ3.NTX"})
      std::filesystem::remove(testing::LedgerYear::file(ledger.dataFolder(), f));
    ASSERT_TRUE(data::CREATE_OM());
    ASSERT_TRUE(data::CREATE_OR());
    ledger.postings(true, year);
    ledger.postings(false, month);
  }
  // Rows "MM|DZIENNIK|LP|NRDOW|NR_POZ|KOL_POZ" of a posting table in record order.
  std::vector<std::string> lines(const char* table) {
    std::vector<std::string> out;
    for (const auto& r : rows(ledger.dataFolder(), table, {"MM", "DZIENNIK", "LP", "NRDOW", "NR_POZ", "KOL_POZ"})) {
      std::string s;
      for (std::size_t i = 0; i < r.size(); ++i) s += (i ? "|" : "") + text::trim(r[i]);
      out.push_back(s);
    }
    return out;
  }
};

TEST_F(JournalRuns, BookMonthRenumbering) {
  ledger.postings(true, {line("01", "DZ ", 4, "A", 1), line("02", "DZ ", 7, "B", 1), line("01", "KP ", 9, "K", 1)});
  std::vector<Posting> month = {line("03", "DZ ", 40, "D2", 1), line("03", "DZ ", 41, "D1", 1),
                                line("03", "DZ ", 42, "D1", 1, 2), line("03", "DZ ", 77, "D3", 1),
                                line("03", "KP ", 5, "K1", 1), line("04", "DZ ", 50, "E1", 1)};
  month[3].trans = "0";  // never numbered, never counted
  ledger.postings(false, month);
  struct Case {
    const char* numbering;
    std::vector<std::string> expected;
  } cases[] = {
      {"M", {"03|DZ|2|D2|1|1", "03|DZ|1|D1|1|1", "03|DZ|1|D1|1|2", "03|DZ|77|D3|1|1", "03|KP|1|K1|1|1",
             "04|DZ|50|E1|1|1"}},
      {"R", {"03|DZ|9|D2|1|1", "03|DZ|8|D1|1|1", "03|DZ|8|D1|1|2", "03|DZ|77|D3|1|1", "03|KP|10|K1|1|1",
             "04|DZ|50|E1|1|1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbering);
    settings("03", c.numbering);
    ASSERT_TRUE(PRZ_DZ_MIES(false));
    EXPECT_EQ(lines("OBRMC.DBF"), c.expected);
  }
  // The month's postings are left with their standard indexes built again.
  EXPECT_TRUE(has(ledger.dataFolder(), "OBRMC2.NTX"));
  // Asked, "Rezygnacja" changes nothing.
  answers = {1};
  EXPECT_FALSE(PRZ_DZ_MIES(true));
  ASSERT_FALSE(alerts.empty());
  EXPECT_NE(alerts.back().find("Przenumerowanie dzienników działa na zbiorze"_cp), std::string::npos);
}

// Numbered through the year, each journal of the book month's lines goes on
// from its last line in the year's postings, wherever in them that line stands
// (after the first lines of every journal the month names, or not at all: a
// journal the year lacks starts from 1).
TEST_F(JournalRuns, BookMonthJournalsGoOnFromTheirLastLineInTheYear) {
  const std::vector<Posting> year = {line("01", "DZ ", 4, "A", 1), line("01", "KP ", 9, "K", 1),
                                     line("02", "DZ ", 7, "B", 1), line("02", "KP ", 12, "L", 1),
                                     line("02", "RK ", 3, "R", 1)};
  struct Case {
    const char* what;
    std::vector<Posting> month;
    std::vector<std::string> expected;
  } cases[] = {
      {"journals the year names first at its top",
       {line("03", "DZ ", 0, "D1", 1), line("03", "KP ", 0, "K1", 1), line("04", "DZ ", 50, "E1", 1)},
       {"03|DZ|8|D1|1|1", "03|KP|13|K1|1|1", "04|DZ|50|E1|1|1"}},
      {"a journal the year lacks",
       {line("03", "DZ ", 0, "D1", 1), line("03", "XX ", 0, "X1", 1), line("03", "XX ", 0, "X2", 1)},
       {"03|DZ|8|D1|1|1", "03|XX|1|X1|1|1", "03|XX|2|X2|1|1"}},
      {"no line of the book month",
       {line("04", "DZ ", 50, "E1", 1)},
       {"04|DZ|50|E1|1|1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(freshPostings(year, c.month));
    settings("03", "R");
    alerts.clear();
    ASSERT_TRUE(PRZ_DZ_MIES(false));
    EXPECT_EQ(lines("OBRMC.DBF"), c.expected);
    EXPECT_EQ(lines("OBRROCZ.DBF"), (std::vector<std::string>{"01|DZ|4|A|1|1", "01|KP|9|K|1|1", "02|DZ|7|B|1|1",
                                                               "02|KP|12|L|1|1", "02|RK|3|R|1|1"}));
  }
}

TEST_F(JournalRuns, EveryModeOverOneYear) {
  struct Case {
    const char* what;
    int mode;
    std::vector<Posting> year, month;
    std::vector<std::string> yearAfter, monthAfter;
  } cases[] = {
      {"monthly: every journal of every period from 1",
       2,
       {line("01", "DZ ", 0, "A", 1), line("01", "DZ ", 0, "A", 1, 2), line("01", "DZ ", 0, "B", 1),
        line("02", "DZ ", 0, "C", 1)},
       {line("03", "DZ ", 0, "D", 1), line("03", "DZ ", 0, "D", 2)},
       {"01|DZ|1|A|1|1", "01|DZ|1|A|1|2", "01|DZ|2|B|1|1", "02|DZ|1|C|1|1"},
       {"03|DZ|1|D|1|1", "03|DZ|2|D|2|1"}},
      {"yearly: a journal's numbers run through the year",
       0,
       {line("01", "DZ ", 0, "A", 1), line("01", "DZ ", 0, "B", 1), line("02", "DZ ", 0, "C", 1),
        line("01", "KP ", 0, "K", 1)},
       {line("03", "DZ ", 0, "D", 1), line("03", "KP ", 0, "L", 1)},
       {"01|DZ|1|A|1|1", "01|DZ|2|B|1|1", "02|DZ|3|C|1|1", "01|KP|1|K|1|1"},
       {"03|DZ|4|D|1|1", "03|KP|2|L|1|1"}},
      {"positions 5, 5, 6, 6 become 1 to 4; a document from position 1 is kept",
       1,
       {},
       {line("03", "DZ ", 1, "A", 5, 1), line("03", "DZ ", 1, "A", 5, 2), line("03", "DZ ", 2, "A", 6, 1),
        line("03", "DZ ", 2, "A", 6, 2), line("03", "DZ ", 3, "B", 1, 1), line("03", "DZ ", 3, "B", 1, 2)},
       {},
       {"03|DZ|1|A|1|1", "03|DZ|1|A|2|1", "03|DZ|2|A|3|1", "03|DZ|2|A|4|1", "03|DZ|3|B|1|1", "03|DZ|3|B|1|2"}},
      {"the conversion gives lines without a journal the general journal",
       3,
       {line("01", "   ", 0, "A", 0), line("01", "   ", 0, "A", 0)},
       {},
       {"01|DZ|1|A|1|1", "01|DZ|2|A|2|1"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(freshPostings(c.year, c.month));
    for (const auto& a : alerts) ADD_FAILURE() << text::toUtf8(a);
    alerts.clear();
    ASSERT_TRUE(PRZEN_DZ("", true, c.mode));
    for (const auto& a : alerts) ADD_FAILURE() << text::toUtf8(a);
    EXPECT_EQ(lines("OBRROCZ.DBF"), c.yearAfter);
    EXPECT_EQ(lines("OBRMC.DBF"), c.monthAfter);
    EXPECT_EQ(xbase::workspace().find("OBRMC"), nullptr);
  }
}

// A year renumbered again writes only the lines whose number moves; a number
// stored otherwise than the run writes it (left-aligned, zero-led, wider than
// the field, blank) is written as a line of a first run gets it, the lines of
// a document share it, and a line left out of the journals keeps its own.
TEST_F(JournalRuns, TheYearRenumberedAgainEndsAsAFirstRunLeavesIt) {
  std::vector<Posting> year = {line("01", "DZ ", 0, "A", 1), line("01", "DZ ", 0, "A", 1, 2), line("01", "DZ ", 0, "B", 1),
                               line("02", "DZ ", 0, "C", 1), line("02", "DZ ", 0, "E", 1), line("01", "KP ", 0, "K", 1)};
  year[4].trans = "0";
  const std::vector<std::string> numbered = {"     1", "     1", "     2", "     3", "", "     1"};
  auto lps = [&] {
    std::vector<std::string> out;
    for (const auto& r : rows(ledger.dataFolder(), "OBRROCZ.DBF", {"LP"})) out.push_back(r[0]);
    return out;
  };
  ledger.postings(true, year);
  ASSERT_TRUE(PRZEN_DZ("", true, 0));
  std::vector<std::string> first = lps();
  ASSERT_EQ(first.size(), numbered.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (numbered[i].empty()) continue;
    EXPECT_EQ(first[i], numbered[i]) << i;
  }
  // Numbers written by hand the odd ways, then the year renumbered once more.
  {
    xbase::Workspace ws;
    xbase::Area& a = ws.use(testing::LedgerYear::file(ledger.dataFolder(), "OBRROCZ.DBF"), {.share = xbase::Share::Exclusive});
    const char* odd[] = {"1", "000001", nullptr, "9999999", nullptr, ""};
    for (uint32_t r = 1; r <= 6; ++r)
      if (odd[r - 1]) {
        a.goTo(r);
        a.put("LP", Value(odd[r - 1]));
      }
    a.commit();
    ws.closeAll();
  }
  ASSERT_TRUE(PRZEN_DZ("", true, 0));
  for (const auto& a : alerts) ADD_FAILURE() << text::toUtf8(a);
  EXPECT_EQ(lps(), first);
}

// A run deletes before its first write only the standard indexes whose keys
// read a field it writes, and at the end builds again only what is missing: an
// index whose key it left alone is the same file afterwards (its old time
// kept). Every order then finds every line under the line's own key. The
// choice to delete the indexes deletes every one.
TEST_F(JournalRuns, OnlyTheIndexesOverTheWrittenFieldsAreBuiltAgain) {
  const std::vector<std::string> all = {"OBRMC.NTX",   "OBRMC1.NTX",   "OBRMC2.NTX",  "OBRROCZ.NTX",
                                        "OBRROCZ1.NTX", "OBRROCZ2.NTX", "OBRROCZ3.NTX"};
  auto path = [&](const std::string& f) { return testing::LedgerYear::file(ledger.dataFolder(), f); };
  struct Case {
    const char* what;
    int mode;
    bool twice;  // the run once before, its result the starting point
    int choice;  // 0: automatic, else the answer to "Wybierz:"
    std::vector<Posting> year, month;
    std::vector<std::string> kept;  // the index files left as they were
  } cases[] = {
      {"yearly numbers: the orders over the document stay",
       0, false, 0,
       {line("01", "DZ ", 0, "A", 1), line("02", "DZ ", 0, "B", 1), line("01", "KP ", 0, "K", 1)},
       {line("03", "DZ ", 0, "D", 1)},
       {"OBRMC1.NTX", "OBRROCZ1.NTX"}},
      {"a year numbered already: nothing written, nothing built",
       0, true, 0,
       {line("01", "DZ ", 0, "A", 1), line("02", "DZ ", 0, "B", 1)},
       {line("03", "DZ ", 0, "D", 1)},
       all},
      {"monthly numbers where only the month's lines move",
       2, false, 0,
       {line("01", "DZ ", 1, "A", 1), line("02", "DZ ", 1, "B", 1)},
       {line("03", "DZ ", 7, "D", 1)},
       {"OBRMC1.NTX", "OBRROCZ.NTX", "OBRROCZ1.NTX", "OBRROCZ2.NTX", "OBRROCZ3.NTX"}},
      {"lines without a journal get positions of their own: the year's orders all built",
       0, false, 0,
       {line("01", "   ", 0, "A", 0), line("01", "DZ ", 0, "B", 1)},
       {line("03", "DZ ", 0, "D", 1)},
       {"OBRMC1.NTX"}},
      {"positions renumbered: the order over the accounts stays",
       1, false, 0,
       {},
       {line("03", "DZ ", 1, "A", 5, 1), line("03", "DZ ", 1, "A", 5, 2), line("03", "DZ ", 2, "A", 6, 1)},
       {"OBRMC.NTX", "OBRROCZ.NTX"}},
      {"the indexes deleted at the user's choice",
       0, false, 2,
       {line("01", "DZ ", 0, "A", 1)},
       {line("03", "DZ ", 0, "D", 1)},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& f : all) std::filesystem::remove(path(f));
    ASSERT_TRUE(data::CREATE_OM());
    ASSERT_TRUE(data::CREATE_OR());
    ledger.postings(true, c.year);
    ledger.postings(false, c.month);
    if (c.twice) {
      ASSERT_TRUE(PRZEN_DZ("", true, c.mode));
    }
    // Every index file dated long ago: one built anew is dated now.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (const std::string& f : all) {
      ASSERT_TRUE(os::exists(path(f))) << f;
      std::filesystem::last_write_time(path(f), old);
    }
    alerts.clear();
    frontend.onChoose = [&](const std::string&, const std::vector<std::string>&, int) { return c.choice; };
    ASSERT_TRUE(PRZEN_DZ("", c.choice == 0, c.mode));
    frontend.onChoose = nullptr;
    for (const auto& a : alerts) ADD_FAILURE() << text::toUtf8(a);
    for (const std::string& f : all) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), f) != c.kept.end();
      if (c.choice == 2) {
        EXPECT_FALSE(os::exists(path(f))) << f;
        continue;
      }
      ASSERT_TRUE(os::exists(path(f))) << f;
      EXPECT_EQ(std::filesystem::last_write_time(path(f)) == old, kept) << f;
    }
    if (c.choice == 2) continue;
    // Each order finds each line under the line's key as it is now.
    for (bool yearTable : {true, false}) {
      SCOPED_TRACE(yearTable ? "OBRROCZ" : "OBRMC");
      ASSERT_TRUE(yearTable ? data::OPENOR() : data::OPENOM());
      xbase::Area& a = *xbase::workspace().find(yearTable ? "OBRROCZ" : "OBRMC");
      for (int order = 1; order <= a.orderCount(); ++order) {
        const xbase::Expression key = xbase::compileExpression(a.orderKey(order));
        std::vector<std::pair<uint32_t, std::string>> keys;
        a.setOrder(0);
        for (a.goTop(); !a.eof(); a.skip()) keys.push_back({a.recno(), a.evalHere(key).text()});
        a.setOrder(order);
        long walked = 0;
        for (a.goTop(); !a.eof(); a.skip()) ++walked;
        EXPECT_EQ(walked, long(keys.size())) << "order " << order;
        for (const auto& [recno, k] : keys) {
          EXPECT_TRUE(a.seek(Value(k))) << "order " << order << " record " << recno << " key " << k;
          EXPECT_EQ(a.evalHere(key).text(), k) << "order " << order;
        }
      }
      xbase::workspace().close(a.number());
    }
    for (const auto& a : alerts) ADD_FAILURE() << text::toUtf8(a);
  }
}

// A year renumbered again over lines whose numbers were changed by hand here
// and there (next to each other, a few hundred records apart, at the ends of
// the table, on both sides of a megabyte): the file ends byte for byte as the
// first run left it, but for a deleted line and a line left out of the
// journals between them, which keep what was written into them.
TEST_F(JournalRuns, LinesRenumberedHereAndThereLeaveEveryOtherByteAsItWas) {
  const char* journals[] = {"DZ ", "KP ", "WB "};
  std::vector<Posting> year;
  for (int i = 0; i < 13000; ++i) {
    const int doc = i / 2, period = 1 + doc % 11;
    Posting p = line((period < 10 ? "0" : "") + std::to_string(period), journals[doc % 3], 0, "D" + std::to_string(doc), 1,
                     1 + i % 2);
    if (i == 901) p.trans = "0";
    year.push_back(p);
  }
  ledger.postings(true, year);
  const std::string file = testing::LedgerYear::file(ledger.dataFolder(), "OBRROCZ.DBF");
  auto bytes = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  ASSERT_TRUE(PRZEN_DZ("", true, 0));
  std::string expected = bytes();
  std::size_t header = 0, length = 0;
  {
    xbase::Workspace ws;
    xbase::Area& a = ws.use(file, {.share = xbase::Share::Exclusive});
    const char* odd[] = {"1", "", "000001", "9999999", "     0"};
    int k = 0;
    for (uint32_t r : {1u, 2u, 901u, 902u, 903u, 904u, 6000u, 6001u, 6002u, 7200u, 12999u, 13000u}) {
      a.goTo(r);
      a.put("LP", Value(odd[k++ % 5]));
    }
    // The second line of a position: the numbers of the others stay.
    a.goTo(904);
    a.deleteRecord();
    a.commit();
    header = std::size_t(a.dbf()->headerLength());
    length = std::size_t(a.dbf()->recordLength());
    ws.closeAll();
  }
  // The deleted line and the line left out keep the bytes written into them.
  const std::string changed = bytes();
  for (uint32_t r : {902u, 904u})
    expected.replace(header + (r - 1) * length, length, changed.substr(header + (r - 1) * length, length));
  ASSERT_NE(changed, expected);
  ASSERT_TRUE(PRZEN_DZ("", true, 0));
  for (const auto& a : alerts) ADD_FAILURE() << text::toUtf8(a);
  const std::string after = bytes();
  ASSERT_EQ(after.size(), expected.size());
  for (std::size_t at = 0; at < after.size(); ++at)
    if (after[at] != expected[at]) {
      ADD_FAILURE() << "first difference in record " << (at < header ? 0 : (at - header) / length + 1) << " at byte " << at << ": " << after.substr(at - 10, 30) << " / " << expected.substr(at - 10, 30);
      break;
    }
}

// The lines are numbered in the work order's collation, not in byte order: a
// Polish letter right after its base letter, lower case after upper, a blank
// date first, lines of equal keys by record number (a position met again takes
// a number of its own). A line another station appended after the indexes were
// built is numbered in its place. In a later period a line of no journal whose
// number is right already still gets the general journal. Read back by
// python-dbf.
TEST_F(JournalRuns, LinesAreNumberedInTheWorkOrdersCollation) {
  int rc = 0;
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  std::string script = root.write("lp.py",
      "import dbf, sys\n"
      "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
      "t.open(dbf.READ_ONLY)\n"
      "print(' '.join('%s:%s' % (r.dziennik.strip(), r.lp.strip()) for r in t))\n"
      "t.close()\n");
  auto numbers = [&] {
    return zux::testing::runCommand(
        "/usr/bin/python3 " + script + " " + testing::LedgerYear::file(ledger.dataFolder(), "OBRROCZ.DBF") + " 2>&1", &rc);
  };
  auto dated = [](const std::string& nrdow, int dayOfMonth, int poz = 1) {
    Posting p = line("01", "DZ ", 0, nrdow, poz);
    p.dataDow = dayOfMonth ? day(dayOfMonth, 1) : eval::Date();
    return p;
  };
  struct Case {
    const char* what;
    int mode;
    std::vector<Posting> year;
    std::string numbered;  // journal:LP of each record, as python-dbf reads them
  } cases[] = {
      {"yearly: collation, blank date, equal keys, another station's line",
       0,
       {dated("B", 5), dated("Ą"_cp, 5), dated("A", 5), dated("a", 5), dated("C", 0), dated("Z", 4, 2),
        dated("Z", 4, 1), dated("Z", 4, 2), dated("Ż"_cp, 4), dated("Ź"_cp, 4)},
       "DZ:10 DZ:9 DZ:7 DZ:11 DZ:1 DZ:2 DZ:3 DZ:4 DZ:6 DZ:5 DZ:8\n"},
      {"monthly: a later period's line of no journal already numbered 1",
       2,
       {line("01", "DZ ", 0, "A", 1), line("02", "   ", 1, "B", 1)},
       "DZ:1 DZ:1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(data::CREATE_OR());
    ledger.postings(true, c.year);
    if (c.mode == 0) {
      // Another station's line, appended with the standard indexes left behind.
      xbase::Workspace ws;
      xbase::Area& a = ws.use(testing::LedgerYear::file(ledger.dataFolder(), "OBRROCZ.DBF"), {.share = xbase::Share::Shared});
      Posting p = dated("AB", 5);
      ASSERT_TRUE(a.append());
      a.put("MM", Value(p.mm));
      a.put("DZIENNIK", Value(p.journal));
      a.put("NRDOW", Value(p.nrdow));
      a.put("NR_POZ", Value(p.nrPoz));
      a.put("KOL_POZ", Value(p.kolPoz));
      a.put("DATA_DOW", Value(p.dataDow));
      a.put("TRANS", Value(p.trans));
      a.commit();
      ws.closeAll();
    }
    alerts.clear();
    ASSERT_TRUE(PRZEN_DZ("", true, c.mode));
    for (const auto& a : alerts) ADD_FAILURE() << text::toUtf8(a);
    EXPECT_EQ(numbers(), c.numbered);
    EXPECT_EQ(rc, 0);
  }
}

// The run reads the lines' own bytes: a deleted line is neither numbered nor
// counted, and a date whose stored bytes are no date is the blank date, first in
// its journal, as the work order's key reads it.
TEST_F(JournalRuns, DeletedLinesAndUnreadableDatesInTheYearlyRun) {
  auto dated = [](const std::string& nrdow, int dayOfMonth) {
    Posting p = line("01", "DZ ", 0, nrdow, 1);
    p.dataDow = day(dayOfMonth, 1);
    return p;
  };
  ledger.postings(true, {dated("B", 5), dated("A", 5), dated("C", 5), dated("A", 6), dated("D", 7)});
  const std::string file = testing::LedgerYear::file(ledger.dataFolder(), "OBRROCZ.DBF");
  std::size_t at = 0;
  {
    xbase::Workspace ws;
    xbase::Area& a = ws.use(file, {.share = xbase::Share::Exclusive});
    a.goTo(2);
    a.deleteRecord();
    a.commit();
    const xbase::Dbf& t = *a.dbf();
    at = std::size_t(t.headerLength()) + 2 * std::size_t(t.recordLength()) +
         std::size_t(t.fields()[std::size_t(a.fieldPos("DATA_DOW") - 1)].offset);
    ws.closeAll();
  }
  {
    // Another program's bytes in the third line's date.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(at));
    f.write("2026X105", 8);
  }
  ASSERT_TRUE(PRZEN_DZ("", true, 0));
  for (const auto& a : alerts) ADD_FAILURE() << text::toUtf8(a);
  std::vector<std::string> lps;
  {
    xbase::Workspace ws;
    xbase::ShowDeleted all(ws);
    xbase::Area& a = ws.use(file, {.share = xbase::Share::Shared, .readOnly = true});
    for (a.goTop(); !a.eof(); a.skip()) lps.push_back((a.deleted() ? "*" : "") + text::trim(a.get("LP").text()));
    ws.closeAll();
  }
  EXPECT_EQ(lps, (std::vector<std::string>{"2", "*", "1", "3", "4"}));
}

// Documents named with many different letters at every place (Polish ones and
// lower case among them), on many days, some repeated: more variety than the
// run's sort numbers in one word, so the rest of the key decides between equal
// leading parts. The lines are numbered exactly in the collation of their keys,
// lines of one document and position sharing their number.
TEST_F(JournalRuns, VariedDocumentNamesAreNumberedInTheirKeysCollation) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"_cp + "ĄąĆćŹźŻż"_cp;
  std::vector<Posting> year;
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int i = 0; i < 300; ++i) {
    std::string doc;
    for (int j = 0; j < 10; ++j) doc += letters[next() % letters.size()];
    eval::Date date = day(int(next() % 28) + 1, 1);
    if (i % 9 == 8) doc = year[next() % year.size()].nrdow;  // a document met again
    if (i % 9 == 7) {
      // The line before's document and day but for a last letter before its own.
      doc = year.back().nrdow;
      doc.back() = '0';
      date = year.back().dataDow;
    }
    Posting p = line("01", "DZ ", 0, doc, 1);
    p.dataDow = date;
    year.push_back(p);
  }
  ledger.postings(true, year);
  ASSERT_TRUE(PRZEN_DZ("", true, 0));
  for (const auto& a : alerts) ADD_FAILURE() << text::toUtf8(a);
  // The model: the keys (date and document as stored) in collation order,
  // equal keys by record; the number moves on where the document changes.
  const auto stored = rows(ledger.dataFolder(), "OBRROCZ.DBF", {"DATA_DOW", "NRDOW", "LP"});
  ASSERT_EQ(stored.size(), year.size());
  std::vector<std::size_t> order(stored.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto key = [&](std::size_t i) { return stored[i][0] + stored[i][1]; };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const std::string a = key(x), b = key(y);
    return xbase::collateN(a.data(), b.data(), a.size()) < 0;
  });
  std::vector<std::string> expected(stored.size()), got(stored.size());
  int n = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || stored[order[k]][1] != stored[order[k - 1]][1]) ++n;
    expected[order[k]] = std::to_string(n);
  }
  for (std::size_t i = 0; i < stored.size(); ++i) got[i] = text::trim(stored[i][2]);
  EXPECT_EQ(got, expected);
}

TEST_F(JournalRuns, RecountThenCheckAgreesWithAnIndependentSum) {
  ledger.postings(true, {line("01", "DZ ", 1, "A", 1, 1, 'W', 100.10), line("01", "DZ ", 1, "A", 1, 2, 'M', 100.10),
                         line("02", "KP ", 1, "B", 1, 1, 'W', 0.20), line("02", "KP ", 1, "B", 1, 2, 'M', 0.20)});
  std::vector<Posting> month = {line("03", "XX ", 1, "C", 1, 1, 'W', 5.55), line("03", "XX ", 1, "C", 1, 2, 'M', 5.55),
                                line("03", "DZ ", 1, "D", 1, 1, 'W', 1)};
  month.back().trans = "0";  // not summed
  ledger.postings(false, month);
  ASSERT_TRUE(PRZEN_DZ("", true, 4));
  auto journals = rows(ledger.dataFolder(), "RDZIENN.DBF", {"DZIENNIK", "NAZWAD"});
  EXPECT_EQ(journals.back(), (std::vector<std::string>{"XX ", text::padRight("DZIENNIK NIEZNANY", int(journals.back()[1].size()))}));
  std::vector<TdzRow> tdz;
  ASSERT_TRUE(PRZEN_DZ("", true, 5, &tdz));
  // DZ 01, KP 02, DZ 03 (its only line not counted), XX 03: a debit and a credit row each.
  ASSERT_EQ(tdz.size(), 8u);
  for (const TdzRow& r : tdz) EXPECT_EQ(r.difference, "             0.00") << r.line;
  EXPECT_EQ(tdz[0].key, "DZ 01WN");
  EXPECT_EQ(tdz[1].key, "DZ 01_MA");
  EXPECT_EQ(tdz[0].line, "DZ  01 WN            100.10            100.10              0.00");

  int rc = 0;
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  std::string script = root.write("sums.py",
      "import dbf, sys\n"
      "from decimal import Decimal\n"
      "sums = {}\n"
      "for name in sys.argv[2:]:\n"
      "    t = dbf.Table(name, codepage='cp852')\n"
      "    t.open(dbf.READ_ONLY)\n"
      "    for r in t:\n"
      "        if r.trans.strip() == '0': continue\n"
      "        k = (r.dziennik.strip(), int(r.mm), r.str.strip() == 'W')\n"
      "        sums[k] = sums.get(k, Decimal(0)) + Decimal(str(r.wartosc))\n"
      "    t.close()\n"
      "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
      "t.open(dbf.READ_ONLY)\n"
      "bad = 0\n"
      "for r in t:\n"
      "    for m in range(1, 15):\n"
      "        for wn in (True, False):\n"
      "            stored = Decimal(str(r['mies%s%02d' % ('wn' if wn else 'ma', m)] or 0)).quantize(Decimal('0.01'))\n"
      "            want = sums.get((r.dziennik.strip(), m, wn), Decimal(0)).quantize(Decimal('0.01'))\n"
      "            if stored != want:\n"
      "                print(r.dziennik, m, wn, stored, want); bad += 1\n"
      "print('bad', bad)\n");
  std::string out = zux::testing::runCommand(
      "/usr/bin/python3 " + script + " " + testing::LedgerYear::file(ledger.dataFolder(), "RDZIENN.DBF") + " " +
          testing::LedgerYear::file(ledger.dataFolder(), "OBRROCZ.DBF") + " " +
          testing::LedgerYear::file(ledger.dataFolder(), "OBRMC.DBF") + " 2>&1",
      &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "bad 0\n");
}

// A month's postings table created anew while its old index files stay: the
// open finds them stale, says so and builds them again over the new table.
TEST_F(JournalRuns, APostingsTableMadeAnewOverItsOldIndexesOpensWithThemRebuilt) {
  ledger.postings(false, {line("03", "DZ ", 1, "A", 1), line("03", "DZ ", 2, "B", 1), line("03", "KP ", 1, "C", 1)});
  ASSERT_TRUE(has(ledger.dataFolder(), "OBRMC2.NTX"));
  ASSERT_TRUE(data::CREATE_OM());
  alerts.clear();
  ledger.postings(false, {line("03", "KP ", 7, "Z", 1)});
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts[0].rfind("Uszkodzony lub nieaktualny indeks zbioru"_cp, 0), 0u) << text::toUtf8(alerts[0]);
  EXPECT_EQ(lines("OBRMC.DBF"), std::vector<std::string>{"03|KP|7|Z|1|1"});
  ASSERT_TRUE(data::OPENOM());
  xbase::Area& m = *xbase::workspace().find("OBRMC");
  for (int n = 1; n <= m.orderCount(); ++n) EXPECT_TRUE(m.checkIndex(n).ok) << m.checkIndex(n).problem;
  m.setOrder(3);
  m.goTop();
  EXPECT_EQ(m.recno(), 1u);
  m.skip();
  EXPECT_TRUE(m.eof());
}

// The periodic-operations menu's entry renumbers the book month after its
// question: "Rezygnacja" leaves the lines, "Przenumerowanie" numbers them.
TEST_F(JournalRuns, BookMonthRenumberingFromTheMenuAfterItsQuestion) {
  ledger.postings(false, {line("03", "DZ ", 40, "D1", 1), line("03", "DZ ", 41, "D2", 1)});
  ledger.postings(true, {});  // the year's postings brought to their template
  ui::test::Snapshots snaps;
  snaps.install();
  console::setInputEndedHandler([]() -> int { return console::K_ESC; });
  struct Case {
    int answer;
    std::vector<std::string> after;
  } cases[] = {{1, {"03|DZ|40|D1|1|1", "03|DZ|41|D2|1|1"}}, {2, {"03|DZ|1|D1|1|1", "03|DZ|2|D2|1|1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    alerts.clear();
    buttonSets.clear();
    answers = {c.answer};
    console::headless()->script(console::parseKeyScript(std::string(ui::test::kSnap) + "5{Esc}"));
    FKPRZE(2, false, 0, 0, 0);
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts[0], "Przenumerowanie dzienników działa na zbiorze; obrotów miesięcznych.; Funkcja powoduje indeksowanie zbiorów."_cp);
    EXPECT_EQ(buttonSets[0], (std::vector<std::string>{"Rezygnacja", "Przenumerowanie"}));
    EXPECT_EQ(lines("OBRMC.DBF"), c.after);
  }
  ASSERT_FALSE(snaps.shots.empty());
  std::string shown;
  for (const auto& r : snaps.shots[0]) shown += r + "\n";
  EXPECT_NE(shown.find("5 Przenumerowanie dzienników obr. mies."_cp), std::string::npos) << text::toUtf8(shown);
}

// The numbering-mode dialog: two radio buttons over the setting; the choice
// confirmed is saved in the settings file, Esc keeps it.
TEST_F(JournalRuns, TheNumberingModeDialog) {
  ui::test::Snapshots snaps;
  snaps.install();
  console::setInputEndedHandler([]() -> int { return console::K_ESC; });
  struct Case {
    const char* what;
    const char* before;
    std::string keys;
    bool yearly;
    const char* saved;
  } cases[] = {
      {"monthly to yearly", "M", "{Down}{Space}" + std::string(ui::test::kSnap) + "{Enter}", true, "R"},
      {"yearly to monthly", "R", "{Space}{Down}{Enter}", false, "M"},
      {"Esc keeps the setting", "R", "{Space}{Esc}", true, "R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings("03", c.before);
    console::headless()->script(console::parseKeyScript(c.keys));
    alerts.clear();
    EXPECT_EQ(UST_NUM(), c.yearly);
    EXPECT_TRUE(alerts.empty()) << text::toUtf8(alerts.front());
    eval::varSet("MEMNUMDZ", Value("?"));
    session::FKVARLOAD(session::PATHMEM("00_FIN"));
    EXPECT_EQ(eval::varValue("MEMNUMDZ")->text(), c.saved);
  }
  ASSERT_EQ(snaps.shots.size(), 1u);
  std::string shown;
  for (const auto& r : snaps.shots[0]) shown += r + "\n";
  EXPECT_NE(shown.find("ZMIANA SPOSOBU NUMERACJI DZIENNIKÓW"_cp), std::string::npos) << text::toUtf8(shown);
  EXPECT_NE(shown.find("( ) Numeracja w ramach miesiąca"_cp), std::string::npos) << text::toUtf8(shown);
  EXPECT_NE(shown.find("(*) Numeracja w ramach roku"), std::string::npos) << text::toUtf8(shown);
}

}  // namespace
}  // namespace zux::booking::test
