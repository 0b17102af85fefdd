/*
 * Lets the user browse print files, sends such files whole or by page range to a printer, and
 * appends text to the print file named by the current definition. A page ends at FF CR, and both
 * page printers walk the file through one LineReader, passing text on with FILEDEVOUT. PRNPAGES
 * and PRINTFILE share the process-wide printer object and output device, so they hold the output
 * lock from opening the printer until their scope guards have put things back. PRNPAGESP1 opens no
 * printer and writes to whatever output its caller has set up. OPENPRNFILE and WRITETO handle
 * failures by asking the user to retry, choose another file or give up.
 */
#include "output/prnfiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "data/open.hpp"
#include "output/codepage.hpp"
#include "output/dispatcher.hpp"
#include "output/files.hpp"
#include "output/preview.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "output/textout.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/os/spool.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

namespace zux::output {

using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;
namespace con = zux::console;

// ---------------------------------------------------------------------------
// The list.

std::vector<PrintFileEntry> printFiles(const std::string& mask) {
  std::vector<PrintFileEntry> out;
  for (const std::string& name : os::listNoCase("", mask)) {
    struct stat st {};
    // Skips directories, and names that disappeared between the listing and this call.
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::tm tm{};
    ::localtime_r(&st.st_mtime, &tm);
    char hms[16];
    std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    out.push_back({name, std::uintmax_t(st.st_size),
                   eval::dtoc(eval::makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)), hms});
  }
  return out;
}

// Divides with truncation and pads on the left to six characters so the sizes line up in the list:
// 1536 gives "   1kB" and 1048575 gives "1023kB". A longer result is left whole.
std::string shownSize(std::uintmax_t bytes) {
  std::string s = bytes >= 1024 * 1024 ? std::to_string(bytes / (1024 * 1024)) + "MB"
                  : bytes >= 1024      ? std::to_string(bytes / 1024) + "kB"
                                       : std::to_string(bytes);
  return s.size() < 6 ? std::string(6 - s.size(), ' ') + s : s;
}

void PRNVIEWPRN(const std::string& mask) {
  std::string m = mask.empty() ? std::string("*.prn") : mask;
  bool first = true;
  for (;;) {
    // Listed afresh on each pass, so a deleted file is gone from the next menu.
    std::vector<PrintFileEntry> files = printFiles(m);
    if (files.empty()) {
      // Said when the manager opens; after the last file was deleted it just ends.
      if (first) ui::alert("Brak zbiorów: "_cp + m);
      return;
    }
    first = false;
    std::vector<std::string> items;
    for (const PrintFileEntry& f : files) {
      std::string name = f.name;
      // Pads short names to 12 characters to keep the columns aligned; the size test matters
      // because resize would cut a longer name.
      if (name.size() < 12) name.resize(12, ' ');
      items.push_back(name + " " + shownSize(f.size) + " " + f.date + " " + f.time);
    }
    int k = ui::alertChoice("Wybierz zbiór:"_cp, items);
    // The choice counts from 1; zero or less means nothing was chosen and closes the manager.
    if (k <= 0) return;
    const PrintFileEntry& f = files[std::size_t(k - 1)];
    // Any answer other than the first three, Esc included, leads back to the file list.
    int action = ui::alert("Wybrany zbiór: "_cp + f.name + ";rozmiar: " + std::to_string(f.size) + ";data: " + f.date +
                               " " + f.time,
                           {"Przeglądaj"_cp, "Usuń"_cp, "Drukuj strony", "Przerwij"});
    if (action == 1) {
      VIEWFILE(f.name);
    } else if (action == 2) {
      if (::unlink(f.name.c_str()) != 0)
        ui::alert("Nieudane usunięcie zbioru: "_cp + f.name + ";" + data::osText(errno));
    } else if (action == 3) {
      PRNPAGES(f.name, false);
    }
  }
}

// ---------------------------------------------------------------------------
// Page printing.

namespace {

// A file read in large blocks, line by line (a line ends at LF; a CR before it
// goes too), with a jump to the next page break for the pages that are only walked.
class LineReader {
 public:
  // The descriptor is only borrowed: the reader never closes it. The 1 MB buffer keeps its size,
  // with the unread bytes between pos_ and end_.
  explicit LineReader(int fd) : fd_(fd) { buf_.resize(1 << 20); }

