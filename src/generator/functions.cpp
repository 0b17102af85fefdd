// The generator's functions by name: stored texts, the menu scripts and the
// parts that call the generator reach them so.
#include "generator/bulk.hpp"
#include "generator/compensation.hpp"
#include "generator/editor.hpp"
#include "generator/fileops.hpp"
#include "generator/generator.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"
#include "platform/xbase/area.hpp"

namespace zux::generator {

using eval::Value;

namespace {

// The arguments go on as plain Values, with no defaults filled in here; PK itself has to deal with
// an omitted one.
int pkFn(Value standalone, Value pos, Value row, Value col, Value keys) { return PK(standalone, pos, row, col, keys); }
void pkstartFn(std::optional<bool> withSettings) { PKSTART(withSettings.value_or(false)); }
int menupkFn(std::optional<bool> info, std::optional<int> pos, std::optional<int> row, std::optional<int> col) {
  return MENUPK(info.value_or(false), pos.value_or(0), row.value_or(0), col.value_or(0));
}
// The error parameter is a reference that PKTWORZ fills, so it must stay a variable of the caller.
// Omitted dates become empty dates and an omitted month becomes 1, the current book month. The
// processing date of BatchInput stays null on this path.
bool pktworzFn(std::string text, std::optional<bool> batch, std::string& error, std::optional<eval::Date> from,
               std::optional<eval::Date> to, std::optional<int> month) {
  BatchInput input;
  input.from = from.value_or(eval::Date{});
  input.to = to.value_or(eval::Date{});
  input.monthChoice = month.value_or(1);
  return PKTWORZ(text, batch.value_or(false), error, input);
}
// The result tells Esc from a choice: a new algorithm returns true with an empty name, while Esc
// returns false and leaves the caller's name as it was.
Value wyborFn(std::optional<bool> editKeys, std::string& name) {
  std::optional<std::string> chosen = WYBOR(editKeys.value_or(false));
  if (chosen) name = *chosen;
  return Value(chosen.has_value());
}
// Only a non-empty date in `asked` counts as an answer already given. The date is written back
// afterwards, so a caller passing the same variable again is not asked a second time.
Value autoDataFn(std::string directive, bool& ok, Value& asked, std::optional<int> period) {
  std::optional<eval::Date> date;
  if (asked.isDate() && !asked.date().empty()) date = asked.date();
  eval::Date d = AUTO_DATA(directive, ok, date, period.value_or(0), false);
  if (date) asked = Value(*date);
  return Value(d);
}
bool pkkompFn(std::string input, std::string output, std::string& error, std::optional<bool> append) {
  return PKKOMP(input, output, error, append.value_or(false), false);
}
bool przenumFn(std::string input, std::string output, std::string& error) {
  return PK_PRZENUM(input, output, error, false);
}
// The error text is dropped here; the caller by name learns only whether it worked.
bool dekompFn(std::string input, std::string output) {
  std::string error;
  return PK_DEKOMP(input, output, error, false);
}
// Omitted names are passed on as empty strings.
bool sterkompFn(std::optional<std::string> input, std::optional<std::string> output) {
  return PK_STERKOMP(input.value_or(""), output.value_or(""));
}
bool czypustyFn(std::string file, std::optional<bool> batch) { return CZYPUSTY(file, batch.value_or(false)); }
bool pkkopFn(std::optional<std::string> input, std::optional<std::string> output) {
  return PKKOP(input.value_or(""), output.value_or(""));
}
// The keep test and the automat lines of the areas' current records.
bool przepKoszFn() {
  xbase::Workspace& ws = xbase::workspace();
  // With no table open in the current area the answer is true, and the short circuit keeps
  // PRZEP_KOSZ from being called without a record.
  return !ws.used(ws.current()) || PRZEP_KOSZ(ws.area());
}
// The source is the current work area and the output is found by its alias; when either is not
// open, nothing is done and no failure is reported.
void kosztoweFn(std::string outputAlias, int position) {
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area* out = ws.find(outputAlias);
  if (ws.used(ws.current()) && out) KOSZTOWE(ws.area(), *out, position);
}

// Callers hold these names as text, so renaming an entry breaks them without a compile error.
// Functions whose signature already suits are listed directly; the wrappers above supply defaults
// for omitted arguments or adapt references.
constexpr eval::FnRow kGeneratorFunctions[] = {
    {"PK", eval::typed<&pkFn>},
    {"PKSTART", eval::typed<&pkstartFn>},
    {"MENUPK", eval::typed<&menupkFn>},
    {"PKTWORZ", eval::typed<&pktworzFn>},
    {"WYBOR", eval::typed<&wyborFn>},
    {"AUTO_DATA", eval::typed<&autoDataFn>},
    {"SCATTER", [](eval::Args&) { return SCATTER(); }},
    {"PKKOMP", eval::typed<&pkkompFn>},
    {"PK_PRZENUM", eval::typed<&przenumFn>},
    {"PK_DEKOMP", eval::typed<&dekompFn>},
    {"PK_STERKOMP", eval::typed<&sterkompFn>},
    {"CZYPUSTY", eval::typed<&czypustyFn>},
    {"PKKOP", eval::typed<&pkkopFn>},
    {"PRZEP_KOSZ", eval::typed<&przepKoszFn>},
    {"KOSZTOWE", eval::typed<&kosztoweFn>},
    {"ZBGK", [](eval::Args&) {
       ZBGK();
       return Value();
     }},
    {"PKDEL", [](eval::Args&) {
       PKDEL();
       return Value();
     }},
    {"NIE_TESAME", eval::typed<&NIE_TESAME>},
    {"NAZWA_OK", eval::typed<&NAZWA_OK>},
    {"DL_NAZ", eval::typed<&DL_NAZ>},
};

}  // namespace

// The editor's functions are registered along with these, so one call covers both sets.
void registerGeneratorFunctions() {
  eval::registerFunctions(kGeneratorFunctions);
  registerEditorFunctions();
}

}  // namespace zux::generator
