#include "output/forms.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "data/by_name.hpp"
#include "data/open.hpp"
#include "output/dispatcher.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "output/textout.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/errorsys.hpp"
#include "session/datasets.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::output {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace {

constexpr int kLineArea = 10;
// The hooks a caller may define: before the printout, and the text of a special field.
constexpr const char* kBeforeHook = "W_FORM1";
constexpr const char* kSpecialHook = "LSPEC";

std::string& documentName() {
  static std::string name;
  return name;
}

// "\RV\INSTAL\wenip" -> "\RV\INSTAL\", "wenip".
std::pair<std::string, std::string> splitForm(const std::string& form) {
  std::string f = text::trim(form);
  std::size_t cut = f.find_last_of("\\/:");
  if (cut == std::string::npos) return {"", f};
  return {f.substr(0, cut + 1), f.substr(cut + 1)};
}

std::vector<std::string> splitList(const std::string& s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at; (at = s.find('\x01', from)) != std::string::npos; from = at + 1) out.push_back(s.substr(from, at - from));
  if (from < s.size()) out.push_back(s.substr(from));
  return out;
}

int threeDigits(const std::string& s, std::size_t i) {
  if (s.size() < 3 * i + 3) return 0;
  return static_cast<int>(eval::val(s.substr(3 * i, 3)).number());
}

std::string textVar(const char* name) {
  std::optional<Value> v = eval::varValue(name);
  return v && v->isText() ? v->text() : std::string();
}
int numVar(const char* name, int fallback) {
  std::optional<Value> v = eval::varValue(name);
  return v && v->isNumber() ? static_cast<int>(v->number()) : fallback;
}

struct Field {
  std::string expr, picture, kind;
  int row = 0, col = 0;
};

// The compiled field expressions, kept across printouts (the letters of a run
// fill one head many times).
eval::BlockPtr compiled(const std::string& expr, bool* bad) {
  thread_local std::map<std::string, eval::BlockPtr> cache;
  if (auto it = cache.find(expr); it != cache.end()) {
    *bad = it->second == nullptr;
    return it->second;
  }
  eval::BlockPtr b;
  bool failed = false;
  eval::guarded(
      [&] {
        b = eval::compileBlock(expr);
        return Value();
      },
      &failed);
  if (failed) b = nullptr;
  if (cache.size() > 4096) cache.clear();
  cache[expr] = b;
  *bad = b == nullptr;
  return b;
}

// A form read: its variables declared in the caller's scope, its fields split.
struct Form {
  std::string folder, name;
  std::vector<Field> fields;
  int width = 0;

  std::string memFile() const { return folder + "{" + name + ".mem"; }

  // The .mem file over the defaults; false when it is missing or unreadable.
  bool loadVariables(eval::PrivateScope& scope) {
    if (!data::dataFileExists(memFile())) return false;
    auto entries = eval::readMemFile(data::dataFilePath(memFile()));
    if (!entries) return false;
    declareVariables(scope, *entries);
    return true;
  }

  void declareVariables(eval::PrivateScope& scope, const std::vector<eval::MemEntry>& entries) {
    for (const char* n : {"F_ZMMAX", "F_ZM", "F_PI", "F_WI", "F_KO", "F_DR", "F_ZB1", "F_ZB2", "F_ZB3", "F_ZB4",
                          "F_IND1", "F_IND2", "F_IND3", "F_IND4", "F_KREL1", "F_KREL2", "F_KREL3", "F_REL1",
                          "F_REL2", "F_REL3"})
      scope.declare(n, Value(""));
    scope.declare("F_MAR", Value(0));
    scope.declare("F_WYS", Value(0));
    scope.declare("F_LW", Value(PRNCONFGET(3, Value(), false).isNumber() ? PRNCONFGET(3, Value(), false) : Value(66)));
    for (const auto& e : entries) scope.declare(eval::upper(e.name), e.value);
    if (std::optional<Value> w = eval::varValue("P_WYSUW"); w && w->isNumber()) eval::varSet("F_WYS", *w);
    int n = static_cast<int>(eval::val(textVar("F_ZMMAX")).number());
    std::vector<std::string> exprs = splitList(textVar("F_ZM")), pictures = splitList(textVar("F_PI"));
    std::string rows = textVar("F_WI"), cols = textVar("F_KO"), kinds = textVar("F_DR");
    for (int i = 0; i < n; ++i) {
      Field f;
      std::size_t k = static_cast<std::size_t>(i);
      f.expr = k < exprs.size() ? exprs[k] : std::string();
      f.picture = k < pictures.size() ? pictures[k] : std::string();
      f.row = threeDigits(rows, k);
      f.col = threeDigits(cols, k);
      f.kind = kinds.size() >= 3 * k + 3 ? kinds.substr(3 * k, 3) : std::string("   ");
      // A picture that is an expression giving text is its value.
      if (!text::trim(f.picture).empty()) {
        bool bad = false;
        if (eval::BlockPtr b = compiled(f.picture, &bad)) {
          Value v;
          if (session::ERREXECUTE(v, Value(b)).isNil() && v.isText()) f.picture = v.text();
        }
      }
      fields.push_back(std::move(f));
    }
  }

