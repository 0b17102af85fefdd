#pragma once
// The reports over a small data set built by code: the year's folder
// \DANE\FK\2025\ with the finance tables the report codes read (created empty
// by the data layer) and the archive root, the session as the data layer's
// frontend, the output layer and the reports registered, and report bodies
// faked by name that note how they were called and what was open.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "data/creation.hpp"
#include "data/finance_cases.hpp"
#include "data/functions.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "output/output_fixture.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/eval.hpp"
#include "platform/xbase/area.hpp"
#include "reports/mode.hpp"
#include "session/datasets.hpp"
#include "session/install.hpp"

namespace reptest {

using zux::eval::Args;
using zux::eval::Value;
namespace fs = std::filesystem;

// One call of a faked function: its name, its arguments, the report code NT and
// the folder (relative to the data root) of every table open at that moment.
struct Call {
  std::string name;
  std::vector<Value> args;
  std::string nt;
  std::map<std::string, std::string> open;
};

class ReportsTest : public outtest::OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    fs::create_directories(dir.path() / "DANE" / "FK" / "2025");
    fs::create_directories(dir.path() / "DANE" / "FK" / "ARCH");
    zux::data::installOpenService();
    zux::data::registerDataFunctions();
    zux::data::ERASECHECKED();
    // The data set's folders: the year's finance data and settings, and the
    // archive root of the closed years.
    zux::session::Descriptor d;
    d.nazwa = {"Firma Testowa", "ul. Polna 1", "00-001 Warszawa"};
    d.classes = {{"01_BA1", {"\\DANE\\FK\\2025\\", 1, "", "01_BA1"}},
                 {"00_FIN", {"\\DANE\\FK\\2025\\", 2, "", "00_FIN"}},
                 {"09_FIN", {"\\DANE\\FK\\ARCH\\", 3, "", "09_FIN"}}};
    zux::session::SETDRVRNEW(d);
    zux::data::setFrontend(&frontend);
    zux::data::declareWidthVariables();
    zux::data::setWidthVariables(zux::data::test::sampleWidths());
    zux::eval::varSet("MEMMC", Value("202501"));
    zux::eval::varSet("FKMC", Value("202501"));
    zux::eval::varSet("ARCHROK", Value("202501"));
    zux::eval::varSet("FKARCHIWUM", Value(false));
    zux::eval::varSet("MEMMM", Value("03"));
    static bool once = [] {
      zux::reports::registerReportFunctions();
      return true;
    }();
    (void)once;
  }
  void TearDown() override {
    for (const std::string& n : faked) zux::eval::registerFunction(n, nullptr);
    zux::data::setFrontend(nullptr);
    OutputTest::TearDown();
  }

  // The ledger's widths with accounts of `accountWidth` characters, the year's
  // tables, amounts with grosze in the module's money picture, March the book
  // month.
  static void ledgerYear(int accountWidth) {
    zux::data::Widths w = zux::data::test::sampleWidths();
    w[zux::data::Width::K] = accountWidth;
    w[zux::data::Width::D] = 10;
    w[zux::data::Width::F] = 14;
    w[zux::data::Width::T] = 30;
    w[zux::data::Width::W] = 17;
    w[zux::data::Width::GR] = 2;
    zux::data::setWidthVariables(w);
    createYearTables();
    zux::eval::varSet("MEMGRDEN", Value("T"));
    zux::eval::varSet("MEMWAR", Value("@E 99,999,999,999.99"));
    zux::eval::varSet("MEMMM", Value("03"));
    for (int i = 1; i <= 5; ++i) zux::eval::varSet("MEMSK" + std::to_string(i), Value(0.0));
  }
  // The tables of the year created empty and completed by the open service, as
  // a new year has them.
  static void createYearTables() {
    for (auto create : {&zux::data::CREATE_DEFP, &zux::data::CREATE_KSO, &zux::data::CREATE_OM,
                        &zux::data::CREATE_OR, &zux::data::CREATE_KOSZ, &zux::data::CREATE_ROZL})
      ASSERT_TRUE(create());
    for (int number : {122, 131, 133, 134, 130, 138})
      ASSERT_TRUE(zux::data::TAVOOPEN(number, {}, "P", nullptr, std::string("\\DANE\\FK\\2025\\"))) << number;
    ASSERT_TRUE(zux::data::OPENPLANB(false, "P"));
    // The journals and the dictionaries, made from the catalogue's fields.
    for (int number : {117, 147, 148, 149})
      ASSERT_TRUE(zux::data::TAVOOPEN(number, {}, "AP", nullptr, std::string("\\DANE\\FK\\2025\\"))) << number;
    zux::xbase::workspace().closeAll();
  }

  // Deletes the records of a table opened shared whose field holds the text
  // (trimmed), as a user's deletion does: locked, deleted, written; how many.
  static int deleteWhere(zux::xbase::Area& a, const char* field, const std::string& text) {
    int n = 0;
    a.setOrder(0);
    for (a.goTop(); !a.eof(); a.skip()) {
      if (zux::text::trim(a.get(field).text()) != text) continue;
      if (!a.lockRecord()) return -1;
      a.deleteRecord();
      a.commit();
      a.unlock();
      ++n;
    }
    return n;
  }

  // Records appended to the table the opener opened shared, each a list of
  // {field, value}; every table closed afterwards.
  using Record = std::vector<std::pair<std::string, Value>>;
  static void appendRecords(bool opened, const char* alias, const std::vector<Record>& rows) {
    ASSERT_TRUE(opened) << alias;
    zux::xbase::Area* a = zux::xbase::workspace().find(alias);
    zux::xbase::workspace().select(a->number());
    for (const Record& r : rows) {
      ASSERT_TRUE(zux::data::ADDREC(false)) << alias;
      for (const auto& [field, value] : r) a->put(field, value);
      a->commit();
      a->unlock();
    }
    zux::xbase::workspace().closeAll();
  }

  // The users table of the installation with the users {number, login, name,
  // deleted} in this order.
  struct TableUser {
    const char *number, *ident, *name;
    bool deleted = false;
  };
  void makeUsers(const std::vector<TableUser>& users) {
    fs::create_directories(dir.path() / "RV" / "INSTAL");
    ASSERT_TRUE(zux::data::TAVOOPEN(3, {}, "AP"));
    zux::xbase::Area& a = zux::xbase::workspace().area();
    for (const TableUser& u : users) {
      ASSERT_TRUE(a.append());
      a.put("NR_UZYTK", Value(u.number));
      a.put("IDENT", Value(u.ident));
      a.put("NAZWISKO", Value(u.name));
      if (u.deleted) a.deleteRecord();
    }
    a.commit();
    zux::data::TAVOCLOSE(3);
  }

  // A function faked by name: each call is noted; `result` answers it.
  void fake(const std::string& name, std::function<Value(Args&)> result = nullptr) {
    faked.push_back(name);
    zux::eval::registerFunction(name, [this, name, result](Args& a) {
      Call c{name, {}, {}, {}};
      for (std::size_t i = 0; i < a.size(); ++i) c.args.push_back(a[i]);
      Value nt = zux::eval::varExists("NT") ? zux::eval::varGet("NT") : Value();
      c.nt = nt.isText() ? nt.text() : "";
      c.open = openTables();
      calls.push_back(c);
      return result ? result(a) : Value();
    });
  }

  // Every open table by alias, with its folder relative to the data root
  // ("DANE/FK/2025/").
  std::map<std::string, std::string> openTables() const {
    std::map<std::string, std::string> out;
    zux::xbase::Workspace& ws = zux::xbase::workspace();
    for (int n = 1; n < zux::xbase::Workspace::kMaxAreas; ++n) {
      if (!ws.used(n)) continue;
      zux::xbase::Area& a = ws.area(n);
      fs::path p = fs::weakly_canonical(fs::path(a.path())).parent_path();
      out[a.alias()] = fs::relative(p, fs::canonical(dir.path())).generic_string() + "/";
    }
    return out;
  }

  // The grouped writers print to a print file through a dot-matrix definition.
  static void usePrintFile(const std::string& file, int pageLength = 200, int pageWidth = 250) {
    zux::output::PrinterDef d;
    d.name = d.device = "Drukarka wirtualna";
    d.type = zux::output::PRN_DOT;
    d.pageLength = pageLength;
    d.pageWidth = pageWidth;
    zux::output::setDefinitions({d});
    zux::output::PRNSGETDEFAULT();
    zux::output::restorePrintTarget(zux::output::PrintTarget{file, ""});
    zux::output::PRNCONFGET(1, Value(file), true);
  }
  // The print file's lines in UTF-8, trailing blanks dropped.
  static std::vector<std::string> printedLines(const std::string& file) {
    std::string all = zux::testing::readFile(file);
    std::vector<std::string> out;
    std::size_t p = 0;
    for (std::size_t nl; (nl = all.find("\r\n", p)) != std::string::npos; p = nl + 2) {
      std::string l = all.substr(p, nl - p);
      l.erase(l.find_last_not_of(' ') + 1);
      out.push_back(zux::text::toUtf8(l));
    }
    return out;
  }
  // The money texts of a printed line, as printed.
  static std::vector<std::string> moneyTexts(const std::string& line) {
    std::vector<std::string> out;
    std::regex money("(-?[0-9][0-9,]*\\.[0-9]{2})");
    for (std::sregex_iterator i(line.begin(), line.end(), money), e; i != e; ++i) out.push_back((*i)[1]);
    return out;
  }
  // Amounts a number cannot carry to the grosz (the widest N17.2 ones) are put
  // into the closed tables of the year's folder as text: every field holding
  // the placeholder's text gets the amount's text of the same width.
  void replaceInYearTables(const std::string& placeholder, const std::string& amount) {
    ASSERT_EQ(placeholder.size(), amount.size());
    for (const auto& e : fs::directory_iterator(dir.path() / "DANE" / "FK" / "2025")) {
      std::string ext = e.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
      if (ext != ".DBF") continue;
      std::string all = zux::testing::readFile(e.path().string());
      bool changed = false;
      for (std::size_t at; (at = all.find(placeholder)) != std::string::npos; changed = true)
        all.replace(at, placeholder.size(), amount);
      if (changed) std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << all;
    }
  }
  // The amounts of a printed line, as numbers.
  static std::vector<double> amounts(const std::string& line) {
    std::vector<double> out;
    std::regex money("(-?[0-9][0-9,]*\\.[0-9]{2})");
    for (std::sregex_iterator i(line.begin(), line.end(), money), e; i != e; ++i) {
      std::string t = (*i)[1];
      t.erase(std::remove(t.begin(), t.end(), ','), t.end());
      out.push_back(std::stod(t));
    }
    return out;
  }

  std::vector<std::string> faked;
  std::vector<Call> calls;
  // The data layer's dialogs on the screen; the user, parameters and folders
  // of the session (the data set above).
  zux::session::DataFrontend frontend;
};

// Code page 852 text in UTF-8, as expected printed lines are written.
inline std::string U(const std::string& cp852) { return zux::text::toUtf8(cp852); }

// Arguments as text for comparisons: texts quoted, numbers, .T./.F., NIL.
inline std::string argsText(const std::vector<Value>& args) {
  std::string out;
  for (const Value& v : args) {
    if (!out.empty()) out += ", ";
    if (v.isText()) out += "\"" + v.text() + "\"";
    else if (v.isLogical()) out += v.logical() ? ".T." : ".F.";
    else if (v.isNumber()) out += std::to_string(static_cast<long long>(v.number()));
    else out += "NIL";
  }
  return out;
}

}  // namespace reptest
