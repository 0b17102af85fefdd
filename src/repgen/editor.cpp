/*
 * Edits the page image of a report on the screen and keeps the positions of the definition's rows
 * in step with it. DMEDIT locks the definition, opens or creates the image, converts the
 * definition when the image is empty and runs the key loop of Editor. An operation first changes
 * the PageImage in memory; apply then has ImageWriter store the changed lines in RAP and the moved
 * rows in GENRAP at once. Leaving without saving therefore rests on file copies, not on changes
 * held back in memory. Screen positions count from 0, stored pages, lines and columns from 1.
 */
#include "repgen/editor.hpp"

#include <algorithm>
#include <filesystem>
#include <map>

#include "data/frontend.hpp"
#include "data/hotkeys.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/structures.hpp"
#include "output/files.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "repgen/computation.hpp"
#include "repgen/definition.hpp"
#include "repgen/internal.hpp"
#include "repgen/language.hpp"
#include "repgen/list.hpp"
#include "repgen/rows.hpp"

namespace zux::repgen {

using namespace zux::literals;
using eval::Value;
namespace con = zux::console;

namespace {

std::string definitionName() {
  std::optional<Value> v = eval::varValue("TYT_RIF");
  return v && v->isText() ? eval::upper(text::trim(v->text())) : std::string();
}

// The path as the data set names it, for messages; definitionFile gives the host path used for the
// file itself.
std::string shownFile(const std::string& name, const char* ext) { return definitionFolder() + name + ext; }

// An empty path, which definitionFile gives for a name it cannot resolve, is passed over, and a
// failed deletion raises nothing.
void removeFile(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove(path, ec);
}

// The header row of the open definition (record 0 when there is none).
uint32_t headerRecord(xbase::Area& d) {
  // The place is restored on return, so a caller must go to the returned record itself before
  // reading or writing it.
  KeptPlace kept(d, 1);
  for (d.goTop(); !d.eof(); d.skip(1)) {
    std::string kind = text::trim(d.get("TYP").text());
    if (d.get("LP").number() == 0 && !kind.empty() && kind[0] == 'N') return d.recno();
    // In LP order no header can follow a row with LP above 0. Without that order the search has to
    // cover the whole table.
    if (d.get("LP").number() > 0 && d.order() == 1) break;
  }
  return 0;
}

// A row's placeholder: its trimmed picture, the default when empty.
std::string placeholder(xbase::Area& d) {
  std::string p = text::trim(d.get("ATRYBUTY").text());
  return p.empty() ? std::string(kDefaultPicture) : p;
}

}  // namespace

// A missing value or one below 80 counts as 140, the same limit and default as in
// setKMAXFromHeader.
int KMAX() {
  std::optional<Value> v = eval::varValue("KMAX");
  return v && v->isNumber() && v->number() >= 80 ? int(v->number()) : 140;
}

// Must run before OPENRAP and loadPageImage, which take the width from KMAX. The definition is
// left standing on its header row when there is one.
int setKMAXFromHeader() {
  int k = 140;
  if (xbase::Area* d = definitionArea()) {
    uint32_t h = headerRecord(*d);
    if (h) {
      d->goTo(h);
      int width = int(d->get("KOLUMNA").number());
      if (width > 79) {
        k = width;
      } else {
        // A header narrower than 80 is corrected in the table too, so that the stored width and
        // KMAX agree.
        d->put("KOLUMNA", Value(k));
        d->commit();
      }
    }
  }
  eval::varSet("KMAX", Value(k));
  return k;
}

// The name comes from the variable TYT_RIF, not from a parameter, so that variable must name the
// definition being edited. A missing image is created empty, and DMEDIT takes an empty image as
// the sign that a conversion is due.
bool OPENRAP() {
  const std::string name = definitionName();
  const std::string file = definitionFile(name, ".EDY");
  if (file.empty()) return false;
  if (!os::exists(file)) {
    data::uiCmt("Tworzenie zbioru \""_cp + shownFile(name, ".EDY") + "\"");
    if (!data::createDataTable(definitionFolder() + name + ".EDY", data::STRUC_RAP(KMAX()))) {
      data::alert("Nie można utworzyć zbioru \""_cp + shownFile(name, ".EDY") + "\"");
      return false;
    }
  }
  if (!openPageImage(name)) {
    data::alert("Nie można otworzyć zbioru \""_cp + shownFile(name, ".EDY") + "\"");
    return false;
  }
  xbase::Area* img = pageImageArea();
  // Later code uses the positions of these three fields without testing them, so a table lacking
  // one is closed and refused here.
  if (!img->fieldPos("ZPS") || !img->fieldPos("NR") || !img->fieldPos("LINIA")) {
    xbase::workspace().close(img->number());
    data::alert("Nie można otworzyć zbioru \""_cp + shownFile(name, ".EDY") + "\"");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The model and its writing.

PageImage loadPageImage() {
  // Lines are read first and rows second. Without both tables open the result is an image with no
  // lines.
  xbase::Area* img = pageImageArea();
  xbase::Area* d = definitionArea();
  PageImage out(KMAX());
  if (!img || !d) return out;
  {
    KeptPlace kept(*img, 1);
    const int fNr = img->fieldPos("NR"), fZps = img->fieldPos("ZPS"), fLine = img->fieldPos("LINIA");
    // Numbers and records are collected before any line is read; lines with equal numbers then
    // follow their record numbers.
    std::vector<std::pair<int, uint32_t>> order;
    for (img->goTop(); !img->eof(); img->skip(1)) order.push_back({int(img->get(fNr).number()), img->recno()});
    // Without its index the lines still come in the order of their numbers.
    std::stable_sort(order.begin(), order.end());
    for (const auto& [nr, recno] : order) {
      img->goTo(recno);
      out.appendLine(img->get(fLine).text(), img->get(fZps).logical(), recno);
    }
  }
  KeptPlace kept(*d, 1);
  for (d->goTop(); !d->eof(); d->skip(1)) {
    if (d->get("LP").number() <= 0) continue;
    PageImage::Placement p;
    p.recno = d->recno();
    p.page = int(d->get("STRONA").number());
    p.line = int(d->get("WIERSZ").number());
    p.column = int(d->get("KOLUMNA").number());
    p.picture = placeholder(*d);
    std::string kind = text::trim(d->get("TYP").text());
    // A row of kind K has no place on the image, so whatever position it stores is ignored. Only
    // the copy in memory is changed.
    if (!kind.empty() && kind[0] == 'K') p.page = p.line = p.column = 0;
    out.addRow(std::move(p));
  }
  return out;
}

// Takes the image as what the table holds now; writeLines compares against it. Lines without a
// record are left out, as they are still to be added.
void ImageWriter::remember(const PageImage& img) {
  stored_.clear();
  for (std::size_t i = 0; i < img.size(); ++i)
    if (img.line(i).recno) stored_[img.line(i).recno] = {int(i) + 1, img.line(i).pageStart, img.line(i).text};
}

void ImageWriter::writeLines(PageImage& img) {
  xbase::Area* a = pageImageArea();
  if (!a) return;
  xbase::workspace().select(a->number());
  const int fNr = a->fieldPos("NR"), fZps = a->fieldPos("ZPS"), fLine = a->fieldPos("LINIA");
  // Records of removed lines are only marked as deleted here; DMEDIT packs the table when the work
  // is saved.
  for (uint32_t r : img.takeDropped()) {
    a->goTo(r);
    a->deleteRecord();
    stored_.erase(r);
  }
  for (std::size_t i = 0; i < img.size(); ++i) {
    const PageImage::Line& l = img.line(i);
    const int nr = int(i) + 1;
    if (l.recno) {
      auto it = stored_.find(l.recno);
      if (it != stored_.end() && it->second.nr == nr && it->second.pageStart == l.pageStart &&
          it->second.text == l.text)
        continue;
      a->goTo(l.recno);
    } else {
      // When no record can be added the line stays without one, so the next call tries it again.
      if (!data::ADDREC(false, true)) continue;
      img.setRecno(i, a->recno());
    }
    if (a->get(fNr).number() != nr) a->put(fNr, Value(nr));
    a->put(fZps, Value(l.pageStart));
    a->put(fLine, Value(l.text));
    stored_[img.line(i).recno] = {nr, l.pageStart, l.text};
  }
  a->commit();
}

// `rows` holds indexes into img.rows(), not record numbers. The current order is passed on
// unchanged, so KeptPlace only brings back the record.
void ImageWriter::writeRows(const PageImage& img, const std::vector<std::size_t>& rows) {
  xbase::Area* d = definitionArea();
  if (!d || rows.empty()) return;
  KeptPlace kept(*d, d->order());
  for (std::size_t i : rows) {
    const PageImage::Placement& p = img.rows()[i];
    d->goTo(p.recno);
    d->put("STRONA", Value(p.page));
    d->put("WIERSZ", Value(p.line));
    d->put("KOLUMNA", Value(p.column));
  }
  d->commit();
}

// ---------------------------------------------------------------------------
// The conversion of the older form.

bool GENRAP_RAP(const std::string&) {
  // Builds the image of an older definition by drawing its texts and the pictures of its W rows at
  // their stored positions. The T rows stay in the table here; KONW_GENRAP deletes them
  // afterwards.
  xbase::Area* d = definitionArea();
  xbase::Area* image = pageImageArea();
  if (!d || !image) return false;
  const int width = KMAX();
  struct Piece {
    int page, line, column;
    std::string text;
  };
  std::vector<Piece> pieces;
  {
    KeptPlace kept(*d, 1);
    for (d->goTop(); !d->eof(); d->skip(1)) {
      std::string kind = text::trim(d->get("TYP").text());
      const char k = kind.empty() ? ' ' : kind[0];
      if (d->get("LP").number() == 0 && k == 'N') {
        d->put("STRONA", Value(999));
        d->put("WIERSZ", Value(999));
        if (d->get("KOLUMNA").number() < 80) d->put("KOLUMNA", Value(width));
        continue;
      }
      // The default picture is stored before the placeholder is taken, so the table and the image
      // show the same one.
      if (k == 'W' && text::trim(d->get("ATRYBUTY").text()).empty()) d->put("ATRYBUTY", Value(kDefaultPicture));
      if (k != 'W' && k != 'T') continue;
      const int page = int(d->get("STRONA").number()), line = int(d->get("WIERSZ").number()),
                column = int(d->get("KOLUMNA").number());
      // Rows without a usable position keep their place in the definition but are not drawn.
      if (page < 1 || page >= 999 || line < 1 || column < 1) continue;
      pieces.push_back({page, line, column, k == 'T' ? text::trim(d->get("WYRAZENIE").text()) : placeholder(*d)});
    }
    d->commit();
  }
  // Sorted by page, line and column, the pieces can be drawn in one forward pass; pieces at one
  // position keep the order in which they were read.
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
    return std::tie(a.page, a.line, a.column) < std::tie(b.page, b.line, b.column);
  });
  PageImage img(width);
  int page = 1, line = 0;
  for (const Piece& p : pieces) {
    // What would stand beyond the 999th line has no line number.
    if (img.size() >= PageImage::kMaxLines && (p.page > page || p.line > line)) break;
    if (p.page > page) {
      // An empty first page still has its line: the page numbers stay.
      if (img.size() == 0) img.appendLine({});
      page = p.page;
      line = 0;
    }
    while (line < p.line && img.size() < PageImage::kMaxLines) {
      img.appendLine({}, line == 0 && page > 1);
      ++line;
    }
    img.write(img.size() - 1, p.column - 1, p.text);
  }
  // The lines built here have no records yet, so the writer appends each of them to RAP.
  ImageWriter(PageImage(width)).writeLines(img);
  return true;
}

// Deletes the T rows, whose text GENRAP_RAP has already drawn into the image; run before it, this
// would lose them. Packing changes record numbers, so none noted earlier may be used afterwards.
bool KONW_GENRAP(const std::string&) {
  data::uiCmt("Proszę czekać - trwa konwersja zbioru na nową wersję."_cp);
  xbase::Area* d = definitionArea();
  if (!d) return false;
  for (d->goTop(); !d->eof(); d->skip(1)) {
    std::string kind = text::trim(d->get("TYP").text());
    if (!kind.empty() && kind[0] == 'T') d->deleteRecord();
  }
  d->commit();
  d->pack();
  d->goTop();
  return true;
}

// Parses and stores each formula row again. The check can widen the formula field and reopen the
// definition, so the caller must fetch its area anew.
bool KONW_WYR(const std::string& name) {
  data::uiCmt("Proszę czekać. Trwa kontrola poprawności wyrażeń."_cp);
  Loaded rows;
  const bool ok = LOADDM(name, rows, true);
  if (!ok) data::alert("Po konwersji w celu wyłapania błędów wcisnąć klawisz F5."_cp);
  return ok;
}

// ---------------------------------------------------------------------------
// The title.

namespace {

// Leaves the definition on the header row; record 0, meaning no header, gives an empty title.
std::string titleOf(xbase::Area& d, uint32_t h) {
  if (!h) return {};
  d.goTo(h);
  return text::trim(d.get("WYRAZENIE").text());
}

void showTitle(const std::string& title) {
  std::string top = " DEFINIOWANIE RAPORTU :    "_cp + title;
  con::say(0, 0, text::padRight(top.substr(0, std::size_t(con::maxCol() + 1)), con::maxCol() + 1));
}

}  // namespace

// Makes sure there is a header row, asks for a new title when `ask` is set, and shows the title in
// the top screen row.
void PISZ_GLOWEK(bool ask) {
  xbase::Area* d = definitionArea();
  if (!d) return;
  xbase::workspace().select(d->number());
  uint32_t h = headerRecord(*d);
  if (!h) {
    if (!data::ADDREC(false, true)) return;
    writeHeaderRow(*d, "", KMAX());
    d->put("ATRYBUTY", Value(""));
    d->commit();
    h = d->recno();
  }
  std::string title = titleOf(*d, h);
  if (ask) {
    std::optional<std::string> typed =
        output::askText("", title, 53, "@S53", "Proszę podać nazwę raportu:"_cp);
    // A question left without an answer, or a title that did not change, writes nothing and leaves
    // KASUJORA alone.
    if (typed && text::trim(*typed) != title) {
      title = text::trim(*typed);
      d->goTo(h);
      d->put("WYRAZENIE", Value(title));
      d->commit();
      eval::varSet("KASUJORA", Value(true));
    }
  }
  showTitle(title);
}

// ---------------------------------------------------------------------------
// The editor.

namespace {

const std::string kBottom = " Strzałki Home End PgUp PgDn /+Ctrl-poruszanie kursora po raporcie; Esc -wyjście"_cp;
const std::string kNotHere = "Funkcja niedostępna ze względu na położenie kursora."_cp;
const std::string kNoRoom = "Brak miejsca na wyrażenie. Zbyt blisko jest następne wyrażenie."_cp;

class Editor {
 public:
  // The rest of the class relies on at least one line, so that row_ always names an existing one;
  // an empty image gets a blank line, stored at once.
  Editor(std::string name, PageImage img) : name_(std::move(name)), img_(std::move(img)), writer_(img_) {
    if (img_.size() == 0) {
      img_.appendLine({});
      writer_.writeLines(img_);
    }
  }

