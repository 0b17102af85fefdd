/*
 * Draws the fixed parts of a text-mode screen and the short dialogues on top of it. Rows 0 and 1
 * hold the header, row 2 the bar, rows 3 to last-1 the framed work area, and the last row the
 * messages. One-line messages go through KOMENT, which leaves the cursor just after the text, and
 * UWAGA reads its answer at that spot. Colours are read from globals at each call, so a change
 * there shows at the next drawing. Screen images and key bindings are handed to the caller, who
 * must give them back to have the old state restored. The functions can be called by name from
 * expressions once registerFrameFunctions has run.
 */
#include "ui/frame.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "ui/alert.hpp"
#include "ui/application.hpp"
#include "ui/globals.hpp"

namespace zux::ui {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace {

constexpr int kHeaderWidth = 80;
// The maker's legal form and contact text on the maker's line.
const char* const kMakerLegalForm = " Sp. z o.o.";
const char* const kMakerContact = "www.kelmiron.pl";

int len(const std::string& s) { return static_cast<int>(s.size()); }

using zux::text::trim;

// The standard attribute of a colour text, or of a fallback when it is missing.
con::Attr attrOf(const std::optional<std::string>& spec, const char* fallback) {
  // The fallback replaces only a missing text; a text that is present but empty is still parsed as
  // given.
  return con::ColorSpec::parse(spec ? *spec : std::string(fallback), con::ColorSpec{})[con::CLR_STANDARD];
}
con::Attr messageAttr() { return attrOf(globals::C_K(), "W/N"); }

// Sets a colour for the time of a scope.
class ColorScope {
 public:
  // A missing spec leaves the current colour alone, and set_ then keeps the destructor from
  // restoring a colour that was never saved.
  explicit ColorScope(const std::optional<std::string>& spec) {
    if (spec) {
      prev_ = con::setColor(*spec);
      set_ = true;
    }
  }
  ~ColorScope() {
    if (set_) con::setColor(prev_);
  }
  // A copy would restore the colour a second time, possibly after someone else had changed it.
  ColorScope(const ColorScope&) = delete;
  ColorScope& operator=(const ColorScope&) = delete;

