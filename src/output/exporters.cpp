/*
 * Exports reports as spreadsheet XML or CSV, and holds the viewer start, the export settings and
 * the file dialogs that go with them. PRNTOXML and PRNTOCSV share exportTo, which settles the date
 * format, asks for a file, creates an exporter, runs the report with its print output switched
 * off, and then finishes or drops the file. An exporter registers itself on construction and takes
 * rows until it is destroyed; it buffers them and writes to a staged file that gets its name only
 * on commit. Both formats decide what is a number by the same parser. A table at the end offers
 * functions by name to stored texts.
 */
#include "output/exporters.hpp"

#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "data/open.hpp"
#include "output/dispatcher.hpp"
#include "output/dodpar.hpp"
#include "output/files.hpp"
#include "output/nodata.hpp"
#include "output/printers.hpp"
#include "output/services.hpp"
#include "output/sink.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"

extern char** environ;

namespace zux::output {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Numbers in cells.

namespace {

// A plain range test also takes bytes above 127, which may be negative as char and which
// std::isdigit does not accept.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool validDay(int y, int m, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  return d <= days[m - 1] + (m == 2 && leapYear(y) ? 1 : 0);
}

// Three groups of digits that read as a date year first or day first.
bool looksLikeDate(std::string_view t) {
  // The caller has already counted exactly two points, so both searches succeed. "12.05.2024" is
  // valid day first and counts as a date; "12.345.678" fits neither order and stays a number with
  // grouped thousands.
  std::size_t p1 = t.find('.');
  std::size_t p2 = t.find('.', p1 + 1);
  std::string_view a = t.substr(0, p1), b = t.substr(p1 + 1, p2 - p1 - 1), c = t.substr(p2 + 1);
  // An empty group or one longer than four digits gives -1, which rules out a date.
  auto num = [](std::string_view s) { return s.empty() || s.size() > 4 ? -1 : std::atoi(std::string(s).c_str()); };
  auto allDigits = [](std::string_view s) { return std::all_of(s.begin(), s.end(), isDigit); };
  if (!allDigits(a) || !allDigits(b) || !allDigits(c)) return false;
  int x = num(a), m = num(b), z = num(c);
  if (x < 0 || m < 0 || z < 0) return false;
  if ((a.size() == 4 || a.size() == 2) && validDay(x, m, z)) return true;
  if ((c.size() == 4 || c.size() == 2) && validDay(z, m, x)) return true;
  return false;
}

// The parts of a numeric text: sign, integer digits, decimal digits.
struct NumberParts {
  bool negative = false;
  // Digits only, with grouping points removed; empty for a text such as ",5".
  std::string whole;
  std::string decimals;
  // Set when a decimal mark was present, even if no digit follows it, as in "5,".
  bool hasDecimals = false;
};

// Reads a number written with a comma or a point. With a comma, the points before it group
// thousands: "1.234,56" gives 1234 and 56. A single point without a comma is the decimal mark, so
// "1.234" has the whole part 1 and the decimals 234. Several points alone are grouping, unless two
// of them make a date. Blanks around the text are ignored, and nullopt means the text is to stay a
// text.
std::optional<NumberParts> parseNumber(std::string_view raw) {
  std::string_view t = raw;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (t.empty()) return std::nullopt;
  NumberParts n;
  // Only one leading sign is taken off; a second one is turned down by the character loop below.
  if (t.front() == '+' || t.front() == '-') {
    n.negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  std::size_t commas = 0, points = 0, digits = 0;
  for (char c : t) {
    if (isDigit(c)) ++digits;
    else if (c == ',') ++commas;
    else if (c == '.') ++points;
    else return std::nullopt;  // a second sign, a letter, a blank inside
  }
  if (digits == 0 || commas > 1) return std::nullopt;
  std::size_t comma = t.find(',');
  if (comma != std::string_view::npos) {
    // The points group thousands before the decimal comma.
    if (t.find('.', comma) != std::string_view::npos) return std::nullopt;
    for (char c : t.substr(0, comma))
      if (isDigit(c)) n.whole += c;
    // Digits only: a point after the comma was refused just above, and a second comma before that.
    n.decimals = std::string(t.substr(comma + 1));
    n.hasDecimals = true;
  } else if (points == 1) {
    std::size_t p = t.find('.');
    n.whole = std::string(t.substr(0, p));
    n.decimals = std::string(t.substr(p + 1));
    n.hasDecimals = true;
  } else {
    if (points == 2 && looksLikeDate(t)) return std::nullopt;
    for (char c : t)
      if (isDigit(c)) n.whole += c;
  }
  // "010" is an account, "000123" a code: leading zeros keep a text a text.
  if (n.whole.size() >= 2 && n.whole[0] == '0') return std::nullopt;
  if (n.hasDecimals && n.decimals.empty() && n.whole.empty()) return std::nullopt;
  return n;
}

}  // namespace

// Uses the same parser as plainNumber, so a cell marked as a number can also be written as one.
bool ISVALUENUMERIC(std::string_view text) { return parseNumber(text).has_value(); }

// Rewrites a number without grouping and with the wanted decimal mark: "-1.234,50" with a point
// becomes "-1234.50". A leading plus is dropped, ",5" becomes "0.5" and "5," becomes "5". A text
// that is no number comes back unchanged.
std::string plainNumber(std::string_view text, char decimalMark) {
  auto n = parseNumber(text);
  if (!n) return std::string(text);
  std::string out = n->negative ? "-" : "";
  out += n->whole.empty() ? "0" : n->whole;
  if (n->hasDecimals && !n->decimals.empty()) {
    out += decimalMark;
    out += n->decimals;
  }
  return out;
}

// Swaps both marks in one pass, so "1.234,56" becomes "1,234.56"; two separate replacements would
// run the marks together.
std::string COMADOT(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == ',') c = '.';
    else if (c == '.') c = ',';
  }
  return out;
}

