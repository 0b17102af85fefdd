#pragma once
// The document registers: booking documents with their lines ("Całościowy") or
// the Wn and Ma totals per account prefix at the chosen control levels
// ("Sumaryczny"), over the open months' postings (133), the year's postings
// (134) or the lines of the package being entered (135). The reports menu
// reaches the posted registers, the package form's print action the package's,
// and the postings register shows one document on the screen.
//
// What the user chose in a run's dialogs stays in the run (one object per run,
// never a static), so that the next output of the same run offers it again and
// two register windows printing at once never meet.
#include <optional>
#include <string>

#include "reports/pickers.hpp"
#include "reports/selection.hpp"

namespace zux::reports {

// The selection of a run's dialogs: texts as wide as their fields.
struct RegisterChoice {
  std::string fromDocument, toDocument, group, users;
  std::string fromAccount, toAccount, fromIdent, toIdent, text;
  eval::Date fromDate, toDate;
  Levels levels{};
  bool levelsSet = false;
};

// One run of a register: the word of its titles ("DOWODÓW" gives the frame
// "WYDRUK DOWODÓW" and the title "REJESTR DOWODÓW"), the table, the trial flag,
// the month set ("01 02"; the package's month for the package), the users of
// the users table, the selection, and for the one-document preview the
// document number at its stored width.
struct RegisterRun {
  std::string word;
  int table = 0;
  bool trial = false;
  std::string months;
  UserList users;
  RegisterChoice choice;
  std::optional<std::string> document;
};

// WYDDOW: the full register of the run (its selection form first unless one
// document is shown); the count of lines printed (0 after a cancelled form,
// quietly, or with "Brak danych do wydruku" when nothing matched).
double WYDDOW(RegisterRun& run, bool preview);
// WYDSUMDOW: the summary register of the run.
double WYDSUMDOW(RegisterRun& run, bool preview);

// WYDR_DOW / DOWODY_WYD (trial flag, table 133 or 134): the full and the
// summary register from the reports menu. False when the tables or the months
// are not there.
bool WYDR_DOW(bool trial, int table);
bool DOWODY_WYD(bool trial, int table);
// POCZ_WYD: the package form's choice "Wybierz rodzaj wydruku:" ("Sumaryczny",
// "Całościowy"); sets the report contract (CZYM_DRUK, CZYM_PRZEG, NT) for the
// chosen register of the open package. False when nothing was chosen.
bool POCZ_WYD();
// WYS_DOW (trial flag, table, document number): the screen preview of one
// document of the current record's month; the caller's work area, order and
// record stay. False when the table is at its end.
bool WYS_DOW(bool trial, int table, const std::string& document);

void registerDocumentFunctions();

}  // namespace zux::reports
