#pragma once
// The printer object: one interface for every device a report prints on, so that
// report code never depends on the kind of printer. The raw printer (dot-matrix
// codes to the spool, or the virtual printer's text or HTML file) is Win_DOTPrn;
// the page printer and the PDF writer offer the same interface.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::output {

class Printer : public eval::Object {
 public:
  std::string className() const override { return "PRINTER"; }

  virtual bool Create() = 0;
  virtual void Destroy() {}
  // One output on the printer: a printer writing a file (the virtual printer, the
  // PDF writer) leaves it as it was when the output began when the output turns
  // out to have nothing to print (release(false)); release(true) keeps what it
  // wrote. A device prints as the document goes.
  virtual void hold() {}
  virtual bool release(bool keep) { return true; }
  virtual bool StartDoc(const std::string& name) = 0;
  virtual bool EndDoc() = 0;
  virtual void StartPage() {}
  virtual void EndPage() {}
  // False when the device refused the text (the job failed).
  virtual bool TextOut(std::string_view text) = 0;
  virtual void NewLine() = 0;
  virtual void NewPage() = 0;
  virtual int MaxCol() const = 0;
  virtual int MaxRow() const = 0;
  // The character set; replaced when one is given. Returns the previous one.
  virtual int CharSet(std::optional<int> set = std::nullopt) = 0;
  // The code that makes a report of `width` characters fit.
  virtual std::string CharPrnWidth(int width) = 0;
  virtual std::vector<std::string> GetFonts() { return {}; }
  virtual void SetFont(const std::string& name, std::optional<double> size, std::optional<double> width) = 0;
  virtual void SetPrc(int row, int col) = 0;
  virtual void WSetPrc(int row, int col) { SetPrc(row, col); }
  virtual int PRow() const = 0;
  virtual int PCol() const = 0;
  virtual std::string DriverName() const { return {}; }
  virtual bool IsStd() const = 0;
  // The PDF writer: the tokens that only it understands apply.
  virtual bool IsPdf() const { return false; }
  virtual void DrawImage(const std::string& file, double col, double row, double width, double height) {}
  virtual void SetImage(const std::string& file, double col, double row, double width, double height,
                        bool everyPage) {}

  // Effects of the formatting tokens.
  virtual void Bold(bool on) {}
  virtual void DblWidth(bool on) {}
  virtual void Italic(bool on) {}
  virtual void UnderLine(bool on) {}
  virtual void SuperScript(bool on) {}
  virtual void SubScript(bool on) {}
  virtual void Quality(int dpi) {}
  virtual void FontSizeWidth(int size, int width) {}
  virtual void DefaultFont() {}
  virtual void ColorFill(double r, double g, double b) {}

  // Why the last operation failed ("" when it did not).
  const std::string& failure() const { return failure_; }

 protected:
  std::string failure_;
};
using PrinterPtr = std::shared_ptr<Printer>;

}  // namespace zux::output
