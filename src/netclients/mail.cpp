/*
 * Keeps the user's mail settings, lets him edit them, composes a message with attachments and
 * sends it by SMTP through libcurl. The settings are one list for the process, indexed by the
 * MAIL_* positions; functions work on a copy and store it back whole, under one lock. The password
 * lives apart from them in a secret file, and a password found in the list takes precedence until
 * it is moved there. Sending runs from the dialog to an OutgoingMail, then to sendMail, which
 * streams the message from a Composer. Registration at the end offers the functions to the
 * evaluator and to the session.
 */
#include "netclients/mail.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <cstring>

#include "data/by_name.hpp"
#include "data/suite_table.hpp"
#include "netclients/webclient.hpp"
#include "output/codepage.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/os/secrets.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/login.hpp"
#include "session/mail.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"
#include "ui/editor.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

extern char** environ;

namespace zux::netclients {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace fs = std::filesystem;
namespace con = zux::console;

// A relative name, so the log is opened in the directory the program is working in.
const char* const kMailLog = "poczta.log";

namespace {

// The settings list, the default recipients and subject: the process's (one
// user per process), read and written under this lock.
std::mutex gMailMutex;
// Empty until first use, when the defaults are put in. The elements are found by position, so
// their order and number must agree with the MAIL_* indexes.
std::vector<Value> gSettings;
std::string gSendTo, gSubject;

// Returns a copy so that callers can open dialogs or send without holding the lock.
std::vector<Value> settingsCopy() {
  std::lock_guard lock(gMailMutex);
  if (gSettings.empty()) gSettings = defaultMailSettings().array()->items;
  return gSettings;
}
// Takes the lock itself, and the mutex is not recursive, so it must not be called with the lock
// held.
void storeSettings(std::vector<Value> v) {
  std::lock_guard lock(gMailMutex);
  gSettings = std::move(v);
}

// The template's line breaks as stored (character 127) and in memory (CR LF).
std::string storedBreaks(const std::string& s) {
  // A CR LF pair and a lone LF each become one character 127, while a lone CR stays. After
  // memoryBreaks a lone LF therefore comes back as CR LF.
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      out += '\x7f';
      ++i;
    } else if (s[i] == '\n') {
      out += '\x7f';
    } else {
      out += s[i];
    }
  }
  return out;
}
std::string memoryBreaks(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\x7f') out += "\r\n";
    else out += c;
  }
  return out;
}

std::string userIdent() { return text::trim(session::currentUser().ident); }
// Settings may come from storage or from another module with an element of another type; such an
// element counts as empty.
std::string textOf(const Value& v) { return v.isText() ? v.text() : std::string(); }

// The scrambling of CODEPASSWD is no protection, and nothing is stored with it:
// the key only reads back what older versions stored and what the suite's
// modules hand over through SETPASSWORD.
const char* const kBuiltInKey = "ZUX-poczta/klucz-instalacji-7Qm2";
// The first byte of a scrambled password. Being above 127, it also lets CODEPASSWD tell which way
// to convert.
constexpr unsigned char kScrambledMark = 0xA7;

// The same key must be in force for scrambling and for reading back, and it needs at least one
// character because DBLCODEPASSWD takes remainders by its length.
std::string scrambleKey() { return settingText("MAILKEY", kBuiltInKey); }

std::string hexOf(const std::string& s) {
  static const char* h = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += h[c >> 4];
    out += h[c & 15];
  }
  return out;
}
// Accepts just what hexOf writes: pairs of digits and capital letters A to F. An odd length or any
// other character gives nullopt.
std::optional<std::string> fromHex(std::string_view s) {
  if (s.size() % 2) return std::nullopt;
  std::string out;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int a = digit(s[i]), b = digit(s[i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    out += static_cast<char>(a * 16 + b);
  }
  return out;
}

}  // namespace

// Ten elements in the order of the MAIL_* positions. A new setting must be added here at its own
// position, since READMAILPARAMS takes the number of elements from this list.
Value defaultMailSettings() {
  return Value::array({Value(false), Value(""), Value(""), Value(""), Value(false), Value(25), Value(""), Value(true),
                       Value(true), Value("")});
}

bool READMAILPARAMS() {
  std::vector<Value> v = defaultMailSettings().array()->items;
  session::READVALPRMS(userIdent(), std::nullopt);
  Value stored = session::GETPARVAL("MAIL");
  if (stored.isArray()) {
    const auto& items = stored.array()->items;
    // Stored values are laid over the defaults: a shorter stored list leaves the remaining
    // defaults in place, and elements beyond the known ones are ignored.
    for (std::size_t i = 0; i < std::min(items.size(), v.size()); ++i) v[i] = items[i];
  }
  // In storage the template's line breaks are single characters; the editor and the message need
  // real ones.
  if (v[MAIL_BODY].isText()) v[MAIL_BODY] = Value(memoryBreaks(v[MAIL_BODY].text()));
  storeSettings(std::move(v));
  return true;
}

namespace {

// The user's mail password: a secret file of his own, one per user of the suite,
// named by his identifier (in hexadecimal when it holds more than letters and digits).
std::string passwordSecret() {
  const std::string ident = userIdent();
  const bool plain = std::all_of(ident.begin(), ident.end(), [](unsigned char c) { return c < 0x80 && std::isalnum(c); });
  // The two prefixes keep the forms apart: the identifier "A B" gives MAIL-412042, while a user
  // whose identifier is 412042 gets MAIL_412042.
  return plain ? "MAIL_" + ident : "MAIL-" + hexOf(ident);
}

// Writes the plain password to the user's secret file (an empty one removes it);
// false, said, when it cannot be kept there.
bool keepPassword(const std::string& plain) {
  if (plain.empty() ? os::removeSecret(passwordSecret()) : os::writeSecret(passwordSecret(), plain)) return true;
  ui::alert("Nie można zapisać hasła poczty w pliku "_cp + os::secretFile(passwordSecret()) + ".");
  return false;
}

}  // namespace

// A password set in the list during the session wins over the secret file. It may be plain or
// scrambled, since unscramblePassword returns unmarked text as it is. Without either source the
// result is empty, and sendMail then makes no login.
std::string mailPassword() {
  std::vector<Value> v = settingsCopy();
  const std::string given = v.size() > MAIL_PASSWORD ? textOf(v[MAIL_PASSWORD]) : std::string();
  if (!given.empty()) return unscramblePassword(given);
  return os::readSecret(passwordSecret()).value_or("");
}

