/*
 * Asks the Polish VAT-status service, the EU VAT number check, two business registers and an
 * online shop for data over SOAP, and fetches files over FTP with libcurl. A SOAP client is filled
 * by its New, builds its request as text, sends it through the tavocurl base class and cuts the
 * wanted fields out of the answer. The company register needs a fixed order: login, search, full
 * report, logout, because each step uses what the one before left in the object. The upper-case
 * functions wrap one whole query, and the send methods give the suite's modules the same objects
 * by name.
 */
#include "netclients/registers.hpp"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/sha.h>

#include <cstdio>
#include <filesystem>

#include "data/by_name.hpp"
#include "data/utils.hpp"
#include "netclients/libxml2_loader.hpp"
#include "output/forms.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/late_library.hpp"
#include "platform/os/secrets.hpp"
#include "ui/alert.hpp"

namespace zux::netclients {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// The services as each publishes itself in its service description: the
// addresses (named parameters with these defaults), namespaces and actions.

struct Address {
  const char* setting;
  const char* url;
};
// The row's first text is what serviceAddress looks up, and its second is the address passed on as
// the default. A client asking for a name without a row here gets an empty address.
constexpr Address kAddresses[] = {
    {"MFVATURL", "https://sprawdz-status-vat.mf.gov.pl/"},
    {"VIESURL", "https://ec.europa.eu/taxation_customs/vies/services/checkVatService"},
    {"BIRURL", "https://wyszukiwarkaregon.stat.gov.pl/wsBIR/UslugaBIRzewnPubl.svc"},
    {"BIRTESTURL", "https://wyszukiwarkaregontest.stat.gov.pl/wsBIR/UslugaBIRzewnPubl.svc"},
    {"CEIDGURL", "https://datastore.ceidg.gov.pl/CEIDG.DataStore/services/NewDataStoreProvider.svc"},
    {"IDOURL", "https://client.iai-shop.com"},
};

namespace ns {
// Namespace names are compared as plain strings, so a changed letter or a lost final slash makes a
// different namespace.
constexpr const char* kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kSoapEncoding = "http://schemas.xmlsoap.org/soap/encoding/";
constexpr const char* kXsd = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kAddressing = "http://www.w3.org/2005/08/addressing";
constexpr const char* kMF = "http://www.mf.gov.pl/uslugiBiznesowe/uslugiDomenowe/AP/WeryfikacjaVAT/2018/03/01";
constexpr const char* kMFAction =
    "http://www.mf.gov.pl/uslugiBiznesowe/uslugiDomenowe/AP/WeryfikacjaVAT/2018/03/01/WeryfikacjaVAT/SprawdzNIP";
constexpr const char* kVIES = "urn:ec.europa.eu:taxud:vies:services:checkVat:types";
constexpr const char* kBIRPublic = "http://CIS/BIR/PUBL/2014/07";
constexpr const char* kBIRGeneral = "http://CIS/BIR/2014/07";
constexpr const char* kBIRData = "http://CIS/BIR/PUBL/2014/07/DataContract";
// Both BIR action texts end with a slash because BIRExecute appends the operation name to them,
// giving for example ".../IUslugaBIRzewnPubl/Zaloguj".
constexpr const char* kBIRPublicAction = "http://CIS/BIR/PUBL/2014/07/IUslugaBIRzewnPubl/";
constexpr const char* kBIRGeneralAction = "http://CIS/BIR/2014/07/IUslugaBIR/";
constexpr const char* kCEIDG = "http://tempuri.org/";
constexpr const char* kCEIDGArrays = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
constexpr const char* kCEIDGAction = "http://tempuri.org/INewDataStoreProvider/GetMigrationDataExtendedAddressInfo";
// These paths are appended directly to the shop's address, so they bring the slash themselves and
// the default address ends without one.
constexpr const char* kIdoClientsPath = "/api/?gate=clients/getClients/168/soap";
constexpr const char* kIdoOrdersPath = "/api/?gate=orders/get/179/soap";
}  // namespace ns

// A request body: every line ends with a line feed followed by a carriage return.
class Body {
 public:
  Body& operator<<(const std::string& line) {
    text_ += line;
    text_ += "\n\r";
    return *this;
  }
  // Text put on without a line end.
  Body& raw(const std::string& text) {
    text_ += text;
    return *this;
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// Only the value goes through xmlValue. The name is written as it stands into both tags, so it may
// carry a prefix but no attributes.
std::string element(const std::string& name, const std::string& cp852) {
  return "<" + name + ">" + xmlValue(cp852) + "</" + name + ">";
}

// A SOAP 1.1 envelope with the namespace bindings, an empty header and the lines of its body.
std::string soap11(const std::string& bindings, std::initializer_list<std::string> lines) {
  // The bindings follow a closing quote directly, so they must begin with a blank. The lines are
  // put in unescaped: values have to come through element() first.
  Body b;
  b << std::string("<soapenv:Envelope xmlns:soapenv=\"") + ns::kSoap11 + "\"" + bindings + ">" << "<soapenv:Header/>"
    << "<soapenv:Body>";
  for (const std::string& l : lines) b << l;
  b << "</soapenv:Body>"
    << "</soapenv:Envelope>";
  return b.str();
}

// One exchange of a client: the request traced, sent, the answer traced; false
// when it failed (the base class has shown why).
bool exchange(tavocurl& c, const std::string& body, const char* requestTrace, const char* answerTrace) {
  // The request is traced before the session is opened, so its trace is made even when no
  // connection follows. The answer is traced only after a transfer without an error.
  c.trace(requestTrace, body);
  if (!c.InitSession()) return false;
  c.CurlExecute(body);
  if (c.Error != 0) return false;
  c.trace(answerTrace, c.cResp);
  return true;
}

// A text of the tax number argument: a number is written without decimals.
std::optional<std::string> taxNumberText(const Value& v) {
  // Anything but a text gives nothing, a number included, and the callers then stop before a
  // request is built. An empty text does pass and is turned away later by the client's own check.
  if (!v.isText()) return std::nullopt;
  return text::trim(v.text());
}

std::string identText(const Value& v) {
  if (v.isText()) return text::trim(v.text());
  if (v.isNumber()) {
    // Identifiers held as numbers are written whole, so 1234.0 gives "1234" with no decimal point.
    // Any type other than text or number gives an empty text.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v.number());
    return buf;
  }
  return {};
}

std::string trimmedVar(const char* name) {
  // The variable's existence is checked before it is read. A missing variable and one that holds
  // no text both give an empty text, so callers need a single test for "not set".
  Value v = eval::varExists(name) ? eval::varGet(name) : Value();
  return v.isText() ? text::trim(v.text()) : std::string();
}

std::string hexSha1(std::string_view s) {
  // The 20 bytes of the digest become 40 lower-case hexadecimal digits, the high half of each byte
  // first: 0xAF is written "af".
  unsigned char md[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(s.data()), s.size(), md);
  static const char* h = "0123456789abcdef";
  std::string out;
  for (unsigned char c : md) {
    out += h[c >> 4];
    out += h[c & 15];
  }
  return out;
}

// The text between two tags of an answer, its references resolved (the register's
// search answer carries its XML escaped once more), in code page 852.
std::string cutValue(const tavocurl& c, const std::string& start, const std::string& end) {
  // Two passes are needed for a value escaped twice: "&amp;amp;" becomes "&amp;" and then "&". The
  // conversion to the code page comes last, when the references are already characters.
  return text::fromUtf8(xmlUnescape(xmlUnescape(c.GetInfo(start, end, false))));
}

}  // namespace

std::string serviceAddress(const char* setting) {
  for (const Address& a : kAddresses)
    if (std::string_view(a.setting) == setting) return settingText(a.setting, a.url);
  return {};
}

// A secret that is not there gives nothing, while an empty one gives an empty text. The callers
// here treat both alike through value_or. Line ends and blanks at the end are stripped in whatever
// mix they come, since a line end left in the key would be sent as part of it.
std::optional<std::string> readSecretKey(const char* name) {
  auto text = os::readSecret(name);
  if (!text) return std::nullopt;
  std::string t = *text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
  return text::trim(t);
}

// ---------------------------------------------------------------------------
// The VAT-payer status.

void FromMF::New(const std::string& nip) {
  // The address is looked up here once, so a setting changed later takes effect only after another
  // New.
  cNIP = nip;
  cEndPointURL = serviceAddress("MFVATURL");
  InitHeader();
}

void FromMF::InitHeader() {
  tavocurl::InitHeader(SOAP11);
  // SOAP 1.1 names the operation in this HTTP header, its value in quotes. The company register
  // uses SOAP 1.2 and names its operation inside the envelope instead.
  aHeader.push_back(std::string("SOAPAction: \"") + ns::kMFAction + "\"");
}

bool FromMF::MFExecute() {
  // An empty number ends here without a request. A result of true says only that an answer arrived
  // and was read; the status itself is in cMsgCode and cMsgText.
  if (cNIP.empty()) return false;
  const std::string body = soap11(std::string(" xmlns:ns=\"") + ns::kMF + "\"", {element("ns:NIP", cNIP)});
  if (!exchange(*this, body, "SetWeryNIP.txt", "SprawdzNIP.txt")) return false;
  GetWeryNIP();
  return true;
}

void FromMF::GetWeryNIP() {
  cMsgCode = GetInfo("<Kod>", "</Kod>");
  cMsgText = text::fromUtf8(xmlUnescape(GetInfo("<Komunikat>", "</Komunikat>", false)));
}

// Splits a message for a form with two result lines. Up to 70 characters stay whole; a longer one
// is cut after the last blank among its first 70, and that blank stays with the first part. With
// 80 characters and a blank at index 65 the parts have 66 and 14. Without a blank the cut falls at
// exactly 70. The second part has no length limit.
std::pair<std::string, std::string> splitForTwoLines(const std::string& message) {
  std::string m = text::trim(message);
  if (m.size() <= 70) return {m, ""};
  std::size_t blank = m.rfind(' ', 69);
  std::size_t cut = blank == std::string::npos ? 70 : blank + 1;
  return {m.substr(0, cut), m.substr(cut)};
}

std::optional<std::string> VERYNIPAPI(const Value& nip, std::string& message, bool show) {
  // The message is written only after a successful exchange. On every earlier return the caller's
  // text stays as it was and the result is empty, which sets "not asked or failed" apart from a
  // code the service gave.
  auto number = taxNumberText(nip);
  if (!number) return std::nullopt;
  FromMF mf;
  mf.New(*number);
  if (!mf.MFExecute()) return std::nullopt;
  message = mf.cMsgText;
  if (show) ui::alert(mf.cMsgCode + ";" + mf.cMsgText);
  return mf.cMsgCode;
}

std::optional<std::string> VERYNIP(const Value& nip, std::string& message, bool show, int print) {
  auto code = VERYNIPAPI(nip, message, show);
  // The form is printed only for the value 1 and only when there is a code. A code also proves
  // that the number was a text, which is why taxNumberText can be dereferenced below without a
  // check.
  if (code && print == 1) {
    auto [first, second] = splitForTwoLines(message);
    // The form gets its data through these private variables by name, so it has to run while the
    // scope is still open, before this block ends.
    eval::PrivateScope scope;
    scope.declare("CPNIP", Value(*taxNumberText(nip)));
    scope.declare("DDATA", Value(data::clockNow().date));
    scope.declare("CWYNIK", Value(first));
    scope.declare("CWYNIKCD", Value(second));
    output::W_FORM("\\RV\\INSTAL\\wenip");
  }
  return code;
}

// ---------------------------------------------------------------------------
// The EU VAT number check.

void FromVIES::New(const std::string& countryAndNumber) {
  // The first two characters are the country and the rest is the number: "PL1234567890" gives "PL"
  // and "1234567890". Nothing in between is dropped, so a blank after the country stays in the
  // number. A text of two characters or fewer leaves the number empty, and VIESExecute then
  // refuses to send.
  cCntry = countryAndNumber.substr(0, std::min<std::size_t>(2, countryAndNumber.size()));
  cNIP = countryAndNumber.size() > 2 ? countryAndNumber.substr(2) : std::string();
  cEndPointURL = serviceAddress("VIESURL");
  InitHeader();
}

void FromVIES::InitHeader() { tavocurl::InitHeader(SOAP11); }

bool FromVIES::VIESExecute() {
  if (cNIP.empty() || cCntry.empty()) return false;
  const std::string body =
      soap11(std::string(" xmlns:urn=\"") + ns::kVIES + "\"",
             {"<urn:checkVat>", element("urn:countryCode", cCntry), element("urn:vatNumber", cNIP), "</urn:checkVat>"});
  // True means that an answer came and was read, even if it was a fault. Callers tell the two
  // apart by cError, which GetWeryVIES sets or clears.
  if (!exchange(*this, body, "SetVIES.txt", "DataVIES.txt")) return false;
  GetWeryVIES();
  return true;
}

void FromVIES::GetWeryVIES() {
  cValid = GetInfo("<ns2:valid>", "</ns2:valid>");
  cError.clear();
  // An answer without the validity element is taken as a fault. cError then becomes non-empty, the
  // user is told here, and the name and address are not read.
  if (cValid.empty()) {
    std::string fault = cutValue(*this, "<faultstring>", "</faultstring>");
    cError = "Błąd przetwarzania: "_cp + fault;
    if (fault == "INVALID_INPUT") cError += ";prawdopodobnie niepoprawny numer NIP";
    ui::alert(cError);
    return;
  }
  cName = cutValue(*this, "<ns2:name>", "</ns2:name>");
  // The same element may come without the namespace prefix, so the plain tag is tried when the
  // prefixed one gives nothing. The address below is read in the same way.
  if (cName.empty()) cName = cutValue(*this, "<name>", "</name>");
  cAddress = cutValue(*this, "<ns2:address>", "</ns2:address>");
  if (cAddress.empty()) cAddress = cutValue(*this, "<address>", "</address>");
}

bool VERYVIESAPI(const Value& given, std::string& message, bool show) {
  // A value that is not a text becomes an empty one, which VIESExecute rejects, so the result is
  // false and the message stays untouched.
  std::string t = given.isText() ? text::trim(given.text()) : std::string();
  FromVIES v;
  v.New(t);
  if (!v.VIESExecute()) return false;
  // The message is the number followed by the service's answer or by the error, for example
  // "PL1234567890 true". A fault has already been shown by GetWeryVIES, so the alert below is left
  // to answers without an error.
  message = t + " " + (v.cError.empty() ? v.cValid : v.cError);
  if (show && v.cError.empty()) ui::alert(v.cValid + ";" + v.cName + ";" + v.cAddress);
  return v.cValid == "true";
}

// ---------------------------------------------------------------------------
// The company register.

void FromBIR::New(const std::string& nip, const std::string& key) {
  cNIP = nip;
  cLogin = key;
  // Results of an earlier company are emptied, so a field the next answer lacks cannot show the
  // old value. The secrets list is replaced rather than extended; Login adds the new session id to
  // it.
  aBIRData.fill(std::string());
  secrets = {key};
  InitHeader();
}

void FromBIR::InitHeader() { tavocurl::InitHeader(SOAP12); }

std::string FromBIR::endpoint() const {
  // GUSLOG alone chooses between the test and the real register, whatever key the object was
  // given. GETFROMBIR picks its key by the same test, and the two must stay in step so that a key
  // goes to the register it belongs to.
  return trimmedVar("GUSLOG").empty() ? serviceAddress("BIRTESTURL") : serviceAddress("BIRURL");
}

bool FromBIR::InitSession() {
  // Runs before each request of BIRExecute. The Sid header is added after InitHeader and only once
  // Login has stored an id, so the login request goes without it and later ones carry the current
  // id.
  InitHeader();
  if (!cSessionId.empty()) aHeader.push_back("Sid: " + cSessionId);
  cEndPointURL = endpoint();
  return tavocurl::InitSession();
}

std::string FromBIR::BIRExecute(int method) {
  // Zero repeats the method recorded in nMethod by the last request. GetValue records 4 and then
  // clears its parameter name, so a zero straight after it sends nothing.
  if (method == 0) method = nMethod;
  struct Request {
    const char* operation;
    const char* trace;
  };
  // The row order is the method number less one: 1 logs in, 2 searches, 3 fetches the full report,
  // 4 reads a parameter, 5 logs out. The switch below uses the same numbers, so a new row means
  // changes in both and in the range check.
  static const Request requests[] = {{"Zaloguj", "SetZaloguj.txt"},
                                     {"DaneSzukaj", "SetDaneSzukaj.txt"},
                                     {"DanePobierzPelnyRaport", "SetPelnyRaport.txt"},
                                     {"GetValue", "SetGetValue.txt"},
                                     {"Wyloguj", "SetWyloguj.txt"}};
  // A number outside 1 to 5, or method 4 without a parameter name, returns before anything is
  // traced, sent or recorded.
  if (method < 1 || method > 5 || (method == 4 && cBIRFlag.empty())) return {};
  const Request& r = requests[method - 1];
  // GetValue belongs to the register's general namespace and action prefix, the other four
  // operations to the public one. Binding and action have to change together.
  const bool general = method == 4;
  const std::string op = r.operation;
  std::string bindings = std::string(" xmlns:ns=\"") + (general ? ns::kBIRGeneral : ns::kBIRPublic) + "\"";
  if (method == 2) bindings += std::string(" xmlns:dat=\"") + ns::kBIRData + "\"";
  Body b;
  b << std::string("<soap:Envelope xmlns:soap=\"") + ns::kSoap12 + "\"" + bindings + ">"
    << std::string("<soap:Header xmlns:wsa=\"") + ns::kAddressing + "\">" << element("wsa:To", endpoint())
    << element("wsa:Action", std::string(general ? ns::kBIRGeneralAction : ns::kBIRPublicAction) + op)
    << "</soap:Header>"
    << "<soap:Body>"
    << "<ns:" + op + ">";
  switch (method) {
    case 1: b << element("ns:pKluczUzytkownika", cLogin); break;
    case 2: {
      b << "<ns:pParametryWyszukiwania>";
      // The seven criteria are written in alphabetical order, and only Nip is filled; the other
      // six go out as empty elements.
      for (const char* name : {"Krs", "Krsy", "Nip", "Nipy", "Regon", "Regony14zn", "Regony9zn"})
        b << "<!--Optional:-->" << element(std::string("dat:") + name, std::string_view(name) == "Nip" ? cNIP : "");
      b << "</ns:pParametryWyszukiwania>";
      break;
    }
    // The report needs the REGON number and the report name that GetData leaves in the object, so
    // method 3 makes sense only after a search.
    case 3: b << element("ns:pRegon", cREGON) << element("ns:pNazwaRaportu", cRaport); break;
    case 4: b << element("ns:pNazwaParametru", cBIRFlag); break;
    // Only method 5 gets here, because the range was checked above.
    default: b << element("ns:pIdentyfikatorSesji", cSessionId); break;
  }
  b << "</ns:" + op + ">"
    << "</soap:Body>"
    << "</soap:Envelope>";
  nMethod = method;
  trace(r.trace, b.str());
  // This is the class's own InitSession, which puts the session id into the headers. When it
  // fails, an empty text is returned.
  if (!InitSession()) return {};
  return CurlExecute(b.str());
}

bool FromBIR::Login() {
  BIRExecute(1);
  if (Error != 0) return false;
  // A login that was answered but gave no id is marked with -3 in ErrorBIR, apart from a failed
  // transfer, which shows in Error. A received id joins the secrets before the answer holding it
  // is traced.
  cSessionId = xmlUnescape(GetInfo("<ZalogujResult>", "</ZalogujResult>", false));
  if (cSessionId.empty()) ErrorBIR = -3;
  else secrets.push_back(cSessionId);
  trace("login.txt", cResp);
  return CurlOK();
}

void FromBIR::GetValue(const std::string& parameter) {
  // The parameter name is passed to BIRExecute through cBIRFlag and cleared right after the call,
  // also on failure, so method 4 cannot run again with an old name.
  cBIRFlag = parameter;
  BIRExecute(4);
  cBIRFlag.clear();
  if (Error != 0) return;
  trace("GetValue.txt", cResp);
  std::string v = text::trim(cutValue(*this, "<GetValueResult>", "</GetValueResult>"));
  // The first character decides where the value goes: "4" becomes the number 4 in ErrorBIR, while
  // a value beginning with anything but a digit goes to ErrorMsg. An empty value empties ErrorMsg
  // and leaves ErrorBIR alone.
  if (!v.empty() && std::isdigit(static_cast<unsigned char>(v[0]))) ErrorBIR = std::atol(v.c_str());
  else ErrorMsg = v;
}

void FromBIR::BIRSecExecute(int method) {
  BIRExecute(method);
  if (Error != 0) return;
  // Each GetValue is a request of its own and overwrites cResp. The answer of the main method is
  // therefore kept and put back at the end, since GetData and GetAllData cut their fields from it
  // afterwards.
  std::string kept = cResp;
  // Cleared first so that the alert below shows only what the register itself says about this
  // request.
  ErrorMsg.clear();
  GetValue("KomunikatKod");
  GetValue("KomunikatTresc");
  if (!ErrorMsg.empty()) ui::alert(ErrorMsg);
  cResp = kept;
}

bool FromBIR::GetData() {
  if (!CurlOK()) return false;
  BIRSecExecute(2);
  if (Error != 0) return false;
  trace("DaneSzukaj.txt", cResp);
  // The result is XML carried as escaped text, so the marks are searched in their escaped form. In
  // "&lt;Regon&gt;123&lt;/Regon&gt;" the cut runs from after "Regon&gt;" to "&lt;/Regon" and gives
  // 123.
  auto value = [&](const char* name) { return text::trim(cutValue(*this, std::string(name) + "&gt;", std::string("&lt;/") + name)); };
  struct Position {
    const char* name;
    int pos;
  };
  // Positions count from one, so 17 is stored at index 16. These eight places and the nine in
  // GetAllData fill 1 to 17 without overlap; a new field must not take a place used in either
  // table.
  static const Position positions[] = {{"Regon", 17}, {"Nazwa", 1},       {"Wojewodztwo", 11}, {"Powiat", 10},
                                       {"Gmina", 9},  {"Miejscowosc", 5}, {"KodPocztowy", 3},  {"Ulica", 6}};
  for (const Position& p : positions) aBIRData[std::size_t(p.pos - 1)] = value(p.name);
  // An answer without the number leaves the earlier cREGON in place, which a module may have set
  // by name.
  if (!aBIRData[16].empty()) cREGON = aBIRData[16];
  cTyp = text::trim(xmlUnescape(GetInfo("Typ&gt;", "&lt;/Typ", false)));
  // Without an entity type no report can be chosen, so -4 is recorded. SetRaport runs only if the
  // state is still good after that.
  if (cTyp.empty()) ErrorBIR = -4;
  cSilos = text::trim(xmlUnescape(GetInfo("SilosID&gt;", "&lt;/SilosID", false)));
  if (CurlOK()) SetRaport();
  return CurlOK();
}

void FromBIR::SetRaport() {
  // The name is emptied first, so a type or silo not listed here leaves no report from an earlier
  // search behind.
  cRaport.clear();
  if (cTyp == "F") {
    static const char* const silos[] = {"PublDaneRaportFizycznaOsoba", "PublDaneRaportDzialalnoscFizycznejCeidg",
                                        "PublDaneRaportDzialalnoscFizycznejRolnicza",
                                        "PublDaneRaportDzialalnoscFizycznejPozostala",
                                        "PublDaneRaportDzialalnoscFizycznejWKrupgn"};
    if (cSilos.empty()) cRaport = silos[0];
    else if (cSilos.size() == 1 && cSilos[0] >= '1' && cSilos[0] <= '4') cRaport = silos[cSilos[0] - '0'];
  } else if (cTyp == "LF") {
    cRaport = "PublDaneRaportLokalnaFizycznej";
  } else if (cTyp == "P") {
    cRaport = "PublDaneRaportPrawna";
  } else if (cTyp == "LP") {
    cRaport = "PublDaneRaportLokalnaPrawnej";
  }
}

bool FromBIR::GetAllData() {
  if (!GetData()) return false;
  // The search before this has set cREGON and cRaport, the two values the report request sends. If
  // the request fails, the fields found by the search remain in aBIRData although the result is
  // false.
  BIRSecExecute(3);
  if (Error != 0) return false;
  trace("PelnyRaport.txt", cResp);
  struct Position {
    const char* name;
    int pos;
  };
  static const Position positions[] = {{"nazwaSkrocona", 2},
                                       {"adSiedzKraj_Nazwa", 12},
                                       {"adSiedzMiejscowoscPoczty_Nazwa", 4},
                                       {"adSiedzNumerNieruchomosci", 7},
                                       {"adSiedzNumerLokalu", 8},
                                       {"numerTelefonu", 13},
                                       {"numerFaksu", 14},
                                       {"adresEmail", 15},
                                       {"adresStronyinternetowej", 16}};
  // The start mark leaves out the opening bracket, so it also fits an element whose name has
  // something in front of the listed part. That full name is not known here, so the cut ends at
  // the next closing tag instead of a named one.
  for (const Position& p : positions)
    aBIRData[std::size_t(p.pos - 1)] = text::trim(cutValue(*this, std::string(p.name) + "&gt;", "&lt;/"));
  return CurlOK();
}

bool FromBIR::Logout() {
  BIRExecute(5);
  if (Error != 0) return false;
  trace("logout.txt", cResp);
  return true;
}

Value GETFROMBIR(const Value& nip, bool display) {
  if (!nip.isText()) return Value();
  // With GUSLOG empty the key comes from the secret "GUSTEST", matching the test address that
  // endpoint() then chooses.
  std::string key = trimmedVar("GUSLOG");
  if (key.empty()) key = readSecretKey("GUSTEST").value_or("");
  FromBIR bir;
  bir.New(text::trim(nip.text()), key);
  // The search and the report are skipped when the login fails.
  bool ok = bir.Login() && bir.GetAllData();
  // The session is closed whatever went wrong after the login.
  bir.Logout();
  if (!ok) return Value();
  std::vector<Value> out;
  std::string shown;
  // The result keeps the places of aBIRData, so a module finds the company name in element 1 and
  // the REGON number in element 17, counted from one. A field the register did not give is an
  // empty text.
  for (const std::string& v : bir.aBIRData) {
    out.emplace_back(v);
    shown += v + ";";
  }
  if (display) ui::alert(shown);
  return Value::array(std::move(out));
}

// ---------------------------------------------------------------------------
// The business-activity register.

void FromCEIDG::New(const std::string& nip, const std::string& token) {
  cNIP = nip;
  cKey = token;
  secrets = {token};
  cEndPointURL = serviceAddress("CEIDGURL");
  InitHeader();
}

void FromCEIDG::InitHeader() {
  tavocurl::InitHeader(SOAP11);
  aHeader.push_back(std::string("SOAPAction: \"") + ns::kCEIDGAction + "\"");
}

bool FromCEIDG::CEIDGExecute() {
  // Both the number and the token are required; without either one nothing is sent or traced.
  if (cNIP.empty() || cKey.empty()) return false;
  const std::string body =
      soap11(std::string(" xmlns:tem=\"") + ns::kCEIDG + "\" xmlns:arr=\"" + ns::kCEIDGArrays + "\"",
             {"<tem:GetMigrationDataExtendedAddressInfo>", element("tem:AuthToken", cKey), "<tem:NIP>",
              element("arr:string", cNIP), "</tem:NIP>", "</tem:GetMigrationDataExtendedAddressInfo>"});
  return exchange(*this, body, "SetCEIDG.txt", "DataCEIDG.txt");
}

// The answer stays in its trace file, "DataCEIDG.txt", written by the exchange.
void FromCEIDG::GetDataCEIDG() {}

void GETFROMCEIDG(const Value& nip) {
  auto number = taxNumberText(nip);
  if (!number) return;
  FromCEIDG c;
  // A missing token is passed on as an empty text, which CEIDGExecute refuses. There is no result
  // for the caller in either case.
  c.New(*number, readSecretKey("CEIDGTOKEN").value_or(""));
  c.CEIDGExecute();
}

// ---------------------------------------------------------------------------
// The online shop.

std::string idoKey(const std::string& password, eval::Date day) { return hexSha1(eval::dtos(day) + hexSha1(password)); }

// False means that the login or the password is missing, which the user has been told. An unknown
// kind still returns true but leaves -7 in Error, and IdoExecute then sends nothing.
bool GetIdo::New(const std::string& ident, int kind) {
  cLogin = trimmedVar("IDOLOG");
  cPassword = trimmedVar("IDOPSW");
  if (cLogin.empty()) {
    ui::alert("Brak loginu do sklepu internetowego."_cp);
    return false;
  }
  if (cPassword.empty()) {
    ui::alert("Brak hasła do sklepu internetowego."_cp);
    return false;
  }
  cIdent = ident;
  nIdReq = kind;
  // The password itself is not sent. The key is the SHA-1 of the day as text followed by the
  // password's own SHA-1 in hexadecimal, for example "20240131" and 40 digits hashed again. It
  // therefore changes daily, and since it is written into cSetXML here, a request built on one day
  // carries that day's key.
  const std::string key = idoKey(cPassword, data::clockNow().date);
  secrets = {key, cPassword, cLogin};
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string envelope = std::string("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"") + ns::kSoap11 +
                               "\" xmlns:ns1=\"" + (kind == 1 ? "ApiClients" : "ApiOrders") + "\" xmlns:xsd=\"" + ns::kXsd +
                               "\" xmlns:xsi=\"" + ns::kXsi + "\" xmlns:SOAP-ENC=\"" + ns::kSoapEncoding +
                               "\" SOAP-ENV:encodingStyle=\"" + ns::kSoapEncoding + "\">";
  // Like element(), but with the xsi:type attribute, which stands in the opening tag only. The
  // value is escaped here, so callers pass it plain.
  auto typed = [](const char* name, const char* type, const std::string& value) {
    return std::string("<") + name + " xsi:type=\"" + type + "\">" + xmlValue(value) + "</" + name + ">";
  };
  Body b;
  if (kind == 1) {
    cEndPointURL = serviceAddress("IDOURL") + ns::kIdoClientsPath;
    cFileWe = "SetIdoClient.txt";
    cFileWy = "GetIdoClient.txt";
    // The declaration is joined to the envelope without a line end here, while the order request
    // puts it on a line of its own. In both it is the very first text, as XML demands.
    b.raw(declaration);
    b << envelope << "<SOAP-ENV:Body>"
      << "<ns1:getClients>"
      << "<getClientsRequest xsi:type=\"ns1:getClientsRequestType\">"
      << "<authenticate xsi:type=\"ns1:authenticateType\">" << typed("system_key", "xsd:string", key)
      << typed("system_login", "xsd:string", cLogin) << "</authenticate>"
      << "<params xsi:type=\"ns1:paramsType\">"
      << "<clients xsi:type=\"ns1:clientsData\">"
      << "<client_numbers SOAP-ENC:arrayType=\"xsd:int[1]\" xsi:type=\"ns1:clientNumberType\">"
      << typed("item", "xsd:int", ident) << "</client_numbers>"
      << "</clients>" << typed("results_page", "xsd:int", "0") << typed("results_limit", "xsd:int", "1")
      << "</params>"
      << "</getClientsRequest>"
      << "</ns1:getClients>"
      << "</SOAP-ENV:Body>"
      << "</SOAP-ENV:Envelope>";
  } else if (kind == 2) {
    // The order request names its login fields and page limits differently from the customer
    // request, so the two bodies cannot share those lines. It asks for up to 12 results, the
    // customer request for one.
    cEndPointURL = serviceAddress("IDOURL") + ns::kIdoOrdersPath;
    cFileWe = "SetIdoOrder.txt";
    cFileWy = "GetIdoOrder.txt";
    b << declaration << envelope << "<SOAP-ENV:Body>"
      << "<ns1:get>"
      << "<get xsi:type=\"ns1:requestType\">"
      << "<authenticate xsi:type=\"ns1:authenticateType\">" << typed("userLogin", "xsd:string", cLogin)
      << typed("authenticateKey", "xsd:string", key) << "</authenticate>"
      << "<params xsi:type=\"ns1:paramsType\">"
      << "<ordersSerialNumbers SOAP-ENC:arrayType=\"xsd:int[1]\" xsi:type=\"ns1:ordersSerialNumbersType\">"
      << typed("item", "xsd:int", ident) << "</ordersSerialNumbers>" << typed("resultsPage", "xsd:int", "0")
      << typed("resultsLimit", "xsd:int", "12") << "</params>"
      << "</get>"
      << "</ns1:get>"
      << "</SOAP-ENV:Body>"
      << "</SOAP-ENV:Envelope>";
  } else {
    ui::alert("Brak określenia rodzaju zapytania."_cp);
    Error = -7;
  }
  cSetXML = b.str();
  return true;
}

void GetIdo::initHeader() { tavocurl::InitHeader(SOAP12); }

std::string GetIdo::IdoExecute() {
  // An error left by New, such as the unknown kind, stops the call before any connection is made.
  if (Error != 0) return {};
  initHeader();
  if (!InitSession()) return {};
  trace(cFileWe, cSetXML);
  CurlExecute(cSetXML);
  // The session is closed after each request, whether it succeeded or not. The text returned is
  // whatever cResp holds, so the caller must look at Error before using it.
  EndSession();
  if (Error == 0) trace(cFileWy, cResp);
  return cResp;
}

Value GETIDOSELL(const Value& ident, int kind) {
  GetIdo ido;
  // New has already told the user what is missing, so no second alert is needed here.
  if (!ido.New(identText(ident), kind)) return Value();
  std::string answer = ido.IdoExecute();
  if (ido.Error != 0) {
    ui::alert("Wystąpił błąd."_cp);
    return Value();
  }
  return Value(answer);
}

Value GETIDOORDER(const Value& ident) { return GETIDOSELL(ident, 2); }

// The customer's fields as the shop's getClients answer names them; the error
// code and its text are the first two.
const std::vector<const char*> kIdoClientFields = {
    "client_id",        "client_login",    "client_code",    "client_email",       "client_firstname",
    "client_lastname",  "client_firm",     "client_nip",     "client_street",      "client_zipcode",
    "client_city",      "client_country_name", "client_phone1", "client_phone2",   "client_type",
};
namespace {
constexpr const char* kIdoErrorCode = "faultCode";
constexpr const char* kIdoErrorText = "faultString";

const xmlNode* firstNamed(const xmlNode* node, const char* name) {
  // Searches depth first in document order: the node itself, then its children, then its next
  // sibling. A null node gives null, so an element without children needs no check. The name
  // compared is the local one, as libxml2 keeps the prefix apart.
  for (const xmlNode* n = node; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0) return n;
    if (const xmlNode* inner = firstNamed(n->children, name)) return inner;
  }
  return nullptr;
}

std::optional<std::string> elementText(const xmlDoc* doc, const char* name) {
  const xmlNode* n = firstNamed(xmlDocGetRootElement(doc), name);
  // A missing element gives nothing and an empty one an empty text. Both callers turn the first
  // into the second.
  if (!n) return std::nullopt;
  xmlChar* content = xmlNodeGetContent(n);
  std::string out = content ? reinterpret_cast<const char*>(content) : "";
  // libxml2 allocated the content and leaves it to the caller to free; the text was copied into
  // out before that.
  xmlFree(content);
  return text::fromUtf8(out);
}
}  // namespace

Value GETIDOCLIENT(const Value& number) {
  // The answer is read with libxml2: without it the shop is not asked at all.
  if (!libxml2Loaded()) {
    ui::alert(os::missingLibrary(kLibxml2Name, "odczyt odpowiedzi sklepu jest niemożliwy."_cp));
    return Value();
  }
  Value answer = GETIDOSELL(number, 1);
  if (!answer.isText()) return Value();
  const std::string& xml = answer.text();
  // With these flags the parser opens no network connection for the document and prints no
  // messages. An answer it cannot read gives a null document, which the lines below have to allow
  // for.
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "answer.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  std::string code = doc ? elementText(doc, kIdoErrorCode).value_or("") : std::string();
  // Only the code "0" counts as success. An unreadable answer or one without the code gives an
  // empty text and so also ends here, with nothing after the colon if there is no error text.
  if (text::trim(code) != "0") {
    std::string why = doc ? elementText(doc, kIdoErrorText).value_or("") : std::string();
    if (doc) xmlFreeDoc(doc);
    ui::alert("Błąd: "_cp + why);
    return Value();
  }
  std::vector<Value> fields;
  // The result follows the order of kIdoClientFields, with an empty text for each element the
  // answer lacks, so a module can rely on the positions. The texts are copies, and the document
  // can be freed right after.
  for (const char* name : kIdoClientFields) fields.emplace_back(elementText(doc, name).value_or(""));
  xmlFreeDoc(doc);
  return Value::array(std::move(fields));
}

// ---------------------------------------------------------------------------
// The FTP fetcher.

const char* const kFtpArchive = "ftp/archiwum.zip";

namespace {
// fwrite returns the number of items, while libcurl expects bytes, hence the multiplication. A
// count smaller than what libcurl handed over makes it stop the transfer with a write error, as on
// a full disk.
size_t toFile(char* data, size_t size, size_t n, void* f) { return std::fwrite(data, size, n, static_cast<std::FILE*>(f)) * size; }
}  // namespace

GetFTP::~GetFTP() { EndSession(); }

bool GetFTP::New(const std::string& address) {
  cEndPointURL = address;
  return InitSession();
}

bool GetFTP::InitSession() {
  // A handle still open from an earlier call is released first, so calling this twice loses
  // nothing.
  EndSession();
  if (std::optional<std::string> unavailable = initTransfers()) {
    Error = CURLE_FAILED_INIT;
    ErrorMsg = *unavailable;
    ui::alert(ErrorMsg);
    return false;
  }
  CURL* c = curl_easy_init();
  if (!c) return false;
  hCurl = c;
  curl_easy_setopt(c, CURLOPT_URL, cEndPointURL.c_str());
  // Zero asks for a binary transfer, which leaves the bytes of an archive unchanged.
  curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
  applyTransferSettings(c);
  return true;
}

void GetFTP::Reset() {
  // This wipes the options but keeps the handle, so the settings made by InitSession are gone
  // until it is called again. The transfer itself sets only the address and the file to write to.
  if (hCurl) curl_easy_reset(static_cast<CURL*>(hCurl));
}

bool GetFTP::EndSession() {
  if (!hCurl) return false;
  curl_easy_cleanup(static_cast<CURL*>(hCurl));
  // Cleared so that a second call, or the destructor after an explicit end, does not free the
  // handle again. The result tells whether there was a session to end.
  hCurl = nullptr;
  return true;
}

namespace {
// One transfer of the session's address into the file; the session ends.
bool fetchInto(GetFTP& f, const std::string& file) {
  // Opens a session when none is there. From here on each path ends it, so one session serves one
  // transfer and the next call starts a new one.
  if (!f.hCurl && !f.InitSession()) return false;
  CURL* c = static_cast<CURL*>(f.hCurl);
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) {
    // Trouble with the local file is marked with -1, while a failed transfer leaves libcurl's own
    // positive code.
    f.Error = -1;
    f.ErrorMsg = "Nie można utworzyć zbioru "_cp + file;
    f.EndSession();
    ui::alert(f.ErrorMsg);
    return false;
  }
  curl_easy_setopt(c, CURLOPT_URL, f.cEndPointURL.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, toFile);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, out);
  CURLcode rc = curl_easy_perform(c);
  // Data still in the buffer is written by fclose, so a full disk may show only here. A failed
  // close therefore counts as a failed download even if libcurl reported success.
  bool closed = std::fclose(out) == 0;
  // The failure text is taken from the handle, so it must be read before EndSession frees it.
  if (rc != CURLE_OK) f.ErrorMsg = transferFailure(c, rc);
  f.EndSession();
  if (rc != CURLE_OK || !closed) {
    f.Error = rc != CURLE_OK ? static_cast<long>(rc) : -1;
    if (rc == CURLE_OK) f.ErrorMsg = "Błąd zapisu zbioru "_cp + file;
    std::error_code ec;
    // A partial file is removed, so that a broken archive or listing is not taken for a complete
    // one. A failure to remove it is ignored, and the transfer's error is still the one shown.
    fs::remove(file, ec);
    ui::alert(f.ErrorMsg);
    return false;
  }
  f.Error = 0;
  f.ErrorMsg.clear();
  return true;
}
}  // namespace

