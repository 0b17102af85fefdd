// One account typed every way on every screen where a user types an account,
// in the real zux on a demo installation: the demo's 201 given the structure
// ###-## in the plan register, its analytic account 201-01 added to the chart
// through the account window, then typed short ("20101"), in full
// ("2010100000000") and with its separator ("201-01") in document entry,
// contra-account pairs, the budget plan, the searches of the opening balance
// and the settlements, re-booking and the ranges and group mask of a report:
// every form stores the same bytes (read back by python3-dbf), finds the same
// account and shows it alike, "201-01", on the screen and in print.
#include "e2e/zux_fixture.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class AccountCodesInZux : public Zux {
 protected:
  void SetUp() override {
    Zux::SetUp();
    for (const char* f : {"PK1", "PK2"}) fs::create_directories(root_.path() / f);
  }
  // The live rows of a package's lines, fields joined by "|".
  std::vector<std::string> lines(const char* folder, const std::string& fields) {
    for (const auto& e : fs::directory_iterator(root_.path() / folder)) {
      std::string n = e.path().filename().string();
      for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (n == "PACZKA.DBF") return tableRows(e.path().string(), fields);
    }
    return {};
  }
  // The rows of the last screen.
  std::vector<std::string> screen() {
    std::vector<std::string> rows;
    std::istringstream in(dump());
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
  static std::size_t count(const std::vector<std::string>& rows, const std::string& wanted) {
    return std::size_t(std::count(rows.begin(), rows.end(), wanted));
  }
};

// 201-01 as the ledger stores it, and its three typed forms.
const std::string kStored = "2010100000000";
const char* const kShort = "20101";
const char* const kFull = "2010100000000";
const char* const kSeparated = "201-01";

// A position typed into the entry's box with its settlement identifier.
std::string position(const std::string& debit, const std::string& credit, const std::string& amount,
                     const std::string& ident) {
  return "{Enter}" + debit + "{Enter}" + credit + "{Enter}{Ctrl+Y}" + amount + "{Enter}{Enter}" + ident +
         "{Enter}{Enter}T{Enter}";
}