  // The next line; false at the end of the file or on a read error. A page
  // break ends the line before it too (*ended false, as at the end of a file
  // without a last new line), so a file whose lines end in CR alone is still
  // read a page at a time.
  bool next(std::string& line, bool& ended) {
    line.clear();
    for (;;) {
      const char* start = buf_.data() + pos_;
      // An FF that opens the line belongs to it, so the search starts one byte later; otherwise
      // the method would return empty lines for ever without moving on. For "abc", FF CR, "def",
      // LF the calls give "abc" with ended false, then FF CR "def" with ended true.
      std::size_t from = pos_ + (line.empty() && pos_ < end_ && *start == '\f' ? 1 : 0);
      std::size_t ff = pageBreakFrom(from);
      const void* lf = std::memchr(start, '\n', ff - pos_);
      if (lf) {
        std::size_t n = std::size_t(static_cast<const char*>(lf) - start);
        line.append(start, n);
        pos_ += n + 1;
        // Tested on the collected line, not on the buffer, because the CR may have come from the
        // previous block.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ended = true;
        return true;
      }
      if (ff < end_) {
        line.append(start, ff - pos_);
        pos_ = ff;
        ended = false;
        return true;
      }
      // The rest of the block is saved in the line before fill() overwrites the buffer, so a line
      // may span several blocks.
      line.append(start, end_ - pos_);
      pos_ = end_;
      if (!fill()) {
        ended = false;
        // Text before the end of the file, or before a read error, is still handed out; the
        // following call then returns false.
        return !line.empty();
      }
    }
  }

  // Moves to the next FF CR, which begins the next line read; false when there is none.
  bool skipToPageBreak() {
    for (;;) {
      const char* start = buf_.data() + pos_;
      for (const char* p = start; p < buf_.data() + end_;) {
        const void* ff = std::memchr(p, '\f', std::size_t(buf_.data() + end_ - p));
        if (!ff) break;
        const char* f = static_cast<const char*>(ff);
        if (f + 1 == buf_.data() + end_) {
          // The CR may be in the next block: keep the FF.
          pos_ = std::size_t(f - buf_.data());
          if (!fill(true)) return false;
          start = buf_.data() + pos_;
          p = start;
          continue;
        }
        if (f[1] == '\r') {
          pos_ = std::size_t(f - buf_.data());
          return true;
        }
        // An FF without a CR after it is no page break here, so the search goes on behind it.
        p = f + 1;
      }
      pos_ = end_;
      if (!fill()) return false;
    }
  }

  // The errno of the failed read, or 0. Needed after next() returns false, which by itself does
  // not tell an error from the end of the file.
  int error() const { return error_; }

 private:
  // The first FF of the buffer at or after `from` (end_ when there is none),
  // looked for once a page, not once a line.
  std::size_t pageBreakFrom(std::size_t from) {
    if (from > end_) from = end_;
    // The remembered position holds while it is not behind `from`, since reading only moves
    // forward within a block. When no FF was found it is end_, so a block without page breaks is
    // searched just once.
    if (ffKnown_ && ffAt_ >= from) return ffAt_;
    const void* f = std::memchr(buf_.data() + from, '\f', end_ - from);
    ffAt_ = f ? std::size_t(static_cast<const char*>(f) - buf_.data()) : end_;
    ffKnown_ = true;
    return ffAt_;
  }

  // Reads the next block after what is left unread; false at the end or on an error.
  bool fill(bool keep = false) {
    // Buffer offsets change with the new block, so the remembered FF position is void.
    ffKnown_ = false;
    std::size_t left = keep ? end_ - pos_ : 0;
    if (left) std::memmove(buf_.data(), buf_.data() + pos_, left);
    pos_ = 0;
    end_ = left;
    for (;;) {
      ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = errno;
      if (n <= 0) return false;
      end_ += std::size_t(n);
      return true;
    }
  }