 private:
  std::string prev_;
  bool set_ = false;
};


// Shortens each run of blanks to one blank, leading runs included: "A   B" becomes "A B".
std::string singleBlanks(std::string s) {
  std::string out;
  for (char c : s)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

void writeRow(int row, const std::string& text, con::Attr a) { con::dispOutAt(row, 0, text, a); }

int spinnerStep() {
  // Per thread: each window turns its own spinner.
  thread_local int n = 0;
  return n++ % 4;
}
std::string nextSpinner() {
  // Moves one step per call, not with time, so it turns only as fast as the caller redraws.
  static const char* const chars[] = {"|", "/", "-", "\\"};
  return chars[spinnerStep()];
}

}  // namespace

// ---------------------------------------------------------------------------
// Frame and headers.

std::string cornerIndicator() {
  std::string s = globals::S();
  if (!globals::MEMMEMO()) return s;
  // sysconf gives -1 for a value it cannot supply; the test on the next line then shows 0k. The
  // product is taken in long long so that it does not overflow where long has 32 bits.
  long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  long long kb = pages > 0 && size > 0 ? static_cast<long long>(pages) * size / 1024 : 0;
  std::string m = std::to_string(kb) + "k";
  // Padded on the left to at least the width of globals::S(), so a short number fully covers that
  // text when drawn over it.
  return len(m) < len(s) ? text::padLeft(m, len(s)) : m;
}

void DISPMEMO() {
  // The corner of the header's 80 columns (once, whatever the screen's width),
  // also while a dialog window is open over it.
  std::string ind = cornerIndicator();
  con::dispOutAtMain(0, kHeaderWidth - len(ind), ind, messageAttr());
}

// Builds the two header rows and sets the bar row beneath them. A text cName2 takes the place of
// the module's fourth name; otherwise the fourth name is added when there is one.
int RAMA0(const Value& cTitle, const Value& cName2) {
  std::string name = application().moduleName();
  if (cName2.isText()) {
    name += " " + cName2.text();
  } else {
    std::string fourth = application().moduleFourthName();
    if (!fourth.empty()) name += " " + fourth;
  }
  std::string ind = cornerIndicator();
  std::string title = cTitle.isText() ? cTitle.text() : std::string();
  con::Attr a = messageAttr();
  // The title gets what the name, the indicator and two separating blanks leave of 80 columns.
  // With a name of 10 and an indicator of 8 it is centred in 60, and 10+1+60+1+8 gives 80.
  std::string row0 = name + " " + text::padCentre(title, kHeaderWidth - 2 - len(name) - len(ind)) + " " + ind;
  writeRow(0, row0, a);

  std::string branch, set;
  if (std::string s = trim(application().dataSetName()); !s.empty()) set = "Zestaw danych:" + singleBlanks(s);
  if (std::string b = trim(application().branchName()); !b.empty()) branch = " Oddział:"_cp + b;
  // The data set name is padded so that the branch ends at column 79; either part may be empty and
  // the row is still filled.
  writeRow(1, text::padRight(set, kHeaderWidth - len(branch)) + branch, a);
  return application().setBarRow(2);
}

// Clears and boxes the work area, then draws the header with RAMA0. The box stops at last-1 to
// keep the last row free for messages. The colour scope lasts until the return, but the header is
// not affected because it is written with an explicit attribute.
int RAMA(const Value& cTitle, const Value& cName2) {
  ColorScope c(globals::C_S());
  int last = con::maxRow(), right = con::maxCol();
  con::scroll(3, 0, last - 1, right);
  con::boxSingle(3, 0, last - 1, right);
  return RAMA0(cTitle, cName2);
}

int RAMA1(const Value& cTitle) {
  std::string ind = cornerIndicator();
  std::string title = cTitle.isText() ? cTitle.text() : std::string();
  con::Attr a = messageAttr();
  // Same sum as in RAMA0 without the name: a leading blank, the title, a blank and the indicator
  // fill 80 columns.
  writeRow(0, " " + text::padCentre(title, kHeaderWidth - 2 - len(ind)) + " " + ind, a);
  writeRow(1, std::string(kHeaderWidth, ' '), a);
  return application().setBarRow(2);
}

// Writes over row 1, the row where RAMA0 puts the data set and the branch, so whichever is called
// later stays visible.
void SUKS() {
  std::string maker = globals::S() + kMakerLegalForm;
  std::string contact = kMakerContact;
  writeRow(1, text::padRight(maker, kHeaderWidth - len(contact)) + contact, messageAttr());
}

// ---------------------------------------------------------------------------
// Messages and pauses.

int NCENTER(const std::string& cText) { return (con::maxCol() + 1 - len(cText)) / 2; }

// Blanks the whole row first, so nothing of a longer earlier message remains. Without nWait the
// message stays on the screen and the function returns at once; with it the row is blanked again
// after the key or the time limit.
void KOMENT(const std::string& cText, std::optional<double> nWait, bool lBell, std::optional<int> nRow,
            std::optional<int> nCol) {
  int row = nRow.value_or(con::maxRow());
  int col = nCol.value_or(NCENTER(cText));
  con::Attr a = messageAttr();
  con::dispOutAt(row, 0, std::string(static_cast<std::size_t>(con::maxCol() + 1), ' '), a);
  con::dispOutAt(row, col, cText, a);
  con::setPos(row, col + len(cText));
  if (lBell) BELL();
  // Tests whether a wait was given, not its value: the 0.0 passed by CZEKAJ counts as a wait.
  if (nWait) {
    // Keys typed ahead would otherwise end the wait before the message could be read.
    con::clearKeys();
    con::setCursor(con::SC_NORMAL);
    con::inkeyWait(*nWait);
    // The cursor is left hidden, whatever its shape was before the call.
    con::setCursor(con::SC_NONE);
    con::dispOutAt(row, 0, std::string(static_cast<std::size_t>(con::maxCol() + 1), ' '), a);
  }
}

void CZEKAJ(const std::string& cText, bool lBell) {
  std::string t = trim(cText);
  KOMENT(t + (t.empty() ? "" : " - ") + "Naciśnij dowolny klawisz..."_cp, 0.0, lBell);
}

// Shows a message on the last row and puts the row back afterwards. With the bell, which is the
// default, it only pauses and returns cAnswer unchanged. Without it, it reads keys until the
// answer is N or T; cAnswer is a reference, so the caller's variable changes too.
std::string UWAGA(const std::string& cText, std::optional<bool> lBell, std::string& cAnswer) {
  int last = con::maxRow();
  std::string saved = con::saveScreen(last, 0, last, con::maxCol());
  bool bell = lBell.value_or(true);
  KOMENT(cText);
  if (bell) {
    BELL();
    PRZERWA();
  } else {
    con::clearKeys();
    // KOMENT has just left the cursor after the text; the position is kept because each pass
    // writes the answer there and moves the cursor.
    int row = con::row(), col = con::col();
    for (;;) {
      if (cAnswer.size() == 1 && cAnswer[0] >= 'A' && cAnswer[0] <= 'Z')
        con::dispOutAt(row, col, cAnswer, attrOf(globals::C_I(), "N/W"));
      con::setPos(row, col);
      int shape = con::setCursor(con::SC_NORMAL);
      int k = con::inkeyWait(0);
      con::setCursor(shape);
      // Enter accepts only a valid answer. Starting from "T", typing x shows X and Enter is then
      // ignored, while typing n stores "N" and ends the loop at once.
      if (k == con::K_ENTER) {
        if (cAnswer == "N" || cAnswer == "T") break;
      } else if (k == con::K_ESC || k == 0) {
        cAnswer = "N";
        break;
      } else if (k > 0 && k < 256) {
        cAnswer = std::string(1, static_cast<char>(eval::upperChar(static_cast<unsigned char>(k))));
        if (cAnswer == "N" || cAnswer == "T") break;
      }
    }
  }
  con::restScreen(last, 0, last, con::maxCol(), saved);
  return cAnswer;
}

// Shows a text between two rules across the full width, waits, and restores what was beneath. A
// text that is not given falls back to a standard heading, and a wait that is not given to
// globals::PRNPRZER().
void KOMUWAGA(const Value& nRow, const Value& cText, const Value& nWait) {
  Value rowArg = nRow, textArg = cText, waitArg = nWait;
  if (!nRow.isNumber()) {  // (text, wait): the box sits on the last rows
    textArg = nRow;
    waitArg = cText;
    rowArg = Value(con::maxRow());
  }
  std::string text = textArg.isText() ? textArg.text() : "U W A G A  !!!";
  double wait = waitArg.isNumber() ? waitArg.number() : globals::PRNPRZER();
  int last = con::maxRow(), right = con::maxCol();
  std::vector<std::string> lines = splitMessage(text, right, true);
  // An empty text gives a box of the two rules alone, whatever splitMessage returns for it.
  if (len(text) == 0) lines.clear();
  int n = std::min(static_cast<int>(lines.size()), last - 1);
  lines.resize(static_cast<std::size_t>(n));
  // nRow is the row of the first text line as long as the box fits: row 5 with 2 lines gives rules
  // on 4 and 7. If it does not fit, the box moves up and keeps off the last row: row 24 on a
  // 25-row screen with 2 lines gives bottom 23 and top 20.
  int bottom = std::min(static_cast<int>(rowArg.number()) + n, last - 1);
  int top = std::max(bottom - n - 1, 0);
  std::string saved = con::saveScreen(top, 0, bottom, right);
  int shape = con::cursorShape();
  con::Attr a = messageAttr();
  con::scroll(top, 0, bottom, right);
  std::string rule;
  for (int i = 0; i <= right; ++i) rule += "─"_cp;
  con::dispOutAt(top, 0, rule, a);
  con::dispOutAt(bottom, 0, rule, a);
  // The second condition matters when top was held at 0: the lines that no longer fit are dropped
  // instead of overwriting the lower rule.
  for (int i = 0; i < n && top + 1 + i < bottom; ++i) {
    const std::string& l = lines[static_cast<std::size_t>(i)];
    con::dispOutAt(top + 1 + i, std::max(2, (right - len(l)) / 2), l, a);
  }
  con::clearKeys();
  BELL();
  if (wait == 0) con::setCursor(con::SC_NORMAL);
  // A negative wait reads no key, so the box is taken off again at once.
  if (wait >= 0) con::inkeyWait(wait);
  con::setCursor(shape);
  con::restScreen(top, 0, bottom, right, saved);
}

void BELL() {
  // A count of zero or less makes no sound.
  for (int i = 0; i < globals::PRNBELL(); ++i) {
    con::tone(100, 2);
    con::tone(0, 1);
  }
}

// Pauses for globals::PRNPRZER() and keeps the key in ZN. When the pause is not positive ZN keeps
// its old value, but the last row is still cleared and the cursor put at its start.
void PRZERWA() {
  con::clearKeys();
  double pause = globals::PRNPRZER();
  if (pause > 0) globals::setZN(con::inkeyWait(pause));
  int last = con::maxRow();
  con::scroll(last, 0, last, con::maxCol());
  con::setPos(last, 0);
}

void BLAD() {
  BELL();
  PRZERWA();
  // Set only after the pause, so the mark appears once the bell and the wait are over.
  globals::setBLAD(1);
}

// ---------------------------------------------------------------------------
// Screen areas, cursor and key bindings.

Value SSCREEN(std::optional<int> nTop, std::optional<int> nLeft, std::optional<int> nBottom,
              std::optional<int> nRight) {
  // Missing edges default to those of the screen, so a call without arguments saves all of it.
  int t = nTop.value_or(0), l = nLeft.value_or(0), b = nBottom.value_or(con::maxRow()),
      r = nRight.value_or(con::maxCol());
  // The coordinates travel with the image, which lets RSCREEN put it back without being told
  // where. RSCREEN reads the elements in this order.
  return Value::array({Value(t), Value(l), Value(b), Value(r), Value(con::saveScreen(t, l, b, r))});
}

bool RSCREEN(const Value& saved) {
  if (!saved.isArray() || saved.array()->items.size() < 5) return false;
  const auto& a = saved.array()->items;
  con::restScreen(static_cast<int>(a[0].number()), static_cast<int>(a[1].number()), static_cast<int>(a[2].number()),
                  static_cast<int>(a[3].number()), a[4].text());
  return true;
}

// Clears an area, frames it if asked and returns the image of what was there. Unlike SSCREEN it
// returns no coordinates, so the caller must keep them for the restore.
std::string WINDOW(int nTop, int nLeft, int nBottom, int nRight, const Value& xFrame,
                   const std::optional<std::string>& cColor) {
  std::string image = con::saveScreen(nTop, nLeft, nBottom, nRight);
  {
    // The inner block ends the colour scope before the frame is drawn, since the frame takes its
    // own colour.
    ColorScope c(globals::C_S());
    con::scroll(nTop, nLeft, nBottom, nRight);
  }
  // A text is used as the frame characters themselves, 1 and 2 choose a single or double line, and
  // anything else leaves the window without a frame.
  std::string frame;
  if (xFrame.isText()) frame = xFrame.text();
  else if (xFrame.isNumber() && xFrame.number() == 1) frame = con::B_SINGLE;
  else if (xFrame.isNumber() && xFrame.number() == 2) frame = con::B_DOUBLE;
  if (!frame.empty()) {
    std::optional<std::string> color = cColor;
    if (!color) color = xFrame.isNumber() && xFrame.number() == 2 ? globals::C_R1() : globals::C_R();
    con::box(nTop, nLeft, nBottom, nRight, frame, color.value_or(""));
  }
  return image;
}

// Draws nothing, but stays in the function table so that calls by this name still resolve.
void SHADOW(const Value&, const Value&, const Value&, const Value&) {}

// Without a shape it only reports the current one; with a shape it sets it and returns what
// setCursor gives back.
int CURSOR(std::optional<int> nShape) {
  if (!nShape) return con::cursorShape();
  return con::setCursor(*nShape);
}

// Binds one block to several keys and returns {code, previous binding} pairs in the order of
// binding, for RESTSETKEY. Elements that are not numbers are skipped.
Value SAVESETKEY(const Value& aKeys, const Value& bBlock) {
  std::vector<Value> saved;
  if (aKeys.isArray()) {
    for (const Value& k : aKeys.array()->items) {
      if (!k.isNumber()) continue;
      int code = static_cast<int>(k.number());
      Value prev = con::setKey(code, bBlock);
      saved.push_back(Value::array({Value(code), prev}));
    }
  }
  return Value::array(std::move(saved));
}

void RESTSETKEY(const Value& saved) {
  if (!saved.isArray()) return;
  const auto& items = saved.array()->items;
  // Goes backwards so that a key listed twice gets its first binding back. If key 5 had A and was
  // bound to B twice, the pairs are {5,A} and {5,B}; undoing B first and A last leaves A.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->isArray() || it->array()->items.size() < 2) continue;
    const auto& p = it->array()->items;
    con::setKey(static_cast<int>(p[0].number()), p[1]);
  }
}

// ---------------------------------------------------------------------------
// Progress.

std::string progressBar(int width, double total, double done, int* filled) {
  // A total of zero or less counts as nothing done, which also avoids the division.
  double f = total > 0 ? done / total : 0;
  f = std::clamp(f, 0.0, 1.0);  // more done than the total shows a full bar and 100%
  std::string pct = std::to_string(static_cast<int>(eval::xround(f * 100, 0))) + "%";
  std::string bar;
  for (int i = 0; i < width; ++i) bar += "░"_cp;
  // The percentage starts at the middle cell and overwrites shade characters by index, so the bar
  // must hold one byte per column.
  int at = width / 2;
  for (std::size_t i = 0; i < pct.size() && at + static_cast<int>(i) < width; ++i)
    bar[static_cast<std::size_t>(at) + i] = pct[i];
  // Rounded down, while the percentage is rounded: 50 of 200 at width 53 shows 25% with 13 cells
  // filled. As f is at most 1, the count never passes the width, which drawBar needs for its cuts.
  if (filled) *filled = static_cast<int>(f * width);
  return bar;
}

namespace {

void drawBar(int row, int col, int width, double total, double done) {
  int filled = 0;
  std::string bar = progressBar(width, total, done, &filled);
  // C_I1 is preferred for the done part, then C_I, then the fixed fallback.
  con::Attr doneAttr = globals::C_I1() ? attrOf(globals::C_I1(), "N/W") : attrOf(globals::C_I(), "N/W");
  con::dispOutAt(row, col, bar.substr(0, static_cast<std::size_t>(filled)), doneAttr);
  con::dispOutAt(row, col + filled, bar.substr(static_cast<std::size_t>(filled)), attrOf(globals::C_S(), "W/N"));
}

// What one progress box shows. bars decides how many line and bar pairs are drawn; the fields of
// the others are ignored.
struct Odometer {
  std::string text, line2, line3;
  double total1 = 0, done1 = 0, total2 = 0, done2 = 0;
  bool spin = false;
  int bars = 0;
};

// Draws the whole box anew at the centre of the screen. Nothing beneath is saved, so a caller who
// wants the old screen back must save it before the first call.
void drawOdometer(const Odometer& o) {
  const int height = o.bars == 0 ? 4 : o.bars == 1 ? 7 : 9;
  // On 25 rows by 80 columns, one bar gives height 7, top 8 and left 9: the border runs from row 9
  // to 14 and the bar lies on row 13.
  const int top = static_cast<int>(con::maxRow() / 2.0 - height / 2.0);
  const int left = static_cast<int>(con::maxCol() / 2.0 - 30);
  ColorScope c(globals::C_K());
  // Groups the clearing, border and bars into one screen update, so repeated calls do not flicker;
  // dispEnd must close it.
  con::dispBegin();
  con::scroll(top, left, top + height, left + 60);
  con::boxDouble(top + 1, left + 2, top + height - 1, left + 58);
  // Read after the colour scope is set, so it is the C_K colour when there is one.
  con::Attr a = con::colorAttr(con::CLR_STANDARD);
  std::string first = o.text + (o.spin ? " " + nextSpinner() : std::string());
  con::dispOutAt(top + 2, left + 4, text::padCentre(first, 53), a);
  if (o.bars >= 1) {
    con::dispOutAt(top + 4, left + 4, text::padRight(o.line2, 53), a);
    drawBar(top + 5, left + 4, 53, o.total1, o.done1);
  }
  if (o.bars >= 2) {
    con::dispOutAt(top + 6, left + 4, text::padRight(o.line3, 53), a);
    drawBar(top + 7, left + 4, 53, o.total2, o.done2);
  }
  con::dispEnd();
}

bool spinWanted(const Value& xSpin) { return !xSpin.empty(); }

}  // namespace

void ODOMETER0(const std::string& cText) {
  Odometer o;
  o.text = cText;
  o.spin = true;
  drawOdometer(o);
}

void ODOMETER1(const std::string& cText, const std::string& cLine2, double nTotal, double nDone, const Value& xSpin) {
  Odometer o;
  o.text = cText;
  o.line2 = cLine2;
  o.total1 = nTotal;
  o.done1 = nDone;
  o.spin = spinWanted(xSpin);
  o.bars = 1;
  drawOdometer(o);
}

void ODOMETER2(const std::string& cText, const std::string& cLine2, double nTotal1, double nDone1,
               const std::string& cLine3, double nTotal2, double nDone2, const Value& xSpin) {
  Odometer o;
  o.text = cText;
  o.line2 = cLine2;
  o.line3 = cLine3;
  o.total1 = nTotal1;
  o.done1 = nDone1;
  o.total2 = nTotal2;
  o.done2 = nDone2;
  o.spin = spinWanted(xSpin);
  o.bars = 2;
  drawOdometer(o);
}

void ODOMETERYY(int nRow, double nTotal, double nDone, const std::optional<std::string>& cText) {
  // Gives the same column as the bar in the boxed form: 13 on an 80-column screen. The text takes
  // the columns before it and the 53 cells follow.
  int width = static_cast<int>(con::maxCol() / 2.0 - 30) + 4;
  con::dispOutAt(nRow, 0, text::padRight(cText.value_or("Przetwarzanie"), width), messageAttr());
  drawBar(nRow, width, 53, nTotal, nDone);
}

// Turns one step per call at a given cell, with a counter apart from that of the progress boxes.
void SMIGLO(int nRow, int nCol) {
  // Per thread: each window turns its own spinner.
  thread_local int n = 0;
  static const std::string chars[] = {"\\", "|", "/", "─"_cp};
  con::dispOutAt(nRow, nCol, chars[n++ % 4], messageAttr());
}

// ---------------------------------------------------------------------------

namespace {
// Stands behind the message names at the end of the table: it shows nothing and returns an empty
// value, so a caller gets no answer from it.
Value nothing(Args&) { return Value(); }

// Takes the bell as optional, so a call by name that leaves it out counts as no bell.
void kOMENT(const std::string& t, std::optional<double> w, std::optional<bool> b, std::optional<int> r,
            std::optional<int> c) {
  KOMENT(t, w, b.value_or(false), r, c);
}
void cZEKAJ(const std::string& t, std::optional<bool> b) { CZEKAJ(t, b.value_or(false)); }
int rAMA1(const Value& t) { return RAMA1(t); }
}  // namespace

constexpr eval::FnRow kFrameFunctions[] = {
    {"RAMA", eval::typed<&RAMA>},
    {"RAMA0", eval::typed<&RAMA0>},
    {"RAMA1", eval::typed<&rAMA1>},
    {"SUKS", eval::typed<&SUKS>},
    {"DISPMEMO", eval::typed<&DISPMEMO>},
    {"KOMENT", eval::typed<&kOMENT>},
    {"CZEKAJ", eval::typed<&cZEKAJ>},
    {"NCENTER", eval::typed<&NCENTER>},
    {"UWAGA", eval::typed<&UWAGA>},
    {"KOMUWAGA", eval::typed<&KOMUWAGA>},
    {"BELL", eval::typed<&BELL>},
    {"PRZERWA", eval::typed<&PRZERWA>},
    {"BLAD", eval::typed<&BLAD>},
    {"SSCREEN", eval::typed<&SSCREEN>},
    {"RSCREEN", eval::typed<&RSCREEN>},
    {"WINDOW", eval::typed<&WINDOW>},
    {"SHADOW", eval::typed<&SHADOW>},
    {"CURSOR", eval::typed<&CURSOR>},
    {"SAVESETKEY", eval::typed<&SAVESETKEY>},
    {"RESTSETKEY", eval::typed<&RESTSETKEY>},
    {"ODOMETER0", eval::typed<&ODOMETER0>},
    {"ODOMETER1", eval::typed<&ODOMETER1>},
    {"ODOMETER2", eval::typed<&ODOMETER2>},
    {"ODOMETERYY", eval::typed<&ODOMETERYY>},
    {"SMIGLO", eval::typed<&SMIGLO>},
    {"MSGEXCLAMATION", &nothing},
    {"MSGSTOP", &nothing},
    {"MSGOKCANCEL", &nothing},
    {"MSGYESNO", &nothing},
    {"HMGALERT", &nothing},
};

// Must run before an expression calls any of these names.
void registerFrameFunctions() {
  eval::registerFunctions(kFrameFunctions);
}

}  // namespace zux::ui
