/*
 * Finds font files for configured face names through fontconfig and draws character-cell pages
 * into a libharu document held in memory. Callers open a document, load the faces, set the font
 * size and add a page before writing. From then on a current position in points moves across the
 * page as runs of text are shown. Library errors are latched by a callback into shared state, and
 * HPDFExec turns them into one message and a failed flag. Saving draws the waiting pictures,
 * closes the page and copies the finished stream to disk.
 */
#include "output/pagedraw.hpp"

#include <fontconfig/fontconfig.h>
#include <hpdf.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "output/exporters.hpp"
#include "output/fontconfig_loader.hpp"
#include "output/hpdf_loader.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/late_library.hpp"
#include "platform/os/paths.hpp"

namespace zux::output {

using namespace zux::literals;

// ---------------------------------------------------------------------------
// Faces.

namespace {

// Folds A to Z alone, so bytes of UTF-8 names pass unchanged and the locale plays no part.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// The lock is held through the whole look-up, so two threads asking for one face do not both load
// the font configuration.
std::string installedFace(const std::string& family, const std::string& style) {
  static std::mutex m;
  static std::map<std::string, std::string> cache;
  std::string key = family + ":" + style;
  std::lock_guard lock(m);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::string found;
  // A configuration of our own, destroyed after the look-up (the answers are
  // kept above): fontconfig's process-wide one is never given back.
  if (FcConfig* config = FcInitLoadConfigAndFonts()) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(p, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
    // The configuration's rules and then the defaults must be applied to the pattern before
    // FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, p, &r)) {
      FcChar8* file = nullptr;
      FcChar8* fam = nullptr;
      // FcFontMatch returns the nearest font, whatever its family, so the family is compared:
      // asking for "Liberation Sans" and getting "DejaVu Sans" leaves the result empty. Both
      // strings belong to the match, so the path is copied before the pattern is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
          FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch &&
          lowerAscii(reinterpret_cast<const char*>(fam)) == lowerAscii(family))
        found = reinterpret_cast<const char*>(file);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(p);
    FcConfigDestroy(config);
  }
  // An empty answer is kept as well, so a font installed later is not seen until the process
  // starts again.
  cache[key] = found;
  return found;
}

// Tries a file path first, then the two built-in faces, then a family prefix followed by a style
// suffix. "Helvetica-BoldOblique" matches "helvetica", leaves "-boldoblique" and ends as the "Bold
// Italic" face of Liberation Sans.
std::optional<FontFace> fontFace(const std::string& name) {
  std::string n = lowerAscii(text::trim(name));
  if (n.find(".ttf") != std::string::npos) {
    // The path is taken from the name as given, not from the lowered copy, because file names are
    // case-sensitive.
    std::string t = text::trim(name);
    return FontFace{os::resolve(t).value_or(t), {}};
  }
  if (n == "symbol") return FontFace{{}, "Symbol"};
  if (n == "zapfdingbats") return FontFace{{}, "ZapfDingbats"};
  // Longer prefixes must stand first: were "courier" tried before "courier new ce", the name
  // "courier new ce-bold" would leave " new ce-bold", which is no known style.
  static const std::pair<const char*, const char*> kFamilies[] = {
      {"courier new ce", "Liberation Mono"}, {"courier new", "Liberation Mono"}, {"courier", "Liberation Mono"},
      {"helvetica", "Liberation Sans"},      {"times", "Liberation Serif"},
  };
  for (auto [prefix, family] : kFamilies) {
    std::string_view p(prefix);
    if (n.compare(0, p.size(), p) != 0) continue;
    std::string rest = n.substr(p.size());
    static const std::pair<const char*, const char*> kStyles[] = {
        {"", "Regular"},          {"-roman", "Regular"},           {"-bold", "Bold"},
        {"-oblique", "Italic"},   {"-italic", "Italic"},           {"-boldoblique", "Bold Italic"},
        {"-bolditalic", "Bold Italic"},
    };
    for (auto [suffix, style] : kStyles)
      if (rest == suffix) {
        std::string file = installedFace(family, style);
        if (file.empty()) return std::nullopt;
        return FontFace{file, {}};
      }
    // The first matching prefix decides: "times new roman" leaves " new roman" and gives nothing.
    return std::nullopt;
  }
  return std::nullopt;
}

// Asks fontFace for the name with a style suffix, then for the bare name, and last asks fontconfig
// for a family of that name. "Helvetica-Bold" in "Bold" first becomes "Helvetica-Bold-Bold", which
// has no such style, so the bare name supplies the face.
std::optional<FontFace> styledFontFace(const std::string& name, const std::string& style) {
  const std::string n = text::trim(name);
  const bool file = lowerAscii(n).find(".ttf") != std::string::npos;
  // A style other than "Regular" and "Bold" is asked for as "-Oblique", which the style table maps
  // to "Italic".
  if (!file && style != "Regular")
    if (std::optional<FontFace> f = fontFace(n + (style == "Bold" ? "-Bold" : "-Oblique"))) return f;
  if (std::optional<FontFace> f = fontFace(n)) return f;
  if (file) return std::nullopt;
  for (const std::string& s : {style, std::string("Regular")})
    if (std::string found = installedFace(n, s); !found.empty()) return FontFace{found, {}};
  return std::nullopt;
}

// libharu is checked first, so when both libraries are absent the message names that one.
std::optional<std::string> drawingLibraryMissing(std::string_view cp852What) {
  if (!hpdfLoaded()) return os::missingLibrary(kHpdfName, cp852What);
  if (!fontconfigLoaded()) return os::missingLibrary(kFontconfigName, cp852What);
  return std::nullopt;
}

std::string boxFontFile() { return installedFace("DejaVu Sans Mono", "Book"); }

// ---------------------------------------------------------------------------
// The drawing.

namespace {

// The range covers Unicode's box-drawing characters and, from 0x2580, its block elements.
bool isBox(unsigned char c) {
  char32_t u = text::toUnicode(c);
  return u >= 0x2500 && u <= 0x259F;
}

enum class PictureKind { None, Jpeg, Png };

// Judges by the leading bytes, not by the extension. A file shorter than eight bytes counts as no
// picture.
PictureKind pictureKind(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char b[8] = {};
  if (!in.read(reinterpret_cast<char*>(b), 8)) return PictureKind::None;
  if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return PictureKind::Jpeg;
  static const unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(b, png, 8) == 0) return PictureKind::Png;
  return PictureKind::None;
}

// Position and size are in character cells and are turned into points when the picture is drawn,
// so the font size at that moment counts.
struct Picture {
  std::string file;
  double col, row, width, height;
  bool everyPage;
};

}  // namespace