  // Steps 1-2 of a line: its text with the fields of its record, cut to the width.
  std::string fill(const std::string& linia, int recno, int callerArea, bool* emp) {
    std::string line = linia;
    line.resize(static_cast<std::size_t>(width), ' ');
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Field& f = fields[i];
      if (f.row != recno) continue;
      if (f.kind == "EMP") *emp = true;
      std::string value;
      {
        xbase::AreaScope in(callerArea);
        if (f.kind == "SPE") {
          int nr = numVar("NR_SP", 0) + 1;
          eval::varSet("NR_SP", Value(nr));
          if (data::canCallByText(kSpecialHook)) {
            Value v = data::callByText(kSpecialHook, Args{Value(recno), Value(static_cast<int>(i) + 1), Value(nr)})
                          .value_or(Value(""));
            value = v.isText() ? v.text() : std::string();
          }
        } else if (!text::trim(f.expr).empty()) {
          bool bad = false;
          eval::BlockPtr b = compiled(f.expr, &bad);
          Value result;
          Value err = b ? session::ERREXECUTE(result, Value(b)) : Value(true);
          value = err.isNil() ? eval::transform(result, f.picture) : eval::transform(Value(f.expr), f.picture);
        }
      }
      std::size_t pos = f.col > 0 ? static_cast<std::size_t>(f.col - 1) : 0;
      if (pos >= line.size()) continue;
      line.replace(pos, std::min(value.size(), line.size() - pos), value.substr(0, line.size() - pos));
    }
    return line;
  }
};

// Opens a table shared in `area` (with its index when given); while another
// program holds it, asks whether to try again.
bool openShared(int area, const std::string& file, const std::string& alias, const std::string& index = {}) {
  std::string path = data::dataFilePath(file + ".dbf");
  for (;;) {
    bool failed = false;
    eval::guarded(
        [&] {
          xbase::workspace().select(area);
          xbase::UseOptions o;
          o.alias = alias;
          o.share = xbase::Share::Shared;
          xbase::Area& a = xbase::workspace().use(path, o);
          if (!index.empty()) a.addIndex(data::dataFilePath(index + ".ntx"));
          return Value();
        },
        &failed);
    if (!failed) return true;
    if (xbase::workspace().used(area)) xbase::workspace().close(area);
    if (ui::alert("Brak dostępu do zbioru "_cp + file + ".;Próbować ponownie ?"_cp, {"Tak", "Nie"}) != 1) return false;
  }
}

// The text of a code entry of ZNAKI, with its number.
std::pair<int, std::string> codeOf(const std::string& spec) {
  auto b = [&](std::size_t k) { return k < spec.size() ? static_cast<unsigned char>(spec[k]) : 0u; };
  if (b(0) == 0xA0 && b(1) == 0xA0) return {static_cast<int>(b(2)), PRNPARGET(static_cast<int>(b(2)))};
  int n = static_cast<int>(b(0));
  std::string code = PRNPARGET(n);
  if (code.empty()) return {n, code};
  code += spec.substr(std::min<std::size_t>(1, spec.size()));
  // A token carries its argument within its eight characters.
  if (code.rfind("~~", 0) == 0 && code.size() < kTokenSize) code.resize(kTokenSize, ' ');
  return {n, code};
}

int fieldLinesArea() { return kLineArea; }

// The line table as FORM_IN in area 10, the caller's area current again.
bool openLines(const Form& f) {
  int caller = xbase::workspace().current();
  bool ok = KORZDBF(f.folder + "{" + f.name, "FORM_IN");
  xbase::workspace().select(caller);
  return ok;
}

void closeLines() {
  int caller = xbase::workspace().current();
  xbase::workspace().select(fieldLinesArea());
  xbase::workspace().close();
  xbase::workspace().select(caller);
}

