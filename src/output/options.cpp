/*
 * Turns the choices made for a report into the order, filter and summary state of the current
 * table, and stores them as standards in memory files. A condition has three forms here: the
 * Condition struct, a fixed-column string for storage, and expression text that is compiled into a
 * table filter. Loading decodes the stored strings and checks them against the listing's fields,
 * which are read from arrays in program variables. checkBrackets and checkRelations rewrite the
 * conditions they judge. The summary switch and the font are shared by the whole process.
 */
#include "output/options.hpp"

#include <algorithm>
#include <filesystem>

#include "output/dispatcher.hpp"
#include "output/services.hpp"
#include "output/textout.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::output {

using namespace zux::literals;
namespace con = zux::console;
using eval::Value;

namespace {

// Padded to two characters because validRelation compares exactly and the stored form gives a
// relation two columns: "=" without its blank is refused.
const char* const kRelations[] = {"= ", "# ", "> ", "< ", ">=", "<=", "$ "};

// A short array or a non-text element gives an empty string, so the listing's parallel arrays may
// differ in length.
std::string textAt(const std::vector<Value>& a, std::size_t i) {
  return i < a.size() && a[i].isText() ? a[i].text() : std::string();
}

bool isText(char type) { return type == 'C' || type == 'M'; }

std::string padTo(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

std::string numberText(const Value& v) { return text::trim(eval::strValue(v)); }

}  // namespace

std::vector<Value> listingArray(const char* name) {
  std::optional<Value> v = eval::varValue(name);
  return v && v->isArray() ? v->array()->items : std::vector<Value>{};
}

// A "$ " relation on a date field holds a month number, not a date, so it is shown with picture
// "99" in place of the field's own.
std::string shownValue(const Condition& c, const FilterField& f) {
  std::string picture = c.relation == "$ " && f.type == 'D' ? "99" : f.picture;
  std::string value = picture.empty() ? valueText(c.value) : eval::transform(c.value, picture);
  return c.value.isText() ? text::trim(value) : value;
}

// TNAZ sets the number of fields; a missing label or picture stays empty.
std::vector<FilterField> listingFields() {
  std::vector<Value> names = listingArray("TNAZ"), labels = listingArray("TNAE"), pictures = listingArray("TPIK");
  std::vector<FilterField> out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    FilterField f{textAt(names, i), textAt(labels, i), textAt(pictures, i), 'C'};
    bool failed = false;
    // The type comes from evaluating the field's expression once. One that fails is kept as 'C'
    // instead of ending the listing.
    Value v = eval::guarded([&] { return eval::evaluate(f.name); }, &failed);
    if (!failed) f.type = v.isNumber() ? 'N' : v.isDate() ? 'D' : 'C';
    xbase::Workspace& ws = xbase::workspace();
    if (ws.used(ws.current())) {
      xbase::Area& a = ws.area();
      int pos = a.fieldPos(f.name);
      // Evaluation cannot yield 'M', so the table structure decides it. fieldPos counts from 1 and
      // the structure from 0.
      if (pos > 0 && a.structure()[std::size_t(pos - 1)].type == 'M') f.type = 'M';
    }
    out.push_back(std::move(f));
  }
  return out;
}

bool validRelation(const std::string& relation) {
  return std::any_of(std::begin(kRelations), std::end(kRelations), [&](const char* r) { return relation == r; });
}

// Columns, 0-based: 0-1 opening brackets, 2-3 closing, 4-5 field number right-aligned, 6
// connector, 7-8 relation, 9 type letter, 10 onwards the value. One opening bracket, field 3, '&',
// ">=" and 100 give "(    3&>=N100". The columns hold for field numbers up to 99; decodeCondition
// reads the same positions.
std::string encodeCondition(const Condition& c) {
  std::string s = padTo(std::string(std::size_t(std::clamp(c.open, 0, 2)), '('), 2);
  s += padTo(std::string(std::size_t(std::clamp(c.close, 0, 2)), ')'), 2);
  std::string field = std::to_string(c.field);
  s += std::string(field.size() < 2 ? 2 - field.size() : 0, ' ') + field;
  s += c.connector;
  s += padTo(c.relation, 2);
  if (c.value.isNumber()) s += "N" + numberText(c.value);
  else if (c.value.isDate()) s += "D" + eval::dtoc(c.value.date());
  else s += "C" + c.value.text();
  return s;
}

