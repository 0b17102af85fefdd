#pragma once
// The audit file over a ledger year: the booking tests' set-up (the program's
// on a demo installation, the data layer's dialogs recorded), the year's
// postings and the chart's turnovers written by the fixture's helpers, JPKFK
// run on a headless screen with a key script, the file read back with libxml2.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "booking/booking_fixture.hpp"
#include "booking/close_fixture.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "posting_sums.hpp"
#include "session/datasets_year.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "session/settings.hpp"
#include "statutory/jpk.hpp"
#include "support/ledger_year.hpp"
#include "support/run_command.hpp"
#include "support/schemas.hpp"
#include "support/temp_dir.hpp"
#include "ui/form.hpp"

namespace zux::statutory::test {

using eval::Value;
using namespace zux::literals;
namespace fs = std::filesystem;
using zux::testing::SchemaCheck;
using zux::testing::validateJpkKr;

// The shown screen in UTF-8, one line a row.
inline std::string screenText() {
  std::string out;
  for (int r = 0; r < 25; ++r) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += static_cast<char>(console::shownCell(r, c).ch);
    s.erase(s.find_last_not_of(' ') + 1);
    out += text::toUtf8(s) + "\n";
  }
  return out;
}

// The key script ran out: the screen it stopped on is in the message.
struct KeysRanOutOn : std::runtime_error {
  KeysRanOutOn() : std::runtime_error("the key script ran out on this screen:\n" + screenText()) {}
};

// An element of the file: its name, its attributes, its text (UTF-8) and the
// elements inside it.
struct Node {
  std::string name, text;
  std::map<std::string, std::string> attributes;
  std::vector<Node> children;

  // The children of that name.
  std::vector<const Node*> all(const std::string& n) const {
    std::vector<const Node*> out;
    for (const Node& c : children)
      if (c.name == n) out.push_back(&c);
    return out;
  }
  // The text of the first child of that name; "<none>" when there is none.
  std::string operator[](const std::string& n) const {
    for (const Node& c : children)
      if (c.name == n) return c.text;
    return "<none>";
  }
  bool has(const std::string& n) const { return !all(n).empty(); }
};

inline Node nodeOf(xmlNodePtr x) {
  Node n;
  n.name = (x->ns && x->ns->prefix ? std::string(reinterpret_cast<const char*>(x->ns->prefix)) + ":" : "") +
           reinterpret_cast<const char*>(x->name);
  for (xmlAttrPtr a = x->properties; a; a = a->next) {
    xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
    n.attributes[reinterpret_cast<const char*>(a->name)] = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
  }
  for (xmlNodePtr c = x->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) n.children.push_back(nodeOf(c));
    else if (c->type == XML_TEXT_NODE && c->content) n.text += reinterpret_cast<const char*>(c->content);
  }
  return n;
}

// The file's root element (empty name when it is not well-formed XML).
inline Node readXml(const std::string& file) {
  xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
  if (!doc) return {};
  Node root = nodeOf(xmlDocGetRootElement(doc));
  xmlFreeDoc(doc);
  return root;
}

