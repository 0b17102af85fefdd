#include "reports/turnover_statement.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "data/account_code.hpp"
#include "data/areas.hpp"
#include "data/posting_walk.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "output/myprint.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "reports/document_lines.hpp"
#include "reports/kernel.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection_forms.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using output::RecordValues;
using xbase::Money;

namespace {

constexpr int kMonthTable = 133;
constexpr int kYearTable = 134;
constexpr int kStatementWidth = 128;

}  // namespace

// ---------------------------------------------------------------------------
// The range, the mask and the levels.

std::optional<StatementRange> TRANSLWEWTE(int table) {
  eval::PrivateScope vars;
  vars.declare("NMC", Value(1.0, -1, 0));
  Value form = Value::array({});
  Value specs = Value::array({});
  ODDOKONTA(form, specs, kChartTable, true);
  WYBORMIES(form, specs, table, true);
  ui::AlertRequest q;
  q.text = "Podaj zakres wydruku";
  q.options = form;
  if (ui::alertBox(q) == 0) return std::nullopt;
  const AccountRange& r = accountRange();
  StatementRange out;
  out.from = text::trim(r.from);
  out.to = text::trim(r.to);
  out.group = text::trim(r.group);
  if (table == kYearTable) {
    out.firstMonth = text::trim(r.fromMonth);
    out.lastMonth = text::trim(r.toMonth);
  } else {
    std::optional<Value> nmc = eval::varValue("NMC");
    out.n = nmc && nmc->isNumber() && nmc->number() == 2 ? 2 : 1;
  }
  return out;
}

void USTWARUN(const std::string& field) {
  GroupWalk g = groupWalk();
  const GroupMask m = groupMask(g.group, field);
  g.condition = m.condition;
  g.group = m.group;
  setGroupWalk(g);
}

StatementBounds statementBounds(const std::string& from, const std::string& to, const std::string& mask, int width) {
  auto bound = [&](const std::string& typed, char fill) {
    std::string b = text::trim(text::trim(typed).empty() ? mask : typed);
    b = text::padRight(b, width, fill).substr(0, std::size_t(std::max(width, 0)));
    std::replace(b.begin(), b.end(), '?', fill);
    return b;
  };
  return {bound(from, '0'), bound(to, '9')};
}

std::vector<int> statementLevels(const Levels& levels, int width) {
  std::vector<int> out(levels.begin(), levels.end());
  std::sort(out.begin(), out.end());
  if (out.back() != width) out.push_back(width);
  out.push_back(width);
  std::erase(out, 0);
  return out;
}

std::string NEXT1STRING(const std::string& text) {
  std::string out = text;
  if (!out.empty()) out.back() = char(static_cast<unsigned char>(out.back()) + 1);
  return out;
}

MoneyPair SUMSALDA(int month, const std::string& account) {
  MoneyPair sums;
  xbase::Area* postings = xbase::workspace().find("OBROTY");
  if (!postings) return sums;
  KeepPlace back(*postings);
  const LineFields f(*postings);
  const std::string key = text::padRight(account, data::dlK());
  postings->setOrder(1);  // account, month, booking date, journal, line number
  postings->seek(Value(key), true);
  for (; !postings->eof() && rawField(*postings, f.konto) == key; postings->skip()) {
    if (std::atoi(std::string(rawField(*postings, f.mm)).c_str()) > month) break;
    if (correctionLine(*postings, f)) continue;
    (debitLine(*postings, f) ? sums.wn : sums.ma) += postings->money(f.wartosc);
  }
  return sums;
}

bool ZEROWAR(std::span<const Money> amounts) {
  return std::all_of(amounts.begin(), amounts.end(), [](Money m) { return m.zero(); });
}

// ---------------------------------------------------------------------------
// The value sets, their sums and the walk.

bool StatementSet::correction() const {
  // Asked for every posting at every level: read in place, nothing copied.
  const std::size_t at = trans.find_first_not_of(' ');
  return at != std::string::npos && trans[at] == '0' && trans.find_first_not_of(' ', at + 1) == std::string::npos;
}

namespace {

// Most amounts of a posting's set are nought (one side of its amount; the
// month's balances ride on its first set only): those add nothing.
void addTo(Money& sum, Money m) {
  if (!m.zero()) sum += m;
}

}  // namespace

