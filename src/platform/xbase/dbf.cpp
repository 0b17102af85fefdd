#include "platform/xbase/dbf.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"

namespace zux::xbase {

using namespace zux::literals;
using eval::Value;

namespace {

constexpr int kMemoBlock = 512;
constexpr uint32_t kMaxMemo = 64u << 20;

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string trimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

}  // namespace

std::string findFileNoCase(const std::string& path) {
  if (::access(path.c_str(), F_OK) == 0) return path;
  auto slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return path;
  std::string want = upper(name), found;
  while (dirent* e = ::readdir(d)) {
    if (upper(e->d_name) == want) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  if (found.empty()) return path;
  return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

void checkStructure(const std::string& path, const Structure& s) {
  if (s.empty()) fail(eval::EG_CREATE, path, "Pusta struktura zbioru"_cp);
  if (s.size() > 1024) fail(eval::EG_CREATE, path, "Zbyt wiele pól"_cp);
  long len = 1;
  std::vector<std::string> names;
  for (auto& f : s) {
    std::string n = upper(f.name);
    bool ok = !n.empty() && n.size() <= 10 && (std::isalpha(static_cast<unsigned char>(n[0])) || n[0] == '_');
    for (char c : n) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!ok) fail(eval::EG_CREATE, path, "Błędna nazwa pola "_cp + f.name);
    if (std::find(names.begin(), names.end(), n) != names.end())
      fail(eval::EG_CREATE, path, "Powtórzona nazwa pola "_cp + f.name);
    names.push_back(n);
    bool w = false;
    switch (std::toupper(static_cast<unsigned char>(f.type))) {
      case 'C': w = f.width >= 1 && f.width <= 65535 && f.decimals == 0; break;
      case 'N': w = f.width >= 1 && f.width <= 32 && f.decimals >= 0 && (f.decimals == 0 || f.decimals <= f.width - 2); break;
      case 'D': w = f.width == 8 && f.decimals == 0; break;
      case 'L': w = f.width == 1 && f.decimals == 0; break;
      case 'M': w = f.width == 10 && f.decimals == 0; break;
      default: fail(eval::EG_CREATE, path, "Nieznany typ pola "_cp + f.name);
    }
    if (!w) fail(eval::EG_CREATE, path, "Błędna długość pola "_cp + f.name);
    len += f.width;
  }
  if (len > 65535) fail(eval::EG_CREATE, path, "Zbyt długi rekord"_cp);
}

bool writeNumber(char* out, double v, int w, int d) {
  if (!std::isfinite(v)) return false;
  if (d >= 0 && d <= 15) {
    // The common case without the C library's formatting: the value rounded to
    // a whole count of its last decimal place, written digit by digit (what
    // printing that rounded value with its decimals writes).
    static const double kScale[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double units = std::round(std::fabs(v) * kScale[d]);
    if (units < 9e15) {
      auto u = static_cast<unsigned long long>(units);
      char buf[48];
      char* end = buf + sizeof buf;
      char* p = end;
      int written = 0;
      do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
        if (++written == d) *--p = '.';
      } while (u != 0 || written < d + 1);
      if (v < 0 && units != 0) *--p = '-';
      const int n = static_cast<int>(end - p);
      if (n > w) return false;
      std::memset(out, ' ', std::size_t(w - n));
      std::memcpy(out + (w - n), p, std::size_t(n));
      return true;
    }
  }
  double scale = std::pow(10.0, d);
  double r = std::round(std::fabs(v) * scale) / scale;
  if (v < 0 && r != 0) r = -r;
  char buf[400];
  // The width pads the text to at least w characters: it fits only at exactly w.
  int n = std::snprintf(buf, sizeof buf, "%*.*f", w, d, r);
  if (n < 0 || n != w) return false;
  std::memcpy(out, buf, std::size_t(n));
  return true;
}

std::string formatNumber(double v, int w, int d) {
  if (w < 1) return {};
  std::string s(std::size_t(w), ' ');
  if (!writeNumber(s.data(), v, w, d)) return {};
  return s;
}

namespace {

using eval::eightBytes;
using eval::eightDigits;
using eval::lastDigits;
using eval::notDigits;

// The text a number field is written with: blanks, perhaps a minus, one to seven
// whole digits, and the point with the field's decimals at the end. Read without a loop
// over its bytes; false for anything else, which plainNumber() reads (the value is
// the same: the digits as a whole number over the power of ten of the decimals).
inline bool usualNumber(const char* p, int width, int decimals, double& out) {
  static const double kScale[8] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  static const uint64_t kTen[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  const int point = width - decimals - 1;
  if (unsigned(decimals - 1) > 6u || point < 8 || p[point] != '.') return false;
  // Before the point: its last eight bytes, the digits at their end.
  const uint64_t before = eightBytes(p + point - 8);
  const uint64_t whole = notDigits(before);
  const int n = whole ? std::countl_zero(whole) / 8 : 8;
  // After the point: the field's last eight bytes, the decimals all digits.
  const uint64_t part = eightBytes(p + width - 8);
  if (n == 0 || n == 8 || notDigits(part) >> (8 * (8 - decimals))) return false;
  int blanks = point - n;
  const bool minus = p[blanks - 1] == '-';
  blanks -= minus;
  // Everything before is blank: the first and last eight of them, or one by one.
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  if (blanks >= 8) {
    if ((eightBytes(p) ^ kBlanks) | (eightBytes(p + blanks - 8) ^ kBlanks)) return false;
    for (int i = 8; i < blanks - 8; ++i)
      if (p[i] != ' ') return false;
  } else {
    for (int i = 0; i < blanks; ++i)
      if (p[i] != ' ') return false;
  }
  uint64_t units;
  if (n + decimals <= 8) {
    // Whole digits and decimals together fit one word: the decimals where they
    // are, the whole digits moved up against them past the point. The digits'
    // values taken without waiting for their count: the blanks and the minus
    // before them (not digits: no 0x10 bit) count as leading zeros.
    constexpr uint64_t kLow = 0x0F0F0F0F0F0F0F0Full, kDigitBit = 0x1010101010101010ull;
    const int shift = 8 * (8 - decimals);
    const uint64_t wholeValues = before & ((before & kDigitBit) >> 4) * 0x0F;
    units = eightDigits(((part & kLow) >> shift << shift) | wholeValues >> (64 - shift));
  } else {
    units = lastDigits(before, n) * kTen[decimals] + lastDigits(part, decimals);
  }
  const double v = double(units) / kScale[decimals];
  out = minus ? -v : v;
  return true;
}

// The value of a number field's text written the plain way, [blanks][-]digits
// [.digits] to the field's end with at most fifteen digits, without the C
// library: the digits as a whole number divided by the power of ten of its
// decimals. Both are exact doubles, so the quotient is the correctly rounded
// value that strtod() gives too. False for any other text (blank fields, signs
// after blanks, exponents, trailing blanks ...), which strtod() reads.
bool plainNumber(const char* p, int width, double& out) {
  static const double kScale[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  int i = 0;
  while (i < width && p[i] == ' ') ++i;
  bool minus = i < width && p[i] == '-';
  if (minus) ++i;
  uint64_t units = 0;
  int digits = 0, decimals = -1;
  for (; i < width; ++i) {
    char c = p[i];
    if (c >= '0' && c <= '9') {
      units = units * 10 + uint64_t(c - '0');
      ++digits;
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      return false;
    }
  }
  if (digits == 0 || digits > 15) return false;
  double v = double(units);
  if (decimals > 0) v /= kScale[decimals];
  out = minus ? -v : v;
  return true;
}

}  // namespace

namespace {

// A date field's day: empty unless all eight are digits (and the date exists).
eval::Date fieldDate(const char* p) {
  for (int i = 0; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(p[i]))) return eval::Date{};
  int y = 0;
  for (int i = 0; i < 4; ++i) y = y * 10 + (p[i] - '0');
  return eval::makeDate(y, (p[4] - '0') * 10 + (p[5] - '0'), (p[6] - '0') * 10 + (p[7] - '0'));
}

bool fieldLogical(const char* p) { return p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y'; }

// Every field but a number written the usual way: out of line, so that the usual
// number, read for each record of a long scan, takes no more than it needs.
[[gnu::noinline]] Value decodeOther(const Field& f, const char* p) {
  switch (f.type) {
    case 'C': return Value(std::string(p, std::size_t(f.width)));
    case 'N': {
      double quick;
      if (plainNumber(p, f.width, quick)) return Value(quick, f.width, f.decimals);
      char buf[64];
      int n = std::min(f.width, 63);
      std::memcpy(buf, p, std::size_t(n));
      buf[n] = 0;
      char* s = buf;
      while (*s == ' ') ++s;
      double v = *s ? std::strtod(s, nullptr) : 0.0;
      if (!std::isfinite(v)) v = 0.0;
      return Value(v, f.width, f.decimals);
    }
    case 'D': return Value(fieldDate(p));
    case 'L': return Value(fieldLogical(p));
  }
  return Value();
}

}  // namespace

bool viewField(const Field& f, const char* p, eval::FieldView& out) {
  switch (f.type) {
    case 'C':
      out.type = eval::Type::Text;
      out.text = std::string_view(p, std::size_t(f.width));
      return true;
    case 'N': {
      double n;
      if (!usualNumber(p, f.width, f.decimals, n)) n = decodeOther(f, p).number();
      out.type = eval::Type::Number;
      out.number = n;
      out.width = int16_t(f.width);
      out.decimals = int16_t(f.decimals);
      return true;
    }
    case 'D':
      out.type = eval::Type::Date;
      out.date = fieldDate(p);
      return true;
    case 'L':
      out.type = eval::Type::Logical;
      out.logical = fieldLogical(p);
      return true;
  }
  return false;
}

Value decodeField(const Field& f, const char* p) {
  double quick;
  if (f.type == 'N' && usualNumber(p, f.width, f.decimals, quick)) return Value(quick, f.width, f.decimals);
  return decodeOther(f, p);
}

bool encodeField(const Field& f, const Value& v, char* p, std::string* why) {
  switch (f.type) {
    case 'C': {
      if (!v.isText() && !v.isNil()) break;
      const std::string& s = v.text();
      std::size_t n = std::min<std::size_t>(s.size(), std::size_t(f.width));
      std::memcpy(p, s.data(), n);
      std::memset(p + n, ' ', std::size_t(f.width) - n);
      return true;
    }
    case 'N': {
      if (!v.isNumber() && !v.isNil()) break;
      // Written in place: a record's numbers take no memory of their own.
      if (!writeNumber(p, v.number(), f.width, f.decimals)) {
        if (why) *why = "Liczba nie mieści się w polu "_cp + f.name;
        return false;
      }
      return true;
    }
    case 'D': {
      if (!v.isDate() && !v.isNil()) break;
      if (v.date().empty()) {
        std::memset(p, ' ', 8);
      } else {
        int y, m, d;
        eval::splitDate(v.date(), y, m, d);
        if (y >= 0 && y <= 9999) {
          const int digits[8] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, m / 10, m % 10, d / 10, d % 10};
          for (int i = 0; i < 8; ++i) p[i] = static_cast<char>('0' + digits[i]);
        } else {
          char buf[16];
          std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
          std::memcpy(p, buf, 8);
        }
      }
      return true;
    }
    case 'L':
      if (!v.isLogical() && !v.isNil()) break;
      p[0] = v.logical() ? 'T' : 'F';
      return true;
  }
  if (why) *why = "Niezgodny typ danej dla pola "_cp + f.name;
  return false;
}

// ---------------------------------------------------------------------------
Memo::Memo(const std::string& path, bool readOnly) : file_(path, readOnly) {
  if (file_.size() < 4) fail(eval::EG_CORRUPTION, path, "Uszkodzony nagłówek zbioru memo"_cp);
  file_.setHeadLength(kMemoBlock);  // the next free block after the texts it counts
}

void Memo::create(const std::string& path) {
  File f = File::create(path);
  char hdr[kMemoBlock] = {};
  put32(hdr, 1);
  f.write(0, hdr, sizeof hdr);
}

uint64_t Memo::extent(uint32_t block, uint32_t recno) {
  uint64_t off = uint64_t(block) * kMemoBlock, size = file_.size();
  if (off >= size)
    fail(eval::EG_CORRUPTION, file_.path(),
         "Odwołanie poza koniec zbioru memo: blok "_cp + std::to_string(block) + ", rekord " + std::to_string(recno));
  char buf[kMemoBlock];
  for (uint64_t at = off; at < size; at += kMemoBlock) {
    std::size_t got = file_.read(at, buf, sizeof buf);
    if (got == 0) break;
    if (const void* end = std::memchr(buf, 0x1A, got)) {
      uint64_t used = at - off + uint64_t(static_cast<const char*>(end) - buf) + 2;
      return (used + kMemoBlock - 1) / kMemoBlock;
    }
  }
  return 0;
}

std::string Memo::read(uint32_t block, uint32_t recno) {
  if (block == 0) return {};
  uint64_t off = uint64_t(block) * kMemoBlock;
  uint64_t size = file_.size();
  if (off >= size)
    fail(eval::EG_CORRUPTION, file_.path(),
         "Odwołanie poza koniec zbioru memo: blok "_cp + std::to_string(block) + ", rekord " + std::to_string(recno));
  std::string out;
  char buf[kMemoBlock];
  // A memo without its end marker ends at the end of the file.
  while (off < size && out.size() < kMaxMemo) {
    std::size_t got = file_.read(off, buf, std::size_t(std::min<uint64_t>(sizeof buf, size - off)));
    if (got == 0) break;
    const void* end = std::memchr(buf, 0x1A, got);
    if (end) {
      out.append(buf, std::size_t(static_cast<const char*>(end) - buf));
      return out;
    }
    out.append(buf, got);
    off += got;
  }
  return out;
}

uint32_t Memo::write(const std::string& text, uint32_t old, uint32_t recno, bool reuse) {
  uint64_t need = (text.size() + 2 + kMemoBlock - 1) / kMemoBlock;
  std::string data = text;
  data.push_back('\x1A');
  data.push_back('\x1A');
  // The text stays where it was when it fits in the blocks the old one took.
  if (old != 0 && reuse) {
    uint64_t had = extent(old, recno);
    if (had != 0 && need <= had) {
      file_.write(uint64_t(old) * kMemoBlock, data.data(), data.size());
      return old;
    }
  }
  // Other programs allocate too: the allocation lock is held while the next free
  // block is read, advanced and written.
  bool shared = !file_.caching();
  if (shared && !file_.lockWaiting(kMemoLock, 1, true))
    fail(eval::EG_LOCK, file_.path(), "Zbiór memo zajęty przez inny program"_cp, eval::kOsSharingViolation, true);
  try {
    char hdr[4];
    file_.readExact(0, hdr, 4, "Uszkodzony nagłówek zbioru memo"_cp);
    uint64_t next = le32(hdr);
    uint64_t end = (file_.size() + kMemoBlock - 1) / kMemoBlock;
    if (next > end)
      fail(eval::EG_CORRUPTION, file_.path(),
           "Błędny numer wolnego bloku zbioru memo: "_cp + std::to_string(next) + " (zbiór ma "_cp + std::to_string(end) +
               " bloków)"_cp);
    if (next < end) next = end;  // never write over what is there
    if (next == 0) next = 1;
    if (next + need > 0xFFFFFFFFull) fail(eval::EG_WRITE, file_.path(), "Zbiór memo przepełniony"_cp);
    data.resize(std::size_t(need * kMemoBlock), '\0');
    file_.write(next * kMemoBlock, data.data(), data.size());
    put32(hdr, uint32_t(next + need));
    file_.write(0, hdr, 4);
    if (shared) file_.unlock(kMemoLock, 1);
    return uint32_t(next);
  } catch (...) {
    if (shared) file_.unlock(kMemoLock, 1);
    throw;
  }
}

void Memo::clear() {
  char hdr[kMemoBlock] = {};
  put32(hdr, 1);
  file_.write(0, hdr, sizeof hdr);
  file_.truncate(kMemoBlock);
}

// ---------------------------------------------------------------------------
Dbf::Dbf(const std::string& path, bool readOnly) : file_(path, readOnly) {
  unsigned char h[32];
  if (file_.read(0, h, 32) != 32) fail(eval::EG_CORRUPTION, path, "Zbiór za krótki: brak nagłówka"_cp);
  // The size after the header: another program appends the record before it
  // raises the count.
  uint64_t size = file_.size();
  std::memcpy(openedHeader_, h, sizeof openedHeader_);
  openedSize_ = size;
  version_ = h[0];
  count_ = le32(h + 4);
  hdrLen_ = le16(h + 8);
  recLen_ = le16(h + 10);
  if ((version_ & 0x07) != 3) fail(eval::EG_CORRUPTION, path, "Nieznany rodzaj zbioru (bajt wersji)"_cp);
  if (hdrLen_ < 65 || uint64_t(hdrLen_) > size || recLen_ < 2)
    fail(eval::EG_CORRUPTION, path, "Uszkodzony nagłówek zbioru"_cp);
  std::vector<unsigned char> desc(std::size_t(hdrLen_ - 32));
  file_.readExact(32, desc.data(), desc.size(), "Uszkodzony nagłówek zbioru"_cp);
  int offset = 1;
  bool hasMemo = false;
  for (std::size_t at = 0; at + 32 <= desc.size() && desc[at] != 0x0D; at += 32) {
    const unsigned char* d = desc.data() + at;
    Field f;
    std::size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    f.name = upper(trimRight(std::string_view(reinterpret_cast<const char*>(d), n)));
    f.type = static_cast<char>(std::toupper(d[11]));
    f.width = d[16];
    f.decimals = d[17];
    if (f.type == 'C') {
      f.width += f.decimals * 256;
      f.decimals = 0;
    }
    f.offset = offset;
    bool ok = !f.name.empty();
    switch (f.type) {
      case 'C': ok = ok && f.width >= 1; break;
      case 'N': ok = ok && f.width >= 1 && f.width <= 63; break;
      case 'D': ok = ok && f.width == 8; break;
      case 'L': ok = ok && f.width == 1; break;
      case 'M': ok = ok && f.width == 10; hasMemo = true; break;
      default: fail(eval::EG_CORRUPTION, path, "Nieznany typ pola "_cp + f.name);
    }
    if (!ok) fail(eval::EG_CORRUPTION, path, "Błędny opis pola "_cp + f.name);
    offset += f.width;
    if (offset > recLen_) fail(eval::EG_CORRUPTION, path, "Pola dłuższe niż rekord"_cp);
    fields_.push_back(std::move(f));
  }
  if (fields_.empty()) fail(eval::EG_CORRUPTION, path, "Zbiór bez pól"_cp);
  if (offset != recLen_) fail(eval::EG_CORRUPTION, path, "Długość rekordu niezgodna z polami"_cp);
  // A program killed between writing records and the header count leaves fewer
  // whole records than the header says: the table opens with those present.
  uint64_t present = (size - uint64_t(hdrLen_)) / uint64_t(recLen_);
  if (count_ > present) {
    headerCount_ = count_;
    count_ = uint32_t(present);
  }
  file_.setHeadLength(32);
  if (hasMemo) {
    std::string memoPath = path;
    auto dot = memoPath.find_last_of('.');
    auto slash = memoPath.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) memoPath += ".DBT";
    else memoPath = memoPath.substr(0, dot) + ".DBT";
    memo_ = std::make_unique<Memo>(findFileNoCase(memoPath), readOnly);
  }
}

void Dbf::create(const std::string& path, const Structure& s) {
  checkStructure(path, s);
  bool hasMemo = false;
  int recLen = 1;
  for (auto& f : s) {
    recLen += f.width;
    hasMemo = hasMemo || std::toupper(static_cast<unsigned char>(f.type)) == 'M';
  }
  int hdrLen = 32 + 32 * int(s.size()) + 1;
  std::vector<unsigned char> h(std::size_t(hdrLen) + 1, 0);
  h[0] = hasMemo ? 0x83 : 0x03;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  h[1] = static_cast<unsigned char>(tm.tm_year % 256);
  h[2] = static_cast<unsigned char>(tm.tm_mon + 1);
  h[3] = static_cast<unsigned char>(tm.tm_mday);
  put16(&h[8], uint16_t(hdrLen));
  put16(&h[10], uint16_t(recLen));
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char* d = &h[32 + 32 * i];
    std::string n = upper(s[i].name);
    std::memcpy(d, n.data(), std::min<std::size_t>(n.size(), 10));
    d[11] = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(s[i].type)));
    if (d[11] == 'C' && s[i].width > 255) {
      d[16] = static_cast<unsigned char>(s[i].width % 256);
      d[17] = static_cast<unsigned char>(s[i].width / 256);
    } else {
      d[16] = static_cast<unsigned char>(s[i].width);
      d[17] = static_cast<unsigned char>(s[i].decimals);
    }
  }
  h[std::size_t(hdrLen) - 1] = 0x0D;
  h[std::size_t(hdrLen)] = 0x1A;
  {
    File f = File::create(path);
    f.write(0, h.data(), h.size());
  }
  if (hasMemo) {
    auto dot = path.find_last_of('.');
    auto slash = path.find_last_of('/');
    std::string ext = ".DBT";
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < path.size() &&
        std::islower(static_cast<unsigned char>(path[dot + 1])))
      ext = ".dbt";
    std::string base = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
    Memo::create(base + ext);
  }
}