bool WRITEMAILPARAMS() {
  std::vector<Value> v = settingsCopy();
  // A password in the list (set by a module, or read from what an older version
  // stored beside the settings) moves to the user's secret file; the settings
  // keep none.
  if (v.size() > MAIL_PASSWORD && !textOf(v[MAIL_PASSWORD]).empty()) {
    // The secret file is written before the list is cleared, so if it cannot be kept the password
    // is still in the list and the settings are not written.
    if (!keepPassword(unscramblePassword(textOf(v[MAIL_PASSWORD])))) return false;
    v[MAIL_PASSWORD] = Value("");
    // The list here is a copy, so the process's own list has to be cleared separately.
    SETPASSWORD(Value(""));
  }
  // Only the copy gets the storage form; the process's list keeps its real line breaks.
  if (v.size() > MAIL_BODY && v[MAIL_BODY].isText()) v[MAIL_BODY] = Value(storedBreaks(v[MAIL_BODY].text()));
  return session::UPDATEVALPRM("MAIL", userIdent(), Value::array(std::move(v)));
}

// Returns the list as it was and, when given another, puts that in force. A caller can lend its
// own settings for a while and hand the returned list back afterwards.
Value GETTAVOMAIL(const Value& list) {
  Value copy = Value::array(settingsCopy());
  if (list.isArray()) storeSettings(list.array()->items);
  return copy;
}

// Each byte is combined by exclusive or with a key byte and with a number taken from its position:
// 11 for the first, 40 for the second, 16 for the tenth (272 cut to a byte). Doing it twice gives
// the text back, so one function serves both directions.
std::string DBLCODEPASSWD(const std::string& text) {
  const std::string key = scrambleKey();
  std::string out = text;
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^ static_cast<unsigned char>(key[i % key.size()]) ^
                               static_cast<unsigned char>((i * 29 + 11) & 0xff));
  return out;
}

// The combined bytes can take any value, so they are written in hexadecimal after the mark: a
// password of 5 characters gives 11. An empty one stays empty, which keeps "no password"
// recognisable.
std::string scramblePassword(const std::string& plain) {
  if (plain.empty()) return {};
  return std::string(1, static_cast<char>(kScrambledMark)) + hexOf(DBLCODEPASSWD(plain));
}

// Text without the mark is taken as a plain password and returned unchanged. Marked text whose
// rest is not valid hexadecimal gives an empty password.
std::string unscramblePassword(const std::string& stored) {
  if (stored.empty() || static_cast<unsigned char>(stored[0]) != kScrambledMark) return stored;
  auto raw = fromHex(std::string_view(stored).substr(1));
  return raw ? DBLCODEPASSWD(*raw) : std::string();
}

// One call for both directions, chosen by the first byte: from 128 up the text is treated as
// scrambled, otherwise as plain.
std::string CODEPASSWD(const std::string& text) {
  if (!text.empty() && static_cast<unsigned char>(text[0]) >= 128) return unscramblePassword(text);
  return scramblePassword(text);
}

namespace {
// One element of the list set when the value has the element's type.
Value setElement(std::size_t pos, const Value& v, bool (Value::*is)() const) {
  // Reading and replacing happen under one lock, so the value returned is the one that was
  // replaced. A value of the wrong type changes nothing, which makes a call without an argument a
  // plain read.
  std::lock_guard lock(gMailMutex);
  if (gSettings.empty()) gSettings = defaultMailSettings().array()->items;
  Value before = pos < gSettings.size() ? gSettings[pos] : Value();
  if ((v.*is)() && pos < gSettings.size()) gSettings[pos] = v;
  return before;
}
// The counterpart of setElement for the default recipients and subject, which are not part of the
// settings list and so are not stored with it.
Value setText(std::string& field, const Value& v) {
  std::lock_guard lock(gMailMutex);
  Value before(field);
  if (v.isText()) field = v.text();
  return before;
}
}  // namespace

Value SETMAILACTIVE(const Value& v) { return setElement(MAIL_ACTIVE, v, &Value::isLogical); }
Value SETSERVEROUT(const Value& v) { return setElement(MAIL_SERVER, v, &Value::isText); }
Value SETADRESS(const Value& v) { return setElement(MAIL_SENDER, v, &Value::isText); }
// Takes a plain or a scrambled password; mailPassword tells them apart by the mark. It stays in
// the list until WRITEMAILPARAMS moves it to the secret file.
Value SETPASSWORD(const Value& v) { return setElement(MAIL_PASSWORD, v, &Value::isText); }
Value SETTRACE(const Value& v) { return setElement(MAIL_LOG, v, &Value::isLogical); }
Value SETPORT(const Value& v) { return setElement(MAIL_PORT, v, &Value::isNumber); }
Value SETOUT(const Value& v) { return setElement(MAIL_FOLDER, v, &Value::isText); }
Value SETSENDTO(const Value& v) { return setText(gSendTo, v); }
Value SETSUBJECT(const Value& v) { return setText(gSubject, v); }

// ---------------------------------------------------------------------------
// Small dialog pieces.

