#pragma once
// A formula row compiled once, when its definition is loaded, into a closed
// expression: numbers, + - * /, parentheses, slots holding the results of
// earlier rows and calls of the language's functions. Nothing of it is ever
// turned into text for the general evaluator, so a stored definition can run
// only what the formula language allows.
//
// Semantics kept from the language: every element's value (a function's
// result, an earlier row's result) is rounded half away from zero to the row's
// decimals before use; a text result (DATA, GODZ, ROKMC) ends the row with that
// text; an account function's argument of digits only stays that text ("0201").
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/periods.hpp"
#include "platform/eval/value.hpp"

namespace zux::repgen {

class ChartSnapshot;

// What a formula computes against.
struct Environment {
  const ChartSnapshot* chart = nullptr;  // the chart of accounts; null: the account functions fail
  int period = 1;                        // the posting period of the computation
  data::FiscalStart start;               // the fiscal-year start (MCNUMFIN, ROKMC)
  const std::vector<double>* results = nullptr;  // the earlier rows' results, by row
  int lp = 0;                                    // the row being computed (messages)
};

// The result of a row: a number, a text (the text functions), or an error
// whose message is shown and whose row is reverted to text.
struct Outcome {
  enum Kind { Number, Text, Error } kind = Number;
  double number = 0;
  std::string text;  // the text, or the error's message
};

class Formula {
 public:
  Formula() = default;
  // A symbol's row (its slot in Environment::results), -1 when unknown.
  using SlotOf = std::function<int(std::string_view symbol)>;
  static Formula compile(const eval::Value& parsed, const SlotOf& slotOf);

  bool empty() const { return exprs_.empty(); }
  // GR_OBLICZ for the row with `decimals` decimals.
  Outcome evaluate(const Environment& env, int decimals) const;

 private:
  enum class Op : unsigned char { Number, Slot, Leaf, Neg, Add, Sub, Mul, Div };
  struct Node {
    Op op = Op::Number;
    int a = -1, b = -1;
    double value = 0;
  };
  struct Expr {
    int root = -1;
    std::vector<int> leaves;  // calls, in formula order
    std::string digits;       // the text itself when it is one word of digits
    bool valid = true;
  };
  struct Arg {
    bool present = false;
    std::string text;  // a text argument as written (WARUNEK's one-character words)
    int expr = -1;
  };
  enum class Cond : unsigned char { Constant, Compare, Malformed };
  struct Call {
    int function = -1;  // position in the function table; kWarunek for WARUNEK
    std::vector<Arg> args;
    Cond cond = Cond::Malformed;
    bool constant = false;
    std::string relation;
    Arg left, right;
  };
  static constexpr int kWarunek = 100;

  class Compiler;
  struct Run;

  std::vector<Node> nodes_;
  std::vector<Expr> exprs_;
  std::vector<Call> calls_;
};

// A number as its shortest text ("201", "-12.35").
std::string shortestText(double n);

}  // namespace zux::repgen