int widthOf(xbase::Area& a) {
  int pos = a.fieldPos("LINIA");
  return pos ? a.structure()[static_cast<std::size_t>(pos - 1)].width : 0;
}

std::string fieldText(xbase::Area& a, const char* name) {
  Value v = a.get(name);
  return v.isText() ? v.text() : std::string();
}

// The firm's full-name lines of the data set (descriptor elements 16-20, 25, 26).
void declareFirmLines(eval::PrivateScope& scope) {
  static const std::pair<const char*, int> kLines[] = {{"MEMUZYTA", 16}, {"MEMUZYTB", 17}, {"MEMUZYTC", 18},
                                                       {"MEMUZYTD", 19}, {"MEMUZYTE", 20}, {"MEMUZYTF", 25},
                                                       {"MEMUZYTG", 26}};
  for (auto [name, element] : kLines) {
    Value v = session::SETDRVRPAR(element);
    scope.declare(name, v.isText() ? v : Value(""));
  }
}

// The printing of the form's lines: false when interrupted.
bool printLines(Form& f, xbase::Area& lines, xbase::Area* pictures, int callerArea, const PrinterDef& def) {
  eval::varSet("LW", Value(1));
  eval::varSet("LS", Value(1));
  eval::varSet("LP", Value(0));
  eval::varSet("NR_SP", Value(0));
  PrinterPtr obj = currentPrinter();
  bool throughObject = obj && eval::lower(text::trim(def.name)) == eval::lower(text::trim(def.device));
  // The queue is asked before the document starts: a question to the spool in
  // the middle of a document's stream would break it.
  if (!PRNREADY(def.device)) return false;
  if (throughObject) {
    PRNCONFGET(17, Value(true), true);
    obj->StartDoc(documentName().empty() ? std::string("Formularze") : documentName());
  }
  if (!PAPIER()) return false;
  KOMESC();
  setDevice(Device::Printer);
  FORMDEVOUT(PRNPARGET(3));
  WINSETPRC(0, 0);
  if (obj && pictures) {
    for (pictures->goTop(); !pictures->eof(); pictures->skip(1))
      obj->SetImage(text::trim(fieldText(*pictures, "PATHF")), pictures->get("LEFT").number(),
                    pictures->get("TOP").number(), pictures->get("WIDTH_CH").number(),
                    pictures->get("HEIGHT_CH").number(), pictures->get("UNDER_TXT").logical());
  }
  int pageLength = numVar("F_LW", 66), margin = numVar("F_MAR", 0);
  auto pageStart = [&] {
    Value r = WINPROW();
    eval::varSet("LW", Value((r.isNumber() ? static_cast<int>(r.number()) : 0) + 1 + numVar("F_WYS", 0)));
  };
  pageStart();
  bool interrupted = false;
  for (lines.goTop(); !lines.eof(); lines.skip(1)) {
    if (con::nextKey() == con::K_ESC) {
      con::inkey();
      if (ui::alert("Wciśnięto klawisz ESC;Przerwać wydruk ?"_cp, {"Nie", "Tak"}) == 2) {
        interrupted = true;
        break;
      }
    }
    if (numVar("LW", 1) > pageLength + 1) {
      FORMDEVOUT(PRNPARGET(6));
      WINSETPRC(0, 0);
      eval::varSet("LW", Value(1));
      eval::varSet("LS", Value(numVar("LS", 1) + 1));
      setDevice(Device::Screen);
      bool paper = PAPIER();
      if (paper) KOMESC();
      setDevice(Device::Printer);
      if (!paper) {
        interrupted = true;
        break;
      }
      pageStart();
    }
    // One line (WLINFR).
    bool emp = false;
    int recno = static_cast<int>(lines.recno());
    std::string line = f.fill(fieldText(lines, "LINIA"), recno, callerArea, &emp);
    std::string codes = fieldText(lines, "ZNAKI");
    std::size_t shift = 0;
    for (std::size_t k = 0; k < 6 && codes.size() >= 7 * k + 7; ++k) {
      std::string entry = codes.substr(7 * k, 7);
      int col = static_cast<int>(eval::val(entry.substr(0, 3)).number());
      if (col == 0) break;
      auto [n, code] = codeOf(entry.substr(3));
      if (n == 6) {
        eval::varSet("LW", Value(pageLength));
        continue;
      }
      std::size_t at = static_cast<std::size_t>(col - 1) + shift;
      if (line.size() < at) line.resize(at, ' ');
      line.insert(at, code);
      shift += code.size();
    }
    line = text::rtrim(line);
    int lw = numVar("LW", 1);
    if (!line.empty()) {
      WINDEVPOS(lw, margin);
      FORMDEVOUT(line);
    }
    if (!(line.empty() && emp)) eval::varSet("LW", Value(lw + 1));
  }
  FORMDEVOUT(PRNPARGET(4) + PRNPARGET(5));
  setDevice(Device::Screen);
  ui::KOMENT("");
  if (throughObject) {
    if (PrinterPtr p = currentPrinter()) p->EndDoc();
    PRNCONFGET(17, Value(false), true);
  }
  if (interrupted) {
    if (Value* u = eval::varRef("UCIECZKA")) *u = Value(true);
  }
  return !interrupted;
}

}  // namespace

