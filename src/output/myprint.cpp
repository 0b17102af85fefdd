/*
 * Prints a grouped report from callbacks, with one Engine per call. run prints the headers of
 * levels whose key is new, adds the record to the accumulators, prints its detail, fetches the
 * next record and, knowing its keys, prints the footers of the groups that ended. Report lines go
 * through output, which splits them if asked, then block, which turns pages and counts lines, then
 * write. These steps share line_ and page_; line_ 1 means a page whose header is still to come.
 * The second MYPRINT wraps evaluator blocks and arrays as callbacks for the first.
 */
#include "output/myprint.hpp"

#include <algorithm>

#include "output/dispatcher.hpp"
#include "output/printers.hpp"
#include "output/services.hpp"
#include "output/sink.hpp"
#include "output/textout.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

namespace zux::output {

using namespace zux::literals;
using eval::Value;
namespace con = zux::console;

namespace {

using Lines = std::vector<Value>;

// A callback's result as lines. While an export is present an array holding
// anything but texts becomes rows (a text a row of one cell), and an array of
// texts only is one row of cells.
Lines linesOf(const Value& v) {
  if (v.isText()) return {v};
  if (!v.isArray()) return {};
  const auto& items = v.array()->items;
  if (!exportPresent()) return items;
  // True for an empty array as well, so an export gets one row without cells where a printout gets
  // no line.
  bool textsOnly = std::all_of(items.begin(), items.end(), [](const Value& x) { return x.isText(); });
  if (textsOnly) return {v};
  Lines rows;
  rows.reserve(items.size());
  for (const Value& x : items) rows.push_back(x.isText() ? Value::array({x}) : x);
  return rows;
}

// A result the caller has no more use for: one line is moved, not copied.
Lines linesOf(Value&& v) {
  if (!v.isText()) return linesOf(static_cast<const Value&>(v));
  Lines one;
  // Pushed rather than returned in braces, since an initializer list would copy its element.
  one.push_back(std::move(v));
  return one;
}

// The state of a single run: line and page start here and are not reset by run, so an Engine
// serves one report. It keeps only a reference to the report, which has to outlive it.
class Engine {
 public:
  explicit Engine(const GroupedReport& r) : r_(r) {}
  long run();

 private:
  // The break answer of a block.
  struct Answer {
    int keep = -1;  // a keep-together count (>= 0)
    bool forced = false;
  };
  void output(const Lines& lines, Answer answer, bool finalBlock = false);
  void block(const Lines& lines, Answer answer);
  Lines pageHeader();
  void write(const Lines& lines);

