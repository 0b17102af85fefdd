#pragma once
// Small library functions shared across the suite: bit sets kept in numbers, a date
// read from a file name, and the switches that select build variants.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/eval/value.hpp"

namespace zux::data {

// Bit sets in a number; the set is taken as an unsigned 32-bit number.
double BNEW();
double BON(double set, double bits);
double BOFF(double set, double bits);
bool BISON(double set, double bits);
// The number as 4-byte little-endian binary text, and back.
std::string BB2S(double number);
double BS2B(std::string_view text);

// `__DATASP`: the first "yy.mm.dd" date around a point of the text; the default when
// there is none, or when it is before 1985-01-01 or more than 14 days after today.
// `epoch` is the session's: two-digit years below its last two digits are a century later.
eval::Date dateFromText(std::string_view text, eval::Date fallback, eval::Date today, int epoch = 1940);

// The clock now: today's date and the time as "hh:mm:ss".
struct ClockStamp {
  eval::Date date;
  std::string time;
};
ClockStamp clockNow();

// Variant switches: the alternative storage variant is not built into this program.
bool GETMED();
void SQLCRTINDEX();
// The switch consulted by the alert box and the temporary-structure builder; returns
// the previous state and sets the new one when given.
bool GETHMG();
bool GETHMG(bool on);

// Opens up to `limit` handles on the null device and closes them again; returns how
// many could be opened.
int probeFileHandles(int limit);

// The table driver on which the lock-registry driver layer is based.
std::string lockRegistryBaseDriver();

}  // namespace zux::data