Structure Dbf::structure() const {
  Structure s;
  for (auto& f : fields_) s.push_back({f.name, f.type, f.width, f.decimals});
  return s;
}

int Dbf::fieldPos(std::string_view name) const {
  // Accept "FIELD->X", "alias->X" is resolved by the caller.
  std::string n = upper(name);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].name == n) return int(i) + 1;
  return 0;
}

bool Dbf::changedSinceOpening(bool whole) {
  // A table packed or upgraded by its holder is a new file renamed over the
  // old one: the lock we waited for was on the old file, which nobody reads
  // any more.
  struct stat opened {}, named {};
  if (::fstat(file_.fd(), &opened) != 0 || ::stat(file_.path().c_str(), &named) != 0 ||
      opened.st_ino != named.st_ino || opened.st_dev != named.st_dev)
    return true;
  unsigned char h[sizeof openedHeader_];
  if (file_.read(0, h, sizeof h) != sizeof h) return true;
  // The version byte, the header's and the record's lengths.
  if (h[0] != openedHeader_[0] || std::memcmp(h + 8, openedHeader_ + 8, 4) != 0) return true;
  return whole && (std::memcmp(h, openedHeader_, sizeof h) != 0 || file_.size() != openedSize_);
}

void Dbf::refresh() {
  if (file_.caching()) return;
  static const std::string kBadHeader = "Uszkodzony nagłówek zbioru"_cp;
  unsigned char h[8];
  file_.readExact(0, h, 8, kBadHeader);
  uint32_t c = le32(h + 4);
  if (c > count_) c = std::max(count_, std::min(c, recordsPresent()));
  count_ = c;
}

