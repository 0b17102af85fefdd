/*
 * Runs a report from the choice of destination to its closing line. WYDRUK saves the work area and
 * screen, then loops over a destination menu; printer and file outputs go through WYDRUK0, which
 * declares the variables LW, LS, LP and NZ and runs the report's own body or the default record
 * loop WYDRUKUJ. Page state lives in those variables, not in C++ objects, so named callbacks and
 * the line writers here see the same line and page. The cargo, filter lines and pending index
 * state are kept per thread. A report calls KTOREIND(false) before it changes indexes, and the
 * menu loop puts them back after an output.
 */
#include "output/dispatcher.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "data/by_name.hpp"
#include "data/workdir.hpp"
#include "output/exporters.hpp"
#include "output/files.hpp"
#include "output/nodata.hpp"
#include "output/pdf.hpp"
#include "output/preview.hpp"
#include "output/printers.hpp"
#include "output/prnfiles.hpp"
#include "output/prnsetup.hpp"
#include "output/services.hpp"
#include "output/sink.hpp"
#include "output/textout.hpp"
#include "output/workbook.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/process.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::output {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Variables.

namespace vars {
namespace {
// A missing or non-numeric variable gives the fallback, and a fraction is cut off by the cast. LW
// and LS fall back to 1, the first line and page, while LP falls back to 0, as no record has been
// counted yet.
int num(const char* name, int fallback = 0) {
  const auto v = eval::varValue(name);
  return v && v->isNumber() ? static_cast<int>(v->number()) : fallback;
}
}  // namespace
int LW() { return num("LW", 1); }
void setLW(int v) { eval::varSet("LW", Value(v)); }
int LS() { return num("LS", 1); }
void setLS(int v) { eval::varSet("LS", Value(v)); }
int LP() { return num("LP"); }
void setLP(int v) { eval::varSet("LP", Value(v)); }
std::string NZ() {
  const auto v = eval::varValue("NZ");
  return v && v->isText() ? v->text() : std::string();
}
}  // namespace vars

namespace {

bool exists(const char* name) { return eval::varExists(name); }
// A missing variable reads as an empty Value, so callers test the type alone and need no separate
// existence check.
Value var(const char* name) { return eval::varExists(name) ? eval::varGet(name) : Value(); }

// Per thread: each window's output keeps its own cargo.
thread_local Value t_printCargo;
thread_local Value t_screenCargo;

// Looks in the current folder and ignores letter case in the extension. A name must be longer than
// the extension itself, so a file called just ".PRN" does not count. A folder that cannot be
// opened gives false.
bool anyPrintFile() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(".", ec)) {
    std::string n = e.path().filename().string();
    if (n.size() > 4 && eval::upper(n.substr(n.size() - 4)) == ".PRN" && e.is_regular_file(ec)) return true;
  }
  return false;
}

}  // namespace

Value& printCargo() { return t_printCargo; }
Value& screenCargo() { return t_screenCargo; }

// Returns the cargo as it was before the call; a null pointer reads it without changing it.
Value SETCARGODR(const Value* value) {
  Value old = t_printCargo;
  if (value) t_printCargo = *value;
  return old;
}

// A function the report names (its hooks, its line and heading callbacks).
Value callback(const std::string& name, Args& args) { return data::callByText(name, args).value_or(Value()); }

void callHook(const char* name) {
  Args none;
  callback(name, none);
}

std::string reportCode() {
  Value zbs = var("ZBS");
  if (zbs.isText()) return zbs.text();
  Value nt = var("NT");
  return nt.isText() ? nt.text() : std::string();
}

// The record pointer goes to the top before STARTWYDR is called, so a position set by the hook is
// the one the body starts from.
bool startOutput() {
  xbase::Workspace& ws = xbase::workspace();
  if (ws.used(ws.current())) ws.area().goTop();
  callHook("STARTWYDR");
  Value twyb = var("TWYB");
  if (twyb.isText() && (twyb.text() == "R" || twyb.text() == "\x1b")) {
    eval::varSet("TWYB", Value("R"));
    return false;
  }
  return true;
}

