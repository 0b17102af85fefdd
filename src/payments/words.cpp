/*
 * Spells amounts in Polish words and prepares text for payment forms: wrapping into lines,
 * squeezing and padding blanks, and picking an account number out of free text. An amount becomes
 * a Money, is split into groups of three digits, and each group yields its words and the
 * grammatical form of the group word after it. The word tables are built once in a static object
 * and only read afterwards. Lengths and widths are counted in bytes of the converted text. The
 * wrappers at the end adapt evaluator values, giving defaults for several arguments of another
 * type.
 */
#include "payments/words.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "payments/currency.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"

namespace zux::payments {

using eval::Value;
using namespace zux::literals;

namespace {

// The words, converted once (amounts are spelled in loops of thousands).
struct Words {
  // Entry 0 is an empty text that no caller appends; it keeps the index equal to the digit.
  std::array<std::string, 10> units;  // [1..9]
  std::array<std::string, 10> tens;   // [2..9]
  std::array<std::string, 10> teens;  // [0..9]: 10 .. 19
  std::array<std::string, 10> hundreds;
  // Group words by group (1 thousands, 2 millions, 3 billions) and form (0, 1, 2).
  std::array<std::array<std::string, 3>, 4> groups;
  std::string zero = "zero";
  std::string minus = "minus ";
  std::string label = "Słownie"_cp;
  std::string zloty = " złoty"_cp, zlote = " złote"_cp, zlotych = " złotych"_cp;
  std::string grosz = " grosz", grosze = " grosze", groszy = " groszy";

