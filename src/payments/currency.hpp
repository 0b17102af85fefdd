#pragma once
// Currencies and exchange rates: the dictionary WALUTY and the rates KURSY of
// the data set (class 05_WAL). A rate missing on a date is asked for on the
// spot and stored; amounts go between currencies through their rates to the
// złoty.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"
#include "platform/xbase/money.hpp"

namespace zux::payments {

using xbase::Money;

// The kind of rate: mean when not given, selling (true), buying (false).
using RateKind = std::optional<bool>;

// KURSPOBIERZ: the rate per one unit valid on the date (today when empty);
// "" and "ZLN" 1, "ZLS" 0.0001. A missing rate is asked for; false when none was
// had (the rate is then 1).
bool KURSPOBIERZ(double& rate, const std::string& currency, eval::Date date = {}, RateKind kind = std::nullopt);
// KURS_KURS: amount × (rate 1 / unit 1) / (rate 2 / unit 2), rounded to grosze;
// a missing or zero rate or unit counts as 1.
Money KURS_KURS(Money amount, double rate1, double rate2 = 0, double unit1 = 0, double unit2 = 0);
double VALKURSKURS(double amount, double rate1, double rate2 = 0, double unit1 = 0, double unit2 = 0);
// WALPOLICZ: the amount from one currency to another on the date; false when a
// rate was not had (converted at 1 then).
bool WALPOLICZ(const std::string& from, Money amount, const std::string& to, Money& result, eval::Date date = {},
               RateKind kind = std::nullopt);
// WARTDOKUMENTU: an amount in złoty at the given rate in the print currency on
// the date.
Money WARTDOKUMENTU(Money amount, double rate, eval::Date date, bool& found);

std::string WALDOKUMENTU(eval::Date date = {});
std::string WALDOMYSLNA();
// WALWYDRUKU: the print currency, a new one set when given.
std::string WALWYDRUKU(const std::optional<std::string>& newCurrency = std::nullopt);
// Forgets the print currency (a new run; tests).
void resetPrintCurrency();
void DISPWALWYDRUKU();
std::string NAZWAWALUTY(const std::string& code);
double GETEUROP(const std::string& code);

struct CurrencyList {
  std::vector<std::string> texts;  // code, a blank and the name
  std::vector<std::string> codes;
  int defaultPosition = 1;
};
CurrencyList WALUTYLISTA(const std::string& code = {}, bool withoutTable = false);

// READKURS: the rate calculator of a form field; false when left.
bool READKURS(double& value, const std::string& currency = {}, eval::Date date = {});
// FRMKURS: the rate or 0; FRMNRTBL, FRMDATETBL: the rate table number and the
// date of the rate valid on the date, nothing when there is none.
double FRMKURS(const std::string& currency, eval::Date date, RateKind kind = std::nullopt);
std::optional<std::string> FRMNRTBL(const std::string& currency, eval::Date date);
std::optional<eval::Date> FRMDATETBL(const std::string& currency, eval::Date date);

void registerCurrencyFunctions();

}  // namespace zux::payments
