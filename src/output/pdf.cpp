/*
 * Prints report text into a PDF file by putting a writer object in place of the current printer.
 * STARTTOPDF makes the writer, whose Create settles the file name, checks the fonts, opens the
 * page drawing and takes over printer elements 3, 4 and 17. Text and font calls then pass through
 * to the page object, and ENDTOPDF has Destroy save the file and put the old settings back. The
 * one active writer lives in a static state guarded by outputMutex, and the last part offers the
 * same calls to the evaluator.
 */
#include "output/pdf.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "output/dispatcher.hpp"
#include "output/exporters.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "ui/alert.hpp"

namespace zux::output {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace fs = std::filesystem;

// The name is cut at the last backslash, or at the last slash when it starts with one and holds no
// backslash; only the part after the cut is cleaned. "\DOK\a/b" keeps the folder "\DOK\" and
// becomes "a_b.pdf" in it. When os::resolve gives no path, the UTF-8 name itself is returned.
std::string pdfFileName(const std::string& cp852) {
  std::string name = text::trim(cp852);
  std::size_t cut = name.rfind('\\');
  if (cut == std::string::npos && !name.empty() && name[0] == '/') cut = name.rfind('/');
  std::string folder = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  for (char& c : base)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  // A dot anywhere in the name part counts as an extension, so "raport.v2" stays as it is while
  // "raport" becomes "raport.pdf".
  if (base.find('.') == std::string::npos) base += ".pdf";
  std::string full = text::toUtf8(folder + base);
  return os::resolve(full).value_or(full);
}

// ---------------------------------------------------------------------------
// The writer.

TPDFDrvr::TPDFDrvr() {
  page_.onError = [](const std::string& text) { ui::alert(text); };
}

// Destroy does nothing after an earlier Destroy, so this matters only for a writer dropped while
// still open; its file is saved here too.
TPDFDrvr::~TPDFDrvr() { Destroy(); }

// Each false returned before created_ is set leaves the printer settings as they were, and Destroy
// then has nothing to undo. From that point on a failure has to go through Destroy, as the font
// check does.
bool TPDFDrvr::Create(const std::string& file, const std::string& proposed) {
  PrinterDef d = currentDefinition();
  // 1. The file.
  if (!text::trim(file).empty()) {
    cFile_ = pdfFileName(file);
  } else {
    std::string folder = text::trim(d.pdfFolder);
    std::string shown = proposed;
    for (char& c : shown)
      if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
    cFile_ = WIN_GETSAVEFILENAME(shown, "Wybór pliku PDF"_cp, {{"Pliki PDF", "*.PDF"}},
                                 folder.empty() ? std::string() : os::resolve(folder).value_or(folder), "pdf");
    if (cFile_.empty()) return false;
  }
  // 2. Every face named.
  if (!d.fontTexts[0] || !d.fontTexts[1] || !d.fontTexts[2]) {
    ui::alert("Brak określenia wszystkich odmian fontów."_cp);
    return false;
  }
  // 3. The document.
  if (std::optional<std::string> missing = drawingLibraryMissing("wydruk do PDF jest niemożliwy."_cp)) {
    ui::alert(*missing);
    return false;
  }
  if (!page_.open()) {
    ui::alert("Błąd tworzenia sterownika PDF."_cp);
    return false;
  }
  discard_ = false;
  // Rows and width are only read at this point; CharPInch overwrites both at the end of Create, so
  // the caller's values must be taken before that.
  oldRows_ = PRNCONFGET(3, Value(), false);
  oldWidth_ = PRNCONFGET(4, Value(), false);
  oldPrinting_ = PRNCONFGET(17, Value(true), true);
  // The console's print text of the run goes to a work file of this process, so
  // that two users writing into one folder do not share it.
  oldPrintFile_ = printFile();
  sTmpF_ = workFileName("$pdf", ".prn");
  setPrintFile(sTmpF_);
  created_ = true;
  page_.setLandscape(d.landscape);
  // 4. The faces: three files when element 13 names one, else the names.
  bool files = eval::lower(d.font).find(".ttf") != std::string::npos;
  // A family named for bold or italic (the emulator's own definition names
  // "Courier New CE" in all three) prints in that family's bold or italic face.
  auto face = [&](const std::string& name, const char* style) -> std::optional<FontFace> {
    // The normal face alone decides: when its name contains ".ttf", the bold and italic names are
    // taken as file paths too, otherwise all three are looked up as families.
    if (files) {
      std::string t = text::toUtf8(text::trim(name));
      return FontFace{os::resolve(t).value_or(t), {}};
    }
    return styledFontFace(name, style);
  };
  std::optional<FontFace> normal = face(d.font, "Regular"), bold = face(d.boldFont, "Bold"),
                          italic = face(d.italicFont, "Italic");
  // Only the normal face is required here. A bold or italic face that was not found is passed on
  // as an empty FontFace, and loadFonts decides whether that will do.
  if (!normal || !page_.loadFonts(*normal, bold.value_or(FontFace{}), italic.value_or(FontFace{}), boxFontFile())) {
    ui::alert("Brak lub błąd odczytu plików z fontami."_cp);
    // Nothing is written: an older file of the name stays.
    lError_ = true;
    Destroy();
    return false;
  }
  // 5. Size, margins, the first page and the grid.
  page_.setMargins(d.margins[0], d.margins[1], d.margins[2], d.margins[3]);
  page_.setFontSize(d.fontSize > 0 ? d.fontSize : 10);
  page_.newPage();
  // Comes after margins, size and first page, because it reads the resulting grid and publishes it
  // in elements 3 and 4.
  CharPInch(page_.fontSize());
  return true;
}

void TPDFDrvr::Destroy() {
  if (!created_) return;
  // Cleared before the work starts, so a second call, such as the destructor's after ENDTOPDF,
  // returns at once and does not restore the settings twice.
  created_ = false;
  // A report with nothing to print makes no file.
  if (page_.isOpen() && !lError_ && !discard_) {
    std::string why;
    if (!page_.save(cFile_, &why)) ui::alert("Brak dostępu do zbioru: "_cp + cFile_ + ";" + why);
  }
  page_.close();
  // Pending print text is flushed while the work file is still the current one. Only after the old
  // print file is back in force is the work file removed.
  flushPrintFile();
  setPrintFile(oldPrintFile_, true);
  PRNCONFGET(3, oldRows_, true);
  PRNCONFGET(4, oldWidth_, true);
  PRNCONFGET(17, oldPrinting_.isLogical() ? oldPrinting_ : Value(false), true);
  std::error_code ec;
  if (!sTmpF_.empty()) fs::remove(sTmpF_, ec);
  sTmpF_.clear();
}

// Finishes the images only; the PDF is written to disk by Destroy.
bool TPDFDrvr::EndDoc() {
  page_.flushImages();
  return true;
}

void TPDFDrvr::NewPage() { page_.newPage(); }
void TPDFDrvr::EndPage() { page_.endPage(); }
void TPDFDrvr::NewLine() { page_.newLine(); }

void TPDFDrvr::WriteLn(std::string_view text, bool noNewLine) {
  page_.write(text);
  if (!noNewLine) page_.newLine();
}

bool TPDFDrvr::TextOut(std::string_view text) {
  WriteLn(text, true);
  return true;
}

int TPDFDrvr::CharSet(std::optional<int> set) {
  int old = nCharSet_;
  if (set) nCharSet_ = *set;
  return old;
}

// Returns a token holding the characters per inch needed to fit `width` columns, padded with
// blanks to kTokenSize. On a portrait page with at least 8 printable inches, 132 columns give 132
// / 8 = 16.5, rounded up to "~~W17".
std::string TPDFDrvr::CharPrnWidth(int width) {
  // The line over 8 inches (11 in landscape), or over the width the margins
  // leave when that is less: every column lands on the page.
  const double printable = page_.charsPerInch() > 0 ? (page_.gridCols() + 1) / page_.charsPerInch() : 0;
  const double inches = std::min<double>(page_.landscape() ? 11 : 8, printable);
  // The small subtraction keeps an exact ratio from being rounded up by floating-point noise: 96
  // columns over 8 inches must stay 12, not become 13.
  int density = inches > 0 ? static_cast<int>(std::ceil(static_cast<double>(width) / inches - 1e-9)) : 0;
  std::string code = "~~W" + std::to_string(density);
  code.resize(kTokenSize, ' ');
  return code;
}

// Every change of size has to come through here, or elements 3 and 4 would still describe the grid
// of the old size.
void TPDFDrvr::CharPInch(double size) {
  page_.setFontSize(size);
  PRNCONFGET(3, Value(page_.gridRows()), true);
  PRNCONFGET(4, Value(page_.gridCols()), true);
}

void TPDFDrvr::SetFont(const std::string&, std::optional<double> size, std::optional<double> density) {
  SetFont(size, density, std::nullopt);
}

// Size goes first because the density factor is computed from the page's characters per inch: a
// page at 12 asked for 16 gets the factor 0.75. An explicit factor is applied last and so wins
// over the density. Missing, zero or negative values change nothing.
void TPDFDrvr::SetFont(std::optional<double> size, std::optional<double> density, std::optional<double> factor) {
  if (size && *size > 0 && *size != page_.fontSize()) CharPInch(*size);
  if (density && *density > 0) page_.setFactorX(page_.charsPerInch() / *density);
  if (factor && *factor > 0) page_.setFactorX(*factor);
}

// The factor is doubled or halved relative to its present value, so a repeated call with the same
// state must be ignored; two "on" calls would otherwise give fourfold width.
void TPDFDrvr::DblWidth(bool on) {
  if (on == lDblWidth_) return;
  lDblWidth_ = on;
  page_.setFactorX(on ? page_.factorX() * 2 : page_.factorX() / 2);
}

void TPDFDrvr::FontSizeWidth(int size, int width) {
  SetFont(size > 0 ? std::optional<double>(size) : std::nullopt,
          width > 0 ? std::optional<double>(width) : std::nullopt, std::nullopt);
}

void TPDFDrvr::DefaultFont() {
  PrinterDef d = currentDefinition();
  SetFont(d.fontSize > 0 ? d.fontSize : 10, d.cpi > 0 ? std::optional<double>(d.cpi) : std::nullopt, std::nullopt);
}

void TPDFDrvr::DrawImage(const std::string& file, double col, double row, double width, double height) {
  std::string t = text::toUtf8(text::trim(file));
  page_.drawImage(os::resolve(t).value_or(t), col, row, width, height);
}

void TPDFDrvr::SetImage(const std::string& file, double col, double row, double width, double height,
                        bool everyPage) {
  std::string t = text::toUtf8(text::trim(file));
  page_.setImage(os::resolve(t).value_or(t), col, row, width, height, everyPage);
}

// ---------------------------------------------------------------------------
// The writer of the process.

namespace {

// The active writer with what ENDTOPDF has to put back. A null writer means no PDF output is
// running, and the other two fields then have no meaning.
struct PdfState {
  PdfPtr writer;
  PrinterPtr oldPrinter;
  std::string oldDateFormat;
};
PdfState& pdfState() {
  static PdfState s;
  return s;
}

}  // namespace

bool ISPDF() {
  OutputLock lock(outputMutex());
  return pdfState().writer != nullptr;
}

PdfPtr GETPRNPDF() {
  OutputLock lock(outputMutex());
  return pdfState().writer;
}

bool PDF2FRM() {
  OutputLock lock(outputMutex());
  if (!pdfState().writer) return false;
  pdfState().writer->CharSet(255);
  return true;
}

// A writer still active is ended first, otherwise it would be saved as the old printer and put
// back later. ENDTOPDF takes outputMutex while this call holds it, so that mutex must let one
// thread lock it again. The state is filled only after Create succeeds, so after a failed Create
// the current printer and date format are left alone.
bool STARTTOPDF(const std::string& file, const std::string& proposed) {
  OutputLock lock(outputMutex());
  PdfState& s = pdfState();
  if (s.writer) ENDTOPDF();
  auto w = std::make_shared<TPDFDrvr>();
  if (!w->Create(file, proposed.empty() ? exportFileName(Value()) : proposed)) return false;
  s.writer = w;
  s.oldPrinter = SETOBJPRINTER(w);
  s.oldDateFormat = eval::settings().dateFormat;
  eval::settings().dateFormat = "yy-mm-dd";
  return true;
}

void ENDTOPDF() {
  OutputLock lock(outputMutex());
  PdfState& s = pdfState();
  if (!s.writer) return;
  // The writer leaves the shared state before Destroy runs, so a call to ISPDF or ENDTOPDF made
  // during the saving finds no writer.
  PdfPtr w = std::move(s.writer);
  s.writer.reset();
  w->Destroy();
  SETOBJPRINTER(std::move(s.oldPrinter));
  s.oldPrinter.reset();
  eval::settings().dateFormat = s.oldDateFormat;
}

bool PRNTOPDF(const Value& ident, bool onlyOpen) {
  OutputLock lock(outputMutex());
  if (!STARTTOPDF({}, exportFileName(ident))) return false;
  if (onlyOpen) return true;
  // Declared after the onlyOpen return, so that path leaves the writer open. Locals are destroyed
  // in reverse order: `back` restores the device first, then `end` saves the file, also when
  // WYDRUK0 throws.
  struct End {
    ~End() { ENDTOPDF(); }
  } end;
  Device old = setDevice(Device::Printer);
  struct Back {
    Device d;
    ~Back() { setDevice(d); }
  } back{old};
  WYDRUK0(ident);
  return true;
}

std::string READTTF(const std::string& name) {
  std::string folder = os::resolve("\\RV\\BIN\\").value_or(std::string());
  std::string chosen = WIN_GETOPENFILENAME("Wybór pliku TTF"_cp, {{"Pliki TTF", "*.TTF"}}, folder);
  return chosen.empty() ? name : chosen;
}

namespace {

std::string textArg(const Args& a, std::size_t i) { return i < a.size() && a[i].isText() ? a[i].text() : std::string(); }
std::optional<double> numArg(const Args& a, std::size_t i) {
  return i < a.size() && a[i].isNumber() ? std::optional<double>(a[i].number()) : std::nullopt;
}

constexpr eval::FnRow kPdfFunctions[] = {
    {"PRNTOPDF",
     [](Args& a) { return Value(PRNTOPDF(a.size() ? a[0] : Value(), a.size() > 1 && a[1].isLogical() && a[1].logical())); }},
    {"STARTTOPDF", [](Args& a) { return Value(STARTTOPDF(textArg(a, 0))); }},
    {"ENDTOPDF",
     [](Args&) {
       ENDTOPDF();
       return Value();
     }},
    {"ISPDF", [](Args&) { return Value(ISPDF()); }},
    {"GETPRNPDF",
     [](Args&) {
       PdfPtr w = GETPRNPDF();
       return w ? Value(std::static_pointer_cast<eval::Object>(w)) : Value();
     }},
    {"PDF2FRM", [](Args&) { return Value(PDF2FRM()); }},
    {"READTTF", [](Args& a) { return Value(READTTF(textArg(a, 0))); }},
    {"HPDFEXEC",
     [](Args& a) {
       PdfPtr w = GETPRNPDF();
       auto st = numArg(a, 0);
       // The answer is true as well when no writer is active or the first argument is not a
       // number.
       return Value(w && st ? w->drawing().HPDFExec(static_cast<unsigned long>(*st)) : true);
     }},
};

}  // namespace

void registerPdfFunctions() { eval::registerFunctions(kPdfFunctions); }

}  // namespace zux::output
