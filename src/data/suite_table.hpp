#pragma once
// The tables of the suite's other modules a module looks things up in (the
// firm's cash desks and bank accounts, the contractors), held open for the time
// of a scope. A table the catalogue does not know yet, or that is not there,
// gives no work area, and the caller goes on without it.
namespace zux::xbase {
class Area;
}

namespace zux::data {

inline constexpr int kDesksNumber = 58;        // KASY, alias KA
inline constexpr int kContractorsNumber = 33;  // KLIENCI, alias KL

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

}  // namespace zux::data