std::string DELSEP(std::string_view text, char c) {
  std::string out;
  out.reserve(text.size());
  for (char x : text)
    if (x != c) out += x;
  return out;
}

// ---------------------------------------------------------------------------
// Code pages of the files.

namespace {

// Each code page 852 byte as the XML file writes it: UTF-8 with the five
// escapes; the control characters XML 1.0 forbids are left out.
const std::array<std::string, 256>& xmlBytes() {
  // Built once on first use. Code page 852 is a single-byte set, so each byte can be translated
  // without looking at its neighbours.
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) {
      char c = static_cast<char>(b);
      if (b < 0x20) t[std::size_t(b)] = (b == '\t' || b == '\n' || b == '\r') ? std::string(1, c) : std::string();
      else if (c == '&') t[std::size_t(b)] = "&amp;";
      else if (c == '<') t[std::size_t(b)] = "&lt;";
      else if (c == '>') t[std::size_t(b)] = "&gt;";
      else if (c == '"') t[std::size_t(b)] = "&quot;";
      else if (c == '\'') t[std::size_t(b)] = "&apos;";
      else if (b < 0x80) t[std::size_t(b)] = std::string(1, c);
      else t[std::size_t(b)] = text::toUtf8(std::string_view(&c, 1));
    }
    return t;
  }();
  return table;
}

void appendXml(std::string& out, std::string_view cp852) {
  const auto& t = xmlBytes();
  // The cast matters: a byte above 127 may be negative as char and would index outside the table.
  for (char c : cp852) out += t[static_cast<unsigned char>(c)];
}

// Code page 852 -> Windows-1250 by the characters both have (Unicode between).
const std::array<char, 256>& to1250() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    std::array<char32_t, 256> cp1250{};
    iconv_t cd = iconv_open("UTF-32LE", "WINDOWS-1250");
    for (int c = 0; c < 256; ++c) {
      // This value is no Unicode character, so a byte that Windows-1250 leaves undefined can never
      // match in the search below. If the converter cannot be opened, all entries keep it.
      cp1250[std::size_t(c)] = 0xFFFFFFFF;
      if (cd == reinterpret_cast<iconv_t>(-1)) continue;
      char in = static_cast<char>(c);
      char32_t out = 0;
      char* ip = &in;
      char* op = reinterpret_cast<char*>(&out);
      std::size_t il = 1, ol = sizeof out;
      // Accepted only when the whole four-byte character was written.
      if (iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && ol == 0) cp1250[std::size_t(c)] = out;
      // Puts the converter back into its starting state before the next byte, also after a failed
      // one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    for (int b = 0; b < 256; ++b) {
      if (b < 0x80) {
        t[std::size_t(b)] = static_cast<char>(b);
        continue;
      }
      char32_t u = text::toUnicode(static_cast<unsigned char>(b));
      // Stays for characters without a counterpart, such as the box-drawing ones.
      t[std::size_t(b)] = '?';
      for (int c = 0x80; c < 256; ++c)
        if (cp1250[std::size_t(c)] == u) {
          t[std::size_t(b)] = static_cast<char>(c);
          break;
        }
    }
    return t;
  }();
  return table;
}

}  // namespace

std::string toWindows1250(std::string_view cp852) {
  const auto& t = to1250();
  // One byte always becomes one byte, so the length is known beforehand and columns keep their
  // width.
  std::string out(cp852.size(), '\0');
  for (std::size_t i = 0; i < cp852.size(); ++i) out[i] = t[static_cast<unsigned char>(cp852[i])];
  return out;
}

// ---------------------------------------------------------------------------
// The exporters' file.

namespace {
// The exporter made last, or null. It is not owned: the constructor sets it and the destructor
// clears it.
TXMLDrvr* g_xml = nullptr;
TCSVDrvr* g_csv = nullptr;
char g_separator = ',';
// Rows are gathered up to this many bytes (1 MiB) before they go to the file.
constexpr std::size_t kFlushAt = 1 << 20;
}  // namespace

FileExporter::~FileExporter() = default;

bool FileExporter::open(const std::string& file) {
  if (text::trim(file).empty()) {
    ui::alert("Nieokreślono zbioru wyjściowego"_cp);
    return false;
  }
  // Written beside its name and put there only whole (close()).
  auto staged = std::make_unique<os::StagedFile>(file);
  if (int e = staged->open()) {
    ui::alert("Brak dostępu do zbioru: "_cp + file + ";" + data::osText(e));
    return false;
  }
  // Set only after a successful open, so a non-null f_ tells row and Destroy that there is a file
  // to write.
  f_ = std::move(staged);
  file_ = file;
  return true;
}