uint32_t Dbf::recordsPresent() {
  uint64_t size = file_.size();
  if (size <= uint64_t(hdrLen_)) return 0;
  return uint32_t(std::min<uint64_t>((size - uint64_t(hdrLen_)) / uint64_t(recLen_), 0xFFFFFFFFu));
}

void Dbf::readRecord(uint32_t recno, char* buf) {
  if (recno < 1 || recno > count_)
    fail(eval::EG_BOUND, path(), "Numer rekordu poza zakresem: "_cp + std::to_string(recno));
  uint64_t off = uint64_t(hdrLen_) + uint64_t(recno - 1) * uint64_t(recLen_);
  static const std::string kTruncated = "Zbiór obcięty: brak danych rekordu"_cp;
  file_.readExact(off, buf, std::size_t(recLen_), kTruncated);
}

void Dbf::readRecords(uint32_t first, uint32_t n, char* buf) {
  if (n == 0) return;
  if (first < 1 || first > count_ || n > count_ - first + 1)
    fail(eval::EG_BOUND, path(), "Numer rekordu poza zakresem: "_cp + std::to_string(first + n - 1));
  static const std::string kTruncated = "Zbiór obcięty: brak danych rekordu"_cp;
  file_.readDirect(uint64_t(hdrLen_) + uint64_t(first - 1) * uint64_t(recLen_), buf, std::size_t(n) * std::size_t(recLen_),
                   kTruncated);
}

