/*
 * Turns the text of a formula into nested arrays and decides whether they form a well-built
 * expression. In those arrays a number, operator or bracket is a text, a symbol is an array of one
 * word, and a function is an array of its name, "(", its arguments with their separators, and ")".
 * Parser builds them by eating the text from the front; Checker then walks them by position, so
 * the two have to agree on that layout. Both ask the same SymbolTable with the row's order, so the
 * table must be filled beforehand. The displayed text is rebuilt by joining the same items in
 * order.
 */
#include "repgen/language.hpp"

#include <algorithm>
#include <cstring>

#include "data/frontend.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "repgen/internal.hpp"

namespace zux::repgen {

using namespace zux::literals;
using eval::Value;

// The comparison is exact, so the word must already be upper case. WARUNEK is not in the table and
// gives -1, which is why callers test it separately.
int functionIndex(std::string_view word) {
  for (std::size_t i = 0; i < std::size(kFunctions); ++i)
    if (kFunctions[i] == word) return static_cast<int>(i);
  return -1;
}
// Rests on the order of kFunctions: SALDO at 8 is the last to pass, ROKMC at 9 is not. The lower
// bound keeps out the -1 of an unknown word.
bool isAccountFunction(std::string_view word) {
  int i = functionIndex(word);
  return i >= 0 && i < kAccountFunctions;
}
bool isOperator(std::string_view w) { return w == "+" || w == "-" || w == "*" || w == "/"; }
bool isRelation(std::string_view w) {
  return std::find(std::begin(kRelations), std::end(kRelations), w) != std::end(kRelations);
}
bool isTextFunction(std::string_view w) { return w == "DATA" || w == "GODZ" || w == "ROKMC"; }
// A sign or a decimal point disqualifies the word: "0201" passes, "-3" and "12.5" do not.
bool digitsOnly(std::string_view w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void declareLanguage(eval::PrivateScope& scope) {
  auto list = [](auto& table) {
    std::vector<Value> items;
    for (std::string_view s : table) items.emplace_back(s);
    return Value::array(std::move(items));
  };
  scope.declare("AFUNKCJI", list(kFunctions));
  // A single name, still wrapped in an array so that it has the same shape as the other tables.
  scope.declare("AFUN3", Value::array({Value(kThreeArgumentFunction)}));
  scope.declare("ARELACJI", list(kRelations));
  scope.declare("AOGRANICZNIKOW", list(kDelimiters));
}

// ---------------------------------------------------------------------------
// Symbols.

std::string symbolKey(std::string_view s) {
  // Symbols that differ only from the ninth character on share a key: "PRZYCHODY1" and
  // "PRZYCHODY2" both become "PRZYCHOD".
  std::string k = text::rtrim(s);
  if (k.size() > 8) k.resize(8);
  return k;
}

// The waiting key is looked at first and taken off only when it is Esc, so any other key stays for
// the next reader.
bool escPressed() {
  if (!console::isOpen() || console::nextKey() != console::K_ESC) return false;
  console::inkey();
  return true;
}

// Blank symbols are not recorded. When a symbol occurs in several rows the smallest order stays,
// so rows 7 and 3 give 3 whichever is added first.
void SymbolTable::add(const std::string& symbol, int lp) {
  std::string k = symbolKey(symbol);
  if (k.empty()) return;
  auto [it, fresh] = lowest_.emplace(k, lp);
  if (!fresh) it->second = std::min(it->second, lp);
}

// The comparison is strict: a row knows neither its own symbol nor one first defined later, so
// references cannot form a circle.
bool SymbolTable::known(std::string_view symbol, int rowLp) const {
  auto it = lowest_.find(symbolKey(symbol));
  return it != lowest_.end() && it->second < rowLp;
}

bool JEST_MNEMONIK(const SymbolTable& symbols, std::string_view symbol, int rowLp) {
  return symbols.known(symbol, rowLp);
}

// DOBRZE is set before the message appears, so code that looks only at the variable learns of the
// failure too.
void TU_BLAD(const std::string& text, int lp) {
  eval::varSet("DOBRZE", Value(false));
  data::alert(text + " w poz. nr " + text::padLeft(std::to_string(lp), 4), {"     Naciśnij ENTER.     "_cp});
}

// ---------------------------------------------------------------------------
// Parsing.

namespace {

// strchr also finds the terminating zero, hence the separate test for '\0'. Relation signs are not
// delimiters: "A>B" is one word here, and conditions need splitArgument to cut them.
bool isDelimiter(char c) { return c != '\0' && std::strchr("+-/*() ,", c) != nullptr; }

// The next word of the text, taken off it.
std::string nextWord(std::string& t) {
  // A delimiter is a word by itself: "A+10" gives "A", "+" and "10" in three calls. Leading blanks
  // go first, so an empty result means that the text is used up.
  t = text::ltrim(t);
  if (t.empty()) return {};
  std::size_t n = 1;
  if (!isDelimiter(t[0]))
    while (n < t.size() && !isDelimiter(t[n])) ++n;
  std::string w = t.substr(0, n);
  t.erase(0, n);
  return w;
}

// The relation beginning at position i ("" when none); the longest one wins.
std::string relationAt(std::string_view t, std::size_t i) {
  // Two-character relations are tried first, otherwise ">=" would be read as ">" with a "=" left
  // over. The position must not lie beyond the end of the text, or substr throws.
  for (std::string_view r : {">=", "<=", "<>", "==", "!="})
    if (t.substr(i, 2) == r) return std::string(r);
  if (i < t.size() && (t[i] == '>' || t[i] == '<' || t[i] == '#')) return std::string(1, t[i]);
  return {};
}

// The blank or text start required before DO keeps the end of a name from matching, as in "SALDO
// 5".
bool doAt(std::string_view t, std::size_t i) { return t.substr(i, 3) == "DO " && (i == 0 || t[i - 1] == ' '); }

// The argument splitter: the text of the next argument of a function, taken
// off the text.
std::string splitArgument(std::string& t, bool relationMode) {
  // Separators, brackets, DO and, in relation mode, relations come back as pieces of their own.
  // From "MIN(A,B),C)" successive calls take "MIN(A,B)", ",", "C" and ")".
  t = text::ltrim(t);
  if (t.empty()) return {};
  auto take = [&](std::size_t n) {
    std::string piece = text::rtrim(t.substr(0, n));
    t.erase(0, n);
    return piece;
  };
  if (t[0] == ',' || t[0] == ')') return take(1);
  if (doAt(t, 0)) {
    t.erase(0, 2);
    return "DO";
  }
  if (relationMode) {
    std::string r = relationAt(t, 0);
    if (!r.empty()) return take(r.size());
  }
  // Separators at the front were taken above, so at least one character is consumed here and the
  // callers' loops always advance. Commas inside inner brackets belong to the inner function. A
  // ")" at depth 0 closes the enclosing one and is left for the next call.
  int depth = 0;
  std::size_t i = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) break;
      --depth;
    } else if (depth == 0) {
      if (c == ',' || doAt(t, i)) break;
      if (relationMode && !relationAt(t, i).empty()) break;
    }
  }
  return take(i);
}