namespace {

// A block that both stores and shows: called with a text it keeps it without trailing blanks, and
// in either case it returns the text filled up to the width. "smtp" in a field of 40 is shown with
// 36 blanks after it; a text longer than the width is not cut.
eval::BlockPtr textVar(std::shared_ptr<std::string> s, int width) {
  return eval::makeBlock([s, width](Args& a) {
    if (a.size() > 0 && a[0].isText()) *s = text::rtrim(a[0].text());
    return Value(text::padRight(*s, std::max<int>(width, static_cast<int>(s->size()))));
  });
}

// Five places and no decimals, matching the port's picture.
eval::BlockPtr numberVar(std::shared_ptr<double> n) {
  return eval::makeBlock([n](Args& a) {
    if (a.size() > 0 && a[0].isNumber()) *n = a[0].number();
    return Value(*n, 5, 0);
  });
}

// A field that must not be left empty while it can be edited.
eval::BlockPtr required(std::function<bool()> editable) {
  return eval::makeBlock([editable = std::move(editable)](Args& a) {
    // With an empty function the field is always required. Otherwise the condition is asked at
    // each check, so a field that has just been switched off does not hold the user.
    if (editable && !editable()) return Value(true);
    auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr;
    return Value(!g || ui::NKONTRW(*g));
  });
}

// Builds the fields of one dialog in the order in which they are added, then shows them with
// run(). The edited values are not kept here: each field's blocks share them with the caller
// through shared pointers, so the caller reads the results from its own variables after run()
// returns.
class Fields {
 public:
  console::GetPtr entry(int row, int col, eval::BlockPtr var, const std::string& name, const std::string& prompt,
                        const std::string& picture = {}) {
    ui::BGetPtr g = ui::GETNEW(row, col, std::move(var), name, picture);
    ui::GETCARGOPREPARE(g, {}, prompt);
    fields_.push_back(g);
    return g;
  }
  console::GetPtr checkBox(int row, int col, const std::string& prompt, std::shared_ptr<bool> flag) {
    ui::ButtonSpec b;
    // The caption is a block, so the mark is worked out from the flag each time it is asked for.
    b.caption = Value(eval::makeBlock([flag](Args&) { return Value(*flag ? "[X]" : "[ ]"); }));
    b.kind = ui::BT_CHECK;
    b.row = row;
    b.col = col;
    b.value = Value(*flag);
    b.action = eval::makeBlock([flag](Args& a) {
      *flag = !*flag;
      // The field's own current value is updated together with the flag, or the two would disagree
      // after the first toggle.
      if (a.size() > 0)
        if (auto g = a[0].as<console::Get>()) ui::setExt(*g, ui::EXT_CURRENT, Value(*flag));
      return Value(true);
    });
    ui::BGetPtr g = ui::BUTTONNEW(b);
    ui::setExt(*g, ui::EXT_PROMPT, Value(prompt));
    fields_.push_back(g);
    return g;
  }
  console::GetPtr button(int row, int col, const std::string& caption, std::function<void()> action) {
    ui::ButtonSpec b;
    b.caption = Value(caption);
    b.row = row;
    b.col = col;
    b.action = eval::makeBlock([action = std::move(action)](Args&) {
      action();
      return Value(true);
    });
    ui::BGetPtr g = ui::BUTTONNEW(b);
    fields_.push_back(g);
    return g;
  }
  console::GetPtr radio(int row, int col, const std::string& prompt, const std::string& caption,
                        std::shared_ptr<int> chosen, int value, std::vector<console::GetPtr>* group) {
    ui::ButtonSpec b;
    b.caption = Value(eval::makeBlock([chosen, value, caption](Args&) {
      return Value(std::string(*chosen == value ? "(*)" : "( )") + caption);
    }));
    b.kind = ui::BT_RADIO;
    b.row = row;
    b.col = col;
    b.value = Value(*chosen == value);
    // Choosing one button redraws the whole group, because the mark on the button chosen before
    // must disappear too. The group is held by a plain pointer and must exist for as long as the
    // dialog is open.
    b.action = eval::makeBlock([chosen, value, group](Args&) {
      *chosen = value;
      for (const console::GetPtr& g : *group) g->display();
      return Value(true);
    });
    ui::BGetPtr g = ui::BUTTONNEW(b);
    if (!prompt.empty()) ui::setExt(*g, ui::EXT_PROMPT, Value(prompt));
    fields_.push_back(g);
    group->push_back(g);
    return g;
  }
  void label(int row, int col, const std::string& text) {
    ui::ButtonSpec b;
    b.caption = Value(eval::makeBlock([text](Args&) { return Value(text); }));
    b.kind = ui::BT_LABEL;
    b.row = row;
    b.col = col;
    fields_.push_back(ui::BUTTONNEW(b));
  }
  void ok(int row, int col) { fields_.push_back(ui::BUTTONOK(nullptr, {}, row, col)); }
  // The dialog: true on OK.
  bool run(const std::string& title) {
    // The fields themselves are passed as the options of the alert box; its answer 1 counts as OK,
    // and any other is a refusal.
    std::vector<Value> gets;
    for (const console::GetPtr& g : fields_) gets.push_back(Value(std::static_pointer_cast<eval::Object>(g)));
    ui::AlertRequest q;
    q.text = title;
    q.options = Value::array(std::move(gets));
    return ui::alertBox(q) == 1;
  }

 private:
  std::vector<console::GetPtr> fields_;
};

// Alt+S off while a dialog is open, its binding back afterwards.
class SendKeyOff {
 public:
  // setKey gives back the binding it replaces. Restoring it in the destructor covers every way out
  // of the dialog function.
  SendKeyOff() : saved_(con::setKey(con::K_ALT_S, Value())) {}
  ~SendKeyOff() { con::setKey(con::K_ALT_S, saved_); }

 private:
  Value saved_;
};

// The widest a field of the dialog may be shown with a button after it.
int shownWidth(int wanted, int fieldCol, int buttonWidth) {
  // On 80 columns a field at column 33 with a button of 8 has 80 - 4 - 33 - 8 - 2 = 33 places, so
  // a wanted 51 is shown as 33. It never goes below 10.
  int room = con::desktopCols() - 4 - fieldCol - buttonWidth - 2;
  return std::max(10, std::min(wanted, room));
}

}  // namespace

// ---------------------------------------------------------------------------
// The settings dialog.

bool TAVOPARSMAIL() {
  SendKeyOff off;
  std::vector<Value> s = settingsCopy();
  // The lines below read every position, so a list that is too short is replaced by the defaults
  // as a whole.
  if (s.size() < MAIL_SETTINGS) s = defaultMailSettings().array()->items;
  // The dialog edits these separate values and not the list, so leaving it without OK changes no
  // setting.
  auto active = std::make_shared<bool>(s[MAIL_ACTIVE].logical());
  auto server = std::make_shared<std::string>(textOf(s[MAIL_SERVER]));
  auto sender = std::make_shared<std::string>(textOf(s[MAIL_SENDER]));
  auto password = std::make_shared<std::string>(mailPassword());
  auto copy = std::make_shared<bool>(s[MAIL_COPY].logical());
  auto log = std::make_shared<bool>(s[MAIL_LOG].logical());
  auto port = std::make_shared<double>(s[MAIL_PORT].isNumber() ? s[MAIL_PORT].number() : 25);
  auto folder = std::make_shared<std::string>(textOf(s[MAIL_FOLDER]));
  auto remove = std::make_shared<bool>(s[MAIL_DELETE].logical());
  auto body = std::make_shared<std::string>(textOf(s[MAIL_BODY]));
  // Two forms of the same condition: the function for required() and the block that opens or
  // closes a field for editing. Both read the flag when called, so switching mail on or off works
  // at once for the other fields.
  auto whileActive = [active] { return *active; };
  auto when = eval::makeBlock([active](Args&) { return Value(*active); });

  Fields f;
  f.checkBox(1, 1, "        Obsługa poczty aktywna: "_cp, active);
  auto g = f.entry(3, 1, textVar(server, 40), "SERWER", "     Serwer poczty wychodzącej: "_cp, "@S40");
  g->preBlock = when;
  g->postBlock = required(whileActive);
  f.button(3, 74, "Hasło"_cp, [password] {
    Value typed = session::H_GETBOXED("Hasło dostępu do serwera"_cp, Value(), "", 20);
    // An answer that is no text leaves the former password. An empty text is kept as such, and on
    // OK it removes the secret file.
    if (typed.isText()) *password = typed.text();
  });
  g = f.entry(4, 1, textVar(sender, 40), "NADAWCA", "                 Adres nadawcy: ", "@S40");
  g->preBlock = when;
  g->postBlock = required(whileActive);
  f.checkBox(5, 1, "       Kopia poczty do nadawcy: ", copy)->preBlock = when;
  f.checkBox(6, 1, "Zapis historii wysyłki do logu: "_cp, log)->preBlock = when;
  g = f.entry(7, 1, numberVar(port), "PORT", "                   Numer portu: ", "99999");
  g->preBlock = when;
  g->postBlock = required(whileActive);
  g = f.entry(8, 1, textVar(folder, 60), "FOLDER", "      Folder plików do wysyłki: "_cp, "@S60");
  g->preBlock = when;
  g->postBlock = required(whileActive);
  f.checkBox(9, 1, "  Kasowanie plików po wysłaniu: "_cp, remove);
  // The template is shown 51 wide with "Więcej" after it where the screen has
  // room; a narrower screen shows less of it.
  const int bodyShown = shownWidth(51, 33, 8);
  auto bodyField = f.entry(10, 1, textVar(body, 255), "TRESC", "                         Treść: "_cp,
                           "@S" + std::to_string(bodyShown));
  // At full width the button stands at column 33 + 51 + 1 = 85; with 33 places shown it moves to
  // 67.
  f.button(10, std::min(85, 33 + bodyShown + 1), "Więcej"_cp, [body, bodyField] {
    MOREBODY(*body);
    bodyField->display();
  });
  f.label(11, 33, "%f1...%f3 - nazwa firmy; %n - nazwisko użytkownika"_cp);
  f.ok(13, 33);
  if (!f.run("Obsługa poczty"_cp)) return false;

  s[MAIL_ACTIVE] = Value(*active);
  s[MAIL_SERVER] = Value(text::trim(*server));
  s[MAIL_SENDER] = Value(text::trim(*sender));
  // The password goes first: if its file cannot be written, the function ends before any of the
  // other changes reach the process's list or the storage.
  if (!keepPassword(text::trim(*password))) return false;
  // Left empty so that WRITEMAILPARAMS finds nothing to move and the password just written stays
  // as it is.
  s[MAIL_PASSWORD] = Value("");
  s[MAIL_COPY] = Value(*copy);
  s[MAIL_LOG] = Value(*log);
  // A port of 0 means none was given, and 25 is put in its place.
  s[MAIL_PORT] = Value(*port == 0 ? 25.0 : *port, 5, 0);
  s[MAIL_FOLDER] = Value(text::trim(*folder));
  s[MAIL_DELETE] = Value(*remove);
  s[MAIL_BODY] = Value(text::rtrim(*body));
  // Must come before WRITEMAILPARAMS, which takes no list but works from the process's own.
  storeSettings(s);
  return WRITEMAILPARAMS();
}