// Lengths here are in points, with y growing upwards from the bottom of the page as in PDF. The
// font, page and image handles belong to the document and are void once it is freed.
struct PageDrawing::Impl {
  double k;  // points per device unit
  HPDF_Doc pdf = nullptr;
  HPDF_Page page = nullptr;
  HPDF_Font normal = nullptr, boldF = nullptr, italicF = nullptr, box = nullptr, font = nullptr;
  std::map<std::string, std::string> loaded;  // TrueType file -> the document's font name
  bool landscape = false;
  double paperW = 0, paperH = 0;  // points; 0: A4
  double margins[4] = {0, 0, 0, 0};  // points
  // size is the height of a grid row, while drawSize is the size glyphs are drawn at; scripts
  // change the second and leave the grid alone. cw is the width of "A" and space that of a blank.
  double size = 10, drawSize = 10, factor = 1, cw = 6, space = 6, boxScale = 1;
  double pageW = 0, pageH = 0, textH = 0;
  double x = 0, y = 0, rise = 0, ssSize = 0;
  bool superOn = false, subOn = false, inText = false;
  double fill[3] = {0, 0, 0};
  // The font, size and rise last sent to the current page, which useFont compares to skip needless
  // operators.
  HPDF_Font pageFont = nullptr;
  double pageFontSize = 0, pageRise = 0;
  std::vector<Picture> waiting, everyPage;
  // Holds a null handle for a file that could not be read, so it is not tried again.
  std::map<std::string, HPDF_Image> images;
  unsigned long error = 0;
  bool failed = false;

  // With 600 units to the inch k is 0.12, so 300 units make 36 points. A resolution of zero or
  // less counts as 72, which makes k 1.
  explicit Impl(double unitsPerInch) : k(72.0 / (unitsPerInch > 0 ? unitsPerInch : 72)) {}

