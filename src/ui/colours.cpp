/*
 * Keeps the program's eight colour roles, turns them into the colour strings of the evaluator's
 * variables, and lets the user change them. Roles start from defaults, may be overlaid by
 * COLOR.CFG, and are then published as variables; the two are separate stores, so a change of
 * roles must be followed by a rebuild of the variables. The set-up dialog runs this path for each
 * choice: the picker returns a colour pair, the role set is replaced, and the variables are
 * rebuilt. Writing to COLOR.CFG happens only when the user confirms it on leaving.
 */
#include "ui/colours.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"
#include "ui/support.hpp"

namespace zux::ui {

using namespace zux::literals;

namespace {

// Per process, under gRolesMu: the roles are one for every window.
std::mutex gRolesMu;
// Initialised through a function with a local static, so the defaults are built before they are
// copied here.
ColourRoles gRoles = defaultColourRoles();

// The fields of a data line: trimmed texts between the commas; the text after
// the last comma is a field only when it is not empty (a line written by the
// colour dialog ends with ", ").
std::vector<std::string> fieldsOf(const std::string& line) {
  // "N/W, , B/W, " gives three fields, the second empty: an empty field between commas is kept
  // because the position of a field decides its role.
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = line.find(',', start);
    std::string field = text::trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) {
      if (!field.empty()) out.push_back(field);
      return out;
    }
    out.push_back(field);
    start = comma + 1;
  }
}

}  // namespace

const ColourRoles& defaultColourRoles() {
  static const ColourRoles roles = {"N+/W*", "B+/W*", "W+/N", "N/BG*", "B+/W", "B/GR*", "N/W", "B+/W"};
  return roles;
}

// Returns a copy, so the caller works on its own set and holds no lock while it draws or asks.
ColourRoles colourRoles() {
  std::lock_guard lock(gRolesMu);
  return gRoles;
}

void setColourRoles(const ColourRoles& roles) {
  std::lock_guard lock(gRolesMu);
  gRoles = roles;
}

// Overlays roles with the last line that has exactly one field per role; lines with another count
// are passed over. An empty field leaves that role as it came in. Without a matching line the
// result is false and roles is untouched.
bool readColourFile(const std::string& content, ColourRoles& roles) {
  std::vector<std::string> chosen;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) {
    // The file is read in binary mode, so a CR LF line end leaves its CR here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = text::trim(line);
    if (line.empty() || line[0] == ';') continue;
    std::vector<std::string> fields = fieldsOf(line);
    if (fields.size() == roles.size()) chosen = std::move(fields);
  }
  if (chosen.empty()) return false;
  for (std::size_t i = 0; i < roles.size(); ++i)
    if (!chosen[i].empty()) roles[i] = chosen[i];
  // These two are the enhanced and unselected colours of most variables; if both were "N/W", the
  // current entry field would look like the others.
  if (roles[2] == "N/W" && roles[3] == "N/W") roles[2] = "W+/W";
  return true;
}

// Each string has five parts: standard, enhanced, two fixed "N/N" and unselected. With the
// defaults C_S takes roles 1, 3 and 4 and becomes "N+/W*, W+/N, N/N, N/N, N/BG*". C_S must stay
// first, because callers take front() as the normal screen colour.
std::vector<std::pair<std::string, std::string>> colourVariables(const ColourRoles& r) {
  // Standard, enhanced and unselected role of each variable (1-based).
  static const struct {
    const char* name;
    int standard, enhanced, unselected;
  } kVars[] = {{"C_S", 1, 3, 4}, {"C_1", 2, 3, 4}, {"C_I", 4, 1, 1}, {"C_I1", 3, 1, 1},
               {"C_R", 8, 3, 4}, {"C_R1", 7, 3, 4}, {"C_K", 5, 3, 4}, {"C_H", 6, 3, 4}};
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& v : kVars)
    out.emplace_back(v.name, r[std::size_t(v.standard - 1)] + ", " + r[std::size_t(v.enhanced - 1)] + ", N/N, N/N, " +
                                 r[std::size_t(v.unselected - 1)]);
  return out;
}

