#pragma once
// The program's set-up over a ledger year, with the data layer's dialogs
// answered from a list and recorded, a headless screen, and helpers for the
// package files.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "booking/packages/package.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/install.hpp"
#include "session/login.hpp"
#include "startup/setup.hpp"
#include "support/frontend.hpp"
#include "support/ledger_year.hpp"
#include "support/temp_dir.hpp"

namespace zux::booking::test {

using eval::Value;
using namespace zux::literals;

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};

class BookingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eval::clearVariables();
    console::openHeadless(25, 80);
    console::setInputEndedHandler([]() -> int { throw KeysRanOut(); });
    startup::setUp();
    frontend.onLockPause = [] {};
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>& buttons) {
      alerts.push_back(text);
      buttonSets.push_back(buttons);
      if (answers.empty()) return 0;
      int a = answers.front();
      answers.pop_front();
      return a;
    };
    frontend.onWarning = [this](const std::string& text) { warnings.push_back(text); };
    frontend.onComment = [this](const std::string& text) { comments.push_back(text); };
    data::setFrontend(&frontend);
    ledger.build();
  }
  void TearDown() override {
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
    session::resetLogin();
    console::closeConsole();
    os::setRoot("");
  }

  // A posted line of amount 10 dated the 5th, for the copies of posted documents.
  static testing::Posting postedLine(const char* mm, const char* nrdow, int nrPoz, int kolPoz, char side,
                                     const char* konto) {
    testing::Posting p;
    p.mm = mm;
    p.nrdow = nrdow;
    p.nrPoz = nrPoz;
    p.kolPoz = kolPoz;
    p.side = side;
    p.konto = konto;
    p.amount = 10;
    p.dataDow = eval::makeDate(2026, 3, 5);
    return p;
  }
  // Whether the folder holds the file.
  bool has(const std::string& folder, const std::string& name) const {
    return os::exists(testing::LedgerYear::file(folder, name));
  }
  // The records of a table of the folder, read in record order through a
  // workspace of its own: each as the values of the fields named.
  std::vector<std::vector<std::string>> rows(const std::string& folder, const std::string& table,
                                             const std::vector<std::string>& fields) const {
    std::vector<std::vector<std::string>> out;
    xbase::Workspace ws;
    xbase::Area& a = ws.use(testing::LedgerYear::file(folder, table), {.share = xbase::Share::Shared, .readOnly = true});
    for (a.goTop(); !a.eof(); a.skip()) {
      if (a.deleted()) continue;
      std::vector<std::string> row;
      for (const std::string& f : fields) {
        Value v = a.get(f);
        row.push_back(v.isDate() ? eval::dtos(v.date()) : v.isNumber() ? std::to_string(long(v.number())) : v.text());
      }
      out.push_back(std::move(row));
    }
    ws.closeAll();
    return out;
  }

  // The sales accounts' second segment (positions 4 to 6 of the accounts under
  // "700") checked against the dictionary "KLI", which holds no code: the
  // sub-account "000" of such an account is missing from its dictionary.
  static void sales700Dictionary() {
    ASSERT_TRUE(data::OPENSDEF(false, "P"));
    ASSERT_TRUE(data::OPENSSPE(false, "P"));
    auto add = [](const char* alias, const std::vector<std::pair<const char*, Value>>& fields) {
      xbase::Area* a = xbase::workspace().find(alias);
      ASSERT_NE(a, nullptr) << alias;
      xbase::workspace().select(a->number());
      ASSERT_TRUE(data::ADDREC(false));
      for (const auto& [name, value] : fields) a->put(name, value);
      a->commit();
      a->unlock();
    };
    add("SLOWDEF", {{"IDENT", Value("KL")}, {"SLOWNIK", Value("KLI")}, {"DLUG", Value(3)}, {"NAZWAS", Value("KLI")}});
    add("SLOWSPEC", {{"SYNT", Value("700")}, {"POZPOCZ", Value(4)}, {"DLUG", Value(3)}, {"SLOWNIK", Value("KLI")},
                     {"JESTS", Value(true)}, {"KONTROLA", Value(true)}});
    xbase::workspace().closeAll();
  }

  // Catalogue entries {type, name, path, must, default}, added through the open service.
  static void catalogue(const std::vector<std::array<std::string, 5>>& entries) {
    ASSERT_TRUE(ensureCatalogue());
    ASSERT_TRUE(data::TAVOOPEN(136, {}, "P", nullptr, data::SETARCH("01_BA1")));
    xbase::workspace().select(136);
    xbase::Area& a = xbase::workspace().area(136);
    for (const auto& e : entries) {
      ASSERT_TRUE(data::ADDREC(false));
      a.put("TYPE", Value(e[0]));
      a.put("NAME", Value(e[1]));
      a.put("PATH", Value(e[2]));
      a.put("MUST", Value(e[3]));
      a.put("DEFAULT", Value(e[4]));
      a.commit();
      a.unlock();
    }
    data::TAVOCLOSE(136);
  }

  zux::testing::TempDir root;
  zux::testing::LedgerYear ledger{root};
  zux::testing::TestFrontend<session::DataFrontend> frontend;
  std::vector<std::string> alerts, warnings, comments;
  std::vector<std::vector<std::string>> buttonSets;
  std::deque<int> answers;
};

inline eval::Date day(int d, int m = 3, int y = 2026) { return eval::makeDate(y, m, d); }

}  // namespace zux::booking::test
