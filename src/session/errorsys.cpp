/*
 * Decides what becomes of a raised error: a few kinds are answered on the spot, the others end the
 * program with a report. ERRORSYS installs the hooks and has to run before errors are expected to
 * be handled: one takes the scene, the other, recoverable, gives the answer. What it does not
 * answer reaches fatalError, which lets one handler run at a time, logs and shows the error
 * through lastStep and ends through finishProgram. ERREXECUTE and S2B instead run code whose
 * errors are handed back as values, and the ERR functions turn an error object into text.
 */
#include "session/errorsys.hpp"

#include <atomic>
#include <filesystem>
#include <new>

#include "data/audit.hpp"
#include "data/lockreg.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/auditview.hpp"
#include "session/errdos.hpp"
#include "session/finish.hpp"
#include "session/login.hpp"
#include "session/printing.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/support.hpp"

namespace zux::session {

using namespace zux::literals;
using eval::Value;
using zux::text::trim;
using ui::padRight;

namespace {

// Limits only the alert box; the written report lists the whole stack.
constexpr std::size_t kAlertStackLines = 10;

// The handler's dialogs use the screen colours, or plain ones before they exist.
class HandlerColours {
 public:
  // Only names that do not exist yet are declared, so colours already set by the program stay in
  // force.
  HandlerColours() {
    if (!eval::varExists("C_K")) scope_.declare("C_K", Value("W/N"));
    if (!eval::varExists("C_I")) scope_.declare("C_I", Value("W/N"));
    if (!eval::varExists("C_S")) scope_.declare("C_S", Value("N/W"));
  }

