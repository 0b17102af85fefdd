// The evaluator's view of the data-set service: each adapter turns the dynamic
// arguments into the typed call.
#include "data/catalogue.hpp"
#include "platform/eval/eval.hpp"
#include "session/datasets.hpp"
#include "session/datasets_year.hpp"

namespace zux::session {

using eval::Args;
using eval::Value;

namespace {

// An argument of another type becomes empty text instead of an error; the adapters below pass it
// on as such.
std::string textArg(const Args& a, std::size_t i) { return a[i].isText() ? a[i].text() : std::string(); }
// Fractions are cut off, so 2.9 becomes 2, and anything that is not a number becomes 0.
int intArg(const Args& a, std::size_t i) { return a[i].isNumber() ? int(a[i].number()) : 0; }

// The order path, number, name, code is what the evaluator's side relies on, as the array carries
// no field names.
Value classValue(const ClassInfo& c) {
  return Value::array({Value(c.path), Value(c.number), Value(c.name), Value(c.code)});
}

Value textList(const std::vector<std::string>& v) {
  // Each string is turned into a Value by the range constructor, so an empty list gives an empty
  // array and not nil.
  std::vector<Value> items(v.begin(), v.end());
  return Value::array(std::move(items));
}

Value choicesValue(const std::vector<SetChoice>& v) {
  std::vector<Value> out;
  // One row for each choice, in the order branch code, branch number, set name, set number. The
  // rows keep the order of the list.
  for (const auto& c : v) out.push_back(Value::array({Value(c.group), Value(c.groupNumber), Value(c.setName), Value(c.set)}));
  return Value::array(std::move(out));
}

// A filter given as a block gets the branch or set number and answers true to keep it.
BranchFilter branchFilterOf(const Value& v) {
  // Anything but a block gives an empty filter, which the choice code takes as "keep everything".
  if (!v.isBlock()) return nullptr;
  // The block is captured by value, so the filter does not depend on the argument list it came
  // from.
  return [v](const BranchRec& b) { return eval::evalValue(v, Args{Value(b.number)}).logical(); };
}
SetFilter setFilterOf(const Value& v) {
  // The same rule holds for sets: no block means no restriction, and a block sees the set number
  // alone, not the record.
  if (!v.isBlock()) return nullptr;
  return [v](const SetRec& s) { return eval::evalValue(v, Args{Value(s.number)}).logical(); };
}

// `found` by reference.
Value withFound(Args& a, std::size_t i, bool found, Value result) {
  // Only an argument passed by reference can receive the flag. For a plain value the flag is
  // dropped and the result is returned just the same.
  if (a.byRef(i)) a.set(i, Value(found));
  return result;
}

}  // namespace

// Each row ties an evaluator name to an adapter that captures nothing. FnPure stands on the rows
// that work on their texts alone; those that look at the disk, the tables or the session go
// without it.
constexpr eval::FnRow kDataSetFunctions[] = {
    {"SETDRVRGET",
     [](Args& a) {
       // The third argument is read loosely: nil and false give false, and any other value gives
       // true, even the number 0 or an empty text.
       return Value(SETDRVRGET(textArg(a, 0), a[1].logical(), !a[2].isNil() && !(a[2].isLogical() && !a[2].logical()),
                               branchFilterOf(a[3]), setFilterOf(a[4])));
     }},
    {"SETDRVRREAD",
     [](Args& a) {
       // The descriptor is converted to its typed form, changed by the call and converted back, so
       // the caller's own value stays as it was until the write below.
       Descriptor d = descriptorFrom(a[0]);
       bool ok = SETDRVRREAD(d, intArg(a, 1), intArg(a, 2), textArg(a, 3), branchFilterOf(a[4]), setFilterOf(a[5]));
       // The caller's descriptor is replaced only after success. After a failure it keeps its old
       // contents even if d was partly filled.
       if (ok && a.byRef(0)) a.set(0, descriptorValue(d));
       return Value(ok);
     }},
    {"SETDRVRPAR", [](Args& a) { return SETDRVRPAR(intArg(a, 0)); }},
    {"SETDRVRTAKE", [](Args&) { return SETDRVRTAKE(); }},
    {"SETDRVRNEW",
     [](Args& a) {
       SETDRVRNEW(descriptorFrom(a[0]));
       return Value();
     }},
    {"SETDRVRCLASS",
     [](Args& a) {
       auto c = SETDRVRCLASS(textArg(a, 0));
       // The optional yields two answers: the flag through the second argument, and the class row
       // or nil as the result.
       return withFound(a, 1, c.has_value(), c ? classValue(*c) : Value());
     }},
    {"SETDRVRPATH",
     [](Args& a) {
       bool found = false;
       // The path is fetched in a statement of its own because found must be filled before it is
       // passed on. Within one call the order in which arguments are evaluated is not fixed, and
       // the old false could be handed over.
       std::string p = SETDRVRPATH(textArg(a, 0), &found);
       return withFound(a, 1, found, Value(p));
     }},
    {"GETFILEPATH",
     [](Args& a) {
       bool found = false;
       std::string p = GETFILEPATH(textArg(a, 0), &found);
       return withFound(a, 1, found, Value(p));
     }},
    {"SETDRVRSINGLETON",
     [](Args& a) {
       // There are three cases: true, false, and no value when the argument is not a logical.
       // Leaving the argument out therefore differs from passing false.
       return Value(SETDRVRSINGLETON(a[0].isLogical() ? std::optional<bool>(a[0].logical()) : std::nullopt));
     }},
    {"IDENTFA", [](Args&) { return Value(IDENTFA()); }},
    {"IDENTDO", [](Args&) { return Value(IDENTDO()); }},
    {"REJESTRFA", [](Args& a) { return Value(REJESTRFA(textArg(a, 0))); }},
    {"REJESTRDO", [](Args& a) { return Value(REJESTRDO(textArg(a, 0))); }},
    {"ISMOD", [](Args& a) { return Value(ISMOD(intArg(a, 0))); }},
    {"GETSETS",
     [](Args& a) {
       SetFilter setOk = setFilterOf(a[0]);
       std::function<bool(const SetChoice&)> userOk;
       // Without a block userOk stays an empty function. With one, the block is given the set
       // number from the choice.
       if (a[1].isBlock()) {
         Value b = a[1];
         userOk = [b](const SetChoice& c) { return eval::evalValue(b, Args{Value(c.set)}).logical(); };
       }
       return choicesValue(GETSETS(setOk, userOk));
     }},
    {"CHOOSESETS", [](Args& a) { return choicesValue(CHOOSESETS(intArg(a, 0), a[1].logical())); }},
    {"WCZYTAJZESTAW", [](Args& a) { return Value(WCZYTAJZESTAW(descriptorFrom(a[0]))); }},
    {"DEPTPATH",
     [](Args& a) {
       auto p = DEPTPATH(textArg(a, 0), textArg(a, 1));
       // No path comes back as nil, which the caller can tell from an empty text.
       return p ? Value(*p) : Value();
     }},
    // Paths.
    {"PATHSLASH", [](Args& a) { return Value(PATHSLASH(textArg(a, 0))); }, eval::FnPure},
    {"PATHNOTSLASH", [](Args& a) { return Value(PATHNOTSLASH(textArg(a, 0))); }, eval::FnPure},
    {"SPRSCIEZKA", [](Args& a) { return Value(SPRSCIEZKA(textArg(a, 0))); }, eval::FnPure},
    {"PATHEXIST", [](Args& a) { return Value(PATHEXIST(textArg(a, 0))); }},
    {"PATHACCESIBLE", [](Args& a) { return Value(PATHACCESIBLE(textArg(a, 0))); }},
    {"PATH_EXIST", [](Args& a) { return Value(PATH_EXIST(textArg(a, 0))); }},
    {"PATHPREPARE", [](Args& a) { return Value(PATHPREPARE(textArg(a, 0))); }},
    {"ISREADABLE", [](Args& a) { return Value(ISREADABLE(textArg(a, 0))); }},
    {"ISWRITEABLE", [](Args& a) { return Value(ISWRITEABLE(textArg(a, 0))); }},
    {"CHKDUPLSTR", [](Args& a) { return Value(CHKDUPLSTR(textArg(a, 0), a[1].logical())); }},
    {"SPR_SC", [](Args& a) { return Value(SPR_SC(a[0].logical())); }},
    {"PATHDIR", [](Args& a) { return Value(PATHDIR(intArg(a, 0))); }},
    {"PATHDEF", [](Args&) { return Value(PATHDEF()); }},
    {"PATHPASW", [](Args&) { return Value(PATHPASW()); }},
    {"PATHMEM", [](Args& a) { return Value(PATHMEM(textArg(a, 0))); }},
    {"PATHTODIR", [](Args& a) { return textList(PATHTODIR(textArg(a, 0))); }, eval::FnPure},
    {"EXTRACTPATH", [](Args& a) { return Value(EXTRACTPATH(textArg(a, 0))); }, eval::FnPure},
    {"EXTRACTFILE", [](Args& a) { return Value(EXTRACTFILE(textArg(a, 0))); }, eval::FnPure},
    {"EXTRACTNAME", [](Args& a) { return Value(EXTRACTNAME(textArg(a, 0))); }, eval::FnPure},
    {"EXTRACTEXT", [](Args& a) { return Value(EXTRACTEXT(textArg(a, 0))); }, eval::FnPure},
    {"PATHFILE", [](Args& a) { return Value(PATHFILE(textArg(a, 0), textArg(a, 1), a[2].logical())); }, eval::FnPure},
};

// The year functions are registered from here too, so one call makes both tables known to the
// evaluator.
void registerDataSetFunctions() {
  eval::registerFunctions(kDataSetFunctions);
  registerYearFunctions();
}

}  // namespace zux::session
