/*
 * Keeps the list of printer definitions, the printer in force, the open printer object and the
 * print target in one shared state guarded by a recursive mutex. Loading reads the system's queues
 * and the stored definitions, then picks a default; choosing a printer copies its definition into
 * the state, and opening builds the matching device from that copy. The control codes are derived
 * from the definition and the target together, so code that changes either one calls refreshCodes
 * afterwards. Reports then take their codes and widths from that state, or from the printer object
 * while one is printing. A load has to come before a choice, and a choice before an opening.
 */
#include "output/printers.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "output/dodpar.hpp"
#include "output/dotprn.hpp"
#include "output/files.hpp"
#include "output/prnsetup.hpp"
#include "output/pdf.hpp"
#include "output/services.hpp"
#include "output/stdprn.hpp"
#include "output/sink.hpp"
#include "output/textout.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/spool.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::output {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace fs = std::filesystem;
using text::trim;

// ---------------------------------------------------------------------------
// The positional form.

namespace {

Value num(double d) { return Value(d); }
std::string textOf(const Value& v, const std::string& fallback) { return v.isText() ? v.text() : fallback; }
double numOf(const Value& v, double fallback) { return v.isNumber() ? v.number() : fallback; }
bool logOf(const Value& v, bool fallback) { return v.isLogical() ? v.logical() : fallback; }

}  // namespace

// The order here is the numbering that element and setElement expose (position 1 is the name, 22
// the type, 29 the PDF folder) and the stored form that definitionFrom reads back. Moving an entry
// would misread definitions already stored. Fonts that were not given as text go out as an empty
// Value, so a round trip keeps them unset.
Value definitionValue(const PrinterDef& d) {
  return Value::array({Value(d.name), Value(d.driver), num(d.pageLength), num(d.pageWidth), Value(d.autoFeed),
                       Value(d.eject), Value(d.codes), d.unused8, d.unused9, d.unused10, Value(d.device),
                       Value(d.isDefault), d.fontTexts[0] ? Value(d.font) : Value(), num(d.charSet), num(d.fontSize), num(d.cpi),
                       Value(d.printing), num(d.paper), Value(d.landscape), num(d.quality), Value(d.formFont),
                       num(d.type), num(d.margins[0]), num(d.margins[1]), num(d.margins[2]), num(d.margins[3]),
                       d.fontTexts[1] ? Value(d.boldFont) : Value(), d.fontTexts[2] ? Value(d.italicFont) : Value(),
                       Value(d.pdfFolder)});
}

// Accepts arrays of any length and content: a value that is not an array gives the default
// definition, and an element of the wrong type takes the fallback written on its line.
PrinterDef definitionFrom(const Value& v) {
  PrinterDef d;
  if (!v.isArray()) return d;
  std::vector<Value> e = v.array()->items;
  Value full = definitionValue(d);
  // Shorter arrays are filled up with the default definition's elements, so the fixed indexes
  // below stay in range. An array of 22 elements, for example, gets default margins and fonts.
  for (std::size_t i = e.size(); i < std::size_t(kDefinitionSize); ++i) e.push_back(full.array()->items[i]);
  d.name = textOf(e[0], "");
  d.driver = textOf(e[1], "");
  d.pageLength = static_cast<int>(numOf(e[2], 66));
  d.pageWidth = static_cast<int>(numOf(e[3], 80));
  d.autoFeed = logOf(e[4], true);
  d.eject = logOf(e[5], true);
  d.codes = logOf(e[6], true);
  d.unused8 = e[7];
  d.unused9 = e[8];
  d.unused10 = e[9];
  d.device = textOf(e[10], "");
  d.isDefault = logOf(e[11], true);
  // A font that is not text leaves the struct's default name in place; fontTexts below records
  // that it was not given, which definitionValue needs to write it back as empty.
  d.font = textOf(e[12], d.font);
  d.charSet = static_cast<int>(numOf(e[13], 238));
  d.fontSize = numOf(e[14], 14);
  d.cpi = numOf(e[15], 10);
  d.printing = logOf(e[16], false);
  d.paper = static_cast<int>(numOf(e[17], 9));
  d.landscape = logOf(e[18], false);
  d.quality = static_cast<int>(numOf(e[19], 300));
  d.formFont = textOf(e[20], d.formFont);
  d.type = static_cast<int>(numOf(e[21], 0));
  for (int i = 0; i < 4; ++i) d.margins[i] = numOf(e[std::size_t(22 + i)], 0);
  d.boldFont = textOf(e[26], d.boldFont);
  d.italicFont = textOf(e[27], d.italicFont);
  d.pdfFolder = textOf(e[28], "");
  d.fontTexts[0] = e[12].isText();
  d.fontTexts[1] = e[26].isText();
  d.fontTexts[2] = e[27].isText();
  return d;
}

// Positions count from 1. One out of range gives an empty text, not an empty Value.
Value element(const PrinterDef& d, int n) {
  if (n < 1 || n > kDefinitionSize) return Value("");
  return definitionValue(d).array()->items[std::size_t(n - 1)];
}

// Goes through the array form so that the conversion rules of definitionFrom apply. A value of the
// wrong type therefore sets the fallback and does not keep the old value: a text given for
// position 3 makes the page length 66.
void setElement(PrinterDef& d, int n, const Value& v) {
  if (n < 1 || n > kDefinitionSize) return;
  Value a = definitionValue(d);
  a.array()->items[std::size_t(n - 1)] = v;
  d = definitionFrom(a);
}

// ---------------------------------------------------------------------------
// Control codes.

