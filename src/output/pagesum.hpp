#pragma once
// The page-sum report writer: the page-strip writer over line templates. Each
// item renders every line template; the columns marked with a sum slot add their
// numbers to the sums of the page, and every page foot shows three sum lines per
// summed template: this page, brought forward (all pages before) and carried
// forward (up to and including this page). Sums are kept in whole grosze, so the
// totals of a million items are exact.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/nprint.hpp"
#include "platform/xbase/money.hpp"

namespace zux::output {

class PageSumWriter;

// One column of a line template.
struct TemplateCell {
  enum class Kind { Text, Callback, Value, Amount };
  Kind kind = Kind::Text;
  std::string text;                                   // Text
  std::function<eval::Value(PageSumWriter&)> source;  // Callback; or the value of a Value cell
  eval::Value value;                                  // a Value cell's value when it has no source
  std::optional<std::string> picture;                 // Value cells
  int slot = 0;                                       // Value and Amount cells: 1-based sum slot, 0 none
  // Amount cells: the amount in grosze (none: the cell stays blank) and its
  // text, which widens the column rather than be cut.
  std::function<std::optional<xbase::Money>(PageSumWriter&)> amount;
  std::function<std::string(xbase::Money)> format;

  static TemplateCell constant(std::string text);
  static TemplateCell callback(std::function<eval::Value(PageSumWriter&)> fn);
  static TemplateCell cell(eval::Value value, std::optional<std::string> picture = std::nullopt, int slot = 0);
  static TemplateCell cell(std::function<eval::Value(PageSumWriter&)> fn,
                           std::optional<std::string> picture = std::nullopt, int slot = 0);
  static TemplateCell money(std::function<std::optional<xbase::Money>(PageSumWriter&)> fn,
                            std::function<std::string(xbase::Money)> format, int slot = 0);
};

// Columns and their widths (as OUTLINE: positive left-aligned, negative
// right-aligned, 0 hidden), joined by one blank.
struct LineTemplate {
  std::vector<TemplateCell> columns;
  std::vector<int> widths;
};
// A template of one text column as wide as the text.
LineTemplate textTemplate(const std::string& text);
// The evaluator's form {columns, widths}: a column is a text, a block (called with
// the writer) or an array {value or block, picture, sum slot}.
LineTemplate templateFrom(const eval::Value& pair);

class PageSumWriter : public NPRINT {
 public:
  using Callback = std::function<void(PageSumWriter&, const eval::Value& item)>;
  explicit PageSumWriter(Callback callback = {});

  bool ISPAGESUM = false;
  std::vector<std::string> TEXTSUM{"Obroty strony", "Obroty z przeniesienia", "Obroty do przeniesienia"};

  PageSumWriter& ADDLINE(LineTemplate t);
  PageSumWriter& CLRLINE();
  PageSumWriter& RHEADER(LineTemplate t, int n = 1);
  PageSumWriter& CLRRHEADER();
  PageSumWriter& ADDPHEADER(LineTemplate t);
  PageSumWriter& ADDPFOOTER(LineTemplate t);
  PageSumWriter& ADDRFOOTER(LineTemplate t);
  PageSumWriter& CLRPHEADER();
  PageSumWriter& CLRPFOOTER();

  // The sums (in zloty) of row 1 this page, 2 brought forward, 3 carried forward.
  double sum(int row, int slot) const;
  // The same in grosze, exact at any size.
  xbase::Money sumMoney(int row, int slot) const;

  int PAGELEFT() const override;

  // A template rendered now (summed columns not added).
  eval::Value render(const LineTemplate& t) { return render(t, false); }

 protected:
  void resetRun() override;
  void collectItem(const eval::Value& item, bool withItem) override;
  std::vector<std::string> titles() override;
  std::vector<eval::Value> pageHeader() const override { return renderedHeader_; }
  std::vector<eval::Value> pageTail() override;
  void afterPage() override;

 private:
  eval::Value render(const LineTemplate& t, bool addSums);
  void addToPage(int slot, xbase::Money m);
  std::vector<eval::Value> renderAll(const std::vector<LineTemplate>& list);
  void buildSumTemplates(const LineTemplate& t);
  void breakPage(const eval::Value& footerCargo);
  int sumLineCount() const;

  std::vector<LineTemplate> lines_;
  // Per summed template: its three sum-line templates.
  std::vector<std::array<LineTemplate, 3>> sumLines_;
  std::vector<LineTemplate> headerT_, footerT_, reportFooterT_;
  std::vector<LineTemplate> titleT_{3};
  std::vector<eval::Value> renderedHeader_;
  // Sums by slot: this page, brought forward, carried forward.
  std::vector<xbase::Money> sums_[3];
  bool carried_ = false;
};
using PageSumPtr = std::shared_ptr<PageSumWriter>;

// SPRINTSUM: a page-sum writer with the line callback.
PageSumPtr SPRINTSUM(PageSumWriter::Callback callback = {});

}  // namespace zux::output
