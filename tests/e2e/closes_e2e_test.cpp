// The month close and the year close in the real zux on a demo installation,
// reached through "5 Operacje okresowe" with a key script; the tables are read
// back by an independent reader (Debian's python3-dbf).
#include "booking/ledger_reader.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "data/creation.hpp"
#include "platform/eval/format.hpp"
#include "session/datasets_year.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;
using zux::eval::Value;

namespace {

// "field|field..." per live record of a table, by python3-dbf.
const char* const kRows = R"PY(
import dbf, os, sys
folder, name, fields = sys.argv[1], sys.argv[2].upper(), sys.argv[3].split(',')
for f in os.listdir(folder):
    if f.upper() == name:
        t = dbf.Table(os.path.join(folder, f), codepage='cp852')
        t.open(dbf.READ_ONLY)
        for r in t:
            if not dbf.is_deleted(r):
                out = []
                for x in fields:
                    v = r[x.lower()]
                    out.append(('%.2f' % v) if isinstance(v, float) else str(v).strip())
                print('|'.join(out))
)PY";

class ClosesInZux : public Zux {
 protected:
  fs::path year_;
  int yearNo_ = 0;

  void SetUp() override {
    Zux::SetUp();
    for (auto& e : fs::recursive_directory_iterator(root_.path() / "RV" / "FK"))
      if (e.path().filename() == "FKWZOR.DBF") year_ = e.path().parent_path();
    ASSERT_FALSE(year_.empty());
    yearNo_ = std::stoi(year_.filename().string());
  }

  // The table code on the installation, with the demo data set of the year chosen.
  template <class F>
  void withLedger(F f) {
    zux::os::setRoot(root_.str());
    zux::tools::setUpForDemo();
    ASSERT_TRUE(zux::tools::chooseDemoSet(yearNo_));
    f();
    zux::xbase::workspace().closeAll();
    zux::console::closeConsole();
    zux::os::setRoot("");
  }

  // The book month and the postings of a balanced document per row {mm, debit
  // account, credit account, amount} in the month's or the year's postings, the
  // chart's and the journal's turnovers agreeing with them.
  struct Doc {
    const char* mm;
    const char *debit, *credit;
    double amount;
  };
  void ledger(const std::string& bookMonth, const std::vector<Doc>& month, const std::vector<Doc>& yearDocs) {
    withLedger([&] {
      const std::string fin = zux::data::SETARCH("00_FIN");
      ASSERT_TRUE(zux::session::writeMemEntries(zux::session::settingsFileIn(fin), {{"MEMMM", Value(bookMonth)}}));
      ASSERT_TRUE(zux::session::writeMemEntries(zux::session::controlFileIn(fin), {{"CHK_MM", Value(bookMonth)}}));
      std::map<std::pair<std::string, std::string>, double> turnover;  // (account, "WNmm"/"MAmm")
      int n = 0;
      for (bool inYear : {false, true}) {
        ASSERT_TRUE(inYear ? zux::data::OPENOR(std::nullopt, "P") : zux::data::OPENOM(std::nullopt, "P"));
        zux::xbase::Area& a = *zux::xbase::workspace().find(inYear ? "OBRROCZ" : "OBRMC");
        for (const Doc& d : inYear ? yearDocs : month) {
          ++n;
          for (int side = 0; side < 2; ++side) {
            ASSERT_TRUE(a.append());
            a.put("MM", Value(d.mm));
            a.put("DZIENNIK", Value("DZ "));
            a.put("NRDOW", Value("FV/" + std::to_string(n)));
            a.put("LP", Value(zux::text::padLeft(std::to_string(n), 6)));
            a.put("NR_POZ", Value(1.0));
            a.put("KOL_POZ", Value(double(side + 1)));
            a.put("STR", Value(side ? "M" : "W"));
            a.put("KONTO", Value(side ? d.credit : d.debit));
            a.put("WARTOSC", Value(d.amount));
            a.put("TRANS", Value("1"));
            a.put("TRESC", Value("Dokument"));
            a.put("DATA_K", Value(zux::eval::makeDate(yearNo_, std::stoi(d.mm), 10)));
            a.commit();
            a.unlock();
            turnover[{side ? d.credit : d.debit, std::string(side ? "MA" : "WN") + d.mm}] += d.amount;
          }
        }
      }
      ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "P"));
      zux::xbase::Area& k = *zux::xbase::workspace().find("KSO");
      k.setOrder(1);
      for (const auto& [key, v] : turnover) {
        ASSERT_TRUE(k.seek(Value(key.first))) << key.first;
        ASSERT_TRUE(k.lockRecord(k.recno()));
        k.put(key.second, Value(k.get(key.second).number() + v));
        k.commit();
        k.unlock();
      }
      ASSERT_TRUE(zux::data::OPENRDZN("P"));
      zux::xbase::Area& j = *zux::xbase::workspace().find("RDZN");
      for (j.goTop(); !j.eof() && j.get("DZIENNIK").text() != "DZ "; j.skip()) {
      }
      ASSERT_FALSE(j.eof());
      ASSERT_TRUE(j.lockRecord(j.recno()));
      for (const auto& [key, v] : turnover) {
        std::string f = "MIES" + key.second;
        j.put(f, Value(j.get(f).number() + v));
      }
      j.commit();
      j.unlock();
    });
  }

  std::string reader(const fs::path& folder) { return zux::booking::test::readLedger(root_, folder.string()); }
  std::vector<std::string> rows(const fs::path& folder, const char* table, const char* fields) {
    int rc = 0;
    std::string script = root_.write("rows.py", kRows);
    std::string out = zux::testing::runCommand("/usr/bin/python3 " + script + " '" + folder.string() + "' " + table +
                                                   " " + fields + " 2>&1",
                                               &rc);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::string setting(const fs::path& file, const char* name) {
    auto entries = zux::eval::readMemFile(file.string());
    if (entries)
      for (const zux::eval::MemEntry& e : *entries)
        if (zux::eval::upper(e.name) == name) return e.value.isText() ? e.value.text() : "?";
    return {};
  }
  fs::path settingsFile() { return findNoCase("FKMEM.MEM"); }
  bool pythonDbf() { return !reader(year_).empty(); }
};

