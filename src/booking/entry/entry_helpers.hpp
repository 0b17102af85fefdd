#pragma once
// Helpers of document entry that other parts of the module use too: the
// journals a user may book into, a journal's name, the account of a package
// line given by its document, position and sub-position, and the field rules of
// a position's accounts.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::booking {

struct JournalEntry {
  std::string code;  // three characters
  std::string name;
};
// The journals whose user list holds the user's number (trimmed) or is empty,
// in code order; none when the journals table cannot be opened.
std::vector<JournalEntry> userJournals(const std::string& userNumber);

// WEZ_RDZ: the journal choice. Single (no selection given): the code (three
// blanks when cancelled) and the name by `name`; multiple: the selection text.
eval::Value WEZ_RDZ(eval::Value* name = nullptr, std::optional<std::string> selection = std::nullopt);

// WEZ_DZIENNIK: the journal's name padded to 20 characters; "Brak dziennika !    "
// for an unknown code, 20 blanks when the journals table cannot be opened.
std::string WEZ_DZIENNIK(const std::string& code);

// GETKP: the account of the package line of the document, position and
// sub-position (empty when there is none).
std::string GETKP(const std::string& nrdow, long nrPoz, long kolPoz);

// A typed account ("100", "1000000000000", "201-01") as the ledger stores it;
// none for a text that is no code (refused without a word). An empty text
// stays empty.
std::optional<std::string> padAccount(const std::string& typed);

// The rule of the class-4 account: empty when it passes, else the message.
// `costChanged`: a cost position is being changed (the account must be there).
std::string konto4Refusal(const std::string& konto4, bool costChanged);

// K_KPRZEC: whether the contra-account pairs allow the debit with the credit
// (both filled; the pairs table KONTAP open). Trailing "0"s dropped, the pairs
// whose account begins with the debit text decide: allowed when the contra
// account of one of them begins with the credit text; without such pairs the
// debit text loses its last character and is tried again; an empty text allows.
bool K_KPRZEC(const std::string& debit, const std::string& credit);

// Whether a debit account with a class-4 account makes a cost position (RODZ_POZ
// "K"): the automatic cost booking on and the debit a cost account of the plan.
bool costPosition(const std::string& debit, const std::string& konto4);

struct PositionValues;
// The rule of one field of the position box ("r_konto4", "r_kontom",
// "r_wartosc", "r_data_op", "r_tresc") over the values entered: its message,
// empty when it passes.
std::string fieldRefusal(const std::string& field, const PositionValues& v, bool costChanged);
// The first rule of an entered position that refuses it, in the order of the
// entry's fields: {field name, message}; none when it passes. The class-4
// account, "Niewypełnione konto !", the contra-account pairs (MEMKONTP), a zero
// amount (unless MEMDEKR0), an empty operation date, an empty description
// (unless MEMEMPTRE).
std::optional<std::pair<std::string, std::string>> positionRefusal(const PositionValues& v, bool costChanged);

// What the entry does to a position before saving it: a debit account whose
// first MEMSYNT characters are not blank completed as the ledger stores it; the
// kind decided (a cost position exactly when costPosition holds).
void finishPosition(PositionValues& v);

}  // namespace zux::booking
