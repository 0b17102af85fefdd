/*
 * Reads, changes and writes back INI files through two separate in-memory models, and lets stored
 * texts drive both by message. In the first, New parses a file into Contents, the Read and Write
 * methods work on that list alone, and UpdateFile puts it on disk. In the second, OPENFILE comes
 * first and keeps the file open, locked when writable, until CLOSE writes the contents and lets it
 * go. IniObject and IniFileObject turn evaluator messages and their arguments into calls on these
 * models, and registerIniFunctions makes their constructors known by name.
 */
#include "session/iniFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/frontend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/files.hpp"
#include "platform/os/scope_guard.hpp"
#include "session/files.hpp"
#include "ui/frame.hpp"

namespace zux::session {

using namespace zux::literals;
namespace con = zux::console;
namespace fs = std::filesystem;

namespace {

// Folds both names with the evaluator's own upper, so "Path" finds "PATH". TIniFile depends on
// this for sections and keys; INI_FILE compares with == instead.
bool sameName(std::string_view a, std::string_view b) { return eval::upper(a) == eval::upper(b); }

std::string ltrim(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(s.substr(i));
}
std::string rtrimmed(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
  return std::string(s.substr(0, n));
}
std::string trimmed(std::string_view s) { return rtrimmed(ltrim(s)); }

// The file's bytes; false when it cannot be read.
bool readAll(const std::string& path, std::string& out) {
  // Binary mode keeps the carriage returns and line feeds as they are, since splitLines tells them
  // apart itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  // The test is on the input stream, not on ss: copying an empty file sets the fail bit of ss
  // although nothing went wrong, and an empty file has to load as empty text.
  if (in.bad()) return false;
  out = ss.str();
  return true;
}

// Lines of a file: carriage returns (or line feeds alone) end them, tabs are dropped.
std::vector<std::string> splitLines(std::string_view data) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    if (c == '\r' || c == '\n') {
      // A line feed right after a carriage return belongs to the same line end and adds no line:
      // "a\r\nb\nc" gives a, b and c. The test for i == 0 keeps data[i - 1] inside the text.
      if (c == '\r' || i == 0 || data[i - 1] != '\r') {
        lines.push_back(std::move(cur));
        // A moved-from string has no guaranteed contents, so it is emptied before the next line is
        // gathered.
        cur.clear();
      }
    } else if (c != '\t') {
      cur += c;
    }
  }
  // The last line may lack a line end; it is kept when it holds anything.
  if (!cur.empty()) lines.push_back(std::move(cur));
  return lines;
}

std::string numberText(double n) {
  std::string s = eval::strValue(eval::Value(n));
  // Any blanks that pad the evaluator's number text are cut off, so the file gets the bare number.
  return trimmed(s);
}


}  // namespace

// ---------------------------------------------------------------------------
std::vector<TIniFile::Item> TIniFile::parse(std::string_view data) {
  std::vector<Item> items;
  // Points at the section that receives the following keys, null until the first one. It points
  // into items, which may move when it grows; that works because items grows after the first
  // section only by another section, and the pointer is then taken again.
  Item* current = nullptr;
  for (const std::string& raw : splitLines(data)) {
    std::string line = ltrim(raw);
    if (line.empty()) continue;
    if (line[0] == '[') {
      std::size_t close = line.find(']');
      Item sec;
      sec.section = true;
      // The name runs up to the first ']' and the rest of the line is ignored, so "[Main] x" gives
      // "Main". Without a closing bracket the whole remainder is the name.
      sec.name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      items.push_back(std::move(sec));
      current = &items.back();
      continue;
    }
    Pair p;
    if (line[0] == ';') {
      p.comment = true;
      // A comment keeps its text with the semicolon, and its key stays empty; look-ups go by the
      // flag, so a comment is not mistaken for a key.
      p.value = line;
    } else {
      // Only the first '=' separates, so "a = b=c" gives the key "a" and the value "b=c". Blanks
      // at the end of the value are kept.
      std::size_t eq = line.find('=');
      if (eq == std::string::npos) {
        // A line without '=' counts as a key with an empty value, and render writes it back with
        // the '=' added.
        p.key = rtrimmed(line);
      } else {
        p.key = rtrimmed(line.substr(0, eq));
        p.value = ltrim(line.substr(eq + 1));
      }
    }
    if (current) {
      current->keys.push_back(std::move(p));
    } else {
      // Before any section there is no key list to join, so the line becomes an item of its own at
      // the top level.
      Item top;
      top.name = p.key;
      top.value = p.value;
      top.comment = p.comment;
      items.push_back(std::move(top));
    }
  }
  return items;
}

