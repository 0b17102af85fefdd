// The text editor: splitting and joining texts with soft breaks, the keys as
// the headless console delivers them (with their physical keys), the memo-edit
// protocol with a user callback, and MEMOEDIT's arguments.
#include "ui/editor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <string>
#include <vector>

#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "support/temp_dir.hpp"
#include "ui/setup.hpp"
#include "ui/ui_fixture.hpp"

using namespace zux;
using namespace zux::literals;
using eval::Args;
using eval::Value;

namespace {

TEST(EditorText, SplitAndJoin) {
  std::string hundred;  // 100 characters, blanks every 10
  for (int i = 0; i < 10; ++i) hundred += std::string(9, char('a' + i)) + " ";
  hundred.pop_back();
  hundred += "z";
  struct Case {
    const char* what;
    std::string in;
    int length;
    bool wrap;
    std::vector<ui::EditLine> lines;
    std::string plain;  // joined without soft breaks
  } cases[] = {
      {"LF text comes back with CR LF", "ab\ncd", 60, true, {{"ab", false}, {"cd", false}}, "ab\r\ncd"},
      {"a final line end is kept", "ab\r\n", 60, true, {{"ab", false}, {"", false}}, "ab\r\n"},
      {"none is added", "ab", 60, true, {{"ab", false}}, "ab"},
      {"an empty text is one empty line", "", 60, true, {{"", false}}, ""},
      {"line ends only", "\r\n\r\n", 60, true, {{"", false}, {"", false}, {"", false}}, "\r\n\r\n"},
      {"CR line ends", "ab\rcd", 60, true, {{"ab", false}, {"cd", false}}, "ab\r\ncd"},
      {"100 characters in 60 columns: cut at the last blank within 61", hundred, 60, true,
       {{hundred.substr(0, 60), true}, {hundred.substr(60), false}}, hundred},
      {"a word longer than the line is cut at the length", std::string(300, 'w'), 100, true,
       {{std::string(100, 'w'), true}, {std::string(100, 'w'), true}, {std::string(100, 'w'), false}},
       std::string(300, 'w')},
      {"no word wrap: the line stays whole", hundred + hundred, 255, false, {{hundred + hundred, false}},
       hundred + hundred},
      {"Z-acute at a line end of an LF text is kept", "ab\x8D\ncd\n", 60, true,
       {{"ab\x8D", false}, {"cd", false}, {"", false}}, "ab\x8D\r\ncd\r\n"},
      {"141 + LF in a CR LF text is a soft break", "ab \x8D\ncd\r\nef", 60, true,
       {{"ab cd", false}, {"ef", false}}, "ab cd\r\nef"},
      {"141 + LF alone is a soft break", "ab \x8D\ncd", 60, true, {{"ab cd", false}}, "ab cd"},
  };
  for (const Case& c : cases) {
    std::vector<ui::EditLine> lines = ui::splitText(c.in, c.length, c.wrap);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.what;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i].text) << c.what << " line " << i;
      EXPECT_EQ(lines[i].soft, c.lines[i].soft) << c.what << " line " << i;
    }
    EXPECT_EQ(ui::joinLines(lines, c.wrap, false), c.plain) << c.what;
  }
  // Saved with soft breaks the cut line comes back whole.
  std::string saved = ui::joinLines(ui::splitText(hundred, 60, true), true, true);
  EXPECT_EQ(saved, hundred.substr(0, 60) + "\x8D\n" + hundred.substr(60));
  EXPECT_EQ(ui::removeSoftBreaks(saved), hundred);
}

class MemoEditInZux : public uitest::Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    ui::setupUi();
    console::Get::setInsertMode(true);
    ui::setScoreboard(false);
  }
  void TearDown() override {
    ui::setScoreboard(false);
    Screen::TearDown();
  }
  // MEMOEDIT by name over a text with the keys typed.
  static std::string memoEdit(const std::string& text, const std::string& script, std::vector<Value> more = {}) {
    keys(script);
    Args args{Value(text), Value(2), Value(10), Value(12), Value(49)};
    for (Value& v : more) args.push(std::move(v));
    return eval::callFunction("MEMOEDIT", args).text();
  }
};

