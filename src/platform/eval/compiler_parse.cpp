// The expression parser: the lexer, the grammar that builds a tree of nodes from
// a text, and the public compile entries. It evaluates nothing but literal
// folds while parsing; the nodes' runtime lives in compiler.cpp and
// compiler_keys.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/eval/compiler_internal.hpp"

namespace zux::eval {

namespace {

using namespace compiled;

// ---------------------------------------------------------------------------
// Lexer

enum class T { End, Number, String, Name, True, False, And, Or, Not, Punct };

// One lexeme together with the byte offset where it starts. The parser looks at exactly one of
// these at a time, so anything needed from it (position, text, decimals) has to be copied before
// next() replaces it.
struct Token {
  T kind = T::End;
  std::string text;  // name (upper case), string contents or operator
  double num = 0;
  // Digits written after the point: "1.50" gives 2, so the literal keeps the precision it was
  // typed with and not just its value.
  int dec = 0;
  std::size_t pos = 0;
};

// Recursive descent with one token of lookahead: each grammar method starts with tok_ on its first
// token and leaves tok_ on the first token it did not use. Methods lower in the chain bind
// tighter, from list() down to primary(). An error leaves through fail(), so no half-built tree is
// returned.
class Parser {
 public:
  // Parameter names are upper-cased because names from the text are too, and the two are compared
  // exactly. The closing next() loads the first token, which the grammar methods expect to find.
  // Only a reference to opt is kept, so it must outlive the parser.
  Parser(std::shared_ptr<const std::string> src, const CompileOptions& opt) : src_(std::move(src)), s_(*src_), opt_(opt) {
    for (auto& [n, v] : opt.params) params_.emplace_back(detail::upperName(n), v);
    next();
  }

  // list() stops at the first token it cannot use, so the check for the end is what rejects
  // trailing text such as the second name in "a b".
  NodeP parseAll() {
    NodeP n = list(T::End, "");
    if (tok_.kind != T::End) fail(tok_.pos, "nieoczekiwany znak '"_cp + tok_.text + "'");
    return n;
  }

 private:
  std::shared_ptr<const std::string> src_;
  // Bound to the string that src_ owns, so src_ must stay declared before it: members are
  // initialized in the order of declaration.
  const std::string& s_;
  const CompileOptions& opt_;
  std::vector<std::pair<std::string, Value>> params_;
  std::size_t p_ = 0;
  Token tok_;
  // True when the token just read can end an operand. The lexer needs it to tell a subscript from
  // a text in brackets when it meets "[".
  bool prevOperand_ = false;
  int depth_ = 0;
  // Parameters of the enclosing code blocks, innermost last.
  std::vector<std::vector<std::string>> scopes_;

  bool restricted() const { return opt_.mode == Mode::Restricted; }

  // Takes a zero-based byte offset and reports it one-based, both in the message and as the second
  // argument of the error object.
  [[noreturn]] void fail(std::size_t pos, const std::string& what) const {
    auto e = std::make_shared<ErrorObject>();
    e->genCode = EG_SYNTAX;
    e->description = "Błąd składni w pozycji "_cp + std::to_string(pos + 1) + ": " + what;
    e->operation = s_;
    e->args = {Value(s_), Value(static_cast<int>(pos + 1))};
    raise(std::move(e));
  }

  // Bounds the recursion so that deep nesting ends in a syntax error and not in an exhausted
  // stack. It counts grammar levels, not parentheses: a plain "1" reaches primary() at depth 12,
  // and "(1)" reaches the inner primary() at 24. Keep that in mind when adding a level or changing
  // the limit.
  struct DepthUp {
    Parser& p;
    explicit DepthUp(Parser& x) : p(x) {
      if (++p.depth_ > detail::kMaxParseDepth) {
        auto e = std::make_shared<ErrorObject>();
        e->genCode = EG_SYNTAX;
        e->description = "Wyrażenie zbyt złożone w pozycji "_cp + std::to_string(p.tok_.pos + 1);
        e->operation = p.s_;
        e->args = {Value(p.s_), Value(static_cast<int>(p.tok_.pos + 1))};
        raise(std::move(e));
      }
    }
    ~DepthUp() { --p.depth_; }
  };