// The transfer is the same as in DownLoad with another target file. For FTP, libcurl gives a
// directory listing when the address ends with a slash.
bool GetFTP::GetDir() { return fetchInto(*this, "dir_ftp.111"); }

bool GetFTP::DownLoad() {
  // fopen does not create folders, so the archive's folder is made first. An error here is not
  // examined; it shows as a file that cannot be created in fetchInto.
  std::error_code ec;
  fs::create_directories(fs::path(kFtpArchive).parent_path(), ec);
  return fetchInto(*this, kFtpArchive);
}

// ---------------------------------------------------------------------------
// The classes' members and methods for the suite's modules that use them by name.

namespace {

std::string argText(const Args& a, std::size_t i) { return a.size() > i && a[i].isText() ? a[i].text() : std::string(); }
// A missing argument counts as 0, so BIREXECUTE sent without one repeats the last method.
int argInt(const Args& a, std::size_t i) { return a.size() > i && a[i].isNumber() ? static_cast<int>(a[i].number()) : 0; }

// A text member read, and set when an argument is given.
bool textMember(std::string& field, Args& args, Value& result) {
  // An argument that is not a text empties the field instead of leaving it. The result is the
  // value after the change, not the previous one.
  if (args.size() > 0) field = argText(args, 0);
  result = Value(field);
  return true;
}

// Points into the object that is handling the message, so a list of these is good only for the
// duration of that send call.
struct Member {
  const char* name;
  std::string* field;
};
// True means that the name was found and answered; false lets the caller go on to the methods.
// Names are compared exactly, so the lists hold them in upper case, the form they are looked up
// in.
bool members(std::string_view message, std::initializer_list<Member> list, Args& args, Value& result) {
  for (const Member& m : list)
    if (message == m.name) return textMember(*m.field, args, result);
  return false;
}

}  // namespace

