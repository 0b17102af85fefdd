/*
 * Turns a report form's choices into condition texts the evaluator can run, formats amounts for
 * columns, looks up account names, writes opening balances and walks a table group by group. Masks
 * and months become expressions kept as text; the group walk compiles such a text and tests it
 * record by record. An amount goes first through a fixed picture, then through grouping of its
 * digits where the picture is too narrow and the column may widen. The last range dialog's values
 * are kept per thread, while the group walk keeps its state in S_ variables, which must be set
 * before its first step.
 */
#include "reports/selection.hpp"

#include "reports/document_lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <typeinfo>

#include "accounts/structure.hpp"
#include "data/areas.hpp"
#include "data/globals.hpp"
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "reports/document_lines.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/module.hpp"
#include "platform/console/console.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"

namespace zux::reports {

using eval::Value;
using namespace zux::literals;

// The reference is to the calling thread's own object: what a dialog stores is seen by later calls
// on the same thread, and another thread starts with the defaults.
AccountRange& accountRange() {
  // Per thread: a register window's printout (the settlements register prints
  // from its own thread) never reads or overwrites another thread's range.
  thread_local AccountRange range;
  return range;
}

// Any letter other than "B" and "P", the blank and an empty text included, ranks as 1.
int kindOrder(std::string_view kind) {
  if (kind == "B") return 3;
  if (kind == "P") return 5;
  return 1;
}

// ---------------------------------------------------------------------------
// Account masks.

namespace {

// "SUBSTR(field,position,length)==literal": the account's characters at their
// own positions compared exactly.
std::string substrEquals(std::string_view field, std::size_t position, std::string_view part) {
  return "SUBSTR(" + std::string(field) + "," + std::to_string(position) + "," + std::to_string(part.size()) +
         ")==" + eval::literal(part);
}

}  // namespace

std::string maskCondition(std::string_view mask, std::string_view field) {
  std::string rest = text::trim(std::string(mask));
  if (rest.empty()) return ".T.";
  std::string condition;
  auto add = [&](std::string term) { condition += (condition.empty() ? "" : ".and.") + term; };
  std::size_t counter = 0;
  while (!rest.empty()) {
    std::size_t q = rest.find('?');
    if (q == std::string::npos) {
      add(substrEquals(field, counter + 1, rest));
      break;
    }
    if (q > 0) add(substrEquals(field, counter + 1, std::string_view(rest).substr(0, q)));
    // The counter holds the mask characters already consumed, the "?" included, so counter + 1 is
    // the 1-based field position of what is left in rest. It has to grow by as much as the erase
    // removes.
    counter += q + 1;
    rest.erase(0, q + 1);
  }
  // A mask made of "?" alone adds no term and so accepts every account, as an empty one does.
  return condition.empty() ? ".T." : condition;
}

std::string GRUPAKONT() { return maskCondition(accountRange().group); }

// ---------------------------------------------------------------------------
// Money pictures.

bool withGrosze() {
  // A fiscal year starting in 1994 reads MEMGR, one starting in 1995 reads MEMGRDEN. A variable
  // that is missing counts as whole units.
  const char* name = data::fiscalStart().year < 1995 ? "MEMGR" : "MEMGRDEN";
  std::string flag = data::globals::text(name).value_or("");
  return flag == "T" || flag == "t";
}

namespace {

std::string standardPicture(bool grosze) { return grosze ? "999,999,999,999.99" : " 99999,999,999,999"; }

// Books kept in whole units print whole amounts whole; an amount that has
// grosze all the same (booked before the switch, or brought in by another
// module) keeps them, so that no printout shows a figure other than the
// journal's. The pictures with grosze are as wide as the whole ones.
bool groszeFor(int64_t grosze) { return grosze % 100 != 0 || withGrosze(); }
// Rounded before the conversion, because a cast alone cuts: 0.29 * 100 is slightly below 29 in a
// double and would become 28.
bool groszeFor(double amount) { return groszeFor(static_cast<int64_t>(std::llround(amount * 100))); }

std::string formatted(double amount, std::string_view picture) { return eval::transform(Value(amount), picture); }

}  // namespace

namespace {

// The widened form: the digits grouped by thousands as the standard picture
// groups them, right-aligned to its width at least.
std::string widened(bool negative, std::string whole, const std::string& fraction, std::size_t standardWidth,
                    char thousands = ',') {
  // Separators go in from the right, so an insertion does not move the places still to come:
  // "1234567" becomes "1234,567" and then "1,234,567". Three digits or fewer stay as they are.
  for (std::size_t i = whole.size(); i > 3; i -= 3) whole.insert(i - 3, 1, thousands);
  std::string wide = (negative ? "-" : "") + whole + fraction;
  // The comparison comes before the subtraction because the sizes are unsigned; a text wider than
  // the standard gets no blanks and is not cut.
  return std::string(standardWidth > wide.size() ? standardWidth - wide.size() : 0, ' ') + wide;
}

// Below this many grosze a double holds every amount to the grosz, so the
// picture formats it exactly.
constexpr int64_t kExactInDouble = 1000000000000000;  // 10^15

}  // namespace

// Tries the standard picture first; asterisks in its result show that the amount did not fit. With
// Widen the amount is then formatted again with 24 digits before the point, and widened groups the
// digits.
std::string money(double amount, MoneyOverflow overflow) {
  const bool grosze = groszeFor(amount);
  const std::string standard = standardPicture(grosze);
  std::string text = formatted(amount, standard);
  if (overflow == MoneyOverflow::Asterisks || text.find('*') == std::string::npos) return text;
  // The same rounding from a picture wide enough for any amount a sum can
  // reach, then the thousands separators of the standard picture.
  std::string plain = text::trim(formatted(amount, std::string(24, '9') + (grosze ? ".99" : "")));
  // Where even the wide picture does not fit, the asterisks of the standard one are returned.
  if (plain.find('*') != std::string::npos) return text;
  const bool negative = plain.front() == '-';
  // The sign is taken off so that the grouping counts digits alone; widened puts it back in front.
  if (negative) plain.erase(0, 1);
  // The index where ".99" begins: "1234567890123.45" has 16 characters, so the whole part is the
  // first 13. Without grosze the fraction is empty.
  const std::size_t point = grosze ? plain.size() - 3 : plain.size();
  return widened(negative, plain.substr(0, point), plain.substr(point), standard.size());
}

namespace {

// The standard picture laid from the grosze as the picture lays them (a long
// printout formats several amounts a line): false for an amount too wide for
// it or past what a double holds to the grosz.
bool laidStandard(std::string& out, xbase::Money amount) {
  const int64_t g = amount.grosze();
  if (g <= -kExactInDouble || g >= kExactInDouble) return false;
  // Both formats are built from their pictures on first use and kept, so a long printout does not
  // work through a picture for each amount.
  static const AmountFormat laidGrosze = AmountFormat::of(standardPicture(true));
  static const AmountFormat laidWhole = AmountFormat::of(standardPicture(false));
  return (groszeFor(g) ? laidGrosze : laidWhole).laid(out, amount);
}

}  // namespace

// Three routes give the text: the laid format for amounts it can hold, the double form for those
// too wide for it but below 10^15 grosze, and the digits of the integer itself beyond that, where
// a double could lose a grosz.
std::string money(xbase::Money amount, MoneyOverflow overflow) {
  const int64_t g = amount.grosze();
  if (g > -kExactInDouble && g < kExactInDouble) {
    // An amount too wide for the laid picture through the picture.
    std::string out;
    if (laidStandard(out, amount)) return out;
    return money(amount.number(), overflow);
  }
  const bool grosze = groszeFor(g);
  const std::string standard = standardPicture(grosze);
  if (overflow == MoneyOverflow::Asterisks) return formatted(amount.number(), standard);
  // Wider than a double holds to the grosz: the digits from the grosze
  // themselves; whole units round half away from zero as the picture does.
  const uint64_t a = g < 0 ? uint64_t(0) - uint64_t(g) : uint64_t(g);
  if (!grosze) return widened(g < 0, std::to_string((a + 50) / 100), "", standard.size());
  char cents[8];
  // Two digits with a leading zero, so 5 grosze print as ".05" and not ".5".
  std::snprintf(cents, sizeof cents, ".%02u", unsigned(a % 100));
  return widened(g < 0, std::to_string(a / 100), cents, standard.size());
}

std::string europeanMoney(xbase::Money amount, const std::string& picture) {
  const int64_t g = amount.grosze();
  // Formatted even for an amount whose text will be dropped, since the length of the result gives
  // the column width that widened pads to below.
  std::string text = formatted(amount.number(), picture);
  if (g > -kExactInDouble && g < kExactInDouble && text.find('*') == std::string::npos) return text;
  // Wider than the picture holds: the digits from the grosze themselves, as
  // many decimals as the picture has, whole units rounded half away from zero.
  const std::size_t point = picture.rfind('.');
  // The last point counts as the decimal one only if a "9" follows it. The picture is searched for
  // "." although the output has ",", because @E swaps the two signs when formatting.
  const bool cents = point != std::string::npos && picture.find('9', point) != std::string::npos;
  const uint64_t a = g < 0 ? uint64_t(0) - uint64_t(g) : uint64_t(g);
  // Adding 50 before the division rounds to the nearest unit: 12350 grosze give 124, 12349 give
  // 123. It works on the magnitude, so -12350 gives -124.
  if (!cents) return widened(g < 0, std::to_string((a + 50) / 100), "", text.size(), '.');
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ",%02u", unsigned(a % 100));
  return widened(g < 0, std::to_string(a / 100), fraction, text.size(), '.');
}