  static bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  // The word must be passed in upper case, as only the source side is folded. The length test
  // covers both dots: "AND" needs 3 + 2 characters from p_ on.
  bool dotWord(const char* w, std::size_t len) {
    // s_[p_] is '.', compare case-insensitively the word and the closing '.'
    if (p_ + len + 2 > s_.size()) return false;
    for (std::size_t i = 0; i < len; ++i)
      if (text::asciiUpper(s_[p_ + 1 + i]) != w[i]) return false;
    return s_[p_ + 1 + len] == '.';
  }

  // The order of the tests matters: numbers come before dot words because ".5" starts with a dot,
  // and two-character operators come before single ones. Each branch that reads a token moves p_
  // past it and sets prevOperand_ for the next call; it is cleared first, so a branch that yields
  // an operator may leave it alone.
  void next() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n')) ++p_;
    tok_ = Token{};
    tok_.pos = p_;
    if (p_ >= s_.size()) {
      tok_.kind = T::End;
      return;
    }
    char c = s_[p_];
    bool wasOperand = prevOperand_;
    prevOperand_ = false;
    if (isDigit(c) || (c == '.' && p_ + 1 < s_.size() && isDigit(s_[p_ + 1]))) {
      std::size_t start = p_;
      while (p_ < s_.size() && isDigit(s_[p_])) ++p_;
      int dec = 0;
      // A point belongs to the number only when a digit follows, so "1.AND." reads as 1 and then
      // .AND. For ".5" the loop above takes nothing and the point is read here, giving one
      // decimal.
      if (p_ + 1 < s_.size() && s_[p_] == '.' && isDigit(s_[p_ + 1])) {
        ++p_;
        while (p_ < s_.size() && isDigit(s_[p_])) {
          ++p_;
          ++dec;
        }
      }
      tok_.kind = T::Number;
      tok_.num = std::strtod(s_.substr(start, p_ - start).c_str(), nullptr);
      tok_.dec = dec;
      prevOperand_ = true;
      return;
    }
    // After an operand "[" is a subscript, elsewhere it opens a text: "a[1]" indexes, while "a +
    // [1]" joins the text 1. There are no escapes; the first matching closing character ends the
    // text, and an empty text is valid.
    if (c == '"' || c == '\'' || (c == '[' && !wasOperand)) {
      char close = c == '[' ? ']' : c;
      std::size_t end = s_.find(close, p_ + 1);
      if (end == std::string::npos) fail(p_, "niezamknięty tekst"_cp);
      tok_.kind = T::String;
      tok_.text = s_.substr(p_ + 1, end - p_ - 1);
      p_ = end + 1;
      prevOperand_ = true;
      return;
    }
    if (isIdentStart(c)) {
      std::size_t start = p_;
      while (p_ < s_.size() && (isIdentStart(s_[p_]) || isDigit(s_[p_]))) ++p_;
      tok_.kind = T::Name;
      tok_.text = detail::upperName(s_.substr(start, p_ - start));
      prevOperand_ = true;
      return;
    }
    if (c == '.') {
      struct W {
        const char* w;
        std::size_t len;
        T kind;
      };
      static const W words[] = {{"T", 1, T::True}, {"F", 1, T::False}, {"Y", 1, T::True}, {"N", 1, T::False},
                                {"AND", 3, T::And}, {"OR", 2, T::Or}, {"NOT", 3, T::Not}};
      for (const W& w : words)
        if (dotWord(w.w, w.len)) {
          tok_.kind = w.kind;
          tok_.text = std::string(".") + w.w + ".";
          p_ += w.len + 2;
          // Only the logical constants end an operand. After .AND., .OR. or .NOT. a "[" opens a
          // text.
          prevOperand_ = w.kind == T::True || w.kind == T::False;
          return;
        }
      fail(p_, "nieoczekiwany znak '.'"_cp);
    }
    // Tried before the single characters, otherwise "<=" would come out as "<" and "=". The
    // longest match also means that "a--b" reads as "a--" followed by a stray name, not as a minus
    // a negative.
    static const char* two[] = {":=", "+=", "-=", "*=", "/=", "%=", "^=", "**", "==", "!=",
                                "<>", "<=", ">=", "->", "++", "--"};
    for (const char* t : two)
      if (p_ + 1 < s_.size() && s_[p_] == t[0] && s_[p_ + 1] == t[1]) {
        tok_.kind = T::Punct;
        tok_.text = t;
        p_ += 2;
        prevOperand_ = tok_.text == "++" || tok_.text == "--";
        return;
      }
    // strchr also finds the terminating zero of its list, so a zero byte in the source has to be
    // excluded explicitly. "!" becomes the same kind of token as .NOT.; "!=" has been taken above.
    if (std::strchr("+-*/%^=<>#$!()[]{},|@:", c) && c != '\0') {
      tok_.kind = c == '!' ? T::Not : T::Punct;
      tok_.text = std::string(1, c);
      ++p_;
      prevOperand_ = c == ')' || c == ']' || c == '}';
      return;
    }
    std::string shown = static_cast<unsigned char>(c) < 32 ? "\\x" + std::to_string(static_cast<unsigned char>(c)) : std::string(1, c);
    fail(p_, "nieoczekiwany znak '"_cp + shown + "'");
  }

