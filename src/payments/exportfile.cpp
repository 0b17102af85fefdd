/*
 * Carries an export from the choice of its target to the finished file. OTWZBEL settles the path
 * and whether to replace or append, then calls open; after that ZAPLIN converts a line and passes
 * it through line and write into buffer_, which flush empties into staged_. A failed write sets
 * failed_, which holds until the next open and makes finish drop the staged file. The export is
 * kept only by finish(true), since the destructor ends a still open file as a failed one.
 */
#include "payments/exportfile.hpp"

#include <algorithm>
#include <filesystem>

#include "fintools/packages.hpp"
#include "output/codepage.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"

namespace zux::payments {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace fs = std::filesystem;

namespace {

// One hook shared by every ExportFile, made on first use. It starts empty, so line() tests it
// before calling it.
ExportFile::LineFault& lineFault() {
  static ExportFile::LineFault f;
  return f;
}

constexpr std::size_t kFlushAt = 1 << 16;

}  // namespace

ExportFile::ExportFile() = default;

// An export left without finish counts as failed, so an old file it was to replace is removed here
// too.
ExportFile::~ExportFile() {
  if (staged_) finish(false);
}

void ExportFile::setLineFault(LineFault fault) { lineFault() = std::move(fault); }

bool ExportFile::open(const std::string& path, bool append, std::optional<std::size_t> keep) {
  path_ = path;
  failed_ = false;
  lines_ = 0;
  buffer_.clear();
  std::error_code ec;
  replaced_ = !append && fs::exists(path, ec);
  appending_ = append;
  staged_ = std::make_unique<os::StagedFile>(path);
  if (staged_->open() != 0) {
    staged_.reset();
    return false;
  }
  if (append) {
    // With `keep` the old bytes pass through the buffer like new ones; without it writeFrom copies
    // the file straight to the staged one, which keeps the order because buffer_ is still empty
    // here.
    bool ok = false;
    if (keep) {
      std::optional<std::string> old = os::readWholeFile(path);
      ok = old && write(std::string_view(*old).substr(0, *keep));
    } else {
      ok = staged_->writeFrom(path) == 0;
    }
    if (!ok) {
      staged_.reset();
      return false;
    }
  }
  return true;
}

// The buffer is emptied even when the write fails: those bytes are lost, but failed_ already rules
// out a commit.
bool ExportFile::flush() {
  if (!failed_ && staged_ && !buffer_.empty() && staged_->write(buffer_) != 0) failed_ = true;
  buffer_.clear();
  return !failed_;
}

// True may only mean that the bytes are in the buffer. A disk error can show up in a later write,
// once 65536 bytes have gathered, or not before finish.
bool ExportFile::write(std::string_view bytes) {
  if (failed_ || !staged_) return false;
  buffer_.append(bytes);
  return buffer_.size() < kFlushAt || flush();
}

// Lines count from 1. A fault sets failed_ first, so write refuses this line and finish cannot
// place the file.
bool ExportFile::line(std::string_view bytes) {
  ++lines_;
  if (lineFault() && lineFault()(lines_)) failed_ = true;
  return write(bytes);
}

bool ExportFile::finish(bool ok) {
  if (!staged_) return false;
  // The flush has to come before the commit, or the last bytes under 64 KB would be missing. It
  // also returns false after any earlier failure, so finish(true) does not place a damaged file.
  bool placed = ok && flush() && static_cast<bool>(staged_->commit());
  if (!placed) {
    staged_->abandon();
    // The file the user chose to replace is not left to be uploaded again.
    if (replaced_) {
      std::error_code ec;
      fs::remove(path_, ec);
    }
  }
  staged_.reset();
  return placed;
}

// 7 March, 14:05:38 gives "C0714053": C for the third month, 07, 14, 05, and 3 from 38 / 10. Two
// exports within the same ten seconds get the same name, and OTWZBEL then asks about the existing
// file.
std::string defaultExportName() {
  const data::Moment m = data::clockMoment();
  auto two = [](int n) { return text::padLeft(std::to_string(n), 2, '0'); };
  std::string s(1, char('A' + std::clamp(m.month, 1, 12) - 1));
  return s + two(m.day) + two(m.hour) + two(m.minute) + char('0' + (m.second / 10) % 10);
}

// A text ending in ':' gets no slash, so "A:" stays as it is while "EXPORT" becomes "EXPORT\".
std::string folderWithSlash(std::string folder) {
  folder = text::trim(folder);
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/' && folder.back() != ':') folder += "\\";
  return folder;
}

namespace {

std::string withSlash(std::string folder) { return folderWithSlash(std::move(folder)); }

// A plain file name: no folder, no "..", nothing the file systems refuse.
bool plainName(const std::string& name) {
  // An empty name is refused, so a caller with an optional part such as the extension has to put
  // something in its place.
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:*?\"<>|") == std::string::npos && name.find("..") == std::string::npos;
}

// One block both reads and sets the text: given a text argument it stores it, and it returns the
// current value either way. The shared pointer keeps the string alive as long as the block.
eval::BlockPtr slot(const std::shared_ptr<std::string>& s) {
  return eval::makeBlock([s](Args& a) {
    if (a.size() > 0 && a[0].isText()) *s = a[0].text();
    return Value(*s);
  });
}

Value item(const console::GetPtr& g) { return Value(std::static_pointer_cast<eval::Object>(g)); }

// The form "Adres zbioru tekstowego "; false when given up.
bool askTarget(ExportTarget& t) {
  // The values are padded with blanks for editing and trimmed again before they go back into the
  // target, so the padding does not reach the path.
  auto folder = std::make_shared<std::string>(text::padRight(t.folder, 30));
  auto name = std::make_shared<std::string>(text::padRight(t.name, 15));
  auto ext = std::make_shared<std::string>(text::padRight(t.extension, 3));
  auto f = ui::GETNEW(0, 0, slot(folder), "KATALOG", "@!");
  ui::GETCARGOPREPARE(f, {}, "Podaj nośnik i ścieżkę:"_cp);
  f->postBlock = eval::makeBlock([folder](Args&) {
    Value code;
    return Value(data::PATH_BLAD(withSlash(*folder), "", code));
  });
  auto n = ui::GETNEW(1, 0, slot(name), "ZBIOR", "@!");
  ui::GETCARGOPREPARE(n, {}, "Podaj nazwę zbioru:    "_cp);
  n->postBlock = eval::makeBlock([name](Args&) { return Value(!text::trim(*name).empty()); });
  std::vector<Value> fields = {item(f), item(n)};
  if (t.askExtension) {
    auto e = ui::GETNEW(1, 40, slot(ext), "ROZSZ", "@!");
    ui::GETCARGOPREPARE(e, {}, ".");
    fields.push_back(item(e));
  }
  ui::AlertRequest q;
  q.text = "Adres zbioru tekstowego ";
  q.options = Value::array(std::move(fields));
  q.align = 2;
  if (ui::alertBox(q) == 0) return false;
  Value code;
  // The folder is checked once more on the final text. The target is changed only below this line,
  // so giving up or a refused folder leaves its former values.
  if (!data::PATH_BLAD(withSlash(*folder), "", code)) return false;
  t.folder = text::trim(*folder);
  t.name = text::trim(*name);
  t.extension = text::trim(*ext);
  return !t.name.empty();
}

}  // namespace

