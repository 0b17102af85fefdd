/*
 * Turns a list of transfer orders into the text lines of a bank's import format. The writer field
 * of a Standard picks one function in run; that function builds its fields with the small text
 * helpers, hands finished lines to an Out and counts an order once its lines are accepted.
 * writeOrders ties Out to an export file, which has to be opened before the writer runs and
 * finished after it, while linesOf ties it to a vector in memory. A line that Out refuses stops
 * the writer, and the false answer travels back to the caller. The evaluator reaches writeOrders
 * through the block that ABANKBLSCAN returns.
 */
#include "payments/writers.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "fintools/packages.hpp"
#include "output/codepage.hpp"
#include "payments/exportfile.hpp"
#include "payments/qor.hpp"
#include "payments/words.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "session/session.hpp"

namespace zux::payments {

using namespace zux::literals;
using eval::Args;
using eval::Value;

// ---------------------------------------------------------------------------
// The shared pieces.

namespace {

// Counts from zero. The size test comes first because substr throws when the start lies past the
// end; a length that runs over the end is simply clipped. So mid("1234", 2, 8) is "34" and
// mid("1234", 4) is empty.
std::string mid(std::string_view s, std::size_t from, std::size_t n = std::string::npos) {
  if (from >= s.size()) return {};
  return std::string(s.substr(from, n));
}
std::string left(std::string_view s, std::size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }
// The sizes are compared before subtracting, since size() - n on a short text would wrap to a huge
// unsigned value.
std::string right(std::string_view s, std::size_t n) {
  return std::string(s.size() <= n ? s : s.substr(s.size() - n));
}
// Cut to the width and padded with blanks: a fixed-width field.
std::string fixed(std::string_view s, std::size_t n) { return text::padRight(left(s, n), static_cast<int>(n)); }
// Digits zero-filled on the left to the width (the last `n` when longer).
std::string zeros(std::string_view s, std::size_t n) { return text::padLeft(right(s, n), static_cast<int>(n), '0'); }
std::string zeros(int64_t v, std::size_t n) { return zeros(std::to_string(v), n); }
std::string noBlanks(std::string_view s) { return BEZ(s, ' '); }
std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }
std::string up(std::string_view s) { return eval::upper(s); }
// Separators go between parts only, and an empty part keeps its place: {"a", "", "b"} with ";"
// gives "a;;b". The separated formats rely on this to hold their field positions.
std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}
// Splits at blanks alone, and a run of blanks gives no empty words, so callers can count words
// from the front or the back.
std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::string w;
  for (char c : s) {
    if (c == ' ') {
      if (!w.empty()) out.push_back(std::move(w));
      // Needed after the move above, which leaves w valid but with unspecified content.
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) out.push_back(std::move(w));
  return out;
}
// Hard pieces of the width, at most `count` (0: all), at least one.
std::vector<std::string> pieces(std::string_view s, std::size_t width, std::size_t count = 0) {
  std::vector<std::string> out;
  // The width must be above zero, or the start would never advance. With width 34 and count 3, a
  // text of 80 characters gives pieces of 34, 34 and 12; whatever lies past the third piece is
  // left out.
  for (std::size_t at = 0; at < s.size() && (count == 0 || out.size() < count); at += width)
    out.push_back(mid(s, at, width));
  // An empty text still gives one empty piece, so the first item of the result can be read without
  // a test.
  if (out.empty()) out.emplace_back();
  return out;
}
std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not found again; USZY2, which turns one double quote into two, would otherwise run forever.
  // The searched text must not be empty.
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

int64_t groszeOf(Money m) { return m.grosze(); }
// The amount with two decimals, trimmed ("1234567.89").
std::string plain(Money m) { return text::trim(TRANSFDEC(m, "9999999999999999.99", false)); }
// Swapping the point afterwards is enough, because the picture in plain has no group separators:
// 1234.50 becomes "1234,50".
std::string commaAmount(Money m) { return replaceAll(plain(m), ".", ","); }
// Grosze with "," before the last two digits.
std::string groszeComma(Money m) { return commaAmount(m); }

struct Ymd {
  int y = 0, m = 0, d = 0;
};
Ymd ymd(eval::Date date) {
  Ymd r;
  eval::splitDate(date, r.y, r.m, r.d);
  return r;
}
std::string two(int n) { return zeros(n, 2); }
std::string four(int n) { return zeros(n, 4); }
std::string yyyymmdd(eval::Date d) { return eval::dtos(d); }
// The order holds one letter per part: Y is the year in four digits, y its last two, M the month,
// and any other letter the day. A zero separator writes the parts together. For 5 March 2024,
// "DMy" with '/' gives "05/03/24" and "yMD" with '\0' gives "240305".
std::string dateWith(eval::Date date, const char* order, char sep) {
  const Ymd x = ymd(date);
  std::string out;
  for (const char* p = order; *p; ++p) {
    if (p != order && sep) out += sep;
    out += *p == 'Y' ? four(x.y) : *p == 'y' ? two(x.y % 100) : *p == 'M' ? two(x.m) : two(x.d);
  }
  return out;
}
// Takes the day from the same clock that pkoPayroll reads for its time and proposedName for its
// file name.
eval::Date today() {
  const data::Moment m = data::clockMoment();
  return eval::makeDate(m.year, m.month, m.day);
}

// The bank message of a split payment with the VAT amount's point as given.
std::string splitText(const Transfer& t, const std::string& title, bool comma) {
  // Only the VAT amount gets the comma; points in the title or the invoice number stay. A VAT of
  // 23.00 with the comma starts the text as "/VAT/23,00/IDC/". The title is added whole, so a
  // caller with a length limit cuts it first, as multicash does.
  std::string vat = text::trim(TRANSFDEC(t.vat, "9999999999.99", false));
  if (comma) vat = replaceAll(vat, ".", ",");
  return "/VAT/" + vat + "/IDC/" + t.nip + "/INV/" + t.invoice + "/TXT/" + title;
}
bool isSplit(const Transfer& t) { return t.split; }

}  // namespace

// Cuts by position once the blanks are gone: characters 3 to 10, the first two, the next twelve,
// then the last four of a 26-digit number. A shorter account gives short or empty parts instead of
// an error, because mid and left clip. Dashes are not removed and count as characters.
NrbParts DZIELKONTO(const std::string& account) {
  const std::string a = noBlanks(account);
  return {mid(a, 2, 8), left(a, 2), mid(a, 10, 12), mid(a, 22, 4), ""};
}

// Empty segments between two dashes are kept, so a segment's index is the number of dashes before
// it.
std::vector<std::string> dashSegments(const std::string& account, std::size_t count) {
  std::vector<std::string> out;
  std::string seg;
  for (char c : account) {
    if (c == '-') {
      out.push_back(noBlanks(seg));
      seg.clear();
    } else {
      seg += c;
    }
  }
  out.push_back(noBlanks(seg));
  // Only grows the list. A caller may read the indexes below count without a test, and an account
  // with more dashes keeps its extra segments, which novum needs.
  if (out.size() < count) out.resize(count);
  return out;
}

