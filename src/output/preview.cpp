/*
 * Shows reports on screen in two ways: a record browser over the current table and a viewer for
 * text files. EKRAN0 declares the screen variables, starts the output and, unless the report's own
 * CZYM_PRZEG body takes over, runs Preview, which draws one page of records through the report's
 * callbacks. Preview keeps its place in top_, the record on the first line, and each move sets
 * top_ and redraws. The text viewer keeps the byte offset of its top line instead and reads the
 * lines it needs from disk, so large files are not loaded whole.
 */
#include "output/preview.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "data/open.hpp"
#include "output/dispatcher.hpp"
#include "output/files.hpp"
#include "output/textout.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/menu.hpp"
#include "ui/support.hpp"

namespace zux::output {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace {

// A variable that is missing or does not hold a number gives the fallback.
int num(const char* name, int fallback) {
  const auto v = eval::varValue(name);
  return v && v->isNumber() ? static_cast<int>(v->number()) : fallback;
}

// The blank string of `width` characters sets how much can be typed, and the form edits it through
// the shared value. Trailing blanks are cut from the answer, so an untouched field comes back as
// an empty string, while nullopt means the box was left without a choice.
std::optional<std::string> askValue(const std::string& text, int width) {
  auto value = std::make_shared<Value>(Value(std::string(std::size_t(width), ' ')));
  auto g = ui::GETNEW(0, 0, valueBlock(value), "cValue", width > 40 ? "@S40" : "");
  ui::AlertRequest q;
  q.text = text;
  q.options = Value::array({Value(std::static_pointer_cast<eval::Object>(g))});
  if (ui::alertBox(q) == 0) return std::nullopt;
  return text::rtrim(value->text());
}

// The first field of the current index key (the text before the first "+",
// without an alias in front), or the table's first field.
std::string keyField(xbase::Area& a) {
  // An index key "KLIENT->KOD+NAZWA" is cut to "KLIENT->KOD" and then to "KOD". A key that begins
  // with a function call is not a plain field name, which is why callers must cope with fieldPos
  // giving 0.
  std::string key = a.order() > 0 ? a.orderKey() : std::string();
  if (key.empty()) return a.fieldName(1);
  key = text::trim(key.substr(0, key.find('+')));
  std::size_t arrow = key.rfind("->");
  if (arrow != std::string::npos) key = key.substr(arrow + 2);
  return eval::upper(key);
}

// The default browse of the preview.
class Preview {
 public:
  // The layout is read once, after startOutput has run, so later changes to these variables have
  // no effect on this preview. AILL is the number of screen lines per record and AILR the number
  // of records per page; both are held at 1 or more, as a page of 0 records would show nothing and
  // could not be paged.
  explicit Preview(xbase::Area& a) : a_(a) {
    code_ = vars::NZ();
    aill_ = std::max(1, num("AILL", 1));
    ailr_ = std::max(1, num("AILR", 18));
    apocz_ = num("APOCZ", 5);
    dl_ = num("DL", 22);
  }