  // The current page's own size wins, then the size set for coming pages, then A4. The landscape
  // flag matters for A4 alone.
  void pageSize(double& w, double& h) const {
    if (page) {
      w = pageW;
      h = pageH;
      return;
    }
    if (paperW > 0 && paperH > 0) {
      w = paperW;
      h = paperH;
      return;
    }
    // A4 in points, as libharu sizes it.
    w = landscape ? 841.89 : 595.276;
    h = landscape ? 595.276 : 841.89;
  }
  void useFont(HPDF_Font f, double s) {
    if (f != pageFont || s != pageFontSize) {
      HPDF_Page_SetFontAndSize(page, f, static_cast<HPDF_REAL>(s));
      pageFont = f;
      pageFontSize = s;
    }
    if (rise != pageRise) {
      HPDF_Page_SetTextRise(page, static_cast<HPDF_REAL>(rise));
      pageRise = rise;
    }
  }
  // Places the run by an absolute text matrix that stretches it horizontally and leaves its height
  // alone. The position must therefore be kept in x and y, not in the library.
  void show(HPDF_Font f, double scale, const char* bytes) {
    useFont(f, drawSize);
    HPDF_Page_SetTextMatrix(page, static_cast<HPDF_REAL>(factor * scale), 0, 0, 1, static_cast<HPDF_REAL>(x),
                            static_cast<HPDF_REAL>(y));
    HPDF_Page_ShowText(page, bytes);
    // The library's own end position already includes the stretch, so the next run joins without a
    // gap.
    x = HPDF_Page_GetCurrentTextPos(page).x;
  }
};

namespace {
// The library reports an error here before the failing call returns; the status
// is checked by HPDFExec.
void onHaruError(HPDF_STATUS error, HPDF_STATUS, void* user) {
  auto* last = static_cast<unsigned long*>(user);
  // The first error is kept, since later ones are often its consequences.
  if (!*last) *last = error;
}
}  // namespace

PageDrawing::PageDrawing(double unitsPerInch) : d_(std::make_unique<Impl>(unitsPerInch)) {}
PageDrawing::~PageDrawing() { close(); }

// Closing first resets the page size, margins, fonts and font size too, so these are to be set
// after opening.
bool PageDrawing::open() {
  close();
  // The library keeps the address of the error field. It stays valid because close assigns into
  // the same Impl instead of making a new one.
  d_->pdf = HPDF_New(onHaruError, &d_->error);
  if (!d_->pdf) return false;
  HPDFExec(HPDF_SetCompressionMode(d_->pdf, HPDF_COMP_ALL));
  return true;
}

bool PageDrawing::isOpen() const { return d_->pdf != nullptr; }

// Freeing the document voids the handles, so the state is replaced as a whole. The resolution is
// rebuilt from k (0.12 gives 600 again), and onError survives because it lies outside Impl.
void PageDrawing::close() {
  Impl& m = *d_;
  if (m.pdf) HPDF_Free(m.pdf);
  double k = m.k;
  m = Impl(72.0 / k);
}

// Calling it with HPDF_OK checks just the latched error, which is how calls whose own status was
// not looked at get reported. A failing status takes precedence over the latched code.
bool PageDrawing::HPDFExec(unsigned long status, const std::source_location& where) {
  Impl& m = *d_;
  if (status == HPDF_OK && !m.error) return true;
  unsigned long code = status != HPDF_OK ? status : m.error;
  m.error = 0;
  // The document's error state must be cleared, or libharu would go on refusing later calls.
  if (m.pdf) HPDF_ResetError(m.pdf);
  if (!m.failed && onError)
    onError("Błąd wykonania : "_cp + std::to_string(code) + " (" + where.function_name() + ", " +
            std::to_string(where.line()) + ")");
  m.failed = true;
  return false;
}

bool PageDrawing::failed() const { return d_->failed; }

