#pragma once
// The formula language of the financial reports: its tables, the parser that
// turns a typed formula into a parsed list (nested evaluator arrays, the form
// stored in a definition), the checker of a parsed list, and the text shown for
// a parsed list. Every message goes through TU_BLAD with the row's number.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/eval/eval.hpp"

namespace zux::repgen {

// The functions in their order: the first nine are account functions, the
// others computing functions.
inline constexpr std::string_view kFunctions[] = {"BOMA",  "BOWN",  "MIESMA", "MIESWN", "NARMA", "NARWN",
                                                  "SAL2WN", "SAL2MA", "SALDO",  "ROKMC",  "MIN",   "MAX",
                                                  "MINUS", "GODZ",  "DATA",   "ROUND"};
inline constexpr int kAccountFunctions = 9;
inline constexpr std::string_view kThreeArgumentFunction = "WARUNEK";
inline constexpr std::string_view kRelations[] = {">", "<", ">=", "<=", "==", "<>", "!=", "#"};
inline constexpr std::string_view kDelimiters[] = {"+", "-", "/", "*", "(", ")", " ", ","};

// The position of a function in kFunctions (0-based), -1 for any other word.
int functionIndex(std::string_view word);
bool isAccountFunction(std::string_view word);
bool isOperator(std::string_view word);
bool isRelation(std::string_view word);
// The functions whose result is a text: DATA, GODZ and ROKMC.
bool isTextFunction(std::string_view word);
// A word of digits only (not empty).
bool digitsOnly(std::string_view word);

// Declares the language tables (AFUNKCJI, AFUN3, ARELACJI, AOGRANICZNIKOW) as
// variables visible to everything the generator calls.
void declareLanguage(eval::PrivateScope& scope);

// The symbols of a definition and their computation order, for the row being
// edited or computed: a symbol is known to it when a row with that symbol
// (compared on 8 characters) has a smaller order.
class SymbolTable {
 public:
  void add(const std::string& symbol, int lp);
  bool known(std::string_view symbol, int rowLp) const;

 private:
  std::map<std::string, int> lowest_;
};
// JEST_MNEMONIK over a symbol table.
bool JEST_MNEMONIK(const SymbolTable& symbols, std::string_view symbol, int rowLp);

// TU_BLAD: DOBRZE becomes false and the message is shown with the row's number.
void TU_BLAD(const std::string& text, int lp);

// SIEKACZ: the parsed list; an empty list after an undefined word; nothing after
// empty parentheses. `lp` is the row the formula belongs to.
std::optional<eval::Value> SIEKACZ(const std::string& formula, const SymbolTable& symbols, int lp);
// TABELA_OK with CHECK_WYRAZ on every element: true when every check passes
// (else the first failed check's message was shown).
bool TABELA_OK(const eval::Value& parsed, const SymbolTable& symbols, int lp);
// Parses and checks: the parsed list, or nothing when either failed.
std::optional<eval::Value> parseAndCheck(const std::string& formula, const SymbolTable& symbols, int lp);

// TABLAN: the formula as text (tokens joined, " DO " spaced), padded with
// blanks to `width` when given.
std::string TABLAN(const eval::Value& parsed, int width = 0);
// The stored form of a parsed list, and back (nothing for a malformed text).
std::string storedForm(const eval::Value& parsed);
std::optional<eval::Value> fromStoredForm(std::string_view stored);

}  // namespace zux::repgen