bool Dbf::fromAhead(uint32_t recno, char* buf) {
  if (aheadCount_ == 0 || std::chrono::steady_clock::now() >= aheadUntil_) return false;
  const char* rec;
  if (!aheadScattered_) {
    if (recno < aheadFirst_ || recno - aheadFirst_ >= aheadCount_) return false;
    rec = ahead_.data() + std::size_t(recno - aheadFirst_) * std::size_t(recLen_);
  } else {
    auto it = std::upper_bound(aheadRuns_.begin(), aheadRuns_.end(), recno,
                               [](uint32_t r, const AheadRun& run) { return r < run.first; });
    if (it == aheadRuns_.begin()) return false;
    --it;
    if (recno - it->first >= it->count) return false;
    rec = ahead_.data() + it->at + std::size_t(recno - it->first) * std::size_t(recLen_);
  }
  std::memcpy(buf, rec, std::size_t(recLen_));
  return true;
}

void Dbf::readAhead(uint32_t recno, char* buf) {
  if (fromAhead(recno, buf)) return;
  const auto now = std::chrono::steady_clock::now();
  if (recno < 1 || recno > count_) fail(eval::EG_BOUND, path(), "Numer rekordu poza zakresem: "_cp + std::to_string(recno));
  // One record, or, while the steps go on from the last buffer's end (the
  // table's own order, an index in the order of the records), twice as many
  // as the last time up to the buffer's size.
  const uint32_t most = uint32_t(std::max<std::size_t>(1, kAheadBytes / std::size_t(recLen_)));
  const bool follows = aheadCount_ > 0 && !aheadScattered_ && recno == aheadFirst_ + aheadCount_;
  uint32_t n = follows ? std::min(most, aheadCount_ * 2) : 1;
  n = uint32_t(std::min<uint64_t>(n, uint64_t(count_ - recno) + 1));
  aheadCount_ = 0;
  aheadScattered_ = false;
  ahead_.resize(std::size_t(n) * std::size_t(recLen_));
  readRecords(recno, n, ahead_.data());
  aheadFirst_ = recno;
  aheadCount_ = n;
  aheadUntil_ = now + kAheadTime;
  std::memcpy(buf, ahead_.data(), std::size_t(recLen_));
}

