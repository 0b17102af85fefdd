/*
 * Runs a text-screen window in which the user edits one set of report choices. Its main loop
 * starts from the defaults or the prefix's unnamed standard, then hands each choice on the bar
 * menu to a method that changes the shared choices and redraws the parts concerned. The pick list
 * and the value entry are modal helpers: the list returns a 1-based position, with 0 for nothing
 * chosen, and the entry returns no value on Esc. "Wykonaj" saves the choices under the empty name,
 * clears KONIEC and applies them to the table; leaving sets KONIEC and applies nothing.
 */
#include "output/options_window.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "data/by_name.hpp"
#include "output/options.hpp"
#include "output/prnsetup.hpp"
#include "output/printers.hpp"
#include "output/textout.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/picture.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/menu.hpp"
#include "ui/support.hpp"

namespace zux::output {

namespace {
// Built on the first call, so a library may install its service during start-up whatever the order
// of static initialisation. Until then both functions are empty, and calling an empty
// std::function throws; callers therefore test them first.
PrintCurrencyService& currencyService() {
  static PrintCurrencyService service;
  return service;
}
}  // namespace

void setPrintCurrencyService(PrintCurrencyService service) { currencyService() = std::move(service); }
// Choosing a currency needs both functions: one to list the currencies, the other to read and set
// the current one.
bool printCurrencyServiceInstalled() { return currencyService().list && currencyService().printCurrency; }

using namespace zux::literals;
namespace con = zux::console;
using eval::Args;
using eval::Value;

namespace {

// The layout: the conditions' box on the left, the panels on the right, the
// keys of the editor on the row above the messages.
constexpr int kTop = 3;
// On an 80-column screen the right box has its borders in columns 58 and 79, which leaves 59 to 78
// inside: exactly kPanelWidth places from kPanelCol.
constexpr int kLeftBoxRight = 57;
constexpr int kPanelCol = 59;
constexpr int kPanelWidth = 20;
constexpr int kLabelWidth = 12;
// Follows from conditionLine and must change with it: border in column 0, cursor mark in 1,
// opening brackets in 2-3, label in 4-15, relation in 16-17, so the value starts in 18.
constexpr int kValueCol = 18;       // where a condition's value starts (and is entered)
constexpr int kValueLastCol = 38;   // the last column a value's entry may reach
// The value takes columns 18-51, the closing brackets 52-53, a blank 54 and the connector 55,
// which still fits inside the border at 57.
constexpr int kShownValue = 34;     // a condition's value is cut to this when shown
// With maxRow() at 24 the bottom border is on row 21. The 15 editable conditions take rows 4 to 18
// and the case line row 20, so a shorter screen would make them collide.
int boxBottom() { return con::maxRow() - 3; }
int keyRow() { return con::maxRow() - 1; }
int conditionRow(std::size_t i) { return kTop + 1 + int(i); }

// The listing's arrays are separate variables and may differ in length; an index past the end
// gives an empty text instead of a read outside the vector.
std::string textAt(const std::vector<Value>& a, std::size_t i) {
  return i < a.size() ? valueText(a[i]) : std::string();
}

bool isText(char type) { return type == 'C' || type == 'M'; }

// Padded to the full screen width so that a shorter line wipes the longer one before it; an empty
// text clears the row.
void keyLine(const std::string& keys) {
  ui::put(keyRow(), 0, text::padRight(" " + keys, con::maxCol() + 1), ui::C_S());
}

// ---------------------------------------------------------------------------
// A pick list in a box: Up, Down, PgUp, PgDn, Home, End move, Enter chooses,
// Esc leaves (0). `moved` is told of every highlighted position; `key` gets the
// other keys with the position and may change the items (true: draw again).
struct ListHooks {
  std::function<void(int)> moved;
  std::function<bool(int key, int& pos)> key;
};

// Returns the 1-based position chosen, or 0 after Esc, for an empty list, or when the `key` hook
// has removed the last item. The box keeps the size it opened with, so items removed meanwhile
// leave blank rows. The caller's vector is used directly, and the hook's changes show on the next
// pass.
int pickList(int top, int left, std::vector<std::string>& items, int start, const ListHooks& hooks = {}) {
  if (items.empty()) return 0;
  int width = 0;
  for (const std::string& s : items) width = std::max(width, int(s.size()));
  const int lastRow = con::maxRow() - 2;
  // Leaves room for both borders: with maxRow() at 24, lastRow is 22 and at most 21 items show.
  // Ten items may start no lower than row 11, which puts the bottom border on row 22.
  int height = std::min(int(items.size()), lastRow - 1);
  top = std::clamp(top, 0, lastRow - height - 1);
  left = std::clamp(left, 0, std::max(0, con::maxCol() - width - 1));
  const int bottom = top + height + 1, right = left + width + 1;
  std::string saved = con::saveScreen(top, left, bottom, right);
  int pos = std::clamp(start, 1, int(items.size())), first = 1;
  int chosen = 0;
  for (;;) {
    // Counted again on each pass, as the `key` hook may have shortened the list.
    int n = int(items.size());
    if (n == 0) break;
    // The keys below move the position without checking it; this stops it at either end and also
    // corrects it after a removal.
    pos = std::clamp(pos, 1, n);
    // Scrolls just far enough to keep the position visible. With height 5, first 1 and position 8
    // the range is 4 to 8, so first becomes 4 and items 4 to 8 show; moving up to 3 then makes
    // first 3.
    first = std::clamp(first, std::max(1, pos - height + 1), pos);
    con::dispBegin();
    con::boxSingle(top, left, bottom, right, ui::C_S());
    for (int r = 0; r < height; ++r) {
      int i = first + r;
      std::string s = text::padRight(i <= n ? items[std::size_t(i - 1)] : "", width);
      ui::putSlot(top + 1 + r, left + 1, s, ui::C_S(), i == pos ? 1 : 0);
    }
    con::dispEnd();
    // Called before waiting for a key, so that a side panel already matches the highlighted item,
    // the starting one included.
    if (hooks.moved) hooks.moved(pos);
    int k = con::inkeyWait(0);
    if (k == con::K_ENTER) {
      chosen = pos;
      break;
    }
    if (k == con::K_ESC) break;
    switch (k) {
      case con::K_UP: --pos; break;
      case con::K_DOWN: ++pos; break;
      case con::K_PGUP: pos -= height; break;
      case con::K_PGDN: pos += height; break;
      case con::K_HOME: pos = 1; break;
      case con::K_END: pos = n; break;
      default:
        if (hooks.key) hooks.key(k, pos);
    }
  }
  // Must name the same rectangle as the save above; top and left were clamped before it and do not
  // change afterwards.
  con::restScreen(top, left, bottom, right, saved);
  return chosen;
}

// ---------------------------------------------------------------------------

class Window {
 public:
  // Reads T and the listing's fields once, so the listing's variables must be set and its table
  // current before the window is built. The output counts as printed only when T is the text "D".
  Window(std::string prefix, std::string master) : prefix_(std::move(prefix)), master_(std::move(master)) {
    std::optional<Value> t = eval::varValue("T");
    printer_ = t && t->isText() && t->text() == "D";
    fields_ = listingFields();
  }

