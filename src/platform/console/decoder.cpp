/*
 * Turns the raw bytes of a terminal into key and mouse events. Bytes gather in pending_, and run()
 * takes them one key at a time through decodeOne, which hands escape sequences to decodeEscape,
 * decodeCsi and mouse. A step that lacks bytes reports NeedMore and leaves its position alone, so
 * a sequence split over two reads is decoded from its start again. Time comes from the caller:
 * after feed, tick must be called once deadline() has passed, or a lone Esc stays in the buffer.
 * Held buttons and the last click are kept between calls, because mouse reports are read in their
 * light.
 */
#include "platform/console/decoder.hpp"

#include <cctype>

#include "platform/console/keys.hpp"
#include "platform/eval/text.hpp"

namespace zux::console {
namespace {

constexpr std::size_t kMaxSequence = 64;  // longer escape sequences are garbage
// Inclusive, and measured on the clock the caller passes in; two presses that arrive in one feed
// are 0 apart.
constexpr int kDoubleClickMs = 400;

// Inverse of fKey by search: 1 to 12, or 0 when the code is not a function key, so it also serves
// as a test.
int fIndex(int base) {
  for (int n = 1; n <= 12; ++n)
    if (fKey(n) == base) return n;
  return 0;
}

// Example: 6 gives bits 5, which is Shift and Ctrl. Meta is folded into Alt, and an absent
// parameter (0) or a plain 1 gives no modifiers.
uint8_t modsFromParam(int m) {
  // xterm: 1 + (shift 1 | alt 2 | ctrl 4 | meta 8)
  if (m < 2) return 0;
  int bits = m - 1;
  uint8_t r = 0;
  if (bits & 1) r |= MOD_SHIFT;
  if (bits & 2) r |= MOD_ALT;
  if (bits & 4) r |= MOD_CTRL;
  if (bits & 8) r |= MOD_ALT;
  return r;
}

// The bases for which keyWithMods has codes of their own per modifier. decodeEscape asks this
// about phys before it adds Alt to an event already decoded.
bool namedBase(int b) {
  switch (b) {
    case K_UP: case K_DOWN: case K_LEFT: case K_RIGHT: case K_HOME: case K_END: case K_PGUP:
    case K_PGDN: case K_INS: case K_DEL: case K_TAB: case K_ENTER: case K_BS: case K_ESC:
      return true;
    default:
      return fIndex(b) != 0;
  }
}

KeyEvent ev(int code, uint8_t mods, int phys) {
  KeyEvent e;
  e.code = code;
  e.mods = mods;
  e.phys = phys;
  return e;
}

}  // namespace

// A double click falls in the class of its button's press, so a mask that asks for presses gets
// both. Codes not listed here count as keyboard.
int eventClass(int key) {
  switch (key) {
    case K_MOUSEMOVE: case K_MMLEFTDOWN: case K_MMRIGHTDOWN: case K_MMMIDDLEDOWN: return INKEY_MOVE;
    case K_LBUTTONDOWN: case K_LDBLCLK: return INKEY_LDOWN;
    case K_LBUTTONUP: return INKEY_LUP;
    case K_RBUTTONDOWN: case K_RDBLCLK: return INKEY_RDOWN;
    case K_RBUTTONUP: return INKEY_RUP;
    case K_MBUTTONDOWN: case K_MBUTTONUP: case K_MDBLCLK: return INKEY_MMIDDLE;
    case K_MWFORWARD: case K_MWBACKWARD: return INKEY_MWHEEL;
    case K_RESIZE: return INKEY_RESIZE;
    default: return INKEY_KEYBOARD;
  }
}

// One code stands for one modifier, chosen in the order Alt, Ctrl, Shift: Ctrl+Shift+Up gives
// K_CTRL_UP. The full set survives in the event's mods. Where a key has no code for a modifier,
// its row repeats the plain one.
int keyWithMods(int base, uint8_t mods) {
  bool alt = mods & MOD_ALT, ctrl = mods & MOD_CTRL, shift = mods & MOD_SHIFT;
  struct Row { int base, plain, sh, ct, al; };
  static const Row rows[] = {
      {K_UP, K_UP, K_UP, K_CTRL_UP, K_ALT_UP},
      {K_DOWN, K_DOWN, K_DOWN, K_CTRL_DOWN, K_ALT_DOWN},
      {K_LEFT, K_LEFT, K_LEFT, K_CTRL_LEFT, K_ALT_LEFT},
      {K_RIGHT, K_RIGHT, K_RIGHT, K_CTRL_RIGHT, K_ALT_RIGHT},
      {K_HOME, K_HOME, K_HOME, K_CTRL_HOME, K_ALT_HOME},
      {K_END, K_END, K_END, K_CTRL_END, K_ALT_END},
      {K_PGUP, K_PGUP, K_PGUP, K_CTRL_PGUP, K_ALT_PGUP},
      {K_PGDN, K_PGDN, K_PGDN, K_CTRL_PGDN, K_ALT_PGDN},
      {K_INS, K_INS, K_INS, K_CTRL_INS, K_ALT_INS},
      {K_DEL, K_DEL, K_DEL, K_CTRL_DEL, K_ALT_DEL},
      {K_TAB, K_TAB, K_SH_TAB, K_CTRL_TAB, K_ALT_TAB},
      {K_ENTER, K_ENTER, K_ENTER, K_CTRL_ENTER, K_ALT_ENTER},
      {K_BS, K_BS, K_BS, K_CTRL_BS, K_ALT_BS},
      {K_ESC, K_ESC, K_ESC, K_ESC, K_ALT_ESC},
  };
  for (const Row& r : rows)
    if (r.base == base) return alt ? r.al : ctrl ? r.ct : shift ? r.sh : r.plain;
  int n = fIndex(base);
  // Not a named or function key: the base comes back unchanged and the modifiers are ignored.
  if (n == 0) return base;
  // F1 to F10 lie in blocks of ten negative codes. F5 is -4, with Shift -14, with Ctrl -24, with
  // Alt -34. Plain F1 needs its own constant because the formula would give 0, which means no
  // event.
  if (n <= 10) {
    if (alt) return -(n + 29);
    if (ctrl) return -(n + 19);
    if (shift) return -(n + 9);
    return n == 1 ? K_F1 : -(n - 1);
  }
  // F11 and F12 come in pairs below those blocks: F12 (k = 1) is -41, with Shift -43, with Ctrl
  // -45, with Alt -47.
  int k = n == 11 ? 0 : 1;
  if (alt) return -46 - k;
  if (ctrl) return -44 - k;
  if (shift) return -42 - k;
  return -40 - k;
}

// Alt codes run on along the rows of the keyboard, not along the alphabet, so the place in the row
// is the offset: 'e' is K_ALT_Q + 2. Case does not matter. 0 means that the character has no Alt
// code.
int altCode(unsigned char c) {
  static const char* rowsQ = "qwertyuiop";
  static const char* rowsA = "asdfghjkl";
  static const char* rowsZ = "zxcvbnm";
  int l = std::tolower(c);
  for (int i = 0; rowsQ[i]; ++i)
    if (rowsQ[i] == l) return K_ALT_Q + i;
  for (int i = 0; rowsA[i]; ++i)
    if (rowsA[i] == l) return K_ALT_A + i;
  for (int i = 0; rowsZ[i]; ++i)
    if (rowsZ[i] == l) return K_ALT_Z + i;
  if (c >= '1' && c <= '9') return K_ALT_1 + (c - '1');
  if (c == '0') return K_ALT_0;
  return 0;
}

// Whatever run() leaves waiting gets a fresh start time, so the Esc delay counts from the latest
// feed and not from the first byte of the sequence.
void InputDecoder::feed(std::string_view bytes, int64_t now, std::vector<KeyEvent>& out) {
  now_ = now;
  if (pending_.empty()) since_ = now;
  pending_.append(bytes);
  run(false, out);
}

// Once the delay is over, no more bytes are expected: a waiting Esc becomes the Esc key and a
// sequence cut short is given up.
void InputDecoder::tick(int64_t now, std::vector<KeyEvent>& out) {
  now_ = now;
  if (!pending_.empty() && now - since_ >= escDelay_) run(true, out);
}

// The time at which tick will have something to do, or -1 when no bytes are waiting.
int64_t InputDecoder::deadline() const { return pending_.empty() ? -1 : since_ + escDelay_; }

// Settles the waiting bytes at once, without looking at the delay.
void InputDecoder::flush(std::vector<KeyEvent>& out) { run(true, out); }

void InputDecoder::run(bool final, std::vector<KeyEvent>& out) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    std::size_t start = pos;
    if (decodeOne(pos, final, out) == Step::NeedMore) {
      if (pending_.size() - start > kMaxSequence) {
        pos = start + 1;  // a sequence that never ends: drop its first byte and go on
        continue;
      }
      break;
    }
    if (pos == start) ++pos;  // never stall
  }
  // Drops just what was decoded; an unfinished sequence stays whole at the front for the next
  // feed.
  pending_.erase(0, pos);
  if (final) pending_.clear();
  if (!pending_.empty()) since_ = now_;
}

