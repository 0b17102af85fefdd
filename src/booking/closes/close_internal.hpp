#pragma once
// Helpers of the closes, the ledger checks and the chart repair over the work
// areas of the calling thread (with the posting's helpers they build on).
#include <string>
#include <string_view>

#include "booking/posting/posting_internal.hpp"
#include "data/creation.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/money.hpp"

namespace zux::booking::closes {

using namespace posting;

// The viewed year's finance folder.
inline std::string yearFolder() { return data::SETARCH("01_BA1"); }

// A text field of the current record ("" for any other value).
inline std::string textOf(xbase::Area& a, const char* field) {
  eval::Value v = a.get(field);
  return v.isText() ? v.text() : std::string();
}

// Whether the current posting or settlement item is a debit ("W").
inline bool debit(xbase::Area& a) { return text::trim(eval::upper(textOf(a, "STR"))) == "W"; }

// The fields a walk over the postings reads, by position: a million records are
// read as stored, without a value made for each field.
struct PostingFields {
  explicit PostingFields(xbase::Area& a)
      : konto(a.fieldPos("KONTO")), mm(a.fieldPos("MM")), str(a.fieldPos("STR")), wartosc(a.fieldPos("WARTOSC")) {}
  // STR is "W", blanks and case aside (as debit()).
  static bool debitSide(std::string_view side) {
    std::size_t from = side.find_first_not_of(' '), to = side.find_last_not_of(' ');
    return from != std::string_view::npos && from == to && (side[from] == 'W' || side[from] == 'w');
  }
  // The period as number() reads it.
  static int period(std::string_view mm) { return number(std::string(mm)); }
  int konto, mm, str, wartosc;
};

}  // namespace zux::booking::closes
