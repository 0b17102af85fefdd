/*
 * Keeps the list of printer definitions through a chain of text dialogs, suggests margins, and
 * prints the test page and test form. PRNSETCONFIG loads the list and runs definitionsDialog over
 * it until the user saves or escapes; a button there opens editParameters, which fills a Dialog
 * according to the printer type. The dialog callbacks write straight into a PrinterDef owned by
 * the caller, so that object must outlive the Dialog. Tests run through withDefinition, which
 * swaps the shared current definition, name and target under the output mutex and puts them back
 * afterwards.
 */
#include "output/prnsetup.hpp"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>

#include "output/dispatcher.hpp"
#include "output/files.hpp"
#include "output/fontconfig_loader.hpp"
#include "output/forms.hpp"
#include "output/pdf.hpp"
#include "output/services.hpp"
#include "output/sink.hpp"
#include "output/stdprn.hpp"
#include "output/textout.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/late_library.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/os/spool.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"

namespace zux::output {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

// ---------------------------------------------------------------------------
// Papers and character sets.

const std::vector<Paper>& papers() {
  // Sizes are kept in millimetres; entries given in inches are multiplied by this factor, so
  // LETTER is 215.9 by 279.4.
  constexpr double in = 25.4;
  // The numbers are what a definition stores, and they skip 48 and 49. From 50 on the position in
  // the vector no longer follows the number, so look a paper up with paperOf rather than by index.
  static const std::vector<Paper> p = {
      {1, "LETTER", 8.5 * in, 11 * in},
      {2, "LETTERSMALL", 8.5 * in, 11 * in},
      {3, "TABLOID", 11 * in, 17 * in},
      {4, "LEDGER", 17 * in, 11 * in},
      {5, "LEGAL", 8.5 * in, 14 * in},
      {6, "STATEMENT", 5.5 * in, 8.5 * in},
      {7, "EXECUTIVE", 7.25 * in, 10.5 * in},
      {8, "A3", 297, 420},
      {9, "A4", 210, 297},
      {10, "A4SMALL", 210, 297},
      {11, "A5", 148, 210},
      {12, "B4", 250, 354},
      {13, "B5", 182, 257},
      {14, "FOLIO", 8.5 * in, 13 * in},
      {15, "QUARTO", 215, 275},
      {16, "10X14", 10 * in, 14 * in},
      {17, "11X17", 11 * in, 17 * in},
      {18, "NOTE", 8.5 * in, 11 * in},
      {19, "ENV_9", 3.875 * in, 8.875 * in},
      {20, "ENV_10", 4.125 * in, 9.5 * in},
      {21, "ENV_11", 4.5 * in, 10.375 * in},
      {22, "ENV_12", 4.75 * in, 11 * in},
      {23, "ENV_14", 5 * in, 11.5 * in},
      {24, "CSHEET", 17 * in, 22 * in},
      {25, "DSHEET", 22 * in, 34 * in},
      {26, "ESHEET", 34 * in, 44 * in},
      {27, "ENV_DL", 110, 220},
      {28, "ENV_C5", 162, 229},
      {29, "ENV_C3", 324, 458},
      {30, "ENV_C4", 229, 324},
      {31, "ENV_C6", 114, 162},
      {32, "ENV_C65", 114, 229},
      {33, "ENV_B4", 250, 353},
      {34, "ENV_B5", 176, 250},
      {35, "ENV_B6", 176, 125},
      {36, "ENV_ITALY", 110, 230},
      {37, "ENV_MONARCH", 3.875 * in, 7.5 * in},
      {38, "ENV_PERSONAL", 3.625 * in, 6.5 * in},
      {39, "FANFOLD_US", 14.875 * in, 11 * in},
      {40, "FANFOLD_STD_GERMAN", 8.5 * in, 12 * in},
      {41, "FANFOLD_LGL_GERMAN", 8.5 * in, 13 * in},
      {42, "ISO_B4", 250, 353},
      {43, "JAPANESE_POSTCARD", 100, 148},
      {44, "9X11", 9 * in, 11 * in},
      {45, "10X11", 10 * in, 11 * in},
      {46, "15X11", 15 * in, 11 * in},
      {47, "ENV_INVITE", 220, 220},
      {50, "LETTER_EXTRA", 9.275 * in, 12 * in},
      {51, "LEGAL_EXTRA", 9.275 * in, 15 * in},
      {52, "TABLOID_EXTRA", 11.69 * in, 18 * in},
      {53, "A4_EXTRA", 236, 322},
      {54, "LETTER_TRANSVERSE", 8.275 * in, 11 * in},
      {55, "A4_TRANSVERSE", 210, 297},
      {56, "LETTER_EXTRA_TRANSVERSE", 9.275 * in, 12 * in},
      {57, "A_PLUS", 227, 356},
      {58, "B_PLUS", 305, 487},
      {59, "LETTER_PLUS", 8.5 * in, 12.69 * in},
      {60, "A4_PLUS", 210, 330},
      {61, "A5_TRANSVERSE", 148, 210},
      {62, "B5_TRANSVERSE", 182, 257},
      {63, "A3_EXTRA", 322, 445},
      {64, "A5_EXTRA", 174, 235},
      {65, "B5_EXTRA", 201, 276},
      {66, "A2", 420, 594},
      {67, "A3_TRANSVERSE", 297, 420},
      {68, "A3_EXTRA_TRANS", 322, 445},
  };
  return p;
}

const Paper& paperOf(int number) {
  for (const Paper& p : papers())
    if (p.number == number) return p;
  // An unknown number falls back to A4: index 8 is the ninth entry, the one numbered 9. Inserting
  // a row before it would silently change this default.
  return papers()[8];
}

const std::vector<CharSetName>& pageCharSets() {
  static const std::vector<CharSetName> s = {
      {"ANSI_CHARSET", 0},       {"DEFAULT_CHARSET", 1},     {"SYMBOL_CHARSET", 2},      {"MAC_CHARSET", 77},
      {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},   {"HANGUL_CHARSET", 129},    {"JOHAB_CHARSET", 130},
      {"GB2312_CHARSET", 134},   {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162},
      {"VIETNAMESE_CHARSET", 163}, {"HEBREW_CHARSET", 177},  {"ARABIC_CHARSET", 178},    {"BALTIC_CHARSET", 186},
      {"RUSSIAN_CHARSET", 204},  {"THAI_CHARSET", 222},      {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
  };
  return s;
}

const std::vector<CharSetName>& dotCharSets() {
  // These numbers mean something else than in pageCharSets: 255 is CP 852 here and OEM_CHARSET
  // there, and 2 is HTML here and SYMBOL_CHARSET there. A stored charSet can therefore be read
  // only together with the printer type.
  static const std::vector<CharSetName> s = {
      {"EASTEUROPE_CHARSET ", 238}, {"CP 852", 255}, {"MAZOVIA", 256}, {"BACKSPACE", 257}, {"HTML", 2}};
  return s;
}

namespace {

// The type picks the table the number is looked up in. A PDF definition gives twenty asterisks,
// and a number its table does not have gives seventeen, so the result is never empty.
std::string charSetName(const PrinterDef& d) {
  if (d.type == PRN_PDF) return std::string(20, '*');
  for (const CharSetName& c : d.type == PRN_DOT ? dotCharSets() : pageCharSets())
    if (c.number == d.charSet) return c.name;
  return std::string(17, '*');
}

// The language fontconfig covers a Windows character set with.
const char* languageOf(int charSet) {
  switch (charSet) {
    case 238: return "pl";
    case 204: return "ru";
    case 161: return "el";
    case 162: return "tr";
    case 163: return "vi";
    case 177: return "he";
    case 178: return "ar";
    case 186: return "lt";
    case 222: return "th";
    case 128: return "ja";
    case 129:
    case 130: return "ko";
    case 134: return "zh-cn";
    case 136: return "zh-tw";
    // No language for these two: printerFonts then leaves the language out of its search, and for
    // 255 it tests the box-drawing characters instead.
    case 2:
    case 255: return nullptr;
    // Sets without a case of their own, such as 0, 1 and 77, are searched as English.
    default: return "en";
  }
}

}  // namespace

// Lists the families of fixed-pitch fonts that cover the character set, sorted and without
// duplicates. `ok` is cleared first and set only once fontconfig has returned a font set, so an
// empty list with `ok` true means that nothing matched, not that the search failed.
std::vector<std::string> printerFonts(int charSet, bool* ok) {
  if (ok) *ok = false;
  // A configuration of its own is loaded for each call and destroyed at the end, so the objects
  // below have to be released on the way out, and a new early return would have to release them
  // too.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  if (const char* lang = languageOf(charSet)) {
    FcLangSet* ls = FcLangSetCreate();
    FcLangSetAdd(ls, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddLangSet(pattern, FC_LANG, ls);
    FcLangSetDestroy(ls);
  }
  // FcFontList fills in only the properties named here. FC_CHARSET has to stay in the set, or the
  // frame test below would find no character set and reject each font.
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, nullptr);
  FcFontSet* fs = FcFontList(config, pattern, os);
  std::set<std::string> names;
  if (fs) {
    for (int i = 0; i < fs->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
      if (charSet == 255) {
        // Forms draw their frames with the box-drawing characters.
        FcCharSet* cs = nullptr;
        // One single and one double line character (U+2500 and U+2551) stand in for the whole set
        // of frames; a font lacking either is left out.
        if (FcPatternGetCharSet(fs->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch || !FcCharSetHasChar(cs, 0x2500) ||
            !FcCharSetHasChar(cs, 0x2551))
          continue;
      }
      // The family text belongs to the font set. The std::string made here is a copy, which is why
      // the names remain usable after FcFontSetDestroy.
      names.insert(reinterpret_cast<const char*>(family));
    }
    FcFontSetDestroy(fs);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  if (ok) *ok = fs != nullptr;
  std::vector<std::string> out(names.begin(), names.end());
  // The names the definitions carry from Windows stand for Liberation Mono here.
  if (names.count("Liberation Mono")) {
    // The alias goes in front of the sorted names, so it is the first one offered. Which of the
    // two is used depends on whether the list is for form frames (255) or for another character
    // set.
    out.insert(out.begin(), charSet == 255 ? "Courier New" : "Courier New CE");
  }
  return out;
}

// ---------------------------------------------------------------------------
// The page.

PageFit measurePage(const PrinterDef& d) {
  PageFit f;
  const Paper& p = paperOf(d.paper);
  f.width = d.landscape ? p.length : p.width;
  f.length = d.landscape ? p.width : p.length;
  // Only a page printer has its queue asked for the smallest margins; for the other types
  // minMargins stays as PageFit starts it.
  if (d.type == PRN_PAGE) queueMargins(d.device, d.landscape, f.minMargins);
  double m[4];
  // The larger of the wanted margin and the printer's own counts, so a margin set too small does
  // not promise columns that cannot be printed.
  for (int i = 0; i < 4; ++i) m[i] = std::max(d.margins[i], f.minMargins[i]);
  double w = f.width - m[0] - m[1], h = f.length - m[2] - m[3];
  // The small addition keeps an exact fit from being rounded down by floating point: 8.5 inches at
  // 10 per inch must give 85, not 84. A zero density, or margins that use up the whole width,
  // gives 0 columns.
  f.cols = d.cpi > 0 && w > 0 ? static_cast<int>(std::floor(w / 25.4 * d.cpi + 1e-9)) : 0;
  f.rows = d.fontSize > 0 && h > 0 ? static_cast<int>(std::floor(h / 25.4 * 72 / d.fontSize + 1e-9)) : 0;
  return f;
}

// Returns the names of the doubtful margins joined by commas, or an empty text. A margin of zero
// or less is not reported, even when the printer has a larger one of its own.
std::string marginsOutside(const PrinterDef& d, const PageFit& f) {
  const std::string names[4] = {"lewy,", "prawy,", "górny,"_cp, "dolny,"};
  double extent[4] = {f.width, f.width, f.length, f.length};
  std::string list;
  for (int i = 0; i < 4; ++i) {
    double m = d.margins[i];
    if (m <= 0) continue;
    // i ^ 1 is the opposite side, pairing left with right (0, 1) and top with bottom (2, 3). On a
    // 210 mm width a left margin of 200 and a right one of 15 make 215, so both are reported.
    double other = std::max(d.margins[i ^ 1], f.minMargins[i ^ 1]);
    // Inside the part the printer cannot reach, or past the opposite margin.
    if (m < f.minMargins[i] || m + other >= extent[i]) list += names[i];
  }
  if (!list.empty()) list.pop_back();
  return list;
}

// ---------------------------------------------------------------------------
// The dialog fields.

namespace {

// Collects the fields of one dialog and runs them as a single read. Button actions keep `this`, so
// a Dialog must stay at its address until run has returned. Fields appear in the read in the order
// they were added.
class Dialog {
 public:
  using Get = con::GetPtr;

  Get entry(int row, int col, std::shared_ptr<Value> v, const std::string& prompt, const std::string& picture,
            std::function<bool()> valid = nullptr, const std::string& after = {}) {
    // The field edits the shared value through its block, so the caller sees the new contents
    // through its own pointer. The name is made from the position in fields_ and is thus unique
    // within the dialog.
    auto g = ui::GETNEW(row, col, valueBlock(v), "x" + std::to_string(fields_.size()), picture);
    ui::GETCARGOPREPARE(g, {}, prompt, after);
    // A false result from `valid` is the answer of the field's post block; the callbacks that use
    // it also store the accepted value in the definition, so checking and storing happen in one
    // step.
    if (valid) g->postBlock = eval::makeBlock([valid](Args&) { return Value(valid()); });
    return add(g);
  }
  Get check(int row, int col, const std::string& prompt, std::function<bool()> get, std::function<void(bool)> set,
            std::function<bool()> when = nullptr) {
    ui::ButtonSpec b;
    // The caption is a block, so the mark is read from the definition each time the field is drawn
    // and nothing has to be kept in step by hand.
    b.caption = Value(eval::makeBlock([get](Args&) { return Value(get() ? "[X]" : "[ ]"); }));
    b.kind = ui::BT_CHECK;
    b.row = row;
    b.col = col;
    b.value = Value(get());
    b.when = whenBlock(when);
    b.action = eval::makeBlock([get, set](Args&) {
      set(!get());
      return Value(true);
    });
    auto g = ui::BUTTONNEW(b);
    ui::setExt(*g, ui::EXT_PROMPT, Value(prompt));
    return add(g);
  }
  Get radio(int row, int col, const std::string& prompt, std::function<int()> get, std::function<void(int)> set,
            int value) {
    ui::ButtonSpec b;
    b.caption = Value(eval::makeBlock([get, value](Args&) { return Value(get() == value ? "(*)" : "( )"); }));
    b.kind = ui::BT_RADIO;
    b.row = row;
    b.col = col;
    b.value = Value(get() == value);
    // Buttons of one group share only what `get` and `set` reach. The whole dialog is redrawn
    // after a choice because the button that lost the mark has to change too.
    b.action = eval::makeBlock([this, set, value](Args&) {
      set(value);
      redisplay();
      return Value(true);
    });
    auto g = ui::BUTTONNEW(b);
    ui::setExt(*g, ui::EXT_PROMPT, Value(prompt));
    return add(g);
  }
  // A list of labels over values; `changed` after a choice.
  Get dropDown(int row, int col, const std::string& prompt, std::shared_ptr<Value> dd, std::shared_ptr<Value> var,
               std::function<void()> changed = nullptr, std::function<bool()> when = nullptr) {
    auto block = valueBlock(var);
    ui::ButtonSpec s;
    s.caption = Value(eval::makeBlock([dd, block](Args&) { return Value(ui::DDARDISPLAY(*dd, block)); }));
    s.kind = ui::BT_DROPDOWN;
    s.row = row;
    s.col = col;
    s.when = whenBlock(when);
    // `changed` runs only after DDAREDIT reports a choice, and before the redraw, so labels
    // computed from the definition already show the new value.
    s.action = eval::makeBlock([this, dd, block, changed](Args& a) {
      auto g = a[0].as<con::Get>();
      if (!g || !ui::DDAREDIT(*g, *dd, block)) return Value(false);
      if (changed) changed();
      redisplay();
      return Value(true);
    });
    auto g = ui::BUTTONNEW(s);
    if (!prompt.empty()) ui::setExt(*g, ui::EXT_PROMPT, Value(prompt));
    return add(g);
  }
  Get button(int row, int col, const std::string& caption, std::function<void()> action,
             std::function<bool()> when = nullptr) {
    ui::ButtonSpec b;
    b.caption = Value(caption);
    b.row = row;
    b.col = col;
    b.when = whenBlock(when);
    // An action may call end() to have the dialog built again. The read is then left the same way
    // as with OK, so the caller has to ask ended() before it trusts the result of run.
    b.action = eval::makeBlock([this, action](Args& a) {
      action();
      if (end_) {
        if (auto g = a[0].as<con::Get>()) g->exitState = con::GE_WRITE;
      } else {
        redisplay();
      }
      return Value(true);
    });
    return add(ui::BUTTONNEW(b));
  }
  void label(int row, int col, std::function<std::string()> text) {
    ui::ButtonSpec b;
    b.caption = Value(eval::makeBlock([text](Args&) { return Value(text()); }));
    b.kind = ui::BT_LABEL;
    b.row = row;
    b.col = col;
    add(ui::BUTTONNEW(b));
  }
  void ok(int row, int col, const std::string& caption = "OK") {
    ui::ButtonSpec b;
    b.caption = Value(caption);
    b.kind = ui::BT_OK;
    b.row = row;
    b.col = col;
    b.action = eval::makeBlock([](Args& a) {
      if (auto g = a[0].as<con::Get>()) g->exitState = con::GE_WRITE;
      return Value();
    });
    add(ui::BUTTONNEW(b));
  }
  // From an action: the read ends (the caller builds the dialog again).
  void end() { end_ = true; }
  bool ended() const { return end_; }
  // Redraws the fields whose text is computed, such as the labels with the calculated page size,
  // after something they depend on has changed.
  void redisplay() {
    for (const Get& g : fields_) g->display();
  }
  // True when left with OK or Enter.
  bool run(const std::string& title) {
    // The fields are handed to the alert box as its options; its answer 1 is what counts as
    // accepted, and other answers, Esc among them, give false.
    std::vector<Value> gets;
    for (const Get& g : fields_) gets.push_back(Value(std::static_pointer_cast<eval::Object>(g)));
    ui::AlertRequest q;
    q.text = title;
    q.options = Value::array(std::move(gets));
    return ui::alertBox(q) == 1;
  }

 private:
  Get add(Get g) {
    fields_.push_back(g);
    return g;
  }
  // Without a condition a null block is passed instead of one that returns true.
  static eval::BlockPtr whenBlock(std::function<bool()> when) {
    if (!when) return nullptr;
    return eval::makeBlock([when](Args&) { return Value(when()); });
  }
  std::vector<Get> fields_;
  bool end_ = false;
};

std::shared_ptr<Value> shared(Value v) { return std::make_shared<Value>(std::move(v)); }

// The list comes back in a shared pointer so that refill can later change its contents while the
// field that shows it keeps the same object.
std::shared_ptr<Value> dropList(const std::vector<std::pair<std::string, Value>>& items) {
  Value dd = ui::DDARNEW();
  for (const auto& [label, value] : items) ui::DDARADD(dd, Value(label), value);
  return shared(dd);
}

bool inRange(const std::shared_ptr<Value>& v, int lo, int hi) {
  // Something that is not a number counts as 0, which is outside the ranges used here, so it is
  // refused with the same message.
  double n = v->isNumber() ? v->number() : 0;
  if (n >= lo && n <= hi) return true;
  ui::alert("Dopuszczalny zakres: "_cp + std::to_string(lo) + " - " + std::to_string(hi));
  return false;
}

std::string three(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%3d", n);
  return b;
}

// Decides whether the test buttons can be used. A PDF definition needs no device; otherwise the
// device has to be known to the system or its name has to begin with the virtual printer text.
bool installedDefinition(const PrinterDef& d) {
  return d.type == PRN_PDF || ISPRNDEVICE(d.device) > 0 || d.device.rfind("Drukarka wirtualna", 0) == 0;
}

// Runs `fn` with the definition as the current printer, and puts the current one back.
template <class Fn>
auto withDefinition(const PrinterDef& d, Fn fn) {
  // WINTSTRPT takes the same mutex while this lock is held, so the mutex has to allow a second
  // lock by the same thread.
  OutputLock lock(outputMutex());
  PrinterDef savedDef = currentDefinition();
  std::string savedName = currentPrinterName();
  PrintTarget savedTarget = printTarget();
  // The guard is declared after the lock and is therefore destroyed before it: the old definition,
  // name and target are back before another thread can get in, also when `fn` throws.
  os::ScopeGuard restore([&] {
    setCurrentDefinition(savedDef);
    setCurrentPrinterName(savedName);
    restorePrintTarget(savedTarget);
  });
  setCurrentDefinition(d);
  setCurrentPrinterName(d.device);
  targetPrinter(d);
  return fn();
}

std::string typeTitle(int type) {
  return type == PRN_DOT ? "Drukarka igłowa: "_cp : type == PRN_PDF ? "Emulator drukarki PDF: " : "Drukarka standardowa: ";
}

// ---------------------------------------------------------------------------
// The parameter dialog per type.

std::vector<std::pair<std::string, Value>> fontItems(int charSet) {
  bool ok = true;
  // The library is checked before `ok`, because without it the list fails as well and the user
  // should be told the real cause. The dialog still opens in either case, just with an empty list.
  std::vector<std::string> fonts = printerFonts(charSet, &ok);
  if (!fontconfigLoaded())
    ui::alert(os::missingLibrary(kFontconfigName, "odczyt czcionek jest niemożliwy."_cp));
  else if (!ok)
    ui::alert("Wystąpił problem podczas odczytu dostępnych czcionek."_cp);
  std::vector<std::pair<std::string, Value>> items;
  for (const std::string& f : fonts) items.emplace_back(f, Value(f));
  return items;
}

// Element 0 of the list holds the labels and element 1 the values, matched by position, so both
// are replaced together. The Value itself stays, since the drop-down field refers to it.
void refill(Value& dd, const std::vector<std::pair<std::string, Value>>& items) {
  std::vector<Value> labels, values;
  for (const auto& [l, v] : items) {
    labels.emplace_back(l);
    values.push_back(v);
  }
  dd.array()->items[0] = Value::array(std::move(labels));
  dd.array()->items[1] = Value::array(std::move(values));
}

void pageParameters(Dialog& dlg, PrinterDef& d, const std::string& name) {
  auto charSet = shared(Value(d.charSet));
  std::vector<std::pair<std::string, Value>> sets;
  for (const CharSetName& c : pageCharSets()) sets.emplace_back(c.name, Value(c.number));
  auto font = shared(Value(d.font)), formFont = shared(Value(d.formFont));
  auto fonts = dropList(fontItems(d.charSet));
  auto formFonts = dropList(fontItems(255));
  auto size = shared(Value(d.fontSize)), cpi = shared(Value(d.cpi));
  std::vector<std::pair<std::string, Value>> paperItems;
  for (const Paper& p : papers()) paperItems.emplace_back(p.name, Value(p.number));
  auto paper = shared(Value(d.paper)), landscape = shared(Value(d.landscape ? 2 : 1)),
       quality = shared(Value(d.quality));
  // The callbacks run after this function has returned. Whatever they share is therefore held by
  // shared pointers copied into them, while the definition is reached through a plain pointer to
  // the caller's object.
  auto margin = std::make_shared<std::array<std::shared_ptr<Value>, 4>>();
  for (int i = 0; i < 4; ++i) (*margin)[std::size_t(i)] = shared(Value(d.margins[i]));
  PrinterDef* def = &d;
  // Copies the edited values into the definition in one go. It runs after each accepted change,
  // since the calculated rows and columns and the margin check are read from the definition and
  // not from the fields. A font value that is not text leaves the font as it was.
  auto apply = [def, charSet, font, formFont, size, cpi, paper, landscape, quality, margin] {
    def->charSet = static_cast<int>(charSet->number());
    def->font = font->isText() ? font->text() : def->font;
    def->formFont = formFont->isText() ? formFont->text() : def->formFont;
    def->fontSize = size->number();
    def->cpi = cpi->number();
    def->paper = static_cast<int>(paper->number());
    def->landscape = landscape->number() == 2;
    def->quality = static_cast<int>(quality->number());
    for (int i = 0; i < 4; ++i) def->margins[i] = (*margin)[std::size_t(i)]->number();
  };
  // A margin out of the printable area: back, the printer's own, or as it is.
  auto marginValid = [def, apply, margin] {
    double before[4];
    // Must come before apply, which overwrites the margins that the answer to go back restores.
    std::copy(def->margins, def->margins + 4, before);
    apply();
    PageFit fit = measurePage(*def);
    std::string list = marginsOutside(*def, fit);
    if (list.empty()) return true;
    // One name has at most six characters while two with their comma have more, as in
    // "lewy,prawy", so the length is enough to choose between the singular and plural wording.
    std::string text = (list.size() < 7 ? "Margines " + list + " może"_cp : "Marginesy " + list + " mogą"_cp) +
                       " leżeć poza obszarem drukowania."_cp;
    int k = ui::alert(text, {"Powrót"_cp, "Domyślny"_cp, "Zatwierdź"_cp});
    if (k == 3) return true;
    for (int i = 0; i < 4; ++i) {
      // The printer's margin is rounded up to whole millimetres, as 4.23 to 5, so that the result
      // does not fall short of it. The small subtraction keeps a value such as 5.0000000001 at 5.
      double v = k == 2 ? std::ceil(fit.minMargins[i] - 1e-9) : before[i];
      def->margins[i] = v;
      *(*margin)[std::size_t(i)] = Value(v);
    }
    return k == 2;
  };
  // A new character set changes which fonts qualify, so the list behind the next field is refilled
  // in place. The form font list is left alone: it is built for set 255 whatever is chosen here.
  dlg.dropDown(0, 0, "Zestaw znaków: "_cp, dropList(sets), charSet, [charSet, fonts, apply] {
    refill(*fonts, fontItems(static_cast<int>(charSet->number())));
    apply();
  });
  dlg.dropDown(1, 0, "Czcionka: ", fonts, font, apply);
  dlg.dropDown(2, 0, "Czcionka dla wydruku formularzy: ", formFonts, formFont, apply);
  dlg.entry(3, 0, size, "Wielkość czcionki (w punktach): "_cp, "99", [size, apply] {
    if (!inRange(size, 1, 99)) return false;
    apply();
    return true;
  });
  dlg.entry(4, 0, cpi, "Szerokość czcionki (znaki na cal): "_cp, "99", [cpi, apply] {
    if (!inRange(cpi, 1, 99)) return false;
    apply();
    return true;
  });
  dlg.dropDown(5, 0, "Rodzaj papieru: ", dropList(paperItems), paper, apply);
  dlg.dropDown(6, 0, "Orientacja: ", dropList({{"Pionowo", Value(1)}, {"Poziomo", Value(2)}}), landscape, apply);
  dlg.dropDown(7, 0, "Jakość wydruku: "_cp,
               dropList({{"Szybki (300)", Value(300)},
                         {"Normalny (600)", Value(600)},
                         {"Lepszy (720)", Value(720)},
                         {"Najlepszy (1200)", Value(1200)}}),
               quality, apply);
  dlg.check(8, 0, "Wysunięcie strony po wydruku: "_cp, [def] { return def->eject; }, [def](bool on) { def->eject = on; });
  dlg.label(9, 0, [] { return std::string("Marginesy (w mm)"); });
  const std::string prompts[4] = {" Lewy: ", "Prawy: ", "Górny: "_cp, "Dolny: "};
  for (int i = 0; i < 4; ++i)
    dlg.entry(10 + i / 2, (i % 2) * 16, (*margin)[std::size_t(i)], prompts[i], "9999", marginValid);
  dlg.label(12, 0, [def] { return " wyliczona wys. str. w znakach:" + three(measurePage(*def).rows); });
  dlg.label(13, 0, [def] { return "wyliczona szer. str. w znakach:" + three(measurePage(*def).cols); });
  // The fields are stored first so that the assistant prints its test page with what the dialog
  // shows at that moment.
  dlg.button(15, 0, "Test raportu", [def, name, apply] {
    apply();
    WINASSISTRPT(name, *def);
  });
  dlg.button(15, 16, "Test formularza", [def] { withDefinition(*def, [] { return WINTSTFRM(); }); },
             [def] { return installedDefinition(*def); });
  dlg.ok(15, 34);
}

// Offers the drivers by the second column of the driver file and stores the first. A line with one
// column serves as both, empty lines are skipped, and an unreadable file gives an empty list.
std::vector<std::pair<std::string, Value>> driverItems() {
  std::vector<std::pair<std::string, Value>> items;
  std::optional<std::string> text = os::readWholeFile(driverFilePath());
  if (!text) return items;
  for (const auto& line : parseDriverFile(*text).lines)
    if (!line.empty()) items.emplace_back(line.size() > 1 ? line[1] : line[0], Value(line[0]));
  return items;
}

void dotParameters(Dialog& dlg, PrinterDef& d) {
  PrinterDef* def = &d;
  bool installed = ISPRNDEVICE(d.device) > 0;
  // For an installed printer automatic feed is forced on and the check box below is disabled. This
  // happens before the dialog is shown; after Esc editParameters undoes it together with the rest.
  if (installed) d.autoFeed = true;
  auto driver = shared(Value(d.driver)), charSet = shared(Value(d.charSet));
  auto width = shared(Value(d.pageWidth)), length = shared(Value(d.pageLength));
  std::vector<std::pair<std::string, Value>> sets;
  for (const CharSetName& c : dotCharSets()) sets.emplace_back(c.name, Value(c.number));
  dlg.dropDown(0, 0, "Sterownik: ", dropList(driverItems()), driver, [def, driver] { def->driver = driver->text(); });
  dlg.dropDown(1, 0, "Zestaw znaków: "_cp, dropList(sets), charSet,
               [def, charSet] { def->charSet = static_cast<int>(charSet->number()); });
  dlg.entry(2, 0, width, "Szerokość strony: "_cp, "999", [def, width] {
    if (!inRange(width, 31, 999)) return false;
    def->pageWidth = static_cast<int>(width->number());
    return true;
  }, " znaków trybu podstawowego"_cp);
  dlg.entry(3, 0, length, "Długość strony: "_cp, "999", [def, length] {
    if (!inRange(length, 6, 999)) return false;
    def->pageLength = static_cast<int>(length->number());
    return true;
  }, " linii");
  dlg.check(4, 0, "Automatyczne podawanie papieru: ", [def] { return def->autoFeed; },
            [def](bool on) { def->autoFeed = on; }, [installed] { return !installed; });
  dlg.check(5, 0, "Wysunięcie strony po wydruku: "_cp, [def] { return def->eject; }, [def](bool on) { def->eject = on; });
  dlg.button(7, 0, "Test raportu", [def] { withDefinition(*def, [] { return WINTSTRPT(); }); },
             [def] { return installedDefinition(*def); });
  dlg.button(7, 16, "Test formularza", [def] { withDefinition(*def, [] { return WINTSTFRM(); }); },
             [def] { return installedDefinition(*def); });
  dlg.ok(7, 34);
}

void pdfParameters(Dialog& dlg, PrinterDef& d) {
  PrinterDef* def = &d;
  // Tells a font file from a built-in font by its ending, in either letter case. The length test
  // comes first so that substr never starts before the text, and it also rules out a bare ".ttf".
  auto isFile = [](const std::string& f) {
    return f.size() > 4 && eval::upper(f.substr(f.size() - 4)) == ".TTF";
  };
  // The choice between built-in fonts and files is not stored in the definition; it is derived
  // from the name of the basic font each time the dialog opens, and it only decides which group of
  // fields below can be used.
  auto source = std::make_shared<int>(isFile(d.font) ? 2 : 1);
  static const char* const builtIn[] = {"Courier",         "Courier-Bold",  "Courier-Oblique",      "Courier-BoldOblique",
                                        "Helvetica",       "Helvetica-Bold", "Helvetica-Oblique",   "Helvetica-BoldOblique",
                                        "Times-Roman",     "Times-Bold",    "Times-Italic",         "Times-BoldItalic",
                                        "Symbol",          "ZapfDingbats"};
  std::vector<std::pair<std::string, Value>> items;
  for (const char* f : builtIn) items.emplace_back(f, Value(f));
  // Pointers into the caller's definition, so the drop-downs and the file buttons write to the
  // same three fields.
  std::string* slots[3] = {&def->font, &def->boldFont, &def->italicFont};
  dlg.radio(0, 0, "Czcionki wbudowane ", [source] { return *source; }, [source](int v) { *source = v; }, 1);
  dlg.radio(0, 26, "Czcionki z pliku ttf ", [source] { return *source; }, [source](int v) { *source = v; }, 2);
  const char* prompts[3] = {"Podstawowa: ", "Pogrubiona: ", "Pochylona: "};
  for (int i = 0; i < 3; ++i) {
    std::string* slot = slots[i];
    auto v = shared(Value(*slot));
    dlg.dropDown(1 + i, 0, prompts[i], dropList(items), v, [slot, v] { *slot = v->text(); },
                 [source] { return *source == 1; });
  }
  const char* buttons[3] = {"Podstawowa", "Pogrubiona", " Pochylona"};
  for (int i = 0; i < 3; ++i) {
    std::string* slot = slots[i];
    dlg.button(4, i * 14, buttons[i], [slot] {
      // An empty answer means that no file was chosen, and the former font stays.
      std::string f = chooseFile("Wybór pliku"_cp, "Pliki czcionek", "*.ttf", *slot);
      if (!f.empty()) *slot = f;
    }, [source] { return *source == 2; });
  }
  auto size = shared(Value(d.fontSize));
  dlg.entry(5, 0, size, "Wielkość czcionki (w punktach): "_cp, "99", [def, size] {
    if (!inRange(size, 1, 99)) return false;
    def->fontSize = size->number();
    return true;
  });
  auto landscape = shared(Value(d.landscape ? 2 : 1));
  dlg.dropDown(6, 0, "Orientacja: ", dropList({{"Pionowo", Value(1)}, {"Poziomo", Value(2)}}), landscape,
               [def, landscape] { def->landscape = landscape->number() == 2; });
  std::string folder = d.pdfFolder;
  // The field starts with 64 characters, which is also the longest folder it can show and store;
  // @S40 lets it scroll within 40 columns. The padding is trimmed again when the field is
  // accepted.
  folder.resize(64, ' ');
  auto dir = shared(Value(folder));
  dlg.entry(7, 0, dir, "Domyślny folder plików PDF: "_cp, "@S40", [def, dir] {
    def->pdfFolder = text::trim(dir->text());
    return true;
  });
  dlg.label(8, 0, [] { return std::string("Marginesy (w punktach)"); });
  const std::string mp[4] = {" Lewy: ", "Prawy: ", "Górny: "_cp, "Dolny: "};
  for (int i = 0; i < 4; ++i) {
    auto m = shared(Value(d.margins[i]));
    // PDF margins are in points and are taken as typed; the check against the printable area
    // belongs to page printers.
    dlg.entry(9 + i / 2, (i % 2) * 16, m, mp[i], "9999", [def, m, i] {
      def->margins[i] = m->number();
      return true;
    });
  }
  dlg.button(12, 0, "Test raportu", [def] { withDefinition(*def, [] { return WINTSTRPT(); }); });
  dlg.button(12, 16, "Test formularza", [def] { withDefinition(*def, [] { return WINTSTFRM(); }); });
  dlg.ok(12, 34);
}

// Compares the definitions in their array form, element by element, so a field added to
// definitionValue is covered without a change here as long as it is text, a number or a logical.
// Both arrays are expected to have the same length.
bool sameDefinition(const PrinterDef& a, const PrinterDef& b) {
  auto x = definitionValue(a).array()->items, y = definitionValue(b).array()->items;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i].type() != y[i].type()) return false;
    if (x[i].isText() && x[i].text() != y[i].text()) return false;
    if (x[i].isNumber() && x[i].number() != y[i].number()) return false;
    if (x[i].isLogical() && x[i].logical() != y[i].logical()) return false;
  }
  return true;
}

// The parameter dialog over a definition: false after Esc (the definition as it was).
bool editParameters(PrinterDef& d, const std::string& name, bool* changed) {
  PrinterDef before = d;
  Dialog dlg;
  if (d.type == PRN_DOT) dotParameters(dlg, d);
  else if (d.type == PRN_PDF) pdfParameters(dlg, d);
  else pageParameters(dlg, d, name);
  bool ok = dlg.run(typeTitle(d.type) + name);
  if (!ok) d = before;
  if (changed) *changed = ok && !sameDefinition(d, before);
  return ok;
}

// ---------------------------------------------------------------------------
// The definitions dialog.

std::vector<PrinterDef> fromSystem() {
  std::vector<PrinterDef> list;
  auto dests = os::spool::destinations();
  if (!dests) return list;
  bool haveDefault = false;
  for (const std::string& name : dests->names) {
    // At most one definition becomes the default. The flag is raised only after a definition was
    // actually made, so a printer that is skipped does not use it up.
    bool def = !haveDefault && name == dests->defaultName;
    std::optional<PrinterDef> d = definitionForInstalled(name, def);
    if (!d) continue;
    haveDefault |= def;
    list.push_back(*d);
  }
  return list;
}

// A new PDF emulator: its identifier asked; nothing after Esc.
std::optional<PrinterDef> pdfEmulator() {
  // The identifier becomes part of the device name. All emulators share the same `name`, so
  // `device` is what tells them apart, and the list in definitionsDialog shows it for them.
  auto id = askText(kPdfEmulator, "", 10, "", "Identyfikator emulatora: ");
  if (!id) return std::nullopt;
  PrinterDef d;
  d.name = kPdfEmulator;
  d.device = std::string(kPdfEmulator) + "-" + text::trim(*id);
  d.type = PRN_PDF;
  d.fontSize = 10;
  d.isDefault = false;
  return d;
}

// What leaving the dialog decided.
enum class Leave { Rebuild, Save, Escape };

// Edits one definition at a time in the working copy `cur`. The list receives it when another
// printer is chosen, when one is added and on saving, so until then list[idx] may be older than
// what is on the screen. `idx` is changed in step with the list for the next round.
Leave definitionsDialog(std::vector<PrinterDef>& list, std::size_t& idx) {
  auto cur = std::make_shared<PrinterDef>(idx < list.size() ? list[idx] : PrinterDef{});
  Dialog dlg;
  std::vector<std::pair<std::string, Value>> names;
  for (std::size_t i = 0; i < list.size(); ++i) names.emplace_back(list[i].name == kPdfEmulator ? list[i].device : list[i].name, Value(int(i) + 1));
  // The drop-down counts from 1 and `idx` from 0, hence the shift here and in the callback below.
  auto chosen = shared(Value(int(idx) + 1));
  bool any = !list.empty();
  auto has = [any] { return any; };
  dlg.dropDown(0, 0, "Drukarka: ", dropList(names), chosen, [&list, &idx, cur, chosen] {
    // The edited definition goes back into the list; the chosen one is loaded.
    list[idx] = *cur;
    // At this point `idx` still named the old entry for the line above; only now may it move to
    // the chosen one.
    idx = std::size_t(chosen->number()) - 1;
    *cur = definitionFrom(definitionValue(list[idx]));
  }, has);
  dlg.label(1, 0, [cur] { return "Zainstalowana w systemie: "_cp + (installedDefinition(*cur) ? "[X]" : "[ ]"); });
  dlg.check(2, 0, "Domyślna w Win TAVO: "_cp, [cur] { return cur->isDefault; },
            [&list, &idx, cur](bool on) {
              // The mark goes into the working copy while the others are cleared directly in the
              // list, which keeps at most one default. The entry at `idx` is skipped because `cur`
              // will replace it.
              cur->isDefault = on;
              if (on)
                for (std::size_t i = 0; i < list.size(); ++i)
                  if (i != idx) list[i].isDefault = false;
            },
            has);
  auto type = [cur] { return cur->type; };
  auto setType = [cur](int t) {
    if (t == cur->type) return;
    // The two tables give the numbers different meanings, so a switch between these types picks
    // the Central European set of the new one: 238 for a page printer, 255 (CP 852) for a dot
    // matrix one. A switch to or from PDF leaves the number alone.
    if (t == PRN_PAGE && cur->type == PRN_DOT) cur->charSet = 238;
    if (t == PRN_DOT && cur->type == PRN_PAGE) cur->charSet = 255;
    cur->type = t;
  };
  dlg.radio(3, 0, "Drukarka standardowa: ", type, setType, PRN_PAGE);
  dlg.radio(4, 0, "Drukarka igłowa: "_cp, type, setType, PRN_DOT);
  dlg.radio(5, 0, "Wirtualna drukarka PDF: ", type, setType, PRN_PDF);
  auto testable = [cur, any] { return any && installedDefinition(*cur); };
  // Works on `cur` only. Esc in the inner dialog restores it there, so nothing needs undoing here.
  dlg.button(7, 0, "Konfiguracja", [cur] { editParameters(*cur, cur->name, nullptr); }, has);
  dlg.button(7, 16, "Test raportu", [cur] { withDefinition(*cur, [] { return WINTSTRPT(); }); }, testable);
  dlg.button(7, 32, "Test formularza", [cur] { withDefinition(*cur, [] { return WINTSTFRM(); }); }, testable);
  Dialog* d = &dlg;
  dlg.button(8, 0, "Zastąp systemowymi"_cp, [&list, &idx, d] {
    if (ui::alert("Uwaga, wykonanie operacji może spowodować utratę dotychczas zdefiniowanych drukarek."_cp,
                  {"Rezygnacja", "Kontynuacja"}) != 2)
      return;
    // The old list is gone after this, and `cur` with it: the dialog ends as Rebuild, which
    // returns before the working copy would be written back over the new entries.
    list = fromSystem();
    idx = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].isDefault) idx = i;
    d->end();
  });
  dlg.button(8, 22, "Dopisz", [&list, &idx, cur, d] {
    std::vector<std::string> offered;
    auto dests = os::spool::destinations();
    std::vector<std::string> installed = dests ? dests->names : std::vector<std::string>{};
    installed.push_back(kPdfEmulator);
    // An installed printer is offered only while no definition uses its device. The PDF emulator
    // may be added repeatedly, each time with another identifier.
    for (const std::string& n : installed)
      if (n == kPdfEmulator || std::none_of(list.begin(), list.end(), [&](const PrinterDef& p) { return p.device == n; }))
        offered.push_back(n);
    if (offered.empty()) {
      ui::alert("Brak drukarek do dodania."_cp);
      return;
    }
    int k = ui::alertChoice("Nowa drukarka", offered, 1, "Drukarka: ");
    if (k <= 0) return;
    std::string name = offered[std::size_t(k - 1)];
    std::optional<PrinterDef> made = name == kPdfEmulator ? pdfEmulator() : definitionForInstalled(name, false);
    if (!made) return;
    // The edits made so far are stored before `idx` moves on to the new entry; otherwise they
    // would be lost when the dialog is built again.
    if (idx < list.size()) list[idx] = *cur;
    list.push_back(*made);
    idx = list.size() - 1;
    d->end();
  });
  dlg.button(8, 32, "Usuń"_cp, [&list, &idx, d] {
    if (idx >= list.size()) return;
    bool wasDefault = list[idx].isDefault;
    list.erase(list.begin() + std::ptrdiff_t(idx));
    if (wasDefault) ui::alert("Usunięto drukarkę domyślną systemu RV-TAVO."_cp);
    if (list.empty()) ui::alert("W systemie brak zdefiniowanych drukarek."_cp);
    // Keeps the position within the list: after deleting the last of three entries, `idx` goes
    // from 2 to 1. An empty list uses 0, which the dialog accepts by starting from a blank
    // definition.
    idx = list.empty() ? 0 : std::min(idx, list.size() - 1);
    d->end();
  }, has);
  dlg.ok(8, 40, "Zapisz");
  bool ok = dlg.run("Parametry wydruków"_cp);
  // Has to be tested before `ok`, since an action that ended the dialog left the read the way OK
  // does.
  if (dlg.ended()) return Leave::Rebuild;
  if (!ok) return Leave::Escape;
  if (idx < list.size()) list[idx] = *cur;
  return Leave::Save;
}

}  // namespace