// Recursive descent over a text that shrinks as it is read: parse hands a function's text to
// condition or arguments, and these cut out pieces and parse each nested one in turn. Most
// construction errors are let through into the arrays for Checker to report.
class Parser {
 public:
  Parser(const SymbolTable& symbols, int lp) : symbols_(symbols), lp_(lp) {}

  // False after an undefined word (its message shown).
  bool parse(std::string text, std::vector<Value>& out) {
    for (;;) {
      std::string word = nextWord(text);
      if (word.empty()) return true;
      // Function names are tested before symbols, so a row whose symbol equals a function name
      // cannot be referred to by it.
      if (word == kThreeArgumentFunction || functionIndex(word) >= 0) {
        std::vector<Value> f{Value(word)};
        std::string open = nextWord(text);
        if (open != "(") {
          // Without "(" the following word is still kept, since Checker chooses its message by
          // whether that item is a text or an array.
          if (!open.empty()) f.push_back(symbols_.known(open, lp_) ? Value::array({Value(open)}) : Value(open));
          out.push_back(Value::array(std::move(f)));
          continue;
        }
        f.emplace_back(open);
        // The text is passed by reference, so this loop goes on right after the function's closing
        // bracket.
        bool ok = word == kThreeArgumentFunction ? condition(text, f) : arguments(text, f, false);
        if (!ok) return false;
        out.push_back(Value::array(std::move(f)));
      } else if (isOperator(word) || word == "(" || word == ")") {
        out.emplace_back(word);
      } else if (symbols_.known(word, lp_)) {
        // The array of one marks the word as a symbol, which tells it apart from a number in the
        // same list.
        out.push_back(Value::array({Value(word)}));
      } else if (word == "DO" || word == "," || isRelation(word)) {
        continue;
      } else if (std::count(word.begin(), word.end(), '.') <= 1) {
        // Numbers such as "12.5" and unknown names both pass as plain texts; whether they are
        // acceptable depends on their place, which Checker knows.
        out.emplace_back(word);
      } else {
        TU_BLAD(" Niezdefiniowany ciąg "_cp + word, lp_);
        return false;
      }
    }
  }

