/*
 * Runs the NPRINT writer over number lists or a table and checks the print file: page lengths,
 * headers and footers, the strips of wide reports, interruption and failed writes. A test makes a
 * writer with NPRINTNEW, sets headers, dividers or flags on it, and then starts it with AREXECUTE
 * or DBEXECUTE. The callback adds an item's lines with ADDLINE, and after the last item it gets a
 * nil one, where closing lines can be added. Answers to prompts are queued before the run, because
 * the writer asks during it.
 */
#include "output/nprint.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "output/dispatcher.hpp"
#include "output/textout.hpp"
#include "writer_fixture.hpp"

using namespace zux::output;
using namespace zux::literals;
using outtest::WriterTest;
using zux::eval::Value;
namespace fs = std::filesystem;

namespace {

const std::string kEnd = "KONIEC WYDRUKU, DATA 25.03.14 GODZ:10:20:30  WYKONAŁ: Jan Kowalski"_cp;

// Work files of strips left in this process's work folder.
int stripFilesLeft() {
  // Counts the entries directly in the folder whose name starts with "$"; rfind with position 0
  // matches at the start of the name alone.
  int n = 0;
  for (const auto& e : fs::directory_iterator(workFolder()))
    if (e.path().filename().string().rfind("$", 0) == 0) ++n;
  return n;
}

// The items 1 to n in order; an n of 0 or less gives an empty list.
std::vector<Value> numbers(int n) {
  std::vector<Value> v;
  for (int i = 1; i <= n; ++i) v.emplace_back(i);
  return v;
}

using Writer = WriterTest;

TEST_F(Writer, PagesHaveTheExactLengthTheHeaderAndKeepAnItemsLinesTogether) {
  auto w = NPRINTNEW([](NPRINT& w, const Value& item) {
    // The comma with void() turns the chained ADDLINE result into void, so that both ways out of
    // the lambda have the same return type.
    if (item.isNil()) return w.ADDLINE(Value("razem")), void();
    for (int k = 1; k <= 4; ++k) {
      std::string line = "poz " + std::to_string(int(item.number())) + "/" + std::to_string(k);
      line.resize(80, ' ');
      w.ADDLINE(Value(line));
    }
  });
  w->RHEADER("ZESTAWIENIE").ADDPFOOTER("stopka").ADDPHEADER("naglowek");
  w->AREXECUTE(numbers(9));
  EXPECT_EQ(w->RECCOUNT(), 9);
  auto pages = this->pages();
  ASSERT_EQ(pages.size(), 3u);
  std::vector<std::string> body;
  std::map<std::string, std::size_t> pageOfItem;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto& lines = pages[p];
    EXPECT_EQ(lines.size(), 20u) << "page " << p + 1;
    // Page 1 has stamp, rule, three box lines and a rule; later pages have stamp and rule. With
    // "naglowek" and "stopka" that leaves 12 lines on page 1 for three items of four, and 16 on
    // page 2 for four.
    std::size_t head = p == 0 ? 6 : 2;
    EXPECT_EQ(lines[0].rfind("DATA 25.03.14 ", 0), 0u);
    EXPECT_NE(lines[0].find("RV - F I N A N S E"), std::string::npos);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 7), " Str. " + std::to_string(p + 1));
    EXPECT_EQ(lines[1], std::string(lines[0].size(), '-'));
    if (p == 0) {
      // The right-hand box is 35 wide and the three bars take 3, so the title gets the line's
      // width less 38.
      EXPECT_EQ(lines[2], "|" + centred("ZESTAWIENIE", int(lines[0].size()) - 38) + "|" + centred("Firma Testowa", 35) + "|");
      EXPECT_EQ(lines[5], lines[1]);
    }
    EXPECT_EQ(lines[head], "naglowek");
    for (std::size_t i = head + 1; i < lines.size(); ++i)
      if (lines[i].rfind("poz ", 0) == 0 || lines[i] == "razem") {
        body.push_back(zux::text::trim(lines[i]));
        std::string item = lines[i].substr(0, lines[i].find('/'));
        // emplace keeps the page where an item was first met, so a later line of that item on
        // another page fails the comparison. "razem" has no slash and is taken whole.
        auto [it, fresh] = pageOfItem.emplace(item, p);
        EXPECT_EQ(it->second, p) << item << " split over pages";
      }
    bool last = p + 1 == pages.size();
    // On the last page the footer moves up two places, to make room for the empty line and the end
    // line.
    EXPECT_EQ(lines[lines.size() - (last ? 3 : 1)], "stopka");
    if (last) {
      EXPECT_EQ(lines[18], "");
      EXPECT_EQ(lines[19], kEnd);
    }
  }
  // Nine items of four lines and the closing "razem": 9 * 4 + 1.
  ASSERT_EQ(body.size(), 37u);
  EXPECT_EQ(body[0], "poz 1/1");
  EXPECT_EQ(body[35], "poz 9/4");
  EXPECT_EQ(body[36], "razem");
  // 3 items fit under page 1's six header lines, 4 under the later pages' two.
  EXPECT_EQ(pageOfItem["poz 3"], 0u);
  EXPECT_EQ(pageOfItem["poz 4"], 1u);
  EXPECT_EQ(pageOfItem["poz 8"], 2u);
}