void StatementSums::add(const StatementSet& s) {
  if (s.month >= 1 && s.month <= 14) {
    std::array<Money, 12>& r = rows[std::size_t(s.month - 1)];
    if (!s.correction()) {
      addTo(r[0], s.a[0]);
      addTo(r[1], s.a[1]);
    }
    for (std::size_t i = 2; i < 8; ++i) addTo(r[i], s.a[i]);
  }
  if (s.a[8].zero() && s.a[9].zero()) return;
  rows[0][8] += s.a[8];
  rows[0][9] += s.a[9];
  const MoneyPair net = MoneyPair::net(s.a[8] - s.a[9]);
  rows[1][8] += net.wn;
  rows[1][9] += net.ma;
}

const std::array<Money, 12>& StatementSums::row(int month) const {
  return rows[std::size_t(std::clamp(month, 1, 14) - 1)];
}

MoneyPair StatementSums::period(int first, int last) const {
  MoneyPair p;
  for (int m = first; m <= last; ++m) p += turnover(m);
  return p;
}

MoneyPair StatementSums::before(int first) const {
  return opening() + (first > 1 ? MoneyPair{row(first - 1)[2], row(first - 1)[3]} : MoneyPair{});
}

MoneyPair StatementSums::cumulative(int last) const { return opening() + MoneyPair{row(last)[2], row(last)[3]}; }

namespace {

// The postings the statement steps through: read in record order and sorted
// in memory by the postings' index when the table allows it (a compact entry
// per posting), else the table itself on its index.
class PostingCursor {
 public:
  PostingCursor(xbase::Area& a, const LineFields& lf) : a_(a), lf_(lf) {
    auto s = std::make_unique<data::SortedPostings>(std::vector<std::string>{
        "KONTO", "MM", "STR", "WARTOSC", "NRDOW", "FAKTURA", "TRESC", "TRANS", "DATA_K", "DZIENNIK", "LP"});
    if (s->add(a)) {
      s->sort();
      sorted_ = std::move(s);
    }
  }
  bool eof() const { return sorted_ ? at_ >= sorted_->size() : a_.eof(); }
  void skip() {
    if (!sorted_) return a_.skip();
    sorted_->prefetch(++at_ + kAhead);
  }
  // A soft seek: the first posting whose key is not before `key`.
  void seek(const std::string& key) {
    if (sorted_) at_ = sorted_->lowerBound(key);
    else a_.seek(Value(key), true);
  }
  std::string_view konto() const { return field(kKonto, lf_.konto); }
  std::string_view mm() const { return field(kMm, lf_.mm); }
  std::string_view field(int k, int pos) const { return sorted_ ? sorted_->field(at_, k) : rawField(a_, pos); }
  xbase::Money money() const { return sorted_ ? sorted_->money(at_, kWartosc) : a_.money(lf_.wartosc); }
  bool debit() const {
    const std::string_view s = field(kStr, lf_.str);
    const std::size_t at = s.find_first_not_of(' ');
    return at != std::string_view::npos && (s[at] == 'W' || s[at] == 'w');
  }
  // The booking date's text; postings in key order mostly repeat the one
  // before, so its text is made again only when the stored date changes.
  const std::string& date() const {
    if (!sorted_) return date_ = dateText(a_, lf_.dataK);
    const std::string_view stored = sorted_->field(at_, kDataK);
    if (!dated_ || stored != std::string_view(dateStored_)) {
      dateStored_.assign(stored);
      date_ = dateOfField(stored);
      dated_ = true;
    }
    return date_;
  }
  // The condition evaluated on the posting's record.
  Value eval(const xbase::Expression& e) {
    if (sorted_) a_.goTo(sorted_->recno(at_));
    return a_.evalHere(e);
  }

  enum { kKonto, kMm, kStr, kWartosc, kNrdow, kFaktura, kTresc, kTrans, kDataK, kDziennik, kLp };

 private:
  xbase::Area& a_;
  const LineFields& lf_;
  // How many postings ahead of the reader the next ones are fetched.
  static constexpr std::size_t kAhead = 8;
  std::unique_ptr<data::SortedPostings> sorted_;
  std::size_t at_ = 0;
  mutable std::string dateStored_, date_;
  mutable bool dated_ = false;
};

}  // namespace

struct StatementWalk::Impl {
  Impl(const TurnoverStatementChoice& c, xbase::Area& kso, xbase::Area& postings)
      : c_(c), kso_(kso), chart_(kso), lf_(postings), post_(postings, lf_), chartKonto_(kso.fieldPos("KONTO")),
        condition_(xbase::compileExpression(text::trim(c.condition).empty() ? ".t." : c.condition)) {
    bounds_ = statementBounds(c.from, c.to, c.mask, data::dlK());
  }