// Decodes one key at pos and moves pos past it. Done does not promise an event: bytes without a
// meaning are consumed silently.
InputDecoder::Step InputDecoder::decodeOne(std::size_t& pos, bool final, std::vector<KeyEvent>& out) {
  unsigned char c = static_cast<unsigned char>(pending_[pos]);
  if (c == 0x1B) return decodeEscape(pos, final, out);
  if (c < 0x20 || c == 0x7F) {
    ++pos;
    switch (c) {
      case 0x0D: out.push_back(ev(K_ENTER, 0, K_ENTER)); break;
      // Line feed is also what Ctrl+J sends, hence phys 'J' beside the Ctrl+Enter code; 0x08 below
      // is likewise Ctrl+H.
      case 0x0A: out.push_back(ev(K_CTRL_ENTER, MOD_CTRL, 'J')); break;
      case 0x09: out.push_back(ev(K_TAB, 0, K_TAB)); break;
      case 0x7F: out.push_back(ev(K_BS, 0, K_BS)); break;
      case 0x08: out.push_back(ev(K_BS, MOD_CTRL, 'H')); break;
      // Example: byte 3 gives code 3 with phys 'C'.
      default:
        // Ctrl+letter; 0x00 and 0x1C..0x1F have no inkey meaning (0x1C is F1's code).
        if (c >= 1 && c <= 26) out.push_back(ev(c, MOD_CTRL, 'A' + c - 1));
        break;
    }
    return Step::Done;
  }
  if (c < 0x80) {
    ++pos;
    out.push_back(ev(c, 0, c));
    return Step::Done;
  }
  // UTF-8: wait for the rest of a sequence that has only begun.
  int need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  // Waiting makes sense only while the bytes so far are continuation bytes. A lone 0xC5 waits, but
  // 0xC5 followed by 'a' is decoded now, since no later byte can complete it.
  if (!final && pending_.size() - pos < static_cast<std::size_t>(need)) {
    bool plausible = true;
    for (std::size_t k = pos + 1; k < pending_.size(); ++k)
      if ((static_cast<unsigned char>(pending_[k]) & 0xC0) != 0x80) plausible = false;
    if (plausible) return Step::NeedMore;
  }
  std::size_t p = pos;
  char32_t cp = text::decodeUtf8(pending_, p);
  // Moves on by at least one byte even if the decoder did not advance.
  pos = p > pos ? p : pos + 1;
  // U+FFFD becomes 0 and so fails the range test below: the bytes are consumed without a key.
  unsigned char b = cp == 0xFFFD ? 0 : text::fromUnicode(cp);
  if (b >= 0x20 && b != 0x7F) out.push_back(ev(b, 0, b));
  return Step::Done;
}

