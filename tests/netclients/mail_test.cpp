// Sending files by e-mail against a local SMTP sink (STARTTLS under a test CA,
// AUTH LOGIN; a plain variant without STARTTLS): the settings stored and read,
// the password's scrambling, the settings and send dialogs with keys, the
// message as python3's email parser reads it, the recipients, the deletion of
// sent files and what the log of the dialogue may hold.
#include <gtest/gtest.h>

#include "netclients/mail.hpp"
#include "netclients/webclient.hpp"
#include "netclients_fixture.hpp"
#include "platform/console/keys.hpp"
#include "platform/os/secrets.hpp"
#include "session/login.hpp"
#include "session/mail.hpp"
#include "session/settings.hpp"
#include "support/https_server.hpp"
#include "support/run_command.hpp"
#include "support/smtp_sink.hpp"
#include "support/suite_tables.hpp"

using namespace zux::literals;
using namespace zux::netclients;
using zux::eval::Value;
namespace fs = std::filesystem;
namespace con = zux::console;

namespace {

// This is the password the sink is told to accept and the one useSink puts in the settings by
// default. Later checks search files and screens for it, so it has to be a text that would not
// turn up there by chance.
const char* const kPassword = "Tajne!Haslo23";

// The settings live in one list behind GETTAVOMAIL, which stores its argument and, called without
// one, returns what is stored; SetUp and TearDown both put the defaults back so that nothing
// passes from one test to the next. A test that sends calls startSink, then useSink, queues its
// keys and then enters TAVOSENDMAIL, which reads them.
class Mail : public zux::testing::SuiteTables<nettest::NetClientsTest> {
 protected:
  void SetUp() override {
    SuiteTables::SetUp();
    // This HTTPS server is not started in these tests. It supplies the CA file that CURLCAFILE
    // names, and startSink hands the sink the same certs folder, so the client can check the
    // sink's certificate.
    certs = std::make_unique<zux::testing::HttpsServer>(dir.path() / "certs");
    zux::session::INITVALPRMS("");
    zux::session::UPDATEVALPRM("CURLCAFILE", "", Value(certs->ca()));
    zux::session::UPDATEVALPRM("CURLTIMEOUT", "", Value(20));
    fs::create_directories(dir.path() / "DO_WYSYLKI");
    GETTAVOMAIL(defaultMailSettings());
    answerWith(con::K_ESC);
  }
  void TearDown() override {
    // The sink goes before certs because it was given the folder of certificates that certs set
    // up.
    sink.reset();
    certs.reset();
    GETTAVOMAIL(defaultMailSettings());
    SuiteTables::TearDown();
  }
  // Has to run before useSink, which reads the port from the sink. With starttls false the sink
  // offers no encryption, and the client is then expected to give up before the login.
  void startSink(bool starttls) {
    sink = std::make_unique<zux::testing::SmtpSink>(dir.path() / "sink", dir.path() / "certs", starttls, kPassword);
    ASSERT_TRUE(sink->start());
  }
  // Settings pointing at the sink.
  void useSink(bool copy = true, bool remove = true, bool log = true, const std::string& password = kPassword) {
    // The order is that of the MAIL_ positions: active, server, sender, password, log, port,
    // folder, delete after sending, copy to the sender, body. The password goes in scrambled, as
    // the settings hold it. In the body %n and %f1 are placeholders filled in at sending.
    GETTAVOMAIL(Value::array({Value(true), Value("localhost"), Value("jan@example.pl"), Value(scramblePassword(password)),
                              Value(log), Value(sink->port()), Value("\\DO_WYSYLKI"), Value(remove), Value(copy),
                              Value("Pozdrawiam, %n\r\n%f1, Łódź"_cp)}));
  }
  // Settings with the folder of files to send and no server.
  void useSinkless() {
    // The server is empty, so this list serves the file picker, which needs the folder setting and
    // no connection.
    GETTAVOMAIL(Value::array({Value(true), Value(""), Value("jan@example.pl"), Value(""), Value(false), Value(25),
                              Value("\\DO_WYSYLKI"), Value(true), Value(true), Value("")}));
  }
  // Binary mode keeps the bytes as given. The temporary stream closes at the end of its statement,
  // so the file is complete before its path is returned.
  std::string file(const std::string& name, const std::string& bytes) {
    fs::path p = dir.path() / "DO_WYSYLKI" / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  // The message read back by python3's email parser: one line per part, then the headers asked for.
  static std::string parsed(const fs::path& eml) {
    // Attachments are reduced to name and SHA-256, so binary content can be compared as one line
    // of text. Line breaks in the body become '|', which lets a test look for a body of several
    // lines with a single find.
    const char* script =
        "import email, email.header, sys, hashlib\n"
        "m = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
        "print('subject=' + str(email.header.make_header(email.header.decode_header(m['Subject']))))\n"
        "print('priority=' + m['X-Priority'])\n"
        "print('to=' + m['To'])\n"
        "for p in m.walk():\n"
        "    if p.is_multipart(): continue\n"
        "    name = p.get_filename()\n"
        "    data = p.get_payload(decode=True)\n"
        "    if name: print('file=%s %s' % (name, hashlib.sha256(data).hexdigest()))\n"
        "    else: print('body=' + data.decode(p.get_content_charset()).replace('\\r\\n', '|').replace('\\n', '|'))\n";
    std::ofstream(eml.parent_path() / "parse.py") << script;
    int rc = 0;
    std::string out = zux::testing::runCommand(
        "/usr/bin/python3 '" + (eml.parent_path() / "parse.py").string() + "' '" + eml.string() + "'", &rc);
    EXPECT_EQ(rc, 0) << out;
    return out;
  }
  // The digest is 256 bits, so 64 hexadecimal characters; sha256sum prints the file name after it,
  // which the cut drops. The helper file stays in place, so a caller gives a name that nothing
  // else uses.
  static std::string sha256(const std::string& bytes, const fs::path& where) {
    std::ofstream(where, std::ios::binary) << bytes;
    int rc = 0;
    std::string out = zux::testing::runCommand("sha256sum '" + where.string() + "'", &rc);
    return out.substr(0, 64);
  }
  std::unique_ptr<zux::testing::HttpsServer> certs;
  std::unique_ptr<zux::testing::SmtpSink> sink;
};

// The user's own file of the mail password, and whether only he can read it.
fs::path passwordFile(const char* ident) { return fs::path(zux::os::secretsFolder()) / (std::string("MAIL_") + ident); }
// The comparison is exact: one more bit for the group or for others fails it, and so does a
// missing owner bit. Expected are 0600 for the password file and 0700 for its folder.
bool ownerOnly(const fs::path& p, fs::perms mode) { return (fs::status(p).permissions() & fs::perms::all) == mode; }

// Writes a full set of settings, wipes the ones in memory and reads them back, to show which part
// comes from the shared file and which from the user's own.
TEST_F(Mail, SettingsStoredWithOneBreakAndThePasswordApart) {
  zux::session::UserRecord u = zux::session::currentUser();
  // The ident names both places checked below: the section of the shared file and the password
  // file MAIL_JAN.
  u.ident = "JAN";
  zux::session::setCurrentUser(u);
  const std::string scrambled = scramblePassword(kPassword);
  GETTAVOMAIL(Value::array({Value(true), Value("smtp.example.pl"), Value("jan@example.pl"), Value(scrambled),
                            Value(false), Value(587), Value("\\DO_WYSYLKI"), Value(false), Value(true),
                            Value("Dzień dobry\r\nPozdrawiam"_cp)}));
  ASSERT_TRUE(WRITEMAILPARAMS());
  std::string ini = zux::testing::readFile(zux::session::installFile("WPARVAL.INI"));
  // The body holds one CR LF pair. It is stored as a single 0x7F character, which keeps the value
  // on one line of the INI file, and it must read back as CR LF.
  EXPECT_EQ(std::count(ini.begin(), ini.end(), '\x7f'), 1) << ini;
  // Neither the password nor its scrambled form in the shared file: the password
  // is in the user's own, which only he reads.
  EXPECT_EQ(ini.find(kPassword), std::string::npos);
  // The first byte of a scrambled text is left out of the search, so the check still works if that
  // byte alone was written differently.
  EXPECT_EQ(ini.find(scrambled.substr(1)), std::string::npos) << ini;
  EXPECT_NE(ini.find("[UZYTK_JAN]"), std::string::npos) << ini;
  EXPECT_EQ(zux::testing::readFile(passwordFile("JAN")), kPassword);
  EXPECT_TRUE(ownerOnly(passwordFile("JAN"), fs::perms::owner_read | fs::perms::owner_write));
  EXPECT_TRUE(ownerOnly(passwordFile("JAN").parent_path(), fs::perms::owner_all));
  // Writing also takes the password out of the list in memory; from then on it is reached through
  // mailPassword.
  EXPECT_EQ(GETTAVOMAIL().array()->items[MAIL_PASSWORD].text(), "");
  // Without this reset the checks below would pass on what was still in memory, even if nothing
  // had been read.
  GETTAVOMAIL(defaultMailSettings());
  ASSERT_TRUE(READMAILPARAMS());
  Value back = GETTAVOMAIL();
  ASSERT_EQ(back.array()->items.size(), 10u);
  EXPECT_EQ(back.array()->items[MAIL_BODY].text(), "Dzień dobry\r\nPozdrawiam"_cp);
  EXPECT_EQ(back.array()->items[MAIL_PORT].number(), 587);
  EXPECT_EQ(back.array()->items[MAIL_PASSWORD].text(), "");
  EXPECT_EQ(mailPassword(), kPassword);
  // Another user of the suite has a file of his own.
  u.ident = "ANNA";
  zux::session::setCurrentUser(u);
  // The password is looked up for the current user: one without a file gets an empty text, not the
  // password read just before for the other.
  EXPECT_EQ(mailPassword(), "");
  u.ident = "JAN";
  zux::session::setCurrentUser(u);
  // A stored list shorter than ours keeps the defaults beyond it.
  zux::session::UPDATEVALPRM("MAIL", "JAN", Value::array({Value(true), Value("serwer")}));
  // The two stored items replace the first two; the rest come from the defaults, not from the list
  // in memory. That list still held port 587 and no deletion, so 25 and true below prove it.
  READMAILPARAMS();
  back = GETTAVOMAIL();
  EXPECT_EQ(back.array()->items[MAIL_SERVER].text(), "serwer");
  EXPECT_EQ(back.array()->items[MAIL_PORT].number(), 25);
  EXPECT_TRUE(back.array()->items[MAIL_DELETE].logical());
}

// The type letter keeps values of different types apart, so the text 587 gives C:587 and the
// number 587 gives N:587. Numbers lose their fraction, and whatever is not text, number or logical
// becomes U.
std::string shown(const Value& v) {
  if (v.isText()) return "C:" + v.text();
  if (v.isNumber()) return "N:" + std::to_string(static_cast<long>(v.number()));
  if (v.isLogical()) return v.logical() ? "L:T" : "L:F";
  return "U";
}

TEST_F(Mail, PasswordScramblingAndSetters) {
  for (const std::string& plain : {std::string("abc"), std::string(kPassword), "łódź-1"_cp, std::string(20, 'x')}) {
    std::string s = scramblePassword(plain);
    ASSERT_FALSE(s.empty());
    // The cast matters: char may be signed, and a byte of 128 or more would then compare as
    // negative.
    EXPECT_GE(static_cast<unsigned char>(s[0]), 128) << plain;
    EXPECT_EQ(s.find(plain), std::string::npos);
    EXPECT_EQ(unscramblePassword(s), plain);
  }
  // By name: the same operation both ways.
  Value s = call("CODEPASSWD", {Value(kPassword)});
  EXPECT_GE(static_cast<unsigned char>(s.text()[0]), 128);
  EXPECT_EQ(call("CODEPASSWD", {s}).text(), kPassword);
  // An empty password stays empty and gets no leading byte, so "no password" can still be told
  // from a scrambled one.
  EXPECT_EQ(call("CODEPASSWD", {Value("")}).text(), "");
  // The key is the installation's: another key, another scrambled text.
  zux::session::SETPARVAL("MAILKEY", Value("inny klucz"));
  EXPECT_NE(scramblePassword(kPassword), s.text());
  zux::session::SETPARVAL("MAILKEY", Value(""));

  struct Case {
    const char* setter;
    Value given;
    std::size_t pos;
    Value after;
  };
  // The rows share one list of settings and run in order. A value of the wrong type is refused and
  // the old one stays: the text 587 leaves the port at 25, the number 587 then changes it, and a
  // number given for the active flag or the folder changes nothing.
  const Case cases[] = {{"SETPORT", Value("587"), MAIL_PORT, Value(25)},
                        {"SETPORT", Value(587), MAIL_PORT, Value(587)},
                        {"SETMAILACTIVE", Value(1), MAIL_ACTIVE, Value(false)},
                        {"SETMAILACTIVE", Value(true), MAIL_ACTIVE, Value(true)},
                        {"SETSERVEROUT", Value("smtp.x.pl"), MAIL_SERVER, Value("smtp.x.pl")},
                        {"SETOUT", Value(5), MAIL_FOLDER, Value("")}};
  for (const Case& c : cases) {
    // Read before the call because a setter returns the previous value, also when it refuses the
    // new one.
    Value before = GETTAVOMAIL().array()->items[c.pos];
    Value previous = call(c.setter, {c.given});
    EXPECT_EQ(shown(previous), shown(before)) << c.setter;
    EXPECT_EQ(shown(GETTAVOMAIL().array()->items[c.pos]), shown(c.after)) << c.setter;
  }
  EXPECT_EQ(call("SETSENDTO", {Value("a@b.pl")}).text(), "");
  // The number is refused, so this call leaves the address alone and returns what the call before
  // it stored.
  EXPECT_EQ(call("SETSENDTO", {Value(1)}).text(), "a@b.pl");
}

TEST_F(Mail, AnAddressWithoutADesktopIsShown) {
  // The value is copied, since the pointer from getenv need not stay valid once the environment
  // changes.
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  call("OPENMAIL", {Value("biuro@example.pl")});
  EXPECT_TRUE(saw("mailto: biuro@example.pl"));
  seen.clear();
  // An empty address opens nothing and shows nothing, hence the empty list of screens.
  call("OPENWWW", {Value("")});
  EXPECT_TRUE(seen.empty());
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
}

TEST_F(Mail, FilesPickedByFilterFromAnotherFolder) {
  useSinkless();
  file("a.prn", "1");
  fs::create_directories(dir.path() / "INNE");
  // Four files for a filter that should take two: b.prn and e.PRN. The second shows that the case
  // of the extension does not matter. The a.prn in the sending folder must not appear, as another
  // folder was chosen.
  for (const char* name : {"b.prn", "c.txt", "d.pdf", "e.PRN"}) std::ofstream(dir.path() / "INNE" / name) << name;
  // Kept to prove that browsing another folder leaves the program's current folder as it was.
  const fs::path before = fs::current_path();
  // "Inny folder...", the folder typed, then "Wydruki": both print files marked.
  keys("{Down*4}{Enter}{Ctrl+Y}\\INNE{PgDn}{Down}{Enter}{Space}{Down}{Space}{Enter}");
  std::vector<std::string> picked = GETFILETOSEND();
  ASSERT_EQ(picked.size(), 2u) << (seen.empty() ? "" : seen.back());
  EXPECT_EQ(fs::path(picked[0]).filename(), "b.prn");
  EXPECT_EQ(fs::path(picked[1]).filename(), "e.PRN");
  EXPECT_TRUE(fs::exists(picked[0]));
  EXPECT_EQ(fs::current_path(), before);
  // The folder of files to send, "Pliki PDF": nothing there; Esc gives nothing.
  keys("{Down*3}{Enter}");
  // The sending folder holds just a.prn, so the PDF filter has nothing to offer: the user is told,
  // and the result is an empty list.
  EXPECT_TRUE(GETFILETOSEND().empty());
  EXPECT_TRUE(saw("Brak plików w folderze "_cp));
}

TEST_F(Mail, RecipientsAndTheSendersCopy) {
  struct Case {
    const char* typed;
    bool copy;
    std::vector<std::string> list;
  };
  // The sender's copy goes at the end and is added only when there is someone else to write to:
  // separators or an empty text give an empty list even with the copy on. A trailing semicolon
  // makes no empty recipient.
  const Case cases[] = {{"a@x.pl;b@y.pl", true, {"a@x.pl", "b@y.pl", "jan@example.pl"}},
                        {"a@x.pl;b@y.pl;", false, {"a@x.pl", "b@y.pl"}},
                        {" ; ", true, {}},
                        {"", true, {}}};
  for (const Case& c : cases) EXPECT_EQ(recipientList(c.typed, "jan@example.pl", c.copy), c.list) << c.typed;
}

TEST_F(Mail, SettingsDialogByKeys) {
  zux::session::UserRecord u = zux::session::currentUser();
  u.ident = "JAN";
  zux::session::setCurrentUser(u);
  int altS = 0;
  // setKey returns the handler it replaces, which the test puts back at the end. The dialog must
  // keep this hot key from firing while it is open and have it in place again afterwards.
  Value before = con::setKey(con::K_ALT_S, Value(zux::eval::makeBlock([&](zux::eval::Args&) {
                               ++altS;
                               return Value();
                             })));
  // Active, server, the password through "Hasło", the sender, the log on, the
  // folder, the template; Alt+S inside does nothing; PgDn writes.
  keys("{Space}{Down}smtp.example.pl{Enter}{Enter}" + std::string(kPassword) +
       "{Enter}{Down}jan@example.pl{Enter}{Down}{Space}{Down}{Down}\\DO_WYSYLKI{Enter}{Alt+S}{PgDn}");
  EXPECT_TRUE(TAVOPARSMAIL());
  EXPECT_EQ(altS, 0);
  EXPECT_TRUE(con::hasKey(con::K_ALT_S));
  Value s = GETTAVOMAIL();
  EXPECT_TRUE(s.array()->items[MAIL_ACTIVE].logical());
  EXPECT_EQ(s.array()->items[MAIL_SERVER].text(), "smtp.example.pl");
  EXPECT_EQ(s.array()->items[MAIL_SENDER].text(), "jan@example.pl");
  // The typed password is not kept in the settings list; it goes to the user's own file and is
  // read through mailPassword.
  EXPECT_EQ(s.array()->items[MAIL_PASSWORD].text(), "");
  EXPECT_EQ(mailPassword(), kPassword);
  EXPECT_EQ(zux::testing::readFile(passwordFile("JAN")), kPassword);
  EXPECT_TRUE(s.array()->items[MAIL_LOG].logical());
  EXPECT_EQ(s.array()->items[MAIL_FOLDER].text(), "\\DO_WYSYLKI");
  std::string ini = zux::testing::readFile(zux::session::installFile("WPARVAL.INI"));
  EXPECT_EQ(ini.find(kPassword), std::string::npos);
  EXPECT_EQ(ini.find(scramblePassword(kPassword).substr(1)), std::string::npos);
  for (const std::string& shot : seen) EXPECT_EQ(shot.find(kPassword), std::string::npos);

  // "Hasło" left empty: no password, no file.
  keys("{Down}{Enter}{Enter}{Enter}{Down}{PgDn}");
  EXPECT_TRUE(TAVOPARSMAIL()) << (seen.empty() ? "" : seen.back());
  // Clearing the password removes the file instead of leaving an empty one behind.
  EXPECT_EQ(mailPassword(), "");
  EXPECT_FALSE(fs::exists(passwordFile("JAN")));
  s = GETTAVOMAIL();

  // A port of 0 kept from before is stored as 25 (while mail is active the
  // field must hold a port).
  std::vector<Value> items = s.array()->items;
  items[MAIL_PORT] = Value(0);
  items[MAIL_ACTIVE] = Value(false);
  GETTAVOMAIL(Value::array(items));
  keys("{PgDn}");
  EXPECT_TRUE(TAVOPARSMAIL());
  EXPECT_EQ(GETTAVOMAIL().array()->items[MAIL_PORT].number(), 25);
  // The block refers to the local counter altS, so it has to go before the test returns.
  con::setKey(con::K_ALT_S, before);
}

TEST_F(Mail, SentThroughStartTlsWithTheFilesWholeAndDeletedOnlyFromTheFolder) {
  startSink(true);
  useSink();
  std::string payload;
  // Since 131 is odd, each run of 256 bytes holds all 256 values: 0, 131, 6, 137 and so on. That
  // brings in zeros, lone CR and LF and bytes above 127, which a wrong transfer encoding would
  // damage.
  for (int i = 0; i < 300000; ++i) payload += static_cast<char>((i * 131) % 256);
  const std::string report = file("raport.prn", payload);
  const std::string outside = (dir.path() / "moj.txt").string();
  std::ofstream(outside) << "plik spoza folderu\r\n";
  int altS = 0;
  con::setKey(con::K_ALT_S, Value(zux::eval::makeBlock([&](zux::eval::Args&) {
                ++altS;
                return Value();
              })));
  keys("{Alt+S}{Down*5}{Space}{PgDn}");  // "Wysoka", then OK
  ASSERT_TRUE(TAVOSENDMAIL(Value("anna@example.pl;piotr@example.pl;"), Value("Wydruk za maj - Żółć"_cp),
                           Value::array({Value(report), Value(outside)})))
      << (seen.empty() ? "" : seen.back());
  EXPECT_EQ(altS, 0);
  EXPECT_TRUE(saw("Poczta została wysłana."_cp));
  auto messages = sink->messages();
  ASSERT_EQ(messages.size(), 1u);
  std::string rcpt = zux::testing::SmtpSink::read(fs::path(messages[0]).replace_extension(".rcpt"));
  // One message goes to all the recipients. The sender stands at the head of the file and again at
  // its end, where recipientList puts his copy.
  EXPECT_EQ(rcpt, "<jan@example.pl>\n<anna@example.pl>\n<piotr@example.pl>\n<jan@example.pl>\n");
  std::string p = parsed(messages[0]);
  EXPECT_NE(p.find(zux::text::toUtf8("subject=Wydruk za maj - Żółć"_cp)), std::string::npos) << p;
  EXPECT_NE(p.find("priority=1"), std::string::npos) << p;
  // The line break in the searched text shows that the header ends after the second address, so
  // the sender's copy does not appear in To.
  EXPECT_NE(p.find("to=anna@example.pl, piotr@example.pl\n"), std::string::npos) << p;
  // %n became the user's name and %f1 the company's, and the CR LF between them shows here as '|'.
  EXPECT_NE(p.find(zux::text::toUtf8("body=Pozdrawiam, Jan Kowalski|Firma Testowa, Łódź"_cp)), std::string::npos) << p;
  EXPECT_NE(p.find("file=raport.prn " + sha256(payload, dir.path() / "x.bin")), std::string::npos) << p;
  EXPECT_NE(p.find("file=moj.txt " + sha256("plik spoza folderu\r\n", dir.path() / "y.bin")), std::string::npos) << p;
  // TLS before the login; the file of the folder deleted, the other kept.
  std::string commands = sink->commands();
  EXPECT_NE(commands.find("STARTTLS"), std::string::npos);
  EXPECT_NE(commands.find("AUTH ok tls"), std::string::npos) << commands;
  // Deletion is on, but it covers just the files of the sending folder; a file attached from
  // elsewhere stays.
  EXPECT_FALSE(fs::exists(report));
  EXPECT_TRUE(fs::exists(outside));
  // The log of the dialogue, the screens and the files hold no login.
  std::string log = zux::testing::readFile(dir.path() / kMailLog);
  EXPECT_NE(log.find("RCPT TO:<anna@example.pl>"), std::string::npos) << log;
  EXPECT_NE(log.find("AUTH ***"), std::string::npos) << log;
  const std::string b64 = "VGLmfyKvYZPmvH0gYi==";  // base64 of the password
  for (auto it = fs::recursive_directory_iterator(dir.path()); it != fs::recursive_directory_iterator(); ++it) {
    // The sink's folder is skipped, as the server does receive the login, and the certificates'
    // folder with it. Turning off the recursion must come before the loop's increment, which would
    // otherwise descend into the folder.
    if (it->is_directory() && (it->path().filename() == "sink" || it->path().filename() == "certs")) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    std::string bytes = zux::testing::readFile(it->path());
    // The third text is the first 16 characters of the base64 form. They encode the password's
    // first 12 bytes of 13, so they would be found even if the last byte had been encoded together
    // with something after it.
    for (const std::string& secret : {std::string(kPassword), b64, std::string("VGQmtaBoLFWwhE7i")})
      EXPECT_EQ(bytes.find(secret), std::string::npos) << it->path();
  }
  for (const std::string& shot : seen) EXPECT_EQ(shot.find(kPassword), std::string::npos);
}

TEST_F(Mail, RecipientsPickedFromTheCustomers) {
  zux::session::Descriptor d = zux::session::currentDescriptor();
  d.set = 1;
  d.group = "FIRMA";
  zux::session::SETDRVRNEW(d);
  zux::xbase::Workspace::create(folder() + "/KLIENCI.DBF",
                                {{"KLIENT", 'C', 15, 0},
                                 {"NUMER_K", 'C', 13, 0},
                                 {"NRRACHBANK", 'C', 80, 0},
                                 {"KONTO", 'C', 80, 0},
                                 {"NAZWA1", 'C', 45, 0},
                                 {"NAZWA2", 'C', 45, 0},
                                 {"NAZWA3", 'C', 45, 0},
                                 {"EMAIL", 'C', 50, 0}});
  {
    zux::xbase::Area& a = zux::xbase::workspace().use(folder() + "/KLIENCI.DBF");
    // The middle customer has no address. He is marked in the dialog like the others but must not
    // leave an empty recipient.
    const char* rows[][3] = {{"K1", "Alfa", "a@k1.pl"}, {"K2", "Beta", ""}, {"K3", "Gamma", "c@k3.pl"}};
    for (const auto& r : rows) {
      ASSERT_TRUE(a.append());
      a.put("KLIENT", Value(r[0]));
      a.put("NAZWA1", Value(r[1]));
      a.put("EMAIL", Value(r[2]));
    }
    a.commit();
    zux::xbase::workspace().close(a.number());
  }
  startSink(true);
  useSink();
  // "Wybór": every customer marked; the one without an address adds nothing.
  keys("{Down}{Enter}{Space}{Down}{Space}{Down}{Space}{Enter}{Up}{PgDn}");
  // The files may be given as a single text as well as an array. The recipient typed before stays
  // first, and the picked ones follow in table order.
  ASSERT_TRUE(TAVOSENDMAIL(Value("stary@x.pl"), Value("x"), Value(file("a.prn", "abc"))))
      << (seen.empty() ? "" : seen.back());
  auto messages = sink->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(zux::testing::SmtpSink::read(fs::path(messages[0]).replace_extension(".rcpt")),
            "<jan@example.pl>\n<stary@x.pl>\n<a@k1.pl>\n<c@k3.pl>\n<jan@example.pl>\n");
}

TEST_F(Mail, WhatStopsTheMail) {
  startSink(false);
  const std::string report = file("a.prn", "abc");
  struct Case {
    const char* name;
    std::function<void()> prepare;
    Value files;
    const char* keys;
    std::string said;
  };
  // The rows run in order against the same server. "file gone" has to be last, because it removes
  // the report the other rows attach. "plain server" stands twice since a row checks one message
  // and two are shown.
  const Case cases[] = {
      {"no settings", [] { GETTAVOMAIL(Value::array({Value(true)})); }, Value(report), "", "Brak parametrów poczty."_cp},
      {"mail off", [] { SETMAILACTIVE(Value(false)); }, Value(report), "", "Obsługa poczty nieaktywna."_cp},
      {"no files", [] {}, Value(), "{Esc}", "Nie wybrano plików do wysłania."_cp},
      {"cancelled", [] {}, Value(report), "{Esc}", "Rezygnacja z wysłania poczty."_cp},
      // A server that offers no STARTTLS never sees the login; the user is told
      // in Polish why (libcurl's own text goes to the log).
      {"plain server", [] {}, Value(report), "{PgDn}", "Serwer localhost odmówił połączenia szyfrowanego (TLS)."_cp},
      {"plain server", [] {}, Value(report), "{PgDn}", "Wystąpił błąd podczas wysyłania poczty."_cp},
      {"file gone", [&] { fs::remove(report); }, Value(report), "{PgDn}", "Wystąpił błąd podczas wysyłania poczty."_cp},
  };
  for (const Case& c : cases) {
    // Each row starts from full settings, because prepare may have replaced the list or switched
    // mail off in the row before.
    useSink();
    c.prepare();
    seen.clear();
    keys(c.keys);
    EXPECT_FALSE(TAVOSENDMAIL(Value("anna@example.pl"), Value("x"), c.files)) << c.name;
    EXPECT_TRUE(saw(c.said)) << c.name << (seen.empty() ? "" : seen.back());
    EXPECT_FALSE(saw("SSL")) << c.name << (seen.empty() ? "" : seen.back());
  }
  EXPECT_NE(zux::testing::readFile(dir.path() / kTransferLog).find("Requested SSL level failed"), std::string::npos);
  // Recipients of nothing but separators.
  useSink();
  seen.clear();
  keys("{PgDn}");
  // The copy to the sender is on, yet it does not count as a recipient: nothing is sent and the
  // file stays in its folder.
  EXPECT_FALSE(TAVOSENDMAIL(Value(" ; ;"), Value("x"), Value(file("b.prn", "abc"))));
  EXPECT_TRUE(saw("Brak adresata poczty."_cp));
  EXPECT_TRUE(fs::exists(dir.path() / "DO_WYSYLKI" / "b.prn"));
  EXPECT_TRUE(sink->messages().empty());
  EXPECT_EQ(sink->commands().find("AUTH"), std::string::npos) << sink->commands();
}

// A password that cannot be kept where only the user reads it is not stored at
// all: the settings are not written and the user is told.
TEST_F(Mail, APasswordThatCannotBeKeptPrivatelyIsNotStored) {
  zux::session::UserRecord u = zux::session::currentUser();
  u.ident = "JAN";
  zux::session::setCurrentUser(u);
  fs::create_directories(fs::path(zux::os::secretsFolder()).parent_path());
  // An ordinary file now stands where the secrets folder should be, so the folder cannot be made
  // and the password cannot be written.
  std::ofstream(zux::os::secretsFolder()) << "nie folder";
  GETTAVOMAIL(Value::array({Value(true), Value("smtp.example.pl"), Value("jan@example.pl"), Value(scramblePassword(kPassword)),
                            Value(false), Value(587), Value("\\DO_WYSYLKI"), Value(false), Value(true), Value("")}));
  EXPECT_FALSE(WRITEMAILPARAMS());
  EXPECT_TRUE(saw("Nie można zapisać hasła poczty w pliku "_cp));
  // The server name is absent as well: the failure stops the whole write, not just the password.
  EXPECT_EQ(zux::testing::readFile(zux::session::installFile("WPARVAL.INI")).find("smtp.example.pl"), std::string::npos);
  // Still at hand for this session.
  EXPECT_EQ(mailPassword(), kPassword);
  fs::remove(zux::os::secretsFolder());
}

TEST_F(Mail, RefusedPasswordIsAFailure) {
  startSink(true);
  // The sink expects kPassword, so this login fails after STARTTLS has succeeded. Deletion is on,
  // which makes the check for the file meaningful: a failed sending must not delete it.
  useSink(true, true, false, "zle-haslo");
  const std::string report = file("a.prn", "abc");
  keys("{PgDn}");
  EXPECT_FALSE(TAVOSENDMAIL(Value("anna@example.pl"), Value("x"), Value(report)));
  EXPECT_TRUE(saw("Serwer localhost nie przyjął loginu lub hasła."_cp));
  EXPECT_TRUE(saw("Wystąpił błąd podczas wysyłania poczty."_cp));
  EXPECT_FALSE(saw("Login denied"));
  EXPECT_TRUE(fs::exists(report));
  EXPECT_TRUE(sink->messages().empty());
}

}  // namespace
