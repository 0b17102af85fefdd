#pragma once
// The rules of the segment editor of a synthetic account, without its screen:
// the row a new segment starts with, the refusals of a fifth segment and of one
// beyond the code, the fitting of a dictionary, the length range, and the write
// of a row under its record lock with the structure rebuilt after it.
#include <cstdint>
#include <string>
#include <vector>

namespace zux::accounts {

// One row of the editor.
struct SegmentRow {
  bool attached = false;   // "SŁOWNIK ?" T/N
  std::string dictionary;  // the dictionary's symbol
  int start = 0;
  int length = 0;
  bool check = false;      // "KONTR." T/N
  uint32_t recno = 0;      // 0: a new row
};

// A defined dictionary as the editor lists it.
struct DefinedDictionary {
  std::string name, symbol, ident;
  int length = 0;
};
std::vector<DefinedDictionary> definedDictionaries();

// The rows of a synthetic account's segments, in start order.
std::vector<SegmentRow> segmentRows(const std::string& synthetic);
// The row a new segment is proposed with: after the last one (the first after
// the synthetic part), to the end of the code, without a dictionary.
SegmentRow proposedSegment(const std::string& synthetic);
// Whether another segment may be appended: at most four, none beyond the code
// (each refusal with its message).
bool segmentMayBeAppended(const std::string& synthetic);
// Fits the dictionary typed for the row: a symbol not defined takes the
// dictionary away; on update of a segment other than the last the length must
// stay; the dictionary must fit in the code. The row takes its length.
bool fitDictionary(SegmentRow& row, const std::string& symbol, bool lastSegment);
// The length of a row without a dictionary: from 1 to the rest of the code.
bool segmentLengthAccepted(const SegmentRow& row);
// Writes the row (a new one appended) under its record lock, then rebuilds the
// synthetic account's structure; a length of 0 is refused.
bool writeSegment(const std::string& synthetic, const SegmentRow& row);

}  // namespace zux::accounts
