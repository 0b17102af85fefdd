#pragma once
// A headless screen over a fresh root with two small tables built by code,
// reached through the catalogue: document headers NAGL (catalogue 240) and their
// lines POZ (241), with the toolkit, the output layer and the form engine set up
// and a logged-in user whose rights can be chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "output/setup.hpp"
#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "registers/application.hpp"
#include "registers/form.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "support/frontend.hpp"
#include "support/temp_dir.hpp"
#include "ui/register.hpp"
#include "ui/setup.hpp"

namespace zux::registers::test {

using eval::Value;
using namespace zux::literals;

inline constexpr int kHeaders = 240;
inline constexpr int kLines = 241;

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};

struct Line {
  std::string doc;
  int lp;
  std::string text;
  double amount;
};

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root.path() / "DANE");
    std::filesystem::create_directories(root.path() / "RV" / "INSTAL");
    os::setRoot(root.str());
    console::openHeadless(25, 80);
    console::setInputEndedHandler([]() -> int { throw KeysRanOut(); });
    eval::clearVariables();
    data::installOpenService();
    data::registerDataFunctions();
    ui::setupUi();
    ui::registerMenuFormBrowseFunctions();
    output::setupOutput();
    setupRegisters();
    // The toolkit's dialogs without the pause between two attempts at a lock.
    frontend.onLockPause = [] {};
    data::setFrontend(&frontend);
    // The toolkit's bar row and clicks on a register's list and hint are the engine's.
    ui::setApplication(&application);
    eval::varSet("PRNTR", Value(0));
    eval::varSet("PRNTF", Value(0));
    eval::varSet("PRNPRZER", Value(0));
    rights('0');
    data::registerProvider("TA_ST", [this](int number, const data::LookupNames&) -> std::optional<data::CatalogueEntry> {
      data::CatalogueEntry e;
      e.number = number;
      e.defaultFolder = "\\DANE\\";
      if (number == kHeaders) {
        e.alias = "NAGL";
        e.dbf = "NAGL.DBF";
        e.indexes = {{"NAGL.NTX", "NRDOK"}};
        return e;
      }
      if (number == kLines) {
        e.alias = "POZ";
        e.dbf = "POZ.DBF";
        e.indexes = {{"POZ.NTX", "NRDOK+STR(LP,3)"}};
        return e;
      }
      return std::nullopt;
    });
    MW_LINIA(2);
  }
  void TearDown() override {
    xbase::workspace().closeAll();
    data::registerProvider("TA_ST", nullptr);
    data::setFrontend(nullptr);
    ui::setApplication(nullptr);
    CLEARBLOCK();
    console::closeConsole();
  }

  // The user's right digit of the finance module.
  static void rights(char level) {
    session::UserRecord u;
    u.rights = std::string(25, '6');
    u.rights[3] = level;
    session::setCurrentUser(u);
    session::USER_SYSTEM(4);
  }

  std::string file(const std::string& name) const { return (root.path() / "DANE" / name).string(); }

  // The two tables, built afresh and closed again.
  void tables(const std::vector<std::pair<std::string, std::string>>& headers, const std::vector<Line>& lines) {
    xbase::Workspace ws;
    xbase::Workspace::create(file("NAGL.DBF"), {{"NRDOK", 'C', 4, 0}, {"OPIS", 'C', 20, 0}});
    xbase::Area& h = ws.use(file("NAGL.DBF"), {.alias = "NAGL", .share = xbase::Share::Exclusive});
    for (const auto& [doc, text] : headers) {
      h.append();
      h.put("NRDOK", Value(doc));
      h.put("OPIS", Value(text));
    }
    h.createIndex(file("NAGL.NTX"), {.key = xbase::compileExpression("NRDOK")});
    ws.close(ws.current());
    ws.select(2);
    xbase::Workspace::create(file("POZ.DBF"),
                             {{"NRDOK", 'C', 4, 0}, {"LP", 'N', 3, 0}, {"TRESC", 'C', 20, 0}, {"KWOTA", 'N', 10, 2}});
    xbase::Area& p = ws.use(file("POZ.DBF"), {.alias = "POZ", .share = xbase::Share::Exclusive});
    for (const Line& l : lines) {
      p.append();
      p.put("NRDOK", Value(l.doc));
      p.put("LP", Value(l.lp, 3, 0));
      p.put("TRESC", Value(l.text));
      p.put("KWOTA", Value(l.amount, 10, 2));
    }
    p.createIndex(file("POZ.NTX"), {.key = xbase::compileExpression("NRDOK+STR(LP,3)")});
    ws.closeAll();
  }

  // The lines table as it is on the disk: "doc lp text amount" per live record.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    xbase::Workspace ws;
    xbase::Area& p = ws.use(file("POZ.DBF"), {.alias = "POZ", .share = xbase::Share::Shared, .readOnly = true});
    p.addIndex(file("POZ.NTX"));
    p.setOrder(1);
    for (p.goTop(); !p.eof(); p.skip(1)) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "%s %d %s %.2f", p.get("NRDOK").text().c_str(), int(p.get("LP").number()),
                    text::rtrim(p.get("TRESC").text()).c_str(), p.get("KWOTA").number());
      out.push_back(buf);
    }
    return out;
  }

  // A column {value, display, store, label, picture, row, column, field}.
  static Value column(const std::string& field, int col, const std::string& picture = {},
                      const std::string& label = {}, Value store = {}) {
    return Value::array({Value(), Value(), store, Value(label), picture.empty() ? Value() : Value(picture), Value(0),
                         Value(col), Value(field)});
  }
  // The lines' columns: LP at 2, TRESC at 7, KWOTA at 30, NRDOK taken from the header.
  static Value lineColumns(bool fromHeader = true) {
    Value nrdok = fromHeader ? Value(eval::compileBlock("{|| NAGL->NRDOK}")) : Value(eval::compileBlock("{|| 'D001'}"));
    return Value::array({column("LP", 2, "999"), column("TRESC", 7), column("KWOTA", 30, "999999.99"),
                         column("NRDOK", 0, {}, {}, nrdok)});
  }
  static Value headerColumns() {
    return Value::array({column("NRDOK", 2, {}, "Dokument: "), column("OPIS", 20, {}, "Opis: ")});
  }

  // A register of the lines under the headers: the list on rows 10 to 14, the
  // header box on row 5; P redrawn when the header changes.
  static FormDefinition twoParts() {
    FormDefinition d;
    d.top = 10, d.left = 1, d.bottom = 14, d.right = 60;
    d.table = kLines;
    d.scope = Value("NAGL->NRDOK");
    d.rows = 1;
    d.nTop = 5, d.nLeft = 1, d.nBottom = 5, d.nRight = 60;
    d.nTable = kHeaders;
    d.nRows = 0;
    return d;
  }
  // The lines of one document alone.
  static FormDefinition oneList(int top = 10, int bottom = 14) {
    FormDefinition d;
    d.top = top, d.left = 1, d.bottom = bottom, d.right = 60;
    d.table = kLines;
    d.scope = Value("'D001'");
    d.rows = 1;
    return d;
  }
  // Slot 4's epilog runs after the form state is reset: the place for settings.
  static void afterStart(std::function<void()> fn) {
    BLCHANGE(4, Value(), Value(), Value(eval::makeBlock([fn](eval::Args&) {
               fn();
               return Value();
             })));
  }

  static void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }
  static std::string row(int r) {
    std::string s = text::fromUtf8(console::shownRowUtf8(r));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  zux::testing::TempDir root;
  zux::testing::TestFrontend<session::DataFrontend> frontend;
  RegisterApplication application;
};

// The screen at the moments a key is typed: {Alt+F12} takes a snapshot (rows
// as code page 852 text) and runs the probe, if any, at the same moment.
struct Snaps {
  std::vector<std::vector<std::string>> shots;
  std::function<void()> probe;
  void install() {
    console::setKey(console::K_ALT_F12, Value(eval::makeBlock([this](eval::Args&) {
                      std::vector<std::string> rows;
                      for (int r = 0; r < console::desktopRows(); ++r) {
                        std::string s = text::fromUtf8(console::shownRowUtf8(r));
                        while (!s.empty() && s.back() == ' ') s.pop_back();
                        rows.push_back(s);
                      }
                      shots.push_back(rows);
                      if (probe) probe();
                      return Value();
                    })));
  }
  const std::string& at(std::size_t shot, int row) const { return shots.at(shot).at(std::size_t(row)); }
};
inline constexpr const char* kSnap = "{Alt+F12}";

}  // namespace zux::registers::test
