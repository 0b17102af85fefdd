#pragma once
// Character-cell pages drawn with libharu: the three text faces and the box face,
// the grid of rows and columns report code relies on, text runs on one baseline
// (box-drawing characters in the box face, scaled to the text cell), and
// pictures. The PDF writer draws with it, and so can a page printer that sends the
// pages to its queue: sizes and positions are given in device units, `unitsPerInch`
// of them to an inch (72 for a PDF file, the resolution for a page printer).
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace zux::output {

// A font: a TrueType file embedded in the document, or a face built into PDF
// viewers (Symbol, ZapfDingbats).
struct FontFace {
  std::string file;
  std::string builtIn;
};
// The face of a configured font name: a path (containing ".ttf") is that file;
// Courier, Helvetica and Times (with their -Bold, -Oblique/-Italic and
// -BoldOblique/-BoldItalic variants, and "Courier New", "Courier New CE") are the
// Liberation Mono, Sans and Serif faces found through fontconfig; Symbol and
// ZapfDingbats stay built in. Nothing when no such face is installed.
std::optional<FontFace> fontFace(const std::string& name);
// The face of a configured font name in a style ("Regular", "Bold", "Italic"): a
// family named without a style ("Courier New CE", "DejaVu Sans Mono") gives its
// face of that style, its regular face when it has none; a name with a style of
// its own or a file stays what it is.
std::optional<FontFace> styledFontFace(const std::string& name, const std::string& style);
// The box face (DejaVu Sans Mono), "" when it is not installed.
std::string boxFontFile();
// The text for the user when a library the drawing needs is not there (libharu
// makes the document, fontconfig finds the font files): "Brak biblioteki
// <soname>: " and `cp852What`. Nothing when both are.
std::optional<std::string> drawingLibraryMissing(std::string_view cp852What);
// The file of an installed face of a family in a style ("Regular", "Bold",
// "Italic"); "" when fontconfig finds only a stand-in of another family.
std::string installedFace(const std::string& family, const std::string& style);

class PageDrawing {
 public:
  explicit PageDrawing(double unitsPerInch = 72);
  ~PageDrawing();
  PageDrawing(const PageDrawing&) = delete;
  PageDrawing& operator=(const PageDrawing&) = delete;

  // Shown once, at the first library call that fails; the drawing is failed after it.
  std::function<void(const std::string&)> onError;

  // A document compressing everything; false when libharu cannot make one.
  bool open();
  bool isOpen() const;
  // The text faces and the box face; false when the normal or the box face cannot
  // be read (a bold or italic face that cannot be read falls back to the normal).
  bool loadFonts(const FontFace& normal, const FontFace& bold, const FontFace& italic, const std::string& boxFile);
  void setLandscape(bool on);
  bool landscape() const;
  // The page as it lies, in device units, from the next page on; nothing set
  // (or 0): A4, turned by the landscape flag.
  void setPageSize(double width, double height);
  // Margins in device units; they apply to the positions set after them (the
  // top one to the rows of the page under way too) and to the next grid.
  void setMargins(double left, double right, double top, double bottom);

  // The font size in device units; a new size recomputes the grid.
  void setFontSize(double size);
  double fontSize() const;
  // The horizontal text scale (1 the font's own width).
  void setFactorX(double f);
  double factorX() const;
  // The cell: the width of "A" at the size, in device units, and per inch.
  double charWidth() const;
  double charsPerInch() const;
  // The grid: whole rows and columns between the margins, minus 1.
  int gridRows() const;
  int gridCols() const;
  int maxCol() const;  // the grid's columns at the text scale

  // Pages: the pictures waiting for the page end are drawn, an A4 page is added.
  void newPage();
  void endPage();
  bool hasPage() const;
  void setPosition(int row, int col);
  int row() const;
  int col() const;
  void newLine();
  // Code page 852 text at the position; the position moves past it.
  void write(std::string_view cp852);

  void bold(bool on);
  void italic(bool on);
  void superScript(bool on);
  void subScript(bool on);
  // The size text is drawn at and its rise over the line, in device units,
  // leaving the grid as it is (a printer's own scripts).
  void setDrawSize(double size, double rise);
  // Each component 0 to 1 (anything else 0).
  void setFill(double r, double g, double b);

  // JPEG and PNG pictures (any other file is ignored) at a column and row, so many
  // cells wide and rows high.
  void drawImage(const std::string& file, double col, double row, double width, double height);
  // Remembered: drawn at once and on every later page when `everyPage`, else at the
  // end of this page.
  void setImage(const std::string& file, double col, double row, double width, double height, bool everyPage);
  // Draws the pictures waiting for the end of the page.
  void flushImages();

  // Writes the document; false with the reason.
  bool save(const std::string& path, std::string* error);
  // Another document: the page state goes, the faces are loaded again by the caller.
  void close();

  // A library status checked: a failure (positive) is shown once with the caller.
  bool HPDFExec(unsigned long status, const std::source_location& where = std::source_location::current());
  bool failed() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace zux::output
