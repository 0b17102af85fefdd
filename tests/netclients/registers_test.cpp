// The public-register and shop clients by their names against local servers
// (never the internet): the HTTPS test server answering as each service (the
// company register with its session), an FTP responder; the requests' headers,
// bodies (well-formed whatever a value holds) and traces, the answers read, the
// error paths, and no key, token or session identifier in any file written.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "data/utils.hpp"
#include "netclients/libxml2_loader.hpp"
#include "netclients/registers.hpp"
#include "netclients_fixture.hpp"
#include "output/dodpar.hpp"
#include "output/form_fixture.hpp"
#include "platform/eval/format.hpp"
#include "session/settings.hpp"
#include "support/ftp_server.hpp"
#include "support/https_server.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
using namespace zux::netclients;
using zux::eval::Value;
namespace fs = std::filesystem;

namespace {

// A test describes the answers with handler or answer, starts the server, aims a service's setting
// at it with point, and calls the client by name. Afterwards it reads the bodies and headers the
// server kept. The folder srv belongs to the server and is left out of the search for secrets,
// since it holds the requests as they arrived.
class RegisterClients : public nettest::NetClientsTest {
 protected:
  void SetUp() override {
    NetClientsTest::SetUp();
    server = std::make_unique<zux::testing::HttpsServer>(dir.path() / "srv");
    zux::session::SETPARVAL("CURLCAFILE", Value(server->ca()));
    zux::session::SETPARVAL("CURLTIMEOUT", Value(5));
    answerWith(zux::console::K_ESC);
  }
  void TearDown() override {
    server.reset();
    // The settings outlive the fixture object, so they are cleared; otherwise the next test could
    // turn to a server that is gone.
    for (const char* p : {"CURLCAFILE", "CURLTIMEOUT", "MFVATURL", "VIESURL", "BIRURL", "BIRTESTURL", "CEIDGURL", "IDOURL"})
      zux::session::SETPARVAL(p, Value(""));
    NetClientsTest::TearDown();
  }
  // Called after start() throughout, so that base() gives the address of a running server.
  void point(const char* setting, const std::string& path) { zux::session::SETPARVAL(setting, Value(server->base() + path)); }
  // A function with its message argument by reference.
  static Value callWithMessage(const char* name, Value first, std::string& message, std::vector<Value> rest) {
    // The callee writes through the pointer to m, so m must live until the call returns. The text
    // is then copied back to the caller; a message that is no longer a text comes back empty.
    Value m(message);
    zux::eval::Args a;
    a.push(std::move(first));
    a.pushRef(&m);
    for (Value& v : rest) a.push(std::move(v));
    Value r = call(name, std::move(a));
    message = m.isText() ? m.text() : "";
    return r;
  }
  static void writeSecret(const char* name, const std::string& value) {
    // The file goes into the folder where the program keeps its service keys. It ends with a line
    // break, which the client has to drop: the requests checked later hold the key without it.
    fs::path file = fs::path(zux::output::serviceKeyFile()).parent_path() / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << value << "\n";
  }
  static bool wellFormed(const std::string& file) {
    // xmllint only parses the file here, and its exit code is 0 when the XML is well-formed.
    int rc = 0;
    zux::testing::runCommand("xmllint --noout '" + file + "' 2>&1", &rc);
    return rc == 0;
  }
  // Every file written in the working folder (the servers' own logs aside).
  std::vector<fs::path> written() const {
    std::vector<fs::path> out;
    for (auto it = fs::recursive_directory_iterator(dir.path()); it != fs::recursive_directory_iterator(); ++it) {
      // The secrets folder is left out too, because writeSecret puts the keys there on purpose.
      if (it->is_directory() && (it->path().filename() == "srv" || it->path().filename() == "ftp-srv" ||
                                 it->path().filename() == "secrets")) {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file()) out.push_back(it->path());
    }
    return out;
  }
  // Every secret the requests carried, as the server received them: the user
  // key, access token, session identifier (in a body or the session header), the
  // shop's login and key.
  std::vector<std::string> secretsSent() const {
    // Matches an element with or without a namespace prefix or attributes and takes its content as
    // the second group. The content needs at least one character: an empty text would be "found"
    // in every file and fail the search for secrets.
    static const std::regex inBody(
        "<(?:\\w+:)?(pKluczUzytkownika|pIdentyfikatorSesji|AuthToken|system_key|system_login|userLogin|authenticateKey)"
        "(?: [^>]*)?>([^<]+)<");
    static const std::regex inHeader("(?:^|\n)sid: *([^\r\n]+)", std::regex::icase);
    // The iterators below point into this string, so it has to be a named copy that outlives them.
    const std::string requests = server->requests();
    std::vector<std::string> out;
    for (std::sregex_iterator i(requests.begin(), requests.end(), inBody), e; i != e; ++i) out.push_back((*i)[2]);
    for (std::sregex_iterator i(requests.begin(), requests.end(), inHeader), e; i != e; ++i) out.push_back((*i)[1]);
    // unique drops just neighbouring duplicates, hence the sort before it. The session identifier,
    // for one, is sent with several requests.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
  // No secret sent, nor any other given, in any file written (traces and logs)
  // or on any screen; the secrets sent must hold the ones expected.
  void expectNoSecretLeft(const std::vector<std::string>& expectedSent, std::vector<std::string> others = {}) {
    // The expected secrets are first looked for among those the server received. Without that, a
    // client that sent no key at all would pass, as there would be nothing to search for.
    std::vector<std::string> sent = secretsSent();
    for (const std::string& e : expectedSent)
      EXPECT_NE(std::find(sent.begin(), sent.end(), e), sent.end()) << e << " was not seen sent";
    sent.insert(sent.end(), others.begin(), others.end());
    expectNowhere(sent);
  }
  void expectNowhere(const std::vector<std::string>& secrets) {
    for (const fs::path& f : written()) {
      std::string bytes = zux::testing::readFile(f);
      for (const std::string& s : secrets) EXPECT_EQ(bytes.find(s), std::string::npos) << f << " holds " << s;
    }
    for (const std::string& shot : seen)
      for (const std::string& s : secrets) EXPECT_EQ(shot.find(s), std::string::npos) << "the screen showed " << s;
  }
  std::unique_ptr<zux::testing::HttpsServer> server;
};

// ---------------------------------------------------------------------------

const char* const kMFAnswer =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<WynikWeryfikacjiVAT xmlns=\"http://www.mf.gov.pl/\"><Kod>C</Kod><Komunikat>%s</Komunikat>"
    "</WynikWeryfikacjiVAT></soap:Body></soap:Envelope>";

// The message replaces the two characters %s as it is, so the caller must write it as XML: an
// ampersand has to be given as an entity.
std::string mfAnswer(const std::string& message) {
  std::string a = kMFAnswer;
  return a.replace(a.find("%s"), 2, message);
}

TEST_F(RegisterClients, VatStatusAskedAndPrintedOnTwoLines) {
  // 75 characters, the last blank at or before position 70 at 64.
  const std::string longMessage = std::string(63, 'a') + " " + std::string(4, 'b') + "-" + std::string(6, 'c');
  // The parts add up to 63 + 1 + 4 + 1 + 6 = 75, with the blank as character 64. The split
  // therefore gives a first line of 64 characters, blank included, and a second of 11.
  ASSERT_EQ(longMessage.size(), 75u);
  // The long message is chosen by the number in the request. For other numbers route returns None,
  // and the server gives the answer set for the path. The file is opened at the time of the
  // request, so it may be written after the handler is set.
  server->handler(
      "def route(method, path, headers, body):\n"
      "    if b'<ns:NIP>9999999999</ns:NIP>' in body:\n"
      "        return 200, open('" + (dir.path() / "long.xml").string() + "', 'rb').read()\n"
      "    return None\n");
  std::ofstream(dir.path() / "long.xml") << mfAnswer(longMessage);
  server->answer("/mf", {200, mfAnswer("Podmiot zarejestrowany jako podatnik VAT czynny &amp; ok")});
  ASSERT_TRUE(server->start());
  point("MFVATURL", "/mf");

  std::string message;
  Value code = callWithMessage("VERYNIPAPI", Value("5260250274"), message, {Value(true)});
  EXPECT_EQ(code.text(), "C");
  // The entity in the answer is decoded on the way, so the caller gets a plain ampersand.
  EXPECT_EQ(message, "Podmiot zarejestrowany jako podatnik VAT czynny & ok");
  EXPECT_TRUE(saw(" C ") && saw("Podmiot zarejestrowany jako podatnik VAT czynny & ok")) << seen.back();
  std::string log = server->requests();
  EXPECT_NE(log.find("SOAPAction: \"http://www.mf.gov.pl/uslugiBiznesowe/uslugiDomenowe/AP/WeryfikacjaVAT/2018/03/01/"
                     "WeryfikacjaVAT/SprawdzNIP\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Content-Type: text/xml; charset=utf-8"), std::string::npos);
  std::string body = server->bodies().at(0);
  // The lines of the request end in LF and then CR, in that order, and not the usual CR LF. The
  // checks on the requests depend on it.
  EXPECT_NE(body.find("<soapenv:Body>\n\r<ns:NIP>5260250274</ns:NIP>\n\r</soapenv:Body>\n\r"), std::string::npos) << body;
  EXPECT_EQ(body.substr(body.size() - 2), "\n\r");
  EXPECT_TRUE(fs::exists("SetWeryNIP.txt"));
  EXPECT_NE(zux::testing::readFile("SprawdzNIP.txt").find("<Kod>C</Kod>"), std::string::npos);

  // The confirmation form with the message on two lines.
  // The installation's form, named in its variables; its hook sees the letter's.
  formtest::writeForm(dir.path() / "RV" / "INSTAL", "wenip", 80, {{"NIP:", ""}}, {{"CPNIP", "", 1, 6}},
                      {{"F_NAZWA", Value("\\RV\\INSTAL\\wenip")}});
  // The variables are copied inside the hook, which sees them as they are when the form is
  // printed. The second part of the message has a variable of its own, CWYNIKCD.
  std::vector<std::string> printed;
  fake("W_FORM1", [&](zux::eval::Args&) {
    printed = {zux::eval::varGet("F_NAZWA").text(), zux::eval::varGet("CPNIP").text(),
               zux::eval::varGet("CWYNIK").text(), zux::eval::varGet("CWYNIKCD").text()};
    return Value();
  });
  keys("{Ctrl+Y}WENIP.TXT{Enter}");  // the virtual printer's file
  code = callWithMessage("VERYNIP", Value("9999999999"), message, {Value(false), Value(1)});
  EXPECT_EQ(code.text(), "C");
  ASSERT_EQ(printed.size(), 4u);
  EXPECT_EQ(printed[0], "\\RV\\INSTAL\\wenip");
  EXPECT_EQ(printed[1], "9999999999");
  EXPECT_EQ(printed[2].size(), 64u);
  EXPECT_EQ(printed[3], "bbbb-cccccc");
  EXPECT_NE(zux::testing::readFile(dir.file("WENIP.TXT")).find("NIP: 9999999999"), std::string::npos);
  // A text that fits on one line leaves the second empty.
  EXPECT_EQ(splitForTwoLines("krótki"_cp).second, "");

  // No tax number, or one that is not a text: nothing is sent, nothing comes back.
  std::size_t sent = server->bodies().size();
  message = "bez zmian";
  EXPECT_TRUE(callWithMessage("VERYNIPAPI", Value(""), message, {Value(false)}).isNil());
  // The number has ten digits and exceeds 32 bits, so it is given as a double. It is refused for
  // its type, not its value: the message stays as it was and nothing is sent.
  EXPECT_TRUE(callWithMessage("VERYNIPAPI", Value(5260250274.0), message, {Value(false)}).isNil());
  EXPECT_EQ(message, "bez zmian");
  EXPECT_EQ(server->bodies().size(), sent);
}

// The values hold characters with a meaning in XML, and one even closes its own element. The
// client must escape them, so that the request keeps its structure and the value reaches the
// service as text.
TEST_F(RegisterClients, AValueCannotRewriteTheRequest) {
  server->answer("/mf", {200, mfAnswer("x")});
  server->answer("/vies", {200, "<x/>"});
  ASSERT_TRUE(server->start());
  point("MFVATURL", "/mf");
  point("VIESURL", "/vies");
  std::string message;
  callWithMessage("VERYNIPAPI", Value("1<2&3"), message, {Value(false)});
  callWithMessage("VERYVIESAPI", Value("PL1<2&3</urn:vatNumber>"), message, {Value(false)});
  // Stops the test unless both requests arrived, as the checks below index them.
  ASSERT_EQ(server->bodies().size(), 2u);
  EXPECT_TRUE(wellFormed(server->bodyFile(0))) << server->bodies()[0];
  EXPECT_NE(server->bodies()[0].find("<ns:NIP>1&lt;2&amp;3</ns:NIP>"), std::string::npos) << server->bodies()[0];
  EXPECT_TRUE(wellFormed(server->bodyFile(1))) << server->bodies()[1];
}

TEST_F(RegisterClients, EuVatNumberCheck) {
  server->handler(
      "def route(method, path, headers, body):\n"
      "    if b'<urn:vatNumber>0000</urn:vatNumber>' in body:\n"
      "        return 500, b'<env:Envelope><env:Body><env:Fault><faultcode>env:Server</faultcode>"
      "<faultstring>INVALID_INPUT</faultstring></env:Fault></env:Body></env:Envelope>'\n"
      "    if b'<urn:vatNumber>1111</urn:vatNumber>' in body:\n"
      "        return 500, b'<env:Fault><faultstring>MS_UNAVAILABLE</faultstring></env:Fault>'\n"
      "    return 200, '<env:Envelope><env:Body><ns2:checkVatResponse xmlns:ns2=\"urn:x\"><ns2:countryCode>DE</ns2:countryCode>"
      "<ns2:vatNumber>811907980</ns2:vatNumber><ns2:valid>true</ns2:valid><ns2:name>Firma \\u017b\\u00f3\\u0142w</ns2:name>"
      "<ns2:address>Stra\\u00dfe 1</ns2:address></ns2:checkVatResponse></env:Body></env:Envelope>'.encode()\n");
  ASSERT_TRUE(server->start());
  point("VIESURL", "/vies");
  std::string message;
  // The first two letters go out as the country code and the rest as the number: DE and 811907980.
  EXPECT_TRUE(callWithMessage("VERYVIESAPI", Value("DE811907980"), message, {Value(true)}).logical());
  EXPECT_EQ(message, "DE811907980 true");
  EXPECT_TRUE(saw("true") && saw("Firma Żółw"_cp) && saw("Straße 1"_cp)) << seen.back();
  std::string body = server->bodies().at(0);
  EXPECT_NE(body.find("<urn:checkVat>\n\r<urn:countryCode>DE</urn:countryCode>\n\r<urn:vatNumber>811907980</urn:vatNumber>"
                      "\n\r</urn:checkVat>"),
            std::string::npos)
      << body;
  // This service is called without the SOAPAction header that the tax office's service gets.
  EXPECT_EQ(server->requests().find("SOAPAction"), std::string::npos);
  EXPECT_TRUE(fs::exists("SetVIES.txt") && fs::exists("DataVIES.txt"));

  struct Fault {
    const char* number;
    std::string alert;
  };
  // The faults arrive with status 500, so the client has to read the body of a failed answer too.
  // INVALID_INPUT gets a hint added after the semicolon; the other fault is given alone.
  const Fault faults[] = {{"PL0000", "Błąd przetwarzania: INVALID_INPUT;prawdopodobnie niepoprawny numer NIP"_cp},
                          {"PL1111", "Błąd przetwarzania: MS_UNAVAILABLE"_cp}};
  for (const Fault& f : faults) {
    seen.clear();
    EXPECT_FALSE(callWithMessage("VERYVIESAPI", Value(f.number), message, {Value(false)}).logical());
    const std::string& lines = f.alert;
    // The semicolon separates lines on the screen, so just the part before it is looked for there.
    // In the second row there is none: find returns npos and the whole text is taken. The message
    // keeps the semicolon.
    EXPECT_TRUE(saw(lines.substr(0, lines.find(';')))) << f.number;
    EXPECT_EQ(message, std::string(f.number) + " " + lines);
  }
  // A two-letter text has no number: nothing is sent.
  std::size_t sent = server->bodies().size();
  // After the country code nothing is left for a number, so the check answers false without asking
  // the service.
  EXPECT_FALSE(callWithMessage("VERYVIESAPI", Value("PL"), message, {Value(false)}).logical());
  EXPECT_EQ(server->bodies().size(), sent);
}

// ---------------------------------------------------------------------------
// The company register: a session service that checks the key and the session.

const char* const kBirService = R"PY(
import re
SESSION = 'SID-0f9a8b7c6d5e4f30'
KEYS = {'/prod': 'PRODKEY0123456789ABC', '/test': 'TESTKEY0123456789XYZ'}
state = {}
def esc(s):
    return s.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
def envelope(op, result):
    return ('<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body><%sResponse><%sResult>%s</%sResult>'
            '</%sResponse></s:Body></s:Envelope>' % (op, op, result, op, op)).encode()
def route(method, path, headers, body):
    text = body.decode()
    action = re.search(r'<wsa:Action>([^<]*)</wsa:Action>', text).group(1)
    to = re.search(r'<wsa:To>([^<]*)</wsa:To>', text).group(1)
    op = action.rsplit('/', 1)[1]
    with open(FOLDER + '/actions.log', 'a') as log:
        log.write('%s %s %s %s\n' % (path, op, to, headers.get('Sid', '-')))
    if op == 'Zaloguj':
        key = re.search(r'<ns:pKluczUzytkownika>([^<]*)<', text).group(1)
        return 200, envelope(op, SESSION if key == KEYS[path] else '')
    if headers.get('Sid') != SESSION:
        return 200, envelope(op, '')
    if op == 'DaneSzukaj':
        nip = re.search(r'<dat:Nip>([^<]*)<', text).group(1)
        state['nip'] = nip
        typ, silos = {'1111111111': ('LP', '6'), '2222222222': ('', '')}.get(nip, (nip[:nip.index('-')] if '-' in nip else 'P', nip[nip.index('-') + 1:] if '-' in nip else '6'))
        data = ('<root><dane><Regon>000331501</Regon><Nazwa>SP\u00d3\u0141KA &amp; SYN</Nazwa><Wojewodztwo>MAZOWIECKIE</Wojewodztwo>'
                '<Powiat>Warszawa</Powiat><Gmina>Mokot\u00f3w</Gmina><Miejscowosc>Warszawa</Miejscowosc><KodPocztowy>02-001</KodPocztowy>'
                '<Ulica>ul. Polna</Ulica><Typ>%s</Typ><SilosID>%s</SilosID></dane></root>' % (typ, silos))
        return 200, envelope(op, esc(data))
    if op == 'GetValue':
        name = re.search(r'<ns:pNazwaParametru>([^<]*)<', text).group(1)
        missing = state.get('nip') == '3333333333'
        if name == 'KomunikatKod':
            return 200, envelope(op, '4' if missing else '')
        return 200, envelope(op, 'Nie znaleziono podmiotu' if missing else '')
    if op == 'DanePobierzPelnyRaport':
        data = ('<root><dane><praw_nazwaSkrocona>SP\u00d3\u0141KA</praw_nazwaSkrocona><praw_adSiedzKraj_Nazwa>POLSKA</praw_adSiedzKraj_Nazwa>'
                '<praw_adSiedzMiejscowoscPoczty_Nazwa>Warszawa</praw_adSiedzMiejscowoscPoczty_Nazwa>'
                '<praw_adSiedzNumerNieruchomosci>12</praw_adSiedzNumerNieruchomosci><praw_adSiedzNumerLokalu>3</praw_adSiedzNumerLokalu>'
                '<praw_numerTelefonu>221234567</praw_numerTelefonu><praw_numerFaksu></praw_numerFaksu>'
                '<praw_adresEmail>biuro@example.pl</praw_adresEmail><praw_adresStronyinternetowej>www.example.pl</praw_adresStronyinternetowej>'
                '</dane></root>')
        return 200, envelope(op, esc(data))
    if op == 'Wyloguj':
        return 200, envelope(op, 'true')
    return 500, b''
)PY";

// Runs the clients against a service with two paths, /prod and /test, each with its own key. A
// right key opens a session; a call without its identifier gets an empty result. The service
// writes a line to actions.log for each request, and the tests read the order of calls from there.
// A tax number with a hyphen sets the entity type and silo of the answer, so F-1 means type F and
// silo 1.
class CompanyRegister : public RegisterClients {
 protected:
  void SetUp() override {
    RegisterClients::SetUp();
    // The script opens its log under FOLDER, so the assignment has to stand before the service's
    // code.
    server->handler(std::string("FOLDER = '") + (dir.path() / "srv").string() + "'\n" + kBirService);
    ASSERT_TRUE(server->start(400));
    point("BIRURL", "/prod");
    point("BIRTESTURL", "/test");
    // The test service's key comes from a file, while the user's own key comes from the variable
    // GUSLOG.
    writeSecret("GUSTEST", "TESTKEY0123456789XYZ");
  }
  void useKey(const std::string& key) { zux::eval::varSet("GUSLOG", Value(key)); }
  // Reads the log and removes it, so a call returns just the requests made since the one before.
  // With no requests there is no file, and the list is empty.
  std::vector<std::string> actions() {
    std::ifstream in(dir.path() / "srv" / "actions.log");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    fs::remove(dir.path() / "srv" / "actions.log");
    return out;
  }
  // A line holds path, operation, address and session, separated by blanks. In "/prod Zaloguj ..."
  // the operation starts at 6 and the next blank is at 13, which gives the 7 letters of Zaloguj.
  static std::string op(const std::string& line) {
    std::size_t a = line.find(' ') + 1;
    return line.substr(a, line.find(' ', a) - a);
  }
  static std::vector<std::string> ops(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) out.push_back(op(l));
    return out;
  }
};

