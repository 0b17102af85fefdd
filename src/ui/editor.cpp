/*
 * Holds a text as lines with hard or soft ends and lets the user view and edit it in a window of
 * the console. A call to MEMOEDIT checks its arguments, then ZYV_MEMOEDIT sets an editor up with
 * New and MemoInit, draws it, runs the key loop in Edit and cleans up with MemoEnd, in that order.
 * A key goes first to its binding, then to EditKey, and what that does not know to KeyboardHook;
 * the memo editor also asks a user callback, whose numeric answer HandleUdf carries out. The
 * methods share the line list, a cursor and window origin counted from 1, and the selection; edits
 * that make a line too long end in SplitLine, which wraps the paragraph again.
 */
#include "ui/editor.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

#include "data/by_name.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/files.hpp"
#include "ui/frame.hpp"
#include "ui/support.hpp"

namespace zux::ui {

namespace con = console;
using eval::Args;
using eval::Value;

// ---------------------------------------------------------------------------
// Texts with soft breaks.

bool softBreaksApply(std::string_view text) {
  // A text qualifies when every CR is followed by LF and every other LF comes right after the byte
  // 0x8D. One line end of another kind disqualifies the whole text, since its 0x8D bytes may then
  // be ordinary characters.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 >= text.size() || text[i + 1] != '\n') return false;  // CR alone
      // Steps over the LF of a CR LF pair; otherwise the next round would take it for an LF alone
      // and refuse the text.
      ++i;
    } else if (text[i] == '\n') {
      if (i == 0 || static_cast<unsigned char>(text[i - 1]) != 0x8D) return false;  // LF alone
    }
  }
  return true;
}

