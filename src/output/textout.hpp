#pragma once
// Report text output: report bodies position and write text through these
// functions, which route each call to the open printer object (formatting tokens
// turned into effects), an active cell export (one OUTLINE line is one row) or
// the runtime's console output (the screen or the print file).
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::output {

// A cell exporter (spreadsheet XML, CSV, the spreadsheet application) as the text
// output sees it; the exporters add themselves while they exist.
class CellExporter {
 public:
  virtual ~CellExporter() = default;
  // Writing its own framing lines: it does not count as active.
  virtual bool hidden() const = 0;
  virtual bool csv() const = 0;
  // One row of cells (code page 852; the exporter converts them).
  virtual void row(const std::vector<std::string>& cells) = 0;
};
void addExporter(CellExporter* e);
void removeExporter(CellExporter* e);
// Present: an exporter exists and is not hidden; active: and the device is the printer.
bool exportPresent();
bool csvPresent();
bool exportActive();

// The formatting tokens: 8 characters beginning "~~".
inline constexpr std::size_t kTokenSize = 8;
// A text split at its tokens: each segment is text followed by its run of tokens
// (CR LF and FF CR count as the new-line and new-page tokens).
struct Segment {
  std::string text;
  std::vector<std::string> tokens;
};
std::vector<Segment> splitTokens(std::string_view text);

// The column layout of OUTLINE: width and right alignment per column.
struct Column {
  int width = 0;
  bool right = false;
};
using Layout = std::vector<Column>;
Layout layoutFrom(const eval::Value& spec);
int layoutWidth(const Layout& l);
// The line of YOUTLINE without an export: each cell cut or padded to its column
// (a right-aligned one keeps its end), a missing cell (null) as the separator
// repeated over the column, columns of no width left out, the separator between.
std::string outlineLine(const Layout& l, const std::vector<const std::string*>& cells, char separator);
// YOUTLINE: the line text, or the cells while an export is present.
eval::Value YOUTLINE(const Layout& l, const eval::Value& values, const std::string& separator);
eval::Value OUTLINE(const eval::Value& spec, const eval::Value& define, const eval::Value& separator,
                    const eval::Value& query);
std::string XOUTLINE(const eval::Value& pictures, const eval::Value& values, const std::string& separator = " ");

void WINDEVOUT(const eval::Value& value, const std::string& colour = {});
void WINDEVOUTPICT(const eval::Value& value, const std::string& picture, const std::string& colour = {});
void FORMDEVOUT(const std::string& text, const std::string& colour = {});
void WINDEVPOS(int row, int col);
void WINSETPRC(int row, int col);
eval::Value WINPROW();
eval::Value WINPCOL();
void WINEJECT();
// Text through the printer object; a text the device refused raises error 25.
void PRNDEVOUT(const std::string& text);
void EXCELDEVOUT(const eval::Value& cells);
void PRNOUTCODE(int n);
void NORMAL();
void ELITE();
void KONDENS();
eval::Value PLCONVERT(const std::string& text);
void FILEDEVOUT(const std::string& text);

// The text of a value as the console output writes it.
std::string valueText(const eval::Value& v);

}  // namespace zux::output
