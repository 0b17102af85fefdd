#pragma once
// Helpers of the posting's files over the work areas of the calling thread.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/periods.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"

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

// The posting's batches of appends: it holds its tables exclusively (the
// ledger's under the intent record, the work tables in its own folder), so each
// batch goes out as a single append's record would, and its keys into a run's
// gathered ones.
constexpr std::size_t kAppendBatch = 2048;

// Puts a value into a field the table has (the structures of older files lack some).
inline void putIf(xbase::Area& a, const char* field, const eval::Value& v) {
  if (a.fieldPos(field) > 0) a.put(field, v);
}

// A field's position, found once for a long loop; a missing field raises the
// table's error, as reading it by name does.
inline int needField(xbase::Area& a, const char* name) {
  int pos = a.fieldPos(name);
  if (!pos) a.get(name);
  return pos;
}

// From a record of the work lines in their account order (KONTO+NRDOW) on to
// the first record of the next account: a walk over the accounts of a large
// package reads one line of each.
inline void nextAccount(xbase::Area& lines) {
  lines.seek(lines.get("KONTO"), true, true);
  lines.skip();
}

// The fields of `to` that `from` has, as {from's position, to's position}:
// found once for a loop that copies many records.
inline std::vector<std::pair<int, int>> sharedFields(xbase::Area& from, xbase::Area& to) {
  std::vector<std::pair<int, int>> out;
  for (int i = 1; i <= to.fieldCount(); ++i)
    if (int f = from.fieldPos(to.fieldName(i)); f > 0) out.emplace_back(f, i);
  return out;
}
inline void copyFields(xbase::Area& from, xbase::Area& to, const std::vector<std::pair<int, int>>& fields) {
  to.copyFields(from, fields);
}

// Every field of `to` that `from` has, from the current records.
inline void copyByName(xbase::Area& from, xbase::Area& to) { copyFields(from, to, sharedFields(from, to)); }

// The side of a line from its STR field's bytes, as its trimmed text upper-cased
// reads: 'W' debit, 'M' credit, 0 anything else.
inline char lineSide(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.size() != 1) return 0;
  const char c = char(eval::upperChar(static_cast<unsigned char>(s.front())));
  return c == 'W' || c == 'M' ? c : 0;
}

// Whether a field's bytes hold nothing but blanks.
inline bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// A whole number typed as text ("04"); 0 for anything else.
inline int number(const std::string& s) {
  std::string t = text::trim(s);
  return t.empty() || t.find_first_not_of("0123456789") != std::string::npos ? 0 : std::stoi(t);
}

// The package's month (PACZ_MCKS), else the booking month.
inline std::string packageMonth() {
  std::optional<eval::Value> v = eval::varValue("PACZ_MCKS");
  return v && v->isText() && !text::trim(v->text()).empty() ? v->text() : data::memmm();
}

}  // namespace zux::booking::posting