// ---------------------------------------------------------------------------
// Choosing files and recipients.

namespace {

// A folder of the settings as a local path with its slash.
std::string localFolder(const std::string& folder) {
  std::string f = text::trim(folder);
  // An empty setting stands for the current directory.
  if (f.empty()) return "./";
  std::string p = os::mapPath(f).value_or(f);
  // findNoCase gives an empty result when nothing matches; the mapped path is then used as it is,
  // so a folder that does not exist still yields a path.
  p = os::findNoCase(p).empty() ? p : os::findNoCase(p);
  if (p.back() != '/') p += '/';
  return p;
}

bool matches(const std::string& name, const char* ext) {
  if (!ext) return true;
  // Compares only the end of the name, without regard to case: RAPORT.PDF passes the filter
  // ".pdf". A null extension lets every name through.
  std::string n = text::asciiUpper(name), e = text::asciiUpper(ext);
  return n.size() >= e.size() && n.compare(n.size() - e.size(), e.size(), e) == 0;
}

}  // namespace

// Returns full paths, or an empty list when the user leaves the menu or marks nothing. The loop
// returns to the menu after a change of folder and after a folder without fitting files.
std::vector<std::string> GETFILETOSEND() {
  std::vector<Value> s = settingsCopy();
  std::string folder = localFolder(s.size() > MAIL_FOLDER ? textOf(s[MAIL_FOLDER]) : std::string());
  struct Filter {
    const char* label;
    const char* ext;
  };
  static const Filter filters[] = {{"Wszystkie pliki (*.*)", nullptr},
                                   {"Wydruki (*.prn)", ".prn"},
                                   {"Pliki tekstowe (*.txt)", ".txt"},
                                   {"Pliki PDF (*.pdf)", ".pdf"}};
  const std::string title = "Wybór załączników do wysyłki"_cp;
  for (;;) {
    std::vector<std::string> items;
    for (const Filter& f : filters) items.push_back(f.label);
    items.push_back("Inny folder...");
    int chosen = ui::alertChoice(title + ";" + folder, items, 1);
    if (chosen <= 0) return {};
    // The four filters take the numbers 1 to 4, so this is the entry added after them. Adding a
    // filter moves it, and this number must follow.
    if (chosen == 5) {
      auto typed = std::make_shared<std::string>(folder);
      Fields f;
      f.entry(0, 0, textVar(typed, 60), "FOLDER", "Folder: ", "@S60");
      if (f.run(title)) folder = localFolder(*typed);
      continue;
    }
    std::vector<std::string> names;
    // With an error code in place of exceptions, a folder that cannot be opened gives no names and
    // ends in the message below.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.is_regular_file(ec) && matches(e.path().filename().string(), filters[chosen - 1].ext))
        names.push_back(e.path().filename().string());
    // A directory is read in no particular order, so the names are sorted before they get their
    // numbers.
    std::sort(names.begin(), names.end());
    if (names.empty()) {
      ui::alert("Brak plików w folderze "_cp + folder);
      continue;
    }
    std::vector<Value> list;
    // The room for the answer: for every entry the length of its number and one more, on top of 4.
    // Twelve files need 4 + 9 * 2 + 3 * 3 = 31 characters.
    std::size_t room = 4;
    for (std::size_t i = 0; i < names.size(); ++i) {
      list.push_back(ui::MYALCHADD(Value(names[i]), Value(static_cast<double>(i + 1)), Value()));
      room += std::to_string(i + 1).size() + 1;
    }
    std::string selection(room, ' ');
    std::string picked = ui::CHOOSER(selection, Value(), Value(), Value(), Value::array(std::move(list)),
                                     Value(title + ";" + folder), false);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names.size(); ++i)
      if (ui::CHOOSED(picked, Value(static_cast<double>(i + 1)))) out.push_back(folder + names[i]);
    return out;
  }
}

