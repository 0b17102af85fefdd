// The e-financial statements through their menu functions, as the reports
// menu's "E E-Sprawozdania" reaches them: the data typed in through FKE_SPR's
// sections on a headless screen with key scripts, the table read back, the XML
// file of SFJPK validated against the official schemas of its kind and read
// back, and the printout of PRINTESPR.
#include "jpk_fixture.hpp"

#include "statutory/statement_entry.hpp"
#include "statutory/statement_print.hpp"
#include "statutory/statement_xml.hpp"

namespace zux::statutory::test {
namespace {

struct Kind {
  int table;
  const char* code;  // JMI, JMA, JIN
  const char* unit;  // the schema's unit
  int sections;
};
const Kind kKinds[] = {{256, "JMI", "JednostkaMikro", 5}, {257, "JMA", "JednostkaMala", 7}, {258, "JIN", "JednostkaInna", 8}};

class EStatement : public JpkTest {
 protected:
  // FKE_SPR with the keys; the section menu is left with Esc by the keys.
  bool enter(int table, const std::string& keys) {
    console::headless()->script(console::parseKeyScript(keys));
    return FKE_SPR(table);
  }
  // The keys that move the section menu from section `from` (preselected:
  // the one chosen last) to section `to` and choose it.
  static std::string go(int from, int to) {
    std::string k;
    for (int i = from; i < to; ++i) k += "{Down}";
    for (int i = to; i < from; ++i) k += "{Up}";
    return k + "{Enter}";
  }
  // The introduction's keys: the dates and the identifier as they are, each
  // text typed in its editor and kept with Ctrl+W, the form confirmed.
  static std::string introduction(const Kind& k, const std::string& text) {
    const std::string typed = "{Enter}" + text + "{Ctrl+W}";
    std::string keys = "{Enter}{Enter}{Enter}{Down}{Down}{Enter}{Enter}";
    keys += k.table == 258 ? "{Down}" : typed + "{Down}";  // P_4: the flag, or the simplifications' text
    keys += "{Down}{Down}{Down}{Down}{Down}";                // P_5A, P_5B, P_5C, P_6A, P_6B
    for (int i = 0; i < 5; ++i) keys += typed + "{Down}";   // P_7A to P_7D, the notes
    return keys + "{PgDn}";
  }
  // In a section's browse: `down` rows down, Ins, the two amounts typed.
  static std::string amounts(int down, const std::string& a, const std::string& b) {
    std::string k;
    for (int i = 0; i < down; ++i) k += "{Down}";
    return k + "{Ins}" + a + "{Enter}" + b + "{Enter}";
  }
  // The company data fetched (and the other units' PKD code typed) and the
  // introduction: from section 1 to section 2 of the menu.
  std::string required(const Kind& k, const std::string& text = "Zasady") {
    answers.push_back(2);
    std::string keys = go(1, 1);
    if (k.table == 258) {
      answers.push_back(3);
      keys += go(1, 1) + "6920Z{Enter}";
    }
    return keys + go(1, 2) + introduction(k, text);
  }
  // SFJPK with the keys of the save form (the offered name taken).
  bool generate(int table, const std::string& keys = "{PgDn}") {
    console::headless()->script(console::parseKeyScript(keys));
    return SFJPK(table);
  }
  std::string file(const Kind& k) const { return written(std::string("SF") + k.code + ".xml"); }
  // The file written, validated against its kind's schema; its text.
  std::string validFile(const Kind& k) {
    EXPECT_TRUE(fs::exists(file(k))) << ::testing::PrintToString(alerts);
    SchemaCheck v = zux::testing::validateStatement(file(k), k.unit);
    EXPECT_TRUE(v.valid) << v.errors;
    return zux::testing::readFile(file(k));
  }
  // The entries of the kind's table as the program reads them.
  Entries entries(int table) {
    EXPECT_TRUE(openStatementTable(table));
    Entries e = readEntries();
    data::TAVOCLOSE(table);
    return e;
  }
  static std::string contains(const std::string& xml, const std::string& what) {
    return xml.find(what) == std::string::npos ? "missing: " + what : "";
  }
};

// Per kind, one amount in every amount section of the kind (the profit and
// loss in its cost-by-function variant, the tax information's P_ID_2 and
// P_ID_1), typed through the browses.
TEST_F(EStatement, EachKindFilledThroughItsSectionsValidates) {
  ZUX_NEED_SCHEMAS();
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.code);
    alerts.clear();
    std::string keys = required(k, "Zasady & <\xc4\x85>");
    keys += go(2, 3) + amounts(1, "1234.56", "1000") + "{Enter}";  // Aktywa_A
    keys += go(3, 4) + amounts(1, "1234.56", "1000") + "{Enter}";  // Pasywa_A
    keys += go(4, 5) + amounts(0, "99.5", "-7") + "{Enter}";
    int last = 5;
    if (k.table == 258) {
      keys += go(5, 7) + amounts(0, "10", "20") + "{Enter}";
      last = 7;
    }
    if (k.table != 256) {
      const int tax = k.table == 258 ? 8 : 7;
      keys += go(last, tax) + amounts(0, "500", "400") + amounts(1, "30", "20") + "{Enter}";
      last = tax;
    }
    ASSERT_NO_THROW(EXPECT_TRUE(enter(k.table, keys + "{Esc}")));
    ASSERT_NO_THROW(EXPECT_TRUE(generate(k.table)));
    EXPECT_TRUE(said("Utworzono plik \\RV\\JPK\\SF"_cp + k.code + ".xml."));
    const std::string xml = validFile(k);
    const std::string prefix = k.table == 256 ? "jmi:" : k.table == 257 ? "jma:" : "jin:";
    EXPECT_EQ(contains(xml, "<" + prefix + "Aktywa_A>\r\n<dtsf:KwotaA>1234.56</dtsf:KwotaA>\r\n<dtsf:KwotaB>1000.00</dtsf:KwotaB>"), "");
    EXPECT_EQ(contains(xml, "<" + prefix + "Pasywa_A>\r\n<dtsf:KwotaA>1234.56</dtsf:KwotaA>"), "");
    // Texts escaped, in UTF-8.
    EXPECT_EQ(contains(xml, "Zasady &amp; &lt;\xc4\x85&gt;</"), "");
    EXPECT_EQ(contains(xml, "<dtsf:NIP>5261234567</dtsf:NIP>"), "");
    if (k.table != 256) {
      EXPECT_EQ(contains(xml, "<" + prefix + "RZiSKalk>"), "");
      EXPECT_EQ(contains(xml, "<dtsf:P_ID_1>\r\n<dtsf:RB>500.00</dtsf:RB>\r\n<dtsf:RP>400.00</dtsf:RP>"), "");
      EXPECT_EQ(contains(xml, "<dtsf:P_ID_2>\r\n<dtsf:Kwota>\r\n<dtsf:RB>\r\n<dtsf:KwotaA>30.00</dtsf:KwotaA>\r\n</dtsf:RB>\r\n"
                              "<dtsf:RP>\r\n<dtsf:KwotaA>20.00</dtsf:KwotaA>"), "");
    }
    if (k.table == 258) {
      EXPECT_EQ(contains(xml, "<dtsf:KodPKD>6920Z</dtsf:KodPKD>"), "");
      EXPECT_EQ(contains(xml, "<ZestZmianWKapitale>"), "");
    }
  }
}

// Only the company data and the introduction: every position written with
// zero amounts, the micro units' profit and loss in its variant F.
TEST_F(EStatement, OnlyTheRequiredEntriesValidate) {
  ZUX_NEED_SCHEMAS();
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.code);
    ASSERT_NO_THROW(EXPECT_TRUE(enter(k.table, required(k) + "{Esc}")));
    ASSERT_NO_THROW(EXPECT_TRUE(generate(k.table)));
    const std::string xml = validFile(k);
    EXPECT_EQ(xml.find("<ZestZmianWKapitale>"), std::string::npos);
    EXPECT_EQ(xml.find("RZiSKalk>"), std::string::npos);
    if (k.table == 256) {
      EXPECT_EQ(contains(xml, "<jmi:F>\r\n<dtsf:KwotaA>0.00</dtsf:KwotaA>"), "");
    }
  }
}

}  // namespace
}  // namespace zux::statutory::test
