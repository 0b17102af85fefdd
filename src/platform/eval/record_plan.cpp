// Index keys and FOR conditions worked out from a record's bytes: the text is
// read into a small tree of byte runs and tests, each answering exactly as the
// evaluator would or handing the record back to it.
#include "platform/eval/record_plan.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cctype>
#include <cstring>

#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/functions.hpp"
#include "platform/eval/value.hpp"

namespace zux::eval {

namespace {

// `text` holds a name in upper case, a string without its delimiters or the punctuation; `number`
// is set for digits. A default token is End, which is how next() reports the end of the text.
struct Token {
  enum Kind { End, Name, String, Number, Punct, And, Or, Not, Bad } kind = End;
  std::string text;
  long number = 0;
};

// Names and words of the text in upper case (ASCII: names are).
std::string nameUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

bool blank(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != ' ') return false;
  return true;
}

// The date a field's eight bytes read as is a real one (else it reads as empty).
bool realDate(const char* p) {
  const uint64_t w = eightBytes(p);
  if (notDigits(w)) return false;
  // Every byte is known to be a digit by now, so the subtraction borrows nothing from one byte to
  // the next.
  const uint64_t v = w - 0x3030303030303030ull;  // the digits' values, the first lowest
  auto at = [v](int i) { return int(v >> (8 * i) & 0xFF); };
  const int y = at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3), m = at(4) * 10 + at(5), d = at(6) * 10 + at(7);
  // Days 1 to 28 exist in every month, so only the others need the calendar: "20240115" is settled
  // here, while "20240229" goes on to makeDate.
  if (y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= 28) return true;
  return !makeDate(y, m, d).empty();
}

}  // namespace

// A recursive descent parser with one token of lookahead that writes its results straight into the
// RecordExpr. Parts refer to each other by index, since the vectors grow while parsing. Whatever
// it cannot answer exactly as the evaluator would clears ok_, and the whole text is then given up,
// not just that part.
class RecordExprParser {
 public:
  RecordExprParser(std::string_view s, const std::vector<RecordField>& fields, RecordExpr& e)
      : s_(s), fields_(fields), e_(e) {
    next();
  }

  // The whole text must be used up. A text makes a key, a condition or a logical field makes a
  // condition, and a bare number, date field or integer is refused.
  bool run() {
    V v = orExpr();
    if (!ok_ || tok_.kind != Token::End) return false;
    if (v.kind == V::Text) {
      e_.root_ = v.id;
      e_.rootText_ = true;
      return true;
    }
    int c = cond(v);
    if (c < 0) return false;
    e_.root_ = c;
    e_.rootText_ = false;
    return ok_;
  }

 private:
  // What a part of the expression stands for.
  struct V {
    enum Kind { None, Text, Cond, NumberField, DateField, LogicalField, Integer } kind = None;
    int id = 0;                  // text or condition
    long n = 0;                  // an integer literal
    const RecordField* f = nullptr;    // a field
  };
  using Piece = RecordExpr::Piece;
  using Cond = RecordExpr::Cond;

  std::string_view s_;
  const std::vector<RecordField>& fields_;
  RecordExpr& e_;
  std::size_t at_ = 0;
  Token tok_;
  bool ok_ = true;
  // Bounds the recursion at 64. A bracket counts twice, once in primary and once in orExpr, and
  // the outermost orExpr once, so 31 nested brackets pass and 32 are refused. It is not restored
  // on failure, as parsing ends there.
  int depth_ = 0;

  V fail() {
    ok_ = false;
    return {};
  }

