#pragma once
// The steps of posting before the ledger is touched: the right check shared by
// posting and the closes, the run's remembered posting month, the package's
// identifier and month, and the journal-numbering setting.
#include <optional>
#include <string>

namespace zux::booking {

// The posting result codes and their texts (the posting report's).
enum PostingCode : int {
  kPosted = 0,
  kNoRight = 1,
  kFinallyClosed = 2,
  kBadYearStart = 3,
  kNoAccess = 4,
  kPackageOpen = 5,
  kNoIdentifier = 6,
  kBadMonth = 7,
  kEmpty = 8,
  kFaults = 11,
  kNoPlan = 12,
  kDuplicate = 13,
  kNoPackage = 99,
};
std::string postingCodeText(int code);

// MA_UPRAWN: true when the user has the right level (given as text, "4");
// otherwise the refusal is shown and false.
bool MA_UPRAWN(const std::string& level);

// SETCMCDOP: the run's remembered posting month. Returns the value before the
// call and, given a value, remembers it ("" forgets).
std::string SETCMCDOP(std::optional<std::string> month = std::nullopt);

// REST_IDP: the package of the folder gets an identifier (asked for when its
// settings file is missing or holds none); the folder becomes the current
// package folder and the settings are written. False on Esc.
bool REST_IDP(const std::string& folder);

// KTR_MCPACZ: the package's month (PACZ_MCKS) against the booking month; true
// to go on. A month before the booking month is refused: its postings would be
// lost at the next month close.
bool KTR_MCPACZ();
// Whether a package may still be posted into month `mm`: not before the
// booking month (closed), else told so.
bool openMonth(const std::string& mm);

// WEZ_SP_NUM: the module settings file read again; true when journals are
// numbered per year (MEMNUMDZ "R"). False with a message when the file is missing.
bool WEZ_SP_NUM();

}  // namespace zux::booking
