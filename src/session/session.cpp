/*
 * Brings a process from a bare start to a usable environment and then into the chosen settings.
 * UST_ZEST derives the identity from NS_R, SAMBA builds switches, hot keys, variables, parameters
 * and macros on top of it and calls a start routine whose name is made from the module code, and
 * UST3_ZEST runs WYB_MEM before MENSTART sets the flags of the mode. The identity is shared by the
 * whole process behind one mutex, while settings and flags live in evaluator variables looked up
 * by name. The rest writes settings files with defaults, dumps the console and open tables for
 * diagnosis, and runs an outside program.
 */
#include "session/session.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "data/audit.hpp"
#include "data/by_name.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/hotkeys.hpp"
#include "data/widths.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/error.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets_year.hpp"
#include "session/finish.hpp"
#include "session/launcher.hpp"
#include "session/login.hpp"
#include "session/macros.hpp"
#include "session/mail.hpp"
#include "session/module.hpp"
#include "session/printing.hpp"
#include "session/reporting.hpp"
#include "session/settings.hpp"
#include "ui/colours.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/globals.hpp"
#include "ui/menu.hpp"

namespace fs = std::filesystem;

namespace zux::session {

// Each pair is a key code and the binding it had, kept in the order the constructor met them.
struct HotKeysSuspended::Saved {
  std::vector<std::pair<int, eval::Value>> keys;
};

// setKey hands back the binding it replaces, so one call both clears a key and yields what the
// destructor needs to put it back.
HotKeysSuspended::HotKeysSuspended() : saved_(new Saved) {
  // Only codes from -100 to 430 are looked at; a key bound outside that range stays live during
  // the suspension.
  for (int code = -100; code <= 430; ++code)
    if (console::hasKey(code)) saved_->keys.push_back({code, console::setKey(code, eval::Value())});
}

// Restores the saved codes only. A key that had no binding at construction and got one in the
// meantime keeps the new one.
HotKeysSuspended::~HotKeysSuspended() {
  for (auto& [code, binding] : saved_->keys) console::setKey(code, binding);
  delete saved_;
}

using namespace zux::literals;
namespace con = zux::console;
using eval::Args;
using eval::Value;

namespace {

// ---------------------------------------------------------------------------
// Identity.
struct Identity {
  // These are the raw values, empty until set. moduleCode, shortName and longTitle put defaults in
  // their place, the GCFG accessors do not.
  std::string ns, nss, nsss, nssss, ver, internal, datetime;
};
// Per process, under gIdMutex: the program's identity is one for all windows.
std::mutex gIdMutex;
Identity gId;

// Reads and optionally replaces one field, chosen by a member pointer, under a single lock, so no
// other thread can slip in between. With "FK" held, passing "PK" returns "FK" and leaves "PK".
std::string access(std::string Identity::*field, std::optional<std::string> value) {
  std::lock_guard lock(gIdMutex);
  std::string old = gId.*field;
  // An absent value means read only. An empty string is a value like any other and does clear the
  // field.
  if (value) gId.*field = std::move(*value);
  return old;
}

// Takes gIdMutex through access, so it must not be called while that mutex is already held.
std::string current(std::string Identity::*field) { return access(field, std::nullopt); }

// ---------------------------------------------------------------------------
using zux::text::trim;

// A variable that is missing or not of text type reads as an empty string, so callers can compare
// the result without checking first.
std::string varText(std::string_view name) {
  const auto v = eval::varValue(name);
  return v && v->isText() ? v->text() : std::string();
}

// Pads with a leading zero, which keeps year and month texts at a fixed width: 3 gives "03", 11
// gives "11".
std::string two(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// The count must not be negative, because the cast to size_t would turn it into a huge length.
Value blanks(int n) { return Value(std::string(std::size_t(n), ' ')); }


// Runs a block of C++ as a hot key.
Value hotKey(std::function<void()> fn) {
  // The function object is moved into the block and lives as long as the binding does. Arguments
  // passed by the evaluator are ignored, and the result is nil.
  return Value(eval::makeBlock([fn = std::move(fn)](Args&) {
    fn();
    return Value();
  }));
}

// Ctrl+F10: the corner shows the free memory or the maker's name; pressed in a
// menu of the start-up loop, the menu shows itself again without running the
// highlighted entry. Anywhere else (a question, a form) it only toggles the
// corner: an Enter pushed there would answer the question.
void toggleMemo() {
  // A missing MEMMEMO counts as false, so the first press switches it on. The new value is stored
  // before DISPMEMO so that the redraw can go by it.
  const auto memo = eval::varValue("MEMMEMO");
  eval::varSet("MEMMEMO", Value(!(memo && memo->logical())));
  ui::DISPMEMO();
  if (ui::hotKeyInPopupMenu() && eval::varExists("WSK_KON")) {
    eval::varSet("WSK_KON", Value(false));
    con::pushKey(con::K_ENTER);
  }
  // Only a POZS that holds text is reset to one blank; a missing one is not created.
  if (const auto pozs = eval::varValue("POZS"); pozs && pozs->isText()) eval::varSet("POZS", Value(" "));
}

// Ctrl+P: the print-file manager with every other hot key suspended while it runs.
void printFileManager() {
  // The manager is an optional hook. Without it the routine returns before any binding is touched.
  if (!printing().printFileManager) return;
  // The suspension lasts until this object goes out of scope, so the keys come back even if the
  // manager throws.
  HotKeysSuspended off;
  printing().printFileManager();
}

// Called by SAMBA before the variables are declared; the handlers look up what they need when the
// key is pressed, not when it is bound.
void bindHotKeys() {
  con::setKey(con::K_SH_F10, hotKey([] { HASLO0(); }));
  con::setKey(con::K_CTRL_F10, hotKey(toggleMemo));
  con::setKey(con::K_CTRL_P, hotKey(printFileManager));
  con::setKey(con::K_CTRL_Q, hotKey([] { writeDiagnostic(); }));
  con::setKey(con::K_CTRL_O, hotKey([] { AKTUZ(false); }));
  // The mail hook is tested at the moment of the key press, so it may be installed after this
  // binding, and the key does nothing while there is none.
  con::setKey(con::K_ALT_S, hotKey([] {
    if (mail().send) mail().send();
  }));
  // A nil value removes the binding of F1. UST3_ZEST clears it again before its own step.
  con::setKey(con::K_F1, Value());
}

// The session switches: the table engine, the console and the date form (with
// four-digit years when the process shows them, else two-digit years counted from
// 1940), and entry confirmation: a field typed full waits for Enter, so that an
// identifier of eight letters is not sent off by its last letter.
void setSwitches() {
  auto& s = eval::settings();
  // The year width already in force decides, so this must read the old format before replacing it:
  // a format containing "yyyy" stays at four digits.
  s.dateFormat = s.dateFormat.find("yyyy") != std::string::npos ? "yyyy.mm.dd" : "yy.mm.dd";
  // With this base a two-digit 45 means 1945 and 39 means 2039.
  s.epoch = 1940;
  s.exact = false;
  ui::setConfirm(true);
  con::Get::setInsertMode(false);
  con::setCursor(0);
  xbase::setExclusiveDefault(false);
}

// One of the suite defaults is the variable S, whose existence SAMBA takes as the sign that the
// environment stands. Once this has run, a further SAMBA call only draws the frame.
void declareSuiteGlobals() {
  ui::globals::declareColors();
  for (auto& [name, value] : suiteDefaults()) eval::varSet(name, value);
  // The statistics office's service key has no built-in value: the installation
  // supplies it; until then the variable is empty and the service unusable.
  eval::publicVar("GUSLOG", Value(""));
  eval::varSet("TKLAWEVAL", macroBindings());
}

// Any text starting with T or t counts as true. Nil, which GETPARVAL gives for an unknown
// parameter, and empty text both count as false.
bool flagFromParameter(const Value& v) {
  return v.isText() && !v.text().empty() && (v.text()[0] == 'T' || v.text()[0] == 't');
}

// MEMTYPE may have been stored as "T"/"N" by older versions.
void normaliseSettings() {
  // Text "T" becomes true, while "N" and empty text become false. A value that is already logical
  // is left alone, so repeated calls after each load do no harm.
  if (const auto t = eval::varValue("MEMTYPE"); t && t->isText())
    eval::varSet("MEMTYPE", Value(!t->text().empty() && (t->text()[0] == 'T' || t->text()[0] == 't')));
}

// Month and day are filled in as well because splitDate takes all three, but only the year is
// used.
int today_year() {
  int y, m, d;
  eval::splitDate(today(), y, m, d);
  return y;
}

}  // namespace

// ---------------------------------------------------------------------------
std::string GCFGNS(std::optional<std::string> v) { return access(&Identity::ns, std::move(v)); }
std::string GCFGNSS(std::optional<std::string> v) { return access(&Identity::nss, std::move(v)); }
std::string GCFGNSSS(std::optional<std::string> v) { return access(&Identity::nsss, std::move(v)); }
std::string GCFGNSSSS(std::optional<std::string> v) { return access(&Identity::nssss, std::move(v)); }
std::string GCFGVER(std::optional<std::string> v) { return access(&Identity::ver, std::move(v)); }
std::string GCFGINTERNAL(std::optional<std::string> v) { return access(&Identity::internal, std::move(v)); }
std::string GCFGDATETIME(std::optional<std::string> v) { return access(&Identity::datetime, std::move(v)); }
std::string GCFGLIBINTERNAL() { return "850.016"; }
std::string GCFGLIBDATETIME() { return "24.12.10 08:07"; }

namespace {
// Trims before testing, so a value made only of blanks also gives way to the fallback.
std::string orDefault(std::string value, const char* fallback) {
  value = trim(value);
  return value.empty() ? std::string(fallback) : value;
}
}  // namespace

std::string moduleCode() { return orDefault(GCFGNS(), "FK"); }
// Only the two leading letters are exchanged and the rest of the code is kept: "PK2" becomes
// "FK2", while "FK2" passes unchanged.
std::string settingsCode() {
  std::string code = moduleCode();
  return code.rfind("PK", 0) == 0 ? "FK" + code.substr(2) : code;
}
std::string shortName() { return orDefault(GCFGNSS(), "VOREVOR"); }
std::string longTitle() { return orDefault(GCFGNSSS(), "RV - F I N A N S E"); }

// Assigning a fresh Identity empties all fields in one step under the lock, so no reader sees half
// of the old identity.
void resetIdentity() {
  std::lock_guard lock(gIdMutex);
  gId = Identity{};
}

std::vector<std::string> moduleInfoLines() {
  // Padded to 50 columns, never cut.
  auto pad = [](const std::string& s) { return text::padRight(s, std::max(50, static_cast<int>(s.size()))); };
  // Uses the raw identity, so fields not yet set show as blanks here rather than as the defaults
  // of longTitle.
  return {pad("Moduł: "_cp + current(&Identity::nsss)),
          pad("   Wersja modułu:    "_cp + current(&Identity::internal) + " " + current(&Identity::datetime)),
          pad("Wersja bibliotek: " + GCFGLIBINTERNAL() + " " + GCFGLIBDATETIME())};
}

// Joins the three lines into one message with semicolons between them.
void GCFGINFO() {
  auto lines = moduleInfoLines();
  data::alert(lines[0] + ";" + lines[1] + ";" + lines[2]);
}

// Mode "PK" gives module code PK, every other mode gives FK, and "W" also changes the short name.
// The long title is not set here. The accessors' return values, the former texts, are dropped on
// purpose.
bool UST_ZEST() {
  std::string mode = varText("NS_R");
  GCFGNSS("VOREVOR");
  if (mode == "PK") {
    GCFGNS("PK");
  } else if (mode == "W") {
    GCFGNS("FK");
    GCFGNSS("RAPORTY: VOREVOR");
  } else {
    GCFGNS("FK");
  }
  // In mode "P" the version texts stay as they were, so whatever was set earlier remains visible
  // in the information box.
  if (mode != "P") {
    GCFGINTERNAL("850.001");
    GCFGDATETIME("22.11.03 10:13");
  }
  data::INST_BAJERY();
  return true;
}

// ---------------------------------------------------------------------------
NamedValues suiteDefaults() {
  // Twelve nil slots, used as the starting content of both TKLAWSTRING and TKLAWBLOCK. The printer
  // codes in the list below, such as "chr(15)", are expression texts and not the control
  // characters themselves.
  std::vector<Value> empty12(12);
  return {
      {"IND", Value("NTX")},
      {"MEMMEMO", Value(false)},
      {"MAXHASLO", Value(25)},
      {"PRNBELL", Value(1)},
      {"PRNDW", Value("W")},
      {"PRNELITE", Value("chr(27)+\"M\"")},
      {"PRNKONDE", Value("chr(15)")},
      {"PRNLW", Value(65)},
      {"PRNNORMA", Value("chr(18)")},
      {"PRNPAP", Value("C")},
      {"PRNPRN", Value("LPT1")},
      {"PRNPRZER", Value(2)},
      {"PRNTF", Value(5)},
      {"PRNTR", Value(5)},
      {"DODMOUSEBTN", Value(false)},
      {"DODMOUSEBTNREV", Value(false)},
      {"DODMOUSEMOVE", Value(false)},
      {"DODMOUSEDBL", Value(false)},
      {"DODMOUSEDBLREV", Value(false)},
      {"S", Value("Kelmiron")},
      {"TKLAWSTRING", Value::array(empty12)},
      {"TKLAWBLOCK", Value::array(empty12)},
      {"DODEXCOPEN", Value(true)},
      {"DODEXCDIR", Value("")},
      {"DODXMLOPEN", Value(false)},
      {"DODXMLPAR", Value("%F%")},
      {"DODXMLEXE", Value("")},
      {"DODASKFRM", Value(true)},
      {"DODCALCFRM", Value("yy-mm-dd")},
      {"DODCSVCOMA", Value(false)},
      {"FLAGLOCKS", Value(false)},
      {"GUSQ", Value(false)},
      {"GUSKL", Value(false)},
      {"VIESKL", Value(false)},
      {"VATKL", Value(false)},
      {"PRNNIP", Value(0)},
      {"FLAGPRNDFLT", Value(true)},
      {"FLAGPRNSNCHR", Value(false)},
      {"FLAGMTEWID", Value(false)},
      {"IDOLOG", blanks(20)},
      {"IDOPSW", blanks(20)},
  };
}

// The only source of the module defaults, shared by FKSTART and writeDefaultSettings. A change
// here therefore reaches both the variables of a fresh process and newly written settings files.
NamedValues moduleSettingDefaults(int year, int startMonth, const std::string& bookingMonth) {
  // Year and month make a six-digit text: 2024 and 4 give "202404". MEMMC, ARCHROK and CHK_MC all
  // start from this one value, as MEMMM and CHK_MM do from the booking month.
  std::string start = std::to_string(year) + two(startMonth);
  NamedValues v = {
      {"MEMSYNT", Value(3)},       {"MEMK1", Value(3)},          {"MEMK2", Value(5)},
      {"MEMK3", Value(5)},         {"MEMK4", Value(5)},          {"MEMK5", Value(5)},
      {"MEMSK1", Value(5)},        {"MEMSK2", Value(3)},         {"MEMSK3", Value(0)},
      {"MEMSK4", Value(0)},        {"MEMSK5", Value(0)},         {"MEMMC", Value(start)},
      {"MEMMM", Value(bookingMonth)}, {"ARCHROK", Value(start)}, {"CHK_MC", Value(start)},
      {"CHK_MM", Value(bookingMonth)}, {"MEMGR", Value("N")},    {"MEMGRDEN", Value("T")},
      {"MEMMC2", Value(true)},     {"MEMSPROZ", Value(true)},    {"MEMBO", Value(true)},
      {"MEMDZDAT", Value(false)},  {"MEMNUMDZ", Value("M")},     {"MEMKOSZ", Value(false)},
      {"MEMFAK", Value(true)},     {"MEMRENAM", Value(true)},    {"MEMKONTP", Value(false)},
      {"MEMKSO", Value(false)},    {"MEMAUTO", Value(true)},     {"MEMPOWT", Value(false)},
      {"MEMDEKR0", Value(true)},   {"MEMEMPTRE", Value(true)},   {"MEMTYPE", Value(false)},
      {"MEMKTRSUM", Value(false)}, {"MEMPAAUTO", Value(false)},  {"MEMGENDOW", Value(false)},
      {"MEMLASTNR", Value(0)},     {"MEMWAR", Value("99,999,999,999.99")},
      {"MEMNAG", Value(false)},    {"MEMWYDK3", Value(false)},   {"MEMZERO", Value(false)},
      {"MEMSZERO", Value(false)},  {"MEMWYDN1", Value(false)},   {"MEMKALK", Value("N")},
      {"MEMROZ", Value(true)},     {"MEMOSDATA", Value("K")},    {"MEMKONTOP", Value(false)},
      {"MEMNARBO", Value(true)},   {"MEMCZYBILA", Value("B")},   {"MEMKNAG", blanks(40)},
  };
  // Adds MEMKNAG1 to MEMKNAG8, the same numbered names that SPRMEM completes after a load.
  for (int i = 1; i <= 8; ++i) v.push_back({"MEMKNAG" + std::to_string(i), Value("")});
  NamedValues rest = {
      {"MEMNRPACZ", blanks(8)},   {"MEMNRKBO", blanks(8)},   {"MEMSUM", Value(0)},
      {"MEMSUMBO", Value(0)},     {"MEMM14", Value(false)},  {"MEM2KSO", Value(false)},
      {"MEMPK", Value(true)},     {"MEMZER", Value(true)},   {"MEMWYDM1", Value(false)},
      {"MEMDOWOD", Value(false)}, {"MEMPASW", Value(false)}, {"MEMTYPW", Value(false)},
      {"MEMIDROZ", Value(false)}, {"FORMWAR", Value(false)}, {"RMEM", Value(false)},
      {"ARCHIWUM", Value(false)}, {"DIR_PACZ", Value(false)}, {"FKARCHIWUM", Value(false)},
  };
  v.insert(v.end(), rest.begin(), rest.end());
  return v;
}

// SAMBA reaches this by its registered name. MEMWAR gets its "@E " prefix here because the default
// list holds the bare picture, which is the form the settings file uses.
void FKSTART() {
  for (auto& [name, value] : moduleSettingDefaults(today_year())) {
    // The amount picture is held in memory ready for TRANSFORM.
    if (name == "MEMWAR") eval::varSet(name, Value("@E " + value.text()));
    else eval::varSet(name, value);
  }
}

// Works by declaring the defaults as private variables and saving them by name mask, the same
// route an ordinary save takes.
bool writeDefaultSettings(const std::string& folder, int year, int startMonth, std::string* error,
                          const std::string& bookingMonth) {
  // Checked before anything is created on disk, so a month such as 0 or 13 leaves neither folder
  // nor file behind.
  if (startMonth < 1 || startMonth > 12) {
    if (error) *error = "Błędny miesiąc początku roku finansowego: "_cp + std::to_string(startMonth);
    return false;
  }
  // The error code keeps create_directories from throwing. Its value is not looked at; success is
  // judged by the saves at the end.
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Adds the separator only where it is missing. An empty folder name stays empty, which makes the
  // file names relative to the current folder.
  std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  // Privates hide the process's own variables of the same names while the files are
  // written, and vanish with the scope.
  eval::PrivateScope scope;
  // Only names beginning with MEM or CHK_ are declared, because the two save masks take no others.
  // ARCHROK, FORMWAR and the like are dropped here.
  NamedValues values = moduleSettingDefaults(year, startMonth, bookingMonth);
  for (auto& [name, value] : values)
    if (name.rfind("MEM", 0) == 0 || name.rfind("CHK_", 0) == 0) scope.declare(name, value);
  // A data set starts booking with grosze in every year, archival ones too.
  scope.declare("MEMGR", Value("T"));
  // The second file is attempted only when the first was written, so error describes the first
  // save that failed.
  return eval::saveMem(dir + "FKmem.mem", "MEM*", error) && eval::saveMem(dir + "FKmem2.mem", "CHK_*", error);
}

// ---------------------------------------------------------------------------
namespace {
// The static inside the function is built on first use, so a reader can be installed during
// start-up regardless of the order in which source files are initialised.
std::function<void()>& bankStandardsReader() {
  static std::function<void()> reader;
  return reader;
}
}  // namespace

void setBankStandardsReader(std::function<void()> reader) { bankStandardsReader() = std::move(reader); }
bool bankStandardsReaderInstalled() { return static_cast<bool>(bankStandardsReader()); }

// The identity must be set before this call, because the start routine's name is built from the
// raw code: "FK" leads to "FKSTART", an empty code would leave only "START".
void SAMBA(const std::string& modes) {
  ZUX_PROCEDURE("SAMBA");
  // A second call in the same process must not reset variables, parameters or key bindings, so it
  // stops after drawing the frame.
  if (eval::varExists("S")) {
    ui::RAMA(Value(GCFGNSSS()), Value());
    return;
  }
  setSwitches();
  bindHotKeys();
  // Without a short name the module code stands in, and it is stored, so later readers of GCFGNSS
  // see it too.
  if (GCFGNSS().empty()) GCFGNSS(GCFGNS());
  declareSuiteGlobals();

  // The order matters: INITDEFPRMS creates the parameter entries, INITVALPRMS fills them, and only
  // then can GETPARVAL deliver LOGLOCKS. The empty identifier stands for the time before a user is
  // known.
  INITDEFPRMS();
  INITVALPRMS("");
  INITPASSWDPARAMS(false);
  eval::varSet("FLAGLOCKS", Value(flagFromParameter(GETPARVAL("LOGLOCKS"))));
  if (printing().loadAdditionalParameters) printing().loadAdditionalParameters();

  // Mode letters are matched in upper case, so "p" skips the printers just as "P" does.
  std::string upperModes = eval::upper(modes);
  xbase::setExclusiveDefault(false);
  ui::UST_KOLORC();

  // The module's own start routine, named by the module code (FKSTART).
  data::callByText(GCFGNS() + "START");

  con::clearScreen();
  ui::RAMA(Value(GCFGNSSS()), Value());
  // maxCol is the last column number, so one more blank than that covers the whole bottom row.
  con::say(con::maxRow(), 0, std::string(std::size_t(con::maxCol() + 1), ' '));

  if (upperModes.find('P') == std::string::npos) {
    // The printer configuration points the print target at the default printer.
    if (printing().loadPrinters) printing().loadPrinters();
  }

  READTKLAW();
  CZYT_DEF_KLAW();
  if (bankStandardsReader()) bankStandardsReader()();
  data::ZMIAINI();
}

bool UST3_ZEST() {
  ZUX_PROCEDURE("UST3_ZEST");
  con::setKey(con::K_F1, Value());
  // The full code is kept before it is changed, so a generator code with further letters comes
  // back complete.
  std::string code = GCFGNS();
  bool generator = code.rfind("PK", 0) == 0;
  if (generator) GCFGNS("FK");
  {
    // WYB_MEM runs under the finance code "FK". The guard restores the generator's code when this
    // block ends, by exception too, so that MENSTART and the later steps see the real one.
    os::ScopeGuard back([generator, &code] {
      if (generator) GCFGNS(code);
    });
    WYB_MEM();
  }
  // The last key is read straight after the selection; any other key read in between would hide
  // the Escape. Open tables are closed so that the caller can start the step again.
  if (con::lastKey() == con::K_ESC) {
    xbase::workspace().closeAll();
    return false;
  }
  // The selection may have brought in settings that hold MEMTYPE as text, so it is converted
  // before MENSTART runs.
  normaliseSettings();
  MENSTART();
  // endProgram does not return, so the following steps can rely on the widths being loaded.
  if (!data::LOAD_DL_X(true)) endProgram(kExitStartFailed);
  data::PODZ_K();
  if (xbase::workspace().used(125)) xbase::workspace().close(125);
  return true;
}

// Modes other than PK, O, P and W pass through without any change.
void MENSTART() {
  std::string mode = varText("NS_R");
  if (mode == "PK") {
    std::string nsyst = varText("NSYST");
    // An NSYST beginning with "2" asks for a one-off run: "2ABC" hands "ABC" to the generator,
    // closes the tables and ends the program. Other values let the PK mode continue normally.
    if (!nsyst.empty() && nsyst[0] == '2') {
      program().generatorRun(nsyst.substr(1));
      xbase::workspace().closeAll();
      endProgram(kExitEndOfWork);
    }
  } else if (mode == "O") {
    eval::publicVar("ZDB");
    const auto mc2 = eval::varValue("MEMMC2");
    // A missing MEMMC2 gives false rather than an error.
    eval::varSet("FL_MEMMC2", Value(mc2 && mc2->logical()));
  } else if (mode == "P") {
    // Must come first, because the FL_ flags below are copied from the settings it loads and
    // completes.
    SPRMEM();
    auto flag = [](const char* name) {
      const auto v = eval::varValue(name);
      return Value(v && v->logical());
    };
    eval::varSet("FL_ROZL", Value(true));
    eval::varSet("FL_KSO", flag("MEMKSO"));
    eval::varSet("FL_PRZEC", flag("MEMKONTP"));
    eval::varSet("FL_FAKT", flag("MEMFAK"));
    eval::varSet("FL_KOSZT", flag("MEMKOSZ"));
    eval::varSet("FL_POWT", flag("MEMPOWT"));
    eval::varSet("FL_WZOR", Value(true));
    eval::varSet("FL_MEMMC2", flag("MEMMC2"));
  } else if (mode == "W") {
    // FORMWAR is replaced only when the reporting hook is installed; otherwise it keeps its
    // earlier value.
    if (reporting().moneyPicture) eval::varSet("FORMWAR", Value(reporting().moneyPicture(13)));
  }
}

// Loads, repairs by type, sorts the control levels and saves. The result tells only whether the
// final save worked.
bool SPRMEM() {
  ZUX_PROCEDURE("SPRMEM");
  std::string file = data::SETARCH("00_FIN") + GCFGNS() + "MEM.mem";
  // A missing file is not an error here. The variables then keep their present values, and the
  // save at the end creates the file.
  FKVARLOAD(file);
  normaliseSettings();
  int y, m, d;
  eval::splitDate(today(), y, m, d);
  int dlK = data::dlK();
  // These values are used only where a variable is missing or of the wrong type. They are not the
  // same as the defaults of FKSTART: here MEMK3 to MEMK5 follow the width given by dlK.
  NamedValues fallbacks = {
      {"ARCHROK", Value(std::to_string(y) + "01")},
      {"MEMKALK", Value("N")},
      {"PRNPAP", Value("C")},
      {"PRNPRN", Value(std::string("LPT1") + std::string(12, ' '))},
      {"PRNBELL", Value(3)},
      {"PRNPRZER", Value(1)},
      {"PRNDW", Value("W")},
      {"PRNLW", Value(65)},
      {"PRNKONDE", Value("chr(15)" + std::string(26, ' '))},
      {"PRNNORMA", Value("chr(18)" + std::string(26, ' '))},
      {"MEMSK1", Value(5)},
      {"MEMSK2", Value(3)},
      {"MEMSK3", Value(0)},
      {"MEMSK4", Value(0)},
      {"MEMSK5", Value(0)},
      {"MEMK1", Value(3)},
      {"MEMK2", Value(5)},
      {"MEMK3", Value(dlK)},
      {"MEMK4", Value(dlK)},
      {"MEMK5", Value(dlK)},
      {"MEMGR", Value("N")},
      {"MEMSUM", Value(0)},
      {"MEMSUMBO", Value(0)},
      {"MEMSYNT", Value(3)},
      {"MEMNRPACZ", blanks(8)},
      {"MEMNRKBO", blanks(8)},
      {"MEMAUTO", Value(true)},
      {"MEM2KSO", Value(false)},
      {"MEMSPROZ", Value(true)},
      {"MEMKNAG", blanks(40)},
  };
  for (int i = 1; i <= 8; ++i) fallbacks.push_back({"MEMKNAG" + std::to_string(i), Value("")});
  NamedValues more = {
      {"MEMNUMDZ", Value("M")},
      {"MEMMC", Value(std::to_string(y) + two(m))},
      // No booking month of text type: the first month of the fiscal year.
      {"MEMMM", Value("01")},
      {"MEMMC2", Value(true)},
      {"MEMDEKR0", Value(true)},
      {"MEMEMPTRE", Value(true)},
      {"MEMWAR", Value("@E 99,999,999,999.99")},
  };
  fallbacks.insert(fallbacks.end(), more.begin(), more.end());
  for (auto& [name, value] : fallbacks) {
    const auto v = eval::varValue(name);
    // Only the type is compared, never the content: a MEMK2 of 7 stays, while a MEMSK1 stored as
    // the text "5" becomes the number 5. The sorting below relies on this when it reads the levels
    // as numbers.
    if (!v || v->type() != value.type()) eval::varSet(name, value);
  }
  // MEMGRDEN follows MEMGR when it is missing.
  if (const auto den = eval::varValue("MEMGRDEN"); !den || !den->isText()) eval::varSet("MEMGRDEN", eval::varGet("MEMGR"));

  // The control levels are kept from the longest to the shortest.
  std::vector<double> levels;
  // Levels of 3, 0, 5, 0, 0 come back as 5, 3, 0, 0, 0, so unused zero levels gather at the end.
  for (int i = 1; i <= 5; ++i) levels.push_back(eval::varGet("MEMSK" + std::to_string(i)).number());
  std::sort(levels.begin(), levels.end(), std::greater<>());
  for (int i = 1; i <= 5; ++i) eval::varSet("MEMSK" + std::to_string(i), Value(int(levels[std::size_t(i - 1)])));

  return FKVARSAVE(file, "mem*");
}

// ---------------------------------------------------------------------------
void endProgram(int status) {
  // The installed program gets the first chance to end the process. finishProgram follows for the
  // case that it returns, which keeps the noreturn promise of the declaration.
  program().endProgram(status);
  session::finishProgram(status);
}

// ---------------------------------------------------------------------------
std::vector<std::string> diagnosticLines() {
  std::vector<std::string> lines;
  lines.push_back("Module: " + GCFGNS() + "/" + GCFGNSS() + "/" + GCFGNSSS() + "/" + GCFGNSSSS());
  // Both branches add exactly three lines, so the table list starts at the fifth line whether or
  // not a console is open.
  if (con::isOpen()) {
    lines.push_back("cursorPos: " + std::to_string(con::row()) + "," + std::to_string(con::col()));
    lines.push_back(con::screenRow(0));
    lines.push_back(con::screenRow(1));
  } else {
    lines.push_back("cursorPos: Unknown");
    lines.push_back("");
    lines.push_back("");
  }
  xbase::Workspace& ws = xbase::workspace();
  // Goes through the work area numbers 1 to 512 and skips the unused ones, so the list has gaps
  // where areas are free.
  for (int n = 1; n <= 512; ++n) {
    if (!ws.used(n)) continue;
    xbase::Area& a = ws.area(n);
    char num[8];
    std::snprintf(num, sizeof num, "%3d", n);
    // Alias, record number, record count and order make a text such as "KONTA 12/340[1]". It is
    // padded to 25 columns to line up the paths, and a longer one is left whole.
    std::string where = a.alias() + " " + std::to_string(a.recno()) + "/" + std::to_string(a.recCount()) + "[" +
                        std::to_string(a.order()) + "]";
    if (where.size() < 25) where = text::padRight(where, 25);
    // The arrow marks the current work area; the others get three blanks so that the numbers stay
    // in one column.
    lines.push_back(std::string(n == ws.current() ? "-->" : "   ") + num + ". " + where + a.path());
  }
  return lines;
}

bool writeDiagnostic(const std::string& file) {
  auto path = os::resolve(file);
  if (!path) return false;
  std::error_code ec;
  // A file that does not exist yet is no error here, so the code is ignored and the open below
  // decides.
  fs::remove(*path, ec);
  std::ofstream f(*path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  // The lines end in CR and LF, written by hand; the binary mode above passes them through
  // unchanged.
  for (const std::string& line : diagnosticLines()) f << line << "\r\n";
  f << '\f';
  return bool(f);
}

std::string F_ZEWN(const std::string& program, const std::string& output) {
  writeDiagnostic("zewn.txt");
  // A dot anywhere in the name counts as an extension: "wynik" becomes "wynik.txt", "wynik.dat"
  // stays.
  std::string out = output.find('.') == std::string::npos ? output + ".txt" : output;
  auto outPath = os::resolve(out);
  // This test comes after the dump, so "zewn.txt" is written even when no program is started.
  if (program.empty() || !outPath) return "";
  // The program is started directly with its one argument, never through a shell.
  pid_t pid = ::fork();
  // The child does nothing but replace itself. If that fails it leaves through _exit, which skips
  // the exit handlers and the buffered output inherited from the parent.
  if (pid == 0) {
    const char* argv[] = {program.c_str(), out.c_str(), nullptr};
    ::execvp(program.c_str(), const_cast<char* const*>(argv));
    ::_exit(127);
  }
  if (pid > 0) {
    // Waiting is repeated when a signal interrupts it, so the output is not read before the
    // program has ended. The exit status itself is not evaluated.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  std::ifstream f(*outPath, std::ios::binary);
  std::string text(50, '\0');
  f.read(text.data(), 50);
  // Cuts the buffer to the bytes really read: 12 for a file of 12 bytes, none when the file could
  // not be opened, which gives an empty result.
  text.resize(std::size_t(f.gcount()));
  return trim(text);
}

// ---------------------------------------------------------------------------
namespace {

// The identity accessors replace their value only when given one of text type.
template <std::string (*F)(std::optional<std::string>)>
Value accessor(Args& a) {
  // The accessor is a template argument, so each table row gets a plain function of its own
  // without captured state. Any argument that is not text turns the call into a pure read.
  return Value(F(a[0].isText() ? std::optional<std::string>(a[0].text()) : std::nullopt));
}

constexpr eval::FnRow kSessionFunctions[] = {
    {"GCFGNS", accessor<GCFGNS>},
    {"GCFGNSS", accessor<GCFGNSS>},
    {"GCFGNSSS", accessor<GCFGNSSS>},
    {"GCFGNSSSS", accessor<GCFGNSSSS>},
    {"GCFGVER", accessor<GCFGVER>},
    {"GCFGINTERNAL", accessor<GCFGINTERNAL>},
    {"GCFGDATETIME", accessor<GCFGDATETIME>},
    {"GCFGLIBINTERNAL", eval::typed<&GCFGLIBINTERNAL>},
    {"GCFGLIBDATETIME", eval::typed<&GCFGLIBDATETIME>},
    {"GCFGINFO", eval::typed<&GCFGINFO>},
    {"UST_ZEST", eval::typed<&UST_ZEST>},
    {"UST3_ZEST", eval::typed<&UST3_ZEST>},
    {"MENSTART", eval::typed<&MENSTART>},
    {"FKSTART", eval::typed<&FKSTART>},
    {"SPRMEM", eval::typed<&SPRMEM>},
    {"SAMBA",
     [](Args& a) {
       // A mode that is missing or not text becomes the empty string, which runs all steps
       // including the printers.
       SAMBA(a[0].isText() ? a[0].text() : "");
       return Value();
     }},
    {"F_ZEWN",
     [](Args& a) { return Value(F_ZEWN(a[0].isText() ? a[0].text() : "", a[1].isText() ? a[1].text() : "")); }},
};

}  // namespace

// Has to run before SAMBA, which finds the module's start routine by its registered name.
void registerSessionFunctions() {
  eval::registerFunctions(kSessionFunctions);
  registerLauncherFunctions();
  registerMacroFunctions();
}

}  // namespace zux::session