TEST_F(CompanyRegister, LoginSearchReportLogout) {
  useKey("PRODKEY0123456789ABC");
  Value r = call("GETFROMBIR", {Value("1111111111"), Value(true)});
  ASSERT_TRUE(r.isArray());
  std::vector<std::string> got;
  for (const Value& v : r.array()->items) got.push_back(v.text());
  // The list is put together from two answers: name, location and register number come from the
  // search, while the short name, house and flat numbers, country and contacts come from the full
  // report. A field the service left empty, the fax, keeps its place as an empty text, so the
  // positions do not shift.
  const std::vector<std::string> expected = {
      "SPÓŁKA & SYN"_cp, "SPÓŁKA"_cp, "02-001",          "Warszawa",          "Warszawa",       "ul. Polna",
      "12",              "3",          "Mokot\u00f3w"_cp,     "Warszawa",          "MAZOWIECKIE",    "POLSKA",
      "221234567",       "",           "biuro@example.pl", "www.example.pl", "000331501"};
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(saw("SPÓŁKA & SYN"_cp) && saw("MAZOWIECKIE")) << seen.back();
  auto lines = actions();
  // After the search, and again after the report, two GetValue calls ask for the service's message
  // code and its text. The logout closes the sequence.
  EXPECT_EQ(ops(lines), (std::vector<std::string>{"Zaloguj", "DaneSzukaj", "GetValue", "GetValue",
                                                  "DanePobierzPelnyRaport", "GetValue", "GetValue", "Wyloguj"}));
  const std::string prod = server->base() + "/prod";
  for (const std::string& l : lines) EXPECT_EQ(l.substr(0, l.find(' ')), "/prod") << l;
  // The dash is what the service logs when the session header is absent.
  EXPECT_NE(lines[0].find(" " + prod + " -"), std::string::npos) << lines[0];  // no session at the login
  EXPECT_NE(lines[7].find(prod + " SID-0f9a8b7c6d5e4f30"), std::string::npos) << lines[7];
  auto bodies = server->bodies();
  const std::string& search = bodies.at(1);
  EXPECT_NE(search.find("xmlns:dat=\"http://CIS/BIR/PUBL/2014/07/DataContract\""), std::string::npos);
  EXPECT_NE(search.find("<!--Optional:-->\n\r<dat:Krs></dat:Krs>\n\r<!--Optional:-->\n\r<dat:Krsy></dat:Krsy>\n\r"
                        "<!--Optional:-->\n\r<dat:Nip>1111111111</dat:Nip>\n\r"),
            std::string::npos)
      << search;
  EXPECT_NE(bodies.at(2).find("<wsa:Action>http://CIS/BIR/2014/07/IUslugaBIR/GetValue</wsa:Action>"), std::string::npos);
  EXPECT_NE(bodies.at(2).find("xmlns:ns=\"http://CIS/BIR/2014/07\""), std::string::npos);
  // The test number gives type LP, which selects the report for a legal person's local unit; the
  // register number is the one the search returned.
  EXPECT_NE(bodies.at(4).find("<ns:pRegon>000331501</ns:pRegon>\n\r<ns:pNazwaRaportu>PublDaneRaportLokalnaPrawnej</ns:pNazwaRaportu>"),
            std::string::npos)
      << bodies.at(4);
  for (std::size_t i = 0; i < bodies.size(); ++i) EXPECT_TRUE(wellFormed(server->bodyFile(i))) << bodies[i];
  for (const char* t : {"SetZaloguj.txt", "login.txt", "SetDaneSzukaj.txt", "DaneSzukaj.txt", "SetPelnyRaport.txt",
                        "PelnyRaport.txt", "SetGetValue.txt", "GetValue.txt", "SetWyloguj.txt", "logout.txt"})
    EXPECT_TRUE(fs::exists(t)) << t;
  expectNoSecretLeft({"PRODKEY0123456789ABC", "SID-0f9a8b7c6d5e4f30"});
}