std::size_t Dbf::scatteredMost() const {
  return std::clamp<std::size_t>(kAheadBytes / std::size_t(recLen_), 1, 256);
}

void Dbf::readScattered(const uint32_t* recnos, std::size_t n) {
  const auto now = std::chrono::steady_clock::now();
  aheadCount_ = 0;
  aheadScattered_ = true;
  std::vector<uint32_t>& sorted = aheadSorted_;
  sorted.clear();
  for (std::size_t i = 0; i < n && sorted.size() < scatteredMost(); ++i)
    if (recnos[i] >= 1 && recnos[i] <= count_) sorted.push_back(recnos[i]);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted.empty()) return;
  // Records this close to each other come in one read, the ones between with
  // them: reading a few kilobytes more costs less than another read.
  constexpr uint64_t kGapBytes = 4096;
  const uint32_t gap = uint32_t(std::max<uint64_t>(1, kGapBytes / uint64_t(recLen_)));
  aheadRuns_.clear();
  std::size_t at = 0;
  for (std::size_t i = 0; i < sorted.size();) {
    AheadRun run{sorted[i], 1, at};
    for (++i; i < sorted.size() && sorted[i] - (run.first + run.count - 1) <= gap; ++i) run.count = sorted[i] - run.first + 1;
    at += std::size_t(run.count) * std::size_t(recLen_);
    aheadRuns_.push_back(run);
  }
  // Runs that fill most of the span from the first to the last (an index in
  // about the records' order) come in one read of the span: the records
  // between lie in the buffer unused, each run at its place in the span. A
  // read costs less here than the pages of a mapping of the file met the first
  // time. The buffer is the same from batch to batch.
  const uint64_t spanRecords = uint64_t(sorted.back() - sorted.front()) + 1;
  const bool span = spanRecords * uint64_t(recLen_) <= std::max<uint64_t>(2 * at, kGapBytes);
  if (span) {
    for (AheadRun& run : aheadRuns_) run.at = std::size_t(run.first - sorted.front()) * std::size_t(recLen_);
    at = std::size_t(spanRecords) * std::size_t(recLen_);
  }
  ahead_.resize(at);
  aheadPieces_.clear();
  for (const AheadRun& run : aheadRuns_)
    aheadPieces_.push_back({uint64_t(hdrLen_) + uint64_t(run.first - 1) * uint64_t(recLen_),
                            std::size_t(run.count) * std::size_t(recLen_), ahead_.data() + run.at, false});
  if (span)
    file_.readSpan(aheadPieces_.front().off, ahead_.data(), at, aheadPieces_.data(), aheadPieces_.size());
  else
    file_.readPieces(aheadPieces_.data(), aheadPieces_.size());
  std::size_t kept = 0;
  uint32_t records = 0;
  for (std::size_t i = 0; i < aheadRuns_.size(); ++i) {
    if (!aheadPieces_[i].done) continue;
    aheadRuns_[kept++] = aheadRuns_[i];
    records += aheadRuns_[i].count;
  }
  aheadRuns_.resize(kept);
  aheadCount_ = records;
  aheadUntil_ = now + kAheadTime;
}

