/*
 * Renders report lines from column templates while adding chosen columns into three rows of sums:
 * this page, the pages before it, and both together. Adding a line template also derives the sum
 * lines that fit beneath it. For each item the writer runs the callback, breaks the page if there
 * is no room, and then renders the lines into the buffer. When a page ends, pageTail supplies its
 * sum lines and footers, and afterPage must follow it to move the page's sums into the carried
 * ones.
 */
#include "output/pagesum.hpp"

#include <cmath>

#include "data/dict.hpp"
#include "output/textout.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"

namespace zux::output {

using eval::Value;

TemplateCell TemplateCell::constant(std::string text) {
  TemplateCell c;
  c.text = std::move(text);
  return c;
}
TemplateCell TemplateCell::callback(std::function<Value(PageSumWriter&)> fn) {
  TemplateCell c;
  c.kind = Kind::Callback;
  c.source = std::move(fn);
  return c;
}
// A fixed value; with a slot above 0 and a numeric value, render adds it to the page's sums.
TemplateCell TemplateCell::cell(Value value, std::optional<std::string> picture, int slot) {
  TemplateCell c;
  c.kind = Kind::Value;
  c.value = std::move(value);
  c.picture = std::move(picture);
  c.slot = slot;
  return c;
}
// The value is asked for at each rendering; render prefers the source to the stored value.
TemplateCell TemplateCell::cell(std::function<Value(PageSumWriter&)> fn, std::optional<std::string> picture,
                                int slot) {
  TemplateCell c = cell(Value(), std::move(picture), slot);
  c.source = std::move(fn);
  return c;
}

// Unlike a value cell, it sums exact amounts without passing through a floating-point number, and
// a missing amount prints as blank.
TemplateCell TemplateCell::money(std::function<std::optional<xbase::Money>(PageSumWriter&)> fn,
                                 std::function<std::string(xbase::Money)> format, int slot) {
  TemplateCell c;
  c.kind = Kind::Amount;
  c.amount = std::move(fn);
  c.format = std::move(format);
  c.slot = slot;
  return c;
}

// The column is as wide as the text has bytes, so the text fits exactly.
LineTemplate textTemplate(const std::string& text) {
  return LineTemplate{{TemplateCell::constant(text)}, {static_cast<int>(text.size())}};
}

namespace {

// A block of the evaluator's template, called with the writer.
std::function<Value(PageSumWriter&)> blockSource(const Value& block) {
  // The block is captured by copy, so the template can outlive the value it came from. The pointer
  // to the writer owns nothing, so releasing it does not destroy the writer.
  return [block](PageSumWriter& w) {
    // The writer is the caller's object; the block sees it as a value.
    eval::ObjectPtr self(std::shared_ptr<eval::Object>(), &w);
    return eval::evalValue(block, eval::Args{Value(self)});
  };
}

}  // namespace

// Expects an array of two arrays, columns and widths; anything else gives an empty template. A
// column may be a block, an array of value or block, picture and slot, or a plain value shown as
// text. {12.5, picture, 2} becomes a value cell that adds to slot 2.
LineTemplate templateFrom(const Value& pair) {
  LineTemplate t;
  if (!pair.isArray() || pair.array()->items.size() < 2) return t;
  const Value& columns = pair.array()->items[0];
  const Value& widths = pair.array()->items[1];
  if (columns.isArray())
    for (const Value& c : columns.array()->items) {
      if (c.isBlock()) {
        t.columns.push_back(TemplateCell::callback(blockSource(c)));
      } else if (c.isArray()) {
        const auto& a = c.array()->items;
        Value v = a.empty() ? Value() : a[0];
        std::optional<std::string> picture;
        if (a.size() > 1 && a[1].isText()) picture = a[1].text();
        // Slot 0 means the column is not summed.
        int slot = a.size() > 2 && a[2].isNumber() ? static_cast<int>(a[2].number()) : 0;
        t.columns.push_back(v.isBlock() ? TemplateCell::cell(blockSource(v), picture, slot)
                                        : TemplateCell::cell(v, picture, slot));
      } else {
        t.columns.push_back(TemplateCell::constant(valueText(c)));
      }
    }
  // A width that is not a number becomes 0 instead of being skipped, so the widths stay in step
  // with their columns.
  if (widths.isArray())
    for (const Value& w : widths.array()->items) t.widths.push_back(w.isNumber() ? static_cast<int>(w.number()) : 0);
  return t;
}

// ---------------------------------------------------------------------------

PageSumWriter::PageSumWriter(Callback callback)
    : NPRINT([cb = std::move(callback)](NPRINT& w, const Value& item) {
        // The base is constructed here as part of a PageSumWriter, which makes the downcast valid.
        // An empty callback is skipped.
        if (cb) cb(static_cast<PageSumWriter&>(w), item);
      }) {}

PageSumPtr SPRINTSUM(PageSumWriter::Callback callback) { return std::make_shared<PageSumWriter>(std::move(callback)); }

// Slots count from 1, so callers must check that the slot is above 0. A first amount for slot 3
// grows an empty row to three entries and lands at index 2.
void PageSumWriter::addToPage(int slot, xbase::Money m) {
  auto& row = sums_[0];
  if (row.size() < std::size_t(slot)) row.resize(std::size_t(slot));
  row[std::size_t(slot - 1)] += m;
}

// Turns the cells into texts and lays them out on one line. addSums is set for item lines alone,
// so that headers, footers and sum lines do not count into the page.
Value PageSumWriter::render(const LineTemplate& t, bool addSums) {
  std::vector<Value> texts;
  texts.reserve(t.columns.size());
  Layout layout;
  for (int w : t.widths) layout.push_back(Column{std::abs(w), w < 0});
  // There must be one layout entry per column, as the loop indexes it: missing widths get a
  // default entry and surplus ones are dropped.
  layout.resize(t.columns.size());
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    const TemplateCell& c = t.columns[i];
    switch (c.kind) {
      case TemplateCell::Kind::Text: texts.emplace_back(c.text); break;
      case TemplateCell::Kind::Callback: {
        Value r = c.source ? c.source(*this) : Value();
        texts.emplace_back(r.isText() ? r.text() : valueText(r));
        break;
      }
      case TemplateCell::Kind::Value: {
        Value v = c.source ? c.source(*this) : c.value;
        // The unformatted number is added, so what the picture rounds or hides does not affect the
        // sum.
        if (addSums && c.slot > 0 && v.isNumber()) addToPage(c.slot, xbase::Money::fromNumber(v.number()));
        // Without a picture just text can be shown; another value prints as "*".
        if (c.picture) texts.emplace_back(eval::transform(v, *c.picture));
        else if (v.isText()) texts.push_back(v);
        else texts.emplace_back("*");
        break;
      }
      case TemplateCell::Kind::Amount: {
        std::optional<xbase::Money> m = c.amount ? c.amount(*this) : std::nullopt;
        if (!m) {
          texts.emplace_back("");
          break;
        }
        if (addSums && c.slot > 0) addToPage(c.slot, *m);
        std::string text = c.format ? c.format(*m) : std::string("*");
        // An amount is never cut: its column widens on this line.
        if (layout[i].width > 0 && int(text.size()) > layout[i].width) layout[i].width = int(text.size());
        texts.emplace_back(std::move(text));
        break;
      }
    }
  }
  return YOUTLINE(layout, Value::array(std::move(texts)), " ");
}

