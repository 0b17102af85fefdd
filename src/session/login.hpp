#pragma once
// Users, login and rights: the users table UZYTK.DBF (catalogue 3) and the password
// history UZPSSWD.DBF (catalogue 9), the current user with his rights, the password
// check value and policy, the login dialog and the start-up service, the lock
// screen, the logged-in mark and the login logs.
//
// Password check values. A check value is a 9-digit number derived with
// PBKDF2-HMAC-SHA256 from the first 11 characters of the password (blank-padded),
// the user number and a random salt of the installation. The salt and the
// iteration count live in the file UZSALT.CFG beside the users table, written once
// when the first value is computed, so that every program of the installation
// derives the same values and a copied users table gives nothing away cheaply.
// The empty password is stored like any other: as the check value of eleven
// blanks for that user (so it differs between users, and an empty password is
// recognised by comparing with that value).
//
// A user counts as logged in while his record in the users table is locked by his
// process; the logged-in mark in the key-value store only lets modules of the same
// user on this machine run side by side.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"
#include "session/program.hpp"

namespace zux::session {

// The current user, as the login service holds it for the whole process.
struct UserRecord {
  std::string number = " 0";  // NR_UZYTK
  std::string ident;           // trimmed
  std::string name;            // trimmed
  double check = 0;            // HASLO
  std::string rights = std::string(25, '6');
  std::string folder;          // KATALOG
  int kind = 0;                // 6 for a user read from the table
  uint32_t recno = 0;          // record in the users table (0: none)
  std::string print = std::string(26, '1');
  bool active = true;
};
UserRecord currentUser();
void setCurrentUser(const UserRecord& u);
// Back to the state before any login (tests; a new process).
void resetLogin();

// The ten-element array form of the record (element 4, the check value, is given
// only to the process itself and never written out).
eval::Value userRecordValue(const UserRecord& u);
UserRecord userRecordFrom(const eval::Value& v);

// Rights.
int rightLevel(const std::string& rights, int system);
int USER_SYSTEM(std::optional<int> n = std::nullopt);
int USER_LEVEL();
bool USER_RIGHT(std::optional<int> n);
bool USER_RMOD(std::optional<int> n, int system);
std::string USER_STR();
std::string USER_NAME();
std::string USER_IDENT();

// The check value. `number` is the user number as stored (" 0") or any text that
// trims to it.
double H_CHKSUM(const std::string& password, const std::string& number);
// True when the stored value is that of the empty password for the user.
bool isEmptyPassword(double stored, const std::string& number);

// Creating or changing a user (the demo-installation tool, administration): the
// record with the number is updated, or appended when there is none; the password
// is stored as its check value and, when not empty, entered in the password history
// with the date `passwordDate` (today when empty). Rights: one digit per system.
// False with a Polish message in *error when the users table cannot be opened or
// written.
struct UserSpec {
  std::string number;    // "0".."99", right-aligned to two places when stored
  std::string ident;     // upper-cased
  std::string name;
  std::string rights;
  std::string password;
  std::string folder;
  eval::Date passwordDate;
  bool active = true;
};
bool storeUser(const UserSpec& spec, std::string* error = nullptr);

// Iterations of the slow hash written into a new installation's salt file
// (default 60000, some tens of milliseconds). Tests lower it.
void setHashIterations(int iterations);

// --- the Part's functions -----------------------------------------------------
// Current user record and system.
eval::Value H_SETGET(const eval::Value& record);
std::string USER_USER();
bool USER_WYDR();
bool USER_EMI();
// Identifier and name of a user by number; "" when absent.
std::string WEZ_UZYT(const std::string& number);
std::string WEZ_UZYTN(const std::string& number);
// Systems of the suite.
eval::Value SYSLIST();
std::string SYSNAME(std::optional<int> system);
int SYSCHOOSE(std::optional<int> current, bool withAll);

// The login dialog and the password boxes.
bool H_CHECK(bool skipRights, std::optional<bool> count, std::optional<int> system,
             std::optional<std::string> ident, std::optional<std::string> password);
// NIL on Escape, else the typed text trimmed.
eval::Value H_GETBOXED(const std::string& title, const eval::Value& ignored, const std::string& help,
                       std::optional<int> maxLength);
bool CHKPASSWD(const std::string& password);
bool SPRHASLO();
bool H_SETPASSWD(const std::string& password);
bool USTHASLO();
// ZMIEN_HASLO, the menus' "Ustawianie hasła": the present password asked
// (SPRHASLO), then the change (USTHASLO, which asks for it once more); a wrong
// one says "Nie jesteś uprawniony do zmiany hasła.".
void ZMIEN_HASLO();
void HASLO0();
eval::Value AKTUZ(bool quiet);

// Password policy.
void TAVOPARSPW();
void INITPASSWDPARAMS(bool admin);
int GETPASSWDTIME();
int GETPASSWDMINLEN();
bool GETPASSWDDIGIT();
bool GETPASSWDUPPER();
int GETPASSWDDUPL();
bool CHECKPASSWD(const std::string& password, std::optional<std::string> number);
bool CHECKOUTDATE(const std::string& password, std::optional<std::string> number);
bool WRITEPASSWD(const std::string& password, std::optional<std::string> number);

// Start-up.
bool STARTER(int system, const std::string& mode, const std::string& keyword);
bool UZYTKOWNIK(bool forced, int system, const std::string& mode);
std::string GETSTARTERMODE();
// Lets STARTER log in again (tests; a new process).
void resetStarter();

// Logs and the logged-in mark.
bool STARTREJMOD();
bool ENDREJMOD();
bool REGADDUSER(const std::string& text);
std::string REGREADUSER();
bool REGADDLOGGEDUSER(const std::string& ident, int system);
bool ISUSERLOGGED(const std::string& ident);
bool REGCLEARLOGGEDUSER(const eval::Value& ident, const eval::Value& system);
bool CHNGUSER(const std::string& ident);
// The chosen monthly logs as CSV files of the same name (texts in Windows-1250).
void REJLOG2CSV();
bool rejLogToCsv(const std::string& iniPath);

// Registers every function of the login service with the evaluator by name.
void registerLoginFunctions();

}  // namespace zux::session
