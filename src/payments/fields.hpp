#pragma once
// Reading and writing the fields of the suite's document tables, whose versions
// differ: a field the table lacks reads empty and is not written.
#include <string>

#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/money.hpp"

namespace zux::payments::fields {

// The open table of the alias; none when it is not open.
inline xbase::Area* openArea(const char* alias) {
  xbase::Area* a = xbase::workspace().find(alias);
  return a && a->used() ? a : nullptr;
}

inline std::string text(xbase::Area& a, const char* name) {
  if (!a.fieldPos(name)) return {};
  eval::Value v = a.get(name);
  return v.isText() ? v.text() : std::string();
}
inline eval::Date date(xbase::Area& a, const char* name) {
  if (!a.fieldPos(name)) return {};
  eval::Value v = a.get(name);
  return v.isDate() ? v.date() : eval::Date{};
}
inline xbase::Money money(xbase::Area& a, const char* name) {
  return a.fieldPos(name) ? a.money(name) : xbase::Money();
}
inline double number(xbase::Area& a, const char* name) {
  if (!a.fieldPos(name)) return 0;
  eval::Value v = a.get(name);
  return v.isNumber() ? v.number() : 0;
}

// An amount as the tables keep it, to grosze.
inline eval::Value moneyValue(xbase::Money m) { return eval::Value(m.number(), 17, 2); }

inline void put(xbase::Area& a, const char* name, const eval::Value& v) {
  if (a.fieldPos(name)) a.put(name, v);
}
inline void putMoney(xbase::Area& a, const char* name, xbase::Money m) { put(a, name, moneyValue(m)); }

}  // namespace zux::payments::fields
