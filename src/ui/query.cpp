/*
 * Turns a form of typed fields into a table search or a printout range. SZUKAJ_OG shows the form,
 * reads the fields into QueryValue records, lets MAKS_WAGA pick the field whose order narrows the
 * walk, gets the walk's bounds from UST_WH and the tests for the other fields from UST_FOR, and
 * builds an index of the matching records. A pick then browses that index and goes to the chosen
 * record; the other modes leave the index as the area's order. Fields, descriptors and values are
 * parallel lists matched by position, and a range takes two neighbouring positions.
 */
#include "ui/query.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <optional>

#include "data/catalogue.hpp"
#include "data/open.hpp"
#include "data/workdir.hpp"
#include "platform/os/paths.hpp"
#include "platform/console/console.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "ui/alert.hpp"
#include "ui/browse.hpp"
#include "ui/form.hpp"
#include "ui/lookups.hpp"

namespace zux::ui {

using eval::Args;
using eval::Value;
using namespace zux::literals;

namespace {

const std::string kRadioOn = "(■)"_cp;
// The weight that marks a field as forced: normalise does not cap it, UST_WYJ does not scale it,
// and SZUKAJ_OG then seeks in the order already set instead of choosing the field's own.
constexpr double kForcedWeight = 999999;

// A descriptor's elements; `present` false for a field without conditions.
struct Descr {
  bool present = false;
  std::string column;  // element 7 when given, else element 1, trimmed
  // Number of the table's order on this column; 0 or less means there is none to seek in.
  int order = 0;
  // Set on the lower bound; the field at the next position is then the upper bound.
  bool range = false;
  double weight = 0;
  Value condition;     // element 9
};

// n counts from 1, as the descriptors' elements are numbered; null when d is no array or is too
// short.
const Value* element(const Value& d, std::size_t n) {
  if (!d.isArray() || d.array()->items.size() < n) return nullptr;
  return &d.array()->items[n - 1];
}

// i counts from 0. An element that is missing or of the wrong type leaves its default, so callers
// need no type checks of their own; they look at present first.
Descr descr(const Value& descriptors, std::size_t i) {
  Descr r;
  if (!descriptors.isArray() || i >= descriptors.array()->items.size()) return r;
  const Value& d = descriptors.array()->items[i];
  if (!d.isArray()) return r;
  r.present = true;
  const Value* c7 = element(d, 7);
  const Value* c1 = element(d, 1);
  r.column = text::trim(c7 && c7->isText() && !text::trim(c7->text()).empty() ? c7->text()
                        : c1 && c1->isText()                                 ? c1->text()
                                                                             : std::string());
  if (const Value* o = element(d, 2); o && o->isNumber()) r.order = int(o->number());
  if (const Value* g = element(d, 3); g && g->isLogical()) r.range = g->logical();
  if (const Value* w = element(d, 4); w && w->isNumber()) r.weight = w->number();
  if (const Value* c = element(d, 9)) r.condition = *c;
  return r;
}

bool rangeStartBefore(const Value& descriptors, std::size_t i) { return i > 0 && descr(descriptors, i - 1).range; }

bool hasWildcard(const std::string& s) { return s.find_first_of("?*") != std::string::npos; }

bool logicalText(const std::string& s) {
  std::string u = eval::upper(s);
  return u == ".T." || u == ".F.";
}

// The value of a typed field as a literal of the expression language.
std::string literalOf(const QueryValue& v, bool trimmed = true) {
  // A number stands as its digits, a date as STOD around its year-month-day text, so neither
  // depends on the display format; other text becomes a quoted literal without its outer blanks,
  // which lets "=" compare by the typed beginning.
  if (v.type == 'N') return v.text;
  if (v.type == 'D') return "STOD(" + eval::literal(v.raw.isDate() ? eval::dtos(v.raw.date()) : std::string()) + ")";
  return eval::literal(trimmed ? text::trim(v.text) : v.text);
}

// Brings the descriptors to the shape the rest relies on, changing the array in place: at least
// four elements, a logical range flag and a numeric weight. A weight without an order is useless
// for seeking and becomes 0. Order 2 with weight 7 gives weight 1; order 0 with weight 0.5 gives
// 0.
void normalise(Value& descriptors) {
  if (!descriptors.isArray()) return;
  for (Value& d : descriptors.array()->items) {
    if (!d.isArray()) continue;
    auto& items = d.array()->items;
    if (items.size() < 4) items.resize(4);
    if (!items[2].isLogical()) items[2] = Value(false);
    double order = items[1].isNumber() ? items[1].number() : 0;
    double w = items[3].isNumber() ? items[3].number() : 0;
    if (w > 0 && order <= 0) w = 0;
    if (w > 1 && w != kForcedWeight) w = 1;
    items[3] = Value(w, -1, 0);
  }
}

}  // namespace

// ---------------------------------------------------------------------------

bool MYLIKE(std::string_view pattern, std::string_view text) {
  // Backtracking over the last "*" only: linear in practice.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  // Pattern "a*c" on "abcc": "a" matches, the star starts with an empty run, "b" fails against "c"
  // and the run grows to "b"; the first "c" then matches but text is left, so the run grows to
  // "bc" and the last "c" matches. Letters are compared with their case.
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star takes no characters at first; mark is where the text after its run begins.
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      // A mismatch after a star lengthens its run by one character and tries the rest of the
      // pattern again from there.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up, so whatever is left of the pattern must have been stars: "ab?" does not
  // match "ab".
  return p == pattern.size();
}

// An empty date as the upper bound of a range would exclude every filled date; the last day of
// 2099 leaves the range open upwards. Other values come back unchanged.
Value MAXTRIM(const Value& v) {
  if (v.isDate() && v.date().empty()) return Value(eval::makeDate(2099, 12, 31));
  return v;
}

// Cuts character codes up to 32 and from 168 off both ends and leaves those inside the text. The
// bytes are read as unsigned: as signed ones, codes 128 to 167 would be negative and be cut too.
std::string CZYSTE(std::string_view s) {
  auto blank = [](unsigned char c) { return c <= 32 || c >= 168; };
  std::size_t b = 0, e = s.size();
  while (b < e && blank(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && blank(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// The filled share of a field, from 0 to 1: "AB" in a field 8 wide gives 0.25, a filled date 1, a
// blank one 0. Numbers and other types give 0, and an empty text is caught before the division.
double PR_WYP(const Value& v) {
  std::string t;
  if (v.isText()) t = v.text();
  else if (v.isDate()) t = v.date().empty() ? std::string(8, ' ') : eval::dtoc(v.date());
  else return 0;
  if (t.empty()) return 0;
  return double(text::trim(t).size()) / double(t.size());
}

// The highest used area, not the number of used ones: with areas 1 and 7 open it gives 7, and 0
// when none is open. Free areas below it are not reported.
int MAXWORKAREA() {
  xbase::Workspace& ws = xbase::workspace();
  for (int n = 512; n >= 1; --n)
    if (ws.used(n)) return n;
  return 0;
}

// Reads one field into the text, type and raw value from which the conditions are made, and
// updates the weight in the field's descriptor, so it has to run for the fields before MAKS_WAGA
// compares them. position counts from 0 and must match the descriptor's. Drop-downs and combos
// give their current value from the extension, not the variable.
QueryValue UST_WYJ(console::Get& field, std::size_t position, Value& descriptors) {
  QueryValue r;
  const int kind = buttonKind(field);
  Value v = kind == BT_DROPDOWN || kind == BT_COMBO ? ext(field, EXT_CURRENT) : field.varGet();
  const bool upperOfRange = rangeStartBefore(descriptors, position);
  if (v.isText()) {
    const std::string& t = v.text();
    // Check boxes and radio buttons carry their state in the first three characters of the
    // caption; it becomes a logical literal that logicalText recognises. A radio button that is
    // not set gives an empty text and so no condition.
    if (kind == BT_CHECK || kind == BT_RADIO) {
      if (t.rfind("[ ]", 0) == 0) r.text = ".f.";
      else if (t.rfind("[X]", 0) == 0 || t.rfind("[x]", 0) == 0) r.text = ".t.";
      else if (t.rfind(kRadioOn, 0) == 0) r.text = ".t.";
      else r.text = "";
    } else {
      r.text = t;
    }
  } else if (v.isLogical()) {
    r.text = v.logical() ? ".t." : ".f.";
  } else if (v.isNumber()) {
    r.type = 'N';
    r.raw = v;
    r.text = text::trim(eval::strValue(v));
  } else if (v.isDate()) {
    r.type = 'D';
    // An empty upper bound becomes a real date here, so later steps see it as filled and write a
    // "<=" term with it. An empty date elsewhere gives an empty text, which they take as not
    // filled.
    r.raw = upperOfRange ? MAXTRIM(v) : v;
    r.text = r.raw.date().empty() ? std::string() : eval::dtoc(r.raw.date());
  }
  // The descriptor's transform {argument, callback(value text, argument)}.
  if (descriptors.isArray() && position < descriptors.array()->items.size()) {
    Value& d = descriptors.array()->items[position];
    if (const Value* t = element(d, 8); t && t->isArray() && t->array()->items.size() >= 2) {
      Value out = eval::evalValue(t->array()->items[1], Args{Value(r.text), t->array()->items[0]});
      // Only the text is replaced: type and raw stay, and literalOf takes a date from raw. A
      // callback result that is not text is ignored.
      if (out.isText()) r.text = out.text();
    }
    Descr me = descr(descriptors, position);
    if (me.present && !me.range && me.weight > 0 && me.weight < kForcedWeight) {
      // The more of a field is typed, the more its order narrows the walk: weight 1 with 5 of 10
      // characters filled gives 1.5, a full field 2, an empty one stays at 1. Plain fields are
      // measured by their own value, padding included; buttons by the text made above. Lower
      // bounds of ranges and forced weights are left alone.
      double w = me.weight * (1 + PR_WYP(v.isText() && kind < 0 ? v : Value(r.text)));
      d.array()->items[3] = Value(w, -1, 4);
    }
  }
  return r;
}

// Returns the position counted from 1 of the field to walk by, 0 when no field has both a weight
// and an order. On equal weights the first wins: 1, 1.5, 1.5 gives 2. Fields with wildcards are
// passed over, as their text is no key to seek. An empty field can win; UST_WH then sets no bound.
int MAKS_WAGA(const Value& descriptors, const std::vector<QueryValue>& values, bool& forced) {
  int best = 0;
  double weight = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    Descr d = descr(descriptors, i);
    if (!d.present || d.weight <= 0 || d.order <= 0 || hasWildcard(values[i].text)) continue;
    if (d.weight > weight) {
      weight = d.weight;
      best = int(i) + 1;
    }
  }
  forced = best > 0 && weight >= kForcedWeight;
  return best;
}

// Gives the condition under which the walk goes on and, in seek, the key it starts from. They
// belong together: the condition is only tested from the sought record on, so it may end the walk
// at the first failure solely because the records come in the order of that column.
std::string UST_WH(const std::vector<QueryValue>& values, const Value& descriptors, std::string& seek, int index) {
  seek.clear();
  // Without an index field there is neither a start nor an end, and the whole table is read.
  if (index <= 0 || std::size_t(index) > values.size()) return ".t.";
  const std::size_t i = std::size_t(index - 1);
  const Descr d = descr(descriptors, i);
  const QueryValue& v = values[i];
  // The field chosen is the second of a range: the walk still starts at the first one's value, and
  // the chosen field ends it.
  if (rangeStartBefore(descriptors, i)) {
    // The upper bound: from the lower bound up to it.
    seek = text::trim(values[i - 1].type == 'D' ? eval::dtos(values[i - 1].raw.date()) : values[i - 1].text);
    if (text::trim(v.text).empty()) return ".t.";
    return d.column + " <= " + literalOf(v);
  }
  if (d.range) {
    // The lower bound of a range: seek it, walk up to the upper bound.
    seek = text::trim(v.type == 'D' ? eval::dtos(v.raw.date()) : v.text);
    // A range without an upper bound keeps its start: the walk begins at the sought key and runs
    // to the end of the table.
    if (i + 1 >= values.size() || text::trim(values[i + 1].text).empty()) return ".t.";
    return d.column + " <= " + literalOf(values[i + 1]);
  }
  // The field "KOW   " on column NAZWA gives the key "KOW" and a walk that lasts while NAZWA =
  // "KOW". With exact comparison off, as SZUKAJ_OG sets it, that also holds for "KOWALSKI".
  seek = text::trim(v.type == 'D' && v.raw.isDate() ? eval::dtos(v.raw.date()) : v.text);
  if (seek.empty()) return ".t.";
  return d.column + " = " + literalOf(v);
}

// Writes the tests for the fields that do not bound the walk, joined by ".and.". With no index
// field, "5" in a numeric ILE and "A*" in a text KOD give an ILE = 5 term and a MYLIKE term over
// RTRIM(KOD). Fields with a condition of their own are left to conditionPieces. With nothing to
// test the result is ".t.".
std::string UST_FOR(const std::vector<QueryValue>& values, const Value& descriptors, int index) {
  std::string out;
  auto add = [&](const std::string& term) { out += (out.empty() ? "" : ".and.") + term; };
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Descr d = descr(descriptors, i);
    if (!d.present || !d.condition.isNil()) continue;
    const int pos = int(i) + 1;
    const QueryValue& v = values[i];
    const bool filled = !text::trim(v.text).empty();
    if (d.range) {
      // Either bound may be the index field; in both cases UST_WH covers the whole range, so no
      // term is written for it.
      const bool indexed = pos == index || pos + 1 == index;
      const QueryValue upper = i + 1 < values.size() ? values[i + 1] : QueryValue{};
      const bool upperFilled = !text::trim(upper.text).empty();
      if (!indexed) {
        // A logical value has no order to compare by, so it is tested for equality and the upper
        // bound is not looked at.
        if (filled && logicalText(text::trim(v.text))) {
          add(d.column + " = " + text::trim(v.text));
        } else if (filled) {
          add(d.column + " >= " + literalOf(v));
          if (upperFilled) add(d.column + " <= " + literalOf(upper));
        } else if (upperFilled) {
          add(d.column + " <= " + literalOf(upper));
        }
      }
      ++i;  // the upper bound is done with its range
      continue;
    }
    if (pos == index || !filled) continue;
    const std::string t = text::trim(v.text);
    if (v.type == 'N' || v.type == 'D') add(d.column + " = " + literalOf(v));
    else if (hasWildcard(t)) add("MYLIKE(" + eval::literal(t) + ",RTRIM(" + d.column + "))");
    else if (logicalText(t)) add(d.column + " = " + t);
    else add(d.column + " = " + literalOf(v));
  }
  return out.empty() ? ".t." : out;
}

// The descriptors' own conditions as separate texts, because queryCondition compiles them under
// other rules than the typed part. A block is evaluated here, once for each reading of the form,
// and its result is the condition; blank or non-text results drop out.
std::vector<std::string> conditionPieces(const std::vector<QueryValue>& values, const Value& descriptors) {
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Descr d = descr(descriptors, i);
    if (!d.present || d.condition.isNil()) continue;
    Value c = d.condition.isBlock() ? eval::evalValue(d.condition) : d.condition;
    if (c.isText() && !text::trim(c.text()).empty()) pieces.push_back(c.text());
  }
  return pieces;
}

// Describes the chosen range for the printout as prompt and value pairs. A line is closed once it
// is longer than 50 characters, so a pair is never split. The result is a text while no line was
// closed, otherwise an array whose last element is the unfinished line, possibly empty. Blank
// fields and those reading ".T." are left out.
Value UST_CZAKRES(const std::vector<QueryValue>& values, const Value& fields) {
  std::vector<Value> lines;
  std::string line;
  if (fields.isArray()) {
    const auto& items = fields.array()->items;
    for (std::size_t i = 0; i < values.size() && i < items.size(); ++i) {
      const std::string t = values[i].text;
      if (text::trim(t).empty() || eval::upper(text::trim(t)) == ".T.") continue;
      auto g = items[i].as<console::Get>();
      Value prompt = g ? ext(*g, EXT_PROMPT) : Value();
      line += CZYSTE(prompt.isText() ? prompt.text() : std::string()) + CZYSTE(t) + " ";
      if (line.size() > 50) {
        lines.emplace_back(line);
        line.clear();
      }
    }
  }
  if (lines.empty()) return Value(line);
  lines.emplace_back(line);
  return Value::array(std::move(lines));
}

// Joins the typed condition and the pieces into one test. The typed text is compiled in restricted
// mode, the pieces in the default one. When lastPiece is given it answers for the last piece,
// which is then not compiled but still appears in the expression's text; the caller must therefore
// put that piece last.
xbase::Expression queryCondition(const std::string& typed, const std::vector<std::string>& pieces,
                                 std::function<bool()> lastPiece) {
  std::vector<eval::ExprPtr> parts;
  std::string shown;
  auto join = [&](const std::string& t) { shown += (shown.empty() ? "" : ".and.") + t; };
  if (!typed.empty() && eval::upper(typed) != ".T.") {
    eval::CompileOptions restricted;
    restricted.mode = eval::Mode::Restricted;
    parts.push_back(eval::compile(typed, restricted));
    join(typed);
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!(lastPiece && i + 1 == pieces.size())) parts.push_back(eval::compile(pieces[i]));
    join(pieces[i]);
  }
  // A check function stands for a piece; without pieces there is nothing it could answer for.
  if (pieces.empty()) lastPiece = nullptr;
  xbase::Expression e;
  e.text = shown.empty() ? ".t." : shown;
  e.fn = [parts, lastPiece] {
    // Stops at the first part that fails, so lastPiece runs only for records that passed the rest.
    // A result that is not logical rejects the record.
    for (const eval::ExprPtr& p : parts) {
      Value v = p->eval();
      if (!v.isLogical() || !v.logical()) return Value(false);
    }
    return Value(!lastPiece || lastPiece());
  };
  return e;
}

// Centres a box as wide as its columns and as high as the records allow. With lastRow 24, lastCol
// 79, 5 records and columns adding up to 40: left is 19, right 60; of the 17 rows available 5 are
// used, so top is 10 and bottom 19. Wider columns are cut to the screen, and more records than
// rows leave the browse to scroll.
BrowseBox queryBrowseBox(const Value& cols, long records, int lastRow, int lastCol) {
  const int W = std::max(lastCol, 80), H = std::max(lastRow, 25);
  int width = 0;
  if (cols.isArray())
    for (const Value& c : cols.array()->items) {
      if (!c.isArray() || c.array()->items.size() < 2) continue;
      const auto& it = c.array()->items;
      std::string heading = it[0].isText() ? it[0].text() : std::string();
      std::string picture = it.size() > 2 && it[2].isText() ? it[2].text() : std::string();
      bool failed = false;
      // The expression is evaluated on the current record to get a sample value for the width; if
      // that fails, heading and picture have to do.
      Value v = it[1].isText() ? eval::guarded([&] { return eval::evaluate(it[1].text()); }, &failed) : Value();
      width += BROW_DLUGOSC(heading, failed ? Value() : v, picture) + 1;
    }
  width = std::min(width, W - 2);
  BrowseBox b;
  b.left = int(std::lround((W - width - 2) / 2.0));
  b.right = b.left + width + 1;
  const long rows = std::min<long>(records, H - 8);
  b.top = int(std::lround((H - 8 - rows) / 2.0)) + 4;
  b.bottom = b.top + int(rows) + 4;
  return b;
}

// ---------------------------------------------------------------------------
// The query form.

namespace {

// A fresh work-index name "$ft<seconds since midnight>.ntx" in the work folder.
std::string searchIndexFile() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  long seconds = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
  for (;;) {
    // The process number too: a forked process shares the work folder.
    std::string file = data::workFile("$ft" + std::to_string(seconds % 100000) + "_" + std::to_string(::getpid()) + ".ntx");
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return file;
    // A name that is taken moves on by one second: at 12:00:00 the number is 43200, then 43201,
    // until one is free.
    ++seconds;
  }
}

// The alias of the search's second copy of the table.
constexpr const char* kCopyAlias = "ttmmpp";

// A second copy of the table searched, opened silently and shared in the next
// free work area under "ttmmpp" with the table's current index as its only
// order, on the same record; the search builds its work index there, so the
// caller's area keeps its orders and record. Closed when the search ends.
class SecondCopy {
 public:
  // On failure area_ stays or returns to 0, open() is false and the caller searches in its own
  // area. The alias is kept in capitals because renamed compares in capitals. The copy takes over
  // the order and record that the table has at this moment, so the table must be positioned first.
  SecondCopy(xbase::Area& from, int area) : alias_(eval::upper(from.alias())) {
    const std::string root = os::root() + "/";
    const std::string path = from.path();
    if (path.compare(0, root.size(), root) != 0) return;  // only tables of the data drive
    const std::string folder = os::folderOf(path);
    data::CatalogueEntry e;
    e.number = area;
    e.alias = kCopyAlias;
    e.dbf = path.substr(folder.size());
    e.folder = os::dataDriveText(folder);
    const std::string index = from.order() > 0 ? from.orderFile() : std::string();
    const uint32_t recno = from.recno();
    // Opening may leave another area selected, so the one current before is selected again whether
    // the copy opened or not.
    const int back = xbase::workspace().current();
    if (!data::DBFOPEN(&e, "EHLSN")) {
      xbase::workspace().select(back);
      return;
    }
    area_ = e.number;
    xbase::Area& copy = xbase::workspace().area(area_);
    try {
      if (!index.empty()) {
        copy.addIndex(index);
        copy.setOrder(1);
      }
      copy.goTo(recno);
    } catch (const eval::RuntimeError&) {
      // A copy without the table's order or record would give a different walk, so it is closed
      // rather than used.
      close();
    }
    xbase::workspace().select(back);
  }
  ~SecondCopy() { close(); }
  SecondCopy(const SecondCopy&) = delete;
  SecondCopy& operator=(const SecondCopy&) = delete;