std::vector<std::string> nameLines(const std::string& name, int width, int count) {
  return LONG2SHORT(name, width, count);
}

// Gives two items in each case: the last two words go to the second, the words before them to the
// first. "Polna 1 00-950 Warszawa" becomes "Polna 1" and "00-950 Warszawa". A single word goes to
// the second item, and runs of blanks shrink to one.
std::vector<std::string> addressLines(const std::string& address) {
  std::vector<std::string> w = words(address);
  if (w.empty()) return {"", ""};
  if (w.size() == 1) return {"", w[0]};
  std::vector<std::string> lead(w.begin(), w.end() - 2);
  return {join(lead, " "), w[w.size() - 2] + " " + w.back()};
}

std::string USZYKAS(std::string_view s, std::string_view replacement) { return replaceAll(std::string(s), "\"", replacement); }
std::string USZY2(std::string_view s) { return replaceAll(std::string(s), "\"", "\"\""); }
// For text already inside a quoted field: each comma closes that field and opens the next, so a,b
// becomes a","b.
std::string USZYPRZEC(std::string_view s) { return replaceAll(std::string(s), ",", "\",\""); }
std::string KASPRZEC(std::string_view s) { return BEZ(s, ','); }

// Adds up the byte values of each field, multiplies the sum by two to the power of its position
// counted from one, and drops last digits of the total until at most ten remain. Fields "1" and
// "PLN" give 49 * 2 + (80 + 76 + 78) * 4 = 1034. Position matters, so even an empty field changes
// the weight of those after it.
int64_t CKONTMI(const std::vector<CheckField>& fields) {
  // In whole numbers: the division by ten, then the whole part, is exact.
  unsigned __int128 total = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // A number counts by the digits of its rounded whole, not by its shown text: 12.50 rounds to
    // 13 and gives 49 + 51 = 100.
    const std::string t = fields[i].number ? std::to_string(static_cast<int64_t>(std::llround(fields[i].value)))
                                           : fields[i].text;
    unsigned __int128 sum = 0;
    // The unsigned type makes bytes above 127, such as accented letters, add a positive value.
    for (unsigned char c : t) sum += c;
    // The shift is capped at 100, so a long list of fields cannot push the sum out of the 128
    // bits; fields from the hundredth on share one weight.
    total += sum << std::min<std::size_t>(i + 1, 100);
  }
  while (total > 9999999999ULL) total /= 10;
  return static_cast<int64_t>(total);
}

// ---------------------------------------------------------------------------
// The writers. Each gives its lines to `out`, which answers false when a line
// could not be written; the writer then stops.

