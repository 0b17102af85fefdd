/*
 * Turns a parsed formula into flat tables of nodes, expressions and calls, and evaluates them to a
 * number, a text or an error. Compiling is a recursive descent over the parser's word list; nested
 * arrays in it are slot references or function calls, and an argument given as an array becomes an
 * expression of its own. A malformed formula still compiles, but its expression is marked invalid
 * and evaluation reports it. Evaluation runs an expression's calls first, keeps their rounded
 * numbers by call index, then walks the operator tree. Slot values, chart and period come from the
 * environment of each evaluation.
 */
#include "repgen/formula.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/frontend.hpp"
#include "output/services.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "repgen/chart.hpp"
#include "repgen/language.hpp"

namespace zux::repgen {

using namespace zux::literals;
using eval::Value;

namespace {

// A number as the formula writes it: optional sign, digits, at most one point.
bool readNumber(std::string_view t, double& out) {
  t = std::string_view(t.data(), t.size());
  std::size_t i = 0, digits = 0, points = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') ++digits;
    else if (t[i] == '.') ++points;
    else return false;
  }
  // At least one digit is needed, so "." and "-" fail while ".5" and "1." pass; an exponent such
  // as "1e5" has already failed on its letter.
  if (digits == 0 || points > 1) return false;
  out = std::strtod(std::string(t).c_str(), nullptr);
  return true;
}

Outcome number(double n) { return Outcome{Outcome::Number, n, {}}; }
Outcome textResult(std::string t) { return Outcome{Outcome::Text, 0, std::move(t)}; }
Outcome error(std::string message) { return Outcome{Outcome::Error, 0, std::move(message)}; }
Outcome badExpression() { return error("Wyrażenie nieprawidłowe"_cp); }
Outcome badArguments() { return error("Błędne argumenty"_cp); }

}  // namespace

