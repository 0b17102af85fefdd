#pragma once
// Look-ups of the document turnover that many modules use: the display
// identifier of a document, the user's level in the cash system, seeks in an
// order of the current table, and the customer's bank accounts.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::payments {

// IDDOKUM: the display identifier of the current DOKOBROT document.
std::string IDDOKUM(bool original = false);
// RKB_USER_LEVEL: the current user's level in system 3.
int RKB_USER_LEVEL();
// SOFTSEEK / HARDSEEK in the order of the current table, its order restored;
// false when the order is not a number or the key not a text.
bool SOFTSEEK(const eval::Value& order, const eval::Value& key, bool last = false);
bool HARDSEEK(const eval::Value& order, const eval::Value& key, bool last = false);
// GETNRRACH: the customer's bank accounts of IMPKL; none when there are none or
// the table cannot be opened (then told).
std::optional<std::vector<std::string>> GETNRRACH(const std::string& customer);
// DISPNRRACH: the account chosen among them, trimmed; "" when none was chosen.
std::string DISPNRRACH(const std::string& customer);

void registerTurnoverLookups();

}  // namespace zux::payments