  bool isPunct(const char* t) const { return tok_.kind == T::Punct && tok_.text == t; }
  void expect(const char* t) {
    if (!isPunct(t)) {
      if (tok_.kind == T::End) fail(tok_.pos, "oczekiwano '"_cp + t + "', a wyrażenie się skończyło"_cp);
      fail(tok_.pos, "oczekiwano '"_cp + t + "'");
    }
    next();
  }

  template <class N>
  std::shared_ptr<N> make(std::size_t pos) {
    auto n = std::make_shared<N>();
    n->pos = pos;
    return n;
  }

  // expression (',' expression)* up to the closing token
  NodeP list(T endKind, const char* close) {
    DepthUp d(*this);
    auto seq = make<Sequence>(tok_.pos);
    for (;;) {
      seq->items.push_back(assignment());
      if (!isPunct(",")) break;
      next();
    }
    (void)endKind;
    (void)close;
    // A single expression is returned bare, without a Sequence around it. So "(a)" is the same
    // node as "a" and remains assignable if "a" is, and compileBlock() can recognize a text that
    // is just one block literal by its root.
    if (seq->items.size() == 1) return seq->items[0];
    return seq;
  }

  // Recurses for the right side, so "a := b := 1" assigns b first and groups as a := (b := 1). The
  // left side is parsed as an ordinary expression and is judged assignable only once an operator
  // follows.
  NodeP assignment() {
    DepthUp d(*this);
    NodeP left = orExpr();
    if (tok_.kind == T::Punct) {
      // The -1 marks plain assignment, which has no arithmetic operation; the other entries carry
      // the operation of a CompoundAssign.
      static const std::pair<const char*, int> ops[] = {{":=", -1}, {"+=", int(Op::Add)}, {"-=", int(Op::Sub)},
                                                        {"*=", int(Op::Mul)}, {"/=", int(Op::Div)},
                                                        {"%=", int(Op::Mod)}, {"^=", int(Op::Pow)}};
      for (auto& [t, op] : ops)
        if (tok_.text == t) {
          std::size_t pos = tok_.pos;
          if (restricted()) fail(pos, "przypisanie jest tu niedozwolone"_cp);
          if (!left->assignable()) fail(pos, "tej wartości nie można przypisać"_cp);
          next();
          NodeP right = assignment();
          if (op < 0) {
            auto a = make<Assign>(pos);
            a->target = left;
            a->value = right;
            return a;
          }
          auto a = make<CompoundAssign>(pos);
          a->op = static_cast<Op>(op);
          a->target = left;
          a->value = right;
          return a;
        }
    }
    return left;
  }

  NodeP orExpr() {
    DepthUp d(*this);
    NodeP l = andExpr();
    while (tok_.kind == T::Or) {
      // The node is made before next(), so it carries the operator's position and not that of its
      // right operand.
      auto n = make<Logic>(tok_.pos);
      next();
      n->isAnd = false;
      n->l = l;
      n->r = andExpr();
      l = n;
    }
    return l;
  }

