#pragma once
// A report definition on the disk: the definition table `<name>.RIF` (alias
// GENRAP) with its three indexes, its page image `<name>.EDY` (alias RAP), the
// definitions of the report-definition folder and their backups.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::repgen {

inline constexpr int kDefinitionTable = 140;
inline constexpr int kPageImageTable = 144;
inline constexpr int kFormulaWidthStep = 128;
inline constexpr int kFormulaWidthMax = 512;
// The index key of print positions before it lost its "+LP".
inline constexpr const char* kOlderPositionKey = "(STRONA*1000000)+(WIERSZ*1000)+KOLUMNA+LP";

// The report-definition folder as the data set names it ("" when it has none).
std::string definitionFolder();
// The host path of a file of that folder ("" when it names nothing).
std::string definitionFile(const std::string& name, const std::string& extension);
bool definitionExists(const std::string& name);

// LENWYR, the width of the formula field of the open definition.
int LENWYR();
void setLENWYR(int width);

// Opens the definition in its work area: indexes of the older print-position key
// rebuilt with their message, a table of fewer than 11 fields (or one whose
// formula field must be `width` wide) reopened with the full structure; LENWYR
// is the formula field's width afterwards. False after a message.
bool OPENGRAP(const std::string& name, std::optional<int> width = std::nullopt);
// The open definition (null when none).
xbase::Area* definitionArea();
// Opens the page image when its file exists; false when it does not or fails.
bool openPageImage(const std::string& name);
xbase::Area* pageImageArea();
// Closes the definition and its page image.
void closeDefinition();

// The header row of a definition table: LP 0 with kind N.
struct Header {
  bool present = false;
  std::string title;
  int page = 0, line = 0, width = 0;
  bool olderForm() const { return present && page == 0 && line == 0 && width > 0; }
};
// The first row in LP order of the open definition, when it is the header.
Header readHeader(xbase::Area& definition);

// The digits after the first point of a picture (0 without one).
int pictureDecimals(const std::string& picture);

// UST_ZBIOR: "0" backs the definition up, "1" deletes the backups, "2" puts it
// back from them.
bool UST_ZBIOR(const std::string& name, const std::string& mode);

// The names (without extension, upper case) of the .RIF files of the folder,
// whatever their case, sorted.
std::vector<std::string> definitionNames();
// A definition's title (its header row's text; "" when it has none).
std::string definitionTitle(const std::string& name);
// Its header row read without indexes (the definition closed again).
Header definitionHeader(const std::string& name);
// Opens the definition without indexes, questions or messages.
bool openDefinitionQuietly(const std::string& name);
// A new empty definition of the report width: its table with the header row,
// left open.
bool createDefinition(const std::string& name, int width);
// The header row's fields (LP 0, "RUB00000", kind N, page and line 999).
void writeHeaderRow(xbase::Area& d, const std::string& title, int width);

}  // namespace zux::repgen
