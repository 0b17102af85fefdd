#pragma once
// Run-time evaluation: expression texts compiled once and evaluated many times,
// functions and global variables by name, the data provider through which the
// table engine answers field references, and the procedure stack.
//
// The interfaces below are what the table engine, the console layer and every
// subsystem code against; keep them stable.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/eval/error.hpp"
#include "platform/eval/value.hpp"

namespace zux::eval {

// ---------------------------------------------------------------------------
// Session settings that change how values are formatted and compared.
struct Settings {
  std::string dateFormat = "yy.mm.dd";  // DTOC/CTOD; letters y, m, d
  int epoch = 1940;                     // two-digit years below 40 are the 2000s
  bool exact = false;                   // SET EXACT: off, text `=` compares up to the right operand's length
  int decimals = 2;                     // SET DECIMALS for results of division and the like
};
Settings& settings();

// The order of text comparisons (< <= > >=, and = and == where texts differ): a weight
// per byte, so that expressions compare texts as the table engine orders index keys.
// Null (the default): byte order. Installed once at start-up by the table engine.
void setCollation(const uint8_t* weights);

// ---------------------------------------------------------------------------
// A field's value as the data provider holds it, shown without a Value made of it
// (index keys read every field of every record). Only the members of its type
// are set: the text's bytes for a text, the number with the width and decimals
// fieldGet would give it, the date, the logical.
struct FieldView {
  Type type = Type::Nil;
  int16_t width, decimals;
  double number;
  Date date;
  bool logical;
  // Valid only until anything else is asked of the provider or runs.
  std::string_view text;
  Value value() const;  // what fieldGet gives
  // Shows `v` (for a provider that holds values); false for a type not shown.
  bool show(const Value& v) {
    type = v.type();
    switch (type) {
      case Type::Text: text = v.text(); return true;
      case Type::Number:
        number = v.number();
        width = static_cast<int16_t>(v.width());
        decimals = static_cast<int16_t>(v.decimals());
        return true;
      case Type::Date: date = v.date(); return true;
      case Type::Logical: logical = v.logical(); return true;
      default: return false;
    }
  }
};

struct RecordField;

// The record at hand in the current area, for a provider that keeps its records
// as an xBase table keeps them: the record's bytes (the deleted flag first), its
// fields, the area and the area's layout stamp. Index keys of the usual forms
// (fields joined, DTOS, STR of a whole number, LEFT, SUBSTR, UPPER ...) are then
// written straight from the bytes. Valid only until anything else runs.
struct RecordAtHand {
  const char* bytes = nullptr;
  const std::vector<RecordField>* fields = nullptr;
  int area = 0;
  uint64_t stamp = 0;
};

// The table engine plugs in here so that expressions reach fields.
class DataProvider {
 public:
  virtual ~DataProvider() = default;
  virtual int currentArea() = 0;                  // 0 when none is selected
  virtual void selectArea(int area) = 0;          // for ALIAS->(expression)
  virtual int areaOf(std::string_view alias) = 0;  // 0 when no area has this alias
  virtual int fieldPos(int area, std::string_view name) = 0;  // 1-based; 0 when absent
  virtual Value fieldGet(int area, int pos) = 0;   // numbers carry the field's width and decimals
  // The same value shown in `out` (a text pointing into the provider's record);
  // false when the provider cannot show it so, and fieldGet gives it.
  virtual bool fieldView(int /*area*/, int /*pos*/, FieldView& /*out*/) { return false; }
  virtual void fieldPut(int area, int pos, const Value& v) = 0;
  // Changes whenever the table in the area changes (opened, closed, another table),
  // so that compiled field look-ups may be cached by (area, stamp).
  virtual uint64_t layoutStamp(int area) = 0;
  // The current area's record as its bytes; false when the provider keeps none so
  // (or no table is open there), and the fields are read one by one.
  virtual bool recordAtHand(RecordAtHand& /*out*/) { return false; }
};
void setDataProvider(DataProvider* p);  // null: no fields, every name is a variable
DataProvider* dataProvider();

// ---------------------------------------------------------------------------
// Compiling and evaluating.
enum class Mode {
  Full,        // texts the program itself builds
  Restricted,  // texts from files or users: fields, variables, operators and pure functions only
};

struct CompileOptions {
  Mode mode = Mode::Full;
  // Names bound to values ahead of fields and variables: a value typed by a user is
  // handed in here, never pasted into the text.
  std::vector<std::pair<std::string, Value>> params;
};

// Room a caller keeps for texts written one after another (an index key for each
// record): it grows to the longest and each text is written over the one before.
class TextBuffer {
 public:
  // Room for n more characters at the end, which the caller writes.
  char* room(std::size_t n) {
    if (n <= store_.size() - size_) {
      char* p = store_.data() + size_;
      size_ += n;
      return p;
    }
    return grow(n);
  }
  void clear() { size_ = 0; }
  // Drops what was written after the first n characters.
  void truncate(std::size_t n) { size_ = n < size_ ? n : size_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {store_.data(), size_}; }

