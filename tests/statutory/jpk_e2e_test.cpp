// The audit file in the real zux on the demo installation, headless: "3
// Wydruki", "J Jednolity Plik Kontrolny", the range, the firm's form as the demo
// firm's record fills it, the file's name, "Koniec generowania JPK"; the file
// validates against the official schema.
#include "e2e/zux_fixture.hpp"
#include "support/schemas.hpp"

#include <cstdio>
#include <tuple>

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class JpkInZux : public Zux {
 protected:
  int year() { return std::stoi(demoYearFolder().filename().string()); }

  // A package of one document in a folder of its own, typed in "1 Wprowadzanie
  // dowodów" position by position {debit, credit, amount}, then posted from its
  // folder ("6 Księgowanie dowodu z katalogu") and the documents menu left.
  std::string postedPackage(const std::string& folder, const std::string& id,
                            const std::vector<std::tuple<const char*, const char*, const char*>>& positions) {
    fs::create_directories(root_.path() / folder);
    std::string keys = "11{End}{Enter}\\" + folder + "{Enter}{Enter}{Enter}" + id + "{Enter}D" + id +
                       "{Enter}{Enter}{Enter}{Enter}D";
    for (const auto& [debit, credit, amount] : positions)
      keys += std::string("{Enter}") + debit + "{Enter}" + credit + "{Enter}{Ctrl+Y}" + amount +
              "{Enter}{Enter}{Enter}{Enter}Opis{Enter}";
    return keys + "{Esc}{Esc}6\\" + folder + "{Enter}{Enter}{Enter}{Esc}";
  }

  // The postings of the months first to last ("01") in the year's and the
  // month's tables, as python3-dbf reads them: count, debit and credit sums in
  // grosze; and the chart's turnovers of those months, debit and credit.
  std::vector<long long> books(const std::string& first, const std::string& last) {
    const std::string script = (work_ / "books.py").string();
    std::ofstream(script) << R"PY(
import dbf, os, sys
folder, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def table(name):
    for f in os.listdir(folder):
        if f.upper() == name:
            t = dbf.Table(os.path.join(folder, f), codepage='cp852')
            t.open(dbf.READ_ONLY)
            return [r for r in t if not dbf.is_deleted(r)]
    return []
n = wn = ma = 0
for r in table('OBRROCZ.DBF') + table('OBRMC.DBF'):
    if first <= int(r.mm) <= last:
        g = int(round(r.wartosc * 100))
        n += 1
        if r.str.strip() == 'W':
            wn += g
        else:
            ma += g
kwn = kma = 0
for r in table('KSO.DBF'):
    for m in range(first, last + 1):
        kwn += int(round((r['wn%02d' % m] or 0) * 100))
        kma += int(round((r['ma%02d' % m] or 0) * 100))
print(n, wn, ma, kwn, kma)
)PY";
    int rc = 0;
    const std::string out = zux::testing::runCommand(
        "/usr/bin/python3 '" + script + "' '" + demoYearFolder().string() + "' " + first + " " + last + " 2>&1", &rc);
    std::vector<long long> v(5);
    if (rc != 0 || std::sscanf(out.c_str(), "%lld %lld %lld %lld %lld", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5)
      ADD_FAILURE() << out;
    return v;
  }
};

// An amount of the file in grosze.
long long grosze(const std::string& amount) {
  const bool minus = !amount.empty() && amount[0] == '-';
  long long g = 0;
  for (char c : amount)
    if (c >= '0' && c <= '9') g = g * 10 + (c - '0');
  return minus ? -g : g;
}

// The texts of every element of that name, in file order.
std::vector<std::string> all(const std::string& xml, const std::string& name) {
  std::vector<std::string> out;
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    const std::size_t from = at + open.size(), to = xml.find(close, from);
    out.push_back(xml.substr(from, to - from));
  }
  return out;
}
long long sumOf(const std::string& xml, const std::string& name) {
  long long s = 0;
  for (const std::string& v : all(xml, name)) s += grosze(v);
  return s;
}

TEST_F(JpkInZux, TheReportsMenuWritesAValidAuditFile) {
  ZUX_NEED_SCHEMAS();
  ASSERT_FALSE(startUpMissing()) << errors();
  // The year's postings of three documents, the book month 03.
  ledger("03", {}, {{"01", "131", "100", 500}, {"01", "201", "700", 1230.5}, {"02", "100", "201", 99.99}});
  const std::string y = std::to_string(year());
  // The range typed, the firm's form as the demo firm's record fills it, the
  // name typed in the save form; the end message stays on the screen.
  EXPECT_EQ(run("ADMIN{Enter}3J" + y + "01{Enter}" + y + "02{Enter}{PgDn}{Down}{Ctrl+Y}DEMO.XML{Enter}"), 0) << errors();
  EXPECT_TRUE(shows("Koniec generowania JPK")) << dump();
  const fs::path file = root_.path() / "RV" / "JPK" / "DEMO.XML";
  ASSERT_TRUE(fs::exists(file)) << dump();
  zux::testing::SchemaCheck v = zux::testing::validateJpkKr(file.string());
  EXPECT_TRUE(v.valid) << v.errors;
  const std::string xml = readFile(file);
  EXPECT_NE(xml.find("<tns:DataOd>" + y + "-01-01</tns:DataOd>"), std::string::npos);
  EXPECT_NE(xml.find("<tns:DataDo>" + y + "-02-28</tns:DataDo>") + xml.find("<tns:DataDo>" + y + "-02-29</tns:DataDo>"),
            2 * std::string::npos);
  EXPECT_NE(xml.find("<tns:LiczbaWierszyDziennika>6</tns:LiczbaWierszyDziennika>"), std::string::npos);
  EXPECT_NE(xml.find("<tns:SumaWinien>1830.49</tns:SumaWinien>"), std::string::npos);
  EXPECT_NE(xml.find("<tns:KodKonta>1310000000000</tns:KodKonta>"), std::string::npos);
  EXPECT_NE(xml.find("<etd:NIP>5261234567</etd:NIP>"), std::string::npos);
  // The firm's full name is its name alone; the address is in its own elements.
  EXPECT_NE(xml.find("<etd:PelnaNazwa>Firma Demo Sp. z o.o.</etd:PelnaNazwa>"), std::string::npos);
  EXPECT_NE(xml.find("<etd:Miejscowosc>Warszawa</etd:Miejscowosc>"), std::string::npos);
}


