#pragma once
// Texts of transfer orders: an amount in Polish words (and its labelled złoty
// and grosz form), an amount in the caller's picture, a text cut into lines of a
// width at word boundaries, and the account number found in a free text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"
#include "platform/xbase/money.hpp"

namespace zux::payments {

using xbase::Money;

// An amount of the evaluator to the grosz, as STR(amount, n, 2) writes it (the
// largest amounts are past what a binary fraction holds to the grosz).
Money amountOf(double n);

// SLOWNIE: "jeden tysiąc dwieście trzydzieści cztery    56/100". Whole parts of
// up to twelve digits are spelled; a larger one is written in figures, so that no
// digit is ever lost. A negative amount is spelled after "minus ".
std::string SLOWNIE(Money amount);
// The evaluator's form: a value that is not a number gives "0".
std::string SLOWNIE(const eval::Value& amount);
// The words of a whole number alone ("zero" for 0; figures beyond twelve digits).
std::string wholeWords(int64_t whole);
// FORM_SLOWNIE: the label ("Słownie" when none) and, for "ZLN" (also an empty
// code), the złoty and grosz form ("dwanaście złotych dwadzieścia dwa grosze");
// for another currency its name and SLOWNIE.
std::string FORM_SLOWNIE(const eval::Value& amount, const std::string& currency,
                         const std::optional<std::string>& label = std::nullopt);
// The złoty form alone.
std::string zlotyForm(Money amount);

// TRANSFDEC: the amount in the picture; with the decimal comma every "," becomes
// "." and the decimal point ",".
std::string TRANSFDEC(Money amount, const std::string& picture, bool decimalComma);

// LONG2SHORT: `count` lines of at most `width` characters, cut at blanks; a word
// longer than the width is cut hard. What does not fit in them is left out.
std::vector<std::string> LONG2SHORT(std::string_view text, int width, int count);
// Every line the text takes at that width.
std::vector<std::string> wrapText(std::string_view text, int width);
// The lines of `count` (cut as LONG2SHORT does) and what is left after them.
std::vector<std::string> wrapLines(std::string_view text, int width, int count, std::string* rest);

// SEEKACCOUNT: an account number of 26 digits written in groups (blanks or "-"
// between them) as its digits alone; else the longest run of digits and "-"
// holding a digit (the first of equally long ones). With it the text with that
// run replaced by one blank; two empty texts when there is no such run.
struct AccountInText {
  std::string account;
  std::string rest;
};
AccountInText SEEKACCOUNT(std::string_view text);

// ISNECHAR: a text that is not empty.
bool ISNECHAR(const eval::Value& v);

// Trimmed, with every run of blanks inside reduced to one.
std::string squeezeBlanks(std::string_view s);
// The text padded with blanks to the width; a longer text is kept whole.
std::string padTo(std::string_view s, int width);

void registerWordFunctions();

}  // namespace zux::payments