namespace {

// Does not check n; the table covers 0 to 30, and builtInCodes asks for 1 to 30. Positions must
// match those of kTokens.
const std::string& label(int n) {
  static const std::string labels[31] = {
    "", "", "", "", "", "Zmiana wiersza"_cp, "Zmiana strony"_cp, "Gęstość 10 CPI"_cp, "Gęstość 12 CPI"_cp, "Gęstość 17 CPI"_cp,
    "Gęstość 20 CPI"_cp, "Pogrubienie - początek"_cp, "Pogrubienie - koniec"_cp, "Poszerzenie - początek"_cp,
    "Poszerzenie - koniec"_cp, "Podkreślenie - początek"_cp, "Podkreślenie - koniec"_cp, "Kursywa - początek"_cp,
    "Kursywa - koniec"_cp, "Indeks górny - początek"_cp, "Indeks górny - koniec"_cp, "Indeks dolny - początek"_cp,
    "Indeks dolny - koniec"_cp, "Czcionka Courier"_cp, "Czcionka Sanserif"_cp, "Czcionka Orator"_cp, "Jakość Draft"_cp,
    "Wielkość czcionki"_cp, "Kolor czcionki"_cp, "Domyślna wielkość czcionki"_cp, "Domyślny kolor czcionki"_cp};
  return labels[n];
}
// The tokens stand at the same positions as the labels. They are padded with blanks to eight
// characters, except 27 and 28, which are four characters long and carry no padding.
const char* const kTokens[31] = {"",         "",         "",         "",         "",         "~~NL    ", "~~NP    ",
                                 "~~W10   ", "~~W12   ", "~~W17   ", "~~W20   ", "~~BON   ", "~~BOFF  ", "~~DWON  ",
                                 "~~DWOFF ", "~~ULON  ", "~~ULOFF ", "~~ION   ", "~~IOFF  ", "~~SPSON ", "~~SPSOFF",
                                 "~~SBSON ", "~~SBSOFF", "~~CR    ", "~~SNSRF ", "~~ORATOR", "~~DRAFT ", "~~SF",
                                 "~~CF",     "~~DSF   ", "~~DCF   "};

}  // namespace

// The vectors have 31 entries so that a code's number is its index; entry 0 stays empty. Codes 5
// to 30 are listed as selectable.
ControlCodes builtInCodes() {
  ControlCodes c;
  c.values.assign(31, "");
  c.labels.assign(31, "");
  for (int n = 1; n <= 30; ++n) {
    c.values[std::size_t(n)] = kTokens[n];
    c.labels[std::size_t(n)] = label(n);
    if (n >= 5) c.numbers.push_back(n);
  }
  return c;
}

// Printing to a file keeps the labels and the numbers but blanks the formatting codes, so just the
// line and page changes have any text to write.
ControlCodes fileCodes() {
  ControlCodes c = builtInCodes();
  for (int n = 1; n <= 30; ++n) c.values[std::size_t(n)].clear();
  c.values[5] = kFileNewLine;
  c.values[6] = kFileNewPage;
  return c;
}