std::string N2STR(double amount) { return money(amount, MoneyOverflow::Asterisks); }

std::string moneyText(double amount) { return money(amount, MoneyOverflow::Widen); }
std::string moneyText(xbase::Money amount) { return money(amount, MoneyOverflow::Widen); }
void moneyText(std::string& out, xbase::Money amount) {
  // On success laidStandard has filled out directly; otherwise the text is replaced by the widened
  // one, with no asterisks for an amount that is merely too wide.
  if (!laidStandard(out, amount)) out = money(amount, MoneyOverflow::Widen);
}

namespace {
// The sums a value holds, or null. Asked for each posting of a long report: the
// exact type, without a cast's search.
MoneySums* heldSums(const eval::ObjectPtr& held) {
  // MoneySums is final, so comparing the exact type misses no derived one. The pointer is
  // borrowed: it stays good only while something owns the object.
  return held && typeid(*held) == typeid(MoneySums) ? static_cast<MoneySums*>(held.get()) : nullptr;
}
}  // namespace

std::vector<xbase::Money> moneySums(const eval::Value& acc, std::size_t count) {
  std::vector<xbase::Money> s;
  if (acc.isObject())
    if (const MoneySums* held = heldSums(acc.object())) s = held->sums;
  // Brings the copy to exactly count sums: missing ones are added as zero, those past count are
  // dropped. A value that holds no sums gives zeros throughout.
  s.resize(count);
  return s;
}
xbase::Money moneySum(const eval::Value& acc, std::size_t i) {
  const MoneySums* held = acc.isObject() ? heldSums(acc.object()) : nullptr;
  return held && i < held->sums.size() ? held->sums[i] : xbase::Money();
}
// Adds in place when the accumulator alone owns its sums, else into a fresh copy. If amounts holds
// no sums, nothing is added, though the result may still be a new value of count sums.
eval::Value addedSums(const eval::Value& acc, const eval::Value& amounts, std::size_t count) {
  const eval::ObjectPtr add = amounts.isObject() ? amounts.object() : nullptr;
  const MoneySums* from = heldSums(add);
  if (acc.isObject()) {
    // This copy of the pointer is itself an owner, which is why the test below expects 2. One more
    // copy taken in this function would send every addition to the slower path.
    const eval::ObjectPtr held = acc.object();
    // Two owners: the accumulator and `held` here. A copy kept elsewhere (or the
    // amounts themselves) must not change.
    if (MoneySums* sums = heldSums(held); sums && held.use_count() == 2 && held != add) {
      // Grows but does not shrink: sums past count stay in the accumulator here, while the copying
      // path below returns exactly count of them.
      if (sums->sums.size() < count) sums->sums.resize(count);
      // Stops at the shorter of count and the added sums: with count 3 and two sums to add, the
      // third keeps its value. The test of from also covers amounts without sums.
      for (std::size_t i = 0; from && i < count && i < from->sums.size(); ++i) sums->sums[i] += from->sums[i];
      return acc;
    }
  }
  std::vector<xbase::Money> s = moneySums(acc, count);
  for (std::size_t i = 0; from && i < count && i < from->sums.size(); ++i) s[i] += from->sums[i];
  return moneySumsValue(std::move(s));
}
// As above, but the span owns no value object, so there is no second pointer to compare with; its
// size serves as the count.
eval::Value addedSums(const eval::Value& acc, std::span<const xbase::Money> amounts) {
  if (acc.isObject()) {
    const eval::ObjectPtr held = acc.object();
    // Two owners: the accumulator and `held` here.
    if (MoneySums* sums = heldSums(held); sums && held.use_count() == 2) {
      if (sums->sums.size() < amounts.size()) sums->sums.resize(amounts.size());
      for (std::size_t i = 0; i < amounts.size(); ++i) sums->sums[i] += amounts[i];
      return acc;
    }
  }
  std::vector<xbase::Money> s = moneySums(acc, amounts.size());
  for (std::size_t i = 0; i < amounts.size(); ++i) s[i] += amounts[i];
  return moneySumsValue(std::move(s));
}
eval::Value moneySumsValue(std::vector<xbase::Money> sums) {
  auto held = std::make_shared<MoneySums>();
  held->sums = std::move(sums);
  return eval::Value(eval::ObjectPtr(std::move(held)));
}
// Unlike addedSums this does not look at the number of owners: any other value holding the same
// object sees the new sum too, so an accumulator passed here must not be shared.
eval::Value addedToSums(const eval::Value& acc, xbase::Money amount) {
  if (acc.isObject()) {
    if (MoneySums* held = heldSums(acc.object())) {
      auto& sums = held->sums;
      // Sums made from an empty vector have no element 0 to add to.
      if (sums.empty()) sums.resize(1);
      sums[0] += amount;
      return acc;
    }
  }
  return moneySumsValue({amount});
}

