// The program's own set-up (startup::setUp, what main calls): every library's
// seam to the parts above it is installed, the calls by name reach only parts
// that are not built, and the validators of file and folder fields work on the
// field being read.
#include "startup/setup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/by_name.hpp"
#include "data/frontend.hpp"
#include "fintools/packages.hpp"
#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/process.hpp"
#include "platform/os/registry.hpp"
#include "output/sink.hpp"
#include "registers/application.hpp"
#include "registers/form.hpp"
#include "session/account_lists.hpp"
#include "session/files.hpp"
#include "session/finish.hpp"
#include "session/session.hpp"
#include "session/install.hpp"
#include "session/launcher.hpp"
#include "session/login.hpp"
#include "session/printing.hpp"
#include "session/reporting.hpp"
#include "session/program.hpp"
#include "support/temp_dir.hpp"
#include "ui/application.hpp"
#include "ui/form.hpp"
#include "ui/menu.hpp"
#include "ui/screen_rows.hpp"

using namespace zux;
using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;

namespace {

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};

class RealSetUp : public ::testing::Test {
 protected:
  void SetUp() override {
    eval::clearVariables();
    os::setRoot(dir.str());
    console::openHeadless(25, 80);
    console::setInputEndedHandler([]() -> int { throw KeysRanOut(); });
    startup::setUp();
    snaps.install();
  }
  void TearDown() override {
    console::closeConsole();
    os::setRoot("");
  }
  static void keys(const std::string& script) { console::headless()->script(console::parseKeyScript(script)); }
  bool shown(std::size_t shot, const std::string& text) const {
    if (shot >= snaps.shots.size()) return false;
    for (const auto& r : snaps.shots[shot])
      if (r.find(text) != std::string::npos) return true;
    return false;
  }

  // A form of two fields as a stored screen writes it: the first, holding
  // `value`, with the VALID text; the second notes that the read reached it.
  // The keys are typed; true when the second field was reached.
  bool secondReached(const std::string& value, const std::string& valid, const std::string& script) {
    auto first = std::make_shared<Value>(Value(value));
    auto block = [](std::shared_ptr<Value> v) {
      return eval::makeBlock([v](eval::Args& a) {
        if (a.size() > 0) *v = a[0];
        return *v;
      });
    };
    console::GetPtr g1 = ui::GETNEW(5, 10, block(first), "PLIK");
    g1->postBlock = eval::compileBlock(valid);
    auto second = std::make_shared<Value>(Value("x"));
    console::GetPtr g2 = ui::GETNEW(6, 10, block(second), "DRUGIE");
    bool reached = false;
    g2->preBlock = eval::makeBlock([&reached](eval::Args&) {
      reached = true;
      return Value(true);
    });
    keys(script);
    ui::READMODAL({g1, g2});
    return reached;
  }

  zux::testing::TempDir dir;
  ui::test::Snapshots snaps;
};

// ---------------------------------------------------------------------------
// The seams.

TEST_F(RealSetUp, InstallsTheSeamOfEveryLibrary) {
  EXPECT_TRUE(data::frontendInstalled());
  EXPECT_NE(dynamic_cast<session::DataFrontend*>(&data::frontend()), nullptr);
  EXPECT_TRUE(ui::applicationInstalled());
  EXPECT_TRUE(session::programInstalled());
  // The toolkit's screens set the register engine's bar row; the clicks on a
  // register's list and hint are the engine's.
  registers::MW_LINIA(2);
  EXPECT_EQ(ui::application().setBarRow(7), 2);
  EXPECT_EQ(registers::MW_LINIA(), 7);
  EXPECT_NE(dynamic_cast<registers::RegisterApplication*>(&ui::application()), nullptr);
  // The session's screens take the register keys off and put them back through
  // the register stack (outside a register: its LOCALUNSET and LOCALSET hooks).
  std::vector<std::string> hooks;
  eval::registerFunction("LOCALUNSET", [&](eval::Args&) { hooks.push_back("off"); return Value(true); });
  eval::registerFunction("LOCALSET", [&](eval::Args&) { hooks.push_back("on"); return Value(true); });
  session::program().registerKeysOff();
  session::program().registerKeysOn();
  EXPECT_EQ(hooks, (std::vector<std::string>{"off", "on"}));
  eval::registerFunction("LOCALUNSET", nullptr);
  eval::registerFunction("LOCALSET", nullptr);
  // The finance tools choose package folders with the booking package's list.
  EXPECT_TRUE(data::packageChooserInstalled());
  // The session's copy of chart accounts into the plan takes its pictures from
  // the plan of accounts.
  eval::varSet("DL_K", Value(10));
  for (int i = 1; i <= 5; ++i) eval::varSet("MEMK" + std::to_string(i), Value(i < 3 ? 2 * i + 1 : i == 3 ? 8 : 10));
  EXPECT_EQ(session::program().defaultStructure(), "###-##-###-##");
  // The output layer's print seams are the session's.
  EXPECT_TRUE(session::printing().loadPrinters);
  EXPECT_TRUE(session::printing().loadAdditionalParameters);
  EXPECT_TRUE(session::printing().printToFile);
  // The reports' money picture and opening balance serve the layers below them.
  ASSERT_TRUE(session::reporting().moneyPicture);
  eval::varSet("MEMGR", Value("T"));
  eval::varSet("MEMGRDEN", Value("T"));
  EXPECT_EQ(session::reporting().moneyPicture(13), "9999999999.99");
  EXPECT_TRUE(session::reporting().writeOpeningBalance);
  ASSERT_TRUE(session::reporting().amountText);
  EXPECT_EQ(session::reporting().amountText(0).size(), session::reporting().amountText(-12.5).size());
  // The reports choose journals with the booking package's list.
  EXPECT_TRUE(session::journalChoice().chooseMany);
  // The finance tools' account fields list accounts with the plan of accounts.
  EXPECT_TRUE(session::accountLists().chartAccounts);
  EXPECT_TRUE(session::accountLists().syntheticAccounts);
}

