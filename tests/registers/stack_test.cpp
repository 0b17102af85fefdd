// The action dictionary, the key names, the rights of actions and the register
// stack: nine registers one from another, Esc back through the stack to the
// saved places, reopening by key and through "Aktywne ewidencje".
#include <gtest/gtest.h>

#include "callback_fixture.hpp"
#include "registers/stack.hpp"
#include "ui/help.hpp"

namespace zux::registers::test {
namespace {

TEST(KeyNames, FkeydescTable) {
  struct Case {
    Value key;
    std::string name;
  };
  const Case cases[] = {
      {Value(-1), "F2"},          {Value(-9), "F10"},         {Value(-41), "F12"},       {Value(-40), "F11"},
      {Value(-11), "Shift+F2"},   {Value(-43), "Shift+F12"},  {Value(-20), "Ctrl+F1"},   {Value(-47), "Alt+F12"},
      {Value(304), "ALT+B"},      {Value(286), "ALT+A"},      {Value(300), "ALT+Z"},     {Value(23), "Ctrl+End"},
      {Value(1), "CTRL+A"},       {Value(26), "CTRL+Z"},      {Value(28), "F1"},         {Value(32), "[Spacja]"},
      {Value(401), "Ctrl+\x19"},  {Value(397), "Ctrl+\x18"},  {Value(0), ""},            {Value("x"), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FKEYDESC(c.key), c.name) << (c.key.isNumber() ? c.key.number() : -999);
}

class StackTest : public CallbackTest {
 protected:
  static Value noop() {
    return Value(eval::makeBlock([](eval::Args&) { return Value(); }));
  }
  static std::string label(ActionList l, int key) {
    auto e = actionEntry(l, key);
    return e && e->label.isText() ? e->label.text() : "NIL";
  }
};

TEST_F(StackTest, LabelsArePaddedToTheLongestAndKeepTheirOrder) {
  EWGRADD(-11, noop(), Value("Konta"), std::nullopt, Value(), std::nullopt);
  HKEYADD(-3, noop(), Value("Saldo"), std::nullopt, Value(), std::nullopt);
  HKEYADD(-4, noop(), Value(), std::nullopt, Value(), std::nullopt);
  EWGRADD(-12, noop(), Value(), std::nullopt, Value(), std::nullopt);
  struct Case {
    ActionList list;
    int key;
    std::string before, after;
  };
  const Case cases[] = {
      {ActionList::Registers, -11, "Konta", "Konta......"},
      {ActionList::HotKeys, -3, "Saldo", "Saldo......"},
      {ActionList::HotKeys, -4, "NIL", "NIL"},
      {ActionList::Registers, -12, ".....", "..........."},
  };
  for (const Case& c : cases) EXPECT_EQ(label(c.list, c.key), c.before) << c.key;
  EWGRADD(-13, noop(), Value("Rozrachunki"), std::nullopt, Value(), std::nullopt);
  for (const Case& c : cases) EXPECT_EQ(label(c.list, c.key), c.after) << c.key;
  // Insertion order, also when an entry is replaced.
  EWGRADD(-11, noop(), Value("Plan kont"), std::nullopt, Value(), std::nullopt);
  std::vector<int> keys;
  const Value list = EWGRGET();
  for (const Value& pair : list.array()->items) keys.push_back(int(pair.array()->items[0].number()));
  EXPECT_EQ(keys, (std::vector<int>{-11, -12, -13}));
  EXPECT_EQ(EWGRDEL(-12).text(), "...........");
  EXPECT_TRUE(EWGRDEL(-12).isNil());
}

TEST_F(StackTest, RightLevels) {
  bool ran = false;
  Value block(eval::makeBlock([&ran](eval::Args&) {
    ran = true;
    return Value();
  }));
  HKEYADD(-3, block, Value("Zawsze"), std::nullopt, Value(), std::nullopt);
  HKEYADD(-4, block, Value("Poziom 3"), 3, Value(), std::nullopt);
  HKEYADD(-5, block, Value("Warunek"), std::nullopt, Value(eval::makeBlock([](eval::Args&) { return Value(false); })),
          std::nullopt);
  struct Case {
    char digit;
    int key;
    bool runs;
  };
  const Case cases[] = {{'4', -3, true}, {'4', -4, false}, {'3', -4, true}, {'0', -5, false}};
  for (const Case& c : cases) {
    rights(c.digit);
    ran = false;
    keys("{enter}");  // the message, when there is one
    CONDHOTKEY(c.key);
    EXPECT_EQ(ran, c.runs) << c.digit << " " << c.key;
  }
  EXPECT_FALSE(EVALCONDFUNC(-5));
  EXPECT_TRUE(EVALCONDFUNC(-3));
  EXPECT_FALSE(EVALCONDFUNC(-99));
}

TEST_F(StackTest, AKeyWithoutAnEntryIsRefused) {
  std::string said;
  console::setInputEndedHandler([&]() -> int {
    for (int r = 0; r < console::desktopRows(); ++r) said += text::fromUtf8(console::shownRowUtf8(r));
    return console::K_ESC;
  });
  keys("");
  EXPECT_FALSE(CONDRIGHT(-30, ActionList::Registers));
  EXPECT_NE(said.find("Błędny opis ewidencji/funkcji"_cp), std::string::npos);
}

// Nine registers, each opened from the one before by its key; then Esc in each.
TEST_F(StackTest, NineRegistersThenEightEsc) {
  std::vector<int> ran;
  const std::vector<int> ids{-11, -12, -13, -14, -15, -16, -17, -18, -19};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const int id = ids[i];
    const int next = i + 1 < ids.size() ? ids[i + 1] : 0;
    EWGRADD(id,
            Value(eval::makeBlock([&ran, id, next](eval::Args&) {
              const bool first = std::find(ran.begin(), ran.end(), id) == ran.end();
              ran.push_back(id);
              if (first && next != 0) {
                CONDRUNACT(next, nullptr);
                console::setLastKey(console::K_ENTER);
              } else {
                console::setLastKey(console::K_ESC);
              }
              if (id == -19) {
                EXPECT_EQ(stackIds().size(), 8u);
              }
              return Value();
            })),
            Value("Ewidencja"), std::nullopt, Value(), std::nullopt);
  }
  EWGRDO(-11);
  const std::vector<int> want{-11, -12, -13, -14, -15, -16, -17, -18, -19, -18, -17, -16, -15, -14, -13, -12};
  EXPECT_EQ(ran, want);
  EXPECT_TRUE(stackIds().empty());
}

// Two callback registers: the lines (A) and the same lines seen from another
// register (B). A is left on its fourth record by B's key; Esc in B returns to A
// there. Reopening A by its key starts afresh; through "Aktywne ewidencje" A
// keeps its place.
class PlaceTest : public StackTest {
 protected:
  void SetUp() override {
    StackTest::SetUp();
    lineTable(12);
    ASSERT_TRUE(data::TAVOOPEN(kLines));
    eval::registerFunction("Str_TP", [this](eval::Args& a) {
      if (a[0].text() == "M") starts.push_back(current() + " row " + std::to_string(int(eval::varGet("PR").number())));
      return Value();
    });
    EWGRADD(kA, Value(eval::makeBlock([this](eval::Args&) {
              xbase::workspace().select("POZ");
              EWIDENGR(definition());
              return Value();
            })),
            Value("Pozycje"), std::nullopt, Value(), std::nullopt);
    EWGRADD(kB, Value(eval::makeBlock([this](eval::Args&) {
              xbase::workspace().select("POZ");
              EWIDENGR(definition(16, 20));
              return Value();
            })),
            Value("Drugie"), std::nullopt, Value(), std::nullopt);
  }
  static constexpr int kA = -11, kB = -12;  // Shift+F2, Shift+F3
  std::vector<std::string> starts;
};

// B is left with Esc, or with the other button's double click, which acts as Esc.
TEST_F(PlaceTest, EscReturnsToTheSavedPlace) {
  for (const char* leave : {"{esc}", "{key 1007}"}) {
    SCOPED_TRACE(leave);
    starts.clear();
    keys(std::string("{down}{down}{down}{shift+f3}") + leave + "{esc}");
    EWGRDO(kA);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], "D001 1 row 0");
    EXPECT_EQ(starts[2], "D001 4 row 3");
    EXPECT_TRUE(stackIds().empty());
  }
}