TEST_F(ClosesInZux, TheMonthCloseMovesTheBookMonthIntoTheYear) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  // March the book month; April already open with a document of its own.
  ledger("03", {{"03", "100", "700", 150}, {"03", "201", "700", 80.5}, {"04", "100", "700", 10}},
         {{"02", "100", "700", 20}});
  // "5 Operacje okresowe", "1 Koniec miesiąca": "Zamknięcie", the new book month
  // April, the closing notice.
  EXPECT_EQ(run("ADMIN{Enter}51{Enter}{Down}{Enter}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("5 Operacje okresowe")) << dump();
  EXPECT_EQ(reader(year_), "counts OBRMC=2 KOSZTY=0 ROZLICZ=0 NOWEKONT=0 DEFPLK=12 KSO=12\n") << dump();
  EXPECT_EQ(rows(year_, "OBRROCZ.DBF", "MM"), (std::vector<std::string>{"02", "02", "03", "03", "03", "03"}));
  EXPECT_EQ(rows(year_, "OBRMC.DBF", "MM,LP"), (std::vector<std::string>{"04|1", "04|1"}));
  EXPECT_EQ(setting(settingsFile(), "MEMMM"), "04");
}

TEST_F(ClosesInZux, TheYearCloseAnsweredThroughItsQuestionsArchivesTheYearAndOpensTheNext) {
  ASSERT_FALSE(startUpMissing()) << errors();
  if (!pythonDbf()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  ledger("12", {}, {{"03", "100", "700", 150}, {"07", "700", "201", 80}});
  // "5 Operacje okresowe", "2 Koniec roku": "Zamknięcie", "TAK" to the new year,
  // no closing-balance printout, opening balances "TAK", the notices, no
  // opening-balance printout, the closing notice.
  EXPECT_EQ(run("ADMIN{Enter}52{Right}{Enter}{Right}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("5 Operacje okresowe")) << dump();
  const std::string start = std::to_string(yearNo_) + "01";
  fs::path archive;
  for (auto& e : fs::recursive_directory_iterator(root_.path() / "RV"))
    if (e.is_directory() && e.path().filename() == start) archive = e.path();
  ASSERT_FALSE(archive.empty()) << dump();
  EXPECT_TRUE(fs::exists(archive / "fkarch.mem"));
  // The archive holds the year as it was, with its turnovers and book month 13.
  EXPECT_EQ(reader(archive), "counts OBRMC=0 KOSZTY=0 ROZLICZ=0 NOWEKONT=0 DEFPLK=12 KSO=12\n");
  EXPECT_EQ(rows(archive, "OBRROCZ.DBF", "MM").size(), 4u);
  EXPECT_EQ(setting(archive / "FKMEM.MEM", "MEMMM"), "13");
  // The year goes on with the closing balances as opening balances, no turnovers.
  EXPECT_EQ(rows(year_, "OBRROCZ.DBF", "MM").size(), 0u);
  std::vector<std::string> chart = rows(year_, "KSO.DBF", "KONTO,BOWN,BOMA,WN03,MA03,WN07,MA07");
  auto account = [&](const std::string& konto) {
    for (const std::string& r : chart)
      if (r.rfind(konto + "|", 0) == 0) return r;
    return std::string();
  };
  EXPECT_EQ(account("100"), "100|150.00|0.00|0.00|0.00|0.00|0.00");
  EXPECT_EQ(account("201"), "201|0.00|80.00|0.00|0.00|0.00|0.00");
  EXPECT_EQ(account("700"), "700|0.00|70.00|0.00|0.00|0.00|0.00");
  EXPECT_EQ(setting(settingsFile(), "MEMMC"), std::to_string(yearNo_ + 1) + "01");
  EXPECT_EQ(setting(settingsFile(), "MEMMM"), "01");
  EXPECT_EQ(reader(year_), "counts OBRMC=0 KOSZTY=0 ROZLICZ=0 NOWEKONT=0 DEFPLK=12 KSO=12\n");

  // The final close belongs to the archive's thirteenth month: refused here.
  EXPECT_EQ(run("ADMIN{Enter}53"), 0) << errors();
  EXPECT_TRUE(shows("Funkcja Ostateczne zamknięcie roku może"_cp)) << dump();
  EXPECT_TRUE(shows("być wykonana jedynie na 13 miesiącu"_cp)) << dump();
}

}  // namespace
