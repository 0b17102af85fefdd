#pragma once
// The query form: the user describes a set of records of a table by filling a
// small form (exact values, prefixes, wildcards, from-to ranges, check boxes and
// radio buttons) and choosing the order of the result. The form becomes a seek
// and a WHILE condition on the best index and a FOR condition for the rest; a
// work index over the matching records then gives one record to pick, the
// result in place, or the range of a printout.
//
// Descriptors, parallel to the form's fields (a missing or non-list element: no
// condition): {column, index order, range start, weight, description callback,
// header, condition column, {argument, transform}, condition (a callback giving
// a text, or a text)}.
//
// Values typed by the user enter condition texts only as literals of the
// expression language and those texts compile in the evaluator's restricted
// mode; the caller's program pieces (its extra condition, the condition
// callbacks) compile apart and join the typed part as predicates.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/get.hpp"
#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"

namespace zux::ui {

// MYLIKE: "?" one character, "*" any run (also none); other characters match
// themselves.
bool MYLIKE(std::string_view pattern, std::string_view text);
// MAXTRIM: an empty date is 31 December 2099; anything else unchanged.
eval::Value MAXTRIM(const eval::Value& v);
// CZYSTE: the text without leading and trailing bytes of code 32 or less or 168
// or more.
std::string CZYSTE(std::string_view text);
// PR_WYP: the filled fraction of a text (a date as its date text), else 0.
double PR_WYP(const eval::Value& v);
// MAXWORKAREA: the highest work area (1 to 512) with a table open, 0 for none.
int MAXWORKAREA();

// The value text of a field: a check box ".t."/".f.", a chosen radio button
// ".t.", another radio button "", a number its digits, a date its date text (an
// empty upper date of a range 31 December 2099), a text itself, through the
// descriptor's transform. Weighs the descriptor: a field other than a range
// start has its weight multiplied by 1 + PR_WYP.
struct QueryValue {
  std::string text;
  char type = 'C';  // C text (also check boxes and radio buttons), N number, D date
  eval::Value raw;  // the number or date itself
};
QueryValue UST_WYJ(console::Get& field, std::size_t position, eval::Value& descriptors);
// MAKS_WAGA: the 1-based position of the index field (the first of the greatest
// weight whose value has no wildcard), 0 for none; `forced` when its weight is
// 999999 (the caller's order stays).
int MAKS_WAGA(const eval::Value& descriptors, const std::vector<QueryValue>& values, bool& forced);
// UST_WH: the WHILE condition and the seek value on the index field.
std::string UST_WH(const std::vector<QueryValue>& values, const eval::Value& descriptors, std::string& seek,
                   int index);
// UST_FOR: the FOR condition of the typed values (".t." when there is none).
std::string UST_FOR(const std::vector<QueryValue>& values, const eval::Value& descriptors, int index);
// The program pieces of the FOR condition: the condition callbacks' texts.
std::vector<std::string> conditionPieces(const std::vector<QueryValue>& values, const eval::Value& descriptors);
// UST_CZAKRES: the description of the filled fields, a text or a list of lines
// of at most about 50 characters.
eval::Value UST_CZAKRES(const std::vector<QueryValue>& values, const eval::Value& fields);

// The condition of a query as one predicate: the typed part compiled restricted,
// each program piece compiled apart, their texts joined with ".and." for display.
// A `lastPiece` check given answers for the last piece in its place.
xbase::Expression queryCondition(const std::string& typed, const std::vector<std::string>& pieces,
                                 std::function<bool()> lastPiece = {});

// How a confirmed form chose its records: the key of the order the walk ran
// in (empty: the whole table was read), the seek value and the work index's key
// and conditions. Built again over another table of the same fields and orders,
// it chooses the same records there.
struct QueryScope {
  std::string walkKey;
  std::string seek;
  xbase::IndexOptions index;
  // The work index over `a` in `file`, the order of the walk's key sought first;
  // false (nothing built) when `a` has no such order. An index that cannot be
  // built raises the table's error.
  bool buildOver(xbase::Area& a, const std::string& file) const;
};

// SZUKAJ_OG's arguments.
struct QueryRequest {
  eval::Value fields;        // the form's fields (the ordering drop-down is appended)
  eval::Value descriptors;   // parallel to the fields
  eval::Value captions;      // the orderings offered
  eval::Value keys;          // their key expressions
  eval::Value cols;          // the result browse's columns
  bool lookups = false;      // a plain table lookup for every field without one
  enum class Mode { Pick, Leave, Range } mode = Mode::Pick;
  std::optional<int> top, left, bottom, right;
  int area = 0;              // 0: the current one
  eval::Value* rangeText = nullptr;
  std::string extraFor;
  // extraFor answered without the evaluator: made once the form is accepted, for
  // the area the records are chosen from, it answers for that area's current
  // record as the text would; an empty check leaves the text to the evaluator.
  std::function<std::function<bool()>(xbase::Area&)> extraCheck;
  eval::BlockPtr beforeSeek;
  int order = 1;             // the ordering chosen first; the final choice comes back
  bool separateArea = false;
  QueryScope* scope = nullptr;  // receives how the records were chosen
};
// SZUKAJ_OG: true when the form was confirmed (and in pick mode a record taken),
// false on Esc.
bool SZUKAJ_OG(QueryRequest& q);

// The browse window of the result when not all corners are given.
struct BrowseBox {
  int top = 0, left = 0, bottom = 0, right = 0;
};
BrowseBox queryBrowseBox(const eval::Value& cols, long records, int lastRow, int lastCol);

void registerQueryFunctions();

}  // namespace zux::ui
