/*
 * Looks up VAT payers and their bank accounts in two ways: online through the search service, and
 * offline by a digest sought in hash lists cut from a daily file. The online functions go through
 * one helper that drives a GetWL object and decodes its answer, from which they pick fields by
 * name. The offline check needs GETPP to have run for the same day: it clears the folder,
 * downloads and unpacks the archive, then has PREPAREPP write the two lists that VERYPP searches.
 * These steps share no state in memory, only the folder and file names built from the date.
 */
#include "netclients/whitelist.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/sha.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "data/utils.hpp"
#include "netclients/json.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/hash.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

// Passed to posix_spawn, so that the archiver runs with this process's environment.
extern char** environ;

namespace zux::netclients {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace fs = std::filesystem;

namespace {

// A value in the path of the address: every byte but the unreserved ones and the
// list comma percent-encoded, so that "/", "?" or "#" cannot change the request.
std::string pathValue(std::string_view v) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned: isalnum is undefined for negative values, and the shift must
  // give 0 to 15 as an index into the digits. "/" is 2F and becomes "%2F".
  for (unsigned char c : v) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == ',') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string isoDate(eval::Date d) {
  int y = 0, m = 0, day = 0;
  eval::splitDate(d, y, m, day);
  char buf[16];
  // The remainders keep each number within its width, so the text has ten characters and fits the
  // buffer: the fifth of March 2024 gives "2024-03-05".
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y % 10000, m % 100, day % 100);
  return buf;
}

// An empty date means today for the online search and for the file names alike, since both pass
// through here.
eval::Date orToday(eval::Date d) { return d.empty() ? data::clockNow().date : d; }

// Null also when the value is no hash table, so lookups can be chained through an answer of
// unexpected shape. The result is a pointer and no copy: keep the answer alive while it is used.
const Value* member(const Value& v, const char* key) {
  auto h = v.as<eval::HashTable>();
  return h ? h->find(key) : nullptr;
}
// A missing member and one that is not text both give "", so callers cannot tell them apart.
std::string memberText(const Value& v, const char* key) {
  const Value* m = member(v, key);
  return m && m->isText() ? m->text() : std::string();
}

// The message of an answer without a result: its "message", else its "code".
std::string serviceMessage(const Value& answer) {
  std::string m = memberText(answer, "message");
  if (m.empty()) {
    const Value* code = member(answer, "code");
    // A code that is not text, such as a number, is shown in its JSON form. With neither member
    // present the message stays empty.
    if (code) m = code->isText() ? code->text() : U_TOJSON(*code);
  }
  return text::fromUtf8(m);
}

// One search of the white list; the answer decoded, nullopt after a failed exchange.
std::optional<Value> search(int func, const std::string& value, eval::Date date, const char* traceFile) {
  GetWL wl;
  wl.New(func, value, "date=" + isoDate(orToday(date)));
  wl.GetData();
  // Only a failed exchange gives nullopt, and it writes no trace. An answer in which the service
  // merely refuses the query is still decoded and returned; callers recognise it by the missing
  // "result".
  if (wl.Error != 0) return std::nullopt;
  wl.trace(traceFile, wl.cResp);
  return U_FROMJSON(wl.cResp);
}

}  // namespace

// The paths joined to these two bases begin with "/", so the settings are to be written without a
// closing slash.
std::string whiteListBase() { return settingText("WLURL", "https://wl-api.mf.gov.pl"); }
std::string flatFileBase() { return settingText("WLPPURL", "https://plikplaski.mf.gov.pl"); }
std::string archiverProgram() { return settingText("WLARCHIWIZER", "7z"); }

std::string flatFileFolder() {
  Value dir = eval::varExists("DIRINST") ? eval::varGet("DIRINST") : Value();
  std::string base = dir.isText() && !text::trim(dir.text()).empty() ? text::trim(dir.text()) : "\\RV\\INSTAL\\";
  // The base is not empty here, as a blank DIRINST has given way to the default, so back() has a
  // character to read. "C:\X" becomes "C:\X\" before the subfolder is added.
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  std::string folder = os::mapPath(base + "BL_PP\\").value_or("BL_PP/");
  folder = os::findNoCase(folder);
  // Callers append file names directly to the result, so it must end in a slash.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void GetWL::New(int func, const std::string& value, const std::string& query) {
  static const char* const segments[] = {"bank-account/", "bank-accounts/", "nip/", "nips/", "regon/", "regons/"};
  InitHeader();
  Method = 2;
  nFunc = func;
  // Function 3 with the value 123 gives the base, then "/api/search/nip/123?" and the query. Only
  // the value is percent-encoded; the query goes in as it is, so the caller must bring it already
  // encoded. A function outside 1 to 6 leaves the former address in place.
  if (func >= 1 && func <= 6) cEndPointURL = whiteListBase() + "/api/search/" + segments[func - 1] + pathValue(value) + "?" + query;
}

