// Bookkeeping of the dynamic work-area mode: which area each catalogue number
// was given, and the table file recorded for it.
#include <algorithm>

#include "data/catalogue.hpp"

namespace zux::data {

namespace {
struct DictItem {
  int number;
  int area;
  std::string dbf;
};
// Per thread: the dictionary names areas of the thread's own workspace, and the
// mode is switched on and back around one thread's opens.
thread_local std::vector<DictItem> dictionary;
thread_local bool dynamicMode = false;
}  // namespace

bool GETOPENMODE(std::optional<bool> on) {
  bool old = dynamicMode;
  if (on) dynamicMode = *on;
  return old;
}

void SELDICTINIT() { dictionary.clear(); }

void SELDICTREMOVE(int number) {
  std::erase_if(dictionary, [&](const DictItem& d) { return d.number == number; });
}

void SELDICTPUT(int number, int area, std::optional<std::string> dbf) {
  std::string file;
  if (dbf) {
    file = *dbf;
  } else if (auto e = TAVOFILE(number)) {
    file = e->dbf;
  }
  for (auto& d : dictionary) {
    if (d.number == number) {
      d.area = area;
      d.dbf = file;
      return;
    }
  }
  dictionary.push_back({number, area, file});
}

std::optional<int> SELDICTSCAN(int number) {
  for (const auto& d : dictionary) {
    if (d.number == number) return d.area;
  }
  return std::nullopt;
}

int SELDICTSTATSCAN(int area) {
  for (const auto& d : dictionary) {
    if (d.area == area) return d.number;
  }
  return area;
}

std::optional<std::string> SELDICTTBLSCAN(int area) {
  for (const auto& d : dictionary) {
    if (d.area == area) return d.dbf;
  }
  return std::nullopt;
}

}  // namespace zux::data
