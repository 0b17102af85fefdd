#pragma once
// A list of transfer orders printed and exported (PRZZAPIS): put in order, then
// handed to the output dispatcher, whose print and preview bodies print the
// built-in slips or a user-defined form (a collective order as one summary slip
// and an attachment list) and whose export writes the orders in the format of
// the payer's bank when one is registered for it.
#include <span>
#include <string>
#include <vector>

#include "payments/slips.hpp"
#include "payments/transfer.hpp"
#include "platform/eval/value.hpp"

namespace zux::payments {

struct PrintRequest {
  std::vector<Transfer> records;
  bool collective = false;
  SlipOptions slip;
  eval::Value layout;    // of the attachment list
  eval::Value ordering;  // a block telling whether its first record goes before its second
};

// The caller's ordering, else payer's bank + payer's account + payee's bank;
// orders that compare equal keep the caller's order.
void sortOrders(std::vector<Transfer>& records, const eval::Value& ordering);

// The print body: the orders on the printer (or the print file) as the request
// says; the number of orders printed.
double printOrders(const PrintRequest& r);

// The export: in runs of one payer's bank and account in collective mode (else
// the whole list), every text trimmed and its inner blanks reduced, by the writer
// of the payer's bank; says how many orders were written.
void exportOrders(const std::vector<Transfer>& records, bool collective, const eval::Value& layout = {});

// The attachment list of a collective order alone, through the output
// dispatcher, amounts in the picture.
void printAttachmentList(std::span<const Transfer> group, const eval::Value& layout, const std::string& picture);

// PRZZAPIS: always true.
bool PRZZAPIS(PrintRequest r);

void registerPrintFunctions();

}  // namespace zux::payments