TEST_F(CompanyRegister, WithoutAUserKeyTheTestServiceAndItsKey) {
  useKey("");
  ASSERT_TRUE(call("GETFROMBIR", {Value("1111111111"), Value(false)}).isArray());
  auto lines = actions();
  ASSERT_EQ(lines.size(), 8u);
  const std::string test = server->base() + "/test";
  // rfind with position 0 tests that the line starts with the given text. The path and the address
  // inside the envelope must both be the test service's.
  for (const std::string& l : lines) EXPECT_EQ(l.rfind("/test " + op(l) + " " + test + " ", 0), 0u) << l;
  expectNoSecretLeft({"TESTKEY0123456789XYZ", "SID-0f9a8b7c6d5e4f30"});
}

TEST_F(CompanyRegister, FailuresStillLogOut) {
  // A null in shown means that the row has no message to look for.
  struct Case {
    const char* key;
    const char* nip;
    std::vector<std::string> ops;
    const char* shown;
  };
  const Case cases[] = {
      // -3: no session from the login.
      {"ZLYKLUCZ000000000000", "1111111111", {"Zaloguj", "Wyloguj"}, nullptr},
      // -4: no entity type from the search.
      {"PRODKEY0123456789ABC", "2222222222", {"Zaloguj", "DaneSzukaj", "GetValue", "GetValue", "Wyloguj"}, nullptr},
      // The service's own message code.
      {"PRODKEY0123456789ABC", "3333333333", {"Zaloguj", "DaneSzukaj", "GetValue", "GetValue", "Wyloguj"},
       "Nie znaleziono podmiotu"},
  };
  // In each row the client returns nothing, but the logout is still the last request, even when
  // the login brought no session. A refused login is followed by no search, while a failed search
  // still asks for the message before logging out.
  for (const Case& c : cases) {
    seen.clear();
    useKey(c.key);
    EXPECT_TRUE(call("GETFROMBIR", {Value(c.nip), Value(true)}).isNil()) << c.nip;
    EXPECT_EQ(ops(actions()), c.ops) << c.key << " " << c.nip;
    if (c.shown) {
      EXPECT_TRUE(saw(c.shown)) << c.nip;
    }
  }
  // A tax number that is not a text: nothing at all, and no object by name.
  EXPECT_TRUE(call("GETFROMBIR", {Value(1111111111.0), Value(false)}).isNil());
  auto bir = call("FROMBIR", {}).as<zux::eval::Object>();
  ASSERT_TRUE(bir);
  // Starts as true, so that nil afterwards shows that NEW itself set the result.
  Value made(true);
  zux::eval::Args number{Value(1111111111.0), Value("KLUCZ")};
  ASSERT_TRUE(bir->send("NEW", number, made));
  EXPECT_TRUE(made.isNil());
  EXPECT_TRUE(actions().empty());
}

