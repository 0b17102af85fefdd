#pragma once
// Index keys and FOR conditions worked out straight from a record's bytes, for
// the expressions indexes are usually made of: fields joined with `+`, LEFT,
// RIGHT, SUBSTR, UPPER, DTOS, STR of a whole-number field, `$`, `=`, EMPTY, EQ of two
// money fields, DELETED() and the logical operators. Where a record holds
// something the bytes cannot answer exactly as the evaluator would (a number
// not written as the field writes it, a number wider than its STR), the answer
// is "ask the evaluator" and the caller evaluates that record.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/format.hpp"

namespace zux::eval {

// A field of a record kept as an xBase table keeps it: its bytes at `offset`
// (the deleted flag is byte 0), `width` of them, written as its type writes them.
struct RecordField {
  std::string name;
  char type = 'C';
  int width = 0;
  int decimals = 0;
  int offset = 0;  // within the record, after the deletion flag
};

// Whether a number field's text is exactly what storing its own value would write:
// right-aligned, an optional minus before a nonzero value, no leading zeros, the
// field's decimals, and few enough digits to pass through a double unchanged.
bool canonicalNumber(const char* p, int width, int decimals);

// Eight bytes of a record as one word, the first byte lowest.
inline uint64_t eightBytes(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// The bytes of the word that are not digits, each as a byte with a bit of its high
// half set. A byte is a digit when its high half is 3 and adding 6 keeps it so;
// the carry out of a byte of 0xFA or more can only make a digit after it read as
// none (a caller then takes the slower way).
inline uint64_t notDigits(uint64_t w) {
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull, kThree = 0x3030303030303030ull, kSix = 0x0606060606060606ull;
  return ((w & kHigh) ^ kThree) | (((w + kSix) & kHigh) ^ kThree);
}

// The number whose decimal digits' values (0 to 9) are the word's bytes, the
// first byte the highest digit.
inline uint64_t eightDigits(uint64_t v) {
  v = v * 10 + (v >> 8);
  v = ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
       ((v >> 16 & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >> 32;
  return uint32_t(v);
}

// The value of the word's last n (1..8) bytes, all digits.
inline uint64_t lastDigits(uint64_t w, int n) {
  const uint64_t keep = n == 8 ? ~0ull : ~0ull << (8 * (8 - n));
  return eightDigits((w & keep) - (0x3030303030303030ull & keep));
}

// A date field of eight digits of a day every month has: it reads as written.
inline bool plainDate(const char* p) {
  const uint64_t w = eightBytes(p);
  if (notDigits(w)) return false;
  const uint64_t v = w - 0x3030303030303030ull;  // the digits' values, the first lowest
  const bool year = (v & 0xFFFFFFFFull) != 0;
  const int m = int(v >> 32 & 0xFF) * 10 + int(v >> 40 & 0xFF), d = int(v >> 48 & 0xFF) * 10 + int(v >> 56 & 0xFF);
  return year && unsigned(m - 1) < 12u && unsigned(d - 1) < 28u;
}

// A whole-number field of at most eight bytes, read as the word of the eight
// bytes ending with it (`before`: the word's bytes that precede the field),
// written as the field writes a number other than a blank: STR of it at least as
// wide is its bytes right-aligned.
inline bool plainWhole(const char* end, uint64_t before) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  const uint64_t w = (eightBytes(end - 8) & ~before) | (kBlanks & before);
  const uint64_t nd = notDigits(w);
  const int n = nd ? std::countl_zero(nd) / 8 : 8;  // the digits at the end
  int blanks = 8 - n;
  const bool minus = blanks > 0 && char(w >> (8 * (blanks - 1))) == '-';
  blanks -= minus;
  const uint64_t lead = blanks ? ~0ull >> (64 - 8 * blanks) : 0ull;
  return n > 0 && !((w ^ kBlanks) & lead) && (char(w >> (8 * (8 - n))) != '0' || (n == 1 && !minus));
}

// STR(field, strWidth) of a whole-number field's `width` bytes into `out`; false
// when the evaluator must say.
bool strOfWholeNumber(const char* src, int width, int strWidth, char* out);

class RecordExpr {
 public:
  // The expression worked out over a table of these fields; nothing when any part
  // of it needs the evaluator (another area, a function of the program's own, a
  // built-in replaced under its name, anything not listed above).
  static std::optional<RecordExpr> plan(std::string_view text, const std::vector<RecordField>& fields);

  bool isText() const { return root_ >= 0 && rootText_; }
  bool isLogical() const { return root_ >= 0 && !rootText_; }
  int width() const;  // the bytes a text writes

  // A text: its width() bytes into `out`; false when the evaluator must say.
  bool write(const char* rec, char* out) const {
    if (flat_) {
      bool plain = true;
      for (int at : dates_) plain &= plainDate(rec + at);
      for (const Whole& n : wholes_) plain &= plainWhole(rec + n.end, n.before);
      if (plain) {
        if (!covered_) copyShort(out, constant_.data(), constant_.size());
        for (const Run& r : runs_) copyShort(out + r.to, rec + r.from, std::size_t(r.len));
        return true;
      }
    }
    return writeText(root_, rec, out);
  }
  // A condition: 1 true, 0 false, -1 when the evaluator must say.
  int decide(const char* rec);

  // The record's bytes a text holds as the record stores them: a character
  // field's (whole, or the part LEFT, RIGHT or SUBSTR take), or a whole date
  // field's under DTOS (its digits; blanks where the date reads as empty).
  // `offset` and `width`: the bytes in the record; `at`: their place in the text.
  struct CopiedField {
    int offset = 0, width = 0, at = 0;
  };
  std::vector<CopiedField> copiedFields() const;

 private:
  // A run of a text's bytes: copied from the record, a date field's DTOS (blanks
  // for a date the field reads as empty), STR of a whole-number field, bytes of
  // a literal, or another text in upper case.
  struct Piece {
    enum Kind : uint8_t { Copy, Date, Str, Literal, Upper } kind = Copy;
    int src = 0;    // record offset (Copy, Date), literal offset or the text (Upper)
    int len = 0;    // bytes written
    int field = 0;  // the field's offset (Date, Str)
    int fieldWidth = 0;
    bool inWord = false;  // Str: the field's last eight bytes lie within the record
  };
  struct Text {
    int first = 0, count = 0;  // its pieces
    int width = 0;
    int scratch = 0;  // where it is written when a condition compares it
  };
  struct Cond {
    enum Kind : uint8_t { In, Eq, Ne, EmptyText, EmptyNumber, EmptyDate, LogicalField, EmptyLogical, Deleted, EqMoney,
                          Not, And, Or } kind = Deleted;
    int a = -1, b = -1;  // texts or conditions
    int field = 0, width = 0, field2 = 0, width2 = 0, decimals = 0;
    bool exact = false;  // `=` under SET EXACT
    int set = -1;        // `$` of a short text in a literal: its bits in sets_
  };
  std::vector<Piece> pieces_;
  std::vector<Text> texts_;
  std::vector<Cond> conds_;
  std::string literals_;
  std::vector<uint64_t> sets_;
  std::string upperCase_;  // UPPER's byte for each byte, when a text uses it
  std::string scratch_;
  int root_ = -1;
  bool rootText_ = true;
  // A key of copied fields, literals, DTOS and STR of short whole-number fields,
  // flattened: its constant bytes (literals, STR's leading blanks) written at
  // once, the record's bytes copied over them in as few runs as they make, once
  // the dates and numbers are checked to read as they are written. A record
  // failing a check is written piece by piece.
  struct Run {
    int to = 0, from = 0, len = 0;
  };
  struct Whole {
    int end = 0;  // a whole-number field's end in the record
    uint64_t before = 0;
  };
  bool flat_ = false;
  bool covered_ = false;  // the runs write every byte: no constant bytes to write
  std::string constant_;
  std::vector<Run> runs_;
  std::vector<int> dates_;  // the date fields' offsets
  std::vector<Whole> wholes_;
  friend class RecordExprParser;

  void flatten();
  bool writeText(int t, const char* rec, char* out) const;
  int decideCond(int c, const char* rec);
};

}  // namespace zux::eval
