// The web-service clients against a local HTTPS server (never the internet):
// the JSON codec (its edge cases and a corpus compared with nlohmann-json), the
// exchange's header, method, certificate checks, time-out and error answers,
// the white list's queries by name, the flat file brought, split and searched,
// and no secret in any trace.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <random>

#include "netclients/json.hpp"
#include "netclients/webclient.hpp"
#include "netclients/whitelist.hpp"
#include "netclients_fixture.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/hash.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "session/iniFile.hpp"
#include "session/settings.hpp"
#include "support/https_server.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
using namespace zux::netclients;
using zux::eval::Value;
namespace fs = std::filesystem;

namespace {

std::string json(const Value& v) { return U_TOJSON(v); }

std::string memberOf(const Value& v, const char* key) {
  auto h = v.as<zux::eval::HashTable>();
  const Value* m = h ? h->find(key) : nullptr;
  return m && m->isText() ? m->text() : std::string();
}


// --------------------------------------------------------------------------
// The codec.

TEST(JsonCodec, TheEdgeCases) {
  struct Case {
    const char* text;
    const char* encoded;  // the value written back; nullptr: nothing can be read
  };
  const Case cases[] = {
      {"[1, 2]", "[1, 2]"},
      {"12", nullptr},
      {"1.5e-2 ", "0.015"},
      {"{}", "{}"},
      {"[]", "[]"},
      {"[true, null]", "[true, null]"},
      {"[TRUE, Null, fAlse]", "[true, null, false]"},
      {"\"\\u0105\"", "\"?\""},
      {"\"\\u00e9\"", "\"\xe9\""},
      {"  xx {\"a\": 1, \"a\": 2} ", "{\"a\": 2}"},
      {"{\"b\": [1, 2], \"a\": \"x\"}", "{\"b\": [1, 2], \"a\": \"x\"}"},
      {"[1, 2", nullptr},
      {"\"open", nullptr},
      {"[nul]", nullptr},
      {"[2.5E+2]", "[250]"},
      {"", nullptr},
      // Only blanks and line ends after the value; anything else is refused.
      {"[1]\r\n", "[1]"},
      {"[1] x", nullptr},
      {"{\"a\": 1}}", nullptr},
      // Numbers held exactly (15 digits, 15 decimals) or refused; a run that is
      // no number refused.
      {"123456789012345 ", "123456789012345"},
      {"12345678901234567 ", nullptr},
      {"0.123456789012345 ", "0.123456789012345"},
      {"0.1234567890123456 ", nullptr},
      {"1e-20 ", nullptr},
      {"1e300 ", nullptr},
      {"1.5000000000000000000 ", "1.50000000000000"},
      {"[010000.015000000000000e] ", "[10000.0150000000]"},
      {"-0.50 ", "-0.50"},
      {"[0.0000000000000000, 00.0]", "[0.000000000000000, 0.0]"},
      {"[1-2]", nullptr},
      {"[1.2.3]", nullptr},
      {"[-]", nullptr},
  };
  for (const Case& c : cases) {
    auto v = decodeJson(c.text);
    if (!c.encoded) {
      EXPECT_FALSE(v.has_value()) << c.text;
      EXPECT_TRUE(U_FROMJSON(c.text).isNil()) << c.text;
    } else {
      ASSERT_TRUE(v.has_value()) << c.text;
      EXPECT_EQ(json(*v), c.encoded) << c.text;
    }
  }
  // The fuzzer's find: 67 digits and bytes after them (kept in the fuzz corpus
  // too) decode to nothing, not to a number that writes back otherwise.
  EXPECT_FALSE(decodeJson(std::string(67, '4') + "@\xCE@").has_value());
  EXPECT_FALSE(decodeJson(std::string(67, '4') + " ").has_value());
  auto empty = decodeJson("{}");
  ASSERT_TRUE(empty && empty->as<zux::eval::HashTable>());
  EXPECT_EQ(empty->as<zux::eval::HashTable>()->size(), 0u);
  // Nesting far past any service's answer yields nothing, not a crashed stack.
  EXPECT_FALSE(decodeJson(std::string(100000, '[')).has_value());
  EXPECT_FALSE(decodeJson(std::string(100000, '[') + std::string(100000, ']')).has_value());
}

TEST(JsonCodec, WritingValues) {
  Value mixed = Value::array({Value("a\"b\nc"), Value(12.5, 5, 2), Value(true), Value(), Value(zux::eval::makeDate(2024, 3, 5))});
  EXPECT_EQ(json(mixed), "[\"a\\\"b\\nc\", 12.50, true, null, \"20240305\"]");
  EXPECT_EQ(U_ESCPJSONSTR("\\ \" \f \n \r \t \b"), "\\\\ \\\" \\f \\n \\r \\t \b");
  EXPECT_EQ(json(Value(zux::eval::makeBlock([](zux::eval::Args&) { return Value(); }))), "\"Type Block\"");
  EXPECT_EQ(json(Value(std::static_pointer_cast<zux::eval::Object>(std::make_shared<tavocurl>()))), "\"Type Object\"");
  EXPECT_EQ(json(Value(7)), "7");
}

TEST(JsonCodec, PrettifyAndMinify) {
  EXPECT_EQ(U_JSONPRETTIFY("{\"a\":[1,2]}", 2), "{\r\n  \"a\": [\r\n    1,\r\n    2\r\n  ]\r\n}");
  EXPECT_EQ(U_JSONPRETTIFY("[1]"), "[\r\n\t1\r\n]");
  EXPECT_EQ(U_JSONMINIFY("{ // note\n \"a b\" : /* x */ [1, 2]\r\n}"), "{\"a b\":[1,2]}");
  EXPECT_EQ(U_JSONMINIFY("[\"a // b\", \"\\\" c\"]"), "[\"a // b\",\"\\\" c\"]");
}

TEST(JsonCodec, ReadingAFile) {
  zux::testing::TempDir dir;
  zux::os::setRoot(dir.str());
  zux::os::ScopeGuard unroot([] { zux::os::setRoot(""); });
  std::ofstream(dir.file("a.json")) << "// settings\n{\"a\": /* one */ 1 }\n";
  EXPECT_EQ(json(U_READJSONFILE(dir.file("a.json"))), "{\"a\": 1}");
  EXPECT_TRUE(U_READJSONFILE(dir.file("brak.json")).isNil());
}

// A random valid document, with ASCII and Latin-1 (as \u00XX) strings, numbers
// and nesting.
std::string randomDocument(std::mt19937& rng, int depth) {
  auto pick = [&](int n) { return static_cast<int>(rng() % unsigned(n)); };
  auto str = [&] {
    std::string s = "\"";
    for (int i = pick(8); i > 0; --i) {
      int k = pick(10);
      if (k < 6) s += static_cast<char>('a' + pick(26));
      else if (k < 8) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u00%02x", 0xa0 + pick(96));
        s += buf;
      } else if (k == 8) s += "\\n";
      else s += "\\\"";
    }
    return s + "\"";
  };
  int kind = depth > 4 ? pick(3) : pick(6);
  switch (kind) {
    case 0: return str();
    case 1: {
      char buf[32];
      if (pick(2)) std::snprintf(buf, sizeof buf, "%d", pick(2000000) - 1000000);
      else std::snprintf(buf, sizeof buf, "%d.%02d", pick(100000) - 50000, pick(100));
      return buf;
    }
    case 2: return pick(3) == 0 ? "null" : pick(2) ? "true" : "false";
    case 3:
    case 4: {
      std::string s = "[";
      for (int i = pick(5); i > 0; --i) s += randomDocument(rng, depth + 1) + (i > 1 ? ", " : "");
      return s + "]";
    }
    default: {
      std::string s = "{";
      for (int i = pick(5); i > 0; --i) s += "\"k" + std::to_string(i) + "\": " + randomDocument(rng, depth + 1) + (i > 1 ? "," : "");
      return s + "}";
    }
  }
}

