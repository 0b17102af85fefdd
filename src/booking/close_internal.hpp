#pragma once
// Helpers of the closes, the ledger checks and the chart repair over the work
// areas of the calling thread (with the posting's helpers they build on).
#include <string>

#include "booking/posting_internal.hpp"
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

}  // namespace zux::booking::closes