namespace {

// The methods of a class by name, each row a call on the object.
template <class T>
struct MethodRow {
  const char* name;
  Value (*run)(T&, Args&);
};

// A row's call of a method without arguments: its logical or text result, or
// nothing for a method without one.
template <auto Method, class T>
Value call(T& o, Args&) {
  // A void call cannot be wrapped in a Value, so the choice is made at compile time and only the
  // branch that fits the method is built.
  if constexpr (std::is_void_v<decltype((o.*Method)())>) {
    (o.*Method)();
    return Value();
  } else {
    return Value((o.*Method)());
  }
}
template <class T, std::size_t N>
bool methods(T& self, const MethodRow<T> (&rows)[N], std::string_view message, Args& args, Value& result) {
  for (const MethodRow<T>& r : rows)
    if (message == r.name) {
      result = r.run(self, args);
      return true;
    }
  return false;
}

}  // namespace

bool FromMF::send(std::string_view message, Args& args, Value& result) {
  static const MethodRow<FromMF> rows[] = {
      {"NEW", [](FromMF& o, Args& a) { return o.New(argText(a, 0)), Value(); }},
      {"INITHEADER", call<&FromMF::InitHeader>},
      {"MFEXECUTE", call<&FromMF::MFExecute>},
      {"GETWERYNIP", call<&FromMF::GetWeryNIP>},
  };
  // The three are tried in order and the first that knows the name ends the search. The class's
  // own INITHEADER thus comes before anything the base class may offer, and a name unknown to all
  // gets the base class's verdict. The other send methods work the same way.
  return members(message, {{"CNIP", &cNIP}, {"CMSGTEXT", &cMsgText}, {"CMSGCODE", &cMsgCode}}, args, result) ||
         methods(*this, rows, message, args, result) || tavocurl::send(message, args, result);
}

