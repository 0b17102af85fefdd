#pragma once
// The grouped report writer. A record source delivers records one at a time into
// ten record values; group levels (outermost first) each have a key, a header
// printed when the key changes, a footer printed when the group ends and an
// accumulator the footer shows. The writer keeps the pages: the stamp line, the
// title box on page 1, the column header on every page, blocks kept together or
// split, the paper prompt, Esc and the closing line. It writes through the
// report text output, so one report goes to a printer object, a print file or a
// spreadsheet export.
//
// Callbacks that produce lines return a text (one line), an array (several lines,
// or rows while exporting) or anything else (no lines).
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::output {

using RecordValues = std::array<eval::Value, 10>;

struct GroupLevel {
  // (current key, values) -> key; none: NIL.
  std::function<eval::Value(const eval::Value& key, RecordValues&)> key;
  // (new key, values) -> lines.
  std::function<eval::Value(const eval::Value& key, RecordValues&)> header;
  // (key, level accumulator, values of the group's last record) -> lines.
  std::function<eval::Value(const eval::Value& key, const eval::Value& acc, RecordValues&)> footer;
  // (accumulator, values) -> the new accumulator; none: the record part's.
  std::function<eval::Value(const eval::Value& acc, RecordValues&)> accumulate;
  // (values) -> a number (lines to keep with the header), NIL (no break) or a
  // logical (.T.: a new page unless the page has only just begun).
  std::function<eval::Value(RecordValues&)> pageBreak;
};

struct GroupedReport {
  // (first call, values) -> true when a record was delivered.
  std::function<bool(bool first, RecordValues&)> source;
  // (grand accumulator, values) -> the detail lines.
  std::function<eval::Value(const eval::Value& acc, RecordValues&)> detail;
  std::function<eval::Value(const eval::Value& acc, RecordValues&)> accumulate;
  std::vector<GroupLevel> levels;
  // (values) -> the lines of the title box; the first is the default document name.
  std::function<eval::Value(RecordValues&)> titles;
  // The report width; when not above 0, the longest column-header line.
  int width = 0;
  // (page number, values) -> the column header lines.
  std::function<eval::Value(int page, RecordValues&)> columnHeader;
  // (grand accumulator, last values) -> the closing lines; none (or no lines):
  // the standard closing line.
  std::function<eval::Value(const eval::Value& acc, RecordValues&)> closing;
  bool standardFrame = true;
  bool split = false;
  bool exportHeader = false;
  std::string document;
};

// The count of records printed; 0 when the source delivered none (nothing is
// printed, no document started); -1 when the run was interrupted.
long MYPRINT(const GroupedReport& report);

// The evaluator's MYPRINT: blocks and arrays as arguments, the ten values passed
// to every block by reference.
eval::Value MYPRINT(eval::Args& args);

}  // namespace zux::output
