// The balance-confirmation letters in the real zux on a demo installation,
// reached through the reports mode (zux WY, "5 Wydruki z rozrachunków",
// "4 Wydruk sald do potwierdzenia") with a key script, printed to a file.
#include <ctime>

#include "data/areas.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "e2e/zux_fixture.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;
using zux::eval::Value;

namespace {

class ConfirmationLettersInZux : public Zux {
 protected:
  int yearNo_ = 0;

  void SetUp() override {
    Zux::SetUp();
    const fs::path year = demoYearFolder();
    ASSERT_FALSE(year.empty());
    yearNo_ = std::stoi(year.filename().string());
  }

  zux::eval::Date day(int month, int d) const { return zux::eval::makeDate(yearNo_, month, d); }

  struct Line {
    const char* synthetic;
    const char* invoice;
    char side;
    double amount;
    int month, day;
  };
  struct Party {
    const char* synthetic;
    const char* name;
    const char* town;
    double bown, boma, wn03;
  };
  // The chart's counterparty data and balances of the demo's settlement
  // accounts, and the register's lines.
  void settlements(const std::vector<Party>& parties, const std::vector<Line>& lines) {
    ASSERT_NO_FATAL_FAILURE(enterDemoYear());
    [&] {
      ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "P"));
      zux::xbase::Area& k = *zux::xbase::workspace().find("KSO");
      k.setOrder(1);
      for (const Party& p : parties) {
        ASSERT_TRUE(k.seek(Value(chartCode(p.synthetic)))) << p.synthetic;
        ASSERT_TRUE(k.lockRecord(k.recno()));
        k.put("NAZWA1", Value(std::string(p.name)));
        k.put("KOD_POCZ", Value("00-950"));
        k.put("MIASTO", Value(std::string(p.town)));
        k.put("ULICA", Value("ul. Prosta 1"));
        k.put("BOWN", Value(p.bown));
        k.put("BOMA", Value(p.boma));
        k.put("WN03", Value(p.wn03));
        k.commit();
        k.unlock();
      }
      ASSERT_TRUE(zux::data::OPENROZL(false, false, "P"));
      zux::xbase::Area& r = *zux::xbase::workspace().find("ROZLICZ");
      for (const Line& l : lines) {
        ASSERT_TRUE(r.append());
        r.put("KONTO", Value(chartCode(l.synthetic)));
        r.put("FAKTURA", Value(std::string(l.invoice)));
        r.put("DOSTAWA", Value("D-" + std::string(l.invoice)));
        r.put("STR", Value(std::string(1, l.side)));
        r.put("WARTOSC", Value(l.amount));
        r.put("RRMM", Value(std::to_string(yearNo_) + (l.month < 10 ? "0" : "") + std::to_string(l.month)));
        r.put("DATA_OP", Value(day(l.month, l.day)));
        r.put("DATA_K", Value(day(l.month, l.day)));
        r.commit();
        r.unlock();
      }
    }();
    leaveDemo();
  }

  // The letters to the print file: the date typed over the one offered, the
  // range form's keys, then accepted; the firm has no letter-head forms
  // ("Brak formularza: ").
  int letters(const std::string& date, const std::string& range) {
    removeNoCase(root_.path(), "WYDRUK.PRN");
    return run("ADMIN{Enter}4Z{Enter}" + date + "{Enter}" + range + "{PgDn}{Enter}N", "WY KEYB=5");
  }
  std::string dateKeys(int month, int d) const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", yearNo_, month, d);
    return buf;
  }

  // The letters of a printout: split at the closing rule.
  static std::vector<std::vector<std::string>> split(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> out(1);
    for (const std::string& l : lines) {
      if (l.find_first_not_of("\f") == std::string::npos) continue;  // page padding
      out.back().push_back(l);
      if (l.size() == 153 && l.front() == '|' && l.back() == '|') out.emplace_back();
    }
    if (out.back().empty()) out.pop_back();
    return out;
  }
  static std::string lineWith(const std::vector<std::string>& letter, const std::string& part) {
    for (const std::string& l : letter)
      if (l.find(part) != std::string::npos) return l;
    return {};
  }

  const std::vector<Party> parties_ = {{"201", "Odbiorca Alfa", "Warszawa", 1000, 0, 200},
                                       {"202", "Dostawca Beta", "Krakow", 0, 500, 0}};
  const std::vector<Line> lines_ = {{"201", "FV/1", 'W', 1500, 2, 10},
                                    {"201", "FV/2", 'M', 300, 3, 5},
                                    {"201", "FV/3", 'W', 999.99, 4, 10},
                                    {"202", "FZ/9", 'M', 400, 1, 15}};
};

}  // namespace

