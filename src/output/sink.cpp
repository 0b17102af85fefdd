#include "output/sink.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/console/console.hpp"
#include "platform/os/files.hpp"

namespace zux::output {

namespace {

// Per thread: each window prints or shows on its own.
thread_local Device t_device = Device::Screen;

// Bytes are handed to the file in blocks of this size.
constexpr std::size_t kBlock = 256 * 1024;

struct PrintFileState {
  std::string path;
  bool append = false;
  // A regular file is written beside its name and put in place whole; a device
  // (the null device) is written as it is.
  std::unique_ptr<os::StagedFile> staged;
  int direct = -1;
  std::string buffer;
  bool failed = false;
  // An output holding the print file: what the name held when it began, to be
  // put back when it turns out to have nothing to print.
  int held = 0;
  os::FileBackup before;
  bool appendBefore = false;
  int row = 0;
  int col = 0;
};
// Per process, used under the output lock: the print file of the print target.
PrintFileState& pf() {
  static PrintFileState s;
  return s;
}

bool isDevice(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// The file the bytes go to, made at the first byte: nothing is created for an
// output that writes none.
bool openFile() {
  PrintFileState& s = pf();
  if (s.staged || s.direct >= 0) return true;
  if (s.path.empty() || s.failed) return false;
  if (isDevice(s.path)) {
    s.direct = ::open(s.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (s.direct < 0) s.failed = true;
    return !s.failed;
  }
  auto staged = std::make_unique<os::StagedFile>(s.path);
  bool ok = staged->open() == 0;
  // Whoever else writes the file (a report writer that claimed it) adds at its end too.
  if (ok) ok = ::fcntl(staged->descriptor(), F_SETFL, O_APPEND) == 0;
  struct stat st {};
  if (ok && s.append && ::stat(s.path.c_str(), &st) == 0) ok = staged->writeFrom(s.path) == 0;
  if (!ok) {
    s.failed = true;
    return false;
  }
  s.staged = std::move(staged);
  return true;
}

bool flushBuffer() {
  PrintFileState& s = pf();
  if (!s.buffer.empty() && !s.failed) {
    if (s.staged) {
      if (s.staged->write(s.buffer) != 0) s.failed = true;
    } else if (s.direct >= 0) {
      std::string_view rest = s.buffer;
      while (!rest.empty()) {
        ssize_t n = ::write(s.direct, rest.data(), rest.size());
        if (n < 0) {
          if (errno == EINTR) continue;
          s.failed = true;
          break;
        }
        rest.remove_prefix(std::size_t(n));
      }
    }
  }
  s.buffer.clear();
  return !s.failed;
}

// The end of the file's output: put in place whole (`keep`), else dropped and
// the file of that name left as it was; an empty one is dropped too. A file put in place is the one the next
// output goes on after.
bool finish(bool keep) {
  PrintFileState& s = pf();
  bool ok = flushBuffer();
  if (s.direct >= 0) {
    if (::close(s.direct) != 0) ok = false;
    s.direct = -1;
  }
  if (s.staged) {
    // A file left empty (nothing printed, nothing kept of an older one) is no
    // result: an older file of that name stays.
    struct stat st {};
    if (keep && ok && ::fstat(s.staged->descriptor(), &st) == 0 && st.st_size == 0) keep = false;
    if (keep && ok) ok = static_cast<bool>(s.staged->commit());
    else s.staged->abandon();
    s.staged.reset();
    if (keep && ok) s.append = true;
  }
  if (!ok) s.failed = true;
  bool result = !s.failed;
  // The next output tries the file again.
  s.failed = false;
  return result;
}

// The bytes written so far are put in place under the name.
bool settle() { return finish(true); }

// What the name held when the held output began is back; the output's own bytes
// are dropped.
bool rollBack() {
  PrintFileState& s = pf();
  s.buffer.clear();
  finish(false);
  bool ok = s.before.restore() == 0;
  s.append = s.appendBefore;
  return ok;
}

void write(std::string_view bytes) {
  PrintFileState& s = pf();
  if (bytes.empty() || !openFile()) return;
  s.buffer.append(bytes);
  if (s.buffer.size() >= kBlock) flushBuffer();
}

}  // namespace

Device device() { return t_device; }

Device setDevice(Device d) {
  Device old = t_device;
  t_device = d;
  if (d == Device::Screen && old == Device::Printer) settle();
  return old;
}

void setPrintFile(const std::string& path, bool append) {
  PrintFileState& s = pf();
  if (path == s.path && append) {
    settle();
  } else {
    // Another file: the one written so far is done.
    finish(true);
    s.path = path;
    s.append = append;
  }
  s.failed = false;
  s.row = s.col = 0;
}

const std::string& printFile() { return pf().path; }

bool flushPrintFile() { return settle(); }

std::string claimPrintFile(bool* ok) {
  PrintFileState& s = pf();
  bool opened = true;
  if (!s.path.empty()) {
    flushBuffer();
    opened = openFile();
  }
  if (ok) *ok = opened;
  if (s.staged) return s.staged->temporary();
  return s.path;
}

PrintFileHold::PrintFileHold() {
  PrintFileState& s = pf();
  if (s.held++ > 0) return;
  s.appendBefore = s.append;
  if (!s.path.empty() && !isDevice(s.path)) s.before.keep(s.path);
}

PrintFileHold::~PrintFileHold() {
  if (!released_) release(false);
}

bool PrintFileHold::release(bool keep) {
  if (released_) return true;
  released_ = true;
  PrintFileState& s = pf();
  if (--s.held > 0) return flushBuffer();
  if (!keep) return rollBack();
  bool ok = finish(true);
  s.before.forget();
  return ok;
}

void dropHeldPrintFile() {
  if (pf().held > 0) rollBack();
}

int prow() { return pf().row; }
int pcol() { return pf().col; }

void setPrc(int row, int col) {
  pf().row = row;
  pf().col = col;
}

void eject() {
  write(kFileNewPage);
  setPrc(0, 0);
}

void devPos(int row, int col) {
  if (t_device == Device::Screen) {
    console::setPos(row, col);
    return;
  }
  PrintFileState& s = pf();
  if (row < s.row) eject();
  if (row > s.row) {
    std::string ends;
    for (int r = s.row; r < row; ++r) ends += kFileNewLine;
    write(ends);
    s.row = row;
    s.col = 0;
  }
  if (col < s.col) {
    write("\r");
    s.col = 0;
  }
  if (col > s.col) write(std::string(std::size_t(col - s.col), ' '));
  s.col = col;
}

void devOut(std::string_view text, std::string_view colour) {
  if (t_device == Device::Screen) {
    console::devOut(text, colour);
    return;
  }
  write(text);
  pf().col += static_cast<int>(text.size());
}

}  // namespace zux::output
