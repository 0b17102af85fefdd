// CALLPRINT: the sum of the report blocks, UCIECZKA, the preview file of the
// process's own (shown only for a sum above 0, gone afterwards, never shared by
// two threads, -1 when it cannot be made), and the standard printout's layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "form_fixture.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "platform/eval/error.hpp"
#include "support/print_file.hpp"

namespace zux::registers::test {
namespace {

using eval::Args;
namespace fs = std::filesystem;

class Print : public FormTest {
 protected:
  // A report block that prints a line and returns `result`; it notes the file
  // its output went to and what the file held.
  struct Report {
    std::string file, held;
  };
  static Value printing(const std::string& text, double result, Report* seen = nullptr) {
    return Value(eval::makeBlock([text, result, seen](Args&) {
      output::Device was = output::setDevice(output::Device::Printer);
      output::devOut(text);
      output::devPos(output::prow() + 1, 0);
      output::flushPrintFile();
      if (seen) {
        seen->file = output::printFile();
        seen->held = zux::testing::readFile(seen->file);
      }
      output::setDevice(was);
      return Value(result);
    }));
  }
  static Value block(const std::string& text) { return Value(eval::compileBlock(text)); }
};

TEST_F(Print, TheBlocksRunWithTheArgumentAndTheirNumbersAddUp) {
  struct Case {
    Value blocks;
    double sum;
  } cases[] = {
      {Value::array({block("{|x| 2}"), block("{|x| x + 1}")}), 6},
      {block("{|x| x * 2}"), 6},
      // A report that sets UCIECZKA stops the ones after it.
      {Value::array({block("{|x| UCIECZKA := .T., 1}"), block("{|x| 5}")}), 1},
      // What gives no number counts nothing.
      {Value::array({block("{|x| 'tekst'}"), block("{|x| 4}")}), 4},
  };
  for (const Case& c : cases) EXPECT_EQ(CALLPRINT(c.blocks, false, Value(3)), c.sum);
  // UCIECZKA is the call's own: it is gone afterwards.
  EXPECT_FALSE(eval::varExists("UCIECZKA"));
}

TEST_F(Print, APreviewWithNothingPrintedOpensNoViewerAndLeavesNoFile) {
  int waits = 0;
  console::setInputEndedHandler([&]() -> int {
    ++waits;
    return console::K_ESC;
  });
  Report seen;
  EXPECT_EQ(CALLPRINT(Value::array({printing("pierwszy", 0, &seen), printing("drugi", 0)}), true, Value()), 0);
  EXPECT_EQ(waits, 0);  // nothing waited for a key: no viewer
  EXPECT_NE(seen.file.find("/$ps"), std::string::npos);
  EXPECT_EQ(fs::path(seen.file).extension(), ".prn");
  EXPECT_EQ(seen.held, "pierwszy\r\n");
  EXPECT_FALSE(fs::exists(seen.file));
  // The print target is back as it was.
  EXPECT_EQ(output::printFile(), "");
}

TEST_F(Print, APreviewWithLinesIsShownInTheViewerAndRemovedAfterwards) {
  std::vector<std::string> shown;
  console::setInputEndedHandler([&]() -> int {
    for (int r = 0; r < 25; ++r) shown.push_back(row(r));
    return console::K_ESC;
  });
  Report seen;
  EXPECT_EQ(CALLPRINT(Value::array({printing("Linia raportu", 2, &seen)}), true, Value()), 2);
  ASSERT_FALSE(shown.empty());
  // The frame names the preview, not the program's own temporary file.
  EXPECT_NE(shown[0].find("Podgląd wydruku"_cp), std::string::npos) << shown[0];
  EXPECT_EQ(shown[0].find(fs::path(seen.file).filename().string()), std::string::npos) << shown[0];
  EXPECT_EQ(shown[0].find(".prn"), std::string::npos) << shown[0];
  EXPECT_NE(shown[1].find("Linia raportu"), std::string::npos);
  EXPECT_FALSE(fs::exists(seen.file));
}

TEST_F(Print, AReportThatFailsLeavesNoPreviewFileAndThePrintTargetBack) {
  std::string file;
  Value failing(eval::makeBlock([&](Args&) -> Value {
    file = output::printFile();
    eval::raise(eval::EG_ARG, "raport przerwany");
  }));
  EXPECT_THROW(CALLPRINT(failing, true, Value()), eval::RuntimeError);
  ASSERT_NE(file.find("/$ps"), std::string::npos);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(output::printFile(), "");
}

TEST_F(Print, TwoThreadsPreviewingAtOnceNeverShareAFile) {
  Report a, b;
  std::thread ta([&] { CALLPRINT(printing("watek pierwszy", 0, &a), true, Value()); });
  std::thread tb([&] { CALLPRINT(printing("watek drugi", 0, &b), true, Value()); });
  ta.join();
  tb.join();
  EXPECT_NE(a.file, b.file);
  EXPECT_EQ(a.held, "watek pierwszy\r\n");
  EXPECT_EQ(b.held, "watek drugi\r\n");
  EXPECT_FALSE(fs::exists(a.file));
  EXPECT_FALSE(fs::exists(b.file));
}

TEST_F(Print, APreviewFileThatCannotBeMadeIsToldAndGivesMinusOne) {
  setPreviewFolder((root.path() / "brak" / "folderu").string());
  Snaps snaps;
  snaps.install();
  keys(std::string(kSnap) + "{Enter}");
  bool ran = false;
  Value body(eval::makeBlock([&](Args&) {
    ran = true;
    return Value(1);
  }));
  EXPECT_EQ(CALLPRINT(body, true, Value()), -1);
  setPreviewFolder("");
  EXPECT_FALSE(ran);
  ASSERT_EQ(snaps.shots.size(), 1u);
  std::string all;
  for (const std::string& r : snaps.shots[0]) all += r + "\n";
  EXPECT_NE(all.find("Nie można utworzyć tymczasowego"_cp), std::string::npos);
  EXPECT_NE(all.find("zbioru wydrukowego"), std::string::npos);
}

TEST_F(Print, TheStandardPrintoutHasOneColumnPerShownColumnWithALength) {
  tables({{"D001", "Faktura"}}, {{"D001", 1, "Towar A", 10}});
  Value columns = lineColumns(false);
  // A labelled column, and one whose display gives an empty text.
  columns.array()->items[1].array()->items[3] = Value("Opis");
  columns.array()->items.push_back(Value::array({Value(), block("{|a| ''}"), Value(), Value(), Value(), Value(0),
                                                 Value(50), Value()}));
  SETPCARGO(columns);
  PrintLayout layout;
  BLCHANGE(4, Value(), Value(), Value(eval::makeBlock([&](Args&) { return Value(); })));
  // The layout is taken while the form runs (a hot key here), on its first
  // record, and printed to a print file by the page-sum writer.
  const std::string file = root.file("WYDRUK.PRN");
  double printed = 0;
  std::string held;
  console::setKey(console::K_F6, Value(eval::makeBlock([&](Args&) {
                    layout = standardPrintLayout();
                    held = zux::testing::printedTo(file, [&] { printed = F_FRMSTDPRINT(Value(), false); }, 20, 80);
                    keys("{Esc}");
                    return Value();
                  })));
  // The form is left after the printout: an Esc typed ahead would ask to stop it.
  keys("{F6}");
  NFORM(oneList());
  console::setKey(console::K_F6, Value());
  EXPECT_EQ(layout.title, "Wydruk ewidencji ");
  ASSERT_EQ(layout.columns.size(), 3u);
  EXPECT_EQ(layout.columns[0].heading, "LP");
  EXPECT_EQ(layout.columns[0].width, 3);
  EXPECT_EQ(layout.columns[1].heading, "Opis");
  EXPECT_EQ(layout.columns[1].width, 20);
  EXPECT_EQ(layout.columns[2].heading, "KWOTA");
  EXPECT_EQ(layout.columns[2].picture, "999999.99");
  EXPECT_EQ(layout.width, 3 + 1 + 20 + 1 + 9);
  // One record in scope: the title, the headings and its line under them.
  EXPECT_EQ(printed, 1);
  std::size_t title = held.find("Wydruk ewidencji"), heading = held.find("LP  Opis"), line = held.find("Towar A");
  ASSERT_NE(title, std::string::npos) << held;
  ASSERT_NE(heading, std::string::npos) << held;
  ASSERT_NE(line, std::string::npos) << held;
  EXPECT_LT(title, heading);
  EXPECT_LT(heading, line);
}

}  // namespace
}  // namespace zux::registers::test
