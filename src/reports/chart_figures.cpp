/*
 * Reads debit and credit figures straight from chart-of-accounts records and prepares the walks,
 * queries and titles the balance reports build on them. ChartFields resolves field names to
 * positions once, and its readers then work on whichever record the area stands on, so callers
 * move the area first and read afterwards. The month and kind helpers decide which figures and
 * accounts take part. The form helpers pass a range form to the query, and the title helpers turn
 * the range chosen in the dialog into text.
 */
#include "reports/chart_figures.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "data/account_code.hpp"
#include "data/periods.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/record_plan.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/dbf.hpp"
#include "reports/selection.hpp"
#include "reports/selection_forms.hpp"
#include "ui/query.hpp"

namespace zux::reports {

using eval::Value;

ChartFields::ChartFields(xbase::Area& kso)
    : a_(&kso),
      konto_(kso.fieldPos("KONTO")),
      nazwa_(kso.fieldPos("NAZWA")),
      pozabilans_(kso.fieldPos("POZABILANS")),
      bown_(kso.fieldPos("BOWN")),
      boma_(kso.fieldPos("BOMA")) {
  char name[8];
  // Months index the arrays directly. Slot 0 keeps its initial 0, which the readers take as "no
  // field".
  for (int m = 1; m <= 13; ++m) {
    std::snprintf(name, sizeof name, "WN%02d", m);
    wn_[std::size_t(m)] = kso.fieldPos(name);
    std::snprintf(name, sizeof name, "MA%02d", m);
    ma_[std::size_t(m)] = kso.fieldPos(name);
  }
  if (const xbase::Dbf* table = kso.dbf()) {
    // Field positions count from 1, so a filler at index 0 lets numeric_ be indexed by position
    // without subtracting one.
    numeric_.push_back(false);
    for (const xbase::Field& f : table->fields()) numeric_.push_back(f.type == 'N');
  }
}

namespace {

// Whether a field of 8 to 24 bytes is all blanks, as an amount field of a
// month without turnover is (most of an account's months): its amount is
// nought without reading it as a number.
inline bool blankField(std::string_view t) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  const std::size_t n = t.size();
  if (n < 8 || n > 24) return false;
  const char* p = t.data();
  // The first and the last eight bytes may overlap, which covers lengths 8 to 16: at 12 they are
  // bytes 0-7 and 4-11. Longer fields leave a gap that bytes 8-15 fill, enough up to 24: at 20 the
  // reads are 0-7, 8-15 and 12-19.
  uint64_t other = (eval::eightBytes(p) ^ kBlanks) | (eval::eightBytes(p + n - 8) ^ kBlanks);
  if (n > 16) other |= eval::eightBytes(p + 8) ^ kBlanks;
  return other == 0;
}

}  // namespace

// Numeric fields are parsed from the record's own text, blank ones without parsing. Fields of
// another type, and areas without a table, go through the area's general money reader. A position
// of 0 gives zero, so a chart lacking a month's fields still adds up.
xbase::Money ChartFields::amount(int pos) const {
  if (pos <= 0) return {};
  if (std::size_t(pos) < numeric_.size() && numeric_[std::size_t(pos)]) {
    const std::string_view t = a_->raw(pos);
    return blankField(t) ? xbase::Money() : xbase::Money::parse(t);
  }
  return a_->money(pos);
}

AccountFigures ChartFields::figures(int month) const {
  const int mm = clampedMonth(month);
  AccountFigures f;
  f.opening = {amount(bown_), amount(boma_)};
  // The loop stops short of the month itself, so nothing is counted twice: for month 3, `before`
  // holds months 1 and 2 and `month` holds 3. For month 1 it stays zero.
  for (int m = 1; m < mm; ++m) f.before += {amount(wn_[std::size_t(m)]), amount(ma_[std::size_t(m)])};
  f.month = {amount(wn_[std::size_t(mm)]), amount(ma_[std::size_t(mm)])};
  return f;
}

std::string_view ChartFields::account() const { return konto_ > 0 ? a_->raw(konto_) : std::string_view(); }
std::string ChartFields::name() const { return nazwa_ > 0 ? text::trim(a_->get(nazwa_).text()) : std::string(); }
bool ChartFields::offBalance() const {
  if (pozabilans_ <= 0) return false;
  // "T" or "t" between blanks, read where the record holds it.
  const std::string_view v = a_->raw(pozabilans_);
  // The mark must be the only non-blank character: " T" counts, while "TAK" and an empty field do
  // not.
  const std::size_t at = v.find_first_not_of(' ');
  return at != std::string_view::npos && (v[at] == 'T' || v[at] == 't') &&
         v.find_first_not_of(' ', at + 1) == std::string_view::npos;
}