// The generator mode's one-off run (NSYST "2" and the algorithm) is the
// booking generator's run, after which the program ends.
TEST_F(RealSetUp, TheGeneratorModesOneOffRunIsTheGenerators) {
  struct Ended {
    int status;
  };
  session::setFinishHook([](int status, const std::string&) { throw Ended{status}; });
  eval::varSet("NS_R", Value("PK"));
  eval::varSet("NSYST", Value("2BRAK"));
  keys(std::string(ui::test::kSnap) + "{Enter}");
  try {
    session::MENSTART();
    ADD_FAILURE() << "the program went on";
  } catch (const Ended& e) {
    EXPECT_EQ(e.status, session::kExitEndOfWork);
  }
  session::setFinishHook(nullptr);
  EXPECT_TRUE(shown(0, "Brak zbioru BRAK.ALG"));
}

// The usb print file is closed before it is moved away, and the next output
// starts it again under the same name.
TEST_F(RealSetUp, TheMovedUsbPrintFileIsStartedAgainByTheNextOutput) {
  fs::create_directory(dir.path() / "usb");
  session::usbCounter() = 0;
  const std::string usb = dir.file("usb.prn");
  auto print = [](const std::string& text) {
    output::Device was = output::setDevice(output::Device::Printer);
    output::devOut(text);
    output::setDevice(was);
  };
  output::setPrintFile(usb);
  print("page 1");
  ASSERT_TRUE(session::DOUSB(dir.str()));
  EXPECT_EQ(zux::testing::readFile(dir.path() / "usb" / "001usb.prn"), "page 1");
  EXPECT_EQ(output::printFile(), usb);
  print("page 2");
  EXPECT_EQ(zux::testing::readFile(usb), "page 2");
  output::setPrintFile("");
}

// Every function the code calls by name is one of a part that is not built:
// once the part is in, its functions are registered and this test names them,
// so that their callers call them directly and the list loses them.
TEST_F(RealSetUp, TheFunctionsCalledByNameAreOfPartsNotBuilt) {
  std::set<std::string_view> names;
  for (const data::PendingFunction& f : data::pendingFunctions()) {
    EXPECT_TRUE(names.insert(f.name).second) << f.name << " is listed twice";
    EXPECT_FALSE(f.part.empty()) << f.name;
    EXPECT_FALSE(eval::functionExists(f.name))
        << f.name << " (" << f.part << ") is registered: call it directly and take it off the list";
  }
}

// The launcher's menus read their keys through its own wait, which reaps its
// children and reads the user's messages; a module's menus wait for any key.
TEST_F(RealSetUp, TheLaunchersMenusWaitThroughItsOwnKeyWait) {
  ::setenv("XDG_RUNTIME_DIR", dir.str().c_str(), 1);
  os::registry::setRoot(dir.file("registry"));
  const fs::path messages = dir.path() / "RV" / "INSTAL" / "MSGS";
  fs::create_directories(messages);
  session::UserRecord me;
  me.ident = "ADMIN";
  session::setCurrentUser(me);
  const Value items = Value::array({Value("1 Dowody"), Value("2 Raporty"), Value("3 Koniec")});
  // A module: the message waits for the launcher.
  std::ofstream(messages / "$$$-ADMIN-Obiad OPERATOR");
  keys("{Down}{Enter}");
  EXPECT_EQ(ui::VACHOICE(3, 10, items), 2);
  EXPECT_TRUE(fs::exists(messages / "$$$-ADMIN-Obiad OPERATOR"));
  // The launcher: its wait takes the message (shown, then a key closes it).
  ASSERT_TRUE(session::SETSHELL());
  keys("{Down}{Enter}{Down}{Enter}");
  EXPECT_EQ(ui::VACHOICE(3, 10, items), 3);
  EXPECT_FALSE(fs::exists(messages / "$$$-ADMIN-Obiad OPERATOR"));
  EXPECT_TRUE(session::CLEARSHELL());
  session::resetLogin();
  os::releaseLauncher();
  os::registry::setRoot("");
  session::setInstanceFlag("");
  ::unsetenv("XDG_RUNTIME_DIR");
}

