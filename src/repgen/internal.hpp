#pragma once
// What the generator's files share and nobody else needs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// A list of one column (`width` wide when given): the row chosen with Enter
// (1-based, 0 for Esc), or the row a key of `keys` was pressed on with that key.
struct ListChoice {
  long row = 0;
  int key = 0;
};
ListChoice chooseFromList(const std::string& title, const std::string& heading, const std::string& keysLine,
                          const std::vector<std::string>& items, const std::vector<int>& keys = {},
                          int width = 0);

// A symbol as definitions compare it: its first 8 characters, trailing blanks off.
std::string symbolKey(std::string_view symbol);

}  // namespace zux::repgen
