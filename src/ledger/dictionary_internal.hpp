#pragma once
// What the dictionary definitions, their detach and their entries share.
#include <functional>
#include <string>

#include "platform/eval/value.hpp"
#include "platform/xbase/area.hpp"

namespace zux::ledger::dictionaries {

// SLOWDEF and SLOWNIKI when they are open; null otherwise.
xbase::Area* definitions();
xbase::Area* entries();
// A text as the upper-cased keys hold it: trimmed, upper case, padded to the width.
std::string key(const std::string& text, std::size_t width);
// The mode of the running edit: 1 a new record, 2 a change.
int editMode();
// The value of a column of a register's column array, as text.
std::string textCell(const eval::Value& columns, int col);
// Whether the dictionary has entries; whether segment rows name its symbol.
bool hasEntries(const std::string& ident);
bool hasSegmentRows(const std::string& symbol);

// The write slot of a register over the table: the check repeated under the
// table's file lock, held until the record is written; `written` after a write.
void setLockedWrite(xbase::Area* (*table)(), std::function<bool(const eval::Value& columns, int mode)> check,
                    std::function<void()> written);
// Lets go of that lock when the register ends another way.
void releaseWriteLock();

}  // namespace zux::ledger::dictionaries
