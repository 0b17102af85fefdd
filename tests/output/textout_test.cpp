// Report text output: the column layout on paper and in cell exports, tokens
// through a printer object, positioning backwards, the raw printer's bytes, the
// virtual HTML printer and the print file.
#include <gtest/gtest.h>

#include "output/dotprn.hpp"
#include "output/textout.hpp"
#include "output_fixture.hpp"

using namespace zux::literals;
using namespace zux::output;
using zux::eval::Value;

namespace {

// A printer object that writes down what it is asked to do.
class Recorder : public Printer {
 public:
  // Tests compare this log entry for entry, so both the wording and the order of the calls matter.
  std::vector<std::string> log;
  int row = 0, col = 0;
  bool Create() override { return true; }
  bool StartDoc(const std::string&) override { return true; }
  bool EndDoc() override { return true; }
  // The column moves on by the byte count, so PCol() answers as if the text had been printed.
  bool TextOut(std::string_view t) override {
    log.push_back("text " + std::string(t));
    col += static_cast<int>(t.size());
    return true;
  }
  void NewLine() override {
    log.push_back("newline");
    ++row;
    col = 0;
  }
  void NewPage() override {
    log.push_back("newpage");
    row = col = 0;
  }
  int MaxCol() const override { return 79; }
  int MaxRow() const override { return 65; }
  int CharSet(std::optional<int>) override { return 255; }
  std::string CharPrnWidth(int) override { return {}; }
  // Only the width is logged, cut to a whole number; a call without one logs "width 0".
  void SetFont(const std::string&, std::optional<double>, std::optional<double> w) override {
    log.push_back("width " + std::to_string(static_cast<int>(w.value_or(0))));
  }
  // The position is taken over as given and logged once, with no blanks or line ends made up for
  // the distance.
  void SetPrc(int r, int c) override {
    log.push_back("at " + std::to_string(r) + "," + std::to_string(c));
    row = r;
    col = c;
  }
  int PRow() const override { return row; }
  int PCol() const override { return col; }
  bool IsStd() const override { return true; }
  void Bold(bool on) override { log.push_back(on ? "bold on" : "bold off"); }
};

// An exporter that is registered for exactly as long as the object lives, so the scope of a Cells
// variable decides which OUTLINE and WINDEVOUT calls see a cell export.
class Cells : public CellExporter {
 public:
  explicit Cells(bool csv) : csv_(csv) { addExporter(this); }
  ~Cells() override { removeExporter(this); }
  bool hidden() const override { return false; }
  bool csv() const override { return csv_; }
  void row(const std::vector<std::string>& c) override { rows.push_back(c); }
  std::vector<std::vector<std::string>> rows;

 private:
  bool csv_;
};

// Bytes of a document collected in memory.
class Memory : public ByteSink {
 public:
  // The string is not owned and must outlive the sink; the bytes stay readable in it after the
  // printer has closed the document.
  explicit Memory(std::string* out) : out_(out) {}
  bool open(const std::string&, std::string*) override { return true; }
  bool write(std::string_view d, std::string*) override {
    out_->append(d);
    return true;
  }
  bool close(bool, std::string*) override { return true; }

