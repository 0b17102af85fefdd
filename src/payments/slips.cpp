/*
 * Lays transfer orders out as text in three shapes: boxed slips, the columns of an attachment
 * list, and the cut-up fields of a user-defined form. For slips, one copy is drawn as lines of
 * equal width, and four copies are then joined side by side as far as the printer's width allows.
 * For the list, a layout value is first turned into columns, which the heading, the rows and the
 * total line share so that they stay aligned. A collective group is first folded into one summary
 * order that prints like any other. Nothing is sent to a device here; the callers receive lines or
 * fields.
 */
#include "payments/slips.hpp"

#include <algorithm>

#include "payments/words.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"

namespace zux::payments {

using eval::Value;
using namespace zux::literals;

namespace {

constexpr int kCell = kLineWidth;   // a cell of the payer or the payee
// Two cells of 30 and the line between them make 61. The drawn headings in Box::heads assume these
// widths, so a change here must be carried over there.
constexpr int kInner = 61;          // the box less its sides
// This width, the stamp's 19 and the line between them must again add up to kInner: 41 + 1 + 19 =
// 61.
constexpr int kStampText = 41;      // the title beside the stamp's place
constexpr int kStamp = 19;

// The box characters, converted once.
struct Box {
  std::string h = "─"_cp, v = "│"_cp;
  std::string tl = "┌"_cp, tr = "┐"_cp, bl = "└"_cp, br = "┘"_cp;
  std::string lt = "├"_cp, rt = "┤"_cp, tt = "┬"_cp, bt = "┴"_cp, cross = "┼"_cp;
  std::string heads = "│     W ciężar rachunku        │     Na dobro rachunku        │"_cp;
  std::string words = "Słownie złotych: "_cp;
  std::string rule(int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += h;
    return s;
  }
};
// Built at the first call and shared from then on; the references handed out stay valid until the
// program ends.
const Box& box() {
  static const Box b;
  return b;
}

std::string cells(const std::string& left, const std::string& right) {
  const Box& b = box();
  return b.v + text::padRight(left, kCell) + b.v + text::padRight(right, kCell) + b.v;
}
std::string inner(const std::string& s) { return box().v + text::padRight(s, kInner) + box().v; }
std::string divider(const std::string& left, const std::string& middle, const std::string& right) {
  return left + box().rule(kCell) + middle + box().rule(kCell) + right;
}

// Both texts are split into the same number of lines so that payer and payee stay level. The loop
// indexes without a check and relies on splitJoined returning at least count lines.
void pairs(std::vector<std::string>& out, const std::string& payer, const std::string& payee, int count) {
  std::vector<std::string> l = splitJoined(payer, count), r = splitJoined(payee, count);
  for (int i = 0; i < count; ++i) out.push_back(cells(l[std::size_t(i)], r[std::size_t(i)]));
}

std::string amountText(Money m, const SlipOptions& o) { return TRANSFDEC(m, o.picture, o.decimalComma); }

}  // namespace

// The order of the pushes is the picture of the slip from top to bottom. Turning off addresses or
// words leaves those lines out, which makes the slip shorter, not blank in those places.
std::vector<std::string> slipCopy(const Transfer& t, char letter, const SlipOptions& o) {
  const Box& b = box();
  std::vector<std::string> s;
  s.push_back(b.tl + b.rule(kInner) + b.tr);
  // The text, the letter and the closing bracket fill kInner exactly: 58 + 1 + 2 = 61.
  s.push_back(b.v + "         P O L E C E N I E    P R Z E L E W U            [" + std::string(1, letter) + "] " + b.v);
  s.push_back(divider(b.lt, b.tt, b.rt));
  s.push_back(b.heads);
  s.push_back(divider(b.lt, b.cross, b.rt));
  pairs(s, t.payerName, t.payeeName, 4);
  if (o.addresses) pairs(s, t.payerAddress, t.payeeAddress, 2);
  s.push_back(divider(b.lt, b.cross, b.rt));
  pairs(s, t.payerBank, t.payeeBank, 2);
  pairs(s, t.payerAccount, t.payeeAccount, 2);
  s.push_back(divider(b.lt, b.bt, b.rt));
  // The kCell + 1 blanks cover the payer's cell and the middle line, which puts the amount under
  // the payee's column.
  s.push_back(inner(std::string(std::size_t(kCell + 1), ' ') + text::padRight("Kwota: " + amountText(t.amount, o), kCell)));
  if (o.words) {
    // For a zero or negative amount SLOWNIE is not called and the label stands alone.
    std::string words = b.words + (t.amount.grosze() > 0 ? SLOWNIE(t.amount) : std::string());
    for (const std::string& l : LONG2SHORT(words, kInner, 2)) s.push_back(inner(l));
  }
  s.push_back(b.lt + b.rule(kInner) + b.rt);
  s.push_back(inner("Data: " + eval::dtoc(t.date)));
  // The title goes on where the two wide lines end, beside the stamp's place.
  std::string rest;
  for (const std::string& l : wrapLines(t.title, kInner, 2, &rest)) s.push_back(inner(l));
  std::vector<std::string> beside = wrapLines(rest, kStampText, 6, nullptr);
  // The first line opens the stamp's box with a corner and joins its top to the slip's right side;
  // the lines below carry just the sides.
  for (std::size_t i = 0; i < beside.size(); ++i)
    s.push_back(b.v + text::padRight(beside[i], kStampText) +
                (i == 0 ? b.tl + b.rule(kStamp) + b.rt : b.v + std::string(std::size_t(kStamp), ' ') + b.v));
  s.push_back(b.bl + b.rule(kStampText) + b.bt + b.rule(kStamp) + b.br);
  // The blanks go in front, so the copies keep their distance when slipRows joins them without a
  // separator.
  for (std::string& l : s) l = text::padLeft(l, kCopyWidth);
  return s;
}

// A printer at least four copies wide gets one row of A to D, one at least two copies wide gets A
// B above C D, and a narrower one gets four rows of one copy.
std::vector<CopyRow> slipRows(const Transfer& t, const SlipOptions& o, int printerWidth) {
  const char letters[] = {'A', 'B', 'C', 'D'};
  std::vector<std::vector<std::string>> copies;
  for (char c : letters) copies.push_back(slipCopy(t, c, o));
  std::size_t across = printerWidth >= 4 * kCopyWidth ? 4 : printerWidth >= 2 * kCopyWidth ? 2 : 1;
  std::vector<CopyRow> rows;
  for (std::size_t first = 0; first < copies.size(); first += across) {
    CopyRow r;
    r.width = static_cast<int>(across) * kCopyWidth;
    // The first copy's height serves for all, since the copies differ in nothing but their letter.
    for (std::size_t line = 0; line < copies[first].size(); ++line) {
      std::string l;
      for (std::size_t c = first; c < first + across; ++c) l += copies[c][line];
      r.lines.push_back(std::move(l));
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

// The comparison is exact, blanks included, so two spellings of one account count as different
// payers unless the texts were squeezed beforehand, as exportOrders does.
bool samePayer(const Transfer& a, const Transfer& b) {
  return a.payerBank == b.payerBank && a.payerAccount == b.payerAccount;
}

// printOrders compares an order with those directly after it, so the orders of one group must
// stand together in the list.
bool sameCollective(const Transfer& a, const Transfer& b) { return samePayer(a, b) && a.payeeBank == b.payeeBank; }

// The group must not be empty, because its first order is the template: the payer, the payee's
// bank and the date come from it, while the amount is the sum of the group. The payee's name gives
// way to the number of orders, and the account to its first 8 characters and a pointer to the
// list.
Transfer collectiveSummary(std::span<const Transfer> group, const std::string& title) {
  Transfer s = group.front();
  Money sum;
  for (const Transfer& t : group) sum += t.amount;
  s.amount = sum;
  s.payeeName = joinLines(LONG2SHORT("Liczba przelewów: "_cp + text::padLeft(std::to_string(group.size()), 4), kCell, 4),
                          0, 4);
  s.payeeAccount = joinLines(
      LONG2SHORT(group.front().payeeAccount.substr(0, 8) + "    Według listy w załączniku"_cp, kCell, 2), 0, 2);
  s.payeeAddress.clear();
  s.title = title;
  return s;
}

// ---------------------------------------------------------------------------
// The attachment list.

int Attachment::width() const {
  // One blank separates neighbouring columns. The built-in layout gives 4 + 35 + 20 + 35 + 17 =
  // 111 and four blanks, so 115; without columns the max keeps the result at 0 instead of -1.
  int w = 0;
  for (const AttachmentColumn& c : columns) w += c.width;
  return w + std::max(0, static_cast<int>(columns.size()) - 1);
}

namespace {

// The text laid into its column of the line.
void appendCell(std::string& line, std::string_view s, const AttachmentColumn& c) {
  std::size_t w = static_cast<std::size_t>(c.width);
  // The cut must come before the padding, since w - s.size() is unsigned and would wrap round for
  // a longer text. Sizes are bytes, so they match columns for one-byte characters.
  if (s.size() > w) s = s.substr(0, w);
  if (c.right) line.append(w - s.size(), ' ');
  line.append(s);
  if (!c.right) line.append(w - s.size(), ' ');
}

void dropTrailingBlanks(std::string& l) {
  std::size_t e = l.find_last_not_of(' ');
  l.erase(e == std::string::npos ? 0 : e + 1);
}

// The columns' texts side by side; a text longer than its column goes on in
// the lines below.
std::vector<std::string> sideBySide(const std::vector<AttachmentColumn>& columns,
                                    const std::vector<std::string>& texts) {
  // A row may bring fewer texts than there are columns; the missing ones read as empty. Texts
  // beyond the last column are not printed.
  static const std::string none;
  auto textOf = [&](std::size_t i) -> const std::string& { return i < texts.size() ? texts[i] : none; };
  // Only the texts longer than their columns are cut into lines.
  std::vector<std::vector<std::string>> wrapped(columns.size());
  // Starting at 1 gives a row of empty texts a line of its own.
  std::size_t height = 1;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (static_cast<int>(textOf(i).size()) <= columns[i].width) continue;
    wrapped[i] = wrapText(textOf(i), columns[i].width);
    height = std::max(height, wrapped[i].size());
  }
  std::vector<std::string> out(height);
  for (std::size_t line = 0; line < height; ++line) {
    std::string& l = out[line];
    l.reserve(std::size_t(columns.size()) * 24);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i) l += ' ';
      std::string_view piece;
      // An empty wrapped[i] means that the text fits, so it appears on the first line and leaves
      // its column blank below. A text of 50 characters in a column of 35 takes at least two
      // lines, and the shorter columns beside it are padded.
      if (!wrapped[i].empty()) piece = line < wrapped[i].size() ? std::string_view(wrapped[i][line]) : piece;
      else if (line == 0) piece = textOf(i);
      appendCell(l, piece, columns[i]);
    }
    dropTrailingBlanks(l);
  }
  return out;
}

std::string cellOf(const Value& v) {
  if (v.isText()) return text::trim(v.text());
  if (v.isNumber()) return text::trim(eval::strValue(v));
  if (v.isDate()) return eval::dtoc(v.date());
  return {};
}

}  // namespace

std::vector<std::string> Attachment::header() const {
  std::vector<std::string> titles;
  std::string under;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    titles.push_back(columns[i].title);
    if (i) under += ' ';
    under += std::string(std::size_t(columns[i].width), '-');
  }
  std::vector<std::string> out = sideBySide(columns, titles);
  out.push_back(under);
  return out;
}