  // The key loop; false when the user left without saving.
  bool run() {
    for (;;) {
      draw();
      // A key already waiting is taken without a pause; only when there is none does the loop wait
      // for one.
      int k = con::inkey();
      if (k == 0) k = con::inkeyWait(0);
      if (k == con::K_ESC) {
        // Menu answers count from 1, so 2 is leaving with saving and 3 without. Any other answer,
        // also a menu left without a choice, goes on editing.
        int c = data::uiMenu("Koniec redagowania raportu"_cp,
                           {"0 Kontynuacja", "1 Wyjście z zapisem"_cp, "2 Wyjście bez zapisu"_cp});
        if (c == 2) return true;
        if (c == 3) return false;
        continue;
      }
      key(k);
    }
  }

 private:
  std::size_t nr() const { return row_; }
  // Three screen rows go to the title, the position line and the key hints: a screen of 25 rows
  // shows 22 lines, one of 50 with full_ set shows 47.
  int viewRows() const { return std::max(1, (full_ ? con::maxRow() + 1 : std::min(25, con::maxRow() + 1)) - 3); }
  // One column is kept for the left border and one for the overflow mark, so a screen of 80
  // columns shows at most 78 of the image.
  int viewCols() const { return std::max(1, std::min(img_.width() - left_, con::maxCol() - 1)); }

