#pragma once
// The text editor of the system: a window of the console over a list of lines
// that wraps words, keeps the breaks it made itself (soft) apart from the
// text's own line ends (hard), edits in insert or overwrite mode (the
// process-wide insert switch of the entry fields), selects with Shift and uses
// the console's clipboard. ZYV_TMemoEditor adds the memo-edit protocol with a
// user callback, and MEMOEDIT runs it over a text.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::ui {

// ---------------------------------------------------------------------------
// Texts with soft breaks.

// The soft break of a saved text: character 141 followed by LF.
inline constexpr std::string_view kSoftBreak = "\x8D\n";

// 141 is also "Ź" in code page 852, so 141 + LF is a soft break only in a text
// whose other line ends are CR LF (what the editor writes) or that has none: in
// a text with LF or CR line ends it is a "Ź" at a line end.
bool softBreaksApply(std::string_view text);
// The text without its soft breaks (unchanged when they do not apply).
std::string removeSoftBreaks(std::string_view text);

struct EditLine {
  std::string text;
  bool soft = false;  // the line ends in a break made by word wrapping
};

// Splits a text into lines: soft breaks removed, split at the text's line-end
// kind (CR LF, LF or CR), a line longer than `length` cut at the last blank
// within length + 1 characters (or at length) into soft-broken pieces when
// `wrap` is on; a final empty line only when the text ends with a line end.
std::vector<EditLine> splitText(std::string_view text, int length, bool wrap);
// Joins lines with CR LF; with `wrap` a soft-broken line is followed by 141 + LF
// when `softBreaks`, else by nothing; no line end after the last line.
std::string joinLines(const std::vector<EditLine>& lines, bool wrap, bool softBreaks);

// The status line of the console ("<insert>", "(Abort Edit? Y/N)"): off unless
// turned on; returns the previous state.
bool setScoreboard(bool on);
bool scoreboard();

// ---------------------------------------------------------------------------
// The editor.

// Extra codes the editor gives keys that share a code with another one, told
// apart by the physical key of the event.
enum EditorKey : int {
  EK_CTRL_A = 1025,
  EK_CTRL_B = 1026,
  EK_CTRL_C = 1027,
  EK_CTRL_V = 1046,
  EK_CTRL_END = 1047,
  EK_CTRL_X = 1048,
};

class ZYVEditor : public eval::Object {
 public:
  // The text's file (LoadFile, SaveFile) and lines.
  std::string cFile;
  std::vector<EditLine> aText;
  // The window, the text column and line shown at its left and top, the cursor
  // in the text and on the screen, the start position.
  int nTop = 0, nLeft = 0, nBottom = 0, nRight = 0;
  int nFirstCol = 1, nFirstRow = 1;
  int nRow = 1, nCol = 1;
  int nPhysRow = 0, nPhysCol = 0;
  int nTextRow = 0, nTextCol = 0, nWndRow = 0, nWndCol = 0;
  int nNumCols = 1, nNumRows = 1;
  int nTabWidth = 5;
  bool lEditAllow = true;
  bool lSaved = false;
  bool lWordWrap = true;
  int nWordWrapCol = 0;
  bool lChanged = false;
  bool lExitEdit = false;
  std::string cColorSpec;
  bool lRightScroll = true;
  int nMarkPos = 0, nMarkLen = 0;
  int nOrigCursor = 0;
  std::string ProcName;
  int ProcLine = 0;
  int nCurrentCursor = 0;
  // Selection: whole lines nRowSelStart..nRowSelEnd, or the columns between
  // nColSelStart and nColSelEnd (the anchor and the cursor) of line nColSelRow.
  bool lSelActive = false;
  int nRowSelStart = 0, nRowSelEnd = 0;
  int nColSelRow = 0, nColSelStart = 0, nColSelEnd = 0;
  bool lBlockRefresh = false;
  std::string cInsLabel;
  bool lVerticalScroll = true;
  eval::Value bKeyBlock;

  ZYVEditor() = default;
  std::string className() const override { return "ZYVEDITOR"; }