// One letter per account on 31 March: the item after the date neither listed
// nor summed; "S A L D O" the chart's balance of March (negative in the second
// column); the rest the items leave unexplained (0 when they explain it all);
// each letter on a page of its own.
TEST_F(ConfirmationLettersInZux, OneLetterPerAccountUpToTheDate) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(settlements(parties_, lines_));
  EXPECT_EQ(letters(dateKeys(3, 31), ""), 0) << errors();
  const std::string raw = readFile(findNoCase("WYDRUK.PRN"));
  std::vector<std::string> p = printed();
  ASSERT_FALSE(p.empty()) << dump();
  std::vector<std::vector<std::string>> l = split(p);
  ASSERT_EQ(l.size(), 2u) << joined(p);
  // Each letter ends its page: the second begins after a page break.
  const std::size_t second = raw.find("Dostawca Beta");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(raw.rfind('\f', second), std::string::npos);
  EXPECT_EQ(raw.rfind('\f', raw.find("Odbiorca Alfa")), std::string::npos);
  EXPECT_EQ(lineWith(l[0], "FV/3"), "") << joined(l[0]);
  EXPECT_NE(lineWith(l[0], "FV/1"), "") << joined(l[0]);
  EXPECT_NE(lineWith(l[0], "Odbiorca Alfa"), "") << joined(l[0]);
  EXPECT_NE(lineWith(l[1], "FZ/9"), "") << joined(l[1]);
  EXPECT_NE(lineWith(l[1], "Dostawca Beta"), "") << joined(l[1]);
  EXPECT_EQ(amountsOf(lineWith(l[0], "S A L D O")), (std::vector<double>{1200, 1200}));
  EXPECT_EQ(amountsOf(lineWith(l[0], utf8("POZOSTAŁE"_cp))), (std::vector<double>{0, 0}));
  EXPECT_EQ(amountsOf(lineWith(l[1], "S A L D O")), (std::vector<double>{500, 500}));
  EXPECT_EQ(amountsOf(lineWith(l[1], utf8("POZOSTAŁE"_cp))), (std::vector<double>{100, 100}));
}

