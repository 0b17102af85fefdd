#include "output/sink.hpp"

#include <cstdio>

#include "platform/console/console.hpp"

namespace zux::output {

namespace {

// Per thread: each window prints or shows on its own.
thread_local Device t_device = Device::Screen;

struct PrintFileState {
  std::string path;
  bool append = false;
  std::FILE* f = nullptr;
  bool failed = false;
  int row = 0;
  int col = 0;
};
// Per process, used under the output lock: the print file of the print target.
PrintFileState& pf() {
  static PrintFileState s;
  return s;
}

void closeFile() {
  PrintFileState& s = pf();
  if (!s.f) return;
  if (std::fclose(s.f) != 0) s.failed = true;
  s.f = nullptr;
}

std::FILE* file() {
  PrintFileState& s = pf();
  if (s.f || s.path.empty()) return s.f;
  s.f = std::fopen(s.path.c_str(), s.append ? "ab" : "wb");
  if (!s.f) {
    s.failed = true;
    return nullptr;
  }
  std::setvbuf(s.f, nullptr, _IOFBF, 256 * 1024);
  // A file reopened by a later output of the same target goes on after it.
  s.append = true;
  return s.f;
}

void write(std::string_view bytes) {
  if (std::FILE* f = file())
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) pf().failed = true;
}

}  // namespace

Device device() { return t_device; }

Device setDevice(Device d) {
  Device old = t_device;
  t_device = d;
  if (d == Device::Screen && old == Device::Printer) closeFile();
  return old;
}

void setPrintFile(const std::string& path, bool append) {
  closeFile();
  PrintFileState& s = pf();
  s.path = path;
  s.append = append;
  s.failed = false;
  s.row = s.col = 0;
}

const std::string& printFile() { return pf().path; }

bool flushPrintFile() {
  PrintFileState& s = pf();
  if (s.f && std::fflush(s.f) != 0) s.failed = true;
  return !s.failed;
}

std::string claimPrintFile(bool* ok) {
  closeFile();
  PrintFileState& s = pf();
  bool emptied = true;
  if (!s.path.empty() && !s.append) {
    if (std::FILE* f = std::fopen(s.path.c_str(), "wb")) emptied = std::fclose(f) == 0;
    else emptied = false;
    s.append = true;
  }
  if (ok) *ok = emptied;
  return s.path;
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