// For type F the silo decides which report is asked for. The rows for LF, P and LP expect one
// report each.
TEST_F(CompanyRegister, TheReportByEntityTypeAndSilo) {
  useKey("PRODKEY0123456789ABC");
  struct Case {
    const char* typeAndSilo;  // the test service reads "type-silo" from the tax number
    const char* report;
  };
  const Case cases[] = {{"F-", "PublDaneRaportFizycznaOsoba"},
                        {"F-1", "PublDaneRaportDzialalnoscFizycznejCeidg"},
                        {"F-2", "PublDaneRaportDzialalnoscFizycznejRolnicza"},
                        {"F-3", "PublDaneRaportDzialalnoscFizycznejPozostala"},
                        {"F-4", "PublDaneRaportDzialalnoscFizycznejWKrupgn"},
                        {"LF-9", "PublDaneRaportLokalnaFizycznej"},
                        {"P-6", "PublDaneRaportPrawna"},
                        {"LP-", "PublDaneRaportLokalnaPrawnej"}};
  for (const Case& c : cases) {
    // The server keeps the bodies of all the calls, so each row counts from where the one before
    // it ended.
    std::size_t before = server->bodies().size();
    ASSERT_TRUE(call("GETFROMBIR", {Value(c.typeAndSilo), Value(false)}).isArray()) << c.typeAndSilo;
    auto bodies = server->bodies();
    ASSERT_GE(bodies.size(), before + 5);
    // The report is the fifth request of a run, after the login, the search and two GetValue
    // calls, hence index before + 4.
    EXPECT_NE(bodies[before + 4].find(std::string("<ns:pNazwaRaportu>") + c.report + "</ns:pNazwaRaportu>"), std::string::npos)
        << c.typeAndSilo << bodies[before + 4];
  }
}