  bool next(bool first, StatementSet& s) {
    if (first) {
      done_ = false;
      chartLive_ = SKIPER(kso_, chartKonto_, Move::Seek, false);
      postLive_ = postSkiper(Move::Seek);
      if (!startAccount()) return finish();
      before(s);
      return true;
    }
    for (;;) {
      if (month_ > c_.lastMonth) {
        endAccount();
        if (!startAccount()) return finish();
        before(s);
        return true;
      }
      while (postHere() && postMonth() < month_) post_.skip();
      if (postHere() && postMonth() == month_) {
        posting(s);
        monthDelivered_ = true;
        post_.skip();
        return true;
      }
      const int m = month_;
      const bool delivered = monthDelivered_;
      ++month_;
      monthDelivered_ = false;
      if (!delivered) {
        emptyMonth(s, m);
        return true;
      }
    }
  }

  enum class Move { Seek, Skip, Stay };

  // SKIPER: the table on its first (Seek), next (Skip) or current (Stay)
  // record whose account is within the bounds and meets the condition; false
  // past the to-account or at the end. An account failing the condition is
  // passed whole (by its next key) where it may have many records.
  bool SKIPER(xbase::Area& a, int konto, Move move, bool byKey) {
    if (move == Move::Seek) a.seek(Value(bounds_.from), true);
    else if (move == Move::Skip) a.skip();
    while (!a.eof()) {
      const std::string_view account = rawField(a, konto);
      if (account > std::string_view(bounds_.to)) return false;
      if (meets(a, account)) return true;
      if (byKey) a.seek(Value(NEXT1STRING(std::string(account))), true);
      else a.skip();
    }
    return false;
  }
  // The same over the postings.
  bool postSkiper(Move move) {
    if (move == Move::Seek) post_.seek(bounds_.from);
    else if (move == Move::Skip) post_.skip();
    while (!post_.eof()) {
      const std::string_view account = post_.konto();
      if (account > std::string_view(bounds_.to)) return false;
      if (meets(account, [&] { return post_.eval(condition_); })) return true;
      post_.seek(NEXT1STRING(std::string(account)));
    }
    return false;
  }
  template <class Eval>
  bool meets(std::string_view account, Eval eval) {
    auto it = meets_.find(std::string(account));
    if (it != meets_.end()) return it->second;
    const Value r = eval();
    return meets_.emplace(std::string(account), !r.isLogical() || r.logical()).first->second;
  }
  bool meets(xbase::Area& a, std::string_view account) {
    return meets(account, [&] { return a.evalHere(condition_); });
  }

  bool postHere() const { return !post_.eof() && post_.konto() == std::string_view(account_); }
  int postMonth() const {
    const std::string_view m = post_.mm();
    const std::size_t at = m.find_first_not_of(' ');
    int v = 0;
    if (at != std::string_view::npos) std::from_chars(m.data() + at, m.data() + m.size(), v);
    return v;
  }

  // The next account of either table: its name, opening balance and the
  // cumulative turnover through each month from the one before the range on.
  bool startAccount() {
    if (!chartLive_ && !postLive_) return false;
    const std::string_view chartAccount = chartLive_ ? chart_.account() : std::string_view();
    const std::string_view postAccount = postLive_ ? post_.konto() : std::string_view();
    inChart_ = chartLive_ && (!postLive_ || chartAccount <= postAccount);
    account_ = std::string(inChart_ ? chartAccount : postAccount);
    name_ = inChart_ ? chart_.name() : std::string();
    opening_ = inChart_ ? chart_.figures(1).opening : MoneyPair{};
    cumulative_.fill({});
    for (int m = std::max(c_.firstMonth - 1, 1); m <= std::min(c_.lastMonth, 14); ++m)
      cumulative_[std::size_t(m)] = inChart_ ? chart_.figures(m).cumulative() : SUMSALDA(m, account_);
    // The postings of the months before the range are not listed.
    if (postHere() && postMonth() < c_.firstMonth) post_.seek(account_ + data::periodDigits(c_.firstMonth));
    month_ = c_.firstMonth;
    monthDelivered_ = false;
    console::say(13, 47, text::padRight(shown_(account_), 32));
    console::say(14, 47, text::padRight(name_.substr(0, 32), 32));
    return true;
  }
  // Both tables past the account.
  void endAccount() {
    if (postHere()) post_.seek(NEXT1STRING(account_));
    if (postLive_) postLive_ = postSkiper(Move::Stay);
    if (inChart_) chartLive_ = SKIPER(kso_, chartKonto_, Move::Skip, false);
  }
  bool finish() {
    done_ = true;
    return false;
  }

