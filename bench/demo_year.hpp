#pragma once
// A year of the demo installation under a benchmark's own root, as the program
// works on it: the headless screen (a key script that runs out answers Esc),
// the program's set-up, the benchmark's frontend, the installation with its
// data set chosen, the administrator logged in and the year's ledger made; and
// a year of generated postings, in the tables and as a ledger journal for
// Debian's `ledger`.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/frontend.hpp"
#include "data/open.hpp"
#include "demo_install.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/login.hpp"
#include "startup/setup.hpp"

namespace zux::bench {

// The administrator logged in, as the login leaves him.
inline void logInAdministrator() {
  session::UserRecord u;
  u.number = " 0";
  u.ident = "ADMIN";
  u.name = "Administrator";
  u.rights = std::string(25, '0');
  u.check = session::H_CHKSUM("", u.number);
  session::setCurrentUser(u);
  session::USER_SYSTEM(4);
}

// A fresh root, the current folder, with the headless screen and the
// program's set-up.
inline void enterBenchRoot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  fs::remove_all(root);
  fs::create_directories(root);
  fs::current_path(root);
  os::setRoot(root.string());
  console::openHeadless(25, 80);
  console::setInputEndedHandler([] { return int(console::K_ESC); });
  startup::setUp();
}

inline void openDemoYear(const std::filesystem::path& root, int year, data::Frontend& frontend) {
  enterBenchRoot(root);
  data::setFrontend(&frontend);
  if (!tools::createDemoInstallation(year).ok || !tools::chooseDemoSet(year)) std::abort();
  logInAdministrator();
  if (!tools::createDemoLedger(year).ok) std::abort();
}

inline void closeDemoYear(const std::filesystem::path& root) {
  xbase::workspace().closeAll();
  data::setFrontend(nullptr);
  console::closeConsole();
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(root);
}

// The chart's turnovers of the year's folder set to the postings' sums: per
// account, per period, {debit, credit}.
using PeriodSums = std::map<std::string, std::map<int, std::pair<double, double>>>;
inline void setChartTurnovers(const std::string& folder, const PeriodSums& sums) {
  data::TAVOOPEN(131, {}, "XP", nullptr, folder);
  xbase::Area& c = xbase::workspace().area();
  c.setOrder(1);
  for (const auto& [konto, months] : sums) {
    if (!c.seek(eval::Value(konto))) std::abort();
    for (const auto& [mm, s] : months) {
      char f[8];
      std::snprintf(f, sizeof f, "WN%02d", mm);
      c.put(f, eval::Value(s.first));
      std::snprintf(f, sizeof f, "MA%02d", mm);
      c.put(f, eval::Value(s.second));
    }
  }
  c.commit();
  xbase::workspace().closeAll();
}

// A generated year of postings over a list of accounts: document i / 2 has
// its debit posting i and its credit posting i + 1, on two different accounts
// of the list, in the month `month` gives, dated the day of `day`.
struct GeneratedPostings {
  int year = 0;
  int (*month)(int i) = nullptr;
  std::vector<std::string> accounts;

  static int day(int i) { return 1 + i / 2 % 28; }
  static double amount(int i) { return double(static_cast<long long>(i / 2) * 104729 % 1000000) / 100.0; }
  const std::string& account(int i) const {
    const std::size_t n = accounts.size();
    const std::size_t k = static_cast<std::size_t>(static_cast<long long>(i / 2) * 7919 % long(n));
    return accounts[i % 2 ? (k + 1) % n : k];
  }
  // Posting i appended to the postings table of the area (its indexes
  // closed), its amount added to the sums.
  void append(xbase::Area& a, int i, PeriodSums& sums) const {
    const int mm = month(i);
    a.append(false);
    char m[4];
    std::snprintf(m, sizeof m, "%02d", mm);
    a.put("KONTO", eval::Value(account(i)));
    a.put("MM", eval::Value(m));
    a.put("STR", eval::Value(i % 2 ? "M" : "W"));
    a.put("WARTOSC", eval::Value(amount(i)));
    a.put("DZIENNIK", eval::Value("DZ "));
    a.put("LP", eval::Value(std::to_string(i / 2 % 1000000)));
    a.put("NRDOW", eval::Value("D" + std::to_string(i / 2)));
    a.put("NR_POZ", eval::Value(1.0));
    a.put("KOL_POZ", eval::Value(double(i % 2 + 1)));
    a.put("NR_UZYTK", eval::Value(" 0"));
    a.put("TRANS", eval::Value("1"));
    a.put("DATA_K", eval::Value(eval::makeDate(year, mm, day(i))));
    a.put("TRESC", eval::Value("Opis operacji " + std::to_string(i % 1000)));
    auto& s = sums[account(i)][mm];
    (i % 2 ? s.second : s.first) += amount(i);
  }
  // The postings 0 .. count-1 as ledger transactions, one a document.
  void writeJournal(const std::filesystem::path& file, int count) const {
    std::ofstream j(file);
    char line[256];
    for (int i = 0; i < count; i += 2) {
      std::snprintf(line, sizeof line, "%d/%02d/%02d D%d\n    Konto:%s    %.2f PLN\n    Konto:%s    %.2f PLN\n\n", year,
                    month(i), day(i), i / 2, account(i).c_str(), amount(i), account(i + 1).c_str(), -amount(i));
      j << line;
    }
  }
};

}  // namespace zux::bench
