// The form engine's functions by name, and the bar row behind the toolkit's hook.
#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"
#include "registers/callback.hpp"
#include "registers/form.hpp"
#include "registers/stack.hpp"
#include "ui/later.hpp"

namespace zux::registers {

using eval::Args;
using eval::Value;
using eval::registerTyped;

namespace {

void reg(const char* name, eval::NativeFn fn) { eval::registerFunction(name, std::move(fn)); }

bool fOpen(int table, std::optional<int> order) { return F_OPEN(table, order); }
bool fGroup(Value prompt) { return F_GROUP(prompt); }
bool fOrder(Value orders) { return F_ORDER(orders); }
long fSkip(long n, Value scope) { return F_SKIP(n, scope); }
bool fScopeHome(Value scope) { return F_SCOPEHOME(scope); }
bool fInScope(Value scope) { return F_ISINSCOPE(scope); }
int ewchoice(int row, int col, std::optional<int> gap, Value items, int& current, std::optional<int> start,
             Value help) {
  return EWCHOICE(row, col, gap.value_or(1), items, current, start, help);
}
int mwLinia(std::optional<int> row) { return MW_LINIA(row); }
double callPrint(Value blocks, bool preview, Value arg) { return CALLPRINT(blocks, preview, arg); }
double stdPrint(Value report, bool preview) { return F_FRMSTDPRINT(report, preview); }
Value blchange(int event, Value prolog, Value def, Value epilog) { return BLCHANGE(event, prolog, def, epilog); }

void registerRunners() {
  registerTyped("F_OPEN", &fOpen);
  registerTyped("F_ASSIGN", &F_ASSIGN);
  registerTyped("F_LOAD", &F_LOAD);
  registerTyped("F_CURRENT", &F_CURRENT);
  registerTyped("F_DRAW", &F_DRAW);
  registerTyped("F_DISP", &F_DISP);
  registerTyped("F_SUPDISP", &F_SUPDISP);
  registerTyped("F_REKDISP", &F_REKDISP);
  registerTyped("F_GET", &F_GET);
  registerTyped("F_NEXT", &F_NEXT);
  registerTyped("F_PREVIOUS", &F_PREVIOUS);
  registerTyped("F_UP", &F_UP);
  registerTyped("F_DOWN", &F_DOWN);
  registerTyped("F_APPE", &F_APPE);
  registerTyped("F_UPDATE", &F_UPDATE);
  registerTyped("F_REPLACE", &F_REPLACE);
  registerTyped("F_DELE", &F_DELE);
  registerTyped("F_HOME", &F_HOME);
  registerTyped("F_END", &F_END);
  registerTyped("F_IMAGE", &F_IMAGE);
  registerTyped("F_SETIMAGE", &F_SETIMAGE);
  registerTyped("F_CLOSE", &F_CLOSE);
  registerTyped("F_NREDISP", &F_NREDISP);
  registerTyped("F_SWITCH", &F_SWITCH);
  registerTyped("F_TSWITCH", &F_TSWITCH);
  registerTyped("F_REDISP", &F_REDISP);
  registerTyped("F_PRINT", &F_PRINT);
  registerTyped("F_FIND", &F_FIND);
  registerTyped("F_MISCELL", &F_MISCELL);
  registerTyped("F_GROUP", &fGroup);
  registerTyped("F_FILTER", &F_FILTER);
  registerTyped("F_ORDER", &fOrder);
  registerTyped("F_GETTRACE", &F_GETTRACE);
  registerTyped("F_SETTRACE", &F_SETTRACE);
  registerTyped("F_EXIT", &F_EXIT);
  registerTyped("F_TOEWID", &F_TOEWID);
}

void registerMovements() {
  registerTyped("F_DPHOME", &F_DPHOME);
  registerTyped("F_DPEND", &F_DPEND);
  registerTyped("F_DPDN", &F_DPDN);
  registerTyped("F_DPUP", &F_DPUP);
  registerTyped("F_DPNEXT", &F_DPNEXT);
  registerTyped("F_DPPREV", &F_DPPREV);
  registerTyped("FRM_NUP", &FRM_NUP);
  registerTyped("FRM_NDOWN", &FRM_NDOWN);
  registerTyped("F_LUP", &F_LUP);
  registerTyped("F_LDOWN", &F_LDOWN);
  registerTyped("F_SKIP", &fSkip);
  registerTyped("F_SCOPEHOME", &fScopeHome);
  registerTyped("F_ISINSCOPE", &fInScope);
  registerTyped("F_FRMZAPL", &F_FRMZAPL);
  registerTyped("F_FRMZGAS", &F_FRMZGAS);
  registerTyped("GETGETPOS", &GETGETPOS);
  registerTyped("DELMENU", &DELMENU);
  registerTyped("RESTMENU", &RESTMENU);
  registerTyped("PUTMENU", &PUTMENU);
}

void registerAccessors() {
  registerTyped("GETCARGO", &GETCARGO);
  registerTyped("SETCARGO", &SETCARGO);
  registerTyped("GETCARGOP", &GETCARGOP);
  registerTyped("SETPCARGO", &SETPCARGO);
  registerTyped("GETCARGON", &GETCARGON);
  registerTyped("SETNCARGO", &SETNCARGO);
  registerTyped("GETPOSITION", &GETPOSITION);
  registerTyped("SETPOSITION", &SETPOSITION);
  registerTyped("GETS_F", &GETS_F);
  registerTyped("SETS_F", &SETS_F);
  registerTyped("GETS_FP", &GETS_FP);
  registerTyped("SETS_FP", &SETS_FP);
  registerTyped("GETS_FN", &GETS_FN);
  registerTyped("SETS_FN", &SETS_FN);
  registerTyped("GETEXIT", &GETEXIT);
  registerTyped("SETEXIT", &SETEXIT);
  registerTyped("GETNFORM", &GETNFORM);
  registerTyped("SETNFORM", &SETNFORM);
  registerTyped("SETREFRESH", &SETREFRESH);
  registerTyped("SETSTDPRINT", &SETSTDPRINT);
  registerTyped("GETXY", &GETXY);
  registerTyped("SETXY", &SETXY);
  registerTyped("GETXYP", &GETXYP);
  registerTyped("SETXYP", &SETXYP);
  registerTyped("GETXYN", &GETXYN);
  registerTyped("SETXYN", &SETXYN);
  registerTyped("GETXIL", &GETXIL);
  registerTyped("GETXILP", &GETXILP);
  registerTyped("GETXILN", &GETXILN);
  registerTyped("GETXWP", &GETXWP);
  registerTyped("GETXWK", &GETXWK);
  registerTyped("GETXWPP", &GETXWPP);
  registerTyped("GETXWKP", &GETXWKP);
  registerTyped("GETXWPN", &GETXWPN);
  registerTyped("GETXWKN", &GETXWKN);
  registerTyped("GETPAREA", &GETPAREA);
  registerTyped("SETPAREA", &SETPAREA);
  registerTyped("GETNAREA", &GETNAREA);
  registerTyped("SETNAREA", &SETNAREA);
  registerTyped("GETSLAVEAREA", &GETSLAVEAREA);
}

}  // namespace

void setupRegisters() {
  reg("NFORM", [](Args& a) { return Value(NFORM(definitionFrom(a))); });
  reg("MTANFORM", [](Args& a) { return Value(MTANFORM(definitionFrom(a))); });
  registerTyped("BLCHANGE", &blchange);
  registerTyped("CLEARBLOCK", &CLEARBLOCK);
  registerRunners();
  registerMovements();
  registerAccessors();
  registerTyped("EWCHOICE", &ewchoice);
  registerTyped("MW_LINIA", &mwLinia);
  registerTyped("CALLPRINT", &callPrint);
  registerTyped("F_FRMSTDPRINT", &stdPrint);
  setupCallbackRegister();
  setupRegisterStack();
  // The toolkit's screens (RAMA0 ...) set the bar row through this.
  ui::later().barRow = [](int row) { return MW_LINIA(row); };
}

}  // namespace zux::registers