TEST_F(PlaceTest, ReopeningByKeyStartsAfresh) {
  keys("{down}{down}{down}{shift+f3}{shift+f2}{esc}{esc}");
  EWGRDO(kA);
  ASSERT_GE(starts.size(), 3u);
  EXPECT_EQ(starts[2], "D001 1 row 0");
}

TEST_F(PlaceTest, ThroughAktywneEwidencjeThePlaceStays) {
  // In B: "F-spec", the last item "Aktywne ewidencje", then A (the first on the stack).
  keys("{down}{down}{down}{shift+f3}F{end}{enter}{home}{enter}{esc}{esc}");
  EWGRDO(kA);
  ASSERT_GE(starts.size(), 3u);
  EXPECT_EQ(starts[2], "D001 4 row 3");
}

// A two-part form register left from its header part for another register
// comes back with Esc on the same header record, with the header part active.
TEST_F(StackTest, AFormRegisterComesBackWithItsActivePart) {
  lineTable(3);
  std::vector<std::string> seen;
  Snaps snaps;
  snaps.install();
  snaps.probe = [&] {
    const int area = GETNAREA();
    seen.push_back(xbase::workspace().area(area).get("NRDOK").text() +
                   (xbase::workspace().current() == area ? " N" : " P"));
  };
  EWGRADD(-11, Value(eval::makeBlock([](eval::Args&) {
            SETPCARGO(lineColumns());
            SETNCARGO(headerColumns());
            NFORM(twoParts());
            return Value();
          })),
          Value("Dokumenty"), std::nullopt, Value(), std::nullopt);
  // The other register is left with Esc (exit code 1, as every register leaves it).
  EWGRADD(-12, Value(eval::makeBlock([](eval::Args&) {
            SETEXIT(Value(1));
            console::setLastKey(console::K_ESC);
            return Value();
          })),
          Value("Inna"), std::nullopt, Value(), std::nullopt);
  keys("{F2}N" + std::string(kSnap) + "{shift+f3}" + kSnap + "{esc}");
  EWGRDO(-11);
  EXPECT_EQ(seen, (std::vector<std::string>{"D002 N", "D002 N"}));
  EXPECT_TRUE(stackIds().empty());
}