// ---------------------------------------------------------------------------
// The sources.

// The code of the sources without comments.
std::string code(const fs::path& file) {
  std::string s = zux::testing::readFile(file), out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') {  // a literal is kept whole
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != '"' && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
      out.append(s, i, j - i + 1);
      i = j;
    } else if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
      out += '\n';
    } else if (s.compare(i, 2, "/*") == 0) {
      std::size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? s.size() : end + 1;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<fs::path> sources() {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(ZUX_SOURCE_DIR) / "src")) {
    std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".cpp" || ext == ".hpp")) out.push_back(e.path());
  }
  return out;
}

std::string sourceName(const fs::path& p) { return fs::relative(p, ZUX_SOURCE_DIR).generic_string(); }

TEST(CallsByName, GoThroughTheOneHelper) {
  const std::regex evaluatorCall(R"(\b(callFunction|functionExists)\s*\()");
  const std::regex literalText(R"(\bcallByText\s*\(\s*")");
  std::string bad;
  for (const fs::path& p : sources()) {
    std::string rel = sourceName(p), c = code(p);
    bool platform = rel.rfind("src/platform/", 0) == 0;
    if (!platform && rel != "src/data/by_name.cpp" && std::regex_search(c, evaluatorCall))
      bad += rel + ": calls the evaluator by name; use data/by_name.hpp\n";
    if (std::regex_search(c, literalText)) bad += rel + ": a spelt name goes through callByName\n";
  }
  EXPECT_EQ(bad, "");
}

TEST(CallsByName, EveryListedFunctionIsCalled) {
  std::string all;
  for (const fs::path& p : sources())
    if (sourceName(p) != "src/data/by_name.hpp") all += code(p);
  for (const data::PendingFunction& f : data::pendingFunctions())
    EXPECT_NE(all.find("\"" + std::string(f.name) + "\""), std::string::npos)
        << f.name << " is listed but never called: take it off the list";
}

// The data layer's warnings ("Bledny podzial konta ...", a package that cannot be
// made) are shown for a moment in the module's warning box over the bottom rows,
// not in an alert box that waits for Enter (which would wait for a key the
// script does not have).
TEST_F(RealSetUp, DataLayerWarningsGoToTheModulesWarningBox) {
  const std::string text = "Nie można utworzyć zbioru - PACZKA."_cp;
  data::warning(text);
  const console::Frame& f = console::headless()->frame();
  std::string shown;
  for (int r = f.rows - 2; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) shown += static_cast<char>(f.at(r, c).ch);
  EXPECT_NE(shown.find(text), std::string::npos) << text::toUtf8(shown);
  EXPECT_EQ(shown.find("Naciśnij ENTER lub ESC"_cp), std::string::npos);
}

// ---------------------------------------------------------------------------
// The validators of file and folder fields on the field being read.

TEST_F(RealSetUp, VALIDFILERefusesAFileNameWithWildcards) {
  EXPECT_FALSE(secondReached("A*      ", "{|| VALIDFILE('TXT', .T., 0)}",
                             std::string("{Enter}") + ui::test::kSnap + "{Esc}"));
  EXPECT_TRUE(shown(0, "Nazwa zbioru nie może zawierać znaków \"*\" i \"?\" !!!"_cp));
  // A name that may be taken: completed with the extension, and the read goes on.
  EXPECT_TRUE(secondReached("RAPORT      ", "{|| VALIDFILE('TXT', .T., 0)}", "{Enter}{Esc}"));
}

TEST_F(RealSetUp, NEWVALIDFILERefusesAFileNameWithWildcards) {
  EXPECT_FALSE(secondReached("A?      ", "{|| NEWVALIDFILE('TXT', .T., 0) == 0}", "{Enter}{Esc}"));
  EXPECT_TRUE(secondReached("RAPORT      ", "{|| NEWVALIDFILE('TXT', .T., 0) == 0}", "{Enter}{Esc}"));
}

TEST_F(RealSetUp, SPR_SCRefusesAFolderThatCannotBeReached) {
  EXPECT_FALSE(secondReached("\\BRAK\\KATALOG      ", "{|| SPR_SC(.T.)}",
                             std::string("{Enter}") + ui::test::kSnap + "{Enter}{Esc}"));
  EXPECT_TRUE(shown(0, "Brak dostępu do katalogu: \\BRAK\\KATALOG\\"_cp));
  fs::create_directories(dir.path() / "DANE");
  EXPECT_TRUE(secondReached("\\DANE      ", "{|| SPR_SC(.T.)}", "{Enter}{Esc}"));
}

}  // namespace