// ---------------------------------------------------------------------------

TEST_F(RegisterClients, ActivityRegisterWithItsToken) {
  const std::string token = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2";
  server->answer("/ceidg", {200, "<s:Envelope><s:Body><GetMigrationDataExtendedAddressInfoResult>&lt;Firma&gt;ABC"
                                 "</GetMigrationDataExtendedAddressInfoResult></s:Body></s:Envelope>"});
  ASSERT_TRUE(server->start());
  point("CEIDGURL", "/ceidg");
  // No token: nothing is sent.
  call("GETFROMCEIDG", {Value("5260250274"), Value(false)});
  // Without a token file the client stops before the request, so the first body below belongs to
  // the second call.
  EXPECT_TRUE(server->bodies().empty());
  writeSecret("CEIDGTOKEN", token);
  // The result is nil even though the service answered: the answer is left in DataCEIDG.txt as
  // received, with its entities not decoded.
  EXPECT_TRUE(call("GETFROMCEIDG", {Value("5260250274"), Value(false)}).isNil());
  ASSERT_EQ(server->bodies().size(), 1u);
  std::string body = server->bodies()[0];
  EXPECT_NE(body.find("<tem:AuthToken>" + token + "</tem:AuthToken>\n\r<tem:NIP>\n\r<arr:string>5260250274</arr:string>\n\r"
                      "</tem:NIP>"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("xmlns:arr=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\""), std::string::npos);
  EXPECT_NE(server->requests().find("SOAPAction: \"http://tempuri.org/INewDataStoreProvider/GetMigrationDataExtendedAddressInfo\""),
            std::string::npos);
  EXPECT_NE(zux::testing::readFile("DataCEIDG.txt").find("&lt;Firma&gt;ABC"), std::string::npos);
  EXPECT_TRUE(fs::exists("SetCEIDG.txt"));
  // SetCEIDG.txt records the request, but the token must not be in it.
  expectNoSecretLeft({token});
}

// ---------------------------------------------------------------------------
// The shop.

const char* const kShop = R"PY(
import hashlib, datetime, re
def key():
    day = datetime.date.today().strftime('%Y%m%d')
    return hashlib.sha1((day + hashlib.sha1(b'Haslo-Sklepu#9').hexdigest()).encode()).hexdigest()
def route(method, path, headers, body):
    text = body.decode()
    given = re.search(r'<(system_key|authenticateKey) xsi:type="xsd:string">([^<]*)<', text).group(2)
    if given != key():
        return 200, b'<r><errors><faultCode>2</faultCode><faultString>Niepoprawny klucz</faultString></errors></r>'
    if 'getClients' in path:
        number = re.search(r'<item xsi:type="xsd:int">([^<]*)<', text).group(1)
        if number == '404':
            return 200, '<r><results/><errors><faultCode>4</faultCode><faultString>Brak klienta \u017c</faultString></errors></r>'.encode()
        return 200, ('<r><results><item><client_id>%s</client_id><client_login>jan</client_login><client_email>jan@example.pl</client_email>'
                     '<client_firm>\u0141\u0105ka sp. z o.o.</client_firm><client_nip>5260250274</client_nip><client_phone2/></item></results>'
                     '<errors><faultCode>0</faultCode><faultString/></errors></r>' % number).encode()
    return 200, b'<r><orders>zamowienie</orders><errors><faultCode>0</faultCode></errors></r>'
)PY";

