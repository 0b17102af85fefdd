/*
 * Runs one HTTP exchange at a time over libcurl and turns its outcome into an answer text or a
 * message for the user. The order is InitHeader, InitSession, CurlExecute, GetInfo: InitSession
 * puts the address, Method and headers into a new handle, CurlExecute performs the transfer and
 * closes the handle, and GetInfo cuts values out of the answer kept in cResp. A failed transfer
 * goes through transferFailure, which logs and words it while the handle is still open. send
 * offers the same steps by message name, and the free functions read settings, handle XML text and
 * write traces with the secrets masked.
 */
#include "netclients/webclient.hpp"

#include "netclients/libcurl_loader.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <mutex>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/late_library.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::netclients {

using namespace zux::literals;
using eval::Args;
using eval::Value;

namespace {

// libcurl may deliver one answer in several pieces, so each is appended. Returning fewer bytes
// than were given would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* into) {
  static_cast<std::string*>(into)->append(data, size * n);
  return size * n;
}

// A number of seconds from a named parameter, else the default.
long seconds(const char* name, long fallback) {
  // A setting that is missing, not a number, zero or negative gives the fallback.
  Value v = session::GETPARVAL(name);
  return v.isNumber() && v.number() > 0 ? static_cast<long>(v.number()) : fallback;
}

// libcurl's own account of the last failure of a transfer run on this thread
// (a transfer runs on the thread that performs it, one at a time).
thread_local char tErrorDetail[CURL_ERROR_SIZE];

// The server a transfer went to, without anything that could hold a login.
std::string hostOf(CURL* c) {
  // The text behind url belongs to the handle, so it is not freed here, and this must run before
  // the handle is cleaned up.
  char* url = nullptr;
  curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &url);
  std::string host = "?";
  if (CURLU* u = curl_url()) {
    char* h = nullptr;
    // Only the host part is taken, which leaves out user, password, port, path and query. The flag
    // lets an address parse even when this libcurl does not support its scheme. If parsing fails
    // the result stays "?".
    if (url && curl_url_set(u, CURLUPART_URL, url, CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h)
      host = h;
    // The part returned by curl_url_get is the caller's to free; host already holds its own copy.
    curl_free(h);
    curl_url_cleanup(u);
  }
  return host;
}

// A line of the log of failed transfers, after the time.
void logLine(const std::string& text) {
  // Append mode puts each line at the current end of the file. Logging is best effort: a log that
  // cannot be opened or written leaves the caller's result unchanged.
  int fd = ::open(kTransferLog, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
  // The line is built whole and written with one call, so its time and text stay together.
  std::string line = std::string(when) + " " + text + "\n";
  ssize_t n = ::write(fd, line.data(), line.size());
  (void)n;
  ::close(fd);
}

// A timeout gives a line such as "host kod 28: Timeout was reached (detail)"; the bracket is left
// out when libcurl supplied no detail.
void logFailure(const std::string& host, CURLcode code) {
  logLine(host + " kod " + std::to_string(int(code)) + ": " + curl_easy_strerror(code) +
          (tErrorDetail[0] ? std::string(" (") + tErrorDetail + ")" : ""));
}

}  // namespace

// A relative name, so the log lands in whatever folder is current when a line is written.
const char* const kTransferLog = "polaczenia.log";

// Logs the failure, then returns the sentence for the user. The handle must still be open, because
// the host and the HTTP status are read from it.
std::string transferFailure(void* handle, int result) {
  CURL* c = static_cast<CURL*>(handle);
  const auto code = static_cast<CURLcode>(result);
  const std::string host = hostOf(c);
  logFailure(host, code);
  // Cleared only after logFailure has used it, so the detail cannot be attached to a later failure
  // on this thread.
  tErrorDetail[0] = 0;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return "Brak połączenia z serwerem "_cp + host + ".";
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
      return "Serwer "_cp + host + " odmówił połączenia szyfrowanego (TLS)."_cp;
    case CURLE_OPERATION_TIMEDOUT:
      return "Upłynął czas oczekiwania na serwer "_cp + host + ".";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return "Certyfikat serwera "_cp + host + " nie jest zaufany.";
    case CURLE_LOGIN_DENIED:
      return "Serwer "_cp + host + " nie przyjął loginu lub hasła."_cp;
    // libcurl gives this code only for a handle told to fail on HTTP error statuses. InitSession
    // does not ask for that, so for CurlExecute such a status arrives as an ordinary answer.
    case CURLE_HTTP_RETURNED_ERROR: {
      long status = 0;
      curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
      return "Serwer "_cp + host + " odpowiedział błędem "_cp + std::to_string(status) + ".";
    }
    case CURLE_REMOTE_FILE_NOT_FOUND:
      return "Brak pliku na serwerze "_cp + host + ".";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return "Połączenie z serwerem "_cp + host + " zostało przerwane."_cp;
    default:
      return "Błąd połączenia z serwerem "_cp + host + " (kod " + std::to_string(int(code)) + ").";
  }
}