  // nLineLength: unset the window width; negative 255 without word wrap;
  // otherwise at least 6.
  void New(std::string_view text, int top, int left, int bottom, int right, bool editAllow,
           std::optional<int> lineLength = std::nullopt, int tabSize = 5, int textRow = 1, int textCol = 0,
           int wndRow = 0, int wndCol = 0);
  bool LoadFile(const std::string& path);
  void LoadText(std::string_view text);
  bool SaveFile();
  void AddLine(std::string text, bool soft = false);
  void InsertLine(std::string text, bool soft, int at);
  void RemoveLine(int at);
  std::string GetLine(int at) const;
  int LineLen(int at) const;
  // Re-wraps the paragraph from line `at` on; the cursor follows its character.
  void SplitLine(int at);
  void GotoLine(int at);
  void GotoCol(int col);
  void GotoPos(int row, int col);
  std::string GetText(bool softBreaks = false) const;
  void SetTextSelection(int fromRow, int toRow);
  std::string GetTextSelection() const;
  void DelTextSelection();
  void ClrTextSelection();
  void RefreshWindow();
  void RefreshLine();
  void MoveCursor();
  bool InsertState() const;
  void InsertState(bool on);
  // One key (as read: the shared codes are told apart by the last event), or a
  // loop until the editor ends.
  virtual void Edit(std::optional<int> key = std::nullopt);
  virtual void KeyboardHook(int key);
  virtual void IdleHook();
  // The action of a key (editor codes); false for a key the editor does not know.
  bool EditKey(int key, bool shift = false, bool alt = false);
  // The editor code of a key read from the console.
  static int EditorCode(int code);

  void Down();
  void PageDown();
  void Bottom();
  void GoBottom();
  void Up();
  void PageUp();
  void Top();
  void GoTop();
  void Right();
  void WordRight();
  void End();
  void Left();
  void WordLeft();
  void Home();
  void K_Ascii(int ch);
  void K_Return();
  void K_Del();
  void K_Bs();
  void K_Tab();
  void K_Mouse(int key);
  void K_Esc();
  void Paste(std::string_view text);
  void DisplayInsert();
  int LastRow() const { return static_cast<int>(aText.size()); }
  void DelWordRight();
  void ReformParagraph();
  // Read-only browsing: Esc or Ctrl+W end it, bound keys run, other keys move.
  void BrowseText();
  bool IsEmptyLine(int at) const;
  // The editor as a value, for key bindings and the user callback.
  eval::Value self();

 protected:
  void adjustView();
  void ensureLine(int at);
  void changed();
  bool runBinding(int key);
};

// The memo editor: the editor with the memo-edit protocol. The user callback
// is called with (mode, text line, text column - 1, editor); modes 0 idle,
// 1 unknown key, 2 unknown key after a change, 3 initialisation.
class ZYV_TMemoEditor : public ZYVEditor {
 public:
  // The callback: a function name called through the evaluator, or a C++
  // callable of the same shape; none when empty.
  std::function<eval::Value(eval::Args&)> xUserFunction;
  std::vector<int> aEditKeys, aAsciiKeys, aConfigurableKeys, aMouseKeys, aExtKeys;
  eval::Value aSetConfKeys, aSetExtKeys;
  bool lClearSets = true;

  std::string className() const override { return "ZYV_TMEMOEDITOR"; }
  void MemoInit(std::function<eval::Value(eval::Args&)> userFunction);
  void MemoEnd();
  void Edit(std::optional<int> key = std::nullopt) override;
  void KeyboardHook(int key) override;
  bool ExistUdf() const { return static_cast<bool>(xUserFunction); }
  // Acts on an answer of the callback for a key (0: the key's default action
  // when `perform`).
  void HandleUdf(int answer, int key, bool perform);
  int CallUdf(int mode);

 private:
  static bool in(const std::vector<int>& keys, int key);
};

// A callback of a function name (empty: none).
std::function<eval::Value(eval::Args&)> callbackByName(const std::string& name);

// MEMOEDIT(cString, nTop, nLeft, nBottom, nRight, lEditMode, xUserFunction,
// nLineLength, nTabSize, nTextBuffRow, nTextBuffColumn, nWindowRow,
// nWindowColumn, lClearSets) -> text. Arguments of a wrong type raise "BASE"
// 1127. A false callback only shows the text; a save (Ctrl+W, Alt+W) returns
// the edited text with soft breaks 141 + LF, anything else the text passed in.
eval::Value MEMOEDIT(eval::Args& args);
// The same with a C++ callback in place of the seventh argument.
std::string ZYV_MEMOEDIT(std::string text, int top, int left, int bottom, int right, bool editMode,
                         std::function<eval::Value(eval::Args&)> userFunction, bool showOnly,
                         std::optional<int> lineLength, int tabSize, int textRow, int textCol, int wndRow,
                         int wndCol, bool clearSets);

void registerEditorFunctions();

}  // namespace zux::ui