std::string NAMEFOR(const std::optional<std::string>& name) {
  std::string old = documentName();
  if (name) documentName() = text::trim(*name).empty() ? std::string("Formularze") : *name;
  return old;
}

void ZERF_ZM() {
  for (const char* n : {"F_ZMMAX", "F_ZM", "F_PI", "F_WI", "F_KO", "F_DR"}) eval::varSet(n, Value(""));
}

bool KORZDBF(const std::string& file, const std::string& alias) { return openShared(kLineArea, file, alias); }

namespace {

// A form's files as read for its letter heads: the .mem variables and the lines.
// The heads of a run of letters read one form many times; it is read again once
// either file has changed (a stamp too fresh to tell two writes apart is not
// trusted).
struct FormFiles {
  os::FileStamp mem, table;
  std::vector<eval::MemEntry> entries;
  std::vector<std::pair<int, std::string>> lines;  // record number, LINIA
  int width = 0;
};

struct FormCache {
  std::mutex m;
  std::map<std::string, std::shared_ptr<const FormFiles>> forms;  // by the .mem file's path
};
FormCache& formCache() {
  static FormCache c;
  return c;
}

std::shared_ptr<const FormFiles> cachedForm(const std::string& key, const os::FileStamp& mem,
                                            const os::FileStamp& table) {
  FormCache& c = formCache();
  std::lock_guard<std::mutex> lock(c.m);
  auto it = c.forms.find(key);
  if (it == c.forms.end()) return nullptr;
  const FormFiles& f = *it->second;
  return f.mem == mem && f.table == table && f.mem.settled && f.table.settled ? it->second : nullptr;
}

void keepForm(const std::string& key, std::shared_ptr<const FormFiles> files) {
  FormCache& c = formCache();
  std::lock_guard<std::mutex> lock(c.m);
  if (c.forms.size() > 64) c.forms.clear();
  c.forms[key] = std::move(files);
}

}  // namespace

std::vector<std::string> GETDEFHEADER(const std::string& form) {
  Form f;
  std::tie(f.folder, f.name) = splitForm(form);
  eval::PrivateScope scope;
  declareFirmLines(scope);
  scope.declare("NR_SP", Value(0));
  const std::string memPath = data::dataFileExists(f.memFile()) ? data::dataFilePath(f.memFile()) : std::string();
  const std::string tablePath = data::dataFilePath(f.folder + "{" + f.name + ".dbf");
  const os::FileStamp memStamp = os::fileStamp(memPath), tableStamp = os::fileStamp(tablePath);
  std::shared_ptr<const FormFiles> files = memPath.empty() ? nullptr : cachedForm(memPath, memStamp, tableStamp);
  if (!files && !memPath.empty()) {
    auto read = std::make_shared<FormFiles>();
    read->mem = memStamp;
    read->table = tableStamp;
    if (auto entries = eval::readMemFile(memPath)) {
      read->entries = std::move(*entries);
      if (!openLines(f)) return {};
      xbase::Area& lines = xbase::workspace().area(kLineArea);
      read->width = widthOf(lines);
      for (lines.goTop(); !lines.eof(); lines.skip(1))
        read->lines.emplace_back(static_cast<int>(lines.recno()), fieldText(lines, "LINIA"));
      closeLines();
      files = read;
      keepForm(memPath, read);
    }
  }
  if (!files) {
    ui::alert("Brak zbioru "_cp + f.memFile() + ".;" + "Dalsze przetwarzanie niemożliwe."_cp);
    return {};
  }
  f.declareVariables(scope, files->entries);
  f.width = files->width;
  int caller = xbase::workspace().current();
  std::vector<std::string> out;
  for (const auto& [recno, linia] : files->lines) {
    bool emp = false;
    out.push_back(text::trim(f.fill(linia, recno, caller, &emp)));
  }
  return out;
}