  Words() {
    units = {"", "jeden", "dwa", "trzy", "cztery", "pięć"_cp, "sześć"_cp, "siedem", "osiem", "dziewięć"_cp};
    tens[2] = "dwadzieścia"_cp;
    tens[3] = "trzydzieści"_cp;
    tens[4] = "czterdzieści"_cp;
    // From 50 on the tens are regular, "pięć" + "dziesiąt", so they are built from the units,
    // which must be filled before.
    for (int i = 5; i <= 9; ++i) tens[std::size_t(i)] = units[std::size_t(i)] + "dziesiąt"_cp;
    const std::string nascie = "naście"_cp;
    teens[0] = "dziesięć"_cp;
    for (int i = 1; i <= 9; ++i) {
      const std::string& w = units[std::size_t(i)];
      if (i == 2 || i == 3 || i == 7 || i == 8) {
        teens[std::size_t(i)] = w + nascie;
      } else {
        // The unit word less its last letter, with "t" for 5 and 9 and "szes" for 6.
        std::string stem = w.substr(0, w.size() - 1);
        // Gives "jede" + "naście" for 11, "czter" for 14, "pięt" for 15, "szes" for 16 and
        // "dziewięt" for 19. Cutting one byte removes one letter only because the words are in a
        // single-byte code page.
        if (i == 5 || i == 9) stem += "t";
        if (i == 6) stem = "szes";
        teens[std::size_t(i)] = stem + nascie;
      }
    }
    hundreds[1] = "sto";
    hundreds[2] = "dwieście"_cp;
    // "trzysta" and "czterysta", then "pięćset" up to "dziewięćset".
    for (int i = 3; i <= 9; ++i) hundreds[std::size_t(i)] = units[std::size_t(i)] + (i <= 4 ? "sta" : "set");
    groups[1] = {"tysiąc"_cp, "tysiące"_cp, "tysięcy"_cp};
    groups[2] = {"milion", "miliony", "milionów"_cp};
    groups[3] = {"miliard", "miliardy", "miliardów"_cp};
  }
};

// Built on the first call; initialisation of a function's static is thread-safe in C++.
const Words& words() {
  static const Words w;
  return w;
}

// The group words end at billions, so a larger whole part is given in digits instead.
constexpr int64_t kSpelledLimit = 1'000'000'000'000;  // twelve digits

void appendWord(std::string& out, const std::string& w) {
  if (!out.empty()) out += ' ';
  out += w;
}

// The words of one group of three digits and its form (0, 1 or 2).
int groupWords(int n, std::string& out) {
  // Expects 1 to 999. Form 0 is for exactly 1 ("tysiąc"), form 1 for a last digit of 2 to 4
  // outside the teens ("tysiące"), form 2 for the rest ("tysięcy"). So 22 gives 1, while 12, 21
  // and 101 give 2.
  const Words& W = words();
  if (n == 1) {
    appendWord(out, W.units[1]);
    return 0;
  }
  int h = n / 100, t = n / 10 % 10, u = n % 10;
  if (h > 0) appendWord(out, W.hundreds[std::size_t(h)]);
  if (t == 1) {
    appendWord(out, W.teens[std::size_t(u)]);
    return 2;
  }
  if (t > 1) appendWord(out, W.tens[std::size_t(t)]);
  if (u > 0) appendWord(out, W.units[std::size_t(u)]);
  return u >= 2 && u <= 4 ? 1 : 2;
}

std::string twoDigits(int64_t n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

// Which of the three złoty (grosz) endings the words take.
const std::string& ending(const std::string& w, const std::string& one, const std::string& few,
                          const std::string& many) {
  // Judges by the words, not the number. Only "jeden" standing alone takes the singular: 21 ends
  // in "jeden" too but takes the last form. Comparing the whole last word keeps "dwanaście" apart
  // from "dwa". "zero" and amounts left in digits also take the last form.
  const Words& W = words();
  if (w == W.units[1]) return one;
  std::size_t sp = w.rfind(' ');
  std::string_view last = sp == std::string::npos ? std::string_view(w) : std::string_view(w).substr(sp + 1);
  if (last == W.units[2] || last == W.units[3] || last == W.units[4]) return few;
  return many;
}

}  // namespace

// Below 1e13 the amount in grosze stays under 1e15, within the whole numbers a double holds
// exactly. Larger amounts go through a text with two decimals.
Money amountOf(double n) {
  if (std::fabs(n) < 1e13) return Money::fromNumber(n);
  return Money::parse(eval::strNumber(n, 30, 2));
}

// Takes no negative number; the callers remove the sign first. 1002015 gives "jeden milion dwa
// tysiące piętnaście".
std::string wholeWords(int64_t whole) {
  if (whole == 0) return words().zero;
  if (whole >= kSpelledLimit) return std::to_string(whole);
  std::string out;
  // From the billions down: each group's words, then its group word.
  int64_t scale = 1'000'000'000;
  for (int group = 3; group >= 0; --group, scale /= 1000) {
    int n = static_cast<int>(whole / scale % 1000);
    // An empty group gives neither words nor a group word, so 1000000 is just "jeden milion".
    if (n == 0) continue;
    int form = groupWords(n, out);
    if (group > 0) appendWord(out, words().groups[std::size_t(group)][std::size_t(form)]);
  }
  return out;
}

// The sign is spelled first and the rest handled as a positive amount: -0.05 gives "minus zero
// 05/100".
std::string SLOWNIE(Money amount) {
  int64_t g = amount.grosze();
  if (g < 0) return words().minus + SLOWNIE(-amount);
  int64_t whole = g / 100;
  const std::string decimals = twoDigits(g % 100) + "/100";
  if (whole == 0) return words().zero + "  " + decimals;
  if (whole >= kSpelledLimit) return std::to_string(whole) + "  " + decimals;
  // Each group's words end in a blank, the lowest group's (which has no group
  // word) in one more, and two blanks lead to the decimals: four in all.
  return wholeWords(whole) + "    " + decimals;
}

std::string SLOWNIE(const Value& amount) {
  if (!amount.isNumber()) return "0";
  return SLOWNIE(amountOf(amount.number()));
}

std::string zlotyForm(Money amount) {
  const Words& W = words();
  int64_t g = amount.grosze();
  if (g < 0) return W.minus + zlotyForm(-amount);
  std::string whole = wholeWords(g / 100);
  std::string grosze = wholeWords(g % 100);
  std::string out = whole;
  out += ending(whole, W.zloty, W.zlote, W.zlotych);
  out += ' ';
  out += grosze;
  out += ending(grosze, W.grosz, W.grosze, W.groszy);
  return out;
}

// A missing label gives the standard word, while an empty one is kept as empty. Without a
// currency, or with "ZLN", the grosze are spelled in words; another currency gets its name before
// the colon and the hundredths as a fraction. An amount that is not a number is shown as "0".
std::string FORM_SLOWNIE(const Value& amount, const std::string& currency, const std::optional<std::string>& label) {
  std::string out = label ? *label : words().label;
  std::string code = text::trim(currency);
  if (code.empty() || code == "ZLN") {
    out += ": ";
    out += amount.isNumber() ? zlotyForm(amountOf(amount.number())) : SLOWNIE(amount);
    return out;
  }
  return out + " " + text::trim(NAZWAWALUTY(code)) + ": " + SLOWNIE(amount);
}

std::string TRANSFDEC(Money amount, const std::string& picture, bool decimalComma) {
  std::string s = picture.empty() ? text::trim(amount.text()) : eval::transform(Value(amount.number(), 17, 2), picture);
  if (!decimalComma) return s;
  // Swaps points and commas in one pass, so "1,234.50" becomes "1.234,50"; two replacements in a
  // row would turn both into the same sign.
  for (char& c : s) {
    if (c == ',') c = '.';
    else if (c == '.') c = ',';
  }
  return s;
}

// A negative count means as many lines as the text needs; otherwise exactly count lines come back,
// filled up with empty ones. A width of 0 or less places no text, which then goes to rest in full.
// rest may be null.
std::vector<std::string> wrapLines(std::string_view text, int width, int count, std::string* rest) {
  std::vector<std::string> lines;
  const std::size_t n = text.size();
  std::size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < n && text[pos] == ' ') ++pos;
  };
  skipBlanks();
  if (width > 0) {
    const std::size_t w = static_cast<std::size_t>(width);
    while (pos < n && (count < 0 || static_cast<int>(lines.size()) < count)) {
      if (n - pos <= w) {
        lines.push_back(text::rtrim(text.substr(pos)));
        pos = n;
        break;
      }
      // The last blank the line can end at (a blank just past it included);
      // blanks inside the line stay as they are.
      std::size_t at = text.substr(pos, w + 1).rfind(' ');
      // at is not 0 here, since blanks are skipped before each line; the test makes sure the
      // position moves on.
      if (at != std::string_view::npos && at > 0) {
        lines.push_back(text::rtrim(text.substr(pos, at)));
        pos += at;
      } else {
        // A word longer than the line: as much of it as the line holds.
        lines.emplace_back(text.substr(pos, w));
        pos += w;
      }
      skipBlanks();
    }
  }
  if (count >= 0)
    while (static_cast<int>(lines.size()) < count) lines.emplace_back();
  if (rest) *rest = pos < n ? text::trim(text.substr(pos)) : std::string();
  return lines;
}