// A block in the layout receives the order as an array and its number. An array in return is
// spread over the columns, while any other value is taken as the finished line and is neither
// wrapped nor aligned.
std::vector<std::string> Attachment::row(const Transfer& t, int number, const SlipOptions& o) const {
  std::vector<std::string> texts;
  if (rowCallback.isBlock()) {
    Value cells = eval::evalValue(rowCallback, eval::Args{t.toArray(), Value(number)});
    if (cells.isArray())
      for (const Value& c : cells.array()->items) texts.push_back(cellOf(c));
    else
      return {text::rtrim(cellOf(cells))};
  } else {
    // These five texts follow the order of the built-in columns in attachmentOf.
    texts = {std::to_string(number), squeezeBlanks(t.payeeName), squeezeBlanks(t.payeeAccount),
             squeezeBlanks(t.title), text::trim(amountText(t.amount, o))};
  }
  return sideBySide(columns, texts);
}

// The sum is set under the last column, whatever the layout: with the built-in one "Razem:" is
// padded to 115 - 17 = 98 and the sum takes the remaining 17.
std::vector<std::string> Attachment::total(Money sum, const SlipOptions& o) const {
  int w = width();
  int last = columns.empty() ? 0 : columns.back().width;
  return {std::string(std::size_t(w), '='),
          text::padRight("Razem:", w - last) + text::padLeft(text::trim(amountText(sum, o)), last)};
}