// Joins wrapped lines back into paragraphs by dropping the soft breaks. A text without any, or one
// that softBreaksApply refuses, comes back unchanged.
std::string removeSoftBreaks(std::string_view text) {
  if (text.find(kSoftBreak) == std::string_view::npos || !softBreaksApply(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, kSoftBreak.size(), kSoftBreak) == 0) {
      // With the loop's own step this passes both characters of the break.
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

namespace {

// The line end of a text: the first one found, CR LF when there is none.
std::string_view lineEndOf(std::string_view text) {
  // The first line end decides for the whole text: "a\nb\r\nc" is split at LF, so the CR stays at
  // the end of "b".
  std::size_t p = text.find_first_of("\r\n");
  if (p == std::string_view::npos) return "\r\n";
  if (text[p] == '\n') return "\n";
  return p + 1 < text.size() && text[p + 1] == '\n' ? std::string_view("\r\n") : std::string_view("\r");
}

// Cuts a paragraph while what is left is longer than `longer`: each piece ends at
// the last blank within its first `window` characters (kept with the piece), or
// after `hardCut` characters without one. Every piece but the last is soft.
std::vector<EditLine> cutParagraph(const std::string& para, std::size_t longer, std::size_t window,
                                   std::size_t hardCut, bool lastSoft) {
  std::vector<EditLine> out;
  std::size_t from = 0;
  // With longer 6, window 7 and hardCut 6, "aaaa bbbb cc" becomes "aaaa ", "bbbb " and "cc": in
  // "aaaa bb" the last blank is at index 4, so the cut is 5. The cut must be at least 1, or the
  // loop would not end.
  while (para.size() - from > longer) {
    std::size_t w = std::min(para.size() - from, window);
    std::size_t blank = std::string_view(para).substr(from, w).find_last_of(' ');
    std::size_t cut = blank == std::string_view::npos ? hardCut : blank + 1;
    out.push_back({para.substr(from, cut), true});
    from += cut;
  }
  // The rest is added even when empty, so a paragraph gives at least one line. It takes the
  // caller's flag, because the paragraph's own end may be hard or soft.
  out.push_back({para.substr(from), lastSoft});
  return out;
}

}  // namespace

// Cuts the text at its line ends and, with wrap on, each longer line into soft pieces. The result
// has at least one line: an empty text gives one empty line, and a text that ends with a line end
// gives an empty last line.
std::vector<EditLine> splitText(std::string_view text, int length, bool wrap) {
  std::string plain = removeSoftBreaks(text);
  std::string_view rest(plain);
  std::string_view end = lineEndOf(rest);
  std::vector<EditLine> out;
  for (;;) {
    std::size_t p = rest.find(end);
    std::string_view line = rest.substr(0, p);
    if (wrap && static_cast<int>(line.size()) > length) {
      const std::size_t len = static_cast<std::size_t>(std::max(length, 1));
      // The window is one wider than the length, so a word that fills the line exactly keeps the
      // blank after it on the same line.
      std::vector<EditLine> pieces = cutParagraph(std::string(line), len, len + 1, len, false);
      out.insert(out.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    } else {
      out.push_back({std::string(line), false});
    }
    if (p == std::string_view::npos) break;
    rest.remove_prefix(p + end.size());
  }
  return out;
}

// The reverse of splitText. Hard ends are written as CR LF whatever the text used before; soft
// ends become a soft break or, without softBreaks, nothing, which joins the paragraph into one
// line.
std::string joinLines(const std::vector<EditLine>& lines, bool wrap, bool softBreaks) {
  std::size_t total = 0;
  for (const EditLine& l : lines) total += l.text.size() + 2;
  std::string out;
  out.reserve(total);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i].text;
    // The last line gets no line end, so splitting and joining again does not add an empty line.
    if (i + 1 == lines.size()) break;
    if (wrap && lines[i].soft) {
      if (softBreaks) out += kSoftBreak;
    } else {
      out += "\r\n";
    }
  }
  return out;
}

namespace {
// One switch for the whole process: it allows the insert label and the question on Esc, both
// written on screen row 0.
std::atomic<bool> gScoreboard{false};

// What the editor reads: keys, the left button and the wheel.
int readKey() {
  return con::inkeyWait(0, con::INKEY_KEYBOARD | con::INKEY_LDOWN | con::INKEY_LUP | con::INKEY_MWHEEL);
}
}  // namespace

bool setScoreboard(bool on) { return gScoreboard.exchange(on); }
bool scoreboard() { return gScoreboard.load(); }

// ---------------------------------------------------------------------------
// The editor.

void ZYVEditor::New(std::string_view text, int top, int left, int bottom, int right, bool editAllow,
                    std::optional<int> lineLength, int tabSize, int textRow, int textCol, int wndRow, int wndCol) {
  // The corners are clamped to the screen, and the bottom right corner also to the top left one,
  // so the window has at least one row and one column.
  nTop = std::clamp(top, 0, con::maxRow());
  nLeft = std::clamp(left, 0, con::maxCol());
  nBottom = std::clamp(bottom, nTop, con::maxRow());
  nRight = std::clamp(right, nLeft, con::maxCol());
  nNumRows = nBottom - nTop + 1;
  nNumCols = nRight - nLeft + 1;
  lEditAllow = editAllow;
  nTabWidth = std::max(tabSize, 1);
  // Without a line length the text wraps at the window's width. A negative length turns wrapping
  // off and allows 255 columns; any other is raised to at least 6.
  int length = lineLength.value_or(nNumCols);
  if (length < 0) {
    length = 255;
    lWordWrap = false;
  } else {
    length = std::max(length, 6);
    lWordWrap = true;
  }
  // One less than the length: a length of 40 gives 39. Typing stops beyond column 40, and a line
  // is wrapped once it holds more than 39 characters.
  nWordWrapCol = length - 1;
  nTextRow = std::max(textRow, 1);
  nTextCol = std::max(textCol, 0);
  nWndRow = std::max(wndRow, 0);
  nWndCol = std::max(wndCol, 0);
  cColorSpec = con::getColor();
  nOrigCursor = con::cursorShape();
  aText = splitText(text, length, lWordWrap);
  // The text row counts from 1 but the text column from 0, hence the + 1 for the column only.
  nRow = std::min(nTextRow, LastRow());
  nCol = nTextCol + 1;
  nFirstRow = std::max(1, nRow - nWndRow);
  nFirstCol = std::max(1, nCol - nWndCol);
  // Sets the switch to the value it already has, for the side effects: the cursor shape and the
  // insert label then match it.
  if (lEditAllow) InsertState(InsertState());
}

bool ZYVEditor::LoadFile(const std::string& path) {
  // The name is kept even when the file cannot be opened, so a later SaveFile writes to this path.
  // The text is left alone in that case.
  cFile = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream content;
  content << in.rdbuf();
  LoadText(content.str());
  return true;
}

void ZYVEditor::LoadText(std::string_view text) {
  aText = splitText(text, lWordWrap ? nNumCols : nWordWrapCol + 1, lWordWrap);
  nRow = nCol = nFirstRow = nFirstCol = 1;
  lChanged = false;
  ClrTextSelection();
}

// Writes without soft breaks, so a wrapped paragraph becomes one line in the file. When writing
// fails the text counts as changed.
bool ZYVEditor::SaveFile() {
  bool ok = static_cast<bool>(os::writeFileAtomically(cFile, GetText(false)));
  lChanged = !ok;
  return ok;
}

void ZYVEditor::AddLine(std::string text, bool soft) { aText.push_back({std::move(text), soft}); }

void ZYVEditor::InsertLine(std::string text, bool soft, int at) {
  // One past the last line is allowed and appends; positions further out are pulled in.
  at = std::clamp(at, 1, LastRow() + 1);
  aText.insert(aText.begin() + (at - 1), EditLine{std::move(text), soft});
}

// A position out of range does nothing. The cursor row is not moved here; adjustView brings it
// back when it was on the last line.
void ZYVEditor::RemoveLine(int at) {
  if (at < 1 || at > LastRow()) return;
  aText.erase(aText.begin() + (at - 1));
  // Other methods index the cursor's line without a check, so the list must keep at least one
  // line.
  if (aText.empty()) aText.push_back({});
}

std::string ZYVEditor::GetLine(int at) const {
  return at >= 1 && at <= LastRow() ? aText[static_cast<std::size_t>(at - 1)].text : std::string();
}

int ZYVEditor::LineLen(int at) const { return static_cast<int>(GetLine(at).size()); }

bool ZYVEditor::IsEmptyLine(int at) const { return trim(GetLine(at)).empty(); }

// Wraps the rest of a paragraph again from the given line: joins the line with the soft lines
// after it, cuts the whole anew and replaces the old lines. Callers must set the cursor before the
// call, because it is carried along here.
void ZYVEditor::SplitLine(int at) {
  if (at < 1 || at > LastRow()) return;
  // The paragraph from this line on: the line and the soft-broken lines after it.
  int last = at;
  while (last < LastRow() && aText[static_cast<std::size_t>(last - 1)].soft) ++last;
  std::string para;
  int cursor = -1;
  for (int i = at; i <= last; ++i) {
    // The cursor as an offset from 0 in the joined paragraph; it stays -1 when the cursor is on
    // none of these lines.
    if (i == nRow) cursor = static_cast<int>(para.size()) + nCol - 1;
    para += aText[static_cast<std::size_t>(i - 1)].text;
  }
  bool lastSoft = aText[static_cast<std::size_t>(last - 1)].soft;
  const std::size_t wrapCol = static_cast<std::size_t>(nWordWrapCol);
  // A word without blanks is cut at the window's width when that is smaller than the line length.
  // The last piece keeps the end of the paragraph's last line.
  std::vector<EditLine> pieces =
      cutParagraph(para, wrapCol, wrapCol + 1, std::min(wrapCol + 1, static_cast<std::size_t>(nNumCols)), lastSoft);
  aText.erase(aText.begin() + (at - 1), aText.begin() + last);
  aText.insert(aText.begin() + (at - 1), pieces.begin(), pieces.end());
  if (cursor >= 0) {
    // The cursor follows its character, to the next line when its word moved there.
    int start = 0;
    // With nWordWrapCol 9, "abcd efghi" and the cursor in column 11, the offset is 10. The pieces
    // are "abcd " and "efghi"; 10 is not below 5, so the second one takes the cursor, in column 10
    // - 5 + 1 = 6. The last piece also takes offsets past the text.
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      int len = static_cast<int>(pieces[k].text.size());
      if (cursor < start + len || k + 1 == pieces.size()) {
        nRow = at + static_cast<int>(k);
        nCol = cursor - start + 1;
        break;
      }
      start += len;
    }
  } else if (nRow > last) {
    // The cursor is below the paragraph, so it moves by the change in the number of lines: three
    // lines that become two move it up by one.
    nRow += static_cast<int>(pieces.size()) - (last - at + 1);
  }
}

void ZYVEditor::GotoLine(int at) {
  nRow = std::clamp(at, 1, LastRow());
  adjustView();
}

void ZYVEditor::GotoCol(int col) {
  nCol = std::max(col, 1);
  adjustView();
}

void ZYVEditor::GotoPos(int row, int col) {
  nRow = std::clamp(row, 1, LastRow());
  nCol = std::max(col, 1);
  adjustView();
}