bool FromVIES::send(std::string_view message, Args& args, Value& result) {
  static const MethodRow<FromVIES> rows[] = {
      {"NEW", [](FromVIES& o, Args& a) { return o.New(argText(a, 0)), Value(); }},
      {"INITHEADER", call<&FromVIES::InitHeader>},
      {"VIESEXECUTE", call<&FromVIES::VIESExecute>},
      {"GETWERYVIES", call<&FromVIES::GetWeryVIES>},
  };
  return members(message,
                 {{"CNIP", &cNIP}, {"CCNTRY", &cCntry}, {"CKEY", &cKey}, {"CVALID", &cValid}, {"CNAME", &cName},
                  {"CADDRESS", &cAddress}, {"CERROR", &cError}},
                 args, result) ||
         methods(*this, rows, message, args, result) || tavocurl::send(message, args, result);
}

bool FromBIR::send(std::string_view message, Args& args, Value& result) {
  static const MethodRow<FromBIR> rows[] = {
      {"ABIRDATA", [](FromBIR& o, Args&) { return Value::array(std::vector<Value>(o.aBIRData.begin(), o.aBIRData.end())); }},
      // A tax number that is not a text makes no object.
      {"NEW",
       [](FromBIR& o, Args& a) {
         // The object stays as it was in this case, and the empty result tells the module that
         // nothing was set up.
         if (a.size() == 0 || !a[0].isText()) return Value();
         o.New(a[0].text(), argText(a, 1));
         return Value(true);
       }},
      {"INITSESSION", call<&FromBIR::InitSession>},
      {"INITHEADER", call<&FromBIR::InitHeader>},
      {"LOGIN", call<&FromBIR::Login>},
      {"LOGOUT", call<&FromBIR::Logout>},
      {"GETDATA", call<&FromBIR::GetData>},
      {"GETALLDATA", call<&FromBIR::GetAllData>},
      {"GETVALUE", [](FromBIR& o, Args& a) { return o.GetValue(argText(a, 0)), Value(); }},
      {"BIREXECUTE", [](FromBIR& o, Args& a) { return Value(o.BIRExecute(argInt(a, 0))); }},
      {"BIRSECEXECUTE", [](FromBIR& o, Args& a) { return o.BIRSecExecute(argInt(a, 0)), Value(); }},
      {"DISPTEST",
       [](FromBIR& o, Args&) {
         std::string shown;
         for (const std::string& v : o.aBIRData) shown += v + ";";
         ui::alert(shown);
         return Value();
       }},
  };
  return members(message, {{"CNIP", &cNIP}, {"CREGON", &cREGON}, {"CSESSIONID", &cSessionId}, {"CLOGIN", &cLogin}},
                 args, result) ||
         methods(*this, rows, message, args, result) || tavocurl::send(message, args, result);
}

