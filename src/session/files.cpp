/*
 * Turns the program's file names into host paths, reads separated text files, completes and checks
 * names typed by the user, and moves the usb print file aside under a numbered name. A name is
 * completed by EXTENSION in the caller's own string first, and only then looked up or created
 * through hostPath. READTEXTFILE takes its lines from FREADLINE and their fields from splitFields.
 * VALIDFILE and NEWVALIDFILE run one shared check on the active entry field, and only VALIDFILE
 * shows messages. The state that changes between calls is the usb number, one per thread.
 */
#include "session/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "data/frontend.hpp"
#include "data/utils.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/errors.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "session/errdos.hpp"
#include "session/program.hpp"

namespace zux::session {

using namespace zux::literals;
namespace fs = std::filesystem;

namespace {

using zux::text::rtrim;

using zux::text::trim;

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

const std::string& wildcardList() {
  static const std::string s = "\"*\" i \"?\"";
  return s;
}

// A name hostPath refuses, a directory and a look that fails all count as no file; the error_code
// forms report failure without throwing.
bool fileExists(const std::string& name) {
  std::error_code ec;
  fs::path p = hostPath(name);
  return !p.empty() && fs::exists(p, ec) && !fs::is_directory(p, ec);
}

// Creates the file (empty) and closes it; true when that worked.
bool createEmpty(const std::string& name) {
  std::string p = hostPath(name);
  if (p.empty()) return false;
  // O_TRUNC empties a file that is already there, so a caller that must keep its contents has to
  // ask fileExists first.
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool removeFile(const std::string& name) {
  std::error_code ec;
  // False also when there was nothing to delete.
  return fs::remove(hostPath(name), ec);
}

}  // namespace

std::string hostPath(std::string_view name) {
  std::string n = rtrim(name);
  // A folder text of the suite ("\RV\INSTAL\X.INI", "F:\DANE\") names a place on the
  // shared data drive, found under its root whatever the case of the names; a name
  // in the current folder with backslashes is the same name with slashes. Texts
  // holding ".." reach nothing.
  bool driveRooted = (!n.empty() && n[0] == '\\') ||
                     (n.size() >= 2 && n[1] == ':' && std::isalpha(static_cast<unsigned char>(n[0])));
  // A plain name such as "dane.dbf" skips os::resolve and keeps its case.
  if (driveRooted || n.find('\\') != std::string::npos) {
    auto p = os::resolve(n);
    if (!p) return {};
    n = *p;
  }
  return text::toUtf8(n);
}

int FREADLINE(int fd, std::optional<std::string>& line, int maximum, std::string_view eol) {
  line.reset();
  if (maximum <= 0) maximum = 1024;
  if (eol.empty()) eol = "\r\n";
  // The reads below usually go past the end of the line, so the start is kept for stepping back.
  off_t start = ::lseek(fd, 0, SEEK_CUR);
  std::string buf(std::size_t(maximum) + 1, '\0');
  std::size_t got = 0;
  // One read may bring fewer bytes than asked for; the loop goes on until the buffer is full or
  // the file ends.
  while (got < buf.size()) {
    ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os::dosCodeOfErrno(errno);
    }
    if (n == 0) break;
    got += std::size_t(n);
  }
  buf.resize(got);
  // At the end of the file `line` stays unset, while an empty line gives a set, empty text;
  // callers tell the two apart by this.
  if (got == 0) return 0;
  std::size_t first = buf.find_first_not_of(' ');
  if (first != std::string::npos && buf[first] == '\x1A') return 0;
  std::size_t at = buf.find(eol);
  if (at != std::string::npos) {
    // With "AB\r\nCD" read from offset 0, `at` is 2 and the file is put at 4, where "CD" starts.
    if (start >= 0) ::lseek(fd, start + off_t(at + eol.size()), SEEK_SET);
    line = buf.substr(0, at);
    return 0;
  }
  // No end of line was found: all the bytes read are the line, less a Ctrl+Z that closes the file.
  if (!buf.empty() && buf.back() == '\x1A') buf.pop_back();
  line = std::move(buf);
  return 0;
}

std::vector<std::string> splitFields(std::string_view line, std::string_view separator) {
  std::vector<std::string> fields;
  // An empty separator would be found at `pos` again and again, and the loop would not end.
  if (separator.empty()) separator = ",";
  std::size_t pos = 0;
  for (;;) {
    std::size_t at = line.find(separator, pos);
    if (at == std::string_view::npos) break;
    fields.push_back(trim(line.substr(pos, at - pos)));
    pos = at + separator.size();
  }
  // The text after the last separator counts only when it is not blank: "a,,b" gives three fields
  // with an empty middle one, "a,b," gives two, and an empty line gives none.
  std::string last = trim(line.substr(pos));
  if (!last.empty()) fields.push_back(std::move(last));
  return fields;
}

bool READTEXTFILE(const std::string& file, const TextFileCallback& callback, bool showError,
                  std::string_view separator) {
  int fd = ::open(hostPath(file).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // The code is taken before any other call can change errno.
    int code = os::dosCodeOfErrno(errno);
    if (showError) data::alert("Brak dostępu do zbioru "_cp + file + ";" + ERRDOSDESC(code));
    return false;
  }
  // A callback may end the reading with a runtime error.
  os::ScopeGuard closeFile([fd] { ::close(fd); });
  int number = 0;
  for (;;) {
    std::optional<std::string> raw;
    // Lines end in LF; a CR before it (the suite's own files) is dropped.
    FREADLINE(fd, raw, 3072, "\n");
    if (!raw) break;
    if (!raw->empty() && raw->back() == '\r') raw->pop_back();
    std::string line = trim(*raw);
    bool stop;
    if (!line.empty() && line[0] == ';') {
      stop = callback(eval::Value(line), 0);
    } else {
      std::vector<eval::Value> items;
      for (auto& f : splitFields(line, separator)) items.emplace_back(std::move(f));
      // An empty line also takes a number and reaches the callback as an empty list.
      stop = callback(eval::Value::array(std::move(items)), ++number);
    }
    if (stop) break;
  }
  return true;
}

std::string& EXTENSION(std::string& name, std::string_view extension) {
  std::string body = rtrim(name);
  if (body.empty()) return name;
  // In "..\AB" the last four characters are ".\AB"; cutting at the separator leaves "AB", so the
  // dot of the folder does not pass for an extension.
  std::string_view last4 = std::string_view(body).substr(body.size() > 4 ? body.size() - 4 : 0);
  std::size_t sep = last4.find_last_of("\\/");
  if (sep != std::string_view::npos) last4 = last4.substr(sep + 1);
  if (last4.find('.') != std::string_view::npos) return name;
  std::string blanks = name.substr(body.size());
  name = body + "." + std::string(extension) + blanks;
  return name;
}

bool IS_FILE(std::string& name, std::string_view extension) {
  // The caller's name keeps the added extension even when the file is not found.
  EXTENSION(name, extension);
  return fileExists(name);
}

bool CAN_CREATE(const std::string& name, bool show) {
  std::string trimmed = trim(name);
  std::string message;
  if (trimmed.empty()) {
    message = "Nazwa zbioru nie może być pusta"_cp;
  } else if (hasWildcard(trimmed)) {
    message = "Nazwa zbioru;" + trimmed + ";nie może zawierać znaków;"_cp + wildcardList();
  } else {
    // The trial is made on the name itself: an old file goes first, then an empty one is created
    // and deleted, so success leaves no file there.
    if (fileExists(name)) removeFile(name);
    if (!(createEmpty(name) && removeFile(name))) message = "Utworzenie zbioru;" + trimmed + ";nie jest możliwe!!!"_cp;
  }
  if (message.empty()) return true;
  if (show) data::alert(message);
  return false;
}

int checkFileName(std::string& value, int width, std::string_view extension, bool required, int mode) {
  std::string trimmed = trim(value);
  if (trimmed.empty()) return required ? kFileEmpty : kFileAccepted;
  if (hasWildcard(trimmed)) return kFileWildcard;
  EXTENSION(value, extension);
  // EXTENSION lengthens the padded text, and this cuts the extra blanks: "DATA" in a field of 12
  // grows to 16 and returns to 12 as "DATA.DBF" and four blanks.
  if (width > 0) value.resize(std::size_t(width), ' ');
  // Modes 1 and 3 must stop here for an existing file, because createEmpty would empty it.
  if (mode == 0 || fileExists(value)) return kFileAccepted;
  switch (mode) {
    case 2: return kFileMissing;
    case 1:
      if (!createEmpty(value)) return kFileCannotCreate;
      removeFile(value);
      return kFileAccepted;
    case 3: return createEmpty(value) ? kFileAccepted : kFileCannotCreate;
    default: return kFileAccepted;
  }
}

std::string validFileMessage(int code, const std::string& name) {
  switch (code) {
    case kFileEmpty: return "Nazwa zbioru nie może być pusta"_cp;
    case kFileWildcard: return "Nazwa zbioru nie może zawierać znaków "_cp + wildcardList() + " !!!";
    case kFileCannotCreate: return "Utworzenie zbioru "_cp + trim(name) + " nie jest możliwe!!!"_cp;
    case kFileMissing: return "Brak zbioru " + trim(name);
    default: return {};
  }
}

namespace {

// Runs the check on the active field; the completed name goes back into the field.
int checkActiveField(std::string_view extension, bool required, int mode, std::string* name) {
  data::FieldAccess field;
  // With no active field there is nothing to refuse, and `name` is left untouched.
  if (!data::uiActiveField(field) || !field.get) return kFileAccepted;
  eval::Value v = field.get();
  std::string value = v.text();
  int width = field.width > 0 ? field.width : int(value.size());
  std::string before = value;
  int code = checkFileName(value, width, extension, required, mode);
  // The completed name is stored whatever the code is, so a refused name also shows its extension.
  if (value != before && field.set) {
    field.set(eval::Value(value));
    if (field.display) field.display();
  }
  if (name) *name = value;
  return code;
}

}  // namespace

int NEWVALIDFILE(std::string_view extension, bool required, int mode) {
  return checkActiveField(extension, required, mode, nullptr);
}

bool VALIDFILE(std::string_view extension, bool required, int mode) {
  std::string name;
  int code = checkActiveField(extension, required, mode, &name);
  if (code == kFileAccepted) {
    data::uiCmt("");
    return true;
  }
  data::uiComment(validFileMessage(code, name));
  return false;
}


bool CAN_OPEN(int n) { return n <= 0 || data::probeFileHandles(n) == n; }

int FILES() { return data::probeFileHandles(255); }

int& usbCounter() {
  // Per thread: only where a window starts looking for a free name; the look
  // itself skips every name taken.
  thread_local int counter = 0;
  // A reference, so that DOUSB can store the new number through it.
  return counter;
}

bool DOUSB(const std::string& folder) {
  // The print file is closed before its size is tested and it is moved.
  program().closePrintFile();
  std::error_code ec;
  fs::path dir = hostPath(folder);
  fs::path prn = dir / "usb.prn";
  // On failure file_size gives the largest number, not 0, so the test of `ec` is what catches it.
  if (!fs::is_regular_file(prn, ec) || fs::file_size(prn, ec) == 0 || ec) return false;
  // With the counter at 0 and 001usb.prn and 002usb.prn present, the search ends at 3. Taken names
  // must be skipped because a rename replaces an existing file.
  int n = usbCounter() + 1;
  auto target = [&](int k) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03dusb.prn", k);
    return dir / "usb" / buf;
  };
  while (fs::exists(target(n), ec)) ++n;
  fs::rename(prn, target(n), ec);
  if (ec) return false;
  // Stored only after the move worked, so a failed rename uses up no number.
  usbCounter() = n;
  return true;
}

}  // namespace zux::session