// Both pictures are 17 characters, one fewer than the standard ones, so a column keeps its width
// in either case. There is no widening: an amount that does not fit becomes asterisks.
std::string N2STR_KROT(double amount) {
  return formatted(amount, groszeFor(amount) ? "999999,999,999.99" : "99999,999,999,999");
}

// Prints grosze whatever the fiscal year's setting, in 16 characters; the largest amount it holds
// is 9,999,999,999.99.
std::string N2DEN(double amount) { return formatted(amount, "9,999,999,999.99"); }

namespace {

std::string widthPicture(int width, const std::string& c, bool grosze) {
  // The ending takes 4 characters or 1 and the fill the rest: width 10 with grosze gives six fill
  // characters and "9.99". A width below the ending's still gets the whole ending.
  int repeat = std::max(0, width - (grosze ? 4 : 1));
  std::string picture;
  for (int i = 0; i < repeat; ++i) picture += c;
  return picture + (grosze ? "9.99" : "9");
}

}  // namespace

std::string UST_PICT(std::optional<int> width, std::optional<std::string> fill, bool standard) {
  bool grosze = withGrosze();
  // The standard flag wins over a width. Otherwise the first character of the fill is used, and an
  // empty fill counts as none.
  if (standard || !width) return standardPicture(grosze);
  return widthPicture(*width, fill && !fill->empty() ? fill->substr(0, 1) : std::string("9"), grosze);
}

