#pragma once
// The print files a report wrote instead of printing (destination "Zbiór"): the
// manager that lists, shows, deletes and prints them, the page printing of a
// file on the current printer, and the services that append to the print file
// named by the current definition.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zux::output {

// A print file of the current folder as the manager lists it.
struct PrintFileEntry {
  std::string name;
  std::uintmax_t size = 0;
  std::string date;  // as the program shows dates
  std::string time;  // hh:mm:ss
};
// The files of the current folder matching the mask, in name order.
std::vector<PrintFileEntry> printFiles(const std::string& mask);
// The size as the list shows it: six characters, in MB from 1 MB, in kB from 1 kB.
std::string shownSize(std::uintmax_t bytes);

// The manager (mask "*.prn" by default).
void PRNVIEWPRN(const std::string& mask = "*.prn");
// Prints a page range of a file on the current printer; without `noQuestion`
// the range is asked. False when nothing was printed.
bool PRNPAGES(const std::string& file, bool noQuestion = false);
// Prints a whole file on a printer the user chooses.
bool PRINTFILE(const std::string& file);
// Prints pages first..last of an open file through the current output, each line
// converted ("MAZOVIA": code page 852 to Mazovia; otherwise Windows-1250 to code
// page 852); empty lines only with `keepEmpty`.
bool PRNPAGESP1(int handle, int first, int last, const std::string& codePage, bool keepEmpty);
// Opens the print file of the current definition for appending; -1 when given up.
int OPENPRNFILE(const std::string& prefix = {});
// Writes all of the text; on a failure asks to repeat, take another target (the
// handle is replaced) or give up. False when given up.
bool WRITETO(int& handle, std::string_view text, const std::string& prefix = {});

}  // namespace zux::output