 private:
  // Lives as long as the object, so a dialog function must keep its HandlerColours as a local
  // variable until the last drawing is done.
  eval::PrivateScope scope_;
};

std::shared_ptr<eval::ErrorObject> errorOf(const Value& v) { return v.as<eval::ErrorObject>(); }


// "Wyjście z modułu" of the printer dialog: the same clean-up as the end after
// an error, so that the next login takes the user's record lock again.
[[noreturn]] void leaveModule() {
  // Before a login the name is empty and there is no logged-in user to clear.
  std::string ident = trim(USER_IDENT());
  if (!ident.empty()) REGCLEARLOGGEDUSER(Value(ident), Value(USER_SYSTEM()));
  data::CLOSELOCKS();
  finishProgram(kRuntimeErrorStatus);
}

// Every way back to the caller answers Retry, also Escape, a cancelled file name or one that
// cannot be resolved: the print is tried again and a lasting fault asks again. Only the third
// choice does not return.
eval::Answer printerError() {
  HandlerColours colours;
  console::tone(300, 3);
  int choice = ui::alert("BŁĄD WYDRUKU !;; sprawdź drukarkę (papier, włączenie)"_cp,
                         {"Powtórzyć"_cp, "Do zbioru", "Wyjście z modułu"_cp});
  if (choice == 3) leaveModule();
  if (choice == 2) {
    if (std::optional<std::string> name = askPrintFile()) {
      // NUL is the null device; any other name a file of the current folder.
      std::string file;
      if (*name == "NUL") {
        file = "/dev/null";
      } else if (std::optional<std::string> p = os::resolve(*name)) {
        // With an error code, absolute gives an empty path instead of throwing, and the empty name
        // is then passed over below. A full path keeps pointing at the same file if the current
        // folder changes.
        std::error_code ec;
        file = std::filesystem::absolute(*p, ec).string();
      }
      if (!file.empty() && printing().printToFile) printing().printToFile(file);
    }
  }
  return {eval::Verdict::Retry, Value()};
}

// Set while fatalError is at work. It is atomic because errors of several threads can arrive
// together and only one may run the handler.
std::atomic<bool> gInFatal{false};

// The last step of DEFERROR.
void lastStep(const eval::ErrorObject& e) {
  HandlerColours colours;
  // The tables as they were at the error: the scene taken where it was raised,
  // else now, before anything below opens a table.
  std::shared_ptr<const ErrorSnapshot> scene = std::dynamic_pointer_cast<const ErrorSnapshot>(e.scene);
  if (!scene) scene = takeSnapshot();
  std::string ident = trim(USER_IDENT());
  if (!ident.empty()) REGCLEARLOGGEDUSER(Value(ident), Value(USER_SYSTEM()));
  // Built once, so the log record and the text file carry the same report.
  std::string report = reportText(errorReport(e, *scene));
  if (writeErrorLog(e, report)) ui::CMT("Opis błędu zapisany w ERRORLOG"_cp);
  // The second button, "Wydruk", writes the report to the text file; any other answer goes on to
  // the end.
  if (ui::alert(finalAlertText(e), {"Koniec", "Wydruk"}) == 2) {
    if (appendErrorsFile(report))
      ui::alertWait("Opis błędu wysłany do: ERRORS.TXT"_cp, 2);
    else
      ui::alertWait("Błąd zapisu."_cp, 2);
  }
  data::CLOSELOCKS();
}

}  // namespace

void ERRORSYS() {
  registerErrorFunctions();
  markMainThread();
  // The snapshot travels inside the error object as its scene, and lastStep casts it back. Without
  // this hook the tables and the screen would be read only in lastStep, after the error has
  // unwound the code that raised it.
  eval::setSceneTaker([](const eval::ErrorObject&) -> std::shared_ptr<const eval::ErrorScene> { return takeSnapshot(); });
  // Asked where an error is raised: the errors a place recovers from. Any other
  // is raised and reaches the catch of main or of its thread (fatalError).
  eval::setErrorHandler(&recoverable);
  ui::GETSYSPREPARE();
}

// Answers the errors the program can go on from; the empty answer leaves an error to be raised. It
// can open a dialog, as a printer error asks the user before it returns.
eval::Answer recoverable(const eval::ErrorPtr& e) {
  if (!e) return {};
  // A division by zero yields 0 and the expression goes on: 5/0 + 2 gives 2.
  if (e->genCode == eval::EG_ZERODIV) return {eval::Verdict::Substitute, Value(0)};
  // canDefault is required for both cases, a file held by another station and a failed append
  // lock. The flag is set before Fail, so the code that tried the open or append can ask for it
  // and wait or give up.
  if (e->canDefault && ((e->genCode == eval::EG_OPEN && e->osCode == eval::kOsSharingViolation) ||
                        e->genCode == eval::EG_APPENDLOCK)) {
    xbase::setNetErr(true);
    return {eval::Verdict::Fail, Value()};
  }
  if (e->genCode == eval::EG_PRINT) return printerError();
  return {};
}

// Like recoverable, but an error without an answer goes straight to fatalError instead of back to
// the caller, so the caller sees only Retry, Fail or Substitute.
eval::Answer DEFERROR(const eval::ErrorPtr& e) {
  eval::Answer a = recoverable(e);
  if (a.verdict == eval::Verdict::Raise) fatalError(e);
  return a;
}

// Gives a plain C++ exception the shape the handler works on. Severity 3 makes it critical both in
// the report and in the alert; running out of memory gets its own code and a fixed text.
eval::ErrorPtr errorOfException(const std::exception& x) {
  auto e = std::make_shared<eval::ErrorObject>();
  if (dynamic_cast<const std::bad_alloc*>(&x)) {
    e->genCode = eval::EG_MEM;
    e->description = "Brak pamięci"_cp;
  } else {
    e->description = x.what();
  }
  e->severity = 3;
  return e;
}

void fatalError(const eval::ErrorPtr& given) {
  eval::ErrorPtr e = given;
  if (!e) {
    e = std::make_shared<eval::ErrorObject>();
    e->description = "???";
  }
  // Put together before the handler starts, so the closing message exists even when the handler
  // itself breaks down.
  std::string plain = "nieoczekiwany błąd programu: "_cp + ERRDESC(Value(eval::ObjectPtr(e)));
  // An error while the handler runs (or another thread's at the same moment)
  // does not start it again.
  if (gInFatal.exchange(true)) finishProgram(kRuntimeErrorStatus, plain + " (błąd w obsłudze błędu)"_cp);
  // Only a test's end returns here, by an exception: the handler is free again.
  struct Leave {
    // Stands after the test above, so that only the caller that set the flag clears it.
    ~Leave() { gInFatal = false; }
  } leave;
  std::string failure;
  try {
    lastStep(*e);
  } catch (const eval::RuntimeError& x) {
    failure = x.what();
  } catch (const std::exception& x) {
    failure = x.what();
  }
  // The original error stays first in the message and the handler's own failure is added to it.
  if (!failure.empty()) plain += "; błąd w obsłudze błędu: "_cp + failure;
  finishProgram(kRuntimeErrorStatus, plain);
}

// Runs the block with errors caught. On success the result is stored and nil comes back; on
// failure the result is nil and the error is returned, so a caller tests the return value and not
// the result. At most ten arguments are passed on: of twelve, the last two are dropped.
Value ERREXECUTE(Value& result, const Value& block, const std::vector<Value>& args) {
  bool failed = false;
  std::vector<Value> used(args.begin(), args.begin() + std::ptrdiff_t(std::min<std::size_t>(args.size(), 10)));
  Value v = eval::guarded([&] { return eval::evalValue(block, eval::Args(used)); }, &failed);
  if (failed) {
    result = Value();
    return v;
  }
  result = v;
  return Value();
}

// Turns text into a code block: "x+1" with the parameters "x" is compiled as "{|x| x+1 }". Blank
// text and text that does not compile both give nil, so the caller cannot tell them apart.
Value S2B(const std::string& text, const std::string& params) {
  if (trim(text).empty()) return Value();
  std::string source = "{|" + params + "| " + text + " }";
  Value result;
  // The compiling is itself wrapped in a block so that ERREXECUTE catches a syntax error. Holding
  // source by reference is enough, as the block runs before this function returns.
  Value compile = Value(eval::makeBlock([&source](eval::Args&) { return Value(eval::compileBlock(source)); }));
  Value err = ERREXECUTE(result, compile);
  return err.isNil() && result.isBlock() ? result : Value();
}

std::string ERRTYPE(const Value& v) {
  auto e = errorOf(v);
  std::string kind;
  switch (e ? e->severity : 0) {
    case 1: kind = "Ostrzeżenie"_cp; break;
    case 2: kind = "Błąd"_cp; break;
    case 3: kind = "Błąd krytyczny"_cp; break;
    default: kind = "Sytuacja"; break;
  }
  std::string subsystem = e && !e->subsystem.empty() ? e->subsystem : "???";
  std::string sub = e ? std::to_string(e->subCode) : "???";
  return kind + " " + subsystem + "/" + sub;
}

std::string ERRDESC(const Value& v) {
  auto e = errorOf(v);
  if (!e) return "???";
  std::string s = e->description;
  if (!e->filename.empty()) s += " " + e->filename;
  if (!e->operation.empty()) s += " " + e->operation;
  return s;
}

// The leading ";" parts this from the text before it in the alert, where finalAlertText puts it
// last before the stack.
std::string ERRDOS(const Value& v) {
  auto e = errorOf(v);
  int code = e ? e->osCode : 0;
  return ";" + ERRDOSDESC(code) + " (DOS " + std::to_string(code) + ")";
}

// A missing, blank or non-text setting falls back to the fixed name, so the alert always names
// someone to turn to.
std::string supportFirm() {
  Value v = GETPARVAL("FIRMA_SERWIS");
  if (v.isText() && !trim(v.text()).empty()) return trim(v.text());
  return "TAVO";
}

std::string finalAlertText(const eval::ErrorObject& e) {
  // The text functions take a Value that shares ownership, which a const reference cannot give,
  // hence the copy.
  Value ev(eval::ObjectPtr(std::make_shared<eval::ErrorObject>(e)));
  std::string text = "Te informacje oraz wydruk wraz z opisem wykonywanej operacji;przekaż do firmy "_cp +
                     supportFirm() + ":;" + GCFGNS() + " wersja: " + GCFGINTERNAL() + ";" + ERRDESC(ev) + " (" +
                     ERRTYPE(ev) + ")" + ERRDOS(ev);
  for (std::size_t i = 0; i < e.stack.size() && i < kAlertStackLines; ++i) {
    const eval::ProcEntry& p = e.stack[i];
    text += ";" + padRight(p.name, 22) + padRight("(" + std::to_string(p.line) + ")", 6);
  }
  return text;
}

// Returns the trimmed name in upper case, or nothing after Escape or for an empty name. The screen
// under the box is saved first and put back before either return.
std::optional<std::string> askPrintFile() {
  HandlerColours colours;
  std::string saved = console::saveScreen(5, 40, 7, 71);
  std::string colour = ui::C_K();
  console::box(5, 40, 7, 71, std::string(console::B_DOUBLE) + " ", colour);
  console::say(6, 42, "Podaj nazwę zbioru:"_cp, colour);
  // Confirming the default unchanged gives "NUL" after the trim, which printerError maps to the
  // null device. The value is shared because the field's blocks and this function all use it.
  auto value = std::make_shared<Value>(Value("NUL     "));
  auto block = eval::makeBlock([value](eval::Args& a) {
    if (a.size() > 0) *value = a[0];
    return *value;
  });
  auto field = ui::GETNEW(6, 62, block, "newPrn", "@!");
  // Refuses a blank name while the field is being edited; the test after the read is a second
  // stop.
  field->postBlock = eval::makeBlock([value](eval::Args&) { return Value(!trim(value->text()).empty()); });
  ui::GETCARGOPREPARE(field, "_ERRPRFILE");
  ui::READMODAL({field});
  bool escaped = console::lastKey() == console::K_ESC;
  console::restScreen(5, 40, 7, 71, saved);
  if (escaped) return std::nullopt;
  std::string name = eval::upper(trim(value->text()));
  if (name.empty()) return std::nullopt;
  return name;
}

namespace {

// Folds the answer into one value for code that calls by name: the substitute itself (0 for a
// division by zero), true for a retry, false for a failure or an argument that is no error object.
Value deferrorFn(const Value& err) {
  auto e = errorOf(err);
  if (!e) return Value(false);
  eval::Answer a = DEFERROR(e);
  if (a.verdict == eval::Verdict::Substitute) return a.value;
  return Value(a.verdict == eval::Verdict::Retry);
}

// Argument 0 receives the result, argument 1 is the block and those from 2 on are passed to it.
// Writing back into the first argument needs the raw argument list, so this function is registered
// without the typed adapter.
Value errexecuteFn(eval::Args& a) {
  Value result;
  std::vector<Value> rest;
  for (std::size_t i = 2; i < a.size(); ++i) rest.push_back(a[i]);
  Value err = ERREXECUTE(result, a[1], rest);
  if (a.size() > 0) a.set(0, result);
  return err;
}

std::string errtypeFn(const Value& v) { return ERRTYPE(v); }
std::string errdescFn(const Value& v) { return ERRDESC(v); }
std::string errdosFn(const Value& v) { return ERRDOS(v); }
std::string errdosdescFn(int code) { return ERRDOSDESC(code); }
Value s2bFn(const std::string& text, const std::string& params) { return S2B(text, params); }

}  // namespace

// The names under which evaluated code reaches these functions; renaming one breaks the
// expressions that use it.
constexpr eval::FnRow kErrorFunctions[] = {
    {"ERRORSYS", eval::typed<&ERRORSYS>},
    {"DEFERROR", eval::typed<&deferrorFn>},
    {"ERREXECUTE", &errexecuteFn},
    {"S2B", eval::typed<&s2bFn>},
    {"ERRTYPE", eval::typed<&errtypeFn>},
    {"ERRDESC", eval::typed<&errdescFn>},
    {"ERRDOS", eval::typed<&errdosFn>},
    {"ERRDOSDESC", eval::typed<&errdosdescFn>},
};

void registerErrorFunctions() {
  eval::registerFunctions(kErrorFunctions);
  // Given as a function and not as a text, so the user is looked up each time it is called;
  // registration may run before anyone has logged in.
  data::setAuditUser([] { return USER_STR(); });
  registerAuditViewFunctions();
}

}  // namespace zux::session