std::string ZYVEditor::GetText(bool softBreaks) const { return joinLines(aText, lWordWrap, softBreaks); }

// Selects whole lines; the two rows may come in either order. nColSelRow 0 marks a selection of
// lines, a row number there one of columns within that row.
void ZYVEditor::SetTextSelection(int fromRow, int toRow) {
  lSelActive = true;
  nRowSelStart = std::clamp(std::min(fromRow, toRow), 1, LastRow());
  nRowSelEnd = std::clamp(std::max(fromRow, toRow), 1, LastRow());
  nColSelRow = 0;
}

std::string ZYVEditor::GetTextSelection() const {
  if (!lSelActive) return {};
  if (nColSelRow > 0) {
    std::string line = GetLine(nColSelRow);
    // The two columns may stand in either order. The lower one is included and the higher one is
    // not: columns 3 and 5 give the characters in columns 3 and 4.
    std::size_t a = static_cast<std::size_t>(std::min(nColSelStart, nColSelEnd) - 1);
    std::size_t b = static_cast<std::size_t>(std::max(nColSelStart, nColSelEnd) - 1);
    if (a >= line.size()) return {};
    return line.substr(a, std::min(b, line.size()) - a);
  }
  std::vector<EditLine> part(aText.begin() + (nRowSelStart - 1), aText.begin() + nRowSelEnd);
  // joinLines leaves the last line open, so the line end is added here; pasting the result then
  // puts what followed the cursor on a line of its own.
  return joinLines(part, lWordWrap, false) + "\r\n";
}

void ZYVEditor::DelTextSelection() {
  if (!lSelActive || !lEditAllow) return;
  if (nColSelRow > 0) {
    std::string& line = aText[static_cast<std::size_t>(nColSelRow - 1)].text;
    std::size_t a = static_cast<std::size_t>(std::min(nColSelStart, nColSelEnd) - 1);
    std::size_t b = static_cast<std::size_t>(std::max(nColSelStart, nColSelEnd) - 1);
    if (a < line.size()) line.erase(a, std::min(b, line.size()) - a);
    nRow = nColSelRow;
    nCol = static_cast<int>(a) + 1;
  } else {
    aText.erase(aText.begin() + (nRowSelStart - 1), aText.begin() + nRowSelEnd);
    if (aText.empty()) aText.push_back({});
    // The cursor goes to the line that moved up into the gap, or to the last line when the end of
    // the text was removed.
    nRow = std::min(nRowSelStart, LastRow());
    nCol = 1;
  }
  ClrTextSelection();
  changed();
}

void ZYVEditor::ClrTextSelection() {
  lSelActive = false;
  nRowSelStart = nRowSelEnd = nColSelRow = nColSelStart = nColSelEnd = 0;
}

void ZYVEditor::adjustView() {
  nRow = std::clamp(nRow, 1, LastRow());
  nCol = std::max(nCol, 1);
  if (nRow < nFirstRow) nFirstRow = nRow;
  if (nRow >= nFirstRow + nNumRows) nFirstRow = nRow - nNumRows + 1;
  if (nCol < nFirstCol) nFirstCol = nCol;
  if (nCol >= nFirstCol + nNumCols) nFirstCol = nCol - nNumCols + 1;
}

void ZYVEditor::RefreshWindow() {
  if (lBlockRefresh) return;
  adjustView();
  con::dispBegin();
  for (int r = 0; r < nNumRows; ++r) {
    int line = nFirstRow + r;
    std::string text;
    if (line <= LastRow()) {
      const std::string& t = aText[static_cast<std::size_t>(line - 1)].text;
      if (static_cast<std::size_t>(nFirstCol - 1) < t.size()) text = t.substr(static_cast<std::size_t>(nFirstCol - 1));
    }
    // Pads or cuts the text to the window's width, so leftovers of a longer line are painted over
    // and the substr for the selection stays in range.
    text.resize(static_cast<std::size_t>(nNumCols), ' ');
    putSlot(nTop + r, nLeft, text, cColorSpec, 0);
    if (!lSelActive || line > LastRow()) continue;
    int a = 0, b = 0;  // selected columns [a, b) of the text
    if (nColSelRow == line) {
      a = std::min(nColSelStart, nColSelEnd);
      b = std::max(nColSelStart, nColSelEnd);
    } else if (nColSelRow == 0 && line >= nRowSelStart && line <= nRowSelEnd) {
      a = 1;
      // An empty line counts as one column here, so that it shows as selected too.
      b = std::max(LineLen(line), 1) + 1;
    }
    // Clips the selection to the visible columns: columns 1 to 5, [1, 6), in a window that starts
    // at column 4 become [4, 6), two cells at the left edge.
    a = std::max(a, nFirstCol);
    b = std::min(b, nFirstCol + nNumCols);
    if (a < b)
      putSlot(nTop + r, nLeft + a - nFirstCol,
              text.substr(static_cast<std::size_t>(a - nFirstCol), static_cast<std::size_t>(b - a)), cColorSpec, 1);
  }
  con::dispEnd();
  MoveCursor();
}

void ZYVEditor::RefreshLine() { RefreshWindow(); }

void ZYVEditor::MoveCursor() {
  adjustView();
  nPhysRow = nTop + nRow - nFirstRow;
  nPhysCol = nLeft + nCol - nFirstCol;
  con::setPos(nPhysRow, nPhysCol);
}

bool ZYVEditor::InsertState() const { return con::Get::insertSwitch(); }

// The switch belongs to the entry fields (con::Get) and is shared with them, so a change here
// holds there too.
void ZYVEditor::InsertState(bool on) {
  con::Get::setInsertMode(on);
  nCurrentCursor = on ? con::SC_INSERT : con::SC_NORMAL;
  con::setCursor(nCurrentCursor);
  DisplayInsert();
}

void ZYVEditor::DisplayInsert() {
  if (!scoreboard()) return;
  if (InsertState()) {
    // The cells are saved only when no label is up; a second save would store the label itself as
    // the background.
    if (cInsLabel.empty()) cInsLabel = con::saveScreen(0, 60, 0, 67);
    con::dispOutAt(0, 60, "<insert>", con::colorAttr());
  } else if (!cInsLabel.empty()) {
    con::restScreen(0, 60, 0, 67, cInsLabel);
    cInsLabel.clear();
  }
}

Value ZYVEditor::self() {
  // A pointer without ownership: the callback or key procedure gets the editor itself and does not
  // delete it. The value must not be used after the editor is gone.
  return Value(std::static_pointer_cast<eval::Object>(std::shared_ptr<ZYVEditor>(std::shared_ptr<ZYVEditor>(), this)));
}

