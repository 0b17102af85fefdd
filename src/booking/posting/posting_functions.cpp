// The posting's functions registered with the evaluator by name.
#include "booking/posting/posting_copy.hpp"
#include "booking/posting/posting_menus.hpp"
#include "booking/posting/posting_run.hpp"
#include "booking/posting/posting_steps.hpp"
#include "booking/posting/posting_trial.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"

namespace zux::booking {

using eval::Args;
using eval::Value;

namespace {

// A missing argument or one of another type becomes an empty string, so a call from a stored text
// with too few arguments raises no error here.
std::string textArg(Args& a, std::size_t i) { return i < a.size() && a[i].isText() ? a[i].text() : std::string(); }
// The cast drops the fraction, so 3.9 gives 3; a missing or non-numeric argument gives 0, which
// the callee cannot tell from a real 0.
int numberArg(Args& a, std::size_t i) { return i < a.size() && a[i].isNumber() ? int(a[i].number()) : 0; }
bool logicalArg(Args& a, std::size_t i) { return i < a.size() && a[i].isLogical() && a[i].logical(); }

// An operation block of a stored text: its numeric result is the code.
PackageOperation operationArg(Args& a, std::size_t i) {
  // The block is copied into the returned operation, which therefore does not depend on the
  // argument list still existing when it runs.
  Value block = i < a.size() ? a[i] : Value();
  return [block] {
    Value r = eval::evalValue(block, Args{});
    // A block that ends in anything but a number counts as kNoAccess, so a missing result cannot
    // pass for a code.
    return r.isNumber() ? int(r.number()) : kNoAccess;
  };
}

constexpr eval::FnRow kPostingFunctions[] = {
    {"MA_UPRAWN", [](Args& a) { return Value(MA_UPRAWN(textArg(a, 0))); }},
    {"SETCMCDOP",
     [](Args& a) {
       // Nullopt keeps a call without a text argument distinct from one that passes an empty text.
       return Value(SETCMCDOP(a.size() > 0 && a[0].isText() ? std::optional<std::string>(a[0].text()) : std::nullopt));
     }},
    {"REST_IDP", [](Args& a) { return Value(REST_IDP(textArg(a, 0))); }},
    {"KTR_MCPACZ", eval::typed<&KTR_MCPACZ>},
    {"WEZ_SP_NUM", eval::typed<&WEZ_SP_NUM>},
    {"SPR_DISKSPACE", [](Args& a) { return Value(SPR_DISKSPACE(a.size() > 0 && a[0].isNumber() ? int(a[0].number()) : 3)); }},
    {"POCZ_PR_KS", eval::typed<&POCZ_PR_KS>},
    {"KAS_PR_KS", eval::typed<&KAS_PR_KS>},
    {"SPR_KONSL", eval::typed<&SPR_KONSL>},
    {"FKPR_DOP",
     [](Args& a) {
       std::optional<std::string> trial;
       // A text of blanks only counts as not given, but an accepted one goes on untrimmed: " A "
       // keeps its spaces.
       if (a.size() > 1 && a[1].isText() && !text::trim(a[1].text()).empty()) trial = a[1].text();
       return Value(double(FKPR_DOP(textArg(a, 0), trial, a.size() > 2 && a[2].isLogical() && a[2].logical(),
                                    a.size() > 3 && a[3].isLogical() && a[3].logical())));
     }},
    {"FKPRZE",
     [](Args& a) {
       return Value(double(FKPRZE(numberArg(a, 0), logicalArg(a, 1), numberArg(a, 2), numberArg(a, 3), numberArg(a, 4))));
     }},
    {"JAKAPACZKA",
     [](Args& a) {
       // The evaluator gets an empty Value back, so the calling text cannot read an outcome from
       // this call.
       JAKAPACZKA(operationArg(a, 0), logicalArg(a, 1), textArg(a, 2));
       return Value();
     }},
    {"KSPACZDIR",
     [](Args& a) {
       KSPACZDIR(operationArg(a, 0));
       return Value();
     }},
    {"PROBNE_KS",
     [](Args& a) { return Value(double(PROBNE_KS(std::nullopt, a.size() > 1 && a[1].isLogical() && a[1].logical()))); }},
};

}  // namespace

// The names can be called from stored texts only after this has run; the table has static storage
// and outlives the call.
void registerPostingFunctions() { eval::registerFunctions(kPostingFunctions); }

}  // namespace zux::booking
