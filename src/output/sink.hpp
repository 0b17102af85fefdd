#pragma once
// The runtime's console output: each thread's device is the screen or the
// printer; the printer output of the process goes to the print file when one is
// set (lines end in CR LF, pages in FF CR), with its own print row and column, so
// that positioning to a lower row starts a new page.
#include <string>
#include <string_view>

namespace zux::output {

enum class Device { Screen, Printer };
// The calling thread's device; setDevice returns the previous one. Going back to
// the screen writes the print file's pending bytes to the disk.
Device device();
Device setDevice(Device d);

// The print file (a local path; "" for none). `append` keeps what the file holds,
// otherwise it is written from its start by the first output.
//
// The bytes go to a file beside it (os::StagedFile), made at the first byte, and
// are put in place under the name whole: when the device goes back to the
// screen, at flushPrintFile(), and when another print file is set. A kill half
// way leaves the older file of that name, or none; an output that writes nothing
// makes no file. A device (the null device) is written as it is.
void setPrintFile(const std::string& path, bool append = false);
const std::string& printFile();
// Writes the pending bytes and puts the file in place; false when the file
// cannot be written.
bool flushPrintFile();
// Hands the print file to a writer that appends to it with a handle of its own:
// the path the bytes go to now (the file beside the print file's name, begun
// empty for a file the output was to write anew), and later output goes on after
// what the writer adds. "" when there is no print file; false in *ok when it
// could not be made.
std::string claimPrintFile(bool* ok = nullptr);

// One output to the print file from its start to its end. An output that turns
// out to have nothing to print ("Brak danych do wydruku": dropHeldPrintFile, or
// release(false), also when an exception leaves it) leaves what the name held
// when it began: the older file, or none. release(true): false when the file
// could not be put in place.
class PrintFileHold {
 public:
  PrintFileHold();
  ~PrintFileHold();
  PrintFileHold(const PrintFileHold&) = delete;
  PrintFileHold& operator=(const PrintFileHold&) = delete;
  bool release(bool keep);

 private:
  bool released_ = false;
};
// The held output has nothing to print: the name holds again what it held when
// the output began. Nothing without a hold.
void dropHeldPrintFile();

int prow();
int pcol();
void setPrc(int row, int col);

// Positioning and text on the device: the screen's cells, or the print file.
void devPos(int row, int col);
void devOut(std::string_view text, std::string_view colour = {});
// A new page on the print file: FF CR, position 0, 0.
void eject();

// The line and page ends of a print file.
inline constexpr const char* kFileNewLine = "\r\n";
inline constexpr const char* kFileNewPage = "\x0C\r";

}  // namespace zux::output