TEST_F(Writer, AnItemTallerThanAPageIsOneLongPageOrSpreadWithDivideBlock) {
  for (bool divide : {false, true}) {
    fs::remove(printFile());
    auto w = NPRINTNEW([](NPRINT& w, const Value& item) {
      if (item.isNil()) return;
      for (int k = 1; k <= 30; ++k) w.ADDLINE(Value("wiersz " + std::to_string(k)));
    });
    // Without it the item's 30 lines stay together under the 6 header lines, a page of 36 lines on
    // 20-line paper. With it the item may be cut and the pages keep their length.
    w->DIVIDEBLOCK = divide;
    w->AREXECUTE(numbers(1));
    auto pages = this->pages();
    std::vector<std::string> body;
    for (const auto& page : pages) {
      if (divide) {
        EXPECT_EQ(page.size(), 20u);
      }
      for (const auto& l : page)
        if (l.rfind("wiersz ", 0) == 0) body.push_back(l);
    }
    ASSERT_EQ(body.size(), 30u) << divide;
    for (int k = 1; k <= 30; ++k) EXPECT_EQ(body[std::size_t(k - 1)], "wiersz " + std::to_string(k));
    if (!divide) {
      ASSERT_GE(pages.size(), 1u);
      EXPECT_EQ(pages[0].size(), 6u + 30u) << "the long page keeps every line";
    }
    EXPECT_EQ(pages.back().back(), kEnd);
  }
}

// A line whose column c (1-based) holds the letter of c.
std::string ruler(int width) {
  // The letters repeat after 26 columns, so a strip's first letter shows where it was cut: column
  // 137 gives 'G', since 136 % 26 is 6.
  std::string s;
  for (int c = 1; c <= width; ++c) s += char('A' + (c - 1) % 26);
  return s;
}

