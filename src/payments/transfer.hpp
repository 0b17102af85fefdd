#pragma once
// The transfer order: the suite's modules hand lists of them to this library as
// arrays of 25 elements, which every print and export format reads by position.
// In C++ it is a struct with a member per element; the array form is made only
// for callers through the evaluator.
#include <string>
#include <vector>

#include "platform/eval/value.hpp"
#include "platform/xbase/money.hpp"

namespace zux::payments {

using xbase::Money;

inline constexpr int kTransferSize = 25;
inline constexpr int kClassTax = 71;
inline constexpr int kClassOrdinary = 53;
// The lines of the parts of an order as the dialog and the callers hold them.
inline constexpr int kLineWidth = 30;
inline constexpr int kTitleLines = 8;
inline constexpr int kTitleWidth = 62;

struct Transfer {
  std::string payerBank;     // 1: the two bank-name lines joined
  std::string payerName;     // 2: the four name lines joined
  std::string payerAddress;  // 3: the two address lines joined
  std::string payerAccount;  // 4: the two account lines joined
  std::string payeeBank;     // 5
  std::string payeeName;     // 6
  std::string payeeAddress;  // 7
  std::string payeeAccount;  // 8
  Money amount;              // 9 in złoty
  std::string title;         // 10: the eight title lines, each trimmed and followed by a blank
  eval::Date date;           // 11
  eval::Value reference;     // 12: the calling module's own value, kept as given
  Money vat;                 // 13: VAT of the split payment
  std::string invoice;       // 14
  std::string nip;           // 15: the payee's tax number
  bool split = false;        // 16
  Money foreignAmount;       // 17
  std::string currency;      // 18
  eval::Value foreignCode;   // 19: written by the foreign-transfer format, kept as given
  Money offeredVat;          // 20: VAT the document offers for the split payment (0: none)
  std::string taxPayer;      // 21: tax transfer, the payer's identifier (TI)
  std::string taxPeriod;     // 22: OKR
  std::string taxForm;       // 23: form symbol (SFP)
  std::string bankMessage;   // 24
  int orderClass = kClassOrdinary;  // 25

  // By position; a shorter array leaves the rest at their defaults, an element of
  // another type reads as its member's empty value.
  static Transfer fromArray(const eval::Value& v);
  eval::Value toArray() const;
};

// The lines of an order as the callers hold them.
struct OrderLines {
  std::vector<std::string> payer;      // four name lines, then two address lines
  std::vector<std::string> payerBank;  // two bank-name lines, then two account lines
  std::vector<std::string> payee;
  std::vector<std::string> payeeBank;
  std::vector<std::string> title;  // eight lines
  // From the caller's arrays (an element that is not text reads as "").
  static OrderLines fromArrays(const eval::Value& payer, const eval::Value& payerBank, const eval::Value& payee,
                               const eval::Value& payeeBank, const eval::Value& title);
  // Every part with its number of lines.
  void fit();
};

// What ARRTOPRZ builds a record from.
struct TransferParts : OrderLines {
  Money amount;
  eval::Date date;
  eval::Value reference;
  Money vat;
  std::string nip;
  std::string invoice;
  std::string taxPayer, taxPeriod, taxForm;
  std::string message;  // the given bank message
  bool split = false;
};

// ARRTOPRZ: with the split flag a given message is kept as it is; else a form
// symbol makes the tax-transfer message (class 71); else the split-payment
// message, the flag kept only when both the VAT and the NIP are there. Without
// the flag the record has no bank message.
Transfer ARRTOPRZ(const TransferParts& parts);

// FRMMSGMPP: the split-payment message "/VAT/%v/IDC/%n/INV/%f/TXT/%t", or with
// a form symbol the tax-transfer message "/TI/%i/OKR/%o/SFP/%s/TXT/%t".
std::string splitMessage(Money vat, const std::string& nip, const std::string& invoice, const std::string& title);
std::string taxMessage(const std::string& payer, const std::string& period, const std::string& form,
                       const std::string& title);
// FRMMPP: the split-payment message for a slip, the invoice number's characters
// beyond 35 moved to the front of a text part of 33, in pieces of 53.
std::vector<std::string> FRMMPP(const Transfer& t);

// The lines joined as the record holds them: each padded to the line width.
std::string joinLines(const std::vector<std::string>& lines, std::size_t from, std::size_t count);
// The title lines as the record holds them.
std::string joinTitle(const std::vector<std::string>& lines);
// A joined element cut back into `count` lines of the width.
std::vector<std::string> splitJoined(const std::string& joined, int count, int width = kLineWidth);

// The lines of an array of texts (an element that is not text reads as "").
std::vector<std::string> textLines(const eval::Value& v, std::size_t count);

void registerTransferFunctions();

}  // namespace zux::payments