// Returns true once a default printer exists. The list edited here is a copy; it becomes the
// program's own only at setDefinitions, after the user has left the dialog.
bool PRNSETCONFIG() {
  for (;;) {
    std::vector<PrinterDef> list = definitions();
    if (list.empty()) {
      if (ui::alert("Brak zdefiniowanych drukarek."_cp, {"Przepisz z Windows", "Rezygnacja"}) != 1) return false;
      list = fromSystem();
      if (list.empty()) {
        ui::alert("Brak zainstalowanych drukarek"_cp);
        return false;
      }
    }
    std::size_t idx = 0;
    // Starts on the default printer, or on the first one when none is marked.
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].isDefault) idx = i;
    Leave how = Leave::Rebuild;
    while ((how = definitionsDialog(list, idx)) == Leave::Rebuild) {
    }
    // Esc returns to the stored definitions, and so does refusing to confirm an emptied list. Both
    // cases still run through setDefinitions and the check for a default below.
    if (how == Leave::Escape) {
      list = storedDefinitions();
    } else if (list.empty() && ui::alert("Usunięto wszystkie drukarki. Zatwierdzić zmiany ?"_cp,
                                         {"Zatwierdzenie", "Rezygnacja"}) != 1) {
      list = storedDefinitions();
    }
    setDefinitions(list);
    saveDefinitions();
    if (PRNSGETDEFAULT() > 0) return true;
    if (list.empty()) return false;
    // Without a default printer the user is sent round again, unless this variable holds a logical
    // false; then the function gives up quietly. A variable that is missing or not logical keeps
    // the warning.
    const auto warn = eval::varValue("FLAGPRNDFLT");
    if (warn && warn->isLogical() && !warn->logical()) return false;
    ui::alert("Nie zdefiniowano drukarki domyślnej dla systemu RV-TAVO"_cp);
  }
}