// The letter of one account, line for line: the built-in head, the item, the
// rest and the balance, the closing block dated today.
TEST_F(ConfirmationLettersInZux, ALetterAsWritten) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(settlements(parties_, lines_));
  EXPECT_EQ(letters(dateKeys(3, 31), "202{Enter}202"), 0) << errors();
  std::vector<std::vector<std::string>> l = split(printed());
  ASSERT_EQ(l.size(), 1u) << dump();
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char today[16];
  std::strftime(today, sizeof today, "%y.%m.%d", &t);
  std::string expected = forYear(utf8(R"(|---------------------------------------------------------------------------|---------------------------------------------------------------------------
|Dostawca Beta                                |                             |Firma Demo Sp. z o.o.                             |
|                                             |                             |                                                  |
|                                             |         miejsce             |                                                  |       miejsce
|00-950 Krakow                                |           na                |00-001 Warszawa                                   |         na
|ul. Prosta 1                                 |         znaczek             |ul. Przykładowa 1                                 |       znaczek
|                                             |                             |                                                  |
| ------------------------------------------------------------------------- | -------------------------------------------------------------------------
|                             O D C I N E K   A                             |                             O D C I N E K   B
|           Na podstawie Ustawy z dnia 29.09.1994 o rachunkowości           |        Potwierdzamy zgodność sald figurujących w naszych księgach
|           (Dz. U. Nr 121 poz. 591) wzywamy Was do potwierdzenia           |                 na dzień {y}.03.31 z załączonym wydrukiem:
|          zgodności sald figurujących w naszych księgach na dzień          |
|                 {y}.03.31 zgodnie z załączonym wydrukiem:                  |Nr konta:2020000000000
| ------------------------------------------------------------------------- | -------------------------------------------------------------------------
| Saldo rozrachunków z:                                                     | Saldo rozrachunków z:
|Firma Demo Sp. z o.o.                                                      |Dostawca Beta
|                                                                           |
|00-001 Warszawa                                                            |00-950 Krakow
|ul. Przykładowa 1                                                          |ul. Prosta 1
| ------------------------------------------------------------------------- | -------------------------------------------------------------------------
|                                     N A   D O B R O                       |                                     N A   D O B R O
|  DOK          - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - |   DOK         - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -
| NUMER        | ŹR.NUMER DOST|  DATA  |   N A S Z E    |    W A S Z E      |  NUMER       | ŹR.NUMER DOST|  DATA  |   W A S Z E    |    N A S Z E
| ------------------------------------------------------------------------- | -------------------------------------------------------------------------
|FZ/9           D-FZ/9         {y}.01.15                            400,00   |FZ/9           D-FZ/9         {y}.01.15                            400,00
|                                                                           |
| POZOSTAŁE                                                        100,00   | POZOSTAŁE                                                        100,00
| S A L D O                                                        500,00   | S A L D O                                                        500,00
|                                        = = = = = = = = = = = = = = = = =  |                                        = = = = = = = = = = = = = = = = =
|                                                                           |                                            POTWIERDZAMY  ZGODNOŚĆ
|                                                                           |
|                                                                           |
|                                                                           |
|                                                                           |
|                                                                           |
|                                                                           |
|  SPORZĄDZONO DNIA  {T}                            ________________   | DATA:                                                  ________________
|                                                        PODPIS I PIECZĘĆ   |                                                        PODPIS I PIECZĘĆ
|-------------------------------------------------------------------------------------------------------------------------------------------------------|
)"_cp),
                                 yearNo_);
  expected.replace(expected.find("{T}"), 3, today);
  EXPECT_EQ(joined(l[0]), expected);
}

// Typing 201 and 202 as the shared breakdown: one letter under 201 with the
// items of both and the sum of both chart balances.
TEST_F(ConfirmationLettersInZux, TwoSyntheticAccountsMergeIntoOneLetter) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(settlements(parties_, lines_));
  EXPECT_EQ(letters(dateKeys(3, 31), "{Enter}{Enter}{Enter}201{Enter}202"), 0) << errors();
  std::vector<std::string> p = printed();
  std::vector<std::vector<std::string>> l = split(p);
  ASSERT_EQ(l.size(), 1u) << joined(p) << dump();
  EXPECT_NE(lineWith(l[0], "Nr konta:2010000000000"), "") << joined(l[0]);
  EXPECT_NE(lineWith(l[0], "FZ/9"), "") << joined(l[0]);
  EXPECT_NE(lineWith(l[0], "FV/2"), "") << joined(l[0]);
  EXPECT_EQ(amountsOf(lineWith(l[0], "S A L D O")), (std::vector<double>{700, 700}));
  // 700 - (1500 - 300 - 400) = -100.
  EXPECT_EQ(amountsOf(lineWith(l[0], utf8("POZOSTAŁE"_cp))), (std::vector<double>{100, 100}));
}

// Esc at the date ends the report: nothing printed. A date outside the fiscal
// year is refused in the field. A typed synthetic account the chart lacks
// prints nothing and says so.
TEST_F(ConfirmationLettersInZux, EscAtTheDatePrintsNothingAndOtherYearsAreRefused) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(settlements(parties_, lines_));
  removeNoCase(root_.path(), "WYDRUK.PRN");
  EXPECT_EQ(run("ADMIN{Enter}4Z{Enter}{Esc}", "WY KEYB=5"), 0) << errors();
  EXPECT_TRUE(split(printed()).empty());
  EXPECT_EQ(run("ADMIN{Enter}4Z{Enter}" + std::to_string(yearNo_ - 1) + "0331{Enter}", "WY KEYB=5"), 0);
  EXPECT_TRUE(shows("Data spoza bieżącego roku obrachunkowego"_cp)) << dump();
  EXPECT_EQ(run("ADMIN{Enter}4Z{Enter}" + dateKeys(3, 31) + "{Enter}{Enter}{Enter}{Enter}{Enter}999{PgDn}", "WY KEYB=5"), 0);
  EXPECT_TRUE(shows("W KSO nie ma żadnego z podanych kont syntetycznych"_cp)) << dump();
  EXPECT_TRUE(split(printed()).empty());
}

