#pragma once
// The rows of the open definition as the user keeps them: the row buffer, the
// row form with its checks, the write, the list of pictures, and the two lists
// of rows on the callback register ("EGR").
#include <cstdint>
#include <string>

namespace zux::repgen {

inline constexpr const char* kDefaultPicture = "999,999,999,999.99";

// ARRBUF with B_KOM and B_POPR: one row of the definition being edited.
struct RowBuffer {
  int lp = 0;
  std::string symbol;
  std::string formula;  // as text
  int line = 0, column = 0, page = 0;
  char kind = 'W';
  std::string picture;
  std::string comment;
  bool parsed = false;     // B_POPR: the formula is stored parsed
  std::string stored;      // the value written to WYRAZENIE
  uint32_t recno = 0;      // 0: a new row
  bool takenOver = false;  // taken from the rows not on the page
};

// US_EGR: a new row (the next LP, "RUB" + LP) or the row at a record.
RowBuffer newRowBuffer();
RowBuffer rowBufferAt(uint32_t recno);

// GT_EGR with SP_EGR: the row form (`inEditor`: opened by the page editor at a
// cursor position, its page, line and column fixed); true when the user
// accepted a row that passed every check.
bool GT_EGR(RowBuffer& b, bool inEditor);
// SP_EGR: the checks before writing, each with its message.
bool SP_EGR(RowBuffer& b, bool inEditor);
// RP_EGR: writes the row (appended when new; its record set).
bool RP_EGR(RowBuffer& b, bool inEditor);
// The rules of a picture for a row kind ("" when it passes, else the message).
std::string pictureFault(const std::string& picture, char kind);

// ATRYB.DBF open (filled with the default pictures when empty); closed and
// packed by `closePictures`.
bool openPictures();
void closePictures();

// OLDGR_EWID: the list of all rows (true when rows were renumbered or spread);
// OLDGRPUS: the rows not on the page image.
bool OLDGR_EWID();
void OLDGRPUS();

// GRUPEGR ("Rozsuń"): from the row numbered `from`, the run of consecutive
// numbers raised by one up to the first gap, and a new row numbered `from`.
bool GRUPEGR(int from);

// The highest LP of the open definition (0 for none).
int highestLp();

void registerRowCallbacks();

}  // namespace zux::repgen
