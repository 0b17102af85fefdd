/*
 * Defines libxlsxwriter's C functions under their own names and forwards each call to the real
 * library, which is opened at run time instead of being linked. A table of function pointers is
 * filled by symbol name, and each forwarder tests the loaded flag before it uses a pointer. When
 * the library is absent the callers get null, an error code, an empty text or no action, so they
 * need no branch of their own.
 */
#include "output/xlsxwriter_loader.hpp"

#include <xlsxwriter.h>

#include "platform/os/late_library.hpp"

namespace zux::output {

namespace {

// libxlsxwriter's functions, found once; all of them or none.
struct Libxlsxwriter {
  static constexpr const char* kSoname = "libxlsxwriter.so.4";
  // The types are taken from the library's header, so a pointer whose signature differs from the
  // declaration does not compile.
  decltype(&::workbook_new_opt) workbookNewOpt = nullptr;
  decltype(&::workbook_add_worksheet) workbookAddWorksheet = nullptr;
  decltype(&::workbook_add_format) workbookAddFormat = nullptr;
  decltype(&::workbook_close) workbookClose = nullptr;
  decltype(&::format_set_font_name) formatSetFontName = nullptr;
  decltype(&::format_set_font_size) formatSetFontSize = nullptr;
  decltype(&::worksheet_write_number) worksheetWriteNumber = nullptr;
  decltype(&::worksheet_write_string) worksheetWriteString = nullptr;
  decltype(&::lxw_strerror) strerror = nullptr;

  // The compiler cannot check that a name belongs to the pointer beside it. A new forwarder needs
  // a pointer, a line here and a definition below.
  void find(os::SymbolFinder& f) {
    f(workbookNewOpt, "workbook_new_opt");
    f(workbookAddWorksheet, "workbook_add_worksheet");
    f(workbookAddFormat, "workbook_add_format");
    f(workbookClose, "workbook_close");
    f(formatSetFontName, "format_set_font_name");
    f(formatSetFontSize, "format_set_font_size");
    f(worksheetWriteNumber, "worksheet_write_number");
    f(worksheetWriteString, "worksheet_write_string");
    f(strerror, "lxw_strerror");
  }
};

const os::LateLibrary<Libxlsxwriter>& lib() { return os::lateLibrary<Libxlsxwriter>(); }

}  // namespace

const char* const kXlsxwriterName = Libxlsxwriter::kSoname;

bool xlsxwriterLoaded(std::string* why) {
  return os::lateLoaded<Libxlsxwriter>(why);
}

}  // namespace zux::output

using zux::output::lib;

// Without libxlsxwriter no workbook is ever made, so the functions that take one
// (or its sheet or format) are not reached with anything to act on;
// workbook_new_opt answers as for a file it could not create.
extern "C" {

lxw_workbook* workbook_new_opt(const char* filename, lxw_workbook_options* options) {
  // The call goes through the pointer; calling the function by its name here would only enter this
  // forwarder again.
  return lib().loaded ? lib().fn.workbookNewOpt(filename, options) : nullptr;
}

lxw_worksheet* workbook_add_worksheet(lxw_workbook* workbook, const char* sheetname) {
  return lib().loaded ? lib().fn.workbookAddWorksheet(workbook, sheetname) : nullptr;
}

lxw_format* workbook_add_format(lxw_workbook* workbook) {
  return lib().loaded ? lib().fn.workbookAddFormat(workbook) : nullptr;
}

lxw_error workbook_close(lxw_workbook* workbook) {
  // Not LXW_NO_ERROR, so a caller that checks the result sees a failure.
  return lib().loaded ? lib().fn.workbookClose(workbook) : LXW_ERROR_NULL_PARAMETER_IGNORED;
}

void format_set_font_name(lxw_format* format, const char* name) {
  if (lib().loaded) lib().fn.formatSetFontName(format, name);
}

void format_set_font_size(lxw_format* format, double size) {
  if (lib().loaded) lib().fn.formatSetFontSize(format, size);
}

lxw_error worksheet_write_number(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, double number, lxw_format* format) {
  return lib().loaded ? lib().fn.worksheetWriteNumber(sheet, row, col, number, format) : LXW_ERROR_NULL_PARAMETER_IGNORED;
}

lxw_error worksheet_write_string(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const char* string,
                                 lxw_format* format) {
  return lib().loaded ? lib().fn.worksheetWriteString(sheet, row, col, string, format) : LXW_ERROR_NULL_PARAMETER_IGNORED;
}

char* lxw_strerror(lxw_error error) {
  // Static and writable because the declared result is a plain char pointer that outlives the
  // call.
  static char none[] = "";
  return lib().loaded ? lib().fn.strerror(error) : none;
}

}  // extern "C"