bool FromCEIDG::send(std::string_view message, Args& args, Value& result) {
  static const MethodRow<FromCEIDG> rows[] = {
      {"NEW", [](FromCEIDG& o, Args& a) { return o.New(argText(a, 0), argText(a, 1)), Value(); }},
      {"INITHEADER", call<&FromCEIDG::InitHeader>},
      {"CEIDGEXECUTE", call<&FromCEIDG::CEIDGExecute>},
      {"GETDATACEIDG", call<&FromCEIDG::GetDataCEIDG>},
  };
  return members(message, {{"CNIP", &cNIP}, {"CKEY", &cKey}}, args, result) ||
         methods(*this, rows, message, args, result) || tavocurl::send(message, args, result);
}

bool GetIdo::send(std::string_view message, Args& args, Value& result) {
  // The password has a row of its own with an empty result, which also keeps the name from being
  // passed on to the base class. NEW accepts the identifier as a number or as a text.
  static const MethodRow<GetIdo> rows[] = {
      // The password is never handed out.
      {"CPASSWORD", [](GetIdo&, Args&) { return Value(); }},
      {"NIDREQ", [](GetIdo& o, Args&) { return Value(o.nIdReq); }},
      {"NEW", [](GetIdo& o, Args& a) { return Value(o.New(a.size() > 0 ? identText(a[0]) : std::string(), argInt(a, 1))); }},
      {"INITHEADER", call<&GetIdo::initHeader>},
      {"IDOEXECUTE", call<&GetIdo::IdoExecute>},
  };
  return members(message,
                 {{"CLOGIN", &cLogin}, {"CIDENT", &cIdent}, {"CFILEWE", &cFileWe}, {"CFILEWY", &cFileWy},
                  {"CSETXML", &cSetXML}},
                 args, result) ||
         methods(*this, rows, message, args, result) || tavocurl::send(message, args, result);
}