bool TIniFile::load(const std::string& file) {
  // The name is kept as the caller gave it; UpdateFile maps it with hostPath again when it writes.
  FileName = file;
  std::string path = hostPath(file);
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    // Created empty, never over a file another program has just written.
    os::WriteResult r = os::writeFileAtomically(path, "", os::IfExists::keep);
    // EEXIST means the file appeared between the check and the write. That is no failure: the file
    // now there is read below like any other.
    if (!r && r.error != EEXIST) return false;
  }
  std::string data;
  if (!readAll(path, data)) return false;
  Contents = parse(data);
  return true;
}

std::shared_ptr<TIniFile> TIniFile::New(const std::string& file) {
  if (file.empty()) {
    std::fputs("No filename passed to TIniFile():New()\n", stderr);
    return nullptr;
  }
  // The constructor is protected, which std::make_shared cannot reach, hence the plain new. A
  // failed load drops the object and gives null.
  std::shared_ptr<TIniFile> ini(new TIniFile());
  if (!ini->load(file)) return nullptr;
  return ini;
}

// When a name occurs twice, the first section in file order wins. The pointer holds only until
// Contents is next changed.
const TIniFile::Item* TIniFile::findSection(std::string_view name) const {
  for (const Item& it : Contents)
    if (it.section && sameName(it.name, name)) return &it;
  return nullptr;
}
TIniFile::Item* TIniFile::findSection(std::string_view name) {
  // Reuses the const search; removing const is allowed here because this overload is called on a
  // non-const object.
  return const_cast<Item*>(static_cast<const TIniFile*>(this)->findSection(name));
}

// Null means that the key is missing, which differs from a key with an empty value: for "key=" the
// readers see an empty text and do not fall back to the default. An empty section name addresses
// the keys before the first section. The result points into Contents, so it must be used before
// the next change.
const std::string* TIniFile::findValue(std::string_view section, std::string_view key) const {
  if (section.empty()) {
    for (const Item& it : Contents)
      if (!it.section && !it.comment && sameName(it.name, key)) return &it.value;
    return nullptr;
  }
  const Item* sec = findSection(section);
  if (!sec) return nullptr;
  for (const Pair& p : sec->keys)
    if (!p.comment && sameName(p.key, key)) return &p.value;
  return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view deflt) const {
  const std::string* v = findValue(section, key);
  return v ? *v : std::string(deflt);
}

// Changes the list in memory only; UpdateFile has to follow for the file to change. An existing
// key keeps its place and its spelling, and only the value is replaced.
void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (key.empty()) {
    std::fputs("Must specify an identifier\n", stderr);
    return;
  }
  if (section.empty()) {
    for (Item& it : Contents)
      if (!it.section && !it.comment && sameName(it.name, key)) {
        it.value = value;
        return;
      }
    Item top;
    top.name = key;
    top.value = value;
    // A new top key goes to the very front. Appended after a section it would be written below
    // that section's header, and the next parse would take it for one of its keys.
    Contents.insert(Contents.begin(), std::move(top));
    return;
  }
  Item* sec = findSection(section);
  if (!sec) {
    Item s;
    s.section = true;
    s.name = section;
    Contents.push_back(std::move(s));
    // Taken after push_back, which may have moved the items.
    sec = &Contents.back();
  }
  for (Pair& p : sec->keys)
    if (!p.comment && sameName(p.key, key)) {
      p.value = value;
      return;
    }
  sec->keys.push_back(Pair{std::string(key), std::string(value), false});
}