 private:
  // Even a one-word argument becomes a list, so "0201" is stored as {"0201"}.
  bool sub(const std::string& piece, std::vector<Value>& f) {
    std::vector<Value> items;
    if (!parse(piece, items)) return false;
    f.push_back(Value::array(std::move(items)));
    return true;
  }

  // The arguments up to the function's ")": WARUNEK's after its condition
  // (`afterCondition`), or an account or computing function's.
  bool arguments(std::string& text, std::vector<Value>& f, bool afterCondition) {
    for (;;) {
      std::string piece = splitArgument(text, false);
      // The text ended before ")". That is not refused here: the missing item makes Checker fail.
      if (piece.empty()) return true;
      // One-character words differ by function: MIN(1,0) stores {"1"} and {"0"}, while the
      // arguments after a WARUNEK condition stay the plain texts "1" and "0". Checker's argument
      // accepts both.
      bool nested = afterCondition ? piece.size() > 1 && piece != "DO"
                                   : (piece.size() > 1 && piece != "DO") ||
                                         (piece.size() == 1 && !std::strchr("(),+-*/<>=", piece[0]));
      if (nested) {
        if (!sub(piece, f)) return false;
      } else if (!isOperator(piece) && !(afterCondition && piece == "DO")) {
        f.emplace_back(piece);
      }
      if (piece == ")") return true;
    }
  }

  // WARUNEK: the condition read piece by piece in relation mode up to its ",",
  // then the other arguments.
  bool condition(std::string& text, std::vector<Value>& f) {
    // For "A>=10,1,0)" the condition becomes {{A}}, ">=", {"10"}, where the inner {A} is the
    // symbol. The whole function then has eight items, the condition at index 2 and ")" at index
    // 7, as Checker expects.
    std::vector<Value> cond;
    std::string piece;
    for (;;) {
      piece = splitArgument(text, true);
      if (piece.empty() || piece == "," || piece == ")") break;
      // .T. and .F. have to be caught here, because parse would refuse a word with two dots as
      // undefined.
      if (isRelation(piece) || piece == ".T." || piece == ".F.") {
        cond.emplace_back(piece);
      } else {
        std::vector<Value> items;
        if (!parse(piece, items)) return false;
        cond.push_back(Value::array(std::move(items)));
      }
    }
    f.push_back(Value::array(std::move(cond)));
    // A condition closed without further arguments keeps its ")", so Checker finds it where a ","
    // is due.
    if (piece == ")") {
      f.emplace_back(piece);
      return true;
    }
    if (piece != ",") return true;
    f.emplace_back(piece);
    return arguments(text, f, true);
  }

  const SymbolTable& symbols_;
  int lp_;
};

// "()" anywhere but right after DATA, GODZ or ROKMC.
bool emptyParentheses(const std::string& t) {
  // Only the two brackets side by side are looked for. Blanks between the name and "(" are
  // allowed, so "DATA ()" passes.
  for (std::size_t at = t.find("()"); at != std::string::npos; at = t.find("()", at + 1)) {
    std::string before = text::rtrim(t.substr(0, at));
    bool allowed = false;
    for (std::string_view f : {"DATA", "GODZ", "ROKMC"})
      allowed |= before.size() >= f.size() && before.compare(before.size() - f.size(), f.size(), f) == 0;
    if (!allowed) return true;
  }
  return false;
}

}  // namespace

std::optional<Value> SIEKACZ(const std::string& formula, const SymbolTable& symbols, int lp) {
  // The language tables are in upper case, so the text is raised before any word is compared.
  std::string t = eval::upper(text::trim(formula));
  if (emptyParentheses(t)) {
    TU_BLAD("Brak wyrażenia w nawiasach"_cp, lp);
    return std::nullopt;
  }
  std::vector<Value> out;
  Parser p(symbols, lp);
  // Items collected before the undefined word are thrown away, so no partial formula gets out.
  if (!p.parse(t, out)) return Value::array({});
  return Value::array(std::move(out));
}

// ---------------------------------------------------------------------------
// Checking.

namespace {

// Serves as the neighbour before the first item and after the last; being neither text nor array,
// it makes the neighbour tests work at both ends.
const Value kNone;

// list checks a sequence, element a symbol or function within it, function the fixed places of a
// call, and argument leads back to list for nested expressions. The first failure ends the walk,
// so at most one message appears.
class Checker {
 public:
  Checker(const SymbolTable& symbols, int lp) : symbols_(symbols), lp_(lp) {}

