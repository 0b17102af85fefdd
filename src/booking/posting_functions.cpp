// The posting's functions registered with the evaluator by name.
#include "booking/posting_copy.hpp"
#include "booking/posting_run.hpp"
#include "booking/posting_steps.hpp"
#include "booking/posting_trial.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"

namespace zux::booking {

using eval::Args;
using eval::Value;

namespace {

// An argument that is missing or not text becomes an empty string, so the posting functions called
// through it get text in every case.
std::string textArg(Args& a, std::size_t i) { return i < a.size() && a[i].isText() ? a[i].text() : std::string(); }

constexpr eval::FnRow kPostingFunctions[] = {
    {"MA_UPRAWN", [](Args& a) { return Value(MA_UPRAWN(textArg(a, 0))); }},
    {"SETCMCDOP",
     [](Args& a) {
       // A missing or non-text argument is passed on as no value, which SETCMCDOP can tell from an
       // empty text; textArg would merge the two.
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
       // A text of blanks counts as no trial; any other text goes on untrimmed, since the trim
       // serves the test alone.
       if (a.size() > 1 && a[1].isText() && !text::trim(a[1].text()).empty()) trial = a[1].text();
       // The two flags count as true only when given as logical values: a number 1 or a text in
       // their place reads as false.
       return Value(double(FKPR_DOP(textArg(a, 0), trial, a.size() > 2 && a[2].isLogical() && a[2].logical(),
                                    a.size() > 3 && a[3].isLogical() && a[3].logical())));
     }},
    {"PROBNE_KS",
     [](Args& a) { return Value(double(PROBNE_KS(std::nullopt, a.size() > 1 && a[1].isLogical() && a[1].logical()))); }},
};

}  // namespace

void registerPostingFunctions() { eval::registerFunctions(kPostingFunctions); }

}  // namespace zux::booking
