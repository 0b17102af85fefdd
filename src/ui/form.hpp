#pragma once
// Data-entry forms: the system's entry field BGet (the platform's field with text
// selection, clipboard, context menu and an eleven-slot extension record), the
// buttons, check boxes, radio buttons, drop-down lists and combo fields read by
// a reader of their own, and the modal read loop READMODAL with its controls.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/get.hpp"
#include "platform/eval/value.hpp"

namespace zux::ui {

// Slots of the extension record (the first element of a field's cargo).
enum ExtSlot : int {
  EXT_HELPNAME = 1,
  EXT_HELPITEM = 2,
  EXT_HELPCHK = 3,
  EXT_PROMPT = 4,
  EXT_DESCRIPT = 5,
  EXT_BVALIDKEY = 6,
  EXT_BUTTON = 7,
  EXT_VALUE = 8,
  EXT_ACTION = 9,
  EXT_CURRENT = 10,  // the current value of a button, check box, list or combo field
  EXT_PICTURE = 11,  // the combo field's own picture
  EXT_SLOTS = 11,
};

// Button kinds (slot 7).
enum ButtonKind : int {
  BT_ACTION = 0,
  BT_CANCEL = 1,
  BT_OK = 2,
  BT_CHECK = 3,
  BT_DROPDOWN = 4,
  BT_RADIO = 5,
  BT_COMBO = 6,
  BT_LABEL = 7,
};

class BGet : public console::Get {
 public:
  BGet(int row, int col, eval::BlockPtr block, std::string name, std::string picture = {}, std::string colorSpec = {});

  // Selection members.
  bool lIsSelect = false;
  bool lMouseSelect = false;
  std::string cSelectBuffer;
  int nBeginSelect = 0;
  int nEndSelect = 0;
  eval::Value aOptionsCMenu = eval::Value(0);

  void display() override;
  void right() override;
  void left() override;
  void home() override;
  void end() override;
  void del() override;
  void killFocus() override;
  // Starts or extends a selection for a movement key when Shift is held; drops
  // it otherwise (returns whether a selection is active afterwards).
  void checkSelected();
  void checkUnSelected();
  void clearSelected();
  bool isSelected() const;
  // The selected text and its 1-based range (from..to inclusive).
  std::string selectedText() const;
  void clipboardDel();
  void clipboardCut();
  void clipboardCopy();
  void contextMenu();
  void setTypeOut(bool on) { typeOut = on; }

