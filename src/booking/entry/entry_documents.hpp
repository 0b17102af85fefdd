#pragma once
// Whole documents of a package: the header record, the proposed number of the
// document numerator, a header change carried to every line, the deletion of a
// document, the footer sums, and the copy of a posted document into a package.
// Every change of several lines is written under one lock of the whole lines
// table, with all new values computed before the first write.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::booking {

struct DocumentHeader {
  std::string nrdow;
  eval::Date dataK, dataDow;
  std::string journal, user;
};

// The number the numerator offers (MEMLASTNR + 1, left-aligned in the number's
// width); empty with the numerator off, or after "Numer dowodu nie jest
// liczbą..." when MEMLASTNR is not a number.
std::string proposedNumber(int width);

// Writes a new header record (reusing a deleted one when it can be locked) and
// remembers its number as the numerator's last. A number the numerator
// `offered` is claimed first: when another station took it meanwhile the next
// free one is written instead. The number written; none when no record was had.
std::optional<std::string> writeHeader(xbase::Area& headers, DocumentHeader h, bool offered = false);

// Whether the headers hold the number (ignoring trailing blanks).
bool headerExists(xbase::Area& headers, const std::string& nrdow);

// The header change: every line of document `oldNr` and its header receive the
// new dates, journal and number. Refused with "Nr dowodu ... już istnieje !"
// when the new number belongs to another document, and without the table lock.
bool changeHeader(xbase::Area& lines, xbase::Area& headers, const std::string& oldNr, const DocumentHeader& h);

// Removes every line of the document (its header stays); false without the lock.
bool deleteDocumentLines(xbase::Area& lines, const std::string& nrdow);
// Removes every line of the document and its header; false without the lock.
bool deleteDocument(xbase::Area& lines, xbase::Area& headers, const std::string& nrdow);

struct DocumentSums {
  double debit = 0, credit = 0;        // balance-sheet accounts
  double offDebit = 0, offCredit = 0;  // off-balance accounts
};
// The footer sums of a document: an account is off-balance by the chart's
// POZABILANS "T" (when the chart is open and holds it), else by the plan's flag.
DocumentSums documentSums(xbase::Area& lines, const std::string& nrdow);

// The documents of month `mm` of a postings table, each number once in number
// order as the number, a blank and the document date; found by seek (order 2 is
// month + number + position), one seek per document.
std::vector<std::string> postedDocuments(xbase::Area& postings, const std::string& mm);

// The months a package may be booked into: the book month MEMMM, and the next
// one too when two months are open (MEMMC2) and the book month is below 12;
// each as its period and its label year/month (a closing period year/13).
std::vector<std::pair<int, std::string>> offeredMonths();
std::string monthLabel(int period);

// The month chosen for a package (WEZ_NPACZ after its choice): the package's
// settings restored when present; without identifier entry a package month that
// differs from the chosen one is asked about ("Księgowanie" goes on, anything
// else cancels, "Rezygnacja" preset); then PACZ_MCKS becomes the chosen month,
// PACZ_NR the identifier when it was asked, PACZ_SUM 0 when it is not a number,
// and the settings file is written. False when cancelled.
bool setPackageMonth(const std::string& folder, int period, const std::optional<std::string>& id);

// Copies the records of posted document `postedNr` of month `mm` (postings
// table in any order) into the lines as document `target`: NR_POZ + `offset`,
// KOL_POZ as posted, no links, no class-4 account, the user number and the
// operation date given. The number of lines written; -1 without the lock.
long copyPostedDocument(xbase::Area& postings, xbase::Area& lines, const std::string& mm, const std::string& postedNr,
                        const DocumentHeader& target, long offset, eval::Date dataOp, eval::Date today);

}  // namespace zux::booking
