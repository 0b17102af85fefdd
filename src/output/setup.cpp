/*
 * Makes the output layer callable by name and hands the session layer the callbacks it needs. Two
 * constant tables pair each name with a typed wrapper or a small adapter that unpacks the
 * arguments, calls the C++ function and wraps its answer. setupOutput installs the callbacks
 * first, then registers both tables and the functions of the export, workbook, PDF and form parts,
 * and last fills in the print hooks that nobody has defined. The printer table can also be
 * registered without the general output table, through registerPrinterFunctions.
 */
#include "output/setup.hpp"

#include "data/by_name.hpp"
#include "output/codepage.hpp"
#include "output/dispatcher.hpp"
#include "output/dodpar.hpp"
#include "output/exporters.hpp"
#include "output/files.hpp"
#include "output/forms.hpp"
#include "output/myprint.hpp"
#include "output/options.hpp"
#include "output/options_window.hpp"
#include "output/pdf.hpp"
#include "output/preview.hpp"
#include "output/sink.hpp"
#include "output/printers.hpp"
#include "output/prnfiles.hpp"
#include "output/prnsetup.hpp"
#include "output/textout.hpp"
#include "output/workbook.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"
#include "session/printing.hpp"

namespace zux::output {

using eval::Args;
using eval::Value;

namespace {

// Adapters use this where a wrong type should count as empty text; those that must tell "not
// given" from "" test isText() themselves.
std::string text(const Value& v) { return v.isText() ? v.text() : std::string(); }
// The fraction is dropped, so 2.9 becomes 2. The fallback applies only to a value that is not a
// number; a real 0 is kept.
int number(const Value& v, int fallback = 0) { return v.isNumber() ? static_cast<int>(v.number()) : fallback; }
// The empty value returned by adapters whose C++ function returns nothing, since each row must
// still yield a Value.
Value none() { return Value(); }

// Plain signatures go through eval::typed; a row gets its own lambda where an argument needs
// converting, is optional, or the result must be cast to eval::Object. Several names may share one
// function, as CZYT_PAR_DRUK and PRNGETCONFIG do. The PRNCONFGET row also passes whether a second
// argument was supplied, which its value alone could not show.
constexpr eval::FnRow kPrinterFunctions[] = {
    {"PRNGETCONFIG", eval::typed<&PRNGETCONFIG>},
    {"CZYT_PAR_DRUK", eval::typed<&PRNGETCONFIG>},
    {"PRNCONFGET", [](Args& a) { return PRNCONFGET(number(a[0]), a[1], a.size() > 1); }},
    {"PRNCONFSG", [](Args& a) { return PRNCONFSG(a[0]); }},
    {"PRNPARGET",
     [](Args& a) {
       // The second argument has three cases: text is passed on, even when empty, while a missing
       // one and one of another type both become nullopt.
       return Value(PRNPARGET(number(a[0]),
                              a.size() > 1 && a[1].isText() ? std::optional<std::string>(a[1].text()) : std::nullopt));
     }},
    {"PRNPARINTER", eval::typed<&PRNPARINTER>},
    {"PRNGETCODE", eval::typed<&PRNGETCODE>},
    {"PRNWIDTH", eval::typed<&PRNWIDTH>},
    {"PRNWIDMAX", eval::typed<&PRNWIDMAX>},
    {"PRNLENGTHPRN", eval::typed<&PRNLENGTHPRN>},
    {"PRNWIDTHPRN", eval::typed<&PRNWIDTHPRN>},
    {"GETDEFPRINTER", [](Args&) { return Value(std::static_pointer_cast<eval::Object>(GETDEFPRINTER())); }},
    {"GETDEFPRINTERNAME", eval::typed<&GETDEFPRINTERNAME>},
    {"GETLENPAGEINCH", eval::typed<&GETLENPAGEINCH>},
    {"SETOBJPRINTER",
     [](Args& a) { return Value(std::static_pointer_cast<eval::Object>(SETOBJPRINTER(a[0].as<Printer>()))); }},
    {"WININITPRN", [](Args& a) { return Value(WININITPRN(text(a[0]))); }},
    {"FRMWININITPRN", [](Args& a) { return Value(FRMWININITPRN(text(a[0]))); }},
    {"WINENDPRN", eval::typed<&WINENDPRN>},
    {"STARTPRINTDOC", eval::typed<&STARTPRINTDOC>},
    {"ENDPRINTDOC", eval::typed<&ENDPRINTDOC>},
    {"PRNSLIST", [](Args& a) { return Value(PRNSLIST(a[0].logical(), a[1].logical(), a[2].logical())); }},
    {"PRNSCHOICE", eval::typed<&PRNSCHOICE>},
    {"PRNSGETDEFAULT", eval::typed<&PRNSGETDEFAULT>},
    {"PRNSSETPRN", [](Args& a) { return Value(PRNSSETPRN(a[0])); }},
    {"PRNSSETDEFAULT", eval::typed<&PRNSSETDEFAULT>},
    {"WINPRNSSCAN", eval::typed<&WINPRNSSCAN>},
    {"ISPRNDEVICE", eval::typed<&ISPRNDEVICE>},
    {"WINCHKPRINTER", eval::typed<&WINCHKPRINTER>},
    {"SETDEFPRINTER", eval::typed<&SETDEFPRINTER>},
    {"SETONEDOCUMENT", eval::typed<&SETONEDOCUMENT>},
    {"PRNREADY", eval::typed<&PRNREADY>},
    {"USTAW_SETPRN", [](Args& a) { return Value(USTAW_SETPRN(text(a[0]), a.has(1))); }},
    {"PRNSETOUTFILE", eval::typed<&PRNSETOUTFILE>},
    // The print-file question is the print-file manager's.
    {"PYT_O_NAZ", eval::typed<&PRNSETOUTFILE>},
};

// The adapters capture nothing, so whatever a call needs to hand back lives in locals and is
// copied into the arguments afterwards. Rows for functions without a result return the empty
// value.
constexpr eval::FnRow kOutputFunctions[] = {
    {"CPXCHANGE",
     [](Args& a) {
       // The count is collected in a local because the C++ function fills an int, while the
       // caller's variable holds a Value.
       int count = 0;
       // The call must come before the write-back below, which reads the count it has filled.
       Value r(CPXCHANGE(text(a[0]), number(a[1]), number(a[2]), &count));
       // Written back only when the fourth argument was passed by reference; other callers get
       // just the result.
       if (a.byRef(3)) a.set(3, Value(count));
       return r;
     }},

    // Text output.
    {"WINDEVOUT",
     [](Args& a) {
       WINDEVOUT(a[0], text(a[1]));
       return none();
     }},
    {"WINDEVOUTPICT",
     [](Args& a) {
       WINDEVOUTPICT(a[0], text(a[1]), text(a[2]));
       return none();
     }},
    {"FORMDEVOUT",
     [](Args& a) {
       FORMDEVOUT(text(a[0]), text(a[1]));
       return none();
     }},
    {"WINDEVPOS",
     [](Args& a) {
       WINDEVPOS(number(a[0]), number(a[1]));
       return none();
     }},
    {"WINSETPRC",
     [](Args& a) {
       WINSETPRC(number(a[0]), number(a[1]));
       return none();
     }},
    {"WINPROW", [](Args&) { return WINPROW(); }},
    {"WINPCOL", [](Args&) { return WINPCOL(); }},
    {"WINEJECT", eval::typed<&WINEJECT>},
    {"PRNDEVOUT", eval::typed<&PRNDEVOUT>},
    {"EXCELDEVOUT",
     [](Args& a) {
       EXCELDEVOUT(a[0]);
       return none();
     }},
    {"OUTLINE", [](Args& a) { return OUTLINE(a[0], a[1], a[2], a[3]); }},
    {"YOUTLINE", [](Args& a) { return YOUTLINE(layoutFrom(a[0]), a[1], text(a[2])); }},
    {"XOUTLINE", [](Args& a) { return Value(XOUTLINE(a[0], a[1], a[2].isText() ? a[2].text() : " ")); }},
    {"PRNOUTCODE", eval::typed<&PRNOUTCODE>},
    {"NORMAL", eval::typed<&NORMAL>},
    {"ELITE", eval::typed<&ELITE>},
    {"KONDENS", eval::typed<&KONDENS>},
    {"PLCONVERT", eval::typed<&PLCONVERT>},
    {"FILEDEVOUT", eval::typed<&FILEDEVOUT>},
    {"PRNVIEWPRN", [](Args& a) {
       PRNVIEWPRN(text(a[0]));
       return Value();
     }},
    {"PRNPAGES", [](Args& a) { return Value(PRNPAGES(text(a[0]), a[1].logical())); }},
    {"PRINTFILE", [](Args& a) { return Value(PRINTFILE(text(a[0]))); }},
    {"PRNPAGESP1",
     [](Args& a) {
       return Value(PRNPAGESP1(static_cast<int>(number(a[0])), static_cast<int>(number(a[1])),
                               static_cast<int>(number(a[2])), text(a[3]), a[4].logical()));
     }},
    {"PRNSETCONFIG", eval::typed<&PRNSETCONFIG>},
    {"SETUP", eval::typed<&SETUP>},
    {"SETUPD", eval::typed<&SETUPD>},
    {"WINPRNSETPARAM",
     [](Args& a) {
       // Starts as false, so the caller receives a definite answer even if the dialog leaves the
       // flag untouched.
       bool changed = false;
       bool ok = WINPRNSETPARAM(number(a[0]), text(a[1]), &changed);
       a.set(3, Value(changed));
       return Value(ok);
     }},
    {"WINTSTRPT", eval::typed<&WINTSTRPT>},
    {"WINTSTFRM", eval::typed<&WINTSTFRM>},
    {"OPENPRNFILE", [](Args& a) { return Value(OPENPRNFILE(text(a[0]))); }},
    {"WRITETO",
     [](Args& a) {
       // The handle travels both ways: a local copy goes in, and its value after the call is
       // stored in the first argument, whether or not the write succeeded. A caller must therefore
       // go on with the variable it passed, not with a copy taken earlier.
       int handle = static_cast<int>(number(a[0]));
       bool ok = WRITETO(handle, text(a[1]), text(a[2]));
       a.set(0, Value(handle));
       return Value(ok);
     }},

    // The dispatcher.
    {"WYDRUK",
     [](Args& a) {
       // The frame is a local object, so it covers both forms of the call below and ends on every
       // return.
       eval::ProcFrame frame("WYDRUK");
       // With up to three arguments there is no memory to share, so WYDRUK gets none. A fourth
       // argument selects the longer form below.
       if (a.size() <= 3) return Value(WYDRUK(a[0], text(a[1]), a[2]));
       // WYDRUK works on a copy, which reaches the caller's variable only after the call has
       // returned.
       Value memory = a[3];
       bool r = WYDRUK(a[0], text(a[1]), a[2], &memory);
       // A fourth argument given by value still serves as input, but its changes are dropped.
       if (a.byRef(3)) a.set(3, memory);
       return Value(r);
     }},
    {"MYPRINT", [](Args& a) { return MYPRINT(a); }},
    {"WYDLIBSUM", [](Args& a) { return Value(WYDLIBSUM(a[0].isLogical() ? std::optional<bool>(a[0].logical()) : std::nullopt)); }},
    {"SETFONT", [](Args& a) { return Value(SETFONT(a[0])); }},
    {"OBWYDR",
     [](Args& a) {
       OBWYDR(text(a[0]), text(a[1]));
       return none();
     }},
    {"WYDRUK0",
     [](Args& a) {
       WYDRUK0(a[0]);
       return none();
     }},
    {"WYDRUKUJ",
     [](Args& a) {
       WYDRUKUJ(text(a[0]), text(a[1]));
       return none();
     }},
    {"SPR_STRONY",
     [](Args& a) {
       // The second number is optional: anything that is not a number is passed as nullopt, so
       // that 0 remains a value of its own.
       return Value(SPR_STRONY(number(a[0]), a[1].isNumber() ? std::optional<int>(number(a[1])) : std::nullopt));
     }},
    {"N_POCZ",
     [](Args& a) {
       N_POCZ(number(a[0]), text(a[1]), text(a[2]), text(a[3]));
       return none();
     }},
    {"KONDR",
     [](Args& a) {
       KONDR(a[2]);
       return none();
     }},
    {"POCZDR", eval::typed<&POCZDR>},
    {"PAPIER", eval::typed<&PAPIER>},
    {"KOMESC", eval::typed<&KOMESC>},
    {"SETCARGODR", [](Args& a) { return SETCARGODR(a.size() > 0 ? &a[0] : nullptr); }},
    {"KTOREIND",
     [](Args& a) {
       KTOREIND(a[0].logical());
       return none();
     }},
    {"JAKIFILTR", [](Args& a) { return JAKIFILTR(a[0]); }},

    // Screen outputs.
    {"EKRAN0", eval::typed<&EKRAN0>},
    {"VIEWFILE", eval::typed<&VIEWFILE>},
    {"VIEWTXT",
     [](Args& a) {
       // Arguments that are not numbers become 0, 0, 23 and 79 in turn. A caller giving 5, 10 and
       // two empty values thus gets 5, 10, 23, 79.
       VIEWTXT(text(a[0]), number(a[1]), number(a[2]), number(a[3], 23), number(a[4], 79));
       return none();
     }},

    // Additional parameters.
    {"CZYT_DOD_PAR", eval::typed<&CZYT_DOD_PAR>},
    {"SAVEDODPAR", eval::typed<&SAVEDODPAR>},
    {"SETUPN", eval::typed<&SETUPN>},
    {"SETMOUSEPAR", eval::typed<&SETMOUSEPAR>},
};

}  // namespace

// Covers the printer table and the four parts that register their own functions, but not the
// general output table, which setupOutput adds.
void registerPrinterFunctions() {
  eval::registerFunctions(kPrinterFunctions);
  registerExportFunctions();
  registerWorkbookFunctions();
  registerPdfFunctions();
  registerFormFunctions();
}

// Names must be registered before they are called from evaluated code, and the session's printing
// callbacks are empty of this layer's functions until this has run, so call it during start-up.
void setupOutput() {
  // The session services read the printers and the additional parameters through
  // this; they sit below and cannot call the output layer themselves.
  session::printing().loadPrinters = [] { return PRNGETCONFIG(); };
  // The lambda forwards the call each time it is used, so nothing is read while the setup runs.
  session::printing().loadAdditionalParameters = [] { return CZYT_DOD_PAR(); };
  // Only the file is given; the second part of the target is set to empty text.
  session::printing().printToFile = [](const std::string& file) { restorePrintTarget(PrintTarget{file, ""}); };
  // Closed, and opened again for appending by the next output.
  session::printing().closePrintFile = [] {
    // Flush first, while the current file is still the target, so that pending output is handed
    // over before the target is set anew.
    flushPrintFile();
    // The same name is set again; true is what asks for appending, so the text already printed is
    // kept.
    setPrintFile(printFile(), true);
  };
  // Called without a file name here, while the PRNVIEWPRN row in the table passes the caller's
  // text.
  session::printing().printFileManager = [] { PRNVIEWPRN(); };
  // Both registrations come before the hook check below, so that check sees every name this layer
  // provides.
  registerPrinterFunctions();
  eval::registerFunctions(kOutputFunctions);
  // Each hook gets a do-nothing version returning an empty value, but only if its name cannot be
  // called yet. If STARTWYDR is already defined and ENDWYDR is not, the first is kept and only the
  // second is filled in. Registering without the test could replace a module's own hook.
  for (const char* hook : {"STARTWYDR", "ENDWYDR", "KONWYDR", "WYDSZUK", "STARTGR", "PROGSUMA"})
    if (!data::canCallByText(hook)) eval::registerFunction(hook, [](Args&) { return Value(); });
}

}  // namespace zux::output
