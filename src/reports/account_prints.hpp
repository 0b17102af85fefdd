#pragma once
// The printouts of the ledger's master data: the list of analytic accounts
// (code "KSO1"), their balances for a month ("KSO2"), the settlement register
// ("ROZL", also printed from the settlements register), the detailed chart of
// accounts with the dictionary names of every segment, and the analytic
// dictionaries (also printed from the dictionary editor). All are grouped
// reports run through CALLPRINT; the report bodies return the number of
// records printed.
#include <string>

#include "platform/eval/value.hpp"

namespace zux::console {
class Get;
}

namespace zux::reports {

// DRUKKSO1: the list of analytic accounts of the chosen range and kind.
double DRUKKSO1(bool trial, bool preview);
// DRUKKSO2: the accounts' balances for a chosen month (KSOSALDO) as debit or
// credit, with their totals.
double DRUKKSO2(bool trial, bool preview);
// DRUKROZL: the settlement register per account, with the chart's balance in
// each account's header and the totals of its lines. Run from the settlements
// register (the module part letter NS_R "E") only the lines of settlement
// accounts are printed. The register's and the chart's orders and records are
// as they were afterwards.
double DRUKROZL(bool preview);
// SKIPERROZL: the settlement register on its first (or next) line, passing
// over the lines of accounts whose settlement lines net to zero when asked;
// false at the end of the register. The answer of SALDOROZ is kept for the
// lines of one account.
bool SKIPERROZL(bool first, bool skipZero);

// FKW_WYDPLK: the detailed chart of accounts ("SZCZEGÓŁOWY PLAN KONT"): its
// tables opened (the chart from the trial folder with the trial flag), the
// report through the output dispatcher, every table closed. False when the
// trial folder or a table is missing.
bool FKW_WYDPLK(bool trial);
// The body: the synthetic part and the segments of every account, each with
// its dictionary's description, only the parts that changed since the account
// before it.
double detailedChart(bool trial, bool preview);

// FKW_SLOW: the dictionaries printout ("Słowniki"); false (every table
// closed) when the dictionary tables do not open.
bool FKW_SLOW();
// WYDSLOW: its body, also the dictionary editor's printout: the entries of the
// chosen dictionaries, a block per dictionary with its description columns.
double WYDSLOW(bool preview);
// TAB_SLOW: the pick list of the dictionary definitions for a form field; the
// chosen identifier goes into the field. True when one was taken.
bool TAB_SLOW(console::Get& field);

void registerAccountPrintFunctions();

}  // namespace zux::reports