std::vector<std::string> wrapText(std::string_view text, int width) { return wrapLines(text, width, -1, nullptr); }

// A negative count is raised to 0, because wrapLines would take it as no limit; the result is then
// no lines.
std::vector<std::string> LONG2SHORT(std::string_view text, int width, int count) {
  return wrapLines(text, width, std::max(count, 0), nullptr);
}

namespace {

// A Polish account number (NRB) is 26 digits, mostly written in groups with
// blanks between them ("61 1090 1014 0000 0712 1981 2874"), which the longest
// run of digits would cut to one group. Found where its first digit starts a
// group; single blanks or "-" may stand between digits. Its digits alone are
// the number, as bank statements carry it.
constexpr int kNrbDigits = 26;

std::optional<AccountInText> accountNumberInGroups(std::string_view text) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A try begins only at the first digit of a group. With a stray "12" before the number, the
    // try from 12 collects 26 digits, finds one more behind them and is refused; the next try
    // starts at the number itself.
    if (!digit(text[i]) || (i > 0 && digit(text[i - 1]))) continue;
    std::string digits;
    std::size_t j = i;
    while (j < text.size() && static_cast<int>(digits.size()) < kNrbDigits) {
      if (digit(text[j])) {
        digits += text[j++];
      } else if ((text[j] == ' ' || text[j] == '-') && j + 1 < text.size() && digit(text[j + 1])) {
        ++j;
      } else {
        break;
      }
    }
    // A further digit directly behind means a longer number, which is not an NRB.
    if (static_cast<int>(digits.size()) == kNrbDigits && (j == text.size() || !digit(text[j]))) {
      AccountInText r;
      r.account = digits;
      r.rest = std::string(text.substr(0, i)) + " " + std::string(text.substr(j));
      return r;
    }
  }
  return std::nullopt;
}

}  // namespace