std::string GetWL::GetData() {
  // Set again here, so that a script which filled in the address itself without sending NEW has
  // the header too.
  InitHeader();
  if (InitSession()) CurlExecute();
  EndSession();
  return cResp;
}

bool GetWL::send(std::string_view message, Args& args, Value& result) {
  auto text = [&](std::size_t i) { return args.size() > i && args[i].isText() ? args[i].text() : std::string(); };
  // Reads and writes a field by one message: an argument is stored first, then the current value
  // is returned. An argument that is not text stores "".
  auto field = [&](std::string& f) {
    if (args.size() > 0) f = text(0);
    result = Value(f);
    return true;
  };
  if (message == "CNIP") return field(cNIP);
  if (message == "CREGON") return field(cRegon);
  if (message == "CDATE") return field(cDate);
  if (message == "CBACCOUNT") return field(cBAccount);
  // Read only: arguments are ignored, and the number changes through NEW.
  if (message == "NFUNC") {
    result = Value(nFunc);
    return true;
  }
  if (message == "NEW") {
    // The value is the second argument and the query the fourth; the third is not read.
    New(args.size() > 0 ? static_cast<int>(args[0].number()) : 0, text(1), text(3));
    result = Value();
    return true;
  }
  if (message == "INITHEADER") {
    InitHeader();
    result = Value();
    return true;
  }
  if (message == "GETDATA") {
    result = Value(GetData());
    return true;
  }
  // Messages not handled above go to the base class, which holds the transfer's own fields and
  // methods.
  return tavocurl::send(message, args, result);
}

Value GETRFROMBL(const std::string& nip, eval::Date date) {
  auto answer = search(3, nip, date, "BL_Result_N.txt");
  // An empty array tells the caller that the exchange failed; any decoded answer gives four
  // elements.
  if (!answer) return Value::array({});
  Value accounts, time, id;
  std::string message;
  if (const Value* result = member(*answer, "result")) {
    // Without a "subject" the accounts stay an empty value, yet the time and id of the request are
    // still returned and the message is empty.
    if (const Value* subject = member(*result, "subject"))
      if (const Value* a = member(*subject, "accountNumbers")) accounts = *a;
    time = Value(memberText(*result, "requestDateTime"));
    id = Value(memberText(*result, "requestId"));
  } else {
    message = serviceMessage(*answer);
  }
  return Value::array({accounts, Value(message), time, id});
}

Value GETFROMBL(const std::string& account, eval::Date date) {
  auto answer = search(1, account, date, "BL_Result_R.txt");
  if (!answer) return Value::array({});
  std::string nip, message;
  Value time, id;
  if (const Value* result = member(*answer, "result")) {
    // The tax number comes from the first subject only, even when the account has several. An
    // empty list leaves it "", with no message.
    if (const Value* subjects = member(*result, "subjects"))
      if (subjects->isArray() && !subjects->array()->items.empty())
        nip = memberText(subjects->array()->items.front(), "nip");
    time = Value(memberText(*result, "requestDateTime"));
    id = Value(memberText(*result, "requestId"));
  } else {
    message = serviceMessage(*answer);
  }
  return Value::array({Value(nip), Value(message), time, id});
}

// ---------------------------------------------------------------------------
// The flat file.