// Returns nothing on success, else the message to show. The library is loaded at run time, so this
// must succeed before any other libcurl call is made.
std::optional<std::string> initTransfers() {
  std::string why;
  if (!libcurlLoaded(&why)) {
    logLine(why);
    return os::missingLibrary(kLibcurlName, "połączenie z serwerem jest niemożliwe."_cp);
  }
  static std::once_flag once;
  // The global setup must run once per process, however many sessions and threads ask for it.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return std::nullopt;
}

// The handle goes first because it still points to the header list, which libcurl does not copy.
tavocurl::~tavocurl() {
  EndSession();
  if (list_) curl_slist_free_all(list_);
}

// Starts the header list afresh, so a caller's extra headers must be added after this call and
// before InitSession. An unlisted kind leaves the list empty.
void tavocurl::InitHeader(int kind) {
  aHeader.clear();
  nFlag = kind;
  switch (kind) {
    case SOAP12: aHeader.emplace_back("Content-Type: application/soap+xml; charset=utf-8"); break;
    case SOAP11: aHeader.emplace_back("Content-Type: text/xml; charset=utf-8"); break;
    case REST_JSON: aHeader.emplace_back("Content-Type: application/json, text/plain; charset=utf-8"); break;
    default: break;
  }
}

// Method, cEndPointURL and aHeader are read here, so changing them afterwards has no effect until
// the next session. A handle left over from an earlier session is closed first.
bool tavocurl::InitSession() {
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
  // The old list can be freed now because EndSession above has already destroyed the handle that
  // used it.
  if (list_) curl_slist_free_all(list_);
  list_ = nullptr;
  for (const std::string& h : aHeader) list_ = curl_slist_append(list_, h.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list_);
  curl_easy_setopt(c, CURLOPT_URL, cEndPointURL.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  // libcurl keeps this address and collect writes through it, so the object must stay in place
  // until the session ends.
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body_);
  if (Method == 1) curl_easy_setopt(c, CURLOPT_POST, 1L);
  else curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  applyTransferSettings(c);
  return true;
}

void applyTransferSettings(void* handle) {
  CURL* c = static_cast<CURL*>(handle);
  // Every answer comes from the server it claims to be.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 requires the certificate to carry the name of the host being contacted, in
  // addition to the check of its issuer.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  Value ca = session::GETPARVAL("CURLCAFILE");
  if (ca.isText() && !text::trim(ca.text()).empty()) curl_easy_setopt(c, CURLOPT_CAINFO, text::trim(ca.text()).c_str());
  // The waiting is bounded, not the size: the connection must come within its
  // time, and a transfer ends once no byte has moved for the set time, however
  // long a large file that keeps coming takes.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, seconds("CURLCONNECTTIMEOUT", 10));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds("CURLTIMEOUT", 60));
  // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  tErrorDetail[0] = 0;
  // The buffer belongs to the current thread, so the transfer must be performed on the thread that
  // made these settings. It is emptied first because libcurl does not fill it for every error.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, tErrorDetail);
}

// False means there was no session to end, so calling it again is harmless.
bool tavocurl::EndSession() {
  if (!hCurl) return false;
  curl_easy_cleanup(static_cast<CURL*>(hCurl));
  hCurl = nullptr;
  return true;
}

// Performs the one exchange of the session and closes it, so every call needs its own InitSession.
// Without a session nothing is sent and cResp is returned as it stands.
std::string tavocurl::CurlExecute(const std::string& body) {
  if (!hCurl) return cResp;
  CURL* c = static_cast<CURL*>(hCurl);
  body_.clear();
  if (!body.empty()) {
    // The size must be set before the copy: libcurl then copies that many bytes instead of
    // stopping at the first zero byte. Setting a body also turns the request into a POST, whatever
    // Method says.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, body.c_str());
  } else if (Method == 1) {
    // A POST without a body sends an empty one: left unset, libcurl would read
    // the body from standard input.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, "");
  }
  CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) {
    // An HTTP error status is the service's answer (its error JSON), not a failed transfer.
    Error = 0;
    ErrorMsg.clear();
    // cResp is replaced only after a complete transfer, so a partly received body never passes for
    // an answer.
    cResp = body_;
  } else {
    Error = static_cast<long>(rc);
    // Must come before EndSession below, since the message is made from the open handle.
    ErrorMsg = transferFailure(c, rc);
    cResp.clear();
    ui::alert(ErrorMsg);
  }
  body_.clear();
  EndSession();
  return cResp;
}