namespace {

// A writer passes line a text without its line end, while raw takes bytes that must go out exactly
// as given. Only bgzForeign reads fileName and only deutsche reads appending, so both must be set
// before the writer runs.
struct Out {
  std::function<bool(const std::string&)> line;
  std::function<bool(const std::string&)> raw;
  std::string fileName;  // as chosen, with its extension
  bool appending = false;  // after the orders of an older file
};

using Span = std::span<const Transfer>;

// The payer's or payee's name and address part of an Elixir-O line.
std::string elixirParty(const std::string& name, const std::string& address, int width) {
  // Double quotes go before the cutting, since the result lands inside a quoted field and the
  // width should count only what is written. Reading n[1] relies on LONG2SHORT giving as many
  // lines as asked, even for a short name.
  std::vector<std::string> n = nameLines(USZYKAS(name), width, 2);
  std::vector<std::string> a = addressLines(USZYKAS(address));
  return up(n[0] + "|" + n[1] + "|" + a[0] + "|" + a[1]);
}

// An Elixir-O line: the fields the family and InterBRESOK share.
struct ElixirLine {
  // The amount arrives as finished text because the two users differ: multicash gives bare grosze,
  // breMc fills them to 14 places. The texts arrive without outer quotes, which elixirLine adds.
  std::string kind, amount, payer, payee, payerParty, payeeParty, text;
};
// Fields are told apart by position, so the constant zeros and the empty quoted texts must stay in
// place. Nothing is escaped here: callers have to remove double quotes from the texts beforehand.
// The last field is 53 for a split payment and 51 otherwise.
std::string elixirLine(const Transfer& t, const ElixirLine& l) {
  const std::vector<std::string> f = {l.kind,
                                      yyyymmdd(t.date),
                                      l.amount,
                                      left(DZIELKONTO(t.payerAccount).bank, 8),
                                      "0",
                                      quoted(l.payer),
                                      quoted(l.payee),
                                      quoted(l.payerParty),
                                      quoted(l.payeeParty),
                                      "0",
                                      left(DZIELKONTO(t.payeeAccount).bank, 8),
                                      quoted(l.text),
                                      quoted(""),
                                      quoted(""),
                                      quoted(isSplit(t) ? "53" : "51")};
  return join(f, ",");
}

bool multicash(const Standard& s, Span list, Out& out, int& count) {
  for (const Transfer& t : list) {
    const std::string title = USZYKAS(t.title);
    std::string payer = noBlanks(t.payerAccount);
    // Beta takes the account without its first two characters, the part DZIELKONTO calls the
    // check.
    if (s.variant == Variant::Beta) payer = mid(payer, 2);
    // The cut to 34 comes before the prefix, so a prefixed payee account may reach 36 characters.
    std::string payee = left(noBlanks(t.payeeAccount), 34);
    if (s.variant == Variant::PlPrefix) {
      payer = "PL" + payer;
      payee = "PL" + payee;
    }
    // A split payment is one unbroken text whose title is limited to 33 characters; an ordinary
    // title is cut at words into four lines of 35 joined by "|".
    const std::string text = isSplit(t) ? splitText(t, up(left(title, 33)), true)
                                        : up(join(LONG2SHORT(title, 35, 4), "|"));
    // The amount is in whole grosze without a point: 1234.56 is written as 123456.
    const ElixirLine l = {"110",
                          std::to_string(groszeOf(t.amount)),
                          payer,
                          payee,
                          elixirParty(t.payerName, t.payerAddress, 35),
                          elixirParty(t.payeeName, t.payeeAddress, 30),
                          text};
    if (!out.line(elixirLine(t, l))) return false;
    // Counted only after the line was accepted, so a stop in the middle leaves the number of
    // orders really handed over.
    ++count;
  }
  return true;
}

// Gives one name line and two address lines, each held to 35 characters. In elixirParty the name
// takes two lines, the address parts are not cut and all of it is upper case.
std::string breParty(const std::string& name, const std::string& address) {
  std::vector<std::string> a = addressLines(USZYKAS(address));
  return left(nameLines(USZYKAS(name), 35, 1)[0], 35) + "|" + left(a[0], 35) + "|" + left(a[1], 35);
}

bool breMc(const Standard&, Span list, Out& out, int& count) {
  for (const Transfer& t : list) {
    const std::string title = USZYKAS(t.title);
    std::string text;
    if (isSplit(t)) {
      text = splitText(t, BEZ(title, ':'), true);
    } else {
      std::vector<std::string> l = LONG2SHORT(title, 35, 4);
      l[0] = BEZ(l[0], ':');
      l[1] = BEZ(l[1], ':');
      text = join(l, "|");
    }
    // A split payment changes the first field to 210, where multicash keeps 110. The grosze are
    // filled on the left to 14 places, and the payee's part ends with one more "|" than the
    // payer's.
    const ElixirLine l = {isSplit(t) ? "210" : "110",
                          text::padLeft(std::to_string(groszeOf(t.amount)), 14),
                          noBlanks(t.payerAccount),
                          left(noBlanks(t.payeeAccount), 34),
                          breParty(t.payerName, t.payerAddress),
                          breParty(t.payeeName, t.payeeAddress) + "|",
                          text};
    if (!out.line(elixirLine(t, l))) return false;
    ++count;
  }
  return true;
}

// The four account segments of a Zorba line (8, 8, 6 zeros, 7, 13) and their values.
std::string zorbaAccount(const std::string& account, int64_t* sum3, int64_t* sum4) {
  // Asking for four segments makes s[3] readable for an account with fewer dashes; a missing
  // segment is written as zeros.
  std::vector<std::string> s = dashSegments(account, 4);
  // The segments as the line holds them; the control sums those (a segment
  // longer than its field counts by what is written of it).
  const std::string f[] = {zeros(s[0], 8), zeros(s[1], 8), zeros(s[2], 7), zeros(s[3], 13)};
  // Reads the zero-filled text back as a number. For "10201026-123-4-5" the first three add up to
  // 10201026 + 123 + 4 = 10201153, and all four to 10201158. Either sum may be refused with a null
  // pointer.
  auto v = [&](int i) { return std::atoll(f[i].c_str()); };
  if (sum3) *sum3 = v(0) + v(1) + v(2);
  if (sum4) *sum4 = v(0) + v(1) + v(2) + v(3);
  return f[0] + f[1] + "000000" + f[2] + f[3];
}

bool zorba(const Standard&, Span list, Out& out, int& count) {
  // The header is built from the first order, so an empty list has to leave before it.
  if (list.empty()) return true;
  int64_t sum = 0, segs = 0;
  for (std::size_t i = 0; i < list.size() && i < 120; ++i) sum += groszeOf(list[i].amount);
  const std::string payer = zorbaAccount(list[0].payerAccount, &segs, nullptr);
  // The header and the order lines both come to 523 characters; a changed width must be made up
  // elsewhere in the same line. The closing number adds the payer's first three account segments
  // to the sum, whereas an order line adds all four to its own amount.
  const std::string header = payer + "000" + std::string(210, ' ') + std::string(52, '0') + std::string(140, ' ') +
                             std::string(23, '0') + zeros(sum, 13) + std::string(25, '0') + zeros(sum + segs, 15);
  if (!out.line(header)) return false;
  // The payer's name and address are taken once from the first order, while the account segments
  // are read from each order, so the list is expected to belong to one payer.
  const std::string payerParty = fixed(list[0].payerName, 70) + fixed(list[0].payerAddress, 70);
  for (const Transfer& t : list) {
    int64_t control = 0;
    const std::string payerSegs = zorbaAccount(t.payerAccount, nullptr, &control);
    std::vector<std::string> p = dashSegments(t.payeeAccount, 4);
    // With an amount of 100.00 and the account segments summing to 10201158, the closing number is
    // 10000 + 10201158 = 10211158, filled to 15 digits.
    const int64_t g = groszeOf(t.amount);
    const std::string line = payerSegs + "000" + payerParty + fixed(t.title, 70) + zeros(p[0], 8) + zeros(p[1], 8) +
                             "000000" + zeros(p[2], 7) + zeros(p[3], 13) + "0000000000" + fixed(t.payeeName, 70) +
                             fixed(t.payeeAddress, 70) + std::string(23, '0') + zeros(g, 13) + std::string(9, '0') +
                             yyyymmdd(t.date) + "00000000" + zeros(g + control, 15);
    if (!out.line(line)) return false;
    ++count;
  }
  return true;
}

// The account after its first `n` dashes.
std::string afterDashes(const std::string& account, int n) {
  // For "10201026-123-4-5" and two dashes this gives "4-5": later dashes stay in the text. An
  // account with fewer dashes than asked gives an empty text.
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    at = account.find('-', at);
    if (at == std::string::npos) return {};
    ++at;
  }
  return account.substr(at);
}

bool bgzList(const Standard&, Span list, Out& out, int& count) {
  if (list.empty()) return true;
  int64_t total = 0;
  // The payer's first segment opens the order lines and the trailer alike, so it is worked out
  // once from the first order.
  const std::string bank = zeros(dashSegments(list[0].payerAccount, 1)[0], 8);
  for (const Transfer& t : list) {
    const std::vector<std::string> f = {bank,
                                        zeros(dashSegments(t.payeeAccount, 2)[1], 8),
                                        quoted(afterDashes(t.payeeAccount, 2)),
                                        quoted("1"),
                                        "111",
                                        quoted(dateWith(t.date, "YMD", '/')),
                                        std::to_string(groszeOf(t.amount))};
    if (!out.line(join(f, ","))) return false;
    total += groszeOf(t.amount);
    ++count;
  }
  // The trailer has the seven fields of an order line, with the number of orders in second place
  // and the date of the last order. Its amount is the negated total, so orders of 100.00 and 50.00
  // end with -15000 and the column adds up to zero. The count must be zero on entry, since it is
  // printed here.
  const std::vector<std::string> trailer = {bank,
                                            std::to_string(count),
                                            quoted(afterDashes(list[0].payerAccount, 1)),
                                            quoted("1"),
                                            "111",
                                            quoted(dateWith(list.back().date, "YMD", '/')),
                                            "-" + std::to_string(total)};
  return out.line(join(trailer, ","));
}

// The block is as wide as the number of items times the width, whatever the texts hold, because
// fixed both cuts and pads.
std::string lines(const std::vector<std::string>& l, std::size_t width) {
  std::string out;
  for (const std::string& x : l) out += fixed(x, width);
  return out;
}

