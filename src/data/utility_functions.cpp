// The evaluator's view of the small library functions: each adapter turns the dynamic
// arguments into the typed C++ call.
#include "data/utility_functions.hpp"

#include <chrono>
#include <ctime>

#include "data/dict.hpp"
#include "data/hotkeys.hpp"
#include "data/trace.hpp"
#include "data/utils.hpp"
#include "platform/eval/eval.hpp"

namespace zux::data {

using eval::Args;
using eval::Value;

namespace {

// The list argument as the stored array, or null.
Array* listArg(const Args& a, std::size_t i) { return a[i].isArray() ? a[i].array().get() : nullptr; }

// A test callback from a block argument; empty when the argument is not a block.
std::function<bool(const Value&)> testArg(const Args& a, std::size_t i) {
  // An empty function tests as false, which is how DICTSCANKEY sees that it was given no block.
  if (!a[i].isBlock()) return {};
  // The callback holds its own copy of the block value, so it does not refer back to the argument
  // list.
  Value block = a[i];
  return [block](const Value& v) { return eval::evalValue(block, Args{v}).logical(); };
}

eval::Date clockToday() {
  auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  // localtime_r fills a struct of the caller's own, where localtime would share one buffer between
  // threads.
  localtime_r(&now, &tm);
  // The struct counts years from 1900 and months from 0: March 2024 arrives as 124 and 2.
  return eval::makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// A procedure without arguments or result.
template <void (*F)()>
Value proc(Args&) {
  // F is a template argument, so each proc<F> is a plain function with the signature of the
  // lambdas in the table and needs to capture nothing.
  F();
  return Value();
}

// Adapters that work on a dictionary list answer 0 or nil when the first argument is not an array,
// and do not call the typed function. GETHMG only reads the switch unless its argument is logical;
// with a logical one it sets the switch and returns the state before.
constexpr eval::FnRow kUtilityFunctions[] = {
    {"DICTNEW", [](Args&) { return DICTNEW(); }},
    {"DICTKEY", [](Args& a) { return DICTKEY(a[0]); }, eval::FnPure},
    {"DICTVALUE", [](Args& a) { return DICTVALUE(a[0]); }, eval::FnPure},
    {"DICTFIND",
     [](Args& a) {
       Array* l = listArg(a, 0);
       return Value(l ? DICTFIND(*l, a[1]) : 0);
     },
     eval::FnPure},
    {"DICTFINDINDEX",
     [](Args& a) {
       Array* l = listArg(a, 0);
       return Value(l ? DICTFINDINDEX(*l, testArg(a, 1)) : 0);
     }},
    {"DICTPUT",
     [](Args& a) {
       // The pointer leads to the stored array itself, not to a copy, and is good only as long as
       // the argument keeps that array.
       Array* l = listArg(a, 0);
       return l ? DICTPUT(*l, a[1], a[2]) : Value();
     }},
    {"DICTPUTPAIR",
     [](Args& a) {
       Array* l = listArg(a, 0);
       return l ? DICTPUTPAIR(*l, a[1]) : Value();
     }},
    {"DICTSCAN",
     [](Args& a) {
       Array* l = listArg(a, 0);
       return l ? DICTSCAN(*l, a[1]) : Value();
     },
     eval::FnPure},
    {"DICTSCANKEY",
     [](Args& a) {
       Array* l = listArg(a, 0);
       auto test = testArg(a, 1);
       // Both are needed: without a list or without a block the answer is nil and no search is
       // run.
       return l && test ? DICTSCANKEY(*l, test) : Value();
     }},
    {"DICTCHANGE",
     [](Args& a) {
       Array* l = listArg(a, 0);
       return l ? DICTCHANGE(*l, a[1], a[2], a[3]) : Value();
     }},
    {"DICTREMOVE",
     [](Args& a) {
       Array* l = listArg(a, 0);
       return l ? DICTREMOVE(*l, a[1]) : Value();
     }},
    {"DICTEVAL",
     [](Args& a) {
       Array* l = listArg(a, 0);
       if (l && a[1].isBlock()) {
         Value block = a[1];
         // The block receives the value first and the key second.
         DICTEVAL(*l, [&](const Value& v, const Value& k) { eval::evalValue(block, Args{v, k}); });
       }
       return Value();
     }},
    {"DICTREAD",
     [](Args& a) {
       // The result is read into a local value. The caller's variable is assigned only when the
       // read succeeded and the argument was passed by reference; otherwise the caller gets just
       // the logical result.
       Value list = a[1];
       bool ok = DICTREAD(a[0].text(), list);
       if (ok && a.byRef(1)) a.set(1, list);
       return Value(ok);
     }},
    {"DICTWRITE", [](Args& a) { return Value(DICTWRITE(a[0].text(), a[1])); }},
    {"BNEW", [](Args&) { return Value(BNEW()); }, eval::FnPure},
    {"BON", [](Args& a) { return Value(BON(a[0].number(), a[1].number())); }, eval::FnPure},
    {"BOFF", [](Args& a) { return Value(BOFF(a[0].number(), a[1].number())); }, eval::FnPure},
    {"BISON", [](Args& a) { return Value(BISON(a[0].number(), a[1].number())); }, eval::FnPure},
    {"BB2S", [](Args& a) { return Value(BB2S(a[0].number())); }, eval::FnPure},
    {"BS2B", [](Args& a) { return Value(BS2B(a[0].text())); }, eval::FnPure},
    {"__DATASP",
     [](Args& a) { return Value(dateFromText(a[0].text(), a[1].date(), clockToday(), eval::settings().epoch)); }},
    {"GETMED", [](Args&) { return Value(GETMED()); }, eval::FnPure},
    {"SQLCRTINDEX",
     [](Args&) {
       SQLCRTINDEX();
       return Value();
     }},
    {"DISP_LAY_W", proc<DISP_LAY_W>},
    {"DISP_LAY_S", proc<DISP_LAY_S>},
    {"DISP_LAY_C", proc<DISP_LAY_C>},
    {"INST_BAJERY", proc<INST_BAJERY>},
    {"SWITCH5025", proc<SWITCH5025>},
    {"GETHMG", [](Args& a) { return Value(a[0].isLogical() ? GETHMG(a[0].logical()) : GETHMG()); }},
};

}  // namespace

// Takes the trace functions along, so one call registers both tables.
void registerUtilityFunctions() {
  registerTraceFunctions();
  eval::registerFunctions(kUtilityFunctions);
}

}  // namespace zux::data