  NodeP andExpr() {
    DepthUp d(*this);
    NodeP l = notExpr();
    while (tok_.kind == T::And) {
      auto n = make<Logic>(tok_.pos);
      next();
      n->isAnd = true;
      n->l = l;
      n->r = notExpr();
      l = n;
    }
    return l;
  }

  // Stands above the relations, so ".NOT. a = b" negates the whole comparison. unary() accepts the
  // same token as well, which allows it inside an operand: in "a = .NOT. b" it covers b alone.
  NodeP notExpr() {
    DepthUp d(*this);
    if (tok_.kind == T::Not) {
      auto n = make<Not>(tok_.pos);
      next();
      n->x = notExpr();
      return n;
    }
    return relation();
  }

  // Sets op only when it returns true; callers leave it uninitialized and must not read it after a
  // false.
  bool relOp(Op& op) const {
    if (tok_.kind != T::Punct) return false;
    const std::string& t = tok_.text;
    if (t == "=") op = Op::Eq;
    else if (t == "==") op = Op::ExactEq;
    else if (t == "<>" || t == "!=" || t == "#") op = Op::Ne;
    else if (t == "<") op = Op::Lt;
    else if (t == "<=") op = Op::Le;
    else if (t == ">") op = Op::Gt;
    else if (t == ">=") op = Op::Ge;
    else if (t == "$") op = Op::In;
    else return false;
    return true;
  }

  NodeP binaryNode(Op op, std::size_t pos, NodeP l, NodeP r) {
    auto n = make<Binary>(pos);
    n->op = op;
    n->l = std::move(l);
    n->r = std::move(r);
    return n;
  }

  // Relations chain to the left: "a = b = c" compares the result of a = b with c.
  NodeP relation() {
    DepthUp d(*this);
    NodeP l = additive();
    Op op;
    while (relOp(op)) {
      std::size_t pos = tok_.pos;
      next();
      l = binaryNode(op, pos, l, additive());
    }
    return l;
  }

  // Collects a run of additions in one Concat, so a key such as a + b + c is joined in one pass
  // without intermediate sums. A subtraction ends the run: "a + b - c + d" becomes Concat(a, b),
  // then a Binary subtracting c from it, then a new Concat of that result and d.
  NodeP additive() {
    DepthUp d(*this);
    NodeP l = multiplicative();
    std::shared_ptr<Concat> sum;  // the run of additions being joined
    while (isPunct("+") || isPunct("-")) {
      Op op = tok_.text == "+" ? Op::Add : Op::Sub;
      std::size_t pos = tok_.pos;
      next();
      NodeP r = multiplicative();
      if (op == Op::Sub) {
        l = binaryNode(op, pos, l, r);
        // Without this reset the next "+" would extend the Concat that is now the left side of the
        // subtraction, turning a + b - c + d into (a + b + d) - c.
        sum = nullptr;
      } else if (sum) {
        sum->add(std::move(r));
      } else {
        sum = make<Concat>(pos);
        sum->add(l);
        sum->add(std::move(r));
        // l and sum now share one node, so operands added to sum later also show in the result.
        l = sum;
      }
    }
    return l;
  }

  NodeP multiplicative() {
    DepthUp d(*this);
    NodeP l = power();
    while (isPunct("*") || isPunct("/") || isPunct("%")) {
      Op op = tok_.text == "*" ? Op::Mul : tok_.text == "/" ? Op::Div : Op::Mod;
      std::size_t pos = tok_.pos;
      next();
      l = binaryNode(op, pos, l, power());
    }
    return l;
  }

  // Groups to the left, so "2^3^2" is (2^3)^2. The operands come from unary(), which makes a sign
  // bind tighter than the power: "-2^2" is (-2)^2.
  NodeP power() {
    DepthUp d(*this);
    NodeP l = unary();
    while (isPunct("**") || isPunct("^")) {
      std::size_t pos = tok_.pos;
      next();
      l = binaryNode(Op::Pow, pos, l, unary());
    }
    return l;
  }