namespace {

// Commas have no escape or quoting. Empty fields are kept, so "a,,b" gives three fields and a
// trailing comma adds an empty one; the columns would shift otherwise.
std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = line.find(',', start);
    out.push_back(trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string trimAll(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

}  // namespace

// Rows are told apart by their order among the lines that are neither blank nor start with a
// semicolon: first the code numbers, then the labels, then one row per driver.
DriverFile parseDriverFile(const std::string& content) {
  DriverFile f;
  std::istringstream in(content);
  std::string raw;
  int n = 0;
  while (std::getline(in, raw)) {
    std::string line = trimAll(raw);
    if (line.empty() || line[0] == ';') continue;
    std::vector<std::string> fields = splitFields(line);
    ++n;
    if (n == 1) {
      for (const std::string& s : fields)
        if (!s.empty()) f.numbers.push_back(static_cast<int>(eval::val(s).number()));
    } else if (n == 2) {
      f.labels = fields;
    } else {
      // Gives driver rows as many fields as there are code numbers: short rows gain empty fields,
      // longer ones are cut. With no numbers in the first row they become empty, which driverCodes
      // checks for.
      fields.resize(f.numbers.size());
      f.lines.push_back(std::move(fields));
    }
  }
  return f;
}

// Turns a code written as words into the bytes to send: a decimal number up to 255 becomes one
// byte, another word is copied as it is, and the blanks between them vanish. "27 69" gives the two
// bytes 27 and 69, while "300" stays the three digits.
std::string codeValue(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    bool digits = std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The length is tested before std::stoi, so a long run of digits is copied as text and cannot
    // overflow the conversion.
    if (digits && word.size() <= 3 && std::stoi(word) < 256) out += static_cast<char>(std::stoi(word));
    else out += word;
  }
  return out;
}

// The driver is found by the beginning of a row's first field, and the first matching row wins:
// "ABC" also finds "ABC-24". Row order in the file therefore matters when one name begins another.
std::optional<ControlCodes> driverCodes(const DriverFile& f, const std::string& driver) {
  std::string id = trim(driver);
  // An empty name has to stop here, since as a prefix it would match the first row.
  if (id.empty()) return std::nullopt;
  for (const auto& line : f.lines) {
    if (line.empty() || line[0].compare(0, id.size(), id) != 0) continue;
    ControlCodes c;
    c.values.assign(31, "");
    c.labels.assign(31, "");
    c.numbers = f.numbers;
    // Code n sits in field n - 1. The first two fields are kept as text; codeValue would drop
    // their blanks and turn numbers in them into bytes.
    for (std::size_t n = 1; n <= 30 && n <= line.size(); ++n)
      c.values[n] = n <= 2 ? line[n - 1] : codeValue(line[n - 1]);
    for (std::size_t n = 1; n <= 30 && n <= f.labels.size(); ++n) c.labels[n] = f.labels[n - 1];
    return c;
  }
  return std::nullopt;
}

std::string driverFilePath() {
  auto p = os::resolve(installFolder() + "PRINTERS.CFG");
  return p ? *p : std::string();
}

namespace {

// Reads and parses the file at each call, so an edited file takes effect at the next refresh. An
// unreadable file and an unknown driver give the same empty result; WININITPRN tells them apart
// itself.
std::optional<ControlCodes> loadDriver(const std::string& id) {
  std::optional<std::string> text = os::readWholeFile(driverFilePath());
  if (!text) return std::nullopt;
  return driverCodes(parseDriverFile(*text), id);
}

// ---------------------------------------------------------------------------
// State.

struct State {
  std::vector<PrinterDef> list;
  // A working copy, not a reference into the list: opening a page printer writes measured values
  // into it while the list keeps what was stored.
  PrinterDef current;
  // False from a load until a definition is put in force; PRNSLIST needs it to know whether the
  // current values are worth keeping.
  bool haveCurrent = false;
  std::vector<std::string> installed;
  std::string sysDefault;
  std::string currentName;
  PrinterPtr object;
  ControlCodes codes = builtInCodes();
  // True just when the codes came from the driver file, which refreshCodes tries for a dot printer
  // whose target is not a file. PRNGETCODE refuses a dot printer without it.
  bool driverLoaded = false;
  PrintTarget target;
  // Several outputs as one page-printer document: the printer object stays
  // between them (kept here while no output runs).
  bool oneDocument = false;
  std::shared_ptr<Win_StdPrn> kept;
  // The printers are loaded at start and again after the data-set choice: the
  // user is told once per process that there are none, and asked once what to
  // do without a default one (-1: not yet; else the button chosen, 0 none).
  bool toldNoPrinters = false;
  int noDefaultAnswer = -1;
};
// Per process, under outputMutex(): one printer object and one print target.
State& st() {
  static State s;
  return s;
}

std::string upperTrim(const std::string& s) { return eval::upper(trim(s)); }

bool isVirtualName(const std::string& name) { return name.rfind("Drukarka wirtualna", 0) == 0; }

// The codes of the current definition for the current target.
void refreshCodes() {
  State& s = st();
  s.driverLoaded = false;
  if (!s.target.file.empty()) {
    s.codes = fileCodes();
  } else if (s.current.type == PRN_DOT) {
    auto c = loadDriver(s.current.driver);
    s.driverLoaded = c.has_value();
    if (c) {
      s.codes = *c;
    } else {
      s.codes = ControlCodes{};
      s.codes.values.assign(31, "");
      s.codes.labels.assign(31, "");
    }
  } else {
    s.codes = builtInCodes();
  }
}

// The virtual printer has no queue of its own in the system's list, so names that begin with its
// prefix count as installed without a search.
bool installedName(const std::string& device) {
  if (isVirtualName(device)) return true;
  for (const std::string& n : st().installed)
    if (n == device) return true;
  return false;
}

}  // namespace

// Recursive because the functions here call one another while holding it: PRNGETCONFIG calls
// PRNSGETDEFAULT, which calls setCurrentDefinition, and each takes the lock.
std::recursive_mutex& outputMutex() {
  static std::recursive_mutex m;
  return m;
}

std::vector<PrinterDef> definitions() {
  OutputLock lock(outputMutex());
  return st().list;
}
void setDefinitions(std::vector<PrinterDef> list) {
  OutputLock lock(outputMutex());
  st().list = std::move(list);
}
// Works on the copy that definitions returns and writes the whole list under one parameter, so the
// stored list is replaced, not merged.
bool saveDefinitions() {
  std::vector<Value> all;
  for (const PrinterDef& d : definitions()) all.push_back(definitionValue(d));
  return storeNamedParameter("PRINTERS", Value::array(std::move(all)));
}
std::vector<PrinterDef> storedDefinitions() {
  std::vector<PrinterDef> list;
  Value stored = namedParameter("PRINTERS");
  if (stored.isArray())
    for (const Value& e : stored.array()->items)
      if (e.isArray()) list.push_back(definitionFrom(e));
  return list;
}
PrinterDef currentDefinition() {
  OutputLock lock(outputMutex());
  return st().current;
}
// The codes depend on the definition's type and driver, so they are rebuilt at once; codes changed
// through PRNPARGET are lost here.
void setCurrentDefinition(const PrinterDef& d) {
  OutputLock lock(outputMutex());
  st().current = d;
  st().haveCurrent = true;
  refreshCodes();
}
std::vector<std::string> installedPrinters() {
  OutputLock lock(outputMutex());
  return st().installed;
}
std::string defaultPrinterName() {
  OutputLock lock(outputMutex());
  return st().sysDefault;
}
std::string currentPrinterName() {
  OutputLock lock(outputMutex());
  return st().currentName;
}
void setCurrentPrinterName(const std::string& name) {
  OutputLock lock(outputMutex());
  st().currentName = name;
}
PrinterPtr currentPrinter() {
  OutputLock lock(outputMutex());
  return st().object;
}
// The printers are destroyed explicitly before the state is replaced, since afterwards nothing
// here refers to them. The print file is cleared separately because it is held outside this state.
void resetPrinters() {
  OutputLock lock(outputMutex());
  if (st().object) st().object->Destroy();
  if (st().kept) st().kept->Destroy();
  st() = State{};
  setPrintFile("");
}

// Gives a position from 1, or 0 for no match. An exact match is tried over the whole list first,
// then a unique beginning: with "Biuro 1" and "Biuro 10", the name "Biuro 1" gives 1, while
// "Biuro" fits both and gives 0.
int matchName(const std::vector<std::string>& names, const std::string& name) {
  std::string want = trim(name);
  if (want.empty()) return 0;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (trim(names[i]) == want) return static_cast<int>(i) + 1;
  int found = 0;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i].compare(0, want.size(), want) == 0) {
      if (found) return 0;
      found = static_cast<int>(i) + 1;
    }
  return found;
}

namespace {
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}
std::string withoutLastWord(const std::vector<std::string>& w) {
  std::string out;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) out += (i ? " " : "") + w[i];
  return out;
}
}  // namespace

// Finds installed printers whose name differs from the missing one in the last word alone, as when
// a session number changes: "Biuro (sesja 4)" matches "Biuro (sesja 7)". A one-word name has
// nothing left to compare, and a name still installed needs no replacement; both give an empty
// list.
std::vector<std::string> synchronisationCandidates(const std::string& name, const std::vector<std::string>& installed) {
  std::vector<std::string> w = words(name);
  if (w.size() < 2) return {};
  if (std::find(installed.begin(), installed.end(), name) != installed.end()) return {};
  std::vector<std::string> out;
  for (const std::string& inst : installed) {
    std::vector<std::string> iw = words(inst);
    if (iw.size() != w.size() || inst == name) continue;
    if (withoutLastWord(iw) == withoutLastWord(w)) out.push_back(inst);
  }
  return out;
}