// Returns nothing: a failed write is remembered in failed_ and comes to light in close. Without an
// open file the bytes are ignored.
void FileExporter::put(std::string_view bytes) {
  if (f_ && !bytes.empty() && f_->write(bytes) != 0) failed_ = true;
}

void FileExporter::WriteLn(std::string_view line) {
  hide_ = true;
  put(std::string(line) + "\r\n");
  hide_ = false;
}

// One failed write is enough to abandon the whole file, even when the caller wants it kept. A
// further call finds no file and just repeats the result.
bool FileExporter::close(bool keep) {
  if (!f_) return !failed_;
  if (!keep || failed_) f_->abandon();
  else if (!f_->commit()) failed_ = true;
  f_.reset();
  return !failed_;
}

// ---------------------------------------------------------------------------
// Spreadsheet XML.

TXMLDrvr::TXMLDrvr() {
  g_xml = this;
  addExporter(this);
}

TXMLDrvr::~TXMLDrvr() {
  removeExporter(this);
  // An exporter destroyed after a newer one was made must not clear the newer one's pointer.
  if (g_xml == this) g_xml = nullptr;
}

bool TXMLDrvr::Create(const std::string& file) {
  if (!open(file)) return false;
  // Leaves the Workbook, Worksheet and Table elements open; Destroy writes their closing tags.
  static const char* const framing[] = {
      R"(<?xml version="1.0" encoding="utf-8"?>)",
      R"(<?mso-application progId="Excel.Sheet" ?>)",
      R"(<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet")",
      R"( xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet")",
      R"( xmlns:x="urn:schemas-microsoft-com:office:excel")",
      R"( xmlns:o="urn:schemas-microsoft-com:office:office")",
      R"( xmlns:c="urn:schemas-microsoft-com:office:component:spreadsheet")",
      R"( xmlns:html="http://www.w3.org/TR/REC-html40")",
      R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")",
      R"( xmlns:x2="http://schemas.microsoft.com/office/excel/2003/xml">)",
      R"(<OfficeDocumentSettings xmlns="urn:schemas-microsoft-com:office:office">)",
      R"(</OfficeDocumentSettings>)",
      R"(<ExcelWorkbook xmlns="urn:schemas-microsoft-com:office:excel"/>)",
      R"(<ss:Worksheet ss:Name="Arkusz1">)",
      R"(<Table ss:StyleID="ta1">)",
  };
  for (const char* line : framing) WriteLn(line);
  return true;
}

void TXMLDrvr::NewRow() {
  // Closes a row left open, so that Row elements never nest.
  if (openRow_) EndRow();
  buf_ += "<Row ss:AutoFitHeight=\"0\" ss:Height=\"12.8409\">\r\n";
  openRow_ = true;
}

void TXMLDrvr::EndRow() {
  // Makes the call harmless when no row is open; NewRow, row and Destroy rely on that or on the
  // reset below.
  if (!openRow_) return;
  buf_ += "</Row>\r\n";
  openRow_ = false;
  if (buf_.size() >= kFlushAt) {
    put(buf_);
    buf_.clear();
  }
}

// A number is written with a decimal point whatever the report used, so "1.234,50" becomes a
// Number cell holding 1234.50. Anything else, such as the account "010", becomes an escaped String
// cell.
void TXMLDrvr::SetCell(std::string_view cp852) {
  buf_ += "<Cell>";
  if (ISVALUENUMERIC(cp852)) {
    buf_ += "<Data ss:Type=\"Number\">";
    buf_ += plainNumber(cp852, '.');
  } else {
    buf_ += "<Data ss:Type=\"String\">";
    appendXml(buf_, cp852);
  }
  buf_ += "</Data></Cell>\r\n";
}

void TXMLDrvr::row(const std::vector<std::string>& cells) {
  // Rows arriving before Create has opened a file are refused with a message and not counted.
  if (!f_) {
    ui::alert("Obiekt XML nie został zainicjowany"_cp);
    return;
  }
  NewRow();
  for (const std::string& c : cells) SetCell(c);
  EndRow();
  ++rows_;
}

// Finishes the document and commits it. False means that no file was open, or that some write or
// the commit failed.
bool TXMLDrvr::Destroy() {
  if (!f_) return false;
  EndRow();
  // The buffered rows must go out first, because WriteLn writes straight to the file and the
  // closing tags would otherwise come before them.
  put(buf_);
  buf_.clear();
  WriteLn("</Table>");
  WriteLn("</ss:Worksheet>");
  WriteLn("</Workbook>");
  return close(true);
}

// ---------------------------------------------------------------------------
// CSV.

TCSVDrvr::TCSVDrvr() : sep_(g_separator) {
  g_csv = this;
  addExporter(this);
}

TCSVDrvr::~TCSVDrvr() {
  removeExporter(this);
  if (g_csv == this) g_csv = nullptr;
}