// A layout counts when it starts with an array of widths, an array of titles and a row block;
// anything else falls back to the built-in columns as a whole.
Attachment attachmentOf(const Value& layout) {
  Attachment a;
  if (layout.isArray()) {
    const std::vector<Value>& l = layout.array()->items;
    if (l.size() >= 3 && l[0].isArray() && l[1].isArray() && l[2].isBlock()) {
      const std::vector<Value>& widths = l[0].array()->items;
      const std::vector<Value>& titles = l[1].array()->items;
      for (std::size_t i = 0; i < widths.size(); ++i) {
        AttachmentColumn c;
        // Fractions are dropped and the result is raised to at least 1, so that no column is left
        // without room for a character.
        c.width = std::max(1, static_cast<int>(widths[i].number()));
        c.title = i < titles.size() && titles[i].isText() ? titles[i].text() : std::string();
        a.columns.push_back(c);
      }
      a.rowCallback = l[2];
      return a;
    }
  }
  a.columns = {{4, "Lp", true},
               {35, "Nazwisko i imię"_cp, false},
               {20, "Nr rachunku", false},
               {35, "Tytuł"_cp, false},
               {17, "Kwota", true}};
  return a;
}

std::string layoutTitle(const Value& layout) {
  // The title is the fourth element and is read on its own, even when attachmentOf turns the rest
  // of the layout down.
  if (!layout.isArray() || layout.array()->items.size() < 4) return {};
  const Value& t = layout.array()->items[3];
  return t.isText() ? t.text() : std::string();
}