  bool open() const { return area_ > 0; }
  int area() const { return area_; }
  // The text with the table's own alias before "->" naming the copy instead.
  std::string renamed(std::string text) const {
    const std::string from = alias_ + "->", to = std::string(kCopyAlias) + "->";
    // Only the search is done in capitals; the rest of the text keeps its case. With the alias
    // KLI, "kli->NAZWA" becomes "ttmmpp->NAZWA". The position moves past the inserted name, so
    // that is not searched again.
    for (std::size_t at = 0; (at = eval::upper(text).find(from, at)) != std::string::npos; at += to.size())
      text.replace(at, from.size(), to);
    return text;
  }
  // Builds new column lists, as the caller's own must still name the original table when the form
  // is shown again. Columns whose expression is not text pass unchanged.
  Value renamedColumns(const Value& cols) const {
    if (!cols.isArray()) return cols;
    std::vector<Value> out;
    for (const Value& c : cols.array()->items) {
      if (!c.isArray() || c.array()->items.size() < 2 || !c.array()->items[1].isText()) {
        out.push_back(c);
        continue;
      }
      std::vector<Value> col = c.array()->items;
      col[1] = Value(renamed(col[1].text()));
      out.push_back(Value::array(std::move(col)));
    }
    return Value::array(std::move(out));
  }

