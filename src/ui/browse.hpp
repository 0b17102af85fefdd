#pragma once
// Browse windows: the table browse over the current work area with incremental
// search, a key-prefix scope and a condition, and the array browse. Both open in
// a modal child window sized from their columns when no corners are given.
#include <optional>
#include <string>
#include <vector>

#include "platform/console/get.hpp"
#include "platform/eval/value.hpp"

namespace zux::ui {

// The table browse: the record number chosen (Enter), 0 on Esc or when the
// scope holds no record.
//   aCols: {heading, expression text, picture, lFrozen, -, nWidth} per column
//   aSeek: {prefix, start value (or .T. for the end), search column, scope}
//   aTitles: a title, or {title, header, footer} (";" breaks lines)
long TAVOBROWSE(const eval::Value& nTop, const eval::Value& nLeft, const eval::Value& nBottom,
                const eval::Value& nRight, const eval::Value& aCols, const eval::Value& aSeek = {},
                const eval::Value& aTitles = {}, int nAlign = 0, const eval::Value& unused = {},
                const eval::Value& bCondition = {});

// The array browse: the row chosen, 0 on Esc, -1 on Ctrl+Enter. aRows comes back
// as the browse left it (key callbacks may change it); aSeek's fifth element gets
// the list row of the current row.
//   aCols: {heading, array column as text (or an expression when the fifth
//   element is .T.), picture, lFrozen, lExpression, nWidth}
//   aSeek: {prefix, start text, search column, -, start row, list row}
//   aKeys: {key, block} pairs; the block gets the row, a search-again flag and a
//   continue flag, all by reference.
long TAVOABROWSE(const eval::Value& nTop, const eval::Value& nLeft, const eval::Value& nBottom,
                 const eval::Value& nRight, const eval::Value& aCols, const eval::Value& aSeek,
                 const eval::Value& aTitles, eval::Value& aRows, int nAlign = 0, const eval::Value& unused = {},
                 const eval::Value& aKeys = {}, bool lKeepFont = false);

// The marking table list: the record numbers marked (Enter), an empty array on
// Esc or when nothing was marked. aSeek: {prefix, start, column, order, scope}.
eval::Value MYLISTCHOOSE(const eval::Value& nTop, const eval::Value& nLeft, const eval::Value& nBottom,
                         const eval::Value& nRight, const eval::Value& aCols, const eval::Value& aSeek = {},
                         const eval::Value& aTitles = {}, int nAlign = 0);
// Presets the marks of the next marking list (at most 4096).
void SETCHECK(const eval::Value& aRecNos);

// A table lookup for an entry field: a table browse (an array browse when aRows
// is an array) starting at the field's trimmed buffer, in the order of aSeek's
// fifth element; on a choice the field takes the result of aSeek's sixth (else
// fifth) element when it is a block. Returns whether a choice was made.
bool MYLISTBOX(console::Get& field, const eval::Value& nTop, const eval::Value& nLeft, const eval::Value& nBottom,
               const eval::Value& nRight, const eval::Value& aCols, const eval::Value& aSeek,
               const eval::Value& aRows = {});

// Window geometry of the browse windows. FRMHEAD splits a header or footer text
// at ";" and wraps it to the screen; UST_WSP centres a window for a content width
// and a number of rows with its header and footer lines; PREPRED draws the
// title, header, footer and the list frame into the open browse window.
std::vector<std::string> FRMHEAD(const std::string& cText, int& nLines, int& nWidth);
void UST_WSP(int nContent, long nRows, int nHeaderLines, int nFooterLines, int& nTop, int& nLeft, int& nBottom,
             int& nRight);
void PREPRED(int nTop, int nLeft, int nBottom, int nRight, const eval::Value& aTitles, int nAlign);
// The modal child window of a browse (a stack of its own, colour C_K); closing
// it keeps the last key as it was.
int BROWSEPROLOG(int nTop, int nLeft, int nBottom, int nRight, bool lKeepFont = false);
void BROWSEEPILOG();

// A column's width: the larger of its heading and its formatted value.
int BROW_DLUGOSC(const std::string& heading, const eval::Value& value, const std::string& picture);

// Conditional and scoped movement over the current work area.
long CONDSKIP(long n, const eval::Value& bCondition);
long DDSKIP(long n, const eval::Value& bKey, const std::string& cPrefix);
void MYBLOCKTOP(const std::string& cPrefix, const eval::Value& bKey = {});
void MYBLOCKBOTTOM(const std::string& cPrefix);

// The logging hooks of the table browse (no effect in this system).
bool STARTLOG();
void ENDLOG();
void WRITELOG(const eval::Value&, const eval::Value&, const eval::Value&);

void registerBrowseFunctions();

}  // namespace zux::ui