// Each return of false sets t.failure first. The name is filled in before the form opens, so the
// user sees the clock's name as the proposal.
bool OTWZBEL(ExportFile& file, ExportTarget& t) {
  t.failure.clear();
  if (text::trim(t.name).empty()) t.name = defaultExportName();
  if (t.ask && !askTarget(t)) {
    t.failure = "rezygnacja z eksportu";
    return false;
  }
  // `shown` is the path as the user knows it and serves the messages only; the file is opened
  // under the resolved `path` below.
  const std::string shown = withSlash(t.folder) + t.name + (t.extension.empty() ? "" : "." + t.extension);
  std::optional<std::string> dir = os::resolve(withSlash(t.folder).empty() ? std::string(".\\") : withSlash(t.folder));
  if (!plainName(t.name) || !plainName(t.extension.empty() ? "x" : t.extension) || !dir) {
    t.failure = "nie można utworzyć zbioru "_cp + shown;
    ui::alert("Nie można utworzyć zbioru "_cp + shown);
    return false;
  }
  std::string folder = dir->empty() ? std::string("./") : *dir;
  if (folder.back() != '/') folder += '/';
  // The name as the folder already holds it in any case.
  const std::string path = os::findNoCase(folder + t.name + (t.extension.empty() ? "" : "." + t.extension));
  bool append = false;
  std::optional<std::size_t> keep;
  std::error_code ec;
  if (fs::exists(path, ec)) {
    // This is asked even when t.ask is false. Only buttons 1 and 3 go on, so any other answer
    // counts as giving up, and 3 exists only when appending is offered.
    std::vector<std::string> buttons = {"Kasowanie", "Rezygnacja"};
    if (t.append) buttons.push_back("Dopisanie");
    const int chosen = ui::alert("Zbiór "_cp + shown + " istnieje", buttons);
    if (chosen != 1 && chosen != 3) {
      t.failure = "rezygnacja z eksportu";
      return false;
    }
    append = chosen == 3;
    if (append && !t.closing.empty()) {
      // A file that cannot be read is taken as empty, so the closing text is not found and
      // appending is refused. The kept part stops before the closing text, which therefore has to
      // be written again after the new lines.
      keep = closingAt(os::readWholeFile(path).value_or(std::string()), t.closing);
      if (!keep) {
        t.failure = "zbiór "_cp + shown + " nie kończy się znacznikiem "_cp + t.closing;
        ui::alert("Nie można dopisać przelewów do zbioru "_cp + shown + ";nie kończy się znacznikiem "_cp +
                  t.closing + ".");
        return false;
      }
    }
  }
  if (!file.open(path, append, keep)) {
    t.failure = "nie można utworzyć zbioru "_cp + shown;
    ui::alert("Nie można utworzyć zbioru "_cp + shown);
    return false;
  }
  return true;
}

