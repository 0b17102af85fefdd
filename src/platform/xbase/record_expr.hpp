#pragma once
// Index keys and FOR conditions worked out straight from a record's bytes, for
// the expressions indexes are usually made of: fields joined with `+`, LEFT,
// RIGHT, SUBSTR, UPPER, DTOS, STR of a whole-number field, `$`, `=`, EMPTY, EQ of two
// money fields, DELETED() and the logical operators. Where a record holds
// something the bytes cannot answer exactly as the evaluator would (a number
// not written as the field writes it, a number wider than its STR), the answer
// is "ask the evaluator" and the caller evaluates that record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/dbf.hpp"

namespace zux::xbase::detail {

// STR(field, strWidth) of a whole-number field's `width` bytes into `out`; false
// when the evaluator must say.
bool strOfWholeNumber(const char* src, int width, int strWidth, char* out);

class RecordExpr {
 public:
  // The expression worked out over a table of these fields; nothing when any part
  // of it needs the evaluator (another area, a function of the program's own, a
  // built-in replaced under its name, anything not listed above).
  static std::optional<RecordExpr> plan(std::string_view text, const std::vector<Field>& fields);

  bool isText() const { return root_ >= 0 && rootText_; }
  bool isLogical() const { return root_ >= 0 && !rootText_; }
  int width() const;  // the bytes a text writes

  // A text: its width() bytes into `out`; false when the evaluator must say.
  bool write(const char* rec, char* out);
  // A condition: 1 true, 0 false, -1 when the evaluator must say.
  int decide(const char* rec);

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
  friend class RecordExprParser;

  bool writeText(int t, const char* rec, char* out);
  int decideCond(int c, const char* rec);
};

}  // namespace zux::xbase::detail