// Here pos is on the Esc itself. The byte alone may be the Esc key or the start of a sequence, and
// only the delay (final) tells which.
InputDecoder::Step InputDecoder::decodeEscape(std::size_t& pos, bool final, std::vector<KeyEvent>& out) {
  std::size_t n = pending_.size();
  if (pos + 1 >= n) {
    if (!final) return Step::NeedMore;
    ++pos;
    out.push_back(ev(K_ESC, 0, K_ESC));
    return Step::Done;
  }
  unsigned char c = static_cast<unsigned char>(pending_[pos + 1]);
  if (c == '[') {
    // Works on a copy, so that pos still points at the Esc when more bytes are needed.
    std::size_t p = pos + 2;
    Step s = decodeCsi(p, final, out, 0);
    if (s == Step::NeedMore) {
      if (!final) return Step::NeedMore;
      pos = n;  // a broken sequence at the end: drop it
      return Step::Done;
    }
    pos = p;
    return Step::Done;
  }
  // Esc O starts the short form of cursor and function keys, yet it is also Alt+O; with nothing
  // after it by the end of the delay, it is taken as Alt+O.
  if (c == 'O') {
    if (pos + 2 >= n) {
      if (!final) return Step::NeedMore;
      pos += 2;
      out.push_back(ev(K_ALT_O, MOD_ALT, 'O'));
      return Step::Done;
    }
    unsigned char f = static_cast<unsigned char>(pending_[pos + 2]);
    pos += 3;
    int base = 0;
    switch (f) {
      case 'A': base = K_UP; break;
      case 'B': base = K_DOWN; break;
      case 'C': base = K_RIGHT; break;
      case 'D': base = K_LEFT; break;
      case 'H': base = K_HOME; break;
      case 'F': base = K_END; break;
      case 'M': base = K_ENTER; break;
      case 'P': base = fKey(1); break;
      case 'Q': base = fKey(2); break;
      case 'R': base = fKey(3); break;
      case 'S': base = fKey(4); break;
      default: break;
    }
    if (base) out.push_back(ev(keyWithMods(base, 0), 0, base));
    return Step::Done;
  }
  if (c == 0x1B) {
    // Esc Esc: Alt with an escape sequence (some terminals send Alt+Up as
    // Esc Esc [ A), otherwise two keys: this Esc, then the second one as a key
    // of its own (alone an Esc, or Alt with the key after it).
    if (pos + 2 >= n && !final) return Step::NeedMore;
    unsigned char next = pos + 2 < n ? static_cast<unsigned char>(pending_[pos + 2]) : 0;
    if (next != '[' && next != 'O') {
      // Consumes the first Esc alone; run() meets the second one next. Esc Esc x thus gives Esc,
      // then Alt+X.
      ++pos;
      out.push_back(ev(K_ESC, 0, K_ESC));
      return Step::Done;
    }
    // Events are collected aside first, so that Alt can be added before they reach the caller's
    // list.
    std::vector<KeyEvent> inner;
    std::size_t p = pos + 1;
    Step s = decodeEscape(p, final, inner);
    if (s == Step::NeedMore) return Step::NeedMore;
    pos = p;
    for (KeyEvent e : inner) {
      // The code is worked out again from phys, as the inner one may already carry a modifier:
      // Ctrl+Up inside becomes K_ALT_UP with both Alt and Ctrl in mods. Mouse events have their
      // own code in phys and pass unchanged.
      if (namedBase(e.phys)) {
        e.mods |= MOD_ALT;
        e.code = keyWithMods(e.phys, e.mods);
      }
      out.push_back(e);
    }
    return Step::Done;
  }
  // Esc followed by a key: Alt+key.
  std::vector<KeyEvent> inner;
  std::size_t p = pos + 1;
  Step s = decodeOne(p, final, inner);
  if (s == Step::NeedMore) return Step::NeedMore;
  pos = p;
  for (KeyEvent e : inner) {
    int code = e.code;
    // Esc a gives K_ALT_A. Ctrl+letter bytes are kept out of altCode and keep their code, as do
    // characters without an Alt code; both still get MOD_ALT. The range test guards the cast,
    // which would fold codes outside a byte onto characters.
    if (e.phys == K_ENTER || e.phys == K_TAB || e.phys == K_BS) code = keyWithMods(e.phys, MOD_ALT);
    else if (code < 256 && code > 0 && !(e.mods & MOD_CTRL) && altCode(static_cast<unsigned char>(code)))
      code = altCode(static_cast<unsigned char>(code));
    e.code = code;
    e.mods |= MOD_ALT;
    out.push_back(e);
  }
  return Step::Done;
}

