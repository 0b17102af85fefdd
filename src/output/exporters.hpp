#pragma once
// Reports saved as spreadsheets: the XML Spreadsheet 2003 exporter and the CSV
// exporter (the dispatcher's "Zbiór XML" and "Zbiór CSV"), the numeric-cell test
// they share with the workbook exporter, the export date format, the viewer of
// the XML file, the export settings dialog and the file dialogs of the output.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/textout.hpp"
#include "platform/os/files.hpp"
#include "platform/eval/value.hpp"

namespace zux::output {

// ---------------------------------------------------------------------------
// Numbers in cells.

// A cell text that is a number: digits with at most one leading sign, points and
// at most one comma (with a comma the points group thousands before it; without,
// one point is the decimal mark and several group thousands), not a date with two
// points, and no integer part of two or more digits starting with "0" (an
// account "010" or a number "000123" stays text).
bool ISVALUENUMERIC(std::string_view text);
// The number of a numeric text with `decimalMark` between its integer part and
// its decimals and no grouping ("1.234,56" -> "1234.56" with '.').
std::string plainNumber(std::string_view text, char decimalMark);
// COMADOT: commas and points swapped; DELSEP: a character removed.
std::string COMADOT(std::string_view text);
std::string DELSEP(std::string_view text, char c);

// Code page 852 text as Windows-1250 through Unicode; a character Windows-1250
// lacks becomes "?".
std::string toWindows1250(std::string_view cp852);

// ---------------------------------------------------------------------------
// The exporters. At most one of each kind exists; while it does, the report
// text output sends it each OUTLINE line as a row of cells.

// The file of an exporter is written beside its name (os::StagedFile) and takes
// the name only when the exporter closes it whole; an exporter dropped or
// destroyed without that leaves an older file of the name as it was.
class FileExporter : public CellExporter {
 public:
  ~FileExporter() override;
  bool hidden() const override { return hide_; }
  const std::string& fileName() const { return file_; }
  int rowsWritten() const { return rows_; }
  // Puts the file in place (`keep`) or drops it; false when it could not be
  // written whole.
  bool close(bool keep);
  // The report had nothing to export: no file.
  bool Drop() { return close(false); }

 protected:
  // Opens `file` for writing; "Nieokreślono zbioru wyjściowego" without a name,
  // "Brak dostępu do zbioru: " and the reason when it cannot be made.
  bool open(const std::string& file);
  void put(std::string_view bytes);
  // A line of the exporter's own (framing), CR LF after it; the exporter does not
  // count as active meanwhile.
  void WriteLn(std::string_view line);

  std::string file_;
  std::unique_ptr<os::StagedFile> f_;
  bool failed_ = false;
  bool hide_ = false;
  int rows_ = 0;
};

class TXMLDrvr : public FileExporter {
 public:
  TXMLDrvr();
  ~TXMLDrvr() override;
  bool csv() const override { return false; }
  // Opens the file and writes the framing lines.
  bool Create(const std::string& file);
  void row(const std::vector<std::string>& cells) override;
  void NewRow();
  void EndRow();
  void SetCell(std::string_view cp852);
  // Closes the open row and the workbook; false when the file was not written whole.
  bool Destroy();

 private:
  bool openRow_ = false;
  std::string buf_;
};

class TCSVDrvr : public FileExporter {
 public:
  TCSVDrvr();
  ~TCSVDrvr() override;
  bool csv() const override { return true; }
  // Asks the separator ("Rezygnacja" on Esc: no file), then opens the file.
  bool Create(const std::string& file);
  // Opens the file with this separator, no form asked.
  bool Create(const std::string& file, char separator);
  // The separator form; nullopt after Esc.
  std::optional<char> ReadSeparator();
  void row(const std::vector<std::string>& cells) override;
  void SetCell(std::string_view cp852);
  void WriteRow();
  bool Destroy();
  char separator() const { return sep_; }

