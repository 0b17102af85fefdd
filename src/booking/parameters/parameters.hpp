#pragma once
// The module's settings as the administrator edits them: one parameter array
// loaded from the year's settings file (FKmem.mem of the "00_FIN" folder), the
// three dialogs that edit it (processing, booking documents, printouts), the
// printout of all of it, and the clean-up of idle settlement accounts offered in
// the same menu. Each dialog saves the whole settings file when it is confirmed.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::booking {

// One slot of the array: its value and its label in the printout.
struct ParameterSlot {
  eval::Value value;
  std::string label;
};

// The 63 slots (1-based; 21 to 29 unused) and the settings file they came from.
struct Parameters {
  static constexpr int kSlots = 63;
  std::array<ParameterSlot, kSlots + 1> slots;
  std::string file;
  eval::Value& operator[](int n) { return slots[std::size_t(n)].value; }
  const eval::Value& operator[](int n) const { return slots[std::size_t(n)].value; }
  bool flag(int n) const;
  int number(int n) const;
  std::string text(int n) const;
};

// INIC_PAR: restores the year's settings file and fills the array from the
// module settings (missing ones given first). Without the file: "Brak zbioru
// ... Prawdopodobnie błędnie ustawiony rok !" and nothing.
std::optional<Parameters> INIC_PAR();
// The year's settings file ("00_FIN" folder of the year being worked on).
std::string yearSettingsFile();

// What each dialog stores on OK, and the settings file saved.
// ZAPISZ2_PAR: the processing parameters.
bool ZAPISZ2_PAR(const Parameters& p);
// ZAPISZ_PAR: the booking-document parameters; with `check` a switched-on check
// whose tables cannot be opened is switched off first.
bool ZAPISZ_PAR(Parameters& p, bool check);
// ZAPISZ3_PAR: the printout parameters.
bool ZAPISZ3_PAR(const Parameters& p);

// The checks of the processing dialog: the refusal of the account division end
// or control level in field `field` (1 to 5) given all five and the account
// width; empty when accepted.
std::string divisionRefusal(const std::array<int, 5>& ends, int field, int width);
std::string levelRefusal(const std::array<int, 5>& levels, int field, int width);
// Whether the month's postings of the year hold two different months (then
// booking in two months cannot be switched off). Unknown (the table not
// available) counts as held.
bool twoMonthsHeld();

// A cost-sheet heading ("999/999/..."): its empty groups removed, the rest
// moved left, padded to the slot's 36 characters; and the refusal of the first
// group that is not a cost account (empty when all are).
std::string closeUpHeading(const std::string& heading);
std::string headingRefusal(const std::string& heading);

// The refusal of an amount picture (empty when accepted): nines with commas
// between groups of three, a point and two decimal places, at least as many
// whole places as the module's standard picture "99,999,999,999.99", so that
// the amount fields and columns that follow it hold the books' amounts with
// their grosze.
std::string amountPictureRefusal(const std::string& picture);

// The printout's text of a slot (empty: the slot is not printed), and the
// printout's body lines.
std::string displayText(const Parameters& p, int slot);
std::vector<std::string> parameterLines(const Parameters& p);

// The dialogs of the administration menu.
bool FKA_SET_INNE();
bool FKA_SET_PK(bool check = false);
bool FKASETDR();
// FKA_DR_PAR: "Wydruk parametrów systemu" through the output dispatcher.
void FKA_DR_PAR();
// FKA_SET: the four entries above in one list, until "Wyjście" or Esc.
void FKA_SET();
// OKNO_CIEN: a framed window with its title centred on the first inner row and a
// shadow; the saved screen area (SSCREEN) to put back.
eval::Value OKNO_CIEN(const std::string& title, int top, int left, int bottom, int right, int frame);
// The older grid of the eight cost-sheet headings, and its cell check.
bool FKA_SET_NK();
bool OK_K(const std::vector<std::string>& cells, int i);
bool PODST();

// DELKR: removes the idle settlement accounts from the chart (zero opening
// balance, no postings, no open items) after the settled items are purged.
bool DELKR();

// Registers the functions above with the evaluator.
void registerParameterFunctions();

}  // namespace zux::booking
