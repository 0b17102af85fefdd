#pragma once
// The PDF writer: a printer object that lays report text on A4 pages of a PDF file
// (the printer definition of the PDF emulator, or the dispatcher's PDF
// destination). The pages are drawn by PageDrawing; this class keeps the printer
// interface, the definition's fonts, sizes and margins, and the file.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "output/pagedraw.hpp"
#include "output/printer.hpp"
#include "platform/eval/value.hpp"

namespace zux::output {

class TPDFDrvr : public Printer {
 public:
  TPDFDrvr();
  ~TPDFDrvr() override;

  // Create without a file: the save dialog asks for one.
  bool Create() override { return Create({}, {}); }
  // `file` given: it is written (made a safe name, ".pdf" added without an
  // extension); otherwise the save dialog asks, proposing `proposed`.
  bool Create(const std::string& file, const std::string& proposed);
  // Saves the file and puts back what Create changed.
  void Destroy() override;
  // release(false): the output had nothing to print, no file is saved (an older
  // one of the name stays).
  bool release(bool keep) override {
    if (!keep) discard_ = true;
    return true;
  }
  bool StartDoc(const std::string&) override { return true; }
  bool EndDoc() override;
  void NewPage() override;
  void EndPage() override;
  void NewLine() override;
  // The text in runs; a new line after it unless `noNewLine`.
  void WriteLn(std::string_view text, bool noNewLine = false);
  bool TextOut(std::string_view text) override;
  int MaxCol() const override { return page_.maxCol(); }
  int MaxRow() const override { return page_.gridRows(); }
  int CharSet(std::optional<int> set = std::nullopt) override;
  std::string CharPrnWidth(int width) override;
  // The density (characters per inch) compresses or widens the text to reach it.
  void SetFont(const std::string& name, std::optional<double> size, std::optional<double> density) override;
  // The full form: size, density, or an explicit horizontal factor.
  void SetFont(std::optional<double> size, std::optional<double> density, std::optional<double> factor);
  void SetPrc(int row, int col) override { page_.setPosition(row, col); }
  int PRow() const override { return page_.row(); }
  int PCol() const override { return page_.col(); }
  bool IsStd() const override { return false; }
  bool IsPdf() const override { return true; }
  void DrawImage(const std::string& file, double col, double row, double width, double height) override;
  void SetImage(const std::string& file, double col, double row, double width, double height, bool everyPage) override;
  void Bold(bool on) override { page_.bold(on); }
  void Italic(bool on) override { page_.italic(on); }
  void UnderLine(bool) override {}
  void DblWidth(bool on) override;
  void SuperScript(bool on) override { page_.superScript(on); }
  void SubScript(bool on) override { page_.subScript(on); }
  void FontSizeWidth(int size, int width) override;
  void DefaultFont() override;
  void ColorFill(double r, double g, double b) override { page_.setFill(r, g, b); }
  // The grid for the size: rows and columns into elements 3 and 4.
  void CharPInch(double size);

  const std::string& file() const { return cFile_; }
  // The console print file directed here while the writer exists.
  const std::string& printFileInUse() const { return sTmpF_; }
  PageDrawing& drawing() { return page_; }
  bool failed() const { return lError_ || page_.failed(); }

 private:
  PageDrawing page_;
  std::string cFile_, sTmpF_, oldPrintFile_;
  eval::Value oldRows_, oldWidth_, oldPrinting_;
  int nCharSet_ = 255;
  bool created_ = false, lError_ = false, lDblWidth_ = false, discard_ = false;
};
using PdfPtr = std::shared_ptr<TPDFDrvr>;

// The writer while one exists.
bool ISPDF();
PdfPtr GETPRNPDF();
// Form text: the writer takes code page 852 as it is.
bool PDF2FRM();
// Starts a writer on `file` (asked, proposing `proposed`, when empty), makes it the
// current printer object and sets the date format; false when no writer was made.
bool STARTTOPDF(const std::string& file, const std::string& proposed = {});
// Saves and ends the writer, putting back the printer object and the date format.
void ENDTOPDF();
// The PDF destination: the report into a file the user names. With `onlyOpen`
// the writer is left open for the caller to end with ENDTOPDF.
bool PRNTOPDF(const eval::Value& ident, bool onlyOpen = false);
// Lets the user pick a TrueType file; `name` when nothing was picked.
std::string READTTF(const std::string& name);

// The file a given PDF name becomes: code page 852 to UTF-8, "/" and control
// characters in the name part replaced, ".pdf" added without an extension.
std::string pdfFileName(const std::string& cp852);

void registerPdfFunctions();

}  // namespace zux::output