// The virtual printer is described without asking the system. For others, readPagePrinter
// completes the definition; when it fails the user is told and nothing is returned, so callers
// have to skip that printer.
std::optional<PrinterDef> definitionForInstalled(const std::string& name, bool makeDefault) {
  PrinterDef d;
  d.name = d.device = name;
  d.isDefault = makeDefault;
  if (isVirtualName(name)) {
    d.type = PRN_DOT;
    return d;
  }
  d.type = PRN_PAGE;
  d.eject = false;
  d.quality = 600;
  if (!readPagePrinter(d)) {
    ui::alert("Błąd w trakcie odczytu danych z drukarki"_cp);
    return std::nullopt;
  }
  return d;
}

// ---------------------------------------------------------------------------

namespace {

bool flagVar(const char* name, bool fallback) {
  const auto v = eval::varValue(name);
  return v && v->isLogical() ? v->logical() : fallback;
}

// Gives definitions whose device has disappeared the name of its likely successor. One candidate
// is taken without asking; with several the user picks, and declining leaves the definition alone.
// The name is overwritten together with the device.
void synchronise() {
  State& s = st();
  bool changed = false;
  for (PrinterDef& d : s.list) {
    std::vector<std::string> c = synchronisationCandidates(d.device, s.installed);
    if (c.empty()) continue;
    std::string chosen = c.front();
    if (c.size() > 1) {
      int k = ui::alertChoice("Wybierz odpowiednik "_cp + d.name, c);
      if (k <= 0) continue;
      chosen = c[std::size_t(k - 1)];
    }
    d.name = d.device = chosen;
    changed = true;
  }
  // Saved once after the loop, and not at all when nothing was renamed, so an ordinary start does
  // not write the parameters.
  if (changed) saveDefinitions();
}

}  // namespace

// Can be run again at any later point: it rebuilds the installed names and the list from the
// system and the stored parameter. It returns true even when no printer is found; that case shows
// in the empty list.
bool PRNGETCONFIG() {
  OutputLock lock(outputMutex());
  State& s = st();
  std::string why;
  auto dests = os::spool::destinations(&why);
  s.installed = dests ? dests->names : std::vector<std::string>{};
  s.sysDefault = dests ? dests->defaultName : std::string();
  // Added after the system's names and kept out of the first-time installation below, which uses
  // the system's list.
  s.installed.push_back(kPdfEmulator);
  s.codes = builtInCodes();

  s.list = storedDefinitions();
  if (s.list.empty()) {
    // Older versions' definitions in the registry: nothing to take over here.
    std::vector<std::string> system = dests ? dests->names : std::vector<std::string>{};
    if (!system.empty()) {
      ui::KOMENT("Trwa odczytywanie danych o zainstalowanych drukarkach..."_cp);
      bool haveDefault = false;
      for (const std::string& name : system) {
        // At most one definition becomes the default. The flag is set after the printer could be
        // read, so a default printer that fails leaves the place open.
        bool def = !haveDefault && name == s.sysDefault;
        std::optional<PrinterDef> d = definitionForInstalled(name, def);
        if (!d) continue;
        haveDefault |= def;
        s.list.push_back(*d);
      }
      ui::KOMENT("Zapis danych o zainstalowanych drukarkach..."_cp);
      saveDefinitions();
      ui::KOMENT("Koniec instalacji drukarkach systemowych."_cp);
    }
    if (s.list.empty() && !std::exchange(s.toldNoPrinters, true))
      ui::alert("Brak drukarek zainstalowanych w systemie.;Wydruki z systemu nie będą możliwe do uzyskania."_cp);
  }
  // Runs before a default is chosen, so the choice already sees the renamed devices.
  if (flagVar("FLAGPRNSNCHR", false)) synchronise();
  // PDF definitions have no queue in the system. Without their devices in this list, installedName
  // would reject them and PRNSLIST would not offer them.
  for (const PrinterDef& d : s.list)
    if (d.type == PRN_PDF) s.installed.push_back(d.device);
  s.object.reset();
  s.haveCurrent = false;
  // More than a test: when a default exists, this call also puts it in force and directs the
  // output to it, and the block below is skipped.
  if (PRNSGETDEFAULT() == 0) {
    // Asked once per process: a later load (after the data-set choice) takes
    // the first answer again without asking.
    int choice = s.noDefaultAnswer;
    if (choice < 0) {
      choice = 0;
      if (flagVar("FLAGPRNDFLT", true)) {
        std::string text = "Nie zdefiniowano drukarki domyślnej dla systemu RV-TAVO"_cp;
        std::vector<std::string> buttons = {"Kontynuacja", "Kontynuacja bez ostrzeżeń"_cp, "Parametry wydruków"_cp};
        if (!s.sysDefault.empty()) {
          text += ";Przyjąć domyślną drukarkę z systemu Windows ?"_cp;
          buttons.push_back("Z Windows");
        }
        choice = ui::alert(text, buttons);
      }
      // Stored before the answer is acted on. With the warning switched off the stored answer is
      // 0, so a later load stays silent as well.
      s.noDefaultAnswer = choice;
      if (choice == 2) {
        eval::varSet("FLAGPRNDFLT", Value(false));
        SAVEDODPAR();
      } else if (choice == 3) {
        PRNSETCONFIG();
      }
    }
    // The system's default is tested again because a remembered answer of 4 may meet a later load
    // in which the system names no default.
    std::optional<PrinterDef> fromWindows =
        choice == 4 && !s.sysDefault.empty() ? definitionForInstalled(s.sysDefault, true) : std::nullopt;
    if (fromWindows) {
      setCurrentDefinition(*fromWindows);
      // Asked a second time because the parameters opened by answer 3 may have set a default. If
      // there is still none, an empty definition and an empty name go in force, which makes
      // WININITPRN ask for a printer.
      s.currentName = s.sysDefault;
    } else if (PRNSGETDEFAULT() == 0) {
      PrinterDef none;
      none.isDefault = false;
      setCurrentDefinition(none);
      s.currentName.clear();
    }
  }
  return true;
}

