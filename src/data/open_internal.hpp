#pragma once
// What the files of the open service share: one opening in progress, the failure
// of one of its steps, the status line and the temporary files written beside a
// table. The open service's own header; nothing outside it includes this.
//
// open.cpp         the opening's order of steps, the folder lock, the names,
//                  DBFOPEN and TAVOOPEN
// open_create.cpp  a missing table created from its field template
// open_upgrade.cpp the structure check and the rewrite of an outdated table
// open_index.cpp   the index check and rebuild, and the index functions
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/catalogue.hpp"
#include "data/open.hpp"
#include "platform/eval/error.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"

namespace zux::data::opening {

// The work area a rewrite writes its new table in.
inline constexpr int kScratchArea = 8;

using text::asciiUpper;
std::string trim(std::string_view s);
// True when the mode holds the letter.
bool has(std::string_view mode, char c);

// ---------------------------------------------------------------------------
// Failures.
std::string describe(const eval::ErrorPtr& e);
eval::ErrorPtr makeError(int genCode, std::string description, std::string file, int osCode);

// A failure of one step of the open: its text and the error at hand.
struct OpenFailure {
  std::string text;
  eval::ErrorPtr error;
};
[[noreturn]] void failStep(std::string text, eval::ErrorPtr e);

// ---------------------------------------------------------------------------
// The status line (bottom row) and the progress of long steps.
void status(const std::string& text);
void progress(const std::string& what, long done, long total);

// ---------------------------------------------------------------------------
// Files.

// reserveTemp and removeTempFiles: data/open.hpp (included here).
std::string withoutExt(const std::string& path);
// The real path of a folder or file text, or a failure naming the text.
std::string realPath(const std::string& text);

// ---------------------------------------------------------------------------
// One opening.

struct Opening {
  explicit Opening(xbase::Workspace& w) : ws(w) {}
  xbase::Workspace& ws;
  int area = 0;
  std::string mode;
  std::string alias;
  std::string name;  // DBFNAME
  std::string real;  // its real path
  std::string folderText;
  std::string folderReal;
  xbase::Share share = xbase::Share::Default;
  CatalogueEntry entry;

  bool E() const { return has(mode, 'E'); }
};

xbase::Area& areaOf(Opening& o);
// USE with the sharing retries: a table another workstation holds is waited
// for within the PRNTF budget, with the countdown on the status line.
void useTable(Opening& o, xbase::Share share);
// Holds the table exclusively for a rebuild; true when it had to be reopened.
bool takeExclusive(Opening& o);
void reopenAsAsked(Opening& o);

// ---------------------------------------------------------------------------
// The steps; each throws OpenFailure.

// True when every key and condition of the entry evaluates over a blank record
// of its field template: a table made from a template its own indexes cannot be
// built on would be left unusable in its folder, so it is not made.
bool keysFitTemplate(const Opening& o);
// Creates the missing table; false when another workstation created it meanwhile.
bool createTable(Opening& o);
// Rewrites the table, held exclusively in its area, with a new structure.
void regenerate(Opening& o, const xbase::Structure& newStru,
                const std::vector<std::pair<std::size_t, std::string>>& fills);

std::string indexPath(const Opening& o, const IndexDef& d);
bool anyIndexMissing(const Opening& o);
// What is wrong with the index files that are there (empty or cut short, damaged,
// left half-changed by a program that was killed, pointing past the end of a table
// made anew): one line each; empty when they can all be used.
std::string indexProblems(Opening& o);
// Builds every index of the entry; `endText` ends the failure's first line.
void makeIndex(Opening& o, const std::string& endText);
void openIndexes(Opening& o, const std::string& endText);
// True when the open indexes have the entry's keys and conditions.
bool indexesMatch(Opening& o);

}  // namespace zux::data::opening
