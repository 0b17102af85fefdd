#pragma once
// The printer definitions dialog "Parametry wydruków", the parameter dialog of
// one definition per printer type, the margin check and assistant, the test page
// and the test form.
#include <string>
#include <vector>

#include "output/printers.hpp"

namespace zux::output {

// A Windows paper kind: its number, name and size in millimetres (portrait).
struct Paper {
  int number;
  const char* name;
  double width, length;
};
const std::vector<Paper>& papers();
const Paper& paperOf(int number);  // A4 when unknown

// A character set by its name.
struct CharSetName {
  const char* name;
  int number;
};
const std::vector<CharSetName>& pageCharSets();  // the Windows sets of the page printer
const std::vector<CharSetName>& dotCharSets();   // the dot-matrix printer's

// The page of a page-printer definition: the printer's own unprintable margins
// (from the queue's default paper), and how many lines and columns fit inside
// the definition's margins with its font.
struct PageFit {
  double width = 0, length = 0;              // the paper, mm, as oriented
  double minMargins[4] = {0, 0, 0, 0};       // left, right, top, bottom, mm
  int rows = 0, cols = 0;
};
PageFit measurePage(const PrinterDef& d);
// The margins (left, right, top, bottom) that lie outside the printable area,
// as the warning names them ("lewy,prawy"); "" when all are inside.
std::string marginsOutside(const PrinterDef& d, const PageFit& fit);
// The fixed-pitch fonts installed for a character set (255: the fonts with the
// box-drawing characters, for forms); false in *ok when they cannot be read.
std::vector<std::string> printerFonts(int charSet, bool* ok = nullptr);

// The dialogs; PRNSETCONFIG is false when no default printer was left.
bool PRNSETCONFIG();
bool SETUP();
bool SETUPD();
// The parameter dialog of the current definition (position in the list, 0 for
// the current one alone); *changed tells whether anything was changed. False
// after Esc.
bool WINPRNSETPARAM(int position, const std::string& name, bool* changed = nullptr);
// The margin assistant over the definition being edited: true when confirmed.
bool WINASSISTRPT(const std::string& name, PrinterDef& d);
bool WINTSTRPT();
bool WINTSTFRM();

}  // namespace zux::output
