#pragma once
// Balances and turnovers of the chart of accounts (alias KSO), read the same way
// by every report: blocks to be evaluated on the current KSO record, direct
// accessors on it, the sum over a range of accounts, and the two look-ups in the
// plan of accounts (DEFPLK) telling cost and off-balance accounts.
#include <optional>
#include <string>
#include <string_view>

#include "platform/eval/value.hpp"

namespace zux::data {

// Blocks over the current KSO record, each compiled once per text.
eval::BlockPtr DAJ_BOWN();
eval::BlockPtr DAJ_BOMA();
// Turnover of a period (default the booking period); 0 outside 1 to 13.
eval::BlockPtr DAJ_MIESWN(std::optional<int> period = std::nullopt);
eval::BlockPtr DAJ_MIESMA(std::optional<int> period = std::nullopt);
// Turnover before the period (periods 1 to p - 1; at most 14).
eval::BlockPtr DAJ_NARWN(std::optional<int> period = std::nullopt);
eval::BlockPtr DAJ_NARMA(std::optional<int> period = std::nullopt);
// Debit-minus-credit balance at the end of the period (at most 13).
eval::BlockPtr DAJ_SALDO(std::optional<int> period = std::nullopt);

// The texts those blocks are compiled from.
std::string turnoverText(char side, int period);        // "KSO->WN05" or "0"
std::string turnoverBeforeText(char side, int period);  // "KSO->WN01+...+KSO->WN04" or "0"
std::string balanceText(int period);

// Direct accessors on the current KSO record.
double KSONARWN(std::optional<int> period = std::nullopt);
double KSONARMA(std::optional<int> period = std::nullopt);
double KSOALLWN(std::optional<int> period = std::nullopt);
double KSOALLMA(std::optional<int> period = std::nullopt);
double KSOMIESWN(std::optional<int> period = std::nullopt);
double KSOMIESMA(std::optional<int> period = std::nullopt);
double KSOPOPWN();
double KSOPOPMA();
double KSOSALDO(std::optional<int> period = std::nullopt);

// The block's sum over the accounts from the first beginning with `from` while
// their first LEN(to) characters are not above `to` (default `from`); 0 when no
// account begins with `from`. KSO's record and order are kept.
double SUMYKSO(const std::string& from, std::optional<std::string> to, const eval::Value& period,
               const eval::BlockPtr& block);
// The inner loop: from the current KSO record to the end of the range.
double DODAJ(const std::string& to, const eval::BlockPtr& block);

// Whether the account is a cost (off-balance) account by the plan of accounts.
bool KONTOKOSZT(const std::string& account);
bool POZABILANS(const std::string& account);

// The diagnostic screen of the seven sums.
void TESTSUM();

void registerBalanceFunctions();

}  // namespace zux::data
