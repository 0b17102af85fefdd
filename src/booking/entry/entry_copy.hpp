#pragma once
// Copying a posted document into a package (the booking generator from posted
// documents): the postings to copy from, the document, the target package and
// its document header, then the copy.
#include <optional>

namespace zux::booking {

// What the dialog "Kryteria" chose: the year's postings of a fiscal month, or
// the open month's (those of the trial posting with `trial`).
struct CopySource {
  bool monthly = false;
  bool trial = false;
  int period = 0;
};
std::optional<CopySource> copySource();

// GENFKS: the whole copy with its dialogs, ending with "Zakończono generowanie
// dowodu.".
void GENFKS();

}  // namespace zux::booking
