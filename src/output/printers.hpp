#pragma once
// Printer definitions (29 elements per printer, kept per user under the named
// parameter "PRINTERS"), the current definition, the installed printers, the
// control codes (built in for page and PDF printers, from PRINTERS.CFG for
// dot-matrix printers, CR LF and FF CR for print files), the print target, the
// current printer object and its opening and closing.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "output/printer.hpp"
#include "platform/eval/value.hpp"

namespace zux::output {

inline constexpr int kDefinitionSize = 29;
inline const char* const kPdfEmulator = "Emulator drukarki PDF";

enum PrinterType : int { PRN_PAGE = 0, PRN_DOT = 1, PRN_PDF = 2 };

struct PrinterDef {
  std::string name;                        // 1 shown name; the file while printing to a file
  std::string driver;                      // 2 dot-matrix driver identifier
  int pageLength = 66;                     // 3
  int pageWidth = 80;                      // 4
  bool autoFeed = true;                    // 5
  bool eject = true;                       // 6
  bool codes = true;                       // 7 formatting codes enabled
  eval::Value unused8, unused9, unused10;  // 8-10
  std::string device;                      // 11 device (queue) name
  bool isDefault = true;                   // 12
  std::string font = "Courier New CE";     // 13
  int charSet = 238;                       // 14
  double fontSize = 14;                    // 15
  double cpi = 10;                         // 16
  bool printing = false;                   // 17 printing through an object now
  int paper = 9;                           // 18
  bool landscape = false;                  // 19
  int quality = 300;                       // 20
  std::string formFont = "Courier New";    // 21
  int type = PRN_PAGE;                     // 22
  double margins[4] = {0, 0, 0, 0};        // 23-26
  std::string boldFont = "Courier New CE";    // 27
  std::string italicFont = "Courier New CE";  // 28
  std::string pdfFolder;                      // 29
  // Whether elements 13, 27 and 28 were texts (the PDF writer needs all three).
  bool fontTexts[3] = {true, true, true};
};
// The positional array, and back (a shorter array is completed from the defaults).
eval::Value definitionValue(const PrinterDef& d);
PrinterDef definitionFrom(const eval::Value& v);
eval::Value element(const PrinterDef& d, int n);  // "" beyond the array
void setElement(PrinterDef& d, int n, const eval::Value& v);

// ---------------------------------------------------------------------------
// The lock of the printer layer: one printer object and one print target serve
// the process, and register windows are threads, so an output holds it from the
// preparation of its destination to the cleanup.
std::recursive_mutex& outputMutex();
using OutputLock = std::unique_lock<std::recursive_mutex>;

// ---------------------------------------------------------------------------
// Control codes.
struct ControlCodes {
  std::vector<std::string> values;  // by code number (1..30; [0] unused)
  std::vector<std::string> labels;  // by code number
  std::vector<int> numbers;         // the codes offered, in list order
};
ControlCodes builtInCodes();
ControlCodes fileCodes();

// PRINTERS.CFG: the code numbers, the labels and one line per driver.
struct DriverFile {
  std::vector<int> numbers;
  std::vector<std::string> labels;              // field n is the label of code n
  std::vector<std::vector<std::string>> lines;  // driver lines, each cut or padded
};
DriverFile parseDriverFile(const std::string& content);
// A code value: words of digits become the byte, other words stay, blanks go.
std::string codeValue(const std::string& text);
// The driver's codes (values by code number), nullopt when no line matches.
std::optional<ControlCodes> driverCodes(const DriverFile& f, const std::string& driver);
std::string driverFilePath();

// ---------------------------------------------------------------------------
// State.
std::vector<PrinterDef> definitions();
void setDefinitions(std::vector<PrinterDef> list);
bool saveDefinitions();
// The list as saved under the user's named parameter.
std::vector<PrinterDef> storedDefinitions();
PrinterDef currentDefinition();
void setCurrentDefinition(const PrinterDef& d);
std::vector<std::string> installedPrinters();
std::string defaultPrinterName();  // the system's default printer ("" when none)
std::string currentPrinterName();
void setCurrentPrinterName(const std::string& name);
PrinterPtr currentPrinter();
// Forgets everything (a new process; tests).
void resetPrinters();

// Names are matched exactly first; a prefix only when one name has it.
int matchName(const std::vector<std::string>& names, const std::string& name);
// The installed names a definition's name may stand for after a remote session
// renamed it (its last word differs); empty when it needs no change.
std::vector<std::string> synchronisationCandidates(const std::string& name, const std::vector<std::string>& installed);
// A definition built for an installed printer: a page printer is read from
// its queue (font, paper, the font fitted, margins); nothing, after "Błąd w
// trakcie odczytu danych z drukarki", when it cannot be read. The PDF emulator
// is not built here (its identifier is asked).
std::optional<PrinterDef> definitionForInstalled(const std::string& name, bool makeDefault);

// ---------------------------------------------------------------------------
// The functions by their names.
bool PRNGETCONFIG();
eval::Value PRNCONFGET(int n, const eval::Value& value, bool set);
eval::Value PRNCONFSG(const eval::Value& def);
std::string PRNPARGET(int n, const std::optional<std::string>& value = std::nullopt);
eval::Value PRNPARINTER(int n);
int PRNGETCODE(std::optional<int> code);
std::string PRNWIDTH(int width);
// The page printer's width rule: for a report wider than `baseWidth` (at most
// three times it) the density that fits it on the page's inches at `cpi`.
std::string pageWidthCode(int baseWidth, double cpi, int width);
int PRNWIDMAX();
int PRNLENGTHPRN();
int PRNWIDTHPRN();
PrinterPtr GETDEFPRINTER();
std::string GETDEFPRINTERNAME();
double GETLENPAGEINCH();
PrinterPtr SETOBJPRINTER(PrinterPtr p);
bool WININITPRN(const std::string& document = {});
bool FRMWININITPRN(const std::string& document = {});
void WINENDPRN();
bool STARTPRINTDOC(const std::string& name);
bool ENDPRINTDOC();
int PRNSLIST(bool markDefault, bool editParams, bool offerClear);
int PRNSCHOICE();
int PRNSGETDEFAULT();
bool PRNSSETPRN(const eval::Value& which);
void PRNSSETDEFAULT(int position);
int WINPRNSSCAN(const std::string& name);
int ISPRNDEVICE(const std::string& name);
bool WINCHKPRINTER(const std::string& name);
bool SETDEFPRINTER(const std::string& name);
bool SETONEDOCUMENT(bool on);
// PRNREADY: while the queue is stopped, offline or out of paper, asks to prepare
// the printer; false when the user gives up.
bool PRNREADY(const std::string& device);

// ---------------------------------------------------------------------------
// The print target: a print file (local path) or a port.
struct PrintTarget {
  std::string file;
  std::string port;
};
PrintTarget printTarget();
void restorePrintTarget(const PrintTarget& t);
// USTAW_SETPRN: directs printing to a port ("LPT1", "Emulator drukarki PDF") or a
// print file; `append` answers an existing file with "Dopisywanie".
bool USTAW_SETPRN(const std::string& target, bool append = false);
// Points the target at the definition's printer (the codes follow it).
void targetPrinter(const PrinterDef& d);

void registerPrinterFunctions();

}  // namespace zux::output