// Asks until an allowed character is entered; nullopt means the user gave up. A comma is allowed,
// because SetCell quotes any cell that contains the separator.
std::optional<char> TCSVDrvr::ReadSeparator() {
  std::string initial(1, sep_);
  for (;;) {
    auto entered = askText("Separator", initial, 1, "X", "Wybierz separator: ");
    if (!entered) return std::nullopt;
    // A digit, a point or a quote would make the numbers or the quoting ambiguous.
    char c = entered->empty() ? ' ' : (*entered)[0];
    if (entered->empty() || isDigit(c) || c == '.' || c == '"' || c == '\r' || c == '\n') {
      ui::alert("Niedozwolony separator: "_cp + (entered->empty() ? std::string("spacja") : *entered));
      continue;
    }
    return c;
  }
}

bool TCSVDrvr::Create(const std::string& file) {
  // Asked before the file is opened, so giving up here leaves nothing behind.
  auto s = ReadSeparator();
  if (!s) {
    ui::alert("Rezygnacja");
    return false;
  }
  return Create(file, *s);
}

bool TCSVDrvr::Create(const std::string& file, char separator) {
  sep_ = separator;
  if (!open(file)) return false;
  return true;
}

void TCSVDrvr::SetCell(std::string_view cp852) {
  std::string cell;
  if (ISVALUENUMERIC(cp852)) {
    // Looked up for each cell; without the variable the decimal mark is a point.
    bool comma = eval::varExists("DODCSVCOMA") && eval::varGet("DODCSVCOMA").logical();
    cell = plainNumber(cp852, comma ? ',' : '.');
  } else {
    // Only texts get here, so a negative number such as "-5" was handled above and gets no
    // apostrophe.
    cell = toWindows1250(cp852);
    // A text that a spreadsheet would take for a formula stays text.
    if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@')) cell.insert(0, 1, '\'');
  }
  // Checked after the decimal mark is chosen: with a comma as both separator and decimal mark, 1,5
  // leaves as "1,5" in quotes and stays one cell. Inner quotes are doubled, so a"b becomes "a""b".
  if (cell.find_first_of(std::string{sep_, '"', '\r', '\n'}) != std::string::npos) {
    std::string q = "\"";
    for (char c : cell) {
      if (c == '"') q += '"';
      q += c;
    }
    q += '"';
    cell = std::move(q);
  }
  cells_.push_back(std::move(cell));
}

// Joins the waiting cells into one line and empties the list for the next row. An empty list still
// writes a blank line.
void TCSVDrvr::WriteRow() {
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    if (i) buf_ += sep_;
    buf_ += cells_[i];
  }
  buf_ += "\r\n";
  cells_.clear();
  if (buf_.size() >= kFlushAt) {
    put(buf_);
    buf_.clear();
  }
}

void TCSVDrvr::row(const std::vector<std::string>& cells) {
  if (!f_) {
    ui::alert("Obiekt CSV nie został zainicjowany"_cp);
    return;
  }
  for (const std::string& c : cells) SetCell(c);
  WriteRow();
  ++rows_;
}

bool TCSVDrvr::Destroy() {
  if (!f_) return false;
  // Cells set one by one without a closing WriteRow become the last row.
  if (!cells_.empty()) WriteRow();
  put(buf_);
  buf_.clear();
  return close(true);
}

TXMLDrvr* GETPRNXML() { return g_xml; }
TCSVDrvr* GETPRNCSV() { return g_csv; }
bool ISXML() { return g_xml != nullptr; }
bool ISCSV() { return g_csv != nullptr; }
bool ISACTIVEXML() { return g_xml && !g_xml->hidden(); }
bool ISACTIVECSV() { return g_csv && !g_csv->hidden(); }

// Applies to exporters made afterwards, since each copies the separator when it is constructed.
// The old value is returned so that it can be put back.
char SETCSVSEPARATOR(char c) {
  char old = g_separator;
  g_separator = c;
  return old;
}

// ---------------------------------------------------------------------------
// The date format of an export.

Value exportSetting(const char* name) { return eval::varExists(name) ? eval::varGet(name) : Value(); }
// Gives "" for a missing or non-text variable, so callers need only test for an empty text.
std::string exportText(const char* name) {
  Value v = exportSetting(name);
  return v.isText() ? text::trim(v.text()) : std::string();
}

// Changes the program-wide date format and returns the old one for the caller to restore. When the
// user gives up it throws before anything is changed.
std::string SETCALCDATE() {
  std::string old = eval::settings().dateFormat;
  std::string format = exportText("DODCALCFRM");
  // The user is asked when the setting says so, or when no format is stored; the stored format, or
  // else the present one, is proposed.
  if (exportSetting("DODASKFRM").logical() || format.empty()) {
    auto entered = askText("Format daty dla wybranego wydruku", format.empty() ? old : format, 10, "",
                           "Format daty: ");
    if (!entered) throw std::runtime_error("cancelled");
    format = *entered;
  }
  // An emptied answer keeps the format in force.
  if (!format.empty()) eval::settings().dateFormat = eval::lower(format);
  return old;
}