// January and February posted and closed through the menus, March posted and
// left open: the file of the quarter holds every posting of the three months
// in each of its sections, which agree with one another, with the postings of
// both tables and with the chart's turnovers; March alone has its file too.
TEST_F(JpkInZux, AQuarterWithItsLastMonthOpenAgreesInEverySection) {
  ZUX_NEED_SCHEMAS();
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::string y = std::to_string(year());
  // The month close from "5 Operacje okresowe": "Zamknięcie", the next month,
  // the renumbering's notice, the end.
  const std::string close = "51{Enter}{Enter}{Enter}{Enter}";
  ASSERT_EQ(run("ADMIN{Enter}" + postedPackage("PK1", "S1", {{"100", "700", "1234.57"}, {"131", "700", "99.99"}}) +
                close),
            0)
      << errors();
  ASSERT_EQ(run("ADMIN{Enter}" + postedPackage("PK2", "S2", {{"131", "700", "5000.01"}, {"100", "131", "0.03"}}) +
                close),
            0)
      << errors();
  ASSERT_EQ(run("ADMIN{Enter}" + postedPackage("PK3", "S3", {{"100", "860", "320.50"}, {"131", "700", "11386.55"}})),
            0)
      << errors();
  const std::vector<long long> b = books("1", "3");
  const std::vector<long long> march = books("3", "3");
  ASSERT_GT(march[0], 0) << "March is not in the month's postings";
  ASSERT_GT(b[0], march[0]) << "January and February are not in the year's postings";

  EXPECT_EQ(run("ADMIN{Enter}3J" + y + "01{Enter}" + y + "03{Enter}{PgDn}{Down}{Ctrl+Y}KWARTAL.XML{Enter}"), 0)
      << errors();
  EXPECT_TRUE(shows("Koniec generowania JPK")) << dump();
  const fs::path file = root_.path() / "RV" / "JPK" / "KWARTAL.XML";
  ASSERT_TRUE(fs::exists(file)) << dump();
  zux::testing::SchemaCheck v = zux::testing::validateJpkKr(file.string());
  EXPECT_TRUE(v.valid) << v.errors;
  const std::string xml = readFile(file);
  // The journal: one entry a posting, its control sums its own entries'.
  EXPECT_EQ(all(xml, "tns:DziennikKwotaOperacji").size(), std::size_t(b[0]));
  EXPECT_EQ(sumOf(xml, "tns:DziennikKwotaOperacji"), b[1] + b[2]);
  EXPECT_EQ(all(xml, "tns:LiczbaWierszyDziennika"), std::vector<std::string>{std::to_string(b[0])});
  EXPECT_EQ(sumOf(xml, "tns:SumaKwotOperacji"), b[1] + b[2]);
  // The entries by account side: the same postings, debit and credit.
  EXPECT_EQ(all(xml, "tns:LpZapisu").size(), std::size_t(b[0]));
  EXPECT_EQ(sumOf(xml, "tns:KwotaWinien"), b[1]);
  EXPECT_EQ(sumOf(xml, "tns:KwotaMa"), b[2]);
  EXPECT_EQ(all(xml, "tns:LiczbaWierszyKontoZapisj"), std::vector<std::string>{std::to_string(b[0])});
  EXPECT_EQ(sumOf(xml, "tns:SumaWinien"), b[1]);
  EXPECT_EQ(sumOf(xml, "tns:SumaMa"), b[2]);
  // The chart's turnovers of the range: the chart's, and the postings'.
  EXPECT_EQ(sumOf(xml, "tns:ObrotyWinien"), b[3]);
  EXPECT_EQ(sumOf(xml, "tns:ObrotyMa"), b[4]);
  EXPECT_EQ(b[3], b[1]);
  EXPECT_EQ(b[4], b[2]);

  // The open month alone.
  EXPECT_EQ(run("ADMIN{Enter}3J" + y + "03{Enter}" + y + "03{Enter}{PgDn}{Down}{Ctrl+Y}MARZEC.XML{Enter}"), 0)
      << errors();
  EXPECT_TRUE(shows("Koniec generowania JPK")) << dump();
  const fs::path alone = root_.path() / "RV" / "JPK" / "MARZEC.XML";
  ASSERT_TRUE(fs::exists(alone)) << dump();
  EXPECT_TRUE(zux::testing::validateJpkKr(alone.string()).valid);
  const std::string m = readFile(alone);
  EXPECT_EQ(all(m, "tns:DziennikKwotaOperacji").size(), std::size_t(march[0]));
  EXPECT_EQ(sumOf(m, "tns:KwotaWinien"), march[1]);
  EXPECT_EQ(sumOf(m, "tns:KwotaMa"), march[2]);
  EXPECT_EQ(sumOf(m, "tns:ObrotyWinien"), march[3]);
}

}  // namespace
