#pragma once
// An output that has nothing to print makes no file. Every file made for the
// user by an output (the print file, the spreadsheet exports, the PDF, the
// virtual printer's file) is written beside its name and put in place whole
// (os::StagedFile); an output that says "Brak danych do wydruku" leaves the name
// as the output found it: an older file of that name stays, or there is none.
#include <string>

namespace zux::output {

// The message in a box ("Brak danych do wydruku", or a report's own wording of
// it); the output under way has nothing to print: what it wrote to the print
// file of a held output and to the file of the current printer goes at once,
// and the exporters drop their files when they end.
void tellNoData(const std::string& text = "Brak danych do wydruku");

// Whether the calling thread's output said so since the watch began.
class NoDataWatch {
 public:
  NoDataWatch();
  bool seen() const;

 private:
  unsigned long at_;
};

}  // namespace zux::output
