#pragma once
// What the generator's files share and nobody else needs.
#include <cstdint>
#include <string>
#include <string_view>

namespace zux::xbase {
class Area;
}

namespace zux::repgen {

// A table's order and record, put back when the scope ends; meanwhile it is in
// order `order` when it has that many indexes.
class KeptPlace {
 public:
  KeptPlace(xbase::Area& a, int order);
  ~KeptPlace();
  KeptPlace(const KeptPlace&) = delete;
  KeptPlace& operator=(const KeptPlace&) = delete;

 private:
  xbase::Area& a_;
  int order_;
  uint32_t recno_;
};

// Esc typed meanwhile (taken off the keyboard); false without a console.
bool escPressed();

// A symbol as definitions compare it: its first 8 characters, trailing blanks off.
std::string symbolKey(std::string_view symbol);

}  // namespace zux::repgen
