#pragma once
// The account window: a code typed segment by segment under the structure of its
// synthetic account, each dictionary segment checked against its dictionary (with
// the offer to add the code or pick one from the list), the name proposed from
// the descriptions, and the read-only window of the current account.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "accounts/checks.hpp"
#include "accounts/entry.hpp"
#include "platform/console/get.hpp"

namespace zux::accounts {

// The caller's own test of a code the window confirmed (for example the cost
// register wants a code beginning with "4"); none accepts every code.
using AccountTest = std::function<bool(const std::string& account)>;

// How the window was asked for.
struct WindowRequest {
  int row = 0;
  int col = 0;
  AccountTest test;
  std::string picture;      // the caller's picture, used without dictionaries
  int mode = 1;             // 1 append, 2 update
  bool dictionaries = true;
};

// The account field's validation: runs the window until the code is accepted or
// Esc, then (in the package-lines and cost tables) puts the code into the active
// field. Silent accepts at once. Otherwise the code is always reported as not
// accepted: the caller decides by its own test.
bool WPISZ_KON(std::string& account, std::string& name, const WindowRequest& request, bool silent = false);
// The outer loop of the window; true when a code was accepted, false for Esc
// (the account holds the last value).
bool WPISZ_SYNT(std::string& account, std::string& name, const WindowRequest& request);
// Draws the window and runs its fields; false when Esc or PgUp ended it (or the
// dictionary tables cannot be opened: the field keeps its value).
bool XWPISZ_KON(int col, int rowOffset, const std::string& picture, bool editable, int length, int mode,
                std::string& account, std::string& name);
// The read-only window of the current account, until a key.
void WYS_KON();
// POD_KWN: the look-up of an account field: Tab opens the chart's accounts from
// the typed prefix (SZUKKONTO), any other look-up key the account window at the
// row and column given; the account taken goes into the field. True when one
// was taken.
bool POD_KWN(console::Get& field, int row, int col);
// The account of the current context.
std::string WEZ_KONTO();

// The description lines of all segments padded to five, then the plan name of the
// synthetic account and the account's chart name (nothing when the chart cannot
// be opened).
std::vector<std::string> TWORZ_INF(const std::string& account, int length);
// One row per segment: the account with that segment's digits and dots elsewhere,
// and its description.
std::vector<std::pair<std::string, std::string>> TWORZ_TKON(const std::string& account, int length);
// The row of TWORZ_TKON of the focused segment (counted from 0); empty for a
// segment the account does not have.
std::pair<std::string, std::string> WYM_TKON(const std::string& account, int length, int focused);
// Puts a picked code into an account field at its cursor, over as many characters
// as the code has (cut at the end of the field), and shows it; false without a
// field or a code.
bool POD_SLOW(console::Get* field, const std::string& code);
// Without a code: the description lines of the account (as TWORZ_INF).
std::vector<std::string> POD_SLOW(const std::string& account, int length);

// The dictionary entry form of a dictionary (its code and used description
// columns under their headings) with the code preset; the code added, or nothing.
std::string DOP_SUB(const std::string& ident, const std::string& code, int length);
// The dictionary's pick list; the chosen code, or nothing ("Słownik jest pusty !"
// shown for a dictionary without codes of its length).
std::string WYB_SUBKONTO(const std::string& ident, int length);
// The analytic tails of the chart accounts of a synthetic account with their
// names; the chosen tail, or nothing.
std::string PBEZ_SLOW(const std::string& synthetic);

// The chart check's name question: in place at a row and column (picture "@S58")
// when a position is given, else the dialog "Podaj nazwę konta: " + account.
NameQuestion accountNameQuestion(std::optional<int> row = std::nullopt, std::optional<int> col = std::nullopt);

void registerWindowFunctions();

}  // namespace zux::accounts