bool SETUP() { return PRNSETCONFIG(); }
bool SETUPD() { return PRNSETCONFIG(); }

bool WINPRNSETPARAM(int position, const std::string& name, bool* changed) {
  (void)position;
  // Edits a copy, so the current definition stays as it was after Esc. A blank name falls back to
  // the one in the definition for the title.
  PrinterDef d = currentDefinition();
  if (!editParameters(d, text::trim(name).empty() ? d.name : name, changed)) return false;
  setCurrentDefinition(d);
  return true;
}

// ---------------------------------------------------------------------------
// The margin assistant.

bool WINASSISTRPT(const std::string& name, PrinterDef& d) {
  // The test page must be printed first, as the questions that follow are about what can be seen
  // on it.
  withDefinition(d, [] { return WINTSTRPT(); });
  PageFit fit = measurePage(d);
  // The suggested answers are the full extent, which stands for a page where everything is visible
  // and leads to margins of 0.
  auto left = shared(Value(1)), right = shared(Value(fit.cols)), top = shared(Value(1)), bottom = shared(Value(fit.rows));
  {
    Dialog dlg;
    dlg.entry(0, 0, left, " Lewa kolumna: ", "999");
    dlg.entry(1, 0, right, "Prawa kolumna: ", "999");
    dlg.entry(2, 0, top, " Górny wiersz: "_cp, "999");
    dlg.entry(3, 0, bottom, " Dolny wiersz: ", "999");
    const std::string question =
        "Proszę spojrzeć na wydruk strony testowej i podać numery kolumn,;oraz wierszy, które są wyraźnie wydrukowane na stronie."_cp;
    if (!dlg.run(question))
      return false;
  }
  (void)name;
  // Character width and line height in inches: 1 / CPI and the point size / 72.
  auto mm = [](double inches) { return std::ceil(inches * 25.4 - 1e-9); };
  double cw = d.cpi > 0 ? 1 / d.cpi : 0, lh = d.fontSize / 72;
  // The cut-off columns or rows are counted and rounded up to whole millimetres. At 10 characters
  // per inch a first visible column of 3 gives 2 * 0.1 * 25.4 = 5.08, so 6 mm; at 12 points a
  // first visible row of 3 gives 2 / 6 * 25.4 = 8.47, so 9 mm.
  double m[4] = {mm((left->number() - 1) * cw), mm((fit.cols - right->number()) * cw), mm((top->number() - 1) * lh),
                 mm((fit.rows - bottom->number()) * lh)};
  std::vector<std::shared_ptr<Value>> shown;
  // An answer beyond the calculated size, such as a column past the last one, would give a
  // negative margin and is shown as 0.
  for (double v : m) shown.push_back(shared(Value(std::max(0.0, v))));
  Dialog dlg;
  dlg.entry(0, 0, shown[0], " Lewy margines: ", "9999");
  dlg.entry(1, 0, shown[1], "Prawy margines: ", "9999");
  dlg.entry(2, 0, shown[2], "Górny margines: "_cp, "9999");
  dlg.entry(3, 0, shown[3], "Dolny margines: ", "9999");
  dlg.ok(5, 0, "Zatwierdź"_cp);
  if (!dlg.run("Sugerowane wartości marginesów,;Po zatwierdzeniu proszę zignorować ewentualne ostrzeżenia."_cp))
    return false;
  // The definition is touched only here, after the suggestion was confirmed; leaving either dialog
  // earlier keeps the old margins.
  for (int i = 0; i < 4; ++i) d.margins[i] = shown[std::size_t(i)]->number();
  return true;
}

