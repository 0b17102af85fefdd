#pragma once
// The header dialogs of document entry on the screen: the package's month (and
// identifier), and a document's number, journal and dates in the header box.
#include <string>

#include "booking/entry/entry_documents.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::booking {

// WEZ_NPACZ: the month drop-down (and with `askId` the identifier at row 4
// column 21); the chosen fiscal month into `period` and the package's settings
// written (setPackageMonth). False on Esc or when the month question cancels.
bool WEZ_NPACZ(const std::string& folder, int& period, std::string& id, bool askId);

enum class HeaderMode { First, Change, New };

// What the header entry works in: the package, its headers and the form's month.
struct HeaderContext {
  std::string folder;
  xbase::Area* headers = nullptr;
  int month = 0;  // the form's fiscal month; the first-document mode may change it
};

// READ_NAGL: the header of a document in the mode; true when a header stands
// (written when it is a new one).
bool READ_NAGL(HeaderContext& ctx, DocumentHeader& h, HeaderMode mode);

// GETNRDOW: the number field (row 4 column 33); `offered` tells whether the
// number kept is the numerator's. False on Esc.
bool GETNRDOW(HeaderContext& ctx, std::string& nrdow, HeaderMode mode, bool& offered);

// GETDZDAT: the journal drop-down (row 4 column 52) and the two dates (row 5,
// columns 20 and 49). False on Esc.
bool GETDZDAT(HeaderContext& ctx, DocumentHeader& h);

// The header box's fixed part: the frame with its separators, the two label
// rows, the month, the package identifier and the user.
void drawHeaderBox(int month);
// The values of a header in the box.
void showHeader(const DocumentHeader& h);

}  // namespace zux::booking
