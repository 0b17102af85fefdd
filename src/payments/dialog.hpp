#pragma once
// The dialog of one transfer order (PPMODIFY): the caller's lines of the payer
// and the payee, the amount, the date and the title, with the firm's bank
// accounts and the contractors to fill them from, the kind of the order (for a
// document with the split payment, a tax transfer, any transfer with a bank
// message), and the record rebuilt from what the user confirmed.
#include <optional>
#include <string>
#include <vector>

#include "payments/transfer.hpp"
#include "platform/eval/value.hpp"

namespace zux::payments {

enum class OrderKind { Document, Free, Tax };

// What the caller hands the dialog.
struct OrderRequest {
  bool firmPays = true;
  OrderLines lines;
  Money amount;
  eval::Date date;
  bool lookups = false;
  bool askFirst = false;
  bool addresses = true;
  bool words = true;
  std::string picture;
  Transfer record;  // the record as it came in
  bool specialTypes = false;
  std::string message;
};

// The values the form edits: the parts of the record (the split flag, the VAT,
// the invoice number, the NIP, the tax transfer's fields and the message among
// them), the kind, and whether the record came with its invoice number.
struct OrderForm {
  TransferParts parts;
  OrderKind kind = OrderKind::Document;
  bool invoiceGiven = false;
};

// The form's starting values: the caller's lines, the split payment as the
// caller's setting MOBPRZMPP says (1 off, 2 on, else on when the record offers a
// VAT amount), the VAT offered (element 20, else 13), the record's NIP, invoice
// and tax-transfer fields.
OrderForm startForm(const OrderRequest& r);
// The kinds the user chooses among ("Przelew podatkowy" only when the firm pays).
std::vector<std::string> kindChoices(bool firmPays);
// The record the form's values make: ARRTOPRZ, elements 17 to 20 as the record
// came in, element 25 71 for a tax transfer and 53 otherwise.
Transfer rebuildOrder(const OrderRequest& r, const OrderForm& f);
// The dialog itself. Confirmed: the form's values, true. Cancelled (or the kind
// not chosen): nothing changes, false. "Nie" to the question asked first: the
// values as given, true.
struct OrderResult {
  bool confirmed = false;
  OrderForm form;
  Transfer record;
};
OrderResult editOrder(const OrderRequest& r);

void registerDialogFunctions();

}  // namespace zux::payments