// Prints ten decimals and strips the tail: 12.5 gives "12.5000000000", then "12.5", and 100 gives
// "100" because stripping stops at the point. A tiny negative number that would end as "-0"
// becomes "0".
std::string shortestText(double n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10f", n);
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

// ---------------------------------------------------------------------------
// Compiling.

class Formula::Compiler {
 public:
  Compiler(Formula& f, const SlotOf& slotOf) : f_(f), slotOf_(slotOf) {}

  // Compiles one word list and returns its index in exprs_. The entry is built in a local and
  // pushed last, because nested arguments push their own entries meanwhile and may move the
  // vector.
  int expr(const Value& list) {
    Expr e;
    const std::vector<Value>* items = list.isArray() ? &list.array()->items : nullptr;
    if (!items || items->empty()) {
      e.valid = false;
    } else {
      // A lone word of digits is kept as written, so a code like "010" does not turn into "10"
      // when used as an argument.
      if (items->size() == 1 && (*items)[0].isText() && digitsOnly((*items)[0].text())) e.digits = (*items)[0].text();
      Cursor c{*items, 0, e, true};
      e.root = sum(c);
      // Leftover words make the expression invalid: "2 3" stops after the 2 with the position at 1
      // of 2.
      e.valid = c.ok && c.pos == items->size();
    }
    f_.exprs_.push_back(std::move(e));
    return static_cast<int>(f_.exprs_.size()) - 1;
  }

 private:
  struct Cursor {
    const std::vector<Value>& items;
    std::size_t pos;
    Expr& e;
    bool ok;
    bool atText(std::string_view t) const { return pos < items.size() && items[pos].isText() && items[pos].text() == t; }
  };

  int node(Op op, int a = -1, int b = -1, double value = 0) {
    f_.nodes_.push_back(Node{op, a, b, value});
    return static_cast<int>(f_.nodes_.size()) - 1;
  }

  // The loop makes operators of equal rank group to the left: 2-3-4 becomes (2-3)-4. After a
  // failure a node may have -1 as a child, which is harmless because an invalid expression is not
  // walked.
  int sum(Cursor& c) {
    int left = product(c);
    while (c.ok && (c.atText("+") || c.atText("-"))) {
      Op op = c.items[c.pos++].text() == "+" ? Op::Add : Op::Sub;
      int right = product(c);
      left = node(op, left, right);
    }
    return left;
  }
  int product(Cursor& c) {
    int left = unary(c);
    while (c.ok && (c.atText("*") || c.atText("/"))) {
      Op op = c.items[c.pos++].text() == "*" ? Op::Mul : Op::Div;
      int right = unary(c);
      left = node(op, left, right);
    }
    return left;
  }
  // A sign binds tighter than * and /, and may follow an operator or another sign, as in 2*-3.
  int unary(Cursor& c) {
    if (c.atText("-")) {
      ++c.pos;
      return node(Op::Neg, unary(c));
    }
    if (c.atText("+")) {
      ++c.pos;
      return unary(c);
    }
    return primary(c);
  }
  int primary(Cursor& c) {
    if (c.pos >= c.items.size()) {
      c.ok = false;
      return -1;
    }
    const Value& v = c.items[c.pos++];
    if (v.isText()) {
      if (v.text() == "(") {
        int inner = sum(c);
        if (!c.atText(")")) {
          c.ok = false;
          return -1;
        }
        ++c.pos;
        return inner;
      }
      double n = 0;
      // Signs are accepted only as separate words handled by unary, so a word like "-5" is refused
      // here. Reading the first character is fine because readNumber fails on an empty text.
      if (!readNumber(v.text(), n) || v.text()[0] == '-' || v.text()[0] == '+') {
        c.ok = false;
        return -1;
      }
      return node(Op::Number, -1, -1, n);
    }
    if (!v.isArray() || v.array()->items.empty() || !v.array()->items[0].isText()) {
      c.ok = false;
      return -1;
    }
    const std::vector<Value>& items = v.array()->items;
    if (items.size() == 1) {
      // An array of one word refers to another result by name; without a lookup function, or with
      // a negative slot from it, the expression is invalid.
      int slot = slotOf_ ? slotOf_(items[0].text()) : -1;
      if (slot < 0) {
        c.ok = false;
        return -1;
      }
      return node(Op::Slot, slot);
    }
    int call = compileCall(items);
    if (call < 0) {
      c.ok = false;
      return -1;
    }
    // Only calls standing directly in this expression are listed; calls inside an argument belong
    // to that argument's own expression.
    c.e.leaves.push_back(call);
    return node(Op::Leaf, call);
  }

  Arg arg(const Value& v) {
    Arg a;
    a.present = true;
    if (v.isText()) a.text = v.text();
    else a.expr = expr(v);
    return a;
  }

  int compileCall(const std::vector<Value>& f) {
    const std::string& name = f[0].text();
    Call call;
    if (name == kThreeArgumentFunction) {
      call.function = kWarunek;
      if (f.size() > 2 && f[2].isArray()) {
        const std::vector<Value>& cond = f[2].array()->items;
        if (cond.size() == 1 && cond[0].isText() && (cond[0].text() == ".T." || cond[0].text() == ".F.")) {
          call.cond = Cond::Constant;
          call.constant = cond[0].text() == ".T.";
        } else if (cond.size() == 3 && cond[0].isArray() && cond[1].isText() && isRelation(cond[1].text()) &&
                   cond[2].isArray()) {
          call.cond = Cond::Compare;
          call.left = arg(cond[0]);
          call.relation = cond[1].text();
          call.right = arg(cond[2]);
        }
      }
      // The condition is at index 2, so values start at 4 and every second item is a separator. An
      // empty argument, seen as a separator in a value's place, ends the list.
      for (std::size_t i = 4; i < f.size(); i += 2) {
        if (f[i].isText() && (f[i].text() == ")" || f[i].text() == ",")) break;
        call.args.push_back(arg(f[i]));
      }
      // condition() reads the first value without checking, so a call with no values must not be
      // compiled.
      if (call.args.empty()) return -1;
    } else {
      call.function = functionIndex(name);
      if (call.function < 0 || f.size() < 2 || !f[1].isText() || f[1].text() != "(") return -1;
      // Arguments are at 2, 4, 6 and so on, after the name and the bracket; a separator word or DO
      // in an argument's place ends the list.
      for (std::size_t i = 2; i < f.size(); i += 2) {
        if (f[i].isText() && (f[i].text() == ")" || f[i].text() == "," || f[i].text() == "DO")) break;
        call.args.push_back(arg(f[i]));
      }
    }
    f_.calls_.push_back(std::move(call));
    return static_cast<int>(f_.calls_.size()) - 1;
  }

  Formula& f_;
  const SlotOf& slotOf_;
};

Formula Formula::compile(const Value& parsed, const SlotOf& slotOf) {
  Formula f;
  Compiler(f, slotOf).expr(parsed);
  return f;
}

// ---------------------------------------------------------------------------
// Evaluating.

struct Formula::Run {
  const Formula& f;
  const Environment& env;
  int d;
  // Rounded results of the calls, indexed like calls_; expr() fills the entries of its leaves
  // before node() reads them.
  std::vector<double> leaf;
  // Needed beside the finiteness check: in 1/(1/0) plain floating-point division would end as a
  // finite 0.
  bool divisionByZero = false;

  double round(double v) const { return eval::xround(v, d); }

  double node(int n) {
    const Node& x = f.nodes_[std::size_t(n)];
    switch (x.op) {
      case Op::Number: return x.value;
      case Op::Slot: {
        const std::vector<double>* r = env.results;
        // A missing results table, or a slot beyond its end, counts as 0.
        return r && std::size_t(x.a) < r->size() ? round((*r)[std::size_t(x.a)]) : 0.0;
      }
      case Op::Leaf: return leaf[std::size_t(x.a)];
      case Op::Neg: return -node(x.a);
      case Op::Add: return node(x.a) + node(x.b);
      case Op::Sub: return node(x.a) - node(x.b);
      case Op::Mul: return node(x.a) * node(x.b);
      case Op::Div: {
        double a = node(x.a), b = node(x.b);
        if (b == 0) {
          divisionByZero = true;
          return 0;
        }
        return a / b;
      }
    }
    return 0;
  }

  Outcome expr(int e) {
    const Expr& x = f.exprs_[std::size_t(e)];
    if (!x.valid) return badExpression();
    for (int c : x.leaves) {
      Outcome o = call(c);
      // The first call that gives a text or an error becomes the outcome of the whole expression,
      // and the operators are not applied.
      if (o.kind != Outcome::Number) return o;
      // Parts are rounded before the arithmetic, the total is not: with 0 decimals, 1.4 + 1.4 is
      // worked out as 1 + 1.
      leaf[std::size_t(c)] = round(o.number);
    }
    double v = node(x.root);
    if (divisionByZero || !std::isfinite(v)) return badExpression();
    return number(v);
  }

  // An argument as a text: with `keepDigits` one word of digits stays as it is
  // written, anything else is computed and its number rounded.
  Outcome text(const Arg& a, bool keepDigits) {
    if (a.expr < 0) return textResult(a.text);
    const Expr& x = f.exprs_[std::size_t(a.expr)];
    if (keepDigits && !x.digits.empty()) return textResult(x.digits);
    Outcome o = expr(a.expr);
    if (o.kind == Outcome::Number) return textResult(shortestText(round(o.number)));
    return o;
  }
  // An argument as a number.
  Outcome num(const Arg& a) {
    if (a.expr < 0) {
      double n = 0;
      return readNumber(a.text, n) ? number(n) : badArguments();
    }
    Outcome o = expr(a.expr);
    if (o.kind == Outcome::Text) return badArguments();
    if (o.kind == Outcome::Number) o.number = round(o.number);
    return o;
  }

  Outcome call(int c) {
    const Call& k = f.calls_[std::size_t(c)];
    if (k.function == kWarunek) return condition(k);
    if (k.function < kAccountFunctions) return account(k);
    return computing(k);
  }

  Outcome account(const Call& k) {
    // Lower code, upper code and month, kept as texts so that the chart gets the codes as written,
    // leading zeros included.
    std::string codes[3] = {"0", "", ""};
    for (std::size_t i = 0; i < 3 && i < k.args.size(); ++i) {
      Outcome o = text(k.args[i], true);
      if (o.kind == Outcome::Error) return o;
      double n = 0;
      // A code or month must be a number's text; a date or an hour is not one.
      if (!readNumber(o.text, n)) return badArguments();
      codes[i] = o.text;
    }
    // A single code means a range of just that code; with no arguments both ends are "0".
    if (k.args.size() < 2) codes[1] = codes[0];
    double from = std::strtod(codes[0].c_str(), nullptr), to = std::strtod(codes[1].c_str(), nullptr);
    // A zero at either end is left out of the order check, so 500 with 0 passes while 500 with 400
    // is refused.
    if (from != 0 && to != 0 && from > to) return error("Argument pierwszy jest większy od drugiego!"_cp);
    int period = env.period;
    if (!codes[2].empty()) {
      double m = std::strtod(codes[2].c_str(), nullptr);
      if (m < 1 || m > kPeriods || m != std::floor(m)) return badArguments();
      period = MCNUMFIN(static_cast<int>(m), env.start.month);
    }
    // The chart has the turnovers of periods 1 to 13.
    if (period > kPeriods) period = kPeriods;
    if (period < 1 || !env.chart) return badArguments();
    return number(env.chart->sum(static_cast<AccountFunction>(k.function), codes[0], codes[1], period).number());
  }

  Outcome computing(const Call& k) {
    std::string_view name = kFunctions[std::size_t(k.function)];
    double a = 0, b = 0;
    if (!k.args.empty()) {
      Outcome o = num(k.args[0]);
      if (o.kind != Outcome::Number) return o;
      // The second value defaults to the first, so MIN or MAX of one argument returns it.
      a = b = o.number;
    }
    if (k.args.size() > 1) {
      Outcome o = num(k.args[1]);
      if (o.kind != Outcome::Number) return o;
      b = o.number;
    }
    if (name == "MINUS") return number(-a);
    if (name == "MIN") return number(std::min(a, b));
    if (name == "MAX") return number(std::max(a, b));
    // Without a second argument it rounds to whole numbers. A computed argument has already been
    // rounded to the row's decimals by num(), so further places cannot be brought back.
    if (name == "ROUND") return number(eval::xround(a, k.args.size() > 1 ? static_cast<int>(b) : 0));
    output::Stamp now = output::now();
    if (name == "DATA") return textResult(eval::dtoc(eval::Date{now.date.jd + static_cast<int32_t>(a)}));
    if (name == "GODZ") {
      // The shift is in minutes and may cross midnight either way. At 23:50 with 20, minutes is
      // 70, hours 24 wraps to 0, giving " 0:10"; at 0:10 with -20, minutes is -10, the floor gives
      // -1, giving "23:50".
      long minutes = now.minute + static_cast<long>(a);
      long hours = static_cast<long>(std::floor(now.hour + minutes / 60.0));
      hours = ((hours % 24) + 24) % 24;
      long m = ((minutes % 60) + 60) % 60;
      char buf[16];
      std::snprintf(buf, sizeof buf, "%2ld:%02ld", hours, m);
      return textResult(buf);
    }
    // ROKMC: the calendar year and month of a fiscal period.
    int period = k.args.empty() || a == 0 ? env.period : static_cast<int>(a);
    if (period < 1 || period > kPeriods) return badArguments();
    return textResult(data::mcnumprawd(period, false, env.start));
  }

  Outcome condition(const Call& k) {
    const std::string wrong = "Błędne argumenty funkcji WARUNEK"_cp;
    // Both values are computed before the condition is tested, so an error in the one not chosen
    // still fails the call.
    Outcome a = text(k.args[0], true);
    Outcome b = k.args.size() > 1 ? text(k.args[1], true) : a;
    if (a.kind != Outcome::Text || b.kind != Outcome::Text) return error(wrong);
    bool holds = false;
    if (k.cond == Cond::Constant) {
      holds = k.constant;
    } else if (k.cond == Cond::Compare) {
      Outcome l = text(k.left, true), r = text(k.right, true);
      double x = 0, y = 0;
      // The comparison is numeric, so "007" equals "7", and a side that gives a date or an hour is
      // an error.
      if (l.kind != Outcome::Text || r.kind != Outcome::Text || !readNumber(l.text, x) || !readNumber(r.text, y))
        return error(wrong);
      const std::string& rel = k.relation;
      holds = rel == ">"    ? x > y
              : rel == "<"  ? x < y
              : rel == ">=" ? x >= y
              : rel == "<=" ? x <= y
              : rel == "==" ? x == y
                            : x != y;
    } else {
      // A condition of another shape does not stop the evaluation: after the alert nothing holds,
      // so the second value is taken.
      data::alert("Błędnie zbudowana funkcja WARUNEK w poz.nr "_cp + std::to_string(env.lp));
    }
    const std::string& chosen = holds ? a.text : b.text;
    double n = 0;
    // A chosen value that reads as a number is returned as one, so the call can take part in
    // arithmetic; other text passes through as the result.
    if (readNumber(chosen, n)) return number(n);
    return textResult(chosen);
  }
};

Outcome Formula::evaluate(const Environment& env, int decimals) const {
  // A formula that was not compiled has no expressions. Each evaluation gets a fresh Run, so one
  // compiled formula can be used again with other environments.
  if (exprs_.empty()) return badExpression();
  Run run{*this, env, decimals, std::vector<double>(calls_.size()), false};
  // The row's own expression is the last one compiled (its arguments' come first).
  return run.expr(static_cast<int>(exprs_.size()) - 1);
}

}  // namespace zux::repgen