namespace {

// Loads COLOR.CFG of the current folder over the roles (nothing changes when it
// is missing or unreadable).
ColourRoles loadColourFile() {
  // Starts from the roles in force, not the defaults, so fields left empty in the file keep their
  // present colour.
  ColourRoles roles = colourRoles();
  if (std::optional<std::string> path = os::resolve("COLOR.CFG")) {
    std::ifstream in(*path, std::ios::binary);
    std::stringstream content;
    if (in) content << in.rdbuf();
    if (in && readColourFile(content.str(), roles)) setColourRoles(roles);
  }
  return roles;
}

void buildColourVariables(const ColourRoles& roles) {
  for (const auto& [name, colour] : colourVariables(roles)) eval::varSet(name, eval::Value(colour));
}

}  // namespace

// The start-up order matters: the file is read first, then the variables are built from the
// result, and only then is the normal colour made current.
std::string UST_KOLORC() {
  ColourRoles roles = loadColourFile();
  buildColourVariables(roles);
  return console::setColor(colourVariables(roles).front().second);
}

std::string COLORGET() {
  ColourRoles roles = colourRoles();
  return roles[3] + ", " + roles[2];
}

// Writes one line with a comma after each role; fieldsOf drops the empty text after the last one,
// so the line reads back as eight fields. The whole content of the file is replaced, and when no
// file is found one is created under the plain name.
bool writeColourFile(const ColourRoles& roles) {
  std::string line;
  for (const std::string& r : roles) line += r + ", ";
  line += "\r\n";
  std::string path = os::resolve("COLOR.CFG").value_or("COLOR.CFG");
  return static_cast<bool>(os::writeFileAtomically(path, line));
}

// ---------------------------------------------------------------------------
// The picker.

namespace {

// Foregrounds, and backgrounds with blinking off: the same 16 with "*" for "+".
const char* const kColourCodes[16] = {"N",  "N+",  "B",  "B+",  "G",  "G+",  "BG", "BG+",
                                      "R",  "R+",  "RB", "RB+", "GR", "GR+", "W",  "W+"};

// Runs parallel to kColourCodes: the same index must mean the same colour in both. The index is
// not checked and must lie in 0 to 15.
const std::string& colourName(int index) {
  static const std::string names[16] = {
      "czarny",   "szary",          "niebieski", "jasno-niebieski", "zielony",   "jasno-zielony",
      "morski",   "jasno-morski",   "czerwony",  "jasno-czerwony",  "fioletowy", "jasno-fioletowy",
      "brązowy"_cp, "żółty"_cp, "biały"_cp, "jasno-biały"_cp};
  return names[index];
}

// The bright codes change their sign as backgrounds: index 15, "W+", becomes "W*", while index 14
// stays "W".
std::string background(int index) {
  std::string code = kColourCodes[index];
  if (!code.empty() && code.back() == '+') code.back() = '*';
  return code;
}

}  // namespace

