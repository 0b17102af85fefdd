#include "output/workbook.hpp"

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "data/open.hpp"
#include "output/dispatcher.hpp"
#include "output/exporters.hpp"
#include "output/files.hpp"
#include "output/nodata.hpp"
#include "output/xlsxwriter_loader.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/files.hpp"
#include "platform/os/late_library.hpp"
#include "platform/os/paths.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::output {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace fs = std::filesystem;

namespace {
TOleDrvr* g_workbook = nullptr;
// The longest text a cell holds.
constexpr std::size_t kCellChars = 32767;
}  // namespace

TOleDrvr::TOleDrvr() {
  g_workbook = this;
  addExporter(this);
}

TOleDrvr::~TOleDrvr() {
  removeExporter(this);
  if (g_workbook == this) g_workbook = nullptr;
  if (book_) {
    // Not written out: the work file goes with the object.
    workbook_close(book_);
    std::error_code ec;
    fs::remove(work_, ec);
  }
}

bool TOleDrvr::New() {
  if (!xlsxwriterLoaded()) {
    cMsgErr = os::missingLibrary(kXlsxwriterName, "zapis do arkusza jest niemożliwy."_cp);
    return false;
  }
  work_ = workFileName("XL", ".xlsx");
  std::string tmp = workFolder();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = tmp.data();
  errno = 0;
  book_ = workbook_new_opt(work_.c_str(), &options);
  if (!book_) {
    cMsgErr = "Nie można utworzyć zbioru "_cp + work_ + (errno ? ": " + data::osText(errno) : std::string());
    return false;
  }
  sheet_ = workbook_add_worksheet(book_, "Arkusz1");
  if (!sheet_) {
    cMsgErr = "Nie można utworzyć arkusza"_cp;
    return false;
  }
  return true;
}

bool TOleDrvr::Create() {
  if (!book_) {
    if (cMsgErr.empty()) cMsgErr = "Nie można utworzyć arkusza"_cp;
    return false;
  }
  format_ = workbook_add_format(book_);
  format_set_font_name(format_, cFont.c_str());
  format_set_font_size(format_, iSize);
  return true;
}

void TOleDrvr::SetCell(int row, int col, std::string_view cp852) {
  if (!sheet_ || !cMsgErr.empty()) return;
  lxw_error e = LXW_NO_ERROR;
  if (ISVALUENUMERIC(cp852)) {
    e = worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(col), std::strtod(plainNumber(cp852, '.').c_str(), nullptr),
                               format_);
  } else {
    std::string t(cp852.substr(0, kCellChars));
    // Never taken for a formula.
    if (!t.empty() && t[0] == '=') t[0] = ' ';
    std::string utf8 = text::toUtf8(t);
    e = worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(col), utf8.c_str(), format_);
  }
  if (e != LXW_NO_ERROR) cMsgErr = lxw_strerror(e);
}

void TOleDrvr::row(const std::vector<std::string>& cells) {
  if (!sheet_ || !cMsgErr.empty()) return;
  if (row_ >= int(LXW_ROW_MAX)) {
    // A sheet holds so many rows: the rest is not dropped in silence.
    cMsgErr = "Raport ma więcej wierszy niż arkusz: "_cp + std::to_string(LXW_ROW_MAX);
    return;
  }
  for (std::size_t c = 0; c < cells.size(); ++c) SetCell(row_, int(c), cells[c]);
  ++row_;
}

bool TOleDrvr::CloseWorkBook() {
  if (!book_) return false;
  lxw_error e = workbook_close(book_);
  book_ = nullptr;
  sheet_ = nullptr;
  if (e != LXW_NO_ERROR && cMsgErr.empty()) cMsgErr = lxw_strerror(e);
  if (!cMsgErr.empty()) {
    std::error_code ec;
    fs::remove(work_, ec);
    return false;
  }
  return true;
}

bool ISPUREEXCEL() { return g_workbook != nullptr; }