bool PageDrawing::loadFonts(const FontFace& normal, const FontFace& bold, const FontFace& italic,
                            const std::string& boxFile) {
  Impl& m = *d_;
  if (!m.pdf) return false;
  // A face that cannot be loaded gives null and its error is wiped, so that HPDFExec does not
  // later report it as a failed drawing.
  auto load = [&](const FontFace& f, const char* encoding) -> HPDF_Font {
    if (!f.builtIn.empty()) {
      HPDF_Font font = HPDF_GetFont(m.pdf, f.builtIn.c_str(), nullptr);
      m.error = 0;
      HPDF_ResetError(m.pdf);
      return font;
    }
    if (f.file.empty()) return nullptr;
    // Faces sharing one file reuse the name the document gave it, so the file is embedded once.
    auto it = m.loaded.find(f.file);
    const char* name = nullptr;
    if (it != m.loaded.end()) {
      name = it->second.c_str();
    } else {
      if (!std::ifstream(f.file, std::ios::binary)) return nullptr;
      name = HPDF_LoadTTFontFromFile(m.pdf, f.file.c_str(), HPDF_TRUE);
      if (!name) {
        m.error = 0;
        HPDF_ResetError(m.pdf);
        return nullptr;
      }
      name = m.loaded.emplace(f.file, name).first->second.c_str();
    }
    HPDF_Font font = HPDF_GetFont(m.pdf, name, encoding);
    if (!font) {
      m.error = 0;
      HPDF_ResetError(m.pdf);
    }
    return font;
  };
  // Must come before the box face is loaded, as the "UTF-8" encoding is unknown to the document
  // until then.
  HPDF_UseUTFEncodings(m.pdf);
  m.box = boxFile.empty() ? nullptr : load(FontFace{boxFile, {}}, "UTF-8");
  // The encodings must agree with write, which sends Windows-1250 bytes for text and UTF-8 for box
  // characters.
  m.normal = load(normal, "CP1250");
  if (!m.box || !m.normal) return false;
  m.boldF = load(bold, "CP1250");
  m.italicF = load(italic, "CP1250");
  if (!m.boldF) m.boldF = m.normal;
  if (!m.italicF) m.italicF = m.normal;
  m.font = m.normal;
  return true;
}

void PageDrawing::setLandscape(bool on) { d_->landscape = on; }
bool PageDrawing::landscape() const { return d_->landscape; }

void PageDrawing::setPageSize(double width, double height) {
  d_->paperW = std::max(0.0, width * d_->k);
  d_->paperH = std::max(0.0, height * d_->k);
}

void PageDrawing::setMargins(double left, double right, double top, double bottom) {
  double v[4] = {left, right, top, bottom};
  for (int i = 0; i < 4; ++i) d_->margins[i] = std::max(0.0, v[i] * d_->k);
  // The current page caches its top edge, so that is refreshed here; the side margins are read
  // afresh by setPosition.
  if (d_->page) d_->textH = d_->pageH - d_->margins[2];
}

// Widths come in thousandths of the font size: an "A" 600 wide at 10 points gives a cell of 6. The
// faces must be loaded before this, or the cell widths keep their former values.
void PageDrawing::setFontSize(double size) {
  Impl& m = *d_;
  double s = size * m.k;
  // Written as a negation so that a NaN is refused along with zero and negative sizes.
  if (!(s > 0)) return;
  m.size = m.drawSize = s;
  // Scripts are dropped together with their rise; switching one off later would otherwise bring
  // back the old size.
  m.superOn = m.subOn = false;
  m.rise = 0;
  if (!m.normal) return;
  HPDF_TextWidth a = HPDF_Font_TextWidth(m.normal, reinterpret_cast<const HPDF_BYTE*>("A"), 1);
  HPDF_TextWidth b = HPDF_Font_TextWidth(m.normal, reinterpret_cast<const HPDF_BYTE*>(" "), 1);
  m.cw = a.width * s / 1000.0;
  m.space = b.width * s / 1000.0;
  if (m.cw <= 0) m.cw = s * 0.6;
  if (m.space <= 0) m.space = m.cw;
  // Fits the horizontal line character to the text cell: a cell of 6 and a box advance of 5 give a
  // scale of 1.2, so frames line up with the text.
  double boxAdvance = m.box ? HPDF_Font_GetUnicodeWidth(m.box, 0x2500) * s / 1000.0 : 0;
  m.boxScale = boxAdvance > 0 ? m.cw / boxAdvance : 1;
}

double PageDrawing::fontSize() const { return d_->size / d_->k; }
void PageDrawing::setFactorX(double f) {
  if (f > 0) d_->factor = f;
}
double PageDrawing::factorX() const { return d_->factor; }
double PageDrawing::charWidth() const { return d_->cw / d_->k; }
double PageDrawing::charsPerInch() const { return 72.0 / d_->cw; }

