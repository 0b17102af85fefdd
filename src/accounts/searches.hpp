#pragma once
// The pick lists of accounts for any account field (the chart's accounts with
// their balances, the plan's synthetic accounts) and the in-place editor of one
// value.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/console/get.hpp"
#include "platform/eval/value.hpp"

namespace zux::accounts {

// The chart's accounts from the prefix, with their balances up to the book month;
// Tab switches between code and name order. The chosen code goes into the field
// (with the chart not open, the prefix does). True when a code was taken.
bool SZUKKONTO(console::Get* field, const std::string& prefix, bool byName = false);
bool SZUKNKONTO(console::Get* field, const std::string& prefix);
// The plan's synthetic accounts in code (name) order; with `picture` each code is
// padded with dots to `width` and shown through its structure. The chosen code, or
// nothing (also when the plan is not open).
std::string SZUKKSYNT(console::Get* field, int width = 0, bool picture = false, bool byName = false);
std::string SZUKNSYNT(console::Get* field, int width = 0, bool picture = false);

// The search of a register over a table of codes (KONTO, order 1) and names
// (NAZWA, order 2 by the upper-cased name), the plan's or the chart's: the query
// form with the two prompts, its orders named by the two captions. True when a
// record was taken (it is the area's current one).
struct CodeOrName {
  std::string codePrompt, namePrompt;
  std::string codeOrder, nameOrder;
};
bool searchCodeOrName(int area, const CodeOrName& texts);

// The search of a register over any table: the query form with one field per
// table field (its prompt, "@!"; `order` the index order the field leads, 0
// none), the orderings offered by caption and index order, and the result's
// columns {caption, field}. True when a record was taken (the area's current).
struct SearchField {
  std::string field, prompt;
  int order = 0;
};
struct SearchForm {
  std::vector<SearchField> fields;
  std::vector<std::pair<std::string, int>> orders;
  std::vector<std::pair<std::string, std::string>> columns;
};
bool searchByFields(int area, const SearchForm& form);

// The check of a field where an account, a bound of accounts or a group mask
// ("?" any one character) is typed to be sought or compared: what is typed as
// the books show it ("201-01", "20?-01") or in full is put back in the
// positions of the stored code. Refuses nothing.
eval::BlockPtr typedAccountField(bool mask = false);

// Edits one value in place and returns it: Esc gives back the value it had.
eval::Value VALEDIT(int row, int col, const eval::Value& value, const std::string& picture,
                    const std::string& colour = {});

}  // namespace zux::accounts
