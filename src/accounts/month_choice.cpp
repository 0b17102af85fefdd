/*
 * Turns the answer of the month question into the text a caller filters by.
 */
#include "accounts/month_choice.hpp"

#include "data/periods.hpp"
#include "fintools/packages.hpp"
#include "platform/eval/text.hpp"

namespace zux::accounts {

using eval::Value;

std::optional<std::string> ZM_MC(const std::optional<std::string>& prompt,
                                 const std::optional<std::string>& preselected) {
  // No month preselected ticks both.
  const Value preselection = preselected && !text::trim(*preselected).empty() ? Value(*preselected) : Value();
  const int book = data::periodOf(Value(data::memmm()));
  switch (data::CZYT_MC(preselection, prompt)) {
    case 1: return data::memmm();
    case 2: return data::periodDigits(book + 1);
    // Both months is an empty text and giving up is no value, so callers must test for a value
    // before looking at the text.
    case 3: return std::string();
    default: return std::nullopt;
  }
}

}  // namespace zux::accounts
