#pragma once
// The real zux binary on a fresh demo installation in a temporary root, run
// headless with a key script (the last screen comes back as text), for the
// end-to-end tests of every mode.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "booking/packages/package.hpp"
#include "data/creation.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "demo_install.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/registry.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets_year.hpp"
#include "support/capture.hpp"
#include "support/ledger_year.hpp"
#include "support/run_command.hpp"
#include "support/temp_dir.hpp"

namespace e2e {

using namespace zux::literals;
namespace fs = std::filesystem;

inline std::string utf8(const std::string& cp852) { return zux::text::toUtf8(cp852); }

using zux::testing::capture;
using zux::testing::readFile;

// The exit status of a shell command: its code, or 128 + the signal.
inline int statusOf(int raw) {
  if (raw == -1) return -1;
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  return 128 + WTERMSIG(raw);
}

// The amounts of a printed line as numbers ("5.000,00" and "5,000.00" alike).
inline std::vector<double> amountsOf(const std::string& line) {
  std::vector<double> out;
  std::regex money("(-?[0-9][0-9.,]*[.,][0-9]{2})(?![0-9])");
  for (std::sregex_iterator i(line.begin(), line.end(), money), e; i != e; ++i) {
    std::string t = (*i)[1];
    std::string digits;
    for (char c : t)
      if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') digits += c;
    out.push_back(std::stod(digits) / 100);
  }
  return out;
}

class Zux : public ::testing::Test {
 protected:
  void SetUp() override {
    zux_ = std::string(ZUX_BINARY_DIR) + "/src/zux";
    demo_ = std::string(ZUX_BINARY_DIR) + "/tools/zux-demo";
    ASSERT_TRUE(fs::exists(zux_)) << zux_;
    ASSERT_TRUE(fs::exists(demo_)) << demo_;
    work_ = root_.path() / "praca";
    fs::create_directories(work_);
    installDemo();
  }

  // The demo tool, as a new user runs it: the installation, and the printer in
  // the user's own key-value store.
  void installDemo() {
    fs::create_directories(home());
    ASSERT_EQ(statusOf(std::system(("cd '" + work_.string() + "' && HOME='" + home() + "' ZUX_ROOT='" + root_.str() +
                                    "' ZUX_REGISTRY='" + registry() + "' '" + demo_ + "' >/dev/null 2>&1")
                                       .c_str())),
              0);
  }
  std::string registry() const { return (root_.path() / "registry").string(); }
  std::string home() const { return (root_.path() / "home").string(); }

  // Runs zux headless with the key script (UTF-8 with key names in braces) and
  // the command words; at most 60 seconds. The last screen is in dump().
  int run(const std::string& keys, const std::string& words = "") { return runIn(root_.str(), keys, words); }
  // The same on another root of the data drive.
  int runIn(const std::string& root, const std::string& keys, const std::string& words = "") {
    std::ofstream(work_ / "keys.txt", std::ios::binary) << keys;
    fs::remove(work_ / "dump.txt");
    std::string cmd = "cd '" + work_.string() + "' && env -u ZUX_CONSOLE ZUX_ROOT='" + root + "' ZUX_REGISTRY='" +
                      registry() + "' ZUX_KEYS=keys.txt ZUX_SCREEN_DUMP=dump.txt " + runEnv_ +
                      " timeout -s KILL 60 '" + zux_ + "' " + words + " </dev/null >stdout.txt 2>stderr.txt";
    return statusOf(std::system(cmd.c_str()));
  }
  // The runs from now on on a machine without these libraries: each an empty
  // file the dynamic loader finds before the system's, and cannot load.
  void withoutLibraries(std::initializer_list<const char*> sonames) {
    const fs::path dir = root_.path() / "bez_bibliotek";
    fs::create_directories(dir);
    for (const char* so : sonames) std::ofstream(dir / so) << "";
    runEnv_ = "LD_LIBRARY_PATH='" + dir.string() + "'";
  }
  std::string dump() { return readFile(work_ / "dump.txt"); }
  std::string errors() { return readFile(work_ / "stderr.txt"); }
  bool shows(const std::string& cp852) { return dump().find(utf8(cp852)) != std::string::npos; }