  bool list(const Value& v) {
    // Shapes that are no list, and the empty list left by an undefined word, are refused without a
    // message of their own.
    if (!v.isArray()) return false;
    const std::vector<Value>& a = v.array()->items;
    if (a.empty()) return false;
    // A leading "-" is let through as a sign, as in "-5+2".
    if (a[0].isText() && ((isOperator(a[0].text()) && a[0].text() != "-") || a[0].text() == ")"))
      return fail("Wyrażenie źle skonstruowane"_cp);
    int depth = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const Value& e = a[i];
      const Value& prev = i > 0 ? a[i - 1] : kNone;
      const Value& next = i + 1 < a.size() ? a[i + 1] : kNone;
      if (e.isArray()) {
        // Two symbols or functions side by side lack an operator between them.
        if (next.isArray()) return fail("Wyrażenie źle skonstruowane"_cp);
        if (!element(e)) return false;
        continue;
      }
      if (!e.isText() || e.text().empty()) return false;
      const std::string& t = e.text();
      if (t == "(") {
        ++depth;
        if (next.isText() && isOperator(next.text()) && next.text() != "-") return fail("Błędny znak po \"(\" "_cp);
        if (prev.isText() && !isOperator(prev.text()) && prev.text() != "(")
          return fail("Błędny znak przed \"(\" "_cp);
      } else if (t == ")") {
        // Checked at each ")", not just at the end: "5)+(3" has equal counts but fails at its
        // first bracket.
        if (--depth < 0) return fail("Za mało nawiasów \"(\" "_cp);
        if (!next.isNil() && !(next.isText() && (isOperator(next.text()) || next.text() == ")")))
          return fail("Błędny znak po \")\" "_cp);
      } else if (isOperator(t)) {
        // Two operators never stand together, so a negative factor needs brackets: "5*(-3)"
        // passes, "5*-3" does not.
        if (next.isText() && (next.text() == ")" || isOperator(next.text())))
          return fail("Wyrażenie źle skonstruowane"_cp);
      } else if (!digitsOnly(t)) {
        return fail("Wyrażenie źle skonstruowane-"_cp + t);
      }
    }
    const Value& last = a.back();
    if ((last.isText() && last.text() == "(") || depth != 0) return fail("Nieprawidłowa ilość nawiasów"_cp);
    if (last.isText() && isOperator(last.text())) return fail("Wyrażenie źle skonstruowane-błędny ostatni znak"_cp);
    return true;
  }

 private:
  bool fail(const std::string& text) {
    TU_BLAD(text, lp_);
    return false;
  }

  // A list element: a symbol or a function.
  bool element(const Value& e) {
    const std::vector<Value>& items = e.array()->items;
    if (items.empty() || !items[0].isText()) return false;
    const std::string& head = items[0].text();
    if (items.size() == 1) {
      if (functionIndex(head) >= 0 || head == kThreeArgumentFunction) return fail("Brak \"(\" ");
      // Known symbols are looked up again, since a list restored from its stored form may meet a
      // different table than the one it was parsed with.
      if (!symbols_.known(head, lp_)) return fail("Wyrażenie źle skonstruowane-"_cp + head);
      return true;
    }
    if (functionIndex(head) < 0 && head != kThreeArgumentFunction) return fail("Wyrażenie źle skonstruowane"_cp);
    return function(items);
  }

  bool argument(const Value& arg) {
    if (arg.isText()) return !arg.text().empty();
    if (!arg.isArray()) return false;
    const std::vector<Value>& a = arg.array()->items;
    if (a.empty()) return fail("Wyrażenie źle skonstruowane"_cp);
    // A lone word is taken almost as it stands, because it may be an account's text and not a
    // number; two or more dots are refused.
    if (a.size() == 1 && a[0].isText()) {
      const std::string& t = a[0].text();
      if (std::count(t.begin(), t.end(), '.') >= 2 && t[0] != '-' && !isOperator(t))
        return fail("Brak symbolu lub wyrażenie źle skonstruowane-"_cp + t);
      return true;
    }
    return list(arg);
  }