 private:
  // Setting area_ to 0 makes a second call do nothing, so the destructor may follow the close made
  // in the constructor.
  void close() {
    if (area_ > 0 && xbase::workspace().used(area_)) xbase::workspace().close(area_);
    area_ = 0;
  }
  std::string alias_;
  int area_ = 0;
};

// The orders of an area to put back after the search.
struct SavedIndexes {
  std::vector<std::string> files;
  int order = 0;
  long recno = 0;
};

// The files are listed by order number, since restoreIndexes adds them in the same sequence and
// the saved order number only fits then.
SavedIndexes saveIndexes(xbase::Area& a) {
  SavedIndexes s;
  for (int n = 1; n <= a.orderCount(); ++n) s.files.push_back(a.orderFile(n));
  s.order = a.order();
  s.recno = long(a.recno());
  return s;
}

void restoreIndexes(xbase::Area& a, const SavedIndexes& s) {
  a.clearIndexes();
  for (const std::string& f : s.files) a.addIndex(f);
  a.setOrder(s.order);
}

// The lowest field's row and, of several on that row, the column of the last one. The start value
// -2 serves a form without fields: the caller puts the drop-down two rows below the result, which
// is then row 0.
int lastRowOf(const Value& fields, int& col) {
  int row = -2;
  col = 0;
  if (fields.isArray())
    for (const Value& v : fields.array()->items)
      if (auto g = v.as<console::Get>(); g && g->row >= row) {
        row = g->row;
        col = g->col;
      }
  return row;
}

// The ordering drop-down "Uporządkowanie " over the captions, its value the
// ordering's number.
BGetPtr orderingDropDown(const Value& captions, std::shared_ptr<int> chosen, int row, int col) {
  Value dd = DDARNEW(*chosen);
  if (captions.isArray()) {
    // The values count from 1 in caption order and so pick the key at the same position in q.keys.
    int n = 0;
    for (const Value& c : captions.array()->items) DDARADD(dd, c, Value(double(++n), -1, 0));
  }
  // Called with a number it stores the choice, and in either case it returns the current one. The
  // blocks share the integer through the pointer, so it lives as long as the field and SZUKAJ_OG
  // reads the choice after the form.
  eval::BlockPtr var = eval::makeBlock([chosen](Args& a) {
    if (a.size() > 0 && a[0].isNumber()) *chosen = int(a[0].number());
    return Value(double(*chosen), -1, 0);
  });
  ButtonSpec b;
  b.caption = Value(eval::makeBlock([dd, var](Args&) { return Value(DDARDISPLAY(dd, var)); }));
  b.action = eval::makeBlock([dd, var](Args& a) {
    auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr;
    return Value(g && DDAREDIT(*g, dd, var));
  });
  b.kind = BT_DROPDOWN;
  b.row = row;
  b.col = col;
  b.value = Value(double(*chosen), -1, 0);
  BGetPtr g = BUTTONNEW(b);
  g->name = "drop_get";
  setExt(*g, EXT_PROMPT, Value("Uporządkowanie "_cp));
  return g;
}

// The position of the browse column showing the expression (compared without
// regard to case and blanks), -1 when none does.
int columnOf(const Value& cols, const std::string& expression) {
  if (!cols.isArray()) return -1;
  auto bare = [](std::string t) {
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    return eval::upper(t);
  };
  const std::string want = bare(expression);
  const auto& items = cols.array()->items;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (const Value* e = element(items[i], 2); e && e->isText() && bare(e->text()) == want) return int(i);
  return -1;
}

// The browse columns with one of them moved to the front.
Value columnFirst(const Value& cols, std::size_t at) {
  // Works on a copy of the list: position 2 of a, b, c, d gives c, a, b, d, so the other columns
  // keep their sequence. The position must exist.
  std::vector<Value> items = cols.array()->items;
  std::rotate(items.begin(), items.begin() + long(at), items.begin() + long(at) + 1);
  return Value::array(std::move(items));
}

// The lookup of a field whose column the result browse shows: the table browsed
// with that column first (from the typed text in the column's order when it has
// one); the chosen record's value of the column goes into the field, as a date
// when the field's picture ends in "D". The table's order and record come back.
Value columnLookup(const Value& cols, std::size_t at, const std::string& column, int order) {
  return Value(eval::makeBlock([cols, at, column, order](Args& a) {
    auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr;
    if (!g) return Value(false);
    // The area current when the lookup is called, not the one current when the field was prepared.
    xbase::Area& area = xbase::workspace().area();
    const int oldOrder = area.order();
    const uint32_t recno = area.recno();
    // Set before the order changes, so the way out without a choice and an exception restore order
    // and record as well.
    os::ScopeGuard back([&area, oldOrder, recno] {
      area.setOrder(oldOrder);
      area.goTo(recno);
    });
    if (order > 0 && order <= area.orderCount()) area.setOrder(order);
    // While the field is being edited its variable does not yet hold the typed characters; they
    // are taken from the buffer.
    const std::string typed = text::trim(g->hasFocus() ? g->buffer() : console::transform(g->varGet(), g->picture()));
    const Value moved = columnFirst(cols, at);
    BrowseBox b = queryBrowseBox(moved, long(area.recCount()), console::maxRow(), console::maxCol());
    Value seek = order > 0 ? Value::array({Value(""), Value(typed)}) : Value();
    long taken = TAVOBROWSE(Value(double(b.top)), Value(double(b.left)), Value(double(b.bottom)),
                            Value(double(b.right)), moved, seek);
    if (taken <= 0) return Value(false);
    area.goTo(uint32_t(taken));
    // The column is read on the chosen record, before the guard moves the area back to the old
    // one.
    Value v = eval::evaluate(column);
    const std::string& picture = g->picture();
    if (!picture.empty() && (picture.back() == 'D' || picture.back() == 'd') && v.isText())
      v = Value(eval::ctod(v.text()));
    g->varPut(v);
    return Value(true);
  }));
}

// The lookups of fields without one, and the ">" marks of indexed fields.
void prepareFields(QueryRequest& q) {
  if (!q.fields.isArray()) return;
  auto& items = q.fields.array()->items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto g = items[i].as<console::Get>();
    if (!g) continue;
    const Descr d = descr(q.descriptors, i);
    if (!d.present) continue;
    if (buttonKind(*g) < 0 && ext(*g, EXT_VALUE).isNil()) {
      const Value& dv = q.descriptors.array()->items[i];
      const Value* desc = element(dv, 5);
      const Value* head = element(dv, 6);
      const std::string column = d.column;
      const int order = d.order;
      const bool described = desc && !desc->isNil() && head && !head->isNil();
      const int browseColumn = described ? -1 : columnOf(q.cols, column);
      if (browseColumn >= 0) {
        setExt(*g, EXT_VALUE, columnLookup(q.cols, std::size_t(browseColumn), column, order));
      } else if (described || q.lookups) {
        DbList l;
        l.bLine = described ? *desc : Value(eval::makeBlock([column](Args&) {
          Value v = eval::evaluate(column);
          return Value(v.isText() ? v.text() : eval::strValue(v));
        }));
        l.header = described && head->isText() ? head->text() : (g->name);
        if (order > 0) l.order = Value(double(order), -1, 0);
        Value t = g->varGet();
        l.searchLen = t.isText() ? int(t.text().size()) : 0;
        const Value valueOf = Value(eval::makeBlock([column](Args&) { return eval::evaluate(column); }));
        setExt(*g, EXT_VALUE, Value(eval::makeBlock([l, valueOf](Args& a) {
                 auto f = a.size() > 0 ? a[0].as<console::Get>() : nullptr;
                 return Value(f && MYDBDEFAULT(*f, valueOf, l, Value()));
               })));
      }
    }
    // Each run puts one more character before the prompt, so this belongs before the form loop and
    // not inside it. Fields without an order get a blank, which keeps the prompts aligned.
    Value prompt = ext(*g, EXT_PROMPT);
    setExt(*g, EXT_PROMPT, Value((d.order > 0 ? ">" : " ") + (prompt.isText() ? prompt.text() : std::string())));
  }
}

}  // namespace

