#pragma once
// The texts of the audit files: values held in code page 852 as the file
// carries them (UTF-8, without the characters a tax office's reader cannot
// show), and numbers and dates as the elements want them.
#include <optional>
#include <string>
#include <string_view>

#include "platform/eval/value.hpp"
#include "platform/xbase/money.hpp"

namespace zux::statutory {

// A code page 852 text as UTF-8: each byte below 128 unchanged, the others as
// their characters, but the box-drawing and block characters (B0-B4, B9-BC,
// BF-C5, C8-CE, D9-DD, DF), the soft hyphen and the spacing accents (F0-F4,
// FA), the black square (FE) and the no-break space (FF) dropped, and so the
// control bytes other than tab, line feed and carriage return, which no XML
// file may hold. The escaping of & < > is the writer's.
std::string jpkText(std::string_view cp852);

// The part of a code page 852 text whose jpkText is that text's, trimmed of
// blanks at both ends (a byte jpkText drops counts as nothing); and whether the
// text's jpkText holds nothing but blanks, tabs and line ends.
std::string_view jpkTrimmed(std::string_view cp852);
bool jpkBlank(std::string_view cp852);

// An amount with two decimals and a point ("-5.00"); with `plus` a "+" before
// a value that is not negative.
std::string amountText(xbase::Money amount, bool plus = false);
// The same written to `out` (room for 32 bytes): its length.
std::size_t formatAmount(char* out, xbase::Money amount, bool plus = false);
// "yyyy-mm-dd"; "" for the empty date.
std::string dateText(eval::Date d);
// The same of a date field's stored "YYYYMMDD"; "" for blanks.
std::string dateText(std::string_view dtos);

// The text `WriteElement` writes for a value: a text trimmed at both ends; a
// number with decimals 2 as an amount, with decimals 0 as an amount with "+"
// before a value that is not negative, otherwise (decimals 1 or none given) the
// plain number; a date as "yyyy-mm-dd"; anything else "". In code page 852.
std::string elementText(const eval::Value& value, std::optional<int> decimals = std::nullopt);

}  // namespace zux::statutory