  void draw() {
    // The view moves just as far as needed to bring the cursor back into it.
    if (row_ < top_) top_ = row_;
    if (int(row_ - top_) >= viewRows()) top_ = row_ - std::size_t(viewRows()) + 1;
    if (col_ < left_) left_ = col_;
    while (col_ - left_ >= std::max(1, con::maxCol() - 1)) ++left_;
    const int cols = viewCols();
    const PageImage::Position at = img_.positionOf(row_);
    std::string mode = insert_ ? "Dopisywanie" : "Nadpisywanie";
    char pos[64];
    std::snprintf(pos, sizeof pos, "  Str.%3d  Wiersz%4d  Kolumna%4d", at.page, at.line, col_ + 1);
    con::say(1, 0, text::padRight(mode + pos, con::maxCol() + 1));
    for (int r = 0; r < viewRows(); ++r) {
      const std::size_t i = top_ + std::size_t(r);
      std::string out;
      if (i < img_.size()) {
        const PageImage::Line& l = img_.line(i);
        // substr needs text at least left_ characters long, so the lines have to be kept filled up
        // to the image width.
        out = (l.pageStart ? "┼"_cp : "│"_cp) + l.text.substr(std::size_t(left_), std::size_t(cols));
        // The mark appears when something other than blanks stands beyond the right edge of the
        // view.
        if (l.text.find_first_not_of(' ', std::size_t(left_ + cols)) != std::string::npos) out += "«"_cp;
      }
      con::say(2 + r, 0, text::padRight(out, con::maxCol() + 1));
    }
    const std::string& bottom = kBottom;
    con::say(2 + viewRows(), 0, text::padRight(bottom.substr(0, std::size_t(con::maxCol() + 1)), con::maxCol() + 1));
    // The first image line is on screen row 2 and its first character right of the border, in
    // column 1.
    con::setPos(2 + int(row_ - top_), 1 + col_ - left_);
  }

