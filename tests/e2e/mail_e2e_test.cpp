// Sending a print file by e-mail in zux, headless by keys on the demo
// installation: the administrator's mail settings pointed at a local SMTP sink
// (STARTTLS under a test CA, AUTH LOGIN), Alt+S in the main menu, the file
// picked from the folder of files to send, a recipient, OK; the sink holds the
// message with the file, the file is gone, and no file of the installation,
// output or screen holds the password.
#include "session/iniFile.hpp"
#include "session/settings.hpp"
#include "support/https_server.hpp"
#include "support/smtp_sink.hpp"
#include "zux_fixture.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class MailInZux : public Zux {};

TEST_F(MailInZux, SettingsThenAltSSendsAPrintFile) {
  const std::string password = "Tajne!Haslo23";
  zux::testing::HttpsServer certs(root_.path() / "certs");
  zux::testing::SmtpSink sink(root_.path() / "sink", root_.path() / "certs", true, password);
  ASSERT_TRUE(sink.start());
  // The installation's CA file for the transfers: the test CA.
  zux::os::setRoot(root_.str());
  zux::session::clearParams();
  {
    // Defined by the administrator as a named parameter of the installation.
    auto defs = zux::session::TIniFile::New(zux::session::installFile("WPARDEF.INI"));
    defs->WriteString("CURLCAFILE", "POZIOM", "S");
    defs->WriteString("CURLCAFILE", "TYP_DANYCH", "C");
    ASSERT_TRUE(defs->UpdateFile());
  }
  ASSERT_TRUE(zux::session::INITDEFPRMS());
  ASSERT_TRUE(zux::session::UPDATEVALPRM("CURLCAFILE", "", zux::eval::Value(certs.ca())));
  zux::session::clearParams();
  zux::os::setRoot("");
  fs::create_directories(root_.path() / "WYSYLKA");
  const fs::path print = root_.path() / "WYSYLKA" / "RAPORT.PRN";
  std::ofstream(print, std::ios::binary) << "Zestawienie obrotow\r\n\f\r\n";

  const std::string settings = "ADMIN{Enter}AS{Space}{Down}localhost{Enter}{Enter}" + password +
                               "{Enter}{Down}jan@example.pl{Enter}{Down}{Space}{Down}{Ctrl+Y}" +
                               std::to_string(sink.port()) + "{Enter}\\WYSYLKA{Enter}{PgDn}";
  const std::string send = "{Esc}{Alt+S}{Enter}{Space}{Enter}anna@example.pl{PgDn}";
  EXPECT_EQ(run(settings + send), 0) << errors();
  EXPECT_TRUE(shows("Poczta została wysłana."_cp)) << dump();

  auto messages = sink.messages();
  ASSERT_EQ(messages.size(), 1u) << sink.commands();
  std::string eml = zux::testing::SmtpSink::read(messages[0]);
  EXPECT_NE(eml.find("filename=\"RAPORT.PRN\""), std::string::npos) << eml;
  EXPECT_NE(eml.find("WmVzdGF3aWVuaWUgb2Jyb3Rvdw0KDA0K"), std::string::npos) << eml;  // the file in base64
  std::string rcpt = zux::testing::SmtpSink::read(fs::path(messages[0]).replace_extension(".rcpt"));
  EXPECT_EQ(rcpt, "<jan@example.pl>\n<anna@example.pl>\n<jan@example.pl>\n");
  EXPECT_NE(sink.commands().find("AUTH ok tls"), std::string::npos) << sink.commands();
  EXPECT_FALSE(fs::exists(print));

  // No clear password, nor its base64, anywhere the program wrote.
  for (auto it = fs::recursive_directory_iterator(root_.path()); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && (it->path().filename() == "sink" || it->path().filename() == "certs")) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->path().filename() == "keys.txt") continue;
    std::string bytes = readFile(it->path());
    for (const std::string& s : {password, std::string("VGFqbmUhSGFzbG8yMw==")})
      EXPECT_EQ(bytes.find(s), std::string::npos) << it->path();
  }
  std::string ini = readFile(root_.path() / "RV" / "INSTAL" / "WPARVAL.INI");
  EXPECT_NE(ini.find("[UZYTK_ADMIN]"), std::string::npos) << ini;
}

}  // namespace
