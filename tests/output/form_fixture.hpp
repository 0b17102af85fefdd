/*
 * Writes the files of a form into a folder, so that a test can hand that form to the code it
 * checks. writeForm takes plain Line, Field and Picture values: lines and pictures become table
 * records through workspaces local to the call, while the fields are packed into parallel strings
 * of the variables file. Both tables are closed before it returns, which leaves them free for the
 * code under test to open.
 */
#pragma once
// User-defined forms built by code: the line table "{" + name + ".dbf" (LINIA of
// the form's width, NRLINII, ZNAKI), the variables "{" + name + ".mem" placing
// the fields, and optionally the picture table "[" + name + ".dbf".
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/eval/eval.hpp"
#include "platform/xbase/area.hpp"

namespace formtest {

struct Line {
  std::string linia, znaki;
};
struct Field {
  std::string expr, picture;
  int row = 0, col = 0;
  // Has to stay three characters long: kinds are joined without a separator, so a shorter one
  // would shift those after it.
  std::string kind = "   ";
};
struct Picture {
  std::string file;
  int left = 0, top = 0, width = 0, height = 0;
  bool everyPage = false;
};

// A ZNAKI entry naming control code `n` at column `col`.
inline std::string code(int col, int n) {
  // An entry is 7 bytes, so the 42 characters of ZNAKI hold six. code(2, 11) gives "002", two 0xA0
  // bytes, the byte 11 and a space.
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03d", col);
  return std::string(buf) + "\xA0\xA0" + static_cast<char>(n) + " ";
}

// Gives three digits for 0 to 999, 7 becoming "007"; a larger number takes more and would shift
// the fixed-width strings built from it.
inline std::string digits3(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}

inline void writeForm(const std::filesystem::path& folder, const std::string& name, int width,
                      const std::vector<Line>& lines, const std::vector<Field>& fields,
                      std::vector<zux::eval::MemEntry> extra = {}, const std::vector<Picture>& pictures = {}) {
  namespace xb = zux::xbase;
  using zux::eval::Value;
  std::filesystem::create_directories(folder);
  {
    std::string path = (folder / ("{" + name + ".dbf")).string();
    xb::Workspace::create(path, {{"LINIA", 'C', width, 0}, {"NRLINII", 'N', 4, 0}, {"ZNAKI", 'C', 42, 0}});
    xb::Workspace ws;
    xb::Area& a = ws.use(path, {.alias = "F", .share = xb::Share::Exclusive});
    int n = 0;
    for (const Line& l : lines) {
      a.append();
      a.put("LINIA", Value(l.linia));
      a.put("NRLINII", Value(++n));
      a.put("ZNAKI", Value(l.znaki));
    }
    ws.closeAll();
  }
  if (!pictures.empty()) {
    std::string path = (folder / ("[" + name + ".dbf")).string();
    xb::Workspace::create(path, {{"FLAGS", 'C', 1, 0},
                                 {"PATHF", 'C', 80, 0},
                                 {"LEFT", 'N', 5, 0},
                                 {"TOP", 'N', 5, 0},
                                 {"WIDTH_CH", 'N', 5, 0},
                                 {"HEIGHT_CH", 'N', 5, 0},
                                 {"WIDTH", 'N', 5, 0},
                                 {"HEIGHT", 'N', 5, 0},
                                 {"UNDER_TXT", 'L', 1, 0}});
    xb::Workspace ws;
    xb::Area& a = ws.use(path, {.alias = "G", .share = xb::Share::Exclusive});
    for (const Picture& p : pictures) {
      a.append();
      a.put("PATHF", Value(p.file));
      a.put("LEFT", Value(p.left));
      a.put("TOP", Value(p.top));
      a.put("WIDTH_CH", Value(p.width));
      a.put("HEIGHT_CH", Value(p.height));
      a.put("UNDER_TXT", Value(p.everyPage));
    }
    // str() pads to five characters, so the text key sorts as the numbers do: top 9 comes before
    // top 10.
    a.createIndex((folder / ("[" + name + ".ntx")).string(),
                  {.key = xb::compileExpression("FIELD->FLAGS+str(FIELD->TOP,5,0)+str(FIELD->LEFT,5,0)")});
    ws.closeAll();
  }
  // Expressions and pictures vary in length and end in \x01; rows, columns and kinds take three
  // characters. Fields at (1, 8) and (2, 6) give wi "001002" and ko "008006".
  std::string zm, pi, wi, ko, dr;
  for (const Field& f : fields) {
    zm += f.expr + "\x01";
    pi += f.picture + "\x01";
    wi += digits3(f.row);
    ko += digits3(f.col);
    dr += f.kind;
  }
  std::vector<zux::eval::MemEntry> mem = {{"F_ZMMAX", Value(std::to_string(fields.size()))},
                                          {"F_ZM", Value(zm)},
                                          {"F_PI", Value(pi)},
                                          {"F_WI", Value(wi)},
                                          {"F_KO", Value(ko)},
                                          {"F_DR", Value(dr)}};
  for (auto& e : extra) mem.push_back(std::move(e));
  zux::eval::writeMemFile((folder / ("{" + name + ".mem")).string(), mem);
}

}  // namespace formtest
