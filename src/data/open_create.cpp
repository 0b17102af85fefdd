// The open service's creation of a missing table from its field template.
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "data/open_internal.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/dbf.hpp"

namespace zux::data::opening {

using namespace zux::literals;
using xbase::Structure;

namespace {

// The template as a structure for a new table: a width naming another field
// takes that field's width in the template itself.
Structure templateStructure(const FieldTemplate& tpl, std::string* error) {
  Structure s;
  auto resolve = [&](const WidthSpec& w, const char* which, int& out) {
    if (!w.named()) {
      out = w.value;
      return true;
    }
    for (const auto& f : tpl) {
      if (upper(trim(f.name)) == upper(trim(w.field))) {
        const WidthSpec& o = std::string_view(which) == " (LEN)" ? f.width : f.decimals;
        if (!o.named()) {
          out = o.value;
          return true;
        }
      }
    }
    *error = "Błędne odwołanie do pola "_cp + w.field + which;
    return false;
  };
  for (const auto& f : tpl) {
    xbase::FieldDef d;
    d.name = upper(trim(f.name));
    d.type = char(std::toupper(static_cast<unsigned char>(f.type)));
    if (!resolve(f.width, " (LEN)", d.width) || !resolve(f.decimals, " (DEC)", d.decimals)) return {};
    s.push_back(d);
  }
  return s;
}

}  // namespace

// Creating a missing table: written under a temporary name and linked into
// place, so that nobody ever sees half a table and two workstations creating
// it at once end with one table.
bool createTable(Opening& o) {
  int err = 0;
  // The write test: reserving the temporary name creates a file in the folder.
  auto base = reserveTemp(o.folderReal, ".DBF", &err);
  if (!base) {
    failStep("Błąd tworzenia zbioru roboczego "_cp + o.name + ";",
             makeError(eval::EG_CREATE, "Nie można utworzyć zbioru w katalogu"_cp, o.folderReal, err));
  }
  std::string terror;
  Structure s = templateStructure(o.entry.fields, &terror);
  if (s.empty()) {
    removeTempFiles(*base);
    failStep("Błąd tworzenia zbioru "_cp + o.name + ";", makeError(eval::EG_CREATE, terror, "", 0));
  }
  std::string tmp = *base + ".DBF";
  try {
    xbase::Dbf::create(tmp, s);
  } catch (const eval::RuntimeError& e) {
    removeTempFiles(*base);
    failStep("Błąd tworzenia zbioru "_cp + o.name + ";", e.error());
  }
  os::syncFile(tmp);
  bool memo = os::exists(*base + ".DBT");
  if (memo) os::syncFile(*base + ".DBT");
  if (::link(tmp.c_str(), o.real.c_str()) != 0) {
    int e = errno;
    removeTempFiles(*base);
    if (e == EEXIST) return false;  // another workstation created it meanwhile
    failStep("Błąd tworzenia zbioru "_cp + o.name + ";", makeError(eval::EG_CREATE, "Błąd tworzenia zbioru"_cp, o.real, e));
  }
  if (memo) ::rename((*base + ".DBT").c_str(), (withoutExt(o.real) + ".DBT").c_str());
  removeTempFiles(*base);
  os::syncFolder(o.folderReal);
  return true;
}

}  // namespace zux::data::opening