  void next() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
    tok_ = {};
    if (at_ >= s_.size()) return;
    const char c = s_[at_];
    if (c == '"' || c == '\'') {
      // There are no escapes: the string runs to the next delimiter of the same kind, and the
      // other quote may stand inside it.
      std::size_t end = s_.find(c, at_ + 1);
      if (end == std::string_view::npos) {
        tok_.kind = Token::Bad;
        return;
      }
      tok_.kind = Token::String;
      tok_.text = std::string(s_.substr(at_ + 1, end - at_ - 1));
      at_ = end + 1;
      return;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      // Reading stops once the value reaches 100000, which keeps it from overflowing. Of "1234567"
      // six digits are taken, and the 7 left over makes the token Bad; "123456" still passes.
      long n = 0;
      while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_])) && n < 100000)
        n = n * 10 + (s_[at_++] - '0');
      // Fractions, exponents and very long numbers stay with the evaluator.
      tok_.kind = at_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[at_])) || s_[at_] == '.') ? Token::Bad
                                                                                                                : Token::Number;
      tok_.number = n;
      return;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t from = at_;
      while (at_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[at_])) || s_[at_] == '_')) ++at_;
      tok_.kind = Token::Name;
      tok_.text = nameUpper(s_.substr(from, at_ - from));
      return;
    }
    if (c == '.') {
      // The word must match with both its dots, in either case. Other dotted words, such as .T.,
      // become Bad and leave the text to the evaluator.
      for (auto [word, kind] : {std::pair{".AND.", Token::And}, {".OR.", Token::Or}, {".NOT.", Token::Not}}) {
        std::string_view w(word);
        if (s_.size() - at_ >= w.size() && nameUpper(s_.substr(at_, w.size())) == w) {
          tok_.kind = kind;
          at_ += w.size();
          return;
        }
      }
      tok_.kind = Token::Bad;
      return;
    }
    // Tried before the single characters, or "!=" would be read as a NOT followed by "=", and "=="
    // as two equals signs.
    for (const char* p : {"->", "==", "!=", "<>"}) {
      if (s_.substr(at_, 2) == p) {
        tok_.kind = Token::Punct;
        tok_.text = p;
        at_ += 2;
        return;
      }
    }
    ++at_;
    if (c == '!') {
      tok_.kind = Token::Not;
      return;
    }
    if (std::strchr("()+,$=#", c)) {
      tok_.kind = Token::Punct;
      tok_.text = std::string(1, c);
      return;
    }
    tok_.kind = Token::Bad;
  }
  bool punct(const char* p) const { return tok_.kind == Token::Punct && tok_.text == p; }
  bool expect(const char* p) {
    if (!punct(p)) return false;
    next();
    return true;
  }

  // --- building ------------------------------------------------------------
  int text(const std::vector<Piece>& pieces) {
    RecordExpr::Text t;
    t.first = int(e_.pieces_.size());
    t.count = int(pieces.size());
    for (const Piece& p : pieces) t.width += p.len;
    // Each text has its own stretch of the scratch buffer, so the two sides of a comparison can
    // both be written out without one overwriting the other.
    t.scratch = int(e_.scratch_.size());
    e_.scratch_.append(std::size_t(t.width), ' ');
    e_.pieces_.insert(e_.pieces_.end(), pieces.begin(), pieces.end());
    e_.texts_.push_back(t);
    return int(e_.texts_.size()) - 1;
  }
  // Returns a copy, because the callers then call text(), whose insert may move the stored pieces.
  std::vector<Piece> piecesOf(int t) const {
    const RecordExpr::Text& x = e_.texts_[std::size_t(t)];
    return {e_.pieces_.begin() + x.first, e_.pieces_.begin() + x.first + x.count};
  }
  V textValue(int id) { return {V::Text, id, 0, nullptr}; }
  V condValue(const Cond& c) {
    e_.conds_.push_back(c);
    return {V::Cond, int(e_.conds_.size()) - 1, 0, nullptr};
  }
  // `n` bytes of a text from `from` on (both within it).
  V slice(const V& v, int from, int n) {
    std::vector<Piece> out;
    int pos = 0;
    for (const Piece& p : piecesOf(v.id)) {
      // The overlap of this piece with the wanted bytes. With pieces of 5 and 3 bytes, from 3 and
      // n 4, the first gives its bytes 3 and 4 and the second its first two.
      const int lo = std::max(pos, from), hi = std::min(pos + p.len, from + n);
      if (lo < hi) {
        // STR and UPPER pieces are worked out as a whole, and the src of an Upper piece is a
        // text's index and not an offset, so a part of one cannot be described.
        if ((p.kind == Piece::Str || p.kind == Piece::Upper) && (lo != pos || hi != pos + p.len)) return fail();
        Piece q = p;
        // Only src moves. A cut date keeps `field` at the start of its eight bytes, so
        // SUBSTR(DTOS(d), 5, 2) copies two bytes but still tests the whole date.
        q.src += lo - pos;
        q.len = hi - lo;
        out.push_back(q);
      }
      pos += p.len;
    }
    return textValue(text(out));
  }
  // The index of the value as a condition, or -1 when it is none. A logical field becomes a
  // condition only here, so that EMPTY() can still see it as a field.
  int cond(const V& v) {
    if (v.kind == V::Cond) return v.id;
    if (v.kind == V::LogicalField) {
      Cond c;
      c.kind = Cond::LogicalField;
      c.field = v.f->offset;
      return condValue(c).id;
    }
    return -1;
  }
  // Names from the text come in upper case and are compared byte for byte, so the fields must be
  // given in upper case as well.
  const RecordField* field(const std::string& name) const {
    for (const RecordField& f : fields_)
      if (f.name == name) return &f;
    return nullptr;
  }
  // A name that is no field may be a variable, which the record's bytes cannot answer, so it ends
  // the plan; so does a field of a type not listed here.
  V fieldValue(const RecordField* f) {
    if (!f) return fail();
    switch (f->type) {
      case 'C': {
        Piece p;
        p.src = f->offset;
        p.len = f->width;
        return textValue(text({p}));
      }
      case 'N': return {V::NumberField, 0, 0, f};
      case 'D': return {V::DateField, 0, 0, f};
      case 'L': return {V::LogicalField, 0, 0, f};
    }
    return fail();
  }

  // --- grammar, as the evaluator reads it ------------------------------------
  V orExpr() {
    if (++depth_ > 64) return fail();
    V l = andExpr();
    while (ok_ && tok_.kind == Token::Or) {
      next();
      V r = andExpr();
      l = logic(Cond::Or, l, r);
    }
    --depth_;
    return l;
  }
  V andExpr() {
    V l = notExpr();
    while (ok_ && tok_.kind == Token::And) {
      next();
      V r = notExpr();
      l = logic(Cond::And, l, r);
    }
    return l;
  }
  V logic(Cond::Kind kind, const V& l, const V& r) {
    Cond c;
    c.kind = kind;
    c.a = cond(l);
    c.b = cond(r);
    if (!ok_ || c.a < 0 || c.b < 0) return fail();
    return condValue(c);
  }
  V notExpr() {
    if (tok_.kind == Token::Not) {
      if (++depth_ > 64) return fail();
      next();
      V x = notExpr();
      --depth_;
      Cond c;
      c.kind = Cond::Not;
      c.a = cond(x);
      if (!ok_ || c.a < 0) return fail();
      return condValue(c);
    }
    return relation();
  }
  V relation() {
    V l = sum();
    if (!ok_ || tok_.kind != Token::Punct) return l;
    Cond c;
    if (punct("$")) c.kind = Cond::In;
    else if (punct("=")) c.kind = Cond::Eq;
    else if (punct("<>") || punct("!=") || punct("#")) c.kind = Cond::Ne;
    else if (punct("==")) return fail();
    else return l;
    next();
    V r = sum();
    if (!ok_ || l.kind != V::Text || r.kind != V::Text) return fail();
    if (tok_.kind == Token::Punct && (punct("$") || punct("=") || punct("<>") || punct("!=") || punct("#") || punct("==")))
      return fail();
    c.a = l.id;
    c.b = r.id;
    // Taken once, when the plan is made: a plan does not follow a later change of SET EXACT.
    c.exact = settings().exact;
    // A kind of one or two letters looked up in a list written in the text: every
    // run of that many bytes of the list marked once, so that each record asks
    // one bit instead of searching the list.
    const RecordExpr::Text& lt = e_.texts_[std::size_t(l.id)];
    const RecordExpr::Text& rt = e_.texts_[std::size_t(r.id)];
    if (c.kind == Cond::In && (lt.width == 1 || lt.width == 2) && rt.count == 1 &&
        e_.pieces_[std::size_t(rt.first)].kind == RecordExpr::Piece::Literal) {
      const RecordExpr::Piece& lit = e_.pieces_[std::size_t(rt.first)];
      const auto* list = reinterpret_cast<const unsigned char*>(e_.literals_.data() + lit.src);
      c.set = int(e_.sets_.size());
      // One bit for each possible value: 256 bits in 4 words for one byte, 65536 bits in 1024
      // words for two.
      e_.sets_.resize(e_.sets_.size() + (std::size_t(1) << (8 * lt.width)) / 64, 0);
      for (int i = 0; i + lt.width <= lit.len; ++i) {
        // The first byte is the high one, and decideCond must build the number the same way. In
        // "AB,CD" the runs AB, "B,", ",C" and CD are marked, just what a search would find; CD is
        // 17220, bit 4 of word 269.
        const unsigned v = lt.width == 1 ? list[i] : unsigned(list[i]) << 8 | list[i + 1];
        e_.sets_[std::size_t(c.set) + v / 64] |= uint64_t(1) << (v % 64);
      }
    }
    return condValue(c);
  }
  V sum() {
    V l = primary();
    while (ok_ && punct("+")) {
      next();
      V r = primary();
      if (!ok_ || l.kind != V::Text || r.kind != V::Text) return fail();
      // A sum is one flat list of pieces, not a tree, so writing a key is a single pass over it.
      std::vector<Piece> joined = piecesOf(l.id), more = piecesOf(r.id);
      joined.insert(joined.end(), more.begin(), more.end());
      l = textValue(text(joined));
    }
    return l;
  }
  V primary() {
    if (!ok_) return {};
    switch (tok_.kind) {
      case Token::String: {
        Piece p;
        p.kind = Piece::Literal;
        p.src = int(e_.literals_.size());
        p.len = int(tok_.text.size());
        e_.literals_ += tok_.text;
        next();
        return textValue(text({p}));
      }
      case Token::Number: {
        V v{V::Integer, 0, tok_.number, nullptr};
        next();
        return v;
      }
      case Token::Name: {
        std::string name = tok_.text;
        next();
        if (punct("->")) {
          // Only these two words mean the current record; a field of any other alias lies outside
          // its bytes.
          if (name != "FIELD" && name != "_FIELD") return fail();
          next();
          if (tok_.kind != Token::Name) return fail();
          name = tok_.text;
          next();
          return fieldValue(field(name));
        }
        if (punct("(")) return call(name);
        return fieldValue(field(name));
      }
      case Token::Punct:
        if (punct("(")) {
          if (++depth_ > 64) return fail();
          next();
          // Whatever stands in the brackets keeps its kind, so a bracketed date field is still
          // accepted by DTOS.
          V v = orExpr();
          --depth_;
          if (!ok_ || !expect(")")) return fail();
          return v;
        }
        return fail();
      default: return fail();
    }
  }
  V call(const std::string& name) {
    next();  // the opening bracket
    std::vector<V> args;
    if (!punct(")")) {
      while (true) {
        if (++depth_ > 64) return fail();
        args.push_back(orExpr());
        --depth_;
        if (!ok_) return {};
        if (punct(",")) {
          next();
          continue;
        }
        break;
      }
    }
    if (!expect(")")) return fail();
    // A program may register its own function under a built-in's name.
    if (!firstRegistered(name)) return fail();
    auto is = [&](std::size_t i, V::Kind k) { return i < args.size() && args[i].kind == k; };
    const std::size_t n = args.size();
    if (name == "DTOS" && n == 1 && is(0, V::DateField)) {
      Piece p;
      p.kind = Piece::Date;
      // Both start at the date; a later slice moves src and leaves field for the validity test.
      p.src = p.field = args[0].f->offset;
      p.len = 8;
      return textValue(text({p}));
    }
    if (name == "UPPER" && n == 1 && is(0, V::Text)) {
      if (e_.upperCase_.empty())
        for (int b = 0; b < 256; ++b) e_.upperCase_.push_back(char(upperChar(static_cast<unsigned char>(b))));
      Piece p;
      p.kind = Piece::Upper;
      // For this kind src is the index of the inner text, which writeText writes first and then
      // maps.
      p.src = args[0].id;
      p.len = e_.texts_[std::size_t(args[0].id)].width;
      return textValue(text({p}));
    }
    if ((name == "LEFT" || name == "RIGHT") && n == 2 && is(0, V::Text) && is(1, V::Integer)) {
      const int w = e_.texts_[std::size_t(args[0].id)].width;
      // Clamped while still a long, so the count fits an int and never passes the text's end.
      // RIGHT of 2 on a width of 5 starts at 3; a count above the width gives the whole text.
      const int k = int(std::min<long>(args[1].n, w));
      return slice(args[0], name == "LEFT" ? 0 : w - k, k);
    }
    if (name == "SUBSTR" && (n == 2 || n == 3) && is(0, V::Text) && is(1, V::Integer) && (n == 2 || is(2, V::Integer))) {
      const int w = e_.texts_[std::size_t(args[0].id)].width;
      // Positions count from 1, and 0 is taken as 1. On a width of 10, SUBSTR(x, 4, 20) gives from
      // 3 and k 10, cut to 7 below; a start past the end gives an empty text.
      const int from = args[1].n > 0 ? int(std::min<long>(args[1].n - 1, w)) : 0;
      const int k = n == 3 ? int(std::min<long>(args[2].n, w)) : w;
      return slice(args[0], from, std::min(k, w - from));
    }
    if (name == "STR" && n == 2 && is(0, V::NumberField) && is(1, V::Integer) && args[0].f->decimals == 0 &&
        args[1].n >= 1 && args[1].n <= 64) {
      Piece p;
      p.kind = Piece::Str;
      p.field = args[0].f->offset;
      p.fieldWidth = args[0].f->width;
      // True when the field fits in eight bytes and the eight bytes ending where it ends all lie
      // in the record. A width of 5 at offset 3 just qualifies; at offset 1 the word would begin
      // before the record.
      p.inWord = p.fieldWidth <= 8 && p.field + p.fieldWidth >= 8;
      p.len = int(args[1].n);
      return textValue(text({p}));
    }
    if (name == "EMPTY" && n == 1) {
      Cond c;
      switch (args[0].kind) {
        case V::Text:
          c.kind = Cond::EmptyText;
          c.a = args[0].id;
          break;
        case V::NumberField:
          c.kind = Cond::EmptyNumber;
          c.field = args[0].f->offset;
          c.width = args[0].f->width;
          c.decimals = args[0].f->decimals;
          break;
        case V::DateField:
          c.kind = Cond::EmptyDate;
          c.field = args[0].f->offset;
          break;
        case V::LogicalField:
          c.kind = Cond::EmptyLogical;
          c.field = args[0].f->offset;
          break;
        default: return fail();
      }
      return condValue(c);
    }
    if (name == "DELETED" && n == 0) {
      Cond c;
      c.kind = Cond::Deleted;
      return condValue(c);
    }
    // EQ of two amounts with the same decimals, no more than the two it rounds to.
    if (name == "EQ" && n == 2 && is(0, V::NumberField) && is(1, V::NumberField) &&
        args[0].f->decimals == args[1].f->decimals && args[0].f->decimals <= 2) {
      Cond c;
      c.kind = Cond::EqMoney;
      c.field = args[0].f->offset;
      c.width = args[0].f->width;
      c.field2 = args[1].f->offset;
      c.width2 = args[1].f->width;
      c.decimals = args[0].f->decimals;
      return condValue(c);
    }
    return fail();
  }
};

