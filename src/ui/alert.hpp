#pragma once
// The alert box: the one dialog of the system. One call opens a modal child
// window over the screen and shows a message with buttons, a timed notice, a
// single choice from a list, a multiple choice written back as a selection
// string, or a small entry form, chosen by the types of its arguments.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::ui {

// The arguments of the alert box by name (see MYALERT for their meaning).
struct AlertRequest {
  std::string text;           // ";" starts a new line
  eval::Value options;        // NIL, a number of seconds, or an array
  eval::Value captionLine;    // a text shown above list, choice and form items
  eval::Value deflt;          // focused button, or the caption of the "all" entry
  eval::Value* selection = nullptr;  // number: single choice; text: multiple choice (written back)
  eval::Value help;           // help name, or one per list item
  int row = -1;               // top row on the parent screen; negative: placed by the console
  int col = -1;
  bool trim = true;           // trim message lines and items
  int align = 0;              // 0 centred, 1 right, 2 left
  bool titleBar = true;
  bool onTop = false;
};
int alertBox(const AlertRequest& request);

// MYALERT(cText, xOptions, cCaptionLine, xDefault, @xSelection, xHelp, nRow, nCol,
// lKeep, lTrim, nAlign, lTitleBar, lOnTop) -> number. Any argument may be of an
// odd type: what gives no text is left out, nothing is raised.
int MYALERT(const eval::Value& cText, const eval::Value& xOptions, const eval::Value& cCaptionLine,
            const eval::Value& xDefault, eval::Value& xSelection, const eval::Value& xHelp,
            const eval::Value& nRow, const eval::Value& nCol, const eval::Value& lKeep,
            const eval::Value& lTrim, const eval::Value& nAlign, const eval::Value& lTitleBar,
            const eval::Value& lOnTop);

// The common calls from C++: a question with buttons (0 for Esc), the message
// with "Naciśnij ENTER lub ESC" (no buttons given), a timed notice, a single choice.
int alert(const std::string& text, const std::vector<std::string>& buttons = {}, int focus = 1);
void alertWait(const std::string& text, double seconds);
int alertChoice(const std::string& text, const std::vector<std::string>& items, int start = 1,
                const std::string& captionLine = {});
// What a menu entry or a mode says while the function behind it is not in this
// version of the program.
void notAvailable();

// A message as the boxes show it: ";" starts a new line and every line is
// wrapped at `width` (at a blank where there is one); with `trim` the lines lose
// their outer blanks.
std::vector<std::string> splitMessage(const std::string& text, int width, bool trim = true);

// The three bytes that stand for "all" at the start of a selection string.
extern const char* const ALL_MARKER;

// A multiple-choice item {caption, key, extra}; an array given as extra is copied.
eval::Value MYALCHADD(const eval::Value& caption, const eval::Value& key, const eval::Value& extra);
// A multiple choice over aItems; with lAll an "all" entry "░WSZYSTKIE" comes first.
// Returns the new selection string, or cSelection unchanged on Esc.
std::string CHOOSER(const std::string& cSelection, const eval::Value& x2, const eval::Value& x3,
                    const eval::Value& x4, const eval::Value& aItems, const eval::Value& cText, bool lAll);
// Whether the selection holds the key (or begins with the all-marker); false for NIL.
bool CHOOSED(const std::string& cSelection, const eval::Value& xKey);
bool MYALCHSED(const std::string& cSelection, const eval::Value& xKey);
// The word test alone; NIL for a NIL key.
eval::Value PURECHOOSED(const std::string& cSelection, const eval::Value& xKey);
// A key written as in a selection string: text trimmed, number without leading
// blanks, date as yyyymmdd.
std::string selectionWord(const eval::Value& key);
// The label hook of menus and dialogs: gives its argument back.
eval::Value PREPLABELS(const eval::Value& x);

// Dialog windows: a modal child window at a cell of the parent screen (negative:
// centred), pushed on the dialog stack with the colour before it; the epilog
// closes the innermost one and keeps the key that ended the dialog as the last key.
int DLGALERTPROLOG(int nTop, int nLeft, int nHeight, int nWidth, const std::optional<std::string>& cColor,
                   std::optional<bool> lTitleBar, const std::optional<std::string>& cTitle,
                   std::optional<bool> lResizable, std::optional<bool> lModal, std::optional<bool> lOnTop,
                   std::optional<bool> lKeepFont);
void DLGALERTEPILOG();
int dialogDepth();

// Registers the functions above with the evaluator by name.
void registerAlertFunctions();

}  // namespace zux::ui
