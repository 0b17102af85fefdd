#pragma once
// Printing a computed report: its page image with each formula row's value at
// its page, line and column, through the output dispatcher (printer, print
// file, or the screen through a private work file), and the text viewer of
// print files.
#include <functional>
#include <string>

#include "repgen/computation.hpp"

namespace zux::repgen {

// How the report body ended.
enum class PrintEnd { Done, Interrupted, Failed };

// GR_WYDRUK: the dispatcher with the generator's print and preview bodies
// (report code "GR"; no spreadsheet or XML destination).
void GR_WYDRUK(const Loaded& rows);

// GR_PRINT with GR_PISZ: the report body over the open definition and page
// image, on the current output device.
PrintEnd GR_PRINT();

// The report `body` writes on the printer device, sent to a private work file
// (no paper asked for at its page breaks), shown, and deleted on every way out;
// an interrupted one says so.
void previewInWorkFile(const std::function<PrintEnd()>& body);

// "Proszę wejść do funkcji Definicja raportu ...": a definition of an older
// form, or one without its page image.
std::string reviewDefinition();

// POD_OBRAZ: a formula row's value as printed ("?" for a row not parsed).
std::string POD_OBRAZ(bool parsed, const std::string& formula, const std::string& kwota, const std::string& picture);

// TEXTVIEWER: a print file of the print-file folder (the current folder) named
// by its name without extension, asked for when empty.
void TEXTVIEWER(const std::string& name);
// The viewer over a file of this machine, titled with `shown`.
void viewPrintFile(const std::string& path, const std::string& shown);

}  // namespace zux::repgen
