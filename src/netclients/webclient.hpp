#pragma once
// The base of the clients of public registers and the online shop: one HTTPS
// exchange through libcurl's easy interface (a header list by the kind of
// service, the endpoint, an optional body, the answer in memory), its error
// code and text, a value cut out of the answer between two tags, and the trace
// files of the exchanges with every secret written as asterisks.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

struct curl_slist;

namespace zux::netclients {

// The kinds of service and their header line.
enum ServiceKind : int { SOAP12 = 1, SOAP11 = 2, REST_JSON = 3 };

class tavocurl : public eval::Object {
 public:
  tavocurl() = default;
  ~tavocurl() override;
  tavocurl(const tavocurl&) = delete;
  tavocurl& operator=(const tavocurl&) = delete;
  std::string className() const override { return "TAVOCURL"; }
  bool send(std::string_view message, eval::Args& args, eval::Value& result) override;

  void* hCurl = nullptr;
  std::string cEndPointURL;
  std::vector<std::string> aHeader;
  int nFlag = 1;
  long Error = 0;
  long ErrorBIR = 0;
  std::string ErrorMsg;
  int Method = 1;
  std::string cResp;
  // What the traces of this client's exchanges must never show.
  std::vector<std::string> secrets;

  void InitHeader(int kind);
  // Opens the transfer session with the header, the endpoint, the answer
  // collected in memory, POST or GET, and the server's certificate and host
  // name always verified; false when no session could be opened.
  bool InitSession();
  bool EndSession();
  // Sends the body (POST: an empty body when none is given), keeps the answer; a
  // transfer failure is shown in Polish, kept in Error and ErrorMsg, and empties
  // the answer. The session ends.
  std::string CurlExecute(const std::string& body = {});
  bool CurlOK() const { return Error == 0 && ErrorBIR == 0; }
  // The text between the first start tag and the end tag after it ("" when either
  // is missing), from UTF-8 to code page 852 with `translate`.
  std::string GetInfo(const std::string& start, const std::string& end, bool translate = true) const;
  // The trace file of the exchange in the current folder, secrets masked.
  void trace(const std::string& file, const std::string& text) const;

 private:
  ::curl_slist* list_ = nullptr;
  std::string body_;
};

// A named parameter's text, trimmed; the fallback when it is empty or not text.
std::string settingText(const char* name, const char* fallback);

// A value of ours (code page 852) as element content of a UTF-8 XML body: the
// markup characters escaped, so that no value can change the request around it.
std::string xmlValue(std::string_view cp852);
// The predefined and numeric character references of an XML text resolved.
std::string xmlUnescape(std::string_view text);

// libcurl loaded and set up, once per process; when it cannot be loaded, the
// text for the user (the loader's own goes to the log of failed transfers).
std::optional<std::string> initTransfers();
// The settings every transfer has: certificate and host name verified, the CA
// file of the setting "CURLCAFILE" (else the system's), the connection's time-out
// "CURLCONNECTTIMEOUT" (10 s) and "CURLTIMEOUT" (60 s), the time a transfer may
// go on without a byte moved. No transfer is cut for its length alone.
void applyTransferSettings(void* curl);
// What failed in a transfer of that handle, in Polish for the user (no
// connection, TLS refused, the time ran out, a certificate not trusted...);
// libcurl's own text goes to the log of failed transfers only.
std::string transferFailure(void* curl, int result);
// That log, in the current folder (mode 0600): one line per failure.
extern const char* const kTransferLog;

// The text with every secret as asterisks of its length.
std::string maskSecrets(std::string text, const std::vector<std::string>& secrets);
// WRITERESP: the trace file (mode 0600) with a line feed between every "><".
bool WRITERESP(const std::string& file, const std::string& text, const std::vector<std::string>& secrets = {});
bool ISNOTEMPTYCHAR(const eval::Value& v);
// The download's progress window ("Proszę czekać", "Pobieranie pliku płaskiego").
void CURL_PROGRESSBAR(double done, double total);

void registerWebClientFunctions();

}  // namespace zux::netclients
