#pragma once
// What the ledger reports' selection forms share: the account range and group of
// the last range dialog (the turnover ledger reads them afterwards), account
// masks as conditions, the money pictures of the reports (whole units or grosze
// by the fiscal year), account names for headings, opening balances written from
// a signed amount, control levels, the month bounds of a form, and the older
// group walk over a mask with its S_ variables.
#include <array>
#include <map>
#include <unordered_map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/structure.hpp"
#include "data/account_code.hpp"
#include "platform/eval/value.hpp"
#include "platform/xbase/money.hpp"

namespace zux::reports {

// The values of the last account-range dialog of this thread: accounts as wide
// as KONTO, blank-filled; the kind letter " " all, "B" balance-sheet, "P"
// off-balance.
struct AccountRange {
  std::string from;
  std::string to;
  std::string group;
  std::string kind = " ";
  std::string fromMonth;
  std::string toMonth;
  int table = 0;
};
AccountRange& accountRange();

// The chart-of-accounts order of an account kind: 1 all, 3 balance-sheet,
// 5 off-balance.
int kindOrder(std::string_view kind);

// The condition text of an account mask over a field: "?" matches any one
// character, every other character must match at its own position, positions
// after the mask are free; ".T." for an empty mask.
std::string maskCondition(std::string_view mask, std::string_view field = "KONTO");
// GRUPAKONT: the condition of the last range dialog's group mask.
std::string GRUPAKONT();

// Whether amounts are printed with grosze: MEMGR for fiscal years before 1995,
// MEMGRDEN later; "T" or "t" means yes.
bool withGrosze();
// An amount in the standard money picture. One the picture cannot hold is
// asterisks where the width is fixed, or, where a column may widen, the same
// text grown by the thousands it needs: never a cut number.
enum class MoneyOverflow { Asterisks, Widen };
std::string money(double amount, MoneyOverflow overflow);
// The same from grosze: exact to the widest N17.2 amount and beyond.
std::string money(xbase::Money amount, MoneyOverflow overflow);
// An amount in one of the settings' European pictures ("@E ..."; "." between
// thousands, "," before the grosze): one the picture cannot hold grows by the
// thousands it needs, never cut nor asterisks; exact to the grosz at any size.
std::string europeanMoney(xbase::Money amount, const std::string& picture);
// N2STR: the fixed-width form (asterisks).
std::string N2STR(double amount);
// The reports' form: never cut; the standard width at least.
std::string moneyText(double amount);
std::string moneyText(xbase::Money amount);
// The same laid into `out` in place of its text, its storage kept: for a
// printout that formats an amount on each of a million lines.
void moneyText(std::string& out, xbase::Money amount);
// Sums of amounts in grosze carried in a report's accumulator value, so a
// long column adds without the rounding of numbers.
struct MoneySums final : eval::Object {
  std::vector<xbase::Money> sums;
  std::string className() const override { return "MONEYSUMS"; }
};
// The accumulator's sums (zeros for an empty one), `count` of them.
std::vector<xbase::Money> moneySums(const eval::Value& acc, std::size_t count);
// Sum `i` of the accumulator (zero when it holds fewer), read where it is.
xbase::Money moneySum(const eval::Value& acc, std::size_t i);
eval::Value moneySumsValue(std::vector<xbase::Money> sums);
// The accumulator with `amount` added to its first sum: the sums it holds are
// added to where they are (a report's accumulator is held by its level alone),
// new sums made for an empty one.
eval::Value addedToSums(const eval::Value& acc, xbase::Money amount);
// The accumulator with the sums of `amounts` added, `count` of them: added where
// they are when nothing else holds the accumulator's sums, else in new sums.
eval::Value addedSums(const eval::Value& acc, const eval::Value& amounts, std::size_t count);
// The accumulator with amounts[i] added to its sum i, in the same way: a report
// adding a few amounts an account makes no new sums for each.
eval::Value addedSums(const eval::Value& acc, std::span<const xbase::Money> amounts);
std::string N2STR_KROT(double amount);
std::string N2DEN(double amount);
// UST_PICT: the standard money picture, or one of `width` characters made of the
// fill character (default "9") ending in "9.99" or "9".
std::string UST_PICT(std::optional<int> width = std::nullopt, std::optional<std::string> fill = std::nullopt,
                     bool standard = false);
// The picture of `width` UST_PICT gives for that amount: in a year kept in
// whole units an amount with grosze gets the picture with grosze all the same
// (as wide), so that it is printed as the journal prints it.
std::string amountPictureFor(xbase::Money amount, int width);

// K2S: the trimmed account in its structure picture, padded to DL_K + 4.
std::string K2S(const std::string& account);
// K2S over the lines of one printout: the plan's structure of each synthetic
// account looked up once, and each account's text made once.
using AccountTexts = data::ShownAccounts;
// Texts kept per printout are looked up by the field's bytes as they stand,
// without a text made for each line.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// SKOK_NKSO: the trimmed name of the account in the chart of accounts (KSO, exact
// key), else the default. SKOK_NAZ: the same from the plan of accounts (DEFPLK).
std::string SKOK_NKSO(const std::string& account, const std::string& fallback);
std::string SKOK_NAZ(const std::string& account, const std::string& fallback);

// PISZ_BO: the opening balance of the current record from a signed amount
// (positive to BOWN, negative negated to BOMA; with clearOther the other side
// 0). False, and nothing written, when the table cannot be locked.
bool PISZ_BO(double balance, bool clearOther);
// ROB_BO: PISZ_BO on the current KSO record (the other side cleared); the area
// that was selected is selected again and given back with the outcome.
struct OpeningBalanceWrite {
  int previousArea = 0;
  bool written = false;
};
OpeningBalanceWrite ROB_BO(double balance);

// IL_PODZK: how many of the split positions MEMK1..MEMK5 are shorter than DL_K.
int IL_PODZK();

// Control levels: account-prefix lengths 0..DL_K (0 none).
using Levels = std::array<int, 5>;
// SORTPROC: from the largest to the smallest.
void SORTPROC(Levels& levels);
// SPRSTOPIEN: the message refusing level `index` (1-based) of the levels, or
// nothing. `groupLength` is the length of the caller's account group; the later
// levels compared reach the fourth, and the fifth with `withNames`.
std::optional<std::string> levelError(const Levels& levels, int index, int groupLength, bool withNames);
// The message refusing a whole set on acceptance (all five 0), or nothing.
std::optional<std::string> levelsError(const Levels& levels);
// SPRSTK0: the dialog of the five levels (defaults MEMSK1..MEMSK5, each of the
// first four checked as it is left against the caller's group length IL, all
// five on acceptance), with the check box of names in sums when `names` is
// given (its answer written back). The levels sorted, shown in the window of
// the chosen levels; nothing on Esc.
std::optional<Levels> SPRSTK0(bool* names = nullptr);
// RETSTOPNIE: the level lengths of an "X" picture with "-" between the levels;
// nothing after "Maksymalnie 5 stopni kontroli!" when it has more than five.
std::optional<Levels> RETSTOPNIE(const std::string& picture);

// Month texts "RRRR/MM": a month typed with one digit padded with a zero.
std::string padMonth(const std::string& yearMonth);
// ODMIES: the neighbouring month (shift +1 or -1) with the year rolled over.
std::string ODMIES(const std::string& yearMonth, int shift);
// The fiscal period number ("01".."13") of a month text of the form; the closing
// period "RRRR/MM/13" counts as "13".
std::string periodOfMonth(const std::string& yearMonth);
// The lower bound condition "FIELD->mm>='nn'".
std::string fromMonthCondition(const std::string& from);
// DORRMM: the upper bound condition; a closing-period "to" with a shorter "from"
// bounds at the fiscal year's last month, and a closing-period "to" always lets
// period 13 in.
std::string DORRMM(const std::string& from, const std::string& to);

// The older group walk over a mask, kept in the S_ variables.
struct GroupWalk {
  std::string field;               // S_NAZPOL
  std::string group;               // S_GRUP: the mask cut after its last character other than "?"
  std::string prefix;              // S_POCZ: the part before the first "?"
  std::string condition = ".T.";   // S_WARUN
  std::string from;                // S_ZAK_OD
  std::string to;                  // S_ZAK_DO
};
// The S_ variables as the evaluator holds them (public variables).
GroupWalk groupWalk();
void setGroupWalk(const GroupWalk& walk);
// P_GRUP's work: the condition of a mask over the field ("substr (" prefix
// comparisons of its runs, ".t." when it has none) and the cut mask.
struct GroupMask {
  std::string condition;
  std::string group;
  std::string prefix;
};
GroupMask groupMask(const std::string& mask, const std::string& field);
// TOP_GRUP / SKIP_GRUP: the first / next record of the current area satisfying
// S_WARUN while the field starts with S_POCZ; false (at the end of the table)
// when there is none.
bool TOP_GRUP();
bool SKIP_GRUP();
// TOP_GR_Z / SKIP_GR_Z: the same within S_ZAK_OD..S_ZAK_DO, the table's filter
// cleared first.
bool TOP_GR_Z();
bool SKIP_GR_Z();
// KON_GRUP, KON_GR_Z: the S_ variables back to empty and S_WARUN to ".T.".
void KON_GRUP();

void registerSelectionFunctions();

}  // namespace zux::reports
