/*
 * Small helpers: bit sets held in doubles, a search for a date in free text, a switch for the
 * whole process, a count of the file handles to be had, and the local clock. BON, BOFF, BISON and
 * BB2S first reduce their numbers to 32 bits through toBits. The atomic switch is the only state
 * kept between calls.
 */
#include "data/utils.hpp"

#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include <cmath>


namespace zux::data {

namespace {

// fmod brings the number below 2^32 in size first, since casting a double too large for the
// integer type is undefined. Negative numbers wrap round: -1 gives 4294967295. Infinity and NaN
// give 0.
uint32_t toBits(double n) {
  if (!std::isfinite(n)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(std::fmod(n, 4294967296.0))));
}

// Per process, atomic: the module's switch holds for every window.
std::atomic<bool> hmgSwitch{false};

}  // namespace

double BNEW() { return 0; }
double BON(double set, double bits) { return toBits(set) | toBits(bits); }
double BOFF(double set, double bits) { return toBits(set) & ~toBits(bits); }
bool BISON(double set, double bits) { return (toBits(set) & toBits(bits)) != 0; }

std::string BB2S(double number) {
  uint32_t v = toBits(number);
  std::string out(4, '\0');
  // Lowest byte first on every machine: 258 gives the bytes 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

double BS2B(std::string_view text) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4 && i < text.size(); ++i) v |= uint32_t(static_cast<unsigned char>(text[i])) << (8 * i);
  return v;
}

eval::Date dateFromText(std::string_view text, eval::Date fallback, eval::Date today, int epoch) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto two = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  const std::size_t n = text.size();
  // 0-based point position p: not among the first two characters nor the last five.
  for (std::size_t p = 2; p + 5 < n; ++p) {
    if (text[p] != '.') continue;
    std::size_t s = p - 2;
    if (!(digit(text[s]) && digit(text[s + 1]) && digit(text[s + 3]) && digit(text[s + 4]) &&
          digit(text[s + 6]) && digit(text[s + 7])))
      continue;
    int yy = two(s);
    // With epoch 1980 the text "24.03.15" gives 1924 at first, which lies before the epoch and
    // becomes 2024, so the date is 15 March 2024.
    int year = (epoch / 100) * 100 + yy;
    if (year < epoch) year += 100;
    eval::Date d = eval::makeDate(year, two(s + 3), two(s + 6));
    // Digits that make no date only move the search on to the next point, while a real date
    // outside the accepted range ends it with the fallback.
    if (d.empty()) continue;
    if (d < eval::makeDate(1985, 1, 1) || d.jd > today.jd + 14) return fallback;
    return d;
  }
  return fallback;
}

bool GETMED() { return false; }
void SQLCRTINDEX() {}

bool GETHMG() { return hmgSwitch; }
bool GETHMG(bool on) {
  bool prev = hmgSwitch;
  hmgSwitch = on;
  return prev;
}

int probeFileHandles(int limit) {
  std::vector<int> fds;
  fds.reserve(std::size_t(limit > 0 ? limit : 0));
  // Each handle stays open until the counting is over; closed at once, it would be free again and
  // the process limit would never show.
  while (int(fds.size()) < limit) {
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    fds.push_back(fd);
  }
  for (int fd : fds) ::close(fd);
  return int(fds.size());
}

std::string lockRegistryBaseDriver() { return "DBFNTX"; }

ClockStamp clockNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // Date and time come from one reading of the clock, so they agree even at midnight.
  localtime_r(&t, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return {eval::makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), buf};
}

}  // namespace zux::data
