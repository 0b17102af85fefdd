/*
 * Turns the stored fields of a table's record into the texts that reports print, and supplies the
 * range tests, month and user titles and form fields that go with them. LineFields looks the field
 * positions up once per area; helpers such as debitLine then read the current record through
 * rawField, where a position not above 0 counts as an empty field. Amounts have two paths:
 * AmountFormat checks a picture once and lays amounts out by integer digits, and whatever it
 * refuses goes to the slower amountIn. LineAccounts and PeriodNames keep the answers they have
 * worked out, and the form blocks read their slots when they run, not when they are built.
 */
#include "reports/document_lines.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "data/globals.hpp"
#include "data/periods.hpp"
#include "fintools/balances.hpp"
#include "fintools/forms.hpp"
#include "fintools/packages.hpp"
#include "reports/selection.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/dbf.hpp"
#include "ui/alert.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace forms = data::forms;

LineFields::LineFields(xbase::Area& a)
    : nrdow(a.fieldPos("NRDOW")),
      nrPoz(a.fieldPos("NR_POZ")),
      kolPoz(a.fieldPos("KOL_POZ")),
      konto(a.fieldPos("KONTO")),
      str(a.fieldPos("STR")),
      wartosc(a.fieldPos("WARTOSC")),
      dziennik(a.fieldPos("DZIENNIK")),
      lp(a.fieldPos("LP")),
      dataK(a.fieldPos("DATA_K")),
      dataDow(a.fieldPos("DATA_DOW")),
      dataOp(a.fieldPos("DATA_OP")),
      faktura(a.fieldPos("FAKTURA")),
      tresc(a.fieldPos("TRESC")),
      user(a.fieldPos("NR_UZYTK")),
      mm(a.fieldPos("MM")),
      trans(a.fieldPos("TRANS")) {}

// Gives a view, not a copy, so a caller that needs the text after moving the record copies it
// first, as accountSums does with its key.
std::string_view rawField(const xbase::Area& a, int pos) { return pos > 0 ? a.raw(pos) : std::string_view(); }

StoredFields::StoredFields(xbase::Area& a) {
  for (const xbase::Field& f : a.dbf()->fields()) at_.emplace_back(f.offset, f.width);
}

// The first non-blank character decides, in either case; a blank or absent field is not a debit.
bool debitLine(const xbase::Area& a, const LineFields& f) {
  std::string_view s = rawField(a, f.str);
  std::size_t at = s.find_first_not_of(' ');
  return at != std::string_view::npos && (s[at] == 'W' || s[at] == 'w');
}

// True only when the field holds a single 0 with nothing but blanks around it: " 0 " passes, "00",
// "10" and an empty field do not.
bool correctionLine(const xbase::Area& a, const LineFields& f) {
  std::string_view t = rawField(a, f.trans);
  std::size_t at = t.find_first_not_of(' ');
  return at != std::string_view::npos && t[at] == '0' && t.find_first_not_of(' ', at + 1) == std::string_view::npos;
}

std::string entryNumber(xbase::Area& a, const LineFields& f) {
  // The stored numbers are already right-aligned in six and four places.
  std::string_view poz = rawField(a, f.nrPoz), kol = rawField(a, f.kolPoz);
  // Fields of exactly these widths need no decoding. Other widths are decoded and formatted to the
  // same layout, so 12 and 3 give "    12/   3".
  if (poz.size() == 6 && kol.size() == 4) return std::string(poz) + "/" + std::string(kol);
  auto number = [&](int pos) {
    Value v = pos > 0 ? a.get(pos) : Value();
    // An absent field or a value that is not a number prints as 0.
    return v.isNumber() ? static_cast<long long>(v.number()) : 0LL;
  };
  char buf[32];
  std::snprintf(buf, sizeof buf, "%6lld/%4lld", number(f.nrPoz), number(f.kolPoz));
  return buf;
}

std::string dateText(xbase::Area& a, int pos) {
  Value v = pos > 0 ? a.get(pos) : Value();
  return eval::dtoc(v.isDate() ? v.date() : eval::Date{});
}

// The same text as dateText, but from bytes already at hand: a made-up date field lets decodeField
// read them. Any length other than eight gives the empty date, so the decoder does not read past
// the view.
std::string dateOfField(std::string_view stored) {
  const xbase::Field f{"", 'D', int(stored.size()), 0, 0};
  Value v = stored.size() == 8 ? xbase::decodeField(f, stored.data()) : Value();
  return eval::dtoc(v.isDate() ? v.date() : eval::Date{});
}

