// The booking-month marks of a generation run and their intent record: the
// marks are written only once the package is in place, and a run killed
// between the two is finished (or forgotten) by the next run of its algorithm.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "data/areas.hpp"
#include "data/locks.hpp"
#include "generator/run_internal.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/alive.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"

namespace zux::generator::detail {

using namespace zux::literals;
using eval::Value;

namespace {

// The byte range of the runs' signs of life on the record.
constexpr uint64_t kSignBase = 1000000000;
constexpr const char* kMagic = "ZUX marks 1";

std::string intentFile(const std::string& algorithm) {
  return localPath(algorithmFolder() + text::asciiUpper(text::trim(algorithm)) + ".ZNK");
}

std::string hex(const std::string& s) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}
std::optional<std::string> unhex(const std::string& s) {
  if (s.size() % 2) return std::nullopt;
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  std::string out;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int hi = digit(s[i]), lo = digit(s[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += char(hi * 16 + lo);
  }
  return out;
}

// One value a line: the texts in hexadecimal, so that any byte of the suite's
// code page survives; the last line "end" tells a whole record.
std::string intentText(const MarkIntent& m) {
  std::ostringstream o;
  o << kMagic << '\n'
    << m.pid << '\n'
    << hex(m.input) << '\n'
    << hex(m.field) << '\n'
    << hex(m.mark) << '\n'
    << hex(m.package) << '\n'
    << m.inode << ' ' << m.size << '\n'
    << m.marks.size() << '\n';
  for (const Mark& k : m.marks) o << k.recno << ' ' << hex(k.before) << '\n';
  o << "end\n";
  return o.str();
}

std::optional<MarkIntent> parseIntent(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  MarkIntent m;
  auto next = [&]() -> bool { return bool(std::getline(in, line)); };
  auto text_ = [&](std::string& out) {
    if (!next()) return false;
    std::optional<std::string> t = unhex(line);
    if (!t) return false;
    out = *t;
    return true;
  };
  if (!next() || line != kMagic || !next()) return std::nullopt;
  m.pid = std::atol(line.c_str());
  if (!text_(m.input) || !text_(m.field) || !text_(m.mark) || !text_(m.package) || !next()) return std::nullopt;
  if (std::sscanf(line.c_str(), "%lu %lu", &m.inode, &m.size) != 2 || !next()) return std::nullopt;
  const unsigned long count = std::strtoul(line.c_str(), nullptr, 10);
  for (unsigned long i = 0; i < count; ++i) {
    if (!next()) return std::nullopt;
    std::size_t blank = line.find(' ');
    std::optional<std::string> before = blank == std::string::npos ? std::nullopt : unhex(line.substr(blank + 1));
    if (!before) return std::nullopt;
    m.marks.push_back({uint32_t(std::strtoul(line.c_str(), nullptr, 10)), *before});
  }
  if (!next() || line != "end") return std::nullopt;
  return m;
}

// The identity of a file: its inode and size (a rename keeps both).
bool identity(const std::string& path, uint64_t& inode, uint64_t& size) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  inode = uint64_t(st.st_ino);
  size = uint64_t(st.st_size);
  return true;
}

// The marks into their records of the input, under the input's file lock.
bool writeMarks(const MarkIntent& m, Reporter& r) {
  if (m.marks.empty()) return true;
  data::SavedArea caller = data::SAREA();
  os::ScopeGuard back([&] {
    closeAlias("DA");
    data::RAREA(caller);
  });
  xbase::Area* in = openTable(m.input, "DA", kInputArea, r.batch() ? "HE" : "H");
  const int pos = in ? in->fieldPos(m.field) : 0;
  if (in && pos > 0) {
    xbase::workspace().select(in->number());
    if (data::LOCKFILE(!r.batch())) {
      try {
        for (const Mark& k : m.marks) {
          if (k.recno == 0 || k.recno > in->recCount()) continue;
          in->goTo(k.recno);
          in->put(pos, Value(m.mark));
        }
        in->commit();
        in->unlock();
        return true;
      } catch (const eval::RuntimeError&) {
        in->unlock();
      }
    }
  }
  r.fail("Brak dostępu do zbioru "_cp + fileName(m.input).text);
  return false;
}

}  // namespace

struct MarkGuard::Sign {
  os::AliveSign sign;
};

MarkGuard::MarkGuard() = default;
MarkGuard::~MarkGuard() = default;

bool MarkGuard::write(const std::string& algorithm, MarkIntent intent, const std::string& finished) {
  file_ = intentFile(algorithm);
  intent.pid = long(::getpid());
  if (file_.empty() || !identity(finished, intent.inode, intent.size)) return false;
  if (!os::writeFileAtomically(file_, intentText(intent))) return false;
  intent_ = std::move(intent);
  sign_ = std::make_unique<Sign>();
  sign_->sign.take(file_, kSignBase);
  return true;
}

bool MarkGuard::finish(Reporter& r) {
  os::crashPoint("generator.before_marks");
  if (!writeMarks(intent_, r)) return false;
  os::crashPoint("generator.after_marks");
  drop();
  return true;
}

void MarkGuard::drop() {
  if (file_.empty()) return;
  std::remove(file_.c_str());
  sign_.reset();
  file_.clear();
}

bool recoverMarks(const std::string& algorithm, Reporter& r) {
  const std::string file = intentFile(algorithm);
  if (file.empty() || !os::exists(file)) return true;
  os::AliveSign own;
  own.take(file, kSignBase);
  std::optional<std::string> text = os::readWholeFile(file);
  std::optional<MarkIntent> m = text ? parseIntent(*text) : std::nullopt;
  // A run still going holds its sign: its record is its own.
  if (m && m->pid != long(::getpid()) && own.alive(m->pid)) return true;
  own.drop();
  uint64_t inode = 0, size = 0;
  if (m && identity(m->package, inode, size) && inode == m->inode && size == m->size) {
    // The package was put in place: its records are marked now.
    if (!writeMarks(*m, r)) return false;
  }
  // A record never whole was written by no run that got as far as its rename.
  std::remove(file.c_str());
  return true;
}

}  // namespace zux::generator::detail