bool novum(const Standard&, Span list, Out& out, int& count) {
  if (list.empty()) return true;
  for (const Transfer& t : list) {
    std::vector<std::string> seg = dashSegments(t.payerAccount, 4);
    std::string rest;
    // Segments after the fourth are put back together with their dashes: in "1-2-3-4-5-6" the rest
    // is "5-6".
    for (std::size_t i = 4; i < seg.size(); ++i) rest += (rest.empty() ? "" : "-") + seg[i];
    if (rest.empty()) {
      // Only when no segment follows the fourth is a slash looked for in it: "5/12" leaves "5" in
      // the segment and makes "12" the rest. The slash itself is dropped.
      if (std::size_t slash = seg[3].find('/'); slash != std::string::npos) {
        rest = seg[3].substr(slash + 1);
        seg[3] = seg[3].substr(0, slash);
      }
    }
    // A line of 691 characters read by column, so any change of width moves all that follows. The
    // payer's segments go out as third, fourth, second and then the rest. The account in full
    // comes from the first order, its segments from the current one.
    const std::string line =
        text::padLeft(plain(t.amount), 19) + fixed(list[0].payerAccount, 34) + fixed(t.payeeAccount, 34) +
        lines(nameLines(t.payerName, 35, 2), 35) + lines(addressLines(t.payerAddress), 35) +
        lines(nameLines(t.payeeName, 35, 2), 35) + lines(addressLines(t.payeeAddress), 35) +
        lines(LONG2SHORT(t.title, 35, 4), 35) + fixed(seg[2], 6) + fixed(seg[3], 15) + fixed(seg[1], 6) +
        fixed(rest, 5) + std::string(13, ' ') + fixed(dashSegments(t.payeeAccount, 1)[0], 8) + std::string(8, ' ') +
        "PLN" + std::string(67, ' ') + fixed(t.payeeBank, 30) + std::string(18, ' ') + "FF9 0";
    if (!out.line(line)) return false;
    ++count;
  }
  // The single byte 0x1A, the DOS end-of-file mark, goes through raw so that no line end follows
  // it. It is not counted as an order.
  return out.raw("\x1A");
}

bool videoTel(const Standard& s, Span list, Out& out, int& count) {
  const bool bare = s.variant == Variant::NoPolish || s.variant == Variant::Ipko;
  for (const Transfer& t : list) {
    // The name is filled to 34 and followed by a blank, so with a name of up to 34 characters the
    // first piece below is the name and the second starts with that blank and the address. In the
    // bare variants, characters removed afterwards shift this border to the left.
    std::string party = text::padRight(t.payeeName, 34) + " " + t.payeeAddress;
    if (bare) party = BEZ(USZYKAS(party), '-');
    const std::vector<std::string> p = pieces(party, 34, 3);
    std::vector<std::string> p3 = p;
    // p keeps only the pieces that exist, so joining it adds no trailing separators; p3 is filled
    // to three because its items are read one by one below.
    p3.resize(3);
    std::vector<std::string> payer = pieces(t.payerName, 34, 3);
    // A double quote would end the quoted field early: the title loses it.
    const std::string title = USZYKAS(t.title);
    // A bank message that came with the order wins over one built here, and the built one keeps
    // the decimal point.
    const std::string text = isSplit(t) ? t.bankMessage.empty() ? splitText(t, title, false) : USZYKAS(t.bankMessage) : title;
    std::vector<std::string> f = {quoted(left(t.payeeBank, 35)),
                                  quoted(join(p, "???")),
                                  quoted(left(t.payeeAccount, 35)),
                                  s.variant == Variant::MilleNet ? "1" : "75",
                                  plain(t.amount),
                                  quoted(left(t.payerBank, 35)),
                                  quoted(join(payer, "???")),
                                  quoted(left(t.payerAccount, 35)),
                                  quoted(join(pieces(text, 35, 4), "???")),
                                  quoted("PLN")};
    // Both branches add four fields, so a line has 14 whichever is taken. For Ipko the last one
    // tells a split payment from an ordinary order; for the others the address pieces stand there
    // and the closing marks are constant.
    if (s.variant == Variant::Ipko) {
      f.push_back(quoted(left(p3[0], 35)));
      f.push_back(quoted(join(pieces(p3[0], 34), "???")));
      f.push_back(quoted(""));
      f.push_back(quoted(isSplit(t) ? "VAT53" : "WinTAVO"));
    } else {
      f.push_back(quoted(p3[0]));
      f.push_back(quoted(p3[1] + "???" + p3[2]));
      f.push_back(quoted("N"));
      f.push_back(quoted("RV-TAVO"));
    }
    if (!out.line(join(f, " "))) return false;
    ++count;
  }
  return true;
}

Money total(Span list) {
  Money m;
  for (const Transfer& t : list) m += t.amount;
  return m;
}

bool heuthes(const Standard& s, Span list, Out& out, int& count) {
  if (list.empty()) return true;
  // One function serves two formats: debits get extra header lines, comma amounts and seven fields
  // per order, transfers get amounts with a point and fourteen fields.
  const bool debits = s.writer == Writer::HeuthesDebits;
  const Transfer& first = list[0];
  std::vector<std::string> head = {debits ? "GRYFBANK PAKIET TRANSAKCJI" : "GRYFBANK PAKIET ZLECEĐ"_cp,
                                   "NB=" + first.payerBank,
                                   "NRB=" + (debits ? left(DZIELKONTO(first.payerAccount).bank, 8) : first.payerAccount),
                                   "NF=" + first.payerName,
                                   "AF=" + first.payerAddress,
                                   "NKF=" + first.payerAccount};
  if (debits) {
    head.push_back("TP=POBORY");
    head.push_back("DATA=" + dateWith(first.date, "DMY", '/'));
  }
  // The number of orders and their total stand ahead of the orders, so both are taken from the
  // whole list before any order is written.
  head.push_back("LT=" + std::to_string(list.size()));
  head.push_back("ST=" + (debits ? groszeComma(total(list)) : text::trim(TRANSFDEC(total(list), "9999999999999.99", false))));
  if (debits) head.push_back("TEKST=" + up(first.title));
  for (const std::string& h : head)
    if (!out.line(h)) return false;
  int n = 0;
  for (const Transfer& t : list) {
    ++n;
    std::vector<std::string> f;
    if (debits) {
      // The first word of the name becomes a field of its own and follows the others: "Kowalski
      // Jan" is written as "Jan" and then "Kowalski". A name of one word leaves the first of the
      // two fields empty.
      std::vector<std::string> w = words(t.payeeName);
      const std::string firstWord = w.empty() ? std::string() : w[0];
      const std::string rest = w.size() > 1 ? join(std::vector<std::string>(w.begin() + 1, w.end()), " ") : std::string();
      f = {std::to_string(n), rest, firstWord, " ", t.payeeAccount, groszeComma(t.amount), "POBORY"};
    } else {
      const std::vector<std::string> a = addressLines(t.payeeAddress);
      // Name and both address parts share one quoted field with "|" between them, and the four
      // title lines share another. The empty fields only hold their places.
      f = {std::to_string(n),
           quoted(left(t.payeeName, 40) + "|" + left(a[0], 32) + "|" + a[1]),
           t.payerAccount,
           t.payeeAccount,
           text::trim(TRANSFDEC(t.amount, "99999999999999.99", false)),
           "",
           quoted(join(LONG2SHORT(t.title, 35, 4), "|")),
           "",
           "ZLP",
           "",
           quoted(left(t.payeeBank, 40)),
           left(DZIELKONTO(t.payerAccount).bank, 8),
           "\"\"",
           dateWith(t.date, "DMY", '\0')};
    }
    if (!out.line(join(f, ";"))) return false;
    ++count;
  }
  return true;
}

