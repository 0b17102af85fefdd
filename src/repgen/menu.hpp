#pragma once
// The financial report generator's entry and menus: computing a chosen
// definition, printing it, the list of definitions and their backups.
#include <string>

namespace zux::repgen {

// FKGRA: the entry (menu placement of the calling menu; `trial` computes from
// the trial posting's copy of the ledger). Returns the position chosen last.
int FKGRA(bool info, int pos, int row, int col, bool trial = false);

// GR_CHOICE: the list of definitions (title from the header row); the chosen
// name, or "" (Esc, or no definitions).
std::string GR_CHOICE(bool printFiles, int start);

// GR_WYBIERZ: the chart of accounts opened (from the trial folder with
// `trial`), a definition chosen, backed up and opened; its name or "".
std::string GR_WYBIERZ(int start, bool trial);

// NALICZ: false when the user gave up before computing.
bool NALICZ(bool trial);
// WYNIKI: prints the chosen definition, computing it first when asked to.
void WYNIKI();
// DEF_RAP: the definition register of the chosen definition.
void DEF_RAP();

void registerGeneratorFunctions();

}  // namespace zux::repgen
