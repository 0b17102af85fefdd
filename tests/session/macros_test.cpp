// The user's function-key macros: the module's file read, each kind of text
// compiled and typed by its key, the bindings taken away and given back, and the
// definition form confirmed or left with Esc.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "session/datasets.hpp"
#include "session/macros.hpp"
#include "session/module.hpp"
#include "session/session.hpp"
#include "support/temp_dir.hpp"

namespace zux::session {
namespace {

namespace con = zux::console;
namespace fs = std::filesystem;
using eval::Value;

class Macros : public ::testing::Test {
 protected:
  void SetUp() override {
    eval::clearVariables();
    registerSessionFunctions();
    con::openHeadless(25, 80);
    con::setInputEndedHandler([]() -> int { throw std::runtime_error("the key script ran out"); });
    fs::current_path(dir.path());
    GCFGNS("FK");
    // The bindings as start-up declares them.
    eval::varSet("TKLAWEVAL", macroBindings());
  }
  void TearDown() override {
    ZER_DEF_KLAW();
    fs::current_path(oldCwd);
    con::closeConsole();
    eval::clearVariables();
  }
  // The module's file with the texts of keys 2.. in order.
  void writeMacros(const std::vector<std::string>& texts) {
    std::vector<eval::MemEntry> entries;
    for (std::size_t i = 0; i < texts.size(); ++i) entries.push_back({"DEFMEM" + std::to_string(i + 2), Value(texts[i])});
    ASSERT_TRUE(eval::writeMemFile(dir.file("FKDEF.MEM"), entries));
  }
  // What key Fn types.
  static std::string typed(int n) {
    con::clearKeys();
    eval::Args none;
    if (!con::callKey(con::fKey(n), none)) return "<unbound>";
    std::string out;
    for (int k; (k = con::inkey()) != 0;) out += static_cast<char>(k);
    return out;
  }
  static std::string macro(int n) {
    Value v = eval::varGet("TKLAWSTRING").array()->items[std::size_t(n - 1)];
    return v.isText() ? v.text() : "<none>";
  }

  testing::TempDir dir;
  fs::path oldCwd = fs::current_path();
};

TEST_F(Macros, EachKindOfTextIsTypedByItsKey) {
  writeMacros({"ABC", "{|| \"A\"+\"B\"}", "{|| MEMOWRIT(\"x.txt\", \"y\")}", "", "{", "{|| 5}", "  z  ", "", "F10",
               "F11", "F12"});
  READTKLAW();
  CZYT_DEF_KLAW();
  struct Case {
    int key;
    std::string typed;
  } cases[] = {
      {2, "ABC"},
      {3, "AB"},
      // A block that would write a file is typed as the text it is.
      {4, "{|| MEMOWRIT(\"x.txt\", \"y\")}"},
      {5, ""},
      {6, "{"},
      {7, ""},  // a block giving a number types nothing
      {8, "  z  "},
      {10, "F10"},
      {11, "F11"},
      {12, "F12"},
  };
  for (const Case& c : cases) EXPECT_EQ(typed(c.key), c.typed) << "F" << c.key;
  EXPECT_FALSE(fs::exists(dir.path() / "x.txt"));
  // The key codes: F2..F10 are -1..-9, F11 and F12 -40 and -41.
  for (int code : {-1, -9, -40, -41}) EXPECT_TRUE(con::hasKey(code)) << code;
  // Taken away while a screen binds the keys itself, and given back.
  ZER_DEF_KLAW();
  EXPECT_EQ(typed(3), "<unbound>");
  CZYT_DEF_KLAW();
  EXPECT_EQ(typed(3), "AB");
}

TEST_F(Macros, AMissingOrDamagedFileGivesEmptyMacros) {
  READTKLAW();
  EXPECT_EQ(macro(2), "");
  EXPECT_EQ(macro(12), "");
  std::ofstream(dir.file("FKDEF.MEM"), std::ios::binary) << "not a memory file";
  READTKLAW();
  CZYT_DEF_KLAW();
  EXPECT_EQ(typed(5), "");
}

TEST_F(Macros, TheFormTakesTheTextsOnlyWhenConfirmed) {
  writeMacros({"stary", "XYZ"});
  READTKLAW();
  CZYT_DEF_KLAW();
  // Esc: the edited text is neither used nor saved.
  con::headless()->script(con::parseKeyScript("{Down}QQQ{Esc}"));
  DEFF();
  EXPECT_EQ(macro(3), "XYZ");
  EXPECT_EQ(typed(3), "XYZ");
  // Confirmed: taken, compiled and saved; a fresh read finds it.
  con::headless()->script(con::parseKeyScript("{Down}ABC{Ctrl+W}"));
  DEFF();
  EXPECT_EQ(macro(3), "ABC");
  EXPECT_EQ(typed(3), "ABC");
  EXPECT_EQ(macro(2), "stary");
  eval::varSet("TKLAWSTRING", Value());
  READTKLAW();
  EXPECT_EQ(macro(3), "ABC");
  EXPECT_EQ(macro(2), "stary");
}

}  // namespace
}  // namespace zux::session