std::optional<Condition> decodeCondition(const std::string& stored) {
  // Ten characters are the fixed part, so the fixed-position reads below stay in range; a string
  // of exactly ten has an empty value.
  if (stored.size() < 10 || stored == "!") return std::nullopt;
  Condition c;
  // Counts brackets in a two-column part. Anything but the bracket or a blank gives -1, which
  // rejects the whole condition.
  auto count = [](std::string_view part, char ch) {
    int n = 0;
    for (char x : part) {
      if (x == ch) ++n;
      else if (x != ' ') return -1;
    }
    return n;
  };
  c.open = count(std::string_view(stored).substr(0, 2), '(');
  c.close = count(std::string_view(stored).substr(2, 2), ')');
  std::string field = text::trim(stored.substr(4, 2));
  if (c.open < 0 || c.close < 0 || field.empty() ||
      !std::all_of(field.begin(), field.end(), [](char x) { return x >= '0' && x <= '9'; }))
    return std::nullopt;
  // At most two characters, already checked to be digits, reach stoi, so it can neither throw nor
  // overflow.
  c.field = std::stoi(field);
  c.connector = stored[6] == '&' || stored[6] == 'U' ? stored[6] : ' ';
  c.relation = stored.substr(7, 2);
  std::string value = stored.substr(10);
  switch (stored[9]) {
    case 'N': c.value = eval::val(value); break;
    case 'D': c.value = Value(eval::ctod(value)); break;
    case 'C': c.value = Value(value); break;
    default: return std::nullopt;
  }
  return c;
}

bool checkBrackets(std::vector<Condition>& conditions) {
  int balance = 0;
  for (Condition& c : conditions) {
    // Brackets that open and close around the same condition cancel out: open 2, close 1 becomes
    // open 1, close 0. The change is made in place, even when the check later fails.
    int both = std::min(c.open, c.close);
    c.open -= both;
    c.close -= both;
    balance += c.open - c.close;
    // A closing bracket before its opening one fails at once, although the total might still come
    // to zero at the end.
    if (balance < 0) return false;
  }
  return balance == 0;
}

bool checkRelations(std::vector<Condition>& conditions) {
  for (Condition& c : conditions) {
    if (!validRelation(c.relation)) return false;
    // An unknown connector becomes '&'; the last condition then gets a blank, since nothing
    // follows it to be joined.
    if (c.connector != '&' && c.connector != 'U') c.connector = '&';
  }
  if (!conditions.empty()) conditions.back().connector = ' ';
  return true;
}

// Builds the filter source in list order. Without case sensitivity, NAZWA "= " with the text abc
// becomes upper(NAZWA)=upper(...) around the quoted literal, followed by .and. for '&' or .or. for
// 'U'. Text values are trimmed first.
std::string filterText(const std::vector<Condition>& conditions, const std::vector<FilterField>& fields,
                       bool caseSensitive) {
  std::string out;
  for (const Condition& c : conditions) {
    if (c.field < 1 || std::size_t(c.field) > fields.size()) continue;
    const FilterField& f = fields[std::size_t(c.field - 1)];
    std::string fieldSide = f.name, valueSide;
    if (c.value.isText()) {
      valueSide = eval::literal(text::trim(c.value.text()));
      if (!caseSensitive) {
        fieldSide = "upper(" + fieldSide + ")";
        valueSide = "upper(" + valueSide + ")";
      }
    } else if (c.value.isDate()) {
      valueSide = "ctod(" + eval::literal(eval::dtoc(c.value.date())) + ")";
    } else {
      valueSide = numberText(c.value);
    }
    out += std::string(std::size_t(c.open), '(');
    // For "$ " the value stands on the left. On a date field it is a month number, so 5 gives
    // 5=month(field).
    if (c.relation == "$ " && f.type == 'D') out += numberText(c.value) + "=month(" + f.name + ")";
    else if (c.relation == "$ ") out += valueSide + "$" + fieldSide;
    else out += fieldSide + text::trim(c.relation) + valueSide;
    out += std::string(std::size_t(c.close), ')');
    out += c.connector == '&' ? ".and." : c.connector == 'U' ? ".or." : "";
  }
  return out;
}

std::vector<std::string> filterDescription(const std::vector<Condition>& conditions,
                                           const std::vector<FilterField>& fields) {
  std::vector<std::string> out;
  for (const Condition& c : conditions) {
    if (c.field < 1 || std::size_t(c.field) > fields.size()) continue;
    const FilterField& f = fields[std::size_t(c.field - 1)];
    std::string value = shownValue(c, f);
    if (c.value.isText()) value = "\"" + value + "\"";
    out.push_back(std::string(std::size_t(c.open), '(') + " " + f.label + c.relation + value + " " +
                  std::string(std::size_t(c.close), ')') +
                  (c.connector == '&' ? " i " : c.connector == 'U' ? " lub " : ""));
  }
  return out;
}

