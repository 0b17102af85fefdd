#pragma once
// The report options of a table listing: the conditions of its record filter,
// the print standards that keep the choices ("<prefix><name>.DEW"), and applying
// them to the table (index order, filter, the filter's description for the page
// header). Values a user typed reach the filter only as literals
// (eval::literal), and the filter compiles in the evaluator's restricted mode;
// the listing's own master filter compiles apart and joins as a predicate.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"

namespace zux::output {

inline constexpr int kConditionSlots = 20;
inline constexpr int kEditableConditions = 15;

struct Condition {
  int field = 0;                // 1-based into the listing's fields; 0 ends the list
  std::string relation;         // "= ", "# ", "> ", "< ", ">=", "<=", "$ "
  eval::Value value;            // text, number or date; a month number for "$ " on a date
  int open = 0, close = 0;      // brackets, at most two each
  char connector = ' ';         // '&' and, 'U' or, ' ' none
};

// A field the conditions may test: its name or expression, label and picture.
struct FilterField {
  std::string name, label, picture;
  char type = 'C';  // C text, M memo, N number, D date
};

// The listing's fields from TNAZ, TNAE and TPIK, typed by their values in the
// current area.
std::vector<FilterField> listingFields();

bool validRelation(const std::string& relation);
// A stored condition (DEW_FILn) and back; nullopt for "!" or a malformed entry.
std::string encodeCondition(const Condition& c);
std::optional<Condition> decodeCondition(const std::string& stored);

// Facing brackets of one condition cancel; false ("Błędne ustawienie nawiasów !!")
// when the balance goes below zero or does not end at zero.
bool checkBrackets(std::vector<Condition>& conditions);
// False ("Błędnie zdefiniowane relacje !") when a relation is missing; a missing
// connector becomes and, the last one is cleared.
bool checkRelations(std::vector<Condition>& conditions);

// A condition's value as the window and the description show it: formatted by
// the field's picture ("99" for a month), text trimmed.
std::string shownValue(const Condition& c, const FilterField& f);
// An array variable of the listing (TTYP, TSORT ...); empty when it is none.
std::vector<eval::Value> listingArray(const char* name);

// The filter text of the conditions and its description lines.
std::string filterText(const std::vector<Condition>& conditions, const std::vector<FilterField>& fields,
                       bool caseSensitive);
std::vector<std::string> filterDescription(const std::vector<Condition>& conditions,
                                           const std::vector<FilterField>& fields);
// The table's filter: the conditions' text compiled in restricted mode, joined to
// the master filter (compiled apart) when there is one; the text is shown.
xbase::Expression filterExpression(const std::string& conditionText, const std::string& masterFilter);

// The choices a standard keeps.
struct ReportChoices {
  std::string type;        // DEW_WERS
  int order = 1;           // DEW_SORT
  bool caseSensitive = false;
  bool summary = false;    // DEW_SUM "TAK"
  std::vector<Condition> conditions;
};
// The defaults of the listing: its first type (TTYP, else ZBS), the current order.
ReportChoices defaultChoices();
// Reads a standard; nullopt when it is missing, damaged, of a type the listing
// does not have, or holds a condition the listing's fields and relations do not
// allow (the stored filter text is never run: the filter is rebuilt).
std::optional<ReportChoices> loadStandard(const std::string& file, const std::vector<FilterField>& fields);
// Writes it whole: a failed save keeps the old standard.
bool saveStandard(const std::string& file, const ReportChoices& c, const std::vector<FilterField>& fields);
// The standards of a prefix: the names between the prefix and ".DEW", sorted.
std::vector<std::string> standardNames(const std::string& prefix);

// Applies the choices to the current table: NZ, the index order, the filter (with
// the master filter), the description lines for printer output, the summary flag.
void applyChoices(const ReportChoices& c, const std::vector<FilterField>& fields, const std::string& masterFilter);

bool WYDLIBSUM(std::optional<bool> set = std::nullopt);
std::string SETFONT(const eval::Value& value = eval::Value());
// PROGSUMA, the summary of a screen listing, is a report hook found by its name:
// empty unless the listing registers its own.

}  // namespace zux::output
