// The audit file in the real zux on the demo installation, headless: "3
// Wydruki", "J Jednolity Plik Kontrolny", the range, the firm's form as the demo
// firm's record fills it, the file's name, "Koniec generowania JPK"; the file
// validates against the official schema.
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "e2e/zux_fixture.hpp"
#include "support/schemas.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;
using zux::eval::Value;

namespace {

class JpkInZux : public Zux {
 protected:
  // Postings of a balanced document per row {mm, debit account, credit
  // account, amount} in the year's postings, the chart's turnovers with them.
  struct Doc {
    const char* mm;
    const char *debit, *credit;
    double amount;
  };
  void posted(const std::vector<Doc>& docs) {
    enterDemoYear();
    ASSERT_TRUE(zux::data::OPENOR(std::nullopt, "P"));
    zux::xbase::Area& a = *zux::xbase::workspace().find("OBRROCZ");
    std::map<std::pair<std::string, std::string>, double> turnover;
    int n = 0;
    for (const Doc& d : docs) {
      ++n;
      for (int side = 0; side < 2; ++side) {
        ASSERT_TRUE(a.append());
        // The demo chart's codes, completed with "0".
        const std::string konto = zux::text::padRight(side ? d.credit : d.debit, zux::data::dlK(), '0');
        a.put("MM", Value(d.mm));
        a.put("DZIENNIK", Value("DZ "));
        a.put("NRDOW", Value("FV/" + std::to_string(n)));
        a.put("LP", Value(zux::text::padLeft(std::to_string(n), 6)));
        a.put("NR_POZ", Value(1.0));
        a.put("KOL_POZ", Value(double(side + 1)));
        a.put("STR", Value(side ? "M" : "W"));
        a.put("KONTO", Value(konto));
        a.put("WARTOSC", Value(d.amount));
        a.put("NR_UZYTK", Value(" 0"));
        a.put("TRESC", Value("Sprzedaż towarów"_cp));
        a.put("DATA_K", Value(zux::eval::makeDate(year(), std::stoi(d.mm), 10)));
        a.commit();
        a.unlock();
        turnover[{konto, std::string(side ? "MA" : "WN") + d.mm}] += d.amount;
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
    leaveDemo();
  }
  int year() { return std::stoi(demoYearFolder().filename().string()); }
};

TEST_F(JpkInZux, TheReportsMenuWritesAValidAuditFile) {
  ZUX_NEED_SCHEMAS();
  ASSERT_FALSE(startUpMissing()) << errors();
  posted({{"01", "131", "100", 500}, {"01", "201", "700", 1230.5}, {"02", "100", "201", 99.99}});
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
  EXPECT_NE(xml.find("<tns:OpisOperacji>Sprzeda\xc5\xbc towar\xc3\xb3w</tns:OpisOperacji>"), std::string::npos);
  EXPECT_NE(xml.find("<etd:NIP>5261234567</etd:NIP>"), std::string::npos);
}

}  // namespace