// The old format is saved before SETCALCDATE can change it. Giving up is turned into ok = false,
// which the owner must test, because a constructor has no result to return.
ExportDateFormat::ExportDateFormat() : old_(eval::settings().dateFormat) {
  try {
    SETCALCDATE();
  } catch (const std::runtime_error&) {
    ok = false;
  }
}

// Runs on each way out of the owner's scope, so an export cannot leave its date format behind.
ExportDateFormat::~ExportDateFormat() { eval::settings().dateFormat = old_; }

// ---------------------------------------------------------------------------
// The destinations.

// The report runs on the printer device with no print file: its plain lines go
// nowhere, its OUTLINE lines to the exporter; the print target, the device and
// configuration element 17 are what they were afterwards.
void exportReport(const Value& ident) {
  PrintTarget target = printTarget();
  // The last argument tells reading from writing: false here fetches the element, true on the next
  // line sets it.
  Value element17 = PRNCONFGET(17, Value(), false);
  PRNCONFGET(17, Value(true), true);
  setPrintFile("");
  Device old = setDevice(Device::Printer);
  // Runs when the report returns and also when it throws. An element 17 that held no logical value
  // is put back as false.
  os::ScopeGuard restore([&] {
    setDevice(old);
    restorePrintTarget(target);
    PRNCONFGET(17, element17.isLogical() ? element17 : Value(false), true);
  });
  WYDRUK0(ident);
}

// A blank or non-text identifier gives the module code followed by "_raport".
std::string exportFileName(const Value& ident) {
  std::string id = ident.isText() ? text::trim(ident.text()) : std::string();
  return id.empty() ? moduleCode() + "_raport" : id;
}

namespace {

// The file written, "" when nothing was: the file takes its name only whole,
// and not at all when the report has nothing to export.
template <class Exporter>
std::string exportTo(const Value& ident, const std::string& title, const char* filterName, const char* mask, const char* ext) {
  // Lives until the function returns, so the format covers the whole report and is restored on all
  // the paths out.
  ExportDateFormat format;
  if (!format.ok) return {};
  std::string file = WIN_GETSAVEFILENAME(exportFileName(ident), title, {{filterName, mask}}, {}, ext);
  if (file.empty()) return {};
  bool done = false, empty = false;
  {
    // The inner block ends the exporter before any message is shown or the name is returned, so
    // that it no longer receives rows by then.
    Exporter x;
    if (!x.Create(file)) return {};
    // Has to exist before the report runs, because it is asked afterwards whether the report found
    // nothing.
    NoDataWatch none;
    // A report that fails drops its file with the exporter.
    exportReport(ident);
    empty = none.seen();
    done = empty ? x.Drop() : x.Destroy();
  }
  // A report without data is no write error, so it ends here without the message below.
  if (empty) return {};
  if (!done) {
    ui::alert("Błąd zapisu do zbioru: "_cp + file);
    return {};
  }
  return file;
}

}  // namespace

bool PRNTOXML(const Value& ident) {
  std::string file = exportTo<TXMLDrvr>(ident, "Wybór pliku XML"_cp, "Pliki XML", "*.XML", "XML");
  if (file.empty()) return false;
  // Reached only when the file is committed under its name, so the viewer finds a whole document.
  OPENXML(file);
  return true;
}

bool PRNTOCSV(const Value& ident) {
  return !exportTo<TCSVDrvr>(ident, "Wybór pliku CSV"_cp, "Pliki CSV", "*.CSV", "CSV").empty();
}

// ---------------------------------------------------------------------------
// The viewer.

int startViewer(const std::string& program, const std::string& parameters, const std::string& file) {
  // The parameters are split at blanks and passed as separate arguments without a shell, so quotes
  // have no special meaning. "-r %F%" with the file "/tmp/a b.xml" gives "-r" and "/tmp/a b.xml";
  // the blank in the name does not split it, because the name is put in after the splitting.
  std::vector<std::string> args{program};
  bool placed = false;
  std::size_t i = 0;
  while (i < parameters.size()) {
    while (i < parameters.size() && parameters[i] == ' ') ++i;
    if (i >= parameters.size()) break;
    std::size_t end = parameters.find(' ', i);
    std::string word = parameters.substr(i, end == std::string::npos ? std::string::npos : end - i);
    i = end == std::string::npos ? parameters.size() : end;
    for (std::size_t at; (at = word.find("%F%")) != std::string::npos;) {
      word.replace(at, 3, file);
      placed = true;
    }
    args.push_back(std::move(word));
  }
  // Parameters that do not mention the file get it as the last argument.
  if (!placed) args.push_back(file);
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not change until the process has
  // been started.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The error number is the return value itself, not errno. A name without a slash is looked up in
  // PATH.
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return rc;
  // The viewer lives on its own; its end is collected so that it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return 0;
}

// The program from the settings comes first, then xdg-open from the first of three folders that
// has it; "" means there is nothing to start.
std::string viewerProgram() {
  std::string exe = exportText("DODXMLEXE");
  if (!exe.empty()) return exe;
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (os::exists(std::string(dir) + "xdg-open")) return std::string(dir) + "xdg-open";
  return {};
}

