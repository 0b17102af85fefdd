/*
 * Turns report calls into driver codes and text, gathers the bytes in a buffer and hands them in
 * blocks to a ByteSink, which is a spool job or a staged file. Create settles the destination,
 * StartDoc opens the sink, text and codes pass through put, and EndDoc flushes and closes. The
 * first failure stays in failure_ and stops further output, and EndDoc then has the sink throw the
 * document away. Destroy, which the destructor also calls, drops a document that never reached
 * EndDoc. Row and column are counted here from the calls made.
 */
#include "output/dotprn.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "data/open.hpp"
#include "output/codepage.hpp"
#include "output/files.hpp"
#include "output/printers.hpp"
#include "output/services.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/spool.hpp"
#include "ui/alert.hpp"

namespace zux::output {

using namespace zux::literals;

namespace {

// Bytes are handed to the device in blocks of this size, never per line.
constexpr std::size_t kBlock = 64 * 1024;

class SpoolSink : public ByteSink {
 public:
  explicit SpoolSink(std::string queue) : queue_(std::move(queue)) {}
  bool open(const std::string& document, std::string* error) override { return job_.start(queue_, document, error); }
  bool write(std::string_view data, std::string* error) override { return job_.write(data, error); }
  // Throwing a job away reports success, so only a failed finish counts as an error.
  bool close(bool keep, std::string* error) override {
    if (keep) return job_.finish(error);
    job_.cancel();
    return true;
  }

 private:
  std::string queue_;
  os::spool::RawJob job_;
};

// The file is written beside its name and takes it whole when the document is
// kept; a document thrown away, or a process killed half way, leaves an older
// file of the name as it was.
class FileSink : public ByteSink {
 public:
  explicit FileSink(std::string path) : staged_(std::move(path)) {}
  bool open(const std::string&, std::string* error) override {
    if (int e = staged_.open()) {
      if (error) *error = data::osText(e);
      return false;
    }
    return true;
  }
  bool write(std::string_view data, std::string* error) override {
    if (int e = staged_.write(data)) {
      if (error) *error = data::osText(e);
      return false;
    }
    return true;
  }
  bool close(bool keep, std::string* error) override {
    if (!keep) {
      staged_.abandon();
      return true;
    }
    // The file takes its name here, so a document can still fail after each write has succeeded.
    os::WriteResult r = staged_.commit();
    if (!r && error) *error = data::osText(r.error);
    return static_cast<bool>(r);
  }