TEST_F(MemoEditInZux, KeysThatShareACode) {
  struct Case {
    const char* what;
    std::string text, script, clipboard, result, clipboardAfter;
  } cases[] = {
      {"Ctrl+X cuts the selected line", "a\r\nb\r\nc", "{Shift+Down}{Ctrl+X}{Ctrl+W}", "", "b\r\nc", "a\r\n"},
      {"Down moves", "a\r\nb\r\nc", "{Down}X{Ctrl+W}", "", "a\r\nXb\r\nc", ""},
      {"Ctrl+X with nothing selected", "ab", "{Ctrl+X}{Ctrl+W}", "old", "ab", ""},
      {"Ctrl+C copies the columns", "abcd", "{Right}{Shift+Right*2}{Ctrl+C}{Ctrl+W}", "", "abcd", "bc"},
      {"Ctrl+V inserts CR LF lines", "ab", "{Right}{Ctrl+V}{Ctrl+W}", "x\r\ny", "ax\r\nyb", "x\r\ny"},
      {"a paste: NUL becomes a blank", "", "{Ctrl+V}{Ctrl+W}", std::string("a\0b", 3), "a b", std::string("a\0b", 3)},
      {"Ins toggles overwrite", "abc", "{Ins}X{Ins}{Ctrl+W}", "", "Xbc", ""},
      {"Ctrl+End: the window's last line, at its end", "ab\r\ncd", "{Ctrl+End}X{Ctrl+W}", "", "ab\r\ncdX", ""},
      {"Ctrl+A selects the text", "ab\r\ncd", "{Ctrl+A}{Ctrl+X}{Ctrl+W}", "", "", "ab\r\ncd\r\n"},
      {"Ctrl+Right moves a word, Ctrl+B is not it", "ab cd", "{Ctrl+Right}X{Ctrl+W}", "", "ab Xcd", ""},
      {"Ctrl+Y on the last line empties it", "a\r\nb", "{Down}{Ctrl+Y}{Ctrl+W}", "", "a\r\n", ""},
      {"Ctrl+Y on another line deletes it", "a\r\nb", "{Ctrl+Y}{Ctrl+W}", "", "b", ""},
      {"Enter in insert mode splits", "abc", "{Right}{Enter}{Ctrl+W}", "", "a\r\nbc", ""},
      {"Enter in overwrite mode goes on", "abc", "{Ins}{Right}{Enter}X{Ins}{Ctrl+W}", "", "abc\r\nX", ""},
      {"Tab inserts blanks", "x", "{Tab}{Ctrl+W}", "", "   x", ""},
      {"Tab near the line end does nothing", "x", "{End}{Right*34}{Tab}y{Ctrl+W}", "", "x" + std::string(34, ' ') + "y", ""},
      {"Backspace at column 1 joins", "ab\r\ncd", "{Down}{BS}{Ctrl+W}", "", "abcd", ""},
      {"Del at the line end joins", "ab\r\ncd", "{End}{Del}{Ctrl+W}", "", "abcd", ""},
      {"Polish letters typed", "", text::toUtf8("żółć"_cp) + "{Ctrl+W}", "", "żółć"_cp, ""},
      {"Alt+W saves too", "a", "b{Alt+W}", "", "ba", ""},
      {"Shift+Ins pastes", "ab", "{Shift+Ins}{Ctrl+W}", "x", "xab", "x"},
      {"a click puts the cursor on the character", "abc\r\ndef\r\nghi", "{Click 4 12}X{Ctrl+W}", "",
       "abc\r\ndef\r\nghXi", ""},
      {"a click below the text does nothing", "abc", "{Click 8 12}X{Ctrl+W}", "", "Xabc", ""},
      {"the wheel moves a line", "abc\r\ndef", "{WheelDown}X{Ctrl+W}", "", "abc\r\nXdef", ""},
  };
  for (const Case& c : cases) {
    console::setClipboard(c.clipboard);
    console::Get::setInsertMode(true);
    EXPECT_EQ(memoEdit(c.text, c.script), c.result) << c.what;
    EXPECT_EQ(console::clipboard(), c.clipboardAfter) << c.what;
  }
}