// Returns the value from before the change, so a caller can put it back later.
Value PRNCONFGET(int n, const Value& value, bool set) {
  OutputLock lock(outputMutex());
  Value old = element(st().current, n);
  if (set) {
    setElement(st().current, n, value);
    // The element may be the driver or the type, on which the codes depend.
    refreshCodes();
  }
  return old;
}

// A value that is not an array changes nothing and just reads. After a change the result is the
// new definition as converted, which can differ from the array passed in.
Value PRNCONFSG(const Value& def) {
  OutputLock lock(outputMutex());
  if (def.isArray()) setCurrentDefinition(definitionFrom(def));
  return definitionValue(st().current);
}

// Returns the previous text of a code and replaces it when one is given. The replacement lasts
// until the next refreshCodes.
std::string PRNPARGET(int n, const std::optional<std::string>& value) {
  OutputLock lock(outputMutex());
  State& s = st();
  if (n < 1 || n > 30) return "";
  if (s.codes.values.size() < 31) s.codes.values.resize(31);
  std::string old = s.codes.values[std::size_t(n)];
  if (value) s.codes.values[std::size_t(n)] = *value;
  // With control codes turned off in the definition, formatting codes read as empty, but 1, 5 and
  // 6 are still given out, as lines and pages must still change. A new value has been stored by
  // then either way.
  if (!s.current.codes && n != 1 && n != 5 && n != 6) return "";
  return old;
}

// Selects by n: 1 the code texts, 2 the labels, 3 the selectable numbers; another n gives an empty
// array. The unused entry 0 is left out, so code 1 comes first in the result.
Value PRNPARINTER(int n) {
  OutputLock lock(outputMutex());
  const ControlCodes& c = st().codes;
  std::vector<Value> out;
  if (n == 1)
    for (std::size_t i = 1; i < c.values.size(); ++i) out.emplace_back(c.values[i]);
  else if (n == 2)
    for (std::size_t i = 1; i < c.labels.size(); ++i) out.emplace_back(c.labels[i]);
  else if (n == 3)
    for (int k : c.numbers) out.emplace_back(k);
  return Value::array(std::move(out));
}

// Lets the user pick a control code and returns its number, not its text; 0 means that nothing was
// chosen. The codes are copied in a short locked block, so the menu works on its own copy after
// that lock is released.
int PRNGETCODE(std::optional<int> code) {
  ControlCodes c;
  {
    OutputLock lock(outputMutex());
    if (st().current.type == PRN_DOT && !st().driverLoaded) {
      ui::alert("Nie zainicjowany sterownik drukarki");
      return 0;
    }
    c = st().codes;
  }
  std::vector<std::string> items;
  int start = 1;
  for (std::size_t i = 0; i < c.numbers.size(); ++i) {
    int k = c.numbers[i];
    // A number without a label slot is shown as digits, so the menu keeps one line per number and
    // the chosen position maps straight back.
    items.push_back(k >= 0 && std::size_t(k) < c.labels.size() ? c.labels[std::size_t(k)] : std::to_string(k));
    if (code && *code == k) start = static_cast<int>(i) + 1;
  }
  int chosen = ui::alertChoice("Wybierz kod sterujący"_cp, items, start);
  return chosen > 0 ? c.numbers[std::size_t(chosen - 1)] : 0;
}

namespace {
// The width of a full line in inches, cut down to a tenth: 80 characters at 12 per inch are
// 6.66..., giving 6.6. The tiny addition keeps a product such as 65.9999999999 from losing a whole
// tenth. A density of 0 or less gives 0.
double pageInches(const PrinterDef& d) {
  if (d.cpi <= 0) return 0;
  return std::floor(d.pageWidth / d.cpi * 10 + 1e-9) / 10;
}
}  // namespace

// Picks who decides how a wide report is made to fit. The order of the tests matters: an active
// printer object comes first, then an export, which needs no code, then a page or PDF printer by
// calculation, and last a dot printer or a file by its list of codes.
std::string PRNWIDTH(int width) {
  OutputLock lock(outputMutex());
  State& s = st();
  // While a report prints through the object (element 17) the object decides,
  // also while the report lays out its pages with the screen as the device.
  if (s.object && (device() == Device::Printer || s.current.printing)) return s.object->CharPrnWidth(width);
  if (exportActive()) return "";
  if (s.target.file.empty() && s.current.type != PRN_DOT) return pageWidthCode(s.current.pageWidth, s.current.cpi, width);
  return dotWidthCode(s.codes.values, s.current.pageWidth, width);
}

// Works out the density at which a line fits the paper. With 80 characters at 10 per inch the
// paper takes 8 inches, so a report of 120 needs 15 per inch and gets "~~W15" padded to eight
// characters. A report no wider than the base needs no code.
std::string pageWidthCode(int baseWidth, double cpi, int width) {
  if (width <= baseWidth) return "";
  // Compression stops at three times the normal width, the same limit PRNWIDMAX reports; from 80
  // characters, a width of 300 is treated as 240.
  int w = std::min(width, 3 * baseWidth);
  double inches = cpi > 0 ? std::floor(baseWidth / cpi * 10 + 1e-9) / 10 : 0;
  // Rounded up, since a lower density would let the line run past the paper. The small subtraction
  // keeps an exact quotient from being raised by one through rounding error.
  int density = inches > 0 ? static_cast<int>(std::ceil(w / inches - 1e-9)) : 0;
  std::string code = "~~W" + std::to_string(density);
  code.resize(8, ' ');
  return code;
}

// The widest report the printer can take. Page and PDF printers allow three times the base width;
// otherwise the densest code present decides.
int PRNWIDMAX() {
  OutputLock lock(outputMutex());
  State& s = st();
  int base = s.current.pageWidth;
  if (s.current.type != PRN_DOT) return base * 3;
  auto has = [&](int n) { return std::size_t(n) < s.codes.values.size() && !s.codes.values[std::size_t(n)].empty(); };
  // Codes 10, 9 and 8 are 20, 17 and 12 characters per inch against a base of 10, so 80 characters
  // become 160, 136 or 96. Tested from the densest down, because the first one present wins.
  double f = has(10) ? 2.0 : has(9) ? 1.7 : has(8) ? 1.2 : 1.0;
  return static_cast<int>(base * f + 1e-9);
}

