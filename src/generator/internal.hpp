#pragma once
// What the generator's own files share: how a run talks (shown in boxes, or
// kept as the error text of a batch run), the files it works on named as the
// suite names them, and the lines of the package-lines structure.
#include <optional>
#include <string>
#include <vector>

#include "platform/console/get.hpp"
#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/money.hpp"

namespace zux::generator::detail {

// ---------------------------------------------------------------------------
// Messages of a run. An interactive run shows each in the alert box; a batch run
// shows nothing and keeps the first failure as its error text.
class Reporter {
 public:
  explicit Reporter(bool batch) : batch_(batch) {}
  bool batch() const { return batch_; }
  // A failure, in its interactive and its batch wording.
  void fail(const std::string& interactive, const std::string& batchText);
  void fail(const std::string& text) { fail(text, text); }
  // A notice the interactive run shows and the batch run leaves out.
  void notice(const std::string& text) const;
  // A question: the button chosen (0 for Esc); the batch run answers `batchAnswer`.
  int ask(const std::string& text, const std::vector<std::string>& buttons, int batchAnswer, int focus = 1) const;
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // A failure without a text of its own (the user gave up, the open service has
  // already said why).
  void quietFailure() { failed_ = true; }
  // A step that has told its own failure: an interactive run has shown it, a
  // batch run keeps its text.
  void stepFailed(const std::string& stepError) {
    if (!failed_ && batch_) error_ = stepError;
    failed_ = true;
  }

 private:
  bool batch_;
  bool failed_ = false;
  std::string error_;
};

// Lines of text in a box in the middle of the screen while a step runs, written
// again as they change (nothing when the console is closed).
class ProgressBox {
 public:
  explicit ProgressBox(std::vector<std::string> lines);
  ~ProgressBox();
  ProgressBox(const ProgressBox&) = delete;
  ProgressBox& operator=(const ProgressBox&) = delete;
  void set(std::size_t line, const std::string& text);

 private:
  void draw() const;
  std::vector<std::string> lines_;
  int top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
  std::string under_;
  bool shown_ = false;
};

// The text a variable holds ("" when it holds none), and a block reading and
// writing the variable, as an entry field over it takes it.
std::string textVar(const std::string& name);
eval::BlockPtr variableBlock(const std::string& name);
// A check box at (row, col) over the logical variable, "[X]"/"[ ]" and the
// label; `enterable` false shows it only.
console::GetPtr checkBoxOver(int row, int col, const std::string& name, const std::string& label,
                             bool enterable = true);

// Whether Esc waits in the keyboard (it is taken; any other key is left).
bool escPressed();

// ---------------------------------------------------------------------------
// Files, named as the suite names them ("F:\RV\SOT\FAKTURY.DBF", "PACZKA",
// ".\PKROB.DBF"); the drive, the case and a missing ".DBF" do not matter.
struct FileName {
  std::string text;    // trimmed and upper-cased, the extension completed
  std::string folder;  // the folder part with its trailing "\" ("" the current folder)
  std::string file;    // the name with its extension
  std::string base;    // the name without its extension
};
// `extension` completes a name typed without one (".DBF", ".NTX").
FileName fileName(const std::string& text, const std::string& extension = ".DBF");
// A file of the same folder.
FileName beside(const FileName& of, const std::string& file);
// The local path; "" when the text names nothing the program may reach.
std::string localPath(const std::string& text);
bool fileExists(const std::string& text);
// Deletes a table or index after the engine's in-use test; true when it is gone
// (also when it was not there).
bool removeFile(const std::string& text);
// Replaces `to` with `from` (same folder) by a rename; false when either is in use.
bool renameOver(const std::string& from, const std::string& to);
// Copies `from` byte for byte beside `to` and renames the copy over it when it is
// whole; false (`to` as it was) when either is in use or the copy fails.
bool copyOver(const std::string& from, const std::string& to);

// The files a "...PACZKA" package keeps beside its lines (other names have
// none): its four indexes and its headers, made again from the lines, and with
// `settings` its settings file too. False when one of them stays.
bool dropPackageExtras(const std::string& lines, bool quiet, bool settings = false);
// Creates a file of the package-lines structure with the account name (a file
// of that name is replaced); false when it cannot.
bool createLinesFile(const std::string& text);

// Opens a table named by its text under the alias through the catalogue (a
// one-off entry in the work area `area`); the mode letters of the open service
// ("X" exclusive, "E" silent ...). The open area, or null.
xbase::Area* openTable(const std::string& text, const std::string& alias, int area, const std::string& mode);
void closeAlias(const std::string& alias);

// Work areas of the generator's tables.
inline constexpr int kInputArea = 511;      // DA
inline constexpr int kRelatedArea = 512;    // D1 .. D7: 512 .. 518
inline constexpr int kOutputArea = 519;     // PK2
inline constexpr int kStepInArea = 520;     // a step's input
inline constexpr int kStepOutArea = 521;    // a step's output
inline constexpr int kListArea = 522;       // the algorithm list PAR
inline constexpr int kRowsArea = 523;       // the rows of an algorithm ALG

// ---------------------------------------------------------------------------
// A file of the package-lines structure open in an area, its fields found once.
struct LineFields {
  explicit LineFields(xbase::Area& a);
  xbase::Area& area;
  int nrdow, konto, str, wartosc, faktura, tresc, dataK, nrUzytk, dataDow, dziennik, dataOp, konto4, nrPoz,
      kolPoz, rodzPoz, kolPozp, dostawa, datZmiana, nazwa;  // 0 when the file lacks the field
  // The amount field's width and decimals.
  int amountWidth = 17, amountDecimals = 2;
  std::string raw(int pos) const;
};

// Copies every field the two files share from the current record of `from`
// into the current record of `to`.
void copyLine(const LineFields& from, LineFields& to);
// Appends every line of the file `from` to the file `to` (both held
// exclusively for the while); false when either cannot be opened or written.
bool appendLines(const std::string& from, const std::string& to, bool batch);
// Whether the amount fits the amount field (as its text would show it).
bool amountFits(const LineFields& f, xbase::Money amount);

// The "490" account of the automat, completed with "0" to the account width.
std::string automatAccount();

}  // namespace zux::generator::detail
