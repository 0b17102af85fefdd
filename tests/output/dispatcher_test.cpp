// The dispatcher and the default record loop: a test report over a 130-record
// table printed to a print file and compared with the file written out by hand,
// the end callback only with a cargo, the menu's hiding variables and the report
// key, and the faults: a body that raises, a device that refuses a block, the
// temporary index, the filter kept as compiled.
#include <gtest/gtest.h>

#include <atomic>

#include "output/dispatcher.hpp"
#include "output/dotprn.hpp"
#include "output/textout.hpp"
#include "output_fixture.hpp"
#include "platform/eval/error.hpp"

using namespace zux::literals;
using namespace zux::output;
using zux::eval::Args;
using zux::eval::Value;

namespace {

std::string repeat(char c, int n) { return std::string(std::size_t(n), c); }
std::string centred(const std::string& s, int w) {
  int left = (w - static_cast<int>(s.size())) / 2;
  std::string out = repeat(' ', left) + s;
  out.resize(std::size_t(w), ' ');
  return out;
}

struct Calls {
  int wglo = 0, wnag = 0, wlin = 0, wkon = 0;
};

class Report : public outtest::OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    outtest::table(130);
    zux::eval::publicVar("NT", Value("TST"));
    calls = std::make_shared<Calls>();
    auto c = calls;
    zux::eval::registerFunction("WGLOTST", [c, this](Args& a) {
      ++c->wglo;
      if (cargoStart.has_value()) a.set(0, *cargoStart);
      return Value();
    });
    zux::eval::registerFunction("WNAGTST", [c](Args&) {
      ++c->wnag;
      N_POCZ(80, "ZESTAWIENIE TESTOWE", "", "");
      return Value();
    });
    zux::eval::registerFunction("WLINTST", [c, this](Args&) {
      ++c->wlin;
      if (raiseAt && c->wlin == raiseAt) zux::eval::raise(zux::eval::EG_ARG, "blad w raporcie");
      zux::xbase::Area& a = zux::xbase::workspace().area();
      int lw = vars::LW();
      WINDEVPOS(lw, 0);
      WINDEVOUT(Value(a.get("KOD").text() + " " + a.get("NAZWA").text() + lineTail));
      vars::setLW(lw + 1);
      return Value();
    });
    zux::eval::registerFunction("WKONTST", [c](Args&) {
      ++c->wkon;
      return Value();
    });
    virtualPrinter();
  }
  void TearDown() override {
    for (const char* f : {"WGLOTST", "WNAGTST", "WLINTST", "WKONTST"}) zux::eval::registerFunction(f, nullptr);
    OutputTest::TearDown();
  }

  std::shared_ptr<Calls> calls;
  std::optional<Value> cargoStart;
  int raiseAt = 0;
  std::string lineTail;
};

std::string expectedFile() {
  const std::string nl = "\r\n", ff = "\x0C\r";
  auto stamp = [](int page) {
    std::string right = " Str. " + std::to_string(page);
    return "DATA 25.03.14 " + centred("RV - F I N A N S E", 80 - 14 - static_cast<int>(right.size())) + right;
  };
  auto rec = [](int i) {
    char kod[8];
    std::snprintf(kod, sizeof kod, "K%04d", i);
    std::string name = "nazwa " + std::to_string(i);
    name.resize(15, ' ');
    return std::string(kod) + " " + name;
  };
  std::string f = nl + stamp(1) + nl + repeat('=', 80);
  f += nl + "|" + centred("ZESTAWIENIE TESTOWE", 42) + "|" + centred("Firma Testowa", 35) + "|";
  f += nl + "|" + repeat(' ', 42) + "|" + centred("ul. Polna 1", 35) + "|";
  f += nl + "|" + repeat(' ', 42) + "|" + centred("00-001 Warszawa", 35) + "|";
  f += nl + repeat('-', 80);
  for (int i = 1; i <= 54; ++i) f += nl + rec(i);  // rows 7 to 60
  f += ff + stamp(2) + nl + repeat('-', 80);
  for (int i = 55; i <= 112; ++i) f += nl + rec(i);  // rows 3 to 60
  f += ff + stamp(3) + nl + repeat('-', 80);
  for (int i = 113; i <= 130; ++i) f += nl + rec(i);  // rows 3 to 20
  f += nl + nl + "KONIEC ZESTAWIENIA   DATA: 25.03.14 GODZ:10:20:30  WYKONAŁ: Jan Kowalski"_cp;
  return f;
}