int PRNLENGTHPRN() {
  OutputLock lock(outputMutex());
  return st().current.pageLength;
}
int PRNWIDTHPRN() {
  OutputLock lock(outputMutex());
  return st().current.pageWidth;
}
PrinterPtr GETDEFPRINTER() { return currentPrinter(); }
std::string GETDEFPRINTERNAME() { return currentPrinterName(); }
// Despite the name, the result comes from the characters per line and their density: it is the
// width of a line, not the length of the page.
double GETLENPAGEINCH() {
  OutputLock lock(outputMutex());
  return pageInches(st().current);
}

// Swaps the object without destroying the old one. The caller receives it and decides whether to
// put it back or end it.
PrinterPtr SETOBJPRINTER(PrinterPtr p) {
  OutputLock lock(outputMutex());
  PrinterPtr old = st().object;
  st().object = std::move(p);
  return old;
}

namespace {

// Opens the page printer of the current definition, or takes the one the
// one-document mode kept, and copies what it made of the definition back.
bool openPagePrinter(State& s) {
  PrinterDef& d = s.current;
  // Taking the kept printer also empties its slot, so the same object is not held there and as the
  // active object at once.
  std::shared_ptr<Win_StdPrn> p = s.oneDocument ? std::exchange(s.kept, nullptr) : nullptr;
  // The kept document belongs to another printer: it is ended, and a new one is opened below.
  if (p && p->PrinterName != s.currentName) {
    p->Destroy();
    p.reset();
  }
  if (!p) {
    p = std::make_shared<Win_StdPrn>(s.currentName);
    // Paper, orientation and quality are handed over before Create and just for a new printer; a
    // kept one goes on with those it was opened with. Font, character set and margins below are
    // applied in both cases.
    p->paper = d.paper;
    p->landscape = d.landscape;
    p->quality = d.quality;
    p->lOneDocument = s.oneDocument;
    if (!p->Create()) return false;
  }
  p->lOneDocument = s.oneDocument;
  p->CharSet(d.charSet);
  p->SetFont(d.font, d.fontSize, d.cpi);
  // A margin of 0 leaves the printer's own.
  if (d.margins[0] > 0) p->SetLeftMarginMM(d.margins[0]);
  if (d.margins[1] > 0) p->SetRightMarginMM(d.margins[1]);
  if (d.margins[2] > 0) p->SetTopMarginMM(d.margins[2]);
  if (d.margins[3] > 0) p->SetBottomMarginMM(d.margins[3]);
  // From here the definition takes what the device really granted, such as the font it chose and
  // the lines and columns that fit. PRNWIDTH and the page length must follow these values, not the
  // requested ones. This changes the current copy, not the list.
  d.device = p->PrinterName;
  d.font = p->FontName();
  d.fontSize = p->FontPointSize();
  d.cpi = p->CharsPerInch();
  d.paper = p->paper;
  d.landscape = p->landscape;
  d.quality = p->quality;
  d.pageLength = p->MaxRow();
  d.pageWidth = p->MaxCol();
  d.margins[0] = p->SetLeftMarginMM();
  d.margins[1] = p->SetRightMarginMM();
  d.margins[2] = p->SetTopMarginMM();
  d.margins[3] = p->SetBottomMarginMM();
  s.object = p;
  return true;
}

}  // namespace

// Makes the printer in force ready and leaves it as the active object. On failure it returns
// false, and no object from before is left, as it has been destroyed on the way.
bool WININITPRN(const std::string& document) {
  OutputLock lock(outputMutex());
  State& s = st();
  // Without a current printer the user is asked for one. The name is tested again because the list
  // may be empty or the question declined.
  if (s.currentName.empty()) {
    PRNSLIST(true, false, false);
    if (s.currentName.empty()) {
      ui::alert("Brak drukarki.");
      return false;
    }
  }
  if (s.object) {
    s.object->Destroy();
    s.object.reset();
  }
  PrinterDef& d = s.current;
  // A document kept for a page printer cannot go on once another type is in force, so it is ended
  // before the new device is opened.
  if (d.type != PRN_PAGE && s.kept) {
    s.kept->Destroy();
    s.kept.reset();
  }
  // Shows the message and returns false, which lets the lines below end with "or failed()".
  auto failed = [&] {
    ui::alert("Błąd podczas próby przygotowania do wydruku drukarki:;"_cp + s.currentName);
    return false;
  };
  if (d.type == PRN_PAGE) return openPagePrinter(s) || failed();
  s.oneDocument = false;
  if (d.type == PRN_PDF) {
    // The writer asks for its file, proposing the document's name.
    if (!STARTTOPDF({}, document)) return false;
    // Success of the start alone is not enough: the writer must also have become the active
    // object, as the report prints through it.
    return s.object != nullptr || failed();
  }
  auto p = std::make_shared<Win_DOTPrn>(s.currentName);
  auto codes = loadDriver(d.driver);
  // The message appears just when the driver file can be opened, meaning that the driver is not in
  // it. In either case printing goes on with 31 empty codes.
  if (!codes && std::ifstream(driverFilePath())) ui::alert("Nieznany sterownik drukarki: "_cp + d.driver);
  p->Driver = codes ? codes->values : std::vector<std::string>(31);
  p->CharSet(d.charSet);
  p->pageLength = d.pageLength;
  p->pageWidth = d.pageWidth;
  p->eject = d.eject;
  if (!p->Create()) return failed();
  // Put in place after Create has succeeded, so a printer that failed to open never becomes the
  // active object.
  s.object = p;
  return true;
}

// Opens the printer for a form by changing the current definition in place, since WININITPRN reads
// it from there.
bool FRMWININITPRN(const std::string& document) {
  OutputLock lock(outputMutex());
  PrinterDef saved = st().current;
  PrinterDef& d = st().current;
  // Character sets other than these four are replaced by 255 for the form, so a definition with
  // 238 opens with 255.
  if (d.charSet != 255 && d.charSet != 256 && d.charSet != 2 && d.charSet != 257) d.charSet = 255;
  if (d.type != PRN_PDF) d.font = d.formFont;
  bool ok = WININITPRN(document);
  // Put back whether or not the opening succeeded. The other values measured by openPagePrinter
  // stay, while the font name it wrote is replaced by the saved one.
  st().current.charSet = saved.charSet;
  st().current.font = saved.font;
  return ok;
}