  // A set of the account at a month (0: before the first fiscal month).
  void start(StatementSet& s, SetKind kind, int month) const {
    s.kind = kind;
    // The writer hands back the set before last, mostly of the same account:
    // its code and name are copied only when they differ.
    if (s.account != account_) s.account = account_;
    if (s.name != name_) s.name = name_;
    s.month = std::max(month, 0);
    s.a.fill({});
    s.a[10] = opening_.wn;
    s.a[11] = opening_.ma;
    if (kind != SetKind::Posting) {
      s.document.clear();
      s.identifier.clear();
      s.description.clear();
      s.trans.clear();
      s.date.clear();
      s.journal.clear();
    }
  }
  // The cumulative turnover and the balance through the month.
  void balanceThrough(StatementSet& s, int month) const {
    const MoneyPair cum = month >= 1 ? cumulative_[std::size_t(std::min(month, 14))] : MoneyPair{};
    s.a[2] = cum.wn;
    s.a[3] = cum.ma;
    const MoneyPair net = MoneyPair::net(opening_.wn + cum.wn - opening_.ma - cum.ma);
    s.a[4] = net.wn;
    s.a[5] = net.ma;
  }
  void before(StatementSet& s) const {
    start(s, SetKind::Before, c_.firstMonth - 1);
    balanceThrough(s, c_.firstMonth - 1);
    s.a[8] = opening_.wn;
    s.a[9] = opening_.ma;
  }
  void posting(StatementSet& s) const {
    start(s, SetKind::Posting, month_);
    (post_.debit() ? s.a[0] : s.a[1]) = post_.money();
    // The month's cumulative and balance amounts ride on its first set only.
    if (!monthDelivered_) balanceThrough(s, month_);
    using C = PostingCursor;
    put(s.document, post_.field(C::kNrdow, lf_.nrdow));
    put(s.identifier, post_.field(C::kFaktura, lf_.faktura));
    put(s.description, post_.field(C::kTresc, lf_.tresc));
    put(s.trans, post_.field(C::kTrans, lf_.trans));
    s.date = post_.date();
    s.journal.assign(post_.field(C::kDziennik, lf_.dziennik)).append("/").append(post_.field(C::kLp, lf_.lp));
  }
  // A field's text into the set's string: the fields are of fixed width, so
  // the string mostly holds one as long already and the bytes are copied over.
  static void put(std::string& to, std::string_view from) {
    if (to.size() != from.size()) return void(to.assign(from));
    if (!from.empty()) std::memcpy(to.data(), from.data(), from.size());
  }
  void emptyMonth(StatementSet& s, int month) const {
    start(s, SetKind::EmptyMonth, month);
    balanceThrough(s, month);
  }

  const TurnoverStatementChoice& c_;
  xbase::Area& kso_;
  ChartFields chart_;
  LineFields lf_;
  PostingCursor post_;
  int chartKonto_;
  xbase::Expression condition_;
  StatementBounds bounds_;
  std::unordered_map<std::string, bool> meets_;
  // The accounts' pictured codes, the plan asked once for each synthetic account.
  data::ShownAccounts shown_;
  bool chartLive_ = false, postLive_ = false, done_ = false;
  // The account being delivered.
  std::string account_, name_;
  bool inChart_ = false;
  MoneyPair opening_;
  std::array<MoneyPair, 15> cumulative_{};
  int month_ = 1;
  bool monthDelivered_ = false;
};

StatementWalk::StatementWalk(const TurnoverStatementChoice& c, xbase::Area& kso, xbase::Area& postings)
    : impl_(std::make_unique<Impl>(c, kso, postings)) {}
StatementWalk::~StatementWalk() = default;
bool StatementWalk::next(bool first, StatementSet& s) { return impl_->next(first, s); }
bool StatementWalk::done() const { return impl_->done_; }

// ---------------------------------------------------------------------------
// The body.

