#pragma once
// Documents added to the document turnover by the suite's modules (invoices,
// cash and bank documents, interest notes) and the settlements between two
// documents. Every added or changed record carries the user and the date of
// the change and goes through the change log.
#include <optional>
#include <string>

#include "platform/eval/value.hpp"
#include "platform/xbase/money.hpp"

namespace zux::payments {

using xbase::Money;

// DOFADD's arguments, in the order the suite passes them.
struct Invoice {
  std::string ident, number, customer, customer2, kind;
  eval::Date date, due;
  Money value;
  std::string currency;
  double rate = 0;
  std::string original;
  eval::Date originalDate;
  std::string text, operation, account, account4;
  std::string relatedId;  // empty: the empty identifier
  std::string contract, order;
  std::string interest = " ";
  std::string nip;
  Money vat, vatSplit;
};
bool DOFADD(const Invoice& doc);

// DOKADD's arguments.
struct CashDocument {
  std::string number, customer, kind;
  eval::Date date;
  std::string desk, text, name;
  Money value;
  std::string currency;
  double rate = 0;
  long item = 0;  // 0: the next of the report
  bool statement = false;
  std::string report;  // empty: found or made by RK1FIND
  std::string operation, account, account4;
  eval::Date paymentDate;  // empty: today
  Money vat;
};
bool DOKADD(const CashDocument& doc);

// DONADD's arguments (NW or NO).
struct InterestNote {
  std::string ident, number, kind, customer;
  eval::Date date, due;
  std::string text, name;
  Money value;
  std::string currency;
  double rate = 0;
  eval::Date originalDate;
};
bool DONADD(const InterestNote& doc);

// DONMODI: the interest note of the settlement record given a new amount.
bool DONMODI(uint32_t settlement, Money value);

// OK_ZAPL: whether the amounts may be settled between the two documents.
bool OK_ZAPL(uint32_t first, uint32_t second, Money firstAmount, Money secondAmount);
// DZ_ZAPL: the amounts recorded on the current settlement and both documents.
// `accounts` is {operation kind, account, fourth account} when given; text mode
// 1 sets an empty text, 2 any, 3 after asking.
struct SettlementText {
  std::optional<std::string> text;
  int mode = 1;
  std::optional<std::string> cargo;
};
bool DZ_ZAPL(uint32_t first, uint32_t second, Money firstAmount, Money secondAmount, Money rateDifference,
             const eval::Value& accounts, const SettlementText& text);

void registerDocumentFunctions();

}  // namespace zux::payments
