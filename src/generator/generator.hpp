#pragma once
// The booking generator: user-defined algorithms turn the records of a table
// (as a rule another module's: invoices, payroll, warehouse documents, cash)
// into a booking package. An algorithm (a record of PAR.WZO and its rows file
// <name>.ALG) names an input table, up to seven related tables joined to it by
// relations, an output file and rows of three conditions and twelve
// expressions, each producing one package line for an input record. The entry
// and menu of the generator, a generation run, and the algorithm chooser.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::generator {

// ---------------------------------------------------------------------------
// Entry and menu.

// PK (standalone flag, menu position, row, column, key word): with the
// standalone flag (the command word "PK") the generator's own start-up loop,
// which ends the program; otherwise, from the documents menu, the generator's
// state is declared and its menu runs under the generator's identity, the
// caller's module code and titles put back on every way out. Returns the
// menu's last position.
int PK(const eval::Value& standalone, const eval::Value& pos, const eval::Value& row, const eval::Value& col,
       const eval::Value& keys);
[[noreturn]] void generatorMode(const std::string& keys);
// PKSTART: declares the generator's state (algorithm name, files, related
// tables, month choice ...); without the module's settings also the few
// settings the generator reads, and the finance module's identity.
void PKSTART(bool withSettings);
// MENUPK: the generator's menu, its entries gated by the user's rights.
int MENUPK(bool info, int pos, int row, int col);

// ---------------------------------------------------------------------------
// A generation run.

// What a batch caller gives: the dates of a run that works by dates, the
// booking month (1 the current book month, 2 the next one), and the date of
// "#DATA=" kept over the runs of a bulk generation (asked once, by an
// interactive run, when not given).
struct BatchInput {
  eval::Date from, to;
  int monthChoice = 1;
  std::optional<eval::Date>* processingDate = nullptr;
};

// PKTWORZ: one generation run. `text` is the algorithm name, input, output and
// compensation letter separated by commas (the last three optional; without a
// name the algorithm is chosen). A batch run shows no dialog: every question
// takes its batch answer and every failure is given back as `error`. True when
// the package was made; `error` may then hold a notice (the line cap reached).
bool PKTWORZ(const std::string& text, bool batch, std::string& error, const BatchInput& input = {});

// WYBOR: the algorithm chooser. The chosen name; "" for a new algorithm
// (Space or, with the edit keys, Ins); nothing on Esc or when there is nothing
// to choose.
std::optional<std::string> WYBOR(bool editKeys);

// AUTO_DATA: the date a date directive stands for, in a run booking into the
// fiscal month `bookingPeriod`: "#DATA_AKT" today, "#DATA_OST" the last day of
// the booking month (13 counts as 12), "#DATA=" the date asked once (kept in
// `asked`; an interactive run asks, a batch run takes what it was given);
// another "#" text the empty date. `ok` is false when "#DATA=" got no date.
eval::Date AUTO_DATA(const std::string& directive, bool& ok, std::optional<eval::Date>& asked, int bookingPeriod,
                     bool batch);

// SCATTER: the values of all fields of the current record of the current work area.
eval::Value SCATTER();

// One line refused for its amount, as DRUKUJ_BL prints it.
struct RefusedLine {
  std::string nrdow, konto, side, faktura, tresc;
  eval::Date dataK, dataDow, dataOp;
};
// DRUKUJ_BL: the list of lines refused for their amount, through the output
// dispatcher ("Wydruk błędów generowania").
void DRUKUJ_BL(const std::vector<RefusedLine>& lines);
// The printout's lines under its heading.
std::vector<std::string> refusedListLines(const std::vector<RefusedLine>& lines);

// ---------------------------------------------------------------------------
// Seams the tests set.

// The date "#DATA_AKT" gives and the defaults of the date questions start from
// (null: the system's).
void setToday(std::function<eval::Date()> today);
eval::Date today();
// The most lines one package may hold (999,999; null restores it).
void setLineCap(std::optional<long> cap);
long lineCap();

// Registers the generator's functions with the evaluator by name.
void registerGeneratorFunctions();

}  // namespace zux::generator