// One set of positions is kept per thread, valid for the same area with the same field names in
// the same order. A call for another area refills it, so a reference obtained earlier must not be
// used after such a call. An area without a table is looked up anew each time.
const ChartFields& ChartFields::of(xbase::Area& kso) {
  thread_local std::optional<ChartFields> cached;
  thread_local std::vector<std::string> names;
  const xbase::Dbf* table = kso.dbf();
  const std::vector<xbase::Field>* fields = table ? &table->fields() : nullptr;
  const bool same = cached && cached->a_ == &kso && fields && fields->size() == names.size() &&
                    std::equal(fields->begin(), fields->end(), names.begin(),
                               [](const xbase::Field& f, const std::string& n) { return f.name == n; });
  if (!same) {
    cached.emplace(kso);
    names.clear();
    if (fields)
      for (const xbase::Field& f : *fields) names.push_back(f.name);
  }
  return *cached;
}

int clampedMonth(int month) { return std::clamp(month, 1, 13); }

int bookMonth() { return std::atoi(data::memmm().c_str()); }

int lastOfferedMonth() {
  // The type is checked before the logical value is read, so an undeclared or non-logical setting
  // counts as one open month. With book month "05" and two open months the result is 6; with "13"
  // it stays 13.
  const bool two = eval::varExists("MEMMC2") && eval::varGet("MEMMC2").isLogical() && eval::varGet("MEMMC2").logical();
  return bookMonth() + (two && data::memmm() != "13" ? 1 : 0);
}

std::string kindWord(std::string_view kind) {
  return kind == "B" ? "BILANSOWE" : kind == "P" ? "POZABILANSOWE" : "WSZYSTKIE";
}

bool ofKind(std::string_view kind, bool offBalance) {
  if (kind == "B") return !offBalance;
  if (kind == "P") return offBalance;
  return true;
}

bool nextOfKind(xbase::Area& kso, const ChartFields& f, const std::string& kind, bool first) {
  // Only the first pass may go to the top; every later pass skips, so records of the wrong kind
  // are stepped over and the walk ends at the end of the area.
  for (bool step = !first;; step = true) {
    if (step) kso.skip();
    else kso.goTop();
    if (kso.eof()) return false;
    if (ofKind(kind, f.offBalance())) return true;
  }
}

void chartOrderBySetting(xbase::Area& kso) {
  std::optional<Value> kind = eval::varValue("MEMCZYBILA");
  // Case and surrounding blanks in the setting do not matter. A setting that is missing or not
  // text selects the order of all accounts.
  kso.setOrder(kindOrder(kind && kind->isText() && eval::upper(text::trim(kind->text())) == "B" ? "B" : " "));
}

bool rangeQuery(xbase::Area& area, Value& form, Value& specs, const std::string& caption, const std::string& key,
                const std::string& extraFor, ExtraCheck extraCheck) {
  ui::QueryRequest q;
  q.fields = form;
  q.descriptors = specs;
  q.captions = Value::array({Value(caption)});
  q.keys = Value::array({Value(key)});
  q.mode = ui::QueryRequest::Mode::Range;
  q.area = area.number();
  q.extraFor = extraFor;
  q.extraCheck = std::move(extraCheck);
  if (!ui::SZUKAJ_OG(q)) return false;
  // The caller's form is replaced by the query's fields only after the query was confirmed.
  form = q.fields;
  return true;
}

bool chartQuery(Value& form, Value& specs, const std::string& extraFor, ExtraCheck extraCheck) {
  xbase::Area* kso = xbase::workspace().find("KSO");
  // A chart that is not open gives the same false as leaving the form, so callers cannot tell the
  // two apart.
  return kso && rangeQuery(*kso, form, specs, "Numer konta", "FIELD->KONTO", extraFor, std::move(extraCheck));
}

ChosenRange chosenRange() {
  const AccountRange& r = accountRange();
  ChosenRange c;
  c.from = text::trim(r.from);
  c.to = text::trim(r.to);
  c.group = text::trim(r.group);
  // An unset kind becomes a blank, the value that ofKind and kindWord treat as all accounts.
  c.kind = r.kind.empty() ? std::string(" ") : r.kind;
  return c;
}

std::string accountShown(const std::string& account) { return data::AccountCode::stored(account).shown(); }

std::string boundsText(const ChosenRange& c, const std::string& none, const char* from, const char* to) {
  if (c.from.empty() && c.to.empty()) return none;
  std::string out;
  if (!c.from.empty()) out += from + accountShown(c.from);
  if (!c.to.empty()) out += to + accountShown(c.to);
  return out;
}

std::vector<Value> listRangeTitles(const ChosenRange& c, const std::string& lead, const std::string& all) {
  std::vector<Value> t;
  if (c.from.empty() && c.to.empty()) t.emplace_back(lead + all);
  else if (!c.from.empty()) t.emplace_back(lead + " od " + accountShown(c.from));
  else t.emplace_back(lead + " do " + accountShown(c.to));
  if (!c.from.empty() && !c.to.empty()) t.emplace_back("             do " + accountShown(c.to));
  return t;
}

bool chartForm(xbase::Area* kso, bool withKind, const std::function<void(Value& form, Value& specs)>& more) {
  if (!kso) return false;
  if (withKind) chartOrderBySetting(*kso);
  Value form = Value::array({});
  Value specs = Value::array({});
  // The range fields go in first, so whatever `more` appends comes after them in the form and scan
  // lists.
  ODDOKONTA(form, specs, kChartTable, !withKind);
  if (more) more(form, specs);
  return chartQuery(form, specs);
}

}  // namespace zux::reports