namespace {

// The value set as the grouped writer hands it on: the set itself in value
// 1; the levels' keys and the lines read it from there.
struct SetValue : eval::Object {
  StatementSet set;
  std::string className() const override { return "OIS1SET"; }
};
// The object a value holds when it is of the class, else null. Asked several
// times for every posting: the exact type, without a cast's search.
template <class T>
T* heldAs(const Value& v) {
  eval::Object* o = v.objectHere();
  return o && typeid(*o) == typeid(T) ? static_cast<T*>(o) : nullptr;
}
const StatementSet& setOf(const RecordValues& v) {
  static const StatementSet none;
  const SetValue* held = heldAs<SetValue>(v[1]);
  return held ? held->set : none;
}

// A group's sums as the writer's accumulator.
struct SumsValue : eval::Object {
  StatementSums sums;
  std::string className() const override { return "OIS1SUMS"; }
};

// OIS1SUMUJ: the set added to the level's sums (the level's own object, added
// to in place once it has one).
Value OIS1SUMUJ(const Value& acc, RecordValues& v) {
  if (SumsValue* held = heldAs<SumsValue>(acc)) {
    held->sums.add(setOf(v));
    return acc;
  }
  auto sums = std::make_shared<SumsValue>();
  sums->sums.add(setOf(v));
  return Value(eval::ObjectPtr(std::move(sums)));
}

// What a group level of the statement keys on.
enum class LevelKind { Report, Prefix, Account, AccountMonth };
struct StatementLevel {
  LevelKind kind;
  int length = 0;
};

// A group's name: the chart's, else the plan of accounts'.
std::string groupName(const std::string& key) { return SKOK_NKSO(key, SKOK_NAZ(key, "")); }

// One run of the statement: the walk and the texts of its lines.
class StatementRun {
 public:
  StatementRun(const TurnoverStatementChoice& c, xbase::Area& kso, xbase::Area& postings) : c_(c), walk_(c, kso, postings) {
    const int width = data::dlK();
    levels_.push_back({LevelKind::Report, 0});
    const std::vector<int> keys = statementLevels(c.levels, width);
    for (std::size_t i = 0; i < keys.size(); ++i)
      levels_.push_back({i + 1 == keys.size() ? LevelKind::AccountMonth
                         : keys[i] >= width    ? LevelKind::Account
                                               : LevelKind::Prefix,
                         keys[i]});
  }

  const std::vector<StatementLevel>& levels() const { return levels_; }

  bool OIS1SKIPER(bool first, RecordValues& v) {
    // The writer keeps the values of the set before (its footers read them):
    // the set is written into a held object nobody else holds any more.
    std::shared_ptr<SetValue>& held = sets_[0].use_count() == 1 ? sets_[0] : sets_[1];
    if (held.use_count() != 1) held = std::make_shared<SetValue>();
    if (!walk_.next(first, held->set)) return false;
    v[1] = Value(eval::ObjectPtr(held));
    return true;
  }

  // The detail line of a posting.
  Value line(RecordValues& v) const {
    const StatementSet& s = setOf(v);
    if (s.kind != SetKind::Posting) return Value();
    std::string l;
    l.reserve(kStatementWidth + s.identifier.size() + s.description.size());
    // A text cut or padded to its column.
    auto padded = [&l](const std::string& t, std::size_t width) {
      l.append(t, 0, width);
      if (t.size() < width) l.append(width - t.size(), ' ');
    };
    l += s.correction() ? "KBO " : "    ";
    padded(s.journal, 10);
    padded(s.document, 11);
    padded(monthName(s.month), 8);
    padded(s.date, 9);
    l += amountText(s.a[0]);
    l += amountText(s.a[1]);
    l.append(1, ' ').append(s.identifier).append(1, ' ').append(s.description);
    l.erase(l.find_last_not_of(' ') + 1);
    return Value(std::move(l));
  }

  // OIS1HEADER: the account's line at the account level (with its opening
  // balance for the kind "O"); a prefix level's key with its name.
  Value OIS1HEADER(const StatementLevel& level, const Value& key, RecordValues& v) const {
    // A prefix without the separators of the parts it does not reach.
    if (level.kind == LevelKind::Prefix) return Value(text::rtrim(accountShown(key.text()) + " " + groupName(key.text())));
    if (level.kind != LevelKind::Account) return Value();
    const StatementSet& s = setOf(v);
    const std::string l = text::padRight(text::padRight(shown_(key.text()), 20) + s.name, 76);
    if (c_.kind != 'O') return Value(text::rtrim(l));
    return Value(l + "BILANS OTWARCIA" + moneyText(s.a[10]) + moneyText(s.a[11]));
  }

