// The text editor and the colour picker on the headless console: loading and
// wrapping a long text, typing into a long paragraph, joining the text again,
// redrawing the window, drawing the picker's grid.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "ui/colours.hpp"
#include "ui/editor.hpp"

using namespace zux;

namespace {

// 10,000 lines of about 70 characters: 700 KB.
std::string longText() {
  std::string text;
  for (int i = 0; i < 10000; ++i) {
    std::string line;
    while (line.size() < 68) line += "wyraz ";
    text += line + std::to_string(i % 10) + "\r\n";
  }
  return text;
}

// One paragraph of 2,000 lines of 78 columns: words without line ends.
std::string longParagraph() {
  std::string text;
  while (text.size() < 2000u * 76u) text += "konto zapis kwota ";
  return text;
}

void BM_LoadAndWrap(benchmark::State& state) {
  console::openHeadless(25, 80);
  std::string text = longText();
  for (auto _ : state) {
    ui::ZYVEditor ed;
    ed.New(text, 0, 0, 24, 77, true, 78);
    benchmark::DoNotOptimize(ed.aText.size());
  }
  state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_LoadAndWrap)->Unit(benchmark::kMillisecond);

void BM_TypeIntoLongParagraph(benchmark::State& state) {
  console::openHeadless(25, 80);
  ui::ZYVEditor ed;
  ed.New(longParagraph(), 0, 0, 24, 77, true, 78);
  ed.GotoPos(ed.LastRow() / 2, 10);
  for (auto _ : state) ed.K_Ascii('a');
  state.SetLabel(std::to_string(ed.LastRow()) + " lines");
}
BENCHMARK(BM_TypeIntoLongParagraph)->Unit(benchmark::kMillisecond);

void BM_GetText(benchmark::State& state) {
  console::openHeadless(25, 80);
  ui::ZYVEditor ed;
  ed.New(longParagraph(), 0, 0, 24, 77, true, 78);
  for (auto _ : state) benchmark::DoNotOptimize(ed.GetText(true).size());
}
BENCHMARK(BM_GetText)->Unit(benchmark::kMillisecond);

void BM_Redraw(benchmark::State& state) {
  console::openHeadless(25, 80);
  ui::ZYVEditor ed;
  ed.New(longText(), 0, 0, 24, 79, true, 80);
  for (auto _ : state) {
    ed.RefreshWindow();
    console::refresh();
  }
}
BENCHMARK(BM_Redraw)->Unit(benchmark::kMillisecond);

void BM_PickerGrid(benchmark::State& state) {
  console::openHeadless(25, 80);
  for (auto _ : state) {
    console::headless()->script(console::parseKeyScript("{Esc}"));
    benchmark::DoNotOptimize(ui::MYCOLOR(3, 0, "W/N", "Tekst"));
    console::refresh();
  }
}
BENCHMARK(BM_PickerGrid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