// Builds the same index over another area of the table. A bounded walk depends on the order it
// goes through, so the order with the same key is looked up first, ignoring case and blanks;
// number 0 is the record order with its empty key. False means no such order is there, and no
// index is made.
bool QueryScope::buildOver(xbase::Area& a, const std::string& file) const {
  if (index.rest) {
    auto bare = [](std::string k) {
      std::erase(k, ' ');
      return eval::upper(k);
    };
    int order = -1;
    for (int n = 0; n <= a.orderCount() && order < 0; ++n)
      if (bare(n == 0 ? std::string() : a.orderKey(n)) == bare(walkKey)) order = n;
    if (order < 0) return false;
    a.setOrder(order);
    if (!seek.empty()) a.seek(Value(seek), true);
    else a.goTop();
  }
  a.createIndex(file, index);
  return true;
}

// True when a record was picked or the index was built, false when the user left the form or no
// work area was free. Inside the loop a "continue" shows the form again with what was typed: after
// a condition that does not compile, no matches, a browse left without a choice, or a range index
// that could not be made.
bool SZUKAJ_OG(QueryRequest& q) {
  xbase::Workspace& ws = xbase::workspace();
  const int startArea = ws.current();
  const bool exact = eval::settings().exact;
  // Typed text has to match by its beginning, which "=" does only with exact comparison off; the
  // guard restores the setting on each way out.
  eval::settings().exact = false;
  os::ScopeGuard exactBack([exact] { eval::settings().exact = exact; });
  // The second copy goes into the area after the highest used one, so with area 512 in use there
  // is no place for it, even if lower ones are free.
  if (q.separateArea && MAXWORKAREA() + 1 > 512) {
    alert("Brak wolnych obszarów roboczych.;Przeprowadzenie wyszukiwania niemożliwe."_cp);
    return false;
  }
  eval::PrivateScope scope;
  scope.declare("BSZLINE");
  scope.declare("CSZHEAD");
  scope.declare("PODP", q.cols);
  const int workArea = q.area > 0 ? q.area : startArea;
  xbase::Area& area = ws.area(workArea);
  normalise(q.descriptors);
  if (!q.fields.isArray()) q.fields = Value::array({});
  prepareFields(q);
  auto chosen = std::make_shared<int>(std::max(1, q.order));
  int lastCol = 0;
  const int lastRow = lastRowOf(q.fields, lastCol);
  q.fields.array()->items.push_back(orderingDropDown(q.captions, chosen, lastRow + 2, lastCol)->self());
  // The drop-down just added is not a search field and has no descriptor, so it is left out when
  // the values are read.
  const std::size_t formFields = q.fields.array()->items.size() - 1;
  const bool searching = q.mode != QueryRequest::Mode::Range;
  std::string indexFile;
  long taken = 0;
  SavedIndexes saved = saveIndexes(area);
  bool indexBuilt = false;
  auto dropIndexFile = [&indexFile] {
    if (indexFile.empty()) return;
    std::error_code ec;
    std::filesystem::remove(indexFile, ec);
    indexFile.clear();
  };
  // Every way out of a search gives the area its own orders back and removes the
  // work index; the range index stays as the printout's order.
  os::ScopeGuard ending([&] {
    if (!searching) return;
    if (indexBuilt && q.mode == QueryRequest::Mode::Pick && ws.used(workArea)) restoreIndexes(ws.area(workArea), saved);
    dropIndexFile();
  });
  for (;;) {
    AlertRequest form;
    form.text = searching ? "Podaj parametry wyszukiwania." : "Określ zakres wydruku."_cp;
    form.options = q.fields;
    if (alertBox(form) == 0) {
      ws.select(startArea);
      return false;
    }
    q.order = *chosen;
    std::vector<QueryValue> values;
    for (std::size_t i = 0; i < formFields; ++i) {
      auto g = q.fields.array()->items[i].as<console::Get>();
      values.push_back(g ? UST_WYJ(*g, i, q.descriptors) : QueryValue{});
    }
    bool forced = false;
    const int index = MAKS_WAGA(q.descriptors, values, forced);
    std::string seek;
    const std::string whileText = UST_WH(values, q.descriptors, seek, index);
    std::string typedFor = UST_FOR(values, q.descriptors, index);
    std::vector<std::string> pieces = conditionPieces(values, q.descriptors);
    const bool extra = !text::trim(q.extraFor).empty();
    if (extra) pieces.push_back(q.extraFor);

    ws.select(workArea);
    // Runs with the table's area selected and before order and seek, so the block may set the
    // order a forced field relies on.
    if (q.beforeSeek) eval::evalValue(Value(q.beforeSeek), Args{q.fields});
    if (index > 0 && !forced) area.setOrder(descr(q.descriptors, std::size_t(index - 1)).order);
    if (index > 0 && !seek.empty()) area.seek(Value(seek), true);
    else area.goTop();
    // The key of the order just walked is kept for q.scope, by which buildOver finds the same
    // order in another area.
    const std::string walkKey = area.orderKey();

    std::string key;
    if (q.keys.isArray() && *chosen >= 1 && std::size_t(*chosen) <= q.keys.array()->items.size())
      key = q.keys.array()->items[std::size_t(*chosen - 1)].text();
    // Without a key for the chosen ordering the result keeps the order it was walked in, and
    // without that the record order.
    if (key.empty()) key = area.orderKey();
    if (key.empty()) key = "RECNO()";
    // A search on a second copy of the table names the copy wherever the texts
    // name the table's alias; when the copy does not open, the search runs here.
    std::optional<SecondCopy> copy;
    xbase::Area* build = &area;
    Value cols = q.cols;
    std::string whileBuilt = whileText;
    if (q.mode == QueryRequest::Mode::Pick && q.separateArea) {
      // Opened only now, after the seek, because the copy starts from the area's present order and
      // record. It belongs to this turn of the loop and is closed when the turn ends, before the
      // work index file is removed.
      copy.emplace(area, MAXWORKAREA() + 1);
      if (copy->open()) {
        build = &ws.area(copy->area());
        key = copy->renamed(key);
        whileBuilt = copy->renamed(whileText);
        typedFor = copy->renamed(typedFor);
        for (std::string& piece : pieces) piece = copy->renamed(piece);
        cols = copy->renamedColumns(cols);
        ws.select(copy->area());
      } else {
        copy.reset();
      }
    }
    xbase::IndexOptions io;
    try {
      io.key = xbase::compileExpression(key);
      // The check is bound to the area the index is built in, which may be the copy, and is used
      // only when the extra condition was added as the last piece.
      io.forCond = queryCondition(typedFor, pieces, extra && q.extraCheck ? q.extraCheck(*build) : nullptr);
      if (whileBuilt != ".t.") {
        // The walk's condition contains typed values and is compiled restricted, like the typed
        // part of the record condition.
        eval::CompileOptions restricted;
        restricted.mode = eval::Mode::Restricted;
        eval::ExprPtr w = eval::compile(whileBuilt, restricted);
        io.whileCond.text = whileBuilt;
        io.whileCond.fn = [w] { return w->eval(); };
      }
    } catch (const eval::RuntimeError& e) {
      alert("Nie można zbudować warunku wyszukiwania.;"_cp + e.what());
      continue;
    }
    // Nothing bounds the walk (no seek, no WHILE): the whole table is read in
    // record order, a run of records at a time, instead of through an order.
    io.rest = !(whileText == ".t." && seek.empty());
    dropIndexFile();
    const std::string file =
        searching ? searchIndexFile() : data::workFile("szukrob_" + std::to_string(::getpid()) + ".ntx");
    try {
      if (!searching) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
      }
      build->createIndex(file, io);
      if (searching) indexFile = file;
      indexBuilt = true;
    } catch (const eval::RuntimeError&) {
      // A search uses a fresh file name, so its failure goes on to the caller; the range uses one
      // fixed name for the process and returns to the form with a message.
      if (searching) throw;
      alert("Aby wykonać zestawienie konieczne jest zakończenie innego wydruku."_cp);
      continue;
    }
    if (!searching) {
      // The printout's order keeps the range index open; its file goes now, so
      // nothing is left behind when that order closes, however the printout ends.
      std::error_code ec;
      std::filesystem::remove(file, ec);
    }

    if (q.mode == QueryRequest::Mode::Pick) {
      build->goTop();
      if (build->eof()) {
        alert("Brak rekordów spełniających warunki."_cp);
        // The descriptors' order numbers refer to the area's own orders, so these must be back
        // before the form is used for another try.
        restoreIndexes(area, saved);
        continue;
      }
      // One step past the first match tells whether there is a second; a single match is taken
      // without a browse.
      build->skip();
      const bool one = build->eof();
      build->goTop();
      if (one) {
        taken = long(build->recno());
      } else {
        // The ordering's column leads the browse.
        if (int at = columnOf(cols, key); at > 0) cols = columnFirst(cols, std::size_t(at));
        BrowseBox b = q.top && q.left && q.bottom && q.right
                          ? BrowseBox{*q.top, *q.left, *q.bottom, *q.right}
                          : queryBrowseBox(cols, long(build->recCount()), console::maxRow(), console::maxCol());
        taken = TAVOBROWSE(Value(double(b.top)), Value(double(b.left)), Value(double(b.bottom)),
                           Value(double(b.right)), cols, Value(), Value("Wybierz pozycję"_cp));
        if (taken == 0) {
          restoreIndexes(area, saved);
          continue;
        }
      }
      break;
    }
    if (q.rangeText) *q.rangeText = UST_CZAKRES(values, q.fields);
    // walkKey is filled only for a bounded walk; an unbounded one reads in record order and needs
    // no matching order in the other area.
    if (q.scope) *q.scope = QueryScope{io.rest ? walkKey : std::string(), index > 0 ? seek : std::string(), io};
    break;
  }
  if (q.mode == QueryRequest::Mode::Pick) {
    if (ws.used(workArea)) restoreIndexes(ws.area(workArea), saved);
    // The orders are back already, so the guard at the end must not restore them again and disturb
    // the record chosen below.
    indexBuilt = false;
    ws.select(startArea);
    // The record is set after the orders are restored, in the searched area, while the area
    // current at the start stays selected.
    ws.area(workArea).goTo(uint32_t(taken));
  } else if (searching) {
    // The result stays the area's order; its file goes (the open order keeps it).
    ws.select(startArea);
    indexBuilt = false;
  }
  return q.mode != QueryRequest::Mode::Pick || taken > 0;
}