// True only for digits written as the field itself would write them: blanks, an optional minus, no
// needless leading zero, exactly `decimals` places, nothing after. With two decimals " 12.50"
// passes, while "012.50", "12.5" and ".50" do not. Equal values then have equal digits, which
// EqMoney relies on.
bool canonicalNumber(const char* p, int width, int decimals) {
  int i = 0;
  // The leading blanks, most of a wide field, eight at a time.
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    for (uint64_t x; i + 8 <= width; i += 8) {
      std::memcpy(&x, p + i, 8);
      if (x != kBlanks) {
        // The lowest set bit of the XOR lies in the first byte that is no blank, and dividing by 8
        // gives its index: for six blanks and "12" the bit is 48, the index 6. This needs the
        // first byte lowest in the word, hence the endian test.
        i += __builtin_ctzll(x ^ kBlanks) / 8;
        break;
      }
    }
  }
  while (i < width && p[i] == ' ') ++i;
  if (i == width) return false;  // blank reads as 0, stored as "0"
  bool minus = p[i] == '-';
  if (minus) ++i;
  const int intStart = i;
  while (i < width && p[i] >= '0' && p[i] <= '9') ++i;
  const int intDigits = i - intStart;
  if (intDigits == 0 || (intDigits > 1 && p[intStart] == '0')) return false;
  bool nonzero = false;
  for (int k = intStart; k < i; ++k) nonzero = nonzero || p[k] != '0';
  int fracDigits = 0;
  if (decimals > 0) {
    if (i >= width || p[i] != '.') return false;
    ++i;
    for (; i < width && p[i] >= '0' && p[i] <= '9'; ++i, ++fracDigits) nonzero = nonzero || p[i] != '0';
    if (fracDigits != decimals) return false;
  }
  // A double keeps 15 decimal digits through a round trip; longer numbers might come out of the
  // evaluator changed.
  if (i != width || intDigits + fracDigits > 15) return false;
  return !minus || nonzero;  // "-0.00" is stored as "0.00"
}