  void message(const std::string& cp852) { data::alert(cp852); }


  // Writes what an operation changed; false (with nothing written) when refused.
  bool apply(const PageImage::Changes& c) {
    if (!c.ok) return false;
    writer_.writeLines(img_);
    writer_.writeRows(img_, c.rows);
    return true;
  }

  // The index in img_.rows() of the row whose placeholder covers the cursor, negative when there
  // is none.
  long rowHere() const { return img_.rowAt(row_, col_); }

  // The menus send their choices through here too, so the conditions of a key hold for both ways.
  void key(int k) {
    const int last = img_.width() - 1;
    switch (k) {
      case con::K_UP: if (row_ > 0) --row_; return;
      case con::K_DOWN:
        // Below the last line a new one is added, as a new definition's second row begins.
        if (row_ + 1 < img_.size()) ++row_;
        else if (!full() && apply(img_.insertLine(img_.size()))) ++row_;
        return;
      case con::K_LEFT: if (col_ > 0) --col_; return;
      case con::K_RIGHT: if (col_ < last) ++col_; return;
      case con::K_HOME: col_ = 0; return;
      case con::K_END: {
        std::size_t e = text::rtrim(img_.line(row_).text).size();
        col_ = std::min(int(e), last);
        return;
      }
      case con::K_CTRL_HOME: row_ = 0, col_ = 0; return;
      case con::K_CTRL_END: row_ = img_.size() - 1; return;
      case con::K_PGUP: row_ -= std::min<std::size_t>(row_, std::size_t(viewRows())); return;
      case con::K_PGDN: row_ = std::min(img_.size() - 1, row_ + std::size_t(viewRows())); return;
      case con::K_CTRL_UP:
        // The step is taken before the test, so on a page start the cursor moves on to the
        // previous one; without one it stops at the first line.
        while (row_ > 0 && !img_.line(--row_).pageStart) {}
        return;
      case con::K_CTRL_DOWN:
        while (row_ + 1 < img_.size() && !img_.line(++row_).pageStart) {}
        return;
      // The view moves together with the cursor here; to the right only the cursor moves and draw
      // scrolls when it must.
      case con::K_CTRL_LEFT: left_ = std::max(0, left_ - 10), col_ = std::max(0, col_ - 10); return;
      case con::K_CTRL_RIGHT: col_ = std::min(last, col_ + 10); return;
      case con::K_INS: insert_ = !insert_; return;
      case con::K_ALT_F9: switchHeight(); return;
      case con::K_TAB: formulaAt(false); return;
      case con::K_ENTER:
        if (rowHere() >= 0) formulaAt(true);
        else splitLine();
        return;
      case con::K_BS:
        // Backspace steps left and closes the gap there; it is refused when the character on the
        // left belongs to a placeholder, so that a picture is never damaged.
        if (col_ > 0 && img_.rowAt(row_, col_ - 1) < 0) {
          --col_;
          apply(img_.shiftText(row_, col_, -1));
        } else if (col_ > 0) {
          message("Nie można nadpisywać tekstu na symbolu wyrażenia !"_cp);
        }
        return;
      case con::K_DEL:
        // On a placeholder the whole row is taken off and remembered, elsewhere one character is
        // removed.
        if (rowHere() >= 0) takeOff();
        else apply(img_.shiftText(row_, col_, -1));
        return;
      case con::K_CTRL_INS: remember(); return;
      case con::K_ALT_INS: placeRemembered(); return;
      case con::K_ALT_R: buffer_.reset(); return;
      case con::K_CTRL_Y: deleteLine(); return;
      case con::K_CTRL_N:
        if (!full()) apply(img_.insertLine(row_));
        return;
      case con::K_CTRL_ENTER: togglePage(); return;
      case con::K_F1: help(); return;
      case con::K_F2: PISZ_GLOWEK(true); return;
      case con::K_F3: lists(true); return;
      case con::K_F4: lists(false); return;
      case con::K_F5: checkAll(); return;
      case con::K_F6: frames(); return;
      case con::K_F10: menus(0); return;
      case con::K_ALT_W: menus(1); return;
      case con::K_ALT_L: menus(2); return;
      case con::K_ALT_F: menus(3); return;
      default: break;
    }
    // Codes 32 to 255 are typed as single bytes of the screen's code page.
    if (k >= 32 && k <= 255) type(char(k));
  }

