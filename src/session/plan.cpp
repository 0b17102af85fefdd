/*
 * Looks up an account's kind in the plan of accounts and fills that plan from the chart of
 * accounts. Both jobs work on shared work areas, so a call moves the plan's current record, and
 * ROZRACH uses the record left there as a one-entry cache. PRZEP_KSO steps through the chart by
 * synthetic account, seeking past the records that share a prefix, and adds a plan record where
 * none exists. Both tables must be ordered by account code for the seeks to work.
 */
#include "session/plan.hpp"

#include <cmath>
#include <filesystem>

#include "data/by_name.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/globals.hpp"

namespace zux::session {

using namespace zux::literals;
namespace con = zux::console;

namespace {

using zux::text::trim;

// An empty prefix is refused, since a plan record with a blank code would otherwise match every
// account.
bool startsWith(const std::string& s, const std::string& prefix) {
  return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

bool settlementKind(xbase::Area& plan) { return plan.get("TYP_K").text().substr(0, 1) == "R"; }

}  // namespace

bool ROZRACH(const std::string& account) {
  xbase::Area* plan = xbase::workspace().find("DEFPLK");
  if (!plan || !plan->used()) return false;
  // The record the last question left: most calls ask about the same synthetic account.
  if (!plan->eof() && startsWith(account, trim(plan->get("KONTO").text()))) return settlementKind(*plan);
  const int synt = globals::MEMSYNT();
  // Prefixes are tried from the shortest. For "20101" with a synthetic length of 3 the seeks are
  // "2", "20" and "201". The first miss ends the search: when no code starts with "20", none can
  // start with "201".
  for (int n = 1; n <= synt && std::size_t(n) <= account.size(); ++n) {
    if (!plan->seek(eval::Value(account.substr(0, std::size_t(n))))) return false;
    if (startsWith(account, trim(plan->get("KONTO").text()))) return settlementKind(*plan);
  }
  return false;
}

namespace {

// A path that cannot be resolved counts as a missing file, and the error code keeps a failed disk
// check from throwing.
bool yearFolderHolds(const std::string& file) {
  auto path = os::resolve(data::SETARCH("01_BA1") + file);
  std::error_code ec;
  return path && std::filesystem::exists(*path, ec);
}

// An empty text also counts as all zeros, which PRZEP_KSO relies on for chart codes with nothing
// after the synthetic part.
bool allZeros(const std::string& s) { return s.find_first_not_of('0') == std::string::npos; }

}  // namespace

std::string copiedShortName(const std::string& planName) {
  std::string name;
  // The cut to five characters comes before the blanks are dropped, so "AB CDEF" becomes
  // "ABCD002".
  for (char c : eval::upper(planName.substr(0, 5)))
    if (c != ' ') name.push_back(c);
  return (name.empty() ? std::string("S") : name) + "002";
}

bool PRZEP_KSO(bool rebuildStructures) {
  ZUX_PROCEDURE("PRZEP_KSO");
  xbase::Workspace& ws = xbase::workspace();
  bool opened = data::OPENKSO();
  xbase::Area* chart = ws.find("KSO");
  if (!opened || !chart) return false;
  chart->goTop();
  // An empty chart is a success with nothing to copy, even when the plan is not open.
  if (chart->eof()) return true;
  xbase::Area* plan = ws.find("DEFPLK");
  if (!plan) return false;

  // If either dictionary file is absent, the copy goes ahead without the question and without
  // rebuilding structures.
  bool rebuild = rebuildStructures && yearFolderHolds("SLOWSPEC.DBF") && yearFolderHolds("SLOWDEF.DBF");
  if (rebuild) {
    if (!data::TAVOOPEN(149) || !data::TAVOOPEN(148)) return false;
    int answer = data::alert("UWAGA. Zostaną dopisane konta syntetyczne z nazwami,; przepisane z Planu Kont.; "_cp +
                                 "Struktura kont zostanie odtworzona na podstawie; istniejących definicji struktur."_cp +
                                 "Przepisać konta ?"_cp,
                             {"NIE", "TAK"});
    // Answers count from 1, so anything but "TAK" is a refusal; FK_RODZ is then set to "ZZ" and
    // nothing is copied.
    if (answer != 2) {
      eval::varSet("FK_RODZ", eval::Value("ZZ"));
      return false;
    }
  }

  con::pushKey(con::K_HOME);
  data::uiComment("Proszę czekać. Przenoszenie kont syntetycznych z Kartoteki."_cp);
  // Read before the loop, whose seeks and additions move the plan's current record; every added
  // account gets this same short name.
  const std::string shortName = copiedShortName(plan->eof() ? std::string() : plan->get("NAZWA").text());
  const int synt = globals::MEMSYNT();

  std::string previous;
  bool first = true;
  while (!chart->eof()) {
    std::string account = chart->get("KONTO").text();
    std::string s = trim(account.substr(0, std::min<std::size_t>(account.size(), std::size_t(synt))));
    // The seek can stop at a longer code that merely starts with s, so the found code is compared
    // in full.
    bool held = plan->seek(eval::Value(s)) && trim(plan->get("KONTO").text()) == s;
    if ((first || s != previous) && !s.empty() && !held) {
      // ADDREC is given no area, so the plan has to be the current one while it runs.
      xbase::AreaScope scope(plan->number());
      if (data::ADDREC(false)) {
        plan->put("KONTO", eval::Value(s));
        std::string rest = trim(account.size() > s.size() ? account.substr(s.size()) : std::string());
        // With a synthetic length of 3, "20100" leaves "00", so its name belongs to account 201
        // itself. "20101" leaves "01", a sub-account whose name must not be used.
        if (allZeros(rest)) plan->put("NAZWA", chart->get("NAZWA"));
        plan->put("SKROT", eval::Value(shortName));
        eval::Value strukt;
        if (rebuild) strukt = data::callByName("ROB_STRUKT", eval::Args{eval::Value(s)}).value_or(eval::Value());
        // Without a rebuilt structure, the text of UNI_STRU is used from its fourth character on;
        // a shorter text gives an empty structure.
        if (!strukt.isText() || strukt.text().empty()) {
          std::string uni = data::callByName("UNI_STRU").value_or(eval::Value("")).text();
          strukt = eval::Value(uni.size() > 3 ? uni.substr(3) : std::string());
        }
        plan->put("STRUKT", strukt);
        plan->commit();
        plan->unlock();
      }
      con::say(24, 72, previous);
    }
    previous = s;
    first = false;
    // On to the next synthetic account. A code that is no number, or is shorter than
    // the synthetic length, cannot be counted on: the walk goes record by record there,
    // so that it never comes back to an account it has passed.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) {
      chart->skip();
      continue;
    }
    std::string nextText = std::to_string(std::stol(s) + 1);
    // With a length of 3, "999" would become "1000", so no further synthetic account can exist and
    // the walk ends.
    if (int(nextText.size()) > synt) break;
    // The leading zeros lost in the number are put back, so "009" leads to "010" and text order
    // still matches the index.
    nextText = std::string(std::size_t(synt) - nextText.size(), '0') + nextText;
    // A short code would lead backwards: "20" becomes "021", which sorts before it, so the walk
    // moves one record instead.
    if (nextText <= s) chart->skip();
    else chart->seek(eval::Value(nextText), true);
  }

  chart->goTop();
  if (rebuild) {
    // The chart and the dictionaries are closed only after a rebuild; otherwise the chart stays
    // open at its first record.
    for (const char* alias : {"SLOWSPEC", "SLOWDEF", "KSO"})
      if (xbase::Area* a = ws.find(alias)) ws.close(a->number());
  }
  data::uiCmt("");
  return true;
}

}  // namespace zux::session