 private:
  char* grow(std::size_t n);
  std::string store_;
  std::size_t size_ = 0;
};

class Expr {
 public:
  virtual ~Expr() = default;
  virtual Value eval() const = 0;
  // The value eval() gives, for a text evaluated over and over (an index key):
  // a text is written into `out` in place of what it held and true comes back;
  // a value of another type is put in `other` and false comes back. Errors are
  // raised as eval() raises them.
  virtual bool evalText(TextBuffer& out, Value& other) const;
  virtual const std::string& text() const = 0;
};
using ExprPtr = std::shared_ptr<const Expr>;

// Throws RuntimeError (EG_SYNTAX, naming the position and the text) on a malformed text.
ExprPtr compile(std::string_view text, const CompileOptions& opt = {});
// Compiles and evaluates once.
Value evaluate(std::string_view text, const CompileOptions& opt = {});
// A block of the text: "{|a,b| ...}" as written, any other text as a block without parameters.
BlockPtr compileBlock(std::string_view text, const CompileOptions& opt = {});
// Evaluates a value that may be a block (called with the arguments) or a plain value.
Value evalValue(const Value& v, Args args = {});
// TYPE(): the type letter of the text's value; "U" when it cannot be evaluated,
// "UE" on a syntax error. Never throws.
std::string typeOf(std::string_view text);

// A block made of a C++ function.
BlockPtr makeBlock(std::function<Value(Args&)> fn);

// Runs fn; a runtime error inside becomes the result (the error object as a value)
// and *failed is set.
Value guarded(const std::function<Value()>& fn, bool* failed = nullptr);

// True while the calling thread runs inside guarded().
bool inGuarded();

// The runtime error handler installed at start-up. A place that raises an error
// allowing a substitute value (division by zero) or a default action (an open of a
// table another program holds, an append lock, a printer) asks it there, before
// raising, and does what the answer says: try again, fail the operation quietly,
// or take the substitute value as the result. Raise (also without a handler, and
// always inside guarded()) leaves the error to be raised.
enum class Verdict { Raise, Retry, Fail, Substitute };
struct Answer {
  Verdict verdict = Verdict::Raise;
  Value value;  // the substitute
};
using ErrorHandler = std::function<Answer(const ErrorPtr&)>;
void setErrorHandler(ErrorHandler h);
Answer askHandler(const ErrorPtr& e);

// ---------------------------------------------------------------------------
// Functions by name. Every function of the system registers itself under its name.
using NativeFn = std::function<Value(Args&)>;
enum FnFlags : unsigned {
  FnNone = 0,
  FnPure = 1,  // no side effects: callable from restricted texts
};
// An empty function unregisters the name.
void registerFunction(std::string_view name, NativeFn fn, unsigned flags = FnNone);

// One row of a registration table: a library lists its functions as rows and
// registers them with one call.
//
//   constexpr FnRow kRows[] = {
//       {"SSS", [](Args& a) { return Value(SSS(a[0].number())); }, FnPure},
//       {"LOCKREC", typed<&LOCKREC>},  // platform/eval/typed.hpp
//   };
//   registerFunctions(kRows);
//
// The name is a literal (it is kept, not copied). A typed adapter receives the
// name it is called by, for the procedure stack and the argument errors.
struct FnRow {
  using Plain = Value (*)(Args&);
  using Named = Value (*)(Args&, const char* name);
  constexpr FnRow(const char* n, Plain f, unsigned fl = FnNone) : name(n), plain(f), flags(fl) {}
  constexpr FnRow(const char* n, Named f, unsigned fl = FnNone) : name(n), named(f), flags(fl) {}
  const char* name;
  Plain plain = nullptr;
  Named named = nullptr;
  unsigned flags = FnNone;
};
void registerFunctions(std::span<const FnRow> rows);
bool functionExists(std::string_view name);
// Unknown name: RuntimeError EG_NOFUNC.
Value callFunction(std::string_view name, Args& args);

// ---------------------------------------------------------------------------
// Global variables by name (case-insensitive). Public variables belong to the
// process and are shared by its threads (each read and write under the table's
// lock); private variables belong to the thread that declares them.
bool varExists(std::string_view name);
Value varGet(std::string_view name);  // EG_NOVAR when it does not exist
// A copy of the visible variable's value, or nullopt when none; what C++ reads.
std::optional<Value> varValue(std::string_view name);
// The storage of the visible variable, or null. Valid until the variable is
// released; a public one may be changed meanwhile by another thread, so C++ reads
// through varValue and writes through varSet.
Value* varRef(std::string_view name);
// Assigns the visible variable; creates a public one when none exists.
void varSet(std::string_view name, Value v);
// Declares a public variable (kept when it already exists, otherwise .F. or `init`).
void publicVar(std::string_view name, Value init = Value(false));
void releaseVar(std::string_view name);
// Releases every variable (the publics of the process and this thread's privates).
void clearVariables();

// Private variables live while the scope lives and are visible to everything it
// calls; they hide variables of the same name until then.
class PrivateScope {
 public:
  PrivateScope();
  ~PrivateScope();
  PrivateScope(const PrivateScope&) = delete;
  PrivateScope& operator=(const PrivateScope&) = delete;
  void declare(std::string_view name, Value init = Value());