// The result is the last row counted from 0: a height of 841.89 without margins at size 10 holds
// 84 rows and gives 83. The small addend keeps a quotient just under a whole number from losing a
// row.
int PageDrawing::gridRows() const {
  double w, h;
  d_->pageSize(w, h);
  return static_cast<int>(std::floor((h - d_->margins[2] - d_->margins[3]) / d_->size + 1e-9)) - 1;
}
int PageDrawing::gridCols() const {
  double w, h;
  d_->pageSize(w, h);
  return static_cast<int>(std::floor((w - d_->margins[0] - d_->margins[1]) / d_->cw + 1e-9)) - 1;
}
// Works on the count, not on the last index: 98 at a scale of 0.5 means 99 columns, doubled to
// 198, so 197 is returned.
int PageDrawing::maxCol() const {
  return static_cast<int>(std::floor((gridCols() + 1) / d_->factor + 1e-9)) - 1;
}

bool PageDrawing::hasPage() const { return d_->page != nullptr; }

void PageDrawing::newPage() {
  Impl& m = *d_;
  if (!m.pdf) return;
  // The waiting pictures belong to the old page, so they are drawn before m.page changes.
  if (m.page) {
    flushImages();
    endPage();
  }
  m.page = HPDF_AddPage(m.pdf);
  if (!m.page) {
    HPDFExec(HPDF_OK);
    return;
  }
  if (m.paperW > 0 && m.paperH > 0) {
    HPDF_Page_SetWidth(m.page, static_cast<HPDF_REAL>(m.paperW));
    HPDF_Page_SetHeight(m.page, static_cast<HPDF_REAL>(m.paperH));
  } else {
    HPDF_Page_SetSize(m.page, HPDF_PAGE_SIZE_A4, m.landscape ? HPDF_PAGE_LANDSCAPE : HPDF_PAGE_PORTRAIT);
  }
  m.pageW = HPDF_Page_GetWidth(m.page);
  m.pageH = HPDF_Page_GetHeight(m.page);
  m.textH = m.pageH - m.margins[2];
  // A new page starts with no font, so the remembered one is forgotten; otherwise useFont would
  // skip setting it.
  m.pageFont = nullptr;
  m.pageFontSize = 0;
  m.pageRise = 0;
  if (m.fill[0] != 0 || m.fill[1] != 0 || m.fill[2] != 0)
    HPDF_Page_SetRGBFill(m.page, static_cast<HPDF_REAL>(m.fill[0]), static_cast<HPDF_REAL>(m.fill[1]),
                         static_cast<HPDF_REAL>(m.fill[2]));
  HPDF_Page_BeginText(m.page);
  m.inText = true;
  m.useFont(m.font, m.drawSize);
  setPosition(0, 0);
  // Comes after the text object is opened, because drawImage closes it, draws and opens a new one
  // at the same row.
  for (const Picture& p : m.everyPage) drawImage(p.file, p.col, p.row, p.width, p.height);
  HPDFExec(HPDF_OK);
}

void PageDrawing::endPage() {
  Impl& m = *d_;
  if (m.page && m.inText) HPDF_Page_EndText(m.page);
  m.inText = false;
}

// The baseline lies at the bottom of the row: with the top edge at 800 and size 10, row 0 is at
// 790. Columns advance by the width of a blank, not by that of "A".
void PageDrawing::setPosition(int row, int col) {
  Impl& m = *d_;
  m.y = m.textH - (row + 1) * m.size;
  m.x = m.margins[0] + col * m.space * m.factor;
}

// Undoes setPosition: (800 - 790) / 10 is 1, less 1 gives row 0. The small deduction stops
// rounding noise from lifting the result by a row.
int PageDrawing::row() const {
  const Impl& m = *d_;
  return static_cast<int>(std::ceil((m.textH - m.y) / m.size - 1e-6)) - 1;
}
// Rounds up to the next free column: with blanks of 6 points, 31 points from the margin gives
// column 6.
int PageDrawing::col() const {
  const Impl& m = *d_;
  double c = (m.x - m.margins[0]) / (m.space * m.factor);
  return std::max(0, static_cast<int>(std::ceil(c - 1e-6)));
}