// The shop's key changes daily: it is the SHA-1 of the date as YYYYMMDD followed by the
// hexadecimal SHA-1 of the password. The key is first checked for a fixed day, and the server in
// kShop then works it out by itself for today and refuses a different one.
TEST_F(RegisterClients, ShopKeyRequestsAndAnswers) {
  // The key of a fixed day, as the platform computes it.
  int rc = 0;
  // Python computes the value independently of the code under test; end='' keeps a line break out
  // of the comparison.
  std::string expected = zux::testing::runCommand(
      "/usr/bin/python3 -c \"import hashlib; print(hashlib.sha1(('20240305' + hashlib.sha1(b'abc').hexdigest()).encode()).hexdigest(), end='')\"",
      &rc);
  EXPECT_EQ(idoKey("abc", zux::eval::makeDate(2024, 3, 5)), expected);

  server->handler(kShop);
  ASSERT_TRUE(server->start());
  // The setting holds just the server's base address; the client adds the path with the gate of
  // each request.
  point("IDOURL", "");
  // The login and password come padded with blanks. They have to be trimmed before use: the
  // request must carry the bare login, and a key made from the padded password would be refused.
  zux::eval::varSet("IDOLOG", Value("sklep-login         "));
  zux::eval::varSet("IDOPSW", Value("Haslo-Sklepu#9      "));

  Value client = call("GETIDOCLIENT", {Value(17.0), Value(false)});
  ASSERT_TRUE(client.isArray()) << (seen.empty() ? "" : seen.back());
  ASSERT_EQ(client.array()->items.size(), kIdoClientFields.size());
  // Finds a value by its field's name, since the list holds values alone in the order of
  // kIdoClientFields. A name that is not in that list gives "?", which cannot be mistaken for an
  // empty field.
  auto field = [&](const char* name) {
    for (std::size_t i = 0; i < kIdoClientFields.size(); ++i)
      if (std::string_view(kIdoClientFields[i]) == name) return client.array()->items[i].text();
    return std::string("?");
  };
  EXPECT_EQ(field("client_id"), "17");
  EXPECT_EQ(field("client_firm"), "\u0141\u0105ka sp. z o.o."_cp);
  // An element that is present but empty and one missing from the answer, like client_city below,
  // both give an empty text.
  EXPECT_EQ(field("client_phone2"), "");
  EXPECT_EQ(field("client_city"), "");

  auto bodies = server->bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0].rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope", 0), 0u) << bodies[0];
  EXPECT_NE(bodies[0].find("<system_login xsi:type=\"xsd:string\">sklep-login</system_login>"), std::string::npos);
  EXPECT_NE(bodies[0].find("<results_limit xsi:type=\"xsd:int\">1</results_limit>"), std::string::npos);
  EXPECT_TRUE(wellFormed(server->bodyFile(0))) << bodies[0];
  std::string log = server->requests();
  EXPECT_NE(log.find("POST /api/?gate=clients/getClients/168/soap"), std::string::npos) << log;
  EXPECT_NE(log.find("Content-Type: application/soap+xml; charset=utf-8"), std::string::npos);

  Value order = call("GETIDOORDER", {Value("5"), Value(false)});
  EXPECT_NE(order.text().find("zamowienie"), std::string::npos);
  bodies = server->bodies();
  // The two requests differ in detail: after the XML declaration the order has LF and CR where the
  // customer request has nothing, and the limit is spelled resultsLimit instead of results_limit.
  EXPECT_EQ(bodies.at(1).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\r<SOAP-ENV:Envelope", 0), 0u);
  EXPECT_NE(bodies[1].find("<resultsLimit xsi:type=\"xsd:int\">12</resultsLimit>"), std::string::npos);
  EXPECT_NE(server->requests().find("POST /api/?gate=orders/get/179/soap"), std::string::npos);
  for (const char* t : {"SetIdoClient.txt", "GetIdoClient.txt", "SetIdoOrder.txt", "GetIdoOrder.txt"})
    EXPECT_TRUE(fs::exists(t)) << t;

  // The shop's error: its text, no list.
  seen.clear();
  // For this number the shop answers with status 200 and a fault code of 4, so the client has to
  // go by the code in the body.
  EXPECT_TRUE(call("GETIDOCLIENT", {Value(404.0), Value(false)}).isNil());
  EXPECT_TRUE(saw("Błąd: Brak klienta \u017c"_cp));

  // What is missing is told; nothing is sent.
  struct Case {
    const char* login;
    const char* password;
    int kind;
    std::vector<std::string> said;
  };
  // The rows fail one after another: no login, a password of blanks, which counts as none, and a
  // kind of request that does not exist. The last brings two messages.
  const Case cases[] = {{"", "x", 1, {"Brak loginu do sklepu internetowego."}},
                        {"sklep", "   ", 2, {"Brak hasła do sklepu internetowego."_cp}},
                        {"sklep", "x", 3, {"Brak określenia rodzaju zapytania."_cp, "Wystąpił błąd."_cp}}};
  std::size_t sent = server->bodies().size();
  for (const Case& c : cases) {
    seen.clear();
    zux::eval::varSet("IDOLOG", Value(c.login));
    zux::eval::varSet("IDOPSW", Value(c.password));
    EXPECT_TRUE(call("GETIDOSELL", {Value("5"), Value(false), Value(c.kind)}).isNil());
    for (const std::string& s : c.said) EXPECT_TRUE(saw(s)) << s;
  }
  EXPECT_EQ(server->bodies().size(), sent);
  const std::string todayKey = idoKey("Haslo-Sklepu#9", zux::data::clockNow().date);
  // The password itself is not sent, so it is given apart from the expected ones; it must not be
  // in the files or on the screens either.
  expectNoSecretLeft({todayKey, "sklep-login"}, {"Haslo-Sklepu#9"});
}

