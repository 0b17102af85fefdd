#pragma once
// Compact text forms of structures, templates and index lists, so that the
// expected values of a table of cases can be typed as one line each.
#include <string>

#include "data/catalogue.hpp"
#include "platform/xbase/structure.hpp"

namespace zux::data::test {

// "KONTO C12|WARTOSC N18.3|DATA_K D8"
inline std::string render(const xbase::Structure& s) {
  std::string out;
  for (const auto& f : s) {
    if (!out.empty()) out += '|';
    out += f.name + ' ' + f.type + std::to_string(f.width);
    if (f.type == 'N' && f.decimals) out += '.' + std::to_string(f.decimals);
  }
  return out;
}

// Template fields; a width naming another field is written "C(KONTO)".
inline std::string render(const FieldTemplate& t) {
  std::string out;
  for (const auto& f : t) {
    if (!out.empty()) out += '|';
    out += f.name + ' ' + f.type;
    out += f.width.named() ? "(" + f.width.field + ")" : std::to_string(f.width.value);
    if (f.decimals.named()) out += ".(" + f.decimals.field + ")";
    else if (f.type == 'N' && f.decimals.value) out += '.' + std::to_string(f.decimals.value);
  }
  return out;
}

// "KSO.NTX=FIELD->KONTO;KSOB.NTX=FIELD->KONTO FOR FIELD->POZABILANS<>"T""
inline std::string render(const std::vector<IndexDef>& ix) {
  std::string out;
  for (const auto& i : ix) {
    if (!out.empty()) out += ';';
    out += i.file + '=' + i.key;
    if (!i.condition.empty()) out += " FOR " + i.condition;
    if (i.unique) out += " UNIQUE";
  }
  return out;
}

}  // namespace zux::data::test
