/*
 * Turns the lines of an entered order into a flat Transfer record, converts that record to and
 * from the positional array used by evaluated code, and composes the bank messages of split and
 * tax payments. Name, address, bank and account lines are joined at a fixed width so that they can
 * be cut apart again by position, while title lines are trimmed and joined with blanks. ARRTOPRZ
 * does the joining and then settles the message, the order class and the split flag. FRMMPP
 * composes a split message anew from a finished record and cuts it into pieces.
 */
#include "payments/transfer.hpp"

#include <algorithm>

#include "payments/words.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"

namespace zux::payments {

using eval::Value;

namespace {

// A position past the end reads as an empty value, so a shorter array can still be converted. The
// value is static because a reference to it is returned.
const Value& at(const std::vector<Value>& a, std::size_t i) {
  static const Value nil;
  return i < a.size() ? a[i] : nil;
}
std::string textAt(const std::vector<Value>& a, std::size_t i) {
  const Value& v = at(a, i);
  return v.isText() ? v.text() : std::string();
}
// An element that is missing or not a number gives a default Money instead of an error.
Money moneyAt(const std::vector<Value>& a, std::size_t i) {
  const Value& v = at(a, i);
  return v.isNumber() ? amountOf(v.number()) : Money();
}
Value money(Money m) { return Value(m.number(), 17, 2); }

constexpr std::size_t kMessagePiece = 53;

}  // namespace

// The positions are a contract with toArray: a new field needs the same index in both. A text that
// is missing or of another type becomes empty.
Transfer Transfer::fromArray(const Value& v) {
  static const std::vector<Value> none;
  const std::vector<Value>& a = v.isArray() ? v.array()->items : none;
  Transfer t;
  t.payerBank = textAt(a, 0);
  t.payerName = textAt(a, 1);
  t.payerAddress = textAt(a, 2);
  t.payerAccount = textAt(a, 3);
  t.payeeBank = textAt(a, 4);
  t.payeeName = textAt(a, 5);
  t.payeeAddress = textAt(a, 6);
  t.payeeAccount = textAt(a, 7);
  t.amount = moneyAt(a, 8);
  t.title = textAt(a, 9);
  t.date = at(a, 10).isDate() ? at(a, 10).date() : eval::Date{};
  // Kept as a Value of whatever type it came in, so toArray hands it back without conversion;
  // foreignCode is treated the same way.
  t.reference = at(a, 11);
  t.vat = moneyAt(a, 12);
  t.invoice = textAt(a, 13);
  t.nip = textAt(a, 14);
  t.split = at(a, 15).logical();
  t.foreignAmount = moneyAt(a, 16);
  t.currency = textAt(a, 17);
  t.foreignCode = at(a, 18);
  t.offeredVat = moneyAt(a, 19);
  t.taxPayer = textAt(a, 20);
  t.taxPeriod = textAt(a, 21);
  t.taxForm = textAt(a, 22);
  t.bankMessage = textAt(a, 23);
  t.orderClass = at(a, 24).isNumber() ? static_cast<int>(at(a, 24).number()) : kClassOrdinary;
  return t;
}

// Gives 25 elements, index 0 to 24, in the order fromArray reads them.
Value Transfer::toArray() const {
  return Value::array({Value(payerBank), Value(payerName), Value(payerAddress), Value(payerAccount),
                       Value(payeeBank), Value(payeeName), Value(payeeAddress), Value(payeeAccount), money(amount),
                       Value(title), Value(date), reference, money(vat), Value(invoice), Value(nip), Value(split),
                       money(foreignAmount), Value(currency), foreignCode, money(offeredVat), Value(taxPayer),
                       Value(taxPeriod), Value(taxForm), Value(bankMessage), Value(orderClass)});
}

// Returns exactly count entries whatever v holds, so callers can index them without a size check.
std::vector<std::string> textLines(const Value& v, std::size_t count) {
  std::vector<std::string> out(count);
  if (!v.isArray()) return out;
  const std::vector<Value>& a = v.array()->items;
  for (std::size_t i = 0; i < count; ++i) out[i] = textAt(a, i);
  return out;
}

OrderLines OrderLines::fromArrays(const Value& payer, const Value& payerBank, const Value& payee,
                                  const Value& payeeBank, const Value& title) {
  return {textLines(payer, 6), textLines(payerBank, 4), textLines(payee, 6), textLines(payeeBank, 4),
          textLines(title, std::size_t(kTitleLines))};
}

// Extra lines are cut off and missing ones added empty, to the same counts that fromArrays uses.
void OrderLines::fit() {
  payer.resize(6);
  payerBank.resize(4);
  payee.resize(6);
  payeeBank.resize(4);
  title.resize(std::size_t(kTitleLines));
}

// A missing line is still padded, so that the lines after it keep their positions for splitJoined.
std::string joinLines(const std::vector<std::string>& lines, std::size_t from, std::size_t count) {
  std::string out;
  for (std::size_t i = from; i < from + count; ++i)
    out += padTo(i < lines.size() ? lines[i] : std::string(), kLineWidth);
  return out;
}

// An empty line still adds its blank, and the result ends in one; the message builders strip that
// end.
std::string joinTitle(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < std::size_t(kTitleLines); ++i) {
    out += text::trim(i < lines.size() ? lines[i] : std::string());
    out += ' ';
  }
  return out;
}

// Gives exactly count pieces, with empty ones past the end: 25 characters at width 10 and count 4
// give 10, 10, 5 and 0. Padding inside a piece is kept.
std::vector<std::string> splitJoined(const std::string& joined, int count, int width) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::size_t from = std::size_t(i) * std::size_t(width);
    out.push_back(from < joined.size() ? joined.substr(from, std::size_t(width)) : std::string());
  }
  return out;
}