// ---------------------------------------------------------------------------
// A user-defined form.

namespace {

constexpr std::size_t kFormPiece = 53;

// The text cut at its last blank up to position 54, and the 53 characters after.
void cutForForm(const std::string& full, std::string& first, std::string& more) {
  if (full.size() <= kFormPiece) {
    first = full;
    more.clear();
    return;
  }
  // The search starts at index 53, one past the longest piece, so a word that ends exactly at the
  // 53rd character is kept whole. The blank at the cut is dropped.
  std::size_t at = full.rfind(' ', kFormPiece);
  std::string rest;
  // A blank at index 0 would leave the first piece empty, so such a text is cut at 53 like one
  // without blanks.
  if (at != std::string::npos && at > 0) {
    first = full.substr(0, at);
    rest = full.substr(at + 1);
  } else {
    first = full.substr(0, kFormPiece);
    rest = full.substr(kFormPiece);
  }
  // Text beyond the second piece is dropped here; the form can still reach it through the full
  // variable.
  more = rest.substr(0, kFormPiece);
}

std::string piece(const std::string& s, std::size_t n) {
  // The test keeps substr from throwing when the start lies past the end. A title of 60 characters
  // gives 53 and 7, one of 53 leaves the second piece empty.
  return s.size() > n * kFormPiece ? s.substr(n * kFormPiece, kFormPiece) : std::string();
}

}  // namespace

FormVariables formVariables(const Transfer& t) {
  FormVariables v;
  v.payeeFull = squeezeBlanks(t.payeeName + " " + t.payeeAddress);
  cutForForm(v.payeeFull, v.payee, v.payeeMore);
  v.payerFull = squeezeBlanks(t.payerName + " " + t.payerAddress);
  cutForForm(v.payerFull, v.payer, v.payerMore);
  v.payeeAccount = squeezeBlanks(t.payeeAccount);
  v.payerAccount = squeezeBlanks(t.payerAccount);
  v.amount = t.amount;
  v.titleFull = text::trim(t.title);
  // The title is cut at fixed positions, even inside a word, unlike the names above.
  v.title = piece(v.titleFull, 0);
  v.titleMore = piece(v.titleFull, 1);
  v.date = t.date;
  // A split payment with a VAT amount and a tax number takes its lines from FRMMPP. They replace
  // the payer's second line and both title pieces, a missing piece becoming empty, while titleFull
  // keeps the order's own title.
  if (t.split && !t.vat.zero() && !text::trim(t.nip).empty()) {
    std::vector<std::string> pieces = FRMMPP(t);
    v.payerMore = pieces.empty() ? std::string() : pieces[0];
    v.title = pieces.size() > 1 ? pieces[1] : std::string();
    v.titleMore = pieces.size() > 2 ? pieces[2] : std::string();
  }
  return v;
}

}  // namespace zux::payments