void PageDrawing::newLine() {
  d_->x = d_->margins[0];
  d_->y -= d_->size;
}

// Cuts the text into runs of box and other characters, since the two need different fonts,
// encodings and scales. A framed word such as "│ab│" is shown as three runs.
void PageDrawing::write(std::string_view cp852) {
  Impl& m = *d_;
  if (!m.page || !m.inText || cp852.empty()) return;
  std::string run;
  std::size_t i = 0, n = cp852.size();
  while (i < n) {
    bool box = isBox(static_cast<unsigned char>(cp852[i]));
    std::size_t j = i + 1;
    while (j < n && isBox(static_cast<unsigned char>(cp852[j])) == box) ++j;
    std::string_view part = cp852.substr(i, j - i);
    if (box) {
      run.clear();
      for (unsigned char c : part) text::appendUtf8(run, text::toUnicode(c));
      m.show(m.box, m.boxScale, run.c_str());
    } else {
      run = toWindows1250(part);
      // A NUL would end the library's text early.
      std::replace(run.begin(), run.end(), '\0', ' ');
      m.show(m.font, 1, run.c_str());
    }
    i = j;
  }
  if (m.error) HPDFExec(HPDF_OK);
}

// One face is current at a time: bold replaces italic, and switching either off returns to the
// normal face.
void PageDrawing::bold(bool on) { d_->font = on ? d_->boldF : d_->normal; }
void PageDrawing::italic(bool on) { d_->font = on ? d_->italicF : d_->normal; }

// At size 12 the text rises by 3 and is drawn at 9; switching off takes back the same amounts. A
// repeated call changes nothing.
void PageDrawing::superScript(bool on) {
  Impl& m = *d_;
  if (on) {
    // Both scripts save the full size in ssSize, so the other one must end first or the reduced
    // size would be saved.
    if (m.subOn) subScript(false);
    if (m.superOn) return;
    m.superOn = true;
    m.ssSize = m.drawSize;
    m.rise += m.ssSize / 4;
    m.drawSize = m.ssSize * 3 / 4;
  } else if (m.superOn) {
    m.superOn = false;
    m.rise -= m.ssSize / 4;
    m.drawSize = m.ssSize;
  }
}

// The mirror of superScript: at size 12 the text sinks by 3 and is drawn at 9.
void PageDrawing::subScript(bool on) {
  Impl& m = *d_;
  if (on) {
    if (m.superOn) superScript(false);
    if (m.subOn) return;
    m.subOn = true;
    m.ssSize = m.drawSize;
    m.rise -= m.ssSize / 4;
    m.drawSize = m.ssSize * 3 / 4;
  } else if (m.subOn) {
    m.subOn = false;
    m.rise += m.ssSize / 4;
    m.drawSize = m.ssSize;
  }
}

// A size of zero or less leaves the drawing size as it was, but the rise is still replaced.
void PageDrawing::setDrawSize(double size, double rise) {
  Impl& m = *d_;
  if (size > 0) m.drawSize = size * m.k;
  m.rise = rise * m.k;
}

// The colour is kept so that newPage can set it again, as a new page starts in black. A NaN fails
// both comparisons and becomes 0.
void PageDrawing::setFill(double r, double g, double b) {
  Impl& m = *d_;
  double v[3] = {r, g, b};
  for (int i = 0; i < 3; ++i) m.fill[i] = v[i] >= 0 && v[i] <= 1 ? v[i] : 0;
  if (m.page)
    HPDF_Page_SetRGBFill(m.page, static_cast<HPDF_REAL>(m.fill[0]), static_cast<HPDF_REAL>(m.fill[1]),
                         static_cast<HPDF_REAL>(m.fill[2]));
}

