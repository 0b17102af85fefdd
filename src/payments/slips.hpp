#pragma once
// What a transfer order prints: the built-in box-drawn slip in four copies laid
// out for the printer's width, the summary order of a collective transfer, the
// attachment list of its orders, and the variables a user-defined form reads.
#include <span>
#include <string>
#include <vector>

#include "payments/transfer.hpp"
#include "platform/eval/value.hpp"

namespace zux::payments {

inline constexpr int kCopyWidth = 65;

struct SlipOptions {
  std::string picture;  // of the amounts
  bool words = true;    // the amount in words
  bool decimalComma = false;
  bool addresses = true;
};

// One copy of the slip ("A" to "D"), each line right-aligned in 65 columns.
std::vector<std::string> slipCopy(const Transfer& t, char letter, const SlipOptions& o);

// The four copies as they are printed: four side by side on a printer of 260
// columns or more, two rows of two from 130, else one below the other.
struct CopyRow {
  int width = 0;  // the columns of the row, for the printer's width setting
  std::vector<std::string> lines;
};
std::vector<CopyRow> slipRows(const Transfer& t, const SlipOptions& o, int printerWidth);

// Orders printed as one collective order: the same payer's bank and account and
// the same payee's bank.
bool sameCollective(const Transfer& a, const Transfer& b);
// Orders exported in one run: the same payer's bank and account.
bool samePayer(const Transfer& a, const Transfer& b);
// The order printed for a collective one: the first order with the sum, the
// count as the payee's name, "Według listy w załączniku" after the first eight
// characters of the payee's account, no address and the layout's title.
Transfer collectiveSummary(std::span<const Transfer> group, const std::string& title);

// The attachment list's columns: the caller's layout {widths, titles, row
// callback, title} or the default "Lp", "Nazwisko i imię", "Nr rachunku",
// "Tytuł", "Kwota".
struct AttachmentColumn {
  int width = 0;
  std::string title;
  bool right = false;
};
struct Attachment {
  std::vector<AttachmentColumn> columns;
  eval::Value rowCallback;  // the caller's: called with the record and its number
  int width() const;
  // The header under the page title and the payee's bank: the column titles
  // and their underlines.
  std::vector<std::string> header() const;
  // The lines of one order (a cell longer than its column goes on in the next line).
  std::vector<std::string> row(const Transfer& t, int number, const SlipOptions& o) const;
  // The closing lines: "=" and "Razem:" with the total.
  std::vector<std::string> total(Money sum, const SlipOptions& o) const;
};
Attachment attachmentOf(const eval::Value& layout);
// The fourth element of the caller's layout when it is a text.
std::string layoutTitle(const eval::Value& layout);

// The variables a user-defined form of an order reads.
struct FormVariables {
  std::string payeeFull, payee, payeeMore;  // NAZWAOFULL, NAZWAO, NAZWAOCD
  std::string payeeAccount, payerAccount;   // RACHO, RACHZ
  std::string payerFull, payer, payerMore;  // NAZWAZFULL, NAZWAZ, NAZWAZCD
  Money amount;                             // KWOTA
  std::string titleFull, title, titleMore;  // TYTULEMFULL, TYTULEM, TYTULEMCD
  eval::Date date;                          // DATAPRZ
};
FormVariables formVariables(const Transfer& t);

}  // namespace zux::payments
