// The typed text form of values (A2S writes, S2A reads) and typed files (A2F/F2A on an
// open file handle, WRITEARRAY/READARRAY on a named file). One type letter, then:
// N and C the length of the text, a blank and the text; D "yyyy.mm.dd"; L "T" or "F";
// A the element count, a blank and the elements; any other type the letter alone.
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/eval/format.hpp"
#include "platform/eval/internal.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"

namespace zux::eval {

using namespace zux::literals;

namespace typed_detail {
void badArgument(const char* fn, std::size_t i, const Value& v) {
  raise(EG_ARG, "Nieprawidłowy typ argumentu "_cp + std::to_string(i + 1), fn, {v});
}
}  // namespace typed_detail

namespace {

constexpr int kMaxNesting = 200;

void tick(const BlockPtr& b) {
  if (b) {
    Args none;
    b->call(none);
  }
}

void write(std::string& out, const Value& v, const BlockPtr& b, int depth) {
  tick(b);
  switch (v.type()) {
    case Type::Number: {
      std::string s = strValue(v);
      s.erase(0, s.find_first_not_of(' '));
      out += "N" + std::to_string(s.size()) + " " + s;
      break;
    }
    case Type::Text: out += "C" + std::to_string(v.text().size()) + " " + v.text(); break;
    case Type::Date: {
      if (v.date().empty()) {
        out += "D    .  .  ";
      } else {
        std::string s = dtos(v.date());
        out += "D" + s.substr(0, 4) + "." + s.substr(4, 2) + "." + s.substr(6, 2);
      }
      break;
    }
    case Type::Logical: out += v.logical() ? "LT" : "LF"; break;
    case Type::Array: {
      if (depth > kMaxNesting) raise(EG_LIMIT, "Zbyt głęboko zagnieżdżona tablica"_cp, "A2S");
      ArrayPtr a = v.array();
      out += "A" + std::to_string(a->items.size()) + " ";
      for (std::size_t i = 0; i < a->items.size(); ++i) write(out, a->items[i], b, depth + 1);
      break;
    }
    default: out.push_back(v.typeLetter()); break;
  }
}

// A source of bytes: a text in memory or an open file.
class Reader {
 public:
  virtual ~Reader() = default;
  // One byte; false at the end.
  virtual bool get(char& c) = 0;
  // n bytes; false when fewer are left.
  virtual bool take(std::size_t n, std::string& out) = 0;
  // How many bytes can be left at most (for sanity checks of counts).
  virtual std::size_t bound() const = 0;
};

class TextReader : public Reader {
 public:
  explicit TextReader(std::string_view s) : s_(s) {}
  bool get(char& c) override {
    if (p_ >= s_.size()) return false;
    c = s_[p_++];
    return true;
  }
  bool take(std::size_t n, std::string& out) override {
    if (s_.size() - p_ < n) return false;
    out.assign(s_.substr(p_, n));
    p_ += n;
    return true;
  }
  std::size_t bound() const override { return s_.size() - p_; }

