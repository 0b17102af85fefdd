#pragma once
// Look-up lists of the entry fields: the settlement keys used in the package,
// the documents of the package, the accounts of the chart of accounts.
#include <optional>
#include <set>
#include <string>

#include "platform/eval/value.hpp"

namespace zux::data {

// Opens the work table IDFAK (the package's distinct settlement keys) with the mode,
// in this process's own folder.
bool OPENIDFA(const std::string& mode);
// The process's own folder of IDFAK (local path; "" until made).
std::string idfakFolder();
// Removes IDFAK's folder with its files (closing IDFAK first).
void dropIdfak();

// The distinct non-empty settlement keys of the lines open under PACZKA; the
// lines' order and record are kept and their index files are not touched.
std::set<std::string> packageSettlementKeys();
// Fills IDFAK with the keys; false when it cannot be made.
bool buildIdfak(const std::set<std::string>& keys);

eval::Value SZUKIDEN(const eval::Value& field, const eval::Value& scope);
eval::Value TAB_DOW(const eval::Value& field, const eval::Value& scope);
// The look-up key of an entry field over one of the two lists above: the list
// runs on the field and its pick goes into the field's variable (an empty pick,
// Esc in the list, leaves the field as it was).
using LookupList = eval::Value (*)(const eval::Value& field, const eval::Value& scope);
eval::BlockPtr lookupInto(LookupList list);
bool POB_NAG(const eval::Value& fields, const std::string& document);
void TAB_KONT(const eval::Value& field);

void registerLookupListFunctions();

}  // namespace zux::data
