// The evaluator's view of the utilities and month routines: each adapter turns the
// dynamic arguments into the typed C++ call.
#include "session/functions.hpp"

#include "data/utility_functions.hpp"
#include "platform/eval/eval.hpp"
#include "session/binaryfile.hpp"
#include "session/browser.hpp"
#include "session/files.hpp"
#include "session/iniFile.hpp"
#include "session/module.hpp"
#include "session/months.hpp"
#include "session/plan.hpp"
#include "session/screen.hpp"
#include "session/settings.hpp"
#include "session/utils.hpp"

namespace zux::session {

using eval::Args;
using eval::Value;

namespace {

// The fraction is cut, not rounded: 2.9 gives 2. A value that is not a number gives the fallback.
int intArg(const Args& a, std::size_t i, int fallback = 0) { return a[i].isNumber() ? int(a[i].number()) : fallback; }
// Numbers are not turned into text here; a value of another type gives the fallback.
std::string textArg(const Args& a, std::size_t i, std::string_view fallback = "") {
  return a[i].isText() ? a[i].text() : std::string(fallback);
}
bool logArg(const Args& a, std::size_t i) { return a[i].logical(); }

Value textList(const std::vector<std::string>& items) {
  std::vector<Value> values(items.begin(), items.end());
  return Value::array(std::move(values));
}

// PUSTE already answers an eval::Value, so its row passes the result on unwrapped.
constexpr eval::FnRow kTypeTests[] = {
    {"ISCHAR", [](Args& a) { return Value(ISCHAR(a[0])); }, eval::FnPure},
    {"ISNUM", [](Args& a) { return Value(ISNUM(a[0])); }, eval::FnPure},
    {"ISDATE", [](Args& a) { return Value(ISDATE(a[0])); }, eval::FnPure},
    {"ISARRAY", [](Args& a) { return Value(ISARRAY(a[0])); }, eval::FnPure},
    {"ISOBJECT", [](Args& a) { return Value(ISOBJECT(a[0])); }, eval::FnPure},
    {"ISBLOCK", [](Args& a) { return Value(ISBLOCK(a[0])); }, eval::FnPure},
    {"ISLOGIC", [](Args& a) { return Value(ISLOGIC(a[0])); }, eval::FnPure},
    {"ISUNDEFINED", [](Args& a) { return Value(ISUNDEFINED(a[0])); }, eval::FnPure},
    {"ISNIL", [](Args& a) { return Value(ISNIL(a[0])); }, eval::FnPure},
    {"ISGET", [](Args& a) { return Value(ISGET(a[0])); }, eval::FnPure},
    {"PUSTE", [](Args& a) { return PUSTE(a[0]); }, eval::FnPure},
    {"XTYPE", [](Args& a) { return Value(XTYPE(a[0], logArg(a, 1))); }},
};

constexpr eval::FnRow kTextFunctions[] = {
    {"TXTDIV",
     [](Args& a) {
       // Without a text the caller still gets a list, an empty one, and can loop over it
       // unchecked.
       if (!a[0].isText()) return Value::newArray(0);
       return textList(TXTDIV(a[0].text(), intArg(a, 1), intArg(a, 2)));
     },
     eval::FnPure},
    {"TXTEXTRLINE",
     [](Args& a) {
       // TXTEXTRLINE works on a local copy of the text; the copy goes back only when the caller
       // passed the argument by reference, while the line itself is the result.
       std::string text = textArg(a, 0);
       std::string line = TXTEXTRLINE(text, intArg(a, 1));
       if (a.byRef(0)) a.set(0, Value(text));
       return Value(line);
     }},
    {"MIESIAC",
     [](Args& a) { return Value(a[0].isText() ? MIESIAC(std::string_view(a[0].text())) : MIESIAC(intArg(a, 0))); },
     eval::FnPure},
    {"CHKGENFNAME",
     [](Args& a) {
       // The second text is passed on only when it was given, so otherwise the default of the C++
       // function applies.
       if (!a[0].isText()) return Value("");
       return Value(a[1].isText() ? CHKGENFNAME(a[0].text(), a[1].text()) : CHKGENFNAME(a[0].text()));
     },
     eval::FnPure},
};

constexpr eval::FnRow kFileFunctions[] = {
    {"FREADLINE",
     [](Args& a) {
       std::optional<std::string> line;
       // The handle falls back to -1, which makes the read fail with an error code; 0 would read
       // the standard input. The argument at index 3 is not looked at, and the end-of-line text
       // comes from index 4.
       int code = FREADLINE(intArg(a, 0, -1), line, intArg(a, 2, 1024), textArg(a, 4, "\r\n"));
       // NIL tells the caller that no line was read; an empty line arrives as "".
       a.set(1, line ? Value(*line) : Value());
       return Value(code);
     }},
    {"READTEXTFILE",
     [](Args& a) {
       // The lambda below refers to this local value, which is enough because READTEXTFILE calls
       // it only before returning.
       Value callback = a[1];
       return Value(READTEXTFILE(
           textArg(a, 0),
           [&](const Value& item, int n) {
             // The reading stops on a result that is not empty(), so the block does not have to
             // answer with a logical value.
             return !eval::evalValue(callback, Args{item, Value(n)}).empty();
           },
           logArg(a, 2), textArg(a, 3, ",")));
     }},
    {"EXTENSION",
     [](Args& a) {
       // Anything but a text comes back unchanged.
       if (!a[0].isText()) return a[0];
       std::string name = a[0].text();
       EXTENSION(name, textArg(a, 1, "DBF"));
       // The completed name is the result in any case, and is also stored in the caller's variable
       // when that was passed by reference.
       if (a.byRef(0)) a.set(0, Value(name));
       return Value(name);
     }},
    {"IS_FILE",
     [](Args& a) {
       if (!a[0].isText()) return Value(false);
       std::string name = a[0].text();
       bool exists = IS_FILE(name, textArg(a, 1, "DBF"));
       // Stored before the answer is given and also when the file is missing, so the caller can
       // name the completed file in a message.
       if (a.byRef(0)) a.set(0, Value(name));
       return Value(exists);
     }},
    {"CAN_CREATE", [](Args& a) { return Value(CAN_CREATE(textArg(a, 0), logArg(a, 1))); }},
    {"VALIDFILE", [](Args& a) { return Value(VALIDFILE(textArg(a, 0, "DBF"), logArg(a, 1), intArg(a, 2))); }},
    {"NEWVALIDFILE", [](Args& a) { return Value(NEWVALIDFILE(textArg(a, 0, "DBF"), logArg(a, 1), intArg(a, 2))); }},
    {"CAN_OPEN", [](Args& a) { return Value(CAN_OPEN(intArg(a, 0))); }},
    {"FILES", [](Args&) { return Value(FILES()); }},
    {"FILENEW", [](Args&) { return Value(eval::ObjectPtr(FILENEW())); }},
    {"DOUSB",
     [](Args&) {
       // The evaluator's form takes no folder: it works in the current one, and whether a file was
       // moved is not passed on.
       DOUSB();
       return Value();
     }},
};

constexpr eval::FnRow kMonthFunctions[] = {
    {"WHERE_CHAR", [](Args& a) { return Value(WHERE_CHAR(textArg(a, 0))); }, eval::FnPure},
    {"DATE2RRRRMM", [](Args&) { return Value(DATE2RRRRMM()); }},
    {"POPRZEDNIMC", [](Args& a) { return Value(POPRZEDNIMC(textArg(a, 0))); }, eval::FnPure},
    {"NASTMC", [](Args& a) { return Value(NASTMC(textArg(a, 0))); }, eval::FnPure},
    {"WEZ_KAT", [](Args&) { return textList(WEZ_KAT()); }},
    {"TWORZTT",
     [](Args& a) {
       // The flag goes both ways: its starting value is read from the caller's variable and the
       // new one is stored there. Without a reference it starts false and the change is dropped.
       bool flag = a.byRef(1) ? a[1].logical() : false;
       TWORZTT(logArg(a, 0), &flag);
       if (a.byRef(1)) a.set(1, Value(flag));
       // A fixed answer; what TWORZTT found out is told only through the flag.
       return Value(true);
     }},
    {"SPRKAT", [](Args& a) { return Value(SPRKAT(logArg(a, 0))); }},
    {"LISTKAT", [](Args&) { return Value(LISTKAT()); }},
    {"DAJ_OSTMC",
     [](Args&) {
       auto last = DAJ_OSTMC();
       // NIL when DAJ_OSTMC has no month to give.
       return last ? Value(*last) : Value();
     }},
    {"OK_MC",
     [](Args& a) {
       // The fourth argument may be a number or a text. A number becomes plain digits without
       // leading zeros, so 5 gives "5".
       return Value(OK_MC(textArg(a, 0), textArg(a, 1), intArg(a, 2),
                          a[3].isNumber() ? std::to_string(intArg(a, 3)) : textArg(a, 3), logArg(a, 4)));
     }},
    {"ROZRACH", [](Args& a) { return Value(ROZRACH(textArg(a, 0))); }},
    {"PRZEP_KSO", [](Args& a) { return Value(PRZEP_KSO(logArg(a, 0))); }},
    {"MC_NIE14", [](Args& a) { return Value(MC_NIE14(logArg(a, 0))); }},
};

// Unlike textArg this keeps a missing text apart from an empty one, which CLEAR24 and LINIA24
// receive as an empty optional.
std::optional<std::string> optText(const Args& a, std::size_t i) {
  return a[i].isText() ? std::optional<std::string>(a[i].text()) : std::nullopt;
}
// A given 0 stays 0 and only a value that is not a number becomes an empty optional; intArg would
// merge the two.
std::optional<int> optInt(const Args& a, std::size_t i) {
  return a[i].isNumber() ? std::optional<int>(int(a[i].number())) : std::nullopt;
}

// Rows whose routine has no result answer NIL. The QUITPROGRAM row has to name its result type,
// because without a return statement the lambda would be deduced as void.
constexpr eval::FnRow kScreenFunctions[] = {
    {"TB_UWAGA",
     [](Args& a) {
       // Of the second argument only its presence counts, not its value; a NIL third argument
       // becomes 0.
       TB_UWAGA(textArg(a, 0), a.has(1), a[2].isNil() ? Value(0) : a[2]);
       return Value();
     }},
    {"BOXC",
     [](Args& a) {
       BOXC(intArg(a, 0), intArg(a, 1), intArg(a, 2), intArg(a, 3));
       return Value();
     }},
    {"PROMPT",
     [](Args& a) {
       PROMPT(textArg(a, 0), intArg(a, 1), intArg(a, 2), intArg(a, 3));
       return Value();
     }},
    {"INFORM1",
     [](Args& a) {
       INFORM1(textArg(a, 0), textArg(a, 1));
       return Value();
     }},
    {"CLEAR24", [](Args& a) { return Value(CLEAR24(optText(a, 0), optInt(a, 1))); }},
    {"LINIA24", [](Args& a) { return Value(LINIA24(optText(a, 0), optInt(a, 1))); }},
    {"GET_TN", [](Args&) { return Value(GET_TN()); }},
    {"INVER",
     [](Args& a) {
       INVER(intArg(a, 0), intArg(a, 1), textArg(a, 2));
       return Value();
     }},
    {"KOMWYB",
     [](Args&) {
       KOMWYB();
       return Value();
     }},
    {"QUITPROGRAM", [](Args&) -> Value { QUITPROGRAM(); }},
    {"SZPERACZ", [](Args& a) { return Value(SZPERACZ(textArg(a, 0), textArg(a, 1), logArg(a, 2))); }},
};

}  // namespace

void registerUtilityFunctions() {
  // The namespace must be written out: the bare name would find this very function and call it
  // without end.
  data::registerUtilityFunctions();
  eval::registerFunctions(kTypeTests);
  eval::registerFunctions(kTextFunctions);
  eval::registerFunctions(kFileFunctions);
  eval::registerFunctions(kMonthFunctions);
  eval::registerFunctions(kScreenFunctions);
  registerSettingsFunctions();
  registerIniFunctions();
}

}  // namespace zux::session
