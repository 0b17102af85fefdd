#pragma once
// Small functions every subsystem calls: type tests, the empty value of a type, the
// type of an expression text, text wrapping, month names and file-name cleaning.
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::session {

using eval::Value;

bool ISCHAR(const Value& v);
bool ISNUM(const Value& v);
bool ISDATE(const Value& v);
bool ISARRAY(const Value& v);
bool ISOBJECT(const Value& v);
bool ISBLOCK(const Value& v);
bool ISLOGIC(const Value& v);
bool ISUNDEFINED(const Value& v);
bool ISNIL(const Value& v);
// An entry field: an object of the class "GET" or "BGET".
bool ISGET(const Value& v);

// The empty value of the value's type: blanks of the same length, 0, the empty date,
// false; NIL for the other types.
Value PUSTE(const Value& v);

// The type letter of the value the expression text gives, evaluated under guard;
// "U" when it fails. With showErrors the reason is shown in an alert.
std::string XTYPE(const Value& expression, bool showErrors);

// Alignment of TXTDIV lines.
enum class Align { Trim = 0, Centre = 1, Left = 2, Right = 3 };
inline constexpr int kTxtDivMaxLines = 4000;
// The text wrapped at the width (word wrap, tab stops every 4), at most 4000 lines,
// each trimmed and aligned to the width. A width not above 0 gives no lines.
std::vector<std::string> TXTDIV(std::string_view text, int width, int alignment);
// The first wrapped line with trailing blanks cut; the text loses the line and the
// blanks that follow it.
std::string TXTEXTRLINE(std::string& text, int width);

// "STYCZEŃ" ... "GRUDZIEŃ"; "" outside 1 to 12.
std::string MIESIAC(int month);
// The same for a month given as text ("07").
std::string MIESIAC(std::string_view month);

// The name with * ? / \ : " < > | each replaced by the first character of the
// replacement; "" for an empty name.
std::string CHKGENFNAME(std::string_view name, std::string_view replacement = "_");

// The text from one code page to another (iconv names: "CP852", "CP1250"); a
// character the target lacks becomes "?"; the text as it is when the pair is unknown.
std::string recode(const std::string& text, const char* from, const char* to);

// One wrapped line of `text` from `pos`: the line (tabs expanded) and where the next
// line starts. Used by TXTDIV and TXTEXTRLINE.
struct WrappedLine {
  std::string line;
  std::size_t next = 0;
};
WrappedLine wrapLine(std::string_view text, std::size_t pos, int width);

}  // namespace zux::session
