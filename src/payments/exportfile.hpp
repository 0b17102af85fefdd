#pragma once
// The export file of a bank writer: chosen by the user (OTWZBEL), written line
// by line in the bank's code page (ZAPLIN) and put in place only whole. The
// lines go to a file beside the target, which replaces it when the writer
// finishes; a writer that fails leaves no part of its file under the file's
// name: a new file is not there, a file appended to keeps its former bytes.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zux::os {
class StagedFile;
}

namespace zux::payments {

class ExportFile {
 public:
  ExportFile();
  ~ExportFile();
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  // Opens the file `path`: new (an old one of that name is replaced at the end),
  // or after the old bytes when appending (only the first `keep` of them when
  // given: the new lines go before a format's closing text). False when it
  // cannot be made.
  bool open(const std::string& path, bool append, std::optional<std::size_t> keep = std::nullopt);
  // Whether the file goes on after an older file's bytes.
  bool appending() const { return appending_; }
  bool isOpen() const { return staged_ != nullptr; }
  const std::string& path() const { return path_; }
  // The bytes as they are; false once anything failed.
  bool write(std::string_view bytes);
  // Puts the file in place when every write succeeded; else drops it (a file
  // replaced by "Kasowanie" is gone as the user asked, an appended one keeps its
  // old bytes). Returns whether the file is in place.
  bool finish(bool ok);

  // For tests: asked before each line; true fails that line's write.
  using LineFault = std::function<bool(long line)>;
  static void setLineFault(LineFault fault);
  // Counts the lines for the fault hook.
  bool line(std::string_view bytes);

 private:
  bool flush();
  std::unique_ptr<os::StagedFile> staged_;
  std::string path_;
  std::string buffer_;
  bool failed_ = false;
  bool replaced_ = false;
  bool appending_ = false;
  long lines_ = 0;
};

// OTWZBEL: chooses and opens the export file. `name` is the default name (the
// clock's when empty) and comes back as chosen; `folder` the default folder.
// False when the user gave up or the file cannot be made (said on screen).
struct ExportTarget {
  std::string name;
  std::string extension;
  std::string folder;
  bool askExtension = true;
  bool append = false;  // "Dopisanie" offered
  bool ask = true;
  // A format whose file ends with a closing text (an XML root): appended orders
  // go before its last occurrence, and a file that does not end with it is not
  // appended to.
  std::string closing = {};
  // Why no file was opened, for the export's closing message: "rezygnacja z
  // eksportu" when the user gave up, else what was wrong.
  std::string failure = {};
};
bool OTWZBEL(ExportFile& file, ExportTarget& target);

// Where a format's closing text (its last occurrence, only blanks, line ends
// and an end-of-file mark after it) begins in a file's bytes; nothing when the
// bytes do not end with it.
std::optional<std::size_t> closingAt(std::string_view bytes, std::string_view closing);

// The default file name by the clock: the month's letter, the day, the hour
// and minutes and the first digit of the seconds.
std::string defaultExportName();

// A folder text with its trailing "\\" (an empty one stays empty).
std::string folderWithSlash(std::string folder);

// ZAPLIN: the line (code page 852) in the code table (0 none, 1 Windows-1250,
// 4 plain ASCII, 5 ISO-8859-2, 6 Mazovia) with CR LF; false when not every byte
// was written.
bool ZAPLIN(ExportFile& file, std::string_view line, int codeTable);
// ZAPLZ: the line in plain ASCII.
bool ZAPLZ(ExportFile& file, std::string_view line);
// BEZ: the text without any `c`.
std::string BEZ(std::string_view text, char c);

void registerExportFileFunctions();

}  // namespace zux::payments
