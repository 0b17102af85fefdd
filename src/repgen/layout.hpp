#pragma once
// A report's page image as the editor works on it: its lines (some marking the
// start of a page) and the formula rows placed on it by page, line within the
// page and column. Every operation that changes the lines moves the rows with
// them, so what is printed stays where the user put it. No screen, no table:
// the editor writes what changed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zux::repgen {

class PageImage {
 public:
  // A line's number has three digits.
  static constexpr std::size_t kMaxLines = 999;

  struct Line {
    bool pageStart = false;
    std::string text;  // exactly `width` characters
    uint32_t recno = 0;  // the record it came from (0: a new line)
  };
  // A formula row of the definition; page 0 when it is not on the image.
  struct Placement {
    uint32_t recno = 0;
    int page = 0, line = 0, column = 0;
    std::string picture;  // the placeholder
    bool placed() const { return page > 0 && page < 999; }
  };

  explicit PageImage(int width = 140) : width_(width) {}

  int width() const { return width_; }
  std::size_t size() const { return lines_.size(); }
  const Line& line(std::size_t nr) const { return lines_[nr]; }  // 0-based
  const std::vector<Line>& lines() const { return lines_; }
  std::vector<Placement>& rows() { return rows_; }
  const std::vector<Placement>& rows() const { return rows_; }

  // Filling (the text is cut or padded to the width; the first line never
  // starts a page).
  void appendLine(std::string text, bool pageStart = false, uint32_t recno = 0);
  void setRecno(std::size_t nr, uint32_t recno) { lines_[nr].recno = recno; }
  // The records of the lines deleted since the last call.
  std::vector<uint32_t> takeDropped() { return std::move(dropped_); }
  void addRow(Placement p) { rows_.push_back(std::move(p)); }

  // The page (from 1) and the line within it of a line (0-based index).
  struct Position {
    int page = 1, line = 1;
  };
  Position positionOf(std::size_t nr) const;
  // The index of a page's line; -1 when the image has no such line.
  long indexOf(int page, int line) const;
  // The lines of a page.
  int linesOnPage(int page) const;

  // The row whose placeholder covers the column (0-based) of a line; -1 for none.
  long rowAt(std::size_t nr, int col) const;
  // The first row placed on the line right of a column (0-based); -1 for none.
  long nextRowAfter(std::size_t nr, int col, long except = -1) const;

  // The operations; each returns the rows whose position changed (indexes into
  // rows()). A refused operation changes nothing and returns false in `ok`.
  struct Changes {
    bool ok = true;
    std::vector<std::size_t> rows;
  };
  // Deletes a line: rows on it come off the image, rows below it on its page
  // move up; a page start passes to the next line of its page, and a page left
  // without lines takes the later pages' numbers down.
  Changes deleteLine(std::size_t nr);
  // Inserting and splitting are refused on an image of kMaxLines lines.
  // Inserts an empty line before line nr (nr == size() appends at the end of
  // the last page); it belongs to nr's page, taking over its page start.
  Changes insertLine(std::size_t nr);
  // Moves the text of line nr from the column (0-based) to a new line below,
  // the rows with it.
  Changes splitLine(std::size_t nr, int col);
  // Marks line nr (not the first) as the start of a page, or takes the mark off.
  Changes markPageStart(std::size_t nr);
  Changes unmarkPageStart(std::size_t nr);
  // Shifts the text of the line from the column (0-based): `by` blanks inserted
  // (refused when that would push text off the line) or `-by` characters deleted
  // (refused when a placeholder would lose characters or come before the
  // column); rows right of the column move the same way.
  Changes shiftText(std::size_t nr, int col, int by);
  // Takes a row off the image: its placeholder blanked, its position 0.
  Changes takeOff(std::size_t row);
  // Places a row at a line and column (0-based), with a new placeholder when
  // given: its old placeholder blanked, the new one written. Refused when it
  // would run past the line or into another placeholder.
  Changes place(std::size_t row, std::size_t nr, int col, std::optional<std::string> picture = std::nullopt);
  // Whether a placeholder of that width fits at the column without reaching
  // the next placeholder (`except` is the row being placed again).
  bool roomFor(std::size_t nr, int col, std::size_t width, long except = -1) const;

  // Writes text over a line from the column, cut at the width.
  void write(std::size_t nr, int col, const std::string& text);

 private:
  std::string fit(std::string text) const;
  std::vector<Line> lines_;
  std::vector<Placement> rows_;
  std::vector<uint32_t> dropped_;
  int width_;
};

}  // namespace zux::repgen