namespace {

bool exists(const std::string& p) {
  // The error code overload makes a path that cannot be examined count as missing instead of
  // throwing.
  std::error_code ec;
  return fs::exists(p, ec);
}

// The program by its path, or found on the PATH; "" when there is none.
std::string findProgram(const std::string& program) {
  auto local = os::mapPath(program);
  // A name with a slash of either kind is taken as a path and never sought on the PATH.
  if (program.find('/') != std::string::npos || program.find('\\') != std::string::npos)
    return local && ::access(local->c_str(), X_OK) == 0 ? *local : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // With "/usr/bin:/bin" the first round takes positions 0 to 8, the second 9 to 13, and the start
  // then becomes 14, past the length of 13, which ends the loop. An empty entry is skipped, not
  // read as the current folder the way a shell would.
  for (std::size_t a = 0; a <= dirs.size();) {
    std::size_t b = dirs.find(':', a);
    if (b == std::string::npos) b = dirs.size();
    std::string candidate = dirs.substr(a, b - a) + "/" + program;
    if (b > a && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    a = b + 1;
  }
  return {};
}

// libcurl calls this during the transfer; any result but 0 would abort it. The total is 0 while
// the size is unknown.
int progress(void*, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
  CURL_PROGRESSBAR(static_cast<double>(done), static_cast<double>(total));
  return 0;
}

// The archive into the file; the transfer's error text when it failed.
std::optional<std::string> download(const std::string& url, const std::string& file) {
  if (std::optional<std::string> unavailable = initTransfers()) return unavailable;
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return "Nie można utworzyć zbioru "_cp + file;
  CURL* c = curl_easy_init();
  if (!c) {
    std::fclose(f);
    return std::string("curl_easy_init");
  }
  curl_slist* header = curl_slist_append(nullptr, "Content-Type: application/json, text/plain; charset=utf-8");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, header);
  // No write function is set here, so libcurl's default writes the data to this stream with
  // fwrite.
  curl_easy_setopt(c, CURLOPT_WRITEDATA, f);
  // Turns HTTP statuses of 400 and above into a failure, so that an error page is not saved as the
  // archive.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // Progress reporting is off by default in libcurl; without this the callback would not be
  // called.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
  applyTransferSettings(c);
  CURLcode rc = curl_easy_perform(c);
  std::optional<std::string> failed;
  // Must come before the cleanup, because the failure text is taken from the handle. The header
  // list too may be freed only once the transfer is over.
  if (rc != CURLE_OK) failed = transferFailure(c, rc);
  curl_slist_free_all(header);
  curl_easy_cleanup(c);
  // Buffered data may reach the disk only now, so a full disk can show up first as a failed close.
  // A transfer error takes precedence over it.
  bool closed = std::fclose(f) == 0;
  if (failed) return failed;
  if (!closed) return "Błąd zapisu zbioru "_cp + file;
  return std::nullopt;
}

bool unpack(const std::string& archiver, const std::string& archive, const std::string& folder) {
  // "e" unpacks without the archive's folders, so the files land where PREPAREPP looks for them;
  // "-o" takes the folder with no blank between; "-y" answers every question, as nobody could see
  // one. No shell is involved, so blanks in names need no quoting.
  std::vector<std::string> args{archiver, "e", archive, "-o" + folder, "-y"};
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which must not change or go away before the spawn;
  // the list has to end in a null.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The archiver's own listing would scribble over the screen.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // Takes a path and does not search the PATH, which is why findProgram resolves the name
  // beforehand.
  int rc = posix_spawn(&pid, archiver.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return false;
  // Death by a signal and any exit code but 0 count as failure, 7z's code 1 for warnings included.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A byte source read in blocks, for searching a file far larger than memory allows.
class Blocks {
 public:
  explicit Blocks(const std::string& file) : f_(std::fopen(file.c_str(), "rb")) {}
  ~Blocks() {
    if (f_) std::fclose(f_);
  }
  bool ok() const { return f_ != nullptr; }
  // Advances past the first occurrence of `what`; false at the end.
  bool skipPast(std::string_view what) {
    for (;;) {
      std::string_view have(buf_.data() + pos_, buf_.size() - pos_);
      if (const void* at = memmem(have.data(), have.size(), what.data(), what.size())) {
        pos_ += std::size_t(static_cast<const char*>(at) - have.data()) + what.size();
        return true;
      }
      // Keep the tail that may begin the next occurrence.
      std::size_t keep = std::min(have.size(), what.size() - 1);
      // The count is measured from the start of the buffer, so bytes already passed are dropped as
      // well. For a key of 7 bytes the last 6 are kept: a block ending in its first 4 is completed
      // by the next.
      if (!refill(buf_.size() - keep)) return false;
    }
  }
  // The position of the first of `a` or `b` ahead (without moving), as 'a' or 'b'; 0 at the end.
  char firstOf(std::string_view a, char b) {
    for (;;) {
      std::string_view have(buf_.data() + pos_, buf_.size() - pos_);
      const void* pa = memmem(have.data(), have.size(), a.data(), a.size());
      const void* pb = std::memchr(have.data(), b, have.size());
      if (pa || pb) {
        // A hit on `a` leaves the position where it was, while a hit on `b` moves just behind it,
        // so that copyUntil can start with the content.
        if (pa && (!pb || pa < pb)) return 'a';
        pos_ += std::size_t(static_cast<const char*>(pb) - have.data()) + 1;
        return 'b';
      }
      std::size_t keep = std::min(have.size(), a.size() - 1);
      if (!refill(buf_.size() - keep)) return 0;
    }
  }
  // Calls `out` with the bytes up to the next `end` (which is passed); false at the end.
  template <class Out>
  bool copyUntil(char end, Out out) {
    for (;;) {
      std::string_view have(buf_.data() + pos_, buf_.size() - pos_);
      if (const void* at = std::memchr(have.data(), end, have.size())) {
        std::size_t n = std::size_t(static_cast<const char*>(at) - have.data());
        out(have.substr(0, n));
        pos_ += n + 1;
        return true;
      }
      // Called once per block, so `out` gets the content in pieces and the last may be empty. Each
      // view points into the buffer and dies with the next refill. When the end character never
      // comes, everything has been handed out already and the caller must discard it.
      out(have);
      if (!refill(buf_.size())) return false;
    }
  }

 private:
  // Drops what lies before `from`, reads the next block; false when nothing more came.
  bool refill(std::size_t from) {
    buf_.erase(0, std::min(from, buf_.size()));
    pos_ = 0;
    std::size_t had = buf_.size();
    buf_.resize(had + kBlock);
    // A read error looks like the end of the file; splitSection then fails, as the closing bracket
    // or the end key is not found.
    std::size_t n = f_ ? std::fread(buf_.data() + had, 1, kBlock, f_) : 0;
    buf_.resize(had + n);
    return n > 0;
  }
  // Memory use stays near this 4 MiB plus the short tail carried over.
  static constexpr std::size_t kBlock = 4 << 20;
  std::FILE* f_;
  std::string buf_;
  // Start of the bytes not yet passed; the searches look only from here on.
  std::size_t pos_ = 0;
};

// One section's hash list into its file: the content between the first "[" after
// the start key and the "]" that follows, line ends removed, trimmed.
bool splitSection(const std::string& json, const std::string& startKey, const std::string& endKey,
                  const std::string& target) {
  Blocks in(json);
  if (!in.ok() || !in.skipPast("\"" + startKey + "\"")) return false;
  const std::string end = "\"" + endKey + "\"";
  // Meeting the end key before a bracket means that the section holds no list; going on would copy
  // the next section's.
  if (in.firstOf(end, '[') != 'b') return false;
  // GETPP takes the mere presence of the lists as proof that they are complete, so an unfinished
  // one must not bear the final name.
  std::string temp = target + ".tmp";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) return false;
  // Runs on each return below. After a successful rename there is nothing left to remove, and the
  // stream set to null is not closed twice.
  os::ScopeGuard removeTemp([&] {
    if (out) std::fclose(out);
    std::error_code ec;
    fs::remove(temp, ec);
  });
  bool failed = false, started = false;
  std::string blanks;  // blanks held back until something follows them
  std::string chunk;
  bool closed = in.copyUntil(']', [&](std::string_view part) {
    chunk.clear();
    for (char c : part) {
      if (c == '\r' || c == '\n') continue;
      if (c == ' ' || c == '\t') {
        // Blanks before the first character are dropped and those at the end are never written,
        // while inner ones survive even across two blocks: ` "a", "b" ` becomes `"a", "b"`.
        if (started) blanks += c;
        continue;
      }
      started = true;
      chunk += blanks;
      blanks.clear();
      chunk += c;
    }
    if (!chunk.empty() && std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) failed = true;
  });
  // An empty list counts as failure, and so does a missing end key, which means that the file was
  // cut short.
  if (!closed || failed || !started || !in.skipPast(end)) return false;
  // Closed before the rename, so that an error in writing the last buffered bytes still prevents
  // it.
  int rc = std::fclose(out);
  out = nullptr;
  if (rc != 0) return false;
  std::error_code ec;
  fs::rename(temp, target, ec);
  return !ec;
}

// The common stem of the archive, the .json and both lists, and by default also the day that
// VERYPP hashes.
std::string dateName(eval::Date d) { return eval::dtos(orToday(d)); }

}  // namespace

bool PREPAREPP(eval::Date date) {
  const std::string folder = flatFileFolder();
  const std::string name = dateName(date);
  const std::string json = folder + name + ".json";
  struct Pass {
    std::string what;
    const char* start;
    const char* end;
    const char* ext;
  };
  const Pass passes[] = {
      {"podatników czynnych"_cp, "skrotyPodatnikowCzynnych", "skrotyPodatnikowZwolnionych", ".spc"},
      {"podatników zwolnionych"_cp, "skrotyPodatnikowZwolnionych", "maski", ".spz"},
  };
  // Each pass reads the .json from its beginning, and the first one's end key is the second one's
  // start key. If the second fails, the first list stays, but GETPP asks for both.
  for (const Pass& p : passes) {
    Value colour = eval::varExists("C_K") ? eval::varGet("C_K") : Value();
    std::string image = ui::WINDOW(11, 8, 13, 72, Value(2), colour.isText() ? std::optional<std::string>(colour.text())
                                                                              : std::nullopt);
    console::say(12, 10, "Proszę czekać, trwa przygotowanie pliku "_cp + p.what);
    bool ok = splitSection(json, p.start, p.end, folder + name + p.ext);
    // Restored before the result is looked at, so that the window goes away on failure too.
    console::restScreen(11, 8, 13, 72, image);
    if (!ok) return false;
  }
  return true;
}

bool GETPP(eval::Date date) {
  const std::string folder = flatFileFolder();
  const std::string name = dateName(date);
  // Both lists present means no download; one alone is not enough.
  if (exists(folder + name + ".spc") && exists(folder + name + ".spz")) {
    ui::alert("Plik płaski jest aktualny."_cp);
    return true;
  }
  std::error_code ec;
  // Everything in the folder goes, lists of other days included. A failure here is reported but
  // does not stop the download.
  if (fs::is_directory(folder, ec)) {
    bool cleared = true;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (!fs::remove_all(e.path(), ec) || ec) cleared = false;
    if (!cleared) ui::alert("Błąd podczas czyszczenia folderu z plikiem płaskim."_cp);
  }
  Value screen = ui::SSCREEN(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  // Puts the screen back on every return below, successful or not.
  os::ScopeGuard restore([&] { ui::RSCREEN(screen); });
  // The download.
  const std::string archive = folder + name + ".7z";
  fs::create_directories(folder, ec);
  // The folder itself is checked rather than the error of its creation, since it may well exist
  // already.
  if (!fs::is_directory(folder, ec)) {
    ui::alert("Brak dostępu do folderu "_cp + folder);
    ui::alert("Błąd podczas pobierania pliku płaskiego."_cp);
    return false;
  }
  // Looked for before the download, which would be wasted without a program to unpack it.
  std::string archiver = findProgram(archiverProgram());
  if (archiver.empty()) {
    ui::alert("Brak programu "_cp + archiverProgram());
    ui::alert("Błąd podczas pobierania pliku płaskiego."_cp);
    return false;
  }
  if (auto why = download(flatFileBase() + "/pliki/" + name + ".7z", archive); why || !exists(archive)) {
    // The file is created before the transfer starts, so a failed one can leave an empty or
    // partial archive.
    fs::remove(archive, ec);
    ui::alert(why.value_or(""));
    ui::alert("Błąd podczas pobierania pliku płaskiego."_cp);
    return false;
  }
  if (!unpack(archiver, archive, folder)) {
    ui::alert("Błąd podczas rozpakowania pliku płaskiego."_cp);
    return false;
  }
  if (!PREPAREPP(date)) {
    ui::alert("Błąd podczas odczytui skrótów podatników."_cp);
    return false;
  }
  return true;
}

namespace {

// A file mapped for reading; empty when it cannot be.
class Mapped {
 public:
  explicit Mapped(const std::string& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    // A mapping of length zero is an error, so an empty file is left unmapped. A mapping outlives
    // its descriptor, which can therefore be closed at once.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      void* p = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        data_ = static_cast<const char*>(p);
        size_ = std::size_t(st.st_size);
      }
    }
    ::close(fd);
  }
  ~Mapped() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
  }
  // A plain substring search; with nothing mapped it finds nothing, so an unreadable list counts
  // as no match.
  bool holds(std::string_view s) const { return data_ && memmem(data_, size_, s.data(), s.size()) != nullptr; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Drops blanks and hyphens only; letters stay, so "PL 12-3" gives "PL123".
std::string digits(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '-') out += c;
  return out;
}

}  // namespace

