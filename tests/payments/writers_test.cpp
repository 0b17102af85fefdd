// The bank writers: the layouts' edge cases on the lines each writer makes,
// and whole files of one list of three orders through the standards, byte for
// byte against hand-written files of tests/payments/golden.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fintools/packages.hpp"
#include "payments/exportfile.hpp"
#include "payments/standards.hpp"
#include "payments/writers.hpp"
#include "payments_fixture.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"

using namespace zux::literals;
using namespace zux::payments;
using zux::xbase::Money;
namespace fs = std::filesystem;

namespace {

const Standard& standard(const std::string& name) {
  const Standard* s = findStandard(name);
  EXPECT_TRUE(s) << name;
  return *s;
}

Transfer order(const std::string& payeeName, const std::string& payeeAccount, int64_t grosze,
               const std::string& title) {
  Transfer t;
  t.payerBank = "Bank Polski S.A.";
  t.payerName = "Firma Testowa Sp. z o.o.";
  t.payerAddress = "ul. Polna 1 00-001 Warszawa";
  t.payerAccount = "12 1020 1026 0000 0000 0000 0001";
  t.payeeBank = "Bank Drugi";
  t.payeeName = payeeName;
  t.payeeAddress = "ul. Krótka 2 00-950 Warszawa"_cp;
  t.payeeAccount = payeeAccount;
  t.amount = Money::grosze(grosze);
  t.title = title;
  t.date = zux::eval::makeDate(2024, 3, 28);
  return t;
}

// The three orders of the golden files: a split payment with VAT 23 and Polish
// letters, a payer without address, a payee account of three segments; amounts
// 1234567.89, 0.29 and 1.15; a title with a double quote and a comma.
std::vector<Transfer> threeOrders() {
  Transfer a = order("Hurtownia Żółw Sp. z o.o."_cp, "34 1140 0000 0000 0000 0000 0001", 123456789,
                     "Zapłata za \"FV/1/2024\", część 1"_cp);
  a.payeeAddress = "ul. Leśna 5 30-001 Kraków"_cp;
  a.split = true;
  a.vat = Money::grosze(2300);
  a.nip = "1234567890";
  a.invoice = "FV/1/2024";
  Transfer b = order("Jan Nowak", "34 1140 0000 0000 0000 0000 0002", 29, "Zwrot");
  b.payerAddress.clear();
  Transfer c = order("Anna Kowalska", "10201026-0000012345-0001", 115, "Premia");
  return {a, b, c};
}

// Field n (1-based) of a comma-separated Elixir-O line.
std::string elixirField(const std::string& line, int n) {
  std::vector<std::string> f;
  std::string cur;
  bool inQuotes = false;
  for (char c : line) {
    if (c == '"') inQuotes = !inQuotes;
    if (c == ',' && !inQuotes) {
      f.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  f.push_back(cur);
  return std::size_t(n) <= f.size() ? f[std::size_t(n - 1)] : std::string("?");
}

class BankWriters : public paytest::PaymentsTest {
 protected:
  void SetUp() override {
    PaymentsTest::SetUp();
    fs::create_directories(fs::path(zux::session::installFile("")));
    zux::data::setClock([] { return zux::data::Moment{2024, 3, 7, 14, 32, 5}; });
    zux::session::GCFGINTERNAL("7.02");
    ABANKINIT();
  }
  void TearDown() override {
    zux::data::setClock(nullptr);
    PaymentsTest::TearDown();
  }
};

TEST_F(BankWriters, ElixirOSplitPaymentAndAPayerWithoutAddress) {
  const std::vector<Transfer> list = threeOrders();
  const WrittenLines w = linesOf(standard("Multicash"), list, "X.PLI");
  ASSERT_EQ(w.count, 3);
  EXPECT_EQ(elixirField(w.lines[0], 12).substr(0, 13), "\"/VAT/23,00/I");
  EXPECT_EQ(elixirField(w.lines[0], 15), "\"53\"\r\n");
  EXPECT_EQ(elixirField(w.lines[1], 15), "\"51\"\r\n");
  EXPECT_EQ(elixirField(w.lines[1], 8), "\"FIRMA TESTOWA SP. Z O.O.|||\"");
  // The title's double quote is gone, so every line keeps its 15 fields.
  for (const std::string& l : w.lines) EXPECT_EQ(elixirField(l, 16), "?") << l;
  const WrittenLines bre = linesOf(standard("InterBRESOK"), list, "X.BRE");
  for (const std::string& l : bre.lines) EXPECT_EQ(elixirField(l, 16), "?") << l;
  EXPECT_EQ(elixirField(bre.lines[0], 1), "210");
}

TEST_F(BankWriters, LayoutEdgeCases) {
  // Zorba: 130 orders of 1.00 give a header and 130 lines; the header's sum
  // covers the first 120; a payer account of three segments gets 13 zeros.
  std::vector<Transfer> many(130, order("Jan", "1-2-3-4", 100, "T"));
  for (Transfer& t : many) t.payerAccount = "10201026-12345678-1234567";
  const WrittenLines zorba = linesOf(standard("Zorba"), many, "X.001");
  ASSERT_EQ(zorba.lines.size(), 131u);
  EXPECT_EQ(zorba.count, 130);
  for (const std::string& l : zorba.lines) EXPECT_EQ(l.size(), 525u);
  EXPECT_EQ(zorba.lines[0].substr(0, 45), "102010261234567800000012345670000000000000000");
  EXPECT_EQ(zorba.lines[0].substr(470, 13), "0000000012000");
  // The control number: the sum and the first three segments.
  EXPECT_EQ(zorba.lines[0].substr(508), "000000023793271\r\n");

  // NOVUM: the third title line in its place, then the end byte alone.
  std::vector<Transfer> one = {order("Jan", "34 1140", 100, "")};
  one[0].title = std::string(35, 'a') + std::string(35, 'b') + "trzecia linia";
  const WrittenLines novum = linesOf(standard("NOVUM-Bank"), one, "X.imp");
  ASSERT_EQ(novum.lines.size(), 2u);
  EXPECT_EQ(novum.lines[0].substr(437, 35), zux::text::padRight("trzecia linia", 35));
  EXPECT_EQ(novum.lines[1], "\x1A");

  // KB24: one record a line.
  const WrittenLines kb = linesOf(standard("KB24"), threeOrders(), "X.CSV");
  ASSERT_EQ(kb.lines.size(), 3u);
  for (const std::string& l : kb.lines) EXPECT_EQ(l.find('\n'), l.size() - 1);

  // BGŻ foreign: ":20:" alone after each record's first line.
  const WrittenLines bgz = linesOf(standard("BGŻ zagraniczny"_cp), threeOrders(), "X.PLA");
  int seen = 0;
  for (std::size_t i = 0; i + 1 < bgz.lines.size(); ++i)
    if (bgz.lines[i].find("{F01") != std::string::npos) {
      EXPECT_EQ(bgz.lines[i + 1], ":20:\r\n");
      ++seen;
    }
  EXPECT_EQ(seen, 3);

  // NetBank: the title's commas gone, every line has the same fields.
  const WrittenLines net = linesOf(standard("NetBank"), threeOrders(), "X.txt");
  ASSERT_EQ(net.lines.size(), 3u);
  for (const std::string& l : net.lines) {
    EXPECT_EQ(elixirField(l, 60), "1\r\n") << l;
    EXPECT_EQ(elixirField(l, 61), "?") << l;
  }

  // DeutscheBank: "&", "<" and ">" escaped.
  std::vector<Transfer> amp = {order("A & B <C>", "34 1140", 100, "T")};
  const WrittenLines xml = linesOf(standard("DeutscheBank"), amp, "X.xml");
  EXPECT_EQ(xml.lines[8], "<NAZWA>A &amp; B &lt;C&gt;</NAZWA>\r\n");

  // PKO BP payroll: the payer's line and three, the count one less.
  const WrittenLines pko = linesOf(standard("PKOBP-płace"_cp), threeOrders(), "X.001");
  EXPECT_EQ(pko.count, 3);
  EXPECT_EQ(pko.lines.back(), ":4:123456933:\r\n");
}

TEST_F(BankWriters, MinibankCheckNumbers) {
  struct Case {
    std::vector<CheckField> fields;
    int64_t check;
  } cases[] = {
      {{{"1", true, 1}}, 98},
      {{{"1", true, 1}, {"AB", false, 0}}, 98 + 131 * 4},
      {{{"", true, 2.6}}, 51 * 2},  // a number rounded to a whole one
      {std::vector<CheckField>(30, CheckField{"zzzz", false, 0}), 1047972019},
  };
  for (const Case& c : cases) EXPECT_EQ(CKONTMI(c.fields), c.check);
}

// The golden files: the list through the standard's writer into a file named
// after the standard's file, through the export form.
struct Golden {
  const char* file;
  std::string standard;
};
class BankGoldenFiles : public BankWriters, public ::testing::WithParamInterface<Golden> {};

TEST_P(BankGoldenFiles, WriteTheBanksBytes) {
  const std::string golden = GetParam().file;
  const Standard& s = standard(GetParam().standard);
  const std::vector<Transfer> list = threeOrders();
  keys("{Enter}{Ctrl+Y}WYNIK{Enter}{Enter}");
  answerWith(zux::console::K_ESC);
  int count = 0;
  ASSERT_TRUE(writeOrders(s, list, count));
  const std::string name = zux::os::findNoCase(dir.file("WYNIK." + std::string(s.extension)));
  std::ifstream f(name, std::ios::binary), g(std::string(ZUX_SOURCE_DIR) + "/tests/payments/golden/" + golden,
                                                std::ios::binary);
  ASSERT_TRUE(g) << golden;
  const std::string got((std::istreambuf_iterator<char>(f)), {}), want((std::istreambuf_iterator<char>(g)), {});
  EXPECT_EQ(got, want);
  EXPECT_EQ(count, 3);
}

}  // namespace

namespace {

INSTANTIATE_TEST_SUITE_P(Standards, BankGoldenFiles,
                         ::testing::Values(Golden{"multicash.pli", "Multicash"}, Golden{"mc-bez-pl.pli", "MC-bez PL"},
                                           Golden{"kb24.csv", "KB24"}, Golden{"deutschebank.xml", "DeutscheBank"},
                                           Golden{"pkobp-lista.txt", "PKOBP-lista"},
                                           Golden{"defcom2000.txt", "DefCOM2000 "},
                                           Golden{"solocorporate.txt", "SoloCorporate"},
                                           Golden{"wbk-place.txt", "WBK place   "}, Golden{"termit.txt", "TERMIT"},
                                           Golden{"bgz-lista.txt", "BGŻ-lista"_cp},
                                           Golden{"integrum-bez-pl.csv", "INTEGRUM-bez PL"},
                                           Golden{"mtms-citibank.imp", "MTMS-CITIBANK"},
                                           Golden{"pkobp-place.001", "PKOBP-płace"_cp},
                                           Golden{"multicash-1250.pli", "Multicash 1250"},
                                           Golden{"multicash-pl.pli", "MulticashPL"}, Golden{"beta.pli", "BETA"},
                                           Golden{"brebank.bre", "BREBANK"}, Golden{"integrum.csv", "INTEGRUM"},
                                           Golden{"bgz-zagraniczny.pla", "BGŻ zagraniczny"_cp},
                                           Golden{"interbresok.bre", "InterBRESOK"},
                                           Golden{"heuthes-baset.imp", "HEUTHES-BASET"},
                                           Golden{"baset-pobory.txt", "BASET-POBORY"},
                                           Golden{"videotel.imp", "VideoTEL"}, Golden{"goniec.txt", "GONIEC"},
                                           Golden{"minibank-wbk.unl", "Minibank-WBK"}, Golden{"zorba.001", "Zorba"},
                                           Golden{"novum-bank.imp", "NOVUM-Bank"},
                                           Golden{"vt-millenet.imp", "VT-MilleNet"},
                                           Golden{"videotel-bez-pl.imp", "VideoTel bez PL"},
                                           Golden{"videotel-ipko.imp", "VideoTel iPKO"},
                                           Golden{"minibank-iban.unl", "Minibank-IBAN"},
                                           Golden{"minibank-uni.uni", "Minibank-UNI"},
                                           Golden{"netbank.txt", "NetBank"}));

}  // namespace