std::vector<Value> PageSumWriter::renderAll(const std::vector<LineTemplate>& list) {
  std::vector<Value> out;
  out.reserve(list.size());
  for (const LineTemplate& t : list) out.push_back(render(t, false));
  return out;
}

// Derives three lines that put each sum under its column. With widths 4, 20, 10 (summed), 6, 10
// (summed), the label takes 4 + 20 + 1 = 25, then come 10, a blank 6 and 10; with the blanks
// between them both lines are 54 wide.
void PageSumWriter::buildSumTemplates(const LineTemplate& t) {
  auto width = [&](std::size_t i) { return i < t.widths.size() ? std::abs(t.widths[i]) : 0; };
  // The visible columns from..to-1 with the blanks between them.
  auto span = [&](std::size_t from, std::size_t to) {
    // Hidden columns of width 0 take neither room nor a separating blank: widths 10, 5, 0 and 8
    // span 23 + 2 = 25.
    int w = 0, n = 0;
    for (std::size_t i = from; i < to; ++i)
      if (width(i) > 0) {
        w += width(i);
        ++n;
      }
    return n == 0 ? 0 : w + n - 1;
  };
  std::vector<std::size_t> summed;
  for (std::size_t i = 0; i < t.columns.size(); ++i)
    if ((t.columns[i].kind == TemplateCell::Kind::Value || t.columns[i].kind == TemplateCell::Kind::Amount) &&
        t.columns[i].slot > 0 && width(i) > 0)
      summed.push_back(i);
  // A line without visible summed columns adds no set of sum lines, which keeps sumLineCount
  // right.
  if (summed.empty()) return;
  std::array<LineTemplate, 3> rows;
  for (int r = 0; r < 3; ++r) {
    LineTemplate& s = rows[std::size_t(r)];
    std::size_t prev = 0;
    for (std::size_t k = 0; k < summed.size(); ++k) {
      std::size_t i = summed[k];
      int gap = span(k == 0 ? 0 : prev + 1, i);
      if (k == 0 && gap > 0) {
        // The label is read when the line is rendered, so TEXTSUM may still change after the
        // template was added. A row without a label gets an empty text.
        s.columns.push_back(TemplateCell::callback([r](PageSumWriter& w) {
          return Value(std::size_t(r) < w.TEXTSUM.size() ? w.TEXTSUM[std::size_t(r)] : std::string());
        }));
        s.widths.push_back(gap);
      } else if (k > 0 && gap > 0) {
        s.columns.push_back(TemplateCell::constant(""));
        s.widths.push_back(gap);
      }
      int slot = t.columns[i].slot;
      if (t.columns[i].kind == TemplateCell::Kind::Amount) {
        // r + 1 because the rows of sums are numbered from 1 for callers.
        s.columns.push_back(TemplateCell::money(
            [r, slot](PageSumWriter& w) { return std::optional<xbase::Money>(w.sumMoney(r + 1, slot)); },
            t.columns[i].format));
      } else {
        std::optional<std::string> picture = t.columns[i].picture;
        s.columns.push_back(TemplateCell::callback([r, slot, picture](PageSumWriter& w) {
          Value v(w.sum(r + 1, slot), -1, 2);
          return picture ? Value(eval::transform(v, *picture)) : Value("*");
        }));
      }
      s.widths.push_back(t.widths[i]);
      prev = i;
    }
  }
  sumLines_.push_back(std::move(rows));
}