namespace {

// The form's own tables (the caller's P_USE): F_ZB1 to F_ZB4 with their indexes
// in free work areas from the caller's one on (the caller's table and the line
// table stay where they are), the relations F_KREL1-3 into F_REL1-3 set from the
// first, where `key` is sought. Their areas go to `areas`; false (after the
// message) when one is missing or cannot be opened.
bool openOwnTables(int caller, const Value& key, std::vector<int>& areas) {
  xbase::Workspace& ws = xbase::workspace();
  int next = caller;
  for (const char* n : {"1", "2", "3", "4"}) {
    std::string table = text::trim(textVar(("F_ZB" + std::string(n)).c_str()));
    if (table.empty()) continue;
    std::string index = text::trim(textVar(("F_IND" + std::string(n)).c_str()));
    if (!data::dataFileExists(table + ".DBF") || index.empty() || !data::dataFileExists(index + ".NTX")) {
      ui::alert("Brak zbioru "_cp + table + ".DBF lub " + index + ".NTX.");
      return false;
    }
    while (next == kLineArea || ws.used(next)) ++next;
    if (!openShared(next, table, {}, index)) return false;
    areas.push_back(next++);
  }
  if (areas.empty()) return true;
  xbase::Area& first = ws.area(areas.front());
  bool failed = false;
  eval::guarded(
      [&] {
        xbase::AreaScope in(areas.front());
        for (const char* n : {"1", "2", "3"}) {
          std::string expr = text::trim(textVar(("F_KREL" + std::string(n)).c_str()));
          int child = ws.areaOf(text::trim(textVar(("F_REL" + std::string(n)).c_str())));
          if (!expr.empty() && child) first.setRelation(child, expr);
        }
        if (key.isNil() || !first.seek(key)) first.goTop();
        return Value();
      },
      &failed);
  return !failed;
}

bool sameDefinition(const PrinterDef& a, const PrinterDef& b) { return a.name == b.name && a.device == b.device; }

}  // namespace

void W_FORM(const std::string& form, const Value& key, bool keepPrinter, const std::string& reportName) {
  int caller = xbase::workspace().current();
  Form f;
  std::tie(f.folder, f.name) = splitForm(form);
  // A form that cannot be read is said so in a box before any printer is
  // opened: no file is asked for and none is written.
  if (!data::dataFileExists(f.memFile())) {
    ui::alert("Brak zbioru "_cp + f.folder + "{" + f.name + ".mem!");
    return;
  }
  // 2. The printer.
  PrinterDef def = currentDefinition();
  bool opened = false;
  if (def.type == PRN_PDF) {
    if (!FRMWININITPRN(reportName)) return;
    opened = true;
  } else if (!text::trim(def.device).empty() && eval::lower(text::trim(def.name)) == eval::lower(text::trim(def.device))) {
    if (!FRMWININITPRN()) return;
    opened = true;
  }
  // The output in force now is where the form prints, even when the caller's
  // hook points printing elsewhere; the writer of a PDF has its own print file.
  const PrintTarget target = printTarget();
  const std::string file = printFile();
  auto backToTarget = [&] {
    PrintTarget now = printTarget();
    if (now.file != target.file || now.port != target.port) restorePrintTarget(target);
    if (printFile() != file) setPrintFile(file, true);
  };
  int lineArea = 0, pictureArea = 0;
  std::vector<int> ownAreas;
  // Whatever way the form ends: its tables closed, the output of the current
  // definition in force, the default printer back unless kept, the object closed.
  auto finish = [&] {
    if (lineArea) closeLines();
    if (pictureArea) xbase::workspace().close(pictureArea);
    for (int a : ownAreas) xbase::workspace().close(a);
    xbase::workspace().select(caller);
    PrinterDef now = currentDefinition();
    if (sameDefinition(now, def)) backToTarget();
    else targetPrinter(now);
    if (!keepPrinter) PRNSGETDEFAULT();
    if (opened) WINENDPRN();
  };
  eval::PrivateScope scope;
  try {
    // 3. The variables and the lines.
    declareFirmLines(scope);
    for (const char* n : {"LW", "LS", "LP", "NR_SP"}) scope.declare(n, Value(0));
    scope.declare("NZ", Value("FR"));
    // A form that cannot be loaded prints nothing: a file the printer was to
    // write (the PDF writer's) is dropped.
    auto nothing = [&] {
      if (PrinterPtr p = opened ? currentPrinter() : nullptr) p->release(false);
      finish();
    };
    if (!f.loadVariables(scope)) {
      ui::alert("Brak zbioru "_cp + f.folder + "{" + f.name + ".mem!");
      nothing();
      return;
    }
    if (!openLines(f)) {
      nothing();
      return;
    }
    lineArea = kLineArea;
    xbase::Area& lines = xbase::workspace().area(kLineArea);
    f.width = widthOf(lines);
    // 4. The pictures.
    xbase::Area* pictures = nullptr;
    if (data::dataFileExists(f.folder + "[" + f.name + ".DBF")) {
      data::PrepareFiles files{"[" + f.name + ".dbf", {"[" + f.name + ".ntx"}};
      if (data::TAVOOPEN(248, {}, "PE", &files, f.folder)) {
        pictureArea = xbase::workspace().current();
        pictures = &xbase::workspace().area(pictureArea);
      }
      xbase::workspace().select(caller);
    }
    // 5. The form's own tables: the fields read the first of them; a form that
    // is to bring its tables but names none prints its text alone.
    int fieldArea = caller;
    if (std::optional<Value> use = eval::varValue("P_USE"); use && use->isText()) {
      bool ok = openOwnTables(caller, key, ownAreas);
      xbase::workspace().select(caller);
      if (!ok) {
        nothing();
        return;
      }
      if (ownAreas.empty()) f.fields.clear();
      else fieldArea = ownAreas.front();
    }
    if (data::canCallByText(kBeforeHook)) data::callByText(kBeforeHook);
    // 6. Print.
    backToTarget();
    printLines(f, lines, pictures, fieldArea, def);
  } catch (...) {
    setDevice(Device::Screen);
    finish();
    throw;
  }
  // 7. Close.
  finish();
}