void PageDrawing::drawImage(const std::string& file, double col, double row, double width, double height) {
  Impl& m = *d_;
  if (!m.page) return;
  HPDF_Image img = nullptr;
  if (auto it = m.images.find(file); it != m.images.end()) {
    img = it->second;
  } else {
    PictureKind kind = pictureKind(file);
    if (kind == PictureKind::Jpeg) img = HPDF_LoadJpegImageFromFile(m.pdf, file.c_str());
    else if (kind == PictureKind::Png) img = HPDF_LoadPngImageFromFile(m.pdf, file.c_str());
    if (!img) {
      // A picture that cannot be read is left out, as one of another kind.
      m.error = 0;
      HPDF_ResetError(m.pdf);
    }
    m.images[file] = img;
  }
  if (!img) return;
  // The row is noted because writing resumes in it, at its first column, after the picture.
  int atRow = this->row();
  double x = col * m.cw, w = width * m.cw, h = height * m.size;
  // PDF places a picture by its lower edge: row 2 and a height of 5 at size 10 under a top edge of
  // 800 give 800 - 20 - 50 = 730.
  double y = m.textH - row * m.size - h;
  // PDF does not allow a picture inside a text object, so the object is closed around the drawing.
  if (m.inText) HPDF_Page_EndText(m.page);
  HPDF_Page_DrawImage(m.page, img, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y), static_cast<HPDF_REAL>(w),
                      static_cast<HPDF_REAL>(h));
  HPDF_Page_BeginText(m.page);
  m.inText = true;
  // A new text object starts without the rise of the last one.
  m.pageRise = 0;
  setPosition(atRow, 0);
  HPDFExec(HPDF_OK);
}

// Before the first page the immediate drawing does nothing, and newPage then draws the remembered
// picture.
void PageDrawing::setImage(const std::string& file, double col, double row, double width, double height,
                           bool everyPage) {
  Picture p{file, col, row, width, height, everyPage};
  if (everyPage) {
    d_->everyPage.push_back(p);
    drawImage(file, col, row, width, height);
  } else {
    d_->waiting.push_back(p);
  }
}

void PageDrawing::flushImages() {
  // The list is taken out before drawing, so a second flush does not draw the same pictures again.
  std::vector<Picture> w = std::move(d_->waiting);
  d_->waiting.clear();
  for (const Picture& p : w) drawImage(p.file, p.col, p.row, p.width, p.height);
}

namespace {
// libharu deflates every page's stream with a zlib state of its own, about
// 270 kB made and freed for each page. Left to itself the allocator hands that
// back to the system at each free and takes it again for the next page (a
// system call and a flush of every processor's address-translation cache a page): three
// quarters of the time of saving a thousand pages. The freed top of the heap is
// kept up to 8 MB instead, and blocks up to 4 MB come from the heap, as the
// allocator would set itself after freeing a block of that size.
void keepFreedMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
    // These settings hold for the whole process. Setting them by hand also stops glibc from
    // adjusting the thresholds itself.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
  });
}
}  // namespace

// The document is first built in a memory stream, then copied in blocks of 1 MB to a staged file,
// which is committed at the end.
bool PageDrawing::save(const std::string& path, std::string* error) {
  Impl& m = *d_;
  if (!m.pdf) {
    if (error) *error = "no document";
    return false;
  }
  keepFreedMemory();
  flushImages();
  endPage();
  // Failures here go to the caller through error, not through onError, and the library's error
  // state is cleared.
  auto failed = [&](const std::string& why) {
    if (error) *error = why;
    m.error = 0;
    HPDF_ResetError(m.pdf);
    return false;
  };
  HPDF_STATUS st = HPDF_SaveToStream(m.pdf);
  if (st != HPDF_OK) return failed("libharu " + std::to_string(st));
  // The document takes the file's name only whole: written beside it, renamed
  // over it.
  os::StagedFile file(path);
  if (int e = file.open()) return failed(std::strerror(e));
  HPDF_ResetStream(m.pdf);
  std::vector<HPDF_BYTE> buf(1 << 20);
  for (;;) {
    // The count goes in as the room in the buffer and comes back as the bytes read, so it is set
    // again for each round.
    HPDF_UINT32 n = static_cast<HPDF_UINT32>(buf.size());
    st = HPDF_ReadFromStream(m.pdf, buf.data(), &n);
    // The last block can arrive together with the end-of-stream status, so the bytes are written
    // before the status is looked at.
    if (n > 0)
      if (int e = file.write(std::string_view(reinterpret_cast<const char*>(buf.data()), n))) return failed(std::strerror(e));
    if (st == HPDF_STREAM_EOF) break;
    if (st != HPDF_OK) return failed("libharu " + std::to_string(st));
  }
  if (os::WriteResult r = file.commit(); !r) return failed(std::strerror(r.error));
  return true;
}

}  // namespace zux::output