bool mtms(const Standard&, Span list, Out& out, int& count) {
  for (const Transfer& t : list) {
    // An order is a run of 24 lines in which a tag line is followed by its value. Tag 6 is
    // followed by three lines and tag 9 by four, empty ones included, and -1 closes the order. The
    // count goes up by orders, not by lines.
    std::vector<std::string> l = {"0", "11", "1", "REF-1", "2", right(noBlanks(t.payerAccount), 10), "3",
                                  left(DZIELKONTO(t.payeeAccount).bank, 8), "4", noBlanks(t.payeeAccount), "6"};
    for (const std::string& x : LONG2SHORT(up(t.payeeName + " " + t.payeeAddress), 35, 3)) l.push_back(x);
    l.push_back("7");
    l.push_back(text::trim(TRANSFDEC(t.amount, "9999999999.99", false)));
    l.push_back("8");
    l.push_back(dateWith(t.date, "DMy", '/'));
    l.push_back("9");
    // Colons become blanks before the cutting, so the words on both sides stay apart and may be
    // parted at that place.
    for (const std::string& x : LONG2SHORT(replaceAll(up(t.title), ":", " "), 35, 4)) l.push_back(x);
    l.push_back("-1");
    for (const std::string& x : l)
      if (!out.line(x)) return false;
    ++count;
  }
  return true;
}

// Both code pages use one byte per character, so a text cut to its width beforehand keeps that
// length after the conversion.
std::string win1250(const std::string& s) { return output::CPXCHANGE(s, output::ENC_852, output::ENC_1250); }

// A Minibank line: texts between "|", numbers plain, the check number last.
struct MiniLine {
  std::vector<CheckField> fields;
  void text(std::string s) { fields.push_back({std::move(s), false, 0}); }
  // The value is for the check number, the text for the line: a number shown padded as "  1" still
  // counts as "1".
  void number(double v, const std::string& shown) { fields.push_back({shown, true, v}); }
  // The check number covers only the leading checkedFields, which must not exceed the number of
  // fields; later ones are written but not summed. Since the weight depends on position, fields
  // have to be added in the order in which they are written.
  std::string render(std::size_t checkedFields) const {
    std::vector<CheckField> checked(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(checkedFields));
    std::vector<std::string> out;
    for (const CheckField& f : fields) out.push_back(f.number ? f.text : "|" + f.text + "|");
    out.push_back(std::to_string(CKONTMI(checked)));
    return join(out, ",");
  }
};

bool minibank(const Standard& s, Span list, Out& out, int& count) {
  int n = 0;
  for (const Transfer& t : list) {
    ++n;
    MiniLine m;
    const std::string amount = text::trim(TRANSFDEC(t.amount, "99999999999999999.99", false));
    if (s.variant == Variant::Uni) {
      // The "|" encloses texts in this format, so it is taken out of free texts.
      auto clean = [](const std::string& x) { return BEZ(win1250(x), '|'); };
      m.number(1, text::padLeft("1", 3));
      m.number(n, text::padLeft(std::to_string(n), 3));
      m.text(left(DZIELKONTO(t.payerAccount).bank, 8));
      m.text("PL" + noBlanks(t.payerAccount));
      m.text(left(DZIELKONTO(t.payeeAccount).bank, 8));
      m.text("PL" + noBlanks(t.payeeAccount));
      m.text(clean(left(t.payeeName, 140)));
      m.text(clean(left(t.title, 140)));
      m.number(t.amount.number(), amount);
      m.text("PLN");
      m.text(clean(left(t.payeeName + " " + t.payeeAddress, 140)));
      m.text("");
      m.text("");
      m.text("");
      // The value 1 marks an order whose title holds the payroll phrase, 2 any other.
      m.text(t.title.find("płace za m-c "_cp) != std::string::npos ? "1" : "2");
      m.text(dateWith(t.date, "YMD", '/'));
      // Taken before the last empty field is added, so the check number ends with the date.
      const std::size_t checked = m.fields.size();
      m.text("");
      if (!out.line(m.render(checked))) return false;
      ++count;
      continue;
    }
    m.number(1, "1");
    m.number(n, std::to_string(n));
    // Both branches add five text fields per account. This keeps the position, and with it the
    // weight in the check number, of all later fields the same for the two writers.
    auto accountParts = [&](const std::string& account) {
      if (s.writer == Writer::MinibankIban) {
        const NrbParts p = DZIELKONTO(account);
        for (const std::string& x : {p.bank, "PL" + p.check, p.part3, p.part4, p.part5}) m.text(x);
        return;
      }
      // Missing segments come out as empty fields, and segments past the fifth are not written.
      const std::vector<std::string> seg = dashSegments(account, 5);
      const std::size_t widths[] = {10, 12, 12, 12, 12};
      for (std::size_t i = 0; i < 5; ++i) m.text(left(seg[i], widths[i]));
    };
    accountParts(t.payerAccount);
    accountParts(t.payeeAccount);
    // The IBAN variant's texts in Windows-1250, its check number over them.
    auto texts = [&](const std::string& x) { return s.writer == Writer::MinibankIban ? win1250(x) : x; };
    m.text(texts(left(t.title, 140)));
    m.number(t.amount.number(), amount);
    m.text("PLN");
    m.text(texts(left(t.payeeName + " " + t.payeeAddress, 140)));
    if (!out.line(m.render(m.fields.size()))) return false;
    ++count;
  }
  return true;
}

// The symbol of the contractor the open contractors' table stands on.
std::string contractorSymbol() {
  xbase::Area* kl = xbase::workspace().find("KL");
  // The table is read where it stands and is not moved, so the caller has to place it on the right
  // row first. No open table, or one past its last row, gives an empty symbol.
  if (!kl || kl->eof()) return {};
  Value v = kl->get("KLIENT");
  return v.isText() ? text::trim(v.text()) : std::string();
}