double PageSumWriter::sum(int row, int slot) const { return sumMoney(row, slot).number(); }

// Row 1 is this page, row 2 the pages before it and row 3 both together. A row or slot out of
// range gives a zero amount.
xbase::Money PageSumWriter::sumMoney(int row, int slot) const {
  if (row < 1 || row > 3 || slot < 1) return {};
  const auto& r = sums_[row - 1];
  return std::size_t(slot) <= r.size() ? r[std::size_t(slot - 1)] : xbase::Money{};
}

PageSumWriter& PageSumWriter::ADDLINE(LineTemplate t) {
  // The sum lines are built before t is moved from.
  buildSumTemplates(t);
  lines_.push_back(std::move(t));
  for (auto& row : sums_) row.assign(row.size(), {});
  return *this;
}
PageSumWriter& PageSumWriter::CLRLINE() {
  lines_.clear();
  sumLines_.clear();
  return *this;
}
// Ignored during an export. A title number outside 1 to 3 is taken as 1.
PageSumWriter& PageSumWriter::RHEADER(LineTemplate t, int n) {
  if (exportPresent()) return *this;
  if (n < 1 || n > 3) n = 1;
  titleT_[std::size_t(n - 1)] = std::move(t);
  return *this;
}
PageSumWriter& PageSumWriter::CLRRHEADER() {
  // The three entries must remain, because RHEADER assigns by index without growing the list.
  titleT_.assign(3, LineTemplate{});
  return *this;
}
PageSumWriter& PageSumWriter::ADDPHEADER(LineTemplate t) {
  if (!exportPresent()) headerT_.push_back(std::move(t));
  return *this;
}
PageSumWriter& PageSumWriter::ADDPFOOTER(LineTemplate t) {
  footerT_.push_back(std::move(t));
  return *this;
}
PageSumWriter& PageSumWriter::ADDRFOOTER(LineTemplate t) {
  reportFooterT_.push_back(std::move(t));
  return *this;
}
PageSumWriter& PageSumWriter::CLRPHEADER() {
  headerT_.clear();
  return *this;
}
PageSumWriter& PageSumWriter::CLRPFOOTER() {
  footerT_.clear();
  return *this;
}

int PageSumWriter::sumLineCount() const { return ISPAGESUM ? 3 * static_cast<int>(sumLines_.size()) : 0; }