// Compiles the conditions in restricted mode and the master filter in the default mode. With both
// empty the result is an empty expression, which applyChoices treats as no filter.
xbase::Expression filterExpression(const std::string& conditionText, const std::string& masterFilter) {
  xbase::Expression out;
  eval::ExprPtr cond;
  if (!conditionText.empty()) {
    eval::CompileOptions restricted;
    restricted.mode = eval::Mode::Restricted;
    cond = eval::compile(conditionText, restricted);
  }
  std::string master = text::trim(masterFilter);
  if (master.empty()) {
    if (!cond) return out;
    out.text = conditionText;
    out.fn = [cond] { return cond->eval(); };
    return out;
  }
  eval::ExprPtr m = eval::compile(master);
  out.text = "(" + master + ")" + (cond ? ".and.(" + conditionText + ")" : std::string());
  // The closure holds copies of the compiled expressions, so it does not depend on this call's
  // locals. A false master filter skips the conditions.
  out.fn = [m, cond] {
    if (!m->eval().logical()) return Value(false);
    return cond ? Value(cond->eval().logical()) : Value(true);
  };
  return out;
}

// ---------------------------------------------------------------------------
// Standards.

ReportChoices defaultChoices() {
  ReportChoices c;
  std::vector<Value> types = listingArray("TTYP");
  // The first TTYP entry is the default type; ZBS is consulted only when that array is missing or
  // empty.
  if (!types.empty()) c.type = valueText(types[0]);
  else if (std::optional<Value> zbs = eval::varValue("ZBS")) c.type = valueText(*zbs);
  xbase::Workspace& ws = xbase::workspace();
  c.order = ws.used(ws.current()) ? std::max(1, ws.area().order()) : 1;
  return c;
}

namespace {
bool typeKnown(const std::string& type) {
  std::vector<Value> types = listingArray("TTYP");
  if (types.empty()) {
    std::optional<Value> zbs = eval::varValue("ZBS");
    return zbs && valueText(*zbs) == type;
  }
  return std::any_of(types.begin(), types.end(), [&](const Value& t) { return valueText(t) == type; });
}
}  // namespace

// Returns nothing when the file cannot be read, the type is unknown, or a single condition fails
// its checks; a partly valid standard is not returned.
std::optional<ReportChoices> loadStandard(const std::string& file, const std::vector<FilterField>& fields) {
  std::optional<std::vector<eval::MemEntry>> vars = eval::readMemFile(file);
  if (!vars) return std::nullopt;
  // Only the stored name is upper-cased, so callers must pass the name in capitals.
  auto get = [&](const std::string& name) -> const Value* {
    for (const eval::MemEntry& e : *vars)
      if (text::asciiUpper(e.name) == name) return &e.value;
    return nullptr;
  };
  ReportChoices c = defaultChoices();
  // Zero marks a standard without a stored order; applyChoices then leaves the table's order as it
  // is.
  c.order = 0;
  const Value* type = get("DEW_WERS");
  if (!type || !type->isText() || type->text().empty() || !typeKnown(type->text())) return std::nullopt;
  c.type = type->text();
  if (const Value* s = get("DEW_SORT")) c.order = static_cast<int>(eval::val(s->isText() ? s->text() : "").number());
  if (const Value* s = get("DEW_FCASE")) c.caseSensitive = s->logical();
  if (const Value* s = get("DEW_SUM")) c.summary = s->isText() && text::trim(s->text()) == "TAK";
  // The stored filter text (DEW_FILTR) is not run: the conditions rebuild it, each
  // checked against the listing's fields and the relations.
  for (int i = 1; i <= kConditionSlots; ++i) {
    const Value* v = get("DEW_FIL" + std::to_string(i));
    // The first missing, non-text or "!" slot ends the list, so later slots are not read.
    if (!v || !v->isText() || v->text() == "!") break;
    std::optional<Condition> cond = decodeCondition(v->text());
    if (!cond || cond->field < 1 || std::size_t(cond->field) > fields.size() || !validRelation(cond->relation))
      return std::nullopt;
    const FilterField& f = fields[std::size_t(cond->field - 1)];
    // "$ " needs text on a text or memo field, or a number (the month) on a date field. Other
    // relations need a value of the field's own type.
    bool fits = cond->relation == "$ " ? (isText(f.type) && cond->value.isText()) || (f.type == 'D' && cond->value.isNumber())
                                       : (isText(f.type) ? cond->value.isText()
                                          : f.type == 'N' ? cond->value.isNumber()
                                                          : cond->value.isDate());
    if (!fits) return std::nullopt;
    c.conditions.push_back(*cond);
  }
  // The checks work on a copy because they rewrite their argument; the returned conditions keep
  // the stored brackets and connectors.
  std::vector<Condition> check = c.conditions;
  if (!checkBrackets(check) || !checkRelations(check)) return std::nullopt;
  return c;
}

