/*
 * Gives each test its own root folder, evaluator variables and open tables, and takes them down
 * again afterwards. Set-up runs in a fixed sequence: root and variables, the scripted frontend,
 * widths and code split, then the files, then their openers. The static helpers add records
 * through one common append, and the column helper reads them back as short texts to compare. A
 * derived fixture calls this set-up before adding records and this tear-down after its own.
 */
#pragma once
// A small plan of accounts built by code in a fresh root: the year's folder holds
// the plan (DEFPLK), the segment table (SLOWSPEC), the dictionary definitions
// (SLOWDEF) and entries (SLOWNIKI) and the chart of accounts (KSO), created by
// their creation routines and opened by their openers. Codes are 10 characters
// wide, the synthetic part 3, the default split 3, 5, 8, 10, 10.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/creation.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "support/frontend.hpp"
#include "support/temp_dir.hpp"

namespace zux::accounts::test {

using eval::Value;
using namespace zux::literals;

class ChartFixture : public ::testing::Test {
 protected:
  // The first member, so it is destroyed last, after the frontend.
  testing::TempDir root;
  testing::TestFrontend<> frontend;
  // Every alert shown, and the answers given to the next ones (then Esc).
  std::vector<std::string> alerts;
  std::vector<int> answers;

  void SetUp() override {
    os::setRoot(root.str());
    // Variables are global to the process; this removes what an earlier test may have left.
    eval::clearVariables();
    xbase::bindEvaluator();
    frontend.onClassFolder = [](std::string_view cls) -> std::optional<std::string> {
      if (cls == "01_BA1") return std::string("\\");
      return std::nullopt;
    };
    // Answers are used up from the front: with {2} the first alert gets 2 and the next gets 0,
    // which the code under test takes as Esc.
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>&) {
      alerts.push_back(text);
      if (answers.empty()) return 0;
      int a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
    // Returns at once, so a wait for a lock costs the test no time.
    frontend.onLockPause = [] {};
    // The data layer is given the address of a member of this fixture, so TearDown must take it
    // back before the fixture goes.
    data::setFrontend(&frontend);
    data::registerDataFunctions();
    data::installOpenService();
    data::declareWidthVariables();
    data::Widths w;
    // Every width gets a value first, then the lines below set the ones that matter by name.
    for (int i = 0; i < data::kWidthCount; ++i) w[static_cast<data::Width>(i)] = 10;
    w[data::Width::K] = 10;
    w[data::Width::N] = 40;
    w[data::Width::W] = 17;
    w[data::Width::GR] = 2;
    data::setWidthVariables(w);
    split({3, 5, 8, 10, 10});
    eval::varSet("MEMSYNT", Value(3));
    eval::varSet("FKARCHIWUM", Value(false));
    eval::varSet("PRNTR", Value(0));
    eval::varSet("PRNTF", Value(0));
    // The chain stops at the first routine that fails, and the assertion then leaves SetUp.
    ASSERT_TRUE(data::CREATE_DEFP() && data::CREATE_SS() && data::CREATE_FS() && data::CREATE_SLOW() &&
                data::CREATE_KSO());
    // The creation routines make the files; their first open brings them up to date.
    data::ERASECHECKED();
    // Five openers follow, so this allows one question for each, answered with the first button; a
    // sixth would get 0. What is left over is cleared below, otherwise it would answer the test's
    // own alerts.
    answers.assign(5, 1);
    ASSERT_TRUE(data::OPENDEFP()) << ::testing::PrintToString(alerts);
    ASSERT_TRUE(data::OPENSSPE()) << ::testing::PrintToString(alerts);
    ASSERT_TRUE(data::OPENSDEF()) << ::testing::PrintToString(alerts);
    ASSERT_TRUE(data::OPENSLOW()) << ::testing::PrintToString(alerts);
    ASSERT_TRUE(data::OPENKSO()) << ::testing::PrintToString(alerts);
    alerts.clear();
    answers.clear();
  }
  void TearDown() override {
    // Tables are closed first, while the frontend and the root are still set and the folder still
    // exists.
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
    eval::clearVariables();
    os::setRoot("");
  }

  static void split(const std::vector<int>& ends) {
    // Stores the end position of each part, counted from the start of the code, in MEMK1, MEMK2
    // and so on. The default 3, 5, 8, 10, 10 cuts "5500000000" into 550-00-000-00, and the
    // repeated 10 leaves the fifth part empty.
    for (std::size_t i = 0; i < ends.size(); ++i) eval::varSet("MEMK" + std::to_string(i + 1), Value(ends[i]));
  }
  // The table under its alias, opened again by its opener when a screen closed it.
  static xbase::Area& table(const std::string& alias) {
    xbase::Area* a = xbase::workspace().find(alias);
    if (!a || !a->used()) {
      // An opener may select another area, so the caller's selection is remembered and put back.
      const int selected = xbase::workspace().current();
      if (alias == "DEFPLK") data::OPENDEFP();
      if (alias == "KSO") data::OPENKSO();
      if (alias == "SLOWSPEC") data::OPENSSPE();
      if (alias == "SLOWDEF") data::OPENSDEF();
      if (alias == "SLOWNIKI") data::OPENSLOW();
      xbase::workspace().select(selected);
      a = xbase::workspace().find(alias);
    }
    // The openers' results are not looked at; an alias that still has no area, such as a misspelt
    // one, ends here.
    if (!a) throw std::runtime_error("no table " + alias);
    return *a;
  }
  // The path of a table file in the year's folder.
  std::string path(const std::string& file) const { return root.file(file); }