// ---------------------------------------------------------------------------
// The test page.

namespace {

std::string hostName() {
  // The buffer is zeroed and its last byte is kept from gethostname, so the name ends properly
  // even if it was cut. A failure gives an empty text.
  char b[256] = {};
  if (::gethostname(b, sizeof b - 1) != 0) return {};
  return b;
}

// A ruler of `width` columns: the tens digit at every tenth column, the units of each.
std::pair<std::string, std::string> ruler(int width) {
  std::string tens, units;
  for (int c = 1; c <= width; ++c) {
    tens += c % 10 == 0 ? char('0' + (c / 10) % 10) : ' ';
    units += char('0' + c % 10);
  }
  return {tens, units};
}

// The margins of a page printer or of the PDF writer, changed for parts of the
// test page and put back.
class PageMargins {
 public:
  PageMargins(Printer& p, const PrinterDef& d)
      : std_(dynamic_cast<Win_StdPrn*>(&p)), pdf_(dynamic_cast<TPDFDrvr*>(&p)) {
    if (std_) saved_ = {std_->LeftMargin(), std_->RightMargin(), std_->TopMargin(), std_->BottomMargin()};
    else std::copy(d.margins, d.margins + 4, points_);
    std::copy(saved_.begin(), saved_.end(), now_);
    std::copy(points_, points_ + 4, nowPt_);
  }
  bool any() const { return std_ || pdf_; }
  // Margin i (left, right, top, bottom) set to none.
  void clear(int i) {
    if (std_) {
      // Page printers take edge positions, not distances: no right margin means the edge lies at
      // the page width, and no bottom margin at the page height. The PDF writer takes distances in
      // points, where none is simply 0.
      const int edge[4] = {0, std_->PageWidth(), 0, std_->PageHeight()};
      now_[i] = edge[i];
    }
    nowPt_[i] = 0;
    apply();
  }
  // Margin i put back as it was.
  void restore(int i) {
    now_[i] = saved_[std::size_t(i)];
    nowPt_[i] = points_[i];
    apply();
  }