  void run();

 private:
  // Choices and standards.
  std::string fileOf(const std::string& name) const { return prefix_ + name + ".DEW"; }
  // Goes back to the defaults and forgets the standard's file, so the panel does not name a
  // standard whose choices are no longer shown.
  void resetChoices() {
    choices_ = defaultChoices();
    standard_.clear();
  }
  void load(const std::string& file);
  bool save(const std::string& name);
  void chooseStandard();
  void chooseOrder();
  void chooseType();
  void saveAs();
  void chooseCurrency();

  // The screen.
  void drawFrame();
  void drawConditions(int cursor = -1);
  void drawCaseLine();
  void drawPanel(int i, const std::string& label, const std::string& value);
  void drawPanels();
  std::string typeName() const;
  std::string printCurrency() const;

  // The condition editor.
  void editConditions();
  bool editCondition(std::size_t i);
  std::optional<Value> enterValue(int row, const FilterField& f, const std::string& relation, Value start);
  std::string conditionLine(const Condition& c) const;

  std::string prefix_, master_;
  bool printer_ = false;
  std::vector<FilterField> fields_;
  ReportChoices choices_;
  std::string standard_;  // the current standard's file, "" for none
};

// ---------------------------------------------------------------------------
// Standards.

void Window::load(const std::string& file) {
  ui::KOMENT("Wczytywanie zbioru " + file + "...");
  std::optional<ReportChoices> c = loadStandard(file, fields_);
  // A standard the listing cannot take (its filter no longer fits the fields, or
  // its type is not among the listing's) gives way to the defaults.
  if (c) {
    choices_ = *c;
    standard_ = file;
  } else {
    resetChoices();
  }
  ui::KOMENT("");
}

// Returns true only when the file was written. On failure the user is told and standard_ keeps its
// former value; the removal of older spellings is not reached either, so they survive a failed
// save.
bool Window::save(const std::string& name) {
  ui::KOMENT("Zapisywanie zbioru...");
  std::string file = fileOf(name);
  bool ok = saveStandard(file, choices_, fields_);
  ui::KOMENT("");
  if (!ok) {
    ui::alert("Nie można zapisać zbioru "_cp + file + ".");
    return false;
  }
  // The same standard written before under another case of its name goes once
  // the new one is safely written.
  for (const std::string& old : os::listNoCase("", file))
    if (old != file) std::filesystem::remove(old);
  standard_ = file;
  return true;
}

// Position 1 is the reset entry and the standards follow from 2. Choosing a standard replaces all
// the choices at once; Esc changes nothing.
void Window::chooseStandard() {
  ui::KOMENT("Wczytywanie zdefiniowanych standardów..."_cp);
  std::vector<std::string> names = standardNames(prefix_);
  std::vector<std::string> items = {"Zerowanie warunków"_cp};
  items.insert(items.end(), names.begin(), names.end());
  ui::KOMENT("");
  ListHooks hooks;
  hooks.key = [&](int key, int& pos) {
    // Position 1 is the reset entry and has no file to delete. Keeping it also means this list
    // cannot become empty.
    if (key != con::K_DEL || pos <= 1) return false;
    if (ui::alert("Kasować?"_cp, {"TAK", "NIE"}) != 1) return true;
    // Deletes the name in whichever letter case it is stored. When it is the current standard,
    // only the link to the file is dropped; the choices on the screen stay.
    for (const std::string& f : os::listNoCase("", fileOf(items[std::size_t(pos - 1)]))) {
      std::filesystem::remove(f);
      if (f == standard_) standard_.clear();
    }
    // The position is 1-based, hence the minus one. It is left as it is and then points at the
    // next name; pickList pulls it back if the last one was removed.
    items.erase(items.begin() + pos - 1);
    return true;
  };
  int chosen = pickList(kTop + 2, 20, items, 1, hooks);
  if (chosen == 1) {
    resetChoices();
  } else if (chosen > 1) {
    std::string file = fileOf(items[std::size_t(chosen - 1)]);
    std::vector<std::string> found = os::listNoCase("", file);
    // Loads the file under the spelling found on disk, so standard_ later equals the real name
    // when a deletion compares the two.
    load(found.empty() ? file : found.front());
  }
}

// The order is a 1-based position in TSORT. Esc or an empty array gives 0 and leaves the present
// order.
void Window::chooseOrder() {
  std::vector<std::string> items;
  for (const Value& v : listingArray("TSORT")) items.push_back(valueText(v));
  int chosen = pickList(kTop + 2, 30, items, choices_.order);
  if (chosen > 0) choices_.order = chosen;
}

// TTYP (codes), TOPTYP (shown texts) and TINF (descriptions) run in parallel: one position selects
// from all three. The choice stores the code, not the text.
void Window::chooseType() {
  std::vector<Value> codes = listingArray("TTYP"), infos = listingArray("TINF");
  std::vector<std::string> items;
  for (const Value& v : listingArray("TOPTYP")) items.push_back(valueText(v));
  int start = 1;
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (valueText(codes[i]) == choices_.type) start = int(i) + 1;
  const int left = 20, width = 23;
  int infoLeft = left + 3;
  // Puts the description box one column clear of the list: with a longest text of 18 the list's
  // border is in column 39 and the description starts in 41. The limit below keeps the box on the
  // screen, even if the two then overlap.
  for (const std::string& s : items) infoLeft = std::max(infoLeft, left + int(s.size()) + 3);
  infoLeft = std::min(infoLeft, con::maxCol() - width - 1);
  const int infoTop = kTop + 2, infoBottom = boxBottom();
  // Saved before pickList saves its own area and restored after it, so that overlapping boxes come
  // off in the reverse order.
  std::string saved = con::saveScreen(infoTop, infoLeft, infoBottom, infoLeft + width + 1);
  ListHooks hooks;
  hooks.moved = [&](int pos) {
    con::dispBegin();
    con::scroll(infoTop, infoLeft, infoBottom, infoLeft + width + 1);
    con::boxSingle(infoTop, infoLeft, infoBottom, infoLeft + width + 1, ui::C_S());
    std::vector<std::string> lines = ui::splitMessage(textAt(infos, std::size_t(pos - 1)), width);
    // Lines that would reach the bottom border are dropped.
    for (std::size_t i = 0; i < lines.size() && infoTop + 1 + int(i) < infoBottom; ++i)
      ui::put(infoTop + 1 + int(i), infoLeft + 1, lines[i], ui::C_S());
    con::dispEnd();
  };
  int chosen = pickList(infoTop, left, items, start, hooks);
  con::restScreen(infoTop, infoLeft, infoBottom, infoLeft + width + 1, saved);
  // The list was built from TOPTYP, so a position without a code in TTYP is ignored.
  if (chosen > 0 && std::size_t(chosen) <= codes.size()) choices_.type = valueText(codes[std::size_t(chosen - 1)]);
}

// Offers the current standard's name for editing and saves under the name entered. Esc saves
// nothing; an empty name writes the unnamed standard, the one run() loads on opening.
void Window::saveAs() {
  const int row = kTop + 5, col = 14;
  std::string saved = con::saveScreen(row - 1, col - 1, row + 3, col + 33);
  con::scroll(row - 1, col - 1, row + 3, col + 33);
  con::boxSingle(row - 1, col - 1, row + 3, col + 33, ui::C_S());
  ui::put(row, col + 1, "Wprowadź nową nazwę zbioru"_cp, ui::C_S());
  ui::put(row + 2, col + 1, prefix_, ui::C_S());
  std::string current;
  // Cuts the prefix and the four characters of ".DEW": with prefix "AB", "ABTEST.DEW" gives
  // "TEST". "AB.DEW" is not longer than prefix plus four, so the name offered is empty.
  if (standard_.size() > prefix_.size() + 4) current = standard_.substr(prefix_.size(), standard_.size() - prefix_.size() - 4);
  // Padded to six places to match the entry's picture. The value is shared with the block, which
  // writes the typed text into it, so it can be read here after the entry ends.
  auto name = std::make_shared<Value>(Value(text::padRight(eval::upper(current), 6)));
  auto block = eval::makeBlock([name](Args& a) {
    if (a.size() > 0) *name = a[0];
    return *name;
  });
  auto g = ui::GETNEW(row + 2, col + 1 + int(prefix_.size()), block, "NAZWA", "@! NNNNNN");
  ui::GETCARGOPREPARE(g, "_WO_ZBIOR");
  ui::READMODAL({g});
  // Taken straight after the entry, before a message from save() can read another key.
  bool escaped = con::lastKey() == con::K_ESC;
  con::restScreen(row - 1, col - 1, row + 3, col + 33, saved);
  if (!escaped) save(text::trim(name->isText() ? name->text() : std::string()));
}

void Window::chooseCurrency() {
  if (!currencyService().list || !currencyService().printCurrency) return;
  const auto [texts, codes] = currencyService().list(printCurrency());
  // A position in the texts is used to pick a code, so lists of different length cannot be used.
  if (texts.empty() || codes.size() != texts.size()) return;
  int start = 1;
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (text::trim(codes[i]) == text::trim(printCurrency())) start = int(i) + 1;
  int chosen = ui::alertChoice("Wybierz walutę wydruku:"_cp, texts, start);
  // The service itself keeps the new currency; it is not part of the choices and is not saved with
  // a standard here.
  if (chosen > 0 && std::size_t(chosen) <= codes.size()) currencyService().printCurrency(codes[std::size_t(chosen - 1)]);
}

// ---------------------------------------------------------------------------
// The screen.

std::string Window::typeName() const {
  std::vector<Value> codes = listingArray("TTYP"), names = listingArray("TOPTYP");
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (valueText(codes[i]) == choices_.type) return eval::upper(textAt(names, i));
  return std::string();
}

// Passing no value reads the currency without changing it; without a service the panel stays
// blank.
std::string Window::printCurrency() const {
  return currencyService().printCurrency ? currencyService().printCurrency(std::nullopt) : std::string();
}

// Starts at kTop so that the menu bar on the row above stays, and ends at the key row, leaving the
// message row alone.
void Window::drawFrame() {
  con::dispBegin();
  con::scroll(kTop, 0, con::maxRow() - 1, con::maxCol());
  con::boxSingle(kTop, 0, boxBottom(), kLeftBoxRight, ui::C_S());
  ui::put(kTop, (kLeftBoxRight - 9) / 2, " F I L T R ", ui::C_S());
  con::boxSingle(kTop, kLeftBoxRight + 1, boxBottom(), con::maxCol(), ui::C_S());
  con::dispEnd();
  drawConditions();
  drawCaseLine();
  drawPanels();
}

// One row of the conditions' box in fixed columns, which the entry of a value relies on
// (kValueCol). A field number outside the listing's fields gives an empty row rather than a bad
// index.
std::string Window::conditionLine(const Condition& c) const {
  if (c.field < 1 || std::size_t(c.field) > fields_.size()) return std::string();
  const FilterField& f = fields_[std::size_t(c.field - 1)];
  std::string value = shownValue(c, f);
  return text::padRight(std::string(std::size_t(c.open), '('), 2) + text::padRight(f.label, kLabelWidth) +
         text::padRight(c.relation, 2) + text::padRight(value, kShownValue) +
         text::padRight(std::string(std::size_t(c.close), ')'), 2) + " " + std::string(1, c.connector);
}

// Rewrites every editable row, blank ones too, so a deleted condition leaves no trace. The default
// cursor of -1 matches no row and so draws no mark.
void Window::drawConditions(int cursor) {
  con::dispBegin();
  for (std::size_t i = 0; i < std::size_t(kEditableConditions); ++i) {
    std::string line = i < choices_.conditions.size() ? conditionLine(choices_.conditions[i]) : std::string();
    std::string mark = int(i) == cursor ? ">" : " ";
    ui::put(conditionRow(i), 1, text::padRight(mark + line, kLeftBoxRight - 1), ui::C_S());
  }
  con::dispEnd();
}

void Window::drawCaseLine() {
  std::string box = choices_.caseSensitive ? "[X]" : "[ ]";
  ui::put(boxBottom() - 1, 2, box + " rozróżnianie wielkich i małych liter"_cp, ui::C_S());
}

// Each panel takes two rows, label above value: panel 0 is on rows 4 and 5, panel 5 on rows 14 and
// 15. Padding removes a longer earlier value.
void Window::drawPanel(int i, const std::string& label, const std::string& value) {
  int row = kTop + 1 + 2 * i;
  ui::put(row, kPanelCol, text::padRight(label, kPanelWidth), ui::C_S());
  ui::put(row + 1, kPanelCol, text::padRight(value, kPanelWidth), ui::C_S());
}

// Panel 4 depends on the destination: the printer definition's name for print, the summary flag
// for the screen. Entry 7 of the bar switches in the same way.
void Window::drawPanels() {
  std::vector<Value> orders = listingArray("TSORT");
  drawPanel(0, "Skierowanie: ", printer_ ? "DRUKARKA" : "EKRAN");
  drawPanel(1, "Standard: ", standard_);
  drawPanel(2, "Typ: ", typeName());
  drawPanel(3, "Uporządk.wg.: "_cp,
            choices_.order >= 1 ? textAt(orders, std::size_t(choices_.order - 1)) : std::string());
  if (printer_) drawPanel(4, "Zbiór: "_cp, currentDefinition().name);
  else drawPanel(4, "Podsumowanie: ", choices_.summary ? "TAK" : "NIE");
  drawPanel(5, "Waluta: ", printCurrency());
}

// ---------------------------------------------------------------------------
// The condition editor.

std::vector<std::string> relationItems() {
  // The first two characters of each item are the relation as stored, blank included;
  // editCondition cuts them out with substr(0, 2), so a changed text must keep them.
  return {"=  równe  "_cp, "#  nierówne      "_cp, ">  większe    "_cp, "<  mniejsze   "_cp, ">= większe równe         "_cp,
          "<= mniejsze równe        "_cp};
}

int monthOf(eval::Date d) {
  int y = 0, m = 0, day = 0;
  eval::splitDate(d, y, m, day);
  return m;
}

// Lets the user type a value in place on the condition's row, with a picture derived from the
// field. Returns nullopt on Esc, otherwise the value, its text trimmed. The month relation on a
// date asks for a number instead of a date.
std::optional<Value> Window::enterValue(int row, const FilterField& f, const std::string& relation, Value start) {
  const bool month = relation == "$ " && f.type == 'D';
  const int room = kValueLastCol - kValueCol + 1;
  bool failed = false;
  // The field's width is taken from its value in the current record, formatted by its picture when
  // it has one. Memos get a fixed 50 places, since their content says nothing about a sensible
  // width.
  Value current = eval::guarded([&] { return eval::evaluate(f.name); }, &failed);
  int length = f.type == 'M' ? 50 : int((f.picture.empty() ? valueText(current) : eval::transform(current, f.picture)).size());
  std::string picture;
  if (month) {
    picture = "99";
  } else if (f.type == 'D') {
    picture = "99.99.99";
  } else if (isText(f.type)) {
    con::Picture p = con::parsePicture(f.picture);
    // A text wider than the 21 columns available (18 to 38) scrolls sideways under an @S picture.
    // The field's own S is removed in favour of this width, and a mask made only of "!" survives
    // as the function "!": 30 of them become "@S21!".
    if (length > room) {
      std::string functions = p.functions;
      functions.erase(std::remove(functions.begin(), functions.end(), 'S'), functions.end());
      if (!p.mask.empty() && p.mask.find_first_not_of('!') == std::string::npos) functions += '!';
      picture = "@S" + std::to_string(room) + functions;
    } else {
      // With no picture, a text 10 long gets ten X.
      picture = f.picture.empty() ? std::string(std::size_t(std::max(1, length)), 'X') : f.picture;
    }
    // The padding gives the entry the field's full length, so more can be typed than the starting
    // text holds; it is trimmed off again at the end.
    if (start.isText()) start = Value(text::padRight(start.text(), std::max(1, length)));
  } else {
    // Between 1 and 21 nines: a length of 5 gives "99999", and a longer one stops at the room on
    // the row.
    picture = f.picture.empty() ? std::string(std::size_t(std::clamp(length, 1, room)), '9') : f.picture;
  }
  keyLine("Strzałki Home End Del Backsp Ins ^Y ^U PgUp PgDn Enter Esc"_cp);
  ui::KOMENT("Wprowadź zawartość pola i zatwierdź klawiszem Enter."_cp);
  auto cell = std::make_shared<Value>(start);
  // Called with an argument the block stores it, called without one it returns the value. The
  // shared cell lets this function read the result once the entry is over.
  auto block = eval::makeBlock([cell](Args& a) {
    if (a.size() > 0) *cell = a[0];
    return *cell;
  });
  auto g = ui::GETNEW(row, kValueCol, block, "WARTOSC", picture);
  ui::GETCARGOPREPARE(g, "_WO_WARUNE");
  ui::READMODAL({g});
  ui::KOMENT("");
  if (con::lastKey() == con::K_ESC) return std::nullopt;
  Value v = *cell;
  if (v.isText()) v = Value(text::trim(v.text()));
  return v;
}

// Asks in turn for field, relation and value, working on a copy that goes into the list only at
// the end; each early return leaves the list untouched. An index at or past the end adds a new
// condition. Returns whether one was stored.
bool Window::editCondition(std::size_t i) {
  std::vector<Condition>& conds = choices_.conditions;
  const bool isNew = i >= conds.size();
  Condition c = isNew ? Condition{} : conds[i];
  const int row = conditionRow(i);
  keyLine("Strzałki Enter  Esc "_cp);
  ui::KOMENT("Wybierz właściwą pozycję i zatwierdź klawiszem Enter."_cp);

  std::vector<std::string> labels;
  for (const FilterField& f : fields_) labels.push_back(f.label);
  int field = pickList(row + 1, 4, labels, isNew ? 1 : c.field);
  // Esc here abandons a new condition, but for an existing one it keeps the field and goes on to
  // the relation.
  if (field == 0) {
    if (isNew) return false;
    field = c.field;
  }
  if (field < 1 || std::size_t(field) > fields_.size()) return false;
  const FilterField& f = fields_[std::size_t(field - 1)];

  std::vector<std::string> relations = relationItems();
  // "$ " has two meanings: contained text for text and memo fields, equal month for dates. Numbers
  // do not offer it.
  if (isText(f.type)) relations.push_back("$  zawiera ");
  else if (f.type == 'D') relations.push_back("$  miesiąc równy"_cp);
  int start = 1;
  for (std::size_t k = 0; k < relations.size(); ++k)
    if (relations[k].substr(0, 2) == c.relation) start = int(k) + 1;
  int chosen = pickList(row + 1, 4 + kLabelWidth, relations, start);
  std::string relation;
  if (chosen == 0) {
    if (isNew) return false;
    relation = c.relation;
    // A relation the new field does not take (a "contains" on a number) is not kept.
    if (std::none_of(relations.begin(), relations.end(), [&](const std::string& r) { return r.substr(0, 2) == relation; }))
      return false;
  } else {
    relation = relations[std::size_t(chosen - 1)].substr(0, 2);
  }

  const bool month = relation == "$ " && f.type == 'D';
  Value value = c.value;
  // A value of the former field could have the wrong type, so another field starts from the empty
  // value of its own type, or 0 for a month.
  if (field != c.field) {
    value = month ? Value(0) : f.type == 'N' ? Value(0) : f.type == 'D' ? Value(eval::Date()) : Value(std::string());
  } else if (f.type == 'D') {
    // The same date field with a changed relation: a date in March becomes 3 for the month
    // relation. The way back starts from an empty date, as a month alone does not make one.
    if (month && value.isDate()) value = Value(monthOf(value.date()));
    else if (!month && !value.isDate()) value = Value(eval::Date());
  }
  std::optional<Value> entered = enterValue(row, f, relation, value);
  // Esc leaves a new row out and an existing one as it was.
  if (!entered) return false;
  // Only these three parts are replaced; the brackets and the connector of an existing condition
  // stay.
  c.field = field;
  c.relation = relation;
  c.value = *entered;
  if (isNew) conds.push_back(c);
  else conds[i] = c;
  return true;
}

// Works directly on the window's conditions. End accepts them once they pass the checks, or at
// once when there are none; Esc puts back the copy taken here. The copy holds the conditions
// alone, so the case switch made with F2 is not undone.
void Window::editConditions() {
  std::vector<Condition>& conds = choices_.conditions;
  const std::vector<Condition> copy = conds;
  std::size_t cursor = 0;
  auto hints = [] {
    keyLine("F2 Strzałki ( ) 9 0 & + F6 End  Esc "_cp);
    ui::KOMENT("Strzałki pionowe-wybór pozycji. Strzałka w prawo-aktualizacja. F2-rozróżnianie"_cp);
  };
  auto edit = [&] {
    // The cursor may stand on the free row after the last condition, where editing adds one, but
    // not beyond kEditableConditions.
    if (cursor < conds.size() || conds.size() < std::size_t(kEditableConditions)) editCondition(cursor);
    drawConditions(int(cursor));
    // The editing steps replace the key line and the message, so both are shown again.
    hints();
  };
  drawConditions(0);
  hints();
  if (conds.empty()) edit();
  for (;;) {
    drawConditions(int(cursor));
    int k = con::inkeyWait(0);
    bool onCondition = cursor < conds.size();
    // Points into the vector and is taken afresh on each pass, because adding or deleting a
    // condition invalidates it.
    Condition* c = onCondition ? &conds[cursor] : nullptr;
    switch (k) {
      case con::K_F2:
        choices_.caseSensitive = !choices_.caseSensitive;
        drawCaseLine();
        break;
      case con::K_UP:
        if (cursor > 0) --cursor;
        break;
      case con::K_DOWN:
        // Goes at most one row past the last condition: with 3 conditions the cursor ranges over 0
        // to 3, with 15 it stops at 14.
        if (cursor + 1 < std::size_t(kEditableConditions) && cursor < conds.size()) ++cursor;
        break;
      case con::K_RIGHT:
        edit();
        break;
      case con::K_DEL:
        // The cursor need not move: it then stands on the following condition or on the free row.
        if (onCondition) conds.erase(conds.begin() + std::ptrdiff_t(cursor));
        break;
      case con::K_ESC:
        conds = copy;
        return;
      case con::K_END: {
        if (conds.empty()) return;
        // The checks alter what they are given, cancelling brackets and filling in connectors, so
        // they run on a copy. The result is taken over only when both pass; otherwise the user
        // goes on editing the conditions as typed.
        std::vector<Condition> checked = conds;
        if (!checkBrackets(checked)) {
          std::string answer;
          ui::UWAGA("Błędne ustawienie nawiasów !!"_cp, true, answer);
        } else if (!checkRelations(checked)) {
          std::string answer;
          ui::UWAGA("Błędnie zdefiniowane relacje !"_cp, true, answer);
        } else {
          conds = checked;
          return;
        }
        hints();
        break;
      }
      case con::K_F6: {
        if (!c) break;
        std::vector<std::string> items = {"& łączone przez I"_cp, "U łączone przez LUB"_cp,
                                          "( Lewy nawias", "  Kasowanie lewego nawiasu",
                                          ") Prawy nawias", "  Kasowanie prawego nawiasu"};
        // In the order of the items above: choice 2 becomes '+' and choice 4 becomes '9'. The key
        // then falls through to the code that handles typed ones, so menu and keyboard act alike.
        static const int kAsKey[] = {'&', '+', '(', '9', ')', '0'};
        int chosen = pickList(conditionRow(cursor) + 1, 20, items, 1);
        if (chosen > 0) k = kAsKey[chosen - 1];
        else break;
        [[fallthrough]];
      }
      default:
        // On the free row there is no condition to change.
        if (!c) break;
        switch (k) {
          // Brackets stay between 0 and 2, the two columns conditionLine gives them. The '+' key
          // is stored as 'U', the mark for "or".
          case '(': c->open = std::min(2, c->open + 1); break;
          case '9': c->open = std::max(0, c->open - 1); break;
          case ')': c->close = std::min(2, c->close + 1); break;
          case '0': c->close = std::max(0, c->close - 1); break;
          case '&': c->connector = '&'; break;
          case '+': c->connector = 'U'; break;
          default: break;
        }
    }
  }
}

// ---------------------------------------------------------------------------

void Window::run() {
  resetChoices();
  // The unnamed standard, "<prefix>.DEW", is what "Wykonaj" writes, so the window opens with the
  // choices of the last run when that save succeeded. Without the file the defaults set above
  // remain.
  if (!os::listNoCase("", fileOf("")).empty()) load(os::listNoCase("", fileOf("")).front());
  drawFrame();
  const int barRow = kTop - 1;
  int pos = 1;
  for (;;) {
    // Built again on each pass because both vectors are moved into the call. Their order must
    // agree with each other and with the case numbers below.
    std::vector<Value> items = {Value("Wykonaj"), Value("Standard"), Value("Filtr"), Value("Uporządkowanie"_cp),
                                Value("Typ"), Value("Zapis"), Value(printer_ ? "Parametry" : "Podsumowanie"),
                                Value("Waluta"), Value("Rezygnacja")};
    std::vector<Value> help = {Value("_WO_WYKONA"), Value("_WO_STANDA"), Value("_WO_FILTR"),
                               Value("_WO_PORZĄD"_cp), Value("_WO_TYP"), Value("_WO_ZAPIS"),
                               Value(printer_ ? "_WO_PARAME" : "_WO_PODSUM"), Value("_WO_WALUTA"),
                               Value("_WO_REZYGN")};
    // The result goes back in as the starting position, so the bar returns to the entry just used.
    pos = ui::HACHOICE(barRow, 1, 1, Value::array(std::move(items)), {}, pos, Value::array(std::move(help)));
    switch (pos) {
      case 1:
        // A default standard that cannot be written is said; the run goes on.
        save("");
        eval::varSet("KONIEC", Value(false));
        applyChoices(choices_, fields_, master_);
        // A screen listing gets an empty framed area in place of the window; a printed one leaves
        // the screen as it is.
        if (!printer_) {
          con::scroll(kTop, 0, con::maxRow() - 1, con::maxCol());
          con::boxSingle(kTop, 0, con::maxRow() - 1, con::maxCol(), ui::C_S());
        }
        return;
      case 2:
        chooseStandard();
        // A standard brings its own conditions, case switch, type and order, so all three parts
        // are drawn again.
        drawConditions();
        drawCaseLine();
        drawPanels();
        break;
      case 3:
        editConditions();
        drawConditions();
        drawCaseLine();
        keyLine("");
        ui::KOMENT("");
        break;
      case 4:
        chooseOrder();
        drawPanels();
        break;
      case 5:
        chooseType();
        drawPanels();
        break;
      case 6:
        saveAs();
        drawPanels();
        break;
      case 7:
        if (printer_) {
          PRNSETCONFIG();
        } else {
          choices_.summary = !choices_.summary;
        }
        drawPanels();
        break;
      case 8:
        chooseCurrency();
        drawPanels();
        break;
      default:
        // Entry 9 and any result not listed above end here: the choices are neither saved nor
        // applied, and KONIEC tells the listing not to run. Standards already saved or deleted and
        // a currency already chosen stay as they are.
        eval::varSet("KONIEC", Value(true));
        return;
    }
  }
}

}  // namespace

// Each call builds a new window, so choices pass from one call to the next only through the
// standard files.
void OBWYDR(const std::string& prefix, const std::string& masterFilter) {
  Window w(prefix, masterFilter);
  w.run();
}

}  // namespace zux::output