double TIniFile::ReadNumber(std::string_view section, std::string_view key, double deflt) const {
  const std::string* v = findValue(section, key);
  // The default serves only for a missing key; a text that is present goes through val, whatever
  // it holds.
  return v ? eval::val(*v).number() : deflt;
}
void TIniFile::WriteNumber(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, numberText(value));
}
eval::Date TIniFile::ReadDate(std::string_view section, std::string_view key, eval::Date deflt) const {
  const std::string* v = findValue(section, key);
  // Reads the text that WriteDate makes with dtos, so the two conversions have to stay a pair.
  // Blanks around a value edited by hand are removed first.
  return v ? eval::stod(trimmed(*v)) : deflt;
}
void TIniFile::WriteDate(std::string_view section, std::string_view key, eval::Date value) {
  WriteString(section, key, eval::dtos(value));
}
bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool deflt) const {
  const std::string* v = findValue(section, key);
  if (!v) return deflt;
  // Only .T. and .F. count, in either case and with blanks around them; any other text, such as
  // "yes", gives the default just as a missing key does.
  std::string u = eval::upper(trimmed(*v));
  if (u == ".T.") return true;
  if (u == ".F.") return false;
  return deflt;
}
void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? ".t." : ".f.");
}

// Gives the keys in file order, without comment lines. An unknown section and one without keys
// both give an empty list.
std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  if (section.empty()) {
    for (const Item& it : Contents)
      if (!it.section && !it.comment) keys.push_back(it.name);
    return keys;
  }
  if (const Item* sec = findSection(section))
    for (const Pair& p : sec->keys)
      if (!p.comment) keys.push_back(p.key);
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const Item& it : Contents)
    if (it.section) names.push_back(it.name);
  return names;
}

// Removes every matching key of the section found, not just the first, so a duplicate does not
// come to light after the deletion. Comment lines stay.
void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  if (section.empty()) {
    std::erase_if(Contents, [&](const Item& it) { return !it.section && !it.comment && sameName(it.name, key); });
    return;
  }
  if (Item* sec = findSection(section))
    std::erase_if(sec->keys, [&](const Pair& p) { return !p.comment && sameName(p.key, key); });
}

void TIniFile::EraseSection(std::string_view section) {
  if (section.empty()) {
    // For the top level only the keys go and the comment lines remain, whereas a named section is
    // removed below together with the comments inside it.
    std::erase_if(Contents, [](const Item& it) { return !it.section && !it.comment; });
    return;
  }
  // Takes out all sections of that name, while look-ups use only the first.
  std::erase_if(Contents, [&](const Item& it) { return it.section && sameName(it.name, section); });
}

// Writes the items in list order, so order and comments survive a rewrite, but blanks around the
// '=' and at the start of lines do not. A section S with b set to 2 becomes "[S]\r\nb=2\r\n\r\n".
std::string TIniFile::render() const {
  std::string out;
  auto line = [&](std::string_view s) {
    out += s;
    out += "\r\n";
  };
  for (const Item& it : Contents) {
    if (it.section) {
      line("[" + it.name + "]");
      for (const Pair& p : it.keys) line(p.comment ? p.value : p.key + "=" + p.value);
      // The empty line sets sections apart for the reader. The parser skips empty lines, so they
      // do not pile up over repeated rewrites.
      line("");
    } else {
      line(it.comment ? it.value : it.name + "=" + it.value);
    }
  }
  return out;
}

bool TIniFile::UpdateFile() const { return bool(os::writeFileAtomically(hostPath(FileName), render())); }

// ---------------------------------------------------------------------------
std::shared_ptr<TExtIniFile> TExtIniFile::New(const std::string& file) {
  // Repeats the steps of the base New because that one creates a plain TIniFile. The object must
  // really be a TExtIniFile, since IniObject casts to that type before calling the array methods.
  if (file.empty()) {
    std::fputs("No filename passed to TIniFile():New()\n", stderr);
    return nullptr;
  }
  std::shared_ptr<TExtIniFile> ini(new TExtIniFile());
  if (!ini->load(file)) return nullptr;
  return ini;
}

eval::Value TExtIniFile::ReadArray(std::string_view section, std::string_view key, const eval::Value& deflt) const {
  const std::string* v = findValue(section, key);
  // S2A rebuilds the value from the text that A2S made in WriteArray; the default is returned as
  // it is, without conversion.
  return v ? eval::S2A(*v) : deflt;
}