  void run() {
    con::scroll(4, 0, 22, con::maxCol());
    {
      Args args;
      args.pushRef(&screenCargo());
      callback("ENAG" + code_, args);
    }
    a_.goTop();
    top_ = a_.recno();
    draw();
    // Keeps the earlier block of each key. The new blocks capture `this`, so they must be gone
    // before the Preview object is; the guard below puts the old ones back even when a callback
    // throws.
    std::vector<std::pair<int, Value>> saved;
    auto bind = [&](int key, void (Preview::*fn)()) {
      saved.push_back({key, con::setKey(key, Value(eval::makeBlock([this, fn](Args&) {
                                        (this->*fn)();
                                        return Value();
                                      })))});
    };
    bind(con::K_PGDN, &Preview::next);
    bind(con::K_PGUP, &Preview::previous);
    bind(con::K_DOWN, &Preview::lineDown);
    bind(con::K_UP, &Preview::lineUp);
    bind(con::K_HOME, &Preview::first);
    bind(con::K_END, &Preview::last);
    os::ScopeGuard unbind([&saved] {
      for (auto& [k, b] : saved) con::setKey(k, b);
    });
    std::vector<Value> items = {Value("Następny_ekr"_cp), Value("Poprzedni_ekr"), Value("1-szy"),
                                Value("Ostatni"),          Value("Szukaj"),        Value("Grupa"),
                                Value("Zakończ_przeglądanie"_cp)};
    int pos = 1;
    for (;;) {
      // The menu opens on the last choice, so pressing Enter repeatedly keeps paging. Leaving the
      // menu or choosing item 7 ends the browse.
      int k = ui::HACHOICE(2, 0, 1, Value::array(items), {}, pos);
      if (k <= 0 || k == 7) break;
      pos = k;
      switch (k) {
        case 1: next(); break;
        case 2: previous(); break;
        case 3: first(); break;
        case 4: last(); break;
        case 5: search(); break;
        case 6: group(); break;
      }
    }
    // The filter was changed only if group() asked for a value; the one in force before the first
    // grouping comes back, or none if there was none.
    if (grouped_) {
      if (before_) a_.setFilter(*before_);
      else a_.clearFilter();
    }
  }

  // Draws the page that starts at top_ and leaves the table there again. Stepping back one record
  // first tells whether anything lies above, and not reaching the end after the last drawn record
  // tells that more lies below; both show as marks in the right-hand column.
  void draw() {
    con::dispBegin();
    con::scroll(apocz_, 0, dl_, con::maxCol());
    a_.goTo(top_);
    bool before = false;
    if (!a_.eof()) {
      a_.skip(-1);
      before = !a_.bof();
      a_.goTo(top_);
    }
    int shown = 0;
    eval::PrivateScope scope;
    while (!a_.eof() && shown < ailr_) {
      // The callback gets the screen row of its record: with APOCZ 5 and AILL 2 the third record
      // starts at row 5 + 2 * 2 = 9.
      Args args{Value(apocz_ + shown * aill_)};
      args.pushRef(&screenCargo());
      callback("ELIN" + code_, args);
      ++shown;
      a_.skip(1);
    }
    bool after = !a_.eof();
    // Tells the report's code how many records the page really holds, which is fewer than AILR on
    // a short last page.
    eval::varSet("LW", Value(shown));
    int c = con::maxCol() < 79 ? con::maxCol() : 79;
    for (int r = apocz_; r <= dl_; ++r) con::say(r, c, "\xB3");
    if (before) con::say(apocz_, c, "\xAE");
    if (after) con::say(dl_, c, "\xAF");
    a_.goTo(top_);
    con::dispEnd();
  }

  // With 18 records per page the 1st record gives way to the 19th. If exactly 18 or fewer remain
  // from top_ on, the skip runs off the end and the page stays.
  void next() {
    a_.goTo(top_);
    a_.skip(ailr_);
    if (a_.eof()) {
      ui::KOMENT("Koniec zbioru.");
      a_.goTo(top_);
      return;
    }
    top_ = a_.recno();
    draw();
  }
  void previous() {
    a_.goTo(top_);
    a_.skip(-1);
    if (a_.bof()) {
      ui::KOMENT("Początek zbioru."_cp);
      a_.goTo(top_);
      return;
    }
    // The single step above only tested for the start of the table. Here a skip past the start
    // stops on the first record, so with 5 records above, a page of 18 moves up by just those 5.
    a_.goTo(top_);
    a_.skip(-ailr_);
    top_ = a_.recno();
    draw();
  }
  void lineDown() {
    a_.goTo(top_);
    a_.skip(1);
    // The table is left at its end here, but top_ is unchanged and the moves go back to it before
    // they skip.
    if (a_.eof()) return;
    top_ = a_.recno();
    draw();
  }
  void lineUp() {
    a_.goTo(top_);
    a_.skip(-1);
    if (a_.bof()) {
      a_.goTo(top_);
      return;
    }
    top_ = a_.recno();
    draw();
  }
  void first() {
    a_.goTop();
    top_ = a_.recno();
    draw();
  }
  void last() {
    a_.goBottom();
    // Steps back one less than a page, so the last record fills the last place: 17 records back
    // for a page of 18.
    a_.skip(-(ailr_ - 1));
    top_ = a_.recno();
    draw();
  }

