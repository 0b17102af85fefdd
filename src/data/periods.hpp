#pragma once
// Fiscal periods: period 1 is the first month of the fiscal year, which may start
// in any month; 13 is the closing period and 14 the journals' extra total.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::data {

// The fiscal-year start as MEMMC holds it: the first four characters the year,
// the last two the month ("202404", "2024.04").
struct FiscalStart {
  int year = 0;
  int month = 1;
};
FiscalStart parseFiscalStart(std::string_view yearMonth);

// A month or period as two digits ("03", "13"), as the tables' keys and the
// printouts lay it; a number outside 0..99 as the decimal text after a "0"
// when below 10. Asked for every posting by the long reports: no number's text
// made for the usual two digits.
std::string periodDigits(int n);

// Global settings of the fiscal year.
std::string memmc();          // MEMMC, "" when not defined
std::string memmm();          // MEMMM
std::string archrok();        // ARCHROK
std::string fkmc();           // FKMC
bool fkarchiwum();            // FKARCHIWUM
bool memm14();                // MEMM14
void setArchiwum(bool on);    // ARCHIWUM
FiscalStart fiscalStart();    // of MEMMC

// The pure conversions on a given fiscal-year start.
int mcfin(std::string_view yearMonth, FiscalStart start);
std::string strmcfin(int period);
// Calendar year and month of a period (one year added when it runs past December).
void periodMonth(int period, FiscalStart start, int& year, int& month);
std::string mcnumprawd(int period, bool raw, FiscalStart start);
std::string mcprawd(int period, bool withName, FiscalStart start);
// TRAN_MC on a text: the last two characters replaced by the period of that month.
std::string tranMc(std::string_view yearMonth, FiscalStart start);
// Month name in lower case, code page 852 ("" outside 1 to 12).
std::string monthNameLower(int month);

// The functions on MEMMC. MCFIN shows the alert on a negative result.
int MCFIN(std::string_view yearMonth);
std::string STRMCFIN(int period);
eval::Value D2MM(eval::Date d, bool asText);
// A period given as number or text ("07").
int periodOf(const eval::Value& v);
std::string MCNUMPRAWD(const eval::Value& period, bool raw = false);
std::string MCPRAWD(const eval::Value& period, bool withName = false);
std::string LAST_DAY(std::string_view year, std::string_view month);
bool TRAN_MC(std::string& yearMonth);
bool TRAN2_MC(const eval::Value& any = {});
std::string MC13(std::optional<std::string_view> yearMonth = std::nullopt);
bool SPRARCH();
// ROK: ARCHIWUM := SPRARCH; without an argument (show) it also writes the kind of
// year at row 2, column 6 in the frame colour. Returns ARCHIWUM.
bool ROK(bool show = false);
// The text ROK writes.
std::string yearKindText(bool archive);
// The period text of the frame header: the calendar year and month of the booking
// period, then "(archiw.)" or "(bieżący)" ("*" before it once the year is finally
// closed), the kind left out while a logical variable PAR is visible.
std::string framePeriodText();
// RAMKA: the module's screen frame (through the frontend, data/frontend.hpp) with the
// title and the period text.
void RAMKA(const std::string& title);

// WST_DATA: a six-digit text YYMMDD as a date; empty when it is no valid date
// or its two-digit year does not begin with "9" or "0".
eval::Date wstData(std::string_view yymmdd);
// WEZ_DATA: the last day of the calendar month of a period; 13 and 14 give
// 31 December of the year the fiscal year starts in.
eval::Date wezData(int period, FiscalStart start);
eval::Date WEZ_DATA(const eval::Value& period);

// The first and the last day of the fiscal year that begins at `start` (twelve
// months; the closing period's date lies inside).
struct FiscalDays {
  eval::Date first, last;
};
FiscalDays fiscalYearDays(FiscalStart start);

// PROBAOK: the trial-posting folder holds what the trial posting needs and its
// period agrees with the booking period (or the user goes on anyway).
bool PROBAOK();
// PROBAEXIST: the folder (the trial folder, or any folder text) exists.
bool PROBAEXIST(const std::string& folder);

// Older year-and-month validators of four-character entries "RRmm" (two-digit
// year 90 to 99, two-digit period). The codes: -1 valid; 0 fewer than four
// characters; 1 period outside 1 to 13; 2 year outside 90 to 99; for a booking
// year 3 an archive folder of that year exists, 4 a later archive year exists,
// 5 the year is more than one after the last archive year; for an archive year
// 3 later than the booking year, 4 no archive folder of that year.
// Archive folders are named by their fiscal-year start YYYYMM.
int rrmmCode(std::string_view entry, const std::vector<std::string>& archiveFolders);
int rrokCode(std::string_view entry, std::string_view bookingStart, const std::vector<std::string>& archiveFolders);
std::string rrmmMessage(int code, const std::vector<std::string>& archiveFolders);
std::string rrokMessage(int code);
// The names of the archive folders of the current data set ("09_FIN").
std::vector<std::string> archiveFolders();
bool RRMM_OK(std::string_view entry);
bool RROK_OK(std::string_view entry);
void RRMM_OPR(int code);
void RROK_OPR(int code);

// The message shown when a month lies before the fiscal-year start.
std::string badMonthMessage();

}  // namespace zux::data