// A machine without a usable libxml2 (it is loaded at the first answer read, not
// with the program): asked for a customer, the shop is not asked at all and the
// user is told which library is missing. The library is hidden from the dynamic
// loader at a process's start, so the case runs again in a process of its own.
TEST_F(RegisterClients, WithoutLibxml2TheShopIsNotAskedAndTheUserToldWhy) {
  // Without the variable the test is the parent: it starts this same program with the variable set
  // and judges the outcome. The child skips this branch and runs the case below, which also keeps
  // it from starting another.
  if (!std::getenv("ZUX_TEST_WITHOUT_LIBXML2")) {
    const fs::path noLib = dir.path() / "bez_libxml2";
    fs::create_directories(noLib);
    // The empty file bears the library's name in the folder the loader searches first. The loader
    // takes it and fails with "file too short", the text looked for below.
    std::ofstream(noLib / kLibxml2Name) << "";
    int rc = 0;
    const std::string out = zux::testing::runCommand(
        "ZUX_TEST_WITHOUT_LIBXML2=1 LD_LIBRARY_PATH='" + noLib.string() + "' '" +
            fs::read_symlink("/proc/self/exe").string() + "' --gtest_filter=RegisterClients.WithoutLibxml2TheShopIsNotAskedAndTheUserToldWhy 2>&1",
        &rc);
    EXPECT_EQ(rc, 0) << out;
    // The exit code is not enough, because a filter that matches no test also ends with 0.
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return;
  }
  std::string why;
  EXPECT_FALSE(libxml2Loaded(&why));
  EXPECT_NE(why.find("libxml2.so.2: file too short"), std::string::npos) << why;
  server->handler(kShop);
  ASSERT_TRUE(server->start());
  point("IDOURL", "");
  zux::eval::varSet("IDOLOG", Value("sklep-login         "));
  zux::eval::varSet("IDOPSW", Value("Haslo-Sklepu#9      "));
  EXPECT_TRUE(call("GETIDOCLIENT", {Value(17.0), Value(false)}).isNil());
  EXPECT_TRUE(saw("Brak biblioteki libxml2.so.2: odczyt odpowiedzi sklepu jest niemożliwy."_cp));
  // The missing library is noticed before the request goes out, so the shop is not asked for an
  // answer that could not be read.
  EXPECT_TRUE(server->bodies().empty());
  // The other shop request needs no XML reading.
  EXPECT_NE(call("GETIDOORDER", {Value("5"), Value(false)}).text().find("zamowienie"), std::string::npos);
}