void OPENXML(const std::string& file) {
  // Opening is optional: when it is switched off, or no program is found, nothing happens and no
  // message appears.
  if (!exportSetting("DODXMLOPEN").logical()) return;
  std::string program = viewerProgram();
  if (program.empty()) return;
  std::string parameters = exportText("DODXMLPAR");
  runViewer(program, parameters, file);
}

// Reports only a failed start; how the viewer ends later is not looked at.
bool runViewer(const std::string& program, const std::string& parameters, const std::string& file) {
  int rc = startViewer(program, parameters, file);
  if (rc == 0) return true;
  ui::alert("Wywołanie programu:;"_cp + program + ";z parametrami:;" + parameters +
            ";zakończyło sie błędem o numerze: "_cp + std::to_string(rc));
  return false;
}

// ---------------------------------------------------------------------------
// The export settings.

namespace {
eval::ObjectPtr settingField(int row, std::shared_ptr<Value> v, const char* name, const std::string& prompt,
                             const std::string& picture) {
  auto g = ui::GETNEW(row, 0, valueBlock(v), name, picture);
  ui::GETCARGOPREPARE(g, {}, prompt);
  return std::static_pointer_cast<eval::Object>(g);
}
std::shared_ptr<Value> padded(const char* name, std::size_t width) {
  std::string t = exportText(name);
  // Blanks give the field its full width to type in, and a longer text is cut to that width. The
  // blanks are trimmed off again before saving.
  t.resize(width, ' ');
  return std::make_shared<Value>(Value(t));
}
std::shared_ptr<Value> flag(const char* name) { return std::make_shared<Value>(Value(exportSetting(name).logical())); }
}  // namespace

bool TAVOPARSEXC() {
  // These DOD* variables have no paired global, so they are edited directly and SAVEDODPAR writes
  // them as they stand.
  auto excOpen = flag("DODEXCOPEN");
  auto excDir = padded("DODEXCDIR", 60);
  auto xmlOpen = flag("DODXMLOPEN");
  auto xmlExe = padded("DODXMLEXE", 60);
  auto xmlPar = padded("DODXMLPAR", 60);
  auto csvComa = flag("DODCSVCOMA");
  auto calcFrm = padded("DODCALCFRM", 10);
  auto askFrm = flag("DODASKFRM");
  std::vector<Value> fields;
  int row = 0;
  fields.emplace_back(settingField(row++, excOpen, "lExcOpen", "Otwierać arkusz po wydruku: "_cp, "Y"));
  fields.emplace_back(settingField(row++, excDir, "cExcDir", "Domyślny folder dla arkuszy: "_cp, "@S30"));
  fields.emplace_back(settingField(row++, xmlOpen, "lXmlOpen", "Otwierać plik XML po wydruku: "_cp, "Y"));
  fields.emplace_back(settingField(row++, xmlExe, "cXmlExe", "Program otwierający plik XML: "_cp, "@S30"));
  fields.emplace_back(settingField(row++, xmlPar, "cXmlPar", "Parametry wywołania: "_cp, "@S30"));
  fields.emplace_back(settingField(row++, csvComa, "lCsvComa", "Zamiana separatora dziesiętnego w CSV: "_cp, "Y"));
  fields.emplace_back(settingField(row++, calcFrm, "cCalcFrm", "Format daty (Excel, XML, CSV): ", ""));
  fields.emplace_back(settingField(row++, askFrm, "lAskFrm", "Pytać o format daty przed wydrukiem: "_cp, "Y"));
  ui::AlertRequest q;
  q.text = "Parametry wydruków do Excela, XML i CSV;%F% symbolizuje nazwę pliku wraz ze ścieżką"_cp;
  q.options = Value::array(std::move(fields));
  // Leaving the box returns before any variable is set, so the edited copies are simply dropped.
  if (ui::alertBox(q) == 0) return false;
  auto trimmed = [](const std::shared_ptr<Value>& v) { return Value(text::trim(v->isText() ? v->text() : "")); };
  eval::varSet("DODEXCOPEN", Value(excOpen->logical()));
  eval::varSet("DODEXCDIR", trimmed(excDir));
  eval::varSet("DODXMLOPEN", Value(xmlOpen->logical()));
  eval::varSet("DODXMLEXE", trimmed(xmlExe));
  eval::varSet("DODXMLPAR", trimmed(xmlPar));
  eval::varSet("DODCSVCOMA", Value(csvComa->logical()));
  eval::varSet("DODCALCFRM", trimmed(calcFrm));
  eval::varSet("DODASKFRM", Value(askFrm->logical()));
  return SAVEDODPAR();
}

// ---------------------------------------------------------------------------
// File dialogs.

namespace {

std::string withExtension(const std::string& name, const std::string& ext) {
  if (ext.empty()) return name;
  // Only the last part of the path is examined, so a point in a folder name does not count:
  // "a.b/raport" with XML becomes "a.b/raport.XML", while "raport.txt" stays as it is.
  std::string base = fs::path(name).filename().string();
  if (base.find('.') != std::string::npos) return name;
  return name + "." + ext;
}

std::string underFolder(const std::string& name, const std::string& folder) {
  // A name that is already absolute, or begins with a backslash, is not moved under the folder.
  if (folder.empty() || fs::path(name).is_absolute() || name.find('\\') == 0) return name;
  return (fs::path(folder) / name).string();
}

}  // namespace

