#pragma once
// The network clients over the output layer's headless screen: their functions
// registered with the evaluator, the web services' and mail's named parameters
// defined as an administrator defines them, a dot printer of the width a test
// asks for, and functions of parts not in the program faked by name.
#include <functional>
#include <string>
#include <vector>

#include "data/by_name.hpp"
#include "netclients/functions.hpp"
#include "output/output_fixture.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "platform/eval/eval.hpp"
#include "session/iniFile.hpp"
#include "session/settings.hpp"

namespace nettest {

using zux::eval::Args;
using zux::eval::Value;

class NetClientsTest : public outtest::OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    zux::netclients::registerNetClientFunctions();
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

  std::vector<std::string> faked;
};

}  // namespace nettest
