// The audit file in the real zux on the demo installation, headless: "3
// Wydruki", "J Jednolity Plik Kontrolny", the range, the firm's form as the demo
// firm's record fills it, the file's name, "Koniec generowania JPK"; the file
// validates against the official schema.
#include "e2e/zux_fixture.hpp"
#include "posting_sums.hpp"
#include "support/schemas.hpp"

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

  // The postings and the chart's turnovers of the months first to last.
  zux::statutory::test::PostingSums books(int first, int last) {
    return zux::statutory::test::postingSums(work_.string(), demoYearFolder().string(), first, last);
  }
};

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
  for (const std::string& v : all(xml, name)) s += zux::statutory::test::grosze(v);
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
  // Accounts named as the printed books name them.
  EXPECT_NE(xml.find("<tns:KodKonta>131</tns:KodKonta>"), std::string::npos);
  EXPECT_NE(xml.find("<tns:KodKontaWinien>100</tns:KodKontaWinien>"), std::string::npos);
  EXPECT_NE(xml.find("<tns:KodKontaMa>700</tns:KodKontaMa>"), std::string::npos);
  EXPECT_EQ(xml.find("0000000000</tns:KodKonta"), std::string::npos);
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
  const zux::statutory::test::PostingSums b = books(1, 3), march = books(3, 3);
  ASSERT_GT(march.n, 0) << "March is not in the month's postings";
  ASSERT_GT(b.n, march.n) << "January and February are not in the year's postings";

  EXPECT_EQ(run("ADMIN{Enter}3J" + y + "01{Enter}" + y + "03{Enter}{PgDn}{Down}{Ctrl+Y}KWARTAL.XML{Enter}"), 0)
      << errors();
  EXPECT_TRUE(shows("Koniec generowania JPK")) << dump();
  const fs::path file = root_.path() / "RV" / "JPK" / "KWARTAL.XML";
  ASSERT_TRUE(fs::exists(file)) << dump();
  zux::testing::SchemaCheck v = zux::testing::validateJpkKr(file.string());
  EXPECT_TRUE(v.valid) << v.errors;
  const std::string xml = readFile(file);
  // The journal: one entry a posting, its control sums its own entries'.
  EXPECT_EQ(all(xml, "tns:DziennikKwotaOperacji").size(), std::size_t(b.n));
  EXPECT_EQ(sumOf(xml, "tns:DziennikKwotaOperacji"), b.wn + b.ma);
  EXPECT_EQ(all(xml, "tns:LiczbaWierszyDziennika"), std::vector<std::string>{std::to_string(b.n)});
  EXPECT_EQ(sumOf(xml, "tns:SumaKwotOperacji"), b.wn + b.ma);
  // The entries by account side: the same postings, debit and credit.
  EXPECT_EQ(all(xml, "tns:LpZapisu").size(), std::size_t(b.n));
  EXPECT_EQ(sumOf(xml, "tns:KwotaWinien"), b.wn);
  EXPECT_EQ(sumOf(xml, "tns:KwotaMa"), b.ma);
  EXPECT_EQ(all(xml, "tns:LiczbaWierszyKontoZapisj"), std::vector<std::string>{std::to_string(b.n)});
  EXPECT_EQ(sumOf(xml, "tns:SumaWinien"), b.wn);
  EXPECT_EQ(sumOf(xml, "tns:SumaMa"), b.ma);
  // The chart's turnovers of the range: the chart's, and the postings'.
  EXPECT_EQ(sumOf(xml, "tns:ObrotyWinien"), b.chartWn);
  EXPECT_EQ(sumOf(xml, "tns:ObrotyMa"), b.chartMa);
  EXPECT_EQ(b.chartWn, b.wn);
  EXPECT_EQ(b.chartMa, b.ma);

  // The open month alone.
  EXPECT_EQ(run("ADMIN{Enter}3J" + y + "03{Enter}" + y + "03{Enter}{PgDn}{Down}{Ctrl+Y}MARZEC.XML{Enter}"), 0)
      << errors();
  EXPECT_TRUE(shows("Koniec generowania JPK")) << dump();
  const fs::path alone = root_.path() / "RV" / "JPK" / "MARZEC.XML";
  ASSERT_TRUE(fs::exists(alone)) << dump();
  EXPECT_TRUE(zux::testing::validateJpkKr(alone.string()).valid);
  const std::string m = readFile(alone);
  EXPECT_EQ(all(m, "tns:DziennikKwotaOperacji").size(), std::size_t(march.n));
  EXPECT_EQ(sumOf(m, "tns:KwotaWinien"), march.wn);
  EXPECT_EQ(sumOf(m, "tns:KwotaMa"), march.ma);
  EXPECT_EQ(sumOf(m, "tns:ObrotyWinien"), march.chartWn);
}

}  // namespace
