#include "output/setup.hpp"

#include "data/by_name.hpp"
#include "output/codepage.hpp"
#include "output/dispatcher.hpp"
#include "output/dodpar.hpp"
#include "output/files.hpp"
#include "output/myprint.hpp"
#include "output/preview.hpp"
#include "output/printers.hpp"
#include "output/textout.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"
#include "session/printing.hpp"

namespace zux::output {

using eval::Args;
using eval::Value;
using eval::registerTyped;

namespace {

std::string text(const Value& v) { return v.isText() ? v.text() : std::string(); }
int number(const Value& v, int fallback = 0) { return v.isNumber() ? static_cast<int>(v.number()) : fallback; }
Value none() { return Value(); }

void reg(const char* name, eval::NativeFn fn) { eval::registerFunction(name, std::move(fn)); }

}  // namespace

void registerPrinterFunctions() {
  registerTyped("PRNGETCONFIG", &PRNGETCONFIG);
  registerTyped("CZYT_PAR_DRUK", &PRNGETCONFIG);
  reg("PRNCONFGET", [](Args& a) { return PRNCONFGET(number(a[0]), a[1], a.size() > 1); });
  reg("PRNCONFSG", [](Args& a) { return PRNCONFSG(a[0]); });
  reg("PRNPARGET", [](Args& a) {
    return Value(PRNPARGET(number(a[0]), a.size() > 1 && a[1].isText() ? std::optional<std::string>(a[1].text())
                                                                          : std::nullopt));
  });
  registerTyped("PRNPARINTER", &PRNPARINTER);
  registerTyped("PRNGETCODE", &PRNGETCODE);
  registerTyped("PRNWIDTH", &PRNWIDTH);
  registerTyped("PRNWIDMAX", &PRNWIDMAX);
  registerTyped("PRNLENGTHPRN", &PRNLENGTHPRN);
  registerTyped("PRNWIDTHPRN", &PRNWIDTHPRN);
  reg("GETDEFPRINTER", [](Args&) { return Value(std::static_pointer_cast<eval::Object>(GETDEFPRINTER())); });
  registerTyped("GETDEFPRINTERNAME", &GETDEFPRINTERNAME);
  registerTyped("GETLENPAGEINCH", &GETLENPAGEINCH);
  reg("SETOBJPRINTER", [](Args& a) {
    return Value(std::static_pointer_cast<eval::Object>(SETOBJPRINTER(a[0].as<Printer>())));
  });
  reg("WININITPRN", [](Args& a) { return Value(WININITPRN(text(a[0]))); });
  reg("FRMWININITPRN", [](Args& a) { return Value(FRMWININITPRN(text(a[0]))); });
  registerTyped("WINENDPRN", &WINENDPRN);
  registerTyped("STARTPRINTDOC", &STARTPRINTDOC);
  registerTyped("ENDPRINTDOC", &ENDPRINTDOC);
  reg("PRNSLIST", [](Args& a) { return Value(PRNSLIST(a[0].logical(), a[1].logical(), a[2].logical())); });
  registerTyped("PRNSCHOICE", &PRNSCHOICE);
  registerTyped("PRNSGETDEFAULT", &PRNSGETDEFAULT);
  reg("PRNSSETPRN", [](Args& a) { return Value(PRNSSETPRN(a[0])); });
  registerTyped("PRNSSETDEFAULT", &PRNSSETDEFAULT);
  registerTyped("WINPRNSSCAN", &WINPRNSSCAN);
  registerTyped("ISPRNDEVICE", &ISPRNDEVICE);
  registerTyped("WINCHKPRINTER", &WINCHKPRINTER);
  registerTyped("SETDEFPRINTER", &SETDEFPRINTER);
  registerTyped("SETONEDOCUMENT", &SETONEDOCUMENT);
  registerTyped("PRNREADY", &PRNREADY);
  reg("USTAW_SETPRN", [](Args& a) { return Value(USTAW_SETPRN(text(a[0]), a.has(1))); });
  registerTyped("PRNSETOUTFILE", &PRNSETOUTFILE);
  // The print-file question is the print-file manager's.
  registerTyped("PYT_O_NAZ", &PRNSETOUTFILE);
}

void setupOutput() {
  // The session services read the printers and the additional parameters through
  // this; they sit below and cannot call the output layer themselves.
  session::printing().loadPrinters = [] { return PRNGETCONFIG(); };
  session::printing().loadAdditionalParameters = [] { return CZYT_DOD_PAR(); };
  session::printing().printToFile = [](const std::string& file) { restorePrintTarget(PrintTarget{file, ""}); };
  registerPrinterFunctions();
  reg("CPXCHANGE", [](Args& a) {
    int count = 0;
    Value r(CPXCHANGE(text(a[0]), number(a[1]), number(a[2]), &count));
    if (a.byRef(3)) a.set(3, Value(count));
    return r;
  });

  // Text output.
  reg("WINDEVOUT", [](Args& a) { WINDEVOUT(a[0], text(a[1])); return none(); });
  reg("WINDEVOUTPICT", [](Args& a) { WINDEVOUTPICT(a[0], text(a[1]), text(a[2])); return none(); });
  reg("FORMDEVOUT", [](Args& a) { FORMDEVOUT(text(a[0]), text(a[1])); return none(); });
  reg("WINDEVPOS", [](Args& a) { WINDEVPOS(number(a[0]), number(a[1])); return none(); });
  reg("WINSETPRC", [](Args& a) { WINSETPRC(number(a[0]), number(a[1])); return none(); });
  reg("WINPROW", [](Args&) { return WINPROW(); });
  reg("WINPCOL", [](Args&) { return WINPCOL(); });
  registerTyped("WINEJECT", &WINEJECT);
  registerTyped("PRNDEVOUT", &PRNDEVOUT);
  reg("EXCELDEVOUT", [](Args& a) { EXCELDEVOUT(a[0]); return none(); });
  reg("OUTLINE", [](Args& a) { return OUTLINE(a[0], a[1], a[2], a[3]); });
  reg("YOUTLINE", [](Args& a) { return YOUTLINE(layoutFrom(a[0]), a[1], text(a[2])); });
  reg("XOUTLINE", [](Args& a) { return Value(XOUTLINE(a[0], a[1], a[2].isText() ? a[2].text() : " ")); });
  registerTyped("PRNOUTCODE", &PRNOUTCODE);
  registerTyped("NORMAL", &NORMAL);
  registerTyped("ELITE", &ELITE);
  registerTyped("KONDENS", &KONDENS);
  registerTyped("PLCONVERT", &PLCONVERT);
  registerTyped("FILEDEVOUT", &FILEDEVOUT);

  // The dispatcher.
  reg("WYDRUK", [](Args& a) {
    eval::ProcFrame frame("WYDRUK");
    if (a.size() <= 3) return Value(WYDRUK(a[0], text(a[1]), a[2]));
    Value memory = a[3];
    bool r = WYDRUK(a[0], text(a[1]), a[2], &memory);
    if (a.byRef(3)) a.set(3, memory);
    return Value(r);
  });
  reg("MYPRINT", [](Args& a) { return MYPRINT(a); });
  reg("WYDRUK0", [](Args& a) { WYDRUK0(a[0]); return none(); });
  reg("WYDRUKUJ", [](Args& a) { WYDRUKUJ(text(a[0]), text(a[1])); return none(); });
  reg("SPR_STRONY", [](Args& a) {
    return Value(SPR_STRONY(number(a[0]), a[1].isNumber() ? std::optional<int>(number(a[1])) : std::nullopt));
  });
  reg("N_POCZ", [](Args& a) { N_POCZ(number(a[0]), text(a[1]), text(a[2]), text(a[3])); return none(); });
  reg("KONDR", [](Args& a) { KONDR(a[2]); return none(); });
  registerTyped("POCZDR", &POCZDR);
  registerTyped("PAPIER", &PAPIER);
  registerTyped("KOMESC", &KOMESC);
  reg("SETCARGODR", [](Args& a) { return SETCARGODR(a.size() > 0 ? &a[0] : nullptr); });
  reg("KTOREIND", [](Args& a) { KTOREIND(a[0].logical()); return none(); });
  reg("JAKIFILTR", [](Args& a) { return JAKIFILTR(a[0]); });
  for (const char* hook : {"STARTWYDR", "ENDWYDR", "KONWYDR", "WYDSZUK", "STARTGR"})
    if (!data::canCallByText(hook)) reg(hook, [](Args&) { return none(); });

  // Screen outputs.
  registerTyped("EKRAN0", &EKRAN0);
  registerTyped("VIEWFILE", &VIEWFILE);
  reg("VIEWTXT", [](Args& a) {
    VIEWTXT(text(a[0]), number(a[1]), number(a[2]), number(a[3], 23), number(a[4], 79));
    return none();
  });

  // Additional parameters.
  registerTyped("CZYT_DOD_PAR", &CZYT_DOD_PAR);
  registerTyped("SAVEDODPAR", &SAVEDODPAR);
  registerTyped("SETUPN", &SETUPN);
  registerTyped("SETMOUSEPAR", &SETMOUSEPAR);
}

}  // namespace zux::output
