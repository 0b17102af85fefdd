#pragma once
// Checks of a whole account code: its dictionary segments against the
// dictionaries, and its presence in the chart of accounts with the offer to add it.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "accounts/structure.hpp"

namespace zux::accounts {

// The dictionary check of codes for the time of one operation: the segment lists
// of the synthetic accounts met and the dictionary codes found are kept until it
// ends (others' changes show at the next operation).
class DictionaryCheck {
 public:
  // With `collect` a missing code is added to the collection list instead of
  // refusing the code.
  explicit DictionaryCheck(bool collect = false) : collect_(collect) {}
  // True when every checked segment of the account holds a code of its
  // dictionary. `voucher` begins the collected line.
  bool check(const std::string& account, const std::string& voucher = {});
  // The collected lines, each once, in the order they were met.
  const std::vector<std::string>& collected() const { return collected_; }

 private:
  const std::vector<Segment>& segments(const std::string& synthetic);
  bool collect_;
  std::map<std::string, std::vector<Segment>> segments_;
  std::set<std::string> definitions_;  // dictionaries found defined
  std::set<std::string> found_;        // dictionary keys found in this run
  std::vector<std::string> collected_;
  std::set<std::string> seen_;
};

// One account through the dictionary check; in collect mode the missing codes are
// added to `collection` (each once) and the code passes.
bool KONTR_KONT(bool collect, const std::string& account, std::vector<std::string>* collection = nullptr,
                const std::string& voucher = {});

// The code completed with "0" on the right to DL_K.
std::string completedCode(const std::string& account);

// Asks the name of an account being added to the chart, with a proposal; nothing
// for Esc.
using NameQuestion = std::function<std::optional<std::string>(const std::string& account, const std::string& proposal)>;

// Appends an account to the chart as the chart check does: the code completed
// with "0" to DL_K, the name, off-balance when the plan makes it so. False when
// the append was refused.
bool addChartAccount(const std::string& account, const std::string& name);

// The chart check of an accepted account (under MEMKSO): a missing account is
// offered for the chart ("TAK" asks its name and appends it, off-balance by the
// plan), and a synthetic account missing from the plan is added to it. The check
// is advisory: false only when the dictionary check refuses the code.
bool SPR_KSO(const std::string& account, const std::string& proposal, const NameQuestion& askName);

// WYP_FAK: the settlement identifier rule of the item forms (the document
// entry's position box and the settlements register): with MEMFAK on, an empty
// identifier is refused when the debit or the credit account (either may be
// empty) is a settlement account by the plan (open under its alias), with
// "Niewypełnione pole identyfikator rozrachunków !". True when it may stand.
bool WYP_FAK(const std::string& identifier, const std::string& debit, const std::string& credit);

}  // namespace zux::accounts
