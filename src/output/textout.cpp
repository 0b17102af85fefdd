/*
 * Routes report text to whichever output is in force: the current printer object while the device
 * is the printer, else an active cell export, else the console functions. Printer text is
 * converted to the printer's character set where the caller needs it, split into segments at its
 * "~~" tokens, and each segment's text is written before its tokens act on the printer. OUTLINE
 * keeps a column layout per thread, and YOUTLINE turns values into a padded line or, while an
 * export is present, into an array of cells that WINDEVOUT hands on as one row. The exporter list
 * is shared by the whole process under a mutex, with an atomic count beside it for the common case
 * of no exporter.
 */
#include "output/textout.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "output/codepage.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "platform/eval/error.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "ui/alert.hpp"

namespace zux::output {

using namespace zux::literals;
using eval::Value;

// ---------------------------------------------------------------------------
// Exporters.

namespace {
// Per process, under gExportMutex: the exporters that receive the cells.
std::mutex gExportMutex;
// Plain pointers, not owned: an exporter has to take itself out before it is destroyed, as
// TOleDrvr does first thing in its destructor.
std::vector<CellExporter*> gExporters;
// Most output runs with no exporter at all: one load tells.
std::atomic<int> gExportCount{0};
}  // namespace

// The count is stored while the lock is still held, so it cannot end up disagreeing with the list
// when two exporters come and go at once.
void addExporter(CellExporter* e) {
  std::lock_guard lock(gExportMutex);
  gExporters.push_back(e);
  gExportCount = static_cast<int>(gExporters.size());
}
void removeExporter(CellExporter* e) {
  std::lock_guard lock(gExportMutex);
  std::erase(gExporters, e);
  gExportCount = static_cast<int>(gExporters.size());
}

namespace {
// The earliest registered exporter that is not hidden receives the rows; later ones get nothing
// while it stays visible.
CellExporter* visibleExporter() {
  std::lock_guard lock(gExportMutex);
  for (CellExporter* e : gExporters)
    if (!e->hidden()) return e;
  return nullptr;
}
}  // namespace

bool exportPresent() {
  // Relaxed order is enough because the count only decides whether to look: the list itself is
  // read under the mutex.
  if (gExportCount.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard lock(gExportMutex);
  return std::any_of(gExporters.begin(), gExporters.end(), [](CellExporter* e) { return !e->hidden(); });
}
bool csvPresent() {
  if (gExportCount.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard lock(gExportMutex);
  return std::any_of(gExporters.begin(), gExporters.end(), [](CellExporter* e) { return !e->hidden() && e->csv(); });
}
// Stricter than exportPresent: with the device set to anything but the printer, text goes to the
// console even though an exporter exists.
bool exportActive() {
  if (gExportCount.load(std::memory_order_relaxed) == 0 || device() != Device::Printer) return false;
  std::lock_guard lock(gExportMutex);
  return std::any_of(gExporters.begin(), gExporters.end(), [](CellExporter* e) { return !e->hidden(); });
}

// ---------------------------------------------------------------------------
// Tokens.

std::vector<Segment> splitTokens(std::string_view text) {
  // "Ab~~BON   cd" followed by CR LF gives two segments: "Ab" with "~~BON   ", then "cd" with
  // "~~NL    ".
  std::vector<Segment> out;
  Segment cur;
  bool inTokens = false;
  std::size_t i = 0, n = text.size();
  auto pushToken = [&](std::string tok) {
    cur.tokens.push_back(std::move(tok));
    inTokens = true;
  };
  while (i < n) {
    char c = text[i];
    if (c == '~' && i + 1 < n && text[i + 1] == '~') {
      // A token cut off by the end of the text is kept short, and the step is limited to what is
      // left, so i stops at n.
      pushToken(std::string(text.substr(i, kTokenSize)));
      i += std::min(kTokenSize, n - i);
    } else if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
      pushToken("~~NL    ");
      i += 2;
    } else if (c == '\x0C' && i + 1 < n && text[i + 1] == '\r') {
      pushToken("~~NP    ");
      i += 2;
    } else {
      // Text after a run of tokens starts a new segment, which keeps every effect behind the text
      // it followed.
      if (inTokens) {
        out.push_back(std::move(cur));
        cur = Segment{};
        inTokens = false;
      }
      // The search starts one past i, so a lone "~", CR or FF that began no token is taken as
      // ordinary text and the loop still advances.
      std::size_t j = i + 1;
      while (j < n && text[j] != '~' && text[j] != '\r' && text[j] != '\x0C') ++j;
      cur.text.append(text.substr(i, j - i));
      i = j;
    }
  }
  if (!cur.text.empty() || !cur.tokens.empty()) out.push_back(std::move(cur));
  return out;
}

namespace {

// Prefix match; a token shorter than the name does not match. The blank ending some names is part
// of the comparison.
bool is(const std::string& tok, const char* name) { return tok.compare(0, std::char_traits<char>::length(name), name) == 0; }

// Tokens tested before the IsPdf check act on every printer, those after it on PDF printers alone.
// An unknown token is ignored.
void applyToken(Printer& p, const std::string& tok) {
  // Gives 0 past the end of a shortened token, so the parameter bytes below can be read without
  // checking its length.
  auto byte = [&](std::size_t k) { return k < tok.size() ? static_cast<unsigned char>(tok[k]) : 0u; };
  if (is(tok, "~~NL ")) {
    p.NewLine();
  } else if (is(tok, "~~NP ")) {
    // The column is taken before the page changes, then restored on row 1 of the new page.
    int col = p.PCol();
    p.NewPage();
    p.WSetPrc(1, col);
  } else if (is(tok, "~~W")) {
    // The two characters after "~~W" are the width in decimal: "~~W12   " sets 12 and leaves font
    // name and size unspecified.
    int w = static_cast<int>(eval::val(tok.substr(3, 2)).number());
    p.SetFont({}, std::nullopt, static_cast<double>(w));
  } else if (is(tok, "~~BON ")) {
    p.Bold(true);
  } else if (is(tok, "~~BOFF")) {
    p.Bold(false);
  } else if (is(tok, "~~DWON")) {
    p.DblWidth(true);
  } else if (is(tok, "~~DWOFF")) {
    p.DblWidth(false);
  } else if (is(tok, "~~ION ")) {
    p.Italic(true);
  } else if (is(tok, "~~IOFF")) {
    p.Italic(false);
  } else if (is(tok, "~~ULON")) {
    p.UnderLine(true);
  } else if (is(tok, "~~ULOFF")) {
    p.UnderLine(false);
  } else if (is(tok, "~~SPSON")) {
    p.SuperScript(true);
  } else if (is(tok, "~~SPSOFF")) {
    p.SuperScript(false);
  } else if (is(tok, "~~SBSON")) {
    p.SubScript(true);
  } else if (is(tok, "~~SBSOFF")) {
    p.SubScript(false);
  } else if (is(tok, "~~DRAFT")) {
    p.Quality(300);
  } else if (!p.IsPdf()) {
    return;
  } else if (is(tok, "~~DSF")) {
    p.DefaultFont();
  } else if (is(tok, "~~DCF")) {
    p.ColorFill(0, 0, 0);
  } else if (is(tok, "~~SF")) {
    // The parameters are raw byte values, not digits: a character of code 12 means 12.
    p.FontSizeWidth(static_cast<int>(byte(4)), static_cast<int>(byte(5)));
  } else if (is(tok, "~~CF")) {
    // Bytes 0 to 255 are scaled to 0.0 to 1.0, so 51 becomes 0.2.
    p.ColorFill(byte(4) / 255.0, byte(5) / 255.0, byte(6) / 255.0);
  }
}

void writeSegments(Printer& p, std::string_view text) {
  for (const Segment& s : splitTokens(text)) {
    // A segment may hold tokens alone, as when a text begins with one; then nothing is sent to
    // TextOut. When a write is refused, the segments before it have already gone out.
    if (!s.text.empty() && !p.TextOut(s.text))
      eval::raise(eval::EG_PRINT, "Błąd zapisu do drukarki: "_cp + p.failure(), "PRNDEVOUT");
    for (const std::string& t : s.tokens) applyToken(p, t);
  }
}

// Takes text in code page 852. Sets 255 and 2 pass it through unchanged, 256 and 257 select their
// own encodings, and any other set, such as 238, gives code page 1250.
std::string forCharSet(std::string_view text, int charSet) {
  if (text.empty() || charSet == 255 || charSet == 2) return std::string(text);
  if (charSet == 256) return CPXCHANGE(text, ENC_852, ENC_MAZOVIA);
  if (charSet == 257) return CPXCHANGE(text, ENC_852, ENC_OVERSTRIKE);
  return CPXCHANGE(text, ENC_852, ENC_1250);
}

// Null also when the device is the printer but no printer object is current; callers then go on to
// the export or the console.
PrinterPtr activePrinter() {
  if (device() != Device::Printer) return nullptr;
  return currentPrinter();
}

}  // namespace

// Types not listed, arrays among them, give an empty text.
std::string valueText(const Value& v) {
  switch (v.type()) {
    case eval::Type::Text: return v.text();
    case eval::Type::Number: return eval::strValue(v);
    case eval::Type::Date: return eval::dtoc(v.date());
    case eval::Type::Logical: return v.logical() ? "T" : "F";
    default: return {};
  }
}

// Uses the current printer whatever the device is; WINDEVOUT checks the device before coming here.
void PRNDEVOUT(const std::string& text) {
  PrinterPtr p = currentPrinter();
  if (!p) {
    ui::alert("Brak zdefiniowanej drukarki");
    return;
  }
  writeSegments(*p, forCharSet(text, p->CharSet()));
}

// Only an array makes a row. Plain text written during an export, such as a heading, is dropped
// here.
void EXCELDEVOUT(const Value& cells) {
  if (!cells.isArray()) return;
  CellExporter* e = visibleExporter();
  if (!e) return;
  std::vector<std::string> row;
  for (const Value& c : cells.array()->items) row.push_back(valueText(c));
  e->row(row);
}

void WINDEVOUT(const Value& value, const std::string& colour) {
  if (PrinterPtr p = activePrinter()) {
    if (value.isText()) PRNDEVOUT(value.text());
    else if (!value.isArray()) PRNDEVOUT(valueText(value));
    return;
  }
  if (exportActive()) {
    EXCELDEVOUT(value);
    return;
  }
  if (value.isText()) devOut(value.text(), colour);
  else if (!value.isArray()) devOut(valueText(value), colour);
}

// A text is converted first, then formatted by the picture, then split at its tokens. Other values
// go to TextOut in one piece, as formatted.
void WINDEVOUTPICT(const Value& value, const std::string& picture, const std::string& colour) {
  if (PrinterPtr p = activePrinter()) {
    if (value.isText()) {
      std::string converted = forCharSet(value.text(), p->CharSet());
      writeSegments(*p, eval::transform(Value(converted), picture));
    } else if (!p->TextOut(eval::transform(value, picture))) {
      eval::raise(eval::EG_PRINT, "Błąd zapisu do drukarki: "_cp + p->failure(), "WINDEVOUTPICT");
    }
    return;
  }
  if (exportActive()) {
    // The picture plays no part in an export: cells are written through valueText.
    EXCELDEVOUT(value);
    return;
  }
  devOut(eval::transform(value, picture), colour);
}

// Unlike PRNDEVOUT, the text reaches the printer without character set conversion, and an active
// export gets nothing.
void FORMDEVOUT(const std::string& text, const std::string& colour) {
  if (PrinterPtr p = activePrinter()) {
    writeSegments(*p, text);
    return;
  }
  if (exportActive()) return;
  devOut(text, colour);
}

void WINDEVPOS(int row, int col) {
  if (PrinterPtr p = activePrinter()) {
    // Output only moves forward. From row 10, column 40, a move to row 5 starts a new page, while
    // a move to row 12, column 5 starts a new line before the position is set.
    if (row < p->PRow()) p->NewPage();
    else if (col < p->PCol()) p->NewLine();
    p->WSetPrc(row, col);
    return;
  }
  if (exportActive()) return;
  devPos(row, col);
}

// Sets the position directly, without the page or line change WINDEVPOS may make.
void WINSETPRC(int row, int col) {
  if (PrinterPtr p = activePrinter()) {
    p->SetPrc(row, col);
    return;
  }
  if (exportActive()) return;
  setPrc(row, col);
}

// During an export there is no print position, so the result is a default Value rather than row 0.
Value WINPROW() {
  if (PrinterPtr p = activePrinter()) return Value(p->PRow());
  if (exportActive()) return Value();
  return Value(prow());
}

Value WINPCOL() {
  if (PrinterPtr p = activePrinter()) return Value(p->PCol());
  if (exportActive()) return Value();
  return Value(pcol());
}

void WINEJECT() {
  if (PrinterPtr p = activePrinter()) {
    p->NewPage();
    return;
  }
  if (exportActive()) return;
  eject();
}

// Sends the printer's parameter text n through the token path, on the current printer whatever the
// device; without a printer it does nothing, with no alert.
void PRNOUTCODE(int n) {
  PrinterPtr p = currentPrinter();
  if (!p) return;
  writeSegments(*p, PRNPARGET(n));
}
void NORMAL() { PRNOUTCODE(7); }
void ELITE() { PRNOUTCODE(8); }
void KONDENS() { PRNOUTCODE(9); }

// Each segment becomes an array whose first item is the text, possibly empty, followed by its
// tokens.
Value PLCONVERT(const std::string& text) {
  std::vector<Value> out;
  for (const Segment& s : splitTokens(text)) {
    std::vector<Value> seg{Value(s.text)};
    for (const std::string& t : s.tokens) seg.emplace_back(t);
    out.push_back(Value::array(std::move(seg)));
  }
  return Value::array(std::move(out));
}

void FILEDEVOUT(const std::string& text) {
  std::size_t i = 0, n = text.size();
  // The bound includes n so that a text ending in a break, or an empty one, makes a last pass with
  // nothing to write and leaves by the break below.
  while (i <= n) {
    std::size_t nl = text.find("\r\n", i), np = text.find("\x0C\r", i);
    // npos is the largest value, so min picks the nearer break, and gives npos only when neither
    // is found.
    std::size_t cut = std::min(nl, np);
    std::string part = text.substr(i, cut == std::string::npos ? std::string::npos : cut - i);
    std::string token;
    if (cut != std::string::npos) token = cut == np ? "~~NP    " : "~~NL    ";
    PrinterPtr p = activePrinter();
    // Past the last row a new page is started before the part is written. A bare page break is
    // exempt, since it would otherwise turn the page twice.
    if (p && !(part.empty() && token == "~~NP    ") && p->PRow() > p->MaxRow()) {
      p->NewPage();
      p->NewLine();
    }
    if (!part.empty() || !token.empty()) WINDEVOUT(Value(part + token));
    if (cut == std::string::npos) break;
    i = cut + 2;
  }
}

// ---------------------------------------------------------------------------
// Column layout.

namespace {
// Per thread: the column layout of the window's own report.
thread_local Layout t_layout;
}

// A number gives the width, negative for right alignment: -8 is 8 wide, right. In an array with a
// second item that item decides and the sign is ignored: {8, 1} is right, {-8, 0} left.
Layout layoutFrom(const Value& spec) {
  Layout l;
  if (!spec.isArray()) return l;
  for (const Value& c : spec.array()->items) {
    Column col;
    if (c.isNumber()) {
      int w = static_cast<int>(c.number());
      col.width = std::abs(w);
      col.right = w < 0;
    } else if (c.isArray() && !c.array()->items.empty()) {
      const auto& a = c.array()->items;
      col.width = std::abs(static_cast<int>(a[0].number()));
      col.right = a.size() > 1 ? a[1].number() == 1 || a[1].logical() : a[0].number() < 0;
    }
    // An entry of another kind still adds a column, of width 0, so later columns keep matching
    // their values by index.
    l.push_back(col);
  }
  return l;
}

// Widths plus one separator between neighbours: 10, 5 and 8 give 23 + 2 = 25.
int layoutWidth(const Layout& l) {
  int w = 0;
  for (const Column& c : l) w += c.width;
  return w + (l.empty() ? 0 : static_cast<int>(l.size()) - 1);
}

std::string outlineLine(const Layout& l, const std::vector<const std::string*>& cells, char sep) {
  std::string line;
  line.reserve(std::size_t(std::max(0, layoutWidth(l))));
  bool first = true;
  for (std::size_t i = 0; i < l.size(); ++i) {
    const Column& c = l[i];
    // Skipped before the separator is added, so a column of no width leaves no doubled or leading
    // separator.
    if (c.width <= 0) continue;
    const std::size_t w = std::size_t(c.width);
    if (!first) line += sep;
    first = false;
    const std::string* t = i < cells.size() ? cells[i] : nullptr;
    if (!t) {
      line.append(w, sep);
    } else if (c.right) {
      // At width 3, "12345" becomes "345" here and "123" in a left-aligned column.
      if (t->size() > w) line.append(*t, t->size() - w, w);
      else line.append(w - t->size(), ' ').append(*t);
    } else {
      line.append(*t, 0, w);
      if (t->size() < w) line.append(w - t->size(), ' ');
    }
  }
  return line;
}

Value YOUTLINE(const Layout& l, const Value& values, const std::string& separator) {
  char sep = separator.empty() ? ' ' : separator[0];
  const std::vector<Value>* vals = values.isArray() ? &values.array()->items : nullptr;
  // A value that is not text counts as missing, so numbers have to be converted by the caller.
  auto cell = [&](std::size_t i) { return vals && i < vals->size() && (*vals)[i].isText() ? &(*vals)[i].text() : nullptr; };
  // Asks for presence, not activity: the result is an array during an export even when the device
  // is not the printer.
  if (!exportPresent()) {
    std::vector<const std::string*> cells(l.size());
    for (std::size_t i = 0; i < l.size(); ++i) cells[i] = cell(i);
    return Value(outlineLine(l, cells, sep));
  }
  bool csv = csvPresent();
  std::vector<Value> cells;
  for (std::size_t i = 0; i < l.size(); ++i) {
    const Column& c = l[i];
    if (c.width <= 0) continue;
    const std::string* v = cell(i);
    std::string t = v ? *v : std::string(std::size_t(c.width), sep);
    std::size_t w = std::size_t(c.width);
    if (c.right) {
      if (t.size() > w) t = t.substr(t.size() - w);
      else t.insert(0, w - t.size(), ' ');
    } else {
      t.resize(w, ' ');
    }
    // Cells are cut to their width before trimming, so CSV loses the padding but has the same cut
    // as the other exports.
    cells.emplace_back(csv ? text::trim(t) : t);
  }
  return Value::array(std::move(cells));
}

// Three uses in order of precedence: with define, spec is a layout to store and the total width is
// returned; with query, the stored layout is returned as {width, 1 or 0} pairs; otherwise spec
// holds the values of one line.
Value OUTLINE(const Value& spec, const Value& define, const Value& separator, const Value& query) {
  if (!define.empty()) {
    t_layout = layoutFrom(spec);
    return Value(layoutWidth(t_layout));
  }
  if (query.logical()) {
    std::vector<Value> out;
    for (const Column& c : t_layout) out.push_back(Value::array({Value(c.width), Value(c.right ? 1 : 0)}));
    return Value::array(std::move(out));
  }
  return YOUTLINE(t_layout, spec, separator.isText() ? separator.text() : std::string());
}

// Joins values without column widths. A value lacking a text picture at its index goes through
// valueText, and only the first character of the separator is used, a blank when it is empty.
std::string XOUTLINE(const Value& pictures, const Value& values, const std::string& separator) {
  std::string out;
  if (!values.isArray()) return out;
  const auto& v = values.array()->items;
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::string pic;
    if (pictures.isArray() && i < pictures.array()->items.size() && pictures.array()->items[i].isText())
      pic = pictures.array()->items[i].text();
    if (i) out += separator.empty() ? std::string(" ") : separator.substr(0, 1);
    out += pic.empty() ? valueText(v[i]) : eval::transform(v[i], pic);
  }
  return out;
}

}  // namespace zux::output