// An NRB wins wherever it stands. Otherwise the longest run of digits and dashes is taken, dashes
// kept: "nr 12-34 i 567" gives "12-34". A text without digits gives a default result, with rest
// not filled from the text.
AccountInText SEEKACCOUNT(std::string_view text) {
  if (auto nrb = accountNumberInGroups(text)) return *nrb;
  auto inRun = [](char c) { return (c >= '0' && c <= '9') || c == '-'; };
  std::size_t bestAt = 0, bestLen = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (!inRun(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    bool digit = false;
    for (; j < text.size() && inRun(text[j]); ++j)
      if (text[j] != '-') digit = true;
    // A run of dashes alone does not count, and of runs of equal length the first one stays.
    if (digit && j - i > bestLen) {
      bestAt = i;
      bestLen = j - i;
    }
    i = j;
  }
  if (bestLen == 0) return {};
  AccountInText r;
  r.account = std::string(text.substr(bestAt, bestLen));
  r.rest = std::string(text.substr(0, bestAt)) + " " + std::string(text.substr(bestAt + bestLen));
  return r;
}

bool ISNECHAR(const Value& v) { return v.isText() && !v.empty(); }

// Leading and trailing blanks go as well: "  a  b " gives "a b". Only the blank character counts,
// so tabs stay in the words.
std::string squeezeBlanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Word by word, one blank between them.
  for (std::size_t i = s.find_first_not_of(' '); i != std::string_view::npos;) {
    std::size_t end = s.find(' ', i);
    out.append(s.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
    if (end == std::string_view::npos) break;
    i = s.find_first_not_of(' ', end);
    if (i != std::string_view::npos) out += ' ';
  }
  return out;
}

// A text longer than the width is returned whole, not cut.
std::string padTo(std::string_view s, int width) {
  std::string out(s);
  if (static_cast<int>(out.size()) < width) out.append(std::size_t(width) - out.size(), ' ');
  return out;
}

namespace {

Value slownieFn(const Value& amount) { return Value(SLOWNIE(amount)); }
std::string formSlownieFn(const Value& amount, const Value& currency, const Value& label) {
  // A currency that is not text reads as empty and so gives złoty; a label that is not text gives
  // the standard word.
  return FORM_SLOWNIE(amount, currency.isText() ? currency.text() : std::string(),
                      label.isText() ? std::optional<std::string>(label.text()) : std::nullopt);
}
std::string transfdecFn(const Value& amount, const Value& picture, const Value& comma) {
  return TRANSFDEC(amountOf(amount.number()), picture.isText() ? picture.text() : std::string(),
                   comma.logical());
}
Value long2shortFn(const Value& text, const Value& width, const Value& count) {
  // Without a numeric count the text takes as many lines as it needs; with one the array has
  // exactly that many elements.
  std::vector<std::string> lines = count.isNumber()
                                       ? LONG2SHORT(text.text(), static_cast<int>(width.number()),
                                                    static_cast<int>(count.number()))
                                       : wrapText(text.text(), static_cast<int>(width.number()));
  std::vector<Value> out(lines.begin(), lines.end());
  return Value::array(std::move(out));
}
Value seekaccountFn(const Value& text) {
  AccountInText r = SEEKACCOUNT(text.text());
  // Callers read the pair by position: the account first, then the remaining text.
  return Value::array({Value(r.account), Value(r.rest)});
}
bool isnecharFn(const Value& v) { return ISNECHAR(v); }

constexpr eval::FnRow kWordFunctions[] = {
    {"SLOWNIE", eval::typed<&slownieFn>},
    {"FORM_SLOWNIE", eval::typed<&formSlownieFn>},
    {"TRANSFDEC", eval::typed<&transfdecFn>},
    {"LONG2SHORT", eval::typed<&long2shortFn>},
    {"SEEKACCOUNT", eval::typed<&seekaccountFn>},
    {"ISNECHAR", eval::typed<&isnecharFn>},
};

}  // namespace

void registerWordFunctions() { eval::registerFunctions(kWordFunctions); }

}  // namespace zux::payments
