// The texts of transfer orders as the suite's modules reach them, by name: an
// amount in words (the cases of the Polish grammar, the largest amounts, what
// is not an amount), the złoty and grosz form and another currency's name, the
// amount in a picture with the decimal comma, a text cut into lines and the
// account number found in a text.
#include <gtest/gtest.h>

#include "data/by_name.hpp"
#include "payments/functions.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"

using namespace zux::literals;
using zux::eval::Args;
using zux::eval::Value;

namespace {

class Words : public ::testing::Test {
 protected:
  void SetUp() override {
    zux::eval::clearVariables();
    zux::payments::registerPaymentFunctions();
  }
  static Value call(const char* name, Args args) { return zux::data::callRequiredByText(name, std::move(args)); }
  static std::string text(const char* name, Args args) { return call(name, std::move(args)).text(); }
};

struct WordsCase {
  Value amount;
  std::string words;  // SLOWNIE
  std::string zloty;  // FORM_SLOWNIE with "ZLN", after the label; empty: not checked
};

TEST_F(Words, AmountsInWordsAndTheirZlotyForm) {
  const WordsCase cases[] = {
      {Value(1234.56), "jeden tysiąc dwieście trzydzieści cztery    56/100"_cp,
       "jeden tysiąc dwieście trzydzieści cztery złote pięćdziesiąt sześć groszy"_cp},
      {Value(1.0), "jeden    00/100", "jeden złoty zero groszy"_cp},
      {Value(21.01), "dwadzieścia jeden    01/100"_cp, "dwadzieścia jeden złotych jeden grosz"_cp},
      {Value(12.22), "dwanaście    22/100"_cp, "dwanaście złotych dwadzieścia dwa grosze"_cp},
      {Value(1000000.0), "jeden milion    00/100", "jeden milion złotych zero groszy"_cp},
      {Value(2000.0), "dwa tysiące    00/100"_cp, "dwa tysiące złotych zero groszy"_cp},
      {Value(5000.0), "pięć tysięcy    00/100"_cp, ""},
      {Value(11000.0), "jedenaście tysięcy    00/100"_cp, ""},
      {Value(0.0), "zero  00/100", "zero złotych zero groszy"_cp},
      {Value(0.05), "zero  05/100", "zero złotych pięć groszy"_cp},
      {Value(212.0), "dwieście dwanaście    00/100"_cp, ""},
      {Value(1000001.0), "jeden milion jeden    00/100", ""},
      {Value(22000.0), "dwadzieścia dwa tysiące    00/100"_cp, ""},
      {Value(101000.0), "sto jeden tysięcy    00/100"_cp, ""},
      {Value(2000000000.0), "dwa miliardy    00/100", ""},
      {Value(1002003.0), "jeden milion dwa tysiące trzy    00/100"_cp, ""},
      {Value(14.15), "czternaście    15/100"_cp, "czternaście złotych piętnaście groszy"_cp},
      {Value(16.19), "szesnaście    19/100"_cp, "szesnaście złotych dziewiętnaście groszy"_cp},
      {Value(17.18), "siedemnaście    18/100"_cp, ""},
      {Value(13.10), "trzynaście    10/100"_cp, "trzynaście złotych dziesięć groszy"_cp},
      {Value(364.0), "trzysta sześćdziesiąt cztery    00/100"_cp, "trzysta sześćdziesiąt cztery złote zero groszy"_cp},
      {Value(490.0), "czterysta dziewięćdziesiąt    00/100"_cp, ""},
      {Value(678.0), "sześćset siedemdziesiąt osiem    00/100"_cp, ""},
      {Value(999999999999.99),
       "dziewięćset dziewięćdziesiąt dziewięć miliardów dziewięćset dziewięćdziesiąt dziewięć milionów "_cp
       "dziewięćset dziewięćdziesiąt dziewięć tysięcy dziewięćset dziewięćdziesiąt dziewięć    99/100"_cp,
       ""},
      // Beyond twelve digits the figures, every one of them.
      {Value(1000000000000.0), "1000000000000  00/100", "1000000000000 złotych zero groszy"_cp},
      {Value(123456789012345.67), "123456789012345  67/100", ""},
      {Value(-5.0), "minus pięć    00/100"_cp, "minus pięć złotych zero groszy"_cp},
      {Value("12,50"), "0", ""},
      {Value(), "0", ""},
  };
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(zux::eval::strValue(c.amount));
    EXPECT_EQ(text("SLOWNIE", {c.amount}), c.words);
    if (!c.zloty.empty()) {
      EXPECT_EQ(text("FORM_SLOWNIE", {c.amount, Value("ZLN")}), "Słownie: "_cp + c.zloty);
    }
  }
}

