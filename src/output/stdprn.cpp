/*
 * Prints pages to a spool queue: text and pictures are laid on a PDF drawing in units of the print
 * resolution, and the saved file is streamed to the queue as one raw job. Create measures the page
 * and its margins, StartDoc opens the job and its first page, TextOut and SetImage fill the
 * drawing, and finishDocument saves, sends and drops it. The first error stays in failure_ and
 * makes TextOut refuse further text. With lOneDocument set, EndDoc leaves the job open and Destroy
 * sends it. The closing functions fit a new printer definition to a queue.
 */
#include "output/stdprn.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "output/codepage.hpp"
#include "output/dispatcher.hpp"
#include "output/printers.hpp"
#include "output/prnsetup.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"

namespace zux::output {

using namespace zux::literals;
namespace fs = std::filesystem;

namespace {

constexpr double kMmPerInch = 25.4;
// The finished pages go to the queue in blocks of this size.
constexpr std::size_t kBlock = 64 * 1024;

// The normal, bold and italic faces of a font name: the names the definitions
// carry from Windows through their stand-ins, any other as an installed family.
bool facesOf(const std::string& name, FontFace faces[3]) {
  // A name with no regular face, or one whose builtIn is set, is refused with `faces` untouched,
  // so the caller can try another name. A missing bold or italic face falls back to the regular
  // one.
  std::optional<FontFace> normal = styledFontFace(name, "Regular");
  if (!normal || !normal->builtIn.empty()) return false;
  faces[0] = *normal;
  faces[1] = styledFontFace(name, "Bold").value_or(*normal);
  faces[2] = styledFontFace(name, "Italic").value_or(*normal);
  return true;
}

// Cuts down to a whole unit, while wholeMm rounds up, so whole millimetres survive the round trip:
// 5 mm at 300 dpi is 59.06, kept as 59 units, and 59 units are 4.995 mm, given back as 5. The 1e-9
// keeps an exact value from being pushed up by floating-point noise.
int units(double mm, int dpi) { return static_cast<int>(mm * dpi / kMmPerInch); }
int wholeMm(int units, int dpi) { return static_cast<int>(std::ceil(units * kMmPerInch / dpi - 1e-9)); }

}  // namespace

// Fills mm in the order left, right, top, bottom; all zero when the queue reports no media. In
// landscape the sheet's top becomes the page's left: left 4, right 6, top 3, bottom 5 turn into
// left 3, right 5, top 6, bottom 4.
void queueMargins(const std::string& queue, bool landscape, double mm[4]) {
  std::fill(mm, mm + 4, 0.0);
  std::optional<os::spool::Media> m = os::spool::defaultMedia(queue);
  if (!m) return;
  // The queue's margins belong to its paper as it stands; turned with the page.
  if (landscape) {
    mm[0] = m->top, mm[1] = m->bottom, mm[2] = m->right, mm[3] = m->left;
  } else {
    mm[0] = m->left, mm[1] = m->right, mm[2] = m->top, mm[3] = m->bottom;
  }
}

std::string pwgMedia(int paper) {
  static const std::pair<int, const char*> kMedia[] = {
      {1, "na_letter_8.5x11in"},     {2, "na_letter_8.5x11in"},   {3, "na_ledger_11x17in"},
      {4, "na_ledger_11x17in"},      {5, "na_legal_8.5x14in"},    {6, "na_invoice_5.5x8.5in"},
      {7, "na_executive_7.25x10.5in"}, {8, "iso_a3_297x420mm"},   {9, "iso_a4_210x297mm"},
      {10, "iso_a4_210x297mm"},      {11, "iso_a5_148x210mm"},    {12, "iso_b4_250x353mm"},
      {13, "jis_b5_182x257mm"},      {14, "na_foolscap_8.5x13in"}, {17, "na_ledger_11x17in"},
      {20, "na_number-10_4.125x9.5in"}, {27, "iso_dl_110x220mm"}, {28, "iso_c5_162x229mm"},
      {29, "iso_c3_324x458mm"},      {30, "iso_c4_229x324mm"},    {31, "iso_c6_114x162mm"},
      {33, "iso_b4_250x353mm"},      {34, "iso_b5_176x250mm"},    {35, "iso_b6_125x176mm"},
      {42, "iso_b4_250x353mm"},      {43, "jpn_hagaki_100x148mm"}, {55, "iso_a4_210x297mm"},
      {61, "iso_a5_148x210mm"},      {66, "iso_a2_420x594mm"},    {67, "iso_a3_297x420mm"},
  };
  // Several numbers share one name, and a number not in the table prints as A4 rather than
  // failing.
  for (auto [n, name] : kMedia)
    if (n == paper) return name;
  return "iso_a4_210x297mm";
}

// In IPP, orientation 3 is portrait and 4 is landscape. StartDoc calls this after Create, which
// has replaced a quality of zero or less by 300.
os::spool::JobOptions pageJobOptions(int paper, bool landscape, int quality) {
  return {{"media", pwgMedia(paper)},
          {"orientation-requested", landscape ? "4" : "3"},
          {"printer-resolution", std::to_string(quality) + "dpi"}};
}

// Expects a job already created. Whatever step fails, the job is cancelled here, so the caller
// must not expect it to be usable after false.
bool sendPdf(os::spool::RawJob& job, const std::string& file, std::string* error) {
  bool ok = job.startDocument("application/pdf", error);
  std::ifstream in(file, std::ios::binary);
  if (ok && !in) {
    if (error) *error = "Brak dostępu do zbioru: "_cp + file;
    ok = false;
  }
  if (ok) {
    std::string block(kBlock, '\0');
    while (ok && in) {
      in.read(block.data(), std::streamsize(block.size()));
      // The last read usually comes up short and sets the stream's fail state, which ends the
      // loop; gcount still tells how many bytes of that block to send.
      std::size_t n = std::size_t(in.gcount());
      if (n) ok = job.write(std::string_view(block.data(), n), error);
    }
    // A file that stopped being read midway is not sent cut short.
    if (ok && in.bad()) {
      if (error) *error = "Błąd odczytu zbioru: "_cp + file;
      ok = false;
    }
    if (ok) ok = job.finish(error);
  }
  if (!ok) job.cancel();
  return ok;
}

Win_StdPrn::Win_StdPrn(std::string name) : PrinterName(std::move(name)) {
  if (PrinterName.empty()) PrinterName = defaultPrinterName();
}

Win_StdPrn::~Win_StdPrn() { Destroy(); }

bool Win_StdPrn::Create() {
  failure_.clear();
  if (quality <= 0) quality = 300;
  if (!os::spool::queueState(PrinterName).found) {
    failure_ = "brak kolejki " + PrinterName;
    return false;
  }
  // Paper sizes are stored upright, so landscape swaps them before anything is measured. A4
  // upright at 300 dpi gives 2480 by 3507 units.
  const Paper& p = paperOf(paper);
  double w = landscape ? p.length : p.width, h = landscape ? p.width : p.length;
  pageW_ = units(w, quality);
  pageH_ = units(h, quality);
  double mm[4];
  queueMargins(PrinterName, landscape, mm);
  MinLeftMargin = units(mm[0], quality);
  MinTopMargin = units(mm[2], quality);
  // Reduces to the page width less the right margin: an edge measured from the page's left side,
  // not a margin width. right_ and bottom_ are edges in the same way, and applyMargins turns them
  // back into distances.
  MaxRightMargin = MinLeftMargin + (pageW_ - MinLeftMargin - units(mm[1], quality));
  MaxBottomMargin = MinTopMargin + (pageH_ - MinTopMargin - units(mm[3], quality));
  left_ = MinLeftMargin;
  top_ = MinTopMargin;
  right_ = std::min(pageW_, MaxRightMargin);
  bottom_ = std::min(pageH_, MaxBottomMargin);
  created_ = true;
  if (!openDrawing()) {
    created_ = false;
    return false;
  }
  return true;
}

bool Win_StdPrn::openDrawing() {
  page_ = std::make_unique<PageDrawing>(quality);
  // The callback holds `this`, so the drawing must stay with the object that made it. The first
  // message is kept, as later ones tend to follow from it.
  page_->onError = [this](const std::string& text) {
    if (failure_.empty()) failure_ = text;
  };
  if (std::optional<std::string> missing = drawingLibraryMissing("wydruk na drukarce jest niemożliwy."_cp)) {
    failure_ = *missing;
    return false;
  }
  FontFace faces[3];
  // A font that cannot be had is replaced by Courier New CE for drawing, while font_ keeps the
  // name asked for.
  if (!page_->open() || !(facesOf(font_, faces) || facesOf("Courier New CE", faces)) ||
      !page_->loadFonts(faces[0], faces[1], faces[2], boxFontFile())) {
    if (failure_.empty()) failure_ = "czcionka " + font_;
    return false;
  }
  page_->setLandscape(landscape);
  const Paper& p = paperOf(paper);
  double w = landscape ? p.length : p.width, h = landscape ? p.width : p.length;
  page_->setPageSize(w * quality / kMmPerInch, h * quality / kMmPerInch);
  applyFont();
  applyMargins();
  return true;
}

// The size goes first, because the drawing's own character width is read after it. The factor then
// stretches that width to the wanted cell: a cell of 30 units over a natural 36 gives 0.83.
void Win_StdPrn::applyFont() {
  if (!page_) return;
  page_->setFontSize(LineHeight());
  if (page_->charWidth() > 0 && CharWidth() > 0) page_->setFactorX(CharWidth() / page_->charWidth());
  page_->bold(bold_);
  if (italic_) page_->italic(true);
  applyScript();
}

void Win_StdPrn::applyMargins() {
  if (page_) page_->setMargins(left_, pageW_ - right_, top_, pageH_ - bottom_);
}

// Raised and lowered text is drawn at half the size noted when the script was switched on, cut to
// whole points: 13 gives 6. The line height is not touched here.
double Win_StdPrn::DrawPointSize() const {
  return super_ || sub_ ? std::trunc(ssSize_ / 2) : size_;
}

void Win_StdPrn::applyScript() {
  if (!page_) return;
  double size = DrawPointSize() * quality / 72.0;
  // Superscript stands half a line higher; subscript keeps the line.
  page_->setDrawSize(size > 0 ? size : 1, super_ ? LineHeight() / 2 : 0);
}

// In one-document mode this is where the collected pages are sent, so an object kept alive holds
// its printout back. Otherwise a document still open was never ended, and its job is cancelled.
void Win_StdPrn::Destroy() {
  if (docOpen_) {
    if (lOneDocument && failure_.empty()) finishDocument();
    else job_.cancel();
  }
  docOpen_ = false;
  page_.reset();
  created_ = false;
}

bool Win_StdPrn::StartDoc(const std::string& name) {
  // In one-document mode a further document is just a new page of the open job, and its name is
  // not used.
  if (docOpen_ && lOneDocument) {
    NewPage();
    return failure_.empty();
  }
  failure_.clear();
  if (!created_ && !Create()) return false;
  DocName = name;
  // finishDocument drops the drawing but leaves created_ set, so a second document gets here
  // without Create and needs a new drawing.
  if (!page_ && !openDrawing()) return false;
  if (!job_.create(PrinterName, name, pageJobOptions(paper, landscape, quality), &failure_)) return false;
  docOpen_ = true;
  page_->newPage();
  return failure_.empty();
}

bool Win_StdPrn::EndDoc() {
  if (!docOpen_) return false;
  // Pictures still waiting must be on the page before finishDocument saves the drawing.
  page_->flushImages();
  // On a page printer the sheet always leaves at the end of its page: the
  // definition's eject adds nothing.
  if (lOneDocument) return failure_.empty();
  return finishDocument();
}

bool Win_StdPrn::finishDocument() {
  docOpen_ = false;
  if (!failure_.empty()) {
    job_.cancel();
    return false;
  }
  std::string file = workFileName("$stp", ".pdf");
  std::string why;
  bool ok = page_->save(file, &why);
  if (!ok) failure_ = why;
  // sendPdf cancels the job itself when it fails, so only a failed save needs the cancel below.
  if (ok) ok = sendPdf(job_, file, &failure_);
  else job_.cancel();
  std::error_code ec;
  fs::remove(file, ec);
  // The next document begins on a drawing of its own.
  page_.reset();
  return ok;
}

bool Win_StdPrn::TextOut(std::string_view text) {
  if (!docOpen_ || !failure_.empty()) {
    if (failure_.empty()) failure_ = "brak otwartego dokumentu";
    return false;
  }
  // Report text comes in the character set's encoding; the drawing takes code page 852.
  if (charSet_ == 255 || charSet_ == 2) page_->write(text);
  else page_->write(CPXCHANGE(text, ENC_1250, ENC_852));
  return failure_.empty();
}

void Win_StdPrn::NewLine() {
  if (page_) page_->newLine();
}

void Win_StdPrn::NewPage() {
  if (page_ && docOpen_) page_->newPage();
}

// The highest column counted from 0: 2400 printable units with cells of 30 hold 80 characters, so
// 79. The 1e-9 keeps a quotient just under a whole number from losing a column.
int Win_StdPrn::MaxCol() const {
  double cw = CharWidth();
  return cw > 0 ? static_cast<int>(std::floor((right_ - left_) / cw + 1e-9)) - 1 : 0;
}

int Win_StdPrn::MaxRow() const {
  double lh = LineHeight();
  return lh > 0 ? static_cast<int>(std::floor((bottom_ - top_) / lh + 1e-9)) - 1 : 0;
}

// Without a value it only reads. The set decides both the conversion in TextOut and the fonts
// GetFonts lists.
int Win_StdPrn::CharSet(std::optional<int> set) {
  int old = charSet_;
  if (set) charSet_ = *set;
  return old;
}

std::string Win_StdPrn::CharPrnWidth(int width) { return pageWidthCode(MaxCol(), cpi_, width); }

std::vector<std::string> Win_StdPrn::GetFonts() { return printerFonts(charSet_); }

void Win_StdPrn::SetFont(const std::string& name, std::optional<double> size, std::optional<double> width) {
  // Script and double width are taken off first and put back last, since both derive from the
  // plain size and pitch. A new pitch of 12 under double width thus ends as 6, and the script
  // notes the new size.
  bool wasSuper = SetSuperScript(false), wasSub = SetSubScript(false), wasDbl = dblWidth_;
  DblWidth(false);
  std::string n = text::trim(name);
  bool newFace = !n.empty() && n != font_;
  if (!n.empty()) font_ = n;
  if (size && *size > 0) size_ = *size;
  if (width && *width > 0) cpi_ = *width;
  if (newFace && page_) {
    FontFace faces[3];
    if (facesOf(font_, faces)) page_->loadFonts(faces[0], faces[1], faces[2], boxFontFile());
  }
  applyFont();
  if (wasDbl) DblWidth(true);
  if (wasSub) SetSubScript(true);
  if (wasSuper) SetSuperScript(true);
}

void Win_StdPrn::SetPrc(int row, int col) {
  if (page_) page_->setPosition(row, col);
}

int Win_StdPrn::PRow() const { return page_ ? page_->row() : 0; }
int Win_StdPrn::PCol() const { return page_ ? page_->col() : 0; }

void Win_StdPrn::Bold(bool on) {
  bold_ = on;
  if (page_) page_->bold(on);
}

void Win_StdPrn::Italic(bool on) {
  italic_ = on;
  if (page_) page_->italic(on);
}

void Win_StdPrn::DblWidth(bool on) {
  // The early return matters: halving cpi_ twice would lose the plain pitch. 10 becomes 5 when on
  // and 10 again when off.
  if (on == dblWidth_) return;
  dblWidth_ = on;
  // Characters per inch from the width of a character: halved, or doubled back.
  cpi_ = on ? cpi_ / 2 : cpi_ * 2;
  if (page_ && page_->charWidth() > 0) page_->setFactorX(CharWidth() / page_->charWidth());
}

// Superscript and subscript exclude each other: turning one on turns the other off. The former
// state is returned so that SetFont can restore it.
bool Win_StdPrn::SetSuperScript(bool on) {
  bool was = super_;
  if (on && !super_) {
    SetSubScript(false);
    ssSize_ = size_;
    super_ = true;
  } else if (!on && super_) {
    super_ = false;
  }
  applyScript();
  return was;
}

bool Win_StdPrn::SetSubScript(bool on) {
  bool was = sub_;
  if (on && !sub_) {
    SetSuperScript(false);
    ssSize_ = size_;
    sub_ = true;
  } else if (!on && sub_) {
    sub_ = false;
  }
  applyScript();
  return was;
}

// A negative value changes nothing and just reads the margin, in whole millimetres rounded up.
int Win_StdPrn::SetLeftMarginMM(double mm) {
  if (mm >= 0) {
    left_ = units(mm, quality);
    applyMargins();
  }
  return wholeMm(left_, quality);
}

int Win_StdPrn::SetRightMarginMM(double mm) {
  if (mm >= 0) {
    int r = pageW_ - units(mm, quality);
    // An edge at or before the left margin is refused and the old one stays; the returned value
    // shows which margin holds.
    if (r > left_) right_ = r;
    applyMargins();
  }
  return wholeMm(pageW_ - right_, quality);
}

int Win_StdPrn::SetTopMarginMM(double mm) {
  if (mm >= 0) {
    top_ = units(mm, quality);
    applyMargins();
  }
  return wholeMm(top_, quality);
}

int Win_StdPrn::SetBottomMarginMM(double mm) {
  if (mm >= 0) {
    int b = pageH_ - units(mm, quality);
    if (b > top_) bottom_ = b;
    applyMargins();
  }
  return wholeMm(pageH_ - bottom_, quality);
}

void Win_StdPrn::SetMarginMM(double left, double right, double top, double bottom) {
  // Left goes before right and top before bottom, because the second of each pair is checked
  // against the first.
  SetLeftMarginMM(left);
  SetRightMarginMM(right);
  SetTopMarginMM(top);
  SetBottomMarginMM(bottom);
}

// Takes positions in device units, with right and bottom as edges from the page's left and top,
// and stores them unchecked.
void Win_StdPrn::SetMargins(int left, int right, int top, int bottom) {
  left_ = left;
  right_ = right;
  top_ = top;
  bottom_ = bottom;
  applyMargins();
}

// Pictures: the character positions from the printable area's corner, in
// device units, handed to the drawing in its cells.
void Win_StdPrn::DrawImage(const std::string& file, double col, double row, double width, double height) {
  SetImage(file, col, row, width, height, false);
  if (page_) page_->flushImages();
}

void Win_StdPrn::SetImage(const std::string& file, double col, double row, double width, double height,
                          bool everyPage) {
  if (!page_) return;
  double cw = CharWidth(), lh = LineHeight();
  // Columns and rows count from 1, so column 1 starts at MinLeftMargin. The drawing measures
  // across in its natural character width, hence the rescaling: 10 columns of 30 units over a
  // natural 36 are 8.33 of its cells.
  double x = MinLeftMargin + (col - 1) * cw, y = MinTopMargin + (row - 1) * lh;
  double pcw = page_->charWidth() > 0 ? page_->charWidth() : 1;
  std::string t = text::toUtf8(text::trim(file));
  page_->setImage(os::resolve(t).value_or(t), x / pcw, (y - top_) / lh, width * cw / pcw, height, everyPage);
}

// ---------------------------------------------------------------------------
// A new definition read from the printer.

void fitFont(Win_StdPrn& p, PrinterDef& d) {
  // Both probes really set the font on the printer object and measure again; the empty name keeps
  // the face. A larger size gives fewer lines, a larger cpi more columns.
  auto lines = [&](double size) {
    p.SetFont({}, size, std::nullopt);
    return p.MaxRow() + 1;
  };
  auto columns = [&](double cpi) {
    p.SetFont({}, std::nullopt, cpi);
    return p.MaxCol() + 1;
  };
  double size = d.fontSize > 0 ? d.fontSize : 14, cpi = d.cpi > 0 ? d.cpi : 10;
  // Looks for the largest size, in steps of 1, that still holds 80 lines. If 9 gives 81 lines and
  // 10 gives 73, a start at 9 steps to 10 and comes back to 9. Shrinking stops once the size is 3
  // or less, even with fewer lines.
  if (lines(size) < 80) {
    while (size > 3 && lines(size) < 80) --size;
  } else {
    while (lines(size) > 80) ++size;
    if (lines(size) < 80) --size;
  }
  // The same search for the pitch, aiming at the smallest cpi that holds 80 columns; it stops
  // growing at 20.
  if (columns(cpi) < 80) {
    while (cpi < 20 && columns(cpi) < 80) ++cpi;
  } else {
    while (cpi > 1 && columns(cpi) > 80) --cpi;
    if (columns(cpi) < 80) ++cpi;
  }
  // The last probe may have left other values on the printer, so the chosen pair is set again.
  p.SetFont({}, size, cpi);
  d.fontSize = size;
  d.cpi = cpi;
}

bool readPagePrinter(PrinterDef& d) {
  Win_StdPrn p(d.device);
  // The queue's own paper when the table knows it; else A4.
  if (std::optional<os::spool::Media> m = os::spool::defaultMedia(d.device)) {
    // Sizes are compared with a tolerance of under 1 mm, since a queue may report fractions; the
    // first match wins, and without one d.paper stays as given.
    for (const Paper& paper : papers())
      if (std::abs(paper.width - m->width) < 1 && std::abs(paper.length - m->length) < 1) {
        d.paper = paper.number;
        break;
      }
  }
  // These must be set before Create, which works out the page and margins from them.
  p.paper = d.paper;
  p.landscape = d.landscape;
  p.quality = d.quality;
  if (!p.Create()) return false;
  std::vector<std::string> fonts = printerFonts(238);
  bool courier = std::any_of(fonts.begin(), fonts.end(), [](const std::string& f) {
    return eval::lower(f).rfind("courier new ce", 0) == 0;
  });
  d.font = courier || fonts.empty() ? "Courier New CE" : fonts.front();
  d.charSet = 238;
  d.fontSize = 14;
  d.cpi = 10;
  p.SetFont(d.font, d.fontSize, d.cpi);
  fitFont(p, d);
  // Nothing has moved the margins since Create, so these are the queue's own, rounded up to whole
  // millimetres.
  d.margins[0] = p.SetLeftMarginMM();
  d.margins[1] = p.SetRightMarginMM();
  d.margins[2] = p.SetTopMarginMM();
  d.margins[3] = p.SetBottomMarginMM();
  return true;
}

}  // namespace zux::output