  // OIS1FOOTER: the month's line at the account-and-month level (kind "O"),
  // the group's block at the account and the prefix levels, and at the report
  // level when the mask is shorter than the first level.
  Value OIS1FOOTER(const StatementLevel& level, const Value& key, const Value& acc, RecordValues& v) const {
    const std::string k = key.text();
    // A key of a mask: not while the walk is still inside the range.
    if (k.find('?') != std::string::npos && !walk_.done()) return Value();
    std::shared_ptr<SumsValue> held = acc.as<SumsValue>();
    const StatementSums sums = held ? held->sums : StatementSums{};
    switch (level.kind) {
      case LevelKind::AccountMonth: {
        const int m = setOf(v).month;
        if (c_.kind != 'O' || m < c_.firstMonth || m > c_.lastMonth) return Value();
        return Value(monthLine(text::padLeft(monthName(m), 7, '0'), sums, m));
      }
      case LevelKind::Report:
        if (int(c_.mask.size()) >= levels_[1].length) return Value();
        return block(labelOf(c_.mask.empty() ? "" : accountShown(c_.mask), c_.names ? groupName(c_.mask) : ""), sums);
      case LevelKind::Prefix:
        return block(labelOf(accountShown(k), c_.names ? groupName(k) : ""), sums);
      case LevelKind::Account:
        return block(labelOf(shown_.shown(k), setOf(v).name), sums);
    }
    return Value();
  }

  Value titles(const std::string& title) const {
    std::vector<Value> t{Value(title), Value(periodTitle())};
    std::string range;
    if (!c_.mask.empty()) range += "Grupa kont:" + K2S(c_.mask) + "  " + groupName(c_.mask) + "  ";
    if (!c_.from.empty()) range += "Od konta:" + c_.from + "  ";
    if (!c_.to.empty()) range += "Do konta:" + c_.to + "  ";
    if (!range.empty()) t.emplace_back(range);
    return lines(std::move(t));
  }
  std::string periodTitle() const {
    if (c_.firstMonth == c_.lastMonth) return "ZA MIESIĄC: "_cp + monthName(c_.firstMonth);
    return "OD MIESIĄCA: "_cp + monthName(c_.firstMonth) + " DO MIESIĄCA: "_cp + monthName(c_.lastMonth);
  }

  static Value columnHeader() {
    return lines({Value("SYMBOL KONTA        NAZWA KONTA                                                                  "
                        "SALDO WINIEN          SALDO MA"),
                  Value("    DZIENNIK  DOWÓD  RRRR/MM DATA KS.      OBROTY WINIEN         OBROTY MA IDENTYFIKATOR  TREŚĆ"_cp),
                  Value(std::string(kStatementWidth, '-'))});
  }

 private:
  const std::string& monthName(int month) const {
    if (month < 0 || month >= int(months_.size())) return periods_(data::periodDigits(month));
    const std::string*& name = months_[std::size_t(month)];
    if (!name) name = &periods_(data::periodDigits(month));
    return *name;
  }
  // An amount's text; nought (half the amounts of the posting lines) made once a run.
  const std::string& amountText(Money m) const {
    if (m.zero()) {
      if (!zeroMade_) zero_ = moneyText(Money{}), zeroMade_ = true;
      return zero_;
    }
    moneyText(amount_, m);
    return amount_;
  }
  // A key and its name (when it has one).
  static std::string labelOf(const std::string& key, const std::string& name) {
    return name.empty() ? key : key + " " + name;
  }

  // "RAZEM m-c " + month, the month's turnover and its balance.
  static std::string monthLine(const std::string& month, const StatementSums& s, int m) {
    return "RAZEM m-c "_cp + month + std::string(21, ' ') + moneyText(s.turnover(m).wn) + moneyText(s.turnover(m).ma) +
           std::string(17, ' ') + moneyText(s.balance(m).wn) + moneyText(s.balance(m).ma);
  }
  // A group's block: its opening balance, its months, the period, the earlier
  // and the cumulative turnover with the closing balance.
  Value block(const std::string& label, const StatementSums& s) const {
    std::vector<Value> out;
    out.emplace_back(text::padRight(text::trim(label + " RAZEM"), 76) + "BILANS OTWARCIA" + moneyText(s.opening().wn) +
                     moneyText(s.opening().ma));
    for (int m = c_.firstMonth; m <= c_.lastMonth; ++m) out.emplace_back(monthLine(monthName(m), s, m));
    const MoneyPair period = s.period(c_.firstMonth, c_.lastMonth), before = s.before(c_.firstMonth),
                    cumulative = s.cumulative(c_.lastMonth), closing = s.balance(c_.lastMonth);
    out.emplace_back("RAZEM " + std::string(32, ' ') + moneyText(period.wn) + moneyText(period.ma));
    out.emplace_back("OBROTY POPRZEDNIE Z BO" + std::string(16, ' ') + moneyText(before.wn) + moneyText(before.ma));
    out.emplace_back("OBROTY NARASTAJĄCE Z BO"_cp + std::string(15, ' ') + moneyText(cumulative.wn) +
                     moneyText(cumulative.ma) + std::string(17, ' ') + moneyText(closing.wn) + moneyText(closing.ma));
    return lines(std::move(out));
  }

