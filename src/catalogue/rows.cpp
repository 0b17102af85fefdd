#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

std::optional<data::CatalogueEntry> entryOf(const Rows& rows, int number, const data::LookupNames& names) {
  for (const Row& r : rows) {
    if (r.number != number) continue;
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
    if (r.complete) r.complete(e, names);
    return e;
  }
  return std::nullopt;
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
