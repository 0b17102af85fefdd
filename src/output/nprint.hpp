#pragma once
// The page-strip report writer. A report tells the writer how to turn one item
// (a record number or an array element) into lines; the writer assembles whole
// pages in memory, adds the standard page header, keeps an item's lines on one
// page, pads every page to its exact length and writes it to the printer object
// or to the page file (the print file). Lines wider than the printable width cut
// every page into vertical strips: the first strip of each page is printed in
// turn, the others are gathered in work files of this process and printed after
// the report, so that they can be laid side by side.
//
// The page-sum writer (PageSumWriter) is the same machine over line templates,
// with the totals of each page, brought forward and carried forward at every
// page foot.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/printer.hpp"
#include "platform/eval/value.hpp"
#include "session/binaryfile.hpp"

namespace zux::output {

// The lines waiting to be placed: a list in chunks of 4096 lines, at most 4096
// chunks. A line beyond that is a runtime error, never a silent loss.
class SegmentedLines {
 public:
  static constexpr std::size_t kChunk = 4096;
  static constexpr std::size_t kMaxChunks = 4096;
  explicit SegmentedLines(std::size_t limit = kChunk * kMaxChunks) : limit_(limit) {}
  void add(eval::Value line);
  // LEN2ARRAY: the number of lines.
  std::size_t LEN2ARRAY() const { return lines_.size(); }
  // ACOPY2ARRAY: appends `count` lines from `from` (0-based) to `target`.
  void ACOPY2ARRAY(std::vector<eval::Value>& target, std::size_t from = 0,
                   std::size_t count = static_cast<std::size_t>(-1)) const;
  void clear() { lines_.clear(); }
  bool empty() const { return lines_.empty(); }
  std::vector<eval::Value>& items() { return lines_; }

 private:
  std::size_t limit_;
  std::vector<eval::Value> lines_;
};

class NPRINT : public eval::Object {
 public:
  // Called with the writer and the item; adds the item's lines (ADDLINE). The
  // item is NIL in the summary pass after the last item.
  using LineCallback = std::function<void(NPRINT&, const eval::Value& item)>;

  explicit NPRINT(LineCallback callback = {});
  ~NPRINT() override;
  std::string className() const override { return "NPRINT"; }

  // Read-only members.
  int COUNT() const { return count_; }
  int RECCOUNT() const { return recCount_; }
  const session::BinaryFilePtr& FILE() const { return file_; }
  bool LASTPAGE() const { return lastPage_; }
  bool BEFORELPAGE() const { return beforeLastPage_; }
  int LINE() const { return line_; }
  int PAGE() const { return page_; }
  int PGLENGTH() const { return pgLength_; }
  int PGWIDTH() const { return pgWidth_; }
  int PGWIDMAX() const { return pgWidMax_; }
  const PrinterPtr& PRNOBJECT() const { return printer_; }
  const std::vector<int>& DIVIDER() const { return divider_; }

  // Members a report sets.
  eval::Value CARGO;
  bool CONTINUE = true;
  int ISHEAD = 1;
  int ISEMPTY = 1;
  std::string NAME;
  bool DIVIDEBLOCK = false;

  // Setup; each returns the writer.
  NPRINT& ADDLINE(const eval::Value& line);
  NPRINT& RHEADER(const std::string& text, int n = 1);
  NPRINT& ADDPHEADER(const std::string& text);
  NPRINT& ADDPFOOTER(const std::string& text);
  NPRINT& ADDRFOOTER(const std::string& text);
  NPRINT& CLRPHEADER();
  NPRINT& CLRPFOOTER();
  NPRINT& RESERVE(int n);
  NPRINT& ADDDIVIDER(int column);
  NPRINT& CLRDIVIDER();
  NPRINT& PAGEBEFORE();
  NPRINT& PAGEAFTER();
  NPRINT& STAYON();

  // Running. DBEXECUTE walks the current table (a text prefix of the active index,
  // or every record from the top), AREXECUTE the elements of an array (start
  // 1-based, count -1: to the end).
  void DBEXECUTE(const std::optional<std::string>& prefix = std::nullopt,
                 const std::function<bool()>& forCondition = {});
  void AREXECUTE(const std::vector<eval::Value>& items, int start = 1, int count = -1);
  bool PROLOGUE();
  void COLLECT(const eval::Value& item);
  void EPILOGUE();
  // The lines still free on the current page.
  virtual int PAGELEFT() const;

 protected:
  // What the page-sum writer changes.
  virtual void resetRun() {}
  virtual void collectItem(const eval::Value& item, bool withItem);
  // The three titles of the header box.
  virtual std::vector<std::string> titles() { return titles_; }
  virtual std::vector<eval::Value> pageHeader() const;
  // Everything below the padded body.
  virtual std::vector<eval::Value> pageTail();
  virtual void afterPage() {}

  // The standard header (lines) of the current page.
  int standardHeaderLines() const;
  void writeBufferAsPages();
  // Writes one page of the given body lines; false when it was not written
  // (paper refused, run interrupted).
  bool writePage(std::vector<eval::Value> body);
  void checkEsc();
  void callLine(const eval::Value& item);
  std::string endLine() const;

  LineCallback callback_;
  SegmentedLines pending_;
  std::vector<eval::Value> buffer_;
  std::vector<eval::Value> pageHeader_;
  std::vector<eval::Value> pageFooter_;
  std::vector<eval::Value> currentFooter_;
  std::vector<eval::Value> reportFooter_;
  std::vector<std::string> titles_{"", "", ""};
  int reserve_ = 0;
  bool pageBefore_ = false;
  bool pageAfter_ = false;
  bool stayOn_ = false;
  int count_ = 0;
  int recCount_ = 0;
  bool lastPage_ = false;
  bool beforeLastPage_ = false;
  int line_ = 1;
  int page_ = 1;
  int pgLength_ = 66;
  int pgWidth_ = 0;
  int pgWidMax_ = 80;
  PrinterPtr printer_;

 private:
  struct Run;
  bool openPageFile();
  bool decideStrips();
  bool writeImage(const std::string& image);
  void writeStrips(const std::vector<std::string>& images);
  void copyStrips();
  void closeRun();
  void finishWalk();
  void showProgress();

  session::BinaryFilePtr file_;
  std::vector<int> divider_;
  std::vector<int> strips_;  // the columns (1-based) where strips 2, 3 ... begin
  std::vector<session::BinaryFilePtr> stripFiles_;
  std::vector<std::string> stripPaths_;
  std::string widthPrefix_;
  std::string newPage_;
  std::string newLine_;
  bool autoFeed_ = true;
  bool throughObject_ = false;
  bool running_ = false;
  int shownPage_ = 0;
  std::unique_ptr<Run> run_;
};
using NPrintPtr = std::shared_ptr<NPRINT>;

// NPRINTNEW: a writer with the line callback (none: each item adds "Linia " and
// the item).
NPrintPtr NPRINTNEW(NPRINT::LineCallback callback = {});

}  // namespace zux::output