  void type(char c) {
    if (rowHere() >= 0) {
      message("Nie można nadpisywać tekstu na symbolu wyrażenia !"_cp);
      return;
    }
    // Inserting first makes room by shifting the rest of the line. When that is refused nothing is
    // typed, and the message about the line end comes only if the last column is occupied.
    if (insert_ && !img_.shiftText(row_, col_, 1).ok) {
      if (img_.line(row_).text.back() != ' ')
        message("UWAGA. Koniec linii ! Przeniesienie do następnej lini - klawisz ENTER."_cp);
      return;
    }
    img_.write(row_, col_, std::string(1, c));
    // Only the success of the shift was looked at above, so the rows it moved are collected again
    // here; overwriting moves none. Shift and character are thus stored in one go.
    apply({true, insert_ ? rowsBehind() : std::vector<std::size_t>{}});
    if (col_ < img_.width() - 1) ++col_;
    else message("UWAGA. Koniec linii ! Przeniesienie do następnej lini - klawisz ENTER."_cp);
  }

  // The rows right of the cursor on its line (their columns moved by a shift).
  std::vector<std::size_t> rowsBehind() const {
    std::vector<std::size_t> out;
    const PageImage::Position at = img_.positionOf(row_);
    for (std::size_t i = 0; i < img_.rows().size(); ++i) {
      const auto& r = img_.rows()[i];
      // Stored columns count from 1 and col_ from 0, hence the subtraction.
      if (r.placed() && r.page == at.page && r.line == at.line && r.column - 1 > col_) out.push_back(i);
    }
    return out;
  }

  // Alt+F9: the screen of 25 rows or of the whole height. A device the
  // program owns changes its height (25 or 50 rows); a terminal keeps the
  // size its user gave it, and the image then takes its whole height or 25 rows.
  void switchHeight() {
    const int before = con::desktopRows();
    data::SWITCH5025();
    // When the number of screen rows changed, the new height decides: from 25 to 50 sets full_,
    // back to 25 clears it. When it stayed the same, full_ is simply reversed.
    full_ = con::desktopRows() != before ? con::desktopRows() > 25 : !full_;
    con::clearScreen();
    // The cleared screen lost its title as well, and draw starts only at row 1.
    PISZ_GLOWEK(false);
  }

  // The image is full: a line's number has three digits.
  bool full() {
    // Shows the message itself, so callers just stop when it returns true.
    if (img_.size() < PageImage::kMaxLines) return false;
    message("Raport może mieć najwyżej 999 linii."_cp);
    return true;
  }

  void splitLine() {
    if (full()) return;
    if (apply(img_.splitLine(row_, col_))) {
      ++row_;
      col_ = 0;
    }
  }

  void deleteLine() {
    data::uiCmt("K a s o w a n i e    b i e ż ą c e j    l i n i i"_cp);
    // With a single line a blank one is added behind it first, so that deleting the old line never
    // leaves the image empty.
    if (img_.size() == 1) {
      // The image keeps one line: it is emptied.
      PageImage::Changes c = img_.insertLine(1);
      apply(c);
    }
    apply(img_.deleteLine(row_));
    // After the last line was deleted the cursor moves up to the new last one.
    if (row_ >= img_.size()) row_ = img_.size() - 1;
  }

  void togglePage() {
    // The first line begins page 1 anyway, so its page mark cannot be switched.
    if (row_ == 0) {
      message(kNotHere);
      return;
    }
    apply(img_.line(row_).pageStart ? img_.unmarkPageStart(row_) : img_.markPageStart(row_));
  }

  // BUF: a row taken off the image (placed again as it is) or a copy of one
  // (placed as a new row).
  struct Remembered {
    // An index into img_.rows(), not a record number; it loses its meaning when the rows are read
    // again, which is why reloadRows clears the buffer.
    std::size_t row;
    bool copy;
  };

  void takeOff() {
    long r = rowHere();
    if (r < 0) return;
    // The row stays in the definition and in rows() without a position; it is remembered only when
    // taking it off succeeded.
    if (apply(img_.takeOff(std::size_t(r)))) buffer_ = Remembered{std::size_t(r), false};
  }

  void remember() {
    long r = rowHere();
    if (r < 0) {
      message(kNotHere);
      return;
    }
    buffer_ = Remembered{std::size_t(r), true};
  }

