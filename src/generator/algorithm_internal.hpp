#pragma once
// An algorithm as a run reads it: its header from the list PAR.WZO and its rows
// from <name>.ALG, both in the algorithm folder (file class "01_RA5").
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zux::xbase {
class Area;
}

namespace zux::generator::detail {

// The catalogue entries of the list of algorithms (PAR.WZO) and of an
// algorithm's rows (<name>.ALG).
inline constexpr int kListNumber = 143;
inline constexpr int kRowsNumber = 141;

struct Related {
  std::string table, index, relation;  // WEJn, INDn, RELn
};

// A record of PAR.WZO (texts trimmed).
struct Header {
  std::string description;              // OPIS_M
  std::string input, inputIndex;        // WEJ, WEJI
  std::string monthField, markField;    // POLKMIES, POLAMIES
  std::string onlyNew;                  // PRZYROST
  std::string output = "PACZKA";        // WYJ
  std::string compensation = "N";       // KOM
  std::array<Related, 7> related;
  bool preselected = false;             // DEFAULT
};

// The column names of a row's twelve expressions, as the messages name them.
enum Column : int {
  kSide = 0, kNumber, kSettlement, kAccount, kAmount, kText, kName, kAccount4, kOperationDate, kDocumentDate,
  kBookingDate, kJournal
};

// A row of <name>.ALG.
struct Row {
  std::string lp;        // as stored
  std::string number;    // the last four characters of LP, trimmed: the row number of the messages
  std::string group;     // GR
  std::array<std::string, 3> conditions;
  std::array<std::string, 12> columns;  // A1 .. A12, trimmed
};

// The header of the algorithm; nullopt when the list holds no record of it
// (the defaults then hold). `listFound` tells whether the list could be read.
std::optional<Header> loadHeader(const std::string& name);
// The rows in LP order; nullopt (with the reason) when the rows file is missing
// or cannot be opened.
std::optional<std::vector<Row>> loadRows(const std::string& name, bool batch, std::string& error);
// The list opened shared under PAR (null when missing or refused; `silent`:
// no message), the record of a name found in it, and its current record as a header.
xbase::Area* openList(bool silent);
bool findName(xbase::Area& a, const std::string& name);
Header headerOf(xbase::Area& a);
// The header in the variables the header form edits (R_WEJ ..., each as wide
// as its field), and back (trimmed).
void headerToVariables(const std::string& name, const Header& h);
Header headerFromVariables();
// The lines of the algorithm's printout: the header's items that are given,
// then every row of the rows table (its conditions in parts of 110, the rest
// in a column as wide as the longest text, 67 to 110); none without rows.
std::vector<std::string> algorithmPrintLines(const std::string& name, const Header& h, xbase::Area& rows);
// The algorithm folder (file class "01_RA5") as the data set names it.
std::string algorithmFolder();
// The names of the algorithms (the .ALG files of the folder), sorted.
std::vector<std::string> algorithmNames();

}  // namespace zux::generator::detail