  int fd_;
  std::string buf_;
  std::size_t pos_ = 0, end_ = 0;
  std::size_t ffAt_ = 0;
  bool ffKnown_ = false;
  int error_ = 0;
};

// The waiting key is looked at first and taken only when it is Esc, which leaves other keys for
// whoever reads them next.
bool escPressed() {
  if (!con::isOpen() || con::nextKey() != con::K_ESC) return false;
  con::inkey();
  return true;
}

// Owns the descriptor and closes it on every way out of the scope; -1 means none. A copy would
// close the same descriptor a second time.
struct FileHandle {
  int fd = -1;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

// Asks the page range; false after Esc.
bool askRange(const std::string& name, int& first, int& last) {
  // The values are shared with the input fields and live outside the loop, so after a refused
  // range the form shows what was typed before.
  auto from = std::make_shared<Value>(Value(1));
  auto to = std::make_shared<Value>(Value(99999));
  for (;;) {
    auto g1 = ui::GETNEW(0, 0, valueBlock(from), "nOd", "99999");
    ui::GETCARGOPREPARE(g1, {}, "od strony ");
    auto g2 = ui::GETNEW(1, 0, valueBlock(to), "nDo", "99999");
    ui::GETCARGOPREPARE(g2, {}, "do strony ");
    ui::AlertRequest q;
    q.text = "Wydruk stron zbioru: "_cp + name;
    q.options = Value::array({Value(std::static_pointer_cast<eval::Object>(g1)),
                              Value(std::static_pointer_cast<eval::Object>(g2))});
    if (ui::alertBox(q) == 0) return false;
    first = static_cast<int>(from->number());
    last = static_cast<int>(to->number());
    if (first <= last) return true;
    ui::alert("Strona początkowa jest dalej niż końcowa."_cp);
  }
}

// Walks the file and prints the pages first..last on the open printer object;
// false when none of them was there.
bool printRange(LineReader& in, int first, int last) {
  int page = 1;
  bool sawText = false, printed = false;
  std::string line;
  bool ended = false;
  // The page shown and Esc looked for a few times a second, not at every page:
  // walking a year's journal to its last pages passes thousands of them.
  using Clock = std::chrono::steady_clock;
  constexpr auto kEvery = std::chrono::milliseconds(100);
  Clock::time_point shown{};
  auto pageMessage = [&](bool always) {
    Clock::time_point t = Clock::now();
    // Returns false when it is too early to show anything, and the caller then skips the Esc check
    // as well.
    if (!always && t - shown < kEvery) return false;
    shown = t;
    bool inRange = page >= first && page <= last;
    ui::KOMENT((inRange ? "Drukowana strona: "_cp : "Przeglądana strona: "_cp) + std::to_string(page) +
               ", Esc-przerwanie");
    return true;
  };
  pageMessage(true);
  for (;;) {
    // Pages before the range, once the width is known, are only counted.
    if (sawText && page < first && !in.skipToPageBreak()) break;
    if (!in.next(line, ended)) break;
    std::size_t at = 0;
    // next() leaves an FF only at the start of a line, so this runs at most twice: the empty part
    // before FF CR, then the text after it.
    for (;;) {
      std::size_t ff = line.find("\f\r", at);
      std::string part = line.substr(at, ff == std::string::npos ? std::string::npos : ff - at);
      if (!sawText && !part.empty()) {
        // The first text sets the position and the width of the whole printout.
        sawText = true;
        WINSETPRC(1, 0);
        WINDEVOUT(Value(PRNWIDTH(static_cast<int>(part.size()))));
      }
      bool inRange = page >= first && page <= last;
      bool last_part = ff == std::string::npos;
      // An empty part counts only when it is a real blank line, which must still advance the
      // paper; the empty part in front of a page break prints nothing.
      if (inRange && (!part.empty() || (last_part && ended))) {
        FILEDEVOUT(part + (last_part && ended ? "\r\n" : ""));
        printed = true;
      }
      if (last_part) break;
      ++page;
      // Leaves before the page break is sent, so the printout does not end with an extra blank
      // page.
      if (page > last) return printed;
      // The break waits until something has been printed, so the first printed page does not start
      // with a form feed.
      if (printed && page >= first) FILEDEVOUT(kFileNewPage);
      // The message is forced on entering the range, so its wording changes at once. After Esc the
      // result is still true if something had been printed.
      if (pageMessage(page == first) && escPressed()) return printed;
      at = ff + 2;
    }
  }
  return printed;
}

}  // namespace

// Returns true when something from the range was printed and the guarded output did not fail; a
// read error is only shown. With `noQuestion` the range is 1 to 99999.
bool PRNPAGES(const std::string& file, bool noQuestion) {
  std::string name = text::trim(file);
  auto path = os::resolve(name);
  FileHandle h;
  h.fd = path ? ::open(path->c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (h.fd < 0) {
    // Without a resolved path open() was not called and errno means nothing, hence the fixed
    // ENOENT.
    ui::alert("Brak dostępu do zbioru: "_cp + name + ";" + data::osText(path ? errno : ENOENT));
    return false;
  }
  int first = 1, last = 99999;
  if (!noQuestion && !askRange(name, first, last)) return false;
  if (!PAPIER()) return false;
  // Taken after the questions, so other outputs do not wait while the user answers. Being declared
  // before the guards, it is released after the device is restored and the printer closed.
  OutputLock lock(outputMutex());
  if (!WININITPRN(name)) {
    ui::alert("Błąd podczas przygotowania drukarki do wydruku."_cp);
    return false;
  }
  os::ScopeGuard close([] { WINENDPRN(); });
  PrinterPtr p = currentPrinter();
  if (!p) {
    ui::alert("Błąd podczas przygotowania drukarki do wydruku."_cp);
    return false;
  }
  p->StartDoc(name.empty() ? std::string("Plik wydrukowy") : name);
  Device was = setDevice(Device::Printer);
  os::ScopeGuard back([was] { setDevice(was); });
  LineReader in(h.fd);
  bool failed = false, printed = false;
  // A failure during output is caught into `failed`, so the steps below still run and the document
  // is ended.
  eval::guarded(
      [&] {
        printed = printRange(in, first, last);
        return Value();
      },
      &failed);
  if (in.error()) ui::alert("Błąd odczytu: "_cp + data::osText(in.error()));
  p->EndDoc();
  ui::KOMENT("");
  return printed && !failed;
}

// ---------------------------------------------------------------------------

bool PRINTFILE(const std::string& file) {
  std::string name = text::trim(file);
  auto path = os::resolve(name);
  std::error_code ec;
  if (!path || !fs::is_regular_file(*path, ec)) {
    ui::alert("Brak zbioru: "_cp + name);
    return false;
  }
  auto dests = os::spool::destinations();
  if (!dests || dests->names.empty()) {
    ui::alert("Brak możliwości wykonania wydruku - brak zainstalowanych drukarek."_cp);
    return false;
  }
  int start = 1;
  // Preselects the system's default printer, counting from 1; the first entry is used when no name
  // matches.
  for (std::size_t i = 0; i < dests->names.size(); ++i)
    if (dests->names[i] == dests->defaultName) start = static_cast<int>(i) + 1;
  int k = ui::alertChoice("Wybór drukarki"_cp, dests->names, start, "Drukarka: ");
  if (k <= 0) {
    ui::alert("Rezygnacja z wydruku."_cp);
    return false;
  }
  std::string printer = dests->names[std::size_t(k - 1)];
  std::optional<std::string> content = [&]() -> std::optional<std::string> {
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  OutputLock lock(outputMutex());
  PrinterDef savedDef = currentDefinition();
  std::string savedName = currentPrinterName();
  PrintTarget savedTarget = printTarget();
  // Set up before anything is changed, so every return below restores the state. The printer is
  // closed first, while the temporary definition still applies.
  os::ScopeGuard restore([&] {
    WINENDPRN();
    setCurrentDefinition(savedDef);
    setCurrentPrinterName(savedName);
    restorePrintTarget(savedTarget);
  });
  std::optional<PrinterDef> def = definitionForInstalled(printer, false);
  if (def) {
    setCurrentDefinition(*def);
    setCurrentPrinterName(printer);
    targetPrinter(*def);
  }
  PrinterPtr p = def && WININITPRN(name) ? currentPrinter() : nullptr;
  // The order matters: a document is started only when the printer is open and the file could be
  // read.
  if (!p || !content || !p->StartDoc(name)) {
    ui::alert("Błąd podczas przygotowania wydruku pliku: "_cp + name);
    return false;
  }
  Device was = setDevice(Device::Printer);
  os::ScopeGuard back([was] { setDevice(was); });
  bool failed = false;
  eval::guarded(
      [&] {
        FILEDEVOUT(*content);
        return Value();
      },
      &failed);
  // EndDoc() stands first so that it is called even after failed output; with the operands swapped
  // the document would stay open.
  return p->EndDoc() && !failed;
}

// Writes pages first..last converted to the chosen code page. The handle stays the caller's and is
// not closed, but its position afterwards is not the end of the last page, because reading goes in
// blocks. The result is false only for a negative handle or a read error, so a range beyond the
// file still gives true.
bool PRNPAGESP1(int handle, int first, int last, const std::string& codePage, bool keepEmpty) {
  if (handle < 0) return false;
  bool mazovia = eval::upper(text::trim(codePage)) == "MAZOVIA";
  LineReader in(handle);
  std::string line;
  bool ended = false;
  int page = 1;
  while (page <= last && in.next(line, ended)) {
    std::size_t at = 0;
    for (;;) {
      std::size_t ff = line.find("\f\r", at);
      std::string part = line.substr(at, ff == std::string::npos ? std::string::npos : ff - at);
      bool lastPart = ff == std::string::npos;
      // Without `keepEmpty` a blank line disappears together with its CR LF; with it the CR LF is
      // written.
      if (page >= first && page <= last && (keepEmpty || !part.empty())) {
        std::string converted = mazovia ? CPXCHANGE(part, ENC_852, ENC_MAZOVIA) : CPXCHANGE(part, ENC_1250, ENC_852);
        FILEDEVOUT(converted + (lastPart && ended ? "\r\n" : ""));
      }
      if (lastPart) break;
      if (++page > last) break;
      // Breaks go only between pages of the range: for 2..3 none on entering page 2, one on
      // entering page 3, and page 4 has already left the loop.
      if (page > first) FILEDEVOUT(kFileNewPage);
      at = ff + 2;
    }
  }
  return in.error() == 0;
}

// ---------------------------------------------------------------------------
// Appending to the print file.

namespace {

// Read anew at each use, because PRNSETOUTFILE can change the name in between. Empty when the
// element is not a text.
std::string printFileOfDefinition() {
  Value v = PRNCONFGET(1, Value(), false);
  return v.isText() ? text::trim(v.text()) : std::string();
}

}  // namespace

// Returns a descriptor the caller must close, or -1 when the user gives up. After another file is
// chosen everything starts again, so the new name gets its own question about overwriting.
int OPENPRNFILE(const std::string& prefix) {
  for (;;) {
    std::string name = printFileOfDefinition();
    auto path = os::resolve(name);
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    std::error_code ec;
    // A name that is a printer device is opened without asking about overwriting.
    if (path && fs::exists(*path, ec) && ISPRNDEVICE(name) == 0) {
      int k = ui::alert(prefix + "Zbiór "_cp + name + " istnieje.",
                        {"Skasować"_cp, "Dopisać"_cp, "Inny", "Zaniechać"_cp});
      if (k == 1) {
        flags |= O_TRUNC;
      } else if (k == 3) {
        if (!PRNSETOUTFILE()) return -1;
        continue;
      } else if (k != 2) {
        return -1;
      }
    }
    // A retry keeps the flags, so the answer about deleting or appending is not asked for again.
    for (;;) {
      int fd = path ? ::open(path->c_str(), flags, 0666) : -1;
      if (fd >= 0) {
        ::lseek(fd, 0, SEEK_END);
        return fd;
      }
      int k = ui::alert(prefix + "Brak dostępu do: "_cp + name + ";" + data::osText(path ? errno : ENOENT),
                        {"Powtórzyć"_cp, "Inny", "Zaniechać"_cp});
      if (k == 1) continue;
      if (k == 2 && PRNSETOUTFILE()) break;
      return -1;
    }
  }
}

// Writes all of the text, resuming after partial writes. The handle is passed by reference because
// choosing another file closes it and puts the new one, or -1, in its place; on false the caller
// must check it before closing.
bool WRITETO(int& handle, std::string_view text, const std::string& prefix) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = handle >= 0 ? ::write(handle, text.data() + done, text.size() - done) : -1;
    if (n > 0) {
      done += std::size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so it is reported as a full disk.
    int why = n < 0 ? errno : ENOSPC;
    int k = ui::alert(prefix + "Błąd zapisu do: "_cp + printFileOfDefinition() + ";" + data::osText(why),
                      {"Powtórzyć"_cp, "Inny", "Zaniechać"_cp});
    if (k == 1) continue;
    if (k == 2) {
      if (handle >= 0) ::close(handle);
      handle = -1;
      if (PRNSETOUTFILE()) handle = OPENPRNFILE(prefix);
      if (handle >= 0) continue;
    }
    return false;
  }
  return true;
}

}  // namespace zux::output
