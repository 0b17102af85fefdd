#include "fintools/user_numbers.hpp"

#include <sstream>

#include "platform/eval/text.hpp"

namespace zux::data {

std::string userNumber(const std::string& text) {
  const std::string t = text::trim(text);
  // A longer word is no user's number and stays as it is (never cut to one).
  return t.size() >= 2 ? t : std::string(2 - t.size(), ' ') + t;
}

ChosenUsers ChosenUsers::parse(const std::string& text) {
  ChosenUsers c;
  std::istringstream in(text);
  for (std::string w; in >> w;) c.numbers_.insert(userNumber(w));
  return c;
}

bool ChosenUsers::contains(const std::string& number) const { return numbers_.count(userNumber(number)) > 0; }

}  // namespace zux::data