 private:
  // All four values are sent each time, so the arrays carry earlier changes along: clearing the
  // left and then the right margin leaves both cleared until each is restored.
  void apply() {
    if (std_) std_->SetMargins(now_[0], now_[1], now_[2], now_[3]);
    else if (pdf_) pdf_->drawing().setMargins(nowPt_[0], nowPt_[1], nowPt_[2], nowPt_[3]);
  }
  Win_StdPrn* std_;
  TPDFDrvr* pdf_;
  std::array<int, 4> saved_{};
  int now_[4] = {0, 0, 0, 0};
  double points_[4] = {0, 0, 0, 0}, nowPt_[4] = {0, 0, 0, 0};
};

// Prints the page line by line, each with its running number. It keeps references to the printer
// and the definition, so both must last until run has finished.
class TestPage {
 public:
  TestPage(Printer& p, const PrinterDef& d) : p_(p), d_(d), margins_(p, d) {}

  // A numbered line; a density code goes right before its text.
  void line(const std::string& text, int density = 0) {
    char no[8];
    std::snprintf(no, sizeof no, "%03d) ", n_++);
    WINDEVPOS(row_++, 0);
    // The code is sent after the position is set and before the text, so the line number is
    // printed in that density as well.
    if (density) PRNOUTCODE(density);
    WINDEVOUT(Value(no + text));
  }
  // A ruler line: the number takes the first columns of it.
  void rulerLines(int width, int density = 0) {
    auto [tens, units] = ruler(width);
    // The number such as "001) " takes five characters, so the first five of the ruler are dropped
    // and the remaining digits stay above their true columns. A ruler of five columns or fewer
    // prints only its number.
    for (const std::string* s : {&tens, &units}) line(s->size() > 5 ? s->substr(5) : std::string(), density);
    line(width > 5 ? std::string(std::size_t(width - 5), '=') : std::string(), density);
  }

