// The e-financial statements through their menu functions, as the reports
// menu's "E E-Sprawozdania" reaches them: the data typed in through FKE_SPR's
// sections on a headless screen with key scripts, the table read back, the XML
// file of SFJPK validated against the official schemas of its kind and read
// back, and the printout of PRINTESPR.
#include "jpk_fixture.hpp"

#include <algorithm>

#include "platform/os/files.hpp"
#include "statutory/statement_entry.hpp"
#include "statutory/statement_print.hpp"
#include "statutory/statement_xml.hpp"

namespace zux::statutory::test {
namespace {

using xbase::Money;

struct Kind {
  int table;
  const char* code;  // JMI, JMA, JIN
  const char* unit;  // the schema's unit
  int sections;
};
const Kind kKinds[] = {{256, "JMI", "JednostkaMikro", 5}, {257, "JMA", "JednostkaMala", 7}, {258, "JIN", "JednostkaInna", 8}};

class EStatement : public JpkTest {
 protected:
  void SetUp() override {
    JpkTest::SetUp();
    // The questions' buttons noted as well.
    auto answer = frontend.onAlert;
    frontend.onAlert = [this, answer](const std::string& text, const std::vector<std::string>& buttons) {
      buttonSets.push_back(buttons);
      return answer(text, buttons);
    };
  }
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
  static std::string introduction(const Kind& k, const std::string& text, bool threatened = false) {
    const std::string typed = "{Enter}" + text + "{Ctrl+W}";
    std::string keys = "{Enter}{Enter}{Enter}{Down}{Down}{Enter}{Enter}";
    keys += k.table == 258 ? "{Down}" : typed + "{Down}";  // P_4: the flag, or the simplifications' text
    // P_5A, P_5B (checked when the going concern is threatened), P_5C, P_6A, P_6B.
    keys += std::string("{Down}") + (threatened ? "{Space}" : "") + "{Down}{Down}{Down}{Down}";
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

// Only one variant of the profit and loss is kept: entering the other asks
// to delete it; "Nie" returns with nothing changed, "Tak" deletes it.
TEST_F(EStatement, TheOtherProfitVariantIsDeletedOnlyAfterTak) {
  ZUX_NEED_SCHEMAS();
  const Kind& k = kKinds[1];
  ASSERT_NO_THROW(enter(k.table, required(k) + go(2, 5) + amounts(0, "99.5", "-7") + "{Enter}{Esc}"));
  ASSERT_NO_THROW(generate(k.table));
  EXPECT_EQ(contains(validFile(k), "<jma:RZiSKalk>\r\n<jma:A>\r\n<dtsf:KwotaA>99.50</dtsf:KwotaA>\r\n<dtsf:KwotaB>-7.00</dtsf:KwotaB>"),
            "");
  const Entries before = entries(k.table);
  alerts.clear();
  answers = {2};  // "Nie": back in the menu, no browse opened
  ASSERT_NO_THROW(enter(k.table, go(1, 6) + "{Esc}"));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Zapamiętane są dane dotyczące wersji kalkulacyjnej,;czy je usunąć ?"_cp);
  EXPECT_EQ(buttonSets.back(), (std::vector<std::string>{"Tak", "Nie"}));
  const Entries after = entries(k.table);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(findEntry(after, 5, "A")->a, Money::fromNumber(99.5));
  answers = {1};  // "Tak": the cost-by-function entries go, the comparative variant is typed
  ASSERT_NO_THROW(enter(k.table, go(1, 6) + amounts(1, "12", "3") + "{Enter}{Esc}"));
  const Entries now = entries(k.table);
  EXPECT_FALSE(holdsSection(now, 5));
  EXPECT_EQ(findEntry(now, 6, "A_I")->a, Money::fromNumber(12));
  fs::remove(file(k));
  ASSERT_NO_THROW(generate(k.table));
  const std::string xml = validFile(k);
  EXPECT_EQ(xml.find("RZiSKalk"), std::string::npos);
  EXPECT_EQ(contains(xml, "<jma:RZiSPor>\r\n<jma:A>\r\n<dtsf:KwotaA>0.00</dtsf:KwotaA>\r\n<dtsf:KwotaB>0.00</dtsf:KwotaB>\r\n"
                          "<jma:A_I>\r\n<dtsf:KwotaA>12.00</dtsf:KwotaA>\r\n<dtsf:KwotaB>3.00</dtsf:KwotaB>"), "");
}

// The element of that name (with its prefix) anywhere under the node, or null.
const Node* elementNamed(const Node& n, const std::string& name) {
  if (n.name == name) return &n;
  for (const Node& c : n.children)
    if (const Node* f = elementNamed(c, name)) return f;
  return nullptr;
}

// Of a choice the alternative written is the one the user typed figures into,
// though saving a section stores its other rows as zeros: the micro units' net
// result F or G, the cost-by-function or the comparative profit and loss. The
// written figures are the typed ones; the other alternative is not written.
TEST_F(EStatement, TheAlternativeWrittenIsTheOneFilled) {
  ZUX_NEED_SCHEMAS();
  struct Typed {
    int down;  // rows down from the row typed before (the first: from the top)
    const char *element, *a, *b;
  };
  struct Case {
    int kind;  // index in kKinds
    int section;
    std::vector<Typed> typed;
    const char *written, *left;  // the alternative written and the one left out
  } cases[] = {
      {0, 5, {{12, "F", "4050.55", "1500.00"}}, "F", "G"},
      {0, 5, {{13, "G", "-310.20", "125.00"}, {2, "G_II", "-310.20", "0.00"}}, "G", "F"},
      {1, 5, {{0, "A", "99.50", "-7.00"}}, "RZiSKalk", "RZiSPor"},
      {1, 6, {{1, "A_I", "12.00", "3.00"}}, "RZiSPor", "RZiSKalk"},
      {2, 5, {{0, "A", "8000.10", "7000.20"}, {2, "A_I", "8000.10", "0.00"}}, "RZiSKalk", "RZiSPor"},
      {2, 6, {{2, "A_I", "555.55", "444.44"}}, "RZiSPor", "RZiSKalk"},
  };
  for (const Case& c : cases) {
    const Kind& k = kKinds[c.kind];
    SCOPED_TRACE(std::string(k.code) + " " + c.written);
    std::string browse;
    for (const Typed& t : c.typed) browse += amounts(t.down, t.a, t.b);
    ASSERT_NO_THROW(EXPECT_TRUE(enter(k.table, required(k) + go(2, c.section) + browse + "{Enter}{Esc}")));
    // Every row of the section was stored, the untyped ones as zeros.
    const Entries e = entries(k.table);
    if (c.kind == 0) {
      ASSERT_NE(findEntry(e, 5, c.left), nullptr);
      EXPECT_TRUE(findEntry(e, 5, c.left)->a.zero());
    }
    ASSERT_NO_THROW(EXPECT_TRUE(generate(k.table)));
    validFile(k);
    const Node root = readXml(file(k));
    const std::string prefix = std::string(c.kind == 0 ? "jmi:" : c.kind == 1 ? "jma:" : "jin:");
    const Node* chosen = elementNamed(root, prefix + c.written);
    ASSERT_NE(chosen, nullptr) << zux::testing::readFile(file(k));
    EXPECT_EQ(elementNamed(root, prefix + c.left), nullptr);
    for (const Typed& t : c.typed) {
      const Node* x = elementNamed(*chosen, prefix + t.element);
      ASSERT_NE(x, nullptr) << t.element;
      EXPECT_EQ((*x)["dtsf:KwotaA"], t.a) << t.element;
      EXPECT_EQ((*x)["dtsf:KwotaB"], t.b) << t.element;
    }
    fs::remove(file(k));
    // The next case of the kind begins without a profit and loss.
    ASSERT_TRUE(openStatementTable(k.table));
    EXPECT_TRUE(deleteSection(5) && deleteSection(6));
    data::TAVOCLOSE(k.table);
  }
}

// Figures typed into both alternatives of a choice: the file would leave one
// of them out, so none is written and the choice is named.
TEST_F(EStatement, FiguresInBothAlternativesWriteNoFile) {
  const Kind& k = kKinds[0];
  ASSERT_NO_THROW(enter(k.table, required(k) + go(2, 5) + amounts(12, "100", "0") + amounts(1, "50", "0") +
                                     "{Enter}{Esc}"));
  alerts.clear();
  ASSERT_NO_THROW(EXPECT_FALSE(generate(k.table, "")));
  EXPECT_EQ(alerts, std::vector<std::string>{"Wypełniono pozycje F i G (Rachunek Zysków i Strat), a sprawozdanie "_cp +
                                             "zawiera tylko jedną z nich.;Plik XML nie został utworzony."_cp});
  EXPECT_FALSE(fs::exists(file(k)));
}

// A template line keyed "Kwota..." under an element makes no row of its own:
// the browse's second row is the next element.
TEST_F(EStatement, ATemplateLineKeyedKwotaIsNotOffered) {
  const Kind& k = kKinds[1];
  const std::string templ = root.file("RV/EKRANY/RZiS_kalkMa.csv");
  ASSERT_TRUE(os::writeFileAtomically(templ, "; wiersze\r\nRZiS/RZiSKalk/A;A;Przychody\r\n"
                                             "RZiS/RZiSKalk/A/KwotaA;KwotaA;Kwota A\r\nRZiS/RZiSKalk/B;B;Koszty\r\n"));
  ASSERT_NO_THROW(enter(k.table, go(1, 5) + amounts(1, "5", "6") + "{Enter}{Esc}"));
  const Entries e = entries(k.table);
  EXPECT_EQ(findEntry(e, 5, "KwotaA"), nullptr);
  ASSERT_NE(findEntry(e, 5, "B"), nullptr);
  EXPECT_EQ(findEntry(e, 5, "B")->a, Money::fromNumber(5));
  EXPECT_EQ(findEntry(e, 5, "B")->nr, 2);
}

// Each row of the tax information is two entries, the RB key with this
// year's amount and the RP key with last year's, as typed; the browse shows
// what was saved.
TEST_F(EStatement, TaxRowsSaveTheirTwoEntriesWithTheEditedPreviousYear) {
  for (const Kind& k : {kKinds[1], kKinds[2]}) {
    SCOPED_TRACE(k.code);
    const int tax = k.table == 258 ? 8 : 7;
    ASSERT_NO_THROW(enter(k.table, go(1, tax) + amounts(1, "30", "20") + "{Enter}{Esc}"));
    Entries e = entries(k.table);
    ASSERT_NE(findEntry(e, tax, "/P_ID_2/Kwota/RB/KwotaA"), nullptr);
    ASSERT_NE(findEntry(e, tax, "/P_ID_2/Kwota/RP/KwotaA"), nullptr);
    EXPECT_EQ(findEntry(e, tax, "/P_ID_2/Kwota/RB/KwotaA")->a, Money::fromNumber(30));
    EXPECT_EQ(findEntry(e, tax, "/P_ID_2/Kwota/RP/KwotaA")->a, Money::fromNumber(20));
    // Only last year's amount edited again.
    ASSERT_NO_THROW(enter(k.table, go(1, tax) + "{Down}{Ins}{Enter}25{Enter}{Enter}{Esc}"));
    e = entries(k.table);
    EXPECT_EQ(findEntry(e, tax, "/P_ID_2/Kwota/RB/KwotaA")->a, Money::fromNumber(30));
    EXPECT_EQ(findEntry(e, tax, "/P_ID_2/Kwota/RP/KwotaA")->a, Money::fromNumber(25));
    ASSERT_TRUE(openStatementTable(k.table));
    std::optional<std::vector<SectionRow>> rows = openSection(*statementKind(k.table), tax, e);
    data::TAVOCLOSE(k.table);
    ASSERT_TRUE(rows && rows->size() == 11u);
    EXPECT_EQ((*rows)[1].key, "/P_ID_2/Kwota/RB/KwotaA");
    EXPECT_EQ((*rows)[1].b, Money::fromNumber(25));
  }
}

// The company data fetched twice are the same 13 entries, as an independent
// reader of the table (python3-dbf) sees them.
TEST_F(EStatement, FetchingTheCompanyDataTwiceKeepsThirteenEntries) {
  const Kind& k = kKinds[0];
  answers = {2, 2};
  ASSERT_NO_THROW(enter(k.table, go(1, 1) + go(1, 1) + "{Esc}"));
  EXPECT_EQ(std::count(alerts.begin(), alerts.end(), "Dane pobrano, wyświetl okno ponownie"_cp), 2);
  ASSERT_TRUE(openStatementTable(k.table));
  const std::string path = xbase::workspace().find("SFIN")->path();
  data::TAVOCLOSE(k.table);
  const std::string script = root.file("count.py");
  ASSERT_TRUE(os::writeFileAtomically(script, R"(import sys, dbf
t = dbf.Table(sys.argv[1], codepage='cp852')
t.open()
rows = [r for r in t if not dbf.is_deleted(r)]
print(len(rows))
for r in sorted(rows, key=lambda r: int(r.nr)):
    print(r.dzial.strip(), r.nr.strip(), r.nazwa.strip(), (r.opis or '').strip())
)"));
  int rc = 0;
  const std::string out = zux::testing::runCommand("/usr/bin/python3 " + script + " '" + path + "' 2>&1", &rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out,
            "13\n1 1 NazwaFirmy Firma Demo Sp. z o.o.\n"
            "1 2 Wojewodztwo mazowieckie\n1 3 Powiat Warszawa\n1 4 Gmina Warszawa\n1 5 Miejscowosc Warszawa\n"
            "1 6 KodKraju PL\n1 7 Ulica Przyk\xc5\x82" "adowa\n1 8 NrDomu 1\n1 9 NrLokalu \n1 10 KodPocztowy 00-001\n"
            "1 11 Poczta Warszawa\n1 12 NIP 526-123-45-67\n1 13 KRS \n");
}

// What the writer refuses: an item the schema requires missing (nothing
// written, the item named), a kind outside 256 to 258, Esc in the save form.
TEST_F(EStatement, MissingItemsAndWrongKindsWriteNoFile) {
  const Kind& other = kKinds[2];
  // The other units' PKD code not typed.
  answers = {2};
  ASSERT_NO_THROW(enter(other.table, go(1, 1) + go(1, 2) + introduction(other, "Zasady") + "{Esc}"));
  alerts.clear();
  ASSERT_NO_THROW(EXPECT_FALSE(generate(other.table, "")));
  EXPECT_EQ(alerts, std::vector<std::string>{"Brak pozycji KodPKD (Dane firmy).;Plik XML nie został utworzony."_cp});
  EXPECT_FALSE(fs::exists(file(other)));
  // An empty table: the first item of the header.
  alerts.clear();
  ASSERT_NO_THROW(EXPECT_FALSE(generate(256, "")));
  EXPECT_EQ(alerts, std::vector<std::string>{"Brak pozycji OkresOd (Wprowadzenie).;Plik XML nie został utworzony."_cp});
  // Esc in the save form.
  const Kind& small = kKinds[1];
  ASSERT_NO_THROW(enter(small.table, required(small) + "{Esc}"));
  alerts.clear();
  ASSERT_NO_THROW(EXPECT_FALSE(generate(small.table, "{Esc}")));
  EXPECT_TRUE(alerts.empty()) << alerts[0];
  EXPECT_FALSE(fs::exists(file(small)));
  // Kinds outside 256 to 258.
  alerts.clear();
  EXPECT_FALSE(FKE_SPR(255));
  EXPECT_FALSE(PRINTESPR(259));
  EXPECT_FALSE(SFJPK(255));
  EXPECT_EQ(alerts, (std::vector<std::string>{"Błędny typ sprawozdania."_cp, "Błędny typ raportu."_cp}));
}

// A missing template file is named and no browse opens; Esc in the
// introduction's form and in a browse keeps the table as it was.
TEST_F(EStatement, AMissingTemplateAndEscChangeNothing) {
  const Kind& k = kKinds[1];
  fs::remove(root.file("RV/EKRANY/BilansMa.csv"));
  ASSERT_NO_THROW(enter(k.table, go(1, 3) + "{Esc}"));
  EXPECT_EQ(alerts, std::vector<std::string>{"Brak pliku \\RV\\EKRANY\\BilansMa.csv"});
  ASSERT_NO_THROW(enter(k.table, go(1, 2) + "{Enter}{Esc}" + go(2, 5) + amounts(0, "5", "6") + "{Esc}{Esc}"));
  EXPECT_TRUE(entries(k.table).empty());
  // Esc in the Ins form keeps the row's amounts; the browse is then saved.
  ASSERT_NO_THROW(enter(k.table, go(1, 5) + "{Ins}5{Enter}{Esc}{Enter}{Esc}"));
  Entries e = entries(k.table);
  ASSERT_NE(findEntry(e, 5, "A"), nullptr);
  EXPECT_TRUE(findEntry(e, 5, "A")->a.zero());
  // Esc in a text's editor keeps the text; the form is then confirmed on OK.
  std::string keys = go(1, 2) + "{Enter}{Enter}{Enter}{Down}{Down}{Enter}{Enter}{Enter}abc{Esc}";
  for (int i = 0; i < 11; ++i) keys += "{Down}";
  ASSERT_NO_THROW(enter(k.table, keys + "{Enter}{Esc}"));
  e = entries(k.table);
  ASSERT_NE(findEntry(e, 2, "P_4"), nullptr);
  EXPECT_EQ(findEntry(e, 2, "P_4")->text, "");
}

// The form's flag says that the going concern is threatened; the schema's
// P_5B that it is not: written the other way round.
TEST_F(EStatement, AThreatenedGoingConcernIsWrittenAsP5BFalse) {
  ZUX_NEED_SCHEMAS();
  const Kind& k = kKinds[0];
  answers = {2};
  ASSERT_NO_THROW(enter(k.table, go(1, 1) + go(1, 2) + introduction(k, "Zasady", true) + "{Esc}"));
  EXPECT_TRUE(findEntry(entries(k.table), 2, "P_5B")->flag);
  ASSERT_NO_THROW(generate(k.table));
  EXPECT_EQ(contains(validFile(k), "<P_5A>false</P_5A>\r\n<P_5B>false</P_5B>"), "");
  fs::remove(file(k));
  ASSERT_NO_THROW(enter(k.table, go(1, 2) + introduction(k, "Zasady", true) + "{Esc}"));
  EXPECT_FALSE(findEntry(entries(k.table), 2, "P_5B")->flag);
  ASSERT_NO_THROW(generate(k.table));
  EXPECT_EQ(contains(validFile(k), "<P_5A>false</P_5A>\r\n<P_5B>true</P_5B>"), "");
}

// The printout to a file: the company data and the introduction with their
// flags, dates and texts, the amounts under their templates' descriptions.
TEST_F(EStatement, ThePrintoutListsTheEntriesBySectionUnderTheirDescriptions) {
  const Kind& k = kKinds[1];
  ASSERT_NO_THROW(
      enter(k.table, required(k, "Zasady & <\xc4\x85>") + go(2, 3) + amounts(1, "1234.56", "1000") + "{Enter}{Esc}"));
  // "Zbiór" with the offered name. The print
  // file's menu after the printout is left with Esc once the keys ran out.
  console::setInputEndedHandler([] { return int(console::K_ESC); });
  console::headless()->script(console::parseKeyScript("Z{Enter}"));
  EXPECT_TRUE(PRINTESPR(k.table));
  // In UTF-8, the lines without their trailing blanks.
  std::string printed;
  const std::string all = text::toUtf8(zux::testing::readFile(root.file("WYDRUK.PRN")));
  for (std::size_t at = 0, nl; at < all.size(); at = nl + 1) {
    nl = all.find('\n', at);
    if (nl == std::string::npos) nl = all.size();
    std::string line = all.substr(at, nl - at);
    line.erase(line.find_last_not_of(" \r") + 1);
    printed += line + "\n";
  }
  const std::string golden = text::toUtf8(R"(|                         Dane do e-sprawozdania finansowego                         |                                   |
|                                                                                    |                                   |
|                                                                                    |                                   |
--------------------------------------------------------------------------------------------------------------------------
Nazwa                                                                 Kwota A           Kwota B
                                                                Data     Dane
--------------------------------------------------------------------------------------------------------------------------
-----------------------------------------------------------
>>> Dane firmy
-----------------------------------------------------------
NazwaFirmy                                                               Firma Demo Sp. z o.o.
Województwo                                                              mazowieckie
Powiat                                                                   Warszawa
Gmina                                                                    Warszawa
Miejscowość                                                              Warszawa
KodKraju                                                                 PL
Ulica                                                                    Przykładowa
NrDomu                                                                   1
NrLokalu
KodPocztowy                                                              00-001
Poczta                                                                   Warszawa
NIP                                                                      526-123-45-67
KRS
-----------------------------------------------------------
>>> Wprowadzenie
-----------------------------------------------------------
Data od:                                                        26.01.01
Data do:                                                        26.01.01
Zastosowane uproszczenia                                                 Zasady & <ą>
Założenie kontynuowania działalności gospodarczej           NIE
Istnieją okoliczności wskazujące na zagrożenie kontynuowani NIE
Opis okoliczności wskazujących na zagrożenie kontynuowania
Sprawozdanie finansowe sporządzone po połączeniu spółek     NIE
Metoda rozliczenia połączenia
Zasady rachunkowości                                                     Zasady & <ą>
Metody wyceny                                                            Zasady & <ą>
Ustalenie wyniku                                                         Zasady & <ą>
Sposób sporządz.                                                         Zasady & <ą>
Za okres od:                                                    26.01.01
do:                                                             26.01.01
Data sporządzenia:                                              26.01.01
KRS:                                                        NIE
NIP:                                                        TAK
Dodatkowe informacje i objaśnienia                                       Zasady & <ą>
-----------------------------------------------------------
>>> Bilans - Aktywa
-----------------------------------------------------------
Aktywa razem                                                             0.00              0.00
Aktywa trwałe                                                         1234.56           1000.00
Wartości niematerialne i prawne                                          0.00              0.00
)"_cp);
  EXPECT_NE(printed.find(golden), std::string::npos) << printed;
}

}  // namespace
}  // namespace zux::statutory::test