TEST_F(MemoEditInZux, WordWrapAndCtrlB) {
  // A 40-column window: typing past the line wraps the word to the next line,
  // the cursor going with it; the result keeps the soft break as 141 + LF.
  std::string typed = memoEdit("", std::string(38, 'a') + " bcd e{Ctrl+W}");
  EXPECT_EQ(typed, std::string(38, 'a') + " \x8D\nbcd e");
  // Ctrl+B makes every soft break hard.
  EXPECT_EQ(memoEdit(std::string(38, 'a') + " bcd", "{Ctrl+B}{Ctrl+W}"), std::string(38, 'a') + " \r\nbcd");
}

// The editor over a file: loaded with its LF line ends, saved with CR LF and
// aside; browsing moves but does not change the text.
TEST_F(MemoEditInZux, FilesAndBrowsing) {
  zux::testing::TempDir dir;
  std::string path = (dir.path() / "NOTATKA.TXT").string();
  std::ofstream(path, std::ios::binary) << "one\ntwo\n";
  ui::ZYVEditor ed;
  ed.New("", 2, 10, 12, 49, true);
  ASSERT_TRUE(ed.LoadFile(path));
  EXPECT_EQ(ed.LastRow(), 3);
  keys("{Down}{Del}{End}X{Esc}");
  ed.Edit();
  EXPECT_TRUE(ed.lChanged);
  ASSERT_TRUE(ed.SaveFile());
  EXPECT_FALSE(ed.lChanged);
  EXPECT_EQ(zux::testing::readFile(path), "one\r\nwoX\r\n");
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "NOTATKA.TXT");
  keys("{Down}x{Del}{Ctrl+Y}{Ctrl+W}");
  ed.BrowseText();
  EXPECT_EQ(ed.GetText(), "one\r\nwoX\r\n");
  EXPECT_EQ(ed.nRow, 3);
  EXPECT_FALSE(ed.LoadFile((dir.path() / "BRAK.TXT").string()));
}

TEST_F(MemoEditInZux, ReadOnlyOnlyMoves) {
  struct Case {
    const char* script;
  } cases[] = {{"{Down}{BS}{Ctrl+W}"}, {"x{Del}{Enter}{Ctrl+Y}{Ctrl+N}{Ctrl+T}{Ctrl+B}{Ctrl+X}{Ctrl+V}{Tab}{Ctrl+W}"}};
  for (const Case& c : cases) {
    console::setClipboard("zz");
    EXPECT_EQ(memoEdit("ab\r\ncd", c.script, {Value(false)}), "ab\r\ncd") << c.script;
  }
}

TEST_F(MemoEditInZux, EscAfterAChange) {
  // Start-up leaves the scoreboard off: Esc ends at once with the text passed in.
  EXPECT_EQ(memoEdit("ab", "x{Esc}"), "ab");
  EXPECT_EQ(row(0, 60), "");
  // With the scoreboard on Esc asks; N goes on, Y ends.
  ui::setScoreboard(true);
  keys("x{Esc}");
  std::string shown;
  console::setInputEndedHandler([&]() -> int {
    shown = row(0, 60);
    console::setInputEndedHandler([]() -> int { throw uitest::KeysRanOut(); });
    console::headless()->script(console::parseKeyScript("{Ctrl+W}"));
    return 'n';
  });
  Args args{Value("ab"), Value(2), Value(10), Value(12), Value(49)};
  EXPECT_EQ(eval::callFunction("MEMOEDIT", args).text(), "xab");
  EXPECT_EQ(shown, "(Abort Edit? Y/N)");
  EXPECT_EQ(memoEdit("ab", "x{Esc}y"), "ab");
  // The insert label shows while editing in insert mode, and goes with the editor.
  keys("x");
  console::setInputEndedHandler([&]() -> int {
    shown = row(0, 60);
    console::setInputEndedHandler([]() -> int { throw uitest::KeysRanOut(); });
    return console::K_CTRL_W;
  });
  Args again{Value("ab"), Value(2), Value(10), Value(12), Value(49)};
  EXPECT_EQ(eval::callFunction("MEMOEDIT", again).text(), "xab");
  EXPECT_EQ(shown, "<insert>");
  EXPECT_EQ(row(0, 60), "");
}

