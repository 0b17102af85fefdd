/*
 * Edits one variable's value as text in place: the value is read through a block, formatted under
 * a picture, changed key by key and written back. Taking the focus sets the type, the buffer and a
 * mask that runs parallel to it, and editing works on those three, so it needs the focus first.
 * Cursor places are 1-based while string indexes are 0-based, hence the many p - 1 below. The
 * variable stays untouched while keys are typed; assign() converts the buffer and stores it, and
 * undo() stores the value saved at focus time. readGet() drives the whole cycle, and makeGet()
 * builds fields through a replaceable factory.
 */
#include "platform/console/get.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"

namespace zux::console {
namespace {

// Shared by every field in the process, so toggling insert in one field carries over to the next.
std::atomic<bool> gInsert{false};


// Formatting, the date mask and parsing all take the format from here, so what is shown can be
// read back under the same day and month order.
std::string dateFormat(const Picture& p) { return p.has('E') ? "dd/mm/yy" : eval::settings().dateFormat; }

}  // namespace

Get::Get(int r, int c, eval::BlockPtr b, std::string n, std::string picture, std::string colors)
    : block(std::move(b)), name(std::move(n)), row(r), col(c), colorSpec(std::move(colors)) {
  // The field has no focus yet, so this just parses the picture; the block is not called during
  // construction.
  setPicture(std::move(picture));
}

void Get::setPicture(std::string picture) {
  picture_ = std::move(picture);
  pic_ = parsePicture(picture_);
  // With the focus, the buffer and mask must follow the new picture. They are rebuilt from the
  // variable, so typing not yet assigned is lost.
  if (hasFocus_) {
    buffer_ = buildBuffer(varGet());
    // The upper bound is raised to at least 1 because std::clamp is undefined when the upper bound
    // is below the lower; an empty buffer thus gives position 1.
    pos_ = std::clamp(pos_, 1, std::max<int>(1, static_cast<int>(buffer_.size())));
    fixOffset();
  }
}

bool Get::insertMode() const { return gInsert; }
void Get::setInsertMode(bool on) { gInsert = on; }
bool Get::insertSwitch() { return gInsert; }

eval::Value Get::self() {
  std::shared_ptr<Get> me = weak_from_this().lock();
  // The aliasing constructor makes a pointer with no owner, so nothing is deleted when it goes. A
  // block that keeps this value beyond the field's lifetime would hold a dangling pointer.
  if (!me) me = std::shared_ptr<Get>(std::shared_ptr<Get>(), this);  // not owned by a pointer: lent for the call
  return eval::Value(std::static_pointer_cast<eval::Object>(me));
}

// The number of arguments tells the block what to do: none reads, one assigns. Without a block the
// result is an empty value.
eval::Value Get::varGet() const {
  if (!block) return {};
  eval::Args a;
  return block->call(a);
}

void Get::varPut(const eval::Value& v) {
  if (!block) return;
  eval::Args a{v};
  block->call(a);
}

// Returns the text to edit and, although const, also replaces mask_, which must match the returned
// text place by place: editable() looks up a buffer place in the mask at the same index.
std::string Get::buildBuffer(const eval::Value& v) const {
  std::string& mask = mask_;
  switch (v.type()) {
    case eval::Type::Text: {
      if (pic_.mask.empty()) {
        // Without a template, each byte of the text gets a place of its own, so the field is as
        // long as the current value.
        mask.assign(v.text().size(), pic_.has('!') ? '!' : 'X');
        std::string s = v.text();
        if (pic_.has('!'))
          for (char& ch : s) ch = static_cast<char>(upper852(static_cast<unsigned char>(ch)));
        return s;
      }
      mask = pic_.mask;
      if (pic_.has('!'))
        for (char& m : mask)
          if (isEditMask(m, 'C')) m = '!';
      return transform(v, picture_);
    }
    case eval::Type::Number: {
      std::string m = pic_.mask;
      if (m.empty()) {
        // A template is made up from the number's own width: width 8 with 2 decimals leaves 8 - 3
        // = 5 integer places, giving "99999.99". An unset width counts as 10, and at least one
        // integer place remains.
        int w = v.width() > 0 ? v.width() : 10;
        int dec = v.decimals() > 0 ? v.decimals() : 0;
        m.assign(static_cast<std::size_t>(std::max(1, w - (dec ? dec + 1 : 0))), '9');
        if (dec) m += "." + std::string(static_cast<std::size_t>(dec), '9');
      }
      mask = m;
      // While editing, the number is shown plainly in its template.
      std::string funcs = pic_.has('E') ? "@E " : "";
      return transform(v, funcs + m);
    }
    case eval::Type::Date: {
      std::string fmt = dateFormat(pic_);
      mask.clear();
      // Letters of the format become digit places and the separators stay literal: "dd/mm/yy"
      // gives "99/99/99".
      for (char f : fmt) {
        char l = static_cast<char>(std::tolower(static_cast<unsigned char>(f)));
        mask += (l == 'y' || l == 'm' || l == 'd') ? '9' : f;
      }
      return dateText(v.date(), fmt);
    }
    case eval::Type::Logical: {
      bool yn = pic_.mask.find_first_of("Yy") != std::string::npos;
      mask = yn ? "Y" : "L";
      return transform(v, picture_);
    }
    default:
      // Other types get an empty buffer and mask, so no place is editable and typed characters are
      // rejected.
      mask.clear();
      return {};
  }
}

// The inverse of buildBuffer(), chosen by the type fixed at focus time. It reads the buffer, the
// mask and the original value, and leaves the variable alone.
eval::Value Get::unTransform() const {
  switch (type_) {
    case 'C': {
      std::string s;
      // With the R function the template's literals are not part of the value: "123-45" under
      // "999-99" yields "12345". Otherwise the buffer is taken whole, literals included.
      if (pic_.has('R') && !pic_.mask.empty()) {
        for (std::size_t i = 0; i < buffer_.size() && i < mask_.size(); ++i)
          if (isEditMask(mask_[i], 'C')) s += buffer_[i];
      } else {
        s = buffer_;
      }
      // Characters of the variable beyond the template are kept as they were.
      const std::string& orig = original_.text();
      // A 10-character text edited under a 5-place template gets its last 5 characters back here;
      // without this, storing would cut the variable short.
      if (orig.size() > s.size()) s += orig.substr(s.size());
      return eval::Value(s);
    }
    case 'N': {
      std::string s = buffer_;
      if (pic_.has('E'))
        for (char& c : s) c = c == ',' ? '.' : c == '.' ? ',' : c;
      // The sign can live in the flag alone, for instance when toDecPos() had no place left for
      // the minus character.
      bool neg = minus_;
      std::string digits;
      for (char c : s) {
        if (c == '-' || c == '(') neg = true;
        else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') digits += c;
      }
      double n = digits.empty() ? 0.0 : std::strtod(digits.c_str(), nullptr);
      if (neg) n = -n;
      auto point = mask_.find('.');
      // Places after the point in the mask: "999.99" has size 6 and its point at 3, so 6 - 3 - 1 =
      // 2. The original's own width and decimals take precedence when they are set.
      int dec = point == std::string::npos ? 0 : static_cast<int>(mask_.size() - point - 1);
      int width = original_.width() > 0 ? original_.width() : static_cast<int>(mask_.size());
      if (n == 0) n = 0.0;  // no negative zero
      return eval::Value(n, width, original_.decimals() >= 0 ? original_.decimals() : dec);
    }
    case 'D': {
      bool ok = true;
      eval::Date d = parseDateText(buffer_, dateFormat(pic_), eval::settings().epoch, &ok);
      return eval::Value(d);
    }
    case 'L':
      return eval::Value(!buffer_.empty() && (buffer_[0] == 'T' || buffer_[0] == 'Y'));
    default:
      return original_;
  }
}

void Get::assign() {
  if (!hasFocus_) return;
  // A date is parsed once beforehand to learn whether it is valid. A bad one sets badDate_ and
  // returns before the variable is touched; readGet() then keeps the user in the field.
  if (type_ == 'D') {
    bool ok = true;
    parseDateText(buffer_, dateFormat(pic_), eval::settings().epoch, &ok);
    badDate_ = !ok;
    if (badDate_) return;
  }
  eval::Value v = unTransform();
  // The old value must be read before varPut(), or the comparison would see the new one twice.
  eval::Value before = varGet();
  varPut(v);
  if (!(before).exactlyEquals(v)) changed = true;
}

// Throws away unassigned typing and puts the cursor on the first editable place; updateBuffer()
// reloads too, but keeps the cursor as near as the new length permits.
void Get::reset() {
  if (!hasFocus_) return;
  buffer_ = buildBuffer(varGet());
  pos_ = firstEditable();
  typeOut = false;
  offset_ = 0;
  fixOffset();
}

void Get::updateBuffer() {
  if (hasFocus_) {
    buffer_ = buildBuffer(varGet());
    pos_ = std::clamp(pos_, 1, std::max<int>(1, static_cast<int>(buffer_.size())));
    fixOffset();
  } else {
    buffer_ = transform(varGet(), picture_);
  }
  display();
}

void Get::undo() {
  if (!hasFocus_) return;
  // The variable is restored first because reset() rebuilds the buffer from it. The sign flag
  // follows, since reset() does not touch it.
  varPut(original_);
  reset();
  minus_ = original_.isNumber() && original_.number() < 0;
  changed = false;
}

// The mask is not rebuilt, so places of a longer text that lie beyond the mask cannot be edited.
void Get::setBuffer(std::string b) {
  buffer_ = std::move(b);
  pos_ = std::clamp(pos_, 1, std::max<int>(1, static_cast<int>(buffer_.size())));
  fixOffset();
}

void Get::setPos(int p) {
  pos_ = std::clamp(p, 1, std::max<int>(1, static_cast<int>(buffer_.size())));
  typeOut = false;
  fixOffset();
}

// Order matters: the original gives the type, buildBuffer() sets the mask, and firstEditable()
// needs both. A second call while focused does nothing, which keeps the saved original for undo().
void Get::setFocus() {
  if (hasFocus_) return;
  original_ = varGet();
  type_ = original_.typeLetter();
  if (type_ != 'C' && type_ != 'N' && type_ != 'D' && type_ != 'L') type_ = 'U';
  textLength_ = type_ == 'C' ? static_cast<int>(original_.text().size()) : 0;
  hasFocus_ = true;
  buffer_ = buildBuffer(original_);
  pos_ = focusPos > 0 ? std::clamp(focusPos, 1, std::max<int>(1, static_cast<int>(buffer_.size()))) : firstEditable();
  // The requested start position serves for one focus and is then used up.
  focusPos = 0;
  offset_ = 0;
  fixOffset();
  // Arms replacement: the first accepted character at the first editable place will blank the old
  // contents. Moving or deleting disarms it.
  clear_ = pic_.has('K') || type_ == 'N';
  minus_ = type_ == 'N' && original_.number() < 0;
  rejected_ = false;
  badDate_ = false;
  typeOut = false;
  changed = false;
  display();
}

void Get::killFocus() {
  if (!hasFocus_) return;
  hasFocus_ = false;
  // Back to the full picture, since the edit form of a number leaves out most picture functions;
  // the value comes from the variable, not from the buffer.
  buffer_ = transform(varGet(), picture_);
  offset_ = 0;
  clear_ = false;
  display();
}

// Counts buffer places, not the blanks with which display() fills a scroll window wider than the
// text.
int Get::displayWidth() const {
  int len = static_cast<int>(buffer_.size());
  return pic_.scroll > 0 ? std::min(pic_.scroll, std::max(len, 0)) : len;
}

void Get::display() {
  std::string shown = hasFocus_ ? buffer_ : transform(varGet(), picture_);
  if (!hasFocus_) buffer_ = shown;
  int width = pic_.scroll > 0 ? pic_.scroll : static_cast<int>(shown.size());
  std::string part = shown.size() > static_cast<std::size_t>(offset_) ? shown.substr(static_cast<std::size_t>(offset_)) : "";
  if (static_cast<int>(part.size()) > width) part.resize(static_cast<std::size_t>(width));
  // A scroll window is filled to its full width, so that remains of a longer text do not stay on
  // the screen.
  if (static_cast<int>(part.size()) < width && pic_.scroll > 0) part.resize(static_cast<std::size_t>(width), ' ');
  dispOutAt(row, col, part, attrOf(hasFocus_ ? 1 : 0));
  // The screen column subtracts the scrolled part: position 8 with offset 3 stands at col + 4.
  if (hasFocus_) console::setPos(row, col + pos_ - 1 - offset_);
}

Attr Get::attrOf(int which) const {
  ColorSpec base;
  base.slot[0] = colorAttr(CLR_UNSELECTED);
  base.slot[1] = colorAttr(CLR_ENHANCED);
  ColorSpec own = colorSpec.empty() ? base : ColorSpec::parse(colorSpec, base);
  return own[which == 1 ? 1 : 0];
}

int Get::cellOf(int p) const {
  int width = pic_.scroll > 0 ? pic_.scroll : static_cast<int>(buffer_.size());
  int k = p - 1 - offset_;
  return k >= 0 && k < width ? col + k : -1;
}

// Out-of-range places give false, which lets callers probe p - 1 or p + 1 without checking bounds;
// segment() ends at the buffer's edges this way.
bool Get::editable(int p) const {
  return p >= 1 && p <= static_cast<int>(mask_.size()) && p <= static_cast<int>(buffer_.size()) &&
         isEditMask(mask_[static_cast<std::size_t>(p - 1)], type_);
}

int Get::firstEditable() const {
  for (int p = 1; p <= static_cast<int>(buffer_.size()); ++p)
    if (editable(p)) return p;
  return 1;
}

int Get::lastEditable() const {
  for (int p = static_cast<int>(buffer_.size()); p >= 1; --p)
    if (editable(p)) return p;
  return 1;
}

// Literals bound the run, so shifts in del() and typeChar() stay between two separators. Callers
// make sure that p itself is editable.
void Get::segment(int p, int& from, int& to) const {
  from = to = p;
  while (editable(from - 1)) --from;
  while (editable(to + 1)) ++to;
}

void Get::fixOffset() {
  if (pic_.scroll <= 0) {
    offset_ = 0;
    return;
  }
  int w = pic_.scroll;
  // Moves the window just far enough to contain the cursor: with width 5 and offset 0, position 8
  // gives offset 3, showing places 4 to 8.
  if (pos_ - 1 < offset_) offset_ = pos_ - 1;
  if (pos_ - 1 >= offset_ + w) offset_ = pos_ - w;
  offset_ = std::max(0, offset_);
}

void Get::right() {
  clear_ = false;
  typeOut = false;  // the cursor is back inside the field
  for (int p = pos_ + 1; p <= static_cast<int>(buffer_.size()); ++p)
    if (editable(p)) {
      pos_ = p;
      break;
    }
  fixOffset();
}

void Get::left() {
  clear_ = false;
  typeOut = false;
  for (int p = pos_ - 1; p >= 1; --p)
    if (editable(p)) {
      pos_ = p;
      break;
    }
  fixOffset();
}

void Get::home() {
  clear_ = false;
  typeOut = false;
  pos_ = firstEditable();
  fixOffset();
}

void Get::end() {
  clear_ = false;
  typeOut = false;
  // After the last character that is not blank, or the last place.
  int last = 0;
  for (int p = static_cast<int>(buffer_.size()); p >= 1; --p)
    if (editable(p) && buffer_[static_cast<std::size_t>(p - 1)] != ' ') {
      last = p;
      break;
    }
  // "abc" in six places puts the cursor on place 4; a full field gives its last place, and so does
  // a wholly blank one.
  int target = lastEditable();
  if (last > 0) {
    for (int p = last + 1; p <= static_cast<int>(buffer_.size()); ++p)
      if (editable(p)) {
        target = p;
        break;
      }
    if (target < last) target = last;
  }
  pos_ = target;
  fixOffset();
}

void Get::wordLeft() {
  clear_ = false;
  typeOut = false;
  // Skips blanks to the left, then runs to the start of that word: from place 4 of "ab cd" it goes
  // over the blank to 2, then to 1.
  int p = pos_ - 1;
  while (p > 1 && buffer_[static_cast<std::size_t>(p - 1)] == ' ') --p;
  while (p > 1 && buffer_[static_cast<std::size_t>(p - 2)] != ' ') --p;
  if (p >= 1 && editable(p)) pos_ = p;
  else pos_ = firstEditable();
  fixOffset();
}

void Get::wordRight() {
  clear_ = false;
  typeOut = false;
  int n = static_cast<int>(buffer_.size());
  int p = pos_;
  while (p <= n && buffer_[static_cast<std::size_t>(p - 1)] != ' ') ++p;
  while (p <= n && buffer_[static_cast<std::size_t>(p - 1)] == ' ') ++p;
  // When no further word follows, the cursor stays where it was.
  if (p <= n && editable(p)) pos_ = p;
  fixOffset();
}

void Get::del() {
  clear_ = false;
  typeOut = false;
  if (!editable(pos_)) return;
  int from, to;
  segment(pos_, from, to);
  // Deleting the visible minus must also drop the flag, or unTransform() would still negate the
  // number.
  if (type_ == 'N' && buffer_[static_cast<std::size_t>(pos_ - 1)] == '-') minus_ = false;
  // Closes the gap within the run and blanks its last place: deleting at place 1 of "12/34" gives
  // "2 /34".
  for (int p = pos_; p < to; ++p) buffer_[static_cast<std::size_t>(p - 1)] = buffer_[static_cast<std::size_t>(p)];
  buffer_[static_cast<std::size_t>(to - 1)] = ' ';
  changed = true;
}

void Get::backSpace() {
  // Past the end the cursor stands after the last place: that place goes.
  if (typeOut) {
    del();
    return;
  }
  int before = pos_;
  left();
  // On the first editable place left() does not move, and then nothing is deleted.
  if (pos_ < before) del();
}

void Get::delEnd() {
  clear_ = false;
  typeOut = false;
  for (int p = pos_; p <= static_cast<int>(buffer_.size()); ++p)
    if (editable(p)) buffer_[static_cast<std::size_t>(p - 1)] = ' ';
  changed = true;
}

void Get::delWordRight() {
  clear_ = false;
  int n = static_cast<int>(buffer_.size());
  int count = 0;
  int p = pos_;
  while (p <= n && buffer_[static_cast<std::size_t>(p - 1)] != ' ') ++p, ++count;
  while (p <= n && buffer_[static_cast<std::size_t>(p - 1)] == ' ') ++p, ++count;
  // The cursor stays put while del() pulls the following text to it. The count is taken beforehand
  // because the buffer shifts: in "ab cd" from place 1 it is 3, leaving "cd".
  for (int k = 0; k < count; ++k) del();
}

// The distance wordLeft() travels is the number of deletions, made from the new position.
void Get::delWordLeft() {
  int start = pos_;
  wordLeft();
  int count = start - pos_;
  for (int k = 0; k < count; ++k) del();
}

void Get::toDecPos() {
  clear_ = false;
  typeOut = false;
  auto point = mask_.find('.');
  if (type_ != 'N' || point == std::string::npos) return;
  std::string ip;
  for (std::size_t i = 0; i < point && i < buffer_.size(); ++i) {
    char c = buffer_[i];
    if (std::isdigit(static_cast<unsigned char>(c))) ip += c;
    else if (c == '-') minus_ = true;
  }
  if (minus_) ip = "-" + ip;
  // Right-align the integer digits in the integer places.
  int k = static_cast<int>(ip.size()) - 1;
  for (int i = static_cast<int>(point) - 1; i >= 0; --i) {
    if (!isEditMask(mask_[static_cast<std::size_t>(i)], 'N')) continue;
    // Filled from the right, with blanks left over in front: "12 " before the point becomes " 12".
    // If the sign does not fit, it is dropped from the text but minus_ keeps it.
    buffer_[static_cast<std::size_t>(i)] = k >= 0 ? ip[static_cast<std::size_t>(k--)] : ' ';
  }
  // The point's index is 0-based, so + 1 is its own place and + 2 the first decimal: index 3 in
  // "999.99" gives place 5.
  pos_ = static_cast<int>(point) + 2;
  if (pos_ > static_cast<int>(buffer_.size())) pos_ = static_cast<int>(buffer_.size());
  fixOffset();
  changed = true;
}

// Order of the checks matters: decimal marks and template literals are dealt with before the mask
// can refuse them, and the old contents are cleared only once the character is accepted, so a
// refused key destroys nothing.
void Get::typeChar(unsigned char ch, bool ins) {
  rejected_ = false;
  if (type_ == 'N' && (ch == '.' || ch == ',')) {
    toDecPos();
    return;
  }
  // A field typed full takes nothing more until the cursor moves back into it:
  // the last place keeps what was typed there.
  if (buffer_.empty() || typeOut) {
    rejected_ = true;
    return;
  }
  // A literal of the template typed where it stands, or where the cursor has
  // just passed it, is that literal: a code typed with its separators fills
  // its picture.
  if (type_ == 'C' && static_cast<char>(ch) != ' ') {
    auto literal = [this, ch](int p) {
      return p >= 1 && p <= static_cast<int>(buffer_.size()) && !editable(p) &&
             buffer_[static_cast<std::size_t>(p - 1)] == static_cast<char>(ch);
    };
    if (literal(pos_)) {
      int p = pos_;
      while (p <= static_cast<int>(buffer_.size()) && !editable(p)) ++p;
      if (p <= static_cast<int>(buffer_.size())) pos_ = p;
      fixOffset();
      return;
    }
    // After "12" under "99/99" the cursor has already skipped to place 4; a typed "/" matches
    // place 3 and is swallowed.
    if (literal(pos_ - 1) && editable(pos_)) return;
  }
  if (!editable(pos_)) {
    int p = pos_;
    while (p <= static_cast<int>(buffer_.size()) && !editable(p)) ++p;
    if (p > static_cast<int>(buffer_.size())) {
      // Nothing but literals remain to the right, so the field counts as full, without marking the
      // character as rejected.
      typeOut = true;
      return;
    }
    pos_ = p;
  }
  unsigned char c = ch;
  if (pic_.has('!')) c = upper852(c);
  char m = mask_[static_cast<std::size_t>(pos_ - 1)];
  if (!acceptsChar(m, type_, c) || (pic_.has('A') && type_ == 'C' && !isAlpha852(c))) {
    rejected_ = true;
    return;
  }
  // Typing 5 over a freshly focused 123 leaves just the 5. After a cursor movement clear_ is off
  // and the digits are edited in place.
  if (clear_ && pos_ == firstEditable()) {
    for (int p = 1; p <= static_cast<int>(buffer_.size()); ++p)
      if (editable(p)) buffer_[static_cast<std::size_t>(p - 1)] = ' ';
    if (type_ == 'N') {
      // The places after the decimal point read as zeros once the number is typed.
      minus_ = false;
    }
  }
  clear_ = false;
  if (type_ == 'N' && (c == '-' || c == '+')) minus_ = c == '-';
  if (ins) {
    int from, to;
    segment(pos_, from, to);
    // Runs from the right so that no character is overwritten before it is copied. The last one of
    // the run drops out: x at place 2 of "abcd" gives "axbc".
    for (int p = to; p > pos_; --p) buffer_[static_cast<std::size_t>(p - 1)] = buffer_[static_cast<std::size_t>(p - 2)];
  }
  buffer_[static_cast<std::size_t>(pos_ - 1)] = static_cast<char>(c);
  changed = true;
  // Next place, or past the end.
  int next = pos_ + 1;
  while (next <= static_cast<int>(buffer_.size()) && !editable(next)) ++next;
  // The cursor stays on the last place and typeOut records that it is past it; readGet() takes
  // this as Enter.
  if (next > static_cast<int>(buffer_.size())) typeOut = true;
  else pos_ = next;
  fixOffset();
}

void Get::insert(unsigned char ch) { typeChar(ch, true); }
void Get::overStrike(unsigned char ch) { typeChar(ch, false); }

// Sets the exit state or edits, then redraws. A character the mask refuses still returns true and
// shows in rejected(); false is for keys without a meaning here.
bool Get::applyKey(int key) {
  exitState = GE_NOEXIT;
  switch (key) {
    case K_UP: case K_SH_TAB: exitState = GE_UP; break;
    case K_DOWN: case K_TAB: exitState = GE_DOWN; break;
    case K_ENTER: exitState = GE_ENTER; break;
    case K_PGUP: case K_PGDN: exitState = GE_WRITE; break;
    case K_CTRL_HOME: exitState = GE_TOP; break;
    // Ctrl+End and Ctrl+W share code 23, so the physical key of the last event tells them apart.
    case K_CTRL_END: exitState = lastEvent().phys == 'W' ? GE_WRITE : GE_BOTTOM; break;
    case K_ESC:
      undo();
      exitState = GE_ESCAPE;
      break;
    case K_INS: setInsertMode(!insertMode()); break;
    case K_HOME: home(); break;
    case K_END: end(); break;
    case K_LEFT: left(); break;
    case K_RIGHT: right(); break;
    case K_CTRL_LEFT: wordLeft(); break;
    case K_CTRL_RIGHT: wordRight(); break;
    case K_BS: backSpace(); break;
    case K_DEL: del(); break;
    case K_CTRL_BS: delWordLeft(); break;
    case K_CTRL_T: delWordRight(); break;
    case K_CTRL_Y: delEnd(); break;
    case K_CTRL_U: undo(); break;
    default:
      // Reached only by codes not named above, so a named key in this range is not typed as text.
      if (key >= 32 && key <= 255) {
        if (insertMode()) insert(static_cast<unsigned char>(key));
        else overStrike(static_cast<unsigned char>(key));
        break;
      }
      return false;
  }
  if (hasFocus_) display();
  return true;
}

namespace {
std::mutex gFactoryMu;
GetFactory gFactory;
}  // namespace

GetFactory setGetFactory(GetFactory f) {
  std::lock_guard lk(gFactoryMu);
  GetFactory prev = std::move(gFactory);
  gFactory = std::move(f);
  return prev;
}

GetPtr makeGet(int row, int col, eval::BlockPtr block, std::string name, std::string picture, std::string colorSpec) {
  GetFactory f;
  {
    std::lock_guard lk(gFactoryMu);
    // Copied under the lock but called after it is released: a factory that itself calls makeGet()
    // or setGetFactory() would otherwise lock the same mutex twice.
    f = gFactory;
  }
  if (f) return f(row, col, std::move(block), std::move(name), std::move(picture), std::move(colorSpec));
  return std::make_shared<Get>(row, col, std::move(block), std::move(name), std::move(picture), std::move(colorSpec));
}

// A WHEN that gives false returns before the focus is taken, so the variable stays as it is.
int readGet(Get& g) {
  g.exitState = GE_NOEXIT;
  if (g.preBlock) {
    eval::Args a{g.self()};
    if (!g.preBlock->call(a).logical()) {
      g.exitState = GE_WHEN;
      return g.exitState;
    }
  }
  g.setFocus();
  for (;;) {
    while (g.exitState == GE_NOEXIT) {
      int k = inkeyWait(0);
      if (!g.applyKey(k)) tone(100, 1);
      // A field typed full is left as if by Enter, unless the key had already set an exit state.
      if (g.typeOut && g.exitState == GE_NOEXIT) g.exitState = GE_ENTER;
    }
    // Escape skips both the assignment and VALID; applyKey() has already restored the original
    // value.
    if (g.exitState == GE_ESCAPE) break;
    g.assign();
    if (g.badDate()) {
      tone(100, 1);
      g.exitState = GE_NOEXIT;
      g.typeOut = false;
      continue;
    }
    if (g.postBlock) {
      eval::Args a{g.self()};
      // VALID runs after assign(), so it sees the new value in the variable. When it refuses, that
      // value stays there and editing goes on.
      if (!g.postBlock->call(a).logical()) {
        g.exitState = GE_NOEXIT;
        // Left set, the flag would turn the next key that does not reset it into an Enter at once.
        g.typeOut = false;
        continue;
      }
    }
    break;
  }
  g.killFocus();
  return g.exitState;
}

}  // namespace zux::console
