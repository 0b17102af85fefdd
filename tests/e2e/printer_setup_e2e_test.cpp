// The printer setup in the real zux on a demo installation, headless with a key
// script: the demo's test form on the demo's virtual printer, a PDF emulator
// added to the user's printers, made the default, its test page written to a
// PDF file, and the definitions read back at the next start.

#include "e2e/zux_fixture.hpp"
#include "output/printers.hpp"
#include "platform/os/registry.hpp"
#include "session/settings.hpp"
#include "support/capture.hpp"
#include "support/cupsd.hpp"

using namespace zux::literals;
using namespace e2e;
using zux::eval::Value;

namespace {

class PrinterSetupInZux : public Zux {
 protected:
  // The user's printers as stored in his key-value store.
  std::vector<zux::output::PrinterDef> stored() {
    zux::os::setRoot(root_.str());
    zux::os::registry::setRoot(registry());
    zux::session::INITDEFPRMS();
    zux::session::INITVALPRMS("");
    std::vector<zux::output::PrinterDef> list;
    Value v = zux::session::GETPARVAL("PRINTERS");
    if (v.isArray())
      for (const Value& d : v.array()->items) list.push_back(zux::output::definitionFrom(d));
    zux::os::registry::setRoot("");
    zux::os::setRoot("");
    return list;
  }
  std::string pdfText(const std::string& upperName) {
    std::string file = findNoCase(upperName);
    return file.empty() ? std::string() : zux::testing::capture("pdftotext -layout '" + file + "' - 2>/dev/null");
  }
};

}  // namespace

TEST_F(PrinterSetupInZux, TheTestFormAndAPdfEmulatorAddedWithItsTestPage) {
  ASSERT_FALSE(startUpMissing()) << errors();
  // A print server without queues: the emulator is all there is to add.
  zux::testing::PrivateCups cups;
  ASSERT_TRUE(cups.ready()) << "cupsd did not start";
  // "A Administracja", "2 Parametry drukarki"; "Test formularza" on the demo's
  // virtual printer into FORM.TXT; "Dopisz", the emulator, its identifier;
  // "Domyślna w Win TAVO"; "Test raportu" into TEST.pdf; "Zapisz".
  EXPECT_EQ(run("ADMIN{Enter}A2{Down*7}{Enter}{Ctrl+Y}FORM.TXT{Enter}{Down*2}{Enter}{Enter}TEST{Enter}{Down}{Space}"
                "{Down*5}{Enter}{Ctrl+Y}TEST.pdf{Enter}{Down*5}{Enter}"),
            0)
      << errors();
  const std::string form = findNoCase("FORM.TXT");
  EXPECT_NE(readFile(form).find("FORMULARZ TESTOWY"), std::string::npos) << dump();
  const std::string page = pdfText("TEST.PDF");
  EXPECT_NE(page.find(utf8("001) Początek testu"_cp)), std::string::npos) << dump();
  EXPECT_NE(page.find("Koniec testu"), std::string::npos) << page;
  std::vector<zux::output::PrinterDef> list = stored();
  ASSERT_EQ(list.size(), 2u) << dump();
  EXPECT_EQ(list[0].name, "Drukarka wirtualna");
  EXPECT_FALSE(list[0].isDefault);
  EXPECT_EQ(list[1].device, "Emulator drukarki PDF-TEST");
  EXPECT_EQ(list[1].type, zux::output::PRN_PDF);
  EXPECT_TRUE(list[1].isDefault);

  // The next start: the same printers, the emulator chosen as the default.
  EXPECT_EQ(run("ADMIN{Enter}A2"), 0) << errors();
  EXPECT_TRUE(shows("Drukarka: [Emulator drukarki PDF-TEST]")) << dump();
  EXPECT_EQ(stored().size(), 2u);
}