bool netBank(const Standard&, Span list, Out& out, int& count) {
  for (const Transfer& t : list) {
    auto acct = [](const std::string& a) {
      // Puts the number back in its usual order, check digits first, which also drops the blanks a
      // grouped account may hold.
      const NrbParts p = DZIELKONTO(a);
      return quoted(p.check + p.bank + p.part3 + p.part4);
    };
    // Commas would break the line's fields: the title loses them.
    const std::string title = KASPRZEC(USZY2(t.title));
    // A line has 60 fields known by position alone. Each branch below adds the same number of
    // fields, empty where it has no value, and any new branch has to do so too.
    std::vector<std::string> f = {"", "", acct(t.payerAccount), acct(t.payeeAccount),
                                  text::trim(TRANSFDEC(t.amount, "99999999999.99", false)), "111", yyyymmdd(t.date), "1",
                                  "1"};
    std::string reference;
    // The title decides two codes and the reference. Payment wording or a blank title takes the
    // contractor's symbol, payroll wording the first word of the payee's name, anything else
    // leaves all three empty. The first test wins when a title holds both phrases.
    if (t.title.find("zapłaty za"_cp) != std::string::npos || text::trim(t.title).empty()) {
      f.push_back("593");
      f.push_back("43");
      reference = contractorSymbol();
    } else if (t.title.find("płace za m-c "_cp) != std::string::npos) {
      f.push_back("559");
      f.push_back("60");
      std::vector<std::string> w = words(t.payeeName);
      reference = w.empty() ? std::string() : w[0];
    } else {
      f.push_back("");
      f.push_back("");
    }
    // An empty title line stays a bare empty field, while a filled one is quoted.
    for (const std::string& l : LONG2SHORT(title, 30, 4)) f.push_back(l.empty() ? std::string() : quoted(l));
    for (int i = 0; i < 7; ++i) f.emplace_back();
    std::vector<std::string> w = words(t.payeeAddress);
    // The last two words are used only when the address has at least two; otherwise both fields
    // stay empty here, and the single word appears near the end of the line through a[1].
    const std::string last1 = w.size() >= 2 ? w[w.size() - 2] : std::string();
    const std::string last2 = w.size() >= 2 ? w.back() : std::string();
    if (w.size() >= 2) {
      f.push_back(quoted(last1));
      f.push_back(quoted(last2));
    } else {
      f.emplace_back();
      f.emplace_back();
    }
    for (int i = 0; i < 12; ++i) f.emplace_back();
    f.push_back(reference);
    for (int i = 0; i < 4; ++i) f.emplace_back();
    f.push_back(left(DZIELKONTO(t.payeeAccount).bank, 8));
    for (int i = 0; i < 4; ++i) f.emplace_back();
    for (const char* x : {"111", "", "0", "1", "0"}) f.emplace_back(x);
    // The reference goes out twice, bare in the earlier field and quoted here.
    f.push_back(quoted(reference));
    // Double quotes in the name become apostrophes and commas are dropped before the cut, so the
    // 35 characters are those really written.
    f.push_back(quoted(left(KASPRZEC(USZYKAS(t.payeeName, "'")), 35)));
    f.emplace_back();
    const std::vector<std::string> a = addressLines(t.payeeAddress);
    f.push_back(quoted(w.size() >= 2 ? last1 + " " + last2 : a[1]));
    f.push_back(quoted(w.size() >= 2 ? a[0] : std::string()));
    for (int i = 0; i < 3; ++i) f.emplace_back();
    f.push_back("1");
    if (!out.line(join(f, ","))) return false;
    ++count;
  }
  return true;
}

bool goniec(const Standard&, Span list, Out& out, int& count) {
  for (const Transfer& t : list) {
    // Columns of fixed width without separators. The amount is therefore not trimmed as it is in
    // the separated formats: the 15 places of its picture are its column. For 5 March 2024 the
    // date is "24.03.05".
    const std::string line = std::string(21, ' ') + lines(nameLines(t.payeeName, 35, 2), 35) +
                             lines(addressLines(t.payeeAddress), 35) + lines(nameLines(t.payeeBank, 35, 4), 35) +
                             fixed(t.payeeAccount, 34) + TRANSFDEC(t.amount, "999999999999.99", false) + "PLN" +
                             dateWith(t.date, "yMD", '.') + lines(LONG2SHORT(t.title, 35, 4), 35) +
                             std::string(3, ' ') + std::string(195, ' ') + fixed(t.payerAccount, 34) + "PZ" +
                             std::string(325, ' ');
    if (!out.line(line)) return false;
    ++count;
  }
  return true;
}

bool pkoList(const Standard&, Span list, Out& out, int& count) {
  if (list.empty()) return true;
  const std::string bank = zeros(dashSegments(list[0].payerAccount, 1)[0], 8);
  int64_t sum = 0;
  for (const Transfer& t : list) {
    const std::vector<std::string> p = dashSegments(t.payeeAccount, 4);
    // Order lines and the closing line are both 56 characters: 8 + 12 + 5 + 12 + 19.
    if (!out.line(bank + zeros(p[1], 12) + zeros(p[2], 5) + zeros(p[3], 12) + zeros(groszeOf(t.amount), 19)))
      return false;
    sum += groszeOf(t.amount);
    ++count;
  }
  // The 17 zeros cover the two middle account columns (12 + 5); the number of orders stands in the
  // last account column and the total in that of the amounts. The count must therefore start at
  // zero.
  return out.line(bank + std::string(17, '0') + zeros(count, 12) + zeros(sum, 19));
}

bool defCom(const Standard& s, Span list, Out& out, int& count) {
  const bool solo = s.writer == Writer::Solo;
  // This line opens the output and is not counted as an order.
  if (!out.line("Zlecenia|IBM_LATIN2")) return false;
  for (const Transfer& t : list) {
    std::vector<std::string> l = LONG2SHORT(t.title, 35, 2);
    // For Solo an empty title line becomes one blank, so no title field is left without a
    // character.
    if (solo)
      for (std::string& x : l)
        if (x.empty()) x = " ";
    std::string line = join({dateWith(t.date, "MDY", '/'), text::trim(TRANSFDEC(t.amount, "999999999999.99", false)),
                             t.payerAccount, t.payeeAccount, l[0], l[1]},
                            "|");
    if (solo) line += "|KRA|PLN|E| | ";
    if (!out.line(line)) return false;
    ++count;
  }
  return true;
}

bool termit(const Standard&, Span list, Out& out, int& count) {
  for (const Transfer& t : list) {
    // Working in whole grosze keeps the split into złoty and grosz exact: 1234.56 is 123456,
    // written as 0000000001234 and 56 with a comma between them.
    const int64_t g = groszeOf(t.amount);
    const std::string line = fixed(DZIELKONTO(t.payerAccount).bank, 8) + fixed(noBlanks(t.payerAccount), 34) +
                             fixed(DZIELKONTO(t.payeeAccount).bank, 8) + fixed(noBlanks(t.payeeAccount), 34) +
                             fixed(t.payeeName, 54) + fixed(t.payeeAddress, 54) + lines(LONG2SHORT(t.title, 54, 2), 54) +
                             "000" + zeros(g / 100, 13) + "," + zeros(g % 100, 2) + "E" + std::string(16, ' ');
    if (!out.line(line)) return false;
    ++count;
  }
  return true;
}

bool integrum(const Standard& s, Span list, Out& out, int& count) {
  const bool bare = s.variant == Variant::NoPolish;
  // Only the NoPolish variant loses its double quotes; the others get the texts as they are.
  auto txt = [bare](const std::string& x) { return bare ? USZYKAS(x) : x; };
  for (const Transfer& t : list) {
    const std::string name = left(BEZ(t.payeeName, '&'), 35);
    std::vector<std::string> f = {txt(name), txt(left(t.payeeAccount, 35)), txt(name)};
    // The address takes one to three fields, and the loop after this one fills the list to six, so
    // the title is the seventh field however short the address is.
    for (const std::string& a : pieces(BEZ(t.payeeAddress, '-'), 35, 3)) f.push_back(txt(a));
    while (f.size() < 6) f.emplace_back();
    f.push_back(txt(left(t.title, 140)));
    f.push_back(text::trim(TRANSFDEC(t.amount, "99999999999999.99", false)));
    if (!out.line(join(f, ";"))) return false;
    ++count;
  }
  return true;
}