namespace {

// The first name that exists in the table decides, even when its value is empty; the later names
// are not tried then.
std::string fieldText(xbase::Area& a, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (a.fieldPos(n) != 0) {
      Value v = a.get(n);
      return v.isText() ? text::trim(v.text()) : std::string();
    }
  return {};
}

// The customers' addresses marked in a list of KLIENCI, each followed by ";".
std::string chooseRecipients() {
  data::SuiteTable customers(data::kContractorsNumber, "KL");
  xbase::Area* a = customers.area();
  if (!a) return {};
  // Kept in step with the list shown: entry number n belongs to addresses[n - 1]. Customers
  // without an address are therefore added as well, and are left out only when the result is put
  // together.
  std::vector<std::string> addresses;
  std::vector<Value> items;
  std::size_t room = 4;
  a->goTop();
  for (; !a->eof(); a->skip(1)) {
    std::string mail = fieldText(*a, {"EMAIL", "E_MAIL", "MAIL"});
    addresses.push_back(mail);
    std::size_t n = addresses.size();
    items.push_back(ui::MYALCHADD(Value(text::padRight(fieldText(*a, {"KLIENT"}), 15) + " " +
                                        text::padRight(fieldText(*a, {"NAZWA1"}), 30) + " " + mail),
                                  Value(static_cast<double>(n)), Value()));
    room += std::to_string(n).size() + 1;
  }
  if (items.empty()) return {};
  std::string picked = ui::CHOOSER(std::string(room, ' '), Value(), Value(), Value(), Value::array(std::move(items)),
                                   Value(text::padRight("Symbol", 15) + " " + text::padRight("Nazwa", 30) + " E-mail"),
                                   false);
  std::string out;
  for (std::size_t i = 0; i < addresses.size(); ++i)
    if (!addresses[i].empty() && ui::CHOOSED(picked, Value(static_cast<double>(i + 1)))) out += addresses[i] + ";";
  return out;
}

std::string replaceAll(std::string s, const std::string& what, const std::string& with) {
  // The search goes on after the inserted text, so a replacement that contains the pattern is not
  // replaced again and the loop comes to an end.
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
  return s;
}

std::string iso(const std::string& cp852) { return output::CPXCHANGE(cp852, output::ENC_852, output::ENC_ISO); }

// A file inside the folder (after links are resolved).
bool inside(const std::string& file, const std::string& folder) {
  std::error_code ec;
  fs::path f = fs::weakly_canonical(file, ec);
  if (ec) return false;
  fs::path d = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  // The paths are compared part by part, not as text, so /a/bc does not count as lying inside
  // /a/b. A folder written with a final slash has an empty last part, which the return line allows
  // for.
  auto [a, b] = std::mismatch(d.begin(), d.end(), f.begin(), f.end());
  (void)b;
  return a == d.end() || (a->empty() && std::next(a) == d.end());
}

}  // namespace

// Splits at semicolons and drops empty pieces, so "a; b;;" gives two recipients.
std::vector<std::string> recipientList(const std::string& typed, const std::string& sender, bool copy) {
  std::vector<std::string> out;
  std::size_t a = 0;
  while (a <= typed.size()) {
    std::size_t b = typed.find(';', a);
    if (b == std::string::npos) b = typed.size();
    std::string r = text::trim(typed.substr(a, b - a));
    if (!r.empty()) out.push_back(r);
    a = b + 1;
  }
  // The sender's copy is added only when there is someone else to write to, and always last,
  // because Composer looks for it there.
  if (!out.empty() && copy && !text::trim(sender).empty()) out.push_back(text::trim(sender));
  return out;
}

bool MOREBODY(std::string& text) {
  // A copy is edited, so the caller's text stays untouched when the editor is left without saving.
  std::string before = text::trim(text);
  con::say(con::desktopRows() - 1, 0,
           text::padRight("Ctrl+W - wyjście z zapisem; Esc - rezygnacja"_cp, con::desktopCols()),
           eval::varExists("C_I1") && eval::varGet("C_I1").isText() ? eval::varGet("C_I1").text() : std::string("N/W"));
  const int right = std::min(80, con::desktopCols() - 1);
  Args args{Value(before), Value(5), Value(1), Value(15), Value(right)};
  Value edited = ui::MEMOEDIT(args);
  if (!edited.isText()) return false;
  text = text::rtrim(edited.text());
  return true;
}

// Returns true only once the message has been sent; each refusal or failure before that is shown
// to the user and gives false. The arguments are optional: a missing recipient or subject comes
// from the process's defaults, and missing files are asked for.
bool TAVOSENDMAIL(const Value& recipientsArg, const Value& subjectArg, const Value& filesArg) {
  std::vector<Value> s = settingsCopy();
  // 1. The body from the template, the recipients and subject from the arguments or the defaults.
  const session::Descriptor firm = session::currentDescriptor();
  std::string body = s.size() > MAIL_BODY ? textOf(s[MAIL_BODY]) : std::string();
  body = replaceAll(body, "%n", text::trim(session::currentUser().name));
  for (int i = 0; i < 3; ++i)
    body = replaceAll(body, "%f" + std::to_string(i + 1), text::trim(firm.nazwa[std::size_t(i)]));
  if (body.size() < 60) body = text::padRight(body, 60);
  std::string recipients, subject;
  {
    // The lock is held just for these two reads. It must be free again before the dialogs and
    // before mailPassword, which takes it too.
    std::lock_guard lock(gMailMutex);
    recipients = recipientsArg.isText() ? recipientsArg.text() : gSendTo;
    subject = subjectArg.isText() ? subjectArg.text() : gSubject;
  }
  // 2. Settings, activity, files.
  if (s.size() != MAIL_SETTINGS) {
    // The exact number of elements is required because the rest of the function reads the
    // positions without checking them.
    ui::alert("Brak parametrów poczty."_cp);
    return false;
  }
  if (!s[MAIL_ACTIVE].logical()) {
    ui::alert("Obsługa poczty nieaktywna."_cp);
    return false;
  }
  // 3. Alt+S and the register keys off while the dialog is open.
  session::HotKeysSuspended keysOff;
  std::vector<std::string> files;
  if (filesArg.isText() && !text::trim(filesArg.text()).empty()) files.push_back(text::trim(filesArg.text()));
  else if (filesArg.isArray())
    for (const Value& f : filesArg.array()->items)
      if (f.isText() && !text::trim(f.text()).empty()) files.push_back(text::trim(f.text()));
  // The file dialog appears only when the caller gave no usable name.
  if (files.empty()) files = GETFILETOSEND();
  if (files.empty()) {
    ui::alert("Nie wybrano plików do wysłania."_cp);
    return false;
  }
  // 4. The message.
  auto to = std::make_shared<std::string>(recipients);
  auto title = std::make_shared<std::string>(subject);
  auto text = std::make_shared<std::string>(body);
  // The values of the X-Priority header: 3 is normal and 1 is high.
  auto priority = std::make_shared<int>(3);
  Fields f;
  const bool pick = firm.set != 0 && !text::trim(firm.group).empty();
  auto toField = f.entry(0, 0, textVar(to, 255), "ADRESAT", "Adresat: ", "@S" + std::to_string(shownWidth(60, 9, 7)));
  toField->postBlock = required(nullptr);
  if (pick)
    f.button(0, std::min(71, 9 + shownWidth(60, 9, 7) + 1), "Wybór"_cp, [to, toField] {
      std::string chosen = chooseRecipients();
      if (chosen.empty()) return;
      // Chosen addresses are added to those typed, with a semicolon put between them if it is
      // missing.
      std::string typed = text::rtrim(*to);
      if (!typed.empty() && typed.back() != ';') typed += ';';
      *to = typed + chosen;
      toField->display();
    });
  f.entry(1, 0, textVar(title, 60), "TEMAT", "  Temat: ", "@S60");
  auto bodyField = f.entry(2, 0, textVar(text, 255), "TRESC", "  Treść: "_cp, "@S" + std::to_string(shownWidth(60, 9, 8)));
  f.button(2, std::min(71, 9 + shownWidth(60, 9, 8) + 1), "Więcej"_cp, [text, bodyField] {
    MOREBODY(*text);
    bodyField->display();
  });
  // The radio buttons keep only a plain pointer to this list, so it has to last until run() has
  // returned.
  auto group = std::make_shared<std::vector<console::GetPtr>>();
  f.radio(3, 0, "Ważność: "_cp, " Normalna", priority, 3, group.get());
  f.radio(4, 9, "", " Wysoka", priority, 1, group.get());
  f.ok(6, 10);
  if (!f.run("Przygotowanie wiadomości"_cp)) {
    ui::alert("Rezygnacja z wysłania poczty."_cp);
    return false;
  }
  // 6-7. Handed to the sender in ISO-8859-2.
  OutgoingMail m;
  m.server = text::trim(textOf(s[MAIL_SERVER]));
  // Zero, a negative number or a value that is no number falls back to port 25.
  m.port = s[MAIL_PORT].isNumber() && s[MAIL_PORT].number() > 0 ? static_cast<int>(s[MAIL_PORT].number()) : 25;
  m.from = iso(text::trim(textOf(s[MAIL_SENDER])));
  // The sender is passed already converted, so that the copy added to the list equals m.from byte
  // for byte; Composer compares the two.
  m.recipients = recipientList(iso(*to), m.from, s[MAIL_COPY].logical());
  m.subject = iso(text::trim(*title));
  m.body = iso(text::rtrim(*text));
  m.files = files;
  m.password = mailPassword();
  m.priority = *priority;
  m.log = s[MAIL_LOG].logical();
  const int last = con::desktopRows() - 1;
  // The waiting note covers the bottom line, whose contents are saved here and put back whether or
  // not the sending succeeds.
  std::string under = con::saveScreen(last, 0, last, con::desktopCols() - 1);
  ui::KOMENT("Proszę czekać, trwa wysyłanie poczty..."_cp);
  std::optional<std::string> failed = sendMail(m);
  con::restScreen(last, 0, last, con::desktopCols() - 1, under);
  // 8.
  if (failed) {
    // An empty failure text means there is no detail to show; the general message follows in
    // either case.
    if (!failed->empty()) ui::alert(*failed);
    ui::alert("Wystąpił błąd podczas wysyłania poczty."_cp);
    return false;
  }
  // Reached only after a successful transfer, so files are never removed for a message that did
  // not go out.
  if (s[MAIL_DELETE].logical()) {
    // Only what lies in the folder of files to send: an attachment picked from
    // elsewhere is the user's own file.
    const std::string folder = localFolder(textOf(s[MAIL_FOLDER]));
    for (const std::string& file : files)
      if (!text::trim(textOf(s[MAIL_FOLDER])).empty() && inside(file, folder)) {
        std::error_code ec;
        fs::remove(file, ec);
      }
  }
  ui::alert("Poczta została wysłana."_cp);
  return true;
}

