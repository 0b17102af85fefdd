#pragma once
// The suite's tables a transfer order looks things up in: the firm's cash desks
// and bank accounts (KASY, alias KA) and the contractors (KLIENCI, alias KL).
// Both belong to other modules; a table the catalogue does not know yet, or that
// is not there, leaves the order's lines as they were typed.
#include <optional>
#include <string>
#include <vector>

namespace zux::xbase {
class Area;
}

namespace zux::payments {

inline constexpr int kDesksNumber = 58;
inline constexpr int kContractorsNumber = 33;

// A catalogue table of another module for the time of a scope: the one open
// under its alias (its order and record put back afterwards), or opened here and
// closed again; none when the catalogue has no entry or the file is missing. The
// caller's work area is selected again at the end.
class SuiteTable {
 public:
  SuiteTable(int number, const char* alias);
  ~SuiteTable();
  SuiteTable(const SuiteTable&) = delete;
  SuiteTable& operator=(const SuiteTable&) = delete;
  xbase::Area* area() const { return area_; }

 private:
  xbase::Area* area_ = nullptr;
  bool opened_ = false;
  int caller_ = 0;
  int order_ = 0;
  unsigned recno_ = 0;
};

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
