/*
 * Starts the program and serves the entries of its menus. FK turns the start parameters into a
 * mode: two modes hand over to the reports or the generator and return their status, while the
 * default one runs FKADM, which declares the global variables, logs in, chooses the data set,
 * recovers the ledger and opens the main menu. FKADM ends through finishProgram, where an
 * installed handler can step in first. The functions are also registered by name with the
 * evaluator, and they share state through its global variables, so declareEntryGlobals has to run
 * before those are used.
 */
#include "startup/entry.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "booking/posting/posting_intent.hpp"
#include "data/areas.hpp"
#include "data/by_name.hpp"
#include "data/creation.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "generator/generator.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "registers/windows.hpp"
#include "reports/mode.hpp"
#include "session/datasets.hpp"
#include "session/datasets_year.hpp"
#include "session/finish.hpp"
#include "session/launcher.hpp"
#include "session/login.hpp"
#include "session/session.hpp"
#include "startup/menus.hpp"
#include "ui/alert.hpp"
#include "ui/globals.hpp"

// POSIX leaves this declaration to the program; WYD_ZB passes it on so that the tool gets this
// process's environment.
extern char** environ;

namespace zux::startup {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace {

FinishHandler& finishHandler() {
  // Per process: installed at start-up (tests: in their set-up) before any other
  // thread runs; only read afterwards.
  static FinishHandler h;
  return h;
}

using zux::text::trim;

std::string textOf(const Value& v) { return v.isText() ? v.text() : std::string(); }

void badParameter() {
  con::boxSingle(8, 4, 13, 75);
  con::say(10, 5, "Błędny parametr! Dozwolone parametry : bez parametru, \"wy\", \"pk\" ."_cp);
  con::inkeyWait(0);
}

}  // namespace

// Replaces the handler before it; an empty one makes finishProgram go straight to the session's.
void setFinishHandler(FinishHandler handler) { finishHandler() = std::move(handler); }

// A handler that returns does not stop the end of the program: the session's finishProgram then
// runs with the same status. One that is to keep the process alive has to leave by an exception.
void finishProgram(int status) {
  if (finishHandler()) {
    if (con::isOpen()) {
      con::setColor("W/N");
      con::clearScreen();
      con::setPos(0, 0);
    }
    finishHandler()(status);
  }
  session::finishProgram(status);
}

bool userRight(int n) { return session::USER_RIGHT(n); }

// Compared as text with its leading blank, so "0" alone would not match.
bool isAdministrator() { return session::USER_STR() == " 0"; }

// ---------------------------------------------------------------------------
// Entry.

EntryMode entryMode(const Value& first, const Value& second) {
  // A first parameter beginning with "KEYB=" is taken as the key word in place of the second and
  // leaves the mode empty, which means FKADM. The prefix has to be in capitals, while the mode
  // itself may be in any case: " wy " gives FKWYDR.
  Value mode = first, keyWord = second;
  if (first.isText() && first.text().rfind("KEYB=", 0) == 0) {
    keyWord = first;
    mode = Value();
  }
  std::string m = text::asciiUpper(trim(textOf(mode)));
  // The type is tested as well as the empty text, because a number also turns into "" here and has
  // to be refused, not taken as the default mode.
  if (mode.isNil() || (mode.isText() && m.empty())) return {"FKADM", keyWord};
  if (m == "WY") return {"FKWYDR", keyWord};
  if (m == "PK") return {"PK", keyWord};
  return {};
}

// The FKADM branch has no return of its own, as it counts on finishProgram not coming back. An
// empty mode matches no branch and ends at the message box.
int FK(const Value& first, const Value& second) {
  ZUX_PROCEDURE("FK");
  EntryMode e = entryMode(first, second);
  if (e.mode == "FKADM") FKADM(Value(), Value(), e.keyWord);
  if (e.mode == "FKWYDR") return reports::FKWYDR(Value(true), Value(), Value(), Value(), Value(), e.keyWord);
  if (e.mode == "PK") return generator::PK(Value(true), Value(), Value(), Value(), e.keyWord);
  badParameter();
  return kBadParameterStatus;
}

int MAIN(const Value& first, const Value& second) { return FK(first, second); }

// FKMC and FKMM start empty and get their real values in FKADM once the data set is known.
void declareEntryGlobals(bool install) {
  for (const char* n : {"NS", "NSS", "NSSS", "NSSSS"}) eval::publicVar(n, Value(""));
  eval::publicVar("MEN_UPR", Value(std::string(25, '5')));
  for (const char* n : {"WERSJA_TB", "UWAGI1_TB", "UWAGI2_TB", "UWAGI3_TB"}) eval::publicVar(n, Value(""));
  eval::publicVar("INSTALUJ", Value(false));
  eval::varSet("INSTALUJ", Value(install));
  for (const char* n : {"MEN_0", "MEN_0A", "MEN_0A1"}) eval::publicVar(n, Value(0));
  for (const char* n : {"FORMWAR", "AWZOR", "WERS"}) eval::publicVar(n, Value(""));
  eval::publicVar("NS_R", Value("A"));
  eval::publicVar("FKMC", Value(""));
  eval::publicVar("FKMM", Value(""));
  eval::publicVar("FKPREVIOUS", Value(false));
  eval::publicVar("WSK_KON", Value(true));
}

// "/I" in either case switches to install mode, which also drops the key word. The second
// parameter is ignored.
void FKADM(const Value& install, const Value&, const Value& keyWord) {
  ZUX_PROCEDURE("FKADM");
  std::string inst = text::asciiUpper(textOf(install));
  std::string key = text::asciiUpper(textOf(keyWord));
  bool installMode = inst == "/I";
  if (installMode) key.clear();
  declareEntryGlobals(installMode);
  eval::varSet("NS_R", Value("A"));

  session::UST_ZEST();
  session::GCFGNSSS("RV - F I N A N S E");
  session::GCFGNSS("VOREVOR");

  // The status is that of the end of work once the main menu has been left;
  // a start-up that fails or is left earlier ends the program with the start-up
  // failure's.
  int status = session::kExitStartFailed;
  // In a normal run the first pass reaches the menu and sets the status to end of work; the next
  // STARTER call then fails and the loop ends with that status. If SETDRVRGET fails, continue
  // leads to the same STARTER call, but with the start-up failure's status still in place.
  for (;;) {
    // The login happens on the first pass only; coming back here ends the program.
    if (!session::STARTER(4, "", key)) break;
    if (!session::SETDRVRGET("00_FIN", true)) continue;
    if (!session::UST3_ZEST()) break;
    // A posting or close killed half way is dealt with before any other work.
    booking::recoverLedger(true);
    data::TAVOOPEN(125, {}, "A");
    // Read only after the data set has been chosen, as the values belong to it.
    eval::varSet("FKMC", Value(data::memmc()));
    eval::varSet("FKMM", Value(data::memmm()));
    eval::varSet("FKPREVIOUS", Value(false));
    MENUAD(true, -1, 0, 0);
    status = session::kExitEndOfWork;
  }
  finishProgram(status);
}

// ---------------------------------------------------------------------------
// End of work and the entries of the menus.

bool KONIECPRACY() {
  ZUX_PROCEDURE("KONIECPRACY");
  // Open windows block the end of work: the user can pick one to bring to the front, and the
  // result is false whatever is picked. The choice counts from 1, so anything outside the list
  // shows no window.
  std::vector<std::string> titles = registers::CHECKMTEWID();
  if (!titles.empty()) {
    int pick = ui::alertChoice("Przed wyjściem z programu należy zamknąć nastepujące ewidencje:"_cp,
                               titles);
    if (pick >= 1 && pick <= static_cast<int>(titles.size()))
      for (int id : con::topWindows())
        if (con::topWindowTitle(id) == titles[static_cast<std::size_t>(pick - 1)]) con::showTopWindow(id);
    return false;
  }
  session::SETWINPROPERTY();
  // Under a shell the question is left out. Otherwise only the first answer, "Tak", goes on;
  // closing the question in another way counts as no.
  if (!session::IS_SHELL()) {
    int answer = ui::alert("Koniec pracy modułu "_cp + session::shortName() + " ?", {"Tak", "Nie"});
    if (answer != 1) return false;
  }
  session::CHNGUSER(session::USER_IDENT());
  session::ENDREJMOD();
  return true;
}

bool WYB_ZEST() {
  ZUX_PROCEDURE("WYB_ZEST");
  // The order matters: a refused choice or a failed load returns before 125 is closed, and the
  // recovery runs only after it is closed, as in FKADM, where it comes before the opening.
  if (!session::SETDRVRGET("00_FIN")) return false;
  if (!data::LOAD_DL_X()) return false;
  data::PODZ_K();
  session::WYB_MEM();
  data::TAVOCLOSE(125);
  booking::recoverLedger(true);
  return true;
}

bool WYD_ZB() {
  ZUX_PROCEDURE("WYD_ZB");
  const std::string tool = "\\RV\\BIN\\str.exe";
  std::optional<std::string> path = os::resolve(tool);
  if (!path || !os::exists(*path)) {
    ui::alert("Uwaga. Brak pliku "_cp + tool + " !");
    return false;
  }
  // The tool gets the print files of the current folder as its arguments; no
  // shell sits in between, so a file name cannot turn into a command.
  std::vector<std::string> args{*path};
  std::error_code ec;
  // A folder that cannot be read gives no entries instead of an exception, and the tool is then
  // started without file names.
  for (const auto& e : std::filesystem::directory_iterator(".", ec)) {
    std::string name = e.path().filename().string();
    // The extension matches in any case, and the name must be longer than it: "list.prn" is taken,
    // ".prn" is not.
    if (name.size() > 4 && text::asciiUpper(name.substr(name.size() - 4)) == ".PRN") args.push_back(name);
  }
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so the list must be complete before this loop
  // and stay unchanged until the tool has been started.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, path->c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // True only for exit code 0; a tool ended by a signal counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Keeps the present table as FKWZOR.OLD and creates a new one from the current widths. The checks
// come before the first change to the files. If creating or loading fails later, the earlier table
// is still there under the .OLD name.
bool POPRAW_WZOR() {
  ZUX_PROCEDURE("POPRAW_WZOR");
  data::Widths w = data::currentWidths();
  xbase::Structure s = data::fkwzorStructure(w);
  std::vector<Value> fields;
  for (const auto& f : s)
    fields.push_back(Value::array({Value(f.name), Value(std::string(1, f.type)), Value(f.width), Value(f.decimals)}));
  eval::varSet("AWZOR", Value::array(fields));

  std::string folder = data::SETARCH("00_FIN");
  std::string table = folder + "FKWZOR.DBF";
  auto fail = [&] {
    data::PODZ_K();
    ui::alert(" Nie można poprawić zbioru wzorcowego:;"_cp + table + ";WYMIANA ZBIORU WZORCOWEGO PRZERWANA.",
              {"      Naciśnij ENTER      "_cp});
    return false;
  };
  if (data::FIND_ZERO(s)) return fail();
  std::optional<std::string> dbf = os::resolve(table);
  std::optional<std::string> old = os::resolve(folder + "FKWZOR.OLD");
  if (!dbf || !old) return fail();
  // Closed before the table is renamed.
  data::TAVOCLOSE(125);
  std::error_code ec;
  if (os::exists(*dbf)) {
    // The result of this removal is not looked at, since a missing .OLD file is normal; the rename
    // sets ec anew.
    std::filesystem::remove(*old, ec);
    std::filesystem::rename(*dbf, *old, ec);
    if (ec) return fail();
  }
  bool created = true;
  // The exception becomes a flag, so a failed creation ends in the same message as the other
  // failures.
  try {
    xbase::Workspace::create(*dbf, s);
  } catch (const eval::RuntimeError&) {
    created = false;
  }
  if (!created || !data::LOAD_DL_X(false, folder)) return fail();
  data::TAVOCLOSE(125);
  return true;
}

// Works in place and only when data::fkarchiwum() is true: in the entry's eighth item, each member
// that is an array of two or more gets the folder as its second item. Entries of another shape
// stay as they are, and the result is true in every case.
bool MODYARCH(Value& entry) {
  if (!data::fkarchiwum() || !entry.isArray()) return true;
  auto& items = entry.array()->items;
  if (items.size() < 8 || !items[7].isArray()) return true;
  std::string folder = data::SETARCH("00_FIN");
  for (Value& member : items[7].array()->items)
    if (member.isArray() && member.array()->items.size() >= 2) member.array()->items[1] = Value(folder);
  return true;
}

std::vector<std::string> infoLines() {
  std::vector<std::string> lines;
  // A parameter that is not text still adds an empty line, so the list has six lines in all cases.
  for (int n = 7; n <= 9; ++n) lines.push_back(trim(textOf(session::SETDRVRPAR(n))));
  lines.push_back("Moduł: "_cp + session::GCFGNS());
  lines.push_back(trim(session::USER_NAME()) + " (" + session::USER_STR() + ")");
  lines.push_back("Poziom uprawnień: "_cp + std::to_string(session::USER_LEVEL()));
  return lines;
}

void INFOPROGRAMU() {
  ZUX_PROCEDURE("INFOPROGRAMU");
  constexpr int kWidth = 35;
  std::vector<std::string> lines = infoLines();
  // Placed from the lower right corner. With 6 lines, a last row of 24 and a last column of 79,
  // the box covers rows 15 to 22 and columns 41 to 75.
  int bottom = con::maxRow() - 2;
  int top = bottom - static_cast<int>(lines.size()) - 1;
  int right = con::maxCol() - 4;
  int left = right - kWidth + 1;
  std::string colour = ui::globals::C_I().value_or("W/N");
  // A single frame filled with blanks, the lines centred across the inside.
  con::box(top, left, bottom, right, std::string(con::B_SINGLE) + " ", colour);
  // Lines are cut to these 33 characters, or a long user name would run over the frame.
  int inner = kWidth - 2;
  for (std::size_t i = 0; i < lines.size(); ++i)
    con::say(top + 1 + static_cast<int>(i), left + 1,
             text::padCentre(lines[i].substr(0, static_cast<std::size_t>(inner)), inner), colour);
}

// ---------------------------------------------------------------------------

namespace {
int fkFn(Value a, Value b) { return FK(a, b); }
int mainFn(Value a, Value b) { return MAIN(a, b); }
void fkadmFn(Value a, Value b, Value c) { FKADM(a, b, c); }
bool modyarchFn(Value& e) { return MODYARCH(e); }
}  // namespace

// UZYT is a second name for INFOPROGRAMU.
constexpr eval::FnRow kEntryFunctions[] = {
    {"FK", eval::typed<&fkFn>},
    {"MAIN", eval::typed<&mainFn>},
    {"FKADM", eval::typed<&fkadmFn>},
    {"KONIECPRACY", eval::typed<&KONIECPRACY>},
    {"WYB_ZEST", eval::typed<&WYB_ZEST>},
    {"WYD_ZB", eval::typed<&WYD_ZB>},
    {"POPRAW_WZOR", eval::typed<&POPRAW_WZOR>},
    {"MODYARCH", eval::typed<&modyarchFn>},
    {"INFOPROGRAMU", eval::typed<&INFOPROGRAMU>},
    {"UZYT", eval::typed<&INFOPROGRAMU>},
};

void registerEntryFunctions() {
  eval::registerFunctions(kEntryFunctions);
  registerMainMenuFunctions();
}

}  // namespace zux::startup