  // Users added to the installation with the table code, as the administration
  // module would: {number, login, name, rights (one digit per system, the fourth
  // the finance module's)}, without a password.
  struct NewUser {
    const char *number, *ident, *name, *rights;
  };
  void addUsers(std::initializer_list<NewUser> users) {
    zux::os::setRoot(root_.str());
    zux::tools::setUpForDemo();
    for (const NewUser& u : users) {
      std::string error;
      EXPECT_TRUE(zux::tools::storeDemoUser(u.number, u.ident, u.name, u.rights, &error)) << u.ident << ": " << error;
    }
    leaveDemo();
  }

  // The demo year's tables for this process's own table code, found as the
  // program finds them: the demo data set of that year chosen. leaveDemo()
  // closes them again before the program runs.
  void enterDemoYear() {
    const std::string chart = findNoCase("KSO.DBF");
    ASSERT_FALSE(chart.empty());
    zux::os::setRoot(root_.str());
    zux::tools::setUpForDemo();
    ASSERT_TRUE(zux::tools::chooseDemoSet(std::stoi(fs::path(chart).parent_path().filename().string())));
  }
  void leaveDemo() {
    zux::xbase::workspace().closeAll();
    zux::console::closeConsole();
    zux::os::setRoot("");
  }

  // An account of the demo chart as the ledger holds it: completed with "0".
  static std::string chartCode(const char* account) {
    return zux::text::padRight(account, zux::data::dlK(), '0');
  }

  // The book month and the postings of a balanced document per row {mm, debit
  // account, credit account, amount} in the month's or the year's postings, the
  // chart's and the journal's turnovers agreeing with them.
  struct Doc {
    const char* mm;
    const char *debit, *credit;
    double amount;
  };
  void ledger(const std::string& bookMonth, const std::vector<Doc>& month, const std::vector<Doc>& yearDocs) {
    enterDemoYear();
    const int yearNo = std::stoi(demoYearFolder().filename().string());
    [&] {
      const std::string fin = zux::data::SETARCH("00_FIN");
      ASSERT_TRUE(zux::session::writeMemEntries(zux::session::settingsFileIn(fin), {{"MEMMM", zux::eval::Value(bookMonth)}}));
      ASSERT_TRUE(zux::session::writeMemEntries(zux::session::controlFileIn(fin), {{"CHK_MM", zux::eval::Value(bookMonth)}}));
      std::map<std::pair<std::string, std::string>, double> turnover;  // (account, "WNmm"/"MAmm")
      int n = 0;
      for (bool inYear : {false, true}) {
        ASSERT_TRUE(inYear ? zux::data::OPENOR(std::nullopt, "P") : zux::data::OPENOM(std::nullopt, "P"));
        zux::xbase::Area& a = *zux::xbase::workspace().find(inYear ? "OBRROCZ" : "OBRMC");
        for (const Doc& d : inYear ? yearDocs : month) {
          ++n;
          for (int side = 0; side < 2; ++side) {
            ASSERT_TRUE(a.append());
            a.put("MM", zux::eval::Value(d.mm));
            a.put("DZIENNIK", zux::eval::Value("DZ "));
            a.put("NRDOW", zux::eval::Value("FV/" + std::to_string(n)));
            a.put("LP", zux::eval::Value(zux::text::padLeft(std::to_string(n), 6)));
            a.put("NR_POZ", zux::eval::Value(1.0));
            a.put("KOL_POZ", zux::eval::Value(double(side + 1)));
            a.put("STR", zux::eval::Value(side ? "M" : "W"));
            const std::string konto = chartCode(side ? d.credit : d.debit);
            a.put("KONTO", zux::eval::Value(konto));
            a.put("WARTOSC", zux::eval::Value(d.amount));
            a.put("TRANS", zux::eval::Value("1"));
            a.put("TRESC", zux::eval::Value("Dokument"));
            a.put("DATA_K", zux::eval::Value(zux::eval::makeDate(yearNo, std::stoi(d.mm), 10)));
            a.commit();
            a.unlock();
            turnover[{konto, std::string(side ? "MA" : "WN") + d.mm}] += d.amount;
          }
        }
      }
      ASSERT_TRUE(zux::data::OPENKSO(false, std::nullopt, "P"));
      zux::xbase::Area& k = *zux::xbase::workspace().find("KSO");
      k.setOrder(1);
      for (const auto& [key, v] : turnover) {
        ASSERT_TRUE(k.seek(zux::eval::Value(key.first))) << key.first;
        ASSERT_TRUE(k.lockRecord(k.recno()));
        k.put(key.second, zux::eval::Value(k.get(key.second).number() + v));
        k.commit();
        k.unlock();
      }
      ASSERT_TRUE(zux::data::OPENRDZN("P"));
      zux::xbase::Area& j = *zux::xbase::workspace().find("RDZN");
      for (j.goTop(); !j.eof() && j.get("DZIENNIK").text() != "DZ "; j.skip()) {
      }
      ASSERT_FALSE(j.eof());
      ASSERT_TRUE(j.lockRecord(j.recno()));
      for (const auto& [key, v] : turnover) {
        std::string f = "MIES" + key.second;
        j.put(f, zux::eval::Value(j.get(f).number() + v));
      }
      j.commit();
      j.unlock();
    }();
    leaveDemo();
  }