// Starts just after Esc [. Each return of NeedMore comes before pos is changed, which the callers
// rely on to try again later.
InputDecoder::Step InputDecoder::decodeCsi(std::size_t& pos, bool final, std::vector<KeyEvent>& out, uint8_t extraMods) {
  std::size_t n = pending_.size();
  if (pos >= n) return Step::NeedMore;
  // Linux console F1..F5: Esc [ [ A..E
  if (pending_[pos] == '[') {
    if (pos + 1 >= n) return Step::NeedMore;
    unsigned char f = static_cast<unsigned char>(pending_[pos + 1]);
    pos += 2;
    if (f >= 'A' && f <= 'E') out.push_back(ev(keyWithMods(fKey(f - 'A' + 1), extraMods), extraMods, fKey(f - 'A' + 1)));
    return Step::Done;
  }
  // X10 mouse: Esc [ M b x y
  if (pending_[pos] == 'M') {
    if (pos + 3 >= n) return Step::NeedMore;
    // The three bytes are sent with 32 added, so column 1 arrives as 33.
    int b = static_cast<unsigned char>(pending_[pos + 1]) - 32;
    int x = static_cast<unsigned char>(pending_[pos + 2]) - 32;
    int y = static_cast<unsigned char>(pending_[pos + 3]) - 32;
    pos += 4;
    // Button bits 3 mean release, except on wheel reports. Motion with no button held has the same
    // bits, but mouse() tests motion before release.
    if (b >= 0 && x >= 1 && y >= 1) mouse(b, x, y, (b & 3) == 3 && !(b & 64), out);
    return Step::Done;
  }
  bool sgr = pending_[pos] == '<';
  std::size_t p = sgr ? pos + 1 : pos;
  // Parameters, intermediates, final byte.
  std::size_t paramStart = p;
  while (p < n && static_cast<unsigned char>(pending_[p]) >= 0x30 && static_cast<unsigned char>(pending_[p]) <= 0x3F) ++p;
  std::size_t paramEnd = p;
  while (p < n && static_cast<unsigned char>(pending_[p]) >= 0x20 && static_cast<unsigned char>(pending_[p]) <= 0x2F) ++p;
  // The final byte has not come yet.
  if (p >= n) return Step::NeedMore;
  unsigned char f = static_cast<unsigned char>(pending_[p]);
  pos = p + 1;
  if (f < 0x40 || f > 0x7E) return Step::Done;  // not a CSI: drop what was read
  // Split the numeric parameters.
  int params[8] = {0};
  int count = 0;
  bool have = false;
  for (std::size_t k = paramStart; k < paramEnd; ++k) {
    char ch = pending_[k];
    if (ch >= '0' && ch <= '9') {
      // Digits stop counting once the value reaches 100000, which keeps long runs from
      // overflowing. Parameters past the eighth are skipped, as count can rise to 8, one beyond
      // the array.
      if (count < 8 && params[count] < 100000) params[count] = params[count] * 10 + (ch - '0');
      have = true;
    } else if (ch == ';') {
      if (count < 8) ++count;
      have = true;
    }
  }
  // Separators are counted, so "1;5" and ";5" both give two parameters, an empty one being 0; no
  // parameters at all gives 0.
  int np = have ? count + 1 : 0;
  if (np > 8) np = 8;
  if (sgr) {
    // The final letter tells press (M) from release (m). Example: Esc [ < 0;10;5 M is the left
    // button going down at row 4, column 9.
    if ((f == 'M' || f == 'm') && np >= 3 && params[1] >= 1 && params[2] >= 1) mouse(params[0], params[1], params[2], f == 'm', out);
    return Step::Done;
  }
  if (paramStart < paramEnd && !(pending_[paramStart] >= '0' && pending_[paramStart] <= '9') && pending_[paramStart] != ';')
    return Step::Done;  // private sequences (?...) are answers, not keys
  // The second parameter holds the modifiers: Esc [ 1;5C gives Ctrl, hence K_CTRL_RIGHT.
  uint8_t mods = static_cast<uint8_t>(extraMods | (np >= 2 ? modsFromParam(params[1]) : 0));
  int base = 0;
  switch (f) {
    case 'A': base = K_UP; break;
    case 'B': base = K_DOWN; break;
    case 'C': base = K_RIGHT; break;
    case 'D': base = K_LEFT; break;
    case 'H': base = K_HOME; break;
    case 'F': base = K_END; break;
    case 'E': base = 0; break;  // keypad 5
    // Back-tab has a letter of its own instead of a modifier parameter, so Shift is added here and
    // yields K_SH_TAB.
    case 'Z': base = K_TAB; mods |= MOD_SHIFT; break;
    case 'P': base = fKey(1); break;
    case 'Q': base = fKey(2); break;
    case 'R': base = fKey(3); break;
    case 'S': base = fKey(4); break;
    case '~':
      // With ~ the first parameter names the key and the second still gives the modifiers: Esc [
      // 3;2~ is Shift+Del.
      switch (np >= 1 ? params[0] : 0) {
        case 1: case 7: base = K_HOME; break;
        case 2: base = K_INS; break;
        case 3: base = K_DEL; break;
        case 4: case 8: base = K_END; break;
        case 5: base = K_PGUP; break;
        case 6: base = K_PGDN; break;
        case 11: base = fKey(1); break;
        case 12: base = fKey(2); break;
        case 13: base = fKey(3); break;
        case 14: base = fKey(4); break;
        case 15: base = fKey(5); break;
        case 17: base = fKey(6); break;
        case 18: base = fKey(7); break;
        case 19: base = fKey(8); break;
        case 20: base = fKey(9); break;
        case 21: base = fKey(10); break;
        case 23: base = fKey(11); break;
        case 24: base = fKey(12); break;
        // The Linux console sends Shift+F1..F8 as F13..F20 (25..34).
        case 25: base = fKey(1); mods |= MOD_SHIFT; break;
        case 26: base = fKey(2); mods |= MOD_SHIFT; break;
        case 28: base = fKey(3); mods |= MOD_SHIFT; break;
        case 29: base = fKey(4); mods |= MOD_SHIFT; break;
        case 31: base = fKey(5); mods |= MOD_SHIFT; break;
        case 32: base = fKey(6); mods |= MOD_SHIFT; break;
        case 33: base = fKey(7); mods |= MOD_SHIFT; break;
        case 34: base = fKey(8); mods |= MOD_SHIFT; break;
        default: break;  // 200/201 (bracketed paste marks) and unknown ones
      }
      break;
    default: break;
  }
  // An unknown sequence leaves base at 0: it is consumed but makes no event.
  if (base) out.push_back(ev(keyWithMods(base, mods), mods, base));
  return Step::Done;
}

