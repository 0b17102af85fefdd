// The posting's functions registered with the evaluator by name.
#include "booking/posting_steps.hpp"
#include "booking/posting_trial.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"

namespace zux::booking {

using eval::Args;
using eval::Value;

namespace {

std::string textArg(Args& a, std::size_t i) { return i < a.size() && a[i].isText() ? a[i].text() : std::string(); }

constexpr eval::FnRow kPostingFunctions[] = {
    {"MA_UPRAWN", [](Args& a) { return Value(MA_UPRAWN(textArg(a, 0))); }},
    {"SETCMCDOP",
     [](Args& a) {
       return Value(SETCMCDOP(a.size() > 0 && a[0].isText() ? std::optional<std::string>(a[0].text()) : std::nullopt));
     }},
    {"REST_IDP", [](Args& a) { return Value(REST_IDP(textArg(a, 0))); }},
    {"KTR_MCPACZ", eval::typed<&KTR_MCPACZ>},
    {"WEZ_SP_NUM", eval::typed<&WEZ_SP_NUM>},
    {"SPR_DISKSPACE", [](Args& a) { return Value(SPR_DISKSPACE(a.size() > 0 && a[0].isNumber() ? int(a[0].number()) : 3)); }},
    {"POCZ_PR_KS", eval::typed<&POCZ_PR_KS>},
    {"KAS_PR_KS", eval::typed<&KAS_PR_KS>},
};

}  // namespace

void registerPostingFunctions() { eval::registerFunctions(kPostingFunctions); }

}  // namespace zux::booking