 private:
  char sep_;
  std::vector<std::string> cells_;
  std::string buf_;
};

TXMLDrvr* GETPRNXML();
TCSVDrvr* GETPRNCSV();
bool ISXML();
bool ISCSV();
bool ISACTIVEXML();
bool ISACTIVECSV();
// The default separator of the CSV form; returns the previous one.
char SETCSVSEPARATOR(char c);

// ---------------------------------------------------------------------------
// The destinations and their settings.

// The export date format (asked when "Pytać o format daty przed wydrukiem" is on
// or none is configured) for as long as the object lives; `ok` false after Esc.
class ExportDateFormat {
 public:
  ExportDateFormat();
  ~ExportDateFormat();
  ExportDateFormat(const ExportDateFormat&) = delete;
  ExportDateFormat& operator=(const ExportDateFormat&) = delete;
  bool ok = true;

 private:
  std::string old_;
};
// An export setting (a DOD* variable of DODPAR.MEM): its value, nothing when it
// is not there; as trimmed text, "" when it is no text.
eval::Value exportSetting(const char* name);
std::string exportText(const char* name);

// SETCALCDATE: sets the export date format; returns the format in force before.
std::string SETCALCDATE();

bool PRNTOXML(const eval::Value& ident);
bool PRNTOCSV(const eval::Value& ident);
// Starts the configured viewer on the file when "Otwierać plik XML po wydruku" is on.
void OPENXML(const std::string& file);
// Starts `program` with `parameters` split at blanks, "%F%" replaced by `file` as
// one argument (the file appended when "%F%" is absent); no shell. 0 when started,
// else the errno of the failure.
int startViewer(const std::string& program, const std::string& parameters, const std::string& file);
// The same, the failure told ("Wywołanie programu:;..." with the error number).
bool runViewer(const std::string& program, const std::string& parameters, const std::string& file);
// The program of "Program otwierający plik XML: ", else xdg-open when present.
std::string viewerProgram();
// The export settings dialog; confirmed values go to DODPAR.MEM.
bool TAVOPARSEXC();

// Runs the report (WYDRUK0) for the exporters: on the printer device with no
// print file, so that its plain lines go nowhere and its OUTLINE lines to the
// exporter; the print target, the device and configuration element 17 are what
// they were afterwards.
void exportReport(const eval::Value& ident);

// The default name of a report's export file: the report identifier, or the
// module code + "_raport".
std::string exportFileName(const eval::Value& ident);

// ---------------------------------------------------------------------------
// File dialogs.

struct FileFilter {
  std::string name;
  std::string mask;
};
// The save dialog: a file name proposed in `name`; an existing file is
// overwritten only after a question and only when it can be written ("Brak dostępu
// do zbioru: " and the reason otherwise, asked again). "" when cancelled.
std::string WIN_GETSAVEFILENAME(const std::string& name = {}, const std::string& title = {},
                                const std::vector<FileFilter>& filters = {}, const std::string& folder = {},
                                const std::string& extension = {});
// The open dialog: the files of `folder` matching the filter's masks (letter case
// ignored) in a pick list; "" when cancelled.
std::string WIN_GETOPENFILENAME(const std::string& title = {}, const std::vector<FileFilter>& filters = {},
                                const std::string& folder = {});
// A save dialog that creates the chosen file: its handle (nullptr when
// cancelled) and its name in *name. With `dateName` the proposed name is made of
// the month as a letter (A-L), the day, hour and minute, and the first digit of
// the seconds.
std::FILE* WIN_OPENSAVEFILE(std::string* name, const std::string& title = {},
                            const std::vector<FileFilter>& filters = {}, const std::string& folder = {},
                            const std::string& extension = {}, bool dateName = false);
// The folder picker: the folders under the current one in a list, with a line to
// type a path; "" when cancelled.
std::string WIN_BROWSEFORFOLDER(const std::string& title = {}, const std::string& start = {});

void registerExportFunctions();

}  // namespace zux::output
