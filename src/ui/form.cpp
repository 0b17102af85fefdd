/*
 * Reads forms of text fields and buttons from the keyboard and mouse, one field at a time, until
 * an exit ends the read. READMODAL keeps the state of the running read in the thread's gRead,
 * draws the fields, and then loops: readField lets one field take its keys, and nextPosition turns
 * the result into the next position, with 0 for the end. Readers, blocks and key handlers steer
 * that loop through a field's exitState, where GE_NOEXIT means stay. Prompts, help, button kinds
 * and actions travel with each field in an array of slots inside its cargo. Reads can be nested,
 * because READMODAL sets the caller's gRead aside and puts it back afterwards.
 */
#include "ui/form.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "ui/application.hpp"
#include "ui/lookups.hpp"
#include "ui/support.hpp"

namespace zux::ui {

using namespace zux::literals;
using console::Get;
using console::GetPtr;

// ---------------------------------------------------------------------------
// The clipboard of the process.

namespace {
// Per process, under gClipMu: one clipboard for all windows.
std::mutex gClipMu;
std::string gClip;
}  // namespace

// Returns a copy made under the lock, so the caller's text does not change when another window
// sets the clipboard.
std::string clipboard() {
  std::lock_guard lk(gClipMu);
  return gClip;
}
void setClipboard(const std::string& text) {
  std::lock_guard lk(gClipMu);
  gClip = text;
}

// ---------------------------------------------------------------------------
// BGet

BGet::BGet(int r, int c, eval::BlockPtr b, std::string n, std::string picture, std::string colors)
    : Get(r, c, std::move(b), std::move(n), std::move(picture), std::move(colors)) {}

// Turns the two marks into an inclusive range of 1-based positions, cut to the buffer's length.
// Going forward the end mark is left out: 3 to 6 gives 3..5. Going backward it is left out as
// well, but at the low side: 6 to 3 gives 4..6. Equal or unset marks give false, and then from and
// to must not be used.
bool BGet::selRange(int& from, int& to) const {
  if (!lIsSelect || nBeginSelect <= 0 || nEndSelect <= 0 || nBeginSelect == nEndSelect) return false;
  if (nEndSelect > nBeginSelect) {
    from = nBeginSelect;
    to = nEndSelect - 1;
  } else {
    from = nEndSelect + 1;
    to = nBeginSelect;
  }
  to = std::min(to, static_cast<int>(buffer_.size()));
  return from <= to;
}

bool BGet::isSelected() const {
  int f, t;
  return selRange(f, t);
}

std::string BGet::selectedText() const {
  int f, t;
  if (!selRange(f, t)) return {};
  return buffer_.substr(static_cast<std::size_t>(f - 1), static_cast<std::size_t>(t - f + 1));
}

// Draws the field as usual and then writes the selected characters over it one by one, in the
// first colour of the field's own specification or, without one, of the defaults.
void BGet::display() {
  Get::display();
  int f, t;
  if (!hasFocus() || !selRange(f, t)) return;
  console::ColorSpec base;
  base.slot[0] = console::colorAttr(console::CLR_UNSELECTED);
  base.slot[1] = console::colorAttr(console::CLR_ENHANCED);
  console::ColorSpec own = colorSpec.empty() ? base : console::ColorSpec::parse(colorSpec, base);
  int w = displayWidth();
  for (int p = f; p <= t; ++p) {
    // Turns a buffer position into a screen column: position 5 with a scroll offset of 2 is column
    // 2 of the field. Characters scrolled out on either side are passed over.
    int c = p - 1 - scrollOffset();
    if (c < 0 || c >= w) continue;
    console::dispOutAt(row, col + c, std::string(1, buffer_[static_cast<std::size_t>(p - 1)]), own[0]);
  }
  // Writing the characters moved the screen cursor, so it goes back to the editing position.
  console::setPos(row, col + pos() - 1 - scrollOffset());
}

// Must run before the cursor moves: the first call fixes the start mark at the old position, and
// later calls leave that mark alone.
void BGet::checkSelected() {
  if (!lIsSelect) {
    lIsSelect = true;
    nBeginSelect = pos();
  }
  nEndSelect = pos();
}

void BGet::checkUnSelected() {
  if (lIsSelect) nEndSelect = pos();
}

// Redraws only if a selection was on and the field has the focus, since display shows the
// selection under just those conditions.
void BGet::clearSelected() {
  bool was = lIsSelect;
  lIsSelect = false;
  lMouseSelect = false;
  nBeginSelect = 0;
  nEndSelect = -1;
  if (was && hasFocus()) display();
}

void BGet::right() { Get::right(); }
void BGet::left() { Get::left(); }
void BGet::home() { Get::home(); }
void BGet::end() { Get::end(); }

// Deletes the selection as one unit if there is one, otherwise the single character that Get::del
// takes.
void BGet::del() {
  if (isSelected()) clipboardDel();
  else Get::del();
}

// The selection goes first, while the field still has the focus. After Get::killFocus,
// clearSelected would no longer redraw the field without its highlight.
void BGet::killFocus() {
  clearSelected();
  Get::killFocus();
}

void BGet::clipboardCopy() {
  if (isSelected()) setClipboard(selectedText());
}

void BGet::clipboardDel() {
  int f, t;
  if (!selRange(f, t)) return;
  setPos(f);
  // The text closes up after each deletion, so the cursor stays at f: a selection of 2..4 takes
  // three deletions at position 2. The call names Get::del because BGet::del would see the
  // selection still set and come back here without end.
  for (int i = f; i <= t; ++i) Get::del();
  setPos(f);
  lIsSelect = false;
  nBeginSelect = 0;
  nEndSelect = -1;
}

// The copy comes first because clipboardDel drops the marks that selectedText needs.
void BGet::clipboardCut() {
  clipboardCopy();
  clipboardDel();
}

// Offers cut, copy and paste at the mouse, and does nothing when there is neither a selection nor
// clipboard text. Paste only queues keys through GPASTE, so its text reaches the field later,
// through the key loop.
void BGet::contextMenu() {
  bool sel = isSelected();
  std::string clip = clipboard();
  if (!sel && clip.empty()) return;
  // Items that cannot be chosen are shown as {text, .F.}.
  auto item = [](const std::string& t, bool on) { return eval::Value::array({eval::Value(t), eval::Value(on)}); };
  int r = choiceBox(eval::Value::array({item("Wytnij", sel), item("Kopiuj", sel), item("Wklej", !clip.empty())}),
                    console::mouseRow() + 1, console::mouseCol());
  if (r == 1) clipboardCut();
  else if (r == 2) clipboardCopy();
  else if (r == 3) GPASTE();
  display();
}

// ---------------------------------------------------------------------------
// The extension record.

namespace {

// The record is the first item of the field's cargo and is recognised by its size alone: an array
// with exactly EXT_SLOTS items. Anything else counts as no record and gives null.
eval::ArrayPtr extArray(const Get& g) {
  if (!g.cargo.isArray() || g.cargo.array()->items.empty()) return nullptr;
  const eval::Value& first = g.cargo.array()->items[0];
  if (!first.isArray() || first.array()->items.size() != EXT_SLOTS) return nullptr;
  return first.array();
}

// Returns the existing record or makes an empty one. In a cargo array that has items the record
// takes the place of the first item and the others stay; any other cargo is replaced whole.
eval::ArrayPtr prepareExt(Get& g) {
  if (eval::ArrayPtr a = extArray(g)) return a;
  eval::Value slots = eval::Value::newArray(EXT_SLOTS);
  if (g.cargo.isArray() && !g.cargo.array()->items.empty()) g.cargo.array()->items[0] = slots;
  else g.cargo = eval::Value::array({slots});
  return slots.array();
}

}  // namespace

// Slots count from 1. A field without a record and a slot out of range both give nil, so callers
// test the type of the value and need no separate check for the record.
eval::Value ext(const Get& g, int slot) {
  eval::ArrayPtr a = extArray(g);
  if (!a || slot < 1 || slot > EXT_SLOTS) return {};
  return a->items[static_cast<std::size_t>(slot - 1)];
}

// Creates the record on first use. A slot out of range is ignored and creates nothing.
void setExt(Get& g, int slot, eval::Value v) {
  if (slot < 1 || slot > EXT_SLOTS) return;
  prepareExt(g)->items[static_cast<std::size_t>(slot - 1)] = std::move(v);
}

// Gives -1 for a field that is no button; readField and checkRange rely on real kinds being 0 or
// more.
int buttonKind(const Get& g) {
  eval::Value k = ext(g, EXT_BUTTON);
  return k.isNumber() ? static_cast<int>(k.number()) : -1;
}

// Counts the characters of the value as its picture shows it, so the width follows the present
// value. A nil value gives 0.
int fieldWidth(Get& g) {
  eval::Value v = g.varGet();
  if (v.isNil()) return 0;
  return static_cast<int>(console::transform(v, g.picture()).size());
}

// Runs the field's value block with false as second argument, where PUTDEFAULT passes true, so one
// block can serve both keys. The field is then reset and redrawn to show what the block stored.
void PUTVALUE(Get& g) {
  eval::Value b = ext(g, EXT_VALUE);
  if (!b.isBlock()) return;
  eval::evalValue(b, eval::Args{g.self(), eval::Value(false)});
  g.reset();
  g.display();
}

void PUTDEFAULT(Get& g) {
  eval::Value b = ext(g, EXT_VALUE);
  // Without a value block the default is the value that undo brings back.
  if (b.isBlock()) eval::evalValue(b, eval::Args{g.self(), eval::Value(true)});
  else g.undo();
  g.reset();
  g.display();
}

namespace {
// Looks the help item up once per field. The flag is set before the lookup, so a name without an
// item is not searched for again until HELPEDIT clears the flag.
void lookHelp(Get& g) {
  if (ext(g, EXT_HELPCHK).logical()) return;
  setExt(g, EXT_HELPCHK, eval::Value(true));
  eval::Value name = ext(g, EXT_HELPNAME);
  if (name.isText() && !name.text().empty()) setExt(g, EXT_HELPITEM, helpItem(name.text()));
}
}  // namespace

void HELPDISPLINE(Get& g) {
  // While keys are waiting, the lookup is skipped and the line shows what the slot already holds,
  // which is nil on a first visit.
  if (console::nextKey() == 0) lookHelp(g);
  helpLine(ext(g, EXT_HELPITEM));
}

void HELPDISPTXT(Get& g) {
  lookHelp(g);
  helpText(ext(g, EXT_HELPITEM));
}

void HELPEDIT(Get& g) {
  eval::Value name = ext(g, EXT_HELPNAME);
  if (!name.isText()) return;
  helpEdit(name.text());
  // Clearing the flag makes lookHelp fetch the item again, so the help line shows the text as
  // edited.
  setExt(g, EXT_HELPCHK, eval::Value(false));
  lookHelp(g);
  helpLine(ext(g, EXT_HELPITEM));
}

// ---------------------------------------------------------------------------
// Constructors

namespace {
// Reduces an expression to a bare name of at most 10 characters: "cust->address_line[2]" loses its
// alias and index and becomes "ADDRESS_LI".
std::string fieldName(const std::string& cName) {
  std::string n = cName;
  if (auto p = n.find("->"); p != std::string::npos) n = n.substr(p + 2);
  if (auto p = n.rfind('['); p != std::string::npos) n = n.substr(0, p);
  n = upperText(trim(n));
  if (n.size() > 10) n.resize(10);
  return n;
}

eval::BlockPtr constBlock(bool v) {
  return eval::makeBlock([v](eval::Args&) { return eval::Value(v); });
}
}  // namespace

BGetPtr GETNEW(int row, int col, eval::BlockPtr bVar, const std::string& cName, const std::string& cPicture,
               const std::string& cColor) {
  return std::make_shared<BGet>(row, col, std::move(bVar), cName, cPicture, cColor);
}

// Places the field at the screen cursor and then moves the cursor past the shown value, so output
// that follows starts right after the field.
BGetPtr NORMALGET(eval::BlockPtr bVar, const std::string& cName, const std::string& cPicture, eval::BlockPtr bValid,
                  eval::BlockPtr bWhen) {
  auto g = GETNEW(console::row(), console::col(), std::move(bVar), fieldName(cName), cPicture);
  g->postBlock = std::move(bValid);
  g->preBlock = std::move(bWhen);
  console::setPos(console::row(), console::col() + fieldWidth(*g));
  return g;
}

// Fills the slots for help, prompt, description and blocks. An empty help name falls back to the
// field's own name. The help item and its flag are reset, so the next lookHelp searches again. A
// null field is passed through, and the same pointer is returned.
GetPtr GETCARGOPREPARE(GetPtr g, const std::string& cHelpName, const std::string& cPrompt,
                       const std::string& cDescript, eval::BlockPtr bValidKey, eval::BlockPtr bValue) {
  if (!g) return g;
  prepareExt(*g);
  setExt(*g, EXT_HELPNAME, eval::Value(cHelpName.empty() ? g->name : cHelpName));
  setExt(*g, EXT_HELPITEM, eval::Value());
  setExt(*g, EXT_HELPCHK, eval::Value(false));
  setExt(*g, EXT_PROMPT, eval::Value(cPrompt));
  setExt(*g, EXT_DESCRIPT, eval::Value(cDescript));
  setExt(*g, EXT_BVALIDKEY, eval::Value(bValidKey));
  setExt(*g, EXT_VALUE, eval::Value(bValue));
  return g;
}

BGetPtr ALERTGET(eval::BlockPtr bVar, const std::string& cName, const std::string& cPicture, eval::BlockPtr bWhen,
                 eval::BlockPtr bValid, const std::string& cPrompt, const std::string& cDescript,
                 const std::string& cHelpName, eval::BlockPtr bValidKey, int nRow, int nCol) {
  auto g = GETNEW(nRow, nCol, std::move(bVar), fieldName(cName), cPicture);
  g->preBlock = std::move(bWhen);
  g->postBlock = std::move(bValid);
  GETCARGOPREPARE(g, cHelpName, cPrompt, cDescript, std::move(bValidKey), nullptr);
  return g;
}

// Builds a button as a field whose variable block yields the caption: a block is used as it is, a
// text becomes "[text]". Kind, action and value go into the slots, where the button reader finds
// them.
BGetPtr BUTTONNEW(const ButtonSpec& s) {
  eval::BlockPtr show;
  if (s.caption.isBlock()) {
    show = s.caption.block();
  } else {
    std::string text = s.caption.isText() ? "[" + s.caption.text() + "]" : std::string("[UNKNOWN]");
    show = eval::makeBlock([text](eval::Args&) { return eval::Value(text); });
  }
  // The display block is read, never assigned.
  eval::BlockPtr readOnly = eval::makeBlock([show](eval::Args&) {
    // The caption block is called with an empty argument list, so a value passed in an assignment
    // does not reach it.
    eval::Args none;
    return show->call(none);
  });
  std::string colour = s.color;
  // "N/N" is a mark, not a final colour: placeFields replaces it with the screen colour current
  // when the form is drawn.
  if (s.kind == BT_LABEL && colour.empty()) colour = "N/N";
  std::string picture = s.kind == BT_COMBO ? s.picture : std::string();
  // A combo gets the block itself, because its code is typed in and has to be assigned; the other
  // kinds get the wrapper that drops arguments.
  auto g = GETNEW(s.row, s.col, s.kind == BT_COMBO ? show : readOnly, "", picture, colour);
  GETCARGOPREPARE(g, s.helpName);
  setExt(*g, EXT_BUTTON, eval::Value(s.kind));
  // A button without an action gets one that returns nil, which runAction counts as success.
  setExt(*g, EXT_ACTION, eval::Value(s.action ? s.action : eval::makeBlock([](eval::Args&) { return eval::Value(); })));
  if (!s.value.isNil()) setExt(*g, EXT_CURRENT, s.value);
  if (s.kind == BT_COMBO && !s.picture.empty()) setExt(*g, EXT_PICTURE, eval::Value(s.picture));
  // A label without a when-block refuses the focus, so the form passes over it; other kinds accept
  // it by default.
  g->preBlock = s.kind == BT_LABEL ? (s.when ? s.when : constBlock(false)) : (s.when ? s.when : constBlock(true));
  if (s.kind == BT_LABEL && !s.when) g->preBlock = constBlock(false);
  g->postBlock = s.valid ? s.valid : constBlock(true);
  return g;
}

namespace {
BGetPtr exitButton(int kind, const char* caption, int exitState, eval::BlockPtr bAction, const std::string& help,
                   int r, int c, eval::BlockPtr when) {
  ButtonSpec s;
  s.caption = eval::Value(caption);
  s.kind = kind;
  s.helpName = help;
  s.row = r;
  s.col = c;
  s.when = std::move(when);
  s.action = eval::makeBlock([exitState, bAction](eval::Args& a) {
    // The argument is the field that ended the read, which need not be this button: nextPosition
    // runs the action for an Enter on the last field too. The exit state is set before bAction
    // runs, so bAction can still change it and keep the read going.
    if (auto g = a[0].as<Get>()) g->exitState = exitState;
    if (bAction) {
      eval::Args b{a[0]};
      bAction->call(b);
    }
    return eval::Value();
  });
  return BUTTONNEW(s);
}
}  // namespace

BGetPtr BUTTONOK(eval::BlockPtr bAction, const std::string& cHelpName, int nRow, int nCol, eval::BlockPtr bWhen) {
  return exitButton(BT_OK, "OK", console::GE_WRITE, std::move(bAction), cHelpName, nRow, nCol, std::move(bWhen));
}

BGetPtr BUTTONCANCEL(eval::BlockPtr bAction, const std::string& cHelpName, int nRow, int nCol,
                     eval::BlockPtr bWhen) {
  return exitButton(BT_CANCEL, "Przerwij", console::GE_ESCAPE, std::move(bAction), cHelpName, nRow, nCol,
                    std::move(bWhen));
}

// ---------------------------------------------------------------------------
// Read state

namespace {

// The state of one read. READMODAL starts with a fresh one and gives the caller's back at the end,
// taking over only `updated`.
struct ReadState {
  bool updated = false;
  bool killed = false;
  // The two bump flags record that the search was already sent to one end of the list. They stop
  // settle from bouncing between both ends when no field accepts the focus.
  bool bumpTop = false;
  bool bumpBottom = false;
  // The direction of the last move, used again when a when-block refuses, so that the search goes
  // on the same way.
  int lastExit = 0;
  // The last position whose exit was not a refusal; a move off either end of the list comes back
  // here.
  int lastPos = 0;
  int activePos = 0;
  GetPtr active;
  std::string readVar;
  std::string procName;
  int procLine = 0;
  std::vector<GetPtr> list;
  // The target of a jump, set by a mouse click or SETNEXTPOS; 0 means none. nextPosition uses it
  // once and clears it.
  int nextPos = 0;
  bool checkAll = false;
  // Called for a click in a text field's read that hits neither a field nor an escape area.
  eval::BlockPtr mouse;
  // Fields whose VALID failed, with the buffer they failed with.
  std::map<const Get*, std::string> failed;
};

// Per thread: each window reads its own fields.
thread_local ReadState gRead;
// Per process, under gOptMu: READEXIT is a setting of the program, and the key
// help texts are put once for all windows.
std::mutex gOptMu;
// When true, moving off the first or last field ends the read instead of returning to the last
// field visited.
bool gReadExit = false;
bool gHelpTextsPut = false;
// Per process: entry confirmation is switched once by the session's set-up
// (SAMBA), before any window reads.
std::atomic<bool> gConfirm{false};
// Per process and constant: bell and escape keep the program's settings; nothing
// switches them.
constexpr bool gBell = false;
constexpr bool gEscape = true;

// Gives null for a field that is not a BGet; such a field is read without selection or clipboard
// keys.
BGet* asBPtr(Get& g) { return dynamic_cast<BGet*>(&g); }

// The field under the mouse (its shown text), 0 when none.
int fieldAt(int r, int c) {
  for (std::size_t i = 0; i < gRead.list.size(); ++i) {
    Get& g = *gRead.list[i];
    // An empty field still takes one column, so it can be clicked. A field at column 10 with width
    // 5 answers for columns 10 to 14.
    int w = std::max(1, g.hasFocus() ? g.displayWidth() : fieldWidth(g));
    if (r == g.row && c >= g.col && c < g.col + w) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::string promptOf(const Get& g) {
  eval::Value p = ext(g, EXT_PROMPT);
  return p.isText() ? p.text() : std::string();
}

}  // namespace

// Only raises a flag. The validation functions and GETDOSETKEY look at it after their block
// returns and turn it into an Escape exit.
void READKILL() { gRead.killed = true; }
bool UPDATED() { return gRead.updated; }
GetPtr GETACTIVE() { return gRead.active; }
void setGetActive(GetPtr g) { gRead.active = std::move(g); }
bool setConfirm(bool on) { return gConfirm.exchange(on); }
bool confirm() { return gConfirm.load(); }

// Returns the setting as it was before the call; without an argument it only reads.
bool READEXIT(std::optional<bool> l) {
  std::lock_guard lk(gOptMu);
  bool prev = gReadExit;
  if (l) gReadExit = *l;
  return prev;
}
namespace {
bool insertOn() {
  // The insert mode is set for the class as a whole, so a throwaway field can report it.
  Get probe(0, 0, nullptr, "");
  return probe.insertMode();
}
}  // namespace

bool READINSERT(std::optional<bool> l) {
  bool prev = insertOn();
  if (l) Get::setInsertMode(*l);
  return prev;
}
// Does not end the current field: the jump happens when that field exits. Values above the number
// of fields are cut to the last one, and 0 or less means no jump.
void SETNEXTPOS(int n) { gRead.nextPos = n; }
GetPtr GETFROMLIST(int n) {
  if (n < 1 || n > static_cast<int>(gRead.list.size())) return nullptr;
  return gRead.list[static_cast<std::size_t>(n - 1)];
}

// Pastes by queueing the clipboard text as keystrokes, so it passes the same checks as typed text.
void GPASTE() {
  std::string t = clipboard();
  std::vector<int> codes;
  // Line breaks are dropped because they would arrive as keys, not as text. The cast keeps
  // characters above 127 positive; a negative code would fall outside the 32..255 that GETAPPLYKEY
  // takes as typing.
  for (char c : t)
    if (c != '\r' && c != '\n') codes.push_back(static_cast<unsigned char>(c));
  console::pushKeys(codes);
}

// Centres the text on a blank bottom row: 10 characters on 80 columns start at column 35. A text
// wider than the screen starts at column 0 and is cut at the right edge. The cursor returns to
// where it was.
void CMT(const std::string& cText) {
  int last = console::maxRow();
  int width = console::maxCol() + 1;
  std::string spec = colourDefined(Colour::K) ? C_K() : std::string("w/n");
  int r = console::row(), c = console::col();
  std::string line(static_cast<std::size_t>(width), ' ');
  int start = std::max(0, (width - static_cast<int>(cText.size())) / 2);
  for (std::size_t i = 0; i < cText.size() && start + static_cast<int>(i) < width; ++i)
    line[static_cast<std::size_t>(start) + i] = cText[i];
  put(last, 0, line, spec);
  console::setPos(r, c);
}

// Asks the when-block whether the field may be entered and records the answer in exitState.
// GE_WHEN tells settle to pass the field over.
bool GETPREVALIDATE(Get& g) {
  bool ok = true;
  if (g.preBlock) {
    // The block may run a read of its own, which leaves its `updated` flag in gRead. Saving the
    // flag keeps such changes from counting as changes to this form.
    bool upd = gRead.updated;
    // False means the field is being entered; checkRange passes true when it asks the same block
    // during check-all.
    eval::Args a{g.self(), eval::Value(false)};
    ok = g.preBlock->call(a).logical();
    gRead.updated = upd;
    g.display();
  }
  if (gRead.killed) {
    g.exitState = console::GE_ESCAPE;
    return false;
  }
  g.exitState = ok ? console::GE_NOEXIT : console::GE_WHEN;
  return ok;
}

// Stores the typed value and asks the valid block; true lets the field go. Escape skips both, so a
// field can be abandoned with a value that would not pass.
bool GETPOSTVALIDATE(Get& g) {
  if (g.exitState == console::GE_ESCAPE) return true;
  if (g.hasFocus() && g.type() == 'D') {
    // A bad date is refused before the valid block sees it, with the cursor put back at the start
    // of the field.
    g.assign();
    if (g.badDate()) {
      g.home();
      g.typeOut = false;
      g.display();
      return false;
    }
  }
  if (g.hasFocus() && g.changed) {
    g.assign();
    gRead.updated = true;
  }
  g.reset();
  bool ok = true;
  if (g.postBlock) {
    bool upd = gRead.updated;
    eval::Args a{g.self(), eval::Value(false)};
    ok = g.postBlock->call(a).logical();
    gRead.updated = upd;
    // The block may have changed the variable, so the edit buffer is loaded again.
    g.updateBuffer();
  }
  if (gRead.killed) {
    g.exitState = console::GE_ESCAPE;
    // After READKILL a refusal no longer counts; otherwise the field would hold the focus in a
    // read that has to end.
    ok = true;
  }
  return ok;
}

void GETDOSETKEY(const eval::Value& block, Get& g) {
  // What was typed is stored first, so the key's block finds it in the variable. The flag is saved
  // after this, so the user's change still counts while the block's own effect on the flag does
  // not.
  if (g.hasFocus() && g.changed) {
    g.assign();
    gRead.updated = true;
  }
  bool upd = gRead.updated;
  eval::evalValue(block, eval::Args{eval::Value(gRead.procName), eval::Value(gRead.procLine), eval::Value(gRead.readVar)});
  gRead.updated = upd;
  if (g.hasFocus()) g.updateBuffer();
  if (gRead.killed) g.exitState = console::GE_ESCAPE;
}

bool RANGECHECK(Get& g, const eval::Value&, const eval::Value& lo, const eval::Value& hi) {
  // An unchanged field passes whatever it holds.
  if (!g.changed) return true;
  eval::Value v = g.varGet();
  auto le = [](const eval::Value& a, const eval::Value& b) {
    if (a.isNumber() && b.isNumber()) return a.number() <= b.number();
    if (a.isDate() && b.isDate()) return a.date() <= b.date();
    if (a.isText() && b.isText()) return a.text() <= b.text();
    // Values of different types compare as in order, so a nil bound leaves that side open: low 1,
    // high nil accepts 500. Both bounds are inclusive.
    return true;
  };
  return le(lo, v) && le(v, hi);
}

// ---------------------------------------------------------------------------
// Keys of a text field

namespace {

bool isMovement(int k) {
  return k == console::K_LEFT || k == console::K_RIGHT || k == console::K_HOME || k == console::K_END ||
         k == console::K_CTRL_LEFT || k == console::K_CTRL_RIGHT;
}

// Brings the old value back and drops waiting keys, so they do not run on into what follows. The
// last key becomes Esc even when a mouse click led here, so code that asks for it sees one kind of
// cancel.
void escape(Get& g) {
  g.undo();
  g.exitState = console::GE_ESCAPE;
  console::clearKeys();
  console::setLastKey(console::K_ESC);
}

}  // namespace

// Handles one key or click in a text field. Set keys come first and return at once. Otherwise the
// key is applied, the selection is dropped where it no longer holds, a changed buffer is offered
// to the key-check block, and the field is redrawn. An exitState other than GE_NOEXIT ends
// textReader's key loop.
void GETAPPLYKEY(Get& g, int key, eval::BlockPtr bMouseClick) {
  g.exitState = console::GE_NOEXIT;
  BGet* b = asBPtr(g);
  std::string before = g.buffer();
  int posBefore = g.pos();
  bool typed = false;
  bool ctrl = console::ctrlHeld();
  bool shift = console::shiftHeld();
  bool ctrlShared = key == console::K_PGDN || key == console::K_INS;  // Ctrl+C and Ctrl+V
  // READMODAL puts the paste block on Ins. Without the Ctrl test a plain Ins would paste instead
  // of reaching the field.
  if (key != 0 && console::hasKey(key) && (!ctrlShared || ctrl)) {
    GETDOSETKEY(console::getKey(key), g);
    return;
  }
  switch (key) {
    case console::K_F1: HELPDISPTXT(g); break;
    case console::K_SH_F1: HELPEDIT(g); break;
    case console::K_RBUTTONDOWN:
      if (b) b->contextMenu();
      break;
    case console::K_ESC:
      if (gEscape) escape(g);
      break;
    case console::K_RDBLCLK: escape(g); break;
    case console::K_ALT_F1:
    case console::K_TAB: PUTVALUE(g); break;
    case console::K_CTRL_F1: PUTDEFAULT(g); break;
    case console::K_CTRL_DEL: g.delWordRight(); break;
    case console::K_CTRL_T: break;  // Ctrl+T is not a field key here
    default:
      if (isSelectClick(key)) {
        int r = console::mouseRow(), c = console::mouseCol();
        int at = fieldAt(r, c);
        if (at && gRead.list[static_cast<std::size_t>(at - 1)].get() == &g) {
          // Turns the screen column into a buffer position: field at column 10, scroll offset 3,
          // click at column 12 gives 12 - 10 + 1 + 3 = 6.
          g.setPos(c - g.col + 1 + g.scrollOffset());
        } else if (at) {
          // A click on another field ends this one as Enter would, and nextPos then overrides the
          // normal step to the following field.
          g.exitState = console::GE_ENTER;
          gRead.nextPos = at;
        } else if (application().registerEscArea(r, c)) {
          escape(g);
        } else if (bMouseClick) {
          eval::Args a{eval::Value(r), eval::Value(c), eval::Value(0)};
          bMouseClick->call(a);
        }
        break;
      }
      if (key == console::K_PGDN && ctrl) {
        if (b) b->clipboardCopy();
        break;
      }
      if (key == console::K_DEL && b && b->isSelected()) {
        b->clipboardDel();
        break;
      }
      if (isMovement(key) && b) {
        // The start mark is set before the move and the end mark after it: Shift+Right twice from
        // position 3 leaves marks 3 and 5, which selRange reads as 3..4.
        if (shift) b->checkSelected();
        g.applyKey(key);
        if (shift) b->nEndSelect = g.pos();
        break;
      }
      if (key >= 32 && key <= 255) {
        typed = true;
        // Typing over a selection replaces it.
        if (b && b->isSelected()) b->clipboardDel();
        // Tells a key that has just filled the field from one typed when it was already full. With
        // confirmation on, only the second is refused; with it off, the key that fills the field
        // also ends it.
        const bool full = g.typeOut;
        g.applyKey(key);
        if (g.typeOut && !gConfirm.load()) {
          if (gBell) console::tone(700, 1);
          g.exitState = console::GE_ENTER;
        } else if (full && g.typeOut) {
          refuse();  // typed full while the form waits for Enter: the key is not taken
        }
        break;
      }
      if (!g.applyKey(key) && !console::isMouseEvent(key)) refuse();
      if (key == console::K_TAB && g.exitState == console::GE_DOWN) g.exitState = console::GE_NOEXIT;
      break;
  }
  // A key without Shift ends the selection. Mouse moves and the button's release are left out,
  // since they come in by themselves and would wipe the marks at once.
  if (b && !(key == console::K_MOUSEMOVE || key == console::K_MMLEFTDOWN || key == console::K_LBUTTONUP) && !shift &&
      b->lIsSelect)
    b->clearSelected();
  if (g.hasFocus() && g.buffer() != before) {
    eval::Value vk = ext(g, EXT_BVALIDKEY);
    if (vk.isBlock()) {
      // The new text is stored before the check so that the block can read it through the
      // variable. Nil or false refuses the key; other results accept it.
      g.assign();
      eval::Value ok = eval::evalValue(vk, eval::Args{g.self()});
      if (ok.isNil() || (ok.isLogical() && !ok.logical())) {
        // A refusal undoes the key: buffer and variable return to their former text, and an exit
        // the key had asked for is cancelled.
        g.setBuffer(before);
        g.assign();
        g.exitState = console::GE_NOEXIT;
        // The cursor goes back to where the key was typed, but not below 1. Typed at 4, with the
        // cursor now at 5, min(4, 5 - 1) gives 4. If a selection was replaced, the cursor may
        // stand further left, and then that position counts.
        if (typed && !g.typeOut) g.setPos(std::max(1, std::min(posBefore, g.pos() - 1)));
        g.typeOut = false;
        g.display();
        refuse();
      }
    }
  }
  if (g.hasFocus()) g.display();
}

// ---------------------------------------------------------------------------
// Readers

namespace {

// A numeric picture with thousands separators is edited without them.
std::string editPicture(const Get& g) {
  // Moves the commas out of the mask and puts one filler sign per comma in front, so the field
  // keeps its width: "@E 999,999" becomes "@E ▒999999". Values that are not numbers, pictures
  // without commas, and pictures with functions only come back unchanged.
  const std::string& p = g.picture();
  eval::Value v = const_cast<Get&>(g).varGet();
  if (!v.isNumber() || p.find(',') == std::string::npos) return p;
  std::string funcs, mask = p;
  if (!p.empty() && p[0] == '@') {
    auto sp = p.find(' ');
    if (sp == std::string::npos) return p;
    funcs = p.substr(0, sp + 1);
    mask = p.substr(sp + 1);
  }
  int commas = static_cast<int>(std::count(mask.begin(), mask.end(), ','));
  mask.erase(std::remove(mask.begin(), mask.end(), ','), mask.end());
  std::string fill;
  for (int i = 0; i < commas; ++i) fill += "▒"_cp;
  return funcs + fill + mask;
}

void showHelpLine(Get& g) { HELPDISPLINE(g); }

// Reads one entry field: keys go to GETAPPLYKEY until an exit is asked for, then the value is
// checked, and a refusal starts the key loop again.
void textReader(Get& g) {
  std::string pictureBefore = g.picture();
  std::string edit = editPicture(g);
  if (edit != pictureBefore) g.setPicture(edit);
  int mask = console::setEventMask(console::INKEY_ALL);
  // Covers a runtime error thrown by a block as well. On the normal way out focus and picture are
  // already restored, so the guard tests both before touching them.
  os::ScopeGuard restore([&] {
    console::setEventMask(mask);
    if (g.hasFocus()) g.killFocus();
    if (g.picture() != pictureBefore) g.setPicture(pictureBefore);
  });
  g.setFocus();
  showHelpLine(g);
  for (;;) {
    // A field without a position to type in is left at once; one typed full
    // waits for Enter while entry confirmation is on.
    if (g.typeOut && g.exitState == console::GE_NOEXIT) g.exitState = console::GE_ENTER;
    while (g.exitState == console::GE_NOEXIT) {
      // The cursor's shape shows the insert mode, read afresh for each key because the last key
      // may have switched it.
      console::setCursor(insertOn() ? console::SC_INSERT : console::SC_NORMAL);
      int k = console::inkeyWait(0);
      console::setCursor(console::SC_NONE);
      GETAPPLYKEY(g, k, gRead.mouse);
    }
    // A field that failed once is not held for ever. Without check-all the next exit goes through
    // unchecked; with it, only while the buffer is the same as when it failed, and a changed text
    // is validated again. Check-all can afford this because checkRange tests the fields once more
    // before the read ends.
    auto f = gRead.failed.find(&g);
    bool letGo = false;
    if (f != gRead.failed.end()) letGo = gRead.checkAll ? f->second == g.buffer() : true;
    if (letGo) {
      // This way out skips GETPOSTVALIDATE, which would otherwise store the typed value.
      if (g.changed) {
        g.assign();
        gRead.updated = true;
      }
      break;
    }
    // Taken before the check, because GETPOSTVALIDATE resets the field and its block may load
    // other text.
    std::string buf = g.buffer();
    if (GETPOSTVALIDATE(g)) {
      gRead.failed.erase(&g);
      break;
    }
    gRead.failed[&g] = buf;
    g.exitState = console::GE_NOEXIT;
    g.typeOut = false;
  }
  helpLine(eval::Value());
  g.killFocus();
  if (edit != pictureBefore) g.setPicture(pictureBefore);
  g.display();
}

// Gives false only when the action returns a logical false; nil, other types and a missing action
// count as success.
bool runAction(Get& g) {
  eval::Value a = ext(g, EXT_ACTION);
  if (!a.isBlock()) return true;
  eval::Value r = eval::evalValue(a, eval::Args{g.self()});
  // An action may change what other fields show (the other radio buttons of a
  // group, a description): they are drawn again.
  for (const GetPtr& other : gRead.list)
    if (other.get() != &g && !other->hasFocus()) other->display();
  return !r.isLogical() || r.logical();
}

// The block's answer is not used; it runs for its effects. The argument is false after an action
// on the button and true when the button is left.
void callValid(Get& g, bool arg) {
  if (!g.postBlock) return;
  eval::Args a{g.self(), eval::Value(arg)};
  g.postBlock->call(a);
}

// The keys a button reads as any field does: set keys (PgDn and Ins only with
// Ctrl), help, Escape and the context double click. True when k was one.
bool readerKey(Get& g, int k) {
  // Handles the keys that work the same on each kind of button before buttonKey gives the key its
  // meaning for that kind. The caller reads no more into a key once this returns true.
  if (k != 0 && console::hasKey(k) && !((k == console::K_PGDN || k == console::K_INS) && !console::ctrlHeld())) {
    GETDOSETKEY(console::getKey(k), g);
    return true;
  }
  if (k == console::K_F1) {
    HELPDISPTXT(g);
    return true;
  }
  if (k == console::K_SH_F1) {
    HELPEDIT(g);
    return true;
  }
  if (k == console::K_ESC || isContextDouble(k)) {
    if (gEscape || isContextDouble(k)) {
      g.exitState = console::GE_ESCAPE;
      if (isContextDouble(k)) {
        console::clearKeys();
        console::setLastKey(console::K_ESC);
      }
    }
    return true;
  }
  return false;
}

// A press of the button: `byAction` (Space, a click, Tab or the context list)
// runs the action of a check box, drop-down, radio button or combo; Enter and
// PgUp/PgDn (`enter` false) end the field or, on OK and Cancel, the read.
void pressButton(Get& g, int kind, bool byAction, bool enter) {
  bool combo = kind == BT_COMBO;
  switch (kind) {
    case BT_CHECK:
    case BT_DROPDOWN:
    case BT_RADIO:
    case BT_COMBO:
      if (byAction) {
        // The button keeps the focus unless its action sets another exit state. A combo's valid
        // block is left to checkCombo.
        g.exitState = console::GE_NOEXIT;
        runAction(g);
        if (g.exitState != console::GE_ESCAPE && !combo) callValid(g, false);
      } else if (combo) {
        // The action sees the exit that was asked for. It may change exitState while it runs, so
        // its answer decides: success restores the wanted exit, false keeps the focus.
        int want = enter ? console::GE_ENTER : console::GE_WRITE;
        g.exitState = want;
        if (runAction(g)) g.exitState = want;
        else g.exitState = console::GE_NOEXIT;
      } else {
        g.exitState = enter ? console::GE_ENTER : console::GE_WRITE;
      }
      break;
    case BT_CANCEL:
      // OK and Cancel do not run their action here. They only set the exit, and nextPosition runs
      // the action once the read is about to end.
      g.exitState = console::GE_ESCAPE;
      console::clearKeys();
      console::setLastKey(console::K_ESC);
      break;
    case BT_OK:
      g.exitState = console::GE_WRITE;
      console::clearKeys();
      console::setLastKey(console::K_PGDN);
      break;
    default:
      // Other kinds run their action on any press and stay, unless the action itself sets an exit.
      g.exitState = console::GE_NOEXIT;
      runAction(g);
      break;
  }
}

// The arrows (left and right not in a combo), Tab, Shift+Tab and Ctrl+Home/End
// move the focus; false for any other key.
bool moveFocus(Get& g, int k, bool combo) {
  if (!(k == console::K_UP || k == console::K_SH_TAB || (k == console::K_LEFT && !combo) || k == console::K_DOWN ||
        k == console::K_TAB || (k == console::K_RIGHT && !combo) || k == console::K_CTRL_HOME ||
        k == console::K_CTRL_END))
    return false;
  // Left counts as up and right as down, so the arrows walk a row of buttons in list order.
  int want = k == console::K_CTRL_HOME ? console::GE_TOP
             : k == console::K_CTRL_END ? console::GE_BOTTOM
             : (k == console::K_UP || k == console::K_SH_TAB || k == console::K_LEFT) ? console::GE_UP
                                                                                      : console::GE_DOWN;
  g.exitState = want;
  // A combo field checks its code before the focus moves on.
  if (combo && (k == console::K_UP || k == console::K_SH_TAB || k == console::K_DOWN))
    g.exitState = runAction(g) ? want : console::GE_NOEXIT;
  return true;
}

// One key or click on the focused button.
void buttonKey(Get& g, int kind, int k, bool onMe) {
  // Sorts the key into a press, a write exit, a focus move or typing. Presses are tested first
  // because Tab opens a drop-down or combo but moves the focus on other buttons. Space is a press
  // except in a combo, where it belongs to the typed code.
  bool combo = kind == BT_COMBO;
  bool space = k == console::K_SPACE && !combo;
  bool click = (isSelectClick(k) || isContextClick(k)) && onMe && !combo;
  bool tab = k == console::K_TAB && (kind == BT_DROPDOWN || combo);
  bool ctxList = isContextClick(k) && onMe && (kind == BT_DROPDOWN || combo);
  bool enter = k == console::K_ENTER;
  bool write = k == console::K_PGUP || k == console::K_PGDN;
  if (space || click || tab || ctxList || enter || write) {
    pressButton(g, kind, space || click || tab || ctxList, enter);
  } else if (isSelectDouble(k)) {
    g.exitState = console::GE_WRITE;
    console::setLastKey(console::K_PGDN);
  } else if (moveFocus(g, k, combo) || console::isMouseEvent(k)) {
    return;
  } else if (combo) {
    // A key typed into the combo's code.
    CBDBAPPLYKEY(g, k);
    // When the typed key ends the field, the action must accept the code first; if it returns
    // false, the focus stays.
    if (g.exitState != console::GE_NOEXIT && g.exitState != console::GE_ESCAPE) {
      int want = g.exitState;
      if (!runAction(g)) g.exitState = console::GE_NOEXIT;
      else g.exitState = want;
    }
  } else {
    refuse();
  }
}

// A combo field's valid block runs once, when the field is left other than by
// Escape; its first refusal keeps the focus on the field.
struct ComboValid {
  bool called = false;
  bool refused = false;
};

// The first refusal clears `called` and keeps the focus, so the block is asked again at the next
// exit. A second refusal lets the field go, because `refused` is already set.
void checkCombo(Get& g, ComboValid& valid) {
  if (g.exitState == console::GE_NOEXIT || g.exitState == console::GE_ESCAPE || valid.called) return;
  valid.called = true;
  if (!g.postBlock) return;
  // True tells the block that the whole form is being written, not just this field left.
  eval::Args a{g.self(), eval::Value(g.exitState == console::GE_WRITE)};
  bool ok = g.postBlock->call(a).logical();
  if (!ok && !valid.refused) {
    valid.refused = true;
    valid.called = false;
    g.exitState = console::GE_NOEXIT;
  }
}

// The key loop of a button, with the mouse on until the field is left.
void readButtonKeys(Get& g, int kind, ComboValid& valid) {
  bool combo = kind == BT_COMBO;
  int mask = console::setEventMask(console::INKEY_ALL);
  os::ScopeGuard restoreMask([mask] { console::setEventMask(mask); });
  while (g.exitState == console::GE_NOEXIT) {
    // A button's caption can depend on its value, so it is read again before each key. A combo is
    // not reset, since that would drop the code being typed.
    if (!combo) g.reset();
    g.display();
    if (combo) console::setCursor(console::SC_INSERT);
    int k = console::inkeyWait(0);
    if (combo) console::setCursor(console::SC_NONE);
    bool onMe = false;
    if (console::isMouseEvent(k)) {
      int at = fieldAt(console::mouseRow(), console::mouseCol());
      onMe = at && gRead.list[static_cast<std::size_t>(at - 1)].get() == &g;
      // A click on another field ends this one, and the loop condition stops the reading.
      if (isSelectClick(k) && at && !onMe) {
        g.exitState = console::GE_ENTER;
        gRead.nextPos = at;
        continue;
      }
    }
    if (readerKey(g, k)) continue;
    buttonKey(g, kind, k, onMe);
    if (combo) checkCombo(g, valid);
  }
}

void buttonReader(Get& g) {
  // The refusal is already in exitState, as GE_WHEN or GE_ESCAPE, and settle acts on it.
  if (!GETPREVALIDATE(g)) return;
  int kind = buttonKind(g);
  g.setFocus();
  showHelpLine(g);
  ComboValid valid;
  readButtonKeys(g, kind, valid);
  if (g.exitState != console::GE_ESCAPE && !valid.called && kind != BT_COMBO) callValid(g, true);
  helpLine(eval::Value());
  g.killFocus();
}

// Settle: the next position from position p with that field's exit state.
int settle(int p) {
  int n = static_cast<int>(gRead.list.size());
  // Position 0 is the start of a read and acts like Down, so the first candidate is field 1.
  int exit = p == 0 ? console::GE_DOWN : gRead.list[static_cast<std::size_t>(p - 1)]->exitState;
  if (exit == console::GE_ESCAPE || exit == console::GE_WRITE) return 0;
  // The field refused the focus, so the search goes on in the direction it came from. lastPos
  // stays on the last field that did not refuse.
  if (exit == console::GE_WHEN) {
    exit = gRead.lastExit;
  } else {
    gRead.lastPos = p;
    gRead.bumpTop = gRead.bumpBottom = false;
  }
  switch (exit) {
    case console::GE_UP: --p; break;
    case console::GE_DOWN: ++p; break;
    // A jump to the first field turns into a downward search in case that field refuses; a jump to
    // the last one turns into an upward search.
    case console::GE_TOP:
      p = 1;
      gRead.bumpTop = true;
      exit = console::GE_DOWN;
      break;
    case console::GE_BOTTOM:
      p = n;
      gRead.bumpBottom = true;
      exit = console::GE_UP;
      break;
    case console::GE_ENTER: ++p; break;
    default: break;
  }
  bool edge = READEXIT();
  // Up on field 1 gives 0 and comes back to lastPos. If fields 1 and 2 refuse, Up on field 3 runs
  // through 2, 1 and 0 and returns to 3.
  if (p == 0) {
    if (!edge && !gRead.bumpBottom) {
      gRead.bumpTop = true;
      p = gRead.lastPos;
      exit = console::GE_DOWN;
    } else {
      return 0;
    }
  }
  // Past the last field Enter ends the read whatever READEXIT says, while Down returns to lastPos.
  // With three fields, Enter on the third gives 4 and then 0.
  if (p == n + 1) {
    if (!edge && exit != console::GE_ENTER && !gRead.bumpTop) {
      gRead.bumpBottom = true;
      p = gRead.lastPos;
      exit = console::GE_UP;
    } else {
      return 0;
    }
  }
  // Catches a form where no field accepts the focus: lastPos is still 0 from the start, so the
  // bounce leads here and the read ends.
  if (p < 1 || p > n) return 0;
  gRead.lastExit = exit;
  // The new field starts with the direction it was reached by, which a reader of its own can look
  // at.
  gRead.list[static_cast<std::size_t>(p - 1)]->exitState = exit;
  return p;
}

// Check-all: validates fields from..to (either direction); returns the first
// field that fails, 0 when all pass.
int checkRange(int from, int to) {
  // Both ends are included: 5 to 2 checks 5, 4, 3 and 2. The positions must be valid, since the
  // loop indexes the list before it compares.
  int step = from <= to ? 1 : -1;
  for (int p = from;; p += step) {
    Get& g = *gRead.list[static_cast<std::size_t>(p - 1)];
    int kind = buttonKind(g);
    // Buttons are passed over except combos, which hold a typed code. A field whose when-block
    // refuses is passed over too, so a field that cannot be entered does not block the form.
    bool skip = kind >= 0 && kind != BT_COMBO;
    bool failed = false;
    // The field has the focus while its blocks run, as it would in a normal read.
    g.setFocus();
    if (!skip && g.preBlock) {
      eval::Args a{g.self(), eval::Value(true)};
      skip = !g.preBlock->call(a).logical();
    }
    if (!skip && g.postBlock) {
      eval::Args a{g.self(), eval::Value(true)};
      failed = !g.postBlock->call(a).logical();
    }
    g.killFocus();
    if (failed) return p;
    if (p == to) break;
  }
  return 0;
}

int firstButton(int kind) {
  for (std::size_t i = 0; i < gRead.list.size(); ++i)
    if (buttonKind(*gRead.list[i]) == kind) return static_cast<int>(i) + 1;
  return 0;
}

// Stores the key help under fixed names. A line "-" stands for a rule of 76 signs. READMODAL calls
// this with gOptMu held, and that mutex is not recursive, so nothing called from here may use
// READEXIT.
void putKeyHelpTexts() {
  std::string rule;
  for (int i = 0; i < 76; ++i) rule += "─"_cp;
  auto join = [&](std::vector<std::string> lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + (lines[i] == "-" ? rule : lines[i]);
    return out;
  };
  helpPut("KLAWISZEGETA",
          join({"-", "Klawisze funkcyjne (sterowanie kursorem):", "-", "Klawisze kursora (strzałki):"_cp,
                "  w prawo    - Kursor o znak w prawo", "  w lewo    - Kursor o znak w lewo",
                "  Ctrl+ w prawo - Kursor o słowo w prawo"_cp, "  Ctrl+ w lewo  - Kursor o słowo w lewo"_cp,
                "  w górę    - Przejście do poprzedniego pola"_cp,
                "  w dół    - Przejście do następnego pola"_cp, "Home      - Przejście do początku pola"_cp,
                "End      - Przejście do końca tekstu w polu"_cp,
                "Ctrl+Home    - Przejście do pierwszego pola"_cp, "Ctrl+End    - Przejście do ostatniego pola"_cp,
                "Ins      - Przełączenie trybu wstawiania/zamiany znaków"_cp, "-",
                "Klawisze funkcyjne (klawisze edycyjne):", "-", "Del      - Usunięcie znaku na kursorze"_cp,
                "BackSpace    - Usunięcie znaku przed kursorem"_cp,
                "Ctrl+Y    - Usunięcie wszystkich znaków na prawo od kursora"_cp,
                "Ctrl+U    - Odzyskuje początkową wartość pola"_cp}));
  helpPut("KLAWISZEDROPDOWNA",
          join({"-", "Naciśnięcie klawisza spacji lub tabulacji na tym polu"_cp,
                "spowoduje wyświetlenie listy wartości dla tego pola."_cp,
                "Należy przesunąc kursor na właściwą wartość"_cp, "i klawiszem Enter zatwierdzić wybór."_cp, "-"}));
  helpPut("KLAWISZEBUTTONA", join({"-", "Naciśnięcie klawisza spacji lub Enter lub na tym polu"_cp,
                                   "spowoduje wykonanie związanej z nim akcji."_cp, "-"}));
  helpPut("KLAWISZEBOOLEANA", join({"-", "Naciśnięcie klawisza spacji na tym polu"_cp,
                                    "włączy - [X] lub wyłączy - [ ] opcję dotyczącą tego pola."_cp, "-"}));
  helpPut("KLAWISZERADIO",
          join({"-", "Naciśnięcie klawisza spacji na tym polu"_cp, "wybierze opcję dotyczącą tego pola."_cp, "-"}));
}

}  // namespace

namespace {

// The fields moved by the offsets and drawn with their prompts (a prompt moves
// its field right by its length) and descriptions. `placed` and `shift` keep
// what was moved, for the way back.
void placeFields(int nRowOffset, int nColOffset, std::vector<GetPtr>& placed, std::vector<int>& shift) {
  std::string current = console::getColor();
  for (std::size_t i = 0; i < gRead.list.size(); ++i) {
    Get& g = *gRead.list[i];
    // The field is noted before it moves, so the way back covers the fields handled so far if
    // drawing fails half-way.
    placed.push_back(gRead.list[i]);
    g.row += nRowOffset;
    g.col += nColOffset;
    std::string prompt = promptOf(g);
    if (!prompt.empty()) {
      put(g.row, g.col, prompt, current);
      // Example: column 10, offset 2 and the prompt "Name:" put the prompt at 12 and the field at
      // 17; the way back takes off 2 + 5 and gives 10 again.
      shift[i] = static_cast<int>(prompt.size());
      g.col += shift[i];
    }
    if (g.colorSpec == "N/N") g.colorSpec = current;
    g.display();
    eval::Value d = ext(g, EXT_DESCRIPT);
    if (d.isText() && !d.text().empty()) put(g.row, g.col + fieldWidth(g), d.text(), current);
  }
}

// The procedure that called the read, as the help screens name it.
void noteCaller() {
  // READMODAL's own entry is skipped. GETDOSETKEY hands the name and line found here to the blocks
  // of set keys.
  for (const eval::ProcEntry& e : eval::procStack())
    if (e.name != "READMODAL") {
      gRead.procName = e.name;
      gRead.procLine = e.line;
      break;
    }
}

// One field read by its kind: a button, a field with a reader of its own, an
// entry field when its when-block lets it.
void readField(Get& g) {
  if (buttonKind(g) >= 0) {
    // buttonReader asks the when-block itself, so the check is not made here.
    buttonReader(g);
  } else if (g.reader) {
    eval::Args a{g.self()};
    // Such a reader has to report through exitState. If it leaves the state as settle set it, the
    // focus moves on in the same direction.
    g.reader->call(a);
  } else if (GETPREVALIDATE(g)) {
    textReader(g);
  }
}

// The position after the field at pos (0: the read ends): a jump by the mouse or
// the field's exit; with checkAll, the first field on the way that fails its
// check. When the read ends, the OK or Cancel button's action runs and may keep
// it going.
int nextPosition(int pos, Get& g) {
  int next;
  bool jump = gRead.nextPos > 0;
  if (jump) {
    // A target past the end is cut to the last field: 9 in a form of five fields becomes 5.
    next = std::clamp(gRead.nextPos, 1, static_cast<int>(gRead.list.size()));
    gRead.nextPos = 0;
    gRead.lastPos = pos;
  } else {
    next = settle(pos);
  }
  // Steps to a neighbouring field are not checked here, only jumps and the end of the read. A jump
  // checks from the field left to the target, an end checks the whole form, and Escape checks
  // nothing.
  if (gRead.checkAll && g.exitState != console::GE_ESCAPE && (jump || next == 0)) {
    int bad = next == 0 ? checkRange(1, static_cast<int>(gRead.list.size())) : checkRange(pos, next);
    if (bad) {
      next = bad;
      gRead.list[static_cast<std::size_t>(bad - 1)]->exitState = console::GE_NOEXIT;
    }
  }
  if (next != 0) return next;
  // A when-block refusal is not what ended the read; the move that led to it is, and lastExit
  // holds that.
  int exit = g.exitState == console::GE_WHEN ? gRead.lastExit : g.exitState;
  int button = 0;
  if (exit == console::GE_ENTER || exit == console::GE_WRITE) button = firstButton(BT_OK);
  else if (exit == console::GE_ESCAPE) button = firstButton(BT_CANCEL);
  if (!button) return 0;
  eval::Value action = ext(*gRead.list[static_cast<std::size_t>(button - 1)], EXT_ACTION);
  if (!action.isBlock()) return 0;
  eval::evalValue(action, eval::Args{g.self()});
  // An exit state changed by the action is settled like any other. From an Enter on the last
  // field, OK sets GE_WRITE and settle gives 0. GE_NOEXIT would stay on this field and GE_UP would
  // go back one.
  return g.exitState != exit ? settle(pos) : 0;
}

}  // namespace

// Runs a form and returns whether a value was changed. Field positions, the bottom row and the Ins
// key are altered for the length of the read.
bool READMODAL(const std::vector<GetPtr>& aFields, int nRowOffset, int nColOffset, eval::BlockPtr bMouseClick,
               bool lCheckAll) {
  ZUX_PROCEDURE("READMODAL");
  ReadState saved = std::move(gRead);
  gRead = ReadState{};
  // Null entries are left out, so positions count only the fields that exist.
  for (const GetPtr& g : aFields)
    if (g) gRead.list.push_back(g);
  gRead.checkAll = lCheckAll;
  gRead.mouse = bMouseClick;
  int last = console::maxRow();
  std::string bottom = console::saveScreen(last, 0, last, console::maxCol());
  eval::Value pasteBefore =
      console::setKey(console::K_INS, eval::Value(eval::makeBlock([](eval::Args&) { GPASTE(); return eval::Value(); })));
  {
    std::lock_guard lk(gOptMu);
    // The flag is set before the texts are put, so the work is tried once per process.
    if (!gHelpTextsPut) {
      gHelpTextsPut = true;
      putKeyHelpTexts();
    }
  }
  // Declared ahead of the guard because it reads both when it runs; locals are destroyed in
  // reverse order.
  std::vector<int> shift(gRead.list.size(), 0);
  std::vector<GetPtr> placed;
  // Rows, columns, the bottom row, the paste key and the caller's read state
  // come back on every way out, a runtime error in a block included.
  os::ScopeGuard restore([&, saved = std::move(saved)]() mutable {
    for (std::size_t i = 0; i < placed.size(); ++i) {
      placed[i]->row -= nRowOffset;
      placed[i]->col -= nColOffset + shift[i];
    }
    console::restScreen(last, 0, last, console::maxCol(), bottom);
    console::setKey(console::K_INS, pasteBefore);
    // The flag outlives the read, so UPDATED still answers for it after READMODAL has returned.
    bool updated = gRead.updated;
    gRead = std::move(saved);
    gRead.updated = updated;
  });
  placeFields(nRowOffset, nColOffset, placed, shift);
  noteCaller();
  int pos = gRead.list.empty() ? 0 : settle(0);
  // Each turn publishes the field as active, lets it read its keys and then moves on. An empty
  // list never enters the loop.
  while (pos != 0) {
    GetPtr g = gRead.list[static_cast<std::size_t>(pos - 1)];
    gRead.active = g;
    gRead.activePos = pos;
    gRead.readVar = g->name;
    readField(*g);
    pos = nextPosition(pos, *g);
  }
  // The result is taken before the guard puts the caller's state back.
  return gRead.updated;
}

}  // namespace zux::ui