// A form register opened from another and left with Esc, or with the other
// button's double click on its bar, which acts as Esc: the one below opens again.
TEST_F(StackTest, AFormRegisterLeftLikeEscReturnsToTheOneBelow) {
  lineTable(3);
  std::vector<int> ran;
  EWGRADD(-11, Value(eval::makeBlock([&ran](eval::Args&) {
            ran.push_back(-11);
            SETPCARGO(lineColumns());
            SETNCARGO(headerColumns());
            NFORM(twoParts());
            return Value();
          })),
          Value("Dokumenty"), std::nullopt, Value(), std::nullopt);
  EWGRADD(-12, Value(eval::makeBlock([&ran](eval::Args&) {
            ran.push_back(-12);
            SETPCARGO(lineColumns(false));
            NFORM(oneList());
            return Value();
          })),
          Value("Pozycje"), std::nullopt, Value(), std::nullopt);
  for (const char* leave : {"{esc}", "{key 1007}"}) {
    SCOPED_TRACE(leave);
    ran.clear();
    keys(std::string("{shift+f3}") + leave + "{esc}");
    EWGRDO(-11);
    EXPECT_EQ(ran, (std::vector<int>{-11, -12, -11}));
    EXPECT_TRUE(stackIds().empty());
  }
}

TEST_F(StackTest, KeyHelpListsEachKeyOnce) {
  ui::HLPINIT();
  HKEYADD(-3, noop(), Value("Saldo"), std::nullopt, Value(), std::nullopt);
  HKEYADD(-4, noop(), Value(), std::nullopt, Value(), std::nullopt);
  EWGRADD(-11, noop(), Value("Konta"), std::nullopt, Value(), std::nullopt);
  EWGRDESCRIPT();
  const std::string stored = ui::HLPGET(Value("KLAWISZEFUNKCYJNE")).text();
  ui::HLPINIT();
  std::string rule;
  for (int i = 0; i < 76; ++i) rule += "─"_cp;
  EXPECT_EQ(stored, "Klawisze funkcyjne\r\n" + rule + "\r\nF4        Saldo\r\n" + rule + "\r\nShift+F2  Konta");
}

}  // namespace
}  // namespace zux::registers::test