std::string amountPictureFor(xbase::Money amount, int width) { return widthPicture(width, "9", groszeFor(amount.grosze())); }

// ---------------------------------------------------------------------------
// Account names and opening balances.

std::string K2S(const std::string& account) { return data::AccountCode::stored(account).pictured(); }

namespace {

// The trimmed NAZWA of the record of `area` whose trimmed KONTO is the account.
std::optional<std::string> nameIn(xbase::Area& a, const std::string& account) {
  std::string code = text::trim(account);
  // An empty code is a prefix of every key, so the loop below would not stop at the end of a group
  // but run on looking for a blank account.
  if (code.empty()) return std::nullopt;
  data::SavedArea saved{a.number(), a.recno(), a.order()};
  // Runs on every way out, an error included. The order is put back before the record, so that the
  // record is the last thing positioned.
  os::ScopeGuard back([&] {
    a.setOrder(saved.order);
    a.goTo(saved.recno);
  });
  a.setOrder(1);
  int konto = a.fieldPos("KONTO"), nazwa = a.fieldPos("NAZWA");
  if (!konto || !nazwa || !a.seek(Value(code), true)) return std::nullopt;
  // The seek can land on a longer account with the same beginning, so the trimmed keys are
  // compared in full. Looking for "201" among "201-01", "201-02" and "202" passes the first two
  // and stops at the third without a name. This relies on order 1 running by KONTO.
  for (; !a.eof(); a.skip()) {
    std::string key = text::trim(a.get(konto).text());
    if (key == code) return text::trim(a.get(nazwa).text());
    if (key.compare(0, code.size(), code) != 0) break;
  }
  return std::nullopt;
}

}  // namespace

// The default is for an account not found or a table not open; a record found with a blank name
// gives an empty text. The table is not opened here, as SKOK_NAZ does with its own.
std::string SKOK_NKSO(const std::string& account, const std::string& fallback) {
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (!kso || !kso->used()) return fallback;
  return nameIn(*kso, account).value_or(fallback);
}

std::string SKOK_NAZ(const std::string& account, const std::string& fallback) {
  data::SavedArea caller = data::SAREA();
  os::ScopeGuard back([&] { data::RAREA(caller); });
  xbase::Area* plan = xbase::workspace().find("DEFPLK");
  if (!plan || !plan->used()) {
    if (!data::OPENDEFP()) return fallback;
    // Looked up again, since the earlier pointer was null or belonged to an area with no table in
    // it.
    plan = xbase::workspace().find("DEFPLK");
    if (!plan) return fallback;
  }
  return nameIn(*plan, account).value_or(fallback);
}

