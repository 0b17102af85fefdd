#pragma once
// The functions the suite tables' index keys and fill rules call by name, and
// the revenue book's settings: registered with the evaluator (the pure ones may
// stand in keys, which are compiled as stored texts).
#include <optional>
#include <string>

#include "platform/eval/value.hpp"

namespace zux::catalogue {

// The digits of the text, blanks after them up to the text's length
// ("12-34 5" gives "12345  ").
std::string CYFRY(const std::string& text);
// The cash-report key of a document: the date's year (4 characters), the
// identifier cut or padded with blanks to 3 characters, then the kind.
std::string RK1DOBR(eval::Date date, const std::string& ident, const std::string& kind);
// A cash-desk document identifier: the first three characters, then the rest
// (its trailing blanks dropped) padded with characters of code 0 to three.
std::string SETIDENT(const std::string& ident);
// True for the code of a country of the European Union, as the customer module
// lists them (two capital letters; the blanks of a wider field do not count).
bool TOUE(const std::string& code);

// The customers' default currency: MKLWAL of "klmem.mem" in the data set's
// "04_BA0" folder, read once per table rewrite and without touching any
// variable of the program; empty when the file, or the value, is not there.
std::string WALKL();
// Whether the current record's price kind (`CENA`) is kind 1 to 6 of the
// warehouse's price-kind letters MKCSC1 ... MKCSC6 ("kcmem.mem" of the "00_MAG"
// folder, read once per rewrite; "Z", "H", "P", "D", "U", "M" when not there).
// Kind 4 takes the letters of kinds 4 and 5.
bool RABKL(int kind);
// Declares the revenue book's settings MEMCHNGBK, MEMCHNGKBR, MEMMC and MEMMM
// and restores them from "QoRKPRMe.mem" of the folder when it is there.
void INITKPRMEM(const std::string& folder);

// The revenue book's settings as they stand in the program's variables (what
// INITKPRMEM restored); nothing for one not defined or not text.
struct RevenueBookSettings {
  std::optional<std::string> changeBk;   // MEMCHNGBK
  std::optional<std::string> changeKbr;  // MEMCHNGKBR
  std::optional<std::string> yearStart;  // MEMMC
  std::optional<std::string> month;      // MEMMM
};
RevenueBookSettings revenueBookSettings();

// The width of the item code SWW in the warehouse's item cards (KC.DBF, where
// an open of catalogue 71 would find it), read from the table's header alone:
// nothing is checked, built, written or left open, and a table another
// program holds is read all the same. 5 without a usable KC.DBF.
int DLIND();

// The fill of the payroll component types' STAWKAPROC, on the record being
// written: a negative STAWKA was a percentage; it becomes 0 and its absolute
// value is the result. Otherwise what the record's STAWKAPROC holds (0 in a
// column just added; a widened column keeps its percentages).
double F_STPROC();

// Registers the functions above with the evaluator.
void registerCatalogueFunctions();

}  // namespace zux::catalogue