void WINENDPRN() {
  OutputLock lock(outputMutex());
  State& s = st();
  // The writer is finished when the object being closed is the PDF writer, even
  // when the definition in force has changed since it was opened (a form puts
  // the default printer back before it closes): otherwise the file is left
  // unfinished and the emulator still takes the output.
  if (s.current.type == PRN_PDF || (s.object && s.object->IsPdf())) ENDTOPDF();
  auto page = std::dynamic_pointer_cast<Win_StdPrn>(s.object);
  // In one-document mode the page printer is set aside undestroyed so the next opening can
  // continue the same document. The object is tested again because ending the PDF may already have
  // removed it.
  if (s.oneDocument && page) s.kept = page;
  else if (s.object) s.object->Destroy();
  s.object.reset();
}

// Having no printer object counts as success, so a caller need not distinguish output that goes
// elsewhere. The pointer returned by currentPrinter keeps the object alive during the call.
bool STARTPRINTDOC(const std::string& name) {
  PrinterPtr p = currentPrinter();
  return p ? p->StartDoc(name) : true;
}

bool ENDPRINTDOC() {
  PrinterPtr p = currentPrinter();
  return p ? p->EndDoc() : true;
}

// Returns the position in the full list from 1, 0 when nothing was chosen, or 999 when the user
// picked the clearing entry.
int PRNSLIST(bool markDefault, bool editParams, bool offerClear) {
  OutputLock lock(outputMutex());
  State& s = st();
  std::vector<int> positions;
  std::vector<std::string> items;
  int start = 1;
  for (std::size_t i = 0; i < s.list.size(); ++i) {
    const PrinterDef& d = s.list[i];
    if (!installedName(d.device)) continue;
    positions.push_back(static_cast<int>(i) + 1);
    std::string label = d.name;
    if (markDefault) {
      label = (d.isDefault ? "\xFE " : "  ") + label;
      // Taken before the item is added, so the count plus one is the line this printer will get
      // and the menu opens on it.
      if (d.isDefault) start = static_cast<int>(items.size()) + 1;
    }
    items.push_back(label);
  }
  if (offerClear) items.push_back("Wyczyść ustawienia"_cp);
  if (items.empty()) return 0;
  lock.unlock();
  int k = ui::alertChoice("Proszę wybrać drukarkę."_cp, items, start);
  lock.lock();
  if (k <= 0) return 0;
  if (offerClear && k == static_cast<int>(items.size())) return 999;
  int pos = positions[std::size_t(k - 1)];
  PrinterDef chosen = s.list[std::size_t(pos - 1)];
  PrinterDef before = s.current;
  // When the printer being edited is already in force, its present values are edited; loading it
  // from the list would discard changes made since it was chosen.
  if (!(editParams && chosen.device == s.currentName && s.haveCurrent)) setCurrentDefinition(chosen);
  s.currentName = chosen.device;
  if (editParams) {
    lock.unlock();
    bool ok = WINPRNSETPARAM(pos, chosen.device);
    lock.lock();
    if (!ok) {
      // The edit was given up, so the definition in force before the menu returns and the target
      // is left alone.
      setCurrentDefinition(before);
      return 0;
    }
  }
  targetPrinter(s.current);
  return pos;
}

// Asks the user just when no default exists; both calls also put the printer in force.
int PRNSCHOICE() {
  int pos = PRNSGETDEFAULT();
  return pos ? pos : PRNSLIST(true, false, false);
}

// Besides returning the position, puts the default in force and directs the output to it. With no
// default it returns 0 and leaves the current printer and target unchanged.
int PRNSGETDEFAULT() {
  OutputLock lock(outputMutex());
  State& s = st();
  // A sole printer is the default whatever its stored flag says.
  if (s.list.size() == 1) s.list[0].isDefault = true;
  for (std::size_t i = 0; i < s.list.size(); ++i)
    if (s.list[i].isDefault) {
      setCurrentDefinition(s.list[i]);
      s.currentName = s.list[i].device;
      targetPrinter(s.list[i]);
      return static_cast<int>(i) + 1;
    }
  return 0;
}

// Takes a position from 1 or a name, which may be a unique beginning as in matchName. Anything
// else, or a position outside the list, returns false with the present choice untouched.
bool PRNSSETPRN(const Value& which) {
  OutputLock lock(outputMutex());
  State& s = st();
  int pos = 0;
  if (which.isNumber()) {
    pos = static_cast<int>(which.number());
  } else if (which.isText()) {
    std::vector<std::string> names;
    for (const PrinterDef& d : s.list) names.push_back(d.name);
    pos = matchName(names, which.text());
  }
  if (pos < 1 || pos > static_cast<int>(s.list.size())) return false;
  setCurrentDefinition(s.list[std::size_t(pos - 1)]);
  s.currentName = s.current.device;
  targetPrinter(s.current);
  return true;
}

void PRNSSETDEFAULT(int position) {
  OutputLock lock(outputMutex());
  State& s = st();
  if (position < 1 || position > static_cast<int>(s.list.size())) return;
  // Sets the flag on one entry and clears it on the others. A list of one is left alone because
  // PRNSGETDEFAULT marks it by itself. This must come before the definition is copied below, so
  // that the copy carries the new flag.
  if (s.list.size() >= 2)
    for (std::size_t i = 0; i < s.list.size(); ++i) s.list[i].isDefault = static_cast<int>(i) + 1 == position;
  setCurrentDefinition(s.list[std::size_t(position - 1)]);
  s.currentName = s.current.device;
}