void Dbf::writeRecord(uint32_t recno, const char* buf) {
  aheadCount_ = 0;
  if (recno < 1 || recno > count_)
    fail(eval::EG_BOUND, path(), "Numer rekordu poza zakresem: "_cp + std::to_string(recno));
  file_.write(uint64_t(hdrLen_) + uint64_t(recno - 1) * uint64_t(recLen_), buf, std::size_t(recLen_));
  if (!file_.caching()) fresh_.clear();  // the record is in the file now
}

uint32_t Dbf::appendRecord(const char* buf) {
  aheadCount_ = 0;
  if (count_ == 0xFFFFFFFEu) fail(eval::EG_WRITE, path(), "Zbyt wiele rekordów"_cp);
  uint64_t off = uint64_t(hdrLen_) + uint64_t(count_) * uint64_t(recLen_);
  // Record and end marker in one write.
  std::vector<char>& tmp = appendBuf_;
  tmp.resize(std::size_t(recLen_) + 1);
  std::memcpy(tmp.data(), buf, std::size_t(recLen_));
  tmp.back() = 0x1A;
  file_.write(off, tmp.data(), tmp.size());
  ++count_;
  writeHeader();
  return count_;
}

uint32_t Dbf::appendRecords(const char* records, uint32_t n) {
  aheadCount_ = 0;
  if (n > 0xFFFFFFFEu - count_) fail(eval::EG_WRITE, path(), "Zbyt wiele rekordów"_cp);
  const uint64_t off = uint64_t(hdrLen_) + uint64_t(count_) * uint64_t(recLen_);
  const std::size_t bytes = std::size_t(n) * std::size_t(recLen_);
  file_.write(off, records, bytes);
  const char eof = 0x1A;
  file_.write(off + bytes, &eof, 1);
  const uint32_t first = count_ + 1;
  count_ += n;
  writeHeader();
  return first;
}

