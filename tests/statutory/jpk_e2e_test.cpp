// The audit file in the real zux on the demo installation, headless: "3
// Wydruki", "J Jednolity Plik Kontrolny", the range, the firm's form as the demo
// firm's record fills it, the file's name, "Koniec generowania JPK"; the file
// validates against the official schema.
#include "e2e/zux_fixture.hpp"
#include "support/schemas.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class JpkInZux : public Zux {
 protected:
  int year() { return std::stoi(demoYearFolder().filename().string()); }
};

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
}

}  // namespace