 private:
  std::size_t mark_;
};

// Names of the variables visible now that match the mask ("*" any run, case-insensitive).
std::vector<std::string> varNames(std::string_view mask = "*");
// The .mem file: save every variable whose name matches the mask; restore adds
// and replaces. Both return false (with the error in *err when given) on failure.
bool saveMem(const std::string& path, std::string_view mask, std::string* err = nullptr);
bool restoreMem(const std::string& path, std::string* err = nullptr);
// The variables of a .mem file as it holds them, in file order (names as written),
// without touching any variable; nullopt (with the error) when missing or damaged.
struct MemEntry {
  std::string name;
  Value value;
};
std::optional<std::vector<MemEntry>> readMemFile(const std::string& path, std::string* err = nullptr);
// Writes the entries as a .mem file, aside and renamed into place.
bool writeMemFile(const std::string& path, const std::vector<MemEntry>& entries, std::string* err = nullptr);

// ---------------------------------------------------------------------------
// The typed text form of values: "A3 N1 5C2 ABLT" is {5, "AB", .T.}. The block, when
// given, is evaluated (without arguments) before each value. S2A gives NIL for a
// malformed text. Registered as A2S, S2A, A2F (handle, value, block), F2A (handle,
// @value, block), WRITEARRAY (file, value) and READARRAY (file, @value); a handle is the
// operating system's file descriptor.
std::string A2S(const Value& v, const BlockPtr& block = nullptr);
Value S2A(std::string_view text, const BlockPtr& block = nullptr);
bool WRITEARRAY(const std::string& path, const Value& v);
bool READARRAY(const std::string& path, Value& v);  // false (v unchanged) when unreadable

// ---------------------------------------------------------------------------
// The procedure stack: names of the system functions being run, innermost first.
class ProcFrame {
 public:
  explicit ProcFrame(const char* name, int line = 0);
  ~ProcFrame();
  ProcFrame(const ProcFrame&) = delete;
  ProcFrame& operator=(const ProcFrame&) = delete;
  void line(int l);
};
std::vector<ProcEntry> procStack();

// Enters the procedure stack for the rest of the scope, with the line where it
// stands: ZUX_PROCEDURE("MENUAD"); at the top of a procedure of the module.
#define ZUX_PROCEDURE(name) ::zux::eval::ProcFrame zuxProcedure_((name), __LINE__)

}  // namespace zux::eval