void TExtIniFile::WriteArray(std::string_view section, std::string_view key, const eval::Value& value) {
  WriteString(section, key, eval::A2S(value));
}

// ---------------------------------------------------------------------------
INI_FILE::~INI_FILE() {
  // Releases the descriptor of an object that was not closed, but writes nothing: values set with
  // SETVALUE reach the file only through CLOSE.
  if (HANDLE >= 0) ::close(HANDLE);
}

void INI_FILE::parse(std::string_view data, std::vector<std::string>* errors) {
  // Parsing replaces the earlier contents instead of adding to them.
  contents.clear();
  int number = 0;
  std::string cur;
  auto handle = [&](const std::string& raw) {
    // Counted before the test for an empty line, so the number in an error message is the line's
    // true position in the file.
    ++number;
    std::string line = trimmed(raw);
    if (line.empty()) return;
    // Both brackets must be the outermost characters of the trimmed line, so "[A] x" is no section
    // here, unlike in TIniFile::parse. The length test stops a lone "[" or "]" from reaching
    // substr.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      contents.push_back(Entry{2, line.substr(1, line.size() - 2), {}});
    } else if (line[0] == ';') {
      contents.push_back(Entry{1, line, {}});
    } else if (std::size_t eq = line.find('='); eq != std::string::npos) {
      // A key needs an entry to hang on, and back() may not be called on an empty list. The line
      // is reported with its number, or dropped silently when errors is null, and parsing goes on.
      if (contents.empty()) {
        if (errors)
          errors->push_back("Błędna struktura pliku ini "_cp + NAME + ".;Brak elementu \"sekcja\";linia "_cp +
                            std::to_string(number) + " :" + line);
        return;
      }
      contents.back().keys.emplace_back(rtrimmed(line.substr(0, eq)), ltrim(line.substr(eq + 1)));
    }
  };
  for (std::size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    // Only a line feed ends a line; carriage returns are dropped wherever they stand.
    if (c == '\n') {
      handle(cur);
      cur.clear();
    } else if (c != '\r') {
      cur += c;
    }
  }
  if (!cur.empty()) handle(cur);
}

bool INI_FILE::OPENFILE() {
  std::string path = hostPath(NAME);
  bool writable = WRITE == 1 || WRITE == 2;
  // Only the writable modes create a missing file; opened read only, it fails and ERROR holds the
  // system's code. O_CLOEXEC keeps the descriptor from programs started by this one.
  int flags = (writable ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    ERROR = errno;
    return false;
  }
  // The file stays open (and locked) as the object's handle once it is read.
  os::ScopeGuard closeOnFailure([fd] { ::close(fd); });
  if (writable) {
    struct flock fl{};
    // With start and length left at zero the lock covers the whole file, however long it grows. A
    // write lock needs a descriptor open for writing, so read-only mode takes none.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // F_SETLK does not wait: if another process holds a conflicting lock, the open fails at once
    // with ERROR set, and the guard above closes the descriptor.
    if (::fcntl(fd, F_SETLK, &fl) != 0) {
      ERROR = errno;
      return false;
    }
  }
  // Read in blocks under the progress window "Odczyt pliku"; the screen under
  // it comes back afterwards.
  struct stat st {};
  // The size serves the progress display only. If it cannot be had, zero is passed and the reading
  // goes on, because the loop ends at the end of the file and not at this count.
  const double size = ::fstat(fd, &st) == 0 ? double(st.st_size) : 0;
  // Without an open console nothing is drawn, saved or restored.
  const bool shown = con::isOpen();
  std::string data;
  {
    // The screen is saved before the first drawing, and the guard puts it back when this block
    // ends, also on a read error. The block closes before the alerts below, so they appear over
    // the restored screen.
    const std::string under = shown ? con::saveScreen(0, 0, con::maxRow(), con::maxCol()) : std::string();
    os::ScopeGuard restore([&] {
      if (shown) con::restScreen(0, 0, con::maxRow(), con::maxCol(), under);
    });
    std::vector<char> buf(64000);
    for (;;) {
      if (shown) ui::ODOMETER1("Odczyt pliku", NAME, size, double(data.size()), eval::Value());
      // One call may give fewer bytes than asked for, so only the n bytes received are appended
      // and the loop carries on until a read gives zero.
      ssize_t n = ::read(fd, buf.data(), buf.size());
      if (n < 0) {
        // A signal interrupted the read before any data came; the same read is simply tried again.
        if (errno == EINTR) continue;
        ERROR = errno;
        return false;
      }
      if (n == 0) break;
      data.append(buf.data(), std::size_t(n));
    }
  }
  // From here the object owns the descriptor through HANDLE, and CLOSE or the destructor closes
  // it. Without the dismissal the guard would close it on return and leave HANDLE pointing at
  // nothing.
  closeOnFailure.dismiss();
  HANDLE = fd;
  ERROR = 0;
  std::vector<std::string> errors;
  parse(data, &errors);
  // Structure errors do not make the open fail; they are shown one by one after the valid lines
  // have been taken in.
  for (const std::string& e : errors) data::alert(e);
  return true;
}

