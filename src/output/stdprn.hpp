#pragma once
// The page printer: report text drawn on pages in the printer's own units (dots
// per inch of the definition's quality), with its fonts, margins in millimetres,
// bold, double width, scripts and pictures. The pages are rendered as PDF and go
// to the printer's queue as one job at the end of the document; the job itself is
// asked for at the start, so a queue that refuses it stops the output at once.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "output/pagedraw.hpp"
#include "output/printer.hpp"
#include "platform/os/spool.hpp"

namespace zux::output {

struct PrinterDef;

class Win_StdPrn : public Printer {
 public:
  // The printer's queue (the system's default printer when empty).
  explicit Win_StdPrn(std::string name);
  ~Win_StdPrn() override;

  std::string PrinterName;
  std::string DocName;
  // The page, set before Create: paper kind, orientation and quality (dots per
  // inch, the device unit).
  int paper = 9;
  bool landscape = false;
  int quality = 300;
  // Several outputs as one document: a StartDoc while one prints starts a page,
  // EndDoc leaves the document open until the object goes.
  bool lOneDocument = false;
  // The printable area, device units from the page's left and top edges.
  int MinLeftMargin = 0, MaxRightMargin = 0, MinTopMargin = 0, MaxBottomMargin = 0;

  bool Create() override;
  // A document still open in one-document mode is sent; any other is dropped.
  void Destroy() override;
  bool StartDoc(const std::string& name) override;
  bool EndDoc() override;
  bool TextOut(std::string_view text) override;
  void NewLine() override;
  void NewPage() override;
  int MaxCol() const override;
  int MaxRow() const override;
  int CharSet(std::optional<int> set = std::nullopt) override;
  std::string CharPrnWidth(int width) override;
  std::vector<std::string> GetFonts() override;
  // Name ("" keeps it), size in points, width in characters per inch; scripts and
  // double width are taken off around the change and put back after it.
  void SetFont(const std::string& name, std::optional<double> size, std::optional<double> width) override;
  void SetPrc(int row, int col) override;
  int PRow() const override;
  int PCol() const override;
  bool IsStd() const override { return true; }
  void DrawImage(const std::string& file, double col, double row, double width, double height) override;
  void SetImage(const std::string& file, double col, double row, double width, double height, bool everyPage) override;
  void Bold(bool on) override;
  void Italic(bool on) override;
  void DblWidth(bool on) override;
  void SuperScript(bool on) override { SetSuperScript(on); }
  void SubScript(bool on) override { SetSubScript(on); }
  // Both give the state before.
  bool SetSuperScript(bool on);
  bool SetSubScript(bool on);

  // Margins in millimetres; each gives the margin in whole millimetres (taken
  // up) and, with a value of 0 or more, sets it first. A right or bottom margin
  // that would not lie past the left or top one is left as it was.
  int SetLeftMarginMM(double mm = -1);
  int SetRightMarginMM(double mm = -1);
  int SetTopMarginMM(double mm = -1);
  int SetBottomMarginMM(double mm = -1);
  void SetMarginMM(double left, double right, double top, double bottom);
  // The four margins as LeftMargin() ... BottomMargin() gave them (put back).
  void SetMargins(int left, int right, int top, int bottom);
  // The printable width and height, device units.
  int GetPrintWidth() const { return MaxRightMargin - MinLeftMargin; }
  int GetPrintHeight() const { return MaxBottomMargin - MinTopMargin; }

  // What the page holds now.
  int LeftMargin() const { return left_; }
  int RightMargin() const { return right_; }
  int TopMargin() const { return top_; }
  int BottomMargin() const { return bottom_; }
  int PageWidth() const { return pageW_; }
  int PageHeight() const { return pageH_; }
  const std::string& FontName() const { return font_; }
  double FontPointSize() const { return size_; }
  double CharsPerInch() const { return cpi_; }
  // The point size text is drawn at (halved by a script).
  double DrawPointSize() const;
  bool IsSuperScript() const { return super_; }
  bool IsSubScript() const { return sub_; }
  double CharWidth() const { return cpi_ > 0 ? quality / cpi_ : 0; }
  double LineHeight() const { return size_ * quality / 72.0; }

 private:
  bool openDrawing();
  void applyFont();
  void applyMargins();
  void applyScript();
  bool finishDocument();

  std::unique_ptr<PageDrawing> page_;
  os::spool::RawJob job_;
  int pageW_ = 0, pageH_ = 0;
  int left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
  std::string font_ = "Courier New CE";
  double size_ = 12, cpi_ = 10, ssSize_ = 0;
  int charSet_ = 238;
  bool super_ = false, sub_ = false, dblWidth_ = false, bold_ = false, italic_ = false;
  bool created_ = false, docOpen_ = false;
};
using StdPrnPtr = std::shared_ptr<Win_StdPrn>;

// The margins (left, right, top, bottom, mm) a queue cannot print on, for its
// default paper turned as the page is; zero when the queue says nothing.
void queueMargins(const std::string& queue, bool landscape, double mm[4]);

// The Internet Printing Protocol's name of a Windows paper kind (A4 for one
// it does not know).
std::string pwgMedia(int paper);

// The job attributes of a page printer's document: the paper by its IPP name,
// the orientation and the resolution.
os::spool::JobOptions pageJobOptions(int paper, bool landscape, int quality);
// The document of a job made by `create`: a PDF file in blocks, the job finished;
// false with the reason, the job cancelled.
bool sendPdf(os::spool::RawJob& job, const std::string& file, std::string* error);

// A new definition of a page printer read from it: its font, paper, the font
// fitted to 80 lines and 80 columns, its margins; false when it cannot be read.
bool readPagePrinter(PrinterDef& d);
// The point size and density of the definition moved to the largest size with
// at least 80 lines and the smallest density (up to 20) with at least 80
// columns, measured on the printer; the printer keeps them.
void fitFont(Win_StdPrn& p, PrinterDef& d);

}  // namespace zux::output