namespace {

void failed(const std::string& why) {
  ui::alert("Podczas próby wygenerowania raportu wystąpił błąd.;"_cp + why);
}

// Puts the work file under its name, whole: copied beside the name and renamed
// over it (an older file of the name stays until then), the work file removed.
// False (and the reason told) when it could not.
bool moveTo(const std::string& work, const std::string& target) {
  if (int e = os::copyFileAtomically(work, target)) {
    ui::alert("Brak dostępu do zbioru: "_cp + target + ";" + data::osText(e));
    return false;
  }
  std::error_code ec;
  fs::remove(work, ec);
  return true;
}

// The finished workbook put under the report's name in the folder for
// workbooks (a name of its own when that one is taken): its path, "" when it
// could not be put there (the reason told, the work file removed).
std::string placeWorkbook(const std::string& work, const Value& ident) {
  std::string dir = exportText("DODEXCDIR");
  std::error_code ec;
  const fs::path folder = fs::absolute(dir.empty() ? std::string(".") : os::resolve(dir).value_or(dir), ec).lexically_normal();
  std::string base = exportFileName(ident);
  for (int n = 0;; ++n) {
    fs::path target = folder / (n == 0 ? base + ".xlsx" : base + "_" + std::to_string(n) + ".xlsx");
    if (fs::exists(target, ec)) continue;
    int err = os::renameNoReplace(work, target.string());
    if (err == EEXIST) continue;
    if (err == 0 || (err == EXDEV && moveTo(work, target.string()))) return target.string();
    if (err != EXDEV) ui::alert("Brak dostępu do zbioru: "_cp + target.string() + ";" + data::osText(err));
    fs::remove(work, ec);
    return {};
  }
}

// The name a user knows the workbook by: on the data drive as the suite names it.
std::string shownName(const std::string& path) { return os::dataDriveText(path); }

// "Tak" / "Otwarcie MS Excel": the workbook opened in the viewer.
void openWorkbook(const std::string& book) {
  std::string program = viewerProgram();
  if (!program.empty()) runViewer(program, exportText("DODXMLPAR"), book);
  ui::alert("Arkusz zapisano w zbiorze:;"_cp + shownName(book));
}

// The workbook in its place, not opened: opened, kept under another name, or
// dropped.
void settle(const std::string& book, const Value& ident) {
  for (;;) {
    int k = ui::alert("Arkusz zapisano w zbiorze:;"_cp + shownName(book), {"Otwarcie MS Excel", "Zapis", "Porzucenie zmian"});
    if (k == 1) {
      openWorkbook(book);
      return;
    }
    if (k == 2) {
      std::string name = WIN_GETSAVEFILENAME(exportFileName(ident), {}, {{"Skoroszyt Microsoft Excel", "*.xlsx"}},
                                             exportText("DODEXCDIR"), "xlsx");
      if (name.empty()) continue;
      std::error_code ec;
      if (fs::equivalent(book, name, ec) || moveTo(book, name)) return;
    }
    if (k == 3) {
      std::error_code ec;
      fs::remove(book, ec);
      return;
    }
  }
}

}  // namespace

bool PRNTOEXCEL(const Value& ident) {
  ExportDateFormat format;
  if (!format.ok) return false;
  ui::KOMENT("Proszę czekać, trwa przygotowanie arkusza..."_cp);
  std::string work;
  {
    TOleDrvr x;
    if (!x.New() || !x.Create()) {
      failed(x.cMsgErr);
      return false;
    }
    NoDataWatch none;
    exportReport(ident);
    // A report with nothing to export makes no workbook.
    if (none.seen()) return false;
    if (!x.CloseWorkBook()) {
      failed(x.cMsgErr);
      return false;
    }
    work = x.workFile();
  }
  // The workbook leaves the program's work folder at once: the user is told
  // where it is, and finds it there whatever he answers next.
  const std::string book = placeWorkbook(work, ident);
  if (book.empty()) return false;
  if (exportSetting("DODEXCOPEN").logical() &&
      ui::alert("Raport został zapisany do arkusza:;"_cp + shownName(book) + ";Otworzyć MS Excel ?"_cp, {"Tak", "Nie"}) == 1) {
    openWorkbook(book);
    return true;
  }
  settle(book, ident);
  return true;
}

namespace {
constexpr eval::FnRow kWorkbookFunctions[] = {
    {"PRNTOEXCEL", [](Args& a) { return Value(PRNTOEXCEL(a.size() ? a[0] : Value())); }},
    {"ISPUREEXCEL", [](Args&) { return Value(ISPUREEXCEL()); }},
};
}  // namespace

void registerWorkbookFunctions() { eval::registerFunctions(kWorkbookFunctions); }

}  // namespace zux::output
