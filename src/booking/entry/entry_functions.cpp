// The document entry's functions for the evaluator.
#include "booking/entry/entry_functions.hpp"

#include "booking/entry/entry_copy.hpp"
#include "booking/entry/entry_form.hpp"
#include "booking/entry/entry_helpers.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "session/reporting.hpp"

namespace zux::booking {

using eval::Args;
using eval::Value;

namespace {

// Two call shapes share one name: with two or more arguments the first is only a starting
// selection, and no name is written back. With fewer, the journal's name goes into the first
// argument, provided the caller passed it by reference.
Value wezRdz(Args& a) {
  if (a.size() >= 2) return WEZ_RDZ(nullptr, a[0].isText() ? a[0].text() : std::string());
  Value name;
  Value code = WEZ_RDZ(&name);
  if (a.byRef(0)) a.set(0, name);
  return code;
}

constexpr eval::FnRow kEntryFunctions[] = {
    {"WEZ_RDZ", wezRdz},
    {"FKPC_DM", [](Args&) {
       FKPC_DM();
       return Value();
     }},
    {"GENFKS", [](Args&) {
       GENFKS();
       return Value();
     }},
    {"WEZ_DZIENNIK", [](Args& a) { return Value(WEZ_DZIENNIK(a[0].isText() ? a[0].text() : std::string())); }},
    {"GETKP",
     [](Args& a) {
       // Arguments of the wrong type are not refused: a non-text one counts as an empty string, a
       // non-number as 0.
       return Value(GETKP(a[0].isText() ? a[0].text() : std::string(), long(a[1].isNumber() ? a[1].number() : 0),
                          long(a[2].isNumber() ? a[2].number() : 0)));
     }},
};

}  // namespace

void registerEntryFunctions() {
  eval::registerFunctions(kEntryFunctions);
  // Hands the session its two journal pickers, so they work only after this registration has run.
  session::journalChoice().chooseMany = [](const std::string& selection) -> std::optional<std::string> {
    Value chosen = WEZ_RDZ(nullptr, selection);
    if (!chosen.isText()) return std::nullopt;
    return chosen.text();
  };
  session::journalChoice().chooseOne = []() -> std::optional<session::ChosenJournal> {
    Value name;
    Value code = WEZ_RDZ(&name);
    // A blank code counts as no choice here, while `chooseMany` passes on whatever text it gets.
    if (!code.isText() || text::trim(code.text()).empty()) return std::nullopt;
    return session::ChosenJournal{code.text(), name.isText() ? name.text() : std::string()};
  };
}

}  // namespace zux::booking
