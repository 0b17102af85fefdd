// The data-set choice on plain data: which branches and sets are offered, what
// the last-choice file proposes, and the dialogs' order. No table and no screen.
#include <algorithm>
#include <cstdio>

#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "session/datasets.hpp"
#include "ui/alert.hpp"

namespace zux::session {

using namespace zux::literals;
using eval::Value;

namespace {

using zux::text::rtrim;
using zux::text::trim;
// Only trailing blanks are ignored, so "AB" and "AB  " are one code, while a leading blank or
// another letter case makes a different one.
bool sameCode(const std::string& a, const std::string& b) { return rtrim(a) == rtrim(b); }

// The result points into the caller's vector, so it holds only as long as that vector is
// unchanged. It is null for an unknown number, and the first record wins when a number occurs
// twice.
const BranchRec* branchOf(const std::vector<BranchRec>& branches, int number) {
  for (const auto& b : branches)
    if (b.number == number) return &b;
  return nullptr;
}
const SetRec* setOf(const std::vector<SetRec>& sets, int number) {
  for (const auto& s : sets)
    if (s.number == number) return &s;
  return nullptr;
}
// A filter left empty lets the record through. The test comes first because calling an empty
// std::function throws.
bool passes(const BranchFilter& f, const BranchRec& b) { return !f || f(b); }
bool passes(const SetFilter& f, const SetRec& s) { return !f || f(s); }

// Positions count from 1, as the dialogs do. With numbers {3, 7, 9} a proposed 7 gives 2, and a
// proposed 5, which is not in the list, falls back to 1.
int highlightOf(const std::vector<int>& numbers, int proposed) {
  for (std::size_t i = 0; i < numbers.size(); ++i)
    if (numbers[i] == proposed) return int(i) + 1;
  return 1;
}

// It keeps references to the caller's lists, filters and dialogs, so it must not outlive the call
// that made it. The two counts tell how long the list last built by each method was; chooseDataSet
// reads them after the methods return.
struct Chooser {
  const std::vector<BranchRec>& branches;
  const std::vector<SetRec>& sets;
  const BranchFilter& branchOk;
  const SetFilter& setOk;
  const ChoiceDialogs& ui;
  int branchCount = 0;
  int setCount = 0;

  // SETDCGROUP: -1 no branch allowed, 0 Escape, else the branch number.
  int chooseBranch(int proposed) {
    // A choice that fails the second test starts the round again with a freshly built list, so the
    // filters are asked anew for each record.
    for (;;) {
      std::vector<int> numbers;
      std::vector<std::string> labels;
      for (const auto& b : branches) {
        if (!passes(branchOk, b)) continue;
        // A branch is worth offering only if at least one of its sets passes the set filter;
        // otherwise the user would pick it and then find an empty set list.
        bool hasSet = std::any_of(sets.begin(), sets.end(),
                                  [&](const SetRec& s) { return sameCode(s.group, b.code) && passes(setOk, s); });
        if (!hasSet) continue;
        numbers.push_back(b.number);
        labels.push_back(trim(b.code));
      }
      branchCount = int(numbers.size());
      if (numbers.empty()) return -1;
      int chosen = numbers[0];
      if (numbers.size() > 1) {
        // The dialog opens only for two or more branches. Without a pick callback the answer is 0,
        // which counts as Escape.
        int k = ui.pick ? ui.pick("Wybierz oddział"_cp, labels, highlightOf(numbers, proposed)) : 0;
        if (k <= 0 || k > int(numbers.size())) return 0;
        chosen = numbers[std::size_t(k) - 1];
      }
      // The branch is read again: another workstation may have changed it meanwhile.
      const BranchRec* again = branchOf(branches, chosen);
      if (again && passes(branchOk, *again)) return chosen;
      // With a single branch no dialog halts the loop, so going round again could repeat for ever;
      // the refusal is returned instead.
      if (numbers.size() == 1) return -1;
    }
  }

