#pragma once
// A headless screen over a fresh current folder, with the toolkit and the output
// layer registered, the user's key-value store and the data drive in the folder,
// a fixed clock, a logged-in user and a data set with the firm's lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "output/printers.hpp"
#include "output/services.hpp"
#include "output/setup.hpp"
#include "output/sink.hpp"
#include "platform/console/backend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/registry.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/login.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"
#include "support/code_table.hpp"
#include "support/temp_dir.hpp"
#include "ui/register.hpp"
#include "ui/setup.hpp"

namespace outtest {

using zux::eval::Value;

struct KeysRanOut : std::runtime_error {
  KeysRanOut() : std::runtime_error("the key script ran out") {}
};

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zux::console::openHeadless(25, 80);
    zux::console::setInputEndedHandler([]() -> int { throw KeysRanOut(); });
    zux::eval::clearVariables();
    static bool once = [] {
      zux::ui::setupUi();
      zux::ui::registerMenuFormBrowseFunctions();
      zux::session::registerSettingsFunctions();
      zux::output::setupOutput();
      return true;
    }();
    (void)once;
    zux::xbase::bindEvaluator();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    zux::os::setRoot(dir.str());
    zux::os::registry::setRoot(dir.file("registry"));
    zux::output::setClock([] { return zux::output::Stamp{zux::eval::makeDate(2025, 3, 14), "10:20:30"}; });
    zux::session::clearParams();
    zux::session::INITDEFPRMS();
    zux::session::UserRecord u;
    u.number = " 0";
    u.ident = "ADMIN";
    u.name = "Jan Kowalski  ";
    zux::session::setCurrentUser(u);
    zux::session::Descriptor d;
    d.nazwa = {"Firma Testowa", "ul. Polna 1", "00-001 Warszawa"};
    zux::session::SETDRVRNEW(d);
    zux::session::GCFGNS("FK");
    zux::session::GCFGNSSS("RV - F I N A N S E");
    zux::output::resetPrinters();
  }
  void TearDown() override {
    zux::output::resetPrinters();
    zux::output::setDevice(zux::output::Device::Screen);
    zux::xbase::workspace().closeAll();
    zux::output::setClock(nullptr);
    std::filesystem::current_path(old_);
    zux::os::setRoot("");
    zux::os::registry::setRoot("");
    zux::console::closeConsole();
  }

  // The virtual dot-matrix printer as the only and default one.
  static void virtualPrinter(int pageLength = 60) {
    zux::output::PrinterDef d;
    d.name = d.device = "Drukarka wirtualna";
    d.type = zux::output::PRN_DOT;
    d.pageLength = pageLength;
    zux::output::setDefinitions({d});
    zux::output::PRNSGETDEFAULT();
  }

  static void keys(const std::string& script) {
    zux::console::headless()->script(zux::console::parseKeyScript(script));
  }
  // Row r of the shown screen (code page 852) without trailing blanks.
  static std::string row(int r, int from = 0, int to = 79) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(zux::console::shownCell(r, c).ch);
    std::size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
  }
  static std::string screen() {
    std::string out;
    for (int r = 0; r < 25; ++r) out += row(r) + "\n";
    return out;
  }
  static bool shows(const std::string& cp852) { return screen().find(cp852) != std::string::npos; }
  // Every wait for a key after the script ends takes a picture of the screen and
  // answers with `key`.
  void answerWith(int key) {
    zux::console::setInputEndedHandler([this, key]() -> int {
      seen.push_back(screen());
      return key;
    });
  }
  bool saw(const std::string& cp852) const {
    for (const std::string& s : seen)
      if (s.find(cp852) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> seen;

  zux::testing::TempDir dir;
  std::filesystem::path old_;
};

// A table KOD "K0001".."Knnnn", NAZWA "nazwa n", ordered by KOD, in the current folder.
inline zux::xbase::Area& table(int n, const std::string& name = "KONTR") { return zux::testing::codeTable(".", n, name); }

}  // namespace outtest
