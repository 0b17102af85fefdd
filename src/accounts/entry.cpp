/*
 * Turns account codes into segments, names and dictionary descriptions, and adds new dictionary
 * codes. The look-ups share one path: the dictionary's definition tells which description columns
 * are in use, a key of ident and code finds the entry, and those columns are joined into text.
 * Each reader puts the tables it moved back in place, so the calls may come in any order and from
 * inside a caller's own walk over the same tables.
 */
#include "accounts/entry.hpp"

#include <algorithm>
#include <cmath>

#include "accounts/places.hpp"
#include "accounts/plan_changes.hpp"
#include "accounts/settings.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"

namespace zux::accounts {

using namespace zux::literals;
using eval::Value;
using text::padRight;
using text::rtrim;
using text::trim;

namespace {

// The ident is put in capitals and filled to 10, so "kon" with "015" gives "KON", seven blanks and
// "015". The code is taken as it stands, so it must already have its full length and zeros.
std::string dictionaryKey(const std::string& ident, const std::string& code) {
  return padRight(eval::upper(trim(ident)), 10) + code;
}

}  // namespace

// A synthetic account without segment rows gets one free segment over the rest of the code: with
// MEMSYNT 3 and a length of 12 it starts at 4 and is 9 long.
std::vector<LayoutRow> ROB_SA(const std::string& account, int accountLength) {
  const int synt = settings::MEMSYNT();
  std::vector<LayoutRow> out;
  for (const Segment& s : segmentsOf(account.substr(0, std::size_t(std::max(synt, 0)))))
    out.push_back({s.start, s.length, s.attached});
  if (out.empty()) out.push_back({synt + 1, accountLength - synt, false});
  return out;
}

// Nothing is trimmed, so a trailing blank becomes a zero as well: "1 " is "10".
std::string segmentCode(const std::string& typed) {
  std::string s = typed;
  std::replace(s.begin(), s.end(), ' ', '0');
  return s;
}

// The numbers in use may have gaps: with POLE1 and POLE3 filled, `used` is {1, 3}, and headings[1]
// belongs to column 3. An unknown ident gives empty lists.
DictionaryColumns dictionaryColumns(const std::string& ident) {
  DictionaryColumns out;
  xbase::Area* defs = dictionaryDefs();
  if (!defs) return out;
  PlaceGuard guard;
  guard.keep(*defs).setOrder(1);
  if (!defs->seek(Value(padRight(eval::upper(trim(ident)), 10))) || trim(fieldText(*defs, "IDENT")) != trim(ident))
    return out;
  for (int i = 1; i <= 5; ++i) {
    if (trim(fieldText(*defs, "POLE" + std::to_string(i))).empty()) continue;
    out.used.push_back(i);
    out.headings.push_back(trim(fieldText(*defs, "NAGL" + std::to_string(i))));
  }
  return out;
}

int descriptionWidth(int columns) {
  switch (columns) {
    case 5: return 12;
    case 4: return 15;
    case 3: return 19;
    case 2: return 29;
    default: return 31;
  }
}

namespace {

// Reads the record the dictionary stands on, so the caller must have found the entry first. An
// empty column still takes its full width, which keeps the descriptions of a list aligned.
std::string describe(xbase::Area& dict, const DictionaryColumns& cols, int width) {
  std::string out;
  for (int i : cols.used) {
    if (!out.empty()) out += ' ';
    out += padRight(fieldText(dict, "OPIS" + std::to_string(i)), width);
  }
  return out;
}

}  // namespace

// An entry whose dictionary uses no columns gives an empty text, which is different from nothing
// for a code not found.
std::optional<std::string> codeDescription(const std::string& ident, const std::string& code) {
  xbase::Area* dict = dictionaryTable();
  if (!dict) return std::nullopt;
  const DictionaryColumns cols = dictionaryColumns(ident);
  PlaceGuard guard;
  guard.keep(*dict).setOrder(1);
  if (!dict->seek(Value(dictionaryKey(ident, code)))) return std::nullopt;
  return describe(*dict, cols, descriptionWidth(int(cols.used.size())) - 1);
}

// From column 10, three columns share 68 places: 22.67 rounds to 23 and they start at 10, 33 and
// 56. Five columns round down, 13.6 to 13, since 14 each would reach well past 78. A single column
// is 31 wide wherever it starts. No columns returns early, before the division.
ColumnWidths UST_SZER(int first, int columns) {
  ColumnWidths out;
  if (columns <= 0) return out;
  const double share = double(78 - first) / columns;
  out.width = columns == 1 ? 31 : columns == 5 ? int(std::floor(share)) : int(std::lround(share));
  for (int i = 0; i < columns; ++i) out.starts.push_back(first + i * out.width);
  return out;
}

DictionaryList TWORZ_SUB(const std::string& ident, int length) {
  DictionaryList out;
  xbase::Area* dict = dictionaryTable();
  if (!dict) return out;
  const DictionaryColumns cols = dictionaryColumns(ident);
  for (const std::string& h : cols.headings) out.heading += (out.heading.empty() ? "" : " ") + h;
  const int width = descriptionWidth(int(cols.used.size())) - 1;
  PlaceGuard guard;
  guard.keep(*dict).setOrder(1);
  const std::string key = padRight(eval::upper(trim(ident)), 10);
  // The key holds only the ident, so the seek lands on its first entry and the walk ends where
  // IDENT changes. IDENT is compared untrimmed with the 10-character key.
  for (dict->seek(Value(key)); !dict->eof() && eval::upper(fieldText(*dict, "IDENT")) == key; dict->skip()) {
    const std::string code = trim(fieldText(*dict, "SUBKONTO"));
    if (int(code.size()) != length) continue;
    out.entries.push_back({code, describe(*dict, cols, width)});
  }
  return out;
}

std::string planName(const std::string& synthetic) {
  xbase::Area* plan = planTable();
  if (!plan) return {};
  PlaceGuard guard;
  guard.keep(*plan).setOrder(1);
  const std::string code = trim(synthetic);
  // A blank code is turned away before the seek, and a longer code the seek may stop at is not
  // taken for the synthetic account.
  if (code.empty() || !plan->seek(Value(code)) || trim(fieldText(*plan, "KONTO")) != code) return {};
  return rtrim(fieldText(*plan, "NAZWA"));
}

std::string DOD_NAZWA(const std::string& account, bool append) {
  const int synt = settings::MEMSYNT();
  const std::string synthetic = account.substr(0, std::size_t(std::max(synt, 0)));
  std::string name = planName(synthetic);
  const std::vector<Segment> segments = segmentsOf(synthetic);
  if (!append || segments.empty()) return name;
  xbase::Area* dict = dictionaryTable();
  if (!dict) return name;
  std::string pieces;
  for (const Segment& s : segments) {
    if (!s.attached) continue;
    const DictionaryColumns cols = dictionaryColumns(s.ident);
    const std::size_t from = std::size_t(std::max(s.start - 1, 0));
    // An account too short to reach the segment gives no code and the segment is passed over. In
    // "201 5 " a segment at 4 of length 3 reads as "050".
    const std::string code = from < account.size() ? segmentCode(account.substr(from, std::size_t(s.length))) : "";
    PlaceGuard guard;
    guard.keep(*dict).setOrder(1);
    if (code.empty() || !dict->seek(Value(dictionaryKey(s.ident, code)))) continue;
    const int n = int(cols.used.size());
    // Narrower than in the lists, as the pieces of several segments share one name: two columns
    // give 19 + 1 + 19 characters.
    const int width = (n == 5 ? 8 : n == 4 ? 10 : n == 3 ? 13 : n == 2 ? 20 : 31) - 1;
    const std::string d = describe(*dict, cols, width);
    if (!d.empty()) pieces += (pieces.empty() ? "" : " ") + d;
  }
  return padRight(name + "-" + pieces, settings::DL_N());
}

// The first look spares the file lock when the code is already there; the second, under the lock,
// is the one that decides.
AddResult addDictionaryEntry(const std::string& ident, const std::string& code,
                             const std::array<std::string, 5>& descriptions) {
  xbase::Area* dict = dictionaryTable();
  if (!dict) return AddResult::Failed;
  PlaceGuard guard;
  guard.keep(*dict).setOrder(1);
  auto exists = [&] {
    if (!dict->seek(Value(dictionaryKey(ident, code)))) return false;
    data::alert("To subkonto już istnieje !"_cp);
    return true;
  };
  if (exists()) return AddResult::Exists;
  // Declared after the guard, so the lock is released first and the caller's record is restored
  // last.
  TableFileLock lock(*dict);
  if (!lock.held()) return AddResult::Failed;
  // Another user may have added it while this one typed.
  if (exists()) return AddResult::Exists;
  xbase::workspace().select(dict->number());
  if (!data::ADDREC(true, true)) return AddResult::Failed;
  dict->put("IDENT", Value(trim(ident)));
  dict->put("SUBKONTO", Value(code));
  for (std::size_t i = 0; i < 5; ++i) dict->put("OPIS" + std::to_string(i + 1), Value(descriptions[i]));
  dict->commit();
  dict->unlock(dict->recno());
  return AddResult::Added;
}

}  // namespace zux::accounts