  // SETDCSET: -1 no set allowed, 0 Escape, else the set number.
  int chooseSet(int branch, int proposed) {
    const BranchRec* b = branchOf(branches, branch);
    // The branch is tested here too, so an unknown or refused number ends as "no set allowed"
    // before b is used in the loop.
    if (!b || !passes(branchOk, *b)) return -1;
    for (;;) {
      std::vector<int> numbers;
      std::vector<std::string> labels;
      for (const auto& s : sets) {
        if (!sameCode(s.group, b->code) || !passes(setOk, s)) continue;
        numbers.push_back(s.number);
        labels.push_back(trim(s.name));
      }
      // The count is stored before the empty test, so the caller sees 0 and not the length of an
      // earlier branch's list.
      setCount = int(numbers.size());
      if (numbers.empty()) return -1;
      int chosen = numbers[0];
      if (numbers.size() > 1) {
        int k = ui.pick ? ui.pick("Wybierz zestaw danych", labels, highlightOf(numbers, proposed)) : 0;
        if (k <= 0 || k > int(numbers.size())) return 0;
        chosen = numbers[std::size_t(k) - 1];
      }
      const SetRec* again = setOf(sets, chosen);
      // The set must still belong to this branch as well as pass the filter.
      if (again && sameCode(again->group, b->code) && passes(setOk, *again)) return chosen;
      if (numbers.size() == 1) return -1;
    }
  }
};

}  // namespace

ChoiceOutcome chooseDataSet(const std::vector<BranchRec>& branches, const std::vector<SetRec>& sets,
                            const BranchFilter& branchOk, const SetFilter& setOk, int proposedBranch,
                            int proposedSet, const ChoiceDialogs& ui) {
  ChoiceOutcome out;
  // The proposal stands in the result until a choice is complete. A caller must look at chosen,
  // because after Escape these numbers are just what was passed in.
  out.branch = proposedBranch;
  out.set = proposedSet;
  Chooser c{branches, sets, branchOk, setOk, ui};
  int highlight = proposedBranch;
  for (;;) {
    int branch = c.chooseBranch(highlight);
    if (branch < 0) {
      if (ui.message) ui.message("Nie jesteś uprawniony;do pracy w żadnym oddziale!"_cp);
      return out;
    }
    if (branch == 0) return out;
    int set = c.chooseSet(branch, proposedSet);
    if (set < 0 && ui.message) ui.message("Nie jesteś uprawniony;do żadnego zestawu danych!"_cp);
    if (set > 0) {
      out.branch = branch;
      out.set = set;
      out.chosen = true;
      // True only when neither list left anything to choose, so the result came without a dialog.
      out.single = c.branchCount == 1 && c.setCount == 1;
      return out;
    }
    // The set list was left or empty: back to the branches when there was a choice.
    if (c.branchCount <= 1) return out;
    // The branch just left is highlighted when the list comes up again, in place of the one first
    // proposed.
    highlight = branch;
  }
}

LastChoice readLastChoice(const Value& content, std::optional<eval::Date> fileDate, eval::Date today,
                          bool autoReuse) {
  LastChoice out;
  auto a = content.array();
  // Content that is not an array starting with two numbers gives the default LastChoice, so a
  // damaged file is the same as none.
  if (!a || a->items.size() < 2 || !a->items[0].isNumber() || !a->items[1].isNumber()) return out;
  out.branch = int(a->items[0].number());
  out.set = int(a->items[1].number());
  // The dialogs may be skipped only when reuse is switched on and the file carries today's date; a
  // missing date counts as not today.
  out.takeDirectly = autoReuse && fileDate && *fileDate == today;
  return out;
}

std::string lastChoiceFile(int system) {
  char buf[32];
  // The number takes three digits: 7 gives LAST_007.CFG, 1234 gives LAST_234.CFG and a negative
  // one LAST_000.CFG.
  std::snprintf(buf, sizeof buf, "LAST_%03d.CFG", system < 0 ? 0 : system % 1000);
  return buf;
}

BranchFilter userBranchFilter(const std::string& groups) {
  // The text is captured by copy, so the filter may be kept after the caller's string is gone.
  return [groups](const BranchRec& b) { return ui::CHOOSED(groups, Value(b.number)); };
}

SetFilter systemSetFilter(int system) {
  // System 0 keeps each set without looking at its list of systems.
  return [system](const SetRec& s) { return system == 0 || ui::CHOOSED(s.systems, Value(system)); };
}

}  // namespace zux::session