void ZYVEditor::changed() { lChanged = true; }

void ZYVEditor::ensureLine(int at) {
  while (LastRow() < at) aText.push_back({});
}

// True means that the key's procedure ran and the key is used up; callers then skip their own
// handling.
bool ZYVEditor::runBinding(int key) {
  if (!con::hasKey(key)) return false;
  Args args{Value(ProcName), Value(ProcLine), Value(""), self()};
  con::callKey(key, args);
  return true;
}

int ZYVEditor::EditorCode(int code) {
  con::KeyEvent e = con::lastEvent();
  // The last event describes another key, for instance when the code was passed in by a caller, so
  // its modifiers say nothing about this one.
  if (e.code != code) return code;
  bool letter = e.phys >= 'A' && e.phys <= 'Z';
  // Ctrl with one of these letters gives the same code as another key. Adding 1024 tells them
  // apart: 24 with Ctrl and a letter becomes 1048, while 24 from the other key stays 24.
  if ((e.mods & con::MOD_CTRL) && letter && (code == 24 || code == 22 || code == 3 || code == 2 || code == 1))
    return code + 1024;
  if (code == con::K_CTRL_END && e.phys == con::K_END) return EK_CTRL_END;
  return code;
}

void ZYVEditor::Edit(std::optional<int> key) {
  auto one = [this](int k) {
    if (runBinding(k)) return;
    con::KeyEvent e = con::lastEvent();
    // Shift and Alt count only when the last event belongs to this key.
    bool fromEvent = e.code == k;
    bool shift = fromEvent && (e.mods & con::MOD_SHIFT);
    bool alt = fromEvent && (e.mods & con::MOD_ALT);
    if (!EditKey(EditorCode(k), shift, alt)) KeyboardHook(k);
  };
  // With a key, handles that one and returns; without, reads keys until lExitEdit is set.
  if (key) {
    one(*key);
    RefreshWindow();
    return;
  }
  RefreshWindow();
  while (!lExitEdit) {
    // The idle hook runs before the blocking read, and only when no key is waiting.
    if (con::nextKey() == 0) IdleHook();
    int k = readKey();
    one(k);
    if (!lExitEdit) RefreshWindow();
  }
}

void ZYVEditor::KeyboardHook(int) {}
void ZYVEditor::IdleHook() {}

// Carries out one key; false means that the editor has no use for it and the caller may pass it
// on. Keys that change the text check lEditAllow here or in the method they call.
bool ZYVEditor::EditKey(int key, bool shift, bool alt) {
  const bool selecting = shift && (key == con::K_DOWN || key == con::K_UP || key == con::K_RIGHT ||
                                    key == con::K_LEFT || key == con::K_HOME || key == con::K_END);
  const bool usesSelection = selecting || (key == con::K_ALT_DOWN && alt) || key == EK_CTRL_A || key == EK_CTRL_C ||
                             key == EK_CTRL_X || key == con::K_DEL || key == con::K_CTRL_BS;
  // Any other key drops the selection before it acts, so typing or pasting does not replace the
  // selected text.
  if (!usesSelection) ClrTextSelection();
  auto lineSelect = [this](bool down) {
    if (!lSelActive || nColSelRow > 0) {
      ClrTextSelection();
      lSelActive = true;
      nRowSelStart = nRowSelEnd = nRow;
    }
    if (down) {
      // The row is taken in before the cursor leaves it: Shift with Down on row 3 selects row 3
      // and puts the cursor on row 4. Going up takes in the row reached instead.
      nRowSelEnd = std::max(nRowSelEnd, nRow);
      Down();
    } else {
      Up();
      nRowSelStart = std::min(nRowSelStart, nRow);
    }
  };
  auto colSelect = [this](void (ZYVEditor::*move)()) {
    if (!lSelActive || nColSelRow != nRow) {
      ClrTextSelection();
      lSelActive = true;
      nColSelRow = nRow;
      // The anchor is the column before the move. From column 3, two steps right give start 3 and
      // end 5, which selects columns 3 and 4.
      nColSelStart = nCol;
    }
    (this->*move)();
    if (nRow != nColSelRow) nRow = nColSelRow;
    nColSelEnd = nCol;
  };
  switch (key) {
    case con::K_LBUTTONUP:
    case con::K_LBUTTONDOWN:
    case con::K_MWFORWARD:
    case con::K_MWBACKWARD: K_Mouse(key); break;
    case EK_CTRL_A: SetTextSelection(1, LastRow()); break;
    case EK_CTRL_C: con::setClipboard(GetTextSelection()); break;
    case EK_CTRL_X:
      con::setClipboard(GetTextSelection());
      if (lEditAllow) DelTextSelection();
      break;
    case EK_CTRL_V:
      if (lEditAllow) Paste(con::clipboard());
      break;
    case con::K_CTRL_W:
    case con::K_ALT_W:
      // lSaved makes ZYV_MEMOEDIT return the edited text; leaving without it returns the text that
      // was passed in.
      lSaved = true;
      lExitEdit = true;
      break;
    case EK_CTRL_END: Bottom(); break;
    case EK_CTRL_B:
      if (lEditAllow) {
        // Makes each soft end hard, so the text keeps its present line division when it is joined
        // or wrapped again.
        for (EditLine& l : aText) l.soft = false;
        changed();
      }
      break;
    case con::K_CTRL_N:
      if (lEditAllow) {
        InsertLine("", false, nRow);
        nCol = 1;
        changed();
      }
      break;
    case con::K_CTRL_T:
      if (lEditAllow) DelWordRight();
      break;
    case con::K_CTRL_Y:
      if (lEditAllow) {
        // The last line is emptied instead of removed, so the cursor keeps its row.
        if (LastRow() == 1 || nRow == LastRow()) aText[static_cast<std::size_t>(nRow - 1)] = EditLine{};
        else RemoveLine(nRow);
        nCol = 1;
        changed();
      }
      break;
    case con::K_DOWN:
      if (shift) lineSelect(true);
      else Down();
      break;
    case con::K_ALT_DOWN:
      if (alt) lineSelect(true);
      else Down();
      break;
    case con::K_PGDN: PageDown(); break;
    case con::K_CTRL_PGDN: GoBottom(); break;
    case con::K_UP:
      if (shift) lineSelect(false);
      else Up();
      break;
    case con::K_PGUP: PageUp(); break;
    case con::K_CTRL_PGUP: GoTop(); break;
    case con::K_RIGHT:
      if (shift) colSelect(&ZYVEditor::Right);
      else Right();
      break;
    case con::K_CTRL_RIGHT: WordRight(); break;
    case con::K_CTRL_LEFT: WordLeft(); break;
    case con::K_LEFT:
      if (shift) colSelect(&ZYVEditor::Left);
      else Left();
      break;
    case con::K_HOME:
      if (shift) colSelect(&ZYVEditor::Home);
      else Home();
      break;
    case con::K_CTRL_HOME: Top(); break;
    case con::K_END:
      if (shift) colSelect(&ZYVEditor::End);
      else End();
      break;
    case con::K_ESC: K_Esc(); break;
    case con::K_ENTER: K_Return(); break;
    case con::K_INS:
      if (shift) {
        if (lEditAllow) Paste(con::clipboard());
      } else if (lEditAllow) {
        InsertState(!InsertState());
      }
      break;
    case con::K_DEL: K_Del(); break;
    case con::K_TAB: K_Tab(); break;
    case con::K_BS: K_Bs(); break;
    case con::K_CTRL_BS: ClrTextSelection(); break;
    default:
      // Other codes in this range are typed as one byte; the cases above win over them.
      if (key >= 32 && key <= 255) {
        K_Ascii(key);
        break;
      }
      return false;
  }
  adjustView();
  return true;
}