  void run() {
    bool page = d_.type != PRN_DOT;
    bool std = d_.type == PRN_PAGE;
    // A page printer prints from the top of what it can reach; the top margin
    // is marked at the end.
    if (std) {
      margins_.clear(2);
      // The print position starts again at the new top once the margin is gone.
      p_.SetPrc(0, 0);
    }
    Stamp now = output::now();
    int width = p_.MaxCol() + 1, height = p_.MaxRow() + 1;
    line("Początek testu"_cp);
    line("Data i godzina: "_cp + eval::dtoc(now.date) + " " + now.time);
    line("Drukarka: " + d_.name + ", użytkownik: "_cp + userIdent() + ", stanowisko: " + hostName());
    auto right = [&](std::string left, const std::string& label, double value) {
      if (!page) return left;
      // Pads or cuts the left part to 40 characters, so that the margin values line up in the
      // second half of the line.
      left.resize(40, ' ');
      return left + label + std::to_string(static_cast<long>(value));
    };
    line(right("Zestaw znaków: "_cp + charSetName(d_), " Margines lewy: ", d_.margins[0]));
    line(right("     Czcionka: " + d_.font, "Margines prawy: ", d_.margins[1]));
    line(right("     Wielkość: "_cp + std::to_string(static_cast<long>(d_.fontSize)), "Margines górny: "_cp, d_.margins[2]));
    line(right("    Szerokość: "_cp + std::to_string(static_cast<long>(d_.cpi)), "Margines dolny: ", d_.margins[3]));
    const int densities[4] = {10, 12, 17, 20};
    if (page) {
      for (int i = 0; i < 4; ++i)
        line("symulacja wydruku w " + PRNPARGET(11) + "pogrubionym " + PRNPARGET(17) + "oraz pochylonym" +
                 PRNPARGET(18) + "trybie " + std::to_string(densities[i]) + " CPI" + PRNPARGET(12),
             7 + i);
    } else {
      line("Sterownik: " + p_.DriverName());
      for (int i = 0; i < 4; ++i) line("wydruk w trybie " + std::to_string(densities[i]) + " CPI", 7 + i);
    }
    line("Wyliczona maksymalna szerokość strony: "_cp + three(width), 7);
    line(" Wyliczona maksymalna wysokość strony: "_cp + three(height));
    line(" Poniżej widoczna jest szerokość strony dla zdefiniowanych parametrów"_cp);
    rulerLines(width);
    // The density in which `width` was counted: the definition's own for page printers, 10 for dot
    // matrix ones and where none is set.
    double base = page ? (d_.cpi > 0 ? d_.cpi : 10) : 10;
    for (int i = 0; i < 4; ++i) {
      line(" Szerokość strony dla trybu "_cp + std::to_string(densities[i]) + " CPI", 7);
      // Scales the column count to each density: 82 columns at 10 per inch become 139 at 17, since
      // 82 * 17 / 10 = 139.4 is cut to a whole number.
      rulerLines(static_cast<int>(width * densities[i] / base), 7 + i);
    }
    line(" Polskie czcionki, tabulacja i wyrównanie"_cp, 7);
    line("  ĄĆĘŁŃÓŚŹŻ   ąćęłńóśźż"_cp);
    line("  0123456789      1 234,56"_cp);
    line("  Łódź          123 456,78"_cp);
    line("  Kraków              0,05"_cp);
    if (page) {
      line("Poniżej znajduje się fragment wydrukowany bez marginesów (prawy=lewy=0)."_cp);
      margins_.clear(0);
      margins_.clear(1);
      // MaxCol is asked again because it changes with the margins; the `width` taken earlier still
      // has them in it.
      rulerLines(p_.MaxCol() + 1);
      margins_.restore(0);
      margins_.restore(1);
    }
    // Taken while the bottom margin is in force, so this is the last row above it.
    int last = p_.MaxRow();
    bool bottom = margins_.any() && d_.margins[3] > 0;
    if (!bottom) {
      while (row_ < last) line("");
      line("Koniec testu");
    } else {
      // The rows under the bottom margin follow: the margin marked where it is.
      while (row_ < last) line("");
      margins_.clear(3);
      // The larger value guards against a printer that reports fewer rows after the margin was
      // cleared.
      int all = std::max(p_.MaxRow(), last);
      if (all == last) {
        line("Koniec testu >>> Ustawiony dolny margines");
      } else {
        // One blank row fills the last place above the margin, so the mark falls on the first row
        // below it. With `last` 60 and `all` 63, row 60 is blank, 61 carries the mark, 62 is blank
        // and 63 ends the test; with `all` 61 both texts share row 61.
        line("");
        if (row_ == all) {
          line("Koniec testu >>> Ustawiony dolny margines");
        } else {
          line(">>>Ustawiony dolny margines");
          while (row_ < all) line("");
          line("Koniec testu");
        }
      }
      margins_.restore(3);
    }
    if (margins_.any()) {
      // The page started without a top margin; now it is put back, so the mark is printed relative
      // to where the margin really lies.
      margins_.restore(2);
      WINSETPRC(1, 40);
      WINDEVOUT(Value(">>>Ustawiony górny margines"_cp));
    }
  }