// The callback of the memo-edit protocol: records its calls, answers from a list.
struct Udf {
  std::vector<std::vector<int>> calls;  // mode, line, column
  std::deque<int> answers;
};
Udf* gUdf = nullptr;

TEST_F(MemoEditInZux, TheUserCallback) {
  Udf udf;
  gUdf = &udf;
  eval::registerFunction("EDITORTESTUDF", [](Args& a) {
    gUdf->calls.push_back({int(a[0].number()), int(a[1].number()), int(a[2].number())});
    EXPECT_TRUE(a[3].isObject());
    if (gUdf->answers.empty()) return Value(0);
    int r = gUdf->answers.front();
    gUdf->answers.pop_front();
    return Value(r);
  });
  auto run = [&](const std::string& text, const std::string& script, std::deque<int> answers) {
    udf.calls.clear();
    udf.answers = std::move(answers);
    return memoEdit(text, script, {Value(true), Value("EDITORTESTUDF")});
  };
  // The mode-3 loop: 34 turns word wrap off, 0 ends it; a long line then stays
  // whole. (The keys of a script always wait, so the callback is not asked idle.)
  std::string longText = std::string(38, 'a') + " ";
  EXPECT_EQ(run(longText, "bcdefg{Ctrl+W}", {34, 0}), "bcdefg" + longText);
  ASSERT_GE(udf.calls.size(), 2u);
  EXPECT_EQ(udf.calls[0][0], 3);
  EXPECT_EQ(udf.calls[1][0], 3);
  // An unknown key (Ctrl+K) asks with mode 1, and mode 2 after a change; 33
  // types it as data, 110 does nothing.
  EXPECT_EQ(run("ab", "{Ctrl+K}{Ctrl+W}", {0, 33}), "\x0B" "ab");
  std::vector<int> modes;
  for (auto& c : udf.calls) modes.push_back(c[0]);
  EXPECT_NE(std::find(modes.begin(), modes.end(), 1), modes.end());
  EXPECT_EQ(run("ab", "x{Ctrl+K}{Ctrl+W}", {0, 0, 110}), "xab");
  bool sawMode2 = false;
  for (auto& c : udf.calls) sawMode2 = sawMode2 || (c[0] == 2 && c[2] == 1);
  EXPECT_TRUE(sawMode2);
  // 100 one word right, 101 the window's last line at its end, 32 ignores the key.
  EXPECT_EQ(run("ab cd", "{Ctrl+K}X{Ctrl+W}", {0, 100}), "ab Xcd");
  EXPECT_EQ(run("ab\r\ncd", "{Ctrl+K}X{Ctrl+W}", {0, 101}), "ab\r\ncdX");
  EXPECT_EQ(run("ab", "{Esc}X{Ctrl+W}", {0, 32}), "Xab");
  // An answer that is a key is performed: 25 (Ctrl+Y) deletes the line.
  EXPECT_EQ(run("ab\r\ncd", "{Ctrl+K}{Ctrl+W}", {0, 25}), "cd");
  eval::registerFunction("EDITORTESTUDF", nullptr);
  gUdf = nullptr;
}

TEST_F(MemoEditInZux, ConfigurableKeysUnboundWhileEditing) {
  int calls = 0;
  console::setKey(console::K_CTRL_N, Value(uitest::fn([&](Args&) {
                    ++calls;
                    return Value();
                  })));
  // lClearSets: Ctrl+N inserts a line instead of running its binding.
  EXPECT_EQ(memoEdit("ab", "{Ctrl+N}{Ctrl+W}", {Value(true), Value(), Value(), Value(), Value(), Value(), Value(),
                                                 Value(), Value(true)}),
            "\r\nab");
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(console::getKey(console::K_CTRL_N).isBlock());
  // Without it the binding runs.
  EXPECT_EQ(memoEdit("ab", "{Ctrl+N}{Ctrl+W}"), "ab");
  EXPECT_EQ(calls, 1);
  console::setKey(console::K_CTRL_N, Value());
}