  void placeRemembered() {
    if (!buffer_ || rowHere() >= 0) {
      message(kNotHere);
      return;
    }
    std::size_t row = buffer_->row;
    if (row >= img_.rows().size()) return;
    // Room is checked before RP_EGR is called for a copy, so a refusal here leaves no new row
    // behind.
    if (!img_.roomFor(row_, col_, img_.rows()[row].picture.size(), buffer_->copy ? -1 : long(row))) {
      message(kNoRoom);
      return;
    }
    // A copy takes over the formula and picture of its source but gets an LP and symbol of its
    // own. Record 0 is passed in, and the record of the new row is read from b after RP_EGR.
    if (buffer_->copy) {
      RowBuffer b = rowBufferAt(img_.rows()[row].recno);
      RowBuffer fresh = newRowBuffer();
      b.recno = 0;
      b.lp = fresh.lp;
      b.symbol = fresh.symbol;
      const PageImage::Position at = img_.positionOf(row_);
      b.page = at.page, b.line = at.line, b.column = col_ + 1;
      if (!RP_EGR(b, true)) return;
      // The new row enters the list without a position; place below gives it one, just as for a
      // row that was taken off.
      img_.addRow({b.recno, 0, 0, 0, img_.rows()[row].picture});
      row = img_.rows().size() - 1;
    }
    // A moved row leaves the buffer once it is placed, while a copy stays there and can be placed
    // again.
    if (apply(img_.place(row, row_, col_)) && !buffer_->copy) buffer_.reset();
  }

  // Tab or Enter at the cursor: the row there updated or deleted, or a new one.
  void formulaAt(bool onPlaceholder) {
    // Without a row under the cursor this leads to a new one, otherwise to updating or deleting
    // the one there. `onPlaceholder` limits it to the second case.
    long r = rowHere();
    if (onPlaceholder && r < 0) {
      message(kNotHere);
      return;
    }
    if (r < 0) {
      if (data::alert("", {"Dopisz", "Rezygnacja"}) != 1) return;
      RowBuffer b = newRowBuffer();
      const PageImage::Position at = img_.positionOf(row_);
      b.page = at.page, b.line = at.line, b.column = col_ + 1;
      if (!GT_EGR(b, true)) return;
      std::string pic = text::trim(b.picture).empty() ? std::string(kDefaultPicture) : text::trim(b.picture);
      // Kind K takes no space on the image, so it needs no room. For the others this comes before
      // RP_EGR, so that no row is left without its place.
      if (b.kind != 'K' && !img_.roomFor(row_, col_, pic.size())) {
        message(kNoRoom);
        return;
      }
      if (b.kind == 'T') {
        // A text goes into the image itself.
        if (rowHere() < 0 && img_.roomFor(row_, col_, b.formula.size())) {
          // The text becomes ordinary characters of the line and gets no row in the definition,
          // the same form to which the conversion brings the old T rows.
          img_.write(row_, col_, b.formula);
          apply({true, {}});
        } else {
          message(kNoRoom);
        }
        return;
      }
      if (!RP_EGR(b, true)) return;
      std::size_t placed = img_.rows().size();
      for (std::size_t i = 0; i < img_.rows().size(); ++i)
        if (img_.rows()[i].recno == b.recno) placed = i;  // a row taken over from those off the image
      if (placed == img_.rows().size()) img_.addRow({b.recno, 0, 0, 0, pic});
      // `placed` is either the row found by its record or the one just added at the end, whose
      // index equals the former size.
      if (b.kind != 'K') apply(img_.place(placed, row_, col_, pic));
      return;
    }
    const int c = data::alert("", {"Aktualizuj", "Kasuj", "Rezygnacja"});
    PageImage::Placement& p = img_.rows()[std::size_t(r)];
    if (c == 2) {
      // The position is cleared while the record still exists, because apply writes it into that
      // record.
      apply(img_.takeOff(std::size_t(r)));
      xbase::Area* d = definitionArea();
      d->goTo(p.recno);
      d->deleteRecord();
      d->commit();
      // The entry stays in the list with record 0; removing it would shift the indexes of the rows
      // behind it, which buffer_ may hold.
      img_.rows()[std::size_t(r)].recno = 0;
      return;
    }
    if (c != 1) return;
    RowBuffer b = rowBufferAt(p.recno);
    if (!GT_EGR(b, true)) return;
    std::string pic = text::trim(b.picture).empty() ? std::string(kDefaultPicture) : text::trim(b.picture);
    // The place comes from the row itself and not from the cursor, which may stand inside the
    // placeholder: a picture starting in column 10 is put back at 9, also when the cursor is at
    // 12.
    const long at = img_.indexOf(p.page, p.line);
    // A new picture may be longer than the old one, so its room is checked before RP_EGR and not
    // after it.
    if (at < 0 || !img_.roomFor(std::size_t(at), p.column - 1, pic.size(), r)) {
      message(kNoRoom);
      return;
    }
    if (!RP_EGR(b, true)) return;
    apply(img_.place(std::size_t(r), std::size_t(at), p.column - 1, pic));
  }

  void lists(bool all) {
    // Both lists work on the definition table and know nothing of the rows held in memory, so
    // these are read again afterwards.
    if (all) OLDGR_EWID();
    else OLDGRPUS();
    reloadRows();
  }

  // The rows read again after the lists changed them (the lines stay).
  void reloadRows() {
    // The whole image is loaded, but only its rows are taken over; the lines in memory keep their
    // record numbers and the writer its comparison values.
    PageImage fresh = loadPageImage();
    img_.rows() = fresh.rows();
    buffer_.reset();
  }