// Lines still free for items after everything else on the page. Of 60 lines, 5 standard headers, 2
// headers, 40 buffered, 1 footer, no reserve and 3 sum lines leave 9.
int PageSumWriter::PAGELEFT() const {
  int left = pgLength_ - standardHeaderLines() - static_cast<int>(headerT_.size()) -
             static_cast<int>(buffer_.size()) - static_cast<int>(footerT_.size()) - reserve_ - sumLineCount();
  // Room for the blank line and the end line that pageTail adds on the last page.
  if (lastPage_ && ISHEAD == 1) left -= 2;
  if (beforeLastPage_ || lastPage_) left -= static_cast<int>(reportFooterT_.size());
  return left;
}

// Gives the three rows an entry for the highest slot in use, all zero. A negative slot counts as
// 0, so it cannot turn into a huge unsigned size.
void PageSumWriter::resetRun() {
  std::size_t slots = 0;
  for (const LineTemplate& t : lines_)
    for (const TemplateCell& c : t.columns) slots = std::max(slots, std::size_t(std::max(0, c.slot)));
  for (auto& row : sums_) row.assign(slots, {});
  carried_ = false;
}

// The footer is rendered with the cargo passed in, which can be the one from before the current
// item, while the header sees the current one.
void PageSumWriter::breakPage(const Value& footerCargo) {
  Value current = CARGO;
  CARGO = footerCargo;
  currentFooter_ = renderAll(footerT_);
  CARGO = current;
  renderedHeader_ = renderAll(headerT_);
  writeBufferAsPages();
}

void PageSumWriter::collectItem(const Value& item, bool withItem) {
  // A deep copy, because the callback may change the cargo in place and a page break still needs
  // its earlier state for the footer.
  Value before = data::deepCopy(CARGO);
  if (!lastPage_) callLine(item);
  checkEsc();
  // The summary pass renders no lines, so it needs no room.
  int needed = withItem ? static_cast<int>(lines_.size()) : 0;
  if (pageBefore_ || lastPage_ || needed > PAGELEFT()) {
    pageBefore_ = pageAfter_ = false;
    // An empty buffer makes no page, except at the end of the report, where the last page must
    // still come out.
    if (!buffer_.empty() || lastPage_) breakPage(before);
  }
  // Rendered after a possible break, so the item's amounts count into the page its lines stand on.
  if (CONTINUE && withItem)
    for (const LineTemplate& t : lines_) buffer_.push_back(render(t, true));
  if (pageAfter_) {
    pageBefore_ = pageAfter_ = false;
    // The item's lines are already on this page, so its footer takes the cargo as it is now.
    breakPage(CARGO);
  }
}

// An unset title gives an empty text, so the others keep their positions.
std::vector<std::string> PageSumWriter::titles() {
  std::vector<std::string> out;
  for (const LineTemplate& t : titleT_) out.push_back(t.columns.empty() ? std::string() : valueText(render(t, false)));
  return out;
}

std::vector<Value> PageSumWriter::pageTail() {
  std::vector<Value> tail;
  if (ISPAGESUM) {
    auto& page = sums_[0];
    auto& carried = sums_[2];
    if (carried.size() < page.size()) carried.resize(page.size());
    // The page is added before the sum lines are rendered, so that row 3 includes it: 100 on this
    // page and 250 before it print as 100, 250 and 350.
    for (std::size_t i = 0; i < page.size(); ++i) carried[i] += page[i];
    carried_ = true;
    // Goes row by row, so with several line templates their page sums stand together, then their
    // earlier sums, then their totals.
    for (int r = 0; r < 3; ++r)
      for (const auto& rows : sumLines_) tail.push_back(render(rows[std::size_t(r)], false));
  }
  tail.insert(tail.end(), currentFooter_.begin(), currentFooter_.end());
  if (lastPage_) {
    std::vector<Value> rf = renderAll(reportFooterT_);
    tail.insert(tail.end(), rf.begin(), rf.end());
    if (ISHEAD == 1) {
      tail.emplace_back("");
      tail.emplace_back(endLine());
    }
  }
  return tail;
}

// Closes the page's sums: with 350 carried, row 2 becomes 350 and the page row returns to zero
// with its size kept.
void PageSumWriter::afterPage() {
  auto& page = sums_[0];
  auto& carried = sums_[2];
  // When pageTail has not already added this page, because page sums are switched off, it is added
  // here; the flag prevents counting it twice.
  if (!carried_) {
    if (carried.size() < page.size()) carried.resize(page.size());
    for (std::size_t i = 0; i < page.size(); ++i) carried[i] += page[i];
  }
  carried_ = false;
  sums_[1] = carried;
  page.assign(page.size(), {});
}

}  // namespace zux::output