namespace {

// python3-dbf's sums of the settlement register: "wn ma" over every line.
const char* const kRegisterSums = R"PY(
import dbf, os, sys
folder = sys.argv[1]
s = [0.0, 0.0]
for f in os.listdir(folder):
    if f.upper() == 'ROZLICZ.DBF':
        t = dbf.Table(os.path.join(folder, f), codepage='cp852')
        t.open(dbf.READ_ONLY)
        for r in t:
            if not dbf.is_deleted(r):
                s[0 if r['str'].strip() == 'W' else 1] += r['wartosc']
print('%.2f %.2f' % tuple(s))
)PY";

// The reports of "5 Wydruki z rozrachunków" over unsettled lines.
class UnsettledInZux : public ConfirmationLettersInZux {
 protected:
  // The entry of the menu to the print file, the range form's keys, accepted.
  int report(const std::string& key, const std::string& form) {
    removeNoCase(root_.path(), "WYDRUK.PRN");
    return run("ADMIN{Enter}" + key + "Z{Enter}" + form + "{PgDn}N", "WY KEYB=5");
  }
  std::string pythonSums() {
    int rc = 0;
    std::string script = root_.write("sums.py", kRegisterSums);
    std::string out = zux::testing::runCommand(
        "/usr/bin/python3 " + script + " '" + demoYearFolder().string() + "' 2>&1", &rc);
    if (rc != 0) return {};
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  static std::string pair(const std::vector<double>& v, std::size_t from) {
    char buf[64];
    if (v.size() < from + 2) return "?";
    std::snprintf(buf, sizeof buf, "%.2f %.2f", v[from], v[from + 1]);
    return buf;
  }
};

}  // namespace

// "R" over an account the chart explains exactly, one 12.34 short of the
// chart's balance and one the chart lacks: each item's balance on its line,
// utf8("POZOSTAŁE (SALDO)"_cp) 12.34 only for the second (its sums not mixed with the
// first's), and "RAZEM" the register's sums plus the rest.
TEST_F(UnsettledInZux, TheStatementShowsItemBalancesAndTheRestAgainstTheChart) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::vector<Party> parties = {{"201", "Odbiorca Alfa", "Warszawa", 1200, 0, 0},
                                      {"202", "Dostawca Beta", "Krakow", 0, 412.34, 0}};
  const std::vector<Line> lines = {{"201", "FV/1", 'W', 1500, 2, 10},
                                   {"201", "FV/2", 'M', 300, 3, 5},
                                   {"202", "FZ/9", 'M', 400, 1, 15},
                                   {"203", "FX/1", 'W', 50, 1, 20}};
  ASSERT_NO_FATAL_FAILURE(settlements(parties, lines));
  const std::string sums = pythonSums();
  if (sums.empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  EXPECT_EQ(report("1", ""), 0) << errors();
  std::vector<std::string> p = printed();
  ASSERT_FALSE(p.empty()) << dump();
  EXPECT_EQ(pair(amountsOf(lineWith(p, "FV/1 ")), 0), "1500.00 0.00") << joined(p);
  EXPECT_EQ(pair(amountsOf(lineWith(p, "FV/1 ")), 2), "1500.00 0.00") << joined(p);
  EXPECT_EQ(pair(amountsOf(lineWith(p, "FZ/9")), 2), "0.00 400.00") << joined(p);
  std::vector<std::string> rest = having(p, utf8("POZOSTAŁE (SALDO)"_cp));
  ASSERT_EQ(rest.size(), 1u) << joined(p);
  EXPECT_EQ(amountsOf(rest[0]), (std::vector<double>{0, 12.34, 0, 12.34}));
  const std::vector<double> total = amountsOf(having(p, "RAZEM ").back());
  ASSERT_EQ(total.size(), 4u) << joined(p);
  const double wn = std::stod(sums.substr(0, sums.find(' '))), ma = std::stod(sums.substr(sums.find(' ') + 1));
  EXPECT_NEAR(total[0], wn, 0.001);
  EXPECT_NEAR(total[1], ma + 12.34, 0.001);
  EXPECT_NEAR(total[2] - total[3], wn - ma - 12.34, 0.001);
  EXPECT_EQ(having(p, "RAZEM KONTO:").size(), 3u) << joined(p);
}

