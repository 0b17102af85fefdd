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
  if (!a[i].isBlock()) return {};
  Value block = a[i];
  return [block](const Value& v) { return eval::evalValue(block, Args{v}).logical(); };
}

eval::Date clockToday() {
  auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  return eval::makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

void reg(const char* name, eval::NativeFn fn, bool pure = false) {
  eval::registerFunction(name, std::move(fn), pure ? eval::FnPure : eval::FnNone);
}

}  // namespace

void registerUtilityFunctions() {
  registerTraceFunctions();
  reg("DICTNEW", [](Args&) { return DICTNEW(); });
  reg("DICTKEY", [](Args& a) { return DICTKEY(a[0]); }, true);
  reg("DICTVALUE", [](Args& a) { return DICTVALUE(a[0]); }, true);
  reg("DICTFIND", [](Args& a) {
    Array* l = listArg(a, 0);
    return Value(l ? DICTFIND(*l, a[1]) : 0);
  }, true);
  reg("DICTFINDINDEX", [](Args& a) {
    Array* l = listArg(a, 0);
    return Value(l ? DICTFINDINDEX(*l, testArg(a, 1)) : 0);
  });
  reg("DICTPUT", [](Args& a) {
    Array* l = listArg(a, 0);
    return l ? DICTPUT(*l, a[1], a[2]) : Value();
  });
  reg("DICTPUTPAIR", [](Args& a) {
    Array* l = listArg(a, 0);
    return l ? DICTPUTPAIR(*l, a[1]) : Value();
  });
  reg("DICTSCAN", [](Args& a) {
    Array* l = listArg(a, 0);
    return l ? DICTSCAN(*l, a[1]) : Value();
  }, true);
  reg("DICTSCANKEY", [](Args& a) {
    Array* l = listArg(a, 0);
    auto test = testArg(a, 1);
    return l && test ? DICTSCANKEY(*l, test) : Value();
  });
  reg("DICTCHANGE", [](Args& a) {
    Array* l = listArg(a, 0);
    return l ? DICTCHANGE(*l, a[1], a[2], a[3]) : Value();
  });
  reg("DICTREMOVE", [](Args& a) {
    Array* l = listArg(a, 0);
    return l ? DICTREMOVE(*l, a[1]) : Value();
  });
  reg("DICTEVAL", [](Args& a) {
    Array* l = listArg(a, 0);
    if (l && a[1].isBlock()) {
      Value block = a[1];
      DICTEVAL(*l, [&](const Value& v, const Value& k) { eval::evalValue(block, Args{v, k}); });
    }
    return Value();
  });
  reg("DICTREAD", [](Args& a) {
    Value list = a[1];
    bool ok = DICTREAD(a[0].text(), list);
    if (ok && a.byRef(1)) a.set(1, list);
    return Value(ok);
  });
  reg("DICTWRITE", [](Args& a) { return Value(DICTWRITE(a[0].text(), a[1])); });

  reg("BNEW", [](Args&) { return Value(BNEW()); }, true);
  reg("BON", [](Args& a) { return Value(BON(a[0].number(), a[1].number())); }, true);
  reg("BOFF", [](Args& a) { return Value(BOFF(a[0].number(), a[1].number())); }, true);
  reg("BISON", [](Args& a) { return Value(BISON(a[0].number(), a[1].number())); }, true);
  reg("BB2S", [](Args& a) { return Value(BB2S(a[0].number())); }, true);
  reg("BS2B", [](Args& a) { return Value(BS2B(a[0].text())); }, true);

  reg("__DATASP", [](Args& a) {
    return Value(dateFromText(a[0].text(), a[1].date(), clockToday(), eval::settings().epoch));
  });

  reg("GETMED", [](Args&) { return Value(GETMED()); }, true);
  reg("SQLCRTINDEX", [](Args&) {
    SQLCRTINDEX();
    return Value();
  });
  auto proc = [](void (*fn)()) {
    return [fn](Args&) {
      fn();
      return Value();
    };
  };
  reg("DISP_LAY_W", proc(DISP_LAY_W));
  reg("DISP_LAY_S", proc(DISP_LAY_S));
  reg("DISP_LAY_C", proc(DISP_LAY_C));
  reg("INST_BAJERY", proc(INST_BAJERY));
  reg("SWITCH5025", proc(SWITCH5025));
  reg("GETHMG", [](Args& a) { return Value(a[0].isLogical() ? GETHMG(a[0].logical()) : GETHMG()); });
}

}  // namespace zux::data