  const GroupedReport& r_;
  RecordValues values_;
  int pageLength_ = 66;
  bool autoFeed_ = true;
  int width_ = 80;
  int line_ = 1;
  int page_ = 1;
  std::string newPage_, newLine_, widthCode_, initCode_;
  PrinterPtr printer_;
  // True from a page header until the next record's detail is done. A logical page break is
  // ignored meanwhile, so nested levels that ask together cause one new page.
  bool fresh_ = true;
  int bodyStart_ = 0;  // the line after the current page's header
  bool interrupted_ = false;
  bool exporting_ = false;
  std::string firstTitle_;
  Value text_{std::string()};
};

Lines Engine::pageHeader() {
  fresh_ = true;
  std::string pageText = " Str. " + std::to_string(page_);
  // Single sheets: each page waits for paper, and any answer but the first ends the run. block
  // tells this empty header from a real one by interrupted_.
  if (!autoFeed_) {
    if (con::isOpen()) ui::CMT("");
    if (ui::alert(firstTitle_ + ";" + pageText + ";Proszę załozyć papier na drukarkę"_cp, {"Kontynuować"_cp, "Przerwać"_cp}) !=
        1) {
      interrupted_ = true;
      return {};
    }
  }
  if (con::isOpen()) ui::KOMENT("Trwa wydruk - klawisz 'Esc' przerywa drukowanie " + pageText);
  Lines h;
  if (exporting_ && !r_.exportHeader) return h;
  // Page 1 gets no page feed, which would put a blank sheet before it. The codes share a line with
  // the stamp and so take no line of their own.
  std::string lead = (page_ > 1 ? newPage_ : std::string()) + widthCode_;
  if (page_ == 1) h.emplace_back(initCode_);
  h.emplace_back("");
  h.emplace_back(r_.standardFrame ? lead + stampLine(width_, page_) : lead);
  if (page_ == 1) {
    std::vector<std::string> titles;
    if (r_.titles)
      for (const Value& t : linesOf(r_.titles(values_))) titles.push_back(valueText(t));
    if (!titles.empty()) {
      // At least three rows, so that each of the three firm lines has its place beside a title;
      // titles after the third get 35 blanks there.
      if (titles.size() < 3) titles.resize(3);
      h.emplace_back(std::string(std::size_t(std::max(0, width_)), '='));
      for (std::size_t i = 0; i < titles.size(); ++i)
        h.emplace_back(titleBoxLine(titles[i], i < 3 ? text::trim(firmLine(int(i) + 1)) : std::string(35, ' '), width_));
    }
  }
  h.emplace_back(std::string(std::size_t(std::max(0, width_)), '-'));
  if (r_.columnHeader) {
    Lines c = linesOf(r_.columnHeader(page_, values_));
    h.insert(h.end(), c.begin(), c.end());
  }
  return h;
}

void Engine::write(const Lines& lines) {
  if (lines.empty()) return;
  if (exportActive()) {
    for (const Value& l : lines) WINDEVOUT(l);
    return;
  }
  // One buffer for the run: a line printed allocates nothing here.
  std::string& text = text_.textRef();
  text.clear();
  for (const Value& l : lines) {
    // A line that is not a text prints as an empty one, so the count in line_ still holds.
    if (l.isText()) text += l.text();
    text += newLine_;
  }
  WINDEVOUT(text_);
}

void Engine::block(const Lines& lines, Answer answer) {
  if (interrupted_) return;
  int n = static_cast<int>(lines.size());
  bool start = page_ == 1 && line_ == 1;
  // With 66 lines to a page, line_ 60, 5 lines and a keep count of 3, the last line needed is 60 +
  // 5 - 1 + 3 = 67, so a new page begins; a count of 2 would still fit. At the very start no break
  // is made, as page 1 has not begun. Lines too many for a whole page are not divided here.
  if (!start && (line_ + n - 1 + std::max(0, answer.keep) > pageLength_ || answer.forced)) {
    line_ = 1;
    ++page_;
  }
  Lines out;
  if (line_ == 1) {
    out = pageHeader();
    if (interrupted_) return;
  }
  bool header = line_ == 1;
  if (header) out.insert(out.end(), lines.begin(), lines.end());
  line_ += static_cast<int>(header ? out.size() : lines.size());
  // The first line under the header; output compares it with line_ to see whether the page is
  // still empty.
  if (header) bodyStart_ = line_ - n;
  // The key is looked at before it is taken, so other keys stay waiting. Stopping here drops the
  // current block, which has not been written yet.
  if (con::isOpen() && con::nextKey() == con::K_ESC) {
    con::inkey();
    if (ui::alert("Naciścięto klawisz ESCape w trakcie wydruku"_cp, {"Kontynuować"_cp, "Przerwać"_cp}) != 1) {
      interrupted_ = true;
      if (!exportPresent()) {
        WINDEVOUT(Value(newLine_ + "PRZERWANO RAPORT   dnia " + eval::dtoc(now().date) + newLine_));
      }
      return;
    }
  }
  write(header ? out : lines);
}

void Engine::output(const Lines& lines, Answer answer, bool finalBlock) {
  if (!r_.split) {
    block(lines, answer);
    return;
  }
  int keep = std::max(0, answer.keep);
  std::size_t left = lines.size(), pos = 0;
  // The room is counted under the page's header, so a page not begun gets it first.
  if (line_ == 1) block({}, Answer{});
  auto room = [&] { return pageLength_ - line_ - 1 - keep; };
  auto headerOnly = [&] { return line_ == bodyStart_; };
  if (room() < 0 && !headerOnly()) {
    block({}, Answer{-1, true});
    // The page is new already; left set, this would make block turn it again and leave a page with
    // a header alone.
    answer.forced = false;
  }
  while (left > 0 && !interrupted_) {
    int chunk = room();
    if (chunk <= 0) {
      if (headerOnly()) {
        // A keep count that cannot fit under a fresh page's header counts as 0,
        // and a fresh page takes at least one line, so every line is printed.
        keep = 0;
        chunk = std::max(1, pageLength_ - line_ - 1);
      } else {
        block({}, Answer{-1, true});
        continue;
      }
    }
    std::size_t take = std::min<std::size_t>(std::size_t(chunk), left);
    // Passing the keep count on causes no second break, as room() has already subtracted it.
    block(Lines(lines.begin() + std::ptrdiff_t(pos), lines.begin() + std::ptrdiff_t(pos + take)),
          Answer{keep > 0 ? keep : -1, answer.forced});
    answer.forced = false;
    pos += take;
    left -= take;
    // A full page is turned at once, new header included. After the closing lines that would print
    // a page with nothing under its header.
    if (line_ + 1 == pageLength_ && !finalBlock) block({}, Answer{-1, true});
  }
}

long Engine::run() {
  for (Value& v : values_) v = Value();
  if (!r_.source || !r_.source(true, values_)) return 0;
  PrinterDef d = currentDefinition();
  pageLength_ = d.pageLength;
  autoFeed_ = d.autoFeed;
  newPage_ = PRNPARGET(6);
  newLine_ = PRNPARGET(5);
  initCode_ = d.type == PRN_PAGE || d.type == PRN_PDF ? std::string() : PRNPARGET(3);
  printer_ = GETDEFPRINTER();
  exporting_ = exportPresent();
  if (r_.titles) {
    Lines t = linesOf(r_.titles(values_));
    if (!t.empty()) firstTitle_ = valueText(t[0]);
  }
  if (printer_) printer_->StartDoc(!r_.document.empty() ? r_.document : firstTitle_);
  // Runs also when a callback throws. The device guard made later is released first, so the device
  // is set back before the document ends.
  os::ScopeGuard endDoc([this] {
    if (printer_) printer_->EndDoc();
    if (con::isOpen()) ui::KOMENT("");
  });
  if (r_.width > 0) {
    width_ = r_.width;
  } else {
    width_ = 0;
    // This call with page 0 is a trial: its lines are measured, not printed.
    if (r_.columnHeader)
      for (const Value& l : linesOf(r_.columnHeader(0, values_))) width_ = std::max(width_, int(valueText(l).size()));
    if (width_ == 0) width_ = d.pageWidth;
  }
  // The device stays on the printer for the run (going back to the screen
  // closes the print file); the dialogs draw on the console whatever it is.
  Device back = setDevice(Device::Printer);
  os::ScopeGuard screen([back] { setDevice(back); });
  widthCode_ = PRNWIDTH(width_);

  struct Level {
    const GroupLevel* def;
    Value acc, key, pending;
    bool hasPending = false;
  };
  std::vector<Level> levels;
  for (const GroupLevel& g : r_.levels) {
    // Pending from the start, so the first record opens every level.
    Level l{&g, Value(), Value(), Value(), true};
    l.pending = g.key ? g.key(Value(), values_) : Value();
    levels.push_back(std::move(l));
  }
  auto accumulateOf = [&](const Level& l) -> const std::function<Value(const Value&, RecordValues&)>& {
    return l.def->accumulate ? l.def->accumulate : r_.accumulate;
  };
  Value grand;
  RecordValues previous;
  long count = 0;
  bool more = true;
  while (more && !interrupted_) {
    ++count;
    for (Level& l : levels) {
      if (!l.hasPending) continue;
      l.key = l.pending;
      Lines h = l.def->header ? linesOf(l.def->header(l.key, values_)) : Lines{};
      Answer a;
      if (l.def->pageBreak) {
        Value b = l.def->pageBreak(values_);
        if (b.isNumber()) a.keep = static_cast<int>(b.number());
        else if (b.isLogical()) a.forced = b.logical() && !fresh_;
      }
      output(h, a);
      l.hasPending = false;
      l.pending = Value();
      // Emptied only when the next group opens, so the footer of the ended group has had its
      // total.
      l.acc = Value();
      if (interrupted_) break;
    }
    if (interrupted_) break;
    if (r_.accumulate) grand = r_.accumulate(grand, values_);
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
      if (const auto& acc = accumulateOf(*it)) it->acc = acc(it->acc, values_);
    if (r_.detail) output(linesOf(r_.detail(grand, values_)), Answer{});
    fresh_ = false;
    // The source overwrites values_ with the next record, while footers and closing lines belong
    // to the last one printed.
    previous = values_;
    more = r_.source(false, values_);
    // Stays 0 when the source has ended, which closes every level.
    std::size_t firstChanged = 0;
    if (more) {
      bool outerChanged = false;
      firstChanged = levels.size();
      for (std::size_t i = 0; i < levels.size(); ++i) {
        Value k = levels[i].def->key ? levels[i].def->key(levels[i].key, values_) : Value();
        // Once an outer key has changed, inner groups end too, even if their own key is equal:
        // going from keys A, 1 to B, 1 gives firstChanged 0, and both levels restart.
        if (!outerChanged && k.exactlyEquals(levels[i].key)) continue;
        if (!outerChanged) firstChanged = i;
        outerChanged = true;
        levels[i].pending = k;
        levels[i].hasPending = true;
      }
    }
    // Innermost footer first: with two levels and firstChanged 0 the order is 1, 0. A firstChanged
    // equal to the number of levels prints none.
    for (std::size_t i = levels.size(); i-- > firstChanged && !interrupted_;) {
      Level& l = levels[i];
      if (l.def->footer) output(linesOf(l.def->footer(l.key, l.acc, previous)), Answer{});
    }
  }
  if (!interrupted_ && r_.standardFrame) {
    Lines closing = r_.closing ? linesOf(r_.closing(grand, previous)) : Lines{};
    if (closing.empty()) {
      Stamp s = now();
      closing = {Value(""), Value("KONIEC RAPORTU   dnia " + eval::dtoc(s.date) + " godz." + s.time + "  WYKONAŁ: "_cp +
                                  text::trim(userName()))};
    }
    output(closing, Answer{}, true);
  }
  return interrupted_ ? -1 : count;
}

}  // namespace

long MYPRINT(const GroupedReport& report) {
  Engine e(report);
  return e.run();
}

namespace {

// A block called with its leading arguments and the ten values by reference;
// anything but a block gives itself.
Value callWith(const Value& b, std::initializer_list<Value> lead, RecordValues& v) {
  // This lets titles, column header and closing lines be given as plain texts or arrays.
  if (!b.isBlock()) return b;
  eval::Args a;
  a.reserve(lead.size() + v.size());
  for (const Value& x : lead) a.push(x);
  // By reference, so a source block that assigns to its parameters fills the record.
  for (Value& x : v) a.pushRef(&x);
  return b.block()->call(a);
}

const Value& item(const Value& array, std::size_t i) {
  // One lasting NIL, since a reference is returned and a slot past the end has no element to refer
  // to.
  static const Value nil;
  return array.isArray() && i < array.array()->items.size() ? array.array()->items[i] : nil;
}

// A callback slot of the evaluator's report: a block, or nothing.
template <class Fn, class Make>
Fn blockOr(const Value& v, Make make) {
  return v.isBlock() ? Fn(make(v)) : Fn();
}

}  // namespace

Value MYPRINT(eval::Args& args) {
  GroupedReport r;
  Value source = args[0];
  r.source = [source](bool first, RecordValues& v) { return callWith(source, {Value(first)}, v).logical(); };
  using AccFn = std::function<Value(const Value&, RecordValues&)>;
  auto accFn = [](const Value& b) { return [b](const Value& acc, RecordValues& v) { return callWith(b, {acc}, v); }; };
  const Value& record = args[1];
  r.detail = blockOr<AccFn>(item(record, 0), accFn);
  r.accumulate = blockOr<AccFn>(item(record, 1), accFn);
  if (args[2].isArray())
    for (const Value& l : args[2].array()->items) {
      GroupLevel g;
      g.key = blockOr<decltype(g.key)>(item(l, 0), accFn);
      g.header = blockOr<decltype(g.header)>(item(l, 1), accFn);
      if (item(l, 2).isBlock()) {
        Value b = item(l, 2);
        g.footer = [b](const Value& key, const Value& acc, RecordValues& v) { return callWith(b, {key, acc}, v); };
      }
      g.accumulate = blockOr<AccFn>(item(l, 3), accFn);
      if (item(l, 4).isBlock()) {
        Value b = item(l, 4);
        g.pageBreak = [b](RecordValues& v) { return callWith(b, {Value(true)}, v); };
      }
      r.levels.push_back(std::move(g));
    }
  Value titles = args[3];
  if (!titles.isNil()) r.titles = [titles](RecordValues& v) { return callWith(titles, {Value(0)}, v); };
  // A number above 0 is a width, and the report then has no column header. Zero or less is taken
  // as a header that yields no lines, so the printer's page width applies.
  if (args[4].isNumber() && args[4].number() > 0) {
    r.width = static_cast<int>(args[4].number());
  } else if (!args[4].isNil()) {
    Value header = args[4];
    r.columnHeader = [header](int page, RecordValues& v) { return callWith(header, {Value(page)}, v); };
  }
  Value closing = args[5];
  if (!closing.isNil()) r.closing = [closing](const Value& acc, RecordValues& v) { return callWith(closing, {acc}, v); };
  r.standardFrame = !args[6].isLogical() || args[6].logical();
  r.split = args[7].logical();
  r.exportHeader = args[8].logical();
  if (args[9].isText()) r.document = args[9].text();
  return Value(static_cast<double>(MYPRINT(r)), -1, 0);
}

}  // namespace zux::output