// Walks through all sections of that name until one has the key, and the first match wins. "Main"
// and "main" are different names here.
std::string INI_FILE::GETVALUE(std::string_view section, std::string_view key, std::string_view deflt) const {
  for (const Entry& e : contents)
    if (e.kind == 2 && e.name == section)
      for (const auto& [k, v] : e.keys)
        if (k == key) return v;
  return std::string(deflt);
}

bool INI_FILE::SETVALUE(std::string_view section, std::string_view key, std::string_view value) {
  // Refused unless the file is open and writable, because only then would CLOSE write the change.
  if (!ISOPEN() || !(WRITE == 1 || WRITE == 2)) return false;
  Entry* sec = nullptr;
  for (Entry& e : contents)
    if (e.kind == 2 && e.name == section) sec = &e;
  if (!sec) {
    contents.push_back(Entry{2, std::string(section), {}});
    sec = &contents.back();
  }
  for (auto& [k, v] : sec->keys)
    if (k == key) {
      v = value;
      return true;
    }
  // A new key goes to the end of its section, so existing positions, as used by PARNAM and value,
  // do not shift.
  sec->keys.emplace_back(std::string(key), std::string(value));
  return true;
}

// Puts an empty line before each section and a tab before each key, as in "\r\n[S]\r\n\tb =
// 2\r\n". parse strips the tab and the blanks around '=', so the same key and value come back.
std::string INI_FILE::render() const {
  std::string out;
  for (const Entry& e : contents) {
    if (e.kind == 1) {
      out += e.name + "\r\n";
      continue;
    }
    out += "\r\n[" + e.name + "]\r\n";
    for (const auto& [k, v] : e.keys) out += "\t" + k + " = " + v + "\r\n";
  }
  return out;
}

bool INI_FILE::CLOSE() {
  if (!ISOPEN()) return false;
  bool ok = true;
  // A writable file is rewritten even if no value was changed. In read-only mode nothing is
  // written and the result stays true.
  if (WRITE == 1 || WRITE == 2) ok = bool(os::writeFileAtomically(hostPath(NAME), render()));
  ::close(HANDLE);
  // The handle is given up even when the write failed, so a second CLOSE returns false and the
  // destructor does not close the same number again.
  HANDLE = -1;
  return ok;
}

// Counts sections only: the kind is tested before ++i runs, so comment entries take no number.
// With a comment, A and B in the list, section(2) is B. Zero, a negative number or one past the
// end gives null, which the methods below turn into an empty result.
const INI_FILE::Entry* INI_FILE::section(int n) const {
  int i = 0;
  for (const Entry& e : contents)
    if (e.kind == 2 && ++i == n) return &e;
  return nullptr;
}
int INI_FILE::SECTIONS() const {
  int n = 0;
  for (const Entry& e : contents) n += e.kind == 2;
  return n;
}
std::string INI_FILE::SECNAME(int n) const {
  const Entry* e = section(n);
  return e ? e->name : std::string();
}
int INI_FILE::PARAMS(int n) const {
  const Entry* e = section(n);
  return e ? int(e->keys.size()) : 0;
}
std::string INI_FILE::PARNAM(int s, int n) const {
  const Entry* e = section(s);
  // Positions start at 1, so n = 1 reads keys[0]. The range is checked before the cast, which
  // would turn a zero or negative n into a huge index.
  return e && n >= 1 && n <= int(e->keys.size()) ? e->keys[std::size_t(n - 1)].first : std::string();
}
std::string INI_FILE::value(int s, int n) const {
  const Entry* e = section(s);
  return e && n >= 1 && n <= int(e->keys.size()) ? e->keys[std::size_t(n - 1)].second : std::string();
}