 private:
  Printer& p_;
  const PrinterDef& d_;
  PageMargins margins_;
  int n_ = 1, row_ = 0;
};

}  // namespace

// Prints the test page with the current definition on the current target. The guards unwind in
// reverse order: the output device goes back first, then WINENDPRN closes the printer, also on an
// early return.
bool WINTSTRPT() {
  OutputLock lock(outputMutex());
  if (!WININITPRN("Strona testowa")) return false;
  os::ScopeGuard close([] { WINENDPRN(); });
  PrinterPtr p = currentPrinter();
  if (!p || !p->StartDoc("Strona testowa")) return false;
  Device was = setDevice(Device::Printer);
  os::ScopeGuard back([was] { setDevice(was); });
  // A copy, because TestPage refers to it for the whole run.
  PrinterDef d = currentDefinition();
  bool failed = false;
  eval::guarded(
      [&] {
        TestPage(*p, d).run();
        return Value();
      },
      &failed);
  // EndDoc stands first so that the document is ended even when printing failed; the result is
  // true only if both went well.
  return p->EndDoc() && !failed;
}

// Prints the test form kept in the installation folder. The file is checked first so that its
// absence is reported by name; true means that W_FORM was called, as its outcome is not looked at.
bool WINTSTFRM() {
  std::string folder = installFolder();
  auto path = os::resolve(folder + "{frmtest.DBF");
  if (!path || !os::exists(*path)) {
    ui::alert("Brak testowego formularza "_cp + (path ? os::dataDriveText(*path) : folder + "{frmtest.DBF"));
    return false;
  }
  W_FORM(folder + "frmtest", Value(), false, "Test formularza");
  return true;
}

}  // namespace zux::output
