// The re-booking's writing of pairs into a package, read back by python3-dbf:
// the pair after the document's last position with the amounts reversed and
// booked on the same side; a document that cannot take every pair takes none;
// the source table let go on every way out; the target check.
#include "booking/packages/package.hpp"
#include "data/openers.hpp"
#include "ledger/rebooking.hpp"
#include "ledger_fixture.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "session/module.hpp"

namespace zux::ledger::test {
namespace {

testing::Posting posting(const std::string& mm, int lp, char side, const std::string& konto, double amount) {
  testing::Posting p;
  p.mm = mm;
  p.lp = lp;
  p.nrdow = "D" + std::to_string(lp);
  p.side = side;
  p.konto = code(konto);
  p.amount = amount;
  p.dataK = eval::makeDate(2026, 3, 10);
  p.dataDow = eval::makeDate(2026, 3, 9);
  p.tresc = "Opis " + std::to_string(lp);
  p.user = " 0";
  return p;
}

class Rebooking : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    ledger->postings(false, {posting("03", 1, 'W', "100", 100.00), posting("03", 2, 'M', "100", 40.50),
                             posting("04", 3, 'W', "100", 5.00), posting("03", 4, 'W', "201", 7.00)});
    folder = ledger->packageFolder("P1");
  }
  // The package with lines of document "PK/1" up to position `last`.
  void packageUpTo(int last) {
    std::vector<testing::PackageLine> lines;
    for (int n : {1, last}) {
      testing::PackageLine l;
      l.nrdow = "PK/1";
      l.nrPoz = n;
      l.konto = code("700");
      l.amount = 1;
      l.dataK = l.dataDow = eval::makeDate(2026, 3, 1);
      lines.push_back(l);
    }
    ledger->package(folder, lines);
  }
  // TWORZPACZ of the month postings of 100 into 201 under "PK/1".
  bool rebook(const std::string& month) {
    EXPECT_TRUE(data::OPENOM());
    EXPECT_TRUE(data::OPENPACZ(false, std::nullopt, "", folder));
    xbase::Area& source = *xbase::workspace().find("OBRMC");
    booking::DocumentHeader h;
    h.nrdow = "PK/1";
    h.dataK = eval::makeDate(2026, 3, 31);
    h.dataDow = eval::makeDate(2026, 3, 30);
    h.journal = "DZ ";
    h.user = " 0";
    const bool written = TWORZPACZ(source, *xbase::workspace().find("PACZKA"), code("100"), code("201"), month, h);
    sourceLocked = source.fileLocked();
    xbase::workspace().closeAll();
    return written;
  }
  std::vector<std::string> newLines() {
    std::vector<std::string> out;
    for (const std::string& r : tableRowsOf(folder + "PACZKA.DBF",
                                            "nrdow,nr_poz,kol_poz,konto,str,wartosc,tresc,data_k,data_dow,dziennik,"
                                            "nr_uzytk,konto4,rodz_poz"))
      if (r.find("|Opis") != std::string::npos) out.push_back(r);
    return out;
  }
  std::vector<std::string> tableRowsOf(const std::string& fileText, const std::string& fields) {
    const std::size_t cut = fileText.rfind('\\');
    const std::string host = testing::LedgerYear::file(fileText.substr(0, cut + 1), fileText.substr(cut + 1));
    int rc = 0;
    const std::string script = root.write("rows.py",
                                          "import dbf, sys\n"
                                          "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                                          "t.open(dbf.READ_ONLY)\n"
                                          "for r in t:\n"
                                          "    if not dbf.is_deleted(r):\n"
                                          "        print('|'.join(str(r[f]).strip() for f in sys.argv[2].split(',')))\n");
    std::string out = zux::testing::runCommand(std::string(kPython) + " " + script + " '" + host + "' " + fields, &rc);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::string> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
  std::string folder;
  bool sourceLocked = true;
};

// Each posting of the month makes a pair after the document's last position:
// the source reversed, the target booked, on the posting's own side.
TEST_F(Rebooking, EachPostingOfTheMonthBecomesAPair) {
  packageUpTo(7);
  ASSERT_TRUE(rebook("03"));
  EXPECT_FALSE(sourceLocked);
  const std::string tail = "|2026-03-31|2026-03-30|DZ|0||";
  EXPECT_EQ(newLines(), (std::vector<std::string>{
                            "PK/1|8|1|" + code("100") + "|W|-100.0|Opis 1" + tail,
                            "PK/1|8|2|" + code("201") + "|W|100.0|Opis 1" + tail,
                            "PK/1|9|1|" + code("100") + "|M|-40.5|Opis 2" + tail,
                            "PK/1|9|2|" + code("201") + "|M|40.5|Opis 2" + tail,
                        }));
  EXPECT_TRUE(alerts.empty());
}

// Two pairs after position 999998: nothing is written, and the limit is told once.
TEST_F(Rebooking, ADocumentThatCannotTakeEveryPairTakesNone) {
  packageUpTo(999998);
  EXPECT_FALSE(rebook("03"));
  EXPECT_FALSE(sourceLocked);
  EXPECT_TRUE(newLines().empty());
  const std::string limit = "Uwaga. W tej paczce dla dokumentu PK/1;istnieje już pozycja nr 999999 !;"_cp +
                            " Należy księgować pod innym numerem dokumentu !"_cp;
  EXPECT_EQ(alerts, std::vector<std::string>{limit});
  // One record still fits.
  alerts.clear();
  EXPECT_TRUE(rebook("04"));
  EXPECT_EQ(newLines().size(), 2u);
}

// Every field of every line as python3-dbf reads it: the invoice and operation
// date carried over as they stand in the source (blank, Polish letters), the
// amounts reversed (a negative posting too), the document's fields and the
// change date; a second document after the first. The package's four indexes
// then hold exactly its lines.
TEST_F(Rebooking, EveryFieldOfTheLinesAndThePackagesIndexes) {
  packageUpTo(7);
  {
    ASSERT_TRUE(data::OPENOM());
    xbase::Area& source = *xbase::workspace().find("OBRMC");
    ASSERT_TRUE(source.lockFile());
    source.goTo(1);
    source.put("FAKTURA", Value("FV/Łódź/1"_cp));
    source.put("DATA_OP", Value(eval::makeDate(2026, 2, 28)));
    source.goTo(2);
    source.put("WARTOSC", Value(-40.5, -1, 2));
    source.put("TRESC", Value("Zwrot żółć"_cp));
    source.unlock();
    xbase::workspace().closeAll();
  }
  ASSERT_TRUE(rebook("03"));
  ASSERT_TRUE(rebook("04"));
  const std::string today = eval::dtos(session::today());
  const std::string changed = today.substr(0, 4) + "-" + today.substr(4, 2) + "-" + today.substr(6, 2);
  const std::string tail = "|2026-03-31|2026-03-30|DZ|0||";
  std::vector<std::string> want;
  auto pair = [&](int nr, const std::string& side, const std::string& amount, const std::string& faktura,
                  const std::string& tresc, const std::string& op) {
    for (int line = 1; line <= 2; ++line)
      want.push_back("PK/1|" + std::to_string(nr) + "|" + std::to_string(line) + "|0|" + code(line == 1 ? "100" : "201") +
                     "|" + side + "|" + (line == 1 ? (amount[0] == '-' ? amount.substr(1) : "-" + amount) : amount) + "|" +
                     faktura + "|" + tresc + "|" + op + tail + "|" + changed);
  };
  pair(8, "W", "100.0", text::toUtf8("FV/Łódź/1"_cp), "Opis 1", "2026-02-28");
  pair(9, "M", "-40.5", "", text::toUtf8("Zwrot żółć"_cp), "None");
  pair(10, "W", "5.0", "", "Opis 3", "None");
  std::vector<std::string> got;
  for (const std::string& r :
       tableRowsOf(folder + "PACZKA.DBF",
                   "nrdow,nr_poz,kol_poz,kol_pozp,konto,str,wartosc,faktura,tresc,data_op,data_k,data_dow,dziennik,"
                   "nr_uzytk,konto4,rodz_poz,dat_zmiana"))
    if (r.rfind("PK/1|7|", 0) != 0 && r.rfind("PK/1|1|", 0) != 0) got.push_back(r);
  EXPECT_EQ(got, want);
  ASSERT_TRUE(data::OPENPACZ(false, std::nullopt, "", folder));
  xbase::Area& lines = *xbase::workspace().find("PACZKA");
  ASSERT_EQ(lines.orderCount(), 4);
  for (int n = 1; n <= 4; ++n) {
    const xbase::IndexCheck chk = lines.checkIndex(n);
    EXPECT_TRUE(chk.ok) << n << ": " << chk.problem;
    EXPECT_EQ(chk.keys, 8) << n;
  }
  xbase::workspace().closeAll();
}

// The target: not the source; completed with "0".
TEST_F(Rebooking, TheTargetDiffersFromTheSource) {
  ASSERT_TRUE(data::OPENOM() && data::OPENDEFP() && data::OPENKSO());
  std::string target = "100";
  EXPECT_FALSE(KTR_K("M", "1000", target));
  EXPECT_EQ(alerts, std::vector<std::string>{"Konto docelowe musi być różne od konta początkowego !"_cp});
  target = "7";
  EXPECT_TRUE(KTR_K("M", "100", target));
  EXPECT_EQ(target, code("7"));
  EXPECT_TRUE(EXISTK("M", "100"));
  EXPECT_FALSE(EXISTK("M", "700"));
}

}  // namespace
}  // namespace zux::ledger::test
