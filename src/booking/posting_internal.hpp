#pragma once
// Helpers of the posting's files over the work areas of the calling thread.
#include <string>

#include "data/locks.hpp"
#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"
#include "session/globals.hpp"

namespace zux::booking::posting {

inline xbase::Area* areaOf(const char* alias) { return xbase::workspace().find(alias); }
inline void select(xbase::Area& a) { xbase::workspace().select(a.number()); }
inline bool flag(const char* name) { return session::globals::logical(name); }

// Appends a record to the area through the lock functions; false when refused.
inline bool append(xbase::Area& a) {
  select(a);
  return data::ADDREC(false);
}

// Puts a value into a field the table has (the structures of older files lack some).
inline void putIf(xbase::Area& a, const char* field, const eval::Value& v) {
  if (a.fieldPos(field) > 0) a.put(field, v);
}

// Every field of `to` that `from` has, from the current records.
inline void copyByName(xbase::Area& from, xbase::Area& to) {
  for (int i = 1; i <= to.fieldCount(); ++i) {
    std::string name = to.fieldName(i);
    if (from.fieldPos(name) > 0) to.put(i, from.get(name));
  }
}

inline std::string two(int n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

}  // namespace zux::booking::posting