  const TurnoverStatementChoice& c_;
  StatementWalk walk_;
  std::shared_ptr<SetValue> sets_[2] = {std::make_shared<SetValue>(), std::make_shared<SetValue>()};
  std::vector<StatementLevel> levels_;
  mutable PeriodNames periods_;
  // The accounts' codes as the headers and sums show them.
  mutable data::ShownAccounts shown_;
  mutable std::array<const std::string*, 15> months_{};
  mutable std::string zero_, amount_;
  mutable bool zeroMade_ = false;
};

}  // namespace

StatementAreas::StatementAreas()
    : kso_(xbase::workspace().find("KSO")), postings_(xbase::workspace().find("OBROTY")) {
  if (!open()) return;
  xbase::Area* both[2] = {kso_, postings_};
  for (int i = 0; i < 2; ++i) {
    orders_[i] = both[i]->order();
    records_[i] = both[i]->recno();
    both[i]->setOrder(1);  // the account (and for the postings month, booking date, journal, line number)
  }
}

StatementAreas::~StatementAreas() {
  if (!open()) return;
  xbase::Area* both[2] = {kso_, postings_};
  for (int i = 0; i < 2; ++i) {
    both[i]->setOrder(orders_[i]);
    both[i]->goTo(records_[i]);
  }
}

TurnoverStatementChoice choiceOfCode(const std::string& codeText) {
  const std::string code = eval::upper(text::trim(codeText));
  TurnoverStatementChoice c;
  c.table = !code.empty() && code[0] == 'R' ? kYearTable : kMonthTable;
  c.kind = code.size() > 1 ? code[1] : ' ';
  return c;
}

double OBROTYISALDA(const TurnoverStatementChoice& choice, const std::string& title, bool preview) {
  eval::ProcFrame frame("OBROTYISALDA");
  StatementAreas areas;
  if (!areas.open()) return 0;
  xbase::Area* kso = &areas.kso();
  xbase::Area* postings = &areas.postings();
  auto c = std::make_shared<TurnoverStatementChoice>(choice);
  auto run = std::make_shared<StatementRun>(*c, *kso, *postings);
  output::GroupedReport r;
  // The run reads the choice it was made with: both live as long as the report.
  r.source = [c, run](bool first, RecordValues& v) { return run->OIS1SKIPER(first, v); };
  r.detail = [run](const Value&, RecordValues& v) { return run->line(v); };
  for (const StatementLevel& l : run->levels()) {
    output::GroupLevel g;
    g.key = [l, c](const Value&, RecordValues& v) {
      switch (l.kind) {
        case LevelKind::Report: return Value(c->mask);
        case LevelKind::AccountMonth: {
          // Asked at every set: the month's two digits laid after the account.
          const StatementSet& s = setOf(v);
          std::string k;
          k.reserve(s.account.size() + 2);
          k.append(s.account).append(data::periodDigits(s.month));
          return Value(std::move(k));
        }
        default: break;
      }
      const std::string& a = setOf(v).account;
      return Value(std::string_view(a).substr(0, std::min(a.size(), std::size_t(l.length))));
    };
    g.header = [run, l](const Value& key, RecordValues& v) { return run->OIS1HEADER(l, key, v); };
    g.footer = [run, l](const Value& key, const Value& acc, RecordValues& v) { return run->OIS1FOOTER(l, key, acc, v); };
    g.accumulate = &OIS1SUMUJ;
    r.levels.push_back(std::move(g));
  }
  r.titles = [run, title](RecordValues&) { return run->titles(title); };
  r.columnHeader = [](int, RecordValues&) { return StatementRun::columnHeader(); };
  r.width = kStatementWidth;
  xbase::Area::Scan scanChart(*kso);
  xbase::Area::Scan scanPostings(*postings);
  return runGrouped(r, preview);
}

// ---------------------------------------------------------------------------
// The entry.

namespace {

// A table of the statement opened unless it is open already.
bool openUnlessOpen(const char* alias, const std::function<bool()>& opener) {
  return xbase::workspace().find(alias) || opener();
}

}  // namespace