  NodeP unary() {
    DepthUp d(*this);
    std::size_t pos = tok_.pos;
    if (isPunct("-")) {
      next();
      NodeP x = unary();
      // A negative literal stays a literal, keeping its decimals.
      if (auto lit = std::dynamic_pointer_cast<Literal>(x); lit && lit->v.isNumber()) {
        const Value& v = lit->v;
        // Zero is handled apart so that "-0" does not yield a negative zero. The fold also turns
        // an argument such as -1 into a Literal, which inlineCall() requires for widths and
        // decimals. A new node is made and the old one is left unchanged.
        return std::make_shared<Literal>(Value(v.number() == 0 ? 0.0 : -v.number(), v.width(), v.decimals()));
      }
      auto n = make<Negate>(pos);
      n->x = x;
      return n;
    }
    if (isPunct("+")) {
      next();
      auto n = make<Plus>(pos);
      n->x = unary();
      return n;
    }
    if (tok_.kind == T::Not) {
      next();
      auto n = make<Not>(pos);
      n->x = unary();
      return n;
    }
    if (isPunct("++") || isPunct("--")) {
      double delta = tok_.text == "++" ? 1 : -1;
      if (restricted()) fail(pos, "przypisanie jest tu niedozwolone"_cp);
      next();
      NodeP t = unary();
      if (!t->assignable()) fail(pos, "tej wartości nie można przypisać"_cp);
      auto n = make<Increment>(pos);
      n->target = t;
      n->delta = delta;
      n->prefix = true;
      return n;
    }
    return postfix();
  }

  // Applies suffixes from left to right, each wrapping what has been built so far, so "a[1]:size"
  // sends the message to the element and not to a.
  NodeP postfix() {
    DepthUp d(*this);
    NodeP x = primary();
    for (;;) {
      if (isPunct("[")) {
        next();
        for (;;) {
          // Each index gets its own Subscript over the previous one, which makes "a[1,2]" the same
          // tree as "a[1][2]".
          auto s = make<Subscript>(tok_.pos);
          s->base = x;
          s->index = assignment();
          x = s;
          if (!isPunct(",")) break;
          next();
        }
        expect("]");
      } else if (isPunct(":")) {
        std::size_t at = tok_.pos;
        if (restricted()) fail(at, "wysłanie wiadomości do obiektu jest tu niedozwolone"_cp);
        next();
        if (tok_.kind != T::Name) fail(tok_.pos, "oczekiwano nazwy wiadomości"_cp);
        auto n = make<Send>(at);
        n->target = x;
        n->message = tok_.text;
        next();
        // The parentheses are optional; without them the message goes out with an empty argument
        // list.
        if (isPunct("(")) n->args = arguments();
        x = n;
      } else if (isPunct("++") || isPunct("--")) {
        if (restricted()) fail(tok_.pos, "przypisanie jest tu niedozwolone"_cp);
        if (!x->assignable()) fail(tok_.pos, "tej wartości nie można przypisać"_cp);
        auto n = make<Increment>(tok_.pos);
        // The operator must be read from tok_ before the next() below replaces it.
        n->delta = tok_.text == "++" ? 1 : -1;
        n->prefix = false;
        n->target = x;
        next();
        x = n;
      } else {
        return x;
      }
    }
  }

  NodeP primary() {
    DepthUp d(*this);
    std::size_t pos = tok_.pos;
    switch (tok_.kind) {
      case T::Number: {
        auto n = std::make_shared<Literal>(Value(tok_.num, -1, tok_.dec));
        n->pos = pos;
        next();
        return n;
      }
      case T::String: {
        auto n = std::make_shared<Literal>(Value(tok_.text));
        n->pos = pos;
        next();
        return n;
      }
      case T::True:
      case T::False: {
        auto n = std::make_shared<Literal>(Value(tok_.kind == T::True));
        n->pos = pos;
        next();
        return n;
      }
      case T::Name: return nameExpr();
      case T::Punct:
        if (tok_.text == "(") {
          next();
          NodeP n = list(T::Punct, ")");
          expect(")");
          return n;
        }
        if (tok_.text == "{") return braces();
        break;
      case T::End: fail(pos, "wyrażenie jest niepełne"_cp);
      default: break;
    }
    fail(pos, "nieoczekiwany znak '"_cp + tok_.text + "'");
  }