// --- moving -----------------------------------------------------------------

void ZYVEditor::Down() {
  if (nRow < LastRow()) ++nRow;
}
void ZYVEditor::Up() {
  if (nRow > 1) --nRow;
}
void ZYVEditor::PageDown() {
  int step = nNumRows;
  nRow = std::min(nRow + step, LastRow());
  nFirstRow = std::clamp(nFirstRow + step, 1, std::max(1, LastRow() - nNumRows + 1));
}
void ZYVEditor::PageUp() {
  int step = nNumRows;
  nRow = std::max(nRow - step, 1);
  nFirstRow = std::max(nFirstRow - step, 1);
}
void ZYVEditor::Bottom() {
  nRow = std::min(nFirstRow + nNumRows - 1, LastRow());
  nCol = LineLen(nRow) + 1;
}
void ZYVEditor::GoBottom() {
  nRow = LastRow();
  nCol = LineLen(nRow) + 1;
}
void ZYVEditor::Top() { nRow = nFirstRow; }
void ZYVEditor::GoTop() { nRow = nCol = 1; }
void ZYVEditor::Right() {
  // The cursor may go past the end of the text; typing there fills the gap with blanks.
  if (nCol <= std::max(nWordWrapCol + 1, LineLen(nRow))) ++nCol;
}
void ZYVEditor::Left() {
  if (nCol > 1) --nCol;
}
void ZYVEditor::Home() { nCol = 1; }
void ZYVEditor::End() { nCol = std::min(LineLen(nRow) + 1, nWordWrapCol + 2); }

void ZYVEditor::WordRight() {
  const std::string& t = aText[static_cast<std::size_t>(nRow - 1)].text;
  std::size_t p = static_cast<std::size_t>(nCol - 1);
  if (p >= t.size()) {
    if (nRow < LastRow()) {
      ++nRow;
      nCol = 1;
      const std::string& n = aText[static_cast<std::size_t>(nRow - 1)].text;
      // On a line of blanks only, the search finds nothing and the line's length is taken, which
      // puts the cursor after its end.
      nCol = static_cast<int>(std::min(n.find_first_not_of(' '), n.size())) + 1;
    }
    return;
  }
  while (p < t.size() && t[p] != ' ') ++p;
  while (p < t.size() && t[p] == ' ') ++p;
  // In "ab  cd" from column 1, p runs over the word to 2 and over the blanks to 4, which is column
  // 5.
  nCol = static_cast<int>(p) + 1;
}

void ZYVEditor::WordLeft() {
  const std::string& t = aText[static_cast<std::size_t>(nRow - 1)].text;
  int p = std::min(nCol - 1, static_cast<int>(t.size()));
  if (p == 0) {
    if (nRow > 1) {
      --nRow;
      nCol = LineLen(nRow) + 1;
    }
    return;
  }
  // Steps off the current character first, so from the start of a word the search reaches the word
  // before. In "ab  cd" from column 5, p goes 4, 3, over the blanks to 1, then to 0: column 1.
  --p;
  while (p > 0 && t[static_cast<std::size_t>(p)] == ' ') --p;
  while (p > 0 && t[static_cast<std::size_t>(p - 1)] != ' ') --p;
  nCol = p + 1;
}

// --- editing ----------------------------------------------------------------

void ZYVEditor::K_Ascii(int ch) {
  if (!lEditAllow || nCol > nWordWrapCol + 1) return;
  std::string& t = aText[static_cast<std::size_t>(nRow - 1)].text;
  std::size_t p = static_cast<std::size_t>(nCol - 1);
  if (t.size() < p) t.resize(p, ' ');
  // At the end of the line a character is added in overwrite mode too, as there is nothing to
  // replace.
  if (InsertState() || p == t.size()) t.insert(p, 1, static_cast<char>(ch));
  else t[p] = static_cast<char>(ch);
  // The cursor must move before SplitLine, which works out its new place from nCol.
  ++nCol;
  changed();
  if (lWordWrap && static_cast<int>(t.size()) > nWordWrapCol) SplitLine(nRow);
}

void ZYVEditor::K_Return() {
  // In a text that cannot be edited, Enter only goes to the start of the next line.
  if (!lEditAllow) {
    if (nRow < LastRow()) ++nRow;
    nCol = 1;
    return;
  }
  EditLine& cur = aText[static_cast<std::size_t>(nRow - 1)];
  if (InsertState()) {
    std::size_t p = std::min(static_cast<std::size_t>(nCol - 1), cur.text.size());
    // The second half keeps the old line's end, so it stays joined to a soft-wrapped rest, while
    // the first half now ends hard.
    EditLine next{cur.text.substr(p), cur.soft};
    cur.text.erase(p);
    cur.soft = false;
    aText.insert(aText.begin() + nRow, std::move(next));
  } else {
    // Overwrite mode leaves the text as it is and only makes the line's end hard; a new line is
    // added just at the end of the text.
    cur.soft = false;
    if (nRow == LastRow()) aText.push_back({});
  }
  ++nRow;
  nCol = 1;
  changed();
}