TEST_F(Writer, StripsAreChosenPrintedAfterTheReportAndTheirWorkFilesRemoved) {
  struct Case {
    int width;
    std::vector<int> given;
    std::string keys;  // the answer to "Podzielić wydruk?"
    std::vector<int> starts;
  };
  // The paper takes 136 columns, so 250 without dividers is cut at 137 if the user agrees. With
  // dividers given, a strip runs to the farthest one that still fits: 130 from column 1, then 250
  // from column 130, with no question asked. A 120-column report fits and is not cut.
  const Case cases[] = {
      {250, {}, "{Enter}", {1, 137}},
      {250, {}, "{Right}{Enter}", {1}},
      {300, {50, 100, 130, 180, 250}, "", {1, 130, 250}},
      {120, {}, "", {1}},
  };
  for (const Case& c : cases) {
    fs::remove(printFile());
    keys(c.keys);
    int width = c.width;
    auto w = NPRINTNEW([width](NPRINT& w, const Value& item) {
      if (!item.isNil()) w.ADDLINE(Value(ruler(width)));
    });
    for (int b : c.given) w->ADDDIVIDER(b);
    w->ADDDIVIDER(c.given.empty() ? 0 : 20);  // not positive, or not above the last: ignored
    // 40 items: 14 on page 1, 18 on page 2, 8 on page 3.
    w->AREXECUTE(numbers(40));
    ASSERT_EQ(w->PGWIDMAX(), 136);
    auto pages = this->pages();
    // A strip is printed through all three pages before the next strip begins, so page 2 of strip
    // s is at s * 3 + 1.
    ASSERT_EQ(pages.size(), 3 * c.starts.size()) << c.width;
    for (std::size_t s = 0; s < c.starts.size(); ++s) {
      std::size_t from = std::size_t(c.starts[s] - 1);
      std::size_t to = s + 1 < c.starts.size() ? std::size_t(c.starts[s + 1] - 1) : std::string::npos;
      // The strip of the second page: its rule line carries the marks, its body the columns.
      const auto& page = pages[s * 3 + 1];
      ASSERT_EQ(page.size(), 20u);
      EXPECT_EQ(page[2], ruler(width).substr(from, to == std::string::npos ? to : to - from)) << c.width << " " << s;
      if (s > 0) {
        // "<2><2>" centred on the boundary: each strip shows its half.
        EXPECT_EQ(page[1].substr(0, 4), "<2>-") << page[1];
      }
    }
    // When the user declines strips, the first body line, below six header lines, is written at
    // its full 250 columns.
    if (c.starts.size() == 1 && c.width > 136) {
      EXPECT_EQ(pages[0][6], ruler(width)) << "uncut: the printer cuts";
    }
    EXPECT_EQ(stripFilesLeft(), 0);
  }
}

// A 250-column report on 136-column paper, split in two strips on the user's
// "Tak": the print file holds the first strip's page, then the second strip's,
// exactly as written out here.
TEST_F(Writer, A250ColumnReportInTwoStripsEqualsTheFileWrittenByHand) {
  // The first 136 columns end in dots and the second part starts with its own text at column 137,
  // so a cut one column off shows at once. The final "|" sits in column 250.
  auto wide = [](int n) {
    std::string line = "pozycja " + std::to_string(n);
    line.resize(136, '.');
    std::string tail = "druga czesc " + std::to_string(n);
    line += tail + std::string(250 - 136 - tail.size() - 1, '-') + "|";
    return line;
  };
  keys("{Enter}");
  auto w = NPRINTNEW([&](NPRINT& w, const Value& item) {
    if (!item.isNil()) w.ADDLINE(Value(wide(int(item.number()))));
  });
  w->RHEADER("ZESTAWIENIE SZEROKIE");
  w->AREXECUTE(numbers(3));

  // Hides the library's centred, so the expected text does not depend on the code being checked.
  // An odd space goes to the right: 18 characters in 229 get 105 blanks before and 106 after.
  auto centred = [](const std::string& s, std::size_t width) {
    std::string out = std::string((width - s.size()) / 2, ' ') + s;
    out.resize(width, ' ');
    return out;
  };
  std::string rule(250, '-');
  std::string marked = rule;
  // Offsets 133 to 138 are columns 134 to 139: the first "<1>" ends strip one at column 136, the
  // second opens strip two at 137.
  marked.replace(133, 6, "<1><1>");  // centred on the boundary at column 137
  std::vector<std::string> page = {
      "DATA 25.03.14 " + centred("RV - F I N A N S E", 250 - 14 - 7) + " Str. 1",
      marked,
      "|" + centred("ZESTAWIENIE SZEROKIE", 212) + "|" + centred("Firma Testowa", 35) + "|",
      "|" + std::string(212, ' ') + "|" + centred("ul. Polna 1", 35) + "|",
      "|" + std::string(212, ' ') + "|" + centred("00-001 Warszawa", 35) + "|",
      rule,
      wide(1),
      wide(2),
      wide(3),
  };
  page.resize(18);  // padded to the page of 20 with the end lines at its foot
  page.push_back("");
  page.push_back(kEnd);
  std::string expected;
  for (const std::string& l : page) expected += l.substr(0, 136) + "\r\n";
  expected += "\x0C\r";
  // substr throws when its start lies beyond the string, so lines shorter than 136 need the test.
  // They still give an empty line, which keeps both strips at 20 lines.
  for (const std::string& l : page) expected += (l.size() > 136 ? l.substr(136) : std::string()) + "\r\n";
  EXPECT_EQ(output(), expected);
  EXPECT_EQ(stripFilesLeft(), 0);
}