bool openStatementTables(int table, bool trial) {
  return openUnlessOpen("DEFPLK", [] { return data::OPENDEFP(); }) &&
         openUnlessOpen("OBROTY",
                        [&] {
                          return table == kMonthTable ? data::OPENOM("OBROTY", {}, dataFolder(trial))
                                                      : data::OPENOR("OBROTY");
                        }) &&
         openUnlessOpen("KSO", [trial] { return data::OPENKSO(false, std::nullopt, "H", trial); });
}

void FKW_ZMM(bool trial, const std::string& codeText) {
  eval::ProcFrame frame("FKW_ZMM");
  os::ScopeGuard closeAll([] { data::DBCLOSEANY(); });
  if (!data::OPENKSO(false, std::nullopt, "H", trial)) return;
  TurnoverStatementChoice c = choiceOfCode(codeText);
  const std::optional<StatementRange> range = TRANSLWEWTE(c.table);
  if (!range) return;
  GroupWalk g = groupWalk();
  g.group = range->group;
  g.from = range->from;
  g.to = range->to;
  g.condition = ".t.";
  setGroupWalk(g);
  eval::PrivateScope vars;
  vars.declare("IL", Value(double(range->group.size()), -1, 0));
  bool names = true;
  const std::optional<Levels> levels = SPRSTK0(&names);
  if (!levels) return;
  if (!range->group.empty()) USTWARUN("konto");
  g = groupWalk();
  c.from = range->from;
  c.to = range->to;
  c.mask = g.group;
  c.condition = g.condition;
  c.levels = *levels;
  c.names = names;
  if (c.table == kYearTable) {
    c.firstMonth = std::max(1, std::atoi(periodOfMonth(range->firstMonth).c_str()));
    c.lastMonth = std::max(c.firstMonth, std::atoi(periodOfMonth(range->lastMonth).c_str()));
  } else {
    c.firstMonth = c.lastMonth = std::clamp(std::atoi(data::memmm().c_str()) + range->n - 1, 1, 14);
  }
  ui::KOMENT("Proszę czekać..."_cp);
  const std::string kind = c.kind == 'S' ? "ZBIORCZE" : "";
  const std::string period = c.table == kMonthTable ? "MIESIĘCZNE"_cp : "ROCZNE";
  if (!openStatementTables(c.table, trial)) return;
  data::RAMKA(kind + " OBROTY I SALDA " + period);
  console::boxSingle(4, 44, 22, 79);
  const std::string title = "ZESTAWIENIE " + kind + " OBROTÓW I SALD "_cp + period;
  runContract([c, title](bool preview) { return OBROTYISALDA(c, title, preview); });
}

namespace {

void fkwZmmFn(bool trial, const std::string& code) { FKW_ZMM(trial, code); }
Value translwewteFn(double table) {
  std::optional<StatementRange> r = TRANSLWEWTE(int(table));
  if (!r) return Value(false);
  if (int(table) == kYearTable)
    return Value::array({Value(r->from), Value(r->to), Value(r->group), Value(r->firstMonth), Value(r->lastMonth)});
  return Value::array({Value(r->from), Value(r->to), Value(r->group), Value(double(r->n), -1, 0),
                       Value(double(r->n), -1, 0)});
}
void ustwarunFn(const std::string& field) { USTWARUN(field); }
std::string next1stringFn(const std::string& t) { return NEXT1STRING(t); }
Value sumsaldaFn(double month, const std::string& account) {
  const MoneyPair p = SUMSALDA(int(month), account);
  return Value::array({Value(p.wn.number()), Value(p.ma.number())});
}
bool zerowarFn(const Value& amounts) {
  if (!amounts.isArray()) return false;
  for (const Value& a : amounts.array()->items)
    if (!a.isNumber() || a.number() != 0) return false;
  return true;
}

constexpr eval::FnRow kStatementFunctions[] = {
    {"FKW_ZMM", eval::typed<&fkwZmmFn>},       {"TRANSLWEWTE", eval::typed<&translwewteFn>},
    {"USTWARUN", eval::typed<&ustwarunFn>},    {"NEXT1STRING", eval::typed<&next1stringFn>},
    {"SUMSALDA", eval::typed<&sumsaldaFn>},    {"ZEROWAR", eval::typed<&zerowarFn>},
};

}  // namespace

void registerTurnoverStatementFunctions() { eval::registerFunctions(kStatementFunctions); }

}  // namespace zux::reports
