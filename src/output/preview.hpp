#pragma once
// The screen outputs: the record preview of the destination "Ekran" (pages
// through the report's table, drawing each record with the report's screen-line
// callback) and the text viewer of print files and other text files.
#include <string>

namespace zux::output {

void EKRAN0();
// The viewer in a frame titled "Przeglądanie zbioru: " + file.
void VIEWFILE(const std::string& file);
// The viewer over a file of this machine named by its local path (the
// program's own temporary files, which live outside the data drive), in a frame
// with the given title: the user never sees that path.
void viewLocalFile(const std::string& path, const std::string& title);
// The viewer in an area of the screen.
void VIEWTXT(const std::string& file, int top, int left, int bottom, int right);

}  // namespace zux::output