// Asks again until the name can be used, and returns the resolved path, or "" when the user gives
// up. Nothing is created here; the caller opens the file.
std::string WIN_GETSAVEFILENAME(const std::string& name, const std::string& title,
                                const std::vector<FileFilter>& filters, const std::string& folder,
                                const std::string& extension) {
  std::string shown = title.empty() ? "Wybierz docelowy katalog i nazwę pliku"_cp : title;
  // Only the first filter is shown, even when several are given.
  FileFilter f = filters.empty() ? FileFilter{"Wszystkie pliki", "*.*"} : filters.front();
  std::string proposed = name;
  for (;;) {
    std::string entered = chooseFile(shown, f.name, f.mask, proposed);
    if (entered.empty()) return {};
    // After a refusal the next round offers what was typed, so it can be corrected.
    proposed = entered;
    std::string full = withExtension(underFolder(entered, folder), extension);
    auto path = os::resolve(full);
    if (!path) {
      ui::alert("Brak dostępu do zbioru: "_cp + full + ";niedozwolona nazwa zbioru");
      continue;
    }
    std::error_code ec;
    bool existed = fs::exists(*path, ec);
    if (existed) {
      if (fs::is_directory(*path, ec)) {
        ui::alert("Brak dostępu do zbioru: "_cp + full + ";" + data::osText(EISDIR));
        continue;
      }
      // Only the first answer agrees to replace the file; the second, or leaving the box, goes
      // back to the name.
      if (ui::alert("Zbiór "_cp + full + " już istnieje.;Zastąpić go ?"_cp, {"Tak", "Nie"}) != 1) continue;
    }
    if (auto why = cannotWrite(*path)) {
      ui::alert("Brak dostępu do zbioru: "_cp + full + ";" + *why);
      continue;
    }
    return *path;
  }
}

std::string WIN_GETOPENFILENAME(const std::string& title, const std::vector<FileFilter>& filters,
                                const std::string& folder) {
  std::string shown = title.empty() ? "Wybierz plik" : title;
  std::vector<FileFilter> fl = filters.empty() ? std::vector<FileFilter>{{"Wszystkie pliki", "*.*"}} : filters;
  // A folder that cannot be resolved is used as given; the list then decides whether anything is
  // there.
  std::string dir = folder.empty() ? std::string(".") : os::resolve(folder).value_or(folder);
  std::vector<std::string> names;
  for (const FileFilter& f : fl) {
    // "*.*" is meant as all files, but taken literally it would miss names without a point.
    std::string mask = f.mask == "*.*" ? "*" : f.mask;
    // Folders are left out, and a file that fits several masks is listed once.
    for (const std::string& n : os::listNoCase(dir, mask))
      if (!os::isDirectory((fs::path(dir) / n).string()) && std::find(names.begin(), names.end(), n) == names.end())
        names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  if (names.empty()) {
    ui::alert("Brak zbiorów "_cp + fl.front().mask);
    return {};
  }
  int k = ui::alertChoice(shown + ";" + fl.front().name + " (" + fl.front().mask + ")", names);
  if (k <= 0) return {};
  // The choice counts from 1, the list from 0. In the current folder the bare name is returned,
  // without "./".
  return dir == "." ? names[std::size_t(k - 1)] : (fs::path(dir) / names[std::size_t(k - 1)]).string();
}

// Returns a file opened for writing, which the caller has to close, or null when the user gave up
// or the open failed.
std::FILE* WIN_OPENSAVEFILE(std::string* name, const std::string& title, const std::vector<FileFilter>& filters,
                            const std::string& folder, const std::string& extension, bool dateName) {
  std::string proposed = name ? *name : std::string();
  if (dateName) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    // Builds an eight-character name from month letter, day, hour, minute and tens of seconds: 5
    // March, 14:07:38 gives "C0514073". Two calls within the same ten seconds propose the same
    // name.
    std::snprintf(buf, sizeof buf, "%c%02d%02d%02d%d", 'A' + tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min,
                  tm.tm_sec / 10);
    proposed = buf;
  }
  std::string chosen = WIN_GETSAVEFILENAME(proposed, title, filters, folder, extension);
  if (chosen.empty()) return nullptr;
  // This opens the file under its own name and empties it at once, unlike the exporters, which
  // write beside it.
  std::FILE* f = std::fopen(chosen.c_str(), "wb");
  if (!f) {
    ui::alert("Brak dostępu do zbioru: "_cp + chosen + ";" + data::osText(errno));
    return nullptr;
  }
  // The caller's name changes only after the file is open, so a failure leaves it as it was.
  if (name) *name = chosen;
  return f;
}