  // A report that has the variable SZUKEKR does its own search: the hook WYDSZUK moves the table,
  // and the page starts wherever it stopped. Otherwise the typed value is looked up in the current
  // index.
  void search() {
    if (eval::varExists("SZUKEKR")) {
      callHook("WYDSZUK");
      top_ = a_.recno();
      draw();
      return;
    }
    auto value = askField("Podaj wartość klucza "_cp);
    if (!value) return;
    // A failed seek leaves the table off the found page, so the old top record is kept to return
    // to.
    uint32_t back = top_;
    if (!a_.seek(Value(*value))) {
      con::tone(100, 1);
      ui::KOMENT("Brak rekordu");
      a_.goTo(back);
      return;
    }
    top_ = a_.recno();
    draw();
  }

  // A report that has the variable GR does its grouping wholly in the hook STARTGR. Otherwise a
  // filter on the first key field is set here, and STARTGR is still called afterwards.
  void group() {
    if (eval::varExists("GR")) {
      callHook("STARTGR");
      a_.goTop();
      top_ = a_.recno();
      draw();
      return;
    }
    auto value = askField("Podaj zakres pola "_cp);
    if (!value) return;
    std::string field = keyField(a_);
    int pos = a_.fieldPos(field);
    // The original filter is saved only once; a second grouping would otherwise save the first
    // group's filter as the one to restore.
    if (!grouped_) {
      before_ = a_.filter() ? std::optional<xbase::Expression>(a_.filter()) : std::nullopt;
      grouped_ = true;
    }
    // An empty answer lifts the grouping instead of matching everything by an empty prefix.
    if (value->empty()) {
      if (before_) a_.setFilter(*before_);
      else a_.clearFilter();
    } else {
      a_.setFilter(groupFilter(field, pos ? a_.get(pos).type() : eval::Type::Text, *value));
    }
    callHook("STARTGR");
    a_.goTop();
    top_ = a_.recno();
    draw();
  }

  // A value for the first field of the key, asked as wide as the field is.
  std::optional<std::string> askField(const std::string& question) {
    std::string field = keyField(a_);
    int pos = a_.fieldPos(field);
    // Measured on the value in the current record; a key part that is not a field gets 20
    // characters.
    int width = pos ? std::max<int>(1, static_cast<int>(valueText(a_.get(pos)).size())) : 20;
    return askValue(question + field, width);
  }

  // The field compared with the typed value as a prefix: the value is handed in as
  // data, never pasted into the expression; the text only shows what is in force.
  static xbase::Expression groupFilter(const std::string& field, eval::Type type, const std::string& value) {
    // Numbers and dates are compared as text. STR pads on the left, so LTRIM is needed for a
    // prefix to match: typing 12 keeps 12, 120 and 1250.
    std::string side = type == eval::Type::Number ? "LTRIM(STR(" + field + "))"
                       : type == eval::Type::Date ? "DTOC(" + field + ")"
                                                  : field;
    eval::CompileOptions opt;
    opt.mode = eval::Mode::Restricted;
    opt.params = {{"ZUXGRUPA", Value(value)}};
    eval::ExprPtr e = eval::compile("LEFT(" + side + ", LEN(ZUXGRUPA)) == ZUXGRUPA", opt);
    std::string shown = value;
    // Affects the displayed text only: single quotes are used when the value contains a double
    // quote.
    std::string quote = shown.find('"') == std::string::npos ? "\"" : "'";
    xbase::Expression x;
    x.text = field + " = " + quote + shown + quote;
    x.fn = [e] { return e->eval(); };
    return x;
  }