// "N" with three months keeps the lines booked up to three months before the
// current month and prints no rest.
TEST_F(UnsettledInZux, OlderLinesStopAtTheCutOffWithoutRest) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  const int month = t.tm_mon + 1;
  if (t.tm_year + 1900 != yearNo_ || month < 5) GTEST_SKIP() << "the demo year must be this year, from May on";
  const std::vector<Party> parties = {{"201", "Odbiorca Alfa", "Warszawa", 7, 0, 0}};
  std::vector<Line> lines = {{"201", "FV/OLD", 'W', 100, month - 3, 1}, {"201", "FV/NEW", 'W', 200, month - 2, 1}};
  ASSERT_NO_FATAL_FAILURE(settlements(parties, lines));
  EXPECT_EQ(report("2", "{Enter}{Enter}{Enter}{Enter}3"), 0) << errors();
  std::vector<std::string> p = printed();
  ASSERT_FALSE(p.empty()) << dump();
  EXPECT_NE(lineWith(p, "FV/OLD"), "") << joined(p);
  EXPECT_EQ(lineWith(p, "FV/NEW"), "") << joined(p);
  EXPECT_TRUE(having(p, utf8("POZOSTAŁE"_cp)).empty()) << joined(p);
  EXPECT_NE(lineWith(p, utf8("POWYŻEJ  3 MIESIĘCY"_cp)), "") << joined(p);
}

// The age summary for today with 14, 30, 90 and 180 days: an item of 30 days
// less a line of today in "14 - 30" with its balance; the group "2?1" sums
// every matching account, those after a non-matching one too.
TEST_F(UnsettledInZux, AgesFallIntoTheirClassesForEveryMatchingAccount) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  const zux::eval::Date today = zux::eval::makeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  auto daysBack = [&](int n) {
    int y = 0, m = 0, d = 0;
    zux::eval::splitDate(zux::eval::Date{today.jd - n}, y, m, d);
    return std::array<int, 3>{y, m, d};
  };
  ASSERT_NO_FATAL_FAILURE(settlements({}, {}));
  ASSERT_NO_FATAL_FAILURE(enterDemoYear());
  [&] {
    ASSERT_TRUE(zux::data::OPENROZL(false, false, "P"));
    zux::xbase::Area& r = *zux::xbase::workspace().find("ROZLICZ");
    struct Aged {
      const char* account;
      char side;
      double amount;
      int age;
    } const aged[] = {{"201", 'W', 30, 30}, {"201", 'M', 7, 0}, {"202", 'W', 1000, 40}, {"211", 'M', 200, 200}};
    for (const Aged& a : aged) {
      ASSERT_TRUE(r.append());
      const auto [y, m, d] = daysBack(a.age);
      r.put("KONTO", Value(chartCode(a.account)));
      r.put("FAKTURA", Value("F"));
      r.put("STR", Value(std::string(1, a.side)));
      r.put("WARTOSC", Value(a.amount));
      r.put("DATA_OP", Value(zux::eval::makeDate(y, m, d)));
      r.commit();
      r.unlock();
    }
  }();
  leaveDemo();
  const auto [y, m, d] = daysBack(0);
  char asOf[40];
  std::snprintf(asOf, sizeof asOf, "%04d%02d%02d", y, m, d);
  EXPECT_EQ(report("3", std::string(asOf) + "{Enter}{Enter}{Enter}2?1"), 0) << errors();
  std::vector<std::string> p = printed();
  ASSERT_FALSE(p.empty()) << dump();
  EXPECT_EQ(amountsOf(lineWith(p, "14 -  30")), (std::vector<double>{23, 0})) << joined(p);
  EXPECT_EQ(amountsOf(lineWith(p, "90 - 180")), (std::vector<double>{0, 0})) << joined(p);
  EXPECT_EQ(amountsOf(lineWith(p, utf8("powyżej   180"_cp))), (std::vector<double>{0, 200})) << joined(p);
  EXPECT_EQ(amountsOf(having(p, "RAZEM").back()), (std::vector<double>{23, 200})) << joined(p);
}