TEST_F(AccountCodesInZux, OneAccountTypedEveryWayIsOneAccountOnEveryScreen) {
  ASSERT_FALSE(startUpMissing()) << errors();

  // "A Administracja", "9 Obsługa kodów", "1 Definicja planu kont": 201 of
  // codes of 5 characters ("Aktualizuj", the length typed), then a plan code
  // typed with its separator, and again in full: one code, "Duplikat!!!".
  EXPECT_EQ(run("ADMIN{Enter}A91{Down*3}A{Enter}{Enter}{Enter}{Enter}05{Enter}"), 0) << errors();
  EXPECT_EQ(run("ADMIN{Enter}A91D201-02{Enter}Grupa{Enter}{Enter}{Enter}20102{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Duplikat!!!  20102")) << dump();
  EXPECT_TRUE(shows(" 201-02             Grupa")) << dump();
  const std::vector<std::string> plan = tableRows("DEFPLK.DBF", "konto,strukt");
  EXPECT_EQ(count(plan, "201|###-##"), 1u) << joined(plan);
  EXPECT_EQ(count(plan, "20102|###-##"), 1u) << joined(plan);

  // "2 Księgi rachunkowe", "3 Plan kont": 201-01 composed in the account
  // window (the synthetic part, then the segment) with its name; composed
  // again it is the chart's own, "Duplikat!!!" in the shown form.
  EXPECT_EQ(run("ADMIN{Enter}23D201{Enter}{Enter}01{Enter}{Ctrl+Y}Klient A{Enter}{Enter}"), 0) << errors();
  EXPECT_EQ(run("ADMIN{Enter}23D201{Enter}{Enter}01{Enter}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Duplikat!!!  201-01")) << dump();
  EXPECT_TRUE(shows(" 201-01            Klient")) << dump();
  EXPECT_EQ(count(tableRows("KSO.DBF", "konto,nazwa"), kStored + "|Klient A"), 1u);

  // "4 Koszty": the first row of an empty cost table, 401 and 501 through
  // their windows; the header follows it at once.
  EXPECT_EQ(run("ADMIN{Enter}24D401{Enter}{Enter}{Enter}501{Enter}{Enter}{Enter}75{Enter}{Enter}{Enter}{PgDn}{Esc}"), 0)
      << errors();
  EXPECT_TRUE(shows("Konto 4: 401                Zużycie materiałów i energii"_cp)) << dump();
  EXPECT_FALSE(shows("Brak konta w kartotece sald i obrotów"_cp)) << dump();
  EXPECT_EQ(tableRows("KOSZTY.DBF", "konto4,konto5,wartosc"),
            std::vector<std::string>{"4010000000000|5010000000000|75.0"});

  // "1 Dowody księgowe", "1 Wprowadzanie dowodów", a new package in \PK1:
  // three positions whose debit is 201-01 typed each way, and a cost position
  // whose class-4 account is typed after the "4" its field offers.
  EXPECT_EQ(run("ADMIN{Enter}11{Enter}\\PK1{Enter}{Enter}{Enter}P1{Enter}D1{Enter}{Enter}{Enter}{Enter}D" +
                position(kShort, "700", "10", "FV1") + position(kFull, "7000000000000", "20", "FV2") +
                position(kSeparated, "700", "30", "FV3") +
                "{Enter}501{Enter}01{Enter}131{Enter}{Ctrl+Y}5{Enter}{Enter}{Enter}{Enter}Koszt{Enter}{Esc}"),
            0)
      << errors();
  // The lines shown as the books show their accounts.
  EXPECT_EQ(having(screen(), "3/1    201-01 ").size(), 1u) << dump();
  EXPECT_TRUE(having(screen(), "0000000000").empty()) << dump();
  EXPECT_TRUE(shows("Konto 4-ki: 401 ")) << dump();
  EXPECT_EQ(lines("PK1", "nr_poz,kol_poz,str,konto,konto4"),
            (std::vector<std::string>{"1|1|W|" + kStored + "|", "1|2|M|7000000000000|",
                                      "2|1|W|" + kStored + "|", "2|2|M|7000000000000|",
                                      "3|1|W|" + kStored + "|", "3|2|M|7000000000000|",
                                      "4|1|W|5010000000000|4010000000000", "4|4|M|1310000000000|",
                                      "4|2|W|4010000000000|", "4|3|M|4900000000000|"}));
  // The document again, the contra-account pairs (Ctrl+F3, their table made):
  // a pair typed with separators, and again in full: refused.
  EXPECT_EQ(run("ADMIN{Enter}11{Enter}{Enter}{Ctrl+F3}{Enter}D" + std::string(kSeparated) + "{Enter}700{Enter}" + kFull +
                "{Enter}7000000000000{Enter}"),
            0)
      << errors();
  EXPECT_TRUE(shows("Taka para kont jest już wpisana !"_cp)) << dump();
  EXPECT_EQ(having(screen(), "201-01             700 ").size(), 2u) << dump();
  EXPECT_EQ(tableRows("KONTAP.DBF", "konto,konto1"), std::vector<std::string>{kStored + "|7000000000000"});

  // "6 Księgowanie dowodu z katalogu": the package checked and posted.
  EXPECT_EQ(run("ADMIN{Enter}16\\PK1\\PACZKA.DBF{Enter}{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Paczka dopisana.")) << dump();
  EXPECT_EQ(count(tableRows("KSO.DBF", "konto,wn01"), kStored + "|60.0"), 1u);

  // "8 Plan wydatków budżetu" (its table made): 201-01 typed with its
  // separator shows its execution at once; typed short it is the same
  // account, refused in a second line.
  EXPECT_EQ(run("ADMIN{Enter}28{Enter}D" + std::string(kSeparated) + "{Enter}{Enter}500{Enter}" + kShort + "{Enter}"), 0)
      << errors();
  EXPECT_TRUE(shows("Powtórzenie wartości pola!"_cp)) << dump();
  const std::vector<std::string> line = having(having(screen(), "201-01 "), "500,00");
  ASSERT_EQ(line.size(), 1u) << dump();
  EXPECT_NE(line[0].find(" -60,00 "), std::string::npos) << dump();  // the execution, and what remains
  EXPECT_NE(line[0].find(" 560,00"), std::string::npos) << dump();
  EXPECT_EQ(tableRows("PLANB.DBF", "konto,wartosc"), std::vector<std::string>{kStored + "|500.0"});

  // The searches ("Szukaj", "Konto :") of the opening balance and of the
  // settlements find it typed short and with its separator.
  EXPECT_EQ(run("ADMIN{Enter}22S" + std::string(kShort) + "{Enter}{PgDn}"), 0) << errors();
  EXPECT_TRUE(shows(">201-01            Klient A")) << dump();
  EXPECT_EQ(run("ADMIN{Enter}21S" + std::string(kSeparated) + "{Enter}{PgDn}"), 0) << errors();
  EXPECT_EQ(having(having(screen(), "201-01           Klient A"), "60,00").size(), 1u) << dump();

  // "4 Przeksięgowania", "1 Obroty miesięczne" into \PK2: a document per form
  // of the source account, each moving its three postings to 100.
  EXPECT_EQ(run("ADMIN{Enter}141{Enter}{Enter}{Down}{Enter}\\PK2{Enter}{Enter}R1{Enter}{Enter}{Enter}{Enter}" +
                std::string(kShort) + "{Enter}100{Enter}R2{Enter}{Enter}{Enter}{Enter}{Ctrl+Y}" + kFull +
                "{Enter}{Ctrl+Y}1000000000000{Enter}R3{Enter}{Enter}{Enter}{Enter}{Ctrl+Y}" + kSeparated +
                "{Enter}{Ctrl+Y}100{Enter}"),
            0)
      << errors();
  const std::vector<std::string> moved = lines("PK2", "nrdow,konto,wartosc");
  for (const char* document : {"R1", "R2", "R3"})
    for (const std::string amount : {"10.0", "20.0", "30.0"}) {
      EXPECT_EQ(count(moved, std::string(document) + "|" + kStored + "|-" + amount), 1u) << document << joined(moved);
      EXPECT_EQ(count(moved, std::string(document) + "|1000000000000|" + amount), 1u) << document << joined(moved);
    }

  // "3 Wydruki", "1 Wydruki ze zbiorów miesięcznych", "3 Obroty dla wybranego
  // konta" to a file: the range typed short to full, then with separators
  // both; then the group mask "201-?1" alone. Each prints 201-01 alone,
  // named as the books name it.
  printed();
  struct Range {
    std::string from, to, group, title;
  } const ranges[] = {
      {kShort, kFull, "", "Zakres kont: OD 201-01 DO 201-01"},
      {kSeparated, kSeparated, "", "Zakres kont: OD 201-01 DO 201-01"},
      {"", "", "201-?1", "Zakres kont: WSZYSTKIE    Grupa kont: 201?1"},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.from + " " + r.to + " " + r.group);
    EXPECT_EQ(run("ADMIN{Enter}313Z{Enter}" + r.from + "{Enter}" + r.to + "{Enter}" + r.group + "{Enter}{PgDn}"), 0)
        << errors();
    const std::vector<std::string> p = printed();
    EXPECT_EQ(having(p, r.title).size(), 1u) << joined(p);
    EXPECT_EQ(having(p, "1.   201-01 ").size(), 1u) << joined(p);
    EXPECT_EQ(having(p, "razem konto 201-01:").size(), 1u) << joined(p);
    EXPECT_TRUE(having(p, "2.   ").empty()) << joined(p);
    EXPECT_TRUE(having(p, "0000000000").empty()) << joined(p);
  }
}

}  // namespace

namespace {

// "8 Plan wydatków budżetu" on a fresh demo, its table made at the first
// call: the first line typed into the empty plan is stored even when the
// keys end with it; the same account typed in full (it fills the field) is
// refused in a second line.
TEST_F(AccountCodesInZux, TheBudgetPlanHoldsOneLinePerAccountFromItsFirstLine) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}28{Enter}D100{Enter}{Enter}500{Enter}"), 0) << errors();
  EXPECT_EQ(tableRows("PLANB.DBF", "konto,wartosc"), std::vector<std::string>{"1000000000000|500.0"});
  EXPECT_EQ(run("ADMIN{Enter}28D1000000000000{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Powtórzenie wartości pola!"_cp)) << dump();
  EXPECT_EQ(having(screen(), " 100 ").size(), 1u) << dump();
  EXPECT_EQ(tableRows("PLANB.DBF", "konto,wartosc"), std::vector<std::string>{"1000000000000|500.0"});
}

}  // namespace