// ---------------------------------------------------------------------------
// The SMTP exchange.

namespace {

// Three bytes become four characters. A rest of one byte gives two characters and two equals
// signs, as "M" gives "TQ=="; a rest of two gives three and one, as "Ma" gives "TWE=".
std::string base64(std::string_view s) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as a sum because size() - 2 would wrap round for a text shorter than two bytes.
  for (; i + 2 < s.size(); i += 3) {
    unsigned v = unsigned(static_cast<unsigned char>(s[i])) << 16 | unsigned(static_cast<unsigned char>(s[i + 1])) << 8 |
                 unsigned(static_cast<unsigned char>(s[i + 2]));
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += t[v & 63];
  }
  if (i < s.size()) {
    unsigned v = unsigned(static_cast<unsigned char>(s[i])) << 16;
    if (i + 1 < s.size()) v |= unsigned(static_cast<unsigned char>(s[i + 1])) << 8;
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += i + 1 < s.size() ? t[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// A header text in RFC 2047 encoded words (each at most 75 characters).
std::string encodedWords(const std::string& isoText) {
  // Control characters make a text not plain, so a line break in a subject is encoded and cannot
  // begin a new header line.
  bool plain = std::all_of(isoText.begin(), isoText.end(), [](char c) { return c >= 32 && c < 127; });
  if (plain) return isoText;
  std::string out;
  // 42 bytes give 56 characters of base64, and with the 15 before and 2 after them a word has 73.
  // As 42 divides by three, only the last word can carry equals signs, and in a one-byte character
  // set no letter is split. The line break with a blank continues the header.
  for (std::size_t i = 0; i < isoText.size(); i += 42) {
    if (!out.empty()) out += "\r\n ";
    out += "=?ISO-8859-2?B?" + base64(isoText.substr(i, 42)) + "?=";
  }
  return out;
}

// An address as it stands between angle brackets: nothing that ends the line.
std::string address(const std::string& a) {
  std::string out;
  for (char c : a)
    if (c != '\r' && c != '\n' && c != '<' && c != '>') out += c;
  return out;
}

std::string dateHeader() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The names are written out because a mail date needs the English ones, while those of strftime
  // follow the locale.
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char zone[8];
  std::strftime(zone, sizeof zone, "%z", &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "Date: %s, %02d %s %04d %02d:%02d:%02d %s", days[tm.tm_wday], tm.tm_mday,
                months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, zone);
  return buf;
}

// The log of the dialogue: the commands and answers, the login's lines masked.
struct DialogueLog {
  std::FILE* file = nullptr;
  // True from the AUTH command until the server's final answer to it; every line sent in between
  // is masked.
  bool inAuth = false;
};

// Sent lines that begin with one of these are logged as they are, outside a login; AUTH has its
// own form, and anything else is masked.
const char* const kVerbs[] = {"EHLO", "HELO", "MAIL", "RCPT", "DATA", "QUIT", "STARTTLS", "RSET", "NOOP", "."};

// Called by libcurl for each piece of the exchange; it must return 0. The types let through are
// libcurl's remarks, the server's answers and the commands, so the message itself does not reach
// the log.
int logDialogue(CURL*, curl_infotype type, char* data, size_t size, void* p) {
  auto* log = static_cast<DialogueLog*>(p);
  if (!log->file || (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)) return 0;
  std::string_view chunk(data, size);
  const char* prefix = type == CURLINFO_HEADER_OUT ? "> " : type == CURLINFO_HEADER_IN ? "< " : "* ";
  // One call can bring several lines, so each is cut out and judged by itself.
  for (std::size_t a = 0; a < chunk.size();) {
    std::size_t b = chunk.find('\n', a);
    if (b == std::string_view::npos) b = chunk.size();
    std::string line(chunk.substr(a, b - a));
    a = b + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (type == CURLINFO_HEADER_OUT) {
      std::string up = text::asciiUpper(line);
      bool verb = false;
      for (const char* v : kVerbs)
        if (up.rfind(v, 0) == 0) verb = true;
      if (up.rfind("AUTH", 0) == 0) {
        line = "AUTH ***";
        log->inAuth = true;
      } else if (!verb || log->inAuth) {
        // The login's answers to the server's challenges.
        line = "***";
      }
    } else if (type == CURLINFO_HEADER_IN && log->inAuth && line.size() >= 3 && line[0] != '3') {
      // An answer that begins with 3, such as 334, asks for the next part of the login and keeps
      // the masking on. Any other code ends the login.
      log->inAuth = false;
    }
    std::fprintf(log->file, "%s%s\n", prefix, line.c_str());
  }
  return 0;
}

// The message as it goes out: the header, the body and every file in base64
// under its name, read piece by piece as the connection takes it.
class Composer {
 public:
  // Lays out the message as a list of pieces in sending order: the headers with the body, then a
  // part header and a file for each attachment, then the closing boundary. Files are only named
  // here; fill() opens each when its turn comes.
  explicit Composer(const OutgoingMail& m) {
    static const char* hex = "0123456789abcdef";
    // Neither the underscore nor an equals sign followed by one occurs in base64, so the boundary
    // cannot turn up inside a part.
    boundary_ = "=_zux_";
    std::random_device rd;
    for (int i = 0; i < 24; ++i) boundary_ += hex[rd() % 16];
    std::string toHeader;
    std::size_t shown = m.recipients.size();
    // The sender's own copy is not named among the recipients.
    if (shown > 1 && m.recipients.back() == m.from) --shown;
    for (std::size_t i = 0; i < shown; ++i) toHeader += (i ? ", " : "") + address(m.recipients[i]);
    std::string head = dateHeader() + "\r\nFrom: " + address(m.from) + "\r\nTo: " + toHeader +
                       "\r\nSubject: " + encodedWords(m.subject) + "\r\nX-Priority: " + std::to_string(m.priority) +
                       "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + boundary_ + "\"\r\n\r\n";
    head += "--" + boundary_ +
            "\r\nContent-Type: text/plain; charset=ISO-8859-2\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
            lines(m.body);
    pieces_.push_back({head, {}});
    for (const std::string& f : m.files) {
      pieces_.push_back({"--" + boundary_ + "\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; " +
                             fileName(fs::path(f).filename().string()) + "\r\nContent-Transfer-Encoding: base64\r\n\r\n",
                         {}});
      pieces_.push_back({{}, f});
    }
    pieces_.push_back({"--" + boundary_ + "--\r\n", {}});
  }
  // Closes the file that is still open when a transfer stops in the middle of an attachment.
  ~Composer() {
    if (file_) std::fclose(file_);
  }
  static size_t read(char* out, size_t size, size_t n, void* self) {
    return static_cast<Composer*>(self)->fill(out, size * n);
  }

 private:
  // Holds either a text or the path of a file; an empty path means the text counts.
  struct Piece {
    std::string text;
    std::string file;
  };
  // Base64 in lines of 76 characters.
  static std::string lines(std::string_view bytes) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Each started 57 bytes take 78 characters, 76 of base64 and the line end. For 100 bytes 156
    // are reserved and the whole line fills 78; after the cut the other 43 bytes add 62, which
    // makes 140.
    std::string out((bytes.size() + 56) / 57 * 78, '\0');
    char* o = out.data();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t whole = bytes.size() / 57 * 57;
    for (std::size_t i = 0; i < whole; i += 57) {
      for (std::size_t j = i; j < i + 57; j += 3) {
        unsigned v = unsigned(b[j]) << 16 | unsigned(b[j + 1]) << 8 | b[j + 2];
        o[0] = t[v >> 18];
        o[1] = t[(v >> 12) & 63];
        o[2] = t[(v >> 6) & 63];
        o[3] = t[v & 63];
        o += 4;
      }
      *o++ = '\r';
      *o++ = '\n';
    }
    out.resize(std::size_t(o - out.data()));
    if (whole < bytes.size()) out += base64(bytes.substr(whole)) + "\r\n";
    return out;
  }
  static std::string fileName(const std::string& name) {
    // A blank is not plain either: "raport 1.pdf" goes out as filename*=UTF-8''raport%201.pdf. The
    // bytes of the name are passed on under that UTF-8 label without conversion.
    bool plain = std::all_of(name.begin(), name.end(), [](char c) { return c > 32 && c < 127 && c != '"' && c != '\\'; });
    if (plain) return "filename=\"" + name + "\"";
    static const char* hex = "0123456789ABCDEF";
    std::string out = "filename*=UTF-8''";
    for (unsigned char c : name) {
      if (std::isalnum(c) || c == '.' || c == '-' || c == '_') out += static_cast<char>(c);
      else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return out;
  }
  // Fills the buffer from the pending text, then fetches the next piece or the next part of the
  // open file, until the buffer is full or nothing is left. Returning 0 tells libcurl that the
  // message is complete, so a short count appears only at its end.
  size_t fill(char* out, size_t max) {
    size_t done = 0;
    while (done < max) {
      if (at_ < pending_.size()) {
        size_t n = std::min(max - done, pending_.size() - at_);
        std::memcpy(out + done, pending_.data() + at_, n);
        at_ += n;
        done += n;
        continue;
      }
      pending_.clear();
      at_ = 0;
      if (next_ >= pieces_.size() && !file_) break;
      if (file_) {
        // 1 MB of the file at a time, a whole number of base64 lines.
        std::string raw(57 * 18396, '\0');
        // Lines of 57 bytes encode without equals signs, so parts of this size can be encoded one
        // by one and joined. Only the last part of a file may be shorter.
        size_t got = std::fread(raw.data(), 1, raw.size(), file_);
        if (got < raw.size()) {
          // The error state is read before closing, since the file handle is gone afterwards.
          bool failed = std::ferror(file_);
          std::fclose(file_);
          file_ = nullptr;
          if (failed) return CURL_READFUNC_ABORT;
        }
        raw.resize(got);
        pending_ = lines(raw);
        continue;
      }
      const Piece& p = pieces_[next_++];
      if (p.file.empty()) {
        pending_ = p.text;
      } else {
        file_ = std::fopen(p.file.c_str(), "rb");
        // A file that cannot be opened, like one that fails in reading, stops the whole transfer
        // instead of leaving the message without that attachment.
        if (!file_) return CURL_READFUNC_ABORT;
      }
    }
    return done;
  }

  std::string boundary_;
  std::vector<Piece> pieces_;
  // The next piece to begin. The message is finished when this reaches the end of the list, no
  // file is open and the pending text is used up.
  std::size_t next_ = 0;
  std::FILE* file_ = nullptr;
  std::string pending_;
  // How much of the pending text has already been handed out; it goes back to 0 whenever that text
  // is replaced.
  std::size_t at_ = 0;
};

}  // namespace

// Returns nullopt on success and otherwise a text for the user. Missing attachments and an empty
// recipient list are found before any connection is made.
std::optional<std::string> sendMail(const OutgoingMail& m) {
  for (const std::string& f : m.files) {
    std::error_code ec;
    if (!fs::is_regular_file(f, ec)) return "Brak załącznika "_cp + f;
  }
  if (m.recipients.empty()) return "Brak adresata poczty."_cp;
  // Must come before the first handle is made; its answer is a text when transfers cannot be used.
  if (std::optional<std::string> unavailable = initTransfers()) return unavailable;
  CURL* c = curl_easy_init();
  if (!c) return std::string("curl_easy_init");
  curl_slist* rcpt = nullptr;
  DialogueLog log;
  // The guard sees the variables themselves, so it frees the list as it stands at the end. The
  // handle is cleaned up before the log is closed, because ending the connection may still call
  // logDialogue.
  os::ScopeGuard cleanup([&] {
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
    if (log.file) std::fclose(log.file);
  });
  // Implicit TLS on 465; else STARTTLS, required whenever a password is sent.
  const std::string url =
      std::string(m.port == 465 ? "smtps://" : "smtp://") + m.server + ":" + std::to_string(m.port);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  applyTransferSettings(c);
  if (!m.password.empty()) {
    // With this level libcurl gives up when the connection cannot be encrypted. Without a
    // password, encryption is used if the server offers it and the mail goes out in the open
    // otherwise.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_USERNAME, m.from.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, m.password.c_str());
    curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
  } else {
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  }
  const std::string from = "<" + address(m.from) + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  // libcurl copies each text into the list, so the temporary strings may go. The list itself is
  // not copied and has to last until the transfer is over.
  for (const std::string& r : m.recipients) rcpt = curl_slist_append(rcpt, ("<" + address(r) + ">").c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
  // The message is composed here and streamed in large pieces (libcurl's own
  // composer hands the connection a few hundred bytes at a time).
  Composer message(m);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, Composer::read);
  curl_easy_setopt(c, CURLOPT_READDATA, &message);
  // Two megabytes have room for one encoded part of a file: 18396 lines of 78 characters, which is
  // 1434888.
  curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 2L << 20);
  if (m.log) {
    // A new log is readable and writable by its owner only, and later messages are added at its
    // end. When it cannot be opened the mail is sent without a log.
    int fd = ::open(kMailLog, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    log.file = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (log.file) {
      // libcurl calls the debug function only when verbose output is on.
      curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
      curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, logDialogue);
      curl_easy_setopt(c, CURLOPT_DEBUGDATA, &log);
    }
  }
  CURLcode rc = curl_easy_perform(c);
  // The failure text is worked out from the handle before the guard frees it.
  if (rc != CURLE_OK) return transferFailure(c, rc);
  return std::nullopt;
}

