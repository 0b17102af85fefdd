/*
 * Holds a text and a compiled block for each macro key and binds the keys to blocks that type the
 * result. READTKLAW restores the DEFMEM variables from the file, gathers them into TKLAWSTRING and
 * has CMPTKLAW fill TKLAWBLOCK. The blocks of macroBindings look their macro up when the key is
 * pressed, so new definitions work without binding the keys again. CZYT_DEF_KLAW binds what
 * TKLAWEVAL holds, so that list has to be filled first. DEFF edits copies of the texts, then
 * compiles and saves them.
 */
#include "session/macros.hpp"

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "session/datasets.hpp"
#include "session/files.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"

namespace zux::session {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace {

constexpr int kFirst = 2, kLast = 12;
constexpr std::size_t kShown = 70;

std::string memName(int n) { return "DEFMEM" + std::to_string(n); }

// The list variables of the macros: 12 elements, element n for key Fn.
std::vector<Value> list(const char* name) {
  // The result has exactly 12 elements whatever the variable holds: missing ones are nil, surplus
  // ones are cut, so index n - 1 is valid for every key. It is a new vector, so a change counts
  // only after setList.
  std::vector<Value> items(kLast);
  if (auto v = eval::varValue(name); v && v->isArray())
    for (std::size_t i = 0; i < items.size() && i < v->array()->items.size(); ++i) items[i] = v->array()->items[i];
  return items;
}
void setList(const char* name, std::vector<Value> items) { eval::varSet(name, Value::array(std::move(items))); }

std::string macroText(int n) {
  const Value v = list("TKLAWSTRING")[std::size_t(n - 1)];
  return v.isText() ? v.text() : std::string();
}

// A missing or blank name means the module's default file.
std::string fileOr(const std::optional<std::string>& file) { return file && !text::trim(*file).empty() ? *file : PATHDEF(); }

}  // namespace

void READTKLAW(std::optional<std::string> file) {
  const std::string name = fileOr(file);
  for (int n = kFirst; n <= kLast; ++n) eval::publicVar(memName(n), Value(""));
  // Emptied before the file is read, so a key the file does not define ends up blank instead of
  // keeping an earlier definition.
  for (int n = kFirst; n <= kLast; ++n) eval::varSet(memName(n), Value(""));
  // With an error code the existence test does not throw: a path that cannot be examined counts as
  // no file.
  std::error_code ec;
  // A damaged file may have set some of them before it failed: they are kept.
  if (std::filesystem::exists(hostPath(name), ec)) eval::restoreMem(hostPath(name));
  std::vector<Value> texts(kLast);
  for (int n = kFirst; n <= kLast; ++n) {
    auto v = eval::varValue(memName(n));
    // Anything but text, whatever the file held, becomes an empty macro.
    texts[std::size_t(n - 1)] = Value(v && v->isText() ? v->text() : std::string());
  }
  setList("TKLAWSTRING", std::move(texts));
  // Comes after setList, because CMPTKLAW takes each text from TKLAWSTRING.
  for (int n = kFirst; n <= kLast; ++n) CMPTKLAW(n);
}

bool SAVETKLAW(std::optional<std::string> file) {
  // VARSAVE picks variables by a name mask, so the texts are first copied from the list into
  // DEFMEM2..DEFMEM12.
  for (int n = kFirst; n <= kLast; ++n) {
    eval::publicVar(memName(n), Value(""));
    eval::varSet(memName(n), Value(macroText(n)));
  }
  return VARSAVE(fileOr(file), "defmem*");
}

void CMPTKLAW(int n) {
  // Keeps the index n - 1 inside the list when the number comes from a caller of the registered
  // function.
  if (n < kFirst || n > kLast) return;
  const std::string text = text::trim(macroText(n));
  eval::BlockPtr block;
  if (text.empty()) {
    // An empty macro still gets a block; it returns empty text, which the key binding does not
    // type.
    block = eval::makeBlock([](Args&) { return Value(""); });
  } else if (text.front() == '{' && text.back() == '}') {
    eval::CompileOptions restricted;
    restricted.mode = eval::Mode::Restricted;
    try {
      block = eval::compileBlock(text, restricted);
    } catch (const eval::RuntimeError&) {
      // Braces around something that does not compile are no error for the user: the text falls
      // through to the plain case and is typed as written.
      block = nullptr;
    }
  }
  // Plain text: typed as it reads when the key is pressed.
  if (!block) block = eval::makeBlock([n](Args&) { return Value(macroText(n)); });
  // Only element n - 1 is replaced: F5 changes index 4 and the other keys keep their blocks.
  std::vector<Value> blocks = list("TKLAWBLOCK");
  blocks[std::size_t(n - 1)] = Value(block);
  setList("TKLAWBLOCK", std::move(blocks));
}

Value macroBindings() {
  std::vector<Value> bindings(kLast);
  for (int n = kFirst; n <= kLast; ++n)
    bindings[std::size_t(n - 1)] = Value(eval::makeBlock([n](Args&) {
      const Value block = list("TKLAWBLOCK")[std::size_t(n - 1)];
      bool failed = false;
      // A block that fails at run time types nothing; the failure ends here and does not reach the
      // screen that was waiting for a key.
      const Value text = eval::guarded([&block] { return eval::evalValue(block); }, &failed);
      if (!failed && text.isText() && !text.text().empty()) con::keyboard(text.text());
      return Value();
    }));
  return Value::array(std::move(bindings));
}

void CZYT_DEF_KLAW() {
  const std::vector<Value> bindings = list("TKLAWEVAL");
  for (int n = kFirst; n <= kLast; ++n) con::setKey(con::fKey(n), bindings[std::size_t(n - 1)]);
}

void ZER_DEF_KLAW() {
  for (int n = kFirst; n <= kLast; ++n) con::setKey(con::fKey(n), Value());
}

MacroKeysAside::MacroKeysAside() {
  const std::vector<Value> bindings = list("TKLAWEVAL");
  for (int n = kFirst; n <= kLast; ++n) {
    const Value bound = con::getKey(con::fKey(n));
    const Value& macro = bindings[std::size_t(n - 1)];
    // The test is for the same block object, not for equal behaviour. A key the caller bound to a
    // block of its own is therefore not taken, and TKLAWEVAL must still hold the blocks that were
    // bound.
    if (bound.isBlock() && macro.isBlock() && bound.block() == macro.block()) {
      taken_.emplace_back(n, bound);
      con::setKey(con::fKey(n), Value());
    }
  }
}

MacroKeysAside::~MacroKeysAside() {
  // What the screen bound in between is its own to undo; a key it left free
  // gets its macro back.
  for (const auto& [n, bound] : taken_)
    if (con::getKey(con::fKey(n)).isNil()) con::setKey(con::fKey(n), bound);
}

void DEFF() {
  // The form edits copies: only a confirmation takes them.
  auto copies = std::make_shared<std::vector<std::string>>(kLast + 1);
  std::vector<Value> fields;
  for (int n = kFirst; n <= kLast; ++n) {
    (*copies)[std::size_t(n)] = text::padRight(macroText(n), kShown);
    // One-digit numbers get a leading blank, giving "tKlawString[ 2]" and "tKlawString[12]", so
    // names and prompts have equal width.
    std::string index = n < 10 ? " " + std::to_string(n) : std::to_string(n);
    std::string prompt = (n < 10 ? " F" : "F") + std::to_string(n) + ": ";
    auto g = ui::ALERTGET(eval::makeBlock([copies, n](Args& a) {
                            if (a[0].isText()) (*copies)[std::size_t(n)] = a[0].text();
                            return Value((*copies)[std::size_t(n)]);
                          }),
                          "tKlawString[" + index + "]", "@S70", nullptr, nullptr, prompt, {}, "_KLAWFUN");
    fields.push_back(g->self());
  }
  ui::AlertRequest q;
  q.text = "Podaj definicje klawiszy funkcyjnych:";
  q.options = Value::array(std::move(fields));
  if (ui::alertBox(q) == 0) return;
  // Starts from the current list, so the unused first element (F1) is carried over unchanged.
  std::vector<Value> texts = list("TKLAWSTRING");
  // Trimming takes off the blanks that padded the text to the width of the field.
  for (int n = kFirst; n <= kLast; ++n) texts[std::size_t(n - 1)] = Value(text::trim((*copies)[std::size_t(n)]));
  setList("TKLAWSTRING", std::move(texts));
  for (int n = kFirst; n <= kLast; ++n) CMPTKLAW(n);
  SAVETKLAW();
}

namespace {

std::optional<std::string> fileArg(Args& a) {
  return a[0].isText() ? std::optional<std::string>(a[0].text()) : std::nullopt;
}

constexpr eval::FnRow kMacroFunctions[] = {
    {"READTKLAW",
     [](Args& a) {
       READTKLAW(fileArg(a));
       return Value();
     }},
    {"SAVETKLAW", [](Args& a) { return Value(SAVETKLAW(fileArg(a))); }},
    {"CMPTKLAW",
     [](Args& a) {
       CMPTKLAW(static_cast<int>(a[0].number()));
       return Value();
     }},
    {"CZYT_DEF_KLAW",
     [](Args&) {
       CZYT_DEF_KLAW();
       return Value();
     }},
    {"ZER_DEF_KLAW",
     [](Args&) {
       ZER_DEF_KLAW();
       return Value();
     }},
    {"DEFF",
     [](Args&) {
       DEFF();
       return Value();
     }},
};

}  // namespace

void registerMacroFunctions() { eval::registerFunctions(kMacroFunctions); }

}  // namespace zux::session