// With every bound 0 only the line past the last bound is printed above the
// total, and it holds every item older than the date (today).
TEST_F(UnsettledInZux, WithAllBoundsZeroEveryOlderLineIsPastTheLast) {
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  const zux::eval::Date today = zux::eval::makeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  int y = 0, m = 0, d = 0;
  zux::eval::splitDate(zux::eval::Date{today.jd - 1}, y, m, d);
  ASSERT_NO_FATAL_FAILURE(settlements({}, {{"201", "FV/1", 'W', 10, m, d}, {"201", "FV/2", 'M', 4, t.tm_mon + 1, t.tm_mday}}));
  char asOf[40];
  std::snprintf(asOf, sizeof asOf, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  EXPECT_EQ(report("3", std::string(asOf) + "{Enter}{Enter}{Enter}{Enter}0{Enter}0{Enter}0{Enter}0"), 0) << errors();
  std::vector<std::string> p = printed();
  ASSERT_FALSE(p.empty()) << dump();
  EXPECT_TRUE(having(p, " - ").empty()) << joined(p);
  EXPECT_EQ(amountsOf(lineWith(p, utf8("powyżej     0"_cp))), (std::vector<double>{10, 0})) << joined(p);
  EXPECT_EQ(amountsOf(having(p, "RAZEM").back()), (std::vector<double>{10, 0})) << joined(p);
}

// "zux WY" typed through its menus from the top: "5 Wydruki z rozrachunków"
// opens the settlement printouts, and each of "1" to "4" sent to "Zbiór" writes
// the print file with its own heading (the letters: the counterparty's).
TEST_F(UnsettledInZux, TheSettlementMenuLeadsToEachPrintout) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(settlements(parties_, lines_));
  EXPECT_EQ(run("ADMIN{Enter}5", "WY"), 0) << errors();
  for (const std::string& entry :
       {"5 Wydruki z rozrachunków"_cp, "WYDRUKI Z ROZRACHUNKÓW"_cp, "1 Zestawienie rozrachunków nierozliczonych"_cp,
        "2 Rozrachunki nierozliczone powyżej nn m-cy"_cp, "3 Zbiorczy wydruk wieku należności/zobowiązań"_cp,
        "4 Wydruk sald do potwierdzenia"_cp, "5 Wydruk zbioru rozrachunków"_cp})
    EXPECT_TRUE(shows(entry)) << utf8(entry) << "\n" << dump();
  struct Case {
    const char* key;
    std::string form;
    std::string heading;
  };
  const Case cases[] = {
      {"1", "{PgDn}N", "ZESTAWIENIE ROZRACHUNKÓW NIEROZLICZONYCH"_cp},
      {"2", "{Enter}{Enter}{Enter}{Enter}3{PgDn}N", "POWYŻEJ  3 MIESIĘCY"_cp},
      {"3", "{Enter}{PgDn}N", "ZBIORCZY WYDRUK WIEKU NALEŻNOŚCI"_cp},
      // The firm has no letter-head forms: Enter takes the message away.
      {"4", dateKeys(3, 31) + "{Enter}{PgDn}{Enter}N", "Odbiorca Alfa"},
  };
  for (const Case& c : cases) {
    removeNoCase(root_.path(), "WYDRUK.PRN");
    EXPECT_EQ(run("ADMIN{Enter}5" + std::string(c.key) + "Z{Enter}" + c.form, "WY"), 0)
        << c.key << errors();
    const std::vector<std::string> p = printed();
    EXPECT_FALSE(having(p, utf8(c.heading)).empty()) << c.key << "\n" << joined(p) << dump();
    if (std::string(c.key) != "1") continue;
    // Each account's heading names it as python3-dbf reads the chart.
    std::string name201;
    for (const std::string& row : tableRows(zux::os::findNoCase((demoYearFolder() / "KSO.DBF").string()), "KONTO,NAZWA"))
      if (row.rfind(chartCode("201") + "|", 0) == 0) name201 = row.substr(row.find('|') + 1);
    ASSERT_FALSE(name201.empty());
    const std::vector<std::string> headings = having(p, "NAZWA KONTA:");
    ASSERT_EQ(headings.size(), 2u) << joined(p);
    EXPECT_EQ(headings[0].substr(headings[0].find("NAZWA KONTA:")), "NAZWA KONTA: " + name201);
  }
}

