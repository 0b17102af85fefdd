#pragma once
// The turnover-and-balance statement: for the accounts of a range and group,
// the opening balance, every posting of the chosen months with its journal,
// document, month and date, the month totals, and at every control level the
// month lines, the period's, the earlier and the cumulative turnover with the
// closing balance. It walks the chart of accounts and the monthly or yearly
// postings together, so an account without postings in the period still
// appears. No menu leads to it: it is called by its name (FKW_ZMM).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/xbase/money.hpp"
#include "reports/chart_figures.hpp"
#include "reports/selection.hpp"

namespace zux::reports {

// What the entry chose, read by the body (one object per run).
struct TurnoverStatementChoice {
  int table = 134;               // 133 the open months, 134 the year
  std::string from, to;          // S_ZAK_OD, S_ZAK_DO as typed, trimmed
  std::string mask;              // S_GRUP, cut after its last character other than "?"
  std::string condition = ".t.";  // S_WARUN
  Levels levels{};               // SK1..SK5
  bool names = true;             // ZNAZWOM: names in the group sums
  int firstMonth = 1;            // MCLICZ: the first fiscal month printed
  int lastMonth = 1;             // MCLICZ_DO
  char kind = ' ';               // CALE: 'S' the summary title, 'O' opening and month lines
};

// TRANSLWEWTE: the range form "Podaj zakres wydruku" (account range and group
// without kind buttons, the month part of the table). Nothing when left. For
// the yearly table the two months as "RRRR/MM" texts; for the monthly table
// the month choice (1 the booking month, 2 the next one).
struct StatementRange {
  std::string from, to, group;        // trimmed
  std::string firstMonth, lastMonth;  // the yearly table
  int n = 1;                          // the monthly table
};
std::optional<StatementRange> TRANSLWEWTE(int table);

// USTWARUN: S_WARUN built from S_GRUP over the field (".t." for an empty mask
// or one of "?" only), S_GRUP cut after its last character other than "?".
void USTWARUN(const std::string& field);

// The account bounds of a run: an empty bound takes the mask; the from-bound
// padded with "0", the to-bound with "9" to the account width, every "?"
// becoming "0", respectively "9".
struct StatementBounds {
  std::string from, to;
};
StatementBounds statementBounds(const std::string& from, const std::string& to, const std::string& mask, int width);

// The key lengths of the statement's group levels under the report level: the
// control levels sorted without the zeros, the account width appended (twice
// when no level is the whole account). The last entry is the account and month.
std::vector<int> statementLevels(const Levels& levels, int width);

// NEXT1STRING: the text with its last character raised by one code, the first
// key after every key that begins with the text.
std::string NEXT1STRING(const std::string& text);
// SUMSALDA: the debit and credit of the account's postings (OBROTY) through
// the month, opening-balance corrections left out; the postings' order and
// record stay.
MoneyPair SUMSALDA(int month, const std::string& account);
// ZEROWAR: every amount is 0.
bool ZEROWAR(std::span<const xbase::Money> amounts);

// What a value set of the walk stands for: the months before the first one
// printed (no line of its own), a posting, or a month of the range without
// postings.
enum class SetKind { Before = 0, Posting = 1, EmptyMonth = 2 };
// A value set. The twelve amounts (index = amount - 1): 1 and 2 the posting's
// debit and credit; 3 and 4 the cumulative turnover through the month; 5 and 6
// the debit and credit balance through it; 7 and 8 unused (0); 9 and 10 the
// opening balance carried into the sums (on the account's first set only); 11
// and 12 the opening balance the account's header shows.
struct StatementSet {
  SetKind kind = SetKind::Before;
  std::string account, name;
  int month = 0;
  std::array<xbase::Money, 12> a{};
  std::string document, identifier, description, trans, date, journal;  // a posting's
  // An opening-balance correction (TRANS "0").
  bool correction() const;
};
// A group's sums (OIS1SUMUJ): fourteen fiscal months of twelve amounts. A set
// adds its turnover (not a correction's) and its cumulative and balance
// amounts to its month's row; row 1 takes the opening balance, row 2 its net
// debit or credit.
struct StatementSums {
  std::array<std::array<xbase::Money, 12>, 14> rows{};
  void add(const StatementSet& s);
  const std::array<xbase::Money, 12>& row(int month) const;
  MoneyPair opening() const { return {row(1)[8], row(1)[9]}; }
  MoneyPair turnover(int month) const { return {row(month)[0], row(month)[1]}; }
  MoneyPair balance(int month) const { return {row(month)[4], row(month)[5]}; }
  // The turnover of the months first..last.
  MoneyPair period(int first, int last) const;
  // The turnover before the first month plus the opening balance.
  MoneyPair before(int first) const;
  // The turnover through the last month plus the opening balance.
  MoneyPair cumulative(int last) const;
};

// The statement's walk (OIS1SKIPER) over the open chart (KSO) and postings
// (OBROTY) on their order 1: per account, in account order over both tables
// within the bounds and the condition, first the months before the first one
// printed, then month by month of the range each posting of the month or, when
// it has none, the month without turnover. The cumulative turnover comes from
// the chart, for an account the chart lacks from its postings (SUMSALDA).
class StatementWalk {
 public:
  StatementWalk(const TurnoverStatementChoice& c, xbase::Area& kso, xbase::Area& postings);
  ~StatementWalk();
  StatementWalk(const StatementWalk&) = delete;
  StatementWalk& operator=(const StatementWalk&) = delete;
  // The first (or next) set; false at the end of the walk.
  bool next(bool first, StatementSet& s);
  // The walk went past the to-account (or the tables' end).
  bool done() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The chart (KSO) and the postings (OBROTY) a body reads, on their order 1
// while it runs, their orders and records put back afterwards.
class StatementAreas {
 public:
  StatementAreas();
  ~StatementAreas();
  StatementAreas(const StatementAreas&) = delete;
  StatementAreas& operator=(const StatementAreas&) = delete;
  // Both tables are open.
  bool open() const { return kso_ && postings_; }
  xbase::Area& kso() const { return *kso_; }
  xbase::Area& postings() const { return *postings_; }

 private:
  xbase::Area* kso_;
  xbase::Area* postings_;
  int orders_[2] = {0, 0};
  uint32_t records_[2] = {0, 0};
};

// A choice's table and kind from a code: its first letter "R" the year's
// postings, else the open months'; its second letter the kind.
TurnoverStatementChoice choiceOfCode(const std::string& code);

// OBROTYISALDA: the body over the open chart (KSO) and postings (OBROTY); the
// number of value sets printed (0 with "Brak danych do wydruku").
double OBROTYISALDA(const TurnoverStatementChoice& choice, const std::string& title, bool preview);

// The statement's tables, each unless it is open: the plan of accounts, the
// postings of the table (133 from the data folder, 134 the year's) as OBROTY
// and the chart of accounts (the data folder; the trial posting's with the
// flag). False when one does not open.
bool openStatementTables(int table, bool trial);

// FKW_ZMM (trial flag, code): the entry. The code's first letter chooses the
// yearly ("R") or the monthly postings, its second the kind ('S', 'O').
void FKW_ZMM(bool trial, const std::string& code);

void registerTurnoverStatementFunctions();

}  // namespace zux::reports