bool strOfWholeNumber(const char* src, int width, int strWidth, char* out) {
  // Only a number written as the field writes it is copied; anything else
  // (blank, leading zeros, a stray sign, wider than STR's width) is the evaluator's.
  if (!canonicalNumber(src, width, 0)) return false;
  // The scan needs no bound, since canonicalNumber has made sure of a character that is no blank.
  // A minus counts as a digit here: "   42" for a width of 8 becomes six blanks and "42".
  int first = 0;
  while (src[first] == ' ') ++first;
  const int digits = width - first;
  if (digits > strWidth) return false;
  std::memset(out, ' ', std::size_t(strWidth - digits));
  std::memcpy(out + (strWidth - digits), src + first, std::size_t(digits));
  return true;
}

// No plan means that the evaluator has to work out every record; there is no partial plan.
std::optional<RecordExpr> RecordExpr::plan(std::string_view text, const std::vector<RecordField>& fields) {
  RecordExpr e;
  if (!RecordExprParser(text, fields, e).run()) return std::nullopt;
  if (e.isText()) e.flatten();
  return e;
}

// Lays a key out as a constant text plus byte runs to copy over it, with the dates and whole
// numbers to be checked listed apart. A piece that does not fit this form returns early, leaving
// the lists half filled, so they mean something only when flat_ is set.
void RecordExpr::flatten() {
  const Text& x = texts_[std::size_t(root_)];
  constant_.assign(std::size_t(x.width), ' ');
  int at = 0;
  // Runs that touch both in the key and in the record become one: fields of 5 and 3 bytes side by
  // side, joined in that order, are copied as 8 bytes at once.
  auto copy = [&](int to, int from, int len) {
    if (!runs_.empty() && runs_.back().to + runs_.back().len == to && runs_.back().from + runs_.back().len == from)
      runs_.back().len += len;
    else
      runs_.push_back({to, from, len});
  };
  for (int i = x.first; i < x.first + x.count; ++i) {
    const Piece& p = pieces_[std::size_t(i)];
    switch (p.kind) {
      case Piece::Copy: copy(at, p.src, p.len); break;
      case Piece::Literal: constant_.replace(std::size_t(at), std::size_t(p.len), literals_, std::size_t(p.src), std::size_t(p.len)); break;
      case Piece::Date:
        // Listed by the field's start even when only a part is copied, because an invalid date
        // blanks that part too.
        dates_.push_back(p.field);
        copy(at, p.src, p.len);
        break;
      case Piece::Str:
        // A STR narrower than its field may not fit the number, and that has to be checked for
        // each record.
        if (!p.inWord || p.len < p.fieldWidth) return;
        // The mask covers the bytes before the field in the eight that end with it: width 5 gives
        // the low 24 bits, three bytes. Width 8 is set apart because shifting by 64 is undefined.
        wholes_.push_back({p.field + p.fieldWidth, p.fieldWidth == 8 ? 0 : ~0ull >> (8 * p.fieldWidth)});
        // Right-aligned: the places before it keep the blanks that constant_ was filled with.
        copy(at + p.len - p.fieldWidth, p.field, p.fieldWidth);
        break;
      default: return;
    }
    at += p.len;
  }
  int written = 0;
  for (const Run& r : runs_) written += r.len;
  // The runs do not overlap, so a sum equal to the width means that they write every byte and
  // nothing of constant_ shows.
  covered_ = written == x.width;
  flat_ = true;
}