// Walks through the folders by repeated choice, starting from the given or the current one.
// Returns the folder taken, or "" when the list is left.
std::string WIN_BROWSEFORFOLDER(const std::string& title, const std::string& start) {
  std::string shown = title.empty() ? "Wybierz folder" : title;
  std::error_code ec;
  fs::path current = start.empty() ? fs::current_path(ec) : fs::path(os::resolve(start).value_or(start));
  for (;;) {
    // These two entries stand before the subfolders, which is why choice 3 means the first one,
    // subs[0], further down.
    std::vector<std::string> items{"<Ten folder>", ".."};
    std::vector<std::string> subs;
    // With the error code, a folder that cannot be opened shows no subfolders instead of throwing.
    for (const auto& e : fs::directory_iterator(current, ec))
      if (e.is_directory(ec)) subs.push_back(e.path().filename().string());
    std::sort(subs.begin(), subs.end());
    for (const std::string& s : subs) items.push_back(s + "/");
    int k = ui::alertChoice(shown + ";" + current.string(), items);
    if (k <= 0) return {};
    if (k == 1) {
      // The path can be typed or corrected before it is taken.
      auto typed = askText(shown, current.string(), 120, "@S60", "Folder: ");
      // Leaving the path question goes back to the list and does not end the dialog.
      if (!typed) continue;
      if (!typed->empty() && os::isDirectory(*typed)) return *typed;
      ui::alert("Brak folderu "_cp + *typed);
      continue;
    }
    if (k == 2) {
      if (current.has_parent_path()) current = current.parent_path();
      continue;
    }
    current /= subs[std::size_t(k - 3)];
  }
}

// ---------------------------------------------------------------------------
// Stored texts reach them by name.

namespace {
// A missing or non-text argument becomes "", so the functions below can be called with fewer
// arguments.
std::string argText(const Args& a, std::size_t i) {
  return a.size() > i && a[i].isText() ? a[i].text() : std::string();
}
// Each filter is an array whose first two items are the name and the mask; entries of another
// shape are skipped.
std::vector<FileFilter> argFilters(const Args& a, std::size_t i) {
  std::vector<FileFilter> out;
  if (a.size() <= i || !a[i].isArray()) return out;
  for (const Value& f : a[i].array()->items)
    if (f.isArray() && f.array()->items.size() >= 2 && f.array()->items[0].isText() && f.array()->items[1].isText())
      out.push_back({f.array()->items[0].text(), f.array()->items[1].text()});
  return out;
}

constexpr eval::FnRow kExportFunctions[] = {
    {"PRNTOXML", [](Args& a) { return Value(PRNTOXML(a.size() ? a[0] : Value())); }},
    {"PRNTOCSV", [](Args& a) { return Value(PRNTOCSV(a.size() ? a[0] : Value())); }},
    {"TAVOPARSEXC", eval::typed<&TAVOPARSEXC>},
    {"ISVALUENUMERIC", [](Args& a) { return Value(ISVALUENUMERIC(argText(a, 0))); }},
    {"COMADOT", [](Args& a) { return Value(COMADOT(argText(a, 0))); }},
    {"DELSEP",
     [](Args& a) {
       // Without a second argument the comma is removed; of a longer text only the first character
       // counts.
       std::string c = argText(a, 1);
       return Value(DELSEP(argText(a, 0), c.empty() ? ',' : c[0]));
     }},
    {"SETCSVSEPARATOR",
     [](Args& a) {
       std::string c = argText(a, 0);
       // An empty argument only reads the current separator and leaves it in force.
       return Value(std::string(1, c.empty() ? g_separator : SETCSVSEPARATOR(c[0])));
     }},
    {"ISXML", [](Args&) { return Value(ISXML()); }},
    {"ISCSV", [](Args&) { return Value(ISCSV()); }},
    {"ISACTIVEXML", [](Args&) { return Value(ISACTIVEXML()); }},
    {"ISACTIVECSV", [](Args&) { return Value(ISACTIVECSV()); }},
    {"SETCALCDATE",
     [](Args&) {
       // Giving up reaches the stored text as an empty Value, not as an exception.
       try {
         return Value(SETCALCDATE());
       } catch (const std::runtime_error&) {
         return Value();
       }
     }},
    {"OPENXML",
     [](Args& a) {
       OPENXML(argText(a, 0));
       return Value();
     }},
    {"WIN_GETSAVEFILENAME",
     [](Args& a) {
       // Counted from 0, the folder is argument 4 and the extension argument 5; argument 3 is not
       // read.
       std::string r = WIN_GETSAVEFILENAME(argText(a, 0), argText(a, 1), argFilters(a, 2), argText(a, 4), argText(a, 5));
       // A name passed by reference receives the chosen path; when the user gives up, it keeps its
       // value.
       if (!r.empty() && a.byRef(0)) a.set(0, Value(r));
       return Value(r);
     }},
    {"WIN_GETOPENFILENAME",
     [](Args& a) { return Value(WIN_GETOPENFILENAME(argText(a, 1), argFilters(a, 2), argText(a, 4))); }},
    {"WIN_BROWSEFORFOLDER", [](Args& a) { return Value(WIN_BROWSEFORFOLDER(argText(a, 0), argText(a, 3))); }},
};
}  // namespace

// Has to run before a stored text calls one of these names.
void registerExportFunctions() { eval::registerFunctions(kExportFunctions); }

}  // namespace zux::output