TEST_F(Writer, TheTableWalkTakesTheKeyPrefixAndStayOnRepeatsAnItemCountedOnce) {
  outtest::table(30);
  std::vector<std::string> seen;
  bool stayed = false;
  // The flag lets K0012 ask for a repeat once; without it STAYON would be called again on every
  // repeat. The count stays 3 for both visits.
  auto w = NPRINTNEW([&](NPRINT& w, const Value& item) {
    if (item.isNil()) return;
    std::string kod = zux::xbase::workspace().area().get("KOD").text();
    seen.push_back(kod + "#" + std::to_string(w.COUNT()));
    w.ADDLINE(Value(kod));
    if (kod == "K0012" && !stayed) {
      stayed = true;
      w.STAYON();
    }
  });
  zux::xbase::workspace().area().goTo(5);
  // The prefix selects K0010 to K0019, ten records, and the condition drops K0015, so nine are
  // counted. The walk starts from record 5, outside that range, which makes the return to it
  // visible.
  w->DBEXECUTE(std::string("K001"), [] { return zux::xbase::workspace().area().get("KOD").text() != "K0015"; });
  EXPECT_EQ(seen, (std::vector<std::string>{"K0010#1", "K0011#2", "K0012#3", "K0012#3", "K0013#4", "K0014#5",
                                            "K0016#6", "K0017#7", "K0018#8", "K0019#9"}));
  EXPECT_EQ(w->RECCOUNT(), 9);
  EXPECT_EQ(zux::xbase::workspace().area().recno(), 5u) << "back on the starting record";
}

TEST_F(Writer, AnEmptyReportPrintsNothingTheFrameOrTheFrameAndTheNotice) {
  outtest::table(3);
  // No code of the table starts with "X", so the report has no items. The values take the three
  // outcomes: 0 writes nothing, 1 the framed page, and 200, being above 127, the page and the
  // notice.
  for (int isEmpty : {0, 1, 200}) {
    fs::remove(printFile());
    answerWith(zux::console::K_ENTER);
    seen.clear();
    auto w = NPRINTNEW();
    w->ISEMPTY = isEmpty;
    w->DBEXECUTE(std::string("X"));
    auto pages = this->pages();
    if (isEmpty == 0) {
      EXPECT_TRUE(output().empty());
    } else {
      ASSERT_EQ(pages.size(), 1u) << isEmpty;
      EXPECT_EQ(pages[0].size(), 20u);
      EXPECT_EQ(pages[0].back(), kEnd);
    }
    EXPECT_EQ(saw("Brak danych do wydruku."), isEmpty > 127) << isEmpty;
  }
}

TEST_F(Writer, EscInterruptsWithoutTheEndLineAndRemovesTheStripFiles) {
  keys("{Enter}{Esc}{Right}{Enter}");  // strips "Tak"; then Esc, "Przerwać wydruk ?" "Tak"
  int calls = 0;
  auto w = NPRINTNEW([&](NPRINT& w, const Value& item) {
    ++calls;
    // At 200 columns the line is wider than the 136-column paper, which brings up the question
    // about strips.
    if (!item.isNil()) w.ADDLINE(Value(ruler(200)));
  });
  w->NAME = "Raport";
  // The first page is written (strips asked) when the 15th item does not fit; the
  // Esc is read at the 16th.
  w->AREXECUTE(numbers(100));
  EXPECT_FALSE(w->CONTINUE);
  EXPECT_EQ(calls, 16);
  EXPECT_EQ(output().find("KONIEC"), std::string::npos);
  EXPECT_EQ(stripFilesLeft(), 0);
}