// Works on the selected area's current record. For -150 BOMA becomes 150, and BOWN becomes 0 with
// clearOther or keeps its value without.
bool PISZ_BO(double balance, bool clearOther) {
  if (!data::LOCKFILE()) return false;
  xbase::Area& a = xbase::workspace().area();
  // Set up after the lock is obtained, so a failed lock is not released; it runs after the commit,
  // so the record is written out before others can lock the table.
  os::ScopeGuard unlock([&a] { a.unlock(); });
  Value zero(0.0);
  if (balance > 0) {
    a.put("BOWN", Value(balance));
    if (clearOther) a.put("BOMA", zero);
  } else if (balance < 0) {
    a.put("BOMA", Value(-balance));
    if (clearOther) a.put("BOWN", zero);
  } else {
    // A zero balance is written to BOWN; without clearOther an amount already in BOMA stays.
    a.put("BOWN", zero);
    if (clearOther) a.put("BOMA", zero);
  }
  a.commit();
  return true;
}

OpeningBalanceWrite ROB_BO(double balance) {
  xbase::Workspace& ws = xbase::workspace();
  OpeningBalanceWrite r;
  r.previousArea = ws.current();
  // In place before the selection changes, so the caller's area returns even when the KSO alias
  // raises an error.
  os::ScopeGuard back([&] { ws.select(r.previousArea); });
  if (!ws.select("KSO")) eval::evaluate("KSO->KONTO");  // the standard "no such alias" error
  r.written = PISZ_BO(balance, true);
  return r;
}