// Each field is trimmed before it is cut, so leading blanks use up no room. The title is not cut
// here; a caller with a length limit must shorten it first, as FRMMPP does.
std::string splitMessage(Money vat, const std::string& nip, const std::string& invoice, const std::string& title) {
  return "/VAT/" + text::trim(vat.text(13)) + "/IDC/" + text::trim(nip).substr(0, 14) + "/INV/" +
         text::trim(invoice).substr(0, 35) + "/TXT/" + text::rtrim(title);
}

// Built like splitMessage, with limits of 14, 7 and 6 characters and again no limit on the title.
std::string taxMessage(const std::string& payer, const std::string& period, const std::string& form,
                       const std::string& title) {
  return "/TI/" + text::trim(payer).substr(0, 14) + "/OKR/" + text::trim(period).substr(0, 7) + "/SFP/" +
         text::trim(form).substr(0, 6) + "/TXT/" + text::rtrim(title);
}

std::vector<std::string> FRMMPP(const Transfer& t) {
  std::string invoice = text::trim(t.invoice);
  // What does not fit the 35 characters of the invoice field moves to the front of the text: a
  // number of 40 characters puts 5 there and leaves 28 of the 33 for the title.
  std::string beyond = invoice.size() > 35 ? invoice.substr(35) : std::string();
  std::string textPart = (beyond + text::trim(t.title)).substr(0, 33);
  std::string message = splitMessage(t.vat, t.nip, invoice, textPart);
  std::vector<std::string> pieces;
  // The last piece may be shorter: 120 characters give 53, 53 and 14. The fixed tags keep the
  // message from being empty, so there is at least one piece.
  for (std::size_t at = 0; at < message.size(); at += kMessagePiece) pieces.push_back(message.substr(at, kMessagePiece));
  return pieces;
}

Transfer ARRTOPRZ(const TransferParts& p) {
  Transfer t;
  // In a party's six lines the first four are the name and the last two the address; in a bank's
  // four lines the first two are the bank and the last two the account.
  t.payerBank = joinLines(p.payerBank, 0, 2);
  t.payerName = joinLines(p.payer, 0, 4);
  t.payerAddress = joinLines(p.payer, 4, 2);
  t.payerAccount = joinLines(p.payerBank, 2, 2);
  t.payeeBank = joinLines(p.payeeBank, 0, 2);
  t.payeeName = joinLines(p.payee, 0, 4);
  t.payeeAddress = joinLines(p.payee, 4, 2);
  t.payeeAccount = joinLines(p.payeeBank, 2, 2);
  t.amount = p.amount;
  t.title = joinTitle(p.title);
  t.date = p.date;
  t.reference = p.reference;
  t.vat = p.vat;
  t.invoice = p.invoice;
  t.nip = p.nip;
  t.taxPayer = p.taxPayer;
  t.taxPeriod = p.taxPeriod;
  t.taxForm = p.taxForm;
  t.split = p.split;
  // An order that is not split ends here: the tax fields stay in the record, but no message is
  // set, not even one passed in.
  if (!p.split) return t;
  // The order of the tests is the precedence: a message passed in is kept as it is and leaves the
  // class alone, even with a tax form filled in; then comes the tax form, then VAT with NIP.
  if (!text::trim(p.message).empty()) {
    t.bankMessage = p.message;
  } else if (!text::trim(p.taxForm).empty()) {
    t.bankMessage = taxMessage(p.taxPayer, p.taxPeriod, p.taxForm, t.title);
    t.orderClass = kClassTax;
  } else if (!p.vat.zero() && !text::trim(p.nip).empty()) {
    t.bankMessage = splitMessage(p.vat, p.nip, p.invoice, t.title);
  } else {
    // Without the VAT or the NIP it is no split payment: no flag and no message.
    t.split = false;
  }
  return t;
}

namespace {

Value arrtoprzFn(eval::Args& a) {
  TransferParts p;
  // Assigns only the line arrays of the base part. The amount stands between the party lines and
  // the title in the arguments, hence a[5] after a[3].
  static_cast<OrderLines&>(p) = OrderLines::fromArrays(a[0], a[1], a[2], a[3], a[5]);
  p.amount = amountOf(a[4].number());
  p.date = a[6].date();
  p.reference = a[7];
  p.vat = amountOf(a[8].number());
  p.nip = a[9].text();
  p.invoice = a[10].text();
  p.taxPayer = a[11].text();
  p.taxPeriod = a[12].text();
  p.taxForm = a[13].text();
  p.message = a[14].text();
  p.split = a[15].logical();
  return ARRTOPRZ(p).toArray();
}

std::string frmmsgmppFn(const Value& vat, const Value& nip, const Value& invoice, const Value& title,
                        const Value& payer, const Value& period, const Value& form) {
  // A filled form selects the tax message, which leaves out VAT, NIP and invoice. Unlike ARRTOPRZ,
  // this does not test whether VAT and NIP are present.
  if (!text::trim(form.text()).empty()) return taxMessage(payer.text(), period.text(), form.text(), title.text());
  return splitMessage(amountOf(vat.number()), nip.text(), invoice.text(), title.text());
}

// Each piece becomes one text element of the returned array, in message order.
Value frmmppFn(const Value& record) {
  std::vector<std::string> pieces = FRMMPP(Transfer::fromArray(record));
  return Value::array(std::vector<Value>(pieces.begin(), pieces.end()));
}

constexpr eval::FnRow kTransferFunctions[] = {
    {"ARRTOPRZ", arrtoprzFn},
    {"FRMMSGMPP", eval::typed<&frmmsgmppFn>},
    {"FRMMPP", eval::typed<&frmmppFn>},
};

}  // namespace

void registerTransferFunctions() { eval::registerFunctions(kTransferFunctions); }

}  // namespace zux::payments