// Any text counts as a body, even if the call by name yields nothing, so the default loop does not
// step in for a name that finds no function.
bool runBody(const char* variable, Args args) {
  Value body = var(variable);
  if (body.isText()) {
    Args none;
    callback(body.text(), none);
    return true;
  }
  if (body.isBlock()) {
    eval::evalValue(body, std::move(args));
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Filter lines of the page header.

namespace {
// Per thread: the filter lines of the window's own report.
thread_local std::optional<std::vector<std::string>> t_filterLines;
}

// A value that is neither an array nor a logical just reads the lines. Array items that are not
// text become empty lines, so the others keep their places. An empty array is still a set state
// and comes back as an empty array, not NIL, though filterLines gives an empty list for both.
Value JAKIFILTR(const Value& lines) {
  Value old;
  if (t_filterLines) {
    std::vector<Value> a(t_filterLines->begin(), t_filterLines->end());
    old = Value::array(std::move(a));
  }
  if (lines.isArray()) {
    std::vector<std::string> copy;
    for (const Value& v : lines.array()->items) copy.push_back(v.isText() ? v.text() : std::string());
    t_filterLines = std::move(copy);
  } else if (lines.isLogical()) {
    t_filterLines.reset();
  }
  return old;
}

std::vector<std::string> filterLines() { return t_filterLines.value_or(std::vector<std::string>{}); }

// ---------------------------------------------------------------------------
// Index state.

namespace {

// The flag tells a saved state from none at all: area and order alone could not, since a state
// saved with no table open also has order 0 and no files.
struct PendingIndex {
  bool set = false;
  int area = 0;
  int order = 0;
  std::vector<std::string> files;
};
// Per thread: the index a window's report asked for and its temporary file.
thread_local PendingIndex t_pending;
thread_local std::string t_tempIndex;

}  // namespace

std::string workFolder() { return data::workFolder(); }

// A time of 14:05:30 gives 50400 + 300 + 30 = 50730, so prefix "A" may yield "A50730_<process>_1"
// plus the extension. A time text shorter than 8 characters gives 0 seconds; names within a
// process still differ, because the atomic counter is shared by its threads.
std::string workFileName(const std::string& prefix, const std::string& extension) {
  static std::atomic<long> counter{0};
  Stamp stamp = now();
  int seconds = 0;
  if (stamp.time.size() >= 8)
    seconds = std::atoi(stamp.time.substr(0, 2).c_str()) * 3600 + std::atoi(stamp.time.substr(3, 2).c_str()) * 60 +
              std::atoi(stamp.time.substr(6, 2).c_str());
  return workFolder() + "/" + prefix + std::to_string(seconds) + "_" + std::to_string(::getpid()) + "_" +
         std::to_string(++counter) + extension;
}

// The name is made once per thread and stays the same until KTOREIND(true) erases the file and
// forgets it. The shared atomic counter keeps two threads of one process from getting the same
// name.
std::string temporaryIndexFile() {
  if (t_tempIndex.empty()) {
    static std::atomic<int> counter{0};
    t_tempIndex = workFolder() + "/TMP" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".NTX";
  }
  return t_tempIndex;
}

// There is one pending slot per thread, so a second save replaces the first. A restore with
// nothing pending returns at once and leaves the temporary index alone.
void KTOREIND(bool restore) {
  xbase::Workspace& ws = xbase::workspace();
  if (!restore) {
    PendingIndex p;
    p.set = true;
    p.area = ws.current();
    if (ws.used(p.area)) {
      xbase::Area& a = ws.area(p.area);
      p.order = a.order();
      for (int n = 1; n <= a.orderCount(); ++n) p.files.push_back(a.orderFile(n));
    }
    t_pending = std::move(p);
    return;
  }
  if (!t_pending.set) return;
  // The state is taken out and the slot reset before any work, so a second restore does nothing.
  // The reset must be explicit, because moving the structure leaves its flag set.
  PendingIndex p = std::move(t_pending);
  t_pending = PendingIndex{};
  ws.select(p.area);
  if (ws.used(p.area)) {
    xbase::Area& a = ws.area(p.area);
    a.clearIndexes();
    // Files are added in the sequence in which they were read by order number, so the saved number
    // selects the same index again.
    for (const std::string& f : p.files) a.addIndex(f);
    a.setOrder(p.order);
  }
  // The temporary file is removed after the area has dropped its indexes and taken back the saved
  // ones. A failed removal is ignored through the error code.
  if (!t_tempIndex.empty()) {
    std::error_code ec;
    fs::remove(t_tempIndex, ec);
    t_tempIndex.clear();
  }
}

// ---------------------------------------------------------------------------
// Prompts.

bool PAPIER() {
  if (currentDefinition().autoFeed) return true;
  // Just the first option continues; any other result, leaving the prompt included, counts as a
  // refusal.
  return ui::alert("Proszę założyć papier na drukarkę"_cp, {"Kontynuacja", "Rezygnacja"}) == 1;
}

void KOMESC() {
  std::string text = "Trwa wydruk - klawisz Esc przerywa drukowanie";
  Value ls = var("LS");
  if (ls.isNumber() && !exists("CZYNRSTR")) text += ",  strona: " + std::to_string(static_cast<long>(ls.number()));
  ui::KOMENT(text);
}

// Paper is confirmed before the device is switched, so a refusal leaves output on the screen. When
// the device is already something other than the screen, nothing is asked and the position is left
// alone.
bool POCZDR() {
  if (device() == Device::Screen) {
    if (!PAPIER()) return false;
    KOMESC();
    setDevice(Device::Printer);
    WINSETPRC(0, 0);
  }
  return true;
}

// Starts a new page when the current line plus the extra lines would pass the page length. With a
// length of 60 and LW at 60, extra 0 still fits, while extra 1 gives 61 and breaks the page. False
// means that paper was refused; during an export no page is ever broken.
bool SPR_STRONY(int extra, std::optional<int> next) {
  if (exportActive()) return true;
  int line = next.value_or(vars::LW());
  if (line + extra <= PRNLENGTHPRN()) return true;
  // Without a printer object on the printer device, the break goes out as text and the print
  // position has to be set by hand.
  PrinterPtr p = device() == Device::Printer ? currentPrinter() : nullptr;
  if (p) {
    p->NewPage();
  } else {
    devOut(PRNPARGET(6));
    setPrc(1, 0);
  }
  // Page and line are updated before the heading callback, which receives them as arguments and
  // may also read the variables. They have already moved on if the paper is then refused.
  vars::setLS(vars::LS() + 1);
  vars::setLW(1);
  if (!PAPIER()) return false;
  KOMESC();
  Args a{Value(vars::LP()), Value(vars::LS()), Value(vars::LW())};
  a.pushRef(&t_printCargo);
  callback("WNAG" + vars::NZ(), a);
  return true;
}

// An odd spare column goes to the right: 7 characters in a width of 10 get 1 space before and 2
// after.
std::string centred(const std::string& s, int width) {
  if (width <= 0) return {};
  std::string t = s.size() > std::size_t(width) ? s.substr(0, std::size_t(width)) : s;
  int left = (width - static_cast<int>(t.size())) / 2;
  std::string out(std::size_t(left), ' ');
  out += t;
  out.resize(std::size_t(width), ' ');
  return out;
}

// With a 10-character date, width 80 and page 1, the left part takes 16 columns and the right 7,
// leaving 57 for the title. When the two parts fill the width, the title is dropped and the line
// may exceed it.
std::string stampLine(int width, int page) {
  Stamp stamp = now();
  std::string left = "DATA " + eval::dtoc(stamp.date) + " ";
  std::string right = " Str. " + std::to_string(page);
  int middle = width - static_cast<int>(left.size() + right.size());
  return left + centred(moduleTitle(), middle) + right;
}

// The 38 columns are the firm cell of 35 and three bars, so width 80 leaves 42 for the title. At
// width 38 or less the title vanishes and the line is 38 long.
std::string titleBoxLine(const std::string& title, const std::string& firm, int width) {
  return "|" + centred(title, width - 38) + "|" + centred(firm, 35) + "|";
}

namespace {

void line(const std::string& text) { reportLine(text); }

}  // namespace

// No page end is tested here; a body calls SPR_STRONY before writing when a line may not fit.
void reportLine(const std::string& text) {
  int lw = vars::LW();
  WINDEVPOS(lw, 0);
  WINDEVOUT(Value(text));
  vars::setLW(lw + 1);
}

void N_POCZ(int width, const std::string& t1, const std::string& t2, const std::string& t3) {
  // Widens the page so that the first title is never cut: a title of 60 characters needs at least
  // 98 columns. The other titles and the filter lines do not widen it and may be cut.
  width = std::max(width, static_cast<int>(t1.size()) + 38);
  line(PRNWIDTH(width) + stampLine(width, vars::LS()));
  if (vars::LS() == 1) {
    line(std::string(std::size_t(width), '='));
    std::vector<std::string> titles;
    std::vector<std::string> filters = filterLines();
    // With filter lines, empty titles are dropped so that the filters follow directly, and the
    // list is padded to three rows for the firm lines. One title and one filter give title,
    // filter, blank. Without filters the three titles keep their places, blanks included.
    if (!filters.empty()) {
      for (const std::string* t : {&t1, &t2, &t3})
        if (!t->empty()) titles.push_back(*t);
      titles.insert(titles.end(), filters.begin(), filters.end());
      while (titles.size() < 3) titles.emplace_back();
    } else {
      titles = {t1, t2, t3};
    }
    for (std::size_t i = 0; i < titles.size(); ++i) {
      std::string firm = i < 3 ? text::trim(firmLine(static_cast<int>(i) + 1)) : std::string();
      line(titleBoxLine(titles[i], firm, width));
    }
  }
  line(std::string(std::size_t(width), '-'));
}

void KONDR(const Value& completed) {
  if (exists("NIEDRUKKOM")) return;
  int lw = vars::LW() + 1;
  vars::setLW(lw);
  WINDEVPOS(lw, 0);
  // Just a logical false marks the printout as interrupted; a value of another type gets the
  // normal ending.
  if (completed.isLogical() && !completed.logical()) {
    WINDEVOUT(Value("***** WYDRUK PRZERWANY !!! *****"));
    return;
  }
  Stamp stamp = now();
  WINDEVOUT(Value("KONIEC ZESTAWIENIA   DATA: " + eval::dtoc(stamp.date) + " GODZ:" + stamp.time +
                  "  WYKONAŁ: "_cp + text::trim(userName())));
}

// ---------------------------------------------------------------------------
// The default record loop.

void WYDRUKUJ(const std::string& scope, const std::string& document) {
  // The cargo is copied on entry and put back on every way out, exceptions included, so changes
  // made by callbacks do not reach the next output.
  os::ScopeGuard cargoBack([saved = t_printCargo] { t_printCargo = saved; });
  if (!POCZDR()) return;
  if (Value pocz = var("POCZWYDR"); pocz.isText()) {
    Args none;
    callback(pocz.text(), none);
  }
  // When the document cannot be started, no callback of the loop runs and no closing line is
  // written.
  if (!STARTPRINTDOC(document)) {
    PrinterPtr p = currentPrinter();
    setDevice(Device::Screen);
    ui::alert("Błąd podczas próby przygotowania do wydruku drukarki:;"_cp + currentPrinterName() +
              (p && !p->failure().empty() ? ";" + p->failure() : std::string()));
    return;
  }
  bool interrupted = false;
  // The result of ENDPRINTDOC is computed before the guard is destroyed, so the document ends
  // while the printer is still the device, and the switch to the screen comes after.
  auto finish = [&](bool completed) {
    // The device goes back to the screen and the document is ended whatever the
    // end line meets.
    os::ScopeGuard back([] {
      setDevice(Device::Screen);
      flushPrintFile();
    });
    bool ended = true;
    try {
      KONDR(Value(completed));
    } catch (...) {
      ended = ENDPRINTDOC();
      throw;
    }
    return ENDPRINTDOC() && ended;
  };
  try {
    std::string code = vars::NZ();
    {
      Args a;
      a.pushRef(&t_printCargo);
      callback("WGLO" + code, a);
    }
    {
      // The first heading gets NIL in the three places where SPR_STRONY later passes LP, LS and
      // LW, which lets a callback tell the two calls apart.
      Args a{Value(), Value(), Value()};
      a.pushRef(&t_printCargo);
      callback("WNAG" + code, a);
    }
    xbase::Workspace& ws = xbase::workspace();
    xbase::Area* area = ws.used(ws.current()) ? &ws.area() : nullptr;
    eval::ExprPtr key;
    // A scope takes effect just with an active order. Without one no key is compiled, and the loop
    // runs from the current record to the end of the table.
    if (area && !scope.empty() && area->order() > 0) {
      area->seek(Value(scope), true);
      key = eval::compile(area->orderKey());
    }
    // Compares the start of the key: scope "AB" accepts "AB01" and stops at "AC01". A key that is
    // not text ends the loop.
    auto inScope = [&] {
      if (!key) return true;
      Value k = key->eval();
      return k.isText() && k.text().compare(0, scope.size(), scope) == 0;
    };
    Value skipper = var("SKIPWYDR");
    bool console = con::isOpen();
    // The loop's own variables and callback, looked up once.
    Value* lp = eval::varRef("LP");
    Value* lw = eval::varRef("LW");
    std::string lineFn = "WLIN" + code;
    bool hasLine = data::canCallByText(lineFn);
    // One scan of the records: a shared table's header and index are read once
    // per buffer of records, not once per record.
    std::optional<xbase::Area::Scan> scan;
    if (area) scan.emplace(*area);
    while (area && !area->eof() && inScope()) {
      // The key is looked at first and taken from the queue just when it is Esc, so other keys
      // stay for later and the Esc does not answer the prompt. Only the second option interrupts;
      // leaving the prompt goes on printing.
      if (console && con::nextKey() == con::K_ESC) {
        con::inkey();
        if (ui::alert("Wciśnięto klawisz ESC;Przerwać wydruk ?"_cp, {"Nie", "Tak"}) == 2) {
          interrupted = true;
          break;
        }
      }
      // LP is raised before the page check, so a heading printed by that check already receives
      // the number of the record about to be written.
      if (lp && lp->isNumber()) *lp = Value(lp->number() + 1, -1, 0);
      else vars::setLP(vars::LP() + 1);
      if (!SPR_STRONY(0, lw && lw->isNumber() ? static_cast<int>(lw->number()) : vars::LW())) {
        interrupted = true;
        break;
      }
      if (hasLine) {
        Args a;
        a.pushRef(&t_printCargo);
        data::callByText(lineFn, a);
      }
      // With SKIPWYDR set, the named function is responsible for moving the record pointer. If it
      // does not move, the same record is printed again.
      if (skipper.isText()) {
        Args none;
        callback(skipper.text(), none);
      } else {
        area->skip(1);
      }
    }
    // The scan ends before the closing callbacks, so they work on the area outside its buffered
    // reading.
    scan.reset();
    if (!interrupted) {
      // The end of the report also needs a line on the page. If paper is refused here, WKON and
      // KONWYDR are skipped and the ending says interrupted. WKON is called just for a cargo that
      // is not empty.
      if (SPR_STRONY(0)) {
        if (!t_printCargo.empty()) {
          Args a;
          a.pushRef(&t_printCargo);
          callback("WKON" + code, a);
        }
        callHook("KONWYDR");
      } else {
        interrupted = true;
      }
    }
  } catch (...) {
    // The printout is closed as interrupted whatever the body raised; a second
    // failure of the device while closing does not hide the first.
    try {
      finish(false);
    } catch (...) {
    }
    throw;
  }
  // A failure to end the document is raised as an error, after the guard has already returned the
  // device to the screen.
  if (!finish(!interrupted)) {
    PrinterPtr p = currentPrinter();
    eval::raise(eval::EG_PRINT, "Błąd zapisu do drukarki: "_cp + (p ? p->failure() : std::string()), "WYDRUKUJ");
  }
}

void WYDRUK0(const Value& ident) {
  // The code is read before the private variables are declared, because the new ZBS hides the
  // caller's. The declarations give every output fresh counters and end with the scope. ENDWYDR is
  // not called when the start was cancelled or the body threw.
  std::string code = reportCode();
  eval::PrivateScope scope;
  scope.declare("T", Value("D"));
  scope.declare("LW", Value(1));
  scope.declare("LS", Value(1));
  scope.declare("LP", Value(0));
  scope.declare("NZ", Value(code));
  scope.declare("ZBS", Value(code));
  scope.declare("TWYB", Value(" "));
  if (!startOutput()) return;
  if (!runBody("CZYM_DRUK", Args{ident})) WYDRUKUJ("", ident.isText() ? ident.text() : std::string());
  callHook("ENDWYDR");
}

// ---------------------------------------------------------------------------
// The dispatcher.

std::vector<MenuEntry> destinationMenu(bool withExport, const std::string& exportLabel) {
  // An entry is hidden by the mere existence of its variable, whatever the value: czy_druk removes
  // three entries and czy_excel two.
  std::vector<MenuEntry> m;
  if (!exists("czy_ekr")) m.push_back({DEST_SCREEN, "Ekran"});
  if (!exists("czy_druk")) m.push_back({DEST_PRINTER, "Drukarka"});
  if (!exists("czy_zb")) m.push_back({DEST_FILE, "Zbiór"_cp});
  if (!exists("czy_xml")) m.push_back({DEST_XML, "Zbiór XML"_cp});
  if (!exists("czy_excel")) m.push_back({DEST_CSV, "Zbiór CSV"_cp});
  if (!exists("czy_excel")) m.push_back({DEST_EXCEL, "Excel"});
  if (!exists("czy_druk")) m.push_back({DEST_PRINTERS, "Drukarki..."});
  if (!exists("czy_druk")) m.push_back({DEST_ADJUST, "Dostosowanie..."});
  if (withExport) m.push_back({DEST_EXPORT, exportLabel.empty() ? std::string("Eksport") : exportLabel});
  if (!exists("czy_prn") && anyPrintFile()) m.push_back({DEST_MANAGER, "Obsługa zbiorów wydrukowych"_cp});
  return m;
}

std::string reportKey(const std::string& ident, const std::source_location& where) {
  std::string key = ident;
  std::vector<eval::ProcEntry> stack = eval::procStack();
  std::size_t from = 0;
  for (std::size_t i = 0; i < stack.size(); ++i)
    if (stack[i].name == "WYDRUK") from = i + 1;
  bool first = true;
  for (std::size_t i = from; i < stack.size(); ++i) {
    int lineNo = stack[i].line;
    if (first && lineNo == 0) lineNo = static_cast<int>(where.line());
    key += stack[i].name + "-" + std::to_string(lineNo) + "-";
    first = false;
  }
  if (first) {
    // A call from C++ with no named caller on the stack: the call site itself.
    std::string file = fs::path(where.file_name()).stem().string();
    key += eval::upper(file) + "-" + std::to_string(where.line()) + "-";
  }
  if (!key.empty() && key.back() == '-') key.pop_back();
  return key;
}

namespace {

// The end-of-file state is kept beside the record number because it is restored by a different
// movement.
struct SavedArea {
  int area = 0;
  bool used = false;
  int order = 0;
  xbase::Expression filter;
  uint32_t recno = 0;
  bool eof = false;
};

SavedArea saveArea() {
  SavedArea s;
  xbase::Workspace& ws = xbase::workspace();
  s.area = ws.current();
  s.used = ws.used(s.area);
  if (!s.used) return s;
  xbase::Area& a = ws.area();
  s.order = a.order();
  s.filter = a.filter();
  s.recno = a.recno();
  s.eof = a.eof();
  return s;
}

// Order and filter go back before the record pointer, since the moves to the bottom and past it
// depend on both. If the table has been closed meanwhile, only the area is selected.
void restoreArea(const SavedArea& s) {
  xbase::Workspace& ws = xbase::workspace();
  ws.select(s.area);
  if (!s.used || !ws.used(s.area)) return;
  xbase::Area& a = ws.area();
  a.setOrder(s.order);
  // The filter goes back as it was compiled: one joined from typed values cannot
  // be rebuilt from its text.
  if (s.filter) a.setFilter(s.filter);
  else a.clearFilter();
  if (s.eof) {
    a.goBottom();
    a.skip(1);
  } else {
    a.goTo(s.recno);
  }
}

}  // namespace

bool WYDRUK(const Value& exportBlock, const std::string& exportLabel, const Value& ident, Value* memory,
            const std::source_location& where) {
  std::string id = ident.isText() ? ident.text() : std::string();
  // The printer chosen, the print target saved and every pass of the menu belong to
  // this output: another window's output waits until this one is done.
  OutputLock lock(outputMutex());
  SavedArea area = saveArea();
  int maxR = con::maxRow(), maxC = con::maxCol();
  std::string screen = con::saveScreen(0, 0, maxR, maxC);
  PrintTarget target = printTarget();

  std::string key = reportKey(id, where);
  std::optional<PrinterDef> reportPrinter;
  bool chosen = false;
  {
    Value remembered;
    // With no remembered printer the choice stays open, and the user is asked when printing is
    // first requested.
    if (readReportPrinter(key, remembered) && remembered.isArray() && !remembered.array()->items.empty()) {
      reportPrinter = definitionFrom(remembered);
      setCurrentDefinition(*reportPrinter);
      setCurrentPrinterName(reportPrinter->device);
      targetPrinter(*reportPrinter);
      chosen = true;
    }
  }
  bool result = true, firstPass = true;
  int lastCode = 0;
  for (;;) {
    // Built again on every pass: a print file written by the last output brings
    // the manager into the menu.
    std::vector<MenuEntry> menu = destinationMenu(exportBlock.isBlock(), exportLabel);
    int code = 0;
    bool preset = false;
    if (memory && memory->isArray() && memory->array()->items.size() == 2) {
      const Value& c = memory->array()->items[0];
      int want = c.isNumber() ? static_cast<int>(c.number()) : 0;
      // A remembered destination is used just when this request's menu still offers it; otherwise
      // the menu is shown. {10, printer} goes straight to XML. Such a pass cannot repeat, because
      // these codes leave the loop after one output.
      if ((want == 2 || want == 10 || want == 12 || want == 13) &&
          std::any_of(menu.begin(), menu.end(), [&](const MenuEntry& e) { return e.code == want; })) {
        code = want;
        preset = true;
        // If the remembered printer cannot be set, the choice stays as it was, and without one the
        // user is asked below.
        if (code == DEST_PRINTER && PRNSSETPRN(memory->array()->items[1])) chosen = true;
      }
    }
    if (!preset) {
      ui::AlertRequest q;
      q.text = currentPrinterName();
      std::vector<Value> items;
      for (const MenuEntry& e : menu) items.emplace_back(e.text);
      q.options = Value::array(std::move(items));
      // The focus returns to the destination used last, found by code because its position can
      // shift as the menu is rebuilt.
      int focus = 1;
      for (std::size_t i = 0; i < menu.size(); ++i)
        if (menu[i].code == lastCode) focus = static_cast<int>(i) + 1;
      q.deflt = Value(focus);
      int k = ui::alertBox(q);
      if (k <= 0) {
        if (firstPass) result = false;
        break;
      }
      code = menu[std::size_t(k - 1)].code;
      lastCode = code;
    }
    firstPass = false;

    // Cancelling this choice leaves no printer chosen, and the print branch below then does
    // nothing.
    if (code == DEST_PRINTER && !chosen) {
      if (PRNSCHOICE() > 0) chosen = true;
    }
    if (code == DEST_PRINTERS) {
      int k = ui::alert(currentPrinterName(), {"Wybór drukarki"_cp, "Zmiana właściwości"_cp});
      if (k == 1 && PRNSLIST(true, false, false) > 0) chosen = true;
      if (k == 2) {
        WINPRNSETPARAM(0, currentPrinterName());
      }
    } else if (code == DEST_FILE) {
      // The definition is copied before the file is chosen, so its name can be put back after the
      // output, together with the target saved on entry.
      PrinterDef def = currentDefinition();
      bool openIt = ISPRNDEVICE(currentPrinterName()) > 0 && def.type != PRN_PDF;
      if (openIt) WININITPRN(id);
      if (PRNSETOUTFILE()) {
        WINENDPRN();
        {
          // The print file takes its name only whole, and not at all when the
          // report has nothing to print.
          PrintFileHold hold;
          NoDataWatch empty;
          WYDRUK0(ident);
          if (!hold.release(!empty.seen()))
            ui::alert("Błąd zapisu do zbioru: "_cp + printFile());
        }
        PRNCONFGET(1, Value(def.name), true);
        restorePrintTarget(target);
      } else {
        // The name was refused: the printer opened for its page size is closed too.
        WINENDPRN();
      }
    } else if (code == DEST_PRINTER) {
      // The printer is not opened unless one has been chosen.
      if (chosen && WININITPRN(id)) {
        PRNCONFGET(17, Value(true), true);
        // The guard closes the printer on every way out, and on the normal path after release has
        // placed or dropped the file.
        os::ScopeGuard close([] { WINENDPRN(); });
        // A printer writing a file (the virtual printer) puts it in place when
        // the output ends, and not at all when it had nothing to print.
        PrinterPtr printer = currentPrinter();
        if (printer) printer->hold();
        NoDataWatch empty;
        WYDRUK0(ident);
        if (printer && !printer->release(!empty.seen()))
          ui::alert("Błąd zapisu do zbioru: "_cp + printer->failure());
      }
    } else if (code == DEST_SCREEN) {
      EKRAN0();
    } else if (code == DEST_MANAGER) {
      PRNVIEWPRN("*.PRN");
    } else if (code == DEST_EXPORT) {
      eval::evalValue(exportBlock);
    } else if (code == DEST_EXCEL || code == DEST_XML || code == DEST_CSV || code == DEST_PDF) {
      if (code == DEST_EXCEL) PRNTOEXCEL(ident);
      else if (code == DEST_XML) PRNTOXML(ident);
      else if (code == DEST_CSV) PRNTOCSV(ident);
      else PRNTOPDF(ident);
    } else if (code == DEST_ADJUST) {
      int pos = PRNSLIST(true, true, true);
      // The value 999 forgets the printer remembered for this report and returns to the default; a
      // positive one stores the current definition under the report key.
      if (pos == 999) {
        clearReportPrinter(key);
        reportPrinter.reset();
        PRNSGETDEFAULT();
        chosen = false;
      } else if (pos > 0) {
        PrinterDef def = currentDefinition();
        writeReportPrinter(key, definitionValue(def));
        reportPrinter = def;
        chosen = true;
      }
    }
    // A caller that passes memory gets one output per call, and the destination and printer are
    // stored for its next call.
    if (memory && (code == 2 || code == 10 || code == 12 || code == 13)) {
      *memory = Value::array({Value(code), Value(currentPrinterName())});
      break;
    }
    con::restScreen(0, 0, maxR, maxC, screen);
    // Puts back an index state the output left pending, so the next pass starts from the same
    // order.
    KTOREIND(true);
    PRNCONFGET(17, Value(false), true);
    if (code != DEST_PRINTERS && code != DEST_ADJUST) {
      // The printer chosen for one output does not stay; the one remembered for
      // this report does.
      if (reportPrinter) {
        setCurrentDefinition(*reportPrinter);
        setCurrentPrinterName(reportPrinter->device);
        targetPrinter(*reportPrinter);
      } else {
        PRNSGETDEFAULT();
        chosen = false;
      }
    }
  }
  PRNSGETDEFAULT();
  // Filter lines last for one call of WYDRUK, through all its outputs, and are cleared so that the
  // next report does not inherit them.
  JAKIFILTR(Value(false));
  restoreArea(area);
  return result;
}

}  // namespace zux::output
