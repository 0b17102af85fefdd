/*
 * Rows become catalogue entries once, when a table is built, and a look-up by number hands out a
 * copy of the entry it finds. A list of positions, indexed by number, leads straight to the row.
 * What must be computed afresh is added to the copy by the row's own function.
 */
#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

RowTable::RowTable(Rows rows) : rows_(std::move(rows)) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& r = rows_[i];
    data::CatalogueEntry e;
    e.number = r.number;
    e.alias = r.alias;
    e.folderVar = r.folder.variable;
    e.defaultFolder = r.folder.byDefault;
    e.dbf = r.dbf;
    e.dbt = r.dbt;
    e.folderClass = r.cls;
    e.indexes = r.indexes;
    e.fields = r.fields;
    entries_.push_back(std::move(e));
    // Gaps are filled with -1: a first row numbered 104 gives 105 slots. Numbers must not be
    // negative, and of two rows with one number the later answers.
    if (r.number >= int(at_.size())) at_.resize(std::size_t(r.number) + 1, -1);
    at_[std::size_t(r.number)] = int(i);
  }
}

std::optional<data::CatalogueEntry> RowTable::entry(int number, const data::LookupNames& names) const {
  if (number < 0 || number >= int(at_.size()) || at_[std::size_t(number)] < 0) return std::nullopt;
  const std::size_t i = std::size_t(at_[std::size_t(number)]);
  // Completing a copy leaves the stored entry as it was, so texts appended at one look-up do not
  // pile up at the next.
  std::optional<data::CatalogueEntry> e = entries_[i];
  if (rows_[i].complete) rows_[i].complete(*e, names);
  return e;
}

data::TemplateField C(const char* name, data::WidthSpec width, const char* fill) {
  return {name, 'C', std::move(width), 0, fill};
}
data::TemplateField N(const char* name, int width, int decimals, const char* fill) {
  return {name, 'N', width, decimals, fill};
}
data::TemplateField N(const char* name, const char* sameAs, const char* fill) {
  return {name, 'N', sameAs, sameAs, fill};
}
data::TemplateField D(const char* name, const char* fill) { return {name, 'D', 8, 0, fill}; }
data::TemplateField L(const char* name, const char* fill) { return {name, 'L', 1, 0, fill}; }

data::TemplateField oldZlotyCurrency() { return C("WALUTA", 3, kOldZloty); }
data::TemplateField oldZlotyRate(const char* name) { return N(name, 11, 4, kRateOne); }

data::FieldTemplate operator+(data::FieldTemplate a, const data::FieldTemplate& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace zux::catalogue