namespace {

// python3-dbf's open items of the register: the lines summed per account and
// identifier (and, settling by account, per account), the items that do not
// net to zero summed by the side of their balance, "wn ma"; lines dated after
// the date given (yyyy-mm-dd, "" for none) left out.
const char* const kOpenItems = R"PY(
import dbf, os, sys, datetime
folder, by_account, upto = sys.argv[1], sys.argv[2] == '1', sys.argv[3]
limit = datetime.date.fromisoformat(upto) if upto else None
items, accounts = {}, {}
for f in os.listdir(folder):
    if f.upper() == 'ROZLICZ.DBF':
        t = dbf.Table(os.path.join(folder, f), codepage='cp852')
        t.open(dbf.READ_ONLY)
        for r in t:
            if dbf.is_deleted(r) or (limit and r['data_op'] and r['data_op'] > limit):
                continue
            v = round((r['wartosc'] or 0) * 100) * (1 if r['str'].strip().upper() == 'W' else -1)
            k = (r['konto'].strip(), r['faktura'].strip())
            items[k] = items.get(k, 0) + v
            accounts[k[0]] = accounts.get(k[0], 0) + v
wn = sum(v for k, v in items.items() if v > 0 and not (by_account and accounts[k[0]] == 0))
ma = sum(-v for k, v in items.items() if v < 0 and not (by_account and accounts[k[0]] == 0))
print('%.2f %.2f' % (wn / 100.0, ma / 100.0))
)PY";

class SettledItemsInZux : public UnsettledInZux {
 protected:
  std::string openItems(bool byAccount, const std::string& upTo) {
    int rc = 0;
    std::string script = root_.write("open.py", kOpenItems);
    std::string out = zux::testing::runCommand("/usr/bin/python3 " + script + " '" + demoYearFolder().string() + "' " +
                                                   (byAccount ? "1" : "0") + " '" + upTo + "' 2>&1",
                                               &rc);
    if (rc != 0) return {};
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  void settlingByAccount(bool on) {
    ASSERT_TRUE(zux::session::writeMemEntries(findNoCase("FKMEM.MEM"), {{"MEMSPROZ", Value(on)}}));
  }
  // FV/1 paid in full; FV/2 open; on 202 an invoice and a payment under two
  // identifiers that leave the account at zero. The chart agrees with them.
  void register_() {
    const std::vector<Party> parties = {{"201", "Odbiorca Alfa", "Warszawa", 0, 0, 0},
                                        {"202", "Dostawca Beta", "Krakow", 0, 0, 0}};
    const std::vector<Line> lines = {{"201", "FV/1", 'W', 100, 1, 10},
                                     {"201", "FV/1", 'M', 100, 1, 20},
                                     {"201", "FV/2", 'W', 50.25, 1, 12},
                                     {"202", "FZ/1", 'W', 30, 1, 5},
                                     {"202", "FZ/2", 'M', 30, 1, 6}};
    ASSERT_NO_FATAL_FAILURE(settlements(parties, lines));
    ASSERT_NO_FATAL_FAILURE(enterDemoYear());
    [&] {
      ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "P"));
      zux::xbase::Area& k = *zux::xbase::workspace().find("KSO");
      k.setOrder(1);
      ASSERT_TRUE(k.seek(Value(chartCode("201"))));
      ASSERT_TRUE(k.lockRecord(k.recno()));
      k.put("WN01", Value(150.25));
      k.put("MA01", Value(100.0));
      k.commit();
      k.unlock();
    }();
    leaveDemo();
  }
};

}  // namespace