// ---------------------------------------------------------------------------
// The evaluator's forms.

namespace {

std::optional<int> optInt(Args& a, std::size_t i) {
  if (!a.has(i) || !a[i].isNumber()) return std::nullopt;
  return int(a[i].number());
}

// Maps positional arguments to a request; missing ones keep the request's defaults. The seventh
// chooses the mode: true gives Range, false gives Leave, anything else the default. Fields, range
// text and ordering number are written back to their arguments, so callers passing them by
// reference see the final choice.
Value szukajOgFn(Args& a) {
  QueryRequest q;
  q.fields = a.size() > 0 ? a[0] : Value();
  q.descriptors = a.size() > 1 ? a[1] : Value();
  q.captions = a.size() > 2 ? a[2] : Value();
  q.keys = a.size() > 3 ? a[3] : Value();
  q.cols = a.size() > 4 ? a[4] : Value();
  q.lookups = a.has(5) && a[5].isLogical() && a[5].logical();
  if (a.has(6) && a[6].isLogical()) q.mode = a[6].logical() ? QueryRequest::Mode::Range : QueryRequest::Mode::Leave;
  q.top = optInt(a, 7);
  q.left = optInt(a, 8);
  q.bottom = optInt(a, 9);
  q.right = optInt(a, 10);
  // The area may be given by number or by alias.
  if (a.has(11)) {
    if (a[11].isNumber()) q.area = int(a[11].number());
    else if (a[11].isText()) q.area = xbase::workspace().areaOf(a[11].text());
  }
  Value range;
  if (a.size() > 12) q.rangeText = &range;
  q.extraFor = a.has(13) && a[13].isText() ? a[13].text() : std::string();
  q.beforeSeek = a.has(14) && a[14].isBlock() ? a[14].block() : nullptr;
  if (a.has(15) && a[15].isNumber()) q.order = int(a[15].number());
  q.separateArea = a.has(16) && a[16].isLogical() && a[16].logical();
  bool ok = SZUKAJ_OG(q);
  if (a.size() > 0) a.set(0, q.fields);
  if (a.size() > 12) a.set(12, range);
  if (a.size() > 15) a.set(15, Value(double(q.order), -1, 0));
  return Value(ok);
}

// STD_SZUKAJ / STD_ZAKRES: the ordering as one list, captions in 1, 2 and 4,
// the keys in 3.
Value standardQuery(Args& a, bool range) {
  Args pass;
  pass.push(a.size() > 0 ? a[0] : Value());
  pass.push(a.size() > 1 ? a[1] : Value());
  Value ordering = a.size() > 2 ? a[2] : Value();
  Value captions, keys;
  // A shorter ordering list leaves captions and keys empty, and the search falls back to the key
  // of the walked order.
  if (ordering.isArray() && ordering.array()->items.size() >= 3) {
    captions = ordering.array()->items[0];
    keys = ordering.array()->items[2];
  }
  pass.push(captions);
  pass.push(keys);
  pass.push(a.size() > 3 ? a[3] : Value());  // cols
  pass.push(a.size() > 4 ? a[4] : Value());  // lookups
  pass.push(range ? Value(true) : Value());
  for (std::size_t i = 5; i <= 9; ++i) pass.push(a.size() > i ? a[i] : Value());  // corners, area
  Value rangeText;
  std::size_t next = 10;
  if (range) {
    // Passed by reference so that the text szukajOgFn writes to its thirteenth argument arrives
    // here and can be handed on to the caller.
    pass.pushRef(&rangeText);
    next = 11;
  } else {
    pass.push(Value());
  }
  pass.push(Value());  // extra condition
  pass.push(a.size() > next ? a[next] : Value());
  Value r = szukajOgFn(pass);
  if (range && a.size() > 10) a.set(10, rangeText);
  return r;
}

bool mylikeFn(std::string pattern, std::string text) { return MYLIKE(pattern, text); }
Value maxtrimFn(Args& a) { return MAXTRIM(a.size() > 0 ? a[0] : Value()); }
std::string czysteFn(std::string s) { return CZYSTE(s); }
double prWypFn(Args& a) { return PR_WYP(a.size() > 0 ? a[0] : Value()); }
double maxWorkAreaFn() { return MAXWORKAREA(); }

// MYLIKE has to be known to the evaluator because UST_FOR writes calls to it into the conditions
// for wildcards. MAXWORKAREA is not marked pure, as its result changes with the open areas.
constexpr eval::FnRow kQueryFunctions[] = {
    {"SZUKAJ_OG", szukajOgFn},
    {"STD_SZUKAJ", [](Args& a) { return standardQuery(a, false); }},
    {"STD_ZAKRES", [](Args& a) { return standardQuery(a, true); }},
    {"MYLIKE", eval::typed<&mylikeFn>, eval::FnPure},
    {"MAXTRIM", maxtrimFn, eval::FnPure},
    {"CZYSTE", eval::typed<&czysteFn>, eval::FnPure},
    {"PR_WYP", [](Args& a) { return Value(prWypFn(a)); }, eval::FnPure},
    {"MAXWORKAREA", eval::typed<&maxWorkAreaFn>},
};

}  // namespace

void registerQueryFunctions() { eval::registerFunctions(kQueryFunctions); }

}  // namespace zux::ui
