/*
 * Draws the module's text-mode boxes and reads short answers at the cursor. TB_UWAGA saves the
 * rows it covers and restores them after the wait, while INFORM1 restores only the last row and
 * blanks its box. BOXC and PROMPT leave their drawing in place. With the default row, CLEAR24
 * returns the text that LINIA24 later puts back.
 */
#include "session/screen.hpp"

#include <algorithm>
#include <cstdlib>

#include "data/frontend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "session/finish.hpp"
#include "session/globals.hpp"
#include "session/program.hpp"
#include "session/session.hpp"

namespace zux::session {

using namespace zux::literals;
namespace con = zux::console;
using eval::Value;

namespace {

constexpr int kScreenWidth = 80;

// Meant to be called once hasFrame has said yes: any number other than 2 gives the single frame.
std::string frameOf(const Value& frame) {
  if (frame.isText()) return frame.text();
  if (frame.isNumber() && frame.number() == 2) return con::B_DOUBLE;
  return con::B_SINGLE;
}

// NIL is neither text nor number and so means no frame, as do 0 and an empty text.
bool hasFrame(const Value& frame) {
  if (frame.isText()) return !frame.text().empty();
  return frame.isNumber() && frame.number() != 0;
}

void signal() { con::tone(800, 1); }

}  // namespace

std::vector<std::string> warningLines(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  for (;;) {
    std::size_t at = text.find(';', pos);
    std::string piece = text.substr(pos, at == std::string::npos ? std::string::npos : at - pos);
    // Empty pieces add no line, so "A;;B" gives two lines and an empty text gives none.
    if (!piece.empty()) lines.push_back(text::padCentre(piece, width));
    if (at == std::string::npos) break;
    pos = at + 1;
  }
  return lines;
}

void TB_UWAGA(const std::string& text, bool wait, const Value& frame) {
  ZUX_PROCEDURE("TB_UWAGA");
  const bool framed = hasFrame(frame);
  // The frame takes one column on each side.
  const int width = framed ? kScreenWidth - 2 : kScreenWidth;
  std::vector<std::string> lines = warningLines(text, width);
  const int last = con::maxRow();
  const int n = int(lines.size());
  // With last row 24 and two lines, the text stands on rows 22 and 23 either way; a frame runs
  // from row 21 to row 24.
  const int top = last - n - (framed ? 1 : 0);
  // The clamp keeps the saved area on the screen when the message has more lines than fit.
  const int saveTop = std::max(0, framed ? top - 1 : top);
  const std::string saved = con::saveScreen(saveTop, 0, last, con::maxCol());
  if (framed) con::box(top, 0, last, kScreenWidth - 1, frameOf(frame), globals::C_I());
  for (int i = 0; i < n; ++i) con::say(last - n + i, framed ? 1 : 0, lines[std::size_t(i)], globals::C_1());
  signal();
  // A wait of 0 has no time limit, so the added 0.1 keeps the timed wait finite when PRNPRZER is
  // 0.
  if (wait) con::inkeyWait(0);
  else con::inkeyWait(globals::PRNPRZER() + 0.1);
  con::restScreen(saveTop, 0, last, con::maxCol(), saved);
}

void BOXC(int top, int left, int bottom, int right) {
  // Clearing has to come first, as it would wipe the frame.
  con::scroll(top, left, bottom, right);
  con::setPos(top, left);
  con::boxSingle(top, left, bottom, right);
}

void PROMPT(const std::string& text, int row, int col, int extraWidth) {
  // Leaves one blank before the right border: five characters at column 10 end at column 14, and
  // the border stands at 16.
  const int right = col + 1 + int(text.size()) + extraWidth;
  con::scroll(row - 1, col - 1, row + 1, right);
  con::boxSingle(row - 1, col - 1, row + 1, right);
  con::say(row, col, text);
}

void INFORM1(const std::string& line1, const std::string& line2) {
  const int last = con::maxRow();
  const std::string bottom = con::saveScreen(last, 0, last, con::maxCol());
  con::scroll(5, 1, 8, 45);
  con::boxSingle(5, 1, 8, 45);
  const int centre = last - 2;
  con::say(6, centre - int(line1.size()) / 2, line1);
  con::say(7, centre - int(line2.size()) / 2, line2);
  signal();
  // The pause after an error: a key, or the seconds of PRNPRZER.
  con::clearKeys();
  // With PRNPRZER at zero or below there is no pause and ZN keeps its value; passing 0 on would
  // wait without limit.
  if (double wait = globals::PRNPRZER(); wait > 0) eval::varSet("ZN", Value(con::inkeyWait(wait)));
  con::scroll(last, 0, last, con::maxCol());
  con::scroll(5, 1, 8, 45);
  con::restScreen(last, 0, last, con::maxCol(), bottom);
}

std::string CLEAR24(const std::optional<std::string>& colour, std::optional<int> row) {
  const int last = con::maxRow();
  const int r = row.value_or(last);
  std::string saved = con::saveScreen(last, 0, last, con::maxCol());
  std::string previous = con::getColor();
  if (colour) con::setColor(*colour);
  con::scroll(r, 0, r, con::maxCol());
  // The caller's colour is put back at once, so `colour` affects only the cleared row.
  con::setColor(previous);
  con::setPos(r, 0);
  return saved;
}

std::string LINIA24(const std::optional<std::string>& saved, std::optional<int> row) {
  const int r = row.value_or(con::maxRow());
  // Read before the saved text goes back, so the call swaps the two and its result can be used to
  // undo it.
  std::string current = con::saveScreen(r, 0, r, con::maxCol());
  if (saved) con::restScreen(r, 0, r, con::maxCol(), *saved);
  return current;
}

bool GET_TN() {
  const int r = con::row(), c = con::col();
  // The cursor returns to the same cell after each character, so the next one overwrites it.
  auto show = [&](char ch) {
    con::say(r, c, std::string(1, ch), globals::C_I());
    con::setPos(r, c);
  };
  show('T');
  for (;;) {
    int k = con::inkeyWait(0);
    // The ending key decides the result, not the letter shown: Enter redraws "T" and gives true,
    // Esc redraws "N" and gives false. Other characters are only echoed.
    if (k == con::K_ENTER) {
      show('T');
      return true;
    }
    if (k == con::K_ESC) {
      show('N');
      return false;
    }
    if (k == 'N' || k == 'n') show('N');
    else if (k == 'T' || k == 't') show('T');
    else if (k >= 32 && k <= 255) show(char(k));
  }
}

void INVER(int row, int col, const std::string& text) { con::say(row, col, text, globals::C_I()); }

void KOMWYB() { data::uiCmt("Wybierz funkcję przy pomocy pierwszego znaku lub strzałek i klawisza Enter"_cp); }

// Goes straight to finishProgram, so an installed Program's endProgram is not called.
void QUITPROGRAM() { session::finishProgram(0); }

}  // namespace zux::session
