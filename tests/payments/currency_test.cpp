// Currencies and exchange rates over the data set's WALUTY and KURSY: the rate
// valid on a date, the form that asks for a missing one and stores it, the
// conversions and the currency list.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "data/functions.hpp"
#include "data/open.hpp"
#include "payments/currency.hpp"
#include "suite_tables.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"

using namespace zux::literals;
using namespace zux::payments;
using zux::eval::Value;
using zux::eval::makeDate;
using zux::xbase::Money;
namespace fs = std::filesystem;

namespace {

// One record of KURSY to be. The three rates are quoted for as many pieces of the currency as unit
// says: 450 with unit 100 means 4.5 for one.
struct Rate {
  std::string currency;
  zux::eval::Date date;
  double buy, sell, mean, unit;
};

// Each test starts with three rates and without WALUTY; a test that needs the currency names calls
// dictionary() itself. The helpers close the tables they open, so that the code under test has to
// open them on its own.
class Currencies : public paytest::SuiteTablesTest {
 protected:
  void SetUp() override {
    SuiteTablesTest::SetUp();
    // Must come before rates(), which creates KURSY.DBF in this folder.
    fs::create_directories(dir.path() / "DANE" / "WAL");
    zux::session::Descriptor d = zux::session::currentDescriptor();
    // The assignment replaces the whole list, so 05_WAL is the only class of the data set during
    // the test.
    d.classes = {{"05_WAL", {"\\DANE\\WAL\\", 1, "", "05_WAL"}}};
    d.waluta = "ZLN";
    zux::session::SETDRVRNEW(d);
    // The print currency outlives a call of WALWYDRUKU, and so a test; it is reset here and again
    // in TearDown so that no test sees another's.
    resetPrintCurrency();
    // The dates leave room for the edge cases: nothing before 2 January, a gap on the 3rd and 4th
    // between the two EUR rates, and no USD at all.
    rates({{"EUR", makeDate(2024, 1, 2), 4.28, 4.32, 4.30, 1}, {"EUR", makeDate(2024, 1, 5), 4.33, 4.37, 4.35, 1},
           {"HUF", makeDate(2024, 1, 2), 449, 451, 450, 100}});
  }
  void TearDown() override {
    resetPrintCurrency();
    SuiteTablesTest::TearDown();
  }
  std::string folder() const { return dir.file("DANE/WAL"); }  // the class 05_WAL