// ---------------------------------------------------------------------------

void OPENWWW(const std::string& address) {
  std::string a = text::trim(address);
  if (a.empty()) return;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Either variable set and not empty is taken to mean that a graphical desktop is there.
  if ((display && *display) || (wayland && *wayland)) {
    std::string utf8 = text::toUtf8(a);
    // The argument list needs writable characters, so the program name is kept in a string and not
    // given as a literal.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), utf8.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output of the started program goes nowhere, so that it does not write over the text screen.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Started directly and not through a shell, so the address reaches the program as one argument
    // whatever characters it has.
    int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      // Waiting collects the finished process and tells whether it succeeded; any other outcome
      // falls through to showing the address.
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    }
  }
  // No desktop to open it on: the address is shown.
  ui::alert(a);
}

void OPENMAIL(const std::string& address) {
  if (text::trim(address).empty()) return;
  // Goes the same way as a web address, so without a desktop the mail address is shown with its
  // prefix.
  OPENWWW("mailto: " + address);
}

namespace {

// A missing argument becomes nothing, which the SET functions take as a request just to read the
// value.
Value argAt(const Args& a, std::size_t i) { return a.size() > i ? a[i] : Value(); }
std::string textAt(const Args& a, std::size_t i) { return a.size() > i && a[i].isText() ? a[i].text() : std::string(); }

constexpr eval::FnRow kMailFunctions[] = {
    {"READMAILPARAMS", [](Args&) { return Value(READMAILPARAMS()); }},
    {"WRITEMAILPARAMS", [](Args&) { return Value(WRITEMAILPARAMS()); }},
    {"TAVOPARSMAIL", [](Args&) { return Value(TAVOPARSMAIL()); }},
    {"TAVOSENDMAIL", [](Args& a) { return Value(TAVOSENDMAIL(argAt(a, 0), argAt(a, 1), argAt(a, 2))); }},
    {"CODEPASSWD", [](Args& a) { return Value(CODEPASSWD(textAt(a, 0))); }},
    {"DBLCODEPASSWD", [](Args& a) { return Value(DBLCODEPASSWD(textAt(a, 0))); }},
    {"GETTAVOMAIL", [](Args& a) { return GETTAVOMAIL(argAt(a, 0)); }},
    {"SETMAILACTIVE", [](Args& a) { return SETMAILACTIVE(argAt(a, 0)); }},
    {"SETSERVEROUT", [](Args& a) { return SETSERVEROUT(argAt(a, 0)); }},
    {"SETADRESS", [](Args& a) { return SETADRESS(argAt(a, 0)); }},
    {"SETPASSWORD", [](Args& a) { return SETPASSWORD(argAt(a, 0)); }},
    {"SETTRACE", [](Args& a) { return SETTRACE(argAt(a, 0)); }},
    {"SETPORT", [](Args& a) { return SETPORT(argAt(a, 0)); }},
    {"SETOUT", [](Args& a) { return SETOUT(argAt(a, 0)); }},
    {"SETSENDTO", [](Args& a) { return SETSENDTO(argAt(a, 0)); }},
    {"SETSUBJECT", [](Args& a) { return SETSUBJECT(argAt(a, 0)); }},
    {"GETFILETOSEND",
     [](Args&) {
       std::vector<Value> out;
       for (const std::string& f : GETFILETOSEND()) out.emplace_back(f);
       return Value::array(std::move(out));
     }},
    {"MOREBODY",
     [](Args& a) {
       std::string t = textAt(a, 0);
       bool done = MOREBODY(t);
       // The edited text goes back to the caller only when it was saved and the argument was
       // passed by reference.
       if (done && a.byRef(0)) a.set(0, Value(t));
       return Value(done);
     }},
    {"OPENWWW",
     [](Args& a) {
       OPENWWW(textAt(a, 0));
       return Value();
     }},
    {"OPENMAIL",
     [](Args& a) {
       OPENMAIL(textAt(a, 0));
       return Value();
     }},
};

}  // namespace

void registerMailFunctions() {
  eval::registerFunctions(kMailFunctions);
  // Besides the names for the evaluator, the session's mail object gets these functions, so code
  // that knows only that object can send mail and read or edit the settings.
  session::Mail& m = session::mail();
  m.send = [] { return TAVOSENDMAIL(); };
  m.readSettings = [] { READMAILPARAMS(); };
  m.codePassword = [](const std::string& t) { return CODEPASSWD(t); };
  m.parameters = [] { return TAVOPARSMAIL(); };
}

}  // namespace zux::netclients
