#pragma once
// The page editor of a report definition: its page image opened (made from a
// definition of the older form when missing), the title, and the full-screen
// editor that keeps the formula rows' positions in step with the image.
#include <string>
#include <unordered_map>

#include "repgen/layout.hpp"

namespace zux::xbase {
class Area;
}

namespace zux::repgen {

// KMAX, the report width of the open definition (140 until known).
int KMAX();
// Fixes KMAX from the header row of the open definition: its width when above
// 79, else 140 written into the header row.
int setKMAXFromHeader();

// OPENRAP: the page image of TYT_RIF opened, created empty when missing.
bool OPENRAP();

// The conversion of a definition of the older form (texts in rows of kind T)
// into a page image, over the open definition and its empty image.
bool GENRAP_RAP(const std::string& name);
bool KONW_GENRAP(const std::string& name);
bool KONW_WYR(const std::string& name);

// PISZ_GLOWEK: the header row made when missing; with `ask` the title asked
// for (a change sets KASUJORA). The title shown on the top line.
void PISZ_GLOWEK(bool ask);

// The open page image and the open definition's rows (LP above 0) as a model.
PageImage loadPageImage();

// Keeps the open page image and the definition's positions in step with the
// model: only what changed since the last write is written.
class ImageWriter {
 public:
  explicit ImageWriter(const PageImage& img) { remember(img); }
  // Lines deleted, added or changed (number, page start, text).
  void writeLines(PageImage& img);
  // The positions of the rows.
  void writeRows(const PageImage& img, const std::vector<std::size_t>& rows);

 private:
  struct Stored {
    int nr = 0;
    bool pageStart = false;
    std::string text;
  };
  void remember(const PageImage& img);
  std::unordered_map<uint32_t, Stored> stored_;
};

// DMEDIT: the editor over the open definition; false when it could not start.
bool DMEDIT(const std::string& name);
// GR_EWID: the pictures prepared, then the page editor.
void GR_EWID(const std::string& name);

}  // namespace zux::repgen
