#pragma once
// Transfer orders over the output layer's headless screen: the payments
// library registered, a dot printer of the width a test asks for, records built
// by ARRTOPRZ as the suite's modules build them, and PRZZAPIS called by name
// with the keys of the output menu.
#include <string>
#include <vector>

#include "data/by_name.hpp"
#include "output/output_fixture.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "payments/functions.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "session/iniFile.hpp"
#include "session/settings.hpp"

namespace paytest {

using zux::eval::Args;
using zux::eval::Value;

inline Value texts(std::vector<std::string> lines) {
  return Value::array(std::vector<Value>(lines.begin(), lines.end()));
}

class PaymentsTest : public outtest::OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    zux::payments::registerPaymentFunctions();
    usePrinter(136);
    defineServiceSettings();
  }

  // The web services' and mail's settings are named parameters an administrator
  // defines for the installation (WPARDEF.INI); defined here, as there, and read in.
  static void defineServiceSettings() {
    auto defs = zux::session::TIniFile::New(zux::session::installFile("WPARDEF.INI"));
    for (const char* p : {"CURLCAFILE", "WLURL", "WLPPURL", "WLARCHIWIZER", "MFVATURL", "VIESURL", "BIRURL",
                          "BIRTESTURL", "CEIDGURL", "IDOURL", "MAILKEY"}) {
      defs->WriteString(p, "POZIOM", "S");
      defs->WriteString(p, "TYP_DANYCH", "C");
    }
    for (const char* p : {"CURLCONNECTTIMEOUT", "CURLTIMEOUT"}) {
      defs->WriteString(p, "POZIOM", "S");
      defs->WriteString(p, "TYP_DANYCH", "N");
    }
    ASSERT_TRUE(defs->UpdateFile());
    ASSERT_TRUE(zux::session::INITDEFPRMS());
  }
  void TearDown() override {
    for (const std::string& n : faked) zux::eval::registerFunction(n, nullptr);
    zux::output::setPrintFile("");
    OutputTest::TearDown();
  }

  // A dot printer of that many columns, 66 lines a page, as the only one.
  static void usePrinter(int width) {
    zux::output::PrinterDef d;
    d.name = d.device = "Drukarka wirtualna";
    d.type = zux::output::PRN_DOT;
    d.pageLength = 66;
    d.pageWidth = width;
    zux::output::setDefinitions({d});
    zux::output::PRNSGETDEFAULT();
  }

  // A function of a part not in this program, faked by name.
  void fake(const std::string& name, std::function<Value(Args&)> fn) {
    faked.push_back(name);
    zux::eval::registerFunction(name, std::move(fn));
  }

  static Value call(const char* name, Args args) { return zux::data::callRequiredByText(name, std::move(args)); }

  // PRZZAPIS by name; the output menu's "Zbiór" writes the print file WYNIK.PRN,
  // then the menu is left. The file's bytes.
  std::string printToFile(Args args) {
    keys("{Right*2}{Enter}{Ctrl+Y}WYNIK{Enter}");
    answerWith(zux::console::K_ESC);
    EXPECT_TRUE(call("PRZZAPIS", std::move(args)).logical());
    return zux::testing::readFile(dir.file("WYNIK.PRN"));
  }

  std::vector<std::string> faked;
};

}  // namespace paytest
