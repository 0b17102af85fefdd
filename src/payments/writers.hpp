#pragma once
// The writers of the bank standards: each turns a list of transfer orders into
// the file the bank's home-banking program imports, one line per order in the
// bank's code page, and says how many orders it wrote.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "payments/standards.hpp"
#include "payments/transfer.hpp"

namespace zux::payments {

// The parts of a Polish account number (NRB): 1 the bank's settlement number,
// 2 the check digits, 3 and 4 the rest, 5 empty.
struct NrbParts {
  std::string bank, check, part3, part4, part5;
};
NrbParts DZIELKONTO(const std::string& account);
// The "-"-separated segments of an account, at least `count` of them (missing
// ones empty).
std::vector<std::string> dashSegments(const std::string& account, std::size_t count);
// Name and address lines: the name cut at word boundaries; the address as its
// leading words and its last two (postal code and town).
std::vector<std::string> nameLines(const std::string& name, int width, int count);
std::vector<std::string> addressLines(const std::string& address);

// The quote helpers of the bank formats.
std::string USZYKAS(std::string_view text, std::string_view replacement = "");
std::string USZY2(std::string_view text);
std::string USZYPRZEC(std::string_view text);
std::string KASPRZEC(std::string_view text);

// CKONTMI: the check number of a Minibank line over its fields (numbers are
// whole numbers, true "1", false "0", texts as they are).
struct CheckField {
  std::string text;
  bool number = false;
  double value = 0;
};
int64_t CKONTMI(const std::vector<CheckField>& fields);

// The file of one standard: the orders through its writer into a file the user
// chooses (in the bank's default folder); `count` gets the orders written.
// False when nothing was written or the file could not be finished.
// What the export of a list knows beyond its orders (the form printer's file
// takes a collective order as its summary and prints the attachment list).
struct ExportContext {
  bool collective = false;
  eval::Value layout;
};
// `why` gets what went wrong when it returns false ("rezygnacja z eksportu" when
// the user gave up).
bool writeOrders(const Standard& standard, std::span<const Transfer> records, int& count,
                 const ExportContext& context = {}, std::string* why = nullptr);

// The lines of a writer without the file (the bytes in code page 852, before
// the code table; a line ends with CR LF, NOVUM's end byte stands alone).
struct WrittenLines {
  std::vector<std::string> lines;
  int count = 0;
};
WrittenLines linesOf(const Standard& standard, std::span<const Transfer> records, const std::string& fileName);

void registerWriterFunctions();

}  // namespace zux::payments
