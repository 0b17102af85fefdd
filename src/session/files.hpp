#pragma once
// Text files, file names, file handles and the usb print file.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/eval/value.hpp"

namespace zux::session {

// The path the operating system gets for a file name of the program: trailing blanks
// cut; a drive-rooted folder text ("\\RV\\INSTAL\\", "F:\\DANE\\") found under the data
// root (platform/os/paths), backslashes of a relative name turned into slashes (""
// for a text holding ".."); code page 852 turned into the file system's UTF-8.
std::string hostPath(std::string_view name);

// Reads one line from an open file descriptor: up to maximum + 1 bytes, cut at the
// first end-of-line text (the file is then positioned just after it). `line` is left
// empty when the read failed, read nothing, or the data begin with Ctrl+Z after blanks.
// Returns the DOS error code of the read (0 ok).
int FREADLINE(int fd, std::optional<std::string>& line, int maximum = 1024, std::string_view eol = "\r\n");

// Reads a separated text file line by line. A line starting with ";" reaches the
// callback as the text with number 0; any other line as the list of its trimmed fields
// with its data-line number (from 1). Reading stops when the callback answers true.
// False only when the file cannot be opened ("Brak dostępu do zbioru ..." with showError).
using TextFileCallback = std::function<bool(const eval::Value& item, int number)>;
bool READTEXTFILE(const std::string& file, const TextFileCallback& callback, bool showError,
                  std::string_view separator = ",");
// The fields of one data line, as READTEXTFILE splits it.
std::vector<std::string> splitFields(std::string_view line, std::string_view separator);

// Appends "." and the extension when the last four non-blank characters (after any
// path separator) hold no "."; trailing blanks move behind it. Returns the name.
std::string& EXTENSION(std::string& name, std::string_view extension = "DBF");
// Whether the file exists once the extension is added.
bool IS_FILE(std::string& name, std::string_view extension = "DBF");
// Whether a file of the name can be created (an existing one is deleted first).
bool CAN_CREATE(const std::string& name, bool show);

// Results of the file-name field check.
enum FileCheck : int { kFileAccepted = 0, kFileEmpty = 1, kFileWildcard = 2, kFileCannotCreate = 3, kFileMissing = 4 };
// The checks of a file-name field without messages. `value` gets the extension and is
// kept at `width` (0: its own length). Mode 0 accepts any name, 1 a name that can be
// created (the test file is deleted), 2 an existing file, 3 as 1 keeping the empty file.
int checkFileName(std::string& value, int width, std::string_view extension, bool required, int mode);
// The same on the active entry field, storing the completed name in it.
int NEWVALIDFILE(std::string_view extension, bool required, int mode);
// The validation of the active entry field, with messages on the bottom row.
bool VALIDFILE(std::string_view extension, bool required, int mode);
// The message VALIDFILE shows for a result code ("" when accepted).
std::string validFileMessage(int code, const std::string& name);

// True when n more files can be opened at once (n <= 0: true).
bool CAN_OPEN(int n);
// The number of files that can still be opened (at most 255 are probed).
int FILES();

// Closes the print file (session::Program::closePrintFile) and moves a non-empty "usb.prn" of `folder` to
// "usb/NNNusb.prn" under it. True when a file was moved.
bool DOUSB(const std::string& folder = ".");
// The last usb number used by this thread (0 at start).
int& usbCounter();

}  // namespace zux::session