// ---------------------------------------------------------------------------
// Amounts.

namespace {

// Below this many grosze a double holds every amount to the grosz.
constexpr int64_t kExactInDouble = 1000000000000000;  // 10^15

std::string amountPicture() { return data::globals::text("MEMWAR").value_or("@E 99,999,999,999.99"); }

}  // namespace

// The picture is tried first; asterisks in the result mean the amount did not fit, and then the
// text is built from integers and may grow wider than the picture. With "99.99", 1234.56 comes out
// as "1234.56". Of the function letters only E counts on this second path.
std::string amountIn(xbase::Money amount, const std::string& picture) {
  const int64_t g = amount.grosze();
  if (g > -kExactInDouble && g < kExactInDouble) {
    std::string t = eval::transform(Value(amount.number()), picture);
    if (t.find('*') == std::string::npos) return t;
  }
  // The picture's function letters and its template.
  bool european = false;
  std::string_view tmpl = picture;
  if (!tmpl.empty() && tmpl[0] == '@') {
    std::size_t blank = tmpl.find(' ');
    std::string_view fns = tmpl.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
    european = fns.find_first_of("Ee") != std::string_view::npos;
    // A picture of function letters alone leaves an empty template: no decimals, no grouping and
    // no padding.
    tmpl = blank == std::string_view::npos ? std::string_view() : tmpl.substr(blank + 1);
  }
  const std::size_t point = tmpl.find('.');
  const int decimals =
      point == std::string_view::npos ? 0 : int(std::count_if(tmpl.begin() + long(point), tmpl.end(), [](char c) {
        return c == '9' || c == '#';
      }));
  const bool grouped = tmpl.find(',') != std::string_view::npos;
  // Negated as unsigned, because the lowest int64 has no positive counterpart and -g would
  // overflow.
  const uint64_t a = g < 0 ? uint64_t(0) - uint64_t(g) : uint64_t(g);
  std::string whole, fraction;
  if (decimals >= 2) {
    whole = std::to_string(a / 100);
    char cents[4];
    std::snprintf(cents, sizeof cents, "%02u", unsigned(a % 100));
    fraction = cents + std::string(std::size_t(decimals - 2), '0');
  } else if (decimals == 1) {
    // Rounding on the magnitude goes half away from zero and carries into the whole part: 12.96 is
    // 1296, (1296 + 5) / 10 = 130, printed as 13.0.
    const uint64_t tenths = (a + 5) / 10;
    whole = std::to_string(tenths / 10);
    fraction = std::to_string(tenths % 10);
  } else {
    whole = std::to_string((a + 50) / 100);
  }
  // Working from the right keeps the positions still to come valid: 1234567 becomes 1234,567 and
  // then 1,234,567.
  if (grouped)
    for (std::size_t i = whole.size(); i > 3; i -= 3) whole.insert(i - 3, ",");
  std::string out = (g < 0 ? "-" : "") + whole + (decimals > 0 ? "." + fraction : "");
  // Both marks are swapped in one pass; two successive replacements would turn the new points back
  // into commas.
  if (european)
    for (char& c : out) c = c == ',' ? '.' : c == '.' ? ',' : c;
  if (out.size() < tmpl.size()) out.insert(0, tmpl.size() - out.size(), ' ');
  return out;
}

// template_ is set last, so every early return leaves it empty. That is the mark by which laid
// refuses all amounts and put falls back to amountIn for a picture this class does not handle.
AmountFormat::AmountFormat(std::string picture) : picture_(std::move(picture)) {
  std::string_view fns, tmpl = picture_;
  if (!tmpl.empty() && tmpl[0] == '@') {
    const std::size_t blank = tmpl.find(' ');
    if (blank == std::string_view::npos) return;
    fns = tmpl.substr(1, blank - 1);
    tmpl = tmpl.substr(blank + 1);
  }
  for (char c : fns) {
    switch (text::asciiUpper(c)) {
      case 'E': european_ = true; break;
      case 'Z': blankZero_ = true; break;
      case 'B': left_ = true; break;
      default: return;
    }
  }
  // Blanks before the first place (kept as they stand), digit places and
  // commas, then a point and two decimal places or none: nothing else.
  std::size_t point = tmpl.find('.');
  if (point == std::string_view::npos) {
    // With no decimals the point is taken to stand just past the end, so the scan below covers the
    // whole template.
    point = tmpl.size();
    whole_ = true;
  } else if (tmpl.substr(point) != ".99") {
    return;
  }
  // The minimum keeps the start in range for a template of blanks only, which then has no digit
  // places and is refused.
  const std::size_t places = std::min(tmpl.find_first_not_of(' '), point);
  for (char c : tmpl.substr(places, point - places)) {
    if (c == '9') ++wholePlaces_;
    else if (c != ',') return;
  }
  if (wholePlaces_ == 0) return;
  template_ = tmpl;
}