std::shared_ptr<INI_FILE> INIFILE(const std::string& name, int mode) { return std::make_shared<INI_FILE>(name, mode); }

}  // namespace zux::session

// ---------------------------------------------------------------------------
// The readers as objects of the evaluator: stored texts reach them by name
// (TINIFILE():NEW(file), TEXTINIFILE():NEW(file), INIFILE(name, mode)) and send
// them the messages of their members.

namespace zux::session {

namespace {

using eval::Args;
using eval::Value;

// An argument that is not text reads as empty. As a section name for TIniFile, that selects the
// keys before the first section.
std::string textArg(const Args& a, std::size_t i) { return a[i].isText() ? a[i].text() : std::string(); }
Value textList(const std::vector<std::string>& items) { return Value::array(std::vector<Value>(items.begin(), items.end())); }

// TIniFile and TExtIniFile: empty until NEW names the file.
class IniObject : public eval::Object, public std::enable_shared_from_this<IniObject> {
 public:
  explicit IniObject(bool extended) : extended_(extended) {}
  std::string className() const override { return extended_ ? "TEXTINIFILE" : "TINIFILE"; }

  // Answers true when the message is known and false otherwise. Names are compared exactly, in
  // capitals; the messages that only change the contents leave r untouched.
  bool send(std::string_view m, Args& a, Value& r) override {
    if (m == "NEW") {
      if (extended_) ini_ = TExtIniFile::New(textArg(a, 0));
      else ini_ = TIniFile::New(textArg(a, 0));
      // NEW answers with this same object, so that TINIFILE():NEW(file) can be stored and sent
      // further messages, or with an empty value on failure. shared_from_this works only on an
      // object held by a shared_ptr, which is how kIniFunctions makes them.
      r = ini_ ? Value(eval::ObjectPtr(shared_from_this())) : Value();
      return true;
    }
    // Before NEW, or after one that failed, there is no file behind the object and the other
    // messages are turned down.
    if (!ini_) return false;
    TIniFile& f = *ini_;
    if (m == "FILENAME") r = Value(f.FileName);
    else if (m == "CONTENTS") r = contents();
    else if (m == "READSTRING") r = Value(f.ReadString(textArg(a, 0), textArg(a, 1), textArg(a, 2)));
    else if (m == "WRITESTRING") f.WriteString(textArg(a, 0), textArg(a, 1), textArg(a, 2));
    else if (m == "READNUMBER") r = Value(f.ReadNumber(textArg(a, 0), textArg(a, 1), a[2].isNumber() ? a[2].number() : 0));
    else if (m == "WRITENUMBER") f.WriteNumber(textArg(a, 0), textArg(a, 1), a[2].isNumber() ? a[2].number() : 0);
    else if (m == "READDATE") r = Value(f.ReadDate(textArg(a, 0), textArg(a, 1), a[2].isDate() ? a[2].date() : eval::Date{}));
    else if (m == "WRITEDATE") f.WriteDate(textArg(a, 0), textArg(a, 1), a[2].isDate() ? a[2].date() : eval::Date{});
    else if (m == "READBOOL") r = Value(f.ReadBool(textArg(a, 0), textArg(a, 1), a[2].isLogical() && a[2].logical()));
    else if (m == "WRITEBOOL") f.WriteBool(textArg(a, 0), textArg(a, 1), a[2].isLogical() && a[2].logical());
    else if (m == "READSECTION") r = textList(f.ReadSection(textArg(a, 0)));
    else if (m == "READSECTIONS") r = textList(f.ReadSections());
    else if (m == "DELETEKEY") f.DeleteKey(textArg(a, 0), textArg(a, 1));
    else if (m == "ERASESECTION") f.EraseSection(textArg(a, 0));
    else if (m == "UPDATEFILE") r = Value(f.UpdateFile());
    else if (extended_ && m == "READARRAY")
      r = static_cast<TExtIniFile&>(f).ReadArray(textArg(a, 0), textArg(a, 1), a[2]);
    else if (extended_ && m == "WRITEARRAY") static_cast<TExtIniFile&>(f).WriteArray(textArg(a, 0), textArg(a, 1), a[2]);
    else return false;
    return true;
  }

