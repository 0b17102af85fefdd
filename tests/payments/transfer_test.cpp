// The transfer record as the suite's modules build it by name: ARRTOPRZ with its
// message rules (a split payment, a given message, a tax transfer and their
// cuts, a split payment without its VAT or NIP, no split payment), the elements
// joined from the lines, FRMMSGMPP and FRMMPP's pieces for a long invoice
// number, and a short record read as far as it goes.
#include <gtest/gtest.h>

#include "data/by_name.hpp"
#include "payments/functions.hpp"
#include "payments/transfer.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"

using namespace zux::literals;
using zux::eval::Args;
using zux::eval::Value;

namespace {

Value texts(std::vector<std::string> lines) { return Value::array(std::vector<Value>(lines.begin(), lines.end())); }

class Record : public ::testing::Test {
 protected:
  void SetUp() override {
    zux::eval::clearVariables();
    zux::payments::registerPaymentFunctions();
  }
  // ARRTOPRZ over the order of the case: the firm pays an invoice.
  static std::vector<Value> arrtoprz(double vat, const std::string& nip, const std::string& invoice,
                                     const std::string& ti, const std::string& okr, const std::string& sfp,
                                     const std::string& message, bool split) {
    Args a{texts({"Firma Testowa Sp. z o.o.", "", "", "", "ul. Polna 1", "00-001 Warszawa"}),
           texts({"Bank Polski", "", "12 1020 1026 0000 0000 0000", "0001"}),
           texts({"Hurtownia Kowalski", "", "", "", "ul. Leśna 2"_cp, ""}),
           texts({"Bank Drugi", "", "34 1140 0000 0000 0000 0000 0002", ""}),
           Value(123.45),
           texts({"Zapłata za fakturę"_cp, "  FV/1/2024  ", "", "", "", "", "", ""}),
           Value(zux::eval::makeDate(2024, 3, 5)),
           Value("REF-7"),
           Value(vat),
           Value(nip),
           Value(invoice),
           Value(ti),
           Value(okr),
           Value(sfp),
           Value(message),
           Value(split)};
    Value r = zux::data::callRequiredByText("ARRTOPRZ", a);
    EXPECT_TRUE(r.isArray());
    return r.isArray() ? r.array()->items : std::vector<Value>{};
  }
};

const std::string kTitle = "Zapłata za fakturę FV/1/2024       "_cp;

TEST_F(Record, ElementsJoinedFromTheLines) {
  std::vector<Value> r = arrtoprz(0, "", "", "", "", "", "", false);
  ASSERT_EQ(r.size(), 25u);
  auto pad = [](const std::string& s) { return zux::text::padRight(s, 30); };
  EXPECT_EQ(r[0].text(), pad("Bank Polski") + pad(""));
  EXPECT_EQ(r[1].text(), pad("Firma Testowa Sp. z o.o.") + pad("") + pad("") + pad(""));
  EXPECT_EQ(r[2].text(), pad("ul. Polna 1") + pad("00-001 Warszawa"));
  EXPECT_EQ(r[3].text(), pad("12 1020 1026 0000 0000 0000") + pad("0001"));
  EXPECT_EQ(r[6].text(), pad("ul. Leśna 2"_cp) + pad(""));
  // A line longer than 30 is kept whole: nothing of an account is lost.
  EXPECT_EQ(r[7].text(), "34 1140 0000 0000 0000 0000 0002" + pad(""));
  EXPECT_DOUBLE_EQ(r[8].number(), 123.45);
  // Each title line trimmed and followed by one blank.
  EXPECT_EQ(r[9].text(), kTitle);
  EXPECT_EQ(r[10].date(), zux::eval::makeDate(2024, 3, 5));
  EXPECT_EQ(r[11].text(), "REF-7");
  EXPECT_FALSE(r[15].logical());
  EXPECT_EQ(r[23].text(), "");
  EXPECT_EQ(r[24].number(), 53);
}

TEST_F(Record, TheBankMessageAndTheSplitFlag) {
  struct Case {
    const char* what;
    double vat;
    std::string nip, invoice, ti, okr, sfp, message;
    bool split;
    std::string expected;
    bool flag;
    int orderClass;
  };
  const Case cases[] = {
      {"split payment", 23, "1234567890", "FV/1/2024", "", "", "", "", true,
       "/VAT/23.00/IDC/1234567890/INV/FV/1/2024/TXT/" + zux::text::rtrim(kTitle), true, 53},
      {"a given message is kept", 23, "1234567890", "FV/1/2024", "", "", "", "/VAT/1.00/IDC/1/INV/X/TXT/Y", true,
       "/VAT/1.00/IDC/1/INV/X/TXT/Y", true, 53},
      {"the cuts: NIP 14, invoice 35", 1234.5, " PL12345678901234 ", std::string(40, 'F'), "", "", "", "", true,
       "/VAT/1234.50/IDC/PL123456789012/INV/" + std::string(35, 'F') + "/TXT/" + zux::text::rtrim(kTitle), true, 53},
      {"tax transfer and its cuts", 0, "", "", "N12345678901234567", "24M01XX", "PIT4RXX", "", true,
       "/TI/N1234567890123/OKR/24M01XX/SFP/PIT4RX/TXT/" + zux::text::rtrim(kTitle), true, 71},
      {"no VAT: no split payment", 0, "1234567890", "FV/1/2024", "", "", "", "", true, "", false, 53},
      {"no NIP: no split payment", 23, "  ", "FV/1/2024", "", "", "", "", true, "", false, 53},
      {"no flag, no message", 23, "1234567890", "FV/1/2024", "", "", "PIT4R", "/VAT/x", false, "", false, 53},
  };
  for (const Case& c : cases) {
    std::vector<Value> r = arrtoprz(c.vat, c.nip, c.invoice, c.ti, c.okr, c.sfp, c.message, c.split);
    ASSERT_EQ(r.size(), 25u) << c.what;
    EXPECT_EQ(r[23].text(), c.expected) << c.what;
    EXPECT_EQ(r[15].logical(), c.flag) << c.what;
    EXPECT_EQ(r[24].number(), c.orderClass) << c.what;
    // The parts are kept as given.
    EXPECT_EQ(r[14].text(), c.nip) << c.what;
    EXPECT_EQ(r[13].text(), c.invoice) << c.what;
    EXPECT_EQ(r[22].text(), c.sfp) << c.what;
  }
  // The message alone, by name.
  EXPECT_EQ(zux::data::callRequiredByText("FRMMSGMPP", {Value(23.0), Value("1234567890"), Value("FV/1/2024"),
                                                        Value("Opis")})
                .text(),
            "/VAT/23.00/IDC/1234567890/INV/FV/1/2024/TXT/Opis");
  EXPECT_EQ(zux::data::callRequiredByText("FRMMSGMPP", {Value(0.0), Value(""), Value(""), Value("Opis"),
                                                        Value("N1"), Value("24M01"), Value("VAT7")})
                .text(),
            "/TI/N1/OKR/24M01/SFP/VAT7/TXT/Opis");
}

TEST_F(Record, SlipMessageOfALongInvoiceInPiecesOf53) {
  const std::string invoice = "FV/2024/0000000001/ODDZIAL/WARSZAWA/A123";
  ASSERT_EQ(invoice.size(), 40u);
  std::vector<Value> r = arrtoprz(23, "1234567890", invoice, "", "", "", "", true);
  r[9] = Value("Zapłata za fakturę FV/1/2024 i FV/2/2024 "_cp);
  Value pieces = zux::data::callRequiredByText("FRMMPP", {Value::array(r)});
  ASSERT_TRUE(pieces.isArray());
  // The characters beyond 35 ("/A123") lead the text part, cut to 33.
  std::vector<std::string> got;
  for (const Value& p : pieces.array()->items) got.push_back(p.text());
  EXPECT_EQ(got, (std::vector<std::string>{"/VAT/23.00/IDC/1234567890/INV/FV/2024/0000000001/ODDZ",
                                           "IAL/WARSZAWA/TXT//A123Zapłata za fakturę FV/1/2024"_cp}));
}

TEST_F(Record, AShortRecordIsReadAsFarAsItGoes) {
  // Fewer than 25 elements: no split payment, class 53, the amount kept.
  Value shortRecord = Value::array({Value("Bank"), Value("Firma"), Value(""), Value("11 2222"), Value("Bank 2"),
                                    Value("Odbiorca"), Value(""), Value("33 4444"), Value(10.0), Value("Opis ")});
  zux::payments::Transfer t = zux::payments::Transfer::fromArray(shortRecord);
  EXPECT_FALSE(t.split);
  EXPECT_EQ(t.orderClass, 53);
  EXPECT_EQ(t.amount.grosze(), 1000);
  EXPECT_TRUE(t.bankMessage.empty());
  Value pieces = zux::data::callRequiredByText("FRMMPP", {shortRecord});
  ASSERT_TRUE(pieces.isArray());
  EXPECT_EQ(pieces.array()->items.front().text(), "/VAT/0.00/IDC//INV//TXT/Opis");
  // Element 12 is the caller's own and comes back as it went in.
  Value withReference = Value::array(std::vector<Value>(25));
  Value reference = Value::array({Value(1.0), Value("x")});
  withReference.array()->items[11] = reference;
  EXPECT_TRUE(zux::payments::Transfer::fromArray(withReference).toArray().array()->items[11].exactlyEquals(reference));
}

}  // namespace