void AmountFormat::put(std::string& out, xbase::Money amount) const {
  if (!laid(out, amount)) out = amountIn(amount, picture_);
}

// Every refusal comes before out is touched. The sign needs a digit place of its own: -12345.67 in
// "99,999.99" takes six places where there are five, so it is refused.
bool AmountFormat::laid(std::string& out, xbase::Money amount) const {
  const int64_t g = amount.grosze();
  const bool negative = g < 0;
  const uint64_t a = negative ? uint64_t(0) - uint64_t(g) : uint64_t(g);
  // The whole part's digits, last first ("0" for less than one).
  char digits[24];
  int n = 0;
  // Testing n == 0 makes the loop run at least once, which gives 0.56 its leading 0.
  for (uint64_t w = a / 100; n == 0 || w > 0; w /= 10) digits[n++] = char('0' + w % 10);
  if (template_.empty() || n + (negative ? 1 : 0) > wholePlaces_ || a >= uint64_t(kExactInDouble)) return false;
  // Grosze in a picture of whole units are rounded by the picture itself.
  if (whole_ && a % 100 != 0) return false;
  // Right to left: the decimals, then the whole digits into the digit places,
  // the sign in the place after the last digit; a comma stands where a digit
  // follows it on the left, a blank elsewhere.
  out.assign(template_.size(), ' ');
  const std::size_t point = whole_ ? template_.size() : template_.size() - 3;
  if (!whole_) {
    out[point] = european_ ? ',' : '.';
    out[point + 1] = char('0' + a % 100 / 10);
    out[point + 2] = char('0' + a % 10);
  }
  int next = 0;  // the next whole digit to place; n: the sign; beyond: blanks
  // Past the last digit and the sign the places stay blank, commas too.
  const int placed = n + (negative ? 1 : 0);
  // For -1234.56 in "99,999.99" the point is at 6: 4, 3 and 2 go to 5, 4 and 3, the comma to 2,
  // the 1 to 1 and the sign to 0, giving "-1,234.56".
  for (std::size_t t = point; t-- > 0 && next < placed;) {
    if (template_[t] == ',') {
      if (next < n) out[t] = european_ ? '.' : ',';
      continue;
    }
    if (template_[t] == ' ') continue;  // a leading blank: no place
    if (next < n) out[t] = digits[next];
    else if (next == n && negative) out[t] = '-';
    ++next;
  }
  // Only an exact zero is blanked; the width stays, so columns after it do not shift.
  if (blankZero_ && g == 0) out.assign(out.size(), ' ');
  if (left_) {
    const std::size_t first = out.find_first_not_of(' ');
    if (first != std::string::npos && first > 0) {
      // The blanks cut from the front are added at the end, which keeps the width.
      out.erase(0, first);
      out.append(first, ' ');
    }
  }
  return true;
}

// The picture is read at the call and kept in the object, so a later change of MEMWAR does not
// reach a format already made.
AmountFormat AmountFormat::full() { return AmountFormat(amountPicture()); }
AmountFormat AmountFormat::brief() { return AmountFormat(data::n2sfkkPicture(amountPicture())); }

// ---------------------------------------------------------------------------
// Months.

