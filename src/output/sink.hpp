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
void setPrintFile(const std::string& path, bool append = false);
const std::string& printFile();
// Writes the pending bytes; false when the file cannot be written.
bool flushPrintFile();
// Hands the print file to a writer that appends to it with a handle of its own:
// the runtime's handle is closed, a file the output was to write anew is emptied
// now, and later output goes on after what the writer adds. Returns its path
// ("" when there is no print file); false in *ok when it could not be emptied.
std::string claimPrintFile(bool* ok = nullptr);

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