// Shows a grid of foreground rows and background columns and returns the pair chosen with Enter,
// such as "B+/GR*"; Esc gives the passed colour back in upper case. The window is 21 rows high:
// marker row, 16 colour rows, separator and name line inside the border. With 16 columns it is 53
// wide, with 8 columns 29. The caller must pick a corner that leaves room for this.
std::string MYCOLOR(int nTop, int nLeft, const std::string& cColour, const std::string& cTitle, bool blinking) {
  namespace con = console;
  // The columns: every background, or the 8 dark ones when the console blinks.
  std::vector<int> columns;
  // Even indexes are the dark colours. From here on a column number is a position in this list,
  // not a colour index: when blinking, column 3 stands for index 6, "BG".
  for (int i = 0; i < 16; ++i)
    if (!blinking || i % 2 == 0) columns.push_back(i);
  const int nCols = static_cast<int>(columns.size());
  const int bottom = nTop + 20, right = nLeft + 3 * nCols + 4;
  auto bgCode = [&](int c) {
    int i = columns[std::size_t(c)];
    return blinking ? std::string(kColourCodes[i]) : background(i);
  };
  auto cellColour = [&](int r, int c) { return std::string(kColourCodes[r]) + "/" + bgCode(c); };

  // The cursor, the window area and the last screen row are saved before anything is drawn and put
  // back after the loop, which has a single way out.
  int oldCursor = con::setCursor(con::SC_NONE);
  std::string area = con::saveScreen(nTop, nLeft, bottom, right);
  std::string lastRow = con::saveScreen(con::maxRow(), 0, con::maxRow(), con::maxCol());
  // The picker can run before the colour variables exist, so plain colours stand in for them.
  const std::string frame = colourDefined(Colour::S) ? C_S() : std::string("W/N");
  const std::string titleColour = colourDefined(Colour::One) ? C_1() : std::string("W+/N");

  con::dispBegin();
  con::box(nTop, nLeft, bottom, right, "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA ", frame);
  put(nTop + 18, nLeft + 1, std::string(std::size_t(3 * nCols + 2), '\xC4'), frame);
  std::string title = " " + upperText(cTitle) + " ";
  int width = right - nLeft + 1;
  // A title wider than the window would give a negative offset; the limit at 0 starts it at the
  // left edge instead.
  put(nTop, nLeft + std::max(0, (width - static_cast<int>(title.size())) / 2), title, titleColour);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < nCols; ++c) put(nTop + 2 + r, nLeft + 3 * (c + 1), " X ", cellColour(r, c));
  con::dispEnd();
  helpLine(helpItem("_COLORSELE"));

  // The start: the given colour, else white on black.
  int row = 14, col = 0;
  // The comparison is by exact text after upper-casing. "N/BG*" is found at row 0, column 7 of the
  // 16-column grid; with blinking on no column carries "*", so the start stays at "W/N".
  std::string wanted = rtrim(upperText(cColour));
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < nCols; ++c)
      if (cellColour(r, c) == wanted) row = r, col = c;

  int key = 0;
  for (;;) {
    const int cellRow = nTop + 2 + row, cellCol = nLeft + 3 * (col + 1);
    const std::string cell = cellColour(row, col);
    const std::string brackets = "W+/" + bgCode(col);
    con::dispBegin();
    put(cellRow, cellCol, "[", brackets);
    put(cellRow, cellCol + 1, "\xFE", cell);
    put(cellRow, cellCol + 2, "]", brackets);
    put(cellRow, nLeft + 2, "\x10", frame);
    put(nTop + 1, cellCol + 1, "\x1F", frame);
    // The row is a colour index itself, but the column has to go through the list to find its
    // name.
    put(nTop + 19, nLeft + 3, padCentre(colourName(row) + "/" + colourName(columns[std::size_t(col)]), 3 * nCols), cell);
    con::dispEnd();
    key = con::inkeyWait(0);
    // The old cell and its markers are wiped before the key moves the position, since cellRow and
    // cellCol still point at the old place. This also holds for the keys that end the loop.
    put(cellRow, cellCol, " X ", cell);
    put(cellRow, nLeft + 2, " ", frame);
    put(nTop + 1, cellCol + 1, " ", frame);
    if (key == con::K_ENTER || key == con::K_ESC) break;
    switch (key) {
      case con::K_UP: row = std::max(row - 1, 0); break;
      case con::K_DOWN: row = std::min(row + 1, 15); break;
      case con::K_LEFT: col = std::max(col - 1, 0); break;
      case con::K_RIGHT: col = std::min(col + 1, nCols - 1); break;
      case con::K_F1: helpText(helpItem("_COLORSELE")); break;
      default: break;
    }
  }
  con::restScreen(con::maxRow(), 0, con::maxRow(), con::maxCol(), lastRow);
  con::restScreen(nTop, nLeft, bottom, right, area);
  con::setCursor(oldCursor);
  return key == con::K_ENTER ? cellColour(row, col) : upperText(cColour);
}

// ---------------------------------------------------------------------------
// The set-up dialog.