 private:
  std::string_view s_;
  std::size_t p_ = 0;
};

class FileReader : public Reader {
 public:
  explicit FileReader(int fd) : fd_(fd) {}
  bool get(char& c) override {
    for (;;) {
      ssize_t r = ::read(fd_, &c, 1);
      if (r == 1) return true;
      if (r < 0 && errno == EINTR) continue;
      return false;
    }
  }
  bool take(std::size_t n, std::string& out) override {
    if (n > detail::kMaxText) return false;
    out.resize(n);
    std::size_t got = 0;
    while (got < n) {
      ssize_t r = ::read(fd_, out.data() + got, n - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    return true;
  }
  std::size_t bound() const override { return detail::kMaxText; }

 private:
  int fd_;
};

// The length digits up to the first blank.
bool readLength(Reader& r, std::size_t& n) {
  n = 0;
  char c;
  int digits = 0;
  while (r.get(c)) {
    if (c == ' ') return digits > 0;
    if (c < '0' || c > '9' || ++digits > 9) return false;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return false;
}

bool read(Reader& r, Value& out, const BlockPtr& b, int depth) {
  tick(b);
  char type;
  if (!r.get(type)) return false;
  switch (type) {
    case 'N': {
      std::size_t n;
      std::string s;
      if (!readLength(r, n) || n > 64 || !r.take(n, s)) return false;
      out = val(s);
      return true;
    }
    case 'C': {
      std::size_t n;
      std::string s;
      if (!readLength(r, n) || n > r.bound() || !r.take(n, s)) return false;
      out = Value(std::move(s));
      return true;
    }
    case 'D': {
      std::string s;
      if (!r.take(10, s)) return false;
      out = Value(makeDate(std::atoi(s.substr(0, 4).c_str()), std::atoi(s.substr(5, 2).c_str()),
                           std::atoi(s.substr(8, 2).c_str())));
      if (s[4] != '.' || s[7] != '.') out = Value(Date{});
      return true;
    }
    case 'L': {
      char c;
      if (!r.get(c)) return false;
      out = Value(c == 'T' || c == 't');
      return true;
    }
    case 'A': {
      std::size_t n;
      if (depth > kMaxNesting || !readLength(r, n) || n > r.bound() || n > detail::kMaxArray) return false;
      std::vector<Value> items(n);
      for (std::size_t i = 0; i < n; ++i)
        if (!read(r, items[i], b, depth + 1)) return false;
      out = Value::array(std::move(items));
      return true;
    }
    default:
      // Empty values, blocks and objects come back as NIL.
      out = Value();
      return true;
  }
}

bool writeAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t w = ::write(fd, s.data() + done, s.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

int handleOf(const Value& v, const char* fn) {
  if (!v.isNumber()) detail::argError(fn, {v});
  double d = v.number();
  if (!(d >= 0 && d < 1 << 30)) detail::argError(fn, {v});
  return static_cast<int>(d);
}

}  // namespace

std::string A2S(const Value& v, const BlockPtr& b) {
  std::string out;
  write(out, v, b, 0);
  return out;
}

Value S2A(std::string_view s, const BlockPtr& b) {
  TextReader r(s);
  Value v;
  if (!read(r, v, b, 0)) return Value();
  return v;
}

bool WRITEARRAY(const std::string& path, const Value& v) {
  std::string s = A2S(v, nullptr);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(s.data(), static_cast<std::streamsize>(s.size()));
  return static_cast<bool>(f.flush());
}

bool READARRAY(const std::string& path, Value& v) {
  // Only a regular file is read; anything else (a folder of that name, a file
  // that cannot be read) is unreadable, as a damaged file is.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::string s;
  try {
    s.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return false;
  }
  TextReader r(s);
  Value got;
  if (!read(r, got, nullptr, 0)) return false;
  v = std::move(got);
  return true;
}

namespace detail {

void registerTypedText() {
  registerBuiltin("A2S", [](Args& a) { return Value(A2S(a[0], a[1].block())); }, FnNone);
  registerBuiltin("S2A", [](Args& a) {
    if (!a[0].isText()) argError("S2A", {a[0]});
    return S2A(a[0].text(), a[1].block());
  }, FnNone);
  registerBuiltin("A2F", [](Args& a) {
    int fd = handleOf(a[0], "A2F");
    return Value(writeAll(fd, A2S(a[1], a[2].block())));
  }, FnNone);
  registerBuiltin("F2A", [](Args& a) {
    int fd = handleOf(a[0], "F2A");
    FileReader r(fd);
    Value v;
    bool ok = read(r, v, a[2].block(), 0);
    if (ok) a.set(1, v);
    return Value(ok);
  }, FnNone);
  registerBuiltin("WRITEARRAY", [](Args& a) {
    if (!a[0].isText()) argError("WRITEARRAY", {a[0]});
    return Value(WRITEARRAY(a[0].text(), a[1]));
  }, FnNone);
  registerBuiltin("READARRAY", [](Args& a) {
    if (!a[0].isText()) argError("READARRAY", {a[0]});
    Value v;
    bool ok = READARRAY(a[0].text(), v);
    if (ok) a.set(1, v);
    return Value(ok);
  }, FnNone);
}

}  // namespace detail

}  // namespace zux::eval