  void help() {
    data::alert(
        "P O M O C;"
        "Strzałki, Home, End, PgUp, PgDn, Ctrl+strzałki - poruszanie kursora;"_cp
        "TAB - dopisanie/aktualizacja wyrażenia;ENTER - aktualizacja wyrażenia lub podział linii;"_cp
        "DEL - kasowanie znaku lub wyrażenia z zapamiętaniem;CTRL+INS - zapamiętanie wyrażenia;"_cp
        "Alt+INS - przeniesienie wyrażenia z pamięci;Alt+R - wymazanie wyrażenia z pamięci;"_cp
        "CTRL+Y - kasowanie linii;CTRL+N - wstawienie linii;CTRL+ENTER - zmiana strony;"
        "INS - dopisywanie/nadpisywanie;F2 - nagłówek;F3 - lista wszystkich wyrażeń;"_cp
        "F4 - lista wyrażeń niewidocznych;F5 - kontrola wyrażeń;F6 - ramki;F10 - menu;Esc - wyjście"_cp);
  }

  void checkAll() {
    // Loads the rows only to have them checked; the result is dropped. When LOADDM returns false,
    // no closing message is shown.
    Loaded rows;
    if (LOADDM(name_, rows)) data::alert("Kontrola wyrażeń zakończona."_cp);
  }

  void frames() {
    // The box characters in the code page, one after another.
    const std::string boxes = "─│┌┐└┘├┤┬┴┼═║╔╗╚╝╠╣╦╩╬"_cp;
    std::vector<std::string> items;
    // In the code page each box character is a single byte, so going through the bytes gives one
    // entry per character.
    for (char b : boxes) items.push_back(std::string(1, b));
    // The menu comes back after each choice with the cursor one column further, so a line can be
    // drawn piece by piece until the menu is left. The placeholder test is repeated because the
    // cursor has moved.
    for (;;) {
      int k = data::uiChoose("Ramki"_cp, items);
      if (k <= 0) return;
      if (rowHere() >= 0) {
        message("Nie można nadpisywać tekstu na symbolu wyrażenia !"_cp);
        return;
      }
      // Box characters overwrite what is there, also while insertion is switched on.
      img_.write(row_, col_, items[std::size_t(k - 1)]);
      apply({true, {}});
      if (col_ < img_.width() - 1) ++col_;
    }
  }

  // F10 (which = 0) or the menu of its first letter.
  void menus(int which) {
    if (which == 0) {
      // The answers 1 to 3 are also the numbers of the submenus, so the choice is used directly.
      which = data::uiMenu("Menu"_cp, {"Wyrażenia"_cp, "Linie", "Funkcje"});
      if (which <= 0) return;
    }
    const bool on = rowHere() >= 0;
    auto mark = [](bool fits) { return std::string(fits ? "\xFE" : " "); };
    if (which == 1) {
      // The order here must match kEntries and kKeys below, since one index serves all three.
      const bool fits[] = {!on, on, on, on, !on && buffer_.has_value(), buffer_.has_value()};
      static const std::string kEntries[] = {
          " Dopisanie wyrażenia            - TAB     "_cp, " Aktualizacja wyrażenia         - ENTER   "_cp,
          " Kasowanie wyr. z zapamiętaniem - DEL     "_cp, " Zapamiętanie wyrażenia         - CTRL+INS"_cp,
          " Przenies. wyr.z pam. do raportu- Alt+INS "_cp, " Wymazanie wyrażenia z pamięci  - Alt+R   "_cp};
      std::vector<std::string> items;
      for (int i = 0; i < 6; ++i) items.push_back(std::to_string(i + 1) + mark(fits[i]) + kEntries[i]);
      int k = data::uiMenu("Wyrażenia"_cp, items);
      if (k <= 0) return;
      // Unfit entries stay in the menu without their mark, so a choice has to be tested as well.
      if (!fits[k - 1]) {
        message(kNotHere);
        return;
      }
      static const int kKeys[] = {con::K_TAB, con::K_ENTER, con::K_DEL, con::K_CTRL_INS, con::K_ALT_INS, con::K_ALT_R};
      key(kKeys[k - 1]);
    } else if (which == 2) {
      int k = data::uiMenu("Linie", {"1 Zmiana strony   - CTRL+ENTER ", "2 Kasowanie linii - CTRL+Y     ",
                                           "3 Wstawienie linii-  CTRL+N    "});
      if (k == 1 && row_ == 0) message(kNotHere);
      else if (k >= 1) key(k == 1 ? con::K_CTRL_ENTER : k == 2 ? con::K_CTRL_Y : con::K_CTRL_N);
    } else {
      int k = data::uiMenu("Funkcje", {"1 Redagowanie/korekta nagłówka - F2     "_cp,
                                             "2 Lista wszystkich wyrażeń     - F3     "_cp,
                                             "3 Lista wyr. niewidocz.na ekr. - F4     ",
                                             "4 Kontrola poprawn.wszystk.wyr.- F5     "});
      if (k >= 1) key(k == 1 ? con::K_F2 : k == 2 ? con::K_F3 : k == 3 ? con::K_F4 : con::K_F5);
    }
  }