 private:
  xbase::Area& a_;
  std::string code_;
  int aill_, ailr_, apocz_, dl_;
  uint32_t top_ = 0;
  bool grouped_ = false;
  std::optional<xbase::Expression> before_;
};

}  // namespace

// The defaults must be declared before startOutput, so that code run from there on finds them and
// can change them before Preview reads them.
void EKRAN0() {
  std::string code = reportCode();
  os::ScopeGuard cargoBack([saved = screenCargo()] { screenCargo() = saved; });
  eval::PrivateScope scope;
  scope.declare("T", Value("E"));
  scope.declare("AILL", Value(1));
  scope.declare("AILR", Value(18));
  scope.declare("APOCZ", Value(5));
  scope.declare("DL", Value(22));
  scope.declare("NZ", Value(code));
  scope.declare("ZBS", Value(code));
  scope.declare("TWYB", Value(" "));
  scope.declare("LW", Value(0));
  scope.declare("WM_P", Value(1));
  if (!startOutput()) return;
  xbase::Workspace& ws = xbase::workspace();
  // The built-in browse runs only when runBody answers false and the current work area has a table
  // open. ENDWYDR is called in either case, but not when startOutput fails.
  if (!runBody("CZYM_PRZEG", Args{}) && ws.used(ws.current())) Preview(ws.area()).run();
  callHook("ENDWYDR");
}

// ---------------------------------------------------------------------------
// The text viewer.

namespace {

constexpr std::size_t kMaxLine = 1024;

// Reads a file piece by piece through pread, working with byte offsets; it holds the descriptor
// and closes it when destroyed. The size is taken at opening, so text appended later is not seen.
class TextFile {
 public:
  ~TextFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool open(const std::string& path, std::string* why) {
    fd_ = ::open(path.c_str(), O_RDONLY);
    if (fd_ < 0) {
      *why = data::osText(errno);
      return false;
    }
    size_ = ::lseek(fd_, 0, SEEK_END);
    return true;
  }
  long long size() const { return size_; }
  // The line starting at `at` (without its end) and where the next one starts.
  std::string line(long long at, long long* next) const {
    // The two extra bytes leave room for a carriage return and line feed after a line of the full
    // 1024 characters.
    char buf[kMaxLine + 2];
    ssize_t n = at < size_ ? ::pread(fd_, buf, sizeof buf, at) : 0;
    if (n < 0) n = 0;
    std::size_t len = 0;
    while (len < std::size_t(n) && buf[len] != '\n') ++len;
    if (next) *next = len < std::size_t(n) ? at + len + 1 : std::min<long long>(at + n, size_);
    std::size_t shown = std::min(len, kMaxLine);
    if (shown > 0 && buf[shown - 1] == '\r') --shown;
    return std::string(buf, shown);
  }
  // The start of the line before the one starting at `at` (at most 1024 bytes back).
  long long previous(long long at) const {
    // The window of 1025 bytes holds a line of 1024 characters and its line feed. The feed that
    // ends the wanted line is dropped first, then the feed before it marks the start: in
    // "ab\ncd\n" the call for offset 6 finds the feed at 2 and returns 3. With no feed in the
    // window, the window's start is returned.
    if (at <= 0) return 0;
    long long from = std::max<long long>(0, at - static_cast<long long>(kMaxLine) - 1);
    std::string buf(std::size_t(at - from), '\0');
    ssize_t n = ::pread(fd_, buf.data(), buf.size(), from);
    if (n <= 0) return 0;
    buf.resize(std::size_t(n));
    std::size_t end = buf.size();
    if (end > 0 && buf[end - 1] == '\n') --end;
    std::size_t nl = buf.rfind('\n', end == 0 ? 0 : end - 1);
    if (end == 0 || nl == std::string::npos) return from;
    return from + static_cast<long long>(nl) + 1;
  }
  // The start of the last line.
  long long lastLine() const {
    if (size_ == 0) return 0;
    // The end of the file is treated as the start of a further line, so the result is the same
    // with or without a closing line feed.
    return previous(size_);
  }
  // The start of the first line at or after `from` (forward) or before `from`
  // (backward) that holds the text; -1 when none. *lines counts the lines passed.
  long long find(long long from, const std::string& what, bool forward, bool exact, long* lines) const {
    // The needle must not be empty; doSearch makes sure of that. Without `exact` both sides are
    // upper-cased, and offsets found in that copy are used on the raw bytes, so eval::upper must
    // keep the length.
    std::string needle = exact ? what : eval::upper(what);
    const std::size_t chunk = 4 << 20;
    std::string buf;
    if (forward) {
      long long pos = from;
      while (pos < size_) {
        buf.resize(chunk);
        ssize_t n = ::pread(fd_, buf.data(), chunk, pos);
        if (n <= 0) break;
        buf.resize(std::size_t(n));
        std::size_t usable = buf.size();
        // A block that is not the last is cut after its last line feed, so the next block begins
        // at a line start and a match is not split between two blocks. A block of 4 MiB without a
        // feed is taken whole.
        if (pos + n < size_) {
          std::size_t nl = buf.rfind('\n');
          if (nl == std::string::npos) nl = buf.size() - 1;
          usable = nl + 1;
        }
        std::string_view view(buf.data(), usable);
        std::string up = exact ? std::string() : eval::upper(view);
        std::string_view hay = exact ? view : std::string_view(up);
        std::size_t hit = hay.find(needle);
        if (hit != std::string_view::npos) {
          std::size_t start = hay.rfind('\n', hit);
          start = start == std::string_view::npos ? 0 : start + 1;
          *lines += static_cast<long>(std::count(view.begin(), view.begin() + long(start), '\n'));
          return pos + static_cast<long long>(start);
        }
        *lines += static_cast<long>(std::count(view.begin(), view.end(), '\n'));
        pos += static_cast<long long>(usable);
      }
      return -1;
    }
    long long end = from;
    while (end > 0) {
      long long start = std::max<long long>(0, end - static_cast<long long>(chunk));
      buf.resize(std::size_t(end - start));
      ssize_t n = ::pread(fd_, buf.data(), buf.size(), start);
      if (n <= 0) break;
      std::size_t cut = 0;
      // Going backward, the first line of a block may have begun earlier. It is left out here, and
      // `end` is then set to its end so that the next block covers it in full.
      if (start > 0) {
        std::size_t nl = buf.find('\n');
        cut = nl == std::string::npos ? 0 : nl + 1;
      }
      std::string_view view(buf.data() + cut, buf.size() - cut);
      std::string up = exact ? std::string() : eval::upper(view);
      std::string_view hay = exact ? view : std::string_view(up);
      std::size_t hit = hay.rfind(needle);
      if (hit != std::string_view::npos) {
        // A hit at 0 is already at a line start; hit - 1 would wrap around and make rfind search
        // the whole block.
        std::size_t s = hit == 0 ? std::string_view::npos : hay.rfind('\n', hit - 1);
        s = s == std::string_view::npos ? 0 : s + 1;
        *lines += static_cast<long>(std::count(view.begin() + long(s), view.end(), '\n'));
        return start + static_cast<long long>(cut + s);
      }
      *lines += static_cast<long>(std::count(view.begin(), view.end(), '\n'));
      end = start + static_cast<long long>(cut);
      if (cut == 0) break;
    }
    return -1;
  }

