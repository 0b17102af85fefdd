#pragma once
// The month a postings view or a printout runs on, when two book months may be
// open at once (MEMMC2): the book month, the next one, or both.
#include <optional>
#include <string>

namespace zux::accounts {

// ZM_MC (prompt, preselected month): with two open months the choice of
// CZYT_MC, the preselected month ("" both) ticked, under the prompt (CZYT_MC's
// own when none); otherwise the book month at once. The book month (MEMMM) for
// the book month, the next month's two digits for the next one, "" for both,
// nothing when the choice was given up.
std::optional<std::string> ZM_MC(const std::optional<std::string>& prompt = std::nullopt,
                                 const std::optional<std::string>& preselected = std::nullopt);

}  // namespace zux::accounts