  std::string name_;
  PageImage img_;
  // Must stay declared after img_: members are initialised in this order, and the writer is built
  // from the image.
  ImageWriter writer_;
  // row_ is the cursor's line counted from 0 through the whole image, not within a page; top_ is
  // the first line shown.
  std::size_t row_ = 0, top_ = 0;
  // col_ runs from 0 to the image width less one; left_ is the first column shown.
  int col_ = 0, left_ = 0;
  bool insert_ = false, full_ = false;
  std::optional<Remembered> buffer_;
};

// The page editor's work copies of the image and its index.
const std::pair<const char*, const char*> kWorkCopies[] = {{".EDY", ".{ED"}, {".EX1", ".{EX"}};

void makeWorkCopies(const std::string& name) {
  for (const auto& [file, copy] : kWorkCopies) {
    std::string f = definitionFile(name, file), c = definitionFile(name, copy);
    // The old copy goes first, so that a missing original leaves no copy at all; restoreWorkCopies
    // draws its conclusions from that.
    removeFile(c);
    if (os::exists(f)) os::copyFileAtomically(f, c);
  }
}

// Expects both tables closed. An index for which no copy was made is deleted, so that it does not
// stay beside an image it was not built for.
void restoreWorkCopies(const std::string& name) {
  for (const auto& [file, copy] : kWorkCopies) {
    std::string f = definitionFile(name, file), c = definitionFile(name, copy);
    if (os::exists(c)) {
      os::copyFileAtomically(c, f);
      removeFile(c);
    } else if (std::string(file) == ".EX1") {
      removeFile(f);
    }
  }
}

void dropWorkCopies(const std::string& name) {
  for (const auto& [file, copy] : kWorkCopies) removeFile(definitionFile(name, copy));
}

}  // namespace

// Returns false when editing could not begin, and true once the editor has run, whether its work
// was saved or not.
bool DMEDIT(const std::string& given) {
  const std::string name = eval::upper(text::trim(given));
  xbase::Area* d = definitionArea();
  if (!d) return false;
  xbase::workspace().select(d->number());
  // The definition and its image stay locked while they are edited: nobody
  // computes, prints, copies or deletes them meanwhile.
  if (!d->fileLocked() && !d->lockFile()) {
    data::alert("Definicja raportu jest używana na innym stanowisku.;Redagowanie raportu jest niemożliwe."_cp);
    return false;
  }
  // The areas are looked up when the guard runs, not now, because they may be closed or reopened
  // in the meantime.
  os::ScopeGuard unlock([] {
    for (xbase::Area* a : {definitionArea(), pageImageArea()})
      if (a) a->unlock();
  });
  // The width has to be known before OPENRAP, which may create the image table with it.
  setKMAXFromHeader();
  if (xbase::Area* open = pageImageArea()) xbase::workspace().close(open->number());
  if (!OPENRAP()) return false;
  xbase::Area* image = pageImageArea();
  if (!image->lockFile()) {
    data::alert("Definicja raportu jest używana na innym stanowisku.;Redagowanie raportu jest niemożliwe."_cp);
    return false;
  }
  bool ask = false;
  if (image->recCount() == 0) {
    // The backups and the work copies are taken before the conversion changes
    // anything: leaving without saving gives the definition back as it was.
    d->commit();
    // The copies below are made from the files, so what is still held in memory must be written
    // out first.
    image->commit();
    image->sync();
    UST_ZBIOR(name, "0");
    makeWorkCopies(name);
    data::uiCmt("Proszę czekać. Trwa przebudowa definicji raportu."_cp);
    // The order matters: the texts are drawn into the image first, then their rows are deleted,
    // and the formulas left are checked last.
    GENRAP_RAP(name);
    KONW_GENRAP(name);
    KONW_WYR(name);
    // A formula field grown by the check reopened the definition.
    d = definitionArea();
    if (!d || (!d->fileLocked() && !d->lockFile())) return false;
    d->commit();
    // A definition just converted, or a new one, is asked for its title.
    ask = true;
  } else {
    image->commit();
    image->sync();
    makeWorkCopies(name);
  }
  image->commit();
  image->sync();
  eval::PrivateScope vars;
  vars.declare("DM", Value(true));
  const int screenRows = con::desktopRows();
  con::clearScreen();
  PISZ_GLOWEK(ask);
  // Loaded only now, after the conversion, so that the record numbers in the image are the final
  // ones.
  Editor editor(name, loadPageImage());
  const bool save = editor.run();
  // A screen the editor made higher goes back to 25 rows.
  if (con::desktopRows() != screenRows && con::desktopRows() > 25) data::SWITCH5025();
  if (save) {
    // The editor has already stored each change, so saving means packing the image, closing it and
    // removing the copies. Its index is deleted because packing renumbers the records.
    image = pageImageArea();
    if (image) {
      image->commit();
      image->pack();
      xbase::workspace().close(image->number());
    }
    removeFile(definitionFile(name, ".EX1"));
    dropWorkCopies(name);
    if (xbase::Area* def = definitionArea()) def->commit();
    UST_ZBIOR(name, "1");
  } else {
    // The tables must be closed before their files are replaced by the copies.
    closeDefinition();
    restoreWorkCopies(name);
    UST_ZBIOR(name, "2");
  }
  // Rows loaded earlier may no longer match the definition, so the evaluator's list is emptied
  // after either way of leaving.
  eval::varSet("DMMAIN", Value::array({}));
  return true;
}

void GR_EWID(const std::string& name) {
  eval::ProcFrame frame("GR_EWID");
  openPictures();
  // The guards run in reverse order, so the screen is put back first and the pictures are closed
  // after it, however DMEDIT ends.
  os::ScopeGuard pictures([] { closePictures(); });
  const int rows = con::maxRow(), cols = con::maxCol();
  const std::string screen = con::saveScreen(0, 0, rows, cols);
  os::ScopeGuard back([&] { con::restScreen(0, 0, rows, cols, screen); });
  DMEDIT(name);
}

}  // namespace zux::repgen
