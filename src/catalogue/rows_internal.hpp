#pragma once
// What the suite's providers share: a provider is a table of rows, one row per
// catalogue number, and the field lists several of its templates hold. The
// folder's own header; nothing outside it includes this.
#include <optional>
#include <string>
#include <vector>

#include "data/catalogue.hpp"

namespace zux::catalogue {

// Where a table lives when its class gives no folder: the name of the global
// variable holding the folder (or, in a few rows, a folder text that names no
// variable) and the owning module's default folder.
struct Folder {
  const char* variable = "";
  const char* byDefault = "";
};
// No variable and no default: the data set's folder of the row's class.
inline constexpr Folder kClassFolder{};

// One catalogue number of a module.
struct Row {
  int number;
  const char* alias;
  const char* dbf;
  Folder folder;
  const char* cls;  // the data set's folder class, or ""
  std::vector<data::IndexDef> indexes;
  data::FieldTemplate fields;
  // Parts of the entry computed each time it is built (a condition holding
  // another part's list, a width read elsewhere); null for most rows.
  void (*complete)(data::CatalogueEntry& entry, const data::LookupNames& names) = nullptr;
  const char* dbt = "";
};
using Rows = std::vector<Row>;

// A provider's rows with their numbers at hand: a look-up goes straight to its row.
class RowTable {
 public:
  explicit RowTable(Rows rows);
  // The entry of the number's row, built afresh; nothing when no row has the number.
  std::optional<data::CatalogueEntry> entry(int number, const data::LookupNames& names) const;

 private:
  Rows rows_;
  std::vector<data::CatalogueEntry> entries_;  // each row's entry as the row gives it
  std::vector<int> at_;                        // by number: the row's position, -1 for none
};

// ---------------------------------------------------------------------------
// Template fields. A width given as another field's name is the width that field
// has in the existing table; a number named so takes its decimals too.
data::TemplateField C(const char* name, data::WidthSpec width, const char* fill = "");
data::TemplateField N(const char* name, int width, int decimals = 0, const char* fill = "");
data::TemplateField N(const char* name, const char* sameAs, const char* fill);
data::TemplateField D(const char* name, const char* fill = "");
data::TemplateField L(const char* name, const char* fill = "");

// Fill rules more than one table has.
inline constexpr const char* kOldZloty = "\"ZLS\"";
inline constexpr const char* kRateOne = "0.0001";  // the old złoty's rate
// The empty document identifier: five characters of code 0.
inline constexpr const char* kEmptyId = "REPLICATE(CHR(0),5)";
inline constexpr const char* kNo = "\"N\"";
inline constexpr const char* kLastCorrection = "IIF(!(EMPTY(OSTKOR)), IDENT, \"\")";
inline constexpr const char* kFiscalTime = "IIF(!(EMPTY(DATAFIS)), \"12:00\", \"\")";
inline constexpr const char* kIssueKind = "IIF(!(EMPTY(NRDOK)), \"WZ-\", \"\")";
// The currency and rate columns several tables gained, "ZLS" at the old złoty's
// rate (the widths of the currency dictionary's WALUTA and KURS).
data::TemplateField oldZlotyCurrency();
data::TemplateField oldZlotyRate(const char* name = "KURS");

// ---------------------------------------------------------------------------
// The invoicing and contract modules' field lists that several templates hold
// (the fields these lists name: those with a fill rule, and the fields the
// contract lists add).
data::FieldTemplate POLAFA();      // invoice header
data::FieldTemplate POLAFP();      // invoice line
data::FieldTemplate POLAWEW();     // internal and import invoice header
data::FieldTemplate POLAWEWP();    // internal and import invoice line
data::FieldTemplate POLAOS();      // packaging turnover
data::FieldTemplate POLAZAL();     // advance invoice
data::FieldTemplate POLAZALIFA();  // advance settlement
data::FieldTemplate POLAUM();      // contract header
data::FieldTemplate POLAUMS();     // contract header with the order fields
data::FieldTemplate POLAUP();      // contract line
data::FieldTemplate POLAUPS();     // contract line with the production order
data::FieldTemplate POLAUMN();     // contract notes

// The fields of `a` followed by those of `b`.
data::FieldTemplate operator+(data::FieldTemplate a, const data::FieldTemplate& b);

}  // namespace zux::catalogue