void Dbf::writeHeader() {
  unsigned char h[8];
  h[0] = version_;
  std::time_t t = std::time(nullptr);
  if (t != stampTime_) {  // the date of the last update, worked out once a second
    stampTime_ = t;
    std::tm tm{};
    localtime_r(&t, &tm);
    stampDate_[0] = static_cast<unsigned char>(tm.tm_year % 256);
    stampDate_[1] = static_cast<unsigned char>(tm.tm_mon + 1);
    stampDate_[2] = static_cast<unsigned char>(tm.tm_mday);
  }
  h[1] = stampDate_[0];
  h[2] = stampDate_[1];
  h[3] = stampDate_[2];
  put32(h + 4, count_);
  file_.write(0, h, 8);
}

void Dbf::setCount(uint32_t n) {
  aheadCount_ = 0;
  // The smaller count first, then the records go.
  count_ = n;
  writeHeader();
  uint64_t end = uint64_t(hdrLen_) + uint64_t(n) * uint64_t(recLen_);
  file_.truncate(end);
  char eof = 0x1A;
  file_.write(end, &eof, 1);
}

void Dbf::zap() {
  setCount(0);
  if (memo_) memo_->clear();
  fresh_.clear();
}

void Dbf::flush() {
  // Memo texts before the records that point at them.
  if (memo_) memo_->file().flush();
  file_.flush();
  fresh_.clear();
}

