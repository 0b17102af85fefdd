/*
 * Edits the image of a printed report, held as one flat list of lines in which a mark begins a new
 * page, together with placements that say where each row's picture stands. Pages, lines and
 * columns of placements count from 1, while line indexes and `col` arguments count from 0. The
 * editing methods test their conditions before changing anything, then move text and placements
 * together and return the indexes of the rows affected. Positions are derived from the marks, so
 * they are read before the lines or marks change.
 */
#include "repgen/layout.hpp"

#include <algorithm>

namespace zux::repgen {

// Pads or cuts, so that stored lines are exactly width_ characters and column arithmetic on them
// holds.
std::string PageImage::fit(std::string text) const {
  text.resize(std::size_t(width_), ' ');
  return text;
}

void PageImage::appendLine(std::string text, bool pageStart, uint32_t recno) {
  // The first line never carries the mark, since page 1 begins without one; deleteLine keeps the
  // same rule.
  lines_.push_back({pageStart && !lines_.empty(), fit(std::move(text)), recno});
}

PageImage::Position PageImage::positionOf(std::size_t nr) const {
  Position p{1, 0};
  for (std::size_t i = 0; i <= nr && i < lines_.size(); ++i) {
    if (i > 0 && lines_[i].pageStart) {
      ++p.page;
      p.line = 0;
    }
    ++p.line;
  }
  return p;
}

// The inverse of positionOf, -1 when the page is shorter or absent.
long PageImage::indexOf(int page, int line) const {
  int p = 1, l = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0 && lines_[i].pageStart) ++p, l = 0;
    ++l;
    if (p == page && l == line) return long(i);
    if (p > page) break;
  }
  return -1;
}

int PageImage::linesOnPage(int page) const {
  int p = 1, n = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0 && lines_[i].pageStart) ++p;
    if (p == page) ++n;
    if (p > page) break;
  }
  return n;
}

long PageImage::rowAt(std::size_t nr, int col) const {
  const Position at = positionOf(nr);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Placement& r = rows_[i];
    if (!r.placed() || r.page != at.page || r.line != at.line) continue;
    // An empty picture still occupies one cell, so it can be found. Column 5 with three characters
    // covers col 4 to 6.
    const int from = r.column - 1, to = from + int(std::max<std::size_t>(r.picture.size(), 1));
    if (col >= from && col < to) return long(i);
  }
  return -1;
}

// Finds the nearest placement starting strictly right of `col`; `except` lets a row being moved
// ignore itself.
long PageImage::nextRowAfter(std::size_t nr, int col, long except) const {
  const Position at = positionOf(nr);
  long best = -1;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Placement& r = rows_[i];
    if (long(i) == except || !r.placed() || r.page != at.page || r.line != at.line || r.column - 1 <= col) continue;
    if (best < 0 || r.column < rows_[std::size_t(best)].column) best = long(i);
  }
  return best;
}

bool PageImage::roomFor(std::size_t nr, int col, std::size_t width, long except) const {
  if (nr >= lines_.size() || col < 0 || col + int(width) > width_) return false;
  long covering = rowAt(nr, col);
  if (covering >= 0 && covering != except) return false;
  long next = nextRowAfter(nr, col, except);
  // Width 4 at col 10 fills 10 to 13, so the next placement may start at column 15 (col 14) at the
  // earliest.
  return next < 0 || col + int(width) <= rows_[std::size_t(next)].column - 1;
}

void PageImage::write(std::size_t nr, int col, const std::string& text) {
  if (nr >= lines_.size() || col < 0) return;
  std::string& t = lines_[nr].text;
  // Overwrites in place and stops at the line's end, so the length is kept.
  for (std::size_t i = 0; i < text.size() && std::size_t(col) + i < t.size(); ++i) t[std::size_t(col) + i] = text[i];
}

PageImage::Changes PageImage::deleteLine(std::size_t nr) {
  Changes c;
  if (nr >= lines_.size()) return {false, {}};
  const Position at = positionOf(nr);
  const bool wasStart = lines_[nr].pageStart;
  const int pageLines = linesOnPage(at.page);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Placement& r = rows_[i];
    if (!r.placed() || r.page != at.page || r.line < at.line) continue;
    // Zeros take the row off the page; rows further down that page move up one line.
    if (r.line == at.line) r.page = r.line = r.column = 0;
    else --r.line;
    c.rows.push_back(i);
  }
  // Lines created by insertLine and splitLine have record 0 and leave nothing to remember.
  if (lines_[nr].recno) dropped_.push_back(lines_[nr].recno);
  lines_.erase(lines_.begin() + long(nr));
  if (pageLines == 1) {
    // The page is gone: the later pages come one closer.
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].placed() && rows_[i].page > at.page) --rows_[i].page, c.rows.push_back(i);
  } else if (wasStart && nr < lines_.size()) {
    // The next line inherits the mark, otherwise the rest of the page would join the previous one.
    lines_[nr].pageStart = true;
  }
  // When page 1 loses its only line, a marked line becomes the first and must drop its mark.
  if (!lines_.empty()) lines_[0].pageStart = false;
  std::sort(c.rows.begin(), c.rows.end());
  c.rows.erase(std::unique(c.rows.begin(), c.rows.end()), c.rows.end());
  return c;
}