namespace {

// The dialog's items: the role (0-based), its label and its help name.
struct DialogItem {
  int role;
  std::string label;
  const char* help;
};
// The menu order differs from the role order: the fifth item changes role 6 (0-based), the seventh
// role 4. Callers therefore pass on the item and let its role field choose the entry.
const DialogItem& dialogItem(int index) {
  static const DialogItem items[8] = {
      {0, "Tekst normalny", "__C_NORMAL"},      {1, "Tekst podświetlony"_cp, "__C_ENHANC"},
      {2, "Aktualne pole danych", "__C_GETACT"}, {3, "Pozostałe pola danych"_cp, "__C_GETPAS"},
      {6, "Aktywne menu", "__C_MENUAC"},        {7, "Nieaktywne menu", "__C_MENUPA"},
      {4, "Tekst komunikatów"_cp, "__C_COMENT"}, {5, "Tekst podpowiedzi", "__C_HELP"},
  };
  return items[index];
}

// The dialog's session: the roles as they were, and whether one changed.
struct ColourDialog {
  ColourRoles before;
  bool changed = false;

  ColourDialog() {
    // Taken before the file is loaded, so a failed save returns to the roles in memory at the
    // opening, not to those read from COLOR.CFG.
    before = colourRoles();
    RAMA(eval::Value("USTAWIANIE KOLORÓW"_cp), eval::Value());
    buildColourVariables(loadColourFile());
  }
  // Opens the picker for an item; the new colour shows at once.
  void pick(const DialogItem& item) {
    ColourRoles roles = colourRoles();
    std::string label = item.label;
    // The heading is shown without spaces: "Tekst normalny" appears as "TEKSTNORMALNY".
    label.erase(std::remove(label.begin(), label.end(), ' '), label.end());
    std::string chosen = MYCOLOR(3, 0, roles[std::size_t(item.role)], label);
    // The flag is only ever set, so choosing the first colour again later still leads to the save
    // question.
    if (chosen != roles[std::size_t(item.role)]) changed = true;
    roles[std::size_t(item.role)] = chosen;
    setColourRoles(roles);
    buildColourVariables(roles);
  }
  // The save question: 1 "Tak", 2 "Nie", 0 Esc.
  static int askToSave() {
    return alert("Zapisać zmienioną definicję kolorów ?"_cp, {"Tak", "Nie"});
  }
  // On failure only the roles are put back here; the variables follow when the destructor rebuilds
  // them.
  void save() {
    if (!writeColourFile(colourRoles())) {
      alert("Błąd zapisu zbioru COLOR.CFG;;Definicje kolorów nie zostały zapisane !"_cp);
      setColourRoles(before);
    }
  }
  ~ColourDialog() {
    ColourRoles roles = colourRoles();
    buildColourVariables(roles);
    console::setColor(colourVariables(roles).front().second);
  }
};

}  // namespace

// Alternates between the item menu and the picker until the menu is left without a choice.
// Unchanged colours end it at once; otherwise the save question decides, and Esc there returns to
// the menu. "Nie" skips the file but keeps the new colours in force in this process.
void KOLOR() {
  ColourDialog dialog;
  int last = 1;
  for (;;) {
    // Set again on each pass, because the last choice may have changed the normal colour the frame
    // is drawn with.
    console::setColor(C_S());
    RAMA0(eval::Value("USTAWIANIE KOLORÓW"_cp), eval::Value());
    AlertRequest q;
    q.text = "Wybierz";
    std::vector<eval::Value> items, help;
    for (int i = 0; i < 8; ++i) {
      items.emplace_back(dialogItem(i).label);
      help.emplace_back(dialogItem(i).help);
    }
    q.options = eval::Value::array(std::move(items));
    q.help = eval::Value::array(std::move(help));
    // Puts the menu bar back on the item last edited. The request holds a pointer to this local,
    // so it must live until alertBox returns.
    eval::Value selection(last);
    q.selection = &selection;
    int chosen = alertBox(q);
    if (chosen >= 1 && chosen <= 8) {
      last = chosen;
      dialog.pick(dialogItem(chosen - 1));
      continue;
    }
    if (!dialog.changed) return;
    int answer = ColourDialog::askToSave();
    if (answer == 0) continue;
    if (answer == 1) dialog.save();
    return;
  }
}