TEST_F(RegisterClients, FtpListingAndDownload) {
  zux::testing::FtpServer ftp(dir.path() / "ftp-srv");
  fs::create_directories(ftp.files() / "kursy");
  std::string payload;
  for (int i = 0; i < 70000; ++i) payload += static_cast<char>(i * 7 % 256);
  std::ofstream(ftp.files() / "kursy" / "a.zip", std::ios::binary) << payload;
  std::ofstream(ftp.files() / "kursy" / "b.txt") << "b";
  ASSERT_TRUE(ftp.start());
  // The listing through the class by name, as the suite's modules use it.
  auto dirList = call("GETFTP", {}).as<zux::eval::Object>();
  ASSERT_TRUE(dirList);
  Value r;
  zux::eval::Args address{Value(ftp.base() + "/kursy/")}, none;
  ASSERT_TRUE(dirList->send("NEW", address, r));
  EXPECT_TRUE(r.logical());
  // GETDIR leaves the listing in dir_ftp.111 in the current folder and returns just whether it
  // succeeded.
  ASSERT_TRUE(dirList->send("GETDIR", none, r));
  EXPECT_TRUE(r.logical());
  std::string listing = zux::testing::readFile("dir_ftp.111");
  EXPECT_NE(listing.find("a.zip"), std::string::npos) << listing;
  EXPECT_NE(listing.find("b.txt"), std::string::npos);
  ASSERT_TRUE(dirList->send("HCURL", none, r));
  EXPECT_TRUE(r.isNil());  // the session ended with the transfer

  // From here on the class is used directly, not by name. An object takes one address in New; the
  // downloaded file is written under the name kFtpArchive.
  GetFTP file;
  ASSERT_TRUE(file.New(ftp.base() + "/kursy/a.zip"));
  ASSERT_TRUE(file.DownLoad()) << file.ErrorMsg;
  EXPECT_EQ(zux::testing::readFile(kFtpArchive), payload);
  std::string commands = ftp.commands();
  EXPECT_NE(commands.find("TYPE I"), std::string::npos) << commands;
  EXPECT_NE(commands.find("RETR a.zip"), std::string::npos) << commands;

  GetFTP missing;
  ASSERT_TRUE(missing.New(ftp.base() + "/kursy/brak.zip"));
  EXPECT_FALSE(missing.DownLoad());
  // New accepts the address without finding the file missing; the failure shows in DownLoad, which
  // sets both Error and ErrorMsg and puts the message on the screen.
  EXPECT_NE(missing.Error, 0);
  EXPECT_TRUE(saw(missing.ErrorMsg));
  // Told in Polish; libcurl's own text is in the transfers' log alone.
  EXPECT_EQ(missing.ErrorMsg.rfind("Brak pliku na serwerze ", 0), 0u) << missing.ErrorMsg;
  EXPECT_FALSE(saw(curl_easy_strerror(CURLE_REMOTE_FILE_NOT_FOUND)));
  // curl_easy_strerror gives libcurl's wording for the version in use, so the test does not depend
  // on a fixed text.
  EXPECT_NE(zux::testing::readFile(kTransferLog).find(curl_easy_strerror(CURLE_REMOTE_FILE_NOT_FOUND)), std::string::npos);
}

}  // namespace