// An identifier whose lines net to zero is settled: neither "1 Zestawienie
// rozrachunków nierozliczonych" nor the age summary (for the end of the book
// month, January, offered) shows it. Settling by account (the demo's rule) an
// account whose lines net to zero is settled as a whole; settling by
// identifier its open identifiers stay. The listing's balances and the ages'
// total are python3-dbf's open items.
TEST_F(SettledItemsInZux, SettledItemsAreNeitherListedNorAged) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(register_());
  if (openItems(true, "").empty()) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  for (bool byAccount : {true, false}) {
    ASSERT_NO_FATAL_FAILURE(settlingByAccount(byAccount));
    const std::string open = openItems(byAccount, "");
    EXPECT_EQ(open, byAccount ? "50.25 0.00" : "80.25 30.00");
    EXPECT_EQ(report("1", ""), 0) << errors();
    std::vector<std::string> p = printed();
    EXPECT_TRUE(having(p, "FV/1").empty()) << joined(p);
    EXPECT_EQ(pair(amountsOf(lineWith(p, "FV/2")), 2), "50.25 0.00") << joined(p);
    EXPECT_EQ(having(p, "FZ/1").empty(), byAccount) << joined(p);
    ASSERT_FALSE(having(p, "RAZEM ").empty()) << joined(p) << dump();
    EXPECT_EQ(pair(amountsOf(having(p, "RAZEM ").back()), 2), open) << joined(p);

    EXPECT_EQ(report("3", "{Enter}"), 0) << errors();
    p = printed();
    ASSERT_FALSE(having(p, "RAZEM").empty()) << joined(p) << dump();
    EXPECT_EQ(pair(amountsOf(having(p, "RAZEM").back()), 0), openItems(byAccount, std::to_string(yearNo_) + "-01-31"))
        << joined(p);
    // Counted to 31 January: FV/2 of the 12th is 19 days old, the 202's of the 5th and 6th 26 and 25.
    EXPECT_EQ(pair(amountsOf(lineWith(p, "14 -  30")), 0), open) << joined(p);
  }
}

// The letters on 31 January list the open items only, and a letter goes to a
// counterparty the chart names: 202 without a name gets none, and the user is
// told so.
TEST_F(SettledItemsInZux, LettersListOpenItemsToNamedCounterpartiesOnly) {
  ASSERT_FALSE(startUpMissing()) << errors();
  ASSERT_NO_FATAL_FAILURE(register_());
  ASSERT_NO_FATAL_FAILURE(settlingByAccount(false));
  ASSERT_NO_FATAL_FAILURE(enterDemoYear());
  [&] {
    ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "P"));
    zux::xbase::Area& k = *zux::xbase::workspace().find("KSO");
    k.setOrder(1);
    ASSERT_TRUE(k.seek(Value(chartCode("202"))));
    ASSERT_TRUE(k.lockRecord(k.recno()));
    k.put("NAZWA1", Value(""));
    k.commit();
    k.unlock();
  }();
  leaveDemo();
  removeNoCase(root_.path(), "WYDRUK.PRN");
  EXPECT_EQ(run("ADMIN{Enter}4Z{Enter}" + dateKeys(1, 31) + "{Enter}{PgDn}", "WY KEYB=5"), 0) << errors();
  EXPECT_TRUE(shows("Brak nazwy kontrahenta w KSO dla kont: 202"_cp)) << dump();
  // The message taken away, then the one of the missing letter heads.
  removeNoCase(root_.path(), "WYDRUK.PRN");
  EXPECT_EQ(run("ADMIN{Enter}4Z{Enter}" + dateKeys(1, 31) + "{Enter}{PgDn}{Enter}{Enter}N", "WY KEYB=5"), 0)
      << errors();
  std::vector<std::string> p = printed();
  std::vector<std::vector<std::string>> l = split(p);
  ASSERT_EQ(l.size(), 1u) << joined(p) << dump();
  EXPECT_NE(lineWith(l[0], "Odbiorca Alfa"), "") << joined(l[0]);
  EXPECT_EQ(lineWith(l[0], "FV/1"), "") << joined(l[0]);
  EXPECT_NE(lineWith(l[0], "FV/2"), "") << joined(l[0]);
  EXPECT_EQ(amountsOf(lineWith(l[0], "S A L D O")), (std::vector<double>{50.25, 50.25}));
  EXPECT_EQ(amountsOf(lineWith(l[0], utf8("POZOSTAŁE"_cp))), (std::vector<double>{0, 0}));
}
