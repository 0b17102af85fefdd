/*
 * Tests an account code by its dictionary segments, then by its presence in the chart, and offers
 * to append what the chart lacks. SPR_KSO drives this: a code found in the chart passes at once,
 * any other goes through KONTR_KONT before the user is asked about adding it. A DictionaryCheck
 * keeps its look-ups in memory, so checking many codes with one object reads the tables less
 * often. Table positions moved here are put back by a PlaceGuard.
 */
#include "accounts/checks.hpp"

#include <algorithm>

#include "accounts/entry.hpp"
#include "accounts/places.hpp"
#include "accounts/settings.hpp"
#include "data/account_code.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/locks.hpp"
#include "fintools/balances.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "session/plan.hpp"

namespace zux::accounts {

using namespace zux::literals;
using eval::Value;
using text::padRight;
using text::rtrim;
using text::trim;

// The list is loaded once per synthetic account, an empty one included. The reference stays valid
// while further accounts are added, as map nodes don't move.
const std::vector<Segment>& DictionaryCheck::segments(const std::string& synthetic) {
  auto it = segments_.find(synthetic);
  if (it == segments_.end()) it = segments_.emplace(synthetic, segmentsOf(synthetic)).first;
  return it->second;
}

// Cuts each checked segment out of the code and looks it up under its dictionary's ident. With
// MEMSYNT 3, a segment at 4 of length 3 takes "15" from "20115", fills it to "150" and seeks the
// ident padded to 10 followed by "150". A table that can't be opened refuses the code.
bool DictionaryCheck::check(const std::string& given, const std::string& voucher) {
  xbase::Area* plan = planTable();
  xbase::Area* defs = dictionaryDefs();
  xbase::Area* spec = segmentTable();
  xbase::Area* dict = dictionaryTable();
  if (!plan || !defs || !spec || !dict) return false;
  PlaceGuard guard;
  guard.keep(*defs).setOrder(2);
  guard.keep(*dict).setOrder(1);
  const std::string account = segmentCode(rtrim(given));
  const int synt = settings::MEMSYNT();
  bool pass = true;
  for (const Segment& s : segments(account.substr(0, std::size_t(std::max(synt, 0))))) {
    if (!s.check) continue;
    // An undefined dictionary refuses the code in collect mode too, since collecting covers only
    // missing codes.
    if (!definitions_.count(s.dictionary)) {
      if (!defs->seek(Value(eval::upper(s.dictionary)))) {
        data::alert("Brak definicji słownika "_cp + s.dictionary + " !; Należy zdefiniować taki słownik !"_cp);
        return false;
      }
      definitions_.insert(s.dictionary);
    }
    const std::size_t from = std::size_t(std::max(s.start - 1, 0));
    const std::string part = from < account.size() ? account.substr(from, std::size_t(s.length)) : std::string();
    const std::string padded = padRight(part, s.length, '0');
    const std::string key = padRight(eval::upper(s.ident), 10) + padded;
    // Only hits are remembered; a missing code is sought again for each account, so that each
    // account gets its own line.
    if (found_.count(key)) continue;
    if (dict->seek(Value(key))) {
      found_.insert(key);
      continue;
    }
    if (!collect_) {
      data::alert("Nieprawidłowe konto ! - Brak subkonta "_cp + padded + " w słowniku "_cp + s.ident + " !");
      return false;
    }
    std::string shown = given;
    KZ_KRES(shown);
    // Brings code and blanks together to DL_K - MEMSYNT + 1 characters, so dictionary names line
    // up whatever the segment length: with 12, 3 and a length of 3 the gap is 7.
    const int gap = settings::DL_K() - synt - s.length + 1;
    std::string line = voucher + " " + rtrim(shown) + " " + padded + std::string(std::size_t(std::max(gap, 0)), ' ') +
                       s.dictionary;
    if (seen_.insert(line).second) collected_.push_back(line);
    pass = true;
  }
  return pass;
}

// Each call starts with empty caches, so lines already in the caller's collection from earlier
// calls have to be searched for here.
bool KONTR_KONT(bool collect, const std::string& account, std::vector<std::string>* collection,
                const std::string& voucher) {
  DictionaryCheck check(collect);
  bool ok = check.check(account, voucher);
  if (collection)
    for (const std::string& line : check.collected())
      if (std::find(collection->begin(), collection->end(), line) == collection->end()) collection->push_back(line);
  return ok;
}

std::string completedCode(const std::string& account) { return data::AccountCode::stored(account).ledger(); }

namespace {

// Whether the plan makes the account off-balance.
bool offBalanceByPlan(const std::string& account) {
  return data::POZABILANS(account);
}

void closeTheQuestion() {
  data::uiCmt("");
  console::clearKeys();
}

}  // namespace

// The new row is written and committed before its lock is released. On return the chart stands
// where the caller left it, not on the new account.
bool addChartAccount(const std::string& account, const std::string& name) {
  xbase::Area* chart = chartTable();
  if (!chart) return false;
  const std::string code = completedCode(account);
  const bool offBalance = offBalanceByPlan(code);
  PlaceGuard guard;
  guard.keep(*chart);
  // ADDREC takes no area and works on the selected one.
  xbase::workspace().select(chart->number());
  if (!data::ADDREC()) return false;
  chart->put("KONTO", Value(code));
  chart->put("NAZWA", Value(name));
  chart->put("POZABILANS", Value(offBalance ? "T" : " "));
  chart->commit();
  chart->unlock();
  return true;
}

// With MEMKSO off or no chart to open, the account passes unexamined. The dictionaries are
// consulted only for an account the chart lacks.
bool SPR_KSO(const std::string& account, const std::string& proposal, const NameQuestion& askName) {
  if (!settings::MEMKSO()) return true;
  const std::string code = completedCode(account);
  xbase::Area* chart = chartTable();
  if (!chart) return true;
  {
    // The inner block puts the chart back before any question is shown or row appended.
    PlaceGuard guard;
    guard.keep(*chart).setOrder(1);
    if (chart->seek(Value(code)) && fieldText(*chart, "KONTO").substr(0, code.size()) == code) return true;
  }
  if (!KONTR_KONT(false, account)) return false;

  const int answer = data::alert("Brak konta \""_cp + data::AccountCode::stored(account).shown() +
                                     "\" w KSO.  Czy dopisać do KSO ? "_cp,
                                 {"TAK", "NIE"});
  bool added = false;
  if (answer == 1) {
    // Without a question function, or with a blank name, the append is given up just as after Esc.
    std::optional<std::string> name = askName ? askName(account, proposal) : std::nullopt;
    if (!name || trim(*name).empty()) {
      data::alert("Rezygnacja.");
    } else {
      added = addChartAccount(code, *name);
      if (!added) data::alert("Informacja nie została dopisana."_cp);
    }
  }
  // An account added to the chart brings the synthetic account the plan
  // lacks; a refused one leaves both as they were.
  if (xbase::Area* plan = added ? planTable() : nullptr) {
    const std::string synthetic = code.substr(0, std::size_t(std::max(settings::MEMSYNT(), 0)));
    bool held = false;
    {
      PlaceGuard guard;
      guard.keep(*plan).setOrder(1);
      // The whole trimmed code is compared, because a seek for "201" may stop at a longer code
      // beginning with it.
      held = plan->seek(Value(synthetic)) && trim(fieldText(*plan, "KONTO")) == synthetic;
    }
    if (!held) DOP_SYNT(synthetic);
  }
  closeTheQuestion();
  return true;
}

// The cheap tests come first, so the plan is asked only for an empty identifier with MEMFAK on; an
// unset MEMFAK counts as off.
bool WYP_FAK(const std::string& identifier, const std::string& debit, const std::string& credit) {
  if (!data::globals::logical("MEMFAK").value_or(false) || !trim(identifier).empty()) return true;
  auto settlement = [](const std::string& account) {
    return !trim(account).empty() && session::ROZRACH(rtrim(account));
  };
  if (!settlement(debit) && !settlement(credit)) return true;
  data::alert("Niewypełnione pole identyfikator rozrachunków !"_cp);
  return false;
}

}  // namespace zux::accounts