void ZYVEditor::K_Del() {
  if (!lEditAllow) return;
  if (lSelActive) {
    DelTextSelection();
    return;
  }
  std::string& t = aText[static_cast<std::size_t>(nRow - 1)].text;
  std::size_t p = static_cast<std::size_t>(nCol - 1);
  if (p < t.size()) {
    t.erase(p, 1);
  } else if (nRow < LastRow()) {
    // At or past the end, the next line is pulled up to the cursor's column; blanks fill the gap
    // first. The joined line then ends the way the next one did.
    t.resize(p, ' ');
    EditLine next = aText[static_cast<std::size_t>(nRow)];
    t += next.text;
    aText[static_cast<std::size_t>(nRow - 1)].soft = next.soft;
    aText.erase(aText.begin() + nRow);
    if (lWordWrap) SplitLine(nRow);
  } else {
    return;
  }
  changed();
}

void ZYVEditor::K_Bs() {
  if (!lEditAllow) {
    Left();
    return;
  }
  if (nCol > 1) {
    std::string& t = aText[static_cast<std::size_t>(nRow - 1)].text;
    std::size_t p = static_cast<std::size_t>(nCol - 2);
    // Past the end of the text there is nothing to delete, and the cursor just moves left.
    if (p < t.size()) {
      t.erase(p, 1);
      changed();
    }
    --nCol;
    return;
  }
  // Joining with the line above is done only while wrapping is on.
  if (!lWordWrap || nRow == 1) return;
  EditLine cur = aText[static_cast<std::size_t>(nRow - 1)];
  aText.erase(aText.begin() + (nRow - 1));
  --nRow;
  EditLine& prev = aText[static_cast<std::size_t>(nRow - 1)];
  // Taken before the texts are joined, so the cursor lands on the seam.
  nCol = static_cast<int>(prev.text.size()) + 1;
  prev.text += cur.text;
  prev.soft = cur.soft;
  changed();
  if (static_cast<int>(prev.text.size()) > nWordWrapCol) SplitLine(nRow);
}

void ZYVEditor::K_Tab() {
  // Ignored close to the wrap column: with nWordWrapCol 39 and a tab of 3, from column 33 on.
  if (!lEditAllow || nCol >= nWordWrapCol - 2 * nTabWidth) return;
  std::string& t = aText[static_cast<std::size_t>(nRow - 1)].text;
  std::size_t p = static_cast<std::size_t>(nCol - 1);
  // In overwrite mode inside the text, Tab only moves the cursor and changes nothing.
  if (InsertState() || p >= t.size()) {
    if (t.size() < p) t.resize(p, ' ');
    t.insert(p, static_cast<std::size_t>(nTabWidth), ' ');
    changed();
  }
  nCol += nTabWidth;
  if (lWordWrap && static_cast<int>(t.size()) > nWordWrapCol) SplitLine(nRow);
}

void ZYVEditor::K_Mouse(int key) {
  if (key == con::K_MWFORWARD) {
    Up();
    return;
  }
  if (key == con::K_MWBACKWARD) {
    Down();
    return;
  }
  int r = con::mouseRow(), c = con::mouseCol();
  // Clicks outside the window, and below the last line, leave the cursor where it is.
  if (r < nTop || r > nBottom || c < nLeft || c > nRight) return;
  int line = nFirstRow + r - nTop;
  if (line > LastRow()) return;
  nRow = line;
  nCol = nFirstCol + c - nLeft;
}

void ZYVEditor::K_Esc() {
  // The question needs the scoreboard, as it is shown on row 0. With it off, Esc leaves at once
  // even when the text has changed.
  if (lEditAllow && lChanged && scoreboard()) {
    std::string under = con::saveScreen(0, 60, 0, 76);
    con::dispOutAt(0, 60, "(Abort Edit? Y/N)", con::colorAttr());
    int k = readKey();
    con::restScreen(0, 60, 0, 76, under);
    // Any key but Y keeps the editor open.
    if (k != 'Y' && k != 'y') return;
  }
  lExitEdit = true;
}

void ZYVEditor::Paste(std::string_view text) {
  std::string clean(text);
  std::replace(clean.begin(), clean.end(), '\0', ' ');
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    std::size_t lf = clean.find('\n', from);
    std::string part = clean.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
    // Takes the CR of a CR LF pair away, so both kinds of line end paste alike. The piece after
    // the last LF is kept as it is.
    if (lf != std::string::npos && !part.empty() && part.back() == '\r') part.pop_back();
    parts.push_back(std::move(part));
    if (lf == std::string::npos) break;
    from = lf + 1;
  }
  EditLine& cur = aText[static_cast<std::size_t>(nRow - 1)];
  std::size_t p = static_cast<std::size_t>(nCol - 1);
  if (cur.text.size() < p) cur.text.resize(p, ' ');
  // The rest of the line and its end are copied now: the inserts below may move the lines in
  // memory, after which cur must not be used.
  std::string after = cur.text.substr(p);
  bool soft = cur.soft;
  cur.text.erase(p);
  cur.text += parts[0];
  int first = nRow;
  if (parts.size() > 1) cur.soft = false;
  for (std::size_t i = 1; i < parts.size(); ++i)
    aText.insert(aText.begin() + (first - 1 + static_cast<int>(i)), EditLine{parts[i], false});
  nRow = first + static_cast<int>(parts.size()) - 1;
  EditLine& last = aText[static_cast<std::size_t>(nRow - 1)];
  // Set before the old rest of the line is added, so the cursor stands right after the pasted
  // text.
  nCol = static_cast<int>(last.text.size()) + 1;
  last.text += after;
  last.soft = soft;
  changed();
  // Goes from the last line up, so that wrapping one line does not shift the rows still to be
  // checked. SplitLine moves the cursor along.
  if (lWordWrap)
    for (int r = nRow; r >= first; --r)
      if (LineLen(r) > nWordWrapCol) SplitLine(r);
}

void ZYVEditor::DelWordRight() {
  std::string& t = aText[static_cast<std::size_t>(nRow - 1)].text;
  std::size_t p = static_cast<std::size_t>(nCol - 1);
  if (p >= t.size()) return;
  std::size_t e = p;
  while (e < t.size() && t[e] != ' ') ++e;
  while (e < t.size() && t[e] == ' ') ++e;
  // The blanks after the word go with it: in "ab  cd" from column 1, "cd" is left. In the middle
  // of a word only its rest is removed.
  t.erase(p, e - p);
  changed();
}

// Goes back to the paragraph's first line, the one whose predecessor does not end soft, and wraps
// from there.
void ZYVEditor::ReformParagraph() {
  if (!lEditAllow || !lWordWrap) return;
  int first = nRow;
  while (first > 1 && aText[static_cast<std::size_t>(first - 2)].soft) --first;
  SplitLine(first);
}