 private:
  int fd_ = -1;
  long long size_ = 0;
};

// The last search of the viewer, offered again in the next dialog and repeated by F3 without
// asking.
struct SearchState {
  std::string text;
  bool forward = true;
  bool exact = false;
};
// Per thread: each window's viewer remembers its own search.
thread_local SearchState t_search;

}  // namespace

namespace {
void viewText(const std::string& file, const std::optional<std::string>& path, int top, int left, int bottom,
              int right);
// Saves the whole screen, draws a frame that leaves the bottom row free, and puts the screen back
// after the viewer ends. The text gets the area inside the frame.
void viewFrame(const std::string& file, const std::optional<std::string>& path, const std::string& heading) {
  int maxR = con::maxRow(), maxC = con::maxCol();
  std::string saved = con::saveScreen(0, 0, maxR, maxC);
  con::boxSingle(0, 0, maxR - 1, maxC);
  std::string title = " " + heading + " ";
  // Centres the title: 20 characters on an 80-column screen start at column 30. A title too long
  // for that starts at column 1.
  con::say(0, std::max(1, (maxC + 1 - static_cast<int>(title.size())) / 2), title);
  viewText(file, path, 1, 1, maxR - 2, maxC - 1);
  con::restScreen(0, 0, maxR, maxC, saved);
}
}  // namespace

void VIEWTXT(const std::string& file, int top, int left, int bottom, int right) {
  viewText(file, os::resolve(file), top, left, bottom, right);
}

void VIEWFILE(const std::string& file) { viewFrame(file, os::resolve(file), "Przeglądanie zbioru: "_cp + file); }

// Takes the path as given, without os::resolve, so it suits paths the program already holds;
// VIEWFILE and VIEWTXT resolve a name first.
void viewLocalFile(const std::string& path, const std::string& title) { viewFrame(path, path, title); }

namespace {
void viewText(const std::string& file, const std::optional<std::string>& path, int top, int left, int bottom,
              int right) {
  TextFile f;
  std::string why;
  if (!path || !f.open(*path, &why)) {
    ui::alert("Brak dostępu do zbioru: "_cp + file + ";" + (path ? why : std::string("niedozwolona nazwa")));
    return;
  }
  int rows = bottom - top + 1, width = right - left + 1;
  long long first = 0;  // start of the top line
  int cur = 0;          // highlighted row
  int offset = 1;       // horizontal offset, 1-based
  std::string normal = ui::C_S(), lit = ui::C_I();
  // The offsets of the lines now in the window, fewer than `rows` near the end of the file. An
  // empty file still gives one entry, so s.back() and s[cur] are valid.
  auto starts = [&] {
    std::vector<long long> s;
    long long at = first;
    for (int r = 0; r < rows && at < f.size(); ++r) {
      s.push_back(at);
      f.line(at, &at);
    }
    if (s.empty()) s.push_back(0);
    return s;
  };
  auto draw = [&] {
    con::dispBegin();
    std::vector<long long> s = starts();
    // A jump can leave fewer lines than the highlighted row number, so the row is pulled back
    // here. As this runs before every key, the key handling can use cur as an index.
    if (cur >= static_cast<int>(s.size())) cur = static_cast<int>(s.size()) - 1;
    long long at = first;
    for (int r = 0; r < rows; ++r) {
      std::string text;
      if (r < static_cast<int>(s.size()) && at < f.size()) text = f.line(at, &at);
      // The offset is 1-based: 11 drops the first 10 characters, and a line shorter than the
      // offset shows blank.
      std::string shown = static_cast<int>(text.size()) >= offset ? text.substr(std::size_t(offset - 1)) : std::string();
      ui::put(top + r, left, ui::padRight(shown, width), r == cur ? lit : normal);
    }
    con::dispEnd();
  };
  auto longest = [&] {
    std::size_t m = 0;
    long long at = first;
    for (int r = 0; r < rows && at < f.size(); ++r) m = std::max(m, f.line(at, &at).size());
    return static_cast<int>(m);
  };
  // The highlight moves first, and the window scrolls only once it stands on the last row.
  // Scrolling sets `first` to the start of the line after it, and stops when no further line
  // begins before the end of the file.
  auto down = [&](int n) {
    for (int i = 0; i < n; ++i) {
      std::vector<long long> s = starts();
      if (cur + 1 < static_cast<int>(s.size())) {
        ++cur;
        continue;
      }
      long long next;
      f.line(s.back(), &next);
      if (next >= f.size()) break;
      f.line(first, &first);
    }
  };
  auto up = [&](int n) {
    for (int i = 0; i < n; ++i) {
      if (cur > 0) --cur;
      else if (first > 0) first = f.previous(first);
      else break;
    }
  };
  auto doSearch = [&](bool ask) {
    if (ask || t_search.text.empty()) {
      auto textValue = std::make_shared<Value>(Value(ui::padRight(t_search.text, 20)));
      auto fwd = std::make_shared<Value>(Value(t_search.forward));
      auto exact = std::make_shared<Value>(Value(t_search.exact));
      auto g1 = ui::GETNEW(0, 0, valueBlock(textValue), "cSzukaj", "");
      ui::GETCARGOPREPARE(g1, {}, "Łańcuch "_cp);
      auto g2 = ui::GETNEW(1, 0, valueBlock(fwd), "lNaprzod", "Y");
      ui::GETCARGOPREPARE(g2, {}, " w przód"_cp);
      auto g3 = ui::GETNEW(2, 0, valueBlock(exact), "lCase", "Y");
      ui::GETCARGOPREPARE(g3, {}, " rozróżniaj małe/duże"_cp);
      ui::AlertRequest q;
      q.text = "Szukanie";
      q.options = Value::array({Value(std::static_pointer_cast<eval::Object>(g1)),
                                Value(std::static_pointer_cast<eval::Object>(g2)),
                                Value(std::static_pointer_cast<eval::Object>(g3))});
      // Leaving the dialog keeps the previous search, as t_search is replaced only after a
      // confirmed entry.
      if (ui::alertBox(q) == 0) return;
      t_search = SearchState{text::rtrim(textValue->text()), fwd->logical(), exact->logical()};
    }
    if (t_search.text.empty()) return;
    std::vector<long long> s = starts();
    long long here = s[std::size_t(cur)];
    long long from = t_search.forward ? here : here;
    // Starting after the current line lets F3 move on instead of finding the same line again.
    // Backward needs no such step, since find treats `from` as an end that is not included.
    if (t_search.forward) f.line(here, &from);  // from the line after the current one
    long lines = 0;
    long long hit = f.find(from, t_search.text, t_search.forward, t_search.exact, &lines);
    ui::KOMENT("Przeszukano: " + std::to_string(lines));
    if (hit < 0) {
      ui::alert("Brak: " + t_search.text);
      return;
    }
    // The line found becomes the top line and is highlighted; without a hit the window stays where
    // it was.
    first = hit;
    cur = 0;
  };
  ui::KOMENT("Strzałki,PgUp,PgDn,Home,End, F2-szukaj, F3-ponów, Esc-wyjście"_cp);
  for (;;) {
    draw();
    int k = con::inkeyWait(0);
    if (k == con::K_ESC) break;
    if (k == con::K_DOWN || k == con::K_CTRL_DOWN) down(1);
    else if (k == con::K_UP || k == con::K_CTRL_UP) up(1);
    else if (k == con::K_PGDN) down(rows);
    else if (k == con::K_PGUP) up(rows);
    else if (k == con::K_HOME || k == con::K_CTRL_HOME) {
      first = 0;
      cur = 0;
    } else if (k == con::K_END || k == con::K_CTRL_END) {
      first = f.lastLine();
      // From the last line back by rows - 1 lines, so the end of the file fills the window; a
      // shorter file stops at its start.
      for (int i = 1; i < rows && first > 0; ++i) first = f.previous(first);
      cur = static_cast<int>(starts().size()) - 1;
    } else if (k == con::K_RIGHT) {
      // Only the lines in the window count. With a longest line of 100 the offset runs 1, 11 and
      // so on to 81, since 91 would exceed 90; with 20 characters or fewer it does not move.
      if (offset + 10 <= longest() - 10) offset += 10;
    } else if (k == con::K_LEFT) {
      offset = std::max(1, offset - 10);
    } else if (k == con::K_F2) {
      doSearch(true);
    } else if (k == con::K_F3) {
      doSearch(false);
    }
  }
}

}  // namespace

}  // namespace zux::output
