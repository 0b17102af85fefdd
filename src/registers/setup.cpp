// The register engine's functions by name and its answers to the toolkit.
#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"
#include "registers/application.hpp"
#include "registers/callback.hpp"
#include "registers/legacy.hpp"
#include "registers/form.hpp"
#include "registers/stack.hpp"
#include "registers/windows.hpp"

namespace zux::registers {

using eval::Args;
using eval::Value;

namespace {

using eval::typed;

// EWCHOICE's gap is one blank when it is not given.
int ewchoice(int row, int col, std::optional<int> gap, Value items, int& current, std::optional<int> start,
             Value help) {
  // value_or(1) fills in only a missing gap, so an explicit 0 stays 0 and the items stand without
  // a blank between them. The start position is passed on as an optional, which leaves the
  // handling of an absent one to EWCHOICE. current is taken by reference, so what EWCHOICE writes
  // to it reaches the variable this wrapper was given.
  return EWCHOICE(row, col, gap.value_or(1), items, current, start, help);
}

// A row pairs the name as a string with the code that answers to it; the string is separate from
// the C++ identifier, so renaming a function here does not rename it for callers by name. typed
// takes its conversions from the parameter types of the function, so changing a signature changes
// what callers by name may pass. NFORM and MTANFORM get the whole argument list instead, which
// definitionFrom turns into one form definition. EWCHOICE goes to the lower-case wrapper above,
// because calling the function directly would lose the default gap.
constexpr eval::FnRow kRegisterFunctions[] = {
    {"NFORM", [](Args& a) { return Value(NFORM(definitionFrom(a))); }},
    {"MTANFORM", [](Args& a) { return Value(MTANFORM(definitionFrom(a))); }},
    {"BLCHANGE", typed<&BLCHANGE>},
    {"CLEARBLOCK", typed<&CLEARBLOCK>},
    {"F_OPEN", typed<&F_OPEN>},
    {"F_ASSIGN", typed<&F_ASSIGN>},
    {"F_LOAD", typed<&F_LOAD>},
    {"F_CURRENT", typed<&F_CURRENT>},
    {"F_DRAW", typed<&F_DRAW>},
    {"F_DISP", typed<&F_DISP>},
    {"F_SUPDISP", typed<&F_SUPDISP>},
    {"F_REKDISP", typed<&F_REKDISP>},
    {"F_GET", typed<&F_GET>},
    {"F_NEXT", typed<&F_NEXT>},
    {"F_PREVIOUS", typed<&F_PREVIOUS>},
    {"F_UP", typed<&F_UP>},
    {"F_DOWN", typed<&F_DOWN>},
    {"F_APPE", typed<&F_APPE>},
    {"F_UPDATE", typed<&F_UPDATE>},
    {"F_REPLACE", typed<&F_REPLACE>},
    {"F_DELE", typed<&F_DELE>},
    {"F_HOME", typed<&F_HOME>},
    {"F_END", typed<&F_END>},
    {"F_IMAGE", typed<&F_IMAGE>},
    {"F_SETIMAGE", typed<&F_SETIMAGE>},
    {"F_CLOSE", typed<&F_CLOSE>},
    {"F_NREDISP", typed<&F_NREDISP>},
    {"F_SWITCH", typed<&F_SWITCH>},
    {"F_TSWITCH", typed<&F_TSWITCH>},
    {"F_REDISP", typed<&F_REDISP>},
    {"F_PRINT", typed<&F_PRINT>},
    {"F_FIND", typed<&F_FIND>},
    {"F_MISCELL", typed<&F_MISCELL>},
    {"F_GROUP", typed<&F_GROUP>},
    {"F_FILTER", typed<&F_FILTER>},
    {"F_ORDER", typed<&F_ORDER>},
    {"F_GETTRACE", typed<&F_GETTRACE>},
    {"F_SETTRACE", typed<&F_SETTRACE>},
    {"F_EXIT", typed<&F_EXIT>},
    {"F_TOEWID", typed<&F_TOEWID>},
    {"F_DPHOME", typed<&F_DPHOME>},
    {"F_DPEND", typed<&F_DPEND>},
    {"F_DPDN", typed<&F_DPDN>},
    {"F_DPUP", typed<&F_DPUP>},
    {"F_DPNEXT", typed<&F_DPNEXT>},
    {"F_DPPREV", typed<&F_DPPREV>},
    {"FRM_NUP", typed<&FRM_NUP>},
    {"FRM_NDOWN", typed<&FRM_NDOWN>},
    {"F_LUP", typed<&F_LUP>},
    {"F_LDOWN", typed<&F_LDOWN>},
    {"F_SKIP", typed<&F_SKIP>},
    {"F_SCOPEHOME", typed<&F_SCOPEHOME>},
    {"F_ISINSCOPE", typed<&F_ISINSCOPE>},
    {"F_FRMZAPL", typed<&F_FRMZAPL>},
    {"F_FRMZGAS", typed<&F_FRMZGAS>},
    {"GETGETPOS", typed<&GETGETPOS>},
    {"DELMENU", typed<&DELMENU>},
    {"RESTMENU", typed<&RESTMENU>},
    {"PUTMENU", typed<&PUTMENU>},
    {"GETCARGO", typed<&GETCARGO>},
    {"SETCARGO", typed<&SETCARGO>},
    {"GETCARGOP", typed<&GETCARGOP>},
    {"SETPCARGO", typed<&SETPCARGO>},
    {"GETCARGON", typed<&GETCARGON>},
    {"SETNCARGO", typed<&SETNCARGO>},
    {"GETPOSITION", typed<&GETPOSITION>},
    {"SETPOSITION", typed<&SETPOSITION>},
    {"GETS_F", typed<&GETS_F>},
    {"SETS_F", typed<&SETS_F>},
    {"GETS_FP", typed<&GETS_FP>},
    {"SETS_FP", typed<&SETS_FP>},
    {"GETS_FN", typed<&GETS_FN>},
    {"SETS_FN", typed<&SETS_FN>},
    {"GETEXIT", typed<&GETEXIT>},
    {"SETEXIT", typed<&SETEXIT>},
    {"GETNFORM", typed<&GETNFORM>},
    {"SETNFORM", typed<&SETNFORM>},
    {"SETREFRESH", typed<&SETREFRESH>},
    {"SETSTDPRINT", typed<&SETSTDPRINT>},
    {"GETXY", typed<&GETXY>},
    {"SETXY", typed<&SETXY>},
    {"GETXYP", typed<&GETXYP>},
    {"SETXYP", typed<&SETXYP>},
    {"GETXYN", typed<&GETXYN>},
    {"SETXYN", typed<&SETXYN>},
    {"GETXIL", typed<&GETXIL>},
    {"GETXILP", typed<&GETXILP>},
    {"GETXILN", typed<&GETXILN>},
    {"GETXWP", typed<&GETXWP>},
    {"GETXWK", typed<&GETXWK>},
    {"GETXWPP", typed<&GETXWPP>},
    {"GETXWKP", typed<&GETXWKP>},
    {"GETXWPN", typed<&GETXWPN>},
    {"GETXWKN", typed<&GETXWKN>},
    {"GETPAREA", typed<&GETPAREA>},
    {"SETPAREA", typed<&SETPAREA>},
    {"GETNAREA", typed<&GETNAREA>},
    {"SETNAREA", typed<&SETNAREA>},
    {"GETSLAVEAREA", typed<&GETSLAVEAREA>},
    {"EWCHOICE", typed<&ewchoice>},
    {"MW_LINIA", typed<&MW_LINIA>},
    {"CALLPRINT", typed<&CALLPRINT>},
    {"F_FRMSTDPRINT", typed<&F_FRMSTDPRINT>},
};

}  // namespace

// Makes the functions of the register engine callable by name, then lets four other parts set
// themselves up. A function that is to be reachable by name needs a row in a table passed to
// registerFunctions; defining it in C++ is not enough.
void setupRegisters() {
  eval::registerFunctions(kRegisterFunctions);
  setupCallbackRegister();
  setupLegacyKernel();
  // Registers a second table, the one in stack.cpp with EWGRADD, SET_T and the other functions of
  // the action dictionary. A name belongs in one of the two tables, not in both.
  setupRegisterStack();
  setupRegisterWindows();
}

// The toolkit's screens (RAMA0 ...) set the bar row through this.
int RegisterApplication::setBarRow(int row) { return MW_LINIA(row); }

}  // namespace zux::registers