PageImage::Changes PageImage::insertLine(std::size_t nr) {
  Changes c;
  if (nr > lines_.size() || lines_.size() >= kMaxLines) return {false, {}};
  // Appending extends the last page and moves no row.
  if (nr == lines_.size()) {
    lines_.push_back({false, fit({}), 0});
    return c;
  }
  const Position at = positionOf(nr);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Placement& r = rows_[i];
    if (r.placed() && r.page == at.page && r.line >= at.line) ++r.line, c.rows.push_back(i);
  }
  // The new blank line takes over the mark, so the page still begins at the same place.
  const bool start = lines_[nr].pageStart;
  lines_[nr].pageStart = false;
  lines_.insert(lines_.begin() + long(nr), Line{start, fit({}), 0});
  return c;
}

PageImage::Changes PageImage::splitLine(std::size_t nr, int col) {
  Changes c;
  if (nr >= lines_.size() || col < 0 || col > width_ || lines_.size() >= kMaxLines) return {false, {}};
  // A placeholder is not cut in two.
  long covering = rowAt(nr, col);
  // A placement that begins exactly at `col` is not cut and goes down whole.
  if (covering >= 0 && rows_[std::size_t(covering)].column - 1 < col) return {false, {}};
  const Position at = positionOf(nr);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Placement& r = rows_[i];
    if (!r.placed() || r.page != at.page || r.line < at.line) continue;
    if (r.line > at.line) {
      ++r.line;
    } else if (r.column - 1 >= col) {
      ++r.line;
      // Split at 10, column 15 becomes column 5 of the next line, matching the text moved below.
      r.column -= col;
    } else {
      continue;
    }
    c.rows.push_back(i);
  }
  std::string& t = lines_[nr].text;
  std::string rest = t.substr(std::size_t(col));
  t = fit(t.substr(0, std::size_t(col)));
  lines_.insert(lines_.begin() + long(nr) + 1, Line{false, fit(std::move(rest)), 0});
  return c;
}

PageImage::Changes PageImage::markPageStart(std::size_t nr) {
  Changes c;
  if (nr == 0 || nr >= lines_.size() || lines_[nr].pageStart) return {false, {}};
  const Position at = positionOf(nr);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Placement& r = rows_[i];
    if (!r.placed()) continue;
    if (r.page > at.page) {
      ++r.page;
    } else if (r.page == at.page && r.line >= at.line) {
      ++r.page;
      r.line -= at.line - 1;
    } else {
      continue;
    }
    c.rows.push_back(i);
  }
  lines_[nr].pageStart = true;
  return c;
}

PageImage::Changes PageImage::unmarkPageStart(std::size_t nr) {
  Changes c;
  if (nr == 0 || nr >= lines_.size() || !lines_[nr].pageStart) return {false, {}};
  const Position at = positionOf(nr);
  const int before = linesOnPage(at.page - 1);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Placement& r = rows_[i];
    if (!r.placed() || r.page < at.page) continue;
    if (r.page == at.page) r.line += before;
    --r.page;
    c.rows.push_back(i);
  }
  lines_[nr].pageStart = false;
  return c;
}

PageImage::Changes PageImage::shiftText(std::size_t nr, int col, int by) {
  Changes c;
  if (nr >= lines_.size() || col < 0 || col >= width_ || by == 0) return {false, {}};
  std::string& t = lines_[nr].text;
  const Position at = positionOf(nr);
  if (by > 0) {
    // Inserting is refused when text would be pushed off the right edge, or when the insertion
    // point lies inside a picture.
    if (t.find_first_not_of(' ', std::size_t(width_ - by)) != std::string::npos) return {false, {}};
    long covering = rowAt(nr, col);
    if (covering >= 0 && rows_[std::size_t(covering)].column - 1 < col) return {false, {}};
  } else {
    // The characters deleted are plain text.
    for (int k = col; k < col - by && k < width_; ++k)
      if (rowAt(nr, k) >= 0) return {false, {}};
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Placement& r = rows_[i];
    if (r.placed() && r.page == at.page && r.line == at.line && r.column - 1 >= col) {
      r.column += by;
      c.rows.push_back(i);
    }
  }
  if (by > 0) t.insert(std::size_t(col), std::size_t(by), ' ');
  else t.erase(std::size_t(col), std::size_t(std::min(-by, width_ - col)));
  // Deleting shortens the line and inserting lengthens it; fit restores the width.
  t = fit(t);
  return c;
}

PageImage::Changes PageImage::takeOff(std::size_t row) {
  if (row >= rows_.size() || !rows_[row].placed()) return {false, {}};
  Placement& r = rows_[row];
  long nr = indexOf(r.page, r.line);
  // The picture is blanked before its position is cleared. The picture itself stays in the
  // placement, so place can put it back without a new one.
  if (nr >= 0) write(std::size_t(nr), r.column - 1, std::string(r.picture.size(), ' '));
  r.page = r.line = r.column = 0;
  return {true, {row}};
}

PageImage::Changes PageImage::place(std::size_t row, std::size_t nr, int col, std::optional<std::string> picture) {
  if (row >= rows_.size()) return {false, {}};
  Placement& r = rows_[row];
  const std::string shown = picture.value_or(r.picture);
  // Passing the row as the exception lets it move onto cells it already covers.
  if (!roomFor(nr, col, shown.size(), long(row))) return {false, {}};
  if (r.placed()) {
    long old = indexOf(r.page, r.line);
    // The old cells are blanked by the old picture's length and before the new text is written, as
    // the two places may overlap.
    if (old >= 0) write(std::size_t(old), r.column - 1, std::string(r.picture.size(), ' '));
  }
  const Position at = positionOf(nr);
  r.page = at.page;
  r.line = at.line;
  r.column = col + 1;
  r.picture = shown;
  write(nr, col, r.picture);
  return {true, {row}};
}

}  // namespace zux::repgen