std::string READFORM(const std::string& folder, const std::string& mask) {
  std::string dir = text::trim(folder);
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  std::string real = data::dataFilePath(dir.empty() ? std::string(".") : dir);
  std::vector<std::string> names;
  for (const std::string& n : os::listNoCase(real, mask)) {
    std::size_t dot = n.rfind('.');
    names.push_back(dot == std::string::npos ? n : n.substr(0, dot));
  }
  std::string chosen;
  if (names.empty()) {
    ui::alert("Brak formularza: "_cp + dir + mask);
    return {};
  }
  if (names.size() == 1) {
    chosen = names.front();
  } else {
    int k = ui::alertChoice("Wybierz:", names);
    if (k <= 0) return {};
    chosen = names[static_cast<std::size_t>(k - 1)];
  }
  return chosen.size() > 1 ? chosen.substr(1, 8) : std::string();
}

namespace {

std::string textArg(const Args& a, std::size_t i) { return i < a.size() && a[i].isText() ? a[i].text() : std::string(); }

constexpr eval::FnRow kFormFunctions[] = {
    {"W_FORM",
     [](Args& a) {
       W_FORM(textArg(a, 0), a.size() > 1 ? a[1] : Value(), a.size() > 2 && a[2].isLogical() && a[2].logical(),
              textArg(a, 3));
       return Value();
     }},
    {"GETDEFHEADER",
     [](Args& a) {
       std::vector<Value> out;
       for (std::string& l : GETDEFHEADER(textArg(a, 0))) out.emplace_back(std::move(l));
       return Value::array(std::move(out));
     }},
    {"READFORM", [](Args& a) { return Value(READFORM(textArg(a, 0), textArg(a, 1))); }},
    {"NAMEFOR",
     [](Args& a) {
       return Value(NAMEFOR(a.size() && a[0].isText() ? std::optional<std::string>(a[0].text()) : std::nullopt));
     }},
    {"ZERF_ZM",
     [](Args&) {
       ZERF_ZM();
       return Value();
     }},
    {"KORZDBF", [](Args& a) { return Value(KORZDBF(textArg(a, 0), textArg(a, 1))); }},
    {"WSTOPAFR", [](Args&) { return Value(); }},
};

}  // namespace

void registerFormFunctions() {
  eval::registerFunctions(kFormFunctions);
  for (const char* hook : {kBeforeHook, kSpecialHook})
    if (!data::canCallByText(hook)) eval::registerFunction(hook, [](Args&) { return Value(""); });
}

}  // namespace zux::output
