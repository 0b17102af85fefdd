#pragma once
// The posting of the current package into the ledger, and trial posting.
#include <optional>
#include <string>

namespace zux::booking {

// FKPR_DOP: posts the current package (the package folder); the trial folder
// when trial posting. Returns a posting result code (posting_steps.hpp). The
// package folder's lock is held from the opening of the lines until the
// package's files are dealt with; the ledger's tables exclusively from their
// opening to the end of the update, under the intent record.
int FKPR_DOP(const std::string& kind, const std::optional<std::string>& trialFolder = std::nullopt,
             bool trial = false, bool deleteFaultList = false);
// PROBNE_KS: trial posting of the current package (4 when the trial folder is
// not ready and not started now).
int PROBNE_KS(const std::optional<std::string>& unused = std::nullopt, bool deleteFaultList = false);

}  // namespace zux::booking
