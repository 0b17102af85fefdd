#pragma once
// The program's set-up (startup::setUp) on a data root of its own, with a data
// set that has a folder for each of the suite's classes ("\DANE\<class>\"), the
// questions of the open service answered from a queue and its alerts kept, and
// an independent reader of the files it writes: Debian's python3-dbf for the
// tables, a few lines of python for the index headers.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/catalogue.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "startup/setup.hpp"
#include "support/frontend.hpp"
#include "support/run_command.hpp"
#include "support/temp_dir.hpp"

namespace zux::catalogue::test {

namespace fs = std::filesystem;
using eval::Value;

// The folder classes of the suite's tables.
inline const std::vector<std::string> kSuiteClasses = {
    "00_CEN", "00_KAL", "00_MAG", "00_SE0", "00_ZA2", "00_ZA3", "03_BA1", "03_BA2", "03_BA3", "03_BA4",
    "03_BA5", "03_BA6", "04_BA0", "04_BA1", "04_KOD", "05_BA1", "05_BA2", "05_DO1", "06_BA6", "06_DO1",
    "06_KAS", "08_KBR", "08_KJO", "08_KOP", "08_KPR", "09_MAG", "13_BA1", "13_BA4", "15_KPR", "16_EPP",
    "17_KSI", "ST_DAT"};

inline const char* kReader = R"PY(
import dbf, sys
mode, path = sys.argv[1], sys.argv[2]
if mode == 'fields':
    t = dbf.Table(path, codepage='cp852')
    t.open(dbf.READ_ONLY)
    out = []
    for n in t.field_names:
        fi = t.field_info(n)
        kind = chr(fi[0])
        size = '%d.%d' % (fi[1], fi[2]) if kind == 'N' and fi[2] else '%d' % fi[1]
        out.append('%s %s%s' % (n.upper(), kind, size))
    print('|'.join(out))
elif mode == 'rows':
    t = dbf.Table(path, codepage='cp852')
    t.open(dbf.READ_ONLY)
    names = sys.argv[3].split(',')
    for r in t:
        if dbf.is_deleted(r):
            continue
        vals = []
        for n in names:
            v = r[n.lower()]
            if isinstance(v, str):
                v = v.rstrip(' ')
            vals.append(repr(v))
        print('|'.join(vals))
elif mode == 'ntx':
    b = open(path, 'rb').read(1024)
    def text(at):
        return b[at:at + 256].split(b'\0')[0].decode('latin-1')
    print('%s|%s' % (text(22), text(282)))
)PY";

class Suite : public ::testing::Test {
 protected:
  void SetUp() override {
    eval::clearVariables();
    os::setRoot(root.str());
    for (const std::string& c : kSuiteClasses) {
      fs::create_directories(root.path() / "DANE" / c);
      classes.insert(c);
    }
    fs::create_directories(root.path() / "RV" / "INSTAL");
    fs::create_directories(root.path() / "work");
    oldCwd = fs::current_path();
    fs::current_path(root.path() / "work");
    console::openHeadless(25, 80);
    startup::setUp();
    frontend.onClassFolder = [this](std::string_view cls) -> std::optional<std::string> {
      if (!classes.count(std::string(cls))) return std::nullopt;
      return "\\DANE\\" + std::string(cls) + "\\";
    };
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>& buttons) {
      alerts.push_back(text);
      if (answers.empty()) return 0;
      int a = answers.front();
      answers.pop_front();
      return a;
    };
    frontend.onLockPause = [] {};
    data::setFrontend(&frontend);
    data::setKeyWait([](double) { return 0; });
    data::setProgressHook([this](const std::string& what, long, long) {
      if (what.rfind("Indeksowanie", 0) == 0) indexing.insert(what);
    });
    data::ERASECHECKED();
    data::OPUM(false);
    eval::varSet("PRNTF", Value(1));
    eval::publicVar("BLAD", Value(0));
    eval::varSet("BLAD", Value(0));
  }
  void TearDown() override {
    xbase::workspace().closeAll();
    data::OPUM(false);
    data::setFrontend(nullptr);
    data::setKeyWait(nullptr);
    data::setProgressHook(nullptr);
    console::closeConsole();
    fs::current_path(oldCwd);
    os::setRoot("");
  }

  // The folder of a class and a file in it.
  fs::path folder(const std::string& cls) const { return root.path() / "DANE" / cls; }
  std::string file(const std::string& cls, const std::string& name) const { return (folder(cls) / name).string(); }
  int blad() const { return int(eval::varGet("BLAD").number()); }

  // Every file under the root (the work folder aside), by path.
  std::set<std::string> files() const {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root.path()))
      if (e.is_regular_file()) out.insert(fs::relative(e.path(), root.path()).generic_string());
    return out;
  }

  // A table written directly in a class's folder, with its records.
  xbase::Area& makeTable(const std::string& cls, const std::string& name, const xbase::Structure& s) {
    xbase::Workspace::create(file(cls, name), s);
    xbase::Workspace& ws = xbase::workspace();
    ws.select(900);
    xbase::UseOptions u;
    u.share = xbase::Share::Exclusive;
    return ws.use(file(cls, name), u);
  }
  // A record of the values the table has fields for.
  void append(xbase::Area& a, const std::vector<std::pair<const char*, Value>>& values) {
    ASSERT_TRUE(a.append());
    for (const auto& [f, v] : values)
      if (a.fieldPos(f)) a.put(f, v);
    a.commit();
  }

  // What the python reader says; "" when python3 with the dbf module is not there.
  std::string python(const std::string& args) {
    int rc = 0;
    zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
    if (rc != 0) return {};
    std::string script = scratch.write("reader.py", kReader);
    std::string out = zux::testing::runCommand("/usr/bin/python3 " + script + " " + args + " 2>&1", &rc);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return rc == 0 ? out : "reader failed: " + out;
  }
  bool havePython() {
    int rc = 0;
    zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
    return rc == 0;
  }
  std::string pyFields(const std::string& path) { return python("fields '" + path + "'"); }
  std::string pyRows(const std::string& path, const std::string& names) {
    return python("rows '" + path + "' " + names);
  }
  std::string pyIndex(const std::string& path) { return python("ntx '" + path + "'"); }

  zux::testing::TempDir root;
  zux::testing::TempDir scratch;
  fs::path oldCwd;
  std::set<std::string> classes;
  zux::testing::TestFrontend<> frontend;
  std::vector<std::string> alerts;
  std::deque<int> answers;
  std::set<std::string> indexing;  // "Indeksowanie zbioru: ..." seen
};

// The template as the python reader renders a table's fields (a width taken
// from another field as "=" and its name, which no table shows).
inline std::string rendered(const data::FieldTemplate& t) {
  std::string out;
  for (const auto& f : t) {
    if (!out.empty()) out += '|';
    out += f.name + " " + f.type + (f.width.named() ? "=" + f.width.field : std::to_string(f.width.value));
    if (f.type == 'N' && f.decimals.value) out += "." + std::to_string(f.decimals.value);
  }
  return out;
}

// A step of another process (support/fork_child.hpp): it opens the table
// exclusively and keeps it open.
inline std::function<bool()> holdExclusively(const std::string& path) {
  return [path] {
    xbase::UseOptions u;
    u.share = xbase::Share::Exclusive;
    xbase::workspace().select(1);
    xbase::workspace().use(path, u);
    return true;
  };
}

}  // namespace zux::catalogue::test