std::vector<RecordExpr::CopiedField> RecordExpr::copiedFields() const {
  std::vector<CopiedField> out;
  if (!isText()) return out;
  const Text& x = texts_[std::size_t(root_)];
  int at = 0;
  for (int i = x.first; i < x.first + x.count; ++i) {
    const Piece& p = pieces_[std::size_t(i)];
    // A cut character field counts, with the offset and length of its cut; a date counts only with
    // all its eight bytes.
    const bool whole = p.kind == Piece::Date ? p.src == p.field && p.len == 8 : p.kind == Piece::Copy;
    if (whole) out.push_back({p.src, p.len, at});
    at += p.len;
  }
  return out;
}

int RecordExpr::width() const { return rootText_ && root_ >= 0 ? texts_[std::size_t(root_)].width : 0; }

// Gives 1, 0, or -1 when the evaluator must decide. Only for a plan that is a condition: for a
// text, root_ is an index into texts_, not conds_.
int RecordExpr::decide(const char* rec) { return decideCond(root_, rec); }

// A key's pieces are short: copied without a call.

bool RecordExpr::writeText(int t, const char* rec, char* out) const {
  // On false, `out` may already hold the pieces before the one that failed and must not be used.
  const Text& x = texts_[std::size_t(t)];
  for (int i = x.first; i < x.first + x.count; ++i) {
    const Piece& p = pieces_[std::size_t(i)];
    switch (p.kind) {
      case Piece::Copy: copyShort(out, rec + p.src, std::size_t(p.len)); break;
      case Piece::Literal: copyShort(out, literals_.data() + p.src, std::size_t(p.len)); break;
      case Piece::Upper:
        // The inner text is exactly p.len wide, so it can be written in place and then mapped
        // there.
        if (!writeText(p.src, rec, out)) return false;
        for (int j = 0; j < p.len; ++j) out[j] = upperCase_[static_cast<unsigned char>(out[j])];
        break;
      case Piece::Date:
        // A field that reads as the empty date gives DTOS's blanks.
        if (realDate(rec + p.field)) copyShort(out, rec + p.src, std::size_t(p.len));
        else std::memset(out, ' ', std::size_t(p.len));
        break;
      case Piece::Str: {
        const char* src = rec + p.field;
        if (blank(src, p.fieldWidth)) {  // reads as 0
          std::memset(out, ' ', std::size_t(p.len - 1));
          out[p.len - 1] = '0';
          break;
        }
        if (!strOfWholeNumber(src, p.fieldWidth, p.len, out)) return false;
        break;
      }
    }
    out += p.len;
  }
  return true;
}