Value VERYPP(const std::string& nip, const std::string& account, const std::string& date) {
  const std::string folder = flatFileFolder();
  // A date given by the caller is used as it is in the file names and in the hashed text, so it
  // must have the form that dateName produces.
  const std::string day = date.empty() ? dateName({}) : date;
  const std::string active = folder + day + ".spc", exempt = folder + day + ".spz";
  if (!exists(active) || !exists(exempt)) return Value::array({});
  const std::string taxNumber = digits(nip);
  // The order is part of the digest: day 20240102, number "12-3" and account "4 5" give
  // "2024010212345".
  std::string hex = day + taxNumber + digits(account);
  unsigned char md[SHA512_DIGEST_LENGTH];
  static const char* h = "0123456789abcdef";
  // The first round hashes that text, the other 4999 the 128 lowercase hex digits of the digest
  // before, not its 64 raw bytes. Capitals would change every later round and the final search.
  for (int round = 0; round < 5000; ++round) {
    SHA512(reinterpret_cast<const unsigned char*>(hex.data()), hex.size(), md);
    hex.resize(2 * SHA512_DIGEST_LENGTH);
    for (int i = 0; i < SHA512_DIGEST_LENGTH; ++i) {
      hex[std::size_t(2 * i)] = h[md[i] >> 4];
      hex[std::size_t(2 * i + 1)] = h[md[i] & 15];
    }
  }
  // The exempt list is opened only when the active one has no match.
  bool found = Mapped(active).holds(hex) || Mapped(exempt).holds(hex);
  if (found) return Value::array({Value(taxNumber), Value(""), Value(day), Value("PP-" + day), Value(hex)});
  return Value::array({Value(""), Value("Rachunek nie jest poprawny"), Value(""), Value("PP-" + day), Value(hex)});
}