bool kb24(const Standard&, Span list, Out& out, int& count) {
  for (const Transfer& t : list) {
    // Fields are not quoted, so the separator ";" is removed from the texts.
    const std::vector<std::string> f = {BEZ(t.title, ';'), text::trim(TRANSFDEC(t.amount, "99999999999999.99", false)),
                                        "PLN", BEZ(t.payeeName, ';'), BEZ(t.payeeAccount, ';')};
    if (!out.line(join(f, ";"))) return false;
    ++count;
  }
  return true;
}

// Street and the last word of an address.
std::pair<std::string, std::string> streetAndTown(const std::string& address) {
  std::vector<std::string> w = words(address);
  // An empty address gives two empty texts. Otherwise only the last word is split off, so an
  // address of one word has a town and no street.
  if (w.empty()) return {};
  return {join(std::vector<std::string>(w.begin(), w.end() - 1), " "), w.back()};
}

bool pkoPayroll(const Standard&, Span list, Out& out, int& count) {
  if (list.empty()) return true;
  const data::Moment now = data::clockMoment();
  const std::string version = session::GCFGINTERNAL();
  int64_t sum = 0;
  // Summed ahead of the writing because the payer's record, which comes before those of the
  // payees, carries the total.
  for (const Transfer& t : list) sum += groszeOf(t.amount);
  const Transfer& first = list[0];
  const std::string head = ":ITZB:" + version + ":" + left(DZIELKONTO(first.payerAccount).bank, 8) + ":" +
                           yyyymmdd(today()) + ":" + two(now.hour) + two(now.minute) + ":Zatrudnienie:" + version + ":";
  if (!out.line(head)) return false;
  auto [street, town] = streetAndTown(first.payerAddress);
  int written = 0;
  // The payer's own record: marked SO593 with the whole sum, while each payee's is marked SO60
  // with a single amount. It ends with ":" and theirs with "-".
  if (!out.line("ID" + noBlanks(first.payerAccount) + ":SO593" + ":KO" + std::to_string(sum) + ":NA" + first.payerName +
                ":UL" + street + ":PT" + town + ":TO" + first.title + ":"))
    return false;
  ++written;
  for (const Transfer& t : list) {
    auto [s, p] = streetAndTown(t.payeeAddress);
    if (!out.line("ID" + noBlanks(t.payeeAccount) + ":SO60" + ":KO" + std::to_string(groszeOf(t.amount)) + ":NA" +
                  t.payeeName + ":UL" + s + ":PT" + p + ":TO" + t.title + "-"))
      return false;
    ++written;
  }
  // The closing line counts the payer's record too: three payees give 4.
  if (!out.line(":" + std::to_string(written) + ":" + std::to_string(sum) + ":")) return false;
  // Takes the payer's record off again, so the caller learns the number of orders. It is set only
  // here, so a failed line leaves the count as it came in.
  count = written - 1;
  return true;
}

// Goes through the text once, so the "&" of an entity just written is not escaped again. Quotes
// may stay as they are, since the results are placed between tags and not in attributes.
std::string xml(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// The orders of an appended file go inside the older file's root: the file
// keeps one declaration and one root.
constexpr const char* kDeutscheClosing = "</PRZELEWY>";

bool deutsche(const Standard&, Span list, Out& out, int& count) {
  // When the orders follow those of an older file, the declaration and the opening root tag are
  // already there and must not be repeated.
  if (!out.appending &&
      (!out.line("<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>") || !out.line("<PRZELEWY>")))
    return false;
  for (const Transfer& t : list) {
    const std::vector<std::string> l = {"<PRZELEW>",
                                        "<REFERENCJE></REFERENCJE>",
                                        "<RACH_OBC>" + xml(t.payerAccount) + "</RACH_OBC>",
                                        "<BANK>" + left(DZIELKONTO(t.payeeAccount).bank, 8) + "</BANK>",
                                        "<RACHUNEK>" + xml(t.payeeAccount) + "</RACHUNEK>",
                                        "<DATA>" + dateWith(t.date, "YMD", '-') + "</DATA>",
                                        "<NAZWA>" + xml(t.payeeName) + "</NAZWA>",
                                        "<KWOTA>" + text::trim(TRANSFDEC(t.amount, "9999999999999.99", false)) + "</KWOTA>",
                                        "<TRESC>" + xml(t.title) + "</TRESC>",
                                        "</PRZELEW>"};
    for (const std::string& x : l)
      if (!out.line(x)) return false;
    ++count;
  }
  // Written on each run, so the root is closed whether the file is new or continued. writeOrders
  // gives the same text to OTWZBEL as target.closing, so the two must stay identical.
  return out.line(kDeutscheClosing);
}

bool wbk(const Standard&, Span list, Out& out, int& count) {
  if (!out.line("4120414|1")) return false;
  for (const Transfer& t : list) {
    // Here the amount has a decimal comma, as in "1234,56", through the last argument of
    // TRANSFDEC.
    const std::string line = "1|" + noBlanks(t.payerAccount) + "|" + noBlanks(t.payeeAccount) + "|" +
                             left(t.payeeName, 80) + "|" + left(t.payeeAddress, 60) + "|" +
                             text::trim(TRANSFDEC(t.amount, "9999999999.99", true)) + "|1|" + left(t.title, 140) + "|" +
                             dateWith(t.date, "DMY", '-') + "|";
    if (!out.line(line)) return false;
    ++count;
  }
  return true;
}

bool bgzForeign(const Standard&, Span list, Out& out, int& count) {
  if (list.empty()) return true;
  const Transfer& first = list[0];
  // Characters 3 to 10 of the account without blanks: the bank's number.
  const std::string bank = mid(noBlanks(first.payerAccount), 2, 8);
  // The total is that of the foreign amounts, since those are what the orders below carry.
  Money foreign;
  for (const Transfer& t : list) foreign += t.foreignAmount;
  // Name and address are cut hard at 35 into two lines each: a name of 40 characters gives 35 and
  // 5. An unused second line stays empty, so the number of lines does not change.
  auto party = [](const Transfer& t) {
    return std::vector<std::string>{left(t.payerName, 35), mid(t.payerName, 35, 35), left(t.payerAddress, 35),
                                    mid(t.payerAddress, 35, 35)};
  };
  std::vector<std::string> head = {":01:", ":02:" + commaAmount(foreign), ":03:" + std::to_string(list.size()),
                                   ":04:" + bank};
  std::vector<std::string> p = party(first);
  head.push_back(":05:" + p[0]);
  head.push_back(p[1]);
  head.push_back(p[2]);
  head.push_back(p[3]);
  head.push_back(":07:" + out.fileName);
  for (const std::string& h : head)
    if (!out.line(h)) return false;
  // The day of writing, not the date of the order, goes next to the currency and the amount of
  // each order.
  const std::string day = dateWith(today(), "yMD", '\0');
  int n = 0;
  for (const Transfer& t : list) {
    const std::string code = t.foreignCode.isText() ? t.foreignCode.text() : std::string();
    std::vector<std::string> pt = party(t);
    const std::vector<std::string> l = {
        std::string(n == 0 ? "" : "$") + "{F01" + bank + "XXXX" + "0001" + zeros(n + 1, 6) + "}{2:I100" +
            left(t.payeeBank, 13) + "N1}{4:",
        ":20:",
        ":32A:" + day + t.currency + commaAmount(t.foreignAmount),
        ":50:" + pt[0],
        pt[1],
        pt[2],
        pt[3],
        ":52D:" + t.payerAccount,
        t.payerAccount,
        t.currency,
        " " + code + " " + code,
        ":57A:" + noBlanks(t.payeeBank),
        ":57D:" + noBlanks(t.payeeBank),
        ":59:/" + t.payeeAccount,
        ":70:/" + t.title,
        ":71A:OUR",
        ":72: 00 00 00 00",
        "-}"};
    ++n;
    for (const std::string& x : l)
      if (!out.line(x)) return false;
    ++count;
  }
  return true;
}

bool run(const Standard& s, Span list, Out& out, int& count) {
  // A new kind of writer has to be added here as well. Qor and None give false without writing a
  // line; writeOrders deals with both before it gets here.
  switch (s.writer) {
    case Writer::Multicash: return multicash(s, list, out, count);
    case Writer::BreMc: return breMc(s, list, out, count);
    case Writer::Zorba: return zorba(s, list, out, count);
    case Writer::BgzList: return bgzList(s, list, out, count);
    case Writer::Novum: return novum(s, list, out, count);
    case Writer::VideoTel: return videoTel(s, list, out, count);
    case Writer::Heuthes:
    case Writer::HeuthesDebits: return heuthes(s, list, out, count);
    case Writer::MtmsCiti: return mtms(s, list, out, count);
    case Writer::Minibank:
    case Writer::MinibankIban: return minibank(s, list, out, count);
    case Writer::NetBank: return netBank(s, list, out, count);
    case Writer::Goniec: return goniec(s, list, out, count);
    case Writer::PkoList: return pkoList(s, list, out, count);
    case Writer::Solo:
    case Writer::DefCom: return defCom(s, list, out, count);
    case Writer::Termit: return termit(s, list, out, count);
    case Writer::Integrum: return integrum(s, list, out, count);
    case Writer::Kb24: return kb24(s, list, out, count);
    case Writer::PkoPayroll: return pkoPayroll(s, list, out, count);
    case Writer::Deutsche: return deutsche(s, list, out, count);
    case Writer::WbkPayroll: return wbk(s, list, out, count);
    case Writer::BgzForeign: return bgzForeign(s, list, out, count);
    case Writer::Qor:
    case Writer::None: break;
  }
  return false;
}

// The file name a standard proposes: its own, or the clock's.
std::string proposedName(const Standard& s) {
  if (s.writer == Writer::Termit) return "ZLECIMP";
  // On 5 March the name is "A0305INT". An empty result means that the standard proposes no name.
  if (s.writer == Writer::PkoPayroll) {
    const data::Moment m = data::clockMoment();
    return "A" + two(m.month) + two(m.day) + "INT";
  }
  return {};
}

}  // namespace

