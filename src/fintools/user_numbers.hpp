#pragma once
// Lists of user numbers as the journals (UZYTK) and the reports' user choice
// (XNR_UZYTK) keep them: numbers separated by blanks. A number is compared
// whole, right-aligned to two characters, so that user 1 is never found inside
// "12".
#include <set>
#include <string>

namespace zux::data {

// A user number right-aligned to two characters (" 1" for "1").
std::string userNumber(const std::string& text);

// The numbers of such a text as a set.
class ChosenUsers {
 public:
  static ChosenUsers parse(const std::string& text);
  bool contains(const std::string& number) const;
  bool empty() const { return numbers_.empty(); }
  // In ascending order, each right-aligned to two characters.
  const std::set<std::string>& numbers() const { return numbers_; }

 private:
  std::set<std::string> numbers_;
};

}  // namespace zux::data
