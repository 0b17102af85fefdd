#pragma once
// The raw printer: the driver's control codes and the report's bytes go to a
// spool job (created at StartDoc, written in blocks) or, for the virtual printer
// ("Drukarka wirtualna ..."), to a text or HTML file the user names.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/printer.hpp"
#include "platform/os/files.hpp"

namespace zux::output {

// Where the bytes of a document go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool open(const std::string& document, std::string* error) = 0;
  virtual bool write(std::string_view data, std::string* error) = 0;
  // Ends the document (kept: true) or throws it away.
  virtual bool close(bool keep, std::string* error) = 0;
};
// A raw job on a spool queue.
std::unique_ptr<ByteSink> spoolSink(const std::string& queue);
// A file written from its start, beside its name, which it takes whole.
std::unique_ptr<ByteSink> fileSink(const std::string& path);

class Win_DOTPrn : public Printer {
 public:
  // New: the printer's name (the default printer when empty).
  explicit Win_DOTPrn(std::string name);
  ~Win_DOTPrn() override;

  std::string PrinterName;
  std::string DocName;
  std::vector<std::string> Driver;  // code values by number (1-based; [0] unused)
  bool IsVirtual = false;
  // Page size and eject of the definition it prints for (elements 3, 4, 6).
  int pageLength = 66;
  int pageWidth = 80;
  bool eject = true;
  // The virtual printer's file, when already chosen; otherwise Create asks.
  std::string file;
  // The sink a test puts in place of the spool.
  std::function<std::unique_ptr<ByteSink>()> makeSink;

  bool Create() override;
  void Destroy() override;
  void hold() override;
  bool release(bool keep) override;
  bool StartDoc(const std::string& name) override;
  bool EndDoc() override;
  bool TextOut(std::string_view text) override;
  void NewLine() override;
  void NewPage() override;
  int MaxCol() const override { return pageWidth - 1; }
  int MaxRow() const override { return pageLength - 1; }
  int CharSet(std::optional<int> set = std::nullopt) override;
  std::string CharPrnWidth(int width) override;
  void SetFont(const std::string& name, std::optional<double> size, std::optional<double> width) override;
  void SetPrc(int row, int col) override;
  int PRow() const override { return row_; }
  int PCol() const override { return col_; }
  std::string DriverName() const override { return code(1); }
  bool IsStd() const override { return false; }
  void Bold(bool on) override { send(on ? 11 : 12); }
  void DblWidth(bool on) override { send(on ? 13 : 14); }
  void UnderLine(bool on) override { send(on ? 15 : 16); }
  void Italic(bool on) override { send(on ? 17 : 18); }
  void SuperScript(bool on) override { send(on ? 19 : 20); }
  void SubScript(bool on) override { send(on ? 21 : 22); }

  std::string code(int n) const;
  const std::string& defaultExtension() const { return cDefExt_; }

 private:
  bool put(std::string_view bytes);
  void send(int n);
  bool flush();

  int fCharSet_ = 238;
  std::string cDefExt_;
  std::unique_ptr<ByteSink> sink_;
  // The virtual printer's file as an output holding the printer found it.
  os::FileBackup before_;
  std::string buf_;
  bool open_ = false;
  int row_ = 0, col_ = 0;
};

// The virtual printer's HTML text: "&", "<" and ">" escaped, the box characters as
// numeric entities, NUL bytes dropped, the rest converted to Windows-1250.
std::string htmlText(std::string_view cp852);

// The dot-matrix width rule on a driver's codes 10, 9, 8, 7.
std::string dotWidthCode(const std::vector<std::string>& codes, int baseWidth, int width);

}  // namespace zux::output
