#pragma once
// The runtime error handler. Errors a place can recover from are answered where
// they are raised (a division by zero gives 0; a table another program holds and
// a refused append lock fail quietly with the network-error flag; a printer error
// asks the user); any other runtime error ends in DEFERROR's last step: the
// user's logged-in mark is cleared, the full report goes to ERRORLOG.DBF, the
// error with its call stack is shown and may be appended to "ERRORS.TXT", this
// process's lock registry rows are released and the program ends with a
// non-zero status. Also the guarded evaluation for callers that want to try an
// operation, and the Polish texts of an error.
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/eval/eval.hpp"

namespace zux::session {

// Run once at process start (main's set-up): DEFERROR becomes the evaluator's
// error handler, the scene of an error is taken where it is raised, and entry
// fields are the system's own. Text is code page 852 throughout, so there is no
// code page to set.
void ERRORSYS();

// DEFERROR: the answer for the errors a place recovers from (division by zero,
// open with the sharing violation, append lock, printer); for any other error the
// last step, which does not return.
eval::Answer DEFERROR(const eval::ErrorPtr& error);
// Steps 2 to 5 alone (the evaluator's hook): Raise for any other error.
eval::Answer recoverable(const eval::ErrorPtr& error);
// The catch of main.cpp and of every register thread: the last step for an
// error nobody handled. Never returns. An error inside the handler does not
// recurse: a plain message goes to the standard error and the end is the same.
[[noreturn]] void fatalError(const eval::ErrorPtr& error);
// An error object for a C++ failure that is not a runtime error (out of memory).
eval::ErrorPtr errorOfException(const std::exception& e);

// ERREXECUTE: evaluates the block with up to ten arguments; on a runtime error the
// error object is returned and the result is NIL, otherwise NIL is returned and the
// result is the block's value.
eval::Value ERREXECUTE(eval::Value& result, const eval::Value& block, const std::vector<eval::Value>& args = {});
// S2B: the text compiled as "{|" params "| " text " }" under ERREXECUTE; NIL for an
// empty text or one that does not compile.
eval::Value S2B(const std::string& text, const std::string& params = {});

// The texts of an error object ("???" where the object lacks a part).
std::string ERRTYPE(const eval::Value& error);
std::string ERRDESC(const eval::Value& error);
std::string ERRDOS(const eval::Value& error);

// The name of the support firm in the final alert: the named parameter
// "FIRMA_SERWIS" when it holds a text, else "TAVO".
std::string supportFirm();

// What the handler took where the error was raised (the scene) and the report.
// Block 7 (the work areas), the screen rows, the last key and the cursor of the
// raising thread, and the current folder.
struct ErrorSnapshot : eval::ErrorScene {
  bool console = false;
  int lastKey = 0;
  int row = 0;
  int col = 0;
  std::vector<std::string> screen;
  std::vector<std::string> tables;
  std::string folder;
};
std::shared_ptr<const ErrorSnapshot> takeSnapshot();

// The report of blocks 1 to 10, lines without their ends.
std::vector<std::string> errorReport(const eval::ErrorObject& error, const ErrorSnapshot& scene);
// The lines joined with CR LF.
std::string reportText(const std::vector<std::string>& lines);
// Writes the record of ERRORLOG.DBF (catalogue 13); false (nothing written) when
// the table cannot be opened or appended to.
bool writeErrorLog(const eval::ErrorObject& error, const std::string& report);
// Appends the report and a form feed to ERRORS.TXT in the current folder.
bool appendErrorsFile(const std::string& report);
// The alert text of the last step.
std::string finalAlertText(const eval::ErrorObject& error);

// The print-file prompt of a printer error: the typed name (upper case), or
// nothing on Escape.
std::optional<std::string> askPrintFile();

// Registers DEFERROR, ERRORSYS, ERREXECUTE, S2B, ERRTYPE, ERRDESC, ERRDOS,
// ERRDOSDESC, POKAZZMIA and the list boxes with the evaluator, and gives the
// audit trail the user number.
void registerErrorFunctions();

}  // namespace zux::session
