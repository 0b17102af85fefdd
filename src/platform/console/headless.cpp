/*
 * Stands in for a terminal by replaying key events from memory and keeping the last frame handed
 * to draw(). parseKeyScript() turns a readable script into KeyEvents; script() queues such a list,
 * and poll() hands it out one event per call through the shared cursor next_. resize() feeds the
 * same queue, so a size change reaches the reader as an event, in order with the keys.
 */
#include <cctype>
#include <stdexcept>

#include "platform/console/backend.hpp"
#include "platform/console/decoder.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/text.hpp"

namespace zux::console {

HeadlessBackend::HeadlessBackend(int rows, int cols) : rows_(rows < 1 ? 1 : rows), cols_(cols < 1 ? 1 : cols) {}

void HeadlessBackend::size(int& rows, int& cols) {
  rows = rows_;
  cols = cols_;
}

void HeadlessBackend::draw(const Frame& frame, const std::vector<Run>& runs, bool full) {
  // The count adds up over successive draws and comes from the runs, while the frame is kept whole
  // whatever the runs or full say.
  for (const Run& r : runs) cellsDrawn_ += static_cast<std::size_t>(r.len);
  frame_ = frame;
}

bool HeadlessBackend::poll(std::vector<KeyEvent>& out, int timeoutMs) {
  // timeoutMs is not waited for: an exhausted script returns false at once, with out unchanged.
  if (next_ >= keys_.size()) return false;
  out.push_back(keys_[next_++]);
  return true;
}

void HeadlessBackend::script(std::vector<KeyEvent> keys) {
  keys_ = std::move(keys);
  next_ = 0;
}

void HeadlessBackend::resize(int rows, int cols) {
  rows_ = rows < 1 ? 1 : rows;
  cols_ = cols < 1 ? 1 : cols;
  KeyEvent e;
  e.code = K_RESIZE;
  // Inserting at next_ makes the resize the next event polled, ahead of unread keys. With the
  // script used up, next_ equals the size and this appends.
  keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(next_), e);
}

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The base key of a name, or 0.
int baseKey(const std::string& n) {
  static const struct {
    const char* name;
    int code;
  } names[] = {
      {"up", K_UP},       {"down", K_DOWN},   {"left", K_LEFT},   {"right", K_RIGHT}, {"home", K_HOME},
      {"end", K_END},     {"pgup", K_PGUP},   {"pgdn", K_PGDN},   {"ins", K_INS},     {"del", K_DEL},
      {"tab", K_TAB},     {"enter", K_ENTER}, {"bs", K_BS},       {"backspace", K_BS}, {"esc", K_ESC},
  };
  for (auto& e : names)
    if (n == e.name) return e.code;
  // The code of F2 is -1, so a found key is a non-zero result, not a positive one. The range test
  // turns f13 into 0, not found.
  if (n.size() >= 2 && n[0] == 'f' && std::isdigit(static_cast<unsigned char>(n[1]))) {
    int k = std::atoi(n.c_str() + 1);
    if (k >= 1 && k <= 12) return fKey(k);
  }
  return 0;
}

}  // namespace

std::vector<KeyEvent> parseKeyScript(const std::string& script) {
  std::vector<KeyEvent> out;
  std::size_t i = 0;
  while (i < script.size()) {
    char c = script[i];
    if (c == '\n' || c == '\r') {  // line breaks only lay the script out
      ++i;
      continue;
    }
    if (c != '{') {
      std::size_t p = i;
      char32_t cp = text::decodeUtf8(script, p);
      // The decoder moves p past the character; if it did not move, one byte is skipped so that
      // the loop still ends.
      i = p > i ? p : i + 1;
      unsigned char b = cp == 0xFFFD ? 0 : text::fromUnicode(cp);
      if (b) {
        KeyEvent e;
        e.code = b;
        e.phys = b;
        out.push_back(e);
      }
      continue;
    }
    // A literal brace has to be caught before the search for '}', which would leave "{" as the
    // body and reject it as an unknown key.
    if (script.compare(i, 3, "{{}") == 0) {
      KeyEvent e;
      e.code = '{';
      e.phys = '{';
      out.push_back(e);
      i += 3;
      continue;
    }
    std::size_t close = script.find('}', i);
    if (close == std::string::npos) throw std::invalid_argument("unclosed brace in key script");
    std::string body = script.substr(i + 1, close - i - 1);
    i = close + 1;
    int repeat = 1;
    // {down*3} gives repeat 3 and leaves down as the body. A star without a number reads as 0 and
    // throws.
    if (auto star = body.find('*'); star != std::string::npos) {
      repeat = std::atoi(body.c_str() + star + 1);
      if (repeat < 1 || repeat > 100000) throw std::invalid_argument("bad repeat in {" + body + "}");
      body.resize(star);
    }
    std::string lb = lower(body);
    KeyEvent e;
    int r = 0, cc = 0;
    if (std::sscanf(lb.c_str(), "click %d %d", &r, &cc) == 2) {
      e.code = K_LBUTTONDOWN, e.row = r, e.col = cc;
    } else if (std::sscanf(lb.c_str(), "rclick %d %d", &r, &cc) == 2) {
      e.code = K_RBUTTONDOWN, e.row = r, e.col = cc;
    } else if (std::sscanf(lb.c_str(), "dblclick %d %d", &r, &cc) == 2) {
      e.code = K_LDBLCLK, e.row = r, e.col = cc;
    } else if (lb == "wheelup") {
      e.code = K_MWFORWARD;
    } else if (lb == "wheeldown") {
      e.code = K_MWBACKWARD;
    } else if (std::sscanf(lb.c_str(), "key %d", &r) == 1) {
      e.code = r;
    } else {
      uint8_t mods = 0;
      std::string rest = lb;
      for (;;) {
        if (rest.rfind("shift+", 0) == 0) mods |= MOD_SHIFT, rest = rest.substr(6);
        else if (rest.rfind("ctrl+", 0) == 0) mods |= MOD_CTRL, rest = rest.substr(5);
        else if (rest.rfind("alt+", 0) == 0) mods |= MOD_ALT, rest = rest.substr(4);
        else break;
      }
      int base = baseKey(rest);
      if (base) {
        e.code = keyWithMods(base, mods);
        e.phys = base;
      } else if (rest.size() == 1 && (mods & MOD_ALT) && altCode(static_cast<unsigned char>(rest[0]))) {
        e.code = altCode(static_cast<unsigned char>(rest[0]));
        e.phys = std::toupper(static_cast<unsigned char>(rest[0]));
      } else if (rest.size() == 1 && (mods & MOD_CTRL) && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        // Ctrl+X becomes 'X' - 'A' + 1 = 24, the same code as Down; phys holds 'X' and so keeps
        // the two apart.
        e.code = std::toupper(static_cast<unsigned char>(rest[0])) - 'A' + 1;
        e.phys = std::toupper(static_cast<unsigned char>(rest[0]));
      } else if (rest == "space") {
        e.code = ' ';
        e.phys = ' ';
      } else {
        throw std::invalid_argument("unknown key {" + body + "} in key script");
      }
      e.mods = mods;
    }
    if (e.phys == 0) e.phys = e.code;
    for (int k = 0; k < repeat; ++k) out.push_back(e);
  }
  return out;
}

}  // namespace zux::console
