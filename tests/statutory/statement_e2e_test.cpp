// The e-financial statement of a small unit in the real zux on the demo
// installation, headless: "3 Wydruki", "E E-Sprawozdania", "2 Mała", "1
// Edycja": the company data fetched from the administrator's firm record, the
// introduction, an amount of the balance sheet; then "3 Generowanie XML": the
// file validates against the official schema.
#include "e2e/zux_fixture.hpp"
#include "support/schemas.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class EStatementInZux : public Zux {};

TEST_F(EStatementInZux, TheReportsMenuWritesAValidSmallUnitsStatement) {
  ZUX_NEED_SCHEMAS();
  ASSERT_FALSE(startUpMissing()) << errors();
  const std::string text = "{Enter}Zasady{Ctrl+W}";
  // The introduction: the dates as offered, the simplifications, the policy
  // and the notes typed, the form confirmed.
  std::string introduction = "{Enter}{Enter}{Enter}{Down}{Down}{Enter}{Enter}" + text + "{Down}" +
                             "{Down}{Down}{Down}{Down}{Down}";
  for (int i = 0; i < 5; ++i) introduction += text + "{Down}";
  introduction += "{PgDn}";
  const std::string keys = "ADMIN{Enter}3E21"
                           // "Dane firmy": "Pobierz dane z Administratora", the message.
                           "{Enter}{Right}{Enter}{Enter}"
                           // "Wprowadzenie".
                           "{Down}{Enter}" + introduction +
                           // "Bilans - Aktywa": Aktywa_A typed with Ins, kept with Enter.
                           "{Down}{Enter}{Down}{Ins}1234.56{Enter}1000{Enter}{Enter}"
                           // Out of the data entry; "3 Generowanie XML" with the offered name.
                           "{Esc}3{PgDn}";
  EXPECT_EQ(run(keys), 0) << errors();
  EXPECT_TRUE(shows("Utworzono plik \\RV\\JPK\\SFJMA.xml.")) << dump();
  const fs::path file = root_.path() / "RV" / "JPK" / "SFJMA.xml";
  ASSERT_TRUE(fs::exists(file)) << dump();
  zux::testing::SchemaCheck v = zux::testing::validateStatement(file.string(), "JednostkaMala");
  EXPECT_TRUE(v.valid) << v.errors;
  const std::string xml = readFile(file);
  EXPECT_NE(xml.find("<jma:Aktywa_A>\r\n<dtsf:KwotaA>1234.56</dtsf:KwotaA>\r\n<dtsf:KwotaB>1000.00</dtsf:KwotaB>"),
            std::string::npos);
  EXPECT_NE(xml.find("<dtsf:NIP>5261234567</dtsf:NIP>"), std::string::npos);
  // The firm's name alone: its address is in the address elements.
  EXPECT_NE(xml.find("<dtsf:NazwaFirmy>Firma Demo Sp. z o.o.</dtsf:NazwaFirmy>"), std::string::npos);
  EXPECT_NE(xml.find("<etd:Ulica>Przyk\xc5\x82" "adowa</etd:Ulica>"), std::string::npos);
}

}  // namespace