TEST_F(Words, TheLabelAndAnotherCurrencyByItsName) {
  EXPECT_EQ(text("FORM_SLOWNIE", {Value(2.02), Value("ZLN"), Value("Kwota")}), "Kwota: dwa złote dwa grosze"_cp);
  // Without the currencies' part the code stands for the name.
  // Without the currency dictionary the code stands for the name (the name from
  // the dictionary: currency_test).
  EXPECT_EQ(text("FORM_SLOWNIE", {Value(10.0), Value("EUR")}), "Słownie EUR: dziesięć    00/100"_cp);
  EXPECT_EQ(text("FORM_SLOWNIE", {Value(3.0), Value("EUR"), Value("Razem")}), "Razem EUR: trzy    00/100");
}

TEST_F(Words, AmountsInThePictureWithTheDecimalComma) {
  EXPECT_EQ(text("TRANSFDEC", {Value(1234.5), Value("999,999.99"), Value(false)}), "  1,234.50");
  EXPECT_EQ(text("TRANSFDEC", {Value(1234.5), Value("999,999.99"), Value(true)}), "  1.234,50");
  EXPECT_EQ(text("TRANSFDEC", {Value(-7.0), Value("99999.99"), Value(true)}), "   -7,00");
}

TEST_F(Words, TextsCutIntoLinesAtBlanks) {
  struct Case {
    std::string text;
    int width, count;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Ala ma kota i psa", 7, 3, {"Ala ma", "kota i", "psa"}},
      {"Ala ma kota", 20, 3, {"Ala ma kota", "", ""}},
      // A word longer than the line is cut hard.
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA B", 30, 3, {std::string(30, 'A'), "AAAAAAAAAA B", ""}},
      // What does not fit in the lines is left out.
      {"jeden dwa trzy cztery", 5, 2, {"jeden", "dwa"}},
      // Blanks inside a line stay.
      {"12345678    Według listy w załączniku"_cp, 30, 2, {"12345678    Według listy w"_cp, "załączniku"_cp}},
      {"", 10, 2, {"", ""}},
  };
  for (const Case& c : cases) {
    Value v = call("LONG2SHORT", {Value(c.text), Value(c.width), Value(c.count)});
    ASSERT_TRUE(v.isArray()) << c.text;
    std::vector<std::string> got;
    for (const Value& l : v.array()->items) got.push_back(l.text());
    EXPECT_EQ(got, c.lines) << c.text;
  }
}

TEST_F(Words, TheAccountNumberInAText) {
  struct Case {
    const char* text;
    const char* account;
    const char* rest;
  };
  const Case cases[] = {
      // Two runs of the same length: the first.
      {"Bank 12-3456 oraz 98-7654", "12-3456", "Bank   oraz 98-7654"},
      {"PKO BP 1020-1026-0000 Warszawa", "1020-1026-0000", "PKO BP   Warszawa"},
      {"konto 11 2222 33333", "33333", "konto 11 2222  "},
      // The run that ends the text counts too.
      {"ING 12345678901234567890123456", "12345678901234567890123456", "ING  "},
      // A bank account number written in groups is its 26 digits, wherever the
      // groups start, not the longest group.
      {"PKO BP 61 1090 1014 0000 0712 1981 2874", "61109010140000071219812874", "PKO BP  "},
      {"PL61 1090-1014-0000-0712-1981-2874 (PLN)", "61109010140000071219812874", "PL  (PLN)"},
      // One digit too many is no account number in groups.
      {"61 1090 1014 0000 0712 1981 28745", "28745", "61 1090 1014 0000 0712 1981  "},
      // No digits: no account.
      {"ul. Polna - Warszawa", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    Value v = call("SEEKACCOUNT", {Value(std::string(c.text))});
    ASSERT_TRUE(v.isArray() && v.array()->items.size() == 2) << c.text;
    EXPECT_EQ(v.array()->items[0].text(), c.account) << c.text;
    EXPECT_EQ(v.array()->items[1].text(), c.rest) << c.text;
  }
  // The contractors' catalogue fills NRRACHBANK with the first element.
  EXPECT_EQ(zux::eval::evaluate("SEEKACCOUNT('Pekao 12 1240-0000')[1]").text(), "1240-0000");
}

TEST_F(Words, NonEmptyText) {
  EXPECT_TRUE(call("ISNECHAR", {Value("x")}).logical());
  EXPECT_FALSE(call("ISNECHAR", {Value("   ")}).logical());
  EXPECT_FALSE(call("ISNECHAR", {Value(5.0)}).logical());
  EXPECT_FALSE(call("ISNECHAR", {Value()}).logical());
}

}  // namespace
