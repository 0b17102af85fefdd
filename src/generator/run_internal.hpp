#pragma once
// The steps of a generation run that its files share: the months and dates of
// a run and the production of the lines.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generator/algorithm_internal.hpp"
#include "generator/generator.hpp"
#include "generator/internal.hpp"

namespace zux::generator::detail {

// The months and dates a run works with.
struct Months {
  std::string documentMonth;  // yymm the month field must hold (a run not by dates)
  int bookingPeriod = 0;      // the fiscal month the package is booked into
  std::string mark;           // yymm written into the booking-month field
  eval::Date from, to;        // the dates of a run by dates
};

// WCZYT_MCE: asks the months and dates (batch: takes them from `input`) and
// keeps the booking month in the package settings file of `outputFolder`.
// Nothing when the user pressed Esc.
std::optional<Months> WCZYT_MCE(bool byDates, bool markIsText, const BatchInput& input, bool batch,
                                const std::string& outputFolder);

// The fiscal month of the book month MEMMM, and a fiscal month as yymm.
int bookPeriod();
std::string yymm(int period);
// The last day of a fiscal month (13 counts as 12).
eval::Date lastDayOf(int period);

// The notice of a run whose package reached the line cap.
std::string capMessage();

// What step B is given.
struct Production {
  std::string name;              // the algorithm
  Header header;                 // input, related tables, month fields ...
  std::vector<Row> rows;
  std::string target;            // the file the lines go to (created anew)
  bool workFile = false;         // the target is the run's work file
  std::string outputFolder;      // the folder of the run's output (its settings file)
  std::string documentNumber;    // the run's "#GENDOW" number ("" without)
  const BatchInput* input = nullptr;
  Reporter* reporter = nullptr;
};
// What it did.
// A booking-month mark the run wrote: the record and the field's text before.
struct Mark {
  uint32_t recno = 0;
  std::string before;
};
struct Produced {
  long lines = 0;           // lines written
  bool capped = false;      // the line cap ended the scan
  std::vector<Mark> marks;  // the marks written
};

// PKZBIOR: produces the lines of the input's records into the target. On
// failure the target is deleted, the marks written are taken back and nothing
// is returned.
std::optional<Produced> PKZBIOR(const Production& p);
// Takes back the booking-month marks of a run whose package was not made, so
// that no record stays marked without its lines; false (said) when the input
// cannot be locked for it.
bool takeBackMarks(const Header& h, const std::vector<Mark>& marks, Reporter& r);

}  // namespace zux::generator::detail