 private:
  os::StagedFile staged_;
};

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

}  // namespace

std::unique_ptr<ByteSink> spoolSink(const std::string& queue) { return std::make_unique<SpoolSink>(queue); }
std::unique_ptr<ByteSink> fileSink(const std::string& path) { return std::make_unique<FileSink>(path); }

std::string htmlText(std::string_view cp852) {
  // Windows-1250 has no box-drawing characters, so these must leave as entities before the
  // conversion.
  static const struct {
    unsigned char ch;
    const char* entity;
  } kBoxes[] = {{0xDA, "&#9484;"}, {0xC4, "&#9472;"}, {0xBF, "&#9488;"}, {0xB3, "&#9474;"},
                {0xD9, "&#9496;"}, {0xC0, "&#9492;"}, {0xC9, "&#9556;"}, {0xCD, "&#9552;"},
                {0xBB, "&#9559;"}, {0xBA, "&#9553;"}, {0xBC, "&#9565;"}, {0xC8, "&#9562;"}};
  std::string out;
  out.reserve(cp852.size() + cp852.size() / 8);
  std::string plain;
  // Plain bytes are converted in runs. A run has to go out before an entity is added, or the
  // entity would land ahead of the text it follows.
  auto flushPlain = [&] {
    out += CPXCHANGE(plain, ENC_852, ENC_1250);
    plain.clear();
  };
  for (unsigned char c : cp852) {
    const char* entity = nullptr;
    if (c == '&') entity = "&amp;";
    else if (c == '<') entity = "&lt;";
    else if (c == '>') entity = "&gt;";
    else
      for (const auto& b : kBoxes)
        if (b.ch == c) entity = b.entity;
    if (entity) {
      flushPlain();
      out += entity;
    } else if (c != 0) {
      plain += static_cast<char>(c);
    }
  }
  flushPlain();
  return out;
}

// Chooses the code by how far the width exceeds the base. With base 80, more than 136 columns
// takes code 10, more than 96 code 9, more than 80 code 8, and the rest code 7. A driver without a
// code falls to the next: 150 columns without code 10 gets code 9.
std::string dotWidthCode(const std::vector<std::string>& codes, int base, int width) {
  auto has = [&](int n) { return n < static_cast<int>(codes.size()) && !codes[std::size_t(n)].empty(); };
  auto value = [&](int n) { return n < static_cast<int>(codes.size()) ? codes[std::size_t(n)] : std::string(); };
  if (has(10) && width > static_cast<int>(base * 1.7)) return value(10);
  if (has(9) && width > static_cast<int>(base * 1.2)) return value(9);
  if (has(8) && width > base) return value(8);
  return value(7);
}

Win_DOTPrn::Win_DOTPrn(std::string name) : PrinterName(std::move(name)) {
  // Comes before the name test, so that a default printer which is virtual is recognised too.
  if (PrinterName.empty()) PrinterName = defaultPrinterName();
  if (startsWith(PrinterName, "Drukarka wirtualna")) {
    IsVirtual = true;
    cDefExt_ = "HTML";
  }
}

Win_DOTPrn::~Win_DOTPrn() { Destroy(); }

// A number outside the driver's table gives an empty text, so sending a code the driver lacks adds
// nothing.
std::string Win_DOTPrn::code(int n) const {
  return n >= 1 && n < static_cast<int>(Driver.size()) ? Driver[std::size_t(n)] : std::string();
}

// Without an argument it only reads. The old value is returned so that the caller can put it back.
int Win_DOTPrn::CharSet(std::optional<int> set) {
  int old = fCharSet_;
  if (set) fCharSet_ = *set;
  return old;
}

bool Win_DOTPrn::Create() {
  failure_.clear();
  // Taken from the character set once and then kept, so CharSet has to be called before the first
  // Create to have an effect here.
  if (cDefExt_.empty()) cDefExt_ = fCharSet_ == 2 ? "HTML" : "TXT";
  if (IsVirtual) {
    bool html = fCharSet_ == 2 || cDefExt_ == "HTML";
    // Asks until a writable file is named or the user gives up; a file set beforehand skips the
    // question.
    while (file.empty()) {
      std::string chosen = chooseFile("Wybór pliku"_cp, html ? "Pliki html" : "Pliki tekstowe",
                                      html ? "*.HTML" : "*.TXT", moduleCode() + "_raport." + cDefExt_);
      if (chosen.empty()) {
        failure_ = "rezygnacja";
        return false;
      }
      auto path = os::resolve(chosen);
      // Nothing is made before the document is whole.
      std::optional<std::string> why = path ? cannotWrite(*path) : std::string("niedozwolona nazwa");
      if (!why) {
        file = *path;
        break;
      }
      ui::alert("Brak dostępu do zbioru: "_cp + chosen + ";" + *why);
    }
    return true;
  }
  if (!makeSink && !os::spool::queueState(PrinterName).found) {
    failure_ = "brak kolejki " + PrinterName;
    return false;
  }
  return true;
}

void Win_DOTPrn::Destroy() {
  // A sink is still here only when EndDoc was not reached.
  if (sink_) {
    std::string ignored;
    sink_->close(false, &ignored);
    sink_.reset();
  }
  // An output that did not end leaves the file as it was when it began.
  if (before_.keeping()) before_.restore();
  open_ = false;
  buf_.clear();
}

void Win_DOTPrn::hold() {
  // Needs the file name, so it works after Create or with a name set beforehand. For a spool
  // printer nothing is kept and release simply succeeds.
  if (IsVirtual && !file.empty()) before_.keep(file);
}

bool Win_DOTPrn::release(bool keep) {
  if (!before_.keeping()) return true;
  if (keep) {
    before_.forget();
    return true;
  }
  // The open document is dropped before the older file is put back, so nothing can write over it
  // afterwards.
  if (sink_) {
    std::string ignored;
    sink_->close(false, &ignored);
    sink_.reset();
    open_ = false;
  }
  return before_.restore() == 0;
}

bool Win_DOTPrn::StartDoc(const std::string& name) {
  failure_.clear();
  DocName = name;
  if (makeSink) sink_ = makeSink();
  else if (IsVirtual) sink_ = fileSink(file);
  else sink_ = spoolSink(PrinterName);
  if (!sink_->open(name, &failure_)) {
    sink_.reset();
    return false;
  }
  // Must be set before the opening code is sent, because put refuses bytes while no document is
  // open.
  open_ = true;
  row_ = col_ = 0;
  return put(code(3));
}

bool Win_DOTPrn::EndDoc() {
  if (!open_) return false;
  bool ok = put(code(7) + code(4));
  if (ok && eject) ok = put(code(6));
  // flush stands first so that it runs even after a failure and leaves the buffer empty.
  ok = flush() && ok;
  std::string why;
  bool closed = sink_->close(ok, &why);
  if (ok && !closed) failure_ = why;
  sink_.reset();
  open_ = false;
  return ok && closed;
}

// True may mean only that the bytes are buffered; a device error can show up in a later call or in
// EndDoc.
bool Win_DOTPrn::put(std::string_view bytes) {
  if (!open_) return false;
  if (!failure_.empty()) return false;
  buf_.append(bytes);
  return buf_.size() < kBlock || flush();
}

bool Win_DOTPrn::flush() {
  if (!sink_ || buf_.empty()) return failure_.empty();
  bool ok = sink_->write(buf_, &failure_);
  // Cleared even when the write failed, so that a block is not sent twice.
  buf_.clear();
  return ok;
}

void Win_DOTPrn::send(int n) { put(code(n)); }

bool Win_DOTPrn::TextOut(std::string_view text) {
  bool ok = IsVirtual && fCharSet_ == 2 ? put(htmlText(text)) : put(text);
  // Counts the report's characters, not the bytes sent: "&" moves the column by one although the
  // HTML holds five.
  col_ += static_cast<int>(text.size());
  return ok;
}

void Win_DOTPrn::NewLine() {
  put(code(5));
  ++row_;
  col_ = 0;
}

void Win_DOTPrn::NewPage() {
  put(code(6));
  row_ = col_ = 0;
}

// Forward moves are sent as line ends and blanks: from row 2, column 5 to row 4, column 3 takes
// two line ends and three blanks. A move up or to the left sends nothing and only sets the
// counters.
void Win_DOTPrn::SetPrc(int row, int col) {
  while (row_ < row) NewLine();
  if (row == row_ && col > col_) put(std::string(std::size_t(col - col_), ' '));
  row_ = row;
  col_ = col;
}

std::string Win_DOTPrn::CharPrnWidth(int width) { return dotWidthCode(Driver, pageWidth, width); }

// Only the width matters, and only the whole values 10, 12, 17 and 20 select a code; 17.1 or 15
// changes nothing.
void Win_DOTPrn::SetFont(const std::string&, std::optional<double>, std::optional<double> width) {
  if (!width) return;
  int w = static_cast<int>(*width);
  if (*width != w) return;
  if (w == 10) send(7);
  else if (w == 12) send(8);
  else if (w == 17) send(9);
  else if (w == 20) send(10);
}

}  // namespace zux::output
