#pragma once
// The platform's data-entry field: a text buffer edited under a picture, bound to
// a variable through a get/set block, with WHEN and VALID blocks, an exit state, a
// reader block and cargo. The system's own field class derives from it and
// overrides the virtual operations (display, cursor movement, delete, focus).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console/picture.hpp"
#include "platform/console/screen.hpp"
#include "platform/eval/value.hpp"

namespace zux::console {

// Exit states of a field.
enum GetExit : int {
  GE_NOEXIT = 0,
  GE_UP = 1,
  GE_DOWN = 2,
  GE_TOP = 3,
  GE_BOTTOM = 4,
  GE_ENTER = 5,
  GE_WRITE = 6,
  GE_ESCAPE = 7,
  GE_WHEN = 8,
};

class Get : public eval::Object, public std::enable_shared_from_this<Get> {
 public:
  // block: called without arguments it gives the variable's value, with one it
  // assigns it.
  Get(int row, int col, eval::BlockPtr block, std::string name, std::string picture = {},
      std::string colorSpec = {});
  ~Get() override = default;
  std::string className() const override { return "GET"; }

  // --- members ---------------------------------------------------------------
  eval::BlockPtr block;      // the variable block
  std::string name;          // the variable's name
  int row = 0;
  int col = 0;
  std::string colorSpec;     // "unselected,selected"; empty: the console's colours
  eval::BlockPtr preBlock;   // WHEN, called with the field
  eval::BlockPtr postBlock;  // VALID, called with the field
  int exitState = GE_NOEXIT;
  eval::BlockPtr reader;     // a reader of its own, or null for the standard one
  eval::Value cargo;
  bool changed = false;      // the variable's value was changed through the field
  bool typeOut = false;      // the cursor ran past the end of the buffer
  int focusPos = 0;          // where the cursor starts at the next focus (1-based; 0: the first editable place)

  const std::string& picture() const { return picture_; }
  void setPicture(std::string picture);
  // The edit buffer while the field has the focus; the formatted value otherwise.
  const std::string& buffer() const { return buffer_; }
  void setBuffer(std::string buffer);
  int pos() const { return pos_; }  // 1-based cursor position in the buffer
  void setPos(int pos);
  bool hasFocus() const { return hasFocus_; }
  char type() const { return type_; }  // C N D L, U for anything else
  bool rejected() const { return rejected_; }
  bool badDate() const { return badDate_; }
  bool minus() const { return minus_; }
  bool clear() const { return clear_; }
  const eval::Value& original() const { return original_; }
  bool insertMode() const;  // the process-wide insert switch
  static void setInsertMode(bool on);
  static bool insertSwitch();  // the same switch, read without a field

  // --- operations --------------------------------------------------------------
  // The field as a value (what WHEN, VALID and reader blocks are called with).
  eval::Value self();
  eval::Value varGet() const;
  void varPut(const eval::Value& v);
  // The value the buffer stands for.
  eval::Value unTransform() const;
  // Writes the buffer's value into the variable (sets `changed` when it differs).
  void assign();
  // Takes the buffer from the variable again.
  void reset();
  void updateBuffer();
  // Puts the value the field had when it got the focus back.
  void undo();
  virtual void setFocus();
  virtual void killFocus();
  virtual void display();

  virtual void right();
  virtual void left();
  virtual void home();
  virtual void end();
  virtual void del();
  void wordLeft();
  void wordRight();
  void toDecPos();
  void backSpace();
  void delEnd();
  void delWordLeft();
  void delWordRight();
  void insert(unsigned char ch);
  void overStrike(unsigned char ch);

  // Applies one key the standard way (movement, editing, exit keys); returns
  // false when the key has no meaning for a field.
  virtual bool applyKey(int key);

  // The visible part of the buffer (the whole of it, or the @S window).
  int scrollOffset() const { return offset_; }
  int displayWidth() const;
  // The screen column of buffer place p (1-based), or -1 when it is scrolled away.
  int cellOf(int p) const;
  // The colour of the field: 0 without the focus, 1 with it (from colorSpec, else
  // the console's unselected and enhanced colours).
  Attr attrOf(int which) const;

 protected:
  bool editable(int pos) const;  // 1-based
  int firstEditable() const;
  int lastEditable() const;
  // The run of editable places around pos (1-based, inclusive).
  void segment(int pos, int& from, int& to) const;
  void typeChar(unsigned char ch, bool insert);
  void fixOffset();
  std::string buildBuffer(const eval::Value& v) const;

  std::string picture_;
  Picture pic_;
  mutable std::string mask_;  // the edit template in force (one place per buffer byte), set with the buffer
  std::string buffer_;
  eval::Value original_;
  int pos_ = 1;
  int offset_ = 0;
  char type_ = 'U';
  bool hasFocus_ = false;
  bool rejected_ = false;
  bool badDate_ = false;
  bool minus_ = false;
  bool clear_ = false;
  int textLength_ = 0;  // length of a text variable
};
using GetPtr = std::shared_ptr<Get>;

// The field constructor used by everything that makes a field; the system installs
// its own so that every field made anywhere is of its class.
using GetFactory = std::function<GetPtr(int row, int col, eval::BlockPtr block, std::string name,
                                        std::string picture, std::string colorSpec)>;
// Installs a factory (null: the platform's own); returns the previous one.
GetFactory setGetFactory(GetFactory f);
GetPtr makeGet(int row, int col, eval::BlockPtr block, std::string name, std::string picture = {},
               std::string colorSpec = {});

// The standard reader: WHEN, the focus, keys until an exit state, VALID.
// Returns the exit state.
int readGet(Get& g);

}  // namespace zux::console