  // Every place has a fixed index: name 0, "(" 1, arguments 2, 4 and 6, separators 3 and 5, and
  // ")" after the last argument. The helper `is` tests the length first, so a short list is
  // answered with false.
  bool function(const std::vector<Value>& f) {
    const std::string& name = f[0].text();
    auto has = [&](std::size_t i) { return i < f.size(); };
    auto is = [&](std::size_t i, std::string_view s) { return has(i) && f[i].isText() && f[i].text() == s; };
    if (!is(1, "(")) return fail(has(1) && f[1].isArray() ? "Brak nawiasu" : "Brak \"(\" ");
    if (name == kThreeArgumentFunction) {
      if (!has(2)) return fail("Wyrażenie niekompletne-"_cp + name);
      // Only the operand lists are checked here; relations and .T. or .F. are texts and are passed
      // over.
      if (f[2].isArray())
        for (const Value& part : f[2].array()->items)
          if (part.isArray() && !argument(part)) return false;
      if (!is(3, ",")) return fail("Spodziewano się \")\" lub  \",\" "_cp);
      const std::string missing = "Wyrażenie niekompletne-brak 2-go arg. funkcji lub niepotrz. \",\" "_cp;
      if (!has(4) || is(4, ")") || is(4, ",")) return fail(missing);
      if (!argument(f[4])) return false;
      if (!has(5)) return fail("Brak \")\" ");
      // The third argument is optional: WARUNEK(A>0,5) ends here.
      if (is(5, ")")) return true;
      if (!is(5, ",")) return fail("Spodziewano się \")\" lub  frazy\"DO\" "_cp);
      if (!has(6) || is(6, ")") || is(6, ",")) return fail(missing);
      if (!argument(f[6])) return false;
      if (!has(7)) return fail("Brak \")\" ");
      if (!is(7, ")")) return fail("Niedopasowanie nawiasów - \")\" "_cp);
      return true;
    }
    // MIN and MAX take exactly two arguments: MIN(A) fails at index 3 and MIN(A,B,C) at index 5.
    // The other functions may have one to three, and the text functions also none.
    const bool minMax = name == "MIN" || name == "MAX";
    if (!has(2)) return fail("Wyrażenie niekompletne"_cp);
    if (is(2, ")")) return isTextFunction(name) ? true : fail("Wyrażenie niekompletne"_cp);
    if (!argument(f[2])) return false;
    if (!has(3)) return fail("Wyrażenie niekompletne"_cp);
    if (is(3, ")")) return minMax ? fail("Spodziewano się drugiego parametru"_cp) : true;
    if (!is(3, ",") && !is(3, "DO"))
      return fail(minMax ? "Spodziewano się \")\" lub frazy \" DO \" "_cp : std::string("Brak \")\" "));
    if (!has(4) || is(4, ")")) return fail("Brak \")\" ");
    if (!argument(f[4])) return false;
    if (!has(5)) return fail("Wyrażenie niekompletne"_cp);
    if (is(5, ")")) return true;
    if (minMax || (!is(5, ",") && !is(5, "DO"))) return fail("Brak \")\" ");
    if (!has(6)) return fail("Wyrażenie niekompletne"_cp);
    if (!argument(f[6])) return false;
    if (!is(7, ")")) return fail("Brak \")\" ");
    return true;
  }

  const SymbolTable& symbols_;
  int lp_;
};

}  // namespace

bool TABELA_OK(const Value& parsed, const SymbolTable& symbols, int lp) { return Checker(symbols, lp).list(parsed); }

std::optional<Value> parseAndCheck(const std::string& formula, const SymbolTable& symbols, int lp) {
  std::optional<Value> parsed = SIEKACZ(formula, symbols, lp);
  // A blank formula ends here as well, with an empty list and no message.
  if (!parsed || !parsed->isArray() || parsed->array()->items.empty()) return std::nullopt;
  if (!TABELA_OK(*parsed, symbols, lp)) return std::nullopt;
  return parsed;
}

// ---------------------------------------------------------------------------
// Text and stored forms.

namespace {
void join(const Value& v, std::string& out) {
  if (v.isText()) {
    // DO gets its blanks back because the parser recognises it only between them; "5DO2" would be
    // read as one word. Brackets and commas are items themselves and need nothing added.
    out += v.text() == "DO" ? " DO " : v.text();
  } else if (v.isArray()) {
    for (const Value& e : v.array()->items) join(e, out);
  }
}
}  // namespace

std::string TABLAN(const Value& parsed, int width) {
  std::string out;
  join(parsed, out);
  // The width only pads; a longer formula is returned whole.
  if (width > 0 && static_cast<int>(out.size()) < width) out = text::padRight(out, width);
  return out;
}

std::string storedForm(const Value& parsed) { return eval::A2S(parsed); }

std::optional<Value> fromStoredForm(std::string_view stored) {
  // Only the outer shape is tested; whether the restored list is a valid formula is for TABELA_OK
  // to say.
  Value v = eval::S2A(text::trim(stored));
  if (!v.isArray()) return std::nullopt;
  return v;
}

}  // namespace zux::repgen
