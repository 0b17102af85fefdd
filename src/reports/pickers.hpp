#pragma once
// The pickers the document and journal reports share: the users of the users
// table and the chosen user numbers (XNR_UZYTK), the check of a typed field of
// user numbers, and the fiscal periods offered for a report.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fintools/user_numbers.hpp"
#include "platform/eval/value.hpp"

namespace zux::console {
class Get;
}

namespace zux::reports {

// A user of the list: login and number as the users table holds it (two
// characters, right-aligned: " 1", "12").
struct ListedUser {
  std::string ident;
  std::string number;
  bool operator==(const ListedUser&) const = default;
};
using UserList = std::vector<ListedUser>;

// TWORZ_TUZYT: one entry per distinct user number of the users table, in the
// table's order (the first record always taken, deleted records left out).
UserList TWORZ_TUZYT();

// USERID: the login of the user with the number (compared right-aligned in two
// positions), as wide as the users table's login field; question marks as wide
// for a number nobody has; "" when the users table cannot be opened. The
// table is read on first use and again when a number is not found.
std::string USERID(const std::string& number);

// The width of XNR_UZYTK.
inline constexpr int kChosenUsersWidth = 45;

// The chosen user numbers (XNR_UZYTK, a selection text of the alert box) as a
// set compared whole.
using data::ChosenUsers;
using data::userNumber;

// The multiple choice "Wybierz użytkownika :" over the users of the list,
// starting from the selection given; the new selection (the numbers separated
// by blanks, 45 characters), the one given on Esc.
std::string chooseUsers(const UserList& users, const std::string& selection);
// WYB_NRUZYT: that choice starting from XNR_UZYTK, the answer kept there.
std::string WYB_NRUZYT(const UserList& users);

// The check of a typed field of user numbers: an empty text passes; otherwise
// every word must be the number of a listed user (else the message of L_2_T and
// false). Accepted numbers come back right-aligned to two characters, sorted,
// without repeats, each followed by a blank, after a leading blank, in 45
// characters.
std::optional<std::string> checkUserNumbers(const std::string& text, const UserList& users);
// SPR_ZN on an entry field: rewrites the field with the checked text.
bool SPR_ZN(console::Get& field, const UserList& users);

// L_2_T: the users XNR_UZYTK names, as {login, number} (TAB) and their numbers
// (TAB2); nothing (after the message) when a number is not in the list.
struct UserChoice {
  UserList users;
  std::vector<std::string> numbers;
};
std::optional<UserChoice> L_2_T(const UserList& users);

// A fiscal period as the pickers offer it: its name right-aligned to 16
// characters ("styczeń/2025", "13/2025/01") and its number ("01".."13").
struct PeriodItem {
  std::string name;
  std::string number;
  bool operator==(const PeriodItem&) const = default;
};
// LISTA_MC: periods 1 to n; 13 counts as 12, and for 12 a later fiscal year in
// the year list limits the periods to the months before its start and adds the
// closing period "13".
std::vector<PeriodItem> LISTA_MC(int n);
// WYB_MC: the single choice "Wybierz miesiąc:"; "01" at once for 1, "00" for n
// outside 1..14 or on Esc.
std::string WYB_MC(int n);
// WYB_MC_MULTI: the same as a multiple choice; the numbers separated by single
// blanks, "01" for 1, "00" out of range, "" when nothing is chosen.
std::string WYB_MC_MULTI(int n);

void registerPickerFunctions();

}  // namespace zux::reports