void ZYVEditor::BrowseText() {
  bool edit = lEditAllow;
  // Editing is off for the length of the loop, and the old setting is put back afterwards.
  lEditAllow = false;
  lExitEdit = false;
  RefreshWindow();
  while (!lExitEdit) {
    int k = readKey();
    if (runBinding(k)) continue;
    int code = EditorCode(k);
    if (code == con::K_ESC || code == con::K_CTRL_W) break;
    con::KeyEvent e = con::lastEvent();
    // Shift is passed as false, so no selection can be made with it here; Alt still counts.
    EditKey(code, false, (e.mods & con::MOD_ALT) != 0);
    RefreshWindow();
  }
  lEditAllow = edit;
}

// ---------------------------------------------------------------------------
// The memo editor.

bool ZYV_TMemoEditor::in(const std::vector<int>& keys, int key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Fills the key tables, takes over the key bindings and lets the callback set the editor up. The
// callback is stored first because the setup calls at the end use it.
void ZYV_TMemoEditor::MemoInit(std::function<Value(Args&)> userFunction) {
  xUserFunction = std::move(userFunction);
  aEditKeys = {24, 416, 5, 19, 4, 26, 2, 1, 6, 29, 23, 18, 3, 31, 30, 13, 13, 7, 8, 127, 9, 271};
  aAsciiKeys.clear();
  for (int k = 32; k <= 255; ++k) aAsciiKeys.push_back(k);
  aConfigurableKeys = {14, 25, 20, 2, 23, 10};
  aExtKeys = {273, 1, 3, 22, 22, 24, 24, 5, 7, 4, 19, 6, 1};
  aMouseKeys = {1003, 1014, 1015};
  if (lClearSets) {
    auto list = [](const std::vector<int>& keys) {
      std::vector<Value> v;
      for (int k : keys) v.emplace_back(k);
      return Value::array(std::move(v));
    };
    // What SAVESETKEY returns is kept so that MemoEnd can hand it to RESTSETKEY, in the reverse
    // order.
    aSetConfKeys = SAVESETKEY(list(aConfigurableKeys), Value());
    aSetExtKeys = SAVESETKEY(list(aExtKeys), Value());
  }
  if (!ExistUdf()) return;
  // The callback may set the editor up with several answers; a callback that
  // never answers 0 must not hold the editor for ever.
  for (int round = 0; round < 256; ++round) {
    // Mode 3 marks the setup calls; 0 ends them, and any other answer is carried out before the
    // next call.
    int answer = CallUdf(3);
    if (answer == 0) break;
    HandleUdf(answer, 0, false);
  }
}

void ZYV_TMemoEditor::MemoEnd() {
  if (lClearSets) {
    RESTSETKEY(aSetExtKeys);
    RESTSETKEY(aSetConfKeys);
    aSetConfKeys = aSetExtKeys = Value();
  }
  // The label may still be up when the editor closes, so the cells under it are put back here.
  if (!cInsLabel.empty()) {
    con::restScreen(0, 60, 0, 67, cInsLabel);
    cInsLabel.clear();
  }
  con::setCursor(nOrigCursor);
}

int ZYV_TMemoEditor::CallUdf(int mode) {
  if (!ExistUdf()) return 0;
  // The callback gets the row counted from 1 but the column from 0.
  Args args{Value(mode), Value(nRow), Value(nCol - 1), self()};
  Value r = xUserFunction(args);
  // An answer that is not a number counts as 0, the default action.
  return r.isNumber() ? static_cast<int>(r.number()) : 0;
}

// Carries out the callback's answer. perform tells whether the key still has to act: KeyboardHook
// passes true, the calls made after a key has been handled pass false, so that it does not act
// twice.
void ZYV_TMemoEditor::HandleUdf(int answer, int key, bool perform) {
  switch (answer) {
    case 0:
      if (perform && key != 0) {
        con::KeyEvent e = con::lastEvent();
        bool fromEvent = e.code == key;
        EditKey(EditorCode(key), fromEvent && (e.mods & con::MOD_SHIFT), fromEvent && (e.mods & con::MOD_ALT));
      }
      break;
    case 32: DisplayInsert(); break;
    case 33:
      // Puts the key into the text as a character even when its code is otherwise a command, such
      // as a code below 32.
      if (key >= 1 && key <= 255) K_Ascii(key);
      break;
    case 34: lWordWrap = !lWordWrap; break;
    case 35: lVerticalScroll = !lVerticalScroll; break;
    case 100: WordRight(); break;
    case 101: Bottom(); break;
    case 110: break;
    default:
      if (answer >= 1 && answer <= 31) {
        EditKey(answer);
      } else if (answer >= 513 && answer <= 538) {
        // Ctrl with a letter: the keys that share a code with another one take
        // the editor's own code.
        int letter = answer - 512;
        bool shared = letter == 24 || letter == 22 || letter == 3 || letter == 2 || letter == 1;
        // 536 gives letter 24 and so 1048, while 535 gives 23, which is used as it is.
        EditKey(shared ? letter + 1024 : letter);
      } else if (in(aExtKeys, answer)) {
        EditKey(answer);
      }
      break;
  }
  adjustView();
}

void ZYV_TMemoEditor::KeyboardHook(int key) {
  // Without a callback, only the mouse keys are acted on here and other unknown keys are dropped.
  if (!ExistUdf()) {
    if (in(aMouseKeys, key) || key == con::K_LBUTTONDOWN) EditKey(key);
    return;
  }
  HandleUdf(CallUdf(lChanged ? 2 : 1), key, true);
}

void ZYV_TMemoEditor::Edit(std::optional<int> key) {
  auto one = [this](int k) {
    if (runBinding(k)) return;
    bool inTables = in(aEditKeys, k) || (k >= 32 && k <= 255) || in(aConfigurableKeys, k) || in(aExtKeys, k);
    // Ins and Esc are not in the tables: without a callback the editor handles them, with one the
    // callback decides.
    bool toEditor = inTables || ((k == con::K_INS || k == con::K_ESC) && !ExistUdf());
    if (k == con::K_INS && ExistUdf() && !lEditAllow) toEditor = true;
    if (toEditor) ZYVEditor::Edit(k);
    else KeyboardHook(k);
    // Nothing to report without a callback, after the editor was told to close, or for a key
    // outside the tables other than F1.
    if (!ExistUdf() || lExitEdit || !(inTables || k == con::K_F1)) return;
    bool configurable = in(aConfigurableKeys, k);
    int mode;
    // Mode 0 reports that no key is waiting. While more keys wait, the callback gets 2 for a
    // changed text and 1 for an unchanged one; a configurable key reports 1 in any case.
    if (con::nextKey() == 0 && !configurable && k != con::K_F1) mode = 0;
    else if (configurable) mode = 1;
    else mode = lChanged ? 2 : 1;
    HandleUdf(CallUdf(mode), k, false);
  };
  if (key) {
    one(*key);
    RefreshWindow();
    return;
  }
  RefreshWindow();
  while (!lExitEdit) {
    if (ExistUdf() && con::nextKey() == 0) HandleUdf(CallUdf(0), 0, false);
    // The callback's answer may have closed the editor, so this is checked before waiting for a
    // key.
    if (lExitEdit) break;
    RefreshWindow();
    int k = readKey();
    one(k);
    if (!lExitEdit) RefreshWindow();
  }
}

std::function<Value(Args&)> callbackByName(const std::string& name) {
  std::string fn = trim(name);
  // A blank name gives an empty function, the same as no callback.
  if (fn.empty()) return {};
  // A name may be written as a call ("MYUDF()").
  if (std::size_t paren = fn.find('('); paren != std::string::npos) fn = trim(fn.substr(0, paren));
  // The name is copied into the function and looked up on each call, not here.
  return [fn](Args& args) { return data::callRequiredByText(fn, args); };
}

std::string ZYV_MEMOEDIT(std::string text, int top, int left, int bottom, int right, bool editMode,
                         std::function<Value(Args&)> userFunction, bool showOnly, std::optional<int> lineLength,
                         int tabSize, int textRow, int textCol, int wndRow, int wndCol, bool clearSets) {
  // Kept as it came, tabs included, because an edit that is not saved must return exactly this
  // text.
  const std::string passed = text;
  if (text.find('\t') != std::string::npos) {
    // Each tab becomes a fixed number of blanks, not the way to the next tab stop: with size 3,
    // "a\tb" is "a", three blanks and "b". A size of 0 or less removes the tabs.
    std::string blanks(static_cast<std::size_t>(std::max(tabSize, 0)), ' ');
    std::string out;
    for (char c : text) {
      if (c == '\t') out += blanks;
      else out += c;
    }
    text = std::move(out);
  }
  ZYV_TMemoEditor ed;
  ed.New(text, top, left, bottom, right, editMode, lineLength, tabSize, textRow, textCol, wndRow, wndCol);
  // Must be set before MemoInit, which reads it to decide whether to take over the key bindings.
  ed.lClearSets = clearSets;
  std::vector<eval::ProcEntry> stack = eval::procStack();
  // The front entry of the call stack is what key procedures receive as the procedure name and
  // line.
  if (!stack.empty()) {
    ed.ProcName = stack.front().name;
    ed.ProcLine = stack.front().line;
  }
  ed.MemoInit(showOnly ? std::function<Value(Args&)>() : std::move(userFunction));
  ed.RefreshWindow();
  std::string result = passed;
  // Show-only draws the text, puts the screen position at the bottom row and returns at once,
  // without reading a key.
  if (showOnly) {
    con::setPos(std::min(ed.nBottom, con::maxRow()), 0);
  } else {
    ed.Edit();
    // Returned with soft breaks, which splitText takes out again when the text is opened the next
    // time.
    if (ed.lSaved) result = ed.GetText(true);
  }
  ed.MemoEnd();
  return result;
}

// Checks the arguments' types before it reads them; nil or missing ones are allowed and get
// defaults.
Value MEMOEDIT(Args& a) {
  auto bad = [](const char* what) {
    eval::raise(eval::EG_ARG, std::string(what) + " Argument type error", "MEMOEDIT", {}, 1127);
  };
  auto numberOrNil = [&](std::size_t i, const char* what) {
    if (a.size() > i && !a[i].isNil() && !a[i].isNumber()) bad(what);
  };
  if (a.size() > 0 && !a[0].isNil() && !a[0].isText()) bad("<cString>");
  numberOrNil(1, "<nTop>");
  numberOrNil(2, "<nLeft>");
  numberOrNil(4, "<nRight>");
  numberOrNil(3, "<nBottom>");
  if (a.size() > 5 && !a[5].isNil() && !a[5].isLogical()) bad("<lEditMode>");
  if (a.size() > 6 && !a[6].isNil() && !a[6].isText() && !a[6].isLogical()) bad("<cUserFunction>");
  numberOrNil(7, "<nLineLength>");
  numberOrNil(8, "<nTabSize>");
  numberOrNil(9, "<nTextBuffRow>");
  numberOrNil(10, "<nTextBuffColumn>");
  numberOrNil(11, "<nWindowRow>");
  numberOrNil(12, "<nWindowColumn>");
  auto num = [&](std::size_t i, int deflt) { return a.has(i) ? static_cast<int>(a[i].number()) : deflt; };
  int top = num(1, 0), left = num(2, 0), bottom = num(3, con::maxRow()), right = num(4, con::maxCol());
  if (top > bottom || left > right)
    eval::raise(eval::EG_ARG, "<nTop,nLeft,nRight,nBottom> Argument error", "MEMOEDIT", {}, 1127);
  // The seventh argument has two uses: false only shows the text, a string names the callback.
  // True is the same as leaving it out.
  bool showOnly = a.has(6) && a[6].isLogical() && !a[6].logical();
  std::function<Value(Args&)> udf;
  if (a.has(6) && a[6].isText()) udf = callbackByName(a[6].text());
  std::optional<int> lineLength;
  if (a.has(7)) lineLength = static_cast<int>(a[7].number());
  // Also the default for the window column: text column 10 alone gives nCol 11 and nFirstCol 11 -
  // 10 = 1, so the view starts at the line's first column.
  int textCol = num(10, 0);
  return Value(ZYV_MEMOEDIT(a.has(0) ? a[0].text() : std::string(), top, left, bottom, right,
                            a.has(5) ? a[5].logical() : true, std::move(udf), showOnly, lineLength, num(8, 3),
                            num(9, 1), textCol, num(11, 0), num(12, textCol), a.has(13) && a[13].logical()));
}

namespace {
// Both names lead to the same function, so the argument checks and defaults apply to either.
constexpr eval::FnRow kEditorFunctions[] = {
    {"MEMOEDIT", &MEMOEDIT},
    {"ZYV_MEMOEDIT", &MEMOEDIT},
};
}  // namespace

void registerEditorFunctions() { eval::registerFunctions(kEditorFunctions); }

}  // namespace zux::ui
