#pragma once
// The dispatcher's "Excel": a report straight into a workbook. With no
// spreadsheet application to drive here, the workbook is an .xlsx file written
// row by row (the sheet's rows and cells are those the application would get);
// the user then opens it, saves it under a name or drops it.
#include <string>
#include <string_view>
#include <vector>

#include "output/textout.hpp"
#include "platform/eval/value.hpp"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace zux::output {

class TOleDrvr : public CellExporter {
 public:
  TOleDrvr();
  ~TOleDrvr() override;
  TOleDrvr(const TOleDrvr&) = delete;
  TOleDrvr& operator=(const TOleDrvr&) = delete;

  bool hidden() const override { return false; }
  bool csv() const override { return false; }
  // One OUTLINE line: the next row, columns from 1.
  void row(const std::vector<std::string>& cells) override;

  // The workbook in a work file; false with the reason in cMsgErr.
  bool New();
  // The font of the cells; false when the workbook was not made.
  bool Create();
  void SetFont(const std::string& font) { cFont = font; }
  void SetSize(int size) { iSize = size; }
  // The cell's value (code page 852); a text starting "=" gets a blank in its place.
  void SetCell(int row, int col, std::string_view cp852);
  // Writes the workbook out to its work file; false with the reason in cMsgErr.
  bool CloseWorkBook();
  const std::string& workFile() const { return work_; }
  int rows() const { return row_; }

  std::string cFont = "Arial";
  int iSize = 12;
  std::string cMsgErr;

 private:
  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* format_ = nullptr;
  std::string work_;
  int row_ = 0;
};

// True while a workbook export runs.
bool ISPUREEXCEL();
// The report into a workbook; true when the workbook was made.
bool PRNTOEXCEL(const eval::Value& ident);

void registerWorkbookFunctions();

}  // namespace zux::output