TEST_F(Report, PrintFileOfThe130RecordsAndTheManagerAfterIt) {
  EXPECT_EQ(destinationMenu(false, "").size(), 8u);  // no print file yet: no manager
  // "Zbiór" is the third entry; the name form proposes WYDRUK.
  keys("{Right*2}{Enter}{Ctrl+Y}WYNIK{Enter}");
  std::vector<std::string> menus;
  zux::console::setInputEndedHandler([&]() -> int {
    menus.push_back(screen());
    return zux::console::K_ESC;
  });
  EXPECT_TRUE(WYDRUK(Value(), "", Value("TEST")));
  EXPECT_EQ(zux::testing::readFile(dir.file("WYNIK.PRN")), expectedFile());
  EXPECT_EQ(calls->wlin, 130);
  EXPECT_EQ(calls->wnag, 3);
  EXPECT_EQ(calls->wkon, 0);  // the cargo stayed empty
  ASSERT_FALSE(menus.empty());
  EXPECT_NE(menus.back().find("Obsługa zbiorów wydrukowych"_cp), std::string::npos) << menus.back();
  EXPECT_EQ(device(), Device::Screen);
  // The printer's name is back and the target points at the printer again.
  EXPECT_EQ(currentDefinition().name, "Drukarka wirtualna");
  EXPECT_EQ(printTarget().file, "");
  EXPECT_EQ(zux::xbase::workspace().area().recno(), 1u);
}

TEST_F(Report, EndCallbackOnlyWithACargo) {
  cargoStart = Value(5);
  USTAW_SETPRN("CARGO.PRN");
  WYDRUK0(Value("TEST"));
  EXPECT_EQ(calls->wkon, 1);
  EXPECT_EQ(calls->wglo, 1);
  // An empty table: the first header, no lines, the end line.
  zux::xbase::workspace().closeAll();
  outtest::table(0, "PUSTA");
  *calls = Calls{};
  cargoStart.reset();
  USTAW_SETPRN("PUSTA.PRN");
  WYDRUK0(Value("TEST"));
  EXPECT_EQ(calls->wnag, 1);
  EXPECT_EQ(calls->wlin, 0);
  std::string f = zux::testing::readFile(dir.file("PUSTA.PRN"));
  EXPECT_NE(f.find("KONIEC ZESTAWIENIA"), std::string::npos);
}

TEST_F(Report, ABodyThatRaisesEndsThePrintoutAsInterrupted) {
  raiseAt = 5;
  USTAW_SETPRN("BLAD.PRN");
  EXPECT_THROW(WYDRUK0(Value("TEST")), zux::eval::RuntimeError);
  std::string f = zux::testing::readFile(dir.file("BLAD.PRN"));
  EXPECT_NE(f.find("K0004 nazwa 4"), std::string::npos);
  EXPECT_EQ(f.substr(f.size() - 32), "***** WYDRUK PRZERWANY !!! *****");
  EXPECT_EQ(device(), Device::Screen);
}

// A device that takes the first block and refuses the next.
class Refusing : public ByteSink {
 public:
  explicit Refusing(std::shared_ptr<std::atomic<int>> state) : state_(std::move(state)) {}
  bool open(const std::string&, std::string*) override { return true; }
  bool write(std::string_view, std::string* why) override {
    if (++*state_ >= 2) {
      *why = "zadanie odrzucone";
      return false;
    }
    return true;
  }
  bool close(bool keep, std::string*) override {
    *state_ = keep ? 100 : -100;
    return true;
  }

 private:
  std::shared_ptr<std::atomic<int>> state_;
};

TEST_F(Report, AJobRefusedHalfWayIsError25AndTheDocumentIsClosed) {
  auto state = std::make_shared<std::atomic<int>>(0);
  auto p = std::make_shared<Win_DOTPrn>("BIURO");
  p->Driver.assign(31, "");
  p->Driver[5] = "\r\n";
  p->pageLength = 100000;
  p->makeSink = [state] { return std::make_unique<Refusing>(state); };
  SETOBJPRINTER(p);
  PRNCONFGET(3, Value(100000), true);
  lineTail = std::string(1000, 'x');  // 130 kB: the second block is refused
  try {
    WYDRUK0(Value("TEST"));
    FAIL() << "no error";
  } catch (const zux::eval::RuntimeError& e) {
    EXPECT_EQ(e.error()->genCode, zux::eval::EG_PRINT);
    EXPECT_NE(e.error()->description.find("zadanie odrzucone"), std::string::npos);
  }
  EXPECT_LT(calls->wlin, 130);
  EXPECT_EQ(*state, -100);  // the job was thrown away, not finished
  EXPECT_EQ(device(), Device::Screen);
  SETOBJPRINTER(nullptr);
}