// Returns the text between the first start marker and the next end marker. With "<a>12</a>" and
// the markers "<a>" and "</a>", a moves from 0 to 3, b is 5 and the result is "12". This is a
// plain search: entities such as "&amp;" stay as they are.
std::string tavocurl::GetInfo(const std::string& start, const std::string& end, bool translate) const {
  std::size_t a = cResp.find(start);
  // An empty marker would match at once, so it gives an empty result, as a missing one does.
  // Callers cannot tell that from a value that is really empty.
  if (start.empty() || a == std::string::npos) return {};
  a += start.size();
  std::size_t b = cResp.find(end, a);
  if (end.empty() || b == std::string::npos) return {};
  std::string out = cResp.substr(a, b - a);
  return translate ? text::fromUtf8(out) : out;
}

void tavocurl::trace(const std::string& file, const std::string& text) const { WRITERESP(file, text, secrets); }

bool tavocurl::send(std::string_view message, Args& args, Value& result) {
  auto arg = [&](std::size_t i) { return args.size() > i ? args[i] : Value(); };
  // An argument that is missing or not text counts as an empty text.
  auto textArg = [&](std::size_t i) { return arg(i).isText() ? arg(i).text() : std::string(); };
  // Members read, and set with an argument.
  auto member = [&](auto& field) {
    using T = std::decay_t<decltype(field)>;
    // Any argument makes the message an assignment; the result is then the new value. For a text
    // member, an argument that is not text empties it.
    if (args.size() > 0) {
      if constexpr (std::is_same_v<T, std::string>) field = textArg(0);
      else field = static_cast<T>(arg(0).number());
    }
    if constexpr (std::is_same_v<T, std::string>) result = Value(field);
    else result = Value(static_cast<double>(field), -1, 0);
    return true;
  };
  if (message == "CENDPOINTURL") return member(cEndPointURL);
  if (message == "NFLAG") return member(nFlag);
  if (message == "ERROR") return member(Error);
  if (message == "ERRORBIR") return member(ErrorBIR);
  if (message == "ERRORMSG") return member(ErrorMsg);
  if (message == "METHOD") return member(Method);
  if (message == "CRESP") return member(cResp);
  if (message == "HCURL") {
    // Only whether a session is open is shown; the handle itself cannot be read or set by message.
    result = hCurl ? Value(true) : Value();
    return true;
  }
  if (message == "AHEADER") {
    // The caller gets a new array, so changing it does not alter the headers to be sent.
    std::vector<Value> h;
    for (const std::string& l : aHeader) h.emplace_back(l);
    result = Value::array(std::move(h));
    return true;
  }
  if (message == "INITHEADER") {
    InitHeader(static_cast<int>(arg(0).number()));
    result = Value();
    return true;
  }
  if (message == "INITSESSION") {
    result = Value(InitSession());
    return true;
  }
  if (message == "ENDSESSION") {
    result = Value(EndSession());
    return true;
  }
  if (message == "CURLEXECUTE") {
    result = Value(CurlExecute(textArg(0)));
    return true;
  }
  if (message == "CURLOK") {
    result = Value(CurlOK());
    return true;
  }
  if (message == "GETINFO") {
    // Translation from UTF-8 is on unless the third argument is a logical false.
    result = Value(GetInfo(textArg(0), textArg(1), arg(2).isLogical() ? arg(2).logical() : true));
    return true;
  }
  return eval::Object::send(message, args, result);
}

std::string settingText(const char* name, const char* fallback) {
  Value v = session::GETPARVAL(name);
  // A setting of blanks only counts as unset and gives the fallback.
  std::string t = v.isText() ? text::trim(v.text()) : std::string();
  return t.empty() ? std::string(fallback) : t;
}

