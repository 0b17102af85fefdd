/*
 * Builds the text lines and the print runs that grouped reports are made of. A line takes one of
 * two forms, chosen on each call by whether an export is present: a padded string for print, or a
 * layout with separate cell values. Total lines are first laid out like detail lines and then have
 * their label written over the blanks, so both must measure columns alike. The run helpers wrap a
 * report body in code blocks and hand it to the print call or the output dispatcher.
 */
#include "reports/report_parts.hpp"

#include <algorithm>
#include <cstring>
#include <cstdlib>

#include "output/dispatcher.hpp"
#include "output/textout.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/form.hpp"
#include "ui/alert.hpp"

namespace zux::reports {

using eval::Args;
using eval::Value;

namespace {

// The printed line of columns: a text wider than its column widens it (nothing
// is cut), a missing text is blanks, one blank between columns, columns of no
// width left out.
void printedColumns(std::string& line, const std::vector<int>& widths, const std::string_view* cells, std::size_t n) {
  // The line's length first, then the blanks at once and each text copied to
  // its place: a report lays tens of thousands of these lines.
  auto cell = [&](std::size_t i) { return i < n ? cells[i] : std::string_view(); };
  // Only the size of the width counts here; its sign sets alignment. A width of -8 with a
  // 10-character text gives 10.
  auto width = [&](std::size_t i) { return std::max(std::size_t(std::abs(widths[i])), cell(i).size()); };
  std::size_t length = 0, shown = 0;
  for (std::size_t i = 0; i < widths.size(); ++i)
    if (const std::size_t w = width(i); w > 0) {
      length += w;
      ++shown;
    }
  // One blank fewer than the columns shown; with none shown the line is empty.
  line.assign(length + (shown > 0 ? shown - 1 : 0), ' ');
  char* out = line.data();
  bool first = true;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const std::string_view t = cell(i);
    const std::size_t w = width(i);
    if (w == 0) continue;
    if (!first) ++out;
    first = false;
    // Right alignment shifts the text by the unused width: -8 with "12.50" starts at 3. Skipping
    // empty texts also keeps the null pointer of a missing cell away from memcpy.
    if (!t.empty()) std::memcpy(out + (widths[i] < 0 ? w - t.size() : 0), t.data(), t.size());
    out += w;
  }
}

}  // namespace

Value columns(const std::vector<int>& widths, std::initializer_list<std::string_view> cells, std::string& line) {
  // In an export `line` is left untouched and the texts are copied into strings.
  if (output::exportPresent()) return columns(widths, std::vector<std::string>(cells.begin(), cells.end()));
  printedColumns(line, widths, cells.begin(), cells.size());
  return Value(line);
}

Value columns(const std::vector<int>& widths, const std::vector<std::string>& cells) {
  if (!output::exportPresent()) {
    // A printed line straight from the texts: no cells are made for it.
    std::vector<std::string_view> texts(cells.begin(), cells.end());
    std::string line;
    printedColumns(line, widths, texts.data(), texts.size());
    return Value(std::move(line));
  }
  output::Layout l;
  l.reserve(widths.size());
  std::vector<Value> values;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    std::string c = i < cells.size() ? cells[i] : std::string();
    // A text wider than its column widens the column: nothing is cut.
    int w = std::max(std::abs(widths[i]), static_cast<int>(c.size()));
    l.push_back({w, widths[i] < 0});
    values.emplace_back(c);
  }
  return output::YOUTLINE(l, Value::array(std::move(values)), " ");
}

