/*
 * Starts the program's modules as child processes and keeps a list of those still running, passes
 * short messages between users, clears registry keys and reads version strings from program files.
 * A menu entry goes through SETPROGRAM to CTRLRUNPRG, which adds the child to the shared list;
 * reapChildren takes ended ones off. SHELLINKEY and WININTERVAL do this housekeeping and collect
 * messages while the launcher is idle. Messages are empty files whose names carry the text, so
 * sending creates a file and reading deletes it. The table at the end makes these functions
 * callable by name.
 */
#include "session/children.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "data/frontend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/process.hpp"
#include "platform/os/registry.hpp"
#include "platform/os/spawn.hpp"
#include "session/dialog_fields.hpp"
#include "session/globals.hpp"
#include "session/launcher.hpp"
#include "session/login.hpp"
#include "session/menu_script.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"

namespace zux::session {

using namespace zux::literals;
namespace con = zux::console;
namespace fs = std::filesystem;
using eval::Args;
using eval::Value;
using text::trim;

namespace {

// Guards gChildren. It is not recursive, so it must be released before calling reapChildren,
// childList or forgetChildren, which lock it themselves.
std::mutex gMutex;
// Each entry owns the descriptor of its child's standard input until closeChild releases it.
std::vector<ChildEntry> gChildren;

void closeChild(ChildEntry& c) {
  if (c.stdinFd >= 0) ::close(c.stdinFd);
  // The -1 makes a second call harmless; without it a descriptor number reused meanwhile would be
  // closed. Copies from childList hold the same number and must not be closed.
  c.stdinFd = -1;
}

// The folder of an entry's folder field as a local path: the part after the drive.
std::string localFolder(const std::string& field) {
  // A refused drive gives an empty folder here; folderOnDataDrive has already told the user.
  std::optional<std::string> onDrive = folderOnDataDrive(field);
  std::string folder = onDrive ? trim(*onDrive) : std::string();
  if (folder.empty()) return {};
  auto p = os::resolve(folder);
  return p ? os::findNoCase(*p) : std::string();
}

}  // namespace

std::optional<std::string> folderOnDataDrive(const std::string& field) {
  std::size_t colon = field.find(':');
  // Without a colon the whole field is the folder.
  if (colon == std::string::npos) return field;
  // The one drive here is the data drive: a letter names it, anything else does not.
  const std::string drive = trim(field.substr(0, colon));
  if (drive.size() != 1 || !std::isalpha(static_cast<unsigned char>(drive[0]))) {
    data::alert("Nieudana zmiana dysku");
    return std::nullopt;
  }
  // The drive is checked before the first colon, but the folder starts after the last one:
  // "D:\DANE" gives "\DANE".
  return field.substr(field.rfind(':') + 1);
}

// Without a runtime folder the path is empty, and CTRLRUNPRG passes that on as it is.
std::string childLogPath() {
  std::string dir = os::runtimeDir();
  return dir.empty() ? std::string() : dir + "/zux-moduly.log";
}

// Answers 0 when the child was started, 1 when the same module and ident are already listed, and 2
// when the command is empty or the start failed. SETPROGRAM words its alerts from these codes. An
// ended child still counts as running until reapChildren has removed it.
int CTRLRUNPRG(int system, const std::string& ident, const std::string& command, const std::string& arguments,
               const std::string& folder) {
  {
    // The block releases the lock before the child is started, so other threads can use the list
    // meanwhile.
    std::lock_guard lock(gMutex);
    for (const ChildEntry& c : gChildren)
      if (c.module == system && c.ident == ident) return 1;
  }
  std::vector<std::string> argv = os::splitWords(command);
  if (argv.empty()) return 2;
  (void)arguments;  // the words after the program, already in the command line
  auto started = os::startChild(argv, folder, childLogPath());
  if (!started) return 2;
  ChildEntry c{system, ident, started->pid, started->stdinFd};
  WRITEMSGTOCHLD(c.stdinFd);
  {
    std::lock_guard lock(gMutex);
    gChildren.push_back(c);
  }
  // Runs after the new entry is in the list, so a child that ended at once is already removed when
  // the caller gets 0.
  reapChildren();
  return 0;
}

void reapChildren() {
  std::lock_guard lock(gMutex);
  // Every ended child leaves the list, whatever its status: one left listed would
  // keep the launcher from ending or changing the user for good.
  auto ended = [](ChildEntry& c) {
    if (!os::childStatus(c.pid)) return false;
    closeChild(c);
    return true;
  };
  gChildren.erase(std::remove_if(gChildren.begin(), gChildren.end(), ended), gChildren.end());
}

// Returns a copy, so callers can loop over it, or show boxes while doing so, without holding the
// lock.
std::vector<ChildEntry> childList() {
  std::lock_guard lock(gMutex);
  return gChildren;
}

// Drops the entries and closes their descriptors, but neither ends the processes nor waits for
// them.
void forgetChildren() {
  std::lock_guard lock(gMutex);
  for (ChildEntry& c : gChildren) closeChild(c);
  gChildren.clear();
}

// Runs a menu entry from start to finish: hands over the terminal, starts the module, waits for it
// to end, takes the terminal back and only then reports a failure.
void SETPROGRAM(const MenuEntry& entry) {
  std::vector<std::string> words = os::splitWords(entry.command);
  const std::string program = words.empty() ? std::string() : words[0];
  std::string arguments;
  for (std::size_t i = 1; i < words.size(); ++i) arguments += (i > 1 ? " " : "") + words[i];
  const std::string name = SYSNAME(entry.system);
  const std::string folder = localFolder(entry.folder);
  // Under a key script there is no terminal to lend, so the device is neither suspended nor
  // resumed.
  const bool terminal = con::headless() == nullptr;
  // Must come before the start, or the launcher and the module would both be using the terminal.
  if (terminal) con::suspendDevice();
  int result = CTRLRUNPRG(entry.system, entry.ident, entry.command, arguments, folder);
  if (result == 0) {
    // One terminal shows one program: the launcher waits for the module it lent
    // the terminal to, then takes it back.
    int pid = 0;
    for (const ChildEntry& c : childList())
      if (c.module == entry.system && c.ident == entry.ident) pid = c.pid;
    // The pid stays 0 when the child ended so quickly that CTRLRUNPRG already reaped it; there is
    // nothing left to wait for then.
    if (pid > 0) os::waitForChild(pid);
    // The status is taken: the child is no longer this process's to wait for.
    std::lock_guard lock(gMutex);
    for (auto it = gChildren.begin(); it != gChildren.end(); ++it)
      if (it->pid == pid) {
        closeChild(*it);
        gChildren.erase(it);
        break;
      }
  }
  // Comes before the alerts, which need the screen, and runs for every result so that a failed
  // start also gives the terminal back.
  if (terminal) con::resumeDevice();
  if (result == 2) data::alert("Błąd wywołania programu: "_cp + name + "(" + program + ")");
  else if (result == 1) data::alert("Moduł: "_cp + name + "(" + program + ") jest już uruchomiony."_cp);
}

// Waits for a key in slices of 0.2 seconds, so ended children and new messages are noticed about
// five times a second while the user does nothing.
int SHELLINKEY() {
  const int mask = con::INKEY_ALL | con::INKEY_RESIZE;
  for (;;) {
    int k = con::inkeyWait(0.2, mask);
    reapChildren();
    READMSGSFROMUSERS();
    if (k != 0) return k;
    // A key script never makes the wait wait: its next key, or its end.
    if (con::headless()) return con::inkeyWait(0, mask);
  }
}

// The same housekeeping without the wait for a key.
bool WININTERVAL() {
  reapChildren();
  READMSGSFROMUSERS();
  return true;
}

std::string ISACTIVEWINDOW() {
  std::string out;
  // The names are joined with semicolons, which become line breaks when DISPMOD shows them in its
  // box.
  for (const ChildEntry& c : childList()) out += (out.empty() ? "" : ";") + SYSNAME(c.module);
  return out;
}

void DISPMOD() {
  // Reaped first, so modules that have just ended are not reported as open.
  reapChildren();
  std::string names = ISACTIVEWINDOW();
  data::alert(names.empty() ? "Brak otwartych modułów."_cp : "Otwarte moduły:;"_cp + names);
}

// The ident given may be just the beginning of the child's ident: "AB" finds "AB01". An empty one
// matches the first child in the list, and 0 means none.
int GETPROCHANDLER(const std::string& ident) {
  for (const ChildEntry& c : childList())
    if (c.ident.rfind(ident, 0) == 0) return c.pid;
  return 0;
}

// Gives one row per running child, in the order of the list. A description belongs to a child when
// its fourth item begins with the child's ident; the first such row wins.
Value GETACTIVEMODS(const Value& descriptions) {
  std::vector<Value> out;
  for (const ChildEntry& c : childList()) {
    Value found;
    if (descriptions.isArray())
      for (const Value& d : descriptions.array()->items)
        if (d.isArray() && d.array()->items.size() > 3 && d.array()->items[3].isText() &&
            d.array()->items[3].text().rfind(c.ident, 0) == 0) {
          found = d;
          break;
        }
    if (found.isNil())
      found = Value::array({Value("???"), Value(), Value(), Value(c.ident), Value("produkcja_2.bmp"), Value(), Value()});
    // A child without a description gets a substitute row of seven items, with the ident again in
    // the fourth place, so that callers can read it there in either case.
    out.push_back(found);
  }
  return Value::array(std::move(out));
}

// ---------------------------------------------------------------------------
// Messages: empty files "$$$-" + recipient + "-" + text + " " + sender; the name
// is the message (UTF-8 on the disk).
std::string messageFolder() {
  // A path that cannot be resolved gives an empty folder; sendMessage then sends nothing and
  // messagesTo finds nothing.
  auto p = os::resolve(globals::DIRINST() + "MSGS\\");
  return p ? os::findNoCase(*p) : std::string();
}

namespace {

// A text that would steer where its file goes, or cannot be a file name, is no message.
bool deliverable(const std::string& text) {
  // The unsigned type matters: as signed values, letters above 0x7F would be negative and be
  // refused as control characters.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

}  // namespace

// Returns the number of files created, not of recipients given. Blank recipients, the sender and
// names that cannot be part of a file name are passed over.
int sendMessage(const std::string& textIn, const std::vector<std::string>& recipients, const std::string& sender) {
  std::string body = textIn;
  while (!body.empty() && body.back() == ' ') body.pop_back();
  if (body.empty()) return 0;
  const std::string folder = messageFolder();
  if (folder.empty() || !deliverable(body) || !deliverable(sender)) return 0;
  int sent = 0;
  for (const std::string& r : recipients) {
    std::string to = trim(r);
    if (to.empty() || to == trim(sender) || !deliverable(to)) continue;
    std::string name = text::toUtf8("$$$-" + to + "-" + body + " " + trim(sender));
    // O_EXCL makes an existing name fail, so a message repeated word for word while the first is
    // still unread is not counted again.
    int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) continue;  // not deliverable (too long a name, no rights): nothing is said
    ::close(fd);
    ++sent;
  }
  return sent;
}

// A text given is sent without asking; anything else opens a form for it. The answer is true in
// every case, even after a cancel or when nobody received the message.
bool SENDMSGTOUSERS(const Value& given) {
  std::string text;
  if (given.isText()) {
    text = given.text();
  } else {
    // The value is shared with the block below, so what the user types is still there after the
    // box closes. Its 50 blanks set the length of the field.
    auto value = std::make_shared<Value>(Value(std::string(50, ' ')));
    // The field's access block: called with a value it stores it, called without one it only
    // returns the current text.
    auto var = eval::makeBlock([value](Args& a) {
      if (a.size() > 0 && !a[0].isNil()) *value = a[0];
      return *value;
    });
    ui::BGetPtr g = ui::GETNEW(0, 0, var, "sMsg", "@S50");
    ui::GETCARGOPREPARE(g);
    ui::AlertRequest q;
    q.text = "Wiadomość"_cp;
    q.options = Value::array({formField(g)});
    if (ui::alertBox(q) != 1) return true;
    text = value->isText() ? value->text() : std::string();
  }
  if (trim(text).empty()) return true;
  std::vector<std::string> recipients;
  // The second item of each row is used as the recipient; rows without a text there are skipped.
  Value users = AKTUZ(true);
  if (users.isArray())
    for (const Value& u : users.array()->items)
      if (u.isArray() && u.array()->items.size() > 1 && u.array()->items[1].isText())
        recipients.push_back(u.array()->items[1].text());
  sendMessage(text, recipients, USER_IDENT());
  return true;
}

namespace {

struct Message {
  std::string file;   // the local path
  std::string entry;  // the name, date and time, code page 852
};

std::vector<Message> messagesTo(const std::string& ident) {
  std::vector<Message> out;
  const std::string folder = messageFolder();
  if (folder.empty() || trim(ident).empty()) return out;
  // The closing hyphen keeps "AB" from receiving the messages of "ABC". The prefix is converted
  // because it is compared with names as they are on the disk.
  const std::string prefix = text::toUtf8("$$$-" + trim(ident) + "-");
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  while (dirent* d = ::readdir(dir)) {
    std::string name = d->d_name;
    if (name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string path = folder + "/" + name;
    struct stat st {};
    std::string when;
    // If the file details cannot be read, the message is still listed, only without its date and
    // time.
    if (::stat(path.c_str(), &st) == 0) {
      std::tm tm{};
      localtime_r(&st.st_mtime, &tm);
      char time[16];
      std::snprintf(time, sizeof time, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
      // localtime_r counts years from 1900 and months from 0, hence the additions: 124 and 0 stand
      // for January 2024.
      when = " " + eval::dtoc(eval::makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)) + " " + time;
    }
    out.push_back({path, text::fromUtf8(name) + when});
  }
  ::closedir(dir);
  // The entries share one prefix, so this sorts by message text and not by time.
  std::sort(out.begin(), out.end(), [](const Message& a, const Message& b) { return a.entry < b.entry; });
  return out;
}

}  // namespace

void READMSGSFROMUSERS() {
  const std::string me = trim(USER_IDENT());
  for (const Message& m : messagesTo(me)) {
    // Shown only once its file is gone: two processes of one user never both show it.
    if (::unlink(m.file.c_str()) == 0) {
      ui::AlertRequest q;
      // Cuts off the marker, the recipient and the hyphen: 4 + 2 + 1 = 7 characters for "AB". Both
      // strings are in the one-byte code page here, so the length of me fits even with accented
      // letters.
      q.text = m.entry.substr(std::string("$$$-").size() + me.size() + 1);
      q.onTop = true;
      ui::alertBox(q);
    } else {
      data::alert("Próba usunięcia wiadomości zakończyła się błędem: "_cp + std::to_string(errno));
    }
  }
}

// Deletes the waiting messages without showing them.
void CLEARMSGSTOME() {
  for (const Message& m : messagesTo(USER_IDENT())) ::unlink(m.file.c_str());
}

// ---------------------------------------------------------------------------
int WIN_REGCLEARTAVOKEY(const std::string& root, const std::string& ownFlag, const std::string& prefix) {
  // Final backslashes are removed so that joining a subkey name below gives exactly one separator.
  std::string key = root;
  while (!key.empty() && key.back() == '\\') key.pop_back();
  if (!os::registry::keyExists(key)) return 0;
  // Names are gathered first and deleted in a second loop, so the deletions cannot disturb the
  // listing.
  std::vector<std::string> doomed;
  for (const std::string& name : os::registry::subKeys(key)) {
    if (eval::upper(name).rfind(eval::upper(prefix), 0) != 0) continue;
    // The key of the empty flag holds the marks and the shared record of the
    // modules that run without a launcher: it is theirs, not a dead launcher's.
    if (eval::upper(name) == eval::upper(prefix)) continue;
    // Keeps the key of the running launcher, known by the last 16 characters of its name. ownFlag
    // must be exactly 16 long and in the same letter case, or the key would be deleted with the
    // others. Names shorter than 16 are not compared.
    if (name.size() >= 16 && name.substr(name.size() - 16) == ownFlag) continue;
    doomed.push_back(key + "\\" + name);
  }
  int deleted = 0;
  for (const std::string& k : doomed)
    if (os::registry::removeKey(k)) ++deleted;
  return deleted;
}

void REGCLEAR() {
  // The flags are shared with the check boxes, which set them while the box is open; they are read
  // only after it was confirmed.
  auto printers = std::make_shared<bool>(false), sessions = std::make_shared<bool>(false),
       windows = std::make_shared<bool>(false);
  ui::AlertRequest q;
  q.text = "Czyszczenie rejestru";
  q.options = Value::array(
      {formField(checkBoxField(1, 0, printers, " Usunięcie informacji o zainstalowanych drukarkach"_cp, "bPrnt")),
       formField(checkBoxField(2, 0, sessions, " Usunięcie informacji o niepoprawnie zakończonych sesjach Win TAVO"_cp,
                               "bShell")),
       formField(checkBoxField(3, 0, windows, " Usunięcie informacji o pozycjach i wymiarach okien modułów"_cp, "bWnds")),
       formField(ui::BUTTONOK(nullptr, {}, 6, 1)), formField(ui::BUTTONCANCEL(nullptr, {}, 6, 10))});
  if (ui::alertBox(q) != 1) return;
  if (*printers && WIN_REGCLEARKEY(std::string(kWintavoKey) + "PRINTERS\\"))
    data::alert("Usunięto informacje o drukarkach."_cp);
  if (*sessions) {
    // The launcher's own flag is passed so that its live session key survives the clearing.
    int n = WIN_REGCLEARTAVOKEY(kWintavoKey, GETINSTANCEFLAG(), "SHELL");
    char count[8];
    std::snprintf(count, sizeof count, "%3d", n);
    data::alert(n > 0 ? "Usunięto informacje o "_cp + count + " niepoprawnie zakończonych sesjach Win TAVO."_cp
                      : "Nie usunięto informacji o niepoprawnie zakończonych sesjach Win TAVO."_cp);
  }
  if (*windows && WIN_REGCLEARKEY(std::string(kWintavoKey) + "WINDOWS\\"))
    data::alert("Usunięto informacje o pozycjach i wymiarach okien modułów."_cp);
}

// ---------------------------------------------------------------------------
// Version strings: the project's programs carry them in a note section
// ".note.zux.version" (name "ZUX", type 1), a list of "Name" NUL "value" NUL pairs
// in Windows-1250, read from the file without running it.
namespace {

// Builds a number from bytes with the lowest first: 0x34, 0x12 gives 0x1234. It works for any
// alignment, but the caller must make sure that all the bytes lie inside the string.
template <class T>
T le(const std::string& b, std::size_t at) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= T(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

// Walks the ELF section table to the first section with the version name and splits its content
// into pairs. An unreadable or unsuitable file gives an empty list, not an error.
std::vector<std::pair<std::string, std::string>> versionNote(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> out;
  std::ifstream in(path, std::ios::binary);
  if (!in) return out;
  std::string head(64, '\0');
  // Accepts only 64-bit (2) little-endian (1) ELF files, because the offsets below and le() hold
  // for that layout alone.
  if (!in.read(head.data(), 64) || head.compare(0, 4, "\x7f" "ELF") != 0 || head[4] != 2 || head[5] != 1) return out;
  const uint64_t shoff = le<uint64_t>(head, 0x28);
  const uint16_t shentsize = le<uint16_t>(head, 0x3A), shnum = le<uint16_t>(head, 0x3C), shstrndx = le<uint16_t>(head, 0x3E);
  // Entries under 64 bytes would put the fields read below outside the table, and the name
  // section's index must lie within it. The limit on the count bounds the memory taken.
  if (shentsize < 64 || shnum == 0 || shstrndx >= shnum || shnum > 4096) return out;
  std::string sections(std::size_t(shentsize) * shnum, '\0');
  in.seekg(std::streamoff(shoff));
  if (!in.read(sections.data(), std::streamsize(sections.size()))) return out;
  auto readAt = [&](uint64_t off, uint64_t size) {
    std::string b;
    // Sizes come from the file, so a block above 1 MiB is not read and counts as empty.
    if (size > (1u << 20)) return b;
    b.resize(size);
    // A failed read leaves the stream in an error state in which later reads would fail too.
    in.clear();
    in.seekg(std::streamoff(off));
    if (!in.read(b.data(), std::streamsize(size))) b.clear();
    return b;
  };
  // The section names are in a section of their own, read before the loop because each header
  // holds only an offset into it. In a header, 0x18 is the file offset and 0x20 the size.
  const std::size_t strBase = std::size_t(shstrndx) * shentsize;
  const std::string names = readAt(le<uint64_t>(sections, strBase + 0x18), le<uint64_t>(sections, strBase + 0x20));
  for (uint16_t i = 0; i < shnum; ++i) {
    const std::size_t base = std::size_t(i) * shentsize;
    uint32_t nameAt = le<uint32_t>(sections, base);
    if (nameAt >= names.size() || std::string(names.c_str() + nameAt) != ".note.zux.version") continue;
    std::string note = readAt(le<uint64_t>(sections, base + 0x18), le<uint64_t>(sections, base + 0x20));
    // A note starts with three 4-byte words: name length, content length and type.
    if (note.size() < 12) return out;
    uint32_t namesz = le<uint32_t>(note, 0), descsz = le<uint32_t>(note, 4);
    // The name is padded to a multiple of four: a length of 4 puts the content at 16, a length of
    // 5 at 20.
    std::size_t desc = 12 + ((namesz + 3) & ~3u);
    if (desc + descsz > note.size()) return out;
    std::string body = note.substr(desc, descsz);
    std::vector<std::string> parts;
    std::size_t p = 0;
    while (p < body.size()) {
      std::size_t z = body.find('\0', p);
      // A last piece without its NUL runs to the end of the content.
      if (z == std::string::npos) z = body.size();
      parts.push_back(body.substr(p, z - p));
      p = z + 1;
    }
    // Pieces are taken in twos; a name left without a value is dropped.
    for (std::size_t k = 0; k + 1 < parts.size(); k += 2) out.emplace_back(parts[k], parts[k + 1]);
    return out;
  }
  return out;
}

}  // namespace

Value FILEVERSINFO(const Value& names, const Value& module, const Value& file) {
  (void)module;
  // Without a file name the running program reads its own version strings.
  std::string path = file.isText() && !trim(file.text()).empty() ? file.text() : os::exeOfPid(int(::getpid()));
  auto strings = versionNote(path);
  if (strings.empty() || !names.isArray()) return Value::newArray(0);
  std::vector<Value> out;
  for (const Value& n : names.array()->items) {
    // Each name asked for gives one item, so the result lines up with the request; an unknown name
    // gives an empty text. If a name occurs twice in the file, the later value counts.
    std::string value;
    if (n.isText())
      for (const auto& [k, v] : strings)
        if (k == n.text()) value = v;
    out.push_back(Value(value));
  }
  return Value::array(std::move(out));
}

// ---------------------------------------------------------------------------
namespace {

Value ctrlRunFn(Args& a) {
  // A missing argument or one of another type becomes an empty text, so CTRLRUNPRG answers 2 when
  // no command was given.
  auto txt = [&](std::size_t i) { return a.size() > i && a[i].isText() ? a[i].text() : std::string(); };
  return Value(CTRLRUNPRG(a.size() > 0 && a[0].isNumber() ? int(a[0].number()) : 0, txt(1), txt(2), txt(3)));
}

constexpr eval::FnRow kChildrenFunctions[] = {
    {"CTRLRUNPRG", ctrlRunFn},
    {"SHELLINKEY", eval::typed<&SHELLINKEY>},
    {"WININTERVAL", eval::typed<&WININTERVAL>},
    {"ISACTIVEWINDOW", eval::typed<&ISACTIVEWINDOW>},
    {"DISPMOD", eval::typed<&DISPMOD>},
    {"GETPROCHANDLER",
     [](Args& a) {
       int pid = GETPROCHANDLER(a.size() > 0 && a[0].isText() ? a[0].text() : std::string());
       // Callers by name get nil, not 0, when no process was found.
       return pid > 0 ? Value(pid) : Value();
     }},
    {"GETACTIVEMODS", [](Args& a) { return GETACTIVEMODS(a.size() > 0 ? a[0] : Value()); }},
    {"SENDMSGTOUSERS", [](Args& a) { return Value(SENDMSGTOUSERS(a.size() > 0 ? a[0] : Value())); }},
    {"READMSGSFROMUSERS", eval::typed<&READMSGSFROMUSERS>},
    {"CLEARMSGSTOME", eval::typed<&CLEARMSGSTOME>},
    {"REGCLEAR", eval::typed<&REGCLEAR>},
    {"WIN_REGCLEARTAVOKEY", eval::typed<&WIN_REGCLEARTAVOKEY>},
    {"FILEVERSINFO",
     [](Args& a) { return FILEVERSINFO(a.size() > 0 ? a[0] : Value(), a.size() > 1 ? a[1] : Value(), a.size() > 2 ? a[2] : Value()); }},
};

}  // namespace

void registerChildrenFunctions() { eval::registerFunctions(kChildrenFunctions); }

}  // namespace zux::session