// The lines stay in the program's own code page and get CR LF, while raw bytes get no line end.
// Its Out does not refuse a line, and appending stays false, so a format with a prologue gives it
// in full. An empty list or a standard without a writer here is no error, just fewer lines or
// none.
WrittenLines linesOf(const Standard& s, Span records, const std::string& fileName) {
  WrittenLines w;
  Out out;
  out.fileName = fileName;
  out.line = [&](const std::string& l) {
    w.lines.push_back(l + "\r\n");
    return true;
  };
  out.raw = [&](const std::string& b) {
    w.lines.push_back(b);
    return true;
  };
  run(s, records, out, w.count);
  return w;
}

bool writeOrders(const Standard& s, Span records, int& count, const ExportContext& context, std::string* why) {
  // Cleared first and set only after the file is finished, so a failure of a writer run from here
  // leaves zero and not a partial number.
  count = 0;
  auto failed = [why](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  // Has to come before anything that reads the first record, as the folder lookup below does.
  if (records.empty()) return failed("brak przelewów"_cp);
  if (s.writer == Writer::None) return failed("standard bez programu eksportu"_cp);
  // This standard goes its own way past the file handling below; it is the only one that uses the
  // context, and it leaves why as it was.
  if (s.writer == Writer::Qor) return QOREKSPORT(records, count, context.collective, context.layout);
  ExportFile file;
  ExportTarget target;
  target.name = proposedName(s);
  target.extension = s.extension;
  // The folder is looked up by the bank key of the first order alone; without an entry it stays
  // empty.
  target.folder = ABANKPATHSCAN(bankKey(records.front())).value_or("");
  target.append = s.append;
  if (s.writer == Writer::Deutsche) target.closing = kDeutscheClosing;
  if (!OTWZBEL(file, target)) return failed(target.failure);
  Out out;
  // Read after the opening, since the name and extension in target may have been chosen there;
  // bgzForeign writes this name into its header.
  out.fileName = target.name + (target.extension.empty() ? "" : "." + target.extension);
  out.appending = file.appending();
  out.line = [&](const std::string& l) { return ZAPLIN(file, l, s.codeTable); };
  out.raw = [&](const std::string& b) { return file.write(b); };
  int written = 0;
  const bool ok = run(s, records, out, written);
  // The file is finished even when the writer stopped, and is told how the run went, so it is not
  // left open. Its answer decides the result.
  if (!file.finish(ok)) return failed("błąd zapisu zbioru "_cp + out.fileName);
  count = written;
  return true;
}

namespace {

// ABANKBLSCAN by name: the writer of the key's standard as a block taking the
// records and the count by reference.
Value writerOf(Args& a) {
  // A missing key or one that is not text is looked up as an empty text; when no standard is
  // found, the caller gets an empty value instead of a block.
  const Standard* s = ABANKBLSCAN(a.size() > 0 && a[0].isText() ? a[0].text() : std::string());
  if (!s) return Value();
  // The block keeps only a pointer to the standard, which must therefore outlive it.
  return Value(eval::makeBlock([s](Args& b) {
    std::vector<Transfer> list;
    if (b.size() > 0 && b[0].isArray())
      for (const Value& r : b[0].array()->items)
        if (r.isArray()) list.push_back(Transfer::fromArray(r));
    int count = 0;
    const bool ok = writeOrders(*s, list, count);
    // Puts the count into the caller's second argument, also on failure; a call with one argument
    // just gets the result.
    if (b.size() > 1) b.set(1, Value(count));
    return Value(ok);
  }));
}

constexpr eval::FnRow kWriterFunctions[] = {
    {"ABANKBLSCAN", writerOf},
};

}  // namespace

void registerWriterFunctions() { eval::registerFunctions(kWriterFunctions); }

}  // namespace zux::payments
