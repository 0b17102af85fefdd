#pragma once
// The suite's tables a transfer order looks things up in: the firm's cash desks
// and bank accounts (KASY, alias KA) and the contractors (KLIENCI, alias KL).
// Both belong to other modules; a table the catalogue does not know yet, or that
// is not there, leaves the order's lines as they were typed.
#include <optional>
#include <string>
#include <vector>

#include "data/suite_table.hpp"

namespace zux::payments {

// The suite's catalogue tables a transfer order reads, held for a scope.
using data::kContractorsNumber;
using data::kDesksNumber;
using data::SuiteTable;

// ALLOWKAMOD: whether the user may use the cash desk or bank account of the code
// ("B" + code, else "K" + code in KASY); false with the reason in `message`.
bool ALLOWKAMOD(const std::string& desk, std::string& message);

// The firm's active bank accounts the user may use, in the table's order;
// nullopt when KASY cannot be read.
struct BankAccount {
  std::string desk;
  std::string bank;
  std::string currency;
  std::string account;
};
std::optional<std::vector<BankAccount>> usableBankAccounts();

// A contractor as the look-up list gives him.
struct Contractor {
  std::string symbol;
  std::vector<std::string> names;  // NAZWA1 .. NAZWA3, trimmed
  std::string account;             // the account number in KONTO
};
// "Wykaz kontrahentów": the contractor chosen from KLIENCI; nullopt on Esc, or
// when the table cannot be read or holds no one.
std::optional<Contractor> chooseContractor();

void registerDeskFunctions();

}  // namespace zux::payments