 private:
  std::string* out_;
};

// A raw printer whose driver codes are readable marks, so a test can compare the whole byte
// stream. The other entries stay empty and add nothing to it. The string behind `out` must outlive
// the printer, since makeSink keeps the bare pointer.
std::shared_ptr<Win_DOTPrn> rawPrinter(std::string* out) {
  auto p = std::make_shared<Win_DOTPrn>("BIURO");
  p->Driver.assign(31, "");
  p->Driver[5] = "<NL>";
  p->Driver[6] = "<NP>";
  for (int n = 7; n <= 10; ++n) p->Driver[std::size_t(n)] = "<W" + std::to_string(n) + ">";
  p->Driver[3] = "<INIT>";
  p->Driver[4] = "<RESET>";
  p->eject = false;
  p->makeSink = [out] { return std::make_unique<Memory>(out); };
  return p;
}

using Output = outtest::OutputTest;

Value list(std::vector<Value> v) { return Value::array(std::move(v)); }

TEST_F(Output, OutlineOnPaperAndInCellExports) {
  Value layout = list({Value(10), Value(-8), Value(0), Value(5)});
  // A negative width aligns to the right and counts by its size: 10 + 8 + 0 + 5 is 23, and the
  // result is 3 more, as many as there are gaps between four columns. The layout stays in force
  // for the later calls that pass no flag.
  EXPECT_EQ(OUTLINE(layout, Value(true), {}, {}).number(), 26);
  Value values = list({Value("Konto"), Value("12,50"), Value("x"), Value("A")});
  struct Case {
    const char* what;
    int exporter;  // 0 none, 1 CSV, 2 another
    Value expected;
  } cases[] = {
      {"paper", 0, Value("Konto     |   12,50|A    ")},
      {"CSV", 1, list({Value("Konto"), Value("12,50"), Value("A")})},
      {"spreadsheet", 2, list({Value("Konto     "), Value("   12,50"), Value("A    ")})},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Cells> e;
    // The exporter goes away at the end of each pass, so no case runs under the one before it. CSV
    // cells come bare, the other export pads them to their width, and both leave out the column of
    // width 0.
    if (c.exporter) e = std::make_unique<Cells>(c.exporter == 1);
    Value got = OUTLINE(values, {}, Value("|"), {});
    if (c.expected.isText()) {
      EXPECT_EQ(got.text(), c.expected.text()) << c.what;
      continue;
    }
    ASSERT_TRUE(got.isArray()) << c.what;
    ASSERT_EQ(got.array()->items.size(), c.expected.array()->items.size()) << c.what;
    for (std::size_t i = 0; i < got.array()->items.size(); ++i)
      EXPECT_EQ(got.array()->items[i].text(), c.expected.array()->items[i].text()) << c.what << " " << i;
  }
  // The paper's line is the spreadsheet's cells joined by the separator, for
  // texts wider than their column on either side, blank, missing or not text,
  // and columns of no width.
  OUTLINE(list({Value(4), Value(-4), Value(0), Value(-3), Value(6), Value(2), Value(-1)}), Value(true), {}, {});
  // Left-aligned text keeps its start ("szer"), right-aligned text its end ("7,89"). "zero" falls
  // in the column of no width and vanishes. 7.5 is no text and fills its 6 places with the
  // separator, as does the missing seventh value in its single place.
  const Value odd = list({Value("szerokie konto"), Value("-1234567,89"), Value("zero"), Value(""), Value(7.5),
                          Value("  ")});
  std::string joined;
  {
    // The block ends the export, so the same OUTLINE call after it returns the paper's line.
    Cells sheet(false);
    Value cells = OUTLINE(odd, {}, Value("|"), {});
    ASSERT_TRUE(cells.isArray());
    // The separator is skipped while `joined` is empty, which works because the first cell,
    // "szer", is not blank.
    for (const Value& c : cells.array()->items) joined += (joined.empty() ? "" : "|") + c.text();
  }
  EXPECT_EQ(OUTLINE(odd, {}, Value("|"), {}).text(), joined);
  EXPECT_EQ(joined, "szer|7,89|   ||||||||  ||");
  // A value that is no text draws a rule of the separator.
  OUTLINE(list({Value(6)}), Value(true), {}, {});
  EXPECT_EQ(OUTLINE(list({Value(12.5)}), {}, Value("-"), {}).text(), "------");
  // The layout is kept and given back.
  Value kept = OUTLINE({}, {}, {}, Value(true));
  // The answer is nested: the outer array holds one layout entry, whose first item is the list of
  // widths.
  ASSERT_EQ(kept.array()->items.size(), 1u);
  EXPECT_EQ(kept.array()->items[0].array()->items[0].number(), 6);
}

TEST_F(Output, CellExportTakesRowsAndDropsPlainText) {
  Cells csv(true);
  setDevice(Device::Printer);
  OUTLINE(list({Value(4), Value(-3)}), Value(true), {}, {});
  // Under an export OUTLINE returns an array, which WINDEVOUT hands to row(); the plain text after
  // it adds no row, and there is no print row to ask for.
  WINDEVOUT(OUTLINE(list({Value("ab"), Value("7")}), {}, {}, {}));
  WINDEVOUT(Value("zwykły tekst"_cp));
  WINDEVPOS(5, 0);
  EXPECT_TRUE(WINPROW().isNil());
  setDevice(Device::Screen);
  ASSERT_EQ(csv.rows.size(), 1u);
  EXPECT_EQ(csv.rows[0], (std::vector<std::string>{"ab", "7"}));
}

TEST_F(Output, TokensSplitTheTextAndBecomeEffects) {
  auto rec = std::make_shared<Recorder>();
  SETOBJPRINTER(rec);
  setDevice(Device::Printer);
  struct Case {
    std::string text;
    std::vector<std::string> log;
  } cases[] = {
      {"abc~~BON   def~~BOFF  ", {"text abc", "bold on", "text def", "bold off"}},
      {"~~W17   ", {"width 17"}},
      {"x\r\ny", {"text x", "newline", "text y"}},
      {"~~BON   ~~XYZ   z", {"bold on", "text z"}},
  };
  for (const Case& c : cases) {
    rec->log.clear();
    WINDEVOUT(Value(c.text));
    EXPECT_EQ(rec->log, c.log) << c.text;
  }
  setDevice(Device::Screen);
  SETOBJPRINTER(nullptr);
}

TEST_F(Output, PositioningBackwardsOnAPrinterObject) {
  auto rec = std::make_shared<Recorder>();
  SETOBJPRINTER(rec);
  setDevice(Device::Printer);
  // The fields are set directly to place the printer without a log entry. Row 5 lies above row 40,
  // so a new page has to come first.
  rec->row = 40;
  WINDEVPOS(5, 0);
  EXPECT_EQ(rec->log, (std::vector<std::string>{"newpage", "at 5,0"}));
  rec->log.clear();
  // The row is already 5, but column 0 lies left of 30: a newline returns the carriage and SetPrc
  // then sets the row back to 5. Moving forward to 7,12 needs neither.
  rec->col = 30;
  WINDEVPOS(5, 0);
  EXPECT_EQ(rec->log, (std::vector<std::string>{"newline", "at 5,0"}));
  rec->log.clear();
  WINDEVPOS(7, 12);
  EXPECT_EQ(rec->log, (std::vector<std::string>{"at 7,12"}));
  setDevice(Device::Screen);
  SETOBJPRINTER(nullptr);
}

TEST_F(Output, RawPrinterBytes) {
  std::string out;
  auto p = rawPrinter(&out);
  ASSERT_TRUE(p->StartDoc("doc"));
  p->SetPrc(2, 0);
  p->TextOut("abcd");
  p->SetPrc(5, 0);   // three rows down
  p->TextOut("1234");
  p->SetPrc(5, 10);  // six blanks
  p->TextOut("x");
  p->SetFont({}, std::nullopt, 15.0);  // no such density: nothing
  p->SetFont({}, std::nullopt, 17.0);
  ASSERT_TRUE(p->EndDoc());
  // Rows become <NL> marks, 2 from row 0 and 3 from row 2. "1234" ends at column 4, so column 10
  // takes 6 blanks. With eject off there is no <NP>.
  EXPECT_EQ(out, "<INIT><NL><NL>abcd<NL><NL><NL>1234      x<W9><W7><RESET>");
  // The width rule on the driver's codes.
  std::vector<std::string> codes(31);
  codes[7] = "c7";
  codes[8] = "c8";
  codes[9] = "c9";
  struct W {
    int width;
    const char* code;
  } widths[] = {{80, "c7"}, {81, "c8"}, {120, "c9"}, {96, "c8"}, {97, "c9"}, {144, "c9"}};
  // The choice depends on the width against the base of 80: up to 80 gives c7, up to 96 (1.2 times
  // the base) c8, and from 97 to at least 144 c9.
  for (const W& w : widths) EXPECT_EQ(dotWidthCode(codes, 80, w.width), w.code) << w.width;
}

TEST_F(Output, VirtualHtmlPrinterEscapesFirst) {
  EXPECT_EQ(htmlText("a<b & c>d"), "a&lt;b &amp; c&gt;d");
  // Box-drawing bytes become numeric entities whose own "&" must stay unescaped, so the markup
  // characters cannot be escaped after them.
  EXPECT_EQ(htmlText("\xDA\xC4\xBF"), "&#9484;&#9472;&#9488;");
  EXPECT_EQ(htmlText(std::string("x\0y", 3)), "xy");
  // Letters change code page: the result holds byte B3 for "ł", while B3 on input is a box line,
  // written as &#9474; in the file below.
  EXPECT_EQ(htmlText("łó"_cp), "\xB3\xF3");
  // Through the object: the file holds the escaped text.
  auto p = std::make_shared<Win_DOTPrn>("Drukarka wirtualna HTML");
  p->CharSet(2);
  // With every driver code empty, the file holds nothing but the converted text.
  p->Driver.assign(31, "");
  p->file = dir.file("raport.html");
  ASSERT_TRUE(p->Create());
  ASSERT_TRUE(p->StartDoc("r"));
  p->TextOut("<Razem> & \xB3");
  ASSERT_TRUE(p->EndDoc());
  EXPECT_EQ(zux::testing::readFile(dir.file("raport.html")), "&lt;Razem&gt; &amp; &#9474;");
}

TEST_F(Output, PrintFileLinesAndPages) {
  setPrintFile(dir.file("X.PRN"));
  setDevice(Device::Printer);
  // Moves are worked out from the last position, so the expected bytes need a known start.
  setPrc(0, 0);
  WINDEVPOS(1, 0);
  WINDEVOUT(Value("ab"));
  WINDEVPOS(1, 4);
  WINDEVOUT(Value("c"));
  WINDEVPOS(3, 0);
  WINDEVOUT(Value("d"));
  WINDEVPOS(1, 0);  // a lower row starts a page
  WINDEVOUT(Value(12));
  EXPECT_EQ(WINPROW().number(), 1);
  setDevice(Device::Screen);
  // Row 1 takes one "\r\n", column 4 two blanks after "ab", and row 3 two more line ends. Going
  // back to row 1 gives a form feed with "\r", then one line end. The number 12 is set right in 10
  // places.
  EXPECT_EQ(zux::testing::readFile(dir.file("X.PRN")), "\r\nab  c\r\n\r\nd\x0C\r\r\n        12");
  setPrintFile("");
}

}  // namespace