TEST_F(Report, MenuHidingAndTheReportKey) {
  struct Case {
    const char* var;
    std::vector<int> gone;
  } cases[] = {
      {"czy_excel", {DEST_EXCEL, DEST_CSV}},
      {"czy_druk", {DEST_PRINTER, DEST_PRINTERS, DEST_ADJUST}},
      {"czy_ekr", {DEST_SCREEN}},
      {"czy_zb", {DEST_FILE}},
  };
  for (const Case& c : cases) {
    zux::eval::PrivateScope scope;
    scope.declare(c.var, Value(true));
    std::vector<MenuEntry> m = destinationMenu(true, "");
    EXPECT_EQ(m.size(), 9u - c.gone.size()) << c.var;
    for (const MenuEntry& e : m)
      for (int g : c.gone) EXPECT_NE(e.code, g) << c.var;
  }
  std::vector<MenuEntry> m = destinationMenu(true, "");
  EXPECT_EQ(m.back().text, "Eksport");
  dir.write("STARY.prn", "x");
  EXPECT_EQ(destinationMenu(false, "").back().code, DEST_MANAGER);

  auto here = std::source_location::current();
  auto there = std::source_location::current();
  EXPECT_NE(reportKey("KSO", here), reportKey("KSO", there));
  EXPECT_EQ(reportKey("KSO", here), reportKey("KSO", here));
  {
    zux::eval::ProcFrame outer("FKW_KSO", 40);
    zux::eval::ProcFrame inner("WYDRUK");
    EXPECT_EQ(reportKey("KSO", here), "KSOFKW_KSO-40");
  }
  zux::eval::ProcFrame menu("PR_KSO", 12);
  zux::eval::ProcFrame report("FKW_KSO", 40);
  EXPECT_EQ(reportKey("KSO", here), "KSOFKW_KSO-40-PR_KSO-12");
}

TEST_F(Report, APrinterRememberedForTheReportAndForgottenAgain) {
  PrinterDef a, b;
  a.name = a.device = "Drukarka wirtualna A";
  b.name = b.device = "Drukarka wirtualna B";
  a.type = b.type = PRN_DOT;
  b.isDefault = false;
  setDefinitions({a, b});
  PRNSGETDEFAULT();
  answerWith(zux::console::K_ESC);
  auto run = [] { return WYDRUK(Value(), "", Value("TEST")); };
  // "Dostosowanie..." (the eighth entry), then the second printer of the list
  // and its parameters as they are.
  keys("{Right*7}{Enter}{Down}{Enter}{PgDn}");
  EXPECT_TRUE(run());
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(seen.back().find("Drukarka wirtualna B"), std::string::npos) << seen.back();
  // Printing ended: the default is current again outside the report.
  EXPECT_EQ(currentPrinterName(), "Drukarka wirtualna A");
  // The same call site finds its printer again: the menu is titled with it.
  seen.clear();
  EXPECT_FALSE(run());
  EXPECT_NE(seen.front().find("Drukarka wirtualna B"), std::string::npos) << seen.front();
  // "Wyczyść ustawienia" (the last entry of the list) forgets it.
  seen.clear();
  keys("{Right*7}{Enter}{Down*2}{Enter}");
  EXPECT_TRUE(run());
  EXPECT_NE(seen.back().find("Drukarka wirtualna A"), std::string::npos) << seen.back();
  seen.clear();
  EXPECT_FALSE(run());
  EXPECT_EQ(seen.front().find("Drukarka wirtualna B"), std::string::npos) << seen.front();
}

TEST_F(Report, TemporaryIndexIsPrivateAndTheIndexStateComesBack) {
  dir.write("TMPfhs.NTX", "another user's index");
  zux::xbase::Area& a = zux::xbase::workspace().area();
  KTOREIND(false);
  std::string tmp = temporaryIndexFile();
  EXPECT_EQ(tmp.find(dir.str()), std::string::npos);
  a.createIndex(tmp, {.key = zux::xbase::compileExpression("NAZWA")});
  EXPECT_EQ(a.orderKey(), "NAZWA");
  KTOREIND(true);
  EXPECT_EQ(a.orderCount(), 1);
  EXPECT_EQ(a.orderKey(), "KOD");
  EXPECT_FALSE(std::filesystem::exists(tmp));
  EXPECT_TRUE(std::filesystem::exists(dir.file("TMPfhs.NTX")));
  EXPECT_NE(temporaryIndexFile(), tmp);
}

TEST_F(Report, TheFilterComesBackAsCompiled) {
  zux::xbase::Area& a = zux::xbase::workspace().area();
  // A filter joined from a typed value: its text alone names nothing.
  zux::eval::CompileOptions opt;
  opt.mode = zux::eval::Mode::Restricted;
  opt.params = {{"WARTOSC", Value("K001")}};
  auto e = zux::eval::compile("LEFT(KOD, 4) == WARTOSC", opt);
  zux::xbase::Expression f;
  f.text = "LEFT(KOD, 4) == WARTOSC";
  f.fn = [e] { return e->eval(); };
  a.setFilter(f);
  a.goTop();
  a.skip(3);
  uint32_t at = a.recno();
  keys("{Esc}");
  EXPECT_FALSE(WYDRUK(Value(), "", Value("TEST")));
  EXPECT_EQ(a.filterText(), f.text);
  EXPECT_EQ(a.recno(), at);
  long n = 0;
  for (a.goTop(); !a.eof(); a.skip(1)) ++n;
  EXPECT_EQ(n, 10);  // K0010 to K0019
}

}  // namespace
