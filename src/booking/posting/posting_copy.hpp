#pragma once
// The package's lines copied into the posting work table with their posting
// fields, and the accounts new to the chart found and checked.
#include <string>

namespace zux::booking {

// ROB_ROBMC with OK_DOP: the lines of the open package (PACZKA) into the work
// table (ROBMC) for the posting month `mm`, numbered with `yearly` journal
// numbering; false when the copy failed (said why). A document left out (its
// date question answered "Pominięcie dowodu" or Esc) is left out whole.
bool ROB_ROBMC(const std::string& mm, bool yearly);
// ROB_ROB: the work table's accounts missing from the chart into FROB, each
// with the first document using it.
void ROB_ROB();
// K_KONTSL: the accounts of FROB against their dictionaries; false (after the
// list of what is missing) when any sub-account is missing. `posting` adds the
// line saying the posting was stopped.
bool K_KONTSL(bool posting);
// NOWEK: the new accounts found, checked, shown and confirmed; the package's
// lines closed and their extra indexes deleted in every case. True to go on.
bool NOWEK();
// SPR_KONSL: the new-account check of document entry over the work tables.
bool SPR_KONSL();

}  // namespace zux::booking
