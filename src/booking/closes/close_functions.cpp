// The closes, the ledger checks and the chart repair registered with the
// evaluator by name.
#include "booking/closes/close_month.hpp"
#include "booking/closes/close_print.hpp"
#include "booking/closes/close_year.hpp"
#include "booking/functions.hpp"
#include "booking/service/chart_repair.hpp"
#include "booking/service/service_checks.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/typed.hpp"

namespace zux::booking {

using eval::Args;
using eval::Value;

namespace {

// Each row adapts a C++ function to the evaluator's call form: one without a result answers an
// empty Value, the others have theirs wrapped. Rows with an unnamed Args ignore whatever arguments
// are passed. SORT_ZB is called only with a text first argument; otherwise its row answers false.
constexpr eval::FnRow kCloseFunctions[] = {
    {"FKPR_ZAM", [](Args&) { FKPR_ZAM(); return Value(); }},
    {"KAS_R_ROZ", [](Args&) { return Value(KAS_R_ROZ()); }},
    {"CZYTMM", [](Args&) { CZYTMM(); return Value(); }},
    {"OTW_ZBM", [](Args&) { return Value(OTW_ZBM()); }},
    {"OTW_ROZR", [](Args&) { return Value(OTW_ROZR()); }},
    {"FKPR_ZAR", [](Args&) { return Value(FKPR_ZAR()); }},
    {"FKPR_OSTZAR", [](Args&) { FKPR_OSTZAR(); return Value(); }},
    {"Z_R", [](Args&) { Z_R(); return Value(); }},
    {"UST_MC14", [](Args&) { UST_MC14(); return Value(); }},
    {"NOWYROKF", [](Args&) { return Value(NOWYROKF()); }},
    {"KOPKATAL", [](Args&) { return Value(KOPKATAL()); }},
    {"ZAM1RAZ", [](Args&) { return Value(ZAM1RAZ()); }},
    {"ZAM2RAZ", [](Args&) { return Value(ZAM2RAZ()); }},
    {"AKT_KART", [](Args&) { return Value(AKT_KART()); }},
    {"CLEARKSO", [](Args&) { CLEARKSO(); return Value(); }},
    {"CZYSC", [](Args&) { return Value(CZYSC()); }},
    {"CZYSC_DZ", [](Args&) { CZYSC_DZ(); return Value(); }},
    {"ZEST_BOZAMK", [](Args&) { ZEST_BOZAMK(); return Value(); }},
    {"ZEST_BO", [](Args&) { ZEST_BO(); return Value(); }},
    {"POTWZR", [](Args&) { return Value(POTWZR()); }},
    {"SORT_ZB", [](Args& a) { return Value(a.size() > 0 && a[0].isText() && SORT_ZB(a[0].text())); }},
    {"K_STR1", [](Args&) { K_STR1(); return Value(); }},
    {"K_STR2", [](Args&) { K_STR2(); return Value(); }},
    {"K_STR3", [](Args&) { K_STR3(); return Value(); }},
    {"K_SP2", [](Args&) { return Value(K_SP2()); }},
    {"K_SP3", [](Args&) { return Value(K_SP3()); }},
    {"PRZ_POZ", [](Args&) { return Value(PRZ_POZ()); }},
    {"PRZ_DZ", [](Args&) { return Value(PRZ_DZ()); }},
    {"PRZ_OBR", [](Args&) { return Value(PRZ_OBR()); }},
    {"SPR_DUPL", [](Args&) { SPR_DUPL(); return Value(); }},
    {"NALKSO", [](Args&) { return Value(NALKSO()); }},
    {"DUPKSO", [](Args&) { DUPKSO(); return Value(); }},
    {"REPOZABILANS", [](Args&) { REPOZABILANS(); return Value(); }},
    {"DR_RAPORT",
     [](Args& a) {
       // A missing or non-text argument becomes an empty string, so trailing titles can be left
       // out. With an array and two texts, only the name and the first title are filled, and the
       // empty end line adds no footer.
       auto textAt = [&](std::size_t i) { return i < a.size() && a[i].isText() ? a[i].text() : std::string(); };
       std::vector<std::string> lines;
       // A non-text item keeps its place as an empty line: {"A", 5, "B"} gives "A", "", "B" and
       // the result 3. Without an array the list stays empty and the result is 0.
       if (a.size() > 0 && a[0].isArray())
         for (const Value& v : a[0].array()->items) lines.push_back(v.isText() ? v.text() : std::string());
       return Value(DR_RAPORT(lines, textAt(1), textAt(2), textAt(3), textAt(4), textAt(5)));
     }},
    {"TWORZTAB",
     [](Args&) {
       // The folder names are wrapped one by one in the order returned, since an evaluator array
       // holds Values; no folders give an empty array.
       std::vector<Value> folders;
       for (const std::string& f : TWORZTAB()) folders.emplace_back(f);
       return Value::array(std::move(folders));
     }},
    {"ZWIEKSZPPK",
     [](Args& a) {
       // Without a text argument nothing is done, and the empty Value is the same as after a real
       // call.
       if (a.size() > 0 && a[0].isText()) ZWIEKSZPPK(a[0].text());
       return Value();
     }},
};

}  // namespace

// The table is private to this unit, so its rows reach the evaluator only through this call, which
// must come before their names are used.
void registerCloseFunctions() { eval::registerFunctions(kCloseFunctions); }

}  // namespace zux::booking