 private:
  bool selRange(int& from, int& to) const;
};
using BGetPtr = std::shared_ptr<BGet>;

// ---------------------------------------------------------------------------
// The extension record of any field (created by GETCARGOPREPARE).
eval::Value ext(const console::Get& g, int slot);
void setExt(console::Get& g, int slot, eval::Value v);
// The button kind, or -1 for a text field.
int buttonKind(const console::Get& g);
// WIDTH: the length of the variable's value formatted by the picture.
int fieldWidth(console::Get& g);
void PUTVALUE(console::Get& g);
void PUTDEFAULT(console::Get& g);
void HELPDISPLINE(console::Get& g);
void HELPDISPTXT(console::Get& g);
void HELPEDIT(console::Get& g);

// ---------------------------------------------------------------------------
// Constructors. Fields are placed at the console cursor (NORMALGET) or at the
// given cell.
BGetPtr GETNEW(int row, int col, eval::BlockPtr bVar, const std::string& cName, const std::string& cPicture = {},
               const std::string& cColor = {});
BGetPtr NORMALGET(eval::BlockPtr bVar, const std::string& cName, const std::string& cPicture = {},
                  eval::BlockPtr bValid = nullptr, eval::BlockPtr bWhen = nullptr);
console::GetPtr GETCARGOPREPARE(console::GetPtr g, const std::string& cHelpName = {}, const std::string& cPrompt = {},
                                const std::string& cDescript = {}, eval::BlockPtr bValidKey = nullptr,
                                eval::BlockPtr bValue = nullptr);
BGetPtr ALERTGET(eval::BlockPtr bVar, const std::string& cName, const std::string& cPicture = {},
                 eval::BlockPtr bWhen = nullptr, eval::BlockPtr bValid = nullptr, const std::string& cPrompt = {},
                 const std::string& cDescript = {}, const std::string& cHelpName = {},
                 eval::BlockPtr bValidKey = nullptr, int nRow = 0, int nCol = 0);
struct ButtonSpec {
  eval::Value caption;  // a display block, or a text shown between "[" and "]"
  eval::BlockPtr action;
  std::string helpName;
  int row = 0;
  int col = 0;
  int kind = BT_ACTION;
  eval::BlockPtr when;
  eval::BlockPtr valid;
  eval::Value value;  // into slot 10 when given
  std::string color;
  std::string picture;
};
BGetPtr BUTTONNEW(const ButtonSpec& s);
BGetPtr BUTTONOK(eval::BlockPtr bAction = nullptr, const std::string& cHelpName = {}, int nRow = 0, int nCol = 0,
                 eval::BlockPtr bWhen = nullptr);
BGetPtr BUTTONCANCEL(eval::BlockPtr bAction = nullptr, const std::string& cHelpName = {}, int nRow = 0, int nCol = 0,
                     eval::BlockPtr bWhen = nullptr);

// ---------------------------------------------------------------------------
// The read loop and its controls.
bool READMODAL(const std::vector<console::GetPtr>& aFields, int nRowOffset = 0, int nColOffset = 0,
               eval::BlockPtr bMouseClick = nullptr, bool lCheckAll = false);
void READKILL();
bool UPDATED();
console::GetPtr GETACTIVE();
void setGetActive(console::GetPtr g);
bool READEXIT(std::optional<bool> l = std::nullopt);
// Entry confirmation for the whole process: on, a field typed full waits for
// Enter; off (the toolkit's default), it is left as its last position is typed.
// Returns the previous state.
bool setConfirm(bool on);
bool confirm();
bool READINSERT(std::optional<bool> l = std::nullopt);
void SETNEXTPOS(int n);
console::GetPtr GETFROMLIST(int n);
void GETAPPLYKEY(console::Get& g, int key, eval::BlockPtr bMouseClick = nullptr);
bool GETPREVALIDATE(console::Get& g);
bool GETPOSTVALIDATE(console::Get& g);
void GETDOSETKEY(const eval::Value& block, console::Get& g);
bool RANGECHECK(console::Get& g, const eval::Value& unused, const eval::Value& lo, const eval::Value& hi);
void CMT(const std::string& cText);
void GPASTE();
// The clipboard of the process (what Ctrl+C copies and Ctrl+V pastes).
std::string clipboard();
void setClipboard(const std::string& text);

// ---------------------------------------------------------------------------
// Array drop-down lists: {labels, values, default position}.
eval::Value DDARNEW(int nDefault = 0);
void DDARADD(const eval::Value& dd, const eval::Value& label, const eval::Value& value);
void DDARDEFAULT(const eval::Value& dd, int n);
int DDARPOSITION(const eval::Value& value, const eval::Value& dd);
std::string DDARDISPLAY(const eval::Value& dd, eval::BlockPtr bVar);
std::string DDARDESC(const eval::Value& dd, const eval::Value& value);
bool DDAREDIT(console::Get& g, const eval::Value& dd, eval::BlockPtr bVar);
eval::Value WRITEDISPLAY(const eval::Value& x);
bool NOTINLIST(console::Get& g);

// Validators for VALID blocks.
bool NKONTRW(console::Get& g, eval::BlockPtr bTransform = nullptr, const std::string& cMessage = {});
bool NKONTRS(console::Get& g, const std::string& cExtra = {});
// No other record of the current table has the value (the record being edited
// does not count unless lNew).
bool NKONTRD(console::Get& g, bool lNew, const eval::Value& xOrder = {}, eval::BlockPtr bTransform = nullptr);
// A record with the value exists.
bool NKONTRR(console::Get& g, const eval::Value& xOrder = {}, eval::BlockPtr bTransform = nullptr,
             const std::string& cMessage = {});

// Writes a number into a field of the current record, clamped to what the field
// holds; false (with a message unless lShowMessage is false) when it did not fit
// or the field is missing.
bool NRREPL(const std::string& cField, double nValue, bool lShowMessage = true);

// Once per run: makes the platform's field constructor build BGet fields.
void GETSYSPREPARE();

void registerFormFunctions();

}  // namespace zux::ui
