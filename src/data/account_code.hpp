#pragma once
// An account code, in the three forms it takes. A user types it short ("100"),
// in full ("1000000000000") or with the separators of its structure
// ("201-01"); a table stores it in its own form (completed with "0" to the
// field's width, the plan of accounts as typed); screens, printouts and files
// show it through its structure picture ("100", "201-01"). Every place that
// completes, compares, seeks, bounds or shows a code goes through this type,
// so that a code typed one way finds the account stored another way.
//
// The structure of a code is its synthetic account's picture in the plan of
// accounts (DEFPLK, field STRUKT: groups of "#" joined by "-", one "#" per
// character of the code), else the default picture of the account split
// (MEMK1..MEMK5). The plan is read through its opener; every look-up leaves
// the caller's selected area and the plan's order and record as they were.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/eval/text_picture.hpp"

namespace zux::data {

// ---------------------------------------------------------------------------
// Structure pictures.

// `width` fill characters with "-" inserted after each of the five positions
// that lies within them (equal positions insert twice).
std::string splitPicture(std::array<int, 5> positions, int width, char fill = 'X');

// The default structure of the settings: the synthetic length (the smallest
// end position) and "@R " + the picture.
struct DefaultStructure {
  int syntheticLength = 0;
  std::string picture;
};
DefaultStructure defaultStructure();

// The length of the synthetic part of a code (MEMSYNT, 3 by default).
int syntheticLength();

// The number of code characters of a picture ("#", or "0" standing for it).
int pictureLength(const std::string& picture);
// Whether the code carries characters other than "0" and blanks after `length`.
bool significantBeyond(const std::string& account, int length);

// The entry and display picture of a code ("@R " + its synthetic account's
// structure, widened by "#" when the code carries digits beyond it; the
// default structure when the plan has no such synthetic account) and the code
// length of that synthetic account.
struct AccountPicture {
  std::string mask;
  int length = 0;
};
AccountPicture accountPicture(const std::string& account);

// ---------------------------------------------------------------------------
// The code.

// Where a code is stored, each with its own form.
enum class AccountField {
  Ledger,  // KONTO of the chart (KSO), postings, package lines, budget, contra
           // pairs, settlements: DL_K characters, completed with "0"
  Plan,    // KONTO of the plan of accounts (DEFPLK): as typed, blank-padded to DL_K
  Group4,  // KONTO4 of the cost table: DL_K4 characters, completed with "0"
  Cost,    // KONTO5 of the cost table: DL_K5 characters, completed with "0"
};

class AccountCode {
 public:
  AccountCode() = default;

  // What a user typed. The structure's separators may stand between the
  // segments; a segment typed shorter than its structure's group is completed
  // with "0" ("201-1-5" under ###-##-### is 201105). Nothing when the text is
  // no code: a blank inside, "+", ".", or separators that do not fit the
  // structure. An empty text is the empty code.
  static std::optional<AccountCode> typed(std::string_view text);
  // The value of a booking generator's account expression: as typed, where
  // every other character than a digit stands for "0".
  static AccountCode generated(std::string_view text);
  // As a table holds it (any of the stored forms; blanks around are dropped).
  static AccountCode stored(std::string_view field);
  // A code typed or stored: as typed when it is a code, else the text as it
  // stands (a bound or a look-up that refuses nothing finds nothing with it).
  static AccountCode given(std::string_view text);

  bool empty() const { return code_.empty(); }
  // The code's characters without separators and padding ("100", "20101",
  // "1000000000000"): the prefix a range bound or a seek by beginning uses.
  const std::string& characters() const { return code_; }
  // The code without the zeros that complete it ("1" for 100, "20101" for
  // 201-01): every stored form of the code begins with it.
  std::string significant() const;
  // The stored form of the field.
  std::string in(AccountField where) const;
  std::string ledger() const { return in(AccountField::Ledger); }
  // The code through its structure picture, as K2S prints it: padded with
  // blanks to DL_K + 4. A typed code is an account: shown as the ledger
  // completes it; a stored one (an account, or the prefix of a group) as it
  // stands.
  std::string pictured() const;
  // The shown form: the pictured code without the blanks and separators
  // after it ("100", "201-01").
  std::string shown() const;
  // The bounds of a range of codes stored `width` wide: the lower completed
  // with "0", the upper with "9" (an empty bound covers everything).
  std::string lowerBound(int width) const;
  std::string upperBound(int width) const;
  // Whether the account lies within the group of `prefix`: its code, as the
  // ledger completes it, begins with the prefix's characters.
  bool within(const AccountCode& prefix) const;

  // The same account: the same code once both are completed with "0".
  friend bool operator==(const AccountCode& a, const AccountCode& b);

 private:
  AccountCode(std::string code, bool account) : code_(std::move(code)), account_(account) {}
  std::string code_;
  bool account_ = false;  // typed or generated: a whole account
};

// A group mask typed with the structure's separators, in the positions of the
// stored code ("201-?1" under ###-## is "201?1"): "?" stands for any one
// character, the other characters for themselves; a mask without separators
// is taken as it stands.
std::string accountGroupMask(std::string_view typed);

// The shown forms of the codes of one printout, screen or file: each
// synthetic account's picture looked up once, each code's form made once.
class ShownAccounts {
 public:
  // The pictured form (K2S) of a stored code, kept for the codes that come
  // again (a register's lines).
  const std::string& operator()(std::string_view stored);
  // The same not kept, for a walk that meets each code once (the chart's
  // reports): valid until the next call.
  const std::string& once(std::string_view stored);
  // The shown form of a stored code.
  std::string shown(std::string_view stored);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  int synthetic_ = -1;  // the synthetic account's length, taken at the first code
  int width_ = 0;       // the pictured code's width, taken with it
  // A synthetic account's picture, its mask read once for the codes laid into it.
  struct Laid {
    AccountPicture picture;
    eval::TextPicture mask;
  };
  std::map<std::string, Laid, std::less<>> pictures_;
  // The picture of the synthetic account asked last (a copy: the object may be copied).
  std::optional<std::pair<std::string, Laid>> last_;
  // The picture of codes longer than their structure, by synthetic account: it
  // depends on the synthetic alone, and looking it up in the plan for every such
  // code was most of a year-wide printout's cost.
  std::map<std::string, eval::TextPicture, std::less<>> longPictures_;
  // The long picture asked last (a copy, as last_ is).
  std::optional<std::pair<std::string, eval::TextPicture>> lastLong_;
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> pictured_;
  std::string once_;

  std::string picture(std::string_view stored);
};

}  // namespace zux::data