class JpkTest : public booking::test::BookingTest {
 protected:
  void SetUp() override {
    BookingTest::SetUp();
    console::setInputEndedHandler([]() -> int { throw KeysRanOutOn(); });
    // A message without buttons takes no answer.
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>& buttons) {
      alerts.push_back(text);
      if (buttons.empty()) return 1;
      if (answers.empty()) return 0;
      int a = answers.front();
      answers.pop_front();
      return a;
    };
    // The login's switch: a field typed full waits for Enter.
    confirmBefore = ui::setConfirm(true);
    cwd = fs::current_path();
    fs::current_path(root.path());
    fs::create_directories(root.path() / "RV" / "JPK");
    // The month's postings of the structure the program's posting gives them
    // (the audit file reads them with the year's).
    ledger.postings(false, {});
  }
  void TearDown() override {
    ui::setConfirm(confirmBefore);
    fs::current_path(cwd);
    BookingTest::TearDown();
  }

  // Writes the year's postings (`closed`; else the open months') and adds
  // their amounts to the chart's turnovers, as a posting and a month close
  // leave them.
  void post(const std::vector<zux::testing::Posting>& rows, bool closed = true) {
    ledger.postings(closed, rows);
    ASSERT_TRUE(data::OPENKSO(false, std::nullopt, "P"));
    xbase::Area& k = *xbase::workspace().find("KSO");
    k.setOrder(1);
    for (const zux::testing::Posting& p : rows) {
      const std::string field = std::string(p.side == 'W' ? "WN" : "MA") + p.mm;
      if (!k.seek(Value(p.konto))) {
        ASSERT_TRUE(k.append());
        k.put("KONTO", Value(p.konto));
      } else {
        ASSERT_TRUE(k.lockRecord(k.recno()));
      }
      k.put(field, Value(k.get(field).number() + p.amount));
      k.commit();
      k.unlock();
    }
    xbase::workspace().closeAll();
  }
  // A chart account with its opening balance and turnovers {field, amount}
  // (blank: a new record).
  void account(const std::string& konto, const std::string& nazwa, std::vector<std::pair<std::string, double>> values,
               bool offBalance = false) {
    ASSERT_TRUE(data::OPENKSO(false, std::nullopt, "P"));
    xbase::Area& k = *xbase::workspace().find("KSO");
    k.setOrder(1);
    // A blank account is always a record of its own.
    if (!text::trim(konto).empty() && k.seek(Value(konto))) {
      ASSERT_TRUE(k.lockRecord(k.recno()));
    } else {
      ASSERT_TRUE(k.append());
      k.put("KONTO", Value(konto));
    }
    k.put("NAZWA", Value(nazwa));
    k.put("POZABILANS", Value(offBalance ? "T" : " "));
    for (const auto& [f, v] : values) k.put(f, Value(v));
    k.commit();
    k.unlock();
    xbase::workspace().closeAll();
  }
  // The module's settings written to the year's settings file and loaded, as
  // the data-set choice loads them.
  void settings(const std::vector<eval::MemEntry>& values) {
    const std::string fin = data::SETARCH("00_FIN");
    ASSERT_TRUE(session::writeMemEntries(session::settingsFileIn(fin), values));
    ASSERT_TRUE(session::FKVARLOAD(session::settingsFileIn(fin)));
  }

  // Runs JPKFK with the keys; the file is then `written(name)`.
  bool run(const std::string& keys) {
    console::headless()->script(console::parseKeyScript(keys));
    return JPKFK();
  }
  // The keys of a whole run: the range typed (or the defaults), the firm's form
  // taken as it is, the file's name typed in the save form.
  static std::string keys(const std::string& from, const std::string& to, const std::string& name) {
    std::string range = from.empty() ? "{PgDn}" : from + "{Enter}" + to + "{Enter}";
    return range + "{PgDn}{Down}{Ctrl+Y}" + name + "{Enter}";
  }
  std::string written(const std::string& name) const { return (root.path() / "RV" / "JPK" / name).string(); }
  // The names in the audit files' folder.
  std::vector<std::string> filesInFolder() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root.path() / "RV" / "JPK")) out.push_back(e.path().filename().string());
    return out;
  }
  bool said(const std::string& cp852) const {
    for (const std::string& a : alerts)
      if (a == cp852) return true;
    return false;
  }
  bool saidStart(const std::string& cp852) const {
    for (const std::string& a : alerts)
      if (a.rfind(cp852, 0) == 0) return true;
    return false;
  }

  static zux::testing::Posting line(const char* mm, const char* journal, int lp, const char* nrdow, int kol,
                                    char side, const char* konto, double amount, const char* tresc = "Opis",
                                    int day = 10, int year = 2026) {
    const int m = std::atoi(mm);
    zux::testing::Posting p = booking::test::posting(mm, nrdow, kol, side, konto, amount,
                                                     eval::makeDate(year, m > 12 ? 12 : m, day), journal);
    p.lp = lp;
    p.tresc = tresc;
    return p;
  }

  const zux::testing::TempDir& root_ = root;
  fs::path cwd;
  bool confirmBefore = false;
};

}  // namespace zux::statutory::test
