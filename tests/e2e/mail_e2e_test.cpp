// Sending a print file by e-mail in zux, headless by keys on the demo
// installation: the administrator's mail settings pointed at a local SMTP sink
// (STARTTLS under a test CA, AUTH LOGIN), Alt+S in the main menu, the file
// picked from the folder of files to send, a recipient, OK; the sink holds the
// message with the file, the file is gone, the password is kept in the user's
// own file and no file others may read holds it, nor anything it comes back from.
#include "netclients/mail.hpp"
#include "session/iniFile.hpp"
#include "session/settings.hpp"
#include "support/https_server.hpp"
#include "support/smtp_sink.hpp"
#include "zux_fixture.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

class MailInZux : public Zux {
 protected:
  void SetUp() override {
    Zux::SetUp();
    certs = std::make_unique<zux::testing::HttpsServer>(root_.path() / "certs");
    sink = std::make_unique<zux::testing::SmtpSink>(root_.path() / "sink", root_.path() / "certs", true, kPassword);
    ASSERT_TRUE(sink->start());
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
    ASSERT_TRUE(zux::session::UPDATEVALPRM("CURLCAFILE", "", zux::eval::Value(certs->ca())));
    zux::session::clearParams();
    zux::os::setRoot("");
    fs::create_directories(root_.path() / "WYSYLKA");
  }
  void TearDown() override {
    sink.reset();
    certs.reset();
  }

  fs::path printFile() {
    const fs::path print = root_.path() / "WYSYLKA" / "RAPORT.PRN";
    std::ofstream(print, std::ios::binary) << "Zestawienie obrotow\r\n\f\r\n";
    return print;
  }
  // Alt+S in the main menu: the print file picked, a recipient, OK.
  static constexpr const char* kSend = "{Alt+S}{Enter}{Space}{Enter}anna@example.pl{PgDn}";

  // The user's secret file of the mail password: the password alone, readable
  // by its owner only, in a folder of his own.
  void expectPasswordKeptPrivately() {
    const fs::path file = root_.path() / "secrets" / "MAIL_ADMIN";
    EXPECT_EQ(readFile(file), kPassword);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  // No file that others may read holds the password, its base64 (the login's
  // form) or its scrambled form, anywhere the program wrote.
  void expectNoPasswordReadableByOthers() {
    const std::string scrambled = zux::netclients::scramblePassword(kPassword);
    ASSERT_FALSE(scrambled.empty());
    for (auto it = fs::recursive_directory_iterator(root_.path()); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && (it->path().filename() == "sink" || it->path().filename() == "certs")) {
        it.disable_recursion_pending();
        continue;
      }
      if (!it->is_regular_file() || it->path().filename() == "keys.txt") continue;
      if ((it->status().permissions() & (fs::perms::group_read | fs::perms::others_read)) == fs::perms::none) continue;
      std::string bytes = readFile(it->path());
      for (const std::string& s : {std::string(kPassword), std::string("VGFqbmUhSGFzbG8yMw=="), scrambled.substr(1)})
        EXPECT_EQ(bytes.find(s), std::string::npos) << it->path();
    }
  }
  // One message sent to the sink since `before`, with the file, after a TLS login.
  void expectSent(std::size_t before) {
    auto messages = sink->messages();
    ASSERT_EQ(messages.size(), before + 1) << sink->commands();
    std::string eml = zux::testing::SmtpSink::read(messages.back());
    EXPECT_NE(eml.find("filename=\"RAPORT.PRN\""), std::string::npos) << eml;
    EXPECT_NE(eml.find("WmVzdGF3aWVuaWUgb2Jyb3Rvdw0KDA0K"), std::string::npos) << eml;  // the file in base64
    std::string rcpt = zux::testing::SmtpSink::read(fs::path(messages.back()).replace_extension(".rcpt"));
    EXPECT_EQ(rcpt, "<jan@example.pl>\n<anna@example.pl>\n<jan@example.pl>\n");
    // Each message after a login over TLS.
    std::string commands = sink->commands();
    std::size_t logins = 0;
    for (std::size_t at = commands.find("AUTH ok tls"); at != std::string::npos; at = commands.find("AUTH ok tls", at + 1))
      ++logins;
    EXPECT_EQ(logins, before + 1) << commands;
  }

  static constexpr const char* kPassword = "Tajne!Haslo23";
  std::unique_ptr<zux::testing::HttpsServer> certs;
  std::unique_ptr<zux::testing::SmtpSink> sink;
};