Value labelledColumns(const std::vector<int>& widths, std::size_t at, const std::string& label,
                      std::vector<std::string> cells) {
  // One cell per width from here on, so the loop below can index cells without a check.
  cells.resize(widths.size());
  if (output::exportPresent()) {
    if (at < cells.size()) cells[at] = label;
    return columns(widths, cells);
  }
  Value line = columns(widths, cells);
  // Where column `at` and the first text after it begin, laid out as the line is.
  std::size_t offset = 0, from = std::string::npos, to = std::string::npos;
  bool first = true;
  for (std::size_t i = 0; i < widths.size() && to == std::string::npos; ++i) {
    const std::size_t w = std::max(std::size_t(std::abs(widths[i])), cells[i].size());
    if (w == 0) continue;
    // Blanks are counted as in printedColumns; if the two differed, the label would land off its
    // column.
    if (!first) ++offset;
    first = false;
    if (i == at) from = offset;
    else if (i > at && from != std::string::npos && !cells[i].empty()) to = offset;
    offset += w;
  }
  // Column `at` has no width or does not exist, so the label is dropped.
  if (from == std::string::npos) return line;
  std::string text = line.text();
  // With no text after it, the label may run past the end of the line.
  if (to == std::string::npos) to = std::max(text.size(), from + label.size());
  // One blank is kept before the next text. Widths {4, 10, -8} with a text only in the last column
  // and `at` 0 give from 0, to 16 and room 15.
  const std::size_t room = to > from ? to - from - (to < text.size() ? 1 : 0) : 0;
  if (text.size() < from + room) text.resize(from + room, ' ');
  // As many characters go in as come out, so the amounts to the right do not move.
  text.replace(from, std::min(label.size(), room), label.substr(0, room));
  return Value(std::move(text));
}

int totalWidth(const std::vector<int>& widths) {
  // Starts at -1 because the loop adds a blank after the last column too: {4, 10, -8} gives 24.
  int w = -1;
  for (int x : widths) w += std::abs(x) + 1;
  return w;
}

// Needs n between 1 and the number of widths. {4, 10, -8} with n 2 becomes {15, -8}, and the total
// width stays 24.
std::vector<int> spanned(const std::vector<int>& widths, std::size_t n) {
  std::vector<int> out{totalWidth(std::vector<int>(widths.begin(), widths.begin() + long(n)))};
  out.insert(out.end(), widths.begin() + long(n), widths.end());
  return out;
}

bool settingOn(const char* name) {
  std::optional<Value> v = eval::varValue(name);
  // A setting that was not found counts as off.
  if (!v) return false;
  if (v->isLogical()) return v->logical();
  return v->isText() && eval::upper(text::trim(v->text())) == "T";
}

// Holds a reference, so the area must outlive this object.
KeepPlace::KeepPlace(xbase::Area& a) : a_(a), order_(a.order()), recno_(a.recno()) {}
KeepPlace::~KeepPlace() {
  a_.setOrder(order_);
  a_.goTo(recno_);
}

Value lines(std::vector<Value> l) { return Value::array(std::move(l)); }

std::string dashes(int width) { return std::string(std::size_t(std::max(width, 0)), '-'); }

output::GroupLevel wholeReport(std::function<Value(const Value& acc)> footer) {
  output::GroupLevel g;
  // The key is the same for each record, so the group does not change before the records end.
  g.key = [](const Value&, output::RecordValues&) { return Value("*"); };
  g.footer = [footer](const Value&, const Value& acc, output::RecordValues&) { return footer(acc); };
  return g;
}

double runGrouped(const output::GroupedReport& r, bool preview, const std::string& none) {
  // The block refers to r without copying it, so it must not be run after this call returns.
  Value body(eval::makeBlock([&r](Args&) { return Value(static_cast<double>(output::MYPRINT(r))); }));
  double n = registers::CALLPRINT(body, preview, Value());
  if (n == 0) ui::alert(none);
  return n;
}

void runContract(std::function<double(bool)> body) {
  // The dispatcher has to be called while this scope is alive, since the names declared in it
  // belong to the scope.
  eval::PrivateScope contract;
  contract.declare("CZYM_DRUK", Value(eval::makeBlock([body](Args&) { return Value(body(false)); })));
  contract.declare("CZYM_PRZEG", Value(eval::makeBlock([body](Args&) { return Value(body(true)); })));
  contract.declare("NT", Value(""));
  output::WYDRUK(Value(), {}, Value());
}

}  // namespace zux::reports
