#pragma once
// Pieces the grouped reports of the ledger share: lines of columns (a text
// wider than its column widens it, nothing is cut), labels spanning columns,
// the grouped run inside CALLPRINT with its "Brak danych do wydruku", and the
// report contract around one body.
#include <cstdint>
#include <functional>
#include <memory>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "output/myprint.hpp"
#include "platform/eval/value.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::reports {

// A line of columns (negative widths right-aligned), or its cells while a
// spreadsheet takes the report.
eval::Value columns(const std::vector<int>& widths, const std::vector<std::string>& cells);
// The same from texts that need not be made for the line (a printout's long
// run of lines): the printed line in `line`, whose buffer serves the next one.
eval::Value columns(const std::vector<int>& widths, std::initializer_list<std::string_view> cells, std::string& line);
// A total line: the texts in their columns and the label from column `at`,
// running on over the empty columns after it and cut where the next text's
// column begins, so that the totals stand under the amounts they add up. While
// a spreadsheet takes the report the label is the cell of column `at`.
eval::Value labelledColumns(const std::vector<int>& widths, std::size_t at, const std::string& label,
                            std::vector<std::string> cells);
// The width of the columns with one blank between them.
int totalWidth(const std::vector<int>& widths);
// The widths of a label spanning the first n columns, then the rest.
std::vector<int> spanned(const std::vector<int>& widths, std::size_t n);
// A module setting that is on: a logical true or the text "T" (any case).
bool settingOn(const char* name);
// Keeps a table's order and record, put back when the scope ends.
class KeepPlace {
 public:
  explicit KeepPlace(xbase::Area& a);
  ~KeepPlace();
  KeepPlace(const KeepPlace&) = delete;
  KeepPlace& operator=(const KeepPlace&) = delete;

 private:
  xbase::Area& a_;
  int order_;
  uint32_t recno_;
};
// A record source over the rows of a vector held by the report: value 0 the
// row's key, value 1 its index.
template <class Row, class Key>
std::function<bool(bool, output::RecordValues&)> rowSource(std::shared_ptr<std::vector<Row>> rows, Key key) {
  auto at = std::make_shared<std::size_t>(0);
  return [rows, key, at](bool first, output::RecordValues& v) {
    if (first) *at = 0;
    else ++*at;
    if (*at >= rows->size()) return false;
    v[0] = eval::Value(key((*rows)[*at]));
    v[1] = eval::Value(double(*at), -1, 0);
    return true;
  };
}

// Lines as MYPRINT takes them.
eval::Value lines(std::vector<eval::Value> l);
// A line of "-" (none for a width below 1).
std::string dashes(int width);
// A whole-report group: one key for every record, the footer given.
output::GroupLevel wholeReport(std::function<eval::Value(const eval::Value& acc)> footer);

// The grouped report of a body: a preview goes to a temporary print file and is
// shown; nothing printed gives the message. The count of records printed.
double runGrouped(const output::GroupedReport& r, bool preview, const std::string& none = "Brak danych do wydruku");
// The report contract around one body, called with the preview flag: CZYM_DRUK,
// CZYM_PRZEG and an empty NT, then the output dispatcher.
void runContract(std::function<double(bool)> body);

}  // namespace zux::reports