void RUNCOLORS(const std::string& cItem) {
  // Text that is not a number gives 0 and is refused before the dialog object exists, so nothing
  // is drawn or loaded. "5" opens the fifth item, which is role 6.
  int item = std::atoi(trim(cItem).c_str());
  if (item < 1 || item > 8) return;
  ColourDialog dialog;
  dialog.pick(dialogItem(item - 1));
  if (dialog.changed && ColourDialog::askToSave() == 1) dialog.save();
}

// ---------------------------------------------------------------------------
// The colour setters.

namespace {
std::string setTo(Colour c) { return console::setColor(colour(c)); }
}  // namespace

std::string KOLORS() { return setTo(Colour::S); }
std::string KOLOR1() { return setTo(Colour::One); }
std::string KOLORI() { return setTo(Colour::I); }
std::string KOLORR() { return setTo(Colour::R); }
std::string KOLORR1() { return setTo(Colour::R1); }
std::string KOLORUW() { return setTo(Colour::K); }
std::string KOLORPODP() { return setTo(Colour::H); }
// A second set of names for the same colours; only COLGETACTIVE, for I1, has no counterpart above.
std::string COLSTANDARD() { return setTo(Colour::S); }
std::string COLENHANCED() { return setTo(Colour::One); }
std::string COLGETINACTIVE() { return setTo(Colour::I); }
std::string COLGETACTIVE() { return setTo(Colour::I1); }
std::string COLMENUINACTIVE() { return setTo(Colour::R); }
std::string COLMENUACTIVE() { return setTo(Colour::R1); }
std::string COLCOMMENT() { return setTo(Colour::K); }
std::string COLHELP() { return setTo(Colour::H); }

namespace {
// Missing or wrongly typed arguments become 0 or an empty text, so a call without arguments opens
// the picker at the top left corner, starting on "W/N". Blinking cannot be passed by name.
eval::Value myColourByName(eval::Args& a) {
  auto num = [&](std::size_t i) { return a.has(i) && a[i].isNumber() ? static_cast<int>(a[i].number()) : 0; };
  auto txt = [&](std::size_t i) { return a.has(i) && a[i].isText() ? a[i].text() : std::string(); };
  return eval::Value(MYCOLOR(num(0), num(1), txt(2), txt(3)));
}
eval::Value runColoursByName(eval::Args& a) {
  RUNCOLORS(a.has(0) && a[0].isText() ? a[0].text() : std::string());
  return eval::Value();
}
eval::Value kolorByName(eval::Args&) {
  KOLOR();
  return eval::Value();
}

// The names under which the evaluator finds these functions; a new setter needs its own row to be
// callable from an expression.
constexpr eval::FnRow kColourFunctions[] = {
    {"UST_KOLORC", eval::typed<&UST_KOLORC>},
    {"COLORGET", eval::typed<&COLORGET>},
    {"KOLOR", &kolorByName},
    {"RUNCOLORS", &runColoursByName},
    {"MYCOLOR", &myColourByName},
    {"KOLORS", eval::typed<&KOLORS>},
    {"KOLOR1", eval::typed<&KOLOR1>},
    {"KOLORI", eval::typed<&KOLORI>},
    {"KOLORR", eval::typed<&KOLORR>},
    {"KOLORR1", eval::typed<&KOLORR1>},
    {"KOLORUW", eval::typed<&KOLORUW>},
    {"KOLORPODP", eval::typed<&KOLORPODP>},
    {"COLSTANDARD", eval::typed<&COLSTANDARD>},
    {"COLENHANCED", eval::typed<&COLENHANCED>},
    {"COLGETINACTIVE", eval::typed<&COLGETINACTIVE>},
    {"COLGETACTIVE", eval::typed<&COLGETACTIVE>},
    {"COLMENUINACTIVE", eval::typed<&COLMENUINACTIVE>},
    {"COLMENUACTIVE", eval::typed<&COLMENUACTIVE>},
    {"COLCOMMENT", eval::typed<&COLCOMMENT>},
    {"COLHELP", eval::typed<&COLHELP>},
};
}  // namespace

void registerColourFunctions() { eval::registerFunctions(kColourFunctions); }

}  // namespace zux::ui
