#pragma once
// What the account window works with, without its screen: the segment layout of
// a code, the dictionaries' entries and their descriptions, the name proposal,
// and the adding of a dictionary entry.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "accounts/structure.hpp"

namespace zux::accounts {

// One segment of the account being composed.
struct LayoutRow {
  int start = 0;   // 1-based position in the code
  int length = 0;
  bool attached = false;  // a dictionary is attached
};
// The segments of a code of `accountLength` characters: one per segment row of
// its synthetic account, or one free segment after the synthetic part.
std::vector<LayoutRow> ROB_SA(const std::string& account, int accountLength);

// A typed segment code with its blanks read as zeros ("1 3" is "103").
std::string segmentCode(const std::string& typed);

// The description columns a dictionary uses (POLE1..POLE5 non-empty), 1-based,
// with their headings.
struct DictionaryColumns {
  std::vector<int> used;
  std::vector<std::string> headings;
};
DictionaryColumns dictionaryColumns(const std::string& ident);

// The width each used column gets in a code's description: 5 columns 12, 4 15,
// 3 19, 2 29, 1 31.
int descriptionWidth(int columns);
// The description of a dictionary code (the first width − 1 characters of each
// used column, joined by one blank); nothing when the code is not in the
// dictionary.
std::optional<std::string> codeDescription(const std::string& ident, const std::string& code);

// The column widths of a dictionary list starting at column `first`, for `columns`
// columns in use, and where each column starts.
struct ColumnWidths {
  int width = 0;
  std::vector<int> starts;
};
ColumnWidths UST_SZER(int first, int columns);

// The entries of a dictionary whose codes are `length` long, as {code, description},
// with the joined headings of its columns.
struct DictionaryList {
  std::string heading;
  std::vector<std::pair<std::string, std::string>> entries;
};
DictionaryList TWORZ_SUB(const std::string& ident, int length);

// The name proposed for an account: on append the plan name of its synthetic
// account, "-", and for each segment with a description the first characters of
// each of its columns (7 for five columns, 9 for four, 12 for three, 19 for two,
// 30 for one), joined by blanks, cut to DL_N; on update the plan name alone.
std::string DOD_NAZWA(const std::string& account, bool append);
// The plan name of a synthetic account ("" when it is not in the plan).
std::string planName(const std::string& synthetic);

// Adds a code to a dictionary with its five descriptions, under the table's
// file lock. The code must not be there yet, and is looked for again under the
// lock so that two users never add it twice.
enum class AddResult { Added, Exists, Failed };
AddResult addDictionaryEntry(const std::string& ident, const std::string& code,
                             const std::array<std::string, 5>& descriptions);

}  // namespace zux::accounts