  // A line of a position of two lines (each line's partner the other of 1 and
  // 2), booked and dated on `day`, described "opis".
  static zux::testing::PackageLine packageLine(const char* nrdow, int kol, char side, const std::string& konto,
                                               double amount, zux::eval::Date day) {
    zux::testing::PackageLine l;
    l.nrdow = nrdow;
    l.kolPoz = kol;
    l.kolPozp = kol == 1 ? 2 : 1;
    l.side = side;
    l.konto = konto;
    l.amount = amount;
    l.dataK = l.dataDow = day;
    l.tresc = "opis";
    return l;
  }
  // A package folder under the root with its lines and settings (identifier
  // `name`, month `month`), listed in the package-folder catalogue under
  // `name`; no lines: an empty folder. The library set up on the root.
  std::string makePackage(const std::string& name, const std::vector<zux::testing::PackageLine>& lines,
                          const std::string& month) {
    zux::testing::LedgerYear ledger(root_);
    std::string folder = ledger.packageFolder(name);
    if (!lines.empty()) {
      ledger.package(folder, lines);
      zux::eval::varSet("PACZ_NR", zux::eval::Value(zux::text::padRight(name, 8)));
      zux::eval::varSet("PACZ_MCKS", zux::eval::Value(month));
      zux::eval::varSet("PACZ_SUM", zux::eval::Value(0.0));
      EXPECT_TRUE(zux::booking::savePackageSettings(folder));
    }
    listPackageFolder(name, folder);
    return folder;
  }

  // The folder listed in the package-folder catalogue under `name` as its
  // register writes it (not marked to be posted before the month close), with
  // the library set up on the root (enterDemoYear).
  void listPackageFolder(const std::string& name, const std::string& folder) {
    ASSERT_TRUE(zux::booking::ensureCatalogue());
    ASSERT_TRUE(zux::data::TAVOOPEN(136, {}, "P", nullptr, zux::data::SETARCH("01_BA1")));
    zux::xbase::workspace().select(136);
    zux::xbase::Area& a = zux::xbase::workspace().area(136);
    ASSERT_TRUE(zux::data::ADDREC(false));
    a.put("TYPE", zux::eval::Value("PACZ "));
    a.put("NAME", zux::eval::Value(name));
    a.put("PATH", zux::eval::Value(folder));
    a.commit();
    a.unlock();
    zux::xbase::workspace().closeAll();
  }