int RecordExpr::decideCond(int c, const char* rec) {
  const Cond& x = conds_[std::size_t(c)];
  // A text where a condition can look at it: a field's or a literal's own bytes,
  // else written out; null when the evaluator must say.
  auto textAt = [&](int t) -> const char* {
    const Text& x = texts_[std::size_t(t)];
    // Avoids a copy in the commonest shapes. The pointer leads into the record or the literals and
    // has no terminator, so callers take the length from the text's width.
    if (x.count == 1) {
      const Piece& p = pieces_[std::size_t(x.first)];
      if (p.kind == Piece::Copy) return rec + p.src;
      if (p.kind == Piece::Literal) return literals_.data() + p.src;
    }
    char* at = scratch_.data() + x.scratch;
    return writeText(t, rec, at) ? at : nullptr;
  };
  switch (x.kind) {
    case Cond::In:
      if (x.set >= 0) {
        const char* a = textAt(x.a);
        if (!a) return -1;
        const auto* u = reinterpret_cast<const unsigned char*>(a);
        const unsigned v = texts_[std::size_t(x.a)].width == 1 ? u[0] : unsigned(u[0]) << 8 | u[1];
        return int(sets_[std::size_t(x.set) + v / 64] >> (v % 64) & 1);
      }
      [[fallthrough]];
    case Cond::Eq:
    case Cond::Ne: {
      const char* a = textAt(x.a);
      const char* b = textAt(x.b);
      if (!a || !b) return -1;
      const std::string_view l(a, std::size_t(texts_[std::size_t(x.a)].width));
      const std::string_view r(b, std::size_t(texts_[std::size_t(x.b)].width));
      // An empty left side is found in nothing, although find() would report it at position 0.
      if (x.kind == Cond::In) return !l.empty() && r.find(l) != std::string_view::npos;
      // `=` on texts: equal bytes as far as the shorter goes; then, not exact, the
      // right one used up; exact, nothing but blanks left in the longer.
      const std::size_t n = std::min(l.size(), r.size());
      bool eq = l.substr(0, n) == r.substr(0, n);
      if (eq && l.size() != r.size()) {
        // "AB " = "AB" holds either way: only a blank is left over, and the right side is used up.
        // "AB" = "ABC" holds in neither, and "ABC" = "AB" only when not exact.
        if (x.exact) {
          std::string_view rest = (l.size() > r.size() ? l : r).substr(n);
          eq = rest.find_first_not_of(' ') == std::string_view::npos;
        } else {
          eq = r.size() < l.size();
        }
      }
      return x.kind == Cond::Eq ? eq : !eq;
    }
    case Cond::EmptyText: {
      const char* a = textAt(x.a);
      if (!a) return -1;
      for (int i = 0; i < texts_[std::size_t(x.a)].width; ++i)
        if (a[i] != ' ' && a[i] != '\t' && a[i] != '\r' && a[i] != '\n') return 0;
      return 1;
    }
    case Cond::EmptyNumber: {
      const char* p = rec + x.field;
      if (blank(p, x.width)) return 1;
      // Zeros written in another way than the field's own are left to the evaluator; past this
      // point one nonzero digit settles it.
      if (!canonicalNumber(p, x.width, x.decimals)) return -1;
      for (int i = 0; i < x.width; ++i)
        if (p[i] >= '1' && p[i] <= '9') return 0;
      return 1;
    }
    case Cond::EmptyDate: return !realDate(rec + x.field);
    case Cond::LogicalField:
    case Cond::EmptyLogical: {
      const char v = rec[x.field];
      // Any other byte, a blank included, reads as false, and so as empty.
      const bool yes = v == 'T' || v == 't' || v == 'Y' || v == 'y';
      return x.kind == Cond::LogicalField ? yes : !yes;
    }
    // The record starts with its deletion mark, so the field offsets count from that byte.
    case Cond::Deleted: return rec[0] == '*';
    case Cond::EqMoney: {
      // Both written as their fields write them (a blank one reads as zero): equal
      // values are equal digits, and rounding to two places changes neither.
      const char *p = rec + x.field, *q = rec + x.field2;
      const bool pBlank = blank(p, x.width), qBlank = blank(q, x.width2);
      if ((!pBlank && !canonicalNumber(p, x.width, x.decimals)) || (!qBlank && !canonicalNumber(q, x.width2, x.decimals))) return -1;
      // Must not be given a blank field, as the scan has no bound; the tests of pBlank and qBlank
      // below come first for that reason.
      auto digits = [](const char* s, int w) {
        int i = 0;
        while (s[i] == ' ') ++i;
        return std::string_view(s + i, std::size_t(w - i));
      };
      auto zero = [](std::string_view s) { return s.find_first_of("123456789") == std::string_view::npos; };
      if (pBlank || qBlank) return (pBlank || zero(digits(p, x.width))) && (qBlank || zero(digits(q, x.width2)));
      // The fields may differ in width: with the leading blanks gone, "   12.50" and "12.50" are
      // the same text.
      return digits(p, x.width) == digits(q, x.width2);
    }
    case Cond::Not: {
      const int r = decideCond(x.a, rec);
      return r < 0 ? -1 : !r;
    }
    case Cond::And:
    case Cond::Or: {
      const int l = decideCond(x.a, rec);
      // An undecided left side leaves the whole to the evaluator, even where the right side alone
      // would settle it.
      if (l < 0) return -1;
      // Stops where the left side decides, a true one for Or and a false one for And; otherwise
      // the answer is the right side's, -1 included.
      if (l == (x.kind == Cond::Or)) return l;
      return decideCond(x.b, rec);
    }
  }
  return -1;
}

}  // namespace zux::eval
