/*
 * Works out where the next segment of a synthetic account begins and how long it may be, judges
 * what is typed for it and stores it. Nothing is cached: rows are read from the segment table on
 * each call, so a proposal reflects what has been written so far. An edit goes from a proposed or
 * stored row through the dictionary or length check to the write, which ends with rebuilding the
 * account's structure. Refusals show their own message and return false, so callers need not add
 * one.
 */
#include "accounts/segments.hpp"

#include <algorithm>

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
using text::trim;

std::vector<DefinedDictionary> definedDictionaries() {
  std::vector<DefinedDictionary> out;
  xbase::Area* defs = dictionaryDefs();
  if (!defs) return out;
  PlaceGuard guard;
  // Moving through the definitions changes order and position, so the guard keeps the place that
  // other users of the area rely on.
  guard.keep(*defs).setOrder(2);
  for (defs->goTop(); !defs->eof(); defs->skip())
    out.push_back({trim(fieldText(*defs, "NAZWAS")), trim(fieldText(*defs, "SLOWNIK")), trim(fieldText(*defs, "IDENT")),
                   int(defs->get("DLUG").number())});
  return out;
}

std::vector<SegmentRow> segmentRows(const std::string& synthetic) {
  std::vector<SegmentRow> out;
  xbase::Area* spec = segmentTable();
  if (!spec) return out;
  PlaceGuard guard;
  guard.keep(*spec).setOrder(1);
  // SYNT is compared as a four-character field, so "201" has to become "201 " or the loop would
  // stop at once.
  const std::string key = padRight(trim(synthetic).substr(0, 4), 4);
  for (spec->seek(Value(key)); !spec->eof() && fieldText(*spec, "SYNT") == key; spec->skip())
    out.push_back({spec->get("JESTS").logical(), trim(fieldText(*spec, "SLOWNIK")), int(spec->get("POZPOCZ").number()),
                   int(spec->get("DLUG").number()), spec->get("KONTROLA").logical(), spec->recno()});
  std::stable_sort(out.begin(), out.end(), [](const SegmentRow& a, const SegmentRow& b) { return a.start < b.start; });
  return out;
}

SegmentRow proposedSegment(const std::string& synthetic) {
  const std::vector<SegmentRow> rows = segmentRows(synthetic);
  SegmentRow r;
  // With a synthetic part of 3, the first segment starts at 4; after a row with start 4 and length
  // 2 the next starts at 6. In a code of 15 characters its proposed length is then 15 - 6 + 1 =
  // 10.
  r.start = rows.empty() ? settings::MEMSYNT() + 1 : rows.back().start + rows.back().length;
  r.length = settings::DL_K() - r.start + 1;
  return r;
}

bool segmentMayBeAppended(const std::string& synthetic) {
  if (segmentRows(synthetic).size() >= 4) {
    data::alert("Do jednego konta mogą być przypisane najwyżej 4 subkonta !"_cp);
    return false;
  }
  if (proposedSegment(synthetic).start > settings::DL_K()) {
    data::alert("Nie można dopisać więcej subkont !"_cp);
    return false;
  }
  return true;
}

bool fitDictionary(SegmentRow& row, const std::string& symbol, bool lastSegment) {
  const std::vector<DefinedDictionary> defined = definedDictionaries();
  auto it = std::find_if(defined.begin(), defined.end(), [&](const DefinedDictionary& d) {
    return eval::upper(d.symbol) == eval::upper(trim(symbol));
  });
  // An empty symbol normally lands here too: the row loses its dictionary and its check flag but
  // is accepted and keeps its length.
  if (it == defined.end()) {
    row.attached = false;
    row.dictionary.clear();
    row.check = false;
    return true;
  }
  // Segments after this one start where it ends, so a stored row in the middle cannot change
  // length without displacing them.
  if (row.recno != 0 && !lastSegment && it->length != row.length) {
    data::alert("Przy aktualizacji słownik musi mieć taką samą długość subkonta, tzn. "_cp + std::to_string(row.length) +
                " !");
    return false;
  }
  const int room = settings::DL_K() + 1 - row.start;
  if (it->length > room) {
    data::alert("Za długie subkonto !; To subkonto może mieć długość conajwyżej "_cp + std::to_string(room) + " !");
    return false;
  }
  row.attached = true;
  row.dictionary = it->symbol;
  row.length = it->length;
  return true;
}

bool segmentLengthAccepted(const SegmentRow& row) {
  const int most = settings::DL_K() - row.start + 1;
  if (row.length >= 1 && row.length <= most) return true;
  data::alert("Długość subkonta może przyjmować wartość od 1 do "_cp + std::to_string(most) + " !");
  return false;
}

bool writeSegment(const std::string& synthetic, const SegmentRow& row) {
  if (row.length <= 0) {
    data::alert("UWAGA! Długość subkonta musi być > 0"_cp);
    return false;
  }
  xbase::Area* spec = segmentTable();
  if (!spec) return false;
  {
    PlaceGuard guard;
    guard.keep(*spec);
    // ADDREC and LOCKREC take no area, so the segment table must be the selected one before either
    // is called.
    xbase::workspace().select(spec->number());
    if (row.recno == 0) {
      if (!data::ADDREC()) return false;
    } else {
      spec->goTo(row.recno);
      if (!data::LOCKREC()) return false;
    }
    spec->put("SYNT", Value(trim(synthetic).substr(0, 4)));
    spec->put("JESTS", Value(row.attached));
    spec->put("SLOWNIK", Value(row.attached ? row.dictionary : std::string()));
    spec->put("POZPOCZ", Value(row.start));
    spec->put("DLUG", Value(row.length));
    spec->put("KONTROLA", Value(row.attached && row.check));
    spec->commit();
    spec->unlock(spec->recno());
  }
  // The rebuild comes after the commit and outside the guard's block, so it reads the stored row.
  return rebuildStructure(synthetic);
}

}  // namespace zux::accounts
