#pragma once
// Shared between the parts of the login service (not for other folders).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"
#include "session/login.hpp"

namespace zux::session::login_detail {

LoginClock now();

// The users table, opened when needed (the program ends when it cannot be).
// Returns null when it cannot be opened; *openedHere tells whether this call opened it.
xbase::Area* usersArea(bool* openedHere = nullptr, bool create = false);
void closeUsersIfOpened(bool openedHere);
// The record of the identifier (trimmed, compared exactly after trimming), by a
// sequential search over the whole table; 0 when none. The position moves there.
uint32_t findIdent(xbase::Area& a, const std::string& ident);
// The current record of the users table as a user record.
UserRecord readUser(xbase::Area& a);
// Locks a record of the users table without touching the table's other locks.
bool lockUserRecord(xbase::Area& a, uint32_t recno, bool keepOthers);

// Whether check values can be computed: the installation's salt file beside
// the users table is there and whole, or can still be made (no stored values
// yet). The message that says what to do when it cannot.
bool saltUsable();
std::string saltMissingMessage();

// PBKDF2-HMAC-SHA-256 of the password and salt into `length` bytes at `out`.
void pbkdf2Sha256(std::string_view password, std::string_view salt, int iterations, unsigned char* out,
                  std::size_t length);

// The check value of a typed password for the user, and the comparison.
double checkValue(const std::string& password, const std::string& number);
std::string padNumber(const std::string& number);

// Password policy.
struct Policy {
  int days = 0;
  int minLength = 0;
  bool digits = false;
  bool upper = false;
  int reuse = 0;
};
Policy policy();
void setPolicy(const Policy& p);
bool checkPolicy(const std::string& password, const std::string& number);
// The validity check by check value.
bool checkValidity(double value, const std::string& number);
bool writeHistory(double value, const std::string& number, eval::Date date);

// Registry mark and logs. The running module's sign of life in the users table
// (taken once, at the login), and the logged-in marks of modules whose process
// has ended, forgotten.
void takeAliveSign(const std::string& usersTable);
void forgetEndedMarks();
std::string launcherKey();
bool launcherLive();
void setLauncherLive(bool live);
std::string loggedTime();

}  // namespace zux::session::login_detail