 private:
  // {section, {{key, value} ...}}, {key, value} before the first section, {"", comment}.
  Value contents() const {
    // The list is built afresh from the current contents on each request, so one fetched earlier
    // does not follow later writes.
    std::vector<Value> items;
    for (const TIniFile::Item& it : ini_->Contents) {
      if (!it.section) {
        items.push_back(Value::array({Value(it.comment ? std::string() : it.name), Value(it.value)}));
        continue;
      }
      std::vector<Value> keys;
      for (const TIniFile::Pair& p : it.keys)
        keys.push_back(Value::array({Value(p.comment ? std::string() : p.key), Value(p.value)}));
      items.push_back(Value::array({Value(it.name), Value::array(std::move(keys))}));
    }
    return Value::array(std::move(items));
  }

  // Set once on construction. NEW picks the type of ini_ by it, and the casts for READARRAY and
  // WRITEARRAY rely on that match.
  bool extended_;
  std::shared_ptr<TIniFile> ini_;
};

// INI_FILE, made by INIFILE(name, mode).
class IniFileObject : public eval::Object {
 public:
  explicit IniFileObject(std::shared_ptr<INI_FILE> f) : f_(std::move(f)) {}
  std::string className() const override { return "INI_FILE"; }

  bool send(std::string_view m, Args& a, Value& r) override {
    INI_FILE& f = *f_;
    // A position that is not a number becomes 0, which matches no section or key, so the answer is
    // an empty text or a count of zero.
    auto n = [&](std::size_t i) { return a[i].isNumber() ? int(a[i].number()) : 0; };
    if (m == "NAME") r = Value(f.NAME);
    else if (m == "HANDLE") r = Value(f.HANDLE);
    else if (m == "WRITE") r = Value(f.WRITE);
    else if (m == "ERROR") r = Value(f.ERROR);
    else if (m == "OPENFILE") r = Value(f.OPENFILE());
    else if (m == "ISOPEN") r = Value(f.ISOPEN());
    else if (m == "GETVALUE") r = Value(f.GETVALUE(textArg(a, 0), textArg(a, 1), textArg(a, 2)));
    else if (m == "SETVALUE") r = Value(f.SETVALUE(textArg(a, 0), textArg(a, 1), textArg(a, 2)));
    else if (m == "CLOSE") r = Value(f.CLOSE());
    else if (m == "SECTIONS") r = Value(f.SECTIONS());
    else if (m == "SECNAME") r = Value(f.SECNAME(n(0)));
    else if (m == "PARAMS") r = Value(f.PARAMS(n(0)));
    else if (m == "PARNAM") r = Value(f.PARNAM(n(0), n(1)));
    else return false;
    return true;
  }

 private:
  std::shared_ptr<INI_FILE> f_;
};

constexpr eval::FnRow kIniFunctions[] = {
    {"TINIFILE", [](Args&) { return Value(eval::ObjectPtr(std::make_shared<IniObject>(false))); }},
    {"TEXTINIFILE", [](Args&) { return Value(eval::ObjectPtr(std::make_shared<IniObject>(true))); }},
    {"INIFILE",
     [](Args& a) {
       // Only makes the object; the file is not touched until OPENFILE is sent. A mode that is not
       // a number counts as 0, which is read only.
       return Value(eval::ObjectPtr(
           std::make_shared<IniFileObject>(INIFILE(textArg(a, 0), a[1].isNumber() ? int(a[1].number()) : 0))));
     }},
};

}  // namespace

void registerIniFunctions() { eval::registerFunctions(kIniFunctions); }

}  // namespace zux::session