std::string xmlValue(std::string_view cp852) {
  std::string out;
  // Converting before escaping is safe because every byte of a multi-byte UTF-8 character is above
  // 127 and cannot match one of the five markup characters.
  for (char c : text::toUtf8(cp852)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Decodes in a single pass and does not look at its own output again, so "&amp;lt;" becomes "&lt;"
// and not "<". Anything that is not a known entity or a valid number is copied unchanged.
std::string xmlUnescape(std::string_view s) {
  static const std::pair<std::string_view, char> named[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '&') {
      bool done = false;
      for (const auto& [entity, c] : named)
        if (s.substr(i, entity.size()) == entity) {
          out += c;
          i += entity.size();
          done = true;
          break;
        }
      if (done) continue;
      std::size_t semi = s.find(';', i);
      // The semicolon must lie within ten characters, enough for "&#x10FFFF;", so a stray
      // ampersand is not paired with one far away.
      if (s.substr(i, 2) == "&#" && semi != std::string_view::npos && semi - i <= 10) {
        std::string_view num = s.substr(i + 2, semi - i - 2);
        bool hex = !num.empty() && (num[0] == 'x' || num[0] == 'X');
        char32_t cp = 0;
        // At least one digit is required, so "&#;" and "&#x;" stay as text.
        bool good = num.size() > (hex ? 1u : 0u);
        for (char c : num.substr(hex ? 1 : 0)) {
          int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : hex && std::isxdigit(static_cast<unsigned char>(c)) ? (std::tolower(c) - 'a' + 10)
                                                                         : -1;
          // Digits stop being added once the code point is past the Unicode limit, so it cannot
          // overflow. For "&#x41;" cp goes 0, 4, 65 and the letter A is appended.
          if (d < 0 || cp > 0x10FFFF) good = false;
          else cp = cp * (hex ? 16 : 10) + char32_t(d);
        }
        if (good && cp > 0 && cp <= 0x10FFFF) {
          text::appendUtf8(out, cp);
          i = semi + 1;
          continue;
        }
      }
    }
    out += s[i++];
  }
  return out;
}

std::string maskSecrets(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& s : secrets) {
    if (s.empty()) continue;
    // The search resumes behind the asterisks just written, so a secret that itself consists of
    // asterisks cannot loop forever. The text keeps its length.
    for (std::size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + s.size()))
      text.replace(at, s.size(), std::string(s.size(), '*'));
  }
  return text;
}

bool WRITERESP(const std::string& file, const std::string& text, const std::vector<std::string>& secrets) {
  // Masking comes before the line breaks are put in, since a break inside a secret containing "><"
  // would hide it from the search.
  std::string out = maskSecrets(text, secrets);
  // Puts each tag that directly follows another on its own line: "<a><b>" is split after position
  // 2.
  for (std::size_t at = out.find("><"); at != std::string::npos; at = out.find("><", at + 2)) out.insert(at + 1, "\n");
  // Traces hold a firm's data: the user's alone.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The mode given to open applies only to a new file; this narrows one that already existed, and
  // nothing is written if it fails.
  bool ok = ::fchmod(fd, 0600) == 0;
  std::size_t done = 0;
  while (ok && done < out.size()) {
    // write may take fewer bytes than offered, so the loop goes on from where it stopped.
    ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n <= 0) ok = false;
    else done += std::size_t(n);
  }
  // close stands first so that the file is closed even when writing failed.
  return ::close(fd) == 0 && ok;
}

bool ISNOTEMPTYCHAR(const Value& v) { return v.isText() && !v.text().empty(); }

void CURL_PROGRESSBAR(double done, double total) {
  // Nothing is drawn while the total is zero, that is, while there is no size to measure against.
  if (total > 0) ui::ODOMETER1("Proszę czekać"_cp, "Pobieranie pliku płaskiego"_cp, total, done, Value());
}

namespace {
constexpr eval::FnRow kWebFunctions[] = {
    {"TAVOCURL", [](Args&) { return Value(std::static_pointer_cast<eval::Object>(std::make_shared<tavocurl>())); }},
    {"WRITERESP",
     [](Args& a) {
       // Missing arguments, or ones that are not text, are passed on as empty texts.
       return Value(WRITERESP(a.size() && a[0].isText() ? a[0].text() : std::string(),
                              a.size() > 1 && a[1].isText() ? a[1].text() : std::string()));
     }},
    {"ISNOTEMPTYCHAR", [](Args& a) { return Value(ISNOTEMPTYCHAR(a.size() ? a[0] : Value())); }},
    {"CURL_PROGRESSBAR",
     [](Args& a) {
       CURL_PROGRESSBAR(a.size() ? a[0].number() : 0, a.size() > 1 ? a[1].number() : 0);
       return Value();
     }},
};
}  // namespace

void registerWebClientFunctions() { eval::registerFunctions(kWebFunctions); }

}  // namespace zux::netclients
