#pragma once
// Entry fields that look their values up in the current table or in an array:
// the table drop-down list, the combo fields over a table and over an array
// rows, and the record lists that fill a field (MYDBLIST and the VALUE and
// key-check blocks built on it).
#include <string>

#include "platform/console/get.hpp"
#include "platform/eval/value.hpp"

namespace zux::ui {

// ---------------------------------------------------------------------------
// Table drop-down: the record of prefix + the variable's value (sought in
// nSeekOrder) shown as "[" + bText + "]v". A value not found takes the first
// key of the prefix scope (in nScopeOrder), or blanks when the scope is empty.
std::string DDDBDISPLAY(eval::BlockPtr bVar, const eval::Value& bKey, const eval::Value& bText,
                        const eval::Value& nSeekOrder, const eval::Value& nScopeOrder, const std::string& cPrefix);
// The list of the scope (at most ten rows) under or over the field, starting at
// the variable's record in the middle; Enter puts the record's key into the
// variable. Returns whether a record was taken.
bool DDDBEDIT(console::Get& g, eval::BlockPtr bVar, const eval::Value& bKey, const eval::Value& bText,
              const eval::Value& nSeekOrder, const eval::Value& nListOrder, const std::string& cPrefix);

// ---------------------------------------------------------------------------
// Combo fields: a code typed in front of "»" and a description after it.
// The display text of a combo over the current table; keeps the field's
// current value (found in the running read by cFieldName) in step.
std::string CBDBDISPLAY(eval::BlockPtr bVar, const eval::Value& bKey, const eval::Value& bCode,
                        const eval::Value& nSeekOrder, const eval::Value& nScopeOrder, const std::string& cPrefix,
                        bool lFirstOfScope, const eval::Value& bDescription, const std::string& cFieldName);
// The combo's action: leaving the field (exit state up to write) checks the
// typed code; activated (Space, Tab, a click) it opens the table browse over the
// prefix scope. Returns false to keep the focus.
bool CBDBEDIT(console::Get& g, eval::BlockPtr bVar, const eval::Value& bKey, const eval::Value& bCode,
              const eval::Value& aCols, const eval::Value& nOrder, const std::string& cPrefix, bool lMustExist,
              const eval::Value& bNotInList, const eval::Value& bDescription, bool lPrefixSeek);
// The same over array rows: the code is column nCodeCol of a row, the value
// column xValues of it (a number) or the matching element of xValues (an
// array), else the code itself; nDescCol the description column (0: none).
std::string CBARDISPLAY(eval::BlockPtr bVar, const eval::Value& aRows, int nCodeCol, const eval::Value& xValues,
                        bool lFirst, int nDescCol, const std::string& cFieldName);
bool CBAREDIT(console::Get& g, eval::BlockPtr bVar, const eval::Value& aRows, int nCodeCol,
              const eval::Value& xValues, const eval::Value& aCols, bool lMustExist, const eval::Value& bNotInList,
              int nDescCol);
// A key applied to the code part of a combo buffer only (the part from "»"
// on stays as it is).
void CBDBAPPLYKEY(console::Get& g, int key);

// ---------------------------------------------------------------------------
// Record lists for fields. MYDBLIST lists the records of the current table
// whose key begins with cPrefix: 3 when none (record restored), 2 without a
// list when exactly one (unless lAlwaysAsk), 1 when one was chosen (it is
// current), 0 on Esc (record restored). The order is restored in every case.
struct DbList {
  eval::Value bLine;       // the text of one record
  std::string header;      // the line above the list
  eval::Value order;       // index order for the time of the list
  std::string prefix;      // key prefix of the records
  std::string title;
  eval::Value bSum;        // summed over the scope when bSumText is given
  eval::Value bSumText;    // called with the sum: the sum row's text
  int searchLen = 0;       // incremental search of up to this many characters
  int searchCol = 0;
  eval::Value bScope;      // a further condition on the records
  bool alwaysAsk = false;
  bool tabEnds = false;    // Tab leaves the list with 4 (the caller switches its order)
};
// 1 a record taken, 2 the only record in range, 3 none in range, 0 Esc, 4 Tab
// (with tabEnds).
int MYDBLIST(const DbList& l);
// A field's VALUE block: the list for xPrefix (a block's result, or the text
// plus the trimmed value); a record taken puts bValue's result into the field.
bool MYDBDEFAULT(console::Get& g, const eval::Value& bValue, DbList l, const eval::Value& xPrefix);
// Run on Enter: the list for the field's text; a record taken leaves the form
// with exit state escape (the caller goes on with the current record); nothing
// in range is told.
bool MYDBSEARCH(console::Get& g, DbList l, const eval::Value& xPrefix);
// The record number taken from the list, or 0.
long MYDBCHOOSE(DbList l, const eval::Value& xPrefix);
// The line drawer of those lists: the current record's text at the list's
// left column, cut to the list's width.
void DS_SEARCH_(int nRow, const eval::Value& cMode, bool lHigh);

void registerLookupFunctions();

}  // namespace zux::ui