TEST_F(MemoEditInZux, AFalseCallbackOnlyShows) {
  keys("");
  Args args{Value("first\r\nsecond"), Value(2), Value(10), Value(4), Value(49), Value(true), Value(false)};
  EXPECT_EQ(eval::callFunction("MEMOEDIT", args).text(), "first\r\nsecond");
  EXPECT_EQ(row(2, 10), "first");
  EXPECT_EQ(row(3, 10), "second");
  EXPECT_EQ(console::row(), 4);
  EXPECT_EQ(console::col(), 0);
}

TEST_F(MemoEditInZux, ArgumentErrors) {
  struct Case {
    std::size_t at;
    Value bad;
    const char* description;
  } cases[] = {
      {0, Value(1), "<cString> Argument type error"},         {1, Value("x"), "<nTop> Argument type error"},
      {2, Value("x"), "<nLeft> Argument type error"},         {4, Value("x"), "<nRight> Argument type error"},
      {3, Value("x"), "<nBottom> Argument type error"},       {5, Value(1), "<lEditMode> Argument type error"},
      {6, Value(1), "<cUserFunction> Argument type error"},   {7, Value("x"), "<nLineLength> Argument type error"},
      {8, Value("x"), "<nTabSize> Argument type error"},      {9, Value("x"), "<nTextBuffRow> Argument type error"},
      {10, Value("x"), "<nTextBuffColumn> Argument type error"}, {11, Value("x"), "<nWindowRow> Argument type error"},
      {12, Value("x"), "<nWindowColumn> Argument type error"},
  };
  for (const Case& c : cases) {
    std::vector<Value> v(13);
    v[c.at] = c.bad;
    // A wrong type further on does not hide an earlier one.
    if (c.at < 12) v[12] = Value("y");
    Args args(v);
    try {
      eval::callFunction("MEMOEDIT", args);
      ADD_FAILURE() << c.description;
    } catch (const eval::RuntimeError& e) {
      EXPECT_EQ(e.error()->description, c.description);
      EXPECT_EQ(e.error()->subsystem, "BASE");
      EXPECT_EQ(e.error()->subCode, 1127);
    }
  }
  for (auto [t, l, b, r] : {std::tuple{5, 0, 4, 10}, std::tuple{0, 11, 4, 10}}) {
    Args args{Value("x"), Value(t), Value(l), Value(b), Value(r)};
    try {
      eval::callFunction("MEMOEDIT", args);
      ADD_FAILURE();
    } catch (const eval::RuntimeError& e) {
      EXPECT_EQ(e.error()->description, "<nTop,nLeft,nRight,nBottom> Argument error");
      EXPECT_EQ(e.error()->subCode, 1127);
    }
  }
}

TEST_F(MemoEditInZux, OddWindowsAndLengths) {
  // A window past the screen edge is clipped; line lengths 0, 5 and -1.
  EXPECT_EQ(memoEdit("ab", "c{Ctrl+W}"), "cab");
  keys("x{Ctrl+W}");
  Args past{Value("ab"), Value(20), Value(70), Value(40), Value(120)};
  EXPECT_EQ(eval::callFunction("MEMOEDIT", past).text(), "xab");
  for (int length : {0, 5}) {
    std::string r = memoEdit("", "abcdefgh{Ctrl+W}", {Value(true), Value(), Value(length)});
    EXPECT_EQ(r, "abcdef\x8D\ngh") << length;  // at least 6 columns
  }
  std::string wide(100, 'q');
  EXPECT_EQ(memoEdit(wide, "{Ctrl+W}", {Value(true), Value(), Value(-1)}), wide);
  // Tabs become blanks (the tab size, 3 by default).
  EXPECT_EQ(memoEdit("a\tb", "{Ctrl+W}"), "a   b");
}

}  // namespace