uint32_t Dbf::memoBlock(const Field& f, const char* rec, uint32_t recno) {
  const char* p = rec + f.offset;
  uint64_t block = 0;
  bool digits = false, after = false;
  for (int i = 0; i < 10; ++i) {
    char c = p[i];
    if (c == ' ' || c == '\0') {
      after = digits;
      continue;
    }
    if (c < '0' || c > '9' || after || (block = block * 10 + uint64_t(c - '0')) > 0xFFFFFFFFull) {
      std::string shown(p, 10);
      for (char& x : shown)
        if (static_cast<unsigned char>(x) < 0x20) x = '?';
      fail(eval::EG_CORRUPTION, path(),
           "Błędny wskaźnik memo w polu "_cp + f.name + ", rekord " + std::to_string(recno) + ": \"" + shown + "\"");
    }
    digits = true;
  }
  return uint32_t(block);
}

std::string Dbf::memoText(const Field& f, const char* rec, uint32_t recno) {
  if (!memo_) return {};
  return memo_->read(memoBlock(f, rec, recno), recno);
}

void Dbf::setMemo(const Field& f, char* rec, const std::string& text, uint32_t recno) {
  if (!memo_) fail(eval::EG_WRITE, path(), "Brak zbioru memo"_cp);
  char* p = rec + f.offset;
  uint32_t old = memoBlock(f, rec, recno);
  if (text.empty()) {
    std::memset(p, ' ', 10);
    return;
  }
  uint32_t b = memo_->write(text, old, recno, fresh_.count(old) > 0);
  fresh_.insert(b);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%10u", b);
  std::memcpy(p, buf, 10);
}

}  // namespace zux::xbase