int PREPDIRPP(const std::string& date) {
  const std::string folder = flatFileFolder();
  std::error_code ec;
  int left = 0;
  bool failed = false;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string n = e.path().filename().string();
    // The name up to its first dot is compared, so "20240102.spc" belongs to 20240102; with an
    // empty date only names beginning with a dot are kept. After one failed removal nothing more
    // is deleted, and the remaining entries are just counted.
    if (!failed && n.substr(0, n.find('.')) != date) {
      if (fs::remove_all(e.path(), ec) && !ec) continue;
      failed = true;
    }
    ++left;
  }
  // 0 means nothing left, 1 one to three entries, 2 more than three or a failed removal. The .json
  // and both lists of the day give 1; with the .7z beside them it is 2.
  if (failed || left > 3) return 2;
  return left > 0 ? 1 : 0;
}

namespace {
std::string argText(const Args& a, std::size_t i) { return a.size() > i && a[i].isText() ? a[i].text() : std::string(); }
// A missing argument or one of another type gives the empty date, which the functions below take
// as today.
eval::Date argDate(const Args& a, std::size_t i) { return a.size() > i && a[i].isDate() ? a[i].date() : eval::Date{}; }

// The names under which scripts reach this code. GETWL returns a fresh object with no address yet,
// so a script sends it NEW before GETDATA.
constexpr eval::FnRow kWhiteListFunctions[] = {
    {"GETWL", [](Args&) { return Value(std::static_pointer_cast<eval::Object>(std::make_shared<GetWL>())); }},
    {"GETRFROMBL", [](Args& a) { return GETRFROMBL(argText(a, 0), argDate(a, 1)); }},
    {"GETFROMBL", [](Args& a) { return GETFROMBL(argText(a, 0), argDate(a, 1)); }},
    {"GETPP", [](Args& a) { return Value(GETPP(argDate(a, 0))); }},
    {"PREPAREPP", [](Args& a) { return Value(PREPAREPP(argDate(a, 0))); }},
    {"VERYPP", [](Args& a) { return VERYPP(argText(a, 0), argText(a, 1), argText(a, 2)); }},
    {"PREPDIRPP", [](Args& a) { return Value(PREPDIRPP(argText(a, 0))); }},
};
}  // namespace

void registerWhiteListFunctions() { eval::registerFunctions(kWhiteListFunctions); }

}  // namespace zux::netclients