// For "<a></a>\r\n" and "</a>" the end moves from 9 back to 7, and 7 - 4 gives 3, so "<a>" is
// kept. The length test comes first because the unsigned subtraction would wrap on shorter bytes.
std::optional<std::size_t> closingAt(std::string_view bytes, std::string_view closing) {
  std::size_t end = bytes.size();
  while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\r' || bytes[end - 1] == '\n' ||
                     bytes[end - 1] == '\t' || bytes[end - 1] == '\x1A'))
    --end;
  if (end < closing.size() || bytes.substr(end - closing.size(), closing.size()) != closing) return std::nullopt;
  return end - closing.size();
}

// Table 0 passes the bytes through unconverted. The line end is joined before the call, so text
// and CR LF count as one line for the fault hook.
bool ZAPLIN(ExportFile& file, std::string_view line, int codeTable) {
  std::string bytes = codeTable == 0 ? std::string(line) : output::CPXCHANGE(line, output::ENC_852, codeTable);
  bytes += "\r\n";
  return file.line(bytes);
}

bool ZAPLZ(ExportFile& file, std::string_view line) { return ZAPLIN(file, line, output::ENC_ASCII); }

std::string BEZ(std::string_view s, char c) {
  std::string out;
  out.reserve(s.size());
  for (char x : s)
    if (x != c) out += x;
  return out;
}

namespace {

constexpr eval::FnRow kExportFileFunctions[] = {
    {"BEZ",
     [](Args& a) {
       // Arguments that are absent or not text read as empty, and an empty second one returns the
       // text unchanged. Only its first character counts: "12-34" with "-x" gives "1234".
       const std::string s = a.size() > 0 && a[0].isText() ? a[0].text() : std::string();
       const std::string c = a.size() > 1 && a[1].isText() ? a[1].text() : std::string();
       return Value(c.empty() ? s : BEZ(s, c[0]));
     }},
};

}  // namespace

void registerExportFileFunctions() { eval::registerFunctions(kExportFileFunctions); }

}  // namespace zux::payments
