#pragma once
// Pieces the grouped reports of the ledger share: lines of columns (a text
// wider than its column widens it, nothing is cut), labels spanning columns,
// the grouped run inside CALLPRINT with its "Brak danych do wydruku", and the
// report contract around one body.
#include <functional>
#include <string>
#include <vector>

#include "output/myprint.hpp"
#include "platform/eval/value.hpp"

namespace zux::reports {

// A line of columns (negative widths right-aligned), or its cells while a
// spreadsheet takes the report.
eval::Value columns(const std::vector<int>& widths, const std::vector<std::string>& cells);
// The width of the columns with one blank between them.
int totalWidth(const std::vector<int>& widths);
// The widths of a label spanning the first n columns, then the rest.
std::vector<int> spanned(const std::vector<int>& widths, std::size_t n);
// Lines as MYPRINT takes them.
eval::Value lines(std::vector<eval::Value> l);

// The grouped report of a body: a preview goes to a temporary print file and is
// shown; nothing printed gives the message. The count of records printed.
double runGrouped(const output::GroupedReport& r, bool preview, const std::string& none = "Brak danych do wydruku");
// The report contract around one body, called with the preview flag: CZYM_DRUK,
// CZYM_PRZEG and an empty NT, then the output dispatcher.
void runContract(std::function<double(bool)> body);

}  // namespace zux::reports