  // Builds KURSY anew from the rows. Open areas are closed before the files go, and the two index
  // files go with the table, since their entries would point into the old records.
  void rates(const std::vector<Rate>& rows) {
    zux::xbase::workspace().closeAll();
    fs::remove(folder() + "/KURSY.DBF");
    fs::remove(folder() + "/KURS_KOD.NTX");
    fs::remove(folder() + "/KURS_DAT.NTX");
    zux::xbase::Workspace::create(folder() + "/KURSY.DBF", {{"WALUTA", 'C', 3, 0},
                                                            {"DATA", 'D', 8, 0},
                                                            {"TABELA_KUR", 'C', 5, 0},
                                                            {"KURS_ZAKUP", 'N', 11, 4},
                                                            {"KURS_SPRZE", 'N', 11, 4},
                                                            {"KURS_SRED", 'N', 11, 4},
                                                            {"JEDNOSTKA", 'N', 5, 0}});
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(zux::data::TAVOOPEN(16, {}, "P"));
    zux::xbase::Area* a = zux::xbase::workspace().find("WKR");
    int n = 0;
    for (const Rate& r : rows) {
      ASSERT_TRUE(a->append());
      a->put("WALUTA", Value(r.currency));
      a->put("DATA", Value(r.date));
      // Table numbers follow the order of the rows: T1 is the EUR rate of 2 January, T2 that of
      // the 5th.
      a->put("TABELA_KUR", Value("T" + std::to_string(++n)));
      a->put("KURS_ZAKUP", Value(r.buy, 11, 4));
      a->put("KURS_SPRZE", Value(r.sell, 11, 4));
      a->put("KURS_SRED", Value(r.mean, 11, 4));
      a->put("JEDNOSTKA", Value(r.unit, 5, 0));
    }
    a->commit();
    zux::xbase::workspace().close(a->number());
  }
  // Fills only the code, the name and the short name; the other columns stay blank.
  void dictionary(const std::vector<std::array<std::string, 3>>& rows) {
    zux::xbase::Workspace::create(folder() + "/WALUTY.DBF", {{"WALUTA", 'C', 3, 0},
                                                             {"NAZWA", 'C', 20, 0},
                                                             {"SKROT", 'C', 10, 0},
                                                             {"KRAJ", 'C', 20, 0},
                                                             {"KURS", 'N', 11, 4},
                                                             {"DATA", 'D', 8, 0},
                                                             {"P_EURO", 'N', 16, 8},
                                                             {"TYP_WAL", 'C', 1, 0},
                                                             {"JEDNOSTKA", 'N', 5, 0}});
    ASSERT_TRUE(zux::data::TAVOOPEN(15, {}, "P"));
    zux::xbase::Area* a = zux::xbase::workspace().find("WKD");
    for (const auto& r : rows) {
      ASSERT_TRUE(a->append());
      a->put("WALUTA", Value(r[0]));
      a->put("NAZWA", Value(r[1]));
      a->put("SKROT", Value(r[2]));
    }
    a->commit();
    zux::xbase::workspace().close(a->number());
  }
  // The kind picks the column: true the selling rate, false the buying one, none the mean.
  // Starting from -1 shows a result that was never set, as no expected rate is negative.
  static double rate(const std::string& currency, zux::eval::Date date, RateKind kind = std::nullopt) {
    double r = -1;
    EXPECT_TRUE(KURSPOBIERZ(r, currency, date, kind)) << currency;
    return r;
  }
  static long storedRates() {
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(zux::data::TAVOOPEN(16, {}, "P"));
    zux::xbase::Area* a = zux::xbase::workspace().find("WKR");
    long n = static_cast<long>(a->recCount());
    zux::xbase::workspace().close(a->number());
    return n;
  }
};

TEST_F(Currencies, TheRateOfTheLatestDateNotAfterTheDay) {
  // The 4th falls between the two rates and takes the one of the 2nd; on the 5th the new rate
  // already counts.
  EXPECT_DOUBLE_EQ(rate("EUR", makeDate(2024, 1, 4)), 4.30);
  EXPECT_DOUBLE_EQ(rate("EUR", makeDate(2024, 1, 5)), 4.35);
  // A rate does not expire: on 1 February the one of 5 January still holds. The next line finds
  // the currency by a lower-case code.
  EXPECT_DOUBLE_EQ(rate("EUR", makeDate(2024, 2, 1), true), 4.37);
  EXPECT_DOUBLE_EQ(rate("eur", makeDate(2024, 1, 3), false), 4.28);
  // 450.00 for 100 forint: 4.5 for one.
  EXPECT_DOUBLE_EQ(rate("HUF", makeDate(2024, 1, 3)), 4.5);
  // Neither ZLS nor ZLN has a record in KURSY. Ten thousand old zlotys make one new, hence 0.0001.
  EXPECT_DOUBLE_EQ(rate("ZLS", makeDate(2024, 1, 3)), 0.0001);
  EXPECT_DOUBLE_EQ(rate("ZLN", makeDate(2024, 1, 3)), 1);
  EXPECT_DOUBLE_EQ(rate("", makeDate(2024, 1, 3)), 1);
  // The rate table's number and date of the rate valid on the day.
  EXPECT_EQ(FRMNRTBL("EUR", makeDate(2024, 1, 4)).value_or("?"), "T1");
  EXPECT_EQ(FRMDATETBL("EUR", makeDate(2024, 1, 9)).value_or(zux::eval::Date{}).jd, makeDate(2024, 1, 5).jd);
  EXPECT_FALSE(FRMNRTBL("EUR", makeDate(2023, 12, 31)));
  // Without a rate FRMKURS gives 0, where KURSPOBIERZ asks and falls back to 1.
  EXPECT_DOUBLE_EQ(FRMKURS("USD", makeDate(2024, 1, 4)), 0);
}

TEST_F(Currencies, AMissingRateIsAskedForStoredAndUsed) {
  // On 1 January there is none: the form, with the nearest rates as the hint;
  // the unit 5 is refused, 1 taken; the rates typed in.
  keys("{Enter}4.1{Enter}4.2{Enter}4.15{Enter}5{Enter}");
  answerWith(zux::console::K_ESC);  // the message, the form, then "UWAGA - brak kursu spowoduje"
  double r = 0;
  EXPECT_FALSE(KURSPOBIERZ(r, "EUR", makeDate(2024, 1, 1)));
  EXPECT_TRUE(saw("UWAGA - brak kursu waluty: EUR"));
  // The hint comes from a later day than the one asked for, as no earlier rate exists.
  EXPECT_TRUE(saw("(podpowiedz kursów z dnia: "_cp + zux::eval::dtoc(makeDate(2024, 1, 2)) + ")"));
  EXPECT_TRUE(saw("Wprowadzono złą jednostkę!"_cp));  // the message wraps in its box
  seen.clear();
  keys("{Enter}4.1{Enter}4.2{Enter}4.15{Enter}{Enter}");
  answerWith(zux::console::K_ESC);
  EXPECT_TRUE(KURSPOBIERZ(r, "EUR", makeDate(2024, 1, 1)));
  // No kind was given, so the third rate typed, the mean, is the result.
  EXPECT_DOUBLE_EQ(r, 4.15);
  // The three of SetUp and the new one: the first attempt, with the refused unit, stored nothing.
  EXPECT_EQ(storedRates(), 4);
  // Asked no more.
  EXPECT_DOUBLE_EQ(rate("EUR", makeDate(2024, 1, 1), true), 4.2);
}

TEST_F(Currencies, GivingUpConvertsAtOneAndSaysSo) {
  // Esc on the form, then "Zaniechaj".
  keys("{Esc}{Right}{Enter}");
  answerWith(zux::console::K_ESC);
  Money result;
  // False, yet the result is filled: 100.00 USD become 100.00 ZLN. A caller has to look at the
  // return value to tell this from a real conversion.
  EXPECT_FALSE(WALPOLICZ("USD", Money::grosze(10000), "ZLN", result, makeDate(2024, 1, 4)));
  EXPECT_EQ(result, Money::grosze(10000));
  EXPECT_EQ(storedRates(), 3);
  // "Powtórz" shows the form again.
  seen.clear();
  // Enter without {Right} takes the first answer, "Powtórz".
  keys("{Esc}{Enter}");
  answerWith(zux::console::K_ESC);
  double r = 0;
  EXPECT_FALSE(KURSPOBIERZ(r, "USD", makeDate(2024, 1, 4)));
  EXPECT_TRUE(saw("UWAGA - brak kursu spowoduje"));
  EXPECT_TRUE(saw("UWAGA - brak kursu waluty: USD"));
  EXPECT_DOUBLE_EQ(r, 1);
}

TEST_F(Currencies, ConversionsThroughTheRates) {
  // The amount times r1 per u1, divided by r2 per u2; a unit of 0 counts as 1. So 450 at 450 for
  // 100 gives 450 * 4.5 = 2025.00, which is 202500 grosze.
  struct Case {
    double amount, r1, r2, u1, u2;
    int64_t grosze;
  } cases[] = {
      {100, 4.30, 1, 0, 0, 43000}, {430, 1, 4.30, 0, 0, 10000}, {100, 0, 4, 0, 0, 2500},  // a zero rate counts as 1
      {100, 4, 0, 0, 0, 40000},    {450, 450, 1, 100, 1, 202500}, {100, 4, 2, 0, 0, 20000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KURS_KURS(Money::fromNumber(c.amount), c.r1, c.r2, c.u1, c.u2), Money::grosze(c.grosze)) << c.amount;
  Money result;
  EXPECT_TRUE(WALPOLICZ("EUR", Money::grosze(10000), "ZLN", result, makeDate(2024, 1, 4)));
  EXPECT_EQ(result, Money::grosze(43000));
  // 10000.00 ZLS at 0.0001 make 1.00 ZLN.
  EXPECT_TRUE(WALPOLICZ("ZLS", Money::grosze(1000000), "ZLN", result, makeDate(2024, 1, 4)));
  EXPECT_EQ(result, Money::grosze(100));
  // The same currency on both sides leaves the amount as it is, here without a date.
  EXPECT_TRUE(WALPOLICZ("EUR", Money::grosze(10000), "EUR", result));
  EXPECT_EQ(result, Money::grosze(10000));
}

// Products that are exactly half a grosz: in decimal they round away from
// zero, where the binary product of several lands just below the half. The
// same through the evaluator, as stored texts call it.
TEST_F(Currencies, HalfAGroszRoundsAwayFromZero) {
  // For example 6958.44 * 5.125 = 35662.005, which must give 35662.01, and the negative amount its
  // mirror image. The thirds, 0.67 and 0.33, check that ordinary rounding is kept.
  struct Case {
    double amount, r1, r2, u1;
    int64_t grosze;
  } cases[] = {
      {6958.44, 5.125, 1, 0, 3566201},      {-6958.44, 5.125, 1, 0, -3566201}, {181797.65, 2.9, 1, 0, 52721319},
      {698050.60, 3.775, 1, 0, 263514102}, {727762.60, 0.175, 1, 0, 12735846}, {0.01, 0.5, 1, 0, 1},
      {-0.01, 0.5, 1, 0, -1},              {0.02, 1, 4, 0, 1},                 {3.33, 450, 1, 100, 1499},
      {2.00, 1, 3, 0, 67},                 {1.00, 1, 3, 0, 33},                {0.03, 1, 4, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KURS_KURS(Money::fromNumber(c.amount), c.r1, c.r2, c.u1).grosze(), c.grosze) << c.amount;
    char text[160];
    // Two decimals for the amount and four for the rates write out every case in full, so the
    // evaluator works on the same numbers as the direct call.
    std::snprintf(text, sizeof text, "KURS_KURS(%.2f, %.4f, %.4f, %.0f)", c.amount, c.r1, c.r2, c.u1);
    EXPECT_EQ(Money::fromNumber(zux::eval::evaluate(text).number()).grosze(), c.grosze) << text;
  }
}

TEST_F(Currencies, TheCurrencyListAndNames) {
  // WALUTY does not exist yet, so the list is the built-in pair; positions count from 1.
  CurrencyList empty = WALUTYLISTA("ZLN");
  EXPECT_EQ(empty.texts, (std::vector<std::string>{"ZLS Stary złoty"_cp, "ZLN Nowy złoty"_cp}));
  EXPECT_EQ(empty.defaultPosition, 2);
  dictionary({{"EUR", "Euro", "euro"}, {"ZLN", "Nowy złoty"_cp, "zł"_cp}, {"USD", "Dolar USA", ""}});
  // The records come out by code, not in the order stored. A code without a record is added at the
  // end with "?", and the default stays on ZLN, third, not on the XYZ asked for.
  CurrencyList l = WALUTYLISTA("XYZ");
  EXPECT_EQ(l.texts, (std::vector<std::string>{"EUR Euro", "USD Dolar USA", "ZLN Nowy złoty"_cp, "XYZ ?"}));
  EXPECT_EQ(l.defaultPosition, 3);
  EXPECT_EQ(NAZWAWALUTY("EUR"), "euro");
  // A blank short name gives the code itself, as does a currency without a record.
  EXPECT_EQ(NAZWAWALUTY("USD"), "USD");
  EXPECT_EQ(NAZWAWALUTY("GBP"), "GBP");
  // The amount in words names the currency by its short name.
  EXPECT_EQ(call("FORM_SLOWNIE", {Value(10.0), Value("EUR")}).text(), "Słownie euro: dziesięć    00/100"_cp);
  // The last day of the old zloty and the first of the new one.
  EXPECT_EQ(WALDOKUMENTU(makeDate(1994, 12, 31)), "ZLS");
  EXPECT_EQ(WALDOKUMENTU(makeDate(1995, 1, 1)), "ZLN");
  // Setting the print currency returns the one in force before, so EUR shows only in the next
  // call.
  EXPECT_EQ(WALWYDRUKU(std::string("EUR")), "ZLN");
  EXPECT_EQ(WALWYDRUKU(), "EUR");
}

TEST_F(Currencies, NoRateTableNoFormAndTheTableLeftAsFound) {
  // Open before: open after, where it stood.
  ASSERT_TRUE(zux::data::TAVOOPEN(16, {}, "P"));
  EXPECT_EQ(FRMNRTBL("EUR", makeDate(2024, 1, 4)).value_or("?"), "T1");
  EXPECT_NE(zux::xbase::workspace().find("WKR"), nullptr);
  zux::xbase::workspace().closeAll();
  // Not open before: closed after.
  EXPECT_EQ(FRMNRTBL("EUR", makeDate(2024, 1, 4)).value_or("?"), "T1");
  EXPECT_EQ(zux::xbase::workspace().find("WKR"), nullptr);
  // No table: no rate and no question.
  fs::remove(folder() + "/KURSY.DBF");
  // An answer kept ready in case a question did come up; the check at the end shows that none did.
  answerWith(zux::console::K_ESC);
  double r = 0;
  EXPECT_FALSE(KURSPOBIERZ(r, "EUR", makeDate(2024, 1, 4)));
  // Even without the table the rate is set to 1, not left at 0.
  EXPECT_DOUBLE_EQ(r, 1);
  EXPECT_FALSE(saw("UWAGA"));
}

}  // namespace