  // A "|" right after the brace means a code block, anything else an array. "||" is not a token of
  // its own, so "{|| x}" arrives here as two single bars with no names between them.
  NodeP braces() {
    std::size_t pos = tok_.pos;
    next();  // '{'
    if (isPunct("|")) {
      next();
      std::vector<std::string> names;
      if (!isPunct("|")) {
        for (;;) {
          if (tok_.kind != T::Name) fail(tok_.pos, "oczekiwano nazwy parametru"_cp);
          names.push_back(tok_.text);
          next();
          if (!isPunct(",")) break;
          next();
        }
      }
      expect("|");
      // A block without parameters opens no scope, so LocalRef::level counts only blocks that
      // declare some. In "{|a| {|| a}}" the inner a has level 0; in "{|a| {|b| a}}" it has level
      // 1. Whatever sets up the parameters at run time must count the same way.
      bool scoped = !names.empty();
      if (scoped) scopes_.push_back(names);
      NodeP body = list(T::Punct, "}");
      if (scoped) scopes_.pop_back();
      // Taken before expect() moves on, since it is needed for the length below. For "{|x| x}" at
      // offset 0 the closing brace is at 6, and the length is 7 with both braces included.
      std::size_t endPos = tok_.pos;
      expect("}");
      auto b = make<BlockLit>(pos);
      b->body = body;
      b->nparams = static_cast<int>(names.size());
      // The block shares the whole source text and marks its own part by from and len, so the text
      // lives as long as the block does.
      b->source = src_;
      b->from = pos;
      b->len = endPos + 1 - pos;
      return b;
    }
    auto a = make<ArrayLit>(pos);
    if (isPunct("}")) {
      next();
      return a;
    }
    for (;;) {
      // A missing element is stored as a null node and keeps its place: "{1,,2}" has three items
      // and "{1,}" has two. Code that walks the items must expect nulls.
      if (isPunct(",") || isPunct("}")) a->items.push_back(nullptr);
      else a->items.push_back(assignment());
      if (isPunct("}")) break;
      expect(",");
    }
    next();
    return a;
  }

  // Decides what a name means by what follows it and then by a fixed order: call, "->" forms, NIL,
  // block parameters, compile parameters, and last a NameRef. An earlier meaning hides a later
  // one, so a block parameter hides a compile parameter of the same name.
  NodeP nameExpr() {
    std::size_t pos = tok_.pos;
    std::string name = tok_.text;
    next();
    if (isPunct("(")) return call(name, pos);
    if (isPunct("->")) {
      next();
      if (name == "FIELD" || name == "_FIELD") {
        if (tok_.kind != T::Name) fail(tok_.pos, "oczekiwano nazwy pola"_cp);
        std::string second = tok_.text;
        std::size_t p2 = tok_.pos;
        next();
        if (isPunct("->")) {  // FIELD->ALIAS->X
          next();
          if (tok_.kind != T::Name) fail(tok_.pos, "oczekiwano nazwy pola"_cp);
          auto f = make<FieldRef>(p2);
          f->alias = second;
          f->field = tok_.text;
          next();
          return f;
        }
        // FIELD->X without a second arrow leaves the alias unset, and second is the field itself.
        auto f = make<FieldRef>(pos);
        f->field = second;
        return f;
      }
      if (name == "M" || name == "MEMVAR") {
        if (tok_.kind != T::Name) fail(tok_.pos, "oczekiwano nazwy zmiennej"_cp);
        auto v = make<VarRef>(pos);
        v->var = detail::varKey(tok_.text);
        next();
        return v;
      }
      if (isPunct("(")) {
        next();
        auto a = make<AliasExpr>(pos);
        a->alias = name;
        a->inner = list(T::Punct, ")");
        expect(")");
        return a;
      }
      if (tok_.kind != T::Name) fail(tok_.pos, "oczekiwano nazwy pola"_cp);
      auto f = make<FieldRef>(pos);
      f->alias = name;
      f->field = tok_.text;
      next();
      return f;
    }
    if (name == "NIL") return std::make_shared<Literal>(Value());
    // Parameters of enclosing blocks, innermost first.
    for (int level = 0; level < static_cast<int>(scopes_.size()); ++level) {
      const auto& sc = scopes_[scopes_.size() - 1 - static_cast<std::size_t>(level)];
      for (std::size_t i = 0; i < sc.size(); ++i)
        if (sc[i] == name) {
          auto l = make<LocalRef>(pos);
          l->level = level;
          l->index = static_cast<int>(i);
          return l;
        }
    }
    for (auto& [n, v] : params_)
      if (n == name) {
        // The parameter's value is built into the tree as a literal, so the compiled expression
        // keeps the value given at compile time and has to be compiled again for another one.
        auto l = std::make_shared<Literal>(v);
        l->pos = pos;
        return l;
      }
    // Whether this is a field or a variable is not known while parsing, so the node carries both
    // keys.
    auto r = make<NameRef>(pos);
    r->field = name;
    r->var = detail::varKey(name);
    return r;
  }

