#include "ui/support.hpp"

#include <algorithm>

#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"

namespace zux::ui {
namespace {

struct ColourVar {
  const char* name;
  const char* fallback;
};

// The defaults the screens start with: the eight roles combined as the
// variables combine them (standard, enhanced, border, background, unselected).
const ColourVar kColours[] = {
    {"C_S", "N+/W*, W+/N, N/N, N/N, N/BG*"},  {"C_1", "B+/W*, W+/N, N/N, N/N, N/BG*"},
    {"C_I", "N/BG*, N+/W*, N/N, N/N, N+/W*"}, {"C_I1", "W+/N, N+/W*, N/N, N/N, N+/W*"},
    {"C_R", "B+/W, W+/N, N/N, N/N, N/BG*"},   {"C_R1", "N/W, W+/N, N/N, N/N, N/BG*"},
    {"C_K", "B+/W, W+/N, N/N, N/N, N/BG*"},   {"C_H", "B/GR*, W+/N, N/N, N/N, N/BG*"},
};

const ColourVar& var(Colour c) { return kColours[static_cast<int>(c)]; }

eval::Value callIf(const char* name, eval::Args args, bool* called = nullptr) {
  if (called) *called = false;
  if (!eval::functionExists(name)) return {};
  if (called) *called = true;
  return eval::callFunction(name, args);
}

}  // namespace

std::string colour(Colour c) {
  const ColourVar& v = var(c);
  if (eval::varExists(v.name)) {
    eval::Value x = eval::varGet(v.name);
    if (x.isText() && !x.text().empty()) return x.text();
  }
  return v.fallback;
}

bool colourDefined(Colour c) { return eval::varExists(var(c).name); }

void putSlot(int row, int col, std::string_view text, std::string_view spec, int slot) {
  console::ColorSpec base;
  base.slot[0] = console::colorAttr(console::CLR_STANDARD);
  base.slot[1] = console::colorAttr(console::CLR_ENHANCED);
  console::ColorSpec cs = console::ColorSpec::parse(spec, base);
  console::dispOutAt(row, col, text, cs[slot]);
}

void put(int row, int col, std::string_view text, std::string_view spec) { putSlot(row, col, text, spec, 0); }

eval::Value helpItem(const std::string& name) { return callIf("GETHELPITEM", eval::Args{eval::Value(name)}); }

void helpLine(const eval::Value& item) { callIf("DISPHELPLINE", eval::Args{item}); }

bool helpText(const eval::Value& item) { return callIf("DISPHELPTEXT", eval::Args{item}).logical(); }

void helpEdit(const std::string& name) { callIf("EDITHELP", eval::Args{eval::Value(name)}); }

void helpPut(const std::string& key, const std::string& text) {
  callIf("HLPPUT", eval::Args{eval::Value(key), eval::Value(text)});
}

int alertBox(const std::string& text, const std::vector<std::string>& buttons) {
  eval::Args args{eval::Value(text)};
  if (!buttons.empty()) args.push(eval::Value::array(std::vector<eval::Value>(buttons.begin(), buttons.end())));
  return static_cast<int>(callIf("MYALERT", args).number());
}

int choiceBox(const std::vector<std::string>& items, int row, int col) {
  if (items.empty()) return 0;
  eval::Args args{eval::Value(""), eval::Value::array(std::vector<eval::Value>(items.begin(), items.end())),
                  eval::Value(""),  eval::Value(),
                  eval::Value(1),   eval::Value(),
                  eval::Value(row), eval::Value(col),
                  eval::Value(),    eval::Value(),
                  eval::Value(),    eval::Value(false)};
  return static_cast<int>(callIf("MYALERT", args).number());
}

void refuse() { console::tone(100, 1); }

bool isSelectClick(int key) { return key == console::K_LBUTTONDOWN; }
bool isContextClick(int key) { return key == console::K_RBUTTONDOWN; }
bool isSelectDouble(int key) { return key == console::K_LDBLCLK; }
bool isContextDouble(int key) { return key == console::K_RDBLCLK; }



std::string upperText(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(console::upper852(static_cast<unsigned char>(c)));
  return r;
}

std::vector<std::string> splitLines(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t p = s.find(sep, start);
    out.emplace_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return out;
}

}  // namespace zux::ui