TEST_F(Writer, APaperPromptRefusedWritesNothing) {
  usePrinter(20, 136, false);
  keys("{Right}{Enter}");  // "Przerwanie"
  auto w = NPRINTNEW();
  w->AREXECUTE(numbers(5));
  EXPECT_FALSE(w->CONTINUE);
  EXPECT_TRUE(output().empty());
}

TEST_F(Writer, AFailedPageWriteGoesToTheFileTheUserNames) {
  if (!fs::exists("/dev/full")) GTEST_SKIP();
  // Linux fails writes to this device with "no space left", which forces the error without filling
  // a disk.
  restorePrintTarget(PrintTarget{"/dev/full", ""});
  // "BŁĄD WYDRUKU": "Do zbioru", then the file's name.
  keys("{Right}{Enter}{Ctrl+Y}WYNIK{Enter}");
  auto w = NPRINTNEW();
  w->AREXECUTE(numbers(40));
  std::string file = zux::testing::readFile(dir.file("WYNIK.PRN"));
  // Item 1 was on the page whose write failed and item 40 on a later one; finding both shows that
  // the failed page was written again to the new file. "Linia" is the line the writer makes when
  // no callback is given.
  for (int i : {1, 40}) EXPECT_NE(file.find("Linia " + valueText(Value(i)) + "\r\n"), std::string::npos) << i;
  EXPECT_NE(file.find(kEnd), std::string::npos);
  EXPECT_EQ(printTarget().file, "/dev/full") << "the target in force before the run is back";
}

// The fourth add throws and must not be counted: the three lines already held stay.
TEST(WriterLines, ALineBeyondTheLimitIsAnErrorNotALoss) {
  SegmentedLines lines(3);
  for (int i = 0; i < 3; ++i) lines.add(Value(i));
  EXPECT_THROW(lines.add(Value(3)), zux::eval::RuntimeError);
  EXPECT_EQ(lines.LEN2ARRAY(), 3u);
}

}  // namespace

namespace {

TEST_F(Writer, TwoProcessesWritingStripsInOneFolderKeepTheirOwn) {
  (void)workFolder();  // made before the fork: both processes share it
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    // The child reports its result by exit status and leaves through _exit, so it runs neither the
    // rest of the test nor the cleanup that belongs to the parent.
    if (children[c] == 0) {
      std::string file = dir.file("WYDRUK" + std::to_string(c) + ".PRN");
      restorePrintTarget(PrintTarget{file, ""});
      std::string line(250, char('1' + c));
      auto w = NPRINTNEW([&line](NPRINT& w, const Value& item) {
        if (!item.isNil()) w.ADDLINE(Value(line));
      });
      // A divider given in advance avoids the question about strips, which nobody would answer in
      // a child. It cuts the 250 columns into 119 and 131.
      w->ADDDIVIDER(120);
      w->AREXECUTE(numbers(2000));
      ::_exit(w->RECCOUNT() == 2000 ? 0 : 1);
    }
  }
  // Both children must have ended before their files are read and the work folder is checked.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int c = 0; c < 2; ++c) {
    std::string all = zux::testing::readFile(dir.file("WYDRUK" + std::to_string(c) + ".PRN"));
    std::size_t first = all.find("\r\n" + std::string(119, char('1' + c)) + "\r\n");
    std::size_t second = all.find("\r\n" + std::string(131, char('1' + c)) + "\r\n");
    EXPECT_NE(first, std::string::npos) << c;
    EXPECT_NE(second, std::string::npos) << c;
    // Ten equal digits in a row come from a body line, not from a date or page number, so such a
    // run of the other child's digit means mixed work files.
    EXPECT_EQ(all.find(std::string(10, char('1' + (1 - c)))), std::string::npos) << "the other process's lines";
    // 2000 items of 250 columns, each cut in two, one line each.
    std::size_t lines = 0;
    // After a hit the search resumes at the end of that line, so a long run of digits counts as
    // one line.
    for (std::size_t p = 0; (p = all.find(std::string(10, char('1' + c)), p)) != std::string::npos; p = all.find("\r\n", p))
      ++lines;
    EXPECT_EQ(lines, 4000u) << c;
  }
  EXPECT_EQ(stripFilesLeft(), 0);
}

}  // namespace