  NodeP call(const std::string& name, std::size_t pos) {
    std::vector<Arg> args = arguments();
    if (name == "IIF" || name == "IF") {
      // Only the condition must be present. An empty second or third argument still counts, as in
      // "IIF(a,,b)", and leaves a null node for that branch.
      if (args.size() != 3 || !args[0].node) fail(pos, "IIF wymaga trzech argumentów"_cp);
      auto n = make<Iif>(pos);
      n->cond = args[0].node;
      n->yes = args[1].node;
      n->no = args[2].node;
      return n;
    }
    auto c = make<Call>(pos);
    c->name = name;
    // The result may be null. Outside restricted mode an unknown function still compiles and the
    // null entry is stored; restricted mode accepts only functions that are found and flagged
    // FnPure.
    detail::FnEntry* e = detail::findFunction(name);
    if (restricted()) {
      if (!e || !(e->flags.load(std::memory_order_relaxed) & FnPure))
        fail(pos, "funkcja "_cp + name + " jest tu niedozwolona");
    }
    c->entry.store(e, std::memory_order_relaxed);
    c->args = std::move(args);
    inlineCall(*c);
    return c;
  }

  // Marks DTOS(x) and STR(x [, width [, decimals]]) with literal width and
  // decimals that the built-in function accepts to be written in place.
  static void inlineCall(Call& c) {
    auto given = [&](std::size_t i) { return i < c.args.size() && c.args[i].node && !c.args[i].byRef; };
    auto literal = [&](std::size_t i) -> const Value* {
      if (!given(i)) return nullptr;
      auto* l = dynamic_cast<const Literal*>(c.args[i].node.get());
      return l && l->v.isNumber() ? &l->v : nullptr;
    };
    // Without a first argument passed by value the call stays an ordinary one. That is also the
    // outcome of each early return here, since Concat::add() looks at inlined to choose its path.
    if (!given(0)) return;
    c.argName = dynamic_cast<const NameRef*>(c.args[0].node.get());
    c.argField = dynamic_cast<const FieldRef*>(c.args[0].node.get());
    if (c.name == "DTOS" && c.args.size() == 1) {
      c.inlined = Inline::Dtos;
    } else if (c.name == "STR" && c.args.size() == 1) {
      c.inlined = Inline::Str;
    } else if (c.name == "STR" && c.args.size() <= 3) {
      const Value* w = literal(1);
      const Value* d = c.args.size() == 3 ? literal(2) : nullptr;
      // An omitted or non-literal width, as in "STR(x,,2)", or one outside 1 to 1024 leaves the
      // call to the ordinary path. So does a third argument that is present but not a literal
      // number.
      if (!w || !(w->number() >= 1 && w->number() <= 1024) || (c.args.size() == 3 && !d)) return;
      c.inlined = Inline::StrSized;
      c.width = static_cast<int>(w->number());
      // Clamped to 0..30 and then cut to a whole number: -1 gives 0, 40 gives 30 and 3.7 gives 3.
      // With no third argument it is 0.
      c.decimals = d ? static_cast<int>(std::max(0.0, std::min(30.0, d->number()))) : 0;
    }
    c.byField = c.inlined != Inline::None && (c.argName || c.argField);
  }

