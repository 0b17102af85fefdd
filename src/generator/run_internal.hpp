#pragma once
// The steps of a generation run that its files share: the months and dates of
// a run and the production of the lines.
#include <cstdint>
#include <memory>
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
  std::string shownAs;           // the name the messages give the target ("": its own)
  std::string outputFolder;      // the folder of the run's output (its settings file)
  std::string documentNumber;    // the run's "#GENDOW" number ("" without)
  const BatchInput* input = nullptr;
  Reporter* reporter = nullptr;
};
// What it did.
// A booking-month mark due: the record and the field's text before.
struct Mark {
  uint32_t recno = 0;
  std::string before;
};
struct Produced {
  long lines = 0;           // lines written
  bool capped = false;      // the line cap ended the scan
  std::vector<Mark> marks;  // the records whose lines were made (not yet marked)
  std::string mark;         // the text they are to be marked with
};

// PKZBIOR: produces the lines of the input's records into the target. The
// input is not written: its marks are due once the package is whole. On
// failure the target is deleted and nothing is returned.
std::optional<Produced> PKZBIOR(const Production& p);

// The booking-month marks of a run, from the package's completion to their
// writing. An intent record in the algorithm folder (<algorithm>.ZNK) is
// written before the finished package is put in place and removed once the
// marks are written; a run killed in between leaves it, and the next run of
// the algorithm finds it: when the package it names is in place the marks are
// written, else (the package never was) it is dropped. So the marks and the
// packages agree whenever a run is killed.
struct MarkIntent {
  std::string input;       // the input as the header names it
  std::string field;       // the mark field
  std::string mark;        // the text written
  std::string package;     // the local path of the package put in place
  uint64_t inode = 0, size = 0;  // the finished package's file before its rename
  long pid = 0;            // the run's process
  std::vector<Mark> marks;
};
// Writes the record (the package's identity taken from `finished`, the file
// about to be renamed over `intent.package`) and keeps the run's sign of life
// on it; false when it cannot be written.
class MarkGuard {
 public:
  MarkGuard();
  ~MarkGuard();
  MarkGuard(const MarkGuard&) = delete;
  MarkGuard& operator=(const MarkGuard&) = delete;
  bool write(const std::string& algorithm, MarkIntent intent, const std::string& finished);
  // The marks written into the input, then the record removed; false (said,
  // the record kept for the next run) when the input cannot be locked.
  bool finish(Reporter& r);
  // The record removed without marks (the package was not put in place).
  void drop();

 private:
  struct Sign;
  std::string file_;
  MarkIntent intent_;
  std::unique_ptr<Sign> sign_;
};
// A leftover record of the algorithm: the marks of a package in place written,
// the record of one never put in place dropped. False (said) when the marks
// are due and the input cannot be locked; a record of a run still alive is
// left alone.
bool recoverMarks(const std::string& algorithm, Reporter& r);

}  // namespace zux::generator::detail