bool GetFTP::send(std::string_view message, Args& args, Value& result) {
  // The handle itself does not leave the object: HCURL answers true while a session is open and
  // nothing otherwise.
  static const MethodRow<GetFTP> rows[] = {
      {"ERROR", [](GetFTP& o, Args&) { return Value(static_cast<double>(o.Error), -1, 0); }},
      {"HCURL", [](GetFTP& o, Args&) { return o.hCurl ? Value(true) : Value(); }},
      {"NEW", [](GetFTP& o, Args& a) { return Value(o.New(argText(a, 0))); }},
      {"INITSESSION", call<&GetFTP::InitSession>},
      {"RESET", call<&GetFTP::Reset>},
      {"GETDIR", call<&GetFTP::GetDir>},
      {"DOWNLOAD", call<&GetFTP::DownLoad>},
      {"ENDSESSION", call<&GetFTP::EndSession>},
  };
  // This class does its own transfers without tavocurl, so names not found here go straight to the
  // general object.
  return members(message, {{"CENDPOINTURL", &cEndPointURL}, {"ERRORMSG", &ErrorMsg}}, args, result) ||
         methods(*this, rows, message, args, result) || eval::Object::send(message, args, result);
}

// ---------------------------------------------------------------------------

namespace {

// An argument left out or of another type reads as false, and as 0 in the function below. A short
// call therefore shows no alert and prints no form.
bool flag(const Args& a, std::size_t i) { return a.size() > i && a[i].isLogical() && a[i].logical(); }
int number(const Args& a, std::size_t i) { return a.size() > i && a[i].isNumber() ? static_cast<int>(a[i].number()) : 0; }
Value arg(const Args& a, std::size_t i) { return a.size() > i ? a[i] : Value(); }

// A check whose second argument is the message, given back by reference.
template <class Check>
Value withMessage(Args& a, Check check) {
  // The check starts from the caller's own text, so a check that fails before writing a message
  // gives that text back unchanged.
  std::string m = a.size() > 1 && a[1].isText() ? a[1].text() : std::string();
  Value result = check(m);
  // The message is stored only into an argument passed by reference. One that held no text before
  // becomes an empty text if the check wrote none.
  if (a.byRef(1)) a.set(1, Value(m));
  return result;
}
Value codeValue(const std::optional<std::string>& code) { return code ? Value(*code) : Value(); }

template <class T>
Value newObject(Args&) {
  // The object is created empty; a module has to send it NEW before the other methods have a
  // number or an address to work with.
  return Value(std::static_pointer_cast<eval::Object>(std::make_shared<T>()));
}

// The argument positions are part of what the modules rely on. GETIDOSELL takes its kind from the
// third argument and does not read the second; with the third missing the kind is 0, which
// GetIdo::New reports as unknown.
constexpr eval::FnRow kRegisterFunctions[] = {
    {"VERYNIPAPI",
     [](Args& a) { return withMessage(a, [&](std::string& m) { return codeValue(VERYNIPAPI(arg(a, 0), m, flag(a, 2))); }); }},
    {"VERYNIP",
     [](Args& a) {
       return withMessage(a, [&](std::string& m) { return codeValue(VERYNIP(arg(a, 0), m, flag(a, 2), number(a, 3))); });
     }},
    {"VERYVIESAPI",
     [](Args& a) { return withMessage(a, [&](std::string& m) { return Value(VERYVIESAPI(arg(a, 0), m, flag(a, 2))); }); }},
    {"GETFROMBIR", [](Args& a) { return GETFROMBIR(arg(a, 0), flag(a, 1)); }},
    {"GETFROMCEIDG",
     [](Args& a) {
       GETFROMCEIDG(arg(a, 0));
       return Value();
     }},
    {"GETIDOSELL", [](Args& a) { return GETIDOSELL(arg(a, 0), number(a, 2)); }},
    {"GETIDOORDER", [](Args& a) { return GETIDOORDER(arg(a, 0)); }},
    {"GETIDOCLIENT", [](Args& a) { return GETIDOCLIENT(arg(a, 0)); }},
    {"FROMMF", newObject<FromMF>},
    {"FROMVIES", newObject<FromVIES>},
    {"FROMBIR", newObject<FromBIR>},
    {"FROMCEIDG", newObject<FromCEIDG>},
    {"GETIDO", newObject<GetIdo>},
    {"GETFTP", newObject<GetFTP>},
};

}  // namespace

void registerRegisterClientFunctions() { eval::registerFunctions(kRegisterFunctions); }

}  // namespace zux::netclients
