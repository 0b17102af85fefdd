#pragma once
// What the menus, entry fields and browse windows share: the colour variables
// read with their defaults, the help service and the alert box, the refusal
// tone, the mouse-click classes, and small drawing helpers.
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"
#include "platform/eval/text.hpp"

namespace zux::ui {

// ---------------------------------------------------------------------------
// Colour variables of the screens. Each reads the global variable of that name
// and falls back on the default colours when it is not defined.
enum class Colour { S, One, I, I1, R, R1, K, H };
std::string colour(Colour c);
inline std::string C_S() { return colour(Colour::S); }
inline std::string C_1() { return colour(Colour::One); }
inline std::string C_I() { return colour(Colour::I); }
inline std::string C_I1() { return colour(Colour::I1); }
inline std::string C_R() { return colour(Colour::R); }
inline std::string C_R1() { return colour(Colour::R1); }
inline std::string C_K() { return colour(Colour::K); }
inline std::string C_H() { return colour(Colour::H); }
// Whether the variable exists (some texts fall back on "w/n" without it).
bool colourDefined(Colour c);

// Writes text at a cell in the standard colour of a colour text; the
// cursor stays where it was.
void put(int row, int col, std::string_view text, std::string_view colourSpec);
// Same, in the slot'th colour of the colour text (0 standard, 1 enhanced ...).
void putSlot(int row, int col, std::string_view text, std::string_view colourSpec, int slot);

// ---------------------------------------------------------------------------
// Context help (ui/help.hpp) as the screens reach it: the item of a help name,
// its bottom row, its long text, the editor, a dictionary entry.
eval::Value helpItem(const std::string& name);
void helpLine(const eval::Value& item);
bool helpText(const eval::Value& item);
void helpEdit(const std::string& name);
void helpPut(const std::string& key, const std::string& text);
// The help stack of the open dialog: help names with the help item found for
// each (the item is the help layer's business; it is kept as text here).
struct HelpEntry {
  std::string name;
  std::string item;
};
std::vector<HelpEntry>& helpStack();

// ---------------------------------------------------------------------------
// The alert box (MYALERT) as the toolkit's own screens use it. Buttons dialog:
// the chosen button, 0 on Esc.
int alertBox(const std::string& text, const std::vector<std::string>& buttons = {});
// A single choice among items at a screen cell (no title bar): the chosen
// position, 0 on Esc. An item is a caption or {caption, can be chosen}.
int choiceBox(const eval::Value& items, int row, int col);
int choiceBox(const std::vector<std::string>& items, int row, int col);

// The refusal tone: 100 Hz for one tick.
void refuse();

// ---------------------------------------------------------------------------
// Mouse clicks by role: the select click and the context click, their double
// clicks.
bool isSelectClick(int key);
bool isContextClick(int key);
bool isSelectDouble(int key);
bool isContextDouble(int key);

// Text helpers (code page 852).
using zux::text::rtrim;
using zux::text::trim;
using zux::text::padCentre;
using zux::text::padLeft;
using zux::text::padRight;
std::string upperText(std::string_view s);
// Splits at ';' (message and header texts).
std::vector<std::string> splitLines(std::string_view s, char sep = ';');

}  // namespace zux::ui