// Takes 1-based cells and gives 0-based ones. Buttons are numbered 0 left, 1 middle, 2 right, and
// buttonsDown_ has bit 1 << button set for each one held.
void InputDecoder::mouse(int b, int x, int y, bool release, std::vector<KeyEvent>& out) {
  KeyEvent e;
  e.row = y - 1;
  e.col = x - 1;
  if (b & 4) e.mods |= MOD_SHIFT;
  if (b & 8) e.mods |= MOD_ALT;
  if (b & 16) e.mods |= MOD_CTRL;
  int button = b & 3;
  // Tested first, because wheel reports reuse the button bits for the direction; values other than
  // the two handled make no event.
  if (b & 64) {
    if (button == 0) e.code = K_MWFORWARD;
    else if (button == 1) e.code = K_MWBACKWARD;
    else return;
  } else if (b & 32) {
    // The dragging button is taken from the remembered state, not from the report. With several
    // held, left goes before right, and right before middle.
    if (buttonsDown_ & 1) e.code = K_MMLEFTDOWN;
    else if (buttonsDown_ & 4) e.code = K_MMRIGHTDOWN;
    else if (buttonsDown_ & 2) e.code = K_MMMIDDLEDOWN;
    else e.code = K_MOUSEMOVE;
  } else if (release) {
    // X10 reports do not say which button went up: take the one held.
    if (button == 3) button = (buttonsDown_ & 1) ? 0 : (buttonsDown_ & 4) ? 2 : (buttonsDown_ & 2) ? 1 : 0;
    buttonsDown_ &= ~(1 << button);
    e.code = button == 0 ? K_LBUTTONUP : button == 2 ? K_RBUTTONUP : K_MBUTTONUP;
  } else {
    // A press without a button is no event, and must not set a fourth bit in buttonsDown_.
    if (button == 3) return;
    buttonsDown_ |= 1 << button;
    // A double click needs the same button in the same cell within the time limit; moving by one
    // cell makes it a new single click.
    bool dbl = lastClickButton_ == button && lastClickRow_ == e.row && lastClickCol_ == e.col &&
               now_ - lastClickAt_ <= kDoubleClickMs;
    if (dbl) {
      e.code = button == 0 ? K_LDBLCLK : button == 2 ? K_RDBLCLK : K_MDBLCLK;
      // Forgets the click, so a third quick press starts a new pair: presses at 0, 200 and 300 ms
      // give down, double click, down.
      lastClickButton_ = -1;
    } else {
      e.code = button == 0 ? K_LBUTTONDOWN : button == 2 ? K_RBUTTONDOWN : K_MBUTTONDOWN;
      lastClickButton_ = button;
      lastClickRow_ = e.row;
      lastClickCol_ = e.col;
      lastClickAt_ = now_;
    }
  }
  // The mouse code as phys keeps namedBase from taking the event for a key when Alt is added.
  e.phys = e.code;
  out.push_back(e);
}

}  // namespace zux::console
