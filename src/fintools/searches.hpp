#pragma once
// Searches in the chart and the plan of accounts and in the open package, and the
// copying of counterparties' names and addresses from the customers table into
// the chart of accounts.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::data {

// The search window over KSO (or DEFPLK when that is the current alias).
void SZUK_EWE(const std::string& kind = {});
// The search in the package lines by document, settlement key and account.
bool SZUK_EWP();
// The search itself: the first line of the open package (alias PACZKA) whose
// document, account and settlement key begin with the texts given (blank: any);
// the header of its document is sought in DOWOD. False (tables as they were) when
// none is found or all three are empty.
bool findPackageLine(const std::string& account, const std::string& settlement, const std::string& document);

// The administration step: customers' names and addresses into KSO.
void ADDKTR();

// The customer of an analytic account: the customer whose trimmed number is the
// trimmed analytic part without its trailing zeros. KL is positioned on it.
bool SEEKKTR(xbase::Area& customers, const std::string& analytic);

// A customer's name and address (the current record of the customers table)
// as the chart of accounts holds them: those of NAZWA1, NAZWA2, NAZWA3,
// KOD_POCZ, MIASTO and ULICA the customers table has, by name.
std::vector<std::pair<std::string, eval::Value>> counterpartyAddress(xbase::Area& customers);

struct CounterpartyCopy {
  std::string synthetic;  // accounts beginning with it
  std::string from, to;   // customer codes (KLIENT); empty: any
  bool replace = false;   // also accounts that already hold data
};
// Copies into every matching KSO account (alias KSO, its record locked while
// written) the six fields of its customer (alias KL); -1 when no account begins with
// the synthetic account, else the number of accounts written.
long copyCounterparties(const CounterpartyCopy& c);

void registerSearchFunctions();

}  // namespace zux::data