  // The year's folder of the demo data set: the one holding the width template.
  fs::path demoYearFolder() {
    for (auto& e : fs::recursive_directory_iterator(root_.path() / "RV" / "FK"))
      if (e.path().filename() == "FKWZOR.DBF") return e.path().parent_path();
    return {};
  }

  // The first of the installation's files with this name (upper case), or "".
  std::string findNoCase(const std::string& upperName) {
    for (const auto& e : fs::recursive_directory_iterator(root_.path())) {
      std::string n = e.path().filename().string();
      for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (n == upperName) return e.path().string();
    }
    return "";
  }

  // The live rows of the installation's table of that name (upper case; a
  // path: that file) as Debian's python3-dbf reads them, the fields given
  // joined by "|" (trimmed).
  std::vector<std::string> tableRows(const std::string& upperName, const std::string& fields) {
    int rc = 0;
    const std::string script = (work_ / "rows.py").string();
    std::ofstream(script) << "import dbf, sys\n"
                             "t = dbf.Table(sys.argv[1], codepage='cp852')\n"
                             "t.open(dbf.READ_ONLY)\n"
                             "for r in t:\n"
                             "    if not dbf.is_deleted(r):\n"
                             "        print('|'.join(str(r[f.lower()]).strip() for f in sys.argv[2].split(',')))\n";
    std::string out = zux::testing::runCommand(
        "/usr/bin/python3 '" + script + "' '" +
            (upperName.find('/') != std::string::npos ? upperName : findNoCase(upperName)) + "' " + fields,
        &rc);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The lines of the installation's print file of that name (upper case), CR
  // and trailing blanks cut, as UTF-8; none when there is no such file.
  std::vector<std::string> printFileLines(const std::string& upperName) {
    std::vector<std::string> lines;
    const std::string file = findNoCase(upperName);
    if (file.empty()) return lines;
    std::istringstream in(readFile(file));
    for (std::string line; std::getline(in, line);) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      lines.push_back(utf8(line));
    }
    return lines;
  }

  // The lines of the print file a run wrote under the name offered
  // (WYDRUK.PRN), as printFileLines gives them; the file is removed, so that
  // the next run writes a new one.
  std::vector<std::string> printed() {
    std::vector<std::string> lines = printFileLines("WYDRUK.PRN");
    const std::string file = findNoCase("WYDRUK.PRN");
    if (!file.empty()) fs::remove(file);
    return lines;
  }
  // The lines holding a text, and lines joined for a failure's message.
  static std::vector<std::string> having(const std::vector<std::string>& lines, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }

  // A hand-written printout for the demo year: "{Y}" the year, "{y}" its last
  // two digits.
  static std::string forYear(std::string text, int year) {
    const std::string y = std::to_string(year);
    for (auto [mark, with] : {std::pair<std::string, std::string>{"{Y}", y}, {"{y}", y.substr(2)}})
      for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), with);
    return text;
  }

  // Empties the root and builds the demo installation again.
  void freshInstallation() {
    for (const auto& e : fs::directory_iterator(root_.path()))
      if (e.path() != work_) fs::remove_all(e.path());
    for (const auto& e : fs::directory_iterator(work_)) fs::remove_all(e.path());
    installDemo();
  }
  static void removeNoCase(const fs::path& under, const std::string& upperName) {
    for (const auto& e : fs::recursive_directory_iterator(under)) {
      std::string n = e.path().filename().string();
      for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (n == upperName) fs::remove(e.path());
    }
  }

  // The login service, data-set choice and settings step are parts of the
  // program that come with their own developers; until all are in, the walk
  // cannot start.
  // Every start-up service must be in the program: a missing one would end the
  // walk early and leave the checks below looking at the wrong screen.
  bool startUpMissing() {
    run("ADMIN{Enter}");
    return errors().find("Nieznana funkcja") != std::string::npos;
  }

  zux::testing::TempDir root_;
  fs::path work_;
  std::string runEnv_;  // more VAR=value words for the runs
  std::string zux_, demo_;
};

}  // namespace e2e