// Finds a definition by its device name, ignoring case, also when ".PRN" was added to it:
// "laser.prn" finds the device "Laser". Returns 0 when there is none.
int WINPRNSSCAN(const std::string& name) {
  OutputLock lock(outputMutex());
  std::string want = upperTrim(name);
  // The length test keeps a name that is nothing but ".PRN" from becoming empty and matching a
  // definition without a device.
  std::string bare = want.size() > 4 && want.substr(want.size() - 4) == ".PRN" ? want.substr(0, want.size() - 4) : want;
  for (std::size_t i = 0; i < st().list.size(); ++i) {
    std::string dev = upperTrim(st().list[i].device);
    if (dev == want || dev == bare) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Searches the installed names, not the definitions, and needs the whole name apart from case. The
// PDF emulator and the devices of PDF definitions were added to them at loading and are found too.
int ISPRNDEVICE(const std::string& name) {
  OutputLock lock(outputMutex());
  std::string want = upperTrim(name);
  for (std::size_t i = 0; i < st().installed.size(); ++i)
    if (upperTrim(st().installed[i]) == want) return static_cast<int>(i) + 1;
  return 0;
}

// Accepts a unique beginning of a device name. One that fits several installed devices gives
// false, as matchName returns 0 for it.
bool WINCHKPRINTER(const std::string& name) {
  OutputLock lock(outputMutex());
  std::vector<std::string> names;
  for (const PrinterDef& d : st().list)
    if (installedName(d.device)) names.push_back(d.device);
  return matchName(names, name) > 0;
}

// The system's default is read during loading, so the configuration is loaded again after the
// change; this also replaces the printer in force.
bool SETDEFPRINTER(const std::string& name) {
  if (!os::spool::setUserDefault(trim(name))) return false;
  return PRNGETCONFIG();
}

bool SETONEDOCUMENT(bool on) {
  OutputLock lock(outputMutex());
  State& s = st();
  bool was = s.oneDocument;
  // The mode needs a page printer as the current one; for another type a request to turn it on
  // leaves it off.
  s.oneDocument = on && s.current.type == PRN_PAGE;
  if (was && !s.oneDocument) {
    // Off: the document kept so far goes to the printer.
    if (s.kept) s.kept->Destroy();
    s.kept.reset();
    // An active page printer is part of the same document and is ended too, so the next output has
    // to open the printer afresh.
    if (auto page = std::dynamic_pointer_cast<Win_StdPrn>(s.object)) {
      page->Destroy();
      s.object.reset();
    }
  }
  if (auto page = std::dynamic_pointer_cast<Win_StdPrn>(s.object)) page->lOneDocument = s.oneDocument;
  return was;
}

// Repeats until the queue is ready or the user gives up. A queue the system does not know counts
// as ready, so names without one do not block printing.
bool PRNREADY(const std::string& dev) {
  std::string name = trim(dev);
  if (upperTrim(name) == "LPT1") name = currentPrinterName();
  for (;;) {
    os::spool::QueueState q = os::spool::queueState(name);
    if (!q.found || q.ready()) return true;
    // Closing the message without a button counts as giving up, since just the first answer
    // continues the loop.
    if (ui::alert("Proszę przygotować drukarkę"_cp, {"Kontynuacja", "Rezygnacja"}) != 1) return false;
  }
}

// ---------------------------------------------------------------------------
// The print target.

PrintTarget printTarget() {
  OutputLock lock(outputMutex());
  return st().target;
}

// Puts back a target taken earlier with printTarget, together with the print file and the codes
// that belong to it.
void restorePrintTarget(const PrintTarget& t) {
  OutputLock lock(outputMutex());
  st().target = t;
  // Going back to a file that an output wrote keeps what it holds.
  setPrintFile(t.file, true);
  refreshCodes();
}

void targetPrinter(const PrinterDef& d) {
  OutputLock lock(outputMutex());
  // The file name must be emptied before the codes are refreshed, as refreshCodes would otherwise
  // still choose the file codes.
  st().target = PrintTarget{"", d.device};
  setPrintFile("");
  refreshCodes();
}

// Directs the output to a printer name or to a file and returns whether that was done. When the
// user declines or the file cannot be written, the earlier target stays in force.
bool USTAW_SETPRN(const std::string& target, bool append) {
  bool failed = false;
  // An error raised inside is caught and reported through the flag, so the caller gets false and a
  // message in place of an exception. The result is read just when the flag is clear.
  Value result = eval::guarded(
      [&]() -> Value {
        std::string t = trim(target);
        if (t == "LPT1" || t == kPdfEmulator) {
          OutputLock lock(outputMutex());
          st().target = PrintTarget{"", t};
          setPrintFile("");
          refreshCodes();
          return Value(true);
        }
        std::string name = eval::upper(t);
        // The suffix is added after the name was put in capitals: "raport" becomes "RAPORT.prn",
        // while a name that has a dot keeps its own ending.
        if (name.find('.') == std::string::npos) name += ".prn";
        auto path = os::resolve(name);
        if (!path) {
          ui::alert("Brak praw dostępu do "_cp + name);
          return Value(false);
        }
        std::error_code ec;
        // "Kasowanie" writes the file anew: the older one stays until the new
        // output is whole (the print file is put in place only then), and an
        // output that prints nothing leaves it.
        bool keepOld = true;
        if (fs::exists(*path, ec)) {
          // A caller that wants to append is not asked; its answer is taken as 2, which keeps the
          // old content.
          int choice = append ? 2
                              : ui::alert("Zbiór wydruków "_cp + name + " istnieje",
                                          {"Kasowanie", "Dopisywanie", "Rezygnacja"});
          if (choice == 1) keepOld = false;
          else if (choice != 2) return Value(false);
        }
        // Nothing is made before the output writes its first byte.
        if (cannotWrite(*path)) {
          ui::alert("Brak praw dostępu do "_cp + name);
          return Value(false);
        }
        // Taken after the questions, so waiting for the user does not hold this lock. The absolute
        // path keeps the target the same if the working folder changes before the output is
        // written.
        OutputLock lock(outputMutex());
        st().target = PrintTarget{fs::absolute(*path, ec).string(), ""};
        setPrintFile(st().target.file, keepOld);
        refreshCodes();
        return Value(true);
      },
      &failed);
  if (failed) {
    ui::alert("Wystąpił błąd podczas próby ustawienia zbioru wydrukowego."_cp);
    return false;
  }
  return result.logical();
}

}  // namespace zux::output