int IL_PODZK() {
  int dlK = data::dlK(), n = 0;
  for (int i = 1; i <= 5; ++i) {
    // A missing variable counts as 0 and so as shorter than any positive DL_K; a position equal to
    // DL_K is not counted.
    double k = data::globals::number("MEMK" + std::to_string(i)).value_or(0);
    if (k < dlK) ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Control levels.

void SORTPROC(Levels& levels) { std::sort(levels.begin(), levels.end(), std::greater<int>()); }

namespace {
const std::string kBadLevels = "Błędnie podane stopnie kontroli!"_cp;
}

// The checks run from the level itself to its neighbours: range, unused, group length, then
// repetition. A zero passes before the comparison, so several levels may be unused at once. The
// index must be 1 to 5.
std::optional<std::string> levelError(const Levels& levels, int index, int groupLength, bool withNames) {
  int v = levels[std::size_t(index - 1)];
  if (v < 0 || v > data::dlK()) return kBadLevels;
  if (v == 0) return std::nullopt;
  if (v < groupLength) return "Ilość znaków stopni kontroli;jest mniejsza od ilości znaków grupy kont"_cp;
  int last = withNames ? 5 : 4;
  // Only later levels are compared, so a clash is reported from its earlier side. With 3, 5, 3, 0,
  // 0 level 1 is refused for level 3, while level 3 itself passes.
  for (int j = index + 1; j <= last; ++j)
    if (levels[std::size_t(j - 1)] == v) return "Stopień kontroli pokrywa się ze stopniem "_cp + std::to_string(j);
  return std::nullopt;
}

std::optional<std::string> levelsError(const Levels& levels) {
  if (std::all_of(levels.begin(), levels.end(), [](int v) { return v == 0; })) return kBadLevels;
  return std::nullopt;
}

std::optional<Levels> SPRSTK0(bool* names) {
  // Shared ownership, because the field blocks and the check capture it: all of them work on the
  // same five numbers, which live as long as any block does.
  auto levels = std::make_shared<Levels>();
  for (std::size_t i = 0; i < 5; ++i)
    (*levels)[i] = int(data::globals::number("MEMSK" + std::to_string(i + 1)).value_or(0));
  const int group = int(data::globals::number("IL").value_or(0));
  const bool withNames = names != nullptr;
  // The check box works on its own copy, so the caller's flag is untouched when the dialog is left
  // with Esc.
  auto namesSlot = std::make_shared<bool>(names && *names);
  const std::string first = "Podaj stopnie kontroli    1: ";
  // Refuses the field's level with the message; the field keeps the focus.
  auto refused = [levels, group, withNames](int index) {
    std::optional<std::string> message = levelError(*levels, index, group, withNames);
    if (message) ui::alert(*message);
    return message.has_value();
  };
  std::vector<Value> gets;
  for (int i = 0; i < 5; ++i) {
    auto block = eval::makeBlock([levels, i](eval::Args& a) {
      // Called with a number the block stores it, called without one it just reads; both return
      // the current level.
      int& level = (*levels)[std::size_t(i)];
      if (a.size() > 0 && a[0].isNumber()) level = int(a[0].number());
      return Value(double(level), 2, 0);
    });
    // The first prompt is 29 characters, so the later ones start at column 26 and their "2: "
    // stands under its "1: ".
    int col = i == 0 ? 0 : int(first.size()) - 3;
    ui::BGetPtr g = ui::GETNEW(i, col, block, "sk" + std::to_string(i + 1), "99");
    ui::GETCARGOPREPARE(g, {}, i == 0 ? first : std::to_string(i + 1) + ": ");
    if (i < 4) g->postBlock = eval::makeBlock([refused, i](eval::Args&) { return Value(!refused(i + 1)); });
    gets.push_back(Value(std::static_pointer_cast<eval::Object>(g)));
  }
  if (withNames) {
    ui::ButtonSpec b;
    const std::string label = "Czy w podsumowaniach drukować nazwy? "_cp;
    b.caption = Value(eval::makeBlock(
        [namesSlot, label](eval::Args&) { return Value((*namesSlot ? "[X] " : "[ ] ") + label); }));
    b.action = eval::makeBlock([namesSlot](eval::Args&) {
      *namesSlot = !*namesSlot;
      return Value();
    });
    b.kind = ui::BT_CHECK;
    b.row = 6;
    ui::BGetPtr box = ui::BUTTONNEW(b);
    box->name = "znazwom";
    gets.push_back(Value(std::static_pointer_cast<eval::Object>(box)));
  }
  // Shows the same fields until the set is accepted, so a refused set comes back with what was
  // typed.
  for (;;) {
    ui::AlertRequest q;
    q.options = Value::array(gets);
    if (ui::alertBox(q) == 0) return std::nullopt;
    bool fine = true;
    // Checked again although each field was checked on leaving: level 1 may have passed before
    // level 3 was given the same value, and level 3 does not look back. Stops at the first
    // refusal, so one message is shown at a time.
    for (int i = 1; i <= 4 && fine; ++i) fine = !refused(i);
    if (!fine) continue;
    if (std::optional<std::string> message = levelsError(*levels)) {
      ui::alert(*message);
      continue;
    }
    break;
  }
  // Sorting a copy leaves the field order of the dialog's own levels alone.
  Levels chosen = *levels;
  SORTPROC(chosen);
  if (names) *names = *namesSlot;
  console::boxSingle(15, 26, 23, 79);
  for (std::size_t i = 0; i < 5; ++i) console::say(21, 41 + 5 * int(i), eval::strNumber(chosen[i], 2, 0));
  console::say(22, 40, "WYBRANE STOPNIE KONTROLI");
  return chosen;
}

// A level is the number of characters before a "-", neither dashes nor blanks counted. "XXX-XX-XX"
// gives 3 and 5, then zeros; the part after the last dash makes no level.
std::optional<Levels> RETSTOPNIE(const std::string& picture) {
  Levels levels{};
  int found = 0, length = 0;
  for (char c : picture) {
    if (c != '-') {
      if (c != ' ') ++length;
      continue;
    }
    if (found == 5) {
      ui::alert("Maksymalnie 5 stopni kontroli!");
      return std::nullopt;
    }
    levels[std::size_t(found++)] = length;
  }
  return levels;
}

// ---------------------------------------------------------------------------
// Months.

std::string padMonth(const std::string& yearMonth) {
  std::string t = text::trim(yearMonth);
  // Six characters with the slash fifth can hold just one month digit: "2003/4" becomes "2003/04".
  // Texts of another shape are only trimmed.
  if (t.size() == 6 && t[4] == '/') t.insert(5, "0");
  return t;
}

std::string ODMIES(const std::string& yearMonth, int shift) {
  int year = std::atoi(yearMonth.substr(0, 4).c_str());
  // A text with no month part counts as January.
  int month = yearMonth.size() > 5 ? std::atoi(yearMonth.substr(5, 2).c_str()) : 1;
  month += shift;
  // The month is set outright and not by remainder, so the shift must be a single month: "2003/12"
  // with +1 gives "2004/01", "2003/01" with -1 gives "2002/12".
  if (month > 12) month = 1, ++year;
  if (month < 1) month = 12, --year;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d/%02d", year, month);
  return buf;
}

std::string periodOfMonth(const std::string& yearMonth) {
  std::string t = padMonth(yearMonth);
  // Recognised by its length alone, ten characters, before mcfin is asked about an ordinary month.
  if (t.size() == 10) return "13";
  return data::strmcfin(data::mcfin(t, data::fiscalStart()));
}

std::string fromMonthCondition(const std::string& from) { return "FIELD->mm>='" + periodOfMonth(from) + "'"; }

std::string DORRMM(const std::string& from, const std::string& to) {
  std::string f = padMonth(from), t = padMonth(to);
  bool closing = t.size() == 10;
  std::string bound = periodOfMonth(t);
  // Otherwise the bound would be "13" itself. If the year's last month is period 12, the result is
  // mm<='12' or mm=='13'; when no last month is given, the bound stays at "13".
  if (closing && f.size() < 10) {
    if (std::optional<std::string> last = session::DAJ_OSTMC()) bound = periodOfMonth(*last);
  }
  std::string condition = "FIELD->mm<='" + bound + "'";
  // The brackets keep the .or. together when a caller joins this text to others with .and., which
  // binds tighter.
  if (closing) condition = "(" + condition + " .or. FIELD->mm=='13')";
  return condition;
}

// ---------------------------------------------------------------------------
// The older group walk.

namespace {

std::string textVar(const char* name) {
  std::optional<Value> v = eval::varValue(name);
  return v && v->isText() ? v->text() : std::string();
}

// The compiled S_WARUN, kept while its text stays the same.
bool walkCondition(const std::string& text) {
  // One condition is kept for each thread, so a walk over many records compiles once, and a
  // changed S_WARUN replaces it.
  thread_local std::string compiledText;
  thread_local eval::ExprPtr compiled;
  if (!compiled || compiledText != text) {
    compiled = eval::compile(text);
    // Stored after the compilation, so if that raises an error the kept text and expression still
    // belong together.
    compiledText = text;
  }
  return compiled->eval().logical();
}

std::string fieldText(const std::string& field) {
  Value v = eval::evaluate(field);
  return v.isText() ? v.text() : std::string();
}

enum class Start { Top, Next };

// Moves to the first record from here on (or from the seek) that satisfies the
// condition within the walk's bounds.
bool walk(Start start, bool ranged) {
  // Read on every call, so a change to the S_ variables between two steps takes effect at the next
  // one.
  GroupWalk g = groupWalk();
  xbase::Area& a = xbase::workspace().area();
  if (ranged) a.clearFilter();
  if (start == Start::Top) {
    std::string seekFrom = g.prefix;
    // Starts at the later of the two beginnings: with prefix "20" a lower bound "201" moves the
    // seek forward, while "1" leaves it at "20".
    if (ranged && text::trim(g.from) > seekFrom) seekFrom = text::trim(g.from);
    if (seekFrom.empty()) a.goTop();
    else a.seek(Value(seekFrom), true);
  } else {
    // Steps off the current record first, or the walk would find the same one again.
    a.skip();
  }
  std::string upper = text::trim(g.to);
  for (; !a.eof(); a.skip()) {
    std::string key = g.field.empty() ? std::string() : fieldText(g.field);
    // Leaves at the first key outside the group instead of skipping it, which needs the table to
    // be in the order of the field.
    if (!g.prefix.empty() && key.compare(0, g.prefix.size(), g.prefix) != 0) break;
    // The key is cut to the length of the upper bound, so "201" as the bound still takes in
    // "201-05".
    if (ranged && !upper.empty() && key.substr(0, upper.size()) > upper) break;
    if (walkCondition(g.condition)) return true;
  }
  // A walk stopped by a bound stands on a record of another group; going past the last record lets
  // callers that test for the end of the table see it.
  if (!a.eof()) {
    a.goBottom();
    a.skip();
  }
  return false;
}

}  // namespace

GroupWalk groupWalk() {
  GroupWalk g;
  g.field = textVar("S_NAZPOL");
  g.group = textVar("S_GRUP");
  g.prefix = textVar("S_POCZ");
  g.condition = textVar("S_WARUN");
  // A blank text could not be compiled as a condition, so it becomes one that accepts every
  // record.
  if (text::trim(g.condition).empty()) g.condition = ".T.";
  g.from = textVar("S_ZAK_OD");
  g.to = textVar("S_ZAK_DO");
  return g;
}

void setGroupWalk(const GroupWalk& g) {
  eval::varSet("S_NAZPOL", Value(g.field));
  eval::varSet("S_GRUP", Value(g.group));
  eval::varSet("S_POCZ", Value(g.prefix));
  eval::varSet("S_WARUN", Value(g.condition));
  eval::varSet("S_ZAK_OD", Value(g.from));
  eval::varSet("S_ZAK_DO", Value(g.to));
}

GroupMask groupMask(const std::string& mask, const std::string& field) {
  GroupMask m;
  std::string t = text::rtrim(mask);
  std::size_t last = t.find_last_not_of('?');
  m.group = last == std::string::npos ? std::string() : t.substr(0, last + 1);
  // Without a "?" find returns the largest size_t, and the minimum turns that into the whole
  // group.
  m.prefix = m.group.substr(0, std::min(m.group.find('?'), m.group.size()));
  std::string condition;
  for (std::size_t i = 0; i < m.group.size();) {
    if (m.group[i] == '?') {
      ++i;
      continue;
    }
    std::size_t end = m.group.find('?', i);
    if (end == std::string::npos) end = m.group.size();
    std::string run = m.group.substr(i, end - i);
    condition += (condition.empty() ? "" : ".and.") + ("substr (" + field + "," + std::to_string(i + 1) + "," +
                                                       std::to_string(run.size()) + ")  = " + eval::literal(run));
    i = end;
  }
  m.condition = condition.empty() ? ".t." : condition;
  return m;
}

bool TOP_GRUP() { return walk(Start::Top, false); }
bool SKIP_GRUP() { return walk(Start::Next, false); }
bool TOP_GR_Z() { return walk(Start::Top, true); }
bool SKIP_GR_Z() { return walk(Start::Next, true); }
void KON_GRUP() { setGroupWalk(GroupWalk{}); }

// ---------------------------------------------------------------------------
// The evaluator's forms.

namespace {

std::string grupakontFn() { return GRUPAKONT(); }
// Any value given as the flag, .F. included, asks for the standard picture; only nil lets the
// width count.
std::string ustPictFn(std::optional<int> width, std::optional<std::string> fill, Value flag) {
  return UST_PICT(width, fill, !flag.isNil());
}
bool piszBoFn(double balance, bool clearOther) { return PISZ_BO(balance, clearOther); }
int robBoFn(double balance) { return ROB_BO(balance).previousArea; }
// The arguments are taken by reference and written back, so the caller's five variables themselves
// end up in descending order.
Value sortprocFn(Value& a, Value& b, Value& c, Value& d, Value& e) {
  Value* v[] = {&a, &b, &c, &d, &e};
  Levels levels{};
  for (std::size_t i = 0; i < 5; ++i) levels[i] = int(v[i]->number());
  SORTPROC(levels);
  for (std::size_t i = 0; i < 5; ++i) *v[i] = Value(double(levels[i]), -1, 0);
  return Value();
}
// The list is replaced only on success; with too many levels the caller's variable keeps its
// value.
bool retstopnieFn(std::string picture, Value& list) {
  std::optional<Levels> levels = RETSTOPNIE(picture);
  if (!levels) return false;
  std::vector<Value> items;
  for (int l : *levels) items.emplace_back(double(l), -1, 0);
  list = Value::array(std::move(items));
  return true;
}
std::string pGrupFn(std::string mask, std::string field, std::optional<std::string> variable) {
  GroupMask m = groupMask(mask, field);
  if (variable && !variable->empty()) eval::varSet(*variable, Value(m.group));
  return m.condition;
}
Value konGrupFn() {
  KON_GRUP();
  return Value();
}
bool obrDowFn() { return true; }
// Takes the raw arguments because the presence of the first decides whether the check box appears;
// one that is not logical starts it unticked. Esc returns an empty array.
Value sprstk0Fn(eval::Args& a) {
  bool names = a.size() > 0 && a[0].isLogical() && a[0].logical();
  std::optional<Levels> levels = SPRSTK0(a.size() > 0 ? &names : nullptr);
  if (a.size() > 0) a.set(0, Value(names));
  std::vector<Value> items;
  if (levels)
    for (int l : *levels) items.emplace_back(double(l), -1, 0);
  return Value::array(std::move(items));
}

constexpr eval::FnRow kSelectionFunctions[] = {
    {"GRUPAKONT", eval::typed<&grupakontFn>},
    {"N2STR", eval::typed<&N2STR>},
    {"N2STR_KROT", eval::typed<&N2STR_KROT>},
    {"N2DEN", eval::typed<&N2DEN>},
    {"UST_PICT", eval::typed<&ustPictFn>},
    {"K2S", eval::typed<&K2S>},
    {"SKOK_NKSO", eval::typed<&SKOK_NKSO>},
    {"SKOK_NAZ", eval::typed<&SKOK_NAZ>},
    {"PISZ_BO", eval::typed<&piszBoFn>},
    {"ROB_BO", eval::typed<&robBoFn>},
    {"IL_PODZK", eval::typed<&IL_PODZK>},
    {"SORTPROC", eval::typed<&sortprocFn>},
    {"RETSTOPNIE", eval::typed<&retstopnieFn>},
    {"ODMIES", eval::typed<&ODMIES>},
    {"DORRMM", eval::typed<&DORRMM>},
    {"P_GRUP", eval::typed<&pGrupFn>},
    {"TOP_GRUP", eval::typed<&TOP_GRUP>},
    {"SKIP_GRUP", eval::typed<&SKIP_GRUP>},
    {"TOP_GR_Z", eval::typed<&TOP_GR_Z>},
    {"SKIP_GR_Z", eval::typed<&SKIP_GR_Z>},
    {"KON_GRUP", eval::typed<&konGrupFn>},
    {"KON_GR_Z", eval::typed<&konGrupFn>},
    {"OBR_DOW", eval::typed<&obrDowFn>},
    {"SPRSTK0", sprstk0Fn},
};

}  // namespace

// Expressions that call these names, such as a report's condition texts, need this to have run
// first.
void registerSelectionFunctions() { eval::registerFunctions(kSelectionFunctions); }

}  // namespace zux::reports