TEST_F(MailInZux, SettingsThenAltSSendsAPrintFile) {
  const fs::path print = printFile();
  const std::string settings = "ADMIN{Enter}AS{Space}{Down}localhost{Enter}{Enter}" + std::string(kPassword) +
                               "{Enter}{Down}jan@example.pl{Enter}{Down}{Space}{Down}{Ctrl+Y}" +
                               std::to_string(sink->port()) + "{Enter}\\WYSYLKA{Enter}{PgDn}";
  EXPECT_EQ(run(settings + "{Esc}" + kSend), 0) << errors();
  EXPECT_TRUE(shows("Poczta została wysłana."_cp)) << dump();
  expectSent(0);
  EXPECT_FALSE(fs::exists(print));
  expectPasswordKeptPrivately();
  expectNoPasswordReadableByOthers();
  std::string ini = readFile(root_.path() / "RV" / "INSTAL" / "WPARVAL.INI");
  EXPECT_NE(ini.find("[UZYTK_ADMIN]"), std::string::npos) << ini;

  // The next start reads the password from the user's file.
  printFile();
  EXPECT_EQ(run(std::string("ADMIN{Enter}") + kSend), 0) << errors();
  EXPECT_TRUE(shows("Poczta została wysłana."_cp)) << dump();
  expectSent(1);
}

// A machine without a usable libcurl: the program starts all the same (it is
// loaded at the first transfer only), and the mail tells the user in Polish why
// it cannot go; the file stays to be sent. With libcurl back, it goes.
TEST_F(MailInZux, WithoutLibcurlTheProgramStartsAndTheMailSaysWhy) {
  const fs::path print = printFile();
  const std::string settings = "ADMIN{Enter}AS{Space}{Down}localhost{Enter}{Enter}" + std::string(kPassword) +
                               "{Enter}{Down}jan@example.pl{Enter}{Down}{Space}{Down}{Ctrl+Y}" +
                               std::to_string(sink->port()) + "{Enter}\\WYSYLKA{Enter}{PgDn}";
  // Found by the loader before the system's, and no library.
  const fs::path noLib = root_.path() / "bez_libcurl";
  fs::create_directories(noLib);
  std::ofstream(noLib / "libcurl.so.4") << "";
  runEnv_ = "LD_LIBRARY_PATH='" + noLib.string() + "'";
  EXPECT_EQ(run(settings + "{Esc}" + kSend), 0) << errors();
  EXPECT_TRUE(shows("Brak biblioteki libcurl.so.4: połączenie z serwerem jest niemożliwe."_cp)) << dump();
  EXPECT_TRUE(fs::exists(print));
  EXPECT_TRUE(sink->messages().empty());
  EXPECT_NE(readFile(root_.path() / "praca" / "polaczenia.log").find("libcurl.so.4: file too short"), std::string::npos);

  runEnv_.clear();
  EXPECT_EQ(run(std::string("ADMIN{Enter}") + kSend), 0) << errors();
  EXPECT_TRUE(shows("Poczta została wysłana."_cp)) << dump();
  expectSent(0);
}

// Settings an older version stored, the password scrambled beside them in the
// shared values file: the mail still goes, and the next save of the settings
// moves the password into the user's own file.
TEST_F(MailInZux, APasswordStoredTheOldWayMovesAtTheNextSave) {
  zux::os::setRoot(root_.str());
  zux::session::clearParams();
  ASSERT_TRUE(zux::session::INITDEFPRMS());
  const std::string scrambled = zux::netclients::scramblePassword(kPassword);
  using zux::eval::Value;
  ASSERT_TRUE(zux::session::UPDATEVALPRM(
      "MAIL", "ADMIN",
      Value::array({Value(true), Value("localhost"), Value("jan@example.pl"), Value(scrambled), Value(false),
                    Value(sink->port()), Value("\\WYSYLKA"), Value(true), Value(true), Value("")})));
  zux::session::clearParams();
  zux::os::setRoot("");
  const fs::path values = root_.path() / "RV" / "INSTAL" / "WPARVAL.INI";
  ASSERT_NE(readFile(values).find(scrambled.substr(1)), std::string::npos);

  printFile();
  EXPECT_EQ(run(std::string("ADMIN{Enter}") + kSend), 0) << errors();
  EXPECT_TRUE(shows("Poczta została wysłana."_cp)) << dump();
  expectSent(0);

  // "Obsługa poczty", nothing changed, OK.
  EXPECT_EQ(run("ADMIN{Enter}AS{PgDn}"), 0) << errors();
  expectPasswordKeptPrivately();
  expectNoPasswordReadableByOthers();

  printFile();
  EXPECT_EQ(run(std::string("ADMIN{Enter}") + kSend), 0) << errors();
  EXPECT_TRUE(shows("Poczta została wysłana."_cp)) << dump();
  expectSent(1);
}

}  // namespace