  // Fields not listed keep what a new record starts with. The record is committed before its lock
  // is released. A failed assertion leaves only this function, so the calling test goes on with
  // the failure recorded.
  static void append(const char* alias, const std::vector<std::pair<const char*, Value>>& fields) {
    xbase::Area& a = table(alias);
    ASSERT_TRUE(a.append());
    for (const auto& [name, value] : fields) a.put(name, value);
    a.commit();
    a.unlock();
  }
  // The code is usually the synthetic part alone, and the picture shows the split of full
  // accounts: "201" with "###-###" covers accounts such as 201-001.
  static void plan(const std::string& code, const std::string& picture, const std::string& kind = "",
                   const std::string& offBalance = "", const std::string& cost = "", const std::string& name = "") {
    append("DEFPLK", {{"KONTO", Value(code)},
                      {"NAZWA", Value(name)},
                      {"STRUKT", Value(picture)},
                      {"TYP_K", Value(kind)},
                      {"POZABILANS", Value(offBalance)},
                      {"KOSZT", Value(cost)}});
  }
  // The start counts from 1 within the whole code: start 4 and length 3 pick "002" out of
  // "2010020000". JESTS is derived, true when a dictionary is named, while the check flag is set
  // separately, so a dictionary can be named without being enforced.
  static void segment(const std::string& synt, int start, int length, const std::string& dictionary = "",
                      bool check = false) {
    append("SLOWSPEC", {{"SYNT", Value(synt)},
                        {"POZPOCZ", Value(start)},
                        {"DLUG", Value(length)},
                        {"SLOWNIK", Value(dictionary)},
                        {"JESTS", Value(!dictionary.empty())},
                        {"KONTROLA", Value(check)}});
  }
  // Two keys are in play: segments name the dictionary by its symbol, entries belong to it by its
  // ident. With ident "KL" and symbol "KLI", a segment says "KLI" and an entry says "KL".
  static void dictionary(const std::string& ident, const std::string& symbol, int length,
                         const std::vector<std::string>& headings = {"Nazwa"}) {
    std::vector<std::pair<const char*, Value>> f = {
        {"IDENT", Value(ident)}, {"SLOWNIK", Value(symbol)}, {"DLUG", Value(length)}, {"NAZWAS", Value(symbol)}};
    static const char* const kPole[] = {"POLE1", "POLE2", "POLE3", "POLE4", "POLE5"};
    static const char* const kNagl[] = {"NAGL1", "NAGL2", "NAGL3", "NAGL4", "NAGL5"};
    // Heading number n is tied to field OPISn, the one where entry() puts its n-th text. Headings
    // past the fifth are ignored, since the record has five pairs.
    for (std::size_t i = 0; i < headings.size() && i < 5; ++i) {
      f.push_back({kPole[i], Value("OPIS" + std::to_string(i + 1))});
      f.push_back({kNagl[i], Value(headings[i])});
    }
    append("SLOWDEF", f);
  }
  static void entry(const std::string& ident, const std::string& code, const std::vector<std::string>& texts = {}) {
    std::vector<std::pair<const char*, Value>> f = {{"IDENT", Value(ident)}, {"SUBKONTO", Value(code)}};
    static const char* const kOpis[] = {"OPIS1", "OPIS2", "OPIS3", "OPIS4", "OPIS5"};
    // Texts fill OPIS1 onwards; those past the fifth are dropped.
    for (std::size_t i = 0; i < texts.size() && i < 5; ++i) f.push_back({kOpis[i], Value(texts[i])});
    append("SLOWNIKI", f);
  }
  static void chart(const std::string& code, const std::string& name = "", const std::string& offBalance = "") {
    append("KSO", {{"KONTO", Value(code)}, {"NAZWA", Value(name)}, {"POZABILANS", Value(offBalance)}});
  }

  // "code|field" per record of the table in code order, trimmed.
  static std::vector<std::string> column(const char* alias, const char* fieldName) {
    std::vector<std::string> out;
    xbase::Area& a = table(alias);
    // The walk needs order 1, so the order in use is saved and restored. The position is not: the
    // table is left past its last record. KONTO is read from every record, so only tables with
    // that field fit, such as DEFPLK and KSO.
    const int order = a.order();
    a.setOrder(1);
    for (a.goTop(); !a.eof(); a.skip())
      out.push_back(text::trim(a.get("KONTO").text()) + "|" + text::trim(a.get(fieldName).text()));
    a.setOrder(order);
    return out;
  }
};

}  // namespace zux::accounts::test