  // The arguments of a call or a message, from its "(" to its ")".
  std::vector<Arg> arguments() {
    // An empty place still counts as an argument with a null node, but empty parentheses give
    // none: "f()" has 0 arguments, "f(,)" and "f(a,)" have 2.
    next();  // '('
    std::vector<Arg> args;
    if (!isPunct(")")) {
      for (;;) {
        Arg a;
        if (isPunct(",") || isPunct(")")) {
          // empty argument
        } else if (isPunct("@")) {
          std::size_t at = tok_.pos;
          if (restricted()) fail(at, "przekazanie przez referencję jest tu niedozwolone"_cp);
          next();
          // Only a postfix expression is read after "@", so in "@a + 1" the "+" is met where a
          // comma or ")" is expected and is reported as an error.
          a.node = postfix();
          a.byRef = true;
          if (!a.node->assignable()) fail(at, "przez referencję można przekazać tylko zmienną"_cp);
        } else {
          a.node = assignment();
        }
        args.push_back(std::move(a));
        if (isPunct(")")) break;
        expect(",");
      }
    }
    expect(")");
    return args;
  }
};

// Owns the source, the tree and the record plans of one expression. The source must be kept
// because RecordKeys plans from the text again whenever the record's area or stamp changes.
struct CompiledExpr : Expr {
  std::shared_ptr<const std::string> src;
  NodeP root;
  RecordKeys keys;
  explicit CompiledExpr(bool fieldsByName) : keys(fieldsByName) {}
  Value eval() const override {
    Ctx c;
    return root->eval(c);
  }
  bool evalText(TextBuffer& out, Value& other) const override {
    // The direct route from the record's bytes is tried first; a false only means it does not
    // apply, and the tree then gives the answer. The clear() is needed because text() appends to
    // what the buffer holds, and write() can return early without touching it. When text() returns
    // false the result is in other.
    if (keys.write(*src, out)) return true;
    Ctx c;
    out.clear();
    return root->text(c, out, other);
  }
  const std::string& text() const override { return *src; }
};

std::shared_ptr<CompiledExpr> compileImpl(std::string_view text, const CompileOptions& opt) {
  // The direct route is enabled only without parameters: RecordKeys plans from the text alone,
  // where a parameter's value cannot be seen.
  auto e = std::make_shared<CompiledExpr>(opt.params.empty());
  e->src = std::make_shared<const std::string>(text);
  Parser p(e->src, opt);
  e->root = p.parseAll();
  return e;
}

}  // namespace

ExprPtr compile(std::string_view text, const CompileOptions& opt) { return compileImpl(text, opt); }

Value evaluate(std::string_view text, const CompileOptions& opt) { return compileImpl(text, opt)->eval(); }

BlockPtr compileBlock(std::string_view text, const CompileOptions& opt) {
  auto e = compileImpl(text, opt);
  // A text that is itself a block literal is evaluated once to get its block, so its parameters
  // count. Any other text becomes the body of a new block whose source range is the whole text: "a
  // + 1" behaves as a block returning a + 1.
  if (std::dynamic_pointer_cast<BlockLit>(e->root)) {
    Ctx c;
    return e->root->eval(c).block();
  }
  auto b = std::make_shared<CompiledBlock>();
  b->body = e->root;
  b->source = e->src;
  b->from = 0;
  b->len = e->src->size();
  return b;
}

// Gives "UE" when the text does not compile, "U" when evaluating it fails, and otherwise the type
// letter of the value. The expression really is evaluated, so assignments and calls in it take
// effect.
std::string typeOf(std::string_view text) {
  std::shared_ptr<CompiledExpr> e;
  try {
    e = compileImpl(text, {});
  } catch (const RuntimeError&) {
    return "UE";
  }
  bool failed = false;
  Value v = guarded([&] { return e->eval(); }, &failed);
  if (failed) return "U";
  return std::string(1, v.typeLetter());
}

}  // namespace zux::eval