std::vector<std::string> monthsOf(const std::string& set) {
  // Splits on any run of blanks, so no empty items arise; order and duplicates are kept.
  std::vector<std::string> out;
  std::istringstream in(set);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string MCE(const std::string& set) {
  std::string out;
  for (const std::string& mm : monthsOf(set)) {
    std::string item;
    if (std::atoi(mm.c_str()) == 13) {
      // Period 13 keeps its own number and takes only the year from the first four characters. For
      // the others a text such as "2023.04" becomes "04/2023".
      item = "13/" + data::MCNUMPRAWD(Value(mm)).substr(0, 4);
    } else {
      std::string ym = data::MCNUMPRAWD(Value(mm));
      // A text under seven characters is passed on as it is, since the month could not be cut from
      // it.
      item = ym.size() >= 7 ? ym.substr(5, 2) + "/" + ym.substr(0, 4) : ym;
    }
    out += (out.empty() ? "" : ",") + item;
  }
  return out;
}

// Seeks the booking month in the table's order 2 and counts that month only if it is found: "05"
// gives 5 when held, otherwise 4. "01" not held gives 0, which brings the alert and no result.
std::optional<int> lastYearlyMonth(xbase::Area& yearly) {
  const int order = yearly.order();
  const uint32_t recno = yearly.recno();
  const std::string booking = data::memmm();
  yearly.setOrder(2);
  const bool held = yearly.seek(Value(booking));
  // The order is put back before the record, and both before any return, so the caller finds the
  // table where it left it.
  yearly.setOrder(order);
  yearly.goTo(recno);
  const int last = std::atoi(booking.c_str()) - (held ? 0 : 1);
  if (last < 1) {
    ui::alert("Zestawienie działa dla miesięcy następnych;po miesiącu początkowym danego roku finansowego"_cp);
    return std::nullopt;
  }
  return last;
}

// ---------------------------------------------------------------------------
// Users.

std::string WEZ_IDENT(const UserList& users, const std::string& number, bool longForm) {
  // Both sides go through userNumber, so differences it evens out do not prevent a match; the
  // first match wins. longForm affects only the text for a number not found.
  const std::string n = userNumber(number);
  for (const ListedUser& u : users)
    if (userNumber(u.number) == n) return u.ident;
  return longForm ? "BRAK UŻYTK. NR "_cp + number + "!!!" : "BRAK " + number;
}

std::string usersTitle(const ChosenUsers& chosen) {
  if (chosen.empty()) return "wszyscy";
  std::string out;
  int shown = 0;
  for (const std::string& n : chosen.numbers()) {
    // The fifth number ends the list: five users numbered 1 to 5 give "1 2 3 4 ...".
    if (shown++ == 4) return out + "...";
    out += n + " ";
  }
  return out;
}

// Each account is worked out once and the answer kept as long as this object lives, so later
// changes to what POZABILANS would say are not seen.
bool LineAccounts::offBalance(std::string_view account) {
  auto it = off_.find(std::string(account));
  if (it == off_.end()) it = off_.emplace(std::string(account), data::POZABILANS(std::string(account))).first;
  return it->second;
}

const std::string& LineAccounts::shown(std::string_view account) {
  auto it = shown_.find(std::string(account));
  if (it == shown_.end()) it = shown_.emplace(std::string(account), K2S(std::string(account))).first;
  return it->second;
}

// A plain search through the periods met so far; a new one is added at the end, and the result
// refers into that list.
const std::string& PeriodNames::operator()(std::string_view period) {
  for (const auto& [p, name] : names_)
    if (p == period) return name;
  names_.emplace_back(period, data::MCNUMPRAWD(Value(std::string(period))));
  return names_.back().second;
}

// ---------------------------------------------------------------------------
// Bounds.

namespace {
std::string_view head(std::string_view value, std::size_t n) { return value.substr(0, std::min(n, value.size())); }
}  // namespace

// A bound works as a prefix: the value is cut to its length and compared by bytes, not by the
// collation. An empty bound leaves the range open.
bool atOrAbove(std::string_view value, const std::string& bound) {
  return bound.empty() || head(value, bound.size()) >= std::string_view(bound);
}
// Because of the cut, an upper bound "201" takes in "201-05", which a full comparison would place
// above it.
bool atOrBelow(std::string_view value, const std::string& bound) {
  return bound.empty() || head(value, bound.size()) <= std::string_view(bound);
}
// An empty prefix matches every value, so ColumnMatches tests only the columns before the first
// empty one. A value shorter than the prefix does not match.
bool startsWith(std::string_view value, const std::string& prefix) {
  return prefix.empty() || head(value, prefix.size()) == std::string_view(prefix);
}
// An empty end is never out of order. The prefix rule holds here too: from "2015" to "201" is
// accepted, as "2015" cut to three characters equals the upper bound.
bool reversed(const std::string& from, const std::string& to) {
  const std::string f = text::trim(from), t = text::trim(to);
  return !f.empty() && !t.empty() && !atOrBelow(f, t);
}

// ---------------------------------------------------------------------------
// Form pieces.

// The first and the last day of the calendar month of a fiscal period.
eval::Date firstDay(const std::string& period) {
  int y = 0, m = 0;
  // The period is held within 1 to 12, so "13" uses the twelfth month's dates and text that is not
  // a number the first's.
  data::periodMonth(std::max(1, std::min(12, std::atoi(period.c_str()))), data::fiscalStart(), y, m);
  return eval::makeDate(y, m, 1);
}
eval::Date lastDay(const std::string& period) {
  int y = 0, m = 0;
  data::periodMonth(std::max(1, std::min(12, std::atoi(period.c_str()))), data::fiscalStart(), y, m);
  // The day before the next month's first gives the right length for every month, leap years
  // included; December has to step into the next year.
  eval::Date next = m == 12 ? eval::makeDate(y + 1, 1, 1) : eval::makeDate(y, m + 1, 1);
  return eval::Date{next.jd - 1};
}

// "Błąd zakresu" when a range of the form is out of order; the field keeps
// the focus.
eval::BlockPtr textRange(forms::Slot from, forms::Slot to) {
  return eval::makeBlock([from, to](Args&) {
    // A slot that does not hold text counts as an empty, open end.
    if (!reversed(from->isText() ? from->text() : "", to->isText() ? to->text() : "")) return Value(true);
    ui::alert("Błąd zakresu"_cp);
    return Value(false);
  });
}
eval::BlockPtr dateRange(forms::Slot from, forms::Slot to) {
  return eval::makeBlock([from, to](Args&) {
    // Missing and empty dates pass before the comparison is reached, and equal dates are a valid
    // range.
    if (!from->isDate() || !to->isDate() || from->date().empty() || to->date().empty() || to->date() >= from->date())
      return Value(true);
    ui::alert("Błąd zakresu"_cp);
    return Value(false);
  });
}
// A look-up that puts a date into the field.
eval::BlockPtr dateLookup(eval::Date d) {
  return eval::makeBlock([d](Args& a) {
    if (auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr) {
      // The value is stored before the field is reset and redrawn, so that the field shows the new
      // date. Without a Get nothing is changed.
      g->varPut(Value(d));
      g->reset();
      g->display();
    }
    return Value(true);
  });
}
// The users' look-up: the multiple choice over the users table.
eval::BlockPtr usersLookup(const UserList& users) {
  // The block holds its own copy of the user list, so it does not depend on the caller's list
  // staying alive.
  return eval::makeBlock([users](Args& a) {
    if (auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr) {
      g->varPut(Value(WYB_NRUZYT(users)));
      g->reset();
      g->display();
    }
    return Value(true);
  });
}
eval::BlockPtr usersCheck(const UserList& users) {
  return eval::makeBlock([users](Args& a) {
    auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr;
    // Called without a Get there is nothing to check, and the field passes.
    return Value(g ? SPR_ZN(*g, users) : true);
  });
}
// The value is never cut: "AB" in width 5 is padded to five characters, while "ABC" in width 2
// stays at three.
forms::Slot textSlot(const std::string& value, int width) {
  return forms::slot(Value(text::padRight(value, std::size_t(std::max(width, int(value.size()))))));
}
// The padding from textSlot is still in the text, so compare it only after trimming, as reversed
// does.
std::string slotText(const forms::Slot& s) { return s->isText() ? s->text() : std::string(); }
eval::Date slotDate(const forms::Slot& s) { return s->isDate() ? s->date() : eval::Date{}; }

forms::Field at(int row, int col, forms::Slot value, std::string name, std::string prompt, std::string picture,
                std::string help, eval::BlockPtr lookup, eval::BlockPtr valid) {
  // The column and the check are not among the arguments given to entry, so they are set on the
  // field it returns.
  forms::Field f = forms::entry(row, std::move(value), std::move(name), std::move(prompt), std::move(picture),
                                std::move(help), std::move(lookup));
  f.col = col;
  f.valid = std::move(valid);
  return f;
}

}  // namespace zux::reports