// Our value against nlohmann's (Latin-1 bytes as the UTF-8 nlohmann gives).
bool same(const Value& v, const nlohmann::ordered_json& j) {
  switch (v.type()) {
    case zux::eval::Type::Nil: return j.is_null();
    case zux::eval::Type::Logical: return j.is_boolean() && j.get<bool>() == v.logical();
    case zux::eval::Type::Number: return j.is_number() && std::abs(j.get<double>() - v.number()) < 1e-9;
    case zux::eval::Type::Text: {
      std::string utf8;
      for (unsigned char c : v.text()) {
        if (c < 0x80) utf8 += static_cast<char>(c);
        else {
          utf8 += static_cast<char>(0xC0 | (c >> 6));
          utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
      return j.is_string() && j.get<std::string>() == utf8;
    }
    case zux::eval::Type::Array: {
      const auto& items = v.array()->items;
      if (!j.is_array() || j.size() != items.size()) return false;
      for (std::size_t i = 0; i < items.size(); ++i)
        if (!same(items[i], j[i])) return false;
      return true;
    }
    case zux::eval::Type::Object: {
      auto h = v.as<zux::eval::HashTable>();
      if (!h || !j.is_object() || j.size() != h->size()) return false;
      for (const auto& [k, e] : h->items())
        if (!j.contains(k) || !same(e, j[k])) return false;
      return true;
    }
    default: return false;
  }
}

TEST(JsonCodec, AgreesWithNlohmannOverACorpus) {
  std::mt19937 rng(20240305);
  for (int n = 0; n < 2000; ++n) {
    std::string doc = (n % 2 ? "[" : "{\"d\": ") + randomDocument(rng, 0) + (n % 2 ? "]" : "}");
    auto ours = decodeJson(doc);
    ASSERT_TRUE(ours.has_value()) << doc;
    auto theirs = nlohmann::ordered_json::parse(doc);
    ASSERT_TRUE(same(*ours, theirs)) << doc;
    // Written back and read again: the same value.
    auto again = decodeJson(U_TOJSON(*ours));
    ASSERT_TRUE(again.has_value()) << U_TOJSON(*ours);
    ASSERT_EQ(U_TOJSON(*again), U_TOJSON(*ours)) << doc;
  }
}

// --------------------------------------------------------------------------
// The exchanges.

// A port of the loopback that nothing listens on.
int unusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 1;
  ::close(fd);
  return ntohs(a.sin_port);
}

class WebClient : public nettest::NetClientsTest {
 protected:
  void SetUp() override {
    NetClientsTest::SetUp();
    server = std::make_unique<zux::testing::HttpsServer>(dir.path() / "srv");
    zux::session::SETPARVAL("CURLCAFILE", Value(server->ca()));
    zux::session::SETPARVAL("CURLTIMEOUT", Value(3));
  }
  void TearDown() override {
    server.reset();
    for (const char* p : {"CURLCAFILE", "CURLTIMEOUT", "WLURL", "WLPPURL", "WLARCHIWIZER"})
      zux::session::SETPARVAL(p, Value(""));
    NetClientsTest::TearDown();
  }
  static Value call(const char* name, zux::eval::Args args) { return zux::data::callRequiredByText(name, std::move(args)); }
  std::unique_ptr<zux::testing::HttpsServer> server;
};

TEST_F(WebClient, HeaderMethodCertificatesAndErrors) {
  server->answer("/soap", {200, "<a><Wynik>Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87</Wynik></a>"});
  server->answer("/rest", {400, "{\"code\":\"WL-112\",\"message\":\"Bledny NIP\"}"});
  server->answer("/wolno", {200, "{}", 30});
  ASSERT_TRUE(server->start());
  answerWith(zux::console::K_ESC);

  tavocurl soap;
  soap.cEndPointURL = server->base() + "/soap";
  soap.InitHeader(SOAP12);
  ASSERT_TRUE(soap.InitSession());
  soap.CurlExecute("<x/>");
  EXPECT_TRUE(soap.CurlOK()) << soap.ErrorMsg;
  EXPECT_EQ(soap.GetInfo("<Wynik>", "</Wynik>"), "Zażółć"_cp);
  EXPECT_EQ(soap.GetInfo("<Brak>", "</Wynik>"), "");
  EXPECT_EQ(soap.hCurl, nullptr);  // the session ended with the exchange

  tavocurl rest;
  rest.cEndPointURL = server->base() + "/rest";
  rest.InitHeader(REST_JSON);
  rest.Method = 2;
  ASSERT_TRUE(rest.InitSession());
  rest.CurlExecute();
  EXPECT_TRUE(rest.CurlOK());  // an error status is the service's answer
  EXPECT_EQ(memberOf(U_FROMJSON(rest.cResp), "code"), "WL-112");

  std::string requests = server->requests();
  EXPECT_NE(requests.find("POST /soap\n"), std::string::npos) << requests;
  EXPECT_NE(requests.find("Content-Type: application/soap+xml; charset=utf-8"), std::string::npos) << requests;
  EXPECT_NE(requests.find("<x/>"), std::string::npos);
  EXPECT_NE(requests.find("GET /rest\n"), std::string::npos) << requests;
  EXPECT_NE(requests.find("Content-Type: application/json, text/plain; charset=utf-8"), std::string::npos) << requests;

  // A port nobody listens on, an untrusted chain, a name the certificate does
  // not hold, a server that never answers: the user is told in Polish what
  // failed, libcurl's own text goes to the log alone.
  struct Case {
    std::string url, ca;
    std::string said;
    CURLcode code;
  };
  const std::string refusedPort = "https://localhost:" + std::to_string(unusedPort());
  const Case refused[] = {
      {refusedPort + "/soap", server->ca(), "Brak połączenia z serwerem localhost."_cp, CURLE_COULDNT_CONNECT},
      {server->base() + "/soap", server->untrustedCa(), "Certyfikat serwera localhost nie jest zaufany.",
       CURLE_PEER_FAILED_VERIFICATION},
      {server->wrongHost() + "/soap", server->ca(), "Certyfikat serwera 127.0.0.1 nie jest zaufany.",
       CURLE_PEER_FAILED_VERIFICATION},
      {server->base() + "/wolno", server->ca(), "Upłynął czas oczekiwania na serwer localhost."_cp,
       CURLE_OPERATION_TIMEDOUT}};
  for (const Case& c : refused) {
    zux::session::SETPARVAL("CURLCAFILE", Value(c.ca));
    zux::session::SETPARVAL("CURLTIMEOUT", Value(1));
    seen.clear();
    fs::remove(kTransferLog);
    tavocurl t;
    t.cEndPointURL = c.url;
    t.InitHeader(SOAP11);
    ASSERT_TRUE(t.InitSession());
    t.cResp = "stare";
    t.CurlExecute("<x/>");
    EXPECT_FALSE(t.CurlOK()) << c.url;
    EXPECT_EQ(t.Error, c.code) << c.url;
    EXPECT_EQ(t.ErrorMsg, c.said) << c.url;
    EXPECT_EQ(t.cResp, "") << c.url;
    EXPECT_TRUE(saw(c.said)) << c.url;
    EXPECT_FALSE(saw(curl_easy_strerror(c.code))) << c.url;
    std::string log = zux::testing::readFile(kTransferLog);
    EXPECT_NE(log.find(curl_easy_strerror(c.code)), std::string::npos) << c.url << log;
    EXPECT_EQ(fs::status(kTransferLog).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
}

// A POST without a body sends an empty one, as the suite's modules call it by
// name: nothing is read from the program's standard input.
TEST_F(WebClient, AnEmptyPostSendsAnEmptyBody) {
  server->answer("/pusty", {200, "ok"});
  ASSERT_TRUE(server->start());
  int in[2];
  ASSERT_EQ(::pipe(in), 0);
  const std::string typed = "dane z klawiatury";
  ASSERT_EQ(::write(in[1], typed.data(), typed.size()), ssize_t(typed.size()));
  ::close(in[1]);
  const int savedIn = ::dup(STDIN_FILENO);
  ASSERT_GE(::dup2(in[0], STDIN_FILENO), 0);
  ::close(in[0]);
  zux::os::ScopeGuard back([savedIn] {
    ::dup2(savedIn, STDIN_FILENO);
    ::close(savedIn);
  });
  auto client = call("TAVOCURL", {}).as<zux::eval::Object>();
  ASSERT_TRUE(client);
  Value r;
  zux::eval::Args url{Value(server->base() + "/pusty")}, kind{Value(1)}, none;
  ASSERT_TRUE(client->send("CENDPOINTURL", url, r));
  ASSERT_TRUE(client->send("INITHEADER", kind, r));
  ASSERT_TRUE(client->send("INITSESSION", none, r));
  ASSERT_TRUE(client->send("CURLEXECUTE", none, r));
  EXPECT_EQ(r.text(), "ok");
  std::string requests = server->requests();
  EXPECT_NE(requests.find("POST /pusty\n"), std::string::npos) << requests;
  EXPECT_NE(requests.find("Content-Length: 0"), std::string::npos) << requests;
  EXPECT_EQ(requests.find(typed), std::string::npos) << requests;
  // What waits in standard input is still there.
  char buf[64];
  ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, std::size_t(std::max<ssize_t>(n, 0))), typed);
}

// Each kind of argument the clients hand libcurl reaches it as what it is and
// takes effect: numbers (the method, the failure on an error status, the time
// without a byte), texts and a list (the address, the CA file, the header), a
// callback with its data (the answer taken in many pieces), a 64-bit size (the
// body's length: a body with a zero byte in it ends where its size says, not at
// the zero); and what is asked back of a transfer, the status (a number) and the
// address it went to (a text).
TEST_F(WebClient, EachKindOfArgumentReachesLibcurl) {
  std::string answer;
  for (int i = 0; answer.size() < 300000; ++i) answer += std::to_string(i * 7919 % 100003) + ",";
  server->answer("/dane", {200, answer});
  server->answer("/pliki/20240305.7z", {503, "przerwa"});
  server->answer("/wolno", {200, "{}", 6});
  ASSERT_TRUE(server->start());
  answerWith(zux::console::K_ESC);

  const std::string body("przed\0po", 8);
  tavocurl post;
  post.cEndPointURL = server->base() + "/dane";
  post.InitHeader(REST_JSON);
  ASSERT_TRUE(post.InitSession());
  post.CurlExecute(body);
  EXPECT_TRUE(post.CurlOK()) << post.ErrorMsg;
  EXPECT_TRUE(post.cResp == answer) << post.cResp.size() << " bytes";
  ASSERT_EQ(server->bodies().size(), 1u);
  EXPECT_EQ(server->bodies()[0], body);
  std::string requests = server->requests();
  EXPECT_NE(requests.find("POST /dane\n"), std::string::npos) << requests;
  EXPECT_NE(requests.find("Content-Length: 8\n"), std::string::npos) << requests;
  EXPECT_NE(requests.find("Content-Type: application/json, text/plain; charset=utf-8"), std::string::npos) << requests;

  // The download fails on the error status and says which, from whom.
  zux::session::SETPARVAL("WLPPURL", Value(server->base()));
  zux::session::SETPARVAL("WLARCHIWIZER", Value("7z"));
  EXPECT_FALSE(call("GETPP", {Value(zux::eval::makeDate(2024, 3, 5))}).logical());
  EXPECT_TRUE(saw("Serwer localhost odpowiedział błędem 503."_cp));

  zux::session::SETPARVAL("CURLTIMEOUT", Value(1));
  tavocurl slow;
  slow.cEndPointURL = server->base() + "/wolno";
  slow.Method = 2;
  ASSERT_TRUE(slow.InitSession());
  const auto start = std::chrono::steady_clock::now();
  slow.CurlExecute();
  EXPECT_EQ(slow.Error, CURLE_OPERATION_TIMEDOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_NE(server->requests().find("GET /wolno\n"), std::string::npos);
}

TEST_F(WebClient, TracesHoldNoSecret) {
  const std::string secrets[] = {"KLUCZ-7f3a9c", "TOKEN-abc123xyz", "SESJA-5550"};
  tavocurl t;
  t.secrets.assign(std::begin(secrets), std::end(secrets));
  t.trace("BIR_Login.txt", "<Zaloguj><pKluczUzytkownika>KLUCZ-7f3a9c</pKluczUzytkownika></Zaloguj>");
  t.trace("BIR_Resp.txt", "<ZalogujResult>SESJA-5550</ZalogujResult><t>TOKEN-abc123xyz</t>");
  EXPECT_EQ(zux::testing::readFile(dir.file("BIR_Login.txt")),
            "<Zaloguj>\n<pKluczUzytkownika>************</pKluczUzytkownika>\n</Zaloguj>");
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    if (!e.is_regular_file()) continue;
    std::string bytes = zux::testing::readFile(e.path());
    for (const std::string& s : secrets) EXPECT_EQ(bytes.find(s), std::string::npos) << e.path() << " holds " << s;
  }
  EXPECT_EQ(fs::status(dir.file("BIR_Login.txt")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(WebClient, WhiteListQueries) {
  server->answer("/api/search/nip/1234567890?date=2024-03-05",
                 {200, "{\"result\":{\"subject\":{\"name\":\"X\",\"accountNumbers\":[\"11112222333344445555666677\","
                       "\"99990000111122223333444455\"]},\"requestDateTime\":\"05-03-2024 10:00:00\",\"requestId\":\"ab-1\"}}"});
  server->answer("/api/search/nip/1111111111?date=2024-03-05",
                 {400, "{\"code\":\"WL-113\",\"message\":\"Nieprawid\xc5\x82owy NIP\"}"});
  server->answer("/api/search/nip/2222222222?date=2024-03-05", {400, "{\"code\":\"WL-190\"}"});
  server->answer("/api/search/bank-account/11112222333344445555666677?date=2024-03-05",
                 {200, "{\"result\":{\"subjects\":[{\"nip\":\"1234567890\"}],\"requestDateTime\":\"t\",\"requestId\":\"r\"}}"});
  server->answer("/api/search/bank-account/00000000000000000000000000?date=2024-03-05",
                 {200, "{\"result\":{\"subjects\":[],\"requestDateTime\":\"t\",\"requestId\":\"r\"}}"});
  server->answer("/api/search/nip/12%2F34%3Fx%23y?date=2024-03-05", {200, "{\"result\":{}}"});
  ASSERT_TRUE(server->start());
  zux::session::SETPARVAL("WLURL", Value(server->base()));
  zux::eval::settings().dateFormat = "yy.mm.dd";
  const Value day(zux::eval::makeDate(2024, 3, 5));

  Value r = call("GETRFROMBL", {Value("1234567890"), day});
  ASSERT_EQ(r.array()->items.size(), 4u);
  EXPECT_EQ(json(r), "[[\"11112222333344445555666677\", \"99990000111122223333444455\"], \"\", \"05-03-2024 10:00:00\", \"ab-1\"]");
  EXPECT_NE(zux::testing::readFile(dir.file("BL_Result_N.txt")).find("ab-1"), std::string::npos);
  // No result: the message, else the code (the message from UTF-8).
  EXPECT_EQ(call("GETRFROMBL", {Value("1111111111"), day}).array()->items[1].text(), "Nieprawidłowy NIP"_cp);
  EXPECT_EQ(call("GETRFROMBL", {Value("2222222222"), day}).array()->items[1].text(), "WL-190");
  EXPECT_EQ(json(call("GETFROMBL", {Value("11112222333344445555666677"), day})), "[\"1234567890\", \"\", \"t\", \"r\"]");
  EXPECT_EQ(json(call("GETFROMBL", {Value("00000000000000000000000000"), day})), "[\"\", \"\", \"t\", \"r\"]");
  // A value cannot change the request.
  call("GETRFROMBL", {Value("12/34?x#y"), day});
  std::string requests = server->requests();
  EXPECT_NE(requests.find("GET /api/search/nip/1234567890?date=2024-03-05\n"), std::string::npos) << requests;
  EXPECT_NE(requests.find("GET /api/search/nip/12%2F34%3Fx%23y?date=2024-03-05\n"), std::string::npos) << requests;
  // A failed exchange: an empty list.
  server->stop();
  answerWith(zux::console::K_ESC);
  EXPECT_EQ(json(call("GETRFROMBL", {Value("1234567890"), day})), "[]");
}

// --------------------------------------------------------------------------
// The flat file.

// The flat file of a day as the service publishes it, packed: two known active
// payers after `extra` unknown ones, one exempt payer.
const char* const kFlatFile = R"PY(
import hashlib, json, os, sys
folder, day, extra = sys.argv[1], sys.argv[2], int(sys.argv[3])
def h(text):
    for _ in range(5000):
        text = hashlib.sha512(text.encode()).hexdigest()
    return text
active = h(day + '1234567890' + '11112222333344445555666677')
exempt = h(day + '5555555555' + '99990000111122223333444455')
other = h(day + '0000000000' + '00000000000000000000000000')
unknown = ''.join('  "%s",\r\n' % os.urandom(64).hex() for _ in range(extra))
with open(folder + '/' + day + '.json', 'w') as f:
    f.write('{"naglowek": {"dataGenerowaniaDanych": "%s"},\r\n "skrotyPodatnikowCzynnych": [\r\n%s  "%s",\r\n  "%s"\r\n ],\r\n'
            ' "skrotyPodatnikowZwolnionych": [\r\n  "%s"\r\n ],\r\n "maski": ["XXXX"]}\r\n' % (day, unknown, other, active, exempt))
)PY";

class FlatFile : public WebClient {
 protected:
  void SetUp() override {
    WebClient::SetUp();
    archive = packed("20240305", 0);
    folder = flatFileFolder();
  }
  // The archive of the day's flat file.
  std::string packed(const std::string& day, int extra) {
    fs::path src = dir.path() / ("pack" + day);
    fs::create_directories(src);
    std::ofstream(src / "make.py") << kFlatFile;
    int rc = 0;
    zux::testing::runCommand("/usr/bin/python3 '" + (src / "make.py").string() + "' '" + src.string() + "' " + day + " " +
                                 std::to_string(extra),
                             &rc);
    zux::testing::runCommand("cd '" + src.string() + "' && 7z a " + day + ".7z " + day + ".json >/dev/null 2>&1", &rc);
    return zux::testing::readFile(src / (day + ".7z"));
  }
  Value check(const char* nip, const char* account) {
    return call("VERYPP", {Value(nip), Value(account), Value("20240305")});
  }
  std::string archive;
  std::string folder;
  const Value day{zux::eval::makeDate(2024, 3, 5)};
};

TEST_F(FlatFile, BroughtSplitAndSearched) {
  ASSERT_FALSE(archive.empty());
  server->answer("/pliki/20240305.7z", {200, archive});
  ASSERT_TRUE(server->start());
  zux::session::SETPARVAL("WLPPURL", Value(server->base()));
  answerWith(zux::console::K_ESC);
  EXPECT_EQ(json(check("1234567890", "11112222333344445555666677")), "[]");  // nothing brought yet
  EXPECT_TRUE(call("GETPP", {day}).logical());
  ASSERT_TRUE(fs::exists(folder + "20240305.spc"));
  std::string active = zux::testing::readFile(folder + "20240305.spc");
  EXPECT_EQ(active.front(), '"');
  EXPECT_EQ(active.back(), '"');
  EXPECT_EQ(active.find('\n'), std::string::npos);
  EXPECT_EQ(std::count(active.begin(), active.end(), ','), 1);

  Value a = check("1234567890", "11 1122 2233 3344 4455 5566 6677");
  EXPECT_EQ(a.array()->items[0].text(), "1234567890");
  EXPECT_EQ(a.array()->items[1].text(), "");
  EXPECT_EQ(a.array()->items[3].text(), "PP-20240305");
  EXPECT_EQ(check("5555555555", "99990000111122223333444455").array()->items[1].text(), "");
  Value unknown = check("1234567890", "99990000111122223333444455");
  EXPECT_EQ(unknown.array()->items[0].text(), "");
  EXPECT_EQ(unknown.array()->items[1].text(), "Rachunek nie jest poprawny");

  // Brought already: nothing is sent.
  seen.clear();
  std::string before = server->requests();
  EXPECT_TRUE(call("GETPP", {day}).logical());
  EXPECT_TRUE(saw("Plik płaski jest aktualny."_cp));
  EXPECT_EQ(server->requests(), before);

  // The folder tidied: three files of the day stay.
  fs::remove(folder + "20240305.7z");
  EXPECT_EQ(call("PREPDIRPP", {Value("20240305")}).number(), 1);
  std::ofstream(folder + "20240306.json") << "{}";
  EXPECT_EQ(call("PREPDIRPP", {Value("20240305")}).number(), 1);
  EXPECT_FALSE(fs::exists(folder + "20240306.json"));
  for (const char* extra : {"20240305.a", "20240305.b"}) std::ofstream(folder + extra) << "";
  EXPECT_EQ(call("PREPDIRPP", {Value("20240305")}).number(), 2);
  EXPECT_EQ(call("PREPDIRPP", {Value("20990101")}).number(), 0);
}

// A flat file of many payers, brought slowly but steadily: it comes whole,
// however long that takes; only a transfer at a standstill is ended.
TEST_F(FlatFile, ASlowButSteadyDownloadIsNotCut) {
  const std::string large = packed("20240308", 12000);
  ASSERT_GT(large.size(), 500000u);
  // 32 KB each tenth of a second: some seconds in all, never a second without a byte.
  server->answer("/pliki/20240308.7z", {200, large, 0, 32768, 100});
  ASSERT_TRUE(server->start());
  zux::session::SETPARVAL("WLPPURL", Value(server->base()));
  zux::session::SETPARVAL("CURLTIMEOUT", Value(1));
  answerWith(zux::console::K_ESC);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(call("GETPP", {Value(zux::eval::makeDate(2024, 3, 8))}).logical()) << (seen.empty() ? "" : seen.back());
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(zux::testing::readFile(folder + "20240308.7z") == large);
  Value a = call("VERYPP", {Value("1234567890"), Value("11112222333344445555666677"), Value("20240308")});
  ASSERT_TRUE(a.isArray());
  ASSERT_EQ(a.array()->items.size(), 5u);
  EXPECT_EQ(a.array()->items[1].text(), "");
}

TEST_F(FlatFile, WhatGoesWrongIsTold) {
  server->answer("/pliki/20240306.7z", {200, "to nie jest archiwum"});
  ASSERT_TRUE(server->start());
  zux::session::SETPARVAL("WLPPURL", Value(server->base()));
  answerWith(zux::console::K_ESC);
  struct Case {
    const char* archiver;
    Value date;
    std::string message;
  };
  const Case cases[] = {
      {"7z", Value(zux::eval::makeDate(2024, 3, 5)), "Błąd podczas pobierania pliku płaskiego."_cp},  // 404
      {"7z", Value(zux::eval::makeDate(2024, 3, 6)), "Błąd podczas rozpakowania pliku płaskiego."_cp},
      {"/nie/ma/7z", Value(zux::eval::makeDate(2024, 3, 5)), "Brak programu /nie/ma/7z"},
  };
  for (const Case& c : cases) {
    seen.clear();
    zux::session::SETPARVAL("WLARCHIWIZER", Value(c.archiver));
    EXPECT_FALSE(call("GETPP", {c.date}).logical()) << c.message;
    EXPECT_TRUE(saw(c.message)) << c.message;
    EXPECT_FALSE(fs::exists(folder + "20240305.spc"));
  }
  // The service out of reach: the user is told in Polish what failed, before
  // the download's own message; libcurl's text goes to the transfers' log.
  seen.clear();
  zux::session::SETPARVAL("WLARCHIWIZER", Value("7z"));
  zux::session::SETPARVAL("WLPPURL", Value("https://localhost:" + std::to_string(unusedPort())));
  EXPECT_FALSE(call("GETPP", {Value(zux::eval::makeDate(2024, 3, 5))}).logical());
  ASSERT_GE(seen.size(), 2u);
  EXPECT_NE(seen[seen.size() - 2].find("Brak połączenia z serwerem localhost."_cp), std::string::npos);
  EXPECT_NE(seen.back().find("Błąd podczas pobierania pliku płaskiego."_cp), std::string::npos);
  EXPECT_FALSE(saw(curl_easy_strerror(CURLE_COULDNT_CONNECT)));
  EXPECT_NE(zux::testing::readFile(kTransferLog).find(curl_easy_strerror(CURLE_COULDNT_CONNECT)), std::string::npos);
  // A flat file without its exempt section: no hash file is left.
  fs::create_directories(folder);
  std::ofstream(folder + "20240307.json") << "{\"skrotyPodatnikowCzynnych\": [\"a\"], \"maski\": []}";
  EXPECT_FALSE(PREPAREPP(zux::eval::makeDate(2024, 3, 7)));
  EXPECT_FALSE(fs::exists(folder + "20240307.spz"));
  std::ofstream(folder + "20240307.json") << "{\"skrotyPodatnikowCzynnych\": [ \r\n ], \"skrotyPodatnikowZwolnionych\": [\"b\"], \"maski\": []}";
  EXPECT_FALSE(PREPAREPP(zux::eval::makeDate(2024, 3, 7)));
}

}  // namespace