bool saveStandard(const std::string& file, const ReportChoices& c, const std::vector<FilterField>& fields) {
  std::vector<eval::MemEntry> vars;
  vars.push_back({"DEW_WERS", Value(c.type)});
  vars.push_back({"DEW_SORT", Value(text::trim(std::to_string(c.order)))});
  // Kept for the suite's other programs; this one rebuilds it from the conditions.
  vars.push_back({"DEW_FILTR", Value(filterText(c.conditions, fields, c.caseSensitive))});
  vars.push_back({"DEW_FCASE", Value(c.caseSensitive)});
  vars.push_back({"DEW_SUM", Value(c.summary ? "TAK" : "NIE")});
  std::size_t i = 0;
  for (; i < c.conditions.size() && i < std::size_t(kConditionSlots); ++i)
    vars.push_back({"DEW_FIL" + std::to_string(i + 1), Value(encodeCondition(c.conditions[i]))});
  // The "!" ends the list for loadStandard. When all slots are filled there is no room for it, and
  // the loop bound there ends the list.
  if (i < std::size_t(kConditionSlots)) vars.push_back({"DEW_FIL" + std::to_string(i + 1), Value("!")});
  return eval::writeMemFile(file, vars);
}

std::vector<std::string> standardNames(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& f : os::listNoCase("", prefix + "*.dew")) {
    // Cuts the prefix and the four characters of ".dew": with prefix "ab", "abjan.dew" gives
    // "JAN". A file named by the prefix alone gives an empty name and is dropped.
    std::string name = text::asciiUpper(f.substr(prefix.size(), f.size() - prefix.size() - 4));
    if (!name.empty()) out.push_back(name);
  }
  return out;
}


// Sets NZ even with no table open; everything after that needs one.
void applyChoices(const ReportChoices& c, const std::vector<FilterField>& fields, const std::string& masterFilter) {
  eval::varSet("NZ", Value(c.type));
  xbase::Workspace& ws = xbase::workspace();
  if (!ws.used(ws.current())) return;
  xbase::Area& a = ws.area();
  std::vector<Value> orders = listingArray("TSORT");
  // The order must exist both in TSORT and among the table's own orders, otherwise the current one
  // stays.
  if (c.order >= 1 && std::size_t(c.order) <= orders.size() && c.order <= a.orderCount()) a.setOrder(c.order);
  if (con::isOpen()) ui::KOMENT("Zakładanie filtra..."_cp);
  std::vector<Condition> conds = c.conditions;
  xbase::Expression f = filterExpression(filterText(conds, fields, c.caseSensitive), masterFilter);
  if (f) a.setFilter(std::move(f));
  else a.clearFilter();
  std::optional<Value> t = eval::varValue("T");
  // When T is "D", the filter description goes to JAKIFILTR and the summary pass is skipped, even
  // if the choices ask for it.
  bool printer = t && t->isText() && t->text() == "D";
  if (printer) {
    std::vector<Value> lines;
    for (const std::string& l : filterDescription(conds, fields)) lines.emplace_back(l);
    JAKIFILTR(Value::array(std::move(lines)));
  }
  // Comes after the order and filter are set, so that the first record is found under both.
  a.goTop();
  if (!printer && c.summary) {
    // Set before the hook runs, so code called from it already sees the summary switch on. The
    // goTop after the hook restores the position that summing may have moved.
    WYDLIBSUM(true);
    if (con::isOpen()) ui::KOMENT("Sumowanie...");
    // The listing's own summary when it has one.
    callHook("PROGSUMA");
    a.goTop();
  } else {
    WYDLIBSUM(false);
  }
  if (con::isOpen()) ui::KOMENT("");
}

// ---------------------------------------------------------------------------
// Small stores.

namespace {
bool gSummary = false;
std::string gFont = "N";
}  // namespace

// Called without a value it only reads the switch; with one it sets it and returns the new state.
bool WYDLIBSUM(std::optional<bool> set) {
  if (set) gSummary = *set;
  return gSummary;
}

std::string SETFONT(const Value& value) {
  // NIL leaves the font unchanged, which makes the call a plain read.
  if (!value.isNil()) gFont = valueText(value);
  return gFont;
}


}  // namespace zux::output
