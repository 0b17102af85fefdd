#pragma once
// A table structure as the callers give it: a list of {name, type, width, decimals}.
#include <string>
#include <vector>

namespace zux::xbase {

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C, N, D, L or M
  int width = 0;     // C up to at least 1024; D 8; L 1; M 10
  int decimals = 0;
  friend bool operator==(const FieldDef&, const FieldDef&) = default;
};
using Structure = std::vector<FieldDef>;

}  // namespace zux::xbase
